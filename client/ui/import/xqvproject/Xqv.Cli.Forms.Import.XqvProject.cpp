/*
 * Lets the author pick what to copy from another project file and runs that copy while the dialog
 * closes. ImportProject opens the file, fills the topic, keyword and library trees and shows the
 * dialog, which then builds the element tree whose focused row chooses the option page. Checkable
 * actions hold the options: boxes and buttons write to them, and UpdateActions writes their state
 * back under the FUpdating guard, which keeps the two directions from calling each other
 * endlessly. On acceptance FormCloseQuery calls RunImport, which hands Selection to the importer.
 * FXqvDataRepository must live from loading until that copy ends.
 */
#include "Xqv.Cli.Forms.Import.XqvProject.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "Xqv.Cli.Forms.WaitStatus.h"
#include "Xqv.Cli.Ui.LibraryNodes.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.XqvSQLiteProject.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "u_Cli_ImporterXqvProject.h"

// Ids in the hidden second column of the element tree. They tie a row to its page and its action,
// and stay untranslated so that the comparisons hold whatever language the captions are in.
const QString TwinImportXqvProject::kNodeProject = QStringLiteral("NODE_PROJECT");
const QString TwinImportXqvProject::kNodeTopics = QStringLiteral("NODE_TOPICS");
const QString TwinImportXqvProject::kNodeLibrary = QStringLiteral("NODE_LIBRARY");
const QString TwinImportXqvProject::kNodeKeywords = QStringLiteral("NODE_KEYWORDS");
const QString TwinImportXqvProject::kNodeStatus = QStringLiteral("NODE_STATUS");
const QString TwinImportXqvProject::kNodeTags = QStringLiteral("NODE_TAGS");

namespace {

constexpr int kSystemVariableKind = 4;
// Pictures for topics without an icon of their own, as indexes into the Topic image list.
constexpr int kTopicExpandedImage = 1;
constexpr int kTopicCollapsedImage = 0;
constexpr int kTopicLeafImage = 8;
// Pictures of the element rows. These index the Small image list, so they can't be swapped with
// the topic numbers above.
constexpr int kProjectImage = 24;
constexpr int kTopicsImage = 21;
constexpr int kLibraryImage = 22;
constexpr int kKeywordsImage = 56;
// The role under which an element's caption cell carries its picture number; the tree's proxy is
// given the same role as NodeImageRole.
constexpr int kElementImageRole = Qt::UserRole + 1;

// A check or radio item that shows and drives an action: its caption,
// check and enabled state follow the action, a click sets the action.
void BindToAction(QAbstractButton* aButton, QAction* anAction) {
  // Writes the check only when it differs. Setting it raises toggled, which sets the action, which
  // raises changed and comes back here; the comparison on both sides ends that circle.
  const auto sync = [aButton, anAction] {
    aButton->setText(anAction->text());
    aButton->setEnabled(anAction->isEnabled());
    if (aButton->isChecked() != anAction->isChecked()) aButton->setChecked(anAction->isChecked());
  };
  // The button is the context object, so Qt drops the connection when the button is destroyed and
  // the captured pointer is not used afterwards.
  QObject::connect(anAction, &QAction::changed, aButton, sync);
  // A radio item only ever checks its action: the action group unchecks
  // the other one.
  const bool isRadio = qobject_cast<QRadioButton*>(aButton) != nullptr;
  // Clicking one radio button also unchecks its neighbour, whose toggled(false) arrives here and
  // is ignored. The clicked one then checks its action, and the group clears the other action.
  QObject::connect(aButton, &QAbstractButton::toggled, anAction, [anAction, isRadio](bool aChecked) {
    if ((aChecked || !isRadio) && anAction->isChecked() != aChecked) anAction->setChecked(aChecked);
  });
  sync();
}

// Gives an empty string for an invalid index or an empty cell, so callers may pass the focused
// index without testing it first.
QString NodeText(const QModelIndex& aNode, int aColumn) {
  const QVariant v = aNode.siblingAtColumn(aColumn).data();
  return v.isNull() ? QString() : v.toString();
}

// Falls back to aDefault when the index is invalid or the cell holds no number. A stored value
// equal to the default can't be told apart from a missing one.
int NodeInt(const QModelIndex& aNode, int aColumn, int aDefault) {
  bool ok = false;
  const int v = aNode.siblingAtColumn(aColumn).data().toInt(&ok);
  return ok ? v : aDefault;
}

QStandardItem* TextItem(const QString& aText) {
  auto* item = new QStandardItem(aText);
  item->setEditable(false);
  return item;
}

// Stores a real integer under the display role rather than text, which NodeInt reads back without
// parsing.
QStandardItem* IntItem(int aValue) {
  auto* item = new QStandardItem();
  item->setData(aValue, Qt::DisplayRole);
  item->setEditable(false);
  return item;
}

// Copies a generic tree's nodes below aNode into the model under aParent;
// aRow gives a node's cells, null to leave the node out with its subtree.
template <class Node, class RowOf>
void CopyNodes(const Node* aNode, QStandardItem* aParent, const RowOf& aRow) {
  // Works depth first and appends a row before descending, so a throw midway leaves the rows
  // copied so far in the model. The model owns the cells once appended, and children hang below
  // the first cell of their parent's row.
  for (const Node* child = aNode->First(); child; child = child->Next()) {
    QList<QStandardItem*> row = aRow(*child->Data());
    if (row.isEmpty()) continue;
    aParent->appendRow(row);
    CopyNodes(child, row.first(), aRow);
  }
}

// Suspends a widget's painting for the scope.
class TPaintPaused {
 public:
  // Remembers the former state instead of assuming it was on, so nested pauses don't switch
  // painting on too early.
  explicit TPaintPaused(QWidget* aWidget) : FWidget(aWidget), FWas(aWidget->updatesEnabled()) {
    FWidget->setUpdatesEnabled(false);
  }
  ~TPaintPaused() { FWidget->setUpdatesEnabled(FWas); }
  // A copy would restore painting when it is destroyed, while the first object still counts on the
  // pause.
  TPaintPaused(const TPaintPaused&) = delete;
  TPaintPaused& operator=(const TPaintPaused&) = delete;

