/*
 * Exercises the edit locks through one lock object over a shared table. The first test walks a
 * single topic through grant, refusal, takeover and release, reading the holder and the lock time
 * back through the by and when arguments. The second ties locks to client sessions: raising the
 * disconnect event must free what that session held and leave other sessions' locks alone.
 */
#include <gtest/gtest.h>

#include "Xqv.Services.ResourceLocking.h"
#include "Xqv.Svr.Data.EditLocks.h"
#include "Xqv.Svr.Services.Events.h"
#include "Xqv.SysUtils.h"

TEST(EditLocks, TakeOverSharingAndRelease) {
  auto table = std::make_shared<TXqvServiceResourceLocking>();
  TXqvSvrEditLocks locks(table);
  const QUuid s1 = QUuid::createUuid(), s2 = QUuid::createUuid();
  const QString topic = QStringLiteral("AAAABBBBCCCCDDDDAAAABBBBCCCCDDDD");
  QString by;
  QDateTime when;
  EXPECT_FALSE(locks.IsResourceLocked(XqvResourceType::Topic, topic, by, when));
  EXPECT_TRUE(locks.LockResource(XqvResourceType::Topic, topic, QStringLiteral("ann"), s1, false));
  EXPECT_TRUE(locks.LockResource(XqvResourceType::Topic, topic, QStringLiteral("ANN"), s2, false));  // same user
  EXPECT_FALSE(locks.LockResource(XqvResourceType::Topic, topic, QStringLiteral("bob"), s2, false));
  // One table for both kinds.
  EXPECT_TRUE(locks.IsResourceLocked(XqvResourceType::LibraryItem, topic, by, when));
  // The repeat grant to ANN left the stored spelling alone, so the holder still reads ann.
  EXPECT_EQ(by, QStringLiteral("ann"));
  EXPECT_TRUE(when.isValid());
  locks.UnlockResource(XqvResourceType::Topic, topic, QStringLiteral("bob"));  // not the holder
  EXPECT_TRUE(locks.IsResourceLocked(XqvResourceType::Topic, topic, by, when));
  // The last argument asks for a takeover: bob was refused with false while ann held the topic,
  // and gets it with true.
  EXPECT_TRUE(locks.LockResource(XqvResourceType::Topic, topic, QStringLiteral("bob"), s2, true));
  locks.IsResourceLocked(XqvResourceType::Topic, topic, by, when);
  EXPECT_EQ(by, QStringLiteral("bob"));
  locks.UnlockResource(XqvResourceType::Topic, topic, QStringLiteral("Bob"));
  EXPECT_FALSE(locks.IsResourceLocked(XqvResourceType::Topic, topic, by, when));
  EXPECT_TRUE(by.isEmpty());
  EXPECT_FALSE(when.isValid());

  // 7 stands for a kind the locks do not handle. The query throws, but a lock request answers
  // false, even with takeover asked for.
  const auto unknown = static_cast<XqvResourceType>(7);
  EXPECT_THROW(locks.IsResourceLocked(unknown, topic, by, when), Exception);
  EXPECT_FALSE(locks.LockResource(unknown, topic, QStringLiteral("ann"), s1, true));
}

TEST(EditLocks, DisconnectSweepsTheSessionsLocks) {
  auto table = std::make_shared<TXqvServiceResourceLocking>();
  auto events = std::make_shared<TXqvSvrServiceEvents>();
  const QUuid gone = QUuid::createUuid(), stays = QUuid::createUuid();
  QString by;
  QDateTime when;
  {
    TXqvSvrEditLocks locks(table);
    locks.SubscribeToDisconnects(events);
    locks.LockResource(XqvResourceType::Topic, QStringLiteral("T1"), QStringLiteral("ann"), gone, false);
    locks.LockResource(XqvResourceType::LibraryItem, QStringLiteral("L1"), QStringLiteral("ann"), gone, false);
    locks.LockResource(XqvResourceType::Topic, QStringLiteral("T2"), QStringLiteral("bob"), stays, false);
    // The event carries the session id as text, so the handler has to match it by GUID value:
    // upper case and braces must not matter.
    events->OnClientDisconnected().Invoke(gone.toString(QUuid::WithBraces).toUpper());
    EXPECT_FALSE(locks.IsResourceLocked(XqvResourceType::Topic, QStringLiteral("T1"), by, when));
    EXPECT_FALSE(locks.IsResourceLocked(XqvResourceType::LibraryItem, QStringLiteral("L1"), by, when));
    EXPECT_TRUE(locks.IsResourceLocked(XqvResourceType::Topic, QStringLiteral("T2"), by, when));
    // A handler's exception passes through Invoke to whoever raised the event.
    EXPECT_THROW(events->OnClientDisconnected().Invoke(QStringLiteral("not a guid")), EConvertError);
  }
  EXPECT_EQ(events->OnClientDisconnected().Count(), 0);  // the handler left with its owner
}
