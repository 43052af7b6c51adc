/*
 * Gives dialogs and main windows a shared life cycle: a remembered placement, show and hide
 * events, broadcast messages and a lock layer. The window base creates a TXqvFormManager in its
 * constructor, which enters itself and its window in a process-wide registry and leaves it when
 * destroyed. A show that does not come from the window system runs Form_OnShow, which restores the
 * placement before the window's own show code runs. Closing goes through Form_OnCloseQuery, which
 * may refuse, and otherwise saves the placement before the hide event; the destructor saves as a
 * last chance.
 */
#include "Xqv.Forms.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Application.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Settings.h"

// --- The live windows ----------------------------------------------------------

namespace {

// Plain pointers that own nothing: Form_Create adds to both lists, and the manager's destructor
// must remove the same entries, or a broadcast would reach a window that is gone.
struct TFormRegistry {
  std::vector<TXqvFormManager*> Managers;
  std::vector<IXqvFormManagerHost*> Hosts;
};

// Created on first use and never deleted, so a manager destroyed during program exit can still
// take itself out of the lists.
TFormRegistry& Registry() {
  static TFormRegistry* r = new TFormRegistry();  // lives to the very end
  return *r;
}

// The broadcast utilities reach the open windows through this source.
void InstallBroadcastFormSource() {
  // Each new window calls this, but the source is installed once. It reads the registry whenever
  // it is asked, so windows created later are included.
  static std::once_flag once;
  std::call_once(once, [] {
    SetBroadcastFormSource([] {
      QList<IXqvBroadcastReceiver*> forms;
      for (IXqvFormManagerHost* host : Registry().Hosts) forms.append(host->ManagedReceiver());
      return forms;
    });
  });
}

// a × b ÷ c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  // A zero divisor gives -1. The product is taken in 64 bits, so large factors do not overflow
  // before the division.
  if (c == 0) return -1;
  const qint64 p = qint64(a) * b;
  qint64 q = p / c;
  const qint64 r = p % c;
  // The direction comes from the signs of p and c, because q may already be 0 and have no sign.
  // For 5 × 1 ÷ 2, q is 2 and r is 1, which gives 3; for -1 × 1 ÷ 2, q is 0 and r is -1, which
  // gives -1.
  if (2 * std::llabs(r) >= std::llabs(qint64(c))) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return int(q);
}

// The point decides first, then the widget's current screen, then the primary one. The result can
// be null when there is no screen, and PixelsPerInch then answers 96.
QScreen* ScreenAt(const QPoint& aPoint, const QWidget* aWidget) {
  if (QScreen* s = QGuiApplication::screenAt(aPoint)) return s;
  if (aWidget && aWidget->screen()) return aWidget->screen();
  return QGuiApplication::primaryScreen();
}

int PixelsPerInch(const QScreen* aScreen) { return aScreen ? qRound(aScreen->logicalDotsPerInch()) : 96; }

// The window's bounds as the placement keeps them: the outer position and
// the content size; the size it returns to when it is maximized or minimized.
QRect PlacementBounds(const QWidget& aWidget) {
  // In these states the current size is that of the screen or the taskbar entry, so the normal
  // geometry is used; if Qt has none yet, the current bounds have to do.
  if (aWidget.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
    const QRect normal = aWidget.normalGeometry();
    if (normal.isValid()) return normal;
  }
  return QRect(aWidget.pos(), aWidget.size());
}

}  // namespace

// --- Lock overlay ----------------------------------------------------------------

