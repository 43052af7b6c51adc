// The generated-topic walks of a running build over projects of n topics
// (a tree of ten children per topic, with tags, statuses and every
// visibility), without the generator cache: the whole list, and a full
// walk with the next-topic step from the project topic to the end. Each
// iteration starts after a change of the topics table, so the walks index
// the table again. The fits should read n log n (or better), not n squared.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "XqvBenchProject.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsTags.h"

namespace {

class TBenchGenerator : public TXqvGeneratorAbstract {
 public:
  QString Kind() const override { return QStringLiteral("html"); }

 protected:
  void WriteLogLine(const QString&, TXqvGeneratorLogType) override {}
};

struct Project {
  TXqvBenchProject Session{QStringLiteral("walks.xqv")};
  TBenchGenerator Generator;
  QStringList Ids;

  explicit Project(int aTopics) {
    XqvTags->CreateTag(QStringLiteral("Beta"));
    XqvTags->CreateTag(QStringLiteral("Internal"));
    const QString draft = XqvStatus->CreateStatus(), gone = XqvStatus->CreateStatus();
    Ids = XqvBenchAppendTopicTree(aTopics, [&](TXqvMemDataTable& t, int i) {
      t.SetValue(QStringLiteral("visibility"), i % 29 == 28 ? 2 : (i % 17 == 16 ? 1 : 0));
      if (i % 5 == 4) t.SetValue(QStringLiteral("idstatus"), draft);
      if (i % 13 == 12) t.SetValue(QStringLiteral("idstatus"), gone);
    });
    for (int i = 0; i < aTopics; ++i) {
      if (i % 7 == 6) XqvTopicsTags->AssociateTopicWithTag(Ids[i], QStringLiteral("Beta"));
      if (i % 11 == 10) XqvTopicsTags->AssociateTopicWithTag(Ids[i], QStringLiteral("pdf"));
      if (i % 19 == 18) XqvTopicsTags->AssociateTopicWithTag(Ids[i], QStringLiteral("Internal"));
    }
    XqvStatus->DeleteStatus(gone);
    const QString build = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildKind(build, QStringLiteral("html"));
    XqvBuildsTags->AssociateBuildWithTag(build, QStringLiteral("Beta"));
    XqvBuildsStatus->AssociateBuildWithStatus(build, QString::fromLatin1(kXqvBuiltInStatusId));
    XqvBuildsStatus->AssociateBuildWithStatus(build, draft);
    Generator.SetAssociatedBuildId(build);
  }
  // A change of the topics table, as an edit between two walks makes it.
  void Touch(int anIteration) { XqvTopics->SetTopicDescription(Ids[0], QString::number(anIteration)); }
};

void BM_TopicListGenerated(benchmark::State& state) {
  Project p(static_cast<int>(state.range(0)));
  TXqvCurrentGeneratorScope running(&p.Generator);
  size_t listed = 0;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.Touch(++k);
    state.ResumeTiming();
    listed = XqvTopicsEx->GetTopicListGenerated(false, true).size();
  }
  state.counters["listed"] = static_cast<double>(listed);
  state.SetComplexityN(state.range(0));
}

void BM_TopicNextGeneratedWalk(benchmark::State& state) {
  Project p(static_cast<int>(state.range(0)));
  TXqvCurrentGeneratorScope running(&p.Generator);
  int steps = 0, k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.Touch(++k);
    state.ResumeTiming();
    steps = 0;
    for (QString id = QString::fromLatin1(kXqvProjectTopicId); !(id = XqvTopicsEx->GetTopicNextGenerated(id, false)).isEmpty();)
      ++steps;
  }
  state.counters["steps"] = steps;
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_TopicListGenerated)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TopicNextGeneratedWalk)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
