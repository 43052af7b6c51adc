#pragma once
// The program's grid and tree list over item models, with their find panel:
// - TXqvFindProxy: the proxy every view shows its model through; it applies
//   the find text (words, "quoted phrases", "+" must match, "-" must not,
//   "column:text" in one column), keeps the ancestors of matching nodes in
//   a tree, compares case-insensitively where set and holds check boxes;
// - TXqvFindPanel: the bar above a view (line edit, clear and close
//   buttons, no find button); the text applies 500 ms after the last key;
// - TXqvGridView (QTableView) and TXqvTreeList (QTreeView): alternating
//   rows off, multiple selection, an id column by index, check boxes, and
//   the find panel shown by Ctrl+F or by code. The tree walks every node
//   depth-first, expanded or not, with its absolute index.
// Indexes given to and returned by the views' own operations are indexes of
// the source model (the caller's), never of the proxy.
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QString>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <vector>

#include "Xqv.Types.Tree.h"

class QLineEdit;
class QToolButton;
class TXqvImageList;

// One term of a find text.
struct TXqvFindTerm {
  enum TKind { fkAny, fkMust, fkMustNot };
  TKind Kind = fkAny;
  QString Text;
  int Column = -1;  // -1: any searched column
  bool operator==(const TXqvFindTerm&) const = default;
};

// Splits a find text into terms. aColumnOf maps the part before a colon to a
// column (-1 when none has that name; the whole token is then plain text).
QList<TXqvFindTerm> XqvParseFindText(const QString& aText, const std::function<int(const QString&)>& aColumnOf);

class TXqvFindProxy : public QSortFilterProxyModel {
 public:
  explicit TXqvFindProxy(QObject* aParent = nullptr);

  void SetFindText(const QString& aText);
  QString FindText() const { return FText; }
  // The columns the terms without a column search; empty: every column.
  void SetSearchColumns(const QList<int>& aColumns);
  // Sorting and the find compare without regard to case either way; this
  // decides the sort (and the views' look-ups by id).
  void SetCaseInsensitive(bool aValue);
  bool CaseInsensitive() const { return FCaseInsensitive; }
  // Keeps the ancestors of matching rows (trees).
  void SetKeepAncestors(bool aValue) { setRecursiveFilteringEnabled(aValue); }
  // How often the rows were filtered for a new find text.
  int FilterPassCount() const { return FPasses; }
  // Whether a source row passes the current find text.
  bool Matches(int aSourceRow, const QModelIndex& aSourceParent) const;

  // A criterion of the owner's on top of the find text (a source node, first
  // column; true lets it pass). In a tree the ancestors of a passing node
  // stay. InvalidateRowFilter applies a changed criterion.
  std::function<bool(const QModelIndex& aSourceIndex)> RowFilter;
  void InvalidateRowFilter() { invalidateFilter(); }
  // Columns whose cells open an in-place editor (the view's edit triggers
  // decide when); what the editor ends with is the delegate's matter.
  void SetEditableColumns(const QList<int>& aColumns) { FEditableColumns = aColumns; }

  // A caption of the owner's for a column header (the find text's
  // "column:text" finds the column by it too); empty: the model's own.
  void SetColumnCaption(int aColumn, const QString& aCaption);
  QVariant headerData(int aSection, Qt::Orientation anOrientation, int aRole = Qt::DisplayRole) const override;

  // Rows may be dragged (the views' drag rules decide where they go).
  void SetDraggable(bool aValue) { FDraggable = aValue; }
  bool Draggable() const { return FDraggable; }

  // Check boxes in the first column, held per source node.
  void SetCheckable(bool aValue);
  bool Checkable() const { return FCheckable; }
  bool IsChecked(const QModelIndex& aSourceIndex) const;
  void SetChecked(const QModelIndex& aSourceIndex, bool aChecked);
  std::function<void(const QModelIndex& aSourceIndex, bool aChecked)> OnCheckChanged;

