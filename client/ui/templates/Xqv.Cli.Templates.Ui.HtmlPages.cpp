/*
 * Runs the HTML-template part of the template editor window: six pages, picked from a section
 * list, that show and change one in-memory template. Load fills the widgets from that model;
 * afterwards the commands change the model, flag the window as modified and refill the list they
 * touched. FFilling is the shared guard: while it is above zero, change signals count as the
 * program's own writes and are not stored back. Assets work differently: the tree shows the wanted
 * state at once, while each change is appended to an ordered action list instead of being made on
 * the template's files.
 */
#include "Xqv.Cli.Templates.Ui.HtmlPages.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QUuid>
#include <algorithm>

#include "Xqv.Cli.Forms.WaitStatus.EditExternalFile.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.Templates.Ui.Common.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_HtmlBasedTemplates.h"
#include "w_Cli_TemplateEditor.h"
#include "w_Cli_TemplateHtmlTag.h"
#include "w_Cli_TemplateVariable.h"

namespace {

const QChar kSlash = QLatin1Char('/');

// Refuses whatever can't be a single path component: blank names, "." and "..", both slashes,
// control characters and the characters Windows reserves. Both rename checks rely on it, because
// asset names are joined with "/" into paths: a name like "css/main" would otherwise read as two
// levels.
bool IsValidFileName(const QString& aName) {
  if (aName.trimmed().isEmpty() || aName == u"." || aName == u"..") return false;
  for (QChar c : aName)
    if (c == kSlash || c == QLatin1Char('\\') || c.unicode() < 32 || QStringLiteral(":*?\"<>|").contains(c))
      return false;
  return true;
}

QString InvalidValueMessage() { return XqvTr("Invalid input value. Use escape key to abandon changes."); }

// Typing in a grid searches aColumn: the view searches the column of its
// current cell, which is kept in aColumn whatever cell of the row is hit.
void SearchColumn(QTableView* aGrid, int aColumn) {
  // Call this after setModel, which gives the view a new selection model; the connection belongs
  // to the selection model that exists at this moment.
  QObject::connect(aGrid->selectionModel(), &QItemSelectionModel::currentChanged, aGrid,
                   [aGrid, aColumn](const QModelIndex& aCurrent) {
                     // With aColumn 1, a click on column 3 moves the current cell to column 1 of
                     // the same row. That raises currentChanged once more, and the column test
                     // ends the chain there. NoUpdate leaves the selected row as it is.
                     if (aCurrent.isValid() && aCurrent.column() != aColumn)
                       aGrid->selectionModel()->setCurrentIndex(aCurrent.siblingAtColumn(aColumn),
                                                                QItemSelectionModel::NoUpdate);
                   });
}

}  // namespace

// --- The asset tree ----------------------------------------------------------------

void TXqvAssetTree::dragMoveEvent(QDragMoveEvent* aEvent) {
  // Only the tree's own nodes may be dropped, since DropAssets works on existing items. The base
  // call below also keeps the drop indicator position current, which dropEvent reads.
  if (aEvent->source() != this) {
    aEvent->ignore();
    return;
  }
  QTreeWidget::dragMoveEvent(aEvent);
}

void TXqvAssetTree::dropEvent(QDropEvent* aEvent) {
  if (aEvent->source() != this) {
    aEvent->ignore();
    return;
  }
  // Null when the drop lands on empty space below the nodes; nothing is moved then.
  QTreeWidgetItem* target = itemAt(aEvent->position().toPoint());
  const bool asChild = dropIndicatorPosition() == QAbstractItemView::OnItem;
  const QList<QTreeWidgetItem*> dragged = selectedItems();
  // With IgnoreAction the view does not remove the dragged rows itself when the drag ends.
  // OnDropNodes moves the items, and a removal by the view on top of that would lose them.
  aEvent->setDropAction(Qt::IgnoreAction);
  aEvent->accept();
  if (OnDropNodes && target) OnDropNodes(dragged, target, asChild);
}

// --- The pages ----------------------------------------------------------------

