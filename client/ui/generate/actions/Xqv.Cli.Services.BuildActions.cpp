#include "Xqv.Cli.Services.BuildActions.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.BuildActions.FtpUpload.h"
#include "Xqv.Cli.Services.BuildActions.HttpRequest.h"
#include "Xqv.Cli.Services.BuildActions.RunProgram.h"
#include "Xqv.Cli.Services.BuildActions.RunScript.h"
#include "Xqv.Cli.Services.BuildActions.ShowMessage.h"
#include "Xqv.Di.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_BuildsActions.h"

TXqvCliServiceBuildActions::TXqvCliServiceBuildActions()
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {
  const auto options = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>();
  LoadTemplates(options ? options->GetBuildActionsSystemPath() : QString());
}

TXqvCliServiceBuildActions::TXqvCliServiceBuildActions(const QString& aBuildActionsFolder)
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {
  LoadTemplates(aBuildActionsFolder);
}

void TXqvCliServiceBuildActions::LoadTemplates(const QString& aFolder) {
  FTemplates.clear();
  if (aFolder.isEmpty()) return;
  const QDir dir(aFolder);
  if (!dir.exists()) return;
  const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QFileInfo& file : files) {
    auto t = std::make_unique<TXqvBuildActionTemplate>();
    try {
      t->LoadFromXml(file.absoluteFilePath());
    } catch (...) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceBuildActions.Create(\"%s\")"),
                                       {file.absoluteFilePath()});
      throw;
    }
    FTemplates.push_back(std::move(t));
  }
  std::stable_sort(FTemplates.begin(), FTemplates.end(), [](const auto& a, const auto& b) {
    return QString::compare(a->Name().GetLocalizedText(), b->Name().GetLocalizedText(), Qt::CaseInsensitive) < 0;
  });
}

const TXqvBuildActionTemplate* TXqvCliServiceBuildActions::GetBuildActionTemplate(const QString& aBuildActionTypeId) {
  for (const auto& t : FTemplates)
    if (QString::compare(t->Id(), aBuildActionTypeId, Qt::CaseInsensitive) == 0) return t.get();
  return nullptr;
}

bool TXqvCliServiceBuildActions::RunBuildAction(const QString& aBuildActionId) {
  if (!CurrentGenerator || !XqvBuildsActions) return false;
  const TXqvBuildActionInstanceInfo info = XqvBuildsActions->GetBuildActionInfo(aBuildActionId);
  if (!info.enabled) {
    CurrentGenerator->Log(Format(XqvTr("Action \"%s\" didn't run as it is not enabled"), {info.name}),
                          TXqvGeneratorLogType::ltInfo);
    return true;
  }
  return DoRunBuildaction(info);
}

namespace {

// The runner of a type id (compared exactly: an id that differs only in
// letter case is unknown here, even though the editor finds its template).
std::shared_ptr<IXqvCliServiceBuildActionInstance> RunnerOf(const QString& aTypeId) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (aTypeId == kXqvBuildActionFtpUpload) return c.Resolve<IXqvCliServiceBuildActionsFtpUpload>();
  if (aTypeId == kXqvBuildActionHttpRequest) return c.Resolve<IXqvCliServiceBuildActionsHttpRequest>();
  if (aTypeId == kXqvBuildActionRunProgram) return c.Resolve<IXqvCliServiceBuildActionsRunProgram>();
  if (aTypeId == kXqvBuildActionRunScript) return c.Resolve<IXqvCliServiceBuildActionsRunScript>();
  if (aTypeId == kXqvBuildActionShowMessage) return c.Resolve<IXqvCliServiceBuildActionsShowMessage>();
  return nullptr;
}

class TLogIndent {
 public:
  explicit TLogIndent(IXqvGenerator* aGenerator) : FGenerator(aGenerator) { FGenerator->LogIndent(true); }
  ~TLogIndent() { FGenerator->LogIndent(false); }
  TLogIndent(const TLogIndent&) = delete;
  TLogIndent& operator=(const TLogIndent&) = delete;

 private:
  IXqvGenerator* FGenerator;
};

}  // namespace

bool TXqvCliServiceBuildActions::DoRunBuildaction(const TXqvBuildActionInstanceInfo& aInfo) {
  IXqvGenerator* generator = CurrentGenerator;
  generator->Log(Format(XqvTr("Running build action \"%s\"..."), {aInfo.name}), TXqvGeneratorLogType::ltInfo);
  TLogIndent indent(generator);
  TXqvBuildActionContent content;
  content.SetTypeId(aInfo.actiontype);
  content.LoadFromXml(aInfo.content);
  const auto runner = RunnerOf(aInfo.actiontype);
  if (!runner) {
    generator->Log(Format(XqvTr("Action \"%s\" (%s) didn't run as it is unknown to the system"),
                          {aInfo.name, aInfo.actiontype}),
                   TXqvGeneratorLogType::ltError);
    return false;
  }
  try {
    return runner->RunAction(content, generator);
  } catch (const EOperationCancelled&) {
    throw;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceBuildActions.DoRunBuildaction(OBJECT)"));
    throw;
  }
}

void RegisterServiceBuildActions(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceBuildActions, TXqvCliServiceBuildActions>();
  RegisterServiceBuildActionsFtpUpload(aContainer);
  RegisterServiceBuildActionsHttpRequest(aContainer);
  RegisterServiceBuildActionsRunProgram(aContainer);
  RegisterServiceBuildActionsRunScript(aContainer);
  RegisterServiceBuildActionsShowMessage(aContainer);
}
