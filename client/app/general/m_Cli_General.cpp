/*
 * Runs the life of a project: asks about unsaved changes, opens, creates and saves, and turns
 * failures into messages. These calls do only the user's side of the work; styles, dictionaries,
 * table defaults and navigation history are handled by methods the constructor subscribes to the
 * project events, so they also follow a change started elsewhere. The style repository and the
 * insert-table action are the state those handlers share: loaded after an open, reset before a new
 * project, written back before a save. The destructor leaves the events and clears the style hook,
 * since both point at this module.
 */
#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "m_Cli_General.h"

#include <QFileInfo>

#include <exception>

#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "m_Cli_DataConnection.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Svr.Remoting.Exceptions.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Styles.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

// The constructor doesn't set this; whoever creates the module has to. While it is null, the
// registered after-create procedure does nothing.
TmodGeneral* modGeneral = nullptr;

namespace {

constexpr int HelpCtxNone = -1;
constexpr int HelpCtxAlreadyOpened = 158;
constexpr int HelpCtxTooOld = 159;

const QStringList& ProjectFilter() {
  static const QStringList filter{QStringLiteral("Scrivane project  (*.xqv)|*.xqv"),
                                  QStringLiteral("All Files  (*.*)|*.*")};
  return filter;
}


QString BoolText(bool aValue) { return aValue ? QStringLiteral("True") : QStringLiteral("False"); }

// Shared by opening and saving, so a locked file is explained in the same words in both.
QString LockedText() {
  return XqvTr("This project is already opened by another software or instance of Scrivane. Please close the "
               "project first.");
}

// Subscribes aHandler to anEvent and remembers how to leave it again.
template <class Event, class Handler>
void Subscribe(std::vector<std::function<void()>>& aUnsubscribe, Event& anEvent, Handler&& aHandler) {
  const auto id = anEvent.Add(std::forward<Handler>(aHandler));
  // The removal keeps a reference to the event itself, so it must run while the events service is
  // alive. The destructor body does this before any member is released.
  aUnsubscribe.push_back([&anEvent, id] { anEvent.Remove(id); });
}

}  // namespace

TmodGeneral::TmodGeneral(QObject* aOwner)
    : QObject(aOwner),
      FRVStyleTemplates(std::make_unique<TXqvStyleRepository>()),
      FActionInsertTable(std::make_unique<TrvActionInsertTable>()) {
  setObjectName(QStringLiteral("modGeneral"));
  FRVStyleTemplates->setObjectName(QStringLiteral("RVStyleTemplates"));
  // The procedure reaches the module through its program-wide reference, so
  // a list that outlives the module never calls a freed one.
  TXqvCliInit::RegisterAfterCreateProcedure(0, [] {
    if (modGeneral) modGeneral->_DoFinishLoading();
  });
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcDebugLogging = c.Resolve<IXqvServiceDebugLogging>();
  FSvcEvents = c.Resolve<IXqvCliServiceEvents>();
  // The services taken with TryResolve may be missing and are tested before each use. Those taken
  // with Resolve are used without a test, so they must be registered before the module is created.
  FSvcSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcFiles = c.Resolve<IXqvServiceFiles>();
  FSvcRichView = c.TryResolve<IXqvCliServiceRichView>();
  FSvcUserNotification = c.Resolve<IXqvCliServiceUserNotification>();

  // The generators' temporary controls and the conversions take the
  // project's style templates from here, in the window and in the console.
  XqvEditorStyleTemplatesHook() = [this] { return &FRVStyleTemplates->Style.StyleTemplates; };
  IXqvCliServiceEvents& e = *FSvcEvents;
  Subscribe(FUnsubscribe, e.OnMainRVStyleTemplateNeeded(), [this](QObject*& aStyle) { aStyle = FRVStyleTemplates.get(); });
  Subscribe(FUnsubscribe, e.OnAfterProjectOpen(), [this] { DoOnAfterProjectOpen(); });
  Subscribe(FUnsubscribe, e.OnBeforeProjectSave(), [this] { DoOnBeforeProjectSave(); });
  Subscribe(FUnsubscribe, e.OnAfterProjectSave(), [this] { DoOnAfterProjectSave(); });
  Subscribe(FUnsubscribe, e.OnBeforeProjectNew(), [this] { DoOnBeforeProjectNew(); });
  Subscribe(FUnsubscribe, e.OnAfterProjectNew(), [this] { DoOnAfterProjectNew(); });
  Subscribe(FUnsubscribe, e.OnUICurrentTopicChanged(),
            [this](const QString& anOld, const QString& aNew) { DoOnUICurrentTopicChanged(anOld, aNew); });
}

