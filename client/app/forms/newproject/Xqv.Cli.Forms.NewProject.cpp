/*
 * Builds and runs a two-step dialog for starting a project: a gallery with an empty project, a
 * wizard and starter kits, then an editor for the table of contents. The outline is plain text,
 * one topic a line with a leading tab for each level, and kits, imports and typing all end up in
 * that editor, where GetToc reads it. Kits load on a background thread and reach the gallery
 * through the main thread's event queue; a shared counter discards outdated loads. The dialog ends
 * with mrOk to use the outline or mrIgnore for an empty project.
 */
#include "Xqv.Cli.Forms.NewProject.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

#include <mutex>
#include <thread>

#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.StarterKits.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Projects.h"

namespace {

constexpr int kRoleTag = Qt::UserRole;        // int tag, or the kit's id
// ClearKitItems relies on this: items in a group above 0 are replaced on each refresh, while group
// 0 stays.
constexpr int kRoleGroup = Qt::UserRole + 1;  // 0 new project, 1 custom kits, 2 system kits
// Set on headings only; on other items the missing value reads as false.
constexpr int kRoleHeading = Qt::UserRole + 2;

constexpr int kPictureEmpty = 0;    // of the program's large image list
constexpr int kPictureWizard = 24;

// One catalogue load at a time: the catalogue keeps its lists itself.
std::mutex& CatalogueMutex() {
  // Made on first use and shared by all instances of the window, so loads started by different
  // windows also wait for each other.
  static std::mutex m;
  return m;
}

// The sample outline has two chapters with two topics each; a leading tab puts a topic one level
// below the line above it.
QString DefaultOutline() {
  return QStringList{XqvTr("Introduction"),         QLatin1Char('\t') + XqvTr("Welcome"),
                     QLatin1Char('\t') + XqvTr("What's new"), XqvTr("Getting Started"),
                     QLatin1Char('\t') + XqvTr("System requirements"), QLatin1Char('\t') + XqvTr("Getting help")}
      .join(QLatin1Char('\n'));
}

QIcon LargePicture(int anIndex) {
  TXqvImageList* list = XqvProgramImageList(TXqvImageListKind::Large);
  // Without an image list the gallery still works, with empty icons.
  return list ? list->Icon(anIndex) : QIcon();
}

QListWidgetItem* Heading(QListWidget* aList, const QString& aCaption, int aGroup) {
  // Passing the list as parent appends the item right away, so the order of the calls is the order
  // of the rows.
  auto* item = new QListWidgetItem(aCaption, aList);
  QFont f = item->font();
  f.setBold(true);
  item->setFont(f);
  // Without flags a heading cannot be selected, so CheckedItem does not return one.
  item->setFlags(Qt::NoItemFlags);
  item->setData(kRoleGroup, aGroup);
  item->setData(kRoleHeading, true);
  return item;
}

// The item belongs to no list yet; the caller has to insert it, and the list then owns it. The
// caption and the description share one text, on two lines.
QListWidgetItem* GalleryItem(const QString& aCaption, const QString& aDescription, const QIcon& aPicture,
                             const QVariant& aTag, int aGroup) {
  auto* item = new QListWidgetItem(aPicture, aCaption + QLatin1Char('\n') + aDescription);
  item->setToolTip(aDescription);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setData(kRoleTag, aTag);
  item->setData(kRoleGroup, aGroup);
  return item;
}

}  // namespace

// Turns a kit's topic tree into the editor's text format. The root is skipped, as it is no topic,
// and a node whose Level() is 2 gets two tabs before its caption.
QStringList XqvStarterKitOutline(const TXqvProjectStarterKit& aKit) {
  QStringList lines;
  const auto& toc = aKit.Toc();
  toc.ForEach(
      toc.Root(),
      [&](TXqvProjectStarterKit::TTocNode* aNode, void*) {
        if (aNode != toc.Root())
          lines << QString(aNode->Level(), QLatin1Char('\t')) + aNode->Data()->Caption().GetLocalizedText();
        return true;
      },
      nullptr);
  return lines;
}

TwinNewProject::TwinNewProject(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winNewProject"));
  setWindowTitle(XqvTr("New project..."));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  FormCreate();
}

TwinNewProject::~TwinNewProject() {
  // A refresh still running finds the window gone and touches nothing.
  if (FRefreshNumber) ++*FRefreshNumber;
}

