#pragma once
// The library panel: every item of the project library as one tree under the
// library root, bound to the user-interface "libraryitems" table. The panel
// places the general module's library commands (toolbar and context menu),
// filters the tree by kind, sorts siblings (folders first or not, ascending
// or descending), renames captions in place, moves items into folders by
// drag and drop, shows the floating preview of the item under the mouse and
// hands files dropped from the file manager to the mass import. The tree
// never writes the table: every change goes through the library item API and
// comes back through the binding.
//
// The focused node is the current library item: focusing a node puts the
// user-interface table on its row, and a locate on the table (a command that
// made an item current) focuses the node.
#include <QList>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.LibraryNodes.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Frames.h"

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class TXqvDataTreeModel;
class TXqvImageList;
class TXqvMemDataTable;
class TXqvMemTableStore;
class IXqvCliServiceDevExpress;
class IXqvCliServiceHintManager;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;
class TfrmLibrary;

// Posted by the panel to itself after a file drop, so that the shell's drag
// operation has returned before the import window opens.
inline constexpr unsigned WM_XQV_LIBRARY_FILES_DROPPED = WM_APP + 0x48;

// The kind filter's stored form: the kinds in the order chosen, joined by
// "|"; reading keeps the parts that are whole numbers of 0 or more.
QString XqvLibraryFilterToText(const QList<int>& aKinds);
QList<int> XqvLibraryFilterFromText(const QString& aText);

// What the tree shows of the tree model: siblings in the panel's order,
// "Library items" for the caption of the library root, the caption editable
// on every other node (an edit ends in the panel, not here).
class TXqvLibrarySortModel : public QSortFilterProxyModel {
 public:
  explicit TXqvLibrarySortModel(QObject* aParent = nullptr);
  void SetColumns(int aCaptionColumn, int aKindColumn);
  void SetOrder(bool aFoldersFirst, bool anAscending);
  bool FoldersFirst() const { return FFoldersFirst; }
  bool Ascending() const { return FAscending; }
  // The kind icons (indexed by kind; the library root shows icon 0).
  TXqvImageList* Images = nullptr;
  // The icon a node shows: 0 for the top node, else its kind.
  int ImageIndexOf(const QModelIndex& anIndex) const;

  QVariant data(const QModelIndex& anIndex, int aRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& anIndex, const QVariant& aValue, int aRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& anIndex) const override;

 protected:
  bool lessThan(const QModelIndex& aLeft, const QModelIndex& aRight) const override;

 private:
  int FCaptionColumn = 0;
  int FKindColumn = 0;
  bool FFoldersFirst = true;
  bool FAscending = true;
};

// The tree of the panel: the renaming rule, the command keys, the double
// click, the hover preview and the file drop target beside the tree's own
// moves.
class TXqvLibraryTreeList : public TXqvTreeList {
 public:
  explicit TXqvLibraryTreeList(TfrmLibrary* aOwner);
  bool IsEditing() const { return state() == EditingState; }
  bool IsDragging() const { return state() == DraggingState; }
  using TXqvTreeList::edit;
  bool edit(const QModelIndex& anIndex, EditTrigger aTrigger, QEvent* anEvent) override;
  // Whether a point of the viewport lies in the indent area of its row
  // (the expand buttons and tree lines).
  bool IsInIndentArea(const QPoint& aPos) const;
  // Drops a running in-place edit without storing it (shown or not).
  void CancelEditing();

 protected:
  void keyPressEvent(QKeyEvent* anEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* anEvent) override;
  void mouseMoveEvent(QMouseEvent* anEvent) override;
  void leaveEvent(QEvent* anEvent) override;
  void focusInEvent(QFocusEvent* anEvent) override;
  void startDrag(Qt::DropActions aSupportedActions) override;
  void dragEnterEvent(QDragEnterEvent* anEvent) override;
  void dragMoveEvent(QDragMoveEvent* anEvent) override;
  void dropEvent(QDropEvent* anEvent) override;

 private:
  bool IsFileDrag(const QDropEvent* anEvent) const;
  TfrmLibrary* FOwner;
};

// Draws the external-file and URL overlays and routes an in-place edit to
// the panel: Enter checks the caption first, and leaving the editor for
// another control drops the edit.
class TXqvLibraryDelegate : public QStyledItemDelegate {
 public:
  explicit TXqvLibraryDelegate(TfrmLibrary* aOwner);
  void paint(QPainter* aPainter, const QStyleOptionViewItem& anOption, const QModelIndex& anIndex) const override;
  QWidget* createEditor(QWidget* aParent, const QStyleOptionViewItem& anOption,
                        const QModelIndex& anIndex) const override;
  void setEditorData(QWidget* anEditor, const QModelIndex& anIndex) const override;
  void setModelData(QWidget* anEditor, QAbstractItemModel* aModel, const QModelIndex& anIndex) const override;

 protected:
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  TfrmLibrary* FOwner;
};

class TfrmLibrary : public TXqvFrame, public IXqvCliFrameLibraryPanel {
 public:
  static QString TreeRootValue() { return QStringLiteral("B83B441ACA1447F09375D76FE462A435"); }
  static QString LibraryRootId() { return QStringLiteral("0DD8935649914C1C90BDAF93AE2E51BF"); }

