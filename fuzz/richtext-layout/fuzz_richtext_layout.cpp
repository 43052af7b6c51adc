// Lays out the documents that arbitrary bytes are read as, the way the
// editor and the report generators do: the first byte chooses the reader
// (HTML, RTF, Markdown, DOCX) and the page width, the rest is the document.
// It is laid out whole, asked for the item at a few points, edited in its
// last paragraph, and then paginated page by page as the PDF and Word
// builds do it (each page drawn, what lies above released). None of it may
// crash, touch freed memory or run away with the nesting of tables.
#include "RVZipEntryReader.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Stream.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

// The font libraries that laying text out loads keep caches to the end of
// the process: not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libharfbuzz.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 2) return 0;
  static const TRVReaderFormat kFormats[] = {TRVReaderFormat::rvrfHTML, TRVReaderFormat::rvrfRTF,
                                             TRVReaderFormat::rvrfMarkdown, TRVReaderFormat::rvrfDocX};
  const TRVReaderFormat format = kFormats[aData[0] & 3];
  const int width = 80 + (aData[0] >> 2) * 12;   // 80 .. 836 pixels
  const QByteArray bytes(reinterpret_cast<const char*>(aData) + 1, qsizetype(aSize - 1));

  TRichViewEdit edit;
  edit.SetClientSize(width, 300);
  TRVReaderSettings s;
  s.MaxInputBytes = 256 * 1024;
  s.OnOpenPackage = &TRVZipEntryReader::Open;
  TRVReader reader(format, s);
  QString error;
  if (!reader.InsertAtCaret(edit.Editor(), bytes, &error)) return 0;
  edit.Format();
  for (int y = 0; y < 600; y += 150) {
    TCustomRVData* d = nullptr;
    int item = 0, offs = 0;
    edit.GetItemAt(width / 3, y, d, item, offs, false);
  }
  // An edit lays out again what it touches (a cell's whole table).
  edit.Editor().SetCaret(edit.RVData().ItemCount() - 1, 0);
  edit.Editor().InsertText(QStringLiteral("x"));

  TRVReportHelper helper;
  if (!RVLoadFromBytes(helper.RichView().RVData(), RVSaveToBytes(edit.RVData(), rvfoSaveTextStyles | rvfoSaveParaStyles)))
    return 0;
  QImage page(width + 20, 400, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&page);
  TRVPainterCanvas canvas(painter);
  helper.InitIncremental(canvas, width);
  for (int pages = 0; pages < 40 && helper.FormatNextPage(360); ++pages) {
    helper.DrawPageAt(0, 0, helper.PagesCount(), canvas, 360);
    helper.ReleaseFormattedPages();
  }
  return 0;
}
