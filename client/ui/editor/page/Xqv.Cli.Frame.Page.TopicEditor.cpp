// The topic editor page: layout, loading and storing the topic's document,
// kinds, display settings and zoom. The caret notifications, the context
// menu and spelling are in .Status.cpp, the edit lock in .Lock.cpp.
#include "Xqv.Cli.Frame.Page.TopicEditor.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.DataSet.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// Settings section of the display options read here. DoOnSettingValueChanged compares it without
// regard to case.
const QString kGeneral = QStringLiteral("General");
// The id above the project topic in the table of contents.
const QString kTreeRootId = QStringLiteral("B83B441ACA1447F09375D76FE462A435");

// Header pictures of the large image list: lock, normal, empty, URL, file.
constexpr int kImageNormal = 25, kImageEmpty = 73, kImageUrl = 28, kImageFile = 74;
// The zoom range of the main window's track bar, in percent.
constexpr int kZoomMin = 10, kZoomMax = 500;

// The label's font is copied, made bold and set back, so family and size stay those of the
// parent's style.
QLabel* Text(const QString& aText, QWidget* aParent, bool isBold = false) {
  auto* l = new QLabel(aText, aParent);
  l->setWordWrap(true);
  if (isBold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}

// A header panel: picture, two lines of text and the "Change..." link.
struct THeader {
  // None of these pointers is owned by the struct: the widgets are children of Panel and Lines
  // sits in its layout. Lines is handed out so that a sheet can add rows under the text, as the
  // normal sheet does with its header and footer labels.
  QFrame* Panel;
  QLabel* Image;
  QVBoxLayout* Lines;
  TXqvLinkLabel* Change;
};

// With an empty aFirst the first line is left out and aSecond takes the bold face instead, so a
// header has one bold line either way. Image comes back without a picture; SetHeaderImages fills
// it when the page is first shown.
THeader MakeHeader(const QString& aName, const QString& aFirst, const QString& aSecond, QWidget* aParent) {
  auto* panel = new QFrame(aParent);
  panel->setObjectName(aName);
  panel->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(8, 6, 8, 6);
  auto* image = new QLabel(panel);
  image->setFixedSize(32, 32);
  row->addWidget(image, 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  if (!aFirst.isEmpty()) lines->addWidget(Text(aFirst, panel, true));
  auto* second = new QHBoxLayout;
  second->addWidget(Text(aSecond, panel, aFirst.isEmpty()));
  auto* change = new TXqvLinkLabel(XqvTr("Change..."), panel);
  second->addWidget(change);
  second->addStretch(1);
  lines->addLayout(second);
  row->addLayout(lines, 1);
  return {panel, image, lines, change};
}

}  // namespace

// ------------------------------------------------------------ small parts

TXqvLinkLabel::TXqvLinkLabel(const QString& aText, QWidget* aParent) : QLabel(aText, aParent) {
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  setCursor(Qt::PointingHandCursor);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, p.color(QPalette::Link));
  setPalette(p);
}

// Acts on release, and only with the pointer still over the label, so a press that is dragged off
// the link does nothing.
void TXqvLinkLabel::mouseReleaseEvent(QMouseEvent* anEvent) {
  QLabel::mouseReleaseEvent(anEvent);
  if (anEvent->button() == Qt::LeftButton && rect().contains(anEvent->position().toPoint())) Click();
}

TXqvTopicRuler::TXqvTopicRuler(QWidget* aParent) : QWidget(aParent) {
  setObjectName(QStringLiteral("RVRuler"));
  setFixedHeight(22);
  Localize();
}

void TXqvTopicRuler::Localize() { setToolTip(XqvTr("Ruler (pixels)")); }

// Copies the values instead of keeping the editor, so it has to be called again whenever margins
// or zoom change; ReloadContent and SetZoomLevel do so.
void TXqvTopicRuler::UpdateRulerMargins(TRVEditWidget& anEditor) {
  LeftMargin = anEditor.RichViewEdit().LeftMargin;
  RightMargin = anEditor.RichViewEdit().RightMargin;
  update();
}

// A paragraph style number outside the style list leaves the indents as they were.
void TXqvTopicRuler::UpdateRulerIndents(TRVEditWidget& anEditor) {
  const TRVStyle& style = anEditor.RichViewEdit().Style();
  const int para = anEditor.Editor().CurParaStyleNo();
  if (para >= 0 && para < style.ParaStyles.Count()) {
    const TParaInfo& p = style.ParaStyles[para];
    LeftIndent = p.LeftIndent;
    RightIndent = p.RightIndent;
    FirstIndent = p.FirstIndent;
  }
  update();
}

void TXqvTopicRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, height() - 1, width(), height() - 1);
  // Screen pixels per document pixel. With Zoom 150 and ScreenRes 96 this is 1.5, so the tick for
  // document pixel 96 stands 144 pixels right of the margin. It must stay above zero, or the tick
  // loop would not reach the right edge; SetZoomLevel sees to that with its lower limit.
  const double scale = Zoom / 100.0 * ScreenRes / 96.0;
  p.setPen(palette().color(QPalette::Text));
  // A tick every 12 document pixels, a long one with its number every 96.
  for (int x = 0; LeftMargin + x * scale < width(); x += 12) {
    // The editor's margin is in screen pixels; only the document zooms.
    const int at = LeftMargin + int(std::lround(x * scale));
    // Zero is a major tick too, but its number is left out below.
    const bool major = x % 96 == 0;
    p.drawLine(at, height() - (major ? 10 : 5), at, height() - 1);
    if (major && x) p.drawText(at + 2, 10, QString::number(x));
  }
  p.setBrush(palette().color(QPalette::Highlight));
  // Takes a position in document pixels counted from the left margin and draws a small box centred
  // on it, at the upper or the lower edge of the ruler.
  const auto marker = [&](int aX, bool isTop) {
    const int at = LeftMargin + int(std::lround(aX * scale));
    const int y = isTop ? 0 : height() - 6;
    p.drawRect(at - 3, y, 6, 5);
  };
  // The first line's indent is relative to the left indent: with LeftIndent 24 and FirstIndent 12
  // the upper marker stands at 36 and the lower one at 24.
  marker(LeftIndent + FirstIndent, true);
  marker(LeftIndent, false);
}

