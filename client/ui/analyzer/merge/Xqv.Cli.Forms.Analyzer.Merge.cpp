/*
 * Lets the user mark one library item in a list and merges the others into it when the dialog is
 * confirmed. MergeLibraryItems prepares the ids, refills the list and shows the dialog; the merge
 * itself runs inside FormCloseQuery, so a failure can refuse the close and leave the dialog open
 * for another try. done passes the wanted result to that query through FRequestedResult. Focus and
 * check mark follow each other by way of two signal handlers, and FChecking keeps changes made in
 * code from starting the handler for check marks again.
 */
#include "Xqv.Cli.Forms.Analyzer.Merge.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

#include "Xqv.Cli.Analyzer.Modifiers.h"
#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Forms.WaitStatus.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_LibraryItems.h"

TwinAnalyzerMerge::TwinAnalyzerMerge(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winAnalyzerMerge"));
  setWindowTitle(XqvTr("Merge library items"));
  resize(460, 460);
  FSvcEvents = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  FLibraryIcons = TXqvImageList::Create(TXqvImageListKind::Library);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Merge multiple library items into one"),
                                        XqvTr("All the listed library items will be replaced by the selected one."), 177,
                                        header);
  lblTitle = header.Title;
  lblSubtitle = header.Subtitle;

  auto* body = new QVBoxLayout();
  body->setContentsMargins(10, 10, 10, 10);
  lblSelect = new QLabel(XqvTr("Select the final library item to merge to:"), this);
  lblSelect->setObjectName(QStringLiteral("lblSelect"));
  body->addWidget(lblSelect);
  tvItems = new QTreeWidget(this);
  tvItems->setObjectName(QStringLiteral("tvItems"));
  tvItems->setColumnCount(2);
  tvItems->setHeaderLabels({XqvTr("Caption"), XqvTr("ID")});
  tvItems->setHeaderHidden(true);
  tvItems->setRootIsDecorated(false);
  // The id column stays in the tree though hidden, since FormCloseQuery reads the chosen id from
  // it.
  tvItems->setColumnHidden(tvItemsColumnId, true);
  tvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvItems->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  tvItems->setSortingEnabled(true);
  tvItems->sortByColumn(tvItemsColumnCaption, Qt::AscendingOrder);
  body->addWidget(tvItems, 1);

  auto* info = new QHBoxLayout();
  auto* warning = new QLabel(this);
  warning->setObjectName(QStringLiteral("imgInfo"));
  warning->setPixmap(TXqvImageList::Create(TXqvImageListKind::Large)->Pixmap(190));
  info->addWidget(warning, 0, Qt::AlignTop);
  lblInfo = new QLabel(XqvTr("Only the selected item will remain in the project: merged library items will be "
                             "removed and replaced in the library and topics' contents. This action can't be undone."),
                       this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setWordWrap(true);
  info->addWidget(lblInfo, 1);
  body->addLayout(info);
  root->addLayout(body, 1);

  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnMerge", XqvTr("Merge items"), mrOk, false}, {"btnCancel", XqvTr("Cancel"), mrCancel, true}});
  btnMerge = footer.Buttons.at(0);
  btnCancel = footer.Buttons.at(1);

  // One checked node at most: focusing a node checks it, checking one
  // focuses it and unchecks the others.
  connect(tvItems, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* aCurrent, QTreeWidgetItem*) {
    // The current item is null after FillItems resets it, and then no node may be checked.
    if (aCurrent) CheckOnly(aCurrent);
  });
  connect(tvItems, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* aNode, int aColumn) {
    // Reacts just to a user's tick in the caption column. Changes made by CheckOnly or FillItems
    // are skipped through FChecking, and removing a tick is allowed, which leaves no node checked.
    if (FChecking || aColumn != tvItemsColumnCaption || aNode->checkState(tvItemsColumnCaption) != Qt::Checked) return;
    CheckOnly(aNode);
    // Leads back into CheckOnly through currentItemChanged with the same node, which leaves the
    // marks as they are.
    tvItems->setCurrentItem(aNode);
  });
}

TwinAnalyzerMerge::~TwinAnalyzerMerge() = default;

// Sets the mark on all top-level nodes, not just the previous one. With A checked and B ticked,
// the pass clears A and keeps B; without FChecking, the changes would enter the itemChanged
// handler again.
void TwinAnalyzerMerge::CheckOnly(QTreeWidgetItem* aNode) {
  FChecking = true;
  for (int i = 0; i < tvItems->topLevelItemCount(); ++i) {
    QTreeWidgetItem* n = tvItems->topLevelItem(i);
    n->setCheckState(tvItemsColumnCaption, n == aNode ? Qt::Checked : Qt::Unchecked);
  }
  FChecking = false;
}

// Returns null right after a fill and after the user has removed the tick, so callers have to
// check.
QTreeWidgetItem* TwinAnalyzerMerge::CheckedNode() const {
  for (int i = 0; i < tvItems->topLevelItemCount(); ++i)
    if (tvItems->topLevelItem(i)->checkState(tvItemsColumnCaption) == Qt::Checked) return tvItems->topLevelItem(i);
  return nullptr;
}

