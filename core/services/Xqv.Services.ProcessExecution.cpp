/*
 * Runs a program, waits for it and hands back its exit code and its combined output. StartProcess
 * blocks: it creates a temporary file, RunChild spawns the child with both output streams on that
 * file and waits, and the file is read after the child has ended. StopProcess can come from
 * another thread meanwhile; it only kills, and the thread in RunChild reaps. FLock guards the pid
 * the two share, and FStopRequested carries a stop that arrives before the pid is known. File
 * name, arguments, folder and options must be set before StartProcess.
 */
#include "Xqv.Services.ProcessExecution.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"

extern char** environ;

namespace {

[[noreturn]] void RaiseOSError(int aCode) {
  throw EXqvProcessExecutionException(
      QStringLiteral("System Error. Code: %1. %2").arg(aCode).arg(QString::fromLocal8Bit(std::strerror(aCode))));
}

// Closes a descriptor on every way out.
struct TFdGuard {
  int fd = -1;
  ~TFdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

// Gives -1 where the headers or the kernel lack the call; WaitForExit then falls back to asking
// with waitid.
int PidFdOpen(pid_t aPid) {
#ifdef SYS_pidfd_open
  const long r = ::syscall(SYS_pidfd_open, aPid, 0);
  return r < 0 ? -1 : static_cast<int>(r);
#else
  (void)aPid;
  return -1;
#endif
}

// Waits until the child has ended (without reaping it). aTimeoutMs < 0 waits
// without limit. True when it ended, false when the time ran out.
bool WaitForExit(int aPidFd, pid_t aPid, int aTimeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(aTimeoutMs < 0 ? 0 : aTimeoutMs);
  for (;;) {
    int remaining = -1;
    if (aTimeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      remaining = left < 0 ? 0 : static_cast<int>(left);
    }
    if (aPidFd >= 0) {
      // A process descriptor becomes readable when the process ends, even before it is reaped.
      pollfd p{aPidFd, POLLIN, 0};
      const int r = ::poll(&p, 1, remaining);
      if (r > 0) return true;
      if (r == 0) return false;
      // An interrupted poll goes round again with the time that is left, not with the full
      // time-out.
      if (errno != EINTR) RaiseOSError(errno);
      continue;
    }
    // Without process descriptors: look every few milliseconds.
    siginfo_t info;
    // Cleared in each round because si_pid is the test below: zero has to mean that the child
    // still runs, also after an interrupted call.
    std::memset(&info, 0, sizeof info);
    // WNOWAIT leaves the ended child waitable, so its pid stays taken until ReapLocked collects
    // the status.
    if (::waitid(P_PID, static_cast<id_t>(aPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR)
      RaiseOSError(errno);
    if (info.si_pid != 0) return true;
    if (remaining == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(remaining < 0 ? 10 : qMin(10, remaining)));
  }
}

// A byte-order mark decides the encoding and is dropped; without one the bytes are read in the
// encoding of the locale.
QString DecodeOutput(const QByteArray& aBytes) {
  if (aBytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(aBytes.mid(3));
  if (aBytes.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    return d(aBytes.mid(2));
  }
  if (aBytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    return d(aBytes.mid(2));
  }
  return QString::fromLocal8Bit(aBytes);
}

class TXqvServiceProcessExecution : public TXqvService, public IXqvServiceProcessExecution {
 public:
  ~TXqvServiceProcessExecution() override {
    // An exception leaving a destructor would end the program, so a failed stop is dropped here
    // after StopProcess has logged it.
    try {
      StopProcess();
    } catch (...) {
    }
  }

  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override {
    // The log is optional: the pointer may be empty, and each use tests it first.
    FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
  }

  // FProcessOutput is a plain string that StartProcess assigns without the lock, so read it only
  // once StartProcess has returned. The return value and the running flag are atomic and can be
  // polled from another thread.
  QString GetProcessOutput() const override { return FProcessOutput; }
  quint32 GetProcessReturnValue() const override { return FProcessReturnValue.load(); }
  bool IsProcessRunning() const override { return FProcessRunning.load(); }
  TXqvEvent<QString>& OnOutput() override { return FOnOutput; }

  quint32 RunProcess(const QString& aWorkingDir, const QString& aFileName, const QString& aArguments,
                     QString& aOutput) override {
    // The text is split at blanks, with double quotes keeping a part together: -a "b c" gives the
    // two arguments -a and b c. No shell takes part, so wildcards and redirections reach the
    // program as they stand.
    return RunProcess(aWorkingDir, aFileName, QProcess::splitCommand(aArguments), aOutput);
  }
  quint32 RunProcess(const QString& aWorkingDir, const QString& aFileName, const QStringList& aArguments,
                     QString& aOutput) override {
    // Emptied first, so that the caller does not find old text in it when StartProcess throws.
    aOutput.clear();
    SetProcessWorkingDir(aWorkingDir);
    SetProcessFileName(aFileName);
    SetProcessArguments(aArguments);
    StartProcess();
    aOutput = FProcessOutput;
    return FProcessReturnValue.load();
  }

  void SetOptions(const TXqvProcessExecutionOption& aOptions) override { FOptions = aOptions; }
  void SetProcessArguments(const QString& aArguments) override {
    FProcessArguments = QProcess::splitCommand(aArguments);
  }
  void SetProcessArguments(const QStringList& aArguments) override { FProcessArguments = aArguments; }
  void SetProcessFileName(const QString& aFileName) override { FProcessFileName = aFileName; }
  void SetProcessWorkingDir(const QString& aWorkingDir) override { FProcessWorkingDir = aWorkingDir; }

  void StartProcess() override {
    TFdGuard out;
    try {
      {
        std::lock_guard<std::mutex> g(FLock);
        FPid = 0;
        // A stop asked for in an earlier run must not kill the child of this one.
        FStopRequested = false;
      }
      // Reset here so that a run that fails to start does not show the output and code of the one
      // before.
      FProcessOutput.clear();
      FProcessReturnValue = cNoExitCode;
      FProcessRunning = false;

      QString workingDir = FProcessWorkingDir;
      // The trimmed text serves only the test; a folder name that is not blank is passed on as it
      // was set.
      if (XqvTrimBlanksAndControls(workingDir).isEmpty()) workingDir = QDir::currentPath();
      if (workingDir.isEmpty()) throw EXqvProcessExecutionException(QStringLiteral("Working directory can't be empty"));

      out.fd = CreateOutputFile();

      const quint32 code = RunChild(out.fd, workingDir);
      FProcessReturnValue = code;
      FProcessRunning = false;
      FProcessOutput = ReadOutputFile(out.fd);
    } catch (...) {
      FProcessRunning = false;
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvServiceProcessExecution.StartProcess()"));
      throw;
    }
  }

  void StopProcess() override {
    try {
      std::lock_guard<std::mutex> g(FLock);
      // The exchange lets only one of several callers go on, and a call while nothing runs returns
      // without effect.
      if (!FProcessRunning.exchange(false)) return;
      // RunChild reads this flag twice: to kill a child whose pid was not stored yet at this
      // moment, and to report cExitCodeStopped.
      FStopRequested = true;
      KillLocked();
    } catch (...) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvServiceProcessExecution.StopProcess()"));
      throw;
    }
  }

 private:
  // A new file in the temporary folder, readable by its owner only. Its name
  // is removed at once: the open descriptors keep the content, and no file
  // is left behind whatever happens to the run.
  int CreateOutputFile() {
    const QString path = QDir::tempPath() + QLatin1Char('/') +
                         QUuid::createUuid().toString(QUuid::WithBraces).toUpper() + QStringLiteral(".tmp");
    try {
      const QByteArray native = QFile::encodeName(path);
      // O_EXCL refuses a name that already exists. O_CLOEXEC keeps the descriptor itself from
      // passing to programs started by this process; the child writes through the copies dup2
      // makes, which do not carry that flag.
      const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) RaiseOSError(errno);
      ::unlink(native.constData());
      return fd;
    } catch (...) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(QStringLiteral("TXqvServiceProcessExecution.DoCreateFileHandle(%s)"), {path});
      throw;
    }
  }

  QString ReadOutputFile(int aFd) {
    try {
      struct stat st;
      if (::fstat(aFd, &st) != 0) RaiseOSError(errno);
      if (st.st_size == 0) return QString();
      QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
      qsizetype done = 0;
      // pread may deliver fewer bytes than asked for, hence the loop. It takes its position as an
      // argument, so the file offset moved by the child's writing does not matter. Reaching the
      // end before the size given by fstat is an error.
      while (done < bytes.size()) {
        const ssize_t r = ::pread(aFd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) throw EXqvProcessExecutionException(QStringLiteral("Stream read error"));
        done += r;
      }
      return DecodeOutput(bytes);
    } catch (...) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(QStringLiteral("TXqvServiceProcessExecution.DoReadFileByHandle(HANDLE)"));
      throw;
    }
  }