TXqvTopicBreadCrumb::TXqvTopicBreadCrumb(QWidget* aParent) : QFrame(aParent) {
  setObjectName(QStringLiteral("BreadCrumbTopic"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  FPrevious = new QToolButton(this);
  FPrevious->setObjectName(QStringLiteral("btnHistoryPrevious"));
  FPrevious->setArrowType(Qt::LeftArrow);
  FNext = new QToolButton(this);
  FNext->setObjectName(QStringLiteral("btnHistoryNext"));
  FNext->setArrowType(Qt::RightArrow);
  FPath = new QLabel(this);
  FPath->setObjectName(QStringLiteral("lblBreadCrumbPath"));
  FPath->setTextFormat(Qt::RichText);
  // With the width ignored, a long path is cut off in its label instead of asking for a wider
  // page.
  FPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The link target is the bare topic id that Refresh put into the href.
  QObject::connect(FPath, &QLabel::linkActivated, this, [](const QString& anId) {
    if (XqvUI) XqvUI->SetCurrentTopic(anId);
  });
  row->addWidget(FPrevious);
  row->addWidget(FNext);
  row->addWidget(FPath, 1);
}

void TXqvTopicBreadCrumb::BindActions(QAction* aPrevious, QAction* aNext) {
  // A button runs its action when it has one.
  if (aPrevious) FPrevious->setDefaultAction(aPrevious);
  if (aNext) FNext->setDefaultAction(aNext);
  // With an arrow type set, Qt draws the arrow in place of the icon that the action brings along.
  FPrevious->setArrowType(Qt::LeftArrow);
  FNext->setArrowType(Qt::RightArrow);
}

TXqvTopicBreadCrumb::~TXqvTopicBreadCrumb() {
  // The listener captures this, so it has to leave the store before the widget is gone.
  if (FTopics && FTopicsListener) FTopics->RemoveChangeListener(FTopicsListener);
}

// Tries to attach to the topics table on each call, since the table may not have been there the
// first time. Refresh then runs at once, without waiting for a table change.
void TXqvTopicBreadCrumb::SetTopic(const QString& aTopicId) {
  FTopicId = aTopicId;
  FollowTopics();
  Refresh();
}

void TXqvTopicBreadCrumb::FollowTopics() {
  // One listener per widget: once a store is found it is kept. Until then the method returns
  // without a trace and the next SetTopic tries again.
  if (FTopics) return;
  TXqvMemDataTable* table = modDataConnection ? modDataConnection->DoGetTable_UI(QStringLiteral("topics")) : nullptr;
  if (!table || !table->Store()) return;
  FTopics = table->Store();
  // A change of the table (a caption, a parent) redraws the path once the
  // change is over.
  FTopicsListener = FTopics->AddChangeListener([this] {
    // Several changes in one turn of the event loop end in a single Refresh. The flag is cleared
    // before Refresh runs, so a change that comes in during it can queue the next one. The timer
    // has this widget as its context and is dropped if the widget is destroyed first.
    if (FRefreshPending) return;
    FRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
      FRefreshPending = false;
      Refresh();
    });
  });
}

void TXqvTopicBreadCrumb::Refresh() {
  // From the project topic down to the topic, each one a link that selects
  // it; the walk stops at the tree's root (and at a loop, should the table
  // hold one).
  const QString aTopicId = FTopicId;
  // Filled from the front while the walk climbs. For topic C under B under the project topic A the
  // list grows from C to B, C to A, B, C, and ends there because the parent of A is kTreeRootId.
  QStringList ids;
  for (QString id = aTopicId; XqvTopics && !id.isEmpty() && id != kTreeRootId && !ids.contains(id);
       id = XqvTopics->GetTopicParent(id))
    ids.prepend(id);
  QStringList parts;
  // XqvTopics needs no test here: the list has entries only if the walk above found it set. The
  // caption is escaped because the label shows rich text, where a caption such as "a<b" would be
  // read as markup.
  for (const QString& id : ids)
    parts << QStringLiteral("<a href=\"%1\">%2</a>").arg(id, XqvTopics->GetTopicCaption(id).toHtmlEscaped());
  const QString text = parts.join(QStringLiteral(" &#8250; "));
  // A table change that does not touch this path leaves the label alone.
  if (FPath->text() != text) FPath->setText(text);
}

// Sends the label's markup through a text document, which drops the link tags and turns the
// entities back into characters.
QString TXqvTopicBreadCrumb::PathText() const {
  QTextDocument text;
  text.setHtml(FPath->text());
  return text.toPlainText();
}

// Emits the label's own signal, so the call takes the same way as a click on that part of the
// path.
void TXqvTopicBreadCrumb::ActivatePart(const QString& aTopicId) { Q_EMIT FPath->linkActivated(aTopicId); }

// The base class works out the hint first and the handler may then alter it in place. Without a
// handler the base hint stands.
QString TXqvTopicContentEdit::ItemHint(TCustomRVData& aData, int anItemNo) const {
  if (!OnItemHint) return TXqvRichViewEdit::ItemHint(aData, anItemNo);
  QString hint = TXqvRichViewEdit::ItemHint(aData, anItemNo);
  OnItemHint(aData, anItemNo, hint);
  return hint;
}

// ------------------------------------------------------------ creation

