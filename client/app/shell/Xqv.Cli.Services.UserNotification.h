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

class IXqvCliFileDialog;
class IXqvCliOptionsGlobal;
class IXqvCliServiceEvents;
class IXqvCliServiceLogging;
class IXqvCliServiceStrings;
class IXqvCliUserNotificationDialogs;
class IXqvServiceSettings;

class TXqvCliServiceUserNotification : public TXqvCliService, public IXqvCliServiceUserNotification {
 public:
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  const TXqvCliServiceUserNotificationStack& GetPastNotifications() const override { return FPastNotifications; }
  int NotifyUser(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;
  QString OpenDialog(const QString& aFilter, const QString& aInitialDir, int aFilterIndex, const QString& aDefaultExt,
                     const QString& aTag) override;
  QString OpenDialog(const QStringList& aFilter, const QString& aInitialDir, int aFilterIndex,
                     const QString& aDefaultExt, const QString& aTag) override;
  QStringList OpenDialog_MultiFiles(const QString& aFilter, const QString& aInitialDir, int aFilterIndex,
                                    const QString& aDefaultExt, const QString& aTag) override;
  QStringList OpenDialog_MultiFiles(const QStringList& aFilter, const QString& aInitialDir, int aFilterIndex,
                                    const QString& aDefaultExt, const QString& aTag) override;
  QString SaveDialog(const QString& aFilter, const QString& aInitialDir, const QString& aInitialFileName,
                     const QString& aDefaultExt, int aFilterIndex, const QString& aTag) override;
  QString SaveDialog(const QStringList& aFilter, const QString& aInitialDir, const QString& aInitialFileName,
                     const QString& aDefaultExt, int aFilterIndex, const QString& aTag) override;
  bool PrintDialog(TXqvPrinterDialogOptions& aPrinterDialogOptions) override;
  bool SelectQuery(const QString& ACaption, const QString& APrompt, const QStringList& AValues, QString& AValue,
                   bool AAllowCustomValues, const TXqvInputQueryValidationProc& AValidationProc) override;
  QString SelectFolder(const QString& aCaption, const QString& aInitialFolder, const QString& aTag) override;
  void SetDialogProvider(std::shared_ptr<IXqvCliUserNotificationDialogs> aProvider) override;

 protected:
  // The message box of GUI mode, shown by the dialog provider; -1 without one.
  virtual int ShowMessageDialog(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons, int aHelpCtx);

 private:
  enum class TFileDialogKind { Open, OpenMulti, Save };
  QStringList DoFileDialog(TFileDialogKind aKind, const QString& aFilter, const QString& aInitialDir,
                           int aFilterIndex, const QString& aDefaultExt, const QString& aInitialFileName,
                           const QString& aTag);
  // The folder a dialog with aTag starts in when the caller gives none.
  QString DoRememberedFolder(const QString& aTag);
  void DoRememberFolder(const QString& aFolder, const QString& aTag);

  std::shared_ptr<IXqvCliOptionsGlobal> FOptionsGlobal;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceLogging> FSvcLogging;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliUserNotificationDialogs> FDialogs;
  TXqvCliServiceUserNotificationStack FPastNotifications;
};

// The settings section and keys of the remembered dialog folders.
inline constexpr char XqvCliRecentPathsSection[] = "RecentPaths";
inline constexpr char XqvCliLastOpenSaveDialogKey[] = "LastOpenSaveDialog";
inline constexpr char XqvCliRecentPathKeyPrefix[] = "RecentPath_";

// The console mark of a message type ("/!\ ", "[X] ", "-i- ", "(?) ", none).
QString XqvCliNotificationMark(TMsgDlgType aDlgType);

// Registers TXqvCliServiceUserNotification as the singleton for
// IXqvCliServiceUserNotification.
void RegisterServiceUserNotification(xqv::di::Container& aContainer);
