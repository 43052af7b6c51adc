// The replay of display lists: one golden content stream per fixture list
// (every record kind and the edge cases of drawing and text output), each
// file passing qpdf --check; the state stack and bad records.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <functional>

#include "Pdf.Document.h"
#include "Pdf.Replay.h"
#include "Pdf.Write.h"
#include "PdfTestSupport.h"
#include "XqvTestSupport.h"

using namespace pdftest;

namespace {

// A4 in pixels at 96 ppi.
constexpr float kW = 794, kH = 1123;
// A stock object is named by a flag combined with its number, so a list can select it without a
// record that creates it.
constexpr quint32 kStockNullPen = rvdl::StockObject | rvdl::NullPen;
constexpr quint32 kStockWhiteBrush = rvdl::StockObject | rvdl::WhiteBrush;
constexpr quint32 kStockGrayBrush = rvdl::StockObject | rvdl::GrayBrush;

// Wraps a body in the header and end records, so cases spell out only what they test. The table
// has 8 handles by default, and the created objects of the ordinary cases use 1 and 2; the test of
// bad records goes beyond it on purpose.
std::vector<TRVDisplayRecord> List(std::vector<TRVDisplayRecord> aBody, quint32 aHandles = 8) {
  std::vector<TRVDisplayRecord> list;
  list.push_back(TRVDLHeader{{0, 0, kW, kH}, {kW, kH}, aHandles});
  for (auto& r : aBody) list.push_back(std::move(r));
  list.push_back(TRVDLEof{});
  return list;
}

// Heights are negative in most cases, hence the absolute values. A height of -16 gives an ascent
// of 14.4 and a descent of 3.2 pixels, fixed numbers that do not depend on installed fonts;
// expected positions of top-aligned text rest on them.
TRVDLExtCreateFontIndirectW Font(quint32 aIndex, float aHeight, const QString& aFace = QStringLiteral("Arial"),
                                 quint8 aUnderline = 0, qint32 aEscapement = 0) {
  TRVDLExtCreateFontIndirectW f;
  f.Index = aIndex;
  f.Font.Height = aHeight;
  f.Font.FaceName = aFace;
  f.Font.Underline = aUnderline;
  f.Font.Escapement = aEscapement;
  f.Ascent = std::abs(aHeight) * 0.9f;
  f.Descent = std::abs(aHeight) * 0.2f;
  f.Cell = std::abs(aHeight);
  return f;
}

// With the defaults a record has no advances, which means natural width, and an empty clip and
// bounds.
TRVDLExtTextOutW Text(float aX, float aY, const QString& aText, std::vector<float> aDx = {}, quint32 aOptions = 0,
                      TRVDLRect aClip = {}, TRVDLRect aBounds = {}) {
  TRVDLExtTextOutW t;
  t.Reference = {aX, aY};
  t.Text = aText;
  t.Dx = std::move(aDx);
  t.Options = aOptions;
  t.Clip = aClip;
  t.Bounds = aBounds;
  return t;
}

// Advances of aText spread evenly over aWidth pixels.
std::vector<float> Spread(const QString& aText, float aWidth) {
  // The text must not be empty, since its length is the divisor. "Hello" over 40 pixels gives five
  // advances of 8.
  return std::vector<float>(size_t(aText.size()), aWidth / float(aText.size()));
}

QByteArray Content(TPdfDocument& aDoc) { return aDoc.Canvas()->Contents()->Writer().ToPdfString(); }

struct Replayed {
  QByteArray content;
  QByteArray pdf;
};

// Runs one list on a fresh document, so no state carries over between cases. Replacing Arial by
// the standard font makes widths predictable, and without compression the file stays readable.
// Scaling is left out between 99 and 101 percent, the band that the cases at 100.5 and 110 percent
// test from both sides.
Replayed Replay(const std::vector<TRVDisplayRecord>& aList,
                TPdfCanvasRenderMetaFileTextClipping aClipping = TPdfCanvasRenderMetaFileTextClipping::tcClipReference,
                const TRVDisplayDocument* aPictures = nullptr, bool aOutlines = false) {
  TPdfDocument doc(aOutlines);
  doc.SetStandardFontsReplace(true);
  doc.SetCompressionMethod(TPdfCompressionMethod::cmNone);
  doc.AddPage();
  ReplayMetafile(doc.Canvas(), aList, aPictures, 1, 0, 0, 0,
                 TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification, 99, 101, aClipping);
  Replayed r{Content(doc), {}};
  r.pdf = Save(doc);
  return r;
}

// The list is a function, so each case builds its records when it is run, and the clipping mode at
// the end needs to be named only where it differs.
struct Golden {
  const char* name;
  std::function<std::vector<TRVDisplayRecord>()> list;
  QByteArray content;
  TPdfCanvasRenderMetaFileTextClipping clipping = TPdfCanvasRenderMetaFileTextClipping::tcClipReference;
};

// In thousandths of the font size its letters are 722 + 556 + 222 + 222 + 556 = 2278. At 12 points
// that is 27.34 points, or 36.45 pixels.
const QString kHello = QStringLiteral("Hello");
const QString kWords = QStringLiteral("one two three");
// Natural widths in Helvetica at 12 points (16 pixels), in pixels.
constexpr float kHelloWidth = 2278 * 12 / 1000.0f / 0.75f;
// 6059 thousandths at 12 points are 72.71 points, or 96.94 pixels.
constexpr float kWordsWidth = 6059 * 12 / 1000.0f / 0.75f;

// A text record in Helvetica at 12 points, base line at the reference.
std::vector<TRVDisplayRecord> Helvetica(std::vector<TRVDisplayRecord> aText, quint32 aAlign = rvdl::TaBaseline,
                                        float aHeight = -16, quint8 aUnderline = 0, qint32 aEscapement = 0) {
  // Handle 1 is taken by the font here, so cases that create a pen or brush of their own use 2.
  std::vector<TRVDisplayRecord> body{Font(1, aHeight, QStringLiteral("Arial"), aUnderline, aEscapement),
                                     TRVDLSelectObject{1}, TRVDLSetTextAlign{aAlign}};
  for (auto& r : aText) body.push_back(std::move(r));
  return List(std::move(body));
}

}  // namespace

