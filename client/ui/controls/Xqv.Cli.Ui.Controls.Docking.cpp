/*
 * Adds auto-hide, maximizing, custom captions and saved layouts to the dock widgets of a
 * QMainWindow. The site creates the panels and holds the shared state: which panel is slid out,
 * maximized or active, and the edge bars. An auto-hidden panel's dock widget is hidden while its
 * content lives in one slide window; SetAutoHide moves whole tab containers in and out, and
 * SlideOut and SlideIn show and hide the content. FPanelVisible records whether a panel is wanted,
 * apart from the hiding the site does itself. Bar changes between BeginUpdate and EndUpdate are
 * collected into one RebuildBars.
 */
#include "Xqv.Cli.Ui.Controls.Docking.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QHBoxLayout>
#include <QIODevice>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "Xqv.Cli.Ui.ImageList.h"

namespace {

constexpr char kMagic[] = "XQVDOCK";
constexpr quint8 kFormat = 1;
// Handed to both saveState and restoreState; Qt refuses a state saved under another number.
constexpr int kQtStateVersion = 1;
constexpr int kCaptionButton = 16;

bool Vertical(Qt::DockWidgetArea aArea) {
  return aArea == Qt::LeftDockWidgetArea || aArea == Qt::RightDockWidgetArea;
}

Qt::ToolBarArea BarArea(Qt::DockWidgetArea aArea) {
  switch (aArea) {
    case Qt::LeftDockWidgetArea:
      return Qt::LeftToolBarArea;
    case Qt::TopDockWidgetArea:
      return Qt::TopToolBarArea;
    case Qt::BottomDockWidgetArea:
      return Qt::BottomToolBarArea;
    default:
      return Qt::RightToolBarArea;
  }
}

// Part of the bars' object names, by which AutoHideBar, AutoHideButtons and RebuildBars find them;
// the names must stay distinct per edge.
QString AreaName(Qt::DockWidgetArea aArea) {
  switch (aArea) {
    case Qt::LeftDockWidgetArea:
      return QStringLiteral("Left");
    case Qt::TopDockWidgetArea:
      return QStringLiteral("Top");
    case Qt::BottomDockWidgetArea:
      return QStringLiteral("Bottom");
    default:
      return QStringLiteral("Right");
  }
}

// The pin: upright when the panel is docked, lying when it is auto-hidden.
QIcon PinIcon(const QPalette& aPalette, bool aAutoHidden) {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(aPalette.color(QPalette::WindowText), 1.2));
  if (aAutoHidden) {
    p.drawRect(QRectF(4.5, 3.5, 5, 5));
    p.drawLine(QPointF(4.5, 2), QPointF(4.5, 10));
    p.drawLine(QPointF(0.5, 6), QPointF(4.5, 6));
  } else {
    p.drawRect(QRectF(3.5, 2.5, 5, 5));
    p.drawLine(QPointF(2, 7.5), QPointF(10, 7.5));
    p.drawLine(QPointF(6, 7.5), QPointF(6, 11.5));
  }
  return QIcon(pm);
}

QToolButton* CaptionButton(QWidget* aParent, const QString& aName, const QString& aHint) {
  auto* b = new QToolButton(aParent);
  b->setObjectName(aName);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolTip(aHint);
  b->setFixedSize(kCaptionButton, kCaptionButton);
  b->setIconSize(QSize(10, 10));
  return b;
}

// A button of an edge bar; on the left and right edges it reads from top
// to bottom.
class TAutoHideButton : public QToolButton {
 public:
  TAutoHideButton(TXqvDockPanel* aPanel, Qt::DockWidgetArea aArea, QWidget* aParent)
      : QToolButton(aParent), FArea(aArea) {
    setObjectName(QStringLiteral("AutoHide_") + aPanel->objectName());
    setText(aPanel->Caption());
    setToolTip(aPanel->Caption());
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (aPanel->Site()->Images() && aPanel->ImageIndex() >= 0)
      setIcon(aPanel->Site()->Images()->Icon(aPanel->ImageIndex()));
    setIconSize(QSize(16, 16));
  }
  QSize sizeHint() const override {
    const QSize s = QToolButton::sizeHint();
    // The text is turned by a quarter, so a hint of 80 x 22 becomes 22 x 80 on a vertical edge.
    return Vertical(FArea) ? s.transposed() : s;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!Vertical(FArea)) {
      QStylePainter p(this);
      QStyleOptionToolButton o;
      initStyleOption(&o);
      p.drawComplexControl(QStyle::CC_ToolButton, o);
      return;
    }
    QStylePainter p(this);
    // Turns the drawing clockwise and shifts it back into the widget. On a button 22 wide and 80
    // high the style draws into a rectangle of 80 x 22: its origin lands at the top right corner,
    // and its x axis runs down the button.
    p.rotate(90);
    p.translate(0, -width());
    QStyleOptionToolButton o;
    initStyleOption(&o);
    o.rect = QRect(0, 0, height(), width());
    p.drawComplexControl(QStyle::CC_ToolButton, o);
  }

 private:
  Qt::DockWidgetArea FArea;
};

}  // namespace

