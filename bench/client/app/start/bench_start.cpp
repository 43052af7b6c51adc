// How fast and how small xqv10 starts for a console command: `--help`, and
// `build -only=Code` of a project with one topic and one code-constants
// build. Each iteration runs both, one after the other, so that the two
// series see the same machine load; the counters are the medians of the
// wall time, CPU time and peak resident size of the runs.
#include <fcntl.h>
#include <unistd.h>

#include "BenchCorpus.h"

namespace {

using namespace xqvbench;

int RunHelp() {
  const int nul = open("/dev/null", O_WRONLY);
  if (nul >= 0) {
    dup2(nul, 1);
    close(nul);
  }
  execl(XQV_BIN_DIR "/xqv10", "xqv10", "--help", static_cast<char*>(nullptr));
  return 8;
}

struct TRuns {
  std::vector<double> Wall, Cpu, Peak;
  void Add(const TUsage& aUsage) {
    Wall.push_back(aUsage.Wall);
    Cpu.push_back(aUsage.Cpu);
    Peak.push_back(aUsage.PeakMiB);
  }
  void Report(benchmark::State& aState, const std::string& aName) const {
    aState.counters[aName + "_wall_ms"] = Median(Wall) * 1000;
    aState.counters[aName + "_cpu_ms"] = Median(Cpu) * 1000;
    aState.counters[aName + "_peak_MiB"] = Median(Peak);
  }
};

void BM_ConsoleStart(benchmark::State& aState) {
  const QString folder = QDir::temp().filePath(QStringLiteral("xqv-bench-start-%1").arg(getpid()));
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString project = QDir(folder).filePath(QStringLiteral("one.xqv"));
  const TUsage made = Measure([&] { return MakeProject(project, 1, QStringLiteral(".h"), QStringLiteral("Code"),
                                                       QStringLiteral("code"), QStringLiteral("one.h")); });
  if (made.Status != 0) {
    aState.SkipWithError("the one-topic project could not be made");
    return;
  }
  const QByteArray path = QFile::encodeName(project);
  // A first run of each fills the page cache and the font cache.
  Measure(RunHelp);
  Measure([&] { return RunXqv10(path, "Code"); });
  TRuns help, build;
  const int runs = int(aState.range(0));
  for (auto _ : aState) {
    double total = 0;
    for (int i = 0; i < runs; ++i) {
      const TUsage h = Measure(RunHelp);
      const TUsage b = Measure([&] { return RunXqv10(path, "Code"); });
      if (h.Status != 0 || b.Status != 0) {
        aState.SkipWithError("xqv10 failed");
        return;
      }
      help.Add(h);
      build.Add(b);
      total += h.Wall + b.Wall;
    }
    aState.SetIterationTime(total);
  }
  help.Report(aState, "help");
  build.Report(aState, "build");
  QDir(folder).removeRecursively();
}

}  // namespace

BENCHMARK(BM_ConsoleStart)->Arg(21)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
