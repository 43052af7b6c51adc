/*
 * Keeps network users in memory as salted password hashes and reads them from a private file.
 * XqvSvrLoadUserStoreFile gets the bytes through XqvSvrReadPrivateFile, which checks the opened
 * file, and hands the lines to LoadLines. SetUser and Verify both go through Derive, so a password
 * matches only with the same salt and iteration count. The mutex guards the user table, whose keys
 * are lower-case names, and the slow hashing is done outside it.
 */
#include "Xqv.Svr.Remoting.UserStore.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {
// 1 << 20 is 1048576 bytes, a whole number of MiB, so the refusal text reads "1 MiB".
constexpr qint64 kMaxUserFileSize = 1 << 20;

bool IsHex(const QString& s) {
  for (const QChar c : s)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
          (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
      return false;
  // Two digits make a byte: "0a1" has three and fails. Empty text passes here and is caught by the
  // size checks in LoadLines.
  return s.size() % 2 == 0;
}
}  // namespace

QByteArray TXqvSvrUserStore::Derive(const QString& aPassword, const QByteArray& aSalt, int aIterations) {
  // The hash is taken over the UTF-8 bytes, so changing the encoding would make stored hashes of
  // non-ASCII passwords useless.
  const QByteArray pw = aPassword.toUtf8();
  // 32 bytes is the length LoadLines demands of a stored hash. A failed derivation returns an
  // empty array instead, which callers must check for.
  QByteArray out(32, Qt::Uninitialized);
  if (PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()),
                        reinterpret_cast<const unsigned char*>(aSalt.constData()), static_cast<int>(aSalt.size()),
                        aIterations, EVP_sha256(), static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    return {};
  return out;
}

bool TXqvSvrUserStore::IsValidUserName(const QString& aUserName) {
  // A name that trimming would change is refused, since LoadLines trims its lines.
  if (aUserName.isEmpty() || aUserName.trimmed() != aUserName) return false;
  for (const QChar c : aUserName)
    if (c == QLatin1Char(':') || c.category() == QChar::Other_Control) return false;
  return true;
}

void TXqvSvrUserStore::SetUser(const QString& aUserName, const QString& aPassword) {
  if (!IsValidUserName(aUserName))
    throw EArgumentException(XqvTr("A user name must not be empty, hold \":\" or control characters, or start or "
                                   "end with blanks"));
  Entry e;
  e.Salt.resize(16);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(e.Salt.data()), 16) != 1)
    throw Exception(XqvTr("No random salt could be made for the password"));
  // Hashed before the lock is taken, so other threads can use the store meanwhile. If anything up
  // to here throws, an existing entry of that name stays as it was.
  e.Hash = Derive(aPassword, e.Salt, e.Iterations);
  if (e.Hash.isEmpty()) throw Exception(XqvTr("The password could not be hashed"));
  std::lock_guard<std::mutex> g(FLock);
  FUsers.insert(aUserName.toLower(), e);
}

void TXqvSvrUserStore::RemoveUser(const QString& aUserName) {
  std::lock_guard<std::mutex> g(FLock);
  FUsers.remove(aUserName.toLower());
}

bool TXqvSvrUserStore::Verify(const QString& aUserName, const QString& aPassword) const {
  Entry e;
  {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FUsers.constFind(aUserName.toLower());
    if (it == FUsers.constEnd()) return false;
    // The entry is copied so that the derivation below runs without the lock; SetUser or
    // RemoveUser may change the table meanwhile.
    e = it.value();
  }
  const QByteArray h = Derive(aPassword, e.Salt, e.Iterations);
  // The lengths must agree before the comparison reads h.size() bytes from both. An empty result
  // means the derivation failed and must not count as a match. CRYPTO_memcmp takes the same time
  // wherever the first difference lies.
  return h.size() == e.Hash.size() && !h.isEmpty() && CRYPTO_memcmp(h.constData(), e.Hash.constData(), h.size()) == 0;
}

int TXqvSvrUserStore::Count() const {
  std::lock_guard<std::mutex> g(FLock);
  return static_cast<int>(FUsers.size());
}

QStringList TXqvSvrUserStore::SaveLines() const {
  std::lock_guard<std::mutex> g(FLock);
  QStringList lines;
  // Names come out in lower case and in no fixed order. With the 16-byte salt of SetUser, a line
  // holds 32 hex digits of salt and 64 of hash.
  for (auto it = FUsers.constBegin(); it != FUsers.constEnd(); ++it)
    lines.append(QStringLiteral("%1:%2:%3:%4")
                     .arg(it.key(), QString::fromLatin1(it->Salt.toHex()))
                     .arg(it->Iterations)
                     .arg(QString::fromLatin1(it->Hash.toHex())));
  return lines;
}

