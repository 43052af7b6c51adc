// The image editor on a real screen: "Draw shape" clicked on the ribbon, a
// shape dragged over the picture with the mouse, the mouse back in Select,
// a shape of the stamp list dragged onto the picture and its row then
// dragged out of the layer list; the window shows the light blue shape over
// the white picture, and "Save and exit" writes what is left into the file.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QListWidget>
#include <QTest>

#include "ImageEditorFixture.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "XqvWidgetTests.h"

using namespace imageedittest;

namespace {

using TImageEditorXvfb = TImageEditorFixture;

TEST_F(TImageEditorXvfb, AShapeDrawnWithTheMouseIsSeenAndSaved) {
  const QString file = Write(QStringLiteral("drawn.png"), PictureBytes(Filled(300, 200, Qt::white)));
  QBuffer source;
  QPoint from, to;
  QImage shot;
  const bool ok = Edit(file, &source, [&](TwinEditorImage& e) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    TXqvLayeredImageView* view = e.imgMain;
    const auto screen = [&](QPointF aPicture) { return view->viewport()->mapToGlobal(view->mapFromScene(aPicture)); };
    TXqvBarItem* draw = e.barRibbon->BarManager()->Item(QStringLiteral("btnDrawShape"));
    ASSERT_TRUE(draw);
    QWidget* button = e.barRibbon->ItemView(draw);
    ASSERT_TRUE(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000));
    ASSERT_TRUE(xqvtest::XdoClickWidget(button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->MouseMode() == TXqvLayeredImageView::mmDrawShape; }, 5000));
    from = screen(QPointF(40, 30));
    to = screen(QPointF(160, 130));
    ASSERT_TRUE(xqvtest::XdoDrag(from, to));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->LayerCount() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->MouseMode() == TXqvLayeredImageView::mmSelect; }, 5000))
        << "after drawing the mouse selects again";
    EXPECT_EQ(view->CurrentLayerIndex(), 1);
    // A shape of the stamp list dragged onto the picture lands where it is
    // dropped.
    e.dockStamps->show();
    e.dockStamps->raise();
    QListWidgetItem* ellipse = e.lstStamps->findItems(QStringLiteral("Ellipse"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(ellipse);
    e.lstStamps->scrollToItem(ellipse);
    e.lstStamps->setCurrentItem(ellipse);
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.lstStamps->viewport()->isVisible(); }, 5000));
    QTest::qWait(100);
    const QPoint grab = e.lstStamps->viewport()->mapToGlobal(e.lstStamps->visualItemRect(ellipse).center());
    ASSERT_TRUE(xqvtest::XdoDragAsync(grab, screen(QPointF(200, 20)), 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->LayerCount() == 3; }, 10000)) << "the drop adds one layer";
    const TXqvImageLayerData dropped = view->Layers().last()->Data();
    EXPECT_EQ(dropped.ShapeNo, 2);
    EXPECT_LE((dropped.Pos - QPointF(200, 20)).manhattanLength(), 3);
    EXPECT_EQ(dropped.Size, QSizeF(150, 150));
    QTest::qWait(100);
    shot = xqvtest::GrabWindow(&e);
    // Its row dragged out of the layer list and dropped on the ribbon: the
    // layer is deleted.
    e.dockLayers->show();
    e.dockLayers->raise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.lstLayers->isVisible() && e.lstLayers->count() == 3; }, 5000));
    QTest::qWait(100);
    QListWidgetItem* top = e.lstLayers->item(0);
    ASSERT_EQ(top->text(), "Ellipse");
    const QPoint row = e.lstLayers->viewport()->mapToGlobal(e.lstLayers->visualItemRect(top).center());
    ASSERT_TRUE(xqvtest::XdoDragAsync(row, e.barRibbon->mapToGlobal(QPoint(e.barRibbon->width() - 60, 80)), 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->LayerCount() == 2; }, 10000)) << "the dragged-out layer is gone";
    EXPECT_EQ(view->Layers().last()->Data().ShapeNo, 0) << "the drawn shape stays";
    e.actnSaveAndExit->trigger();
  });
  ASSERT_TRUE(ok);
  ASSERT_FALSE(shot.isNull());
  if (qEnvironmentVariableIsSet("XQV_SAVE_SHOTS")) shot.save(QStringLiteral("image-editor.png"));
  // On the screen: light blue inside the shape, white picture outside it.
  const QPoint inside = Editor->mapFromGlobal((from + to) / 2) * shot.devicePixelRatio();
  const QColor fill = shot.pixelColor(inside);
  EXPECT_NEAR(fill.red(), 0x83, 12);
  EXPECT_NEAR(fill.green(), 0xBE, 12);
  EXPECT_NEAR(fill.blue(), 0xEC, 12);
  const QPoint outside = Editor->mapFromGlobal(to + QPoint(30, 30)) * shot.devicePixelRatio();
  EXPECT_EQ(shot.pixelColor(outside), QColor(Qt::white));
  // In the saved picture: the shape where the mouse drew it.
  const QImage saved(file);
  ASSERT_EQ(saved.size(), QSize(300, 200));
  EXPECT_NEAR(saved.pixelColor(100, 80).blue(), 0xEC, 12);
  EXPECT_EQ(saved.pixelColor(20, 20), QColor(Qt::white));
  EXPECT_EQ(saved.pixelColor(190, 160), QColor(Qt::white));
  EXPECT_EQ(saved.pixelColor(275, 95), QColor(Qt::white)) << "the deleted ellipse";
}

}  // namespace
