/*
 * Shows the library items table as a sorted tree that can be narrowed by kind, with renaming in
 * place, moves by drag and drop, a preview on hover and an import for dropped files. Rows pass
 * from the table's store through the tree model, the sort model and the tree's find proxy; ids and
 * kinds are read from indexes mapped back out of that proxy. Edits and moves go to the library
 * item API by id, never through the models. Tree focus and table row follow each other, with one
 * flag stopping the echo. EnsureBound makes the binding once and must succeed before columns or
 * nodes mean anything.
 */
#include "Xqv.Cli.Frame.Panel.LibraryItems.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.HintManager.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Application.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Ui.ToolBar.h"
#include "Xqv.DataSet.TreeModel.h"
#include "Xqv.Forms.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_UI.h"

namespace {

template <class I>
std::shared_ptr<I> Find() {
  // The result can be null when the container has nothing to give, so the users in this panel test
  // the service before calling it.
  return xqv::di::GlobalContainer().TryResolve<I>();
}

const QString kSectionLibrary = QStringLiteral("Library");
const QString kFilterKey = QStringLiteral("Filter");
const QString kShowToolbar = QStringLiteral("ShowToolbar");
const QString kSortFoldersFirst = QStringLiteral("SortFoldersFirst");
const QString kSortAscending = QStringLiteral("SortAscending");
const QString kStatusKey = QStringLiteral("StatusLib");
const QString kTable = QStringLiteral("libraryitems");

constexpr int kFolderKind = 8;
// Items of this kind cannot be renamed in place; tvLibraryEditing refuses the editor for them.
constexpr int kSystemVariableKind = 4;

// The kind filter's actions: name, caption and the kind each filters on,
// in the order of the filter menu.
struct TFilterAction {
  const char* Name;
  const char* Caption;
  int Kind;
};
// This table drives the filter actions, the filter menu and its check marks, so a new kind needs
// only a new row here. Kind is compared with the row's kind field. Folders (8) have no entry and
// so no filter of their own.
const TFilterAction kFilterActions[] = {
    {"actnFilterBarcodes", "Barcodes", 10},       {"actnFilterCounters", "Counters", 11},
    {"actnFilterDocuments", "Documents", 3},      {"actnFilterDynamicContent", "Dynamic content", 13},
    {"actnFilterEquations", "Equations", 12},     {"actnFilterPictures", "Images", 1},
    {"actnFilterImageMaps", "Image maps", 9},     {"actnFilterMovies", "Movies", 2},
    {"actnFilterHtmlCodes", "Raw Codes", 6},      {"actnFilterSnippets", "Snippets", 7},
    {"actnFilterSystemVariables", "System variables", 4}, {"actnFilterVariables", "Variables", 5},
};

// The value goes through its text, so a failed conversion gives the default and not 0, which would
// be a valid image index. For example " 12 " gives 12, while an empty text, "abc" or null gives
// aDefault.
int VariantToIntDef(const QVariant& aValue, int aDefault) {
  if (aValue.isNull() || !aValue.isValid()) return aDefault;
  bool ok = false;
  const int v = aValue.toString().trimmed().toInt(&ok);
  return ok ? v : aDefault;
}

}  // namespace

// ---------------------------------------------------------------- order and filter text

QString XqvLibraryFilterToText(const QList<int>& aKinds) {
  // Kinds keep the order in which they were switched on: {10, 3} becomes "10|3". An empty list
  // gives an empty text, which OnShow reads as no filter.
  QStringList parts;
  for (int k : aKinds) parts << QString::number(k);
  return parts.join(QLatin1Char('|'));
}

// The reverse of XqvLibraryFilterToText, tolerant of a damaged setting: empty parts, parts that
// are not numbers and negative numbers are dropped. "10||x| 3|-1" gives {10, 3}.
QList<int> XqvLibraryFilterFromText(const QString& aText) {
  QList<int> kinds;
  for (const QString& part : aText.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int k = part.trimmed().toInt(&ok);
    if (ok && k >= 0) kinds << k;
  }
  return kinds;
}

// ---------------------------------------------------------------- the sort model

TXqvLibrarySortModel::TXqvLibrarySortModel(QObject* aParent) : QSortFilterProxyModel(aParent) {
  // With dynamic sorting a changed caption or kind moves its node to the right place without a
  // call from the panel.
  setDynamicSortFilter(true);
}

void TXqvLibrarySortModel::SetColumns(int aCaptionColumn, int aKindColumn) {
  // A negative index, which Column() gives for lack of a store, is taken as column 0, so the later
  // index and sibling lookups stay in range.
  FCaptionColumn = qMax(0, aCaptionColumn);
  FKindColumn = qMax(0, aKindColumn);
}

void TXqvLibrarySortModel::SetOrder(bool aFoldersFirst, bool anAscending) {
  FFoldersFirst = aFoldersFirst;
  FAscending = anAscending;
  // The direction is the comparison's own: the proxy always sorts "up".
  sort(-1);
  // Qt's proxy returns at once when column and order are the same as before. The sort(-1) just
  // above resets that state, so this call really sorts again when only the folders-first or
  // direction flag has changed.
  sort(FCaptionColumn, Qt::AscendingOrder);
  invalidate();
}

// Kind and caption are read from the source rows in the edit role, so the replaced root caption
// plays no part in the order. A null caption compares as empty text and an unreadable kind as -1.
// Equal nodes give false in both directions, as a strict ordering requires.
bool TXqvLibrarySortModel::lessThan(const QModelIndex& aLeft, const QModelIndex& aRight) const {
  const QAbstractItemModel* m = sourceModel();
  const auto kind = [&](const QModelIndex& i) {
    return VariantToIntDef(m->index(i.row(), FKindColumn, i.parent()).data(Qt::EditRole), -1);
  };
  const auto caption = [&](const QModelIndex& i) {
    const QVariant v = m->index(i.row(), FCaptionColumn, i.parent()).data(Qt::EditRole);
    return v.isNull() ? QString() : v.toString();
  };
  return XqvCompareLibraryNodes(kind(aLeft), caption(aLeft), kind(aRight), caption(aRight), FFoldersFirst,
                                FAscending) < 0;
}

// The kind doubles as the index into the image list: a folder (kind 8) shows image 8. A top-level
// node shows image 0 whatever its kind, and -1 means no image.
int TXqvLibrarySortModel::ImageIndexOf(const QModelIndex& anIndex) const {
  if (!anIndex.isValid()) return -1;
  if (!anIndex.parent().isValid()) return 0;
  return VariantToIntDef(anIndex.siblingAtColumn(FKindColumn).data(Qt::EditRole), -1);
}

