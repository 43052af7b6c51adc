#include "Xqv.Services.Files.h"

#include "Xqv.RemoveTree.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Xqv.SysUtils.h"

namespace {

QString WithDelimiter(const QString& aPath) {
  return aPath.endsWith(QLatin1Char('/')) ? aPath : aPath + QLatin1Char('/');
}

QString WithoutDelimiter(QString aPath) {
  while (aPath.size() > 1 && aPath.endsWith(QLatin1Char('/'))) aPath.chop(1);
  return aPath;
}

QByteArray Native(const QString& aPath) { return QFile::encodeName(aPath); }

QString SystemMessage(int aErrno) { return QString::fromLocal8Bit(std::strerror(aErrno)); }

QString NewGuidDigits() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }


// The path as the file system sees it: absolute, with the links and the "."
// and ".." steps of every folder on the way resolved. The last step is
// resolved too when doFollowLast is set or when it is "." or ".."; otherwise a
// link named last stays the link (deleting it leaves its target alone). Empty
// when the folders on the way do not exist.
QString ResolvedPath(const QString& aPath, bool doFollowLast) {
  QString p = aPath;
  if (!p.startsWith(QLatin1Char('/'))) p = QDir::currentPath() + QLatin1Char('/') + p;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  auto real = [](const QString& aWhole) {
    char buffer[PATH_MAX];
    if (!::realpath(Native(aWhole).constData(), buffer)) return QString();
    return QFile::decodeName(buffer);
  };
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
  const QString last = p.mid(slash + 1);
  if (doFollowLast || last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")) return real(p);
  QString parent = real(slash == 0 ? QStringLiteral("/") : p.left(slash));
  if (parent.isEmpty()) return QString();
  return (parent == QLatin1String("/") ? parent : parent + QLatin1Char('/')) + last;
}

// The home folder as given and as resolved (HOME, then the account's entry).
QStringList HomeFolders() {
  QStringList homes;
  QStringList given = {QDir::homePath()};
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) given.append(QFile::decodeName(pw->pw_dir));
  for (const QString& h : given) {
    if (h.isEmpty()) continue;
    homes.append(QDir::cleanPath(h));
    const QString resolved = ResolvedPath(h, true);
    if (!resolved.isEmpty()) homes.append(resolved);
  }
  return homes;
}

// A deletion is refused for nothing, the file-system root, the home folder
// and every folder that holds it, once links and ".." are resolved ("/tmp/..",
// "/." or a link to the home folder are what they point to). aResolved is the
// resolved path of a deletable one (empty when its folders do not exist).
bool IsDeletablePath(const QString& aPath, bool doFollowLast, QString* aResolved = nullptr) {
  if (aPath.trimmed().isEmpty()) return false;
  const QString resolved = ResolvedPath(aPath, doFollowLast);
  if (aResolved) *aResolved = resolved;
  if (resolved.isEmpty()) return true;  // nothing there to delete
  if (resolved == QLatin1String("/")) return false;
  for (const QString& home : HomeFolders()) {
    if (home == resolved || home.startsWith(resolved + QLatin1Char('/'))) return false;
  }
  return true;
}

QRegularExpression MaskRegex(const QString& aMask) {
  if (aMask.isEmpty()) return QRegularExpression();  // matches no name (see MaskMatches)
  return QRegularExpression(QRegularExpression::wildcardToRegularExpression(aMask),
                            QRegularExpression::CaseInsensitiveOption);
}

bool MaskMatches(const QRegularExpression& aRx, const QString& aName) {
  return !aRx.pattern().isEmpty() && aRx.isValid() && aRx.match(aName).hasMatch();
}

// Entries of a folder (hidden ones and broken links included) in the order
// the file system gives them.
QFileInfoList RawEntries(const QString& aDir) {
  QFileInfoList list;
  QDirIterator it(aDir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    list.append(it.fileInfo());
  }
  return list;
}

void CollectFiles(const QString& aPath, const QList<QRegularExpression>& aMasks, bool doRecursive,
                  QStringList& aResult) {
  const QString dir = WithDelimiter(aPath);
  for (const QFileInfo& fi : RawEntries(aPath)) {
    if (fi.isDir()) {
      // Linked folders are not descended into: a link loop would never end.
      if (doRecursive && !fi.isSymLink()) CollectFiles(dir + fi.fileName(), aMasks, true, aResult);
      continue;
    }
    for (const QRegularExpression& rx : aMasks) {
      if (MaskMatches(rx, fi.fileName())) {
        aResult.append(dir + fi.fileName());
        break;
      }
    }
  }
}