// The dialog instance is reused, so the last choice is cleared and the list rebuilt before
// showing. The ids b, a, b become a, b.
int TwinAnalyzerMerge::MergeLibraryItems(const QStringList& anItemIds) {
  FMergedItems = anItemIds;
  FMergedItems.sort();
  FMergedItems.removeDuplicates();
  FSelectedItem.clear();
  FillItems();
  return ShowModal();
}

void TwinAnalyzerMerge::FillItems() {
  FChecking = true;
  tvItems->clear();
  for (const QString& id : FMergedItems) {
    auto* node = new QTreeWidgetItem();
    // Without the library helper the kind is -1, which the range check below turns into a node
    // without an icon. The kind serves directly as the image index.
    const int kind = XqvLibraryItems ? XqvLibraryItems->GetItemKind(id) : -1;
    node->setText(tvItemsColumnCaption, XqvLibraryItems ? XqvLibraryItems->GetItemCaption(id) : QString());
    node->setText(tvItemsColumnId, id);
    node->setFlags((node->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    node->setCheckState(tvItemsColumnCaption, Qt::Unchecked);
    if (FLibraryIcons && kind >= 0 && kind < FLibraryIcons->Count()) node->setIcon(tvItemsColumnCaption, FLibraryIcons->Icon(kind));
    tvItems->addTopLevelItem(node);
  }
  // Nothing is preselected: the user has to choose the remaining item, as the merge can't be
  // undone.
  tvItems->setCurrentItem(nullptr);
  FChecking = false;
  FitColumns();
}

// Makes the caption column as wide as the larger of its content and the viewport: content 180 in a
// viewport of 430 gives 430, content 600 stays 600 and scrolls.
void TwinAnalyzerMerge::FitColumns() {
  tvItems->resizeColumnToContents(tvItemsColumnCaption);
  const int room = tvItems->viewport()->width();
  if (tvItems->columnWidth(tvItemsColumnCaption) < room) tvItems->setColumnWidth(tvItemsColumnCaption, room);
}

void TwinAnalyzerMerge::resizeEvent(QResizeEvent* anEvent) {
  TXqvForm::resizeEvent(anEvent);
  FitColumns();
}

// The result is stored first because FormCloseQuery takes no argument and reads it from the field.
void TwinAnalyzerMerge::done(int aResult) {
  FRequestedResult = aResult;
  TXqvForm::done(aResult);
}

// Results other than mrOk may close at once. For mrOk the answer is true after a completed merge
// and false when no usable item is checked or the merge fails.
bool TwinAnalyzerMerge::FormCloseQuery() {
  if (FRequestedResult != mrOk) return true;
  // Consumes the request, so one confirmation starts at most one merge; a further query without a
  // new done returns true.
  FRequestedResult = 0;
  const auto error = [this](const QString& aText) {
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aText, mtError, {mbOK}, 0);
  };
  QTreeWidgetItem* node = CheckedNode();
  if (!node) {
    error(XqvTr("No item has been selected. Select an item to merge to."));
    return false;
  }
  const QString id = node->text(tvItemsColumnId);
  if (id.isEmpty()) {
    error(XqvTr("Unable to get item's ID. Select an item to merge to."));
    return false;
  }
  // Has to be set before RunMerge, which takes the final item from this field.
  FSelectedItem = id;
  if (!RunMerge()) {
    error(XqvTr("An error occurred while analyzing this project"));
    return false;
  }
  if (FSvcEvents) {
    // Stays null unless a handler of the event supplies the current page.
    IXqvCliFramePage* page = nullptr;
    FSvcEvents->OnCurrentFrameNeeded().Invoke(page);
    if (page) page->UpdateContent();
  }
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(XqvTr("Items have been merged throughout the project."), mtInformation, {mbOK}, 0);
  return true;
}

bool TwinAnalyzerMerge::RunMerge() {
  TXqvAnalyzer analyzer;
  TXqvAnalyzerModifierMergeLibItems merge(&analyzer);
  // The list still contains the remaining item itself; FinalItem tells the modifier which one that
  // is.
  merge.ItemListToMerge = FMergedItems;
  merge.FinalItem = FSelectedItem;
  TXqvDataControlsSuspended suspended;
  // The dialog, its buttons and the wait window come back however the
  // merge ends.
  struct TRestore {
    TwinAnalyzerMerge& Form;
    std::shared_ptr<IXqvCliFormWaitStatus> Wait;
    ~TRestore() {
      Form.setEnabled(true);
      Form.btnMerge->setEnabled(true);
      Form.btnCancel->setEnabled(true);
      if (Wait) Wait->ForceClose();
    }
  } restore{*this, xqv::di::GlobalContainer().TryResolve<IXqvCliFormWaitStatus>()};
  // Disabling starts after restore exists, so its destructor undoes it on every way out. It is
  // destroyed before suspended, so the dialog is enabled again and the wait window closed before
  // the controls' suspension ends.
  btnMerge->setEnabled(false);
  btnCancel->setEnabled(false);
  if (restore.Wait) {
    restore.Wait->SetPopupParent(this);
    restore.Wait->Show();
    restore.Wait->ShowMessage(XqvTr("Merging"), XqvTr("Merging selected library items"));
  }
  setEnabled(false);
  try {
    return analyzer.Analyze();
  } catch (...) {
    return false;
  }
}

void RegisterFormAnalyzerMerge(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormAnalyzerMerge, TwinAnalyzerMerge>(aContainer);
}
