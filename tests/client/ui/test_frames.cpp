// Base frames: the show and hide hooks follow the frame's own flag, the
// hosting window's events, settings, and the container's naming of
// transient frames.
#include <QApplication>
#include <QLayout>

#include <memory>

#include "TestWindows.h"
#include "UiTestFixture.h"
#include "Xqv.Cli.Ui.Container.h"

using namespace xqvtest;

namespace {

// Puts test frames alone, into windows and into a container, and reads the counters and lists they
// record about their hooks. A frame keeps a shown flag of its own, apart from Qt's visibility, and
// Show and Hide act only when that flag changes. SetupAndShowFrame gives the frame its parent,
// subscribes it to the show and hide events of a base window and then shows it. Settle delivers
// the posted after-show messages.
class FramesTest : public TUiFixture {
 protected:
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
};

}  // namespace

// Shows records for each real show whether it was the first, so two real shows read true, false.
// Repeated calls leave no entry.
TEST_F(FramesTest, FirstTimeFlagsAndOnlyRealChangesOfTheFlag) {
  TTestFrame frame;
  EXPECT_TRUE(frame.IsFirstTimeShown());
  EXPECT_FALSE(frame.IsVisible());
  frame.Hide();  // already hidden: nothing
  EXPECT_EQ(frame.Hides, 0);
  frame.Show();
  frame.Show();  // already shown: nothing
  EXPECT_EQ(frame.Shows, QList<bool>{true});
  EXPECT_EQ(frame.AfterShows, 0);  // posted
  Settle();
  EXPECT_EQ(frame.AfterShows, 1);
  frame.Hide();
  frame.Show();
  EXPECT_EQ(frame.Hides, 1);
  EXPECT_EQ(frame.Shows, (QList<bool>{true, false}));
  EXPECT_FALSE(frame.IsFirstTimeShown());
  // Show was called three times, but only two of the calls changed the flag.
  EXPECT_EQ(frame.GetNbTimeShown(), 2);
}

TEST_F(FramesTest, AFrameIsShownInsideAHiddenWindow) {
  TTestForm form;
  // Created without an owner; the set-up makes the form its parent, and Qt then deletes it with
  // the form.
  auto* frame = new TTestFrame(QStringLiteral("frmTest"));
  EXPECT_EQ(frame->SetupAndShowFrame(&form, alClient, clNone), frame);
  // The show hook runs during the set-up, although the window has not been shown yet.
  EXPECT_EQ(frame->Shows, QList<bool>{true});
  EXPECT_TRUE(frame->IsVisible());
  EXPECT_FALSE(frame->isVisible());  // its window is hidden
  EXPECT_EQ(frame->parentWidget(), &form);
  EXPECT_EQ(frame->GetParentForm(), &form);
  // The window's show and close reach the frame.
  form.show();
  Settle();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->ParentShows, 1);
  EXPECT_EQ(frame->Shows.size(), 1);  // the window's show is no show of the frame's
  form.close();
  // The window's close arrives as a parent event only. The frame's own flag stays set, so its hide
  // hook does not run.
  EXPECT_EQ(frame->ParentHides, 1);
  EXPECT_EQ(frame->Hides, 0);
}

// Each set-up adds another pair of subscriptions, so the parent hooks run twice per show and
// close. Code that sets a frame up again must expect that.
TEST_F(FramesTest, SettingUpTwiceSubscribesTwice) {
  TTestForm form;
  auto* frame = new TTestFrame();
  frame->SetupAndShowFrame(&form, alNone, clNone);
  frame->SetupAndShowFrame(nullptr, alNone, clNone);  // keeps its parent
  EXPECT_EQ(frame->parentWidget(), &form);
  form.show();
  Settle();
  form.close();
  EXPECT_EQ(frame->ParentShows, 2);
  EXPECT_EQ(frame->ParentHides, 2);
}

TEST_F(FramesTest, AParentThatIsNoBaseWindowSubscribesNothingAndStillShows) {
  // A plain widget has no form events to subscribe to; parent, colour and layout still have to be
  // applied.
  QWidget plain;
  auto* frame = new TTestFrame();
  frame->SetupAndShowFrame(&plain, alTop, 0x00FF00);
  EXPECT_EQ(frame->Shows, QList<bool>{true});
  EXPECT_EQ(frame->palette().color(QPalette::Window), QColor(0, 255, 0));
  // The set-up creates the layout when the parent has none.
  ASSERT_NE(plain.layout(), nullptr);
  // indexOf gives -1 for a widget that is not in the layout.
  EXPECT_GE(plain.layout()->indexOf(frame), 0);
}

TEST_F(FramesTest, ThePpiOfAFrameWithoutWindowIs96) {
  TTestFrame frame;
  EXPECT_EQ(frame.GetParentForm(), nullptr);
  EXPECT_EQ(frame.GetParentFormDPI(), 96);
  TTestForm form;
  // x 1400 lies between 1280 and 2559, on the second screen.
  form.move(1400, 100);  // on the 144 dpi screen
  auto* child = new TTestFrame();
  child->SetupAndShowFrame(&form, alClient, clNone);
  form.show();
  Settle();
  EXPECT_EQ(child->GetParentFormDPI(), 144);
}