// A semi-opaque layer over the whole window: it takes the mouse but neither
// the focus nor keys, and follows the window's size.
class TXqvLockOverlay : public QWidget {
 public:
  // The window is the parent, so Qt deletes the overlay with it. The event filter is how the
  // overlay learns of the window's size changes, since a child is not resized along with its
  // parent by itself.
  explicit TXqvLockOverlay(QWidget* aWindow) : QWidget(aWindow) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("xqvLockOverlay"));
    aWindow->installEventFilter(this);
    hide();
  }
  // TColor holds red in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The alpha
  // of 128 lets the window show through at about half strength. The geometry is set here because
  // the filter ignores size changes while the overlay is hidden.
  void Activate(TColor aColor) {
    const TColor rgb = XqvColorToRGB(aColor);
    FColor = QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF), 128);
    setGeometry(parentWidget()->rect());
    show();
    raise();
  }

 protected:
  // Raising again after a new child or a layout request keeps widgets added during a lock from
  // covering the overlay. It returns false so that the window still handles the event itself.
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
    if (aWatched == parentWidget() && isVisible()) {
      if (aEvent->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
      if (aEvent->type() == QEvent::ChildAdded || aEvent->type() == QEvent::LayoutRequest) raise();
    }
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), FColor);
  }

 private:
  QColor FColor;
};

// --- TXqvFormManager ---------------------------------------------------------------

TXqvComponentSettings::TXqvComponentSettings()
    : FSvcSettings(xqv::di::GlobalContainer().TryResolve<IXqvServiceSettings>()) {}

// The object name is put before the key with nothing between: a window named "Find" keeps "Dpi"
// under "FindDpi". It is read at each call, so a name set after the base constructor still counts,
// and changing a window's name leaves its stored values behind.
QString TXqvComponentSettings::Key(const QString& aKey) const {
  return (FComponent ? FComponent->objectName() : QString()) + aKey;
}

// Without a settings service this and the other getters return the caller's default, and the
// setters below do nothing, so windows work without stored settings.
bool TXqvComponentSettings::GetBool(const QString& aKey, bool aDefaultValue) const {
  return FSvcSettings ? FSvcSettings->GetSettingValueAsBool(QLatin1String(XqvFormsSection), Key(aKey), aDefaultValue)
                      : aDefaultValue;
}
double TXqvComponentSettings::GetFloat(const QString& aKey, double aDefaultValue) const {
  return FSvcSettings ? FSvcSettings->GetSettingValueAsFloat(QLatin1String(XqvFormsSection), Key(aKey), aDefaultValue)
                      : aDefaultValue;
}
int TXqvComponentSettings::GetInteger(const QString& aKey, int aDefaultValue) const {
  return FSvcSettings
             ? FSvcSettings->GetSettingValueAsInteger(QLatin1String(XqvFormsSection), Key(aKey), aDefaultValue)
             : aDefaultValue;
}
QStringList TXqvComponentSettings::GetList(const QString& aKey, const QStringList& aDefaultValue) const {
  return FSvcSettings ? FSvcSettings->GetSettingValueAsList(QLatin1String(XqvFormsSection), Key(aKey), aDefaultValue)
                      : aDefaultValue;
}
QString TXqvComponentSettings::GetString(const QString& aKey, const QString& aDefaultValue) const {
  return FSvcSettings
             ? FSvcSettings->GetSettingValueAsString(QLatin1String(XqvFormsSection), Key(aKey), aDefaultValue)
             : aDefaultValue;
}
void TXqvComponentSettings::Set(const QString& aKey, bool aValue) const {
  if (FSvcSettings) FSvcSettings->SetSettingValue(QLatin1String(XqvFormsSection), Key(aKey), aValue);
}
void TXqvComponentSettings::Set(const QString& aKey, double aValue) const {
  if (FSvcSettings) FSvcSettings->SetSettingValue(QLatin1String(XqvFormsSection), Key(aKey), aValue);
}
void TXqvComponentSettings::Set(const QString& aKey, int aValue) const {
  if (FSvcSettings) FSvcSettings->SetSettingValue(QLatin1String(XqvFormsSection), Key(aKey), aValue);
}
void TXqvComponentSettings::Set(const QString& aKey, const QStringList& aValue) const {
  if (FSvcSettings) FSvcSettings->SetSettingValue(QLatin1String(XqvFormsSection), Key(aKey), aValue);
}
void TXqvComponentSettings::Set(const QString& aKey, const QString& aValue) const {
  if (FSvcSettings) FSvcSettings->SetSettingValue(QLatin1String(XqvFormsSection), Key(aKey), aValue);
}
void TXqvComponentSettings::Set(const QString& aKey, const QVariant& aValue) const {
  if (FSvcSettings) FSvcSettings->SetSettingValue(QLatin1String(XqvFormsSection), Key(aKey), aValue);
}

