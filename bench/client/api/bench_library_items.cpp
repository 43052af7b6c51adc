// Library items of a project of the real server library: creating and
// captioning items (every caption numbered from one base, the unique-caption
// rule's worst case) at growing counts, and look-ups in the item cache.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <random>

#include "XqvBenchProject.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace {

// Measures what library items cost in two ways: creating and captioning n of them, and finding
// them by id in the item cache. Both benchmarks fill a new project through the same creation step,
// which gives every item the same caption and returns the ids in creation order. The function
// objects are reached through globals, so a session has to stay alive while its ids are in use.
struct LibrarySession {
  TXqvBenchProject Session{QStringLiteral("bench.xqv")};
  QStringList Create(int aCount) {
    QStringList ids;
    ids.reserve(aCount);
    for (int i = 0; i < aCount; ++i) {
      const QString id = XqvLibraryItems->CreateItem();
      XqvLibraryItems->SetItemKind(id, xlkPicture);
      XqvLibraryItems->SetItemCaption(id, QStringLiteral("Photo"));
      ids << id;
    }
    return ids;
  }
};

void BM_CreateAndCaptionItems(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    LibrarySession s;
    state.ResumeTiming();
    const QStringList ids = s.Create(n);
    state.PauseTiming();
    // Checks the numbering untimed: with n = 1250 the last item must read "Photo 1249".
    if (XqvLibraryItems->GetItemCaption(ids.last()) != QStringLiteral("Photo %1").arg(n - 1))
      state.SkipWithError("unexpected caption");
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
  state.counters["items/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CacheLookups(benchmark::State& state) {
  LibrarySession s;
  const QStringList ids = s.Create(10000);
  // A fixed seed keeps the key sequence the same from run to run; keys may repeat.
  std::mt19937 random(7);
  std::vector<QString> keys;
  keys.reserve(100000);
  for (int i = 0; i < 100000; ++i) keys.push_back(ids[int(random() % ids.size())]);
  for (auto _ : state) {
    int found = 0;
    for (const QString& k : keys) found += XqvLibraryItemsCache->GetItemFromCache(k) != nullptr;
    if (found != 100000) state.SkipWithError("an item is missing from the cache");
    benchmark::DoNotOptimize(found);
  }
  state.counters["lookups/s"] = benchmark::Counter(100000.0, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Range adds powers of two between its ends, so the sizes are 1250, 2048, 4096, 8192 and 10000.
BENCHMARK(BM_CreateAndCaptionItems)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Complexity();
BENCHMARK(BM_CacheLookups)->Unit(benchmark::kMillisecond);
