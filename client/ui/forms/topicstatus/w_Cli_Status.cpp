/*
 * Lists the project's topic statuses in a grid where they can be added, renamed, recoloured,
 * reordered and deleted, and writes the result to XqvStatus when OK is pressed. The model holds
 * id, caption, order and colour, and the view's proxy sorts by the hidden order column, so a move
 * swaps two order numbers while the source rows stay put. Methods that take a row number expect a
 * source row, not a position in the view. Added rows carry a provisional id and deleted ids wait
 * in FDeletedIdList until done calls ApplyChanges; a cancel leaves the project untouched.
 */
#include "w_Cli_Status.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Application.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Ui.ToolBar.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Status.h"

namespace {

// Holds the colour as a number. The display role has only its hexadecimal text, so code that needs
// the value must read this role.
constexpr int kColorRole = Qt::UserRole + 10;
// Marks rows that do not exist in the project yet; ApplyChanges creates a status for each id that
// starts with it.
const QString kNewPrefix = QStringLiteral("new-");

QColor ToQColor(TColor aColor) {
  return QColor(XqvColorRed(aColor), XqvColorGreen(aColor), XqvColorBlue(aColor));
}
TColor FromQColor(const QColor& aColor) {
  // Packs red lowest and drops the alpha: red 255, green 128, blue 0 gives 0x0080FF.
  return TColor(aColor.red()) | (TColor(aColor.green()) << 8) | (TColor(aColor.blue()) << 16);
}

QIcon Swatch(TColor aColor) {
  QPixmap p(14, 14);
  p.fill(ToQColor(aColor));
  QPainter painter(&p);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  // Qt draws an outline one pixel wider and higher than the given size, so 13 reaches the last
  // pixel of the 14 pixel square.
  painter.drawRect(0, 0, 13, 13);
  return QIcon(p);
}

// The edit of a new status: Enter adds (when Add is enabled) and goes no
// further, so that it never reaches the dialog's default button.
class TStatusEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // Not owned; the form sets it after creating the edit, and while it is null Enter is swallowed
  // without effect.
  QAction* AddAction = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* aEvent) override {
    if (aEvent->key() == Qt::Key_Return || aEvent->key() == Qt::Key_Enter) {
      if (AddAction) {
        // The state is worked out from the text at the moment of the key press, so a blank text
        // adds nothing.
        AddAction->setEnabled(!text().trimmed().isEmpty());
        if (AddAction->isEnabled()) AddAction->trigger();
      }
      aEvent->accept();
      return;
    }
    QLineEdit::keyPressEvent(aEvent);
  }
};

