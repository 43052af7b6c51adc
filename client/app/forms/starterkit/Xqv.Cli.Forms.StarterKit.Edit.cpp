#include "Xqv.Cli.Forms.StarterKit.Edit.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUuid>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.StarterKits.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

namespace {

constexpr int kHeaderPicture = 0;
// Topic icons of a node: with children (expanded, collapsed), without.
constexpr int kPictureExpanded = 1;
constexpr int kPictureCollapsed = 0;
constexpr int kPictureLeaf = 8;

QString NewBracedGuid() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

// The topics tree, whose drops the window judges.
class TTopicsTree : public QTreeWidget {
 public:
  TTopicsTree(TwinStarterKitEditor* anOwner, QWidget* aParent) : QTreeWidget(aParent), FOwner(anOwner) {}

 protected:
  bool Allowed(QDropEvent* anEvent) {
    if (anEvent->source() != this) return false;
    QTreeWidgetItem* dragged = currentItem();
    QTreeWidgetItem* target = itemAt(anEvent->position().toPoint());
    const DropIndicatorPosition where = dropIndicatorPosition();
    if (where == OnViewport) target = nullptr;
    return FOwner->CanDropTopic(dragged, target, where != OnItem);
  }
  void dragMoveEvent(QDragMoveEvent* anEvent) override {
    QTreeWidget::dragMoveEvent(anEvent);
    if (!Allowed(anEvent)) anEvent->ignore();
  }
  void dropEvent(QDropEvent* anEvent) override {
    if (!Allowed(anEvent)) {
      anEvent->ignore();
      return;
    }
    QTreeWidget::dropEvent(anEvent);
    FOwner->SetModified();
    FOwner->UpdateActions();
  }

 private:
  TwinStarterKitEditor* FOwner;
};

const int kTranslationColumns[] = {TwinStarterKitEditor::colFrenchCaption,     TwinStarterKitEditor::colFrenchDescription,
                                   TwinStarterKitEditor::colGermanCaption,     TwinStarterKitEditor::colGermanDescription,
                                   TwinStarterKitEditor::colSpanishCaption,    TwinStarterKitEditor::colSpanishDescription};

TXqvTranslatableString NodeText(QTreeWidgetItem* aNode, int anEnglish, int aFrench, int aGerman, int aSpanish) {
  TXqvTranslatableString s;
  s.SetEnglish(aNode->text(anEnglish));
  s.SetFrench(aNode->text(aFrench));
  s.SetGerman(aNode->text(aGerman));
  s.SetSpanish(aNode->text(aSpanish));
  return s;
}

void ReadNodes(QTreeWidgetItem* aParent, TXqvProjectStarterKit::TTocNode* aTarget) {
  using W = TwinStarterKitEditor;
  for (int i = 0; i < aParent->childCount(); ++i) {
    QTreeWidgetItem* child = aParent->child(i);
    auto* node = aTarget->AddChild();
    node->Data()->SetCaption(NodeText(child, W::colCaption, W::colFrenchCaption, W::colGermanCaption, W::colSpanishCaption));
    node->Data()->SetDescription(NodeText(child, W::colDescription, W::colFrenchDescription, W::colGermanDescription,
                                          W::colSpanishDescription));
    ReadNodes(child, node);
  }
}

}  // namespace

bool XqvIsValidStarterKitName(const QString& aName) {
  if (aName == QLatin1String(".") || aName == QLatin1String("..")) return false;
  for (const QChar c : aName) {
    if (c.unicode() < 32 || QStringLiteral("<>:\"/\\|?*").contains(c)) return false;
  }
  return true;
}

