/*
 * Provides geometry and text helpers: elliptical arcs turned into cubic Bezier curves, affine
 * transforms, and conversions between Unicode and Windows code pages. ArcToBezier works on ellipse
 * parameters, shortens its steps until SegmentError reports a small enough deviation, then emits
 * path elements framed according to the arc kind. For text, the locale helpers choose a code page,
 * the MBCS helpers find character boundaries in double-byte text, and TPdfCodePageConverter uses a
 * Qt codec or falls back to the WinAnsi table that the single-character functions share.
 */
#include "Pdf.Geometry.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307;
constexpr double kHalfPi = 1.570796326;
constexpr double kMaxError = 0.5;  // device units

// The published cubic error-estimate coefficients of the arc approximation,
// for a ratio of radii below 0.25 and from 0.25 on; rows r0..r7.
constexpr double kCoeffsLow[8][4] = {
    {3.85268, -21.229, -0.330434, 0.0127842},   {-1.61486, 0.706564, 0.225945, 0.263682},
    {-0.910164, 0.388383, 0.00551445, 0.00671814}, {-0.630184, 0.192402, 0.0098871, 0.0102527},
    {-0.162211, 9.94329, 0.13723, 0.0124084},   {-0.253135, 0.00187735, 0.0230286, 0.01264},
    {-0.0695069, -0.0437594, 0.0120636, 0.0163087}, {-0.0328856, -0.00926032, -0.00173573, 0.00527385}};
constexpr double kCoeffsHigh[8][4] = {
    {0.0899116, -19.2349, -4.11711, 0.183362},  {0.138148, -1.45804, 1.32044, 1.38474},
    {0.230903, -0.450262, 0.219963, 0.414038},  {0.0590565, -0.101062, 0.0430592, 0.0204699},
    {0.0164649, 9.89394, 0.0919496, 0.00760802}, {0.0191603, -0.0322058, 0.0134667, -0.0825018},
    {0.0156192, -0.017535, 0.00326508, -0.228157}, {-0.0236752, 0.0405821, -0.0173086, 0.176187}};
constexpr double kSafety[4] = {0.001, 4.98, 0.207, 0.0067};

// Quadratic in x divided by (x + c[3]). With kSafety and x = 1, a circle, this is 5.188 / 1.0067,
// about 5.15.
double Rational(double x, const double c[4]) { return (x * (x * c[0] + c[1]) + c[2]) / (x + c[3]); }

// Estimates how far one cubic strays from the ellipse between two parameters. The middle of the
// interval enters through the cosines and its length through the exponent; the final factor rx
// scales the result to device units.
double SegmentError(double rx, double ry, double etaA, double etaB) {
  const double x = ry / rx;
  const auto& t = x < 0.25 ? kCoeffsLow : kCoeffsHigh;
  const double eta = 0.5 * (etaA + etaB);
  const double c2 = std::cos(2 * eta), c4 = std::cos(4 * eta), c6 = std::cos(6 * eta);
  double r[8];
  for (int i = 0; i < 8; ++i) r[i] = Rational(x, t[i]);
  const double c0 = r[0] + r[1] * c2 + r[2] * c4 + r[3] * c6;
  const double c1 = r[4] + r[5] * c2 + r[6] * c4 + r[7] * c6;
  return std::exp(c0 + c1 * (etaB - etaA)) * Rational(x, kSafety) * rx;
}

teaDrawtype Point(tcaRes aRes, double x, double y) {
  teaDrawtype e;
  e.res = aRes;
  e.pts[0] = {float(x), float(y)};
  return e;
}

}  // namespace

