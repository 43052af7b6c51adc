/*
 * Gathers independent helpers for ids, names, version text, folders, project file detection and
 * memory figures. They keep no state between calls. Most report a missing result as an empty text,
 * zero or pfkUnknown; file detection also raises on real I/O errors.
 */
#include "Xqv.Svr.Utils.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Xqv.SysUtils.h"
#include "Xqv.Version.h"

QString NewCompactId(int aLength) {
  const QUuid id = QUuid::createUuid();
  if (id.isNull()) return {};
  // Id128 gives the digits without braces or dashes. A length of 8 keeps the first 8, and one
  // above 32 keeps all 32. The clamp turns a negative length into empty text, where left() alone
  // would return everything.
  return id.toString(QUuid::Id128).toUpper().left(qMax(0, aLength));
}

QString SanitizeName(const QString& aText) {
  QString result;
  result.reserve(aText.size());
  for (QChar c : aText) {
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r') continue;
    // Control characters are dropped without a replacement, so "A", TAB, "B" becomes "AB", while a
    // no-break space between them leaves "A B".
    result.append(u == 0x00A0 ? QChar(u' ') : c);
  }
  return result;
}

namespace {
QString OwnModulePath() {
  Dl_info info{};
  // Looking up the address of this very function finds the library it lives in, not the program
  // that loaded it.
  if (dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) && info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
  return {};
}
}  // namespace

QString GetFileVersionString(const QString& aFileName, const QString& aFormat) {
  const QString name = aFileName.trimmed();
  if (!name.isEmpty()) {
    const QString own = OwnModulePath();
    // A file that does not exist has an empty canonical path, which would equal an unknown own
    // path; hence the separate isEmpty test. Canonical paths also let a symbolic link to the
    // library match.
    if (own.isEmpty() || QFileInfo(name).canonicalFilePath() != own) return {};
  }
  const TXqvVersion v = XqvProgramVersionParts();
  return Format(aFormat, {v.Major, v.Minor, v.Release, v.Build});
}

QString GetDocumentsFolderPath() {
  QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

int DetectProjectFileKind(const QString& aFileName) {
  // Not blocking: a FIFO or a device put in place of the file since it was
  // looked at must not hold the open; anything but a regular file is no
  // project.
  const int fd = ::open(QFile::encodeName(aFileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    // A missing file or a path leading through a non-directory counts as unknown; other open
    // errors, such as denied access, are raised.
    if (error == ENOENT || error == ENOTDIR) return pfkUnknown;
    throw EInOutError(QStringLiteral("I/O error: %1 (%2)").arg(qt_error_string(error), aFileName));
  }
  // Closes the descriptor on every way out, including the throw below.
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closer{fd};
  struct stat st;
  // Checks the opened descriptor rather than the path, so the answer concerns the same file that
  // is read next.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return pfkUnknown;
  char head[2];
  ssize_t n;
  // A read interrupted by a signal is repeated.
  do {
    n = ::read(fd, head, 2);
  } while (n < 0 && errno == EINTR);
  if (n < 0) throw EInOutError(QStringLiteral("I/O error: %1 (%2)").arg(qt_error_string(errno), aFileName));
  if (n < 2) return pfkUnknown;
  if (head[0] == '<' && head[1] == '?') return pfkXml;
  if (head[0] == 'P' && head[1] == 'K') return pfkZip;
  if (head[0] == 'S' && head[1] == 'Q') return pfkSQLite;
  return pfkUnknown;
}

std::uint32_t GetMemoryManagerUsage() {
  const struct mallinfo2 mi = mallinfo2();
  // Sums the heap blocks in use and the separately mapped blocks modulo 2^32: 3 GiB plus 2 GiB is
  // reported as 1 GiB.
  return static_cast<std::uint32_t>(mi.uordblks) + static_cast<std::uint32_t>(mi.hblkhd);
}

std::uint32_t GetProcessPageFileUsage() {
  // VmData is the private data the process has committed, the nearest
  // counterpart of a page-file charge.
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  const QList<QByteArray> lines = f.readAll().split('\n');
  for (const QByteArray& line : lines) {
    if (!line.startsWith("VmData:")) continue;
    bool ok = false;
    // Skips the 7 characters of "VmData:" and takes the first word, so "VmData: 2048 kB" yields
    // 2048 and returns 2097152 bytes.
    const qulonglong kb = line.mid(7).trimmed().split(' ').value(0).toULongLong(&ok);
    return ok ? static_cast<std::uint32_t>(kb * 1024u) : 0;
  }
  return 0;
}
