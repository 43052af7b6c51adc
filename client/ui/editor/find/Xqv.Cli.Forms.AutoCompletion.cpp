/*
 * Shows a modeless popup that offers anchors, topics, library items or a hyperlink, narrows them
 * as the author types and reports the choice through a callback. ShowAutoCompletion derives mode
 * and filter from the given text, fills the model for that mode and applies the filter; the mode
 * buttons repeat the last two steps. FMode decides which Fill method does any work, so it is set
 * before FillList, and the proxy's row filter reads FGrdFilter. The keyboard focus is meant for
 * the filter box, from where HandleKey moves the grid's selection. Escape, a choice or a loss of
 * activation drops the callback.
 */
#include "Xqv.Cli.Forms.AutoCompletion.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolBar>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Ui.ToolBar.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// Library items are stored as 300 plus their own kind, so an item of kind 3 becomes 303 and
// SetRows gets its icon index back by subtracting 300.
constexpr int kKindUrl = 0, kKindTopic = 100, kKindAnchor = 200, kKindLibraryItem = 300;
// This is a kind of library item and the next constant an index into the topic icons; that both
// are 8 links them in no way.
constexpr int kFolderKind = 8;
constexpr int kTopicIcon = 8;

QString HyperlinkCaption(const QString& aText) { return Format(XqvTr("Insert hyperlink to %s"), {aText}); }

}  // namespace

// The fixed id marks the one row that the row filter shows whatever the filter text is.
const QString TwinAutoCompletion::HyperlinkEntryId = QStringLiteral("{5B1D61A8-4999-433E-9FEA-9317D6E141D8}");

