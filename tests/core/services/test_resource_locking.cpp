/*
 * Checks the lock table: who gets a lock, who keeps it and which calls release it. Most tests
 * build a table of their own; the last resolves the service twice from a container to show that
 * both callers work on the same one. State is read back through a helper that fills its result
 * with old values first, so that a query which leaves a field alone can be told from one that
 * clears it.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "Xqv.Di.h"
#include "Xqv.Services.ResourceLocking.h"

namespace {

// The answer of one query; the session doubles as input, since it goes in with the caller's value.
struct TLockInfo {
  bool locked = false;
  QString user;
  QUuid session;
  QDateTime time;
};

// For a resource without a lock the user must come back empty and the time invalid, while the
// session keeps what was passed in.
TLockInfo Info(IXqvServiceResourceLocking& aLocks, const QString& aName, QUuid aSession = QUuid()) {
  TLockInfo i;
  i.session = aSession;
  i.user = QStringLiteral("stale");
  i.time = QDateTime::currentDateTime();
  i.locked = aLocks.GetResourceLockedInfo(aName, i.user, i.session, i.time);
  return i;
}

// Random ids made once at program start; the tests rely only on their being different.
const QUuid kS1 = QUuid::createUuid();
const QUuid kS2 = QUuid::createUuid();
const QString kTopic = QStringLiteral("4F2A9C0D1E6B4B7A9E3C2D1F0A8B7C6D");

}  // namespace

TEST(ResourceLocking, SameUserKeepsTheFirstLock) {
  TXqvServiceResourceLocking locks;
  ASSERT_TRUE(locks.LockResource(kTopic, QStringLiteral("Anna"), kS1, false));
  const QDateTime first = Info(locks, kTopic).time;
  // Without this pause a lock that was wrongly renewed could carry the same millisecond and pass
  // the time check below.
  QThread::msleep(5);
  // Other letter case, other session: still the same user's lock, unchanged.
  EXPECT_TRUE(locks.LockResource(kTopic.toLower(), QStringLiteral("ANNA"), kS2, false));
  const TLockInfo i = Info(locks, kTopic);
  EXPECT_TRUE(i.locked);
  EXPECT_EQ(i.user, QStringLiteral("Anna"));
  EXPECT_EQ(i.session, kS1);
  EXPECT_EQ(i.time, first);
}

TEST(ResourceLocking, OtherUserNeedsForce) {
  TXqvServiceResourceLocking locks;
  ASSERT_TRUE(locks.LockResource(kTopic, QStringLiteral("Anna"), kS1, false));
  const QDateTime first = Info(locks, kTopic).time;
  EXPECT_FALSE(locks.LockResource(kTopic, QStringLiteral("Ben"), kS2, false));
  // A refused request must leave the holder as it was.
  EXPECT_EQ(Info(locks, kTopic).user, QStringLiteral("Anna"));
  QThread::msleep(5);
  // A forced lock takes over completely: user, session and time are all replaced.
  EXPECT_TRUE(locks.LockResource(kTopic, QStringLiteral("Ben"), kS2, true));
  const TLockInfo i = Info(locks, kTopic);
  EXPECT_EQ(i.user, QStringLiteral("Ben"));
  EXPECT_EQ(i.session, kS2);
  EXPECT_GT(i.time, first);
  // Anna can no longer release it.
  locks.UnLockResource(kTopic, QStringLiteral("Anna"));
  EXPECT_TRUE(Info(locks, kTopic).locked);
}

TEST(ResourceLocking, ReleasesByHolderUserAndSession) {
  TXqvServiceResourceLocking locks;
  locks.LockResource(QStringLiteral("a"), QStringLiteral("Anna"), kS1, false);
  // Releasing one resource ignores letter case in both the resource and the user name, unlike the
  // release of all locks of a user further down.
  locks.UnLockResource(QStringLiteral("A"), QStringLiteral("aNNA"));
  EXPECT_FALSE(Info(locks, QStringLiteral("a")).locked);

  locks.LockResource(QStringLiteral("a"), QStringLiteral("Anna"), kS1, false);
  locks.UnLockAllForUserName(QStringLiteral("anna"));  // exact spelling only
  EXPECT_TRUE(Info(locks, QStringLiteral("a")).locked);
  locks.UnLockAllForUserName(QStringLiteral("Anna"));
  EXPECT_FALSE(Info(locks, QStringLiteral("a")).locked);

  // Three locks under one session show that the release does not stop after the first match.
  for (const char* n : {"r1", "r2", "r3"}) locks.LockResource(QLatin1String(n), QStringLiteral("Anna"), kS1, false);
  locks.LockResource(QStringLiteral("r4"), QStringLiteral("Anna"), kS2, false);
  // A session that holds nothing releases nothing.
  locks.UnLockAllForSessionId(QUuid::createUuid());
  EXPECT_TRUE(Info(locks, QStringLiteral("r1")).locked);
  locks.UnLockAllForSessionId(kS1);
  for (const char* n : {"r1", "r2", "r3"}) EXPECT_FALSE(Info(locks, QLatin1String(n)).locked) << n;
  // Same user but another session, so this lock stays.
  EXPECT_TRUE(Info(locks, QStringLiteral("r4")).locked);
}

TEST(ResourceLocking, UnlockedInfoAndSingletonTable) {
  xqv::di::Container c;
  RegisterServiceResourceLocking(c);
  auto topics = c.Resolve<IXqvServiceResourceLocking>();
  auto items = c.Resolve<IXqvServiceResourceLocking>();
  // Equal pointers: the container hands out one shared table, not one for each caller.
  EXPECT_EQ(topics, items);
  EXPECT_EQ(topics->ServiceName(), QStringLiteral("ResourceLocking"));

  const TLockInfo none = Info(*topics, QStringLiteral("free"), kS2);
  EXPECT_FALSE(none.locked);
  EXPECT_TRUE(none.user.isEmpty());
  EXPECT_FALSE(none.time.isValid());
  EXPECT_EQ(none.session, kS2);  // left as passed

  topics->LockResource(QStringLiteral("Item"), QStringLiteral("Anna"), kS1, false);
  // Taken through one pointer and refused through the other, with the name in another letter case.
  EXPECT_FALSE(items->LockResource(QStringLiteral("ITEM"), QStringLiteral("Ben"), kS2, false));
}
