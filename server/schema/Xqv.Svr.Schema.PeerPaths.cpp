/*
 * Turns a path named by a peer into the canonical path the server works with, or raises. The check
 * compares canonical strings, so links and ".." steps are resolved before it, in the folder and in
 * the peer's path alike. The process-wide folder sits behind a mutex used by its setter and
 * getter; the confinement itself works on the folder it is passed.
 */
#include "Xqv.Svr.Schema.PeerPaths.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <mutex>

namespace {
std::mutex& FolderLock() {
  static std::mutex m;
  return m;
}
QString& Folder() {
  static QString f;
  return f;
}

[[noreturn]] void Refuse(const QString& aPeerPath) {
  throw EXqvSvrPathOutsideProjectFolderException(
      XqvTr("The path \"%s\" is outside the server's project folder and cannot be used."), {aPeerPath});
}

// lstat: true also for a link whose target is missing.
bool EntryExists(const QString& aPath) {
  struct stat st;
  return ::lstat(QFile::encodeName(aPath).constData(), &st) == 0;
}

bool IsInside(const QString& aCanonical, const QString& aFolder, bool doAllowFolderItself) {
  if (aCanonical.isEmpty()) return false;
  if (aCanonical == aFolder) return doAllowFolderItself;
  // The closing slash keeps siblings out: with the folder /srv/p, the path /srv/pq/a starts with
  // /srv/p but not with /srv/p/.
  const QString prefix = aFolder.endsWith(QLatin1Char('/')) ? aFolder : aFolder + QLatin1Char('/');
  return aCanonical.startsWith(prefix);
}
}  // namespace

void XqvSvrSetPeerProjectFolder(const QString& aFolder) {
  std::lock_guard<std::mutex> g(FolderLock());
  Folder() = aFolder;
}

QString XqvSvrPeerProjectFolder() {
  std::lock_guard<std::mutex> g(FolderLock());
  return Folder();
}

QString XqvSvrConfinePeerPath(const QString& aFolder, const QString& aPeerPath, TXqvSvrPeerPathKind aKind) {
  const QString given = aPeerPath.trimmed();
  if (given.isEmpty() && aKind == TXqvSvrPeerPathKind::File) return given;
  if (given.isEmpty()) Refuse(aPeerPath);
  if (given.contains(QChar(0)) || aFolder.isEmpty()) Refuse(aPeerPath);
  const QString folder = QFileInfo(aFolder).canonicalFilePath();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) Refuse(aPeerPath);
  const QString path = QDir::isAbsolutePath(given) ? given : folder + QLatin1Char('/') + given;
  const bool isFolder = aKind == TXqvSvrPeerPathKind::Folder;
  if (EntryExists(path)) {
    // Links followed; a dangling link has no canonical path and is refused
    // (writing through it would create its target wherever it points).
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!IsInside(canonical, folder, isFolder)) Refuse(aPeerPath);
    return canonical;
  }
  if (isFolder) Refuse(aPeerPath);
  const QFileInfo info(path);
  const QString name = info.fileName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) Refuse(aPeerPath);
  // A file still to be written has no canonical path, so its parent is resolved instead. With the
  // folder /srv/p and an existing sub, "sub/../a" gives the parent /srv/p and the result /srv/p/a;
  // a missing parent resolves to an empty string and is refused.
  const QString parent = QFileInfo(info.path()).canonicalFilePath();
  if (!IsInside(parent, folder, true)) Refuse(aPeerPath);
  return parent + QLatin1Char('/') + name;
}