TXqvTemplateHtmlPages::TXqvTemplateHtmlPages(TwinEditTemplate& aWindow) : QObject(&aWindow), FWindow(aWindow) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // These services are optional, so the pointers can be null and are tested where they are used.
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  const auto devExpress = c.TryResolve<IXqvCliServiceDevExpress>();
  galHtmlSection = aWindow.lstHtmlSections;
  pcHtmlTemplate = aWindow.pcHtmlTemplate;

  // Makes one command, owned by the window. aRun is null for a command that needs an argument,
  // such as EditAsset, which the caller connects itself, or for one that merely opens a menu.
  auto action = [&](QAction*& anAction, const char* aName, const char* aCaption,
                    void (TXqvTemplateHtmlPages::*aRun)()) {
    anAction = new QAction(XqvTr(aCaption), &aWindow);
    anAction->setObjectName(QLatin1String(aName));
    if (aRun) connect(anAction, &QAction::triggered, this, [this, aRun] { (this->*aRun)(); });
  };
  // Puts a toolbar above aList and gives both the same commands: each action is also added to the
  // list widget, whose context menu is built from its actions. A nullptr in anActions stands for a
  // separator and affects the toolbar only.
  auto toolbar = [&](QVBoxLayout* aLayout, QWidget* aList, const QList<QAction*>& anActions) {
    auto* bar = new QToolBar(aList->parentWidget());
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : anActions) {
      if (a) {
        bar->addAction(a);
        aList->addAction(a);
      } else {
        bar->addSeparator();
      }
    }
    aList->setContextMenuPolicy(Qt::ActionsContextMenu);
    aLayout->addWidget(bar);
    aLayout->addWidget(aList, 1);
    return bar;
  };
  // Pages are stacked in the order of these calls, and ShowSection uses the row of the section
  // list as page index. A page added or moved here needs the same change in the sections array
  // further down.
  auto page = [&](QWidget*& aPage, const char* aName) {
    aPage = new QWidget(pcHtmlTemplate);
    aPage->setObjectName(QLatin1String(aName));
    pcHtmlTemplate->addWidget(aPage);
  };

  // General settings.
  page(tsHtmlGeneral, "tsHtmlGeneral");
  {
    QVBoxLayout* layout = XqvTemplatePageLayout(tsHtmlGeneral, XqvTr("General settings"));
    auto* form = new QFormLayout();
    edFileExtension = new QLineEdit(tsHtmlGeneral);
    edFileExtension->setObjectName(QStringLiteral("edFileExtension"));
    edFileExtension->setToolTip(
        XqvTr("Used to suggest the output file extension. Can be configured in the build settings."));
    cmbInheritsFrom = new QComboBox(tsHtmlGeneral);
    cmbInheritsFrom->setObjectName(QStringLiteral("cmbInheritsFrom"));
    edTopicFileExtension = new QLineEdit(tsHtmlGeneral);
    edTopicFileExtension->setObjectName(QStringLiteral("edTopicFileExtension"));
    form->addRow(XqvTr("Default file extension :"), edFileExtension);
    form->addRow(XqvTr("Inherits from :"), cmbInheritsFrom);
    form->addRow(XqvTr("Topic file extension :"), edTopicFileExtension);
    layout->addLayout(form);
    auto* links = new QGroupBox(XqvTr("Links settings"), tsHtmlGeneral);
    auto* linksForm = new QFormLayout(links);
    edLinkFormatTopics = new QLineEdit(links);
    edLinkFormatTopics->setObjectName(QStringLiteral("edLinkFormatTopics"));
    edLinkFormatAnchors = new QLineEdit(links);
    edLinkFormatAnchors->setObjectName(QStringLiteral("edLinkFormatAnchors"));
    linksForm->addRow(XqvTr("Link format to topics :"), edLinkFormatTopics);
    linksForm->addRow(XqvTr("Link format to anchors :"), edLinkFormatAnchors);
    auto* subst = new QGroupBox(XqvTr("Substitution options"), tsHtmlGeneral);
    auto* substForm = new QFormLayout(subst);
    substForm->addRow(QStringLiteral("%topicid%"), new QLabel(XqvTr("Internal and unique topic id"), subst));
    substForm->addRow(QStringLiteral("%helpid%"), new QLabel(XqvTr("Topic's Help ID value"), subst));
    substForm->addRow(QStringLiteral("%anchorname%"),
                      new QLabel(XqvTr("The name of the anchor as specified in Scrivane"), subst));
    for (QLabel* l : subst->findChildren<QLabel*>()) l->setWordWrap(true);
    layout->addWidget(links);
    layout->addWidget(subst);
    layout->addStretch(1);
    // Ties one line edit to one settings field through a pointer to member. The model is asked for
    // on each change instead of being captured, and FFilling keeps the setText calls of
    // FillGeneral from marking the template as modified.
    auto edited = [this](QLineEdit* anEdit, QString TXqvHtmlBasedTemplateGlobalSettings::*aField) {
      connect(anEdit, &QLineEdit::textChanged, this, [this, aField](const QString& aText) {
        if (FFilling) return;
        Model().GlobalSettings().*aField = aText;
        Modified();
      });
    };
    edited(edFileExtension, &TXqvHtmlBasedTemplateGlobalSettings::FileExtension);
    edited(edTopicFileExtension, &TXqvHtmlBasedTemplateGlobalSettings::TopicFileExtension);
    edited(edLinkFormatTopics, &TXqvHtmlBasedTemplateGlobalSettings::LinkFormatTopics);
    edited(edLinkFormatAnchors, &TXqvHtmlBasedTemplateGlobalSettings::LinkFormatAnchors);
    connect(cmbInheritsFrom, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
      // Row 0 is the blank entry and is stored as an empty name, meaning no parent template. An
      // index of -1 is what an emptied combo box reports.
      if (FFilling || anIndex < 0) return;
      Model().GlobalSettings().Inherits_From = anIndex == 0 ? QString() : cmbInheritsFrom->itemText(anIndex);
      Modified();
    });
  }

  // Variables.
  page(tsHtmlVariables, "tsHtmlVariables");
  {
    QVBoxLayout* layout = XqvTemplatePageLayout(tsHtmlVariables, XqvTr("Variables"),
                                                XqvTr("Manage variables which can be used by this template."));
    action(actnNewVariable, "actnNewVariable", "New Variable", &TXqvTemplateHtmlPages::NewVariable);
    action(actnEditVariable, "actnEditVariable", "Edit Variable", &TXqvTemplateHtmlPages::EditVariable);
    action(actnDeleteVariable, "actnDeleteVariable", "Delete Variable", &TXqvTemplateHtmlPages::DeleteVariable);
    gridVariables = new QTableView(tsHtmlVariables);
    gridVariables->setObjectName(QStringLiteral("gridVariables"));
    // Column 0 holds the Id, by which EditVariable and DeleteVariable find the variable in the
    // model. Moving the columns means changing their selectedRows(0) calls as well.
    FVariablesModel = new QStandardItemModel(0, 4, gridVariables);
    FVariablesModel->setHorizontalHeaderLabels(
        {XqvTr("Id"), XqvTr("Name"), XqvTr("Kind"), XqvTr("Default Value")});
    gridVariables->setModel(FVariablesModel);
    if (devExpress) devExpress->SetupCommonProperties_GridView(gridVariables);
    gridVariables->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridVariables->setSelectionMode(QAbstractItemView::SingleSelection);
    gridVariables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridVariables->horizontalHeader()->setStretchLastSection(true);
    gridVariables->verticalHeader()->hide();
    SearchColumn(gridVariables, 1);
    toolbar(layout, gridVariables, {actnNewVariable, actnEditVariable, nullptr, actnDeleteVariable});
    // A double click does not pass through the action, so its enabled state is tested here to
    // apply the same conditions as the toolbar button.
    connect(gridVariables, &QAbstractItemView::doubleClicked, this, [this] {
      if (actnEditVariable->isEnabled()) EditVariable();
    });
    connect(gridVariables->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
  }

  // Script files.
  page(tsHtmlScripts, "tsHtmlScripts");
  {
    QVBoxLayout* layout = XqvTemplatePageLayout(tsHtmlScripts, XqvTr("Script files"),
                                                XqvTr("Create, rename, delete and edit script files for this "
                                                      "template."));
    action(actnNewScript, "actnNewScript", "New Script", &TXqvTemplateHtmlPages::NewScript);
    action(actnEditScript, "actnEditScript", "Edit Script", &TXqvTemplateHtmlPages::EditScript);
    action(actnRenameScript, "actnRenameScript", "Rename Script", &TXqvTemplateHtmlPages::RenameScript);
    action(actnDeleteScript, "actnDeleteScript", "Delete Script", &TXqvTemplateHtmlPages::DeleteScript);
    tvScripts = new QTreeWidget(tsHtmlScripts);
    tvScripts->setObjectName(QStringLiteral("tvScripts"));
    tvScripts->setHeaderHidden(true);
    tvScripts->setRootIsDecorated(false);
    tvScripts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Names are still edited in place, but only when RenameScript calls editItem. With the
    // triggers off, a double click is free to open the script.
    tvScripts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    toolbar(layout, tvScripts, {actnNewScript, actnEditScript, nullptr, actnRenameScript, actnDeleteScript});
    connect(tvScripts, &QTreeWidget::itemDoubleClicked, this, [this] {
      if (actnEditScript->isEnabled()) EditScript();
    });
    // itemChanged also fires for icon and data changes, not just for an edited text, so the
    // handler compares the text with the stored name before it acts.
    connect(tvScripts, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* anItem) { ScriptItemChanged(anItem); });
    connect(tvScripts, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  }

  // Assets.
  page(tsHtmlAssets, "tsHtmlAssets");
  {
    QVBoxLayout* layout = XqvTemplatePageLayout(tsHtmlAssets, XqvTr("Assets"),
                                                XqvTr("Manage assets bundled with this template."));
    action(actnNewFolder, "actnNewFolder", "New folder", &TXqvTemplateHtmlPages::NewFolder);
    action(actnNewFile, "actnNewFile", "New file", &TXqvTemplateHtmlPages::NewFile);
    action(actnImportAsset, "actnImportAsset", "Import", &TXqvTemplateHtmlPages::ImportAsset);
    action(actnEditAsset, "actnEditAsset", "Edit asset", nullptr);
    connect(actnEditAsset, &QAction::triggered, this, [this] { EditAsset(false); });
    action(actnEditAssetWith, "actnEditAssetWith", "Edit asset with...", nullptr);
    connect(actnEditAssetWith, &QAction::triggered, this, [this] { EditAsset(true); });
    action(actnRenameAsset, "actnRenameAsset", "Rename asset", &TXqvTemplateHtmlPages::RenameAsset);
    action(actnDeleteAsset, "actnDeleteAsset", "Delete asset", &TXqvTemplateHtmlPages::DeleteAsset);
    tvAssets = new TXqvAssetTree(tsHtmlAssets);
    tvAssets->setObjectName(QStringLiteral("tvAssets"));
    tvAssets->setHeaderHidden(true);
    tvAssets->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvAssets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view provides the dragging and the drop indicator; what a drop does is decided in
    // TXqvAssetTree::dropEvent and DropAssets.
    tvAssets->setDragDropMode(QAbstractItemView::InternalMove);
    tvAssets->setDragEnabled(true);
    tvAssets->setAcceptDrops(true);
    tvAssets->setDropIndicatorShown(true);
    tvAssets->OnDropNodes = [this](const QList<QTreeWidgetItem*>& aDragged, QTreeWidgetItem* aTarget, bool isChild) {
      DropAssets(aDragged, aTarget, isChild);
    };
    QToolBar* bar = toolbar(layout, tvAssets,
                            {actnNewFolder, actnNewFile, actnImportAsset, nullptr, actnEditAsset, actnEditAssetWith,
                             nullptr, actnRenameAsset, actnDeleteAsset});
    // Edit asset as a split button holding both edits.
    auto* editMenu = new QMenu(bar);
    editMenu->addAction(actnEditAsset);
    editMenu->addAction(actnEditAssetWith);
    // Taken off the toolbar only. It stays in the tree's context menu, because toolbar() added it
    // to the tree separately.
    bar->removeAction(actnEditAssetWith);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(actnEditAsset))) {
      button->setMenu(editMenu);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The buttons carry the short word of their command, so that the row fits.
    const std::pair<QAction*, const char*> shortCaptions[] = {
        {actnEditAsset, "Edit"}, {actnRenameAsset, "Rename"}, {actnDeleteAsset, "Delete"}};
    // Text-only tool buttons show the icon text while menus show the full text, so the context
    // menu keeps "Rename asset" where the button says "Rename".
    for (const auto& [a, caption] : shortCaptions) a->setIconText(XqvTr(caption));
    connect(tvAssets, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* anItem) { AssetItemChanged(anItem); });
    connect(tvAssets, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // setIcon raises itemChanged too. AssetItemChanged lets that pass, because the node's text
    // still equals its stored name.
    auto folderIcon = [this](QTreeWidgetItem* anItem, bool isOpen) {
      if (anItem->data(0, RoleIsFolder).toBool())
        anItem->setIcon(0, tvAssets->style()->standardIcon(isOpen ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
    };
    connect(tvAssets, &QTreeWidget::itemExpanded, this, [folderIcon](QTreeWidgetItem* i) { folderIcon(i, true); });
    connect(tvAssets, &QTreeWidget::itemCollapsed, this, [folderIcon](QTreeWidgetItem* i) { folderIcon(i, false); });
  }

  // HTML tags.
  page(tsHtmlTags, "tsHtmlTags");
  {
    QVBoxLayout* layout = XqvTemplatePageLayout(tsHtmlTags, XqvTr("HTML Tags"),
                                                XqvTr("Manage overridden HTML tags for this template."));
    // Triggering the parent command does the same as its one menu entry: it makes a movie tag.
    action(actnNewTag, "actnNewTag", "New HTML Tag", &TXqvTemplateHtmlPages::NewTagMovie);
    action(actnNewTagMovie, "actnNewTagMovie", "New movie tag", &TXqvTemplateHtmlPages::NewTagMovie);
    action(actnEditTag, "actnEditTag", "Edit HTML Tag", &TXqvTemplateHtmlPages::EditTag);
    action(actnDeleteTag, "actnDeleteTag", "Delete HTML Tag", &TXqvTemplateHtmlPages::DeleteTag);
    auto* newMenu = new QMenu(tsHtmlTags);
    newMenu->addAction(actnNewTagMovie);
    actnNewTag->setMenu(newMenu);
    gridTags = new QTableView(tsHtmlTags);
    gridTags->setObjectName(QStringLiteral("gridTags"));
    FTagsModel = new QStandardItemModel(0, 4, gridTags);
    FTagsModel->setHorizontalHeaderLabels({XqvTr("Index"), XqvTr("Kind"), XqvTr("Extensions"), XqvTr("Content")});
    gridTags->setModel(FTagsModel);
    if (devExpress) devExpress->SetupCommonProperties_GridView(gridTags);
    // The two hidden columns carry data for the commands: column 0 the tag's position in the
    // model's list, column 3 its full content. EditTag reads both back, so they may be hidden but
    // not dropped.
    gridTags->setColumnHidden(0, true);
    gridTags->setColumnHidden(3, true);
    gridTags->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridTags->setSelectionMode(QAbstractItemView::SingleSelection);
    gridTags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridTags->horizontalHeader()->setStretchLastSection(true);
    gridTags->verticalHeader()->hide();
    SearchColumn(gridTags, 2);
    toolbar(layout, gridTags, {actnNewTag, actnEditTag, nullptr, actnDeleteTag});
    connect(gridTags, &QAbstractItemView::doubleClicked, this, [this] {
      if (actnEditTag->isEnabled()) EditTag();
    });
    connect(gridTags->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
  }

  // Hooks script.
  page(tsHooks, "tsHooks");
  {
    QVBoxLayout* layout = XqvTemplatePageLayout(tsHooks, XqvTr("Hooks script"),
                                                XqvTr("Define hooks executed during the generation process"));
    action(actnHooksEdit, "actnHooksEdit", "Edit hook", nullptr);
    action(actnHooksHelpId, "actnHooksHelpId", "Help ID Generation", &TXqvTemplateHtmlPages::HooksHelpId);
    auto* hookMenu = new QMenu(tsHooks);
    hookMenu->addAction(actnHooksHelpId);
    actnHooksEdit->setMenu(hookMenu);
    edHooks = new TXqvSynEdit(tsHooks);
    edHooks->setObjectName(QStringLiteral("edHooks"));
    // The hooks are template script: code between "<%" and "%>".
    edHooks->SetHighlighter(XqvCreateTemplateHighlighter());
    edHooks->setTabChangesFocus(false);
    edHooks->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width default, set before SetupSynEdit so that the user's own settings are applied
    // last.
    edHooks->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The user's code-editor settings once the service is there.
    if (const auto synEdit = c.TryResolve<IXqvCliServiceSynEdit>()) synEdit->SetupSynEdit(edHooks);
    auto* bar = toolbar(layout, edHooks, {actnHooksEdit});
    // Undoes the context menu policy set by toolbar(), so that a right click brings up the text
    // editor's own menu again.
    edHooks->setContextMenuPolicy(Qt::DefaultContextMenu);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(actnHooksEdit)))
      button->setPopupMode(QToolButton::InstantPopup);
    connect(edHooks, &QPlainTextEdit::textChanged, this, [this] {
      if (FFilling) return;
      Model().SetHooks(edHooks->toPlainText());
      Modified();
    });
  }

  // The sections: caption, description below it; the group "HTML Only"
  // holds the last two.
  const struct {
    const char* Caption;
    const char* Description;
  } sections[] = {{"General settings", "File extension and inheritance"},
                  {"Variables", "Customizable variables in build settings"},
                  {"Script files", "Used to generate the final documentation"},
                  {"Assets", "Static files deployed with the generated output"},
                  {"HTML tags", "Customize HTML code used to generate items"},
                  {"Hooks script", "Custom hooks executed during generation"}};
  for (const auto& s : sections) {
    auto* item = new QListWidgetItem(XqvTr(s.Caption) + QLatin1Char('\n') + XqvTr(s.Description), galHtmlSection);
    // The caption alone is kept as data, since the item's text also contains the description on
    // its second line.
    item->setData(Qt::UserRole, XqvTr(s.Caption));
    item->setToolTip(XqvTr(s.Description));
  }
  galHtmlSection->setWordWrap(true);
  galHtmlSection->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  galHtmlSection->setSpacing(2);
  connect(galHtmlSection, &QListWidget::currentRowChanged, this, [this](int aRow) { ShowSection(aRow); });
  // Selecting the first row also shows the first page through ShowSection. UpdateActions reads
  // every list and sets every command, so it can't run before all six pages have been built.
  galHtmlSection->setCurrentRow(0);
  UpdateActions();
}

