/*
 * Drives the batch generation window: a list of builds, the settings of the selected one, and a
 * log that shows each run and ends in a summary with links. Selecting a build sets FCurrentBuild
 * and RefreshSettings loads its values into the editors, whose handlers write each change straight
 * back. FRefreshing is raised while code fills the controls, so that loading is not taken for
 * editing. Generation runs inside the click or show handler with FCurrentGenerator set; events are
 * pumped from the log, which lets Cancel reach the generator. A smaller dialog at the end edits
 * the custom tags.
 */
#include "Xqv.Cli.Forms.Generate.h"

#include <QAction>
#include <QButtonGroup>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QImage>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Cli.Forms.Generate.Group.h"
#include "Xqv.Cli.Generators.Base.h"
#include "Xqv.Cli.Options.Global.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.DesktopApplications.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Frames.h"
#include "Xqv.Services.Settings.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Templates.h"
#include "Xqv.Cli.Types.TranslatableString.h"
#include "Xqv.Services.HTML.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_DateTimeFormat.h"
#include "w_Cli_Status.h"
#include "w_Cli_TemplateEditor.h"
#include "Xqv.Cli.Services.Localization.Intf.h"

namespace {

// Action becomes the object name of the menu command, Caption and Hint are translated when shown,
// and Kind is stored as the kind of the new build. RefreshSettings and WriteSummary compare
// against these kind texts, so a changed Kind has to change there and in ClearLog too.
struct TAddKind {
  const char* Action;
  const char* Caption;
  const char* Hint;
  const char* Kind;
};
// The order here is the order of the Add menu; BuildLayout puts a separator before the "code"
// entry.
constexpr TAddKind kAddKinds[] = {
    {"actnAddChm", "CHM documentation", "Build CHM documentation", "chm"},
    {"actnAddHtml", "HTML documentation", "Build HTML documentation", "html"},
    {"actnAddWord", "Word documentation", "Build Word documentation", "word"},
    {"actnAddPdf", "PDF documentation", "Build PDF documentation", "pdf"},
    {"actnAddEpub", "EPub documentation", "Build EPub documentation", "epub"},
    {"actnAddKindle", "Kindle documentation", "Build Kindle documentation", "mobi"},
    {"actnAddQtHelp", "Qt Help documentation", "Build Qt Help documentation", "qthelp"},
    {"acnAddMarkdown", "Markdown documentation", "Build Markdown documentation", "markdown"},
    {"actnAddCode", "Code generation", "Generated code", "code"},
};

QString Tr(const char* aText) { return XqvTr(aText); }

// Puts aArg in place of each "%s" of the pattern. The inserted text is not searched again, so a
// build name that itself holds "%s" stays as it is.
QString Fmt(const QString& aPattern, const QString& aArg) {
  QString s = aPattern;
  return s.replace(QLatin1String("%s"), aArg);
}

constexpr char kNoBuildText[] = "Select a build to customize its settings.";
constexpr char kUseDefault[] = "<use default value>";
// DoOnGeneratorLog compares the start of a log text with this wording and adds a download link on
// a match, so an edit here must go along with the text the generator logs.
constexpr char kHtmlHelpMsg[] =
    "The required Microsoft HTML HelpWorkshop CHM compiler hasn't been found on this system. Download and install "
    "it or set its path in the options dialog.";
constexpr char kHtmlHelpUrl[] = "https://learn.microsoft.com/en-us/previous-versions/windows/desktop/htmlhelp/";

// The icons of the log and the summary, as resources of the log document.
enum TIcon { icDebug, icInfo, icWarning, icError, icSuccess, icCopy, icFolder, icServer };
QString IconUrl(TIcon anIcon) {
  // Indexed by TIcon, as is the table in IconImage. ClearLog walks from icDebug to icServer, so a
  // new icon needs an entry at the same position in both tables.
  static const char* const names[] = {"debug", "info", "warning", "error", "success", "copy", "folder", "server"};
  return QStringLiteral("icon:") + QLatin1String(names[anIcon]);
}
// A 16 x 16 picture: a disc of the kind's colour with its sign in white.
QImage IconImage(TIcon anIcon) {
  static const struct {
    QRgb Colour;
    const char* Sign;
  } looks[] = {{0xff8a8a8a, "d"}, {0xff2f78c4, "i"}, {0xffe0a000, "!"}, {0xffd03030, "x"}, {0xff2e9e48, "\u2713"},
               {0xff6a6a9a, "c"}, {0xffc08a20, "f"}, {0xff3a8aa0, "w"}};
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(looks[anIcon].Colour));
  p.drawEllipse(QRectF(2, 2, 28, 28));
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(20);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QString::fromUtf8(looks[anIcon].Sign));
  p.end();
  // Set after the painting: the painter works in the full 32 x 32 pixels, and the ratio of 2 then
  // makes the picture count as 16 x 16, sharp on dense screens.
  image.setDevicePixelRatio(2);
  return image;
}
// Lower case, because ClearLog registers the pictures under lower-case kinds while a summary
// record may carry a kind in another case.
QString KindUrl(const QString& aKind) { return QStringLiteral("kind:") + aKind.toLower(); }

QString Img(TIcon anIcon) {
  return QStringLiteral("<img src=\"%1\" width=\"16\" height=\"16\" style=\"vertical-align: middle\">")
      .arg(IconUrl(anIcon));
}
// Escapes both the target and the text, so callers pass plain paths and names; escaping before the
// call would show the entities.
QString Link(const QString& aTarget, const QString& aText) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(aTarget.toHtmlEscaped(), aText.toHtmlEscaped());
}
constexpr char kInfoTip[] = "#ffffe1";
// The large pictures of the two headers.
constexpr int kHeaderImage = 88;
constexpr int kTagsHeaderImage = 339;

}  // namespace

// One control of the CHM and PDF pages bound to a build meta key.
struct TwinGenerator::TMetaControl {
  // The type picks the editor in BuildMetaPage and the reader and writer of the key. Bool, Index,
  // Radio and List have accessors of their own, while Text and Int are both stored as strings;
  // reading, writing and resetting have to agree on this.
  enum TType { Bool, Text, Int, Index, Radio, List };
  const char* Caption;
  const char* Key;
  TType Type;
  const char* Default;  // "1"/"0" for Booleans, the text, the number or the index
  // Index and Radio store the position in this list, not the text, so reordering the items changes
  // the meaning of values already stored.
  QStringList Items;    // the items of an index list or a radio group
  // A Boolean that is an item of a check list (the list's name and caption)
  // with a description of what it does.
  const char* CheckList = nullptr;
  const char* ListCaption = nullptr;
  const char* Description = nullptr;
  int Columns = 1;  // of a radio group
};

// Ties a control description to the widget made for it. Items of one check list share the same
// button as Editor, and a set Item is what marks such a binding; Choices is set for a radio group
// alone.
struct TwinGenerator::TMetaBinding {
  TMetaControl Control;
  QWidget* Editor = nullptr;
  QAction* Item = nullptr;          // of a check list
  QButtonGroup* Choices = nullptr;  // of a radio group
};

// The frames are resolved first and may be null. BuildLayout has to come before EmbedFrames, which
// puts the frames into the tab pages made there.
TwinGenerator::TwinGenerator(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winGenerator"));
  setWindowTitle(Tr("Generate documentation"));
  resize(980, 640);
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FFrameBuildActions = c.TryResolve<IXqvCliFrameBuildActions>();
  FFrameBuildAssets = c.TryResolve<IXqvCliFrameBuildAssets>();
  FFrameCryptWordPdf = c.TryResolve<IXqvCliFrameCryptWordPdf>();
  FFrameLibraryOverrides = c.TryResolve<IXqvCliFrameLibraryOverrides>();
  FFrameSignWordPdf = c.TryResolve<IXqvCliFrameSignWordPdf>();
  FFrameStyleOverride = c.TryResolve<IXqvCliFrameStyleOverride>();
  BuildLayout();
  EmbedFrames();
  // The template settings' description follows the focused row.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* aNow) {
    // RefreshTemplateSettings leaves the text in this property of each editor. Focus that moves
    // outside the grid keeps the last description on screen.
    if (aNow && grdSettings->isAncestorOf(aNow)) lblSettingDescription->setText(aNow->property("xqvDescription").toString());
  });
  SetLogMode(0);
  ClearLog();
}

TwinGenerator::~TwinGenerator() = default;

// ---- layout

void TwinGenerator::BuildLayout() {
  // Makes the two pages of the window, the build list with its settings area and the log, and the
  // footer they share. The commands are created once and reused by the toolbar, its menus and the
  // list's context menu, so enabling or disabling one shows in all places.
  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, Tr("Batch documentation generation"),
                                        Tr("Specify the documentation formats to generate and their settings."),
                                        kHeaderImage, header);

  pcGeneration = new QStackedWidget(this);
  pcGeneration->setObjectName(QStringLiteral("pcGeneration"));
  root->addWidget(pcGeneration, 1);

  // The build list page.
  tabGeneration = new QWidget(pcGeneration);
  tabGeneration->setObjectName(QStringLiteral("tabGeneration"));
  auto* genLayout = new QHBoxLayout(tabGeneration);
  genLayout->setContentsMargins(6, 6, 6, 6);
  splitter = new QSplitter(Qt::Horizontal, tabGeneration);
  genLayout->addWidget(splitter);

  pnlBuildList = new QWidget(splitter);
  pnlBuildList->setObjectName(QStringLiteral("pnlBuildList"));
  auto* listLayout = new QVBoxLayout(pnlBuildList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->addWidget(new QLabel(Tr("Build list"), pnlBuildList));

  // Makes a command owned by the window, with its name as object name; a null hint leaves the tool
  // tip as Qt derives it from the caption.
  const auto action = [this](const char* aName, const char* aCaption, const char* aHint) {
    auto* a = new QAction(Tr(aCaption), this);
    a->setObjectName(QLatin1String(aName));
    if (aHint) a->setToolTip(Tr(aHint));
    return a;
  };
  auto* addMenu = new QMenu(Tr("Add"), this);
  for (const TAddKind& k : kAddKinds) {
    QAction* a = action(k.Action, k.Caption, k.Hint);
    const QString kind = QLatin1String(k.Kind);
    // The kind is captured by value, as the handler runs long after the loop has ended.
    connect(a, &QAction::triggered, this, [this, kind] { AddBuild(kind); });
    if (kind == QLatin1String("code")) addMenu->addSeparator();
    addMenu->addAction(a);
    AddActions << a;
  }
  actnRename = action("actnRename", "Rename", "Rename selected build");
  actnDelete = action("actnDelete", "Delete", "Delete selected build");
  actnDuplicate = action("actnDuplicate", "Duplicate", "Duplicate selected build");
  actnBuildMoveUp = action("actnBuildMoveUp", "Move up", "Move build up");
  actnBuildMoveDown = action("actnBuildMoveDown", "Move down", "Move build down");
  actnEnableAll = action("actnEnableAll", "Enable All", "Enable all builds");
  actnEnableNone = action("actnEnableNone", "Enable None", "Do not enable any build");
  actnEnableInvert = action("actnEnableInvert", "Invert", "Invert enabled builds");
  actnEnableOnlySelected = action("actnEnableOnlySelected", "Only selected", nullptr);
  connect(actnRename, &QAction::triggered, this, [this] {
    QTreeWidgetItem* item = tvBuild->currentItem();
    if (!item) return;
    // The list has to accept keys before the editor opens. With the edit triggers switched off
    // below, this call is what starts an in-place rename.
    tvBuild->setFocus();
    tvBuild->editItem(item, ColName);
  });
  connect(actnDelete, &QAction::triggered, this, [this] { DeleteSelectedBuild(); });
  connect(actnDuplicate, &QAction::triggered, this, [this] { DuplicateSelectedBuild(); });
  connect(actnBuildMoveUp, &QAction::triggered, this, [this] { MoveSelectedBuild(false); });
  connect(actnBuildMoveDown, &QAction::triggered, this, [this] { MoveSelectedBuild(true); });
  connect(actnEnableAll, &QAction::triggered, this, [this] { EnableBuilds(TEnable::All); });
  connect(actnEnableNone, &QAction::triggered, this, [this] { EnableBuilds(TEnable::None); });
  connect(actnEnableInvert, &QAction::triggered, this, [this] { EnableBuilds(TEnable::Invert); });
  connect(actnEnableOnlySelected, &QAction::triggered, this, [this] { EnableBuilds(TEnable::OnlySelected); });

  barBuildManagement = new QToolBar(Tr("Build Management"), pnlBuildList);
  barBuildManagement->setObjectName(QStringLiteral("barBuildManagement"));
  auto* addButton = new QToolButton(barBuildManagement);
  addButton->setText(Tr("Add"));
  addButton->setToolTip(Tr("Add build to the list"));
  addButton->setMenu(addMenu);
  addButton->setPopupMode(QToolButton::InstantPopup);
  barBuildManagement->addWidget(addButton);
  barBuildManagement->addAction(actnRename);
  barBuildManagement->addAction(actnDelete);
  barBuildManagement->addAction(actnDuplicate);
  barBuildManagement->addAction(actnBuildMoveUp);
  barBuildManagement->addAction(actnBuildMoveDown);
  auto* enableMenu = new QMenu(this);
  enableMenu->addAction(actnEnableAll);
  enableMenu->addAction(actnEnableNone);
  enableMenu->addSeparator();
  enableMenu->addAction(actnEnableOnlySelected);
  enableMenu->addSeparator();
  enableMenu->addAction(actnEnableInvert);
  auto* enableButton = new QToolButton(barBuildManagement);
  enableButton->setToolTip(Tr("Enable builds"));
  enableButton->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  enableButton->setMenu(enableMenu);
  enableButton->setPopupMode(QToolButton::InstantPopup);
  barBuildManagement->addWidget(enableButton);
  listLayout->addWidget(barBuildManagement);

  tvBuild = new QTreeWidget(pnlBuildList);
  tvBuild->setObjectName(QStringLiteral("tvBuild"));
  tvBuild->setColumnCount(3);
  tvBuild->setHeaderLabels({Tr("Build name"), Tr("Order"), Tr("ID")});
  tvBuild->setHeaderHidden(true);
  tvBuild->setRootIsDecorated(false);
  // The order and id columns are hidden but carry data: the id ties a row to its build, and the
  // user data of the order column remembers the enabled state last stored.
  tvBuild->hideColumn(ColOrder);
  tvBuild->hideColumn(ColId);
  tvBuild->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvBuild->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tvBuild->header()->setStretchLastSection(true);
  tvBuild->setContextMenuPolicy(Qt::ActionsContextMenu);
  {
    auto* ctxAdd = new QAction(Tr("Add"), this);
    ctxAdd->setMenu(addMenu);
    const auto separator = [this] {
      auto* s = new QAction(this);
      s->setSeparator(true);
      return s;
    };
    tvBuild->addActions({ctxAdd, actnRename, actnDelete, separator(), actnBuildMoveUp, actnBuildMoveDown, separator(),
                         actnEnableAll, actnEnableNone, actnEnableInvert, actnEnableOnlySelected});
  }
  // A null current item, as when the list is emptied, updates the commands but leaves the selected
  // build and its settings alone.
  connect(tvBuild, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* aCurrent) {
    UpdateSelectionActions();
    if (aCurrent && !aCurrent->text(ColId).isEmpty()) SelectBuild(aCurrent->text(ColId));
  });
  connect(tvBuild, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateSelectionActions(); });
  connect(tvBuild, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* anItem, int aColumn) {
    // Filling a row fires this signal for each text, tick and data change; without the guard
    // ReloadBuildList would write the builds back while reading them.
    if (FRefreshing || !XqvBuilds) return;
    const QString id = anItem->text(ColId);
    if (id.isEmpty()) return;
    if (aColumn == ColName) {
      // The end of an in-place edit of the name.
      if (anItem->text(ColName) != XqvBuilds->GetBuildName(id)) {
        // RenameCurrentBuild works on FCurrentBuild, so the edited row's build is selected first.
        SelectBuild(id);
        RenameCurrentBuild(anItem->text(ColName));
      }
      const bool checked = anItem->checkState(ColName) == Qt::Checked;
      // One signal serves name, icon and tick changes alike, so the tick is compared with the
      // remembered state and only a real change is stored. Setting the data fires the signal once
      // more, for the order column, which the column test ignores.
      if (checked != anItem->data(ColOrder, Qt::UserRole).toBool()) {
        anItem->setData(ColOrder, Qt::UserRole, checked);
        XqvBuilds->SetBuildEnabled(id, checked);
      }
    }
  });
  listLayout->addWidget(tvBuild, 1);

  // The list goes in first and the settings second; stretch factor 1 on index 1 gives the extra
  // width of a resized window to the settings.
  splitter->addWidget(pnlBuildList);
  splitter->addWidget(BuildSettingsArea());
  splitter->setStretchFactor(1, 1);
  pcGeneration->addWidget(tabGeneration);

  // The log page.
  tabOutput = new QWidget(pcGeneration);
  tabOutput->setObjectName(QStringLiteral("tabOutput"));
  auto* outLayout = new QVBoxLayout(tabOutput);
  outLayout->setContentsMargins(6, 6, 6, 6);
  rvOutput = new QTextBrowser(tabOutput);
  rvOutput->setObjectName(QStringLiteral("rvOutput"));
  rvOutput->setOpenLinks(false);
  rvOutput->setOpenExternalLinks(false);
  rvOutput->document()->setDefaultStyleSheet(
      QStringLiteral("p { margin-top: 2px; margin-bottom: 2px; } h3 { margin-top: 12px; margin-bottom: 10px; }"));
  connect(rvOutput, &QTextBrowser::anchorClicked, this, [this](const QUrl& aUrl) { rvOutputJump(aUrl.toString()); });
  outLayout->addWidget(rvOutput);
  pcGeneration->addWidget(tabOutput);
  // The button captions depend on the page, so they follow a page change wherever it comes from.
  connect(pcGeneration, &QStackedWidget::currentChanged, this, [this] { SetFooterForPage(); });

  // Footer: the progress bar at the left, the buttons handled here.
  const TXqvFooterPanel footer =
      XqvAddFooterPanel(this, root, {{"btnGenerate", Tr("Generate"), 0, false}, {"btnCancel", Tr("Close"), 0, false}});
  btnGenerate = footer.Buttons.at(0);
  btnCancel = footer.Buttons.at(1);
  // Without this, Enter in an edit field could press one of the buttons and start a run or close
  // the window.
  btnGenerate->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  pbCompilation = new QProgressBar(footer.Panel);
  pbCompilation->setObjectName(QStringLiteral("pbCompilation"));
  pbCompilation->setVisible(false);
  footer.Layout->insertWidget(0, pbCompilation, 1);
  connect(btnGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  UpdateSelectionActions();
}

