// The insert-hyperlink command of an editor opens the program's hyperlink
// dialog (against its golden picture); a topic is chosen with a click, the
// text typed, Enter pressed, and the link is in the document.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "../DialogsFixture.h"
#include "Xqv.Cli.Forms.Hyperlink.Edit.h"
#include "Xqv.RichText.Style.h"
#include "XqvWidgetTests.h"

using namespace dialogstest;

namespace {

// With the program's own control panel, which follows the focused editor.
class HyperlinkXvfb : public TDialogsFixture {
 protected:
  HyperlinkXvfb() { FStandInPanel = false; }
};

TEST_F(HyperlinkXvfb, TheInsertHyperlinkCommandOpensTheDialogAndTheLinkLands) {
  Doc().Clear();
  Doc().AddNL(QStringLiteral("Before "), 0, 0);
  Edit().Editor().ClearUndo();
  Edit().Editor().SetCaret(0, 8);
  E->addActions(Gui->actnList().Actions());
  E->activateWindow();
  E->setFocus();
  E->Format();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Gui->RVAControlPanel()->GetDefaultControl() == &Edit(); }, 5000));
  Gui->UpdateActions();
  QAction* command = Gui->Action(QStringLiteral("rvActionInsertHyperlink"));
  ASSERT_TRUE(command);
  ASSERT_TRUE(command->isEnabled());
  const auto dialog =
      std::dynamic_pointer_cast<TwinHyperlink>(xqv::di::GlobalContainer().Resolve<IXqvCliFormHyperlinkEdit>());
  ASSERT_TRUE(dialog);
  bool answered = false;
  WhenShown(dialog.get(), [&] {
    answered = true;
    TwinHyperlink& d = *dialog;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), "Insert hyperlink");
    EXPECT_TRUE(xqvtest::MatchesGolden(xqvtest::GrabWindow(&d),
                                       QStringLiteral(XQV_TEST_DATA_DIR "/golden/hyperlink-new.png")));
    // A click on the topic: the displayed text follows it.
    const QModelIndex node = d.tvTopicLink->FindProxy()->mapFromSource(d.tvTopicLink->FindById(Gamma));
    const QRect rect = d.tvTopicLink->visualRect(node);
    ASSERT_TRUE(rect.isValid());
    ASSERT_TRUE(xqvtest::XdoClick(d.tvTopicLink->viewport()->mapToGlobal(rect.center())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.edDisplayedText->text() == "Gamma"; }, 5000));
    // The author types a text of their own, then Enter.
    ASSERT_TRUE(xqvtest::XdoClickWidget(d.edDisplayedText));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.edDisplayedText->hasFocus(); }, 5000));
    ASSERT_TRUE(xqvtest::XdoKey(&d, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(xqvtest::XdoType(&d, QStringLiteral("See the target")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.edDisplayedText->text() == "See the target"; }, 5000));
    ASSERT_TRUE(xqvtest::XdoKey(&d, QStringLiteral("Return")));
  });
  command->trigger();
  EXPECT_TRUE(answered);
  EXPECT_FALSE(dialog->isVisible());

  const TRVStyle& st = Edit().Editor().Style();
  int link = -1;
  for (int i = 0; i < Doc().ItemCount(); ++i)
    if (Doc().GetItemStyle(i) >= 0 && st.TextStyles[Doc().GetItemStyle(i)].Jump) link = i;
  ASSERT_GE(link, 0) << "no link in the document";
  EXPECT_EQ(Doc().GetItemText(link), "See the target");
  const TXqvHyperlinkInfo info = XqvEditorHelper->GetHyperlinkInfoFromString(Doc().GetItemTag(link));
  EXPECT_EQ(info.Kind, TXqvHyperlinkKind::xlkTopic);
  EXPECT_EQ(info.Param1, Gamma);
  EXPECT_TRUE(info.Param2.isEmpty());
  EXPECT_EQ(Doc().GetItemText(0), "Before ");
}

}  // namespace
