/*
 * Builds the modeless find and replace window, collects the criteria from its pages and runs the
 * searches. A button triggers an action, which goes through RunAction to RunFindNext or
 * RunFindAll. Find Next and Replace work in the visible topic editor and may walk from topic to
 * topic, while Find All and Replace All load stored content into a hidden editor and list the
 * hits. Both ways meet in SearchInEditor, which picks the search step by the current find page.
 * FLengthySearchCount is the shared abort signal: project loops stop once it is zero.
 */
#include "Xqv.Cli.Forms.FindAndReplace.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <algorithm>
#include <utility>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Forms.FindAndReplace.Search.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.StyleRepository.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.DialogActions.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Linear.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "Xqv.Types.Tree.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// The library trees' columns (the caption first: it carries the branches).
constexpr int tvLibItemColCaption = 0;
// Hidden from the user, but SelectedLibraryItem gets its id from here through the tree's id
// column.
constexpr int tvLibItemColId = 1;
// Hidden as well; the node image callback takes its number as the image index.
constexpr int tvLibItemColKind = 2;

// These are the positions of the entries in edHyperlinkKind->Items and also of the categories in
// HyperlinkKindChanged. A new kind or another order has to be carried through all three places and
// through the switch in HyperlinkFindReplaceInfo.
constexpr int kKindTopic = 0, kKindNavigation = 1, kKindInternet = 2, kKindEmail = 3, kKindFile = 4, kKindCounter = 5;

// A hidden temporary editor for the scope.
class TTemporaryEditor {
 public:
  TTemporaryEditor() : FEditor(XqvEditor ? XqvEditor->CreateTemporaryEditor() : nullptr) {}
  // Gives the editor back on every way out of the scope, an exception included, so FindInTopic can
  // return early without cleaning up.
  ~TTemporaryEditor() {
    if (XqvEditor && FEditor) XqvEditor->DestroyTemporaryEditor(FEditor);
  }
  TTemporaryEditor(const TTemporaryEditor&) = delete;
  TTemporaryEditor& operator=(const TTemporaryEditor&) = delete;
  QObject* Object() const { return FEditor; }
  // Null when no editor could be created or when the object is of another type; FindInTopic then
  // returns no results.
  TCustomRichViewEdit* Edit() const { return dynamic_cast<TCustomRichViewEdit*>(FEditor); }

 private:
  QObject* FEditor;
};

// Ends a lengthy search exactly once.
class TLengthySearch {
 public:
  explicit TLengthySearch(TwinFindAndReplace& aWindow) : FWindow(aWindow) { FWindow.BeginLengthySearch(); }
  // Runs on early returns and exceptions too; otherwise the search actions would stay disabled.
  // After an abort the count is already zero and EndLengthySearch leaves it there.
  ~TLengthySearch() { FWindow.EndLengthySearch(); }
  TLengthySearch(const TLengthySearch&) = delete;
  TLengthySearch& operator=(const TLengthySearch&) = delete;

 private:
  TwinFindAndReplace& FWindow;
};

// With the caption "Default" the label reads "<default>".
QString DefaultLabel() { return QLatin1Char('<') + XqvTr("Default").toLower() + QLatin1Char('>'); }

// The linear text of a document has a single "\n" for a line break, so the text to find and the
// replacement are brought to the same form.
QString PlainText(const QPlainTextEdit* anEdit) {
  QString text = anEdit->toPlainText();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// A property that is missing or no number falls back to aDefault: without "ColCaptionIdx" the
// caption is read from column 1.
int ColumnOf(const TXqvUiObject& anAnswer, const char* aKey, int aDefault) {
  bool ok = false;
  const int column = anAnswer.Properties.GetValue(QLatin1String(aKey), aDefault).toInt(&ok);
  return ok ? column : aDefault;
}

// A value row that holds a string (an empty one too).
std::optional<QString> StringOf(const TXqvVerticalGridRow* aRow) {
  const QVariant v = aRow->Value();
  // Unset and empty differ: nullopt later means "no condition", while an empty string demands that
  // the link's parameter is empty too.
  if (v.isNull() || !v.isValid()) return std::nullopt;
  return v.toString();
}

// Keeps three states apart: never set, unticked and ticked. HyperlinkFindReplaceInfo needs the
// first to leave a condition out.
std::optional<bool> BoolOf(const TXqvVerticalGridRow* aRow) {
  const QVariant v = aRow->Value();
  if (v.isNull() || !v.isValid()) return std::nullopt;
  return v.toBool();
}

// A combo row's choice as its index in the row's items, -1 for none.
int ChoiceOf(const TXqvVerticalGridRow* aRow) {
  const QVariant v = aRow->Value();
  if (v.isNull() || !v.isValid()) return -1;
  bool ok = false;
  const int n = v.toInt(&ok);
  // A number is taken as the index itself. A string is looked up among the captions even when it
  // reads like a number, so the string "2" is not entry 2 unless a caption says so. An unknown
  // caption gives -1.
  if (ok && v.typeId() != QMetaType::QString) return n;
  return int(aRow->Items.indexOf(v.toString()));
}

// Names only the properties marked in ValidTextProperties, the same mask that MatchesStyle
// compares with, so the label tells what will be searched for. An empty mask gives an empty
// string.
QString DescribeFont(const TRVStyleTemplate& aTemplate) {
  QStringList parts;
  const TFontInfo& f = aTemplate.TextStyle;
  const TRVPropertySet p = aTemplate.ValidTextProperties;
  if (RVHasProp(p, rvfiFontName)) parts << f.FontName;
  // Dividing the half points by 2.0 keeps half sizes: 21 half points are shown as 10.5 pt.
  if (RVHasProp(p, rvfiSize)) parts << QStringLiteral("%1 pt").arg(RVSizeInHalfPoints(f.SizeDouble) / 2.0);
  if (RVHasProp(p, rvfiBold)) parts << (f.IsBold() ? XqvTr("Bold") : XqvTr("Not bold"));
  if (RVHasProp(p, rvfiItalic)) parts << (f.IsItalic() ? XqvTr("Italic") : XqvTr("Not italic"));
  if (RVHasProp(p, rvfiUnderline)) parts << (f.IsUnderlined() ? XqvTr("Underline") : XqvTr("No underline"));
  if (RVHasProp(p, rvfiStrikeout)) parts << XqvTr("Strikeout");
  // Padded to six hexadecimal digits, so the value 255 appears as 0000ff.
  if (RVHasProp(p, rvfiColor))
    parts << XqvTr("Font color: %1").arg(QString::number(f.Color, 16).rightJustified(6, u'0'));
  if (RVHasProp(p, rvfiBackColor)) parts << XqvTr("Highlight");
  if (RVHasProp(p, rvfiSubSuperScriptType)) parts << XqvTr("Position");
  if (RVHasProp(p, rvfiCharSpacing)) parts << XqvTr("Spacing: %1").arg(f.CharSpacing);
  return parts.join(QStringLiteral(", "));
}

QString DescribeParagraph(const TRVStyleTemplate& aTemplate) {
  QStringList parts;
  const TParaInfo& p = aTemplate.ParaStyle;
  const TRVPropertySet s = aTemplate.ValidParaProperties;
  if (RVHasProp(s, rvpiAlignment)) {
    static const char* names[] = {"Left", "Right", "Center", "Justify", "Distribute"};
    // A value outside the five names is shown as its number instead of reading past the array: 7
    // gives "7".
    const int a = int(p.Alignment);
    parts << XqvTr("Alignment: %1").arg(a >= 0 && a < 5 ? XqvTr(names[a]) : QString::number(a));
  }
  if (RVHasProp(s, rvpiLeftIndent)) parts << XqvTr("Left indent: %1").arg(p.LeftIndent);
  if (RVHasProp(s, rvpiRightIndent)) parts << XqvTr("Right indent: %1").arg(p.RightIndent);
  if (RVHasProp(s, rvpiFirstIndent)) parts << XqvTr("First line: %1").arg(p.FirstIndent);
  if (RVHasProp(s, rvpiSpaceBefore)) parts << XqvTr("Space before: %1").arg(p.SpaceBefore);
  if (RVHasProp(s, rvpiSpaceAfter)) parts << XqvTr("Space after: %1").arg(p.SpaceAfter);
  if (RVHasProp(s, rvpiLineSpacing)) parts << XqvTr("Line spacing: %1").arg(p.LineSpacing);
  // Properties without a text of their own still yield a description. With an empty result
  // UpdateStyleDetails would show the default label, as if no criterion were set.
  if (s && parts.isEmpty()) parts << XqvTr("Paragraph properties");
  return parts.join(QStringLiteral(", "));
}

}  // namespace

// Constructor and destructor are defined where TRVStyleTemplate is a complete type, which the
// owning pointers to it need for deletion.
TXqvStyleFindReplaceInfo::TXqvStyleFindReplaceInfo() = default;
TXqvStyleFindReplaceInfo::~TXqvStyleFindReplaceInfo() = default;

