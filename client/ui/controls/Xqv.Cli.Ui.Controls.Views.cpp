/*
 * Filters, searches and decorates a source model for a table and a tree, and lets the tree move
 * nodes by drag and drop. Text typed in the find bar goes through a delay timer to the view, which
 * picks the visible columns and hands both to the proxy; the proxy parses the text into terms and
 * tests the source rows against them. The bar sits inside the view's header, so showing it changes
 * the header's height and the view must lay itself out again. The public operations of the views
 * translate between source and proxy indexes at their edge. A tree drag keeps its nodes in the
 * tree from the start of the drag until it ends, and a drop only reports them to the owner.
 */
#include "Xqv.Cli.Ui.Controls.Views.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyleOption>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include "Xqv.Cli.Ui.ImageList.h"

// --- find text ----------------------------------------------------------------

QList<TXqvFindTerm> XqvParseFindText(const QString& aText, const std::function<int(const QString&)>& aColumnOf) {
  // For example +red "big box" name:ann gives three terms: fkMust "red", fkAny "big box", and
  // fkAny "ann" tied to a column if aColumnOf knows "name".
  QList<TXqvFindTerm> terms;
  const int n = aText.size();
  int i = 0;
  while (i < n) {
    while (i < n && aText[i].isSpace()) ++i;
    // Blanks at the end of the text leave nothing to read, so no empty token is started.
    if (i >= n) break;
    TXqvFindTerm t;
    // A sign counts only as the first character of a token: "a-b" stays plain text, while -"big
    // box" excludes the phrase.
    if (aText[i] == QLatin1Char('+') || aText[i] == QLatin1Char('-')) {
      t.Kind = aText[i] == QLatin1Char('+') ? TXqvFindTerm::fkMust : TXqvFindTerm::fkMustNot;
      ++i;
    }
    // A token runs to the next blank outside quotes; quotes group a phrase
    // and are dropped.
    QString token;
    QString raw;
    bool quoted = false;
    int colonAt = -1;
    while (i < n && (quoted || !aText[i].isSpace())) {
      const QChar c = aText[i++];
      raw += c;
      if (c == QLatin1Char('"')) {
        // Quotes may open in the middle of a token, so name:"Ann Lee" is one token. A quote that
        // is not closed runs to the end of the text.
        quoted = !quoted;
        continue;
      }
      // The position is taken in token, not in aText, because dropped quotes make the two differ;
      // left() and mid() below rely on it. Later colons and quoted ones stay part of the text.
      if (c == QLatin1Char(':') && !quoted && colonAt < 0) colonAt = static_cast<int>(token.size());
      token += c;
    }
    // There must be text on both sides of the colon, so ":x" and "x:" are searched as they stand.
    // "12:30" is also searched whole unless a column answers to "12".
    if (colonAt > 0 && colonAt < token.size() - 1 && aColumnOf) {
      const int col = aColumnOf(token.left(colonAt));
      if (col >= 0) {
        t.Column = col;
        token = token.mid(colonAt + 1);
      }
    }
    // A lone sign or an empty pair of quotes ends here. An empty text is contained in every cell,
    // so a term made from "-" alone would hide all rows.
    if (token.isEmpty()) continue;
    t.Text = token;
    terms.append(t);
  }
  return terms;
}

// --- proxy ----------------------------------------------------------------------

TXqvFindProxy::TXqvFindProxy(QObject* aParent) : QSortFilterProxyModel(aParent) {
  setFilterCaseSensitivity(Qt::CaseInsensitive);
  setSortCaseSensitivity(Qt::CaseSensitive);
}

// An exact caption wins over a prefix found earlier: with the captions "Name 2" and "Name", "name"
// gives column 1 but "na" gives column 0. The captions come from this proxy's headerData, so those
// set by SetColumnCaption count too.
int TXqvFindProxy::ColumnOf(const QString& aName) const {
  QAbstractItemModel* src = sourceModel();
  if (!src) return -1;
  // A column by its caption, or the start of it.
  int prefix = -1;
  for (int c = 0; c < src->columnCount(); ++c) {
    const QString caption = headerData(c, Qt::Horizontal).toString();
    if (caption.compare(aName, Qt::CaseInsensitive) == 0) return c;
    if (prefix < 0 && caption.startsWith(aName, Qt::CaseInsensitive)) prefix = c;
  }
  return prefix;
}

// Column names are turned into numbers here, once. A caption changed afterwards has no effect on
// the terms until the find text is set again.
void TXqvFindProxy::SetFindText(const QString& aText) {
  FText = aText;
  FTerms = XqvParseFindText(aText, [this](const QString& aName) { return ColumnOf(aName); });
  ++FPasses;
  invalidateFilter();
}

