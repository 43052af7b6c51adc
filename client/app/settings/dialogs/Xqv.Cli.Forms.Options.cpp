/*
 * Edits the program's global settings in a tabbed dialog and stores what the controls hold when it
 * ends with mrOk. FormCreate resolves the services and builds the tabs; FormShow fills the
 * controls from the stored settings, and FormCloseQuery calls WriteAll if the result kept by
 * done() is mrOk. The commands of the Reset menu ask first, then change the stored settings
 * directly and end the dialog with mrCancel, so that the old values in the controls are not
 * written back. The services may be null, and the code that needs one tests it first.
 */
#include "Xqv.Cli.Forms.Options.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <limits>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Cli.Services.OpenAiSettings.h"
#include "Xqv.Cli.Forms.Options.Footer.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_UI.h"

namespace {

// Section names in the settings service. The loaders, WriteAll and the resets that clear a section
// have to use the same name, or a reset would miss the stored values.
const QString kGeneral = QStringLiteral("General");
const QString kImporters = QStringLiteral("Importers");
const QString kScriptEditor = QStringLiteral("ScriptEditor");
const QString kSyntaxHighlighters = QStringLiteral("SyntaxHighlighters");
// Dark mode is stored as a skin name, not as a flag: WriteAll puts one of these two into "Skin" of
// the General section.
const QString kSkinBlack = QStringLiteral("Office2019Black");
const QString kSkinColorful = QStringLiteral("Office2019Colorful");
// Takes the place of a port that is not stored, is no number or lies outside 1..65535.
constexpr int kDefaultPort = 8080;
constexpr int kCategoryTag = -99;

// The compiler download links: the Debian pages of the tools used here.
const QString kDownloadChm = QStringLiteral("https://packages.debian.org/bookworm/fp-utils");
const QString kDownloadKindle = QStringLiteral("https://packages.debian.org/bookworm/calibre");
const QString kDownloadQtHelp = QStringLiteral("https://packages.debian.org/bookworm/qt6-documentation-tools");

// The lists the resets name.
const char* const kListHistory = "Recent projects; Recent folders; Recent HTTP server URLs";
// Plain text here, translated with XqvTr where it is used: these constants are initialised before
// any translator can be installed. Within a list the parts are separated by "; ", the separator
// with which actnResetAllExecute joins the lists, so its question reads as one long list.
const char* const kListForms = "Position of Forms and Panels; Toolbar customization";
const char* const kListGeneral = "General settings";
const char* const kListImporters = "Importers";
const char* const kListCompilers = "Compilers";
const char* const kListCustomPaths = "Custom paths";
const char* const kListShortcuts = "Keyboard shortcuts";
const char* const kListScriptEditor = "Script editor";
const char* const kListSyntaxHighlighter = "Syntax highlighter";

// One row of the shortcuts grid. Id is the row's name and also the key given to GetShortCutFor,
// GetDefaultShortCutFor and SetShortCutFor, so changing its spelling would ask for a different
// shortcut. Caption is only shown, and translated on the way.
struct TShortcutRowDef {
  const char* Category;  // non-null starts a category
  const char* Caption;
  const char* Id;
};
// LoadShortcuts walks this in order, and a row without a category joins the last one named above
// it: "Zoom minus" and "Reset zoom" fall under "Zoom". The first entry therefore has to name a
// category, and an entry put between two others joins the group it stands in.
constexpr TShortcutRowDef kShortcutRows[] = {
    {"Focus panels", "Focus table of contents", "FocusPanelToc"},
    {nullptr, "Focus topic editor", "FocusPanelEditor"},
    {nullptr, "Focus library", "FocusPanelLibrary"},
    {nullptr, "Focus keywords", "FocusPanelKeywords"},
    {nullptr, "Focus find results", "FocusPanelFindResuls"},
    {nullptr, "Focus topic properties", "FocusPanelTopicProperties"},
    {"Style", "Apply the Normal style", "StyleNormal"},
    {nullptr, "Promote paragraph", "StylePromotePara"},
    {nullptr, "Demote paragraph", "StyleDemotePara"},
    {nullptr, "Apply the Heading 1 style", "StyleHeading1"},
    {nullptr, "Apply the Heading 2 style", "StyleHeading2"},
    {nullptr, "Apply the Heading 3 style", "StyleHeading3"},
    {"Zoom", "Zoom plus", "ZoomPlus"},
    {nullptr, "Zoom minus", "ZoomMinus"},
    {nullptr, "Reset zoom", "ZoomReset"},
};

// Decides three things for a setting: the control that edits it, the type it is read and stored
// as, and for FontSize the limits 5 to 72. Apart from those limits FontSize is treated like Int.
enum class TSeKind { Bool, Int, FontSize, Font };
// One script editor setting. Key is its name in the ScriptEditor section and also the name under
// which the editor support is asked for the default, so both sides have to know the same spelling.
struct TScriptEditorDef {
  const char* Category;
  const char* Caption;
  const char* Key;
  TSeKind Kind;
  bool PairedWithNext;  // the next key shares this grid line
};
// A paired entry uses up the one after it: "SmartTabs" has true and shares its line with
// "SmartTabDelete". The last entry must not be paired, because the builder would read past the
// end, and both halves belong in one category, since only the first half's Category is looked at.
// New categories appear in the order in which they first come up here.
constexpr TScriptEditorDef kScriptEditorRows[] = {
    {"Bookmarks", "Visible", "BookmarksVisible", TSeKind::Bool, false},
    {"Bookmarks", "Enable", "BookmarksEnable", TSeKind::Bool, false},
    {"Fonts", "Editor font name", "EditorFontName", TSeKind::Font, true},
    {"Fonts", "Editor font size", "EditorFontSize", TSeKind::FontSize, false},
    {"Fonts", "Gutter font name", "GutterFontName", TSeKind::Font, true},
    {"Fonts", "Gutter font size", "GutterFontSize", TSeKind::FontSize, false},
    {"Fonts", "Show font ligatures", "ShowFontLigatures", TSeKind::Bool, false},
    {"Gutter", "Autosize", "GutterAutoSize", TSeKind::Bool, false},
    {"Gutter", "Show leading zeros", "GutterShowLeasingZeros", TSeKind::Bool, false},
    {"Gutter", "Start at zero", "GutterStartAtZero", TSeKind::Bool, false},
    {"Gutter", "Show line numbers", "GutterShowLineNumbers", TSeKind::Bool, false},
    {"Gutter", "Use gutter font", "GutterUseFont", TSeKind::Bool, false},
    {"Gutter", "Visible", "GutterVisible", TSeKind::Bool, false},
    {"Right Margin", "Position", "RightMarginPos", TSeKind::Int, false},
    {"Spacing", "Extra line spacing", "SpacingExtraLine", TSeKind::Int, false},
    {"Spacing", "Tab width", "TabWidth", TSeKind::Int, false},
    {"Options", "Auto close after successful run", "AutoClose", TSeKind::Bool, false},
    {"Options", "Auto indent", "AutoIndent", TSeKind::Bool, false},
    {"Options", "Brackets highlight", "BracketsHighlight", TSeKind::Bool, false},
    {"Options", "Complete brackets", "CompleteBrackets", TSeKind::Bool, true},
    {"Options", "Complete quotes", "CompleteQuotes", TSeKind::Bool, false},
    {"Options", "Enhanced Home key", "EnhancedHomeKey", TSeKind::Bool, true},
    {"Options", "Enhanced End key", "EnhancedEndKey", TSeKind::Bool, false},
    {"Options", "Right mouse moves cursor", "RightMouseMoves", TSeKind::Bool, false},
    {"Options", "Show special chars", "ShowSpecialChars", TSeKind::Bool, false},
    {"Options", "Smart tabs", "SmartTabs", TSeKind::Bool, true},
    {"Options", "Smart tab delete", "SmartTabDelete", TSeKind::Bool, false},
    {"Options", "Tab indent", "TabIndent", TSeKind::Bool, false},
    {"Options", "Tabs to spaces", "TabsToSpace", TSeKind::Bool, false},
    {"Options", "Trim trailing spaces", "TrimTrailingSpaces", TSeKind::Bool, false},
    {"Options", "Word wrap", "WordWrap", TSeKind::Bool, false},
};

// The model list asks for its entries each time it opens.
class TXqvModelCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> OnInitPopup;
  void showPopup() override {
    // Runs before the base class opens the list, so the entries it puts in are the ones the user
    // sees. The popup waits until the callback returns.
    if (OnInitPopup) OnInitPopup();
    QComboBox::showPopup();
  }
};

// Several languages write their own name in lower case, which looks out of place at the start of a
// list entry: "español" becomes "Español". The test for empty text guards the access to the first
// character.
QString UpperFirst(QString aText) {
  if (!aText.isEmpty()) aText[0] = aText[0].toUpper();
  return aText;
}

QLabel* LinkLabel(QWidget* aParent, const QString& aName, const QString& aCaption) {
  // The "#" target leads nowhere; it only makes the text a link, so that linkActivated fires and
  // the caller decides what happens. Escaping keeps a "<" or "&" in a translated caption from
  // being read as markup.
  auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(aCaption.toHtmlEscaped()), aParent);
  label->setObjectName(aName);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

// A path edit with its browse button beside it.
QLineEdit* BrowseEdit(QWidget* aParent, const QString& aName, QGridLayout* aGrid, int aRow,
                      const std::function<void()>& aBrowse) {
  // Fills one grid row: the edit spans columns 0 and 1, the button takes column 2. Counting the
  // rows is left to the caller.
  auto* edit = new QLineEdit(aParent);
  edit->setObjectName(aName);
  auto* button = new QToolButton(aParent);
  button->setObjectName(aName + QStringLiteral("Browse"));
  button->setText(QStringLiteral("..."));
  button->setToolTip(XqvTr("Browse"));
  // aParent is the context object, so the connection ends when the page is destroyed and aBrowse
  // is not called after that.
  QObject::connect(button, &QToolButton::clicked, aParent, aBrowse);
  aGrid->addWidget(edit, aRow, 0, 1, 2);
  aGrid->addWidget(button, aRow, 2);
  return edit;
}

