/*
 * Draws the small preview window that floats beside a row, and fills it with an item's own picture
 * or a large icon of its kind. SetLibraryItem picks the source: an icon, a file on disk, or the
 * item's content, which goes through the thumbnail cache and, when too wide, through a scaling
 * task. The outcomes meet in ShowPicture, which ends the loading animation and hands the image to
 * the picture area. FLibraryItemId ties a late task result to the item now shown. The window must
 * have its geometry before SetLibraryItem runs, because the preview's width decides whether
 * scaling is needed.
 */
#include "Xqv.Cli.Forms.Hint.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Services.DebugLogging.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_UI.h"

namespace {

// Multiplied by the scale of the row's screen: at 144 pixels per inch the window is 300 pixels on
// each side.
constexpr int kHintSize = 200;      // at 96 pixels per inch
constexpr int kLargeIconSize = 128;  // at 96 pixels per inch
constexpr int kBrokenPictureImage = 9;
constexpr int kAutoHideMs = 5000;
// Twelve steps make a full turn of the spokes, so one turn takes 720 ms.
constexpr int kSpinStepMs = 60;

// Kinds outside this list go straight to the large icon, whatever their source is.
bool HasOwnPicture(int aKind) { return aKind == 1 || aKind == 9 || aKind == 10 || aKind == 12; }

// Adds the handler and stores a function that takes it off again. The closure keeps a reference to
// the event, which is reached through the events service, so it first checks through the weak
// pointer that the service still exists; holding it weakly also keeps this window from prolonging
// the service's life.
template <class Event, class Handler>
void Subscribe(std::vector<std::function<void()>>& aUnsubscribe, const std::shared_ptr<IXqvCliServiceEvents>& anEvents,
               Event& anEvent, Handler&& aHandler) {
  const auto id = anEvent.Add(std::forward<Handler>(aHandler));
  std::weak_ptr<IXqvCliServiceEvents> weak = anEvents;
  aUnsubscribe.push_back([weak, &anEvent, id] {
    if (weak.lock()) anEvent.Remove(id);
  });
}

// A one-line label whose text ends in an ellipsis where it does not fit.
class TElidedLabel : public QLabel {
 public:
  explicit TElidedLabel(QWidget* aParent) : QLabel(aParent) {}

 protected:
  // Draws the text itself, because the elision has to follow the current width on each paint;
  // text() keeps the full caption.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    p.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
  }
};

}  // namespace

// ---- the picture area

TXqvHintPicture::TXqvHintPicture(QWidget* aParent) : QWidget(aParent) {
  setObjectName(QStringLiteral("imgPreview"));
  FSpin.setInterval(kSpinStepMs);
  QObject::connect(&FSpin, &QTimer::timeout, this, [this] {
    // Wraps from 11 back to 0, matching the twelve spokes in paintEvent.
    FStep = (FStep + 1) % 12;
    update();
  });
}

void TXqvHintPicture::SetPicture(const QImage& aPicture) {
  FPicture = aPicture;
  update();
}

// Either value restarts the animation at the first spoke. Turning it on also drops the old
// picture, so that it does not come back when the animation stops before a new one is set.
void TXqvHintPicture::SetLoading(bool aValue) {
  FLoading = aValue;
  FStep = 0;
  if (aValue) {
    FPicture = QImage();
    FSpin.start();
  } else {
    FSpin.stop();
  }
  update();
}

void TXqvHintPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (FLoading) {
    // Twelve spokes, the current one darkest, turning clockwise.
    const QPointF centre = QRectF(rect()).center();
    // An area 192 pixels on its shorter side gives a radius of 24: spokes from 12 to 24 pixels off
    // the centre, drawn 6 pixels wide.
    const double radius = qMin(width(), height()) / 8.0;
    QPen pen(palette().color(QPalette::ToolTipText));
    pen.setWidthF(qMax(2.0, radius / 4));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < 12; ++i) {
      QColor c = pen.color();
      // The spoke at FStep is opaque and those behind it fade: the one just before it gets about
      // 0.93, and the one just ahead, which is 11 steps old, about 0.22. Adding 12 keeps the
      // remainder from going negative.
      c.setAlphaF(1.0 - 0.85 * ((FStep - i + 12) % 12) / 12.0);
      pen.setColor(c);
      p.setPen(pen);
      // Each spoke turns from the unrotated state; without save and restore the angles would add
      // up.
      p.save();
      p.translate(centre);
      p.rotate(i * 30.0);
      p.drawLine(QPointF(0, -radius / 2), QPointF(0, -radius));
      p.restore();
    }
    return;
  }
  if (FPicture.isNull()) return;
  QSizeF size = FPicture.size();
  // Pictures are only ever reduced here. One of 400 by 200 in an area of 192 by 150 becomes 192 by
  // 96 and starts 27 pixels from the top, while a smaller one keeps its size and is centred.
  if (size.width() > width() || size.height() > height()) size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
  const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  p.drawImage(target, FPicture);
}