// --- caption ------------------------------------------------------------------

TXqvDockCaption::TXqvDockCaption(TXqvDockPanel* aPanel, bool aSlidOut, QWidget* aParent)
    : QFrame(aParent), FPanel(aPanel), FSlidOut(aSlidOut) {
  setObjectName(QStringLiteral("Caption"));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 2, 2);
  row->setSpacing(2);
  FImage = new QLabel(this);
  FImage->setFixedSize(16, 16);
  FText = new QLabel(this);
  FText->setObjectName(QStringLiteral("CaptionText"));
  row->addWidget(FImage);
  row->addSpacing(2);
  row->addWidget(FText, 1);
  int n = 0;
  // The custom buttons are read only here, so a button added later needs a new caption; see
  // AddCustomButton.
  for (const TXqvDockPanel::TCustomButton& def : FPanel->CustomButtons()) {
    QToolButton* b = CaptionButton(this, QStringLiteral("CaptionCustom%1").arg(n++), def.Hint);
    if (def.Images && def.ImageIndex >= 0) b->setIcon(def.Images->Icon(def.ImageIndex));
    // A copy of the handler, so the click does not depend on the panel's list, whose elements may
    // move when it grows.
    const auto onClick = def.OnClick;
    QObject::connect(b, &QToolButton::clicked, b, [onClick] {
      if (onClick) onClick();
    });
    row->addWidget(b);
    FCustom.append(b);
  }
  FMaximize = CaptionButton(this, QStringLiteral("CaptionMaximize"), QStringLiteral("Maximize"));
  FPin = CaptionButton(this, QStringLiteral("CaptionPin"), QStringLiteral("Auto Hide"));
  FClose = CaptionButton(this, QStringLiteral("CaptionClose"), QStringLiteral("Close"));
  FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  row->addWidget(FMaximize);
  row->addWidget(FPin);
  row->addWidget(FClose);
  TXqvDockPanel* panel = FPanel;
  QObject::connect(FMaximize, &QToolButton::clicked, this, [panel] { panel->Site()->ToggleMaximized(panel); });
  QObject::connect(FPin, &QToolButton::clicked, this,
                   [panel] { panel->Site()->SetAutoHide(panel, !panel->IsAutoHidden()); });
  QObject::connect(FClose, &QToolButton::clicked, this, [panel] { panel->close(); });
  Refresh();
}

void TXqvDockCaption::Refresh() {
  FText->setText(FPanel->Caption());
  TXqvImageList* images = FPanel->Site()->Images();
  FImage->setPixmap(images && FPanel->ImageIndex() >= 0 ? images->Pixmap(FPanel->ImageIndex(), 16) : QPixmap());
  // A slid-out caption belongs to an auto-hidden panel and keeps its pin, which is the way back to
  // docked. A floating panel has no edge to hide at and nothing beside it to push away, so it
  // loses both the pin and the maximize button.
  const bool floating = FPanel->isFloating() && !FSlidOut;
  FMaximize->setVisible(FPanel->HasMaximizeButton() && !floating && !FSlidOut);
  FMaximize->setIcon(style()->standardIcon(FPanel->Site()->IsMaximized(FPanel) ? QStyle::SP_TitleBarNormalButton
                                                                                : QStyle::SP_TitleBarMaxButton));
  FPin->setVisible(FPanel->HasPinButton() && !floating);
  FPin->setIcon(PinIcon(palette(), FSlidOut));
  FClose->setVisible(FPanel->HasCloseButton());
}

void TXqvDockCaption::mouseDoubleClickEvent(QMouseEvent* aEvent) {
  // Accepted even when nothing follows, so the event does not travel on to the dock widget, which
  // has its own double-click handling.
  aEvent->accept();
  if (!FSlidOut) FPanel->Site()->ToggleFloating(FPanel);
}

// --- panel --------------------------------------------------------------------

TXqvDockPanel::TXqvDockPanel(TXqvDockSite* aSite, const QString& aName, const QString& aCaption, int aImageIndex)
    : QDockWidget(aCaption, aSite->Window()), FSite(aSite), FImageIndex(aImageIndex) {
  setObjectName(aName);
  // The caption's constructor already asks the panel for its site, so FSite has to be set before
  // this point.
  FCaption = new TXqvDockCaption(this, false, this);
  setTitleBarWidget(FCaption);
  QObject::connect(this, &QDockWidget::topLevelChanged, this, [this] {
    FCaption->Refresh();
    // A maximized panel that changes between docked and floating gives the panels it pushed aside
    // their places back.
    if (FSite->IsMaximized(this)) FSite->ToggleMaximized(this);
  });
}

TXqvDockPanel::~TXqvDockPanel() = default;

void TXqvDockPanel::SetCaption(const QString& aCaption) {
  setWindowTitle(aCaption);
  FCaption->Refresh();
  // The edge buttons copy caption and image when they are made, so a change has to build them
  // again.
  FSite->RebuildBars();
}

void TXqvDockPanel::SetImageIndex(int aImageIndex) {
  FImageIndex = aImageIndex;
  FCaption->Refresh();
  FSite->RebuildBars();
}

