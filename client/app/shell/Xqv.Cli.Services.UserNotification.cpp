/*
 * Shows messages, file, folder, print and input dialogs to the user, or replaces messages with
 * console text or silence as the global options demand. Inject supplies the services and
 * SetDialogProvider the object that makes the actual dialogs; without a provider each dialog
 * method returns its empty, false or -1 result. The open and save variants all end in
 * DoFileDialog, which asks event handlers for a dialog component, runs it and restores its
 * settings. File and folder choices share the remembered folders kept in the settings service.
 * NotifyUser also records each message with its outcome in FPastNotifications.
 */
#include "Xqv.Cli.Services.UserNotification.h"

#include <QDir>
#include <QFileInfo>

#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Dialogs.Intf.h"
#include "Xqv.Services.Settings.h"

// The marks carry their own trailing space, since NotifyUser puts the message directly behind
// them. A custom message gets no mark and so no leading space either.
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

// Services fetched with TryResolve may be null, and each use checks for that. Without events there
// are no file or print dialogs; without settings no folder is remembered; without strings, filter
// lists are simply joined and no default extension is derived.
void TXqvCliServiceUserNotification::Inject(xqv::di::Container& aContainer) {
  FOptionsGlobal = aContainer.Resolve<IXqvCliOptionsGlobal>();
  FSvcLogging = aContainer.Resolve<IXqvCliServiceLogging>();
  // The dialogs need these; the console does not.
  FSvcEvents = aContainer.TryResolve<IXqvCliServiceEvents>();
  FSvcSettings = aContainer.TryResolve<IXqvServiceSettings>();
  FSvcStrings = aContainer.TryResolve<IXqvCliServiceStrings>();
}

void TXqvCliServiceUserNotification::SetDialogProvider(std::shared_ptr<IXqvCliUserNotificationDialogs> aProvider) {
  FDialogs = std::move(aProvider);
}

// Silence is tested before command-line mode, so a silent run logs nothing here. The result stays
// -1 unless a dialog was shown and answered, so callers must accept -1 as "no answer".
int TXqvCliServiceUserNotification::NotifyUser(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                               int HelpCtx) {
  int result = -1;
  if (FOptionsGlobal->GetIsSilent()) {
    // Nothing is shown.
  } else if (FOptionsGlobal->GetIsRunningFromCommandLine()) {
    FSvcLogging->LogRaw(XqvCliNotificationMark(DlgType) + Msg);
  } else {
    // A negative HelpCtx means no help topic; 0 already counts as one and adds the Help button.
    // Buttons is a by-value copy, so the caller's set is untouched.
    if (HelpCtx >= 0) Buttons.Include(mbHelp);
    result = ShowMessageDialog(Msg, DlgType, Buttons, HelpCtx);
  }
  // Runs for silent and console messages too. The recorded buttons include the Help button if it
  // was added above.
  FPastNotifications.push_back({Msg, DlgType, Buttons, HelpCtx, result});
  return result;
}

int TXqvCliServiceUserNotification::ShowMessageDialog(const QString& aMsg, TMsgDlgType aDlgType,
                                                      TMsgDlgButtons aButtons, int aHelpCtx) {
  return FDialogs ? FDialogs->MessageDialog(aMsg, aDlgType, aButtons, aHelpCtx) : -1;
}

