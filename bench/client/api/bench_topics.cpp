// A project of 10,000 topics through the real server library, step by step:
// bulk creation, save, reopen, and one full table-of-contents list.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "u_Cli_Func_Objects.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// Times one stage in the life of a large project per benchmark argument: creating the topics,
// saving, reopening or listing them. Each iteration builds its own session in a temporary folder
// and runs the stages in that order up to the chosen one, pausing the timer around the earlier
// ones. A later stage therefore depends on the result of those before it.
constexpr int kTopics = 10000;

struct Session {
  QTemporaryDir Dir;
  // Initialized from Dir, so it must stay declared after it.
  QString File = Dir.filePath(QStringLiteral("bench.xqv"));
  std::unique_ptr<TmodDataConnection> Module;
  Session() {
    // The container outlives each session, so services are registered only when an earlier
    // iteration has not done so.
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.TryResolve<IXqvCliServiceEvents>()) RegisterServiceEvents(c);
    // The help-id rule of the topics comes from the strings service.
    if (!c.IsRegistered<IXqvCliServiceUtils>()) RegisterServiceUtils(c);
    if (!c.IsRegistered<IXqvCliServiceStrings>()) RegisterServiceStrings(c);
    XqvRegisterFuncObjects();
    Module = std::make_unique<TmodDataConnection>(QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
    XqvProjects->NewProject(File);
  }
  void Create() {
    XqvTopics_Fast->RefreshCache();
    for (int i = 0; i < kTopics; ++i)
      XqvTopics_Fast->CreateTopic_Fast(QStringLiteral("Topic %1").arg(i), 0, QString(), QString(), -1);
  }
};

// One step per iteration on a fresh project; the other steps run untimed.
enum Step { stCreate, stSave, stReopen, stList };

void BM_TenThousandTopics(benchmark::State& state) {
  const Step step = static_cast<Step>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    state.ResumeTiming();
    if (step == stCreate) {
      s.Create();
      continue;
    }
    state.PauseTiming();
    s.Create();
    state.ResumeTiming();
    if (step == stSave) {
      XqvProjects->SaveProject();
      continue;
    }
    state.PauseTiming();
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    // For stList the timer stays paused through the open and resumes just before the list is
    // built.
    if (step == stReopen) state.ResumeTiming();
    XqvProjects->OpenProject(s.File, false);
    if (step == stList) {
      state.ResumeTiming();
      benchmark::DoNotOptimize(XqvTopics->GetTopicList(false));
    }
    // Only reopen and list get here; the extra one is the project topic.
    if (XqvTopics->GetTopicCount() != kTopics + 1) state.SkipWithError("topics lost");
  }
}

}  // namespace

BENCHMARK(BM_TenThousandTopics)->ArgName("step")->Arg(stCreate)->Arg(stSave)->Arg(stReopen)->Arg(stList)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

// The application object is created before any benchmark runs and outlives them all.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
