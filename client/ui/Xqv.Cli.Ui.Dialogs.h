#pragma once
// The windows of the user notification service in GUI mode: the message
// box, the shared file dialog component and the adapters through which the
// service drives it and the print dialog, the input box and the folder
// choice. The run routine installs TXqvCliUserNotificationDialogs in the
// service; the service keeps its logic (folders, filters, the record).
#include <QDialog>
#include <QFileDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Cli.Services.UserNotification.Dialogs.Intf.h"

class QAbstractButton;
class QPrintDialog;

// What the Help button of a message box calls with its help context; the
// main window sets the program's help here.
using TXqvProgramHelpHook = std::function<void(int aHelpCtx)>;
void XqvSetProgramHelpHook(TXqvProgramHelpHook aHook);
// Calls the hook (nothing while none is set).
void XqvShowProgramHelp(int aHelpCtx);

// Qt name filters from a classic filter "Text files (*.txt)|*.txt|All|*.*":
// each description without its own pattern list, then the patterns
// ("*.*" matches every name, as the description means).
QStringList XqvQtNameFilters(const QString& aFilter);

// The open or save dialog component that the general module hands out
// (uiDialogOpen, uiDialogSave): the program's own (not the desktop's) file
// dialog, with the settings the service saves and restores.
class TXqvFileDialog : public QFileDialog {
 public:
  enum TKind { dkOpen, dkSave };
  explicit TXqvFileDialog(TKind aKind, QWidget* aParent = nullptr);
  TKind Kind() const { return FKind; }
  QString GetInitialDir() const { return FInitialDir; }
  void SetInitialDir(const QString& aValue);
  QString GetFilter() const { return FFilter; }
  void SetFilter(const QString& aValue);
  // From 1; follows the user's choice after a confirmed dialog.
  int GetFilterIndex() const;
  void SetFilterIndex(int aValue);
  QString GetDefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const QString& aValue);
  QString GetFileName() const;
  void SetFileName(const QString& aValue);
  bool GetMultiSelect() const { return fileMode() == QFileDialog::ExistingFiles; }
  void SetMultiSelect(bool aValue);

 private:
  TKind FKind;
  QString FInitialDir;
  QString FFilter;
  int FFilterIndex = 1;
  QString FDefaultExt;
  QString FFileName;
};

// The service's view of a TXqvFileDialog; Execute shows it modally.
class TXqvCliFileDialogAdapter : public IXqvCliFileDialog {
 public:
  explicit TXqvCliFileDialogAdapter(TXqvFileDialog& aDialog) : FDialog(aDialog) {}
  QString GetInitialDir() const override { return FDialog.GetInitialDir(); }
  void SetInitialDir(const QString& aValue) override { FDialog.SetInitialDir(aValue); }
  QString GetFilter() const override { return FDialog.GetFilter(); }
  void SetFilter(const QString& aValue) override { FDialog.SetFilter(aValue); }
  int GetFilterIndex() const override { return FDialog.GetFilterIndex(); }
  void SetFilterIndex(int aValue) override { FDialog.SetFilterIndex(aValue); }
  QString GetDefaultExt() const override { return FDialog.GetDefaultExt(); }
  void SetDefaultExt(const QString& aValue) override { FDialog.SetDefaultExt(aValue); }
  QString GetFileName() const override { return FDialog.GetFileName(); }
  void SetFileName(const QString& aValue) override { FDialog.SetFileName(aValue); }
  bool GetMultiSelect() const override { return FDialog.GetMultiSelect(); }
  void SetMultiSelect(bool aValue) override { FDialog.SetMultiSelect(aValue); }
  bool Execute() override;
  QStringList GetFiles() const override { return FFiles; }

 protected:
  TXqvFileDialog& FDialog;
  QStringList FFiles;  // of the last confirmed Execute
};

// The service's view of a QPrintDialog (pages, copies, collation, range).
class TXqvCliPrintDialogAdapter : public IXqvCliPrintDialog {
 public:
  explicit TXqvCliPrintDialogAdapter(QPrintDialog& aDialog) : FDialog(aDialog) {}
  int GetCopies() const override;
  void SetCopies(int aValue) override;
  bool GetCollate() const override;
  void SetCollate(bool aValue) override;
  int GetMinPage() const override;
  int GetMaxPage() const override;
  void SetPageRange(int aMinPage, int aMaxPage) override;
  TXqvPrinterPrintRange GetPrintRange() const override;
  void SetPrintRange(TXqvPrinterPrintRange aValue) override;
  bool Execute() override;

 protected:
  QPrintDialog& FDialog;
};

// The message box: the type's icon and caption, the message, one button per
// button asked for (in the classic order); the pressed button's modal
// result ends it. Help calls the program's help and leaves it open; Escape
// and the window manager answer with Cancel, else No, else OK (mrCancel
// when none of them is there).
class TwinMessageDialog : public QDialog {
 public:
  TwinMessageDialog(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons, int aHelpCtx,
                    QWidget* aParent = nullptr);
  void reject() override;
  // The button of aButton, null when not shown.
  QAbstractButton* Button(TMsgDlgBtn aButton) const;

 private:
  int FHelpCtx;
  int FEscapeResult = 2;
  QList<QPair<TMsgDlgBtn, QAbstractButton*>> FButtons;
};

// The modal result of a message box button.
int XqvModalResultOf(TMsgDlgBtn aButton);

class TXqvCliUserNotificationDialogs : public IXqvCliUserNotificationDialogs {
 public:
  int MessageDialog(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons, int aHelpCtx) override;
  std::unique_ptr<IXqvCliFileDialog> FileDialog(QObject* aDialog) override;
  std::unique_ptr<IXqvCliPrintDialog> PrintDialog(QObject* aDialog) override;
  bool InputQuery(const QString& aCaption, const QString& aPrompt, const QStringList& aValues, QString& aValue,
                  bool doAllowCustomValues, const TXqvInputQueryValidationProc& aValidationProc) override;
  QString SelectFolder(const QString& aCaption, const QString& aStartFolder) override;
};