TEST(PdfReplay, GoldenContentStreams) {
  const bool check = HaveQpdf();
  using C = TPdfCanvasRenderMetaFileTextClipping;
  // In points this is x 75, width 75, height 37.5 and, counted from the bottom of the page, y =
  // 842 - 112.5 = 729.5: the rectangle in the clipping cases below.
  const TRVDLRect box{100, 100, 200, 150};
  const Golden cases[] = {
      {"header and end only", [] { return List({}); }, "q\nQ\n"},
      {"a line outside a path",
       [] {
         // No pen is selected, so the starting one is used: black and one pixel wide, written as
         // 0.75. The y axis turns over, so the top of the page is 842, and 100 pixels become 75
         // points.
         return List({TRVDLMoveToEx{{0, 0}}, TRVDLLineTo{{100, 0}}});
       },
       "q\n0 0 0 RG\n[] 0 d\n1 J\n0.75 w\n0 842 m\n75 842 l\nS\nQ\n"},
      {"a line inside a path",
       [] {
         // Inside the path the line is added without a stroke of its own; the single S comes from
         // StrokePath. The rectangle afterwards gets its own S again, which shows that the path
         // has ended.
         return List({TRVDLBeginPath{}, TRVDLMoveToEx{{0, 0}}, TRVDLLineTo{{100, 0}}, TRVDLEndPath{}, TRVDLStrokePath{},
                      TRVDLRectangle{{0, 0, 10, 10}}});
       },
       "q\nn\n0 0 0 RG\n[] 0 d\n1 J\n0.75 w\n0 842 m\n0 842 m\n75 842 l\nS\nn\n"
       "0 834.5 7.5 7.5 re\nS\nQ\n"},
      {"null pen before a polyline, both null before a polygon",
       [] {
         // Without a pen the polyline is built and then dropped with n, and the selected brush
         // does not fill it. Once the brush is null too, the polygon writes nothing at all.
         return List({TRVDLSelectObject{kStockGrayBrush}, TRVDLSelectObject{kStockNullPen},
                      TRVDLPolyline{{{}, {{0, 0}, {10, 10}}}}, TRVDLSelectObject{rvdl::StockObject | rvdl::NullBrush},
                      TRVDLPolygon{{{}, {{0, 0}, {10, 0}, {10, 10}}}}});
       },
       "q\n0 842 m\n7.5 834.5 l\nn\nQ\n"},
      {"brush and pen; stroke-and-fill in both fill modes",
       [] {
         // Red is the low byte of a colour, so 0x0000FF is written as 1 0 0. The first path ends
         // in B*, the even-odd rule that a list starts with; after the change to Winding the same
         // path ends in B.
         return List({TRVDLCreateBrushIndirect{1, rvdl::BsSolid, 0x0000FF, 0}, TRVDLSelectObject{1},
                      TRVDLPolygon{{{}, {{0, 0}, {10, 0}, {10, 10}}}}, TRVDLBeginPath{},
                      TRVDLPolyline{{{}, {{0, 0}, {20, 0}, {20, 20}}}}, TRVDLEndPath{}, TRVDLStrokeAndFillPath{},
                      TRVDLSetPolyFillMode{rvdl::Winding}, TRVDLBeginPath{},
                      TRVDLPolyline{{{}, {{0, 0}, {20, 0}, {20, 20}}}}, TRVDLEndPath{}, TRVDLStrokeAndFillPath{}});
       },
       "q\n0 0 0 RG\n[] 0 d\n1 J\n0.75 w\n1 0 0 rg\n0 842 m\n7.5 842 l\n7.5 834.5 l\nh\nB\nn\n"
       "7.5 834.5 m\n0 842 m\n15 842 l\n15 827 l\nB*\nn\nn\n15 827 m\n0 842 m\n15 842 l\n"
       "15 827 l\nB\nn\nQ\n"},
      {"two open lines and two closed squares",
       [] {
         // The counts cut one row of points into parts: 2 and 2 make two separate lines under one
         // S. Each square is closed by a line back to its first corner and both are painted by one
         // B*. The line at the end is only stroked, though a brush is still selected.
         return List(
             {TRVDLPolyPolyline{{{}, {2, 2}, {{0, 0}, {10, 0}, {0, 10}, {10, 10}}}}, TRVDLSelectObject{kStockGrayBrush},
              TRVDLPolyPolygon{{{}, {4, 4}, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {8, 8}, {12, 8}, {12, 12}, {8, 12}}}},
              TRVDLMoveToEx{{0, 0}}, TRVDLLineTo{{4, 0}}});
       },
       "q\n0 0 0 RG\n[] 0 d\n1 J\n0.75 w\nn\n0 842 m\n7.5 842 l\n0 834.5 m\n7.5 834.5 l\nS\n"
       "0.5 0.5 0.5 rg\nn\n0 842 m\n3 842 l\n3 839 l\n0 839 l\n0 842 l\n6 836 m\n9 836 l\n"
       "9 833 l\n6 833 l\n6 836 l\nB*\n0 842 m\n3 842 l\nS\nQ\n"},
      {"poly-draw: a curve and a line",
       [] {
         // Three Bezier entries in a row, two control points and the end point, make one curve;
         // the line then goes on from the curve's end at (0, 10).
         return List(
             {TRVDLPolyDraw{{},
                            {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 20}},
                            {rvdl::PtMoveTo, rvdl::PtBezierTo, rvdl::PtBezierTo, rvdl::PtBezierTo, rvdl::PtLineTo}}});
       },
       "q\n0 0 0 RG\n[] 0 d\n1 J\n0.75 w\n0 842 m\n7.5 842 7.5 834.5 0 834.5 c\n15 827 l\nS\nQ\n"},
      {"PATCOPY without a source fills with the brush",
       [] {
         TRVDLBitBlt b;
         b.Dest = {0, 0, 40, 20};
         // No picture is set, so the operation alone decides what is drawn. 40 by 20 pixels are 30
         // by 15 points, with the lower edge at 842 - 15 = 827, filled and not stroked.
         b.Rop = rvdl::PatCopy;
         return List({TRVDLSelectObject{kStockGrayBrush}, b});
       },
       "q\nn\n0.5 0.5 0.5 rg\n0 827 30 15 re\nf\nQ\n"},
      {"text colour none is black",
       [] {
         // A base line at 100 pixels is 75 points below the top, hence 842 - 75 = 767 in this and
         // many other cases.
         return Helvetica({TRVDLSetTextColor{0x1FFFFFFF}, Text(0, 100, kHello)});
       },
       "q\n/F0 12 Tf\n0 0 0 rg\nBT\n0 767 Td\n(Hello) Tj\nET\nQ\n"},
      {"MM_TEXT at 96 ppi ignores the extents",
       [] {
         // If the extents counted, going from 10 to 20 would double the coordinates. Instead 96
         // pixels are 72 points, and y is 842 - 72 = 770.
         return List({TRVDLSetMapMode{1}, TRVDLSetWindowExtEx{{10, 10}}, TRVDLSetViewportExtEx{{20, 20}},
                      TRVDLMoveToEx{{96, 96}}, TRVDLLineTo{{96, 96}}});
       },
       "q\n0 0 0 RG\n[] 0 d\n1 J\n0.75 w\n72 770 m\n72 770 l\nS\nQ\n"},
      {"justified by word spacing", [] { return Helvetica({Text(10, 100, kWords, Spread(kWords, kWordsWidth + 10))}); },
       "q\n/F0 12 Tf\n3.75 Tw\n0 0 0 rg\nBT\n7.5 767 Td\n(one two three) Tj\nET\n0 Tw\nQ\n"},
      {"more spaces than the difference: horizontal scaling",
       [] {
         // Four spaces would share only 2 pixels, so the whole text is stretched: 63.376 / 61.376
         // gives 103.26 percent. In the case before, two spaces share 10 pixels, or 7.5 points,
         // which gives 3.75 of word spacing each. Either setting is put back after the text.
         const QString t = QStringLiteral("a b c d e");
         return Helvetica({Text(10, 100, t, Spread(t, 3836 * 0.016f + 2))});
       },
       "q\n/F0 12 Tf\n103.26 Tz\n0 0 0 rg\nBT\n7.5 767 Td\n(a b c d e) Tj\nET\n100 Tz\nQ\n"},
      {"10 % wider without spaces: 110 Tz and back",
       [] { return Helvetica({Text(10, 100, kHello, Spread(kHello, kHelloWidth * 1.1f))}); },
       "q\n/F0 12 Tf\n110 Tz\n0 0 0 rg\nBT\n7.5 767 Td\n(Hello) Tj\nET\n100 Tz\nQ\n"},
      {"inside the band: no scaling",
       [] { return Helvetica({Text(10, 100, kHello, Spread(kHello, kHelloWidth * 1.005f))}); },
       "q\n/F0 12 Tf\n0 0 0 rg\nBT\n7.5 767 Td\n(Hello) Tj\nET\nQ\n"},
      {"no advances: natural width", [] { return Helvetica({Text(10, 100, kHello)}); },
       "q\n/F0 12 Tf\n0 0 0 rg\nBT\n7.5 767 Td\n(Hello) Tj\nET\nQ\n"},
      {"bounds wider than the advances: natural width",
       [] {
         // The advances cover about 40 pixels and the bounds 190. The advances are then not used
         // for scaling, so no Tz appears.
         return Helvetica({Text(10, 100, kHello, Spread(kHello, kHelloWidth * 1.1f), 0, {}, {10, 80, 200, 110})});
       },
       "q\n/F0 12 Tf\n0 0 0 rg\nBT\n7.5 767 Td\n(Hello) Tj\nET\nQ\n"},
      {"TA_CENTER, TA_RIGHT and TA_TOP",
       [] {
         // The text is 36.45 pixels wide. Centred on 100 it starts at 81.78 pixels, or 61.33
         // points; right-aligned at 63.55, or 47.66 points. With top alignment the base line lies
         // one ascent lower: 14.4 pixels are 10.8 points, and 767 - 10.8 = 756.2.
         std::vector<TRVDisplayRecord> l = Helvetica(
             {Text(100, 100, kHello, Spread(kHello, kHelloWidth)), TRVDLSetTextAlign{rvdl::TaRight | rvdl::TaBaseline},
              Text(100, 100, kHello, Spread(kHello, kHelloWidth)), TRVDLSetTextAlign{0},
              Text(100, 100, kHello, Spread(kHello, kHelloWidth))},
             rvdl::TaCenter | rvdl::TaBaseline);
         return l;
       },
       "q\n/F0 12 Tf\n0 0 0 rg\nBT\n61.33 767 Td\n(Hello) Tj\nET\nBT\n47.66 767 Td\n(Hello) Tj\n"
       "ET\nBT\n75 756.2 Td\n(Hello) Tj\nET\nQ\n"},
      {"TA_UPDATECP: side by side",
       [] {
         // Both references are zero and are ignored in favour of the current position. The
         // advances of "ab" move it by 17.79 pixels, so "cd" starts at 117.79 pixels, or 88.34
         // points.
         return Helvetica({TRVDLMoveToEx{{100, 200}}, Text(0, 0, QStringLiteral("ab"), {556 * 0.016f, 556 * 0.016f}),
                           Text(0, 0, QStringLiteral("cd"), {500 * 0.016f, 556 * 0.016f})},
                          rvdl::TaUpdateCp | rvdl::TaBaseline);
       },
       "q\n/F0 12 Tf\n0 0 0 rg\nBT\n75 692 Td\n(ab) Tj\nET\nBT\n88.34 692 Td\n(cd) Tj\nET\nQ\n"},
      {"clip rectangle under tcClipReference", [box] { return Helvetica({Text(100, 120, kHello, {}, 0, box)}); },
       "q\n/F0 12 Tf\nq\nn\n75 729.5 75 37.5 re\nh\nW\nn\n0 0 0 rg\nBT\n75 752 Td\n(Hello) Tj\n"
       "ET\nQ\nQ\n"},
      {"clip rectangle under tcNeverClip", [box] { return Helvetica({Text(100, 120, kHello, {}, 0, box)}); },
       "q\n/F0 12 Tf\n0 0 0 rg\nBT\n75 752 Td\n(Hello) Tj\nET\nQ\n", C::tcNeverClip},
      {"empty clip, bounds under tcClipExplicit", [box] { return Helvetica({Text(100, 120, kHello, {}, 0, {}, box)}); },
       "q\n/F0 12 Tf\nq\nn\n75 729.5 75 37.5 re\nh\nW\nn\n0 0 0 rg\nBT\n75 752 Td\n(Hello) Tj\n"
       "ET\nQ\nQ\n",
       C::tcClipExplicit},
      {"a clip region under tcAlwaysClip",
       [] {
         // The text has neither clip nor bounds, so the rectangle of the region is used for it as
         // well. The same 150 by 150 points appear twice, once for the region and once, nested,
         // around the text.
         return Helvetica(
             {TRVDLExtSelectClipRgn{rvdl::RgnCopy, {{0, 0, 200, 200}}}, Text(100, 120, kHello)});
       },
       "q\nq\nn\n0 692 150 150 re\nh\nW\nn\n/F0 12 Tf\nq\nn\n0 692 150 150 re\nh\nW\nn\n0 0 0 rg\nBT\n"
       "75 752 Td\n(Hello) Tj\nET\nQ\nQ\nQ\n",
       C::tcAlwaysClip},
      {"ETO_OPAQUE with yellow, then white",
       [] {
         // The yellow brush paints the text's cell first: 27.34 points wide and 12 high, from 842
         // - 90 - 12 = 740. With the white brush no background is written at all. The text itself
         // stays black both times.
         return Helvetica({TRVDLCreateBrushIndirect{2, rvdl::BsSolid, 0x00FFFF, 0}, TRVDLSelectObject{2},
                           Text(100, 120, kHello, {}, rvdl::EtoOpaque), TRVDLSelectObject{kStockWhiteBrush},
                           Text(100, 140, kHello, {}, rvdl::EtoOpaque)},
                          0);
       },
       "q\n/F0 12 Tf\nn\n1 1 0 rg\n75 740 27.34 12 re\nf\n0 0 0 rg\nBT\n75 741.2 Td\n(Hello) Tj\n"
       "ET\nBT\n75 726.2 Td\n(Hello) Tj\nET\nQ\n"},
      {"escapement 900 runs upwards", [] { return Helvetica({Text(100, 300, kHello)}, rvdl::TaBaseline, -16, 0, 900); },
       "q\n/F0 12 Tf\n0 0 0 rg\nBT\n0 1 -1 0 75 617 Tm\n(Hello) Tj\nET\nQ\n"},
      {"underlined 10 points, then the pen again",
       [] {
         // The underline is drawn as a line in the text colour, 22.78 points long for 10-point
         // text, and changes colour and width for it. The red pen has to be written again before
         // the next line, which starts at (10, 10) because the text did not move the current
         // position.
         return Helvetica({TRVDLCreatePen{2, rvdl::PsSolid, 2, 0x0000FF}, TRVDLSelectObject{2}, TRVDLMoveToEx{{0, 10}},
                           TRVDLLineTo{{10, 10}}, Text(100, 100, kHello), TRVDLLineTo{{20, 10}}},
                          rvdl::TaBaseline, -40.0f / 3, 1);
       },
       "q\n1 0 0 RG\n[] 0 d\n1 J\n1.5 w\n0 834.5 m\n7.5 834.5 l\nS\n/F0 10 Tf\n0 0 0 rg\nBT\n"
       "75 767 Td\n(Hello) Tj\nET\n0 0 0 RG\n0.67 w\n75 765.75 m\n97.78 765.75 l\nS\n1 0 0 RG\n"
       "1.5 w\n7.5 834.5 m\n15 834.5 l\nS\nQ\n"},
      {"clips: a rectangle, nested and restored; a region and its removal",
       [] {
         // The inner clip is the common part of both rectangles: 300 by 100 pixels, or 225 by 75
         // points. A PDF clip can only be undone with Q, so restoring closes the inner state and
         // writes the outer clip again; the pen is repeated too, because Q dropped it. A region of
         // two rectangles becomes one path, and copying an empty region removes the clip.
         return List({TRVDLSaveDC{}, TRVDLIntersectClipRect{{0, 0, 400, 400}}, TRVDLSaveDC{},
                      TRVDLIntersectClipRect{{100, 100, 500, 200}}, TRVDLRectangle{{0, 0, 10, 10}}, TRVDLRestoreDC{},
                      TRVDLRectangle{{0, 0, 10, 10}}, TRVDLRestoreDC{},
                      TRVDLExtSelectClipRgn{rvdl::RgnCopy, {{0, 0, 40, 40}, {80, 0, 120, 40}}},
                      TRVDLExtSelectClipRgn{rvdl::RgnCopy, {}}});
       },
       "q\nq\nn\n0 542 300 300 re\nh\nW\nn\nQ\nn\nq\nn\n75 692 225 75 re\nh\nW\nn\n0 0 0 RG\n"
       "[] 0 d\n1 J\n0.75 w\n0 834.5 7.5 7.5 re\nS\nQ\nn\nq\nn\n0 542 300 300 re\nh\nW\nn\n"
       "0 0 0 RG\n[] 0 d\n1 J\n0.75 w\n0 834.5 7.5 7.5 re\nS\nQ\nn\nq\nn\n0 812 30 30 re\n"
       "60 812 30 30 re\nh\nW\nn\nQ\nn\nQ\n"},
  };
  for (const Golden& g : cases) {
    SCOPED_TRACE(g.name);
    const Replayed r = Replay(g.list(), g.clipping);
    // With the variable set, the streams are printed instead of compared, which gives the text for
    // new or changed cases; the qpdf check still runs.
    if (qEnvironmentVariableIsSet("PDF_REPLAY_DUMP")) {
      printf("=== %s\n%s\n", g.name, r.content.constData());
    } else {
      EXPECT_EQ(r.content, g.content);
    }
    if (check) EXPECT_EQ(QpdfCheck(r.pdf), QString());
  }
}