// Without terms the columns decide nothing, so the rows are not filtered again; the list is still
// kept for the next find text.
void TXqvFindProxy::SetSearchColumns(const QList<int>& aColumns) {
  if (FSearchColumns == aColumns) return;
  FSearchColumns = aColumns;
  if (!FTerms.isEmpty()) invalidateFilter();
}

void TXqvFindProxy::SetCaseInsensitive(bool aValue) {
  FCaseInsensitive = aValue;
  setSortCaseSensitivity(aValue ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// A row passes when every fkMust term hits, no fkMustNot term hits and, if there are fkAny terms,
// at least one of them hits. "+red big small" needs "red" and one of the other two; "-red" alone
// keeps every row without "red".
bool TXqvFindProxy::Matches(int aSourceRow, const QModelIndex& aSourceParent) const {
  if (FTerms.isEmpty()) return true;
  QAbstractItemModel* src = sourceModel();
  auto hit = [&](const TXqvFindTerm& t) {
    // A term has to lie within one cell as displayed; text running over two cells does not match.
    auto in = [&](int c) {
      return src->index(aSourceRow, c, aSourceParent).data(Qt::DisplayRole).toString().contains(t.Text, Qt::CaseInsensitive);
    };
    // A term tied to a column ignores FSearchColumns, so it can also find text in a hidden column.
    if (t.Column >= 0) return in(t.Column);
    if (FSearchColumns.isEmpty()) {
      for (int c = 0; c < src->columnCount(aSourceParent); ++c)
        if (in(c)) return true;
      return false;
    }
    for (int c : FSearchColumns)
      if (in(c)) return true;
    return false;
  };
  bool anyTerms = false, anyHit = false;
  for (const TXqvFindTerm& t : FTerms) {
    switch (t.Kind) {
      case TXqvFindTerm::fkMust:
        if (!hit(t)) return false;
        break;
      case TXqvFindTerm::fkMustNot:
        if (hit(t)) return false;
        break;
      case TXqvFindTerm::fkAny:
        anyTerms = true;
        // Further hits among the fkAny terms change nothing, so their cells are not read. The loop
        // still goes on, since a later fkMust or fkMustNot term can reject the row.
        if (!anyHit) anyHit = hit(t);
        break;
    }
  }
  return !anyTerms || anyHit;
}

// The owner's criterion runs before the find text and both must hold. Only the row itself is
// judged here; ancestors of a passing row are kept by the base class when recursive filtering is
// on.
bool TXqvFindProxy::filterAcceptsRow(int aSourceRow, const QModelIndex& aSourceParent) const {
  if (RowFilter && sourceModel() && !RowFilter(sourceModel()->index(aSourceRow, 0, aSourceParent))) return false;
  return Matches(aSourceRow, aSourceParent);
}

// Turning the boxes off leaves FChecked as it is, so the same nodes are ticked when the boxes come
// back.
void TXqvFindProxy::SetCheckable(bool aValue) {
  if (FCheckable == aValue) return;
  FCheckable = aValue;
  if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

// FChecked holds ticked nodes only, so a missing entry means unticked. Going to column 0 makes
// every cell of a row give the same answer.
bool TXqvFindProxy::IsChecked(const QModelIndex& aSourceIndex) const {
  return FChecked.value(QPersistentModelIndex(aSourceIndex.siblingAtColumn(0)), false);
}

// Clicks (through setData) and calls by code both end here, so OnCheckChanged fires for either,
// but not when the state is already the wanted one. The hash changes before anyone is told, so
// listeners read the new state. The persistent key follows its node when rows move.
void TXqvFindProxy::SetChecked(const QModelIndex& aSourceIndex, bool aChecked) {
  const QModelIndex src = aSourceIndex.siblingAtColumn(0);
  if (!src.isValid() || IsChecked(src) == aChecked) return;
  if (aChecked)
    FChecked.insert(QPersistentModelIndex(src), true);
  else
    FChecked.remove(QPersistentModelIndex(src));
  // A node the filter hides has no proxy index: no view needs repainting, yet its tick is stored
  // and OnCheckChanged still runs.
  const QModelIndex mine = mapFromSource(src);
  if (mine.isValid()) Q_EMIT dataChanged(mine, mine, {Qt::CheckStateRole});
  if (OnCheckChanged) OnCheckChanged(src, aChecked);
}

QVariant TXqvFindProxy::data(const QModelIndex& aIndex, int aRole) const {
  if (aIndex.column() == 0) {
    if (aRole == Qt::CheckStateRole && FCheckable)
      return IsChecked(mapToSource(aIndex)) ? Qt::Checked : Qt::Unchecked;
    // With NodeImages set, the source's own decoration is no longer asked for. A negative index
    // shows no picture; a node that has no data for NodeImageRole reads as 0 and gets the first
    // one.
    if (aRole == Qt::DecorationRole && NodeImages) {
      const QModelIndex src = mapToSource(aIndex);
      const int image = NodeImageIndex ? NodeImageIndex(src) : src.data(NodeImageRole).toInt();
      return image >= 0 ? QVariant(NodeImages->Icon(image)) : QVariant();
    }
  }
  return QSortFilterProxyModel::data(aIndex, aRole);
}

// A tick stays in the proxy and is not written to the source model; other edits pass through to
// it.
bool TXqvFindProxy::setData(const QModelIndex& aIndex, const QVariant& aValue, int aRole) {
  if (aRole == Qt::CheckStateRole && FCheckable && aIndex.column() == 0) {
    SetChecked(mapToSource(aIndex), aValue.toInt() == Qt::Checked);
    return true;
  }
  return QSortFilterProxyModel::setData(aIndex, aValue, aRole);
}

void TXqvFindProxy::SetColumnCaption(int aColumn, const QString& aCaption) {
  if (aColumn < 0) return;
  if (aCaption.isEmpty())
    FCaptions.remove(aColumn);
  else
    FCaptions.insert(aColumn, aCaption);
  Q_EMIT headerDataChanged(Qt::Horizontal, aColumn, aColumn);
}

// Only the caption text is replaced; alignment, icons and the other roles still come from the
// source model.
QVariant TXqvFindProxy::headerData(int aSection, Qt::Orientation anOrientation, int aRole) const {
  if (anOrientation == Qt::Horizontal && (aRole == Qt::DisplayRole || aRole == Qt::EditRole))
    if (const auto it = FCaptions.constFind(aSection); it != FCaptions.constEnd()) return it.value();
  return QSortFilterProxyModel::headerData(aSection, anOrientation, aRole);
}

// An invalid index has column -1, so the check box test needs no validity check of its own. Flags
// are only added to those of the source, none is taken away.
Qt::ItemFlags TXqvFindProxy::flags(const QModelIndex& aIndex) const {
  Qt::ItemFlags f = QSortFilterProxyModel::flags(aIndex);
  if (FCheckable && aIndex.column() == 0) f |= Qt::ItemIsUserCheckable;
  if (FDraggable && aIndex.isValid()) f |= Qt::ItemIsDragEnabled;
  if (aIndex.isValid() && FEditableColumns.contains(aIndex.column())) f |= Qt::ItemIsEditable;
  return f;
}

// --- find panel -----------------------------------------------------------------

TXqvFindPanel::TXqvFindPanel(QWidget* aParent) : QFrame(aParent) {
  setObjectName(QStringLiteral("FindPanel"));
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 3, 4, 3);
  row->setSpacing(4);
  FClose = new QToolButton(this);
  FClose->setObjectName(QStringLiteral("FindPanelClose"));
  FClose->setAutoRaise(true);
  FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  FClose->setToolTip(QStringLiteral("Close"));
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("FindPanelEdit"));
  FEdit->setPlaceholderText(QStringLiteral("Enter text to search..."));
  // The filter lets the panel see Escape and Enter before the line edit handles them.
  FEdit->installEventFilter(this);
  FClear = new QToolButton(this);
  FClear->setObjectName(QStringLiteral("FindPanelClear"));
  FClear->setText(QStringLiteral("Clear"));
  row->addWidget(FClose);
  row->addWidget(FEdit, 1);
  row->addWidget(FClear);
  // Each start() begins the wait anew, so five keys typed 100 ms apart lead to one Apply, 500 ms
  // after the last.
  FDelay.setSingleShot(true);
  FDelay.setInterval(InputDelayMs);
  QObject::connect(&FDelay, &QTimer::timeout, this, [this] { Apply(); });
  // textEdited fires for the user's typing but not for setText, so SetText applies once and leaves
  // no timer running.
  QObject::connect(FEdit, &QLineEdit::textEdited, this, [this] { FDelay.start(); });
  QObject::connect(FClear, &QToolButton::clicked, this, [this] {
    SetText(QString());
    FEdit->setFocus();
  });
  QObject::connect(FClose, &QToolButton::clicked, this, [this] {
    if (OnCloseRequest) OnCloseRequest();
  });
}

QString TXqvFindPanel::Text() const { return FEdit->text(); }

void TXqvFindPanel::SetText(const QString& aText) {
  FEdit->setText(aText);
  Apply();
}

// Stopping the timer matters when Enter comes during the wait: the same text would otherwise be
// applied a second time.
void TXqvFindPanel::Apply() {
  FDelay.stop();
  if (OnApply) OnApply(FEdit->text());
}

bool TXqvFindPanel::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == FEdit && aEvent->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(aEvent);
    if (k->key() == Qt::Key_Escape) {
      // With text in the edit it takes two presses to close: the first clears and applies the
      // empty text, the second asks the owner to close.
      if (!FEdit->text().isEmpty())
        SetText(QString());
      else if (OnCloseRequest)
        OnCloseRequest();
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      Apply();
      return true;
    }
  }
  return QFrame::eventFilter(aWatched, aEvent);
}

