#pragma once
// The table-of-contents panel: the project's topics as a tree bound to the
// client topics table (the project topic on top, siblings by "order"), the
// focused node as the program's current topic, hidden topics and statuses
// marked, filters by visibility and status, and everything that changes
// topics from the tree itself: in-place editing of caption, help id and
// help context, the keyboard commands, moves by drag and drop and the
// iteration over the selected topics. The tree never writes the table: every
// change goes through the content API and comes back through the binding.
#include <QAction>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Frames.h"

class IXqvCliServiceDevExpress;
class IXqvCliServiceEvents;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;
class TXqvBar;
class TXqvBarManager;
class TXqvBarSubItem;
class TXqvDataTreeModel;
class TXqvMemDataTable;
class TXqvToolbarView;
class TfrmTableOfContents;

// The tree of the panel: the editing rule, the keys, the incremental search
// that expands nodes to reach a match, and the focus notification.
class TXqvTocTreeList : public TXqvTreeList {
 public:
  explicit TXqvTocTreeList(TfrmTableOfContents* aOwner);
  // The node the incremental search would reach for aText (case-insensitive
  // start of the caption), from the focused node on, wrapping; expanded or
  // not. Invalid when none.
  QModelIndex FindIncremental(const QString& aText) const;
  void keyboardSearch(const QString& aSearch) override;
  using TXqvTreeList::edit;
  bool IsEditing() const { return state() == EditingState; }

 bool edit(const QModelIndex& aIndex, EditTrigger aTrigger, QEvent* aEvent) override;

 protected:
  void keyPressEvent(QKeyEvent* aEvent) override;
  void focusInEvent(QFocusEvent* aEvent) override;

 private:
  TfrmTableOfContents* FOwner;
  QString FSearch;
  qint64 FSearchTime = 0;
};

// Draws a node's image, hidden topics in grey italic (struck out when
// hidden everywhere), the status image at the right of the last visible
// column, and routes an ended edit to the panel instead of the model.
class TXqvTocDelegate : public QStyledItemDelegate {
 public:
  explicit TXqvTocDelegate(TfrmTableOfContents* aOwner);
  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override;
  QWidget* createEditor(QWidget* aParent, const QStyleOptionViewItem& aOption,
                        const QModelIndex& aIndex) const override;
  void setModelData(QWidget* aEditor, QAbstractItemModel* aModel, const QModelIndex& aIndex) const override;
  // Cell hints: a cell whose text does not fit shows it whole as a tip.
  bool helpEvent(QHelpEvent* anEvent, QAbstractItemView* aView, const QStyleOptionViewItem& anOption,
                 const QModelIndex& anIndex) override;

 protected:
  void initStyleOption(QStyleOptionViewItem* aOption, const QModelIndex& aIndex) const override;

 private:
  TfrmTableOfContents* FOwner;
};

class TfrmTableOfContents : public TXqvFrame, public IXqvCliFrameTableOfContentsPanel {
 public:
  // The panel's filter: status ids and visibility values; an empty list is
  // no criterion.
  class TXqvTocFilter {
   public:
    void ToggleVisibleTopicFilter(int aValue);
    void ToggleVisibleTopicStatus(const QString& aStatusId);
    bool isVisibilityFilterActive(int aValue) const { return FFilteredVisibility.contains(aValue); }
    bool isStatusFilterActive(const QString& aStatusId) const { return FFilteredStatus.contains(aStatusId); }
    void ResetVisibility() { FFilteredVisibility.clear(); }
    void ResetStatus() { FFilteredStatus.clear(); }
    void ResetAll() {
      ResetVisibility();
      ResetStatus();
    }
    // Null without statuses; else the ids in order, followed by an empty
    // text and Null when the built-in status is among them (topics without
    // a status count as having it).
    QVariant GetStatusFilter() const;
    // Null without values; else the values in order, followed by Null when
    // 0 is among them (topics without a value count as visible).
    QVariant GetVisibilityFilter() const;
    const QStringList& FilteredStatus() const { return FFilteredStatus; }
    const QList<int>& FilteredVisibility() const { return FFilteredVisibility; }

   private:
    QStringList FFilteredStatus;
    QList<int> FFilteredVisibility;
  };

