// The shortcut capture popup with real key events.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "OptionsFixture.h"

namespace {

using xqvtest::TOptionsFixture;

class ShortcutPopup : public TOptionsFixture {
 protected:
  TwinShortcutEditor& Popup() {
    auto form = xqv::di::GlobalContainer().Resolve<IXqvCliFormOptionsShortcutPopup>();
    return *dynamic_cast<TwinShortcutEditor*>(form.get());
  }
  // Edits aValue; aKeys runs once the popup is shown (the keys go to the
  // focused control, as they would from the keyboard), then it ends with
  // aFinish unless the keys closed it. The modal result.
  int Edit(quint16& aValue, const std::function<void(TwinShortcutEditor&)>& aKeys, QStringList* aShown = nullptr,
           bool doClickOK = true) {
    TwinShortcutEditor& p = Popup();
    QTimer::singleShot(0, &p, [&p, aKeys, aShown, doClickOK] {
      if (aShown) *aShown << p.edShortcut->text();
      aKeys(p);
      if (aShown) *aShown << p.edShortcut->text();
      if (p.isVisible()) (doClickOK ? p.btnOK : p.btnCancel)->click();
    });
    return p.EditKeyboardShortcut(aValue);
  }
  static QWidget* Target(TwinShortcutEditor& p) { return QApplication::focusWidget() ? QApplication::focusWidget() : &p; }
};

TEST_F(ShortcutPopup, CapturesEveryKeyButEscape) {
  TwinShortcutEditor& p = Popup();
  EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Shortcut Editor"));

  // Ctrl alone is the bare Ctrl key; Ctrl then F2 is Ctrl+F2.
  quint16 value = 0x4000 | 'K';
  QStringList shown;
  EXPECT_EQ(Edit(value, [](TwinShortcutEditor& w) {
              QTest::keyPress(Target(w), Qt::Key_Control, Qt::ControlModifier);
              EXPECT_EQ(w.edShortcut->text(), QStringLiteral("Ctrl"));
              QTest::keyPress(Target(w), Qt::Key_F2, Qt::ControlModifier);
              QTest::keyRelease(Target(w), Qt::Key_Control, Qt::NoModifier);
            }, &shown),
            mrOk);
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Ctrl+K"), QStringLiteral("Ctrl+F2")}));
  EXPECT_EQ(value, 0x4000 | 0x71);

  // Enter and Tab are shortcuts: the window stays and the default button
  // does not act.
  value = 0x71;
  EXPECT_EQ(Edit(value, [](TwinShortcutEditor& w) {
              QTest::keyClick(Target(w), Qt::Key_Return);
              EXPECT_TRUE(w.isVisible());
              EXPECT_EQ(w.edShortcut->text(), QStringLiteral("Enter"));
              QTest::keyClick(Target(w), Qt::Key_Tab, Qt::ShiftModifier);
              EXPECT_TRUE(w.isVisible());
              EXPECT_EQ(w.edShortcut->text(), QStringLiteral("Shift+Tab"));
              QTest::keyClick(Target(w), Qt::Key_Return, Qt::AltModifier);
            }),
            mrOk);
  EXPECT_EQ(value, 0x8000 | 0x0D);

  // Escape after keys cancels and leaves the caller's value.
  value = 0x2000 | 0x4000 | 'S';
  EXPECT_EQ(Edit(value, [](TwinShortcutEditor& w) {
              QTest::keyClick(Target(w), Qt::Key_F5);
              QTest::keyClick(Target(w), Qt::Key_Escape);
              EXPECT_FALSE(w.isVisible());
            }),
            mrCancel);
  EXPECT_EQ(value, 0x2000 | 0x4000 | 'S');

  // The same value twice still shows its text.
  for (int round = 0; round < 2; ++round) {
    value = 0x4000 | 'J';
    shown.clear();
    EXPECT_EQ(Edit(value, [](TwinShortcutEditor&) {}, &shown, false), mrCancel);
    EXPECT_EQ(shown.value(0), QStringLiteral("Ctrl+J")) << round;
  }
}

}  // namespace
