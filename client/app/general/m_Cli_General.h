#pragma once
// The general action module (modGeneral): every way into or out of a project
// passes through it, and it keeps the little state the user interface shares
// (current topic, navigation history, the editor's style templates and the
// insert-table settings of the project).
//
// The module never touches the project file itself: it calls the content
// API's project object, tells the user why something failed (through the
// user-notification service, which in the console writes a line) and keeps
// the editor-side state in step with the project through the project events.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.StyleRepository.h"
#include "Xqv.Cli.Types.NavigationHistory.h"

class IXqvCliServiceEvents;
class IXqvCliServiceRichView;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class IXqvServiceFiles;
class TRVStyle;
class TrvActionInsertTable;


class TmodGeneral : public QObject {
 public:
  // Registers the finishing procedure (priority 0), resolves the services,
  // subscribes to the event bus and sets the shared state up.
  explicit TmodGeneral(QObject* aOwner = nullptr);
  ~TmodGeneral() override;
  TmodGeneral(const TmodGeneral&) = delete;
  TmodGeneral& operator=(const TmodGeneral&) = delete;

  // Opens aFileName; true when a project was opened now. Unless
  // isAlreadyClosed the user is first asked whether the modified project may
  // be closed. Every failure is told to the user and answers false; a
  // project that needs a migration asks whether to migrate it, and a Yes
  // hands the file to the migration hook (the main window's) when one is set.
  bool OpenProject(const QString& aFileName, bool isAlreadyClosed, bool doApplyMigrations);
  // True when the current project may be closed or replaced: it is not
  // modified, or the user said No (discard) or Yes and the save succeeded.
  // No answer (console, silent) keeps the project: false.
  bool CanCloseCurrentProject();

  // The after-create procedure: the editor's style templates get the
  // default set. A failure is logged and raised again.
  void _DoFinishLoading();

  TXqvNavigationHistory& NavigationHistory() { return FNavigationHistory; }
  QString CurrentTopicId() const { return FCurrentTopicId; }
  QString PreviousTopicId() const { return FPreviousTopicId; }
  TXqvStyleRepository& RVStyleTemplates() { return *FRVStyleTemplates; }
  TrvActionInsertTable& ActionInsertTable() { return *FActionInsertTable; }

  // Where a project that needs a migration goes once the user agreed (the
  // main window defers the migrating open); unset in the console, where
  // nothing is migrated.
  using TMigrationRequest = std::function<void(const QString& aFileName)>;
  void SetMigrationRequestHook(TMigrationRequest aHook) { FMigrationRequest = std::move(aHook); }
  // The finishing steps of the module's GUI part: run first by
  // _DoFinishLoading, under its failure rule.
  void SetFinishLoadingHook(std::function<void()> aHook) { FFinishLoadingHook = std::move(aHook); }

 private:
  bool DoSaveProject();
  // Choosing a new file needs the save dialog, which the main window's
  // commands bring; without it a never-saved project is not saved.
  bool DoSaveProjectAs();
  void DoReportSaveFailure(const QString& aMessage);

  void DoOnAfterProjectOpen();
  void DoOnBeforeProjectSave();
  void DoOnAfterProjectSave();
  void DoOnBeforeProjectNew();
  void DoOnAfterProjectNew();
  void DoOnUICurrentTopicChanged(const QString& anOldTopicId, const QString& aNewTopicId);

  int Notify(const QString& aMsg, TMsgDlgType aDlgType, TMsgDlgButtons aButtons, int aHelpCtx);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceRichView> FSvcRichView;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;

  std::unique_ptr<TXqvStyleRepository> FRVStyleTemplates;
  std::unique_ptr<TrvActionInsertTable> FActionInsertTable;
  TXqvNavigationHistory FNavigationHistory;
  QString FCurrentTopicId;
  QString FPreviousTopicId;
  bool FFirstOpenSaveInSession = true;
  TMigrationRequest FMigrationRequest;
  std::function<void()> FFinishLoadingHook;
  std::vector<std::function<void()>> FUnsubscribe;
};

extern TmodGeneral* modGeneral;
