// The network server's secrets on the wire and on disk: what a listener on
// the path between program and server sees of a login, wrong passwords from
// one peer, and the certificate the server makes and keeps.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "ServerRemotingSupport.h"
#include "Xqv.Di.h"
#include "Xqv.Svr.Remoting.Certificate.h"
#include "Xqv.Svr.Remoting.LoginThrottle.h"
#include "Xqv.Svr.Remoting.Tcp.h"
#include "Xqv.Svr.Services.Events.h"

using namespace xqvsvrtest;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("Blauer-Falke-93");

// A relay between one client and the server that keeps every byte it passes
// on: what anybody on the network path would read.
class TRelay {
 public:
  explicit TRelay(quint16 aServerPort) : FServerPort(aServerPort) {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(FListen, 1);
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    FThread = std::thread([this] { Run(); });
  }
  ~TRelay() {
    FStop = true;
    FThread.join();
    ::close(FListen);
  }
  QByteArray Seen() {
    std::lock_guard<std::mutex> g(FLock);
    return FSeen;
  }
  quint16 Port = 0;

 private:
  void Run() {
    pollfd l{FListen, POLLIN, 0};
    while (!FStop && ::poll(&l, 1, 50) == 0) {
    }
    if (FStop) return;
    const int client = ::accept(FListen, nullptr, nullptr);
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(FServerPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      char buf[65536];
      while (!FStop) {
        if (::poll(p, 2, 50) <= 0) continue;
        bool ended = false;
        for (int i = 0; i < 2; ++i) {
          if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          const ssize_t k = ::recv(p[i].fd, buf, sizeof buf, 0);
          if (k <= 0) {
            ended = true;
            break;
          }
          {
            std::lock_guard<std::mutex> g(FLock);
            FSeen.append(buf, k);
          }
          (void)!::send(p[1 - i].fd, buf, static_cast<size_t>(k), MSG_NOSIGNAL);
        }
        if (ended) break;
      }
    }
    ::close(client);
    ::close(server);
  }
  quint16 FServerPort;
  int FListen = -1;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  std::mutex FLock;
  QByteArray FSeen;
};

QByteArray Utf16(const QString& s) {
  return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

class TcpSecurity : public ServerRemoting {
 protected:
  void SetUp() override {
    ServerRemoting::SetUp();
    auto events = xqv::di::GlobalContainer().Resolve<IXqvSvrServiceEvents>();
    FSubscription = events->OnLog().Add([this](TXqvSvrLogLevel aLevel, const QString& aText) {
      std::lock_guard<std::mutex> g(FLogLock);
      FLog << QStringLiteral("%1 %2").arg(aLevel == slvError ? "E" : aLevel == slvWarning ? "W" : "I", aText);
    });
    users = WriteUserFile(dir, kUser, kPassword);
  }
  void TearDown() override {
    xqv::di::GlobalContainer().Resolve<IXqvSvrServiceEvents>()->OnLog().Remove(FSubscription);
    ServerRemoting::TearDown();
  }
  std::unique_ptr<TXqvRoTcpServer> Start(const QString& aCertificate = {}) {
    return XqvSvrStartTcpServer(*ServerDataModule(), 0, QStringLiteral("127.0.0.1"), users, dir.path(),
                                aCertificate.isEmpty() ? certificate : aCertificate);
  }
  QStringList Log() {
    std::lock_guard<std::mutex> g(FLogLock);
    return FLog;
  }
  xqvtest::TempDir dir;
  QString users;
  const QString certificate = dir.file(QStringLiteral("ServerCertificate.pem"));

 private:
  int FSubscription = 0;
  std::mutex FLogLock;
  QStringList FLog;
};

}  // namespace

