#include "Xqv.Cli.Services.BuildActions.ShowMessage.h"

#include "Xqv.Cli.Services.BuildActions.Support.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"

using namespace xqv::buildactions;

TXqvCliServiceBuildActionsShowMessage::TXqvCliServiceBuildActionsShowMessage()
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {}

bool TXqvCliServiceBuildActionsShowMessage::RunAction(const TXqvBuildActionContent& aActionContent,
                                                      IXqvGenerator* aGenerator) {
  return Traced(FSvcDebugLogging, "TXqvCliServiceBuildActionsShowMessage", [&] {
    const QString message = Text(aActionContent, "Message");
    if (Flag(aActionContent, "IsModal", true))
      xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->NotifyUser(message, mtInformation, {mbOK}, 0);
    else
      aGenerator->Log(message, TXqvGeneratorLogType::ltInfo);
    return true;
  });
}

void RegisterServiceBuildActionsShowMessage(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceBuildActionsShowMessage, TXqvCliServiceBuildActionsShowMessage>();
}
