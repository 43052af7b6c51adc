#include "Xqv.Svr.Remoting.Certificate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Xqv.Services.Settings.h"
#include "Xqv.Svr.Remoting.UserStore.h"
#include "Xqv.SysUtils.h"

namespace {
constexpr qint64 kMaxCertificateFileSize = 64 * 1024;

QString ErrnoText(int aErrno) { return QString::fromLocal8Bit(std::strerror(aErrno)); }

// Written under a name of its own and linked into place, so that a reader
// never sees half a file and a file that appeared meanwhile is kept.
// Returns the reason it failed (EEXIST: the file exists now), or empty.
QString WriteNew(const QString& aPath, const QByteArray& aData, int& anErrno) {
  anErrno = 0;
  const QByteArray final = QFile::encodeName(aPath);
  const QByteArray temp = final + ".new-" + QByteArray::number(::getpid());
  ::unlink(temp.constData());
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    anErrno = errno;
    return ErrnoText(anErrno);
  }
  const char* p = aData.constData();
  size_t left = static_cast<size_t>(aData.size());
  while (left > 0) {
    const ssize_t k = ::write(fd, p, left);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      anErrno = k < 0 ? errno : EIO;
      break;
    }
    p += k;
    left -= static_cast<size_t>(k);
  }
  if (anErrno == 0 && ::fsync(fd) != 0) anErrno = errno;
  ::close(fd);
  if (anErrno == 0 && ::link(temp.constData(), final.constData()) != 0) anErrno = errno;
  ::unlink(temp.constData());
  return anErrno == 0 ? QString() : ErrnoText(anErrno);
}
}  // namespace

QString XqvSvrDefaultCertificatePath() {
  const QString settings = XqvSettingsFilePath(QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\Settings"));
  return QFileInfo(settings).absolutePath() + QStringLiteral("/ServerCertificate.pem");
}

TXqvSvrCertificate XqvSvrLoadOrCreateCertificate(const QString& aPath) {
  auto fail = [&](const QString& aReason) {
    return EXqvRoTlsError(Format(XqvTr("The server's certificate \"%s\" cannot be used (%s)."), {aPath, aReason}));
  };
  TXqvSvrCertificate r;
  struct stat st {};
  const QByteArray native = QFile::encodeName(aPath);
  if (aPath.isEmpty()) throw fail(XqvTr("no file name"));
  if (::lstat(native.constData(), &st) != 0 && errno == ENOENT) {
    QDir().mkpath(QFileInfo(aPath).absolutePath());
    TXqvRoTlsIdentity made = XqvRoMakeSelfSignedIdentity(
        QStringLiteral("Scrivane project server %1").arg(QSysInfo::machineHostName()));
    int err = 0;
    const QString why = WriteNew(aPath, made.Pem, err);
    if (why.isEmpty()) {
      r.Identity = made;
      r.Created = true;
      return r;
    }
    if (err != EEXIST) throw fail(Format(XqvTr("a new one cannot be written: %s"), {why}));
    // Another server made it at the same moment: that one is the certificate.
  }
  const QString refusal = XqvSvrReadPrivateFile(aPath, kMaxCertificateFileSize, r.Identity.Pem);
  if (!refusal.isEmpty()) throw fail(refusal);
  try {
    TXqvRoTlsContext::Server(r.Identity);  // a key and its certificate
  } catch (const EXqvRoTlsError& e) {
    throw fail(e.Message);
  }
  return r;
}
