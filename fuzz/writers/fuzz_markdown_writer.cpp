// Saves as Markdown the documents that arbitrary bytes describe: the input is
// read as a native stream, or else taken as the building steps of the HTML
// writer target (FuzzDocumentSteps.h); the last two bytes choose the save
// options, extensions, table form, wrapping width and code page. Pictures go
// inline, so that nothing is written to disk. Saving must never crash or hang.
#include <QBuffer>

#include "FuzzDocumentSteps.h"
#include "RVMarkdownWriter.h"
#include "Xqv.RichText.Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  TRVDocumentData doc;
  if (!RVLoadFromBytes(doc, bytes)) fuzzdoc::Build(doc, aData, qMin(aSize, size_t(4096)));
  const uint8_t o = aSize > 0 ? aData[aSize - 1] : 0, e = aSize > 1 ? aData[aSize - 2] : 0;
  TRVMarkdownProperties& p = doc.MarkdownProperties;
  p.SaveOptions = (o & 0x7F) | rvmdsoInlineImages;
  p.SaveHiddenText = o & 0x80;
  p.Extensions = e & 3;
  p.TableSyntax = (e & 4) ? TRVMarkdownTableSyntax::rvmdtsAtlassian : TRVMarkdownTableSyntax::rvmdtsStandard;
  static const int kCodePages[] = {65001, 1200, 1252, 932};
  static const int kWidths[] = {0, 1, 2, 5, 12, 40, 80, 200};
  p.LineWidth = kWidths[(e >> 5) & 7];
  p.NotesSavedAsFootnotes = e & 0x18 ? 7 : 0;
  TRVMarkdownSaveControl control(doc);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  control.SaveMarkdownToStream(out, {}, false, kCodePages[(e >> 3) & 3]);
  return 0;
}