void TXqvDockPanel::SetContent(QWidget* aContent) {
  FContent = aContent;
  if (!FAutoHide) {
    setWidget(aContent);
  } else if (aContent) {
    // An auto-hidden panel keeps its content in the slide window until it
    // slides out; without a parent the content would show as a window of
    // its own.
    aContent->hide();
    aContent->setParent(FSite->SlideWindow());
  }
}

void TXqvDockPanel::SetCaptionButtons(bool aMaximize, bool aPin, bool aClose) {
  FHasMaximize = aMaximize;
  FHasPin = aPin;
  FHasClose = aClose;
  FCaption->Refresh();
}

int TXqvDockPanel::AddCustomButton(const TCustomButton& aButton) {
  FCustomButtons.push_back(aButton);
  // The caption lays its buttons out once: build it again.
  auto* old = FCaption;
  FCaption = new TXqvDockCaption(this, false, this);
  setTitleBarWidget(FCaption);
  // Deleted later because the call may come from a click on one of the old caption's own buttons.
  old->deleteLater();
  return static_cast<int>(FCustomButtons.size()) - 1;
}

void TXqvDockPanel::SetAllowFloating(bool aAllow) {
  FAllowFloating = aAllow;
  DockWidgetFeatures f = features();
  f.setFlag(QDockWidget::DockWidgetFloatable, aAllow);
  setFeatures(f);
  // A panel that floats at this moment is docked at once, or it would stay in a state it may no
  // longer enter.
  if (!aAllow && isFloating()) setFloating(false);
}

// The window may still know an area for a panel that is hidden at the edge or floats, so both are
// ruled out before the area is asked.
bool TXqvDockPanel::IsDocked() const {
  return !FAutoHide && !isFloating() && FSite->Window()->dockWidgetArea(const_cast<TXqvDockPanel*>(this)) !=
                                                                Qt::NoDockWidgetArea;
}

Qt::DockWidgetArea TXqvDockPanel::DockArea() const {
  if (FAutoHide) return FAutoHideArea;
  return FSite->Window()->dockWidgetArea(const_cast<TXqvDockPanel*>(this));
}

// The widget that holds the panel now: the edge bar when auto-hidden (AutoHideBar creates it if
// needed), the panel itself when floating, the window when docked, and null when it has no area.
QWidget* TXqvDockPanel::PanelParent() const {
  if (FAutoHide) return FSite->AutoHideBar(FAutoHideArea);
  if (isFloating()) return const_cast<TXqvDockPanel*>(this);
  return DockArea() == Qt::NoDockWidgetArea ? nullptr : FSite->Window();
}

void TXqvDockPanel::closeEvent(QCloseEvent* aEvent) {
  if (OnCloseQuery && !OnCloseQuery(*this)) {
    aEvent->ignore();
    return;
  }
  QDockWidget::closeEvent(aEvent);
  if (!aEvent->isAccepted()) return;
  // Set on a real close and not on every hide: auto-hide and maximizing hide dock widgets too, and
  // later rely on this flag to know which ones to show again.
  FPanelVisible = false;
  // An auto-hidden panel closes from its slid-out caption: off the bar too.
  if (FAutoHide) FSite->SetPanelVisible(this, false);
}

// --- site ---------------------------------------------------------------------

TXqvDockSite::TXqvDockSite(QMainWindow* aWindow) : QObject(aWindow), FWindow(aWindow) {
  FWindow->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
  FSlide = new QFrame(FWindow);
  FSlide->setObjectName(QStringLiteral("AutoHideSlide"));
  FSlide->setFrameShape(QFrame::StyledPanel);
  FSlide->setAutoFillBackground(true);
  FSlide->hide();
  FSlide->installEventFilter(this);
  FSlideLayout = new QVBoxLayout(FSlide);
  FSlideLayout->setContentsMargins(1, 1, 1, 1);
  FSlideLayout->setSpacing(0);
  FLeaveTimer.setSingleShot(true);
  // The slide window stays out while the pointer is over it or the focus is inside it, so leaving
  // it with the mouse in the middle of typing does not take the control away.
  QObject::connect(&FLeaveTimer, &QTimer::timeout, this, [this] {
    if (!FSlid || FSlide->underMouse()) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && FSlide->isAncestorOf(focus)) return;
    SlideIn();
  });
  QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* aNow) { FocusChanged(aNow); });
  // Watching the whole application is what lets eventFilter see keys pressed in floating panels,
  // which are windows of their own.
  qApp->installEventFilter(this);
}

TXqvDockSite::~TXqvDockSite() {
  qApp->removeEventFilter(this);
  // Done here because the QObject base destructor would disconnect only after this class's members
  // are gone, and a focus change in between would reach them.
  QObject::disconnect(qApp, nullptr, this, nullptr);
}

void TXqvDockSite::SetImages(TXqvImageList* aImages) {
  FImages = aImages;
  for (TXqvDockPanel* p : FPanels) p->FCaption->Refresh();
  RebuildBars();
}

