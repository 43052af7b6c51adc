/*
 * Shows the project's keywords in a main grid and, if asked, the topics of the focused keyword in
 * a second grid below. ShowResults fills the main grid and keeps a pointer to the result map,
 * which SecondLevelGridRequired reads each time the focus moves. Locating sets the application's
 * keywords table to the selected keyword, and managing associated topics builds on that before it
 * runs a shared application action. Delete and merge change the keywords through the global
 * helpers, using the ids in the hidden first column.
 */
#include "Xqv.Cli.Frame.Analyzer.Keywords.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Frame.Analyzer.Reports.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.DataSet.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_DataConnection.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"

namespace {

// Used both for filling the list and for deleting keywords, so the two suspend the same groups of
// controls.
constexpr TXqvDataCtrlGroups kAllControls = 511;

// Runs a shared action by name and tells whether it was triggered. The actions are updated first,
// so the enabled test reflects the current state, such as a keyword located just before. A missing
// or disabled action gives false.
bool RunGeneralAction(const char* aName) {
  QAction* a = XqvUiShared() ? XqvUiShared()->Action(QLatin1String(aName)) : nullptr;
  if (!a) return false;
  XqvUiShared()->UpdateActions();
  if (!a->isEnabled()) return false;
  a->trigger();
  return true;
}

}  // namespace

TfrmAnalyzerKeywods::TfrmAnalyzerKeywods(QWidget* aParent)
    : TfrmAnalyzerBase(QStringLiteral("frmAnalyzerKeywods"), XqvTr("Keywords"),
                       {XqvTr("Id"), XqvTr("Caption"), XqvTr("Associated topics")}, aParent) {
  FSvcDebugLogging = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>();
  Toolbar()->setObjectName(QStringLiteral("barKeywords"));
  GridView()->SetMultiSelect(true);
  GridView()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  GridView()->FindProxy()->SetSearchColumns({grdKeywordsColCaption});
  GridView()->setSortingEnabled(true);
  GridView()->sortByColumn(grdKeywordsColCaption, Qt::AscendingOrder);
  // Both hidden columns are in use: the id drives every command, and the number of topics is what
  // "Show un-used items only" compares with 0.
  HideColumn(grdKeywordsColId);
  HideColumn(grdKeywordsColNbOfTopics);
  GridView()->installEventFilter(this);

  // The model belongs to the frame and lives as long as it does; only its rows are replaced when
  // the focus moves.
  FModel2 = new QStandardItemModel(0, grdKeywordsLvl2ColCount, this);
  FModel2->setHorizontalHeaderLabels({XqvTr("Topic Id"), XqvTr("Linked topics")});
  grdKeywordsTableView2 = new TXqvGridView(this);
  grdKeywordsTableView2->setObjectName(QStringLiteral("grdKeywordsTableView2"));
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_GridView(grdKeywordsTableView2);
  grdKeywordsTableView2->SetSourceModel(FModel2);
  grdKeywordsTableView2->SetCaseInsensitive(true);
  grdKeywordsTableView2->FindProxy()->SetSearchColumns({grdKeywordsLvl2ColTopicCaption});
  grdKeywordsTableView2->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdKeywordsTableView2->setSelectionMode(QAbstractItemView::SingleSelection);
  grdKeywordsTableView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdKeywordsTableView2->verticalHeader()->hide();
  grdKeywordsTableView2->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grdKeywordsTableView2->setSortingEnabled(true);
  grdKeywordsTableView2->sortByColumn(grdKeywordsLvl2ColTopicCaption, Qt::AscendingOrder);
  grdKeywordsTableView2->setColumnHidden(grdKeywordsLvl2ColTopicId, true);
  // Stays hidden until ShowResults is told to show the second level.
  grdKeywordsTableView2->hide();
  if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->addWidget(grdKeywordsTableView2);

  actnLocate = AddAction("actnLocate", XqvTr("Locate keyword"), [this] { actnLocateExecute(); });
  actnFilter = AddAction("actnFilter", XqvTr("Filter"), nullptr);
  actnFilterUnused = AddAction("actnFilterUnused", XqvTr("Show un-used items only"),
                               [this] { FilterEquals(grdKeywordsColNbOfTopics, 0); });
  actnFilterClear = AddAction("actnFilterClear", XqvTr("Clear filter"), [this] { ClearFilter(); });
  actnManageAssociated = AddAction("actnManageAssociated", XqvTr("Manage associated topics"),
                                   [this] { actnManageAssociatedExecute(); });
  actnMerge = AddAction("actnMerge", XqvTr("Merge keywords"), [this] { actnMergeExecute(); });
  actnDelete = AddAction("actnDelete", XqvTr("Delete selected items"), [this] { actnDeleteExecute(); });
  actnDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  Toolbar()->addAction(actnLocate);
  FFilterButton = AddDropDown(actnFilter, {actnFilterUnused, actnFilterClear});
  Toolbar()->addSeparator();
  Toolbar()->addAction(actnManageAssociated);
  Toolbar()->addAction(actnMerge);
  Toolbar()->addSeparator();
  Toolbar()->addAction(actnDelete);
  for (QAction* a : {actnLocate, actnFilter}) PopupMenu()->addAction(a);
  PopupMenu()->addSeparator();
  for (QAction* a : {actnManageAssociated, actnMerge}) PopupMenu()->addAction(a);
  PopupMenu()->addSeparator();
  PopupMenu()->addAction(actnDelete);

  // The topics of the focused keyword, once the focus has settled.
  connect(GridView()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    // The call is queued, so FocusedRow() is read when it runs, not when the signal arrives. If
    // the focus moves from row 2 to row 5 before the event loop gets to it, both queued calls read
    // row 5. Pending calls are dropped if the frame is destroyed.
    if (!FShowSecondLevel) return;
    QMetaObject::invokeMethod(this, [this] { SecondLevelGridRequired(FocusedRow()); }, Qt::QueuedConnection);
  });
  UpdateActions();
}