// Only the display text of top-level nodes and the image are replaced. The edit role falls through
// to the stored value, which is what the sorting and the editor read. An image index outside the
// list gives no icon.
QVariant TXqvLibrarySortModel::data(const QModelIndex& anIndex, int aRole) const {
  if (anIndex.isValid() && anIndex.column() == FCaptionColumn) {
    if (aRole == Qt::DisplayRole && !anIndex.parent().isValid()) return XqvTr("Library items");
    if (aRole == Qt::DecorationRole) {
      const int image = ImageIndexOf(anIndex);
      if (!Images || image < 0 || image >= Images->Count()) return QVariant();
      return Images->Icon(image);
    }
  }
  return QSortFilterProxyModel::data(anIndex, aRole);
}

bool TXqvLibrarySortModel::setData(const QModelIndex& anIndex, const QVariant& aValue, int aRole) {
  // The tree writes nothing: the delegate hands the text to the panel.
  (void)anIndex;
  (void)aValue;
  (void)aRole;
  return false;
}

// Every caption below the top level is marked editable, system variables included; the refusal by
// kind comes later, in TXqvLibraryTreeList::edit. Without this flag Qt would not open an editor at
// all.
Qt::ItemFlags TXqvLibrarySortModel::flags(const QModelIndex& anIndex) const {
  Qt::ItemFlags f = QSortFilterProxyModel::flags(anIndex);
  if (anIndex.isValid() && anIndex.column() == FCaptionColumn && anIndex.parent().isValid())
    f |= Qt::ItemIsEditable;
  return f;
}

// ---------------------------------------------------------------- the tree

TXqvLibraryTreeList::TXqvLibraryTreeList(TfrmLibrary* aOwner) : TXqvTreeList(aOwner), FOwner(aOwner) {
  setObjectName(QStringLiteral("tvLibrary"));
  // Without tracking, move events arrive only while a button is held, and the preview on hover
  // would not appear.
  setMouseTracking(true);
}

// The panel can veto an edit here, whatever started it. The one-argument edit() that
// EditFocusedCaption calls arrives with AllEditTriggers, so it passes the same check. The preview
// is hidden only once an editor has really opened.
bool TXqvLibraryTreeList::edit(const QModelIndex& anIndex, EditTrigger aTrigger, QEvent* anEvent) {
  if (aTrigger != NoEditTriggers && anIndex.isValid() && !FOwner->tvLibraryEditing(anIndex)) return false;
  const bool started = TXqvTreeList::edit(anIndex, aTrigger, anEvent);
  if (started) FOwner->HidePreview();
  return started;
}

// True when the point is on a row but left of the tree column's cell: with the cell starting at x
// = 40, a point at x = 25 is in the indent. A point below the last row gives false, so callers
// that need a row must test for one themselves. A negative tree position stands for column 0.
bool TXqvLibraryTreeList::IsInIndentArea(const QPoint& aPos) const {
  const QModelIndex hit = indexAt(aPos);
  if (!hit.isValid()) return false;
  // The tree column's cell starts right of its expand button and lines.
  const QRect cell = visualRect(hit.siblingAtColumn(treePosition() < 0 ? 0 : treePosition()));
  return aPos.x() < cell.left();
}

