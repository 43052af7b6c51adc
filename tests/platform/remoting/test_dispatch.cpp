// The dispatcher, sessions, class factories and the TCP channel with events.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <cerrno>
#include <thread>

#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"

namespace {
// Exercises the remoting stack from client proxy to service, first in memory and then over a real
// loopback socket. A TXqvRoRemoteService sends a named call through a channel, which passes bytes
// to the dispatcher directly (TDirect) or through the TCP server. The dispatcher picks a service
// by name, and results or faults come back along the same way. Sessions hang on the client id in
// the client message, so proxies sharing one message share a login. TEcho's static counters live
// for the whole process, so tests must reset them or compare differences. Over TCP the certificate
// is pinned before Connect.
class TEcho : public TXqvRoServiceBase {
 public:
  // Static because the dispatcher creates the service objects itself and a test never holds one.
  // Atomic because calls may run on several threads at once.
  static std::atomic<int> Running, MaxRunning, Created;
  TEcho() {
    ++Created;
    RegisterOperation(QStringLiteral("Echo"), [](TXqvRoCallContext& c, const TXqvRoParams& in, TXqvRoParams& out) {
      const int now = ++Running;
      int seen = MaxRunning;
      // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
      // this thread has stored its value or another has stored one at least as high: with now 2
      // and seen 1, a rival storing 3 makes seen 3 and nothing is written.
      while (now > seen && !MaxRunning.compare_exchange_weak(seen, now)) {
      }
      // The type of "sleep" chooses the time: an Int32 gives the milliseconds, any other type
      // means 20 ms. The sleep lies between ++Running and --Running, so overlapping calls show up
      // in MaxRunning.
      if (const TXqvRoValue* ms = in.Find(QStringLiteral("sleep")))
        QThread::msleep(ms->Type == TXqvRoType::Int32 ? ms->AsInt32() : 20);
      out.Add(QStringLiteral("Result"), TXqvRoValue::Text(in.GetText(QStringLiteral("a"))));
      out.Add(QStringLiteral("HasSession"), TXqvRoValue::Boolean(c.Session != nullptr));
      --Running;
    });
    RegisterOperation(QStringLiteral("Fail"), [](TXqvRoCallContext&, const TXqvRoParams&, TXqvRoParams&) {
      // The properties travel with the fault, so the client can read Code back as 42 besides the
      // class name and the text.
      TXqvRoParams p;
      p.Add(QStringLiteral("Code"), TXqvRoValue::Int32(42));
      throw EXqvRoFault(QStringLiteral("EMyFault"), QStringLiteral("it failed"), p);
    });
    RegisterOperation(QStringLiteral("Login"), [](TXqvRoCallContext& c, const TXqvRoParams&, TXqvRoParams&) {
      // The session is made under the caller's client id, so later calls with the same client
      // message find it, through another service as well.
      c.SessionManager->CreateSession(c.ClientId);
    });
    RegisterOperation(QStringLiteral("Notify"), [](TXqvRoCallContext& c, const TXqvRoParams&, TXqvRoParams&) {
      TXqvRoMessage e;
      e.InterfaceName = QStringLiteral("DataUpdateEvent");
      e.MessageName = QStringLiteral("OnDataUpdate");
      e.Params.Add(QStringLiteral("TableName"), TXqvRoValue::Text(QStringLiteral("topics")));
      // Stored for the calling client only. The TCP server is given the same repository as the
      // dispatcher, which is how the event gets from here to that client's channel.
      c.EventRepository->StoreEvent(e, c.ClientId);
    });
  }
};
std::atomic<int> TEcho::Running{0}, TEcho::MaxRunning{0}, TEcho::Created{0};

struct Fixture {
  // The dispatcher is built on the three objects above it, so it is declared last: members are
  // destroyed in reverse order, and the repository it holds a pointer to outlives the fixture's
  // own reference to it.
  TXqvRoClassFactories factories;
  TXqvRoSessionManager sessions;
  TXqvRoEventRepository events;
  std::shared_ptr<TXqvRoMessageDispatcher> dispatcher;
  Fixture() {
    // The flag after the lifetime says whether a session is required. Open must do without one,
    // because Login is called through it; Closed has the same operations but is refused until the
    // client has logged in.
    factories.Register({QStringLiteral("Open"), TXqvRoServiceLifetime::PerRequest, false,
                        [] { return std::make_shared<TEcho>(); }});
    factories.Register({QStringLiteral("Closed"), TXqvRoServiceLifetime::Singleton, true,
                        [] { return std::make_shared<TEcho>(); }});
    dispatcher = std::make_shared<TXqvRoMessageDispatcher>(factories, sessions, &events);
  }
};

// A channel straight into a dispatcher.
class TDirect : public IXqvRoTransportChannel {
 public:
  // Keeps a reference only, so the dispatcher must outlive the channel.
  explicit TDirect(TXqvRoMessageDispatcher& d) : D(d) {}
  QByteArray Dispatch(const QByteArray& r) override { return D.ProcessMessage(r, false); }
  TXqvRoMessageDispatcher& D;
};

// Sends "a" even when it is empty. Faults and transport errors pass through to the caller, which
// the tests rely on.
TXqvRoParams Call(const TXqvRoRemoteService& s, const char* op, const QString& a = {}) {
  TXqvRoParams p;
  p.Add(QStringLiteral("a"), TXqvRoValue::Text(a));
  return s.Call(QString::fromLatin1(op), p);
}
}  // namespace