TwinStarterKitEditor::TwinStarterKitEditor(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winStarterKitEditor"));
  setWindowTitle(XqvTr("Starter kit editor"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcStarterKits = c.TryResolve<IXqvCliServiceProjectsStarterKits>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Edit and translate a project starter kit"),
                                        XqvTr("Specify the starter kit hierarchy, define titles, descriptions and translations"),
                                        kHeaderPicture, header);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splitter"));

  auto* grpKits = new QGroupBox(XqvTr("Starter Kits"), splitter);
  grpKits->setObjectName(QStringLiteral("grpStarterKits"));
  auto* kitsLayout = new QVBoxLayout(grpKits);
  auto* barKits = new QToolBar(XqvTr("Starter kits"), grpKits);
  barKits->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  actnNew = barKits->addAction(XqvTr("New"), this, [this] { actnNewExecute(); });
  actnDuplicate = barKits->addAction(XqvTr("Duplicate"), this, [this] { actnDuplicateExecute(); });
  actnDeleteKit = barKits->addAction(XqvTr("Delete"), this, [this] { actnDeleteKitExecute(); });
  kitsLayout->addWidget(barKits);
  tvStarterKits = new QTreeWidget(grpKits);
  tvStarterKits->setObjectName(QStringLiteral("tvStarterKits"));
  tvStarterKits->setColumnCount(2);
  tvStarterKits->setHeaderLabels({XqvTr("Id"), XqvTr("Title")});
  tvStarterKits->setColumnHidden(0, true);
  tvStarterKits->setHeaderHidden(true);
  tvStarterKits->setRootIsDecorated(false);
  tvStarterKits->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvStarterKits->setSortingEnabled(true);
  tvStarterKits->sortByColumn(1, Qt::AscendingOrder);
  kitsLayout->addWidget(tvStarterKits);
  connect(tvStarterKits, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* aCurrent, QTreeWidgetItem* aPrevious) { KitRowChanged(aCurrent, aPrevious); });

  grpProperties = new QGroupBox(XqvTr("Properties"), splitter);
  grpProperties->setObjectName(QStringLiteral("grpProperties"));
  FInitialCaption = grpProperties->title();
  auto* propLayout = new QVBoxLayout(grpProperties);
  auto* barToc = new QToolBar(XqvTr("Table of contents"), grpProperties);
  barToc->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  actnSave = barToc->addAction(XqvTr("Save"), this, [this] { actnSaveExecute(); });
  actnAdd = new QAction(XqvTr("Add"), this);
  actnAddChild = new QAction(XqvTr("Add child"), this);
  connect(actnAdd, &QAction::triggered, this, [this] { actnAddExecute(); });
  connect(actnAddChild, &QAction::triggered, this, [this] { actnAddChildExecute(); });
  auto* addButton = new QToolButton(barToc);
  addButton->setObjectName(QStringLiteral("btnAdd"));
  addButton->setDefaultAction(actnAdd);
  addButton->setPopupMode(QToolButton::MenuButtonPopup);
  addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* addMenu = new QMenu(addButton);
  addMenu->addAction(actnAdd);
  addMenu->addAction(actnAddChild);
  addButton->setMenu(addMenu);
  barToc->addWidget(addButton);
  actnEdit = barToc->addAction(XqvTr("Edit"), this, [this] { actnEditExecute(); });
  actnDeleteTopic = barToc->addAction(XqvTr("Delete"), this, [this] { actnDeleteTopicExecute(); });
  propLayout->addWidget(barToc);

  tvTopics = new TTopicsTree(this, grpProperties);
  tvTopics->setObjectName(QStringLiteral("tvTopics"));
  tvTopics->setColumnCount(colCount);
  tvTopics->setHeaderLabels({XqvTr("Caption"), XqvTr("Description"), XqvTr("Translate"), XqvTr("French caption"),
                             XqvTr("German caption"), XqvTr("Spanish caption"), XqvTr("French description"),
                             XqvTr("German description"), XqvTr("Spanish description")});
  for (int col = colFrenchCaption; col < colCount; ++col) tvTopics->setColumnHidden(col, true);
  // The description takes the room left, so the buttons stay in view.
  tvTopics->header()->setStretchLastSection(false);
  tvTopics->header()->setSectionResizeMode(colDescription, QHeaderView::Stretch);
  tvTopics->header()->setSectionResizeMode(colTranslate, QHeaderView::Fixed);
  tvTopics->setColumnWidth(colCaption, 200);
  tvTopics->setColumnWidth(colTranslate, 90);
  tvTopics->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
  tvTopics->setDragDropMode(QAbstractItemView::InternalMove);
  tvTopics->setDefaultDropAction(Qt::MoveAction);
  tvTopics->setSelectionMode(QAbstractItemView::SingleSelection);
  propLayout->addWidget(tvTopics);
  connect(tvTopics, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* anItem, int aColumn) {
    if (FFilling) return;
    // The kit's own caption is its title: it changes only through New and
    // Duplicate, which rename the folder with it.
    if (aColumn == colCaption && anItem == tvTopics->topLevelItem(0) && anItem->text(colCaption) != FStarterKitTitle) {
      FFilling = true;
      anItem->setText(colCaption, FStarterKitTitle);
      FFilling = false;
      return;
    }
    FModified = true;
  });
  connect(tvTopics, &QTreeWidget::itemExpanded, this, [this] { RefreshNodeDecorations(); });
  connect(tvTopics, &QTreeWidget::itemCollapsed, this, [this] { RefreshNodeDecorations(); });
  connect(tvTopics, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
  connect(tvTopics->model(), &QAbstractItemModel::rowsInserted, this, [this] { RefreshNodeDecorations(); });
  connect(tvTopics->model(), &QAbstractItemModel::rowsRemoved, this, [this] { RefreshNodeDecorations(); });

  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 660});
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(10, 10, 10, 6);
  bodyLayout->addWidget(splitter);
  root->addWidget(body, 1);
  XqvAddFooterPanel(this, root, {{"btnClose", XqvTr("Close"), mrClose, true}});
  resize(960, 560);

  TranslateQuery = [this](QStringList& aValues) {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgTranslate"));
    dialog.setWindowTitle(XqvTr("Translate topic properties"));
    auto* form = new QFormLayout(&dialog);
    const char* prompts[] = {"French caption", "French description", "German caption",
                             "German description", "Spanish caption", "Spanish description"};
    QList<QLineEdit*> edits;
    for (int i = 0; i < 6; ++i) {
      auto* edit = new QLineEdit(aValues.value(i), &dialog);
      edit->setMinimumWidth(320);
      form->addRow(XqvTr(prompts[i]), edit);
      edits << edit;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    aValues.clear();
    for (QLineEdit* e : edits) aValues << e->text();
    return true;
  };
  UpdateActions();
}

