/*
 * Turns the visibility changes of an embedded frame into show and hide callbacks and ties the
 * frame to the window that hosts it. Show and Hide both end in setVisible, which compares the
 * request with the frame's own flag and runs the callbacks before Qt changes the widget.
 * SetupAndShowFrame takes the new parent first, then follows that window's events, colours, aligns
 * and finally shows, so OnShow already finds the frame in its place. The quiet flag keeps Qt's own
 * hiding during construction and a parent change from counting as a hide.
 */
#include "Xqv.Frames.h"

#include <QBoxLayout>
#include <QPalette>
#include <QPointer>
#include <QScreen>

#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Application.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.Services.DebugLogging.h"

// A handler added to the hosting window's show or hide event; removed when
// the frame goes, unless the window's events went first.
struct TXqvFrame::TSubscription {
  std::weak_ptr<void> Lifetime;
  TXqvFormEvent* Event = nullptr;
  TXqvFormEvent::HandlerId Id = 0;
  ~TSubscription() {
    // An expired lifetime means that the event object went with its window and Event points at
    // nothing, so this test has to come first.
    if (!Lifetime.expired()) Event->Remove(Id);
  }
};

TXqvFrame::TXqvFrame(QWidget* aParent) : QFrame(aParent) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcSettings.SetComponent(this);
  FNbTimeShown = 0;
  RegisterBroadcastFrame(this);
  // Frames are created hidden.
  FQuiet = true;
  // The explicit hide also tells Qt that the frame was hidden on purpose, so showing the parent
  // later does not bring it up by itself.
  QFrame::setVisible(false);
  FQuiet = false;
  FVisible = false;
  FIsCreating = false;
}

TXqvFrame::~TXqvFrame() {
  RegisterBroadcastFrame(this, true);
  // Destroying a subscription removes its handler from the window's event.
  FSubscriptions.clear();
}

void TXqvFrame::setVisible(bool aVisible) {
  // A repeated request runs no callback, so a second Show in a row does not raise the show count.
  // FVisible changes only after the callbacks: inside OnShow, IsVisible still gives false, and an
  // exception leaves the flag and the widget as they were.
  if (!FQuiet && aVisible != FVisible) {
    VisibleChanging(aVisible);
    FVisible = aVisible;
  }
  QFrame::setVisible(aVisible);
}

void TXqvFrame::VisibleChanging(bool isShowing) {
  try {
    if (!isShowing) {
      OnHide();
    } else {
      // Counted before OnShow, as the first-time test needs it: the first show makes the count 1,
      // and 1 < 2 gives true; the second makes it 2 and gives false.
      ++FNbTimeShown;
      OnShow(IsFirstTimeShown());
      XqvPostMessage(this, CM_AfterShow);
    }
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvFrame.VisibleChanging"));
    throw;
  }
}

void TXqvFrame::HandleBroadcastMessage(unsigned aMsg, quintptr, qintptr) {
  if (aMsg == CM_AfterShow) XqvGuarded(QStringLiteral("TXqvFrame.OnAfterShow"), [this] { OnAfterShow(); });
}

void TXqvFrame::BringToFront() { raise(); }
// Asks Qt and not FVisible: a frame shown inside a hidden window has its own flag set but cannot
// take the focus yet.
bool TXqvFrame::CanFocus() { return isVisible() && isEnabled(); }
bool TXqvFrame::Focused() { return hasFocus(); }
void TXqvFrame::Hide() { setVisible(false); }
void TXqvFrame::SendToBack() { lower(); }
void TXqvFrame::SetFocus() { setFocus(); }
void TXqvFrame::Show() { setVisible(true); }
void TXqvFrame::FocusContent() { setFocus(); }

// The parent test is needed because window() of a parentless widget is the widget itself.
QWidget* TXqvFrame::GetParentForm() { return parentWidget() ? window() : nullptr; }

