// The ribbon on a real X server (Xvfb): the test ribbon with a context shown
// and the quick-access toolbar below, its key tips, an open drop-down
// gallery and the backstage view, each against a committed golden in the
// light and the dark palette; then real clicks through xdotool on a large
// button and on a split button's arrow.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "../../UiTestFixture.h"
#include "../TestRibbon.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class RibbonXvfbTest : public TUiFixture {
 protected:
  void SetUp() override {
    TUiFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FPalette = QApplication::palette();
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QApplication::setPalette(FPalette);
    TUiFixture::TearDown();
  }

  // Every look of the ribbon in one palette.
  void LooksAsItShould(const QString& aSuffix) {
    TTestRibbon r;
    r.PictureTools->SetVisible(true);
    r.Ribbon->SetQuickAccessPosition(TXqvQuickAccessPosition::qtpBelowRibbon);
    r.Show();
    EXPECT_TRUE(MatchesGolden(GrabWindow(r.Window.get()), Golden(QStringLiteral("ribbon") + aSuffix)));

    // Key tips of the Home tab's items.
    QTest::keyClick(r.Window.get(), Qt::Key_Alt);
    QTest::keyClick(r.Window.get(), 'h');
    ASSERT_EQ(r.Ribbon->KeyTipLevel(), 2);
    EXPECT_TRUE(MatchesGolden(GrabWindow(r.Window.get()), Golden(QStringLiteral("keytips") + aSuffix)));
    QTest::keyClick(r.Window.get(), Qt::Key_Escape);
    QTest::keyClick(r.Window.get(), Qt::Key_Escape);
    ASSERT_EQ(r.Ribbon->KeyTipLevel(), 0);

    // The table grid dropped down, a rectangle of cells selected.
    r.Ribbon->SetActiveTab(r.Tools);
    QWidget* table = r.Ribbon->ItemView(r.Table);
    ASSERT_NE(table, nullptr);
    r.Table->DropDown(table);
    ASSERT_TRUE(r.Table->IsDroppedDown());
    for (TXqvGalleryGroupItem* e : r.Table->AllItems()) e->SetSelected(e->Tag().toInt() % 10 <= 2 && e->Tag().toInt() <= 12);
    EXPECT_TRUE(MatchesGolden(GrabWindow(r.Table->DropDownWindow()), Golden(QStringLiteral("gallery") + aSuffix)));
    r.Table->CloseUp();

    // The backstage view over the window.
    r.Ribbon->ApplicationButton()->click();
    ASSERT_TRUE(r.Backstage->IsShown());
    EXPECT_TRUE(MatchesGolden(GrabWindow(r.Window.get()), Golden(QStringLiteral("backstage") + aSuffix)));
    r.Backstage->CloseUp();
  }

  QPalette FPalette;
};

bool WaitFor(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 100 && !aCondition(); ++i) QTest::qWait(20);
  return aCondition();
}

}  // namespace

TEST_F(RibbonXvfbTest, TheRibbonLooksAsItShouldInTheLightPalette) { LooksAsItShould(QStringLiteral("-light")); }

TEST_F(RibbonXvfbTest, TheRibbonLooksAsItShouldInTheDarkPalette) {
  QApplication::setPalette(DarkPalette());
  LooksAsItShould(QStringLiteral("-dark"));
}

TEST_F(RibbonXvfbTest, ClicksOnALargeButtonAndOnASplitButtonsArrowRunTheActionOrOpenTheMenu) {
  TTestRibbon r;
  r.Show();
  QSignalSpy remove(r.Act(QStringLiteral("actnTocDelete")), &QAction::triggered);
  QSignalSpy paste(r.Act(QStringLiteral("actnPaste")), &QAction::triggered);
  QWidget* large = r.Ribbon->ItemView(r.Manager->Item(QStringLiteral("barBtnDeleteTopic")));
  ASSERT_NE(large, nullptr);
  GrabWindow(r.Window.get());  // exposed and painted
  ASSERT_TRUE(XdoClickWidget(large));
  EXPECT_TRUE(WaitFor([&] { return remove.count() == 1; }));

  // The arrow of the split paste button opens its menu and runs nothing.
  QWidget* split = r.Ribbon->ItemView(r.Manager->Item(QStringLiteral("barBtnPaste")));
  ASSERT_NE(split, nullptr);
  QString opened;
  QStringList entries;
  QTimer::singleShot(600, [&] {
    if (auto* menu = OpenPopup<QMenu>()) {
      opened = menu->objectName();
      for (QAction* a : menu->actions()) entries << a->text();
      menu->close();
    }
  });
  ASSERT_TRUE(XdoClick(split->mapToGlobal(QPoint(split->width() - 4, split->height() / 2))));
  EXPECT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened, QStringLiteral("mnuPaste"));
  EXPECT_EQ(entries, (QStringList{QStringLiteral("Paste"), QStringLiteral("Paste as text")}));
  EXPECT_EQ(paste.count(), 0);
  // The main part runs the action.
  ASSERT_TRUE(XdoClick(split->mapToGlobal(QPoint(split->width() / 3, split->height() / 2))));
  EXPECT_TRUE(WaitFor([&] { return paste.count() == 1; }));
}
