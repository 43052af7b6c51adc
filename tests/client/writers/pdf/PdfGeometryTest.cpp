/*
 * Checks the geometry and text helpers as plain functions, with no document and no outside tool.
 * Arcs are turned into lists of drawing elements, whose curves are sampled and measured against
 * the true ellipse. Transforms and rectangles are checked with small numbers worked out by hand.
 * The code page part follows single characters through byte classification and through conversion
 * in both directions.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

#include "Pdf.Geometry.h"

namespace {

int Count(const teaDrawArray& a, tcaRes r) {
  int n = 0;
  for (const auto& e : a) n += e.res == r;
  return n;
}

// The largest distance from the ellipse of sampled points of the curves.
double MaxCurveError(const teaDrawArray& a, double cx, double cy, double rx, double ry) {
  // Follows the elements as a pen would: p0 is the point reached so far and the start of the next
  // curve. Lines and moves only advance it and are not measured themselves.
  double worst = 0;
  TPdfPointF p0{};
  for (const auto& e : a) {
    if (e.res != tcaRes::caCurve) {
      p0 = e.pts[0];
      continue;
    }
    // An eighth is exact in binary, so t reaches 1.0 without drift and each curve is sampled at
    // nine points, both ends included.
    for (double t = 0; t <= 1.0; t += 0.125) {
      const double u = 1 - t;
      const double x = u * u * u * p0.x + 3 * u * u * t * e.pts[0].x + 3 * u * t * t * e.pts[1].x + t * t * t * e.pts[2].x;
      const double y = u * u * u * p0.y + 3 * u * u * t * e.pts[0].y + 3 * u * t * t * e.pts[1].y + t * t * t * e.pts[2].y;
      // Scaled by the radii, a point on the ellipse has distance 1 from the centre. The deviation
      // is multiplied by the smaller radius to get back to drawing units: 1.01 with radii 200 and
      // 10 counts as 0.1.
      const double r = std::hypot((x - cx) / rx, (y - cy) / ry);
      worst = std::max(worst, std::fabs(r - 1) * std::min(rx, ry));
    }
    p0 = e.pts[2];
  }
  return worst;
}

}  // namespace

TEST(PdfGeometry, ArcApproximation) {
  teaDrawArray a;
  // A quarter of a circle of radius 100: the span is a hair over the limit
  // for one curve, two pass, and the count doubles.
  ASSERT_TRUE(ArcToBezier(0, 0, 201, 201, 100, 0, 0, 100, true, kArcKindArc, a));
  EXPECT_EQ(a.front().res, tcaRes::caMoveto);
  EXPECT_EQ(Count(a, tcaRes::caCurve), 4);
  EXPECT_NEAR(a.back().pts[2].x, 0, 1e-3);
  EXPECT_NEAR(a.back().pts[2].y, 100, 1e-3);
  EXPECT_LT(MaxCurveError(a, 0, 0, 100, 100), 0.5);

  ASSERT_TRUE(ArcToBezier(50, 50, 101, 61, 90, 50, 90, 50, true, kArcKindArc, a));
  EXPECT_NEAR(a.back().pts[2].x, a.front().pts[0].x, 1e-3) << "equal directions: a full ellipse";
  EXPECT_NEAR(a.back().pts[2].y, a.front().pts[0].y, 1e-3);
  EXPECT_GE(Count(a, tcaRes::caCurve), 4);
  EXPECT_LT(MaxCurveError(a, 50, 50, 50, 30), 0.5);

  // A pie of a very flat ellipse (radii 200 and 10).
  ASSERT_TRUE(ArcToBezier(0, 0, 401, 21, 200, 0, -200, 5, false, kArcKindPie, a));
  EXPECT_EQ(a[0].res, tcaRes::caMoveto);
  EXPECT_EQ(a[0].pts[0].x, 0);
  EXPECT_EQ(a[1].res, tcaRes::caLine);
  EXPECT_EQ(a.back().res, tcaRes::caLine);
  EXPECT_EQ(a.back().pts[0].x, 0);
  // All but three elements are curves: the move to the centre, the line out to the arc and the
  // line back.
  EXPECT_EQ(Count(a, tcaRes::caCurve), int(a.size()) - 3);
  EXPECT_LT(MaxCurveError(a, 0, 0, 200, 10), 0.5);

  ASSERT_TRUE(ArcToBezier(0, 0, 101, 101, 50, 0, 0, 50, true, kArcKindArcTo, a));
  EXPECT_EQ(a[0].res, tcaRes::caLine);
  EXPECT_EQ(a[1].res, tcaRes::caMoveto);
  EXPECT_EQ(a.back().res, tcaRes::caPosition);
  EXPECT_NEAR(a.back().pts[0].y, 50, 1e-3);

  ASSERT_TRUE(ArcToBezier(0, 0, 101, 101, 50, 0, 0, 50, true, kArcKindChord, a));
  EXPECT_EQ(a.back().res, tcaRes::caLine);
  // The closing line of a chord ends where the arc began, at (50, 0).
  EXPECT_NEAR(a.back().pts[0].x, 50, 1e-3);
  // A size of 1 leaves a radius of 0.
  EXPECT_FALSE(ArcToBezier(0, 0, 1, 1, 5, 0, 0, 5, true, kArcKindArc, a)) << "no ellipse, no elements";
}

TEST(PdfGeometry, TransformsAndRectangles) {
  TPdfXForm scale{2, 0, 0, 3, 10, 20}, rotate{0, 1, -1, 0, 0, 0}, r;
  CombineTransform(r, scale, rotate);
  // (1, 1) -> scale (12, 23) -> rotate (-23, 12)
  EXPECT_FLOAT_EQ(1 * r.eM11 + 1 * r.eM21 + r.eDx, -23);
  EXPECT_FLOAT_EQ(1 * r.eM12 + 1 * r.eM22 + r.eDy, 12);
  IdentityTransform(r);
  EXPECT_EQ(r.eM11, 1);
  EXPECT_EQ(r.eM21, 0);
  float sx, sy, ox, oy;
  TransformScaleOffset(nullptr, sx, sy, ox, oy);
  // Without a transform the result is the identity: scales 1 and 1, offsets 0 and 0.
  EXPECT_EQ(sx + sy + ox + oy, 2);
  TransformScaleOffset(&scale, sx, sy, ox, oy);
  // The weights keep the scales apart in one sum: 2 * 1000 + 3 * 100 + 10 + 20 = 2330.
  EXPECT_EQ(sx * 1000 + sy * 100 + ox + oy, 2000 + 300 + 30);
  TPdfIntRect ir{10, 20, 0, 5};
  NormalizeRect(ir);
  EXPECT_TRUE(ir.Left == 0 && ir.Right == 10 && ir.Top == 5 && ir.Bottom == 20);
  TPdfRect pr{3, 1, 2, 0};
  NormalizePdfRect(pr);
  EXPECT_TRUE(pr.Left <= pr.Right && pr.Top <= pr.Bottom);
  EXPECT_EQ(DefaultPrinterPxPerInch(), QPoint(300, 300));
}

TEST(PdfGeometry, CodePagesAndDoubleByteText) {
  EXPECT_EQ(CodePageOfLocale(QLocale(QLocale::Japanese)), 932);
  EXPECT_EQ(CodePageOfLocale(QLocale(QLocale::Russian)), 1251);
  EXPECT_EQ(CodePageOfLocale(QLocale(QLocale::Chinese, QLocale::Taiwan)), 950);
  EXPECT_EQ(CodePageOfLocale(QLocale(QLocale::German)), 1252);
  EXPECT_EQ(CodePageOfLocale(QLocale::c()), 1252) << "no code page of its own: the Western one";

  // The literal is split before b because b is a hex digit and would otherwise be read as part of
  // the \xA0 escape.
  const char sjis[] = "a\x82\xA0" "b\x81\x81";  // a, HIRAGANA A, b, a double-byte pair
  EXPECT_EQ(MbcsByteKind(sjis, 0, 932), 0);
  EXPECT_EQ(MbcsByteKind(sjis, 1, 932), 1);
  EXPECT_EQ(MbcsByteKind(sjis, 2, 932), 2);
  EXPECT_EQ(MbcsByteKind(sjis, 3, 932), 0);
  // 0x81 can be a lead or a trail byte, so its role depends on the bytes before it: index 4 leads,
  // index 5 trails.
  EXPECT_EQ(MbcsByteKind(sjis, 5, 932), 2);
  EXPECT_EQ(MbcsByteKind(sjis, 6, 932), 0) << "the terminating zero";
  EXPECT_EQ(MbcsByteKind(nullptr, 0, 932), 0);
  // Positions count from 1 here. Position 2 is the lead byte 0x82, and the next character, b, is
  // at 4.
  EXPECT_EQ(NextMbcsCharPos(QByteArray(sjis), 2, 932), 4);
  EXPECT_EQ(NextMbcsCharPos(QByteArray(sjis), 1, 932), 2);
  EXPECT_TRUE(HasMbcsLeadByte(sjis, 932));
  EXPECT_FALSE(HasMbcsLeadByte(sjis, 1252));

  QByteArray ansi;
  EXPECT_TRUE(WinAnsiFromUnicode(QStringLiteral("\u20ac\u017d\u00e9"), ansi));
  EXPECT_EQ(ansi, QByteArray("\x80\x8E\xE9"));
  EXPECT_FALSE(WinAnsiFromUnicode(QStringLiteral("\u0416"), ansi));
  // A character outside the code page becomes a question mark, whereas WinAnsiFromUnicode reports
  // failure.
  EXPECT_EQ(UnicodeToWinAnsi(QStringLiteral("a\u0416")), QByteArray("a?"));
  EXPECT_EQ(WinAnsiToUnicode("\x80\x8E"), QStringLiteral("\u20ac\u017d"));
  TPdfCodePageConverter cyr(1251);
  EXPECT_EQ(cyr.ToUnicode("\xC6"), QStringLiteral("\u0416"));
  EXPECT_EQ(cyr.FromUnicode(QStringLiteral("\u0416")), QByteArray("\xC6"));
  TPdfCodePageConverter jp(932);
  EXPECT_EQ(jp.ToUnicode("\x82\xA0"), QStringLiteral("\u3042"));
}
