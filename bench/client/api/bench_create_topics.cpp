// Topics made one by one through the content API, as a script or an importer
// makes them: CreateTopic, then a caption and a help id from it. Every topic
// gets a help id and a help context unique among all the others, so the cost
// per topic must not grow with the project: the time per topic shown
// (items_per_second) should stay flat from 2,500 to 50,000 topics.
// Half the captions repeat ("Chapter 7" again and again) so that the help-id
// rule also walks its numbered candidates.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "XqvBenchProject.h"

namespace {

void BM_CreateTopics(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TXqvBenchProject p(QStringLiteral("create.xqv"));
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      const QString id = XqvTopics->CreateTopic();
      const QString caption = i % 2 ? QStringLiteral("Chapter %1").arg(i % 50) : QStringLiteral("Topic %1").arg(i);
      XqvTopics->SetTopicCaption(id, caption);
      XqvTopics->SetTopicHelpId(id, caption);
    }
    state.PauseTiming();
    if (XqvTopics->GetTopicCount() != n + 1) state.SkipWithError("topics lost");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_CreateTopics)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