  // Images of the first column: the picture of the list at the index a
  // source role gives (or the callback, when set, returns).
  TXqvImageList* NodeImages = nullptr;
  int NodeImageRole = Qt::UserRole + 1;
  std::function<int(const QModelIndex& aSourceIndex)> NodeImageIndex;

  QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& aIndex, const QVariant& aValue, int aRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& aIndex) const override;

 protected:
  bool filterAcceptsRow(int aSourceRow, const QModelIndex& aSourceParent) const override;

 private:
  int ColumnOf(const QString& aName) const;
  QString FText;
  QList<TXqvFindTerm> FTerms;
  QList<int> FSearchColumns;
  bool FCaseInsensitive = false;
  bool FCheckable = false;
  bool FDraggable = false;
  QList<int> FEditableColumns;
  QHash<int, QString> FCaptions;
  QHash<QPersistentModelIndex, bool> FChecked;
  int FPasses = 0;
};

// The bar of the find panel. The text applies InputDelayMs after the last
// change (Clear applies at once); Escape clears the text, or closes the
// panel when it is empty.
class TXqvFindPanel : public QFrame {
 public:
  explicit TXqvFindPanel(QWidget* aParent = nullptr);
  static constexpr int InputDelayMs = 500;

  QLineEdit* Edit() const { return FEdit; }
  QToolButton* ClearButton() const { return FClear; }
  QToolButton* CloseButton() const { return FClose; }
  QString Text() const;
  // Sets the text and applies it at once.
  void SetText(const QString& aText);

  std::function<void(const QString&)> OnApply;
  std::function<void()> OnCloseRequest;

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  void Apply();
  QLineEdit* FEdit;
  QToolButton* FClear;
  QToolButton* FClose;
  QTimer FDelay;
};

// A horizontal header that carries the find bar in a strip above its
// sections, so the view reserves room for both (its own layout sees one
// taller header). Hiding the header hides the sections only.
class TXqvViewHeader : public QHeaderView {
 public:
  explicit TXqvViewHeader(QWidget* aParent = nullptr);
  void SetBar(QWidget* aBar);
  void SetBarShown(bool aShown);
  bool BarShown() const { return FBarShown; }
  bool SectionsVisible() const { return FSectionsVisible; }
  QSize sizeHint() const override;
  void setVisible(bool aVisible) override;

 protected:
  void resizeEvent(QResizeEvent* aEvent) override;

 private:
  void Arrange();
  int BarHeight() const;
  QWidget* FBar = nullptr;
  bool FBarShown = false;
  bool FSectionsVisible = true;
};

// What the grid and the tree list share; View is QTableView or QTreeView.
template <class View>
class TXqvFindableView : public View {
 public:
  explicit TXqvFindableView(QWidget* aParent);

  void SetSourceModel(QAbstractItemModel* aModel);
  QAbstractItemModel* SourceModel() const { return FProxy->sourceModel(); }
  TXqvFindProxy* FindProxy() const { return FProxy; }
  TXqvFindPanel* FindPanel() const { return FPanel; }
  TXqvViewHeader* ViewHeader() const { return FHeader; }

  void SetCaseInsensitive(bool aValue) { FProxy->SetCaseInsensitive(aValue); }
  void SetCheckBoxes(bool aValue) { FProxy->SetCheckable(aValue); }
  void SetMultiSelect(bool aValue);
  void SetHeaderVisible(bool aValue) { FHeader->setVisible(aValue); }

  // The id column (by index): its text identifies a row.
  void SetIdColumn(int aColumn) { FIdColumn = aColumn; }
  int IdColumn() const { return FIdColumn; }
  QString IdOf(const QModelIndex& aSourceIndex) const;

  // Source indexes (first column) of the selected rows, in view order.
  QModelIndexList SelectedSourceRows() const;
  QModelIndex FocusedSourceIndex() const;
  void SetFocusedSourceIndex(const QModelIndex& aSourceIndex);
  void SelectSourceIndex(const QModelIndex& aSourceIndex, bool aSelected = true);