int TXqvFrame::GetParentFormDPI() {
  const QWidget* form = GetParentForm();
  const QScreen* screen = form ? form->screen() : nullptr;
  return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

void TXqvFrame::ApplyAlign(TXqvAlign aAlign) {
  QWidget* parent = parentWidget();
  if (aAlign == alNone || !parent) return;
  QLayout* layout = parent->layout();
  // The first aligned frame fixes the direction of a new layout; later frames join that layout
  // whatever side they ask for.
  if (!layout) {
    const bool sideways = aAlign == alLeft || aAlign == alRight;
    layout = sideways ? static_cast<QLayout*>(new QHBoxLayout(parent)) : new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  if (layout->indexOf(this) >= 0) return;
  if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
    // Top and left go in front of what is there; alClient gets stretch 1 and so the space that the
    // others leave.
    if (aAlign == alTop || aAlign == alLeft) box->insertWidget(0, this);
    else box->addWidget(this, aAlign == alClient ? 1 : 0);
  } else {
    layout->addWidget(this);
  }
}

IXqvFrameBase* TXqvFrame::SetupAndShowFrame(QWidget* aParent, TXqvAlign aAlign, TColor aColor) {
  try {
    if (aParent && aParent != parentWidget()) {
      // Qt hides a widget that changes its parent; the frame's own flag
      // stays as it was.
      FQuiet = true;
      setParent(aParent);
      QFrame::setVisible(FVisible);
      FQuiet = false;
    }
    if (QWidget* form = GetParentForm()) {
      if (auto* events = dynamic_cast<IXqvMulticastFormShowHideEvents*>(form)) {
        const QPointer<TXqvFrame> self(this);
        auto hide = std::make_unique<TSubscription>();
        hide->Lifetime = events->FormEventsLifetime();
        hide->Event = &events->OnFormHide();
        hide->Id = hide->Event->Add([self](QObject*) {
          if (self) self->OnParentFormHide();
        });
        FSubscriptions.push_back(std::move(hide));
        auto show = std::make_unique<TSubscription>();
        show->Lifetime = events->FormEventsLifetime();
        show->Event = &events->OnFormShow();
        show->Id = show->Event->Add([self](QObject*) {
          if (self) self->OnParentFormShow();
        });
        FSubscriptions.push_back(std::move(show));
      }
    }
    if (aColor != clNone) {
      const TColor rgb = XqvColorToRGB(aColor);
      QPalette p = palette();
      // The lowest byte is red: 0xE4DED8 gives red D8, green DE and blue E4.
      p.setColor(QPalette::Window, QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)));
      setPalette(p);
      setAutoFillBackground(true);
    }
    ApplyAlign(aAlign);
    Show();
    return this;
  } catch (...) {
    // A flag left set would make later shows and hides skip their callbacks.
    FQuiet = false;
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvFrame.SetupAndShowFrame"));
    throw;
  }
}

bool TXqvFrame::GetFrameSettingValueAsBool(const QString& aKey, bool aDefaultValue) {
  return FSvcSettings.GetBool(aKey, aDefaultValue);
}
double TXqvFrame::GetFrameSettingValueAsFloat(const QString& aKey, double aDefaultValue) {
  return FSvcSettings.GetFloat(aKey, aDefaultValue);
}
int TXqvFrame::GetFrameSettingValueAsInteger(const QString& aKey, int aDefaultValue) {
  return FSvcSettings.GetInteger(aKey, aDefaultValue);
}
QStringList TXqvFrame::GetFrameSettingValueAsList(const QString& aKey, const QStringList& aDefaultValue) {
  return FSvcSettings.GetList(aKey, aDefaultValue);
}
QString TXqvFrame::GetFrameSettingValueAsString(const QString& aKey, const QString& aDefaultValue) {
  return FSvcSettings.GetString(aKey, aDefaultValue);
}
void TXqvFrame::SetFrameSettingValue(const QString& aKey, bool aValue) { FSvcSettings.Set(aKey, aValue); }
void TXqvFrame::SetFrameSettingValue(const QString& aKey, double aValue) { FSvcSettings.Set(aKey, aValue); }
void TXqvFrame::SetFrameSettingValue(const QString& aKey, int aValue) { FSvcSettings.Set(aKey, aValue); }
void TXqvFrame::SetFrameSettingValue(const QString& aKey, const QStringList& aValue) {
  FSvcSettings.Set(aKey, aValue);
}
void TXqvFrame::SetFrameSettingValue(const QString& aKey, const QString& aValue) { FSvcSettings.Set(aKey, aValue); }
void TXqvFrame::SetFrameSettingValue(const QString& aKey, const QVariant& aValue) { FSvcSettings.Set(aKey, aValue); }
