#pragma once
// What the command line says for the whole program: project, log file, help,
// quiet modes, the reset option and the help topic to open, as every layer
// of the main program reads it. Filled once by the command-line service
// (client/app/shell, TXqvCliOptionsGlobal) and read everywhere else through
// the container.
#include <QString>

class IXqvCliOptionsGlobal {
 public:
  virtual ~IXqvCliOptionsGlobal() = default;
  // Set by the console service when it opens the console: from then on the
  // program runs in console mode.
  virtual bool GetIsRunningFromCommandLine() const = 0;
  virtual bool GetIsSilent() const = 0;
  virtual bool GetIsVerbose() const = 0;
  virtual bool GetIsVerySilent() const = 0;
  virtual QString GetLogFilePath() const = 0;
  virtual QString GetOpenHelpId() const = 0;
  // Kept as text; its reader converts it.
  virtual QString GetOpenHelpCtx() const = 0;
  virtual QString GetProjectPath() const = 0;
  virtual bool GetResetSettings() const = 0;
  virtual bool GetShowHelp() const = 0;
  virtual void SetIsRunningFromCommandLine(bool aValue) = 0;
  virtual void SetIsSilent(bool aValue) = 0;
  virtual void SetIsVerbose(bool aValue) = 0;
  virtual void SetIsVerySilent(bool aValue) = 0;
  virtual void SetLogFilePath(const QString& aValue) = 0;
  virtual void SetOpenHelpId(const QString& aValue) = 0;
  virtual void SetOpenHelpCtx(const QString& aValue) = 0;
  // Trimmed; a relative path is made absolute against the current folder.
  virtual void SetProjectPath(const QString& aValue) = 0;
  virtual void SetResetSettings(bool aValue) = 0;
  virtual void SetShowHelp(bool aValue) = 0;
};