// ---- construction ------------------------------------------------------------

TwinFindAndReplace::TwinFindAndReplace(QWidget* aParent)
    : TXqvForm(aParent),
      FStyleFindReplaceInfo(std::make_unique<TXqvStyleFindReplaceInfo>()),
      FPanel(std::make_unique<TRVAControlPanel>()) {
  setObjectName(QStringLiteral("winFindAndReplace"));
  setWindowTitle(XqvTr("Find and Replace..."));
  setModal(false);
  resize(560, 560);
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Any of these services may be missing, and the pointer is then null; the code tests each one
  // before using it.
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Find and replace text"),
                                        XqvTr("Specify the find and replace options"), 34, header);
  root->addWidget(BuildFindPage(), 1);

  // Replace with
  root->addWidget(new QLabel(XqvTr("Replace with :"), this));
  pcReplace = new QTabWidget(this);
  pcReplace->setObjectName(QStringLiteral("pcReplace"));
  tabReplaceText = new QWidget;
  tabReplaceText->setObjectName(QStringLiteral("tabReplaceText"));
  edReplace = new QPlainTextEdit(tabReplaceText);
  edReplace->setObjectName(QStringLiteral("edReplace"));
  (new QVBoxLayout(tabReplaceText))->addWidget(edReplace);
  // Has to stay the first page, since ResetForm returns to it by index 0.
  pcReplace->addTab(tabReplaceText, XqvTr("Text"));
  tabReplaceLibraryItem = new QWidget;
  tabReplaceLibraryItem->setObjectName(QStringLiteral("tabReplaceLibraryItem"));
  tvReplaceLibraryItems = new TXqvTreeList(tabReplaceLibraryItem);
  tvReplaceLibraryItems->setObjectName(QStringLiteral("tvReplaceLibraryItems"));
  // The three columns follow the tvLibItemCol constants. The find and the replace tree have a
  // model each, and FillLibraryTrees fills both from the same source.
  FReplaceLibraryModel = new QStandardItemModel(0, 3, this);
  SetupLibraryTree(tvReplaceLibraryItems, FReplaceLibraryModel);
  (new QVBoxLayout(tabReplaceLibraryItem))->addWidget(tvReplaceLibraryItems);
  pcReplace->addTab(tabReplaceLibraryItem, XqvTr("Library item"));
  pcReplace->setMaximumHeight(140);
  root->addWidget(pcReplace);

  // Options and scope
  auto* row = new QHBoxLayout;
  auto* options = new QGroupBox(XqvTr("Options :"), this);
  auto* optionsLayout = new QVBoxLayout(options);
  cbMatchCase = new QCheckBox(XqvTr("Match case"), options);
  cbMatchCase->setObjectName(QStringLiteral("cbMatchCase"));
  cbMatchWord = new QCheckBox(XqvTr("Match whole word"), options);
  cbMatchWord->setObjectName(QStringLiteral("cbMatchWord"));
  cbSearchForward = new QCheckBox(XqvTr("Search forward"), options);
  cbSearchForward->setObjectName(QStringLiteral("cbSearchForward"));
  cbSearchForward->setChecked(true);
  optionsLayout->addWidget(cbMatchCase);
  optionsLayout->addWidget(cbMatchWord);
  optionsLayout->addWidget(cbSearchForward);
  auto* scope = new QGroupBox(XqvTr("Find scope :"), this);
  auto* scopeLayout = new QVBoxLayout(scope);
  // The two scope buttons exclude each other because they share a parent. The searches ask only
  // whether this one is checked and take anything else as the entire project.
  rbCurrentDocument = new QRadioButton(XqvTr("Current Document"), scope);
  rbCurrentDocument->setObjectName(QStringLiteral("rbCurrentDocument"));
  rbEntireProject = new QRadioButton(XqvTr("Entire Project"), scope);
  rbEntireProject->setObjectName(QStringLiteral("rbEntireProject"));
  scopeLayout->addWidget(rbCurrentDocument);
  scopeLayout->addWidget(rbEntireProject);
  row->addWidget(options);
  row->addWidget(scope);
  root->addLayout(row);

  lytPbProgress = new QWidget(this);
  lytPbProgress->setObjectName(QStringLiteral("lytPbProgress"));
  pbProgress = new QProgressBar(lytPbProgress);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  auto* progressLayout = new QVBoxLayout(lytPbProgress);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  progressLayout->addWidget(pbProgress);
  root->addWidget(lytPbProgress);
  // Shown only while FindInProject runs.
  lytPbProgress->hide();

  // Actions and buttons
  const auto action = [this](const char* aName, const QString& aCaption, auto aHandler) {
    auto* a = new QAction(aCaption, this);
    a->setObjectName(QLatin1String(aName));
    // The lambda keeps the pointer aName and not a copy, so the name has to be a literal that
    // outlives the action. Going through RunAction turns an exception of the handler into a
    // message instead of letting it reach Qt's event loop.
    QObject::connect(a, &QAction::triggered, this,
                     [this, aName, aHandler] { RunAction(aName, [&] { (this->*aHandler)(); }); });
    return a;
  };
  actnFindNext = action("actnFindNext", XqvTr("Find &Next"), &TwinFindAndReplace::actnFindNextExecute);
  actnFindAll = action("actnFindAll", XqvTr("Find &All"), &TwinFindAndReplace::actnFindAllExecute);
  actnReplace = action("actnReplace", XqvTr("&Replace"), &TwinFindAndReplace::actnReplaceExecute);
  actnReplaceAll = action("actnReplaceAll", XqvTr("R&eplace All"), &TwinFindAndReplace::actnReplaceAllExecute);
  actnClose = action("actnClose", XqvTr("Close"), &TwinFindAndReplace::actnCloseExecute);
  // F1 anywhere in the window opens its page of the program's help.
  auto* help = new QAction(this);
  help->setObjectName(QStringLiteral("actnHelp"));
  help->setShortcut(QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(help, &QAction::triggered, this, [] { XqvShowProgramHelp(HelpContext); });
  addAction(help);
  auto* buttons = new QHBoxLayout;
  const auto button = [this, buttons](const char* aName, QAction* anAction) {
    auto* b = new QPushButton(anAction->text(), this);
    b->setObjectName(QLatin1String(aName));
    // Keeps Enter pressed elsewhere in the window from setting off a search or a replacement.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, anAction, &QAction::trigger);
    // A plain push button does not follow its action by itself. This link disables the search
    // buttons during a lengthy search and turns "Close" into "Abort" when UpdateActions changes
    // the actions.
    QObject::connect(anAction, &QAction::changed, b, [b, anAction] {
      b->setEnabled(anAction->isEnabled());
      b->setText(anAction->text());
    });
    buttons->addWidget(b);
    return b;
  };
  btnFindNext = button("btnFindNext", actnFindNext);
  btnFindAll = button("btnFindAll", actnFindAll);
  btnReplaceNext = button("btnReplaceNext", actnReplace);
  btnReplaceAll = button("btnReplaceAll", actnReplaceAll);
  buttons->addStretch(1);
  btnClose = button("btnClose", actnClose);
  root->addLayout(buttons);

  // Connected only now because adding the first page already emits currentChanged, and
  // FindPageChanged uses check boxes that are created after BuildFindPage.
  QObject::connect(pcFind, &QTabWidget::currentChanged, this, [this] { FindPageChanged(); });

  // Needs the controls of both tab widgets and the option boxes, so it has to follow their
  // construction.
  ResetForm();
  // A closed project takes its topics, library items and styles with it, so the criteria go back
  // to their defaults. The returned handler is kept for the destructor.
  if (FSvcEvents) FProjectCloseHandler = FSvcEvents->OnAfterProjectClose().Add([this] { ResetForm(); });
  UpdateActions();
}

TwinFindAndReplace::~TwinFindAndReplace() {
  // The handler captured this window; left registered, it would be called on a destroyed object at
  // the next project close.
  if (FSvcEvents && FProjectCloseHandler) FSvcEvents->OnAfterProjectClose().Remove(FProjectCloseHandler);
}