QWidget* TabPage(QTabWidget* aTabs, const QString& aName, const QString& aCaption) {
  auto* page = new QWidget(aTabs);
  page->setObjectName(aName);
  aTabs->addTab(page, aCaption);
  return page;
}

QFrame* Separator(QWidget* aParent, const QString& aName) { return XqvHorizontalRule(aParent, aName); }

}  // namespace

// Ties one custom folder's edit to its getter and setter in the settings object. LoadCustomPaths
// and the Reset links go through these rows, whereas WriteAll names the edits one by one: a folder
// added to BuildCustomPathsTab needs its own line there too, or OK would not store it.
struct TwinOptions::TPathRow {
  QString Id;
  QLineEdit* Edit = nullptr;
  std::function<QString()> Get;
  std::function<void(const QString&)> Set;
};

// Hides where a script editor value lives, in a grid row or in a control of its own on a paired
// line, so that loading and writing can treat both alike. Get and Set hold plain pointers to that
// row or control, which must therefore stay in place as long as the cell exists.
struct TwinOptions::TScriptEditorCell {
  QString Key;
  TSeKind Kind = TSeKind::Bool;
  std::function<QVariant()> Get;
  std::function<void(const QVariant&)> Set;
};

TwinOptions::TwinOptions(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winOptions"));
  setWindowTitle(XqvTr("Scrivane Options"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // A starting size; FormCreate enlarges it where the tabs need more room.
  resize(684, 569);
  FormCreate();
}

// Defined here and not in the header, because the row and cell structs the dialog owns are
// complete types only from this point on.
TwinOptions::~TwinOptions() = default;

// The services come first, since BuildCustomPathsTab binds its rows to the settings object as it
// is at that moment; resolved later, it would leave them with a null pointer. The tabs are built
// without values, which FormShow supplies.
void TwinOptions::FormCreate() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcLocalization = c.TryResolve<IXqvCliServiceLocalization>();
  FSvcSettings = c.TryResolve<IXqvServiceSettings>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Scrivane options and settings"),
                                        XqvTr("Specify global options for the Scrivane application."), 8, header);
  lblTitle = header.Title;
  lblSubTitle = header.Subtitle;
  imgHeader = header.Image;

  lytMain = new QTabWidget(this);
  lytMain->setObjectName(QStringLiteral("lytMain"));
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(8, 8, 8, 8);
  bodyLayout->addWidget(lytMain);
  root->addWidget(body, 1);
  // The order of these calls is the order of the tabs; FormShow selects the first.
  BuildGeneralTab();
  BuildImportersTab();
  BuildCompilersTab();
  BuildCustomPathsTab();
  BuildShortcutsTab();
  BuildScriptEditorTab();
  BuildSyntaxHighlighterTab();
  BuildAiTab();

  root->addWidget(XqvHorizontalRule(this, QStringLiteral("bvlSeparBottom")));
  const TXqvOptionsFooter footer = XqvOptionsFooter(this);
  btnReset = new QToolButton(footer.Panel);
  btnReset->setObjectName(QStringLiteral("btnReset"));
  btnReset->setText(XqvTr("Reset"));
  btnReset->setPopupMode(QToolButton::InstantPopup);
  btnReset->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnReset->setMinimumWidth(115);
  // Creates popupReset and its actions, so it has to run before setMenu. The script editor's
  // action must also exist before LoadScriptEditor, which enables or disables it.
  BuildResetMenu();
  btnReset->setMenu(popupReset);
  // Index 0 lies before the stretch that XqvOptionsFooter added, which puts Reset at the left
  // edge, away from OK and Cancel.
  footer.Layout->insertWidget(0, btnReset);
  btnOK = footer.OK;
  btnCancel = footer.Cancel;
  root->addWidget(footer.Panel);
  // Every tab shows its caption whole, with no scroll arrows: the dialog
  // is never narrower than its tab row (the layout's minimum, which holds
  // every tab's labels too).
  lytMain->setUsesScrollButtons(false);
  lytMain->setElideMode(Qt::ElideNone);
  // The minimum is known only now that the tabs are filled. expandedTo takes the larger value in
  // each direction: 684 x 569 with a minimum of 720 x 500 gives 720 x 569.
  resize(size().expandedTo(minimumSizeHint()));
}

// ---- building the tabs ------------------------------------------------------

void TwinOptions::BuildGeneralTab() {
  QWidget* page = TabPage(lytMain, QStringLiteral("lytGeneralSettings"), XqvTr("General Settings"));
  auto* layout = new QVBoxLayout(page);
  auto* languageRow = new QHBoxLayout();
  auto* lblLanguages = new QLabel(XqvTr("Application language :"), page);
  lblLanguages->setObjectName(QStringLiteral("lblLanguages"));
  cmbLanguages = new QComboBox(page);
  cmbLanguages->setObjectName(QStringLiteral("cmbLanguages"));
  cmbLanguages->setEditable(false);
  lblLanguages->setBuddy(cmbLanguages);
  languageRow->addWidget(lblLanguages);
  languageRow->addWidget(cmbLanguages, 1);
  layout->addLayout(languageRow);
  layout->addWidget(Separator(page, QStringLiteral("sepLanguage")));
  // aBox refers to the member itself, so one call creates the box, names it and keeps it where
  // LoadGeneralSettings and WriteAll look for it. The boxes stand on the page in the order of the
  // calls.
  auto check = [&](QCheckBox*& aBox, const char* aName, const char* aCaption) {
    aBox = new QCheckBox(XqvTr(aCaption), page);
    aBox->setObjectName(QLatin1String(aName));
    layout->addWidget(aBox);
  };
  check(cbDarkMode, "cbDarkMode", "Enable dark mode");
  cbDarkMode->setToolTip(XqvTr(
      "Enable dark mode for a darker, eye-friendly interface that's easier on your eyes in low-light environments"));
  layout->addWidget(Separator(page, QStringLiteral("sepDarkMode")));
  check(cbShowRss, "cbShowRss", "Load and display RSS news in the welcome page (may trigger firewall warning)");
  check(cbShowRuler, "cbShowRuler", "Show the ruler in the topic editor");
  check(cbShowBreadCrumb, "cbShowBreadCrumb", "Show the navigation bar with breadcrumb editor");
  check(cbAutoHideScrollBars, "cbAutoHideScrollBars", "Automatically hide scroll bars");
  check(cbSmallerLibItems, "cbSmallerLibItems", "Smaller library items");
  layout->addWidget(Separator(page, QStringLiteral("sepPort")));
  auto* portRow = new QHBoxLayout();
  auto* lblPort = new QLabel(XqvTr("Default HTTP server port:"), page);
  lblPort->setObjectName(QStringLiteral("lblHttpServerPort"));
  edHttpServerPort = new QSpinBox(page);
  edHttpServerPort->setObjectName(QStringLiteral("edHttpServerPort"));
  // A port outside 1..65535 would wrap when the server binds it.
  edHttpServerPort->setRange(1, 65535);
  lblPort->setBuddy(edHttpServerPort);
  portRow->addWidget(lblPort);
  portRow->addWidget(edHttpServerPort);
  portRow->addStretch(1);
  layout->addLayout(portRow);
  layout->addWidget(Separator(page, QStringLiteral("sepPassPhrase")));
  auto* phraseRow = new QHBoxLayout();
  auto* lblPassPhrase = new QLabel(XqvTr("Pass phrase of stored passwords:"), page);
  lblPassPhrase->setObjectName(QStringLiteral("lblPassPhrase"));
  edPassPhrase = new QLineEdit(page);
  edPassPhrase->setObjectName(QStringLiteral("edPassPhrase"));
  edPassPhrase->setEchoMode(QLineEdit::Password);
  // Seen while the edit is empty, which is the case in which the built-in pass phrase applies.
  // LoadPassPhrase puts another text here when the stored phrase cannot be read.
  edPassPhrase->setPlaceholderText(XqvTr("Built-in pass phrase"));
  lblPassPhrase->setBuddy(edPassPhrase);
  phraseRow->addWidget(lblPassPhrase);
  phraseRow->addWidget(edPassPhrase, 1);
  layout->addLayout(phraseRow);
  auto* lblPassPhraseNote = new QLabel(
      XqvTr("The passwords a project keeps (document encryption and signing, build actions) are enciphered with "
            "this pass phrase and can be read by anyone who knows it. Left empty, the pass phrase built into "
            "Scrivane is used, which protects them from nobody who has Scrivane. A team sets the same pass phrase "
            "on every computer that opens its shared projects; passwords stored with another pass phrase must be "
            "entered again."),
      page);
  lblPassPhraseNote->setObjectName(QStringLiteral("lblPassPhraseNote"));
  lblPassPhraseNote->setWordWrap(true);
  layout->addWidget(lblPassPhraseNote);
  layout->addStretch(1);
}

void TwinOptions::BuildImportersTab() {
  QWidget* page = TabPage(lytMain, QStringLiteral("lytImporters"), XqvTr("Importers"));
  auto* layout = new QVBoxLayout(page);
  cbUseBuiltInChmDecompiler = new QCheckBox(XqvTr("Use built-in CHM decompiler"), page);
  cbUseBuiltInChmDecompiler->setObjectName(QStringLiteral("cbUseBuiltInChmDecompiler"));
  layout->addWidget(cbUseBuiltInChmDecompiler);
  layout->addStretch(1);
}

