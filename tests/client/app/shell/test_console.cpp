// The console on a terminal (a pseudo-terminal here), and the logging and
// notification services over it.
#include <gtest/gtest.h>

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "XqvTestSupport.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.SysUtils.h"

namespace {

// Both ends of a pseudo-terminal. The test plays the user on the master end, while the console or
// the child process gets the slave end. The object owns both descriptors: whoever closes one early
// must set it to -1, or the destructor closes that number again, perhaps after it was given to
// another file.
struct TPty {
  int master = -1;
  int slave = -1;
  // A failure is only recorded, because the fatal assertions of the test library cannot be used in
  // a constructor.
  TPty() { EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~TPty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  void Type(const QByteArray& aBytes) const { ASSERT_EQ(::write(master, aBytes.constData(), aBytes.size()), aBytes.size()); }
  // What the program wrote to the terminal so far.
  QByteArray Screen() const {
    QByteArray out;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    // The zero timeout makes poll a mere question, so the loop drains what is there and never
    // waits for more. What was read is consumed: the next call returns newer output only.
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, n);
    }
    return out;
  }
};

// Raw mode turns off line editing, echo, signal characters and the change of LF to CR LF on
// output. The flags are changed in the local copy first; only tcsetattr applies them, and TCSANOW
// keeps input that is already waiting.
void MakeRaw(int aFd) {
  termios t{};
  ASSERT_EQ(::tcgetattr(aFd, &t), 0);
  ::cfmakeraw(&t);
  ASSERT_EQ(::tcsetattr(aFd, TCSANOW, &t), 0);
}

// A console made without a container, with output and errors on one descriptor. AllocConsole is
// part of the helper because a console that was not opened writes nothing. The descriptors are
// still the caller's to close.
std::unique_ptr<TXqvCliServiceConsole> ConsoleOn(int aIn, int aOut) {
  auto console = std::make_unique<TXqvCliServiceConsole>();
  console->SetHandles(aIn, aOut, aOut);
  console->AllocConsole();
  return console;
}

// A key without a character of its own takes two reads, a 0 and then a code: {0, 59} means that
// the first ReadKey gives 0 and the second 59.
struct TKeyCase {
  const char* name;
  // A byte array and not a C string, because the "Ctrl+2" row types a zero byte, at which a C
  // string would end.
  QByteArray typed;
  std::vector<int> keys;  // what successive ReadKey calls return
};

}  // namespace

// The rows share one console, so bytes or half a key pair left over by one row would break the
// next. Rows for skipped input add an ordinary key: after the release sequence the first ReadKey
// already has to give y.
TEST(ConsoleReadKey, TerminalKeysFollowTheExtendedKeyConvention) {
  TPty pty;
  // Typed bytes must reach the program unprocessed, as they do once the
  // program's own raw mode is on.
  MakeRaw(pty.slave);
  auto console = ConsoleOn(pty.slave, pty.slave);
  // In the sequences with a semicolon the number after it is 1 plus Shift 1, Alt 2 and Ctrl 4, so
  // 2 is Shift, 3 is Alt and 5 is Ctrl; ":3" marks a release. The Alt+A literal is split because a
  // hex escape would swallow the letter a. A character outside the basic plane comes as two UTF-16
  // units, U+1F600 as 0xD83D and 0xDE00.
  const std::vector<TKeyCase> cases = {
      {"F1 (application keypad)", "\x1bOP", {0, 59}},
      {"F1 (tilde form)", "\x1b[11~", {0, 59}},
      {"F1 (Linux console)", "\x1b[[A", {0, 59}},
      {"lone Shift is skipped", QByteArray("\x1b[57441u") + "x", {'x'}},
      {"key release is skipped", QByteArray("\x1b[97;1:3u") + "y", {'y'}},
      {"Shift+F1", "\x1b[1;2P", {0, 84}},
      {"Ctrl+F10", "\x1b[21;5~", {0, 103}},
      {"Alt+F12", "\x1b[24;3~", {0, 140}},
      {"Ctrl+Left", "\x1b[1;5D", {0, 115}},
      {"Home", "\x1b[H", {0, 71}},
      {"Delete", "\x1b[3~", {0, 83}},
      {"Alt+A", "\x1b" "a", {0, 30}},
      {"Alt+Enter", "\x1b\r", {0, 166}},
      {"Alt+Backspace", "\x1b\x7f", {0, 14}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
      {"Ctrl+2", QByteArray(1, '\0'), {0, 3}},
      {"kitty Shift+a", "\x1b[97;2u", {'A'}},
      {"kitty Ctrl+a", "\x1b[97;5u", {1}},
      {"Escape alone", "\x1b", {27}},
      {"Enter, Backspace, Ctrl+C", "\r\x7f\x03", {13, 8, 3}},
      {"text beyond ASCII", "\xc3\xa9\xe2\x9c\x93", {0xE9, 0x2713}},
      {"outside the basic plane", "\xf0\x9f\x98\x80", {0xD83D, 0xDE00}},
      {"an unknown sequence is skipped", QByteArray("\x1b[99~") + "k", {'k'}},
  };
  // A row is typed only after the one before it was read. That lets "Escape alone" be seen as a
  // key: no further bytes are waiting that could make it the start of a sequence.
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    pty.Type(c.typed);
    for (int expected : c.keys) EXPECT_EQ(console->ReadKey().unicode(), expected);
  }
}