 private:
  QWidget* FWidget;
  bool FWas;
};

// Draws the library node's overlay (external file or address) over its
// kind picture.
class TLibraryOverlayDelegate : public QStyledItemDelegate {
 public:
  TLibraryOverlayDelegate(TwinImportXqvProject* aOwner, TXqvTreeList* aTree)
      : QStyledItemDelegate(aTree), FOwner(aOwner), FTree(aTree) {}
  // Paints the row normally, then adds the overlay in the caption column. The view passes proxy
  // indexes while the overlay is worked out from the source model, hence the mapping. A negative
  // overlay, or one beyond the list's count, draws nothing.
  void paint(QPainter* aPainter, const QStyleOptionViewItem& anOption, const QModelIndex& anIndex) const override {
    QStyledItemDelegate::paint(aPainter, anOption, anIndex);
    if (anIndex.column() != 0) return;
    const int overlay = FOwner->tvLibraryItemsGetNodeOverlayIndex(FTree->FindProxy()->mapToSource(anIndex));
    TXqvImageList* images = XqvProgramImageList(TXqvImageListKind::Library);
    if (overlay < 0 || !images || overlay >= images->Count()) return;
    // The base class fills a copy of the option for its own painting, so the option has to be
    // filled again here before the overlay helper gets it.
    QStyleOptionViewItem o = anOption;
    initStyleOption(&o, anIndex);
    XqvPaintNodeOverlay(*aPainter, o, images->Icon(overlay));
  }

 private:
  TwinImportXqvProject* FOwner;
  TXqvTreeList* FTree;
};

}  // namespace

// ---------------------------------------------------------------- search condition

bool TXqvTreeFindByColumnValue::Matches(const QModelIndex& aNode) const {
  // Compares the whole text, letter case included. An invalid index doesn't match even when the
  // value sought is empty.
  return aNode.isValid() && NodeText(aNode, ColumnIndex) == ValueToFind;
}

// Stops at the first match by returning false from the visitor; the result is an invalid index
// when no node matches.
QModelIndex TXqvTreeFindByColumnValue::FindIn(const TXqvTreeList& aTree) const {
  QModelIndex found;
  aTree.ForEachNode([&](const QModelIndex& aNode, int) {
    if (!Matches(aNode)) return true;
    found = aNode;
    return false;
  });
  return found;
}

// ---------------------------------------------------------------- the dialog

