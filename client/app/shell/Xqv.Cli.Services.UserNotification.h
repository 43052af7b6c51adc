#pragma once
// Every message the program shows to the user goes through this service: a
// console line with a type mark in console mode, nothing in silent mode, a
// message box in the GUI. Every notification of the run is kept, the latest
// on top.
#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.UserNotification.Intf.h"

class IXqvCliOptionsGlobal;
class IXqvCliServiceLogging;

class TXqvCliServiceUserNotification : public TXqvCliService, public IXqvCliServiceUserNotification {
 public:
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  const TXqvCliServiceUserNotificationStack& GetPastNotifications() const override { return FPastNotifications; }
  int NotifyUser(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;

 protected:
  // The message box of GUI mode; the program's dialogs provide it. Until then
  // nothing is shown and the result is -1.
  virtual int ShowMessageDialog(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons, int aHelpCtx);

 private:
  std::shared_ptr<IXqvCliOptionsGlobal> FOptionsGlobal;
  std::shared_ptr<IXqvCliServiceLogging> FSvcLogging;
  TXqvCliServiceUserNotificationStack FPastNotifications;
};

// The console mark of a message type ("/!\ ", "[X] ", "-i- ", "(?) ", none).
QString XqvCliNotificationMark(TMsgDlgType aDlgType);

// Registers TXqvCliServiceUserNotification as the singleton for
// IXqvCliServiceUserNotification.
void RegisterServiceUserNotification(xqv::di::Container& aContainer);
