#include "Xqv.Cli.Forms.ListEditor.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Ui.ToolBar.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

namespace {

// Without leading and trailing blanks and control characters.
QString TrimmedName(const QString& aText) {
  qsizetype first = 0;
  qsizetype last = aText.size();
  while (first < last && aText[first].unicode() <= ' ') ++first;
  while (last > first && aText[last - 1].unicode() <= ' ') --last;
  return aText.mid(first, last - first);
}

}  // namespace

TwinListEditor::TwinListEditor(QWidget* aParent) : TXqvForm(aParent) {
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("winListEditor"));
  setWindowTitle(XqvTr("List editor"));
  resize(559, 424);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Manage items in the list"), XqvTr("Add, rename, move and delete items in the list."), 71, header);
  lblTitle = header.Title;
  lblSubtitle = header.Subtitle;
  imgHeader = header.Image;

  barMain = XqvNewFixedToolBar(this, QStringLiteral("barMain"), XqvTr("List Editor Toolbar"));
  const TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  auto action = [&](QAction*& aAction, const char* aName, const char* aCaption, int aImage, bool doShowCaption,
                    void (TwinListEditor::*aExecute)()) {
    aAction = new QAction(XqvTr(aCaption), this);
    aAction->setObjectName(QLatin1String(aName));
    if (small) aAction->setIcon(small->Icon(aImage));
    connect(aAction, &QAction::triggered, this, [this, aExecute] { (this->*aExecute)(); });
    barMain->addAction(aAction);
    if (auto* button = qobject_cast<QToolButton*>(barMain->widgetForAction(aAction))) {
      button->setObjectName(QStringLiteral("btn") + QLatin1String(aName).mid(4));
      button->setToolButtonStyle(doShowCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
  };
  action(actnAddItem, "actnAddItem", "Add", 157, true, &TwinListEditor::actnAddItemExecute);
  action(actnRenameItem, "actnRenameItem", "Rename", 63, true, &TwinListEditor::actnRenameItemExecute);
  action(actnRemoveItem, "actnRemoveItem", "Delete", 27, true, &TwinListEditor::actnRemoveItemExecute);
  barMain->addSeparator();
  action(actnMoveUp, "actnMoveUp", "Move up", 17, false, &TwinListEditor::actnMoveUpExecute);
  action(actnMoveDown, "actnMoveDown", "Move down", 20, false, &TwinListEditor::actnMoveDownExecute);
  root->addWidget(barMain);

  lbItems = new QListWidget(this);
  lbItems->setObjectName(QStringLiteral("lbItems"));
  lbItems->setSelectionMode(QAbstractItemView::SingleSelection);
  root->addWidget(lbItems, 1);
  connect(lbItems, &QListWidget::itemSelectionChanged, this, &TwinListEditor::UpdateActions);
  connect(lbItems, &QListWidget::currentRowChanged, this, &TwinListEditor::UpdateActions);

  auto* pnlFooter = new QWidget(this);
  pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
  pnlFooter->setFixedHeight(41);
  auto* footer = new QHBoxLayout(pnlFooter);
  footer->setContentsMargins(8, 8, 8, 8);
  footer->addStretch(1);
  btnOK = new QPushButton(XqvTr("OK"), pnlFooter);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnOK->setFixedWidth(115);
  btnCancel = new QPushButton(XqvTr("Cancel"), pnlFooter);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setFixedWidth(115);
  footer->addWidget(btnOK);
  footer->addWidget(btnCancel);
  root->addWidget(pnlFooter);
  connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  UpdateActions();
}

int TwinListEditor::EditList(QStringList* aList) {
  if (!aList) throw Exception(XqvTr("Internal Error: List is not assigned."));
  lbItems->clear();
  lbItems->addItems(*aList);
  UpdateActions();
  const int result = ShowModal();
  if (result == mrOk) *aList = Items();
  return result;
}

QStringList TwinListEditor::Items() const {
  QStringList items;
  for (int i = 0; i < lbItems->count(); ++i) items << lbItems->item(i)->text();
  return items;
}

void TwinListEditor::UpdateActions() {
  const bool selected = !lbItems->selectedItems().isEmpty();
  actnRenameItem->setEnabled(selected);
  actnRemoveItem->setEnabled(selected);
  actnMoveUp->setEnabled(selected);
  actnMoveDown->setEnabled(selected);
}

int TwinListEditor::ItemToActOn() {
  const QList<QListWidgetItem*> selected = lbItems->selectedItems();
  if (selected.isEmpty()) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("No item selected. Select an item first."), mtError, {mbOK}, -1);
    return -1;
  }
  return lbItems->row(selected.first());
}

void TwinListEditor::actnAddItemExecute() {
  QString name;
  if (!FSvcUserNotification ||
      !FSvcUserNotification->SelectQuery(XqvTr("Item name"), XqvTr("Enter a name for the new item"), {}, name, true,
                                         nullptr))
    name.clear();  // a cancelled box answers empty
  name = TrimmedName(name);
  if (name.isEmpty()) name = Format(QStringLiteral("%s %d"), {XqvTr("Item"), lbItems->count() + 1});
  lbItems->addItem(name);
  lbItems->setCurrentRow(lbItems->count() - 1);
}

void TwinListEditor::actnRenameItemExecute() {
  const int row = ItemToActOn();
  if (row < 0) return;
  QListWidgetItem* item = lbItems->item(row);
  QString name = item->text();
  if (!FSvcUserNotification ||
      !FSvcUserNotification->SelectQuery(XqvTr("Item name"), XqvTr("Enter a new name for this item"), {}, name, true,
                                         nullptr))
    return;
  name = TrimmedName(name);
  if (!name.isEmpty()) item->setText(name);
}

void TwinListEditor::actnRemoveItemExecute() {
  const int row = ItemToActOn();
  if (row < 0) return;
  delete lbItems->takeItem(row);
  UpdateActions();
}

void TwinListEditor::Swap(int aRow, int aOther) {
  QListWidgetItem* item = lbItems->takeItem(aRow);
  lbItems->insertItem(aOther, item);
  lbItems->setCurrentRow(aOther);
}

void TwinListEditor::actnMoveUpExecute() {
  const int row = ItemToActOn();
  if (row > 0) Swap(row, row - 1);
}

void TwinListEditor::actnMoveDownExecute() {
  const int row = ItemToActOn();
  if (row >= 0 && row < lbItems->count() - 1) Swap(row, row + 1);
}
