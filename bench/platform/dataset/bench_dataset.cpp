// Filter, sort and locate on 100,000 rows, and a table-of-contents walk that
// filters children by parent id for every node (it should grow like n log n).
#include <benchmark/benchmark.h>

#include <functional>

#include "Xqv.DataSet.Filter.h"
#include "Xqv.DataSet.h"

namespace {
// Fills an in-memory table with a topic tree and times queries on it through a table object opened
// over that store. Row 0 is the root with an empty parent, and the others point to an earlier row,
// so a walk down from the root ends.
std::shared_ptr<TXqvMemTableStore> MakeTree(int n) {
  auto s = std::make_shared<TXqvMemTableStore>();
  s->SetColumns({{QStringLiteral("idtopics"), TXqvDataType::ftString},
                 {QStringLiteral("idparent"), TXqvDataType::ftString},
                 {QStringLiteral("caption"), TXqvDataType::ftString},
                 {QStringLiteral("order"), TXqvDataType::ftInteger}});
  QList<QVariantList> rows;
  rows.reserve(n);
  // Four children per node: rows 1 to 4 have parent 0, row 5 has parent 1. Captions count down, so
  // row 0 gets the highest number.
  for (int i = 0; i < n; ++i)
    rows.append({QString::number(i), i == 0 ? QString() : QString::number((i - 1) / 4),
                 QStringLiteral("Topic %1").arg(n - i), i % 4});
  s->LoadRows(rows);
  return s;
}
}  // namespace

static void BM_FilterSortLocate100k(benchmark::State& st) {
  auto store = MakeTree(100000);
  TXqvMemDataTable t(store);
  for (auto _ : st) {
    // Row 99999, for one, passes: its order is 3 and its caption "Topic 1".
    t.SetFilter(QStringLiteral("order >= 2 AND caption LIKE 'Topic 1%'"));
    t.SetFiltered(true);
    t.Sort({QStringLiteral("caption")}, {TXqvSortDirection::sdAscending});
    benchmark::DoNotOptimize(t.RecordCount());
    // Filter and sort are dropped so that Locate sees all rows and the next pass starts from the
    // same state.
    t.SetFiltered(false);
    t.Sort({}, {});
    benchmark::DoNotOptimize(t.Locate(QStringLiteral("idtopics"), {QStringLiteral("99999")}));
  }
}
BENCHMARK(BM_FilterSortLocate100k)->Unit(benchmark::kMillisecond);

static void BM_TocWalk(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  auto store = MakeTree(n);
  TXqvMemDataTable t(store);
  for (auto _ : st) {
    int visited = 0;
    std::function<void(const QString&)> walk = [&](const QString& id) {
      t.SetFilter(XqvFilterEquals(QStringLiteral("idparent"), id));
      t.SetFiltered(true);
      // The ids are copied out before descending, because the recursive call refilters the same
      // table and loses this level's cursor.
      QStringList kids;
      for (t.First(); !t.Eof(); t.Next()) kids << t.AsString(QStringLiteral("idtopics"));
      for (const QString& k : kids) {
        ++visited;
        walk(k);
      }
    };
    // Visits n - 1 nodes, as the root isn't counted; leaves also cost a filter.
    walk(QStringLiteral("0"));
    benchmark::DoNotOptimize(visited);
  }
  st.SetComplexityN(n);
}
BENCHMARK(BM_TocWalk)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