TEST(ConsoleReadKey, RestoresTheTerminalAndNeverWaitsWithoutOne) {
  TPty pty;
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  // In line mode a reader would not get "z" before a newline. Only with this precondition does the
  // next ReadKey show that the console changes the mode by itself.
  ASSERT_TRUE(before.c_lflag & ICANON);
  auto console = ConsoleOn(pty.slave, pty.slave);
  pty.Type("z");
  EXPECT_EQ(console->ReadKey(), QLatin1Char('z'));
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);

  // Pause: an empty line, the prompt, then the key.
  MakeRaw(pty.slave);
  // Discards what the terminal holds so far, such as the echo of the first key, so that the
  // comparison below sees the text of Pause alone.
  pty.Screen();
  pty.Type("q");
  EXPECT_EQ(console->Pause(), QLatin1Char('q'));
  EXPECT_EQ(pty.Screen(), QByteArray("\nPress any key..."));

  // At the end of input, and with input that is no terminal, at once.
  ::close(pty.master);
  pty.master = -1;
  EXPECT_TRUE(console->ReadKey().isNull());
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A byte is waiting, so the null result below means that the console refuses to read from a
  // pipe, not that it found the pipe empty.
  ASSERT_EQ(::write(fds[1], "k", 1), 1);
  auto piped = ConsoleOn(fds[0], fds[1]);
  EXPECT_TRUE(piped->ReadKey().isNull());
  char left = 0;
  EXPECT_EQ(::read(fds[0], &left, 1), 1) << "nothing is read from a pipe";
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(ConsoleOutput, ColoursOnlyOnATerminal) {
  TPty pty;
  auto console = ConsoleOn(pty.slave, pty.slave);
  console->SetTextColor(ccLightRed);
  console->Write(QStringLiteral("x"));
  console->SetBackColor(ccBlue);
  console->ResetColors();
  EXPECT_EQ(console->TextAttr(), ccLightGray);
  // Each colour change sends both colours: 91 with 49, the default background, and then 91 again
  // with 44 for blue. The text has no line end, because this terminal is not raw and would turn it
  // into CR LF.
  EXPECT_EQ(pty.Screen(), QByteArray("\x1b[91;49mx\x1b[91;44m\x1b[0m"));

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto piped = ConsoleOn(fds[0], fds[1]);
  piped->SetTextColor(ccYellow);
  piped->WriteLn(QStringLiteral("Gr\u00f6\u00dfe \u2713"));
  piped->ResetColors();
  ::close(fds[1]);
  char buf[64];
  const ssize_t n = ::read(fds[0], buf, sizeof buf);
  // The pipe gets UTF-8 text and a plain LF, with no trace of the colour calls. The literal is
  // split after \x9f because the following e is a hex digit too.
  EXPECT_EQ(QByteArray(buf, static_cast<int>(n)), QByteArray("Gr\xc3\xb6\xc3\x9f" "e \xe2\x9c\x93\n"));
  ::close(fds[0]);
}