TEST_F(TcpSecurity, TheLoginExchangeCarriesNoPasswordBytes) {
  auto server = Start();
  TRelay relay(server->Port());
  auto channel = std::make_shared<TXqvRoTcpChannel>();
  channel->PinCertificate(server->CertificateFingerprint());
  channel->Connect(QStringLiteral("127.0.0.1"), relay.Port);
  Client c(channel);
  ASSERT_TRUE(c.Login(kUser, kPassword));
  c.Call("Xqv.RO.Service.Login", "Logout");
  channel->Disconnect();

  const QByteArray seen = relay.Seen();
  ASSERT_GT(seen.size(), 1000);
  EXPECT_EQ(seen.at(0), char(0x16)) << "a TLS handshake record first";
  for (const QByteArray& secret : {kPassword.toUtf8(), Utf16(kPassword), Utf16(QStringLiteral("Xqv.RO.Service.Login")),
                                   Utf16(kUser), QByteArray("XQRM")})
    EXPECT_FALSE(seen.contains(secret)) << secret.toStdString();
}

TEST_F(TcpSecurity, WrongPasswordsSlowAPeerAndThenRefuseIt) {
  // A clock of the test's own: waiting moves it on.
  auto now = std::make_shared<std::atomic<qint64>>(24 * 3600 * 1000);
  std::mutex sleptLock;
  QList<qint64> slept;  // seconds
  auto throttle = std::make_shared<TXqvSvrLoginThrottle>();
  throttle->Now = [now] { return TXqvSvrLoginThrottle::TClock::time_point(std::chrono::milliseconds(now->load())); };
  throttle->Sleep = [&, now](TXqvSvrLoginThrottle::TMillis d) {
    std::lock_guard<std::mutex> g(sleptLock);
    slept << d.count() / 1000;
    *now += d.count();
  };
  xqv::di::GlobalContainer().RegisterInstance(throttle);
  auto server = Start();
  Client c = TcpClient(*server);

  QStringList outcomes;
  for (int i = 0; i < 20; ++i) {
    try {
      outcomes << (c.Login(kUser, QStringLiteral("guess%1").arg(i)) ? QStringLiteral("in") : QStringLiteral("no"));
    } catch (const EXqvRoFault& f) {
      EXPECT_EQ(f.ClassName, QStringLiteral("EXqvLoginRefusedException"));
      EXPECT_TRUE(f.Message.contains(QStringLiteral("127.0.0.1"))) << f.Message.toStdString();
      outcomes << QStringLiteral("refused");
    }
  }
  EXPECT_EQ(outcomes, QStringList(10, QStringLiteral("no")) + QStringList(10, QStringLiteral("refused")));
  {
    std::lock_guard<std::mutex> g(sleptLock);
    EXPECT_EQ(slept, (QList<qint64>{1, 2, 4, 8, 16, 30, 30}));
  }
  // Refused means refused, the right password too, until the time is up.
  EXPECT_EQ(FaultOf([&] { c.Login(kUser, kPassword); }).ClassName, QStringLiteral("EXqvLoginRefusedException"));
  *now += 15 * 60 * 1000;
  EXPECT_TRUE(c.Login(kUser, kPassword));
  // An accepted login forgets the failures.
  EXPECT_FALSE(c.Login(kUser, QStringLiteral("typo")));
  {
    std::lock_guard<std::mutex> g(sleptLock);
    EXPECT_EQ(slept.size(), 7);
  }
  int told = 0;
  for (const QString& l : Log()) {
    told += l.startsWith(QLatin1String("W Logins from 127.0.0.1 are refused for 15 minutes")) ? 1 : 0;
    EXPECT_FALSE(l.contains(kPassword)) << l.toStdString();
  }
  EXPECT_EQ(told, 1);
  // The library's own entry is not throttled.
  Client local;
  EXPECT_TRUE(local.Login());
}