TwinImportXqvProject::TwinImportXqvProject(QWidget* aParent) : TXqvForm(aParent) {
  // The order of building matters: services first because SetupContentTree uses one, actions
  // before the pages whose buttons bind to them, and the update rules last because they touch the
  // actions and the trees alike.
  setObjectName(QStringLiteral("winImportXqvProject"));
  setWindowTitle(XqvTr("Import Scrivane project"));
  resize(820, 560);
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // A service that isn't registered leaves a null pointer, and the uses of the logging, tree
  // setup, notification and wait services test for that.
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcDevExpress = c.TryResolve<IXqvCliServiceDevExpress>();
  FSvcFormWaitStatus = c.TryResolve<IXqvCliFormWaitStatus>();
  // Each dialog reads its project through a reader of its own.
  FSvcXqvSQLiteProject = c.TryResolve<IXqvServiceXqvSQLiteProject>();
  // The reader has no such test: DoLoadProject and RunImport dereference it, so a missing
  // registration is replaced by an instance made here.
  if (!FSvcXqvSQLiteProject) FSvcXqvSQLiteProject = std::make_shared<TXqvServiceXqvSQLiteProject>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(
      this, XqvTr("Import an existing Scrivane project into the current project"),
      XqvTr("Define the import options and specify how it will be integrated into the current project."), 61, header);

  actnImportTopics = NewAction("actnImportTopics", XqvTr("Import topics"), true);
  actnImportKeywords = NewAction("actnImportKeywords", XqvTr("Import keywords"), true);
  actnImportOnlyLinkedKeywords = NewAction("actnImportOnlyLinkedKeywords",
                                           XqvTr("Import only keywords linked to the imported topics"), false);
  actnImportLibraryItems = NewAction("actnImportLibraryItems", XqvTr("Import library items"), true);
  actnImportOnlyReferencedLibraryItems =
      NewAction("actnImportOnlyReferencedLibraryItems",
                XqvTr("Import only library items referenced in the imported topics"), false);
  actnStyleKeepOriginal = NewAction("actnStyleKeepOriginal", XqvTr("Keep original styles"), true);
  actnStyleUseCurrentProject = NewAction("actnStyleUseCurrentProject", XqvTr("Use current project styles"), false);
  // An action group is exclusive by default, so checking one style action unchecks the other.
  auto* styles = new QActionGroup(this);
  styles->addAction(actnStyleKeepOriginal);
  styles->addAction(actnStyleUseCurrentProject);

  splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splitter"));
  splitter->setChildrenCollapsible(false);
  root->addWidget(splitter, 1);

  // The element tree.
  tvElements = new TXqvTreeList(splitter);
  tvElements->setObjectName(QStringLiteral("tvElements"));
  FElementsModel = new QStandardItemModel(0, 2, this);
  FElementsModel->setHorizontalHeaderLabels({XqvTr("Element"), XqvTr("Id")});
  tvElements->SetSourceModel(FElementsModel);
  tvElements->SetIdColumn(ColElementId);
  tvElements->SetHeaderVisible(false);
  tvElements->SetCheckBoxes(true);
  tvElements->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvElements->setSelectionMode(QAbstractItemView::SingleSelection);
  tvElements->setColumnHidden(ColElementId, true);
  // Stops the user from folding the tree by mouse; a collapse that comes about in another way is
  // undone below.
  tvElements->setItemsExpandable(false);
  tvElements->FindProxy()->SetSearchColumns({ColElement});
  tvElements->FindProxy()->NodeImages = XqvProgramImageList(TXqvImageListKind::Small);
  tvElements->FindProxy()->NodeImageRole = kElementImageRole;
  tvElements->FindProxy()->OnCheckChanged = [this](const QModelIndex& aNode, bool aChecked) {
    tvElementsNodeCheckChanged(aNode, aChecked);
  };
  // Qt reports a collapse after it has happened and offers no veto, so a refused one is reversed
  // by expanding the node again.
  connect(tvElements, &QTreeView::collapsed, this, [this](const QModelIndex& aIndex) {
    if (!tvElementsCollapsing(aIndex)) tvElements->expand(aIndex);
  });
  // Connected after the model is set, since a Qt view given a new model also gets a new selection
  // model and signals of the former one would no longer count.
  connect(tvElements->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { tvElementsFocusedNodeChanged(); });
  // Resize events go to the viewport, not to the tree itself; eventFilter uses them to refit the
  // caption column.
  tvElements->viewport()->installEventFilter(this);
  tvElements->setMinimumWidth(200);

  // The pages, their tabs hidden: the focused element chooses.
  lytElements = new QStackedWidget(splitter);
  lytElements->setObjectName(QStringLiteral("lytElements"));
  splitter->setStretchFactor(1, 1);

  lytTabTopics = NewPage("lytTabTopics", XqvTr("Select topics to import and import options"));
  {
    auto* group = new QGroupBox(XqvTr("Topics"), lytTabTopics);
    auto* l = new QVBoxLayout(group);
    tvTopics = new TXqvTreeList(group);
    tvTopics->setObjectName(QStringLiteral("tvTopics"));
    // The columns are positional: _DoLoadTopics appends its cells in this order and the ColTopic
    // constants read them back, so the three places have to change together.
    FTopicsModel = new QStandardItemModel(0, 4, this);
    FTopicsModel->setHorizontalHeaderLabels({XqvTr("Caption"), XqvTr("Id"), XqvTr("Order"), QStringLiteral("iconindex")});
    SetupContentTree(tvTopics, FTopicsModel);
    tvTopics->FindProxy()->NodeImages = XqvProgramImageList(TXqvImageListKind::Topic);
    tvTopics->FindProxy()->NodeImageIndex = [this](const QModelIndex& aNode) { return tvTopicsGetNodeImageIndex(aNode); };
    // A topic's picture depends on whether it is expanded, which is view state and raises no
    // change in the model, so the tree is asked to repaint.
    const auto repaint = [this](const QModelIndex&) { tvTopics->viewport()->update(); };
    connect(tvTopics, &QTreeView::expanded, this, repaint);
    connect(tvTopics, &QTreeView::collapsed, this, repaint);
    l->addWidget(tvTopics);
    lytTabTopics->layout()->addWidget(group);
    auto* options = new QGroupBox(XqvTr("Options"), lytTabTopics);
    auto* ol = new QVBoxLayout(options);
    cbImportTopics = new QCheckBox(options);
    cbImportTopics->setObjectName(QStringLiteral("cbImportTopics"));
    BindToAction(cbImportTopics, actnImportTopics);
    ol->addWidget(cbImportTopics);
    auto* style = new QGroupBox(XqvTr("Style handling"), options);
    auto* sl = new QVBoxLayout(style);
    rbStyleKeepOriginal = new QRadioButton(style);
    rbStyleKeepOriginal->setObjectName(QStringLiteral("rbStyleKeepOriginal"));
    rbStyleUseCurrentProject = new QRadioButton(style);
    rbStyleUseCurrentProject->setObjectName(QStringLiteral("rbStyleUseCurrentProject"));
    BindToAction(rbStyleKeepOriginal, actnStyleKeepOriginal);
    BindToAction(rbStyleUseCurrentProject, actnStyleUseCurrentProject);
    sl->addWidget(rbStyleKeepOriginal);
    sl->addWidget(rbStyleUseCurrentProject);
    ol->addWidget(style);
    lytTabTopics->layout()->addWidget(options);
  }

  lytTabLibrary = NewPage("lytTabLibrary", XqvTr("Select library items to import and import options"));
  {
    auto* group = new QGroupBox(XqvTr("Library items to import"), lytTabLibrary);
    auto* l = new QVBoxLayout(group);
    tvLibraryItems = new TXqvTreeList(group);
    tvLibraryItems->setObjectName(QStringLiteral("tvLibraryItems"));
    // Kind and source stay hidden; the node picture comes from the kind, the overlay from both.
    FLibraryModel = new QStandardItemModel(0, 4, this);
    FLibraryModel->setHorizontalHeaderLabels({XqvTr("Caption"), XqvTr("Id"), XqvTr("Kind"), XqvTr("Source")});
    SetupContentTree(tvLibraryItems, FLibraryModel);
    tvLibraryItems->FindProxy()->NodeImages = XqvProgramImageList(TXqvImageListKind::Library);
    tvLibraryItems->FindProxy()->NodeImageIndex = [this](const QModelIndex& aNode) {
      return tvLibraryItemsGetNodeImageIndex(aNode);
    };
    // The delegate is a child of the tree because Qt's setItemDelegate doesn't take ownership.
    tvLibraryItems->setItemDelegate(new TLibraryOverlayDelegate(this, tvLibraryItems));
    l->addWidget(tvLibraryItems);
    lytTabLibrary->layout()->addWidget(group);
    auto* options = new QGroupBox(XqvTr("Options"), lytTabLibrary);
    auto* ol = new QVBoxLayout(options);
    cbImportOnlyReferencedLibraryItems = new QCheckBox(options);
    cbImportOnlyReferencedLibraryItems->setObjectName(QStringLiteral("cbImportOnlyReferencedLibraryItems"));
    BindToAction(cbImportOnlyReferencedLibraryItems, actnImportOnlyReferencedLibraryItems);
    cbImportLibraryItems = new QCheckBox(options);
    cbImportLibraryItems->setObjectName(QStringLiteral("cbImportLibraryItems"));
    BindToAction(cbImportLibraryItems, actnImportLibraryItems);
    ol->addWidget(cbImportOnlyReferencedLibraryItems);
    ol->addWidget(cbImportLibraryItems);
    lytTabLibrary->layout()->addWidget(options);
  }

  lytTabKeywords = NewPage("lytTabKeywords", QString());
  {
    auto* group = new QGroupBox(XqvTr("Keywords to import"), lytTabKeywords);
    auto* l = new QVBoxLayout(group);
    tvKeywords = new TXqvTreeList(group);
    tvKeywords->setObjectName(QStringLiteral("tvKeywords"));
    // The third cell holds the linked topics' ids as one text, built in _DoLoadKeywords.
    FKeywordsModel = new QStandardItemModel(0, 3, this);
    FKeywordsModel->setHorizontalHeaderLabels({XqvTr("Caption"), XqvTr("Id"), XqvTr("Associated topics")});
    SetupContentTree(tvKeywords, FKeywordsModel);
    l->addWidget(tvKeywords);
    lytTabKeywords->layout()->addWidget(group);
    auto* options = new QGroupBox(XqvTr("Options"), lytTabKeywords);
    auto* ol = new QVBoxLayout(options);
    cbImportKeywords = new QCheckBox(options);
    cbImportKeywords->setObjectName(QStringLiteral("cbImportKeywords"));
    BindToAction(cbImportKeywords, actnImportKeywords);
    cbImportOnlyLinkedKeywords = new QCheckBox(options);
    cbImportOnlyLinkedKeywords->setObjectName(QStringLiteral("cbImportOnlyLinkedKeywords"));
    BindToAction(cbImportOnlyLinkedKeywords, actnImportOnlyLinkedKeywords);
    ol->addWidget(cbImportKeywords);
    ol->addWidget(cbImportOnlyLinkedKeywords);
    lytTabKeywords->layout()->addWidget(options);
  }

  lytTabStatus = NewPage("lytTabStatus", QString());
  lytTabTags = NewPage("lytTabTags", QString());
  lytTabHelp = NewPage("lytTabHelp", QString());
  {
    auto* help = new QLabel(XqvTr("Import content from another Scrivane project. Select an item from the list to "
                                  "specify its options. Check the item to include it in the import."),
                            lytTabHelp);
    help->setObjectName(QStringLiteral("lblHelp"));
    help->setWordWrap(true);
    lytTabHelp->layout()->addWidget(help);
  }
  // These pages have no tree to fill the height, so the stretch keeps their text at the top. The
  // cast relies on NewPage giving its page a QVBoxLayout.
  for (QWidget* page : {lytTabStatus, lytTabTags, lytTabHelp})
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
  lytElements->setCurrentWidget(lytTabHelp);
  splitter->setSizes({240, 560});

  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnCancel", XqvTr("Cancel"), mrCancel}, {"btnImport", XqvTr("Import"), mrOk, true}});
  // Buttons are fetched by their position in the list above, so reordering that list means
  // changing these indexes too.
  btnCancel = footer.Buttons.value(0);
  btnImport = footer.Buttons.value(1);

  // The update rules follow every change of a check item.
  for (QAction* a : {actnImportTopics, actnImportKeywords, actnImportOnlyLinkedKeywords, actnImportLibraryItems,
                     actnImportOnlyReferencedLibraryItems, actnStyleKeepOriginal, actnStyleUseCurrentProject})
    connect(a, &QAction::toggled, this, [this] { UpdateActions(); });
  // Called by hand because the initial checks were set before the signals were connected. The
  // element tree is still empty at this point, so SetElementNodeChecked finds no row and does
  // nothing; BuildElementTree calls the rules again.
  UpdateActions();
}