  // Starts the program with both output streams on aOutFd, waits for it (or
  // kills it at the time-out) and returns its exit code.
  quint32 RunChild(int aOutFd, const QString& aWorkingDir) {
    QString program = FProcessFileName;
    // A relative path with a folder part is taken from this process's
    // current folder, not from the child's.
    if (program.contains(QLatin1Char('/')) && QFileInfo(program).isRelative())
      program = QFileInfo(program).absoluteFilePath();
    std::vector<QByteArray> argBytes;
    argBytes.push_back(QFile::encodeName(program));
    for (const QString& a : FProcessArguments) argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    // The pointers lead into argBytes, which must be complete before they are taken and must live
    // until the spawn is done.
    for (QByteArray& b : argBytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray wd = QFile::encodeName(aWorkingDir);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    struct SpawnGuard {
      posix_spawn_file_actions_t* a;
      posix_spawnattr_t* t;
      ~SpawnGuard() {
        posix_spawn_file_actions_destroy(a);
        posix_spawnattr_destroy(t);
      }
    } spawnGuard{&actions, &attr};
    // Both streams are copies of one descriptor and share its file offset, so normal output and
    // error output follow each other in the file and do not overwrite one another.
    posix_spawn_file_actions_adddup2(&actions, aOutFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, aOutFd, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, wd.constData());
    // The child starts with default signal handling and an empty mask,
    // whatever this process ignores or blocks.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without these flags the mask and the signal set given above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Set before the spawn, so that a StopProcess arriving while the child is being started is not
    // turned away as having nothing to stop.
    FProcessRunning = true;
    pid_t pid = 0;
    const int rc = program.contains(QLatin1Char('/'))
                       ? posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ)
                       : posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    // posix_spawn returns the error number itself; errno need not be set.
    if (rc != 0) RaiseOSError(rc);

    int pidFd = PidFdOpen(pid);
    {
      std::lock_guard<std::mutex> g(FLock);
      FPid = pid;
      FPidFd = pidFd;
      // A stop that came before the pid was stored found FPid at 0 and killed nothing, so the kill
      // is made up for here, under the same lock.
      if (FStopRequested) KillLocked();
    }
    // Whatever happens below, the child is not left running or unreaped.
    struct ReapGuard {
      TXqvServiceProcessExecution* self;
      bool armed = true;
      ~ReapGuard() {
        if (!armed) return;
        std::lock_guard<std::mutex> g(self->FLock);
        self->KillLocked();
        self->ReapLocked(nullptr);
      }
    } reapGuard{this};

    bool timedOut = false;
    const int timeOut = FOptions.TimeOut;
    // A time-out of zero or less means no limit.
    if (!WaitForExit(pidFd, pid, timeOut > 0 ? timeOut : -1)) {
      timedOut = true;
      {
        std::lock_guard<std::mutex> g(FLock);
        KillLocked();
      }
      // The kill does not take effect at once. Waiting here, outside the lock, keeps the blocking
      // waitpid in ReapLocked short, which runs with the lock held.
      WaitForExit(pidFd, pid, -1);
    }
    int status = 0;
    bool stopped = false;
    {
      // Reaping and clearing FPid happen under the lock that StopProcess takes, so it cannot
      // signal a pid that is already free for another process.
      std::lock_guard<std::mutex> g(FLock);
      ReapLocked(&status);
      stopped = FStopRequested;
    }
    reapGuard.armed = false;
    // The time-out is tested first and so wins over a stop. A child ended by a signal otherwise
    // gives 128 plus the signal number, as in shells: signal 11 gives 139.
    if (timedOut) return cExitCodeTimeOut;
    if (stopped) return cExitCodeStopped;
    if (WIFEXITED(status)) return static_cast<quint32>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<quint32>(WTERMSIG(status));
    return static_cast<quint32>(status);
  }

