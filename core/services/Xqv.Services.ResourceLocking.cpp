#include "Xqv.Services.ResourceLocking.h"

#include <QStringList>

namespace {

QString Key(const QString& aResourceName) { return aResourceName.toCaseFolded(); }

// Equal when only the case of the letters A to Z differs.
bool SameTextAscii(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
    if (x >= u'a' && x <= u'z') x -= 32;
    if (y >= u'a' && y <= u'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool TXqvServiceResourceLocking::GetResourceLockedInfo(const QString& aResourceName, QString& aUserName,
                                                       QUuid& aSessionId, QDateTime& aLockDateTime) {
  aUserName.clear();
  aLockDateTime = QDateTime();
  const auto it = FLockedResource.constFind(Key(aResourceName));
  if (it == FLockedResource.constEnd()) return false;
  aUserName = it->UserName;
  aSessionId = it->SessionId;
  aLockDateTime = it->LockDateTime;
  return true;
}

bool TXqvServiceResourceLocking::LockResource(const QString& aResourceName, const QString& aUserName,
                                              const QUuid& aSessionId, bool doForceLock) {
  const QString key = Key(aResourceName);
  auto it = FLockedResource.find(key);
  if (it != FLockedResource.end()) {
    if (SameTextAscii(it->UserName, aUserName)) return true;  // first session and time stay
    if (!doForceLock) return false;
  }
  FLockedResource.insert(key, TResourceLockedData{aUserName, aSessionId, QDateTime::currentDateTime()});
  return true;
}

void TXqvServiceResourceLocking::UnLockAllForSessionId(const QUuid& aSessionId) {
  QStringList names;
  for (auto it = FLockedResource.cbegin(); it != FLockedResource.cend(); ++it)
    if (it->SessionId == aSessionId) names.append(it.key());
  for (const QString& n : names) FLockedResource.remove(n);
}

void TXqvServiceResourceLocking::UnLockAllForUserName(const QString& aUserName) {
  QStringList names;
  for (auto it = FLockedResource.cbegin(); it != FLockedResource.cend(); ++it)
    if (it->UserName == aUserName) names.append(it.key());
  for (const QString& n : names) FLockedResource.remove(n);
}

void TXqvServiceResourceLocking::UnLockResource(const QString& aResourceName, const QString& aUserName) {
  const auto it = FLockedResource.find(Key(aResourceName));
  if (it != FLockedResource.end() && SameTextAscii(it->UserName, aUserName)) FLockedResource.erase(it);
}

void RegisterServiceResourceLocking(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvServiceResourceLocking, TXqvServiceResourceLocking>();
}