TwinImportXqvProject::~TwinImportXqvProject() = default;

// Checkable is set before the check, as the check state has meaning only on a checkable action.
// The dialog owns the action through its parent.
QAction* TwinImportXqvProject::NewAction(const char* aName, const QString& aCaption, bool isChecked) {
  auto* a = new QAction(aCaption, this);
  a->setObjectName(QLatin1String(aName));
  a->setCheckable(true);
  a->setChecked(isChecked);
  return a;
}

// Needs lytElements to exist, as the page becomes its child. An empty title leaves out the
// heading, and callers append their groups to the page's layout.
QWidget* TwinImportXqvProject::NewPage(const char* aName, const QString& aTitle) {
  auto* page = new QWidget(lytElements);
  page->setObjectName(QLatin1String(aName));
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(8, 0, 0, 0);
  if (!aTitle.isEmpty()) {
    auto* title = new QLabel(aTitle, page);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    l->addWidget(title);
  }
  lytElements->addWidget(page);
  return page;
}

// Shared by the three content trees, which therefore must keep the caption in column 0 and the id
// in column 1. The common setup comes first so that the settings below prevail over it.
void TwinImportXqvProject::SetupContentTree(TXqvTreeList* aTree, QStandardItemModel* aModel) {
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_TreeList(aTree);
  aTree->SetSourceModel(aModel);
  aTree->SetIdColumn(1);
  aTree->SetCaseInsensitive(true);
  aTree->SetHeaderVisible(false);
  aTree->SetCheckBoxes(true);
  aTree->setDragEnabled(false);
  aTree->setAcceptDrops(false);
  aTree->setDragDropMode(QAbstractItemView::NoDragDrop);
  aTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  aTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  aTree->FindProxy()->SetSearchColumns({0});
  // Shows the caption alone. Hidden cells stay readable through the model, which the pictures and
  // Selection depend on.
  for (int c = 1; c < aModel->columnCount(); ++c) aTree->setColumnHidden(c, true);
  aTree->FindProxy()->OnCheckChanged = [this, aTree](const QModelIndex& aNode, bool aChecked) {
    CheckChildren(aTree, aNode, aChecked);
  };
}

