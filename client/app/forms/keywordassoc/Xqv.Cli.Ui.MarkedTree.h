#pragma once
// A tree list whose node images are marks the author clicks (the keywords
// panel's associations, the keyword association dialog's topics): a click
// on a node's image, a double click on a node, keys that run commands, the
// expand and collapse keys ("+" one level, "*" with every descendant, "-"
// collapse, "/" with every descendant), an incremental search on the
// captions and the caption column kept as wide
// as its longest caption but never narrower than the tree.
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QString>

#include <functional>

#include "Xqv.Cli.Ui.Controls.Views.h"

class TXqvMarkedTree : public TXqvTreeList {
 public:
  explicit TXqvMarkedTree(QWidget* aParent = nullptr);

  // The rectangle of a node's image (viewport coordinates; empty when the
  // node is not shown or has no image). aViewIndex is an index of the
  // view's own model.
  QRect ImageRect(const QModelIndex& aViewIndex) const;
  // The same for a source node of the tree.
  QRect SourceImageRect(const QModelIndex& aNode) const;
  void FitColumns();
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  // Incremental search on the captions: the keys typed within the input
  // interval make one text; the next node (in tree order, from the focused
  // one, collapsed or not) whose caption starts with it is focused, its
  // ancestors expanded.
  void keyboardSearch(const QString& aSearch) override;

  // A click on the image of a node (a source node of the tree).
  std::function<void(const QModelIndex& aNode)> OnImageClick;
  std::function<void(const QModelIndex& aNode)> OnNodeDoubleClick;
  // A key that may run a command, while no in-place edit runs; true when it
  // did (the key is then consumed).
  std::function<bool(QKeyEvent* aEvent)> OnCommandKey;
  std::function<void()> OnFocusIn;

 protected:
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
  void keyPressEvent(QKeyEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  void focusInEvent(QFocusEvent* aEvent) override;

 private:
  QPersistentModelIndex FPressedImage;
  QString FSearch;
  QElapsedTimer FSearchTime;
};
