/*
 * Shows the project's keywords as an editable tree with a toolbar and menus, and marks the
 * keywords associated with the current topic. Rows flow from the keywords table's store through
 * TXqvDataTreeModel, then TXqvKeywordsModel, which swaps columns and filters, then the tree's own
 * find proxy. Bind() builds that chain once the table exists; it is called from the constructor
 * and retried on first show and after a project is created or opened. Edits, moves and association
 * changes are sent to the content API by keyword id, and the store's change listener brings the
 * focus back in line with the table row. Focus changes raise an event that the frame also listens
 * to, and that event refreshes the marks, the association action and the filter.
 */
#include "Xqv.Cli.Frame.Panel.Keywords.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Ui.ToolBar.h"
#include "Xqv.DataSet.TreeModel.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_UI.h"

namespace {

// These two keys are stored per project through XqvProjectsMeta and the tree status service;
// kGeneral and kShowToolbar address a program setting instead, so the toolbar's visibility does
// not vary by project.
const QString kStatusKey = QStringLiteral("StatusKw");
const QString kFilterKey = QStringLiteral("KeywordsFilterActive");
const QString kGeneral = QStringLiteral("General");
const QString kShowToolbar = QStringLiteral("ShowToolbarKeywords");
const QString kKeywordsTable = QStringLiteral("keywords");
constexpr int kSmallFilterImage = 213;

// The group enum value is a bit position, so it is shifted into a mask before it goes to
// TXqvDataControlsSuspended.
TXqvDataCtrlGroups KeywordControls() { return 1u << dcgKeywors; }


template <class I>
std::shared_ptr<I> Find() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

// Gives null while the data module is absent, so callers test the result before they touch the
// table.
TXqvMemDataTable* UITable() { return modDataConnection ? modDataConnection->DoGetTable_UI(kKeywordsTable) : nullptr; }

}  // namespace

// ---------------------------------------------------------------- the model

TXqvKeywordsModel::TXqvKeywordsModel(QObject* aParent) : QSortFilterProxyModel(aParent) {
  // An associated keyword deep in the tree keeps its ancestors visible even if they do not match
  // the filter; without this its branch would vanish at the first ancestor that is rejected.
  setRecursiveFilteringEnabled(true);
  // Changed source data does not re-sort or re-filter by itself; the filter setters call
  // invalidateFilter() when the outcome can differ.
  setDynamicSortFilter(false);
}

// A negative index, as for a column that was not found, is clamped to 0 so that later column
// arithmetic stays in range.
void TXqvKeywordsModel::SetColumns(int aCaptionColumn, int anIdColumn) {
  FCaptionColumn = qMax(0, aCaptionColumn);
  FIdColumn = qMax(0, anIdColumn);
}

// Swaps two columns and leaves the rest alone. With the caption in source column 2, shown column 0
// reads 2, shown 2 reads 0 and shown 1 stays 1; with the caption already in 0 nothing moves.
int TXqvKeywordsModel::SourceColumn(int aColumn) const {
  // The caption takes the first column's place and the reverse.
  if (aColumn == 0) return FCaptionColumn;
  if (aColumn == FCaptionColumn) return 0;
  return aColumn;
}

// Works for indexes of the proxy and of the source, since the key role passes through unchanged.
// An invalid index gives an empty string, which the callers treat as no keyword.
QString TXqvKeywordsModel::KeyOf(const QModelIndex& anIndex) {
  return anIndex.data(TXqvDataTreeModel::KeyRole).toString();
}

// The column swap happens here, at reading time, rather than in the index mapping: the index keeps
// its shown column and only the lookup is redirected.
QVariant TXqvKeywordsModel::data(const QModelIndex& anIndex, int aRole) const {
  if (!anIndex.isValid()) return {};
  const QModelIndex shown = index(anIndex.row(), SourceColumn(anIndex.column()), anIndex.parent());
  // The top-level row is the project keyword; its display text is a fixed translated label in
  // place of the stored caption.
  if (anIndex.column() == 0 && aRole == Qt::DisplayRole && !anIndex.parent().isValid())
    return XqvTr("Project keywords");
  return QSortFilterProxyModel::data(shown, aRole);
}

