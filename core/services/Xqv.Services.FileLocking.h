#pragma once
// Marks a file (a project file) as in use by this process: a sibling lock
// file with the extension ".lck" is held open with an exclusive advisory
// lock (flock). Another process, or another instance of the service, that
// asks for the same file is refused while the lock is held. The kernel drops
// the lock when the holder ends in any way (also a crash or SIGKILL), so a
// stale ".lck" left on disk never blocks the next Lock; Unlock removes it.
#include <QHash>
#include <QString>

#include <memory>

#include "Xqv.Services.h"

class IXqvServiceDebugLogging;

class IXqvServiceFileLocking : public virtual IXqvService {
 public:
  // True when this process now holds the lock (also when it already did).
  virtual bool Lock(const QString& aResourceName) = 0;
  virtual void Unlock(const QString& aResourceName) = 0;
  virtual void UnlockAll() = 0;
};

class TXqvServiceFileLocking : public TXqvService, public IXqvServiceFileLocking {
 public:
  TXqvServiceFileLocking() = default;
  ~TXqvServiceFileLocking() override;
  void Inject(xqv::di::Container& aContainer) override;
  QString ServiceName() const override { return TXqvService::ServiceName(); }

  bool Lock(const QString& aResourceName) override;
  void Unlock(const QString& aResourceName) override;
  void UnlockAll() override;

  // The lock file of a resource: its extension replaced by ".lck".
  static QString LockFileName(const QString& aResourceName);

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  // Resource name as the caller gave it -> descriptor of its open lock file.
  // Names are compared exactly: on a case-sensitive file system two names
  // that differ in letter case are two files, each with a lock of its own.
  QHash<QString, int> FLockedResources;
};

// Registers TXqvServiceFileLocking as the singleton for IXqvServiceFileLocking.
void RegisterServiceFileLocking(xqv::di::Container& aContainer);