// --- TXqvFormManager ---------------------------------------------------------------

TXqvFormManager::TXqvFormManager() = default;

// Erasing by value is harmless when an entry is not there, so a manager that never got a form can
// be destroyed too.
TXqvFormManager::~TXqvFormManager() {
  TFormRegistry& r = Registry();
  r.Managers.erase(std::remove(r.Managers.begin(), r.Managers.end(), this), r.Managers.end());
  r.Hosts.erase(std::remove(r.Hosts.begin(), r.Hosts.end(), FHost), r.Hosts.end());
}

// Runs inside the TXqvFormBase constructor, where virtual calls do not yet reach a derived class.
// Keep work that needs the finished window out of here; it belongs in the show steps.
void TXqvFormManager::Form_Create(IXqvFormManagerHost* aForm) {
  InstallBroadcastFormSource();
  FHost = aForm;
  FManagedForm = aForm->ManagedWidget();
  FSettings.SetComponent(FManagedForm.data());
  FLockFormCount = 0;
  FNbTimeShown = 0;
  FPositionSettingsSaved = false;
  Registry().Managers.push_back(this);
  Registry().Hosts.push_back(aForm);
}

bool TXqvFormManager::Form_GetFormSettingValueAsBool(const QString& aKey, bool aDefaultValue) {
  return FSettings.GetBool(aKey, aDefaultValue);
}
double TXqvFormManager::Form_GetFormSettingValueAsFloat(const QString& aKey, double aDefaultValue) {
  return FSettings.GetFloat(aKey, aDefaultValue);
}
int TXqvFormManager::Form_GetFormSettingValueAsInteger(const QString& aKey, int aDefaultValue) {
  return FSettings.GetInteger(aKey, aDefaultValue);
}
QStringList TXqvFormManager::Form_GetFormSettingValueAsList(const QString& aKey, const QStringList& aDefaultValue) {
  return FSettings.GetList(aKey, aDefaultValue);
}
QString TXqvFormManager::Form_GetFormSettingValueAsString(const QString& aKey, const QString& aDefaultValue) {
  return FSettings.GetString(aKey, aDefaultValue);
}
void TXqvFormManager::Form_SetFormSettingValue(const QString& aKey, bool aValue) { FSettings.Set(aKey, aValue); }
void TXqvFormManager::Form_SetFormSettingValue(const QString& aKey, double aValue) { FSettings.Set(aKey, aValue); }
void TXqvFormManager::Form_SetFormSettingValue(const QString& aKey, int aValue) { FSettings.Set(aKey, aValue); }
void TXqvFormManager::Form_SetFormSettingValue(const QString& aKey, const QStringList& aValue) {
  FSettings.Set(aKey, aValue);
}
void TXqvFormManager::Form_SetFormSettingValue(const QString& aKey, const QString& aValue) {
  FSettings.Set(aKey, aValue);
}
void TXqvFormManager::Form_SetFormSettingValue(const QString& aKey, const QVariant& aValue) {
  FSettings.Set(aKey, aValue);
}

// SavePositionSettings always writes a positive "Dpi", so this value doubles as the mark that a
// placement was stored.
bool TXqvFormManager::HasPositionSettings() { return Form_GetFormSettingValueAsInteger(QStringLiteral("Dpi"), 0) > 0; }

