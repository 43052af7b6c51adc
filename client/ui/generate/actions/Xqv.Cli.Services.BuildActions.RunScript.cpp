#include "Xqv.Cli.Services.BuildActions.RunScript.h"

#include <QFileInfo>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Scripter.Natives.h"
#include "Xqv.Cli.Services.BuildActions.Support.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "u_Cli_Func_Generator.h"
#include "Xqv.Di.h"

using namespace xqv::buildactions;

TXqvCliServiceBuildActionsRunScript::TXqvCliServiceBuildActionsRunScript()
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {}

namespace {

void LogMessages(IXqvGenerator* aGenerator, const TXqvScriptMessageList& aMessages) {
  for (const TXqvScriptMessage& m : aMessages) {
    QString format = QStringLiteral("%s (%d, %d): %s");
    TXqvGeneratorLogType kind = TXqvGeneratorLogType::ltInfo;
    if (m.kind == llWarning) {
      format = QStringLiteral("[Warning] %s (%d, %d): %s");
      kind = TXqvGeneratorLogType::ltWarning;
    } else if (m.kind == llError) {
      format = QStringLiteral("[Error] %s (%d, %d): %s");
      kind = TXqvGeneratorLogType::ltError;
    }
    aGenerator->Log(Format(format, {m.module, m.line, m.col, m.msg}), kind);
  }
}

// The closing line of a stage, written however the stage is left.
class TStageEnd {
 public:
  explicit TStageEnd(IXqvGenerator* aGenerator) : FGenerator(aGenerator) {}
  ~TStageEnd() noexcept(false) {
    // A cancellation raised by this line while another exception unwinds
    // would end the program; the first exception goes on instead.
    if (std::uncaught_exceptions() > FUncaught) {
      try {
        FGenerator->Log(XqvTr("Done") + QLatin1Char('.'), TXqvGeneratorLogType::ltInfo);
      } catch (...) {
      }
      return;
    }
    FGenerator->Log(XqvTr("Done") + QLatin1Char('.'), TXqvGeneratorLogType::ltInfo);
  }
  TStageEnd(const TStageEnd&) = delete;
  TStageEnd& operator=(const TStageEnd&) = delete;

 private:
  IXqvGenerator* FGenerator;
  int FUncaught = std::uncaught_exceptions();
};

}  // namespace

bool TXqvCliServiceBuildActionsRunScript::RunAction(const TXqvBuildActionContent& aActionContent,
                                                    IXqvGenerator* aGenerator) {
  return Traced(FSvcDebugLogging, "TXqvCliServiceBuildActionsRunScript", [&] {
    FGenerator = aGenerator;
    QString script = Text(aActionContent, "Content");
    if (script.isEmpty()) {
      const QString path = Text(aActionContent, "Path");
      if (!path.isEmpty()) {
        if (!QFileInfo(path).isFile()) {
          aGenerator->Log(Format(QStringLiteral("%s: \"%s\""), {XqvTr("The specified file doesn't exist"), path}),
                          TXqvGeneratorLogType::ltError);
          return false;
        }
        script = XqvReadTextFileDetect(path);
      }
    }
    if (script.isEmpty()) {
      aGenerator->Log(XqvTr("Empty script content or file. Aborting."), TXqvGeneratorLogType::ltWarning);
      return true;
    }
    return DoRun(script);
  });
}

bool TXqvCliServiceBuildActionsRunScript::DoRun(const QString& aScript) {
  const auto scripter = xqv::di::GlobalContainer().Resolve<IXqvCliServiceScripter>();
  scripter->RegisterAll();
  scripter->SetUseHtmlFilter(false);
  auto* running = dynamic_cast<TXqvGeneratorAbstract*>(FGenerator);
  FGeneratorInfoPtr = running ? running->GetGeneratorInfo() : nullptr;
  scripter->SetVariableAddress_GeneratorInfo(&FGeneratorInfoPtr);
  const TXqvEventSubscription<TXqvScriptPrintEvent> printed(
      scripter->OnPrint(), [this](const QString& aText) { FGenerator->Log(aText, TXqvGeneratorLogType::ltInfo); });

  bool compiled = false, ran = false;
  {
    // Declared first, so that the closing line follows the controls' return.
    const TStageEnd runEnd(FGenerator);
    const TXqvDataControlsSuspended run(kXqvAllDataCtrlGroups);
    {
      FGenerator->Log(XqvTr("Building") + QStringLiteral("..."), TXqvGeneratorLogType::ltInfo);
      const TStageEnd end(FGenerator);
      const TXqvDataControlsSuspended build(kXqvAllDataCtrlGroups);
      scripter->LoadFromString(aScript, QString());
      compiled = scripter->CompileScript(true);
      const TXqvScriptMessageList& messages = scripter->GetMessagesCompile();
      if (compiled)
        FGenerator->Log(Format(XqvTr("Build successful with %d messages"), {int(messages.size())}),
                        TXqvGeneratorLogType::ltInfo);
      else
        FGenerator->Log(Format(XqvTr("%d errors occurred while building script"), {int(messages.size())}),
                        TXqvGeneratorLogType::ltError);
      LogMessages(FGenerator, messages);
    }
    if (compiled) {
      FGenerator->Log(XqvTr("Running") + QStringLiteral("..."), TXqvGeneratorLogType::ltInfo);
      ran = scripter->RunScript(true);
      if (!ran) LogMessages(FGenerator, scripter->GetMessagesRuntime());
    }
  }
  return compiled && ran;
}

void RegisterServiceBuildActionsRunScript(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceBuildActionsRunScript, TXqvCliServiceBuildActionsRunScript>();
}