// --- header with the bar ----------------------------------------------------

TXqvViewHeader::TXqvViewHeader(QWidget* aParent) : QHeaderView(Qt::Horizontal, aParent) {}

// The header becomes the bar's parent and so its owner. setParent hides a widget, hence the
// visibility is set explicitly after it.
void TXqvViewHeader::SetBar(QWidget* aBar) {
  FBar = aBar;
  FBar->setParent(this);
  FBar->setVisible(FBarShown);
  Arrange();
}

int TXqvViewHeader::BarHeight() const { return FBar && FBarShown ? FBar->sizeHint().height() : 0; }

// The header widget must stay visible while either the sections or the bar is shown. The base
// setVisible is named explicitly because the override would record the call as a wish about the
// sections.
void TXqvViewHeader::SetBarShown(bool aShown) {
  if (FBarShown == aShown) return;
  FBarShown = aShown;
  if (FBar) FBar->setVisible(aShown);
  QHeaderView::setVisible(FSectionsVisible || FBarShown);
  Arrange();
}

// With sections 24 high and a bar of 30 the hint is 54; with the sections hidden it is 30, and
// without the bar 24.
QSize TXqvViewHeader::sizeHint() const {
  const QSize s = QHeaderView::sizeHint();
  return QSize(s.width(), (FSectionsVisible ? s.height() : 0) + BarHeight());
}

