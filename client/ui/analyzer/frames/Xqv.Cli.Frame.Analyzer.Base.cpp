/*
 * Shows the rows of a report in a read-only grid under a toolbar, and opens the topic or snippet
 * that the focused row belongs to. Data runs from FModel through the criteria of FFilter to FGrid,
 * while row numbers passed between the methods are those of FModel, whatever the filter and sort
 * show. A fill is BeginFill, then SetCell per cell, then EndFill, which makes the grid take up the
 * new rows. Refresh, progress and tab requests go to the parent form if it implements the matching
 * interface.
 */
#include "Xqv.Cli.Frame.Analyzer.Base.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "Xqv.Cli.Analyzer.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_UI.h"

// ---------------------------------------------------------------- filter

void TXqvAnalyzerGridFilter::Changed() {
  // Inside BeginUpdate and EndUpdate the change is just noted, so several criteria cost one pass
  // over the rows.
  if (FUpdating > 0) {
    FPending = true;
    return;
  }
  invalidateFilter();
}

// Nested updates count down, and the outermost one refilters if a change was noted meanwhile. A
// surplus call does nothing, as the count stays at zero.
void TXqvAnalyzerGridFilter::EndUpdate() {
  if (FUpdating > 0 && --FUpdating == 0 && FPending) {
    FPending = false;
    invalidateFilter();
  }
}

// Values are compared as text, so the number 5 equals "5". BeginsWith ignores case ("top" accepts
// "Topic"), Equal does not. The early exit for an empty list matters: under "or", any_of over no
// criteria is false and would hide every row.
bool TXqvAnalyzerGridFilter::filterAcceptsRow(int aSourceRow, const QModelIndex& aSourceParent) const {
  if (!FActive || FCriteria.isEmpty()) return true;
  const auto meets = [&](const TCriterion& c) {
    const QVariant v = sourceModel()->index(aSourceRow, c.Column, aSourceParent).data(Qt::EditRole);
    if (c.Operator == TOperator::BeginsWith) return v.toString().startsWith(c.Value.toString(), Qt::CaseInsensitive);
    return v.toString() == c.Value.toString();
  };
  if (FRootOr) return std::any_of(FCriteria.begin(), FCriteria.end(), meets);
  return std::all_of(FCriteria.begin(), FCriteria.end(), meets);
}

// ---------------------------------------------------------------- frame

TfrmAnalyzerBase::TfrmAnalyzerBase(const QString& aName, const QString& aReportName,
                                   const QStringList& aColumnCaptions, QWidget* aParent)
    : TXqvFrame(aParent) {
  setObjectName(aName);
  auto& c = xqv::di::GlobalContainer();
  FSvcDevExpress = c.TryResolve<IXqvCliServiceDevExpress>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FToolbar = new QToolBar(aReportName, this);
  FToolbar->setObjectName(QStringLiteral("barDock"));
  FToolbar->setMovable(false);
  FToolbar->setFloatable(false);
  FToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(FToolbar);

  FModel = new QStandardItemModel(0, int(aColumnCaptions.size()), this);
  FModel->setHorizontalHeaderLabels(aColumnCaptions);
  FFilter = new TXqvAnalyzerGridFilter(this);
  FFilter->setSourceModel(FModel);
  FGrid = new TXqvGridView(this);
  // Drops the first three characters of the name: "frmLinks" gives "LinksTableView1".
  FGrid->setObjectName(aName.mid(3) + QStringLiteral("TableView1"));
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_GridView(FGrid);
  FGrid->SetSourceModel(FFilter);
  FGrid->SetCaseInsensitive(true);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->verticalHeader()->hide();
  FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(FGrid, 1);
  FPopup = new QMenu(this);
  FPopup->setObjectName(QStringLiteral("pmGrid"));
  connect(FGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& aPos) { FPopup->popup(FGrid->viewport()->mapToGlobal(aPos)); });
  // Connected after SetSourceModel because a Qt view gets a new selection model when its model is
  // set.
  connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
  // Refiltering inserts and removes rows without a reset or layout change, so the filter methods
  // call UpdateActions themselves.
  connect(FFilter, &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
  connect(FFilter, &QAbstractItemModel::layoutChanged, this, [this] { UpdateActions(); });
}

TfrmAnalyzerBase::~TfrmAnalyzerBase() = default;

QObject* TfrmAnalyzerBase::GetFrameInfoObject() { return FGrid; }

