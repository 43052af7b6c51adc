// One small call through the server library's exports, as the program makes
// it: proxy, encode, DLLProcessMessage, dispatch, decode.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "Xqv.Cli.Remoting.DllChannel.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "XqvServer_Intf.h"

// Channel set-up and login come before the loop, so the time covers the calls alone. Both proxies
// share one channel and one message object, so the measured calls go the same way as the login.
static void BM_SmallCallThroughExports(benchmark::State& state) {
  XqvServerIntfInitialize();
  auto channel = std::make_shared<TXqvCliRemotingDllChannel>(QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
  auto message = std::make_shared<TXqvRoClientMessage>();
  TXqv_RO_Service_Login_Proxy login(TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Login"), channel, message));
  TXqvUserInfo info;
  // The name and password are empty. A refusal is reported and ends the run before the loop, which
  // Google Benchmark accepts after SkipWithError.
  if (!login.Login(QString(), QString(), info)) {
    state.SkipWithError("login refused");
    return;
  }
  TXqv_RO_Service_Xqv5_Proxy xqv5(TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), channel, message));
  for (auto _ : state) xqv5._GenerateException();
}
BENCHMARK(BM_SmallCallThroughExports);


// A logged-in client of the server library through its exports, with a new
// project of its own.
struct TLibraryProject {
  // The order of the members matters: Xqv5 is built from Channel and Message, so they precede it,
  // and Dir comes first so that its folder is removed last.
  QTemporaryDir Dir;
  std::shared_ptr<TXqvCliRemotingDllChannel> Channel = std::make_shared<TXqvCliRemotingDllChannel>(
      QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
  std::shared_ptr<TXqvRoClientMessage> Message = std::make_shared<TXqvRoClientMessage>();
  TXqv_RO_Service_Xqv5_Proxy Xqv5{TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), Channel, Message)};
  explicit TLibraryProject(const char* aFile) {
    XqvServerIntfInitialize();
    TXqv_RO_Service_Login_Proxy login(TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Login"), Channel, Message));
    TXqvUserInfo info;
    login.Login(QString(), QString(), info);
    Xqv5.NewProject(Dir.filePath(QLatin1String(aFile)));
  }
  // The body runs while the members still exist, so the project is closed before the channel goes
  // and the folder is deleted. An exception from CloseProject is swallowed, because one that
  // leaves a destructor ends the process.
  ~TLibraryProject() {
    try {
      Xqv5.CloseProject();
    } catch (...) {
    }
  }
};