TwinAutoCompletion::TwinAutoCompletion(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winAutoCompletion"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(false);
  resize(484, 292);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);
  barAutoCompletion = XqvNewFixedToolBar(this, QStringLiteral("barAutoCompletion"), XqvTr("Auto Completion"), 0);
  barAutoCompletion->setToolButtonStyle(Qt::ToolButtonTextOnly);
  FModes = new QActionGroup(this);
  FModes->setExclusive(true);
  const auto modeAction = [this](const char* aName, const QString& aCaption, TXqvAutoCompletionMode aMode) {
    auto* a = new QAction(aCaption, this);
    a->setObjectName(QLatin1String(aName));
    a->setCheckable(true);
    FModes->addAction(a);
    // The connection is to triggered, which setChecked does not emit. UpdateCaption can therefore
    // check the action of the current mode without starting another refill.
    QObject::connect(a, &QAction::triggered, this, [this, aMode] { ExecuteModeAction(aMode); });
    return a;
  };
  actnLinkToInternet = modeAction("actnLinkToInternet", XqvTr("Link to URL"), amInsertHyperlink);
  actnLinkToTopic = modeAction("actnLinkToTopic", XqvTr("Link to topic"), amInsertTopicLink);
  actnLinkToAnchor = modeAction("actnLinkToAnchor", XqvTr("Link to Anchor"), amInsertAnchorLink);
  actnInsertLibItem = modeAction("actnInsertLibItem", XqvTr("Library item"), amInsertLibraryItem);
  for (QAction* a : {actnLinkToInternet, actnLinkToTopic, actnLinkToAnchor, actnInsertLibItem})
    barAutoCompletion->addAction(a);
  // The toolbar creates its buttons when the actions are added, so this loop has to follow them.
  // Without focus on the buttons, typing goes on in the filter box after a click.
  for (QWidget* w : barAutoCompletion->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
  root->addWidget(barAutoCompletion);

  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(new QLabel(XqvTr("Filter :"), this));
  edFilter = new QLineEdit(this);
  edFilter->setObjectName(QStringLiteral("edFilter"));
  filterRow->addWidget(edFilter, 1);
  root->addLayout(filterRow);

  FModel = new QStandardItemModel(0, 3, this);
  grdItems = new TXqvGridView(this);
  grdItems->setObjectName(QStringLiteral("grdItems"));
  if (const auto devex = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    devex->SetupCommonProperties_GridView(grdItems);
  grdItems->SetSourceModel(FModel);
  grdItems->SetIdColumn(grdItemsTableView1ColId);
  grdItems->SetCaseInsensitive(true);
  grdItems->SetHeaderVisible(false);
  grdItems->verticalHeader()->hide();
  grdItems->verticalHeader()->setDefaultSectionSize(25);
  grdItems->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdItems->setShowGrid(false);
  grdItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdItems->setSelectionMode(QAbstractItemView::SingleSelection);
  grdItems->setFocusPolicy(Qt::NoFocus);
  // The id column is hidden but still filled: VisibleRowId and the row filter read it.
  grdItems->setColumnHidden(grdItemsTableView1ColId, true);
  grdItems->horizontalHeader()->setStretchLastSection(true);
  // The selected row keeps its highlight when the grid has no focus.
  QPalette palette = grdItems->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  grdItems->setPalette(palette);
  TXqvFindProxy* proxy = grdItems->FindProxy();
  proxy->SetCaseInsensitive(true);
  proxy->setDynamicSortFilter(true);
  // The OR of the two criteria: the hyperlink entry, or a caption that
  // holds the filter text.
  proxy->RowFilter = [this](const QModelIndex& aSource) {
    const QString id = aSource.siblingAtColumn(grdItemsTableView1ColId).data().toString();
    if (id.compare(HyperlinkEntryId, Qt::CaseInsensitive) == 0) return true;
    return aSource.siblingAtColumn(grdItemsTableView1ColCaption)
        .data()
        .toString()
        .contains(FGrdFilter, Qt::CaseInsensitive);
  };
  // Sorting happens in the proxy, so a visible row number is not a row number of FModel. Whatever
  // works with visible rows has to ask the proxy.
  proxy->sort(grdItemsTableView1ColCaption, Qt::AscendingOrder);
  // A single click chooses. The clicked row is made current first because Accept takes the current
  // row, not the clicked index.
  QObject::connect(grdItems, &QAbstractItemView::clicked, this, [this](const QModelIndex& anIndex) {
    grdItems->setCurrentIndex(anIndex);
    Accept();
  });
  root->addWidget(grdItems, 1);

  QObject::connect(edFilter, &QLineEdit::textChanged, this, [this](const QString& aText) { ApplyFilter(aText); });
  edFilter->installEventFilter(this);
  grdItems->installEventFilter(this);
  installEventFilter(this);

  // The field is set directly because SetMode does nothing when the mode is unchanged, and the
  // title and checked button need their first update.
  FMode = amInsertTopicLink;
  UpdateCaption();
}

TwinAutoCompletion::~TwinAutoCompletion() {
  // The grid and the filter box are child widgets, destroyed by the base class after this class's
  // members are gone. Row filter and event filters are detached first so that nothing calls back
  // into a half-destroyed object.
  grdItems->FindProxy()->RowFilter = nullptr;
  edFilter->removeEventFilter(this);
  grdItems->removeEventFilter(this);
}

// ---- modes -------------------------------------------------------------------

TXqvAutoCompletionMode TwinAutoCompletion::ModeForText(const QString& aText, QString& aFilterText) {
  // A leading "#" or "!" picks the mode and is cut off: "#intro" looks for the anchor "intro",
  // "!logo" for the library item "logo". A web address keeps its full text, and anything else,
  // such as "install", looks for a topic.
  aFilterText = aText;
  if (aText.startsWith(QLatin1Char('#'))) {
    aFilterText = aText.mid(1);
    return amInsertAnchorLink;
  }
  if (aText.startsWith(QLatin1Char('!'))) {
    aFilterText = aText.mid(1);
    return amInsertLibraryItem;
  }
  static const char* schemes[] = {"http://", "https://", "ftp://", "ftps://", "sftp://", "mailto://"};
  if (aText.size() > 5)
    for (const char* s : schemes)
      if (aText.startsWith(QLatin1String(s), Qt::CaseInsensitive)) return amInsertHyperlink;
  return amInsertTopicLink;
}

QAction* TwinAutoCompletion::ActionOf(TXqvAutoCompletionMode aMode) const {
  switch (aMode) {
    case amInsertAnchorLink:
      return actnLinkToAnchor;
    case amInsertTopicLink:
      return actnLinkToTopic;
    case amInsertLibraryItem:
      return actnInsertLibItem;
    case amInsertHyperlink:
      return actnLinkToInternet;
  }
  return actnLinkToTopic;
}

void TwinAutoCompletion::SetMode(TXqvAutoCompletionMode aMode) {
  if (aMode == FMode) return;
  FMode = aMode;
  UpdateCaption();
}

void TwinAutoCompletion::UpdateCaption() {
  // The titles are indexed by the mode's number, so their order has to match the enumeration:
  // anchor, topic, library item, hyperlink.
  static const char* captions[] = {"Auto-completion: link to anchor in this topic", "Auto-completion: link to topic",
                                   "Auto-completion: insert library item", "Auto-completion: insert hyperlink"};
  setWindowTitle(XqvTr(captions[int(FMode)]) + QStringLiteral("..."));
  ActionOf(FMode)->setChecked(true);
  grdItems->resizeColumnToContents(grdItemsTableView1ColKind);
}

void TwinAutoCompletion::ExecuteModeAction(TXqvAutoCompletionMode aMode) {
  grdItems->setUpdatesEnabled(false);
  // The mode comes first because FillList depends on it, and the filter last because it also
  // selects the first row of the new list. The filter text is kept when the mode changes.
  SetMode(aMode);
  FillList();
  ApplyFilter(edFilter->text());
  grdItems->setUpdatesEnabled(true);
}

// ---- filling -----------------------------------------------------------------

void TwinAutoCompletion::SetRows(const QList<std::tuple<QString, int, QString>>& aRows) {
  TXqvImageList* libraryIcons = XqvProgramImageList(TXqvImageListKind::Library);
  TXqvImageList* topicIcons = XqvProgramImageList(TXqvImageListKind::Topic);
  // The old rows are removed, not overwritten, so that no icon or tooltip of an earlier mode
  // remains on a reused row.
  FModel->removeRows(0, FModel->rowCount());
  FModel->setRowCount(int(aRows.size()));
  for (int r = 0; r < aRows.size(); ++r) {
    const auto& [id, kind, caption] = aRows[r];
    FModel->setData(FModel->index(r, grdItemsTableView1ColId), id);
    const QModelIndex k = FModel->index(r, grdItemsTableView1ColKind);
    // The number goes under UserRole, so the cell shows an icon and no digits. VisibleRowKind
    // reads the same role.
    FModel->setData(k, kind, Qt::UserRole);
    QIcon icon;
    if (kind > kKindLibraryItem && kind <= kKindLibraryItem + 11 && libraryIcons)
      icon = libraryIcons->Icon(kind - kKindLibraryItem);
    else if (kind == kKindTopic && topicIcons)
      icon = topicIcons->Icon(kTopicIcon);
    if (!icon.isNull()) FModel->setData(k, icon, Qt::DecorationRole);
    const QModelIndex c = FModel->index(r, grdItemsTableView1ColCaption);
    FModel->setData(c, caption);
    if (FMode == amInsertTopicLink) FModel->setData(c, FBreadcrumbMap.value(id), Qt::ToolTipRole);
  }
}

// Each of the four returns at once unless FMode is its own, so at most one of them replaces the
// rows.
void TwinAutoCompletion::FillList() {
  FillAnchors();
  FillTopics();
  FillLibraryItems();
  FillHyperlink();
}

void TwinAutoCompletion::FillAnchors() {
  if (FMode != amInsertAnchorLink) return;
  QList<std::tuple<QString, int, QString>> rows;
  {
    // The inner block ends the suspension before the rows are set. If XqvEditor is null the list
    // ends up empty, without keeping the old rows. An anchor's name serves as both id and caption.
    TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
    if (XqvEditor)
      for (const QString& name : XqvEditor->GetAnchorList(RVControlOf(FRve.data()))) rows.append({name, kKindAnchor, name});
  }
  SetRows(rows);
}

void TwinAutoCompletion::FillTopics() {
  if (FMode != amInsertTopicLink) return;
  TXqvTopicsInfoArray topics;
  {
    TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
    if (XqvTopics) topics = XqvTopics->GetTopicList(false);
  }
  // The map has to be ready before SetRows, which takes each topic's tooltip from it.
  FBreadcrumbMap = BuildBreadcrumbs(topics);
  QList<std::tuple<QString, int, QString>> rows;
  for (const TXqvTopicsInfo& t : topics) rows.append({t.Id, kKindTopic, t.Caption});
  SetRows(rows);
}

void TwinAutoCompletion::FillLibraryItems() {
  if (FMode != amInsertLibraryItem) return;
  QList<std::tuple<QString, int, QString>> rows;
  {
    TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
    if (XqvLibraryItems)
      for (const TXqvLibraryItemsInfo& item : XqvLibraryItems->GetItemList({}))
        if (item.Kind != kFolderKind && item.Id.compare(XQV_ROOT_LIBRARY_ITEM_ID, Qt::CaseInsensitive) != 0)
          rows.append({item.Id, kKindLibraryItem + item.Kind, item.Caption});
  }
  SetRows(rows);
}

void TwinAutoCompletion::FillHyperlink() {
  if (FMode != amInsertHyperlink) return;
  // One row stands for the whole mode; ApplyFilter rewrites its caption as the text changes.
  SetRows({{HyperlinkEntryId, kKindUrl, HyperlinkCaption(edFilter->text())}});
}

// Maps each topic id to its path of captions. For every topic it climbs the parents until the top,
// the project topic, a finished path or a loop, then writes the paths downwards. With Guide over
// Setup over Linux, starting at Linux stores "Guide", "Guide > Setup" and "Guide > Setup > Linux",
// and the other two are skipped when their turn comes.
QHash<QString, QString> TwinAutoCompletion::BuildBreadcrumbs(const std::vector<TXqvTopicsInfo>& aTopics) {
  QHash<QString, QString> crumbs;
  QHash<QString, int> index;
  for (int i = 0; i < int(aTopics.size()); ++i) index.insert(aTopics[size_t(i)].Id, i);
  const auto isProject = [](const QString& anId) {
    return anId.compare(XQV_PROJECT_TOPIC_ID, Qt::CaseInsensitive) == 0;
  };
  const auto captionOf = [&](const QString& anId) {
    const auto it = index.constFind(anId);
    return it == index.constEnd() ? anId : aTopics[size_t(*it)].Caption;
  };
  for (const TXqvTopicsInfo& topic : aTopics) {
    if (topic.Id.isEmpty() || isProject(topic.Id) || crumbs.contains(topic.Id)) continue;
    QStringList chain;
    QSet<QString> visited;
    QString prefix;
    for (QString id = topic.Id;;) {
      chain.append(id);
      visited.insert(id);
      const auto it = index.constFind(id);
      const QString parent = it == index.constEnd() ? QString() : aTopics[size_t(*it)].ParentId;
      // A parent outside the list (neither empty nor the project topic)
      // ends the chain as if the topic stood at the top.
      if (parent.isEmpty() || parent == id || isProject(parent) || !index.contains(parent)) break;
      // An ancestor with a finished path supplies the prefix, so no part of the tree is climbed
      // twice.
      if (crumbs.contains(parent)) {
        prefix = crumbs.value(parent);
        break;
      }
      // Parents that form a loop would keep the climb going forever. If X and Y are each other's
      // parent, starting at X gives "X > Y" for Y and "X > Y > X" for X.
      if (visited.contains(parent)) {
        prefix = captionOf(parent);
        break;
      }
      id = parent;
    }
    // The chain runs from the topic upwards, so it is read backwards to have each parent's path
    // ready as the prefix.
    for (int k = int(chain.size()) - 1; k >= 0; --k) {
      const QString caption = captionOf(chain[k]);
      const QString crumb = prefix.isEmpty() ? caption : prefix + QStringLiteral(" > ") + caption;
      crumbs.insert(chain[k], crumb);
      prefix = crumb;
    }
  }
  return crumbs;
}

// ---- filter and rows -----------------------------------------------------------

void TwinAutoCompletion::ApplyFilter(const QString& aText) {
  grdItems->setUpdatesEnabled(false);
  {
    // Setting the text would emit textChanged and call this method again. When the text comes from
    // typing it is already equal, and the cursor stays where it is.
    const QSignalBlocker blocker(edFilter);
    if (edFilter->text() != aText) edFilter->setText(aText);
  }
  if (FMode == amInsertHyperlink && FModel->rowCount() > 0)
    FModel->setData(FModel->index(0, grdItemsTableView1ColCaption), HyperlinkCaption(aText));
  // The new text must be stored before the proxy is invalidated, because the row filter reads it
  // from this field.
  FGrdFilter = aText;
  grdItems->FindProxy()->InvalidateRowFilter();
  grdItems->setUpdatesEnabled(true);
  const QModelIndex first = grdItems->FindProxy()->index(0, grdItemsTableView1ColCaption);
  // The first match is selected after every change, so Enter can take it at once. With no match
  // the selection is cleared and CurrentVisibleRow returns -1.
  if (first.isValid()) {
    grdItems->setCurrentIndex(first);
    grdItems->selectRow(0);
  } else {
    grdItems->clearSelection();
  }
}

int TwinAutoCompletion::VisibleRowCount() const { return grdItems->FindProxy()->rowCount(); }

// The row counts in the filtered, sorted view. A row out of range gives an invalid index and so an
// empty string.
QString TwinAutoCompletion::VisibleRowId(int aRow) const {
  return grdItems->FindProxy()->index(aRow, grdItemsTableView1ColId).data().toString();
}

QString TwinAutoCompletion::VisibleRowCaption(int aRow) const {
  return grdItems->FindProxy()->index(aRow, grdItemsTableView1ColCaption).data().toString();
}

int TwinAutoCompletion::VisibleRowKind(int aRow) const {
  return grdItems->FindProxy()->index(aRow, grdItemsTableView1ColKind).data(Qt::UserRole).toInt();
}

QString TwinAutoCompletion::VisibleRowHint(int aRow) const {
  // Tooltips are set in topic mode alone, so other modes answer without asking the grid.
  if (FMode != amInsertTopicLink) return QString();
  return grdItems->FindProxy()->index(aRow, grdItemsTableView1ColCaption).data(Qt::ToolTipRole).toString();
}

// The current index alone is not enough: clearSelection leaves it in place, so the row must also
// be selected to count.
int TwinAutoCompletion::CurrentVisibleRow() const {
  const QModelIndex current = grdItems->currentIndex();
  return current.isValid() && grdItems->selectionModel()->isRowSelected(current.row(), QModelIndex()) ? current.row()
                                                                                                      : -1;
}

void TwinAutoCompletion::MoveRow(int aDelta) {
  const int count = VisibleRowCount();
  if (count == 0) return;
  const int current = CurrentVisibleRow();
  // The selection wraps at both ends: with 5 rows, Down on row 4 gives 5 and then 0, and Up on row
  // 0 gives -1 and then 4. With nothing selected, either key goes to row 0.
  int next = current < 0 ? 0 : current + aDelta;
  if (next < 0) next = count - 1;
  if (next >= count) next = 0;
  grdItems->setCurrentIndex(grdItems->FindProxy()->index(next, grdItemsTableView1ColCaption));
  grdItems->selectRow(next);
}

// ---- showing and choosing ----------------------------------------------------

void TwinAutoCompletion::ShowAutoCompletion(QObject* anEditor, const QString& aText,
                                            const TXqvAutoCompletionDone& aDone) {
  FDoneMethode = aDone;
  // The editor is stored before the list is filled, because FillAnchors asks it for its anchors;
  // hideEvent later gives it the focus.
  FRve = anEditor;
  QString filter;
  SetMode(ModeForText(aText, filter));
  {
    const QSignalBlocker blocker(edFilter);
    edFilter->setText(filter);
  }
  FillList();
  ApplyFilter(filter);
  Show();
  activateWindow();
  raise();
  edFilter->setFocus();
  // With no match the whole text is selected so that typing replaces it; otherwise the cursor goes
  // to the end so that typing continues it.
  if (VisibleRowCount() == 0)
    edFilter->selectAll();
  else
    edFilter->setCursorPosition(int(edFilter->text().size()));
}

void TwinAutoCompletion::FormShow() {
  // The popup is centred on the main form at each call. Without a main form it stays where it is.
  QWidget* main = XqvUI ? qobject_cast<QWidget*>(XqvUI->GetControl(uiMainForm)) : nullptr;
  if (main && main != this) {
    QRect r = rect();
    r.moveCenter(main->geometry().center());
    move(r.topLeft());
  }
}

void TwinAutoCompletion::Accept() {
  if (FAccepting) return;
  // Hiding deactivates the window, and changeEvent would then hide it a second time; the flag
  // keeps it out and also stops a nested call.
  FAccepting = true;
  const int row = CurrentVisibleRow();
  // At most one call per show.
  const TXqvAutoCompletionDone done = std::exchange(FDoneMethode, nullptr);
  if (done && row >= 0) {
    TXqvAutoCompletionAction action;
    action.mode = FMode;
    action.id = VisibleRowId(row);
    // For a hyperlink the address itself is reported, not the row's caption, which reads "Insert
    // hyperlink to ...".
    action.text = FMode == amInsertHyperlink ? edFilter->text() : VisibleRowCaption(row);
    // The popup hides before the callback runs, so hideEvent has already returned the focus to the
    // editor when the choice is handled.
    Hide();
    done(this, action);
  } else {
    Hide();
  }
  FAccepting = false;
}

// Returns true for a key that is used up here. Other keys go on to the focused widget, so a plain
// space or a letter is typed into the filter.
bool TwinAutoCompletion::HandleKey(QKeyEvent* anEvent) {
  const Qt::KeyboardModifiers mods = anEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (anEvent->key()) {
    case Qt::Key_Down:
      MoveRow(1);
      return true;
    case Qt::Key_Up:
      MoveRow(-1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Accept();
      return true;
    case Qt::Key_Escape:
      FDoneMethode = nullptr;
      Hide();
      return true;
    case Qt::Key_Space:
      if (!(mods & Qt::ControlModifier)) return false;
      {
        // topic -> anchor -> library item -> hyperlink -> topic
        static const TXqvAutoCompletionMode order[] = {amInsertTopicLink, amInsertAnchorLink, amInsertLibraryItem,
                                                       amInsertHyperlink};
        // The search for the current mode has no bound, so the array must contain every mode.
        int at = 0;
        while (order[at] != FMode) ++at;
        // Three steps forward in a ring of four are one step back: from topic at 0, Shift gives (0
        // + 3) % 4 = 3, the hyperlink. Triggering the action takes the same path as a click on its
        // button.
        const int step = (mods & Qt::ShiftModifier) ? 3 : 1;
        ActionOf(order[(at + step) % 4])->trigger();
      }
      return true;
    default:
      return false;
  }
}

bool TwinAutoCompletion::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (anEvent->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(anEvent);
    // The popup's own keys are not shortcuts of another window.
    if (key->key() == Qt::Key_Escape || (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier))) {
      // Qt asks with this event before it looks for shortcuts. Accepting it makes the key arrive
      // as an ordinary key press, which HandleKey then gets.
      anEvent->accept();
      return true;
    }
  }
  if (anEvent->type() == QEvent::KeyPress && (aWatched == edFilter || aWatched == grdItems || aWatched == this))
    if (HandleKey(static_cast<QKeyEvent*>(anEvent))) return true;
  return TXqvForm::eventFilter(aWatched, anEvent);
}

void TwinAutoCompletion::changeEvent(QEvent* anEvent) {
  TXqvForm::changeEvent(anEvent);
  // Clicking elsewhere hides the popup without an answer.
  if (anEvent->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !FAccepting) {
    // The callback is dropped before hiding, so a popup left this way reports nothing.
    FDoneMethode = nullptr;
    Hide();
  }
}

void TwinAutoCompletion::hideEvent(QHideEvent* anEvent) {
  TXqvForm::hideEvent(anEvent);
  // Every hide gives the focus back to the editor, whether a row was chosen or not; without a view
  // to focus, nothing happens.
  if (TCustomRichView* view = RVControlOf(FRve.data())) view->SetFocus();
}

void RegisterFormAutoCompletion(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormAutoCompletion, TwinAutoCompletion>(aContainer);
}
