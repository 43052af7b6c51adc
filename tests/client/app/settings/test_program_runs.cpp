// Runs of the real program with HOME and the XDG folders in a scratch
// folder: Program.ini after a run, across restarts and with -reset.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "XqvTestSupport.h"

namespace {

// Starts the built executable as a child process and checks the settings files it leaves behind.
// Each test seeds ini files under the scratch config folder, calls Run, and reads the result back
// through python's configparser, so the text is judged by a reader other than the program's own.
// The paths all hang off FDir, which each test gets anew with its fixture object. The seed has to
// be written before Run, since the program reads it while starting.
class TProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo(xqvtest::binDir() + QStringLiteral("/xqv10")).isExecutable()) GTEST_SKIP() << "xqv10 not built";
    for (const char* sub : {"home", "config", "data", "cache", "runtime"}) QDir().mkpath(FDir.file(QLatin1String(sub)));
    // Qt expects the runtime folder to be open to its owner alone and complains about wider modes.
    QFile::setPermissions(FDir.file(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QString Folder() const { return FDir.file(QStringLiteral("config/Morvane Software/Scrivane/V10")); }
  QString ProgramIni() const { return Folder() + QStringLiteral("/Program.ini"); }

  xqvtest::ProcessResult Run(const QStringList& aArgs) {
    return xqvtest::runProcess(xqvtest::binDir() + QStringLiteral("/xqv10"), aArgs, {}, 60000,
                               {QStringLiteral("HOME=") + FDir.file(QStringLiteral("home")),
                                QStringLiteral("XDG_CONFIG_HOME=") + FDir.file(QStringLiteral("config")),
                                QStringLiteral("XDG_DATA_HOME=") + FDir.file(QStringLiteral("data")),
                                QStringLiteral("XDG_CACHE_HOME=") + FDir.file(QStringLiteral("cache")),
                                QStringLiteral("XDG_RUNTIME_DIR=") + FDir.file(QStringLiteral("runtime"))});
  }

  // What python3's configparser makes of the file: "section|key=value"
  // lines, sorted within each section as written.
  QString ConfigParser(const QString& aPath) {
    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // lower. With interpolation off, a percent sign in a value is plain text.
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "for s in c.sections():\n"
        "  for k,v in c.items(s): print(s+'|'+k+'='+v)\n");
    const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("python3"), {QStringLiteral("-c"), script, aPath});
    // EXPECT and not ASSERT, because ASSERT leaves the function with a plain return and this one
    // has to return a string.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out);
  }

  xqvtest::TempDir FDir;
};

}  // namespace

TEST_F(TProgramRun, ProgramIniAfterRunsAndRestarts) {
  XQV_REQUIRE_TOOL(QStringLiteral("python3"));
  QDir().mkpath(Folder());
  // Projects that do not exist stay in the list; "2" is the oldest.
  xqvtest::writeFile(ProgramIni(),
                     "[Program]\nZoomLevel=0\nLanguage=\" \"\n\n"
                     "[RecentProjects]\n2=/nowhere/Oldest.xqv\n0=/nowhere/Newest.xqv\n1=/nowhere/Middle.xqv\n\n"
                     "[Shortcuts]\nFocusPanelToc=Alt+F2\nHelp=NoKey\n");
  // The second run starts from the file the first one wrote, so a value that changed on every load
  // and save would fail here.
  for (int run = 0; run < 2; ++run) {
    const xqvtest::ProcessResult r = Run({QStringLiteral("-h")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString ini = ConfigParser(ProgramIni());
    // One string with all three lines also checks their order: key 2 stood first in the seed and
    // now comes last.
    EXPECT_TRUE(ini.contains(QStringLiteral("RecentProjects|0=/nowhere/Newest.xqv\n"
                                            "RecentProjects|1=/nowhere/Middle.xqv\n"
                                            "RecentProjects|2=/nowhere/Oldest.xqv\n")))
        << qPrintable(ini);
    // The stored 0 is raised to the lowest zoom, 10. The line end in the expected text matters, as
    // without it a value of 100 would match too.
    EXPECT_TRUE(ini.contains(QStringLiteral("Program|ZoomLevel=10\n"))) << qPrintable(ini);
    EXPECT_TRUE(ini.contains(QStringLiteral("Program|Language=\" \"\n"))) << "kept as the localization wrote it";
    EXPECT_TRUE(ini.contains(QStringLiteral("Shortcuts|FocusPanelToc=Alt+F2\n")));
    EXPECT_FALSE(ini.contains(QStringLiteral("Shortcuts|Help"))) << "a text that is no shortcut is dropped";
    // The seed has no such key, so this shows that unset values are written as well, with empty
    // text.
    EXPECT_TRUE(ini.contains(QStringLiteral("Program|UserPathProjects=\n")));
  }
  EXPECT_EQ(QFileInfo(ProgramIni()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

TEST_F(TProgramRun, ResetRunsOnDefaultsAndWritesThemAtExit) {
  XQV_REQUIRE_TOOL(QStringLiteral("python3"));
  QDir().mkpath(Folder());
  xqvtest::writeFile(Folder() + QStringLiteral("/Settings.ini"), "[General]\nSkin=Office2019Black\n");
  xqvtest::writeFile(ProgramIni(), "[RecentProjects]\n0=/nowhere/Kept.xqv\n");
  const xqvtest::ProcessResult r = Run({QStringLiteral("-reset"), QStringLiteral("-h")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_FALSE(ConfigParser(Folder() + QStringLiteral("/Settings.ini")).contains(QStringLiteral("Skin")));
  // configparser skips a file that does not exist without an error, so the check for Skin would
  // pass on a missing file too. This one makes sure the file was really written.
  EXPECT_TRUE(QFileInfo::exists(Folder() + QStringLiteral("/Settings.ini")));
  // The program settings are not part of the settings store's reset.
  const QString ini = ConfigParser(ProgramIni());
  EXPECT_TRUE(ini.contains(QStringLiteral("RecentProjects|0=/nowhere/Kept.xqv\n"))) << qPrintable(ini);
  // The seed names no zoom, so 100 is the default.
  EXPECT_TRUE(ini.contains(QStringLiteral("Program|ZoomLevel=100\n"))) << qPrintable(ini);
}