// Accepts edits of the caption column below the top level and passes them to OnCaptionEdited with
// the keyword's id. A null value arrives there as an empty string.
bool TXqvKeywordsModel::setData(const QModelIndex& anIndex, const QVariant& aValue, int aRole) {
  if (aRole != Qt::EditRole || anIndex.column() != 0 || !anIndex.parent().isValid()) return false;
  // The edit goes to the content API; the tree shows what it stored.
  if (OnCaptionEdited) OnCaptionEdited(KeyOf(anIndex), aValue.isNull() ? QString() : aValue.toString());
  // True means the edit was handed over, not that it was stored; no dataChanged is emitted here,
  // as the new text arrives through the store.
  return true;
}

// Uses the same conditions as setData(), so an editor is offered just where an edit would be
// accepted. Change both together.
Qt::ItemFlags TXqvKeywordsModel::flags(const QModelIndex& anIndex) const {
  Qt::ItemFlags f = QSortFilterProxyModel::flags(anIndex);
  if (anIndex.isValid() && anIndex.column() == 0 && anIndex.parent().isValid()) f |= Qt::ItemIsEditable;
  return f;
}

// An unchanged value returns early and so spares a new filtering pass.
void TXqvKeywordsModel::SetFilterActive(bool aValue) {
  if (aValue == FFilterActive) return;
  FFilterActive = aValue;
  invalidateFilter();
}

// Ids are compared as a set, so order and duplicates do not matter: K1, K2, K1 equals K2, K1 and
// causes no refiltering.
void TXqvKeywordsModel::SetFilterIds(const QStringList& anIds) {
  QSet<QString> ids(anIds.begin(), anIds.end());
  // An empty id stands for no keyword and must not match a row without a key.
  ids.remove(QString());
  if (ids == FFilterIds) return;
  FFilterIds = std::move(ids);
  // While the filter is off the ids are just kept; SetFilterActive(true) then applies them in a
  // single pass.
  if (FFilterActive) invalidateFilter();
}

// Decides for one row by its own key; showing the ancestors of a match is left to the recursive
// filtering set in the constructor.
bool TXqvKeywordsModel::filterAcceptsRow(int aSourceRow, const QModelIndex& aSourceParent) const {
  if (!FFilterActive) return true;
  const QModelIndex row = sourceModel()->index(aSourceRow, 0, aSourceParent);
  return FFilterIds.contains(row.data(TXqvDataTreeModel::KeyRole).toString());
}

// ---------------------------------------------------------------- the frame

