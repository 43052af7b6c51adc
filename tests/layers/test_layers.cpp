// No source file includes from a layer above its own. The test reads the
// include lines of the tracked sources (git ls-files; the folders
// themselves outside a git checkout) and resolves each to the file it names
// the way the compiler finds it: relative to the including file first, else
// through the include paths, which hold every source folder (so a file name,
// with any folders written before it, names the source file that ends so).
// Includes that name no source file (Qt, the system, generated headers) are
// not ours to check.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "XqvTestSupport.h"

namespace {

// The arrows a layer must not draw: a file under From includes nothing
// under any folder of Not.
struct TForbidden {
  const char* From;
  QStringList Not;
};

const QStringList kWindowsAndShell = {"client/ui", "client/app"};

const TForbidden kForbidden[] = {
    {"platform", {"core", "server", "client"}},
    {"core", {"server", "client"}},
    {"server", {"client"}},
    {"client/api", kWindowsAndShell},
    {"client/editor", kWindowsAndShell},
    {"client/writers", kWindowsAndShell},
    {"client/scripting", kWindowsAndShell},
    {"client/generators", kWindowsAndShell},
    {"client/importers", kWindowsAndShell},
    {"client/analyzer", kWindowsAndShell},
    {"client/ai", kWindowsAndShell},
    {"client/ui", {"client/app"}},
};

const QStringList kSourceFolders = {"platform", "core", "server", "client"};

bool IsUnder(const QString& aPath, const QString& aFolder) {
  return aPath.startsWith(aFolder) && (aPath.size() == aFolder.size() || aPath.at(aFolder.size()) == QLatin1Char('/'));
}

bool IsSource(const QString& aPath) {
  return aPath.endsWith(QLatin1String(".h")) || aPath.endsWith(QLatin1String(".hpp")) ||
         aPath.endsWith(QLatin1String(".cpp")) || aPath.endsWith(QLatin1String(".c")) ||
         aPath.endsWith(QLatin1String(".inc"));
}

// The source files under aRoot, relative to it, in path order: the tracked
// ones when doAskGit and aRoot is a git checkout, else all there are.
QStringList SourceFiles(const QString& aRoot, bool doAskGit) {
  QStringList files;
  QProcess git;
  git.setWorkingDirectory(aRoot);
  if (doAskGit) git.start(QStringLiteral("git"), QStringList{"ls-files", "-z", "--"} + kSourceFolders);
  if (doAskGit && git.waitForFinished(60000) && git.exitStatus() == QProcess::NormalExit && git.exitCode() == 0) {
    for (const QByteArray& f : git.readAllStandardOutput().split('\0'))
      if (!f.isEmpty()) files << QString::fromUtf8(f);
  } else {
    for (const QString& folder : kSourceFolders) {
      QDirIterator it(aRoot + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) files << QDir(aRoot).relativeFilePath(it.next());
    }
  }
  files.removeIf([](const QString& f) { return !IsSource(f); });
  files.sort();
  return files;
}

struct TScan {
  int Resolved = 0;          // include lines that name one of the sources
  QStringList Offending;     // "file:line: #include ... (layer -> layer)"
};

TScan ScanIncludes(const QString& aRoot, bool doAskGit) {
  const QStringList files = SourceFiles(aRoot, doAskGit);
  QHash<QString, QStringList> byName;
  for (const QString& f : files) byName[QFileInfo(f).fileName()] << f;
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^">]+)[">])"));
  TScan scan;
  for (const QString& file : files) {
    QFile in(aRoot + QLatin1Char('/') + file);
    if (!in.open(QIODevice::ReadOnly)) continue;  // listed, but gone from the working tree
    const TForbidden* rule = nullptr;
    for (const TForbidden& r : kForbidden)
      if (IsUnder(file, QLatin1String(r.From)) && (!rule || qstrlen(r.From) > qstrlen(rule->From))) rule = &r;
    const QString folder = QFileInfo(file).path();
    int lineNo = 0;
    bool inComment = false;
    while (!in.atEnd()) {
      QString line = QString::fromUtf8(in.readLine());
      ++lineNo;
      // Block comments may hold include lines that are not compiled.
      if (inComment) {
        const int end = line.indexOf(QLatin1String("*/"));
        if (end < 0) continue;
        line = line.mid(end + 2);
        inComment = false;
      }
      if (const int open = line.indexOf(QLatin1String("/*")); open >= 0 && line.indexOf(QLatin1String("*/"), open) < 0) {
        inComment = true;
        line = line.left(open);
      }
      const QRegularExpressionMatch m = include.match(line);
      if (!m.hasMatch()) continue;
      const QString name = m.captured(1);
      QStringList targets;
      const QString beside = QDir::cleanPath(folder + QLatin1Char('/') + name);
      if (files.contains(beside)) {
        targets << beside;
      } else {
        for (const QString& candidate : byName.value(QFileInfo(name).fileName()))
          if (candidate == name || candidate.endsWith(QLatin1Char('/') + name)) targets << candidate;
      }
      if (targets.isEmpty()) continue;
      ++scan.Resolved;
      if (!rule) continue;
      // A name that several folders hold offends only when every one of them
      // is out of bounds (the include paths decide which one is taken).
      QString into;
      for (const QString& t : targets) {
        QString hit;
        for (const QString& f : rule->Not)
          if (IsUnder(t, f)) hit = f;
        if (hit.isEmpty()) {
          into.clear();
          break;
        }
        into = hit;
      }
      if (!into.isEmpty())
        scan.Offending << QStringLiteral("%1:%2: %3 (%4 must not include %5: %6)")
                              .arg(file)
                              .arg(lineNo)
                              .arg(line.trimmed(), QLatin1String(rule->From), into, targets.first());
    }
  }
  return scan;
}

