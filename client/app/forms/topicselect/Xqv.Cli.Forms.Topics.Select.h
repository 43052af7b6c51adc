#pragma once
// The topic selection dialog: the author picks one topic from a copy of the
// table of contents (the project's default topic, the target of a topic
// reference or link, a build's default topic). Every SelectTopic copies the
// table-of-contents panel's tree again, with its icons, so the choice always
// reflects the current table of contents. One instance per run (container
// singleton).
#include <QPersistentModelIndex>
#include <QString>

#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class TXqvTocTreeCopy;
class TXqvTreeList;

class TwinTopicSelect : public TXqvForm, public IXqvCliFormTopicsSelect {
 public:
  explicit TwinTopicSelect(QWidget* aParent = nullptr);
  ~TwinTopicSelect() override;

  // Shows the dialog with aInitialTopicId focused (exact id) and answers the
  // chosen topic; all empty after Cancel or without a focused node. Raises
  // "Couldn't get main tree toc" before showing anything when the table of
  // contents has no tree to copy.
  TXqvSelectTopicReturnValue SelectTopic(const QString& aInitialTopicId) override;

  // The columns of the copied tree (the caption first, the only visible).
  static constexpr int tvTopicsColCaption = 0;    // TXqvTocTreeCopy::ColCaption
  static constexpr int tvTopicsColIdTopics = 1;   // TXqvTocTreeCopy::ColIdTopics
  static constexpr int tvTopicsColIconIndex = 2;  // TXqvTocTreeCopy::ColIconIndex

  // The topic icon of a node (its normal and selected image).
  int NodeImageIndex(const QModelIndex& aNode) const;
  // Fits the columns to their content; the caption column fills the tree
  // when it is narrower.
  void FitColumns();

  TXqvTreeList* tvTopics = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblSubtitle = nullptr;
  QLabel* imgHeader = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void FormShow() override;

 private:
  void RebuildTree();
  TXqvSelectTopicReturnValue Chosen() const;

  TXqvTocTreeCopy* FCopy = nullptr;
  QPersistentModelIndex FNodeToFocus;
};

void RegisterFormTopicsSelect(xqv::di::Container& aContainer);
