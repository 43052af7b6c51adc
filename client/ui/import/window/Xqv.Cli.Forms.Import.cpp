#include "Xqv.Cli.Forms.Import.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Forms.WaitStatus.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.ImportInstructions.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_ImporterChm.h"
#include "u_Cli_ImporterDocument.h"
#include "u_Cli_ImporterEpub.h"
#include "u_Cli_ImporterFile.h"
#include "u_Cli_ImporterWinhelp.h"

const QString TwinImport::kFolderExtensions =
    QStringLiteral(".chm;.doc;.docx;.epub;.hhp;.hlp;.htm;.html;.md;.rhpj;.rtf;.rvf;.txt");

namespace {

constexpr int kColLevel = 0;
constexpr int kColValue = 1;

const char kNoFile[] =
    "Error importing file. No file specified or file doesn't exist. Please specify a valid file to import.";

bool IsSplittable(const QString& anExtension) {
  static const QStringList kSplittable{".htm", ".html", ".doc", ".docx", ".md", ".rtf", ".rvf"};
  return kSplittable.contains(anExtension);
}

QString Extension(const QString& aPath) {
  const QString suffix = QFileInfo(aPath).suffix();
  return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// The folder names of the instruction's relative path, outermost first. The
// record splits at backslashes only (the form of the files it was made
// for); the paths here are delimited by slashes.
QStringList RelativeFolders(const TXqvImportInstruction& anInstruction) {
  QString relative = anInstruction.FilePathRelative();
  const int slash = relative.lastIndexOf(QLatin1Char('/'));
  relative = slash < 0 ? QString() : relative.left(slash);
  QStringList folders;
  for (const QString& part : relative.split(QLatin1Char('/')))
    if (!part.trimmed().isEmpty() && part != QLatin1String(".")) folders << part;
  return folders;
}

}  // namespace

QStringList TwinImport::FileFilter() {
  return {QStringLiteral("All documents|*.chm;*.docx;*.epub;*.hlp;*.xqv;*.htm;*.html;*.md;*.rhpj;*.rtf;*.txt;*.xpj"),
          QStringLiteral("CHM help file  (*.chm; *.hhp)|*.chm;*.hhp"),
          QStringLiteral("ePub eBook  (*.epub)|*.epub"),
          QStringLiteral("WinHelp file  (*.hlp)|*.hlp"),
          QStringLiteral("Scrivane project  (*.xqv)|*.xqv"),
          QStringLiteral("HTML file  (*.html;*.htm)|*.html;*.htm"),
          QStringLiteral("Markdown file  (*.md)|*.md"),
          QStringLiteral("RoboHelp project  (*.rhpj;*.xpj)|*.rhpj;*.xpj"),
          QStringLiteral("Text file  (*.txt)|*.txt"),
          QStringLiteral("Word document  (*.docx;*.rtf)|*.docx;*.rtf"),
          QStringLiteral("All Files  (*.*)|*.*")};
}

TwinImport::TwinImport(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winImport"));
  setWindowTitle(XqvTr("Import files and folders"));
  resize(720, 520);
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcFormWaitStatus = c.TryResolve<IXqvCliFormWaitStatus>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Import into a Scrivane project"),
                                        XqvTr("Specify the files, folders and settings to import into a new or "
                                              "existing project."),
                                        61, header);
  auto* body = new QHBoxLayout();
  body->setContentsMargins(12, 12, 12, 12);
  root->addLayout(body, 1);

  // The choice of what to import.
  auto* left = new QVBoxLayout();
  auto* lblImport = new QLabel(XqvTr("Import..."), this);
  left->addWidget(lblImport);
  const auto choice = [&](const char* aName, const QString& aCaption, const QString& aDescription) {
    auto* rb = new QRadioButton(aCaption, this);
    rb->setObjectName(QLatin1String(aName));
    rb->setToolTip(aDescription);
    left->addWidget(rb);
    auto* d = new QLabel(aDescription, this);
    d->setWordWrap(true);
    d->setIndent(20);
    left->addWidget(d);
    return rb;
  };
  rbFile = choice("rbFile", XqvTr("File"), XqvTr("Import a specific file"));
  rbFolder = choice("rbFolder", XqvTr("Folder"), XqvTr("Import all known files in a specific folder"));
  rbFile->setChecked(true);
  left->addStretch(1);
  body->addLayout(left);

  pcImport = new QStackedWidget(this);
  pcImport->setObjectName(QStringLiteral("pcImport"));
  body->addWidget(pcImport, 1);