// Creates a file with a fresh name in the folder and removes it again.
bool ProbeWritable(const QString& aDirectory) {
  const QByteArray probe = Native(WithDelimiter(aDirectory) + NewGuidDigits());
  const int fd = ::open(probe.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.constData());
  return true;
}

TXqvDirectoryInfo ComputeDirectoryInfo(const QString& aDirectory, bool doCheckIfWritable) {
  TXqvDirectoryInfo info;
  try {
    const QFileInfo fi(aDirectory);
    info.Exists = fi.isDir();
    if (!info.Exists) return info;
    info.Attributes.Include(TXqvFileAttribute::Directory);
    if (fi.isSymLink()) {
      info.Attributes.Include(TXqvFileAttribute::SymbolicLink);
      info.Attributes.Include(TXqvFileAttribute::ReparsePoint);
    }
    if (fi.fileName().startsWith(QLatin1Char('.'))) info.Attributes.Include(TXqvFileAttribute::Hidden);
    if (!(fi.permissions() & QFileDevice::WriteOwner)) info.Attributes.Include(TXqvFileAttribute::ReadOnly);
    DIR* d = ::opendir(Native(aDirectory).constData());
    if (!d) throw EInOutError(SystemMessage(errno));
    bool empty = true;
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        empty = false;
        break;
      }
    }
    ::closedir(d);
    info.IsEmpty = empty;
    if (doCheckIfWritable) info.IsWritable = ProbeWritable(aDirectory);
  } catch (const Exception& e) {
    info.Error = e.Message();
  } catch (const std::exception& e) {
    info.Error = QString::fromUtf8(e.what());
  }
  return info;
}

// A sub-path below one of our temporary folders: plain names joined by "/";
// empty, "." and ".." steps are dropped so that the result stays inside.
QString CleanSubPath(const QString& aSubPath) {
  QStringList parts;
  for (const QString& p : aSubPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (p != QLatin1String(".") && p != QLatin1String("..")) parts.append(p);
  }
  return parts.join(QLatin1Char('/'));
}

QString TempPathBelow(const QString& aRoot, const QString& aSubPath) {
  QString path = aRoot;
  const QString sub = CleanSubPath(aSubPath);
  if (!sub.isEmpty()) path += sub + QLatin1Char('/');
  QDir().mkpath(path);
  return path;
}

// Every tree holds this file, locked (flock) by the owning instance for as
// long as it lives; the kernel drops the lock when the process ends in any way.
constexpr char kOwnerMarker[] = ".owner";

bool IsTreeName(const char* aName) {
  if (std::strlen(aName) != 32) return false;
  for (const char* c = aName; *c; ++c)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'F'))) return false;
  return true;
}

// Creates the locked marker of a new tree. It is locked under a name no
// scanner looks at and then renamed, so no other process can take it for the
// marker of a dead owner before it is locked. The descriptor (-1 on failure).
int CreateOwnerMarker(const QString& aBase) {
  const QByteArray fresh = Native(aBase + QLatin1String(kOwnerMarker) + QLatin1String(".new"));
  const int fd = ::open(fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::rename(fresh.constData(), Native(aBase + QLatin1String(kOwnerMarker)).constData()) != 0) {
    ::close(fd);
    ::unlink(fresh.constData());
    return -1;
  }
  return fd;
}