// The name has to be unique among the site's panels: Panel finds the first match, and
// RestoreLayout refuses a layout in which a name comes twice. aSize is the width at the left and
// right edges and the height at the top and bottom; it also serves as the first slide-out size.
TXqvDockPanel* TXqvDockSite::AddPanel(const QString& aName, const QString& aCaption, int aImageIndex,
                                      Qt::DockWidgetArea aArea, int aSize) {
  auto* p = new TXqvDockPanel(this, aName, aCaption, aImageIndex);
  p->FAutoHideArea = aArea;
  p->FAutoHideSize = aSize;
  FWindow->addDockWidget(aArea, p);
  FWindow->resizeDocks({p}, {aSize}, Vertical(aArea) ? Qt::Horizontal : Qt::Vertical);
  FPanels.append(p);
  return p;
}

void TXqvDockSite::TabPanels(TXqvDockPanel* aInto, TXqvDockPanel* aPanel) { FWindow->tabifyDockWidget(aInto, aPanel); }

TXqvDockPanel* TXqvDockSite::Panel(const QString& aName) const {
  for (TXqvDockPanel* p : FPanels)
    if (p->objectName() == aName) return p;
  return nullptr;
}

// The panel itself comes first, followed by the panels tabbed with it; a floating panel stands
// alone.
QList<TXqvDockPanel*> TXqvDockSite::ContainerOf(TXqvDockPanel* aPanel) const {
  QList<TXqvDockPanel*> out{aPanel};
  if (aPanel->isFloating()) return out;
  for (QDockWidget* d : FWindow->tabifiedDockWidgets(aPanel))
    if (auto* p = dynamic_cast<TXqvDockPanel*>(d); p && !out.contains(p)) out.append(p);
  return out;
}

void TXqvDockSite::BeginUpdate() {
  if (FUpdates++ == 0) FWindow->setUpdatesEnabled(false);
}

void TXqvDockSite::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, so the counter does not go below zero.
  if (FUpdates == 0) return;
  if (--FUpdates > 0) return;
  // The bars are rebuilt after the counter reaches zero, or RebuildBars would only mark them
  // again, and before painting resumes, so the window shows just the finished state.
  if (FBarsDirty) RebuildBars();
  FWindow->setUpdatesEnabled(true);
}

void TXqvDockSite::SetPanelVisible(TXqvDockPanel* aPanel, bool aVisible) {
  if (!aPanel) return;
  aPanel->FPanelVisible = aVisible;
  // The dock widget of an auto-hidden panel must stay hidden; showing or hiding the panel means
  // adding or removing its edge button.
  if (aPanel->FAutoHide) {
    if (!aVisible && FSlid == aPanel) SlideIn();
    RebuildBars();
    return;
  }
  aPanel->setVisible(aVisible);
  if (aVisible) aPanel->raise();
}

void TXqvDockSite::LeaveAutoHide(TXqvDockPanel* aPanel) {
  if (!aPanel->FAutoHide) return;
  // Slides in first, while the content still belongs to the slide window; setWidget then takes it
  // back into the dock widget.
  if (FSlid == aPanel) SlideIn();
  aPanel->FAutoHide = false;
  if (aPanel->FContent) aPanel->setWidget(aPanel->FContent);
  aPanel->FCaption->Refresh();
  aPanel->setVisible(aPanel->FPanelVisible);
}

void TXqvDockSite::EnterAutoHide(TXqvDockPanel* aPanel, Qt::DockWidgetArea aArea, int aGroup) {
  if (aPanel->FAutoHide) return;
  // Maximizing ends first, so that the panels it had hidden are back in the layout before this one
  // leaves.
  if (FMaximized) ToggleMaximized(FMaximized);
  // Docked again first, since only a docked panel has a place in the layout to return to.
  if (aPanel->isFloating()) aPanel->setFloating(false);
  // The size it had docked is the size it slides out with.
  if (aPanel->isVisible() && aPanel->width() > 0 && aPanel->height() > 0)
    aPanel->FAutoHideSize = Vertical(aArea) ? aPanel->width() : aPanel->height();
  aPanel->FAutoHide = true;
  aPanel->FAutoHideArea = aArea;
  aPanel->FAutoHideGroup = aGroup;
  // Keeps the counter at or above every group in use. After a layout with group 7 is restored, the
  // next SetAutoHide takes 8 and does not mix with it.
  FNextGroup = std::max(FNextGroup, aGroup);
  // The panel keeps its place in the window's layout while it is hidden,
  // so the pin puts it back where it was.
  aPanel->hide();
  if (aPanel->FContent) {
    aPanel->FContent->hide();
    aPanel->FContent->setParent(FSlide);
  }
}

void TXqvDockSite::SetAutoHide(TXqvDockPanel* aPanel, bool aAutoHide) {
  if (!aPanel || aPanel->FAutoHide == aAutoHide) return;
  TXqvDockUpdate update(*this);
  if (aAutoHide) {
    Qt::DockWidgetArea area = FWindow->dockWidgetArea(aPanel);
    // A panel without an area in the window goes to the edge it was last given.
    if (area == Qt::NoDockWidgetArea) area = aPanel->FAutoHideArea;
    const int group = ++FNextGroup;
    // The panels tabbed together get one group number, by which the pin later brings back all of
    // them, whichever of them it is pressed on.
    for (TXqvDockPanel* p : ContainerOf(aPanel)) EnterAutoHide(p, area, group);
  } else {
    const int group = aPanel->FAutoHideGroup;
    for (TXqvDockPanel* p : FPanels)
      if (p->FAutoHide && p->FAutoHideGroup == group) LeaveAutoHide(p);
    aPanel->raise();
  }
  FBarsDirty = true;
}