bool ArcToBezier(int CenterX, int CenterY, int Width, int Height, int StartX, int StartY, int EndX, int EndY,
                 bool Clockwise, int Kind, teaDrawArray& Elements) {
  Elements.clear();
  const double cx = CenterX, cy = CenterY;
  // A box 101 units wide gives a radius of 50. A width or height of 1 or less leaves no radius,
  // and the call fails with Elements empty.
  const double rx = (Width - 1) / 2.0, ry = (Height - 1) / 2.0;
  if (!(rx > 0) || !(ry > 0)) return false;
  // A point equal to the centre gives angle 0, since atan2(0, 0) is 0.
  double a1 = std::atan2(double(StartY - CenterY), double(StartX - CenterX));
  double a2 = std::atan2(double(EndY - CenterY), double(EndX - CenterX));
  // The curves are generated with growing angle, so the other direction swaps the ends. From here
  // on p1 is where the sweep begins, which is the caller's end point when Clockwise is false.
  if (!Clockwise) std::swap(a1, a2);
  // Converts the direction of a ray into the ellipse parameter of the point where it crosses the
  // ellipse. With rx = 100 and ry = 50, a ray at 45 degrees becomes about 63.4 degrees, and the
  // point (44.7, 44.7) is again on that ray.
  const double eta1 = std::atan2(std::sin(a1) / ry, std::cos(a1) / rx);
  double eta2 = std::atan2(std::sin(a2) / ry, std::cos(a2) / rx);
  // Brings eta2 to within one turn after eta1: for eta1 = 3 and eta2 = -3 the floor is -1, and
  // eta2 becomes about 3.283. Coinciding ends then get a full turn, so equal start and end points
  // draw the whole ellipse.
  eta2 -= kTwoPi * std::floor((eta2 - eta1) / kTwoPi);
  if (std::fabs(eta2 - eta1) < 1e-11) eta2 += kTwoPi;
  const double p1x = cx + rx * std::cos(eta1), p1y = cy + ry * std::sin(eta1);
  const double p2x = cx + rx * std::cos(eta2), p2y = cy + ry * std::sin(eta2);

  // Doubles n until each step is at most kHalfPi and within kMaxError, then uses twice that many
  // curves. An exact quarter turn exceeds the rounded kHalfPi by less than 1e-9, so it passes at n
  // = 2 at the earliest and gives at least four curves. If no n up to 512 passes, 1024 remains.
  int count = 1024;
  for (int n = 1; n < 1024; n *= 2) {
    const double d = (eta2 - eta1) / n;
    bool ok = d <= kHalfPi;
    for (int i = 0; ok && i < n; ++i) {
      const double a = eta1 + i * d;
      ok = SegmentError(rx, ry, a, a + d) <= kMaxError;
    }
    if (ok) {
      count = 2 * n;
      break;
    }
  }

  switch (Kind) {
    case kArcKindArc:
    case kArcKindChord:
      Elements.push_back(Point(tcaRes::caMoveto, p1x, p1y));
      break;
    case kArcKindArcTo:
      // The connecting line must reach the caller's start point, which is p2 after the swap. The
      // move to p1 then lets the curves run with growing angle, and the closing caPosition puts
      // the current position at the caller's end point.
      if (Clockwise)
        Elements.push_back(Point(tcaRes::caLine, p1x, p1y));
      else
        Elements.push_back(Point(tcaRes::caLine, p2x, p2y));
      Elements.push_back(Point(tcaRes::caMoveto, p1x, p1y));
      break;
    case kArcKindPie:
      Elements.push_back(Point(tcaRes::caMoveto, cx, cy));
      Elements.push_back(Point(tcaRes::caLine, p1x, p1y));
      break;
    default:
      break;
  }
  const double d = (eta2 - eta1) / count;
  const double t = std::tan(d / 2);
  // Length of the control arms as a fraction of the derivative, close to d / 3 for small steps: d
  // = 0.3927 gives about 0.1313.
  const double alpha = std::sin(d) * (std::sqrt(4 + 3 * t * t) - 1) / 3;
  double eta = eta1;
  double x = cx + rx * std::cos(eta), y = cy + ry * std::sin(eta);
  // Derivative of the ellipse by its parameter. Each curve reuses the end derivative of the
  // previous one, so neighbours share a tangent and join smoothly.
  double dx = -rx * std::sin(eta), dy = ry * std::cos(eta);
  for (int i = 0; i < count; ++i) {
    eta += d;
    const double xn = cx + rx * std::cos(eta), yn = cy + ry * std::sin(eta);
    const double dxn = -rx * std::sin(eta), dyn = ry * std::cos(eta);
    teaDrawtype c;
    c.res = tcaRes::caCurve;
    c.pts[0] = {float(x + alpha * dx), float(y + alpha * dy)};
    c.pts[1] = {float(xn - alpha * dxn), float(yn - alpha * dyn)};
    c.pts[2] = {float(xn), float(yn)};
    Elements.push_back(c);
    x = xn, y = yn, dx = dxn, dy = dyn;
  }
  switch (Kind) {
    case kArcKindArcTo:
      Elements.push_back(Clockwise ? Point(tcaRes::caPosition, p2x, p2y) : Point(tcaRes::caPosition, p1x, p1y));
      break;
    case kArcKindPie:
      Elements.push_back(Point(tcaRes::caLine, cx, cy));
      break;
    case kArcKindChord:
      Elements.push_back(Point(tcaRes::caLine, p1x, p1y));
      break;
    default:
      break;
  }
  return Elements.size() > 1;
}

