#pragma once
// A copy of the table of contents in a dialog's own tree: the dialogs that
// pick a topic (the topic selection dialog, the hyperlink dialog) show the
// table-of-contents panel's tree again, with its icons, so that the choice
// always reflects the current table of contents. The copy sets its tree up
// (read-only, no dragging, no header, incremental search on the caption,
// only the caption visible), draws the topic icons, fits the columns at
// every resize and takes the keys "+" (expand), "*" (expand all below),
// "-" (collapse) and "/" (collapse all below) on the focused node.
#include <QModelIndex>
#include <QObject>

class QStandardItemModel;
class TXqvImageList;
class TXqvTreeList;

class TXqvTocTreeCopy : public QObject {
 public:
  // The columns of the copy (the caption first, the only visible one).
  static constexpr int ColCaption = 0;
  static constexpr int ColIdTopics = 1;
  static constexpr int ColIconIndex = 2;

  // Sets aTree up to show the copy; the copy belongs to the tree.
  explicit TXqvTocTreeCopy(TXqvTreeList* aTree);
  ~TXqvTocTreeCopy() override;

  // Empties the copy and copies the panel's tree again (the project topic
  // with every node below it, in child order), answered through the event
  // bus (uiTreeToc) with the positions of its columns. Raises "Couldn't get
  // main tree toc" when no tree list answers.
  void Rebuild();
  QStandardItemModel* Model() const { return FModel; }
  // The topic icon of a node (its normal and selected image).
  int NodeImageIndex(const QModelIndex& aNode) const;
  // Fits the columns to their content; the caption column fills the tree
  // when it is narrower.
  void FitColumns();

 protected:
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  void Collapse(const QModelIndex& aNode, bool doDescendants);
  TXqvTreeList* FTree;
  QStandardItemModel* FModel;
  TXqvImageList* FImages;
};