// Asked of the window each time and never stored in this object. The methods below hold the
// reference only for the length of one call.
TXqvHtmlBasedTemplate& TXqvTemplateHtmlPages::Model() const { return FWindow.TemplateProperties_HtmlBased(); }

bool TXqvTemplateHtmlPages::IsStandard() const { return FWindow.CurrentTemplate().standard; }

void TXqvTemplateHtmlPages::Modified() {
  FWindow.SetModified(true);
  UpdateActions();
}

// Without the notification service nothing is shown and the answer is -1. The callers compare with
// mrYes, so an unanswered confirmation counts as a no and nothing gets deleted or replaced.
int TXqvTemplateHtmlPages::Ask(const QString& aText, TMsgDlgType aType, TMsgDlgButtons aButtons) const {
  return FSvcUserNotification ? FSvcUserNotification->NotifyUser(aText, aType, aButtons, -1) : -1;
}

// The row is -1 when the list has no current item; the page on show then stays.
void TXqvTemplateHtmlPages::ShowSection(int aRow) {
  if (aRow >= 0 && aRow < pcHtmlTemplate->count()) pcHtmlTemplate->setCurrentIndex(aRow);
}

// Works out each command's state afresh from three things: whether the template is a built-in one,
// what is selected, and whether a script editor is registered. It keeps no state of its own, so it
// can be called at any time after construction. A new command has to be added here, or it stays
// enabled for built-in templates too.
void TXqvTemplateHtmlPages::UpdateActions() {
  const bool user = !IsStandard();
  actnNewVariable->setEnabled(user);
  const bool variable = user && gridVariables->selectionModel()->hasSelection();
  actnEditVariable->setEnabled(variable);
  actnDeleteVariable->setEnabled(variable);
  // Without a script editor nothing can write a script's text.
  const bool scriptEditor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormScriptEdit>() != nullptr;
  const bool script = user && !tvScripts->selectedItems().isEmpty();
  actnNewScript->setEnabled(user && scriptEditor);
  actnEditScript->setEnabled(script && scriptEditor);
  actnRenameScript->setEnabled(script);
  actnDeleteScript->setEnabled(script);
  actnNewFolder->setEnabled(user);
  actnNewFile->setEnabled(user);
  actnImportAsset->setEnabled(user);
  const QList<QTreeWidgetItem*> assets = tvAssets->selectedItems();
  // Editing opens one file in another program, so it needs exactly one selected node that is not a
  // folder. The size test comes first and keeps assets[0] from being read on an empty selection.
  const bool singleFile = user && assets.size() == 1 && !assets[0]->data(0, RoleIsFolder).toBool();
  actnEditAsset->setEnabled(singleFile);
  actnEditAssetWith->setEnabled(singleFile);
  actnRenameAsset->setEnabled(user && !assets.isEmpty());
  actnDeleteAsset->setEnabled(user && !assets.isEmpty());
  actnNewTag->setEnabled(user);
  actnNewTagMovie->setEnabled(user);
  const bool tag = user && gridTags->selectionModel()->hasSelection();
  actnEditTag->setEnabled(tag);
  actnDeleteTag->setEnabled(tag);
  actnHooksEdit->setEnabled(user);
  actnHooksHelpId->setEnabled(user);
}

