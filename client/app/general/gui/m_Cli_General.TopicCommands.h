#pragma once
// The general module's topic and table-of-contents commands: adding a topic
// with the project's defaults for new topics, deleting, moving, renaming,
// the kind, header, footer, visibility, icon and build inclusion of the
// selected topics, the export, print and analysis of the current topic,
// the extended view of the table of contents and the project options. The
// commands on the selection reach the table-of-contents panel only through
// the event bus; every change goes through the content API. They are
// attached by name to the module's action list.
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class TmodGeneralGui;

class TXqvGeneralTopicCommands : public QObject {
 public:
  // Attaches the commands and subscribes the three topic-event handlers.
  explicit TXqvGeneralTopicCommands(TmodGeneralGui& aGui);
  ~TXqvGeneralTopicCommands() override;

  // The text shown when a topic snippet named by the defaults is gone.
  static QString SnippetMissingMessage();

  // Runs aProc once per topic selected in the table of contents (through
  // the bus; between the suspension of the data-aware controls with
  // doSuspendDataControls). Nothing without the main window; otherwise an
  // in-place caption edit is cancelled first.
  void ExecuteForEachSelectedTopic(bool doSuspendDataControls, const std::function<void(const QString&)>& aProc);

  // Add topic, Add child topic, Add before and Add after, told apart by
  // the action's name.
  void actnTocAddExecute(const QString& anActionName);
  void actnTocDeleteExecute();
  void actnTocRenameExecute();
  void actnTocExtendedViewExecute(QAction* aSender);
  void actnTopicExportToFileExecute();
  void actnTopicExportPrintExecute();
  void actnTopicAnalyzeExecute();
  void actnTopicIncludedInBuildAllExecute();
  void actnProjectOptionsExecute();

  // The check marks follow a topic's header, footer and visibility.
  void DoOnTopicHeaderKindChanged(const QString& aTopicId, int anOldKind, int aNewKind);
  void DoOnTopicFooterKindChanged(const QString& aTopicId, int anOldKind, int aNewKind);
  void DoOnTopicVisibilityChanged(const QString& aTopicId, int anOld, int aNew);

 private:
  void Attach();
  // The project's defaults for new topics applied to aTopicId.
  void ApplyNewTopicDefaults(const QString& aTopicId);
  // The ribbon's header or footer custom-text box enabled or not.
  void EnableCustomTextBox(const char* anItemName, bool isEnabled);
  // The UI's current topic, or the error message and empty.
  QString CurrentTopicOrTell();
  void CheckOneOf(const char* const (&aNames)[3], int aValue);

  TmodGeneralGui& FGui;
  std::vector<std::function<void()>> FUnsubscribe;
};
