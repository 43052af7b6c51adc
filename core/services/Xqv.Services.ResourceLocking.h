#pragma once
// The in-memory table of edit locks: for each locked resource (an entity id)
// who holds it, from which session and since when. Nothing is stored and
// locks never expire. Resource names are compared without letter case; user
// names without the case of A to Z in LockResource/UnLockResource and exactly
// in UnLockAllForUserName. No lock of its own: callers serialise.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include "Xqv.Services.h"

struct TResourceLockedData {
  QString UserName;
  QUuid SessionId;
  QDateTime LockDateTime;  // local time the lock was taken (or forced)
};

class IXqvServiceResourceLocking : public virtual IXqvService {
 public:
  // Clears aUserName and aLockDateTime (to a null date-time); when the
  // resource is locked fills all three and returns true, otherwise leaves
  // aSessionId as passed and returns false.
  virtual bool GetResourceLockedInfo(const QString& aResourceName, QString& aUserName, QUuid& aSessionId,
                                     QDateTime& aLockDateTime) = 0;
  virtual bool LockResource(const QString& aResourceName, const QString& aUserName, const QUuid& aSessionId,
                            bool doForceLock) = 0;
  virtual void UnLockAllForSessionId(const QUuid& aSessionId) = 0;
  virtual void UnLockAllForUserName(const QString& aUserName) = 0;
  virtual void UnLockResource(const QString& aResourceName, const QString& aUserName) = 0;
};

class TXqvServiceResourceLocking : public TXqvService, public IXqvServiceResourceLocking {
 public:
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  bool GetResourceLockedInfo(const QString& aResourceName, QString& aUserName, QUuid& aSessionId,
                             QDateTime& aLockDateTime) override;
  bool LockResource(const QString& aResourceName, const QString& aUserName, const QUuid& aSessionId,
                    bool doForceLock) override;
  void UnLockAllForSessionId(const QUuid& aSessionId) override;
  void UnLockAllForUserName(const QString& aUserName) override;
  void UnLockResource(const QString& aResourceName, const QString& aUserName) override;

 private:
  // Keyed by the case-folded resource name.
  QHash<QString, TResourceLockedData> FLockedResource;
};

// Registers TXqvServiceResourceLocking as the singleton for IXqvServiceResourceLocking.
void RegisterServiceResourceLocking(xqv::di::Container& aContainer);