  // A page: its label, then a path box with an ellipsis button.
  const auto page = [this](const char* aName, const QString& aLabel, const char* anEdit, const char* aButton,
                           const QString& aHint, QLineEdit*& anEditField, QToolButton*& aButtonField) {
    auto* p = new QWidget(pcImport);
    p->setObjectName(QLatin1String(aName));
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(new QLabel(aLabel, p));
    auto* row = new QHBoxLayout();
    anEditField = new QLineEdit(p);
    anEditField->setObjectName(QLatin1String(anEdit));
    aButtonField = new QToolButton(p);
    aButtonField->setObjectName(QLatin1String(aButton));
    aButtonField->setText(QStringLiteral("..."));
    aButtonField->setToolTip(aHint);
    row->addWidget(anEditField, 1);
    row->addWidget(aButtonField);
    layout->addLayout(row);
    return std::pair{p, layout};
  };

  // Page "File".
  const auto [tsFile, fileLayout] =
      page("tsFile", XqvTr("Select file"), "edFile", "btnPickFile", XqvTr("Pick a file to import"), edFile, btnPickFile);
  cbSplit = new QCheckBox(XqvTr("Try to split document into multiple topics"), tsFile);
  cbSplit->setObjectName(QStringLiteral("cbSplit"));
  cbSplit->setEnabled(false);
  fileLayout->addWidget(cbSplit);
  pnlSplit = new QWidget(tsFile);
  pnlSplit->setObjectName(QStringLiteral("pnlSplit"));
  auto* splitLayout = new QVBoxLayout(pnlSplit);
  splitLayout->setContentsMargins(0, 0, 0, 0);
  auto* gbMode = new QGroupBox(XqvTr("Split mode"), pnlSplit);
  gbMode->setObjectName(QStringLiteral("rgSplitMode"));
  auto* modeLayout = new QGridLayout(gbMode);
  rbSplitFontSize = new QRadioButton(XqvTr("Split by font size"), gbMode);
  rbSplitFontSize->setObjectName(QStringLiteral("rbSplitFontSize"));
  rbSplitOutlineLevel = new QRadioButton(XqvTr("Split by outline level"), gbMode);
  rbSplitOutlineLevel->setObjectName(QStringLiteral("rbSplitOutlineLevel"));
  rbSplitOutlineLevel->setChecked(true);
  modeLayout->addWidget(rbSplitFontSize, 0, 0);
  modeLayout->addWidget(rbSplitOutlineLevel, 0, 1);
  splitLayout->addWidget(gbMode);
  auto* gbLevels = new QGroupBox(XqvTr("Split levels"), pnlSplit);
  gbLevels->setObjectName(QStringLiteral("gbSplitLevels"));
  auto* levelsLayout = new QVBoxLayout(gbLevels);
  tlSplitLevels = new QTreeWidget(gbLevels);
  tlSplitLevels->setObjectName(QStringLiteral("tlSplitLevels"));
  tlSplitLevels->setRootIsDecorated(false);
  tlSplitLevels->setColumnCount(2);
  tlSplitLevels->setHeaderLabels({XqvTr("Level"), XqvTr("Outline level")});
  for (int k = 0; k < 9; ++k) {
    auto* item = new QTreeWidgetItem(tlSplitLevels);
    item->setText(kColLevel, Format(XqvTr("Level %d"), {k + 1}));
    item->setData(kColValue, Qt::EditRole, k + 1);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    item->setCheckState(kColLevel, Qt::Unchecked);
  }
  // Only the value column edits (as an integer spin box).
  tlSplitLevels->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  connect(tlSplitLevels, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* anItem, int aColumn) {
    if (aColumn == kColValue) tlSplitLevels->editItem(anItem, kColValue);
  });
  levelsLayout->addWidget(tlSplitLevels);
  splitLayout->addWidget(gbLevels, 1);
  pnlSplit->setVisible(false);
  fileLayout->addWidget(pnlSplit, 1);
  fileLayout->addStretch(0);
  pcImport->addWidget(tsFile);

  // Page "Folder".
  const auto [tsFolder, folderLayout] = page("tsFolder", XqvTr("Select folder"), "edFolder", "btnPickFolder",
                                             XqvTr("Pick a folder to import"), edFolder, btnPickFolder);
  folderLayout->addWidget(new QLabel(XqvTr("Files to import"), tsFolder));
  auto* bar = new QToolBar(XqvTr("Folder"), tsFolder);
  bar->setObjectName(QStringLiteral("barFolder"));
  auto* options = new QMenu(XqvTr("Options"), bar);
  actnIncludeSubFolders = options->addAction(XqvTr("Include sub-folders"));
  actnIncludeSubFolders->setObjectName(QStringLiteral("actnIncludeSubFolders"));
  actnIncludeSubFolders->setCheckable(true);
  actnRecreateHierarchy = options->addAction(XqvTr("Recreate hierarchy"));
  actnRecreateHierarchy->setObjectName(QStringLiteral("actnRecreateHierarchy"));
  actnRecreateHierarchy->setCheckable(true);
  auto* optionsButton = new QToolButton(bar);
  optionsButton->setText(XqvTr("Options"));
  optionsButton->setMenu(options);
  optionsButton->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(optionsButton);
  actnRefresh = bar->addAction(XqvTr("Refresh"));
  actnRefresh->setObjectName(QStringLiteral("actnRefresh"));
  auto* check = new QMenu(XqvTr("Check"), bar);
  actnCheckAll = check->addAction(XqvTr("Check all"));
  actnCheckAll->setObjectName(QStringLiteral("actnCheckAll"));
  actnCheckNone = check->addAction(XqvTr("Check none"));
  actnCheckNone->setObjectName(QStringLiteral("actnCheckNone"));
  auto* checkButton = new QToolButton(bar);
  checkButton->setText(XqvTr("Check"));
  checkButton->setMenu(check);
  checkButton->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(checkButton);
  folderLayout->addWidget(bar);
  clFiles = new QListWidget(tsFolder);
  clFiles->setObjectName(QStringLiteral("clFiles"));
  clFiles->setSortingEnabled(true);
  folderLayout->addWidget(clFiles, 1);
  pcImport->addWidget(tsFolder);
  pcImport->setCurrentIndex(0);

  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnCancel", XqvTr("Cancel"), mrCancel, false}, {"btnImport", XqvTr("Import"), 0, true}});
  btnCancel = footer.Buttons.at(0);
  btnImport = footer.Buttons.at(1);

  connect(rbFile, &QRadioButton::toggled, this, [this](bool on) {
    if (on) pcImport->setCurrentIndex(0);
  });
  connect(rbFolder, &QRadioButton::toggled, this, [this](bool on) {
    if (on) pcImport->setCurrentIndex(1);
  });
  connect(btnPickFile, &QToolButton::clicked, this, [this] { PickFile(); });
  connect(btnPickFolder, &QToolButton::clicked, this, [this] { PickFolder(); });
  connect(edFile, &QLineEdit::textChanged, this, [this] { FilePathChanged(); });
  connect(cbSplit, &QCheckBox::toggled, pnlSplit, &QWidget::setVisible);
  connect(rbSplitOutlineLevel, &QRadioButton::toggled, this, [this] { SplitModeChanged(); });
  connect(tlSplitLevels, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* anItem, int aColumn) {
            if (aColumn == kColLevel) SplitLevelChanged(anItem);
          });
  connect(edFolder, &QLineEdit::textChanged, clFiles, &QListWidget::clear);
  connect(actnIncludeSubFolders, &QAction::triggered, this, [this] { RefreshFolder(); });
  connect(actnRefresh, &QAction::triggered, this, [this] { RefreshFolder(); });
  connect(actnCheckAll, &QAction::triggered, this, [this] { CheckAll(true); });
  connect(actnCheckNone, &QAction::triggered, this, [this] { CheckAll(false); });
  connect(btnImport, &QPushButton::clicked, this, [this] { ImportAndClose(); });
}