TwinStarterKitEditor::~TwinStarterKitEditor() = default;

void TwinStarterKitEditor::FormShow() {
  FillStarterKitList();
  UpdateActions();
}

void TwinStarterKitEditor::FillStarterKitList() {
  const QSignalBlocker block(tvStarterKits);
  tvStarterKits->setUpdatesEnabled(false);
  tvStarterKits->clear();
  if (FSvcStarterKits) {
    FSvcStarterKits->LoadUserStarterKits();
    for (const auto& kit : FSvcStarterKits->GetUserStarterKits()) {
      auto* row = new QTreeWidgetItem(tvStarterKits);
      row->setText(0, kit->Id());
      row->setText(1, kit->Title().English());
    }
  }
  tvStarterKits->setCurrentItem(nullptr);
  tvStarterKits->setUpdatesEnabled(true);
}

void TwinStarterKitEditor::SetStarterKitTitle(const QString& aTitle) {
  FStarterKitTitle = aTitle;
  grpProperties->setTitle(aTitle.isEmpty() ? FInitialCaption : FInitialCaption + QStringLiteral(": ") + aTitle);
}

bool TwinStarterKitEditor::CheckModifiedBeforeLeaving() {
  if (!FModified) return true;
  const int answer = FSvcUserNotification
                         ? FSvcUserNotification->NotifyUser(
                               XqvTr("Currently edited starter kit has been modified. Save it first ?"),
                               mtConfirmation, {mbYes, mbNo, mbCancel}, -1)
                         : mrNo;
  if (answer == mrCancel || answer == -1) return false;
  if (answer == mrYes && !actnSaveExecute()) return false;
  FModified = false;
  return true;
}

void TwinStarterKitEditor::KitRowChanged(QTreeWidgetItem* aCurrent, QTreeWidgetItem* aPrevious) {
  if (FFilling) return;
  if (!CheckModifiedBeforeLeaving()) {
    // The focus stays on the open kit's row.
    const QSignalBlocker block(tvStarterKits);
    tvStarterKits->setCurrentItem(aPrevious);
    return;
  }
  if (aCurrent && !aCurrent->text(1).isEmpty()) OpenStarterKit(aCurrent->text(1));
  UpdateActions();
}

void TwinStarterKitEditor::SetNodeValues(QTreeWidgetItem* aNode, const TXqvTranslatableString& aCaption,
                                         const TXqvTranslatableString& aDescription) {
  aNode->setText(colCaption, aCaption.English());
  aNode->setText(colFrenchCaption, aCaption.GetFrenchOrDefault());
  aNode->setText(colGermanCaption, aCaption.GetGermanOrDefault());
  aNode->setText(colSpanishCaption, aCaption.GetSpanishOrDefault());
  aNode->setText(colDescription, aDescription.English());
  aNode->setText(colFrenchDescription, aDescription.GetFrenchOrDefault());
  aNode->setText(colGermanDescription, aDescription.GetGermanOrDefault());
  aNode->setText(colSpanishDescription, aDescription.GetSpanishOrDefault());
}

