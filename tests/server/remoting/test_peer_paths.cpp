// Network peers reach only the files of the server's project folder: every
// project operation that takes a path refuses "../" names, absolute paths
// and links that leave the folder, the file outside keeps its bytes and
// nothing is created outside; names inside still work, and the in-process
// channel keeps any path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include "ServerRemotingSupport.h"
#include "Xqv.Svr.Remoting.Tcp.h"
#include "Xqv.Svr.Schema.PeerPaths.h"

using namespace xqvsvrtest;

namespace {

// Runs the command-line tool and keeps the text before the first space, since sha256sum prints the
// hash and then the file name. A failed run records a test failure but still returns a value, so a
// caller should first make sure that the tool exists.
QString Sha256(const QString& aPath) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sha256sum"), {aPath});
  EXPECT_EQ(r.exitCode, 0);
  return QString::fromLatin1(r.out).section(QLatin1Char(' '), 0, 0);
}

// Sets up two sibling folders under one temp folder: the served one holds inside.xqv and three
// links that lead out, the other holds secret.xqv. The tests then act as a network peer through
// Peer(), or in process through a plain Client.
class PeerPaths : public ServerRemoting {
 protected:
  void SetUp() override {
    ServerRemoting::SetUp();
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside));
    // Made in process, where any path is allowed.
    Client local;
    ASSERT_TRUE(local.Login());
    // NewProject leaves the project open in the session, so each one is closed before the next is
    // made and before a peer uses the files.
    for (const QString& p : {secret, inside}) {
      ASSERT_FALSE(local.Xqv5("NewProject", Text("aProjectName", p)).GetText(QStringLiteral("Result")).isEmpty());
      local.Xqv5("CloseProject");
    }
    ASSERT_EQ(::symlink(secret.toUtf8().constData(), (folder + QStringLiteral("/escape.xqv")).toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), (folder + QStringLiteral("/escdir")).toUtf8().constData()), 0);
    // The target of this link does not exist yet. Creating a project through it would make
    // fresh.xqv in the outside folder, and a check that looks only at existing files would miss
    // that.
    ASSERT_EQ(::symlink((outside + QStringLiteral("/fresh.xqv")).toUtf8().constData(),
                        (folder + QStringLiteral("/dangling.xqv")).toUtf8().constData()),
              0);
    users = WriteUserFile(root, QStringLiteral("ann"), QStringLiteral("secret"));
    // Port 0 asks the system for a free port, so parallel runs do not collide. The last argument
    // is the folder that peers are held to.
    server = XqvSvrStartTcpServer(*ServerDataModule(), 0, QStringLiteral("127.0.0.1"), users, folder);
  }
  void TearDown() override {
    // The server works on the data module that the base fixture also uses, so it ends before the
    // base teardown runs.
    server.reset();
    ServerRemoting::TearDown();
  }
  // Login is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that
  // returns a value. After a failed login the test goes on and the later calls report faults.
  Client Peer() {
    Client c = TcpClient(*server);
    EXPECT_TRUE(c.Login(QStringLiteral("ann"), QStringLiteral("secret")));
    return c;
  }
  // Hidden entries count too, so a stray dot file outside the folder would also show up in the
  // comparison.
  QStringList Outside() const { return QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

  // The paths below are initialized from root, and secret and inside from outside and folder, so
  // the declaration order has to stay as it is.
  xqvtest::TempDir root;
  const QString folder = root.file(QStringLiteral("projects"));
  const QString outside = root.file(QStringLiteral("outside"));
  const QString secret = outside + QStringLiteral("/secret.xqv");
  const QString inside = folder + QStringLiteral("/inside.xqv");
  QString users;
  std::unique_ptr<TXqvRoTcpServer> server;
};