void TXqvLibraryTreeList::CancelEditing() {
  // The editor is looked up among the viewport's direct children, where Qt places item editors.
  // Closing it with RevertModelCache commits nothing, so setModelData and tvLibraryEdited are not
  // reached.
  if (state() != EditingState) return;
  for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (qobject_cast<QLineEdit*>(editor)) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TXqvLibraryTreeList::keyPressEvent(QKeyEvent* anEvent) {
  // The panel sees a key first, but not while an editor is open. A key it does not handle goes on
  // to the base, which keeps the normal navigation and the edit key working.
  if (state() != EditingState && FOwner->tvLibraryKeyDown(anEvent)) {
    anEvent->accept();
    return;
  }
  TXqvTreeList::keyPressEvent(anEvent);
}

void TXqvLibraryTreeList::mouseDoubleClickEvent(QMouseEvent* anEvent) {
  const QPoint pos = anEvent->position().toPoint();
  // A double click on a row's content runs the panel's command and never reaches the base. In the
  // indent or on empty space the base keeps its own handling.
  if (anEvent->button() == Qt::LeftButton && !IsInIndentArea(pos) && indexAt(pos).isValid()) {
    FOwner->tvLibraryDblClick(pos);
    anEvent->accept();
    return;
  }
  TXqvTreeList::mouseDoubleClickEvent(anEvent);
}

void TXqvLibraryTreeList::mouseMoveEvent(QMouseEvent* anEvent) {
  TXqvTreeList::mouseMoveEvent(anEvent);
  FOwner->tvLibraryMouseMove(anEvent->position().toPoint());
}

void TXqvLibraryTreeList::leaveEvent(QEvent* anEvent) {
  TXqvTreeList::leaveEvent(anEvent);
  FOwner->tvLibraryMouseLeave();
}

void TXqvLibraryTreeList::focusInEvent(QFocusEvent* anEvent) {
  TXqvTreeList::focusInEvent(anEvent);
  if (auto events = Find<IXqvCliServiceEvents>()) events->OnDebugInspectObject().Invoke(this);
}

void TXqvLibraryTreeList::startDrag(Qt::DropActions aSupportedActions) {
  // The preview goes before the drag begins, because startDrag in Qt's own views returns only when
  // the drag has ended.
  FOwner->HidePreview();
  TXqvTreeList::startDrag(aSupportedActions);
}

// Tells files from outside apart from the tree's own nodes being dragged, which the base handles.
// One local file among the urls is enough; dropEvent leaves out the urls that are not local.
bool TXqvLibraryTreeList::IsFileDrag(const QDropEvent* anEvent) const {
  const QMimeData* data = anEvent->mimeData();
  if (!data || anEvent->source() == this || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return true;
  return false;
}

void TXqvLibraryTreeList::dragEnterEvent(QDragEnterEvent* anEvent) {
  if (IsFileDrag(anEvent)) {
    // Copy is announced because the files are only read for an import; with a move the source
    // application might remove its originals. Move and drop events repeat the same choice, since
    // each event is answered on its own.
    anEvent->setDropAction(Qt::CopyAction);
    anEvent->accept();
    return;
  }
  TXqvTreeList::dragEnterEvent(anEvent);
}

void TXqvLibraryTreeList::dragMoveEvent(QDragMoveEvent* anEvent) {
  if (IsFileDrag(anEvent)) {
    anEvent->setDropAction(Qt::CopyAction);
    anEvent->accept();
    return;
  }
  TXqvTreeList::dragMoveEvent(anEvent);
}

void TXqvLibraryTreeList::dropEvent(QDropEvent* anEvent) {
  if (!IsFileDrag(anEvent)) {
    TXqvTreeList::dropEvent(anEvent);
    return;
  }
  QStringList files;
  for (const QUrl& url : anEvent->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  anEvent->setDropAction(Qt::CopyAction);
  anEvent->accept();
  const QModelIndex hit = indexAt(anEvent->position().toPoint());
  // A drop on empty space hands over an invalid index, which the panel turns into an empty item
  // id. On a row the index is taken at column 0 and mapped out of the find proxy, the form
  // IdOfNode expects.
  FOwner->dropTargetLibraryDrop(files, hit.isValid() ? FindProxy()->mapToSource(hit.siblingAtColumn(0)) : QModelIndex());
}

// ---------------------------------------------------------------- the delegate

TXqvLibraryDelegate::TXqvLibraryDelegate(TfrmLibrary* aOwner) : QStyledItemDelegate(aOwner), FOwner(aOwner) {}

void TXqvLibraryDelegate::paint(QPainter* aPainter, const QStyleOptionViewItem& anOption,
                                const QModelIndex& anIndex) const {
  QStyledItemDelegate::paint(aPainter, anOption, anIndex);
  // Before binding Column() gives -1, which equals no real column, so no overlay is tried until
  // there is a table.
  if (anIndex.column() != FOwner->Column(QStringLiteral("caption")) || !modGeneralGui) return;
  const int kind = VariantToIntDef(anIndex.siblingAtColumn(FOwner->Column(QStringLiteral("kind"))).data(), -1);
  const int source = VariantToIntDef(anIndex.siblingAtColumn(FOwner->Column(QStringLiteral("source"))).data(), -1);
  const int overlay = XqvLibraryOverlayIndex(kind, source);
  TXqvImageList* images = modGeneralGui->ilLibraryIcons();
  if (overlay < 0 || !images || overlay >= images->Count()) return;
  // The base filled its own copy of the option while painting. This copy is filled again so that
  // the overlay is placed from the same item data, icon included.
  QStyleOptionViewItem o = anOption;
  initStyleOption(&o, anIndex);
  XqvPaintNodeOverlay(*aPainter, o, images->Icon(overlay));
}

QWidget* TXqvLibraryDelegate::createEditor(QWidget* aParent, const QStyleOptionViewItem& anOption,
                                           const QModelIndex& anIndex) const {
  (void)anOption;
  (void)anIndex;
  auto* edit = new QLineEdit(aParent);
  edit->setObjectName(QStringLiteral("edtLibraryCaption"));
  edit->setFrame(false);
  // The filter is this delegate, so the key and focus rules in eventFilter apply to the editor.
  // createEditor is const, hence the cast. If the view installs the same filter as well, Qt still
  // calls it only once for each event.
  edit->installEventFilter(const_cast<TXqvLibraryDelegate*>(this));
  return edit;
}

void TXqvLibraryDelegate::setEditorData(QWidget* anEditor, const QModelIndex& anIndex) const {
  const QVariant value = anIndex.data(Qt::EditRole);
  // The panel hears of the caption as it stands before the author types, ahead of the editor being
  // filled.
  FOwner->tvLibraryInitEditValue(value);
  if (auto* edit = qobject_cast<QLineEdit*>(anEditor)) edit->setText(value.isNull() ? QString() : value.toString());
}

void TXqvLibraryDelegate::setModelData(QWidget* anEditor, QAbstractItemModel* aModel, const QModelIndex& anIndex) const {
  (void)aModel;
  (void)anIndex;
  // The text goes to the panel and not to the model, whose setData stores nothing. The index is
  // not passed on either: tvLibraryEdited renames the current library item, so the edited node has
  // to be the one the table stands on.
  if (auto* edit = qobject_cast<QLineEdit*>(anEditor))
    XqvGuarded(QStringLiteral("TfrmLibrary.tvLibraryEdited"), [&] { FOwner->tvLibraryEdited(edit->text()); });
}

bool TXqvLibraryDelegate::eventFilter(QObject* aWatched, QEvent* anEvent) {
  auto* edit = qobject_cast<QLineEdit*>(aWatched);
  if (!edit) return QStyledItemDelegate::eventFilter(aWatched, anEvent);
  if (anEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(anEvent);
    // Enter is held back only when the caption had to be corrected: true consumes the key, and the
    // editor stays open with the new text. Pressing Enter again on a caption that passes goes to
    // the base, which commits and closes.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      QString corrected;
      if (!FOwner->tvLibraryValidateCaption(edit->text(), corrected)) {
        // The corrected caption stays in the editor for the author to confirm.
        edit->setText(corrected);
        edit->selectAll();
        return true;
      }
    }
  } else if (anEvent->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(anEvent)->reason();
    // A message box or a menu takes the focus for a moment: the edit goes
    // on. Another control taking it drops the edit.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    // The base delegate would commit the text when the focus leaves. Closing with RevertModelCache
    // and returning before the base is reached drops the typed text instead.
    Q_EMIT closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
    return false;
  }
  return QStyledItemDelegate::eventFilter(aWatched, anEvent);
}

// ---------------------------------------------------------------- the frame

TfrmLibrary::TfrmLibrary(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmLibrary"));
  FSvcDebugLogging = Find<IXqvServiceDebugLogging>();
  FSvcDevExpress = Find<IXqvCliServiceDevExpress>();
  FSvcEvents = Find<IXqvCliServiceEvents>();
  FSvcHintManager = Find<IXqvCliServiceHintManager>();
  FSvcSettings = Find<IXqvServiceSettings>();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FToolbar = XqvNewFixedToolBar(this, QStringLiteral("barToolbarLibrary"), XqvTr("Library"));
  FToolbar->setVisible(false);
  layout->addWidget(FToolbar);

  FTree = new TXqvLibraryTreeList(this);
  FTree->setFrameShape(QFrame::NoFrame);
  FDelegate = new TXqvLibraryDelegate(this);
  FTree->setItemDelegate(FDelegate);
  layout->addWidget(FTree, 1);
  FSort = new TXqvLibrarySortModel(this);

  // The order matters from here on. The menus look up the actions by name, so the actions come
  // first, and EnsureBound needs the tree, the sort model and the order settings. If no table can
  // be had yet, the binding is tried again in SetupTree and after a project is created or opened.
  CreateActions();
  CreateToolbarAndMenus();
  Subscribe();
  EnsureBound();
}

TfrmLibrary::~TfrmLibrary() {
  // The bus handlers, the store listener and the table's AfterLocate all hold a pointer to this
  // panel. Each is taken off here, as a later call would reach a destroyed object.
  for (const auto& leave : FUnsubscribe) leave();
  FUnsubscribe.clear();
  if (FStore && FStoreListener) FStore->RemoveChangeListener(FStoreListener);
  if (FSvcEvents && FTable) {
    // The table belongs to the data connection, which may be gone: it is
    // asked for again and released only when it still calls this panel.
    TXqvMemDataTable* table = nullptr;
    FSvcEvents->OnDataTableNeeded().Invoke(kTable, true, table);
    if (table == FTable) table->AfterLocate = nullptr;
  }
  // The views leave before the models they show.
  delete FTree;
  FTree = nullptr;
}

// The lookup is by object name and gives null for an unknown one. OnShow and SetToolbarVisibility
// use the result untested, so the names there must stay equal to those in CreateActions.
QAction* TfrmLibrary::Action(const QString& aName) const {
  for (QAction* a : FActions)
    if (a->objectName() == aName) return a;
  return nullptr;
}

void TfrmLibrary::CreateActions() {
  auto add = [this](const char* aName, const char* aCaption, bool isCheck) {
    auto* a = new QAction(XqvTr(aCaption), this);
    a->setObjectName(QLatin1String(aName));
    a->setCheckable(isCheck);
    FActions.append(a);
    return a;
  };
  add("actnFilters", "Filters", false);
  add("actnSort", "Sort", false);
  for (const TFilterAction& f : kFilterActions) {
    QAction* a = add(f.Name, f.Caption, true);
    a->setData(f.Kind);
    // The signal is triggered and not toggled: UpdateFilterChecks sets the check marks from code,
    // which emits no triggered and so cannot change the filter in a loop.
    connect(a, &QAction::triggered, this, [this, a] { actnFilterSetByTag(a->data().toInt()); });
  }
  QAction* clear = add("actnFilterClear", "Clear filters", false);
  clear->setData(-1);
  connect(clear, &QAction::triggered, this, [this] { actnFilterClearExecute(); });
  QAction* ascending = add("actnSortAscending", "Sort in ascending order", true);
  QAction* folders = add("actnSortShowFoldersFirst", "Show folders first", true);
  ascending->setChecked(true);
  folders->setChecked(true);
  // The setting is written first because ApplySortOrder reads both flags back from the settings;
  // the panel keeps no copy of them.
  connect(ascending, &QAction::triggered, this, [this](bool aChecked) {
    SetFrameSettingValue(kSortAscending, aChecked);
    ApplySortOrder();
  });
  connect(folders, &QAction::triggered, this, [this](bool aChecked) {
    SetFrameSettingValue(kSortFoldersFirst, aChecked);
    ApplySortOrder();
  });
  if (modGeneralGui) {
    if (TXqvImageList* small = modGeneralGui->ilSmallImages()) {
      Action(QStringLiteral("actnFilters"))->setIcon(small->Icon(213));
      Action(QStringLiteral("actnSort"))->setIcon(small->Icon(132));
    }
  }
}

void TfrmLibrary::CreateToolbarAndMenus() {
  // The item commands belong to the shared module and are only shown here. Without the module this
  // gives null and the entry is left out of the menu or toolbar.
  const auto general = [](const char* aName) -> QAction* {
    return modGeneralGui ? modGeneralGui->Action(QLatin1String(aName)) : nullptr;
  };
  // The add sub-menu: folders, then every other kind.
  FAddMenu = new QMenu(XqvTr("Add item"), this);
  FAddMenu->setObjectName(QStringLiteral("mnuLibraryAdd"));
  if (QAction* holder = general("actnLibraryAdd")) FAddMenu->setIcon(holder->icon());
  if (QAction* a = general("actnLibraryAddFolder")) FAddMenu->addAction(a);
  FAddMenu->addSeparator();
  for (const char* name : {"actnLibraryAddBarcode", "actnLibraryAddCounter", "actnLibraryAddDocument",
                           "actnLibraryAddDynamicContent", "actnLibraryAddEquation", "actnLibraryAddHtmlCode",
                           "actnLibraryAddImageMap", "actnLibraryAddMovie", "actnLibraryAddImage",
                           "actnLibraryAddSnippet", "actnLibraryAddVariable"})
    if (QAction* a = general(name)) FAddMenu->addAction(a);

  FFilterMenu = new QMenu(XqvTr("Filters"), this);
  FFilterMenu->setObjectName(QStringLiteral("mnuFilters"));
  for (const TFilterAction& f : kFilterActions) FFilterMenu->addAction(Action(QLatin1String(f.Name)));
  FFilterMenu->addSeparator();
  FFilterMenu->addAction(Action(QStringLiteral("actnFilterClear")));
  // The marks are set again from FFilterList each time the menu opens, whatever the clicks have
  // done to them.
  connect(FFilterMenu, &QMenu::aboutToShow, this, [this] { UpdateFilterChecks(); });

  FSortMenu = new QMenu(XqvTr("Sort"), this);
  FSortMenu->setObjectName(QStringLiteral("mnuSort"));
  FSortMenu->addAction(Action(QStringLiteral("actnSortAscending")));
  FSortMenu->addSeparator();
  FSortMenu->addAction(Action(QStringLiteral("actnSortShowFoldersFirst")));

  const auto menuButton = [this](const char* aName, QMenu* aMenu, QAction* anAction) {
    auto* b = new QToolButton(FToolbar);
    b->setObjectName(QLatin1String(aName));
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);  // the caption is hidden
    b->setIcon(anAction ? anAction->icon() : aMenu->icon());
    b->setToolTip(anAction ? anAction->text() : aMenu->title());
    b->setMenu(aMenu);
    FToolbar->addWidget(b);
  };
  const auto button = [this](QAction* anAction, const char* aName) {
    if (!anAction) return;
    FToolbar->addAction(anAction);
    // The toolbar makes the button for an action itself, so it can be named only after the action
    // has been added.
    if (QWidget* w = FToolbar->widgetForAction(anAction)) w->setObjectName(QLatin1String(aName));
  };
  menuButton("barBtnLibraryItemAdd", FAddMenu, general("actnLibraryAdd"));
  FToolbar->addSeparator();
  button(general("actnLibraryDelete"), "barBtnLibraryItemDelete");
  button(general("actnLibraryRename"), "barBtnLibraryItemRename");
  button(general("actnLibraryEdit"), "barBtnLibraryItemEdit");
  menuButton("barBtnLibraryItemFilters", FFilterMenu, Action(QStringLiteral("actnFilters")));
  FToolbar->addSeparator();
  menuButton("btnSort", FSortMenu, Action(QStringLiteral("actnSort")));

  // The context menu.
  FPopup = new QMenu(this);
  FPopup->setObjectName(QStringLiteral("mnuLibrary"));
  FPopup->addMenu(FAddMenu);
  for (const char* name : {"actnLibraryDelete", "actnLibraryRename", "actnLibraryEdit"})
    if (QAction* a = general(name)) FPopup->addAction(a);
  FInsertMenu = new QMenu(this);
  FInsertMenu->setObjectName(QStringLiteral("mnuLibraryInsertInTopic"));
  if (QAction* a = general("actnLibraryInsert")) FInsertMenu->addAction(a);
  if (QAction* a = general("actnLibraryInsertContentInTopic")) FInsertMenu->addAction(a);
  // The split entry: the insert command, its sub-menu holding both.
  if (QAction* insert = general("actnLibraryInsert")) {
    QMenu* split = FPopup->addMenu(insert->icon(), insert->text());
    split->setObjectName(QStringLiteral("barBtnLibraryItemInsertInTopicPopup"));
    // The sub-menu shares the action objects of the insert menu, so a change to their text or
    // enabled state shows in both places.
    split->addActions(FInsertMenu->actions());
    split->menuAction()->setEnabled(true);
  }
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& aPos) {
    HidePreview();
    if (modGeneralGui) modGeneralGui->UpdateActions();
    FPopup->popup(FTree->viewport()->mapToGlobal(aPos));
  });
}