QList<int> TXqvSvrUserStore::LoadLines(const QStringList& aLines) {
  QList<int> skipped;
  std::lock_guard<std::mutex> g(FLock);
  for (int i = 0; i < aLines.size(); ++i) {
    const QString line = aLines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList parts = line.split(QLatin1Char(':'));
    bool ok = false;
    Entry e;
    // The name part is not trimmed by itself: "bob :..." fails, as a blank is left before the
    // colon.
    if (parts.size() == 4 && IsValidUserName(parts[0]) && IsHex(parts[1]) && IsHex(parts[3])) {
      e.Iterations = parts[2].toInt(&ok);
      e.Salt = QByteArray::fromHex(parts[1].toLatin1());
      e.Hash = QByteArray::fromHex(parts[3].toLatin1());
    }
    // ok stays false when the parts were refused or the iteration count is no number, so those
    // cases end here too.
    if (!ok || e.Iterations < 1000 || e.Salt.size() < 8 || e.Hash.size() != 32) {
      skipped << i + 1;
      continue;
    }
    // A later line for the same name, in whatever case, replaces the earlier one and any user
    // already in the store.
    FUsers.insert(parts[0].toLower(), e);
  }
  return skipped;
}

QString XqvSvrDefaultUserStorePath() {
  const QString settings = XqvSettingsFilePath(QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\Settings"));
  return QFileInfo(settings).absolutePath() + QStringLiteral("/ServerUsers.conf");
}

QString XqvSvrReadPrivateFile(const QString& aPath, qint64 aMaxSize, QByteArray& aData) {
  aData.clear();
  if (aPath.isEmpty()) return XqvTr("no file name");
  // Opened without following a link, and judged by what was opened, so the
  // file cannot be swapped between the checks and the read.
  const QByteArray native = QFile::encodeName(aPath);
  // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; the regular-file
  // check below then refuses it. O_CLOEXEC keeps the descriptor out of programs this process
  // starts.
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP) return XqvTr("it is a symbolic link");
    return QString::fromLocal8Bit(std::strerror(err));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return QString::fromLocal8Bit(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return XqvTr("it is not a regular file");
  // Mode 0640 is refused for the group's read bit, while 0600 and 0400 pass.
  if (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH))
    return XqvTr("group or others may read or write it; it must have the mode 0600");
  // A limit of 1048576 is shown as 1 MiB, one of 65536 as 64 KiB, and one of 1572864 as 1536 KiB.
  const bool mebibytes = aMaxSize >= (1 << 20) && aMaxSize % (1 << 20) == 0;
  const QString tooLarge = mebibytes ? Format(XqvTr("it is larger than %d MiB"), {static_cast<int>(aMaxSize >> 20)})
                                     : Format(XqvTr("it is larger than %d KiB"), {static_cast<int>(aMaxSize >> 10)});
  if (st.st_size > aMaxSize) return tooLarge;
  char buf[8192];
  for (;;) {
    const ssize_t k = ::read(fd, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return QString::fromLocal8Bit(std::strerror(errno));
    if (k == 0) break;
    aData.append(buf, k);
    // Checked again while reading, since the file may grow after fstat. On this return aData
    // already holds bytes, so a caller must look at the returned reason before using it.
    if (aData.size() > aMaxSize) return tooLarge;
  }
  return {};
}

TXqvSvrUserStoreLoadResult XqvSvrLoadUserStoreFile(const QString& aPath, TXqvSvrUserStore& aStore) {
  TXqvSvrUserStoreLoadResult r;
  QByteArray data;
  const QString refusal = XqvSvrReadPrivateFile(aPath, kMaxUserFileSize, data);
  if (!refusal.isEmpty()) {
    r.Error = Format(XqvTr("The user file \"%s\" is not used (%s); no network user can log in."), {aPath, refusal});
    return r;
  }
  // Blank lines stay in the split, so the numbers in the warnings match those of a text editor.
  for (int line : aStore.LoadLines(QString::fromUtf8(data).split(QLatin1Char('\n'))))
    r.Warnings << Format(XqvTr("The user file \"%s\": line %d cannot be read and is skipped."), {aPath, line});
  return r;
}