// Applies A first, then B: scaling by 2 followed by a shift of 10 gives dx = 10, the reverse order
// gives 20. Result is written only after all the products are computed, so it may be the same
// object as A or B.
void CombineTransform(TPdfXForm& Result, const TPdfXForm& A, const TPdfXForm& B) {
  const double m11 = double(A.eM11) * B.eM11 + double(A.eM12) * B.eM21;
  const double m12 = double(A.eM11) * B.eM12 + double(A.eM12) * B.eM22;
  const double m21 = double(A.eM21) * B.eM11 + double(A.eM22) * B.eM21;
  const double m22 = double(A.eM21) * B.eM12 + double(A.eM22) * B.eM22;
  const double dx = double(A.eDx) * B.eM11 + double(A.eDy) * B.eM21 + B.eDx;
  const double dy = double(A.eDx) * B.eM12 + double(A.eDy) * B.eM22 + B.eDy;
  Result = {float(m11), float(m12), float(m21), float(m22), float(dx), float(dy)};
}

void IdentityTransform(TPdfXForm& Result) { Result = TPdfXForm(); }

void TransformScaleOffset(const TPdfXForm* Transform, float& ScaleX, float& ScaleY, float& OffsetX, float& OffsetY) {
  if (!Transform) {
    ScaleX = ScaleY = 1;
    OffsetX = OffsetY = 0;
    return;
  }
  // Only the diagonal is read. Rotation and shear terms are dropped, so a quarter-turn rotation
  // reports a scale of 0.
  ScaleX = Transform->eM11;
  ScaleY = Transform->eM22;
  OffsetX = Transform->eDx;
  OffsetY = Transform->eDy;
}

void NormalizeRect(TPdfIntRect& Rect) {
  if (Rect.Right < Rect.Left) std::swap(Rect.Left, Rect.Right);
  if (Rect.Bottom < Rect.Top) std::swap(Rect.Top, Rect.Bottom);
}

void NormalizePdfRect(TPdfRect& Rect) {
  if (Rect.Right < Rect.Left) std::swap(Rect.Left, Rect.Right);
  if (Rect.Bottom < Rect.Top) std::swap(Rect.Top, Rect.Bottom);
}

QPoint DefaultPrinterPxPerInch() { return QPoint(300, 300); }

// ---------------------------------------------------------------------------

