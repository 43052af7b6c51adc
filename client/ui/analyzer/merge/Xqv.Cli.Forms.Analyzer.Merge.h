#pragma once
// The merge dialog: the author picks, among the library items handed in,
// the one that remains; the merge then runs over the whole project (the
// others are deleted and every reference to them in topics points to the
// remaining one). One instance per run (container singleton); every
// MergeLibraryItems starts afresh.
#include <QString>
#include <QStringList>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class IXqvCliServiceEvents;
class IXqvCliServiceUserNotification;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TXqvImageList;

class TwinAnalyzerMerge : public TXqvForm, public IXqvCliFormAnalyzerMerge {
 public:
  explicit TwinAnalyzerMerge(QWidget* aParent = nullptr);
  ~TwinAnalyzerMerge() override;

  int MergeLibraryItems(const QStringList& anItemIds) override;

  // The columns of the list: the caption (the only one shown) and the id.
  static constexpr int tvItemsColumnCaption = 0;
  static constexpr int tvItemsColumnId = 1;

  QTreeWidget* tvItems = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblSubtitle = nullptr;
  QLabel* lblSelect = nullptr;
  QLabel* lblInfo = nullptr;
  QPushButton* btnMerge = nullptr;
  QPushButton* btnCancel = nullptr;
  // The ids handed in, sorted, without repeats; the one chosen to remain.
  const QStringList& MergedItems() const { return FMergedItems; }
  QString SelectedItem() const { return FSelectedItem; }

  void done(int aResult) override;

 protected:
  bool FormCloseQuery() override;
  void resizeEvent(QResizeEvent* anEvent) override;

 private:
  void FillItems();
  void CheckOnly(QTreeWidgetItem* aNode);
  QTreeWidgetItem* CheckedNode() const;
  void FitColumns();
  bool RunMerge();

  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::unique_ptr<TXqvImageList> FLibraryIcons;
  QStringList FMergedItems;
  QString FSelectedItem;
  int FRequestedResult = 0;
  bool FChecking = false;
};

void RegisterFormAnalyzerMerge(xqv::di::Container& aContainer);