TEST(LoginThrottle, OneLoginOfAThrottledPeerAtATimeOtherPeersFreeAndAnHourForgets) {
  TXqvSvrLoginThrottle t;
  std::atomic<qint64> now{3600 * 1000};
  int waits = 0;
  t.Now = [&] { return TXqvSvrLoginThrottle::TClock::time_point(std::chrono::milliseconds(now.load())); };
  t.Sleep = [&](TXqvSvrLoginThrottle::TMillis d) {
    ++waits;
    now += d.count();
  };
  const QString peer = QStringLiteral("10.0.0.1");
  auto failFreely = [&] {
    for (int i = 0; i < 3; ++i) {
      t.Admit(peer);
      t.Record(peer, false);
    }
  };
  failFreely();
  EXPECT_EQ(waits, 0);
  t.Admit(peer);  // waits, and is under way
  EXPECT_EQ(waits, 1);
  EXPECT_THROW(t.Admit(peer), EXqvRoFault);
  t.Admit(QStringLiteral("10.0.0.2"));
  t.Record(QStringLiteral("10.0.0.2"), false);
  t.Record(peer, false);
  now += 3600 * 1000;
  failFreely();
  EXPECT_EQ(waits, 1);
  t.Admit(peer);
  EXPECT_EQ(waits, 2);
  t.Record(peer, true);
}

TEST_F(TcpSecurity, TheServerMakesItsCertificateOnceAndKeepsIt) {
  auto first = Start();
  const QString fingerprint = first->CertificateFingerprint();
  first->Stop();
  ASSERT_TRUE(QFile::exists(certificate));
  struct stat st {};
  ASSERT_EQ(::stat(certificate.toUtf8().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const QByteArray pem = xqvtest::readFile(certificate);
  EXPECT_TRUE(pem.contains("-----BEGIN PRIVATE KEY-----") && pem.contains("-----BEGIN CERTIFICATE-----"));
  EXPECT_TRUE(Start()->CertificateFingerprint() == fingerprint);
  if (xqvtest::useTool(QStringLiteral("openssl"))) {
    // The fingerprint as openssl computes it.
    const auto der = xqvtest::runProcess(QStringLiteral("openssl"),
                                         {QStringLiteral("x509"), QStringLiteral("-in"), certificate,
                                          QStringLiteral("-outform"), QStringLiteral("DER")});
    const auto hash = xqvtest::runProcess(QStringLiteral("openssl"),
                                          {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-binary")},
                                          der.out);
    EXPECT_EQ(QStringLiteral("SHA256:") + QString::fromLatin1(hash.out.toBase64(QByteArray::OmitTrailingEquals)),
              fingerprint);
  }

  // A file the server cannot use stops the start and stays as it was.
  const QString open = dir.file(QStringLiteral("open.pem"));
  const QString link = dir.file(QStringLiteral("link.pem"));
  const QString garbage = dir.file(QStringLiteral("garbage.pem"));
  xqvtest::writeFile(open, pem);
  QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  ASSERT_TRUE(QFile::link(certificate, link));
  xqvtest::writeFile(garbage, "-----BEGIN CERTIFICATE-----\nnot one\n");
  QFile::setPermissions(garbage, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const struct {
    QString Path;
    const char* Says;
  } bad[] = {{open, "group or others may read"}, {link, "symbolic link"}, {garbage, "no private key"},
             {dir.path(), "not a regular file"}};
  for (const auto& b : bad) {
    const QByteArray before = QFileInfo(b.Path).isFile() ? xqvtest::readFile(b.Path) : QByteArray();
    EXPECT_THROW(Start(b.Path), EXqvRoTransportError) << b.Path.toStdString();
    bool told = false;
    for (const QString& l : Log()) told = told || (l.startsWith(QLatin1String("E ")) && l.contains(b.Path) &&
                                                   l.contains(QLatin1String(b.Says), Qt::CaseInsensitive));
    EXPECT_TRUE(told) << b.Says << "\n" << Log().join(QLatin1Char('\n')).toStdString();
    if (QFileInfo(b.Path).isFile()) EXPECT_EQ(xqvtest::readFile(b.Path), before);
  }
}