int CodePageOfLocale(const QLocale& aLocale) {
  switch (aLocale.language()) {
    case QLocale::Japanese: return 932;
    case QLocale::Chinese:
      // Language alone does not decide between Traditional and Simplified Chinese: either the
      // script or the territory can select 950, and the rest get 936.
      return aLocale.script() == QLocale::TraditionalChineseScript || aLocale.territory() == QLocale::Taiwan ||
                     aLocale.territory() == QLocale::HongKong
                 ? 950
                 : 936;
    case QLocale::Korean: return 949;
    case QLocale::Thai: return 874;
    case QLocale::Russian: case QLocale::Ukrainian: case QLocale::Bulgarian: case QLocale::Belarusian:
    case QLocale::Macedonian: case QLocale::Kazakh: case QLocale::Kyrgyz: case QLocale::Mongolian:
    case QLocale::Tatar:
      return 1251;
    case QLocale::Serbian: return aLocale.script() == QLocale::LatinScript ? 1250 : 1251;
    case QLocale::Polish: case QLocale::Czech: case QLocale::Slovak: case QLocale::Hungarian:
    case QLocale::Slovenian: case QLocale::Croatian: case QLocale::Romanian: case QLocale::Albanian:
    case QLocale::Bosnian:
      return 1250;
    case QLocale::Greek: return 1253;
    case QLocale::Turkish: case QLocale::Azerbaijani: return 1254;
    case QLocale::Hebrew: return 1255;
    case QLocale::Arabic: case QLocale::Persian: case QLocale::Urdu: return 1256;
    case QLocale::Estonian: case QLocale::Latvian: case QLocale::Lithuanian: return 1257;
    case QLocale::Vietnamese: return 1258;
    default: return 1252;
  }
}

int SystemAnsiCodePage() {
  // Determined once, on the first call; a later change of the system locale has no effect.
  static const int cp = CodePageOfLocale(QLocale::system());
  return cp;
}

bool IsDoubleByteCodePage(int aCodePage) {
  return aCodePage == 932 || aCodePage == 936 || aCodePage == 949 || aCodePage == 950;
}

bool IsMbcsLeadByte(uint8_t aByte, int aCodePage) {
  switch (aCodePage) {
    // The gap from 0xA0 to 0xDF contains the single-byte half-width katakana of Shift_JIS, which
    // must not swallow the byte after them.
    case 932: return (aByte >= 0x81 && aByte <= 0x9F) || (aByte >= 0xE0 && aByte <= 0xFC);
    case 936: case 949: case 950: return aByte >= 0x81 && aByte <= 0xFE;
    default: return false;
  }
}

int NextMbcsCharPos(const QByteArray& Text, int Pos, int aCodePage) {
  // Pos is 1-based. A lead byte at the very end has no partner and counts as one byte, so the
  // result never passes Text.size() + 1 for a valid Pos.
  if (Pos >= 1 && Pos <= Text.size() && IsMbcsLeadByte(uint8_t(Text[Pos - 1]), aCodePage) && Pos < Text.size())
    return Pos + 2;
  return Pos + 1;
}

// Returns 1 for a lead byte, 2 for a trail byte and 0 otherwise, including the terminator. Pos is
// 0-based and must not lie beyond the terminating zero.
int MbcsByteKind(const char* Text, int Pos, int aCodePage) {
  if (!Text || Pos < 0 || Text[Pos] == 0) return 0;
  int leads = 0;
  // A trail byte can also have a lead byte's value, so the run of such bytes before Pos decides:
  // an odd count means the last one is still waiting for its partner. In 0x81 0x81 0x81 under 932,
  // position 1 is a trail byte and position 2 a lead byte.
  for (int i = Pos - 1; i >= 0 && IsMbcsLeadByte(uint8_t(Text[i]), aCodePage); --i) ++leads;
  if (leads % 2 == 1) return 2;
  return IsMbcsLeadByte(uint8_t(Text[Pos]), aCodePage) ? 1 : 0;
}

