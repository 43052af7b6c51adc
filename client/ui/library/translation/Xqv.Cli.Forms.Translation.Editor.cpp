/*
 * Builds a window with a tree of project items in a dock and a stack of pages beside it, and fills
 * the tree from the program's global project, topic, library and keyword objects. Each tree row
 * holds a caption and a hidden id. The id is the only link between the two halves: focusing a node
 * reads its id, the id's prefix gives a page's object name, and the page found under that name
 * comes to the front. The constructor creates the model and the connection once, while the rows
 * are made anew at each showing.
 */
#include "Xqv.Cli.Forms.Translation.Editor.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QStandardItemModel>

#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// These prefixes are put before the ids of the four root nodes and tested again when a page is
// chosen. No prefix is the beginning of another, so the order of those tests doesn't affect the
// four roots.
const QString kProjectRoot = QStringLiteral("project.root.");
const QString kTopicsRoot = QStringLiteral("topics.root.");
const QString kLibraryRoot = QStringLiteral("library.root.");
const QString kKeywordsRoot = QStringLiteral("keywords.root.");

}  // namespace

TwinTranslationEditor::TwinTranslationEditor(QWidget* aParent) : TXqvRibbonForm(aParent) {
  setObjectName(QStringLiteral("winTranslationEditor"));
  setWindowTitle(XqvTr("Translate project"));
  resize(1000, 700);

  // The ribbon: the "Home" tab with its "Languages" group. The language
  // commands have no effect yet.
  auto* ribbon = new QTabWidget(this);
  ribbon->setObjectName(QStringLiteral("barRibbon"));
  ribbon->setDocumentMode(true);
  auto* home = new QWidget(ribbon);
  home->setObjectName(QStringLiteral("tabHome"));
  auto* homeLine = new QHBoxLayout(home);
  homeLine->setContentsMargins(2, 2, 2, 2);
  auto* group = new QFrame(home);
  group->setObjectName(QStringLiteral("grpLanguages"));
  group->setFrameShape(QFrame::StyledPanel);
  auto* groupColumn = new QVBoxLayout(group);
  groupColumn->setContentsMargins(4, 2, 4, 2);
  auto* bar = new QToolBar(XqvTr("Languages"), group);
  bar->setObjectName(QStringLiteral("barLanguages"));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large);
  // Takes the member pointer by reference, so the new action lands directly in the field. An image
  // index of -1, or a missing image list, gives an action with an empty icon.
  const auto action = [this, large](QAction*& aField, const char* aName, const QString& aCaption, int anImage) {
    aField = new QAction(large && anImage >= 0 ? large->Icon(anImage) : QIcon(), aCaption, this);
    aField->setObjectName(QLatin1String(aName));
  };
  action(actnCurrentLanguage, "actnCurrentLanguage", XqvTr("Language"), -1);
  action(actnAddLanguage, "actnAddLanguage", XqvTr("Add language"), 157);
  action(actnDeleteLanguage, "actnDeleteLanguage", XqvTr("Delete languages"), 91);
  action(actnManageLanguages, "actnManageLanguages", XqvTr("Manage languages"), 85);
  // The box stands on the toolbar in place of actnCurrentLanguage, which only lends it the tooltip
  // text, so that action has to exist before this point.
  cbLanguage = new QComboBox(bar);
  cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
  cbLanguage->setEditable(false);
  cbLanguage->setMinimumWidth(160);
  cbLanguage->setToolTip(actnCurrentLanguage->text());
  bar->addWidget(cbLanguage);
  bar->addAction(actnAddLanguage);
  bar->addAction(actnDeleteLanguage);
  bar->addAction(actnManageLanguages);
  groupColumn->addWidget(bar);
  auto* caption = new QLabel(XqvTr("Languages"), group);
  caption->setAlignment(Qt::AlignHCenter);
  groupColumn->addWidget(caption);
  homeLine->addWidget(group);
  homeLine->addStretch(1);
  ribbon->addTab(home, XqvTr("Home"));
  SetRibbon(ribbon);

  // The pages beside the tree; the focused item chooses one.
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  // With the tab bar hidden the user can't change pages by a click; the focused tree node decides
  // which one shows.
  pcMain->tabBar()->hide();
  // The object name given here is the key by which a page is looked up later, so it must match a
  // string that PageNameForId returns.
  const auto page = [this](const char* aName, const QString& aCaption) {
    auto* w = new QWidget(pcMain);
    w->setObjectName(QLatin1String(aName));
    pcMain->addTab(w, aCaption);
    return w;
  };
  page("tabInfo", XqvTr("Info"));
  QWidget* project = page("tabProject", XqvTr("Project"));
  auto* projectLayout = new QVBoxLayout(project);
  projectLayout->addWidget(new QLabel(XqvTr("Translatable project settings"), project));
  grdProject = new QTableWidget(0, 4, project);
  grdProject->setObjectName(QStringLiteral("grdProject"));
  grdProject->setHorizontalHeaderLabels({XqvTr("Id"), XqvTr("Caption"), XqvTr("Original"), XqvTr("Translation")});
  grdProject->horizontalHeader()->setStretchLastSection(true);
  projectLayout->addWidget(grdProject, 1);
  page("tabTopic", XqvTr("Topic"));
  page("tabKeywords", XqvTr("Keywords"));
  page("tabLibraryItem", XqvTr("Library item"));
  setCentralWidget(pcMain);

  // The tree of translatable items in its dock panel.
  dpTranslatableItems = new QDockWidget(XqvTr("Translatable items"), this);
  dpTranslatableItems->setObjectName(QStringLiteral("dpTranslatableItems"));
  // The closable feature is left out, so the panel can be moved or floated but has no close button
  // that would take the tree away.
  dpTranslatableItems->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  tvTranslatableItems = new TXqvTreeList(dpTranslatableItems);
  tvTranslatableItems->setObjectName(QStringLiteral("tvTranslatableItems"));
  // The common look of the program's trees (find panel on demand).
  if (const auto devex = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    devex->SetupCommonProperties_TreeList(tvTranslatableItems);
  FModel = new QStandardItemModel(0, 2, this);
  FModel->setHorizontalHeaderLabels({XqvTr("Caption"), XqvTr("Id")});
  tvTranslatableItems->SetSourceModel(FModel);
  tvTranslatableItems->SetIdColumn(colId);
  tvTranslatableItems->SetCaseInsensitive(true);
  // Searching looks at the captions only.
  tvTranslatableItems->FindProxy()->SetSearchColumns({colCaption});
  // The id column is hidden, not dropped, because the page choice reads it from the model.
  tvTranslatableItems->setColumnHidden(colId, true);
  tvTranslatableItems->SetHeaderVisible(false);
  tvTranslatableItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvTranslatableItems->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  tvTranslatableItems->header()->setStretchLastSection(true);
  // This binds to the selection model the view has now. A Qt view gets a new one when another
  // model is set on it, so the connection has to follow SetSourceModel.
  connect(tvTranslatableItems->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { tvTranslatableItemsFocusedNodeChanged(tvTranslatableItems->FocusedSourceIndex()); });
  dpTranslatableItems->setWidget(tvTranslatableItems);
  addDockWidget(Qt::LeftDockWidgetArea, dpTranslatableItems);
  dpFilters = new QDockWidget(XqvTr("Filters"), this);
  dpFilters->setObjectName(QStringLiteral("dpFilters"));
  dpFilters->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  dpFilters->setWidget(new QWidget(dpFilters));
  addDockWidget(Qt::LeftDockWidgetArea, dpFilters);
  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("barStatus"));
  setStatusBar(status);
  // Index 0 is tabInfo, the first page added, which is also the page for an empty id.
  pcMain->setCurrentIndex(0);
}

