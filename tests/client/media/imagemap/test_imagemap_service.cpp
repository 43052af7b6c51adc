// The image-map service over a graphics scene: texts loaded into shapes
// (geometry, texts, look), bad texts refused after logging with the shapes
// before the fault kept, new shapes set up, and the text written back.
#include <gtest/gtest.h>

#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Services.Components.ImageEn.h"
#include "Xqv.Di.h"

namespace {

struct Fixture {
  std::shared_ptr<TXqvFakeDebugLogging> Log = std::make_shared<TXqvFakeDebugLogging>();
  TXqvCliServiceImageEn Service;
  QGraphicsScene View;
  Fixture() {
    xqv::di::Container c;
    c.RegisterInstance<IXqvServiceDebugLogging>(Log);
    c.Build();
    Service.Inject(c);
  }
  QList<QAbstractGraphicsShapeItem*> Shapes() const { return XqvImageMapShapes(&View); }
};

}  // namespace

TEST(ImageMapService, LoadsShapesWithGeometryTextsAndLook) {
  Fixture f;
  QGraphicsPixmapItem* picture = f.View.addPixmap(QPixmap(4, 4));
  f.View.addRect(0, 0, 5, 5);  // a shape left from before: removed
  const QString longTitle(300, 't');
  f.Service.LoadImageMapFromText(&f.View, QStringLiteral("R|10|20|110|70||") + "|C|50|50|10|\"a|b\"|topic://x" +
                                              "|P|3|0|0|50|0|25|40|Tip|M|R|a|b|c|d|" + longTitle + "|l|P|0|t|l");
  const auto shapes = f.Shapes();
  ASSERT_EQ(shapes.size(), 5);
  EXPECT_TRUE(f.View.items().contains(picture)) << "the picture is no shape";

  auto* rect = dynamic_cast<QGraphicsRectItem*>(shapes[0]);
  ASSERT_TRUE(rect);
  EXPECT_EQ(XqvImageMapShapeBox(rect), QRect(10, 20, 100, 50));
  EXPECT_EQ(XqvImageMapShapeTitle(rect), QString());
  EXPECT_EQ(rect->brush().color(), QColor(255, 128, 128, 125));
  EXPECT_EQ(rect->brush().style(), Qt::SolidPattern);

  auto* circle = dynamic_cast<QGraphicsEllipseItem*>(shapes[1]);
  ASSERT_TRUE(circle);
  EXPECT_EQ(XqvImageMapShapeBox(circle), QRect(40, 40, 20, 20));
  EXPECT_EQ(XqvImageMapShapeTitle(circle), QStringLiteral("a|b"));
  EXPECT_EQ(XqvImageMapShapeLink(circle), QStringLiteral("topic://x"));

  auto* poly = dynamic_cast<QGraphicsPolygonItem*>(shapes[2]);
  ASSERT_TRUE(poly);
  EXPECT_EQ(poly->polygon(), QPolygonF(QList<QPointF>{{0, 0}, {50, 0}, {25, 40}}));

  // Fields that are no integers read as 0; texts are cut at 255.
  EXPECT_EQ(XqvImageMapShapeBox(shapes[3]), QRect(0, 0, 0, 0));
  EXPECT_EQ(XqvImageMapShapeTitle(shapes[3]).size(), 255);
  EXPECT_TRUE(dynamic_cast<QGraphicsPolygonItem*>(shapes[4])->polygon().isEmpty());

  // The text written back from the view.
  EXPECT_EQ(XqvImageMapTextOf(&f.View), QStringLiteral("R|10|20|110|70|||C|50|50|10|\"a|b\"|topic://x|"
                                                       "P|3|0|0|50|0|25|40|Tip|M|R|0|0|0|0|") +
                                            QString(255, 't') + "|l|P|0|t|l");

  // Empty text clears the view.
  f.Service.LoadImageMapFromText(&f.View, QString());
  EXPECT_TRUE(f.Shapes().isEmpty());
  EXPECT_TRUE(f.Log->Lines.isEmpty());
}

TEST(ImageMapService, BadTextIsLoggedAndRefusedKeepingTheShapesBefore) {
  const struct {
    const char* Text;
    int Kept;
  } cases[] = {
      {"R|10|20|110|70|Title|link|", 1},  // a separator at the end: an empty code
      {"r|1|2|3|4|t|l", 0},               // codes are case sensitive
      {"R|10|20|110|70|a|b|R|1|2|3|4", 1},  // the second rectangle is cut short
      {"P|-1|t|l", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Fixture f;
    EXPECT_THROW(f.Service.LoadImageMapFromText(&f.View, QString::fromLatin1(c.Text)), EXqvImageMapText);
    EXPECT_EQ(f.Shapes().size(), c.Kept);
    EXPECT_TRUE(f.Log->Contains(QStringLiteral("LoadImageMapFromText(OBJECT, %1)").arg(QLatin1String(c.Text))));
  }
}

TEST(ImageMapService, NewShapesAreSetUp) {
  Fixture f;
  QGraphicsEllipseItem* drawn = f.View.addEllipse(5, 5, 30, 12);
  EXPECT_FALSE(XqvImageMapIsArea(drawn));
  EXPECT_TRUE(f.Shapes().isEmpty()) << "a shape not set up is no area";
  f.Service.SetupNewImageMapVectorShape(&f.View, drawn);
  EXPECT_TRUE(XqvImageMapIsArea(drawn));
  EXPECT_EQ(drawn->rect(), QRectF(5, 5, 30, 30)) << "an ellipse becomes a circle";
  EXPECT_EQ(drawn->brush().color(), QColor(255, 128, 128, 125));
  XqvImageMapSetShapeLink(drawn, QString(400, 'l'));
  XqvImageMapSetShapeTitle(drawn, QStringLiteral("quote \" here"));
  // Setting up again keeps the texts.
  f.Service.SetupNewImageMapVectorShape(&f.View, drawn);
  EXPECT_EQ(XqvImageMapShapeLink(drawn).size(), 255);
  EXPECT_EQ(XqvImageMapTextOf(&f.View), "C|20|20|15|\"quote \"\" here\"|" + QString(255, 'l'));
  EXPECT_THROW(f.Service.SetupNewImageMapVectorShape(&f.View, nullptr), Exception);
  EXPECT_TRUE(f.Log->Contains(QStringLiteral("SetupNewImageMapVectorShape(OBJECT, ")));
}