void TXqvFormManager::Form_OnShow() {
  QWidget* w = Widget();
  if (!w || !FHost) return;
  // Counted before anything else, so 1 means the first show in the steps below, and
  // SavePositionSettings can tell a window that was shown from one that never was.
  ++FNbTimeShown;
  if (FNbTimeShown == 1 && !HasPositionSettings() && !qobject_cast<QDialog*>(w)) {
    // Centred over the owner window (dialogs are centred by Qt itself).
    const QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    const QRect area = owner ? owner->frameGeometry()
                             : (w->screen() ? w->screen()->availableGeometry() : QRect(0, 0, 1024, 768));
    // On an area of 1920 × 1080 at the origin Qt's centre is (959, 539), so a window of 800 × 600
    // goes to (559, 239).
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
  }
  // The placement comes first, so the show handlers already see the final size. CM_AfterShow is
  // posted last and arrives at HandleBroadcastMessage, which calls OnAfterShow.
  XqvGuarded(QStringLiteral("TXqvFormManager.RestorePositionSettings"), [this] { RestorePositionSettings(); });
  XqvGuarded(QStringLiteral("TXqvFormManager.Form_OnShow"), [this] { FHost->DoFormShow(); });
  XqvGuarded(QStringLiteral("TXqvFormManager.OnFormShow"), [this] { FHost->FireFormShow(); });
  BroadcastPostMessage(CM_FormShown, 0, 0, FHost->ManagedReceiver(), nullptr);
  XqvPostMessage(w, CM_AfterShow);
}

bool TXqvFormManager::Form_OnCloseQuery() {
  if (!FHost) return true;
  // Stays true when DoFormCloseQuery throws, so a failing handler cannot keep the window open for
  // good. A refusal returns before the save and the hide event.
  bool canClose = true;
  try {
    canClose = FHost->DoFormCloseQuery();
  } catch (...) {
    XqvHandleApplicationException(QStringLiteral("TXqvFormManager.Form_OnCloseQuery"));
  }
  if (!canClose) return false;
  XqvGuarded(QStringLiteral("TXqvFormManager.SavePositionSettings"), [this] { SavePositionSettings(); });
  XqvGuarded(QStringLiteral("TXqvFormManager.OnFormHide"), [this] { FHost->FireFormHide(); });
  return true;
}

// Called from the window's destructor for windows that go without being closed; after a normal
// close the saved flag makes it do nothing.
void TXqvFormManager::Form_OnDestroy() {
  XqvGuarded(QStringLiteral("TXqvFormManager.Form_OnDestroy"), [this] { SavePositionSettings(); });
}

void TXqvFormManager::RestorePositionSettings() {
  // Cleared on each show, so that the next close writes the placement again.
  FPositionSettingsSaved = false;
  QWidget* w = Widget();
  if (!w) return;
  try {
    const int dpi = Form_GetFormSettingValueAsInteger(QStringLiteral("Dpi"), 0);
    if (dpi > 0) {
      const int left = Form_GetFormSettingValueAsInteger(QStringLiteral("Left"), w->x());
      const int top = Form_GetFormSettingValueAsInteger(QStringLiteral("Top"), w->y());
      const int storedWidth = Form_GetFormSettingValueAsInteger(QStringLiteral("Width"), w->width());
      const int storedHeight = Form_GetFormSettingValueAsInteger(QStringLiteral("Height"), w->height());
      // The screen the window comes to lie on gives the scale.
      const QScreen* screen = ScreenAt(QPoint(left + storedWidth / 2, top + storedHeight / 2), w);
      // Only the size is scaled; the position is used as stored. A width of 800 stored at 96
      // becomes 1000 on a screen of 120 dpi (ratio 1.25). On 144 dpi, 801 gives 1201.5 and so
      // 1202, while 803 gives 1204.5 and so 1204.
      const double ratio = double(PixelsPerInch(screen)) / double(dpi);
      // Halves to even, as the stored sizes were rounded the other way.
      const int width = int(std::nearbyint(storedWidth * ratio));
      const int height = int(std::nearbyint(storedHeight * ratio));
      w->resize(width, height);
      w->move(left, top);
      // Applied after the size and position, so that a maximized window has the stored bounds to
      // return to.
      const int state = Form_GetFormSettingValueAsInteger(QStringLiteral("State"), 0);
      if (state == 2) {
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
      } else if (state == 0) {
        w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
      }
      // 1 (minimized) is never restored.
    }
    // Runs without a stored placement as well, and catches one stored for a screen that is no
    // longer connected.
    EnsureOnScreen();
  } catch (...) {
    // The window stays where it was.
  }
}