TmodGeneral::~TmodGeneral() {
  for (const auto& leave : FUnsubscribe) leave();
  // The hook's lambda captures this and hands out a pointer into FRVStyleTemplates, so it must not
  // survive the module.
  XqvEditorStyleTemplatesHook() = nullptr;
  // The comparison keeps the end of one instance from clearing the reference to another.
  if (modGeneral == this) modGeneral = nullptr;
}

int TmodGeneral::Notify(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons, int aHelpCtx) {
  return FSvcUserNotification->NotifyUser(aMsg, aDlgType, aButtons, aHelpCtx);
}

// Runs from the after-create procedure, once the program-wide objects may be used. A failure is
// logged here and passed on, so the caller still sees it.
void TmodGeneral::_DoFinishLoading() {
  try {
    if (FFinishLoadingHook) FFinishLoadingHook();
    if (XqvStyles) XqvStyles->_ResetStyleTemplates(&FRVStyleTemplates->Style, false);
  } catch (...) {
    FSvcDebugLogging->LogException(QStringLiteral("TmodGeneral._DoFinishLoading"));
    throw;
  }
}

bool TmodGeneral::CanCloseCurrentProject() {
  if (!XqvProjects || !XqvProjects->GetProjectModified()) return true;
  const int answer = Notify(XqvTr("The current project has been modified. Do you want to save it first ?"),
                            mtInformation, {mbYes, mbNo, mbCancel}, HelpCtxNone);
  if (answer == mrNo) return true;
  // Closing depends on the save itself: if the user cancels the file dialog or the save fails, the
  // result is false and the project stays open.
  if (answer == mrYes) return DoSaveProject();
  // Cancel, and no answer at all (console, silent): nothing unsaved is lost.
  return false;
}

// Returns true only when the project is open. isAlreadyClosed skips the question about unsaved
// changes, for callers that have already asked it.
bool TmodGeneral::OpenProject(const QString& aFileName, bool isAlreadyClosed, bool doApplyMigrations) {
  if (!isAlreadyClosed && !CanCloseCurrentProject()) return false;
  const QString couldNotOpen = XqvTr("Scrivane hasn't been able to open \"%s\". Error message: %s");
  try {
    if (!XqvProjects) throw EInvalidOperation(XqvTr("No project data connection"));
    // An empty result is a failure without an exception, so it gets a general message; failures
    // with a known cause arrive as exceptions below.
    if (!XqvProjects->OpenProject(aFileName, doApplyMigrations).isEmpty()) return true;
    Notify(Format(XqvTr("Scrivane hasn't been able to open \"%s\". This may be due to a non-existant or corrupted "
                        "file, an invalid file or a file produced by a newer version of Scrivane."),
                  {aFileName}),
           mtError, {mbOK}, HelpCtxNone);
    return false;
  } catch (const Exception& e) {
    FSvcDebugLogging->LogException(e, QStringLiteral("TmodGeneral.OpenProject(\"%s\", %s, %s)"),
                                   {aFileName, BoolText(isAlreadyClosed), BoolText(doApplyMigrations)});
    // The specific types are tested first and the message text last, so a text that happens to
    // contain "locked" can't hide a more exact cause.
    if (dynamic_cast<const EXqvProjectNeedsMigrationException*>(&e)) {
      const QString question =
          Format(QStringLiteral("%s %s"),
                 {XqvTr("This project can't be opened because it needs a migration first."),
                  XqvTr("Migrate this project to the newer Scrivane file format ? This action can't be undone.")});
      // The migration is only requested here. The method still returns false, since the project
      // isn't open when it ends.
      if (Notify(question, mtConfirmation, {mbYes, mbNo}, HelpCtxNone) == mrYes && FMigrationRequest)
        FMigrationRequest(aFileName);
    } else if (dynamic_cast<const EXqvProjectIsTooNewException*>(&e)) {
      Notify(Format(couldNotOpen,
                    {aFileName, XqvTr("This project can't be opened as it has been edited with a newer version of "
                                      "Scrivane. Please use a newer version of Scrivane to open this project.")}),
             mtError, {mbOK}, HelpCtxNone);
    } else if (const auto* tooOld = dynamic_cast<const EXqvProjectIsTooOldException*>(&e)) {
      // The inner text is formatted first and then put into the general message: a
      // VersionToUseToMigrate of 5 reads as "version 5.9".
      Notify(Format(couldNotOpen,
                    {aFileName, Format(XqvTr("This project is too old to be opened with this version of Scrivane. "
                                             "Please open it and save it using Scrivane version %d.9 to convert it "
                                             "first."),
                                       {tooOld->VersionToUseToMigrate()})}),
             mtError, {mbOK}, HelpCtxTooOld);
    } else if (dynamic_cast<const EXqvProjectIsLockedException*>(&e) ||
               e.Message().contains(QLatin1String("locked"), Qt::CaseSensitive)) {
      Notify(Format(couldNotOpen, {aFileName, LockedText()}), mtError, {mbOK}, HelpCtxAlreadyOpened);
    } else {
      Notify(Format(couldNotOpen, {aFileName, e.Message()}), mtError, {mbOK}, HelpCtxNone);
    }
    return false;
  }
}