TEST(ConsoleOutput, NothingBeforeTheConsoleIsOpenedNorInVerySilentMode) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto options = std::make_shared<TXqvCliOptionsGlobal>();
  xqv::di::Container c;
  // The test registers its own options object, so it can change the flags the console looks at and
  // read the one the console sets.
  c.RegisterInstance<IXqvCliOptionsGlobal>(options);
  RegisterServiceConsole(c);
  auto console = std::dynamic_pointer_cast<TXqvCliServiceConsole>(c.Resolve<IXqvCliServiceConsole>());
  console->SetHandles(fds[0], fds[1], fds[1]);
  console->WriteLn(QStringLiteral("before"));
  options->SetIsVerySilent(true);
  console->AllocConsole();
  EXPECT_TRUE(options->GetIsRunningFromCommandLine()) << "very silent still means console mode";
  console->WriteLn(QStringLiteral("very silent"));
  // Leaving very silent mode does not bring the console to life: the mode at the first
  // AllocConsole decides, and the second call changes nothing.
  options->SetIsVerySilent(false);
  console->AllocConsole();  // already allocated: no effect
  console->WriteLn(QStringLiteral("still nothing"));
  EXPECT_TRUE(console->Pause().isNull());
  ::close(fds[1]);
  char buf[16];
  // With the write end closed, an empty pipe reads as end of input instead of blocking, so 0
  // proves that none of the three texts was written.
  EXPECT_EQ(::read(fds[0], buf, sizeof buf), 0);
  ::close(fds[0]);
}

namespace {

// The logging and notification services over a console whose output is a
// pipe and whose input is no terminal.
struct TLoggingRig {
  // A container of its own, not the global one, so each rig starts with fresh options and
  // services.
  xqv::di::Container c;
  std::shared_ptr<IXqvCliOptionsGlobal> options;
  std::shared_ptr<IXqvCliServiceLogging> logging;
  int fds[2] = {-1, -1};

  TLoggingRig() {
    EXPECT_EQ(::pipe(fds), 0);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    RegisterOptionsGlobal(c);
    RegisterServiceConsole(c);
    RegisterServiceLogging(c);
    RegisterServiceUserNotification(c);
    options = c.Resolve<IXqvCliOptionsGlobal>();
    // The handles are set before the console is opened. AllocConsole is left to the tests, because
    // the notification test also needs the state before it.
    std::dynamic_pointer_cast<TXqvCliServiceConsole>(c.Resolve<IXqvCliServiceConsole>())->SetHandles(fds[0], fds[1], fds[1]);
    logging = c.Resolve<IXqvCliServiceLogging>();
  }
  ~TLoggingRig() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  // Returns what went into the pipe since the last call. The read end does not block, so an empty
  // pipe ends the loop with -1 although the write end is still open.
  QByteArray Console() const {
    QByteArray out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, n);
    return out;
  }
};

}  // namespace