TEST(RemotingDispatch, SessionsLifetimesAndFaults) {
  Fixture f;
  auto msg = std::make_shared<TXqvRoClientMessage>();
  auto channel = std::make_shared<TDirect>(*f.dispatcher);
  // Both proxies get the same msg and so the same client id. That is why a login through open also
  // opens the way to closed.
  TXqvRoRemoteService open(QStringLiteral("Open"), channel, msg), closed(QStringLiteral("Closed"), channel, msg);

  EXPECT_EQ(Call(open, "Echo", QStringLiteral("hi")).GetText(QStringLiteral("Result")), QStringLiteral("hi"));
  // Without a session the service that requires one refuses before running.
  const int before = TEcho::Running;
  try {
    Call(closed, "Echo");
    // FAIL records the failure and returns from the test, so it does not end up in the catch
    // below.
    FAIL() << "no session refusal";
  } catch (const EXqvRoFault& e) {
    EXPECT_EQ(e.ClassName, QString::fromLatin1(kXqvRoSessionNotFound));
  }
  EXPECT_EQ(TEcho::Running, before);
  // Login has to go through open, as closed would refuse this call too for want of a session.
  Call(open, "Login");
  EXPECT_TRUE(Call(closed, "Echo").GetBoolean(QStringLiteral("HasSession")));

  try {
    Call(open, "Fail");
    FAIL();
  } catch (const EXqvRoFault& e) {
    EXPECT_EQ(e.ClassName, QStringLiteral("EMyFault"));
    EXPECT_EQ(e.Message, QStringLiteral("it failed"));
    EXPECT_EQ(e.Properties.GetInt32(QStringLiteral("Code")), 42);
  }
  // An unknown operation and, below, an unknown service both reach the client as a fault, the same
  // type that a service throws itself.
  EXPECT_THROW(Call(open, "NoSuchOperation"), EXqvRoFault);
  EXPECT_THROW(Call(TXqvRoRemoteService(QStringLiteral("NoSuch"), channel, msg), "Echo"), EXqvRoFault);
  // Garbage in gives an exception response, not a crash.
  const TXqvRoMessage bad = XqvRoDecodeMessage(f.dispatcher->ProcessMessage(QByteArray("garbage"), false));
  // The reply was decoded by hand, without a proxy, so the exception is seen here as a message
  // instead of being thrown.
  EXPECT_EQ(bad.Kind, TXqvRoMessageKind::Exception);
  EXPECT_EQ(bad.ExceptionClass, QString::fromLatin1(kXqvRoMessageErrorClass));

  // Registered exception classes are raised by name.
  struct EMine : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // The registry is asked by the class name in the reply. This entry throws a C++ type of its own
  // in place of the general EXqvRoFault.
  XqvRoExceptionRegistry().Register(QStringLiteral("EMyFault"), [](const TXqvRoMessage& m) {
    throw EMine(m.ExceptionMessage.toStdString());
  });
  EXPECT_THROW(Call(open, "Fail"), EMine);
  // The registry is shared by the whole process. If the entry stayed, a later test calling Fail
  // would get EMine where it expects EXqvRoFault.
  XqvRoExceptionRegistry().Unregister(QStringLiteral("EMyFault"));
}