// Passes a check down, not up: unchecking a child leaves its parent checked. For a node with two
// children of three leaves each, the first call sets the two children, and their callbacks set the
// six leaves. It expects a source index of column 0, since children hang there.
void TwinImportXqvProject::CheckChildren(TXqvTreeList* aTree, const QModelIndex& aNode, bool aChecked) {
  const QAbstractItemModel* model = aTree->SourceModel();
  for (int r = 0; r < model->rowCount(aNode); ++r)
    aTree->FindProxy()->SetChecked(model->index(r, 0, aNode), aChecked);  // recurses through the callback
}

// ---------------------------------------------------------------- loading

bool TwinImportXqvProject::ImportProject(const QString& aFileName) {
  // The trimmed path is kept because loading, the project row's caption and the importer use it
  // later.
  FProjectFilePath = aFileName.trimmed();
  try {
    DoLoadProject();
  } catch (...) {
    // Reads the message from the exception in flight, so this also covers types not derived from
    // std::exception. Failures inside a single tree's loading are mostly absorbed by
    // LoadContentTree; what arrives here comes chiefly from opening the file or setting up the
    // reader, and the dialog isn't shown then.
    const QString reason = XqvExceptionMessage(std::current_exception());
    FXqvDataRepository.reset();
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(Format(XqvTr("Couldn't import \"%s\": %s"), {aFileName, reason}), mtError,
                                       {mbOK}, -1);
    return false;
  }
  // Cleared before showing, so a cancelled dialog can't return the success of an earlier run. The
  // close query sets it while ShowModal is still running, which is why the result is read after
  // that call.
  FLastImportResult = false;
  // The copy runs when the dialog is accepted (its close query): the file
  // counts as imported only when that copy succeeded.
  return ShowModal() == mrOk && FLastImportResult;
}

// The repository has to exist and be handed to the reader before the three loaders run, because
// they fetch their records through that reader. It stays in a member since RunImport passes the
// same one to the importer.
void TwinImportXqvProject::DoLoadProject() {
  FXqvDataRepository = std::make_shared<TXqvSPDataRepository>(FProjectFilePath, QStringLiteral("projects"),
                                                               QStringLiteral("idproject"), QString());
  FSvcXqvSQLiteProject->Setup(FXqvDataRepository);
  _DoLoadTopics();
  _DoLoadKeywords();
  _DoLoadLibraryItems();
}

// Common frame of the three loaders: clear, fill, check the nodes, open the top level. If the fill
// throws a std::exception, the checking and opening are skipped, the error is logged under aTrace
// and the other trees still load. Other exception types pass on to ImportProject.
void TwinImportXqvProject::LoadContentTree(TXqvTreeList* aTree, QStandardItemModel* aModel, const char* aTrace,
                                           const std::function<void()>& aFill) {
  try {
    // Restores painting when the block is left, including by an exception, so a failed fill
    // doesn't leave the tree frozen.
    TPaintPaused quiet(aTree);
    aModel->removeRows(0, aModel->rowCount());
    aFill();
    // The content starts fully selected: without a change by the user, Selection reports the ids
    // of the listed nodes.
    aTree->ForEachNode([aTree](const QModelIndex& aNode, int) {
      aTree->FindProxy()->SetChecked(aNode, true);
      return true;
    });
    aTree->expandToDepth(0);
  } catch (const std::exception& e) {
    // A kind that cannot be read leaves its tree as far as it was filled.
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QLatin1String(aTrace));
  }
}

// The tree object is a local helper that turns the flat records into a hierarchy. The cells copy
// what is needed, so it may go when the fill ends.
void TwinImportXqvProject::_DoLoadTopics() {
  LoadContentTree(tvTopics, FTopicsModel, "TwinImportXqvProject.DoLoadProject._DoLoadTopics", [this] {
    TXqvTreeTopic tree;
    tree.From_XqvSPModelTopicArray(FSvcXqvSQLiteProject->Topics().GetAll(), true);
    CopyNodes(tree.Root(), FTopicsModel->invisibleRootItem(), [](const TXqvTreeNodeTopicData& d) {
      return QList<QStandardItem*>{TextItem(d.FCaption), TextItem(d.Id()), IntItem(d.FOrder), IntItem(d.FIconIndex)};
    });
  });
}

void TwinImportXqvProject::_DoLoadKeywords() {
  LoadContentTree(tvKeywords, FKeywordsModel, "TwinImportXqvProject.DoLoadProject._DoLoadKeywords", [this] {
    TXqvTreeKeyword tree;
    tree.From_XqvSPModelKeywordArray(FSvcXqvSQLiteProject->Keywords().GetAll(), true);
    // Bound by reference and used for one lookup per keyword. A keyword linked to topics T1 and T2
    // gets the cell "T1;T2"; one without links gets an empty cell.
    auto& links = FSvcXqvSQLiteProject->TopicsKeywords();
    CopyNodes(tree.Root(), FKeywordsModel->invisibleRootItem(), [&links](const TXqvTreeNodeKeywordData& d) {
      return QList<QStandardItem*>{TextItem(d.FCaption), TextItem(d.Id()),
                                   TextItem(links.GetParentsForTarget(d.Id()).join(QLatin1Char(';')))};
    });
  });
}