void TwinOptions::BuildCompilersTab() {
  QWidget* page = TabPage(lytMain, QStringLiteral("lytCompilers"), XqvTr("Compilers"));
  auto* grid = new QGridLayout(page);
  grid->setColumnStretch(0, 1);
  int row = 0;
  // A compiler takes two grid rows, the caption with its download link and below it the edit with
  // its browse button. row is raised after both, so the next call starts on a free row.
  auto compiler = [&](QLineEdit*& aEdit, const char* aName, const char* aCaption, const char* aLinkName,
                      std::function<void()> aBrowse, std::function<void()> aDownload) {
    auto* label = new QLabel(XqvTr(aCaption), page);
    // mid(2) drops the "ed" of the edit's name: "edQtHelpPath" gives the label "lblQtHelpPath".
    label->setObjectName(QStringLiteral("lbl") + QLatin1String(aName).mid(2));
    QLabel* link = LinkLabel(page, QLatin1String(aLinkName), XqvTr("Download"));
    connect(link, &QLabel::linkActivated, this, [aDownload](const QString&) { aDownload(); });
    grid->addWidget(label, row, 0);
    grid->addWidget(link, row, 1, 1, 2, Qt::AlignRight);
    ++row;
    aEdit = BrowseEdit(page, QLatin1String(aName), grid, row++, aBrowse);
    label->setBuddy(aEdit);
  };
  compiler(edChmCompilerPath, "edChmCompilerPath", "CHM compiler (chmcmd) :", "lytDownloadHhc",
           [this] { edChmCompilerPathPropertiesButtonClick(); }, [this] { lytDownloadHhcCaptionClick(); });
  compiler(edKindleGenPath, "edKindleGenPath", "Kindle converter :", "lytDownloadKindleGen",
           [this] { edKindleGenPathPropertiesButtonClick(); }, [this] { lytDownloadKindleGenCaptionClick(); });
  compiler(edQtHelpPath, "edQtHelpPath", "QtHelp Generator (qhelpgenerator) :", "lytDownloadQtHelp",
           [this] { edQtHelpPathPropertiesButtonClick(); }, [this] { lytDownloadQtHelpCaptionClick(); });
  // Three compilers with two rows each leave row at 6, an empty row that takes the spare height
  // and keeps the others together at the top.
  grid->setRowStretch(row, 1);
}

void TwinOptions::BuildCustomPathsTab() {
  QWidget* page = TabPage(lytMain, QStringLiteral("lytCustomPaths"), XqvTr("Custom paths"));
  auto* grid = new QGridLayout(page);
  grid->setColumnStretch(0, 1);
  grid->setVerticalSpacing(2);
  int row = 0;
  // Copied as a plain pointer into the lambdas of the rows. FOptionsSettings is a member and holds
  // the object while the dialog, and with it the rows, exists.
  IXqvCliOptionsSettings* o = FOptionsSettings.get();
  // The getter and setter come as member function pointers, so one lambda serves all nine folders.
  // isBackup only chooses which click handler the browse button calls.
  auto path = [&](QLineEdit*& aEdit, const char* aId, const char* aCaption, QString (IXqvCliOptionsSettings::*aGet)(),
                  void (IXqvCliOptionsSettings::*aSet)(const QString&), bool isBackup) {
    auto r = std::make_unique<TPathRow>();
    r->Id = QLatin1String(aId);
    auto* label = new QLabel(XqvTr(aCaption), page);
    label->setObjectName(QStringLiteral("lblPath") + r->Id);
    QLabel* link = LinkLabel(page, QStringLiteral("lblResetPath") + r->Id, XqvTr("Reset"));
    grid->addWidget(label, row, 0);
    grid->addWidget(link, row, 1, 1, 2, Qt::AlignRight);
    ++row;
    // The browse lambda is made before the edit exists, so it cannot hold the edit's pointer yet.
    // It keeps the address of the member instead, which stays valid after this call and is read at
    // the click.
    QLineEdit** slot = &aEdit;
    aEdit = BrowseEdit(page, QStringLiteral("edPath") + r->Id, grid, row++, [this, slot, isBackup] {
      if (isBackup)
        edPathBackupPropertiesButtonClick();
      else
        edPathOutputPropertiesButtonClick(*slot);
    });
    label->setBuddy(aEdit);
    // The edit exists by now, so the link can hold its pointer directly; lblResetPathCaptionClick
    // finds the row by it.
    QLineEdit* edit = aEdit;
    connect(link, &QLabel::linkActivated, this, [this, edit](const QString&) { lblResetPathCaptionClick(edit); });
    r->Edit = aEdit;
    // Without a settings object the path reads as empty, and Set below does nothing.
    r->Get = [o, aGet] { return o ? (o->*aGet)() : QString(); };
    r->Set = [o, aSet](const QString& v) {
      if (o) (o->*aSet)(v);
    };
    FPathRows.push_back(std::move(r));
  };
  using O = IXqvCliOptionsSettings;
  path(edPathOutput, "Output", "Default output path :", &O::GetOutputUserPath, &O::SetOutputUserPath, false);
  path(edPathBackup, "Backup", "Backup path :", &O::GetBackupUserPath, &O::SetBackupUserPath, true);
  path(edPathDictionaries, "Dictionaries", "Dictionaries path :", &O::GetDictionariesUserPath,
       &O::SetDictionariesUserPath, false);
  path(edPathProjects, "Projects", "Projects path :", &O::GetProjectsUserPath, &O::SetProjectsUserPath, false);
  path(edPathStarterKits, "StarterKits", "Starter kits path :", &O::GetStarterKitsUserPath,
       &O::SetStarterKitsUserPath, false);
  path(edPathScripts, "Scripts", "Scripts path :", &O::GetScriptsUserPath, &O::SetScriptsUserPath, false);
  path(edPathStyles, "Styles", "Styles path :", &O::GetStylesUserPath, &O::SetStylesUserPath, false);
  path(edPathSyntaxHighlighters, "SyntaxHighlighters", "Syntax highlighters path :",
       &O::GetSyntaxHighlightersUserPath, &O::SetSyntaxHighlightersUserPath, false);
  path(edPathTemplates, "Templates", "Templates path :", &O::GetTemplatesUserPath, &O::SetTemplatesUserPath, false);
  grid->setRowStretch(row, 1);
}

void TwinOptions::BuildShortcutsTab() {
  QWidget* page = TabPage(lytMain, QStringLiteral("lytKeyboardShortcuts"), XqvTr("Keyboard shortcuts"));
  auto* layout = new QVBoxLayout(page);
  auto* caption = new QLabel(XqvTr("Customize keyboard shortcuts:"), page);
  caption->setObjectName(QStringLiteral("lblShortcuts"));
  layout->addWidget(caption);
  grdShortcuts = new TXqvVerticalGrid(page);
  grdShortcuts->setObjectName(QStringLiteral("grdShortcuts"));
  grdShortcuts->SetRowHeaderWidth(260, 100);
  grdShortcuts->SetCaptionsFit(true);
  layout->addWidget(grdShortcuts, 1);
  // The grid is still empty here; LoadShortcuts makes the rows. A double click does what the Edit
  // button of the focused row does.
  connect(grdShortcuts, &QTreeWidget::itemDoubleClicked, this, [this] { grdShortcutsDblClick(); });
}