TfrmAnalyzerKeywods::~TfrmAnalyzerKeywods() = default;

// Merging needs two rows and the other commands one. The null checks let this run before the
// actions have been created.
void TfrmAnalyzerKeywods::UpdateActions() {
  const int selected = int(SelectedRows().size());
  for (QAction* a : {actnLocate, actnManageAssociated, actnDelete})
    if (a) a->setEnabled(selected > 0);
  if (actnMerge) actnMerge->setEnabled(selected > 1);
}

bool TfrmAnalyzerKeywods::eventFilter(QObject* aWatched, QEvent* anEvent) {
  // Ctrl+Del in the grid deletes the selected keywords.
  if (aWatched == GridView() && anEvent->type() == QEvent::KeyPress) {
    // The modifiers must be Ctrl alone, so Ctrl+Shift+Del goes on to the base class. Returning
    // true after the deletion keeps the key from reaching the grid as well.
    auto* k = static_cast<QKeyEvent*>(anEvent);
    // (The grid is read-only: no cell is ever being edited.)
    if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::ControlModifier && !SelectedRows().isEmpty()) {
      actnDeleteExecute();
      return true;
    }
  }
  return TfrmAnalyzerBase::eventFilter(aWatched, anEvent);
}

// Gives the ids of the selected rows as a list of its own, leaving out rows without one. The
// result can thus be shorter than the selection, which is why merging counts the ids again.
QStringList TfrmAnalyzerKeywods::SelectedIds() const {
  QStringList ids;
  for (int row : SelectedRows()) {
    const QString id = Value(row, grdKeywordsColId).toString();
    if (!id.isEmpty()) ids << id;
  }
  return ids;
}

// Removes the rows only; the header labels set in the constructor remain.
void TfrmAnalyzerKeywods::ClearSecondLevel() { FModel2->removeRows(0, FModel2->rowCount()); }