TfrmKeywords::TfrmKeywords(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmKeywords"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // TryResolve may give null for a service that is not registered, so the members are tested where
  // they are used and the frame still works without them.
  FSvcDevExpress = c.TryResolve<IXqvCliServiceDevExpress>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcSettings = c.TryResolve<IXqvServiceSettings>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  barToolbarKeywords = XqvNewFixedToolBar(this, QStringLiteral("barToolbarKeywords"), XqvTr("Keywords"));
  // Stays hidden until the first OnShow() has read the setting.
  barToolbarKeywords->setVisible(false);
  layout->addWidget(barToolbarKeywords);

  tvKeywords = new TXqvMarkedTree(this);
  tvKeywords->setObjectName(QStringLiteral("tvKeywords"));
  layout->addWidget(tvKeywords, 1);

  FKeywords = new TXqvKeywordsModel(this);
  FKeywords->OnCaptionEdited = [this](const QString& anId, const QString& aText) { CaptionEdited(anId, aText); };

  actnFilterAssociated = new QAction(XqvTr("Associated only"), this);
  actnFilterAssociated->setObjectName(QStringLiteral("actnFilterAssociated"));
  actnFilterAssociated->setToolTip(XqvTr("Only show keywords associated with the current topic"));
  actnFilterAssociated->setStatusTip(actnFilterAssociated->toolTip());
  actnFilterAssociated->setCheckable(true);
  if (const TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small))
    actnFilterAssociated->setIcon(small->Icon(kSmallFilterImage));
  // Connected to triggered and not toggled, so the setChecked() call in SetFilterActive() does not
  // run the handler again.
  connect(actnFilterAssociated, &QAction::triggered, this, [this] { actnFilterAssociatedExecute(); });

  // The toolbar and the menus show the general module's keyword actions.
  const auto action = [](const char* aName) { return modGeneralGui ? modGeneralGui->Action(QLatin1String(aName)) : nullptr; };
  // A null action, as when the general module is absent, simply leaves its button out.
  const auto button = [this](QAction* anAction, const char* aName) {
    if (!anAction) return;
    barToolbarKeywords->addAction(anAction);
    // The toolbar creates the widget for an action itself, so it can be named only after the
    // action was added.
    if (QWidget* w = barToolbarKeywords->widgetForAction(anAction)) w->setObjectName(QLatin1String(aName));
  };
  mnuAddKeyword = new QMenu(this);
  mnuAddKeyword->setObjectName(QStringLiteral("mnuAddKeyword"));
  if (QAction* a = action("actnKeywordAdd")) mnuAddKeyword->addAction(a);
  if (QAction* a = action("actnKeywordAddChild")) mnuAddKeyword->addAction(a);
  if (QAction* add = action("actnKeywordAdd")) {
    auto* split = new QToolButton(barToolbarKeywords);
    split->setObjectName(QStringLiteral("barBtnKeywordsAdd"));
    // The button's main part runs the add action, while its arrow opens the menu that also offers
    // adding a child.
    split->setDefaultAction(add);
    split->setMenu(mnuAddKeyword);
    split->setPopupMode(QToolButton::MenuButtonPopup);
    split->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    barToolbarKeywords->addWidget(split);
  }
  barToolbarKeywords->addSeparator();
  button(action("actnKeywordDelete"), "barBtnKeywordsDelete");
  button(action("actnKeywordRename"), "barBtnKeywordsRename");
  barToolbarKeywords->addSeparator();
  button(action("actnKeywordMoveLeft"), "barBtnKeywordsLeft");
  button(action("actnKeywordMoveRight"), "barBtnKeywordsRight");
  barToolbarKeywords->addSeparator();
  button(action("actnKeywordAssociatedTopics"), "barBtnKeywordsAssociatedTopics");
  barToolbarKeywords->addSeparator();
  button(actnFilterAssociated, "barBtnAssociatedOnly");

  mnuKeywords = new QMenu(this);
  mnuKeywords->setObjectName(QStringLiteral("mnuKeywords"));
  barBtnKeywordsMove = new QMenu(XqvTr("Move keyword"), this);
  barBtnKeywordsMove->setObjectName(QStringLiteral("barBtnKeywordsMove"));
  if (QAction* a = action("actnKeywordMoveLeft")) barBtnKeywordsMove->addAction(a);
  if (QAction* a = action("actnKeywordMoveRight")) barBtnKeywordsMove->addAction(a);
  if (QAction* a = action("actnKeywordAdd")) mnuKeywords->addAction(a);
  if (QAction* a = action("actnKeywordDelete")) mnuKeywords->addAction(a);
  if (QAction* a = action("actnKeywordRename")) mnuKeywords->addAction(a);
  mnuKeywords->addMenu(barBtnKeywordsMove);
  if (QAction* a = action("actnKeywordAssociation")) mnuKeywords->addAction(a);
  if (QAction* a = action("actnKeywordAssociatedTopics")) mnuKeywords->addAction(a);
  tvKeywords->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tvKeywords, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& aPos) { mnuKeywords->popup(tvKeywords->viewport()->mapToGlobal(aPos)); });

  tvKeywords->OnImageClick = [this](const QModelIndex& aNode) { ToggleAssociation(TXqvKeywordsModel::KeyOf(aNode)); };
  tvKeywords->OnNodeDoubleClick = [this](const QModelIndex&) { RunAction("actnKeywordAssociatedTopics"); };
  tvKeywords->OnCommandKey = [this](QKeyEvent* aEvent) { return CommandKey(aEvent); };
  tvKeywords->OnFocusIn = [this] {
    if (FSvcEvents) FSvcEvents->OnDebugInspectObject().Invoke(tvKeywords);
  };
  // A drop moves the keywords through the content API (the tree moves
  // nothing itself); the tree's five attach modes are the keywords' own.
  tvKeywords->OnMoveNodes = [this](const QModelIndexList& aDragged, const QModelIndex& aTarget,
                                   TXqvTreeNodeAttachMode aMode) {
    // The indexes become ids before the first move, because moving a keyword changes the tree and
    // could leave the indexes stale.
    QStringList ids;
    for (const QModelIndex& i : aDragged) ids << TXqvKeywordsModel::KeyOf(i);
    DropKeywords(ids, TXqvKeywordsModel::KeyOf(aTarget), static_cast<TXqvKeywordsAttachMode>(aMode));
  };
  // Comes after the tree, the keywords model and the callbacks exist, since binding uses them at
  // once.
  Bind();
  Subscribe();
}

