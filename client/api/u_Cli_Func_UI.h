#pragma once
// The one object through which non-visual code and scripts reach the user
// interface: the current topic, keyword and library item, the selections of
// the three trees, moving to a topic (by id, help id, help context or topic
// link) with a caret, a selection or an anchor applied once the topic editor
// has the topic, snippets in the content editor, and the skin and backstage
// switches. It holds no window: every question goes out on the event bus or
// to the window interfaces (Xqv.Cli.Windows.Intf.h) of the objects the bus
// hands out, so without a user interface (console mode) it answers empty,
// null or false and calls nothing.
//
// Positions in the topic editor are linear positions (Xqv.RichText.Linear.h).
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.EventProc.h"
#include "Xqv.Types.h"

class IXqvCliServiceDevExpress;
class IXqvServiceDebugLogging;
class QObject;
class TXqvNavigationHistory;

class TXqvUI {
 public:
  TXqvUI();
  ~TXqvUI();
  TXqvUI(const TXqvUI&) = delete;
  TXqvUI& operator=(const TXqvUI&) = delete;

  bool _GetIsTranslating() const { return FIsTranslating; }
  void _SetIsTranslating(bool aValue) { FIsTranslating = aValue; }

  // ---- asking the user interface (null when nobody answers)
  QObject* GetControl(TUIControlType aControlType);
  // The object with the input focus (null without a GUI).
  QObject* GetCurrentControl();
  // The page frame shown in the main window's page area.
  QObject* GetCurrentFrame();
  // The topic editor's rich-text control.
  QObject* GetTopicEditorObject();
  // The page shown stores its pending edits.
  void SaveCurrentFrame();
  bool IsDarkSkin();
  // "Office2019Black" and "Office2019Colorful" in any letter case; any other
  // name is logged as a warning and gives the colourful skin.
  void SetApplicationSkin(const QString& aSkinName);
  void ShowHideBackstageView(bool doShow);
  void FocusFirstTopic(bool doExpandAll);

  // ---- current items: the cursors of the UI tables
  QString GetCurrentTopic();
  QString GetCurrentKeyword();
  QString GetCurrentLibraryItemId();
  // Moves the UI table's cursor to the row (exact id), which selects it in
  // its tree (and loads a topic into the topic editor); whether there is one.
  bool SetCurrentTopic(const QString& aTopicId);
  bool SetCurrentKeyword(const QString& aKeywordId);

  // ---- moving to a topic with a position: the position is applied at
  // once when the topic is already current, else when the topic editor
  // reports the topic loaded (the next editor-ready event, whichever topic
  // that is, if the topic cannot be found). Whether the topic was found
  // (it is the current one or the UI table has it).
  bool SetCurrentTopicAndPlaceCursor(const QString& aTopicId, int aLinearPos);
  bool SetCurrentTopicAndSelect(const QString& aTopicId, int aSelectionStart, int aSelectionLength);
  bool SetCurrentTopicAndShowCheckpoint(const QString& aTopicId, const QString& aCheckpointName);
  bool SetCurrentTopicByHelpId(const QString& aHelpId);
  bool SetCurrentTopicByHelpContext(int aHelpContext);
  // Only a topic link counts: with a selection it selects, else with a
  // linear position it places the caret (true in both cases, even for a
  // topic that does not exist), else it is SetCurrentTopic.
  bool SetCurrentTopicByUrl(const QString& aTarget);
  // The current topic as a topic link, with the editor's selection and caret
  // when the topic editor is an edit control; empty without a current topic.
  QString GetCurrentTopicAsUrl();

  // ---- the selections of the trees (uiTreeToc, uiTreeKeywords,
  // uiTreeLibrary): the method gets each selected node's id (empty for a
  // node without one) and stops the iteration by answering true; the
  // tree's selection is the same afterwards, also when the method fails.
  // The ids are read before the first call, so a method that deletes or
  // moves items of the tree never makes the walk reach a removed node.
  void ForEachSelectedTopicDo(const TXqvSelectedExecMethod& aSelectedExecMethod);
  void ForEachSelectedKeywordDo(const TXqvSelectedExecMethod& aSelectedExecMethod);
  // With doIncludeChildren every node below a selected one too, depth
  // first, each node once.
  void ForEachSelectedLibraryItemDo(const TXqvSelectedExecMethod& aSelectedExecMethod, bool doIncludeChildren);
  // The selected topics' ids, empty ones left out, in visiting order.
  QStringList GetCurrentSelectedTopics();
  // Ends an in-place edit of that tree as cancelled.
  void CancelEditTree(TUIControlType aTree);

  // ---- snippets: opens the item's content in the content editor; true
  // when the user saved it (it is then stored back). False without content
  // or without a content editor; nothing is stored when the window is
  // cancelled.
  bool EditSnippetContent(const QString& aSnippetId, int aSelStart, int aSelLength, int aLinearPos);

 private:
  TXqvMemDataTable* UITable(const char* aName);
  QString CurrentId(const char* aTable, const char* aIdField);
  bool LocateId(const char* aTable, const char* aIdField, const QString& anId);
  template <class I>
  I* MainFormAs();
  bool GoToTopic(const QString& aTopicId);
  void ApplyPendingPosition(QObject* anEditor);
  void DoTopicEditorReady(QObject* anEditor);
  void ForEachSelected(TUIControlType aTree, const TXqvSelectedExecMethod& aMethod, bool doIncludeChildren);
  std::shared_ptr<IXqvCliServiceDevExpress> DevExpress();
  void LogFailure(const QString& aTitleFmt, const QVariantList& aArgs = {}) const;

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  bool FIsTranslating = false;
  QString FNextCheckpointToShow;
  int FNextLinearPos = -1;
  int FNextSelectionStart = -1;
  int FNextSelectionLength = -1;
  // After FSvcEvents, so that it goes first.
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceEvents::TOnTopicEditorReady>> FEditorReady;
};

// The general module's navigation history, which the module hands over when
// it is created; null (no history) until then.
std::function<TXqvNavigationHistory*()>& XqvUINavigationHistoryHook();

extern TXqvUI* XqvUI;