void TXqvDockSite::ToggleFloating(TXqvDockPanel* aPanel) {
  if (!aPanel || aPanel->FAutoHide) return;
  // Only the way out is barred: a panel that already floats can still be docked when floating is
  // not allowed.
  if (!aPanel->isFloating() && !aPanel->AllowFloating()) return;
  aPanel->setFloating(!aPanel->isFloating());
  if (aPanel->isFloating()) aPanel->show();
}

// Pressed on the maximized panel it only restores the others; pressed on a second panel it first
// restores those and then maximizes the second. With null it just ends any maximizing.
void TXqvDockSite::ToggleMaximized(TXqvDockPanel* aPanel) {
  if (FMaximized) {
    TXqvDockPanel* was = FMaximized;
    // Cleared before the others are shown and the caption is refreshed, as Refresh asks
    // IsMaximized for its icon.
    FMaximized = nullptr;
    for (TXqvDockPanel* p : FSteppedAside)
      if (p->FPanelVisible && !p->FAutoHide) p->show();
    FSteppedAside.clear();
    was->FCaption->Refresh();
    if (was == aPanel) return;
  }
  if (!aPanel || !aPanel->IsDocked()) return;
  const Qt::DockWidgetArea area = aPanel->DockArea();
  const QList<TXqvDockPanel*> mine = ContainerOf(aPanel);
  for (TXqvDockPanel* p : FPanels) {
    // Only visible docked panels in the same area step aside. Those already hidden are not listed,
    // so restoring does not open a panel that was closed before.
    if (mine.contains(p) || p->FAutoHide || p->isFloating() || p->isHidden() || p->DockArea() != area) continue;
    FSteppedAside.append(p);
    p->hide();
  }
  FMaximized = aPanel;
  aPanel->FCaption->Refresh();
}

// Returns the bar of an edge and creates it, hidden, on first use; the cast is needed because
// const callers such as PanelParent may be the first to ask. Qt's saveState also tells tool bars
// apart by object name, so the name has to stay the same between sessions.
QToolBar* TXqvDockSite::AutoHideBar(Qt::DockWidgetArea aArea) const {
  const QString name = QStringLiteral("AutoHideBar") + AreaName(aArea);
  for (QToolBar* b : FBars)
    if (b->objectName() == name) return b;
  auto* self = const_cast<TXqvDockSite*>(this);
  auto* bar = new QToolBar(FWindow);
  bar->setObjectName(name);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  // Keeps the bar out of the window's menu of tool bars, since RebuildBars alone decides whether
  // it shows.
  bar->toggleViewAction()->setVisible(false);
  bar->setOrientation(Vertical(aArea) ? Qt::Vertical : Qt::Horizontal);
  FWindow->addToolBar(BarArea(aArea), bar);
  bar->hide();
  self->FBars.append(bar);
  return bar;
}

QList<QToolButton*> TXqvDockSite::AutoHideButtons(Qt::DockWidgetArea aArea) const {
  QList<QToolButton*> out;
  for (QToolBar* b : FBars)
    if (FWindow->toolBarArea(b) == BarArea(aArea) && b->objectName() == QStringLiteral("AutoHideBar") + AreaName(aArea))
      for (QObject* c : b->children())
        if (auto* t = dynamic_cast<TAutoHideButton*>(c)) out.append(t);
  return out;
}

void TXqvDockSite::RebuildBars() {
  if (FUpdates > 0) {
    FBarsDirty = true;
    return;
  }
  FBarsDirty = false;
  for (Qt::DockWidgetArea area :
       {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea}) {
    QList<TXqvDockPanel*> shown;
    for (TXqvDockPanel* p : FPanels)
      if (p->FAutoHide && p->FPanelVisible && p->FAutoHideArea == area) shown.append(p);
    const bool exists = std::any_of(FBars.begin(), FBars.end(), [&](QToolBar* b) {
      return b->objectName() == QStringLiteral("AutoHideBar") + AreaName(area);
    });
    // An edge that never had a bar gets none for an empty list; an existing one goes on, so that
    // its old buttons are removed and it is hidden.
    if (shown.isEmpty() && !exists) continue;
    QToolBar* bar = AutoHideBar(area);
    for (QToolButton* b : AutoHideButtons(area)) delete b;
    bar->clear();
    // Panels of one container stand together.
    std::stable_sort(shown.begin(), shown.end(), [&](TXqvDockPanel* a, TXqvDockPanel* b) {
      // A panel sorts by the lowest position in FPanels among its tab container. With A, B, C in
      // that order and A tabbed with C, the values are 0, 1, 0, and the stable sort gives A, C, B.
      auto groupOf = [&](TXqvDockPanel* p) {
        int first = static_cast<int>(FPanels.indexOf(p));
        for (QDockWidget* d : FWindow->tabifiedDockWidgets(p))
          if (auto* q = dynamic_cast<TXqvDockPanel*>(d)) first = std::min(first, static_cast<int>(FPanels.indexOf(q)));
        return first;
      };
      return groupOf(a) < groupOf(b);
    });
    for (TXqvDockPanel* p : shown) {
      auto* b = new TAutoHideButton(p, area, bar);
      QObject::connect(b, &QToolButton::clicked, this, [this, p] {
        // The button of the panel that is out slides it in again; the button of another one
        // replaces it.
        if (FSlid == p)
          SlideIn();
        else
          SlideOut(p);
      });
      bar->addWidget(b);
    }
    bar->setVisible(!shown.isEmpty());
  }
}

