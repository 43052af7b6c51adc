/*
 * Runs a modal dialog that lists the checkpoints of a rich-text document and lets the author add
 * one, delete one or jump to one. EditAnchors records where the caret stands, fills the grid and
 * proposes a name; adding uses that recorded place, while deleting and jumping use the focused
 * row. A row holds an item number and the address of its container, and FocusedRecord checks that
 * address against the document before a command uses it. The document is the source of the list,
 * so a deletion is followed by a complete refill. Adding and jumping close the dialog, deleting
 * leaves it open.
 */
#include "Xqv.Cli.Forms.Anchors.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.SysUtils.h"

namespace {

constexpr int kMaxAnchorNameLength = 43;

// The tests are Unicode ones, so accented and non-Latin letters count as letters too. A digit is a
// name character but cannot start a name made by MakeValidAnchorName.
bool IsNameChar(QChar c) { return c == QLatin1Char('_') || c.isLetterOrNumber(); }
bool CanStartName(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }

QString InvalidNameText() {
  return XqvTr("Anchor name is not valid. It can only contain alpha-numeric characters and underscores.");
}

}  // namespace

TwinAnchors::TwinAnchors(QWidget* aParent) : TXqvEditorDialog(aParent) {
  setObjectName(QStringLiteral("winAnchors"));
  setWindowTitle(XqvTr("Manage anchors"));
  resize(420, 480);
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Review and manage anchors"),
                                        XqvTr("Review and manage anchors in the current document"), 82, header);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(9, 9, 9, 9);
  root->addLayout(body, 1);

  // ---- add
  auto* add = new QGroupBox(XqvTr("Add anchor"), this);
  auto* addLine = new QHBoxLayout(add);
  addLine->addWidget(new QLabel(XqvTr("Anchor name:"), add));
  edAnchorName = new QLineEdit(add);
  edAnchorName->setObjectName(QStringLiteral("edAnchorName"));
  actnNameError = edAnchorName->addAction(style()->standardIcon(QStyle::SP_MessageBoxCritical),
                                          QLineEdit::TrailingPosition);
  actnNameError->setObjectName(QStringLiteral("actnNameError"));
  actnNameError->setToolTip(InvalidNameText());
  actnNameError->setVisible(false);
  addLine->addWidget(edAnchorName, 1);
  actnAddAnchor = new QAction(XqvTr("Add"), this);
  actnAddAnchor->setObjectName(QStringLiteral("actnAddAnchor"));
  btnAddAnchor = new QPushButton(actnAddAnchor->text(), add);
  btnAddAnchor->setObjectName(QStringLiteral("btnAddAnchor"));
  // In a Qt dialog an auto-default button is pressed by Enter. Without this, Enter in the name box
  // could add the anchor instead of just checking the name.
  btnAddAnchor->setAutoDefault(false);
  connect(btnAddAnchor, &QPushButton::clicked, actnAddAnchor, &QAction::trigger);
  // The button is a plain QPushButton that does not follow an action by itself, so clicks are
  // passed to the action and the enabled state is copied back.
  connect(actnAddAnchor, &QAction::changed, btnAddAnchor, [this] { btnAddAnchor->setEnabled(actnAddAnchor->isEnabled()); });
  addLine->addWidget(btnAddAnchor);
  body->addWidget(add);
  connect(edAnchorName, &QLineEdit::textChanged, this, [this] {
    CheckName();
    UpdateActions();
  });
  connect(edAnchorName, &QLineEdit::returnPressed, this, [this] { CheckName(); });
  connect(actnAddAnchor, &QAction::triggered, this, [this] { actnAddAnchorExecute(); });

  // ---- toolbar
  auto* bar = new QHBoxLayout();
  bar->addWidget(new QLabel(XqvTr("Manage anchors"), this));
  const auto button = [&](QAction* anAction, const char* aName) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(aName));
    b->setDefaultAction(anAction);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(b);
    return b;
  };
  const auto action = [&](const char* aName, const QString& aCaption, int aSmallImage) {
    auto* a = new QAction(aCaption, this);
    a->setObjectName(QLatin1String(aName));
    // A negative index means no icon, as for sorting by name. The image list itself may also be
    // absent, and the action then shows its caption alone.
    if (TXqvImageList* small = aSmallImage >= 0 ? XqvProgramImageList(TXqvImageListKind::Small) : nullptr)
      a->setIcon(small->Icon(aSmallImage));
    return a;
  };
  actnGotoAnchor = action("actnGotoAnchor", XqvTr("Go to anchor"), 14);
  actnDeleteAnchor = action("actnDeleteAnchor", XqvTr("Delete anchor"), 27);
  actnSortByName = action("actnSortByName", XqvTr("Sort by name"), -1);
  actnSortByLocation = action("actnSortByLocation", XqvTr("Sort by location"), 109);
  // The group is exclusive, so checking one sort order unchecks the other.
  auto* sortGroup = new QActionGroup(this);
  for (QAction* a : {actnSortByName, actnSortByLocation}) {
    a->setCheckable(true);
    sortGroup->addAction(a);
  }
  actnSortByName->setChecked(true);
  btnGotoAnchor = button(actnGotoAnchor, "btnGotoAnchor");
  btnDeleteAnchor = button(actnDeleteAnchor, "btnDeleteAnchor");
  bar->addStretch(1);
  barBtnSortByName = button(actnSortByName, "barBtnSortByName");
  barBtnSortByLocation = button(actnSortByLocation, "barBtnSortByLocation");
  body->addLayout(bar);
  connect(actnGotoAnchor, &QAction::triggered, this, [this] { actnGotoAnchorExecute(); });
  connect(actnDeleteAnchor, &QAction::triggered, this, [this] { actnDeleteAnchorExecute(); });
  connect(actnSortByName, &QAction::triggered, this, [this] { SortBy(ColName); });
  connect(actnSortByLocation, &QAction::triggered, this, [this] { SortBy(ColItemNo); });

  // ---- grid
  FModel = new QStandardItemModel(0, 4, this);
  FModel->setHorizontalHeaderLabels({XqvTr("Icon"), XqvTr("Name"), QStringLiteral("ItemNo"), QStringLiteral("RVData")});
  grdAnchorsTableView1 = new TXqvGridView(this);
  grdAnchorsTableView1->setObjectName(QStringLiteral("grdAnchorsTableView1"));
  if (const auto devex = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    devex->SetupCommonProperties_GridView(grdAnchorsTableView1);
  grdAnchorsTableView1->SetSourceModel(FModel);
  grdAnchorsTableView1->SetIdColumn(ColName);
  grdAnchorsTableView1->SetCaseInsensitive(true);
  grdAnchorsTableView1->FindProxy()->SetSearchColumns({ColName});
  grdAnchorsTableView1->SetMultiSelect(false);
  grdAnchorsTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdAnchorsTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
  grdAnchorsTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdAnchorsTableView1->setShowGrid(false);
  grdAnchorsTableView1->SetHeaderVisible(false);
  grdAnchorsTableView1->verticalHeader()->hide();
  for (int c : {ColIcon, ColItemNo, ColRVData}) grdAnchorsTableView1->setColumnHidden(c, true);
  grdAnchorsTableView1->horizontalHeader()->setStretchLastSection(true);
  grdAnchorsTableView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  body->addWidget(grdAnchorsTableView1, 1);
  // The caption is escaped because the label shows rich text, where the angle brackets would be
  // read as a tag and the words would vanish. The label lies on the grid's viewport outside any
  // layout, so it is moved here and sized in FillGrid.
  lblNoAnchors = new QLabel(XqvTr("<No anchors in this editor>").toHtmlEscaped(), grdAnchorsTableView1->viewport());
  lblNoAnchors->setObjectName(QStringLiteral("lblNoAnchors"));
  lblNoAnchors->setTextFormat(Qt::RichText);
  lblNoAnchors->setAlignment(Qt::AlignCenter);
  lblNoAnchors->setEnabled(false);
  lblNoAnchors->move(8, 8);
  // Focusing a row copies its name into the box, replacing what was typed there. Code that moves
  // the focus must therefore read the box first, as actnAddAnchorExecute does. When no row is
  // focused the text stays as it is.
  connect(grdAnchorsTableView1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    const QModelIndex row = grdAnchorsTableView1->FocusedSourceIndex();
    if (row.isValid()) edAnchorName->setText(FModel->item(row.row(), ColName)->text());
    UpdateActions();
  });
  SortBy(ColName);

  const TXqvFooterPanel footer = XqvAddFooterPanel(this, root, {{"btnClose", XqvTr("Close"), mrClose, false}});
  btnClose = footer.Buttons.at(0);
  // Enter in the name box checks the name; it does not close the dialog.
  btnClose->setAutoDefault(false);
  UpdateActions();
}