// Event handlers and the store listener capture this frame, so they are removed first, before
// anything they use is destroyed.
TfrmKeywords::~TfrmKeywords() {
  for (const auto& leave : FUnsubscribe) leave();
  if (FStore && FStoreListener) FStore->RemoveChangeListener(FStoreListener);
  // The views leave before the models they show.
  delete tvKeywords;
  tvKeywords = nullptr;
}

// Does nothing once a model exists, so repeated calls are harmless. Without a table it returns
// with the frame still unbound, and a later call tries again.
void TfrmKeywords::Bind() {
  if (FModel) return;
  TXqvMemDataTable* table = UITable();
  if (!table) return;
  FStore = table->Store();
  TXqvDataTreeModelFields fields;
  fields.KeyField = QStringLiteral("idkeywords");
  fields.ParentField = QStringLiteral("idparent");
  fields.OrderField = QStringLiteral("caption");
  fields.RootValue = XQV_TREE_ROOT_ID;
  FModel = std::make_unique<TXqvDataTreeModel>(FStore, fields);
  FKeywords->setSourceModel(FModel.get());
  ApplyColumns();
  // A reset may bring a different set of columns, so the positions and the hidden columns are
  // worked out anew.
  connect(FModel.get(), &QAbstractItemModel::modelReset, this, [this] { ApplyColumns(); });
  tvKeywords->SetSourceModel(FKeywords);
  // After the tree model's own listener: the tree shows the new rows.
  FStoreListener = FStore->AddChangeListener([this] { FocusTableRow(); });
  // The view's index belongs to the find proxy; it is mapped back to the keywords model, the level
  // at which CurrentNodeChanged() and NodeOf() work.
  connect(tvKeywords->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& aCurrent) { CurrentNodeChanged(tvKeywords->FindProxy()->mapToSource(aCurrent)); });
}

// Looks the columns up by name in the store and hides each one but the first, which shows the
// caption because of the swap in SourceColumn(). The search likewise looks in column 0.
void TfrmKeywords::ApplyColumns() {
  if (!FStore) return;
  const int caption = FStore->ColumnIndex(QStringLiteral("caption"));
  const int id = FStore->ColumnIndex(QStringLiteral("idkeywords"));
  FKeywords->SetColumns(caption, id);
  tvKeywords->SetIdColumn(FKeywords->IdColumn());
  tvKeywords->FindProxy()->SetSearchColumns({0});
  const int count = FKeywords->columnCount();
  for (int i = 0; i < count; ++i) tvKeywords->setColumnHidden(i, i != 0);
  tvKeywords->FitColumns();
}