void TwinOptions::BuildScriptEditorTab() {
  // Turns kScriptEditorRows into grid lines and adds one cell to FScriptEditorCells for each
  // setting, so a paired line gives two cells. Loading, writing and the access by key use only the
  // cells, not the grid.
  QWidget* page = TabPage(lytMain, QStringLiteral("lytScriptEditor"), XqvTr("Script Editor"));
  auto* layout = new QVBoxLayout(page);
  grdScriptEditor = new TXqvVerticalGrid(page);
  grdScriptEditor->setObjectName(QStringLiteral("grdScriptEditor"));
  grdScriptEditor->SetRowHeaderWidth(200, 100);
  grdScriptEditor->SetCaptionsFit(true);
  layout->addWidget(grdScriptEditor, 1);

  const QStringList families = QFontDatabase::families();
  QHash<QString, TXqvVerticalGridRow*> categories;
  // Creates a category when its name first comes up and returns the same row after that, so the
  // entries of one category end up together. The object name loses its spaces: "Right Margin"
  // becomes "catRightMargin".
  auto category = [&](const char* aName) {
    const QString name = QLatin1String(aName);
    if (!categories.contains(name))
      categories.insert(name, grdScriptEditor->AddCategory(QStringLiteral("cat") + QString(name).remove(QLatin1Char(' ')),
                                                            XqvTr(aName)));
    return categories.value(name);
  };
  // An editor of its own for the second half of a paired line.
  auto pairedEditor = [&](const TScriptEditorDef& aDef, QWidget* aParent, TScriptEditorCell& aCell) -> QWidget* {
    // Serves both halves of a line. Besides making the control it binds the cell's Get and Set to
    // it, converting to and from QVariant by kind; a cell without this step could be neither
    // loaded nor written.
    switch (aDef.Kind) {
      case TSeKind::Bool: {
        auto* box = new QCheckBox(XqvTr(aDef.Caption), aParent);
        box->setObjectName(QStringLiteral("se") + QLatin1String(aDef.Key));
        aCell.Get = [box] { return QVariant(box->isChecked()); };
        aCell.Set = [box](const QVariant& v) { box->setChecked(v.toBool()); };
        return box;
      }
      case TSeKind::Font: {
        auto* combo = new QFontComboBox(aParent);
        combo->setObjectName(QStringLiteral("se") + QLatin1String(aDef.Key));
        aCell.Get = [combo] { return QVariant(combo->currentText()); };
        aCell.Set = [combo](const QVariant& v) { combo->setCurrentText(v.toString()); };
        return combo;
      }
      default: {
        auto* spin = new QSpinBox(aParent);
        spin->setObjectName(QStringLiteral("se") + QLatin1String(aDef.Key));
        // A QSpinBox starts out with 0 to 99. Without the full int range a larger stored number
        // would be cut to 99 on loading and stored that way with OK.
        if (aDef.Kind == TSeKind::FontSize)
          spin->setRange(5, 72);
        else
          spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        aCell.Get = [spin] { return QVariant(spin->value()); };
        aCell.Set = [spin](const QVariant& v) { spin->setValue(v.toInt()); };
        return spin;
      }
    }
  };
  const int count = int(std::size(kScriptEditorRows));
  for (int i = 0; i < count; ++i) {
    const TScriptEditorDef& def = kScriptEditorRows[i];
    TXqvVerticalGridRow* cat = category(def.Category);
    const QString key = QLatin1String(def.Key);
    // A setting with a line to itself uses the grid's own editor, chosen by its kind, and its cell
    // reads and writes the row's value.
    if (!def.PairedWithNext) {
      auto cell = std::make_unique<TScriptEditorCell>();
      cell->Key = key;
      cell->Kind = def.Kind;
      TXqvGridEditor editor = def.Kind == TSeKind::Bool   ? TXqvGridEditor::geCheck
                              : def.Kind == TSeKind::Font ? TXqvGridEditor::geCombo
                                                          : TXqvGridEditor::geSpin;
      TXqvVerticalGridRow* row = grdScriptEditor->AddRow(cat, key, XqvTr(def.Caption), editor);
      if (def.Kind == TSeKind::Font) row->Items = families;
      if (def.Kind == TSeKind::FontSize) {
        // LoadScriptEditor clamps a stored size to the same limits, so the two places have to
        // agree.
        row->Minimum = 5;
        row->Maximum = 72;
      }
      cell->Get = [row] { return row->Value(); };
      cell->Set = [row](const QVariant& v) { row->SetValue(v); };
      FScriptEditorCells.push_back(std::move(cell));
      continue;
    }
    // A paired line: the first caption heads the row, both editors share its
    // value cell.
    const TScriptEditorDef& second = kScriptEditorRows[i + 1];
    TXqvVerticalGridRow* row = grdScriptEditor->AddRow(cat, key, XqvTr(def.Caption), TXqvGridEditor::geText);
    // The row's own value is not used on a paired line: both cells read the controls in the
    // holder. Text typed into the row would be lost, so it is made read-only.
    row->SetReadOnly(true);
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("pair") + key);
    holder->setAutoFillBackground(true);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(2, 0, 2, 0);
    auto first = std::make_unique<TScriptEditorCell>();
    first->Key = key;
    first->Kind = def.Kind;
    QWidget* firstEditor = pairedEditor(def, holder, *first);
    // The row header already shows the first caption, so the first box goes without text; a second
    // box keeps its own, having no header.
    if (auto* box = qobject_cast<QCheckBox*>(firstEditor)) box->setText(QString());
    h->addWidget(firstEditor, 1);
    auto other = std::make_unique<TScriptEditorCell>();
    other->Key = QLatin1String(second.Key);
    other->Kind = second.Kind;
    // A check box brings its caption along; the other controls need a label before them, such as
    // "Editor font size" between the font list and the size.
    if (second.Kind != TSeKind::Bool) {
      auto* label = new QLabel(XqvTr(second.Caption), holder);
      h->addWidget(label);
    }
    // Two check boxes share the width equally. A spin box gets stretch 0 and keeps its natural
    // width, leaving the rest to the font list.
    h->addWidget(pairedEditor(second, holder, *other), second.Kind == TSeKind::Bool ? 1 : 0);
    // The holder was made without a parent; from here on the tree widget owns it and destroys it
    // with the item. Column 1 is the value column.
    grdScriptEditor->setItemWidget(row->Item(), 1, holder);
    FScriptEditorCells.push_back(std::move(first));
    FScriptEditorCells.push_back(std::move(other));
    // Skips the entry just used as the second half, which would otherwise get a line of its own
    // too. With i = 2 ("EditorFontName") the second is 3 ("EditorFontSize"); i becomes 3 here and
    // the loop goes on with 4, "GutterFontName".
    ++i;
  }
  grdScriptEditor->expandAll();
}

