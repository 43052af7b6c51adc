// Server events over TCP reach the program's handler through the receiver.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

#include "Xqv.Cli.Remoting.EventReceiver.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "XqvServer_Intf.h"

namespace {
class TNotifier : public TXqvRoServiceBase {
 public:
  TNotifier() {
    RegisterOperation(QStringLiteral("Touch"), [](TXqvRoCallContext& c, const TXqvRoParams& in, TXqvRoParams&) {
      TXqvRoMessage e;
      e.InterfaceName = in.GetText(QStringLiteral("sink"));
      e.MessageName = QStringLiteral("OnDataUpdate");
      e.Params.Add(QStringLiteral("TableName"), TXqvRoValue::Text(QStringLiteral("keywords")));
      c.EventRepository->StoreEvent(e);
    });
  }
};
struct THandler : IXqvEventSinkHandler, IDataUpdateEvent {
  std::atomic<int> calls{0};
  void OnDataUpdate(const QString& t) override {
    if (t == QLatin1String("keywords")) ++calls;
  }
};
}  // namespace

TEST(RemotingEvents, TcpEventsReachTheRegisteredSinkOnly) {
  XqvServerIntfInitialize();
  TXqvRoClassFactories factories;
  factories.Register({QStringLiteral("N"), TXqvRoServiceLifetime::PerRequest, false,
                      [] { return std::make_shared<TNotifier>(); }});
  TXqvRoSessionManager sessions;
  TXqvRoEventRepository events;
  auto dispatcher = std::make_shared<TXqvRoMessageDispatcher>(factories, sessions, &events);
  TXqvRoTcpServer server(dispatcher, &events);
  server.Listen(0);

  auto channel = std::make_shared<TXqvRoTcpChannel>();
  channel->Connect(QStringLiteral("127.0.0.1"), server.Port());
  THandler handler;
  TXqvCliRemotingEventReceiver receiver;
  receiver.SetChannel(channel);
  receiver.RegisterEventHandler(QStringLiteral("DataUpdateEvent"), &handler);
  receiver.SetActive(true);

  TXqvRoRemoteService svc(QStringLiteral("N"), channel, std::make_shared<TXqvRoClientMessage>());
  auto touch = [&](const char* sink) {
    TXqvRoParams p;
    p.Add(QStringLiteral("sink"), TXqvRoValue::Text(QString::fromLatin1(sink)));
    svc.Call(QStringLiteral("Touch"), p);
  };
  touch("DataUpdateEvent");
  touch("SomeOtherSink");  // not registered: dropped
  for (int i = 0; i < 200 && handler.calls == 0; ++i) QThread::msleep(10);
  EXPECT_EQ(handler.calls, 1);
  receiver.SetActive(false);
  touch("DataUpdateEvent");
  QThread::msleep(50);
  EXPECT_EQ(handler.calls, 1);
  receiver.SetChannel(nullptr);
  channel->Disconnect();
  server.Stop();
  XqvServerIntfFinalize();
}
