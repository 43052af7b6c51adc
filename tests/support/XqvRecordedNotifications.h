#pragma once
// A user notification service for tests: it shows nothing and keeps every
// notification (console and GUI behaviour belong to the shell's service).
#include "Xqv.Cli.Services.UserNotification.Intf.h"

namespace xqvtest {

class TRecordedNotifications : public TXqvCliService, public IXqvCliServiceUserNotification {
 public:
  QString ServiceName() const override { return QStringLiteral("UserNotification"); }
  const TXqvCliServiceUserNotificationStack& GetPastNotifications() const override { return FStack; }
  int NotifyUser(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override {
    FStack.push_back({Msg, DlgType, Buttons, HelpCtx, -1});
    return -1;
  }

 private:
  TXqvCliServiceUserNotificationStack FStack;
};

}  // namespace xqvtest
