/*
 * Turns the process arguments into calls on the option holders and prints the console's header and
 * usage texts. One set of definitions serves both: the parser matches arguments against it and
 * runs the lambda stored with each option, and the usage text lists the same entries. The lambdas
 * capture the service and reach the holders through its injected pointers, so Inject has to come
 * before Parse. A preview reads the same definitions without running a lambda, which lets it work
 * before anything is injected.
 */
#include "Xqv.Cli.Services.CommandLine.h"

#include <QCoreApplication>
#include <QSysInfo>

#include "Xqv.Cli.Options.Build.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Options.Script.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Version.h"

namespace {

// A static inside a function is made on first call, so the list can be used at any point of
// startup. The reference lets the setter assign to it in place.
QStringList& ProcessArguments() {
  static QStringList args;
  return args;
}
// Kept apart from the list because an empty list is a valid answer: a program started without
// arguments must not fall through to QCoreApplication.
bool& ProcessArgumentsKept() {
  static bool kept = false;
  return kept;
}

// Builds an option that carries a text and reports it through OnValue. Unless doAllowMultiple is
// passed, AllowMultiple is false.
TXqvCommandLineOption TextOption(const QString& aLong, const QString& aShort, const QString& aHelp,
                                 std::function<void(const QString&)> aAction, bool doAllowMultiple = false) {
  TXqvCommandLineOption o;
  o.LongName = aLong;
  o.ShortName = aShort;
  o.HelpText = aHelp;
  o.AllowMultiple = doAllowMultiple;
  o.OnValue = std::move(aAction);
  return o;
}

// Builds an option without a text. OnFlag receives a bool, so an action must cope with false as
// well as true.
TXqvCommandLineOption FlagOption(const QString& aLong, const QString& aShort, const QString& aHelp,
                                 std::function<void(bool)> aAction) {
  TXqvCommandLineOption o;
  o.LongName = aLong;
  o.ShortName = aShort;
  o.HelpText = aHelp;
  o.IsFlag = true;
  o.OnFlag = std::move(aAction);
  return o;
}

// Names the architecture Qt was built for, which can differ from the machine's own. Only two names
// are shortened, x86_64 to x64 and i386 to x86; another one, such as arm64, is returned as it is.
QString ArchitectureText() {
  const QString arch = QSysInfo::buildCpuArchitecture();
  if (arch == QLatin1String("x86_64")) return QStringLiteral("x64");
  if (arch == QLatin1String("i386")) return QStringLiteral("x86");
  return arch;
}

}  // namespace

void XqvCliSetProcessArguments(const QStringList& aArgs) {
  ProcessArguments() = aArgs;
  ProcessArgumentsKept() = true;
}

QStringList XqvCliProcessArguments() {
  if (ProcessArgumentsKept()) return ProcessArguments();
  // QCoreApplication lists the program name first, so mid(1) drops it: "xqv10 build" gives just
  // "build". Without an application object there is nothing to ask, and the result is empty.
  if (QCoreApplication::instance()) return QCoreApplication::arguments().mid(1);
  return {};
}

TXqvCliCommandLinePreview XqvCliPreviewCommandLine(const QStringList& aArgs) {
  // A service that is never injected: its actions are not run here.
  TXqvCliServiceCommandLine probe;
  // The false keeps the actions from running; the probe's holders are null, so an action would
  // dereference a null pointer. The probe has its own definitions, so the real service still makes
  // its own later, in the language loaded by then. It must outlive the loop below, which reads
  // options through pointers.
  const TXqvCommandLineParseResult r = XqvParseCommandLine(probe.Definitions(), aArgs, false);
  TXqvCliCommandLinePreview preview;
  preview.Command = r.Command;
  preview.HasErrors = r.HasErrors();
  for (const TXqvCommandLineValue& v : r.Values) {
    // The build and script commands have a help option of their own. Without this test, asking for
    // help on a command would count as asking for the global help.
    if (!v.IsGlobal) continue;
    if (v.Option->LongName == QLatin1String("help")) preview.ShowHelp = v.Flag;
    if (v.Option->LongName == QLatin1String("log")) preview.LogFilePath = v.Value;
  }
  return preview;
}

TXqvCliServiceCommandLine::TXqvCliServiceCommandLine() = default;
TXqvCliServiceCommandLine::~TXqvCliServiceCommandLine() = default;

// The definitions can be made without these services, but the actions and the display methods use
// them unchecked.
void TXqvCliServiceCommandLine::Inject(xqv::di::Container& aContainer) {
  FOptionsBuild = aContainer.Resolve<IXqvCliOptionsBuild>();
  FOptionsGlobal = aContainer.Resolve<IXqvCliOptionsGlobal>();
  FOptionsScript = aContainer.Resolve<IXqvCliOptionsScript>();
  FSvcDebugLogging = aContainer.Resolve<IXqvServiceDebugLogging>();
  FSvcLogging = aContainer.Resolve<IXqvCliServiceLogging>();
  FSvcSettings = aContainer.Resolve<IXqvServiceSettings>();
}

