#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.Application.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QStringConverter>
#include <QStringDecoder>

#include <optional>
#include <utility>

#include "Xqv.Cli.Forms.Server.Connection.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Build.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Options.Script.h"
#include "Xqv.Cli.Services.CommandLine.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Cli.Termination.h"
#include "Xqv.Cli.Ui.Application.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Forms.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Script.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Cli.Generators.Base.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.h"
#include "m_Cli_General.Gui.h"
#include "u_Cli_Func_Dictionaries.h"
#include "w_Cli_Main.h"
#include "XqvRichViewEdit.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace {

const QString GlobalTag = QStringLiteral("Global");

// Processes the pending events; true when termination was asked.
bool ProcessPendingAndCheckTermination() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
  return XqvCliTerminationAsked();
}

QString CurrentExceptionMessage() { return XqvExceptionMessage(std::current_exception()); }

// A project the console could not open: the message names the path, the
// reason is what the server (or the client) said. When something exists at
// the path the command line named it rightly: what failed was the open.
class EXqvCliProjectNotOpened : public Exception {
 public:
  EXqvCliProjectNotOpened(const QString& aMessage, QString aReason, bool isFound)
      : Exception(aMessage), FReason(std::move(aReason)), FIsFound(isFound) {}
  const QString& Reason() const { return FReason; }
  bool IsFound() const { return FIsFound; }

 private:
  QString FReason;
  bool FIsFound;
};

// "<text>: "<detail>"".
QString QuotedDetail(const QString& aText, const QString& aDetail) {
  return Format(QStringLiteral("%s: \"%s\""), {aText, aDetail});
}

// The whole file as text, its encoding taken from its byte-order mark
// (UTF-8 without one).
QString ReadScriptFile(const QString& aFileName) {
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(aFileName, f.errorString()));
  const QByteArray data = f.readAll();
  const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data);
  QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
  return decoder.decode(data);
}

// The general module for the time of a mode, kept in its program-wide
// reference; its after-create procedure leaves the list with it.
class TGeneralModule {
 public:
  TGeneralModule() : FModule(std::make_unique<TmodGeneral>()) { modGeneral = FModule.get(); }
  ~TGeneralModule() {
    FModule.reset();
    TXqvCliInit::ClearAfterCreateProcedures();
  }
  TGeneralModule(const TGeneralModule&) = delete;
  TGeneralModule& operator=(const TGeneralModule&) = delete;

 private:
  std::unique_ptr<TmodGeneral> FModule;
};

}  // namespace

TXqvCliServiceApplication::TXqvCliServiceApplication() = default;
TXqvCliServiceApplication::~TXqvCliServiceApplication() = default;

void TXqvCliServiceApplication::Inject(xqv::di::Container& aContainer) {
  FOptionsBuild = aContainer.Resolve<IXqvCliOptionsBuild>();
  FOptionsGlobal = aContainer.Resolve<IXqvCliOptionsGlobal>();
  FOptionsScript = aContainer.Resolve<IXqvCliOptionsScript>();
  FSvcCommandLine = aContainer.Resolve<IXqvCliServiceCommandLine>();
  FSvcConsole = aContainer.Resolve<IXqvCliServiceConsole>();
  FSvcDebugLogging = aContainer.Resolve<IXqvServiceDebugLogging>();
  FSvcLocalization = aContainer.Resolve<IXqvCliServiceLocalization>();
  FSvcLogging = aContainer.Resolve<IXqvCliServiceLogging>();
  FSvcSettings = aContainer.Resolve<IXqvServiceSettings>();
  FSvcStrings = aContainer.Resolve<IXqvCliServiceStrings>();
  FSvcUserNotification = aContainer.Resolve<IXqvCliServiceUserNotification>();
}

