// Writes documents that arbitrary bytes describe, as HTML with CSS classes,
// as simplified HTML and as CSS: the input is read as a native stream, or
// else taken as a list of building steps (text in any style number, markers
// of existing and missing lists and levels, line and page breaks,
// checkpoints, tables, notes, pictures without data, labels, tabs, hyperlinks).
// Writing must never crash, whatever the style numbers.
#include <QBuffer>

#include "FuzzDocumentSteps.h"
#include "HtmlFixtures.h"
#include "RVHTMLCSS.h"
#include "RVHTMLWriter.h"
#include "Xqv.RichText.Stream.h"

namespace {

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
  if (!RVLoadFromBytes(doc, bytes)) fuzzdoc::Build(doc, aData, qMin(aSize, size_t(4096)));
  const TRVSaveOptions options = aSize ? TRVSaveOptions(aData[0]) << 8 | (aSize > 1 ? aData[1] : 0) : 0;
  SaveAll(doc, (options & ~TRVSaveOptions(rvsoOverrideImages)) | rvsoHeaderFooter);
  return 0;
}