void TwinNewProject::FormCreate() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcStarterKits = c.TryResolve<IXqvCliServiceProjectsStarterKits>();
  // Shared with the loading threads, which are detached and may outlive the window; each holds its
  // own reference to the counter.
  FRefreshNumber = std::make_shared<std::atomic<int>>(0);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(
      this, XqvTr("Create a new Scrivane project"),
      XqvTr("Specify the project title and initial table of content or create an empty new project."), kPictureWizard,
      header);
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(10, 10, 10, 6);

  auto* top = new QHBoxLayout;
  auto* titleForm = new QFormLayout;
  titleForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  edNewProjectTitle = new QLineEdit(body);
  edNewProjectTitle->setObjectName(QStringLiteral("edNewProjectTitle"));
  titleForm->addRow(XqvTr("Project title :"), edNewProjectTitle);
  auto* languageForm = new QFormLayout;
  languageForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  cbNewProjectLanguage = new QComboBox(body);
  cbNewProjectLanguage->setObjectName(QStringLiteral("cbNewProjectLanguage"));
  cbNewProjectLanguage->setMaxVisibleItems(12);
  // The long language names do not squeeze the title box.
  cbNewProjectLanguage->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbNewProjectLanguage->setMinimumContentsLength(16);
  if (const auto localization = c.TryResolve<IXqvCliServiceLocalization>()) {
    QList<TXqvLanguageListItem> languages = localization->GetLanguageList();
    // Sorted by the names the author sees, in the order of the current locale.
    std::stable_sort(languages.begin(), languages.end(), [](const auto& a, const auto& b) {
      return QString::localeAwareCompare(a.DisplayName, b.DisplayName) < 0;
    });
    // The language code travels as item data; GetLanguageCode, FormShow and the handler below read
    // it from there.
    for (const TXqvLanguageListItem& l : languages) cbNewProjectLanguage->addItem(l.DisplayName, l.Lcid);
  }
  languageForm->addRow(XqvTr("Project language :"), cbNewProjectLanguage);
  top->addLayout(titleForm, 1);
  top->addLayout(languageForm, 1);
  bodyLayout->addLayout(top);
  // Connected after the list is filled: adding the first language makes it current, and that must
  // not enable a dictionary.
  connect(cbNewProjectLanguage, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    // The author's choice: the spelling follows the language.
    if (anIndex >= 0 && XqvDictionaries)
      XqvDictionaries->EnableDictionary(cbNewProjectLanguage->itemData(anIndex).toUInt(), true);
  });

  grpWizard = new QStackedWidget(body);
  grpWizard->setObjectName(QStringLiteral("grpWizard"));
  grpNewProject = new QWidget(grpWizard);
  grpNewProject->setObjectName(QStringLiteral("grpNewProject"));
  auto* galleryLayout = new QVBoxLayout(grpNewProject);
  galleryLayout->setContentsMargins(0, 0, 0, 0);
  galProjectSelection = new QListWidget(grpNewProject);
  galProjectSelection->setObjectName(QStringLiteral("galProjectSelection"));
  galProjectSelection->setSelectionMode(QAbstractItemView::SingleSelection);
  galProjectSelection->setIconSize(QSize(40, 40));
  galProjectSelection->setSpacing(2);
  galProjectSelection->setWordWrap(true);
  galleryLayout->addWidget(galProjectSelection);
  // The headings fix the layout of the gallery: group 0 with its two items, then the custom and
  // the system heading. Kits are inserted behind their heading later, and until then both headings
  // stay hidden.
  Heading(galProjectSelection, XqvTr("New project"), 0);
  galItemNewProjectEmpty =
      GalleryItem(XqvTr("Empty project"), XqvTr("Start from an empty project without any topics or content."),
                  LargePicture(kPictureEmpty), kTagEmpty, 0);
  galProjectSelection->addItem(galItemNewProjectEmpty);
  galItemNewProjectWizard =
      GalleryItem(XqvTr("New project wizard"), XqvTr("Follow the project wizard to create an initial project structure."),
                  LargePicture(kPictureWizard), kTagWizard, 0);
  galProjectSelection->addItem(galItemNewProjectWizard);
  galCustomStarterKits = Heading(galProjectSelection, XqvTr("Custom starter kits"), 1);
  galSystemStarterKits = Heading(galProjectSelection, XqvTr("System starter kits"), 2);
  galCustomStarterKits->setHidden(true);
  galSystemStarterKits->setHidden(true);
  connect(galProjectSelection, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // A double click selects the item first, so Next then acts on the item that was clicked.
  connect(galProjectSelection, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* anItem) {
    if (anItem && !anItem->data(kRoleHeading).toBool()) actnWizardNextExecute();
  });
  grpWizard->addWidget(grpNewProject);

  grpToc = new QWidget(grpWizard);
  grpToc->setObjectName(QStringLiteral("grpToc"));
  auto* tocLayout = new QVBoxLayout(grpToc);
  tocLayout->setContentsMargins(0, 0, 0, 0);
  tocLayout->addWidget(new QLabel(XqvTr("Table of contents :"), grpToc));
  auto* bar = new QToolBar(grpToc);
  bar->setObjectName(QStringLiteral("tbToc"));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  // Makes an action, stores it in the given member and puts it on the toolbar. The window is its
  // parent and deletes it.
  auto action = [&](QAction*& anAction, const char* aName, const QString& aCaption, int anImage) {
    anAction = new QAction(small ? small->Icon(anImage) : QIcon(), aCaption, this);
    anAction->setObjectName(QLatin1String(aName));
    bar->addAction(anAction);
  };
  action(actnTocIndentDec, "actnTocIndentDec", XqvTr("Decrease indentation"), 47);
  action(actnTocIndent, "actnTocIndent", XqvTr("Increase indentation"), 48);
  bar->addSeparator();
  action(actnImportToc, "actnImportToc", XqvTr("Import from existing project..."), 61);
  actnImportToc->setToolTip(XqvTr("Import table of contents from existing project"));
  // The bar shows icons only; this one button also gets its caption, since an import is harder to
  // guess from a picture.
  if (auto* button = bar->widgetForAction(actnImportToc)) {
    if (auto* tool = qobject_cast<QToolButton*>(button)) tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  connect(actnTocIndentDec, &QAction::triggered, this, [this] { actnTocIndentDecExecute(); });
  connect(actnTocIndent, &QAction::triggered, this, [this] { actnTocIndentExecute(); });
  connect(actnImportToc, &QAction::triggered, this, [this] { actnImportTocExecute(); });
  tocLayout->addWidget(bar);
  edNewProjectToc = new QPlainTextEdit(grpToc);
  edNewProjectToc->setObjectName(QStringLiteral("edNewProjectToc"));
  edNewProjectToc->setLineWrapMode(QPlainTextEdit::NoWrap);
  edNewProjectToc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edNewProjectToc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edNewProjectToc->setTabChangesFocus(false);
  edNewProjectToc->setTabStopDistance(24);
  // Lets eventFilter see Tab and Shift+Tab before the editor does.
  edNewProjectToc->installEventFilter(this);
  // Both indent actions depend on the caret's line, so they are updated as it moves.
  connect(edNewProjectToc, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateActions(); });
  tocLayout->addWidget(edNewProjectToc, 1);
  grpWizard->addWidget(grpToc);
  bodyLayout->addWidget(grpWizard, 1);
  root->addWidget(body, 1);

  const TXqvFooterPanel footer = XqvAddFooterPanel(this, root,
                                                   {{"btnBack", XqvTr("« Back")},
                                                    {"btnNext", XqvTr("Next") + QStringLiteral(" »"), 0, true},
                                                    {"btnCancel", XqvTr("Cancel"), mrCancel}});
  // The indexes follow the order of the list above; a button added there in front of the others
  // shifts them.
  btnBack = footer.Buttons[0];
  btnNext = footer.Buttons[1];
  btnCancel = footer.Buttons[2];
  btnBack->setToolTip(XqvTr("Go back to previous step"));
  btnEmptyProject = new QPushButton(XqvTr("Create empty project"), footer.Panel);
  btnEmptyProject->setObjectName(QStringLiteral("btnEmptyProject"));
  // Keeps Enter from triggering this button when the focus is elsewhere in the dialog.
  btnEmptyProject->setAutoDefault(false);
  footer.Layout->insertWidget(0, btnEmptyProject);
  connect(btnBack, &QPushButton::clicked, this, [this] { actnWizardBackExecute(); });
  connect(btnNext, &QPushButton::clicked, this, [this] { actnWizardNextExecute(); });
  // Ends the dialog from either step, whatever is selected or typed.
  connect(btnEmptyProject, &QPushButton::clicked, this, [this] { done(mrIgnore); });
  resize(640, 520);
}