// ---- names

QString TwinAnchors::MakeValidAnchorName(const QString& aText) {
  // Empty text stays empty and gets no prefix, which leaves the Add command disabled.
  if (aText.isEmpty()) return QString();
  QString name = aText;
  // Starts at 1 because the first character needs its own test. If it were replaced here, "-x"
  // would become "_x" and miss the prefix that it gets below.
  for (qsizetype i = 1; i < name.size(); ++i)
    if (!IsNameChar(name.at(i))) name[i] = QLatin1Char('_');
  // A first character that cannot start a name brings in the prefix: "1st-item" becomes
  // "bmk1st_item" and "-x" becomes "bmk_x".
  if (!CanStartName(name.at(0))) {
    if (!IsNameChar(name.at(0))) name[0] = QLatin1Char('_');
    name.prepend(QStringLiteral("bmk"));
  }
  // The cut comes last, so the prefix counts towards the limit: a digit followed by 42 letters
  // loses its last three letters.
  return name.left(kMaxAnchorNameLength);
}

bool TwinAnchors::IsValidAnchorName(const QString& aName) {
  if (aName.isEmpty()) return false;
  for (const QChar c : aName)
    if (!IsNameChar(c)) return false;
  return true;
}

void TwinAnchors::CheckName() {
  // An empty box shows no error mark although an empty name is not valid; the disabled Add command
  // covers that case.
  actnNameError->setVisible(!edAnchorName->text().isEmpty() && !IsValidAnchorName(edAnchorName->text()));
}

