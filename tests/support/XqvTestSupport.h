#pragma once
// Small helpers shared by the tests: a scratch folder per test, running a
// command-line tool with an argument list, and reading files.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace xqvtest {

// A fresh folder under the system temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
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

// Runs a program with an argument list (never through a shell).
ProcessResult runProcess(const QString& aProgram, const QStringList& aArgs,
                         const QByteArray& aInput = {}, int aTimeoutMs = 60000,
                         const QStringList& aExtraEnv = {});

// True when the program is on PATH.
bool haveTool(const QString& aProgram);

QByteArray readFile(const QString& aPath);
void writeFile(const QString& aPath, const QByteArray& aData);

// The folder that holds xqv10 and libxqv10lsvr.so in the build tree.
QString binDir();

}  // namespace xqvtest