// --- Loading ----------------------------------------------------------------

void TXqvTemplateHtmlPages::Load() {
  // A built-in template can be looked at but not changed: the general page and these lists are
  // disabled as widgets, on top of the commands that UpdateActions turns off.
  const bool user = !IsStandard();
  for (QWidget* w : {tsHtmlGeneral, static_cast<QWidget*>(gridVariables), static_cast<QWidget*>(tvScripts),
                     static_cast<QWidget*>(tvAssets)})
    w->setEnabled(user);
  FillGeneral();
  FillVariables();
  FillScripts();
  FillAssets();
  FillTags();
  // setPlainText raises textChanged, whose handler would write the text back to the model and mark
  // a template that has just been loaded as modified.
  ++FFilling;
  edHooks->setPlainText(Model().Hooks());
  --FFilling;
  UpdateActions();
}

void TXqvTemplateHtmlPages::FillGeneral() {
  ++FFilling;
  // A reference to the live settings, which is why the whole method runs under FFilling. Filling
  // the combo box moves its index to -1 and then to 0, and the handler for row 0 would clear
  // Inherits_From before it is compared below.
  const TXqvHtmlBasedTemplateGlobalSettings& g = Model().GlobalSettings();
  edFileExtension->setText(g.FileExtension);
  edTopicFileExtension->setText(g.TopicFileExtension);
  edLinkFormatTopics->setText(g.LinkFormatTopics);
  edLinkFormatAnchors->setText(g.LinkFormatAnchors);
  cmbInheritsFrom->clear();
  cmbInheritsFrom->addItem(QString());
  const TXqvTemplateInfo& current = FWindow.CurrentTemplate();
  // Only templates of the same kind are offered, and not the current one, so a template can't be
  // chosen as its own parent.
  if (XqvTemplates)
    for (const TXqvTemplateInfo& t : XqvTemplates->GetTemplateList())
      if (t.kind == current.kind && t.name != current.name) cmbInheritsFrom->addItem(t.name);
  // A stored parent that is not in the list leaves row 0, the blank entry, on show. The stored
  // name itself is kept until the user picks another row.
  int selected = 0;
  for (int i = 1; i < cmbInheritsFrom->count(); ++i)
    if (cmbInheritsFrom->itemText(i).compare(g.Inherits_From, Qt::CaseInsensitive) == 0) {
      selected = i;
      break;
    }
  cmbInheritsFrom->setCurrentIndex(selected);
  --FFilling;
}

void TXqvTemplateHtmlPages::FillVariables() {
  FVariablesModel->removeRows(0, FVariablesModel->rowCount());
  // Pointers are sorted, not the variables, so the model keeps its own order. A grid row is
  // therefore no index into the list: with the Ids "b", "a" in the model, row 0 shows "a", which
  // is item 1. That is why editing and deleting search by Id.
  std::vector<const TXqvHtmlBasedTemplateVariable*> sorted;
  for (const TXqvHtmlBasedTemplateVariable& v : Model().VariableList().Items) sorted.push_back(&v);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->Id < b->Id; });
  for (const TXqvHtmlBasedTemplateVariable* v : sorted)
    FVariablesModel->appendRow({new QStandardItem(v->Id), new QStandardItem(v->Name),
                                new QStandardItem(v->GetKindAsString()), new QStandardItem(v->DefaultValue)});
  gridVariables->resizeColumnToContents(0);
  UpdateActions();
}