// Makes the right-hand side: the output and template rows, then one tab per group of settings. All
// tabs are created once here; RefreshSettings later shows those that suit the build's kind, so no
// tab is added or removed after this.
QWidget* TwinGenerator::BuildSettingsArea() {
  auto* area = new QWidget(splitter);
  area->setObjectName(QStringLiteral("pnlBuildSettings"));
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(6, 0, 0, 0);
  layout->addWidget(new QLabel(Tr("Build settings"), area));
  lblNoBuild = new QLabel(Tr(kNoBuildText), area);
  lblNoBuild->setObjectName(QStringLiteral("lblNoBuild"));
  layout->addWidget(lblNoBuild);

  lytOutput = new QWidget(area);
  auto* outRow = new QHBoxLayout(lytOutput);
  outRow->setContentsMargins(0, 0, 0, 0);
  outRow->addWidget(new QLabel(Tr("Output file :"), lytOutput));
  edOutput = new QLineEdit(lytOutput);
  edOutput->setObjectName(QStringLiteral("edOutput"));
  outRow->addWidget(edOutput, 1);
  lblOutputError = new QLabel(lytOutput);
  lblOutputError->setObjectName(QStringLiteral("lblOutputError"));
  lblOutputError->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  lblOutputError->setVisible(false);
  outRow->addWidget(lblOutputError);
  auto* browse = new QToolButton(lytOutput);
  browse->setText(QStringLiteral("..."));
  outRow->addWidget(browse);
  layout->addWidget(lytOutput);
  // Each change of the field starts the timer again, so the folder is checked one second after the
  // last keystroke and the disk is not touched for each letter.
  FOutputTimer = new QTimer(this);
  FOutputTimer->setSingleShot(true);
  FOutputTimer->setInterval(1000);
  connect(FOutputTimer, &QTimer::timeout, this, [this] { ValidateOutput(); });
  // textChanged also fires for setText, which is how a path chosen in the browse dialog gets
  // stored. The guard keeps out the texts that a refresh puts in.
  connect(edOutput, &QLineEdit::textChanged, this, [this](const QString& aText) {
    if (FRefreshing) return;
    edOutputChanged(aText);
    FOutputTimer->start();
  });
  connect(browse, &QToolButton::clicked, this, [this] {
    if (FCurrentBuild.isEmpty() || !XqvTemplates || !XqvBuildsEx) return;
    const TXqvTemplateInfo t = XqvTemplates->GetTemplateFromName(XqvBuildsEx->GetBuildTemplateOrDefault(FCurrentBuild),
                                                                 XqvBuilds->GetBuildKind(FCurrentBuild));
    // Caption and pattern alternate, split by bars. A category "CHM" with the extension "chm"
    // gives "CHM file  (*.chm)|*.chm|All Files  (*.*)|*.*".
    const QString filter = QStringLiteral("%1 file  (*.%2)|*.%2").arg(t.category, t.extension) + QLatin1Char('|') +
                           QStringLiteral("All Files  (*.*)|*.*");
    auto svc = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
    if (!svc) return;
    const QString chosen = svc->SaveDialog(filter, QFileInfo(edOutput->text()).path(), QString(), t.extension, 1,
                                           QStringLiteral("Generation"));
    if (!chosen.isEmpty()) {
      edOutput->setText(chosen);
      // Checks the chosen folder now; the text change has only started the timer.
      ValidateOutput();
    }
  });

  lytTemplateLine = new QWidget(area);
  auto* tplRow = new QHBoxLayout(lytTemplateLine);
  tplRow->setContentsMargins(0, 0, 0, 0);
  tplRow->addWidget(new QLabel(Tr("Template :"), lytTemplateLine));
  lytTemplate = new QToolButton(lytTemplateLine);
  lytTemplate->setObjectName(QStringLiteral("lytTemplate"));
  lytTemplate->setAutoRaise(true);
  connect(lytTemplate, &QToolButton::clicked, this, [this] { ShowTemplateMenu(); });
  tplRow->addWidget(lytTemplate);
  tplRow->addStretch();
  lytCustomizeLink = new QLabel(lytTemplateLine);
  lytCustomizeLink->setObjectName(QStringLiteral("lytCustomizeLink"));
  connect(lytCustomizeLink, &QLabel::linkActivated, this, [this] { SetCustomizeSettings(!FCustomizeSettings); });
  tplRow->addWidget(lytCustomizeLink);
  lytEditLink = new QLabel(QStringLiteral("<a href=\"edit\">%1</a>").arg(Tr("Edit")), lytTemplateLine);
  lytEditLink->setObjectName(QStringLiteral("lytEditLink"));
  connect(lytEditLink, &QLabel::linkActivated, this, [this] {
    if (FCurrentBuild.isEmpty()) return;
    TwinEditTemplate editor(this);
    // The text of the template button is the template's name and is used as such here and in
    // ShowTemplateMenu, so it must not be decorated or translated.
    editor.EditTemplates(lytTemplate->text(), XqvBuilds->GetBuildKind(FCurrentBuild));
  });
  tplRow->addWidget(lytEditLink);
  layout->addWidget(lytTemplateLine);

  pcSettings = new QTabWidget(area);
  pcSettings->setObjectName(QStringLiteral("pcSettings"));
  // Takes the page field by reference, creates the page and adds its tab. The calls below set the
  // tab order, and RefreshSettings falls back to the first visible tab in that order. Elsewhere
  // tabs are found by widget, never by number, so they can be moved freely.
  const auto page = [this](QWidget*& aField, const char* aName, const char* aCaption) {
    aField = new QWidget(pcSettings);
    aField->setObjectName(QLatin1String(aName));
    pcSettings->addTab(aField, Tr(aCaption));
  };
  page(tabTemplateSettings, "tabTemplateSettings", "Template settings");
  page(tabIncludedTags, "tabIncludedTags", "Conditional generation");
  page(tabProjectSettingsOverrides, "tabProjectSettingsOverrides", "Options overrides");
  page(tabLibraryOverrides, "tabLibraryOverrides", "Library overrides");
  page(tabStyleOverrides, "tabStyleOverrides", "Styles overrides");
  page(tabChmSettings, "tabChmSettings", "CHM settings");
  page(tabPdfSettings, "tabPdfSettings", "PDF settings");
  page(tabSignDocument, "tabSignDocument", "Sign document");
  page(tabEncryptDocument, "tabEncryptDocument", "Encrypt document");
  page(tabBuildAssets, "tabBuildAssets", "Build assets");
  page(tabBuildActions, "tabBuildActions", "Build actions");
  layout->addWidget(pcSettings, 1);
  // The rows stand from the top when the pages are hidden.
  layout->addStretch(0);

  // Template settings: one editor per variable, rebuilt per build.
  auto* tplLayout = new QVBoxLayout(tabTemplateSettings);
  grdSettings = new QWidget(tabTemplateSettings);
  grdSettings->setObjectName(QStringLiteral("grdSettings"));
  // The form installs itself as the grid's layout; RefreshTemplateSettings casts the layout back
  // to QFormLayout.
  new QFormLayout(grdSettings);
  tplLayout->addWidget(grdSettings);
  lblSettingDescription = new QLabel(tabTemplateSettings);
  lblSettingDescription->setWordWrap(true);
  tplLayout->addWidget(lblSettingDescription);
  tplLayout->addStretch();

  BuildTagsPage();
  BuildOverridesPage();

  // The groups below name their controls by position in this list, so a control added or removed
  // in the middle shifts the ranges after it. The buttons take 0 to 16, the position 17 to 21 and
  // the tabs 22 to 27.
  const QList<TMetaControl> chm{
      {"Show / Hide", "WinBtnShowHideVisible", TMetaControl::Bool, "1", {}},
      {"Locate", "WinBtnLocateVisible", TMetaControl::Bool, "0", {}},
      {"Previous", "WinBtnPreviousVisible", TMetaControl::Bool, "1", {}},
      {"Next", "WinBtnNextVisible", TMetaControl::Bool, "1", {}},
      {"Stop", "WinBtnStopVisible", TMetaControl::Bool, "0", {}},
      {"Refresh", "WinBtnRefreshVisible", TMetaControl::Bool, "0", {}},
      {"Home", "WinBtnHomeVisible", TMetaControl::Bool, "1", {}},
      {"Print", "WinBtnPrintVisible", TMetaControl::Bool, "1", {}},
      {"Options", "WinBtnOptionsVisible", TMetaControl::Bool, "1", {}},
      {"Jump 1", "WinBtnJump1Visible", TMetaControl::Bool, "0", {}},
      {"Jump 2", "WinBtnJump2Visible", TMetaControl::Bool, "0", {}},
      {"Home URL :", "WinHomeUrl", TMetaControl::Text, "", {}},
      {"Jump 1 caption :", "WinJump1Caption", TMetaControl::Text, "", {}},
      {"Jump 1 URL :", "WinJump1Url", TMetaControl::Text, "", {}},
      {"Jump 2 caption :", "WinJump2Caption", TMetaControl::Text, "", {}},
      {"Jump 2 URL :", "WinJump2Url", TMetaControl::Text, "", {}},
      {"Show text on toolbar buttons", "WinBtnCaptionVisible", TMetaControl::Bool, "1", {}},
      {"Left :", "WinPosLeft", TMetaControl::Int, "-1", {}},
      {"Top :", "WinPosTop", TMetaControl::Int, "-1", {}},
      {"Right :", "WinPosRight", TMetaControl::Int, "-1", {}},
      {"Bottom :", "WinPosBottom", TMetaControl::Int, "-1", {}},
      {"Save user-defined size and position", "WinPosSave", TMetaControl::Bool, "1", {}},
      {"Panel width :", "WinTabNavWidth", TMetaControl::Int, "200", {}},
      {"Font :", "WinTabFontName", TMetaControl::Text, "Arial", {}},
      {"Size :", "WinTabFontSize", TMetaControl::Int, "8", {}},
      {"Navigation tab visible", "WinTabNavVisible", TMetaControl::Bool, "1", {}},
      {"Search tab visible", "WinTabSearchVisible", TMetaControl::Bool, "1", {}},
      {"Favorite tab visible", "WinTabFavoriteVisible", TMetaControl::Bool, "1", {}},
  };
  auto* chmLayout = new QVBoxLayout(tabChmSettings);
  chmLayout->setContentsMargins(0, 0, 0, 0);
  chmLayout->addWidget(
      BuildMetaPage(chm, {{"Visible buttons", "grpChmButtons", 0, 16, "Reset buttons settings", "btnResetChmButtons"},
                          {"Window size and position", "grpChmPosition", 17, 21, "Reset size and position settings",
                           "btnResetChmPosition"},
                          {"Tab settings", "grpChmTabs", 22, 27, "Reset tab settings", "btnResetChmTabs"}}));
  // Same rule of positions as for the CHM list. The five Booleans that name "PdfViewerMode" become
  // items of one drop-down button instead of five check boxes.
  const QList<TMetaControl> pdf{
      {"Page layout :", "PdfPageLayout", TMetaControl::Index, "1",
       {"Single page - Display one page at a time", "One Column - Display the pages in one column",
        "Two Columns Left - Display the pages in two columns, with oddnumbered pages on the left",
        "Two Columns Right - Display the pages in two columns, with oddnumbered pages on the right"}},
      {"Page mode :", "PdfPageMode", TMetaControl::Index, "0",
       {"None - Neither document outline not thumbnail images visible", "Outlines - Document outline visible",
        "Thumbs - Thumbnail images visible",
        "Full Screen - Fullscreen mode, with no menu bar, window controls, or any other window visible"}},
      {"Center Window", "PdfCenterWindow", TMetaControl::Bool, "0", {}, "PdfViewerMode", "Viewer mode :",
       "Position the viewer to the center of the screen"},
      {"Fit Window", "PdfFitWindow", TMetaControl::Bool, "0", {}, "PdfViewerMode", "Viewer mode :",
       "Resize the viewer to fit the page that is displayed first"},
      {"Hide Menu Bar", "PdfHideMenu", TMetaControl::Bool, "0", {}, "PdfViewerMode", "Viewer mode :",
       "Do not display the viewer's main menu"},
      {"Hide Toolbar", "PdfHideToolbar", TMetaControl::Bool, "0", {}, "PdfViewerMode", "Viewer mode :",
       "Hide the viewer's toolbars"},
      {"Hide Windows UI", "PdfHideWindowUI", TMetaControl::Bool, "0", {}, "PdfViewerMode", "Viewer mode :",
       "Hide viewer's user interface to only display document's content"},
      {"Compression level", "PdfCompressionLevel", TMetaControl::Radio, "3", {"None", "Fastest", "Normal", "Maximum"},
       nullptr, nullptr, nullptr, 4},
      {"True type font embedding", "PdfFontEmbed", TMetaControl::Radio, "1",
       {"None (Smallest)", "Subset", "Full (Largest)"}, nullptr, nullptr, nullptr, 3},
      {"Font embedding exclusion list", "PdfFontEmbedExclude", TMetaControl::List,
       "Arial\nCourier\nCourier New\nTimes New Roman", {}},
  };
  auto* pdfLayout = new QVBoxLayout(tabPdfSettings);
  pdfLayout->setContentsMargins(0, 0, 0, 0);
  pdfLayout->addWidget(BuildMetaPage(
      pdf, {{"Viewer settings", "grpPdfViewer", 0, 6, "Reset viewer settings", "btnResetPdfViewer"},
            {"Compression level", "grpPdfCompression", 7, 7},
            {"True type font embedding", "grpPdfFontEmbedding", 8, 8},
            {"Font embedding exclusion list", "grpPdfFontExclusions", 9, 9}}));

  // Sets the link text and hides the tabs, since no build is selected yet.
  SetCustomizeSettings(false);
  return area;
}