// The colour editor of one cell: the HTML 4 colours (values in
// hexadecimal) and a button that opens the full colour dialog.
class TColorEditor : public QWidget {
 public:
  explicit TColorEditor(QWidget* aParent) : QWidget(aParent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FCombo = new QComboBox(this);
    FCombo->setObjectName(QStringLiteral("cmbColor"));
    for (const TXqvHtmlColor& c : XqvHtml4Colors())
      FCombo->addItem(Swatch(c.Color), QStringLiteral("%1 (%2)").arg(QLatin1String(c.Name), XqvColorToHex(c.Color)),
                      QVariant::fromValue(uint(c.Color)));
    row->addWidget(FCombo, 1);
    FMore = new QToolButton(this);
    FMore->setObjectName(QStringLiteral("btnColorDialog"));
    FMore->setText(QStringLiteral("..."));
    row->addWidget(FMore);
    setFocusProxy(FCombo);
    // activated fires for a choice by the user and not for setCurrentIndex, so SetColor can
    // preselect an entry without committing the edit.
    QObject::connect(FCombo, &QComboBox::activated, this, [this](int anIndex) {
      FColor = TColor(FCombo->itemData(anIndex).toUInt());
      Committed();
    });
    QObject::connect(FMore, &QToolButton::clicked, this, [this] {
      // Starts from FColor, the colour of the cell, and a cancelled dialog commits nothing, so the
      // cell editor stays open.
      QColorDialog dialog(ToQColor(FColor), this);
      dialog.setOption(QColorDialog::DontUseNativeDialog, true);
      if (dialog.exec() != QDialog::Accepted) return;
      FColor = FromQColor(dialog.selectedColor());
      Committed();
    });
  }
  TColor Color() const { return FColor; }
  void SetColor(TColor aColor) {
    // Kept apart from the combo box because the colour dialog starts from it and Color returns it,
    // whether or not the list has that colour.
    FColor = aColor;
    int found = -1;
    for (int i = 0; i < FCombo->count(); ++i)
      if (TColor(FCombo->itemData(i).toUInt()) == aColor) found = i;
    // An unlisted colour gets an entry of its own at the top, so index 0 becomes the one to
    // select. A second call with the same colour finds that entry and adds no other.
    if (found < 0) {
      // A colour outside the list shows as its value, first.
      FCombo->insertItem(0, Swatch(aColor), XqvColorToHex(aColor), QVariant::fromValue(uint(aColor)));
      found = 0;
    }
    FCombo->setCurrentIndex(found);
  }
  // Must be set before the user can choose anything, since calling an empty std::function throws;
  // createEditor does so right after construction.
  std::function<void()> Committed;

 private:
  QComboBox* FCombo = nullptr;
  QToolButton* FMore = nullptr;
  TColor FColor = 0;
};

// Edits a colour cell with a TColorEditor and hands the result to the form instead of the model,
// because SetRowColor keeps number, text and swatch in step.
class TColorDelegate : public QStyledItemDelegate {
 public:
  TColorDelegate(TwinStatus& aForm, QObject* aParent) : QStyledItemDelegate(aParent), FForm(aForm) {}
  QWidget* createEditor(QWidget* aParent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* editor = new TColorEditor(aParent);
    // A choice ends the edit at once. commitData has to come first, as it makes the view call
    // setModelData while the editor is still open. The const_cast is needed because createEditor
    // is const and the signals are not.
    editor->Committed = [this, editor] {
      auto* self = const_cast<TColorDelegate*>(this);
      Q_EMIT self->commitData(editor);
      Q_EMIT self->closeEditor(editor);
    };
    return editor;
  }
  void setEditorData(QWidget* anEditor, const QModelIndex& anIndex) const override {
    static_cast<TColorEditor*>(anEditor)->SetColor(TColor(anIndex.data(kColorRole).toUInt()));
  }
  void setModelData(QWidget* anEditor, QAbstractItemModel* aModel, const QModelIndex& anIndex) const override {
    (void)aModel;
    // The view hands over proxy indexes, whose row is the place on screen. A status in source row
    // 3 that is displayed first arrives as row 0 and would recolour the wrong status if it were
    // not mapped.
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(anIndex.model());
    const QModelIndex source = proxy ? proxy->mapToSource(anIndex) : anIndex;
    if (FForm.ColorEditable(source.row())) FForm.SetRowColor(source.row(), static_cast<TColorEditor*>(anEditor)->Color());
  }
  void updateEditorGeometry(QWidget* anEditor, const QStyleOptionViewItem& anOption, const QModelIndex&) const override {
    anEditor->setGeometry(anOption.rect);
  }

 private:
  TwinStatus& FForm;
};

// The order column compares as numbers: an empty or non-numeric value
// counts as 0.
int OrderValue(const QVariant& aValue) {
  // Surrounding blanks are ignored: " 7 " gives 7, while "abc" and an empty text give 0.
  bool ok = false;
  const int v = aValue.toString().trimmed().toInt(&ok);
  return ok ? v : 0;
}

}  // namespace