// Gives 0 when no language is selected, as the empty item data converts to 0.
int TwinNewProject::GetLanguageCode() { return cbNewProjectLanguage->currentData().toInt(); }

QString TwinNewProject::GetTitle() { return edNewProjectTitle->text(); }

QStringList TwinNewProject::GetToc() {
  QStringList lines = edNewProjectToc->toPlainText().split(QLatin1Char('\n'));
  // Splitting an empty text gives one empty line, which would count as a topic without a caption;
  // an empty editor has to give an empty list. Blank lines within a text are kept.
  if (edNewProjectToc->toPlainText().isEmpty()) lines.clear();
  return lines;
}

// Resets each field on every show, so nothing typed earlier remains. The wizard is preselected,
// which lets Enter on the focused Next button go straight to the outline.
void TwinNewProject::FormShow() {
  SetCurrentStep(0);
  galProjectSelection->setCurrentItem(galItemNewProjectWizard, QItemSelectionModel::ClearAndSelect);
  edNewProjectTitle->setText(XqvTr("Title of this help project"));
  {
    // The preset is not the author's choice, so the handler that enables a dictionary must not
    // run. Without an English entry the first language is taken, and -1 when the list is empty.
    const QSignalBlocker block(cbNewProjectLanguage);
    const int english = cbNewProjectLanguage->findData(1033);
    cbNewProjectLanguage->setCurrentIndex(english >= 0 ? english : (cbNewProjectLanguage->count() ? 0 : -1));
  }
  edNewProjectToc->setPlainText(DefaultOutline());
  DoRefreshStarterKits();
  UpdateActions();
  btnNext->setFocus();
}