// The request is kept as the state of the sections. Hiding them while the bar is shown leaves the
// widget visible, as the bar is its child and would vanish with it.
void TXqvViewHeader::setVisible(bool aVisible) {
  FSectionsVisible = aVisible;
  QHeaderView::setVisible(FSectionsVisible || FBarShown);
  Arrange();
}

void TXqvViewHeader::resizeEvent(QResizeEvent* aEvent) {
  QHeaderView::resizeEvent(aEvent);
  if (FBar && FBarShown) FBar->setGeometry(0, 0, width(), BarHeight());
}

// The sections are painted in the viewport, so a top margin of the bar's height frees the strip
// for the bar; a hidden bar gives a margin of 0. Call it after each change of FBarShown or
// FSectionsVisible, since BarHeight and sizeHint depend on them.
void TXqvViewHeader::Arrange() {
  setViewportMargins(0, BarHeight(), 0, 0);
  if (FBar && FBarShown) {
    FBar->setGeometry(0, 0, width(), BarHeight());
    FBar->raise();
  }
  updateGeometry();
}

// --- the views ------------------------------------------------------------------

template <class View>
TXqvFindableView<View>::TXqvFindableView(QWidget* aParent)
    : View(aParent), FProxy(new TXqvFindProxy(this)), FPanel(new TXqvFindPanel), FHeader(new TXqvViewHeader(this)) {
  // FPanel was created without a parent; this call hands it to the header. The header itself is
  // installed by the derived constructors, because the table and the tree use different setters.
  FHeader->SetBar(FPanel);
  this->setAlternatingRowColors(false);
  // The view keeps this proxy as its model; SetSourceModel swaps only what lies behind it.
  View::setModel(FProxy);
  FPanel->OnApply = [this](const QString& aText) { ApplyFind(aText); };
  // The focus goes back to the view so that the keyboard goes on working there once the edit is
  // hidden.
  FPanel->OnCloseRequest = [this] {
    HideFindPanel();
    this->setFocus();
  };
}

template <class View>
void TXqvFindableView<View>::SetSourceModel(QAbstractItemModel* aModel) {
  FProxy->setSourceModel(aModel);
}

