/*
 * Checks the lock files that TXqvServiceFileLocking puts beside a resource, first within one
 * process and then across two. The second process is this same binary: gLockChild is constructed
 * before main, and with the child variable set it takes the lock, prints its answer and ends the
 * process before a test can start. ChildEnv prepares the variables, TryInOtherProcess runs a child
 * that ends at once, and the last test steers a "hold" child through its pipes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Xqv.Di.h"
#include "Xqv.Services.FileLocking.h"
#include "XqvTestSupport.h"

namespace {

// The test binary doubles as the second process: started with
// XQV_TEST_LOCK_CHILD set it locks XQV_TEST_LOCK_PATH, answers "LOCKED" or
// "REFUSED" and, for "hold", keeps the lock until its standard input closes
// (or it is killed). It never unlocks: ending is what must free the lock.
struct TLockChild {
  TLockChild() {
    const char* mode = std::getenv("XQV_TEST_LOCK_CHILD");
    if (!mode) return;
    TXqvServiceFileLocking* locks = new TXqvServiceFileLocking();  // never released on purpose
    const bool ok = locks->Lock(QString::fromLocal8Bit(std::getenv("XQV_TEST_LOCK_PATH")));
    std::fputs(ok ? "LOCKED\n" : "REFUSED\n", stdout);
    // Output to a pipe is buffered, and the parent waits for this line while a "hold" child blocks
    // in read below; without the flush both would wait.
    std::fflush(stdout);
    if (ok && std::string(mode) == "hold") {
      char c;
      // Bytes read are dropped; the loop ends when read returns 0, which happens once the parent
      // closes its end of the pipe.
      while (::read(0, &c, 1) > 0) {
      }
    }
    // _Exit runs no destructors or exit handlers, so no code of this process gets the chance to
    // remove the lock file.
    std::_Exit(ok ? 0 : 1);
  }
};
const TLockChild gLockChild;

QProcessEnvironment ChildEnv(const char* aMode, const QString& aPath) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XQV_TEST_LOCK_CHILD"), QLatin1String(aMode));
  env.insert(QStringLiteral("XQV_TEST_LOCK_PATH"), aPath);
  return env;
}

// Another process tries the lock and ends: "LOCKED" or "REFUSED".
QByteArray TryInOtherProcess(const QString& aPath) {
  QProcess p;
  p.setProcessEnvironment(ChildEnv("try", aPath));
  p.start(QCoreApplication::applicationFilePath(), {});
  // "TIMEOUT" equals neither expected answer, so a child that hangs or fails to start fails the
  // comparison.
  if (!p.waitForFinished(30000)) return "TIMEOUT";
  return p.readAllStandardOutput().trimmed();
}

}  // namespace

TEST(FileLocking, LockFileNames) {
  // Only the last extension of the file name is replaced: "Manual.v2.xqv" gives "Manual.v2.lck",
  // and the dot in the folder "/p.d" is not taken for one.
  struct {
    const char* resource;
    const char* lock;
  } cases[] = {
      {"/p/Manual.xqv", "/p/Manual.lck"},
      {"/p/Manual", "/p/Manual.lck"},
      {"/p.d/Manual", "/p.d/Manual.lck"},
      {"/p/Manual.v2.xqv", "/p/Manual.v2.lck"},
      {"/p/Manual.LCK", "/p/Manual.LCK.lck"},  // never the resource itself
  };
  for (const auto& c : cases)
    EXPECT_EQ(TXqvServiceFileLocking::LockFileName(QLatin1String(c.resource)), QLatin1String(c.lock)) << c.resource;
}

TEST(FileLocking, LockUnlockInOneProcess) {
  xqvtest::TempDir dir;
  const QString project = dir.file(QStringLiteral("Manual.xqv"));
  const QString lck = dir.file(QStringLiteral("Manual.lck"));
  TXqvServiceFileLocking locks;
  EXPECT_TRUE(locks.Lock(project));
  EXPECT_TRUE(locks.Lock(project)) << "already held";
  EXPECT_TRUE(QFileInfo::exists(lck));
  // The lock belongs to the instance, not to the process: this second object is refused until the
  // first one unlocks.
  TXqvServiceFileLocking other;
  EXPECT_FALSE(other.Lock(project)) << "a second instance is refused";
  locks.Unlock(project);  // not counted: one Unlock frees it
  EXPECT_FALSE(QFileInfo::exists(lck));
  EXPECT_TRUE(other.Lock(project));
  other.Unlock(project);

  // Wildcards, an empty name and a missing folder are refused by a false result, and the refusal
  // leaves no lock file.
  EXPECT_FALSE(locks.Lock(dir.file(QStringLiteral("a*.xqv"))));
  EXPECT_FALSE(locks.Lock(dir.file(QStringLiteral("a?.xqv"))));
  EXPECT_FALSE(locks.Lock(QString()));
  EXPECT_FALSE(locks.Lock(dir.file(QStringLiteral("missing/Manual.xqv"))));
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("a*.lck"))));
  EXPECT_NO_THROW(locks.Unlock(dir.file(QStringLiteral("never.xqv"))));
}

TEST(FileLocking, UnlockAllAndDestructionRemoveEveryLockFile) {
  xqvtest::TempDir dir;
  {
    xqv::di::Container c;
    RegisterServiceFileLocking(c);
    auto locks = c.Resolve<IXqvServiceFileLocking>();
    EXPECT_EQ(locks->ServiceName(), QStringLiteral("FileLocking"));
    for (const char* n : {"a.xqv", "b.xqv", "c.xqv"}) ASSERT_TRUE(locks->Lock(dir.file(QLatin1String(n))));
    locks->UnlockAll();
    for (const char* n : {"a.lck", "b.lck", "c.lck"}) EXPECT_FALSE(QFileInfo::exists(dir.file(QLatin1String(n)))) << n;
    // Still locked when the scope closes, so its lock file can only go through the destruction of
    // the service.
    ASSERT_TRUE(locks->Lock(dir.file(QStringLiteral("d.xqv"))));
  }
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("d.lck"))));
}

TEST(FileLocking, SecondProcessWaitsForTheHolderToEnd) {
  xqvtest::TempDir dir;
  const QString project = dir.file(QStringLiteral("Manual.xqv"));
  const QString lck = dir.file(QStringLiteral("Manual.lck"));
  for (const bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "holder killed with SIGKILL" : "holder exits without unlocking");
    QProcess holder;
    holder.setProcessEnvironment(ChildEnv("hold", project));
    holder.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(holder.waitForStarted(30000));
    // The answer may arrive in pieces, so it is collected up to the line end; a silent child ends
    // the loop after 30 seconds.
    QByteArray answer;
    while (!answer.contains('\n') && holder.waitForReadyRead(30000)) answer += holder.readAllStandardOutput();
    ASSERT_EQ(answer.trimmed(), QByteArray("LOCKED"));

    EXPECT_EQ(TryInOtherProcess(project), QByteArray("REFUSED"));
    TXqvServiceFileLocking mine;
    EXPECT_FALSE(mine.Lock(project));

    if (kill) {
      holder.kill();
    } else {
      holder.closeWriteChannel();
    }
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo::exists(lck)) << "the holder left its lock file behind";

    // This child also ends without unlocking, so the Lock that follows meets a leftover file
    // again.
    EXPECT_EQ(TryInOtherProcess(project), QByteArray("LOCKED"));
    EXPECT_TRUE(mine.Lock(project)) << "a stale lock file never blocks";
    mine.Unlock(project);
    EXPECT_FALSE(QFileInfo::exists(lck));
  }
}
