// The dialog on a real X server: it is drawn (not an empty surface), a
// click on an element shows its page, a click on an option's check item
// unticks the element, and Cancel closes it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "XqvProjectImportFixture.h"
#include "XqvWidgetTests.h"

namespace {

using ImportXqvProjectXvfb = xqvtest::TXqvProjectImportFixture;

TEST_F(ImportXqvProjectXvfb, TheDialogIsDrawnAndAnswersClicks) {
  Run(Other, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Win));
    EXPECT_EQ(Win->windowTitle(), QStringLiteral("Import Scrivane project"));
    const QImage shot = xqvtest::GrabWindow(Win);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(xqvtest::DistinctColours(shot), 8u);
    // A click on "Topics" in the element tree shows the topics page.
    const QModelIndex topics = Win->tvElements->FindProxy()->mapFromSource(
        Win->FindElementNode(TwinImportXqvProject::kNodeTopics));
    const QRect r = Win->tvElements->visualRect(topics);
    ASSERT_TRUE(r.isValid());
    ASSERT_TRUE(xqvtest::XdoClick(Win->tvElements->viewport()->mapToGlobal(QPoint(r.right() - 4, r.center().y()))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Win->lytElements->currentWidget() == Win->lytTabTopics; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Win->cbImportTopics->isVisible(); }, 5000));
    // On the check item's box: the topics element is unticked.
    ASSERT_TRUE(xqvtest::XdoClick(Win->cbImportTopics->mapToGlobal(QPoint(7, Win->cbImportTopics->height() / 2))));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return !Win->tvElements->FindProxy()->IsChecked(Win->FindElementNode(TwinImportXqvProject::kNodeTopics));
        },
        5000));
    EXPECT_FALSE(Win->actnStyleKeepOriginal->isEnabled());
    ASSERT_TRUE(xqvtest::XdoClickWidget(Win->btnCancel));
  });
  EXPECT_TRUE(Shown);
  EXPECT_FALSE(Win->isVisible());
}

}  // namespace