  static QString ProjectTopicId() { return QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC"); }
  static QString TreeRootValue() { return QStringLiteral("B83B441ACA1447F09375D76FE462A435"); }
  static QString BuiltInStatusId() { return QStringLiteral("921423C5A2124942A3A5AD9457115AB4"); }
  static QString TopicTitleVariableId() { return QStringLiteral("28B12790AD814335B259D5BF8DC67AD1"); }

  explicit TfrmTableOfContents(QWidget* aParent = nullptr);
  ~TfrmTableOfContents() override;

  // IXqvCliFrameTableOfContentsPanel.
  void EditTopicCaption() override;
  void FocusFirstTopic(bool doExpandAll) override;
  TXqvTopicStats GetCurrentTopicStats() override { return FCurrentTopicStats; }
  void SetExtendedView(bool isExtended) override;

  // The frame.
  void OnShow(bool aIsFirstTime) override;
  void FocusContent() override;
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  // Components.
  TXqvTocTreeList* tvToc() const { return FTree; }
  TXqvBarManager* barManager() const { return FBarManager; }
  TXqvBar* barToolbarToc() const { return FToolbar; }
  QWidget* barDockTop() const { return FDockTop; }
  TXqvBarSubItem* barBtnFilters() const { return FBtnFilters; }
  TXqvBarSubItem* barBtnFilterVisibility() const { return FBtnFilterVisibility; }
  TXqvBarSubItem* barBtnFilterStatus() const { return FBtnFilterStatus; }
  // The filter actions by name ("actnFilterClear", ...); null for others.
  QAction* Action(const QString& aName) const;
  QList<QAction*> Actions() const { return FActions; }
  TXqvDataTreeModel* Model() const { return FModel.get(); }
  // The column of a field of the topics table (-1 before the binding).
  int Column(const QString& aField) const;

  // State.
  TXqvTocFilter& CurrentFilter() { return FCurrentFilter; }
  bool IsExtendedView() const { return FExtendedView; }
  bool IsFilterActive() const { return FFilterActive; }
  bool IsToolbarVisible() const;
  QString PreviousIdTopic() const { return FPreviousIdTopic; }

  // Filters: re-applies the filter and reports its state on the bus.
  void ApplyTocFilter();
  // Refreshes the check marks of the visibility actions.
  void UpdateFilterActions();
  // Rebuilds the "Status" submenu from the status cache.
  void RebuildStatusMenu();
  void SetToolbarVisibility(TXqvToolbarVisibilityAction anAction);

  // Tree events.
  bool tvTocEditing(const QModelIndex& aIndex) const;
  void tvTocEdited(const QModelIndex& aIndex, const QString& aText);
  // True when the key ran an action (it is consumed then).
  bool tvTocKeyDown(QKeyEvent* aEvent);
  bool tvTocKeyPress(QKeyEvent* aEvent);
  void tvTocMoveTo(const QModelIndexList& aDragged, const QModelIndex& aTarget, TXqvTreeNodeAttachMode aMode);
  void DoOnExecuteForEachSelectedTopics(bool aSuspendControls, const TXqvSelectedExecMethod& aProc);
  // Cancels a running in-place edit without writing.
  void CancelEdit();

  // What the delegate needs: a node's image, whether it is the project
  // topic, its status image.
  int NodeImageIndex(const QModelIndex& aViewIndex) const;
  bool IsProjectTopicNode(const QModelIndex& aViewIndex) const;
  int StatusImageIndex(const QModelIndex& aViewIndex) const;
  int LastVisibleColumn() const;

  // Binds the tree to the client topics table once it exists.
  bool EnsureBound();

 private:
  void CreateActions();
  void CreateToolbar();
  void SetupTree();
  void Subscribe();
  void DoFocusedNodeChanged();
  void DoCurrentTopicChanged();
  void DoAfterLocate();
  void FocusNodeOf(const QString& anId);
  void DoAfterProjectNew();
  void DoAfterProjectOpen();
  void DoBeforeProjectSave();
  void DoOnUIControlNeeded(TUIControlType aType, TXqvUiObject& anAnswer);
  QString NodeId(const QModelIndex& aIndex) const;
  QModelIndex SourceOf(const QModelIndex& aViewIndex) const;
  bool PassesFilter(const QModelIndex& aSourceIndex) const;
  void LogFailure(const QString& aTrace) const;
  void InvalidateTopicTitle();

  TXqvTocTreeList* FTree = nullptr;
  TXqvTocDelegate* FDelegate = nullptr;
  QWidget* FDockTop = nullptr;
  TXqvBarManager* FBarManager = nullptr;
  TXqvBar* FToolbar = nullptr;
  TXqvToolbarView* FToolbarView = nullptr;
  TXqvBarSubItem* FBtnFilters = nullptr;
  TXqvBarSubItem* FBtnFilterVisibility = nullptr;
  TXqvBarSubItem* FBtnFilterStatus = nullptr;
  QList<QAction*> FActions;
  std::unique_ptr<TXqvDataTreeModel> FModel;
  TXqvMemDataTable* FTable = nullptr;  // the client topics table (UI)

  TXqvTocFilter FCurrentFilter;
  bool FFilterActive = false;
  TXqvTopicStats FCurrentTopicStats;
  QString FPreviousIdTopic;
  bool FExtendedView = true;
  bool FTreeSetUp = false;
  bool FSyncingCursor = false;
  QString FPendingLocate;  // a topic looked up before the tree had its node

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::vector<std::function<void()>> FUnsubscribe;
};

void RegisterFramePanelTableOfContents(xqv::di::Container& aContainer);