TEST(Logging, QuietModesDecideConsoleFileAndPause) {
  struct TMode {
    const char* name;
    bool verbose, silent, verySilent;
    QByteArray console, file;
  };
  const QByteArray lines = "(i) [APPLICATION] - info \xc3\xa9\n/!\\ [GLOBAL] - warn 3\n[X] [GLOBAL] - err\n";
  const QByteArray fileLines = "(i) [APPLICATION] - info \xc3\xa9\r\n/!\\ [GLOBAL] - warn 3\r\n[X] [GLOBAL] - err\r\n";
  // The two lines differ in the file: one logged with the verbose level is written there in each
  // mode, one from LogVerbose only when verbose is on. On the console both need verbose mode.
  const QByteArray verboseLines = "... [GLOBAL] - generator detail\n... [GLOBAL] - only when verbose\n";
  const QByteArray pause = "\nPress any key...";
  const QList<TMode> modes = {
      {"normal", false, false, false, "raw\n" + lines + pause, "raw\r\n... [GLOBAL] - generator detail\r\n" + fileLines},
      {"verbose", true, false, false, "raw\n" + verboseLines + lines + pause,
       "raw\r\n... [GLOBAL] - generator detail\r\n... [GLOBAL] - only when verbose\r\n" + fileLines},
      {"silent", false, true, false, "raw\n" + lines, "raw\r\n... [GLOBAL] - generator detail\r\n" + fileLines},
      {"very silent", false, true, true, "", "raw\r\n... [GLOBAL] - generator detail\r\n" + fileLines},
  };
  for (const TMode& m : modes) {
    SCOPED_TRACE(m.name);
    // A new folder and rig for each mode, so that no mode sees the file or the options of the one
    // before.
    xqvtest::TempDir dir;
    TLoggingRig rig;
    rig.options->SetIsVerbose(m.verbose);
    rig.options->SetIsSilent(m.silent);
    rig.options->SetIsVerySilent(m.verySilent);
    // The blanks around the path are deliberate: the file is read below under its bare name, so
    // they have to be trimmed.
    rig.options->SetLogFilePath(QStringLiteral("  ") + dir.file(QStringLiteral("run.log")) + QStringLiteral(" "));
    rig.c.Resolve<IXqvCliServiceConsole>()->AllocConsole();
    rig.logging->InitLogging();
    rig.logging->LogRaw(QStringLiteral("raw"));
    rig.logging->Log(QStringLiteral("generator detail"), llVerbose, QStringLiteral("Global"));
    rig.logging->LogVerbose(QStringLiteral("only when %s"), {QStringLiteral("verbose")}, QStringLiteral("Global"));
    rig.logging->LogInfo(QStringLiteral("info \u00e9"), QStringLiteral("Application"));
    rig.logging->LogWarning(QStringLiteral("warn %d"), {3}, QStringLiteral("Global"));
    rig.logging->LogError(QStringLiteral("err"), QStringLiteral("Global"));
    rig.logging->WaitForUserInput();
    EXPECT_EQ(rig.Console(), m.console);
    // Read while the rig is still alive, so the lines must have reached the file without the
    // service being closed.
    EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("run.log"))), m.file);
  }
}

TEST(Logging, BlankPathOpensNoFileAndBadPathRaises) {
  xqvtest::TempDir dir;
  TLoggingRig rig;
  rig.options->SetLogFilePath(QStringLiteral("   "));
  EXPECT_NO_THROW(rig.logging->InitLogging());
  // The folder "missing" does not exist and is not created for the log, so the open fails and
  // raises.
  rig.options->SetLogFilePath(dir.file(QStringLiteral("missing/run.log")));
  EXPECT_THROW(rig.logging->InitLogging(), EInOutError);
}

TEST(UserNotification, ConsoleLinesSilenceAndThePastStack) {
  TLoggingRig rig;
  auto notification = rig.c.Resolve<IXqvCliServiceUserNotification>();

  // GUI mode (no console yet): the Help button joins for a help context.
  EXPECT_EQ(notification->NotifyUser(QStringLiteral("gui"), mtWarning, {mbOK}, 0), -1);
  EXPECT_TRUE(notification->GetPastNotifications().back().Buttons.Contains(mbHelp));
  // A help context of 0 counts as one, as the call above shows; -1 stands for none.
  notification->NotifyUser(QStringLiteral("gui"), mtWarning, {mbOK}, -1);
  EXPECT_FALSE(notification->GetPastNotifications().back().Buttons.Contains(mbHelp));

  rig.c.Resolve<IXqvCliServiceConsole>()->AllocConsole();
  const TMsgDlgType types[] = {mtWarning, mtError, mtInformation, mtConfirmation, mtCustom};
  for (TMsgDlgType t : types) EXPECT_EQ(notification->NotifyUser(QStringLiteral("Continue?"), t, {mbYes, mbNo}, 5), -1);
  EXPECT_EQ(rig.Console(), QByteArray("/!\\ Continue?\n[X] Continue?\n-i- Continue?\n(?) Continue?\nContinue?\n"));

  // Silent mode drops a notification from the console, although log lines still appear there in
  // that mode. The notification is recorded all the same.
  rig.options->SetIsSilent(true);
  EXPECT_EQ(notification->NotifyUser(QStringLiteral("Saved"), mtInformation, {mbOK}, -1), -1);
  EXPECT_TRUE(rig.Console().isEmpty());
  const TXqvCliServiceUserNotificationStack& past = notification->GetPastNotifications();
  // Two calls in GUI mode, five message types and the silent one make 8. Index 5 is therefore the
  // fourth type, the confirmation.
  ASSERT_EQ(past.size(), 8u);
  EXPECT_EQ(past.back().Msg, QStringLiteral("Saved"));
  EXPECT_EQ(past.back().DlgType, mtInformation);
  EXPECT_EQ(past.back().Result, -1);
  EXPECT_EQ(past[5].DlgType, mtConfirmation);
  EXPECT_FALSE(past[5].Buttons.Contains(mbHelp)) << "console lines show no buttons";
}

