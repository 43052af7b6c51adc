// The UI foundation's windows as a person sees them: on a real X server
// (Xvfb), grabbed from the server and compared with committed goldens, and
// driven by real key presses and clicks (xdotool).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../TestWindows.h"
#include "../UiTestFixture.h"
#include "XqvWidgetTests.h"
#include "Xqv.Cli.Forms.WaitStatus.h"
#include "Xqv.Cli.Ui.Dialogs.h"

using namespace xqvtest;

namespace {

// The directory macro is a string literal joined to its neighbour at compile time, so the path is
// fixed in the test binary.
QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class XvfbTest : public TUiFixture {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body. On another Qt platform, such as
  // offscreen, there would be no X window to grab or to send keys to.
  void SetUp() override {
    TUiFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
};

}  // namespace

TEST_F(XvfbTest, TheWaitWindowLooksAsItShouldAndEscapeLeavesItOpen) {
  TwinWaitStatus w;
  w.move(100, 100);
  // ShowMessage also shows the window, so it has to come before the grab; SetLog then sets the
  // status line and the bar to 3 of 10.
  w.ShowMessage(QStringLiteral("Opening the project"), QStringLiteral("The project is migrated to the new version."));
  w.SetLog(QStringLiteral("Migrating topics (3 of 10)"), 3, 10);
  EXPECT_TRUE(MatchesGolden(GrabWindow(&w), Golden(QStringLiteral("wait-window"))));
  // An ASSERT, because if the key was never sent, the window would stay open anyway and the next
  // check would prove nothing.
  ASSERT_TRUE(XdoKey(&w, QStringLiteral("Escape")));
  // The key comes back through the X server as an event. qWait runs the event loop meanwhile, so a
  // window that did react to Escape would be closed by the time it is checked.
  QTest::qWait(200);
  EXPECT_TRUE(w.isVisible());
  w.ForceClose();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(XvfbTest, ALockedWindowIsCoveredByItsColour) {
  TTestForm form(QStringLiteral("winLocked"));
  form.setWindowTitle(QStringLiteral("Locked"));
  form.resize(320, 160);
  auto* label = new QLabel(QStringLiteral("Content under the lock"), &form);
  label->setGeometry(20, 20, 280, 24);
  auto* edit = new QLineEdit(QStringLiteral("text"), &form);
  edit->setGeometry(20, 60, 280, 24);
  auto* button = new QPushButton(QStringLiteral("Button"), &form);
  button->setGeometry(20, 110, 100, 28);
  form.move(200, 200);
  form.show();
  // Read as BBGGRR, 0xD77800 is blue D7, green 78, red 00, that is RGB (0, 120, 215).
  form.BeginLockForm(0xD77800);  // blue (0x00BBGGRR)
  form.BeginLockForm(0x0000FF);  // nested: keeps the first colour
  EXPECT_TRUE(MatchesGolden(GrabWindow(&form), Golden(QStringLiteral("locked-window"))));
  // Two locks were begun, but this single call with true must uncover the window.
  form.EndLockForm(true);
  // The pixel checked below, (300, 5), lies above all three child widgets, the topmost of which
  // starts at y 20, so it shows plain window background.
  const QImage unlocked = GrabWindow(&form);
  // Unlocked, the window shows its own colours again.
  EXPECT_EQ(QColor(unlocked.pixel(300, 5)), form.palette().color(QPalette::Window));
}

TEST_F(XvfbTest, TheMessageBoxLooksAsItShouldAndAClickAnswersIt) {
  TXqvCliUserNotificationDialogs dialogs;
  bool grabbed = false;
  // MessageDialog blocks until the box is answered, so the callback is scheduled first and runs
  // inside the box's own event loop. The ASSERTs in it leave only the lambda, not the test.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    box->move(300, 300);
    EXPECT_TRUE(MatchesGolden(GrabWindow(box), Golden(QStringLiteral("message-box"))));
    grabbed = true;
    // The button is found by its object name and not by its caption, so the step does not depend
    // on the text shown.
    auto* no = box->findChild<QPushButton*>(QStringLiteral("btnNo"));
    ASSERT_NE(no, nullptr);
    EXPECT_TRUE(XdoClickWidget(no));
  });
  const int result = dialogs.MessageDialog(QStringLiteral("The project has changed. Save the changes?"),
                                           mtConfirmation, {mbYes, mbNo, mbCancel}, -1);
  // Set only after the picture was compared, so this shows that the callback found the box and got
  // past its first ASSERT.
  EXPECT_TRUE(grabbed);
  EXPECT_EQ(result, int(mrNo));
}
