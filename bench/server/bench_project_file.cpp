// Creating and opening project files: the cost of a new project (schema and
// initial rows in one transaction) and of the checks made before a project
// opens.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Schema.TableAccess.h"

static void BM_CreateProject(benchmark::State& state) {
  QTemporaryDir dir;
  int n = 0;
  for (auto _ : state) {
    const QString path = dir.filePath(QStringLiteral("p%1.xqv").arg(n++));
    TXqvSvrProjectDatabase db;
    benchmark::DoNotOptimize(db.Create(path));
    db.Close();
    state.PauseTiming();
    QFile::remove(path);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateProject)->Unit(benchmark::kMillisecond);

static void BM_OpenProject(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("p.xqv"));
  {
    TXqvSvrProjectDatabase db;
    db.Create(path);
  }
  for (auto _ : state) {
    TXqvSvrProjectDatabase db;
    db.Open(path);
    benchmark::DoNotOptimize(db.SchemaVersion());
  }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMicrosecond);

// One UpdateData of state.range(0) new topics through the rules, then one
// read of the whole table.
static void BM_UpdateAndReadTopics(benchmark::State& state) {
  QTemporaryDir dir;
  TXqvSvrProjectDatabase db;
  const QString project = db.Create(dir.filePath(QStringLiteral("p.xqv")));
  TXqvSvrTableAccess access(db.Connection(), project);
  int round = 0;
  for (auto _ : state) {
    QList<TXqvSvrChange> changes;
    for (int i = 0; i < state.range(0); ++i)
      changes << TXqvSvrChange{ctInsert, {}, {{QStringLiteral("idtopics"), QStringLiteral("R%1T%2").arg(round).arg(i)},
                                              {QStringLiteral("caption"), QStringLiteral("Topic %1").arg(i)}}};
    access.UpdateData({{QStringLiteral("topics"), changes}});
    benchmark::DoNotOptimize(access.GetData(QStringLiteral("topics")).size());
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateAndReadTopics)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
