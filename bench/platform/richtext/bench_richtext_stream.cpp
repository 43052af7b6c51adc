// Speed of the native stream: reading and writing a 5 MB document, and a
// generator's assembly of a build (topic streams inserted one after another
// at the end of one document), which must grow linearly with the topics.
#include <benchmark/benchmark.h>

#include "RichTextFixtures.h"

namespace {

const TRVFOptions TopicOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles;

// A document whose stream is at least aBytes long.
std::unique_ptr<TRVDocumentData> MakeLargeDocument(qsizetype aBytes) {
  auto doc = std::make_unique<TRVDocumentData>();
  int seed = 0;
  while (true) {
    for (int k = 0; k < 200; ++k) rvtest::AddTopic(*doc, seed++);
    if (RVSaveToBytes(*doc, TopicOptions).size() >= aBytes) break;
  }
  return doc;
}

const std::unique_ptr<TRVDocumentData>& LargeDocument() {
  static auto doc = MakeLargeDocument(5 * 1024 * 1024);
  return doc;
}

void BM_WriteLargeDocument(benchmark::State& state) {
  const auto& doc = LargeDocument();
  qsizetype size = 0;
  for (auto _ : state) {
    QByteArray b = RVSaveToBytes(*doc, TopicOptions);
    size = b.size();
    benchmark::DoNotOptimize(b.constData());
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["items"] = doc->ItemCount();
}
BENCHMARK(BM_WriteLargeDocument)->Unit(benchmark::kMillisecond);

void BM_ReadLargeDocument(benchmark::State& state) {
  QByteArray b = RVSaveToBytes(*LargeDocument(), TopicOptions);
  for (auto _ : state) {
    TRVDocumentData doc;
    if (!RVLoadFromBytes(doc, b)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.ItemCount());
  }
  state.SetBytesProcessed(state.iterations() * b.size());
}
BENCHMARK(BM_ReadLargeDocument)->Unit(benchmark::kMillisecond);

// Topic streams appended one after another, as the HTML generators build
// their document; each topic brings its own numbered list style.
void BM_InsertTopicStreams(benchmark::State& state) {
  std::vector<QByteArray> topics;
  for (int i = 0; i < 64; ++i) {
    TRVDocumentData t;
    rvtest::AddTopic(t, i);
    topics.push_back(RVSaveToBytes(t, TopicOptions));
  }
  TRVStyle::MergeNumberedListStyles = false;
  for (auto _ : state) {
    TRVDocumentData doc;
    for (int64_t i = 0; i < state.range(0); ++i)
      if (!RVInsertFromBytes(doc, doc.ItemCount(), topics[size_t(i % 64)])) state.SkipWithError("insert failed");
    benchmark::DoNotOptimize(doc.ItemCount());
  }
  TRVStyle::MergeNumberedListStyles = true;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InsertTopicStreams)->Arg(625)->Arg(1250)->Arg(2500)->Arg(5000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
