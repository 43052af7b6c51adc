#include "w_Cli_LibraryImport.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Application.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"

namespace {

template <class I>
std::shared_ptr<I> Find() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

const QString kLastUsedParent = QStringLiteral("LastUsedLibItemParent");
constexpr int kFolderKind = 8;
constexpr int kSmallIncluded = 130;
constexpr int kSmallExternal = 61;

// The kind guess, first match wins.
struct TKindFilter {
  const char* Filter;
  int Kind;
};
const TKindFilter kKindFilters[] = {
    {"All images|*.bmp;*.emf;*.gif;*.jpg;*.jpeg;*.png;*.svg;*.tif;*.tiff;*.wmf", 1},
    {"All documents|*.docx;*.htm;*.html;*.md;*.rtf;*.txt", 3},
    {"All movie formats|*.avi;*.mov;*.mpg;*.mpeg;*.mp4;*.ogg;*.ogv;*.rm;*.ram;*.swf;*.wmv", 2},
};

QString KindText(int aKind) {
  switch (aKind) {
    case 1: return XqvTr("Picture");
    case 9: return XqvTr("Image Map");
    case 2: return XqvTr("Movie");
    case 3: return XqvTr("Document");
    default: return QString();
  }
}

QString SourceText(int aSource) {
  return aSource == 2 ? XqvTr("Link to external file") : XqvTr("Include file in project");
}

bool IsLinkable(int anImportAs) { return anImportAs == 1 || anImportAs == 2 || anImportAs == 3; }

int NotifyUser(const QString& aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
  const auto notify = Find<IXqvCliServiceUserNotification>();
  return notify ? notify->NotifyUser(aText, aType, aButtons, -1) : -1;
}

}  // namespace

// ---------------------------------------------------------------- the combos

TXqvLibraryImportDelegate::TXqvLibraryImportDelegate(TwinLibraryImport* aOwner)
    : QStyledItemDelegate(aOwner), FOwner(aOwner) {}

QWidget* TXqvLibraryImportDelegate::createEditor(QWidget* aParent, const QStyleOptionViewItem& anOption,
                                                 const QModelIndex& anIndex) const {
  const int column = anIndex.column();
  if (column != TwinLibraryImport::grdItemsTableView1ColImportType &&
      column != TwinLibraryImport::grdItemsTableView1ColSource)
    return QStyledItemDelegate::createEditor(aParent, anOption, anIndex);
  auto* combo = new QComboBox(aParent);
  combo->setObjectName(column == TwinLibraryImport::grdItemsTableView1ColSource ? QStringLiteral("cbSource")
                                                                                 : QStringLiteral("cbImportAs"));
  // A choice is stored at once.
  connect(combo, &QComboBox::activated, this, [this, combo] {
    Q_EMIT const_cast<TXqvLibraryImportDelegate*>(this)->commitData(combo);
  });
  return combo;
}

void TXqvLibraryImportDelegate::setEditorData(QWidget* anEditor, const QModelIndex& anIndex) const {
  auto* combo = qobject_cast<QComboBox*>(anEditor);
  if (!combo) {
    QStyledItemDelegate::setEditorData(anEditor, anIndex);
    return;
  }
  const QAbstractItemModel* m = anIndex.model();
  const auto value = [&](int aColumn) { return m->index(anIndex.row(), aColumn).data(Qt::UserRole).toInt(); };
  combo->clear();
  TXqvImageList* library = XqvProgramImageList(TXqvImageListKind::Library);
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  if (anIndex.column() == TwinLibraryImport::grdItemsTableView1ColSource) {
    for (int s : TwinLibraryImport::SourceChoices(value(TwinLibraryImport::grdItemsTableView1ColImportType)))
      combo->addItem(small ? small->Icon(s == 2 ? kSmallExternal : kSmallIncluded) : QIcon(), SourceText(s), s);
  } else {
    for (int k : TwinLibraryImport::ImportAsChoices(value(TwinLibraryImport::grdItemsTableView1ColInitialItemKind)))
      combo->addItem(library ? library->Icon(k) : QIcon(), KindText(k), k);
  }
  combo->setCurrentIndex(qMax(0, combo->findData(anIndex.data(Qt::UserRole))));
}