// Turns a list of control descriptions into a scrolling page of collapsible groups. Each control
// gets an editor whose handler writes its key for the current build, and each adds exactly one
// binding to FMetaBindings, in list order. RefreshMetaPages and the reset buttons work from those
// bindings alone.
QWidget* TwinGenerator::BuildMetaPage(const QList<TMetaControl>& aControls, const QList<TMetaGroup>& aGroups) {
  // The groups stand from the top; a long page scrolls.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  auto* column = new QVBoxLayout(page);
  // The bindings of all pages share one list, so positions within a page are offset by what is
  // already there. The CHM page adds 28 bindings, so the PDF viewer group, 0 to 6 in its own list,
  // becomes 28 to 34.
  const qsizetype first = FMetaBindings.size();
  for (const TMetaGroup& g : aGroups) {
    auto* group = new TXqvSettingsGroup(QLatin1String(g.Name), Tr(g.Caption), page);
    auto* form = new QFormLayout(group->Body());
    form->setContentsMargins(18, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    column->addWidget(group);
    if (g.ResetHint) {
      // The reset button writes the defaults of the group's controls.
      auto* button = new QPushButton(Tr("Reset"), group->CaptionBar());
      button->setObjectName(QLatin1String(g.ResetName));
      button->setToolTip(Tr(g.ResetHint));
      // The range is captured as numbers because the bindings it covers are added only later in
      // this loop. It holds as long as each control appends one binding and none is removed.
      const qsizetype from = first + g.First, to = first + g.Last;
      connect(button, &QPushButton::clicked, this, [this, from, to] {
        if (FCurrentBuild.isEmpty()) return;
        for (qsizetype i = from; i <= to && i < FMetaBindings.size(); ++i) {
          const TMetaControl& c = FMetaBindings[i]->Control;
          // The default text is read by type: "1" means true for a Boolean, a number for a list
          // position or radio choice, and lines split at line breaks for a list. The default
          // values are written to the build; the keys are not removed.
          const QString key = QLatin1String(c.Key), def = QLatin1String(c.Default);
          switch (c.Type) {
            case TMetaControl::Bool: XqvBuildsMeta->SetItemMetaBoolValue(FCurrentBuild, key, def == QLatin1String("1")); break;
            case TMetaControl::Index:
            case TMetaControl::Radio: XqvBuildsMeta->SetItemMetaIntValue(FCurrentBuild, key, def.toInt()); break;
            case TMetaControl::List:
              XqvBuildsMeta->SetItemMetaListValue(FCurrentBuild, key, def.split(QLatin1Char('\n')));
              break;
            default: XqvBuildsMeta->SetItemMetaStringValue(FCurrentBuild, key, def); break;
          }
        }
        // The writes above go to the build alone; this brings the stored values back into the
        // editors.
        RefreshMetaPages();
      });
      group->CaptionButtons()->addWidget(button);
    }
    // A group of one radio group or list needs no caption of its own.
    const bool alone = g.First == g.Last;
    // One button per group, made at its first check list item and shared by the rest, so the items
    // of a group belong to a single list.
    QToolButton* checkList = nullptr;
    for (int i = g.First; i <= g.Last && i < aControls.size(); ++i) {
      const TMetaControl& c = aControls[i];
      auto binding = std::make_shared<TMetaBinding>();
      binding->Control = c;
      // Copied, and captured by value in the handlers: the list that c refers to belongs to the
      // caller and is gone once the page is built.
      const QString key = QLatin1String(c.Key);
      if (c.Type == TMetaControl::Bool && c.CheckList) {
        // One item of a check list: a button that names what is ticked,
        // with a menu of the items and what they do.
        if (!checkList) {
          checkList = new QToolButton(group->Body());
          checkList->setObjectName(QLatin1String(c.CheckList));
          checkList->setPopupMode(QToolButton::InstantPopup);
          checkList->setToolButtonStyle(Qt::ToolButtonTextOnly);
          checkList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
          auto* menu = new QMenu(checkList);
          menu->setObjectName(QLatin1String(c.CheckList) + QStringLiteral("_menu"));
          menu->setToolTipsVisible(true);
          checkList->setMenu(menu);
          form->addRow(Tr(c.ListCaption), checkList);
        }
        auto* item = checkList->menu()->addAction(Tr(c.Caption) + QStringLiteral(" - ") + Tr(c.Description));
        item->setObjectName(key);
        item->setCheckable(true);
        item->setToolTip(Tr(c.Description));
        item->setStatusTip(Tr(c.Description));
        // Points to a string literal, which lives as long as the program, so the handler may keep
        // the pointer.
        const char* list = c.CheckList;
        connect(item, &QAction::toggled, this, [this, list] {
          // The button's text follows each tick, also during a refresh; storing is left out then,
          // as the values have just been read from the build.
          UpdateCheckListText(list);
          if (!FRefreshing && !FCurrentBuild.isEmpty()) StoreCheckList(list);
        });
        binding->Editor = checkList;
        binding->Item = item;
        FMetaBindings << binding;
        // Leaves before the object name is set at the end of the loop, so the shared button keeps
        // the list's name and each key names its menu item.
        continue;
      }
      switch (c.Type) {
        case TMetaControl::Bool: {
          auto* box = new QCheckBox(Tr(c.Caption), group->Body());
          connect(box, &QCheckBox::toggled, this, [this, key](bool aOn) {
            if (!FRefreshing && !FCurrentBuild.isEmpty()) XqvBuildsMeta->SetItemMetaBoolValue(FCurrentBuild, key, aOn);
          });
          binding->Editor = box;
          form->addRow(box);
          break;
        }
        case TMetaControl::Text: {
          auto* edit = new QLineEdit(group->Body());
          // textEdited fires for typing but not for setText, so a refresh does not come through
          // here.
          connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& aText) {
            if (!FRefreshing && !FCurrentBuild.isEmpty())
              XqvBuildsMeta->SetItemMetaStringValue(FCurrentBuild, key, aText);
          });
          binding->Editor = edit;
          form->addRow(Tr(c.Caption), edit);
          break;
        }
        case TMetaControl::Int: {
          auto* spin = new QSpinBox(group->Body());
          // -1 has to be in the range, as it is the default of the four window positions; a higher
          // minimum would change it just by showing it.
          spin->setRange(-1, 100000);
          // Written as text, because RefreshMetaPages and the reset read a number of this type
          // back through the string accessor.
          connect(spin, &QSpinBox::valueChanged, this, [this, key](int aValue) {
            if (!FRefreshing && !FCurrentBuild.isEmpty())
              XqvBuildsMeta->SetItemMetaStringValue(FCurrentBuild, key, QString::number(aValue));
          });
          binding->Editor = spin;
          form->addRow(Tr(c.Caption), spin);
          break;
        }
        case TMetaControl::Index: {
          auto* combo = new QComboBox(group->Body());
          for (const QString& item : c.Items) combo->addItem(Tr(item.toUtf8().constData()));
          // An index of -1 means nothing is chosen and is not stored.
          connect(combo, &QComboBox::currentIndexChanged, this, [this, key](int anIndex) {
            if (!FRefreshing && !FCurrentBuild.isEmpty() && anIndex >= 0)
              XqvBuildsMeta->SetItemMetaIntValue(FCurrentBuild, key, anIndex);
          });
          binding->Editor = combo;
          form->addRow(Tr(c.Caption), combo);
          break;
        }
        case TMetaControl::Radio: {
          auto* box = new QWidget(group->Body());
          auto* grid = new QGridLayout(box);
          grid->setContentsMargins(0, 0, 0, 0);
          auto* choices = new QButtonGroup(box);
          for (int n = 0; n < c.Items.size(); ++n) {
            auto* choice = new QRadioButton(Tr(c.Items[n].toUtf8().constData()), box);
            // The id of a button is its position in the item list, which is the value stored and
            // looked up again in RefreshMetaPages.
            choices->addButton(choice, n);
            // Fills the rows from left to right. The compression choices have 4 columns, so all
            // four stand in row 0; with 1 column each choice gets a row of its own. The lower
            // bound of 1 prevents a division by zero.
            grid->addWidget(choice, n / std::max(1, c.Columns), n % std::max(1, c.Columns));
          }
          // idClicked comes from the user's clicks; setting a choice in code does not fire it.
          connect(choices, &QButtonGroup::idClicked, this, [this, key](int anIndex) {
            if (!FRefreshing && !FCurrentBuild.isEmpty()) XqvBuildsMeta->SetItemMetaIntValue(FCurrentBuild, key, anIndex);
          });
          binding->Editor = box;
          binding->Choices = choices;
          if (alone) form->addRow(box);
          else form->addRow(Tr(c.Caption), box);
          break;
        }
        case TMetaControl::List: {
          auto* memo = new QPlainTextEdit(group->Body());
          memo->setMaximumHeight(110);
          // Written when the author is done with it, as one list.
          memo->installEventFilter(this);
          binding->Editor = memo;
          if (alone) form->addRow(memo);
          else form->addRow(Tr(c.Caption), memo);
          break;
        }
      }
      // The key doubles as the object name, so an editor can be found by the setting it holds.
      binding->Editor->setObjectName(key);
      FMetaBindings << binding;
    }
  }
  column->addStretch(1);
  scroll->setWidget(page);
  return scroll;
}

// An empty comment shows the "use default value" text in the placeholder colour and raises
// FCommentShowsDefault. The flag, not the text, tells a placeholder from a comment, so code that
// loads the field should go through here.
void TwinGenerator::ShowComment(const QString& aText) {
  FCommentShowsDefault = aText.isEmpty();
  QPalette palette = FOverrideComment->palette();
  palette.setColor(QPalette::Text, FCommentShowsDefault ? QApplication::palette().color(QPalette::PlaceholderText)
                                                        : QApplication::palette().color(QPalette::Text));
  FOverrideComment->setPalette(palette);
  FOverrideComment->setPlainText(FCommentShowsDefault ? Tr(kUseDefault) : aText);
}

// Writes the multi-line fields when the focus leaves them, which saves a write per keystroke. It
// serves the override comment, with its placeholder, and the list memos of the settings pages.
// Events are passed on in each case, as the editors need them for the cursor.
bool TwinGenerator::eventFilter(QObject* aWatched, QEvent* anEvent) {
  const bool in = anEvent->type() == QEvent::FocusIn, out = anEvent->type() == QEvent::FocusOut;
  if (aWatched == FOverrideComment && (in || out)) {
    if (in && FCommentShowsDefault) {
      // Lowered before the text is cleared, so what the user types from now on counts as a comment
      // and is stored on leaving.
      FCommentShowsDefault = false;
      FOverrideComment->clear();
      FOverrideComment->setPalette(QApplication::palette());
    } else if (out && !FCommentShowsDefault) {
      // Reached only when the placeholder is not showing, so its text can't end up in the build.
      // An emptied field stores an empty string, then shows the placeholder again.
      const QString text = FOverrideComment->toPlainText();
      if (!FRefreshing && !FCurrentBuild.isEmpty())
        XqvBuildsMeta->SetItemMetaStringValue(FCurrentBuild, FOverrideComment->objectName(), text);
      if (text.isEmpty()) ShowComment(QString());
    }
  } else if (out) {
    // A list memo of a settings page: its lines, once the author leaves it.
    for (const auto& b : FMetaBindings)
      if (b->Editor == aWatched && b->Control.Type == TMetaControl::List && !FRefreshing && !FCurrentBuild.isEmpty())
        XqvBuildsMeta->SetItemMetaListValue(
            FCurrentBuild, QLatin1String(b->Control.Key),
            static_cast<QPlainTextEdit*>(b->Editor)->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts));
  }
  // The memo branch above drops blank lines: "Arial", an empty line and "Courier" are stored as
  // two entries.
  return TXqvForm::eventFilter(aWatched, anEvent);
}

void TwinGenerator::UpdateCheckListText(const char* aList) {
  // The ticked items by name; "Use default settings" when none is.
  QToolButton* button = nullptr;
  QStringList ticked;
  for (const auto& b : FMetaBindings) {
    // Bindings that are not check list items have no Item and are skipped before CheckList is
    // read, which is null for them. The names are compared by content, so equal literals at
    // different addresses still match.
    if (!b->Item || qstrcmp(b->Control.CheckList, aList) != 0) continue;
    button = qobject_cast<QToolButton*>(b->Editor);
    if (b->Item->isChecked()) ticked << Tr(b->Control.Caption);
  }
  // With "Center Window" and "Fit Window" ticked, the button reads "Center Window, Fit Window".
  if (button) button->setText(ticked.isEmpty() ? Tr("Use default settings") : ticked.join(QStringLiteral(", ")));
}

// One tick writes all keys of the list, the unticked ones as false, so from then on the build has
// a value of its own for each.
void TwinGenerator::StoreCheckList(const char* aList) {
  // Every key of the list from its ticks.
  for (const auto& b : FMetaBindings)
    if (b->Item && qstrcmp(b->Control.CheckList, aList) == 0)
      XqvBuildsMeta->SetItemMetaBoolValue(FCurrentBuild, QLatin1String(b->Control.Key), b->Item->isChecked());
}

