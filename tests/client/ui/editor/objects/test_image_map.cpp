// The image-map text read and written (a table of texts, and of texts that
// are refused with the areas before the bad item kept), and the image-map
// editor offscreen: areas loaded, listed, edited, deleted and written back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "ObjectsFixture.h"
#include "Xqv.Cli.BarCode.Render.h"
#include "Xqv.Cli.Forms.Editor.ImageMap.h"
#include "Xqv.Cli.ImageMap.Areas.h"
#include "XqvModalAnswers.h"

using namespace objectstest;

namespace {

// Checks the image-map text format on its own and then the editor window that loads and writes it.
// Areas are kept as boxes or point lists, while the text has right and bottom for a rectangle and
// centre and radius for a circle, so most expected values are conversions between the two. The
// window tests queue their actions first, then call EditImageMap and read GetImageMapText once it
// has returned. Mouse tests give picture points, which are the scene's coordinates, and map them
// to the view before sending events.
TXqvImageMapArea Rect(int aLeft, int aTop, int aWidth, int aHeight, const QString& aTitle, const QString& aLink) {
  TXqvImageMapArea a;
  a.Kind = imakRectangle;
  a.Left = aLeft, a.Top = aTop, a.Width = aWidth, a.Height = aHeight;
  a.Title = aTitle, a.Link = aLink;
  return a;
}
// A circle is held as its square box: aLeft and aTop are the corner of the box, not the centre,
// and aWidth is the diameter.
TXqvImageMapArea Circle(int aLeft, int aTop, int aWidth, const QString& aTitle, const QString& aLink) {
  TXqvImageMapArea a = Rect(aLeft, aTop, aWidth, aWidth, aTitle, aLink);
  a.Kind = imakCircle;
  return a;
}
// The box fields keep their defaults; a polygon is described by its points alone.
TXqvImageMapArea Polygon(const QPolygon& aPoints, const QString& aTitle, const QString& aLink) {
  TXqvImageMapArea a;
  a.Kind = imakPolygon;
  a.Points = aPoints;
  a.Title = aTitle, a.Link = aLink;
  return a;
}

TEST(ImageMapText, AreasAreWrittenAndReadBack) {
  struct TCase {
    const char* Name;
    TXqvImageMapAreas Areas;
    QString Text;
  };
  const QPolygon five{QPoint(1, 2), QPoint(30, 4), QPoint(50, 60), QPoint(20, 80), QPoint(0, 40)};
  // A rectangle 30 wide and 40 high at 10,20 is written with right 10 + 30 = 40 and bottom 20 + 40
  // = 60. A circle in a box of 10 at 0,0 becomes centre 5,5 and radius 5. An item holding the
  // delimiter or a quote is put in quotes with inner quotes doubled; spaces alone need none. A
  // polygon has its point count before the coordinates.
  const TCase cases[] = {
      {"none", {}, QString()},
      {"rectangle", {Rect(10, 20, 30, 40, "Top", "topic://a")}, "R|10|20|40|60|Top|topic://a"},
      {"quoted title and link", {Rect(0, 0, 5, 5, "a|b \"c\"", "x|y")}, "R|0|0|5|5|\"a|b \"\"c\"\"\"|\"x|y\""},
      {"spaces unquoted", {Circle(0, 0, 10, "two words", "")}, "C|5|5|5|two words|"},
      {"polygon of five", {Polygon(five, "", "L")}, "P|5|1|2|30|4|50|60|20|80|0|40||L"},
      {"mixed order kept",
       {Rect(1, 1, 2, 2, "r1", ""), Polygon({QPoint(0, 0), QPoint(9, 0), QPoint(0, 9)}, "p1", ""),
        Rect(5, 5, 1, 1, "r2", "")},
       "R|1|1|3|3|r1||P|3|0|0|9|0|0|9|p1||R|5|5|6|6|r2|"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    EXPECT_EQ(XqvImageMapAreasToText(k.Areas), k.Text);
    EXPECT_EQ(XqvImageMapAreasFromText(k.Text), k.Areas);
  }
  // An odd circle width is written by its half and reads back even.
  const QString odd = XqvImageMapAreasToText({Circle(10, 20, 41, "", "")});
  // Half of 41 is 20, so the centre is 10 + 20 = 30 and 20 + 20 = 40. Read back, the box starts at
  // 10,20 again but is 40 wide: the odd pixel is lost on the first save.
  EXPECT_EQ(odd, "C|30|40|20||");
  EXPECT_EQ(XqvImageMapAreasFromText(odd), TXqvImageMapAreas{Circle(10, 20, 40, "", "")});
  // Longer titles and links are cut.
  const TXqvImageMapAreas cut = XqvImageMapAreasFromText("R|0|0|1|1|" + QString(300, 'a') + "|" + QString(256, 'b'));
  // 300 and 256 characters both end at 255, the second being just one over the limit.
  ASSERT_EQ(cut.size(), 1);
  EXPECT_EQ(cut[0].Title.size(), 255);
  EXPECT_EQ(cut[0].Link.size(), 255);
}

TEST(ImageMapText, BadTextIsRefusedKeepingTheAreasBeforeIt) {
  struct TCase {
    const char* Text;
    int Kept;
  };
  // Kept counts the complete areas before the bad item. "P|9" promises nine points, thus 18
  // numbers, with six items left. For the two range cases, the circle's box would be 2 *
  // 1888888880 = 3777777760 wide and the rectangle 4000000000, both above the 2147483647 an int
  // can hold.
  const TCase cases[] = {
      {"X|1|2|3|4|t|l", 0},
      {"R|1|2|3|4|t|l|R|1|2", 1},           // coordinates run out
      {"R|1|2|3|4|t", 0},                   // no link
      {"C|1|2|-3|t|l", 0},                  // negative radius
      {"P|9|1|2|3|4|t|l", 0},               // more points than items
      {"P|-1|t|l", 0},
      {"C|1|2|3|t|l|r|1|2|3|4|t|l", 1},     // shape letters are case sensitive
      {"R|1|2|3|4|t|l|", 1},                // a trailing delimiter is an empty item
      {"C|9|1888888880|1888888880|t|l", 0},  // a box beyond the integer range
      {"R|-2000000000|0|2000000000|5|t|l", 0},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Text);
    try {
      // The result is dropped, since the exception is what counts; a normal return runs into the
      // failure on the next line.
      XqvImageMapAreasFromText(QString::fromLatin1(k.Text));
      ADD_FAILURE() << "accepted";
    } catch (const EXqvImageMapText& e) {
      // The areas read so far travel inside the exception, so a caller can still show them.
      EXPECT_EQ(e.Areas.size(), k.Kept);
      EXPECT_STREQ(e.what(), "A problem occurred while loading the image map data. Some shapes might be missing.");
    }
  }
}

class ImageMapEditor : public ::testing::Test {
 protected:
  void SetUp() override { RegisterObjectEditors(); }
  std::shared_ptr<TwinImageMapEdit> Editor() {
    return std::dynamic_pointer_cast<TwinImageMapEdit>(xqv::di::GlobalContainer().Resolve<IXqvCliFormImageMapEdit>());
  }
  static QByteArray Png(int aWidth, int aHeight) {
    QImage image(aWidth, aHeight, QImage::Format_RGB32);
    // A colour clearly different from white, since the grips are later recognised by their white
    // pixels.
    image.fill(Qt::darkCyan);
    return XqvImageToPng(image);
  }
};

TEST_F(ImageMapEditor, AreasAreListedEditedDeletedAndWrittenBack) {
  const QString text = "R|10|20|40|60|first|L1|C|30|40|20|round|L2|P|3|0|0|50|0|0|50|tri||R|1|1|2|2|second|";
  // QBuffer works on this array without copying it, so the array has to outlive the buffer.
  QByteArray bytes = Png(200, 100);
  QBuffer picture(&bytes);
  picture.open(QIODevice::ReadOnly);
  auto e = Editor();
  EXPECT_TRUE(e->isHidden());
  {
  // The block ends this set of answers before the one for Cancel is made further down.
  xqvtest::TModalAnswers answers({[&](QWidget*) {
    EXPECT_EQ(e->windowTitle(), "Image map editor");
    // One scene unit is one picture pixel, so area coordinates and scene points can be compared
    // directly.
    EXPECT_EQ(e->FScene->sceneRect(), QRectF(0, 0, 200, 100));
    QStringList shapes;
    for (int i = 0; i < e->cmbShapes->count(); ++i) shapes << e->cmbShapes->itemText(i);
    // The numbers count within a kind, not over the list: the fourth area is Rectangle #2.
    EXPECT_EQ(shapes, QStringList({"Rectangle #1", "Circle #1", "Polygon #1", "Rectangle #2"}));
    EXPECT_FALSE(e->pnlProperties->isVisibleTo(e.get()));
    // The circle chosen in the list: its group and values.
    e->cmbShapes->setCurrentIndex(1);
    EXPECT_EQ(e->SelectedObjectIndex(), 1);
    EXPECT_TRUE(e->grpCircle->isVisibleTo(e.get()));
    EXPECT_FALSE(e->grpRectangle->isVisibleTo(e.get()));
    // The text has the centre 30,40 and radius 20, while the window shows the corner of the box:
    // top 40 - 20 = 20, left 30 - 20 = 10.
    EXPECT_EQ(e->edCircleTop->value(), 20);
    EXPECT_EQ(e->edCircleLeft->value(), 10);
    EXPECT_EQ(e->edCircleRadius->value(), 20);
    EXPECT_EQ(e->edTitle->text(), "round");
    // The corner stays and the centre moves: 10 + 25 = 35 and 20 + 25 = 45, which is the
    // "C|35|45|25" expected at the end.
    e->edCircleRadius->setValue(25);
    e->edTitle->setText(QString());
    // setText does not emit textEdited, the signal for a user's typing, so it is sent by hand. The
    // area takes the text that comes with the signal.
    e->edTitle->textEdited(QStringLiteral("a|b"));
    // The first rectangle: right and bottom change its size, top moves it.
    e->SelectArea(0);
    EXPECT_TRUE(e->grpRectangle->isVisibleTo(e.get()));
    EXPECT_EQ(e->edRectRight->value(), 40);
    EXPECT_EQ(e->edRectBottom->value(), 60);
    // Right moves alone and widens the area from 30 to 80. Top then shifts the whole rectangle:
    // the height stays 40, so bottom goes from 60 to 45.
    e->edRectRight->setValue(90);
    e->edRectTop->setValue(5);
    EXPECT_EQ(e->edRectBottom->value(), 45) << "moving keeps the height";
    e->SetSelectedLink(QString(300, 'z'));
    // The polygon deleted with the Delete tool.
    e->SelectArea(2);
    // Delete acts as a command, not as a lasting mode: choosing it removes the selected area and
    // the gallery returns to Select.
    e->galTools->SetChecked(TwinImageMapEdit::toolDelete);
    EXPECT_EQ(e->galTools->CheckedIndex(), TwinImageMapEdit::toolSelect);
    EXPECT_FALSE(e->pnlProperties->isVisibleTo(e.get())) << "nothing is selected after deleting";
    EXPECT_EQ(e->cmbShapes->count(), 3);
    e->findChild<QPushButton*>("btnOK")->click();
  }});
  ASSERT_TRUE(e->EditImageMap(&picture, text));
  }
  EXPECT_EQ(e->SelectedObjectIndex(), -1);
  // The remaining areas keep their order, the link of 300 characters is cut to 255, and the title
  // with a delimiter comes out quoted.
  EXPECT_EQ(e->GetImageMapText(), "R|10|5|90|45|first|" + QString(255, 'z') + "|C|35|45|25|\"a|b\"|L2|R|1|1|2|2|second|");

  // Cancel: the caller keeps its text; the next call replaces the areas
  // and keeps the picture when none is given.
  xqvtest::TModalAnswers cancel({[&](QWidget*) {
    // The new, empty text has already replaced the areas when the window shows. Cancel does not
    // bring the old ones back, so a caller has to go by the false result and keep its own text.
    EXPECT_EQ(e->cmbShapes->count(), 0);
    e->findChild<QPushButton*>("btnCancel")->click();
  }});
  EXPECT_FALSE(e->EditImageMap(nullptr, QString()));
  EXPECT_EQ(e->GetImageMapText(), QString());
  EXPECT_EQ(e->FScene->sceneRect(), QRectF(0, 0, 200, 100));
}

TEST_F(ImageMapEditor, UnreadableTextRaisesWithoutShowingTheWindow) {
  auto e = Editor();
  // No modal answer is prepared, because the text is read before the window would open. The first
  // area ends with an empty link, and Q is no known shape.
  EXPECT_THROW(e->EditImageMap(nullptr, QStringLiteral("R|1|1|2|2|ok||Q|9")), EXqvImageMapText);
  EXPECT_TRUE(e->isHidden());
  EXPECT_EQ(e->GetImageMapText(), "R|1|1|2|2|ok|") << "the areas before the bad item are loaded";
}

// Presses at one picture point, drags to another and lets go, as the mouse
// does in the view.
void Drag(TwinImageMapEdit& anEditor, const QPointF& aFrom, const QPointF& aTo) {
  // A graphics view gets its mouse events on the viewport, and their positions are in viewport
  // coordinates.
  QWidget* port = anEditor.imgEditor->viewport();
  const auto send = [&](QEvent::Type aType, const QPointF& aScene, Qt::MouseButton aButton, Qt::MouseButtons aButtons) {
    const QPointF at = anEditor.imgEditor->mapFromScene(aScene);
    QMouseEvent e(aType, at, port->mapToGlobal(at), aButton, aButtons, Qt::NoModifier);
    QApplication::sendEvent(port, &e);
  };
  // A move has no button of its own but still reports the held one, and the release no longer
  // counts the left button as down. The halfway point makes it a real drag: from 50,40 to 80,70 it
  // passes 65,55.
  send(QEvent::MouseButtonPress, aFrom, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, (aFrom + aTo) / 2, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, aTo, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, aTo, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ImageMapEditor, GripsResizeTheSelectedAreaAndPolygonPointsStayInThePicture) {
  // A 200 x 100 picture: rectangle 10,10-50,40; circle of box 80,30 40 wide;
  // triangle 10,60 60,60 10,90.
  const QString text = "R|10|10|50|40|r||C|100|50|20|c||P|3|10|60|60|60|10|90|p|";
  struct TCase {
    const char* Name;
    int Area;
    QPointF From, To;
    QString Area0, Area1, Area2;  // the three areas' text afterwards (empty: unchanged)
  };
  // An edge pulled past its opposite swaps with it: left 10 dragged to 70 with right at 50 gives
  // 50 to 70. The circle's box starts at 80,30, so its corner at 130,75 offers 50 by 45; the
  // larger side wins, giving radius 25 and centre 105,55. The polygon point 300,-20 is held at
  // 200,0. Moving the whole rectangle by -100 is not held back.
  const TCase cases[] = {
      {"rectangle's bottom right corner", 0, {50, 40}, {80, 70}, "R|10|10|80|70|r|", {}, {}},
      {"rectangle's left edge past its right", 0, {10, 25}, {70, 25}, "R|50|10|70|40|r|", {}, {}},
      {"rectangle's top edge", 0, {30, 10}, {30, 0}, "R|10|0|50|40|r|", {}, {}},
      {"circle's corner keeps it round", 1, {120, 70}, {130, 75}, {}, "C|105|55|25|c|", {}},
      {"polygon point dragged out stays on the edge", 2, {60, 60}, {300, -20}, {}, {},
       "P|3|10|60|200|0|10|90|p|"},
      {"a whole area may move beyond the edges", 0, {30, 25}, {-70, 25}, "R|-90|10|-50|40|r|", {}, {}},
  };
  QByteArray bytes = Png(200, 100);
  QBuffer picture(&bytes);
  picture.open(QIODevice::ReadOnly);
  auto e = Editor();
  const QString original[] = {"R|10|10|50|40|r|", "C|100|50|20|c|", "P|3|10|60|60|60|10|90|p|"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool gripShown = false;
    xqvtest::TModalAnswers answers({[&](QWidget*) {
      // The layout has to settle before scene points are mapped, or the positions would belong to
      // the old size.
      e->resize(1000, 640);
      QApplication::processEvents();
      e->SelectArea(c.Area);
      QApplication::processEvents();
      // The grip under the pressed point is drawn (white on the cyan picture).
      const QPoint at = e->imgEditor->mapFromScene(c.From);
      // GripAt gives a negative number where there is no grip. The last case presses at 30,25, the
      // middle of the rectangle, where none is expected.
      gripShown = e->imgEditor->GripAt(at) >= 0 || QString(c.Name).startsWith("a whole");
      const QImage shot = e->imgEditor->viewport()->grab().toImage();
      if (e->imgEditor->GripAt(at) >= 0) EXPECT_EQ(shot.pixelColor(at), QColor(Qt::white));
      Drag(*e, c.From, c.To);
      e->findChild<QPushButton*>("btnOK")->click();
    }});
    // The same buffer serves each case, and loading the picture moves its read position.
    picture.seek(0);
    ASSERT_TRUE(e->EditImageMap(&picture, text));
    EXPECT_TRUE(gripShown);
    // Areas a case leaves empty must equal their original text, so a drag that disturbs a
    // neighbour fails too.
    const QString want = (c.Area0.isEmpty() ? original[0] : c.Area0) + "|" + (c.Area1.isEmpty() ? original[1] : c.Area1) +
                         "|" + (c.Area2.isEmpty() ? original[2] : c.Area2);
    EXPECT_EQ(e->GetImageMapText(), want);
  }

  // A polygon drawn with clicks beyond the picture gets its points on the edges.
  xqvtest::TModalAnswers draw({[&](QWidget*) {
    QApplication::processEvents();
    e->galTools->SetChecked(TwinImageMapEdit::toolPolygon);
    QWidget* port = e->imgEditor->viewport();
    const auto click = [&](const QPointF& aScene, QEvent::Type aType) {
      const QPointF at = e->imgEditor->mapFromScene(aScene);
      QMouseEvent press(aType, at, port->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(port, &press);
      QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QApplication::sendEvent(port, &release);
    };
    click({20, 20}, QEvent::MouseButtonPress);
    click({250, 20}, QEvent::MouseButtonPress);
    click({250, 150}, QEvent::MouseButtonPress);
    // The double click ends the polygon and adds no point of its own: three clicks give three
    // points. 250,20 is held at 200,20 and 250,150 at 200,100, the far corner of the picture kept
    // from the last call.
    click({250, 150}, QEvent::MouseButtonDblClick);
    e->findChild<QPushButton*>("btnOK")->click();
  }});
  ASSERT_TRUE(e->EditImageMap(nullptr, QString()));
  EXPECT_EQ(e->GetImageMapText(), "P|3|20|20|200|20|200|100||");
}

}  // namespace
