// Server events over TCP reach the program's handler through the receiver.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Xqv.Cli.Remoting.EventReceiver.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "XqvServer_Intf.h"

namespace {
// A service call makes the server store an event, which travels over TCP to the receiver and on to
// the handler registered under the event's interface name. The first test follows that whole path;
// the second calls the receiver's Deliver directly, without server or channel, to control the
// timing between two threads. Both run between XqvServerIntfInitialize and XqvServerIntfFinalize.
class TNotifier : public TXqvRoServiceBase {
 public:
  TNotifier() {
    RegisterOperation(QStringLiteral("Touch"), [](TXqvRoCallContext& c, const TXqvRoParams& in, TXqvRoParams&) {
      TXqvRoMessage e;
      // The caller names the sink, so one operation can produce events with and without a
      // registered handler.
      e.InterfaceName = in.GetText(QStringLiteral("sink"));
      e.MessageName = QStringLiteral("OnDataUpdate");
      e.Params.Add(QStringLiteral("TableName"), TXqvRoValue::Text(QStringLiteral("keywords")));
      c.EventRepository->StoreEvent(e);
    });
  }
};
struct THandler : IXqvEventSinkHandler, IDataUpdateEvent {
  // Atomic because the test thread only sleeps while it waits, so deliveries arrive on another
  // thread.
  std::atomic<int> calls{0};
  void OnDataUpdate(const QString& t) override {
    // Counting only this value also checks that the parameter survived the transfer.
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
  // Dispatcher and server share one repository: Touch stores into it and the server sends from it.
  auto dispatcher = std::make_shared<TXqvRoMessageDispatcher>(factories, sessions, &events);
  TXqvRoTcpServer server(dispatcher, &events);
  // Port 0 lets the system choose a free port, which Port() then reports.
  server.Listen(0);

  auto channel = std::make_shared<TXqvRoTcpChannel>();
  channel->PinCertificate(server.CertificateFingerprint());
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
  // Waits at most about 2 seconds, 200 times 10 ms.
  for (int i = 0; i < 200 && handler.calls == 0; ++i) QThread::msleep(10);
  EXPECT_EQ(handler.calls, 1);
  receiver.SetActive(false);
  touch("DataUpdateEvent");
  // An event that must not come can only be checked by giving it time to arrive.
  QThread::msleep(50);
  EXPECT_EQ(handler.calls, 1);
  receiver.SetChannel(nullptr);
  channel->Disconnect();
  server.Stop();
  XqvServerIntfFinalize();
}

// Withdrawing the handler waits for a delivery in progress: nothing reaches
// a handler once it was unregistered (and freed).
TEST(RemotingEvents, UnregisteringWaitsForTheDeliveryInProgress) {
  XqvServerIntfInitialize();
  struct TBlocking : IXqvEventSinkHandler, IDataUpdateEvent {
    std::mutex m;
    std::condition_variable cv;
    bool inside = false, release = false;
    QStringList* order = nullptr;
    void OnDataUpdate(const QString&) override {
      std::unique_lock<std::mutex> g(m);
      inside = true;
      cv.notify_all();
      // Waiting gives up the mutex, so the test can set release; the limit of 10 seconds keeps a
      // failure from hanging the run.
      cv.wait_for(g, std::chrono::seconds(10), [&] { return release; });
      *order << QStringLiteral("delivered");
    }
  } handler;
  QStringList order;
  handler.order = &order;
  TXqvCliRemotingEventReceiver receiver;
  receiver.RegisterEventHandler(QStringLiteral("DataUpdateEvent"), &handler);
  receiver.SetActive(true);
  TXqvRoMessage e;
  e.InterfaceName = QStringLiteral("DataUpdateEvent");
  e.MessageName = QStringLiteral("OnDataUpdate");
  e.Params.Add(QStringLiteral("TableName"), TXqvRoValue::Text(QStringLiteral("keywords")));
  std::thread delivery([&] { receiver.Deliver(e); });
  {
    std::unique_lock<std::mutex> g(handler.m);
    // Withdrawal may start only once the handler is inside its delivery, or the test would not
    // cover the overlap.
    ASSERT_TRUE(handler.cv.wait_for(g, std::chrono::seconds(10), [&] { return handler.inside; }));
  }
  std::thread withdraw([&] {
    receiver.UnregisterEventHandler(QStringLiteral("DataUpdateEvent"));
    std::lock_guard<std::mutex> g(handler.m);
    order << QStringLiteral("unregistered");
  });
  // Gives the withdrawal time to reach the receiver while the delivery is still blocked. If
  // unregistering did not wait, "unregistered" would be recorded first.
  QThread::msleep(50);
  {
    std::lock_guard<std::mutex> g(handler.m);
    handler.release = true;
    handler.cv.notify_all();
  }
  // After both joins the list can be read without the mutex.
  withdraw.join();
  delivery.join();
  EXPECT_EQ(order, (QStringList{QStringLiteral("delivered"), QStringLiteral("unregistered")}));
  receiver.Deliver(e);  // no handler any more
  EXPECT_EQ(order.size(), 2);
  XqvServerIntfFinalize();
}