// Makes the tag list and the status list of the conditional generation tab. A change of one tick
// stores that whole list again through StoreTags or StoreStatuses.
void TwinGenerator::BuildTagsPage() {
  auto* layout = new QVBoxLayout(tabIncludedTags);
  auto* tagsHeader = new QHBoxLayout;
  tagsHeader->addWidget(new QLabel(Tr("Included tags :"), tabIncludedTags));
  tagsHeader->addStretch();
  auto* manage = new QLabel(QStringLiteral("<a href=\"tags\">%1</a>").arg(Tr("Manage tags")), tabIncludedTags);
  manage->setObjectName(QStringLiteral("lblManageTags"));
  connect(manage, &QLabel::linkActivated, this, [this] { ManageTags(); });
  tagsHeader->addWidget(manage);
  layout->addLayout(tagsHeader);
  lbIncludedTags = new QListWidget(tabIncludedTags);
  lbIncludedTags->setObjectName(QStringLiteral("lbIncludedTags"));
  connect(lbIncludedTags, &QListWidget::itemChanged, this, [this] {
    // RefreshTags sets ticks in both lists, and each one fires this signal; the guard keeps a
    // half-filled list from being stored.
    if (!FRefreshing) StoreTags();
  });
  layout->addWidget(lbIncludedTags, 1);
  auto* statusHeader = new QHBoxLayout;
  statusHeader->addWidget(new QLabel(Tr("Included statuses :"), tabIncludedTags));
  statusHeader->addStretch();
  auto* manageStatuses =
      new QLabel(QStringLiteral("<a href=\"statuses\">%1</a>").arg(Tr("Manage statuses")), tabIncludedTags);
  manageStatuses->setObjectName(QStringLiteral("lblManageStatuses"));
  connect(manageStatuses, &QLabel::linkActivated, this, [this] {
    {
      // The inner block destroys the dialog before the lists are read again.
      TwinStatus dialog;
      dialog.ShowModal();
    }
    // The order matters: RefreshStatuses rebuilds the rows with all ticked, then RefreshTags sets
    // the ticks of the current build.
    RefreshStatuses();
    if (!FCurrentBuild.isEmpty()) RefreshTags();
  });
  statusHeader->addWidget(manageStatuses);
  layout->addLayout(statusHeader);
  lbIncludedStatus = new QListWidget(tabIncludedTags);
  lbIncludedStatus->setObjectName(QStringLiteral("lbIncludedStatus"));
  connect(lbIncludedStatus, &QListWidget::itemChanged, this, [this] {
    if (!FRefreshing) StoreStatuses();
  });
  layout->addWidget(lbIncludedStatus, 1);
}

// Makes the editors for the project options that a build may replace. Each object name is also the
// meta key, and RefreshOverrides reads the values by it, so renaming a widget here disconnects it
// from what is stored.
void TwinGenerator::BuildOverridesPage() {
  auto* layout = new QVBoxLayout(tabProjectSettingsOverrides);
  auto* form = new QFormLayout;
  static const char* const fields[][2] = {{"Project title :", "caption"}, {"Author :", "author"},
                                          {"Version :", "version"},       {"Copyright :", "copyright"},
                                          {"Summary :", "summary"}};
  for (const auto& f : fields) {
    auto* edit = new QLineEdit(tabProjectSettingsOverrides);
    const QString key = QStringLiteral("ProjectSettingsOverride_") + QLatin1String(f[1]);
    edit->setObjectName(key);
    // An empty field stands for the project's own value; the placeholder tells the user so without
    // becoming part of the text.
    edit->setPlaceholderText(Tr(kUseDefault));
    // Written on Enter or when the focus leaves the field, not for each letter.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, key] {
      if (!FRefreshing && !FCurrentBuild.isEmpty())
        XqvBuildsMeta->SetItemMetaStringValue(FCurrentBuild, key, edit->text());
    });
    form->addRow(Tr(f[0]), edit);
    FOverrideEdits << edit;
  }
  FOverrideComment = new QPlainTextEdit(tabProjectSettingsOverrides);
  FOverrideComment->setObjectName(QStringLiteral("ProjectSettingsOverride_comment"));
  FOverrideComment->setMaximumHeight(80);
  // Written when the author leaves it; "<use default value>" while empty.
  FOverrideComment->installEventFilter(this);
  form->addRow(Tr("Comment :"), FOverrideComment);
  // The lists: "<use default value>" (-1) first.
  const auto list = [this, form](QComboBox*& aCombo, const char* aCaption, const char* aKey) {
    aCombo = new QComboBox(tabProjectSettingsOverrides);
    aCombo->setObjectName(QLatin1String(aKey));
    // Added before the handler is connected, since the first item moves the index from -1 to 0 and
    // would fire it.
    aCombo->addItem(Tr(kUseDefault), -1);
    const QString key = QLatin1String(aKey);
    // The pointer is copied into the handler although aCombo is a reference, so it stays valid
    // after this helper returns. The item's data is stored, not its position, and the list can
    // grow or be sorted without touching stored values.
    connect(aCombo, &QComboBox::currentIndexChanged, this, [this, key, aCombo](int anIndex) {
      if (!FRefreshing && !FCurrentBuild.isEmpty() && anIndex >= 0)
        XqvBuildsMeta->SetItemMetaIntValue(FCurrentBuild, key, aCombo->itemData(anIndex).toInt());
    });
    form->addRow(Tr(aCaption), aCombo);
  };
  list(FOverrideLanguage, "Project language :", "ProjectSettingsOverride_language");
  // Without the localization service the list offers the default entry alone.
  if (auto localization = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceLocalization>())
    for (const TXqvLanguageListItem& l : localization->GetLanguageList()) FOverrideLanguage->addItem(l.DisplayName, l.Lcid);
  list(FOverrideCharset, "Project charset :", "ProjectSettingsOverride_charset");
  static const struct {
    const char* Name;
    int Value;
  } charsets[] = {{"Arabic", 178},       {"Baltic", 186},        {"Central European", 238}, {"Chinese Simplified", 134},
                  {"Chinese Traditional", 136}, {"Cyrillic", 204}, {"Greek", 161},          {"Hebrew", 177},
                  {"Japanese", 128},     {"Korean", 129},        {"Thai", 222},              {"Turkish", 162},
                  {"Western European", 0}};
  // "Western European" has the value 0, a real choice, which is why the default entry uses -1.
  for (const auto& c : charsets) FOverrideCharset->addItem(Tr(c.Name), c.Value);
  // The default topic: a link that opens the topic chooser.
  FOverrideDefaultTopic = new QLabel(tabProjectSettingsOverrides);
  FOverrideDefaultTopic->setObjectName(QStringLiteral("ProjectSettingsOverride_iddefaulttopic"));
  connect(FOverrideDefaultTopic, &QLabel::linkActivated, this, [this] {
    auto chooser = xqv::di::GlobalContainer().TryResolve<IXqvCliFormTopicsSelect>();
    if (!chooser || FCurrentBuild.isEmpty()) return;
    const QString key = QStringLiteral("ProjectSettingsOverride_iddefaulttopic");
    // The chooser opens on the topic stored so far; its answer is stored and RefreshOverrides then
    // renders the new caption path in the link.
    const TXqvSelectTopicReturnValue chosen = chooser->SelectTopic(XqvBuildsMeta->GetItemMetaStringValue(FCurrentBuild, key));
    XqvBuildsMeta->SetItemMetaStringValue(FCurrentBuild, key, chosen.TopicId);
    RefreshOverrides();
  });
  form->addRow(Tr("Default topic :"), FOverrideDefaultTopic);
  auto* dateTime = new QLabel(QStringLiteral("<a href=\"customize\">%1</a>").arg(Tr("Customize...")),
                              tabProjectSettingsOverrides);
  dateTime->setObjectName(QStringLiteral("lytProjectOptionsDateTimeFormatCustomize"));
  connect(dateTime, &QLabel::linkActivated, this, [this] {
    if (FCurrentBuild.isEmpty()) return;
    TXqvProjectDateTimeFormat format = XqvBuildsMetaEx->GetProjectDateTimeFormatOverrides(FCurrentBuild, false);
    TwinDateTimeFormat editor(this);
    // The editor works on the local copy, and the build is written only when it reports
    // acceptance.
    if (editor.EditDateTimeFormat(format, true)) XqvBuildsMetaEx->SetProjectDateTimeOverrides(FCurrentBuild, format);
  });
  form->addRow(Tr("Date / Time format :"), dateTime);
  layout->addLayout(form);
  auto* reset = new QPushButton(Tr("Reset"), tabProjectSettingsOverrides);
  reset->setObjectName(QStringLiteral("btnResetOverrides"));
  connect(reset, &QPushButton::clicked, this, [this] {
    if (FCurrentBuild.isEmpty()) return;
    // The project options and the date and time format are reset by separate calls, and both are
    // needed to bring the whole page back to the project's values.
    XqvBuildsMetaEx->ResetProjectSettingsOverrides(FCurrentBuild);
    XqvBuildsMetaEx->ResetProjectDateTimeFormatOverrides(FCurrentBuild);
    RefreshOverrides();
  });
  layout->addWidget(reset, 0, Qt::AlignLeft);
  layout->addStretch();
}

// Puts the separately registered frames into their tabs. They are fed later: RefreshSettings
// passes the build id to each frame when a build is selected.
void TwinGenerator::EmbedFrames() {
  const TColor background = GetColorBackground();
  // A frame that is not registered leaves its page empty.
  const auto embed = [background](IXqvFrame* aFrame, QWidget* aPage) {
    if (!aFrame) return;
    // The frame object has to be both a frame base, for the setup, and a widget, for the layout.
    // If either cast fails, the page stays empty as it does for a missing frame.
    auto* base = dynamic_cast<IXqvFrameBase*>(aFrame->GetFrameObject());
    auto* widget = qobject_cast<QWidget*>(aFrame->GetFrameObject());
    if (!base || !widget) return;
    // In a scroll area: a tall frame scrolls instead of making the window
    // taller than the screen.
    auto* layout = new QVBoxLayout(aPage);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(aPage);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    base->SetupAndShowFrame(holder, alClient, background);
    holderLayout->addWidget(widget);
    scroll->setWidget(holder);
    layout->addWidget(scroll);
  };
  embed(FFrameBuildActions.get(), tabBuildActions);
  embed(FFrameBuildAssets.get(), tabBuildAssets);
  embed(FFrameCryptWordPdf.get(), tabEncryptDocument);
  embed(FFrameLibraryOverrides.get(), tabLibraryOverrides);
  embed(FFrameStyleOverride.get(), tabStyleOverrides);
  embed(FFrameSignWordPdf.get(), tabSignDocument);
}

// ---- life cycle

void TwinGenerator::FormShow() {
  if (XqvUI) {
    if (XqvUI->IsDarkSkin()) rvOutput->setStyleSheet(QStringLiteral("background: #202020; color: #e0e0e0;"));
    XqvUI->SaveCurrentFrame();
  }
  FAlreadyActivated = false;
  FCurrentBuild.clear();
  FCustomizeSettings = false;
  // No row is to be selected by the reload below, so the settings area starts with the hint to
  // choose a build.
  FNodeIndexToSelect = -1;
  auto options = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsGlobal>();
  // When the options ask for a settings reset, the saved values are not read and the defaults set
  // above stay: customization hidden, splitter as laid out.
  if (!options || !options->GetResetSettings()) {
    FCustomizeSettings = !GetFormSettingValueAsBool(QStringLiteral("HideCustomization"), true);
    const int width = GetFormSettingValueAsInteger(QStringLiteral("Splitter"), 0);
    const int minimum = 100;
    // Both sides keep at least 100 pixels. In a splitter 960 wide a saved 250 gives 250 and 710,
    // while 900 is ignored because 960 - 100 is less. A missing value reads as 0 and is ignored
    // too.
    if (width >= minimum && splitter->width() - minimum >= width) splitter->setSizes({width, splitter->width() - width});
  }
  // Has to come before the settings are refreshed, which look templates up by name.
  if (XqvTemplates) XqvTemplates->UpdateTemplateList();
  {
    TXqvDataControlsSuspended suspended;
    RefreshStatuses();
    ReloadBuildList();
    RefreshSettings();
  }
  ShowPage(FLogMode ? tabOutput : tabGeneration);
  // In quick mode QuickGenerate has already cleared the log.
  if (!FQuickPending) ClearLog();
}

// Decides whether the window may close and saves its layout when it does. The generator is only
// asked to stop; it is released by the code that runs it, and a later close then succeeds.
bool TwinGenerator::FormCloseQuery() {
  // A close while a generator runs is a Cancel: the run ends first.
  if (FCurrentGenerator) {
    FCurrentGenerator->Cancel();
    return false;
  }
  SetFormSettingValue(QStringLiteral("HideCustomization"), !FCustomizeSettings);
  SetFormSettingValue(QStringLiteral("Splitter"), pnlBuildList->width());
  return true;
}

void TwinGenerator::keyPressEvent(QKeyEvent* anEvent) {
  QWidget* focus = QApplication::focusWidget();
  // Focus in a child of the list means that a name is being edited there. Escape is passed on
  // then, so that it doesn't close the window.
  if (anEvent->key() == Qt::Key_Escape && focus && focus != tvBuild && tvBuild->isAncestorOf(focus)) {
    TXqvForm::keyPressEvent(anEvent);
    return;
  }
  if (anEvent->key() == Qt::Key_Escape) {
    // Escape follows the Cancel button, so during a run it stops the generator and otherwise
    // closes the window.
    btnCancelClick();
    return;
  }
  TXqvForm::keyPressEvent(anEvent);
}

// ---- modes

void TwinGenerator::SetLogMode(int aLogMode) {
  const int mode = aLogMode ? 1 : 0;
  if (mode == FLogMode) return;
  FLogMode = mode;
  btnGenerate->setVisible(mode == 0);
  ShowPage(mode ? tabOutput : tabGeneration);
  SetFooterForPage();
}

void TwinGenerator::ShowPage(QWidget* aPage) {
  pcGeneration->setCurrentWidget(aPage);
  SetFooterForPage();
}

// The first button starts a run on the list page and leads back from the log. The caption of the
// second one is more than decoration: btnCancelClick reads it to decide between stopping and
// closing, so this must run before a run relabels it.
void TwinGenerator::SetFooterForPage() {
  const bool onList = pcGeneration->currentWidget() == tabGeneration;
  btnGenerate->setText(onList ? Tr("Generate") : Tr("Back"));
  btnCancel->setText(onList ? Tr("Close") : Tr("Cancel"));
}

// ---- the build list

void TwinGenerator::ReloadBuildList() {
  if (!XqvBuilds) return;
  FRefreshing = true;
  tvBuild->setUpdatesEnabled(false);
  tvBuild->clear();
  const TXqvBuildInfoArray builds = XqvBuilds->GetBuildList();
  QTreeWidgetItem* focus = nullptr;
  for (int i = 0; i < builds.size(); ++i) {
    const TXqvBuildInfo& b = builds[i];
    auto* item = new QTreeWidgetItem(tvBuild);
    item->setText(ColName, b.Name);
    item->setText(ColOrder, QString::number(b.Order));
    item->setText(ColId, b.Id);
    item->setToolTip(ColName, b.Name);
    // Editable is needed for the rename command; the edit triggers are off, so a click or a key
    // does not open the editor.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    item->setCheckState(ColName, b.Enabled ? Qt::Checked : Qt::Unchecked);
    // The state the change handler compares the tick with. If it were left out, the first change
    // of an enabled build's name would look like a tick and be stored as one.
    item->setData(ColOrder, Qt::UserRole, b.Enabled);
    item->setSizeHint(ColName, QSize(0, 30));
    const QImage kind = XqvBuildKindImage(b.Kind);
    if (!kind.isNull()) item->setIcon(ColName, QIcon(QPixmap::fromImage(kind)));
    if (i == FNodeIndexToSelect) focus = item;
  }
  tvBuild->setUpdatesEnabled(true);
  FRefreshing = false;
  if (focus) {
    // Cleared before the row becomes current, since that fires the selection handler and loads the
    // settings; a later reload must not jump back to this row.
    FNodeIndexToSelect = -1;
    tvBuild->setCurrentItem(focus);
  } else {
    // The reload does not change the selected build.
    QSignalBlocker block(tvBuild);
    tvBuild->setCurrentItem(nullptr);
  }
  UpdateSelectionActions();
}