const QList<TXqvHtmlColor>& XqvHtml4Colors() {
  // The program's colour notation: red in the low byte, blue in the high.
  static const QList<TXqvHtmlColor> colors = {
      {"Black", 0x000000},  {"Silver", 0xC0C0C0}, {"Gray", 0x808080},   {"White", 0xFFFFFF},
      {"Maroon", 0x000080}, {"Red", 0x0000FF},    {"Purple", 0x800080}, {"Fuchsia", 0xFF00FF},
      {"Green", 0x008000},  {"Lime", 0x00FF00},   {"Olive", 0x008080},  {"Yellow", 0x00FFFF},
      {"Navy", 0x800000},   {"Blue", 0xFF0000},   {"Teal", 0x808000},   {"Aqua", 0xFFFF00},
  };
  return colors;
}

TwinStatus::TwinStatus(QWidget* aParent) : TXqvForm(aParent) {
  // TryResolve may leave a pointer empty, so the grid setup and the event calls test theirs first.
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcDevExpress = c.TryResolve<IXqvCliServiceDevExpress>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("winStatus"));
  setWindowTitle(XqvTr("Manage statuses"));
  resize(480, 520);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Define available statuses"),
                                        XqvTr("Add, remove and setup topic statuses"), 252, header);
  lblTitle = header.Title;
  lblSubtitle = header.Subtitle;
  imgHeader = header.Image;
  const TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  // Creates one action, stores it in the given member and ties it to an execute method; an image
  // of -1 means no icon. The inner lambda copies the method pointer because it runs long after
  // this call has returned.
  auto action = [&](QAction*& anAction, const char* aName, const char* aCaption, int anImage,
                    void (TwinStatus::*anExecute)()) {
    anAction = new QAction(XqvTr(aCaption), this);
    anAction->setObjectName(QLatin1String(aName));
    if (small && anImage >= 0) anAction->setIcon(small->Icon(anImage));
    connect(anAction, &QAction::triggered, this, [this, anExecute] { (this->*anExecute)(); });
  };
  action(actnAddStatus, "actnAddStatus", "Add", -1, &TwinStatus::actnAddStatusExecute);
  actnAddStatus->setToolTip(XqvTr("Create a new status"));
  action(actnMoveStatusUp, "actnMoveStatusUp", "Move up", 17, &TwinStatus::actnMoveStatusUpExecute);
  action(actnMoveStatusDown, "actnMoveStatusDown", "Move down", 20, &TwinStatus::actnMoveStatusDownExecute);
  action(actnDeleteStatus, "actnDeleteStatus", "Delete", 27, &TwinStatus::actnDeleteStatusExecute);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(10, 10, 10, 6);
  body->setSpacing(8);
  root->addLayout(body, 1);

  auto* grpCreate = new QGroupBox(XqvTr("Create status"), this);
  grpCreate->setObjectName(QStringLiteral("grpCreate"));
  auto* createRow = new QHBoxLayout(grpCreate);
  auto* edit = new TStatusEdit(grpCreate);
  // Enter in the edit triggers this action, which is why the actions are created before the edit.
  edit->AddAction = actnAddStatus;
  edStatus = edit;
  edStatus->setObjectName(QStringLiteral("edStatus"));
  createRow->addWidget(edStatus, 1);
  btnAddStatus = new QToolButton(grpCreate);
  btnAddStatus->setObjectName(QStringLiteral("btnAddStatus"));
  btnAddStatus->setDefaultAction(actnAddStatus);
  btnAddStatus->setToolButtonStyle(Qt::ToolButtonTextOnly);
  createRow->addWidget(btnAddStatus);
  body->addWidget(grpCreate);

  auto* grpList = new QGroupBox(XqvTr("Available statuses"), this);
  grpList->setObjectName(QStringLiteral("grpAvailable"));
  auto* listColumn = new QVBoxLayout(grpList);
  barStatus = XqvNewFixedToolBar(grpList, QStringLiteral("barStatus"));
  barStatus->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  barStatus->addAction(actnMoveStatusUp);
  barStatus->addAction(actnMoveStatusDown);
  barStatus->addSeparator();
  barStatus->addAction(actnDeleteStatus);
  // Drops the four letters "actn" from the action's name: actnMoveStatusUp gives the button name
  // btnMoveStatusUp.
  for (QAction* a : {actnMoveStatusUp, actnMoveStatusDown, actnDeleteStatus})
    if (QWidget* b = barStatus->widgetForAction(a)) b->setObjectName(QStringLiteral("btn") + a->objectName().mid(4));
  listColumn->addWidget(barStatus);

  // The four columns must keep the order of the col constants and of the items that AppendRow puts
  // in a row.
  FModel = new QStandardItemModel(0, 4, this);
  // The first and third captions are not translated because those columns are hidden below.
  FModel->setHorizontalHeaderLabels({QStringLiteral("idstatus"), XqvTr("Caption"), QStringLiteral("order"), XqvTr("Color")});
  grdStatus = new TXqvGridView(grpList);
  grdStatus->setObjectName(QStringLiteral("grdStatus"));
  grdStatus->SetSourceModel(FModel);
  grdStatus->SetIdColumn(colIdstatus);
  grdStatus->SetMultiSelect(true);
  grdStatus->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
  // A Qt view does not take ownership of its delegate, so the grid is passed as parent to have it
  // deleted along.
  grdStatus->setItemDelegateForColumn(colColor, new TColorDelegate(*this, grdStatus));
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_GridView(grdStatus);
  // Users neither sort, move nor filter columns: the view is sorted by
  // order, always.
  QHeaderView* h = grdStatus->horizontalHeader();
  h->setSectionsMovable(false);
  h->setSectionsClickable(false);
  h->setSortIndicatorShown(false);
  grdStatus->setSortingEnabled(false);
  // With dynamic sorting the proxy moves a row as soon as its order value changes; MoveFocused and
  // AppendRow rely on it and never sort themselves.
  grdStatus->FindProxy()->setDynamicSortFilter(true);
  grdStatus->FindProxy()->sort(colOrder, Qt::AscendingOrder);
  grdStatus->setColumnHidden(colIdstatus, true);
  grdStatus->setColumnHidden(colOrder, true);
  h->setSectionResizeMode(colCaption, QHeaderView::Stretch);
  h->setStretchLastSection(false);
  h->resizeSection(colColor, 150);
  listColumn->addWidget(grdStatus, 1);
  body->addWidget(grpList, 1);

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
  root->addWidget(XqvHorizontalRule(this, QStringLiteral("bvlSeparBottom")));
  root->addWidget(pnlFooter);
  connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

  connect(edStatus, &QLineEdit::textChanged, this, &TwinStatus::UpdateActions);
  // These connections belong to the selection model the view has now. Setting another model on a
  // Qt view replaces that object, so they have to come after the grid has its model.
  connect(grdStatus->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TwinStatus::UpdateActions);
  connect(grdStatus->selectionModel(), &QItemSelectionModel::currentChanged, this, &TwinStatus::UpdateActions);
  connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TwinStatus::UpdateActions);

  // Centred on the main window when there is one.
  if (FSvcEvents) {
    TXqvUiObject main;
    FSvcEvents->OnUIControlNeeded().Invoke(uiMainForm, main);
    // The cast gives null when no widget was supplied, and the popup parent is then left alone.
    if (auto* w = qobject_cast<QWidget*>(main.ObjectInstance)) SetPopupParent(w);
  }
  LoadStatusList();
  // The empty edit has not emitted a change yet, so this call is what disables Add at the start.
  UpdateActions();
}

