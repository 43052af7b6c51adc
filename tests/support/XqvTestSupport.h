#pragma once
// Small helpers shared by the tests: a scratch folder per test, running a
// command-line tool with an argument list, and reading files.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace xqvtest {

// A fresh folder under the system temporary folder (or under aParent),
// removed on destruction.
class TempDir {
 public:
  explicit TempDir(const QString& aParent = QString());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  QString path() const { return FPath; }
  QString file(const QString& aName) const { return FPath + QLatin1Char('/') + aName; }

 private:
  QString FPath;
};

struct ProcessResult {
  int exitCode = -1;
  bool started = false;
  QByteArray out;
  QByteArray err;
};

// Runs a program with an argument list (never through a shell). With
// doServeEvents the caller's events are handled while it waits (a program
// that asks this process for its clipboard, say).
ProcessResult runProcess(const QString& aProgram, const QStringList& aArgs,
                         const QByteArray& aInput = {}, int aTimeoutMs = 60000,
                         const QStringList& aExtraEnv = {}, bool doServeEvents = false);

// True when the program is on PATH.
bool haveTool(const QString& aProgram);

// True under CI=true: there every tool that scripts/install-deps.sh installs
// must be present, and a missing one is a failure.
bool isCi();
// haveTool for a tool that scripts/install-deps.sh installs: under CI=true a
// missing one also records a test failure, so that no check is silently left out.
bool useTool(const QString& aProgram);

// A Debian package whose files a test reads as they stand (fetched, not
// installed, by scripts/install-deps.sh: scripts/packages/documents)
// unpacked with dpkg-deb into aFolder; answers aFolder, or empty when the
// package was not fetched (under CI=true that also records a failure).
QString unpackTestPackage(const QString& aPackage, const QString& aFolder);

QByteArray readFile(const QString& aPath);
// One section of an ini file as python3's configparser reads it (keys as
// written, no interpolation); empty when the section is missing. A failing
// read records a test failure.
QMap<QString, QString> configParserSection(const QString& aFile, const QString& aSection);
void writeFile(const QString& aPath, const QByteArray& aData);

// The rest of a scope runs with the rights of the unprivileged user "nobody"
// when the tests run as root (as CI does), so that file modes apply to it:
// the effective user and group change until the guard ends, after the trees
// named are handed to that user. Run by another user it changes nothing.
class TUnprivileged {
 public:
  explicit TUnprivileged(const QStringList& aTreesToHandOver = {});
  ~TUnprivileged();
  TUnprivileged(const TUnprivileged&) = delete;
  TUnprivileged& operator=(const TUnprivileged&) = delete;
  // False (with the reason) when running as root and the rights could not be dropped.
  bool ok() const { return FError.isEmpty(); }
  // Hands a tree to "nobody" ahead of a guard (nothing unless running as root).
  static void HandOver(const QString& aTree);
  QString error() const { return FError; }

 private:
  bool FDropped = false;
  QString FError;
};

// linkchecker over the pages reached from aStartPage; outside links are not
// followed (its default), and with doCheckAnchors every "#name" is checked
// against the anchors of its page. Run as root, linkchecker reads with the
// rights of the user "nobody": the folder of aStartPage is then checked as a
// copy in a folder that user can read, so that a tree in a private home (a
// checkout under /root) is checked all the same.
ProcessResult runLinkchecker(const QString& aStartPage, bool doCheckAnchors = true,
                             const QStringList& anExtraArgs = {}, int aTimeoutMs = 120000);

// The folder that holds xqv10 and libxqv10lsvr.so in the build tree.
QString binDir();

// The sample project that the build makes (build/sample/sample.xqv).
QString sampleProject();
// Copies the built sample into aFolder (made when missing) and answers the
// copy's project file; empty when the sample is not built or the copy
// fails. Only the project file is copied (it holds its topics and pictures),
// never what a console build, a run of the program or a test left beside it.
QString copySample(const QString& aFolder);

}  // namespace xqvtest

// Skips the test when the tool is missing; under CI=true a missing tool fails
// the test instead (the install script installs every tool the tests use).
#define XQV_REQUIRE_TOOL(aTool)                   \
  GTEST_AMBIGUOUS_ELSE_BLOCKER_                   \
  if (::xqvtest::useTool(QString(aTool))) {       \
  } else                                          \
    GTEST_SKIP() << qPrintable(QString(aTool)) << " missing"
