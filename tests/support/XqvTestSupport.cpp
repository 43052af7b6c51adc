#include "XqvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUuid>

namespace xqvtest {

TempDir::TempDir() {
  FPath = QDir::tempPath() + QStringLiteral("/xqvtest-") +
          QUuid::createUuid().toString(QUuid::Id128);
  QDir().mkpath(FPath);
}

TempDir::~TempDir() {
  if (!FPath.isEmpty()) QDir(FPath).removeRecursively();
}

ProcessResult runProcess(const QString& aProgram, const QStringList& aArgs,
                         const QByteArray& aInput, int aTimeoutMs,
                         const QStringList& aExtraEnv) {
  ProcessResult r;
  QProcess p;
  if (!aExtraEnv.isEmpty()) {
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
  p.closeWriteChannel();
  if (!p.waitForFinished(aTimeoutMs)) {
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

}  // namespace xqvtest