void TwinOptions::BuildSyntaxHighlighterTab() {
  QWidget* page = TabPage(lytMain, QStringLiteral("lytSyntaxHighlighter"), XqvTr("Syntax highlighter"));
  auto* grid = new QGridLayout(page);
  auto* lblFont = new QLabel(XqvTr("Font name:"), page);
  cmbSyntaxHighlighterFontName = new QFontComboBox(page);
  cmbSyntaxHighlighterFontName->setObjectName(QStringLiteral("cmbSyntaxHighlighterFontName"));
  lblFont->setBuddy(cmbSyntaxHighlighterFontName);
  auto* lblSize = new QLabel(XqvTr("Font size:"), page);
  edSyntaxHighlighterFontSize = new QSpinBox(page);
  edSyntaxHighlighterFontSize->setObjectName(QStringLiteral("edSyntaxHighlighterFontSize"));
  // The same limits as in the clamp of LoadSyntaxHighlighter; a change has to be made in both
  // places.
  edSyntaxHighlighterFontSize->setRange(5, 72);
  lblSize->setBuddy(edSyntaxHighlighterFontSize);
  cbSyntaxHighlighterConvertParagraphs = new QCheckBox(XqvTr("Convert paragraphs to line breaks"), page);
  cbSyntaxHighlighterConvertParagraphs->setObjectName(QStringLiteral("cbSyntaxHighlighterConvertParagraphs"));
  grid->addWidget(lblFont, 0, 0);
  grid->addWidget(cmbSyntaxHighlighterFontName, 0, 1);
  grid->addWidget(lblSize, 1, 0);
  grid->addWidget(edSyntaxHighlighterFontSize, 1, 1, Qt::AlignLeft);
  grid->addWidget(cbSyntaxHighlighterConvertParagraphs, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(3, 1);
}

void TwinOptions::BuildAiTab() {
  QWidget* page = TabPage(lytMain, QStringLiteral("lytAiAssistant"), XqvTr("AI Assistant"));
  auto* layout = new QVBoxLayout(page);
  grdAiAssistant = new TXqvVerticalGrid(page);
  grdAiAssistant->setObjectName(QStringLiteral("grdAiAssistant"));
  grdAiAssistant->SetRowHeaderWidth(200, 100);
  grdAiAssistant->SetCaptionsFit(true);
  layout->addWidget(grdAiAssistant, 1);
  TXqvVerticalGridRow* connection = grdAiAssistant->AddCategory(QStringLiteral("catConnection"),
                                                                XqvTr("Connection settings"));
  grdAiAssistant->AddRow(connection, QStringLiteral("BaseURL"), XqvTr("API's base URL"), TXqvGridEditor::geText);
  TXqvVerticalGridRow* token =
      grdAiAssistant->AddRow(connection, QStringLiteral("Token"), XqvTr("Authentication token"), TXqvGridEditor::geText);
  // The token lives in edAiToken alone and is not put into the row, whose text the grid would
  // draw. Read-only keeps the user from typing it there, where WriteAll would not look for it.
  token->SetReadOnly(true);
  // The token is never drawn in clear unless the user asks: an editor of
  // its own, masked, with a reveal button.
  auto* tokenHolder = new QWidget();
  tokenHolder->setAutoFillBackground(true);
  auto* th = new QHBoxLayout(tokenHolder);
  th->setContentsMargins(0, 0, 0, 0);
  th->setSpacing(0);
  edAiToken = new QLineEdit(tokenHolder);
  edAiToken->setObjectName(QStringLiteral("edAiToken"));
  edAiToken->setEchoMode(QLineEdit::Password);
  edAiToken->setFrame(false);
  btnAiTokenReveal = new QToolButton(tokenHolder);
  btnAiTokenReveal->setObjectName(QStringLiteral("btnAiTokenReveal"));
  btnAiTokenReveal->setText(XqvTr("Show"));
  btnAiTokenReveal->setCheckable(true);
  // The signal also comes from setChecked(false) in LoadAiAssistant, so a token left readable at
  // the last close is masked again when the dialog is next filled, and the button's text follows.
  connect(btnAiTokenReveal, &QToolButton::toggled, this, [this](bool on) {
    edAiToken->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    btnAiTokenReveal->setText(on ? XqvTr("Hide") : XqvTr("Show"));
  });
  th->addWidget(edAiToken, 1);
  th->addWidget(btnAiTokenReveal);
  grdAiAssistant->setItemWidget(token->Item(), 1, tokenHolder);
  grdAiAssistant->AddRow(connection, QStringLiteral("Organisation"), XqvTr("Organization"), TXqvGridEditor::geText);
  TXqvVerticalGridRow* model =
      grdAiAssistant->AddRow(connection, QStringLiteral("Model"), XqvTr("Model"), TXqvGridEditor::geText);
  // As with the token, the value lives in the control laid over the row, here cmbAiModel, and the
  // row itself stays unused.
  model->SetReadOnly(true);
  auto* combo = new TXqvModelCombo();
  combo->setObjectName(QStringLiteral("cmbAiModel"));
  combo->setFrame(false);
  // The list is fetched at each opening, so it follows the URL, token and organisation as they
  // stand in the dialog at that moment.
  combo->OnInitPopup = [this] { grdAiAssistantRowModelEditPropertiesInitPopup(); };
  cmbAiModel = combo;
  grdAiAssistant->setItemWidget(model->Item(), 1, combo);
  TXqvVerticalGridRow* timeouts = grdAiAssistant->AddCategory(QStringLiteral("catTimeouts"), XqvTr("Timeouts"));
  grdAiAssistant->AddRow(timeouts, QStringLiteral("ConnectionTimeOut"), XqvTr("Connection timeout"),
                         TXqvGridEditor::geSpin);
  grdAiAssistant->AddRow(timeouts, QStringLiteral("ResponseTimeOut"), XqvTr("Response timeout"),
                         TXqvGridEditor::geSpin);
  grdAiAssistant->AddRow(timeouts, QStringLiteral("SendTimeOut"), XqvTr("Send timeout"), TXqvGridEditor::geSpin);
  // A name in this list has to be that of a row added just above, since the result of RowByName is
  // used directly.
  for (const char* name : {"ConnectionTimeOut", "ResponseTimeOut", "SendTimeOut"}) {
    TXqvVerticalGridRow* r = grdAiAssistant->RowByName(QLatin1String(name));
    r->Minimum = 0;  // milliseconds; a negative wait means nothing
  }
  grdAiAssistant->expandAll();
}

void TwinOptions::BuildResetMenu() {
  popupReset = new QMenu(this);
  popupReset->setObjectName(QStringLiteral("popupReset"));
  // Keeps the new action in the member passed by reference and connects it to the handler, given
  // as a member function pointer and called on this dialog. The menu shows the commands in the
  // order of the calls.
  auto action = [&](QAction*& aAction, const char* aName, const char* aCaption, void (TwinOptions::*aExecute)()) {
    aAction = new QAction(XqvTr(aCaption), this);
    aAction->setObjectName(QLatin1String(aName));
    connect(aAction, &QAction::triggered, this, [this, aExecute] { (this->*aExecute)(); });
    popupReset->addAction(aAction);
  };
  action(actnResetHistory, "actnResetHistory", "Reset History", &TwinOptions::actnResetHistoryExecute);
  action(actnResetFormsPanelsToolbars, "actnResetFormsPanelsToolbars", "Reset Forms, Panels and Toolbars",
         &TwinOptions::actnResetFormsPanelsToolbarsExecute);
  popupReset->addSeparator();
  action(actnResetGeneralSettings, "actnResetGeneralSettings", "Reset General Settings",
         &TwinOptions::actnResetGeneralSettingsExecute);
  action(actnResetImporters, "actnResetImporters", "Reset Importers", &TwinOptions::actnResetImportersExecute);
  action(actnResetCompilers, "actnResetCompilers", "Reset Compilers", &TwinOptions::actnResetCompilersExecute);
  action(actnResetCustomPaths, "actnResetCustomPaths", "Reset Custom Paths", &TwinOptions::actnResetCustomPathsExecute);
  action(actnResetKeyboardShortcuts, "actnResetKeyboardShortcuts", "Reset Keyboard Shortcuts",
         &TwinOptions::actnResetKeyboardShortcutsExecute);
  action(actnResetScriptEditor, "actnResetScriptEditor", "Reset Script Editor",
         &TwinOptions::actnResetScriptEditorExecute);
  action(actnResetSyntaxHighlighter, "actnResetSyntaxHighlighter", "Reset Syntax Highlighter",
         &TwinOptions::actnResetSyntaxHighlighterExecute);
  popupReset->addSeparator();
  action(actnResetAll, "actnResetAll", "Reset Everything", &TwinOptions::actnResetAllExecute);
}

// ---- show -------------------------------------------------------------------

bool TwinOptions::HasScriptEditorSupport() const {
  // The same test guards the tab, its reset command and step 6 of WriteAll. While it is false, the
  // script editor's stored values are neither shown nor overwritten.
  return xqv::di::GlobalContainer().IsRegistered<IXqvCliServiceSynEdit>();
}

// While this is false the model list is disabled and stays as loaded, but the URL, token,
// organisation and timeouts can still be edited and stored.
bool TwinOptions::HasAiChat() const { return xqv::di::GlobalContainer().IsRegistered<IXqvCliServiceOpenAI>(); }

// Replaces what the controls hold by the stored values, so edits from a cancelled run are gone.
// FLoaded is false for the whole length of it, which makes done() put off a close that arrives
// while a loader is still waiting; it must be set last.
void TwinOptions::FormShow() {
  FLoaded = false;
  // Forgets the result of the last run. A leftover mrOk would make FormCloseQuery write the
  // settings on a close that did not pass through done().
  FClosingResult = 0;
  lytMain->setCurrentIndex(0);
  // Shows the skin in use at the moment, not the stored name; with no XqvUI the box is cleared.
  cbDarkMode->setChecked(XqvUI && XqvUI->IsDarkSkin());
  LoadGeneralSettings();
  LoadImporters();
  LoadCompilers();
  LoadCustomPaths();
  int port = FSvcSettings ? FSvcSettings->GetSettingValueAsInteger(kGeneral, QStringLiteral("HttpServerPort"),
                                                                    kDefaultPort)
                          : kDefaultPort;
  // Tested before the spin box sees it, because setValue would pull a stored 70000 to 65535 and
  // show a port that was never chosen. This way it becomes 8080, the same fallback as in WriteAll.
  if (port < 1 || port > 65535) port = kDefaultPort;
  edHttpServerPort->setValue(port);
  LoadPassPhrase();
  LoadLanguages();
  LoadShortcuts();
  LoadScriptEditor();
  LoadSyntaxHighlighter();
  LoadAiAssistant();
  FLoaded = true;
}

void TwinOptions::LoadGeneralSettings() {
  if (!FSvcSettings) return;
  IXqvServiceSettings& s = *FSvcSettings;
  // The last argument counts when nothing is stored yet: the navigation bar and the hiding of
  // scroll bars then start switched on, the other three boxes off.
  cbShowRss->setChecked(s.GetSettingValueAsBool(kGeneral, QStringLiteral("ShowRSS"), false));
  cbShowRuler->setChecked(s.GetSettingValueAsBool(kGeneral, QStringLiteral("ShowRuler"), false));
  cbShowBreadCrumb->setChecked(s.GetSettingValueAsBool(kGeneral, QStringLiteral("ShowBreadCrumb"), true));
  cbAutoHideScrollBars->setChecked(s.GetSettingValueAsBool(kGeneral, QStringLiteral("AutoHideScrollbars"), true));
  cbSmallerLibItems->setChecked(s.GetSettingValueAsBool(kGeneral, QStringLiteral("ShowSmallerLibItems"), false));
}

// Remembers the phrase it read, so that WriteAll can tell a changed one from an untouched one and
// leaves the secret store alone in the second case.
void TwinOptions::LoadPassPhrase() {
  FLoadedPassPhrase.clear();
  // Takes back the failure text that an earlier call may have left.
  edPassPhrase->setPlaceholderText(XqvTr("Built-in pass phrase"));
  const auto crypto = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceSymmetricCrypto>();
  try {
    if (crypto) FLoadedPassPhrase = crypto->OwnPassPhrase();
  } catch (...) {
    // After a failed read the edit and FLoadedPassPhrase are both empty and thus equal, so OK does
    // not replace the phrase that could not be read unless the user has typed a new one.
    edPassPhrase->setPlaceholderText(XqvTr("The pass phrase cannot be read from the secret store"));
  }
  edPassPhrase->setText(FLoadedPassPhrase);
}

void TwinOptions::LoadImporters() {
  // Without a settings service, or with nothing stored, the box is cleared; the second case is
  // also what the importers reset relies on.
  cbUseBuiltInChmDecompiler->setChecked(
      FSvcSettings && FSvcSettings->GetSettingValueAsBool(kImporters, QStringLiteral("UseBuiltInChmDecompiler"), false));
}

void TwinOptions::LoadCompilers() {
  if (!FOptionsSettings) return;
  edChmCompilerPath->setText(FOptionsSettings->GetChmCompilerUserPath());
  edKindleGenPath->setText(FOptionsSettings->GetKindleGenUserPath());
  edQtHelpPath->setText(FOptionsSettings->GetQtCompilerUserPath());
}

void TwinOptions::LoadCustomPaths() {
  for (const auto& r : FPathRows) r->Edit->setText(r->Get());
}

// Lists English and the languages with a translation file by name, and selects the active one. If
// that is not in the list, nothing is selected and FInitialLangCode stays empty; WriteAll then
// finds no change and leaves the stored language as it is.
void TwinOptions::LoadLanguages() {
  cmbLanguages->clear();
  FInitialLangCode.clear();
  if (!FSvcLocalization) return;
  // English has no translation file, so the search for files does not give it and it is put in by
  // hand.
  QStringList codes{QStringLiteral("en")};
  codes += FSvcLocalization->GetLanguageResourceList();
  struct TEntry {
    QString Text, Code, Name;
    int Locale;
  };
  std::vector<TEntry> entries;
  for (const QString& code : codes) {
    const int locale = FSvcLocalization->ExtensionToLocale(code);
    // The entry pairs the language's own name with the English one: "français" and "French" give
    // "Français (French)". Someone who cannot read the current interface language still finds
    // their own.
    const QString native = UpperFirst(FSvcLocalization->GetWindowsLocaleName(locale, true, code));
    const QString english = UpperFirst(FSvcLocalization->GetWindowsLocaleName(locale, false, code));
    entries.push_back({QStringLiteral("%1 (%2)").arg(native, english), code, native, locale});
  }
  // localeAwareCompare sorts accented letters by the rules of the locale, where a comparison by
  // character code would put "Čeština" behind "Türkçe". The sort is stable, so equal texts keep
  // the order of the codes.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TEntry& a, const TEntry& b) { return a.Text.localeAwareCompare(b.Text) < 0; });
  for (const TEntry& e : entries) {
    cmbLanguages->addItem(e.Text);
    const int i = cmbLanguages->count() - 1;
    // The data travels with the entry, because sorting has cut the link between position and code.
    // WriteAll reads the code back from here, and the loop below compares the locale with the
    // active language.
    cmbLanguages->setItemData(i, e.Code, XqvLanguageCodeRole);
    cmbLanguages->setItemData(i, e.Locale, XqvLanguageLocaleRole);
    cmbLanguages->setItemData(i, e.Name, XqvLanguageNameRole);
  }
  FInitialLangId = FSvcLocalization->GetActiveLangId(9);
  // QComboBox selects the first entry by itself when it is added. Without this line an active
  // language missing from the list would show as that first entry, and OK would store it as a
  // change.
  cmbLanguages->setCurrentIndex(-1);
  for (int i = 0; i < cmbLanguages->count(); ++i) {
    if (cmbLanguages->itemData(i, XqvLanguageLocaleRole).toInt() == FInitialLangId) {
      cmbLanguages->setCurrentIndex(i);
      FInitialLangCode = cmbLanguages->itemData(i, XqvLanguageCodeRole).toString();
      break;
    }
  }
}

void TwinOptions::LoadShortcuts() {
  // Builds the rows anew, both when the dialog is shown and after the shortcuts reset. Clearing
  // FShortcutTags on the way drops edits that were not stored, so that WriteAll cannot bring them
  // back.
  grdShortcuts->BeginUpdate();
  // Categories take their rows with them.
  while (grdShortcuts->topLevelItemCount() > 0) {
    TXqvVerticalGridRow* first = grdShortcuts->RowOf(grdShortcuts->topLevelItem(0));
    // An item without a row could not be removed below, and the loop would run forever on it.
    if (!first) break;
    grdShortcuts->RemoveRow(first);
  }
  FShortcutTags.clear();
  TXqvVerticalGridRow* category = nullptr;
  for (const TShortcutRowDef& def : kShortcutRows) {
    if (def.Category) {
      category = grdShortcuts->AddCategory(QStringLiteral("cat") + QString(QLatin1String(def.Category)).remove(' '),
                                           XqvTr(def.Category));
      category->Item()->setData(0, Qt::UserRole, kCategoryTag);
    }
    const QString id = QLatin1String(def.Id);
    const QString text = FOptionsSettings ? FOptionsSettings->GetShortCutFor(id).ShortCutText() : QString();
    TXqvVerticalGridRow* row = grdShortcuts->AddRow(category, id, XqvTr(def.Caption), TXqvGridEditor::geText, text);
    row->SetReadOnly(true);
    // 0 stands for untouched. WriteAll stores only tags that hold a code, so opening the dialog
    // and pressing OK does not rewrite the shortcuts.
    FShortcutTags.insert(id, 0);
    // The edit and its two buttons lie over the row's value cell. The row keeps the same text as
    // its value, from which the Edit button later gets the code to start with.
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("edt") + id);
    holder->setAutoFillBackground(true);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* value = new QLineEdit(text, holder);
    value->setObjectName(QStringLiteral("txt") + id);
    value->setReadOnly(true);
    value->setFrame(false);
    h->addWidget(value, 1);
    // The position in this list is the button index that DoOnKeyboardShortcut_ButtonClick expects:
    // 0 resets, 1 edits. The English words also go into the object names, as in
    // "btnResetZoomPlus"; only the visible text is translated.
    const char* captions[] = {"Reset", "Edit"};
    for (int index = 0; index < 2; ++index) {
      auto* button = new QToolButton(holder);
      button->setObjectName(QStringLiteral("btn%1%2").arg(QLatin1String(captions[index]), id));
      button->setText(XqvTr(captions[index]));
      h->addWidget(button);
      connect(button, &QToolButton::clicked, this, [this, row, index] {
        // The handler works on the focused row, and a click on a button inside the holder need not
        // have moved the grid's focus. Without this line the change could land on another row.
        grdShortcuts->SetFocusedRow(row);
        DoOnKeyboardShortcut_ButtonClick(index);
      });
    }
    row->DisplayText = [](const QVariant& v) { return v.toString(); };
    grdShortcuts->setItemWidget(row->Item(), 1, holder);
  }
  grdShortcuts->expandAll();
  grdShortcuts->EndUpdate();
}

