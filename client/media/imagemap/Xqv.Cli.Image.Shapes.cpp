/*
 * Supplies numbered vector shapes by name and as painter paths fitted to a given box. Each entry
 * of one list pairs a name with a function that draws the outline in a unit square, and a shape's
 * number is its position in that list. The list is built on first use and kept unchanged; a path
 * is made anew on each request and then stretched to the box. Small helpers for polygons, stars,
 * rings and turned copies do most of the drawing. Holes come from contours lying inside one
 * another under the odd-even fill rule, so overlapping parts that should stay solid are united or
 * filled by the winding rule.
 */
#include "Xqv.Cli.Image.Shapes.h"

#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Shapes are drawn in the unit square (0,0)-(1,1) and mapped onto the box.
using TPathMaker = std::function<QPainterPath()>;

// Make is stored and runs later, on each request for the path, so whatever it captures must be
// held by value.
struct TShape {
  QString Name;
  TPathMaker Make;
};

constexpr double kPi = 3.14159265358979323846;

// The closing edge is added here, so the corners are listed once, without repeating the first.
QPainterPath Poly(std::initializer_list<QPointF> aPoints) {
  QPainterPath p;
  p.addPolygon(QPolygonF(QList<QPointF>(aPoints)));
  p.closeSubpath();
  return p;
}

QPainterPath PolyOf(const QPolygonF& aPoints) {
  QPainterPath p;
  p.addPolygon(aPoints);
  p.closeSubpath();
  return p;
}

// A regular polygon of aSides corners in the unit square, the first corner
// at aStartDegrees (0 = right, counted clockwise on screen).
QPolygonF Regular(int aSides, double aStartDegrees, double aRadius = 0.5) {
  QPolygonF points;
  for (int i = 0; i < aSides; ++i) {
    // The y axis points down on screen, so growing angles run clockwise. A start of -90 puts the
    // first corner at (0.5, 0), the middle of the top edge.
    const double a = (aStartDegrees + 360.0 * i / aSides) * kPi / 180.0;
    points << QPointF(0.5 + aRadius * std::cos(a), 0.5 + aRadius * std::sin(a));
  }
  return points;
}