// ---------------------------------------------------------------- binding

bool TfrmLibrary::EnsureBound() {
  // FModel marks a finished binding, so repeated calls cost nothing. A failed try returns before
  // any field is set and can simply be made again.
  if (FModel) return true;
  if (!FSvcEvents) return false;
  TXqvMemDataTable* table = nullptr;
  FSvcEvents->OnDataTableNeeded().Invoke(kTable, true, table);
  if (!table) return false;
  FTable = table;
  // Column() answers -1 as long as FStore is null, so the store has to be in place before the
  // Column calls below.
  FStore = table->Store();
  TXqvDataTreeModelFields fields;
  fields.KeyField = QStringLiteral("idlibraryitems");
  fields.ParentField = QStringLiteral("idparent");
  fields.OrderField = QStringLiteral("caption");
  fields.RootValue = TreeRootValue();
  fields.ImageField = QStringLiteral("kind");
  FModel = std::make_unique<TXqvDataTreeModel>(FStore, fields);
  FSort->SetColumns(Column(QStringLiteral("caption")), Column(QStringLiteral("kind")));
  FSort->setSourceModel(FModel.get());
  FTree->SetSourceModel(FSort);
  FTree->SetIdColumn(Column(QStringLiteral("idlibraryitems")));
  TXqvFindProxy* proxy = FTree->FindProxy();
  // An empty list shows everything. Otherwise a row passes when its kind is any one of those
  // listed: with {1, 2} both images and movies pass. The list is read at each test, so a change
  // needs only InvalidateRowFilter to take effect.
  proxy->RowFilter = [this](const QModelIndex& aSource) {
    if (FFilterList.isEmpty()) return true;
    return FFilterList.contains(KindOfNode(aSource));
  };
  const int caption = Column(QStringLiteral("caption"));
  proxy->SetSearchColumns({caption});
  FSort->Images = modGeneralGui ? modGeneralGui->ilLibraryIcons() : XqvProgramImageList(TXqvImageListKind::Library);
  FTree->setTreePosition(caption);
  QHeaderView* header = FTree->header();
  // Only the visual position moves and the other columns are merely hidden. The logical column
  // numbers stay those of the store, so the id and the kind can still be read through
  // siblingAtColumn.
  header->moveSection(header->visualIndex(caption), 0);
  header->setSectionResizeMode(QHeaderView::Stretch);
  for (int c = 0; c < FSort->columnCount(); ++c) FTree->setColumnHidden(c, c != caption);
  FTree->SetHeaderVisible(false);
  // The connection has to follow SetSourceModel, because a Qt view gets a new selection model
  // whenever its model is set.
  connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& aCurrent) { CurrentNodeChanged(aCurrent); });
  // After the tree model's own listener: the tree shows the new rows.
  FStoreListener = FStore->AddChangeListener([this] { FocusTableRow(); });
  // A locate can move the table to another row without changing any rows, which the store listener
  // would not tell. This assignment replaces the table's handler, and the destructor clears it.
  table->AfterLocate = [this](TXqvMemDataTable&) { FocusTableRow(); };
  ApplySortOrder();
  return true;
}