TEST(PdfReplay, CommentsMakeNavigationAndMarks) {
  TPdfDocument doc(true);
  doc.SetUseOptionalContent(true);
  doc.SetCompressionMethod(TPdfCompressionMethod::cmNone);
  doc.AddPage();
  // The mark record below finds its layer by this object's number, so the group must exist before
  // the list is built.
  TPdfOptionalContentGroup* group = doc.CreateOptionalContentGroup(nullptr, QStringLiteral("Layer"), true);
  ASSERT_NE(group, nullptr);
  xqvtest::TempDir dir;
  QImage jpeg(8, 8, QImage::Format_RGB32);
  jpeg.fill(Qt::red);
  const QString jpegFile = dir.file("pic.jpg");
  ASSERT_TRUE(jpeg.save(jpegFile, "JPEG"));
  // The move comes first because a bookmark record carries no position of its own. The title has
  // white space around it that the outline must lose, and the link names the bookmark set before
  // it.
  const auto list =
      List({TRVDLMoveToEx{{0, 96}}, TRVDLCommentBookmark{QStringLiteral("here")},
            TRVDLCommentOutline{1, QStringLiteral("\t Title \n")},
            TRVDLCommentLink{{96, 96, 192, 120}, QStringLiteral("here")},
            TRVDLCommentBookmark{QStringLiteral("here")},  // a duplicate: skipped
            TRVDLCommentEndMarkContent{},                  // nothing open: ignored
            TRVDLCommentBeginMarkContent{quint64(group->ObjectNumber())},
            TRVDLCommentJpegDirect{{0, 0, 96, 96}, jpegFile}, TRVDLCommentJpegDirect{{96, 0, 192, 96}, jpegFile},
            TRVDLCommentJpegDirect{{0, 0, 96, 96}, QStringLiteral("/dev/zero")}, TRVDLCommentBeginMarkContent{999999}});
  ReplayMetafile(doc.Canvas(), list, nullptr);
  // A bookmark at the current position's height: 96 pixels below the top.
  ASSERT_GE(doc.FindBookMark("here"), 0);
  EXPECT_EQ(doc.BookMarkTop(doc.FindBookMark("here")), 842 - 72);
  const QByteArray content = Content(doc);
  // The image's name is made from the checksum of its path in UTF-8, as eight upper-case
  // hexadecimal digits; a checksum of AB12 would be padded to 0000AB12. The same path therefore
  // gives the same name.
  const QByteArray name =
      "VyxImgJpg" + QByteArray::number(Crc32c(0, jpegFile.toUtf8().constData(), size_t(jpegFile.toUtf8().size())), 16)
                        .toUpper()
                        .rightJustified(8, '0');
  EXPECT_EQ(content.count(QByteArray("/" + name + " Do")), 2) << content.constData();
  // The second drawing finds the first one's object, and /dev/zero, which is not a JPEG, adds
  // none.
  EXPECT_EQ(doc.XObjectCount(), 1) << "the file is one image";
  EXPECT_TRUE(content.contains(QByteArray("/OC /oc" + QByteArray::number(group->ObjectNumber()) + " BDC\n")));
  // The end record that came too early writes nothing, and the number 999999, which no group has,
  // opens nothing; either would make the count differ from one.
  EXPECT_EQ(content.count("EMC"), 1) << "the open sequence is closed at the end";
  const QByteArray pdf = Save(doc);
  if (HaveQpdf()) {
    EXPECT_EQ(QpdfCheck(pdf), QString());
    const QByteArray json = RunOnPdf("qpdf", {"--json", "--json-key=outlines", "%PDF%"}, pdf);
    EXPECT_TRUE(json.contains("\"title\": \"Title\"")) << json.constData();
  }
}

