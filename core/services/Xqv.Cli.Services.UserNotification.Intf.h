#pragma once
// The user notification service as every layer of the main program sees it:
// every message the program shows to the user goes through it (a console
// line with a type mark in console mode, nothing in silent mode, a message
// box in the GUI), and every notification of the run is kept, the latest on
// top. The service itself lives with the application shell (client/app/shell);
// the layers below it reach it through this interface and the container.
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.h"
#include "Xqv.Types.h"

class IXqvCliUserNotificationDialogs;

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

  // The file dialogs work on the shared components the event bus hands out
  // (uiDialogOpen, uiDialogSave), whose settings they restore afterwards.
  // The first folder is aInitialDir, else the folder last used with aTag,
  // else the folder of the last file dialog; a choice is remembered for the
  // tag and as the last folder. A filter list is joined into one filter
  // (FormatDialogFilter). Empty when cancelled or when no dialog is there.
  virtual QString OpenDialog(const QString& aFilter, const QString& aInitialDir, int aFilterIndex,
                             const QString& aDefaultExt, const QString& aTag) = 0;
  virtual QString OpenDialog(const QStringList& aFilter, const QString& aInitialDir, int aFilterIndex,
                             const QString& aDefaultExt, const QString& aTag) = 0;
  virtual QStringList OpenDialog_MultiFiles(const QString& aFilter, const QString& aInitialDir, int aFilterIndex,
                                            const QString& aDefaultExt, const QString& aTag) = 0;
  virtual QStringList OpenDialog_MultiFiles(const QStringList& aFilter, const QString& aInitialDir,
                                            int aFilterIndex, const QString& aDefaultExt, const QString& aTag) = 0;
  virtual QString SaveDialog(const QString& aFilter, const QString& aInitialDir, const QString& aInitialFileName,
                             const QString& aDefaultExt, int aFilterIndex, const QString& aTag) = 0;
  virtual QString SaveDialog(const QStringList& aFilter, const QString& aInitialDir,
                             const QString& aInitialFileName, const QString& aDefaultExt, int aFilterIndex,
                             const QString& aTag) = 0;
  // The print dialog (uiDialogPrint) with the record's copies, collation,
  // pages and range; a confirmed choice is copied back. False when cancelled
  // or when no print dialog is there.
  virtual bool PrintDialog(TXqvPrinterDialogOptions& aPrinterDialogOptions) = 0;
  // A choice among AValues (any text when custom values are allowed), or a
  // plain input box without values; AValue brings the initial value and
  // receives the answer. True when confirmed.
  virtual bool SelectQuery(const QString& ACaption, const QString& APrompt, const QStringList& AValues,
                           QString& AValue, bool AAllowCustomValues,
                           const TXqvInputQueryValidationProc& AValidationProc) = 0;
  // A folder choice, starting and remembered like the file dialogs' folders;
  // the chosen folder, or empty when cancelled.
  virtual QString SelectFolder(const QString& aCaption, const QString& aInitialFolder, const QString& aTag) = 0;

  // The windows of GUI mode (the run routine installs the program's dialogs);
  // null shows nothing.
  virtual void SetDialogProvider(std::shared_ptr<IXqvCliUserNotificationDialogs> aProvider) = 0;
};
