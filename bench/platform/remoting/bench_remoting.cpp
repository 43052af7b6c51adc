// Cost of the message format: one small request and 10,000 topic rows as a
// data stream.
#include <benchmark/benchmark.h>

#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Ro.Message.h"

namespace {
// Times encoding and decoding in memory, with no transport in between. The small request goes
// through both directions in each timed step. The rows are built before the timing loops, and the
// decoding case also encodes its input once beforehand, so each row figure covers a single
// direction.
TXqvDaDataStream Topics(int aRows) {
  TXqvDaDataStream s;
  s.TableName = QStringLiteral("topics");
  for (const char* f : {"idtopics", "idparent", "order", "kind", "caption", "description", "iconindex", "idproject"})
    s.Fields.append(TXqvDaField{QString::fromLatin1(f)});
  // Cells follow the order of the field names above. Ids are padded to 32 hex digits and ten
  // consecutive rows share a parent: row 25 gets an id ending in 19, a parent ending in 2 and
  // order 5.
  for (int i = 0; i < aRows; ++i)
    s.Rows.append({QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')), QStringLiteral("%1").arg(i / 10, 32, 16, QLatin1Char('0')),
                   i % 10, 0, QStringLiteral("Topic number %1").arg(i), QVariant(), -1,
                   QStringLiteral("0123456789ABCDEF0123456789ABCDEF")});
  return s;
}
}  // namespace

static void BM_SmallRequestRoundTrip(benchmark::State& state) {
  TXqvRoMessage m;
  m.ClientId = QUuid::createUuid();
  m.LibraryName = QStringLiteral("XqvServer");
  m.InterfaceName = QStringLiteral("Xqv.RO.Service.Xqv5");
  m.MessageName = QStringLiteral("OpenProject");
  m.Params.Add(QStringLiteral("aProjectName"), TXqvRoValue::Text(QStringLiteral("/home/user/Projects/Manual.xqv")));
  m.Params.Add(QStringLiteral("doApplyMigrations"), TXqvRoValue::Boolean(true));
  for (auto _ : state) benchmark::DoNotOptimize(XqvRoDecodeMessage(XqvRoEncodeMessage(m)));
}
BENCHMARK(BM_SmallRequestRoundTrip);

static void BM_EncodeTopicRows(benchmark::State& state) {
  const QList<TXqvDaDataStream> s{Topics(static_cast<int>(state.range(0)))};
  for (auto _ : state) benchmark::DoNotOptimize(XqvDaEncodeDataStreams(s));
  // Counts rows as items, so the reported rate is rows per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeTopicRows)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_DecodeTopicRows(benchmark::State& state) {
  const QByteArray bytes = XqvDaEncodeDataStreams({Topics(static_cast<int>(state.range(0)))});
  for (auto _ : state) benchmark::DoNotOptimize(XqvDaDecodeDataStreams(bytes));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // Size of the whole encoded stream, not of one row.
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DecodeTopicRows)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