int TfrmLibrary::Column(const QString& aField) const { return FStore ? FStore->ColumnIndex(aField) : -1; }

QString TfrmLibrary::IdOfNode(const QModelIndex& aNode) const {
  if (!aNode.isValid()) return QString();
  return aNode.data(TXqvDataTreeModel::KeyRole).toString();
}

// Takes an index already mapped out of the find proxy. An invalid node, a missing kind column or a
// value that is no number all give -1, which matches no kind in the filter table.
int TfrmLibrary::KindOfNode(const QModelIndex& aNode) const {
  if (!aNode.isValid()) return -1;
  return VariantToIntDef(aNode.siblingAtColumn(Column(QStringLiteral("kind"))).data(Qt::EditRole), -1);
}

// Gives the node in the sort model, the one below the find proxy. It may be valid while the row is
// filtered out, so FocusTableRow maps it further and tests again.
QModelIndex TfrmLibrary::NodeOf(const QString& anItemId) const {
  if (!FModel || anItemId.isEmpty()) return {};
  return FSort->mapFromSource(FModel->IndexOfKey(anItemId));
}

void TfrmLibrary::CurrentNodeChanged(const QModelIndex& aCurrent) {
  // The flag is set while FocusTableRow moves the tree's focus, so that move does not send the
  // table to the row it already stands on.
  if (FFocusingTableRow || !FTable || !FTable->Active()) return;
  const QString id = IdOfNode(FTree->FindProxy()->mapToSource(aCurrent.siblingAtColumn(0)));
  if (id.isEmpty() || FTable->AsString(QStringLiteral("idlibraryitems")) == id) return;
  // Locate can call AfterLocate and with it FocusTableRow, which returns at once while this flag
  // is set. The guard resets the flag even when Locate throws.
  FFocusingTableRow = true;
  const auto done = qScopeGuard([this] { FFocusingTableRow = false; });
  try {
    FTable->Locate(QStringLiteral("idlibraryitems"), {id});
  } catch (...) {
    // This runs from a Qt signal, so the exception is logged here and does not escape into the
    // event handling.
    LogFailure(QStringLiteral("TfrmLibrary.tvLibraryFocusedNodeChanged"));
  }
}