QString TwinAnchors::DefaultName() const {
  // Only a text item can propose a name. At a picture or a table, or without an editor, the box
  // starts empty.
  if (!FRVData || !FRVData->IsValidItemNo(FItemNo) || !FRVData->GetItem(FItemNo)->IsText()) return QString();
  const QString text = FRVData->GetItemText(FItemNo);
  const QString& delimiters = FEditor->Delimiters;
  // Offsets of a text item run from 1 (before the first character).
  const qsizetype caret = qBound(qsizetype(0), qsizetype(FOffset - 1), text.size());
  // Both ends start at the caret and move outwards to the nearest delimiter. With a space as
  // delimiter, "see intro here" and FOffset 7, caret is 6, from stops at 4 and to at 9, which
  // gives "intro". A caret with delimiters on both sides gives an empty name.
  qsizetype from = caret, to = caret;
  while (from > 0 && !delimiters.contains(text.at(from - 1))) --from;
  while (to < text.size() && !delimiters.contains(text.at(to))) ++to;
  return MakeValidAnchorName(text.mid(from, to - from));
}

// ---- the grid

void TwinAnchors::FillGrid() {
  // The old rows go first, so calling this again never doubles the list. Without an editor the
  // grid just ends up empty and the label appears.
  FModel->removeRows(0, FModel->rowCount());
  if (FEditor) {
    FEditor->RVData().IterateForward([this](TCustomRVData& aData, int anItemNo) {
      if (const TRVCheckpoint* cp = aData.GetItemCheckpoint(anItemNo)) {
        QList<QStandardItem*> row{new QStandardItem(), new QStandardItem(cp->Name), new QStandardItem(),
                                  new QStandardItem()};
        // Stored as a number, not as text, so that sorting by this column puts item 2 before item
        // 10.
        row[ColItemNo]->setData(anItemNo, Qt::DisplayRole);
        // The address is kept as a plain number and is not turned back into a pointer for use.
        // LiveData only compares it with containers it finds in the document.
        row[ColRVData]->setData(QVariant::fromValue<qulonglong>(quintptr(&aData)), Qt::DisplayRole);
        FModel->appendRow(row);
      }
      return true;
    });
  }
  lblNoAnchors->setVisible(FModel->rowCount() == 0);
  lblNoAnchors->adjustSize();
  UpdateActions();
}