void TwinStarterKitEditor::OpenStarterKit(const QString& aTitle) {
  if (!CheckModifiedBeforeLeaving()) return;
  const auto kit = FSvcStarterKits ? FSvcStarterKits->GetUserStarterKitByTitle(aTitle) : nullptr;
  if (!kit) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("This starter kit doesn't exist and can't be opened."), mtError,
                                       {mbOK}, -1);
    FModified = false;
    return;
  }
  SetStarterKitTitle(kit->Title().English());
  FStarterKitId = kit->Id();
  FFilling = true;
  tvTopics->setUpdatesEnabled(false);
  tvTopics->clear();
  auto* kitNode = new QTreeWidgetItem(tvTopics);
  SetNodeValues(kitNode, kit->Title(), kit->Description());
  std::function<void(const TXqvProjectStarterKit::TTocNode*, QTreeWidgetItem*)> add =
      [&](const TXqvProjectStarterKit::TTocNode* aParent, QTreeWidgetItem* aItem) {
        for (const auto* n = aParent->First(); n; n = n->Next()) {
          auto* item = new QTreeWidgetItem(aItem);
          item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
          SetNodeValues(item, n->Data()->Caption(), n->Data()->Description());
          add(n, item);
        }
      };
  add(kit->Toc().Root(), kitNode);
  kitNode->setFlags((kitNode->flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled) & ~Qt::ItemIsDragEnabled);
  kitNode->setExpanded(true);
  FFilling = false;
  RefreshNodeDecorations();
  tvTopics->setUpdatesEnabled(true);
  FModified = false;
  UpdateActions();
}

void TwinStarterKitEditor::SelectStarterKitByTitle(const QString& aTitle) {
  if (!aTitle.isEmpty()) {
    for (int i = 0; i < tvStarterKits->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = tvStarterKits->topLevelItem(i);
      if (row->text(1).compare(aTitle, Qt::CaseInsensitive) == 0) {
        tvStarterKits->setCurrentItem(row);
        // The row may have been current already (a list refilled with
        // signals blocked): open it all the same.
        if (FStarterKitTitle.compare(row->text(1), Qt::CaseInsensitive) != 0 || tvTopics->topLevelItemCount() == 0)
          OpenStarterKit(row->text(1));
        return;
      }
    }
  }
  SetStarterKitTitle(QString());
  FStarterKitId.clear();
  tvTopics->clear();
  FModified = false;
  UpdateActions();
}

void TwinStarterKitEditor::RefreshNodeDecorations() {
  TXqvImageList* icons = XqvProgramImageList(TXqvImageListKind::Topic);
  const bool wasFilling = FFilling;
  FFilling = true;
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* anItem) {
    const int picture =
        anItem->childCount() > 0 ? (anItem->isExpanded() ? kPictureExpanded : kPictureCollapsed) : kPictureLeaf;
    if (icons) anItem->setIcon(colCaption, icons->Icon(picture));
    if (!tvTopics->itemWidget(anItem, colTranslate)) {
      auto* button = new QPushButton(XqvTr("Translate..."));
      button->setObjectName(QStringLiteral("btnTranslate"));
      button->setFlat(true);
      connect(button, &QPushButton::clicked, this, [this, anItem] {
        tvTopics->setCurrentItem(anItem);
        actnTranslateExecute();
      });
      tvTopics->setItemWidget(anItem, colTranslate, button);
    }
    for (int i = 0; i < anItem->childCount(); ++i) walk(anItem->child(i));
  };
  for (int i = 0; i < tvTopics->topLevelItemCount(); ++i) walk(tvTopics->topLevelItem(i));
  FFilling = wasFilling;
}

bool TwinStarterKitEditor::CanDropTopic(QTreeWidgetItem* aNode, QTreeWidgetItem* aTarget, bool isBeside) const {
  if (!aNode || !aTarget) return false;
  QTreeWidgetItem* kitNode = tvTopics->topLevelItem(0);
  if (aNode == kitNode) return false;
  // Beside a top-level row means a second kit node.
  if (isBeside && !aTarget->parent()) return false;
  (void)kitNode;
  return true;
}

