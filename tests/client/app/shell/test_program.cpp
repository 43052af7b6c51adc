// Runs of the real program: arguments against exit code, console text and
// log file. Standard input is a pipe that stays open, so a run that waited
// for a key would never end.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "XqvClientServices.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsTags.h"

namespace {

// Not finished means that the program did not start or was killed at the time limit. An exit code
// of -1 also stands for a run that ended by a signal.
struct TRun {
  bool finished = false;
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// A scratch home for the program: its settings, documents and runtime files
// never touch the user's own.
class TProgramHome {
 public:
  TProgramHome() {
    // The folders are made up front: "work" has to exist before a process can start in it, and the
    // runtime folder must be narrowed to its owner right after it is made.
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "work"}) QDir().mkpath(FDir.file(QLatin1String(sub)));
    QFile::setPermissions(FDir.file(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QString Work() const { return FDir.file(QStringLiteral("work")); }
  QString WorkFile(const QString& aName) const { return Work() + QLatin1Char('/') + aName; }
  QString Config() const { return FDir.file(QStringLiteral("config")); }
  QString Home() const { return FDir.file(QStringLiteral("home")); }

  // Runs the program to its end. Nothing is written to its input and the pipe is not closed, so a
  // program that waits for a key is killed after 60 seconds and returned as not finished. The
  // output up to then is still collected, so a failing test can show where it stopped.
  TRun Run(const QStringList& aArgs, const QStringList& aUnset = {}) const {
    TRun r;
    QProcess p;
    Start(p, aArgs, aUnset);
    if (!p.waitForStarted(10000)) return r;
    r.finished = p.waitForFinished(60000);
    if (!r.finished) {
      p.kill();
      p.waitForFinished();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // After a crash the exit code is no code the program chose, so -1 takes its place.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
  }

  // Starts the program in the scratch home; aTempDir, when given, is its
  // TMPDIR; aSet holds further "NAME=value" settings of the environment.
  void Start(QProcess& p, const QStringList& aArgs, const QStringList& aUnset = {}, const QString& aTempDir = {},
             const QStringList& aSet = {}) const {
    // Starts from the environment of the test run and overrides the folders, so the program still
    // finds its libraries and tools as the test does. The order matters: removals come first, then
    // the temporary folder, then the free settings, which therefore win.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), FDir.file(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Config());
    env.insert(QStringLiteral("XDG_DATA_HOME"), FDir.file(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), FDir.file(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.file(QStringLiteral("runtime")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the program picks its own for console runs
    for (const QString& name : aUnset) env.remove(name);
    if (!aTempDir.isEmpty()) env.insert(QStringLiteral("TMPDIR"), aTempDir);
    // Splits at the first equals sign only, so a value may contain more of them. Being last, this
    // can also bring back QT_QPA_PLATFORM, which was removed above; the GUI run does so.
    for (const QString& setting : aSet) env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    // Relative names on the command line, such as -log=r.log, therefore land in the folder that
    // WorkFile looks in.
    p.setWorkingDirectory(Work());
    p.start(xqvtest::binDir() + QStringLiteral("/xqv10"), aArgs);
  }

 private:
  // Removed together with this object, so it has to outlive each process started in it.
  xqvtest::TempDir FDir;
};

// A project made through the server library.
QString MakeProject(const QString& aPath) {
  // The client services and function objects are registered before the connection to the server
  // library is made, and the project calls come last.
  xqvtest::RegisterClientServices();
  XqvRegisterFuncObjects();
  // Held in a variable for its lifetime only: the connection must last until CloseProject is
  // through. The file is then free for the program to open.
  const auto m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  XqvProjects->NewProject(aPath);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  return aPath;
}

// The tests that run the program ask this first and are skipped, not failed, where it was not
// built.
bool ProgramBuilt() { return QFileInfo(xqvtest::binDir() + QStringLiteral("/xqv10")).isExecutable(); }

// The usage texts carry the line ends of the console. Comparisons with a log file turn each LF
// into CR LF first.
const QByteArray GeneralUsage = "usage : xqv10 [project] [global-options] [command] [command-options]\n";
const QByteArray BuildUsage = "usage : xqv10 [project] [global-options] build [command-options]\n";
const QByteArray ScriptUsage = "usage : xqv10 [project] [global-options] script [command-options]\n";
const QByteArray GlobalOptions =
    "global options :\n"
    " -             (-)   Project path\n"
    " -help         (-h)  Help on this software\n"
    " -log          (-l)  Log file path\n"
    " -openhelpctx  (-oc) Open help context\n"
    " -openhelpid   (-oi) Open help ID\n"
    " -reset        (-r)  Reset Scrivane settings\n"
    " -silent       (-s)  Silent mode\n"
    " -verbose      (-v)  Verbose mode\n"
    " -verysilent   (-ss) Very silent mode\n";
const QByteArray Pause = "\nPress any key...";
// The rights of the group and of others on a file.
constexpr QFileDevice::Permissions OthersRights = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther | QFileDevice::ExeOther;
const QByteArray InvalidCommandLine = "[X] [APPLICATION] - Invalid command line\n";

// A run passes when its output contains each piece of outHas and none of outLacks. An empty
// logFile means that no log is looked at, so logHas counts only together with a name.
struct TCase {
  const char* name;
  QStringList args;
  int exitCode;
  QList<QByteArray> outHas;
  QList<QByteArray> outLacks;
  QString logFile;  // in the working folder
  QList<QByteArray> logHas;
};

}  // namespace

TEST(ProgramRuns, ArgumentsAgainstExitCodeConsoleAndLog) {
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  // For the last row: the file exists, so the command line is accepted, and the run fails only
  // once its content is found empty.
  xqvtest::writeFile(home.WorkFile(QStringLiteral("empty.pas")), QByteArray());

  // The usage shown tells how far the parser came: a bad option before a command gives the general
  // text, a bad argument after "build" the text of that command. In "every error of the line" the
  // three messages stand in one expected string, so they must follow each other directly. The
  // refused "-silent=maybe" still ends with the pause, because the value was not taken and the run
  // is not silent.
  const QList<TCase> cases = {
      {"global help", {QStringLiteral("--help")}, 0,
       {"Scrivane v10.0.0.1 (", GeneralUsage + "\ncommands :\n build               Build a project\n"
                                " script              Run a script\n\n" + GlobalOptions + Pause},
       {"[X]"}, {}, {}},
      {"global help beats a command", {QStringLiteral("-h"), QStringLiteral("build")}, 0, {GeneralUsage}, {BuildUsage}, {}, {}},
      {"build help into the log, silent", {QStringLiteral("-silent"), QStringLiteral("-log=r.log"), QStringLiteral("build"), QStringLiteral("-h")}, 0,
       {BuildUsage}, {"Press any key"}, QStringLiteral("r.log"),
       {"Scrivane v10.0.0.1 (", "usage : xqv10 [project] [global-options] build [command-options]\r\n\r\n"
                                "  Build a project\r\n    Build a specific Scrivane project from the command line\r\n",
        "command options :\r\n -except       (-e)  Except specified build names\r\n -help         (-h)  Help on this command\r\n"}},
      {"command in capitals", {QStringLiteral("BUILD"), QStringLiteral("--HELP")}, 0, {BuildUsage, Pause}, {}, {}, {}},
      {"script help", {QStringLiteral("script"), QStringLiteral("/h")}, 0,
       {ScriptUsage, " -execute      (-x)  Execute inline script code\n -file         (-f)  Load and run script from file\n"}, {}, {}, {}},
      {"unknown option", {QStringLiteral("-bogus")}, 1,
       {InvalidCommandLine + "[X] [APPLICATION] - Unknown command line option : -bogus\n\n" + GeneralUsage, Pause}, {}, {}, {}},
      {"plain argument after the command", {QStringLiteral("build"), QStringLiteral("proj.xqv")}, 1,
       {InvalidCommandLine + "[X] [APPLICATION] - Unknown option : proj.xqv\n\n" + BuildUsage}, {}, {}, {}},
      {"option without its value", {QStringLiteral("-log")}, 1,
       {"[X] [APPLICATION] - Option [log] expected a following =<value> but none was found\n"}, {}, {}, {}},
      {"Boolean error", {QStringLiteral("-silent=maybe")}, 1,
       {"[X] [APPLICATION] - Error setting option : silent to maybe : Invalid value, not boolean\n", Pause}, {}, {}, {}},
      {"every error of the line", {QStringLiteral("-bogus"), QStringLiteral("-v=2"), QStringLiteral("@opts")}, 1,
       {"Unknown command line option : -bogus\nError setting option : verbose to 2 : Invalid value, not boolean\n"
        "Unknown command line option : @opts\n"}, {}, {}, {}},
      {"log file cannot be opened", {QStringLiteral("-log=/no/dir/x")}, 1,
       {InvalidCommandLine + "[X] [APPLICATION] - Log initialization error: \"Cannot open file \"/no/dir/x\"."}, {}, {}, {}},
      {"very silent writes only the log", {QStringLiteral("-verysilent"), QStringLiteral("-log=v.log"), QStringLiteral("build"), QStringLiteral("-h")}, 0,
       {}, {"Scrivane", "Press"}, QStringLiteral("v.log"), {"Scrivane v10.0.0.1 (", BuildUsage.chopped(1) + "\r\n"}},
      {"script without content", {QStringLiteral("script")}, 1,
       {InvalidCommandLine + "[X] [APPLICATION] - Both the \"execute\" and \"file\" command line options are empty. "
                             "Make sure you specify one of them.\n\n" + ScriptUsage}, {}, {}, {}},
      {"missing script file", {QStringLiteral("script"), QStringLiteral("-file=missing.pas")}, 1,
       {"[X] [APPLICATION] - Invalid or missing script file specified: \"missing.pas\"\n"}, {}, {}, {}},
      {"empty script file", {QStringLiteral("-log=s.log"), QStringLiteral("script"), QStringLiteral("-f=empty.pas")}, 1,
       {"(i) [GLOBAL] - Loading script content...\n/!\\ [GLOBAL] - Empty script content or file. Aborting.\n" + Pause},
       {"Invalid command line"}, QStringLiteral("s.log"),
       {"(i) [GLOBAL] - Loading script content...\r\n/!\\ [GLOBAL] - Empty script content or file. Aborting.\r\n"}},
  };

  // The rows share one home and a log is appended to, so each row that writes one uses a file name
  // of its own.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun r = home.Run(c.args);
    // The run is judged only if it ended by itself; a killed one would fail each check below with
    // misleading messages.
    ASSERT_TRUE(r.finished) << "the run waited: " << r.out.constData();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out.constData() << r.err.constData();
    for (const QByteArray& s : c.outHas) EXPECT_TRUE(r.out.contains(s)) << "missing: " << s.constData() << "\nin:\n" << r.out.constData();
    for (const QByteArray& s : c.outLacks) EXPECT_FALSE(r.out.contains(s)) << "unexpected: " << s.constData();
    EXPECT_FALSE(r.out.contains('\x1b')) << "no colours when the output is no terminal";
    if (!c.logFile.isEmpty()) {
      const QByteArray log = xqvtest::readFile(home.WorkFile(c.logFile));
      for (const QByteArray& s : c.logHas) EXPECT_TRUE(log.contains(s)) << "missing in log: " << s.constData() << "\nin:\n" << log.constData();
      // A bare LF would raise the first count but not the second.
      EXPECT_EQ(log.count('\n'), log.count("\r\n")) << "every line of the log ends with CR LF";
      EXPECT_FALSE(log.contains("Press any key")) << "the pause is no log line";
    }
  }
}

TEST(ProgramRuns, VerySilentPrintsNothingAndTheLogIsAppended) {
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  // The log file is named before the bad option, so its absence afterwards is not a matter of the
  // order of the arguments.
  const QStringList args = {QStringLiteral("-ss"), QStringLiteral("-l=run.log"), QStringLiteral("-bogus")};
  const TRun first = home.Run(args);
  ASSERT_TRUE(first.finished);
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_TRUE(first.out.isEmpty()) << first.out.constData();
  EXPECT_TRUE(first.err.isEmpty()) << first.err.constData();
  // A parse error is reported before the log file is opened, so that run
  // leaves no log; the help of a later run does.
  EXPECT_FALSE(QFileInfo::exists(home.WorkFile(QStringLiteral("run.log"))));

  const QStringList help = {QStringLiteral("-ss"), QStringLiteral("-l=run.log"), QStringLiteral("--help")};
  ASSERT_EQ(home.Run(help).exitCode, 0);
  const QByteArray once = xqvtest::readFile(home.WorkFile(QStringLiteral("run.log")));
  // Only the bits of the group and of others are looked at; they must all be off, whatever the
  // owner has.
  EXPECT_EQ(QFileInfo(home.WorkFile(QStringLiteral("run.log"))).permissions() & OthersRights, 0) << "made for the user only";
  const TRun second = home.Run(help);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(second.out.isEmpty());
  const QByteArray twice = xqvtest::readFile(home.WorkFile(QStringLiteral("run.log")));
  EXPECT_FALSE(once.isEmpty());
  // This holds as long as the log carries nothing that changes from run to run, such as a time. A
  // line with one would break this comparison.
  EXPECT_EQ(twice, once + once) << "the second run is appended after the first";
  // The replacement works in place, so it is done on a copy of the constant.
  EXPECT_TRUE(once.contains(QByteArray(GlobalOptions).replace("\n", "\r\n"))) << once.constData();
}

TEST(ProgramRuns, NoCommandOpensTheGuiWhichNeedsADisplay) {
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  // Both display variables are taken away, so the graphical start finds no display even when the
  // tests run on a desktop.
  const TRun r = home.Run({QStringLiteral("-oi=Topic1"), QStringLiteral("-log=gui.log")},
                          {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 1) << "a clean end, not an abort";
  EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
  EXPECT_TRUE(r.err.contains("No display for the graphical interface")) << r.err.constData();
  // The GUI start opens its log file before the display: it is made for the
  // user only too, while a log file that exists keeps its mode.
  ASSERT_TRUE(QFileInfo::exists(home.WorkFile(QStringLiteral("gui.log"))));
  EXPECT_EQ(QFileInfo(home.WorkFile(QStringLiteral("gui.log"))).permissions() & OthersRights, 0);
  // The file exists before the run and is readable for the group and others. Exactly those two
  // rights must remain: the program may neither narrow nor widen them when it appends.
  xqvtest::writeFile(home.WorkFile(QStringLiteral("shared.log")), "");
  QFile::setPermissions(home.WorkFile(QStringLiteral("shared.log")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  ASSERT_EQ(home.Run({QStringLiteral("-ss"), QStringLiteral("-log=shared.log"), QStringLiteral("--help")}).exitCode, 0);
  EXPECT_EQ(QFileInfo(home.WorkFile(QStringLiteral("shared.log"))).permissions() & OthersRights,
            QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// The console script: inline and file scripts (with and without a byte-order
// mark), compile and run-time errors with their positions, and a run against
// a project created beforehand through the server library.
TEST(ProgramRuns, ConsoleScripts) {
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  // The same accented text with and without a mark: both files have to be read as UTF-8, and the
  // mark must not end up in the script.
  xqvtest::writeFile(home.WorkFile(QStringLiteral("plain.pas")), "PrintLn('caf\xc3\xa9 plain');");
  xqvtest::writeFile(home.WorkFile(QStringLiteral("bom.pas")), "\xef\xbb\xbfPrintLn('caf\xc3\xa9 bom');");
  QByteArray utf16("\xff\xfe");
  // Each ASCII character becomes two bytes, the low one first, which fits the mark FF FE. The zero
  // byte is added as a one-byte array, since an empty C string would add nothing.
  for (char c : QByteArray("PrintLn('wide');")) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
  xqvtest::writeFile(home.WorkFile(QStringLiteral("utf16.pas")), utf16);
  // The compile error is expected at (2, 13): in the second line the text up to the quoted b and
  // the blank fills columns 1 to 12, and the semicolon in column 13 stands where the parenthesis
  // should close.
  xqvtest::writeFile(home.WorkFile(QStringLiteral("bad.pas")), "PrintLn('a');\nPrintLn('b' ;");

  // Printed once when the building ends and once when the command ends. The compile error row
  // therefore expects it twice in a row, with no "Running..." between.
  const QByteArray done = "(i) [GLOBAL] - Done.\n";
  struct TCase {
    const char* name;
    QStringList args;
    int exitCode;
    QList<QByteArray> outHas;
  } cases[] = {
      {"inline", {QStringLiteral("-silent"), QStringLiteral("script"), QStringLiteral("-execute=PrintLn('Hello');")}, 0,
       {"(i) [GLOBAL] - Building...\n(i) [GLOBAL] - Build successful with 0 messages\n" + done +
            "(i) [GLOBAL] - Running...\nHello\n" + done}},
      {"printed pieces make whole lines", {QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-x=Print('a'); Print('b'); PrintLn('c'); PrintLn(''); Print('tail');")}, 0,
       {"Running...\nabc\n\ntail\n" + done}},
      {"file without a mark is UTF-8", {QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-f=plain.pas")}, 0, {"caf\xc3\xa9 plain"}},
      {"UTF-8 mark", {QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-f=bom.pas")}, 0, {"caf\xc3\xa9 bom"}},
      {"UTF-16 mark", {QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-f=utf16.pas")}, 0, {"wide"}},
      {"inline wins over the file", {QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-x=PrintLn('inline');"), QStringLiteral("-f=bom.pas")}, 0, {"inline"}},
      {"compile error", {QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-f=bad.pas")}, 1,
       {"[X] [GLOBAL] - 1 errors occurred while building script\n[X] [GLOBAL] - [Error] script (2, 13): ", done + done}},
      {"run-time error", {QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-x=var a: array of Integer;\nPrintLn(a[5]);")}, 1,
       {"(i) [GLOBAL] - Running...\n[X] [GLOBAL] - [Error] script (2, ", "out of bounds", done}},
      {"missing project", {QStringLiteral("-s"), QStringLiteral("nowhere.xqv"), QStringLiteral("script"), QStringLiteral("-x=PrintLn('x');")}, 1,
       {"[X] [APPLICATION] - Invalid or missing project file specified: \"", "/nowhere.xqv\"\n"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun r = home.Run(c.args);
    ASSERT_TRUE(r.finished) << "the run waited: " << r.out.constData();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out.constData() << r.err.constData();
    for (const QByteArray& s : c.outHas) EXPECT_TRUE(r.out.contains(s)) << "missing: " << s.constData() << "\nin:\n" << r.out.constData();
  }
  // A separate run, because the rows above can only say what must be in the output, not what must
  // be missing.
  EXPECT_FALSE(home.Run({QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-f=bad.pas")}).out.contains("Running..."))
      << "a script that does not compile does not run";

  // A project made through the server library, then opened by the run.
  const QString project = MakeProject(home.WorkFile(QStringLiteral("p.xqv")));
  ASSERT_TRUE(QFileInfo::exists(project));
  // The path stands before the command, the place the usage text gives it.
  const TRun r = home.Run({QStringLiteral("-s"), project, QStringLiteral("script"), QStringLiteral("-x=PrintLn('with project');")});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  EXPECT_TRUE(r.out.contains("Running...\nwith project\n")) << r.out.constData();

  // A project that cannot be opened: the line naming it is followed by the
  // reason (silent mode included; very silent prints nothing, the log has it).
  const QString readOnly = home.WorkFile(QStringLiteral("readonly.xqv"));
  // The copies are made while no one has the project open, so they are whole files without a lock
  // on them.
  QFile::copy(project, readOnly);
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  const QString truncated = home.WorkFile(QStringLiteral("truncated.xqv"));
  // Keeps the beginning of the file and cuts off the rest, so what follows no longer matches what
  // the start promises.
  xqvtest::writeFile(truncated, xqvtest::readFile(project).left(3000));
  const QString folder = home.WorkFile(QStringLiteral("folder.xqv"));
  QDir().mkpath(folder);
  const QString fifo = home.WorkFile(QStringLiteral("fifo.xqv"));
  // Opening a FIFO for reading waits until someone opens it for writing, and no one does. A
  // program that simply opened the path would hang, so the kind of file has to be found out
  // beforehand.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString noVersion = home.WorkFile(QStringLiteral("noversion.xqv"));
  QFile::copy(project, noVersion);
  // Takes out the one row with the version and leaves a valid database otherwise, so the refusal
  // can only come from the missing version.
  ASSERT_EQ(xqvtest::runProcess("sqlite3", {noVersion, "DELETE FROM `xqvmeta` WHERE `key` = 'SchemaVersion'"}).exitCode, 0);
  // Each path comes with the reason expected at the end of the general module's message; the
  // surrounding text is the same for all and is put together in the loop.
  struct TRefused {
    QString path;
    QByteArray reason;
  } refused[] = {
      {readOnly, "This XQV project file is marked as read-only."},
      {truncated, "This project is not a valid Scrivane project."},
      {home.WorkFile(QStringLiteral("nowhere.xqv")), "The specified file doesn't exist"},
      {folder, "The specified path is a folder"},
      {fifo, "The specified file is not a regular file"},
      {noVersion, "The project's schema version cannot be read"},
      {project, "This project is already opened by another software or instance"},
  };
  // The last one is held open by this process meanwhile.
  const auto holder = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  // Opened in the test process and kept open through the whole loop. It matters for the last entry
  // only, as the others are different files.
  XqvProjects->OpenProject(project, false);
  for (const TRefused& c : refused) {
    SCOPED_TRACE(c.path.toStdString());
    // The path is quoted in full, as it was given on the command line, and ends its own line; the
    // reason follows on the next one.
    const QByteArray named = "[X] [APPLICATION] - Invalid or missing project file specified: \"" + c.path.toUtf8() + "\"\n";
    const TRun x = home.Run({c.path, QStringLiteral("-silent"), QStringLiteral("script"), QStringLiteral("-execute=PrintLn('x');")});
    ASSERT_TRUE(x.finished);
    EXPECT_EQ(x.exitCode, 1);
    // The general module's own text, with the server's reason in it.
    const QByteArray told = "[X] [APPLICATION] - Scrivane hasn't been able to open \"" + c.path.toUtf8() + "\". Error message: " + c.reason;
    // Both texts are searched as one string, so nothing may be printed between them and their
    // order is fixed.
    EXPECT_TRUE(x.out.contains(QByteArray(named + told))) << x.out.constData();
    // The command line named something that is there: only the open failed.
    EXPECT_EQ(x.out.contains(InvalidCommandLine), !QFileInfo::exists(c.path)) << x.out.constData();
    // The same refusal in very silent mode. All rounds append to one log, and the path within the
    // text tells the entries apart.
    const TRun quiet = home.Run({c.path, QStringLiteral("-ss"), QStringLiteral("-l=refused.log"), QStringLiteral("script"),
                                 QStringLiteral("-x=PrintLn('x');")});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_TRUE(quiet.out.isEmpty()) << quiet.out.constData();
    // Only the first text contains a line end, so it alone is converted to CR LF.
    EXPECT_TRUE(xqvtest::readFile(home.WorkFile(QStringLiteral("refused.log"))).contains(QByteArray(QByteArray(named).replace("\n", "\r\n") + told)));
  }
  // Closes the file before holder is destroyed at the end of the test, as the project calls need
  // the connection.
  XqvProjects->CloseProject();
}

namespace {


// Waits until the process has printed aText (or ended).
bool WaitForOutput(QProcess& p, QByteArray& aOut, const QByteArray& aText) {
  // The text may arrive in pieces, so the search covers all that has been collected in aOut, which
  // also keeps the output for later checks.
  while (!aOut.contains(aText)) {
    if (p.state() == QProcess::NotRunning) return false;
    // The 30 seconds count from one piece of output to the next, not for the whole wait.
    if (!p.waitForReadyRead(30000)) return false;
    aOut += p.readAllStandardOutput();
  }
  return true;
}

// Hidden and system entries are asked for as well, so a dot file, a socket or a FIFO left behind
// also counts as content.
bool IsEmptyFolder(const QString& aPath) {
  return QDir(aPath).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

// A script that keeps too much alive ends with the memory-budget error at
// its line: with the default budget (1 GiB) and with the one of the settings.
TEST(ProgramRuns, ScriptMemoryBudget) {
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  const QStringList args = {QStringLiteral("-s"), QStringLiteral("script"),
                            QStringLiteral("-x=var a: array of String; i: Integer;\nbegin\n  for i := 1 to 100000 do\n"
                                           "    a.Add(StringOfChar('x', 1000000));\nend.")};
  const TRun byDefault = home.Run(args);
  ASSERT_TRUE(byDefault.finished);
  EXPECT_EQ(byDefault.exitCode, 1);
  EXPECT_TRUE(byDefault.out.contains("[X] [GLOBAL] - [Error] script (4, ")) << byDefault.out.constData();
  EXPECT_TRUE(byDefault.out.contains("Memory budget exceeded: the script keeps more than 1024 MiB of strings and arrays alive"))
      << byDefault.out.constData();

  const QString settings = home.Config() + QStringLiteral("/Morvane Software/Scrivane/V10/Settings.ini");
  // The folder may not exist yet, and writing the file does not depend on the first run having
  // made it.
  QDir().mkpath(QFileInfo(settings).absolutePath());
  // Replaces whatever the first run may have saved there. The second run uses the same arguments,
  // so the smaller limit can only come from this file.
  xqvtest::writeFile(settings, "[Scripting]\nMemoryBudgetMiB=64\n");
  const TRun bySetting = home.Run(args);
  EXPECT_EQ(bySetting.exitCode, 1);
  EXPECT_TRUE(bySetting.out.contains("more than 64 MiB")) << bySetting.out.constData();
}

// SIGTERM, SIGINT and SIGHUP stop an endless console script through its
// cancellation token: the run ends with 2 and leaves no temporary folder
// (neither the program's nor the project server's).
TEST(ProgramRuns, TerminationStopsAnEndlessScriptAndCleansUp) {
  // Each round uses a project as well, so that the project server has a temporary folder of its
  // own to clean up.
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  const QString project = MakeProject(home.WorkFile(QStringLiteral("p.xqv")));
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    // A new temporary folder for each signal, so that the count and the final check concern this
    // one run only.
    xqvtest::TempDir tmp;
    QProcess p;
    home.Start(p, {project, QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-x=while True do ;")}, {}, tmp.path());
    ASSERT_TRUE(p.waitForStarted(10000));
    QByteArray out;
    // The signal must meet a running script. Sent earlier, it would test the start of the program
    // instead.
    ASSERT_TRUE(WaitForOutput(p, out, "Running...\n")) << out.constData();
    // The pattern matches names of one fixed length, the form the program's temporary folders
    // have. Seeing both here gives the later check for an empty folder its meaning.
    EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral("????????????????????????????????")}, QDir::Dirs).size(), 2)
        << "the program's tree and the project server's";
    ::kill(static_cast<pid_t>(p.processId()), sig);
    ASSERT_TRUE(p.waitForFinished(30000));
    // Adds what was printed after the signal to the part already read while waiting.
    out += p.readAllStandardOutput();
    // The signal was handled: a process that died of it would be reported as crashed.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2) << out.constData();
    EXPECT_TRUE(out.contains("Script execution cancelled")) << out.constData();
    EXPECT_TRUE(IsEmptyFolder(tmp.path())) << QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
  }
  // The GUI closes as the user would close it.
  xqvtest::TempDir tmp;
  QProcess gui;
  // The offscreen platform lets the window open without a display. No arguments are given, which
  // is what leads to the GUI.
  home.Start(gui, {}, {}, tmp.path(), {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
  ASSERT_TRUE(gui.waitForStarted(10000));
  // Waits up to 300 times 20 ms, about 6 seconds, for the first temporary folder, the sign that
  // the start has come that far. The folder is the sign used because a GUI run prints nothing to
  // wait for.
  for (int i = 0; i < 300 && QDir(tmp.path()).entryList({QStringLiteral("????????????????????????????????")}, QDir::Dirs).isEmpty(); ++i)
    QThread::msleep(20);
  // Meant to run into its limit: it gives the start half a second more, and the next line makes
  // sure that the program did not end meanwhile.
  gui.waitForFinished(500);  // the window is up and the event loop runs
  ASSERT_EQ(gui.state(), QProcess::Running) << gui.readAllStandardError().constData();
  ::kill(static_cast<pid_t>(gui.processId()), SIGTERM);
  ASSERT_TRUE(gui.waitForFinished(30000));
  // The same code as for a console run that was asked to stop.
  EXPECT_EQ(gui.exitCode(), 2) << gui.readAllStandardError().constData();
  EXPECT_TRUE(IsEmptyFolder(tmp.path()));
}

// A run stuck in a call that waits for ever (a script reading a FIFO that
// is open for writing but never written) does not lose the request it
// cannot look at: a second request ends it at once, by a signal; a single
// one ends it after the grace time, with the exit code of a request.
TEST(ProgramRuns, AStuckRunEndsOnASecondRequestOrAfterTheGrace) {
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  const QString fifo = home.WorkFile(QStringLiteral("stuck.fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The two-signal round comes first and must end by a signal; the round with one must end by
  // itself with a normal exit code.
  for (const std::vector<int>& signals : {std::vector<int>{SIGINT, SIGTERM}, std::vector<int>{SIGTERM}}) {
    SCOPED_TRACE(signals.size());
    QProcess p;
    // The script opens the FIFO and then sits in a blocking read, where it does not get to look at
    // its cancellation token.
    home.Start(p, {QStringLiteral("-s"), QStringLiteral("script"),
                   QStringLiteral("-x=var s := TStringList.Create; s.LoadFromFile('%1');").arg(fifo)});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Our end opens once the script's has: from then on the script waits
    // in its read.
    int writer = -1;
    // Opening a FIFO for writing without blocking fails while no one has it open for reading, so
    // success tells that the script has reached it. The short wait between the tries also lets
    // QProcess notice if the program ends, which ends the loop.
    while (writer < 0 && p.state() == QProcess::Running) {
      writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) p.waitForFinished(10);
    }
    ASSERT_GE(writer, 0) << p.readAllStandardOutput().constData();
    // The writer is still open and silent, so the read gets neither data nor an end of file, and
    // only the signals can end the run.
    for (int sig : signals) ::kill(static_cast<pid_t>(p.processId()), sig);
    // The limit has to be longer than the grace time, or the round with a single signal would fail
    // although the program behaves.
    EXPECT_TRUE(p.waitForFinished(60000));
    ::close(writer);
    const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
    if (signals.size() == 2) {
      // Which of the two the program sees first is the system's choice.
      EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << out.constData();
      // For a process ended by a signal QProcess reports the number of the signal as the exit code
      // on Unix.
      EXPECT_TRUE(p.exitCode() == SIGINT || p.exitCode() == SIGTERM) << p.exitCode();
    } else {
      EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.constData();
      EXPECT_EQ(p.exitCode(), 2) << out.constData();
    }
  }
}

// A run killed outright (SIGKILL) cannot clean up: the next start removes
// what it left, and only that.
TEST(ProgramRuns, TheNextStartRemovesTheTreesOfAKilledRun) {
  // Three steps: a run is killed in the middle of a script, its leftovers are counted, and an
  // unrelated short run must then remove them.
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  const QString project = MakeProject(home.WorkFile(QStringLiteral("p.xqv")));
  xqvtest::TempDir tmp;
  // The name has the same length and look as those of the temporary folders, but it is a plain
  // file. It must survive, so the clean-up may not go by the name alone.
  xqvtest::writeFile(tmp.file(QStringLiteral("ABCDEF0123456789ABCDEF0123456789")), "a file of someone else");
  QProcess p;
  home.Start(p, {project, QStringLiteral("-s"), QStringLiteral("script"), QStringLiteral("-x=while True do ;")}, {}, tmp.path());
  ASSERT_TRUE(p.waitForStarted(10000));
  QByteArray out;
  ASSERT_TRUE(WaitForOutput(p, out, "Running...\n")) << out.constData();
  // This sends SIGKILL, which no process can catch, so none of the program's own clean-up runs.
  p.kill();
  ASSERT_TRUE(p.waitForFinished(30000));
  // Only folders are listed, so the file placed above is not counted. Two must be left, or the
  // rest of the test would have nothing to prove.
  const QStringList trees = QDir(tmp.path()).entryList({QStringLiteral("????????????????????????????????")}, QDir::Dirs);
  ASSERT_EQ(trees.size(), 2);

  QProcess next;
  // Even a silent help run cleans up. It has to get the same temporary folder, as that is where it
  // looks.
  home.Start(next, {QStringLiteral("-ss"), QStringLiteral("--help")}, {}, tmp.path());
  ASSERT_TRUE(next.waitForFinished(30000));
  EXPECT_EQ(next.exitCode(), 0);
  // The full list is compared, hidden entries included: the two trees must be gone and the other
  // file still there.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("ABCDEF0123456789ABCDEF0123456789")});
}

namespace {

// A project with two code builds, one of a kind without a generator, and a topic with a help context, saved
// through the server library.
QString MakeBuildProject(const QString& aPath) {
  // The same order as in MakeProject: registrations, then the connection, then the project calls,
  // with the connection alive until the project is closed.
  xqvtest::RegisterClientServices();
  XqvRegisterFuncObjects();
  const auto m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  XqvProjects->NewProject(aPath);
  const QString topic = XqvTopics->CreateTopic();
  // The help context numbers serve as markers. Each of the three topics has its own, 42, 55 and
  // 77, and the tests look for them in the generated header to tell which topics were included.
  XqvTopics->SetTopicHelpContext(topic, 42);
  // A topic of another status than the built-in one.
  const QString draft = XqvTopics->CreateTopic();
  XqvTopics->SetTopicHelpContext(draft, 55);
  const QString status = XqvStatus->CreateStatus();
  // The status override of a console run names this caption, not the identifier that CreateStatus
  // returned.
  XqvStatus->SetStatusCaption(status, QStringLiteral("Draft"));
  XqvTopics->SetTopicStatusId(draft, status);
  // A tagged topic is generated only by builds that include its tag.
  const QString tagged = XqvTopics->CreateTopic();
  XqvTopics->SetTopicHelpContext(tagged, 77);
  XqvTags->CreateTag(QStringLiteral("beta"));
  // The tag was created just before, and the topic is linked to it by its text.
  XqvTopicsTags->AssociateTopicWithTag(tagged, QStringLiteral("beta"));
  // Clears whatever builds a new project brings, so that exactly the three below exist.
  XqvBuilds->DeleteAllBuilds();
  // The order counts for the tests: "Code" is the one made to fail, "Other" shows that the run
  // goes on, and "Mobi" comes last, so both have been handled before it ends the command.
  for (const char* name : {"Code", "Other", "Mobi"}) {
    const QString build = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(build, QLatin1String(name));
    // "Mobi" has a kind no generator is registered for (as a newer program
    // might have written).
    XqvBuilds->SetBuildKind(build, QLatin1String(name) == QLatin1String("Mobi") ? QStringLiteral("nokind") : QStringLiteral("code"));
    // A relative path, to be resolved against the folder of the project file: "Other" ends up in
    // out/Other.h beside the project.
    XqvBuilds->SetBuildOutput(build, QStringLiteral("out/") + QLatin1String(name) + QStringLiteral(".h"));
  }
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  return aPath;
}

// A digest of the whole file shows that not a single byte of the project was changed; as hex text
// it can be read in a failure message.
QByteArray Sha256(const QString& aPath) {
  return QCryptographicHash::hash(xqvtest::readFile(aPath), QCryptographicHash::Sha256).toHex();
}

}  // namespace

// A console run ends without tearing the application down: what the
// services leave behind must still be complete and closed by then.
TEST(ProgramRuns, AConsoleBuildEndsWithEverythingWrittenAndCleanedUp) {
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  const QString project = MakeBuildProject(home.WorkFile(QStringLiteral("p.xqv")));
  const QString settings = home.Config() + QStringLiteral("/Morvane Software/Scrivane/V10/Settings.ini");
  // The folder "c" does not exist yet, so the build has to create it.
  const QString header = home.WorkFile(QStringLiteral("c/x.h"));
  xqvtest::TempDir tmp;
  QProcess p;
  home.Start(p, {project, QStringLiteral("-silent"), QStringLiteral("-log=run.log"), QStringLiteral("build"), QStringLiteral("-only=Code"),
                 QStringLiteral("-output=Code:") + header},
             {}, tmp.path());
  ASSERT_TRUE(p.waitForFinished(60000));
  const QByteArray out = p.readAllStandardOutput();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << out.constData();
  // Looking at the end and not just for the text shows that nothing follows it: the last line is
  // complete and silent mode adds no pause.
  EXPECT_TRUE(out.endsWith(QByteArray("Generation successful: " + header.toUtf8() + "\n"))) << out.constData();
  const QByteArray log = xqvtest::readFile(home.WorkFile(QStringLiteral("run.log")));
  // The same line must close the log, with CR LF. Had the last lines stayed in a buffer when the
  // process ended, they would be missing here.
  EXPECT_TRUE(log.endsWith(QByteArray("Generation successful: " + header.toUtf8() + "\r\n"))) << log.constData();
  EXPECT_TRUE(xqvtest::readFile(header).contains(" 42"));
  EXPECT_TRUE(QFileInfo(settings).size() > 0) << "the settings are saved";
  // The program got this folder as its temporary one, so anything in it, hidden or not, is
  // something it left behind.
  const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_TRUE(left.isEmpty()) << "the temporary trees are removed: " << left.join(QStringLiteral(", ")).toStdString();
  // A lock file beside the project would mean that the project was not closed.
  const QStringList locks = QDir(home.Work()).entryList({QStringLiteral("*.lck")}, QDir::Files | QDir::Hidden);
  EXPECT_TRUE(locks.isEmpty()) << "the project is closed: " << locks.join(QStringLiteral(", ")).toStdString();
  // An extra check where the sqlite3 tool is at hand; without it the test still passes on the
  // checks above.
  if (xqvtest::useTool(QStringLiteral("sqlite3"))) {
    // Closed, not just let go: nobody holds the file and it is whole.
    const xqvtest::ProcessResult r = xqvtest::runProcess(
        QStringLiteral("sqlite3"), {project, QStringLiteral("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT; PRAGMA integrity_check;")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // The two words are the answers to the first and the last statement, the locking mode and the
    // integrity check. The transaction between them prints nothing, but would fail if another
    // process held a lock.
    EXPECT_EQ(r.out.trimmed(), QByteArray("exclusive\nok")) << r.out.constData();
  }
}

// Console runs never load the browser engine (and the thirty-odd libraries
// below it) nor the libraries that only a window or one kind of output needs:
// the dynamic loader's own account of the files it opened says so.
TEST(ProgramRuns, ConsoleRunsLoadNoWindowOnlyLibraries) {
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  // Never opened by a console build without protection, signing, uploads,
  // pipes or pictures; the global help opens no database or cipher library either.
  const QList<QByteArray> notForABuild = {"WebEngine",  "libqpdf.",     "libgsf-",         "libxml2.",
                                          "libcurl.",   "libhunspell",  "libzint.",        "libwmf",
                                          "libemf2svg.", "libqt6keychain.", "libgobject-", "libcpp-httplib",
                                          "libQt6Network.", "libgssapi_krb5.", "libkrb5.",  "libproxy.",
                                          "libQt6Svg."};
  // Help opens no project, so the list for it is the longer one: the build list and three more
  // names.
  const QList<QByteArray> notForHelp = notForABuild + QList<QByteArray>{"libcrypto.", "libssl.", "libsqlite3."};
  TProgramHome home;
  const QString project = MakeBuildProject(home.WorkFile(QStringLiteral("p.xqv")));
  // Each run is paired with its own list, as a build has to open the project's database and help
  // does not.
  const std::pair<QStringList, QList<QByteArray>> runs[] = {
      {{QStringLiteral("--help")}, notForHelp},
      {{project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=Code"),
        QStringLiteral("-output=Code:") + home.WorkFile(QStringLiteral("x.h"))},
       notForABuild}};
  for (const auto& [args, notLoaded] : runs) {
    QProcess p;
    // Makes the dynamic loader report on standard error each file it handles, at the start as well
    // as when a library is loaded later.
    home.Start(p, args, {}, {}, {QStringLiteral("LD_DEBUG=files")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << args.join(QLatin1Char(' ')).toStdString();
    const QByteArray loaded = p.readAllStandardError();
    // Checks the method itself: with no report at all, each search for an unwanted name below
    // would come out clean and prove nothing.
    EXPECT_TRUE(loaded.contains("file=libQt6Core.so")) << "the loader reported its files";
    for (const QByteArray& name : notLoaded) {
      // The report names a library either bare after "file=" or with its full path, so both forms
      // are searched. The names in the lists are only beginnings, which makes them match whatever
      // version number follows.
      const QByteArray byName = "file=" + name, byPath = "/" + name;
      EXPECT_FALSE(loaded.contains(byName) || loaded.contains(byPath))
          << name.constData() << " in " << args.join(QLatin1Char(' ')).toStdString();
    }
  }
}

TEST(ProgramRuns, ConsoleBuilds) {
  if (!ProgramBuilt()) GTEST_SKIP() << "xqv10 is not built";
  TProgramHome home;
  const QString project = MakeBuildProject(home.WorkFile(QStringLiteral("p.xqv")));
  // Taken before the first run and compared again after the builds and at the very end.
  const QByteArray before = Sha256(project);
  const QString header = home.WorkFile(QStringLiteral("c/x.h"));
  const QString other = home.WorkFile(QStringLiteral("d/y.h"));

  // One build selected, its output moved; an override for an unknown build
  // is ignored.
  TRun r = home.Run({project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=code"),
                     QStringLiteral("-output=Code:") + header, QStringLiteral("-output=Nobody:/x.h")});
  ASSERT_TRUE(r.finished) << r.out.constData();
  EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  // The selection was given as "code" in small letters, yet the build "Code" is found and shown
  // under its own name.
  EXPECT_TRUE(r.out.contains("\n\n(i) [GLOBAL] - [Generating \"Code\"]\n")) << r.out.constData();
  EXPECT_TRUE(r.out.contains(QByteArray("(i) [GLOBAL] - Generation successful: " + header.toUtf8() + "\n"))) << r.out.constData();
  EXPECT_FALSE(r.out.contains("\"Other\"")) << "only the selected build runs";
  // The header must contain the marker of the untagged topic. The blank before the number keeps it
  // from matching the end of a longer one.
  EXPECT_TRUE(xqvtest::readFile(header).contains(" 42")) << xqvtest::readFile(header).constData();
  // Where a compiler is at hand, the header must also pass as C. It is only parsed, so no output
  // file is made.
  if (xqvtest::useTool(QStringLiteral("gcc"))) {
    const auto syntax = xqvtest::runProcess(QStringLiteral("gcc"), {QStringLiteral("-fsyntax-only"), QStringLiteral("-x"),
                                                                    QStringLiteral("c"), header});
    EXPECT_EQ(syntax.exitCode, 0) << syntax.err.constData();
  }
  EXPECT_FALSE(xqvtest::readFile(header).contains(" 77")) << "the tagged topic is not in the build";
  EXPECT_EQ(Sha256(project), before) << "the console never saves the project";

  // A tag override for this run brings the tagged topic in.
  r = home.Run({project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=Code"),
                QStringLiteral("-output=Code:") + header, QStringLiteral("-tags=Code:beta")});
  // The run writes to the same header path as before, so the checks below look at the new content.
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
  EXPECT_TRUE(xqvtest::readFile(header).contains(" 77")) << xqvtest::readFile(header).constData();
  EXPECT_TRUE(xqvtest::readFile(header).contains(" 42"));
  EXPECT_TRUE(xqvtest::readFile(header).contains(" 55")) << "a build without statuses takes every status";

  // A status override keeps the topics of the statuses named (any letter case).
  r = home.Run({project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=Code"),
                QStringLiteral("-output=Code:") + header, QStringLiteral("-statuses=Code:draft")});
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
  // 55 belongs to the topic with the status "Draft", which the override spelt in small letters; 42
  // has the built-in status and drops out.
  EXPECT_TRUE(xqvtest::readFile(header).contains(" 55")) << xqvtest::readFile(header).constData();
  EXPECT_FALSE(xqvtest::readFile(header).contains(" 42")) << xqvtest::readFile(header).constData();

  const QString taken = home.WorkFile(QStringLiteral("taken.h"));
  // A folder stands where the header should go, so the file cannot be written and the generation
  // of "Code" fails.
  QDir().mkpath(taken);
  // A generation that fails is logged; the next build still runs and the
  // command succeeds. Without an output override the output is relative to
  // the project file.
  r = home.Run({project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-output=Code:") + taken,
                QStringLiteral("-except=mobi")});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
  EXPECT_TRUE(r.out.contains("[X] [GLOBAL] - [X] An error occurred while generating the documentation.\n")) << r.out.constData();
  // The position is kept to compare the order. The check above makes sure that the text is there,
  // as a missing one would give -1 and let the next comparison pass.
  const qsizetype failed = r.out.indexOf("An error occurred while generating");
  EXPECT_GT(r.out.indexOf("[Generating \"Other\"]"), failed) << r.out.constData();
  // Only "Code" was given another output, so "Other" is written to its own relative path below the
  // project's folder.
  EXPECT_TRUE(r.out.contains(QByteArray("Generation successful: " + home.WorkFile(QStringLiteral("out/Other.h")).toUtf8()))) << r.out.constData();
  EXPECT_TRUE(QFileInfo::exists(home.WorkFile(QStringLiteral("out/Other.h"))));

  // A template override naming a broken template of the user templates
  // folder: its failure is logged and the next build still runs.
  const QString broken = home.Home() + QStringLiteral("/Documents/Scrivane/Templates/code/broken/");
  QDir().mkpath(broken);
  // The description file is valid, so the template is found and accepted; what fails is the script
  // in the header file below.
  xqvtest::writeFile(broken + QStringLiteral("template.info"), "[config]\nname=Broken\nextension=h\n");
  // The call lacks its closing parenthesis, so the template's script does not compile.
  xqvtest::writeFile(broken + QStringLiteral("header.pas.h"), "<% PrintLn('x' ; %>");
  r = home.Run({project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-except=Mobi"),
                QStringLiteral("-template=Code:broken")});
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
  EXPECT_TRUE(r.out.contains("[X] [GLOBAL] - [Error] ")) << "the template's own compile error: " << r.out.constData();
  EXPECT_TRUE(r.out.contains("[X] [GLOBAL] - [X] An error occurred while generating the documentation.\n")) << r.out.constData();
  // The success of "Other" has to come after the failure, which shows that the run went on and not
  // that "Other" happened to be built first.
  EXPECT_GT(r.out.indexOf(QByteArray("Generation successful: " + home.WorkFile(QStringLiteral("out/Other.h")).toUtf8())),
            r.out.indexOf("An error occurred while generating")) << r.out.constData();

  // A build that cannot be generated at all ends the command.
  r = home.Run({project, QStringLiteral("-silent"), QStringLiteral("build")});
  // With nothing left out, "Mobi" is reached. A generation that fails leaves the exit code at 0,
  // but a kind without a generator makes it 1.
  EXPECT_EQ(r.exitCode, 1) << r.out.constData();
  EXPECT_TRUE(r.out.contains("[Generating \"Other\"]\n")) << r.out.constData();
  EXPECT_TRUE(r.out.contains("[X] [APPLICATION] - Invalid build kind\n")) << r.out.constData();

  // Nothing left to build; a project that cannot be opened.
  r = home.Run({project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=Nope")});
  // A selection that matches no build is an error of the command, not a successful run with
  // nothing to do.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.contains("/!\\ [GLOBAL] - No valid build to generate.\n")) << r.out.constData();
  // Leaves out all three builds, one of them in capitals, which gives an empty selection from the
  // other side.
  r = home.Run({project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-except=Code,Other,MOBI")});
  EXPECT_EQ(r.exitCode, 1) << r.out.constData();
  // The length of 18 is given because the data contains a zero byte, at which a plain C string
  // would end: 3 bytes, the 12 of "random bytes" and 3 more.
  xqvtest::writeFile(home.WorkFile(QStringLiteral("noise.xqv")), QByteArray("\x01\x9f\x33random bytes\xff\x00\x12", 18));
  xqvtest::writeFile(home.WorkFile(QStringLiteral("xml.xqv")), "<?xml version=\"1.0\"?><project/>");
  // Projects of other schema versions (sqlite3 sets the version).
  const QString older = home.WorkFile(QStringLiteral("older.xqv")), newer = home.WorkFile(QStringLiteral("newer.xqv"));
  // Copies are changed, never the project itself, whose digest is compared once more at the end.
  QFile::copy(project, older);
  QFile::copy(project, newer);
  const bool haveSqlite = xqvtest::useTool(QStringLiteral("sqlite3"));
  if (haveSqlite) {
    // Only the stored version differs from the original: one value leads to the migration
    // question, the other to the refusal of a newer project.
    for (const auto& [path, version] : {std::pair{older, "9000"}, std::pair{newer, "9800"}})
      EXPECT_EQ(xqvtest::runProcess(QStringLiteral("sqlite3"),
                                    {path, QStringLiteral("UPDATE xqvmeta SET value = '%1' WHERE key = 'SchemaVersion'").arg(QLatin1String(version))})
                    .exitCode, 0);
  }
  const QByteArray couldNot = "[X] Scrivane hasn't been able to open \"";
  // An empty text marks the older project: it leads to a question and not to an error, and its
  // line is put together in the loop.
  struct TUnopened {
    const char* name;
    QByteArray told;  // the general module's line, after its mark and the path
  } unopened[] = {
      {"missing.xqv", "\". Error message: "},
      {"noise.xqv", "\". Error message: "},
      {"xml.xqv", "\". Error message: This project is too old to be opened with this version of Scrivane. Please open "
                  "it and save it using Scrivane version "},
      {"newer.xqv", "\". Error message: This project can't be opened as it has been edited with a newer version of Scrivane."},
      {"older.xqv", ""},
  };
  for (const TUnopened& c : unopened) {
    SCOPED_TRACE(c.name);
    const QString path = home.WorkFile(QLatin1String(c.name));
    // Without the sqlite3 tool the two copies still have the current version and would simply
    // open, so they are passed over.
    if (!haveSqlite && (path == older || path == newer)) continue;
    // Run without -silent, because the general module speaks through user notifications, which
    // silent mode drops. That is also why its line has a bare mark and no "[APPLICATION]" after
    // it.
    r = home.Run({path, QStringLiteral("build")});
    ASSERT_TRUE(r.finished) << r.out.constData();
    EXPECT_EQ(r.exitCode, 1);
    // The question gets no answer in a console run, so the project is not migrated and the run
    // ends with 1 like the others.
    const QByteArray line = path == older ? QByteArray("(?) This project can't be opened because it needs a migration first. "
                                                       "Migrate this project to the newer Scrivane file format ? This action can't be undone.\n")
                                          : couldNot + path.toUtf8() + c.told;
    const qsizetype told = r.out.indexOf(line);
    const qsizetype named = r.out.indexOf(QByteArray("[X] [APPLICATION] - Invalid or missing project file specified: \"" + path.toUtf8() + "\""));
    // Checked first, since a missing text gives -1 and the comparison of the two positions would
    // then pass.
    EXPECT_GE(told, 0) << r.out.constData();
    EXPECT_GT(named, told) << "the general module's line comes first";
  }
  // After all the runs, failed ones included, the project is still byte for byte the one that was
  // made at the start.
  EXPECT_EQ(Sha256(project), before);
}
