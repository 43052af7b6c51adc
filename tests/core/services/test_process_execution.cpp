/*
 * Runs real programs through the process service and checks captured output, exit codes, time
 * limits and failed starts. The fixture puts a fake log and the service into a container and
 * resolves a new instance for each test; its run helper sets the options and runs one program to
 * its end. The stop test drives the setters and StartProcess itself and needs a second thread to
 * end the program. The tests rely on the usual command line tools of a Unix system.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <thread>

#include "XqvFakeDebugLogging.h"
#include "XqvTestSupport.h"
#include "Xqv.Services.ProcessExecution.h"

namespace {

class ProcessExecutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FLog = std::make_shared<TXqvFakeDebugLogging>();
    FContainer.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    RegisterServiceProcessExecution(FContainer);
    FSvc = FContainer.Resolve<IXqvServiceProcessExecution>();
  }
  quint32 Run(const QString& aProgram, const QStringList& aArgs, QString& aOutput, int aTimeOut = -1,
              const QString& aDir = QString()) {
    // The options are set before each run, so a time limit from an earlier call does not carry
    // over.
    FSvc->SetOptions({false, aTimeOut});
    return FSvc->RunProcess(aDir, aProgram, aArgs, aOutput);
  }
  static QStringList TempOutputFiles() {
    // Callers compare this list before and after a run, so files that were already in the shared
    // temporary folder do not disturb the result.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("{*}.tmp")}, QDir::Files);
  }

  std::shared_ptr<TXqvFakeDebugLogging> FLog;
  xqv::di::Container FContainer;
  std::shared_ptr<IXqvServiceProcessExecution> FSvc;
};

TEST_F(ProcessExecutionTest, BeforeTheFirstRun) {
  // The largest signed 32-bit number means that there is no exit code yet. A failed start reports
  // it too.
  EXPECT_EQ(FSvc->GetProcessReturnValue(), 2147483647u);
  EXPECT_FALSE(FSvc->IsProcessRunning());
  FSvc->StopProcess();  // nothing runs: nothing happens
  EXPECT_EQ(FSvc->GetProcessReturnValue(), 2147483647u);
  // Each resolution is a new instance.
  EXPECT_NE(FContainer.Resolve<IXqvServiceProcessExecution>(), FSvc);
}

TEST_F(ProcessExecutionTest, OutputAndErrorsInOrderWithTheExitCode) {
  QString out;
  // The second word goes to the error stream. Finding it between the other two shows that both
  // streams are captured together, in the order they were written.
  EXPECT_EQ(Run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo one; echo two >&2; echo three; exit 7")},
                out),
            7u);
  EXPECT_EQ(out, QStringLiteral("one\ntwo\nthree\n"));
  EXPECT_EQ(FSvc->GetProcessOutput(), out);
  EXPECT_EQ(FSvc->GetProcessReturnValue(), 7u);
  EXPECT_FALSE(FSvc->IsProcessRunning());

  // The second run uses the same service object: neither the text nor the 7 of the first may
  // remain.
  EXPECT_EQ(Run(QStringLiteral("true"), {}, out), 0u);
  EXPECT_EQ(out, QString());
}

TEST_F(ProcessExecutionTest, ArgumentsNeverReachAShell) {
  QString out;
  // The text form is split into words; quotes group, nothing is expanded.
  FSvc->SetOptions({false, -1});
  // printf repeats its format for each further argument, so every pair of brackets holds one
  // argument just as the program received it.
  EXPECT_EQ(FSvc->RunProcess(QString(), QStringLiteral("printf"),
                             QStringLiteral("\"[%s]\" \"two words\" $HOME ; `id` && echo"), out),
            0u);
  EXPECT_EQ(out, QStringLiteral("[two words][$HOME][;][`id`][&&][echo]"));
  EXPECT_EQ(Run(QStringLiteral("printf"), {QStringLiteral("[%s]"), QStringLiteral("a b"), QStringLiteral("$(id)")}, out),
            0u);
  EXPECT_EQ(out, QStringLiteral("[a b][$(id)]"));
}

TEST_F(ProcessExecutionTest, WorkingFolderAndEncodings) {
  xqvtest::TempDir dir;
  QString out;
  // Both sides are made canonical because the temporary folder may be reached through a symbolic
  // link, which pwd can print resolved.
  Run(QStringLiteral("pwd"), {}, out, -1, dir.path());
  EXPECT_EQ(QDir(out.trimmed()).canonicalPath(), QDir(dir.path()).canonicalPath());
  // A folder name of blanks counts as none, and the program runs in the test's own current folder.
  Run(QStringLiteral("pwd"), {}, out, -1, QStringLiteral("  "));
  EXPECT_EQ(QDir(out.trimmed()).canonicalPath(), QDir::current().canonicalPath());

  XQV_REQUIRE_TOOL(QStringLiteral("python3"));
  // Writes the bytes given in hex straight to the output buffer, so that Python's own text
  // encoding does not touch them.
  const QString py = QStringLiteral("import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))");
  // A UTF-8 mark is dropped and the rest read as UTF-8; UTF-16 by its mark.
  Run(QStringLiteral("python3"), {QStringLiteral("-c"), py, QStringLiteral("efbbbf47c3bc")}, out);
  EXPECT_EQ(out, QStringLiteral("Gü"));
  Run(QStringLiteral("python3"), {QStringLiteral("-c"), py, QStringLiteral("fffe4700fc00")}, out);
  EXPECT_EQ(out, QStringLiteral("Gü"));
}

TEST_F(ProcessExecutionTest, LargeOutputIsCapturedWhole) {
  XQV_REQUIRE_TOOL(QStringLiteral("python3"));
  QString out;
  // 5 MiB on each stream is far more than a pipe buffers, so a capture that waited for the exit
  // before reading would hang. The flush puts all of the first stream ahead of the second.
  const quint32 code = Run(QStringLiteral("python3"),
                           {QStringLiteral("-c"), QStringLiteral("import sys\n"
                                                                 "sys.stdout.write('o' * (5 * 1024 * 1024))\n"
                                                                 "sys.stdout.flush()\n"
                                                                 "sys.stderr.write('e' * (5 * 1024 * 1024))\n")},
                           out);
  EXPECT_EQ(code, 0u);
  ASSERT_EQ(out.size(), 10 * 1024 * 1024);
  EXPECT_EQ(out.count(QLatin1Char('o')), 5 * 1024 * 1024);
  EXPECT_TRUE(out.endsWith(QLatin1Char('e')));
}

TEST_F(ProcessExecutionTest, TimeOutKillsWith258AndStopWith128) {
  QString out;
  // 300 ms against a sleep of 10 s. A Unix program can exit only with 0 to 255, so 258 cannot be
  // mistaken for its own code.
  EXPECT_EQ(Run(QStringLiteral("sleep"), {QStringLiteral("10")}, out, 300), 258u);
  EXPECT_FALSE(FSvc->IsProcessRunning());
  // Zero means no limit.
  EXPECT_EQ(Run(QStringLiteral("sleep"), {QStringLiteral("0.2")}, out, 0), 0u);

  FSvc->SetOptions({false, -1});
  FSvc->SetProcessFileName(QStringLiteral("sleep"));
  FSvc->SetProcessArguments(QStringList{QStringLiteral("10")});
  FSvc->SetProcessWorkingDir(QString());
  // The stopper is started first, since StartProcess may hold this thread until the program ends.
  // It waits for the running state because a stop with nothing running has no effect, and the
  // sleep would then last its full 10 s.
  std::thread stopper([this] {
    while (!FSvc->IsProcessRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    FSvc->StopProcess();
  });
  FSvc->StartProcess();
  // Joined before the checks, so that StopProcess has returned and the thread no longer uses the
  // fixture.
  stopper.join();
  EXPECT_EQ(FSvc->GetProcessReturnValue(), 128u);
  EXPECT_FALSE(FSvc->IsProcessRunning());
}

TEST_F(ProcessExecutionTest, AProgramThatCannotStartRaisesAndLeavesNothing) {
  const QStringList before = TempOutputFiles();
  // Old text in the variable shows that the output is emptied even when the start fails.
  QString out = QStringLiteral("stale");
  // One name has to be looked up on the search path, the other is a full path; both must fail
  // alike.
  for (const QString& program : {QStringLiteral("no-such-program-xqv"), QStringLiteral("/nonexistent/tool")}) {
    EXPECT_THROW(Run(program, {}, out), EXqvProcessExecutionException);
    EXPECT_EQ(out, QString());
    EXPECT_EQ(FSvc->GetProcessReturnValue(), 2147483647u);
    EXPECT_FALSE(FSvc->IsProcessRunning());
  }
  // The program exists here, only the working folder does not, and the same exception is expected.
  EXPECT_THROW(Run(QStringLiteral("true"), {}, out, -1, QStringLiteral("/nonexistent/folder")),
               EXqvProcessExecutionException);
  EXPECT_TRUE(FLog->Contains(QStringLiteral("TXqvServiceProcessExecution.StartProcess(): System Error. Code: 2.")));
  EXPECT_EQ(TempOutputFiles(), before);
}

}  // namespace