void TwinStarterKitEditor::UpdateActions() {
  const bool kitRow = tvStarterKits->currentItem() != nullptr;
  QTreeWidgetItem* node = tvTopics->currentItem();
  actnDuplicate->setEnabled(kitRow);
  actnDeleteKit->setEnabled(kitRow);
  actnSave->setEnabled(kitRow);
  actnAdd->setEnabled(kitRow);
  actnAddChild->setEnabled(node != nullptr);
  actnEdit->setEnabled(node && !(node == tvTopics->topLevelItem(0) && tvTopics->currentColumn() == colCaption));
  actnDeleteTopic->setEnabled(node != nullptr);
}

QTreeWidgetItem* TwinStarterKitEditor::AddTopicNode(QTreeWidgetItem* aParent) {
  auto* item = new QTreeWidgetItem;
  item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  TXqvTranslatableString caption;
  caption.SetEnglish(XqvTr("New topic"));
  FFilling = true;
  SetNodeValues(item, caption, TXqvTranslatableString());
  aParent->addChild(item);
  aParent->setExpanded(true);
  FFilling = false;
  RefreshNodeDecorations();
  tvTopics->setFocus();
  tvTopics->setCurrentItem(item, colCaption);
  tvTopics->scrollToItem(item);
  FModified = true;
  UpdateActions();
  return item;
}

void TwinStarterKitEditor::actnAddExecute() {
  if (QTreeWidgetItem* kitNode = tvTopics->topLevelItem(0)) AddTopicNode(kitNode);
}

void TwinStarterKitEditor::actnAddChildExecute() {
  if (QTreeWidgetItem* node = tvTopics->currentItem()) AddTopicNode(node);
}

void TwinStarterKitEditor::actnEditExecute() {
  QTreeWidgetItem* node = tvTopics->currentItem();
  if (!node) return;
  int column = tvTopics->currentColumn();
  if (column < 0 || column == colTranslate) column = colCaption;
  if (node == tvTopics->topLevelItem(0) && column == colCaption) return;
  tvTopics->editItem(node, column);
}

void TwinStarterKitEditor::actnDeleteTopicExecute() {
  QTreeWidgetItem* node = tvTopics->currentItem();
  if (!node || !FSvcUserNotification) return;
  if (FSvcUserNotification->NotifyUser(XqvTr("This will delete the selected topics and their children. Continue ?"),
                                       mtConfirmation, {mbYes, mbNo, mbCancel}, -1) != mrYes)
    return;
  delete node;
  FModified = true;
  UpdateActions();
}

void TwinStarterKitEditor::actnTranslateExecute() {
  QTreeWidgetItem* node = tvTopics->currentItem();
  if (!node) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("No topics are selected. Select a topic first."), mtError, {mbOK}, -1);
    return;
  }
  QStringList values;
  for (int col : kTranslationColumns) values << node->text(col);
  if (!TranslateQuery || !TranslateQuery(values)) return;
  for (int i = 0; i < 6; ++i) node->setText(kTranslationColumns[i], values.value(i));
}

QString TwinStarterKitEditor::AskNewStarterKitName() {
  if (!FSvcUserNotification) return {};
  QString name;
  if (!FSvcUserNotification->SelectQuery(XqvTr("Enter new starter kit's name"), XqvTr("Starter kit's name:"), {},
                                         name, true, nullptr))
    return {};
  name = name.trimmed();
  // An empty name would write the kit into the kits folder itself, where no
  // catalogue finds it: it counts as no answer.
  if (name.isEmpty()) return {};
  if (!XqvIsValidStarterKitName(name)) {
    FSvcUserNotification->NotifyUser(
        XqvTr("This starter kit name contains invalid characters. Please specify a valid starter kit name."), mtError,
        {mbOK}, -1);
    return {};
  }
  if (FSvcStarterKits && FSvcStarterKits->GetUserStarterKitByTitle(name)) {
    FSvcUserNotification->NotifyUser(XqvTr("This starter kit name already exists. Delete the existing strater kit "
                                           "first or choose another name."),
                                     mtError, {mbOK}, -1);
    return {};
  }
  return name;
}