TEST(RemotingDispatch, SingletonServesOneRequestAtATime) {
  Fixture f;
  auto channel = std::make_shared<TDirect>(*f.dispatcher);
  // Earlier tests in the same process have counted too, so only the difference from here on means
  // anything.
  const int createdBefore = TEcho::Created;
  TEcho::MaxRunning = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      // A message per thread gives four client ids and so four sessions; the only thing the
      // threads compete for is the singleton.
      auto msg = std::make_shared<TXqvRoClientMessage>();
      TXqvRoRemoteService open(QStringLiteral("Open"), channel, msg), closed(QStringLiteral("Closed"), channel, msg);
      Call(open, "Login");
      TXqvRoParams p;
      p.Add(QStringLiteral("a"), TXqvRoValue::Text({}));
      // A Boolean takes the 20 ms branch of Echo, long enough for the four calls to overlap if the
      // singleton were not kept to one request at a time.
      p.Add(QStringLiteral("sleep"), TXqvRoValue::Boolean(true));
      closed.Call(QStringLiteral("Echo"), p);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(TEcho::MaxRunning, 1);
  // Four logins made four per-request objects, the singleton one more.
  EXPECT_EQ(TEcho::Created - createdBefore, 5);
}

TEST(RemotingDispatch, SessionManagerLimitsAndHooks) {
  TXqvRoSessionManager m;
  int created = 0, deleted = 0;
  // The hook runs before CreateSession returns, so the caller already finds the values set here.
  // The empty string still makes a key, which is what the Keys check looks for.
  m.OnSessionCreated = [&](TXqvRoSession& s) {
    ++created;
    s.SetValue(QStringLiteral("ProjectName"), QString());
  };
  m.OnSessionDeleted = [&](const QUuid&) { ++deleted; };
  // With room for one session, a fits and b is refused while a exists.
  m.SetMaxSessions(1);
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
  auto s = m.CreateSession(a);
  EXPECT_TRUE(s->Keys().contains(QStringLiteral("ProjectName")));
  EXPECT_THROW(m.CreateSession(b), EXqvRoFault);
  EXPECT_THROW(m.CreateSession(QUuid()), EXqvRoFault);
  EXPECT_EQ(m.FindSession(a), s);
  m.DeleteSession(a);
  EXPECT_EQ(m.FindSession(a), nullptr);
  // Three calls to CreateSession but one hook call: a refused session does not count as created.
  EXPECT_EQ(created, 1);
  EXPECT_EQ(deleted, 1);
}

TEST(RemotingTcp, RequestsEventsAndDisconnects) {
  Fixture f;
  TXqvRoTcpServer server(f.dispatcher, &f.events);
  // Atomic because the test thread polls it below while the server may run the callback on a
  // thread of its own.
  std::atomic<int> disconnected{0};
  server.OnClientDisconnected = [&](const QUuid&) { ++disconnected; };
  // Port 0 lets the system choose a free port, so parallel test runs do not collide. The number is
  // known only after Listen.
  server.Listen(0);
  ASSERT_GT(server.Port(), 0);

  auto channel = std::make_shared<TXqvRoTcpChannel>();
  // Must come before Connect: a channel with nothing to check the certificate against refuses the
  // server.
  channel->PinCertificate(server.CertificateFingerprint());
  std::mutex m;
  std::condition_variable cv;
  QString eventTable;
  channel->SetEventHandler([&](const TXqvRoMessage& e) {
    std::lock_guard<std::mutex> g(m);
    eventTable = e.Params.GetText(QStringLiteral("TableName"));
    cv.notify_all();
  });
  channel->Connect(QStringLiteral("127.0.0.1"), server.Port());
  auto msg = std::make_shared<TXqvRoClientMessage>();
  TXqvRoRemoteService open(QStringLiteral("Open"), channel, msg);
  EXPECT_EQ(Call(open, "Echo", QStringLiteral("over tcp")).GetText(QStringLiteral("Result")), QStringLiteral("over tcp"));
  Call(open, "Notify");
  {
    std::unique_lock<std::mutex> g(m);
    // The predicate covers an event that arrived before the wait began, when its notify had nobody
    // to wake. The five seconds only bound a failure.
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(5), [&] { return !eventTable.isEmpty(); }));
  }
  EXPECT_EQ(eventTable, QStringLiteral("topics"));
  EXPECT_THROW(Call(open, "Fail"), EXqvRoFault);
  channel->Disconnect();
  // The server learns of the close in its own time, so this polls for up to 200 × 10 ms = 2 s and
  // stops at the first notice.
  for (int i = 0; i < 200 && disconnected == 0; ++i) QThread::msleep(10);
  EXPECT_EQ(disconnected, 1);
  // After Disconnect a call does not connect again by itself; it fails as a transport error, not
  // as a fault.
  EXPECT_THROW(Call(open, "Echo"), EXqvRoTransportError);

  // A frame above the limit ends that connection; the server goes on.
  server.MaxMessageSize = 64;
  auto c2 = std::make_shared<TXqvRoTcpChannel>();
  c2->PinCertificate(server.CertificateFingerprint());
  c2->Connect(QStringLiteral("127.0.0.1"), server.Port());
  TXqvRoRemoteService big(QStringLiteral("Open"), c2, msg);
  // 500 characters take more than 64 bytes. The server closes the connection instead of answering,
  // hence a transport error and not a fault.
  EXPECT_THROW(Call(big, "Echo", QString(500, QLatin1Char('x'))), EXqvRoTransportError);
  server.Stop();
  EXPECT_FALSE(server.IsListening());
  EXPECT_THROW(TXqvRoTcpChannel().Connect(QStringLiteral("127.0.0.1"), server.Port(), 500), EXqvRoTransportError);
}

