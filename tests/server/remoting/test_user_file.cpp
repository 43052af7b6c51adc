// The network users of the TCP listener come from a user file: a line made
// by openssl logs in, damaged lines are skipped with a warning naming them,
// a file others may read (or a link, or none) admits nobody, and no log
// holds a password.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <mutex>

#include "Xqv.Di.h"
#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.Tcp.h"
#include "Xqv.Svr.Init.h"
#include "Xqv.Svr.Remoting.Tcp.h"
#include "Xqv.Svr.Remoting.LoginThrottle.h"
#include "Xqv.Svr.Remoting.UserStore.h"
#include "Xqv.Svr.Services.Events.h"
#include "Xqv.SysUtils.h"
#include "XqvTestSupport.h"
#include "m_Svr_DataConnection.h"

namespace {

// The password holds a non-ASCII letter, so a login succeeds only if the tool that made the hash
// and the server turn the text into the same bytes.
const QString kPassword = QStringLiteral("Wintergrün-7!");
// Sixteen bytes as 32 hexadecimal digits. The same text goes to openssl as its hexsalt and into
// the user line, and both must agree or the hash cannot match.
const char* const kSalt = "00112233445566778899aabbccddeeff";

// The server log while the listener starts and serves.
class UserFile : public ::testing::Test {
 protected:
  void SetUp() override {
    XqvSvrLibraryAttach();
    // The files are what these tests judge: wrong passwords are not slowed.
    TXqvSvrLoginThrottle::TSettings lenient;
    // Both limits lie far above the few logins a test makes, so a refusal in these tests comes
    // from the user file.
    lenient.FreeAttempts = lenient.RefuseAfter = 1000;
    xqv::di::GlobalContainer().RegisterInstance(std::make_shared<TXqvSvrLoginThrottle>(lenient));
    auto events = xqv::di::GlobalContainer().Resolve<IXqvSvrServiceEvents>();
    FSubscription = events->OnLog().Add([this](TXqvSvrLogLevel aLevel, const QString& aText) {
      std::lock_guard<std::mutex> g(FLogLock);
      FLog << QStringLiteral("%1 %2").arg(aLevel == slvError ? "E" : aLevel == slvWarning ? "W" : "I", aText);
    });
  }
  void TearDown() override {
    // The subscription ends before the library detaches, because the handler would otherwise
    // outlive the fixture whose members it writes.
    xqv::di::GlobalContainer().Resolve<IXqvSvrServiceEvents>()->OnLog().Remove(FSubscription);
    XqvSvrLibraryDetach();
  }
  // Returns a copy taken under the lock, so a caller can walk through the lines while more are
  // being logged.
  QStringList Log() {
    std::lock_guard<std::mutex> g(FLogLock);
    return FLog;
  }
  // The mode is set after the text is written, so the file ends up with exactly the requested bits
  // whatever the umask gave it at creation.
  QString Write(const QString& aName, const QByteArray& aText, QFileDevice::Permissions aMode) {
    const QString path = dir.file(aName);
    xqvtest::writeFile(path, aText);
    QFile::setPermissions(path, aMode);
    return path;
  }
  // Logs in over TCP through a listener that read aUserFile.
  bool LogsIn(const QString& aUserFile, const QString& aUser, const QString& aPassword) {
    // Each call starts a listener of its own, so the user file is read again and its warnings are
    // logged again. Port 0 leaves the choice of port to the system; the channel asks the server
    // for it below.
    auto server = XqvSvrStartTcpServer(*ServerDataModule(), 0, QStringLiteral("127.0.0.1"), aUserFile, dir.path(),
                                       dir.file(QStringLiteral("ServerCertificate.pem")));
    auto channel = std::make_shared<TXqvRoTcpChannel>();
    // The channel is told which certificate to expect before it connects.
    channel->PinCertificate(server->CertificateFingerprint());
    channel->Connect(QStringLiteral("127.0.0.1"), server->Port());
    TXqvRoRemoteService login(QStringLiteral("Xqv.RO.Service.Login"), channel, std::make_shared<TXqvRoClientMessage>());
    TXqvRoParams p;
    p.Add(QStringLiteral("aUserID"), TXqvRoValue::Text(aUser));
    p.Add(QStringLiteral("aPassword"), TXqvRoValue::Text(aPassword));
    // A refused login has to come back as a Result of false; an exception here would fail the test
    // instead.
    const bool ok = login.Call(QStringLiteral("Login"), p).GetBoolean(QStringLiteral("Result"));
    channel->Disconnect();
    server->Stop();
    return ok;
  }
  xqvtest::TempDir dir;
  const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

 private:
  int FSubscription = 0;
  std::mutex FLogLock;
  QStringList FLog;
};

// Derives a 32-byte PBKDF2 key with SHA-256 outside the server's own code. The salt and the 100000
// iterations must be the ones written in the user line that carries the hash.
QByteArray OpensslHash(const QString& aPassword) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(
      QStringLiteral("openssl"),
      {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"), QStringLiteral("-kdfopt"),
       QStringLiteral("digest:SHA256"), QStringLiteral("-kdfopt"), QStringLiteral("pass:") + aPassword,
       QStringLiteral("-kdfopt"), QStringLiteral("hexsalt:") + QLatin1String(kSalt), QStringLiteral("-kdfopt"),
       QStringLiteral("iter:100000"), QStringLiteral("PBKDF2")});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  // openssl prints the key as hexadecimal pairs with colons between them; "0A:FF" and a line end
  // become "0aff".
  return r.out.trimmed().replace(':', "").toLower();
}

}  // namespace