TEST(PdfReplay, StatesBeyondTheStackAndBadRecordsAreIgnored) {
  std::vector<TRVDisplayRecord> body;
  // 40 saves (the stack holds 32), 45 restores (below the first).
  body.push_back(TRVDLIntersectClipRect{{0, 0, 100, 100}});
  for (int i = 0; i < 40; ++i) body.push_back(TRVDLSaveDC{});
  // This clip comes when more states have been saved than the stack holds, and the restores that
  // follow outnumber the saves. The q and Q operators must balance all the same.
  body.push_back(TRVDLIntersectClipRect{{10, 10, 50, 50}});
  for (int i = 0; i < 45; ++i) body.push_back(TRVDLRestoreDC{});
  // Advances that do not match the text, counts that do not match the
  // points, a picture without pixels, object indexes outside the table.
  body.push_back(Font(1, -16));
  body.push_back(TRVDLSelectObject{1});
  // Two advances for five letters: the record is left out as a whole, which the check for BT
  // confirms, as this is the only text in the list.
  body.push_back(Text(0, 100, kHello, {1, 2}));
  // The counts ask for 12 points and there are 3, so trusting them would read past the end.
  body.push_back(TRVDLPolyPolygon{{{}, {3, 9}, {{0, 0}, {1, 1}, {2, 2}}}});
  TRVDLStretchBlt blt;
  blt.Dest = {0, 0, 10, 10};
  // Replay passes no picture store here, so the index leads nowhere.
  blt.Image = 5;
  body.push_back(blt);
  // The header declares 8 handles; 77 here and 99 in the next record lie outside.
  body.push_back(TRVDLSelectObject{77});
  body.push_back(TRVDLCreatePen{99, 0, 1, 0});
  const Replayed r = Replay(List(std::move(body)));
  EXPECT_FALSE(r.content.contains("BT")) << r.content.constData();
  EXPECT_FALSE(r.content.contains(" re\nf")) << r.content.constData();
  // The comparison is case-sensitive, so this sets the saves against the restores.
  EXPECT_EQ(r.content.count("q\n"), r.content.count("Q\n")) << r.content.constData();
  if (HaveQpdf()) EXPECT_EQ(QpdfCheck(r.pdf), QString());
}