void TwinNewProject::SetCurrentStep(int aStep) {
  FCurrentStep = aStep;
  // Step 0 is the gallery; other values show the outline.
  grpWizard->setCurrentWidget(aStep == 0 ? grpNewProject : grpToc);
  UpdateActions();
}

QListWidgetItem* TwinNewProject::CheckedItem() const {
  const QList<QListWidgetItem*> selected = galProjectSelection->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

// Brings the buttons in line with the step and the selection. Next keeps its caption only for the
// wizard on the first step; in the other cases it finishes the dialog and is called "Create
// project".
void TwinNewProject::UpdateActions() {
  QListWidgetItem* item = CheckedItem();
  btnNext->setEnabled(item != nullptr);
  btnNext->setText(FCurrentStep == 0 && item == galItemNewProjectWizard ? XqvTr("Next") + QStringLiteral(" »")
                                                                       : XqvTr("Create project"));
  btnBack->setEnabled(FCurrentStep > 0);
  const bool line = CaretLineExists();
  actnTocIndent->setEnabled(line);
  actnTocIndentDec->setEnabled(line);
}

void TwinNewProject::actnWizardNextExecute() {
  QListWidgetItem* item = CheckedItem();
  // Tested before the selection, because the wizard item is still selected on the second step and
  // would lead back to it.
  if (FCurrentStep == 1) {
    done(mrOk);
  } else if (item == galItemNewProjectWizard) {
    SetCurrentStep(1);
    btnNext->setFocus();
  } else if (item == galItemNewProjectEmpty) {
    // The same result as the "Create empty project" button.
    done(mrIgnore);
  } else if (item) {
    const QString id = item->data(kRoleTag).toString();
    std::shared_ptr<TXqvProjectStarterKit> kit;
    // The id is compared without regard to case. Custom kits are searched first, and the test of
    // kit keeps the first match should both lists hold the id.
    for (const TKitList* list : {&FUserKits, &FSystemKits})
      for (const auto& k : *list)
        if (!kit && k && k->Id().compare(id, Qt::CaseInsensitive) == 0) kit = k;
    edNewProjectToc->clear();
    // A kit skips the second step, but its outline still goes through the editor, since GetToc
    // takes the lines from there.
    if (kit) edNewProjectToc->setPlainText(XqvStarterKitOutline(*kit).join(QLatin1Char('\n')));
    done(mrOk);
  }
  UpdateActions();
}

void TwinNewProject::actnWizardBackExecute() {
  if (FCurrentStep > 0) SetCurrentStep(0);
}

// An empty editor still has one text block, so the block number alone would report a line; the
// text has to be tested as well.
bool TwinNewProject::CaretLineExists() const {
  const QTextCursor cursor = edNewProjectToc->textCursor();
  return !edNewProjectToc->toPlainText().isEmpty() && cursor.blockNumber() < edNewProjectToc->blockCount();
}

// Indents the caret's line, even when a selection covers several lines.
void TwinNewProject::actnTocIndentExecute() {
  if (!CaretLineExists()) return;
  QTextCursor cursor = edNewProjectToc->textCursor();
  const int column = cursor.positionInBlock();
  cursor.movePosition(QTextCursor::StartOfBlock);
  cursor.insertText(QStringLiteral("\t"));
  // Keeps the caret at the same character: from column 3 it goes to column 4, behind the new tab.
  cursor.setPosition(cursor.block().position() + column + 1);
  edNewProjectToc->setTextCursor(cursor);
}

void TwinNewProject::actnTocIndentDecExecute() {
  if (!CaretLineExists()) return;
  QTextCursor cursor = edNewProjectToc->textCursor();
  // A line on the top level has no tab to give up and stays as it is.
  if (!cursor.block().text().startsWith(QLatin1Char('\t'))) return;
  const int column = cursor.positionInBlock();
  cursor.movePosition(QTextCursor::StartOfBlock);
  cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  // Column 3 becomes 2. A caret at column 0 stays there; without the limit it would land in the
  // previous line.
  cursor.setPosition(cursor.block().position() + std::max(0, column - 1));
  edNewProjectToc->setTextCursor(cursor);
}

// Handles Tab in the outline editor at both stages. Accepting the ShortcutOverride claims the key,
// so that it arrives as a key press instead of running a shortcut; the key press then changes the
// line. Returning true keeps the editor from inserting a tab at the caret.
bool TwinNewProject::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (aWatched == edNewProjectToc && (anEvent->type() == QEvent::KeyPress || anEvent->type() == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(anEvent);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      if (anEvent->type() == QEvent::KeyPress) {
        // Tab indents and Shift+Tab unindents the line; the focus stays.
        if (key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier))
          actnTocIndentDecExecute();
        else
          actnTocIndentExecute();
      }
      anEvent->accept();
      return true;
    }
  }
  return TXqvForm::eventFilter(aWatched, anEvent);
}