void TfrmLibrary::FocusTableRow() {
  if (FFocusingTableRow || !FTable || !FTable->Active() || FTable->IsEmpty() || !FModel) return;
  if (!FTable->ControlsDisabled()) FModel->Follow();
  const QModelIndex node = NodeOf(FTable->AsString(QStringLiteral("idlibraryitems")));
  // Leaving when the right node already has the focus also spares a multiple selection, which the
  // ClearAndSelect below would reduce to one row each time the table's rows change.
  if (!node.isValid() || node == FTree->FocusedSourceIndex().siblingAtColumn(0)) return;
  const QModelIndex mine = FTree->FindProxy()->mapFromSource(node);
  if (!mine.isValid()) return;  // filtered out
  FFocusingTableRow = true;
  const auto done = qScopeGuard([this] { FFocusingTableRow = false; });
  // Each ancestor is expanded first, as a node inside a collapsed branch could not be shown.
  for (QModelIndex p = mine.parent(); p.isValid(); p = p.parent()) FTree->expand(p);
  FTree->selectionModel()->setCurrentIndex(mine.siblingAtColumn(qMax(0, Column(QStringLiteral("caption")))),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FTree->scrollTo(mine);
}

// ---------------------------------------------------------------- show and set-up

void TfrmLibrary::OnShow(bool aIsFirstTime) {
  TXqvFrame::OnShow(aIsFirstTime);
  if (aIsFirstTime) {
    // The stored filter is read before anything else touches it.
    const QString stored =
        FSvcSettings ? FSvcSettings->GetSettingValueAsString(kSectionLibrary, kFilterKey, QString()) : QString();
    SetupTree();
    const bool show = FSvcSettings && FSvcSettings->GetSettingValueAsBool(kSectionLibrary, kShowToolbar, false);
    FToolbar->setVisible(show);
    // Clearing writes an empty text to the filter setting, which is why the stored text was read
    // beforehand and is put back below. With the toolbar hidden and "3|10" stored, the panel shows
    // every kind and the setting still ends as "3|10".
    actnFilterClearExecute();
    if (show && !stored.isEmpty()) {
      FFilterList = XqvLibraryFilterFromText(stored);
      ApplyFilter();
    }
    // The setting keeps the text read.
    if (FSvcSettings) FSvcSettings->SetSettingValue(kSectionLibrary, kFilterKey, stored);
  }
  // The marks follow the settings at every show, with both flags on by default. setChecked does
  // not emit triggered, so nothing is saved or sorted again here.
  Action(QStringLiteral("actnSortShowFoldersFirst"))->setChecked(GetFrameSettingValueAsBool(kSortFoldersFirst, true));
  Action(QStringLiteral("actnSortAscending"))->setChecked(GetFrameSettingValueAsBool(kSortAscending, true));
}

void TfrmLibrary::SetupTree() {
  if (FTreeSetUp) return;
  FTreeSetUp = true;
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_TreeList(FTree);
  FTree->SetDragMovesNodes(true);
  FTree->OnMoveNodes = [this](const QModelIndexList& aDragged, const QModelIndex& aTarget,
                              TXqvTreeNodeAttachMode aMode) {
    // A refused move reaches the author as an error report, after the
    // table's controls are back.
    XqvGuarded(QStringLiteral("TfrmLibrary.tvLibraryMoveTo"), [&] { tvLibraryMoveTo(aDragged, aTarget, aMode); });
  };
  FTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  FTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The order belongs to the sort model. If the view sorted too, it would apply its own column and
  // direction over the folders-first order.
  FTree->setSortingEnabled(false);
  FTree->SetCaseInsensitive(true);
  FTree->SetMultiSelect(true);
  // A double click runs the edit command instead, through tvLibraryDblClick.
  FTree->setExpandsOnDoubleClick(false);
  FTree->SetHeaderVisible(false);
  EnsureBound();
  ApplySortOrder();
}

void TfrmLibrary::ApplySortOrder() {
  FSort->SetOrder(GetFrameSettingValueAsBool(kSortFoldersFirst, true), GetFrameSettingValueAsBool(kSortAscending, true));
}

void TfrmLibrary::FocusContent() {
  // The dock panel is shown first: a tree inside a hidden panel would fail the visibility test
  // below and not get the focus.
  if (FSvcDevExpress) FSvcDevExpress->DockPanel_ShowParentDockPanel(this);
  if (FTree->isVisibleTo(window()) && FTree->isEnabled()) FTree->setFocus(Qt::OtherFocusReason);
}

void TfrmLibrary::HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) {
  switch (aMsg) {
    // tvLibraryMoveTo broadcasts the first message before it moves items, and
    // dropTargetLibraryDrop posts the second to this panel.
    case WM_XQV_CANCEL_LIBRARY_EDIT: CancelEdit(); break;
    case WM_XQV_LIBRARY_FILES_DROPPED: RunDroppedFilesImport(); break;
    default: TXqvFrame::HandleBroadcastMessage(aMsg, aWParam, aLParam); break;
  }
}

// ---------------------------------------------------------------- bus

void TfrmLibrary::Subscribe() {
  if (!FSvcEvents) return;
  IXqvCliServiceEvents& e = *FSvcEvents;
  const auto add = [this](auto& anEvent, auto aHandler) {
    const auto id = anEvent.Add(std::move(aHandler));
    auto* event = &anEvent;
    // The pointer to the event is good only as long as the service that owns it, so the removal
    // first checks through the weak pointer that the service still lives.
    std::weak_ptr<IXqvCliServiceEvents> weak = FSvcEvents;
    FUnsubscribe.push_back([weak, event, id] {
      if (weak.lock()) event->Remove(id);
    });
  };
  add(e.OnAfterProjectNew(), [this] {
    EnsureBound();
    // Painting is held back so that expanding the whole tree does not redraw it at every step. The
    // former state is put back and not simply true, in case a caller had switched updates off.
    const bool updates = FTree->updatesEnabled();
    FTree->setUpdatesEnabled(false);
    FTree->expandAll();
    FTree->setUpdatesEnabled(updates);
  });
  add(e.OnAfterProjectOpen(), [this] {
    EnsureBound();
    if (FSvcDevExpress) FSvcDevExpress->TreeList_LoadStatus(FTree, Column(QStringLiteral("idlibraryitems")), kStatusKey);
  });
  add(e.OnBeforeProjectSave(), [this] {
    if (FSvcDevExpress && FModel)
      FSvcDevExpress->TreeList_SaveStatus(FTree, Column(QStringLiteral("idlibraryitems")), kStatusKey);
  });
  add(e.OnExecuteForEachSelectedLibraryItems(),
      [this](TXqvSelectedExecMethod aProc) { DoOnExecuteForEachSelectedLibraryItems(aProc); });
  add(e.OnPanelShowNeeded(), [this](TXqvPanelType aPanel, bool doEdit) {
    if (aPanel != ptLibrary) return;
    FocusContent();
    // Renaming starts only if the focus really arrived; FocusContent does not move it to a tree
    // that is hidden or disabled.
    if (doEdit && FTree->hasFocus()) EditFocusedCaption();
  });
  add(e.OnToolbarVisibilityChangeNeeded(), [this](TXqvToolbarType aToolbar, TXqvToolbarVisibilityAction anAction) {
    if (aToolbar == ttLibrary) SetToolbarVisibility(anAction);
  });
  add(e.OnUIControlNeeded(),
      [this](TUIControlType aType, TXqvUiObject& anAnswer) { DoOnUIControlNeeded(aType, anAnswer); });
}

