/*
 * Tests the real logging service through the files it reads and writes. The fixture removes the
 * log folder around each test, WriteConfig puts a configuration there, Make builds a new service
 * for one identity, and Log reads back what was written. WriteConfig has to come before Make for
 * the service to see the settings. ExerciseEveryOperation sends a fixed series of calls whose
 * exact texts some tests look for.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "XqvTestSupport.h"

namespace {

// Writes (or removes) the configuration file of the deliverable and makes a
// fresh logging service that reads it.
class DebugLogging : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir::homePath().contains(QLatin1String("xqvtest-home-"))) << "HOME must be the sandbox";
    // The client's path gives the folder for both identities: the server's configuration and log
    // are expected in it too.
    FLogDir = QFileInfo(XqvDebugLogConfigPath(TXqvLogIdentity::Client)).absolutePath();
    // A test must start without the folder, since one of them checks that logging does not create
    // it.
    QDir(FLogDir).removeRecursively();
  }
  void TearDown() override { QDir(FLogDir).removeRecursively(); }

  void WriteConfig(TXqvLogIdentity aIdentity, const QByteArray& aText) {
    QDir().mkpath(FLogDir);
    xqvtest::writeFile(XqvDebugLogConfigPath(aIdentity), aText);
  }
  std::shared_ptr<IXqvServiceDebugLogging> Make(TXqvLogIdentity aIdentity = TXqvLogIdentity::Client) {
    // A new container gives a new service, so a test can change the configuration and call Make
    // again.
    FContainer = std::make_unique<xqv::di::Container>();
    RegisterServiceDebugLogging(*FContainer, aIdentity);
    return FContainer->Resolve<IXqvServiceDebugLogging>();
  }
  QString Log(const char* aName = "client.log") const {
    return QString::fromUtf8(xqvtest::readFile(FLogDir + QLatin1Char('/') + QLatin1String(aName)));
  }

  QString FLogDir;
  std::unique_ptr<xqv::di::Container> FContainer;
};

void ExerciseEveryOperation(IXqvServiceDebugLogging& log) {
  log.EnterThread(QStringLiteral("worker"));
  log.LeaveThread(lvDebug, QStringLiteral("worker %d"), {1});
  log.LogBoolean(QStringLiteral("flag"), true);
  log.LogDataSet(QStringLiteral("rows"), nullptr, true);
  log.LogDebug(QStringLiteral("debug"));
  log.LogError(QStringLiteral("error %s"), {QStringLiteral("x")});
  log.LogGraphic(QStringLiteral("picture"), QByteArray("PNG"));
  log.LogInteger(lvWarning, QStringLiteral("count"), 255, true);
  log.LogMetaFile(QStringLiteral("meta"), QByteArray());
  log.LogSql(QStringLiteral("sql"), QStringLiteral("SELECT 1"));
  log.LogStringList(QStringLiteral("list"), {QStringLiteral("a"), QStringLiteral("b")});
  log.LogText(QStringLiteral("text"), QStringLiteral("body"));
  log.LogWarning(QStringLiteral("warning"));
  // No exception is active here, so a note is expected in place of an exception entry.
  log.LogException(QStringLiteral("outside a handler"));
  try {
    throw EInvalidOperation(QStringLiteral("boom"));
  } catch (const std::exception& e) {
    log.LogException(QStringLiteral("TXqvSample.Run(\"%s\")"), {QStringLiteral("arg")});
    log.LogException(e, QStringLiteral("given"));
  }
  { auto t = log.TrackMethod(typeid(log), QStringLiteral("Method")); }
}

}  // namespace

TEST_F(DebugLogging, WithoutConfigurationNothingIsWritten) {
  auto log = Make();
  ExerciseEveryOperation(*log);
  EXPECT_FALSE(QFileInfo::exists(FLogDir)) << "the log folder must not even be created";
  EXPECT_TRUE(QDir(QDir::homePath() + QStringLiteral("/Documents")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot) ||
              !QFileInfo::exists(QDir::homePath() + QStringLiteral("/Documents")));
}

TEST_F(DebugLogging, ConfigurationSendsTracesToTheLogFile) {
  WriteConfig(TXqvLogIdentity::Client, "enabled = true\nconnections = file(filename=\"client.log\")\n");
  auto log = Make();
  ExerciseEveryOperation(*log);
  const QString text = Log();
  // The format is filled in first, then the message of the current exception follows the colon.
  EXPECT_TRUE(text.contains(QStringLiteral("SiClient: TXqvSample.Run(\"arg\"): boom"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("count = 255 (0xFF)")));
  EXPECT_TRUE(text.contains(QStringLiteral("EInvalidOperation: boom")));
  // typeid on a reference gives the object's actual class, so the interface's name does not
  // appear. The tracker ends with its block, which writes the Leave entry.
  EXPECT_TRUE(text.contains(QStringLiteral("Enter: TXqvServiceDebugLogging.Method")));
  EXPECT_TRUE(text.contains(QStringLiteral("Leave: TXqvServiceDebugLogging.Method")));
  // Outside a handler there is only the note, no exception entry.
  EXPECT_TRUE(text.contains(QStringLiteral("no exception is being handled")));
  // With the colon this would be an exception entry; the words alone may appear in the note.
  EXPECT_FALSE(text.contains(QStringLiteral("outside a handler:")));
}

TEST_F(DebugLogging, DisabledConfigurationAndLevelFilter) {
  // The connection is valid, so enabled = false alone has to keep the file empty.
  WriteConfig(TXqvLogIdentity::Client, "enabled = false\nconnections = file(filename=\"client.log\")\n");
  Make()->LogError(QStringLiteral("never"));
  EXPECT_TRUE(Log().isEmpty());

  WriteConfig(TXqvLogIdentity::Client,
              "enabled = true\nlevel = warning\nconnections = file(filename=\"client.log\")\n");
  auto log = Make();
  // Debug lies below the warning level set above and is filtered out.
  log->LogDebug(QStringLiteral("quiet"));
  log->LogWarning(QStringLiteral("loud"));
  EXPECT_FALSE(Log().contains(QStringLiteral("quiet")));
  EXPECT_TRUE(Log().contains(QStringLiteral("loud")));
}

TEST_F(DebugLogging, ServerIdentityReadsItsOwnConfiguration) {
  // Both files exist, so a server reading the wrong one would write to client.log and be noticed.
  WriteConfig(TXqvLogIdentity::Client, "enabled = true\nconnections = file(filename=\"client.log\")\n");
  WriteConfig(TXqvLogIdentity::Server, "enabled = true\nconnections = file(filename=\"server.log\")\n");
  EXPECT_TRUE(XqvDebugLogConfigPath(TXqvLogIdentity::Server).endsWith(QStringLiteral("/Scrivane/Log/ConfigServer.sic")));
  Make(TXqvLogIdentity::Server)->LogError(QStringLiteral("from the server"));
  EXPECT_TRUE(Log("server.log").contains(QStringLiteral("SiServer: from the server")));
  EXPECT_FALSE(Log("client.log").contains(QStringLiteral("from the server")));
}

TEST_F(DebugLogging, SecretsStandAsPasswordAndValue) {
  WriteConfig(TXqvLogIdentity::Client, "enabled = true\nconnections = file(filename=\"client.log\")\n");
  auto log = Make();
  const QString secret = QStringLiteral("s3cr3t-Passw0rd");
  // A failing method that received a secret traces its name and the bare
  // words, never the secret itself.
  auto setSecret = [&](const QString& aName, const QString& aValue, const QString& aPassword) {
    try {
      // The test value has 15 characters, so this throws.
      if (aPassword.size() > 3) throw EArgumentException(QStringLiteral("The secret store is locked"));
    } catch (...) {
      // The format has one place, for the name; VALUE and PASSWORD are literal words, so neither
      // argument is given to the log.
      log->LogException(QStringLiteral("TXqvSecrets.SetSecret(\"%s\", VALUE, PASSWORD)"), {aName});
    }
    (void)aValue;
  };
  setSecret(QStringLiteral("ftp"), secret, secret);
  const QString text = Log();
  EXPECT_TRUE(text.contains(QStringLiteral("TXqvSecrets.SetSecret(\"ftp\", VALUE, PASSWORD): The secret store is locked")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(secret));
}

TEST_F(DebugLogging, BadFormatAndBadConfigurationNeverRaise) {
  WriteConfig(TXqvLogIdentity::Client, QByteArray("\xff\xfe garbage = = (\n connections = file(\n", 26));
  auto log = Make();
  // %d meets a text argument. Log calls often stand in catch blocks, where a throw would hide the
  // error being reported.
  EXPECT_NO_THROW(log->LogError(QStringLiteral("%d items"), {QStringLiteral("not a number")}));
  EXPECT_NO_THROW(ExerciseEveryOperation(*log));
}

TEST_F(DebugLogging, ArgumentsCannotForgeEntriesAndTheLogIsPrivate) {
  WriteConfig(TXqvLogIdentity::Client, "enabled = true\nconnections = file(filename=\"client.log\")\n");
  auto log = Make();
  // The argument holds a line break followed by text shaped like an entry. If the break reached
  // the file unchanged, the split below would give two lines.
  log->LogError(QStringLiteral("TXqvTopics.Rename(\"%s\")"),
                {QStringLiteral("a\n2026-01-01 00:00:00.000 [Fatal] SiClient: forged")});
  const QStringList lines = Log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << Log().toStdString();
  // The level is that of the real call, not the [Fatal] inside the argument.
  EXPECT_TRUE(lines.at(0).contains(QStringLiteral("[Error]")));
  EXPECT_EQ(QFileInfo(FLogDir + QStringLiteral("/client.log")).permissions() & 0077, 0);
}