TEST_F(FramesTest, AFrameDestroyedBeforeItsWindowLeavesNoHandlers) {
  TTestForm form;
  auto* frame = new TTestFrame();
  frame->SetupAndShowFrame(&form, alClient, clNone);
  // One handler per event after one set-up; deleting the frame must bring both back to 0, or the
  // window would call into freed memory at its next show.
  EXPECT_EQ(form.OnFormShow().Count(), 1);
  EXPECT_EQ(form.OnFormHide().Count(), 1);
  delete frame;
  EXPECT_EQ(form.OnFormShow().Count(), 0);
  EXPECT_EQ(form.OnFormHide().Count(), 0);
  form.show();
  Settle();
  form.close();  // reaches no destroyed frame
  SCOPED_TRACE("a window destroyed first takes its frames along");
  auto window = std::make_unique<TTestForm>();
  auto* inner = new TTestFrame();
  inner->SetupAndShowFrame(window.get(), alClient, clNone);
  // Qt deletes child widgets in the QWidget destructor, when the members of the derived window are
  // already gone. The frame's own clean-up must not reach for them.
  window.reset();
}

TEST_F(FramesTest, FramesAreBroadcastReceiversAndKeepTypedSettings) {
  auto frame = std::make_unique<TTestFrame>(QStringLiteral("frmSettings"));
  // Delivered directly, so the check needs no Settle.
  BroadcastMessage(CM_RefreshHistory, 0, 0);
  EXPECT_EQ(frame->Messages, QList<unsigned>{CM_RefreshHistory});
  frame->SetFrameSettingValue(QStringLiteral("Width"), 250);
  EXPECT_EQ(Settings->GetSettingValueAsInteger(QStringLiteral("Forms"), QStringLiteral("frmSettingsWidth"), 0), 250);
  EXPECT_EQ(frame->GetFrameSettingValueAsString(QStringLiteral("Width"), {}), QStringLiteral("250"));
  frame.reset();
  BroadcastMessage(CM_RefreshHistory, 0, 0);  // no longer listed
}

namespace {

// Virtual, so that a class reaching IXqvFrameBase by several virtual paths holds it just once.
class IXqvTestFrameIntf : public virtual IXqvFrameBase {};
class TNamedFrame : public TTestFrame, public IXqvTestFrameIntf {
 public:
  TNamedFrame() : TTestFrame(QStringLiteral("frmAnalyzerTest")) {}
};

}  // namespace

TEST_F(FramesTest, TransientFramesGetNamesOfTheirOwnAndSingletonsStayOne) {
  xqv::di::Container c;
  XqvRegisterFrame<IXqvTestFrameIntf, TNamedFrame>(c, xqv::di::Lifetime::Transient);
  auto first = c.Resolve<IXqvTestFrameIntf>();
  auto second = c.Resolve<IXqvTestFrameIntf>();
  // The interface is no QObject, so getting there takes a cross cast through the full object.
  auto* a = dynamic_cast<QObject*>(first.get());
  auto* b = dynamic_cast<QObject*>(second.get());
  // The layers below the windows reach the same frame as an IXqvFrame.
  EXPECT_EQ(static_cast<IXqvFrame*>(first.get())->GetFrameObject(), a);
  EXPECT_EQ(a->objectName(), QStringLiteral("frmAnalyzerTest_1"));
  EXPECT_EQ(b->objectName(), QStringLiteral("frmAnalyzerTest_2"));
  // Frees number 1 while the second frame still holds 2, so the next frame gets the lowest free
  // number, not 3.
  first.reset();
  auto third = c.Resolve<IXqvTestFrameIntf>();
  EXPECT_EQ(dynamic_cast<QObject*>(third.get())->objectName(), QStringLiteral("frmAnalyzerTest_1"));
  SCOPED_TRACE("a frame its parent destroyed first is not destroyed twice");
  // Declared after third and therefore destroyed before it. The parent deletes the frame, and the
  // pointer released afterwards must notice that.
  QWidget parent;
  dynamic_cast<TXqvFrame*>(third.get())->SetupAndShowFrame(&parent, alClient, clNone);
  xqv::di::Container s;
  // Without a lifetime argument the frame is a singleton: each resolve gives the same object, and
  // its name gets no number.
  XqvRegisterFrame<IXqvTestFrameIntf, TNamedFrame>(s);
  EXPECT_EQ(s.Resolve<IXqvTestFrameIntf>(), s.Resolve<IXqvTestFrameIntf>());
  EXPECT_EQ(dynamic_cast<QObject*>(s.Resolve<IXqvTestFrameIntf>().get())->objectName(),
            QStringLiteral("frmAnalyzerTest"));
}