void TfrmLibrary::DoOnUIControlNeeded(TUIControlType aType, TXqvUiObject& anAnswer) {
  // Other control types leave the answer untouched. The column numbers go along with the tree so
  // that the asker need not know the table's layout; they are -1 before binding.
  if (aType != uiTreeLibrary) return;
  anAnswer.ObjectInstance = FTree;
  anAnswer.Properties.SetValue(QStringLiteral("ColIdLibraryItemsIdx"), Column(QStringLiteral("idlibraryitems")));
  anAnswer.Properties.SetValue(QStringLiteral("ColCaptionIdx"), Column(QStringLiteral("caption")));
  anAnswer.Properties.SetValue(QStringLiteral("ColKindIdx"), Column(QStringLiteral("kind")));
}

// ---------------------------------------------------------------- kind filter

void TfrmLibrary::actnFilterSetByTag(int aKind) {
  // A click toggles one kind: with {3, 10}, a click on 3 leaves {10} and another gives {10, 3}.
  // Removing the last kind empties the list, which shows everything again.
  if (!FFilterList.removeOne(aKind)) FFilterList.append(aKind);
  ApplyFilter();
  if (FSvcSettings) FSvcSettings->SetSettingValue(kSectionLibrary, kFilterKey, XqvLibraryFilterToText(FFilterList));
}

void TfrmLibrary::actnFilterClearExecute() {
  FFilterList.clear();
  if (FSvcSettings) FSvcSettings->SetSettingValue(kSectionLibrary, kFilterKey, QString());
  ApplyFilter();
}

void TfrmLibrary::ApplyFilter() {
  {
    const bool updates = FTree->updatesEnabled();
    FTree->setUpdatesEnabled(false);
    FTree->FindProxy()->InvalidateRowFilter();
    FTree->setUpdatesEnabled(updates);
  }
  UpdateFilterChecks();
  // The event comes last, when the rows and the check marks already match the new filter.
  if (FSvcEvents) FSvcEvents->OnFilterStatusChanged().Invoke(fcLibrary, IsFilterActive());
}

void TfrmLibrary::UpdateFilterChecks() {
  for (const TFilterAction& f : kFilterActions)
    if (QAction* a = Action(QLatin1String(f.Name))) a->setChecked(FFilterList.contains(f.Kind));
}

// ---------------------------------------------------------------- toolbar

bool TfrmLibrary::IsToolbarVisible() const { return !FToolbar->isHidden(); }

void TfrmLibrary::SetToolbarVisibility(TXqvToolbarVisibilityAction anAction) {
  // Visibility is judged by isHidden, the toolbar's own state, so a toggle also works while the
  // panel around it is not on screen.
  bool visible = IsToolbarVisible();
  switch (anAction) {
    case tvHide: visible = false; break;
    case tvShow: visible = true; break;
    case tvToggle: visible = !visible; break;
  }
  FToolbar->setVisible(visible);
  // Hiding through here also erases the stored filter, as the clear action below saves an empty
  // text. OnShow therefore sets the toolbar's visibility directly.
  if (FSvcSettings) FSvcSettings->SetSettingValue(kSectionLibrary, kShowToolbar, visible);
  // The filter's menu is on the toolbar: no filter stays on unseen.
  if (!visible) Action(QStringLiteral("actnFilterClear"))->trigger();
}

// ---------------------------------------------------------------- renaming

bool TfrmLibrary::tvLibraryEditing(const QModelIndex& anIndex) const {
  if (!anIndex.isValid() || !anIndex.parent().isValid()) return false;  // the library root
  const QModelIndex source = FTree->FindProxy()->mapToSource(anIndex);
  return KindOfNode(source) != kSystemVariableKind;
}

// True means the caption can be committed as typed, which is also the answer when there is no
// cache to check against. The current item's id goes along with the request, so that its own
// caption need not count as taken. On false aCorrected holds the proposed caption, which
// eventFilter puts in the editor.
bool TfrmLibrary::tvLibraryValidateCaption(const QString& aText, QString& aCorrected) {
  aCorrected = aText;
  if (!XqvLibraryItemsCache) return true;
  const QString current = XqvUI ? XqvUI->GetCurrentLibraryItemId() : QString();
  const QString unique = XqvLibraryItemsCache->GenerateUniqueCaption(aText, {current});
  if (unique == aText) return true;
  aCorrected = unique;
  if (auto notify = Find<IXqvCliServiceUserNotification>())
    notify->NotifyUser(Format(XqvTr("Invalid name. The library item name entered was invalid or already used and has "
                                    "been corrected from \"%s\" to \"%s\". Please check the library item name."),
                              {aText, unique}),
                       mtWarning, {mbOK}, -1);
  return false;
}

void TfrmLibrary::tvLibraryEdited(const QString& aText) {
  // The remembered caption is dropped on every way out, including a rename that throws, so it
  // cannot be compared with the next item's text.
  const auto forget = qScopeGuard([this] { FPreviousTvLibraryValue = QVariant(); });
  const QString before = FPreviousTvLibraryValue.isNull() ? QString() : FPreviousTvLibraryValue.toString();
  // Confirming an unchanged caption writes nothing. A remembered null counts as empty text here.
  if (aText == before) return;
  const QString current = XqvUI ? XqvUI->GetCurrentLibraryItemId() : QString();
  if (current.isEmpty() || !XqvLibraryItems) return;
  XqvLibraryItems->SetItemCaption(current, aText);
}

bool TfrmLibrary::EditFocusedCaption() {
  const QModelIndex focused = FTree->currentIndex();
  if (!focused.isValid()) return false;
  FTree->edit(focused.siblingAtColumn(qMax(0, Column(QStringLiteral("caption")))));
  // The call to edit() returns nothing, so the tree is asked whether an editor is open. For the
  // library root or a system variable the veto leaves it closed and the answer is false.
  return FTree->IsEditing();
}

void TfrmLibrary::CancelEdit() {
  if (!FTree->IsEditing()) return;
  FTree->CancelEditing();
  // A cancelled edit never reaches tvLibraryEdited, which would otherwise forget this value.
  FPreviousTvLibraryValue = QVariant();
}

// ---------------------------------------------------------------- moves, selection, keys

static_assert(int(namAdd) == int(xlamAdd) && int(namAddFirst) == int(xlamAddFirst) &&
              int(namAddChild) == int(xlamAddChild) && int(namAddChildFirst) == int(xlamAddChildFirst) &&
              int(namInsert) == int(xlamInsert));