QRect TXqvDockSite::SlideGeometry(TXqvDockPanel* aPanel) const {
  // Over the central area and the docked panels, from the panel's edge.
  QRect area = FWindow->centralWidget() ? FWindow->centralWidget()->geometry() : FWindow->rect();
  for (TXqvDockPanel* p : FPanels)
    if (!p->FAutoHide && !p->isFloating() && p->isVisible()) area = area.united(p->geometry());
  const int limit = Vertical(aPanel->FAutoHideArea) ? area.width() * 7 / 10 : area.height() * 7 / 10;
  // At most 70 percent of the area but at least 40 pixels, the minimum winning in a tiny window.
  // In an area 1000 wide a stored 900 becomes 700 and a stored 10 becomes 40.
  const int size = std::max(40, std::min(aPanel->FAutoHideSize, limit));
  switch (aPanel->FAutoHideArea) {
    case Qt::LeftDockWidgetArea:
      return QRect(area.left(), area.top(), size, area.height());
    case Qt::TopDockWidgetArea:
      return QRect(area.left(), area.top(), area.width(), size);
    case Qt::BottomDockWidgetArea:
      // QRect::bottom and right are the last pixel inside, hence the + 1: an area from 0 to 999
      // with a size of 300 starts at 700.
      return QRect(area.left(), area.bottom() - size + 1, area.width(), size);
    default:
      return QRect(area.right() - size + 1, area.top(), size, area.height());
  }
}