TwinImport::~TwinImport() = default;

void TwinImport::FormShow() { FUpdatingCheck = false; }

void TwinImport::PickFile() {
  if (!FSvcUserNotification) return;
  const QString file = FSvcUserNotification->OpenDialog(FileFilter(), QString(), 1, QString(), QStringLiteral("Import"));
  if (!file.isEmpty()) edFile->setText(file);
}

void TwinImport::PickFolder() {
  if (!FSvcUserNotification) return;
  const QString folder =
      FSvcUserNotification->SelectFolder(XqvTr("Select a folder to import"), QString(), QStringLiteral("Import"));
  if (folder.isEmpty()) return;
  edFolder->setText(folder);
  RefreshFolder();
}

void TwinImport::FilePathChanged() {
  const bool splittable = IsSplittable(Extension(edFile->text().trimmed()).toLower());
  cbSplit->setEnabled(splittable);
  if (!splittable) cbSplit->setChecked(false);
}

void TwinImport::SplitModeChanged() {
  const bool outline = rbSplitOutlineLevel->isChecked();
  tlSplitLevels->headerItem()->setText(kColValue, outline ? XqvTr("Outline level") : XqvTr("Font size"));
  const QSignalBlocker block(tlSplitLevels);
  for (int k = 0; k < tlSplitLevels->topLevelItemCount(); ++k)
    tlSplitLevels->topLevelItem(k)->setData(kColValue, Qt::EditRole, outline ? k + 1 : 20 - k);
}

