// One small call through the server library's exports, as the program makes
// it: proxy, encode, DLLProcessMessage, dispatch, decode.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "Xqv.Cli.Remoting.DllChannel.h"
#include "XqvServer_Intf.h"

static void BM_SmallCallThroughExports(benchmark::State& state) {
  XqvServerIntfInitialize();
  auto channel = std::make_shared<TXqvCliRemotingDllChannel>(QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
  auto message = std::make_shared<TXqvRoClientMessage>();
  TXqv_RO_Service_Login_Proxy login(TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Login"), channel, message));
  TXqvUserInfo info;
  if (!login.Login(QString(), QString(), info)) {
    state.SkipWithError("login refused");
    return;
  }
  TXqv_RO_Service_Xqv5_Proxy xqv5(TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), channel, message));
  for (auto _ : state) xqv5._GenerateException();
}
BENCHMARK(BM_SmallCallThroughExports);


// Reading 10,000 topic rows of an open project through the exports.
static void BM_ReadTenThousandTopics(benchmark::State& state) {
  XqvServerIntfInitialize();
  QTemporaryDir dir;
  auto channel = std::make_shared<TXqvCliRemotingDllChannel>(QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
  auto message = std::make_shared<TXqvRoClientMessage>();
  TXqv_RO_Service_Login_Proxy login(TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Login"), channel, message));
  TXqvUserInfo info;
  login.Login(QString(), QString(), info);
  TXqv_RO_Service_Xqv5_Proxy xqv5(TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), channel, message));
  xqv5.NewProject(dir.filePath(QStringLiteral("bench.xqv")));
  TXqvDaDelta d;
  d.TableName = QStringLiteral("topics");
  d.FieldNames = {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"), QStringLiteral("caption")};
  d.KeyFields = {QStringLiteral("idtopics")};
  for (int i = 0; i < 10000; ++i)
    d.Changes.append({i + 1, TXqvDaChangeKind::Insert, {},
                      {QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0')),
                       QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC"), i, QStringLiteral("Topic %1").arg(i)}});
  xqv5.UpdateData({d});
  TXqvDaTableRequest q;
  q.TableName = QStringLiteral("topics");
  qsizetype rows = 0;
  for (auto _ : state) rows = xqv5.GetData({QStringLiteral("topics")}, {q}).at(0).Rows.size();
  state.counters["rows"] = static_cast<double>(rows);
  xqv5.CloseProject();
}
BENCHMARK(BM_ReadTenThousandTopics)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
