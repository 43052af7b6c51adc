/*
 * Keeps the program-wide command-line choices as plain fields behind the IXqvCliOptionsGlobal
 * interface. Apart from the project path setter, which has no inline body, each accessor only
 * reads or stores its own field, so a rule that ties two options together belongs to the caller.
 * The option actions of the command-line service write here while the line is parsed, and a reader
 * that asks earlier gets the defaults.
 */
#pragma once
// What the command line says for the whole program: project, log file, help,
// quiet modes and the help topic to open. Filled once by the command-line
// service and read everywhere else.
#include <QString>
#include <memory>

#include "Xqv.Cli.Options.Global.Intf.h"
#include "Xqv.Di.h"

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
  // Leaves the silent flag alone: the action of the verysilent option sets both, and another
  // caller that wants both must do the same.
  void SetIsVerySilent(bool aValue) override { FIsVerySilent = aValue; }
  void SetLogFilePath(const QString& aValue) override { FLogFilePath = aValue; }
  void SetOpenHelpId(const QString& aValue) override { FOpenHelpId = aValue; }
  void SetOpenHelpCtx(const QString& aValue) override { FOpenHelpCtx = aValue; }
  void SetProjectPath(const QString& aValue) override;
  void SetResetSettings(bool aValue) override { FResetSettings = aValue; }
  void SetShowHelp(bool aValue) override { FShowHelp = aValue; }

 private:
  // Set by the console service in AllocConsole, not by an option.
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
