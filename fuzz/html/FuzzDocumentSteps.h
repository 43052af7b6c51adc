#pragma once
// The building steps of the writer fuzz targets: byte pairs become text in
// any style number, markers of existing and missing lists and levels, line
// and page breaks, checkpoints, tables, notes, pictures without data,
// labels, tabs and hyperlinks, in the styles of the HTML writer tests.
#include "HtmlFixtures.h"
#include "Xqv.RichText.Data.h"

#include <cstddef>
#include <cstdint>

namespace fuzzdoc {

inline void Build(TRVDocumentData& d, const uint8_t* p, size_t n) {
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

}  // namespace fuzzdoc
