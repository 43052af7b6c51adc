/*
 * Runs TXqvServiceFiles on real folders: its private temporary tree, deletion with its guard and
 * the recycle bin, folder queries and the list of recent documents. The fixture builds a new
 * service for each test, with FTemp both as the parent of the service's tree and as the place for
 * test files. Tests that write to the home or data folder first assert that HOME is the sandbox.
 * Background work is waited for before it is judged, through WaitForRecentDocs, an event loop,
 * polling or the end of the service. The closing tests leave the fixture and check the xqv10
 * program and the container registration.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "XqvTestSupport.h"

namespace {

class FilesService : public ::testing::Test {
 protected:
  void SetUp() override { FFiles = std::make_unique<TXqvServiceFiles>(FTemp.path()); }
  void Touch(const QString& aPath) {
    QDir().mkpath(QFileInfo(aPath).absolutePath());
    xqvtest::writeFile(aPath, "x");
  }
  // Cuts the scratch folder and the slash after it from each path: with "/tmp/t" as the folder,
  // "/tmp/t/sub/d.htm" becomes "sub/d.htm". The result is a set, so the order of the service's
  // list plays no part in comparisons.
  QSet<QString> Names(const QStringList& aPaths) const {
    QSet<QString> s;
    for (const QString& p : aPaths) s.insert(QString(p).remove(0, FTemp.path().size() + 1));
    return s;
  }

  // Declared before FFiles and therefore destroyed after it: the service can still remove its tree
  // while the scratch folder exists.
  xqvtest::TempDir FTemp;
  std::unique_ptr<TXqvServiceFiles> FFiles;
};

}  // namespace

TEST_F(FilesService, TemporaryTreeIsPrivateAndGoesWithTheService) {
  const QString base = FFiles->TempPathBase();
  // The tree's name is 32 upper-case hex digits and the path ends in a slash; the sweep in
  // StaleTreesAreRemovedAtStart depends on the same form of name.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("/[0-9A-F]{32}/$")).match(base).hasMatch()) << base.toStdString();
  EXPECT_TRUE(base.startsWith(FTemp.path() + QLatin1Char('/')));
  EXPECT_EQ(FFiles->TempPath_GetSession(), base + QStringLiteral("session/"));
  EXPECT_EQ(FFiles->TempPath_GetVolatile(), base + QStringLiteral("volatile/"));
  EXPECT_EQ(QFileInfo(base).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

  // Two live services under one parent folder must not share a tree, or ending one would take away
  // the files of the other.
  TXqvServiceFiles other(FTemp.path());
  EXPECT_NE(other.TempPathBase(), base);

  Touch(FFiles->TempPath_GetSession(QStringLiteral("lib")) + QStringLiteral("a.txt"));
  // Without write and search permission the entries of this folder cannot be unlinked by an
  // ordinary user, so the service has to deal with the permissions before it can remove the tree.
  QFile::setPermissions(FFiles->TempPath_GetSession(QStringLiteral("lib")), QFileDevice::ReadOwner);
  FFiles.reset();
  EXPECT_FALSE(QFileInfo::exists(base)) << "a locked-down sub-folder must not keep the tree alive";
}

TEST_F(FilesService, TempPathsAreCreatedAndStayInside) {
  const QString session = FFiles->TempPath_GetSession();
  // The folder is removed behind the service's back; the getter has to notice this and not merely
  // return a remembered path.
  QDir(session).removeRecursively();
  EXPECT_EQ(FFiles->TempPath_GetSession(), session);
  EXPECT_TRUE(QFileInfo(session).isDir()) << "re-created on request";

  const QString nested = FFiles->TempPath_GetVolatile(QStringLiteral("a/b"));
  EXPECT_EQ(nested, FFiles->TempPath_GetVolatile() + QStringLiteral("a/b/"));
  EXPECT_TRUE(QFileInfo(nested).isDir());

  // A sub-path never leads out of the tree.
  EXPECT_EQ(FFiles->TempPath_GetVolatile(QStringLiteral("../../x")), FFiles->TempPath_GetVolatile() + QStringLiteral("x/"));
  // An absolute sub-path is taken as relative: "/etc" ends up as "etc/" below the session folder.
  EXPECT_EQ(FFiles->TempPath_GetSession(QStringLiteral("/etc")), session + QStringLiteral("etc/"));

  Touch(FFiles->TempPath_GetSession() + QStringLiteral("keep.txt"));
  Touch(nested + QStringLiteral(".hidden"));
  // Cleaning empties the volatile folder but keeps the folder itself, and leaves the session files
  // alone. The keep.txt file proves the second point, and then disappears with
  // TempPath_CleanSession.
  FFiles->TempPath_CleanVolatile();
  EXPECT_TRUE(QFileInfo(FFiles->TempPath_GetVolatile()).isDir());
  EXPECT_TRUE(QDir(FFiles->TempPath_GetVolatile()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_TRUE(QFileInfo::exists(session + QStringLiteral("keep.txt")));
  FFiles->TempPath_CleanSession();
  EXPECT_FALSE(QFileInfo::exists(session + QStringLiteral("keep.txt")));
}

TEST_F(FilesService, Deletion) {
  // A missing folder counts as emptied already, while deleting a missing file or folder reports
  // false. The second argument chooses the recycle bin; false deletes for good.
  EXPECT_TRUE(FFiles->DeleteDirectoryContent(FTemp.file(QStringLiteral("missing")), false));
  EXPECT_FALSE(FFiles->DeleteFile(FTemp.file(QStringLiteral("missing.txt")), false));
  EXPECT_FALSE(FFiles->DeleteFileOrDirectory(FTemp.file(QStringLiteral("missing")), false));
  EXPECT_FALSE(FFiles->DeleteFileOrDirectory(QString(), false));

  Touch(FTemp.file(QStringLiteral("dir/sub/f.txt")));
  EXPECT_FALSE(FFiles->DeleteFile(FTemp.file(QStringLiteral("dir")), false)) << "DeleteFile takes no folders";
  EXPECT_TRUE(FFiles->DeleteDirectory(FTemp.file(QStringLiteral("dir")), false));
  EXPECT_FALSE(QFileInfo::exists(FTemp.file(QStringLiteral("dir"))));

  // A link to a folder goes, the folder it points to stays whole.
  Touch(FTemp.file(QStringLiteral("target/t.txt")));
  QFile::link(FTemp.file(QStringLiteral("target")), FTemp.file(QStringLiteral("link")));
  EXPECT_TRUE(FFiles->DeleteFileOrDirectory(FTemp.file(QStringLiteral("link")), false));
  EXPECT_TRUE(QFileInfo::exists(FTemp.file(QStringLiteral("target/t.txt"))));

  {
    Touch(FTemp.file(QStringLiteral("ro/f.txt")));
    // Removing a file takes write permission on its folder, not on the file. Root is not bound by
    // these bits, so the attempt is made within the scope of a TUnprivileged object.
    QFile::setPermissions(FTemp.file(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
      const xqvtest::TUnprivileged user({FTemp.file(QStringLiteral("ro"))});
      ASSERT_TRUE(user.ok()) << user.error().toStdString();
      EXPECT_FALSE(FFiles->DeleteFile(FTemp.file(QStringLiteral("ro/f.txt")), false));
    }
    // Write permission comes back so that the scratch folder can be removed with its content at
    // the end of the test.
    QFile::setPermissions(FTemp.file(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner);
  }
}

// The guard judges the resolved path: spellings and links of the root or the
// home folder (and folders holding the home folder) are refused. The root
// forms are asked of the guard alone; the home folder of the tests is a
// sandbox, so its cases run the real deletions.
TEST_F(FilesService, DeletionGuardResolvesThePath) {
  const QString home = QDir::homePath();
  // The real deletions below are aimed at the home folder, so the test stops here unless HOME is
  // the sandbox.
  ASSERT_TRUE(home.contains(QLatin1String("xqvtest-home-"))) << "HOME must be the sandbox";
  const QString parentOfHome = QFileInfo(home).absolutePath();
  QFile::link(QStringLiteral("/"), FTemp.file(QStringLiteral("to-root")));
  QFile::link(home, FTemp.file(QStringLiteral("to-home")));
  Touch(FTemp.file(QStringLiteral("plain/f.txt")));
  // followLast decides what a link in last place stands for. "to-root" with true is judged as "/"
  // and refused; with false it is the link itself and may go. A link further up the path is
  // resolved either way, so "to-root/tmp/.." is refused even with false. Surplus ".." steps stop
  // at the root, which is how the long "plain/.." row gets there.
  struct TCase {
    QString path;
    bool followLast;
    bool deletable;
  } cases[] = {
      {QString(), false, false},
      {QStringLiteral("   "), false, false},
      {QStringLiteral("/"), false, false},
      {QStringLiteral("//"), false, false},
      {QStringLiteral("/."), false, false},
      {QStringLiteral("/tmp/.."), false, false},
      {QStringLiteral("/tmp/../"), true, false},
      {FTemp.file(QStringLiteral("plain/../../../../../../../..")), false, false},
      {FTemp.file(QStringLiteral("to-root")), true, false},
      {FTemp.file(QStringLiteral("to-root/")), true, false},
      {FTemp.file(QStringLiteral("to-root")), false, true},  // the link itself goes
      {FTemp.file(QStringLiteral("to-root/tmp/..")), false, false},
      {home, false, false},
      {home + QStringLiteral("/."), false, false},
      {home + QStringLiteral("/sub/.."), false, false},
      {FTemp.file(QStringLiteral("to-home")), true, false},
      {FTemp.file(QStringLiteral("to-home/.")), false, false},
      {parentOfHome, false, false},
      {FTemp.file(QStringLiteral("plain")), false, true},
      {FTemp.file(QStringLiteral("plain/../plain/f.txt")), false, true},
      {FTemp.file(QStringLiteral("missing/x")), false, true},  // nothing there: nothing to refuse
  };
  // The table holds only strings, so the folder can still be made after it; it has to exist before
  // the loop, so that "/sub/.." is a real path when the guard judges it.
  QDir().mkpath(home + QStringLiteral("/sub"));
  for (const TCase& c : cases)
    EXPECT_EQ(XqvIsDeletablePath(c.path, c.followLast), c.deletable) << c.path.toStdString() << " " << c.followLast;

  // The real operations on the home folder and a link to it.
  Touch(home + QStringLiteral("/canary.txt"));
  EXPECT_FALSE(FFiles->DeleteDirectoryContent(home, false));
  EXPECT_FALSE(FFiles->DeleteDirectoryContent(home + QStringLiteral("/sub/.."), false));
  // Emptying works on the folder a link leads to, so this link to the home folder is refused.
  // DeleteDirectory further down acts on the link itself, and there the same path is allowed.
  EXPECT_FALSE(FFiles->DeleteDirectoryContent(FTemp.file(QStringLiteral("to-home")), false));
  EXPECT_FALSE(FFiles->DeleteDirectory(home + QStringLiteral("/."), false));
  // Asking for the recycle bin does not get round the guard: the home folder may not be moved
  // there either.
  EXPECT_FALSE(FFiles->DeleteFileOrDirectory(home + QStringLiteral("/"), true));
  EXPECT_FALSE(FFiles->DeleteDirectoryContent(QString(), false));
  // The false results alone would not show that nothing was deleted before the refusal; the
  // surviving file does.
  EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/canary.txt")));
  EXPECT_TRUE(FFiles->DeleteDirectory(FTemp.file(QStringLiteral("to-home")), false)) << "the link goes";
  EXPECT_FALSE(QFileInfo(FTemp.file(QStringLiteral("to-home"))).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/canary.txt"))) << "what it pointed to stays";
}

// Emptying a folder reports whether everything went.
TEST_F(FilesService, DeleteDirectoryContentReportsFailure) {
  Touch(FTemp.file(QStringLiteral("full/a.txt")));
  Touch(FTemp.file(QStringLiteral("full/sub/b.txt")));
  EXPECT_TRUE(FFiles->DeleteDirectoryContent(FTemp.file(QStringLiteral("full")), false));
  // The sub-folder has gone too, but the emptied folder itself must remain.
  EXPECT_TRUE(QDir(FTemp.file(QStringLiteral("full"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  Touch(FTemp.file(QStringLiteral("file.txt")));
  EXPECT_FALSE(FFiles->DeleteDirectoryContent(FTemp.file(QStringLiteral("file.txt")), false)) << "not a folder";

  // Entries of a folder without write permission cannot go.
  Touch(FTemp.file(QStringLiteral("locked/a.txt")));
  // Read and search permission stay, so the service can list a.txt but not remove it; the call
  // must then report false instead of ignoring the failed entry.
  QFile::setPermissions(FTemp.file(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  {
    const xqvtest::TUnprivileged user({FTemp.file(QStringLiteral("locked"))});
    ASSERT_TRUE(user.ok()) << user.error().toStdString();
    EXPECT_FALSE(FFiles->DeleteDirectoryContent(FTemp.file(QStringLiteral("locked")), false));
  }
  EXPECT_TRUE(QFileInfo::exists(FTemp.file(QStringLiteral("locked/a.txt"))));
  QFile::setPermissions(FTemp.file(QStringLiteral("locked")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A new instance removes the trees of this user that no live instance holds,
// and nothing else.
TEST_F(FilesService, StaleTreesAreRemovedAtStart) {
  const QString live = FFiles->TempPathBase();
  // Lays out a folder shaped like a service's tree, with a session file and, on request, the
  // .owner marker. No service holds such a marker, so it looks like one left behind by a program
  // that has ended.
  auto tree = [&](const QString& aName, bool withMarker) {
    Touch(FTemp.file(aName + QStringLiteral("/session/s.txt")));
    if (withMarker) Touch(FTemp.file(aName + QStringLiteral("/.owner")));
    return FTemp.file(aName);
  };
  // Only this tree meets every condition of the sweep. The others each miss one: no marker,
  // lower-case digits, 31 digits instead of 32, an ordinary name. The link has a proper name and
  // leads to a folder with a marker, so it would be taken if the sweep followed links.
  const QString stale = tree(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), true);
  const QString noMarker = tree(QStringLiteral("11111111111111111111111111111111"), false);
  const QString lowerCase = tree(QStringLiteral("0123456789abcdef0123456789abcdef"), true);
  const QString otherName = tree(QStringLiteral("0123456789ABCDEF0123456789ABCDE"), true);
  const QString target = tree(QStringLiteral("target"), true);
  const QString link = FTemp.file(QStringLiteral("22222222222222222222222222222222"));
  QFile::link(target, link);
  QString otherUser;
  // Only root can give files to another user. In other runs otherUser stays empty and the loop at
  // the end passes over it.
  if (::geteuid() == 0) {
    // Handed over under a name no sweep looks at, then given a tree's name:
    // the fixture's own sweep may still be running, and would take a tree
    // of this user with a free marker for a stale one.
    const QString pending = tree(QStringLiteral("pending"), true);
    xqvtest::TUnprivileged::HandOver(pending);
    otherUser = FTemp.file(QStringLiteral("33333333333333333333333333333333"));
    ASSERT_TRUE(QDir().rename(pending, otherUser));
  }

  {
    // The sweep runs beside the new instance and is done when it ends.
    TXqvServiceFiles next(FTemp.path());
    EXPECT_TRUE(QFileInfo::exists(next.TempPathBase() + QStringLiteral(".owner")));
  }
  EXPECT_FALSE(QFileInfo::exists(stale)) << "its owner is gone";
  EXPECT_TRUE(QFileInfo::exists(live + QStringLiteral("session"))) << "the live tree of this process stays";
  // The file inside is checked rather than the folder, so a tree that was emptied but not removed
  // also fails.
  for (const QString& kept : {noMarker, lowerCase, otherName, target, otherUser})
    if (!kept.isEmpty()) EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("/session/s.txt"))) << kept.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(FilesService, DeleteToTheRecycleBin) {
  ASSERT_TRUE(QDir::homePath().contains(QLatin1String("xqvtest-home-"))) << "HOME must be the sandbox";
  // A fresh account: the data folder that holds the trash does not exist yet.
  QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
  Touch(FTemp.file(QStringLiteral("gone.txt")));
  EXPECT_TRUE(FFiles->DeleteFile(FTemp.file(QStringLiteral("gone.txt")), true));
  EXPECT_FALSE(QFileInfo::exists(FTemp.file(QStringLiteral("gone.txt"))));
  // GenericDataLocation lies in the sandbox here. The trash was removed above, so no older entry
  // can force another name on gone.txt.
  const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Trash/files/gone.txt");
  EXPECT_TRUE(QFileInfo::exists(trash)) << trash.toStdString();
}

TEST_F(FilesService, DirectoryGetFilesByMasks) {
  // Each name has its purpose: A.HTML for matching without regard to case, .hidden.htm for hidden
  // files, the sub entries for recursion, and x.htm/in.txt for a folder whose own name fits the
  // mask but which must not be listed.
  for (const char* f : {"A.HTML", "b.htm", "c.txt", ".hidden.htm", "sub/d.htm", "sub/deeper/e.html", "x.htm/in.txt"})
    Touch(FTemp.file(QLatin1String(f)));
  const QString masks = QStringLiteral("*.htm;*.html");
  EXPECT_EQ(Names(FFiles->Directory_GetFiles(FTemp.path(), masks, false)),
            (QSet<QString>{QStringLiteral("A.HTML"), QStringLiteral("b.htm"), QStringLiteral(".hidden.htm")}));
  const QStringList all = FFiles->Directory_GetFiles(FTemp.path(), masks, true);
  EXPECT_EQ(Names(all), (QSet<QString>{QStringLiteral("A.HTML"), QStringLiteral("b.htm"), QStringLiteral(".hidden.htm"),
                                       QStringLiteral("sub/d.htm"), QStringLiteral("sub/deeper/e.html")}));
  // The sub-folder's files come together, where the sub-folder was met.
  const qsizetype d = all.indexOf(FTemp.file(QStringLiteral("sub/d.htm")));
  const qsizetype e = all.indexOf(FTemp.file(QStringLiteral("sub/deeper/e.html")));
  // Either order of the two is accepted; a distance of 1 means that no file from another folder
  // stands between them. The set comparison above has already shown that both are present, so
  // neither index is -1.
  EXPECT_EQ(std::abs(d - e), 1);

  EXPECT_TRUE(FFiles->Directory_GetFiles(FTemp.path(), QStringLiteral(";"), true).isEmpty())
      << "empty masks match nothing";
  // Brackets list alternatives for one character, again without regard to case: "[ab].*" takes
  // A.HTML and b.htm but not c.txt.
  EXPECT_EQ(Names(FFiles->Directory_GetFiles(FTemp.path(), QStringLiteral("[ab].*"), false)),
            (QSet<QString>{QStringLiteral("A.HTML"), QStringLiteral("b.htm")}));
  // An empty or missing folder is an error here and throws, whereas an empty mask simply gives an
  // empty list.
  EXPECT_THROW(FFiles->Directory_GetFiles(QString(), masks, false), Exception);
  EXPECT_THROW(FFiles->Directory_GetFiles(FTemp.file(QStringLiteral("none")), masks, false), Exception);
}

TEST_F(FilesService, FindFirstFileMatchingTakesFolders) {
  Touch(FTemp.file(QStringLiteral("Output/x.txt")));
  // The mask is compared with folder names as well as file names, ignoring case, and the answer is
  // the full path. No match gives an empty string, not an exception.
  EXPECT_EQ(FFiles->FindFirstFileMatching(FTemp.path(), QStringLiteral("out*")), FTemp.file(QStringLiteral("Output")));
  EXPECT_EQ(FFiles->FindFirstFileMatching(FTemp.path(), QStringLiteral("*.none")), QString());
}

TEST_F(FilesService, DirectoryInfo) {
  // A missing folder is a normal answer, not a failure: Error stays empty. IsEmpty is false as
  // well, so it cannot be read as "nothing is in the way".
  const TXqvDirectoryInfo missing = FFiles->GetDirectoryInfo(FTemp.file(QStringLiteral("none")), true);
  EXPECT_FALSE(missing.Exists);
  EXPECT_FALSE(missing.IsEmpty);
  EXPECT_TRUE(missing.Attributes.IsEmpty());
  EXPECT_FALSE(missing.IsWritable);
  EXPECT_TRUE(missing.Error.isEmpty());

  QDir().mkpath(FTemp.file(QStringLiteral("empty")));
  const TXqvDirectoryInfo empty = FFiles->GetDirectoryInfo(FTemp.file(QStringLiteral("empty")), true);
  EXPECT_TRUE(empty.Exists);
  EXPECT_TRUE(empty.IsEmpty);
  EXPECT_TRUE(empty.Attributes.Contains(TXqvFileAttribute::Directory));
  EXPECT_TRUE(empty.IsWritable);
  EXPECT_TRUE(QDir(FTemp.file(QStringLiteral("empty"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      << "the writability probe leaves nothing behind";
  // Without the request for a probe IsWritable stays false even for a writable folder, so false
  // may also mean "not asked".
  EXPECT_FALSE(FFiles->GetDirectoryInfo(FTemp.file(QStringLiteral("empty")), false).IsWritable) << "not probed";

  Touch(FTemp.file(QStringLiteral("full/.dot")));
  // A dot file counts as content, so this folder is not empty.
  EXPECT_FALSE(FFiles->GetDirectoryInfo(FTemp.file(QStringLiteral("full")), false).IsEmpty);
  EXPECT_TRUE(FFiles->PathIsAnExistentDirectory(FTemp.file(QStringLiteral("full"))));
  EXPECT_FALSE(FFiles->PathIsAnExistentDirectory(FTemp.file(QStringLiteral("full/.dot"))));
}

TEST_F(FilesService, DirectoryInfoAsync) {
  QDir().mkpath(FTemp.file(QStringLiteral("d")));
  QEventLoop loop;
  QString gotId;
  TXqvDirectoryInfo got;
  bool onMainThread = false;
  // The id comes back with the answer, so that a caller can match it to its request. The last
  // argument asks for the callback on the main thread, and the event loop below is what lets it be
  // delivered there.
  FFiles->GetDirectoryInfo_Async(
      FTemp.file(QStringLiteral("d")), QStringLiteral("req-1"), true,
      [&](const QString& aId, const TXqvDirectoryInfo& aInfo) {
        gotId = aId;
        got = aInfo;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        loop.quit();
      },
      true);
  // Ends the loop after 30 seconds if no answer comes, so the expectations fail instead of the
  // test hanging.
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(gotId, QStringLiteral("req-1"));
  EXPECT_TRUE(got.Exists && got.IsEmpty && got.IsWritable);
  EXPECT_TRUE(onMainThread);

  // Both flags are written on a worker thread and read here, hence the atomics. The callback sets
  // done last, so whoever sees it true also sees the final value of onWorker.
  std::atomic<bool> onWorker{false};
  std::atomic<bool> done{false};
  FFiles->GetDirectoryInfo_Async(
      FTemp.file(QStringLiteral("d")), QStringLiteral("req-2"), false,
      [&](const QString&, const TXqvDirectoryInfo&) {
        onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
        done = true;
      },
      false);
  // This wait runs no event loop, so a callback queued to the main thread could not arrive; 3000
  // rounds of 10 ms make up the limit of 30 seconds.
  for (int i = 0; i < 3000 && !done; ++i) QThread::msleep(10);
  EXPECT_TRUE(done && onWorker);
  EXPECT_NO_THROW(FFiles->GetDirectoryInfo_Async(FTemp.path(), QStringLiteral("x"), false, nullptr, true));
}

TEST_F(FilesService, RecentDocuments) {
  ASSERT_TRUE(QDir::homePath().contains(QLatin1String("xqvtest-home-"))) << "HOME must be the sandbox";
  const QString xbel = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                       QStringLiteral("/recently-used.xbel");
  // With the old list gone, its absence after the next calls shows that a missing file and a
  // network path are skipped without a list being written at all.
  QFile::remove(xbel);
  FFiles->AddFilePathToRecentDocs(FTemp.file(QStringLiteral("missing.xqv")));
  FFiles->AddFilePathToRecentDocs(QStringLiteral("\\\\server\\share\\a.xqv"));
  FFiles->WaitForRecentDocs();
  EXPECT_FALSE(QFileInfo::exists(xbel));

  const QString project = FTemp.file(QStringLiteral("My Manual.xqv"));
  Touch(project);
  // The list stores encoded addresses: the space in "My Manual.xqv" appears as %20, so searching
  // for the plain path would not find the entry.
  const QString uri = QUrl::fromLocalFile(project).toString(QUrl::FullyEncoded);
  // The blanks around the path are trimmed before use, so this call and the next name the same
  // file and must give one entry.
  FFiles->AddFilePathToRecentDocs(QStringLiteral("  ") + project + QStringLiteral(" "));
  FFiles->AddFilePathToRecentDocs(project);
  FFiles->WaitForRecentDocs();
  QString text = QString::fromUtf8(xqvtest::readFile(xbel));
  EXPECT_EQ(text.count(uri), 1) << text.toStdString();
  const QString added = QRegularExpression(QStringLiteral("added=\"([^\"]+)\"")).match(text).captured(1);
  // Lets the clock move on, so that a time written afresh can differ from the one just captured.
  QThread::msleep(5);
  FFiles->AddFilePathToRecentDocs(project);
  FFiles->WaitForRecentDocs();
  EXPECT_TRUE(QString::fromUtf8(xqvtest::readFile(xbel)).contains(QStringLiteral("added=\"") + added))
      << "a repeated entry keeps the time it was first added";

  // Entries of other programs stay as they were.
  xqvtest::writeFile(xbel,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\""
                     " xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                     "<bookmark href=\"file:///other.txt\" added=\"2020-01-01T00:00:00Z\"><info><metadata "
                     "owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/></metadata></info>"
                     "</bookmark>\n"
                     "<bookmark href=\"file:///gone/deleted.xqv\" added=\"2020-01-01T00:00:00Z\"><info/></bookmark>\n"
                     "</xbel>\n");
  // The list written above has no entry for this project, so the call has to add one, and in the
  // same update keep the foreign entry with its metadata and drop the missing .xqv file.
  FFiles->AddFilePathToRecentDocs(project);
  FFiles->WaitForRecentDocs();
  text = QString::fromUtf8(xqvtest::readFile(xbel));
  EXPECT_TRUE(text.contains(QStringLiteral("file:///other.txt")));
  // A project file that no longer exists leaves the list.
  EXPECT_FALSE(text.contains(QStringLiteral("deleted.xqv"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("mime:mime-type type=\"text/plain\"")));
  EXPECT_EQ(text.count(uri), 1);

  // An update asked for just before the service ends is written all the same.
  const QString second = FTemp.file(QStringLiteral("Second.xqv"));
  Touch(second);
  {
    // There is no WaitForRecentDocs here on purpose: the end of the scope must itself wait for the
    // pending update.
    TXqvServiceFiles ending(FTemp.path());
    ending.AddFilePathToRecentDocs(second);
  }
  EXPECT_TRUE(QString::fromUtf8(xqvtest::readFile(xbel)).contains(QUrl::fromLocalFile(second).toString(QUrl::FullyEncoded)));

  // A list that cannot be read is left alone.
  xqvtest::writeFile(xbel, "<xbel><broken");
  // The new entry is given up rather than written over a list that does not parse; the comparison
  // is byte for byte.
  FFiles->AddFilePathToRecentDocs(project);
  FFiles->WaitForRecentDocs();
  EXPECT_EQ(xqvtest::readFile(xbel), QByteArray("<xbel><broken"));
}

TEST(FilesServiceStart, ProgramEndsWith99WithoutTemporaryFolder) {
  const QString program = xqvtest::binDir() + QStringLiteral("/xqv10");
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "xqv10 is not built";
  // The last argument sets TMPDIR for the child alone. With no usable temporary folder the program
  // must stop with code 99 and name the folder, in quotes, on its error output, even when only
  // asked for help.
  const xqvtest::ProcessResult r =
      xqvtest::runProcess(program, {QStringLiteral("--help")}, {}, 60000, {QStringLiteral("TMPDIR=/nonexistent/sub")});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 99);
  EXPECT_TRUE(r.err.contains("\"/nonexistent/sub\"")) << r.err.constData();
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent"))) << "the system's temporary folder is never created";

  xqvtest::TempDir tmp;
  // Qt's GUI start-up makes a runtime folder under TMPDIR when none is set.
  xqvtest::TempDir runtime;
  QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The same command with a usable folder ends normally. The runtime folder lies outside tmp, so
  // whatever is left in tmp would come from the program's own tree.
  const xqvtest::ProcessResult ok =
      xqvtest::runProcess(program, {QStringLiteral("--help")}, {}, 60000,
                          {QStringLiteral("TMPDIR=") + tmp.path(), QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path()});
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      << "the tree is removed when the program ends";
}

TEST(FilesServiceStart, RegisteredAsSingleton) {
  xqv::di::Container c;
  RegisterServiceFiles(c);
  auto a = c.Resolve<IXqvServiceFiles>();
  // Both requests must give the same object; two instances would mean two temporary trees in one
  // program.
  EXPECT_EQ(a, c.Resolve<IXqvServiceFiles>());
  EXPECT_EQ(a->ServiceName(), QStringLiteral("Files"));
  // Registered through the container, the service gets no folder from the caller and puts its tree
  // under the system's temporary folder.
  EXPECT_TRUE(a->TempPath_GetSession().startsWith(QDir::tempPath() + QLatin1Char('/')));
}
