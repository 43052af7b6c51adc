/*
 * Runs the chat window: what is typed goes to the chat service, and messages, answers and errors
 * become entries of one read-only rich text document. Return in the input triggers the send
 * action, which reads the input as Markdown, shows it and passes it on; answers come back through
 * the service's events and end in ShowEntry. The action links under an answer carry its Markdown
 * in their tags, so a click needs no separate store of messages. ResetConversation empties the
 * screen and the service's history together, also whenever the window is hidden by the program.
 */
#include "Xqv.Cli.Forms.AiAssistant.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QtMath>

#include "Xqv.Cli.Dialog.AiAssistant.License.h"
#include "Xqv.Cli.Services.OpenAiSettings.h"
#include "Xqv.Cli.Ui.Application.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Uri.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

constexpr int kHeaderImage = 312;
constexpr int kCopyImage = 10;
constexpr int kInsertImage = 61;
constexpr int kReplaceImage = 313;
constexpr int kClearImage = 91;
constexpr int kNormalTopicKind = 0;

// Text styles and paragraph styles of the shared style sheet.
constexpr int kTextNormal = 0, kTextHeading = 1, kTextJump = 2;
// These numbers and those above are positions in the style lists, so they hold only while
// MakeStyle adds its styles in the same order.
constexpr int kParaContent = 0, kParaHeading = 1, kParaActions = 2;

// The bytes run blue, green, red, the reverse of the web notation: 0xFFA14E is blue FF, green A1
// and red 4E.
constexpr TColor kLinkColor = 0xFF0000;      // blue
constexpr TColor kDarkLinkColor = 0xFFA14E;  // #4EA1FF
constexpr TColor kActionsBorder = 0xE4DED8;  // #D8DEE4

// Prefixes of the tags on the action links. The rest of such a tag is the answer's Markdown as it
// stands, and rvOutputJump tests for the prefixes before it reads a tag as an ordinary hyperlink.
const QString kCopyTag = QStringLiteral("copy://");
const QString kInsertTag = QStringLiteral("insert://");
const QString kOverwriteTag = QStringLiteral("overwrite://");

struct TEntryLook {
  QString Caption;
  int Image;
};

TEntryLook LookOf(TwinAiAssistant::TEntryKind aKind) {
  using K = TwinAiAssistant::TEntryKind;
  switch (aKind) {
    case K::Assistant: return {XqvTr("Assistant"), 312};
    case K::Tool: return {XqvTr("Tool"), 338};
    case K::InitialContent: return {QStringLiteral("Scrivane"), 24};
    case K::Author: return {XqvTr("You"), 311};
    case K::Error: return {XqvTr("Error"), 9};
  }
  // Reached only for a value outside the enumeration; it gives an empty caption and image 0.
  return {};
}

// Builds the one style sheet that the output and the input share, so a change to it, such as a
// link colour, reaches both controls.
std::shared_ptr<TRVStyle> MakeStyle() {
  auto style = std::make_shared<TRVStyle>();
  style->ResetToDefaults();
  TFontInfo normal;
  normal.StyleName = QStringLiteral("Normal text");
  normal.FontName = QStringLiteral("Arial");
  normal.SetSize(10);
  // Replaces the entry at position 0 instead of adding one. The heading and the jump style start
  // as copies of it and so share its font and size.
  style->TextStyles[0] = normal;
  TFontInfo heading = normal;
  heading.StyleName = QStringLiteral("Heading");
  heading.Style = fsBold;
  style->TextStyles.Add(heading);
  TFontInfo jump = normal;
  jump.StyleName = QStringLiteral("Jump 1");
  jump.Color = kLinkColor;
  jump.Jump = true;
  jump.HoverEffects = rvheUnderline;
  style->TextStyles.Add(jump);

  TParaInfo content;
  content.StyleName = QStringLiteral("Content");
  content.SpaceAfter = 10;
  style->ParaStyles[0] = content;
  TParaInfo headingPara;
  headingPara.StyleName = QStringLiteral("Heading");
  headingPara.SpaceBefore = 5;
  headingPara.SpaceAfter = 5;
  // The tab that ShowEntry writes after an entry's icon runs to this stop, which lines the
  // captions up.
  headingPara.AddTab(32, TRVTabAlign::rvtaLeft, QString());
  style->ParaStyles.Add(headingPara);
  TParaInfo actions;
  actions.StyleName = QStringLiteral("Actions");
  actions.SpaceBefore = 5;
  actions.SpaceAfter = 15;
  actions.Border.Style = TRVBorderStyle::rvbSingle;
  actions.Border.Color = kActionsBorder;
  actions.Border.BorderOffsets = TRVRect{3, 3, 3, 3};
  actions.Background.BorderOffsets = TRVRect{3, 3, 3, 3};
  style->ParaStyles.Add(actions);
  return style;
}

