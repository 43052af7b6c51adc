// Speed of the layout: a full format of a generated 5,000-topic document
// (about 7 MB of text) and the reformat after one character typed in its
// middle, which must not grow with the document. Peak memory is reported
// as a counter (kilobytes of the process's resident high-water mark).
#include <benchmark/benchmark.h>

#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Style.h"

#include <QFile>
#include <QGuiApplication>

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

const QStringList kWords = {
    QStringLiteral("topic"), QStringLiteral("help"), QStringLiteral("project"), QStringLiteral("window"),
    QStringLiteral("the"), QStringLiteral("settings"), QStringLiteral("of"), QStringLiteral("build"),
    QStringLiteral("output"), QStringLiteral("and"), QStringLiteral("library"), QStringLiteral("item"),
    QStringLiteral("picture"), QStringLiteral("chapter"), QStringLiteral("a"), QStringLiteral("generated")};

QString Sentence(int& aSeed, int aWords) {
  QString s;
  for (int i = 0; i < aWords; ++i) {
    aSeed = aSeed * 1103515245 + 12345;
    if (i) s += QLatin1Char(' ');
    s += kWords[(aSeed >> 16) & 15];
  }
  return s + QStringLiteral(". ");
}

// A topic: a heading, paragraphs with runs in two styles, a list, a 2x2 table.
void AddTopic(TCustomRichView& v, int aTopic, int aBold, int aList) {
  TRVDocumentData& d = v.RVData();
  int seed = aTopic;
  d.AddNL(QStringLiteral("Topic %1").arg(aTopic), aBold, 0);
  for (int p = 0; p < 5; ++p) {
    d.AddNL(Sentence(seed, 18) + Sentence(seed, 8), 0, 0);
    d.AddNL(Sentence(seed, 6), aBold, -1);
    d.AddNL(Sentence(seed, 12), 0, -1);
  }
  for (int i = 0; i < 3; ++i) {
    d.AddListMarker(aList, 0, 1, 0);
    d.AddNL(Sentence(seed, 8), 0, -1);
  }
  auto t = std::make_unique<TRVTableItemInfo>(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      TRVTableCellData* cell = t->Cell(r, c);
      if (cell->ItemCount() == 0) cell->AddNL(Sentence(seed, 5), 0, 0);
    }
  d.AddItem(QString(), std::move(t));
}

struct TBigDocument {
  TRichViewEdit Edit;
  qint64 Chars = 0;
  explicit TBigDocument(int aTopics) {
    Edit.SetClientSize(900, 700);
    TRVStyle& s = Edit.Style();
    TFontInfo bold;
    bold.Style = fsBold;
    int b = s.TextStyles.Add(bold);
    TRVListInfo list;
    list.AddLevel()->ListType = TRVListType::rvlstDecimal;
    int l = s.ListStyles.Add(list);
    Edit.RVData().Clear();
    for (int i = 0; i < aTopics; ++i) AddTopic(Edit, i, b, l);
    Edit.RVData().Normalize();
    for (int i = 0; i < Edit.RVData().ItemCount(); ++i) Chars += Edit.RVData().GetItemText(i).size();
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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
