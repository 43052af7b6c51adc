// The bold command over the whole generated document of 5,000 topics, then
// its undo: time of each and the memory the undo step holds (resident set
// growth across the command).
#include "BigDocument.h"
#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.EditWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

namespace {

// Resident set size in kB (Linux).
qint64 ResidentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

void BM_BoldWholeDocumentAndUndo(benchmark::State& state) {
  TRVEditWidget w;
  w.resize(900, 700);
  w.show();
  const qint64 chars = rvbench::FillBigDocument(w.RichViewEdit(), int(state.range(0)));
  w.Format();
  const TRVAHandler* bold = RVAFindHandler(QStringLiteral("rvActionFontBold"));
  QElapsedTimer clock;
  qint64 boldNs = 0, undoNs = 0, memKb = 0, runs = 0;
  for (auto _ : state) {
    w.Editor().SelectAll();
    const qint64 before = ResidentKb();
    clock.start();
    RVAExecute(*bold, w);
    boldNs += clock.nsecsElapsed();
    memKb += ResidentKb() - before;
    clock.start();
    w.Undo();
    undoNs += clock.nsecsElapsed();
    ++runs;
  }
  state.counters["bold_ms"] = double(boldNs) / 1e6 / double(runs);
  state.counters["undo_ms"] = double(undoNs) / 1e6 / double(runs);
  state.counters["bold_rss_kb"] = double(memKb) / double(runs);
  state.counters["chars"] = double(chars);
}
BENCHMARK(BM_BoldWholeDocumentAndUndo)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