bool TmodGeneral::OpenProject(const TXqvOpenProjectOptions& aOptions) {
  // Asked before the file dialog, so a user who cancels here doesn't pick a file for nothing.
  if (!CanCloseCurrentProject()) return false;
  const QString file =
      FSvcUserNotification->OpenDialog(ProjectFilter(), aOptions.InitialDir, 1, QStringLiteral("xqv"),
                                       QStringLiteral("Projects"));
  if (file.isEmpty()) return false;
  // Passes true because the question was already answered above; otherwise the user would be asked
  // twice.
  return OpenProject(file, true, false);
}

// Gives the start folder for the dialog. The call that finds the flag set clears it and returns
// the user's projects folder; later calls return the last folder used. Without settings the result
// is empty.
QString TmodGeneral::InitialProjectFolder() {
  if (!FSvcSettings) return QString();
  if (FFirstOpenSaveInSession) {
    // Cleared when the folder is asked for, so a dialog that is then cancelled still counts as the
    // first one.
    FFirstOpenSaveInSession = false;
    return FSvcSettings->GetProjectsUserPath();
  }
  return FSvcSettings->GetLastProjectOpenSavePath();
}

bool TmodGeneral::NewProject(const QString& aProjectTitle, int aProjectLanguageId,
                             const QStringList* anInitialTopicList, const QString& aProjectFileName,
                             bool doMarkAsSaved) {
  // Doesn't ask about unsaved changes; a caller that needs this must use CanCloseCurrentProject
  // first. A failure here returns before the guard exists, so no updates need ending.
  if (!XqvProjects || XqvProjects->NewProject(aProjectFileName).isEmpty()) return false;
  {
    // The controls come back, the first topic gets the focus and the saved
    // state is set whatever the steps below did.
    struct TFinish {
      bool MarkAsSaved;
      ~TFinish() {
        if (modDataConnection) modDataConnection->EndUpdateDataControls(kXqvAllDataCtrlGroups);
        if (XqvUI) XqvUI->FocusFirstTopic(true);
        // Comes last, so that the title, language and topics set during creation don't leave the
        // project marked as modified.
        if (MarkAsSaved && XqvProjects) {
          XqvProjects->SetProjectNeverSaved(false);
          XqvProjects->SetProjectModified(false);
        }
      }
    } finish{doMarkAsSaved};
    // Follows the guard's declaration on purpose: the guard's destructor ends this update on every
    // way out of the block, exceptions included.
    if (modDataConnection) modDataConnection->BeginUpdateDataControls(kXqvAllDataCtrlGroups);
    if (!aProjectTitle.isEmpty()) XqvProjects->SetProjectTitle(aProjectTitle);
    // A negative id means the caller chose no language: 1033 is set and no dictionary is enabled.
    // Any other id also enables its dictionary.
    if (aProjectLanguageId < 0) {
      XqvProjects->SetProjectLanguage(1033);
    } else {
      XqvProjects->SetProjectLanguage(aProjectLanguageId);
      if (XqvDictionaries) XqvDictionaries->EnableDictionary(static_cast<quint32>(aProjectLanguageId), true);
    }
    if (XqvTopics) {
      if (anInitialTopicList)
        XqvTopics->CreateMultipleTopics(*anInitialTopicList, XqvTopics->GetProjectTopic(), nullptr);
      const QString first = XqvTopics->GetTopicFirst();
      // With an empty topic list the first topic may be missing or be the project's own topic;
      // neither may become the default topic.
      if (!first.isEmpty() && first != XqvTopics->GetProjectTopic()) XqvProjects->SetProjectDefaultTopic(first);
    }
  }
  return true;
}

// A project that was never saved has no file the user chose, so it goes through the file dialog.
// The data controls stay suspended for the whole save, including that dialog.
bool TmodGeneral::DoSaveProject() {
  TXqvDataControlsSuspended suspension;
  if (!XqvProjects) return false;
  if (XqvProjects->GetProjectNeverSaved()) return DoSaveProjectAs();
  return DoSaveAndReport();
}