// A window stays put if one single screen shows more than 100 pixels of it both ways; parts on
// several screens are not added up. With 80 pixels left at the edge it is centred on the primary
// screen, with 150 × 300 it stays.
void TXqvFormManager::EnsureOnScreen() {
  QWidget* w = Widget();
  if (!w) return;
  const QRect bounds = w->frameGeometry();
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect overlap = bounds.intersected(s->geometry());
    if (overlap.width() > 100 && overlap.height() > 100) return;
  }
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return;
  const QRect area = primary->geometry();
  // Halves toward zero.
  w->move(area.x() + (area.width() - bounds.width()) / 2, area.y() + (area.height() - bounds.height()) / 2);
}

void TXqvFormManager::SavePositionSettings() {
  // One placement is written per show: closing sets the flag, and the save from the destructor
  // then returns here.
  if (FPositionSettingsSaved) return;
  QWidget* w = Widget();
  // A window never shown has no placement of its own to keep.
  IXqvServiceSettings* settings = FSettings.Service();
  if (!w || !settings || FNbTimeShown == 0) return;
  // After a reset of the windows' placements in this run nothing is written,
  // so the emptied section stays empty.
  if (const auto options = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>())
    if (options->GetResetStatus() & rsFormsDocksToolbars) return;
  const QRect bounds = PlacementBounds(*w);
  const int ppi = PixelsPerInch(ScreenAt(w->frameGeometry().center(), w));
  // Minimized is tested first, so a window that is both minimized and maximized is stored as 1 and
  // gets neither state back. Full screen is stored as 2 and returns maximized.
  int state = 0;
  if (w->windowState() & Qt::WindowMinimized) state = 1;
  else if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) state = 2;
  settings->BeginUpdate();
  // Ends the update in its destructor, so BeginUpdate is matched even when one of the writes
  // throws.
  struct TEnd {
    IXqvServiceSettings& S;
    ~TEnd() { S.EndUpdate(); }
  } end{*settings};
  // Sizes are converted to 96 dpi before they are stored, hence the constant: a width of 1000 on a
  // screen of 120 dpi is written as 800. The position is written unscaled, as the restore expects
  // it.
  Form_SetFormSettingValue(QStringLiteral("Dpi"), 96);
  Form_SetFormSettingValue(QStringLiteral("Top"), bounds.y());
  Form_SetFormSettingValue(QStringLiteral("Left"), bounds.x());
  Form_SetFormSettingValue(QStringLiteral("Width"), MulDiv(bounds.width(), 96, ppi));
  Form_SetFormSettingValue(QStringLiteral("Height"), MulDiv(bounds.height(), 96, ppi));
  Form_SetFormSettingValue(QStringLiteral("State"), state);
  // Set only after all the writes, so a save that threw is tried again at the next chance.
  FPositionSettingsSaved = true;
}

// Locks nest: only the first one shows the overlay, and its colour stays for the inner ones. The
// overlay is made on first need and then reused.
void TXqvFormManager::Form_BeginLockForm(TColor aColor) {
  QWidget* w = Widget();
  ++FLockFormCount;
  if (FLockFormCount != 1 || !w) return;
  if (!FOverlay) FOverlay = new TXqvLockOverlay(w);
  FOverlay->Activate(aColor);
}