TEST(PdfReplay, AFontBeyondThePageLimitStopsTheReplayAfterItsRestore) {
  TPdfDocument doc;
  doc.SetStandardFontsReplace(true);
  doc.SetCompressionMethod(TPdfCompressionMethod::cmNone);
  doc.AddPage();
  // 3000 pixels are 2250 points, more than SetFontSize accepts. The clip comes first so that a
  // graphics state is open when the exception is thrown; otherwise the unwinding would have less
  // to close.
  const auto list = List({TRVDLIntersectClipRect{{0, 0, 10, 10}}, Font(1, -3000), TRVDLSelectObject{1},
                          Text(0, 100, kHello), TRVDLLineTo{{5, 5}}});
  try {
    ReplayMetafile(doc.Canvas(), list, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EPdfInvalidValue& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("SetFontSize"));
  }
  const QByteArray content = Content(doc);
  EXPECT_EQ(content.count("q\n"), content.count("Q\n")) << content.constData();
  // One Q closes the clip and one the state around the whole replay. Both must be written although
  // the replay was cut short, or later drawing on the page would inherit the clip.
  EXPECT_TRUE(content.endsWith("Q\nQ\n")) << content.constData();
  EXPECT_EQ(QpdfCheck(Save(doc)), HaveQpdf() ? QString() : QpdfCheck(QByteArray()));
}