const TXqvCommandLineDefinitions& TXqvCliServiceCommandLine::Definitions() {
  // RegisterDefinitions appends, so a second run would list every option and command twice.
  if (!FDefinitionsRegistered) {
    FDefinitionsRegistered = true;
    RegisterDefinitions();
  }
  return FDefinitions;
}

// The actions use the injected holders when they run, never while the
// definitions are made.
void TXqvCliServiceCommandLine::RegisterDefinitions() {
  FDefinitions.NameValueSeparator = QStringLiteral("=");
  QList<TXqvCommandLineOption>& g = FDefinitions.GlobalOptions;
  // With neither a long nor a short name, this entry stands for the bare [project] of the usage
  // line.
  g.append(TextOption(QString(), QString(), QStringLiteral("Project path"),
                      [this](const QString& v) { FOptionsGlobal->SetProjectPath(v); }));
  g.append(FlagOption(QStringLiteral("help"), QStringLiteral("h"), XqvTr("Help on this software"),
                      [this](bool v) { FOptionsGlobal->SetShowHelp(v); }));
  g.append(TextOption(QStringLiteral("log"), QStringLiteral("l"), XqvTr("Log file path"),
                      [this](const QString& v) { FOptionsGlobal->SetLogFilePath(v); }));
  g.append(TextOption(QStringLiteral("openhelpid"), QStringLiteral("oi"), XqvTr("Open help ID"),
                      [this](const QString& v) { FOptionsGlobal->SetOpenHelpId(v); }));
  g.append(TextOption(QStringLiteral("openhelpctx"), QStringLiteral("oc"), XqvTr("Open help context"),
                      [this](const QString& v) { FOptionsGlobal->SetOpenHelpCtx(v); }));
  g.append(FlagOption(QStringLiteral("reset"), QStringLiteral("r"), XqvTr("Reset Scrivane settings"), [this](bool v) {
    FOptionsGlobal->SetResetSettings(v);
    // With false only the flag is stored, and the loaded settings stay.
    if (!v) return;
    // The settings already loaded are dropped and no later load reads the
    // stored ones: the run uses defaults and writes them at the end.
    FSvcSettings->BeginLockLoad();
    // Cleared after the lock, so that no load in between can fill the settings again.
    FSvcSettings->ClearAll();
  }));
  g.append(FlagOption(QStringLiteral("silent"), QStringLiteral("s"), XqvTr("Silent mode"),
                      [this](bool v) { FOptionsGlobal->SetIsSilent(v); }));
  g.append(FlagOption(QStringLiteral("verysilent"), QStringLiteral("ss"), XqvTr("Very silent mode"), [this](bool v) {
    FOptionsGlobal->SetIsVerySilent(v);
    // Very silent implies silent, so code that tests only GetIsSilent covers both modes. The
    // reverse does not hold, and false leaves the silent flag as it was.
    if (v) FOptionsGlobal->SetIsSilent(true);
  }));
  g.append(FlagOption(QStringLiteral("verbose"), QStringLiteral("v"), XqvTr("Verbose mode"),
                      [this](bool v) { FOptionsGlobal->SetIsVerbose(v); }));

  TXqvCommandLineCommand build;
  build.Name = QStringLiteral("build");
  build.Aliases = {QStringLiteral("b")};
  build.Description = XqvTr("Build a project");
  build.HelpText = XqvTr("Build a specific Scrivane project from the command line");
  // The program name replaces %s, giving "xqv10 [project] [global-options] build
  // [command-options]".
  build.Usage = Format(XqvTr("%s [project] [global-options] build [command-options]"),
                       {QLatin1String(XqvCliProgramFileName)});
  build.Options.append(FlagOption(QStringLiteral("help"), QStringLiteral("h"), XqvTr("Help on this command"),
                                  [this](bool v) { FOptionsBuild->SetShowHelp(v); }));
  // The final true lets the option be repeated, with one AddExcept call per value.
  build.Options.append(TextOption(QStringLiteral("except"), QStringLiteral("e"), XqvTr("Except specified build names"),
                                  [this](const QString& v) { FOptionsBuild->AddExcept(v); }, true));
  build.Options.append(TextOption(QStringLiteral("only"), QStringLiteral("x"), XqvTr("Only specified build names"),
                                  [this](const QString& v) { FOptionsBuild->AddOnly(v); }, true));
  build.Options.append(TextOption(QStringLiteral("output"), QStringLiteral("o"), XqvTr("Override output path"),
                                  [this](const QString& v) { FOptionsBuild->AddOutputOverride(v); }, true));
  // Statuses and tags are not marked as repeatable, unlike except, only, output and template.
  build.Options.append(TextOption(QStringLiteral("statuses"), QStringLiteral("u"), XqvTr("Override statuses"),
                                  [this](const QString& v) { FOptionsBuild->AddStatusOverride(v); }));
  build.Options.append(TextOption(QStringLiteral("tags"), QStringLiteral("a"), XqvTr("Override tags"),
                                  [this](const QString& v) { FOptionsBuild->AddTagOverride(v); }));
  build.Options.append(TextOption(QStringLiteral("template"), QStringLiteral("t"), XqvTr("Override template"),
                                  [this](const QString& v) { FOptionsBuild->AddTemplateOverride(v); }, true));
  // The list takes a copy, so an option added to the local variable after this line would be lost.
  FDefinitions.Commands.append(build);

  TXqvCommandLineCommand script;
  script.Name = QStringLiteral("script");
  // The same letter is the short name of the global silent option; the alias and the option sit in
  // separate lists.
  script.Aliases = {QStringLiteral("s")};
  script.Description = XqvTr("Run a script");
  script.HelpText = XqvTr("Automate project creation or modification by targeting Scrivane's API via a script");
  script.Usage = Format(XqvTr("%s [project] [global-options] script [command-options]"),
                        {QLatin1String(XqvCliProgramFileName)});
  script.Options.append(FlagOption(QStringLiteral("help"), QStringLiteral("h"), XqvTr("Help on this command"),
                                   [this](bool v) { FOptionsScript->SetShowHelp(v); }));
  // Short names belong to their command: x means execute here but only under build.
  script.Options.append(TextOption(QStringLiteral("execute"), QStringLiteral("x"), XqvTr("Execute inline script code"),
                                   [this](const QString& v) { FOptionsScript->SetScriptContent(v); }));
  script.Options.append(TextOption(QStringLiteral("file"), QStringLiteral("f"), XqvTr("Load and run script from file"),
                                   [this](const QString& v) { FOptionsScript->SetScriptFileName(v); }));
  FDefinitions.Commands.append(script);
}

