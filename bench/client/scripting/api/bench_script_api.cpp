// A template's walk over the table of contents of 10,000 topics: each step
// asks the next topic, its caption and its help id, as a script through the
// script API and as the same native calls. The difference divided by the
// calls made is the cost the script API adds to one call; the compile of a
// script with the whole API declared is measured too, since every template
// file is compiled on its own.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "../../api/XqvBenchProject.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Api.Utils.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

constexpr int kTopics = 10000;

// A project of 10,000 topics, ten children per topic, made once.
struct Project {
  TXqvBenchProject Session{QStringLiteral("walk.xqv")};

  Project() {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliServiceApiUtils>()) RegisterServiceApiUtils(c);
    XqvBenchAppendTopicTree(kTopics);
  }
  static Project& Get() {
    static Project p;
    return p;
  }
};

const QString Walk = QStringLiteral(R"(
function Walk: Integer;
var t, c, h: String;
begin
  Result := 0;
  t := XqvTopics.GetTopicFirst;
  while t <> '' do begin
    c := XqvTopics.GetTopicCaption(t);
    h := XqvTopics.GetTopicHelpId(t);
    Result := Result + Length(c) + Length(h);
    t := XqvTopics.GetTopicNext(t);
  end;
end;
)");

std::shared_ptr<TXqvCliServiceScripter_DWS> NewHost() {
  auto h = std::make_shared<TXqvCliServiceScripter_DWS>();
  xqv::di::Container none;
  h->Inject(none);
  h->RegisterAll();
  return h;
}

void BM_NativeWalk(benchmark::State& state) {
  Project::Get();
  qint64 total = 0;
  for (auto _ : state) {
    total = 0;
    for (QString t = XqvTopics->GetTopicFirst(); !t.isEmpty(); t = XqvTopics->GetTopicNext(t))
      total += XqvTopics->GetTopicCaption(t).size() + XqvTopics->GetTopicHelpId(t).size();
  }
  state.counters["calls"] = 3.0 * kTopics;
  state.counters["chars"] = double(total);
}

void BM_ScriptWalk(benchmark::State& state) {
  Project::Get();
  auto host = NewHost();
  host->LoadFromString(Walk, QStringLiteral("walk"));
  if (!host->CompileScript(false)) state.SkipWithError("the walk does not compile");
  qint64 total = 0;
  for (auto _ : state) total = host->RunFunction(QStringLiteral("Walk"), {}, false).toLongLong();
  state.counters["calls"] = 3.0 * kTopics;
  state.counters["chars"] = double(total);
}

// The same number of calls of an operation that costs next to nothing
// natively (the open project's id): what remains is the cost of the script
// call itself.
const QString Ids = QStringLiteral(R"(
function Ids: Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 30000 do Result := Result + Length(XqvProjects.GetProjectId);
end;
)");

void BM_NativeTrivialCalls(benchmark::State& state) {
  Project::Get();
  qint64 total = 0;
  for (auto _ : state) {
    total = 0;
    for (int i = 0; i < 30000; ++i) total += XqvProjects->GetProjectId().size();
    benchmark::DoNotOptimize(total);
  }
  state.counters["calls"] = 30000;
}

void BM_ScriptTrivialCalls(benchmark::State& state) {
  Project::Get();
  auto host = NewHost();
  host->LoadFromString(Ids, QStringLiteral("ids"));
  if (!host->CompileScript(false)) state.SkipWithError("the loop does not compile");
  for (auto _ : state) benchmark::DoNotOptimize(host->RunFunction(QStringLiteral("Ids"), {}, false));
  state.counters["calls"] = 30000;
}

// The compile of a one-line script: every declaration of the API is
// replayed into it.
void BM_CompileWithTheWholeApi(benchmark::State& state) {
  auto host = NewHost();
  for (auto _ : state) {
    host->LoadFromString(QStringLiteral("PrintLn(XqvTopics.GetTopicCount);"), QString());
    benchmark::DoNotOptimize(host->CompileScript(false));
  }
}

}  // namespace

BENCHMARK(BM_NativeWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeTrivialCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptTrivialCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWithTheWholeApi)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
