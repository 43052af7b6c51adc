/*
 * Checks the resource type or session text of each request, then hands it to the shared locking
 * service, which keeps the locks themselves. A disconnect event ends in the same sweep as a direct
 * call to release a session's locks.
 */
#include "Xqv.Svr.Data.EditLocks.h"

#include "Xqv.Services.ResourceLocking.h"
#include "Xqv.Svr.Services.Events.h"
#include "Xqv.SysUtils.h"

namespace {
// An unknown type makes the query throw, a lock attempt return false and an unlock do nothing.
bool IsKnown(XqvResourceType aType) { return aType == XqvResourceType::LibraryItem || aType == XqvResourceType::Topic; }
}  // namespace

TXqvSvrEditLocks::TXqvSvrEditLocks(std::shared_ptr<IXqvServiceResourceLocking> aLocks) : FLocks(std::move(aLocks)) {}

TXqvSvrEditLocks::~TXqvSvrEditLocks() {
  // The handler holds a raw this, so it must go before the object does; the weak pointer skips
  // this when the hub is already gone.
  if (auto events = FEvents.lock()) events->OnClientDisconnected().Remove(FSubscription);
}

bool TXqvSvrEditLocks::IsResourceLocked(XqvResourceType aResourceType, const QString& aResourceId,
                                        QString& isLockedBy, QDateTime& aLockedDateTime) {
  isLockedBy.clear();
  if (!IsKnown(aResourceType)) throw Exception(XqvTr("Internal Error: Unknown resource type"));
  QUuid session;
  QDateTime when;
  if (FLocks->GetResourceLockedInfo(aResourceId, isLockedBy, session, when)) {
    aLockedDateTime = when;
    return true;
  }
  // A free resource yields an invalid date, not the caller's old value.
  aLockedDateTime = QDateTime();
  return false;
}

bool TXqvSvrEditLocks::LockResource(XqvResourceType aResourceType, const QString& aResourceId,
                                    const QString& aUserName, const QUuid& aSessionId, bool doForceLock) {
  if (!IsKnown(aResourceType)) return false;
  return FLocks->LockResource(aResourceId, aUserName, aSessionId, doForceLock);
}

void TXqvSvrEditLocks::UnlockResource(XqvResourceType aResourceType, const QString& aResourceId,
                                      const QString& aUserName) {
  if (IsKnown(aResourceType)) FLocks->UnLockResource(aResourceId, aUserName);
}

void TXqvSvrEditLocks::UnlockAllForSession(const QString& aClientId) {
  const QUuid session = QUuid::fromString(aClientId.trimmed());
  // fromString gives a null id for unreadable text, so an all-zero GUID is refused too.
  if (session.isNull()) throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(aClientId));
  FLocks->UnLockAllForSessionId(session);
}

void TXqvSvrEditLocks::SubscribeToDisconnects(const std::shared_ptr<IXqvSvrServiceEvents>& aEvents) {
  if (!aEvents) return;
  FEvents = aEvents;
  FSubscription = aEvents->OnClientDisconnected().Add([this](const QString& aClientId) { UnlockAllForSession(aClientId); });
}
