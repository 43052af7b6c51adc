#pragma once
// What the command line says for the whole program: project, log file, help,
// quiet modes and the help topic to open. Filled once by the command-line
// service and read everywhere else.
#include <QString>
#include <memory>

#include "Xqv.Di.h"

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

class TXqvCliOptionsGlobal : public IXqvCliOptionsGlobal {
 public:
  bool GetIsRunningFromCommandLine() const override { return FIsRunningFromCommandLine; }
  bool GetIsSilent() const override { return FIsSilent; }
  bool GetIsVerbose() const override { return FIsVerbose; }
  bool GetIsVerySilent() const override { return FIsVerySilent; }
  QString GetLogFilePath() const override { return FLogFilePath; }
  QString GetOpenHelpId() const override { return FOpenHelpId; }
  QString GetOpenHelpCtx() const override { return FOpenHelpCtx; }
  QString GetProjectPath() const override { return FProjectPath; }
  bool GetResetSettings() const override { return FResetSettings; }
  bool GetShowHelp() const override { return FShowHelp; }
  void SetIsRunningFromCommandLine(bool aValue) override { FIsRunningFromCommandLine = aValue; }
  void SetIsSilent(bool aValue) override { FIsSilent = aValue; }
  void SetIsVerbose(bool aValue) override { FIsVerbose = aValue; }
  void SetIsVerySilent(bool aValue) override { FIsVerySilent = aValue; }
  void SetLogFilePath(const QString& aValue) override { FLogFilePath = aValue; }
  void SetOpenHelpId(const QString& aValue) override { FOpenHelpId = aValue; }
  void SetOpenHelpCtx(const QString& aValue) override { FOpenHelpCtx = aValue; }
  void SetProjectPath(const QString& aValue) override;
  void SetResetSettings(bool aValue) override { FResetSettings = aValue; }
  void SetShowHelp(bool aValue) override { FShowHelp = aValue; }

 private:
  bool FIsRunningFromCommandLine = false;
  bool FIsSilent = false;
  bool FIsVerbose = false;
  bool FIsVerySilent = false;
  bool FResetSettings = false;
  bool FShowHelp = false;
  QString FLogFilePath;
  QString FOpenHelpId;
  QString FOpenHelpCtx;
  QString FProjectPath;
};

// Registers TXqvCliOptionsGlobal as the singleton for IXqvCliOptionsGlobal.
void RegisterOptionsGlobal(xqv::di::Container& aContainer);