bool HasMbcsLeadByte(const char* Text, int aCodePage) {
  if (!Text) return false;
  for (; *Text; ++Text)
    if (IsMbcsLeadByte(uint8_t(*Text), aCodePage)) return true;
  return false;
}

// ---------------------------------------------------------------------------

namespace {
// Code page 1252 between 0x80 and 0x9F; 0 marks the five unused bytes.
constexpr char16_t kWinAnsi80[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                     0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

bool WinAnsiByte(char16_t u, char& out) {
  // ASCII and 0xA0 to 0xFF have the same values in Unicode; other characters need the table, as
  // U+20AC, which becomes 0x80. U+0080 to U+009F are not found there and fail.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    out = char(u);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (kWinAnsi80[i] && kWinAnsi80[i] == u) {
      out = char(0x80 + i);
      return true;
    }
  return false;
}
}  // namespace

int WinAnsiCodeOf(uint32_t aChar) {
  char b;
  // The range check comes before the cast, which would turn U+10041 into 'A'. Going through
  // uint8_t keeps 0xFF at 255 where char is signed, distinct from the -1 for no code.
  return aChar <= 0xFFFF && WinAnsiByte(char16_t(aChar), b) ? int(uint8_t(b)) : -1;
}

char16_t WinAnsiCharOf(uint8_t b) {
  // Decoding has no failure case: an unused byte such as 0x81 becomes U+0081, which WinAnsiByte
  // does not map back.
  return b >= 0x80 && b < 0xA0 ? (kWinAnsi80[b - 0x80] ? kWinAnsi80[b - 0x80] : char16_t(b)) : char16_t(b);
}

bool WinAnsiFromUnicode(const QString& aText, QByteArray& aOut) {
  aOut.clear();
  aOut.reserve(aText.size());
  for (QChar c : aText) {
    char b;
    // Stops at the first character without a code, leaving the part converted so far in aOut.
    if (!WinAnsiByte(c.unicode(), b)) return false;
    aOut += b;
  }
  return true;
}

QByteArray UnicodeToWinAnsi(const QString& aText) {
  QByteArray r;
  r.reserve(aText.size());
  for (QChar c : aText) {
    char b;
    // Replacement works per UTF-16 unit, so a character outside the BMP becomes two question
    // marks.
    r += WinAnsiByte(c.unicode(), b) ? b : '?';
  }
  return r;
}

QString WinAnsiToUnicode(const QByteArray& aText) {
  QString r;
  r.reserve(aText.size());
  for (char c : aText) r += QChar(WinAnsiCharOf(uint8_t(c)));
  return r;
}

TPdfCodePageConverter::TPdfCodePageConverter(int aCodePage) : fCodePage(aCodePage) {
  switch (aCodePage) {
    // 1252 keeps the name empty, which sends both conversions to the WinAnsi table in this file.
    case 1252: break;
    case 932: fEncodingName = "Shift_JIS"; break;
    case 936: fEncodingName = "GBK"; break;
    case 949: fEncodingName = "windows-949"; break;
    case 950: fEncodingName = "Big5"; break;
    default: fEncodingName = "windows-" + QByteArray::number(aCodePage); break;
  }
  if (!fEncodingName.isEmpty() && !QStringDecoder(fEncodingName.constData()).isValid()) {
    fEncodingName.clear();  // not available: fall back to WinAnsi
  }
}

QString TPdfCodePageConverter::ToUnicode(const QByteArray& aText) const {
  if (fEncodingName.isEmpty()) return WinAnsiToUnicode(aText);
  // A fresh decoder for each call carries no state over, so a character split between two calls is
  // not joined.
  QStringDecoder d(fEncodingName.constData());
  return d.decode(aText);
}

QByteArray TPdfCodePageConverter::FromUnicode(const QString& aText) const {
  if (fEncodingName.isEmpty()) return UnicodeToWinAnsi(aText);
  QStringEncoder e(fEncodingName.constData());
  return e.encode(aText);
}