bool TmodGeneral::DoSaveProjectAs() {
  if (!XqvProjects) return false;
  const QString folder = InitialProjectFolder();
  const QString file = FSvcUserNotification->SaveDialog(ProjectFilter(), folder, QString(), QStringLiteral("xqv"), 1,
                                                        QStringLiteral("Projects"));
  if (file.isEmpty()) return false;
  // The same file under another name (a link, "./", "..") is still the open
  // file; a name differing only in letter case is another file here.
  const QString current = QFileInfo(XqvProjects->GetProjectName()).canonicalFilePath();
  // canonicalFilePath is empty for a file that doesn't exist, so a project without a file skips
  // the test and a new target never matches. With /p/a.xqv open, picking /p/../p/a.xqv gives the
  // same path and is refused.
  if (!current.isEmpty() && QFileInfo(file).canonicalFilePath() == current) {
    Notify(XqvTr("It is not possible to save as the same opened file. Please specify another file name to save to."),
           mtError, {mbOK}, HelpCtxNone);
    return false;
  }
  // Anything but a clear yes, including no answer at all, leaves the existing file as it is.
  if (QFileInfo::exists(file) &&
      Notify(XqvTr("The file you are trying to save to already exists. Do you want to overwrite this file ? All "
                   "information contained in it will be lost."),
             mtConfirmation, {mbYes, mbCancel}, HelpCtxNone) != mrYes)
    return false;
  // The copy must succeed before the save; if it fails, SaveProject isn't called.
  if (!XqvProjects->CopyProject(file, true)) return false;
  return DoSaveAndReport();
}

// The common end of both save commands: an exception becomes a message and false, which
// CanCloseCurrentProject relies on. XqvProjects must have been tested by the caller.
bool TmodGeneral::DoSaveAndReport() {
  try {
    XqvProjects->SaveProject();
    return true;
  } catch (const Exception& e) {
    // A lock is recognized by the word in the message, in lower case only. It changes both the
    // text shown and the help topic.
    const bool locked = e.Message().contains(QLatin1String("locked"), Qt::CaseSensitive);
    Notify(Format(XqvTr("Scrivane hasn't been able to save the project. Error message: %s"),
                  {locked ? LockedText() : e.Message()}),
           mtError, {mbOK}, locked ? HelpCtxAlreadyOpened : HelpCtxNone);
    return false;
  }
}

// Clears what the previous project left in the shared styles and in the insert-table action before
// the new project is set up.
void TmodGeneral::DoOnBeforeProjectNew() {
  if (XqvStyles) XqvStyles->_ResetStyleTemplates(&FRVStyleTemplates->Style, true);
  if (FSvcRichView) FSvcRichView->ResetTableProperties(static_cast<QObject*>(FActionInsertTable.get()));
}

void TmodGeneral::DoOnAfterProjectNew() {
  FSvcEvents->OnLibraryItemCacheInvalidationNeeded().Invoke(QStringList());
  FSvcEvents->OnStatusListChanged().Invoke();
  // The entries belong to the project that was open before and would lead to topics that are no
  // longer there.
  FNavigationHistory.Clear();
}

// Brings the module's state in line with the opened project: old history and cached library items
// go first, then styles, table defaults and active dictionaries are loaded.
void TmodGeneral::DoOnAfterProjectOpen() {
  FNavigationHistory.Clear();
  FSvcEvents->OnLibraryItemCacheInvalidationNeeded().Invoke(QStringList());
  FSvcEvents->OnStatusListChanged().Invoke();
  // Loads into the same repository that the style hook and OnMainRVStyleTemplateNeeded hand out,
  // so their users get the new project's templates without being told.
  if (XqvStyles) XqvStyles->_LoadFromProject(&FRVStyleTemplates->Style);
  XqvLoadDefaultTableProps(*FActionInsertTable);
  if (XqvDictionaries && XqvProjects && XqvProjectsMeta)
    XqvDictionaries->EnableDictionaries(
        XqvProjectsMeta->GetItemMetaListValue(XqvProjects->GetProjectId(), QStringLiteral("ActiveDictionaryList")),
        true);
  if (XqvProjects) FSvcFiles->AddFilePathToRecentDocs(XqvProjects->GetProjectName());
}

// Runs before the project is written, so that what lives outside it (the current frame,
// dictionaries, styles and table defaults) is part of the save. A setting loaded in
// DoOnAfterProjectOpen needs its counterpart here.
void TmodGeneral::DoOnBeforeProjectSave() {
  if (XqvUI) XqvUI->SaveCurrentFrame();
  if (XqvDictionaries) XqvDictionaries->_SaveToProject();
  if (XqvStyles) XqvStyles->_SaveToProject(&FRVStyleTemplates->Style);
  XqvSaveDefaultTableProps(*FActionInsertTable);
}

// Repeated after each save because Save As can give the project another file name than the one
// added when it was opened.
void TmodGeneral::DoOnAfterProjectSave() {
  if (XqvProjects) FSvcFiles->AddFilePathToRecentDocs(XqvProjects->GetProjectName());
}

// The ids are copied from the event and not read back from XqvUI, so they change only when the UI
// reports a switch.
void TmodGeneral::DoOnUICurrentTopicChanged(const QString& anOldTopicId, const QString& aNewTopicId) {
  FPreviousTopicId = anOldTopicId;
  FCurrentTopicId = aNewTopicId;
}