QWidget* TwinFindAndReplace::BuildFindPage() {
  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(XqvTr("Find :"), box));
  pcFind = new QTabWidget(box);
  pcFind->setObjectName(QStringLiteral("pcFind"));
  const auto page = [this](const char* aName, const QString& aCaption) {
    // Created without a parent, because addTab hands the page over to the tab widget.
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(aName));
    pcFind->addTab(w, aCaption);
    return w;
  };
  // Stays the first page: ResetForm selects it by index 0.
  tabFindText = page("tabFindText", XqvTr("Text"));
  edFindText = new QPlainTextEdit(tabFindText);
  edFindText->setObjectName(QStringLiteral("edFindText"));
  (new QVBoxLayout(tabFindText))->addWidget(edFindText);
  tabFindRegularExpression = page("tabFindRegularExpression", XqvTr("Regular expression"));
  edFindRegEx = new QPlainTextEdit(tabFindRegularExpression);
  edFindRegEx->setObjectName(QStringLiteral("edFindRegEx"));
  (new QVBoxLayout(tabFindRegularExpression))->addWidget(edFindRegEx);
  tabFindLibraryItem = page("tabFindLibraryItem", XqvTr("Library item"));
  tvFindLibraryItems = new TXqvTreeList(tabFindLibraryItem);
  tvFindLibraryItems->setObjectName(QStringLiteral("tvFindLibraryItems"));
  FFindLibraryModel = new QStandardItemModel(0, 3, this);
  SetupLibraryTree(tvFindLibraryItems, FFindLibraryModel);
  (new QVBoxLayout(tabFindLibraryItem))->addWidget(tvFindLibraryItems);
  tabFindHyperlink = page("tabFindHyperlink", XqvTr("Hyperlink"));
  (new QVBoxLayout(tabFindHyperlink))->addWidget(BuildHyperlinkGrid());
  tabFindStyle = page("tabFindStyle", XqvTr("Style"));
  (new QVBoxLayout(tabFindStyle))->addWidget(BuildStylePage());
  layout->addWidget(pcFind, 1);
  return box;
}