TwinStatus::~TwinStatus() = default;

void TwinStatus::AppendRow(const QString& anId, const QString& aCaption, TColor aColor, int anOrder) {
  QList<QStandardItem*> row;
  auto* id = new QStandardItem(anId);
  id->setEditable(false);
  auto* caption = new QStandardItem(aCaption);
  auto* order = new QStandardItem;
  // Stored as a number and not as text, since as text 10 would sort before 2.
  order->setData(anOrder, Qt::EditRole);
  order->setEditable(false);
  auto* color = new QStandardItem;
  row << id << caption << order << color;
  FModel->appendRow(row);
  // Comes after appendRow because SetRowColor looks up the cell and the id through the model. The
  // new row is the last source row wherever the proxy displays it.
  SetRowColor(FModel->rowCount() - 1, aColor);
}

void TwinStatus::LoadStatusList() {
  // The stored orders need not follow each other: the grid numbers the
  // rows 0, 1, 2 ... in list order.
  const bool updates = grdStatus->updatesEnabled();
  grdStatus->setUpdatesEnabled(false);
  // Restores the earlier update state on every way out, including the early return below and an
  // exception, and leaves updates off if the caller had switched them off.
  struct TResume {
    TXqvGridView* G;
    bool U;
    ~TResume() { G->setUpdatesEnabled(U); }
  } resume{grdStatus, updates};
  // Emptied before XqvStatus is tested, so that without it the grid shows no stale rows.
  FModel->removeRows(0, FModel->rowCount());
  if (!XqvStatus) return;
  const TXqvStatusInfoArray list = XqvStatus->GetStatusList();
  for (int i = 0; i < list.size(); ++i) AppendRow(list[i].Id, list[i].Caption, TColor(list[i].Color), i);
}