TEST(PdfReplay, PicturesAsTheyLieOnThePage) {
  TRVDisplayDocument pictures;
  QImage red(1, 1, QImage::Format_RGB32);
  red.fill(Qt::red);
  const qint32 redIndex = pictures.AddImage(red);
  QImage keyed(2, 1, QImage::Format_RGB32);
  keyed.setPixel(0, 0, qRgb(0, 255, 0));
  keyed.setPixel(1, 0, qRgb(0, 0, 255));
  const qint32 keyedIndex = pictures.AddImage(keyed);
  TRVDLAlphaBlend blend;
  blend.Dest = {0, 0, 10, 10};
  blend.Src = {0, 0, 1, 1};
  // The constant alpha is the third byte of the value, and 128 out of 255 is about half.
  blend.Blend = 128 << 16;
  blend.Image = redIndex;
  TRVDLTransparentBlt key;
  key.Dest = {20, 0, 40, 10};
  key.Src = {0, 0, 2, 1};
  // This is the green of the left pixel, so only the blue right one should stay visible.
  key.TransparentColor = 0x00FF00;
  key.Image = keyedIndex;
  TRVDLStretchBlt turned;
  turned.Dest = {0, 0, 40, 20};
  turned.Src = {0, 0, 2, 1};
  // The same picture as for the colour key, now without one. The two cannot share an object
  // because the mask belongs to the image itself.
  turned.Image = keyedIndex;
  TPdfDocument doc;
  doc.SetCompressionMethod(TPdfCompressionMethod::cmNone);
  doc.AddPage();
  // The transform sends (x, y) to (200 - y, x). The picture's lower left corner (0, 20) lands on
  // (180, 0), which is 135, 842 in points. Its lower edge then runs 30 points down and its left
  // edge 15 points to the right, the numbers of the cm expected below. Save and restore keep the
  // turn away from anything else.
  ReplayMetafile(
      doc.Canvas(),
      List({blend, key, TRVDLSaveDC{}, TRVDLSetWorldTransform{{0, 1, -1, 0, 200, 0}}, turned, TRVDLRestoreDC{}}),
      &pictures);
  // One object each for the blended red, the picture with the key and the same picture without it.
  ASSERT_EQ(doc.XObjectCount(), 3);
  // Half of the red over the white page.
  const QByteArray pixel = doc.GetXObject("VyxImg0")->Writer().ToPdfString();
  EXPECT_EQ(pixel, QByteArray("\xFF\x80\x80", 3));
  // The key colour masked out; the same pixels unmasked are another image.
  const TPdfArray* mask = doc.GetXObject("VyxImg1")->Attributes()->PdfArrayByName("Mask");
  ASSERT_NE(mask, nullptr);
  // A colour key mask holds a lowest and a highest value for each of the three channels.
  EXPECT_EQ(mask->ItemCount(), 6);
  EXPECT_EQ(doc.GetXObject("VyxImg2")->Attributes()->PdfArrayByName("Mask"), nullptr);
  // Turned a quarter by the world transform: the picture's corners through it.
  EXPECT_TRUE(Content(doc).contains("0 -30.000000 15.000000 0 135.000000 842.000000 cm\n/VyxImg2 Do\n"))
      << Content(doc).constData();
  if (HaveQpdf()) EXPECT_EQ(QpdfCheck(Save(doc)), QString());
}

TEST(PdfReplay, RightToLeftReadingIsTheCanvasDirectionForItsText) {
  TPdfDocument doc;
  doc.SetStandardFontsReplace(true);
  doc.AddPage();
  ReplayMetafile(doc.Canvas(), Helvetica({Text(0, 100, kHello, {}, rvdl::EtoRtlReading)}), nullptr);
  EXPECT_TRUE(doc.Canvas()->RightToLeftText());
  // The same canvas is used again: a text without the flag must switch the direction back, not
  // just leave it as the last replay set it.
  ReplayMetafile(doc.Canvas(), Helvetica({Text(0, 100, kHello)}), nullptr);
  EXPECT_FALSE(doc.Canvas()->RightToLeftText());
}
