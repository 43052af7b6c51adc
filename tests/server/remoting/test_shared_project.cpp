// A project that several sessions of the server have open: one session
// letting go of it (closing it, opening another, ending, losing its
// connection) leaves the others their connection, their open save and the
// file lock; what would take the file from under them (delete, move, copy
// onto it) is refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <mutex>

#include "ServerRemotingSupport.h"
#include "Xqv.Di.h"
#include "Xqv.Services.FileLocking.h"
#include "Xqv.Svr.Remoting.Projects.h"
#include "Xqv.Svr.Remoting.Tcp.h"
#include "Xqv.Svr.Services.Connections.h"
#include "Xqv.Svr.Services.Events.h"
#include "XqvTestSupport.h"

using namespace xqvsvrtest;

namespace {

const char* const kLost = "The save was interrupted before it ended; nothing of it was stored. Please save again.";

// What sqlite3 reads from the file (only once the server has let go of it).
QStringList Sqlite3(const QString& aFile, const QString& aSql) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), aFile, aSql});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
QStringList StoredTags(const QString& aFile) {
  return Sqlite3(aFile, QStringLiteral("SELECT `name` FROM `tags` ORDER BY `name`"));
}
bool Locked(const QString& aFile) { return QFileInfo::exists(TXqvServiceFileLocking::LockFileName(aFile)); }
// Whether another process is kept from writing the file.
bool KeptFromOtherProcesses(const QString& aFile) {
  return xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), aFile,
                                                         QStringLiteral("INSERT INTO `tags` (`name`) VALUES ('intruder')")})
             .exitCode != 0;
}

QString NewProject(Client& c, const QString& aPath) {
  return c.Xqv5("NewProject", Text("aProjectName", aPath)).GetText(QStringLiteral("Result"));
}
QString OpenProject(Client& c, const QString& aPath) {
  return c.Xqv5("OpenProject", OpenParams(aPath)).GetText(QStringLiteral("Result"));
}
QString ProjectOf(Client& c) {
  auto session = ServerDataModule()->SessionManager().FindSession(c.msg->ClientId());
  return session ? session->ValueText(QStringLiteral("ProjectName")) : QStringLiteral("<no session>");
}
void SetTopicContent(Client& c, const QByteArray& aContent) {
  TXqvRoParams set = Text("aTopicId", QString::fromLatin1(kXqvProjectTopicId));
  set.Add(QStringLiteral("aTopicContent"), TXqvRoValue::Binary(aContent));
  c.Xqv5("SetTopicContent", set);
}
QByteArray TopicContent(Client& c) {
  return c.Xqv5("GetTopicContent", Text("aTopicId", QString::fromLatin1(kXqvProjectTopicId))).GetBinary(QStringLiteral("Result"));
}

// A and B logged in; A's new project aPath is open in B too.
void Share(Client& a, Client& b, const QString& aPath) {
  ASSERT_TRUE(a.Login());
  ASSERT_TRUE(b.Login());
  ASSERT_FALSE(NewProject(a, aPath).isEmpty());
  ASSERT_FALSE(OpenProject(b, aPath).isEmpty());
}

TXqvRoParams CopyParams(const QString& aTarget, bool anOpenNewOne) {
  TXqvRoParams p = Text("aNewProjectName", aTarget);
  p.Add(QStringLiteral("OpenNewOne"), TXqvRoValue::Boolean(anOpenNewOne));
  return p;
}

using SharedProject = ServerRemoting;

}  // namespace