QPolygonF Star(int aPoints, double anInner) {
  QPolygonF points;
  // Tips and notches alternate, beginning with a tip at the top. Five points give ten corners 36
  // degrees apart; with anInner at 0.45 the tips lie at radius 0.5 and the notches at 0.225.
  for (int i = 0; i < aPoints * 2; ++i) {
    const double r = i % 2 == 0 ? 0.5 : 0.5 * anInner;
    const double a = (-90.0 + 180.0 * i / aPoints) * kPi / 180.0;
    points << QPointF(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
  }
  return points;
}

// A toothed wheel with a hole.
QPainterPath Gear(int aTeeth) {
  QPolygonF rim;
  // Each tooth takes four steps, two on the outer radius and two on the inner. Six teeth give 24
  // steps of 15 degrees: corners at 0 and 15 degrees stand out, those at 30 and 45 lie in, and the
  // next tooth starts at 60.
  const int steps = aTeeth * 4;
  for (int i = 0; i < steps; ++i) {
    const double r = (i % 4 == 0 || i % 4 == 1) ? 0.5 : 0.38;
    const double a = (360.0 * i / steps) * kPi / 180.0;
    rim << QPointF(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
  }
  QPainterPath p = PolyOf(rim);
  // The circle lies wholly inside the rim, so the odd-even rule leaves it open as the hole.
  p.addEllipse(QPointF(0.5, 0.5), 0.14, 0.14);
  return p;
}

// A circle with a scalloped edge.
QPainterPath Seal(int aBumps) {
  QPolygonF edge;
  // Eight samples to each bump follow one full period of the cosine. The radius swings between
  // 0.40 and 0.50, so the bumps just touch the sides of the square.
  const int steps = aBumps * 8;
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * kPi * i / steps;
    const double r = 0.45 + 0.05 * std::cos(aBumps * a);
    edge << QPointF(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
  }
  return PolyOf(edge);
}

QPainterPath Ring(double aThickness) {
  QPainterPath p;
  p.addEllipse(QRectF(0, 0, 1, 1));
  // The second circle cuts the hole under the odd-even rule. With a thickness of 0.15 it spans
  // 0.15 to 0.85; the thickness must stay below 0.5 for a hole to remain.
  p.addEllipse(QRectF(aThickness, aThickness, 1 - 2 * aThickness, 1 - 2 * aThickness));
  return p;
}

QPainterPath Pie(double aSpanDegrees) {
  QPainterPath p(QPointF(0.5, 0.5));
  // Qt counts arc angles counterclockwise from the right, so 90 is the top and the negative sweep
  // runs clockwise. Pie(90) fills the upper right quarter. As the path starts in the centre, arcTo
  // first draws the straight edge to the top.
  p.arcTo(QRectF(0, 0, 1, 1), 90, -aSpanDegrees);
  p.closeSubpath();
  return p;
}

// The unit square with corners rounded by aRadius (a share of the side).
QPainterPath RoundedSquare(double aRadius) {
  QPainterPath p;
  // The radius is stretched along with the square: 0.15 on a box of 200 x 100 gives corners 30
  // wide and 15 high.
  p.addRoundedRect(QRectF(0, 0, 1, 1), aRadius, aRadius);
  return p;
}

QPainterPath HalfCircle(double aStartDegrees) {
  QPainterPath p;
  // Moving to the start of the arc first avoids a line from the origin; closing the path then
  // draws the diameter. A start of 0 runs from the right over the top to the left, the upper half,
  // and 180 gives the lower one.
  p.arcMoveTo(QRectF(0, 0, 1, 1), aStartDegrees);
  p.arcTo(QRectF(0, 0, 1, 1), aStartDegrees, 180);
  p.closeSubpath();
  return p;
}

QPainterPath Frame(double aThickness, bool isRounded = false) {
  QPainterPath p;
  if (isRounded) {
    p.addRoundedRect(QRectF(0, 0, 1, 1), 0.15, 0.15);
    p.addRoundedRect(QRectF(aThickness, aThickness, 1 - 2 * aThickness, 1 - 2 * aThickness), 0.1, 0.1);
  } else {
    p.addRect(QRectF(0, 0, 1, 1));
    // The inner rectangle is the opening: a thickness of 0.2 leaves one 0.6 wide and high.
    p.addRect(QRectF(aThickness, aThickness, 1 - 2 * aThickness, 1 - 2 * aThickness));
  }
  return p;
}

// The right-pointing form of a directional shape, turned by aDegrees about
// the centre of the unit square.
QPainterPath Turned(const QPainterPath& aPath, double aDegrees) {
  // The steps reach the points in reverse order, the centre being moved to the origin first.
  // Positive angles turn clockwise on screen: at 90 degrees the arrow tip (1, 0.5) goes to (0.5,
  // 1) and points down. Quarter turns map the unit square onto itself; other angles may carry
  // corners outside it.
  QTransform t;
  t.translate(0.5, 0.5);
  t.rotate(aDegrees);
  t.translate(-0.5, -0.5);
  return t.map(aPath);
}

QPainterPath ArrowRight() {
  // The shaft takes the middle 0.4 of the height and the head starts at 0.6 of the length. The
  // other three directions are turned copies, so a change here reaches them all.
  return Poly({{0, 0.3}, {0.6, 0.3}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0.6, 0.7}, {0, 0.7}});
}
QPainterPath ArrowDiagonal() {
  // Pointing up and right, along the diagonal of the square.
  return Poly({{1, 0}, {1, 0.55}, {0.78, 0.36}, {0.2, 0.94}, {0.06, 0.8}, {0.64, 0.22}, {0.45, 0}});
}
QPainterPath ChevronRight() { return Poly({{0, 0}, {0.55, 0}, {1, 0.5}, {0.55, 1}, {0, 1}, {0.45, 0.5}}); }
QPainterPath NotchedRight() {
  // The arrow of ArrowRight with one more corner at (0.15, 0.5), which dents the tail.
  return Poly({{0, 0.3}, {0.6, 0.3}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0.6, 0.7}, {0, 0.7}, {0.15, 0.5}});
}
QPainterPath PentagonRight() { return Poly({{0, 0}, {0.7, 0}, {1, 0.5}, {0.7, 1}, {0, 1}}); }
QPainterPath CurvedArrow() {
  // The outer edge rises from the lower left corner to the head, and after the head the inner edge
  // returns to (0.25, 1). The shaft is 0.25 wide at its foot and 0.3 where it meets the head.
  QPainterPath p(QPointF(0, 1));
  p.cubicTo(QPointF(0, 0.35), QPointF(0.3, 0.25), QPointF(0.65, 0.25));
  p.lineTo(QPointF(0.65, 0));
  p.lineTo(QPointF(1, 0.4));
  p.lineTo(QPointF(0.65, 0.8));
  p.lineTo(QPointF(0.65, 0.55));
  p.cubicTo(QPointF(0.4, 0.55), QPointF(0.25, 0.65), QPointF(0.25, 1));
  p.closeSubpath();
  return p;
}
QPainterPath Bubble(int aStyle) {
  QPainterPath body;
  // The body takes the upper three quarters; the rest is left for the tail.
  const QRectF box(0, 0, 1, 0.75);
  if (aStyle == 0) body.addRect(box);
  if (aStyle == 1) body.addRoundedRect(box, 0.15, 0.15);
  if (aStyle == 2) body.addEllipse(box);
  // The tail overlaps the body between y 0.6 and 0.75. Uniting the two gives one outline; added as
  // a second contour, the overlap would be cut out by the odd-even rule.
  return body.united(Poly({{0.2, 0.6}, {0.4, 0.6}, {0.15, 1}}));
}