// Having a current row is enough even if it is not selected, because the commands act on the
// current row.
void TwinGenerator::UpdateSelectionActions() {
  const bool any = !tvBuild->selectedItems().isEmpty() || tvBuild->currentItem();
  for (QAction* a : {actnRename, actnDelete, actnDuplicate, actnBuildMoveUp, actnBuildMoveDown}) a->setEnabled(any);
}

void TwinGenerator::SelectBuild(const QString& aBuildId) {
  // Stops a repeated selection of the same build from filling all pages again and moving the
  // cursor in a field being edited.
  if (aBuildId == FCurrentBuild) return;
  FCurrentBuild = aBuildId;
  RefreshSettings();
}

// The build is stored complete before the list is read again. The new row then becomes current,
// which selects the build and opens its settings.
void TwinGenerator::AddBuild(const QString& aKind) {
  const QString id = XqvBuilds->CreateBuild();
  XqvBuilds->SetBuildKind(id, aKind);
  XqvBuilds->SetBuildName(id, Fmt(Tr("Build %s documentation"), aKind));
  XqvBuilds->SetBuildEnabled(id, true);
  // Takes the new build to be the last of the list: with 4 builds after the creation, row 3 is
  // selected.
  FNodeIndexToSelect = int(XqvBuilds->GetBuildList().size()) - 1;
  ReloadBuildList();
}

void TwinGenerator::RenameCurrentBuild(const QString& aName) {
  if (FCurrentBuild.isEmpty()) return;
  XqvBuilds->SetBuildName(FCurrentBuild, aName);
  // Without an output of its own the build shows a derived one, which can depend on the name, so
  // the field is computed again. FRefreshing is up meanwhile, so that the derived path is shown
  // but not stored as if typed.
  if (XqvBuilds->GetBuildOutput(FCurrentBuild).isEmpty()) {
    const bool was = FRefreshing;
    FRefreshing = true;
    edOutput->setText(XqvBuildsEx->GetValidBuildOutput(FCurrentBuild, QString()));
    FRefreshing = was;
  }
  if (QTreeWidgetItem* item = tvBuild->currentItem()) {
    // The row's text may come from the change handler itself; blocking the signals keeps the
    // handler from being entered again.
    QSignalBlocker block(tvBuild);
    item->setText(ColName, aName);
  }
}

// Asks first, and a missing notification service counts as a no. After the deletion the list is
// reloaded without a current row and the settings area is cleared.
void TwinGenerator::DeleteSelectedBuild() {
  QTreeWidgetItem* item = tvBuild->currentItem();
  if (!item) return;
  auto svc = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  if (!svc || svc->NotifyUser(Tr("Delete this build ? This action can't be undone."), mtConfirmation, {mbYes, mbNo},
                              -1) != mrYes)
    return;
  XqvBuilds->DeleteBuild(item->text(ColId));
  ReloadBuildList();
  FCurrentBuild = QStringLiteral("-");  // forces the refresh of the empty selection
  SelectBuild(QString());
}

void TwinGenerator::DuplicateSelectedBuild() {
  QTreeWidgetItem* item = tvBuild->currentItem();
  if (!item) return;
  // Acts on the row's id, not on FCurrentBuild. The copy is taken to be the last build of the
  // list, as in AddBuild.
  XqvBuildsEx->DuplicateBuild(item->text(ColId));
  FNodeIndexToSelect = int(XqvBuilds->GetBuildList().size()) - 1;
  ReloadBuildList();
}

// Swaps the build with its neighbour, which the build API names by id. An empty answer means that
// there is none on that side, and the order is left alone.
void TwinGenerator::MoveSelectedBuild(bool doDown) {
  QTreeWidgetItem* item = tvBuild->currentItem();
  if (!item) return;
  const QString id = item->text(ColId);
  const int row = tvBuild->indexOfTopLevelItem(item);
  const QString other = doDown ? XqvBuilds->GetBuildNext(id) : XqvBuilds->GetBuildPrevious(id);
  if (!other.isEmpty()) {
    if (doDown)
      XqvBuilds->MoveBuildAfter(id, other);
    else
      XqvBuilds->MoveBuildBefore(id, other);
    // The moved build keeps the selection: row 2 moved down is selected again as row 3, moved up
    // as row 1.
    FNodeIndexToSelect = doDown ? row + 1 : row - 1;
  }
  ReloadBuildList();
}

// Works out the new tick of each row from its old one and writes only those that differ. The ticks
// are changed with signals on, since the list's change handler is what stores them.
void TwinGenerator::EnableBuilds(TEnable aHow) {
  const QList<QTreeWidgetItem*> selected = tvBuild->selectedItems();
  for (int i = 0; i < tvBuild->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tvBuild->topLevelItem(i);
    bool on = item->checkState(ColName) == Qt::Checked;
    switch (aHow) {
      case TEnable::All: on = true; break;
      case TEnable::None: on = false; break;
      case TEnable::Invert: on = !on; break;
      // With nothing selected, the current row counts as the selection, so the command does not
      // switch off the whole list.
      case TEnable::OnlySelected: on = selected.contains(item) || (selected.isEmpty() && item == tvBuild->currentItem()); break;
    }
    const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
    // The list's change handler stores it.
    if (item->checkState(ColName) != state) item->setCheckState(ColName, state);
  }
}

// ---- the settings area

bool TwinGenerator::IsPageShown(QWidget* aPage) const { return pcSettings->isTabVisible(pcSettings->indexOf(aPage)); }

// Loads the current build into the whole settings area, or empties it when no build is selected.
// Each tab is first shown or hidden by kind and then filled, and the embedded frames get the
// build's id. The earlier state of FRefreshing is put back rather than cleared, so a call from
// inside another refresh doesn't lower the guard too soon.
void TwinGenerator::RefreshSettings() {
  TXqvDataControlsSuspended suspended;
  const bool was = FRefreshing;
  FRefreshing = true;
  // Remembered now, because hiding tabs below can move the current one.
  QWidget* active = pcSettings->currentWidget();
  const bool has = !FCurrentBuild.isEmpty() && XqvBuilds;
  // Lower case for the comparisons below.
  const QString kind = has ? XqvBuilds->GetBuildKind(FCurrentBuild).toLower() : QString();
  const QString templateName = has ? XqvBuildsEx->GetBuildTemplateOrDefault(FCurrentBuild) : QString();
  lblNoBuild->setVisible(!has);
  lytOutput->setVisible(has);
  lytTemplateLine->setVisible(has);
  if (has) {
    // Shows the path the generation will use: the stored one passed through GetValidBuildOutput,
    // which also supplies one when nothing is stored.
    edOutput->setText(XqvBuildsEx->GetValidBuildOutput(FCurrentBuild, XqvBuilds->GetBuildOutput(FCurrentBuild)));
    lytTemplate->setText(templateName);
  }
  TXqvTemplateInfo tpl;
  if (has && XqvTemplates) tpl = XqvTemplates->GetTemplateFromName(templateName, kind);
  lytEditLink->setVisible(has && kind != QLatin1String("code"));
  const bool wordOrPdf = kind == QLatin1String("word") || kind == QLatin1String("pdf");
  const auto show = [this](QWidget* aPage, bool aOn) { pcSettings->setTabVisible(pcSettings->indexOf(aPage), aOn); };
  // A template without variables has no tab. The call after it runs in any case, to remove the
  // rows of the build shown before.
  show(tabTemplateSettings, has && !tpl.variables.empty());
  RefreshTemplateSettings(tpl);
  show(tabIncludedTags, has);
  if (has) RefreshTags();
  show(tabBuildAssets, has);
  if (has && FFrameBuildAssets) FFrameBuildAssets->SetCurrentBuildId(FCurrentBuild);
  show(tabBuildActions, has);
  if (has && FFrameBuildActions) FFrameBuildActions->SetCurrentBuildId(FCurrentBuild);
  show(tabLibraryOverrides, has);
  if (has && FFrameLibraryOverrides) FFrameLibraryOverrides->SetCurrentBuildId(FCurrentBuild);
  show(tabStyleOverrides, has);
  if (has && FFrameStyleOverride) FFrameStyleOverride->SetCurrentBuildId(FCurrentBuild);
  show(tabProjectSettingsOverrides, has);
  if (has) {
    RefreshOverrides();
  }
  show(tabChmSettings, has && kind == QLatin1String("chm"));
  show(tabPdfSettings, has && kind == QLatin1String("pdf"));
  // Fills the CHM and PDF pages whatever the kind is; the kind decides their visibility alone.
  if (has) RefreshMetaPages();
  show(tabSignDocument, has && wordOrPdf);
  if (has && wordOrPdf && FFrameSignWordPdf) FFrameSignWordPdf->SetCurrentBuild(FCurrentBuild, kind);
  show(tabEncryptDocument, has && wordOrPdf);
  if (has && wordOrPdf && FFrameCryptWordPdf) FFrameCryptWordPdf->SetCurrentBuildId(FCurrentBuild, kind);
  FRefreshing = was;
  // The wish to see the settings is unchanged, but whether there are tabs to show may differ for
  // this build.
  SetCustomizeSettings(FCustomizeSettings);
  // Stays on the same tab when going through builds. If the new kind doesn't have it, as with the
  // PDF settings on a CHM build, the first visible tab is taken.
  if (active && IsPageShown(active)) {
    pcSettings->setCurrentWidget(active);
  } else {
    for (int i = 0; i < pcSettings->count(); ++i)
      if (pcSettings->isTabVisible(i)) {
        pcSettings->setCurrentIndex(i);
        break;
      }
  }
  // Called directly, since the field was filled with the guard up and the timer was not started.
  if (has) ValidateOutput();
}

// Keeps the wish in FCustomizeSettings apart from what can be shown. The tabs appear only if the
// user wants them, a build is selected and at least one tab is visible; otherwise the wish is kept
// for the next build, and the link is hidden when there is nothing to customize.
void TwinGenerator::SetCustomizeSettings(bool aValue) {
  FCustomizeSettings = aValue;
  bool anyShown = false;
  for (int i = 0; i < pcSettings->count(); ++i) anyShown = anyShown || pcSettings->isTabVisible(i);
  anyShown = anyShown && !FCurrentBuild.isEmpty();
  lytCustomizeLink->setVisible(anyShown);
  lytCustomizeLink->setText(
      QStringLiteral("<a href=\"customize\">%1</a>").arg(aValue ? Tr("Hide customization") : Tr("Customize")));
  pcSettings->setVisible(aValue && anyShown);
}

void TwinGenerator::edOutputChanged(const QString& aText) {
  // Stored as typed, without a check; ValidateOutput only warns. An emptied field stores an empty
  // output, and the path is then derived again.
  if (!FCurrentBuild.isEmpty()) XqvBuilds->SetBuildOutput(FCurrentBuild, aText);
}

// Shows a warning icon when the output folder is missing or can't be written to. It doesn't block
// the generation, and an empty field gives no warning.
void TwinGenerator::ValidateOutput() {
  QString folder = QFileInfo(edOutput->text()).path();
  // A relative path counts from the project file's folder, not from the working directory. For a
  // project in /work, "docs/out.chm" is checked as /work/docs, and a bare "out.chm" as /work
  // itself.
  if (QDir::isRelativePath(folder) && XqvProjects)
    folder = QDir(QFileInfo(XqvProjects->GetProjectName()).path()).filePath(folder);
  QString error;
  const QFileInfo info(folder);
  if (!edOutput->text().isEmpty()) {
    if (!info.exists())
      error = Tr("This directory doesn't exist. Scrivane will try to create it: make sure that the path is correct "
                 "and writable.");
    else if (!info.isWritable())
      error = Tr("Scrivane can't write in this directory: make sure that the path is correct and that you have "
                 "write access or the generation might fail.");
  }
  lblOutputError->setVisible(!error.isEmpty());
  lblOutputError->setToolTip(error);
}

// Offers the templates of the build's kind with the current one ticked. The choice is stored by
// name, and the settings are then reloaded because the variables come from the template.
void TwinGenerator::ShowTemplateMenu() {
  if (FCurrentBuild.isEmpty() || !XqvTemplates) return;
  const QString kind = XqvBuilds->GetBuildKind(FCurrentBuild);
  QMenu menu(this);
  for (const TXqvTemplateInfo& t : XqvTemplates->GetTemplateList()) {
    if (t.kind.compare(kind, Qt::CaseInsensitive) != 0) continue;
    QAction* a = menu.addAction(t.name);
    a->setCheckable(true);
    a->setChecked(t.name == lytTemplate->text());
  }
  QAction* chosen = menu.exec(lytTemplate->mapToGlobal(QPoint(0, lytTemplate->height())));
  // Closing the menu without a choice gives no action. The text is read below while the menu,
  // which owns the action, still exists.
  if (!chosen) return;
  XqvBuilds->SetBuildTemplate(FCurrentBuild, chosen->text());
  RefreshSettings();
}

