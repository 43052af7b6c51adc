// Replay of report pages: the 5,000-topic report of the layout benchmarks
// (about 3,700 US Letter pages of text, lists and tables, with a small
// picture added to every topic), paginated by the report helper and
// recorded into display lists once; then, timed, every page is read back,
// replayed onto a new PDF page and flushed, and the document is ended
// (fonts subset, cross-reference table). Pages per second, the seconds of
// replay and of writing, and the peak memory of the replay (VmHWM, reset
// before it) after a quarter, half and all of the pages, which must stay
// flat, and after the end.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "../../../../tests/platform/richtext/layout/LayoutFixtures.h"
#include "../../../platform/richtext/layout/BigDocument.h"
#include "Pdf.Document.h"
#include "Pdf.Replay.h"
#include "PdfBenchSupport.h"
#include "Xqv.RichText.FontFaces.h"
#include "Xqv.RichText.Recorder.h"
#include "Xqv.RichText.ReportHelper.h"

namespace {

using pdfbench::NullDevice;
using pdfbench::StatusMiB;

// Lets VmHWM start again from the present size.
void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct TRecordedReport {
  TRVReportHelper helper;
  TRVDisplayDocument lists;
  int pages = 0;
  explicit TRecordedReport(int aTopics) {
    rvbench::FillBigDocument(helper.RichView(), aTopics, true);
    // A small picture under every topic's heading.
    TRVDocumentData& d = helper.RichView().RVData();
    const QByteArray png = rvlayout::Png(32, 24, QColor(0x30, 0x70, 0xB0));
    for (int i = d.ItemCount() - 1; i >= 0; --i) {
      if (!d.GetItem(i)->Checkpoint) continue;
      auto pic = std::make_unique<TRVGraphicItemInfo>();
      pic->GraphicData = png;
      pic->GraphicFormat = QStringLiteral("png");
      pic->ItemText = QStringLiteral("logo");
      d.InsertItem(i + 1, std::move(pic));
    }
    d.Normalize();
    QImage img(1, 1, QImage::Format_ARGB32);
    QPainter painter(&img);
    TRVPainterCanvas canvas(painter);
    helper.Init(canvas, 624);
    while (helper.FormatNextPage(864)) {
    }
    pages = helper.PagesCount();
    TRVFontFaces faces;
    for (int page = 1; page <= pages; ++page) {
      TRVRecorderCanvas recorder(lists, QSizeF(816, 1056), &faces);
      helper.DrawPageAt(96, 96, page, recorder, 864);
      recorder.EndPage();
    }
  }
};

void BM_PdfReplayReportPages(benchmark::State& state) {
  static TRecordedReport report(int(state.range(0)));
  const int pages = report.pages;
  double replaySeconds = 0, endSeconds = 0, hwmQuarter = 0, hwmHalf = 0, hwmPages = 0, hwmAll = 0, rssStart = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    NullDevice out;
    QElapsedTimer timer;
    ResetPeak();
    rssStart = StatusMiB("VmRSS:");
    timer.start();
    {
      TPdfDocument doc(true);
      doc.SetDefaultPaperSize(TPdfPaperSize::psLetter);
      doc.SetEmbeddedTtf(true);
      doc.SetUseUniscribe(true);
      doc.SaveToStreamDirectBegin(&out);
      std::vector<TRVDisplayRecord> records;
      for (int page = 0; page < pages; ++page) {
        if (!report.lists.ReadPage(page, records)) state.SkipWithError("a page does not read");
        doc.AddPage();
        ReplayMetafile(doc.Canvas(), records, &report.lists);
        doc.SaveToStreamDirectPageFlush();
        if (page + 1 == pages / 4) hwmQuarter = StatusMiB("VmHWM:");
        if (page + 1 == pages / 2) hwmHalf = StatusMiB("VmHWM:");
      }
      replaySeconds = double(timer.nsecsElapsed()) / 1e9;
      hwmPages = StatusMiB("VmHWM:");
      timer.restart();
      doc.SaveToStreamDirectEnd();
      endSeconds = double(timer.nsecsElapsed()) / 1e9;
      hwmAll = StatusMiB("VmHWM:");
    }
    bytes = out.written;
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = pages / (replaySeconds + endSeconds);
  state.counters["replay_and_flush_s"] = replaySeconds;
  state.counters["end_s"] = endSeconds;
  state.counters["pdf_MiB"] = double(bytes) / 1048576.0;
  // Peak memory of the replay beyond what the process held before it.
  state.counters["rss_before_MiB"] = rssStart;
  state.counters["hwm_quarter_MiB"] = hwmQuarter;
  state.counters["hwm_half_MiB"] = hwmHalf;
  state.counters["hwm_pages_MiB"] = hwmPages;
  state.counters["hwm_end_MiB"] = hwmAll;
}
BENCHMARK(BM_PdfReplayReportPages)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