QString TwinStarterKitEditor::StarterKitFolder(const QString& aTitle) {
  // A title read from a kit file is outside input: it names a folder inside
  // the user kits folder only when it is a plain folder name.
  if (aTitle.trimmed().isEmpty() || !XqvIsValidStarterKitName(aTitle) || !FOptionsSettings) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(
          XqvTr("This starter kit name contains invalid characters. Please specify a valid starter kit name."), mtError,
          {mbOK}, -1);
    return {};
  }
  return QDir(FOptionsSettings->GetStarterKitsUserPath()).absoluteFilePath(aTitle);
}

void TwinStarterKitEditor::WriteStarterKit(const TXqvProjectStarterKit& aKit, const QString& aFolder) {
  if (!QDir().mkpath(aFolder))
    throw EInOutError(QStringLiteral("Cannot create the folder \"%1\"").arg(QDir::toNativeSeparators(aFolder)));
  aKit.SaveToXml(aFolder + QStringLiteral("/project.xml"));
}

void TwinStarterKitEditor::actnNewExecute() {
  if (!CheckModifiedBeforeLeaving()) return;
  const QString name = AskNewStarterKitName();
  if (name.isEmpty()) return;
  const QString folder = StarterKitFolder(name);
  if (folder.isEmpty()) return;
  TXqvProjectStarterKit kit;
  kit.SetId(NewBracedGuid());
  TXqvTranslatableString title;
  title.SetEnglish(name);
  kit.SetTitle(title);
  WriteStarterKit(kit, folder);
  FModified = false;
  FillStarterKitList();
  SelectStarterKitByTitle(name);
}

void TwinStarterKitEditor::actnDuplicateExecute() {
  if (!CheckModifiedBeforeLeaving()) return;
  const auto kit = FSvcStarterKits ? FSvcStarterKits->GetUserStarterKitByTitle(FStarterKitTitle) : nullptr;
  if (FStarterKitTitle.isEmpty() || !kit) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("Select a valid starter kit first."), mtError, {mbOK}, -1);
    return;
  }
  const QString name = AskNewStarterKitName();
  if (name.isEmpty()) return;
  const QString folder = StarterKitFolder(name);
  if (folder.isEmpty()) return;
  TXqvTranslatableString title;
  title.SetEnglish(name);
  kit->SetTitle(title);
  kit->SetId(NewBracedGuid());
  WriteStarterKit(*kit, folder);
  FModified = false;
  FillStarterKitList();
  SelectStarterKitByTitle(name);
}

void TwinStarterKitEditor::actnDeleteKitExecute() {
  if (FStarterKitTitle.isEmpty()) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("Select a valid starter kit first."), mtError, {mbOK}, -1);
    return;
  }
  if (FSvcUserNotification &&
      FSvcUserNotification->NotifyUser(XqvTr("Delete this project starter kit ? This action can't be undone."),
                                       mtConfirmation, {mbYes, mbNo}, -1) == mrNo)
    return;
  const QString folder = StarterKitFolder(FStarterKitTitle);
  if (folder.isEmpty()) return;
  QDir dir(folder);
  if (dir.exists() && !dir.removeRecursively())
    throw EInOutError(QStringLiteral("Cannot delete the folder \"%1\"").arg(QDir::toNativeSeparators(folder)));
  FModified = false;
  FillStarterKitList();
  SelectStarterKitByTitle(QString());
}

bool TwinStarterKitEditor::actnSaveExecute() {
  if (!FModified) return true;
  QTreeWidgetItem* kitNode = tvTopics->topLevelItem(0);
  if (!kitNode) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("Create a new starter kit or open an existing one first."), mtError,
                                       {mbOK}, -1);
    return false;
  }
  const QString folder = StarterKitFolder(FStarterKitTitle);
  if (folder.isEmpty()) return false;
  TXqvProjectStarterKit kit;
  if (FStarterKitId.isEmpty()) FStarterKitId = NewBracedGuid();
  kit.SetId(FStarterKitId);
  kit.SetTitle(NodeText(kitNode, colCaption, colFrenchCaption, colGermanCaption, colSpanishCaption));
  kit.SetDescription(NodeText(kitNode, colDescription, colFrenchDescription, colGermanDescription, colSpanishDescription));
  ReadNodes(kitNode, kit.Toc().Root());
  WriteStarterKit(kit, folder);
  FModified = false;
  if (FSvcStarterKits) FSvcStarterKits->LoadUserStarterKits();
  return true;
}

void RegisterFormStarterKitEdit(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormStarterKitEditor, TwinStarterKitEditor>(aContainer);
}
