#include "Xqv.Services.FileLocking.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

namespace {

bool HasInvalidPathChars(const QString& aName) {
  return aName.contains(QChar(0)) || aName.contains(QLatin1Char('*')) || aName.contains(QLatin1Char('?'));
}

// Opens and locks the lock file without waiting. The lock is only ours when
// the path still names the file we locked: a holder that unlocks removes the
// file while we may have opened it, and the next caller would then create a
// new file and lock that one too.
int AcquireLockFile(const QByteArray& aPath) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(aPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(aPath.constData(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;  // an old lock file that nobody holds is simply taken over
    ::close(fd);
  }
  return -1;
}

}  // namespace

TXqvServiceFileLocking::~TXqvServiceFileLocking() { UnlockAll(); }

void TXqvServiceFileLocking::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

QString TXqvServiceFileLocking::LockFileName(const QString& aResourceName) {
  const qsizetype slash = aResourceName.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = aResourceName.lastIndexOf(QLatin1Char('.'));
  if (dot <= slash) return aResourceName + QStringLiteral(".lck");
  // A resource that is itself a ".lck" file keeps its name whole: its lock
  // file must never be the resource (Unlock deletes the lock file).
  if (aResourceName.mid(dot).compare(QLatin1String(".lck"), Qt::CaseInsensitive) == 0)
    return aResourceName + QStringLiteral(".lck");
  return aResourceName.left(dot) + QStringLiteral(".lck");
}

bool TXqvServiceFileLocking::Lock(const QString& aResourceName) {
  if (aResourceName.isEmpty() || HasInvalidPathChars(aResourceName)) return false;
  if (FLockedResources.contains(aResourceName)) return true;
  try {
    const int fd = AcquireLockFile(QFile::encodeName(LockFileName(aResourceName)));
    if (fd < 0) return false;
    FLockedResources.insert(aResourceName, fd);
    return true;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvServiceFileLocking.Lock(\"%s\")"), {aResourceName});
    return false;
  }
}

void TXqvServiceFileLocking::Unlock(const QString& aResourceName) {
  try {
    const auto it = FLockedResources.constFind(aResourceName);
    if (it == FLockedResources.constEnd()) return;
    const int fd = it.value();
    // Removed while still locked, so that nobody can lock this file by its
    // name after we let go of it.
    ::unlink(QFile::encodeName(LockFileName(aResourceName)).constData());
    ::close(fd);
    FLockedResources.remove(aResourceName);
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvServiceFileLocking.Unlock(\"%s\")"), {aResourceName});
  }
}

void TXqvServiceFileLocking::UnlockAll() {
  try {
    const QStringList names = FLockedResources.keys();
    for (const QString& n : names) Unlock(n);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvFileLocking.UnlockAll"));
  }
}

void RegisterServiceFileLocking(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvServiceFileLocking, TXqvServiceFileLocking>();
}
