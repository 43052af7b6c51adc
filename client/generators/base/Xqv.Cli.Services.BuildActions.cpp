#include "Xqv.Cli.Services.BuildActions.h"

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Di.h"
#include "u_Cli_Func_BuildsActions.h"

bool TXqvCliServiceBuildActionsUnavailable::RunBuildAction(const QString& aBuildActionId) {
  if (!CurrentGenerator || !XqvBuildsActions) return false;
  const TXqvBuildActionInstanceInfo info = XqvBuildsActions->GetBuildActionInfo(aBuildActionId);
  if (!info.enabled) {
    CurrentGenerator->Log(Format(XqvTr("Action \"%s\" didn't run as it is not enabled"), {info.name}),
                          TXqvGeneratorLogType::ltInfo);
    return true;
  }
  CurrentGenerator->Log(Format(XqvTr("Action \"%s\" can't run: build actions are not available yet"), {info.name}),
                        TXqvGeneratorLogType::ltError);
  return false;
}

void RegisterServiceBuildActions(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceBuildActions, TXqvCliServiceBuildActionsUnavailable>();
}
