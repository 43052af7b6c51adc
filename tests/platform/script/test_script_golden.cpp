// Golden transcripts: every fixture in golden/ is compiled and run; what it
// prints and the messages of the compile and the run must equal the
// fixture's .out file. XQV_UPDATE_GOLDEN=1 rewrites the .out files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Xqv.Script.h"
#include "XqvTestSupport.h"

namespace {

QString Transcript(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read fixture");
  QString src = QString::fromUtf8(f.readAll());
  TXqvScriptEngine engine;
  engine.SetUseHtmlFilter(aPath.endsWith(QLatin1String(".html.pas")));
  auto prog = engine.Compile(src, QFileInfo(aPath).fileName(), aPath);
  QString out;
  QString own = QFileInfo(aPath).fileName();
  auto where = [&](const TXqvScriptMessageInfo& m) {
    return m.file.isEmpty() || m.file == own ? QString() : QStringLiteral(" in ") + m.file;
  };
  for (const auto& m : prog->Messages()) out += QStringLiteral("compile ") + m.ToString() + where(m) + QLatin1Char('\n');
  if (prog->HasErrors()) return out;
  QString printed;
  auto ex = prog->BeginExecution([&](const QString& t) { printed += t; });
  bool ok = ex->RunMain();
  printed.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  out += printed;
  if (!printed.isEmpty() && !printed.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
  for (const auto& m : ex->Messages()) out += QStringLiteral("run ") + m.ToString() + where(m) + QLatin1Char('\n');
  if (!ok) out += QStringLiteral("run failed\n");
  return out;
}

}  // namespace

TEST(ScriptGolden, Fixtures) {
  QDir dir(QStringLiteral(XQV_TEST_DATA_DIR "/golden"));
  QStringList files = dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  bool update = qEnvironmentVariableIsSet("XQV_UPDATE_GOLDEN");
  // Includes and units of the fixtures are found next to the including file;
  // run from elsewhere so the current folder does not help.
  QString cwd = QDir::currentPath();
  QDir::setCurrent(QDir::tempPath());
  for (const QString& name : files) {
    if (name.startsWith(QLatin1String("unit_")) || name.startsWith(QLatin1String("inc_"))) continue;
    QString path = dir.filePath(name);
    QString got = Transcript(path);
    QString expPath = path.left(path.size() - 4) + QStringLiteral(".out");
    if (update) {
      xqvtest::writeFile(expPath, got.toUtf8());
      continue;
    }
    QString expected = QString::fromUtf8(xqvtest::readFile(expPath));
    EXPECT_EQ(got.toStdString(), expected.toStdString()) << name.toStdString();
  }
  QDir::setCurrent(cwd);
}
