// The tree model over 10,000 topic rows: building it, following one rename
// (values only), one move (a layout change), and the one catch-up after a
// batch of changes made while the controls were disabled. "heap_KB" is the
// model's own heap (the rows' values are shared with the store).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

#include "Xqv.DataSet.TreeModel.h"

namespace {

constexpr int kTopics = 10000;

std::shared_ptr<TXqvMemTableStore> Topics() {
  auto s = std::make_shared<TXqvMemTableStore>(QStringLiteral("topics"));
  QList<TXqvDataColumnDef> cols;
  for (const char* name : {"idtopics", "idparent", "order", "kind", "caption", "helpid", "helpcontext", "visibility",
                           "iconindex", "idstatus"}) {
    TXqvDataColumnDef c;
    c.Name = QString::fromLatin1(name);
    const bool text = c.Name.startsWith(QLatin1String("id")) || c.Name == QLatin1String("caption") ||
                      c.Name == QLatin1String("helpid");
    c.DataType = text ? TXqvDataType::ftString : TXqvDataType::ftInteger;
    cols.append(c);
  }
  s->SetColumns(cols);
  QList<QVariantList> rows;
  rows.reserve(kTopics);
  auto id = [](int i) { return QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toUpper(); };
  // A project topic, chapters of 10 sections of 10 pages.
  for (int i = 0; i < kTopics; ++i) {
    const QString parent = i == 0 ? QStringLiteral("B83B441ACA1447F09375D76FE462A435") : id(i <= 10 ? 0 : (i - 1) / 10);
    rows.append({id(i), parent, (i % 10) * 4 + 1, 0, QStringLiteral("Topic %1").arg(i), QStringLiteral("topic_%1").arg(i),
                 i, 0, -1, QString()});
  }
  s->LoadRows(rows);
  return s;
}

TXqvDataTreeModelFields Fields() {
  return {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"),
          QStringLiteral("B83B441ACA1447F09375D76FE462A435"), QStringLiteral("iconindex")};
}

size_t Heap() { return mallinfo2().uordblks; }

void Set(TXqvMemDataTable& t, int aRecNo, const char* aField, const QVariant& aValue) {
  t.SetRecNo(aRecNo);
  t.Edit();
  t.SetValue(QString::fromLatin1(aField), aValue);
  t.Post();
}

}  // namespace

static void BM_TreeModelBuild(benchmark::State& st) {
  auto store = Topics();
  size_t heap = 0;
  for (auto _ : st) {
    const size_t before = Heap();
    TXqvDataTreeModel m(store, Fields());
    heap = Heap() - before;
    benchmark::DoNotOptimize(m.NodeCount());
  }
  st.counters["nodes"] = kTopics;
  st.counters["heap_KB"] = double(heap) / 1024.0;
}
BENCHMARK(BM_TreeModelBuild)->Unit(benchmark::kMillisecond);

static void BM_TreeModelRename(benchmark::State& st) {
  auto store = Topics();
  TXqvDataTreeModel m(store, Fields());
  TXqvMemDataTable t(store);
  int n = 0;
  for (auto _ : st) Set(t, 5000, "caption", QStringLiteral("Renamed %1").arg(++n));
}
BENCHMARK(BM_TreeModelRename)->Unit(benchmark::kMillisecond);

static void BM_TreeModelMove(benchmark::State& st) {
  auto store = Topics();
  TXqvDataTreeModel m(store, Fields());
  // Persistent indexes as a view holds them (expanded nodes, selection).
  std::vector<QPersistentModelIndex> held;
  for (int i = 0; i < 200; ++i) held.emplace_back(m.IndexOfAbsolute(i * 50));
  TXqvMemDataTable t(store);
  t.SetRecNo(5000);
  const QString a = t.AsString(QStringLiteral("idparent"));
  t.SetRecNo(20);
  const QString b = t.AsString(QStringLiteral("idtopics"));
  bool flip = false;
  for (auto _ : st) Set(t, 5000, "idparent", (flip = !flip) ? b : a);
}
BENCHMARK(BM_TreeModelMove)->Unit(benchmark::kMillisecond);

static void BM_TreeModelCatchUp(benchmark::State& st) {
  auto store = Topics();
  TXqvDataTreeModel m(store, Fields());
  TXqvMemDataTable t(store);
  int n = 0;
  for (auto _ : st) {
    st.PauseTiming();
    // 100 renames and 10 moves while the controls are disabled.
    t.DisableControls();
    ++n;
    for (int i = 0; i < 100; ++i) Set(t, 100 + i * 90, "caption", QStringLiteral("Batch %1 %2").arg(n).arg(i));
    for (int i = 0; i < 10; ++i) Set(t, 200 + i * 700, "order", (n % 2) ? 1000 + i : i);
    st.ResumeTiming();
    t.EnableControls();
  }
}
BENCHMARK(BM_TreeModelCatchUp)->Unit(benchmark::kMillisecond);
