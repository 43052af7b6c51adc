#pragma once
// The program's command line: the option and command definitions, parsing
// into the option holders, and the header and usage texts of the console.
//
//   xqv10 [project] [global-options] [command] [command-options]
//
// Global options: help (h), log (l), openhelpid (oi), openhelpctx (oc),
// reset (r), silent (s), verysilent (ss), verbose (v); commands "build"
// (except, only, output, statuses, tags, template, help) and "script"
// (execute, file, help). Values follow "=".
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.CommandLine.Parser.h"

class IXqvCliOptionsBuild;
class IXqvCliOptionsGlobal;
class IXqvCliOptionsScript;
class IXqvCliServiceLogging;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;

class IXqvCliServiceCommandLine : public virtual IXqvCliService {
 public:
  // "Scrivane v<version> (<architecture>)", the maker's notice, an empty line.
  virtual void DisplayHeader() = 0;
  // The usage of the command named aCommandText (the general usage for none
  // or an unknown name), then the pause unless silent.
  virtual void DisplayUsage(const QString& aCommandText, bool doDisplayHeader) = 0;
  virtual QString GetCommand() const = 0;
  // Every error of the line, one per line.
  virtual QString GetErrorText() const = 0;
  virtual bool GetHasErrors() const = 0;
  // Parses the process arguments into the option holders; true without
  // errors. Errors are collected, not raised.
  virtual bool Parse() = 0;
};

class TXqvCliServiceCommandLine : public TXqvCliService, public IXqvCliServiceCommandLine {
 public:
  TXqvCliServiceCommandLine();
  ~TXqvCliServiceCommandLine() override;
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  void DisplayHeader() override;
  void DisplayUsage(const QString& aCommandText, bool doDisplayHeader) override;
  QString GetCommand() const override { return FCommand; }
  QString GetErrorText() const override { return FErrorText; }
  bool GetHasErrors() const override { return FHasErrors; }
  bool Parse() override;
  // Parse over the given arguments (without the program name).
  bool Parse(const QStringList& aArgs);

  // Made on first use, once the interface language is loaded, so that the
  // help texts are translated.
  const TXqvCommandLineDefinitions& Definitions();

 private:
  void RegisterDefinitions();

  std::shared_ptr<IXqvCliOptionsBuild> FOptionsBuild;
  std::shared_ptr<IXqvCliOptionsGlobal> FOptionsGlobal;
  std::shared_ptr<IXqvCliOptionsScript> FOptionsScript;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceLogging> FSvcLogging;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  TXqvCommandLineDefinitions FDefinitions;
  bool FDefinitionsRegistered = false;
  QString FCommand;
  QString FErrorText;
  bool FHasErrors = false;
};

// The program's name in the usage texts.
inline constexpr char XqvCliProgramFileName[] = "xqv10";

// The arguments of the process (without the program name), kept by the
// program entry before the application object exists; QCoreApplication's
// arguments when the entry kept none.
void XqvCliSetProcessArguments(const QStringList& aArgs);
QStringList XqvCliProcessArguments();

// What a command line asks for, without running any option's action: the
// chosen command, whether the global help is asked and whether there are
// errors. The run routine uses it to pick its kind of application object.
struct TXqvCliCommandLinePreview {
  QString Command;
  QString LogFilePath;
  bool ShowHelp = false;
  bool HasErrors = false;
};
TXqvCliCommandLinePreview XqvCliPreviewCommandLine(const QStringList& aArgs);

// Registers TXqvCliServiceCommandLine as the singleton for
// IXqvCliServiceCommandLine.
void RegisterServiceCommandLine(xqv::di::Container& aContainer);
