#pragma once
// The user notification service as every layer of the main program sees it:
// every message the program shows to the user goes through it (a console
// line with a type mark in console mode, nothing in silent mode, a message
// box in the GUI), and every notification of the run is kept, the latest on
// top. The service itself lives with the application shell (client/app/shell);
// the layers below it reach it through this interface and the container.
#include <QString>

#include <initializer_list>
#include <vector>

#include "Xqv.Cli.Services.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };

// A set of buttons.
class TMsgDlgButtons {
 public:
  TMsgDlgButtons() = default;
  TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> aButtons) {
    for (TMsgDlgBtn b : aButtons) Include(b);
  }
  bool Contains(TMsgDlgBtn b) const { return (FBits & Bit(b)) != 0; }
  void Include(TMsgDlgBtn b) { FBits |= Bit(b); }
  void Exclude(TMsgDlgBtn b) { FBits &= ~Bit(b); }
  bool IsEmpty() const { return FBits == 0; }
  bool operator==(const TMsgDlgButtons&) const = default;

 private:
  static unsigned Bit(TMsgDlgBtn b) { return 1u << static_cast<unsigned>(b); }
  unsigned FBits = 0;
};

// The modal results of the dialog buttons.
enum TXqvModalResult {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
  mrClose = 8, mrHelp = 9, mrTryAgain = 10, mrContinue = 11, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

struct TXqvCliServiceUserNotificationInfo {
  QString Msg;
  TMsgDlgType DlgType = mtCustom;
  TMsgDlgButtons Buttons;  // as shown
  int HelpCtx = -1;
  int Result = -1;
};

// Bottom first, the latest notification last (the top).
using TXqvCliServiceUserNotificationStack = std::vector<TXqvCliServiceUserNotificationInfo>;

class IXqvCliServiceUserNotification : public virtual IXqvCliService {
 public:
  virtual const TXqvCliServiceUserNotificationStack& GetPastNotifications() const = 0;
  // The pressed button's modal result, or -1 when nothing was shown (silent
  // and console mode: a question asked there gets no answer). A help context
  // of 0 or more adds the Help button.
  virtual int NotifyUser(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) = 0;
  // The open, save and print dialogs and the selection query come with the
  // program's dialogs.
};