TEST_F(PeerPaths, PathsLeavingTheFolderAreRefusedForEveryOperation) {
  XQV_REQUIRE_TOOL(QStringLiteral("sha256sum"));
  const QString before = Sha256(secret);
  // Each of these leads to the real secret.xqv. The last one begins with the served folder's own
  // path, so comparing prefixes without resolving ".." would let it through. The fifth climbs
  // through "sub", which does not exist in this test.
  const QStringList existing = {QStringLiteral("../outside/secret.xqv"), secret, QStringLiteral("escape.xqv"),
                                QStringLiteral("escdir/secret.xqv"), QStringLiteral("sub/../../outside/secret.xqv"),
                                folder + QStringLiteral("/../outside/secret.xqv")};
  // Targets for operations that create a file. Apart from "..", which names the parent folder
  // itself, they lead to an outside file that does not exist yet.
  const QStringList fresh = {QStringLiteral("../outside/fresh.xqv"), outside + QStringLiteral("/fresh.xqv"),
                             QStringLiteral("escdir/fresh.xqv"), QStringLiteral("dangling.xqv"), QStringLiteral("..")};
  // Empty text is refused as a directory here, although XqvSvrConfinePeerPath hands an empty file
  // name back unchanged.
  const QStringList folders = {QStringLiteral("../outside"), outside, QStringLiteral("escdir"), QStringLiteral("/"),
                               QString()};
  Client c = Peer();
  // The path under test travels inside p; aPath serves only the failure text.
  auto refused = [&](const char* anOp, TXqvRoParams p, const QString& aPath, const char* aService = "Xqv.RO.Service.Xqv5") {
    const EXqvRoFault f = FaultOf([&] { c.Call(aService, anOp, std::move(p)); });
    // Some operations wrap the server's reason in their own message.
    EXPECT_TRUE(f.Message.contains(QStringLiteral("is outside the server's project folder and cannot be used")))
        << anOp << " " << aPath.toStdString() << ": " << f.ClassName.toStdString() << " " << f.Message.toStdString();
  };
  for (const QString& p : existing) {
    SCOPED_TRACE(p.toStdString());
    refused("OpenProject", OpenParams(p), p);
    refused("DeleteProject", Text("aProjectName", p), p);
    refused("GetTableOfContents", Text("aProjectPath", p), p, "Xqv.RO.Service.Projects");
    refused("GetTableOfContentsAsIndentedString", Text("aProjectPath", p), p, "Xqv.RO.Service.Projects");
  }
  for (const QString& p : fresh) {
    SCOPED_TRACE(p.toStdString());
    refused("NewProject", Text("aProjectName", p), p);
    // Copy, move and backup act on the open project, so inside.xqv is opened again in each round.
    // This also shows that the refused move of the round before left the file in place.
    ASSERT_FALSE(c.Xqv5("OpenProject", OpenParams(QStringLiteral("inside.xqv"))).GetText(QStringLiteral("Result")).isEmpty());
    TXqvRoParams copy = Text("aNewProjectName", p);
    copy.Add(QStringLiteral("OpenNewOne"), TXqvRoValue::Boolean(true));
    refused("CopyProject", copy, p);
    refused("MoveProject", Text("aNewProjectName", p), p);
    refused("BackupProject", Text("aBackupLocation", p), p);
    c.Xqv5("CloseProject");
  }
  for (const QString& p : folders) {
    SCOPED_TRACE(p.toStdString());
    refused("MigrateDirectory", Text("aDirectory", p), p);
  }
  // A fault alone does not prove that nothing happened first, so the hash, the outside listing and
  // the inside file are compared after the whole series.
  EXPECT_EQ(Sha256(secret), before);
  EXPECT_EQ(Outside(), QStringList{QStringLiteral("secret.xqv")});
  EXPECT_TRUE(QFile::exists(inside));
}