void TXqvLibraryImportDelegate::setModelData(QWidget* anEditor, QAbstractItemModel* aModel,
                                             const QModelIndex& anIndex) const {
  auto* combo = qobject_cast<QComboBox*>(anEditor);
  if (!combo) {
    QStyledItemDelegate::setModelData(anEditor, aModel, anIndex);
    return;
  }
  const QModelIndex source = qobject_cast<const QSortFilterProxyModel*>(aModel)
                                 ? static_cast<const QSortFilterProxyModel*>(aModel)->mapToSource(anIndex)
                                 : anIndex;
  FOwner->SetValueAt(source.row(), anIndex.column(), combo->currentData().toInt());
}

// ---------------------------------------------------------------- the window

TwinLibraryImport::TwinLibraryImport(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winLibraryImport"));
  setWindowTitle(XqvTr("Library item import"));
  resize(720, 520);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Mass import files into the library"),
                                        XqvTr("Choose which files to import within the library and how they are "
                                              "imported."),
                                        61, header);
  pnlLayout = new QWidget(this);
  pnlLayout->setObjectName(QStringLiteral("pnlLayout"));
  auto* body = new QVBoxLayout(pnlLayout);
  body->setContentsMargins(8, 8, 8, 8);
  root->addWidget(pnlLayout, 1);

  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  barImportItems = new QToolBar(XqvTr("Import items"), pnlLayout);
  barImportItems->setObjectName(QStringLiteral("barImportItems"));
  barImportItems->setIconSize(QSize(16, 16));
  barImportItems->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const auto action = [this](const char* aName, const char* aCaption, void (TwinLibraryImport::*aRun)()) {
    auto* a = new QAction(XqvTr(aCaption), this);
    a->setObjectName(QLatin1String(aName));
    connect(a, &QAction::triggered, this, [this, aRun] { (this->*aRun)(); });
    return a;
  };
  actnAddFiles = action("actnAddFiles", "Add files...", &TwinLibraryImport::actnAddFilesExecute);
  actnRemoveItem = action("actnRemoveItem", "Remove items", &TwinLibraryImport::actnRemoveItemExecute);
  actnTogglePictureImageMap = action("actnTogglePictureImageMap", "Toggle picture / image map",
                                     &TwinLibraryImport::actnTogglePictureImageMapExecute);
  actnToggleIncludedExternal = action("actnToggleIncludedExternal", "Toggle included / external",
                                      &TwinLibraryImport::actnToggleIncludedExternalExecute);
  if (small) {
    actnAddFiles->setIcon(small->Icon(kSmallIncluded));
    actnRemoveItem->setIcon(small->Icon(27));
  }
  barImportItems->addAction(actnAddFiles);
  barImportItems->addAction(actnRemoveItem);
  auto* update = new QMenu(XqvTr("Update selection"), this);
  update->setObjectName(QStringLiteral("mnuUpdateSelection"));
  update->addAction(actnTogglePictureImageMap);
  update->addAction(actnToggleIncludedExternal);
  auto* updateButton = new QToolButton(barImportItems);
  updateButton->setObjectName(QStringLiteral("btnUpdateSelection"));
  updateButton->setText(update->title());
  updateButton->setMenu(update);
  updateButton->setPopupMode(QToolButton::InstantPopup);
  barImportItems->addWidget(updateButton);
  body->addWidget(barImportItems);

  FModel = new QStandardItemModel(0, 5, this);
  FModel->setHorizontalHeaderLabels(
      {XqvTr("Name"), XqvTr("Import As"), XqvTr("Source"), XqvTr("File Path"), XqvTr("Initial Item Kind")});
  grdItems = new TXqvGridView(pnlLayout);
  grdItems->setObjectName(QStringLiteral("grdItems"));
  if (const auto devex = Find<IXqvCliServiceDevExpress>()) devex->SetupCommonProperties_GridView(grdItems);
  grdItems->SetSourceModel(FModel);
  grdItems->SetCaseInsensitive(true);
  grdItems->FindProxy()->SetSearchColumns({grdItemsTableView1ColName});
  grdItems->SetMultiSelect(true);
  grdItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdItems->setItemDelegate(new TXqvLibraryImportDelegate(this));
  grdItems->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
  grdItems->verticalHeader()->hide();
  grdItems->setSortingEnabled(true);
  grdItems->sortByColumn(grdItemsTableView1ColName, Qt::AscendingOrder);
  grdItems->setColumnHidden(grdItemsTableView1ColFilePath, true);
  grdItems->setColumnHidden(grdItemsTableView1ColInitialItemKind, true);
  grdItems->horizontalHeader()->setSectionResizeMode(grdItemsTableView1ColName, QHeaderView::Stretch);
  grdItems->setColumnWidth(grdItemsTableView1ColImportType, 140);
  grdItems->setColumnWidth(grdItemsTableView1ColSource, 190);
  grdItems->setAcceptDrops(true);
  grdItems->viewport()->setAcceptDrops(true);
  grdItems->setDragDropMode(QAbstractItemView::DropOnly);
  grdItems->viewport()->installEventFilter(this);
  body->addWidget(grdItems, 1);
  lblNoItems = new QLabel(XqvTr("<Add or Drag-and-drop files / folders to import>").toHtmlEscaped(), grdItems->viewport());
  lblNoItems->setObjectName(QStringLiteral("lblNoItems"));
  lblNoItems->setTextFormat(Qt::RichText);
  lblNoItems->setEnabled(false);
  lblNoItems->move(8, 8);
  connect(grdItems->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });

  auto* options = new QGroupBox(XqvTr("Import options"), pnlLayout);
  options->setObjectName(QStringLiteral("grpImportOptions"));
  auto* grid = new QGridLayout(options);
  grid->addWidget(new QLabel(XqvTr("Parent folder :"), options), 0, 0);
  cbParentFolder = new QComboBox(options);
  cbParentFolder->setObjectName(QStringLiteral("cbParentFolder"));
  grid->addWidget(cbParentFolder, 0, 1);
  lnkCreateFolder = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(XqvTr("Create folder...").toHtmlEscaped()), options);
  lnkCreateFolder->setObjectName(QStringLiteral("lnkCreateFolder"));
  connect(lnkCreateFolder, &QLabel::linkActivated, this, [this] { lnkCreateFolderClick(); });
  grid->addWidget(lnkCreateFolder, 0, 2);
  chkRelativePath = new QCheckBox(XqvTr("Set external files' paths as relative to the project path"), options);
  chkRelativePath->setObjectName(QStringLiteral("chkRelativePath"));
  chkRelativePath->setToolTip(
      XqvTr("If unchecked, file paths will be absolute. This could cause problem when moving the project to another "
            "computer. If the project hasn't been saved yet, this option is grayed out."));
  grid->addWidget(chkRelativePath, 1, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  body->addWidget(options);

  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  btnOK = footer.Buttons.at(0);
  btnCancel = footer.Buttons.at(1);
  pbImport = new QProgressBar(footer.Panel);
  pbImport->setObjectName(QStringLiteral("pbImport"));
  pbImport->setVisible(false);
  footer.Layout->insertWidget(0, pbImport, 1);
  UpdateActions();
}

