/*
 * Takes project files through creating, opening, copying, moving, backing up, migrating and
 * deleting, and checks the outcome from outside as well: by lock files, the sqlite3 tool and a
 * second process. A Session bundles what one client holds, so two of them stand for two clients.
 * For the second process this binary starts itself again with two environment variables set;
 * LifecycleChild.Run reads them, opens the file and reports on standard output in words the parent
 * looks for.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include "XqvTestSupport.h"
#include "Xqv.Services.FileLocking.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Schema.Lifecycle.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Schema.TableAccess.h"
#include "Xqv.Svr.Services.Migrations.h"

namespace {

// Runs the tool as a process of its own, so it meets the file's locks as any foreign program
// would. Output and error text are returned together without empty lines; success has to be read
// from the exit code.
QStringList Sqlite3(const QString& aFile, const QString& aSql, int* aExit = nullptr) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), aFile, aSql});
  if (aExit) *aExit = r.exitCode;
  return QString::fromUtf8(r.out + r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The database object ends with this function, so the caller can then open the file or change it
// with sqlite3.
QString MakeProject(const QString& aPath) {
  TXqvSvrProjectDatabase db;
  return db.Create(aPath);
}

// A session of its own, as one client of the project server has.
struct Session {
  // aTemp is the folder in which NewProject creates a project when it is given no name.
  explicit Session(const QString& aTemp = QString())
      : locks(std::make_shared<TXqvServiceFileLocking>()), life(values, connections, locks, aTemp) {}
  // Members are built in the order declared, whatever the initializer list says. The lifecycle is
  // made from the other three, so it has to stay last; it is then also the first to be destroyed.
  TXqvSvrProjectSessionValues values;
  TXqvSvrProjectConnections connections;
  std::shared_ptr<TXqvServiceFileLocking> locks;
  TXqvSvrProjectLifecycle life;
};

// Runs this test binary as a second process in one of the child modes below.
QProcess* StartChild(const QString& aMode, const QString& aPath) {
  // The caller owns the process; the tests put it into a unique_ptr at once.
  auto* p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XQV_LIFECYCLE_CHILD"), aMode);
  env.insert(QStringLiteral("XQV_LIFECYCLE_FILE"), aPath);
  p->setProcessEnvironment(env);
  // The filter limits the child to the one test that reads the variables, so it does not run the
  // whole suite again.
  p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LifecycleChild.Run")});
  return p;
}

// The parent under which the writer child puts its topics.
const QString kTopic = QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC");
// Shared by both processes: the child writes this many topics per transaction, and the parent
// checks that the count is made of such groups.
constexpr int kBatch = 25;

}  // namespace

// Not a test of its own: the body of the second process.
TEST(LifecycleChild, Run) {
  const QString mode = qEnvironmentVariable("XQV_LIFECYCLE_CHILD");
  // In a normal run the variable is not set and the test skips itself.
  if (mode.isEmpty()) GTEST_SKIP() << "runs only as a child process";
  const QString path = qEnvironmentVariable("XQV_LIFECYCLE_FILE");
  Session s;
  try {
    s.life.OpenProject(path, false);
  } catch (const Exception& e) {
    std::printf("RESULT %s\n", e.ClassName().toUtf8().constData());
    // Standard output is a pipe here and therefore buffered, so each message is flushed for the
    // parent to see it in time.
    std::fflush(stdout);
    return;
  }
  std::printf("opened\n");
  std::fflush(stdout);
  // In any other mode, opening the file was all the child had to do.
  if (mode != QLatin1String("writer")) return;
  // Inserts topics in batches, one UpdateData (one transaction) per batch,
  // until it is killed.
  TXqvSvrTableAccess access(*s.life.Connection(), s.values.ProjectID());
  for (int batch = 0;; ++batch) {
    QList<TXqvSvrChange> changes;
    // A batch carries 25 captions of 2000 characters, 50,000 in all, which gives a kill room to
    // fall inside a transaction.
    for (int i = 0; i < kBatch; ++i)
      changes << TXqvSvrChange{ctInsert, {}, {{QStringLiteral("idtopics"), QStringLiteral("T%1_%2").arg(batch).arg(i)},
                                              {QStringLiteral("caption"), QString(2000, QLatin1Char('x'))},
                                              {QStringLiteral("idparent"), kTopic}}};
    access.UpdateData({{QStringLiteral("topics"), changes}});
    // Reported only after the first batch has returned, so the parent never kills a child that has
    // not yet written.
    if (batch == 0) {
      std::printf("writing\n");
      std::fflush(stdout);
    }
  }
}

TEST(ProjectLifecycle, NewOpenCloseAndTheSessionValues) {
  xqvtest::TempDir dir;
  Session s(dir.path());
  // With an empty name the project is created in the session's temporary folder, under a generated
  // name ending in .xqv.
  const QString id = s.life.NewProject(QString());
  EXPECT_EQ(id.size(), 32);
  EXPECT_TRUE(s.values.ProjectName().startsWith(dir.path()));
  EXPECT_TRUE(s.values.ProjectName().endsWith(QLatin1String(".xqv")));
  EXPECT_EQ(s.values.ProjectID(), id);
  // Kept in a variable because closing empties the session's project name, while the lock file is
  // still checked afterwards.
  const QString first = s.values.ProjectName();
  EXPECT_TRUE(QFileInfo::exists(TXqvServiceFileLocking::LockFileName(first)));
  EXPECT_EQ(s.life.GetDbVersion(), QStringLiteral("SQLite: ") + s.life.Connection()->EngineVersion());
  EXPECT_TRUE(s.life.CloseProject());
  EXPECT_TRUE(s.values.ProjectName().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(TXqvServiceFileLocking::LockFileName(first)));

  // Opening with surrounding blanks; reopening the session's own project
  // keeps the lock it holds.
  EXPECT_EQ(s.life.OpenProject(QStringLiteral("  ") + first + QStringLiteral(" "), false), id);
  EXPECT_EQ(s.life.OpenProject(first, false), id);
  EXPECT_TRUE(QFileInfo::exists(TXqvServiceFileLocking::LockFileName(first)));
  // This session has a locking object of its own in the same process, and must still be refused.
  Session other;
  EXPECT_THROW(other.life.OpenProject(first, false), EXqvProjectIsLockedException);
  EXPECT_TRUE(other.values.ProjectName().isEmpty());

  EXPECT_THROW(s.life.NewProject(first), Exception);  // exists
  EXPECT_TRUE(s.values.ProjectName().isEmpty());       // and the session lost its project, as closing comes after
  // The refused call has also given up the lock the session held on this same file.
  EXPECT_FALSE(QFileInfo::exists(TXqvServiceFileLocking::LockFileName(first)));
}

TEST(ProjectLifecycle, FailedOpensLeaveNothingBehind) {
  xqvtest::TempDir dir;
  const QString good = dir.file(QStringLiteral("good.xqv"));
  MakeProject(good);
  const QString xml = dir.file(QStringLiteral("old.xqv"));
  // Text that begins like XML is taken for a project of an early release, not for a damaged
  // database.
  xqvtest::writeFile(xml, "<?xml version=\"1.0\"?>");
  const QString newer = dir.file(QStringLiteral("newer.xqv"));
  MakeProject(newer);
  // The layout stays as it is and only the version row changes: 9800 must count as newer than this
  // program knows, and 9000 further down as older.
  Sqlite3(newer, QStringLiteral("UPDATE `xqvmeta` SET `value` = '9800' WHERE `key` = 'SchemaVersion'"));
  const QString older = dir.file(QStringLiteral("older.xqv"));
  MakeProject(older);
  Sqlite3(older, QStringLiteral("UPDATE `xqvmeta` SET `value` = '9000' WHERE `key` = 'SchemaVersion'"));
  // A file of today's layout without its version row, or with one that
  // holds no number, is damaged, not of an old release.
  const QString noVersion = dir.file(QStringLiteral("noversion.xqv"));
  MakeProject(noVersion);
  Sqlite3(noVersion, QStringLiteral("DELETE FROM `xqvmeta` WHERE `key` = 'SchemaVersion'"));
  const QString badVersion = dir.file(QStringLiteral("badversion.xqv"));
  MakeProject(badVersion);
  Sqlite3(badVersion, QStringLiteral("UPDATE `xqvmeta` SET `value` = 'x9700' WHERE `key` = 'SchemaVersion'"));
  // Only a regular file is a project; a FIFO would block its opener.
  const QString folder = dir.file(QStringLiteral("folder.xqv"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString fifo = dir.file(QStringLiteral("fifo.xqv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString noId = dir.file(QStringLiteral("noid.xqv"));
  MakeProject(noId);
  // The database stays readable and its version is right, but there is no project row to take an
  // id from.
  Sqlite3(noId, QStringLiteral("DELETE FROM `projects`"));

  Session s;
  // A project is already open when the first case runs, so a failed open also has to let go of
  // that one.
  s.life.OpenProject(good, false);
  struct Case {
    QString path;
    // Passed on to OpenProject. The newer file and the one without a version appear with both
    // values, since a migration helps neither.
    bool migrate;
    const char* exception;
    const char* message;  // a part of it
  } cases[] = {
      {dir.file(QStringLiteral("missing.xqv")), false, "EXqvProjectFileDoesntExistException", "doesn't exist"},
      {folder, false, "Exception", "is a folder"},
      {fifo, false, "Exception", "is not a regular file"},
      {xml, false, "EXqvProjectIsTooOldException", "version 2.9"},
      {newer, false, "EXqvProjectIsTooNewException", "newer version"},
      {newer, true, "EXqvProjectIsTooNewException", "newer version"},
      {older, false, "EXqvProjectNeedsMigrationException", "needs a migration"},
      {noVersion, false, "Exception", "schema version cannot be read"},
      {noVersion, true, "Exception", "schema version cannot be read"},
      {badVersion, true, "Exception", "schema version cannot be read"},
      {noId, false, "Exception", "hasn't been able to open"},
  };
  for (const Case& c : cases) {
    try {
      s.life.OpenProject(c.path, c.migrate);
      ADD_FAILURE() << c.path.toStdString() << " opened";
    } catch (const Exception& e) {
      // The handler catches the base class, so the name is compared to tell the exact exception
      // apart.
      EXPECT_EQ(e.ClassName(), QLatin1String(c.exception)) << c.path.toStdString() << ": " << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.path.toStdString() << ": " << e.Message().toStdString();
      // The cast also accepts derived classes. The XML file must name version 2, and any other
      // exception of this kind version 4.
      if (auto* old = dynamic_cast<const EXqvProjectIsTooOldException*>(&e)) {
        EXPECT_EQ(old->VersionToUseToMigrate(), c.path == xml ? 2 : 4);
      }
    }
    EXPECT_TRUE(s.values.ProjectName().isEmpty());
    EXPECT_TRUE(s.values.ProjectID().isEmpty());
    // A refused file keeps neither a lock file nor an open connection, otherwise a later attempt
    // on it could fail for the wrong reason.
    EXPECT_FALSE(QFileInfo::exists(TXqvServiceFileLocking::LockFileName(c.path))) << c.path.toStdString();
    EXPECT_FALSE(s.connections.IsOpen(c.path)) << c.path.toStdString();
    s.life.OpenProject(good, false);  // the session can go on
  }
  // The first failure also released the project the session had open.
  EXPECT_EQ(Sqlite3(older, QStringLiteral("SELECT `value` FROM `xqvmeta` WHERE `key` = 'SchemaVersion'")),
            QStringList{QStringLiteral("9000")});  // refused unchanged
  s.life.CloseProject();
  int rc = -1;
  // A write by a foreign process succeeds only if the session has really let go of the file.
  Sqlite3(good, QStringLiteral("INSERT INTO `tags` (`name`) VALUES ('after')"), &rc);
  EXPECT_EQ(rc, 0);
  const QStringList lines = s.life.MigrateDirectory(dir.path());
  // One line each for good, old, newer, older, noversion, badversion, fifo and noid. A file that
  // cannot be migrated gets its line too and does not stop the run.
  EXPECT_EQ(lines.size(), 8) << lines.join('\n').toStdString();  // the folder is passed over
  EXPECT_TRUE(lines.contains(QStringLiteral("good.xqv: \"OK\"")));
  // value(0) gives an empty string when nothing matches, so a missing line fails the check without
  // an index out of range.
  EXPECT_EQ(lines.filter(QStringLiteral("fifo.xqv: ")).value(0).contains(QLatin1String("is not a regular file")), true);
  EXPECT_TRUE(s.values.ProjectName().isEmpty());
}

TEST(ProjectLifecycle, LockedInAnotherProcessUntilClosed) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("shared.xqv"));
  MakeProject(path);
  Session s;
  s.life.OpenProject(path, false);
  // The child tries to open the file while this session still holds it.
  std::unique_ptr<QProcess> child(StartChild(QStringLiteral("open"), path));
  ASSERT_TRUE(child->waitForFinished(60000));
  EXPECT_TRUE(child->readAllStandardOutput().contains("RESULT EXqvProjectIsLockedException\n"));
  // Starts at 0 so that the check below passes only if the tool itself reported a failure.
  int rc = 0;
  // The tool knows nothing of the project's lock file, so its refusal shows that the database
  // itself is locked as well.
  Sqlite3(path, QStringLiteral("INSERT INTO `tags` (`name`) VALUES ('x')"), &rc);
  EXPECT_NE(rc, 0);  // the server holds the file
  s.life.CloseProject();
  Sqlite3(path, QStringLiteral("INSERT INTO `tags` (`name`) VALUES ('x')"), &rc);
  EXPECT_EQ(rc, 0);
}

TEST(ProjectLifecycle, CopyMoveBackupVacuumDelete) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  xqvtest::TempDir dir;
  const QString a = dir.file(QStringLiteral("a.xqv")), b = dir.file(QStringLiteral("b.xqv")),
                c = dir.file(QStringLiteral("c.xqv")), backup = dir.file(QStringLiteral("backup.xqv"));
  Session s;
  const QString id = s.life.NewProject(a);
  // The double negation simply asks for true. Source and target are the same file here, and the
  // size check that follows makes sure it was not emptied.
  EXPECT_FALSE(s.life.CopyProject(a, true) == false);  // onto itself: nothing is lost
  EXPECT_TRUE(QFileInfo(a).size() > 0);
  EXPECT_TRUE(s.life.CopyProject(b, false));
  EXPECT_EQ(s.values.ProjectName(), a);  // the source is open again
  EXPECT_TRUE(s.life.BackupProject(backup));
  // The backup can be read by another process while the session's own project stays open.
  EXPECT_EQ(Sqlite3(backup, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
  EXPECT_EQ(Sqlite3(backup, QStringLiteral("SELECT `idproject` FROM `projects`")), QStringList{id});
  EXPECT_THROW(s.life.BackupProject(backup), EXqvSQLiteException);  // an existing target is refused
  EXPECT_TRUE(s.life.VacuumProject());
  EXPECT_TRUE(s.life.MoveProject(c));
  // After a move the session goes on with the file at its new place.
  EXPECT_EQ(s.values.ProjectName(), c);
  EXPECT_FALSE(QFileInfo::exists(a));
  EXPECT_TRUE(s.life.DeleteProject(b));  // another file: the session's project closes too
  EXPECT_FALSE(QFileInfo::exists(b));
  EXPECT_TRUE(s.values.ProjectName().isEmpty());
  // From here no project is open: backup and vacuum answer false, while copying, and deleting a
  // file that does not exist, throw.
  EXPECT_FALSE(s.life.BackupProject(dir.file(QStringLiteral("none.xqv"))));
  EXPECT_FALSE(s.life.VacuumProject());
  EXPECT_THROW(s.life.CopyProject(dir.file(QStringLiteral("d.xqv")), true), EInOutError);
  EXPECT_THROW(s.life.DeleteProject(dir.file(QStringLiteral("gone.xqv"))), EInOutError);
  // Deleting b closed the session's project but must not have touched its file.
  EXPECT_TRUE(QFileInfo::exists(c));
}

TEST(ProjectLifecycle, KilledWriterLeavesTheLastCommittedState) {
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("killed.xqv"));
  MakeProject(path);
  // A fixed seed gives the same pauses in every run, though where a kill lands still depends on
  // timing.
  QRandomGenerator rng(77);
  for (int round = 0; round < 25; ++round) {
    std::unique_ptr<QProcess> child(StartChild(QStringLiteral("writer"), path));
    ASSERT_TRUE(child->waitForStarted(10000));
    QByteArray out;
    // Waits until the child reports writing, reports a refusal or ends. A refusal would mean that
    // the child killed in the round before still blocks the file.
    while (!out.contains("writing") && !out.contains("RESULT") && child->state() == QProcess::Running) {
      child->waitForReadyRead(10000);
      out += child->readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("writing")) << round << ": " << out.constData();
    // Between 5 and 59 milliseconds, as the upper bound is excluded, so the kills fall at
    // different points of the writing.
    QThread::msleep(rng.bounded(5, 60));
    ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
    // The child must be gone before the file is opened here, since its locks last as long as the
    // process.
    child->waitForFinished(10000);

    Session s;
    // Whatever the killed process left beside the file must not keep a new session out.
    ASSERT_NO_THROW(s.life.OpenProject(path, false)) << round;
    const int topics = s.life.Connection()->SelectValue(QStringLiteral("SELECT count(*) FROM `topics`")).toInt();
    // A new project has one topic of its own, hence the minus 1. Three whole batches give 76
    // topics and 75 % 25 = 0; a batch stored by half would leave a remainder.
    EXPECT_EQ((topics - 1) % kBatch, 0) << round << ": " << topics;  // only whole batches
    EXPECT_EQ(s.life.Connection()->SelectValue(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Released so that the child of the next round can open the same file, which keeps its topics
    // from round to round.
    s.life.CloseProject();
  }
}