namespace {
// Gives the error number of a failed call, or -1 if nothing was thrown. Zero cannot mean success,
// because a channel that was never connected reports 0. Other exceptions pass through and fail the
// test.
int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EXqvRoTransportError& e) {
    return e.ErrorCode();
  }
  return -1;
}
// A server on loopback and a channel to it; Connect after the handler is set.
struct TLoopback {
  // The order of members matters: the server is built from f, and open from channel, so f and
  // channel have to come before their users.
  Fixture f;
  TXqvRoTcpServer server{f.dispatcher, &f.events};
  std::shared_ptr<TXqvRoTcpChannel> channel = std::make_shared<TXqvRoTcpChannel>();
  TXqvRoRemoteService open{QStringLiteral("Open"), channel, std::make_shared<TXqvRoClientMessage>()};
  std::mutex m;
  std::condition_variable cv;
  TLoopback() { server.Listen(0); }
  void Connect() {
    channel->PinCertificate(server.CertificateFingerprint());
    channel->Connect(QStringLiteral("127.0.0.1"), server.Port());
  }
  // Ends the traffic while m and cv still exist. They are declared after channel and server and
  // would otherwise be destroyed first, although event handlers use them.
  ~TLoopback() {
    channel->Disconnect();
    server.Stop();
  }
};
// Does not sleep itself; it builds the parameters that make Echo sleep aMs on the server. The
// answer "slept" tells this reply from others.
TXqvRoParams Sleep(int aMs) {
  TXqvRoParams p;
  p.Add(QStringLiteral("a"), TXqvRoValue::Text(QStringLiteral("slept")));
  p.Add(QStringLiteral("sleep"), TXqvRoValue::Int32(aMs));
  return p;
}
}  // namespace