QList<QPair<QString, int>> TwinAnchors::ShownAnchors() const {
  QList<QPair<QString, int>> shown;
  // Reads the view's model rather than FModel, so the result has the order and the filtering the
  // author sees. The item number can be read although its column is hidden.
  const QAbstractItemModel* view = grdAnchorsTableView1->model();
  for (int r = 0; r < view->rowCount(); ++r)
    shown.append({view->index(r, ColName).data().toString(), view->index(r, ColItemNo).data().toInt()});
  return shown;
}

bool TwinAnchors::FocusAnchor(const QString& aName) {
  // The match is exact, including case, unlike the duplicate test when adding. If no row matches,
  // the focus stays where it was.
  for (int r = 0; r < FModel->rowCount(); ++r)
    if (FModel->item(r, ColName)->text() == aName) {
      grdAnchorsTableView1->SetFocusedSourceIndex(FModel->index(r, ColName));
      grdAnchorsTableView1->SelectSourceIndex(FModel->index(r, ColName));
      return true;
    }
  return false;
}

void TwinAnchors::SortBy(TColumn aColumn) {
  grdAnchorsTableView1->FindProxy()->setSortRole(Qt::DisplayRole);
  grdAnchorsTableView1->FindProxy()->sort(aColumn, Qt::AscendingOrder);
  // Setting the check marks here keeps them right when the sort is called from code. It cannot
  // loop, because setChecked does not emit the triggered signal that calls this method.
  actnSortByName->setChecked(aColumn == ColName);
  actnSortByLocation->setChecked(aColumn == ColItemNo);
}

void TwinAnchors::UpdateActions() {
  // Any text enables Add, even an invalid name; the command itself then refuses it with a message.
  actnAddAnchor->setEnabled(!edAnchorName->text().isEmpty());
  btnAddAnchor->setEnabled(actnAddAnchor->isEnabled());
  const bool focused = grdAnchorsTableView1->FocusedSourceIndex().isValid();
  actnGotoAnchor->setEnabled(focused);
  actnDeleteAnchor->setEnabled(focused);
}

TCustomRVData* TwinAnchors::LiveData(quintptr aData) const {
  if (!FEditor || !aData) return nullptr;
  // A container is used only while the document still holds it.
  TCustomRVData* found = nullptr;
  // The main document is compared first because the walk below looks only at table cells and would
  // never find it.
  if (aData == quintptr(&FEditor->RVData())) return &FEditor->RVData();
  FEditor->RVData().IterateForward([&](TCustomRVData& aHolder, int anItemNo) {
    // Cells are the containers searched for, so items other than tables are passed over. The
    // result is the cell met in the walk, never the stored number cast to a pointer, so the
    // address of a deleted cell gives null.
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(aHolder.GetItem(anItemNo)))
      for (int r = 0; r < table->RowCount() && !found; ++r)
        for (int c = 0; c < table->ColCount() && !found; ++c)
          if (TRVTableCellData* cell = table->Cell(r, c); cell && quintptr(cell) == aData) found = cell;
    return !found;
  });
  return found;
}

// False means that no row is focused, that its container has left the document or that the item
// number is negative. The upper bound is not tested here: callers compare the number with
// ItemCount before using it.
bool TwinAnchors::FocusedRecord(TCustomRVData*& aData, int& anItemNo) const {
  const QModelIndex row = grdAnchorsTableView1->FocusedSourceIndex();
  if (!row.isValid()) return false;
  anItemNo = FModel->item(row.row(), ColItemNo)->data(Qt::DisplayRole).toInt();
  aData = LiveData(quintptr(FModel->item(row.row(), ColRVData)->data(Qt::DisplayRole).toULongLong()));
  return aData && anItemNo >= 0;
}

// ---- commands

int TwinAnchors::EditAnchors(TCustomRichViewEdit* anEditor) {
  FEditor = anEditor;
  FRVData = anEditor ? &anEditor->Editor().GetChosenData() : nullptr;
  // The path is kept beside the pointer because deletions in the dialog change the document. The
  // pointer serves DefaultName before the dialog runs, and the path is resolved again when an
  // anchor is added.
  FRVDataPath = anEditor ? anEditor->Editor().ChosenPath() : TRVDataPath();
  FItemNo = anEditor ? anEditor->Editor().CaretItemNo() : 0;
  FOffset = anEditor ? anEditor->Editor().CaretOffs() : 0;
  FillGrid();
  // Must follow FillGrid, since a change of the focused row while the grid is refilled could write
  // a row's name over the proposal.
  edAnchorName->setText(DefaultName());
  CheckName();
  UpdateActions();
  const int result = ShowModal();
  // Cleared so that nothing called after the dialog closes can reach an editor or container that
  // may be gone by then.
  FEditor = nullptr;
  FRVData = nullptr;
  return result;
}