// The order of the calls defines the shape numbers, which layer files store. A shape inserted or
// moved in the middle would change what the following numbers show in saved layers, so new ones go
// at the end. Numbers from kXqvShapeCount on are refused, so that constant has to grow with the
// list.
std::vector<TShape> BuildShapes() {
  std::vector<TShape> s;
  // The name is copied into a QString at once, so the arrays of names below are not needed after
  // this function returns.
  const auto add = [&s](const char* aName, TPathMaker aMake) { s.push_back({QString::fromLatin1(aName), std::move(aMake)}); };
  // Basic figures.
  add("Rectangle", [] { return Poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}}); });
  add("Rounded rectangle", [] { return RoundedSquare(0.15); });
  add("Ellipse", [] {
    QPainterPath p;
    p.addEllipse(QRectF(0, 0, 1, 1));
    return p;
  });
  add("Triangle", [] { return Poly({{0.5, 0}, {1, 1}, {0, 1}}); });
  add("Right triangle", [] { return Poly({{0, 0}, {1, 1}, {0, 1}}); });
  add("Diamond", [] { return Poly({{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}); });
  add("Parallelogram", [] { return Poly({{0.25, 0}, {1, 0}, {0.75, 1}, {0, 1}}); });
  add("Trapezoid", [] { return Poly({{0.25, 0}, {0.75, 0}, {1, 1}, {0, 1}}); });
  // Regular polygons.
  const char* polygons[] = {"Pentagon", "Hexagon", "Heptagon", "Octagon", "Nonagon", "Decagon", "Hendecagon", "Dodecagon"};
  for (int i = 0; i < 8; ++i) {
    // A copy made in each pass: the function that captures it runs long after the loop has ended.
    const int sides = 5 + i;
    // An odd number of sides starts with a corner at the top. An even number is turned by half a
    // step to lie flat: the hexagon starts at -60 degrees, and its corners at -60 and -120 form a
    // level top edge.
    add(polygons[i], [sides] { return PolyOf(Regular(sides, -90.0 + (sides % 2 ? 0.0 : 180.0 / sides))); });
  }
  // Stars.
  static const int starPoints[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32};
  static const char* starNames[] = {"Star 4 points",  "Star 5 points",  "Star 6 points",  "Star 7 points",
                                    "Star 8 points",  "Star 9 points",  "Star 10 points", "Star 11 points",
                                    "Star 12 points", "Star 16 points", "Star 24 points", "Star 32 points"};
  for (int i = 0; i < 12; ++i) {
    const int n = starPoints[i];
    // Stars with many points get shallower notches: inner radius 0.225 up to six points, 0.35 from
    // seven on.
    add(starNames[i], [n] { return PolyOf(Star(n, n <= 6 ? 0.45 : 0.7)); });
  }
  static const char* sharpNames[] = {"Sharp star 4 points", "Sharp star 5 points", "Sharp star 6 points",
                                     "Sharp star 7 points", "Sharp star 8 points"};
  for (int i = 0; i < 5; ++i) {
    const int n = 4 + i;
    // The notches lie at radius 0.125, a quarter of that of the tips, which makes long thin rays.
    add(sharpNames[i], [n] { return PolyOf(Star(n, 0.25)); });
  }
  // Arrows, each family in the order right, left, up, down.
  add("Arrow right", [] { return ArrowRight(); });
  add("Arrow left", [] { return Turned(ArrowRight(), 180); });
  add("Arrow up", [] { return Turned(ArrowRight(), -90); });
  add("Arrow down", [] { return Turned(ArrowRight(), 90); });
  add("Arrow up right", [] { return ArrowDiagonal(); });
  // The base arrow points to the upper right, so a quarter turn counterclockwise brings its tip
  // from (1, 0) to (0, 0).
  add("Arrow up left", [] { return Turned(ArrowDiagonal(), -90); });
  add("Arrow down right", [] { return Turned(ArrowDiagonal(), 90); });
  add("Arrow down left", [] { return Turned(ArrowDiagonal(), 180); });
  add("Double arrow horizontal",
      [] { return Poly({{0, 0.5}, {0.3, 0}, {0.3, 0.3}, {0.7, 0.3}, {0.7, 0}, {1, 0.5}, {0.7, 1}, {0.7, 0.7}, {0.3, 0.7}, {0.3, 1}}); });
  add("Double arrow vertical", [] {
    return Turned(Poly({{0, 0.5}, {0.3, 0}, {0.3, 0.3}, {0.7, 0.3}, {0.7, 0}, {1, 0.5}, {0.7, 1}, {0.7, 0.7}, {0.3, 0.7}, {0.3, 1}}), 90);
  });
  add("Four-way arrow", [] {
    return Poly({{0.5, 0},     {0.7, 0.2},   {0.58, 0.2},  {0.58, 0.42}, {0.8, 0.42}, {0.8, 0.3},  {1, 0.5},
                 {0.8, 0.7},   {0.8, 0.58},  {0.58, 0.58}, {0.58, 0.8},  {0.7, 0.8},  {0.5, 1},   {0.3, 0.8},
                 {0.42, 0.8},  {0.42, 0.58}, {0.2, 0.58},  {0.2, 0.7},   {0, 0.5},    {0.2, 0.3},  {0.2, 0.42},
                 {0.42, 0.42}, {0.42, 0.2},  {0.3, 0.2}});
  });
  add("Chevron right", [] { return ChevronRight(); });
  add("Chevron left", [] { return Turned(ChevronRight(), 180); });
  add("Chevron up", [] { return Turned(ChevronRight(), -90); });
  add("Chevron down", [] { return Turned(ChevronRight(), 90); });
  add("Notched arrow right", [] { return NotchedRight(); });
  add("Notched arrow left", [] { return Turned(NotchedRight(), 180); });
  add("Notched arrow up", [] { return Turned(NotchedRight(), -90); });
  add("Notched arrow down", [] { return Turned(NotchedRight(), 90); });
  add("Pentagon arrow right", [] { return PentagonRight(); });
  add("Pentagon arrow left", [] { return Turned(PentagonRight(), 180); });
  add("Pentagon arrow up", [] { return Turned(PentagonRight(), -90); });
  add("Pentagon arrow down", [] { return Turned(PentagonRight(), 90); });
  // The upward triangle is the plain one among the basic figures, so this family has only three
  // members.
  add("Triangle right", [] { return Poly({{0, 0}, {1, 0.5}, {0, 1}}); });
  add("Triangle left", [] { return Poly({{1, 0}, {0, 0.5}, {1, 1}}); });
  add("Triangle down", [] { return Poly({{0, 0}, {1, 0}, {0.5, 1}}); });
  // Crosses.
  add("Cross", [] {
    return Poly({{0.35, 0}, {0.65, 0}, {0.65, 0.35}, {1, 0.35}, {1, 0.65}, {0.65, 0.65}, {0.65, 1}, {0.35, 1},
                 {0.35, 0.65}, {0, 0.65}, {0, 0.35}, {0.35, 0.35}});
  });
  add("Thin cross", [] {
    return Poly({{0.44, 0}, {0.56, 0}, {0.56, 0.44}, {1, 0.44}, {1, 0.56}, {0.56, 0.56}, {0.56, 1}, {0.44, 1},
                 {0.44, 0.56}, {0, 0.56}, {0, 0.44}, {0.44, 0.44}});
  });
  add("Diagonal cross", [] {
    return Poly({{0.15, 0}, {0.5, 0.35}, {0.85, 0}, {1, 0.15}, {0.65, 0.5}, {1, 0.85}, {0.85, 1}, {0.5, 0.65},
                 {0.15, 1}, {0, 0.85}, {0.35, 0.5}, {0, 0.15}});
  });
  add("Thin diagonal cross", [] {
    return Poly({{0.07, 0}, {0.5, 0.43}, {0.93, 0}, {1, 0.07}, {0.57, 0.5}, {1, 0.93}, {0.93, 1}, {0.5, 0.57},
                 {0.07, 1}, {0, 0.93}, {0.43, 0.5}, {0, 0.07}});
  });
  // Round figures.
  add("Thin ring", [] { return Ring(0.06); });
  add("Ring", [] { return Ring(0.15); });
  add("Thick ring", [] { return Ring(0.28); });
  add("Quarter pie", [] { return Pie(90); });
  add("Half pie", [] { return Pie(180); });
  add("Three-quarter pie", [] { return Pie(270); });
  add("Crescent", [] {
    // Between the left half of the circle and a narrower arc inside it.
    QPainterPath p(QPointF(0.5, 0));
    // The outer arc runs from the top along the left side to the bottom, and the narrower one
    // comes back up on the same side. At half height the figure reaches from x 0 to 0.25, and
    // nothing of it lies in the right half.
    p.arcTo(QRectF(0, 0, 1, 1), 90, 180);
    p.arcTo(QRectF(0.25, 0, 0.5, 1), 270, -180);
    p.closeSubpath();
    return p;
  });
  add("Heart", [] {
    // The outline starts and ends at the lower tip, so it needs no closing call. Some control
    // points lie above the square at y -0.05, but the curves themselves stay below its top edge.
    QPainterPath p(QPointF(0.5, 1));
    p.cubicTo(QPointF(0.1, 0.7), QPointF(0, 0.45), QPointF(0, 0.28));
    p.cubicTo(QPointF(0, 0.05), QPointF(0.35, -0.05), QPointF(0.5, 0.2));
    p.cubicTo(QPointF(0.65, -0.05), QPointF(1, 0.05), QPointF(1, 0.28));
    p.cubicTo(QPointF(1, 0.45), QPointF(0.9, 0.7), QPointF(0.5, 1));
    return p;
  });
  add("Lightning", [] {
    return Poly({{0.4, 0}, {0.75, 0}, {0.55, 0.38}, {0.8, 0.38}, {0.25, 1}, {0.4, 0.52}, {0.18, 0.52}});
  });
  add("Drop", [] {
    QPainterPath p(QPointF(0.5, 0));
    p.cubicTo(QPointF(0.6, 0.25), QPointF(0.9, 0.45), QPointF(0.9, 0.65));
    p.cubicTo(QPointF(0.9, 0.9), QPointF(0.7, 1), QPointF(0.5, 1));
    p.cubicTo(QPointF(0.3, 1), QPointF(0.1, 0.9), QPointF(0.1, 0.65));
    p.cubicTo(QPointF(0.1, 0.45), QPointF(0.4, 0.25), QPointF(0.5, 0));
    return p;
  });
  add("Cloud", [] {
    QPainterPath p;
    // The ellipses overlap, and the odd-even rule would leave gaps where two of them meet.
    // XqvShapePath leaves this fill rule in place.
    p.setFillRule(Qt::WindingFill);
    for (const QRectF& r : {QRectF(0.05, 0.35, 0.4, 0.4), QRectF(0.25, 0.15, 0.45, 0.45), QRectF(0.5, 0.3, 0.45, 0.45),
                            QRectF(0.2, 0.45, 0.6, 0.4)})
      p.addEllipse(r);
    return p;
  });
  add("Speech bubble", [] { return Bubble(0); });
  add("Rounded speech bubble", [] { return Bubble(1); });
  add("Oval speech bubble", [] { return Bubble(2); });
  // Gears.
  static const int teeth[] = {6, 8, 10, 12, 16};
  static const char* gearNames[] = {"Gear 6 teeth", "Gear 8 teeth", "Gear 10 teeth", "Gear 12 teeth", "Gear 16 teeth"};
  for (int i = 0; i < 5; ++i) {
    const int n = teeth[i];
    add(gearNames[i], [n] { return Gear(n); });
  }
  add("Sun", [] {
    QPainterPath p;
    p.addEllipse(QPointF(0.5, 0.5), 0.24, 0.24);
    for (int i = 0; i < 8; ++i) {
      const double a = i * kPi / 4;
      const QPointF tip(0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a));
      // Each ray is a triangle from radius 0.32 to 0.5, its base reaching 0.2 radians, about 11
      // degrees, to either side. The disc ends at 0.24, so a gap remains and no ray overlaps it.
      // The first corner is repeated to close the triangle.
      const QPointF l(0.5 + 0.32 * std::cos(a - 0.2), 0.5 + 0.32 * std::sin(a - 0.2));
      const QPointF r(0.5 + 0.32 * std::cos(a + 0.2), 0.5 + 0.32 * std::sin(a + 0.2));
      p.addPolygon(QPolygonF({l, tip, r, l}));
    }
    return p;
  });
  add("Frame", [] { return Frame(0.08); });
  add("Thick frame", [] { return Frame(0.2); });
  // Letter-like blocks.
  add("L shape", [] { return Poly({{0, 0}, {0.35, 0}, {0.35, 0.65}, {1, 0.65}, {1, 1}, {0, 1}}); });
  add("T shape", [] { return Poly({{0, 0}, {1, 0}, {1, 0.35}, {0.67, 0.35}, {0.67, 1}, {0.33, 1}, {0.33, 0.35}, {0, 0.35}}); });
  add("U shape", [] { return Poly({{0, 0}, {0.3, 0}, {0.3, 0.7}, {0.7, 0.7}, {0.7, 0}, {1, 0}, {1, 1}, {0, 1}}); });
  add("H shape", [] {
    return Poly({{0, 0}, {0.3, 0}, {0.3, 0.35}, {0.7, 0.35}, {0.7, 0}, {1, 0}, {1, 1}, {0.7, 1}, {0.7, 0.65},
                 {0.3, 0.65}, {0.3, 1}, {0, 1}});
  });
  add("Shield", [] {
    QPainterPath p(QPointF(0, 0));
    p.lineTo(QPointF(1, 0));
    p.lineTo(QPointF(1, 0.45));
    p.cubicTo(QPointF(1, 0.75), QPointF(0.7, 0.9), QPointF(0.5, 1));
    p.cubicTo(QPointF(0.3, 0.9), QPointF(0, 0.75), QPointF(0, 0.45));
    p.closeSubpath();
    return p;
  });
  add("Tag", [] {
    QPainterPath p = Poly({{0, 0}, {0.7, 0}, {1, 0.5}, {0.7, 1}, {0, 1}});
    // The hole spans x 0.65 to 0.79 and lies fully inside the pointed end, so it is cut out
    // cleanly.
    p.addEllipse(QPointF(0.72, 0.5), 0.07, 0.07);
    return p;
  });
  add("Flag", [] {
    QPainterPath p(QPointF(0, 0));
    p.lineTo(QPointF(0.1, 0));
    p.cubicTo(QPointF(0.4, -0.1), QPointF(0.7, 0.15), QPointF(1, 0.05));
    p.lineTo(QPointF(1, 0.55));
    p.cubicTo(QPointF(0.7, 0.65), QPointF(0.4, 0.4), QPointF(0.1, 0.5));
    p.lineTo(QPointF(0.1, 1));
    p.lineTo(QPointF(0, 1));
    p.closeSubpath();
    return p;
  });
  add("Left bracket", [] { return Poly({{0, 0}, {0.6, 0}, {0.6, 0.15}, {0.2, 0.15}, {0.2, 0.85}, {0.6, 0.85}, {0.6, 1}, {0, 1}}); });
  add("Right bracket", [] { return Poly({{0.4, 0}, {1, 0}, {1, 1}, {0.4, 1}, {0.4, 0.85}, {0.8, 0.85}, {0.8, 0.15}, {0.4, 0.15}}); });
  // A half circle fills only its half of the box: this one leaves the lower half empty.
  add("Half circle top", [] { return HalfCircle(0); });
  add("Half circle bottom", [] { return HalfCircle(180); });
  add("Half circle left", [] { return HalfCircle(90); });
  add("Half circle right", [] { return HalfCircle(270); });
  add("Large rounded rectangle", [] { return RoundedSquare(0.3); });
  add("Small rounded rectangle", [] { return RoundedSquare(0.06); });
  add("Stadium", [] {
    QPainterPath p;
    // The radius is half the height of the bar, so the ends are fully round until the box
    // stretches them.
    p.addRoundedRect(QRectF(0, 0.25, 1, 0.5), 0.25, 0.25);
    return p;
  });
  add("Cylinder", [] {
    QPainterPath p(QPointF(0, 0.12));
    // The upper arc runs from the left over the top to the right, and the lower one from the right
    // under the bottom back to the left, so the sides are straight lines between their ends.
    p.arcTo(QRectF(0, 0, 1, 0.24), 180, -180);
    p.lineTo(QPointF(1, 0.88));
    p.arcTo(QRectF(0, 0.76, 1, 0.24), 0, -180);
    p.closeSubpath();
    QPainterPath top;
    top.addEllipse(QRectF(0.02, 0.02, 0.96, 0.2));
    // The cut ellipse is 0.02 smaller than the lid on every side, which leaves a thin rim around
    // the opening.
    return p.subtracted(top);
  });
  add("Cube", [] {
    QPainterPath p = Poly({{0, 0.25}, {0.25, 0}, {1, 0}, {1, 0.75}, {0.75, 1}, {0, 1}});
    // The front face is an inner contour and therefore open: it leaves strips of 0.05 at the left
    // and bottom and of 0.03 towards the top and right faces.
    p.addPolygon(QPolygonF({QPointF(0.05, 0.28), QPointF(0.72, 0.28), QPointF(0.72, 0.95), QPointF(0.05, 0.95), QPointF(0.05, 0.28)}));
    return p;
  });
  add("Snipped rectangle", [] { return Poly({{0, 0}, {0.75, 0}, {1, 0.25}, {1, 1}, {0, 1}}); });
  add("Two snipped corners", [] { return Poly({{0.25, 0}, {0.75, 0}, {1, 0.25}, {1, 1}, {0, 1}, {0, 0.25}}); });
  add("One rounded corner", [] {
    QPainterPath p(QPointF(0, 0));
    p.lineTo(QPointF(0.7, 0));
    // The arc starts at (0.7, 0), where the path already stands, and ends at (1, 0.3), so no extra
    // edge appears before it.
    p.arcTo(QRectF(0.4, 0, 0.6, 0.6), 90, -90);
    p.lineTo(QPointF(1, 1));
    p.lineTo(QPointF(0, 1));
    p.closeSubpath();
    return p;
  });
  add("Wave", [] {
    QPainterPath p(QPointF(0, 0.15));
    p.cubicTo(QPointF(0.33, -0.1), QPointF(0.66, 0.4), QPointF(1, 0.15));
    p.lineTo(QPointF(1, 0.85));
    // The lower edge is the upper one shifted down by 0.7 and drawn backwards, so the band has the
    // same height everywhere. Changing one set of control points requires changing the other.
    p.cubicTo(QPointF(0.66, 1.1), QPointF(0.33, 0.6), QPointF(0, 0.85));
    p.closeSubpath();
    return p;
  });
  add("Double wave", [] {
    // Two waves of half the width, joined at x 0.5; again the lower edge follows the upper one 0.7
    // below.
    QPainterPath p(QPointF(0, 0.15));
    p.cubicTo(QPointF(0.16, -0.1), QPointF(0.33, 0.4), QPointF(0.5, 0.15));
    p.cubicTo(QPointF(0.66, -0.1), QPointF(0.83, 0.4), QPointF(1, 0.15));
    p.lineTo(QPointF(1, 0.85));
    p.cubicTo(QPointF(0.83, 1.1), QPointF(0.66, 0.6), QPointF(0.5, 0.85));
    p.cubicTo(QPointF(0.33, 1.1), QPointF(0.16, 0.6), QPointF(0, 0.85));
    p.closeSubpath();
    return p;
  });
  add("Seal 8", [] { return Seal(8); });
  add("Seal 16", [] { return Seal(16); });
  add("Seal 24", [] { return Seal(24); });
  add("Hexagram", [] {
    QPainterPath a = PolyOf(Regular(3, -90));
    // The two triangles cross, and united they form a single star outline; as separate contours
    // they would leave the middle open.
    return a.united(PolyOf(Regular(3, 90)));
  });
  add("Pentagram", [] {
    const QPolygonF c = Regular(5, -90);
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    // Joining every second corner winds twice around the middle, which the winding rule fills. The
    // simplified path drops the crossing lines inside and keeps only the outline.
    p.addPolygon(QPolygonF({c[0], c[2], c[4], c[1], c[3], c[0]}));
    return p.simplified();
  });
  add("Prohibited", [] {
    QPainterPath ring = Ring(0.12);
    // The bar reaches 0.4 from the centre while the ring's opening has a radius of 0.38, so the
    // ends run into the ring and uniting them gives one figure. Turned clockwise, the bar falls
    // from upper left to lower right.
    QPainterPath bar = Turned(Poly({{0.1, 0.43}, {0.9, 0.43}, {0.9, 0.57}, {0.1, 0.57}}), 45);
    return ring.united(bar);
  });
  add("Smiley", [] {
    QPainterPath p;
    p.addEllipse(QRectF(0, 0, 1, 1));
    p.addEllipse(QRectF(0.28, 0.28, 0.12, 0.16));
    p.addEllipse(QRectF(0.6, 0.28, 0.12, 0.16));
    // The mouth is a crescent between two curves that share their ends. Like the eyes it is cut
    // out of the face, so these contours must not overlap one another.
    QPainterPath mouth(QPointF(0.25, 0.6));
    mouth.cubicTo(QPointF(0.35, 0.85), QPointF(0.65, 0.85), QPointF(0.75, 0.6));
    mouth.cubicTo(QPointF(0.65, 0.75), QPointF(0.35, 0.75), QPointF(0.25, 0.6));
    p.addPath(mouth);
    return p;
  });
  add("Check mark", [] { return Poly({{0, 0.55}, {0.15, 0.4}, {0.38, 0.62}, {0.85, 0.1}, {1, 0.25}, {0.38, 0.92}}); });
  add("Curved arrow right", [] { return CurvedArrow(); });
  // This is a mirror image, x becoming 1 - x. A half turn as used for the straight arrows would
  // also put the foot at the top.
  add("Curved arrow left", [] { return QTransform(-1, 0, 0, 1, 1, 0).map(CurvedArrow()); });
  add("U-turn arrow", [] {
    QPainterPath p(QPointF(0, 1));
    p.lineTo(QPointF(0, 0.35));
    p.arcTo(QRectF(0, 0, 0.7, 0.7), 180, -180);
    p.lineTo(QPointF(0.7, 0.6));
    p.lineTo(QPointF(0.85, 0.6));
    p.lineTo(QPointF(0.55, 0.95));
    p.lineTo(QPointF(0.25, 0.6));
    p.lineTo(QPointF(0.4, 0.6));
    p.lineTo(QPointF(0.4, 0.35));
    // The inner arc joins the two legs over a gap of only 0.1, from (0.4, 0.35) to (0.3, 0.35).
    // Both legs are 0.3 wide, and the head spans 0.25 to 0.85 with its tip at (0.55, 0.95).
    p.arcTo(QRectF(0.3, 0.25, 0.1, 0.2), 0, 180);
    p.lineTo(QPointF(0.3, 1));
    p.closeSubpath();
    return p;
  });
  add("Document", [] {
    QPainterPath p(QPointF(0, 0));
    p.lineTo(QPointF(1, 0));
    p.lineTo(QPointF(1, 0.85));
    p.cubicTo(QPointF(0.75, 0.7), QPointF(0.25, 1.1), QPointF(0, 0.9));
    p.closeSubpath();
    return p;
  });
  add("Folded corner", [] {
    QPainterPath p = Poly({{0, 0}, {1, 0}, {1, 0.75}, {0.75, 1}, {0, 1}});
    // The flap is a triangle inside the cut corner; being a second contour, it shows as an
    // opening.
    p.addPolygon(QPolygonF({QPointF(0.75, 1), QPointF(0.78, 0.78), QPointF(1, 0.75), QPointF(0.75, 1)}));
    return p;
  });
  add("Bevel", [] {
    QPainterPath p = Frame(0.15);
    // A third nested contour is filled again under the odd-even rule: solid up to 0.15, open from
    // there to 0.25, and solid in the middle.
    p.addRect(QRectF(0.25, 0.25, 0.5, 0.5));
    return p;
  });
  add("Pennant", [] { return Poly({{0, 0}, {1, 0.5}, {0, 1}, {0.25, 0.5}}); });
  add("Keyhole", [] {
    QPainterPath p;
    p.addEllipse(QRectF(0, 0, 1, 1));
    QPainterPath hole;
    hole.addEllipse(QRectF(0.38, 0.2, 0.24, 0.24));
    // Round part and slot overlap, so they are united before the whole is taken out of the disc.
    hole = hole.united(Poly({{0.44, 0.35}, {0.56, 0.35}, {0.62, 0.8}, {0.38, 0.8}}));
    return p.subtracted(hole);
  });
  return s;
}

