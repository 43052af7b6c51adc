// Creating and opening project files: the cost of a new project (schema and
// initial rows in one transaction) and of the checks made before a project
// opens.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "Xqv.Svr.Schema.ProjectDatabase.h"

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

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
