#pragma once
// What the user notification service shows in GUI mode, behind one provider:
// the service keeps the logic (what is asked, the remembered folders, the
// record of every notification) and the provider shows the windows. The GUI
// installs the program's dialogs (client/ui); tests install a scripted
// provider. Without a provider nothing is shown and every question goes
// unanswered.
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Types.h"

class QObject;

// An open or save dialog component handed out by the event bus (uiDialogOpen,
// uiDialogSave), as the service drives it. Filters have the classic form
// "Description|*.a;*.b|Description|*.c"; the filter index counts from 1.
class IXqvCliFileDialog {
 public:
  virtual ~IXqvCliFileDialog() = default;
  virtual QString GetInitialDir() const = 0;
  virtual void SetInitialDir(const QString& aValue) = 0;
  virtual QString GetFilter() const = 0;
  virtual void SetFilter(const QString& aValue) = 0;
  virtual int GetFilterIndex() const = 0;
  virtual void SetFilterIndex(int aValue) = 0;
  // Without a dot ("txt"); added to a typed name that has no extension.
  virtual QString GetDefaultExt() const = 0;
  virtual void SetDefaultExt(const QString& aValue) = 0;
  virtual QString GetFileName() const = 0;
  virtual void SetFileName(const QString& aValue) = 0;
  virtual bool GetMultiSelect() const = 0;
  virtual void SetMultiSelect(bool aValue) = 0;
  // Shows the dialog modally; true when the user confirmed a choice.
  virtual bool Execute() = 0;
  // The chosen files (one for a single choice).
  virtual QStringList GetFiles() const = 0;
};

// The print dialog component handed out by the event bus (uiDialogPrint).
class IXqvCliPrintDialog {
 public:
  virtual ~IXqvCliPrintDialog() = default;
  virtual int GetCopies() const = 0;
  virtual void SetCopies(int aValue) = 0;
  virtual bool GetCollate() const = 0;
  virtual void SetCollate(bool aValue) = 0;
  // The pages offered; after a confirmed page-range choice, the pages chosen.
  virtual int GetMinPage() const = 0;
  virtual int GetMaxPage() const = 0;
  virtual void SetPageRange(int aMinPage, int aMaxPage) = 0;
  // pprAll, pprRange, pprSelection or pprCurrent.
  virtual TXqvPrinterPrintRange GetPrintRange() const = 0;
  virtual void SetPrintRange(TXqvPrinterPrintRange aValue) = 0;
  virtual bool Execute() = 0;
};

class IXqvCliUserNotificationDialogs {
 public:
  virtual ~IXqvCliUserNotificationDialogs() = default;
  // A modal message box with the type's icon and the buttons; the modal
  // result of the pressed button (TXqvModalResult). A Help button calls the
  // program's help for aHelpCtx and leaves the box open.
  virtual int MessageDialog(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons, int aHelpCtx) = 0;
  // The component as a dialog the service can drive; null when aDialog is
  // none of the provider's file (print) dialogs.
  virtual std::unique_ptr<IXqvCliFileDialog> FileDialog(QObject* aDialog) = 0;
  virtual std::unique_ptr<IXqvCliPrintDialog> PrintDialog(QObject* aDialog) = 0;
  // An input box: with values a list to choose from (editable when custom
  // values are allowed), without values a plain text box. aValue brings the
  // initial value and receives the chosen one; a validation that refuses
  // keeps the box open with its error. True when confirmed.
  virtual bool InputQuery(const QString& aCaption, const QString& aPrompt, const QStringList& aValues,
                          QString& aValue, bool doAllowCustomValues,
                          const TXqvInputQueryValidationProc& aValidationProc) = 0;
  // A folder choice starting in aStartFolder; the chosen folder, or empty
  // when cancelled.
  virtual QString SelectFolder(const QString& aCaption, const QString& aStartFolder) = 0;
};
