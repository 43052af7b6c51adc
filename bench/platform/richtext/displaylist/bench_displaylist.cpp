// Recording the pages of the generated 5,000-topic report (about 3,500
// pages through the report helper) into display lists, as the PDF build
// does: time per page, compressed bytes per page and the process's memory
// beyond the compressed pages it keeps, at a quarter, half and all of the
// pages (it must stay flat: nothing but the finished, compressed pages
// grows with the page count).
#include <benchmark/benchmark.h>

#include "../layout/BigDocument.h"
#include "Xqv.RichText.DisplayList.h"
#include "Xqv.RichText.FontFaces.h"
#include "Xqv.RichText.Recorder.h"
#include "Xqv.RichText.ReportHelper.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>

namespace {

long RssKb(const char* aField) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(aField)) return line.mid(int(strlen(aField))).trimmed().split(' ').value(0).toLong();
  return 0;
}

void BM_RecordReportPages(benchmark::State& state) {
  static TRVReportHelper helper;
  static bool ready = false;
  if (!ready) {
    rvbench::FillBigDocument(helper.RichView(), int(state.range(0)), true);
    QImage img(1, 1, QImage::Format_ARGB32);
    QPainter painter(&img);
    TRVPainterCanvas canvas(painter);
    helper.Init(canvas, 624);
    while (helper.FormatNextPage(864)) {}
    ready = true;
  }
  const int pages = helper.PagesCount();
  TRVFontFaces faces;
  long atStart = 0, atQuarter = 0, atHalf = 0, atEnd = 0;
  qint64 bytes = 0, bytesQuarter = 0, bytesHalf = 0;
  for (auto _ : state) {
    TRVDisplayDocument doc;
    atStart = RssKb("VmRSS:");
    for (int page = 1; page <= pages; ++page) {
      TRVRecorderCanvas recorder(doc, QSizeF(816, 1056), &faces);
      helper.DrawPageAt(96, 96, page, recorder, 864);
      recorder.EndPage();
      if (page == pages / 4) {
        atQuarter = RssKb("VmRSS:");
        bytesQuarter = doc.CompressedBytes();
      }
      if (page == pages / 2) {
        atHalf = RssKb("VmRSS:");
        bytesHalf = doc.CompressedBytes();
      }
    }
    atEnd = RssKb("VmRSS:");
    bytes = doc.CompressedBytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pages"] = pages;
  state.counters["ms_per_page"] =
      benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["compressed_bytes_per_page"] = double(bytes) / std::max(1, pages);
  // Growth of the process beyond the compressed pages it keeps.
  state.counters["other_growth_kb_quarter"] = double(atQuarter - atStart) - double(bytesQuarter) / 1024;
  state.counters["other_growth_kb_half"] = double(atHalf - atStart) - double(bytesHalf) / 1024;
  state.counters["other_growth_kb_all"] = double(atEnd - atStart) - double(bytes) / 1024;
  state.counters["compressed_kb_all"] = double(bytes) / 1024;
  state.counters["peak_rss_kb"] = double(RssKb("VmHWM:"));
}
BENCHMARK(BM_RecordReportPages)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