int TXqvCliServiceApplication::Run() {
  // A termination request is noted for the whole run; each mode stops on it
  // and the run leaves the usual way, with 2.
  const TXqvCliTerminationWatch watch;
  // The data connection module, whichever mode creates it, gets every
  // function object and their hooks.
  XqvRegisterFuncObjects();
  XqvRegisterEditor();
  XqvRegisterEditorHelper();
  try {
    DoInitialize();
  } catch (...) {
    // The settings are not saved on this way out.
    DoReportError(QuotedDetail(XqvTr("Internal Error"), CurrentExceptionMessage()));
    return 1;
  }
  int result = 1;
  try {
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      gui->setApplicationDisplayName(QLatin1String(XqvCliApplicationTitle));
    result = ProcessPendingAndCheckTermination() ? XqvCliExitCodeTerminated : DoRunModes();
  } catch (...) {
    // Every way out but the first one saves the settings, also when an
    // exception ends the run.
    try {
      FSvcSettings->SaveSettingsToRegistry(QLatin1String(XqvCliSettingsKey));
    } catch (...) {
      FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceApplication.Run"));
    }
    throw;
  }
  FSvcSettings->SaveSettingsToRegistry(QLatin1String(XqvCliSettingsKey));
  return result;
}

void TXqvCliServiceApplication::DoInitialize() {
  // The interface language first: its translation is installed before
  // any window or text exists; the strings service needs it.
  FSvcLocalization->InitLocalizationSystem();
  FSvcStrings->InitStringSystem();
  FSvcSettings->LoadSettingsFromRegistry(QLatin1String(XqvCliSettingsKey));
  DoApplyScriptMemoryBudget();
}

void TXqvCliServiceApplication::DoApplyScriptMemoryBudget() {
  // What one script run may keep alive, in MiB (0: no budget); a negative
  // value takes the default.
  const int mib = FSvcSettings->GetSettingValueAsInteger(QLatin1String(XqvCliScriptingSection),
                                                         QLatin1String(XqvCliScriptMemoryBudgetKey),
                                                         XqvCliDefaultScriptMemoryBudgetMiB);
  XqvScriptSetDefaultMemoryBudget(qint64(mib < 0 ? XqvCliDefaultScriptMemoryBudgetMiB : mib) * 1024 * 1024);
}

int TXqvCliServiceApplication::DoRunModes() {
  if (!FSvcCommandLine->Parse()) {
    DoReportError(FSvcCommandLine->GetErrorText());
    return 1;
  }
  const QString command = FSvcCommandLine->GetCommand();
  try {
    FSvcLogging->InitLogging();
  } catch (...) {
    DoReportError(QuotedDetail(XqvTr("Log initialization error"), CurrentExceptionMessage()));
    return 1;
  }
  if (FOptionsGlobal->GetShowHelp()) {
    FSvcConsole->AllocConsole();
    FSvcCommandLine->DisplayUsage(QString(), true);
    return 0;
  }
  const bool isConsoleCommand = command.compare(QLatin1String("build"), Qt::CaseInsensitive) == 0 ||
                                command.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0;
  if (ProcessPendingAndCheckTermination()) return XqvCliExitCodeTerminated;
  return isConsoleCommand ? DoRunConsole(command) : DoRunGui();
}

int TXqvCliServiceApplication::DoRunGui() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw EInvalidOperation(QStringLiteral("The graphical interface needs a QApplication object"));
  // Messages, file dialogs and questions show the program's windows.
  FSvcUserNotification->SetDialogProvider(std::make_shared<TXqvCliUserNotificationDialogs>());
  // The general module with its GUI part, the main window (winMain) and the
  // data connection module (modDataConnection) are created here in this
  // order, each kept in its program-wide reference: the window's ribbon is
  // built over the module's actions, so the module comes first. At exit
  // the data connection goes first, then the window, then the module.
  const TGeneralModule general;
  const std::unique_ptr<TmodGeneralGui> generalGui = std::make_unique<TmodGeneralGui>(*modGeneral);
  XqvAttachServerConnectCommand(*generalGui);
  // The edit controls check their words with the dictionaries' checker.
  TXqvRichViewEdit::DefaultSpellCheckerHook() = []() -> TXqvSpellChecker* {
    return XqvDictionaries ? XqvDictionaries->_SpellChecker() : nullptr;
  };
  struct TSpellHookReset {
    ~TSpellHookReset() { TXqvRichViewEdit::DefaultSpellCheckerHook() = nullptr; }
  } spellHookReset;
  const std::unique_ptr<TwinMain> window = std::make_unique<TwinMain>(*generalGui);
  const std::unique_ptr<TmodDataConnection> dataConnection = std::make_unique<TmodDataConnection>();
  TXqvCliInit::RunAfterCreateProcedures();
  DoLocalizeFormsAndModules();
  // A termination request closes the program as the user would.
  std::unique_ptr<QSocketNotifier> termination;
  if (XqvCliTerminationWakeDescriptor() >= 0) {
    termination = std::make_unique<QSocketNotifier>(XqvCliTerminationWakeDescriptor(), QSocketNotifier::Read);
    QObject::connect(termination.get(), &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
  }
  if (!XqvCliTerminationAsked()) {
    window->show();
    QApplication::exec();
  }
  // The windows still open keep the placement of their last show: it is
  // written before the run saves the settings.
  TXqvFormManager::SaveOpenFormsPositionSettings();
  return XqvCliTerminationAsked() ? XqvCliExitCodeTerminated : 0;
}

