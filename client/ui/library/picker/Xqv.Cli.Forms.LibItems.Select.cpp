/*
 * Shows a modal grid of library items and returns the id of the chosen one. SelectLibraryItem
 * fills FModel for one kind, runs the dialog and then reads the selection back as an id. The grid
 * shows a sorted, searchable view over FModel, so a row number on screen need not be the row
 * number in the model, and the choice is read through source rows. FormShow selects the top row
 * before the user acts.
 */
#include "Xqv.Cli.Forms.LibItems.Select.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_LibraryItems.h"

TwinLibItemSelect::TwinLibItemSelect(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winLibItemSelect"));
  setWindowTitle(XqvTr("Select library item"));
  resize(420, 480);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Select library item"),
                                        XqvTr("Choose a library item to use."), 22, header);
  FModel = new QStandardItemModel(0, 3, this);
  FModel->setHorizontalHeaderLabels({XqvTr("Icon"), XqvTr("Caption"), XqvTr("Id")});

  grdLibItems = new TXqvGridView(this);
  grdLibItems->setObjectName(QStringLiteral("grdLibItems"));
  if (const auto devex = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    devex->SetupCommonProperties_GridView(grdLibItems);
  grdLibItems->SetSourceModel(FModel);
  grdLibItems->SetIdColumn(grdLibItemsTableView1ColId);
  grdLibItems->SetCaseInsensitive(true);
  grdLibItems->FindProxy()->SetSearchColumns({grdLibItemsTableView1ColCaption});
  grdLibItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdLibItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdLibItems->setShowGrid(false);
  grdLibItems->verticalHeader()->hide();
  grdLibItems->setSortingEnabled(true);
  grdLibItems->sortByColumn(grdLibItemsTableView1ColCaption, Qt::AscendingOrder);
  QHeaderView* columns = grdLibItems->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  // This has to follow the call for all sections, which would otherwise put the caption column
  // back to Interactive.
  columns->setSectionResizeMode(grdLibItemsTableView1ColCaption, QHeaderView::Stretch);
  grdLibItems->setColumnWidth(grdLibItemsTableView1ColIcon, 44);
  root->addWidget(grdLibItems, 1);
  // Escaping keeps the angle brackets visible, since rich text would take the raw message for a
  // tag. The label is a child of the viewport and sits in no layout, so it is positioned and sized
  // by hand.
  lblNoItems = new QLabel(XqvTr("<No items of this kind in the library>").toHtmlEscaped(), grdLibItems->viewport());
  lblNoItems->setObjectName(QStringLiteral("lblNoItems"));
  lblNoItems->setTextFormat(Qt::RichText);
  lblNoItems->setEnabled(false);
  lblNoItems->move(8, 8);

  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  btnOK = footer.Buttons.at(0);
  btnCancel = footer.Buttons.at(1);
  connect(grdLibItems, &QAbstractItemView::doubleClicked, this, [this] { done(mrOk); });
}

TwinLibItemSelect::~TwinLibItemSelect() = default;

void TwinLibItemSelect::Fill(int anItemKind) {
  grdLibItems->setUpdatesEnabled(false);
  FModel->removeRows(0, FModel->rowCount());
  grdLibItems->SetFindText(QString());
  grdLibItems->HideFindPanel();
  const TXqvLibraryItemsInfoArray items =
      XqvLibraryItems ? XqvLibraryItems->GetItemList({anItemKind}) : TXqvLibraryItemsInfoArray();
  TXqvImageList* icons = XqvProgramImageList(TXqvImageListKind::Library);
  for (const TXqvLibraryItemsInfo& info : items) {
    auto* icon = new QStandardItem;
    icon->setData(info.Kind, Qt::UserRole);
    // The kind doubles as the index into the image list. With 12 images, kinds 0 to 11 get an
    // icon, while -1 or 12 leaves the cell without one and the row is still listed.
    if (icons && info.Kind >= 0 && info.Kind < icons->Count()) icon->setIcon(icons->Icon(info.Kind));
    FModel->appendRow({icon, new QStandardItem(info.Caption), new QStandardItem(info.Id)});
  }
  grdLibItems->sortByColumn(grdLibItemsTableView1ColCaption, Qt::AscendingOrder);
  grdLibItems->clearSelection();
  // Counts the model's rows, so the label tells that the kind has no items, not that a search
  // found none.
  lblNoItems->setVisible(FModel->rowCount() == 0);
  lblNoItems->adjustSize();
  grdLibItems->setUpdatesEnabled(true);
}

// Cancelling and confirming without a selected row both give an empty string, so a caller cannot
// tell them apart.
QString TwinLibItemSelect::SelectLibraryItem(int anItemKind) {
  Fill(anItemKind);
  if (ShowModal() != mrOk) return QString();
  return Chosen();
}

QString TwinLibItemSelect::Chosen() const {
  const QModelIndexList rows = grdLibItems->SelectedSourceRows();
  if (rows.isEmpty()) return QString();
  // The row is already a model row, so it can index FModel directly whatever the sort order.
  return FModel->item(rows.first().row(), grdLibItemsTableView1ColId)->text();
}

void TwinLibItemSelect::FormShow() {
  grdLibItems->setFocus();
  // The first row (by caption) is ready to be taken with Enter.
  const QModelIndex first = grdLibItems->model()->index(0, grdLibItemsTableView1ColCaption);
  // An empty grid has no valid first index; nothing is selected then and OK yields an empty id.
  if (first.isValid())
    grdLibItems->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void RegisterFormLibItemSelect(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormLibItemSelect, TwinLibItemSelect>(aContainer);
}