QString TfrmAnalyzerBase::FoundInText(TXqvAnalyzerMode aKind, const QString& aCaption) {
  return (aKind == amTopics ? XqvTr("Topic") : XqvTr("Snippet")) + QStringLiteral(": ") + aCaption;
}

QString TfrmAnalyzerBase::BrokenText() { return QStringLiteral("<%1>").arg(XqvTr("Broken")); }

int TfrmAnalyzerBase::VisibleRowCount() const { return FGrid->model()->rowCount(); }

// The grid answers with indexes of its source model, which is FFilter; the second mapping leads to
// the rows of FModel that Value expects. The numbers hold until the next fill.
QList<int> TfrmAnalyzerBase::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& i : FGrid->SelectedSourceRows()) rows << FFilter->mapToSource(i).row();
  return rows;
}

int TfrmAnalyzerBase::FocusedRow() const {
  const QModelIndex i = FGrid->FocusedSourceIndex();
  return i.isValid() ? FFilter->mapToSource(i).row() : -1;
}

// A row or column out of range, such as the -1 of FocusedRow, gives an invalid QVariant.
QVariant TfrmAnalyzerBase::Value(int aRow, int aColumn) const {
  const QModelIndex i = FModel->index(aRow, aColumn);
  return i.isValid() ? i.data(Qt::EditRole) : QVariant();
}

// With its signals blocked the model tells the filter nothing about the rows replaced, so EndFill
// must follow before the grid is used again.
void TfrmAnalyzerBase::BeginFill(int aRowCount) {
  FModel->blockSignals(true);
  FModel->removeRows(0, FModel->rowCount());
  FModel->setRowCount(aRowCount);
}

// The model takes ownership of the item. EditRole is the role that the filter and Value read, and
// QStandardItem displays it too.
void TfrmAnalyzerBase::SetCell(int aRow, int aColumn, const QVariant& aValue) {
  auto* item = new QStandardItem();
  item->setEditable(false);
  item->setData(aValue, Qt::EditRole);
  FModel->setItem(aRow, aColumn, item);
}

void TfrmAnalyzerBase::EndFill() {
  FModel->blockSignals(false);
  // One reset for the whole fill; the filter and the sort stay as chosen.
  FFilter->setSourceModel(nullptr);
  FFilter->setSourceModel(FModel);
  // The filter had no columns for a moment, so the header may come back showing all of them.
  for (int c : FHiddenColumns) FGrid->setColumnHidden(c, true);
  UpdateActions();
}

// FHiddenColumns is the record that ColumnShown reads and EndFill applies again; removing first
// keeps a column from being listed twice.
void TfrmAnalyzerBase::SetColumnShown(int aColumn, bool aShown) {
  FHiddenColumns.removeAll(aColumn);
  if (!aShown) FHiddenColumns << aColumn;
  FGrid->setColumnHidden(aColumn, !aShown);
}

bool TfrmAnalyzerBase::ColumnShown(int aColumn) const { return !FHiddenColumns.contains(aColumn); }

void TfrmAnalyzerBase::HideColumn(int aColumn) { SetColumnShown(aColumn, false); }

// Without anExecute the action triggers nothing itself, which suits a holder for AddDropDown.
QAction* TfrmAnalyzerBase::AddAction(const char* aName, const QString& aCaption, std::function<void()> anExecute) {
  auto* a = new QAction(aCaption, this);
  a->setObjectName(QLatin1String(aName));
  if (anExecute) connect(a, &QAction::triggered, this, [anExecute] { anExecute(); });
  return a;
}

// The menu belongs to the frame, since QAction::setMenu takes no ownership. The button's name
// replaces the first four characters of the holder's: "actnShow" gives "barBtnShow".
QToolButton* TfrmAnalyzerBase::AddDropDown(QAction* aHolder, const QList<QAction*>& aActions) {
  auto* menu = new QMenu(this);
  menu->addActions(aActions);
  aHolder->setMenu(menu);
  auto* button = new QToolButton(FToolbar);
  button->setObjectName(QStringLiteral("barBtn") + aHolder->objectName().mid(4));
  button->setDefaultAction(aHolder);
  // Must follow setDefaultAction, which sets another popup mode for an action with a menu.
  button->setPopupMode(QToolButton::InstantPopup);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FToolbar->addWidget(button);
  return button;
}