  // Kills the child while it has not been reaped (the pid cannot have been
  // reused before that).
  void KillLocked() {
    if (FPid <= 0) return;
    // ESRCH means that the process is already gone, which is what the kill was to achieve.
    if (::kill(FPid, SIGKILL) != 0 && errno != ESRCH) RaiseOSError(errno);
  }

  // Call it with FLock held and after the child has ended or been killed, since waitpid blocks. It
  // closes the descriptor and sets FPid to 0, so a second call does nothing and leaves aStatus
  // unwritten.
  void ReapLocked(int* aStatus) {
    if (FPid <= 0) return;
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    if (aStatus) *aStatus = status;
    if (FPidFd >= 0) ::close(FPidFd);
    FPidFd = -1;
    FPid = 0;
  }

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  TXqvEvent<QString> FOnOutput;
  TXqvProcessExecutionOption FOptions{true, -1};
  QStringList FProcessArguments;
  QString FProcessFileName;
  QString FProcessOutput;
  std::atomic<quint32> FProcessReturnValue{cNoExitCode};
  std::atomic<bool> FProcessRunning{false};
  QString FProcessWorkingDir;

  std::mutex FLock;  // guards the child's pid and descriptor
  pid_t FPid = 0;
  int FPidFd = -1;
  // Set by StopProcess and cleared by the next StartProcess, both under FLock.
  bool FStopRequested = false;
};

}  // namespace

void RegisterServiceProcessExecution(xqv::di::Container& aContainer) {
  // Transient, because an object holds the settings, the pid and the output of a single run;
  // callers sharing one would overwrite each other's.
  aContainer.RegisterTransient<IXqvServiceProcessExecution, TXqvServiceProcessExecution>();
}