void TwinImportXqvProject::_DoLoadLibraryItems() {
  LoadContentTree(tvLibraryItems, FLibraryModel, "TwinImportXqvProject.DoLoadProject._DoLoadLibraryItems", [this] {
    TXqvTreeLibraryItem tree;
    tree.From_XqvSPModelLibraryItemArray(FSvcXqvSQLiteProject->LibraryItems().GetAll(), true);
    using Node = TXqvTreeLibraryItem::Node;
    // Sorted before copying, because CopyNodes keeps the order it meets and the model isn't sorted
    // afterwards.
    tree.Root()->CustomSort(
        [](Node* a, Node* b) {
          return tvLibraryItemsCompare(a->Data()->FKind, a->Data()->FCaption, b->Data()->FKind, b->Data()->FCaption);
        },
        true);
    // The empty row for a built-in variable makes CopyNodes skip that node and whatever is below
    // it, so such ids can't turn up in Selection either.
    CopyNodes(tree.Root(), FLibraryModel->invisibleRootItem(), [](const TXqvTreeNodeLibraryItemData& d) {
      // The built-in variables are the project's own: never offered.
      if (d.FKind == kSystemVariableKind) return QList<QStandardItem*>{};
      return QList<QStandardItem*>{TextItem(d.FCaption), TextItem(d.Id()), IntItem(d.FKind), IntItem(d.FSource)};
    });
  });
}

// ---------------------------------------------------------------- trees

int TwinImportXqvProject::tvLibraryItemsCompare(int aKindA, const QString& aCaptionA, int aKindB,
                                                const QString& aCaptionB) {
  return XqvCompareLibraryNodes(aKindA, aCaptionA, aKindB, aCaptionB, true, true);
}

// Expects an index of the source model. The topic's own icon wins unless it is -1; otherwise a
// topic without children gets 8, an expanded one 1 and a collapsed one 0. So a stored icon of 5
// shows picture 5 whether or not the topic has children.
int TwinImportXqvProject::tvTopicsGetNodeImageIndex(const QModelIndex& aNode) const {
  const QModelIndex node = aNode.siblingAtColumn(0);
  const int icon = NodeInt(node, ColTopicIconIndex, -1);
  if (icon != -1) return icon;
  if (!FTopicsModel->hasChildren(node)) return kTopicLeafImage;
  return tvTopics->IsExpanded(node) ? kTopicExpandedImage : kTopicCollapsedImage;
}

int TwinImportXqvProject::tvLibraryItemsGetNodeImageIndex(const QModelIndex& aNode) const {
  // The kind doubles as the index into the Library image list; -1 stands for a cell that can't be
  // read.
  return NodeInt(aNode, ColLibKind, -1);
}

int TwinImportXqvProject::tvLibraryItemsGetNodeOverlayIndex(const QModelIndex& aNode) const {
  // A negative result means no overlay, which the delegate tests before painting.
  return XqvLibraryOverlayIndex(NodeInt(aNode, ColLibKind, -1), NodeInt(aNode, ColLibSource, -1));
}

// Runs at each showing of the dialog and starts from an empty model. FUpdating is set so that
// checking the new rows doesn't write to the actions. Had the author switched keywords off before
// a second showing, the row is first checked here, and UpdateActions then unchecks it to match the
// action.
void TwinImportXqvProject::BuildElementTree() {
  FUpdating = true;
  FElementsModel->removeRows(0, FElementsModel->rowCount());
  const auto row = [](const QString& aCaption, const QString& anId, int anImage) {
    auto* caption = TextItem(aCaption);
    caption->setData(anImage, kElementImageRole);
    return QList<QStandardItem*>{caption, TextItem(anId)};
  };
  const QList<QStandardItem*> project = row(QFileInfo(FProjectFilePath).fileName(), kNodeProject, kProjectImage);
  FElementsModel->appendRow(project);
  project.first()->appendRow(row(XqvTr("Topics"), kNodeTopics, kTopicsImage));
  project.first()->appendRow(row(XqvTr("Library items"), kNodeLibrary, kLibraryImage));
  project.first()->appendRow(row(XqvTr("Keywords"), kNodeKeywords, kKeywordsImage));
  // The project row is left out, as it has no action behind it.
  for (const QString& id : {kNodeTopics, kNodeLibrary, kNodeKeywords})
    tvElements->FindProxy()->SetChecked(FindElementNode(id), true);
  // Must be cleared before the UpdateActions call below, which would otherwise return at once and
  // leave the rows out of step with the actions.
  FUpdating = false;
  tvElements->expandAll();
  tvElements->SetFocusedSourceIndex(FindElementNode(kNodeProject));
  // Called directly as well, so the page is right even if setting the focus raises no change
  // signal.
  tvElementsFocusedNodeChanged();
  UpdateActions();
  tvElementsResize();
}

// Gives an invalid index when the element isn't in the tree; SetElementNodeChecked relies on that.
QModelIndex TwinImportXqvProject::FindElementNode(const QString& anId) const {
  return TXqvTreeFindByColumnValue(ColElementId, anId).FindIn(*tvElements);
}

bool TwinImportXqvProject::tvElementsCollapsing(const QModelIndex& aNode) const {
  (void)aNode;
  // Refuses every collapse, so the element rows stay in view.
  return false;
}

