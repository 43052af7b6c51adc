#pragma once
// Edit locks on topics and library items for the sessions of the project
// server. Both kinds share one lock table (the resource-locking service),
// keyed by the resource id; a lock is held by a user name and a session.
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>

#include "Xqv.Svr.Remoting.Types.h"

class IXqvServiceResourceLocking;
class IXqvSvrServiceEvents;

class TXqvSvrEditLocks {
 public:
  explicit TXqvSvrEditLocks(std::shared_ptr<IXqvServiceResourceLocking> aLocks);
  ~TXqvSvrEditLocks();

  // Raises "Internal Error: Unknown resource type" for other kinds.
  bool IsResourceLocked(XqvResourceType aResourceType, const QString& aResourceId, QString& isLockedBy,
                        QDateTime& aLockedDateTime);
  // True when aUserName holds the lock afterwards: a free resource is taken,
  // one held by the same user (letter case aside) stays, one held by
  // another user is taken over only with doForceLock.
  bool LockResource(XqvResourceType aResourceType, const QString& aResourceId, const QString& aUserName,
                    const QUuid& aSessionId, bool doForceLock);
  // Releases the lock when aUserName holds it.
  void UnlockResource(XqvResourceType aResourceType, const QString& aResourceId, const QString& aUserName);
  // Releases every lock of the session named by aClientId (a GUID text);
  // raises EConvertError for text that is not a GUID.
  void UnlockAllForSession(const QString& aClientId);
  // Sweeps a client's locks when the event hub reports its disconnect.
  void SubscribeToDisconnects(const std::shared_ptr<IXqvSvrServiceEvents>& aEvents);

 private:
  std::shared_ptr<IXqvServiceResourceLocking> FLocks;
  std::weak_ptr<IXqvSvrServiceEvents> FEvents;
  quint64 FSubscription = 0;
};