// Reading 10,000 topic rows of an open project through the exports.
static void BM_ReadTenThousandTopics(benchmark::State& state) {
  TLibraryProject p("bench.xqv");
  TXqv_RO_Service_Xqv5_Proxy& xqv5 = p.Xqv5;
  TXqvDaDelta d;
  d.TableName = QStringLiteral("topics");
  d.FieldNames = {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"), QStringLiteral("caption")};
  d.KeyFields = {QStringLiteral("idtopics")};
  // The values stand in the order of FieldNames. For i = 42 the change is numbered 43 and holds an
  // id of 32 digits ending in 42, the common parent, order 42 and "Topic 42".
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
}
BENCHMARK(BM_ReadTenThousandTopics)->Unit(benchmark::kMillisecond);

// Reading 1,000 topic documents of 6 KB each through the exports (an open
// project of the real server) and over loopback TCP (a server that answers
// from memory), one call per topic (range 0) or a batched read of that many
// topics per call.
namespace {
constexpr int kContentTopics = 1000;
// The number is padded with zeros to 32 digits, and toInt gets it back: 42 becomes 30 zeros and
// 42, read as decimal 42 again. The TCP server below relies on this.
QString ContentTopicId(int i) { return QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0')); }
QByteArray ContentOf(int i) { return QByteArray(6000, char('a' + i % 26)); }

void ReadAllContents(benchmark::State& state, IXqv_RO_Service_Xqv5& xqv5) {
  QStringList ids;
  for (int i = 0; i < kContentTopics; ++i) ids << ContentTopicId(i);
  qint64 bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    // Range 0 needs its own branch: as the step of the batch loop it would never move i forward.
    if (state.range(0) == 0) {
      for (const QString& id : ids) bytes += xqv5.GetTopicContent(id).size();
    } else {
      // mid cuts the last batch to what is left: with 64 per call, the batch starting at 960 holds
      // 40 ids.
      for (qsizetype i = 0; i < ids.size(); i += state.range(0))
        for (const QByteArray& c : xqv5.GetTopicsContent(ids.mid(i, state.range(0)))) bytes += c.size();
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
}  // namespace

static void BM_TopicContentsThroughExports(benchmark::State& state) {
  TLibraryProject p("contents.xqv");
  for (int i = 0; i < kContentTopics; ++i) p.Xqv5.SetTopicContent(ContentTopicId(i), ContentOf(i));
  ReadAllContents(state, p.Xqv5);
}
BENCHMARK(BM_TopicContentsThroughExports)->Arg(0)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

static void BM_TopicContentsOverTcp(benchmark::State& state) {
  XqvServerIntfInitialize();
  struct TMemoryContents : TXqvRoServiceBase {
    TMemoryContents() {
      RegisterOperation(QStringLiteral("GetTopicContent"), [](TXqvRoCallContext&, const TXqvRoParams& in, TXqvRoParams& out) {
        out.Add(QStringLiteral("Result"), TXqvRoValue::Binary(ContentOf(in.GetText(QStringLiteral("aTopicId")).toInt())));
      });
      RegisterOperation(QStringLiteral("GetTopicsContent"), [](TXqvRoCallContext&, const TXqvRoParams& in, TXqvRoParams& out) {
        std::vector<TXqvRoValue> items;
        // As the server: the answer stops once it holds 64 KB.
        qint64 bytes = 0;
        for (const QString& id : in.GetStringArray(QStringLiteral("aTopicIds"))) {
          // The test comes before the append, so an answer can pass the limit by part of one
          // document: ten of 6,000 bytes make 60,000, below 65,536, so an eleventh is added for
          // 66,000 and a twelfth is not.
          if (bytes >= 64 * 1024) break;
          items.push_back(TXqvRoValue::Binary(ContentOf(id.toInt())));
          bytes += items.back().Bytes.size();
        }
        out.Add(QStringLiteral("Result"), TXqvRoValue::Array(QStringLiteral("Binary"), std::move(items)));
      });
    }
  };
  TXqvRoClassFactories factories;
  TXqvRoSessionManager sessions;
  factories.Register({QStringLiteral("Xqv.RO.Service.Xqv5"), TXqvRoServiceLifetime::Singleton, false,
                      [] { return std::make_shared<TMemoryContents>(); }});
  auto dispatcher = std::make_shared<TXqvRoMessageDispatcher>(factories, sessions);
  TXqvRoTcpServer server(dispatcher, nullptr);
  // Port 0 lets the system pick a free port, which Port() gives the client below.
  server.Listen(0);
  auto channel = std::make_shared<TXqvRoTcpChannel>();
  // The fingerprint is taken from the server in this process and pinned first, so it is in place
  // when Connect runs.
  channel->PinCertificate(server.CertificateFingerprint());
  channel->Connect(QStringLiteral("127.0.0.1"), server.Port());
  TXqv_RO_Service_Xqv5_Proxy xqv5(
      TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), channel, std::make_shared<TXqvRoClientMessage>()));
  ReadAllContents(state, xqv5);
  channel->Disconnect();
  server.Stop();
}
BENCHMARK(BM_TopicContentsOverTcp)->Arg(0)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// Written out instead of BENCHMARK_MAIN so that the Qt application object exists before the first
// benchmark and outlives the last.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