int TXqvCliServiceApplication::DoRunConsole(const QString& aCommand) {
  FSvcConsole->AllocConsole();
  int result = 1;
  try {
    // The general module and then the data connection module are created
    // here without an owner, and freed after the command, the data
    // connection first.
    const TGeneralModule general;
    const std::unique_ptr<TmodDataConnection> dataConnection = std::make_unique<TmodDataConnection>();
    TXqvCliInit::RunAfterCreateProcedures();
    DoLocalizeFormsAndModules();
    result = aCommand.compare(QLatin1String("build"), Qt::CaseInsensitive) == 0 ? DoHandleBuild() : DoHandleScript();
  } catch (const EXqvCliProjectNotOpened& e) {
    if (e.IsFound())
      DoReportFailure(e.Message(), e.Reason());
    else
      DoReportError(e.Message(), e.Reason());
    result = 1;
  } catch (...) {
    DoReportError(CurrentExceptionMessage());
    result = 1;
  }
  // A command that a termination request stopped ends with its own code.
  return XqvCliTerminationAsked() ? XqvCliExitCodeTerminated : result;
}

void TXqvCliServiceApplication::DoLocalizeFormsAndModules() {
  FSvcLocalization->LocalizeFormsAndModules();
}

void TXqvCliServiceApplication::DoOpenProject() {
  // The general module tells the user why an open failed (a console line);
  // a project that needs a migration is not opened from the console, where
  // nobody answers the question. In silent mode, where notifications show
  // nothing, the last one made meanwhile follows the error as its reason.
  const QString path = FOptionsGlobal->GetProjectPath();
  bool opened = false;
  QString reason;
  if (!path.isEmpty() && modGeneral) {
    const size_t notified = FSvcUserNotification->GetPastNotifications().size();
    opened = modGeneral->OpenProject(path, false, false);
    const TXqvCliServiceUserNotificationStack& told = FSvcUserNotification->GetPastNotifications();
    if (!opened && FOptionsGlobal->GetIsSilent() && told.size() > notified) reason = told.back().Msg;
  }
  if (!opened)
    throw EXqvCliProjectNotOpened(QuotedDetail(XqvTr("Invalid or missing project file specified"), path), reason,
                                  !path.isEmpty() && QFileInfo::exists(path));
}