// The assertions above this method keep the tree's attach modes equal in number to those of the
// item API, which is what makes the plain cast in the loop correct. An exception from a refused
// move leaves this method and is reported by XqvGuarded in SetupTree.
void TfrmLibrary::tvLibraryMoveTo(const QModelIndexList& aDragged, const QModelIndex& aTarget,
                                  TXqvTreeNodeAttachMode aMode) {
  if (aDragged.isEmpty()) return;
  BroadcastMessage(WM_XQV_CANCEL_LIBRARY_EDIT, 0, 0);
  // The ids first: every move changes the tree.
  QStringList ids;
  for (const QModelIndex& node : aDragged) ids << IdOfNode(node);
  const QString target = IdOfNode(aTarget);
  // The library controls stay suspended until this object leaves scope, so a series of moves does
  // not refresh them one by one. An empty target id, from a drop on no node, moves nothing.
  TXqvDataControlsSuspended suspended(1u << dcgLibrary);
  if (target.isEmpty() || !XqvLibraryItems) return;
  // The library item API refuses a move into the item itself or below it.
  for (const QString& id : ids)
    if (!id.isEmpty() && id != target) XqvLibraryItems->MoveItem(id, target, static_cast<TXqvLibraryItemAttachMode>(aMode));
}

void TfrmLibrary::DoOnExecuteForEachSelectedLibraryItems(const TXqvSelectedExecMethod& aProc) {
  if (!aProc || !FTree->selectionModel()) return;
  // All ids are collected before the first call, because the procedure may delete or move items
  // and so change the selection. Nodes without an id are left out.
  QStringList ids;
  for (const QModelIndex& row : FTree->selectionModel()->selectedRows(0))
    ids << IdOfNode(FTree->FindProxy()->mapToSource(row));
  ids.removeAll(QString());
  if (ids.isEmpty()) return;
  // All control groups are suspended, not just the library's, since the procedure may touch other
  // tables. It ends the loop early by returning true.
  TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
  for (const QString& id : ids)
    if (aProc(id)) break;
}

bool TfrmLibrary::RunGeneralAction(const char* aName) {
  return modGeneralGui && modGeneralGui->RunActionIfEnabled(QLatin1String(aName));
}

bool TfrmLibrary::tvLibraryKeyDown(QKeyEvent* anEvent) {
  // Only keys pressed with Ctrl are commands here. If the command does not run, the false result
  // passes the key on to the tree.
  if (FTree->IsEditing() || !(anEvent->modifiers() & Qt::ControlModifier)) return false;
  switch (anEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return RunGeneralAction("actnLibraryEdit");
    case Qt::Key_Delete: return RunGeneralAction("actnLibraryDelete");
    default: return false;
  }
}

void TfrmLibrary::tvLibraryDblClick(const QPoint& aPos) {
  if (FTree->IsInIndentArea(aPos)) return;
  RunGeneralAction("actnLibraryEdit");
}

// ---------------------------------------------------------------- preview

void TfrmLibrary::HidePreview() {
  if (FSvcHintManager) FSvcHintManager->Hide();
}

void TfrmLibrary::tvLibraryMouseLeave() {
  HidePreview();
  // Forgetting the node lets the preview appear again when the mouse comes back to the same item.
  FCurrentHoverNode = QPersistentModelIndex();
}

void TfrmLibrary::tvLibraryMouseMove(const QPoint& aPos) {
  // No preview may cover the editor or a drop target, so it is hidden for as long as an edit, a
  // drag or a left-button press lasts.
  if (FTree->IsEditing() || FTree->IsDragging() || (QApplication::mouseButtons() & Qt::LeftButton)) {
    HidePreview();
    return;
  }
  const QModelIndex hit = FTree->indexAt(aPos);
  const QModelIndex node = hit.isValid() ? FTree->FindProxy()->mapToSource(hit.siblingAtColumn(0)) : QModelIndex();
  // Movement within the same node changes nothing, so the preview is not requested again for every
  // pixel. The persistent index follows its row when the model changes and becomes invalid if the
  // row is removed.
  if (node.isValid() && FCurrentHoverNode.isValid() && QModelIndex(FCurrentHoverNode) == node) return;
  if (!node.isValid() && !FCurrentHoverNode.isValid()) return;
  FCurrentHoverNode = QPersistentModelIndex(node);
  const int kind = KindOfNode(node);
  // Empty space, the library root and folders have no preview, and moving onto one of them takes
  // the last preview away.
  if (!node.isValid() || !node.parent().isValid() || kind == kFolderKind) {
    HidePreview();
    return;
  }
  const QString id = IdOfNode(node);
  const TXqvLibraryItemsCacheInfo* info = XqvLibraryItemsCache ? XqvLibraryItemsCache->GetItemFromCache(id) : nullptr;
  if (!info || !FSvcHintManager) {
    HidePreview();
    return;
  }
  const QRect bounds(FTree->viewport()->mapToGlobal(QPoint(0, 0)), FTree->viewport()->size());
  QRect row = FTree->visualRect(hit);
  // Both rectangles are given in screen coordinates: with the viewport at (100, 200), a row at (0,
  // 40) becomes (100, 240).
  row.moveTopLeft(FTree->viewport()->mapToGlobal(row.topLeft()));
  try {
    FSvcHintManager->ShowLibrayItemPreview(id, info->Kind(), info->Source(), info->HintTitle(),
                                           info->HintDescription(), bounds, row);
  } catch (...) {
    LogFailure(QStringLiteral("TfrmLibrary.tvLibraryMouseMove"));
  }
}

// ---------------------------------------------------------------- file drop

void TfrmLibrary::dropTargetLibraryDrop(const QStringList& aFiles, const QModelIndex& aNodeUnder) {
  FDroppedFileList = aFiles;
  FDroppedItemId.clear();
  if (aNodeUnder.isValid()) FDroppedItemId = IdOfNode(aNodeUnder);
  // The import is posted and not run here, so that the drop event can finish, and the application
  // the files came from is released, before a window opens.
  XqvPostMessage(this, WM_XQV_LIBRARY_FILES_DROPPED);
}

void TfrmLibrary::RunDroppedFilesImport() {
  // The files and the target are cleared on every way out, even if the import throws, so no later
  // message imports them again. The guard runs after ShowImportForFiles has returned, as the lists
  // are handed to it directly.
  const auto clear = qScopeGuard([this] {
    FDroppedFileList.clear();
    FDroppedItemId.clear();
  });
  if (FDroppedFileList.isEmpty()) return;
  // A new window for each import, released when it closes.
  const auto window = Find<IXqvCliFormLibraryImport>();
  if (!window) return;
  if (auto form = std::dynamic_pointer_cast<IXqvForm>(window))
    if (QWidget* top = this->window()) form->SetPopupParent(top);
  window->ShowImportForFiles(FDroppedFileList, FDroppedItemId);
}

void TfrmLibrary::LogFailure(const QString& aTrace) const {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTrace);
}

void RegisterFramePanelLibraryItems(xqv::di::Container& aContainer) {
  // As a singleton, the same panel is handed to everyone who resolves the interface, with its one
  // binding and its one set of bus handlers.
  XqvRegisterFrame<IXqvCliFrameLibraryPanel, TfrmLibrary>(aContainer, xqv::di::Lifetime::Singleton);
}