void TwinNewProject::actnImportTocExecute() {
  if (!FSvcUserNotification) return;
  // The help file filters are offered only when an importer for them is registered.
  const bool chm = xqv::di::GlobalContainer().IsRegistered<TXqvImporterChmFactory>();
  QStringList filter;
  if (chm)
    filter << QStringLiteral("All documents|*.chm;*.hhp;*.xqv")
           << QStringLiteral("CHM help file  (*.chm; *.hhp)|*.chm;*.hhp");
  filter << QStringLiteral("Scrivane project  (*.xqv)|*.xqv") << QStringLiteral("All Files  (*.*)|*.*");
  const QString file = FSvcUserNotification->OpenDialog(filter, QString(), 1, QString(), QStringLiteral("Import"));
  if (!file.isEmpty()) ImportTocFrom(file);
}

// Chooses the reader by the file's extension, in lower case so that "CHM" works too. The outline
// is replaced only after a successful read; each error is reported and leaves the text alone.
void TwinNewProject::ImportTocFrom(const QString& aFile) {
  auto error = [this](const QString& aText) {
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aText, mtError, {mbOK}, -1);
  };
  const QString ext = QFileInfo(aFile).suffix().toLower();
  const auto factory = xqv::di::GlobalContainer().TryResolve<TXqvImporterChmFactory>();
  // The factory may be unregistered or hold an empty function. In both cases a help file falls
  // through to the message about an unknown format.
  if ((ext == QLatin1String("chm") || ext == QLatin1String("hhp")) && factory && *factory) {
    std::unique_ptr<IXqvImporterChm> importer = (*factory)(aFile);
    if (!importer || !importer->Import()) {
      error(XqvTr("An error occurred while decompiling the help file"));
      return;
    }
    QStringList lines;
    for (const TXqvImportedTocEntry& e : importer->GetTableOfContents())
      lines << QString(std::max(0, e.Level), QLatin1Char('\t')) + e.Caption;
    edNewProjectToc->setPlainText(lines.join(QLatin1Char('\n')));
  } else if (ext == QLatin1String("xqv")) {
    QString text;
    try {
      text = TXqvCliFuncServer::GetTableOfContentsAsIndentedString(aFile);
    } catch (const Exception& e) {
      // An unreadable project keeps the outline; the author learns why.
      error(e.Message());
      return;
    }
    // The editor's lines end in a bare line feed, and trailing ones would show as blank topics:
    // "A", CR LF, tab, "B", CR LF becomes two lines, "A" and an indented "B".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    edNewProjectToc->setPlainText(text);
  } else {
    error(XqvTr("Can't import this file: unknown file format."));
  }
}

