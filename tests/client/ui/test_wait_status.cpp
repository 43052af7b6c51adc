// The wait window offscreen: status line and progress rules, closing refused
// until ForceClose, and calls from a worker thread queued in order.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <thread>

#include "UiTestFixture.h"
#include "Xqv.Cli.Forms.WaitStatus.h"

using namespace xqvtest;

namespace {

class WaitStatusTest : public TUiFixture {
 protected:
  // Three passes, because handling one event can post another, as a show or a queued call may do;
  // a single pass could leave such follow-ups waiting.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};

}  // namespace

TEST_F(WaitStatusTest, TheLayout) {
  TwinWaitStatus w;
  EXPECT_EQ(w.objectName(), QStringLiteral("winWaitStatus"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Please wait..."));
  EXPECT_EQ(w.size(), QSize(474, 166));
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
  w.show();
  Settle();
  EXPECT_EQ(w.lblStatus->text(), QStringLiteral("Please wait..."));
  EXPECT_EQ(w.lblStatus->height(), 17);
  EXPECT_EQ(w.lblStatus->x(), 42);
  EXPECT_EQ(w.lblStatus->width(), 377);
  EXPECT_EQ(w.ProgressBar->width(), 377);
  EXPECT_FALSE(w.ProgressBar->isTextVisible());
  EXPECT_FALSE(w.imgHeader->pixmap().isNull());
  w.ForceClose();
}

TEST_F(WaitStatusTest, SetLogTextsAndTheMovingBar) {
  // Percent is read only when Marquee is false, so the marquee rows carry -1 there.
  struct TCase {
    const char* Name;
    QString Text;
    int Pos, Max;
    QString Shown;
    bool Marquee;
    int Percent;
  };
  // The rows share one window, so their order matters: the last row comes right after three
  // marquee rows and shows that a valid position brings the normal bar back.
  const TCase cases[] = {
      {"an empty text", QString(), 3, 10, QStringLiteral("Please wait..."), false, 30},
      {"position 3 of 10", QStringLiteral("Step"), 3, 10, QStringLiteral("Step"), false, 30},
      {"position 5, maximum 0", QStringLiteral("a"), 5, 0, QStringLiteral("a"), true, -1},
      {"position -1", QStringLiteral("b"), -1, 10, QStringLiteral("b"), true, -1},
      {"position 11 of 10", QStringLiteral("c"), 11, 10, QStringLiteral("c"), true, -1},
      {"back from marquee", QStringLiteral("d"), 10, 10, QStringLiteral("d"), false, 100},
  };
  TwinWaitStatus w;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    w.SetLog(c.Text, c.Pos, c.Max);
    EXPECT_EQ(w.lblStatus->text(), c.Shown);
    EXPECT_EQ(w.IsMarquee(), c.Marquee);
    // A maximum of 0 is how QProgressBar shows its endless moving bar. The branch also keeps the
    // division below away from a zero maximum.
    if (c.Marquee) {
      EXPECT_EQ(w.ProgressBar->maximum(), 0);
    } else {
      // Comparing percentages leaves the bar free to use any scale: 3 of 10 gives 3 * 100 / 10 =
      // 30.
      EXPECT_EQ(w.ProgressBar->value() * 100 / w.ProgressBar->maximum(), c.Percent);
    }
  }
}

TEST_F(WaitStatusTest, ClosingIsRefusedUntilForceClose) {
  TwinWaitStatus w;
  w.ShowMessage(QStringLiteral("Opening"), QStringLiteral("Migrating the project"));
  EXPECT_TRUE(w.isVisible());  // ShowMessage shows a hidden window
  Settle();
  // Escape and close() are two separate ways to dismiss a window, so each is tried and each must
  // leave it visible.
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  w.ShowMessage(QStringLiteral("Still"), QStringLiteral("working"));
  EXPECT_EQ(w.lblTitle->text(), QStringLiteral("Still"));
  EXPECT_EQ(w.lblMessage->text(), QStringLiteral("working"));
  w.ForceClose();
  EXPECT_FALSE(w.isVisible());
  SCOPED_TRACE("the next show refuses again");
  // ForceClose lifts the refusal for that one closing only; after a new Show, close() must fail
  // again.
  w.Show();
  Settle();
  EXPECT_FALSE(w.close());
  w.ForceClose();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(WaitStatusTest, AWorkersCallsWaitForTheMainThreadAndKeepTheirOrder) {
  TwinWaitStatus w;
  w.Show();
  Settle();
  // The lambda uses the window by reference, which holds because the thread is joined before w
  // goes out of scope.
  std::thread worker([&] {
    w.SetLog(QStringLiteral("from the worker"), 1, 4);
    w.ShowMessage(QStringLiteral("Worker"), QStringLiteral("title"));
    w.ForceClose();
  });
  // join() blocks the main thread without running its event loop. The worker has finished all
  // three calls by then, yet the old text and the visible window show that they are only queued.
  worker.join();
  EXPECT_EQ(w.lblStatus->text(), QStringLiteral("Please wait..."));
  EXPECT_TRUE(w.isVisible());
  Settle();
  EXPECT_EQ(w.lblStatus->text(), QStringLiteral("from the worker"));
  EXPECT_EQ(w.ProgressBar->value(), 1);
  EXPECT_EQ(w.lblTitle->text(), QStringLiteral("Worker"));
  EXPECT_FALSE(w.isVisible());  // the close came last
}

TEST_F(WaitStatusTest, TheContainerHandsOutOneWindow) {
  xqv::di::Container c;
  RegisterFormWaitStatus(c);
  const auto a = c.Resolve<IXqvCliFormWaitStatus>();
  // Both sides are resolved from the same container, so equality means one shared instance and not
  // two equal windows.
  EXPECT_EQ(a, c.Resolve<IXqvCliFormWaitStatus>());
  EXPECT_EQ(a->GetFormObject()->objectName(), QStringLiteral("winWaitStatus"));
}