int TXqvCliServiceApplication::DoHandleBuild() {
  if (FOptionsBuild->GetShowHelp()) {
    FSvcCommandLine->DisplayUsage(QStringLiteral("build"), true);
    return 0;
  }
  FSvcCommandLine->DisplayHeader();
  DoOpenProject();
  // The overrides change the builds of the client tables for this run only:
  // the console never saves the project.
  for (const auto& [name, output] : FOptionsBuild->GetOutputOverrides()) {
    const QString id = XqvBuilds->GetBuildWithName(name);
    if (!id.isEmpty()) XqvBuilds->SetBuildOutput(id, output);
  }
  for (const auto& [name, templateName] : FOptionsBuild->GetTemplateOverrides()) {
    const QString id = XqvBuilds->GetBuildWithName(name);
    if (!id.isEmpty()) XqvBuilds->SetBuildTemplate(id, templateName);
  }
  const TXqvBuildInfoArray builds =
      XqvBuildsEx->GetBuildListFilteredByName(FOptionsBuild->GetOnly(), FOptionsBuild->GetExcept());
  if (builds.isEmpty()) {
    FSvcLogging->LogWarning(XqvTr("No valid build to generate."), GlobalTag);
    return 1;
  }
  for (const auto& [name, captions] : FOptionsBuild->GetStatusesOverrides()) {
    const QString id = XqvBuilds->GetBuildWithName(name);
    if (id.isEmpty()) continue;
    XqvBuildsStatus->DissociateAllForBuild(id);
    for (const QString& caption : captions) {
      const QString statusId = XqvStatus->GetStatusByCaption(caption);
      if (!statusId.isEmpty()) XqvBuildsStatus->AssociateBuildWithStatus(id, statusId);
    }
  }
  for (const auto& [name, tags] : FOptionsBuild->GetTagOverrides()) {
    const QString id = XqvBuilds->GetBuildWithName(name);
    if (id.isEmpty()) continue;
    XqvBuildsTags->DissociateAllForBuild(id);
    for (const QString& tag : tags) XqvBuildsTags->AssociateBuildWithTag(id, tag);
  }
  for (const TXqvBuildInfo& build : builds) {
    DoGenerateBuild(build);
    // A termination request stops the builds still to come.
    if (XqvCliTerminationAsked()) return XqvCliExitCodeTerminated;
  }
  FSvcLogging->WaitForUserInput();
  return 0;
}

void TXqvCliServiceApplication::DoGenerateBuild(const TXqvBuildInfo& aBuild) {
  const TXqvGeneratorClass* generatorClass = TXqvGeneratorAbstract::GetGeneratorClassFromBuildKind(aBuild.Kind);
  if (!generatorClass) throw Exception(XqvTr("Invalid build kind"));
  const std::unique_ptr<TXqvGeneratorAbstract> generator = generatorClass->Create();
  FSvcLogging->LogRaw(QString());
  FSvcLogging->LogInfo(QStringLiteral("[") + XqvTr("Generating") + QStringLiteral(" \"") + aBuild.Name +
                           QStringLiteral("\"]"),
                       GlobalTag);
  auto* pipeline = dynamic_cast<TXqvGeneratorBase*>(generator.get());
  if (pipeline)
    pipeline->OnLog = [this](TXqvObject*, const QString& aLogLines, TXqvGeneratorLogType aLogType, int) {
      DoGeneratorLog(aLogLines, aLogType);
    };
  generator->SetFileName(XqvBuildsEx->GetValidBuildOutput(aBuild.Id, aBuild.Output));
  // An unknown or empty template name gives no folder: the generator then
  // takes the default template of the kind.
  if (pipeline && XqvTemplates)
    pipeline->SetTemplatePath(XqvTemplates->GetTemplateFromName(aBuild.Template, aBuild.Kind).folder);
  generator->SetAssociatedBuildId(aBuild.Id);
  if (generator->Compile())
    FSvcLogging->LogInfo(Format(QStringLiteral("%s: %s"), {XqvTr("Generation successful"), generator->GetFileName()}),
                         GlobalTag);
  else
    FSvcLogging->LogError(QStringLiteral("[X] ") + XqvTr("An error occurred while generating the documentation."),
                          GlobalTag);
}

void TXqvCliServiceApplication::DoGeneratorLog(const QString& aLogLines, TXqvGeneratorLogType aLogType) {
  TXqvCliServiceLoggingLevel level = llVerbose;
  switch (aLogType) {
    case TXqvGeneratorLogType::ltInfo: level = llInfo; break;
    case TXqvGeneratorLogType::ltWarning: level = llWarning; break;
    case TXqvGeneratorLogType::ltError: level = llError; break;
    default: break;
  }
  FSvcLogging->Log(aLogLines, level, GlobalTag);
}