void Write(const QString& aRoot, const QString& aFile, const QByteArray& aText) {
  const QString path = aRoot + QLatin1Char('/') + aFile;
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(aText);
}

TEST(Layers, NoSourceIncludesFromALayerItMustNotKnow) {
  const TScan scan = ScanIncludes(QStringLiteral(XQV_SOURCE_ROOT), true);
  // The tree's own include lines were read (a scan that resolves nothing
  // would pass whatever the tree holds).
  EXPECT_GT(scan.Resolved, 1000);
  EXPECT_TRUE(scan.Offending.isEmpty()) << scan.Offending.join(QLatin1Char('\n')).toStdString();
}

TEST(Layers, TheScanNamesEachOffendingLineAndOnlyThose) {
  xqvtest::TempDir root;
  const QString r = root.path();
  Write(r, "platform/base/Base.h", "#pragma once\n");
  Write(r, "core/types/Types.h", "#pragma once\n#include \"Base.h\"\n");
  Write(r, "client/app/Shell.h", "#pragma once\n");
  Write(r, "client/ui/Window.h", "#pragma once\n");
  Write(r, "client/ui/shared/Common.h", "#pragma once\n");
  Write(r, "client/ui/Window.cpp",
        "#include \"Window.h\"\n"
        "#include \"shared/Common.h\"\n"
        "#include <QWidget>\n"
        "// #include \"Shell.h\" is not an include line\n"
        "/* #include \"Shell.h\"\n"
        "   #include \"Shell.h\" */\n"
        "  #  include <Shell.h>\n");
  Write(r, "client/importers/base/Importer.cpp", "#include \"../../ui/Window.h\"\n#include \"Types.h\"\n");
  Write(r, "platform/di/Di.cpp", "#include \"Types.h\"\n");
  const TScan scan = ScanIncludes(r, false);
  EXPECT_EQ(scan.Resolved, 7);
  ASSERT_EQ(scan.Offending.size(), 3) << scan.Offending.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(scan.Offending[0].startsWith("client/importers/base/Importer.cpp:1: #include \"../../ui/Window.h\" "
                                           "(client/importers must not include client/ui: client/ui/Window.h)"))
      << scan.Offending[0].toStdString();
  EXPECT_TRUE(scan.Offending[1].startsWith("client/ui/Window.cpp:7: #  include <Shell.h> (client/ui must not "
                                           "include client/app: client/app/Shell.h)"))
      << scan.Offending[1].toStdString();
  EXPECT_TRUE(scan.Offending[2].startsWith("platform/di/Di.cpp:1: #include \"Types.h\" (platform must not include "
                                           "core: core/types/Types.h)"))
      << scan.Offending[2].toStdString();
}

}  // namespace