TfrmTopicEditor::TfrmTopicEditor(QWidget* aParent) : TXqvFrame(aParent) {
  // Keeps IsBusy true until the constructor ends, so that changes to the editor and events
  // arriving during the set-up are not taken for the user's work.
  FCreating = true;
  setObjectName(QStringLiteral("frmTopicEditor"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Each of these services may be missing from the container, which is why their uses test for
  // null and fall back to a default or do nothing.
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcRichViewDevExPopupMenu = c.TryResolve<IXqvCliServiceRichViewDevExpressPopupMenu>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FLog = c.TryResolve<IXqvServiceDebugLogging>();
  FSettings = c.TryResolve<IXqvServiceSettings>();
  // The lock logic reaches the data connection, the topics and the projects through these
  // callbacks alone. They look at the global objects on each call, so an object that is created or
  // removed later is noticed; a missing one means not in server mode, not locked, or lock not
  // obtained.
  FLock.IsServerMode = [] { return modDataConnection && modDataConnection->IsServerMode(); };
  FLock.UserName = [] { return modDataConnection ? modDataConnection->UserName : QString(); };
  FLock.IsLocked = [](const QString& anId, QString& aUser) {
    QDateTime at;
    return XqvTopics && XqvTopics->GetTopicIsLocked(anId, aUser, at);
  };
  FLock.Lock = [](const QString& anId, bool doForce) {
    return XqvProjects && XqvProjects->LockResource(XqvResourceType::Topic, anId, doForce);
  };
  FLock.Unlock = [](const QString& anId) {
    if (XqvProjects) XqvProjects->UnlockResource(XqvResourceType::Topic, anId);
  };
  FHiding = FIsReadOnly = FReloadingEditorContent = false;
  // The layout comes first: the event handlers, the breadcrumb set-up and the editor set-up all
  // use widgets that it creates.
  BuildLayout();
  FKinds->setCurrentWidget(FTabNormal);
  Subscribe();
  SetupBreadCrumb();
  SetupRVDefaults();
  if (FSettings) ShowSmallerLibItems = FSettings->GetSettingValueAsBool(kGeneral, QStringLiteral("ShowSmallerLibItems"), false);
  FCreating = false;
}

TfrmTopicEditor::~TfrmTopicEditor() {
  // The closures remove handlers that capture this. They refer to events owned by the service, so
  // they run here in the body, before the members that hold the service are destroyed.
  for (auto& u : FUnsubscribe) u();
}

void TfrmTopicEditor::BuildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The page takes the space the page area gives it: its texts do not widen
  // the main window's page area.
  column->setSizeConstraint(QLayout::SetNoConstraint);

  FBreadCrumb = new TXqvTopicBreadCrumb(this);
  column->addWidget(FBreadCrumb);

  FLockPanel = new QFrame(this);
  FLockPanel->setObjectName(QStringLiteral("pnlLock"));
  FLockPanel->setAutoFillBackground(true);
  auto* lockRow = new QHBoxLayout(FLockPanel);
  lockRow->setContentsMargins(8, 4, 8, 4);
  FLockImage = new QLabel(FLockPanel);
  FLockImage->setObjectName(QStringLiteral("imgLock"));
  FLockImage->setFixedSize(32, 32);
  FLockInfo = new QLabel(FLockPanel);
  FLockInfo->setObjectName(QStringLiteral("lblLockInfo"));
  FLockInfo->setWordWrap(true);
  FLockUnlock = new TXqvLinkLabel(XqvTr("Lock topic"), FLockPanel);
  FLockUnlock->setObjectName(QStringLiteral("lblLockUnlock"));
  FLockUnlock->OnClick = [this] { lblLockUnlockClick(); };
  lockRow->addWidget(FLockImage);
  lockRow->addWidget(FLockInfo, 1);
  lockRow->addWidget(FLockUnlock);
  // Hidden until OnShow finds out whether the page works in server mode.
  FLockPanel->setVisible(false);
  column->addWidget(FLockPanel);

  FKinds = new QStackedWidget(this);
  FKinds->setObjectName(QStringLiteral("pcTopicKind"));
  // The argument is the topic kind, and ShowTopicKind relies on the same numbers: 0 text, 1 empty,
  // 2 URL, 3 external file.
  FTabNormal = BuildSheet(0);
  FTabEmpty = BuildSheet(1);
  FTabUrl = BuildSheet(2);
  FTabFile = BuildSheet(3);
  // The sheets are built without a parent; adding them to the stack makes it their owner.
  for (QWidget* w : {FTabNormal, FTabEmpty, FTabUrl, FTabFile}) FKinds->addWidget(w);
  column->addWidget(FKinds, 1);
}

// Builds the sheet for one kind, 0 to 3. Kind 0 holds the editor and returns early; the other
// three share one layout fed from a table of texts. FHeaders and FHeaderImages are indexed by the
// kind itself, FPanels and FConversions by kind minus one, as the normal sheet has no entry there.
QWidget* TfrmTopicEditor::BuildSheet(int aKind) {
  static const char* const names[4] = {"pcTabNormalTopic", "pcTabEmptyTopic", "pcTabLinkedToUrl", "pcTabLinkedToFile"};
  auto* sheet = new QWidget;
  sheet->setObjectName(QLatin1String(names[aKind]));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The inner function copies the label pointer, because it runs long after this method has
  // returned.
  const auto changeMenu = [this](TXqvLinkLabel* aLabel) {
    aLabel->OnClick = [this, aLabel] { PopupMainMenu("mnuChangeTopicKind", aLabel); };
  };

  if (aKind == 0) {
    THeader h = MakeHeader(QStringLiteral("pnlNormalTopicHeader"), {}, XqvTr("This is a normal topic with content."),
                           sheet);
    h.Image->setObjectName(QStringLiteral("imgHeaderTopicWithContent"));
    auto* kinds = new QHBoxLayout;
    FHeaderKind = new TXqvLinkLabel(QString(), h.Panel);
    FHeaderKind->setObjectName(QStringLiteral("lblTopicHeaderKind"));
    FHeaderKind->OnClick = [this] { PopupMainMenu("mnuTopicHeader", FHeaderKind); };
    FFooterKind = new TXqvLinkLabel(QString(), h.Panel);
    FFooterKind->setObjectName(QStringLiteral("lblTopicFooterKind"));
    FFooterKind->OnClick = [this] { PopupMainMenu("mnuTopicFooter", FFooterKind); };
    kinds->addWidget(FHeaderKind);
    kinds->addSpacing(16);
    kinds->addWidget(FFooterKind);
    kinds->addStretch(1);
    h.Lines->addLayout(kinds);
    changeMenu(h.Change);
    FHeaders[0] = h.Panel;
    FHeaderImages[0] = h.Image;
    column->addWidget(h.Panel);
    // Said in the page, not in a box: a project may hold many such topics.
    FUnreadableNotice = Text(XqvTr("The content of this topic could not be read. It is shown empty and read-only, "
                                   "and the stored content is left as it is."),
                             sheet);
    FUnreadableNotice->setObjectName(QStringLiteral("lblUnreadableContent"));
    FUnreadableNotice->setContentsMargins(8, 4, 8, 4);
    FUnreadableNotice->setAutoFillBackground(true);
    // Background and text colour are set together, so the notice stays readable under a dark
    // palette as well.
    QPalette warn = FUnreadableNotice->palette();
    warn.setColor(QPalette::Window, QColor(248, 215, 218));
    warn.setColor(QPalette::WindowText, Qt::black);
    FUnreadableNotice->setPalette(warn);
    // ReloadContent shows or hides it after each load, according to FUnreadable.
    FUnreadableNotice->setVisible(false);
    column->addWidget(FUnreadableNotice);
    FRuler = new TXqvTopicRuler(sheet);
    FRuler->setVisible(false);
    column->addWidget(FRuler);
    FEdit = new TXqvTopicContentEdit(sheet);
    FEdit->setObjectName(QStringLiteral("rvTopicContent"));
    column->addWidget(FEdit, 1);
    return sheet;
  }

  // Panel, Header and Image are object names and go in unchanged. The other three are source texts
  // that pass through XqvTr when the sheet is built.
  struct TSheetTexts {
    const char* Panel;
    const char* Header;
    const char* Image;
    const char* First;
    const char* Second;
    const char* Description;
  };
  static const TSheetTexts texts[3] = {
      {"pnlEmptyTopic", "pnlEmptyTopicHeader", "imgHeaderEmptyTopic",
       "This topic's kind has been set to an empty chapter topic.", "This is an empty topic.",
       "No content will be associated with this topic once exported. Note: The associated content hasn't been "
       "deleted and will be saved with the project. You can still convert this topic to a normal topic."},
      {"pnlLinkToUrl", "pnlLinkUrlHeader", "imgHeaderLinkToUrl", "This topic has been set to display a URL when viewed.",
       "This is a URL topic.",
       "The URL indicated below will be displayed instead of the normal content when the topic is viewed. Note: The "
       "associated content hasn't been deleted and will be saved with the project. You can still convert this topic "
       "to a normal topic."},
      {"pnlInsertFile", "pnlInsertFileHeader", "imgHeaderLinkToFile",
       "This topic has been set to import an external file when generated.", "This is an external file topic.",
       "The file indicated below will be inserted as the topic content when the documentation is generated. Note: "
       "The associated content hasn't been deleted and will be saved with the project. You can still convert this "
       "topic to a normal topic."},
  };
  // Kind 1 takes entry 0 and kind 3 takes entry 2. Kind 0 must have returned above, or the index
  // would be negative.
  const TSheetTexts& t = texts[aKind - 1];
  auto* panel = new QWidget(sheet);
  panel->setObjectName(QLatin1String(t.Panel));
  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(0, 0, 0, 0);
  THeader h = MakeHeader(QLatin1String(t.Header), XqvTr(t.First), XqvTr(t.Second), panel);
  h.Image->setObjectName(QLatin1String(t.Image));
  changeMenu(h.Change);
  FHeaders[aKind] = h.Panel;
  FHeaderImages[aKind] = h.Image;
  inner->addWidget(h.Panel);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(24, 12, 24, 12);
  body->setSpacing(8);
  body->addWidget(Text(XqvTr(t.Description), panel));

  // The conversions each sheet offers: the three other kinds.
  static const std::pair<int, const char*> conversions[4] = {
      {0, "Convert this topic to a topic with text"},
      {1, "Convert this topic to a link to an empty topic"},
      {2, "Convert this topic to a link to a URL"},
      {3, "Convert this topic to a link to an external file"}};
  for (const auto& [kind, caption] : conversions) {
    if (kind == aKind) continue;
    auto* link = new TXqvLinkLabel(XqvTr(caption), panel);
    // The kind is copied into the function under its own name, since a structured binding cannot
    // be captured directly before C++20.
    link->OnClick = [this, kind = kind] { ConvertTopicKind(kind); };
    FConversions[aKind - 1].push_back(link);
    body->addWidget(link);
  }

  // The URL and file kinds have a value to type in; the empty kind ends with its conversion links.
  if (aKind >= 2) {
    body->addSpacing(8);
    body->addWidget(Text(aKind == 2 ? XqvTr("Specify URL :") : XqvTr("Specify file path :"), panel));
    auto* row = new QHBoxLayout;
    auto* box = new QLineEdit(panel);
    auto* button = new QToolButton(panel);
    if (aKind == 2) {
      box->setObjectName(QStringLiteral("edSpecifyUrl"));
      button->setText(XqvTr("Test URL"));
      button->setToolTip(XqvTr("Test URL using default web browser"));
      QObject::connect(button, &QToolButton::clicked, this, [this] { edSpecifyUrlButtonClick(); });
      FUrl = box;
    } else {
      box->setObjectName(QStringLiteral("edFilePath"));
      button->setText(QStringLiteral("..."));
      QObject::connect(button, &QToolButton::clicked, this, [this] { edFilePathButtonClick(); });
      FFile = box;
    }
    // Qt sends this on Enter and when the box loses the focus. PostPendingEdits writes nothing if
    // the text equals the stored one, so both may come for the same edit.
    QObject::connect(box, &QLineEdit::editingFinished, this, [this] { PostPendingEdits(); });
    row->addWidget(box, 1);
    row->addWidget(button);
    body->addLayout(row);
  }
  body->addStretch(1);
  inner->addLayout(body, 1);
  FPanels[aKind - 1] = panel;
  column->addWidget(panel, 1);
  return sheet;
}

// Without the shared module the two history buttons stay in place but have no action.
void TfrmTopicEditor::SetupBreadCrumb() {
  try {
    if (XqvUiShared())
      FBreadCrumb->BindActions(XqvUiShared()->Action(QStringLiteral("actnHistoryPrevious")),
                               XqvUiShared()->Action(QStringLiteral("actnHistoryNext")));
  } catch (...) {
    LogAndRaise(QStringLiteral("TfrmTopicEditor.SetupBreadCrumb"));
  }
}

void TfrmTopicEditor::SetupRVDefaults() {
  try {
    // The general set-up runs first, so that the options set below are the ones that last.
    if (XqvEditorHelper) XqvEditorHelper->SetupEditorProperties(FEdit);
    TCustomRichViewEdit& e = FEdit->RichViewEdit();
    const bool special =
        FSettings && FSettings->GetSettingValueAsBool(kGeneral, QStringLiteral("ShowSpecialChars"), false);
    // Both branches are needed: the general set-up may have left these two options in either
    // state.
    if (special)
      e.Options |= rvoShowSpecialCharacters | rvoShowHiddenText;
    else
      e.Options &= ~TRVOptions(rvoShowSpecialCharacters | rvoShowHiddenText);
    e.Options |= rvoShowItemHints;
    e.UndoLimit() = 0;  // unlimited
    FEdit->setFrameShape(QFrame::NoFrame);
    // Marks topic and project as modified for the user's edits only. Loading replaces the whole
    // document, and saving imports images and removes styles; without this test, merely opening or
    // storing a topic could mark the project as changed.
    e.OnChange = [this](TCustomRichView&) {
      if (IsBusy() || FSaving) return;
      FContentModified = true;
      if (XqvProjects) XqvProjects->SetProjectModified(true);
    };
    // The control asks the dictionaries' checker with its rules (addresses,
    // numbers, capitals); the page only keeps it quiet while busy.
    FControlSpellingCheck = FEdit->OnSpellingCheck;
    FEdit->OnSpellingCheck = [this](TRVEditWidget&, const QString& aWord, int aStyleNo, bool& aMisspelled) {
      rvTopicContentSpellingCheck(aWord, aStyleNo, aMisspelled);
    };
    FEdit->OnContextPopup = [this](TRVEditWidget& aSender, const QPoint& aGlobalPos) {
      if (FSvcRichViewDevExPopupMenu) FSvcRichViewDevExPopupMenu->PopupForComponent(aGlobalPos.x(), aGlobalPos.y(), &aSender);
    };
    FEdit->OnItemHint = [this](TCustomRVData& aData, int anItemNo, QString& aHint) {
      rvTopicContentItemHint(aData, anItemNo, aHint);
    };
    FEdit->OnAfterPaste = [this](QObject*) { rvTopicContentAfterPaste(); };
    FEdit->OnItemResize = [this](TRVEditWidget&, TCustomRVData& aData, int anItemNo) {
      rvTopicContentItemResize(aData, anItemNo);
    };
    // In a Qt scroll area the mouse events arrive at the viewport while keys and focus go to the
    // outer widget, so the filter sits on both.
    FEdit->installEventFilter(this);
    FEdit->viewport()->installEventFilter(this);
  } catch (...) {
    LogAndRaise(QStringLiteral("TfrmTopicEditor.SetupRVDefaults"));
  }
}

void TfrmTopicEditor::Subscribe() {
  if (!FSvcEvents) return;
  auto events = FSvcEvents;
  // Adds a handler and stores the step that takes it off again, which the destructor runs. The
  // event is captured by reference, so it has to be an object that lives on in the service, not a
  // temporary.
  const auto keep = [this](auto& anEvent, auto aHandler) {
    const auto id = anEvent.Add(std::move(aHandler));
    FUnsubscribe.push_back([&anEvent, id] { anEvent.Remove(id); });
  };
  keep(events->OnAddWordToKeywords(), [this](QObject* anEditor, QString aWord) { DoOnAddWordToKeywords(anEditor, aWord); });
  keep(events->OnAutoCompletionNeeded(), [this](QObject* anEditor, QString aText) { DoOnAutoCompletionNeeded(anEditor, aText); });
  // The editor's pixel density is made from zoom and screen DPI together, so a new DPI needs the
  // same zoom applied again.
  keep(events->OnMainFormDpiChanged(), [this](QObject*) {
    if (FOptionsSettings) SetZoomLevel(FOptionsSettings->GetZoomLevel());
  });
  keep(events->OnPopupNeededForRVEditor(), [this](QObject* anEditor) { DoOnPopupNeededForRVEditor(anEditor); });
  keep(events->OnResourceLockedOrUnlocked(), [this](QString anId, QString aUser, bool isLocked) {
    DoOnResourceLockedOrUnlocked(anId, aUser, isLocked);
  });
  keep(events->OnZoomLevelChanged(), [this](int aPercent) { SetZoomLevel(aPercent); });
  keep(events->OnStyleTemplatesChanged(), [this] { DoOnStyleTemplatesChanged(); });
  // The new kind comes with the event and is shown directly, without asking the topic store.
  // Events for other topics are ignored.
  keep(events->OnTopicKindChanged(), [this](QString anId, int, int aNew) {
    if (!IsBusy() && IsCurrentTopic(anId)) ShowTopicKind(aNew);
  });
  keep(events->OnTopicFooterKindChanged(), [this](QString anId, int, int aNew) {
    if (!IsBusy() && IsCurrentTopic(anId)) ShowFooterKind(aNew);
  });
  keep(events->OnTopicHeaderKindChanged(), [this](QString anId, int, int aNew) {
    if (!IsBusy() && IsCurrentTopic(anId)) ShowHeaderKind(aNew);
  });
  keep(events->OnTopicEditorRvEditorNeeded(), [this](QObject*& anEditor) { anEditor = FEdit; });
  // Other control types are left untouched, so that another subscriber can answer them.
  // PopupMainMenu sends its own question through this event too.
  keep(events->OnUIControlNeeded(), [this](TUIControlType aType, TXqvUiObject& anAnswer) {
    if (aType == uiTopicEditor) anAnswer.ObjectInstance = FEdit;
  });
  keep(events->OnLocalizationNeeded(), [this] { FRuler->Localize(); });
  keep(events->OnLibraryItemCaptionChanged(),
       [this](QString anId, QString aCaption) { DoOnLibraryItemCaptionChanged(anId, aCaption); });
  if (FSettings) {
    auto settings = FSettings;
    const auto id = settings->OnSettingValueChanged().Add(
        [this](QString aSection, QString aKey, QString anOld, QString aNew) { DoOnSettingValueChanged(aSection, aKey, anOld, aNew); });
    FUnsubscribe.push_back([settings, id] { settings->OnSettingValueChanged().Remove(id); });
  }
}

// ------------------------------------------------------------ page operations

QString TfrmTopicEditor::GetCaption() { return XqvTr("Topic Editor"); }

// Tells changes made by the program from those made by the user. While it is true, edits do not
// count as modifications and the kind events are skipped.
bool TfrmTopicEditor::IsBusy() const {
  return (XqvProjects && XqvProjects->GetProjectBusy()) || FCreating || FReloadingEditorContent;
}

// Compares with the topic selected in the main window, not with FCurrentTopicId. The two differ
// from the moment another topic is selected until UpdateContent has caught up.
bool TfrmTopicEditor::IsCurrentTopic(const QString& aTopicId) const {
  return XqvUI && aTopicId == XqvUI->GetCurrentTopic();
}

// The callback is first tested for being set, as calling an empty one would throw.
bool TfrmTopicEditor::IsServerMode() const { return FLock.IsServerMode && FLock.IsServerMode(); }

void TfrmTopicEditor::OnShow(bool aIsFirstTime) {
  try {
    FEdit->SetDarkMode(XqvUI && XqvUI->IsDarkSkin());
    if (aIsFirstTime) {
      SetHeaderImages();
      DoSetupPopupMenu();
    }
    FLockPanel->setVisible(IsServerMode());
    // Flag and topic id are set before UpdateContent, so that its SaveContent finds nothing to
    // store and its unlock step sees no change of topic. A flag still set here would write
    // whatever the editor holds, possibly the document emptied by OnHide, over the topic's
    // content.
    FContentModified = false;
    FCurrentTopicId = XqvUI ? XqvUI->GetCurrentTopic() : QString();
    // Without the options service the page falls back to 100 percent.
    SetZoomLevel(FOptionsSettings ? FOptionsSettings->GetZoomLevel() : 100);
    UpdateContent();
  } catch (...) {
    LogAndRaise(QStringLiteral("TfrmTopicEditor.OnShow"));
  }
}

void TfrmTopicEditor::SetHeaderImages() {
  if (!XqvUiShared()) return;
  TXqvImageList* large = XqvUiShared()->ilLargeImages();
  // In the order of the topic kinds, because FHeaderImages is indexed by kind.
  const int images[4] = {kImageNormal, kImageEmpty, kImageUrl, kImageFile};
  for (int i = 0; i < 4; ++i) XqvUiShared()->ImageListImageToCxImage(large, images[i], FHeaderImages[i]);
}

// With no settings at hand the breadcrumb is shown and the ruler hidden; the defaults for a
// missing value are the same.
void TfrmTopicEditor::ApplyDisplaySettings() {
  const bool crumb = !FSettings || FSettings->GetSettingValueAsBool(kGeneral, QStringLiteral("ShowBreadCrumb"), true);
  FBreadCrumb->setVisible(crumb);
  FBreadCrumb->setEnabled(crumb);
  FRuler->setVisible(FSettings && FSettings->GetSettingValueAsBool(kGeneral, QStringLiteral("ShowRuler"), false));
}

// Moves the page to the topic selected in the main window. The order matters: the old document is
// stored while FCurrentTopicId still names its topic, then the id changes, the old lock is
// released and the new content is loaded. Changing the id first would store the old text under the
// new topic.
void TfrmTopicEditor::UpdateContent() {
  try {
    ApplyDisplaySettings();
    SaveContent(false);
    const QString previous = FCurrentTopicId;
    FCurrentTopicId = XqvUI ? XqvUI->GetCurrentTopic() : QString();
    // Comes after the save, so the previous topic stays locked until its content has been written.
    // Reloading the same topic keeps its lock.
    if (IsServerMode() && previous != FCurrentTopicId && !previous.isEmpty() && FLock.Unlock) FLock.Unlock(previous);
    ReloadContent(false);
    FBreadCrumb->SetTopic(FCurrentTopicId);
    // The value -1 asks these methods to read the kind from the topic store.
    ShowTopicKind(-1);
    ShowHeaderKind(-1);
    ShowFooterKind(-1);
    UpdateLockState();
    // A failing spell check is logged and goes no further, so the topic is still shown.
    try {
      if (XqvDictionaries) XqvDictionaries->UpdateLiveSpell();
    } catch (...) {
      LogOnly(QStringLiteral("TfrmTopicEditor.UpdateContent.XqvDictionaries.UpdateLiveSpell"));
    }
  } catch (...) {
    LogAndRaise(QStringLiteral("TfrmTopicEditor.UpdateContent"));
  }
}

// Loads the current topic's content into the editor. The first block resets and loads, the second
// brings layout, undo and caret into order even after a failure, and the last part restores the
// flags before the first exception is passed on. With the argument true, selection and scroll
// position are carried over.
void TfrmTopicEditor::ReloadContent(bool doRestorePositionAndSelection) {
  const QString trace = QStringLiteral("TfrmTopicEditor.ReloadContent(%1)")
                            .arg(doRestorePositionAndSelection ? QStringLiteral("-1") : QStringLiteral("0"));
  TCustomRichViewEdit& e = FEdit->RichViewEdit();
  TRVEditor& ed = e.Editor();
  if (doRestorePositionAndSelection && ShowsStoredContent()) {
    // The windows that edit an item store the topic when they open and
    // reload it when they close: with the stored content still what the
    // editor holds, its document and undo history stay, laid out anew.
    FEdit->Format();
    // Leaves before the undo history is cleared and before OnTopicEditorReady is sent, since the
    // document has not been replaced.
    return;
  }
  // The exception is held back instead of leaving at once, because EndUpdate and the resetting of
  // FReloadingEditorContent further down must happen in any case. Otherwise the page would stay
  // busy and ignore every later edit.
  std::exception_ptr failure;
  // Set once the document is emptied and the styles are reset. Before that point the old document
  // may still be there, so caret, selection and scrolling are left alone.
  bool pastReset = false;
  int hScroll = 0, vScroll = 0, selStart = 0, selLength = 0;
  FHints.Forget();
  FReloadingEditorContent = true;
  ed.BeginUpdate();
  try {
    // Read before Clear, which discards the positions along with the document.
    if (doRestorePositionAndSelection) {
      hScroll = e.HScrollPos;
      vScroll = e.VScrollPos();
      e.GetLinearSelection(selStart, selLength);
    }
    ed.Clear();
    // Styles left from the previous topic must not reach the next one, so they go back to the
    // defaults. The project's templates are then put in place before the content is read.
    TRVStyle& style = e.Style();
    style.ResetToDefaults();
    if (XqvProjectStyleTemplates()) style.StyleTemplates = *XqvProjectStyleTemplates();
    pastReset = true;
    bool loaded = false;
    // Cleared for each load, so that one unreadable topic does not keep the following ones
    // read-only.
    FUnreadable = false;
    if (XqvTopics && XqvUI) {
      std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(XqvUI->GetCurrentTopic());
      // Missing or zero-length content is an ordinary new topic and does not count as unreadable.
      if (content && content->size() > 0) {
        loaded = ed.LoadRVF(content->readAll());
        // Content that cannot be read is kept as it is stored: the editor
        // shows it empty and read-only, and nothing is written over it.
        FUnreadable = !loaded;
        // Drops whatever part of the content was read before the load failed.
        if (!loaded) ed.Clear();
      }
    }
    if (XqvProjectStyleTemplates()) ed.ChangeStyleTemplates(*XqvProjectStyleTemplates());
    // An empty document starts in the project's "Normal" style, so that typing begins with it. If
    // there is no template of that name, the default style stays.
    if (!loaded) {
      const int normal = style.StyleTemplates.FindByName(QStringLiteral("Normal"));
      if (normal >= 0) {
        ed.SetCaret(0, e.RVData().GetOffsBeforeItem(0));
        ed.ApplyStyleTemplate(normal, false);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    if (pastReset) {
      ed.NormalizeDocument();
      FRuler->UpdateRulerMargins(*FEdit);
      FRuler->UpdateRulerIndents(*FEdit);
    }
    // Comes after loading and normalizing, so that Undo cannot lead back into the load or into the
    // previous topic.
    ed.ClearUndo();
    FEdit->Format();
    if (pastReset && doRestorePositionAndSelection) {
      e.SetLinearSelection(selStart, selLength);
      e.HScrollPos = hScroll;
      e.SetVScrollPos(vScroll);
      FEdit->Format();
      // Takes the focus only if the editor can have it. The blocker holds back the editor's Qt
      // signals meanwhile; the focus events themselves still arrive.
      if (FEdit->isVisible() && FEdit->isEnabled()) {
        const QSignalBlocker block(FEdit);
        FEdit->setFocus(Qt::OtherFocusReason);
      }
    } else if (pastReset) {
      // A freshly loaded topic opens at its top with nothing scrolled.
      ed.SetCaret(0, e.RVData().GetOffsBeforeItem(0));
      e.HScrollPos = 0;
      e.SetVScrollPos(0);
      FEdit->AfterEdit();
    }
  } catch (...) {
    // The earlier failure is the one reported, as it is likely the cause of this one.
    if (!failure) failure = std::current_exception();
  }
  ed.EndUpdate();
  // Worked out anew at each reload, so the state of the previous topic does not carry over.
  // Unreadable content is read-only whatever the lock says.
  e.ReadOnly() = FIsReadOnly || FUnreadable;
  FReloadingEditorContent = false;
  FLastTextStyle = FLastParaStyle = -2;
  FLastItem = nullptr;
  // Sent after EndUpdate and after the reloading flag is cleared, so that listeners find a
  // complete document and their own changes to it count again.
  if (FSvcEvents) {
    FSvcEvents->OnUIResetPreviouslySelectedTopicEditorItem().Invoke();
    FSvcEvents->OnTopicEditorReady().Invoke(FEdit);
  }
  FUnreadableNotice->setVisible(FUnreadable);
  // LogAndRaise ends in a bare throw and needs an exception being handled, so the stored one is
  // thrown and caught here first.
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (...) {
      LogAndRaise(trace);
    }
  }
}

// Writes the editor's document to a buffer and compares it byte by byte with the stored content. A
// modified or unreadable document, a different current topic or empty stored content all give
// false, and a false answer merely costs a full reload.
bool TfrmTopicEditor::ShowsStoredContent() {
  if (FContentModified || FUnreadable || FCurrentTopicId.isEmpty() || !XqvTopics || !XqvUI || !XqvEditor ||
      XqvUI->GetCurrentTopic() != FCurrentTopicId)
    return false;
  std::unique_ptr<QBuffer> stored = XqvTopics->GetTopicContent(FCurrentTopicId);
  if (!stored || stored->size() == 0) return false;
  QBuffer shown;
  shown.open(QIODevice::ReadWrite);
  XqvEditor->GetContentAsStream(FEdit, &shown);
  return shown.data() == stored->data();
}

void TfrmTopicEditor::SaveContent(bool doForceSaving) {
  // Forcing overrides only the test for modifications. Without an open project or a topic, or with
  // unreadable content, nothing is written and the flag stays set.
  if (doForceSaving) FContentModified = true;
  if (!TXqvProjects::GetProjectIsOpen() || !FContentModified || FCurrentTopicId.isEmpty() || !XqvTopics || FUnreadable)
    return;
  TCustomRichViewEdit& e = FEdit->RichViewEdit();
  try {
    int selStart = 0, selLength = 0;
    // Keeps OnChange quiet while the steps below alter the document on their own account.
    FSaving = true;
    e.Editor().BeginUpdate();
    e.GetLinearSelection(selStart, selLength);
    // Runs on leaving the block, by an exception too, and before the handler below. Selection,
    // update lock and FSaving are thus restored before the failure is logged.
    const auto restore = qScopeGuard([&] {
      e.SetLinearSelection(selStart, selLength);
      e.Editor().EndUpdate();
      FSaving = false;
    });
    // Both steps change the document and so must come before it is written out: the images move to
    // the library, and styles no longer in use are not stored.
    if (XqvEditorHelper) XqvEditorHelper->ImportImagesToLibrary(FEdit);
    e.Editor().DeleteUnusedStyles(true, true, true);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    if (XqvEditor)
      XqvEditor->GetContentAsStream(FEdit, &stream);
    // Writing has left the position at the end of the buffer.
    stream.seek(0);
    XqvTopics->SetTopicContent(FCurrentTopicId, &stream);
    // Cleared only when the content has been handed over. After a failure the flag is set again,
    // so the next save makes another attempt.
    FContentModified = false;
  } catch (...) {
    FContentModified = true;
    LogAndRaise(QStringLiteral("TfrmTopicEditor.SaveContentToDb"));
  }
}

// Stores the document first and empties the editor last. If saving throws, the remaining steps are
// skipped and the text is still in the editor.
void TfrmTopicEditor::OnHide() {
  try {
    FHiding = true;
    const auto done = qScopeGuard([this] { FHiding = false; });
    SaveContent(false);
    FEdit->ClearLiveSpellingResults();
    AttachToControlPanel(false);
    FEdit->Editor().Clear();
    FEdit->Format();
  } catch (...) {
    LogAndRaise(QStringLiteral("TfrmTopicEditor.OnHide"));
  }
}

// On detaching, the panel is released only if this editor is its current target, so a page that
// has taken it over in the meantime keeps it.
void TfrmTopicEditor::AttachToControlPanel(bool doAttach) {
  TRVAControlPanel* panel = XqvUiShared() ? XqvUiShared()->ControlPanel() : nullptr;
  if (!panel) return;
  if (doAttach)
    panel->SetDefaultWidget(FEdit);
  else if (panel->DefaultWidget() == FEdit)
    panel->SetDefaultWidget(nullptr);
}

// ------------------------------------------------------------ kinds

void TfrmTopicEditor::ShowTopicKind(int aKind) {
  // Without a topic store the kind remains -1, which shows the normal sheet, as does a number
  // outside 1 to 3.
  if (aKind == -1) aKind = XqvTopics && XqvUI ? XqvTopics->GetTopicKind(XqvUI->GetCurrentTopic()) : -1;
  QWidget* sheet = FTabNormal;
  switch (aKind) {
    case 1: sheet = FTabEmpty; break;
    case 2: sheet = FTabUrl; break;
    case 3: sheet = FTabFile; break;
    default: break;
  }
  FKinds->setCurrentWidget(sheet);
  if (sheet == FTabNormal)
    AttachToControlPanel(true);
  else
    FillLinkBoxes();
}

// Fills both boxes whatever the kind, so a switch between URL and file finds its text ready. The
// modified marks are cleared because PostPendingEdits takes them as a sign of text still to be
// stored.
void TfrmTopicEditor::FillLinkBoxes() {
  if (!XqvTopics || FCurrentTopicId.isEmpty()) return;
  const QSignalBlocker a(FUrl), b(FFile);
  FUrl->setText(XqvTopics->GetTopicUrlLink(FCurrentTopicId));
  FFile->setText(XqvTopics->GetTopicUrlFile(FCurrentTopicId));
  FUrl->setModified(false);
  FFile->setModified(false);
}

// Every value other than 1 and 2 counts as the default, the topic's title; 0 is used when there is
// no store to ask.
void TfrmTopicEditor::ShowHeaderKind(int aKind) {
  if (aKind == -1) aKind = XqvTopics && XqvUI ? XqvTopics->GetTopicHeaderKind(XqvUI->GetCurrentTopic()) : 0;
  FHeaderKind->setText(aKind == 1   ? XqvTr("Header displays a custom title.")
                       : aKind == 2 ? XqvTr("Header is hidden.")
                                    : XqvTr("Header displays the topic's title."));
}

void TfrmTopicEditor::ShowFooterKind(int aKind) {
  if (aKind == -1) aKind = XqvTopics && XqvUI ? XqvTopics->GetTopicFooterKind(XqvUI->GetCurrentTopic()) : 0;
  FFooterKind->setText(aKind == 1   ? XqvTr("Footer displays a custom title.")
                       : aKind == 2 ? XqvTr("Footer is hidden.")
                                    : XqvTr("Footer displays the project's copyright."));
}

// Stores typed text under FCurrentTopicId, the topic the boxes were filled for. It runs when a box
// is left, when a file has been chosen and before a topic's kind changes. Text equal to the stored
// value is not written again.
void TfrmTopicEditor::PostPendingEdits() {
  if (!XqvTopics || FCurrentTopicId.isEmpty()) return;
  // The box being typed in first; a box whose text was typed but not yet
  // stored after it.
  for (QLineEdit* box : {FUrl, FFile}) {
    // A focused box is looked at even without a modified mark; the comparison below decides
    // whether there is something to store.
    if (!box->isModified() && !box->hasFocus()) continue;
    const QString text = box->text();
    if (box == FUrl) {
      if (XqvTopics->GetTopicUrlLink(FCurrentTopicId) != text) XqvTopics->SetTopicUrlLink(FCurrentTopicId, text);
    } else if (XqvTopics->GetTopicUrlFile(FCurrentTopicId) != text) {
      XqvTopics->SetTopicUrlFile(FCurrentTopicId, text);
    }
    box->setModified(false);
  }
}

// The broadcast goes out before the kind is set, so that text still in the boxes is stored first.
// The visible sheet is not switched here but by the OnTopicKindChanged handler.
void TfrmTopicEditor::ConvertTopicKind(int aNewKind) {
  BroadcastMessage(WM_XQV_TOPIC_KIND_CHANGING, 0, 0);
  if (XqvTopics && XqvUI) XqvTopics->SetTopicKind(XqvUI->GetCurrentTopic(), aNewKind);
}

// The message is passed on to the base class in either case.
void TfrmTopicEditor::HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) {
  if (aMsg == WM_XQV_TOPIC_KIND_CHANGING) PostPendingEdits();
  TXqvFrame::HandleBroadcastMessage(aMsg, aWParam, aLParam);
}

void TfrmTopicEditor::edSpecifyUrlButtonClick() {
  // Takes the text as it stands in the box, whether or not it has been stored yet.
  if (auto utils = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>()) utils->OpenWebBrowser(FUrl->text());
}

void TfrmTopicEditor::edFilePathButtonClick() {
  if (!FSvcUserNotification) return;
  const QStringList filters = {
      QStringLiteral("All documents|*.docx;*.htm;*.html;*.md;*.rtf;*.txt"),
      QStringLiteral("HTML file  (*.html;*.htm)|*.html;*.htm"),
      QStringLiteral("Markdown file  (*.md)|*.md"),
      QStringLiteral("Text file  (*.txt)|*.txt"),
      QStringLiteral("Word document  (*.docx;*.rtf)|*.docx;*.rtf"),
      QStringLiteral("All Files  (*.*)|*.*")};
  const QString file = FSvcUserNotification->OpenDialog(filters, QString(), 1, QStringLiteral("txt"), QStringLiteral("Documents"));
  if (file.isEmpty()) return;
  FFile->setText(file);
  // setText clears the modified mark, and PostPendingEdits skips a box that is neither marked nor
  // focused. Without this line the chosen path would be shown but might not be stored.
  FFile->setModified(true);
  PostPendingEdits();
}

void TfrmTopicEditor::PopupMainMenu(const char* aMenuName, QWidget* aBelow) {
  // The main window's own menu, at the label's bottom-left corner.
  const QPoint at = aBelow->mapToGlobal(QPoint(0, aBelow->height()));
  TXqvUiObject answer;
  // The page does not know the main window's menus, so it asks for the bar manager by event. If
  // nobody answers, or the answer is of another type, the cast gives null and no menu opens.
  if (FSvcEvents) FSvcEvents->OnUIControlNeeded().Invoke(uiMainBarManager, answer);
  if (auto* manager = dynamic_cast<TXqvBarManager*>(answer.ObjectInstance))
    if (TXqvPopupMenu* menu = manager->PopupMenu(QLatin1String(aMenuName))) menu->Popup(at);
}

// ------------------------------------------------------------ settings, zoom, styles

void TfrmTopicEditor::DoOnSettingValueChanged(const QString& aSection, const QString& aKey, const QString&,
                                              const QString& aNewValue) {
  if (aSection.compare(kGeneral, Qt::CaseInsensitive) != 0) return;
  // Text that cannot be read as a boolean gives the default. The value is set again after a failed
  // conversion, so nothing the conversion may have left in it is used.
  const auto asBool = [&](bool aDefault) {
    bool value = aDefault;
    if (!XqvSettingsTextToBool(aNewValue, value)) value = aDefault;
    return value;
  };
  if (aKey.compare(QLatin1String("ShowBreadCrumb"), Qt::CaseInsensitive) == 0) {
    FBreadCrumb->setVisible(asBool(true));
    // Asks isHidden and not isVisible, which would also be false while the page as a whole is not
    // on screen.
    FBreadCrumb->setEnabled(!FBreadCrumb->isHidden());
  } else if (aKey.compare(QLatin1String("ShowRuler"), Qt::CaseInsensitive) == 0) {
    FRuler->setVisible(asBool(false));
  } else if (aKey.compare(QLatin1String("ShowSmallerLibItems"), Qt::CaseInsensitive) == 0) {
    ShowSmallerLibItems = asBool(false);
    // Lays the document out again, so that the new value shows without a reload.
    FEdit->Format();
  }
}

void TfrmTopicEditor::SetZoomLevel(int aPercent) {
  // A stored zoom outside the track bar's range (a hand-edited settings
  // file) is taken at the nearest end rather than drawing nothing or giant.
  aPercent = std::clamp(aPercent, kZoomMin, kZoomMax);
  const int dpi = GetParentFormDPI();
  // Integer multiply-divide, rounded.
  FEdit->SetDocumentPixelsPerInch(int((qint64(aPercent) * dpi + 50) / 100));
  // Worked back from the density the editor reports, so the screen's DPI is included. At 144 DPI
  // and 100 percent, with ScreenRes 96, the ruler gets 150 and its ticks match the text.
  FRuler->Zoom = int(std::lround(FEdit->DocumentPixelsPerInch() * 100.0 / FRuler->ScreenRes));
  FRuler->UpdateRulerMargins(*FEdit);
}

// Does nothing during a reload, which applies the project's templates itself. The new layout is
// needed because changed templates can change fonts and spacing.
void TfrmTopicEditor::DoOnStyleTemplatesChanged() {
  if ((XqvProjects && XqvProjects->GetProjectBusy()) || FReloadingEditorContent || FCreating || !XqvProjectStyleTemplates()) return;
  FEdit->Editor().ChangeStyleTemplates(*XqvProjectStyleTemplates());
  FEdit->Format();
}

// ------------------------------------------------------------ failures

void TfrmTopicEditor::LogAndRaise(const QString& aTrace) {
  if (FLog) FLog->LogException(aTrace);
  throw;
}

// For failures that must not stop the caller; the exception ends in the caller's catch block.
void TfrmTopicEditor::LogOnly(const QString& aTrace) {
  if (FLog) FLog->LogException(aTrace);
}

// Without the notification service the answer is mrNone, so callers have to treat that as no
// button chosen.
int TfrmTopicEditor::Notify(const QString& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons) {
  return FSvcUserNotification ? FSvcUserNotification->NotifyUser(aMessage, aType, aButtons, 0) : mrNone;
}

// ------------------------------------------------------------ registration

void RegisterFramePageTopicEditor(xqv::di::Container& aContainer) {
  // Binds the page's interface to this class, so other code can obtain the page without knowing
  // TfrmTopicEditor.
  XqvRegisterFrame<IXqvCliFramePageTopicEditor, TfrmTopicEditor>(aContainer);
}