TwinLibraryImport::~TwinLibraryImport() = default;

// ---------------------------------------------------------------- rules

int TwinLibraryImport::GuessKind(const QString& aFilePath) {
  const auto strings = Find<IXqvCliServiceStrings>();
  const QString extension = QFileInfo(aFilePath).suffix();
  if (!strings || extension.isEmpty()) return 0;
  for (const TKindFilter& f : kKindFilters)
    if (strings->IsExtensionInDialogFilterList(extension, XqvTr(f.Filter))) return f.Kind;
  return 0;
}

QList<int> TwinLibraryImport::ImportAsChoices(int anInitialKind) {
  switch (anInitialKind) {
    case 1: return {1, 9};
    case 2: return {2};
    case 3: return {3};
    default: return {};
  }
}

QList<int> TwinLibraryImport::SourceChoices(int anImportAs) {
  return IsLinkable(anImportAs) ? QList<int>{1, 2} : QList<int>{1};
}

QString TwinLibraryImport::UrlFileFor(const QString& aFilePath, const QString& aProjectFile, bool isRelative) {
  if (!isRelative || aProjectFile.isEmpty()) return aFilePath;
  const QString folder = QFileInfo(aProjectFile).absolutePath();
  return QDir(folder).relativeFilePath(QFileInfo(aFilePath).absoluteFilePath());
}