const std::vector<TShape>& Shapes() {
  // A local static is built at the first call, once even if several threads ask together, and does
  // not depend on the order in which other globals are set up.
  static const std::vector<TShape> shapes = BuildShapes();
  return shapes;
}

}  // namespace

QString XqvShapeName(int aShape) {
  const auto& s = Shapes();
  // A number is valid only below both the list's length and kXqvShapeCount; any other gives an
  // empty name, just as XqvShapePath gives an empty path.
  return aShape >= 0 && aShape < int(s.size()) && aShape < kXqvShapeCount ? s[size_t(aShape)].Name : QString();
}

QPainterPath XqvShapePath(int aShape, const QRectF& aBox) {
  const auto& s = Shapes();
  if (aShape < 0 || aShape >= int(s.size()) || aShape >= kXqvShapeCount) return {};
  QPainterPath unit = s[size_t(aShape)].Make();
  if (unit.fillRule() != Qt::WindingFill) unit.setFillRule(Qt::OddEvenFill);
  QTransform t;
  // The points are scaled first and moved afterwards. For a box at (10, 20) of 100 x 50, the point
  // (0.5, 0) becomes (60, 20). Width and height scale separately, so circles turn into ellipses in
  // a box that is not square.
  t.translate(aBox.left(), aBox.top());
  t.scale(aBox.width(), aBox.height());
  return t.map(unit);
}
