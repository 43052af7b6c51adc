#pragma once
// The whole run of the main program. Run brings up the start-up services,
// reads the settings and the command line, and then either opens the GUI
// (no command), or runs a console command (build, script) and returns its
// exit code:
//   0  the GUI ended through its event loop; a help was shown; a console
//      build ran its selected builds; a console script ran without error
//   1  the first start-up step failed; the command line has errors; the log
//      file cannot be opened; a console command failed
//   2  the program was asked to terminate (SIGTERM, SIGINT, SIGHUP): during
//      start-up, or while a command or the GUI ran, which then stopped (a
//      console script through its cancellation token) and cleaned up
//   99 the files service could not make its temporary folders
#include <QString>

#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"
#include "u_Cli_Func_Builds.h"

class IXqvCliOptionsBuild;
class IXqvCliOptionsGlobal;
class IXqvCliOptionsScript;
class IXqvCliServiceCommandLine;
class IXqvCliServiceConsole;
class IXqvCliServiceLocalization;
class IXqvCliServiceLogging;
class IXqvCliServiceStrings;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;
class QCoreApplication;
class QWidget;

class IXqvCliServiceApplication : public virtual IXqvCliService {
 public:
  virtual int Run() = 0;
};

class TXqvCliServiceApplication : public TXqvCliService, public IXqvCliServiceApplication {
 public:
  TXqvCliServiceApplication();
  ~TXqvCliServiceApplication() override;
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  int Run() override;

 private:
  int DoRunModes();
  void DoInitialize();
  void DoApplyScriptMemoryBudget();
  int DoRunGui();
  int DoRunConsole(const QString& aCommand);
  int DoHandleBuild();
  // Generates one build; a generation that fails is logged, an exception of
  // the generator passes on.
  void DoGenerateBuild(const TXqvBuildInfo& aBuild);
  void DoGeneratorLog(const QString& aLogLines, TXqvGeneratorLogType aLogType);
  int DoHandleScript();
  // Compiles and runs aText in a new script host; true when both succeed.
  bool DoRunScript(const QString& aText);
  void DoScriptPrint(const QString& aText);
  void DoFlushScriptPrint();
  // The command-line error report; aReason, when given, follows the message
  // on a line of its own.
  void DoReportError(const QString& aMessage, const QString& aReason = QString());
  // A console command that failed on what the command line rightly named
  // (a project that exists but cannot be opened): the message and its
  // reason, without calling the command line invalid or showing the usage.
  void DoReportFailure(const QString& aMessage, const QString& aReason = QString());
  void DoLocalizeFormsAndModules();
  void DoOpenProject();

  std::shared_ptr<IXqvCliOptionsBuild> FOptionsBuild;
  std::shared_ptr<IXqvCliOptionsGlobal> FOptionsGlobal;
  std::shared_ptr<IXqvCliOptionsScript> FOptionsScript;
  std::shared_ptr<IXqvCliServiceCommandLine> FSvcCommandLine;
  std::shared_ptr<IXqvCliServiceConsole> FSvcConsole;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceLocalization> FSvcLocalization;
  std::shared_ptr<IXqvCliServiceLogging> FSvcLogging;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  // Until the main window lands: an empty window in its place.
  std::unique_ptr<QWidget> FMainWindow;
  QString FScriptLine;  // printed text not yet ended by a line break
};

// The settings store's key and the program's title.
inline constexpr char XqvCliSettingsKey[] = "Software\\Morvane Software\\Scrivane\\V10\\Settings";
inline constexpr char XqvCliApplicationTitle[] = "Scrivane";

// The setting that bounds the memory one script run keeps alive (strings,
// arrays, records, objects), in MiB; 0 switches the bound off.
inline constexpr char XqvCliScriptingSection[] = "Scripting";
inline constexpr char XqvCliScriptMemoryBudgetKey[] = "MemoryBudgetMiB";
inline constexpr int XqvCliDefaultScriptMemoryBudgetMiB = 1024;

// The application object of the run, made by the program entry before the
// container (Qt wants it before any service): a QApplication when the
// command line opens the GUI; for console runs (a command, the help, an
// error report) a QGuiApplication on the offscreen platform unless
// QT_QPA_PLATFORM names another. aArgc and aArgv are Qt's own arguments and
// must outlive the object; aArgs are the program's. Raises EInvalidOperation
// for the GUI when there is no display to open it on.
std::unique_ptr<QCoreApplication> XqvCliCreateApplicationObject(int& aArgc, char** aArgv, const QStringList& aArgs);

// Registers TXqvCliServiceApplication as the singleton for
// IXqvCliServiceApplication.
void RegisterServiceApplication(xqv::di::Container& aContainer);