bool TXqvCliServiceCommandLine::Parse() { return Parse(XqvCliProcessArguments()); }

// Clears the previous command and errors first, so a repeated call reports only its own. The
// option holders are not reset here, and values from an earlier call stay in them.
bool TXqvCliServiceCommandLine::Parse(const QStringList& aArgs) {
  FCommand.clear();
  FErrorText.clear();
  FHasErrors = false;
  try {
    // The true makes the parser run the actions, so the holders are filled by the time the call
    // returns.
    const TXqvCommandLineParseResult r = XqvParseCommandLine(Definitions(), aArgs, true);
    FCommand = r.Command;
    FErrorText = r.Errors.join(QLatin1Char('\n'));
    FHasErrors = r.HasErrors();
  } catch (...) {
    // The pointer is null until Inject has run, and a failure before that must still reach the
    // caller as the original exception.
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceCommandLine.Parse"));
    throw;
  }
  return !FHasErrors;
}

void TXqvCliServiceCommandLine::DisplayHeader() {
  FSvcLogging->LogRaw(QStringLiteral("%s v%s (%s)"),
                      {QStringLiteral("Scrivane"), XqvProgramVersion(), ArchitectureText()});
  FSvcLogging->LogRaw(QStringLiteral("Copyright (C) Morvane Software. All rights reserved."));
  FSvcLogging->LogRaw(QString());
}

void TXqvCliServiceCommandLine::DisplayUsage(const QString& aCommandText, bool doDisplayHeader) {
  // Calling Definitions() first also fills FDefinitions, which the lines below read directly. An
  // unknown or empty name gives null and selects the general usage.
  const TXqvCommandLineCommand* command = Definitions().FindCommand(aCommandText);
  if (doDisplayHeader) DisplayHeader();
  if (command) {
    FSvcLogging->LogRaw(QStringLiteral("usage : %s"), {command->Usage});
    FSvcLogging->LogRaw(QString());
    FSvcLogging->LogRaw(QStringLiteral("  ") + command->Description);
    if (!command->HelpText.isEmpty()) FSvcLogging->LogRaw(QStringLiteral("    ") + command->HelpText);
    FSvcLogging->LogRaw(QString());
  } else {
    FSvcLogging->LogRaw(QStringLiteral("usage : %s [project] [global-options] [command] [command-options]"),
                        {QLatin1String(XqvCliProgramFileName)});
    FSvcLogging->LogRaw(QString());
    FSvcLogging->LogRaw(QStringLiteral("commands :"));
    for (const QString& line : XqvCommandLineCommandLines(FDefinitions.Commands)) FSvcLogging->LogRaw(line);
    FSvcLogging->LogRaw(QString());
  }
  FSvcLogging->LogRaw(QStringLiteral("global options :"));
  for (const QString& line : XqvCommandLineOptionLines(FDefinitions.GlobalOptions)) FSvcLogging->LogRaw(line);
  // The command's own options follow the global ones, in the order of the usage line.
  if (command) {
    FSvcLogging->LogRaw(QString());
    FSvcLogging->LogRaw(QStringLiteral("command options :"));
    for (const QString& line : XqvCommandLineOptionLines(command->Options)) FSvcLogging->LogRaw(line);
  }
  FSvcLogging->WaitForUserInput();
}

// One shared instance matters because GetCommand, GetErrorText and GetHasErrors return what the
// last Parse left in it.
void RegisterServiceCommandLine(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceCommandLine, TXqvCliServiceCommandLine>();
}