// ---------------------------------------------------------------- rows

int TwinLibraryImport::RowCount() const { return FModel->rowCount(); }

int TwinLibraryImport::ValueAt(int aRow, int aColumn) const {
  const QStandardItem* item = FModel->item(aRow, aColumn);
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

QString TwinLibraryImport::TextAt(int aRow, int aColumn) const {
  const QStandardItem* item = FModel->item(aRow, aColumn);
  return item ? item->text() : QString();
}

void TwinLibraryImport::SetValueAt(int aRow, int aColumn, int aValue) {
  QStandardItem* item = FModel->item(aRow, aColumn);
  if (!item) return;
  item->setData(aValue, Qt::UserRole);
  TXqvImageList* library = XqvProgramImageList(TXqvImageListKind::Library);
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  if (aColumn == grdItemsTableView1ColImportType) {
    item->setText(KindText(aValue));
    if (library) item->setIcon(library->Icon(aValue));
    // Only pictures, movies and documents may link to their file.
    if (!IsLinkable(aValue)) SetValueAt(aRow, grdItemsTableView1ColSource, 1);
  } else if (aColumn == grdItemsTableView1ColSource) {
    item->setText(SourceText(aValue));
    if (small) item->setIcon(small->Icon(aValue == 2 ? kSmallExternal : kSmallIncluded));
  } else if (aColumn == grdItemsTableView1ColInitialItemKind) {
    item->setText(QString::number(aValue));
  }
}

bool TwinLibraryImport::AddItem(const QString& anItemPath) {
  const QFileInfo file(anItemPath);
  if (!file.isFile()) return false;
  const int kind = GuessKind(anItemPath);
  if (kind == 0) return false;
  auto* name = new QStandardItem(file.completeBaseName());
  auto* path = new QStandardItem(anItemPath);
  path->setEditable(false);
  QList<QStandardItem*> row{name, new QStandardItem, new QStandardItem, path, new QStandardItem};
  row[grdItemsTableView1ColInitialItemKind]->setEditable(false);
  FModel->appendRow(row);
  const int r = FModel->rowCount() - 1;
  SetValueAt(r, grdItemsTableView1ColImportType, kind);
  SetValueAt(r, grdItemsTableView1ColSource, 1);
  SetValueAt(r, grdItemsTableView1ColInitialItemKind, kind);
  ShowEmptyText();
  return true;
}

bool TwinLibraryImport::AddItems(const QStringList& anItemList) {
  bool added = false;
  for (const QString& path : anItemList)
    if (AddItem(path)) added = true;
  return added;
}

void TwinLibraryImport::Reset() {
  FLastImportedIds.clear();
  FModel->removeRows(0, FModel->rowCount());
  grdItems->SetFindText(QString());
  grdItems->HideFindPanel();
  pbImport->setVisible(false);
  pbImport->setValue(0);
  cbParentFolder->clear();
  chkRelativePath->setChecked(false);
  chkRelativePath->setEnabled(XqvProjects && !XqvProjects->GetProjectNeverSaved());
  ShowEmptyText();
  UpdateActions();
}

void TwinLibraryImport::ShowEmptyText() {
  lblNoItems->setVisible(FModel->rowCount() == 0);
  lblNoItems->adjustSize();
}

QList<int> TwinLibraryImport::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& i : grdItems->SelectedSourceRows()) rows << i.row();
  return rows;
}

void TwinLibraryImport::SelectRows(const QList<int>& aRows) {
  grdItems->clearSelection();
  for (int r : aRows) grdItems->SelectSourceIndex(FModel->index(r, 0));
}

// ---------------------------------------------------------------- actions

void TwinLibraryImport::UpdateActions() {
  const bool any = grdItems && grdItems->selectionModel() && grdItems->selectionModel()->hasSelection();
  actnRemoveItem->setEnabled(any);
  actnTogglePictureImageMap->setEnabled(any);
  actnToggleIncludedExternal->setEnabled(any);
}