// ---- the window

TwinHint::TwinHint(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winHint"));
  // Together with WA_ShowWithoutActivating and the NoFocus policies, these flags let the window
  // appear while the author goes on typing in the list.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
  pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
  setPalette(pal);
  resize(220, 220);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(0);

  pnlHeader = new QWidget(this);
  pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
  pnlHeader->setFixedHeight(24);
  auto* header = new QHBoxLayout(pnlHeader);
  header->setContentsMargins(4, 0, 4, 4);
  header->setSpacing(4);
  imgTitle = new QLabel(pnlHeader);
  imgTitle->setObjectName(QStringLiteral("imgTitle"));
  imgTitle->setFixedSize(16, 20);
  imgTitle->setAlignment(Qt::AlignCenter);
  lblTitle = new TElidedLabel(pnlHeader);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  lblTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // An ignored width lets a long caption shrink with the window; the label then cuts it with an
  // ellipsis instead of widening the layout.
  lblTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header->addWidget(imgTitle);
  header->addWidget(lblTitle, 1);

  imgPreview = new TXqvHintPicture(this);

  pnlFooter = new QWidget(this);
  pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
  pnlFooter->setFixedHeight(24);
  auto* footer = new QHBoxLayout(pnlFooter);
  footer->setContentsMargins(4, 4, 4, 0);
  lblSubtitle = new TElidedLabel(pnlFooter);
  lblSubtitle->setObjectName(QStringLiteral("lblSubtitle"));
  lblSubtitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblSubtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  footer->addWidget(lblSubtitle, 1);

  layout->addWidget(pnlHeader);
  layout->addWidget(imgPreview, 1);
  layout->addWidget(pnlFooter);
  for (QWidget* w : {static_cast<QWidget*>(imgTitle), static_cast<QWidget*>(lblTitle),
                     static_cast<QWidget*>(lblSubtitle), static_cast<QWidget*>(imgPreview), pnlHeader, pnlFooter})
    w->setFocusPolicy(Qt::NoFocus);

  tmrAutoHide.setObjectName(QStringLiteral("tmrAutoHide"));
  tmrAutoHide.setInterval(kAutoHideMs);
  tmrAutoHide.setSingleShot(true);
  QObject::connect(&tmrAutoHide, &QTimer::timeout, this, [this] { hide(); });

  // FormCreate
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Either service may be missing: Log and the thumbnail code test the pointers before use.
  FSvcGraphics = c.TryResolve<IXqvCliServiceGraphics>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  DoSetupEvents();
}

// The event handlers capture this, so they have to be taken off before the members go. Destroying
// FUnsubscribe alone would not call its functions.
TwinHint::~TwinHint() {
  FThumbnailCache.CancelTask();
  for (const auto& leave : FUnsubscribe) leave();
}

void TwinHint::DoSetupEvents() {
  const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  if (!events) return;
  Subscribe(FUnsubscribe, events, events->OnBeforeProjectClose(), [this] { FThumbnailCache.Clear(); });
  // An empty id list empties the whole cache, as Remove treats it as "every entry".
  Subscribe(FUnsubscribe, events, events->OnLibraryItemCacheDeletionNeeded(),
            [this](const QStringList& anIds) { FThumbnailCache.Remove(anIds); });
  Subscribe(FUnsubscribe, events, events->OnLibraryItemCacheInvalidationNeeded(),
            [this](const QStringList& anIds) { FThumbnailCache.Remove(anIds); });
}

void TwinHint::Log(const QString& aTrace) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTrace);
}

double TwinHint::Scale() const { return logicalDpiX() / 96.0; }

int TwinHint::GetLibraryItemKindImageIndex(int aKind) {
  switch (aKind) {
    case 1: return 32;
    case 2: return 33;
    case 3: return 29;
    case 4: return 248;
    case 5: return 76;
    case 6: return 256;
    case 7: return 25;
    case 8: return 195;
    case 9: return 196;
    case 10: return 261;
    case 11: return 264;
    case 12: return 245;
    default: return 22;
  }
}

// An empty text hides just the label. The header panel has a fixed height, so the picture area
// keeps its size; the subtitle works the same way.
void TwinHint::SetTitle(const QString& aTitle) {
  lblTitle->setText(aTitle);
  lblTitle->setVisible(!aTitle.isEmpty());
}