void TfrmAnalyzerKeywods::ShowResults(const QMap<QString, TXqvAnalyzerReporterKeywordsInfo>& aResults,
                                      const TXqvFrameAnalyzerKeywordsOptions& aOptions) {
  // Only the address is kept, not a copy. The caller's map must stay alive and in place for as
  // long as the second level can be asked for topics.
  FKeywordList = &aResults;
  XqvAnalyzerShowBarItem(Toolbar(), FFilterButton, aOptions.ShowFilters);
  FShowSecondLevel = aOptions.ShowSecondLevelGrid;
  grdKeywordsTableView2->setVisible(FShowSecondLevel);
  TXqvDataControlsSuspended suspended(kAllControls);
  ClearSecondLevel();
  BeginFill(int(aResults.size()));
  int row = 0;
  for (auto i = aResults.cbegin(); i != aResults.cend(); ++i) {
    const TXqvAnalyzerReporterKeywordsInfo& k = i.value();
    // With a topic given, only keywords used in it are listed, and the ids are compared without
    // regard to case. An empty topic id lists them all.
    if (!aOptions.FilterOnlyShowTopicId.isEmpty() &&
        !k.UsedInTopics.contains(aOptions.FilterOnlyShowTopicId, Qt::CaseInsensitive))
      continue;
    SetCell(row, grdKeywordsColId, i.key());
    SetCell(row, grdKeywordsColCaption, k.Caption);
    SetCell(row, grdKeywordsColNbOfTopics, int(k.UsedInTopics.size()));
    ++row;
  }
  // The fill was begun for the whole map, but skipped keywords take no row. With 10 keywords of
  // which 3 pass, rows 0 to 2 are written and the count is cut to 3.
  Model()->setRowCount(row);
  EndFill();
}

// Fills the second grid with the topics of the keyword in the given row. The old topics are
// removed before the checks, so an invalid row, an empty id or an unknown keyword leaves the grid
// empty and logs an error.
void TfrmAnalyzerKeywods::SecondLevelGridRequired(int aMasterRow) {
  const auto log = [this](const char* aText) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogError(QLatin1String(aText));
  };
  ClearSecondLevel();
  if (aMasterRow < 0 || aMasterRow >= Model()->rowCount())
    return log("Invalid message parameters in TfrmAnalyzerKeywods.CMsg_Analyzer_SecondLevelGridRequired");
  const QString id = Value(aMasterRow, grdKeywordsColId).toString();
  if (id.isEmpty()) return log("Invalid keyword id in TfrmAnalyzerKeywods.CMsg_Analyzer_SecondLevelGridRequired");
  if (!FKeywordList || !FKeywordList->contains(id))
    return log("Unknown keyword id in TfrmAnalyzerKeywods.CMsg_Analyzer_SecondLevelGridRequired");
  const QStringList topics = FKeywordList->value(id).UsedInTopics;
  // With signals blocked the views are not told of each new item. They are not told of the new row
  // count either, which is why the model has to be attached again afterwards.
  FModel2->blockSignals(true);
  FModel2->setRowCount(int(topics.size()));
  for (int r = 0; r < topics.size(); ++r) {
    FModel2->setItem(r, grdKeywordsLvl2ColTopicId, new QStandardItem(topics[r]));
    FModel2->setItem(r, grdKeywordsLvl2ColTopicCaption,
                     new QStandardItem(XqvTopics ? XqvTopics->GetTopicCaption(topics[r]) : QString()));
  }
  FModel2->blockSignals(false);
  // Detaching and attaching the model makes the grid read the rows that were added silently. The
  // id column is hidden once more after the change of model.
  grdKeywordsTableView2->SetSourceModel(nullptr);
  grdKeywordsTableView2->SetSourceModel(FModel2);
  grdKeywordsTableView2->setColumnHidden(grdKeywordsLvl2ColTopicId, true);
}

// Moves the keywords table to the first selected row's id, whichever row has the focus. Without a
// data connection or an open table nothing happens.
void TfrmAnalyzerKeywods::actnLocateExecute() {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty() || !modDataConnection) return;
  const QString id = Value(rows.first(), grdKeywordsColId).toString();
  TXqvMemDataTable* table = modDataConnection->DoGetTable_UI(QStringLiteral("keywords"));
  if (table && table->Active()) table->Locate(QStringLiteral("idkeywords"), {id});
}

