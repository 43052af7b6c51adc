/*
 * Captures one key combination and hands it back as a 16-bit code. EditKeyboardShortcut shows the
 * code it is given, runs the window modally and writes back only on mrOk. While the window is
 * visible, an event filter on the application diverts its key presses to FormKeyDown, which builds
 * the code and passes it to DisplayShortcut. FKeyboardShortcut carries the latest code between
 * them.
 */
#include "Xqv.Cli.Forms.Options.ShortcutPopup.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Xqv.Cli.Forms.Options.Footer.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_EditorHelper.h"

namespace {

// The flags lie above the low byte, so they can be or-ed onto a virtual key: Ctrl+Shift+A is 0x41
// | 0x4000 | 0x2000 = 0x6041.
constexpr quint16 kShift = 0x2000;
constexpr quint16 kCtrl = 0x4000;
constexpr quint16 kAlt = 0x8000;

}  // namespace

TwinShortcutEditor::TwinShortcutEditor(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winShortcutEditor"));
  setWindowTitle(XqvTr("Shortcut Editor"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setFixedSize(530, 210);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Hit keyboard keys to customize this shortcut"),
                                        XqvTr("Click OK to validate. Hit ESC or Cancel to discard any changes."), 260,
                                        header);
  lblTitle = header.Title;
  lblSubTitle = header.Subtitle;
  imgHeader = header.Image;

  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("pnlBody"));
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(16, 12, 16, 12);
  lblShortcut = new QLabel(XqvTr("Specify keyboard shortcut:"), body);
  lblShortcut->setObjectName(QStringLiteral("lblShortcut"));
  edShortcut = new QLineEdit(body);
  edShortcut->setObjectName(QStringLiteral("edShortcut"));
  // The text is what the keys made; typing into it would mean nothing.
  edShortcut->setReadOnly(true);
  lblShortcut->setBuddy(edShortcut);
  bodyLayout->addWidget(lblShortcut);
  bodyLayout->addWidget(edShortcut);
  bodyLayout->addStretch(1);
  root->addWidget(body, 1);

  root->addWidget(XqvHorizontalRule(this, QStringLiteral("bvlSeparBottom")));
  const TXqvOptionsFooter footer = XqvOptionsFooter(this);
  btnOK = footer.OK;
  btnCancel = footer.Cancel;
  root->addWidget(footer.Panel);
}

TwinShortcutEditor::~TwinShortcutEditor() {
  // When the base destructors hide a window that is still shown, this class's hideEvent can no
  // longer be reached, so the filter is taken off here.
  if (FPreviewing) qApp->removeEventFilter(this);
}

int TwinShortcutEditor::EditKeyboardShortcut(quint16& aValue) {
  DisplayShortcut(aValue);
  const int result = ShowModal();
  if (result == mrOk) aValue = FKeyboardShortcut;
  return result;
}

void TwinShortcutEditor::DisplayShortcut(quint16 aValue) {
  // With code 0 on a new window nothing is set: the edit is still empty.
  if (aValue == FKeyboardShortcut) return;
  FKeyboardShortcut = aValue;
  edShortcut->setText(TXqvShortCut::ShortCutToText(aValue));
}

// The latest key press replaces the code as a whole, nothing adds up: pressing Ctrl and then A
// gives the bare Ctrl key first and Ctrl+A after it.
void TwinShortcutEditor::FormKeyDown(int aKey, Qt::KeyboardModifiers aModifiers) {
  if (aKey == Qt::Key_Escape) {
    // Goes the way of a mouse click on Cancel, through the footer's connection to done(mrCancel).
    btnCancel->click();
    return;
  }
  // A modifier pressed alone is the bare modifier key, not "Ctrl+Ctrl".
  if (aKey == Qt::Key_Control) aModifiers &= ~Qt::ControlModifier;
  if (aKey == Qt::Key_Shift) aModifiers &= ~Qt::ShiftModifier;
  if (aKey == Qt::Key_Alt) aModifiers &= ~Qt::AltModifier;
  // A key without a virtual key leaves the last captured code in place.
  const quint16 vk = XqvQtKeyToVirtualKey(aKey);
  if (vk == 0) return;  // a key that no shortcut can name
  quint16 code = vk;
  if (aModifiers & Qt::ShiftModifier) code |= kShift;
  if (aModifiers & Qt::ControlModifier) code |= kCtrl;
  if (aModifiers & Qt::AltModifier) code |= kAlt;
  DisplayShortcut(code);
}

// The window sees every key before its controls, its default button and
// any shortcut of the program: the filter sits on the application while
// the window is shown and takes the keys meant for this window.
void TwinShortcutEditor::showEvent(QShowEvent* aEvent) {
  TXqvForm::showEvent(aEvent);
  // Show events also come when the window system restores a minimized window; the flag keeps
  // installing and removing the filter in pairs.
  if (!FPreviewing) {
    qApp->installEventFilter(this);
    FPreviewing = true;
  }
}

void TwinShortcutEditor::hideEvent(QHideEvent* aEvent) {
  if (FPreviewing) {
    qApp->removeEventFilter(this);
    FPreviewing = false;
  }
  TXqvForm::hideEvent(aEvent);
}

bool TwinShortcutEditor::eventFilter(QObject* aWatched, QEvent* aEvent) {
  const QEvent::Type type = aEvent->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
    return TXqvForm::eventFilter(aWatched, aEvent);
  auto* widget = qobject_cast<QWidget*>(aWatched);
  // window() climbs to the top-level widget, so a key aimed at the edit or a button counts as this
  // window's. The platform window, which gets the key first, is no QWidget and is let through; the
  // key is caught when it reaches the widget.
  if (!widget || widget->window() != this) return TXqvForm::eventFilter(aWatched, aEvent);
  auto* key = static_cast<QKeyEvent*>(aEvent);
  if (type == QEvent::ShortcutOverride) {
    // Accepted: no shortcut acts, the key comes as a key press.
    key->accept();
    return true;
  }
  // Releases are swallowed as well, so no control sees a release without its press.
  if (type == QEvent::KeyPress) FormKeyDown(key->key(), key->modifiers());
  key->accept();
  return true;
}

void RegisterFormOptionsShortcutPopup(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormOptionsShortcutPopup, TwinShortcutEditor>(aContainer);
}