void TwinHint::SetSubTitle(const QString& aSubTitle) {
  lblSubtitle->setText(aSubTitle);
  lblSubtitle->setVisible(!aSubTitle.isEmpty());
}

void TwinHint::RestartAutoHide() {
  tmrAutoHide.stop();
  tmrAutoHide.start();
}

// Prefers the left side of the row. With size 200, a row at left 800 and top 300 and bounds from
// 100 to 700, the window goes to left 595 and top 200. If the main window starts at 700, 595 lies
// beyond its edge and the window goes to the row's right edge instead.
QRect TwinHint::CalcHintWindowRect(const QRect& aCallerBoundsRect, const QRect& aCallerRect) const {
  // The window goes to the row's screen: its size follows that screen.
  const QScreen* rowScreen = QGuiApplication::screenAt(aCallerRect.center());
  const double scale = rowScreen ? rowScreen->logicalDotsPerInch() / 96.0 : Scale();
  const int size = qRound(kHintSize * scale);
  int top = qMax(aCallerRect.top() - size / 2, aCallerBoundsRect.top());
  int left = aCallerRect.left() - size - 5;
  int mainLeft = 0;
  QWidget* main = XqvUI ? qobject_cast<QWidget*>(XqvUI->GetControl(uiMainForm)) : nullptr;
  if (main)
    mainLeft = main->frameGeometry().left();
  else if (const QScreen* s = screen())
    mainLeft = s->availableGeometry().left();
  // The row's right edge (QRect's right() is the last pixel inside).
  if (left < mainLeft) left = aCallerRect.left() + aCallerRect.width();
  const int boundsBottom = aCallerBoundsRect.top() + aCallerBoundsRect.height();
  // The bottom limit is applied last: a row at top 650 in bounds that end at 700 gives 550 first,
  // then 500. In bounds lower than the window this limit wins over the top one.
  if (top + size > boundsBottom) top = boundsBottom - size;
  return QRect(left, top, size, size);
}

void TwinHint::ShowHintWindow(const QRect& aCallerBoundsRect, const QRect& aCallerRect) {
  RestartAutoHide();
  // Stored before Show, since FormShow applies it again after the base window has restored its own
  // placement.
  FPlacement = CalcHintWindowRect(aCallerBoundsRect, aCallerRect);
  setGeometry(FPlacement);
  if (!isVisible()) Show();
  // A window that is already visible is not shown again, so it has to be brought to the front
  // here.
  raise();
}

void TwinHint::FormShow() {
  // The base window restores the last placement; the row decides here.
  if (FPlacement.isValid()) setGeometry(FPlacement);
  RestartAutoHide();
}

// Covers every way of hiding, so a timer from an earlier show cannot fire later.
void TwinHint::hideEvent(QHideEvent* aEvent) {
  tmrAutoHide.stop();
  TXqvForm::hideEvent(aEvent);
}

void TwinHint::enterEvent(QEnterEvent* aEvent) {
  TXqvForm::enterEvent(aEvent);
  hide();
}

void TwinHint::paintEvent(QPaintEvent* aEvent) {
  TXqvForm::paintEvent(aEvent);
  QPainter p(this);
  p.setPen(palette().color(QPalette::Shadow));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
  // reduced to keep the right and bottom edges inside the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TwinHint::UpdateTypeIcon() {
  const int index = GetLibraryItemKindImageIndex(FLibraryItemKind);
  // The index starts at -1, which no kind maps to, so the first item sets the icon; later items of
  // the same kind skip the pixmap work.
  if (index == FCurrentTypeIconIndex) return;
  FCurrentTypeIconIndex = index;
  if (TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small))
    imgTitle->setPixmap(small->Pixmap(index, qRound(16 * Scale())));
}

// Source 1 reads the item's content and source 2 its file; other sources fall back to the icon. A
// loading animation left by the cancelled task ends when the new item reaches ShowPicture.
void TwinHint::SetLibraryItem(const QString& anItemId, int anItemKind, int anItemSource) {
  FLibraryItemId = anItemId;
  FLibraryItemKind = anItemKind;
  FLibraryItemSource = anItemSource;
  UpdateTypeIcon();
  // A new item: the previous task's picture must not show any more.
  FThumbnailCache.CancelTask();
  const int icon = GetLibraryItemKindImageIndex(anItemKind);
  if (!HasOwnPicture(anItemKind)) {
    DisplayLargeIcon(icon);
    return;
  }
  if (anItemSource == 1)
    DoDisplayThumbnailContent();
  else if (anItemSource == 2)
    DoDisplayFile(XqvLibraryItems ? XqvLibraryItems->GetItemUrlFileAbsolute(anItemId) : QString());
  else
    DisplayLargeIcon(icon);
}