template <class View>
void TXqvFindableView<View>::SetMultiSelect(bool aValue) {
  this->setSelectionMode(aValue ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Any cell of the row will do as the argument. An invalid index or a negative id column gives an
// empty id.
template <class View>
QString TXqvFindableView<View>::IdOf(const QModelIndex& aSourceIndex) const {
  if (!aSourceIndex.isValid() || FIdColumn < 0) return QString();
  return aSourceIndex.siblingAtColumn(FIdColumn).data(Qt::DisplayRole).toString();
}

// selectedRows reports rows that are selected across all columns, which is why SelectSourceIndex
// selects with the Rows flag.
template <class View>
QModelIndexList TXqvFindableView<View>::SelectedSourceRows() const {
  QModelIndexList out;
  if (!this->selectionModel()) return out;
  for (const QModelIndex& i : this->selectionModel()->selectedRows(0)) out.append(FProxy->mapToSource(i));
  return out;
}

template <class View>
QModelIndex TXqvFindableView<View>::FocusedSourceIndex() const {
  return this->selectionModel() ? FProxy->mapToSource(this->selectionModel()->currentIndex()) : QModelIndex();
}

// NoUpdate moves the focus alone; the selected rows stay as they are.
template <class View>
void TXqvFindableView<View>::SetFocusedSourceIndex(const QModelIndex& aSourceIndex) {
  this->selectionModel()->setCurrentIndex(FProxy->mapFromSource(aSourceIndex), QItemSelectionModel::NoUpdate);
}

// Adds the row to the selection or takes it out and leaves other rows alone. A row the filter
// hides cannot be selected and is ignored.
template <class View>
void TXqvFindableView<View>::SelectSourceIndex(const QModelIndex& aSourceIndex, bool aSelected) {
  const QModelIndex mine = FProxy->mapFromSource(aSourceIndex);
  if (!mine.isValid()) return;
  this->selectionModel()->select(mine, (aSelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                           QItemSelectionModel::Rows);
}

template <class View>
void TXqvFindableView<View>::ShowFindPanel(bool aFocus) {
  if (!FHeader->BarShown()) {
    FHeader->SetBarShown(true);
    // The header's height has just changed, and the view gives it its new room only when its
    // geometries are computed again.
    this->updateGeometries();
    if (OnFindPanelVisibilityChanged) OnFindPanelVisibilityChanged(true);
  }
  if (aFocus) FPanel->Edit()->setFocus();
}

template <class View>
void TXqvFindableView<View>::HideFindPanel() {
  if (!FHeader->BarShown()) return;
  FHeader->SetBarShown(false);
  this->updateGeometries();
  // Either text may be set alone: typed text may still wait for the timer, or an applied one may
  // already be erased in the edit. SetText covers both, as its Apply stops the timer and passes
  // the empty text on, so no filter starts after the panel has closed.
  if (!FPanel->Text().isEmpty() || !FProxy->FindText().isEmpty()) FPanel->SetText(QString());
  if (OnFindPanelVisibilityChanged) OnFindPanelVisibilityChanged(false);
}

template <class View>
void TXqvFindableView<View>::ApplyFind(const QString& aText) {
  // Terms without a column search the columns the user sees.
  QList<int> columns;
  if (QAbstractItemModel* src = SourceModel())
    for (int c = 0; c < src->columnCount(); ++c)
      if (!this->isColumnHidden(c)) columns.append(c);
  // The columns go first so that the filtering started by SetFindText already uses them. They are
  // read at this moment: hiding a column later does not change the search until the next apply. If
  // every column is hidden the list is empty and all columns are searched.
  FProxy->SetSearchColumns(columns);
  FProxy->SetFindText(aText);
}

template <class View>
void TXqvFindableView<View>::keyPressEvent(QKeyEvent* aEvent) {
  if (aEvent->matches(QKeySequence::Find)) {
    ShowFindPanel(true);
    aEvent->accept();
    return;
  }
  View::keyPressEvent(aEvent);
}

// The template's bodies are in this file, so a view over another base class needs its own
// instantiation here to link.
template class TXqvFindableView<QTableView>;
template class TXqvFindableView<QTreeView>;

TXqvGridView::TXqvGridView(QWidget* aParent) : TXqvFindableView<QTableView>(aParent) {
  setHorizontalHeader(FHeader);
  FHeader->setStretchLastSection(true);
  verticalHeader()->hide();
  // Whole-row selection is what SelectedSourceRows counts on, since it asks for complete rows.
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setShowGrid(true);
}

// Walks the source rows, so a row hidden by the find text is found as well. With duplicate ids the
// first in source order wins, whatever the view's sorting.
QModelIndex TXqvGridView::FindById(const QString& aId) const {
  QAbstractItemModel* src = SourceModel();
  if (!src || FIdColumn < 0) return QModelIndex();
  const Qt::CaseSensitivity cs = FProxy->CaseInsensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive;
  for (int r = 0; r < src->rowCount(); ++r) {
    const QModelIndex i = src->index(r, 0);
    if (IdOf(i).compare(aId, cs) == 0) return i;
  }
  return QModelIndex();
}

TXqvTreeList::TXqvTreeList(QWidget* aParent) : TXqvFindableView<QTreeView>(aParent) {
  setHeader(FHeader);
  FHeader->setStretchLastSection(true);
  FProxy->SetKeepAncestors(true);
  // Lets Qt measure one row instead of all of them; it holds only as long as every row has the
  // same height.
  setUniformRowHeights(true);
}

// A parent is visited before its children: A with children A1 and A2, followed by B, gets the
// indexes 0, 1, 2 and 3. The order is the source's, regardless of sorting and filter. The stack
// holds plain model indexes, so aVisit must not add or remove rows.
void TXqvTreeList::ForEachNode(const std::function<bool(const QModelIndex&, int)>& aVisit) const {
  QAbstractItemModel* src = SourceModel();
  if (!src) return;
  // An explicit stack: deep trees never exhaust the call stack.
  struct Frame {
    QModelIndex Parent;
    int Next;
  };
  std::vector<Frame> stack{{QModelIndex(), 0}};
  int absolute = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.Next >= src->rowCount(f.Parent)) {
      stack.pop_back();
      continue;
    }
    // Next is advanced before anything is pushed: push_back may move the stack's storage, after
    // which f must not be used.
    const QModelIndex node = src->index(f.Next++, 0, f.Parent);
    if (!aVisit(node, absolute++)) return;
    if (src->hasChildren(node)) stack.push_back({node, 0});
  }
}

int TXqvTreeList::NodeCount() const {
  int n = 0;
  ForEachNode([&](const QModelIndex&, int) {
    ++n;
    return true;
  });
  return n;
}

// Walks from the start on each call, so looking up many nodes is cheaper in one ForEachNode. An
// invalid index gives -1.
int TXqvTreeList::AbsoluteIndexOf(const QModelIndex& aSourceIndex) const {
  const QModelIndex want = aSourceIndex.siblingAtColumn(0);
  int found = -1;
  if (!want.isValid()) return found;
  ForEachNode([&](const QModelIndex& aNode, int aAbs) {
    if (aNode != want) return true;
    found = aAbs;
    return false;
  });
  return found;
}

// The inverse of AbsoluteIndexOf; a negative index or one past the last node gives an invalid
// index.
QModelIndex TXqvTreeList::NodeAtAbsoluteIndex(int aAbsoluteIndex) const {
  QModelIndex found;
  if (aAbsoluteIndex < 0) return found;
  ForEachNode([&](const QModelIndex& aNode, int aAbs) {
    if (aAbs != aAbsoluteIndex) return true;
    found = aNode;
    return false;
  });
  return found;
}

// Searches collapsed and filtered-out nodes too; among equal ids the first in depth-first order is
// returned.
QModelIndex TXqvTreeList::FindById(const QString& aId) const {
  QModelIndex found;
  if (FIdColumn < 0) return found;
  const Qt::CaseSensitivity cs = FProxy->CaseInsensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive;
  ForEachNode([&](const QModelIndex& aNode, int) {
    if (IdOf(aNode).compare(aId, cs) != 0) return true;
    found = aNode;
    return false;
  });
  return found;
}

// Qt keeps the expanded state on the first column, hence the step to column 0. A node the filter
// hides has no proxy index and reads as collapsed.
bool TXqvTreeList::IsExpanded(const QModelIndex& aSourceIndex) const {
  return isExpanded(FProxy->mapFromSource(aSourceIndex.siblingAtColumn(0)));
}

void TXqvTreeList::SetExpanded(const QModelIndex& aSourceIndex, bool aExpanded) {
  setExpanded(FProxy->mapFromSource(aSourceIndex.siblingAtColumn(0)), aExpanded);
}

// The point lies just inside the viewport's top left corner. It may hit any column when the tree
// is scrolled sideways, so the result is brought back to column 0.
QModelIndex TXqvTreeList::TopSourceIndex() const { return FProxy->mapToSource(indexAt(QPoint(1, 1))).siblingAtColumn(0); }

void TXqvTreeList::SetTopSourceIndex(const QModelIndex& aSourceIndex) {
  const QModelIndex mine = FProxy->mapFromSource(aSourceIndex);
  if (mine.isValid()) scrollTo(mine, QAbstractItemView::PositionAtTop);
}

// --- TXqvTreeList: moving nodes by drag and drop ----------------------------------

QString TXqvTreeList::DragMimeType() { return QStringLiteral("application/x-xqv-tree-nodes"); }

// The proxy's flag makes the rows draggable and the view's settings let drags start and land;
// moving nodes needs both, so they are switched together.
void TXqvTreeList::SetDragMovesNodes(bool aValue) {
  FDragMoves = aValue;
  FProxy->SetDraggable(aValue);
  setDragEnabled(aValue);
  setAcceptDrops(aValue);
  viewport()->setAcceptDrops(aValue);
  setDragDropMode(aValue ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
  setDefaultDropAction(Qt::MoveAction);
  // The tree draws its own indicator: Qt's would show what the model would
  // do with the data, and the model takes no drop.
  setDropIndicatorShown(false);
}

// Nodes removed while the drag is running have become invalid and are left out.
QModelIndexList TXqvTreeList::DraggedNodes() const {
  QModelIndexList out;
  for (const QPersistentModelIndex& i : FDragged)
    if (i.isValid()) out.append(i);
  return out;
}

QModelIndexList TXqvTreeList::selectedIndexes() const {
  QModelIndexList out;
  if (!selectionModel()) return out;
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) {
    if (isColumnHidden(i.column())) continue;
    bool shown = true;
    // Walks from the cell's row up to the top level; one explicitly hidden row on the way excludes
    // the cell. A collapsed ancestor does not count as hidden.
    for (QModelIndex n = i; shown && n.isValid(); n = n.parent()) shown = !isRowHidden(n.row(), n.parent());
    if (shown) out.append(i);
  }
  return out;
}

void TXqvTreeList::startDrag(Qt::DropActions aSupportedActions) {
  if (!FDragMoves) {
    QTreeView::startDrag(aSupportedActions);
    return;
  }
  // The nodes travel as persistent indexes held here; the MIME data only
  // marks the drag as this tree's. Nothing is removed after the drag, so a
  // drop elsewhere that claims a move costs no row.
  FDragged.clear();
  for (const QModelIndex& i : SelectedSourceRows()) FDragged.append(QPersistentModelIndex(i));
  if (FDragged.isEmpty()) return;
  auto* data = new QMimeData;
  data->setData(DragMimeType(), QByteArray::number(reinterpret_cast<quintptr>(this)));
  QDrag drag(this);
  drag.setMimeData(data);
  // The drag picture shows the first node's row only, cut to at most 400 by 64 pixels, however
  // many nodes are dragged.
  const QModelIndex first = FProxy->mapFromSource(FDragged.first());
  if (first.isValid()) {
    const QRect r = visualRect(first);
    QPixmap pixmap(r.size().boundedTo(QSize(400, 64)));
    pixmap.fill(Qt::transparent);
    viewport()->render(&pixmap, QPoint(), QRegion(r));
    drag.setPixmap(pixmap);
  }
  // exec returns when the drag is over, and a drop on this tree is handled during the call.
  // FDragged therefore has to stay filled until here.
  drag.exec(Qt::MoveAction, Qt::MoveAction);
  FDragged.clear();
  SetIndicator(QRect());
}

// The source is null for drags from another program and a different widget for other views, so
// only this tree's own drag passes. A filled FDragged shows that the drag is still running.
bool TXqvTreeList::AcceptsDrag(const QDropEvent* aEvent) const {
  return FDragMoves && aEvent->source() == this && aEvent->mimeData() &&
         aEvent->mimeData()->hasFormat(DragMimeType()) && !FDragged.isEmpty();
}

bool TXqvTreeList::DropTargetAt(const QPoint& aPos, Qt::KeyboardModifiers aModifiers, QModelIndex* aTarget,
                                TXqvTreeNodeAttachMode* aMode) const {
  // The row's cell under the point (the first column may be hidden).
  const QModelIndex hit = indexAt(aPos);
  const QModelIndex at = hit.siblingAtColumn(0);
  if (!at.isValid()) return false;
  // The rectangle is taken from the cell that was hit, since a hidden first column has no usable
  // one.
  const QRect r = visualRect(hit);
  // The same bands as Qt's own indicator: a fifth of the row (2 to 12 px)
  // at the top and at the bottom.
  const int margin = qBound(2, qRound(r.height() / 5.5), 12);
  QModelIndex target = at;
  TXqvTreeNodeAttachMode mode;
  // In a row 22 pixels high (y 0 to 21) the margin is 4: y 0 to 3 inserts before the node, 18 to
  // 21 goes below it and 4 to 17 makes a child.
  if (aPos.y() - r.top() < margin) {
    mode = namInsert;
  } else if (r.bottom() - aPos.y() < margin) {
    // The sibling is looked up in the proxy, so "next" means next as sorted and filtered in the
    // view. Below an expanded node this is still its sibling, not its first child.
    const QModelIndex next = at.sibling(at.row() + 1, 0);
    if (next.isValid()) {
      target = next;
      mode = namInsert;
    } else {
      mode = namAdd;
    }
  } else {
    mode = (aModifiers & Qt::ShiftModifier) ? namAddChildFirst : namAddChild;
  }
  // Either output may be null when the caller needs only part of the answer; both are left
  // untouched when the function returns false.
  if (aTarget) *aTarget = FProxy->mapToSource(target);
  if (aMode) *aMode = mode;
  return true;
}

// Move events arrive in quick succession, so the viewport is repainted only when the rectangle
// really changes.
void TXqvTreeList::SetIndicator(const QRect& aRect) {
  if (aRect == FIndicator) return;
  FIndicator = aRect;
  viewport()->update();
}

void TXqvTreeList::dragEnterEvent(QDragEnterEvent* aEvent) {
  if (!FDragMoves) {
    QTreeView::dragEnterEvent(aEvent);
    return;
  }
  if (!AcceptsDrag(aEvent)) {
    aEvent->ignore();
    return;
  }
  // Qt's handler is not called on this path, so the dragging state is set here; dropEvent puts it
  // back to NoState.
  setState(DraggingState);
  aEvent->setDropAction(Qt::MoveAction);
  aEvent->accept();
}

void TXqvTreeList::dragMoveEvent(QDragMoveEvent* aEvent) {
  if (!FDragMoves) {
    QTreeView::dragMoveEvent(aEvent);
    return;
  }
  // Qt's handling first: auto-scroll and expanding a node hovered long
  // enough; the acceptance is decided here.
  QTreeView::dragMoveEvent(aEvent);
  const QPoint pos = aEvent->position().toPoint();
  QModelIndex target;
  TXqvTreeNodeAttachMode mode = namAdd;
  // This overrides whatever Qt's handler decided about the event, for refusal as well as for
  // acceptance further down.
  if (!AcceptsDrag(aEvent) || !DropTargetAt(pos, aEvent->modifiers(), &target, &mode)) {
    SetIndicator(QRect());
    aEvent->ignore();
    return;
  }
  const QRect rc = visualRect(indexAt(pos));
  QRect row = rc;
  row.setLeft(0);
  row.setRight(viewport()->width() - 1);
  // The same margin as in DropTargetAt; change both together, or the indicator will promise
  // another place than the drop uses. For a row at y 40 to 61 the line is at 40 or 62, and in
  // between the whole row is framed.
  const int margin = qBound(2, qRound(rc.height() / 5.5), 12);
  if (pos.y() - rc.top() < margin)
    SetIndicator(QRect(row.left(), row.top(), row.width(), 0));
  else if (rc.bottom() - pos.y() < margin)
    SetIndicator(QRect(row.left(), row.bottom() + 1, row.width(), 0));
  else
    SetIndicator(row);
  aEvent->setDropAction(Qt::MoveAction);
  aEvent->accept();
}

// Only the indicator goes. FDragged stays, as the pointer may come back into the tree during the
// same drag.
void TXqvTreeList::dragLeaveEvent(QDragLeaveEvent* aEvent) {
  QTreeView::dragLeaveEvent(aEvent);
  SetIndicator(QRect());
}

void TXqvTreeList::dropEvent(QDropEvent* aEvent) {
  if (!FDragMoves) {
    QTreeView::dropEvent(aEvent);
    return;
  }
  // Qt's dropEvent is not called on this path, so the auto-scroll its dragMoveEvent may have
  // started and the dragging state are ended here, before a drop can be refused.
  stopAutoScroll();
  setState(NoState);
  SetIndicator(QRect());
  QModelIndex target;
  TXqvTreeNodeAttachMode mode = namAdd;
  if (!AcceptsDrag(aEvent) || !DropTargetAt(aEvent->position().toPoint(), aEvent->modifiers(), &target, &mode)) {
    aEvent->ignore();
    return;
  }
  const QModelIndexList dragged = DraggedNodes();
  // Handled in every case, as a move: the view changes no row itself.
  aEvent->setDropAction(Qt::MoveAction);
  aEvent->accept();
  // The list holds plain indexes, which go stale once the owner changes rows; DraggedNodes() still
  // follows the nodes during this call. The target may itself be a dragged node or lie under one,
  // as nothing above compares them.
  if (OnMoveNodes && !dragged.isEmpty()) OnMoveNodes(dragged, QPersistentModelIndex(target), mode);
}

void TXqvTreeList::paintEvent(QPaintEvent* aEvent) {
  QTreeView::paintEvent(aEvent);
  // The line above or below a row has height 0 but a width, so isNull is false for it and it is
  // drawn. Painting after the base class puts the indicator on top of the rows.
  if (FIndicator.isNull()) return;
  QPainter p(viewport());
  QStyleOption opt;
  opt.initFrom(this);
  opt.rect = FIndicator;
  style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &opt, &p, this);
}