// Removes the trees in aRoot that processes of this user left behind: named
// as trees are named, owned by the user, real folders (not links), with a
// marker that nobody holds locked any more. Trees without a marker may
// belong to something else and are left alone.
void RemoveStaleTrees(const QByteArray& root) {
  DIR* d = ::opendir(root.constData());
  if (!d) return;
  std::vector<QByteArray> names;
  while (dirent* e = ::readdir(d))
    if (IsTreeName(e->d_name)) names.emplace_back(e->d_name);
  ::closedir(d);
  const uid_t me = ::geteuid();
  for (const QByteArray& name : names) {
    const QByteArray tree = root + '/' + name;
    struct stat st;
    if (::lstat(tree.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) continue;
    const QByteArray marker = tree + '/' + kOwnerMarker;
    const int fd = ::open(marker.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat ms;
    if (::fstat(fd, &ms) == 0 && S_ISREG(ms.st_mode) && ms.st_uid == me && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      // The lock is held until the tree is gone, and the marker goes last:
      // a sweep cut short by the end of its process leaves a tree that the
      // next one still knows for a stale one.
      XqvRemoveTree(tree, kOwnerMarker);
    ::close(fd);
  }
}

bool MakePrivateDir(const QString& aPath) {
  if (::mkdir(Native(aPath).constData(), 0700) == 0) return true;
  return errno == EEXIST && QFileInfo(aPath).isDir();
}

std::mutex& PresenterLock() {
  static std::mutex m;
  return m;
}
TXqvFatalErrorPresenter& Presenter() {
  static TXqvFatalErrorPresenter p = [](const QString& aMessage) {
    std::fputs(aMessage.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
  };
  return p;
}

// Moves the item to the desktop's trash. The trash lives in the user's data
// folder, which is made first: without it Qt's trash "succeeds" by moving the
// item into "files/" below the current folder, which is put right again.
bool MoveToTrash(const QString& aPath) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty()) QDir().mkpath(data);
  QString inTrash;
  if (!QFile::moveToTrash(aPath, &inTrash)) return false;
  if (QFileInfo(inTrash).isAbsolute()) return true;
  QFile::rename(inTrash, aPath);
  return false;
}

// The recently-used list of the desktop (XBEL, freedesktop.org). The file is
// rewritten atomically with the entry for aUri moved to the end; a file that
// cannot be parsed is left alone. Entries of project files that no longer
// exist are dropped on the way, so the list does not grow without end with
// projects that were deleted (copies, backups, temporary projects).
const QLatin1String kBookmarkNs("http://www.freedesktop.org/standards/desktop-bookmarks");
const QLatin1String kMimeNs("http://www.freedesktop.org/standards/shared-mime-info");

void WriteBookmark(QXmlStreamWriter& w, const QString& aUri, const QString& aNow, const QString& anAdded) {
  w.writeStartElement(QStringLiteral("bookmark"));
  w.writeAttribute(QStringLiteral("href"), aUri);
  w.writeAttribute(QStringLiteral("added"), anAdded.isEmpty() ? aNow : anAdded);
  w.writeAttribute(QStringLiteral("modified"), aNow);
  w.writeAttribute(QStringLiteral("visited"), aNow);
  w.writeStartElement(QStringLiteral("info"));
  w.writeStartElement(QStringLiteral("metadata"));
  w.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
  w.writeEmptyElement(kMimeNs, QStringLiteral("mime-type"));
  w.writeAttribute(QStringLiteral("type"), QStringLiteral("application/octet-stream"));
  w.writeStartElement(kBookmarkNs, QStringLiteral("applications"));
  w.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
  w.writeAttribute(QStringLiteral("name"), QStringLiteral("Scrivane"));
  w.writeAttribute(QStringLiteral("exec"), QStringLiteral("'xqv10 %u'"));
  w.writeAttribute(QStringLiteral("modified"), aNow);
  w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
  w.writeEndElement();  // applications
  w.writeEndElement();  // metadata
  w.writeEndElement();  // info
  w.writeEndElement();  // bookmark
}

// Replaces the file atomically (a new file renamed over it, keeping the
// old one's permissions) without waiting for the disk: the list is a
// convenience that desktop programs rewrite all the time, and the wait for
// the disk cost a short console run more than all the rest it writes.
void ReplaceWithoutSync(const QString& aFileName, const QByteArray& aData) {
  const QByteArray target = Native(aFileName);
  QByteArray fresh = target + ".XXXXXX";
  const int fd = ::mkstemp(fresh.data());
  if (fd < 0) return;
  struct stat st;
  if (::stat(target.constData(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  qsizetype done = 0;
  while (done < aData.size()) {
    const ssize_t n = ::write(fd, aData.constData() + done, size_t(aData.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  const bool written = ::close(fd) == 0 && done == aData.size();
  if (!written || ::rename(fresh.constData(), target.constData()) != 0) ::unlink(fresh.constData());
}

// Runs beside the caller: raises nothing, and the data folder is the one
// the caller saw.
void AddToRecentlyUsed(const QString& dir, const QString& aUri) noexcept try {
  QDir().mkpath(dir);
  const QString fileName = dir + QStringLiteral("/recently-used.xbel");
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

  QByteArray old;
  {
    QFile f(fileName);
    if (f.exists() && f.open(QIODevice::ReadOnly)) old = f.readAll();
  }
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  if (old.trimmed().isEmpty()) {
    w.writeStartDocument();
    w.writeNamespace(kBookmarkNs, QStringLiteral("bookmark"));
    w.writeNamespace(kMimeNs, QStringLiteral("mime"));
    w.writeStartElement(QStringLiteral("xbel"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    WriteBookmark(w, aUri, now, QString());
    w.writeEndElement();
    w.writeEndDocument();
  } else {
    QXmlStreamReader r(old);
    int depth = 0;
    int skipDepth = -1;  // depth of the old entry for aUri being dropped
    QString added;       // when the old entry was first added
    while (!r.atEnd()) {
      r.readNext();
      if (r.hasError()) return;
      if (r.isStartElement()) {
        ++depth;
        if (skipDepth < 0 && depth == 2 && r.name() == QLatin1String("bookmark")) {
          const QString href = r.attributes().value(QLatin1String("href")).toString();
          if (href == aUri) {
            skipDepth = depth;
            added = r.attributes().value(QLatin1String("added")).toString();
          } else if (href.endsWith(QLatin1String(".xqv"), Qt::CaseInsensitive)) {
            const QUrl url(href);
            if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) skipDepth = depth;
          }
        }
      }
      const bool skipping = skipDepth >= 0;
      if (r.isEndElement()) {
        if (depth == 1 && !skipping) WriteBookmark(w, aUri, now, added);
        if (skipDepth == depth) skipDepth = -1;
        --depth;
      }
      if (!skipping && !r.isWhitespace()) w.writeCurrentToken(r);
    }
    if (r.hasError()) return;
  }
  ReplaceWithoutSync(fileName, out);
} catch (...) {
  // The list is a convenience; a failure changes nothing else.
}

}  // namespace

class TXqvServiceFiles::TBackground {
 public:
  explicit TBackground(std::function<void()> aWork) : FThread(std::move(aWork)) {}
  ~TBackground() { FThread.join(); }

 private:
  std::thread FThread;
};

// One update after the other, in the order they were asked for.
class TXqvServiceFiles::TRecentDocs {
 public:
  void Add(const QString& aDataFolder, const QString& aUri) {
    std::lock_guard<std::mutex> g(FLock);
    FLast.reset();
    try {
      FLast = std::make_unique<TBackground>([aDataFolder, aUri] { AddToRecentlyUsed(aDataFolder, aUri); });
    } catch (const std::system_error&) {
      AddToRecentlyUsed(aDataFolder, aUri);  // no thread to be had: the update runs here
    }
  }
  void Wait() {
    std::lock_guard<std::mutex> g(FLock);
    FLast.reset();
  }

 private:
  std::mutex FLock;
  std::unique_ptr<TBackground> FLast;
};

TXqvFatalErrorPresenter SetFatalErrorPresenter(TXqvFatalErrorPresenter aPresenter) {
  std::lock_guard<std::mutex> g(PresenterLock());
  TXqvFatalErrorPresenter old = std::move(Presenter());
  Presenter() = std::move(aPresenter);
  return old;
}

bool XqvIsDeletablePath(const QString& aPath, bool doFollowLast) { return IsDeletablePath(aPath, doFollowLast); }

bool XqvMatchesMask(const QString& aFileName, const QString& aMask) {
  return MaskMatches(MaskRegex(aMask), aFileName);
}

TXqvServiceFiles::TXqvServiceFiles() : FRecentDocs(std::make_unique<TRecentDocs>()) {
  // Qt answers an empty path when TMPDIR names no existing folder; the
  // message then shows what TMPDIR says.
  QString root = QDir::tempPath();
  if (root.isEmpty()) root = qEnvironmentVariable("TMPDIR");
  try {
    CreateTree(root);
  } catch (...) {
    const QString message =
        Format(XqvTr("Unable to create or access the operating system's temporary directory \"%s\". Make "
                     "sure that this directory is available and writable."),
               {QDir::toNativeSeparators(root)}) +
        QStringLiteral("\n\n") + XqvTr("Error details:") + QLatin1Char('\n') +
        XqvExceptionMessage(std::current_exception());
    {
      std::lock_guard<std::mutex> g(PresenterLock());
      if (Presenter()) Presenter()(message);
    }
    std::fflush(nullptr);
    // Nothing else can run without the temporary tree; end at once, without
    // running destructors of half-built services.
    std::_Exit(XqvExitCodeNoTempFolder);
  }
}

TXqvServiceFiles::TXqvServiceFiles(const QString& aTempRoot) : FRecentDocs(std::make_unique<TRecentDocs>()) {
  CreateTree(aTempRoot);
}

void TXqvServiceFiles::CreateTree(const QString& aTempRoot) {
  // The temporary folder itself belongs to the system: it must exist, only
  // our own tree inside it is created (mode 0700, private to the user).
  if (aTempRoot.trimmed().isEmpty()) throw EInOutError(XqvTr("Unable to create directory"));
  const QString root = WithDelimiter(QDir::cleanPath(aTempRoot));
  FTempPathBase = root + NewGuidDigits() + QLatin1Char('/');
  FTempPathSession = FTempPathBase + QStringLiteral("session/");
  FTempPathVolatile = FTempPathBase + QStringLiteral("volatile/");
  const QString failure = XqvTr("Unable to create directory");
  if (!QFileInfo(root).isDir() || !MakePrivateDir(FTempPathBase)) {
    FTempPathBase.clear();
    throw EInOutError(failure);
  }
  FOwnerMarker = CreateOwnerMarker(FTempPathBase);
  if (FOwnerMarker < 0 || !MakePrivateDir(FTempPathSession) || !MakePrivateDir(FTempPathVolatile)) {
    XqvRemoveTree(Native(WithoutDelimiter(FTempPathBase)));
    if (FOwnerMarker >= 0) ::close(std::exchange(FOwnerMarker, -1));
    FTempPathBase.clear();
    throw EInOutError(failure);
  }
  // Our own tree is made (and locked) first, so that two processes starting
  // together never take each other's for a stale one.
  const QByteArray nativeRoot = Native(WithoutDelimiter(root));
  try {
    FSweep = std::make_unique<TBackground>([nativeRoot] { RemoveStaleTrees(nativeRoot); });
  } catch (const std::system_error&) {
    RemoveStaleTrees(nativeRoot);  // no thread to be had: the sweep runs here
  }
}

TXqvServiceFiles::~TXqvServiceFiles() {
  FRecentDocs.reset();
  FSweep.reset();
  // The marker is unlocked only once the tree is gone.
  if (!FTempPathBase.isEmpty()) XqvRemoveTree(Native(WithoutDelimiter(FTempPathBase)));
  if (FOwnerMarker >= 0) ::close(FOwnerMarker);
}

void TXqvServiceFiles::AddFilePathToRecentDocs(const QString& aFilePath) {
  try {
    const QString trimmed = aFilePath.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("\\\\")) || trimmed.startsWith(QLatin1String("//")))
      return;
    const QFileInfo fi(trimmed);
    if (!fi.isFile()) return;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty()) return;
    FRecentDocs->Add(dir, QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded));
  } catch (...) {
    // The recent-documents list is a convenience; a failure changes nothing else.
  }
}

void TXqvServiceFiles::WaitForRecentDocs() { FRecentDocs->Wait(); }

bool TXqvServiceFiles::DeleteDirectoryContent(const QString& Path, bool doSendToRecycleBin) {
  try {
    // The content of the folder a link names is what would go, so the guard
    // looks at the folder itself.
    QString resolved;
    if (!IsDeletablePath(Path, true, &resolved)) return false;
    if (resolved.isEmpty()) return true;  // no folder, nothing to delete
    struct stat st;
    if (::stat(Native(resolved).constData(), &st) != 0) return true;
    if (!S_ISDIR(st.st_mode)) return false;
    DIR* d = ::opendir(Native(resolved).constData());
    if (!d) return false;
    ::closedir(d);
    const QString dir = WithDelimiter(resolved);
    bool ok = true;
    for (const QFileInfo& fi : RawEntries(dir)) {
      const bool gone = fi.isDir() && !fi.isSymLink() ? DeleteDirectory(dir + fi.fileName(), doSendToRecycleBin)
                                                      : DeleteFile(dir + fi.fileName(), doSendToRecycleBin);
      ok = gone && ok;
    }
    return ok;
  } catch (...) {
    return false;
  }
}

bool TXqvServiceFiles::DeleteFile(const QString& Path, bool doSendToRecycleBin) {
  if (doSendToRecycleBin) return DeleteFileOrDirectory(Path, true);
  try {
    const QByteArray p = Native(WithoutDelimiter(Path));
    struct stat st;
    if (Path.isEmpty() || ::lstat(p.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(p.constData()) == 0;
  } catch (...) {
    return false;
  }
}

bool TXqvServiceFiles::DeleteDirectory(const QString& Path, bool doSendToRecycleBin) {
  return DeleteFileOrDirectory(Path, doSendToRecycleBin);
}

bool TXqvServiceFiles::DeleteFileOrDirectory(const QString& Path, bool doSendToRecycleBin) {
  try {
    QString p;
    if (!IsDeletablePath(Path, false, &p) || p.isEmpty()) return false;
    struct stat st;
    if (::lstat(Native(p).constData(), &st) != 0) return false;
    if (doSendToRecycleBin) return MoveToTrash(p);
    return XqvRemoveTree(Native(p));
  } catch (...) {
    return false;
  }
}

QStringList TXqvServiceFiles::Directory_GetFiles(const QString& Path, const QString& Masks, bool doRecursive) {
  if (Path.isEmpty()) throw EArgumentException(XqvTr("The path is empty"));
  if (Path.contains(QChar(0))) throw EArgumentException(XqvTr("The path holds invalid characters"));
  if (!QFileInfo(Path).isDir())
    throw EInOutError(Format(XqvTr("The directory \"%s\" does not exist"), {Path}));
  QList<QRegularExpression> masks;
  for (const QString& m : Masks.split(QLatin1Char(';'), Qt::KeepEmptyParts)) masks.append(MaskRegex(m));
  QStringList result;
  CollectFiles(Path, masks, doRecursive, result);
  return result;
}

QString TXqvServiceFiles::FindFirstFileMatching(const QString& aPath, const QString& aMask) {
  const QString dir = WithDelimiter(aPath);
  const QRegularExpression rx = MaskRegex(aMask);
  for (const QFileInfo& fi : RawEntries(dir)) {
    if (MaskMatches(rx, fi.fileName())) return dir + fi.fileName();
  }
  return QString();
}

TXqvDirectoryInfo TXqvServiceFiles::GetDirectoryInfo(const QString& aDirectory, bool doCheckIfWritable) {
  return ComputeDirectoryInfo(aDirectory, doCheckIfWritable);
}

void TXqvServiceFiles::GetDirectoryInfo_Async(const QString& aDirectory, const QString& aId, bool doCheckIfWritable,
                                              TXqvGetDirectoryInfoCallback aCallBack, bool doSynchronize) {
  if (!aCallBack) return;
  // A detached thread: the request never outlives the process, and a caller
  // that ends first is not held up by a slow folder (a network mount).
  std::thread([aDirectory, aId, doCheckIfWritable, cb = std::move(aCallBack), doSynchronize]() {
    const TXqvDirectoryInfo info = ComputeDirectoryInfo(aDirectory, doCheckIfWritable);
    QCoreApplication* app = QCoreApplication::instance();
    if (doSynchronize && app) {
      QMetaObject::invokeMethod(app, [&]() { cb(aId, info); }, Qt::BlockingQueuedConnection);
    } else {
      cb(aId, info);
    }
  }).detach();
}

bool TXqvServiceFiles::PathIsAnExistentDirectory(const QString& aPath) { return QFileInfo(aPath).isDir(); }

void TXqvServiceFiles::TempPath_CleanSession() {
  if (!FTempPathSession.isEmpty()) DeleteDirectoryContent(FTempPathSession, false);
}

void TXqvServiceFiles::TempPath_CleanVolatile() {
  if (!FTempPathVolatile.isEmpty()) DeleteDirectoryContent(FTempPathVolatile, false);
}

QString TXqvServiceFiles::TempPath_GetSession(const QString& aSubPath) {
  return TempPathBelow(FTempPathSession, aSubPath);
}

QString TXqvServiceFiles::TempPath_GetVolatile(const QString& aSubPath) {
  return TempPathBelow(FTempPathVolatile, aSubPath);
}

void RegisterServiceFiles(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvServiceFiles, TXqvServiceFiles>();
}