TwinTranslationEditor::~TwinTranslationEditor() = default;

void TwinTranslationEditor::FormShow() {
  TXqvRibbonForm::FormShow();
  RebuildTree();
}

// The cells go in the order of TColumn: caption, then id. The model owns them once the row is
// appended. The caption cell is returned because tree views show only the children of column 0, so
// further nodes must hang from it.
QStandardItem* TwinTranslationEditor::AddNode(QStandardItem* aParent, const QString& aCaption, const QString& anId) {
  QList<QStandardItem*> row{new QStandardItem(aCaption), new QStandardItem(anId)};
  for (QStandardItem* cell : row) cell->setEditable(false);
  (aParent ? aParent : FModel->invisibleRootItem())->appendRow(row);
  return row.first();
}

void TwinTranslationEditor::RebuildTree() {
  tvTranslatableItems->setUpdatesEnabled(false);
  {
    // While rows go and come, the selection model emits nothing, so the focus handler doesn't run
    // on a half-built tree. The blocker ends with this inner scope, before painting is turned on
    // again.
    const QSignalBlocker quiet(tvTranslatableItems->selectionModel());
    FModel->removeRows(0, FModel->rowCount());
    // When no project object exists the id is the bare prefix, which still leads to the right
    // page. The other three roots work the same way.
    AddNode(nullptr, XqvTr("Project"), kProjectRoot + (XqvProjects ? XqvProjects->GetProjectId() : QString()));
    QStandardItem* topics =
        AddNode(nullptr, XqvTr("Topics"), kTopicsRoot + (XqvTopics ? XqvTopics->GetProjectTopic() : QString()));
    if (XqvTopicsEx) {
      // The stack below holds raw pointers into this tree, so the tree must live until the loop
      // ends.
      const std::unique_ptr<TXqvTreeTopic> tree = XqvTopicsEx->_ToTree();
      using Node = TXqvTreeTopic::Node;
      // Depth first: every node below the tree's root under its parent, in
      // order.
      std::vector<std::pair<Node*, QStandardItem*>> todo;
      for (Node* n = tree ? tree->Root()->First() : nullptr; n; n = n->Next()) todo.emplace_back(n, topics);
      // The vector is a stack read from its back, so siblings go in reversed. With topics A
      // (children A1, A2) and B it starts as B, A; A is taken and leaves B, A2, A1; the rows then
      // come out as A, A1, A2, B. Without the reversal siblings would appear backwards.
      std::reverse(todo.begin(), todo.end());
      while (!todo.empty()) {
        // The pair is copied, not referenced, since pop_back destroys the element.
        const auto [node, parent] = todo.back();
        todo.pop_back();
        QStandardItem* item = AddNode(parent, node->Data()->FCaption, node->Data()->Id());
        std::vector<std::pair<Node*, QStandardItem*>> children;
        for (Node* c = node->First(); c; c = c->Next()) children.emplace_back(c, item);
        todo.insert(todo.end(), children.rbegin(), children.rend());
      }
    }
    AddNode(nullptr, XqvTr("Library"), kLibraryRoot + (XqvLibraryItems ? XqvLibraryItems->GetProjectItem() : QString()));
    AddNode(nullptr, XqvTr("Keywords"), kKeywordsRoot + (XqvKeywords ? XqvKeywords->GetProjectKeyword() : QString()));
  }
  tvTranslatableItems->setUpdatesEnabled(true);
}

