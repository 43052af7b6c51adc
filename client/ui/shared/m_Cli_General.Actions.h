#pragma once
// The general module's action list (actnList): one QAction per command of
// the ribbon, the backstage view and the context menus, and the rich-text
// editing actions, all made from one table. The action list declares every
// action; the command code attaches its handler by name. An action whose
// handler is not attached stays disabled whatever its rule says, so no
// command pretends to run before it exists.
//
// Enabling runs as idle updates: one pass of every action's rule when the
// event loop is about to wait after it handled events, and one before a
// menu shows (the holder of the list drives both; see TmodGeneralGui).
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QActionGroup;
class TXqvImageList;

// How an action is enabled: the shared rules of the general module. The
// names of the module's update handlers are given by XqvActionRuleName.
enum class TXqvActionRule {
  None,                 // plain data: the state is what other parts set
  Always,               // no rule: enabled once a handler is attached
  ProjectOpen,          // a project is open
  ProjectOpenModified,  // a project is open and modified
  Topic,                // ... and a current topic other than the project topic
  TopicOrProject,       // ... and a current topic (the project topic too)
  Keyword,              // ... and a current keyword other than the project keyword
  TopicAndKeyword,      // the topic and the keyword rule
  TopicAndLibrary,      // the topic rule and a current library item other than the root
  LibraryNotSystem,     // the library tree's focused item is not a built-in one
  Editor,               // the editing actions' panel has a default control
  EditorTable,          // ... an editable editor with the caret inside a table
  HideWhenClosed,       // a project is open; the action shows only while enabled
  DummyEnabled,         // the data connection is connected and an editor had the focus
  Custom,               // the command brings its own update with its handler
  Pack,                 // an editing action: its own update when attached, else the editor rule
};
const char* XqvActionRuleName(TXqvActionRule aRule);

enum class TXqvActionKind {
  Command,    // runs its attached handler
  Container,  // carries a caption and image for a drop-down or gallery; does nothing
  Plain,      // state only: other parts set and read it
  Pack,       // a rich-text editing action (the editing actions attach it)
};

struct TXqvActionDef {
  static constexpr quint8 kCheckable = 1;
  static constexpr quint8 kAutoCheck = 2;  // checks and unchecks itself when run
  static constexpr quint8 kChecked = 4;    // checked at start
  static constexpr quint8 kDisabledAtStart = 8;
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* Shortcut;  // portable key sequence text, empty for none
  const char* Category;
  TXqvActionKind Kind;
  TXqvActionRule Rule;
  int ImageIndex;  // position in the main image lists
  int GroupIndex;  // radio group, 0 for none
  int Tag;         // the favourite's number, else 0
  quint8 Flags;
  const char* Link;  // the linked action's name (a table properties action's insert-table action)
};
// The table, in its order: the program's actions, then the editing actions.
const TXqvActionDef* XqvActionDefs(int& aCount);

class TXqvActionList : public QObject {
 public:
  using TExecute = std::function<void(QAction* aSender)>;
  // Sets the action's state (enabled, checked, caption); raising leaves it.
  using TUpdate = std::function<void(QAction* aSender)>;
  // The rule pass asks this for the action's rule.
  using TRuleRunner = std::function<void(TXqvActionRule aRule, QAction* aSender)>;

  // Makes every action of the table, its icon from aImages when given.
  explicit TXqvActionList(TXqvImageList* aImages, QObject* aParent = nullptr);
  ~TXqvActionList() override;

  QAction* FindAction(const QString& aName) const;
  const QList<QAction*>& Actions() const { return FActions; }
  const TXqvActionDef* Definition(const QAction* anAction) const;
  QActionGroup* RadioGroup(int aGroupIndex) const;

  // Attaches the command of an action (false for an unknown name or an
  // action that is not a command or editing action). anUpdate replaces the
  // table's rule; a Custom action without one stays disabled.
  bool AttachHandler(const QString& aName, TExecute anExecute, TUpdate anUpdate = {});
  void DetachHandler(const QString& aName);
  bool HasHandler(const QString& aName) const;

  void SetRuleRunner(TRuleRunner aRunner) { FRuleRunner = std::move(aRunner); }
  // Runs every command (aRun) inside what the module wraps around it (an
  // editor's undo step).
  using TCommandScope = std::function<void(const std::function<void()>& aRun)>;
  void SetCommandScope(TCommandScope aScope) { FCommandScope = std::move(aScope); }
  // One enabling pass over every action; the count is for checks.
  void UpdateActions();
  void UpdateAction(QAction* anAction);
  int UpdatePassCount() const { return FUpdatePasses; }

 private:
  struct THandler {
    TExecute Execute;
    TUpdate Update;
  };
  void DoExecute(QAction* anAction);

  QList<QAction*> FActions;
  QHash<QString, QAction*> FByName;
  QHash<const QAction*, const TXqvActionDef*> FDefs;
  std::map<int, QActionGroup*> FGroups;
  QHash<QString, THandler> FHandlers;
  TRuleRunner FRuleRunner;
  TCommandScope FCommandScope;
  int FUpdatePasses = 0;
};