void TwinNewProject::ClearKitItems() {
  // Runs from the last row up, because taking an item out moves the rows behind it. takeItem hands
  // over ownership, hence the delete.
  for (int i = galProjectSelection->count() - 1; i >= 0; --i) {
    QListWidgetItem* item = galProjectSelection->item(i);
    if (item->data(kRoleGroup).toInt() > 0 && !item->data(kRoleHeading).toBool()) delete galProjectSelection->takeItem(i);
  }
  galCustomStarterKits->setHidden(true);
  galSystemStarterKits->setHidden(true);
  FUserKits.clear();
  FSystemKits.clear();
}

// Empties the kit sections at once and loads the catalogue in the background, so the dialog opens
// without waiting for it. Without the service the gallery just offers its two fixed items.
void TwinNewProject::DoRefreshStarterKits() {
  ClearKitItems();
  if (!FSvcStarterKits) return;
  // Marks this load as the newest. If a second show raises the counter to 2, the thread that
  // started with 1 sees the difference and drops its lists.
  const int number = ++*FRefreshNumber;
  // Becomes null when the window is deleted. The thread only carries it along; it is followed on
  // the main thread, where the window lives.
  QPointer<TwinNewProject> self(this);
  std::thread([service = FSvcStarterKits, counter = FRefreshNumber, number, self] {
    TKitList user, system;
    try {
      // Held from the loading until the lists are copied, so another load cannot change them in
      // between.
      const std::lock_guard<std::mutex> lock(CatalogueMutex());
      service->LoadUserStarterKits();
      service->LoadSystemStarterKits();
      user = service->GetUserStarterKits();
      system = service->GetSystemStarterKits();
    } catch (...) {
      // Nothing may escape from the thread's function, as that would end the program. The failure
      // is logged, and lists not copied by then stay empty.
      if (const auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
        log->LogException(QStringLiteral("TwinNewProject.DoRefreshStarterKits"));
    }
    // An early exit that saves a needless call on the main thread.
    if (*counter != number || !qApp) return;
    // The gallery is rebuilt on the main thread, by the newest show only.
    QMetaObject::invokeMethod(
        qApp,
        [self, counter, number, user, system] {
          // Tested again, because a newer show or the window's end may come while the call waits
          // in the queue.
          if (self && *counter == number) self->RebuildStarterKits(user, system);
        },
        Qt::QueuedConnection);
  }).detach();
}

// Clears the gallery again before filling it, so running it twice does not double the kits. The
// lists are kept because Next looks up the chosen kit in them by its id.
void TwinNewProject::RebuildStarterKits(const TKitList& aUserKits, const TKitList& aSystemKits) {
  ClearKitItems();
  FUserKits = aUserKits;
  FSystemKits = aSystemKits;
  auto add = [&](const TKitList& aKits, QListWidgetItem* aHeading, int aGroup) {
    // Read at each call, because the first group moves the second heading: with the custom heading
    // in row 3, two kits go to rows 4 and 5 and the system heading ends up in row 6.
    int row = galProjectSelection->row(aHeading);
    for (const auto& kit : aKits) {
      if (!kit) continue;
      // A kit without a thumbnail file gets the picture of the empty project.
      const QIcon picture = QFileInfo::exists(kit->ThumbnailPath()) ? QIcon(kit->ThumbnailPath())
                                                                    : LargePicture(kPictureEmpty);
      galProjectSelection->insertItem(++row, GalleryItem(kit->Title().GetLocalizedText(),
                                                         kit->Description().GetLocalizedText(), picture, kit->Id(),
                                                         aGroup));
    }
    aHeading->setHidden(aKits.isEmpty());
  };
  add(FUserKits, galCustomStarterKits, 1);
  add(FSystemKits, galSystemStarterKits, 2);
  ++FKitRebuilds;
  // Clearing the items also removes a selected kit, so the state of Next has to be worked out
  // again.
  UpdateActions();
}

void RegisterFormNewProject(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormNewProject, TwinNewProject>(aContainer);
}
