// Base windows offscreen, on three screens side by side (x 0, 1280, 2560) at
// 96, 144 and 192 dpi: placements restored and written (read back from
// Settings.ini with configparser), the show cycle, the lock layer, the
// messages and the modal results.
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <memory>

#include "TestWindows.h"
#include "UiTestFixture.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Application.h"
#include "Xqv.Utils.h"

using namespace xqvtest;

namespace {

// Drives real windows through show, move, lock, close and destruction, and checks both their state
// and the values they leave in the Forms section. Store seeds a placement under the winTest
// prefix, which a default TTestForm reads on show; the writing tests go the other way and read
// that section back. After-show hooks and broadcasts are posted, so Settle has to run between an
// action and the check of its late results. The cases of a table share the fixture's Settings, so
// the loops clear it before each case.
class FormsTest : public TUiFixture {
 protected:
  // Seeds a placement as if saved at 96 dpi. Width and height are therefore 96 dpi measures that
  // get scaled on restore, while left and top are plain desktop coordinates that are not. State 0
  // is a normal window and 2 a maximized one.
  void Store(int aLeft, int aTop, int aWidth, int aHeight, int aState) {
    const QString s = QStringLiteral("Forms");
    Settings->SetSettingValue(s, QStringLiteral("winTestDpi"), 96);
    Settings->SetSettingValue(s, QStringLiteral("winTestLeft"), aLeft);
    Settings->SetSettingValue(s, QStringLiteral("winTestTop"), aTop);
    Settings->SetSettingValue(s, QStringLiteral("winTestWidth"), aWidth);
    Settings->SetSettingValue(s, QStringLiteral("winTestHeight"), aHeight);
    Settings->SetSettingValue(s, QStringLiteral("winTestState"), aState);
  }
  static void Settle() {
    // One pass handles what is pending, and a handler may post more, hence the repeats. The passes
    // do not wait for time to elapse.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};

}  // namespace

// The other tests compute their expected bounds from these numbers, so a wrong screen setup shows
// up here first.
TEST_F(FormsTest, TheScreensAreLaidOutAsConfigured) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // Has to stop the test on failure, because the lines below index screens 1 and 2.
  ASSERT_EQ(screens.size(), 3);
  EXPECT_EQ(screens[1]->geometry(), QRect(1280, 0, 1280, 1024));
  EXPECT_EQ(qRound(screens[0]->logicalDotsPerInch()), 96);
  EXPECT_EQ(qRound(screens[1]->logicalDotsPerInch()), 144);
  EXPECT_EQ(qRound(screens[2]->logicalDotsPerInch()), 192);
}

TEST_F(FormsTest, StoredPlacementsAreRestoredScaledAndPulledOnScreen) {
  struct TCase {
    const char* Name;
    int Left, Top, Width, Height, State;
    // Left empty for the maximized case, where it is not compared.
    QRect Expected;
    bool Maximized;
  };
  // The size is multiplied by screen dpi / 96, with halves going to the even number: at 144 dpi
  // 401 gives 601.5 and so 602, while 403 gives 604.5 and so 604. A placement counts as on screen
  // only if more than 100 pixels show each way: left -300 with width 400 leaves 100 and is
  // rejected, -299 leaves 101 and is kept. A rejected one is centred on the primary screen, (1280
  // - 400) / 2 = 440 and (1024 - 300) / 2 = 362; for 401 wide 439.5 is cut to 439.
  const TCase cases[] = {
      {"96 dpi on the 96 dpi screen", 100, 100, 400, 300, 0, QRect(100, 100, 400, 300), false},
      {"96 dpi stored, shown at 144 dpi", 1380, 100, 400, 300, 0, QRect(1380, 100, 600, 450), false},
      {"halves go to even at 144 dpi", 1380, 100, 401, 403, 0, QRect(1380, 100, 602, 604), false},
      {"192 dpi doubles", 2660, 50, 300, 201, 0, QRect(2660, 50, 600, 402), false},
      {"state 2 restores a maximized window", 100, 100, 400, 300, 2, QRect(), true},
      {"state 1 is never restored", 100, 100, 400, 300, 1, QRect(100, 100, 400, 300), false},
      {"a monitor that is gone: centred on the primary", 5000, 100, 400, 300, 0, QRect(440, 362, 400, 300), false},
      {"centring halves go toward zero", 5000, 100, 401, 301, 0, QRect(439, 361, 401, 301), false},
      {"exactly 100 pixels wide on a screen does not count", -300, 100, 400, 300, 0, QRect(440, 362, 400, 300),
       false},
      {"101 pixels wide counts", -299, 100, 400, 300, 0, QRect(-299, 100, 400, 300), false},
      {"exactly 100 pixels high does not count", 100, 924, 400, 300, 0, QRect(440, 362, 400, 300), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The form of the previous case wrote its own placement when it was destroyed, so stale keys
    // would otherwise remain.
    Settings->ClearAll();
    Store(c.Left, c.Top, c.Width, c.Height, c.State);
    TTestForm form;
    form.show();
    Settle();
    if (c.Maximized) {
      // Only the state is checked; the bounds of a maximized window come from the platform, not
      // from the stored values.
      EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    } else {
      // Tests both flags, so the state 1 case also proves that the window does not come back
      // minimized.
      EXPECT_FALSE(form.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
      EXPECT_EQ(QRect(form.pos(), form.size()), c.Expected);
    }
    form.hide();
  }
}

TEST_F(FormsTest, AFirstShowWithoutPlacementIsCentredOverItsOwner) {
  QWidget owner;
  owner.setGeometry(200, 150, 800, 600);
  owner.show();
  TTestForm form(QStringLiteral("winTest"), &owner);
  // The size must be final before the show, since the centring is computed from it.
  form.resize(300, 200);
  // Nothing was stored for this name, which is what selects centring over the owner instead of a
  // restore.
  EXPECT_FALSE(form.FormManager().HasPositionSettings());
  form.show();
  Settle();
  // Centred as Qt centres a dialog: it allows for a title bar it cannot
  // measure yet.
  const QPoint offset = form.frameGeometry().center() - owner.frameGeometry().center();
  EXPECT_LE(std::abs(offset.x()), 10);
  EXPECT_LE(std::abs(offset.y()), 40);
  // Still true after the first show; it turns false only with a later one.
  EXPECT_TRUE(form.IsFirstTimeShown());
}

TEST_F(FormsTest, ClosingWritesThePlacementAt96DpiHalvesAwayFromZero) {
  struct TCase {
    const char* Name;
    QRect Bounds;
    int Width, Height;
  };
  const TCase cases[] = {
      {"at 96 dpi as it is", QRect(100, 120, 400, 300), 400, 300},
      {"at 144 dpi", QRect(1400, 100, 601, 450), 401, 300},
      {"at 192 dpi halves away from zero", QRect(2700, 100, 401, 301), 201, 151},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Settings->ClearAll();
    TTestForm form;
    form.show();
    // Set after the show, because the first show without a placement centres the window and would
    // override earlier bounds.
    form.setGeometry(c.Bounds);
    Settle();
    form.close();
    const QMap<QString, QString> saved = SavedSection(QStringLiteral("Forms"));
    // The stored dpi stays 96 on each of the screens, as the size was already converted to it.
    EXPECT_EQ(saved.value(QStringLiteral("winTestDpi")), QStringLiteral("96"));
    EXPECT_EQ(saved.value(QStringLiteral("winTestLeft")), QString::number(c.Bounds.x()));
    EXPECT_EQ(saved.value(QStringLiteral("winTestTop")), QString::number(c.Bounds.y()));
    EXPECT_EQ(saved.value(QStringLiteral("winTestWidth")), QString::number(c.Width));
    EXPECT_EQ(saved.value(QStringLiteral("winTestHeight")), QString::number(c.Height));
    EXPECT_EQ(saved.value(QStringLiteral("winTestState")), QStringLiteral("0"));
  }
}

TEST_F(FormsTest, AMaximizedWindowKeepsItsNormalBoundsAndState2) {
  TTestForm form;
  form.show();
  form.setGeometry(150, 160, 420, 310);
  // Lets the normal bounds take effect before the window is maximized, as these are the ones to be
  // saved.
  Settle();
  form.showMaximized();
  Settle();
  form.close();
  const QMap<QString, QString> saved = SavedSection(QStringLiteral("Forms"));
  EXPECT_EQ(saved.value(QStringLiteral("winTestState")), QStringLiteral("2"));
  // The bounds from before maximizing, so that un-maximizing after a later restore has a sensible
  // size to return to.
  EXPECT_EQ(saved.value(QStringLiteral("winTestLeft")), QStringLiteral("150"));
  EXPECT_EQ(saved.value(QStringLiteral("winTestWidth")), QStringLiteral("420"));
}

TEST_F(FormsTest, TheShowCycleWritesOnceAndOnlyWhenTheWindowMayClose) {
  // Counts the change events of a single key, which makes one per placement written. The positions
  // used below differ between writes, so a second write would show up as a change.
  int leftWrites = 0;
  TXqvEventSubscription<TXqvSettingValueChangedEvent> counting(
      Settings->OnSettingValueChanged(), [&](const QString&, const QString& aKey, const QString&, const QString&) {
        if (aKey == QLatin1String("winTestLeft")) ++leftWrites;
      });
  {
    SCOPED_TRACE("a refused close writes nothing and fires no hide event");
    TTestForm form;
    int hides = 0;
    form.OnFormHide().Add([&](QObject*) { ++hides; });
    // Makes the window refuse to close, so close() returns false and the window stays visible.
    form.AllowClose = false;
    form.show();
    Settle();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(leftWrites, 0);
    EXPECT_EQ(hides, 0);
    SCOPED_TRACE("a plain Hide writes nothing either");
    // A plain hide bypasses the close path, so neither the placement nor the hide event follows
    // from it; the write stays due until a close or the destruction.
    form.hide();
    EXPECT_EQ(leftWrites, 0);
    EXPECT_EQ(hides, 0);
    form.AllowClose = true;
  }  // destroyed: the placement of its show is written now
  EXPECT_EQ(leftWrites, 1);
  {
    SCOPED_TRACE("close, then destruction in the same cycle: written once");
    // The destruction of the previous form has already counted one.
    leftWrites = 0;
    auto form = std::make_unique<TTestForm>();
    int hides = 0;
    form->OnFormHide().Add([&](QObject* aSender) {
      EXPECT_EQ(aSender, form.get());
      ++hides;
    });
    form->show();
    form->move(210, 220);
    Settle();
    EXPECT_TRUE(form->close());
    EXPECT_EQ(hides, 1);
    // Moved after the close has written 210. If the destruction wrote again, the stored left would
    // become 600 and the count 2.
    form->move(600, 600);
    form.reset();
    EXPECT_EQ(leftWrites, 1);
    EXPECT_EQ(Settings->GetSettingValueAsInteger(QStringLiteral("Forms"), QStringLiteral("winTestLeft"), -1), 210);
  }
  {
    SCOPED_TRACE("the next show cycle writes again");
    leftWrites = 0;
    TTestForm form;
    form.show();
    form.move(300, 300);
    Settle();
    form.close();
    // Showing again opens a new cycle, which makes the window due for one more write at its next
    // close.
    form.show();
    form.move(400, 300);
    Settle();
    form.close();
    EXPECT_EQ(leftWrites, 2);
  }
  {
    SCOPED_TRACE("a window never shown writes nothing");
    leftWrites = 0;
    // Constructed and destroyed at once: without a show there is no placement worth keeping.
    TTestForm form;
  }
  EXPECT_EQ(leftWrites, 0);
}

TEST_F(FormsTest, AWindowOpenAtExitKeepsItsLastPlacement) {
  // Held by pointer so that the test can destroy it after the explicit save.
  auto form = std::make_unique<TTestForm>();
  form->show();
  form->move(333, 222);
  Settle();
  // What the run routine does before it saves the settings.
  TXqvFormManager::SaveOpenFormsPositionSettings();
  const QMap<QString, QString> saved = SavedSection(QStringLiteral("Forms"));
  EXPECT_EQ(saved.value(QStringLiteral("winTestLeft")), QStringLiteral("333"));
  // Its destruction afterwards writes nothing more.
  form->move(10, 10);
  form.reset();
  // Still 333 and not 10, so the save of the open forms counts as the write of this show cycle.
  EXPECT_EQ(Settings->GetSettingValueAsInteger(QStringLiteral("Forms"), QStringLiteral("winTestLeft"), -1), 333);
}

// The key is the object name followed by the setting name, so winOther and Splitter give
// winOtherSplitter, and windows with different names do not share values.
TEST_F(FormsTest, TypedFormSettingsUseTheComponentName) {
  TTestForm form(QStringLiteral("winOther"));
  form.SetFormSettingValue(QStringLiteral("Splitter"), 120);
  form.SetFormSettingValue(QStringLiteral("Columns"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
  form.SetFormSettingValue(QStringLiteral("Wrap"), true);
  EXPECT_EQ(Settings->GetSettingValueAsString(QStringLiteral("Forms"), QStringLiteral("winOtherSplitter"), {}),
            QStringLiteral("120"));
  EXPECT_EQ(form.GetFormSettingValueAsList(QStringLiteral("Columns"), {}),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_TRUE(form.GetFormSettingValueAsBool(QStringLiteral("Wrap"), false));
  EXPECT_EQ(form.GetFormSettingValueAsInteger(QStringLiteral("Missing"), 7), 7);
  // Columns holds a list, not a number, so the conversion falls back to the given default instead
  // of failing.
  EXPECT_DOUBLE_EQ(form.GetFormSettingValueAsFloat(QStringLiteral("Columns"), 2.5), 2.5);
}

TEST_F(FormsTest, NestedLocksAndAForcedUnlock) {
  TTestForm form;
  // Owned by the form through the Qt parent.
  auto* edit = new QLineEdit(&form);
  edit->setGeometry(10, 10, 200, 24);
  form.show();
  Settle();
  edit->setFocus();
  // Locks nest: three begins give a count of 3.
  for (int i = 0; i < 3; ++i) form.BeginLockForm(0x0000FF);
  EXPECT_EQ(form.FormManager().GetLockFormCount(), 3);
  EXPECT_TRUE(form.FormManager().IsLockOverlayShown());
  auto* overlay = form.findChild<QWidget*>(QStringLiteral("xqvLockOverlay"));
  ASSERT_NE(overlay, nullptr);
  // The layer has to cover the whole client area, and it must follow the resize further down.
  EXPECT_EQ(overlay->geometry(), form.rect());
  EXPECT_EQ(overlay->focusPolicy(), Qt::NoFocus);
  // The layer takes neither the focus nor the keys.
  EXPECT_EQ(QApplication::focusWidget(), edit);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
  EXPECT_EQ(edit->text(), QStringLiteral("abc"));
  form.resize(500, 400);
  Settle();
  EXPECT_EQ(overlay->geometry(), form.rect());
  // Without force one level is taken off, 3 to 2, and the layer stays for the remaining ones.
  form.EndLockForm(false);
  EXPECT_EQ(form.FormManager().GetLockFormCount(), 2);
  EXPECT_TRUE(form.FormManager().IsLockOverlayShown());
  // With force the remaining two levels go at once and the layer disappears.
  form.EndLockForm(true);
  EXPECT_EQ(form.FormManager().GetLockFormCount(), 0);
  EXPECT_FALSE(form.FormManager().IsLockOverlayShown());
  // An unmatched end leaves the count at 0. At -1 the next begin would only bring it back to 0 and
  // the form would not be locked.
  form.EndLockForm(false);
  EXPECT_EQ(form.FormManager().GetLockFormCount(), 0);
}

TEST_F(FormsTest, ShowBroadcastsFormShownToTheOthersAndAfterShowToItself) {
  TTestForm a(QStringLiteral("winA"));
  TTestForm b(QStringLiteral("winB"));
  TTestFrame frame;
  a.show();
  // The show hook itself runs inside show(), before any event is processed.
  EXPECT_EQ(a.Shows, 1);
  // Both are posted: nothing has arrived yet.
  EXPECT_EQ(a.AfterShows, 0);
  EXPECT_TRUE(b.Messages.isEmpty());
  Settle();
  EXPECT_EQ(a.AfterShows, 1);
  // The sender is left out of its own broadcast.
  EXPECT_FALSE(a.Messages.contains(CM_FormShown));
  EXPECT_EQ(b.Messages, QList<unsigned>{CM_FormShown});
  EXPECT_TRUE(frame.Messages.contains(CM_FormShown));
  // The after-show message is addressed to the window that was shown, not broadcast.
  EXPECT_FALSE(b.Messages.contains(CM_AfterShow));
}

TEST_F(FormsTest, AFailingHookGoesToTheApplicationHandlerAndTheShowGoesOn) {
  TTestForm form;
  // The hook throws while the show is in progress. The event subscribers and the posted after-show
  // must still run, and the exception must end as one error message.
  form.ThrowOnShow = true;
  int shows = 0;
  form.OnFormShow().Add([&](QObject*) { ++shows; });
  form.show();
  Settle();
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(form.AfterShows, 1);
  const auto told = Told();
  // Stops here on failure, since the next lines read the first element.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].DlgType, mtError);
  EXPECT_EQ(told[0].Msg, QStringLiteral("The show hook failed"));
}

// The after-show message is posted and so gets delivered by the modal loop. Each hook below ends
// that loop itself; ShowModal would not return if the hook were not called.
TEST_F(FormsTest, ShowModalRunsOnAfterShowInsideItsLoopAndAnswersModalResults) {
  TTestForm form;
  bool insideTheLoop = false;
  form.AfterShow = [&] {
    insideTheLoop = QApplication::activeModalWidget() == &form;
    form.done(mrYes);
  };
  EXPECT_EQ(form.ShowModal(), int(mrYes));
  EXPECT_TRUE(insideTheLoop);
  form.AfterShow = [&] { form.accept(); };
  EXPECT_EQ(form.ShowModal(), int(mrOk));
  form.AfterShow = [&] { form.reject(); };
  EXPECT_EQ(form.ShowModal(), int(mrCancel));
  // Three shows have passed by now.
  EXPECT_FALSE(form.IsFirstTimeShown());
  SCOPED_TRACE("a close the window refuses keeps the modal loop running");
  int tries = 0;
  // The first reject() runs into the refusal: the window stays visible and its loop goes on. Only
  // after AllowClose is set does done(mrNo) get through.
  form.AllowClose = false;
  form.AfterShow = [&] {
    form.reject();
    ++tries;
    EXPECT_TRUE(form.isVisible());
    form.AllowClose = true;
    form.done(mrNo);
  };
  EXPECT_EQ(form.ShowModal(), int(mrNo));
  // The hook ran once, so a refused close does not count as a new show.
  EXPECT_EQ(tries, 1);
}

TEST_F(FormsTest, ARibbonWindowHasTheRibbonSlotAndAModalResult) {
  class TRibbonWindow : public TXqvRibbonForm {
   public:
    TRibbonWindow() { setObjectName(QStringLiteral("winRibbon")); }
    std::function<void()> AfterShow;

   protected:
    void OnAfterShow() override {
      if (AfterShow) AfterShow();
    }
  } window;
  auto* ribbon = new QWidget();
  window.SetRibbon(ribbon);
  EXPECT_EQ(window.GetRibbon(), ribbon);
  // Setting a result is enough to end the loop and hide the window; no close call is needed.
  window.AfterShow = [&] { window.SetModalResult(mrOk); };
  EXPECT_EQ(window.ShowModal(), int(mrOk));
  EXPECT_FALSE(window.isVisible());
  // Closing without a result answers mrCancel. The mrOk of the previous run must not linger.
  window.AfterShow = [&] { window.close(); };
  EXPECT_EQ(window.ShowModal(), int(mrCancel));
  // Its first show had no placement: centred on the screen, and written at
  // its close.
  EXPECT_EQ(Settings->GetSettingValueAsInteger(QStringLiteral("Forms"), QStringLiteral("winRibbonDpi"), 0), 96);
}

TEST_F(FormsTest, APostedMessageSkipsAReceiverThatIsGone) {
  auto form = std::make_unique<TTestForm>();
  XqvPostMessage(form.get(), CM_RefreshHistory);
  // Destroyed while the message is still queued, so the delivery has to find out that its receiver
  // is gone.
  form.reset();
  Settle();  // no call into a destroyed window
  TTestForm kept;
  XqvPostMessage(&kept, CM_RefreshHistory, 1, 2);
  // Posting only queues; the receiver sees nothing until events are processed.
  EXPECT_TRUE(kept.Messages.isEmpty());
  Settle();
  EXPECT_EQ(kept.Messages, QList<unsigned>{CM_RefreshHistory});
}