void TfrmKeywords::Subscribe() {
  if (!FSvcEvents) return;
  IXqvCliServiceEvents& e = *FSvcEvents;
  // Registers a handler and keeps the matching removal for the destructor. The raw event pointer
  // is part of the service, so it is used only if the weak pointer shows the service is still
  // alive.
  const auto add = [this](auto& anEvent, auto aHandler) {
    const auto id = anEvent.Add(std::move(aHandler));
    auto* event = &anEvent;
    std::weak_ptr<IXqvCliServiceEvents> weak = FSvcEvents;
    FUnsubscribe.push_back([weak, event, id] {
      if (weak.lock()) event->Remove(id);
    });
  };
  add(e.OnAfterProjectNew(), [this] {
    Bind();
    SetFilterActive(false);
    tvKeywords->expandAll();
  });
  // The filter is switched off before the expansion state is restored, so that loading works on
  // the whole tree; the project's stored filter state is applied afterwards.
  add(e.OnAfterProjectOpen(), [this] {
    Bind();
    SetFilterActive(false);
    const QString project = XqvProjects ? XqvProjects->GetProjectId() : QString();
    // A project that never stored the tree's status shows it expanded, as a
    // new project does.
    if (XqvProjectsMeta && !project.isEmpty() && XqvProjectsMeta->GetItemMetaListValue(project, kStatusKey).isEmpty())
      tvKeywords->expandAll();
    else if (FSvcDevExpress)
      FSvcDevExpress->TreeList_LoadStatus(tvKeywords, FKeywords->IdColumn(), kStatusKey);
    const bool active = XqvProjectsMeta && !project.isEmpty() &&
                        XqvProjectsMeta->GetItemMetaBoolValue(project, kFilterKey, false);
    SetFilterActive(active);
    // The ids come from the last association update; a later change of topic or keyword replaces
    // them through UpdateKeywordsAssociation().
    if (active) ApplyAssociatedFilter();
  });
  // Writes the filter flag and the tree status before the save, under the keys that opening the
  // project reads back.
  add(e.OnBeforeProjectSave(), [this] {
    const QString project = XqvProjects ? XqvProjects->GetProjectId() : QString();
    if (XqvProjectsMeta && !project.isEmpty()) XqvProjectsMeta->SetItemMetaBoolValue(project, kFilterKey, FilterActive());
    if (FSvcDevExpress) FSvcDevExpress->TreeList_SaveStatus(tvKeywords, FKeywords->IdColumn(), kStatusKey);
  });
  add(e.OnExecuteForEachSelectedKeywords(), [this](TXqvSelectedExecMethod aProc) { ForEachSelected(aProc); });
  add(e.OnPanelShowNeeded(), [this](TXqvPanelType aPanel, bool doEdit) {
    if (aPanel != ptKeywords) return;
    FocusContent();
    // Editing starts only if FocusContent() really moved the focus to the tree, which it skips
    // when the tree is hidden or disabled.
    if (doEdit && tvKeywords->hasFocus()) EditFocusedCaption();
  });
  add(e.OnToolbarVisibilityChangeNeeded(), [this](TXqvToolbarType aToolbar, TXqvToolbarVisibilityAction anAction) {
    if (aToolbar != ttKeywords) return;
    switch (anAction) {
      case tvHide: SetToolbarVisible(false); break;
      case tvShow: SetToolbarVisible(true); break;
      case tvToggle: SetToolbarVisible(!ToolbarVisible()); break;
    }
  });
  // Answers a request for the keywords tree by filling in the object passed by reference; other
  // control types are left untouched.
  add(e.OnUIControlNeeded(), [this](TUIControlType aType, TXqvUiObject& anObject) {
    if (aType == uiTreeKeywords) anObject.ObjectInstance = tvKeywords;
  });
  // Raised from outside and also by CurrentNodeChanged() and ToggleAssociation(), so the refresh
  // has a single path.
  add(e.OnUpdateKeywordsAssociationNeeded(), [this] { UpdateKeywordsAssociation(); });
}

void TfrmKeywords::OnShow(bool aIsFirstTime) {
  TXqvFrame::OnShow(aIsFirstTime);
  if (!aIsFirstTime) return;
  Bind();
  SetupTree();
  // Sets the visibility directly, not through SetToolbarVisible(), which would write the setting
  // back and could switch the filter off.
  barToolbarKeywords->setVisible(FSvcSettings && FSvcSettings->GetSettingValueAsBool(kGeneral, kShowToolbar, false));
  if (XqvUI && XqvUI->IsDarkSkin()) RecolorForDarkSkin();
}

// Runs once, guarded by FTreeSetUp. The common properties come first, so the keyword tree's own
// choices below them win.
void TfrmKeywords::SetupTree() {
  if (FTreeSetUp) return;
  FTreeSetUp = true;
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_TreeList(tvKeywords);
  tvKeywords->SetHeaderVisible(false);
  tvKeywords->SetMultiSelect(true);
  tvKeywords->SetCaseInsensitive(true);
  tvKeywords->SetDragMovesNodes(true);
  if (modGeneralGui) {
    tvKeywords->FindProxy()->NodeImages = modGeneralGui->ilKeywordIcons();
    tvKeywords->FindProxy()->NodeImageIndex = [this](const QModelIndex& aNode) { return NodeImageIndex(aNode); };
  }
  ApplyColumns();
}

