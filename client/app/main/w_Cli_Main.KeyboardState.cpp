/*
 * Shows the lock-key states as three labels, read from the X server rather than tracked from key
 * presses. The constructor builds the labels, takes Qt's X connection if there is one, and filters
 * the application's events. Key and activation events lead to Refresh, which stores the states in
 * FOn and enables or greys the labels. IsOn therefore returns the last reading and does not query
 * the server.
 */
#include "w_Cli_Main.KeyboardState.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#if __has_include(<X11/XKBlib.h>) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
// Xlib's event-type macros would replace Qt's event names below.
#undef KeyPress
#undef KeyRelease
#define XQV_HAVE_XKB 1
#endif

namespace {
// The order here, in kNames and in kIndicators must match TXqvLockKey, whose values index FOn and
// FLabels.
const char* const kCaptions[3] = {"CAPS", "NUM", "SCRL"};
const char* const kNames[3] = {"lblKeyCaps", "lblKeyNum", "lblKeyScroll"};
#ifdef XQV_HAVE_XKB
const char* const kIndicators[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
#endif
}  // namespace

// The display and the indicator positions, looked up once (a position of -1:
// the server's keymap has no such indicator, so the key stays off).
struct TXqvKeyboardStatePanel::TState {
  // Borrowed from Qt, so the destructor frees the state without closing the connection.
  void* Display = nullptr;
  bool IsResolved = false;
  int Index[3] = {-1, -1, -1};
};

TXqvKeyboardStatePanel::TXqvKeyboardStatePanel(QWidget* aParent) : QWidget(aParent), FState(new TState) {
  setObjectName(QStringLiteral("barKeyboardState"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 0, 6, 0);
  layout->setSpacing(10);
  for (int i = 0; i < 3; ++i) {
    FLabels[i] = new QLabel(QLatin1String(kCaptions[i]), this);
    FLabels[i]->setObjectName(QLatin1String(kNames[i]));
    FLabels[i]->setEnabled(false);
    layout->addWidget(FLabels[i]);
  }
#ifdef XQV_HAVE_XKB
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    FState->Display = x11->display();
#endif
  if (qApp) qApp->installEventFilter(this);
  Refresh();
}

TXqvKeyboardStatePanel::~TXqvKeyboardStatePanel() {
  // Stop filtering before FState is freed, since a filtered event can call Refresh, which reads
  // it.
  if (qApp) qApp->removeEventFilter(this);
  delete FState;
}

bool TXqvKeyboardStatePanel::IsOn(TXqvLockKey aKey) const { return FOn[int(aKey)]; }

QLabel* TXqvKeyboardStatePanel::KeyLabel(TXqvLockKey aKey) const { return FLabels[int(aKey)]; }

void TXqvKeyboardStatePanel::Refresh() {
  // Starts all off, so a missing display or a failed query greys every label.
  bool on[3] = {};
#ifdef XQV_HAVE_XKB
  if (auto* display = static_cast<Display*>(FState->Display)) {
    if (!FState->IsResolved) {
      // Set before the lookup, so a name that is not found is not asked for again.
      FState->IsResolved = true;
      for (int i = 0; i < 3; ++i) {
        // True means look up only: an unknown name gives None instead of a new atom.
        const Atom name = XInternAtom(display, kIndicators[i], True);
        int index = -1;
        if (name != None && XkbGetNamedIndicator(display, name, &index, nullptr, nullptr, nullptr))
          FState->Index[i] = index;
      }
    }
    unsigned int state = 0;
    // Each position is a bit number: with positions 0, 1 and 2, a state of 3 turns on the first
    // two keys. The bound of 32 keeps the shift within the mask's width.
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) == Success)
      for (int i = 0; i < 3; ++i)
        on[i] = FState->Index[i] >= 0 && FState->Index[i] < 32 && (state & (1u << FState->Index[i])) != 0;
  }
#endif
  for (int i = 0; i < 3; ++i) {
    FOn[i] = on[i];
    FLabels[i]->setEnabled(on[i]);
  }
}

bool TXqvKeyboardStatePanel::eventFilter(QObject* aWatched, QEvent* aEvent) {
  switch (aEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // One key event reaches several objects on its way: read only once,
      // when the platform window receives it.
      if (aWatched->isWindowType()) Refresh();
      break;
    case QEvent::WindowActivate:
    case QEvent::ApplicationActivate:
      // window() is evaluated at each event, so the check still holds after the panel is moved to
      // another window.
      if (aWatched == window() || aWatched == qApp) Refresh();
      break;
    default:
      break;
  }
  return QObject::eventFilter(aWatched, aEvent);
}