void TXqvDockSite::SlideOut(TXqvDockPanel* aPanel, bool aFocus) {
  if (!aPanel || !aPanel->FAutoHide) return;
  if (FSlid && FSlid != aPanel) SlideIn();
  // For a panel that is already out only the geometry and, if asked, the focus are renewed;
  // caption and content stay.
  if (FSlid != aPanel) {
    FSlid = aPanel;
    DropSlideCaption();
    FSlideCaption = new TXqvDockCaption(aPanel, true, FSlide);
    FSlideLayout->addWidget(FSlideCaption);
    if (aPanel->FContent) {
      // Contents shown earlier stay in this layout but are hidden and take no room. Adding one
      // again moves it to the end, below the new caption.
      FSlideLayout->addWidget(aPanel->FContent);
      aPanel->FContent->show();
    }
  }
  const QRect to = SlideGeometry(aPanel);
  FSlide->raise();
  FSlide->show();
  if (AnimationMs > 0) {
    // The slide starts as a strip one pixel thick at the panel's edge and grows to its full size,
    // so the opposite side is the one that moves.
    QRect from = to;
    switch (aPanel->FAutoHideArea) {
      case Qt::LeftDockWidgetArea:
        from.setWidth(1);
        break;
      case Qt::TopDockWidgetArea:
        from.setHeight(1);
        break;
      case Qt::BottomDockWidgetArea:
        from.setTop(to.bottom());
        break;
      default:
        from.setLeft(to.right());
        break;
    }
    auto* a = new QPropertyAnimation(FSlide, "geometry", FSlide);
    a->setDuration(AnimationMs);
    a->setStartValue(from);
    a->setEndValue(to);
    // The animation is a child of FSlide, where SlideIn finds it to stop it, and it deletes itself
    // once stopped.
    a->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    FSlide->setGeometry(to);
  }
  if (aFocus) {
    // The first control of the content that takes the focus.
    QWidget* target = aPanel->FContent ? aPanel->FContent.data() : static_cast<QWidget*>(FSlide);
    if (target->focusPolicy() == Qt::NoFocus)
      for (QWidget* c : target->findChildren<QWidget*>())
        if ((c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(target)) {
          target = c;
          break;
        }
    target->setFocus();
    // Called directly as well, since the focus change may not occur, for instance when the control
    // already has the focus.
    SetActive(aPanel);
  }
}

void TXqvDockSite::DropSlideCaption() {
  // Later: its own pin or close button may be what asked for this.
  if (!FSlideCaption) return;
  FSlideCaption->hide();
  FSlideLayout->removeWidget(FSlideCaption);
  FSlideCaption->deleteLater();
  FSlideCaption = nullptr;
}

void TXqvDockSite::SlideIn() {
  // A pending leave timer would otherwise fire for the next panel that slides out.
  FLeaveTimer.stop();
  if (!FSlid) return;
  // Hiding moves the focus, which asks for this again: done first.
  TXqvDockPanel* was = FSlid;
  FSlid = nullptr;
  for (auto* a : FSlide->findChildren<QPropertyAnimation*>()) a->stop();
  FSlide->hide();
  // The content stays a child of the slide window, ready for the next SlideOut or for
  // LeaveAutoHide.
  if (was->FContent) was->FContent->hide();
  DropSlideCaption();
}

// Needed for auto-hidden contents: their parent chain leads to the slide window and not to their
// panel.
TXqvDockPanel* TXqvDockSite::PanelOfContent(const QWidget* aWidget) const {
  for (TXqvDockPanel* p : FPanels)
    if (QWidget* c = p->FContent; c && aWidget && (c == aWidget || c->isAncestorOf(aWidget))) return p;
  return nullptr;
}

TXqvDockPanel* XqvDockPanelOf(const QWidget* aWidget) {
  for (const QWidget* w = aWidget; w; w = w->parentWidget())
    if (auto* p = dynamic_cast<const TXqvDockPanel*>(w)) return const_cast<TXqvDockPanel*>(p);
  if (!aWidget) return nullptr;
  // The site is a child object of its main window, so the window's children lead to it when no
  // panel is among the widget's parents.
  for (QObject* o : aWidget->window()->children())
    if (auto* site = dynamic_cast<TXqvDockSite*>(o))
      if (TXqvDockPanel* p = site->PanelOfContent(aWidget)) return p;
  return nullptr;
}

TXqvDockPanel* TXqvDockSite::PanelOf(QWidget* aWidget) const {
  for (QWidget* w = aWidget; w; w = w->parentWidget()) {
    // The slide window stands for whichever panel is out at the moment. A panel of another site is
    // passed over and the climb goes on.
    if (w == FSlide) return FSlid;
    if (auto* p = dynamic_cast<TXqvDockPanel*>(w); p && p->FSite == this) return p;
  }
  return nullptr;
}

void TXqvDockSite::FocusChanged(QWidget* aNow) {
  // No focus widget at all, as when another application comes to the front, leaves both the slide
  // window and the active panel as they are.
  if (!aNow) return;
  if (FSlid && !FSlide->isAncestorOf(aNow)) SlideIn();
  if (TXqvDockPanel* p = PanelOf(aNow)) SetActive(p);
}

void TXqvDockSite::SetActive(TXqvDockPanel* aPanel) {
  if (FActive == aPanel) return;
  // Set before the handler runs, so a handler that asks for the active panel gets the new one, and
  // a nested call with the same panel ends above.
  FActive = aPanel;
  if (OnActivePanelChanged) OnActivePanelChanged(aPanel);
}

void TXqvDockSite::SetActivePanel(TXqvDockPanel* aPanel) {
  if (!aPanel) {
    SetActive(nullptr);
    return;
  }
  if (!aPanel->FPanelVisible) SetPanelVisible(aPanel, true);
  if (aPanel->FAutoHide) {
    SlideOut(aPanel, true);
  } else {
    aPanel->show();
    aPanel->raise();
    if (QWidget* c = aPanel->FContent) c->setFocus();
  }
  // Covers content that is missing or did not take the focus; after a focus change that already
  // set the panel this does nothing.
  SetActive(aPanel);
}

bool TXqvDockSite::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == FSlide) {
    if (aEvent->type() == QEvent::Leave && FSlid)
      FLeaveTimer.start(LeaveDelayMs);
    else if (aEvent->type() == QEvent::Enter)
      FLeaveTimer.stop();
    return false;
  }
  if (aEvent->type() == QEvent::KeyPress && OnFloatingKeyPress && aWatched->isWidgetType()) {
    // A key that nobody takes travels up to the parents: once per key.
    auto* w = static_cast<QWidget*>(aWatched);
    // Qt passes the same event object up to the parents, so a key ignored by an edit field comes
    // again for the panel around it. The pointer alone would not do, as a later event may get the
    // same address; only an ancestor of the last target counts as a repeat.
    if (aEvent == FLastKey && FLastKeyTarget && w != FLastKeyTarget && w->isAncestorOf(FLastKeyTarget)) return false;
    FLastKey = aEvent;
    FLastKeyTarget = w;
    // A floating panel is its own window, so a key pressed in a docked panel ends up with the main
    // window and is not reported.
    auto* p = dynamic_cast<TXqvDockPanel*>(w->window());
    if (p && p->FSite == this && p->isFloating()) OnFloatingKeyPress(*static_cast<QKeyEvent*>(aEvent));
  }
  return false;
}

// --- layout -------------------------------------------------------------------