TEST_F(PeerPaths, NamesInsideTheFolderWork) {
  Client c = Peer();
  // The subfolder has to exist before a project is made in it: a name in a missing folder is
  // refused, as PeerPathRule shows with "missing/a.xqv".
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
  ASSERT_FALSE(c.Xqv5("NewProject", Text("aProjectName", QStringLiteral("sub/made.xqv"))).GetText(QStringLiteral("Result")).isEmpty());
  c.Xqv5("CloseProject");
  ASSERT_FALSE(c.Xqv5("OpenProject", OpenParams(QStringLiteral("inside.xqv"))).GetText(QStringLiteral("Result")).isEmpty());
  EXPECT_TRUE(c.Xqv5("BackupProject", Text("aBackupLocation", QStringLiteral("backup.xqv"))).GetBoolean(QStringLiteral("Result")));
  TXqvRoParams copy = Text("aNewProjectName", folder + QStringLiteral("/copy.xqv"));  // absolute, inside
  // With OpenNewOne set the copy becomes the open project, and the move below depends on that.
  copy.Add(QStringLiteral("OpenNewOne"), TXqvRoValue::Boolean(true));
  EXPECT_TRUE(c.Xqv5("CopyProject", copy).GetBoolean(QStringLiteral("Result")));
  // This moves copy.xqv, not inside.xqv, and "sub/../moved.xqv" resolves to moved.xqv in the
  // served folder. That is why copy.xqv is gone at the end while inside.xqv remains.
  EXPECT_TRUE(c.Xqv5("MoveProject", Text("aNewProjectName", QStringLiteral("sub/../moved.xqv"))).GetBoolean(QStringLiteral("Result")));
  c.Xqv5("CloseProject");
  EXPECT_TRUE(c.Xqv5("DeleteProject", Text("aProjectName", QStringLiteral("backup.xqv"))).GetBoolean(QStringLiteral("Result")));
  EXPECT_EQ(c.Xqv5("MigrateDirectory", Text("aDirectory", QStringLiteral("sub"))).Get(QStringLiteral("Result")).AsStringArray(),
            QStringList{QStringLiteral("made.xqv: \"OK\"")});
  EXPECT_FALSE(c.Call("Xqv.RO.Service.Projects", "GetTableOfContents", Text("aProjectPath", QStringLiteral("inside.xqv")))
                   .Get(QStringLiteral("Result")).Items.empty());
  for (const char* f : {"inside.xqv", "moved.xqv", "sub/made.xqv"}) EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(f))) << f;
  for (const char* f : {"copy.xqv", "backup.xqv"}) EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(f))) << f;

  // The list: the folder's project files in name order with their sizes;
  // the link leading out is not listed.
  const TXqvRoValue list = c.Call("Xqv.RO.Service.Projects", "ListProjects").Get(QStringLiteral("Result"));
  // sub/made.xqv exists by now but is not expected in the list, which covers the top level of the
  // folder and not its subfolders.
  QStringList names;
  for (const TXqvRoValue& item : list.Items) names << item.Field(QStringLiteral("FileName")).AsText();
  EXPECT_EQ(names, (QStringList{QStringLiteral("inside.xqv"), QStringLiteral("moved.xqv")}));
  EXPECT_EQ(list.Items.at(0).Field(QStringLiteral("FileSize")).AsInt64(), QFileInfo(inside).size());
}

TEST_F(PeerPaths, TheInProcessChannelKeepsAnyPath) {
  Client local;
  ASSERT_TRUE(local.Login());
  EXPECT_FALSE(local.Xqv5("OpenProject", OpenParams(secret)).GetText(QStringLiteral("Result")).isEmpty());
  local.Xqv5("CloseProject");
  // The list is empty although inside.xqv lies in the served folder: that folder applies to the
  // TCP server's peers and not to in-process clients.
  EXPECT_TRUE(local.Call("Xqv.RO.Service.Projects", "ListProjects").Get(QStringLiteral("Result")).Items.empty());
}

TEST(PeerPathRule, ResolvesInsideOrRefuses) {
  xqvtest::TempDir d;
  // Results are compared as text, so links in the temp path are resolved first. Otherwise two
  // spellings of the same folder could look different.
  const QString f = QFileInfo(d.path()).canonicalFilePath();
  ASSERT_TRUE(QDir().mkpath(f + QStringLiteral("/in")));
  auto confine = [&](const QString& p, TXqvSvrPeerPathKind k = TXqvSvrPeerPathKind::File) {
    return XqvSvrConfinePeerPath(f + QStringLiteral("/in"), p, k);
  };
  EXPECT_EQ(confine(QStringLiteral("a.xqv")), f + QStringLiteral("/in/a.xqv"));
  // Spaces around a name are trimmed before it is resolved.
  EXPECT_EQ(confine(QStringLiteral("  a.xqv ")), f + QStringLiteral("/in/a.xqv"));
  EXPECT_EQ(confine(QString()), QString());
  // The folder itself is a valid answer for the Folder kind; the same "." as a File is among the
  // refused names below.
  EXPECT_EQ(confine(QStringLiteral("."), TXqvSvrPeerPathKind::Folder), f + QStringLiteral("/in"));
  // "missing/a.xqv" stays inside but is refused because its folder does not exist. The name with a
  // zero character is refused because C file functions would stop at the zero and open "a"
  // instead.
  for (const QString& bad : {QStringLiteral("../a.xqv"), QStringLiteral("/tmp/a.xqv"), QStringLiteral("."),
                             QStringLiteral("missing/a.xqv"), QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))})
    EXPECT_THROW(confine(bad), EXqvSvrPathOutsideProjectFolderException) << bad.toStdString();
  // With no folder configured even a plain name is refused, so a server started without one gives
  // peers no project files.
  EXPECT_THROW(XqvSvrConfinePeerPath(QString(), QStringLiteral("a.xqv"), TXqvSvrPeerPathKind::File),
               EXqvSvrPathOutsideProjectFolderException);
}

}  // namespace
