// What the TCP server grants a peer before and after login, judged with raw
// TLS sockets of the test's own, and the client's refusal of a server whose
// certificate it cannot accept.
#include <gtest/gtest.h>

#include <QThread>
#include <QtEndian>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"

namespace {

// Tests what the TCP server allows a peer before and after login, and which servers the client
// turns down. TServer runs a real server on a free loopback port and notes the peers it refuses.
// TRawTls speaks TLS without the remoting protocol, so a test can send half a frame or nothing and
// see whether the server hangs up. Channel gives the regular client for calls that should work. A
// connection moves from the strict limits to the generous ones through the Login operation, which
// creates the session. Different loopback source addresses stand for different peers.
class TService : public TXqvRoServiceBase {
 public:
  TService() {
    RegisterOperation(QStringLiteral("Echo"), [](TXqvRoCallContext&, const TXqvRoParams& in, TXqvRoParams& out) {
      // Returns the same bytes, so the payload size chosen by a test applies to the request and
      // the response alike.
      out.Add(QStringLiteral("Result"), TXqvRoValue::Binary(in.GetBinary(QStringLiteral("a"))));
    });
    RegisterOperation(QStringLiteral("Login"), [](TXqvRoCallContext& c, const TXqvRoParams&, TXqvRoParams& out) {
      c.SessionManager->CreateSession(c.ClientId);
      // Lets a test see the peer key that the server worked out for this connection.
      out.Add(QStringLiteral("Peer"), TXqvRoValue::Text(c.Peer));
    });
  }
};

struct TServer {
  TXqvRoClassFactories factories;
  TXqvRoSessionManager sessions;
  TXqvRoEventRepository events;
  std::shared_ptr<TXqvRoMessageDispatcher> dispatcher;
  std::unique_ptr<TXqvRoTcpServer> tcp;
  QStringList refused;
  std::mutex lock;
  explicit TServer(const TXqvRoTcpLimits& aLimits = {}) {
    factories.Register(
        {QStringLiteral("S"), TXqvRoServiceLifetime::PerRequest, false, [] { return std::make_shared<TService>(); }});
    dispatcher = std::make_shared<TXqvRoMessageDispatcher>(factories, sessions, &events);
    tcp = std::make_unique<TXqvRoTcpServer>(dispatcher, &events);
    // Set before Listen, so the very first connection is already judged by them.
    tcp->Limits = aLimits;
    // Called by the server, possibly on another thread than the test's, hence the lock; a test
    // reading refused takes it as well.
    tcp->OnConnectionRefused = [this](const QString& aPeer, const QString&) {
      std::lock_guard<std::mutex> g(lock);
      refused << aPeer;
    };
    tcp->Listen(0);
  }
  // The refusal callback uses refused and lock, which are declared after tcp and so destroyed
  // before it. Stopping here ends its use while they still exist.
  ~TServer() { tcp->Stop(); }
  // Until the server has seen aCount connections open (it learns of a close
  // on its own time).
  bool WaitForConnections(int aCount) {
    // Polls for at most 1000 × 10 ms = 10 s, then gives false.
    for (int i = 0; i < 1000; ++i) {
      if (tcp->ConnectionCount() == aCount) return true;
      QThread::msleep(10);
    }
    return false;
  }
};

// A TLS client on a plain blocking socket, from the loopback address aSource.
class TRawTls {
 public:
  // By default an OpenSSL client context does not verify the certificate, so the handshake needs
  // no pin. With doHandshake false only the TCP connection is made, and Secured stays false.
  TRawTls(quint16 aPort, const char* aSource = "127.0.0.1", bool doHandshake = true) {
    FCtx = SSL_CTX_new(TLS_client_method());
    // Makes OpenSSL treat a connection closed without the TLS goodbye as a normal end instead of a
    // protocol error.
    SSL_CTX_set_options(FCtx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{30, 0};  // a safety net only: every wait below ends by itself
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, aSource, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(aPort);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Binding first sets the source address, by which the server tells peers apart; the port stays
    // 0 for the system to choose. On failure FSsl stays null, which the destructor allows for.
    if (::bind(FFd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(FFd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
      return;
    FSsl = SSL_new(FCtx);
    SSL_set_fd(FSsl, FFd);
    Secured = doHandshake && SSL_connect(FSsl) == 1;
  }
  // SSL_set_fd does not hand over the descriptor, so SSL_free leaves it open and it is closed
  // separately, after the SSL object is gone.
  ~TRawTls() {
    if (FSsl) SSL_free(FSsl);
    ::close(FFd);
    SSL_CTX_free(FCtx);
  }
  // Only for a secured connection. Partial writes are off by default, so SSL_write reports success
  // only when all bytes are taken.
  bool Send(const QByteArray& aBytes) {
    return SSL_write(FSsl, aBytes.constData(), static_cast<int>(aBytes.size())) == aBytes.size();
  }
  // The server ended the connection (rather than the safety net).
  bool ClosedByServer() {
    char b[64];
    // Without a handshake there is no TLS layer to read through, so the socket itself is asked.
    if (!Secured) {
      errno = 0;
      const ssize_t k = ::recv(FFd, b, sizeof b, 0);
      // 0 is an orderly end, and an error such as a reset counts as closed too. EAGAIN means that
      // the 30 s receive timeout ran out with the connection still open; received bytes also give
      // false.
      return k == 0 || (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    // A normal end sets no errno, so a stale EAGAIN from earlier would be mistaken for the
    // timeout.
    errno = 0;
    const int k = SSL_read(FSsl, b, sizeof b);
    return k <= 0 && errno != EAGAIN && errno != EWOULDBLOCK;
  }
  // Ends the connection but keeps the descriptor, which the destructor still has to close.
  void Close() { ::shutdown(FFd, SHUT_RDWR); }
  bool Secured = false;

 private:
  SSL_CTX* FCtx = nullptr;
  SSL* FSsl = nullptr;
  int FFd = -1;
};

// The length in front of a frame: four bytes, low byte first, so 100 becomes 64 00 00 00 in hex.
QByteArray LengthOf(qint32 n) {
  QByteArray b(4, Qt::Uninitialized);
  qToLittleEndian(n, b.data());
  return b;
}

// Connected but not logged in, so the strict limits still hold for the channel it returns.
std::shared_ptr<TXqvRoTcpChannel> Channel(const TServer& s) {
  auto c = std::make_shared<TXqvRoTcpChannel>();
  c->PinCertificate(s.tcp->CertificateFingerprint());
  c->Connect(QStringLiteral("127.0.0.1"), s.tcp->Port());
  return c;
}

TXqvRoParams Bytes(qsizetype n) {
  TXqvRoParams p;
  p.Add(QStringLiteral("a"), TXqvRoValue::Binary(QByteArray(n, 'x')));
  return p;
}

}  // namespace

TEST(RemotingTcpLimits, FramesBeforeLoginAreSmallAndAfterLoginLarge) {
  TXqvRoTcpLimits patient;
  patient.LoginTimeoutMs = 10 * 60 * 1000;  // only the size can end the connection
  TServer s(patient);
  // The length alone is enough: nothing of a 1 MiB frame is read.
  TRawTls raw(s.tcp->Port());
  ASSERT_TRUE(raw.Secured);
  // Announces 1048576 bytes and sends none of them, so the server has to decide on the length
  // alone.
  ASSERT_TRUE(raw.Send(LengthOf(1 << 20)));
  EXPECT_TRUE(raw.ClosedByServer());

  auto channel = Channel(s);
  TXqvRoRemoteService svc(QStringLiteral("S"), channel, std::make_shared<TXqvRoClientMessage>());
  EXPECT_EQ(svc.Call(QStringLiteral("Echo"), Bytes(1000)).GetBinary(QStringLiteral("Result")).size(), 1000);
  // 1000 bytes passed but 20000 are too many before login. The server ends the connection, so the
  // test needs a new channel to go on.
  EXPECT_THROW(svc.Call(QStringLiteral("Echo"), Bytes(20000)), EXqvRoTransportError);

  channel = Channel(s);
  TXqvRoRemoteService again(QStringLiteral("S"), channel, std::make_shared<TXqvRoClientMessage>());
  // The peer key reaches the services.
  EXPECT_EQ(again.Call(QStringLiteral("Login"), {}).GetText(QStringLiteral("Peer")), QStringLiteral("127.0.0.1"));
  // The same connection has logged in and now carries 1 MiB each way, far above what was refused
  // before.
  EXPECT_EQ(again.Call(QStringLiteral("Echo"), Bytes(1 << 20)).GetBinary(QStringLiteral("Result")).size(), 1 << 20);
}

TEST(RemotingTcpLimits, ThePeerAfterTheLastItMayHaveIsClosedAtOnce) {
  TServer s;
  std::vector<std::unique_ptr<TRawTls>> open;
  // Kept in the vector so that all 64 stay open; the default limits allow one peer that many.
  for (int i = 0; i < 64; ++i) {
    open.push_back(std::make_unique<TRawTls>(s.tcp->Port()));
    ASSERT_TRUE(open.back()->Secured) << i;
  }
  TRawTls extra(s.tcp->Port());
  // Closed before the TLS handshake is done, so the refused peer never becomes secured.
  EXPECT_FALSE(extra.Secured);
  // Another peer is not held up by this one.
  EXPECT_TRUE(TRawTls(s.tcp->Port(), "127.0.0.2").Secured);
  open.front()->Close();
  ASSERT_TRUE(s.WaitForConnections(63));
  EXPECT_TRUE(TRawTls(s.tcp->Port()).Secured);
  std::lock_guard<std::mutex> g(s.lock);
  // One entry: the 65th connection was refused, while the other address and the late comer were
  // served.
  EXPECT_EQ(s.refused, QStringList{QStringLiteral("127.0.0.1")});
}

TEST(RemotingTcpLimits, AllPeersTogetherHaveACap) {
  TXqvRoTcpLimits limits;
  limits.MaxConnections = 3;
  limits.MaxConnectionsPerPeer = 2;
  TServer s(limits);
  const struct {
    const char* From;
    bool Served;
  } order[] = {{"127.0.0.1", true}, {"127.0.0.1", true}, {"127.0.0.1", false}, {"127.0.0.2", true}, {"127.0.0.3", false}};
  std::vector<std::unique_ptr<TRawTls>> open;
  for (const auto& o : order) {
    // Held open to the end of the test, because a closed connection would give its place back.
    open.push_back(std::make_unique<TRawTls>(s.tcp->Port(), o.From));
    EXPECT_EQ(open.back()->Secured, o.Served) << o.From;
  }
}

TEST(RemotingTcpLimits, APeerThatIsIdleOrSlowBeforeLoginIsDropped) {
  TXqvRoTcpLimits limits;
  limits.LoginTimeoutMs = 200;
  TServer s(limits);
  // Connects by TCP and never starts TLS, so the login time has to run during the handshake too.
  TRawTls noHandshake(s.tcp->Port(), "127.0.0.1", false);
  EXPECT_TRUE(noHandshake.ClosedByServer());
  TRawTls silent(s.tcp->Port());
  ASSERT_TRUE(silent.Secured);
  EXPECT_TRUE(silent.ClosedByServer());
  TRawTls halfAFrame(s.tcp->Port());
  ASSERT_TRUE(halfAFrame.Secured);
  // Promises 100 bytes and sends 10: a frame that has begun does not keep the connection alive.
  ASSERT_TRUE(halfAFrame.Send(LengthOf(100) + QByteArray(10, 'x')));
  EXPECT_TRUE(halfAFrame.ClosedByServer());

  // Logged in, a connection may rest.
  auto channel = Channel(s);
  TXqvRoRemoteService svc(QStringLiteral("S"), channel, std::make_shared<TXqvRoClientMessage>());
  svc.Call(QStringLiteral("Login"), {});
  // Rests for 600 ms, three times the login timeout, so a limit still in force would have closed
  // the connection.
  QThread::msleep(3 * limits.LoginTimeoutMs);
  EXPECT_EQ(svc.Call(QStringLiteral("Echo"), Bytes(3)).GetBinary(QStringLiteral("Result")), QByteArray("xxx"));
}

TEST(RemotingTcpLimits, TheClientRefusesAServerItCannotAccept) {
  TServer s;
  struct {
    const char* What;
    std::function<void(TXqvRoTcpChannel&)> Set;
    const char* Says;
  } cases[] = {
      {"no check", [](TXqvRoTcpChannel&) {}, "cannot be checked"},
      {"another pin", [](TXqvRoTcpChannel& c) { c.PinCertificate(QStringLiteral("SHA256:other")); }, "not SHA256:other"},
  };
  for (auto& c : cases) {
    // A new channel per case, so no pin is carried over from the case before.
    TXqvRoTcpChannel channel;
    c.Set(channel);
    try {
      channel.Connect(QStringLiteral("127.0.0.1"), s.tcp->Port());
      ADD_FAILURE() << c.What;
    } catch (const EXqvRoTransportError& e) {
      // Refusing a certificate is reported as 10053, a connection given up on this side. The text
      // tells the two cases apart.
      EXPECT_EQ(e.ErrorCode(), 10053) << c.What;
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Says))) << e.Message().toStdString();
    }
    // A refused server leaves no half-open connection behind.
    EXPECT_FALSE(channel.IsConnected());
  }
  // A server that speaks no TLS.
  const int plain = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname needs the size of the buffer and then writes the chosen port into any; bind was
  // called with port 0.
  socklen_t len = sizeof any;
  ASSERT_EQ(::bind(plain, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  // Listening starts before the thread does, so a connect that comes before accept is queued
  // instead of refused.
  ASSERT_EQ(::listen(plain, 1), 0);
  ::getsockname(plain, reinterpret_cast<sockaddr*>(&any), &len);
  // Takes one connection, writes plain text where the client expects TLS, and closes. accept
  // blocks until a client comes, so the join below depends on the connect having reached this
  // socket.
  std::thread answer([plain] {
    const int c = ::accept(plain, nullptr, nullptr);
    const char junk[] = "HTTP/1.0 200 OK\r\n\r\nhello";
    (void)!::write(c, junk, sizeof junk);
    ::close(c);
  });
  TXqvRoTcpChannel channel;
  // With a pin set, the failure comes from the handshake and not from having nothing to check
  // against.
  channel.PinCertificate(QStringLiteral("SHA256:x"));
  try {
    channel.Connect(QStringLiteral("127.0.0.1"), ntohs(any.sin_port));
    ADD_FAILURE() << "connected to a plain server";
  } catch (const EXqvRoTransportError& e) {
    EXPECT_EQ(e.ErrorCode(), 10053) << e.Message().toStdString();
  }
  answer.join();
  ::close(plain);
}

TEST(RemotingTcpLimits, PeersAreIPv4AddressesOrIPv6Networks) {
  auto v6 = [](const char* aText) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, aText, &a.sin6_addr);
    return XqvRoPeerKey(reinterpret_cast<const sockaddr*>(&a));
  };
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  ::inet_pton(AF_INET, "10.1.2.3", &v4.sin_addr);
  EXPECT_EQ(XqvRoPeerKey(reinterpret_cast<const sockaddr*>(&v4)), QStringLiteral("10.1.2.3"));
  // An IPv4 address written in IPv6 form gives the same key as the plain one, so a peer is counted
  // once whichever way it arrives.
  EXPECT_EQ(v6("::ffff:10.1.2.3"), QStringLiteral("10.1.2.3"));
  // The key keeps the first four groups, 64 bits, and drops the rest. Hosts in one /64 network
  // therefore share one peer's limits, as the next check shows, while a different fourth group
  // makes another peer.
  EXPECT_EQ(v6("2001:db8:1:2:3:4:5:6"), QStringLiteral("2001:db8:1:2::/64"));
  EXPECT_EQ(v6("2001:db8:1:2:ffff::1"), v6("2001:db8:1:2::7"));
  EXPECT_NE(v6("2001:db8:1:3::1"), v6("2001:db8:1:2::1"));
}