void TfrmAnalyzerBase::FilterBeginsWith(int aColumn, const QString& aText) {
  FFilter->BeginUpdate();
  FFilter->Clear();
  FFilter->Add(aColumn, TXqvAnalyzerGridFilter::TOperator::BeginsWith, aText);
  FFilter->SetActive(true);
  FFilter->EndUpdate();
  UpdateActions();
}

// With a single criterion "and" and "or" accept the same rows; aRootOr counts once further
// criteria are added.
void TfrmAnalyzerBase::FilterEquals(int aColumn, const QVariant& aValue, bool aRootOr) {
  FFilter->BeginUpdate();
  FFilter->Clear();
  FFilter->SetRootOr(aRootOr);
  FFilter->Add(aColumn, TXqvAnalyzerGridFilter::TOperator::Equal, aValue);
  FFilter->SetActive(true);
  FFilter->EndUpdate();
  UpdateActions();
}

void TfrmAnalyzerBase::ClearFilter() {
  FFilter->BeginUpdate();
  FFilter->Clear();
  FFilter->SetActive(false);
  FFilter->EndUpdate();
  UpdateActions();
}

// A topic id wins over a snippet id. A negative column means that the report has no such value.
void TfrmAnalyzerBase::LocateFocusedRow(int aTopicIdColumn, int aSnippetIdColumn, int aLinearPosColumn,
                                        int aSelStartColumn, int aSelLengthColumn, quint8 aReport) {
  const int row = FocusedRow();
  if (row < 0 || !XqvUI) return;
  // A missing column or a value that is no number becomes -1, meaning "not known".
  const auto number = [&](int aColumn) {
    if (aColumn < 0) return -1;
    bool ok = false;
    const int v = Value(row, aColumn).toInt(&ok);
    return ok ? v : -1;
  };
  const QVariant topic = Value(row, aTopicIdColumn);
  const QVariant snippet = aSnippetIdColumn < 0 ? QVariant() : Value(row, aSnippetIdColumn);
  const int pos = number(aLinearPosColumn), start = number(aSelStartColumn), length = number(aSelLengthColumn);
  if (topic.isValid() && !topic.toString().isEmpty()) {
    const QString id = topic.toString();
    // Start 12 with length 5 selects that text; without a length, position 40 places the cursor
    // there; with neither, the topic is just opened.
    if (aSelStartColumn >= 0 && start >= 0 && length >= 0) XqvUI->SetCurrentTopicAndSelect(id, start, length);
    else if (pos >= 0) XqvUI->SetCurrentTopicAndPlaceCursor(id, pos);
    else XqvUI->SetCurrentTopic(id);
    return;
  }
  if (!snippet.isValid() || snippet.toString().isEmpty()) return;
  // The content editor is modal: the analyzer window steps aside meanwhile.
  QWidget* window = GetParentForm();
  if (window) window->hide();
  XqvUI->EditSnippetContent(snippet.toString(), start, length, pos);
  if (window) window->show();
  // Asks for the tab of this report once the window is back.
  if (auto* tabs = ParentFormAs<IXqvFormHandlesTabChangeRequests>()) tabs->HandleTabChangeRequest(aReport);
}

void TfrmAnalyzerBase::RequestRefresh() {
  if (auto* w = ParentFormAs<IXqvFormHandlesRefreshRequests>()) w->HandleRefreshRequest();
}

void TfrmAnalyzerBase::RequestProgress(int aPosition, int aMax) {
  if (auto* w = ParentFormAs<IXqvFormHandlesRefreshProgressRequests>()) w->HandleRefreshProgressRequest(aPosition, aMax);
}

// The handler keeps a pointer to this frame, so the frame must outlive any progress the analyzer
// reports.
void TfrmAnalyzerBase::ForwardProgress(TXqvAnalyzer& anAnalyzer) {
  anAnalyzer.OnProgress = [this](TXqvAnalyzer*, int aPosition, int aMax) { RequestProgress(aPosition, aMax); };
}

void TfrmAnalyzerBase::UpdateCurrentPage() {
  if (!FSvcEvents) return;
  IXqvCliFramePage* page = nullptr;
  // A subscriber fills in the page; it stays null if none does.
  FSvcEvents->OnCurrentFrameNeeded().Invoke(page);
  if (page) page->UpdateContent();
}

// Emptying the rows first leaves ClearFilter nothing to filter, instead of bringing back rows
// about to go.
void TfrmAnalyzerBase::OnParentFormHide() {
  BeginFill(0);
  EndFill();
  ClearFilter();
}