// Forcing sets the count to 1 so that the decrement ends at 0, whatever the depth: 3 becomes 1,
// then 0. A surplus call stays at 0 and cannot swallow a later lock.
void TXqvFormManager::Form_EndLockForm(bool doForceUnlock) {
  if (doForceUnlock) FLockFormCount = 1;
  FLockFormCount = std::max(0, FLockFormCount - 1);
  if (FLockFormCount == 0 && FOverlay) FOverlay->hide();
}

// Asks isHidden because isVisible would also be false while the window itself is not shown.
bool TXqvFormManager::IsLockOverlayShown() const { return FOverlay && !FOverlay->isHidden(); }

void TXqvFormManager::SaveOpenFormsPositionSettings() {
  // Works on a copy, so the loop stays valid if a save leads to windows being created or
  // destroyed.
  const std::vector<TXqvFormManager*> managers = Registry().Managers;
  for (TXqvFormManager* m : managers)
    XqvGuarded(QStringLiteral("TXqvFormManager.SaveOpenFormsPositionSettings"), [m] { m->SavePositionSettings(); });
}

// --- TXqvFormBase ------------------------------------------------------------------

template <class TQtBase>
TXqvFormBase<TQtBase>::TXqvFormBase(QWidget* aParent)
    : TQtBase(aParent), FXqvFormManager(std::make_unique<TXqvFormManager>()), FEvents(std::make_shared<TEvents>()) {
  FXqvFormManager->Form_Create(this);
}