void TwinAnchors::actnAddAnchorExecute() {
  // A copy is taken because focusing the duplicate's row below overwrites the box, possibly with a
  // name in other case: typing "intro" when "Intro" exists would otherwise add "Intro".
  const QString name = edAnchorName->text();
  if (!IsValidAnchorName(name)) {
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(InvalidNameText(), mtError, {mbOK}, -1);
    return;
  }
  for (int r = 0; r < FModel->rowCount(); ++r) {
    if (FModel->item(r, ColName)->text().compare(name, Qt::CaseInsensitive) != 0) continue;
    // Without the notification service the question cannot be asked, which counts as a refusal, so
    // no anchor is replaced unasked.
    if (!FSvcUserNotification ||
        FSvcUserNotification->NotifyUser(XqvTr("An anchor with that name already exists. This will delete the "
                                               "existing anchor before creating the new one. Continue ?"),
                                         mtConfirmation, {mbYes, mbNo}, -1) != mrYes)
      return;
    // The delete command works on the focused row, so the duplicate has to be focused first. The
    // command refills the model, after which r no longer points to the same row, and the loop must
    // end.
    grdAnchorsTableView1->SetFocusedSourceIndex(FModel->index(r, ColName));
    actnDeleteAnchorExecute();
    break;
  }
  TCustomRVData* data = FEditor ? FEditor->Editor().ResolvePath(FRVDataPath) : nullptr;
  // The place is tested again since the document may have changed while the dialog was open. If it
  // no longer exists, nothing is inserted and the dialog stays open.
  if (!FEditor || !data || !data->IsValidItemNo(FItemNo)) return;
  TRVEditor& editor = FEditor->Editor();
  // Puts the caret back where it was when the dialog opened, and the new anchor goes on that same
  // item.
  editor.SetCaretIn(*data, FItemNo, FOffset);
  editor.SetCheckpointInfoEd(*data, FItemNo, QString(), name, false);
  if (auto* host = qobject_cast<QWidget*>(FEditor->Host)) host->update();
  done(mrOk);
}

void TwinAnchors::actnDeleteAnchorExecute() {
  TCustomRVData* data = nullptr;
  int itemNo = -1;
  if (!FocusedRecord(data, itemNo)) return;
  // The number was read when the grid was filled, so it is checked against the present item count.
  // The refill below runs in either case and drops a row that is out of date.
  if (itemNo < data->ItemCount()) FEditor->Editor().RemoveCheckpointEd(*data, itemNo);
  FillGrid();
}

void TwinAnchors::actnGotoAnchorExecute() {
  TCustomRVData* data = nullptr;
  int itemNo = -1;
  if (FocusedRecord(data, itemNo)) {
    if (itemNo < data->ItemCount()) {
      // In a text item offset 1 is the place before the first character; for other items 0 is
      // used.
      FEditor->Editor().SetCaretIn(*data, itemNo, data->GetItem(itemNo)->IsText() ? 1 : 0);
      FEditor->ShowCaret();
      if (auto* host = qobject_cast<QWidget*>(FEditor->Host)) host->update();
    }
    FEditor->SetFocus();
  }
  // Closes even when no row could be resolved. The result is mrClose, so the caller of EditAnchors
  // can tell a jump from an added anchor, which gives mrOk.
  done(mrClose);
}

// EditAnchors fills the box before the modal run, so the author arrives at the proposed name.
void TwinAnchors::FormShow() { edAnchorName->setFocus(); }

void RegisterFormAnchors(xqv::di::Container& aContainer) {
  // EditAnchors sets the editor, path, item and offset on each call, so a window that is used
  // again carries no place over from the last run.
  XqvRegisterForm<IXqvCliFormAnchors, TwinAnchors>(aContainer);
}