  explicit TfrmLibrary(QWidget* aParent = nullptr);
  ~TfrmLibrary() override;

  // The frame.
  void OnShow(bool aIsFirstTime) override;
  void FocusContent() override;
  QObject* GetFrameObject() override { return this; }
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  // Components.
  TXqvLibraryTreeList* tvLibrary() const { return FTree; }
  QToolBar* barToolbarLibrary() const { return FToolbar; }
  QMenu* mnuLibrary() const { return FPopup; }
  QMenu* mnuLibraryAdd() const { return FAddMenu; }
  QMenu* mnuFilters() const { return FFilterMenu; }
  QMenu* mnuSort() const { return FSortMenu; }
  // The panel's own actions by name ("actnFilterPictures", "actnSortAscending", ...).
  QAction* Action(const QString& aName) const;
  TXqvDataTreeModel* Model() const { return FModel.get(); }
  TXqvLibrarySortModel* SortModel() const { return FSort; }
  // The column of a field of the library items table (-1 before the binding).
  int Column(const QString& aField) const;

  // The tree node (source index of the tree) of an item; invalid when not shown.
  QModelIndex NodeOf(const QString& anItemId) const;
  QString IdOfNode(const QModelIndex& aNode) const;
  int KindOfNode(const QModelIndex& aNode) const;

  // Kind filter.
  const QList<int>& FilterList() const { return FFilterList; }
  bool IsFilterActive() const { return !FFilterList.isEmpty(); }
  void actnFilterSetByTag(int aKind);
  void actnFilterClearExecute();
  void ApplyFilter();
  void UpdateFilterChecks();

  // Sorting: reads the two frame settings and re-sorts the tree.
  void ApplySortOrder();

  // Toolbar.
  bool IsToolbarVisible() const;
  void SetToolbarVisibility(TXqvToolbarVisibilityAction anAction);

  // Renaming in place.
  bool tvLibraryEditing(const QModelIndex& anIndex) const;
  void tvLibraryInitEditValue(const QVariant& aValue) { FPreviousTvLibraryValue = aValue; }
  // False (with aCorrected set and the author told) when the caption must
  // be corrected first.
  bool tvLibraryValidateCaption(const QString& aText, QString& aCorrected);
  void tvLibraryEdited(const QString& aText);
  // Opens the in-place editor on the focused node; whether it opened.
  bool EditFocusedCaption();
  void CancelEdit();

  // Moves, selection, keys.
  void tvLibraryMoveTo(const QModelIndexList& aDragged, const QModelIndex& aTarget, TXqvTreeNodeAttachMode aMode);
  void DoOnExecuteForEachSelectedLibraryItems(const TXqvSelectedExecMethod& aProc);
  // True when the key ran an action (it is swallowed then).
  bool tvLibraryKeyDown(QKeyEvent* anEvent);
  void tvLibraryDblClick(const QPoint& aPos);

  // Preview.
  void tvLibraryMouseMove(const QPoint& aPos);
  void tvLibraryMouseLeave();
  void HidePreview();
  QPersistentModelIndex CurrentHoverNode() const { return FCurrentHoverNode; }

  // File drop: keeps the files and the item under the drop point and posts
  // the import; the import runs from RunDroppedFilesImport.
  void dropTargetLibraryDrop(const QStringList& aFiles, const QModelIndex& aNodeUnder);
  void RunDroppedFilesImport();
  const QStringList& DroppedFileList() const { return FDroppedFileList; }
  QString DroppedItemId() const { return FDroppedItemId; }

  // Binds the tree to the user-interface table once it exists.
  bool EnsureBound();

 private:
  void CreateActions();
  void CreateToolbarAndMenus();
  void SetupTree();
  void Subscribe();
  void RestoreFilter();
  void CurrentNodeChanged(const QModelIndex& aCurrent);
  void FocusTableRow();
  void DoOnUIControlNeeded(TUIControlType aType, TXqvUiObject& anAnswer);
  bool RunGeneralAction(const char* aName);
  void LogFailure(const QString& aTrace) const;

  TXqvLibraryTreeList* FTree = nullptr;
  TXqvLibraryDelegate* FDelegate = nullptr;
  QToolBar* FToolbar = nullptr;
  QMenu* FPopup = nullptr;
  QMenu* FAddMenu = nullptr;
  QMenu* FFilterMenu = nullptr;
  QMenu* FSortMenu = nullptr;
  QMenu* FInsertMenu = nullptr;
  QList<QAction*> FActions;
  std::shared_ptr<TXqvMemTableStore> FStore;
  std::unique_ptr<TXqvDataTreeModel> FModel;
  TXqvLibrarySortModel* FSort = nullptr;
  TXqvMemDataTable* FTable = nullptr;  // the user-interface table
  int FStoreListener = 0;
  bool FTreeSetUp = false;
  bool FFocusingTableRow = false;

  QList<int> FFilterList;
  QStringList FDroppedFileList;
  QString FDroppedItemId;
  QVariant FPreviousTvLibraryValue;
  QPersistentModelIndex FCurrentHoverNode;

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceHintManager> FSvcHintManager;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::vector<std::function<void()>> FUnsubscribe;
};

void RegisterFramePanelLibraryItems(xqv::di::Container& aContainer);
