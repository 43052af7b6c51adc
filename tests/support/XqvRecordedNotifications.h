#pragma once
// A user notification service for tests: it shows nothing and keeps every
// notification (console and GUI behaviour belong to the shell's service);
// every dialog is cancelled unless the test queued an answer for it.
#include <deque>

#include "Xqv.Cli.Services.UserNotification.Intf.h"

namespace xqvtest {

class TRecordedNotifications : public TXqvCliService, public IXqvCliServiceUserNotification {
 public:
  QString ServiceName() const override { return QStringLiteral("UserNotification"); }
  const TXqvCliServiceUserNotificationStack& GetPastNotifications() const override { return FStack; }
  void Clear() { FStack.clear(); }
  // Answers for the next message boxes (modal results) and input boxes
  // (the text typed), taken in order; with none left a box is cancelled.
  std::deque<int> MessageAnswers;
  std::deque<QString> QueryAnswers;
  int NotifyUser(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override {
    int result = -1;
    if (!MessageAnswers.empty()) {
      result = MessageAnswers.front();
      MessageAnswers.pop_front();
    }
    FStack.push_back({Msg, DlgType, Buttons, HelpCtx, result});
    return result;
  }
  QString OpenDialog(const QString&, const QString&, int, const QString&, const QString&) override { return {}; }
  QString OpenDialog(const QStringList&, const QString&, int, const QString&, const QString&) override { return {}; }
  QStringList OpenDialog_MultiFiles(const QString&, const QString&, int, const QString&, const QString&) override {
    return {};
  }
  QStringList OpenDialog_MultiFiles(const QStringList&, const QString&, int, const QString&,
                                    const QString&) override {
    return {};
  }
  QString SaveDialog(const QString&, const QString&, const QString&, const QString&, int, const QString&) override {
    return {};
  }
  QString SaveDialog(const QStringList&, const QString&, const QString&, const QString&, int,
                     const QString&) override {
    return {};
  }
  bool PrintDialog(TXqvPrinterDialogOptions&) override { return false; }
  bool SelectQuery(const QString&, const QString&, const QStringList&, QString& aValue, bool,
                   const TXqvInputQueryValidationProc&) override {
    if (QueryAnswers.empty()) return false;
    aValue = QueryAnswers.front();
    QueryAnswers.pop_front();
    return true;
  }
  QString SelectFolder(const QString&, const QString&, const QString&) override { return {}; }
  void SetDialogProvider(std::shared_ptr<IXqvCliUserNotificationDialogs>) override {}

 private:
  TXqvCliServiceUserNotificationStack FStack;
};

}  // namespace xqvtest