// A topic's own id carries none of the prefixes and falls through to the last line. So
// "topics.root.7" gives tabInfo, "library.root.7" gives tabLibraryItem and a plain "7" gives
// tabTopic.
QString TwinTranslationEditor::PageNameForId(const QString& anId) {
  if (anId.isEmpty() || anId.startsWith(kTopicsRoot)) return QStringLiteral("tabInfo");
  if (anId.startsWith(kProjectRoot)) return QStringLiteral("tabProject");
  if (anId.startsWith(kLibraryRoot)) return QStringLiteral("tabLibraryItem");
  if (anId.startsWith(kKeywordsRoot)) return QStringLiteral("tabKeywords");
  return QStringLiteral("tabTopic");
}

void TwinTranslationEditor::tvTranslatableItemsFocusedNodeChanged(const QModelIndex& aFocused) {
  if (!aFocused.isValid()) return;
  // Row and parent are kept and only the column changes, so the id is found whichever cell of the
  // row has the focus.
  const QString id = FModel->index(aFocused.row(), colId, aFocused.parent()).data().toString();
  // The search is recursive, which it has to be: QTabWidget keeps its pages inside an inner
  // stacked widget, not as direct children. If no page has the name, the current one stays.
  if (auto* page = pcMain->findChild<QWidget*>(PageNameForId(id))) pcMain->setCurrentWidget(page);
}

void RegisterFormTranslationEditor(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormTranslationEditor, TwinTranslationEditor>(aContainer);
}