namespace {

// Runs the real program on a pseudo-terminal and answers its key prompt.
struct TTerminalRun {
  // Stays -1 when the program did not start, was ended by a signal or had to be killed here.
  int exitCode = -1;
  QByteArray screen;
};

TTerminalRun RunOnTerminal(const QStringList& aArgs, const QByteArray& aKey) {
  TTerminalRun result;
  TPty pty;
  xqvtest::TempDir home;
  // Made with mode 0700 because the runtime folder has to be private to the user; the config and
  // data folders are only named.
  const QString runtime = home.file(QStringLiteral("runtime"));
  ::mkdir(runtime.toLocal8Bit().constData(), 0700);
  QList<QByteArray> env = {"HOME=" + home.path().toLocal8Bit(), "XDG_CONFIG_HOME=" + home.file(QStringLiteral("config")).toLocal8Bit(),
                           "XDG_DATA_HOME=" + home.file(QStringLiteral("data")).toLocal8Bit(),
                           "XDG_RUNTIME_DIR=" + runtime.toLocal8Bit(), "PATH=/usr/bin:/bin"};
  const QByteArray program = (xqvtest::binDir() + QStringLiteral("/xqv10")).toLocal8Bit();
  QList<QByteArray> args = {program};
  for (const QString& a : aArgs) args.append(a.toLocal8Bit());
  // These hold pointers into args and env, so neither list may change from here on until the
  // program is started. Both arrays end with a null pointer.
  std::vector<char*> argv, envp;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (QByteArray& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input, output and errors are all the slave end, so the program finds a terminal on each. The
  // child gives up the master, which belongs to the test alone.
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, pty.slave, fd);
  posix_spawn_file_actions_addclose(&actions, pty.master);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  ::close(pty.slave);
  // While this process held the slave as well, the master would not report the end when the
  // program closes its side.
  pty.slave = -1;

  // Read until the prompt shows, answer it, read until the program ends. The
  // bound only keeps a broken program from hanging the suite.
  bool answered = false;
  // 600 rounds of at most 100 ms make a bound of about a minute.
  for (int rounds = 0; rounds < 600; ++rounds) {
    pollfd p{pty.master, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buf[4096];
      const ssize_t n = ::read(pty.master, buf, sizeof buf);
      if (n <= 0) break;  // the program closed the terminal
      result.screen.append(buf, n);
    }
    // The search covers all text so far, since the prompt may arrive split over two reads. The
    // flag sends the key once only.
    if (!answered && result.screen.contains("Press any key...")) {
      pty.Type(aKey);
      answered = true;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // Marks the child as collected, so the code below neither waits for it nor kills it.
      pid = -1;
      break;
    }
  }
  // The terminal closes a moment before the process is gone.
  for (int rounds = 0; pid > 0 && rounds < 300; ++rounds) {
    // 300 rounds with 100 ms between them allow about 30 seconds more.
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid = -1;
    } else {
      ::usleep(100000);
    }
  }
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return result;
}

}  // namespace

TEST(ConsoleOnTerminal, ErrorReportInColourThenTheKeyPrompt) {
  if (!QFileInfo(xqvtest::binDir() + QStringLiteral("/xqv10")).isExecutable()) GTEST_SKIP() << "xqv10 is not built";
  // The answer is F1, three bytes for a single key press. The prompt has to accept a key that is
  // no character.
  const TTerminalRun run = RunOnTerminal({QStringLiteral("-bogus")}, "\x1bOP");
  EXPECT_EQ(run.exitCode, 1) << run.screen.constData();
  // The terminal is not raw while the report is printed, so each LF arrives as CR LF. The colours
  // are reset only after the line end.
  EXPECT_TRUE(run.screen.contains("\x1b[91;49m[X] [APPLICATION] - Invalid command line\r\n\x1b[0m")) << run.screen.constData();
  // The key may be echoed when it arrives before the prompt's raw mode is on.
  EXPECT_TRUE(run.screen.contains("\r\nPress any key...")) << "the program ended once the key answered its prompt";
}
