// One small call through the server library's exports, as the program makes
// it: proxy, encode, DLLProcessMessage, dispatch, decode.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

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

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