TEST(RemotingTcp, FailuresCarryTheWinsockNumberOfTheFailingCall) {
  // EPIPE and ECONNRESET share 10054, so a peer that has gone is reported alike whether a write or
  // a read notices it.
  const std::pair<int, int> table[] = {{ECONNABORTED, 10053}, {ECONNRESET, 10054}, {EPIPE, 10054},
                                       {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
                                       {ENETUNREACH, 10051},  {EADDRINUSE, 10048},   {ENOMEM, 10107}};
  for (const auto& [err, code] : table) EXPECT_EQ(XqvRoWinsockError(err), code) << err;

  Fixture f;
  // Held by pointer so that the server can be destroyed before the last connect, and the port is
  // copied for use after that.
  auto server = std::make_unique<TXqvRoTcpServer>(f.dispatcher, &f.events);
  server->Listen(0);
  const quint16 port = server->Port();
  auto channel = std::make_shared<TXqvRoTcpChannel>();
  channel->PinCertificate(server->CertificateFingerprint());
  auto msg = std::make_shared<TXqvRoClientMessage>();
  TXqvRoRemoteService open(QStringLiteral("Open"), channel, msg);
  EXPECT_EQ(CodeOf([&] { Call(open, "Echo"); }), 0);  // never connected: no socket error
  channel->Connect(QStringLiteral("127.0.0.1"), port);

  // An answer that comes too late is no answer to the next request.
  channel->ResponseTimeoutMs = 5;
  // The server sleeps 300 ms but the client waits 5, so the call times out and its answer is still
  // on the way when the next request goes out.
  EXPECT_EQ(CodeOf([&] { open.Call(QStringLiteral("Echo"), Sleep(300)); }), 10060);
  channel->ResponseTimeoutMs = 120000;
  // If the late reply were taken for this one, the result would be "slept" instead of "mine".
  EXPECT_EQ(Call(open, "Echo", QStringLiteral("mine")).GetText(QStringLiteral("Result")), QStringLiteral("mine"));

  // The server goes while a call waits: the connection is broken.
  std::thread stopper([&] {
    QThread::msleep(50);
    server->Stop();
  });
  // Echo sleeps 400 ms and the server stops after about 50, so the connection breaks while the
  // response is awaited.
  EXPECT_EQ(CodeOf([&] { open.Call(QStringLiteral("Echo"), Sleep(400)); }), 10054);
  stopper.join();
  // A connection that was lost keeps reporting 10054, unlike the 0 of a channel that never had
  // one.
  EXPECT_EQ(CodeOf([&] { Call(open, "Echo"); }), 10054);
  server.reset();
  // The server is destroyed and nothing listens on its old port, so the connect is refused rather
  // than timed out.
  EXPECT_EQ(CodeOf([&] { TXqvRoTcpChannel().Connect(QStringLiteral("127.0.0.1"), port, 2000); }), 10061);
}

TEST(RemotingTcp, AnEventHandlerWaitingForTheCallerDoesNotHoldUpTheResponse) {
  TLoopback l;
  std::mutex& m = l.m;
  std::condition_variable& cv = l.cv;
  const TXqvRoRemoteService& open = l.open;
  // All three flags are guarded by m, since the handler and the test run on different threads.
  bool callReturned = false, handlerSawIt = false, handlerDone = false;
  // The handler waits for the thread that is waiting for the response of
  // the call that raised the event (as a hand-over to the main thread does).
  l.channel->SetEventHandler([&](const TXqvRoMessage&) {
    std::unique_lock<std::mutex> g(m);
    // wait_for returns the predicate's value, so false means the ten seconds ran out before the
    // calls came back. It gives up m while waiting, which lets the test set the flag.
    handlerSawIt = cv.wait_for(g, std::chrono::seconds(10), [&] { return callReturned; });
    handlerDone = true;
    cv.notify_all();
  });
  l.Connect();
  Call(open, "Notify");
  // callReturned is still false here, so a handler already at work is blocked. If it held up the
  // reading of responses, these calls would be stuck until its wait ran out.
  EXPECT_EQ(Call(open, "Echo", QStringLiteral("next")).GetText(QStringLiteral("Result")), QStringLiteral("next"));
  {
    std::unique_lock<std::mutex> g(m);
    callReturned = true;
    cv.notify_all();
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return handlerDone; }));
  }
  EXPECT_TRUE(handlerSawIt);
}

TEST(RemotingTcp, ReplacingTheEventHandlerWaitsForItsDeliveryToEnd) {
  TLoopback l;
  std::mutex& m = l.m;
  std::condition_variable& cv = l.cv;
  const TXqvRoRemoteService& open = l.open;
  auto& channel = l.channel;
  bool inside = false, release = false;
  QStringList order;
  channel->SetEventHandler([&](const TXqvRoMessage&) {
    std::unique_lock<std::mutex> g(m);
    inside = true;
    cv.notify_all();
    cv.wait_for(g, std::chrono::seconds(10), [&] { return release; });
    // Added only after release, so its place in the list tells when the delivery ended.
    order << QStringLiteral("delivered");
  });
  l.Connect();
  Call(open, "Notify");
  {
    std::unique_lock<std::mutex> g(m);
    // The handler must be inside its delivery before the replacer starts; otherwise there would be
    // nothing to wait for.
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return inside; }));
  }
  // Needs a thread of its own: SetEventHandler blocks until the delivery ends, and the test thread
  // has to release it. The replacer takes m only afterwards, because the handler needs m to
  // finish.
  std::thread replacer([&] {
    channel->SetEventHandler(nullptr);
    std::lock_guard<std::mutex> g(m);
    order << QStringLiteral("replaced");
  });
  // Gives the replacer time to get into SetEventHandler. If that call did not wait, "replaced"
  // would be listed first.
  QThread::msleep(50);
  {
    std::lock_guard<std::mutex> g(m);
    release = true;
    cv.notify_all();
  }
  // After the join both entries are written, so order can be read without the lock.
  replacer.join();
  EXPECT_EQ(order, (QStringList{QStringLiteral("delivered"), QStringLiteral("replaced")}));
  // Events without a handler are dropped; disconnecting waits for nothing.
  Call(open, "Notify");
}