// Recolors images 1 and 2, the unmarked and marked keyword boxes that NodeImageIndex() returns;
// image 0, used for the top row, stays as it is.
void TfrmKeywords::RecolorForDarkSkin() {
  TXqvImageList* list = modGeneralGui ? modGeneralGui->ilKeywordIcons() : nullptr;
  // Index 2 is the highest one used below, so the list needs at least three images.
  if (!list || list->Count() < 3) return;
  const TXqvColorMap box{{QStringLiteral("#ffffff"), QStringLiteral("#323232")},
                         {QStringLiteral("#ababab"), QStringLiteral("#666666")}};
  // The marked image takes the two box replacements plus one of its own.
  TXqvColorMap marked = box;
  marked.emplace_back(QStringLiteral("#898989"), QStringLiteral("#aeaeae"));
  // A local instance stands in when no graphics service is registered.
  TXqvCliServiceGraphics own;
  const auto registered = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceGraphics>();
  IXqvCliServiceGraphics& graphics = registered ? *registered : own;
  for (const auto& [index, colors] : {std::pair{1, box}, std::pair{2, marked}}) {
    QString svg = graphics.ImageListItemToSvgString(list, index);
    if (svg.isEmpty()) continue;
    graphics.ReplaceSvgColors(svg, colors);
    graphics.UpdateImageListItemFromSvg(list, index, svg);
  }
  tvKeywords->viewport()->update();
}

// The dock panel is shown first, because a tree still hidden inside it would fail the visibility
// test and get no focus.
void TfrmKeywords::FocusContent() {
  if (FSvcDevExpress) FSvcDevExpress->DockPanel_ShowParentDockPanel(this);
  if (tvKeywords->isVisibleTo(window()) && tvKeywords->isEnabled()) tvKeywords->setFocus(Qt::OtherFocusReason);
}

// Cancels a caption edit in progress, as DropKeywords() requests before it moves anything, then
// passes the message on to the base class in any case.
void TfrmKeywords::HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) {
  if (aMsg == WM_XQV_CANCEL_KEYWORD_EDIT && tvKeywords->IsEditing() && FSvcDevExpress)
    FSvcDevExpress->TreeList_CancelEdit(tvKeywords);
  TXqvFrame::HandleBroadcastMessage(aMsg, aWParam, aLParam);
}

// ---------------------------------------------------------------- current keyword

void TfrmKeywords::CurrentNodeChanged(const QModelIndex& aNode) {
  // While FocusTableRow() is moving the focus the table already stands on the right row, so it is
  // not located again. The association event below is raised either way.
  if (!FFocusingTableRow && aNode.isValid()) {
    if (TXqvMemDataTable* table = UITable())
      if (table->Active()) table->Locate(QStringLiteral("idkeywords"), {TXqvKeywordsModel::KeyOf(aNode)});
  }
  if (FSvcEvents) FSvcEvents->OnUpdateKeywordsAssociationNeeded().Invoke();
}

// Gives an invalid index for an unbound frame, an unknown key and a keyword the filter hides, as
// mapFromSource() has no row for it.
QModelIndex TfrmKeywords::NodeOf(const QString& aKeywordId) const {
  if (!FModel || aKeywordId.isEmpty()) return {};
  return FKeywords->mapFromSource(FModel->IndexOfKey(aKeywordId));
}