void TfrmAnalyzerKeywods::actnManageAssociatedExecute() {
  if (SelectedRows().isEmpty()) return;
  // The shared action is given no id, so the keywords table must be set to the selected keyword
  // before it runs.
  actnLocateExecute();
  QWidget* window = GetParentForm();
  if (window) window->hide();
  try {
    RunGeneralAction("actnKeywordAssociatedTopics");
  } catch (...) {
    // An error takes the same way back as a normal end, with the window shown and the tab
    // requested, before it is passed on. Otherwise the analyzer would stay hidden.
    if (window) window->show();
    if (auto* tabs = ParentFormAs<IXqvFormHandlesTabChangeRequests>()) tabs->HandleTabChangeRequest(2);
    throw;
  }
  if (window) window->show();
  if (auto* tabs = ParentFormAs<IXqvFormHandlesTabChangeRequests>()) tabs->HandleTabChangeRequest(2);
}

void TfrmAnalyzerKeywods::actnDeleteExecute() {
  if (!FSvcUserNotification || !XqvKeywords) return;
  if (FSvcUserNotification->NotifyUser(XqvTr("Are you sure you want to delete the selected keywords and their "
                                             "children ? This action can't be undone."),
                                       mtConfirmation, {mbYes, mbNo}, 0) == mrNo)
    return;
  int failed = 0;
  {
    // The inner block ends the suspension before the message about failures appears. The ids are
    // collected once for the loop, so changes to the grid during deletion do not affect which
    // keywords are handled.
    TXqvDataControlsSuspended suspended(kAllControls);
    for (const QString& id : SelectedIds())
      if (!XqvKeywords->DeleteKeyword(id)) ++failed;
  }
  if (failed > 0)
    FSvcUserNotification->NotifyUser(XqvTr("%1 keywords couldn't be deleted.").arg(failed), mtWarning, {mbOK}, 0);
}

// Replaces the selected keywords with one new keyword holding all their topics. Every check and
// question comes before the first deletion, so leaving early changes nothing.
void TfrmAnalyzerKeywods::actnMergeExecute() {
  if (!FSvcUserNotification || !XqvKeywords || !XqvTopicsKeywords) return;
  const QStringList ids = SelectedIds();
  if (ids.size() < 2) {
    FSvcUserNotification->NotifyUser(XqvTr("Select at least two keywords to merge them."), mtError, {mbOK}, 0);
    return;
  }
  if (FSvcUserNotification->NotifyUser(XqvTr("This will merge all selected keywords and their associated topics "
                                             "into a new keyword. This process can't be undone. Continue?"),
                                       mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return;
  // The first selected keyword's caption is the proposed name. A blank name ends the merge here.
  QString name = XqvKeywords->GetKeywordCaption(ids.first());
  // A cancelled dialog keeps the proposal.
  FSvcUserNotification->SelectQuery(XqvTr("New keyword's name"), XqvTr("Enter a name for the merged keyword:"), {},
                                    name, true, nullptr);
  if (name.trimmed().isEmpty()) return;
  // The associations are read before the keywords are deleted, while the old ids can still be
  // looked up. A topic tied to two of the keywords enters the list twice and is associated twice
  // below.
  QStringList topics;
  for (const QString& id : ids) topics << XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(id);
  // A keyword already gone with an earlier one's descendants fails quietly.
  for (const QString& id : ids) XqvKeywords->DeleteKeyword(id);
  const QString created = XqvKeywords->CreateKeyword();
  XqvKeywords->SetKeywordCaption(created, name);
  for (const QString& topic : topics) XqvTopicsKeywords->AssociateTopicWithKeyword(topic, created);
  // The count is inserted before the name, so a name that itself contains "%1" is left as typed.
  // The count is that of the selected ids.
  if (FSvcUserNotification->NotifyUser(XqvTr("%1 keywords have been merged into \"%2\".").arg(ids.size()).arg(name) +
                                           QStringLiteral("\r\n") + XqvTr("Refresh the project analyzer ?"),
                                       mtWarning, {mbYes, mbNo}, 0) == mrYes) {
    // The selected rows stand for keywords that were just merged away, so the selection is dropped
    // before the refresh is requested.
    GridView()->clearSelection();
    RequestRefresh();
  }
}

// Empties the topics grid when the window is hidden, then lets the base class do its part. The
// pointer to the results is left as it is.
void TfrmAnalyzerKeywods::OnParentFormHide() {
  ClearSecondLevel();
  TfrmAnalyzerBase::OnParentFormHide();
}