void TwinImportXqvProject::tvElementsFocusedNodeChanged() {
  // No focused row yields an empty id, which like the project row matches none of the cases and
  // leaves the help page.
  const QString id = NodeText(tvElements->FocusedSourceIndex(), ColElementId);
  QWidget* page = lytTabHelp;
  if (id == kNodeTopics) page = lytTabTopics;
  else if (id == kNodeLibrary) page = lytTabLibrary;
  else if (id == kNodeKeywords) page = lytTabKeywords;
  else if (id == kNodeStatus) page = lytTabStatus;
  else if (id == kNodeTags) page = lytTabTags;
  lytElements->setCurrentWidget(page);
}

// Carries a click on an element's box to its action. Unchecking Topics, for example, switches
// actnImportTopics off, whose toggled signal runs the update rules: the topic tree loses its boxes
// and the two restricting options are cleared and disabled.
void TwinImportXqvProject::tvElementsNodeCheckChanged(const QModelIndex& aNode, bool aChecked) {
  if (FUpdating) return;
  const QString id = NodeText(aNode, ColElementId);
  QAction* action = id == kNodeTopics     ? actnImportTopics
                    : id == kNodeKeywords ? actnImportKeywords
                    : id == kNodeLibrary  ? actnImportLibraryItems
                                          : nullptr;
  if (action) action->setChecked(aChecked);
  // Covers a row without an action and an action that already had this state, where no toggled
  // signal would arrive.
  UpdateActions();
}

void TwinImportXqvProject::SetElementNodeChecked(const QString& anId, bool aChecked) {
  const QModelIndex node = FindElementNode(anId);
  if (node.isValid()) tvElements->FindProxy()->SetChecked(node, aChecked);
}

void TwinImportXqvProject::tvElementsResize() {
  QHeaderView* h = tvElements->header();
  // Stretching is turned off first so that the width measured is that of the content. With a
  // viewport of 240, a content width of 180 is stretched to fill it, while 300 is kept and can be
  // scrolled.
  h->setStretchLastSection(false);
  tvElements->resizeColumnToContents(ColElement);
  if (tvElements->columnWidth(ColElement) < tvElements->viewport()->width()) h->setStretchLastSection(true);
}

bool TwinImportXqvProject::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (aWatched == tvElements->viewport() && anEvent->type() == QEvent::Resize) tvElementsResize();
  // The event is passed on in any case, so the tree still handles its own resize.
  return TXqvForm::eventFilter(aWatched, anEvent);
}

// ---------------------------------------------------------------- update rules

void TwinImportXqvProject::UpdateActions() {
  // The rules below set actions and row checks whose signals lead back here; the guard makes those
  // inner calls return. Topics come first because that rule enables the two restricting options on
  // its own condition, and the later rules narrow this by keywords or library items. Run the other
  // way round, an option could end enabled while its kind is off.
  if (FUpdating) return;
  FUpdating = true;
  actnImportTopicsUpdate();
  actnImportKeywordsUpdate();
  actnImportOnlyLinkedKeywordsUpdate();
  actnImportLibraryItemsUpdate();
  actnImportOnlyReferencedLibraryItemsUpdate();
  actnStyleHandlingUpdate();
  FUpdating = false;
}

void TwinImportXqvProject::actnImportTopicsUpdate() {
  // With topics off, the choice of single topics loses its boxes and both restricting options are
  // unchecked, so the later rules in the same pass already see them off.
  const bool on = actnImportTopics->isChecked();
  SetElementNodeChecked(kNodeTopics, on);
  tvTopics->SetCheckBoxes(on);
  // What the imported topics use can only restrict an import of topics.
  for (QAction* a : {actnImportOnlyLinkedKeywords, actnImportOnlyReferencedLibraryItems}) {
    a->setEnabled(on);
    if (!on) a->setChecked(false);
  }
}

void TwinImportXqvProject::actnImportKeywordsUpdate() {
  SetElementNodeChecked(kNodeKeywords, actnImportKeywords->isChecked());
  // Boxes make sense only for a choice by hand. When just the linked keywords are wanted, the
  // links decide, so the boxes go.
  tvKeywords->SetCheckBoxes(actnImportKeywords->isChecked() && !actnImportOnlyLinkedKeywords->isChecked());
}

void TwinImportXqvProject::actnImportOnlyLinkedKeywordsUpdate() {
  // Needs both keywords and topics. Unchecking the option along with disabling it keeps a rule for
  // Selection: OnlyLinkedKeywords isn't reported without ImportTopics and ImportKeywords.
  const bool enabled = actnImportKeywords->isEnabled() && actnImportKeywords->isChecked() && actnImportTopics->isChecked();
  actnImportOnlyLinkedKeywords->setEnabled(enabled);
  if (!enabled) actnImportOnlyLinkedKeywords->setChecked(false);
  // Worked out again because the option may just have been unchecked, which gives the boxes back
  // if keywords are still on.
  tvKeywords->SetCheckBoxes(actnImportKeywords->isChecked() && !actnImportOnlyLinkedKeywords->isChecked());
}

void TwinImportXqvProject::actnImportLibraryItemsUpdate() {
  SetElementNodeChecked(kNodeLibrary, actnImportLibraryItems->isChecked());
  // Same rule as for keywords: boxes appear when library items are imported and the topics'
  // references don't decide which ones.
  tvLibraryItems->SetCheckBoxes(actnImportLibraryItems->isChecked() &&
                                !actnImportOnlyReferencedLibraryItems->isChecked());
}

void TwinImportXqvProject::actnImportOnlyReferencedLibraryItemsUpdate() {
  // Same condition as for linked keywords, with library items in place of keywords: with topics
  // off there are no references to go by.
  const bool enabled =
      actnImportLibraryItems->isEnabled() && actnImportLibraryItems->isChecked() && actnImportTopics->isChecked();
  actnImportOnlyReferencedLibraryItems->setEnabled(enabled);
  if (!enabled) actnImportOnlyReferencedLibraryItems->setChecked(false);
  tvLibraryItems->SetCheckBoxes(actnImportLibraryItems->isChecked() &&
                                !actnImportOnlyReferencedLibraryItems->isChecked());
}