void TwinImport::SplitLevelChanged(QTreeWidgetItem* anItem) {
  if (FUpdatingCheck) return;
  FUpdatingCheck = true;
  const QSignalBlocker block(tlSplitLevels);
  const int row = tlSplitLevels->indexOfTopLevelItem(anItem);
  // The checked rows are always the first ones.
  if (anItem->checkState(kColLevel) == Qt::Checked) {
    for (int k = 0; k < row; ++k) tlSplitLevels->topLevelItem(k)->setCheckState(kColLevel, Qt::Checked);
  } else {
    for (int k = row + 1; k < tlSplitLevels->topLevelItemCount(); ++k)
      tlSplitLevels->topLevelItem(k)->setCheckState(kColLevel, Qt::Unchecked);
  }
  FUpdatingCheck = false;
}

void TwinImport::RefreshFolder() {
  clFiles->clear();
  const QString folder = edFolder->text().trimmed();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  ScanFolder(folder, folder, actnIncludeSubFolders->isChecked());
}

void TwinImport::ScanFolder(const QString& aRoot, const QString& aFolder, bool doIncludeSubFolders) {
  QString root = QDir::fromNativeSeparators(aRoot);
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  const QFileInfoList entries =
      QDir(aFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QFileInfo& e : entries) {
    if (e.isDir()) {
      if (doIncludeSubFolders) ScanFolder(aRoot, e.filePath(), true);
      continue;
    }
    const QString ext = Extension(e.fileName());
    if (ext.isEmpty() || !kFolderExtensions.contains(ext)) continue;
    const QString full = QDir::fromNativeSeparators(e.filePath());
    auto* item = new QListWidgetItem(full.mid(root.size()), clFiles);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
}

void TwinImport::CheckAll(bool doCheck) {
  for (int i = 0; i < clFiles->count(); ++i) clFiles->item(i)->setCheckState(doCheck ? Qt::Checked : Qt::Unchecked);
}

bool TwinImport::ImportAndClose() {
  TXqvImportInstructionList instructions;
  FBasePath.clear();
  FTopicHierarchy.clear();
  const auto add = [&](const QString& aPath) {
    const QString path = aPath.trimmed();
    if (path.isEmpty()) return;
    QString relative = path;
    const int at = relative.indexOf(FBasePath, 0, Qt::CaseInsensitive);
    if (!FBasePath.isEmpty() && at >= 0) relative.remove(at, FBasePath.size());
    instructions.AddInstruction(path, relative);
  };
  if (pcImport->currentIndex() == 0) {
    const QString file = edFile->text().trimmed();
    if (!file.isEmpty()) {
      FBasePath = QFileInfo(file).path() + QLatin1Char('/');
      add(file);
    }
  } else {
    QString folder = QDir::fromNativeSeparators(edFolder->text().trimmed());
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    FBasePath = folder + QLatin1Char('/');
    for (int i = 0; i < clFiles->count(); ++i)
      if (clFiles->item(i)->checkState() == Qt::Checked) add(folder + clFiles->item(i)->text());
  }
  bool closed = false;
  if (instructions.Count() == 0) {
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(XqvTr(kNoFile), mtError, {mbOK}, -1);
  } else if (!ImportFiles(instructions)) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("Some files couldn't be imported. They might have an unknown format, "
                                             "be unavailable, or already opened by another application."),
                                       mtError, {mbOK}, -1);
  } else {
    closed = true;
    done(mrOk);
  }
  if (!closed) activateWindow();
  return closed;
}

QString TwinImport::FolderTopic(const QStringList& aFolders) {
  QString current = XqvTopics->GetProjectTopic();
  QStringList path;
  for (const QString& name : aFolders) {
    path << name;
    const auto it = FTopicHierarchy.constFind(path);
    if (it != FTopicHierarchy.constEnd()) {
      current = it.value();
      continue;
    }
    const QString topic = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(topic, name);
    XqvTopics->MoveTopic(topic, current, xtamAddChild);
    FTopicHierarchy.insert(path, topic);
    current = topic;
  }
  return current;
}

bool TwinImport::RunImporter(TXqvImporterBase& anImporter) {
  if (const auto wait = FSvcFormWaitStatus.lock())
    wait->ShowMessage(XqvTr("Importing a file"),
                      XqvTr("Scrivane is currently importing a file. This can take some time."));
  return anImporter.Import();
}