QWidget* TwinFindAndReplace::BuildHyperlinkGrid() {
  grdHyperlink = new TXqvVerticalGrid(this);
  grdHyperlink->setObjectName(QStringLiteral("grdHyperlink"));
  if (const auto devex = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    devex->SetupCommonProperties_VerticalGrid(grdHyperlink);
  TXqvVerticalGrid* g = grdHyperlink;
  using E = TXqvGridEditor;
  TXqvVerticalGridRow* kind = g->AddCategory(QStringLiteral("catHyperlinkKind"), XqvTr("Kind"));
  edHyperlinkKind = g->AddRow(kind, QStringLiteral("edHyperlinkKind"), XqvTr("Hyperlink kind"), E::geCombo);
  edHyperlinkKind->Items = {XqvTr("Specific Topic"), XqvTr("Navigation"), XqvTr("Internet"),
                            XqvTr("E-Mail"),         XqvTr("File"),       XqvTr("Counter")};
  // Choosing a kind shows the rows of that kind and hides those of the others.
  edHyperlinkKind->OnChanged = [this](TXqvVerticalGridRow&) { HyperlinkKindChanged(); };

  grpHyperlinkTopic = g->AddCategory(QStringLiteral("grpHyperlinkTopic"), XqvTr("Specific Topic"));
  edHyperlinkTopicLink =
      g->AddRow(grpHyperlinkTopic, QStringLiteral("edHyperlinkTopicLink"), XqvTr("Topic link"), E::geButton);
  // Changes the display only. The row's value stays empty, and an empty topic id later means that
  // the target is no condition.
  edHyperlinkTopicLink->DisplayText = [](const QVariant& v) {
    return v.isNull() || v.toString().isEmpty() ? XqvTr("Any topic") : v.toString();
  };
  actnHyperlinkSelectTopic = new QAction(XqvTr("Select topic..."), this);
  actnHyperlinkSelectTopic->setObjectName(QStringLiteral("actnHyperlinkSelectTopic"));
  QObject::connect(actnHyperlinkSelectTopic, &QAction::triggered, this, [this] {
    RunAction("actnHyperlinkSelectTopic", [this] {
      const auto select = xqv::di::GlobalContainer().TryResolve<IXqvCliFormTopicsSelect>();
      if (!select) return;
      const TXqvSelectTopicReturnValue chosen = select->SelectTopic(FHyperlinkTopicId);
      // An empty id keeps the topic chosen before; removing it is the work of the Clear action.
      if (!chosen.TopicId.isEmpty()) SetHyperlinkTopic(chosen.TopicId, chosen.TopicCaption);
    });
  });
  actnHyperlinkClearTopic = new QAction(XqvTr("Clear"), this);
  actnHyperlinkClearTopic->setObjectName(QStringLiteral("actnHyperlinkClearTopic"));
  QObject::connect(actnHyperlinkClearTopic, &QAction::triggered, this, [this] { SetHyperlinkTopic({}, {}); });
  edHyperlinkTopicLink->OnButtonClick = [this](TXqvVerticalGridRow&) { actnHyperlinkSelectTopic->trigger(); };
  edHyperlinkTopicAnchor =
      g->AddRow(grpHyperlinkTopic, QStringLiteral("edHyperlinkTopicAnchor"), XqvTr("Anchor"), E::geText);

  grpHyperlinkNavigation = g->AddCategory(QStringLiteral("grpHyperlinkNavigation"), XqvTr("Navigation"));
  edHyperlinkNavigationType = g->AddRow(grpHyperlinkNavigation, QStringLiteral("edHyperlinkNavigationType"),
                                        XqvTr("Navigation type"), E::geCombo);
  // The leading "any" entry shifts the real types by one, which HyperlinkFindReplaceInfo takes off
  // again. The remaining entries have to keep the order of its types array.
  edHyperlinkNavigationType->Items = {XqvTr("Any navigation"), XqvTr("Default topic"), XqvTr("First topic"),
                                      XqvTr("Last topic"),     XqvTr("Parent topic"),  XqvTr("Previous topic"),
                                      XqvTr("Next topic")};
  edHyperlinkNavigationSibling =
      g->AddRow(grpHyperlinkNavigation, QStringLiteral("edHyperlinkNavigationSibling"), XqvTr("Sibling"), E::geCheck);

  grpHyperlinkInternet = g->AddCategory(QStringLiteral("grpHyperlinkInternet"), XqvTr("Internet"));
  edHyperlinkInternetUrl =
      g->AddRow(grpHyperlinkInternet, QStringLiteral("edHyperlinkInternetUrl"), XqvTr("URL"), E::geText);
  edHyperlinkInternetNewWindow = g->AddRow(grpHyperlinkInternet, QStringLiteral("edHyperlinkInternetNewWindow"),
                                           XqvTr("Open in new window"), E::geCheck);

  grpHyperlinkEmail = g->AddCategory(QStringLiteral("grpHyperlinkEmail"), XqvTr("E-mail"));
  edHyperlinkEmailAddress =
      g->AddRow(grpHyperlinkEmail, QStringLiteral("edHyperlinkEmailAddress"), XqvTr("E-mail address"), E::geText);
  edHyperlinkEmailSubject =
      g->AddRow(grpHyperlinkEmail, QStringLiteral("edHyperlinkEmailSubject"), XqvTr("Subject"), E::geText);

  grpHyperlinkFile = g->AddCategory(QStringLiteral("grpHyperlinkFile"), XqvTr("File"));
  edHyperlinkFilePath =
      g->AddRow(grpHyperlinkFile, QStringLiteral("edHyperlinkFilePath"), XqvTr("File path"), E::geText);
  edHyperlinkFileRelativePath =
      g->AddRow(grpHyperlinkFile, QStringLiteral("edHyperlinkFileRelativePath"), XqvTr("Relative path"), E::geCheck);

  grpHyperlinkCounter = g->AddCategory(QStringLiteral("grpHyperlinkCounter"), XqvTr("Counter"));
  edHyperlinkCounterId =
      g->AddRow(grpHyperlinkCounter, QStringLiteral("edHyperlinkCounterId"), XqvTr("Counter Id"), E::geText);
  return grdHyperlink;
}

QWidget* TwinFindAndReplace::BuildStylePage() {
  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  // This button and rbFontAndParagraph must keep the same parent: that is what makes them exclude
  // each other.
  rbStyle = new QRadioButton(XqvTr("Style"), box);
  rbStyle->setObjectName(QStringLiteral("rbStyle"));
  layout->addWidget(rbStyle);
  grpFindStyleStyle = new QGroupBox(box);
  grpFindStyleStyle->setObjectName(QStringLiteral("grpFindStyleStyle"));
  auto* styleLayout = new QHBoxLayout(grpFindStyleStyle);
  styleLayout->addWidget(new QLabel(XqvTr("Style name:"), grpFindStyleStyle));
  cmbFindStyle = new QComboBox(grpFindStyleStyle);
  cmbFindStyle->setObjectName(QStringLiteral("cmbFindStyle"));
  // A style name can be typed as well as picked; MatchesStyle compares it with the displayed
  // names, ignoring case.
  cmbFindStyle->setEditable(true);
  styleLayout->addWidget(cmbFindStyle, 1);
  layout->addWidget(grpFindStyleStyle);

  rbFontAndParagraph = new QRadioButton(XqvTr("Font and Paragraph"), box);
  rbFontAndParagraph->setObjectName(QStringLiteral("rbFontAndParagraph"));
  layout->addWidget(rbFontAndParagraph);
  grpFindStyleFontParagraph = new QGroupBox(box);
  grpFindStyleFontParagraph->setObjectName(QStringLiteral("grpFindStyleFontParagraph"));
  auto* grid = new QGridLayout(grpFindStyleFontParagraph);
  // Creates one row of the grid and passes the new controls back through the reference parameters,
  // so font and paragraph get the same layout: check box, details, then Clear and Change in
  // columns 2 and 3.
  const auto criterion = [this, grid](int aRow, const char* aBox, const QString& aCaption, QCheckBox*& aCheck,
                                      QLabel*& aLabel, const char* aLabelName, QAction*& aClear, const char* aClearName,
                                      QAction*& aChange, const char* aChangeName) {
    aCheck = new QCheckBox(aCaption, grpFindStyleFontParagraph);
    aCheck->setObjectName(QLatin1String(aBox));
    aLabel = new QLabel(grpFindStyleFontParagraph);
    aLabel->setObjectName(QLatin1String(aLabelName));
    aLabel->setWordWrap(true);
    aClear = new QAction(XqvTr("Clear"), this);
    aClear->setObjectName(QLatin1String(aClearName));
    aChange = new QAction(XqvTr("Change"), this);
    aChange->setObjectName(QLatin1String(aChangeName));
    grid->addWidget(aCheck, aRow, 0);
    grid->addWidget(aLabel, aRow, 1);
    int column = 2;
    for (QAction* a : {aClear, aChange}) {
      auto* b = new QPushButton(a->text(), grpFindStyleFontParagraph);
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
      grid->addWidget(b, aRow, column++);
    }
  };
  criterion(0, "cbFindFont", XqvTr("Font"), cbFindFont, lblFindFontDetails, "lblFindFontDetails", actnFindByFontClear,
            "actnFindByFontClear", actnFindByFontChange, "actnFindByFontChange");
  criterion(1, "cbFindParagraph", XqvTr("Paragraph"), cbFindParagraph, lblFindParagraphDetails,
            "lblFindParagraphDetails", actnFindByParagraphClear, "actnFindByParagraphClear", actnFindByParagraphChange,
            "actnFindByParagraphChange");
  grid->setColumnStretch(1, 1);
  layout->addWidget(grpFindStyleFontParagraph);
  layout->addStretch(1);

  // One click on a radio button toggles both, so StyleChoiceChanged runs twice. It only derives
  // state from the controls, which makes the repetition harmless.
  QObject::connect(rbStyle, &QRadioButton::toggled, this, [this] { StyleChoiceChanged(); });
  QObject::connect(rbFontAndParagraph, &QRadioButton::toggled, this, [this] { StyleChoiceChanged(); });
  QObject::connect(cmbFindStyle, &QComboBox::currentTextChanged, this, [this] { StyleChoiceChanged(); });
  QObject::connect(actnFindByFontClear, &QAction::triggered, this, [this] {
    // Drops the stored font but leaves the check box as it is. If the box stays ticked,
    // ValidateSearchSettings asks for a font before it lets a search start.
    FStyleFindReplaceInfo->FontInfo.reset();
    UpdateStyleDetails();
  });
  QObject::connect(actnFindByParagraphClear, &QAction::triggered, this, [this] {
    FStyleFindReplaceInfo->ParaInfo.reset();
    UpdateStyleDetails();
  });
  QObject::connect(actnFindByFontChange, &QAction::triggered, this,
                   [this] { RunAction("actnFindByFontChange", [this] { ChangeFontCriterion(); }); });
  QObject::connect(actnFindByParagraphChange, &QAction::triggered, this,
                   [this] { RunAction("actnFindByParagraphChange", [this] { ChangeParagraphCriterion(); }); });
  return box;
}

void TwinFindAndReplace::SetupLibraryTree(TXqvTreeList* aTree, QStandardItemModel* aModel) {
  if (const auto devex = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    devex->SetupCommonProperties_TreeList(aTree);
  aTree->SetSourceModel(aModel);
  aTree->SetIdColumn(tvLibItemColId);
  aTree->SetCaseInsensitive(true);
  aTree->SetHeaderVisible(false);
  aTree->setSelectionMode(QAbstractItemView::SingleSelection);
  aTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  aTree->setDragEnabled(false);
  aTree->setAcceptDrops(false);
  aTree->setDragDropMode(QAbstractItemView::NoDragDrop);
  aTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Hidden columns stay in the model, where the id lookup and the image callback read them.
  aTree->setColumnHidden(tvLibItemColId, true);
  aTree->setColumnHidden(tvLibItemColKind, true);
  aTree->setSortingEnabled(true);
  aTree->sortByColumn(tvLibItemColCaption, Qt::AscendingOrder);
  aTree->header()->setStretchLastSection(true);
  aTree->FindProxy()->NodeImages = XqvProgramImageList(TXqvImageListKind::Library);
  // Takes the image from the kind column of the same row; a kind that is no number gives -1,
  // meaning no image.
  aTree->FindProxy()->NodeImageIndex = [aModel](const QModelIndex& aNode) {
    bool ok = false;
    const int kind = aNode.siblingAtColumn(tvLibItemColKind).data().toInt(&ok);
    return ok ? kind : -1;
  };
}

void TwinFindAndReplace::FillLibraryTree(TXqvTreeList* aTree, QStandardItemModel* aModel) {
  // Emptied before the source is asked for, so the tree shows nothing rather than old items when
  // no library tree answers.
  aModel->removeRows(0, aModel->rowCount());
  TXqvUiObject answer;
  // The library tree is asked for through an event: a handler fills in the tree object and the
  // numbers of its columns, and the rows are copied from that tree's model.
  if (FSvcEvents) FSvcEvents->OnUIControlNeeded().Invoke(uiTreeLibrary, answer);
  auto* source = dynamic_cast<TXqvTreeList*>(answer.ObjectInstance);
  if (!source || !source->SourceModel()) return;
  const int idColumn = ColumnOf(answer, "ColIdLibraryItemsIdx", 0);
  const int captionColumn = ColumnOf(answer, "ColCaptionIdx", 1);
  const int kindColumn = ColumnOf(answer, "ColKindIdx", 2);
  const QAbstractItemModel* model = source->SourceModel();
  aTree->setUpdatesEnabled(false);
  // An explicit stack replaces recursion. With A and B at the top and A1 below A, the first pass
  // appends A and B, then B is looked into, then A, which receives A1. Siblings keep the source
  // order, because a parent's rows are appended in one pass.
  std::vector<std::pair<QModelIndex, QStandardItem*>> pending{{QModelIndex(), aModel->invisibleRootItem()}};
  while (!pending.empty()) {
    // Copied out before pop_back, which destroys the entry; the emplace_back below may also move
    // the stack's storage.
    auto [from, to] = pending.back();
    pending.pop_back();
    for (int r = 0; r < model->rowCount(from); ++r) {
      const auto cell = [&](int aColumn) { return model->index(r, aColumn, from).data(); };
      QList<QStandardItem*> row(3);
      row[tvLibItemColCaption] = new QStandardItem(cell(captionColumn).toString());
      row[tvLibItemColId] = new QStandardItem(cell(idColumn).toString());
      row[tvLibItemColKind] = new QStandardItem(cell(kindColumn).toString());
      to->appendRow(row);
      // The children are looked up below column 0 of the source and attached to the caption item,
      // which is column 0 here.
      pending.emplace_back(model->index(r, 0, from), row[0]);
    }
  }
  aTree->setUpdatesEnabled(true);
  aTree->expandAll();
  aTree->resizeColumnToContents(tvLibItemColCaption);
}

void TwinFindAndReplace::FillLibraryTrees() {
  FillLibraryTree(tvFindLibraryItems, FFindLibraryModel);
  FillLibraryTree(tvReplaceLibraryItems, FReplaceLibraryModel);
}

QString TwinFindAndReplace::SelectedLibraryItem(TXqvTreeList* aTree) {
  // An empty result means that nothing is selected; SearchInEditor then finds nothing and
  // ReplaceSelection changes nothing.
  const QModelIndexList rows = aTree->SelectedSourceRows();
  return rows.isEmpty() ? QString() : aTree->IdOf(rows.first());
}

// ---- state -------------------------------------------------------------------

void TwinFindAndReplace::ResetForm() {
  pcFind->setCurrentIndex(0);
  pcReplace->setCurrentIndex(0);
  lytPbProgress->hide();
  rbCurrentDocument->setChecked(true);
  edFindText->clear();
  edFindRegEx->clear();
  tvFindLibraryItems->clearSelection();
  edHyperlinkKind->SetValue(QVariant());
  // Without a chosen kind ChoiceOf gives -1, which hides all six categories.
  HyperlinkKindChanged();
  for (TXqvVerticalGridRow* r :
       {edHyperlinkTopicAnchor, edHyperlinkNavigationType, edHyperlinkNavigationSibling, edHyperlinkInternetUrl,
        edHyperlinkInternetNewWindow, edHyperlinkEmailAddress, edHyperlinkEmailSubject, edHyperlinkFilePath,
        edHyperlinkFileRelativePath, edHyperlinkCounterId})
    r->SetValue(QVariant());
  SetHyperlinkTopic({}, {});
  cbFindFont->setChecked(false);
  cbFindParagraph->setChecked(false);
  FStyleFindReplaceInfo->FontInfo.reset();
  FStyleFindReplaceInfo->ParaInfo.reset();
  UpdateStyleDetails();
  rbStyle->setChecked(true);
  cmbFindStyle->clear();
  cmbFindStyle->setEditText(QString());
  TXqvUiObject answer;
  if (FSvcEvents) FSvcEvents->OnUIControlNeeded().Invoke(uiStyleRepository, answer);
  // When no repository answers, the list stays empty and a style name can still be typed.
  if (auto* repository = dynamic_cast<TXqvStyleRepository*>(answer.ObjectInstance)) {
    const TRVStyleTemplateCollection& templates = repository->Style.StyleTemplates;
    for (int i = 0; i < templates.Count(); ++i) cmbFindStyle->addItem(StyleTemplateDisplayName(templates[i].Name));
  }
  // Adding the first entry to an empty combo box makes it current. Without this step the first
  // style would look as if the user had chosen it.
  cmbFindStyle->setCurrentIndex(-1);
  cmbFindStyle->setEditText(QString());
  StyleChoiceChanged();
  edReplace->clear();
  tvReplaceLibraryItems->clearSelection();
  cbMatchCase->setChecked(false);
  cbMatchWord->setChecked(false);
  cbSearchForward->setChecked(true);
  // Called directly because setCurrentIndex(0) emits nothing when page 0 was already showing.
  FindPageChanged();
}

void TwinFindAndReplace::UpdateActions() {
  // Close is left enabled during a search, since it is the way to abort; only its caption changes.
  const bool idle = FLengthySearchCount == 0;
  for (QAction* a : {actnFindNext, actnFindAll, actnReplace, actnReplaceAll}) a->setEnabled(idle);
  actnClose->setText(idle ? XqvTr("Close") : XqvTr("Abort"));
}

void TwinFindAndReplace::BeginLengthySearch() {
  ++FLengthySearchCount;
  UpdateActions();
}

void TwinFindAndReplace::EndLengthySearch() {
  // After an abort the count is already zero. Going to -1 would leave the search actions disabled,
  // because idle means exactly zero.
  if (FLengthySearchCount > 0) --FLengthySearchCount;
  UpdateActions();
}

void TwinFindAndReplace::AbortLengthySearch() {
  // Drops the whole count at once. The running loop is not interrupted here: it sees the zero at
  // its next check and returns.
  FLengthySearchCount = 0;
  UpdateActions();
}

void TwinFindAndReplace::FindPageChanged() {
  QWidget* page = pcFind->currentWidget();
  const bool text = page == tabFindText;
  cbSearchForward->setEnabled(text);
  // The other steps can only go forward. Ticking the box also matters for the topic order, because
  // SearchOptions reads it and FindNextInProject picks the next or the previous topic by it.
  if (!text) cbSearchForward->setChecked(true);
  const bool caseMatters = text || page == tabFindRegularExpression;
  cbMatchCase->setEnabled(caseMatters);
  cbMatchWord->setEnabled(caseMatters);
}

void TwinFindAndReplace::HyperlinkKindChanged() {
  const int kind = ChoiceOf(edHyperlinkKind);
  const TXqvVerticalGridRow* categories[] = {grpHyperlinkTopic, grpHyperlinkNavigation, grpHyperlinkInternet,
                                             grpHyperlinkEmail, grpHyperlinkFile,       grpHyperlinkCounter};
  // The index of the chosen kind is also the index of its category: kind 2 leaves only the
  // Internet rows visible, and -1 hides every one.
  for (int k = 0; k < 6; ++k)
    if (categories[k]) categories[k]->Item()->setHidden(k != kind);
}

void TwinFindAndReplace::StyleChoiceChanged() {
  const bool style = rbStyle->isChecked();
  grpFindStyleStyle->setEnabled(style);
  grpFindStyleFontParagraph->setEnabled(!style);
  // StyleName follows each keystroke in the combo box and is removed when searching by font and
  // paragraph.
  if (style)
    FStyleFindReplaceInfo->StyleName = cmbFindStyle->currentText();
  else
    FStyleFindReplaceInfo->StyleName.reset();
}

void TwinFindAndReplace::UpdateStyleDetails() {
  const auto describe = [](const std::unique_ptr<TRVStyleTemplate>& aTemplate, bool aFont) {
    const QString text = !aTemplate ? QString() : aFont ? DescribeFont(*aTemplate) : DescribeParagraph(*aTemplate);
    // A missing template and one without a describable property look the same to the user.
    return text.isEmpty() ? DefaultLabel() : text;
  };
  lblFindFontDetails->setText(describe(FStyleFindReplaceInfo->FontInfo, true));
  lblFindParagraphDetails->setText(describe(FStyleFindReplaceInfo->ParaInfo, false));
}

void TwinFindAndReplace::ChangeFontCriterion() {
  // The dialog works on a copy, so cancelling it leaves the stored criterion as it was.
  TRVStyleTemplate current = FStyleFindReplaceInfo->FontInfo ? *FStyleFindReplaceInfo->FontInfo : TRVStyleTemplate();
  TRVPropertySet changed = 0;
  if (!RVAFontDialog(*FPanel, this, current.TextStyle, changed)) return;
  // The marks add up over several visits: with the size set first and bold later, both are
  // compared. Only the Clear action and ResetForm remove them.
  current.ValidTextProperties |= changed;
  if (!FStyleFindReplaceInfo->FontInfo) FStyleFindReplaceInfo->FontInfo = std::make_unique<TRVStyleTemplate>();
  *FStyleFindReplaceInfo->FontInfo = current;
  UpdateStyleDetails();
}

void TwinFindAndReplace::ChangeParagraphCriterion() {
  TRVStyleTemplate current = FStyleFindReplaceInfo->ParaInfo ? *FStyleFindReplaceInfo->ParaInfo : TRVStyleTemplate();
  TRVPropertySet changed = 0;
  if (!RVAParagraphDialog(*FPanel, this, current.ParaStyle, changed)) return;
  // Adds to the earlier marks in the same way as for the font.
  current.ValidParaProperties |= changed;
  if (!FStyleFindReplaceInfo->ParaInfo) FStyleFindReplaceInfo->ParaInfo = std::make_unique<TRVStyleTemplate>();
  *FStyleFindReplaceInfo->ParaInfo = current;
  UpdateStyleDetails();
}

QString TwinFindAndReplace::StyleTemplateDisplayName(const QString& aName) const {
  return FPanel->StyleTemplateDisplayName(aName);
}

void TwinFindAndReplace::SetHyperlinkTopic(const QString& aTopicId, const QString& aCaption) {
  // The id is kept beside the row because the row holds only the caption. The search compares the
  // id, so topics with equal captions are told apart.
  FHyperlinkTopicId = aTopicId;
  edHyperlinkTopicLink->SetValue(aTopicId.isEmpty() ? QVariant() : QVariant(aCaption));
}

TXqvHyperlinkFindReplaceInfo TwinFindAndReplace::HyperlinkFindReplaceInfo() const {
  // Starts with nothing set, and a field left unset is no condition in MatchesHyperlink. The
  // meaning of Param1 and Param2 depends on the kind.
  TXqvHyperlinkFindReplaceInfo info;
  switch (ChoiceOf(edHyperlinkKind)) {
    case kKindTopic:
      info.Kind = TXqvHyperlinkKind::xlkTopic;
      if (!FHyperlinkTopicId.isEmpty()) info.Param1 = FHyperlinkTopicId;
      info.Param2 = StringOf(edHyperlinkTopicAnchor);
      break;
    case kKindNavigation: {
      info.Kind = TXqvHyperlinkKind::xlkNavigation;
      static const char* types[] = {"default", "first", "last", "parent", "previous", "next"};
      const int type = ChoiceOf(edHyperlinkNavigationType) - 1;  // the first choice is "any"
      // Choice 3, "Last topic", becomes 2 and so "last". The "any" entry gives -1 and no choice
      // gives -2; both leave Param1 unset.
      if (type >= 0 && type < 6) info.Param1 = QLatin1String(types[type]);
      // An unticked box sets no condition here. The new window and relative path rows differ:
      // there an explicit "no" asks for an empty Param2.
      if (BoolOf(edHyperlinkNavigationSibling).value_or(false)) info.Param2 = QStringLiteral("sibling");
      break;
    }
    case kKindInternet:
      info.Kind = TXqvHyperlinkKind::xlkInternetMail;
      info.Param1 = StringOf(edHyperlinkInternetUrl);
      // Three outcomes: an unset row accepts both sorts of link, ticked asks for "blank", and
      // unticked asks for an empty parameter.
      if (const auto v = BoolOf(edHyperlinkInternetNewWindow)) info.Param2 = *v ? QStringLiteral("blank") : QString();
      break;
    case kKindEmail:
      // Web and e-mail links share one kind, so IsEmail is needed to tell them apart when no
      // address is given.
      info.Kind = TXqvHyperlinkKind::xlkInternetMail;
      info.IsEmail = true;
      // The prefix is added because MatchesHyperlink compares Param1 with the whole stored target,
      // "mailto:" included.
      if (const auto v = StringOf(edHyperlinkEmailAddress)) info.Param1 = QStringLiteral("mailto:") + *v;
      info.Param2 = StringOf(edHyperlinkEmailSubject);
      break;
    case kKindFile:
      info.Kind = TXqvHyperlinkKind::xlkFile;
      info.Param1 = StringOf(edHyperlinkFilePath);
      if (const auto v = BoolOf(edHyperlinkFileRelativePath)) info.Param2 = *v ? QStringLiteral("relative") : QString();
      break;
    case kKindCounter:
      info.Kind = TXqvHyperlinkKind::xlkCounter;
      info.Param1 = StringOf(edHyperlinkCounterId);
      break;
    // With no kind chosen the result stays empty, and MatchesHyperlink then accepts any hyperlink.
    default:
      break;
  }
  return info;
}

// ---- showing -----------------------------------------------------------------

void TwinFindAndReplace::FormShow() {
  // Above the main window while it is active, opened over its centre; the
  // container keeps the window, so it is no Qt child of the main window.
  QWidget* main = XqvUI ? qobject_cast<QWidget*>(XqvUI->GetControl(uiMainForm)) : nullptr;
  XqvSetTransientParent(this, main);
  // Only the first show without a stored position moves the window; later the user's place is
  // respected. With the main window's centre at (800, 500) and a size of 560 by 560 the corner
  // goes to (520, 220).
  if (main && IsFirstTimeShown() && !FormManager().HasPositionSettings())
    move(main->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  // Copied anew at each show, because the trees hold copies and do not follow later changes of the
  // library.
  FillLibraryTrees();
  if (XqvUI) XqvUI->SaveCurrentFrame();
}

void TwinFindAndReplace::OnAfterShow() {
  const TXqvFormFindReplaceStartupMode mode = FFormStartupMode;
  // Cleared before the action runs, so that the request is used up even when the search fails and
  // the next ordinary show does not search again.
  FFormStartupMode = frsmIdle;
  if (mode == frsmFindAll) actnFindAll->trigger();
}

// Sets the controls as a user would and then starts Find All, which reads them like any other
// search. Options left from an earlier search are overwritten, and the replacement text is
// emptied.
void TwinFindAndReplace::FindAllText(const QString& aText, bool doFindProjectWide) {
  (doFindProjectWide ? rbEntireProject : rbCurrentDocument)->setChecked(true);
  pcFind->setCurrentWidget(tabFindText);
  edFindText->setPlainText(aText);
  pcReplace->setCurrentWidget(tabReplaceText);
  edReplace->clear();
  cbMatchCase->setChecked(true);
  cbMatchWord->setChecked(false);
  cbSearchForward->setChecked(true);
  if (isVisible()) {
    // An already visible window gets no after-show call: search now.
    FFormStartupMode = frsmIdle;
    actnFindAll->trigger();
    return;
  }
  // Has to be set before Show, because OnAfterShow reads it to decide whether to start the search.
  FFormStartupMode = frsmFindAll;
  Show();
}

void TwinFindAndReplace::keyPressEvent(QKeyEvent* anEvent) {
  if (anEvent->key() == Qt::Key_Escape && anEvent->modifiers() == Qt::NoModifier) {
    // Uses the action so that Escape behaves like the button: during a lengthy search it aborts,
    // otherwise it hides the window.
    actnClose->trigger();
    anEvent->accept();
    return;
  }
  TXqvForm::keyPressEvent(anEvent);
}

int TwinFindAndReplace::Notify(const QString& aMessage, int aType) {
  // Without the notification service the message is dropped, and the result is the same -1 that is
  // passed on as the default.
  if (!FSvcUserNotification) return -1;
  return FSvcUserNotification->NotifyUser(aMessage, TMsgDlgType(aType), {mbOK}, -1);
}

// The common frame of the window's actions: an exception from a search, such as the one for an
// invalid regular expression, is logged and then shown. Guards like TLengthySearch have already
// unwound by then, so the actions are enabled again when the message appears.
template <class F>
void TwinFindAndReplace::RunAction(const char* aName, F&& aBody) {
  try {
    aBody();
  } catch (const std::exception& e) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogError(
          QStringLiteral("TwinFindAndReplace.%1: %2").arg(QLatin1String(aName), QString::fromUtf8(e.what())));
    // The program's own exceptions carry their text as a QString, which is used directly; others
    // offer only the bytes of what().
    const auto* ours = dynamic_cast<const Exception*>(&e);
    Notify(ours ? ours->Message() : QString::fromUtf8(e.what()), mtError);
  }
}

// ---- checks ------------------------------------------------------------------

TXqvFindOptions TwinFindAndReplace::SearchOptions() const {
  TXqvFindOptions o;
  o.MatchCase = cbMatchCase->isChecked();
  o.WholeWord = cbMatchWord->isChecked();
  o.Downward = cbSearchForward->isChecked();
  return o;
}

bool TwinFindAndReplace::ValidateSearchSettings() {
  // Returns false so that a check can report and leave in one statement.
  const auto fail = [this](const char* aMessage) {
    Notify(XqvTr(aMessage), mtError);
    return false;
  };
  QWidget* page = pcFind->currentWidget();
  if (page == tabFindText && PlainText(edFindText).isEmpty())
    return fail("The text to find is empty. Specify which text to find.");
  if (page == tabFindRegularExpression && PlainText(edFindRegEx).isEmpty())
    return fail("The regular expression to find is empty. Specify which regular expression to find.");
  if (page == tabFindLibraryItem && tvFindLibraryItems->SelectedSourceRows().isEmpty())
    return fail("No library items have been selected. Select a library item to find.");
  if (page == tabFindStyle) {
    if (!rbStyle->isChecked() && !rbFontAndParagraph->isChecked())
      return fail("Select the kind of style property that you'd like to find first.");
    if (rbFontAndParagraph->isChecked()) {
      const auto& s = *FStyleFindReplaceInfo;
      const bool font = cbFindFont->isChecked(), para = cbFindParagraph->isChecked();
      // A ticked criterion needs a template with at least one marked property. Without one
      // MatchesStyle could not accept any item, and the search would end without telling why.
      if ((!font && !para) || (font && (!s.FontInfo || !s.FontInfo->ValidTextProperties)) ||
          (para && (!s.ParaInfo || !s.ParaInfo->ValidParaProperties)))
        return fail("To find specific font or paragraph settings, define those settings first");
    }
    if (rbStyle->isChecked() && cmbFindStyle->currentText().isEmpty())
      return fail("To find a specific style, select a style in the list first.");
    return true;
  }
  if (rbCurrentDocument->isChecked()) {
    TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
    const QString topic = XqvUI ? XqvUI->GetCurrentTopic() : QString();
    const QString project = XqvTopics ? XqvTopics->GetProjectTopic() : QString();
    // Refuses a missing topic, the project topic itself and topics of a kind other than 0, which
    // the search methods skip as well.
    if (topic.isEmpty() || topic == project || !XqvTopics || XqvTopics->GetTopicKind(topic) != 0)
      return fail(
          "No topic is currently selected or the topic does not contain any content. Select a topic with content "
          "to perform the search.");
  }
  return true;
}

// ---- matching ----------------------------------------------------------------

const TXqvRegularExpression& TwinFindAndReplace::RegularExpression(const QString& aPattern, bool aMatchCase) {
  // Compiled only when the pattern or the case option changes; Find All asks for the expression
  // again before each step. The returned reference is valid until a call with other settings.
  if (!FRegEx || FRegExPattern != aPattern || FRegExMatchCase != aMatchCase) {
    // The old expression goes first and the key is stored only after success. If compiling throws,
    // FRegEx stays null, so asking again for the same pattern compiles and reports again.
    FRegEx.reset();
    FRegEx = std::make_unique<TXqvRegularExpression>(aPattern, aMatchCase);
    FRegExPattern = aPattern;
    FRegExMatchCase = aMatchCase;
  }
  return *FRegEx;
}

bool TwinFindAndReplace::MatchesLibraryItem(TCustomRVData& aData, int anItemNo, const QString& anId) const {
  const TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  if (auto* lib = dynamic_cast<const TXqvRVItemFromLib*>(item))
    return lib->LibItemId().compare(anId, Qt::CaseInsensitive) == 0;
  // Graphics are recognised by their item text, which is compared with the library id; other items
  // never match.
  if (dynamic_cast<const TRVGraphicItemInfo*>(item)) return item->ItemText.compare(anId, Qt::CaseInsensitive) == 0;
  return false;
}

bool TwinFindAndReplace::MatchesHyperlink(TCustomRVData& aData, int anItemNo,
                                          const TXqvHyperlinkFindReplaceInfo& anInfo) const {
  const TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  // Only items that act as a jump can be hyperlinks. Without the helper the tag cannot be taken
  // apart, so nothing matches.
  if (!item->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, aData.GetRVStyle()) || !XqvEditorHelper) return false;
  const TXqvHyperlinkInfo link = XqvEditorHelper->GetHyperlinkInfoFromString(item->Tag);
  if (anInfo.Kind && *anInfo.Kind != link.Kind) return false;
  // A given first parameter decides alone and has to be equal in full, case included. Without one,
  // an e-mail search still has to turn away web links, which it does by the "mailto:" prefix.
  if (anInfo.Param1) {
    if (*anInfo.Param1 != link.Param1) return false;
  } else if (anInfo.IsEmail.value_or(false) && !link.Param1.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
    return false;
  }
  // Unset parameters are passed over, while a set but empty one matches only an empty parameter of
  // the link.
  if (anInfo.Param2 && *anInfo.Param2 != link.Param2) return false;
  if (anInfo.Param3 && *anInfo.Param3 != link.Param3) return false;
  return true;
}

bool TwinFindAndReplace::MatchesStyle(TCustomRVData& aData, int anItemNo) const {
  const TRVStyle* style = aData.GetRVStyle();
  if (!style) return false;
  const TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  // Style numbers are checked against the collections before they are used as an index below.
  const bool validText = item->IsText() && item->StyleNo < style->TextStyles.Count();
  const int para = aData.GetItemPara(anItemNo);
  const bool validPara = para >= 0 && para < style->ParaStyles.Count();
  const TXqvStyleFindReplaceInfo& s = *FStyleFindReplaceInfo;
  if (s.FindByStyle) {
    if (!s.StyleName || s.StyleName->isEmpty()) return false;
    // The text's own template has priority. With text template 5 and paragraph template 2 only 5
    // is compared; the paragraph's is used for items that are no text or have no template.
    int id = validText ? style->TextStyles[item->StyleNo].StyleTemplateId : -1;
    if (id < 0 && validPara) id = style->ParaStyles[para].StyleTemplateId;
    const TRVStyleTemplate* t = id >= 0 ? style->StyleTemplates.FindItemById(id) : nullptr;
    return t && StyleTemplateDisplayName(t->Name).compare(*s.StyleName, Qt::CaseInsensitive) == 0;
  }
  bool font = false, paragraph = false;
  // Differences outside the marked properties do not count. If only bold is marked and the item
  // differs in size and colour, the masked difference is 0 and the item matches. Items that are no
  // text never match a font.
  if (s.FindByFont && s.FontInfo && s.FontInfo->ValidTextProperties && validText)
    font = (style->TextStyles[item->StyleNo].DifferentProperties(s.FontInfo->TextStyle) &
            s.FontInfo->ValidTextProperties) == 0;
  if (s.FindByPara && s.ParaInfo && s.ParaInfo->ValidParaProperties && validPara)
    paragraph =
        (style->ParaStyles[para].DifferentProperties(s.ParaInfo->ParaStyle) & s.ParaInfo->ValidParaProperties) == 0;
  // With both criteria ticked an item has to satisfy both; with neither ticked nothing matches.
  if (s.FindByFont && s.FindByPara) return font && paragraph;
  return s.FindByFont ? font : s.FindByPara && paragraph;
}

// Performs one step and leaves the hit selected, so callers read its place from the editor. The
// find page is looked at on each call, and the page alone decides which criteria are read.
bool TwinFindAndReplace::SearchInEditor(TCustomRichViewEdit& anEdit, const TXqvFindOptions& anOptions) {
  QWidget* page = pcFind->currentWidget();
  if (page == tabFindText)
    return XqvSearchTextStep(anEdit, PlainText(edFindText),
                             TXqvTextSearchOptions{anOptions.MatchCase, anOptions.WholeWord, anOptions.Downward});
  // A bad pattern throws from here, through the callers, to RunAction.
  if (page == tabFindRegularExpression)
    return XqvSearchRegExStep(anEdit, RegularExpression(edFindRegEx->toPlainText(), cbMatchCase->isChecked()));
  if (page == tabFindLibraryItem) {
    const QString id = SelectedLibraryItem(tvFindLibraryItems);
    if (id.isEmpty()) return false;
    return XqvSearchItemStep(anEdit, [&](TCustomRVData& d, int i) { return MatchesLibraryItem(d, i, id); });
  }
  if (page == tabFindHyperlink) {
    const TXqvHyperlinkFindReplaceInfo info = HyperlinkFindReplaceInfo();
    return XqvSearchItemStep(anEdit, [&](TCustomRVData& d, int i) { return MatchesHyperlink(d, i, info); });
  }
  if (page == tabFindStyle) {
    // MatchesStyle gets only an item and reads the rest from this shared structure, so the flags
    // have to be set before the walk starts.
    TXqvStyleFindReplaceInfo& s = *FStyleFindReplaceInfo;
    s.FindByStyle = rbStyle->isChecked();
    s.FindByFont = rbFontAndParagraph->isChecked() && cbFindFont->isChecked();
    s.FindByPara = rbFontAndParagraph->isChecked() && cbFindParagraph->isChecked();
    return XqvSearchItemStep(anEdit, [&](TCustomRVData& d, int i) { return MatchesStyle(d, i); });
  }
  return false;
}

// ---- replace-then-find in the topic editor -----------------------------------

TCustomRichViewEdit* TwinFindAndReplace::TopicEditor() const {
  if (!XqvUI) return nullptr;
  return dynamic_cast<TCustomRichViewEdit*>(RVControlOf(XqvUI->GetTopicEditorObject()));
}

bool TwinFindAndReplace::ReplaceSelection(TCustomRichViewEdit& anEdit, bool doCaretBefore) {
  if (pcReplace->currentWidget() == tabReplaceLibraryItem) {
    const QString id = SelectedLibraryItem(tvReplaceLibraryItems);
    if (id.isEmpty() || !XqvEditor) return false;
    // Counts as a change without asking for a result, so FindInTopic will store the topic.
    XqvEditor->InsertLibraryItem(&anEdit, id, false);
    return true;
  }
  const QString text = PlainText(edReplace);
  // An empty replacement means deleting the occurrence.
  if (text.isEmpty()) return anEdit.Editor().DeleteSelection();
  return anEdit.Editor().InsertText(text, doCaretBefore);
}

bool TwinFindAndReplace::FindNextInCurrentTopic(const TXqvFindOptions& anOptions, bool doReplace) {
  if (!XqvUI || !XqvTopics || XqvTopics->GetTopicKind(XqvUI->GetCurrentTopic()) != 0) return false;
  TCustomRichViewEdit* edit = TopicEditor();
  if (!edit) return false;
  // One press of Replace replaces the selection left by the step before and then finds the next
  // place. Searching upward, the caret stays before the new text, so that replacing "a" with "aa"
  // does not find its own result.
  if (doReplace && edit->Editor().SelectionExists()) ReplaceSelection(*edit, !anOptions.Downward);
  for (;;) {
    if (!SearchInEditor(*edit, anOptions)) {
      // Also needed when nothing was found, because the replacement above may have changed the
      // document.
      XqvShowSelection(*edit);
      return false;
    }
    int start = 0, length = 0;
    edit->GetLinearSelection(start, length);
    if (length > 0) {
      edit->SetFocus();
      XqvShowSelection(*edit);
      return true;
    }
    // A hit without length would be found again at the same place, so the caret moves on by one.
    // When it can no longer move, the document's end is reached and the loop has to stop.
    const int caret = edit->GetLinearCaretPos();
    edit->Editor().MoveCaret(anOptions.Downward ? TRVCaretMovement::rvcmRight : TRVCaretMovement::rvcmLeft, false);
    if (edit->GetLinearCaretPos() == caret) return false;
  }
}

bool TwinFindAndReplace::FindNextInProject(const TXqvFindOptions& anOptions, bool doReplace) {
  TLengthySearch lengthy(*this);
  // The current topic comes first, and it is the only one in which a selection is replaced.
  if (FindNextInCurrentTopic(anOptions, doReplace)) return true;
  QString topic = XqvUI ? XqvUI->GetCurrentTopic() : QString();
  while (XqvUI && XqvTopics) {
    QString next;
    {
      TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
      next = anOptions.Downward ? XqvTopics->GetTopicNext(topic) : XqvTopics->GetTopicPrevious(topic);
    }
    // The walk ends at either end of the tree and does not wrap round to the topics before the
    // start.
    if (next.isEmpty() || next == XqvTopics->GetProjectTopic() || next == XQV_TREE_ROOT_ID) return false;
    XqvUI->SetCurrentTopic(next);
    // Lets the window repaint and lets a click on Abort come through, which the check of
    // FLengthySearchCount below then sees.
    QCoreApplication::processEvents();
    topic = next;
    // Puts the caret at the end where the search enters the topic, so that the step covers the
    // whole document.
    if (XqvTopics->GetTopicKind(XqvUI->GetCurrentTopic()) == 0)
      if (TCustomRichViewEdit* edit = TopicEditor())
        edit->MoveCaret(anOptions.Downward ? TRVCaretMovement::rvcmTop : TRVCaretMovement::rvcmBottom, false);
    if (FLengthySearchCount < 1) return false;
    // Replacing starts in a new topic: its selection is not an occurrence.
    if (FindNextInCurrentTopic(anOptions, false)) return true;
  }
  return false;
}

// ---- Find All and Replace All ------------------------------------------------

TXqvFindResultList TwinFindAndReplace::FindInTopic(const QString& aTopicId, bool doReplace, bool doForceDownward) {
  TXqvFindResultList results;
  if (!XqvTopics || !XqvEditor || XqvTopics->GetTopicKind(aTopicId) != 0) return results;
  TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
  // The work is done in a hidden editor, so the visible one keeps its topic, caret and undo state
  // while a whole project is searched.
  TTemporaryEditor temporary;
  TCustomRichViewEdit* edit = temporary.Edit();
  if (!edit) return results;
  // Every occurrence from the start of the topic: always downward.
  (void)doForceDownward;
  TXqvFindOptions options = SearchOptions();
  options.Downward = true;
  // The topic's document alone, as the topic editor shows it, so that the
  // positions found are the editor's.
  {
    const std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(aTopicId);
    if (!content) return results;
    XqvEditor->SetContent(temporary.Object(), content.get());
  }
  edit->Editor().NormalizeDocument();
  edit->Format();
  edit->SetLinearCaretPos(0);
  const QString caption = XqvTopics->GetTopicCaption(aTopicId);
  bool changed = false;
  // Every step finds a later place of the original text: more steps than
  // places mean a match that keeps coming back.
  int steps = RVLinearLength(edit->RVData()) + 2;
  while (steps-- > 0 && SearchInEditor(*edit, options)) {
    int start = 0, length = 0;
    edit->GetLinearSelection(start, length);
    // Nothing to report; the caret moves on so that the next step does not return the same empty
    // hit.
    if (length <= 0) {
      edit->Editor().MoveCaret(TRVCaretMovement::rvcmRight, false);
      continue;
    }
    auto result = std::make_unique<TXqvFindResult>();
    result->NodeId = aTopicId;
    result->NodeCaption = caption;
    XqvCaretLineAndColumn(*edit, result->SelLine, result->SelColumn);
    // While replacing, positions refer to the document as changed so far: with "ab" replaced by
    // "abcd" in "ab ab", the second hit is recorded at 5 and not at 3.
    result->SelStart = start;
    result->SelLength = length;
    results.push_back(std::move(result));
    if (doReplace && edit->Editor().SelectionExists()) {
      if (ReplaceSelection(*edit, false))
        changed = true;
      else
        edit->Editor().Deselect();  // the search goes on after the selection
    }
  }
  // Stored once after the last step and only after a change, so a plain search never rewrites a
  // topic.
  if (changed) XqvEditor->SetAsTopicContent(temporary.Object(), aTopicId);
  return results;
}

TXqvFindResultList TwinFindAndReplace::FindInProject(bool doReplace) {
  TXqvFindResultList results;
  TLengthySearch lengthy(*this);
  if (!ValidateSearchSettings() || !XqvTopics) return results;
  TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
  const TXqvTopicsInfoArray topics = XqvTopics->GetTopicList(false);
  // Counts topics, not hits; the topics that FindInTopic skips advance the bar too.
  pbProgress->setRange(0, int(topics.size()));
  pbProgress->setValue(0);
  lytPbProgress->show();
  QCoreApplication::processEvents();
  // Hides the bar on each way out, an exception included. It is declared after the lengthy search
  // guard and so destroyed before it: unless the user aborted, the search actions are still
  // disabled while these events are processed.
  struct THideProgress {
    QWidget* Layout;
    ~THideProgress() {
      Layout->hide();
      QCoreApplication::processEvents();
    }
  } hide{lytPbProgress};
  for (const TXqvTopicsInfo& topic : topics) {
    // An abort keeps the results of the topics already searched, and their replacements are
    // already stored.
    if (FLengthySearchCount <= 0) break;
    TXqvFindResultList found = FindInTopic(topic.Id, doReplace, true);
    for (auto& r : found) results.push_back(std::move(r));
    pbProgress->setValue(pbProgress->value() + 1);
    QCoreApplication::processEvents();
  }
  return results;
}

void TwinFindAndReplace::ShowResults(TXqvFindResultList&& aResults) {
  QObject* main = XqvUI ? XqvUI->GetControl(uiMainForm) : nullptr;
  auto* list = main ? dynamic_cast<IXqvCliFindResultsList*>(main->findChild<QWidget*>(QStringLiteral("lbFindResults")))
                    : nullptr;
  // The results list belongs to the main window and is found by its object name; without it the
  // results are dropped.
  if (!list) return;
  list->ClearResults();
  // The headline gets no result object, because it stands for no place in a topic.
  list->AddLine(Format(XqvTr("Search results: %d items found"), {int(aResults.size())}) + QStringLiteral("..."),
                nullptr);
  for (auto& r : aResults) {
    // The line is built before the result is moved into the list; afterwards r is null.
    const QString line = QStringLiteral("... ") + Format(XqvTr("in topic \"%s\" at Line: %d - Column: %d"),
                                                         {r->NodeCaption, r->SelLine, r->SelColumn});
    list->AddLine(line, std::move(r));
  }
  aResults.clear();
  if (auto* panel = main->findChild<TXqvDockPanel*>(QStringLiteral("pnlFindResults"))) {
    if (TXqvDockSite* site = panel->Site()) {
      // The panel leaves auto-hide and becomes visible within one update, so the dock site does
      // not lay itself out for the state in between.
      site->BeginUpdate();
      site->SetAutoHide(panel, false);
      site->SetPanelVisible(panel, true);
      site->EndUpdate();
    }
  }
}

void TwinFindAndReplace::ReloadCurrentPage() {
  if (!FSvcEvents) return;
  IXqvCliFramePage* page = nullptr;
  // A handler fills in the page; it stays null when none does, and nothing is reloaded.
  FSvcEvents->OnCurrentFrameNeeded().Invoke(page);
  if (page) page->ReloadContent(false);
}

// ---- actions -----------------------------------------------------------------

void TwinFindAndReplace::RunFindNext(bool doReplace) {
  if (!ValidateSearchSettings()) return;
  const TXqvFindOptions options = SearchOptions();
  // The scope is read once here, so switching the radio button during a project search does not
  // change the running search.
  const bool found = rbCurrentDocument->isChecked() ? FindNextInCurrentTopic(options, doReplace)
                                                    : FindNextInProject(options, doReplace);
  if (!found)
    Notify(Format(XqvTr("%s has finished searching the project."), {QStringLiteral("Scrivane")}), mtInformation);
}

void TwinFindAndReplace::RunFindAll(bool doReplace) {
  if (!ValidateSearchSettings()) return;
  // The search reads the stored content: the open topic's edits go first.
  if (XqvUI) XqvUI->SaveCurrentFrame();
  TXqvFindResultList results = rbCurrentDocument->isChecked()
                                   ? FindInTopic(XqvUI ? XqvUI->GetCurrentTopic() : QString(), doReplace, true)
                                   : FindInProject(doReplace);
  ShowResults(std::move(results));
  // Comes after the search because Replace All writes to the stored content, which the open page
  // would otherwise not show.
  ReloadCurrentPage();
  // The lengthy search guard in FindInProject has ended by now, so the count is zero and the
  // action hides the window. While the guard was alive it would abort instead.
  actnClose->trigger();
}

void TwinFindAndReplace::actnFindNextExecute() { RunFindNext(false); }

void TwinFindAndReplace::actnReplaceExecute() { RunFindNext(true); }

void TwinFindAndReplace::actnFindAllExecute() { RunFindAll(false); }

void TwinFindAndReplace::actnReplaceAllExecute() { RunFindAll(true); }

void TwinFindAndReplace::actnCloseExecute() {
  // Closing only hides the window, so the criteria are still there the next time it is shown.
  if (FLengthySearchCount == 0)
    Hide();
  else
    AbortLengthySearch();
}

void RegisterFormFindAndReplace(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormFindAndReplace, TwinFindAndReplace>(aContainer);
}
