// Writes documents that arbitrary bytes describe, as HTML with CSS classes,
// as simplified HTML and as CSS: the input is read as a native stream, or
// else taken as a list of building steps (text in any style number, markers
// of existing and missing lists and levels, line and page breaks,
// checkpoints, tables, notes, pictures without data, labels, tabs, hyperlinks).
// Writing must never crash, whatever the style numbers.
#include <QBuffer>

#include "HtmlFixtures.h"
#include "RVHTMLCSS.h"
#include "RVHTMLWriter.h"
#include "Xqv.RichText.Stream.h"

namespace {

void Build(TRVDocumentData& d, const uint8_t* p, size_t n) {
  htmltest::AddStyles(d.Style());
  for (size_t i = 0; i + 1 < n; i += 2) {
    const int op = p[i] % 12, arg = p[i + 1];
    const int para = (arg & 0x80) ? -1 : arg % 6;  // styles 4 and 5 do not exist
    switch (op) {
      case 0: d.AddNL(QString::fromLatin1("t <&> \"x\"  ").repeated(arg % 3), arg % 9 - 1, para); break;
      case 1: d.AddListMarker(arg % 4 - 1, arg % 11 - 1, arg % 7, para, arg & 1); break;
      case 2: d.AddBreak(arg % 5, TRVColor(arg * 0x10101), para < 0 ? 0 : para); break;
      case 3:
        if (d.ItemCount()) d.GetItem(d.ItemCount() - 1)->ItemOptions ^= quint32(arg % 64);
        break;
      case 4:
        if (d.ItemCount()) d.SetCheckpointInfo(d.ItemCount() - 1, {}, (arg & 1) ? QString() : "n\"'<", false);
        break;
      case 5: {
        auto t = std::make_unique<TRVTableItemInfo>(arg % 3 + 1, arg % 2 + 1);
        t->Cell(0, 0)->Clear();
        t->Cell(0, 0)->AddNL("c", arg % 7, arg % 4);
        t->ParaNo = arg % 5;
        d.AddItem({}, std::move(t));
        break;
      }
      case 6: {
        auto note = std::make_unique<TRVNoteItemInfo>((arg & 1) ? rvsFootnote : rvsEndnote);
        note->TextStyleNo = arg % 8;
        note->Document().AddNL("note", arg % 6, 0);
        note->ItemOptions |= rvioSameAsPrev;
        d.AddItem({}, std::move(note));
        break;
      }
      case 7: d.AddPicture((arg & 1) ? "http://x/y.png" : "lib", para); break;
      case 8: d.AddTab(arg % 8 - 1, para); break;
      case 9: {
        auto label = std::make_unique<TRVLabelItemInfo>(rvsLabel, arg % 8 - 1, "label");
        label->ItemOptions |= rvioSameAsPrev;
        d.AddItem({}, std::move(label));
        break;
      }
      case 10: d.AddNL("link", 2, para, QString::fromLatin1("a b%\"<'").repeated(arg % 2)); break;
      default: d.AddNL(QString(QChar(0xD800 + arg)), 0, para); break;
    }
  }
  d.BindNested();
}

void SaveAll(TRVDocumentData& d, TRVSaveOptions aOptions) {
  TRVHTMLSaveControl control(d);
  QBuffer a, b;
  a.open(QIODevice::WriteOnly);
  b.open(QIODevice::WriteOnly);
  control.SaveHTMLToStreamEx(a, {}, "t", "img", {}, {}, "cp", aOptions | rvsoInlineImages);
  control.SaveHTMLToStream(b, {}, "t", "img", aOptions | rvsoInlineImages);
  (void)RVStyleCSS(d.Style(), aOptions & 0x1F, TRVHTMLEncoding::rvhtmleANSI, " ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  TRVDocumentData doc;
  if (!RVLoadFromBytes(doc, bytes)) Build(doc, aData, qMin(aSize, size_t(4096)));
  const TRVSaveOptions options = aSize ? TRVSaveOptions(aData[0]) << 8 | (aSize > 1 ? aData[1] : 0) : 0;
  SaveAll(doc, (options & ~TRVSaveOptions(rvsoOverrideImages)) | rvsoHeaderFooter);
  return 0;
}