namespace {

// A text of a template in the UI language: German, Spanish and French have
// fields of their own; an empty one falls back to the plain field.
QString InUiLanguage(const QString& aPlain, const QString& aDe, const QString& aEs, const QString& aFr) {
  QString localized;
  // The test is on the language alone, so all regions of a language share one text.
  switch (XqvGetActiveLangId(9)) {
    case 7: localized = aDe; break;
    case 10: localized = aEs; break;
    case 12: localized = aFr; break;
    default: break;
  }
  return localized.isEmpty() ? aPlain : localized;
}

// A stored colour number (blue, green, red from the high byte down) as a
// colour, and back.
QColor FromTColor(TColor aColor) { return QColor(aColor & 0xff, (aColor >> 8) & 0xff, (aColor >> 16) & 0xff); }
// Orange, #FF8000, has red 255, green 128 and blue 0 and becomes 255 + 128 * 256 = 33023;
// FromTColor splits it again from the low byte up. This is the number stored for a colour
// variable.
TColor ToTColor(const QColor& aColor) { return TColor(aColor.red() | (aColor.green() << 8) | (aColor.blue() << 16)); }

// The colours HTML 4 names.
constexpr struct {
  const char* Name;
  QRgb Rgb;
} kHtml4Colors[] = {{"Aqua", 0x00FFFF},   {"Black", 0x000000}, {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF},
                    {"Gray", 0x808080},   {"Green", 0x008000}, {"Lime", 0x00FF00},  {"Maroon", 0x800000},
                    {"Navy", 0x000080},   {"Olive", 0x808000}, {"Purple", 0x800080}, {"Red", 0xFF0000},
                    {"Silver", 0xC0C0C0}, {"Teal", 0x008080},  {"White", 0xFFFFFF}, {"Yellow", 0xFFFF00}};

// A colour by its HTML 4 name, else as "#" and its red, green and blue
// bytes in hexadecimal.
QString ColorText(const QColor& aColor) {
  // The table values carry no alpha byte. Passing them through QColor makes them opaque, and only
  // then do they equal the rgb() of the colour asked for.
  for (const auto& c : kHtml4Colors)
    if (QColor(c.Rgb).rgb() == aColor.rgb()) return Tr(c.Name);
  return QStringLiteral("#%1%2%3")
      .arg(aColor.red(), 2, 16, QLatin1Char('0'))
      .arg(aColor.green(), 2, 16, QLatin1Char('0'))
      .arg(aColor.blue(), 2, 16, QLatin1Char('0'))
      .toUpper();
}

QIcon ColorSwatch(const QColor& aColor) {
  // The grey frame keeps a white or very light swatch visible on a light background.
  QPixmap swatch(16, 16);
  swatch.fill(aColor);
  QPainter p(&swatch);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(0, 0, 15, 15);
  return QIcon(swatch);
}

// The colour row of a template variable: "Default color" (the variable's
// own default), the HTML 4 colours, the row's colour when it has no name,
// and "More colors..." for any other.
class TXqvColorRow : public QComboBox {
 public:
  // Fills the fixed entries and sets the start colour before OnChange can be assigned, so
  // construction reports no change. Each entry carries its colour number; -1 marks "More
  // colors...", which no colour number can equal as those are never negative.
  TXqvColorRow(const QColor& aDefault, const QColor& aValue, QWidget* aParent) : QComboBox(aParent), FDefault(aDefault) {
    setIconSize(QSize(16, 16));
    addItem(ColorSwatch(aDefault), Tr("Default color"), QVariant::fromValue(qint64(ToTColor(aDefault))));
    for (const auto& c : kHtml4Colors)
      addItem(ColorSwatch(QColor(c.Rgb)), Tr(c.Name), QVariant::fromValue(qint64(ToTColor(QColor(c.Rgb)))));
    addItem(Tr("More colors..."), QVariant::fromValue(qint64(-1)));
    SetColor(aValue);
    connect(this, &QComboBox::activated, this, [this](int anIndex) {
      if (itemData(anIndex).toLongLong() < 0) {
        const QColor chosen = QColorDialog::getColor(FColor, this);
        // Cancelling the dialog sets the old colour again, which moves the row from "More
        // colors..." back to the entry it showed before.
        SetColor(chosen.isValid() ? chosen : FColor);
      } else {
        // The index goes along so that the entry the user picked stays current even if another one
        // has the same colour.
        SetColor(FromTColor(TColor(itemData(anIndex).toLongLong())), anIndex);
      }
      // Reached for the user's choices alone, since activated does not fire for changes made in
      // code.
      if (OnChange) OnChange(FColor);
    });
  }
  std::function<void(const QColor&)> OnChange;
  QColor Color() const { return FColor; }

 private:
  // Makes the entry for a colour current and adds one when none of the fixed entries has it. At
  // most one such extra entry exists at a time.
  void SetColor(const QColor& aColor, int aChosen = -1) {
    FColor = aColor;
    // Default, the named colours, [a colour without a name], more colours.
    constexpr int kCustom = 1 + int(std::size(kHtml4Colors));
    // Without the extra entry there are 18 items, with it 19, so more than 18 means that the old
    // one has to go.
    if (count() > kCustom + 1) removeItem(kCustom);
    // If the default is black and the user picks "Black", the row stays on "Black" instead of
    // jumping to "Default color". A pick of the extra entry, which was just removed, is looked up
    // by its colour instead.
    int at = aChosen < kCustom ? aChosen : -1;
    if (at < 0) at = aColor.rgb() == FDefault.rgb() ? 0 : findData(QVariant::fromValue(qint64(ToTColor(aColor))));
    if (at < 0) {
      // With 18 items the new one goes in at 17 and pushes "More colors..." to 18; the count is
      // then 19, and 19 - 2 is the new entry.
      insertItem(count() - 1, ColorSwatch(aColor), ColorText(aColor), QVariant::fromValue(qint64(ToTColor(aColor))));
      at = count() - 2;
    }
    setCurrentIndex(at);
  }
  QColor FDefault;
  QColor FColor;
};

}  // namespace

// Builds one row per variable of the template, with an editor chosen by the variable's kind and
// the variable's id as the meta key. Each editor gets its value before its signal is connected, so
// filling the rows writes nothing. Without a build the old rows are just removed.
void TwinGenerator::RefreshTemplateSettings(const TXqvTemplateInfo& aTemplate) {
  auto* form = static_cast<QFormLayout*>(grdSettings->layout());
  while (form->rowCount() > 0) form->removeRow(0);
  // Removing the rows deletes their editors, so the description of the last focused one no longer
  // applies.
  lblSettingDescription->clear();
  if (FCurrentBuild.isEmpty()) return;
  auto html = xqv::di::GlobalContainer().TryResolve<IXqvServiceHTML>();
  for (const TXqvTemplateVariableInfo& v : aTemplate.variables) {
    const QString kind = v.kind.toLower();
    const QString id = v.id;
    // A variable the build has not set yields the template's default, so changing the template's
    // default reaches the builds that never touched it.
    const QString value = XqvBuildsMeta->GetItemMetaStringValue(FCurrentBuild, id, v.default_);
    const QString defaultShown = kind == QLatin1String("bool")
                                     ? (v.default_ == QLatin1String("1") ? Tr("checked") : Tr("unchecked"))
                                     : v.default_;
    const QString description =
        QStringLiteral("%1 (%2: %3)")
            .arg(InUiLanguage(v.description, v.description_de, v.description_es, v.description_fr), Tr("default"),
                 defaultShown);
    QWidget* editor = nullptr;
    // Shared by all editors. The id is captured by value because v belongs to a list that may not
    // outlive this call.
    const auto store = [this, id](const QString& aValue) {
      if (!FRefreshing && !FCurrentBuild.isEmpty()) XqvBuildsMeta->SetItemMetaStringValue(FCurrentBuild, id, aValue);
    };
    if (kind == QLatin1String("string")) {
      auto* e = new QLineEdit(value, grdSettings);
      connect(e, &QLineEdit::textEdited, this, store);
      editor = e;
    } else if (kind == QLatin1String("int")) {
      auto* e = new QSpinBox(grdSettings);
      // Spans the whole int range, since the default range of a spin box ends at 99 and would cut
      // larger values.
      e->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      e->setValue(value.toInt());
      connect(e, &QSpinBox::valueChanged, this, [store](int aValue) { store(QString::number(aValue)); });
      editor = e;
    } else if (kind == QLatin1String("memo")) {
      auto* e = new QPlainTextEdit(value, grdSettings);
      e->setMaximumHeight(60);
      connect(e, &QPlainTextEdit::textChanged, this, [e, store] { store(e->toPlainText()); });
      editor = e;
    } else if (kind == QLatin1String("bool")) {
      auto* e = new QCheckBox(grdSettings);
      // Accepts "1" as well as "true" in any case, because defaults may be written as numbers
      // while this row stores "True" or "False".
      e->setChecked(value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
      connect(e, &QCheckBox::toggled, this,
              [store](bool aOn) { store(aOn ? QStringLiteral("True") : QStringLiteral("False")); });
      editor = e;
    } else if (kind == QLatin1String("color")) {
      // The template's colour text is the row's default; a stored value is
      // a colour number (or, written by hand, a colour text).
      const auto colorOf = [&html](const QString& aText, TColor aFallback) {
        bool isNumber = false;
        TColor colour = TColor(aText.toLongLong(&isNumber));
        quint8 opacity = 255;
        if (!isNumber && !(html && html->StringToColorAndOpacity(aText, true, colour, opacity))) colour = aFallback;
        return FromTColor(colour);
      };
      const QColor byDefault = colorOf(v.default_, clBlack);
      // A stored value that can't be read shows the variable's default, and an unreadable default
      // shows black.
      auto* e = new TXqvColorRow(byDefault, colorOf(value, ToTColor(byDefault)), grdSettings);
      e->OnChange = [store](const QColor& aColour) { store(QString::number(ToTColor(aColour))); };
      editor = e;
    } else if (kind == QLatin1String("enum")) {
      auto* e = new QComboBox(grdSettings);
      // The values come as one text split at bars: "b|a|c" is offered as a, b, c, or in the
      // written order if the variable's extra text holds "notsorted".
      QStringList items = v.values.split(QLatin1Char('|'));
      if (!v.extra.contains(QLatin1String("notsorted"))) items.sort(Qt::CaseInsensitive);
      e->addItems(items);
      // A value that is not among the items leaves the first one showing, but the stored value is
      // untouched until the user picks another.
      e->setCurrentText(value);
      connect(e, &QComboBox::currentTextChanged, this, store);
      editor = e;
    } else if (kind == QLatin1String("libpicture")) {
      auto* e = new QComboBox(grdSettings);
      QStringList captions;
      if (XqvLibraryItems)
        for (const TXqvLibraryItemsInfo& item : XqvLibraryItems->GetItemList({1})) captions << item.Caption;
      captions.sort(Qt::CaseInsensitive);
      // The empty first entry means no picture.
      e->addItem(QString());
      e->addItems(captions);
      // The build stores the id of the library item while the list shows captions, so the id is
      // turned into a caption here and a picked caption back into an id below. A renamed library
      // item thus stays linked.
      e->setCurrentText(value.isEmpty() || !XqvLibraryItems ? QString() : XqvLibraryItems->GetItemCaption(value));
      connect(e, &QComboBox::currentTextChanged, this, [store](const QString& aCaption) {
        store(aCaption.isEmpty() || !XqvLibraryItems ? QString() : XqvLibraryItems->GetItemByCaption(aCaption));
      });
      editor = e;
    } else {
      // A kind not known here gets no row, and its stored value is left alone.
      continue;
    }
    editor->setObjectName(QStringLiteral("var_") + id);
    // Read by the focus handler set up in the constructor, which shows it below the rows.
    editor->setProperty("xqvDescription", description);
    editor->setToolTip(description);
    form->addRow(InUiLanguage(v.name, v.name_de, v.name_es, v.name_fr), editor);
  }
}

// Fills the tag list and sets the ticks of both lists for the current build. It needs a build, and
// the status rows have to exist already, as it only ticks them.
void TwinGenerator::RefreshTags() {
  const bool was = FRefreshing;
  FRefreshing = true;
  lbIncludedTags->clear();
  auto* kindItem = new QListWidgetItem(XqvBuilds->GetBuildKind(FCurrentBuild), lbIncludedTags);
  // The build's own kind is always included. The row lacks the enabled flag, so the user can't
  // untick it, and StoreTags skips it by that same flag.
  kindItem->setFlags(Qt::ItemIsUserCheckable);
  kindItem->setCheckState(Qt::Checked);
  const QStringList associated = XqvBuildsTags->GetTagsAssociatedWithBuild(FCurrentBuild);
  for (const QString& tag : XqvTags->GetTagListCustom()) {
    auto* item = new QListWidgetItem(tag, lbIncludedTags);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(associated.contains(tag, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
  }
  // The status ticks follow the build too.
  const QStringList statuses = XqvBuildsStatus->GetStatusAssociatedWithBuild(FCurrentBuild);
  // No stored status means that all are included, so a new build starts with each row ticked. Rows
  // and cache are matched by position.
  for (int i = 0; i < lbIncludedStatus->count() && i < FStatusCache.size(); ++i)
    lbIncludedStatus->item(i)->setCheckState(statuses.isEmpty() || statuses.contains(FStatusCache[i].Id)
                                                 ? Qt::Checked
                                                 : Qt::Unchecked);
  FRefreshing = was;
}

void TwinGenerator::StoreTags() {
  if (FCurrentBuild.isEmpty()) return;
  // Replaces the whole set: all links are dropped, then the ticked tags are linked again. Called
  // with a half-filled list it would lose tags, hence the guard in the handler.
  XqvBuildsTags->DissociateAllForBuild(FCurrentBuild);
  for (int i = 0; i < lbIncludedTags->count(); ++i) {
    QListWidgetItem* item = lbIncludedTags->item(i);
    if ((item->flags() & Qt::ItemIsEnabled) && item->checkState() == Qt::Checked)
      XqvBuildsTags->AssociateBuildWithTag(FCurrentBuild, item->text());
  }
}

// Rebuilds the rows from the project's statuses, each with a disc in its colour. FStatusCache
// keeps the same order as the rows and supplies their ids, so the list must not be sorted on its
// own.
void TwinGenerator::RefreshStatuses() {
  if (!XqvStatus) return;
  const bool was = FRefreshing;
  FRefreshing = true;
  lbIncludedStatus->clear();
  FStatusCache = XqvStatus->GetStatusList();
  for (const TXqvStatusInfo& s : FStatusCache) {
    auto* item = new QListWidgetItem(s.Caption, lbIncludedStatus);
    QPixmap disc(16, 16);
    disc.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is copied into the icon.
      QPainter p(&disc);
      p.setRenderHint(QPainter::Antialiasing);
      const QColor colour(s.Color & 0xff, (s.Color >> 8) & 0xff, (s.Color >> 16) & 0xff);
      p.setPen(QPen(colour.darker(150), 2));
      p.setBrush(colour);
      p.drawEllipse(QPointF(8, 8), 5, 5);
    }
    item->setIcon(QIcon(disc));
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // A start value only; RefreshTags sets the real ticks once a build is selected.
    item->setCheckState(Qt::Checked);
  }
  FRefreshing = was;
}

void TwinGenerator::StoreStatuses() {
  if (FCurrentBuild.isEmpty()) return;
  // Replaces the whole set, as StoreTags does. The ids are stored and not the captions, so
  // renaming a status keeps the link.
  XqvBuildsStatus->DissociateAllForBuild(FCurrentBuild);
  for (int i = 0; i < lbIncludedStatus->count() && i < FStatusCache.size(); ++i)
    if (lbIncludedStatus->item(i)->checkState() == Qt::Checked)
      XqvBuildsStatus->AssociateBuildWithStatus(FCurrentBuild, FStatusCache[i].Id);
}

// Loads the option overrides by the editors' object names. It is called after a change made
// elsewhere too, such as a reset or a newly chosen topic.
void TwinGenerator::RefreshOverrides() {
  const bool was = FRefreshing;
  FRefreshing = true;
  for (QLineEdit* e : FOverrideEdits) e->setText(XqvBuildsMeta->GetItemMetaStringValue(FCurrentBuild, e->objectName()));
  ShowComment(XqvBuildsMeta->GetItemMetaStringValue(FCurrentBuild, FOverrideComment->objectName()));
  for (QComboBox* combo : {FOverrideLanguage, FOverrideCharset}) {
    const int stored = XqvBuildsMeta->GetItemMetaIntValue(FCurrentBuild, combo->objectName(), -1);
    const int index = combo->findData(stored);
    // Position 0 is the default entry. It is taken for a missing value, which reads as -1, and for
    // a stored one that the list no longer has.
    combo->setCurrentIndex(index < 0 ? 0 : index);
  }
  const QString topic = XqvBuildsMeta->GetItemMetaStringValue(FCurrentBuild, FOverrideDefaultTopic->objectName());
  const QString caption = topic.isEmpty() || !XqvTopics ? QString() : XqvTopics->GetTopicCaption(topic);
  // A topic without a caption, for instance one that was deleted, shows as the default. The link
  // is there in both cases, so a topic can be chosen at any time.
  const QString shown = caption.isEmpty() ? Tr(kUseDefault)
                                          : XqvTopicsEx->GetTopicCaptionHierarchy(topic, false).join(QStringLiteral(" \u203a "));
  FOverrideDefaultTopic->setText(QStringLiteral("<a href=\"topic\">%1</a>").arg(shown.toHtmlEscaped()));
  FOverrideDefaultTopic->setToolTip(caption);
  FRefreshing = was;
}

// Reads the key of each binding back into its editor, with the control's default for a missing
// value. The static casts rely on BuildMetaPage having made exactly the widget that belongs to the
// type.
void TwinGenerator::RefreshMetaPages() {
  const bool was = FRefreshing;
  FRefreshing = true;
  for (const auto& b : FMetaBindings) {
    const QString key = QLatin1String(b->Control.Key);
    const QString def = QLatin1String(b->Control.Default);
    switch (b->Control.Type) {
      case TMetaControl::Bool:
        if (b->Item) {
          b->Item->setChecked(XqvBuildsMeta->GetItemMetaBoolValue(FCurrentBuild, key, def == QLatin1String("1")));
          // Called even though a changed tick updates the text: when no tick changes, as for a
          // build with default settings, no signal comes and the button would have no text.
          UpdateCheckListText(b->Control.CheckList);
        } else {
          static_cast<QCheckBox*>(b->Editor)
              ->setChecked(XqvBuildsMeta->GetItemMetaBoolValue(FCurrentBuild, key, def == QLatin1String("1")));
        }
        break;
      case TMetaControl::Radio:
        if (QAbstractButton* choice = b->Choices->button(XqvBuildsMeta->GetItemMetaIntValue(FCurrentBuild, key, def.toInt())))
          choice->setChecked(true);
        break;
      case TMetaControl::Text:
        static_cast<QLineEdit*>(b->Editor)->setText(XqvBuildsMeta->GetItemMetaStringValue(FCurrentBuild, key, def));
        break;
      case TMetaControl::Int:
        static_cast<QSpinBox*>(b->Editor)
            ->setValue(XqvBuildsMeta->GetItemMetaStringValue(FCurrentBuild, key, def).toInt());
        break;
      case TMetaControl::Index:
        static_cast<QComboBox*>(b->Editor)
            ->setCurrentIndex(XqvBuildsMeta->GetItemMetaIntValue(FCurrentBuild, key, def.toInt()));
        break;
      case TMetaControl::List:
        static_cast<QPlainTextEdit*>(b->Editor)
            ->setPlainText(
                XqvBuildsMeta->GetItemMetaListValue(FCurrentBuild, key, def.split(QLatin1Char('\n'))).join(QLatin1Char('\n')));
        break;
    }
  }
  FRefreshing = was;
}

void TwinGenerator::ManageTags() {
  TwinManageBuildTags dialog(this);
  // The dialog writes the project's tags when it is accepted. The list is rebuilt then, which
  // drops deleted tags and shows new ones unticked.
  if (dialog.ShowModal() == mrOk && !FCurrentBuild.isEmpty()) RefreshTags();
}

// ---- generation

void TwinGenerator::PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Starts an empty log. Both counters go back because the block and checkpoint numbers they stand
// for refer to the old text.
void TwinGenerator::ClearLog() {
  FLastVolatileBlock = -1;
  FCheckPointCount = 0;
  rvOutput->clear();
  // Clearing drops the document's resources: the icons go back in.
  for (int i = icDebug; i <= icServer; ++i)
    rvOutput->document()->addResource(QTextDocument::ImageResource, QUrl(IconUrl(TIcon(i))), IconImage(TIcon(i)));
  for (const char* kind : {"chm", "html", "word", "pdf", "epub", "mobi", "qthelp", "markdown", "code"})
    rvOutput->document()->addResource(QTextDocument::ImageResource, QUrl(KindUrl(QLatin1String(kind))),
                                      XqvBuildKindImage(QLatin1String(kind)));
}

QString TwinGenerator::LogText() const { return rvOutput->toPlainText(); }

// Adds one paragraph at the end of the log and scrolls to it. aHtml has to be escaped by the
// caller.
void TwinGenerator::AppendHtmlBlock(const QString& aHtml, const QTextBlockFormat& aFormat) {
  QTextCursor cursor(rvOutput->document());
  cursor.movePosition(QTextCursor::End);
  // An empty document already has one block, which the first paragraph uses; a new one would leave
  // a blank line at the top. The plain formats keep the last paragraph's indent and style from
  // carrying over.
  if (!rvOutput->document()->isEmpty()) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  cursor.insertHtml(aHtml);
  // The fragment's own paragraph replaces the block's format: set it after.
  cursor.movePosition(QTextCursor::End);
  cursor.setBlockFormat(aFormat);
  if (rvOutput->verticalScrollBar()) rvOutput->verticalScrollBar()->setValue(rvOutput->verticalScrollBar()->maximum());
}

int TwinGenerator::AddCheckPoint(const QString& aName) {
  const int index = FCheckPointCount++;
  AppendHtmlBlock(QStringLiteral("<a name=\"cp%1\" title=\"%2\"></a>").arg(index).arg(aName.toHtmlEscaped()));
  return index;
}

void TwinGenerator::AddHeading(const QString& aText) {
  QTextBlockFormat heading;
  heading.setTopMargin(12);
  heading.setBottomMargin(10);
  AppendHtmlBlock(QStringLiteral("<b style=\"font-size: 11pt\">%1</b>").arg(aText.toHtmlEscaped()), heading);
}

void TwinGenerator::HookLog(TXqvGeneratorAbstract& aGenerator) {
  // OnLog belongs to the base class of the generators, so one not derived from it runs without log
  // lines. The handler calls into this window, which has to outlive the run.
  if (auto* base = dynamic_cast<TXqvGeneratorBase*>(&aGenerator))
    base->OnLog = [this](TXqvObject*, const QString& aText, TXqvGeneratorLogType aType, int anIndent) {
      DoOnGeneratorLog(aText, aType, anIndent);
    };
}

// Writes one message to the log, a paragraph per line, and lets events through. A volatile
// message, such as a progress count, is replaced if the next message is volatile as well; any
// other message leaves it standing and goes below it.
void TwinGenerator::DoOnGeneratorLog(const QString& aText, TXqvGeneratorLogType aLogType, int anIndent) {
  QTextDocument* doc = rvOutput->document();
  if (aLogType == TXqvGeneratorLogType::ltVolatile && FLastVolatileBlock >= 0) {
    QTextBlock block = doc->findBlockByNumber(FLastVolatileBlock);
    if (block.isValid()) {
      QTextCursor cursor(block);
      cursor.select(QTextCursor::BlockUnderCursor);
      // Selecting a block takes in the separator before it, so removing it leaves no blank line.
      // The first block has none, so the separator after it is taken instead, if there is one.
      if (block.blockNumber() == 0) {
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        if (cursor.atEnd() == false) cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
      }
      cursor.removeSelectedText();
    }
  }
  // The mark is good for one message; it is set again at the end if this one is volatile too.
  FLastVolatileBlock = -1;
  QString icon;
  switch (aLogType) {
    case TXqvGeneratorLogType::ltDebug: icon = Img(icDebug); break;
    case TXqvGeneratorLogType::ltInfo: icon = Img(icInfo); break;
    case TXqvGeneratorLogType::ltWarning: icon = Img(icWarning); break;
    case TXqvGeneratorLogType::ltError: icon = Img(icError); break;
    default: break;
  }
  // Each level indents by 20 pixels: level 3 gives 60, and a level of 12 is held at 9 and gives
  // 180. A negative level counts as 0.
  const int level = std::clamp(anIndent, 0, 9);
  const QStringList lines = QString(aText).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    // pre-wrap keeps the runs of blanks that tools use to align their output, which HTML would
    // otherwise fold into one.
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap\">%1</span>").arg(lines[i].toHtmlEscaped());
    if (i == 0 && !icon.isEmpty()) html = icon + QStringLiteral("&nbsp;") + html;
    // The one message that gets a link added; rvOutputJump knows its target by name.
    if (i == 0 && aText.startsWith(QLatin1String(kHtmlHelpMsg), Qt::CaseInsensitive))
      html += QStringLiteral(" ") + Link(QStringLiteral("HTMLHELPWS"), Tr("Download Microsoft's HTML Help Workshop"));
    QTextBlockFormat f;
    f.setLeftMargin(20 * level);
    f.setTopMargin(2);
    f.setBottomMargin(2);
    AppendHtmlBlock(html, f);
  }
  PumpEvents();
  // Blocks count from 0, so with 12 blocks the message just written is block 11.
  if (aLogType == TXqvGeneratorLogType::ltVolatile) FLastVolatileBlock = doc->blockCount() - 1;
}