void TXqvTemplateHtmlPages::FillScripts() {
  // Building an item raises itemChanged as soon as it belongs to the tree; the guard keeps
  // ScriptItemChanged from taking that for a rename.
  ++FFilling;
  tvScripts->clear();
  QStringList names;
  for (const auto& [name, text] : Model().Scripts().Scripts) names << name;
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  const QIcon icon = tvScripts->style()->standardIcon(QStyle::SP_FileIcon);
  for (const QString& name : names) {
    auto* item = new QTreeWidgetItem(tvScripts, {name});
    item->setIcon(0, icon);
    // The name as the model knows it. The visible text runs ahead of it while the user renames,
    // and ScriptItemChanged needs both to find the old entry and to undo a refused name.
    item->setData(0, RoleName, name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  --FFilling;
  UpdateActions();
}

// Callers must hold FFilling. The item is in the tree before its RoleName is set, so an unguarded
// itemChanged would compare the text with an empty stored name and be handled as a rename.
QTreeWidgetItem* TXqvTemplateHtmlPages::AddAssetNode(QTreeWidgetItem* aParent, const QString& aName,
                                                     const QString& aFullPath, bool isFolder) {
  auto* item = aParent ? new QTreeWidgetItem(aParent, {aName}) : new QTreeWidgetItem(tvAssets, {aName});
  item->setData(0, RoleFullPath, aFullPath);
  item->setData(0, RoleIsFolder, isFolder);
  item->setData(0, RoleName, aName);
  item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                 (isFolder ? Qt::ItemIsDropEnabled : Qt::ItemFlags()));
  // Qt makes new tree items drop targets by default, so for a file the flag has to be removed;
  // leaving it out of the line above is not enough.
  if (!isFolder) item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
  item->setIcon(0, tvAssets->style()->standardIcon(isFolder ? QStyle::SP_DirClosedIcon : QStyle::SP_FileIcon));
  return item;
}

void TXqvTemplateHtmlPages::FillAssets() {
  ++FFilling;
  tvAssets->clear();
  // Adds a node first and then its children below it, to any depth. It is a std::function because
  // the lambda has to call itself.
  std::function<void(QTreeWidgetItem*, const TXqvHtmlBasedTemplateAssetsNode&)> add =
      [&](QTreeWidgetItem* aParent, const TXqvHtmlBasedTemplateAssetsNode& aNode) {
        QTreeWidgetItem* item = AddAssetNode(aParent, aNode.Item.sName, aNode.Item.sFullPath, aNode.Item.isFolder);
        for (const auto& child : aNode.Children) add(item, child);
      };
  for (const auto& node : Model().Assets().FileTree) add(nullptr, node);
  // A template without assets still gets its root folder, because new and imported assets are put
  // below the first top-level node. For the template folder "/t/demo" the root's path is
  // "/t/demo/assets". No action is recorded for it, so showing it does not count as a change.
  if (tvAssets->topLevelItemCount() == 0) {
    QString folder = FWindow.CurrentTemplate().folder;
    if (!folder.endsWith(kSlash)) folder += kSlash;
    AddAssetNode(nullptr, QStringLiteral("assets"), folder + QStringLiteral("assets"), true);
  }
  tvAssets->sortItems(0, Qt::AscendingOrder);
  // There is a first node in every case, since the block above adds one to an empty tree.
  tvAssets->topLevelItem(0)->setExpanded(true);
  --FFilling;
  UpdateActions();
}

QString TXqvTemplateHtmlPages::TagKindName(TXqvTemplateHtmlTagKind aKind) {
  switch (aKind) {
    case htkMovie: return XqvTr("Movie");
  }
  return QString();
}

int TXqvTemplateHtmlPages::TagKindImageIndex(TXqvTemplateHtmlTagKind aKind) {
  switch (aKind) {
    case htkMovie: return 33;  // the film strip of the movie commands
  }
  return -1;
}

void TXqvTemplateHtmlPages::FillTags() {
  FTagsModel->removeRows(0, FTagsModel->rowCount());
  const bool markdown = FWindow.CurrentTemplate().GetTemplateGroup() == tgMarkdown;
  // Rows 4 and 5 are the HTML tags and the hooks script, which a Markdown template does not offer.
  // If one of them is current, row 0 is selected so that the hidden section's page does not stay
  // on show. For other templates the same loop makes both rows visible again.
  for (int i = 4; i < 6; ++i) galHtmlSection->item(i)->setHidden(markdown);
  if (markdown) {
    if (galHtmlSection->currentRow() >= 4) galHtmlSection->setCurrentRow(0);
    return;
  }
  const QList<TXqvCliServiceTemplateHtmlTag>& tags = Model().HtmlTags().GetItems();
  const TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  for (int i = 0; i < tags.size(); ++i) {
    auto* index = new QStandardItem();
    // The position in the model's tag list at the time of filling, stored as a number. Inserting
    // or deleting a tag shifts the positions after it, which is why each tag command refills the
    // grid.
    index->setData(i, Qt::DisplayRole);
    auto* kind = new QStandardItem(TagKindName(tags[i].Kind));
    if (small) kind->setIcon(small->Icon(TagKindImageIndex(tags[i].Kind)));
    // The extensions are shown joined and in lower case: "MP4" and "WebM" appear as "mp4,webm".
    // EditTag builds its working copy from this text.
    FTagsModel->appendRow({index, kind,
                           new QStandardItem(tags[i].Extensions.join(QLatin1Char(',')).toLower()),
                           new QStandardItem(tags[i].Content)});
  }
  gridTags->resizeColumnToContents(2);
  UpdateActions();
}

// --- Variables ----------------------------------------------------------------

void TXqvTemplateHtmlPages::NewVariable() {
  TwinTemplateVariable dialog(&FWindow);
  std::optional<TXqvHtmlBasedTemplateVariable> made = dialog.NewVariable(Model().VariableList());
  // No value means the dialog was cancelled; the model has not been touched yet.
  if (!made) return;
  Model().VariableList().Items.push_back(*made);
  Modified();
  FillVariables();
}

void TXqvTemplateHtmlPages::EditVariable() {
  const QModelIndexList rows = gridVariables->selectionModel()->selectedRows(0);
  if (rows.isEmpty()) return;
  const int index = Model().VariableList().FindById(rows.first().data().toString());
  if (index < 0) return;
  TwinTemplateVariable dialog(&FWindow);
  // The dialog is handed the list's own element, so an accepted edit is already in the model when
  // it returns and nothing has to be stored back here.
  if (!dialog.EditVariable(Model().VariableList(), Model().VariableList().Items[size_t(index)])) return;
  Modified();
  FillVariables();
}

void TXqvTemplateHtmlPages::DeleteVariable() {
  const QModelIndexList rows = gridVariables->selectionModel()->selectedRows(0);
  if (rows.isEmpty()) return;
  if (Ask(XqvTr("Do you want to delete the selected variables ?"), mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  const int index = Model().VariableList().FindById(rows.first().data().toString());
  if (index < 0) return;
  auto& items = Model().VariableList().Items;
  items.erase(items.begin() + index);
  Modified();
  FillVariables();
}

// --- Scripts ----------------------------------------------------------------

void TXqvTemplateHtmlPages::NewScript() {
  const auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormScriptEdit>();
  if (!editor) return;
  auto& scripts = Model().Scripts().Scripts;
  QString name, text;
  // The editor fills name and text, and asks the callback whether a name may be used: one that is
  // already a key of the script map is refused, as storing it would overwrite that script.
  if (editor->EditTemplateScript(name, text, [&scripts](const QString& aName) { return !scripts.count(aName); }) !=
      mrOk)
    return;
  scripts[name] = text;
  Modified();
  FillScripts();
}

void TXqvTemplateHtmlPages::EditScript() {
  const auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormScriptEdit>();
  const QList<QTreeWidgetItem*> selected = tvScripts->selectedItems();
  if (!editor || selected.isEmpty()) return;
  auto& scripts = Model().Scripts().Scripts;
  const QString oldName = selected.first()->data(0, RoleName).toString();
  QString name = oldName;
  QString text = scripts.count(oldName) ? scripts[oldName] : QString();
  // A script may keep its own name, also in different upper and lower case. Any other name must
  // not be taken yet.
  auto check = [&scripts, oldName](const QString& aName) {
    return aName.compare(oldName, Qt::CaseInsensitive) == 0 || !scripts.count(aName);
  };
  if (editor->EditTemplateScript(name, text, check) != mrOk) return;
  Modified();
  // The name is the map's key, so a new name means removing the old entry and adding one with the
  // edited text. The list shows names only and is refilled just in this case.
  if (name != oldName) {
    scripts.erase(oldName);
    scripts[name] = text;
    FillScripts();
  } else {
    scripts[name] = text;
  }
}

void TXqvTemplateHtmlPages::RenameScript() {
  // Only opens the in-place editor on the current item. Checking and storing the new name happen
  // in ScriptItemChanged, once the user commits the edit.
  tvScripts->setFocus();
  QTreeWidgetItem* item = tvScripts->currentItem();
  if (!item) {
    Ask(XqvTr("Select a script first."), mtError, {mbOK});
    return;
  }
  tvScripts->editItem(item, 0);
}

// Answers the message to show, or an empty text when the name is acceptable. It compares with the
// stored names and ignores case, so "Main.pas.html" is refused next to "main.pas.html". The item
// itself is skipped, which lets the user change just the case of its name.
QString TXqvTemplateHtmlPages::CheckScriptName(QTreeWidgetItem* anItem, const QString& aNewName) const {
  if (!anItem) return XqvTr("Select a script first.");
  if (!IsValidFileName(aNewName)) return InvalidValueMessage();
  for (int i = 0; i < tvScripts->topLevelItemCount(); ++i) {
    QTreeWidgetItem* other = tvScripts->topLevelItem(i);
    if (other != anItem && other->data(0, RoleName).toString().compare(aNewName, Qt::CaseInsensitive) == 0)
      return XqvTr("There is already a script with that name in that folder. Please specify a unique name.");
  }
  // The dot after "pas" is required too: "index.pas.html" passes, "index.pas" does not.
  if (!aNewName.contains(QLatin1String(".pas.")))
    return XqvTr("Invalid script name. Please make sure that it includes \".pas.\" in its name.");
  return {};
}

void TXqvTemplateHtmlPages::ScriptItemChanged(QTreeWidgetItem* anItem) {
  if (FFilling) return;
  const QString oldName = anItem->data(0, RoleName).toString();
  const QString newName = anItem->text(0);
  if (newName == oldName) return;
  const QString refusal = CheckScriptName(anItem, newName);
  if (!refusal.isEmpty()) {
    // Putting the old text back raises itemChanged again, so it is done under the guard. The
    // message comes afterwards, when the list already shows the valid name.
    ++FFilling;
    anItem->setText(0, oldName);
    --FFilling;
    Ask(refusal, mtError, {mbOK});
    return;
  }
  auto& scripts = Model().Scripts().Scripts;
  // The text has to be fetched before the old entry is erased. Erasing before adding also keeps
  // the two steps apart when the names differ in case only.
  const QString text = scripts.count(oldName) ? scripts[oldName] : QString();
  scripts.erase(oldName);
  scripts[newName] = text;
  anItem->setData(0, RoleName, newName);
  Modified();
  // The list is refilled once the edit has returned (the item is its sender).
  QMetaObject::invokeMethod(this, [this] { FillScripts(); }, Qt::QueuedConnection);
}

void TXqvTemplateHtmlPages::DeleteScript() {
  const QList<QTreeWidgetItem*> selected = tvScripts->selectedItems();
  if (selected.isEmpty()) return;
  if (Ask(XqvTr("Do you want to delete the selected scripts ?"), mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  // The names are read from the items, so the tree may only be refilled after this loop;
  // FillScripts deletes those items.
  for (QTreeWidgetItem* item : selected) Model().Scripts().Scripts.erase(item->data(0, RoleName).toString());
  Modified();
  FillScripts();
}

// --- Assets ----------------------------------------------------------------

QString TXqvTemplateHtmlPages::GetAssetNodePath(const QTreeWidgetItem* aNode, bool doIncludeNode) {
  if (!aNode) return {};
  const QTreeWidgetItem* node = doIncludeNode ? aNode : aNode->parent();
  if (!node) return {};
  QStringList names;
  for (const QTreeWidgetItem* n = node; n; n = n->parent()) names.prepend(n->data(0, RoleName).toString());
  QString path = kSlash + names.join(kSlash);
  if (node->data(0, RoleIsFolder).toBool()) path += kSlash;
  return path;
}

// The first top-level node serves as the root of the assets: new and imported entries go below it,
// and it can't be renamed. Null while the tree is empty.
QTreeWidgetItem* TXqvTemplateHtmlPages::TopNode() const {
  return tvAssets->topLevelItemCount() > 0 ? tvAssets->topLevelItem(0) : nullptr;
}

// Looks at direct children only and ignores case. A null parent has no children and answers false.
// anExcept leaves out the node being renamed, which would otherwise clash with itself.
bool TXqvTemplateHtmlPages::HasChild(const QTreeWidgetItem* aParent, const QString& aName,
                                     const QTreeWidgetItem* anExcept) const {
  for (int i = 0; aParent && i < aParent->childCount(); ++i) {
    const QTreeWidgetItem* child = aParent->child(i);
    if (child != anExcept && child->data(0, RoleName).toString().compare(aName, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

void TXqvTemplateHtmlPages::NewAssetEntry(bool isFolder) {
  QTreeWidgetItem* top = TopNode();
  if (!top) return;
  const QString word = isFolder ? XqvTr("New Folder") : XqvTr("New File");
  QString name = word;
  // Counts up until the name is free below the root: "New Folder", then "New Folder-1", then "New
  // Folder-2".
  for (int n = 1; HasChild(top, name, nullptr); ++n) name = QStringLiteral("%1-%2").arg(word).arg(n);
  TXqvHtmlBasedTemplateAssetsAction a;
  a.kind = akAddFile;
  // Folder paths carry a closing slash, as in GetAssetNodePath: "/assets/New Folder/" against
  // "/assets/New File". Files and folders share akAddFile, and is_folder tells them apart.
  a.path = GetAssetNodePath(top, true) + name + (isFolder ? QString(kSlash) : QString());
  a.is_folder = isFolder;
  ++FFilling;
  QTreeWidgetItem* item = AddAssetNode(top, name, a.path, isFolder);
  top->setExpanded(true);
  tvAssets->sortItems(0, Qt::AscendingOrder);
  --FFilling;
  // Recorded before the name editor opens. A name typed there arrives in AssetItemChanged as a
  // rename of this path, so the list must already hold the action that adds it.
  Model().Assets().ActionList.push_back(a);
  Modified();
  tvAssets->clearSelection();
  tvAssets->setCurrentItem(item);
  item->setSelected(true);
  // The new node is offered for renaming at once, provided the tree is on show.
  if (tvAssets->isVisible()) tvAssets->editItem(item, 0);
}

void TXqvTemplateHtmlPages::NewFolder() { NewAssetEntry(true); }

void TXqvTemplateHtmlPages::NewFile() { NewAssetEntry(false); }

void TXqvTemplateHtmlPages::ImportAsset() {
  if (!FSvcUserNotification) return;
  const QString file = FSvcUserNotification->OpenDialog(QStringLiteral("All Files  (*.*)|*.*"), QString(), 1,
                                                        QString(), QStringLiteral("Import"));
  QTreeWidgetItem* top = TopNode();
  // An empty file name means the dialog was cancelled. Without a root node there is nowhere to put
  // the file.
  if (file.isEmpty() || !top) return;
  const QFileInfo fi(file);
  QString name = fi.fileName();
  const QString base = fi.completeBaseName();
  const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
  // The number goes before the last extension: a second "logo.png" becomes "logo-1.png", and
  // "data.tar.gz" becomes "data.tar-1.gz". A file without a suffix just gets the number at its
  // end.
  for (int n = 1; HasChild(top, name, nullptr); ++n) name = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(ext);
  TXqvHtmlBasedTemplateAssetsAction a;
  a.kind = akAddFile;
  a.path = GetAssetNodePath(top, true) + name;
  // Sets an import apart from a new empty file: the action names the source file the content comes
  // from. The tree node below gets the same path, so editing the asset starts from that file.
  a.added_FilePath = file;
  Model().Assets().ActionList.push_back(a);
  Modified();
  ++FFilling;
  QTreeWidgetItem* item = AddAssetNode(top, name, file, false);
  top->setExpanded(true);
  tvAssets->sortItems(0, Qt::AscendingOrder);
  --FFilling;
  tvAssets->setFocus();
  tvAssets->clearSelection();
  tvAssets->setCurrentItem(item);
  item->setSelected(true);
}

void TXqvTemplateHtmlPages::RenameAsset() {
  tvAssets->setFocus();
  QTreeWidgetItem* item = tvAssets->currentItem();
  if (!item) {
    Ask(XqvTr("Select an asset first."), mtError, {mbOK});
    return;
  }
  // The root is refused before an editor opens. CheckAssetName tests it again when a changed text
  // comes in.
  if (item == TopNode()) {
    Ask(XqvTr("This asset can't be modified. Please select another asset."), mtError, {mbOK});
    return;
  }
  tvAssets->editItem(item, 0);
}

// Answers the message to show, or an empty text when the name is acceptable. A name has to be
// unique only within its own folder, so "/assets/a/x.css" and "/assets/b/x.css" can exist side by
// side.
QString TXqvTemplateHtmlPages::CheckAssetName(QTreeWidgetItem* anItem, const QString& aNewName) const {
  if (!anItem) return XqvTr("Select an asset first.");
  if (anItem == TopNode()) return XqvTr("This asset can't be modified. Please select another asset.");
  if (!IsValidFileName(aNewName)) return InvalidValueMessage();
  if (HasChild(anItem->parent(), aNewName, anItem))
    return XqvTr("There is already an asset with that name in that folder. Please specify a unique name.");
  return {};
}

void TXqvTemplateHtmlPages::AssetItemChanged(QTreeWidgetItem* anItem) {
  if (FFilling) return;
  const QString oldName = anItem->data(0, RoleName).toString();
  const QString newName = anItem->text(0);
  if (newName == oldName) return;
  const QString refusal = CheckAssetName(anItem, newName);
  // Both outcomes write to the item, either the old text or the new stored name, and each write
  // raises itemChanged again. Each branch has to lower the counter itself.
  ++FFilling;
  if (!refusal.isEmpty()) {
    anItem->setText(0, oldName);
    --FFilling;
    Ask(refusal, mtError, {mbOK});
    return;
  }
  TXqvHtmlBasedTemplateAssetsAction a;
  a.kind = akRenameFile;
  // Must be read before RoleName changes below, because the path is built from that value.
  // Renaming main.css to site.css in css records "/assets/css/main.css" as path and
  // "/assets/css/site.css" as new name.
  a.path = GetAssetNodePath(anItem, true);
  a.is_folder = anItem->data(0, RoleIsFolder).toBool();
  a.renamed_NewFileName = GetAssetNodePath(anItem, false) + newName;
  anItem->setData(0, RoleName, newName);
  --FFilling;
  Model().Assets().ActionList.push_back(a);
  Modified();
  // Sorting moves rows, so it waits in the event queue until the item's own change signal has been
  // handled.
  QMetaObject::invokeMethod(
      this,
      [this] {
        ++FFilling;
        tvAssets->sortItems(0, Qt::AscendingOrder);
        --FFilling;
      },
      Qt::QueuedConnection);
}

// Records the deletion and removes the node. The path has to be read while the node is still in
// the tree. Deleting an item also deletes the items below it, so a folder with its contents is one
// action, and pointers to anything below it are invalid afterwards. It sets the modified flag
// directly and leaves the refresh of the commands to its callers, which may delete several nodes.
void TXqvTemplateHtmlPages::DeleteAssetNode(QTreeWidgetItem* aNode) {
  TXqvHtmlBasedTemplateAssetsAction a;
  a.kind = akDeleteFile;
  a.path = GetAssetNodePath(aNode, true);
  a.is_folder = aNode->data(0, RoleIsFolder).toBool();
  Model().Assets().ActionList.push_back(a);
  FWindow.SetModified(true);
  delete aNode;
}

void TXqvTemplateHtmlPages::DeleteAsset() {
  if (Ask(XqvTr("Do you want to delete the selected assets ?"), mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  // If a name is being edited in place, moving the focus to the tree ends that edit while its node
  // still exists.
  if (QWidget* editor = tvAssets->focusWidget(); editor && editor != tvAssets) tvAssets->setFocus();
  QTreeWidgetItem* focused = tvAssets->currentItem();
  if (!focused) return;
  QList<QTreeWidgetItem*> nodes = tvAssets->selectedItems();
  // The current node is deleted along with the selection even if it is not part of it.
  if (!nodes.contains(focused)) nodes << focused;
  auto depth = [](const QTreeWidgetItem* n) {
    int d = 0;
    for (; n->parent(); n = n->parent()) ++d;
    return d;
  };
  // A folder takes its children with it, so children have to go first. With css (depth 1) and
  // css/main.css (depth 2) both selected, the file is handled while its item is still alive, then
  // the folder. The other way round, the file's pointer would already be invalid.
  std::stable_sort(nodes.begin(), nodes.end(), [&](auto* a, auto* b) { return depth(a) > depth(b); });
  // Deepest first; a node already gone with its folder is not visited.
  QList<QTreeWidgetItem*> gone;
  for (QTreeWidgetItem* node : nodes) {
    bool removed = false;
    for (QTreeWidgetItem* g : gone)
      for (QTreeWidgetItem* p = node; p; p = p->parent())
        if (p == g) removed = true;
    if (removed) continue;
    ++FFilling;
    gone << node;
    DeleteAssetNode(node);
    --FFilling;
  }
  UpdateActions();
}

QString TXqvTemplateHtmlPages::AssetTempCopy(QTreeWidgetItem* aNode) {
  QString temp = aNode->data(0, RoleTempEditedPath).toString();
  // Each node has one temporary copy, remembered on the node. Editing the same asset again
  // continues with the earlier changes instead of starting from the stored file.
  if (!temp.isEmpty()) return temp;
  const QString full = aNode->data(0, RoleFullPath).toString();
  const bool exists = QFileInfo(full).isFile();
  // The copy keeps the file type of the asset, taken from the source file or, when there is none
  // yet, from the node's name. The rest of the name is a fresh identifier of 32 hexadecimal
  // digits, so main.css becomes those digits followed by ".css".
  const QString suffix = QFileInfo(exists ? full : aNode->data(0, RoleName).toString()).suffix();
  QString folder = FSvcFiles ? FSvcFiles->TempPath_GetSession() : QDir::tempPath();
  if (!folder.endsWith(kSlash)) folder += kSlash;
  temp = folder + QUuid::createUuid().toString(QUuid::Id128).toUpper() +
         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
  QFile::remove(temp);
  if (exists) {
    QFile::copy(full, temp);
  } else {
    // Opening for writing is enough to create the file; it is closed again when f goes out of
    // scope.
    QFile f(temp);  // a new file not saved yet: an empty copy
    f.open(QIODevice::WriteOnly);
  }
  aNode->setData(0, RoleTempEditedPath, temp);
  return temp;
}

void TXqvTemplateHtmlPages::EditAsset(bool doChooseProgram) {
  QTreeWidgetItem* node = tvAssets->currentItem();
  // Works on the current item, and a folder has no content to edit.
  if (!node || node->data(0, RoleIsFolder).toBool()) return;
  const QString temp = AssetTempCopy(node);
  const auto wait = xqv::di::GlobalContainer().TryResolve<IXqvCliFormWaitEditExternalFile>();
  if (!wait) return;
  wait->SetPopupParent(&FWindow);
  const int result = doChooseProgram ? wait->EditFileWith(temp) : wait->EditFile(temp);
  // Any other result records nothing. The temporary copy stays known to the node and is used again
  // by the next edit.
  if (result != mrOk) return;
  TXqvHtmlBasedTemplateAssetsAction a;
  a.kind = akUpdateFile;
  a.path = GetAssetNodePath(node, true);
  // The action holds the path of the copy, not its content, so the file has to stay in place until
  // the action list has been carried out.
  a.updated_ContentPath = temp;
  Model().Assets().ActionList.push_back(a);
  Modified();
}

void TXqvTemplateHtmlPages::DropAssets(const QList<QTreeWidgetItem*>& aDragged, QTreeWidgetItem* aTarget,
                                       bool isAsChild) {
  if (aDragged.isEmpty() || !aTarget) return;
  // Finds the folder that receives the nodes. The root takes a drop in any position, since nothing
  // may be placed beside it. A folder that is hit directly takes the nodes itself; in the
  // remaining cases they go to the folder that holds the target. Dropping on or next to
  // "/assets/css/main.css" therefore means "/assets/css/".
  QTreeWidgetItem* destination = nullptr;
  if (aTarget == TopNode())
    destination = aTarget;
  else if (isAsChild)
    destination = aTarget->data(0, RoleIsFolder).toBool() ? aTarget : aTarget->parent();
  else
    destination = aTarget->parent();
  const QString destinationPath = GetAssetNodePath(destination, true);
  // Empty when the target has no parent folder, so destination can be used without a null test
  // from here on.
  if (destinationPath.isEmpty()) return;
  FWindow.SetModified(true);
  for (QTreeWidgetItem* node : aDragged) {
    // A folder is never moved into itself or below itself.
    bool inside = false;
    for (QTreeWidgetItem* p = destination; p; p = p->parent())
      if (p == node) inside = true;
    if (inside) continue;
    // Path, kind and name are read before anything moves, because the path depends on where the
    // node hangs in the tree.
    const QString path = GetAssetNodePath(node, true);
    const bool folder = node->data(0, RoleIsFolder).toBool();
    const QString name = node->data(0, RoleName).toString();
    const QString newPath = destinationPath + name + (folder ? QString(kSlash) : QString());
    // Dropping a node into the folder it is already in gives the same path, as when main.css is
    // dropped beside another file of css. Nothing is recorded then.
    if (path.isEmpty() || newPath.compare(path, Qt::CaseInsensitive) == 0) continue;
    QTreeWidgetItem* existing = nullptr;
    for (int i = 0; i < destination->childCount(); ++i)
      if (destination->child(i) != node &&
          destination->child(i)->data(0, RoleName).toString().compare(name, Qt::CaseInsensitive) == 0)
        existing = destination->child(i);
    if (existing) {
      // A no ends the whole drop: nodes already moved stay in their new place, and the remaining
      // ones are left where they are.
      if (Ask(XqvTr("There is already an asset with that name in that folder. Do you want to replace that asset ?"),
              mtConfirmation, {mbYes, mbNo}) != mrYes)
        break;
      // The replaced asset is deleted first, so that its action stands before the move in the list
      // and the path is free when the move follows.
      ++FFilling;
      DeleteAssetNode(existing);
      --FFilling;
    }
    TXqvHtmlBasedTemplateAssetsAction a;
    a.kind = akMoveFile;
    a.path = path;
    a.is_folder = folder;
    a.moved_NewPath = newPath;
    Model().Assets().ActionList.push_back(a);
    ++FFilling;
    // Qt does not add an item that still has a parent, so the node must be detached first. It
    // takes its children along, which is why moving a folder is one action.
    if (QTreeWidgetItem* parent = node->parent()) parent->removeChild(node);
    destination->addChild(node);
    destination->setExpanded(true);
    --FFilling;
  }
  ++FFilling;
  // Sorted once after the loop, so the order of the children does not change while nodes are being
  // moved.
  tvAssets->sortItems(0, Qt::AscendingOrder);
  --FFilling;
  UpdateActions();
}

// --- HTML tags ----------------------------------------------------------------

void TXqvTemplateHtmlPages::NewTagMovie() {
  TwinTemplateHtmlTag dialog(&FWindow);
  TXqvCliServiceTemplateHtmlTag tag;
  // The tag is a local value, so cancelling the dialog leaves the model as it was.
  if (dialog.NewHtmlTag(htkMovie, tag) != mrOk) return;
  Model().HtmlTags().AddItem(tag);
  Modified();
  FillTags();
}

void TXqvTemplateHtmlPages::EditTag() {
  const QModelIndexList rows = gridTags->selectionModel()->selectedRows(0);
  if (rows.isEmpty()) return;
  bool ok = false;
  const int index = rows.first().data().toInt(&ok);
  // The index comes from a grid cell, so it is checked against the model's current count before it
  // is used.
  if (!ok || index < 0 || index >= Model().HtmlTags().Count()) return;
  const int row = rows.first().row();
  // The dialog works on a copy built from the grid's columns, the hidden content column included.
  // Cancelling therefore changes nothing.
  TXqvCliServiceTemplateHtmlTag tag;
  tag.Kind = htkMovie;
  tag.ExtensionsFromString(FTagsModel->item(row, 2)->text().toLower());
  tag.Content = FTagsModel->item(row, 3)->text();
  TwinTemplateHtmlTag dialog(&FWindow);
  if (dialog.EditHtmlTag(tag) != mrOk) return;
  Modified();
  // Replaces the tag by removing it and inserting the edited one at the same index, which keeps
  // the order: tag 2 of 5 is still tag 2 afterwards.
  Model().HtmlTags().DeleteItem(index);
  Model().HtmlTags().InsertItem(index, tag);
  FillTags();
}

void TXqvTemplateHtmlPages::DeleteTag() {
  const QModelIndexList rows = gridTags->selectionModel()->selectedRows(0);
  if (rows.isEmpty()) return;
  if (Ask(XqvTr("Do you want to delete the selected HTML Tag ?"), mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  bool ok = false;
  const int index = rows.first().data().toInt(&ok);
  if (!ok || index < 0 || index >= Model().HtmlTags().Count()) return;
  // The tags after this one move up by one, and FillTags below writes their new positions into the
  // hidden column.
  Model().HtmlTags().DeleteItem(index);
  Modified();
  FillTags();
}

// --- Hooks ----------------------------------------------------------------

void TXqvTemplateHtmlPages::HooksHelpId() {
  // Jumps to the help ID hook if the script already declares it, and otherwise appends an empty
  // one. The script is changed only in the second case, so the command can be repeated without
  // adding the function twice.
  const QString text = edHooks->toPlainText();
  // Accepts any spacing between the words and before the bracket, and ignores case, as Pascal
  // does. The bracket is part of the pattern, so a longer name such as Hook_HelpIdsOld does not
  // match.
  static const QRegularExpression declared(QStringLiteral("(\\s|\\t)*function(\\s|\\t)+Hook_HelpIds(\\s|\\t)*\\("),
                                           QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = declared.match(text);
  if (m.hasMatch()) {
    QTextCursor cursor(edHooks->document());
    // The first call sets both ends of the selection, the second moves only the cursor, which
    // leaves the found declaration selected in the editor.
    cursor.setPosition(int(m.capturedStart()));
    cursor.setPosition(int(m.capturedEnd()), QTextCursor::KeepAnchor);
    edHooks->setTextCursor(cursor);
    return;
  }
  const QString crlf = QStringLiteral("\r\n");
  const QString declaration = QStringLiteral("function Hook_HelpIds(aTopicID: string; aHelpId: string): string;") +
                              crlf + QStringLiteral("begin") + crlf + crlf + QStringLiteral("end;") + crlf;
  auto isTrimmed = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
  };
  // b is the first character kept and e the one after the last. A text of nothing but blanks ends
  // with b equal to e and gives an empty result, which is the first case below.
  qsizetype b = 0, e = text.size();
  while (b < e && isTrimmed(text[b])) ++b;
  while (e > b && isTrimmed(text[e - 1])) --e;
  const QString trimmed = text.mid(b, e - b);
  // An empty script gets a complete "<% ... %>" block. If the script ends with "%>", those two
  // characters are cut off, the function is added and the mark is put back, so "<% x %>" becomes
  // "<% x ", the function and "%>". A text that ends in any other way gets the function after a
  // blank line.
  QString result;
  if (trimmed.isEmpty())
    result = QStringLiteral("<%") + crlf + crlf + declaration + crlf + QStringLiteral("%>");
  else if (trimmed.endsWith(QLatin1String("%>")))
    result = trimmed.left(trimmed.size() - 2) + declaration + QStringLiteral("%>");
  else
    result = trimmed + crlf + crlf + declaration;
  // The editor keeps line breaks as its own; the model gets the text with
  // CR LF as built.
  edHooks->setPlainText(result);
  // Must follow setPlainText: that call raises textChanged, whose handler stores the editor's
  // version of the text, and this line then replaces it.
  Model().SetHooks(result);
  Modified();
}
