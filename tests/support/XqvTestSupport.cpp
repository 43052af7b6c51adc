/*
 * Gives the tests scratch folders, child processes, tool checks and a way to drop root's rights
 * for a scope. The configparser reader, the linkchecker run and the package unpacker build an
 * argument list, hand it to runProcess and judge the ProcessResult it returns. The rights guard
 * changes the effective user and group of the whole process, so code that asks geteuid(), such as
 * the linkchecker run, takes another branch while a guard holds.
 */
#include "XqvTestSupport.h"

#include "Xqv.RemoveTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUuid>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace xqvtest {

TempDir::TempDir(const QString& aParent) {
  FPath = (aParent.isEmpty() ? QDir::tempPath() : aParent) + QStringLiteral("/xqvtest-") +
          QUuid::createUuid().toString(QUuid::Id128);
  QDir().mkpath(FPath);
}

TempDir::~TempDir() {
  // Byte for byte: an archive unpacked with names that are no text in the
  // locale, or a folder a test made unreadable, goes as well.
  if (!FPath.isEmpty()) XqvRemoveTree(QFile::encodeName(FPath));
}

// File and section go to python as arguments, so they need no quoting inside the script. Keys of a
// DEFAULT section appear among the values too. A file python cannot open gives an empty map,
// because configparser skips it without an error; one it cannot parse ends python with a non-zero
// code.
QMap<QString, QString> configParserSection(const QString& aFile, const QString& aSection) {
  const ProcessResult r = runProcess(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import configparser,sys\n"
                      "p=configparser.ConfigParser(interpolation=None)\np.optionxform=str\n"
                      "p.read(sys.argv[1],encoding='utf-8')\n"
                      "s=sys.argv[2]\n"
                      "[print(k+'='+v) for k,v in (p[s].items() if p.has_section(s) else [])]\n"),
       aFile, aSection});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  QMap<QString, QString> values;
  for (const QByteArray& line : r.out.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    // Splits at the first '=', so a=b=c gives key a and value b=c. The empty piece after the last
    // newline is dropped.
    if (eq > 0) values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
  }
  return values;
}