// Warns when a build names a template that is not installed. An empty name is no error, as the
// build then simply has no template of its own; an empty name in the answer is how the lookup
// reports that nothing was found.
void TwinGenerator::CheckTemplate(const QString& aTemplateName, const QString& aKind) {
  if (aTemplateName.isEmpty() || !XqvTemplates) return;
  if (XqvTemplates->GetTemplateFromName(aTemplateName, aKind).name.isEmpty())
    DoOnGeneratorLog(Fmt(Tr("Template \"%s\" couldn't be found on this system. Using default template instead."),
                         aTemplateName),
                     TXqvGeneratorLogType::ltWarning, 0);
}

// Runs all builds of the list from the top, or leads back to the list when the log is showing. The
// builds run one after the other within this call, and the window's idle state returns only at its
// end, through restore.
void TwinGenerator::btnGenerateClick() {
  ClearLog();
  if (pcGeneration->currentWidget() != tabGeneration) {
    ShowPage(tabGeneration);
    btnGenerate->setEnabled(true);
    return;
  }
  // Has to come before the list is read: the records carry the output path that RunBuild hands to
  // the generator.
  if (!FCurrentBuild.isEmpty()) edOutputChanged(edOutput->text());
  const TXqvBuildInfoArray builds = XqvBuilds->GetBuildList();
  // The page change also labels the second button "Cancel", which is what makes btnCancelClick
  // stop the run.
  ShowPage(tabOutput);
  btnGenerate->setEnabled(false);
  // Disabled builds count as well, since RunBuild moves the bar by one for each build it is given.
  pbCompilation->setRange(0, int(builds.size()));
  pbCompilation->setValue(0);
  pbCompilation->setVisible(true);
  QList<TXqvGenerationSummary> summary;
  rvOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const auto restore = [this] {
    rvOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pbCompilation->setVisible(false);
    btnGenerate->setEnabled(true);
    // From here on the button closes the window instead of stopping a run.
    btnCancel->setText(Tr("Close"));
  };
  try {
    for (const TXqvBuildInfo& b : builds) RunBuild(b, summary);
    WriteSummary(summary);
  } catch (...) {
    // The footer goes back to its idle state before the error is reported.
    restore();
    throw;
  }
  restore();
}

// Runs one build and adds its record to the summary. A disabled build gets a heading and a note in
// the log but no record. An unknown kind throws, which ends the whole batch.
void TwinGenerator::RunBuild(const TXqvBuildInfo& aBuild, QList<TXqvGenerationSummary>& aSummary) {
  const TXqvGeneratorClass* cls = TXqvGeneratorAbstract::GetGeneratorClassFromBuildKind(aBuild.Kind);
  if (!cls) throw Exception(Tr("Invalid generator class"));
  TXqvGenerationSummary record;
  record.CheckPointIndex = AddCheckPoint(aBuild.Name);
  AddHeading(Tr("Generating") + QStringLiteral(": ") + aBuild.Name);
  if (!aBuild.Enabled) {
    DoOnGeneratorLog(Fmt(Tr("Skipping build \"%s\""), aBuild.Name), TXqvGeneratorLogType::ltInfo, 0);
  } else {
    // Frees the generator on each way out, also when Compile throws. If it stayed set,
    // FormCloseQuery and btnCancelClick would take the run as going on and the window could not be
    // closed.
    struct TRelease {
      std::unique_ptr<TXqvGeneratorAbstract>& Generator;
      ~TRelease() { Generator.reset(); }
    } release{FCurrentGenerator};
    FCurrentGenerator = cls->Create();
    TXqvGeneratorAbstract& g = *FCurrentGenerator;
    const QString templateName = XqvBuilds->GetBuildTemplate(aBuild.Id);
    const QString kind = XqvBuilds->GetBuildKind(aBuild.Id);
    const TXqvTemplateInfo tpl = XqvTemplates ? XqvTemplates->GetTemplateFromName(templateName, kind) : TXqvTemplateInfo();
    CheckTemplate(templateName, kind);
    // Before Compile, so that no message of the run is lost; the template warning above is written
    // by this window itself.
    HookLog(g);
    g.SetFileName(XqvBuildsEx->GetValidBuildOutput(aBuild.Id, aBuild.Output));
    if (auto* base = dynamic_cast<TXqvGeneratorBase*>(&g)) base->SetTemplatePath(tpl.folder);
    g.SetAssociatedBuildId(aBuild.Id);
    if (g.Compile()) {
      AppendHtmlBlock(Img(icSuccess) + QStringLiteral("&nbsp;") + Tr("Generation successful").toHtmlEscaped() +
                      QStringLiteral(": ") + Link(g.GetFileName(), g.GetFileName()));
      record.Success = true;
      record.GeneratedFile = g.GetFileName();
    }
    // The record is filled for a failed run too, as the summary shows its error count. The counts
    // are read here, while the generator still exists.
    record.BuildName = aBuild.Name;
    record.Kind = cls->Kind();
    record.LogWarningCount = g.GetGeneratorInfo()->GetLogWarningCount();
    record.LogErrorCount = g.GetGeneratorInfo()->GetLogErrorCount();
    aSummary << record;
  }
  pbCompilation->setValue(pbCompilation->value() + 1);
  PumpEvents();
}

// Writes two paragraphs per record: a shaded table with the build's name and its warning and error
// counts, then a line of links. The counts link to the build's checkpoint, and each link target is
// decoded by rvOutputJump, so a new scheme has to be added in both places.
void TwinGenerator::WriteSummary(const QList<TXqvGenerationSummary>& aSummary) {
  AddHeading(Tr("Summary"));
  for (const TXqvGenerationSummary& r : aSummary) {
    const QString anchor = QStringLiteral("anchor://") + QString::number(r.CheckPointIndex);
    QString right;
    if (r.LogWarningCount > 0)
      right += Img(icWarning) + QStringLiteral(" ") + Link(anchor, QString::number(r.LogWarningCount) + QLatin1Char(' '));
    if (r.LogErrorCount > 0)
      right += Img(icError) + QStringLiteral(" ") + Link(anchor, QString::number(r.LogErrorCount) + QLatin1Char(' '));
    // All four values go in with a single call, so a build name that holds a text like "%1" is not
    // taken for a place marker.
    QString html = QStringLiteral(
                       "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" bgcolor=\"%1\"><tr>"
                       "<td width=\"75%\" valign=\"bottom\">%2 %3</td><td width=\"25%\" align=\"right\" "
                       "valign=\"bottom\">%4</td></tr></table>")
                       .arg(QLatin1String(kInfoTip),
                            XqvBuildKindImage(r.Kind).isNull()
                                ? QString()
                                : QStringLiteral("<img src=\"%1\" width=\"16\" height=\"16\">").arg(KindUrl(r.Kind)),
                            QString(r.BuildName + QLatin1Char(':')).toHtmlEscaped(), right);
    AppendHtmlBlock(html);
    QString line;
    if (!r.Success) {
      line = Img(icError) + QStringLiteral(" ") + Tr("An error occurred while generating the documentation.").toHtmlEscaped() +
             QStringLiteral(" ") + Link(anchor, Tr("See build logs above for details."));
    } else {
      const QString blanks = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
      const QString kind = r.Kind.toLower();
      QString open = r.GeneratedFile;
      if (kind == QLatin1String("html")) open = QStringLiteral("warnhttp://") + r.GeneratedFile;
      if (kind == QLatin1String("qthelp")) open = QStringLiteral("qthelp://") + r.GeneratedFile;
      line = Img(icCopy) + QStringLiteral(" ") + Link(QStringLiteral("copy://") + r.GeneratedFile, Tr("Copy path")) +
             blanks + Img(icFolder) + QStringLiteral(" ") +
             Link(QStringLiteral("folder://") + QFileInfo(r.GeneratedFile).path() + QLatin1Char('/'), Tr("Open location")) +
             blanks + Img(icSuccess) + QStringLiteral(" ") + Link(open, Tr("Open file"));
      if (kind == QLatin1String("html"))
        line += blanks + Img(icServer) + QStringLiteral(" ") +
                Link(QStringLiteral("serve://") + r.GeneratedFile, Tr("Launch web server..."));
    }
    QTextBlockFormat links;
    links.setLeftMargin(22);
    // The same colour as the table above, so that both paragraphs look like one box.
    links.setBackground(QColor(QLatin1String(kInfoTip)));
    links.setLineHeight(120, QTextBlockFormat::ProportionalHeight);
    AppendHtmlBlock(line, links);
  }
  PumpEvents();
}