int TXqvCliServiceApplication::DoHandleScript() {
  if (FOptionsScript->GetShowHelp()) {
    FSvcCommandLine->DisplayUsage(QStringLiteral("script"), true);
    return 0;
  }
  FSvcCommandLine->DisplayHeader();
  const QString content = FOptionsScript->GetScriptContent();
  const QString fileName = FOptionsScript->GetScriptFileName();
  if (content.isEmpty() && fileName.isEmpty())
    throw Exception(XqvTr("Both the \"execute\" and \"file\" command line options are empty. Make sure you "
                          "specify one of them."));
  if (!fileName.isEmpty() && !QFileInfo(fileName).isFile())
    throw EFileNotFoundException(QuotedDetail(XqvTr("Invalid or missing script file specified"), fileName));
  if (!FOptionsGlobal->GetProjectPath().isEmpty()) DoOpenProject();
  FSvcLogging->LogInfo(XqvTr("Loading script content") + QStringLiteral("..."), GlobalTag);
  const QString text = content.isEmpty() ? ReadScriptFile(fileName) : content;
  if (text.isEmpty()) {
    FSvcLogging->LogWarning(XqvTr("Empty script content or file. Aborting."), GlobalTag);
    FSvcLogging->WaitForUserInput();
    return 1;
  }
  const bool succeeded = DoRunScript(text);
  // Nobody waits for a key of a run that is asked to end.
  if (XqvCliTerminationAsked()) return XqvCliExitCodeTerminated;
  FSvcLogging->WaitForUserInput();
  return succeeded ? 0 : 1;
}

namespace {


// Writes the closing line when the scope ends, whatever ends it.
class TDoneLine {
 public:
  explicit TDoneLine(IXqvCliServiceLogging& aLogging) : FLogging(aLogging) {}
  ~TDoneLine() {
    try {
      FLogging.LogInfo(XqvTr("Done") + QStringLiteral("."), GlobalTag);
    } catch (...) {
    }
  }
  TDoneLine(const TDoneLine&) = delete;
  TDoneLine& operator=(const TDoneLine&) = delete;

 private:
  IXqvCliServiceLogging& FLogging;
};

void ListScriptMessages(IXqvCliServiceLogging& aLogging, const TXqvScriptMessageList& aMessages) {
  for (const TXqvScriptMessage& m : aMessages) {
    QString format = QStringLiteral("%s (%d, %d): %s");
    if (m.kind == llWarning) format = XqvTr("[Warning] %s (%d, %d): %s");
    else if (m.kind == llError) format = XqvTr("[Error] %s (%d, %d): %s");
    aLogging.Log(Format(format, {m.module, m.line, m.col, m.msg}), m.kind, GlobalTag);
  }
}

}  // namespace

bool TXqvCliServiceApplication::DoRunScript(const QString& aText) {
  // A generator info of the run's own (no generator runs here); it outlives
  // the host, which reads it at the compile.
  const auto generatorInfo = std::make_unique<TXqvGeneratorInfo>();
  const auto scripter = xqv::di::GlobalContainer().Resolve<IXqvCliServiceScripter>();
  scripter->RegisterAll();
  scripter->SetUseHtmlFilter(false);
  // SIGINT, SIGTERM and SIGHUP stop the script through its token.
  scripter->SetCancellationToken(XqvCliNewTerminationToken());
  scripter->SetVariableAddress_GeneratorInfo(&generatorInfo);
  const int printId = scripter->OnPrint().Add([this](const QString& aText) { DoScriptPrint(aText); });
  struct TUnhook {
    TXqvCliServiceApplication& App;
    IXqvCliServiceScripter& Host;
    int Id;
    ~TUnhook() {
      Host.OnPrint().Remove(Id);
      try {
        App.DoFlushScriptPrint();
      } catch (...) {
      }
    }
  } unhook{*this, *scripter, printId};

  const TXqvDataControlsSuspended runSuspension;
  const TDoneLine runDone(*FSvcLogging);
  bool compiled = false;
  {
    FSvcLogging->LogInfo(XqvTr("Building") + QStringLiteral("..."), GlobalTag);
    const TXqvDataControlsSuspended buildSuspension;
    const TDoneLine buildDone(*FSvcLogging);
    scripter->LoadFromString(aText, QString());
    compiled = scripter->CompileScript(true);
    const TXqvScriptMessageList& messages = scripter->GetMessagesCompile();
    const int count = static_cast<int>(messages.size());
    if (compiled) FSvcLogging->Log(Format(XqvTr("Build successful with %d messages"), {count}), llInfo, GlobalTag);
    else FSvcLogging->Log(Format(XqvTr("%d errors occurred while building script"), {count}), llError, GlobalTag);
    ListScriptMessages(*FSvcLogging, messages);
  }
  if (!compiled) return false;
  FSvcLogging->LogInfo(XqvTr("Running") + QStringLiteral("..."), GlobalTag);
  const bool ran = scripter->RunScript(true);
  DoFlushScriptPrint();  // a last line without its break, before the messages
  if (!ran) ListScriptMessages(*FSvcLogging, scripter->GetMessagesRuntime());
  return ran;
}