// A null pixmap gives an empty array, because saving it writes nothing.
QByteArray PngOf(const QPixmap& aPixmap) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  aPixmap.save(&buffer, "PNG");
  return bytes;
}

// The link targets the desktop may open: web and mail addresses only, never
// a file or program an answer points at.
bool MayOpenExternally(const QString& aTarget) {
  // fromUserInput completes what was typed: a bare host name becomes a web address and passes,
  // while an absolute path becomes a file address and is refused. rvOutputJump opens the target
  // through the same call, so the address tested is the address opened.
  const QUrl url = QUrl::fromUserInput(aTarget);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                           scheme == QLatin1String("mailto"));
}

}  // namespace

// ---- input

bool TXqvAiInputEdit::ShowsPlaceholder() const {
  // An empty document here is one text item without text, not a document without items.
  const TCustomRVData& d = RichViewEdit().RVData();
  return d.ItemCount() == 1 && d.GetItem(0)->IsText() && d.GetItemText(0).isEmpty();
}

bool TXqvAiInputEdit::KeyDownStep(int aKey, Qt::KeyboardModifiers aShift, const QString& aText) {
  // Enter on the keypad arrives with the keypad modifier, which is masked out so that it sends
  // too. With Shift or Ctrl the key goes on to the editor.
  if ((aKey == Qt::Key_Return || aKey == Qt::Key_Enter) && (aShift & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (OnSendRequested) {
      QPointer<TXqvAiInputEdit> self(this);
      // Sending clears this control's document, which must not happen while the editor is still
      // handling the key. The call therefore waits for the event loop, and by then the control or
      // its handler may be gone, hence the second test.
      QMetaObject::invokeMethod(
          this,
          [self] {
            if (self && self->OnSendRequested) self->OnSendRequested();
          },
          Qt::QueuedConnection);
    }
    return true;
  }
  return TXqvRichViewEdit::KeyDownStep(aKey, aShift, aText);
}

void TXqvAiInputEdit::paintEvent(QPaintEvent* anEvent) {
  TXqvRichViewEdit::paintEvent(anEvent);
  if (Placeholder.isEmpty() || !ShowsPlaceholder()) return;
  const TCustomRichViewEdit& rv = RichViewEdit();
  const TCustomRVItemInfo* item = rv.RVData().GetItem(0);
  const TRVStyle& style = rv.Style();
  // A style number beyond the list falls back to the base style.
  const int styleNo = item->StyleNo < style.TextStyles.Count() ? item->StyleNo : 0;
  QPainter p(viewport());
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(qMax(1, style.TextStyles[styleNo].Size()));
  p.setFont(font);
  p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  // Starts at the document margins converted to the viewport, so the hint stands where the first
  // typed character will appear.
  const QPointF at = rv.DocToClient(QPointF(rv.LeftMargin, rv.TopMargin));
  p.drawText(QRectF(at, QSizeF(viewport()->width(), viewport()->height())), Qt::AlignLeft | Qt::AlignTop,
             Placeholder);
}

// ---- busy indicator

TXqvActivityIndicator::TXqvActivityIndicator(QWidget* aParent) : QWidget(aParent), FTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("FActivityIndicator"));
  // Eight steps of 80 ms make one full turn in 640 ms.
  FTimer->setInterval(80);
  connect(FTimer, &QTimer::timeout, this, [this] {
    FStep = (FStep + 1) % 8;
    update();
  });
}

// The running timer doubles as the busy flag that Active and IsBusy read; showing and hiding the
// widget is left to the caller.
void TXqvActivityIndicator::SetActive(bool aValue) {
  if (aValue) {
    FTimer->start();
  } else {
    FTimer->stop();
  }
}

bool TXqvActivityIndicator::Active() const { return FTimer->isActive(); }

void TXqvActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  // The margin of 4 leaves room for the dots, whose radius is 2.5.
  const qreal radius = qMin(width(), height()) / 2.0 - 4;
  const QColor base = palette().color(QPalette::Highlight);
  for (int i = 0; i < 8; ++i) {
    const qreal angle = i * M_PI / 4;
    QColor c = base;
    // Opacity rises from 0.2 to 1.0 around the circle. With FStep at 2, dot 2 gives 0 and is the
    // faintest, while dot 1 gives (1 - 2 + 8) % 8 = 7 and is the brightest. Adding 8 keeps the
    // remainder from going negative.
    c.setAlphaF(0.2 + 0.8 * (((i - FStep + 8) % 8) / 7.0));
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre + QPointF(qCos(angle), qSin(angle)) * radius, 2.5, 2.5);
  }
}

// ---- window

TwinAiAssistant::TwinAiAssistant(QWidget* aParent) : TXqvForm(aParent), FStyle(MakeStyle()) {
  // The form manager stores the placement under this name, so another name would lose the saved
  // position and size.
  setObjectName(QStringLiteral("winAiAssistant"));
  setWindowTitle(XqvTr("AI Assistant"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(640, 700);

  // FormCreate
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Either service may be missing. The window still opens then, and each use tests the pointer
  // first.
  FSvcSettings = c.TryResolve<IXqvServiceSettings>();
  FSvcOpenAi = c.TryResolve<IXqvCliServiceOpenAI>();

  actnClearHistory = new QAction(XqvProgramImageList(TXqvImageListKind::Small)->Icon(kClearImage), XqvTr("Clear chat history"), this);
  actnClearHistory->setObjectName(QStringLiteral("actnClearHistory"));
  connect(actnClearHistory, &QAction::triggered, this, [this] {
    XqvGuarded(QStringLiteral("TwinAiAssistant.actnClearHistoryExecute"), [this] { actnClearHistoryExecute(); });
  });
  actnSendMessage = new QAction(XqvTr("Send"), this);
  actnSendMessage->setObjectName(QStringLiteral("actnSendMessage"));
  actnSendMessage->setToolTip(XqvTr("Send message"));
  connect(actnSendMessage, &QAction::triggered, this, [this] {
    XqvGuarded(QStringLiteral("TwinAiAssistant.actnSendMessageExecute"), [this] { actnSendMessageExecute(); });
  });
  actnClose = new QAction(XqvTr("Close"), this);
  actnClose->setObjectName(QStringLiteral("actnClose"));
  connect(actnClose, &QAction::triggered, this, [this] { close(); });

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(
      this, XqvTr("Interact with the AI Assistant"),
      XqvTr("Use AI Assistant for content creation, revision, clarification, explanation, summarization, "
            "translation..."),
      kHeaderImage, header);
  imgHeader = header.Image;

  barAiAssistant = new QToolBar(XqvTr("AI Assistant"), this);
  barAiAssistant->setObjectName(QStringLiteral("barAiAssistant"));
  barAiAssistant->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  barAiAssistant->addAction(actnClearHistory);
  if (QWidget* button = barAiAssistant->widgetForAction(actnClearHistory))
    button->setObjectName(QStringLiteral("barBtnClear"));
  root->addWidget(barAiAssistant);

  auto* middle = new QWidget(this);
  auto* middleLayout = new QHBoxLayout(middle);
  middleLayout->setContentsMargins(8, 4, 8, 4);
  middleLayout->setSpacing(0);
  tvChatHistory = new QTreeWidget(middle);
  tvChatHistory->setObjectName(QStringLiteral("tvChatHistory"));
  splitLeft = new QWidget(middle);
  splitLeft->setObjectName(QStringLiteral("splitLeft"));
  rvOutput = new TXqvRichViewEdit(middle);
  rvOutput->setObjectName(QStringLiteral("rvOutput"));
  rvOutput->RichViewEdit().SetStyle(FStyle);
  rvOutput->RichViewEdit().ReadOnly() = true;
  rvOutput->RichViewEdit().Tag = -1;  // never spell-checked
  // Called for a link found while Markdown is read; it replaces the target by the program's own
  // hyperlink text, which rvOutputJump later takes apart.
  rvOutput->RichViewEdit().OnReadHyperlink = [this](const QString& aTarget, const QString& anExtras, TRVReaderFormat,
                                                    int& aStyleNo, QString& aTag, QString&) {
    aTag = rvOutputReadHyperlink(aTarget, anExtras);
    // The link keeps its emphasis and looks like the window's own links.
    if (aStyleNo >= 0 && aStyleNo < FStyle->TextStyles.Count()) {
      TFontInfo link = FStyle->TextStyles[aStyleNo];
      link.Jump = true;
      // Taken from the jump style and not from the constant, so new links follow the colour that
      // ApplySkin has set.
      link.Color = FStyle->TextStyles[kTextJump].Color;
      link.HoverEffects = rvheUnderline;
      link.StyleName = QStringLiteral("Jump 1");
      // A bold link needs a bold jump style of its own; an equal one that exists already is used
      // again, so the list does not grow with every link.
      aStyleNo = FStyle->TextStyles.FindOrAdd(link);
    }
  };
  // A scroll area gets its mouse events on the viewport, so the filter has to sit there;
  // eventFilter compares against the same object.
  rvOutput->viewport()->installEventFilter(this);
  rvOutput->viewport()->setMouseTracking(true);
  middleLayout->addWidget(tvChatHistory);
  middleLayout->addWidget(splitLeft);
  middleLayout->addWidget(rvOutput, 1);
  root->addWidget(middle, 1);

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* bottomLayout = new QHBoxLayout(pnlBottom);
  bottomLayout->setContentsMargins(8, 4, 8, 8);
  rvInput = new TXqvAiInputEdit(pnlBottom);
  rvInput->setObjectName(QStringLiteral("rvInput"));
  rvInput->RichViewEdit().SetStyle(FStyle);
  rvInput->Placeholder = XqvTr("Message AI Assistant...");
  rvInput->setFixedHeight(72);
  // Return and the button trigger the same action, so both run the same guarded handler.
  rvInput->OnSendRequested = [this] { actnSendMessage->trigger(); };
  bottomLayout->addWidget(rvInput, 1);
  btnSendMessage = new QPushButton(pnlBottom);
  btnSendMessage->setObjectName(QStringLiteral("btnSendMessage"));
  btnSendMessage->setText(actnSendMessage->text());
  btnSendMessage->setToolTip(actnSendMessage->toolTip());
  btnSendMessage->setMinimumHeight(32);
  // Push buttons in a dialog are auto-default, and Return could press one; here Return belongs to
  // the input.
  btnSendMessage->setAutoDefault(false);
  connect(btnSendMessage, &QPushButton::clicked, actnSendMessage, &QAction::trigger);
  bottomLayout->addWidget(btnSendMessage, 0, Qt::AlignBottom);
  root->addWidget(pnlBottom);

  const TXqvFooterPanel footer = XqvAddFooterPanel(this, root, {{"btnClose", actnClose->text(), 0, false}});
  btnClose = footer.Buttons[0];
  btnClose->setAutoDefault(false);
  connect(btnClose, &QPushButton::clicked, actnClose, &QAction::trigger);

  // Subscriptions.
  if (FSvcSettings)
    FSettingsChanged = std::make_unique<TXqvEventSubscription<TXqvSettingValueChangedEvent>>(
        FSvcSettings->OnSettingValueChanged(), [this](QString aSection, QString, QString, QString) {
          // A change of any key in the section makes the service take all its settings anew.
          if (aSection.compare(QLatin1String(cXqvOpenAiSettingsSection), Qt::CaseInsensitive) == 0) SetupChat();
        });
  if (FSvcOpenAi) {
    FBeginWork = std::make_unique<TXqvEventSubscription<IXqvCliServiceOpenAI::TNotifyEvent>>(
        FSvcOpenAi->OnBeginWork(), [this](IXqvCliServiceOpenAI*) { BeginWork(); });
    FEndWork = std::make_unique<TXqvEventSubscription<IXqvCliServiceOpenAI::TNotifyEvent>>(
        FSvcOpenAi->OnEndWork(), [this](IXqvCliServiceOpenAI*) { EndWork(); });
    FError = std::make_unique<TXqvEventSubscription<IXqvCliServiceOpenAI::TErrorEvent>>(
        FSvcOpenAi->OnError(), [this](IXqvCliServiceOpenAI*, const QString& aText) { ShowEntry(TEntryKind::Error, aText); });
    FChat = std::make_unique<TXqvEventSubscription<IXqvCliServiceOpenAI::TChatEvent>>(
        FSvcOpenAi->OnChat(), [this](IXqvCliServiceOpenAI*, const TXqvOpenAiChat& aChat) {
          // Every role other than "tool" is shown as the assistant's and therefore gets the action
          // links.
          const bool tool = aChat.FMessage.FRole.compare(QLatin1String("tool"), Qt::CaseInsensitive) == 0;
          ShowEntry(tool ? TEntryKind::Tool : TEntryKind::Assistant, aChat.FMessage.FContent);
        });
  }

  // Kept out of the panel's layout so that it can lie over the send button; BeginWork gives it its
  // place.
  FActivityIndicator = new TXqvActivityIndicator(pnlBottom);
  FActivityIndicator->raise();
  FActivityIndicator->hide();

  // The service gets its settings before ResetConversation hands it the first instructions.
  SetupChat();
  ResetConversation();
  tvChatHistory->hide();
  splitLeft->hide();
}

// The handlers capture this window, so they are removed while it is still whole.
TwinAiAssistant::~TwinAiAssistant() {
  // The subscriptions go before the service they follow.
  FChat.reset();
  FError.reset();
  FEndWork.reset();
  FBeginWork.reset();
  FSettingsChanged.reset();
}

void TwinAiAssistant::SetupChat() {
  if (!FSvcOpenAi) return;
  TXqvOpenAiSettings settings;
  settings.LoadSettings();
  FSvcOpenAi->Setup(settings);
}

void TwinAiAssistant::ClearControl(TRVEditWidget& aControl) {
  // The editor's own clear leaves the empty paragraph that typing needs.
  aControl.Editor().Clear();
  aControl.Format();
}

// Both controls are emptied first, so the screen is cleared even without a chat service.
void TwinAiAssistant::ResetConversation() {
  ClearControl(*rvOutput);
  ClearControl(*rvInput);
  if (!FSvcOpenAi) return;
  // An open project may bring its own instructions; the default text is passed along as the
  // fallback for a project that has none.
  QString instructions = XqvDefaultAiInstructions();
  if (XqvProjects && XqvProjectsMeta && TXqvProjects::GetProjectIsOpen())
    instructions = XqvProjectsMeta->GetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("AiInstructions"),
                                                           instructions);
  FSvcOpenAi->ClearChatHistory(instructions);
}

void TwinAiAssistant::ShowAssistant(const QString& anInitialMarkdownContent) {
  const QString text = anInitialMarkdownContent.trimmed();
  // Text of blanks only counts as no text. The flag decides later whether answers offer the
  // Replace action.
  FHasInitialSelection = !text.isEmpty();
  // Has to come before the initial text is added, since it would wipe that text from the screen
  // and from the history.
  ResetConversation();
  if (!text.isEmpty()) {
    if (FSvcOpenAi) FSvcOpenAi->AddUserMessage(text);
    ShowEntry(TEntryKind::InitialContent, text);
  }
  // Changing the flags of a shown window would hide it first.
  if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // A window that is already open is not changed by show(); the two calls after it bring it to the
  // front.
  show();
  raise();
  activateWindow();
}

// The skin may have changed while the window was hidden, so the colours are renewed at every show.
void TwinAiAssistant::FormShow() {
  ApplySkin();
  rvInput->setFocus();
}

// Asks for the licence agreement once the window is on screen. Without a registered dialog there
// is no question and the window stays open.
void TwinAiAssistant::OnAfterShow() {
  const auto license = xqv::di::GlobalContainer().TryResolve<IXqvCliDialogAiAssistantLicense>();
  if (!license) return;
  // The question comes above this window, which stays above all others: on
  // top as well, and kept above it by the window manager.
  if (auto* dialog = dynamic_cast<QWidget*>(license.get())) {
    if (!dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    XqvSetTransientParent(dialog, this);
  }
  // A refusal closes the window, and the hide that follows ends the conversation.
  if (!license->ValidateLicenseAgreement()) close();
}

void TwinAiAssistant::hideEvent(QHideEvent* anEvent) {
  TXqvForm::hideEvent(anEvent);
  // Spontaneous events come from the window system, for instance when the window is minimised; the
  // conversation has to survive those.
  if (anEvent->spontaneous()) return;
  try {
    // Qt does not support exceptions that leave an event handler, so none may pass from here.
    ResetConversation();
  } catch (...) {
    // A chat service that was never set up has no conversation to end.
  }
}

void TwinAiAssistant::ApplySkin() {
  const bool dark = XqvUI && XqvUI->IsDarkSkin();
  // Runs over the whole list because reading links adds further jump styles besides the one at
  // kTextJump.
  for (int i = 0; i < FStyle->TextStyles.Count(); ++i)
    if (FStyle->TextStyles[i].Jump) FStyle->TextStyles[i].Color = dark ? kDarkLinkColor : kLinkColor;
  // The colours were changed in place, so an index built from the old values no longer fits the
  // list.
  FStyle->TextStyles.InvalidateIndex();
  for (TRVEditWidget* control : {static_cast<TRVEditWidget*>(rvOutput), static_cast<TRVEditWidget*>(rvInput)}) {
    control->setPalette(QApplication::palette());
    control->viewport()->update();
  }
}

void TwinAiAssistant::actnClearHistoryExecute() { ResetConversation(); }

void TwinAiAssistant::actnSendMessageExecute() {
  // The text is read before the input is cleared, or nothing would be left to send.
  const QString text = XqvEditor ? XqvEditor->GetContentAsMarkdown(rvInput) : QString();
  ClearControl(*rvInput);
  // Shown before the message is sent, so the question stands above any answer or error that the
  // service reports.
  ShowEntry(TEntryKind::Author, text);
  if (FSvcOpenAi) FSvcOpenAi->SendMessage(text);
}

bool TwinAiAssistant::IsBusy() const { return FActivityIndicator->Active(); }

void TwinAiAssistant::BeginWork() {
  rvInput->setEnabled(false);
  btnSendMessage->setEnabled(false);
  // Measured at each start, because the button moves when the window is resized.
  FActivityIndicator->setGeometry(btnSendMessage->geometry());
  FActivityIndicator->SetActive(true);
  FActivityIndicator->raise();
  FActivityIndicator->show();
}

void TwinAiAssistant::EndWork() {
  FActivityIndicator->hide();
  FActivityIndicator->SetActive(false);
  // A disabled widget cannot take the focus, so the input is enabled before setFocus.
  rvInput->setEnabled(true);
  btnSendMessage->setEnabled(true);
  ClearControl(*rvInput);
  rvInput->setFocus(Qt::OtherFocusReason);
}

QString TwinAiAssistant::LinkBareAddresses(const QString& aMarkdown) {
  static const QRegularExpression kBare(
      QStringLiteral("(?<!\\()(?<!\\])(?<!<)(?<![A-Za-z0-9+\\-.])([A-Za-z][A-Za-z0-9+\\-.]*://[^\\s\\]\\)]+)"),
      QRegularExpression::CaseInsensitiveOption);
  QString result = aMarkdown;
  result.replace(kBare, QStringLiteral("[\\1](\\1)"));
  return result;
}

QString TwinAiAssistant::rvOutputReadHyperlink(const QString& aTarget, const QString& anExtras) const {
  const QString format = QStringLiteral("%1,%2,%3");
  // A target within the same document is tied to the topic that is current when the answer is
  // read: #intro under the topic Home becomes topiclink,Home,intro. The three values are filled in
  // by one call, so a percent sign in a target is not taken for a place marker.
  if (aTarget.startsWith(QLatin1Char('#')))
    return format.arg(QStringLiteral("topiclink"), XqvTopics ? XqvTopics->GetCurrentTopic() : QString(), aTarget.mid(1));
  if (const TXqvUriClass cls = TXqvUri::GetClassForUrl(aTarget);
      cls && (cls == &TXqvUriTopic::ClassInfo || cls == &TXqvUriNavigation::ClassInfo ||
              cls == &TXqvUriCounter::ClassInfo || cls == &TXqvUriEMail::ClassInfo)) {
    // A target of one of the program's own kinds that does not parse falls through and is kept as
    // an ordinary address.
    std::unique_ptr<TXqvUri> uri = cls->Create();
    if (uri && uri->Parse(aTarget)) return uri->ToString_XqvV7();
  }
  return format.arg(QStringLiteral("urltopic"), aTarget, anExtras);
}

void TwinAiAssistant::AppendMarkdown(const QString& aMarkdown) {
  TCustomRichViewEdit& rv = rvOutput->RichViewEdit();
  TRVReader reader(TRVReaderFormat::rvrfMarkdown, rv.ReaderSettings());
  TRVItemList items;
  QString error;
  if (!reader.ReadFragment(rv.RVData(), aMarkdown.toUtf8(), kTextNormal, kParaContent, items, &error) || items.empty()) {
    // What cannot be read as Markdown is shown as it came.
    rv.RVData().AddTextNL(aMarkdown, kTextNormal, kParaContent, kParaContent);
    return;
  }
  // Makes the fragment start a paragraph of its own; otherwise it would run on in the heading
  // line.
  items.front()->SetOption(rvioSameAsPrev, false);
  rv.RVData().InsertItems(rv.RVData().ItemCount(), std::move(items));
}

// Adds an icon and a link to the row below an answer. The first action opens the bordered
// paragraph, and the others pass -1 as the paragraph to stay on its line, set apart by five
// spaces.
void TwinAiAssistant::AppendAction(int aSmallImage, const QString& aCaption, const QString& aTag, bool aFirst) {
  TCustomRVData& d = rvOutput->RichViewEdit().RVData();
  if (!aFirst) d.AddNL(QStringLiteral("     "), kTextNormal, -1);
  TRVGraphicItemInfo* icon = d.AddPicture(QStringLiteral("action"), aFirst ? kParaActions : -1, TRVVAlign::rvvaAbsMiddle);
  icon->GraphicData = PngOf(XqvProgramImageList(TXqvImageListKind::Small)->Pixmap(aSmallImage, 16));
  icon->GraphicFormat = QStringLiteral("png");
  d.AddNL(QStringLiteral(" "), kTextNormal, -1);
  // Only the caption carries the tag and the jump style that eventFilter looks for.
  d.AddNL(aCaption, kTextJump, -1, aTag);
}

// Writes one entry at the end of the output: icon, tab and caption on the heading line, then the
// text, and for an answer the row of actions. The view is scrolled down to it afterwards.
void TwinAiAssistant::ShowEntry(TEntryKind aKind, const QString& aText) {
  const QString currentTopic = XqvUI ? XqvUI->GetCurrentTopic() : QString();
  const TEntryLook look = LookOf(aKind);
  TCustomRVData& d = rvOutput->RichViewEdit().RVData();
  // The empty paragraph of a cleared conversation gives way to the first entry.
  if (d.ItemCount() == 1 && d.GetItem(0)->IsText() && d.GetItemText(0).isEmpty()) d.Clear();
  TRVGraphicItemInfo* icon = d.AddPicture(QStringLiteral("entry"), kParaHeading, TRVVAlign::rvvaAbsMiddle);
  icon->GraphicData = PngOf(XqvProgramImageList(TXqvImageListKind::Large)->Pixmap(look.Image, 24));
  icon->GraphicFormat = QStringLiteral("png");
  d.AddTab(kTextHeading, -1);
  d.AddNL(look.Caption, kTextHeading, -1);

  const QString markdown = LinkBareAddresses(aText);
  AppendMarkdown(markdown);
  if (aKind == TEntryKind::Assistant) {
    AppendAction(kCopyImage, XqvTr("Copy"), kCopyTag + markdown, true);
    // Insert and Replace need a target: a current topic of the normal kind that is not the project
    // topic, with a topic editor present.
    const bool editable = !currentTopic.isEmpty() && XqvTopics &&
                          currentTopic.compare(XqvTopics->GetProjectTopic(), Qt::CaseInsensitive) != 0 &&
                          XqvTopics->GetTopicKind(currentTopic) == kNormalTopicKind && XqvUI &&
                          XqvUI->GetTopicEditorObject();
    if (editable) {
      AppendAction(kInsertImage, XqvTr("Insert"), kInsertTag + markdown, false);
      if (FHasInitialSelection) AppendAction(kReplaceImage, XqvTr("Replace"), kOverwriteTag + markdown, false);
    }
  }
  TRVEditor& editor = rvOutput->Editor();
  editor.Deselect();
  // The caret goes behind the last item, and no selection is left that would make eventFilter
  // ignore clicks on links.
  editor.SetCaret(d.ItemCount() - 1, d.GetOffsAfterItem(d.ItemCount() - 1));
  // The layout has to be computed first, since the scroll bar's maximum depends on the new height.
  rvOutput->Format();
  if (QScrollBar* bar = rvOutput->verticalScrollBar()) bar->setValue(bar->maximum());
}

// Puts an answer into the topic editor and closes the window. Without an editor nothing is
// inserted, but the window closes all the same.
void TwinAiAssistant::InsertIntoTopicEditor(const QString& aMarkdown, bool aReplaceSelection) {
  QObject* object = XqvUI ? XqvUI->GetTopicEditorObject() : nullptr;
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(object));
  if (edit) {
    TRVEditor& editor = edit->Editor();
    // Insert must not overwrite selected text, so the caret moves to the end of the selection; for
    // Replace the selection stays and gives way to the new text.
    if (!aReplaceSelection && editor.SelectionExists()) {
      int si = 0, so = 0, ei = 0, eo = 0;
      editor.GetSelectionBounds(si, so, ei, eo, true);
      editor.SetCaret(ei, eo);
    }
    InsertMarkdownFromStreamEd(editor, aMarkdown.toUtf8(), QString(), 65001, edit->ReaderSettings());
    // The text went straight to the editor object, so the widget that hosts it is told of the edit
    // here.
    if (auto* widget = dynamic_cast<TRVEditWidget*>(edit->Host)) widget->AfterEdit();
  }
  close();
}

void TwinAiAssistant::rvOutputJump(const QString& aTag) {
  auto has = [&](const QString& aPrefix) { return aTag.startsWith(aPrefix, Qt::CaseInsensitive); };
  if (has(kCopyTag)) {
    // A scratch editor reads the Markdown and copies it in every format
    // the edit control offers.
    TXqvRichViewEdit scratch;
    const QString markdown = aTag.mid(kCopyTag.size());
    InsertMarkdownFromStreamEd(scratch.Editor(), markdown.toUtf8(), QString(), 65001,
                               scratch.RichViewEdit().ReaderSettings());
    scratch.Format();
    scratch.SelectAll();
    scratch.Copy();
    return;
  }
  if (has(kInsertTag)) return InsertIntoTopicEditor(aTag.mid(kInsertTag.size()), false);
  if (has(kOverwriteTag)) return InsertIntoTopicEditor(aTag.mid(kOverwriteTag.size()), true);
  if (!XqvEditorHelper) return;
  const TXqvHyperlinkInfo link = XqvEditorHelper->GetHyperlinkInfoFromString(aTag);
  // Anything but a topic goes to the desktop, provided MayOpenExternally accepts it; other targets
  // are dropped without a message.
  if (link.Kind != TXqvHyperlinkKind::xlkTopic) {
    if (MayOpenExternally(link.Param1)) QDesktopServices::openUrl(QUrl::fromUserInput(link.Param1));
    return;
  }
  if (!XqvUI) return;
  if (!link.Param2.isEmpty())
    XqvUI->SetCurrentTopicAndShowCheckpoint(link.Param1, link.Param2);
  else
    XqvUI->SetCurrentTopic(link.Param1);
}

// Follows links in the output on the release of the left button. The event is not consumed, so the
// control still handles it.
bool TwinAiAssistant::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (aWatched == rvOutput->viewport() && anEvent->type() == QEvent::MouseButtonRelease) {
    const auto* m = static_cast<QMouseEvent*>(anEvent);
    TCustomRVData* data = nullptr;
    int itemNo = -1, offs = 0;
    const QPoint at = m->position().toPoint();
    TCustomRichViewEdit& rv = rvOutput->RichViewEdit();
    // A drag that marks text may end over a link; the existing selection shows this, and the link
    // is not followed.
    if (m->button() == Qt::LeftButton && !rv.Editor().SelectionExists() &&
        rv.GetItemAt(at.x(), at.y(), data, itemNo, offs, true) && data && data->IsValidItemNo(itemNo)) {
      const int styleNo = data->GetItemStyle(itemNo);
      const TRVStyle& style = rv.Style();
      // Items that are not text can have a style number outside the text styles, so the range is
      // checked before the list is read.
      if (styleNo >= 0 && styleNo < style.TextStyles.Count() && style.TextStyles[styleNo].Jump) {
        // A copy, because the item may be gone when the queued call runs.
        const QString tag = data->GetItemTag(itemNo);
        // Following a link may close the window or change the document.
        QMetaObject::invokeMethod(
            this, [this, tag] { XqvGuarded(QStringLiteral("TwinAiAssistant.rvOutputJump"), [&] { rvOutputJump(tag); }); },
            Qt::QueuedConnection);
      }
    }
  }
  return TXqvForm::eventFilter(aWatched, anEvent);
}

void RegisterFormAiAssistant(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormAiAssistant, TwinAiAssistant>(aContainer);
}