// Serves the button and the Escape key. While a generator runs under the caption "Cancel" it is
// asked to stop and the window stays open; without a generator the window closes.
void TwinGenerator::btnCancelClick() {
  if (btnCancel->text() != Tr("Close") && FCurrentGenerator) {
    FCurrentGenerator->Cancel();
    return;
  }
  if (FCurrentGenerator) return;  // the run ends first
  done(mrClose);
}

// Generates one kind of documentation directly, with the window showing just the log. Everything
// is prepared here; the run starts in OnAfterShow once the modal window is up, and ShowModal
// returns after it is closed. The result is that of the run, and false if none took place.
bool TwinGenerator::QuickGenerate(const TXqvGeneratorClass* aGeneratorClass, const QString& aTemplatePath) {
  if (!aGeneratorClass) throw Exception(Tr("Invalid generator class passed as parameter to QuickGenerate"));
  std::unique_ptr<TXqvGeneratorAbstract> generator = aGeneratorClass->Create();
  // Checked before the window is touched, so a wrong class leaves its state as it was. The casts
  // further down rely on this check.
  if (!dynamic_cast<TXqvGeneratorBase*>(generator.get()))
    throw Exception(Tr("Invalid generator class passed as parameter to QuickGenerate"));
  FTempBuild.clear();
  const QString kind = aGeneratorClass->Kind();
  FLastVolatileBlock = -1;
  SetLogMode(1);
  FCurrentGenerator = std::move(generator);
  auto* base = dynamic_cast<TXqvGeneratorBase*>(FCurrentGenerator.get());
  HookLog(*base);
  base->SetTemplatePath(aTemplatePath);
  const QString build = XqvBuilds->GetBuildFirstOfKind(kind);
  FQuickBuildName.clear();
  FQuickTemplateName.clear();
  if (!build.isEmpty()) {
    base->SetFileName(XqvBuilds->GetBuildOutput(build));
    FQuickTemplateName = XqvBuilds->GetBuildTemplate(build);
    // A template path given by the caller wins; the build's own template is used only when that
    // path is empty.
    if (base->TemplatePath().isEmpty() && XqvTemplates)
      base->SetTemplatePath(XqvTemplates->GetTemplateFromName(FQuickTemplateName, kind).folder);
    FQuickBuildName = XqvBuilds->GetBuildName(build);
    base->SetAssociatedBuildId(build);
  } else {
    // Without a build of this kind a temporary one is made, so that the generator has a build id
    // to read settings from. Its id in FTempBuild is what makes OnAfterShow delete it after the
    // run.
    FTempBuild = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildKind(FTempBuild, kind);
    XqvBuilds->SetBuildName(FTempBuild, Fmt(Tr("Build %s documentation"), kind));
    XqvBuilds->SetBuildEnabled(FTempBuild, true);
    base->SetFileName(QString());
    base->SetAssociatedBuildId(FTempBuild);
  }
  FQuickRecord = TXqvGenerationSummary();
  FQuickRecord.BuildName = kind;
  FQuickRecord.Kind = kind;
  // Tells FormShow to keep the log and OnAfterShow to start the run.
  FQuickPending = true;
  FLastGenerationResult = false;
  ClearLog();
  ShowModal();
  return FLastGenerationResult;
}

// Does the quick run once the window is visible, so that its log can be watched. The first test
// allows one pass per showing, as FormShow lowers the flag; the second lets an ordinary opening of
// the window pass without a run.
void TwinGenerator::OnAfterShow() {
  if (FAlreadyActivated) return;
  FAlreadyActivated = true;
  if (!FLogMode || !FQuickPending || !FCurrentGenerator) return;
  // Lowered before the run, so that nothing handled while events are pumped can start it again.
  FQuickPending = false;
  const QString kind = FQuickRecord.Kind;
  btnCancel->setText(Tr("Cancel"));
  rvOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Called on both ways out. The temporary build goes only now, after the generator has finished
  // with it, and releasing the generator allows the window to close.
  const auto finish = [this] {
    btnCancel->setText(Tr("Close"));
    rvOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!FTempBuild.isEmpty()) XqvBuilds->DeleteBuild(FTempBuild);
    FTempBuild.clear();
    FCurrentGenerator.reset();
  };
  try {
    FQuickRecord.CheckPointIndex = AddCheckPoint(kind);
    AddHeading(Tr("Generating") + QStringLiteral(": ") + kind);
    if (!FTempBuild.isEmpty()) {
      DoOnGeneratorLog(Tr("No build of this kind in the build list. Using a temporary default build."),
                       TXqvGeneratorLogType::ltWarning, 0);
    } else {
      DoOnGeneratorLog(QStringLiteral("Using first build of kind \"%1\" named \"%2\".").arg(kind, FQuickBuildName),
                       TXqvGeneratorLogType::ltInfo, 0);
      CheckTemplate(FQuickTemplateName, kind);
    }
    FLastGenerationResult = FCurrentGenerator->Compile();
    // Lets the last messages appear and handles clicks made meanwhile, before the results are
    // read.
    PumpEvents();
    FQuickRecord.GeneratedFile = FCurrentGenerator->GetFileName();
    FQuickRecord.Success = FLastGenerationResult;
    FQuickRecord.LogWarningCount = FCurrentGenerator->GetGeneratorInfo()->GetLogWarningCount();
    FQuickRecord.LogErrorCount = FCurrentGenerator->GetGeneratorInfo()->GetLogErrorCount();
    WriteSummary({FQuickRecord});
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// ---- links of the log

void TwinGenerator::ShowError(const QString& aText) {
  if (auto svc = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>())
    svc->NotifyUser(aText, mtError, {mbOK}, -1);
}

void TwinGenerator::OpenWithShell(const QString& aTarget) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(aTarget));
}

void TwinGenerator::LaunchWebServer(const QString& aPath) {
  auto server = xqv::di::GlobalContainer().TryResolve<IXqvCliFormHttpServer>();
  if (!server) return;
  int port = 8080;
  // The port comes from the user's settings, with 8080 when the settings service or the value is
  // missing.
  if (auto settings = xqv::di::GlobalContainer().TryResolve<IXqvServiceSettings>())
    port = settings->GetSettingValueAsInteger(QStringLiteral("General"), QStringLiteral("HttpServerPort"), 8080);
  server->LaunchServer(aPath, port, true);
}

// Acts on a link of the log by the scheme its target starts with. A target without a known scheme
// is taken as a file path, which is opened if it exists and reported if not.
void TwinGenerator::rvOutputJump(const QString& aTarget) {
  const auto rest = [&aTarget](const char* aScheme) -> std::optional<QString> {
    const QLatin1String scheme(aScheme);
    if (aTarget.startsWith(scheme, Qt::CaseInsensitive)) return aTarget.mid(scheme.size());
    return std::nullopt;
  };
  if (aTarget == QLatin1String("HTMLHELPWS")) {
    QDesktopServices::openUrl(QUrl(QLatin1String(kHtmlHelpUrl)));
  } else if (const auto n = rest("anchor://")) {
    rvOutput->scrollToAnchor(QStringLiteral("cp") + QString::number(n->toInt()));
  } else if (const auto path = rest("copy://")) {
    QApplication::clipboard()->setText(*path);
  } else if (const auto folder = rest("folder://")) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(*folder));
  } else if (const auto file = rest("qthelp://")) {
    const auto options = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>();
    if (!XqvStartQtAssistant(*file, options ? options->GetQtCompilerUserPath() : QString()))
      ShowError(Tr("QtHelp's assistant program can't be found on this system. Make sure that the QtHelp generator "
                   "path is correctly setup in the options dialog."));
  } else if (const auto served = rest("serve://")) {
    LaunchWebServer(*served);
  } else if (const auto warned = rest("warnhttp://")) {
    auto settings = xqv::di::GlobalContainer().TryResolve<IXqvServiceSettings>();
    // Warns unless the user has switched the warning off; without the settings service it warns.
    const bool warn = !settings || settings->GetSettingValueAsBool(QStringLiteral("General"), QStringLiteral("ShowHttpServerWarn"), true);
    // With the warning off there is no dialog, the cast gives null and the file is opened
    // directly. In the dialog, Yes starts the web server and any other answer opens the file.
    auto dialog = warn ? xqv::di::GlobalContainer().TryResolve<IXqvCliDialogHttpServerWarning>() : nullptr;
    auto* form = dynamic_cast<IXqvForm*>(dialog.get());
    if (form && form->ShowModal() == mrYes)
      LaunchWebServer(*warned);
    else
      OpenWithShell(*warned);
  } else if (QFileInfo::exists(aTarget)) {
    OpenWithShell(aTarget);
  } else {
    ShowError(Fmt(Tr("File \"%s\" doesn't exist"), aTarget));
  }
}

// ---- the build tags dialog

TwinManageBuildTags::TwinManageBuildTags(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winManageBuildTags"));
  setWindowTitle(Tr("Manage build tags"));
  resize(380, 420);
  TXqvHeaderPanel header;
  QVBoxLayout* outer = XqvHeaderedLayout(this, Tr("Insert / Delete build tags"),
                                         Tr("Create new tags for conditional generation or delete existing tags."),
                                         kTagsHeaderImage, header);
  auto* root = new QVBoxLayout;
  root->setContentsMargins(9, 9, 9, 9);
  outer->addLayout(root, 1);
  auto* listHeader = new QHBoxLayout;
  listHeader->addWidget(new QLabel(Tr("Tag list :"), this));
  listHeader->addStretch();
  lblDeleteTag = new QLabel(QStringLiteral("<a href=\"delete\">%1</a>").arg(Tr("Delete tag")), this);
  lblDeleteTag->setObjectName(QStringLiteral("lblDeleteTag"));
  connect(lblDeleteTag, &QLabel::linkActivated, this, [this] { DeleteSelectedTag(); });
  listHeader->addWidget(lblDeleteTag);
  root->addLayout(listHeader);
  lbTags = new QListWidget(this);
  lbTags->setObjectName(QStringLiteral("lbTags"));
  lbTags->setSortingEnabled(true);
  root->addWidget(lbTags, 1);
  auto* addRow = new QHBoxLayout;
  addRow->addWidget(new QLabel(Tr("Add a tag :"), this));
  edAddTag = new QLineEdit(this);
  edAddTag->setObjectName(QStringLiteral("edAddTag"));
  addRow->addWidget(edAddTag, 1);
  auto* add = new QPushButton(Tr("Add"), this);
  add->setAutoDefault(false);
  addRow->addWidget(add);
  root->addLayout(addRow);
  connect(add, &QPushButton::clicked, this, [this] { AddTagFromField(); });
  // editingFinished comes on Enter and when the focus leaves the field. The modified flag keeps an
  // untouched text from being added when the user merely passes through.
  connect(edAddTag, &QLineEdit::editingFinished, this, [this] {
    if (edAddTag->isModified()) AddTagFromField();
  });
  const TXqvFooterPanel footer =
      XqvAddFooterPanel(this, outer, {{"btnOK", Tr("OK"), mrOk, false}, {"btnCancel", Tr("Cancel"), mrCancel, false}});
  btnOK = footer.Buttons.at(0);
  btnCancel = footer.Buttons.at(1);
  // Enter in the add field adds; it does not close the dialog.
  btnOK->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
}

void TwinManageBuildTags::FormShow() {
  if (XqvUI) XqvUI->SaveCurrentFrame();
  lbTags->clear();
  edAddTag->clear();
  // Read at each showing, which also drops what an earlier, cancelled showing had left in the
  // list.
  if (XqvTags) lbTags->addItems(XqvTags->GetTagListCustom());
}

void TwinManageBuildTags::AddTagFromField() {
  const QString name = edAddTag->text().trimmed();
  if (!name.isEmpty()) lbTags->addItem(name);
  // Marks the text as dealt with for the handler of editingFinished; selecting it lets the next
  // name be typed over it.
  edAddTag->setModified(false);
  edAddTag->selectAll();
}

void TwinManageBuildTags::DeleteSelectedTag() {
  QListWidgetItem* item = lbTags->currentItem();
  // A list can have a current row that is not selected; deleting it would remove a tag the user
  // doesn't see as chosen.
  if (!item || !item->isSelected()) {
    if (auto svc = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>())
      svc->NotifyUser(Tr("No tag selected. Select a tag to be deleted."), mtError, {mbOK}, -1);
    return;
  }
  // takeItem removes the row without freeing it and hands it to the caller, hence the delete.
  delete lbTags->takeItem(lbTags->row(item));
}

QStringList TwinManageBuildTags::ListedTags() const {
  QStringList tags;
  for (int i = 0; i < lbTags->count(); ++i) tags << lbTags->item(i)->text();
  return tags;
}

void TwinManageBuildTags::done(int aResult) {
  // Kept before the base closes the dialog, because FormCloseQuery needs to know whether OK was
  // pressed.
  FClosingResult = aResult;
  TXqvForm::done(aResult);
}

// On OK, brings the project's custom tags in line with the list. With the tags a and b stored and
// a and c listed, a and c are passed to CreateTag and b is deleted. It never refuses the close.
bool TwinManageBuildTags::FormCloseQuery() {
  if (FClosingResult != mrOk || !XqvTags) return true;
  const QStringList listed = ListedTags();
  for (const QString& tag : listed) XqvTags->CreateTag(tag);
  // Compared without regard to case, so a tag listed as "Draft" keeps a stored "draft" from being
  // deleted.
  for (const QString& tag : XqvTags->GetTagListCustom())
    if (!listed.contains(tag, Qt::CaseInsensitive)) XqvTags->DeleteCustomTag(tag);
  return true;
}

void RegisterFormGenerate(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormGenerate, TwinGenerator>(aContainer);
}

void RegisterFormManageBuildTags(xqv::di::Container& aContainer) {
  // Transient gives each request a new dialog, so no list or closing result is carried over from
  // an earlier use.
  XqvRegisterForm<IXqvCliFormManageBuildTags, TwinManageBuildTags>(aContainer, xqv::di::Lifetime::Transient);
}
