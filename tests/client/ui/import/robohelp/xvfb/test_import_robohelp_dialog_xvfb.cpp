// The RoboHelp dialog on a real X server: it is drawn (not an empty
// surface), a click on the specific choice enables the list, and Cancel
// closes it without importing.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "RoboHelpDialogFixture.h"
#include "XqvWidgetTests.h"

namespace {

using RoboHelpDialogXvfb = xqvtest::TRoboHelpDialogFixture;

TEST_F(RoboHelpDialogXvfb, TheDialogIsDrawnAndAnswersClicks) {
  const bool result = Run(Modern, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Win));
    EXPECT_EQ(Win->windowTitle(), QStringLiteral("Import RoboHelp project"));
    const QImage shot = xqvtest::GrabWindow(Win);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(xqvtest::DistinctColours(shot), 8u);
    EXPECT_FALSE(Win->cmbImportedTocs->isEnabled());
    // On the radio button's mark.
    ASSERT_TRUE(xqvtest::XdoClick(
        Win->rbTocImportSpecific->mapToGlobal(QPoint(7, Win->rbTocImportSpecific->height() / 2))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Win->cmbImportedTocs->isEnabled(); }, 5000));
    // The label of the single choice chooses it.
    ASSERT_TRUE(xqvtest::XdoClickWidget(Win->lblTocImportSingle));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Win->rbTocImportSingle->isChecked(); }, 5000));
    EXPECT_FALSE(Win->cmbImportedTocs->isEnabled());
    ASSERT_TRUE(xqvtest::XdoClickWidget(Win->btnCancel));
  });
  EXPECT_TRUE(Shown);
  EXPECT_FALSE(result);
  EXPECT_TRUE(Outline().isEmpty());
}

}  // namespace