  // The find panel. Closing it clears the find text.
  void ShowFindPanel(bool aFocus = true);
  void HideFindPanel();
  bool IsFindPanelVisible() const { return FHeader->BarShown(); }
  void SetFindText(const QString& aText) { FPanel->SetText(aText); }
  QString FindText() const { return FProxy->FindText(); }
  std::function<void(bool aVisible)> OnFindPanelVisibilityChanged;

 protected:
  void keyPressEvent(QKeyEvent* aEvent) override;
  void ApplyFind(const QString& aText);

  TXqvFindProxy* FProxy;
  TXqvFindPanel* FPanel;
  TXqvViewHeader* FHeader;
  int FIdColumn = 0;
};

class TXqvGridView : public TXqvFindableView<QTableView> {
 public:
  explicit TXqvGridView(QWidget* aParent = nullptr);
  // The first source row whose id text equals aId (without regard to case
  // where the view is case-insensitive); invalid when none.
  QModelIndex FindById(const QString& aId) const;
};

class TXqvTreeList : public TXqvFindableView<QTreeView> {
 public:
  explicit TXqvTreeList(QWidget* aParent = nullptr);

  // Moving nodes by drag and drop. A drop is accepted only from a drag that
  // started in this tree and is always a move. The tree itself moves,
  // removes or inserts no row: OnMoveNodes gets the dragged nodes (source
  // indexes, first column, in selection order), the target node and the
  // attach mode; the owner changes its records and the model shows the
  // result. The indicator shows the target and the mode:
  // - above a node: namInsert before it;
  // - on a node: namAddChild, with Shift namAddChildFirst;
  // - below a node: namInsert before its next sibling, or namAdd after it
  //   when it is the last sibling.
  void SetDragMovesNodes(bool aValue);
  bool DragMovesNodes() const { return FDragMoves; }
  std::function<void(const QModelIndexList& aDragged, const QModelIndex& aTarget, TXqvTreeNodeAttachMode aMode)>
      OnMoveNodes;
  // Where a drop at aPos (viewport coordinates) would go; false when there
  // is no node there.
  bool DropTargetAt(const QPoint& aPos, Qt::KeyboardModifiers aModifiers, QModelIndex* aTarget,
                    TXqvTreeNodeAttachMode* aMode) const;
  // The nodes of the drag in progress (empty when none).
  QModelIndexList DraggedNodes() const;
  // The MIME type of the tree's own drags.
  static QString DragMimeType();

  // Every source node, expanded or not, depth-first; the callback gets the
  // node (first column) and its absolute index and returns false to stop.
  void ForEachNode(const std::function<bool(const QModelIndex& aNode, int aAbsoluteIndex)>& aVisit) const;
  int NodeCount() const;
  int AbsoluteIndexOf(const QModelIndex& aSourceIndex) const;
  QModelIndex NodeAtAbsoluteIndex(int aAbsoluteIndex) const;
  QModelIndex FindById(const QString& aId) const;

  bool IsExpanded(const QModelIndex& aSourceIndex) const;
  void SetExpanded(const QModelIndex& aSourceIndex, bool aExpanded);
  // The top visible node, invalid when the tree is empty.
  QModelIndex TopSourceIndex() const;
  void SetTopSourceIndex(const QModelIndex& aSourceIndex);

 protected:
  // The selected cells in visible columns of rows whose ancestors are
  // shown. Qt's own tests the ancestors' first column, so a tree whose
  // first column is hidden (an id column) would drag nothing.
  QModelIndexList selectedIndexes() const override;
  void startDrag(Qt::DropActions aSupportedActions) override;
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dragMoveEvent(QDragMoveEvent* aEvent) override;
  void dragLeaveEvent(QDragLeaveEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;
  void paintEvent(QPaintEvent* aEvent) override;

 private:
  bool AcceptsDrag(const QDropEvent* aEvent) const;
  void SetIndicator(const QRect& aRect);
  bool FDragMoves = false;
  QList<QPersistentModelIndex> FDragged;
  QRect FIndicator;  // viewport coordinates; null: none shown
};