void TwinOptions::LoadScriptEditor() {
  const bool available = HasScriptEditorSupport();
  // The grid's parent is the tab page, which is what indexOf looks for. Tab and reset command go
  // on and off together, because both need the editor support for the default values.
  lytMain->setTabEnabled(lytMain->indexOf(grdScriptEditor->parentWidget()), available);
  actnResetScriptEditor->setEnabled(available);
  if (!available || !FSvcSettings) return;
  auto support = xqv::di::GlobalContainer().Resolve<IXqvCliServiceSynEdit>();
  for (const auto& cell : FScriptEditorCells) {
    // The defaults belong to the editor support and are not repeated here; they count only for
    // keys with no stored value.
    const QVariant def = support->GetDefaultSettingValue(cell->Key);
    QVariant value;
    // The kind picks the getter, and WriteAll picks the setter by the same kind. The two have to
    // match, or a value would be stored as one type and read as another.
    switch (cell->Kind) {
      case TSeKind::Bool:
        value = FSvcSettings->GetSettingValueAsBool(kScriptEditor, cell->Key, def.toBool());
        break;
      case TSeKind::Font:
        value = FSvcSettings->GetSettingValueAsString(kScriptEditor, cell->Key, def.toString());
        break;
      case TSeKind::Int:
      case TSeKind::FontSize:
        value = FSvcSettings->GetSettingValueAsInteger(kScriptEditor, cell->Key, def.toInt());
        // A stored size of 200 becomes 72 and 0 becomes 5, so the control gets a number within its
        // range.
        if (cell->Kind == TSeKind::FontSize) value = std::clamp(value.toInt(), 5, 72);
        break;
    }
    cell->Set(value);
  }
}

void TwinOptions::LoadSyntaxHighlighter() {
  if (!FSvcSettings) return;
  // QFontComboBox is editable, so the name of a font that is not installed still shows as text and
  // goes back to the settings unchanged with OK.
  cmbSyntaxHighlighterFontName->setCurrentText(
      FSvcSettings->GetSettingValueAsString(kSyntaxHighlighters, QStringLiteral("FontName"), QStringLiteral("Consolas")));
  edSyntaxHighlighterFontSize->setValue(
      std::clamp(FSvcSettings->GetSettingValueAsInteger(kSyntaxHighlighters, QStringLiteral("FontSize"), 10), 5, 72));
  cbSyntaxHighlighterConvertParagraphs->setChecked(
      FSvcSettings->GetSettingValueAsBool(kSyntaxHighlighters, QStringLiteral("ConvertParagraphs"), true));
}

void TwinOptions::LoadAiAssistant() {
  // A temporary object, used only to read the stored values. WriteAll loads one of its own, so
  // nothing is shared between showing and storing.
  TXqvOpenAiSettings ai;
  ai.LoadSettings();
  // The result of RowByName is used directly here, so these names have to be the ones given in
  // BuildAiTab.
  grdAiAssistant->RowByName(QStringLiteral("BaseURL"))->SetValue(ai.BaseURL());
  grdAiAssistant->RowByName(QStringLiteral("Organisation"))->SetValue(ai.Organisation());
  grdAiAssistant->RowByName(QStringLiteral("ConnectionTimeOut"))->SetValue(ai.ConnectionTimeOut());
  grdAiAssistant->RowByName(QStringLiteral("ResponseTimeOut"))->SetValue(ai.ResponseTimeout());
  grdAiAssistant->RowByName(QStringLiteral("SendTimeOut"))->SetValue(ai.SendTimeOut());
  // Masks the edit before the stored token goes into it.
  btnAiTokenReveal->setChecked(false);
  edAiToken->setText(ai.GetToken());
  cmbAiModel->clear();
  // Only the stored model is listed for now; the others are fetched when the list is opened, so
  // showing the dialog does not wait for the server. With no stored model the index is -1 and the
  // box stays blank.
  if (!ai.Model().isEmpty()) cmbAiModel->addItem(ai.Model());
  cmbAiModel->setCurrentIndex(ai.Model().isEmpty() ? -1 : 0);
  cmbAiModel->setEnabled(HasAiChat());
}

// ---- controls -----------------------------------------------------------------

void TwinOptions::BrowseCompiler(QLineEdit* aEdit, const QString& aBrowseId) {
  if (!FSvcUserNotification) return;
  // Linux programs carry no ".exe": every file is offered.
  const QString file = FSvcUserNotification->OpenDialog(QStringLiteral("All Files  (*)|*"), QString(), 1, QString(),
                                                        aBrowseId);
  // An empty result leaves the path in the edit as it was. A chosen file only goes into the edit
  // and is stored with OK.
  if (!file.isEmpty()) aEdit->setText(file);
}

void TwinOptions::edChmCompilerPathPropertiesButtonClick() {
  BrowseCompiler(edChmCompilerPath, QStringLiteral("CompilerChm"));
}
void TwinOptions::edKindleGenPathPropertiesButtonClick() {
  BrowseCompiler(edKindleGenPath, QStringLiteral("CompilerKindleGen"));
}
void TwinOptions::edQtHelpPathPropertiesButtonClick() { BrowseCompiler(edQtHelpPath, QStringLiteral("CompilerQt")); }

void TwinOptions::BrowseFolder(QLineEdit* aEdit) {
  if (!FSvcUserNotification || !aEdit) return;
  // The dialog starts in the folder now entered if that exists. For an empty edit, a mistyped path
  // or a folder that is gone, no start folder is given.
  const QString start = QFileInfo(aEdit->text()).isDir() ? aEdit->text() : QString();
  const QString folder = FSvcUserNotification->SelectFolder(XqvTr("Select a directory"), start, QString());
  if (!folder.isEmpty()) aEdit->setText(folder);
}

void TwinOptions::edPathOutputPropertiesButtonClick(QLineEdit* aEdit) { BrowseFolder(aEdit); }
void TwinOptions::edPathBackupPropertiesButtonClick() { BrowseFolder(edPathBackup); }

void TwinOptions::lblResetPathCaptionClick(QLineEdit* aEdit) {
  // Takes effect at once, unlike the other edits on this tab: the settings object receives an
  // empty path, and the edit then shows what the object returns for it. Cancel does not take this
  // back.
  for (const auto& r : FPathRows) {
    if (r->Edit != aEdit) continue;
    r->Set(QString());
    r->Edit->setText(r->Get());
  }
}

void TwinOptions::lytDownloadHhcCaptionClick() {
  if (FSvcUtils) FSvcUtils->OpenWebBrowser(kDownloadChm);
}
void TwinOptions::lytDownloadKindleGenCaptionClick() {
  if (FSvcUtils) FSvcUtils->OpenWebBrowser(kDownloadKindle);
}
void TwinOptions::lytDownloadQtHelpCaptionClick() {
  if (FSvcUtils) FSvcUtils->OpenWebBrowser(kDownloadQtHelp);
}

// 1 is the index of the Edit button in LoadShortcuts.
void TwinOptions::grdShortcutsDblClick() { DoOnKeyboardShortcut_ButtonClick(1); }