void TwinLibraryImport::NoFilesAddedWarning() {
  NotifyUser(XqvTr("No files were added. Please make sure that those file types are supported."), mtWarning, {mbOK});
}

void TwinLibraryImport::actnAddFilesExecute() {
  const auto notify = Find<IXqvCliServiceUserNotification>();
  if (!notify) return;
  const QStringList filters{XqvTr("All Files  (*.*)|*.*"), XqvTr(kKindFilters[1].Filter), XqvTr(kKindFilters[0].Filter),
                            XqvTr(kKindFilters[2].Filter)};
  const QStringList files = notify->OpenDialog_MultiFiles(filters, QString(), 1, QString(), QStringLiteral("Import"));
  if (!files.isEmpty() && !AddItems(files)) NoFilesAddedWarning();
}

void TwinLibraryImport::AddDroppedFiles(const QStringList& aFiles) {
  if (!AddItems(aFiles)) NoFilesAddedWarning();
}

void TwinLibraryImport::actnRemoveItemExecute() {
  QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  if (NotifyUser(XqvTr("Delete record?"), mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  for (int r : rows) FModel->removeRow(r);
  ShowEmptyText();
  UpdateActions();
}

void TwinLibraryImport::actnTogglePictureImageMapExecute() {
  for (int r : SelectedRows()) {
    const int kind = ValueAt(r, grdItemsTableView1ColImportType);
    if (kind == 1)
      SetValueAt(r, grdItemsTableView1ColImportType, 9);
    else if (kind == 9)
      SetValueAt(r, grdItemsTableView1ColImportType, 1);
  }
}

void TwinLibraryImport::actnToggleIncludedExternalExecute() {
  for (int r : SelectedRows()) {
    if (!IsLinkable(ValueAt(r, grdItemsTableView1ColImportType))) continue;
    SetValueAt(r, grdItemsTableView1ColSource, ValueAt(r, grdItemsTableView1ColSource) == 2 ? 1 : 2);
  }
}

bool TwinLibraryImport::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (aWatched != grdItems->viewport()) return TXqvForm::eventFilter(aWatched, anEvent);
  const auto files = [](const QMimeData* aData) {
    QStringList out;
    if (aData && aData->hasUrls())
      for (const QUrl& url : aData->urls())
        if (url.isLocalFile()) out << url.toLocalFile();
    return out;
  };
  switch (anEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(anEvent);
      if (files(e->mimeData()).isEmpty()) return false;
      e->setDropAction(Qt::CopyAction);
      e->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(anEvent);
      const QStringList dropped = files(e->mimeData());
      if (dropped.isEmpty()) return false;
      e->setDropAction(Qt::CopyAction);
      e->accept();
      AddDroppedFiles(dropped);
      return true;
    }
    default: return TXqvForm::eventFilter(aWatched, anEvent);
  }
}

// ---------------------------------------------------------------- folders

QString TwinLibraryImport::FolderToSelect() const {
  QString folder = FParentIdToSelect;
  if (folder.isEmpty() && XqvProjects && XqvProjectsMeta) {
    const QString project = XqvProjects->GetProjectId();
    if (!project.isEmpty()) folder = XqvProjectsMeta->GetItemMetaStringValue(project, kLastUsedParent, QString());
  }
  // An item that is no folder stands for the folder it is in.
  if (!folder.isEmpty() && XqvLibraryItems && XqvLibraryItems->GetItemKind(folder) != kFolderKind)
    folder = XqvLibraryItems->GetItemParent(folder);
  return folder;
}

void TwinLibraryImport::FillFolderList(const QString& aFolderToSelect) {
  cbParentFolder->clear();
  TXqvImageList* library = XqvProgramImageList(TXqvImageListKind::Library);
  cbParentFolder->addItem(library ? library->Icon(0) : QIcon(), XqvTr("Library items"),
                          QString::fromLatin1(kXqvLibraryRootItemId));
  if (XqvLibraryItems)
    for (const TXqvLibraryItemsInfo& f : XqvLibraryItems->GetItemList({kFolderKind}))
      cbParentFolder->addItem(library ? library->Icon(kFolderKind) : QIcon(), f.Caption, f.Id);
  const int at = aFolderToSelect.isEmpty() ? -1 : cbParentFolder->findData(aFolderToSelect);
  cbParentFolder->setCurrentIndex(at < 0 ? 0 : at);
}