bool TwinStatus::IsBuiltInRow(int aSourceRow) const {
  const QString id = FModel->index(aSourceRow, colIdstatus).data().toString();
  // A row without an id counts as built-in and is thereby kept from deletion and recolouring.
  // Added rows are not affected, as their id starts with kNewPrefix.
  return id.isEmpty() || XqvSameTextAscii(id, QLatin1String(XqvBuiltInStatusId));
}

bool TwinStatus::ColorEditable(int aSourceRow) const { return !IsBuiltInRow(aSourceRow); }

// Sets the colour of any row, the built-in one included, because loading goes through here too.
// Refusing a user's change is up to the cell's editable flag and the delegate's ColorEditable
// test.
void TwinStatus::SetRowColor(int aSourceRow, TColor aColor) {
  QStandardItem* item = FModel->item(aSourceRow, colColor);
  if (!item) return;
  item->setData(QVariant::fromValue(uint(aColor)), kColorRole);
  item->setData(XqvColorToHex(aColor), Qt::DisplayRole);
  item->setData(Swatch(aColor), Qt::DecorationRole);
  // The built-in status keeps its colour: its cell is never edited.
  item->setEditable(ColorEditable(aSourceRow));
}

int TwinStatus::OrderOf(int aSourceRow) const { return OrderValue(FModel->index(aSourceRow, colOrder).data()); }

void TwinStatus::SetOrder(int aSourceRow, int anOrder) {
  // Going through the model emits dataChanged, which makes the proxy place the row again.
  FModel->setData(FModel->index(aSourceRow, colOrder), anOrder, Qt::EditRole);
}

QList<int> TwinStatus::SortedSourceRows() const {
  // Every row, also those a find would hide from the view.
  QList<int> rows;
  for (int r = 0; r < FModel->rowCount(); ++r) rows.append(r);
  // A stable sort keeps rows with equal order values in source order, so the result is the same
  // from call to call.
  std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) { return OrderOf(a) < OrderOf(b); });
  return rows;
}

// A snapshot in display order that reads the model, so unsaved additions, moves and colours are
// included.
QList<TwinStatus::TRow> TwinStatus::Rows() const {
  QList<TRow> rows;
  for (const int s : SortedSourceRows()) {
    rows.append({FModel->index(s, colIdstatus).data().toString(), FModel->index(s, colCaption).data().toString(),
                 OrderOf(s), TColor(FModel->index(s, colColor).data(kColorRole).toUInt())});
  }
  return rows;
}