// The logging service writes whole lines, while a script prints pieces (a
// line break arrives as its own text): the pieces are gathered into lines so
// that the console and the log show exactly what was printed.
void TXqvCliServiceApplication::DoScriptPrint(const QString& aText) {
  FScriptLine += aText;
  qsizetype end;
  while ((end = FScriptLine.indexOf(QLatin1Char('\n'))) >= 0) {
    QString line = FScriptLine.left(end);
    FScriptLine.remove(0, end + 1);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    FSvcLogging->LogRaw(line);
  }
}

void TXqvCliServiceApplication::DoFlushScriptPrint() {
  if (FScriptLine.isEmpty()) return;
  FSvcLogging->LogRaw(std::exchange(FScriptLine, QString()));
}

void TXqvCliServiceApplication::DoReportFailure(const QString& aMessage, const QString& aReason) {
  FSvcConsole->AllocConsole();
  FSvcLogging->LogError(aMessage, ServiceName());
  if (!aReason.isEmpty()) FSvcLogging->LogError(aReason, ServiceName());
  FSvcLogging->WaitForUserInput();
}

void TXqvCliServiceApplication::DoReportError(const QString& aMessage, const QString& aReason) {
  const QString command = FSvcCommandLine->GetCommand();
  FSvcConsole->AllocConsole();
  FSvcCommandLine->DisplayHeader();
  FSvcLogging->LogError(XqvTr("Invalid command line"), ServiceName());
  FSvcLogging->LogError(aMessage, ServiceName());
  if (!aReason.isEmpty()) FSvcLogging->LogError(aReason, ServiceName());
  FSvcLogging->LogRaw(QString());
  FSvcCommandLine->DisplayUsage(command, false);
}

std::unique_ptr<QCoreApplication> XqvCliCreateApplicationObject(int& aArgc, char** aArgv, const QStringList& aArgs) {
  const TXqvCliCommandLinePreview preview = XqvCliPreviewCommandLine(aArgs);
  bool isGui = !preview.HasErrors && !preview.ShowHelp && preview.Command.isEmpty();
  if (isGui && !preview.LogFilePath.trimmed().isEmpty()) {
    // A log file that cannot be opened ends the run with an error report on
    // the console, which needs no display. Opening it here creates it as the
    // run's own opening would a moment later.
    QFile log(preview.LogFilePath.trimmed());
    isGui = XqvCliOpenLogFile(log);
  }
  if (isGui) {
    // Without a display Qt would abort the process; say why and let the
    // entry end with 1 instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
      throw EInvalidOperation(QStringLiteral(
          "No display for the graphical interface (DISPLAY and WAYLAND_DISPLAY are not set); "
          "the build and script commands run without one"));
    // The web views of the program need the shared contexts, set before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto app = std::make_unique<TXqvApplication>(aArgc, aArgv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    return app;
  }
  // The global help only prints the usage: no platform plugin, no fonts.
  if (preview.ShowHelp && !preview.HasErrors) return std::make_unique<QCoreApplication>(aArgc, aArgv);
  // Console runs need no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return std::make_unique<QGuiApplication>(aArgc, aArgv);
}

void RegisterServiceApplication(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceApplication, TXqvCliServiceApplication>();
}