template <class TQtBase>
TXqvFormBase<TQtBase>::~TXqvFormBase() {
  // Must run in this destructor's body: the manager and the Qt widget, whose bounds and name the
  // save reads, still exist here.
  FXqvFormManager->Form_OnDestroy();
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::showEvent(QShowEvent* aEvent) {
  TQtBase::showEvent(aEvent);
  // A window coming back from the taskbar is not shown anew.
  if (!aEvent->spontaneous()) FXqvFormManager->Form_OnShow();
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::HandleBroadcastMessage(unsigned aMsg, quintptr, qintptr) {
  if (aMsg == CM_AfterShow) XqvGuarded(QStringLiteral("TXqvForm.OnAfterShow"), [this] { OnAfterShow(); });
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::FireFormShow() {
  FEvents->Show.Invoke(static_cast<QObject*>(this));
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::FireFormHide() {
  FEvents->Hide.Invoke(static_cast<QObject*>(this));
}

template <class TQtBase>
TXqvFormEvent& TXqvFormBase<TQtBase>::OnFormHide() {
  return FEvents->Hide;
}

template <class TQtBase>
TXqvFormEvent& TXqvFormBase<TQtBase>::OnFormShow() {
  return FEvents->Show;
}

// Lets a holder of the references from OnFormShow or OnFormHide find out whether the events still
// exist: the pointer expires with the window, without keeping it alive.
template <class TQtBase>
std::weak_ptr<void> TXqvFormBase<TQtBase>::FormEventsLifetime() {
  return FEvents;
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::BringToFront() {
  this->raise();
  this->activateWindow();
}

template <class TQtBase>
bool TXqvFormBase<TQtBase>::CanFocus() {
  return this->isVisible() && this->isEnabled();
}

// True when the window is the active one, even if a child widget has the keyboard focus.
template <class TQtBase>
bool TXqvFormBase<TQtBase>::Focused() {
  return this->isActiveWindow();
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::Hide() {
  this->hide();
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::SendToBack() {
  this->lower();
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::SetFocus() {
  this->activateWindow();
  this->setFocus();
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::Show() {
  this->show();
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::BeginLockForm(TColor aColor) {
  FXqvFormManager->Form_BeginLockForm(aColor);
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::EndLockForm(bool doForceUnlock) {
  FXqvFormManager->Form_EndLockForm(doForceUnlock);
}

template <class TQtBase>
TColor TXqvFormBase<TQtBase>::GetColorBackground() {
  const QColor c = this->palette().color(QPalette::Window);
  // Red goes into the lowest byte, the order the lock overlay takes apart again: red 16, green 32,
  // blue 48 give 0x302010.
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

template <class TQtBase>
bool TXqvFormBase<TQtBase>::IsFirstTimeShown() {
  return FXqvFormManager->Form_IsFirstTimeShown();
}

template <class TQtBase>
bool TXqvFormBase<TQtBase>::IsVisible() {
  return this->isVisible();
}

template <class TQtBase>
void TXqvFormBase<TQtBase>::SetPopupParent(QWidget* aParentForm) {
  // A window with its own taskbar button is nobody's transient.
  if (dynamic_cast<IXqvFormShowsIconOnTaskbar*>(this)) return;
  QWidget* parent = aParentForm ? aParentForm->window() : nullptr;
  // Changing the parent hides a visible window in Qt, so nothing is done when it would stay the
  // same.
  if (parent == this->parentWidget()) return;
  // The flags are passed on because setParent without them would turn the window into an embedded
  // child of the new parent.
  const Qt::WindowFlags flags = this->windowFlags();
  this->setParent(parent, flags);
}

template <class TQtBase>
bool TXqvFormBase<TQtBase>::GetFormSettingValueAsBool(const QString& aKey, bool aDefaultValue) {
  return FXqvFormManager->Form_GetFormSettingValueAsBool(aKey, aDefaultValue);
}
template <class TQtBase>
double TXqvFormBase<TQtBase>::GetFormSettingValueAsFloat(const QString& aKey, double aDefaultValue) {
  return FXqvFormManager->Form_GetFormSettingValueAsFloat(aKey, aDefaultValue);
}
template <class TQtBase>
int TXqvFormBase<TQtBase>::GetFormSettingValueAsInteger(const QString& aKey, int aDefaultValue) {
  return FXqvFormManager->Form_GetFormSettingValueAsInteger(aKey, aDefaultValue);
}
template <class TQtBase>
QStringList TXqvFormBase<TQtBase>::GetFormSettingValueAsList(const QString& aKey, const QStringList& aDefaultValue) {
  return FXqvFormManager->Form_GetFormSettingValueAsList(aKey, aDefaultValue);
}
template <class TQtBase>
QString TXqvFormBase<TQtBase>::GetFormSettingValueAsString(const QString& aKey, const QString& aDefaultValue) {
  return FXqvFormManager->Form_GetFormSettingValueAsString(aKey, aDefaultValue);
}
template <class TQtBase>
void TXqvFormBase<TQtBase>::SetFormSettingValue(const QString& aKey, bool aValue) {
  FXqvFormManager->Form_SetFormSettingValue(aKey, aValue);
}
template <class TQtBase>
void TXqvFormBase<TQtBase>::SetFormSettingValue(const QString& aKey, double aValue) {
  FXqvFormManager->Form_SetFormSettingValue(aKey, aValue);
}
template <class TQtBase>
void TXqvFormBase<TQtBase>::SetFormSettingValue(const QString& aKey, int aValue) {
  FXqvFormManager->Form_SetFormSettingValue(aKey, aValue);
}
template <class TQtBase>
void TXqvFormBase<TQtBase>::SetFormSettingValue(const QString& aKey, const QStringList& aValue) {
  FXqvFormManager->Form_SetFormSettingValue(aKey, aValue);
}
template <class TQtBase>
void TXqvFormBase<TQtBase>::SetFormSettingValue(const QString& aKey, const QString& aValue) {
  FXqvFormManager->Form_SetFormSettingValue(aKey, aValue);
}
template <class TQtBase>
void TXqvFormBase<TQtBase>::SetFormSettingValue(const QString& aKey, const QVariant& aValue) {
  FXqvFormManager->Form_SetFormSettingValue(aKey, aValue);
}

// The template's bodies are in this source file, so only the bases instantiated here can be
// linked; a further Qt base needs a line of its own.
template class TXqvFormBase<QDialog>;
template class TXqvFormBase<QMainWindow>;

// --- TXqvForm ----------------------------------------------------------------------

TXqvForm::TXqvForm(QWidget* aParent) : TXqvFormBase<QDialog>(aParent) {}

int TXqvForm::ShowModal() {
  const int result = exec();
  return result == QDialog::Rejected ? mrCancel : result;
}

// Accepting, rejecting and closing a dialog all end here. A refused query leaves it open and exec
// running; a dialog that is not visible is finished without asking.
void TXqvForm::done(int aResult) {
  if (!isVisible() || FormManager().Form_OnCloseQuery()) QDialog::done(aResult);
}

// --- TXqvRibbonForm ----------------------------------------------------------------

TXqvRibbonForm::TXqvRibbonForm(QWidget* aParent) : TXqvFormBase<QMainWindow>(aParent) {}

// The ribbon takes the main window's menu widget place, and QMainWindow then owns it and deletes
// it.
void TXqvRibbonForm::SetRibbon(QWidget* aRibbon) { setMenuWidget(aRibbon); }

QWidget* TXqvRibbonForm::GetRibbon() const { return menuWidget(); }

// The ribbon may state its colour in a dynamic property; without a ribbon or a valid colour there
// the palette's window colour is used.
TColor TXqvRibbonForm::GetColorBackground() {
  const QColor c = GetRibbon() ? GetRibbon()->property("xqvColorBackground").value<QColor>() : QColor();
  if (!c.isValid()) return TXqvFormBase<QMainWindow>::GetColorBackground();
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

int TXqvRibbonForm::ShowModal() {
  FModalResult = 0;
  const Qt::WindowModality modality = windowModality();
  // Set before show, since Qt does not apply a new modality to a window that is already visible.
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  FModalLoop = &loop;
  show();
  // A show handler may already have closed the window. Its quit came before the loop ran and has
  // no effect on it, so entering the loop now would wait without end.
  if (isVisible()) loop.exec(QEventLoop::DialogExec);
  // The loop is a local object, so the pointer must not outlive this call.
  FModalLoop = nullptr;
  hide();
  setWindowModality(modality);
  // Still 0 when the window was closed without a result, as from its title bar; that counts as
  // cancel.
  return FModalResult == 0 ? int(mrCancel) : FModalResult;
}

void TXqvRibbonForm::SetModalResult(int aResult) {
  FModalResult = aResult;
  // A result other than 0 closes the window during a modal run. If the close is refused the result
  // goes back to 0, so that a later plain close is not reported with the old one.
  if (aResult != 0 && FModalLoop && !close()) FModalResult = 0;
}

// The modal loop ends only after an accepted close, so a refusal keeps ShowModal waiting.
void TXqvRibbonForm::closeEvent(QCloseEvent* aEvent) {
  if (!FormManager().Form_OnCloseQuery()) {
    aEvent->ignore();
    return;
  }
  aEvent->accept();
  if (FModalLoop) FModalLoop->quit();
}

void XqvSetTransientParent(QWidget* aWindow, QWidget* aParent) {
  if (!aWindow) return;
  QWidget* parent = aParent ? aParent->window() : nullptr;
  // A window cannot be its own transient parent; in that case, as with no parent, the hint is
  // cleared.
  if (parent == aWindow->window()) parent = nullptr;
  // Both windows need their native handles for the hint.
  aWindow->winId();
  if (parent) parent->winId();
  if (QWindow* handle = aWindow->windowHandle()) handle->setTransientParent(parent ? parent->windowHandle() : nullptr);
}