void TwinStatus::UpdateActions() {
  actnAddStatus->setEnabled(!edStatus->text().trimmed().isEmpty());
  // Moving depends on a selection and deleting on the focused row. The move actions stay enabled
  // on the first and last row, where MoveFocused does nothing.
  const bool selected = grdStatus->selectionModel() && grdStatus->selectionModel()->hasSelection();
  actnMoveStatusUp->setEnabled(selected);
  actnMoveStatusDown->setEnabled(selected);
  const QModelIndex focused = grdStatus->FocusedSourceIndex();
  actnDeleteStatus->setEnabled(focused.isValid() && !IsBuiltInRow(focused.row()));
}

void TwinStatus::actnAddStatusExecute() {
  if (edStatus->text().trimmed().isEmpty()) return;
  {
    const bool updates = grdStatus->updatesEnabled();
    grdStatus->setUpdatesEnabled(false);
    // Starting at -1 gives the first status of an empty grid order 0. With orders 0, 1 and 4, as a
    // deletion may leave them, the new row gets 5 and so comes last.
    int order = -1;
    for (int r = 0; r < FModel->rowCount(); ++r) order = qMax(order, OrderOf(r));
    QRandomGenerator* random = QRandomGenerator::global();
    // bounded(256) yields 0 to 255, one value for each byte of the colour.
    const TColor color = TColor(random->bounded(256)) | (TColor(random->bounded(256)) << 8) |
                         (TColor(random->bounded(256)) << 16);
    // Trimming serves only the test for blank text; the caption keeps its outer spaces.
    AppendRow(kNewPrefix + NewCompactId(), edStatus->text(), color, order + 1);
    grdStatus->setUpdatesEnabled(updates);
  }
  // The new row is the focused one, so that it moves at once.
  const QModelIndex added = grdStatus->FindProxy()->mapFromSource(FModel->index(FModel->rowCount() - 1, colCaption));
  grdStatus->selectionModel()->setCurrentIndex(added, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  edStatus->clear();
  edStatus->setFocus();
  UpdateActions();
}

// Moves the focused row one place by swapping order values with its neighbour in display order.
// With A 0, B 1 and C 2, moving C up finds B, gives C 1 and B 2, and the list reads A, C, B.
void TwinStatus::MoveFocused(int aDirection) {
  const QModelIndex focused = grdStatus->FocusedSourceIndex();
  if (!focused.isValid()) return;
  const QList<int> rows = SortedSourceRows();
  const int mine = focused.row();
  const int at = int(rows.indexOf(mine)) + aDirection;
  // The first row moved up gives -1 and the last moved down gives the row count; both leave the
  // order as it is.
  if (at < 0 || at >= rows.size()) return;
  const int other = rows[at];
  // Both values are read before either is written, or the second write would only copy the first
  // back.
  const int myOrder = OrderOf(mine);
  const int otherOrder = OrderOf(other);
  // Between the two writes both rows have the same order value, and this keeps that state from
  // being painted.
  grdStatus->setUpdatesEnabled(false);
  SetOrder(mine, otherOrder);
  SetOrder(other, myOrder);
  grdStatus->setUpdatesEnabled(true);
  // The same row keeps the focus (and the selection) at its new place.
  const QModelIndex again = FModel->index(mine, colCaption);
  grdStatus->selectionModel()->setCurrentIndex(grdStatus->FindProxy()->mapFromSource(again),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  UpdateActions();
}

void TwinStatus::actnMoveStatusUpExecute() { MoveFocused(-1); }

void TwinStatus::actnMoveStatusDownExecute() { MoveFocused(1); }

void TwinStatus::actnDeleteStatusExecute() {
  const QModelIndex focused = grdStatus->FocusedSourceIndex();
  // The focused row decides whether anything happens at all: with the focus on the built-in status
  // nothing is deleted, even if other rows are selected.
  if (!focused.isValid() || IsBuiltInRow(focused.row())) return;
  // The built-in status (and a row without id) is never deleted, also when
  // it is among the selected rows.
  QList<int> rows;
  for (const QModelIndex& i : grdStatus->SelectedSourceRows())
    if (!IsBuiltInRow(i.row())) rows.append(i.row());
  // Without a deletable selected row the focused one is taken, which the test above has shown not
  // to be built-in.
  if (rows.isEmpty()) rows.append(focused.row());
  // Highest row first, because each removal shifts the rows below it: of 2 and 5, removing 5
  // leaves 2 in place, while the other way round 5 would have become 4. Sorting also puts
  // duplicates side by side, as std::unique needs.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (const int r : rows) {
    // The id has to be read before the row goes; the project itself is not touched until
    // ApplyChanges.
    FDeletedIdList.append(FModel->index(r, colIdstatus).data().toString());
    FModel->removeRow(r);
  }
  UpdateActions();
}

// Carries the grid over to XqvStatus between a begin and an end event: deletions first, then each
// row in display order with its caption, colour and place. There is no rollback, so what was
// written before an exception remains.
void TwinStatus::ApplyChanges() {
  if (!XqvStatus) return;
  if (FSvcEvents) FSvcEvents->OnStatusListBeginUpdate().Invoke();
  const auto end = [this] {
    if (FSvcEvents) FSvcEvents->OnStatusListEndUpdate().Invoke();
  };
  try {
    for (const QString& id : std::as_const(FDeletedIdList)) XqvStatus->DeleteStatus(id);
    // Reached only when every deletion went through, so that a second OK after a later failure
    // does not repeat them.
    FDeletedIdList.clear();
    // The display order first: setting the new ids must not move the walk.
    const QList<int> rows = SortedSourceRows();
    QString previous;
    for (const int s : std::as_const(rows)) {
      QString id = FModel->index(s, colIdstatus).data().toString();
      // A row without an id is treated like an added one and gets a status created for it.
      if (id.isEmpty()) id = kNewPrefix;
      if (id.startsWith(kNewPrefix, Qt::CaseInsensitive)) {
        id = XqvStatus->CreateStatus();
        // The real id replaces the provisional one at once. If a later call throws and OK is
        // pressed again, this row is updated and not created a second time.
        FModel->setData(FModel->index(s, colIdstatus), id);
      }
      XqvStatus->SetStatusCaption(id, FModel->index(s, colCaption).data().toString());
      XqvStatus->SetStatusColor(id, int(FModel->index(s, colColor).data(kColorRole).toUInt()));
      // The order is rebuilt as a chain, not from the order numbers: for A, B, C, A is moved
      // first, B after A and C after B. Gaps in the numbers therefore do not matter.
      if (previous.isEmpty())
        XqvStatus->MoveStatusFirst(id);
      else
        XqvStatus->MoveStatusAfter(id, previous);
      previous = id;
    }
  } catch (...) {
    try {
      // The end event is sent on failure too, so that each begin gets its end.
      end();
    } catch (...) {
      // The first failure is the one to report.
    }
    // Rethrows the exception from the try block above; one thrown by end has already been handled
    // in the inner block.
    throw;
  }
  end();
}

void TwinStatus::done(int aResult) {
  // Only an OK on a visible dialog writes anything; any other result, or an OK while hidden, goes
  // straight to the base class.
  if (aResult == mrOk && isVisible()) {
    try {
      ApplyChanges();
    } catch (...) {
      // Reported by the program's handler; the dialog stays open with what
      // it shows (the changes made so far stay in the project's tables).
      XqvHandleApplicationException(QStringLiteral("TwinStatus.FormCloseQuery"));
      return;
    }
  }
  TXqvForm::done(aResult);
}
