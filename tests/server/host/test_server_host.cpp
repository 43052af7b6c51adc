/*
 * Tests the server's basic helpers: telling project file kinds apart, making ids and cleaning
 * names, version texts, the global options, the event hub and the exception classes. Options and
 * events are registered in a container made for the test and resolved through their interfaces, as
 * a client of them would do.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "XqvTestSupport.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Options.Global.h"
#include "Xqv.Svr.Services.Events.h"
#include "Xqv.Svr.Utils.h"
#include "Xqv.Svr.Variables.h"
#include "Xqv.Version.h"

// Two bytes are enough to decide: the bare PK of zip2 already gives 2, while a lone < is too short
// and gives -1. A missing file and a folder also give -1 instead of raising, unlike a file that
// exists but cannot be read.
TEST(ServerUtils, DetectProjectFileKindFromTheFirstTwoBytes) {
  xqvtest::TempDir dir;
  struct Case {
    const char* name;
    QByteArray content;
    int kind;
  } cases[] = {
      {"empty", QByteArray(), -1},
      {"one", QByteArray("<"), -1},
      {"xml", QByteArray("<?xml version=\"1.0\"?><project/>"), 1},
      {"zip", QByteArray("PK\x03\x04 whatever follows"), 2},
      {"zip2", QByteArray("PK"), 2},
      {"sqlite", QByteArray("SQLite format 3\0", 16), 3},
      {"text", QByteArray("plain text"), -1},
      {"binary", QByteArray("\x00\xff\x10", 3), -1},
  };
  for (const Case& c : cases) {
    const QString path = dir.file(QLatin1String(c.name));
    xqvtest::writeFile(path, c.content);
    EXPECT_EQ(DetectProjectFileKind(path), c.kind) << c.name;
  }
  EXPECT_EQ(DetectProjectFileKind(dir.file(QStringLiteral("missing"))), -1);
  EXPECT_EQ(DetectProjectFileKind(dir.path()), -1);  // a folder
}

TEST(ServerUtils, UnreadableFileRaisesInOutError) {
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("locked"));
  xqvtest::writeFile(path, "SQLite");
  QFile::setPermissions(path, QFileDevice::Permissions());
  // A privileged process could open the file in spite of its empty permissions, so the check runs
  // as an ordinary user. The plain open that follows proves that the modes really apply.
  const xqvtest::TUnprivileged user({dir.path()});
  ASSERT_TRUE(user.ok()) << user.error().toStdString();
  ASSERT_FALSE(QFile(path).open(QIODevice::ReadOnly)) << "the file modes must apply";
  EXPECT_THROW(DetectProjectFileKind(path), EInOutError);
}

TEST(ServerUtils, IdsNamesAndVersionText) {
  const QString id = NewCompactId(32);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(id).hasMatch()) << id.toStdString();
  EXPECT_NE(id, NewCompactId(32));
  EXPECT_EQ(NewCompactId(8).size(), 8);
  // Control characters are dropped and the no-break space becomes a normal one: a, tab, b,
  // no-break space, c, three line controls, d gives ab cd.
  EXPECT_EQ(SanitizeName(QStringLiteral("a\tb\u00a0c\r\n\fd")), QStringLiteral("ab cd"));
  // An empty path means the program itself; a file without version data gives an empty text.
  EXPECT_EQ(GetFileVersionString(QString(), QStringLiteral("%d.%d.%d.%d")), XqvProgramVersion());
  EXPECT_EQ(GetFileVersionString(QStringLiteral("/bin/sh"), QStringLiteral("%d.%d.%d.%d")), QString());
  EXPECT_TRUE(GetDocumentsFolderPath().endsWith(QLatin1Char('/')));
  EXPECT_GT(GetMemoryManagerUsage(), 0u);
  EXPECT_GT(GetProcessPageFileUsage(), 0u);
  SetProgramVersion(QStringLiteral("1.2.3.4"));
  EXPECT_EQ(ProgramVersion(), QStringLiteral("1.2.3.4"));
  // The version is shared by the whole process, so the value set above is cleared before other
  // tests run.
  SetProgramVersion(QString());
}

TEST(ServerOptions, Defaults) {
  xqv::di::Container c;
  RegisterSvrOptionsGlobal(c);
  auto options = c.Resolve<IXqvSvrOptionsGlobal>();
  EXPECT_EQ(options->GetPort(), 8095);
  EXPECT_FALSE(options->GetDoNotListenAtStartup());
  EXPECT_FALSE(options->GetIsRunningFromCommandLine());
  EXPECT_EQ(options->GetProjectsPath(), GetDocumentsFolderPath() + QStringLiteral("Scrivane/Projects/"));
  options->SetPort(1);
  // Resolving again returns the same object, so the port set through the first pointer shows here.
  EXPECT_EQ(c.Resolve<IXqvSvrOptionsGlobal>()->GetPort(), 1);  // one object
}

TEST(ServerEvents, HubRaisesToEveryHandler) {
  xqv::di::Container c;
  RegisterSvrServiceEvents(c);
  auto events = c.Resolve<IXqvSvrServiceEvents>();
  EXPECT_EQ(events->ServiceName(), QStringLiteral("Events"));
  QStringList seen;
  // The handlers append to seen by reference, so the final comparison checks the order of the
  // calls as well as their arguments.
  events->OnClientDisconnected().Add([&](const QString& id) { seen << QStringLiteral("gone ") + id; });
  events->OnClientLoggedIn().Add([&](const QString& id, const QString& user) { seen << id + QLatin1Char('=') + user; });
  events->OnLog().Add([&](TXqvSvrLogLevel level, const QString& text) {
    seen << QString::number(level) + QLatin1Char(' ') + text;
  });
  events->OnClientDisconnected().Invoke(QStringLiteral("c1"));
  events->OnClientLoggedIn().Invoke(QStringLiteral("c2"), QStringLiteral("ann"));
  events->OnLog().Invoke(slvError, QStringLiteral("boom"));
  // Raising an event without handlers is allowed and adds nothing to seen.
  events->OnClientConnected().Invoke(QStringLiteral("nobody listens"));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("gone c1"), QStringLiteral("c2=ann"), QStringLiteral("4 boom")}));
}

TEST(ServerExceptions, ClassNamesAndMessages) {
  const EXqvProjectIsTooOldException old(2);
  EXPECT_EQ(old.ClassName(), QStringLiteral("EXqvProjectIsTooOldException"));
  // The 2 given to the constructor comes back here and also selects the version 2.9 named in the
  // message.
  EXPECT_EQ(old.VersionToUseToMigrate(), 2);
  EXPECT_TRUE(old.Message().contains(QStringLiteral("Scrivane version 2.9 to convert"))) << old.Message().toStdString();
  EXPECT_EQ(EXqvProjectFormatIsUnknownException().ClassName(), QStringLiteral("EXqvProjectFormatIsUnknownException"));
  EXPECT_EQ(EXqvProjectFileDoesntExistException().Message(), QStringLiteral("The specified file doesn't exist"));
  try {
    throw EXqvProjectIsLockedException();
  } catch (const EXqvServerException& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("This project is already opened")));
  }
}