QByteArray TXqvDockSite::SaveLayout() {
  // The layout under a maximised panel is saved; the panel stays maximised.
  TXqvDockPanel* maximized = FMaximized;
  if (maximized) ToggleMaximized(maximized);
  QByteArray payload;
  {
    QDataStream s(&payload, QIODevice::WriteOnly);
    // A fixed stream version keeps the layout readable when the program runs with a newer Qt;
    // ParseLayout has to set the same one.
    s.setVersion(QDataStream::Qt_6_4);
    s << FWindow->saveState(kQtStateVersion);
    s << quint32(FPanels.size());
    for (TXqvDockPanel* p : FPanels) {
      qint32 size = p->FAutoHideSize;
      // A panel that is docked and visible gives its present size; for the others the widget's
      // size says nothing useful, so the remembered one is written.
      if (!p->FAutoHide && !p->isFloating() && p->isVisible())
        size = Vertical(p->DockArea()) ? p->width() : p->height();
      // ParseLayout reads these five values in the same order and with the same types; a change
      // here needs a new kFormat.
      s << p->objectName() << p->FAutoHide << p->FPanelVisible << size << qint32(p->FAutoHide ? p->FAutoHideGroup : 0);
    }
  }
  QByteArray out(kMagic, sizeof(kMagic) - 1);
  out.append(char(kFormat));
  out.append(payload);
  QByteArray sum;
  QDataStream(&sum, QIODevice::WriteOnly) << quint32(qChecksum(out));
  if (maximized) ToggleMaximized(maximized);
  return out + sum;
}

bool TXqvDockSite::ParseLayout(const QByteArray& aLayout, QByteArray& aQtState, QList<TPanelState>& aPanels) {
  // The magic text has 7 characters, so with the format byte the head is 8 bytes and the shortest
  // input that gets past the size check is 12.
  const qsizetype head = qsizetype(sizeof(kMagic) - 1) + 1;
  if (aLayout.size() < head + 4 || !aLayout.startsWith(kMagic) || quint8(aLayout[head - 1]) != kFormat) return false;
  const QByteArray body = aLayout.left(aLayout.size() - 4);
  quint32 sum = 0;
  QDataStream(aLayout.right(4)) >> sum;
  if (sum != quint32(qChecksum(body))) return false;
  QDataStream s(body.mid(head));
  s.setVersion(QDataStream::Qt_6_4);
  quint32 count = 0;
  s >> aQtState >> count;
  // The limit on the count keeps a damaged number from driving a long loop.
  if (s.status() != QDataStream::Ok || aQtState.isEmpty() || count > 10000) return false;
  for (quint32 i = 0; i < count; ++i) {
    TPanelState p;
    s >> p.Name >> p.AutoHide >> p.Visible >> p.Size >> p.Group;
    if (s.status() != QDataStream::Ok || p.Name.isEmpty()) return false;
    // Entries are added as they are read, so after a false result aPanels may hold some of them
    // and is not to be used.
    aPanels.append(p);
  }
  // Bytes left over after the last record make the layout invalid too.
  return s.atEnd();
}

void TXqvDockSite::ApplyStates(const QList<TPanelState>& aPanels) {
  for (const TPanelState& st : aPanels) {
    // Not checked for null: the names were compared with the panels by RestoreLayout or come from
    // its own snapshot.
    TXqvDockPanel* p = Panel(st.Name);
    p->FPanelVisible = st.Visible;
    if (st.Size > 0) p->FAutoHideSize = st.Size;
    if (st.AutoHide) {
      Qt::DockWidgetArea area = FWindow->dockWidgetArea(p);
      EnterAutoHide(p, area == Qt::NoDockWidgetArea ? p->FAutoHideArea : area, st.Group);
      // Set again because EnterAutoHide replaces the size with the panel's current one if the
      // panel is visible.
      p->FAutoHideSize = st.Size > 0 ? st.Size : p->FAutoHideSize;
    } else {
      p->setVisible(st.Visible);
    }
    p->FCaption->Refresh();
  }
  FBarsDirty = true;
}

bool TXqvDockSite::RestoreLayout(const QByteArray& aLayout) {
  QByteArray qtState;
  QList<TPanelState> states;
  if (!ParseLayout(aLayout, qtState, states)) return false;
  // Exactly the site's panels, each once: a layout that names a panel the
  // site lacks, or leaves one of its panels without a place, is refused.
  QSet<QString> names;
  for (const TPanelState& st : states) {
    if (!Panel(st.Name) || names.contains(st.Name)) return false;
    names.insert(st.Name);
  }
  if (names.size() != FPanels.size()) return false;

  // Taken before anything changes, as the way back if Qt refuses the window state.
  const QByteArray before = SaveLayout();
  TXqvDockUpdate update(*this);
  SlideIn();
  // All contents go back into their dock widgets first, so that Qt places complete panels and
  // ApplyStates can auto-hide from a docked state; EnterAutoHide does nothing for a panel that is
  // already hidden at the edge.
  for (TXqvDockPanel* p : FPanels) LeaveAutoHide(p);
  if (!FWindow->restoreState(qtState, kQtStateVersion)) {
    QByteArray oldQt;
    QList<TPanelState> oldStates;
    ParseLayout(before, oldQt, oldStates);
    FWindow->restoreState(oldQt, kQtStateVersion);
    // Brings back the auto-hidden panels, their groups and sizes, which Qt's own state does not
    // contain.
    ApplyStates(oldStates);
    return false;
  }
  ApplyStates(states);
  return true;
}
