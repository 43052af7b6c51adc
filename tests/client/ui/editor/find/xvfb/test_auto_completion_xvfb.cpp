// The auto-completion popup on a real X server: the author types in an
// editor, presses Ctrl+Space, moves down the list and presses Enter; the
// editor's owner gets the topic chosen.
#include <QLineEdit>
#include <QTest>
#include <optional>

#include "../FindFixture.h"
#include "Xqv.Cli.Forms.AutoCompletion.h"
#include "XqvWidgetTests.h"

using namespace findtest;
using namespace xqvtest;

namespace {

class AutoCompletionXvfbTest : public TFindFixture {};

}  // namespace

TEST_F(AutoCompletionXvfbTest, CtrlSpaceOpensThePopupAndTheKeysChooseATopic) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  AddTopic(QStringLiteral("Alpha"), nullptr);
  const QString child = AddTopic(QStringLiteral("alpha child"), nullptr);
  AddTopic(QStringLiteral("Beta"), nullptr);
  auto popup = std::make_unique<TwinAutoCompletion>();
  std::optional<TXqvAutoCompletionAction> chosen;
  QObject* served = nullptr;
  // What the topic editor page does with the request of its editor.
  Events->OnAutoCompletionNeeded().Add([&](QObject* anEditor, const QString& aText) {
    served = anEditor;
    popup->ShowAutoCompletion(anEditor, aText,
                              [&](QObject*, const TXqvAutoCompletionAction& anAction) { chosen = anAction; });
  });
  ASSERT_NO_FATAL_FAILURE(ShowEditor());
  E->move(100, 100);
  ASSERT_TRUE(XdoType(E.get(), QStringLiteral("see alp")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return E->RichViewEdit().RVData().GetPlainText().startsWith(QStringLiteral("see alp")); }, 5000));
  ASSERT_TRUE(XdoKey(E.get(), QStringLiteral("ctrl+space")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
  EXPECT_NE(served, nullptr);
  EXPECT_EQ(popup->edFilter->text(), QStringLiteral("alp"));
  EXPECT_EQ(popup->VisibleRowCount(), 2);
  // The popup is painted, with its rows.
  const QImage shot = GrabWindow(popup.get());
  EXPECT_FALSE(shot.isNull());
  ASSERT_TRUE(XdoKey(popup.get(), QStringLiteral("Down")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->CurrentVisibleRow() == 1; }, 5000));
  ASSERT_TRUE(XdoKey(popup.get(), QStringLiteral("Return")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, 5000));
  EXPECT_EQ(chosen->mode, amInsertTopicLink);
  EXPECT_EQ(chosen->id, child);
  EXPECT_EQ(chosen->text, QStringLiteral("alpha child"));
  EXPECT_FALSE(popup->isVisible());
  // No space reached the editor or the filter with Ctrl held.
  EXPECT_TRUE(E->RichViewEdit().RVData().GetPlainText().startsWith(QStringLiteral("see alp")));
  EXPECT_FALSE(E->RichViewEdit().RVData().GetPlainText().startsWith(QStringLiteral("see alp ")));
}