// 0 is the answer both for an untouched shortcut and for an id that is not in the grid.
int TwinOptions::ShortcutRowTag(const QString& aShortcutId) const { return FShortcutTags.value(aShortcutId, 0); }

// Changes only the focused row and its tag. The settings object receives the code in WriteAll, so
// Cancel drops it. Categories and rows without a tag are passed over, which matters for the double
// click, since it can hit a category.
void TwinOptions::DoOnKeyboardShortcut_ButtonClick(int aButtonIndex) {
  TXqvVerticalGridRow* row = grdShortcuts->FocusedRow();
  if (!row || row->IsCategory() || !FShortcutTags.contains(row->Name()) || !FOptionsSettings) return;
  auto* text = grdShortcuts->findChild<QLineEdit*>(QStringLiteral("txt") + row->Name());
  // The text is kept twice, in the row and in the edit lying over it. Both have to change: the
  // user sees the edit, while the next Edit click starts from the row's value.
  auto show = [&](quint16 aCode) {
    const QString t = TXqvShortCut::ShortCutToText(aCode);
    row->SetValue(t);
    if (text) text->setText(t);
  };
  if (aButtonIndex == 0) {
    // The default becomes a pending change like an edited shortcut and is stored with OK.
    const quint16 code = FOptionsSettings->GetDefaultShortCutFor(row->Name());
    FShortcutTags[row->Name()] = code;
    show(code);
  } else if (aButtonIndex == 1) {
    auto popup = xqv::di::GlobalContainer().TryResolve<IXqvCliFormOptionsShortcutPopup>();
    if (!popup) return;
    // Turning the row's text back into a code lets the popup start from a change made earlier in
    // the same run, which the settings object does not know yet.
    quint16 code = TXqvShortCut::TextToShortCut(row->Value().toString());
    if (popup->EditKeyboardShortcut(code) == mrOk) {
      // With any result but mrOk the popup leaves code alone, and row and tag keep their former
      // state.
      FShortcutTags[row->Name()] = code;
      show(code);
    }
  }
}

// Reads the control behind the cell, so the answer includes edits that are not stored yet. An
// unknown key gives an invalid QVariant.
QVariant TwinOptions::ScriptEditorValue(const QString& aKey) const {
  for (const auto& cell : FScriptEditorCells)
    if (cell->Key == aKey) return cell->Get();
  return QVariant();
}

void TwinOptions::SetScriptEditorValue(const QString& aKey, const QVariant& aValue) {
  // An unknown key changes nothing. A known one changes the control only; storing it is left to
  // WriteAll.
  for (const auto& cell : FScriptEditorCells)
    if (cell->Key == aKey) cell->Set(aValue);
}

void TwinOptions::grdAiAssistantRowModelEditPropertiesInitPopup() {
  if (!HasAiChat()) return;
  // Taken before clear() empties the box, so that the choice can be found again in the new list.
  const QString current = cmbAiModel->currentText();
  cmbAiModel->clear();
  cmbAiModel->addItem(XqvTr("Loading models..."));
  // GetModels returns only when the answer is there, and no paint event is handled in this
  // function before that. repaint() draws the notice at once instead of waiting for the event
  // loop.
  cmbAiModel->repaint();
  QStringList models;
  try {
    TXqvOpenAiSettings ai;
    // Filled from the controls, not from the stored settings, so a new URL or token can be tried
    // before OK is pressed.
    ai.SetBaseURL(grdAiAssistant->RowByName(QStringLiteral("BaseURL"))->Value().toString());
    ai.SetToken(edAiToken->text());
    ai.SetOrganisation(grdAiAssistant->RowByName(QStringLiteral("Organisation"))->Value().toString());
    auto chat = xqv::di::GlobalContainer().Resolve<IXqvCliServiceOpenAI>();
    chat->Setup(ai);
    models = chat->GetModels();
  } catch (...) {
    // The message becomes the only entry and may still be selected when the dialog is closed.
    // WriteAll recognises it, and the loading notice, by their text, so the wording has to be the
    // same there.
    cmbAiModel->clear();
    cmbAiModel->addItem(XqvTr("An error occurred while retrieving the list of models for this URL"));
    return;
  }
  models.sort(Qt::CaseInsensitive);
  cmbAiModel->clear();
  cmbAiModel->addItems(models);
  // If the server does not list the former model, indexOf gives -1 and nothing is selected.
  cmbAiModel->setCurrentIndex(models.indexOf(current));
}

// ---- confirm --------------------------------------------------------------------

void TwinOptions::done(int aResult) {
  // A close asked for while the show still loads (a timer inside the
  // secret store's wait) would leave the dialog half shown.
  if (!FLoaded && isVisible()) {
    // Tries again on the next pass of the event loop, and so on until FormShow has set FLoaded.
    // With this as the context object the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, aResult] { done(aResult); });
    return;
  }
  // FormCloseQuery decides by this value whether to write, so it is set before the base class
  // closes the dialog.
  FClosingResult = aResult;
  TXqvForm::done(aResult);
}

bool TwinOptions::FormCloseQuery() {
  // The one place from which the controls are written. The close is not refused; with a result
  // other than mrOk the values in the controls are simply left behind.
  if (FClosingResult == mrOk) WriteAll();
  return true;
}

void TwinOptions::WriteAll() {
  // Without either of the two objects nothing is stored at all, not even the parts that need only
  // one of them. The steps below follow one rule: store first, then tell others, so that whoever
  // re-reads a setting after step 10 or 12 finds the new value.
  if (!FSvcSettings || !FOptionsSettings) return;
  IXqvServiceSettings& s = *FSvcSettings;
  IXqvCliOptionsSettings& o = *FOptionsSettings;
  // 1. The skin.
  const QString storedSkin = s.GetSettingValueAsString(kGeneral, QStringLiteral("Skin"), kSkinColorful);
  const QString newSkin = cbDarkMode->isChecked() ? kSkinBlack : kSkinColorful;
  // Has to come after the read of the stored skin. Step 13 compares the two names to decide on the
  // restart notice, and after this write they would be equal in any case.
  s.SetSettingValue(kGeneral, QStringLiteral("Skin"), newSkin);
  // 2. The check boxes.
  s.SetSettingValue(kGeneral, QStringLiteral("AutoHideScrollbars"), cbAutoHideScrollBars->isChecked());
  s.SetSettingValue(kGeneral, QStringLiteral("ShowBreadCrumb"), cbShowBreadCrumb->isChecked());
  s.SetSettingValue(kGeneral, QStringLiteral("ShowRSS"), cbShowRss->isChecked());
  s.SetSettingValue(kGeneral, QStringLiteral("ShowRuler"), cbShowRuler->isChecked());
  s.SetSettingValue(kGeneral, QStringLiteral("ShowSmallerLibItems"), cbSmallerLibItems->isChecked());
  s.SetSettingValue(kImporters, QStringLiteral("UseBuiltInChmDecompiler"), cbUseBuiltInChmDecompiler->isChecked());
  // 3. Compilers and folders (a new dictionaries or templates folder makes
  // its users reload through the settings object's events).
  o.SetChmCompilerUserPath(edChmCompilerPath->text());
  o.SetKindleGenUserPath(edKindleGenPath->text());
  o.SetQtCompilerUserPath(edQtHelpPath->text());
  o.SetDictionariesUserPath(edPathDictionaries->text());
  o.SetBackupUserPath(edPathBackup->text());
  o.SetOutputUserPath(edPathOutput->text());
  o.SetProjectsUserPath(edPathProjects->text());
  o.SetScriptsUserPath(edPathScripts->text());
  o.SetStarterKitsUserPath(edPathStarterKits->text());
  o.SetStylesUserPath(edPathStyles->text());
  o.SetSyntaxHighlightersUserPath(edPathSyntaxHighlighters->text());
  o.SetTemplatesUserPath(edPathTemplates->text());
  // 4. The port.
  bool isNumber = false;
  // cleanText() is what stands in the edit, without prefix or suffix. An emptied edit is no
  // number, so isNumber is false and the port becomes 8080.
  int port = edHttpServerPort->cleanText().toInt(&isNumber);
  if (!isNumber || port < 1 || port > 65535) port = kDefaultPort;
  s.SetSettingValue(kGeneral, QStringLiteral("HttpServerPort"), port);
  // The pass phrase of stored passwords, when it was changed.
  if (edPassPhrase->text() != FLoadedPassPhrase) {
    try {
      if (auto crypto = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceSymmetricCrypto>())
        crypto->SetOwnPassPhrase(edPassPhrase->text());
      FLoadedPassPhrase = edPassPhrase->text();
    } catch (...) {
      // The failure is reported and goes no further, so the remaining steps still store the other
      // settings.
      if (FSvcUserNotification)
        FSvcUserNotification->NotifyUser(Format(XqvTr("The pass phrase of stored passwords could not be kept: %s"),
                                                {XqvExceptionMessage(std::current_exception())}),
                                         mtError, {mbOK}, -1);
    }
  }
  // 5. The syntax highlighters.
  s.SetSettingValue(kSyntaxHighlighters, QStringLiteral("ConvertParagraphs"),
                    cbSyntaxHighlighterConvertParagraphs->isChecked());
  s.SetSettingValue(kSyntaxHighlighters, QStringLiteral("FontName"), cmbSyntaxHighlighterFontName->currentText());
  s.SetSettingValue(kSyntaxHighlighters, QStringLiteral("FontSize"), edSyntaxHighlighterFontSize->value());
  // 6. The script editor, only while its support is there to give defaults.
  if (HasScriptEditorSupport()) {
    s.BeginUpdate();
    try {
      for (const auto& cell : FScriptEditorCells) {
        // The cell asks its row or control, so settings on paired lines need no case of their own
        // here. The kind then picks the type to store, matching the getter in LoadScriptEditor.
        const QVariant v = cell->Get();
        if (cell->Kind == TSeKind::Bool)
          s.SetSettingValue(kScriptEditor, cell->Key, v.toBool());
        else if (cell->Kind == TSeKind::Font)
          s.SetSettingValue(kScriptEditor, cell->Key, v.toString());
        else
          s.SetSettingValue(kScriptEditor, cell->Key, v.toInt());
      }
    } catch (...) {
      // BeginUpdate needs its EndUpdate even if a cell or the settings service throws; left open,
      // the update would outlive this dialog. The exception then goes on to the caller.
      s.EndUpdate();
      throw;
    }
    s.EndUpdate();
  }
  // 7. Shortcuts that were reset or edited.
  for (auto it = FShortcutTags.cbegin(); it != FShortcutTags.cend(); ++it)
    if (it.value() != 0) o.SetShortCutFor(it.key(), quint16(it.value()));
  // 8. The AI settings: what is stored (the proxy the dialog does not show
  // stays), with the grid's values over it.
  TXqvOpenAiSettings ai;
  ai.LoadSettings();
  ai.SetBaseURL(grdAiAssistant->RowByName(QStringLiteral("BaseURL"))->Value().toString());
  ai.SetToken(edAiToken->text());
  ai.SetOrganisation(grdAiAssistant->RowByName(QStringLiteral("Organisation"))->Value().toString());
  ai.SetConnectionTimeOut(grdAiAssistant->RowByName(QStringLiteral("ConnectionTimeOut"))->Value().toInt());
  ai.SetResponseTimeout(grdAiAssistant->RowByName(QStringLiteral("ResponseTimeOut"))->Value().toInt());
  ai.SetSendTimeOut(grdAiAssistant->RowByName(QStringLiteral("SendTimeOut"))->Value().toInt());
  const QString model = cmbAiModel->currentText();
  // These two texts are entries the dialog itself puts into the model list. When one of them is
  // the current text SetModel is skipped, and the model read by LoadSettings above is saved again.
  const bool isNotice = model == XqvTr("Loading models...") ||
                        model == XqvTr("An error occurred while retrieving the list of models for this URL");
  if (!isNotice) ai.SetModel(model);
  ai.SaveSettings();
  // 9. The settings object's own file.
  o.SaveToRegistry();
  // 10. The news panel re-reads its setting.
  BroadcastPostMessage(CM_RefreshRssFeedDisplay, 0, 0);
  // 11. The language for the next start.
  const int index = cmbLanguages->currentIndex();
  // With nothing selected the initial code stands in, so no change is found. Going from "en" to
  // "fr" gives two different codes: the new one is saved, and the notice in step 13 follows.
  const QString code = index >= 0 ? cmbLanguages->itemData(index, XqvLanguageCodeRole).toString() : FInitialLangCode;
  const bool languageChanged = code != FInitialLangCode;
  if (languageChanged && FSvcLocalization) FSvcLocalization->SaveAppLocaleToRegistry(code);
  // 12. Open windows re-read their settings.
  if (FSvcEvents) FSvcEvents->OnSettingsChanged().Invoke();
  // 13. What takes effect at the next start.
  QString notice;
  // Each message ends with a line break, so that both can stand below each other in one box;
  // trimmed() takes off the last one.
  if (languageChanged) notice += XqvTr("Language will be changed next time Scrivane is restarted.") + QStringLiteral("\n");
  if (newSkin != storedSkin)
    notice += XqvTr("Dark mode will be changed next time Scrivane is restarted.") + QStringLiteral("\n");
  if (!notice.isEmpty() && FSvcUserNotification)
    FSvcUserNotification->NotifyUser(notice.trimmed(), mtInformation, {mbOK}, -1);
}