// A lets go of the project in one of several ways while B's save is open:
// B's save commits whole, and the file stays locked until B closes too.
TEST_F(SharedProject, AnotherSessionsOpenSaveAndTheLockOutliveOneSessionLettingGo) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  struct Case {
    const char* how;
    std::function<void(Client&, xqvtest::TempDir&)> letGo;
  } cases[] = {
      {"CloseProject", [](Client& a, xqvtest::TempDir&) { a.Xqv5("CloseProject"); }},
      {"NewProject of another file",
       [](Client& a, xqvtest::TempDir& d) { NewProject(a, d.file(QStringLiteral("other/new.xqv"))); }},
      {"OpenProject of another file",
       [](Client& a, xqvtest::TempDir& d) {
         Client z;
         ASSERT_TRUE(z.Login());
         NewProject(z, d.file(QStringLiteral("other/old.xqv")));
         z.Xqv5("CloseProject");
         OpenProject(a, d.file(QStringLiteral("other/old.xqv")));
       }},
      {"a failed OpenProject", [](Client& a, xqvtest::TempDir& d) {
         EXPECT_THROW(OpenProject(a, d.file(QStringLiteral("missing.xqv"))), EXqvRoFault);
       }},
      {"a failed OpenProject of the same file",
       [](Client& a, xqvtest::TempDir& d) {
         const QString path = d.file(QStringLiteral("shared.xqv"));
         QFile::setPermissions(path, QFileDevice::ReadOwner);
         EXPECT_EQ(FaultOf([&] { OpenProject(a, path); }).ClassName, QStringLiteral("EXqvProjectFileIsReadOnlyException"));
         QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
       }},
      {"MigrateDirectory of its folder", [](Client& a, xqvtest::TempDir& d) {
         EXPECT_EQ(a.Xqv5("MigrateDirectory", Text("aDirectory", d.path())).GetStringArray(QStringLiteral("Result")),
                   QStringList{QStringLiteral("shared.xqv: \"OK\"")});
       }},
      {"Logout", [](Client& a, xqvtest::TempDir&) { a.Call("Xqv.RO.Service.Login", "Logout"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    xqvtest::TempDir dir;
    QDir().mkpath(dir.file(QStringLiteral("other")));
    const QString path = dir.file(QStringLiteral("shared.xqv"));
    Client a, b;
    ASSERT_NO_FATAL_FAILURE(Share(a, b, path));
    b.Xqv5("BeginSave");
    InsertTag(b, QStringLiteral("kept"));
    SetTopicContent(b, "kept");

    c.letGo(a, dir);
    EXPECT_NE(ProjectOf(a), path);
    EXPECT_TRUE(Locked(path));
    b.Xqv5("CommitSave");  // refused as interrupted when the connection went with A
    EXPECT_EQ(TagNames(b), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(TopicContent(b), QByteArray("kept"));
    EXPECT_TRUE(Locked(path));

    b.Xqv5("CloseProject");
    EXPECT_FALSE(Locked(path));
    EXPECT_EQ(StoredTags(path), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT count(*) FROM `topicscontent`")), QStringList{QStringLiteral("1")});
  }
}

// A session's own unfinished save goes when it closes, even though the
// project stays open for another session; the other session can then save.
TEST_F(SharedProject, ASessionsOwnSaveIsRolledBackWhenItClosesASharedProject) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("shared.xqv"));
  Client a, b;
  ASSERT_NO_FATAL_FAILURE(Share(a, b, path));
  a.Xqv5("BeginSave");
  InsertTag(a, QStringLiteral("half"));
  a.Xqv5("CloseProject");
  EXPECT_TRUE(Locked(path));
  EXPECT_EQ(TagNames(b), QStringList());
  b.Xqv5("BeginSave");  // not refused: A's save is gone
  InsertTag(b, QStringLiteral("mine"));
  b.Xqv5("CommitSave");

  // The rest of A's save is never stored, though A has the project again.
  ASSERT_FALSE(OpenProject(a, path).isEmpty());
  EXPECT_EQ(FaultOf([&] { InsertTag(a, QStringLiteral("rest")); }).Message, QString::fromLatin1(kLost));
  EXPECT_EQ(FaultOf([&] { a.Xqv5("CommitSave"); }).Message, QString::fromLatin1(kLost));
  a.Xqv5("CloseProject");
  EXPECT_TRUE(Locked(path));
  b.Xqv5("CloseProject");
  EXPECT_FALSE(Locked(path));
  EXPECT_EQ(StoredTags(path), QStringList{QStringLiteral("mine")});
}

// Delete, move and copy onto the file are refused while another session has
// it open, and change nothing; backup, vacuum and a copy of it are not.
TEST_F(SharedProject, WhatWouldTakeTheFileFromAnotherSessionIsRefused) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  xqvtest::TempDir dir;
  const QString p = dir.file(QStringLiteral("p.xqv")), q = dir.file(QStringLiteral("q.xqv")),
                moved = dir.file(QStringLiteral("moved.xqv")), copy = dir.file(QStringLiteral("copy.xqv"));
  Client a, b, c;
  for (Client* x : {&a, &b, &c}) ASSERT_TRUE(x->Login());
  ASSERT_FALSE(NewProject(a, p).isEmpty());
  ASSERT_FALSE(OpenProject(b, p).isEmpty());
  ASSERT_FALSE(NewProject(c, q).isEmpty());
  InsertTag(c, QStringLiteral("q's"));

  const QString inUse = QStringLiteral("The project is open in another session.");
  struct Refused {
    const char* op;
    TXqvRoParams params;
    const char* wrap;
  } refused[] = {
      {"DeleteProject", Text("aProjectName", QString()), "An error occurred while trying to delete the project file"},
      {"DeleteProject", Text("aProjectName", q), "An error occurred while trying to delete the project file"},
      {"MoveProject", Text("aNewProjectName", moved), "An error occurred while trying to move the project file"},
      {"CopyProject", CopyParams(q, false), "An error occurred while trying to copy the project file"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.op);
    const EXqvRoFault f = FaultOf([&] { a.Xqv5(r.op, r.params); });
    EXPECT_TRUE(f.Message.startsWith(QString::fromLatin1(r.wrap))) << f.Message.toStdString();
    EXPECT_TRUE(f.Message.contains(inUse)) << f.Message.toStdString();
    EXPECT_EQ(ProjectOf(a), p);  // nothing changed, not even for the caller
    EXPECT_TRUE(QFileInfo::exists(p));
    EXPECT_TRUE(QFileInfo::exists(q));
    EXPECT_FALSE(QFileInfo::exists(moved));
  }
  EXPECT_EQ(TagNames(c), QStringList{QStringLiteral("q's")});
  InsertTag(b, QStringLiteral("b's"));

  // A copy of the file is not taken while another session's save is open
  // in it: the file may hold part of that save.
  const TXqvRoParams toCopy = CopyParams(copy, false);
  b.Xqv5("BeginSave");
  EXPECT_TRUE(FaultOf([&] { a.Xqv5("CopyProject", toCopy); }).Message.contains(QStringLiteral("being saved by another session")));
  EXPECT_FALSE(QFileInfo::exists(copy));
  b.Xqv5("RollbackSave");
  EXPECT_TRUE(a.Xqv5("CopyProject", toCopy).GetBoolean(QStringLiteral("Result")));
  EXPECT_EQ(ProjectOf(a), p);
  EXPECT_TRUE(a.Xqv5("BackupProject", Text("aBackupLocation", dir.file(QStringLiteral("backup.xqv")))).GetBoolean(QStringLiteral("Result")));
  EXPECT_TRUE(a.Xqv5("VacuumProject").GetBoolean(QStringLiteral("Result")));
  EXPECT_EQ(TagNames(b), QStringList{QStringLiteral("b's")});
  // Neither a second session's open nor the copy let go of the file.
  EXPECT_TRUE(KeptFromOtherProcesses(p));
  for (const char* f : {"copy.xqv", "backup.xqv"}) {
    EXPECT_EQ(Sqlite3(dir.file(QString::fromLatin1(f)), QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(StoredTags(dir.file(QString::fromLatin1(f))), QStringList{QStringLiteral("b's")});
  }

  // Once the others have let go, the same operations run.
  b.Xqv5("CloseProject");
  EXPECT_TRUE(a.Xqv5("MoveProject", Text("aNewProjectName", moved)).GetBoolean(QStringLiteral("Result")));
  EXPECT_FALSE(QFileInfo::exists(p));
  EXPECT_FALSE(Locked(p));
  c.Xqv5("CloseProject");
  EXPECT_TRUE(a.Xqv5("DeleteProject", Text("aProjectName", q)).GetBoolean(QStringLiteral("Result")));
  EXPECT_FALSE(QFileInfo::exists(q));
  EXPECT_EQ(StoredTags(moved), QStringList{QStringLiteral("b's")});
}

// A session that ends takes its unfinished save with it; the last one to end
// takes the project too: the file is closed and unlocked at once.
TEST_F(SharedProject, TheLastSessionToEndClosesAndUnlocksTheProject) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("left.xqv"));
  Client a, b;
  ASSERT_NO_FATAL_FAILURE(Share(a, b, path));
  InsertTag(a, QStringLiteral("kept"));
  a.Xqv5("BeginSave");
  InsertTag(a, QStringLiteral("half"));

  a.Call("Xqv.RO.Service.Login", "Logout");
  EXPECT_TRUE(Locked(path));
  EXPECT_EQ(TagNames(b), QStringList{QStringLiteral("kept")});
  b.Call("Xqv.RO.Service.Login", "Logout");
  EXPECT_FALSE(Locked(path));
  EXPECT_EQ(StoredTags(path), QStringList{QStringLiteral("kept")});
}

// Over TCP: A closes while B saves; then A's connection drops while B saves
// again. A dropped client keeps its session and may come back, so the file
// stays locked for it after B closes, until A closes it.
TEST_F(SharedProject, OverTcpAClosedOrDroppedSessionLeavesTheOtherSaveAndTheLock) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("net.xqv"));
  const QString users = WriteUserFile(dir, QStringLiteral("ann"), QStringLiteral("secret"));
  auto events = xqv::di::GlobalContainer().Resolve<IXqvSvrServiceEvents>();
  std::mutex m;
  QStringList gone;
  TXqvEventSubscription<TXqvEvent<QString>> onDisconnect(events->OnClientDisconnected(), [&](const QString& id) {
    std::lock_guard<std::mutex> g(m);
    gone << id;
  });
  auto server = XqvSvrStartTcpServer(*ServerDataModule(), 0, QStringLiteral("127.0.0.1"), users, dir.path());
  Client a = TcpClient(*server), b = TcpClient(*server);
  ASSERT_TRUE(a.Login(QStringLiteral("ann"), QStringLiteral("secret")));
  ASSERT_TRUE(b.Login(QStringLiteral("ann"), QStringLiteral("secret")));
  ASSERT_FALSE(NewProject(a, path).isEmpty());
  ASSERT_FALSE(OpenProject(b, path).isEmpty());

  b.Xqv5("BeginSave");
  InsertTag(b, QStringLiteral("first"));
  a.Xqv5("CloseProject");
  b.Xqv5("CommitSave");
  EXPECT_TRUE(Locked(path));

  ASSERT_FALSE(OpenProject(a, path).isEmpty());
  b.Xqv5("BeginSave");
  InsertTag(b, QStringLiteral("second"));
  Disconnect(a);
  const QString idA = XqvSvrClientIdText(a.msg->ClientId());
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> g(m);
      if (gone.contains(idA)) break;
    }
    QThread::msleep(10);
  }
  {
    std::lock_guard<std::mutex> g(m);
    ASSERT_TRUE(gone.contains(idA));
  }
  b.Xqv5("CommitSave");
  EXPECT_EQ(TagNames(b), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
  b.Xqv5("CloseProject");
  EXPECT_TRUE(Locked(path));  // A's session still has it open

  Client back = TcpClient(*server, &a);
  EXPECT_EQ(TagNames(back), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
  back.Xqv5("CloseProject");
  EXPECT_FALSE(Locked(path));
  EXPECT_EQ(StoredTags(path), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
  Disconnect(back);
  Disconnect(b);
  server->Stop();
}
