// The image-map editor on a real screen: the Rectangle tool chosen with a
// click, a rectangle dragged over the picture and a circle drawn beside it,
// the rectangle's title typed, OK clicked; the image-map text holds both
// areas where the mouse drew them and the screen shows them in light red.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ObjectsFixture.h"
#include "Xqv.Cli.BarCode.Render.h"
#include "Xqv.Cli.Forms.Editor.ImageMap.h"
#include "Xqv.Cli.ImageMap.Areas.h"
#include "XqvModalAnswers.h"
#include "XqvWidgetTests.h"

using namespace objectstest;

namespace {

TEST(ImageMapXvfb, AreasDrawnWithTheMouseComeBackAsText) {
  RegisterObjectEditors();
  auto e = std::dynamic_pointer_cast<TwinImageMapEdit>(
      xqv::di::GlobalContainer().Resolve<IXqvCliFormImageMapEdit>());
  ASSERT_TRUE(e);
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QByteArray bytes = XqvImageToPng(image);
  QBuffer picture(&bytes);
  picture.open(QIODevice::ReadOnly);
  QPoint rectFrom, rectTo;
  QImage shot;
  xqvtest::TModalAnswers answers({[&](QWidget*) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
    TXqvImageMapView* view = e->imgEditor;
    // Scene point to screen point.
    const auto screen = [&](QPointF aScene) { return view->viewport()->mapToGlobal(view->mapFromScene(aScene)); };
    ASSERT_TRUE(xqvtest::XdoClickWidget(e->galTools->Item(TwinImageMapEdit::toolRectangle)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->MouseMode() == TXqvImageMapView::mmRectangle; }, 5000));
    rectFrom = screen(QPointF(20, 30));
    rectTo = screen(QPointF(120, 90));
    ASSERT_TRUE(xqvtest::XdoDrag(rectFrom, rectTo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->cmbShapes->count() == 1; }, 5000));
    EXPECT_EQ(e->galTools->CheckedIndex(), TwinImageMapEdit::toolSelect) << "the gallery shows Select again";
    ASSERT_TRUE(xqvtest::XdoClickWidget(e->galTools->Item(TwinImageMapEdit::toolCircle)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->MouseMode() == TXqvImageMapView::mmCircle; }, 5000));
    ASSERT_TRUE(xqvtest::XdoDrag(screen(QPointF(180, 40)), screen(QPointF(240, 140))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->cmbShapes->count() == 2; }, 5000));
    // Back to Select, and the rectangle chosen with a click on it.
    ASSERT_TRUE(xqvtest::XdoClickWidget(e->galTools->Item(TwinImageMapEdit::toolSelect)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->MouseMode() == TXqvImageMapView::mmSelect; }, 5000));
    ASSERT_TRUE(xqvtest::XdoClick(screen(QPointF(70, 60))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->SelectedObjectIndex() == 0; }, 5000));
    EXPECT_EQ(e->cmbShapes->currentText(), "Rectangle #1");
    ASSERT_TRUE(xqvtest::XdoClickWidget(e->edTitle));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->edTitle->hasFocus(); }, 5000));
    ASSERT_TRUE(xqvtest::XdoType(e.get(), QStringLiteral("Door")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->edTitle->text() == "Door"; }, 5000));
    shot = xqvtest::GrabWindow(e.get());
    ASSERT_TRUE(xqvtest::XdoClickWidget(e->findChild<QPushButton*>("btnOK")));
  }});
  ASSERT_TRUE(e->EditImageMap(&picture, QString()));
  const TXqvImageMapAreas areas = XqvImageMapAreasFromText(e->GetImageMapText());
  ASSERT_EQ(areas.size(), 2) << qPrintable(e->GetImageMapText());
  const QRect drawn(areas[0].Left, areas[0].Top, areas[0].Width, areas[0].Height);
  EXPECT_EQ(areas[0].Kind, imakRectangle);
  EXPECT_LE((drawn.topLeft() - QPoint(20, 30)).manhattanLength(), 3);
  EXPECT_LE((drawn.bottomRight() - QPoint(120, 90)).manhattanLength(), 4);
  EXPECT_EQ(areas[0].Title, "Door");
  EXPECT_EQ(areas[1].Kind, imakCircle);
  EXPECT_NEAR(areas[1].Width, 60, 3);
  EXPECT_EQ(areas[1].Height, areas[1].Width) << "an ellipse is drawn as a circle";
  // On the screen: the rectangle's inside is the white picture under the
  // light red fill, outside it the picture is white.
  ASSERT_FALSE(shot.isNull());
  const QPoint inside = e->mapFromGlobal((rectFrom + rectTo) / 2) * shot.devicePixelRatio();
  const QColor fill = shot.pixelColor(inside);
  EXPECT_GT(fill.red(), 230);
  EXPECT_LT(fill.green(), 215);
  EXPECT_NEAR(fill.green(), fill.blue(), 8);
  const QPoint outside = e->mapFromGlobal(rectFrom + QPoint(-10, 75)) * shot.devicePixelRatio();
  EXPECT_EQ(shot.pixelColor(outside), QColor(Qt::white));
  if (qEnvironmentVariableIsSet("XQV_SAVE_SHOTS")) shot.save(QStringLiteral("image-map-editor.png"));
}

}  // namespace