// ---- resets ---------------------------------------------------------------------

bool TwinOptions::ConfirmReset(const QString& aList, bool doNeedProjectsClosed) {
  // Without a way to ask the user, the answer is no and nothing is reset.
  if (!FSvcUserNotification) return false;
  // The resets that close the program afterwards are refused while a project is open, before any
  // question is put. The user gets the reason and can try again after closing it.
  if (doNeedProjectsClosed && TXqvProjects::GetProjectIsOpen()) {
    FSvcUserNotification->NotifyUser(XqvTr("This action can only be performed when projects are closed. Please close "
                                           "any open projects and try again."),
                                     mtError, {mbOK}, -1);
    return false;
  }
  QString text = XqvTr("The following settings will be reset: %s.\nThis action can't be undone. Do you want to "
                       "continue ?");
  if (doNeedProjectsClosed) text += QStringLiteral("\n\n") + XqvTr("Note: The application will be automatically closed when done.");
  // Puts the list, in quotes, where the translated text has its "%s": for the importers the
  // question names "Importers". A translation is free to place it elsewhere in the sentence.
  text.replace(QStringLiteral("%s"), QLatin1Char('"') + aList + QLatin1Char('"'));
  const int answer =
      FSvcUserNotification->NotifyUser(text, doNeedProjectsClosed ? mtWarning : mtConfirmation, {mbYes, mbNo}, -1);
  // Only Yes confirms; closing the question in another way counts as No.
  return answer == mrYes;
}

void TwinOptions::CloseAfterReset(bool doTerminate) {
  // mrCancel keeps FormCloseQuery from calling WriteAll. Ended with mrOk, the dialog would write
  // the values in its controls over the settings that have just been reset.
  done(mrCancel);
  // The run routine saves the settings once its event loop has ended.
  if (doTerminate) QCoreApplication::exit(0);
}

void TwinOptions::actnResetHistoryExecute() {
  // The pattern of the reset commands: test the object that is needed, ask, reset, refresh what
  // shows the values where that is needed, and close. ConfirmReset stands last in the condition,
  // so the user is not asked about a reset that could not be carried out.
  if (!FOptionsSettings || !ConfirmReset(XqvTr(kListHistory), false)) return;
  FOptionsSettings->ResetRecentHistory();
  BroadcastPostMessage(CM_RefreshHistory, 0, 0);
  CloseAfterReset(false);
}

void TwinOptions::actnResetFormsPanelsToolbarsExecute() {
  // The true here and the true given to CloseAfterReset belong together: ConfirmReset insists on
  // closed projects and announces the end of the program, which CloseAfterReset then brings about.
  // A command that changes one has to change the other.
  if (!FOptionsSettings || !ConfirmReset(XqvTr(kListForms), true)) return;
  FOptionsSettings->ResetFormsDocksToolbars();
  CloseAfterReset(true);
}

void TwinOptions::actnResetGeneralSettingsExecute() {
  if (!FOptionsSettings || !ConfirmReset(XqvTr(kListGeneral), true)) return;
  FOptionsSettings->ResetGeneralSettings();
  // Sent after the reset, so that listeners re-read the settings as they are now and not the
  // former ones.
  if (FSvcEvents) FSvcEvents->OnSettingsChanged().Invoke();
  CloseAfterReset(true);
}

void TwinOptions::actnResetImportersExecute() {
  if (!FSvcSettings || !ConfirmReset(XqvTr(kListImporters), false)) return;
  // With the section gone the getter falls back to its default, and LoadImporters shows the box
  // cleared.
  FSvcSettings->ClearSection(kImporters);
  LoadImporters();
  CloseAfterReset(false);
}

void TwinOptions::actnResetCompilersExecute() {
  if (!FOptionsSettings || !ConfirmReset(XqvTr(kListCompilers), false)) return;
  FOptionsSettings->ResetCompilers();
  // Puts the values left by the reset into the edits; closing with mrCancel then writes nothing.
  LoadCompilers();
  CloseAfterReset(false);
}

void TwinOptions::actnResetCustomPathsExecute() {
  if (!FOptionsSettings || !ConfirmReset(XqvTr(kListCustomPaths), false)) return;
  FOptionsSettings->ResetCustomPaths();
  LoadCustomPaths();
  CloseAfterReset(false);
}

void TwinOptions::actnResetKeyboardShortcutsExecute() {
  if (!FOptionsSettings || !ConfirmReset(XqvTr(kListShortcuts), false)) return;
  FOptionsSettings->ResetKeyboardShortcuts();
  // Rebuilds the rows with the shortcuts as they are after the reset, and forgets pending edits at
  // the same time.
  LoadShortcuts();
  CloseAfterReset(false);
}

void TwinOptions::actnResetScriptEditorExecute() {
  // The command needs the editor support as well, because LoadScriptEditor takes from it the
  // defaults that replace the cleared values.
  if (!HasScriptEditorSupport() || !FSvcSettings || !ConfirmReset(XqvTr(kListScriptEditor), false)) return;
  FSvcSettings->ClearSection(kScriptEditor);
  LoadScriptEditor();
  CloseAfterReset(false);
}

void TwinOptions::actnResetSyntaxHighlighterExecute() {
  if (!FSvcSettings || !ConfirmReset(XqvTr(kListSyntaxHighlighter), false)) return;
  FSvcSettings->ClearSection(kSyntaxHighlighters);
  LoadSyntaxHighlighter();
  CloseAfterReset(false);
}

void TwinOptions::actnResetAllExecute() {
  // Joined from the same texts the single resets use, so that the question names the areas in the
  // same words.
  const QString list = QStringList{XqvTr(kListHistory),      XqvTr(kListGeneral),     XqvTr(kListImporters),
                                   XqvTr(kListCompilers),    XqvTr(kListCustomPaths), XqvTr(kListForms),
                                   XqvTr(kListShortcuts),    XqvTr(kListScriptEditor), XqvTr(kListSyntaxHighlighter)}
                           .join(QStringLiteral("; "));
  // Both objects are tested before the question, so a reset in which only one of the two stores is
  // cleared does not begin.
  if (!FOptionsSettings || !FSvcSettings || !ConfirmReset(list, true)) return;
  FOptionsSettings->ResetAll();
  FSvcSettings->ClearAll();
  CloseAfterReset(true);
}

void RegisterFormOptions(xqv::di::Container& aContainer) { XqvRegisterForm<IXqvCliFormOptions, TwinOptions>(aContainer); }