// Loading has to end first, because the picture area paints only the spokes while it is on.
// aLargeIcon is -1 for an item's own picture.
void TwinHint::ShowPicture(const QImage& aPicture, int aLargeIcon) {
  if (FLoading) {
    FLoading = false;
    imgPreview->SetLoading(false);
  }
  FLargeIconShown = aLargeIcon;
  imgPreview->SetPicture(aPicture);
}

// A negative index or a missing image list leaves the preview as it is.
void TwinHint::DisplayLargeIcon(int anImageIndex) {
  if (anImageIndex < 0) return;
  TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large);
  if (!large) return;
  ShowPicture(large->Pixmap(anImageIndex, qRound(kLargeIconSize * Scale())).toImage(), anImageIndex);
}

void TwinHint::DoDisplayFile(const QString& aFile) {
  QImage picture;
  // A missing or unreadable file leaves the image null, which leads to the broken picture icon.
  if (!aFile.isEmpty() && QFileInfo(aFile).isFile()) picture.load(aFile);
  if (picture.isNull())
    DisplayLargeIcon(kBrokenPictureImage);
  else
    ShowPicture(picture, -1);
}

void TwinHint::DoDisplayThumbnailContent() {
  try {
    // Applies pending geometry now, because the preview's width is the limit for the test below
    // and the target for the task.
    if (layout()) layout()->activate();
    if (FThumbnailCache.Contains(FLibraryItemId)) {
      const QImage cached = FThumbnailCache.Find(FLibraryItemId);
      // With a preview 192 pixels wide, a cached picture of 1000 by 800 goes on to the task and
      // comes back as 192 by 154. That result replaces the cache entry, so the next show takes
      // this short way.
      if (cached.width() <= imgPreview->width()) {
        ShowPicture(cached, -1);
        return;
      }
    } else {
      if (!XqvLibraryItems) return;
      std::unique_ptr<QBuffer> content = XqvLibraryItems->GetItemContent(FLibraryItemId);
      if (!content) return;
      QString format;
      const TXqvPictureClass* graphicClass = nullptr;
      if (FSvcGraphics) FSvcGraphics->FindGraphicClass(content.get(), graphicClass, format);
      const QString extension = XqvLibraryItems->GetItemExtension(FLibraryItemId);
      // Either the detected format or the item's extension is enough to convert. It happens before
      // decoding, because loadFromData reads the same buffer.
      if (FSvcGraphics && (extension.compare(QLatin1String("ico"), Qt::CaseInsensitive) == 0 ||
                           format.compare(QLatin1String("ico"), Qt::CaseInsensitive) == 0))
        FSvcGraphics->ConvertPictureToJpeg(content.get());
      QImage picture;
      if (!picture.loadFromData(content->data())) {
        // Nothing to scale: the picture cannot be shown.
        DisplayLargeIcon(kBrokenPictureImage);
        return;
      }
      // The full picture must be in the cache before the task starts, as Start only works on a
      // cached id.
      FThumbnailCache.Add(FLibraryItemId, picture);
    }
    StartThumbnailTask();
  } catch (...) {
    Log(QStringLiteral("TwinHint.DoDisplayThumbnailContent"));
  }
}

void TwinHint::StartThumbnailTask() {
  // Switched on before the start; the finished picture arrives later through the event queue and
  // switches it off in SetThumbnail.
  SetLoading(true);
  FThumbnailCache.Start(
      FLibraryItemId, imgPreview->width(),
      [this](const QString& anId, const QImage& aThumbnail) {
        // Compares with the current item, so a thumbnail for another row is dropped.
        if (anId == FLibraryItemId) SetThumbnail(aThumbnail);
      },
      [this](const QString& aTrace) { Log(aTrace); });
}

void TwinHint::SetLoading(bool Value) {
  // A repeated true must not reset the animation to its first spoke.
  if (Value == FLoading) return;
  FLoading = Value;
  imgPreview->SetLoading(Value);
  if (!Value) imgPreview->Clear();
}

void TwinHint::SetThumbnail(const QImage& aThumbnail) {
  // Clears the picture, and ShowPicture sets the new one at once. Both only request a repaint, so
  // no empty frame shows between them.
  SetLoading(false);
  ShowPicture(aThumbnail, -1);
}

void RegisterFormHint(xqv::di::Container& aContainer) { XqvRegisterForm<IXqvCliFormHint, TwinHint>(aContainer); }