TEST_F(UserFile, ALineMadeByOpensslLogsInAndDamagedLinesAreSkipped) {
  XQV_REQUIRE_TOOL(QStringLiteral("openssl"));
  const QByteArray hash = OpensslHash(kPassword);
  // The expectation in the helper does not stop the test, so this does: 32 bytes must give 64
  // digits before any line is built from them.
  ASSERT_EQ(hash.size(), 64);
  // The name is written with a capital and used in lower case below, so the lookup must ignore
  // case.
  const QByteArray good = "Ann:" + QByteArray(kSalt) + ":100000:" + hash;
  const QString path = Write(QStringLiteral("ServerUsers.conf"),
                             "# the authors\n\n" + good + "\r\n"
                             "bob:zz:1000:" + hash + "\n"            // 4: salt not hexadecimal
                             "carl:0011223344556677:999:" + hash + "\n"  // 5: too few iterations
                             "dora:0011:1000:" + hash + "\n"         // 6: salt too short
                             "eve:" + QByteArray(kSalt) + ":1000\n"  // 7: no hash
                             " fay :" + QByteArray(kSalt) + ":1000:" + hash + "\n",  // 8: blanks around the name
                             kOwnerOnly);
  EXPECT_TRUE(LogsIn(path, QStringLiteral("ann"), kPassword));
  // One letter differs from the real password, a plain u for the umlaut, so the two must not be
  // folded together.
  EXPECT_FALSE(LogsIn(path, QStringLiteral("ann"), QStringLiteral("Wintergrun-7!")));
  EXPECT_FALSE(LogsIn(path, QStringLiteral("carl"), kPassword));
  QStringList warnings;
  for (const QString& l : Log())
    if (l.startsWith(QLatin1String("W ")) && l.contains(path)) warnings << l;
  // Five damaged lines, reported at each of the three LogsIn calls above, make 15.
  ASSERT_EQ(warnings.size(), 5 * 3) << warnings.join(QLatin1Char('\n')).toStdString();  // at each of the 3 starts
  for (int line : {4, 5, 6, 7, 8})
    EXPECT_TRUE(warnings.join(QLatin1Char('\n')).contains(QStringLiteral("line %1 cannot be read").arg(line)));
  for (const QString& l : Log()) EXPECT_FALSE(l.contains(kPassword)) << l.toStdString();
}

TEST_F(UserFile, AFileThatOthersMayReadOrThatIsALinkAdmitsNobody) {
  TXqvSvrUserStore store;
  store.SetUser(QStringLiteral("ann"), kPassword);
  const QByteArray lines = store.SaveLines().join(QLatin1Char('\n')).toUtf8();
  const QString good = Write(QStringLiteral("good.conf"), lines, kOwnerOnly);
  // The link leads to a file that is itself acceptable, so only its being a link can cause the
  // refusal.
  const QString link = dir.file(QStringLiteral("link.conf"));
  ASSERT_TRUE(QFile::link(good, link));
  const QString folder = dir.file(QStringLiteral("folder.conf"));
  ASSERT_TRUE(QDir().mkdir(folder));
  // A path together with a part of the error text that must explain why it was refused.
  struct Case {
    QString path;
    const char* reason;
  } cases[] = {
      {Write(QStringLiteral("0644.conf"), lines, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther),
       "group or others may read"},
      {Write(QStringLiteral("0640.conf"), lines, kOwnerOnly | QFileDevice::ReadGroup), "group or others may read"},
      {Write(QStringLiteral("0602.conf"), lines, kOwnerOnly | QFileDevice::WriteOther), "group or others may read"},
      {link, "symbolic link"},
      {folder, "not a regular file"},
      {dir.file(QStringLiteral("missing.conf")), "No such file"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(LogsIn(c.path, QStringLiteral("ann"), kPassword)) << c.path.toStdString();
    bool told = false;
    // The log grows from case to case, so one line must hold the error prefix, this path and this
    // reason together.
    for (const QString& l : Log())
      told = told || (l.startsWith(QLatin1String("E ")) && l.contains(c.path) && l.contains(QLatin1String(c.reason)));
    EXPECT_TRUE(told) << c.path.toStdString() << "\n" << Log().join(QLatin1Char('\n')).toStdString();
  }
  // The same lines in a file of the owner only: the store was empty above,
  // not broken.
  EXPECT_TRUE(LogsIn(good, QStringLiteral("ANN"), kPassword));
}

TEST_F(UserFile, ANameThatALineCouldNotCarryIsRefused) {
  TXqvSvrUserStore store;
  // A colon separates the fields and a line feed would begin a second user. In the last name the
  // hexadecimal escape also takes in the b, so that name is an a followed by the single character
  // 0x1B.
  for (const QString& name : {QString(), QStringLiteral("a:b"), QStringLiteral("ann\nmallory:00:1000:00"),
                              QStringLiteral(" ann"), QStringLiteral("ann\t"), QStringLiteral("a\x01b")})
    EXPECT_THROW(store.SetUser(name, kPassword), EArgumentException) << name.toStdString();
  EXPECT_EQ(store.Count(), 0);
  // A blank inside a name is allowed; only those at its ends are refused above.
  store.SetUser(QStringLiteral("Ann Lee"), kPassword);
  TXqvSvrUserStore copy;
  // What SaveLines writes, LoadLines must take back with nothing to report.
  EXPECT_TRUE(copy.LoadLines(store.SaveLines()).isEmpty());
  EXPECT_TRUE(copy.Verify(QStringLiteral("ann lee"), kPassword));
  EXPECT_FALSE(store.SaveLines().join(QString()).contains(kPassword));
}