void TwinImportXqvProject::actnStyleHandlingUpdate() {
  // Only the enabled state changes. The chosen style stays checked, so switching topics off and on
  // again brings back the author's choice.
  actnStyleKeepOriginal->setEnabled(actnImportTopics->isChecked());
  actnStyleUseCurrentProject->setEnabled(actnImportTopics->isChecked());
}

// ---------------------------------------------------------------- show and close

void TwinImportXqvProject::FormShow() { BuildElementTree(); }

void TwinImportXqvProject::done(int aResult) {
  // FormCloseQuery takes no argument and reads the result from this field, so it has to be stored
  // before the base class starts closing.
  FClosingResult = aResult;
  TXqvForm::done(aResult);
}

// The copy runs here, while the dialog still exists and its trees can be read. Any result other
// than mrOk skips the copy and just releases the repository.
bool TwinImportXqvProject::FormCloseQuery() {
  if (FClosingResult == mrOk) {
    try {
      FLastImportResult = RunImport();
    } catch (...) {
      // The importer reports its own failures; anything else is told here.
      FLastImportResult = false;
      if (FSvcUserNotification)
        FSvcUserNotification->NotifyUser(Format(XqvTr("Couldn't import \"%s\": %s"),
                                                {FProjectFilePath, XqvExceptionMessage(std::current_exception())}),
                                         mtError, {mbOK}, -1);
    }
  }
  // The other project's file is let go.
  FXqvDataRepository.reset();
  // Closes even when the copy failed; ImportProject learns of the failure through
  // FLastImportResult, not through the dialog's result.
  return true;
}

// Takes a snapshot of the actions and checked nodes. The id sets are gathered whatever the flags
// say, so a kind that is switched off is marked by its flag and not by an empty set.
TXqvXqvProjectSelection TwinImportXqvProject::Selection() const {
  TXqvXqvProjectSelection s;
  s.ImportTopics = actnImportTopics->isChecked();
  s.ImportLibraryItems = actnImportLibraryItems->isChecked();
  s.OnlyReferencedLibraryItems = actnImportOnlyReferencedLibraryItems->isChecked();
  s.ImportKeywords = actnImportKeywords->isChecked();
  s.OnlyLinkedKeywords = actnImportOnlyLinkedKeywords->isChecked();
  // Derived from the opposite action: anything but an explicit choice of the current project's
  // styles keeps the original ones.
  s.KeepOriginalStyles = !actnStyleUseCurrentProject->isChecked();
  const auto checked = [](TXqvTreeList* aTree, int anIdColumn) {
    QSet<QString> ids;
    // Walks the whole tree, as the visitor returns true throughout, so a checked node counts even
    // below an unchecked parent.
    aTree->ForEachNode([&](const QModelIndex& aNode, int) {
      if (aTree->FindProxy()->IsChecked(aNode)) ids.insert(NodeText(aNode, anIdColumn));
      return true;
    });
    return ids;
  };
  s.Topics = checked(tvTopics, ColTopicId);
  s.LibraryItems = checked(tvLibraryItems, ColLibId);
  s.Keywords = checked(tvKeywords, ColKeywordId);
  return s;
}

bool TwinImportXqvProject::RunImport() {
  // Without a loaded project there is nothing to copy. The close query clears the repository, so
  // another call after it also ends here.
  if (!FXqvDataRepository) return false;
  // Holds the wait window by a shared pointer for the length of the copy; null means it is absent,
  // and the copy then runs without it.
  const auto wait = FSvcFormWaitStatus.lock();
  // The clean-up sits in a destructor so that it also runs when Import throws. FormCloseQuery then
  // shows its message with the wait window closed and the dialog enabled again.
  struct TCloseWait {
    std::shared_ptr<IXqvCliFormWaitStatus> Wait;
    QWidget* Dialog;
    ~TCloseWait() {
      // The shared wait window must not stay this dialog's child: it would
      // go when the dialog is freed.
      if (Wait) {
        Wait->ForceClose();
        Wait->SetPopupParent(nullptr);
      }
      Dialog->setEnabled(true);
    }
  } closeWait{wait, this};
  // The copy lets window messages through: nothing here may start it again.
  setEnabled(false);
  if (wait) {
    // The parent is set before showing, so that the wait window belongs to this dialog from the
    // start.
    wait->SetPopupParent(this);
    wait->Show();
  }
  // Declared after closeWait, so it is destroyed before the wait window closes. It works on the
  // reader and repository filled by DoLoadProject.
  TXqvImporterXqvProject importer(FProjectFilePath, *FSvcXqvSQLiteProject, FXqvDataRepository);
  importer.Selection = Selection();
  const bool ok = importer.Import();
  // Copied out before the importer goes out of scope, whether or not the import succeeded. If
  // Import throws, these fields keep their former values.
  FImportedTopics = importer.ImportedTopics();
  FImportedLibraryItems = importer.ImportedLibraryItems();
  FReferencesLibraryItems = importer.ReferencesLibraryItems();
  return ok;
}

void RegisterFormImportXqvProject(xqv::di::Container& aContainer) {
  // Transient gives a fresh dialog per resolve, so trees and options don't carry over from one
  // request to the next.
  XqvRegisterForm<IXqvCliFormImportXqvProject, TwinImportXqvProject>(aContainer, xqv::di::Lifetime::Transient);
  // Registers the reader only when none is there yet, leaving an earlier registration in place.
  if (!aContainer.IsRegistered<IXqvServiceXqvSQLiteProject>()) RegisterServiceXqvSQLiteProject(aContainer);
}