// The projects of other programs and of this one are imported by windows
// of their own, which the wait window would hide.
template <class I>
bool TwinImport::RunProjectWindow(const QString& aFile) {
  if (const auto wait = FSvcFormWaitStatus.lock()) wait->ForceClose();
  const auto window = xqv::di::GlobalContainer().TryResolve<I>();
  return window && window->ImportProject(aFile);
}

bool TwinImport::ImportFiles(const TXqvImportInstructionList& anInstructions) {
  FErrorList.clear();
  if (!XqvProjects || !XqvTopics) return false;
  if (!TXqvProjects::GetProjectIsOpen() && XqvProjects->NewProject(QString()).isEmpty()) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("An error occurred while trying to create a new project"), mtError,
                                       {mbOK}, -1);
    return false;
  }
  bool result = true;
  TXqvDataControlsSuspended frozen(kXqvAllDataCtrlGroups);
  const auto wait = FSvcFormWaitStatus.lock();
  // However the run ends: the window back, the wait window gone.
  struct TRestore {
    TwinImport* Window;
    std::shared_ptr<IXqvCliFormWaitStatus> Wait;
    ~TRestore() {
      Window->setEnabled(true);
      // The shared wait window must not stay this window's child: it would
      // go when this window is freed.
      if (Wait) {
        Wait->ForceClose();
        Wait->SetPopupParent(nullptr);
      }
    }
  } restore{this, wait};
  if (wait) {
    wait->SetPopupParent(this);
    wait->Show();
  }
  setEnabled(false);
  const bool recreate = actnRecreateHierarchy->isChecked();
  for (int i = 0; i < anInstructions.Count(); ++i) {
    const TXqvImportInstruction& instruction = anInstructions.GetItem(i);
    const QString file = instruction.FilePathFull();
    const QString ext = Extension(file).toLower();
    if (!QFileInfo(file).isFile()) {
      FErrorList.append({file, XqvTr(kNoFile)});
      result = false;
      continue;
    }
    // Folder topics are made only for the files an importer takes.
    const auto parentTopic = [&] { return recreate ? FolderTopic(RelativeFolders(instruction)) : QString(); };
    if (ext == QLatin1String(".chm") || ext == QLatin1String(".hhp")) {
      const QString parent = parentTopic();
      TXqvImporterChm importer(file);
      result = RunImporter(importer);
      if (result) {
        importer.AddTocToProject(parent.isEmpty() ? XqvTopics->GetProjectTopic() : parent);
        if (XqvKeywords) importer.AddKeywordsToProject(XqvKeywords->GetProjectKeyword());
      }
    } else if (ext == QLatin1String(".epub")) {
      const QString parent = parentTopic();
      TXqvImporterEPub importer(file);
      result = RunImporter(importer);
      if (result) importer.AddTocToProject(parent.isEmpty() ? XqvTopics->GetProjectTopic() : parent);
    } else if (IsSplittable(ext)) {
      TXqvImporterDocument importer(file);
      if (recreate) importer.SetParentTopic(parentTopic());
      importer.Split = cbSplit->isChecked();
      importer.SplitMode = rbSplitOutlineLevel->isChecked() ? smOutlineLevel : smFontSize;
      importer.SplitLevels.clear();
      for (int k = 0; k < tlSplitLevels->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* row = tlSplitLevels->topLevelItem(k);
        if (row->checkState(kColLevel) != Qt::Checked) break;
        const int value = row->data(kColValue, Qt::EditRole).toInt();
        importer.SplitLevels.append(importer.SplitMode == smOutlineLevel ? TXqvImporterDocumentSplitLevel{0, value}
                                                                         : TXqvImporterDocumentSplitLevel{value, 0});
      }
      result = RunImporter(importer);
    } else if (ext == QLatin1String(".hlp")) {
      TXqvImporterWinhelp importer(file);
      if (recreate) importer.SetParentTopic(parentTopic());
      result = RunImporter(importer);
    } else if (ext == QLatin1String(".rhpj") || ext == QLatin1String(".xpj")) {
      result = RunProjectWindow<IXqvCliFormImportRoboHelpProject>(file);
    } else if (ext == QLatin1String(".xqv")) {
      result = RunProjectWindow<IXqvCliFormImportXqvProject>(file);
    } else if (ext == QLatin1String(".txt")) {
      TXqvImporterFile importer(file);
      if (recreate) importer.SetParentTopic(parentTopic());
      result = RunImporter(importer);
    }
  }
  return result;
}

void RegisterFormImport(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormImport, TwinImport>(aContainer, xqv::di::Lifetime::Transient);
  RegisterImporterChmFactory(aContainer);
}
