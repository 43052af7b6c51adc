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
  QTemporaryDir Dir;
  std::unique_ptr<TmodDataConnection> Module;

  Project() {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliServiceEvents>()) RegisterServiceEvents(c);
    if (!c.IsRegistered<IXqvCliServiceUtils>()) RegisterServiceUtils(c);
    if (!c.IsRegistered<IXqvCliServiceStrings>()) RegisterServiceStrings(c);
    if (!c.IsRegistered<IXqvCliServiceApiUtils>()) RegisterServiceApiUtils(c);
    XqvRegisterFuncObjects();
    Module = std::make_unique<TmodDataConnection>(
        QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
    XqvProjects->NewProject(Dir.filePath(QStringLiteral("walk.xqv")));
    TXqvMemDataTable& t = *XqvTopics->DataTable();
    const QString project = QString::fromLatin1(kXqvProjectTopicId);
    QStringList ids;
    for (int i = 0; i < kTopics; ++i) {
      const QString id = QStringLiteral("T%1").arg(i, 31, 10, QLatin1Char('0'));
      t.Append();
      t.SetValue(QStringLiteral("idtopics"), id);
      t.SetValue(QStringLiteral("idparent"), i < 10 ? project : ids[(i - 10) / 10]);
      t.SetValue(QStringLiteral("order"), i);
      t.SetValue(QStringLiteral("caption"), QStringLiteral("Topic %1").arg(i));
      t.SetValue(QStringLiteral("helpid"), QStringLiteral("Topic%1").arg(i));
      t.Post();
      ids << id;
    }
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
