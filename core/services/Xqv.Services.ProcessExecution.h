#pragma once
// Runs one external program synchronously and hands back its exit code and
// its whole output (standard output and standard error in the order they
// were written). The program is started directly from an argument list, never
// through a shell; the argument text form is split into words first (blanks
// separate words, double quotes group them, """ stands for one quote).
//
// Exit codes: the program's own; 258 when the time-out killed it; 128 when
// StopProcess killed it; 128 + n when a signal n from elsewhere ended it;
// 2147483647 while no run has ended.
#include <QString>
#include <QStringList>

#include "Xqv.EventProc.h"
#include "Xqv.Services.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"

// Options of a run (TXqvProcessExecutionOption): TimeOut in milliseconds,
// zero or less meaning no limit; ShowWindow has no effect on this platform.
// A new instance starts with ShowWindow true and TimeOut -1.

// A program that cannot be started, or an operating-system failure around
// it; the message holds the system's error text.
XQV_DECLARE_EXCEPTION(EXqvProcessExecutionException, Exception);

class IXqvServiceProcessExecution : public virtual IXqvService {
 public:
  static constexpr quint32 cNoExitCode = 2147483647u;
  static constexpr quint32 cExitCodeTimeOut = 258u;
  static constexpr quint32 cExitCodeStopped = 128u;

  virtual QString GetProcessOutput() const = 0;
  virtual quint32 GetProcessReturnValue() const = 0;
  virtual bool IsProcessRunning() const = 0;
  // Never raised by this service; output reaches callers through
  // GetProcessOutput and RunProcess.
  virtual TXqvEvent<QString>& OnOutput() = 0;
  virtual quint32 RunProcess(const QString& aWorkingDir, const QString& aFileName, const QString& aArguments,
                             QString& aOutput) = 0;
  virtual quint32 RunProcess(const QString& aWorkingDir, const QString& aFileName, const QStringList& aArguments,
                             QString& aOutput) = 0;
  virtual void SetOptions(const TXqvProcessExecutionOption& aOptions) = 0;
  virtual void SetProcessArguments(const QString& aArguments) = 0;
  virtual void SetProcessArguments(const QStringList& aArguments) = 0;
  virtual void SetProcessFileName(const QString& aFileName) = 0;
  virtual void SetProcessWorkingDir(const QString& aWorkingDir) = 0;
  // Runs the configured program to its end (blocks the calling thread).
  virtual void StartProcess() = 0;
  // Kills the running program; may be called from another thread while
  // StartProcess waits. Does nothing when no program runs.
  virtual void StopProcess() = 0;
};

// Registers TXqvServiceProcessExecution as the transient implementation.
void RegisterServiceProcessExecution(xqv::di::Container& aContainer);