namespace {

// A folder as the settings keep it: absolute, with a trailing separator.
QString FolderText(const QString& aFolder) {
  // Relative paths are resolved against the current directory: "/home/u/docs/../pics" becomes
  // "/home/u/pics/". cleanPath drops a trailing separator except for the root, hence the test that
  // keeps "/" from becoming "//".
  QString folder = QDir::cleanPath(QFileInfo(aFolder).absoluteFilePath());
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// Puts the shared dialog's settings back on every way out, so the next
// caller finds the component as its owner left it.
class TFileDialogState {
 public:
  // Takes its copies at construction, so it must be created before the first setter is called on
  // the dialog. It keeps a reference, and the dialog must therefore outlive it.
  explicit TFileDialogState(IXqvCliFileDialog& aDialog)
      : FDialog(aDialog),
        FInitialDir(aDialog.GetInitialDir()),
        FFilter(aDialog.GetFilter()),
        FFilterIndex(aDialog.GetFilterIndex()),
        FDefaultExt(aDialog.GetDefaultExt()) {}
  ~TFileDialogState() {
    FDialog.SetInitialDir(FInitialDir);
    FDialog.SetFilter(FFilter);
    FDialog.SetFilterIndex(FFilterIndex);
    FDialog.SetDefaultExt(FDefaultExt);
    // Multi-select is not captured but switched off, as the Open and Save kinds never set it and
    // rely on finding it false.
    FDialog.SetMultiSelect(false);
  }
  TFileDialogState(const TFileDialogState&) = delete;
  TFileDialogState& operator=(const TFileDialogState&) = delete;

 private:
  IXqvCliFileDialog& FDialog;
  QString FInitialDir;
  QString FFilter;
  int FFilterIndex;
  QString FDefaultExt;
};

}  // namespace

// Looks for the folder stored under the tag first and falls back to the one last used by any
// dialog. The result is empty when neither is stored or there is no settings service.
QString TXqvCliServiceUserNotification::DoRememberedFolder(const QString& aTag) {
  if (!FSvcSettings) return QString();
  const QString section = QLatin1String(XqvCliRecentPathsSection);
  QString folder;
  if (!aTag.isEmpty())
    folder = FSvcSettings->GetSettingValueAsString(section, QLatin1String(XqvCliRecentPathKeyPrefix) + aTag, QString());
  if (folder.isEmpty())
    folder = FSvcSettings->GetSettingValueAsString(section, QLatin1String(XqvCliLastOpenSaveDialogKey), QString());
  return folder;
}

void TXqvCliServiceUserNotification::DoRememberFolder(const QString& aFolder, const QString& aTag) {
  // An empty folder must stop here, because FolderText would turn it into the current directory
  // and store that.
  if (!FSvcSettings || aFolder.isEmpty()) return;
  const QString section = QLatin1String(XqvCliRecentPathsSection);
  const QString folder = FolderText(aFolder);
  // The general entry is updated even for a tagged call, so a tag that has no folder yet starts
  // where the user last chose something.
  FSvcSettings->SetSettingValue(section, QLatin1String(XqvCliLastOpenSaveDialogKey), folder);
  if (!aTag.isEmpty())
    FSvcSettings->SetSettingValue(section, QLatin1String(XqvCliRecentPathKeyPrefix) + aTag, folder);
}

// Returns the chosen files, or an empty list when the dialog is cancelled or cannot be made.
QStringList TXqvCliServiceUserNotification::DoFileDialog(TFileDialogKind aKind, const QString& aFilter,
                                                         const QString& aInitialDir, int aFilterIndex,
                                                         const QString& aDefaultExt, const QString& aInitialFileName,
                                                         const QString& aTag) {
  if (!FDialogs || !FSvcEvents) return {};
  TXqvUiObject answer;
  // The handlers put the component to use into answer, and the provider wraps it; a null wrapper
  // counts as nothing chosen.
  FSvcEvents->OnUIControlNeeded().Invoke(aKind == TFileDialogKind::Save ? uiDialogSave : uiDialogOpen, answer);
  const std::unique_ptr<IXqvCliFileDialog> dialog = FDialogs->FileDialog(answer.ObjectInstance);
  if (!dialog) return {};
  QStringList files;
  {
    // The inner block ends this object's life, and so restores the dialog, before the chosen
    // folder is stored.
    const TFileDialogState restore(*dialog);
    // An explicit folder from the caller wins over the remembered one.
    const QString initialDir = aInitialDir.isEmpty() ? DoRememberedFolder(aTag) : aInitialDir;
    dialog->SetInitialDir(initialDir);
    dialog->SetFilter(aFilter);
    dialog->SetFilterIndex(aFilterIndex);
    QString defaultExt = aDefaultExt;
    if (defaultExt.isEmpty() && FSvcStrings) defaultExt = FSvcStrings->GetFirstExtensionFromFilterList(aFilter, aFilterIndex);
    dialog->SetDefaultExt(defaultExt);
    if (aKind == TFileDialogKind::Save) dialog->SetFileName(aInitialFileName);
    if (aKind == TFileDialogKind::OpenMulti) dialog->SetMultiSelect(true);
    if (dialog->Execute()) {
      files = dialog->GetFiles();
      // Falls back to the single file name for a dialog that reports acceptance but gives an empty
      // list.
      if (files.isEmpty() && !dialog->GetFileName().isEmpty()) files << dialog->GetFileName();
    }
  }
  // The first file stands for the whole selection: choosing "/a/b/c.txt" stores "/a/b/". A
  // cancelled dialog leaves the remembered folders unchanged.
  if (!files.isEmpty()) DoRememberFolder(QFileInfo(files.first()).absolutePath(), aTag);
  return files;
}

QString TXqvCliServiceUserNotification::OpenDialog(const QString& aFilter, const QString& aInitialDir,
                                                   int aFilterIndex, const QString& aDefaultExt, const QString& aTag) {
  // value(0) yields an empty string for an empty list, where first() would not be allowed.
  return DoFileDialog(TFileDialogKind::Open, aFilter, aInitialDir, aFilterIndex, aDefaultExt, QString(), aTag).value(0);
}

QString TXqvCliServiceUserNotification::OpenDialog(const QStringList& aFilter, const QString& aInitialDir,
                                                   int aFilterIndex, const QString& aDefaultExt, const QString& aTag) {
  // Without the strings service, {"Text", "*.txt"} becomes "Text|*.txt". The QString result then
  // selects the other overload, so this does not call itself.
  const QString filter = FSvcStrings ? FSvcStrings->FormatDialogFilter(aFilter) : aFilter.join(QLatin1Char('|'));
  return OpenDialog(filter, aInitialDir, aFilterIndex, aDefaultExt, aTag);
}

QStringList TXqvCliServiceUserNotification::OpenDialog_MultiFiles(const QString& aFilter, const QString& aInitialDir,
                                                                  int aFilterIndex, const QString& aDefaultExt,
                                                                  const QString& aTag) {
  return DoFileDialog(TFileDialogKind::OpenMulti, aFilter, aInitialDir, aFilterIndex, aDefaultExt, QString(), aTag);
}

QStringList TXqvCliServiceUserNotification::OpenDialog_MultiFiles(const QStringList& aFilter,
                                                                  const QString& aInitialDir, int aFilterIndex,
                                                                  const QString& aDefaultExt, const QString& aTag) {
  const QString filter = FSvcStrings ? FSvcStrings->FormatDialogFilter(aFilter) : aFilter.join(QLatin1Char('|'));
  return OpenDialog_MultiFiles(filter, aInitialDir, aFilterIndex, aDefaultExt, aTag);
}

QString TXqvCliServiceUserNotification::SaveDialog(const QString& aFilter, const QString& aInitialDir,
                                                   const QString& aInitialFileName, const QString& aDefaultExt,
                                                   int aFilterIndex, const QString& aTag) {
  // The filter index and default extension come in the opposite order to OpenDialog's, so they are
  // swapped back for DoFileDialog.
  return DoFileDialog(TFileDialogKind::Save, aFilter, aInitialDir, aFilterIndex, aDefaultExt, aInitialFileName, aTag)
      .value(0);
}

QString TXqvCliServiceUserNotification::SaveDialog(const QStringList& aFilter, const QString& aInitialDir,
                                                   const QString& aInitialFileName, const QString& aDefaultExt,
                                                   int aFilterIndex, const QString& aTag) {
  const QString filter = FSvcStrings ? FSvcStrings->FormatDialogFilter(aFilter) : aFilter.join(QLatin1Char('|'));
  return SaveDialog(filter, aInitialDir, aInitialFileName, aDefaultExt, aFilterIndex, aTag);
}

// The options are both input and output. They are written only after the dialog is accepted; on a
// false result they keep the caller's values.
bool TXqvCliServiceUserNotification::PrintDialog(TXqvPrinterDialogOptions& aPrinterDialogOptions) {
  if (!FDialogs || !FSvcEvents) return false;
  TXqvUiObject answer;
  FSvcEvents->OnUIControlNeeded().Invoke(uiDialogPrint, answer);
  const std::unique_ptr<IXqvCliPrintDialog> dialog = FDialogs->PrintDialog(answer.ObjectInstance);
  if (!dialog) return false;
  dialog->SetCopies(aPrinterDialogOptions.FCopies);
  dialog->SetCollate(aPrinterDialogOptions.FCollate);
  dialog->SetPageRange(aPrinterDialogOptions.FMinPage, aPrinterDialogOptions.FMaxPage);
  // The current page keeps the range the dialog had.
  if (aPrinterDialogOptions.FPrintRange != pprCurrent) dialog->SetPrintRange(aPrinterDialogOptions.FPrintRange);
  if (!dialog->Execute()) return false;
  aPrinterDialogOptions.FCopies = dialog->GetCopies();
  aPrinterDialogOptions.FCollate = dialog->GetCollate();
  aPrinterDialogOptions.FMinPage = dialog->GetMinPage();
  aPrinterDialogOptions.FMaxPage = dialog->GetMaxPage();
  const TXqvPrinterPrintRange range = dialog->GetPrintRange();
  // A dialog that reports the current page leaves the caller's FPrintRange as it was, mirroring
  // the exception made before Execute.
  if (range != pprCurrent) aPrinterDialogOptions.FPrintRange = range;
  return true;
}

bool TXqvCliServiceUserNotification::SelectQuery(const QString& ACaption, const QString& APrompt,
                                                  const QStringList& AValues, QString& AValue,
                                                  bool AAllowCustomValues,
                                                  const TXqvInputQueryValidationProc& AValidationProc) {
  // Without a provider AValue is left as the caller set it.
  if (!FDialogs) return false;
  return FDialogs->InputQuery(ACaption, APrompt, AValues, AValue, AAllowCustomValues, AValidationProc);
}

QString TXqvCliServiceUserNotification::SelectFolder(const QString& aCaption, const QString& aInitialFolder,
                                                     const QString& aTag) {
  if (!FDialogs) return QString();
  const QString start = aInitialFolder.isEmpty() ? DoRememberedFolder(aTag) : aInitialFolder;
  const QString folder = FDialogs->SelectFolder(aCaption, start);
  // Cancelling gives an empty folder, which must not replace the remembered one. Here the chosen
  // folder itself is stored, not its parent.
  if (!folder.isEmpty()) DoRememberFolder(folder, aTag);
  return folder;
}

// As a singleton, the service shares one dialog provider and one list of past notifications among
// all who resolve it from this container.
void RegisterServiceUserNotification(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceUserNotification, TXqvCliServiceUserNotification>();
}