// The reverse of CurrentNodeChanged(): the table's current row becomes the tree's focus. It stops
// when that node already has the focus, which ends the round trip between tree and table.
void TfrmKeywords::FocusTableRow() {
  TXqvMemDataTable* table = UITable();
  if (!table || !table->Active() || table->IsEmpty()) return;
  const QModelIndex node = NodeOf(table->AsString(QStringLiteral("idkeywords")));
  if (!node.isValid() || node == tvKeywords->FocusedSourceIndex()) return;
  FFocusingTableRow = true;
  // The flag is reset however the function is left, otherwise later focus changes would no longer
  // reach the table.
  const auto done = qScopeGuard([this] { FFocusingTableRow = false; });
  // Ancestors are expanded first, so the focused row is not hidden in a collapsed branch.
  for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) tvKeywords->SetExpanded(p, true);
  tvKeywords->SetFocusedSourceIndex(node);
  // Replaces the whole selection, so rows selected earlier do not stay selected beside the new
  // focus.
  tvKeywords->selectionModel()->select(tvKeywords->FindProxy()->mapFromSource(node),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---------------------------------------------------------------- associations

void TfrmKeywords::UpdateKeywordsAssociation() {
  FCurrentKeywordsAssociated.clear();
  const QString topic = XqvUI ? XqvUI->GetCurrentTopic() : QString();
  if (!topic.isEmpty() && XqvTopicsKeywords)
    FCurrentKeywordsAssociated = XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(topic);
  // The image index is asked for at painting time, so a repaint is enough to show the new marks.
  tvKeywords->viewport()->update();
  if (QAction* a = modGeneralGui ? modGeneralGui->Action(QStringLiteral("actnKeywordAssociation")) : nullptr) {
    const QString keyword = XqvUI ? XqvUI->GetCurrentKeyword() : QString();
    a->setChecked(XqvTopicsKeywords && !topic.isEmpty() && !keyword.isEmpty() &&
                  XqvTopicsKeywords->AreTopicAndKeywordAssociated(topic, keyword));
  }
  if (FilterActive()) ApplyAssociatedFilter();
}

// The top row gives 0, an associated keyword 2 and another keyword 1. With K1 alone associated, K1
// gives 2 and K2 gives 1; an invalid index gives -1, no image.
int TfrmKeywords::NodeImageIndex(const QModelIndex& aNode) const {
  if (!aNode.isValid()) return -1;
  if (!aNode.parent().isValid()) return 0;
  return FCurrentKeywordsAssociated.contains(TXqvKeywordsModel::KeyOf(aNode)) ? 2 : 1;
}

// Reads the current state from the content API rather than from the cached list, then raises the
// event that refreshes that list and the marks.
void TfrmKeywords::ToggleAssociation(const QString& aKeywordId) {
  const QString topic = XqvUI ? XqvUI->GetCurrentTopic() : QString();
  if (!XqvTopicsKeywords || aKeywordId.isEmpty()) return;
  // The content API refuses the project topic, the project keyword and ids
  // that do not exist.
  if (XqvTopicsKeywords->AreTopicAndKeywordAssociated(topic, aKeywordId))
    XqvTopicsKeywords->DissociateTopicFromKeyword(topic, aKeywordId);
  else
    XqvTopicsKeywords->AssociateTopicWithKeyword(topic, aKeywordId);
  if (FSvcEvents) FSvcEvents->OnUpdateKeywordsAssociationNeeded().Invoke();
}

// ---------------------------------------------------------------- filter

bool TfrmKeywords::FilterActive() const { return FKeywords->FilterActive(); }

// Keeps the model, the button's check mark and the listeners in step. The status event is raised
// on each call, even if the value did not change.
void TfrmKeywords::SetFilterActive(bool aValue) {
  FKeywords->SetFilterActive(aValue);
  actnFilterAssociated->setChecked(aValue);
  if (FSvcEvents) FSvcEvents->OnFilterStatusChanged().Invoke(fcKeywords, aValue);
}

// The project keyword is always among the ids, so the top row remains visible when the topic has
// no associated keywords.
void TfrmKeywords::ApplyAssociatedFilter() {
  FKeywords->SetFilterIds(QStringList{XQV_PROJECT_KEYWORD_ID} + FCurrentKeywordsAssociated);
}

// Branches on the model's state, not on the action's check mark, which Qt has already flipped by
// the time triggered arrives. Ids are set before switching on and cleared after switching off, so
// the tree is never filtered by an outdated or empty set in between.
void TfrmKeywords::actnFilterAssociatedExecute() {
  if (FilterActive()) {
    SetFilterActive(false);
    FKeywords->ClearFilterIds();
  } else {
    ApplyAssociatedFilter();
    SetFilterActive(true);
  }
}

// isHidden() reports the toolbar's own state; isVisible() would also be false while the panel
// around it is not shown.
bool TfrmKeywords::ToolbarVisible() const { return !barToolbarKeywords->isHidden(); }

void TfrmKeywords::SetToolbarVisible(bool aValue) {
  barToolbarKeywords->setVisible(aValue);
  if (FSvcSettings) FSvcSettings->SetSettingValue(kGeneral, kShowToolbar, aValue);
  // The filter's switch is on the toolbar: it does not stay on unseen.
  if (!aValue && FilterActive()) {
    SetFilterActive(false);
    FKeywords->ClearFilterIds();
  }
}

// ---------------------------------------------------------------- editing

bool TfrmKeywords::EditFocusedCaption() {
  const QModelIndex focused = tvKeywords->currentIndex().siblingAtColumn(0);
  if (!focused.isValid() || !(focused.flags() & Qt::ItemIsEditable)) return false;
  tvKeywords->edit(focused);
  return tvKeywords->IsEditing();
}

// Called from the model's setData(), inside Qt's event handling, so an exception from the content
// API is logged here and not passed on into Qt.
void TfrmKeywords::CaptionEdited(const QString& aKeywordId, const QString& aText) {
  try {
    if (XqvKeywords && !aKeywordId.isEmpty()) XqvKeywords->SetKeywordCaption(aKeywordId, aText);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TfrmKeywords.tvKeywordsEdited"));
  }
}

// ---------------------------------------------------------------- selection, keys, drops

void TfrmKeywords::ForEachSelected(const TXqvSelectedExecMethod& aProc) {
  if (!aProc || !tvKeywords->selectionModel()) return;
  QStringList ids;
  for (const QModelIndex& row : tvKeywords->selectionModel()->selectedRows(0))
    ids << TXqvKeywordsModel::KeyOf(tvKeywords->FindProxy()->mapToSource(row));
  if (ids.isEmpty()) return;
  // Suspends the data controls of all groups until the loop is over, also when it ends early.
  TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
  for (const QString& id : ids)
    if (aProc(id)) break;
}

bool TfrmKeywords::RunAction(const char* aName) {
  return modGeneralGui && modGeneralGui->RunActionIfEnabled(QLatin1String(aName));
}

bool TfrmKeywords::CommandKey(QKeyEvent* aEvent) {
  // Masks out other modifiers such as the keypad flag, so the exact comparisons below also hold
  // for keys on the numeric keypad.
  const Qt::KeyboardModifiers m = aEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  // Moving and deleting need Ctrl alone, so Ctrl+Shift+Left gives false. Insert allows Shift,
  // which turns adding a keyword into adding a child.
  if (m & Qt::ControlModifier) {
    switch (aEvent->key()) {
      case Qt::Key_Left: return m == Qt::ControlModifier && RunAction("actnKeywordMoveLeft");
      case Qt::Key_Right: return m == Qt::ControlModifier && RunAction("actnKeywordMoveRight");
      case Qt::Key_Insert:
        return RunAction(m & Qt::ShiftModifier ? "actnKeywordAddChild" : "actnKeywordAdd");
      case Qt::Key_Delete: return m == Qt::ControlModifier && RunAction("actnKeywordDelete");
      default: return false;
    }
  }
  if (m == Qt::NoModifier && aEvent->key() == Qt::Key_Space) return RunAction("actnKeywordAssociation");
  return false;
}

// The tree's drop callback casts its attach mode straight to the keyword mode, so equal values are
// checked at compile time; reordering either enum stops the build here.
static_assert(int(namAdd) == int(xkamAdd) && int(namAddFirst) == int(xkamAddFirst) &&
              int(namAddChild) == int(xkamAddChild) && int(namAddChildFirst) == int(xkamAddChildFirst) &&
              int(namInsert) == int(xkamInsert));

void TfrmKeywords::DropKeywords(const QStringList& aDraggedIds, const QString& aTargetId, TXqvKeywordsAttachMode aMode) {
  if (aDraggedIds.isEmpty()) return;
  // An open caption editor is cancelled before the rows move beneath it.
  BroadcastMessage(WM_XQV_CANCEL_KEYWORD_EDIT, 0, 0);
  TXqvDataControlsSuspended suspended(KeywordControls());
  if (aTargetId.isEmpty() || !XqvKeywords) return;
  for (const QString& id : aDraggedIds) {
    // No keyword becomes its own ancestor.
    if (id.isEmpty() || XqvKeywords->IsKeywordOrDescendant(aTargetId, id)) continue;
    XqvKeywords->MoveKeyword(id, aTargetId, aMode);
  }
}

// Registered as a singleton, so the container hands out one keywords panel for the interface.
void RegisterFramePanelKeywords(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameKeywordsPanel, TfrmKeywords>(aContainer, xqv::di::Lifetime::Singleton);
}
