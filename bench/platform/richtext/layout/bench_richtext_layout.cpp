// Speed of the layout: a full format of a generated 5,000-topic document
// (about 7 MB of text) and the reformat after one character typed in its
// middle, which must not grow with the document; and the pagination of the
// same document by the report helper, twice as the PDF generator does it.
// Peak memory is reported as a counter (kilobytes of the process's resident
// high-water mark).
#include <benchmark/benchmark.h>

#include "BigDocument.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.ReportHelper.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <map>
#include <memory>
#include <vector>

namespace {

long PeakRssKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

struct TBigDocument {
  TRichViewEdit Edit;
  qint64 Chars = 0;
  explicit TBigDocument(int aTopics) {
    Edit.SetClientSize(900, 700);
    Chars = rvbench::FillBigDocument(Edit, aTopics);
  }
};

TBigDocument& Big(int aTopics) {
  static std::map<int, std::unique_ptr<TBigDocument>> docs;
  auto& d = docs[aTopics];
  if (!d) d = std::make_unique<TBigDocument>(aTopics);
  return *d;
}

// A text item near the middle of the document, a different one at each
// edit, so that no paragraph grows across the iterations.
int MiddleTextItem(TCustomRichView& v, size_t aRound) {
  TRVDocumentData& d = v.RVData();
  int i = d.ItemCount() / 2 + int((aRound * 37) % 4000);
  while (i + 1 < d.ItemCount() && !(d.GetItem(i)->IsText() && d.GetItemText(i).size() > 4)) ++i;
  return i;
}

void BM_FormatFull(benchmark::State& state) {
  TBigDocument& d = Big(int(state.range(0)));
  for (auto _ : state) {
    d.Edit.Format();
    benchmark::DoNotOptimize(d.Edit.DocumentHeight());
  }
  state.counters["chars"] = double(d.Chars);
  state.counters["items"] = d.Edit.RVData().ItemCount();
  state.counters["peak_rss_kb"] = double(PeakRssKb());
}
BENCHMARK(BM_FormatFull)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReformatAfterTyping(benchmark::State& state) {
  TBigDocument& d = Big(int(state.range(0)));
  if (!d.Edit.IsFormatted()) d.Edit.Format();
  size_t k = 0;
  for (auto _ : state) {
    d.Edit.Editor().SetCaret(MiddleTextItem(d.Edit, k++), 3);
    d.Edit.Layout().FormattedParagraphs = 0;
    d.Edit.Editor().InsertText(QStringLiteral("x"));
    benchmark::DoNotOptimize(d.Edit.DocumentHeight());
  }
  state.counters["paragraphs_per_edit"] = d.Edit.Layout().FormattedParagraphs;
  state.counters["peak_rss_kb"] = double(PeakRssKb());
}
BENCHMARK(BM_ReformatAfterTyping)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same typing with no layout attached: what the editor itself costs,
// so that the difference to the case above is the reformat.
void BM_TypingWithoutLayout(benchmark::State& state) {
  TBigDocument& d = Big(int(state.range(0)));
  d.Edit.Layout().Clear();
  size_t k = 0;
  for (auto _ : state) {
    d.Edit.Editor().SetCaret(MiddleTextItem(d.Edit, k++), 3);
    d.Edit.Editor().InsertText(QStringLiteral("x"));
  }
}
BENCHMARK(BM_TypingWithoutLayout)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The PDF generator's two passes over the report document: US Letter with
// 1-inch margins at 96 ppi (624 x 864 pixels of body).
void BM_PaginateReport(benchmark::State& state) {
  static TRVReportHelper helper;
  static qint64 chars = rvbench::FillBigDocument(helper.RichView(), int(state.range(0)), true);
  QImage img(1, 1, QImage::Format_ARGB32);
  QPainter painter(&img);
  TRVPainterCanvas canvas(painter);
  long before = PeakRssKb();
  for (auto _ : state) {
    helper.Init(canvas, 624);
    while (helper.FormatNextPage(864)) {}
  }
  state.counters["pages"] = helper.PagesCount();
  state.counters["chars"] = double(chars);
  state.counters["peak_rss_kb"] = double(PeakRssKb());
  state.counters["peak_rss_growth_kb"] = double(PeakRssKb() - before);
}
BENCHMARK(BM_PaginateReport)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
