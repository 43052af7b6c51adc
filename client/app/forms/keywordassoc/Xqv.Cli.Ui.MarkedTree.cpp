#include "Xqv.Cli.Ui.MarkedTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <vector>

TXqvMarkedTree::TXqvMarkedTree(QWidget* aParent) : TXqvTreeList(aParent) {
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setExpandsOnDoubleClick(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  setSortingEnabled(false);
  header()->setStretchLastSection(false);
}

QRect TXqvMarkedTree::SourceImageRect(const QModelIndex& aNode) const {
  return ImageRect(FindProxy()->mapFromSource(aNode));
}

QRect TXqvMarkedTree::ImageRect(const QModelIndex& aViewIndex) const {
  const QModelIndex first = aViewIndex.siblingAtColumn(0);
  if (!first.isValid() || first.data(Qt::DecorationRole).isNull()) return {};
  const QRect cell = visualRect(first);
  if (cell.isEmpty()) return {};
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = cell;
  option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
  option.text = first.data(Qt::DisplayRole).toString();
  option.decorationSize = iconSize().isValid() ? iconSize() : QSize(16, 16);
  option.icon = first.data(Qt::DecorationRole).value<QIcon>();
  return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void TXqvMarkedTree::FitColumns() {
  if (!model() || model()->columnCount() == 0) return;
  const int wanted = sizeHintForColumn(0);
  setColumnWidth(0, qMax(wanted, viewport()->width()));
}

void TXqvMarkedTree::mousePressEvent(QMouseEvent* aEvent) {
  FPressedImage = QPersistentModelIndex();
  const QModelIndex at = indexAt(aEvent->position().toPoint());
  if (aEvent->button() == Qt::LeftButton && at.isValid() && ImageRect(at).contains(aEvent->position().toPoint()))
    FPressedImage = at.siblingAtColumn(0);
  TXqvTreeList::mousePressEvent(aEvent);
}

void TXqvMarkedTree::mouseReleaseEvent(QMouseEvent* aEvent) {
  const QPersistentModelIndex pressed = FPressedImage;
  FPressedImage = QPersistentModelIndex();
  TXqvTreeList::mouseReleaseEvent(aEvent);
  if (aEvent->button() != Qt::LeftButton || !pressed.isValid()) return;
  const QModelIndex at = indexAt(aEvent->position().toPoint()).siblingAtColumn(0);
  if (at == QModelIndex(pressed) && ImageRect(at).contains(aEvent->position().toPoint()) && OnImageClick)
    OnImageClick(FindProxy()->mapToSource(at));
}

void TXqvMarkedTree::mouseDoubleClickEvent(QMouseEvent* aEvent) {
  const QModelIndex at = indexAt(aEvent->position().toPoint());
  // The indent area (left of the node's cell) is the expander's.
  if (aEvent->button() == Qt::LeftButton && at.isValid() && OnNodeDoubleClick) {
    OnNodeDoubleClick(FindProxy()->mapToSource(at.siblingAtColumn(0)));
    aEvent->accept();
    return;
  }
  TXqvTreeList::mouseDoubleClickEvent(aEvent);
}

void TXqvMarkedTree::keyPressEvent(QKeyEvent* aEvent) {
  if (!IsEditing()) {
    if (OnCommandKey && OnCommandKey(aEvent)) {
      aEvent->accept();
      return;
    }
    const QModelIndex focused = currentIndex().siblingAtColumn(0);
    if (focused.isValid() && !(aEvent->modifiers() & Qt::ControlModifier)) {
      const QString text = aEvent->text();
      if (text == QLatin1String("+")) {
        expand(focused);
        aEvent->accept();
        return;
      }
      if (text == QLatin1String("*")) {
        expandRecursively(focused);
        aEvent->accept();
        return;
      }
      if (text == QLatin1String("-") || text == QLatin1String("/")) {
        if (text == QLatin1String("/")) {
          // The node and every node below it.
          std::vector<QModelIndex> stack{focused};
          while (!stack.empty()) {
            const QModelIndex n = stack.back();
            stack.pop_back();
            collapse(n);
            for (int r = 0; r < model()->rowCount(n); ++r) stack.push_back(model()->index(r, 0, n));
          }
        } else {
          collapse(focused);
        }
        aEvent->accept();
        return;
      }
    }
  }
  TXqvTreeList::keyPressEvent(aEvent);
}

void TXqvMarkedTree::resizeEvent(QResizeEvent* aEvent) {
  TXqvTreeList::resizeEvent(aEvent);
  FitColumns();
}

void TXqvMarkedTree::focusInEvent(QFocusEvent* aEvent) {
  TXqvTreeList::focusInEvent(aEvent);
  if (OnFocusIn) OnFocusIn();
}

void TXqvMarkedTree::keyboardSearch(const QString& aSearch) {
  if (aSearch.isEmpty()) return;
  const bool goesOn = FSearchTime.isValid() && FSearchTime.elapsed() <= QApplication::keyboardInputInterval();
  FSearch = goesOn ? FSearch + aSearch : aSearch;
  FSearchTime.start();
  // A text that grew may still match the focused node; a new one starts
  // at the next node.
  const int focused = AbsoluteIndexOf(FocusedSourceIndex());
  const int count = NodeCount();
  if (count == 0) return;
  const int first = focused < 0 ? 0 : (goesOn ? focused : focused + 1);
  for (int step = 0; step < count; ++step) {
    const QModelIndex node = NodeAtAbsoluteIndex((first + step) % count);
    if (!node.data(Qt::DisplayRole).toString().startsWith(FSearch, Qt::CaseInsensitive)) continue;
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) SetExpanded(p, true);
    SetFocusedSourceIndex(node);
    if (selectionModel())
      selectionModel()->select(FindProxy()->mapFromSource(node),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return;
  }
}
