// Speed of the layout: a full format of a generated 5,000-topic document
// (about 7 MB of text) and the reformat after one character typed in its
// middle, which must not grow with the document; the pagination of the
// same document by the report helper, twice as the PDF generator does it;
// and tables nested 1 to 30 deep, whose format and pagination must grow
// with the depth as their cells do (linearly: depth 10 within 20 times
// depth 1), never by a factor per level.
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

// A 2 x 2 table per level: three cells of a few words, the fourth holding
// the next level.
void FillNestedTables(TCustomRichView& v, int aDepth) {
  TRVDocumentData& d = v.RVData();
  d.Clear();
  int seed = 7;
  d.AddNL(rvbench::Sentence(seed, 10), 0, 0);
  std::unique_ptr<TRVTableItemInfo> inner;
  for (int level = 0; level < aDepth; ++level) {
    auto t = std::make_unique<TRVTableItemInfo>(2, 2);
    t->BestWidth = -100;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        TRVTableCellData* cell = t->Cell(r, c);
        cell->Clear();
        if (r == 1 && c == 1 && inner) cell->AddItem(QString(), std::move(inner));
        else cell->AddNL(rvbench::Sentence(seed, 4 + level % 3), 0, 0);
      }
    inner = std::move(t);
  }
  d.AddItem(QString(), std::move(inner));
  d.AddNL(rvbench::Sentence(seed, 10), 0, 0);
}

void BM_FormatNestedTables(benchmark::State& state) {
  TRichView v;
  v.SetClientSize(900, 700);
  FillNestedTables(v, int(state.range(0)));
  v.Layout().FormattedParagraphs = 0;
  for (auto _ : state) {
    v.Format();
    benchmark::DoNotOptimize(v.DocumentHeight());
  }
  state.counters["depth"] = double(state.range(0));
  state.counters["paragraphs"] = v.Layout().FormattedParagraphs / double(state.iterations());
}
BENCHMARK(BM_FormatNestedTables)->Arg(1)->Arg(10)->Arg(16)->Arg(30)->Unit(benchmark::kMicrosecond);

// The same tables paginated by the report helper (the PDF and Word
// generators' incremental layout).
void BM_PaginateNestedTables(benchmark::State& state) {
  TRVReportHelper helper;
  FillNestedTables(helper.RichView(), int(state.range(0)));
  QImage img(1, 1, QImage::Format_ARGB32);
  QPainter painter(&img);
  TRVPainterCanvas canvas(painter);
  for (auto _ : state) {
    helper.Init(canvas, 624);
    while (helper.FormatNextPage(864)) {}
  }
  state.counters["pages"] = helper.PagesCount();
}
BENCHMARK(BM_PaginateNestedTables)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