void TwinLibraryImport::lnkCreateFolderClick() {
  const auto editor = Find<IXqvCliFormLibItemEdit>();
  if (!editor) return;
  if (editor->InsertFolder(QString(), false) != mrOk) return;
  FillFolderList(editor->GetLibraryItemId());
}

// ---------------------------------------------------------------- show and import

int TwinLibraryImport::ShowImportForFiles(const QStringList& aFileList, const QString& aParentId) {
  if (aFileList.isEmpty()) return mrNone;
  FFileListToImport = aFileList;
  FParentIdToSelect = aParentId;
  return ShowModal();
}

void TwinLibraryImport::FormShow() {
  Reset();
  FillFolderList(FolderToSelect());
  AddItems(FFileListToImport);
  FFileListToImport.clear();
}

void TwinLibraryImport::done(int aResult) {
  if (aResult == mrOk && isVisible() && !Import()) return;
  TXqvForm::done(aResult);
}

bool TwinLibraryImport::Import() {
  const int count = FModel->rowCount();
  FLastImportedIds = QStringList(QList<QString>(count));
  QString target = cbParentFolder->currentIndex() >= 0 ? cbParentFolder->currentData().toString() : QString();
  if (target.isEmpty() && XqvLibraryItems) target = XqvLibraryItems->GetProjectItem();
  const bool relative = chkRelativePath->isEnabled() && chkRelativePath->isChecked() && XqvProjects &&
                        !XqvProjects->GetProjectNeverSaved();
  const QString projectFile = XqvProjects ? XqvProjects->GetProjectName() : QString();
  btnOK->setEnabled(false);
  btnCancel->setEnabled(false);
  pnlLayout->setEnabled(false);
  pbImport->setRange(0, count);
  pbImport->setValue(0);
  pbImport->setVisible(true);
  const auto restore = [this] {
    btnOK->setEnabled(true);
    btnCancel->setEnabled(true);
    pnlLayout->setEnabled(true);
    pbImport->setVisible(false);
  };
  try {
    TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
    for (int i = 0; i < count; ++i) {
      pbImport->setValue(i);
      QApplication::processEvents();
      if (!XqvLibraryItems) break;
      const QString path = TextAt(i, grdItemsTableView1ColFilePath);
      const int source = ValueAt(i, grdItemsTableView1ColSource);
      const QString id = XqvLibraryItems->CreateItem();
      if (id.isEmpty()) continue;
      XqvLibraryItems->SetItemCaption(id, TextAt(i, grdItemsTableView1ColName));
      XqvLibraryItems->SetItemKind(id, ValueAt(i, grdItemsTableView1ColImportType));
      XqvLibraryItems->SetItemSource(id, source);
      const QString suffix = QFileInfo(path).suffix();
      XqvLibraryItems->SetItemExtension(id, suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
      XqvLibraryItems->MoveItem(id, target, xlamAddChild);
      if (source == 2)
        XqvLibraryItems->SetItemUrlFile(id, UrlFileFor(path, projectFile, relative));
      else
        XqvLibraryItems->SetItemContentFromFile(id, path);
      FLastImportedIds[i] = id;
    }
    if (XqvProjects && XqvProjectsMeta && !XqvProjects->GetProjectId().isEmpty())
      XqvProjectsMeta->SetItemMetaStringValue(XqvProjects->GetProjectId(), kLastUsedParent, target);
  } catch (...) {
    restore();
    // The items made so far stay; the author sees the failure and the
    // window stays open.
    XqvHandleApplicationException(QStringLiteral("TwinLibraryImport.FormCloseQuery"));
    return false;
  }
  restore();
  return true;
}

void RegisterFormLibraryImport(xqv::di::Container& aContainer) {
  // A new window for each import.
  XqvRegisterForm<IXqvCliFormLibraryImport, TwinLibraryImport>(aContainer, xqv::di::Lifetime::Transient);
}