ProcessResult runProcess(const QString& aProgram, const QStringList& aArgs,
                         const QByteArray& aInput, int aTimeoutMs,
                         const QStringList& aExtraEnv, bool doServeEvents) {
  ProcessResult r;
  QProcess p;
  if (!aExtraEnv.isEmpty()) {
    // Setting an environment replaces the inherited one as a whole, so the extra entries are laid
    // over a copy of it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : aExtraEnv) {
      const qsizetype eq = kv.indexOf(QLatin1Char('='));
      if (eq > 0) env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
  }
  p.start(aProgram, aArgs);
  r.started = p.waitForStarted(10000);
  if (!r.started) return r;
  if (!aInput.isEmpty()) p.write(aInput);
  // Marks the end of input; a program that reads stdin to its end would otherwise wait until the
  // timeout.
  p.closeWriteChannel();
  bool finished = false;
  if (doServeEvents) {
    QElapsedTimer t;
    t.start();
    while (!finished && t.elapsed() < aTimeoutMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      // waitForFinished also answers false when the process has already ended, which processEvents
      // may have noticed first, so the state is asked as well.
      finished = p.waitForFinished(10) || p.state() == QProcess::NotRunning;
    }
  } else {
    finished = p.waitForFinished(aTimeoutMs);
  }
  if (!finished) {
    // A killed program counts as a crash, so a timeout comes back as exitCode -1 with started true
    // and the output so far.
    p.kill();
    p.waitForFinished();
  }
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

bool haveTool(const QString& aProgram) {
  return !QStandardPaths::findExecutable(aProgram).isEmpty();
}

namespace {

// lstat and lchown act on a symbolic link itself, so a link changes owner while its target stays
// untouched, and the walk does not follow it out of the tree.
void ChownTree(const QByteArray& aPath, uid_t aUid, gid_t aGid) {
  struct stat st;
  if (::lstat(aPath.constData(), &st) != 0) return;
  if (::lchown(aPath.constData(), aUid, aGid) != 0) return;
  if (!S_ISDIR(st.st_mode)) return;
  if (DIR* d = ::opendir(aPath.constData())) {
    QList<QByteArray> names;
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.append(e->d_name);
    ::closedir(d);
    for (const QByteArray& n : names) ChownTree(aPath + '/' + n, aUid, aGid);
  }
}

}  // namespace

TUnprivileged::TUnprivileged(const QStringList& aTreesToHandOver) {
  if (::geteuid() != 0) return;
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) {
    FError = QStringLiteral("running as root and there is no user \"nobody\"");
    return;
  }
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  // Must come before the change of user, since giving files away takes root's rights.
  for (const QString& tree : aTreesToHandOver) ChownTree(QFile::encodeName(tree), uid, gid);
  // Group before user: once the effective user is "nobody", the process may no longer pick its
  // group freely. Only the effective ids change, which leaves the way back to root open.
  if (::setegid(gid) != 0 || ::seteuid(uid) != 0) {
    FError = QStringLiteral("cannot become \"nobody\": %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // When only the user change failed, the group has already moved and is put back, so that later
    // tests do not run half changed.
    if (::setegid(0) != 0) std::abort();
    return;
  }
  FDropped = true;
}

void TUnprivileged::HandOver(const QString& aTree) {
  if (::geteuid() != 0) return;
  if (const passwd* pw = ::getpwnam("nobody")) ChownTree(QFile::encodeName(aTree), pw->pw_uid, pw->pw_gid);
}

// Reverses the constructor's order: the user first, so that the group is set with root's rights.
TUnprivileged::~TUnprivileged() {
  // Back to root: the tests after this one expect it (and the user's
  // capabilities return with the effective user).
  if (FDropped && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
}

namespace {

// Whether a user that owns nothing on the way (such as "nobody") may walk
// down to aPath.
bool OthersCanReach(const QString& aPath) {
  QString path = QDir::cleanPath(QFileInfo(aPath).absoluteFilePath());
  // Checks the path itself and each folder above it: for /tmp/a that is /tmp/a, /tmp and then /,
  // where the loop has to stop.
  while (true) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    if (path == QLatin1String("/")) return true;
    path = QFileInfo(path).path();
  }
}

// Copies the tree aFrom into the existing folder aTo, readable by everyone.
bool CopyTreeReadableByAll(const QString& aFrom, const QString& aTo) {
  // Set explicitly because the umask may have taken bits away when the folder was made; the
  // recursion does the same for subfolders.
  if (::chmod(QFile::encodeName(aTo).constData(), 0755) != 0) return false;
  const QDir from(aFrom);
  for (const QFileInfo& fi : from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString to = aTo + QLatin1Char('/') + fi.fileName();
    if (fi.isDir()) {
      if (!QDir().mkdir(to) || !CopyTreeReadableByAll(fi.filePath(), to)) return false;
    } else if (!QFile::copy(fi.filePath(), to) || ::chmod(QFile::encodeName(to).constData(), 0644) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

ProcessResult runLinkchecker(const QString& aStartPage, bool doCheckAnchors, const QStringList& anExtraArgs,
                             int aTimeoutMs) {
  TempDir work;  // its settings and its home
  const QString config = work.file(QStringLiteral("linkcheckerrc"));
  writeFile(config, doCheckAnchors ? "[checking]\nthreads=1\n[AnchorCheck]\n" : "[checking]\nthreads=1\n");
  QString start = QFileInfo(aStartPage).absoluteFilePath();
  std::unique_ptr<TempDir> copy;
  if (::geteuid() == 0) {
    // linkchecker gives up root for "nobody" before it reads a page.
    const QString parent = OthersCanReach(QDir::tempPath()) ? QDir::tempPath() : QStringLiteral("/tmp");
    copy = std::make_unique<TempDir>(parent);
    // Only the start page's own folder is copied, so local links must lead to files inside it.
    if (!CopyTreeReadableByAll(QFileInfo(start).path(), copy->path())) {
      ProcessResult failed;
      failed.err = "cannot copy " + QFile::encodeName(QFileInfo(start).path()) + " for linkchecker";
      return failed;
    }
    start = copy->file(QFileInfo(start).fileName());
  }
  return runProcess(QStringLiteral("linkchecker"),
                    QStringList{QStringLiteral("-f"), config, QStringLiteral("--no-status")} + anExtraArgs + QStringList{start},
                    {}, aTimeoutMs, {QStringLiteral("HOME=") + work.path()});
}

bool isCi() { return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

// ADD_FAILURE does not end the test, so the caller still has to act on a false answer.
bool useTool(const QString& aProgram) {
  if (haveTool(aProgram)) return true;
  if (isCi()) ADD_FAILURE() << qPrintable(aProgram) << " is missing (CI=true: the install script installs it)";
  return false;
}

QString unpackTestPackage(const QString& aPackage, const QString& aFolder) {
  const QString dir = qEnvironmentVariableIsSet("XQV_TEST_PACKAGES") ? qEnvironmentVariable("XQV_TEST_PACKAGES")
                                                                    : QStringLiteral("/usr/local/share/xqv/test-packages");
  // The underscore ends the package name, so foo does not match foo-data_1.0_all.deb. Of several
  // matches the last by name is unpacked, in text order: foo_1.9 comes after foo_1.10.
  const QStringList debs = QDir(dir).entryList({aPackage + QStringLiteral("_*.deb")}, QDir::Files, QDir::Name);
  if (debs.isEmpty() || !useTool(QStringLiteral("dpkg-deb"))) {
    if (isCi()) ADD_FAILURE() << qPrintable(aPackage) << " was not fetched into " << qPrintable(dir)
                              << " (CI=true: the install script fetches it)";
    return {};
  }
  QDir().mkpath(aFolder);
  const ProcessResult r = runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), QDir(dir).filePath(debs.last()), aFolder});
  if (r.exitCode != 0) {
    ADD_FAILURE() << "dpkg-deb could not unpack " << qPrintable(debs.last()) << ": " << r.err.constData();
    return {};
  }
  return aFolder;
}

QByteArray readFile(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void writeFile(const QString& aPath, const QByteArray& aData) {
  QFile f(aPath);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(aData);
}

QString binDir() {
  const QByteArray env = qgetenv("XQV_BIN_DIR");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
#ifdef XQV_BIN_DIR
  return QStringLiteral(XQV_BIN_DIR);
#else
  return QString();
#endif
}

QString sampleProject() { return QDir(binDir() + QStringLiteral("/../sample")).absoluteFilePath(QStringLiteral("sample.xqv")); }

QString copySample(const QString& aFolder) {
  const QString from = sampleProject();
  const QString to = QDir(aFolder).absoluteFilePath(QStringLiteral("sample.xqv"));
  // QFile::copy does not overwrite, so a second copy into the same folder answers empty.
  if (!QFileInfo(from).isFile() || !QDir().mkpath(aFolder) || !QFile::copy(from, to)) return {};
  return to;
}

}  // namespace xqvtest
