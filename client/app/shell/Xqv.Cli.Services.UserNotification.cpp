#include "Xqv.Cli.Services.UserNotification.h"

#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Logging.h"

QString XqvCliNotificationMark(TMsgDlgType aDlgType) {
  switch (aDlgType) {
    case mtWarning: return QStringLiteral("/!\\ ");
    case mtError: return QStringLiteral("[X] ");
    case mtInformation: return QStringLiteral("-i- ");
    case mtConfirmation: return QStringLiteral("(?) ");
    case mtCustom: break;
  }
  return QString();
}

void TXqvCliServiceUserNotification::Inject(xqv::di::Container& aContainer) {
  FOptionsGlobal = aContainer.Resolve<IXqvCliOptionsGlobal>();
  FSvcLogging = aContainer.Resolve<IXqvCliServiceLogging>();
}

int TXqvCliServiceUserNotification::NotifyUser(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                               int HelpCtx) {
  int result = -1;
  if (FOptionsGlobal->GetIsSilent()) {
    // Nothing is shown.
  } else if (FOptionsGlobal->GetIsRunningFromCommandLine()) {
    FSvcLogging->LogRaw(XqvCliNotificationMark(DlgType) + Msg);
  } else {
    if (HelpCtx >= 0) Buttons.Include(mbHelp);
    result = ShowMessageDialog(Msg, DlgType, Buttons, HelpCtx);
  }
  FPastNotifications.push_back({Msg, DlgType, Buttons, HelpCtx, result});
  return result;
}

int TXqvCliServiceUserNotification::ShowMessageDialog(const QString&, TMsgDlgType, TMsgDlgButtons, int) { return -1; }

void RegisterServiceUserNotification(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceUserNotification, TXqvCliServiceUserNotification>();
}
