/*
 * Lays out a rich text document as stacked paragraphs, answers position queries on the result and
 * paints it. The items of a paragraph become one string, which QTextLayout shapes and BreakLines
 * cuts into line boxes; the boxes stay, while the shaped text may be dropped and made again. Table
 * cells are nested layouts of the same kind, found by their data through one shared map. In long
 * reports worker threads shape paragraphs ahead. Caches go by style number, so changed styles need
 * a new Format, and edits have to be reported through ItemsChanged before anything is queried or
 * drawn.
 */
#include "Xqv.RichText.Layout.h"
#include "Xqv.Parallel.h"
#include "Xqv.Saturate.h"

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Style.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QStringList>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Inline objects stand in the paragraph text as one glyph whose advance is
// the object's width, between zero-width spaces so that a line may break
// before and after the object.
constexpr QChar kZwsp(0x200B);
// A real glyph is needed because the object's width is made by letter spacing added to this
// glyph's own advance (ObjectFont). It does not show, as painting passes over object items when it
// draws text.
constexpr QChar kObjectChar(0x25A0);
constexpr QChar kLineSep(0x2028);
// The colour of the non-printing marks.
const QColor kMarksColor(0x50, 0x78, 0xC8);
// How many paragraphs keep their shaped text at once. One more drops the text that was shaped
// first, and EnsureText makes it again on demand, so the number trades memory against shaping
// time.
constexpr size_t kLiveTextLimit = 256;

// Qt turns point sizes into pixels by the screen's resolution, so the font code divides by this
// value to end up with the pixel size it wants. Without a screen 96 keeps that division valid.
qreal ScreenDpi() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInchY() : 96.0;
}

// A lookup that cannot leave the list: with 3 styles, index -1 gives style 0 and index 7 gives
// style 2, and an empty list gives one shared default style. The result is a reference, so it must
// not be held across a change of the styles.
template <class T>
const T& StyleAt(const TRVStyleCollection<T>& aList, int aIndex) {
  static const T kDefault{};
  if (aList.Count() == 0) return kDefault;
  return aList[std::clamp(aIndex, 0, aList.Count() - 1)];
}

// A tab counts as text: it takes one character and the line measures it, whereas an object takes
// three characters and has a box of its own. Building, line breaking, PosOf and painting all rest
// on this split.
bool IsObject(const TCustomRVItemInfo* aItem) { return !aItem->IsText() && aItem->StyleNo != rvsTab; }

// An object or tab without a text style of its own (a negative number) borrows style 0. A text
// item's number is passed on unchecked, so it has to be looked up through StyleAt.
int TextStyleOfItem(const TCustomRVItemInfo* aItem) {
  if (aItem->IsText()) return aItem->StyleNo;
  int s = aItem->GetAssociatedTextStyleNo();
  return s >= 0 ? s : 0;
}

// Line k of a paragraph's shaped text. The text is shaped again on demand
// with the stored line breaks; should an item have changed its size since
// (a page number), it may come out with fewer lines, and the last stands in.
QTextLine LineOf(const QTextLayout& aText, int k) { return aText.lineAt(std::clamp(k, 0, aText.lineCount() - 1)); }

// What each item of a paragraph is to its drawing (TRVParaPaint).
constexpr int kPaintObject = -2, kPaintTab = -1;  // else the text style of a text item

// Taken down while the document is at hand, so that a worker thread can tell objects and tabs from
// text without touching the items.
int PaintKindOf(const TCustomRVItemInfo* aItem) {
  return IsObject(aItem) ? kPaintObject : aItem->StyleNo == rvsTab ? kPaintTab : TextStyleOfItem(aItem);
}

}  // namespace

// What a paragraph's drawing and its marks ask of its shaped text, as
// values: each line's x; for each line, each of its items' spans (objects
// left out) with the cursor's x at both ends and, with WithRuns, the glyph
// runs RVDrawTextRange hands out for a text item's span (all of them in
// the raw font of the item's text style); the cursor's x before each item.
struct TRVParaPaint {
  // Enough to build a QGlyphRun again without a QTextLayout. The font is not stored: PaintFont
  // supplies it when drawing, and Text and CharX are handed to the canvas along with the glyphs.
  struct TRun {
    QList<quint32> Glyphs;
    QList<QPointF> Positions;
    QRectF Bounds;
    QGlyphRun::GlyphRunFlags Flags;
    QString Text;
    std::vector<qreal> CharX;
  };
  // The part of one item that lies on one line. In right-to-left text XB is smaller than XA, so
  // users take the minimum and the absolute difference. A tab has a span but no runs.
  struct TSpan {
    int Line = 0, Item = 0;  // the item's index in the paragraph
    qreal XA = 0, XB = 0;
    int FirstRun = 0, RunCount = 0;
  };
  // Has to be tested before the run numbers of a span are used. When false, the x values still
  // serve for marks, but painting shapes the text again.
  bool WithRuns = false;
  std::vector<qreal> LineX;
  std::vector<TSpan> Spans;  // by line, then by item
  std::vector<TRun> Runs;
  std::vector<qreal> ItemX;

  // A binary search, which works only because CapturePaint adds the spans line by line and by
  // rising item within a line. Null means the item is an object or has nothing on that line.
  const TSpan* SpanOf(int aLine, int anItem) const {
    auto it = std::lower_bound(Spans.begin(), Spans.end(), std::pair(aLine, anItem), [](const TSpan& s, auto k) {
      return s.Line < k.first || (s.Line == k.first && s.Item < k.second);
    });
    return it != Spans.end() && it->Line == aLine && it->Item == anItem ? &*it : nullptr;
  }
};

namespace {

// The values of TRVParaPaint from a paragraph's shaped text aText, broken
// into aLines; aKinds tells each item's kind (PaintKindOf). With aFontOf
// (the raw font that the thread's layout gives a text style's font), the
// text items' glyph runs too: a run in another font (a fallback) leaves the
// runs out, and the text is shaped again to be drawn.
std::unique_ptr<TRVParaPaint> CapturePaint(const QTextLayout& aText, const std::vector<TRVLineBox>& aLines,
                                           const std::vector<int>& aPos, const std::vector<int>& aEnd,
                                           const std::vector<int>& aKinds,
                                           const std::function<const QRawFont&(int)>& aFontOf) {
  // The shaped text may have fewer lines than there are boxes, so the smaller count is walked.
  // Null is returned when there is no line or the arrays per item differ in length; painting then
  // shapes the text itself.
  const int lineCount = std::min(aText.lineCount(), int(aLines.size()));
  const int n = int(aPos.size());
  if (lineCount <= 0 || aKinds.size() != size_t(n) || aEnd.size() != size_t(n)) return nullptr;
  auto pp = std::make_unique<TRVParaPaint>();
  pp->WithRuns = bool(aFontOf);
  TRVRunCapture capture;
  for (int k = 0; k < lineCount; ++k) {
    const QTextLine line = aText.lineAt(k);
    pp->LineX.push_back(line.x());
    const TRVLineBox& b = aLines[size_t(k)];
    const int ls = b.Start, le = b.Start + b.Length;
    for (int j = 0; j < n; ++j) {
      // The item cut to this line: an item at 10 to 30 on a line from 20 to 45 gives 20 to 30.
      // PaintPara leaves out empty parts and objects by the same rule, which keeps its walk in
      // step with this list.
      const int from = std::max(aPos[size_t(j)], ls), to = std::min(aEnd[size_t(j)], le);
      if (from >= to || aKinds[size_t(j)] == kPaintObject) continue;
      TRVParaPaint::TSpan s;
      s.Line = k;
      s.Item = j;
      s.XA = line.cursorToX(from);
      s.XB = line.cursorToX(to);
      s.FirstRun = int(pp->Runs.size());
      if (pp->WithRuns && aKinds[size_t(j)] >= 0) {
        // The range is drawn into the capture at origin zero and without a colour; PaintPara
        // supplies both when it hands the runs to its canvas.
        capture.Runs.clear();
        RVDrawTextRange(capture, aText, line, QPointF(), from, to, QColor());
        const QRawFont& font = aFontOf(aKinds[size_t(j)]);
        for (TRVRunCapture::TRun& r : capture.Runs) {
          // One run in another font gives up the runs of the whole paragraph, since a single font
          // per text style is known when drawing. Earlier spans keep run numbers that point at
          // nothing now; the x values of all spans are still gathered.
          if (!(r.Run.rawFont() == font)) {
            pp->WithRuns = false;
            pp->Runs.clear();
            break;
          }
          pp->Runs.push_back({r.Run.glyphIndexes(), r.Run.positions(), r.Run.boundingRect(), r.Run.flags(),
                              std::move(r.Text), std::move(r.CharX)});
        }
        if (pp->WithRuns) s.RunCount = int(pp->Runs.size()) - s.FirstRun;
        else s.FirstRun = 0;
      }
      pp->Spans.push_back(s);
    }
  }
  // Where each item starts (an object one position in, past its gap), on
  // the line holding that position.
  for (int j = 0; j < n; ++j) {
    // The added 1 steps over the zero-width space before the object's glyph, which is also where
    // PosOf puts the place before an object. CollectMarksAt compares the two before it uses the
    // value.
    const int pos = aPos[size_t(j)] + (aKinds[size_t(j)] == kPaintObject ? 1 : 0);
    int k = 0;
    while (k + 1 < int(aLines.size()) && pos >= aLines[size_t(k)].Start + aLines[size_t(k)].Length) ++k;
    pp->ItemX.push_back(LineOf(aText, k).cursorToX(pos));
  }
  return pp;
}

}  // namespace

namespace {
// Counts pictures, not bytes, and is shared by all layouts of the process. A cache that has
// reached it is emptied as a whole before the next picture goes in.
int gPictureCacheLimit = 512;
}  // namespace

int TRVLayout::PictureCacheLimit() { return gPictureCacheLimit; }
// Values below 3 are raised to 3, so 0 does not switch the cache off. A cache that already holds
// more is emptied at its next insertion, not here.
void TRVLayout::SetPictureCacheLimit(int aLimit) { gPictureCacheLimit = std::max(3, aLimit); }

// ------------------------------------------------------------ contexts

int TRVMeasureContext::Ppi() const { return FLayout.Options.Ppi; }
// Either the layout's option or the state of the document is enough. The paint context answers by
// the same rule, so an item measured as in a report is drawn as in one.
bool TRVMeasureContext::IsReportRendering() const {
  return FLayout.Options.ReportRendering || FLayout.Document().IsShownForReport();
}
const TRVStyle& TRVMeasureContext::Style() const { return FLayout.Document().Style(); }
QFont TRVMeasureContext::TextFont(int aTextStyleNo) const { return FLayout.TextFont(aTextStyleNo); }
// The height is ascent plus descent without the font's leading, the same measure ObjectSize uses
// for labels and note numbers.
QSizeF TRVMeasureContext::TextSize(const QString& aText, int aTextStyleNo) const {
  QFontMetricsF fm(TextFont(aTextStyleNo));
  return {fm.horizontalAdvance(aText), fm.ascent() + fm.descent()};
}
int TRVMeasureContext::Ascent(int aTextStyleNo) const { return qRound(QFontMetricsF(TextFont(aTextStyleNo)).ascent()); }

int TRVPaintContext::Ppi() const { return FLayout.Options.Ppi; }
bool TRVPaintContext::IsReportRendering() const {
  return FLayout.Options.ReportRendering || FLayout.Document().IsShownForReport();
}
const TRVStyle& TRVPaintContext::Style() const { return FLayout.Document().Style(); }
QFont TRVPaintContext::TextFont(int aTextStyleNo) const { return FLayout.TextFont(aTextStyleNo); }
// StyleAt clamps the index, so an item with a style number past the end still gets the colour of
// the last style.
QColor TRVPaintContext::TextColor(int aTextStyleNo) const {
  return RVColorToQColor(StyleAt(Style().TextStyles, aTextStyleNo).Color);
}

// ------------------------------------------------------------ boxes

TRVParaLayout::TRVParaLayout() = default;
// TRVParaPaint, which a paragraph holds by pointer, is defined only here, so the destructor that
// frees it has to be generated here too.
TRVParaLayout::~TRVParaLayout() = default;

// Neither the data nor the parent is owned, so both must outlive this object. A null parent marks
// a document that is no table cell, which Origin, LayoutTable and ItemsChanged test.
TRVDataLayout::TRVDataLayout(TCustomRVData& aData, TRVDataLayout* aParent) : Data(aData), Parent(aParent) {}
TRVDataLayout::~TRVDataLayout() = default;

// Finds the last paragraph that starts at or before the item, then checks that it reaches that
// far. With paragraphs of items 0 to 2 and 3 to 7, item 5 gives 1 and item 8 gives -1, as does an
// item that is not laid out.
int TRVDataLayout::ParaOfItem(int aItemNo) const {
  auto it = std::upper_bound(Paras.begin(), Paras.end(), aItemNo,
                             [](int v, const std::unique_ptr<TRVParaLayout>& p) { return v < p->FirstItem; });
  if (it == Paras.begin()) return -1;
  int k = int(it - Paras.begin()) - 1;
  return aItemNo <= Paras[size_t(k)]->LastItem ? k : -1;
}

// The last paragraph whose top is at or above aY. A place above the first gives 0 and one below
// the last gives the last, so -1 means an empty layout and nothing else; callers that need a true
// hit must compare the height themselves.
int TRVDataLayout::ParaAtY(qreal aY) const {
  if (Paras.empty()) return -1;
  auto it = std::upper_bound(Paras.begin(), Paras.end(), aY,
                             [](qreal v, const std::unique_ptr<TRVParaLayout>& p) { return v < p->Top; });
  if (it == Paras.begin()) return 0;
  return int(it - Paras.begin()) - 1;
}

// Climbs through the enclosing cells and adds their offsets. OffsetInPara already holds the
// table's place in its paragraph (LayoutPara adds it), so each level adds only the paragraph's
// top. Nothing is cached, so moved paragraphs show at once.
QPointF TRVDataLayout::Origin() const {
  if (!Parent || !ParentPara) return {0, 0};
  return Parent->Origin() + QPointF(0, ParentPara->Top) + OffsetInPara;
}

// Null where LayoutTable found no cell in the model. The pointer goes into the Cells vector and
// lasts only as long as that is left alone.
const TRVTableLayout::TCell* TRVTableLayout::CellAt(int aRow, int aCol) const {
  for (const TCell& c : Cells)
    if (c.Row == aRow && c.Col == aCol) return &c;
  return nullptr;
}

// ------------------------------------------------------------ paragraph text

// The text of a paragraph as QTextLayout takes it.
struct TRVParaText {
  struct TObj {
    int Item = 0;
    // The place of the leading zero-width space: the glyph stands at Pos + 1 and ends at Pos + 2.
    int Pos = 0;
    // Pixels. Desc is the part of H below the baseline: H 20 with Desc 4 rises 16 above it.
    qreal W = 0, H = 0, Desc = 0;
    TRVVAlign VAlign = TRVVAlign::rvvaBaseline;
    int Float = 0;            // 1 left, 2 right: placed at the edge, no advance in the line
  };
  QString S;
  QList<QTextLayout::FormatRange> Formats;
  // Runs parallel to Formats, entry for entry. Workers get the formats without fonts and fill them
  // in by these numbers; -1 tells them to take the width of the next object instead.
  std::vector<int> FormatStyles;  // per format: its text style, -1 for an object's
  std::vector<TObj> Objs;
  // Per item, the half-open range it takes in S: its characters for text, one for a tab, three for
  // an object. A line separator lies between two ranges and belongs to neither.
  std::vector<int> Pos, End;
  QTextOption Opt;
  qreal Left = 0, Right = 0, First = 0;
  qreal Width = 0;            // the width it is built for
  bool Rtl = false;
  // Null without a list marker, empty but not null for a marker that shows no text. ItemsChanged
  // tells list paragraphs by isNull, so the difference must survive copying.
  QString Marker;
  bool Hooks = false;         // an item answered its size hook
  // The answers together with the width that was offered, so that HookedSizesUnchanged can ask
  // again under the same terms and compare.
  std::vector<TRVHookedSize> Hooked;
  // Length of the paragraph's own text; a justified last line is followed
  // by an unbreakable wide object so that QTextLayout justifies it too.
  int RealEnd = -1;
};

struct TRVLineEnv;

// The space around a paragraph's content: its space before and after and
// the room its border takes on each side.
struct TRVParaBox {
  // A side whose border is not shown stays 0, its offset included. The content starts at Before +
  // PadT, plus any gap for clearing floats, and PadB + After follow it.
  qreal Before = 0, After = 0, PadT = 0, PadB = 0, PadL = 0, PadR = 0;
};

// Stateless helpers that read the document and the style caches, so they run on the thread that
// lays out. What they fill in are plain values, which BreakLines can use on any thread.
class TRVParaBuilder {
 public:
  static TRVParaBox Box(const TRVLayout& L, const TParaInfo& ps) {
    TRVParaBox b;
    b.Before = L.Px(ps.SpaceBefore);
    b.After = L.Px(ps.SpaceAfter);
    if (ps.Border.IsVisible()) {
      // The border's full thickness counts together with its offset: 3 pixels of border and a top
      // offset of 5 move the text down by 8.
      qreal bw = L.Px(ps.Border.GetTotalWidth());
      const TRVRect& bo = ps.Border.BorderOffsets;
      if (ps.Border.VisibleBorders.Top) b.PadT = bw + L.Px(bo.Top);
      if (ps.Border.VisibleBorders.Bottom) b.PadB = bw + L.Px(bo.Bottom);
      if (ps.Border.VisibleBorders.Left) b.PadL = bw + L.Px(bo.Left);
      if (ps.Border.VisibleBorders.Right) b.PadR = bw + L.Px(bo.Right);
    }
    return b;
  }
  // What the lines of the paragraph [aFirst, aLast] built into t depend on
  // beside t (its boxes' places excepted).
  static void LineEnv(const TRVLayout& L, TCustomRVData& d, int aFirst, int aLast, const TRVParaText& t,
                      TRVLineEnv& e);
  // Appends the items' characters to S in order, notes each item's range and adds the formats.
  // Layout, measuring, reading ahead and shaping again for display all build through here, and the
  // stored line boxes count on getting the same string and positions each time.
  static void Build(const TRVLayout& L, TCustomRVData& d, int aFirst, int aLast, qreal aWidth, TRVParaText& t) {
    const TRVStyle& st = L.Document().Style();
    const TParaInfo& ps = StyleAt(st.ParaStyles, d.GetItem(aFirst)->ParaNo);
    t.Width = aWidth;
    t.Left = L.Px(ps.LeftIndent);
    t.Right = L.Px(ps.RightIndent);
    t.First = L.Px(ps.FirstIndent);
    // The paragraph's own direction wins over the document's. Anything but right-to-left,
    // including unspecified in both, counts as left-to-right.
    TRVBiDiMode bidi = ps.BiDiMode != TRVBiDiMode::rvbdUnspecified ? ps.BiDiMode : L.Document().BiDiMode;
    t.Rtl = bidi == TRVBiDiMode::rvbdRightToLeft;
    int n = aLast - aFirst + 1;
    t.Pos.resize(size_t(n));
    t.End.resize(size_t(n));
    for (int i = aFirst; i <= aLast; ++i) {
      TCustomRVItemInfo* it = d.GetItem(i);
      // The separator goes in before the position is taken, so that the item's range begins on the
      // new line. The first item adds none, since the paragraph starts a line anyway.
      if (i > aFirst && it->BR()) t.S += kLineSep;
      int pos = int(t.S.size());
      t.Pos[size_t(i - aFirst)] = pos;
      if (it->IsText()) {
        const TFontInfo& f = StyleAt(st.TextStyles, it->StyleNo);
        const bool hidden = (f.IsHidden() || (it->ItemOptions & rvioHidden)) && !L.Options.ShowHiddenText;
        // Hidden text adds no characters, yet its item keeps an entry with Pos equal to End, so
        // that the arrays can still be indexed by item.
        QString text = hidden ? QString() : it->ItemText;
        // One character for one, so offsets in the item still match. Only tab items use the tab
        // stops.
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        if (f.StyleEx & rvfsAllCaps)
          for (QChar& c : text) c = c.toUpper();  // one for one, so positions stay
        t.S += text;
        AddFormat(t, pos, int(text.size()), L.TextFormat(it->StyleNo), it->StyleNo);
      } else if (it->StyleNo == rvsTab) {
        t.S += QLatin1Char('\t');
        AddFormat(t, pos, 1, L.TextFormat(TextStyleOfItem(it)), TextStyleOfItem(it));
      } else {
        TRVParaText::TObj o;
        o.Item = i;
        o.Pos = pos;
        o.VAlign = it->VAlign;
        // Only the first item can be the paragraph's marker; a marker further on takes the branch
        // of the other objects.
        if (it->StyleNo == rvsListMarker && i == aFirst) {
          auto* m = static_cast<TRVMarkerItemInfo*>(it);
          t.Marker = m->MarkerText.isNull() ? QStringLiteral("") : m->MarkerText;  // never null: it marks a list paragraph
          if (m->ListNo >= 0 && m->ListNo < st.ListStyles.Count() &&
              m->Level >= 0 && m->Level < st.ListStyles[m->ListNo].Levels.size()) {
            const TRVListLevel& lv = st.ListStyles[m->ListNo].Levels[m->Level];
            const TRVLayout::TMarkerSize ms = L.MarkerSize(m->ListNo, m->Level, t.Marker);
            t.Left = L.Px(lv.LeftIndent);
            // First counts from Left, so a hanging marker makes it negative: text at 48 with the
            // marker at 24 gives -24, and the first line starts at 24.
            t.First = L.Px(lv.MarkerIndent) - t.Left;
            // The marker's box reaches to where the text begins: left indent 48, first indent 0
            // and marker at 24 leave 24. A marker wider than that takes its own width plus a small
            // gap and pushes the text on.
            qreal room = L.Px(XqvSatSub(XqvSatAdd(lv.LeftIndent, lv.FirstIndent), lv.MarkerIndent));
            o.W = std::max(ms.TextWidth + L.Px(4), room);
            o.H = ms.Height;
            o.Desc = ms.Descent;
          } else {
            // A marker whose list or level does not exist is measured in text style 0 and leaves
            // the paragraph style's indents in force.
            const TRVLayout::TMarkerSize ms = L.MarkerSize(-1, -1, t.Marker);
            o.W = ms.TextWidth + L.Px(4);
            o.H = ms.Height;
            o.Desc = ms.Descent;
          }
          o.VAlign = TRVVAlign::rvvaBaseline;
        } else {
          // At least 1, so that indents wider than the column do not offer an item a negative
          // width. In a list paragraph the level's left indent already counts, because the marker
          // came first and set it.
          qreal avail = std::max<qreal>(1, aWidth - t.Left - t.Right);
          bool hooked = false;
          QSizeF sz = L.ObjectSize(d, i, avail, o.Desc, &hooked);
          t.Hooks = t.Hooks || hooked;
          o.W = sz.width();
          o.H = sz.height();
          if (hooked) t.Hooked.push_back({i, avail, o.W, o.H, o.Desc});
          // Only an object with an area floats. One without height would narrow no line and still
          // cost another pass of line breaking, so it stays inline.
          if ((it->VAlign == TRVVAlign::rvvaLeft || it->VAlign == TRVVAlign::rvvaRight) && o.W > 0 && o.H > 0)
            o.Float = it->VAlign == TRVVAlign::rvvaLeft ? 1 : 2;
        }
        // A float leaves its glyph in the text with width 0: the line that holds this position
        // decides how high up the float hangs.
        AddObjectChar(L, t, o.Float ? 0 : o.W);
        t.Objs.push_back(o);
      }
      t.End[size_t(i - aFirst)] = int(t.S.size());
    }
    if ((ps.Alignment == TRVAlignment::rvaJustify || ps.Alignment == TRVAlignment::rvaDistribute) &&
        ps.LastLineAlignment == TRVLastLineAlignment::rvllaJustify) {
      t.RealEnd = int(t.S.size());
      // Wider than any line here (2200 for a width of 600), so it wraps to a line of its own. Qt
      // then no longer takes the real last line for the last and justifies it; BreakLines makes no
      // box for the filler's line.
      AddObjectChar(L, t, 2 * aWidth + 1000);
    }
    Qt::Alignment al = Qt::AlignLeft;
    switch (ps.Alignment) {
      case TRVAlignment::rvaRight: al = Qt::AlignRight; break;
      case TRVAlignment::rvaCenter: al = Qt::AlignHCenter; break;
      case TRVAlignment::rvaJustify:
      case TRVAlignment::rvaDistribute: al = Qt::AlignJustify; break;
      default: break;
    }
    t.Opt.setAlignment(al);
    t.Opt.setTextDirection(t.Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // A word longer than the line is broken within; with no wrapping the text leaves a line only
    // at a line separator.
    t.Opt.setWrapMode((ps.Options & rvpaoNoWrap) ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    QList<QTextOption::Tab> tabs;
    for (const TRVTabInfo& tab : ps.Tabs) {
      QTextOption::TabType ty = QTextOption::LeftTab;
      QChar delim;
      switch (tab.Align) {
        case TRVTabAlign::rvtaRight: ty = QTextOption::RightTab; break;
        case TRVTabAlign::rvtaCenter: ty = QTextOption::CenterTab; break;
        case TRVTabAlign::rvtaDecimal: ty = QTextOption::DelimiterTab; delim = QLatin1Char('.'); break;
        default: break;
      }
      tabs.append(QTextOption::Tab(L.Px(tab.Position), ty, delim));
    }
    t.Opt.setTabs(tabs);
    // Stops beyond the ones set come every 48 style units. The floor of 1 keeps the distance above
    // zero at very low resolutions.
    t.Opt.setTabStopDistance(std::max(1, L.Px(48)));
  }

  // An object stands as one glyph of its width between zero-width spaces.
  static void AddObjectChar(const TRVLayout& L, TRVParaText& t, qreal aWidth) {
    int pos = int(t.S.size());
    t.S += kZwsp;
    t.S += kObjectChar;
    t.S += kZwsp;
    // Only the middle character gets the object's format; the two spaces stay in the layout's
    // default font. The justify filler comes through here too, without an entry in Objs.
    AddFormat(t, pos + 1, 1, L.ObjectFormat(aWidth), -1);
  }
  // aTextStyleNo: the text style whose font the format holds, -1 for another.
  static void AddFormat(TRVParaText& t, int aPos, int aLen, const QTextCharFormat& aFormat, int aTextStyleNo) {
    // Empty ranges are dropped, so hidden or empty text has no format and the formats cannot be
    // indexed by item. Both lists grow together here and have to be shortened together.
    if (aLen <= 0) return;
    QTextLayout::FormatRange r;
    r.start = aPos;
    r.length = aLen;
    r.format = aFormat;
    t.Formats.append(r);
    t.FormatStyles.push_back(aTextStyleNo);
  }
};

// What the lines of a paragraph of built text depend on beside its text and
// fonts, read from the document and the layout's caches beforehand, so that
// the lines can be broken where neither is at hand.
struct TRVLineEnv {
  std::vector<char> Object;      // per item: an inline object, not text
  std::vector<qreal> Asc, Desc;  // per text item: its font's ascent and descent, shifts included
  qreal FirstAsc = 0, FirstDesc = 0;  // of the first item's text style
  qreal MinLine = 0;             // the narrowest room a line takes beside floats
  TRVLineSpacingType SpacingType = TRVLineSpacingType::rvlsPercent;
  int Spacing = 100;             // as the paragraph style holds it
  // The style's number is a percentage for one spacing type and a length for the others, so both
  // readings are prepared while the unit conversion is at hand.
  int SpacingPx = 0;
  TRVLastLineAlignment LastAlign = TRVLastLineAlignment::rvllaDefault;
  // LineEnv sets only Width. The caller fills in the other three once it knows the border and the
  // gap for cleared floats.
  qreal ContentTop = 0, TextLeft = 0, TextRight = 0, Width = 0;
};

// The lines of a paragraph and where its objects went.
struct TRVLines {
  std::vector<TRVLineBox> Lines;
  std::vector<TRVObjectBox> Objects;
  qreal Height = 0;
  // Lowest edge of the paragraph's own floats, measured from its top; 0 when it has none. It may
  // lie below the paragraph's height.
  qreal FloatBottom = 0;
  // Some line had less room because of a float, whoever owns it. RelayoutFloatsFrom needs this to
  // find paragraphs that must widen again once the float has gone.
  bool UsedFloats = false;
};

void TRVParaBuilder::LineEnv(const TRVLayout& L, TCustomRVData& d, int aFirst, int aLast, const TRVParaText& t,
                             TRVLineEnv& e) {
  const TRVStyle& st = L.Document().Style();
  TCustomRVItemInfo* it0 = d.GetItem(aFirst);
  const TParaInfo& ps = StyleAt(st.ParaStyles, it0->ParaNo);
  const size_t n = size_t(aLast - aFirst + 1);
  e.Object.assign(n, 0);
  e.Asc.assign(n, 0);
  e.Desc.assign(n, 0);
  for (size_t j = 0; j < n; ++j) {
    TCustomRVItemInfo* it = d.GetItem(aFirst + int(j));
    if (IsObject(it)) {
      e.Object[j] = 1;
      continue;
    }
    const TFontInfo& f = StyleAt(st.TextStyles, TextStyleOfItem(it));
    const TRVLayout::TMetrics fm = L.Metrics(TextStyleOfItem(it));
    qreal shift = 0;
    // A positive shift raises the text. With ascent 12 and descent 4 a superscript moves up 6, so
    // it needs 18 above the baseline and -2 below it. PaintPara works out the same shift again,
    // and the two must agree or the glyphs leave the room reserved here.
    if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript) shift = fm.Ascent * 0.5;
    else if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript) shift = -fm.Descent;
    shift += (fm.Ascent + fm.Descent) * f.VShift / 100.0;
    e.Asc[j] = fm.Ascent + shift;
    e.Desc[j] = fm.Descent - shift;
  }
  const TRVLayout::TMetrics first = L.Metrics(TextStyleOfItem(it0));
  e.FirstAsc = first.Ascent;
  e.FirstDesc = first.Descent;
  // Beside a float a line needs at least twice the first item's font height: with a height of 15
  // that is 30 pixels, and a line offered less goes below the float.
  e.MinLine = std::max<qreal>(L.Px(24), first.Height * 2);
  e.SpacingType = ps.LineSpacingType;
  e.Spacing = ps.LineSpacing;
  e.SpacingPx = L.Px(ps.LineSpacing);
  e.LastAlign = ps.LastLineAlignment;
  e.Width = t.Width;
}

namespace {

// Breaks the shaped text tl of t into lines (around aFloats when given);
// aFirst is the item number that t's objects count from.
void BreakLines(QTextLayout& tl, const TRVParaText& t, int aFirst, const TRVLineEnv& e, const TRVFloats* aFloats,
                TRVLines& aOut) {
  // Reads only t, e and the floats, no document or cache, so workers can run it. Lines and objects
  // are placed from the paragraph's top, whereas the floats come in the coordinates of the data;
  // top converts between the two.
  const qreal textLeft = e.TextLeft, textRight = e.TextRight, aWidth = e.Width;
  const Qt::Alignment al = t.Opt.alignment();
  const int nItems = int(t.Pos.size());
  // Where the paragraph's own text stops, which differs from the string's length only when the
  // justify filler follows.
  const int realEnd = t.RealEnd >= 0 ? t.RealEnd : int(t.S.size());
  const qreal minLine = e.MinLine;
  const qreal top = aFloats ? aFloats->Top : 0;

  // Ascent and descent of the runs and inline objects of [ls, le).
  auto lineMetrics = [&](int ls, int le, bool last, qreal& asc, qreal& desc) {
    asc = desc = 0;
    qreal absH = 0;
    bool any = false;
    // Only moves forward: objects and items are both in rising order, so one pass over the items
    // finds every object.
    size_t oi = 0;
    for (int j = 0; j < nItems; ++j) {
      int ps0 = t.Pos[size_t(j)], pe = t.End[size_t(j)];
      // An item without characters counts on the line that holds its position, and at the very end
      // on the last line, so that an empty item still lends the line its font's height.
      bool in = (pe > ls && ps0 < le) || (ps0 == pe && ps0 >= ls && (ps0 < le || last || ps0 == ls));
      if (!in) continue;
      if (!e.Object[size_t(j)]) {
        asc = std::max(asc, e.Asc[size_t(j)]);
        desc = std::max(desc, e.Desc[size_t(j)]);
        any = true;
      } else {
        while (oi < t.Objs.size() && t.Objs[oi].Item < aFirst + j) ++oi;
        if (oi >= t.Objs.size() || t.Objs[oi].Float) continue;
        const auto& o = t.Objs[oi];
        switch (o.VAlign) {
          case TRVVAlign::rvvaMiddle:
            asc = std::max(asc, o.H / 2);
            desc = std::max(desc, o.H / 2);
            break;
          case TRVVAlign::rvvaAbsTop:
          case TRVVAlign::rvvaAbsBottom:
          // These are aligned to the line as a whole, not to the baseline, so only their height is
          // noted and the line is stretched afterwards if it is too low.
          case TRVVAlign::rvvaAbsMiddle: absH = std::max(absH, o.H); break;
          default:
            asc = std::max(asc, o.H - o.Desc);
            desc = std::max(desc, o.Desc);
            break;
        }
        any = true;
      }
    }
    // A line with nothing to measure, such as one with only a float on it, takes the font of the
    // first item and does not collapse to zero.
    if (!any || asc + desc <= 0) {
      asc = std::max(asc, e.FirstAsc);
      desc = std::max(desc, e.FirstDesc);
    }
    // The lack is split above and below: text of 12 and 4 with an object of 30 lacks 14, which
    // makes 19 and 11.
    if (absH > asc + desc) {
      qreal extra = absH - asc - desc;
      asc += extra / 2;
      desc += extra - extra / 2;
    }
  };

  // Floats known so far: those reaching in from above, then those of this
  // paragraph as their lines are met (data coordinates).
  std::vector<QRectF> leftF, rightF;
  if (aFloats) {
    leftF = aFloats->Left;
    rightF = aFloats->Right;
  }
  // Outlives a restart, and that is what ends the outer loop: each float can force one new pass
  // only, so a paragraph with two floats is broken at most three times.
  std::vector<char> placed(t.Objs.size(), 0);
  std::vector<QRectF> floatRect(t.Objs.size());
  const qreal areaL = textLeft, areaR = aWidth - textRight;
  // The room of a line whose top is at data y.
  auto room = [&](qreal y, qreal& l, qreal& r) {
    // Only the line's top is tested, not its height. The tolerance makes a float that ends at 100
    // leave a line starting at 100 alone, even when the sums are off by a rounding error.
    l = areaL;
    r = areaR;
    for (const QRectF& f : leftF)
      if (f.top() <= y + 0.01 && y < f.bottom() - 0.01) l = std::max(l, f.right());
    for (const QRectF& f : rightF)
      if (f.top() <= y + 0.01 && y < f.bottom() - 0.01) r = std::min(r, f.left());
  };
  // The nearest bottom of the floats that narrow a line at y.
  auto nextFree = [&](qreal y) {
    // Stands for no float found; the caller treats anything from 1e17 up as such and stops moving
    // the line.
    qreal next = 1e18;
    auto scan = [&](const std::vector<QRectF>& v) {
      for (const QRectF& f : v)
        if (f.top() <= y + 0.01 && y < f.bottom() - 0.01) next = std::min(next, f.bottom());
    };
    scan(leftF);
    scan(rightF);
    return next;
  };

  std::vector<TRVLineBox> lines;
  std::vector<TRVObjectBox> objects;
  qreal y = 0;
  // Each pass breaks the paragraph anew from its first line with the floats known so far. Lines,
  // objects and y of a pass that was cut short are discarded, the float lists are not.
  for (bool restart = true; restart;) {
    restart = false;
    lines.clear();
    objects.clear();
    y = 0;
    tl.beginLayout();
    bool first = true;
    int consumed = 0;
    for (;;) {
      // An empty paragraph has consumed its whole text before any line exists; testing first as
      // well gives it the one line it needs for its height.
      if (consumed >= realEnd && !first) break;
      QTextLine line = tl.createLine();
      if (!line.isValid()) break;
      qreal ind = first ? t.First : 0;
      // Where the line goes: beside the floats, or below them when they
      // leave too little room.
      qreal dataY = top + e.ContentTop + y, l = 0, r = 0;
      room(dataY, l, r);
      // Moves the line down past one float after another until it has enough room or nothing
      // narrows it. In a column of 600 a float reaching to 580 leaves 20; with a minimum of 30 the
      // line jumps to that float's bottom.
      while ((l > areaL || r < areaR) && r - l - ind < minLine) {
        qreal next = nextFree(dataY);
        if (next >= 1e17) break;
        y += next - dataY;
        dataY = next;
        room(dataY, l, r);
      }
      if (l > areaL || r < areaR) aOut.UsedFloats = true;
      // The first-line indent is taken from the side where reading starts: a left-to-right line
      // moves right, while a right-to-left one only gets narrower and so leaves the gap at its
      // right.
      qreal x = t.Rtl ? l : l + ind;
      qreal w = std::max<qreal>(1, r - l - ind);
      // The width comes first because it decides where Qt breaks the line; the text range read
      // below depends on it. The height place stays 0 until the line's ascent is known.
      line.setLineWidth(w);
      line.setPosition(QPointF(x, 0));
      first = false;
      int ls = line.textStart(), le = ls + line.textLength();
      consumed = le;
      bool last = le >= realEnd;
      qreal asc = 0, desc = 0;
      lineMetrics(ls, le, last, asc, desc);
      qreal natural = asc + desc, h = natural, base = asc;
      switch (e.SpacingType) {
        // The baseline keeps the natural ascent, so what the percentage adds falls below the text:
        // ascent 12 and descent 4 at 150 percent give a height of 24 with the baseline at 12.
        case TRVLineSpacingType::rvlsPercent: h = natural * std::max(e.Spacing, 1) / 100.0; break;
        case TRVLineSpacingType::rvlsSpaceBetween: h = natural + e.SpacingPx; break;
        case TRVLineSpacingType::rvlsLineHeightAtLeast:
          h = std::max<qreal>(natural, e.SpacingPx);
          // Here, and for an exact height, the added space goes above the text: a height of 20
          // with descent 4 puts the baseline at 16. An exact height smaller than the text lets it
          // rise over the line's top.
          base = h - desc;
          break;
        case TRVLineSpacingType::rvlsLineHeightExact:
          h = std::max(1, e.SpacingPx);
          base = h - desc;
          break;
      }
      TRVLineBox b;
      b.Start = ls;
      b.Length = line.textLength();
      b.Top = e.ContentTop + y;
      b.Height = h;
      b.Baseline = b.Top + base;
      b.Left = x;
      b.Width = w;
      // The width Qt was given. EnsureText has to set the same one again to get the same breaks.
      b.LayoutWidth = w;
      // The last line of a justified paragraph takes the last-line
      // alignment (QTextLayout leaves it at the start side).
      qreal lineX = x;
      // A paragraph whose last line is justified by the filler has RealEnd set and is left out.
      // Otherwise the unused width moves the line: 60 free and centred shifts it by 30, to the
      // left in right-to-left text, where Qt has put it at the right edge.
      if (last && al == Qt::AlignJustify && t.RealEnd < 0) {
        qreal free = std::max<qreal>(0, line.width() - line.naturalTextWidth());
        bool toEnd = e.LastAlign == TRVLastLineAlignment::rvllaRight;
        if (t.Rtl) toEnd = e.LastAlign == TRVLastLineAlignment::rvllaLeft;
        if (e.LastAlign == TRVLastLineAlignment::rvllaCenter) lineX += t.Rtl ? -free / 2 : free / 2;
        else if (toEnd) lineX += t.Rtl ? -free : free;
      }
      // Qt places a line by its top and its own ascent, so y is chosen to bring Qt's baseline onto
      // ours. This must come before the cursorToX calls below, whose results count the line's
      // position.
      line.setPosition(QPointF(lineX, b.Baseline - line.ascent()));
      b.PosX = lineX;
      b.NaturalLeft = line.cursorToX(ls);
      qreal xe = line.cursorToX(le);
      if (b.NaturalLeft > xe) std::swap(b.NaturalLeft, xe);
      b.NaturalLeft = std::min(b.NaturalLeft, line.x() + (line.width() - line.naturalTextWidth()) * 0);
      b.NaturalWidth = line.naturalTextWidth();
      lines.push_back(b);
      // Objects of the line; a float met for the first time is placed at
      // this line's top and the paragraph is laid out again around it.
      for (size_t oi = 0; oi < t.Objs.size(); ++oi) {
        const auto& o = t.Objs[oi];
        // The glyph decides the line, not the zero-width space before it, which may stay at the
        // end of the line above when the object wraps.
        if (o.Pos + 1 < ls || o.Pos + 1 >= le) continue;
        if (o.Float) {
          if (!placed[oi]) {
            placed[oi] = 1;
            // The float hangs from the top of the line that holds its glyph and stands beside
            // earlier ones that overlap it in height: with a left float reaching to 100, the next
            // left float starts at 100.
            qreal fy = top + b.Top, fl = areaL, fr = areaR;
            for (const QRectF& f : leftF)
              if (f.top() < fy + o.H && fy < f.bottom()) fl = std::max(fl, f.right());
            for (const QRectF& f : rightF)
              if (f.top() < fy + o.H && fy < f.bottom()) fr = std::min(fr, f.left());
            QRectF fr0 = o.Float == 1 ? QRectF(fl, fy, o.W, o.H) : QRectF(fr - o.W, fy, o.W, o.H);
            floatRect[oi] = fr0;
            (o.Float == 1 ? leftF : rightF).push_back(fr0);
            // The line just made was broken without this float, so after its remaining objects are
            // looked at the whole pass starts again.
            restart = true;
          }
          continue;
        }
        // The cursor's places before and behind the glyph. Which is further left depends on the
        // direction, hence the minimum.
        qreal xa = line.cursorToX(o.Pos + 1), xb = line.cursorToX(o.Pos + 2);
        qreal ox = std::min(xa, xb);
        qreal oy = 0;
        switch (o.VAlign) {
          case TRVVAlign::rvvaMiddle: oy = b.Baseline - o.H / 2; break;
          case TRVVAlign::rvvaAbsTop: oy = b.Top; break;
          case TRVVAlign::rvvaAbsBottom: oy = b.Top + h - o.H; break;
          case TRVVAlign::rvvaAbsMiddle: oy = b.Top + (h - o.H) / 2; break;
          default: oy = b.Baseline - (o.H - o.Desc); break;
        }
        objects.push_back({o.Item, QRectF(ox, oy, o.W, o.H), 0});
      }
      y += h;
      if (restart) break;
    }
    tl.endLayout();
  }
  // Each pass clears the objects, so floats are added once at the end. Their rectangles go from
  // data to paragraph coordinates and so move along when the paragraph gets another top.
  for (size_t oi = 0; oi < t.Objs.size(); ++oi)
    if (t.Objs[oi].Float && placed[oi]) {
      QRectF r = floatRect[oi].translated(0, -top);
      objects.push_back({t.Objs[oi].Item, r, t.Objs[oi].Float});
      aOut.FloatBottom = std::max(aOut.FloatBottom, r.bottom());
    }
  aOut.Lines = std::move(lines);
  aOut.Objects = std::move(objects);
  // The lines and the gaps jumped over beside floats, without ContentTop and without floats that
  // hang lower.
  aOut.Height = y;
}

}  // namespace

namespace {

// Paragraphs longer than this are not kept (they seldom repeat) and a cache
// holds at most so many of them before it starts again.
constexpr int kShapeKeyMaxText = 24;
constexpr int kShapeCacheMax = 8192;

template <class T>
void AppendRaw(QByteArray& aKey, const T& aValue) {
  // Takes the bytes as they lie in memory, so it suits plain numbers only: padding or pointers
  // would make equal values give different keys.
  aKey.append(reinterpret_cast<const char*>(&aValue), sizeof(T));
}

// What the lines of a paragraph of built text depend on, or an empty key
// for a paragraph that is not kept (long, or with floating objects).
QByteArray ShapeKey(TCustomRVData& d, int aFirst, int aLast, qreal aWidth, const TRVParaText& t) {
  if (t.S.size() > kShapeKeyMaxText) return {};
  for (const auto& o : t.Objs)
    if (o.Float) return {};
  QByteArray key;
  key.reserve(int(t.S.size()) * 2 + (aLast - aFirst + 1) * 16 + int(t.Objs.size()) * 32 + 64);
  key.append(reinterpret_cast<const char*>(t.S.utf16()), t.S.size() * 2);
  AppendRaw(key, int(t.S.size()));
  // Style numbers stand for the styles themselves here. That holds only while the style sheet does
  // not change, which is why the caches using this key live no longer than a TShapeScope.
  AppendRaw(key, d.GetItem(aFirst)->ParaNo);
  AppendRaw(key, aWidth);
  AppendRaw(key, t.Left);
  AppendRaw(key, t.Right);
  AppendRaw(key, t.First);
  AppendRaw(key, t.RealEnd);
  AppendRaw(key, char(t.Rtl));
  for (int i = aFirst; i <= aLast; ++i) {
    const TCustomRVItemInfo* it = d.GetItem(i);
    AppendRaw(key, t.Pos[size_t(i - aFirst)]);
    AppendRaw(key, t.End[size_t(i - aFirst)]);
    AppendRaw(key, it->StyleNo);
    AppendRaw(key, TextStyleOfItem(it));
  }
  for (const auto& o : t.Objs) {
    // Counted from the paragraph's first item, so that equal content elsewhere in the document
    // finds the same entry; LayoutPara stores the objects the same way.
    AppendRaw(key, o.Item - aFirst);
    AppendRaw(key, o.W);
    AppendRaw(key, o.H);
    AppendRaw(key, o.Desc);
    AppendRaw(key, int(o.VAlign));
  }
  return key;
}

}  // namespace

// Keeps the shaping caches for the outermost operation and empties them
// when it ends.
class TRVLayout::TShapeScope {
 public:
  // Scopes nest, as when ItemsChanged calls itself for the parent of a cell. The count lets only
  // the outermost one empty the caches.
  explicit TShapeScope(const TRVLayout& aLayout) : L(aLayout) { ++L.FShapeScopes; }
  ~TShapeScope() {
    if (--L.FShapeScopes == 0) {
      L.FShapeCache.clear();
      L.FMeasureCache.clear();
    }
  }
  TShapeScope(const TShapeScope&) = delete;
  TShapeScope& operator=(const TShapeScope&) = delete;

 private:
  const TRVLayout& L;
};

// ------------------------------------------------------------ layout

TRVLayout::TRVLayout(TRVDocumentData& aDoc) : FDoc(aDoc) {}
TRVLayout::~TRVLayout() = default;

// The result is whole pixels, so converted parts need not add up to their converted sum. Code that
// reserves room and code that draws must convert the same pieces.
int TRVLayout::Px(int aStyleUnits) const { return FDoc.Style().GetAsPixelsEx(aStyleUnits, Options.Ppi); }

namespace {

// A text style's font as plain values, from which each thread makes its own
// QFont (a QFont keeps the engines of the thread that uses it).
struct TRVFontDesc {
  QString Family;
  qreal Points = 0;
  bool Bold = false, Italic = false, Caps = false;
  int Stretch = 0;  // 0: the font's own
  bool Spaced = false;
  int Spacing = 0;
  // Workers use this to see whether a font they kept still fits its style number. A new field also
  // has to be set in DescOf and applied in FontOf.
  bool operator==(const TRVFontDesc&) const = default;
};

QFont FontOf(const TRVFontDesc& aDesc) {
  QFont font(aDesc.Family);
  font.setPointSizeF(aDesc.Points);
  font.setBold(aDesc.Bold);
  font.setItalic(aDesc.Italic);
  if (aDesc.Caps) font.setCapitalization(QFont::AllUppercase);
  if (aDesc.Stretch) font.setStretch(aDesc.Stretch);
  if (aDesc.Spaced) font.setLetterSpacing(QFont::AbsoluteSpacing, aDesc.Spacing);
  // Glyphs are not fitted to the pixel grid, so advances stay in proportion at any size; the
  // marker and object fonts ask for the same.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// The font of the glyph that stands for inline objects, before its letter
// spacing gives it an object's width.
QFont ObjectFontBase() {
  QFont pf(QStringLiteral("DejaVu Sans"));
  pf.setPixelSize(4);
  // Without merging, Qt cannot take the glyph from another font, whose advance would differ from
  // the one ObjectFont subtracts.
  pf.setStyleStrategy(QFont::NoFontMerging);
  pf.setHintingPreference(QFont::PreferNoHinting);
  return pf;
}

QFont ObjectFont(qreal aWidth, qreal aGlyphAdvance) {
  QFont pf = ObjectFontBase();
  // Spacing is added behind the glyph, so its own advance has to come off first: a glyph of 3 and
  // an object of 50 need 47. A float's width of 0 gives -3, which cancels the glyph.
  pf.setLetterSpacing(QFont::AbsoluteSpacing, aWidth - aGlyphAdvance);
  return pf;
}

TRVFontDesc DescOf(const TRVLayout& L, const TFontInfo& f) {
  TRVFontDesc desc;
  desc.Family = f.FontName;
  // A positive size is in half points: 24 is 12 points, or 16 pixels at 96 per inch. Otherwise its
  // absolute value is taken as pixels, at least 1. Sub- and superscripts then shrink to two
  // thirds.
  qreal px = f.SizeDouble > 0 ? f.SizeDouble / 2.0 * L.Options.Ppi / 72.0 : std::max(qreal(1), -qreal(f.SizeDouble));
  if (f.SubSuperScriptType != TRVSubSuperScriptType::rvsssNormal) px *= 2.0 / 3.0;
  // Back to points for QFont, allowing for the screen: 16 pixels are 12 points on a screen of 96
  // dots per inch and 6 on one of 192.
  desc.Points = px * 72.0 / ScreenDpi();
  desc.Bold = f.Style & fsBold;
  desc.Italic = f.Style & fsItalic;
  desc.Caps = f.StyleEx & rvfsAllCaps;
  // A scale of 100 or below 1 leaves Stretch at 0; others are held within the range QFont accepts.
  if (f.CharScale != 100 && f.CharScale > 0) desc.Stretch = std::clamp(f.CharScale, 1, 4000);
  desc.Spaced = f.CharSpacing != 0;
  if (desc.Spaced) desc.Spacing = L.Px(f.CharSpacing);
  return desc;
}

// The text style whose font a paragraph's layout starts from: its only one,
// else text style 0.
int DefaultStyleOf(const TRVParaText& t) {
  // The same test as in TextLayoutOf, which then sets no formats. If one changed without the
  // other, a paragraph in a single style could come out in the font of style 0.
  const bool single = t.Formats.size() == 1 && t.FormatStyles[0] >= 0 && t.Formats[0].start == 0 &&
                      t.Formats[0].length == t.S.size();
  return single ? t.FormatStyles[0] : 0;
}

// A paragraph in one text style throughout is given that style's font and no
// format range: the same glyphs, without a format collection to index and a
// font to resolve for every run.
std::unique_ptr<QTextLayout> TextLayoutOf(const TRVParaText& t, const QTextOption& anOption, const QFont& aDefault) {
  auto tl = std::make_unique<QTextLayout>(t.S, aDefault);
  tl->setTextOption(anOption);
  if (!(t.Formats.size() == 1 && t.FormatStyles[0] >= 0 && t.Formats[0].start == 0 &&
        t.Formats[0].length == t.S.size()))
    tl->setFormats(t.Formats);
  // Without it Qt frees the shaping results when the layout ends and has to shape again for later
  // queries and drawing.
  tl->setCacheEnabled(true);
  return tl;
}

}  // namespace

// Kept by style number until Format or FormatIncrementally empties the cache, so a style changed
// in place goes unseen until then.
QFont TRVLayout::TextFont(int aTextStyleNo) const {
  auto it = FFontCache.constFind(aTextStyleNo);
  if (it != FFontCache.constEnd()) return *it;
  const QFont font = FontOf(DescOf(*this, StyleAt(FDoc.Style().TextStyles, aTextStyleNo)));
  FFontCache.insert(aTextStyleNo, font);
  return font;
}

struct TRVLayout::TPaintFonts {
  QHash<int, QRawFont> Fonts;
};

// The painting thread's own raw font for runs shaped by workers; glyph numbers mean the same only
// in the same font, which CapturePaint has checked. The reference goes into a hash, so it must not
// be kept while other styles are looked up.
const QRawFont& TRVLayout::PaintFont(int aTextStyleNo) const {
  if (!FPaintFonts) FPaintFonts = std::make_unique<TPaintFonts>();
  auto it = FPaintFonts->Fonts.find(aTextStyleNo);
  if (it == FPaintFonts->Fonts.end()) it = FPaintFonts->Fonts.insert(aTextStyleNo, QRawFont::fromFont(TextFont(aTextStyleNo)));
  return *it;
}

// The shaper of built text.
std::unique_ptr<QTextLayout> TRVLayout::MakeTextLayout(const TRVParaText& t, const QTextOption& anOption) const {
  return TextLayoutOf(t, anOption, TextFont(DefaultStyleOf(t)));
}

QTextCharFormat TRVLayout::TextFormat(int aTextStyleNo) const {
  auto it = FFormatCache.constFind(aTextStyleNo);
  if (it != FFormatCache.constEnd()) return *it;
  QTextCharFormat format;
  format.setFont(TextFont(aTextStyleNo));
  FFormatCache.insert(aTextStyleNo, format);
  return format;
}

TRVLayout::TMetrics TRVLayout::Metrics(int aTextStyleNo) const {
  auto it = FMetricsCache.constFind(aTextStyleNo);
  if (it != FMetricsCache.constEnd()) return *it;
  const QFontMetricsF fm(TextFont(aTextStyleNo));
  return *FMetricsCache.insert(aTextStyleNo, {fm.ascent(), fm.descent(), fm.height()});
}

TRVLayout::TMarkerSize TRVLayout::MarkerSize(int aListNo, int aLevel, const QString& aText) const {
  // The text comes last because it may hold a slash itself; the two numbers before it keep the key
  // unambiguous.
  const QString key = QString::number(aListNo) + QLatin1Char('/') + QString::number(aLevel) + QLatin1Char('/') + aText;
  auto it = FMarkerSizes.constFind(key);
  if (it != FMarkerSizes.constEnd()) return *it;
  // List -1 stands for text style 0. Other numbers are used as they are, so callers have to check
  // the list and the level first.
  const QFontMetricsF fm(aListNo >= 0 ? MarkerFont(FDoc.Style().ListStyles[aListNo].Levels[aLevel].Font) : TextFont(0));
  const TMarkerSize size{fm.horizontalAdvance(aText), fm.ascent() + fm.descent(), fm.descent()};
  if (FMarkerSizes.size() >= 4096) FMarkerSizes.clear();
  FMarkerSizes.insert(key, size);
  return size;
}

QTextCharFormat TRVLayout::ObjectFormat(qreal aWidth) const {
  auto it = FObjectFormats.constFind(aWidth);
  if (it != FObjectFormats.constEnd()) return *it;
  // Negative means not measured yet. The base font is the same for all widths, so one measurement
  // serves every object, and FeedAhead hands it to the workers as well.
  if (FObjectGlyphAdvance < 0) FObjectGlyphAdvance = QFontMetricsF(ObjectFontBase()).horizontalAdvance(kObjectChar);
  QTextCharFormat format;
  format.setFont(ObjectFont(aWidth, FObjectGlyphAdvance));
  if (FObjectFormats.size() >= 4096) FObjectFormats.clear();
  FObjectFormats.insert(aWidth, format);
  return format;
}

QFont TRVLayout::MarkerFont(const TRVMarkerFont& aFont) const {
  QFont font(aFont.FontName);
  font.setPointSizeF(aFont.SizeDouble / 2.0 * Options.Ppi / 72.0 * 72.0 / ScreenDpi());
  font.setBold(aFont.Style & fsBold);
  font.setItalic(aFont.Style & fsItalic);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

namespace {
// The model asks the layout for the own size of pictures it holds.
QSize DecodedImageSize(const QByteArray& aGraphicData) {
  QBuffer buffer;
  buffer.setData(aGraphicData);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The header usually tells the size; only when the reader cannot say is the picture decoded as a
  // whole. Data that is no picture gives an invalid size.
  QSize size = reader.size();
  if (!size.isValid()) {
    QImage img;
    if (img.loadFromData(aGraphicData)) size = img.size();
  }
  return size;
}
// Set while static objects are initialised, so no call is needed to install the decoder. The
// variable exists only to run the lambda.
const bool gImageSizeDecoderSet = [] {
  TRVGraphicItemInfo::SetImageSizeDecoder(&DecodedImageSize);
  return true;
}();
}  // namespace

QImage TRVLayout::PictureOf(TCustomRVData& aData, int aItemNo, TRVGraphicItemInfo& aItem) const {
  // Name, length and hash stand for the picture, so equal pictures share one decoded copy and
  // changed data gets a new entry. PictureSize builds the same key to find these entries, so the
  // two have to stay alike.
  QString key = aItem.ItemText + QLatin1Char('|') + QString::number(aItem.GraphicData.size()) + QLatin1Char('|') +
                QString::number(qHash(aItem.GraphicData));
  auto it = FPictureCache.constFind(key);
  if (it != FPictureCache.constEnd()) return *it;
  QImage img;
  if (!aItem.GraphicData.isEmpty()) img.loadFromData(aItem.GraphicData);
  if (img.isNull() && OnPictureNeeded) img = OnPictureNeeded(aData, aItemNo, aItem);
  if (FPictureCache.size() >= PictureCacheLimit()) FPictureCache.clear();
  // A null image is kept too: a picture that could not be had is not decoded or asked for again
  // until the cache is emptied.
  FPictureCache.insert(key, img);
  return img;
}

QSize TRVLayout::PictureSize(TCustomRVData& aData, int aItemNo, TRVGraphicItemInfo& aItem) const {
  // Goes from cheap to dear: a decoded copy in the cache, then the size in the file's header, and
  // only then the picture itself.
  if (!aItem.GraphicData.isEmpty()) {
    const QString key = aItem.ItemText + QLatin1Char('|') + QString::number(aItem.GraphicData.size()) +
                        QLatin1Char('|') + QString::number(qHash(aItem.GraphicData));
    const auto it = FPictureCache.constFind(key);
    // A null image in the cache means that decoding has failed before, so the size is empty
    // without another try.
    if (it != FPictureCache.constEnd()) return it->isNull() ? QSize() : it->size();
    // The header tells the size of the formats that store it (PNG, JPEG,
    // GIF, BMP); the others are decoded.
    QBuffer buffer;
    buffer.setData(aItem.GraphicData);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp") {
      const QSize size = reader.size();
      if (size.isValid() && !size.isEmpty()) return size;
    }
  }
  // Reached by items without data of their own, by other formats and by headers that tell no size.
  // The picture then lands in the cache, ready for drawing.
  const QImage img = PictureOf(aData, aItemNo, aItem);
  return img.isNull() ? QSize() : img.size();
}

QSizeF TRVLayout::ObjectSize(TCustomRVData& aData, int aItemNo, qreal aAvailable, qreal& aDescent,
                             bool* aHooked) const {
  TCustomRVItemInfo* it = aData.GetItem(aItemNo);
  aDescent = 0;
  // A hidden object takes no room and does not count as hooked, so it is not asked again later.
  if ((it->ItemOptions & rvioHidden) && !Options.ShowHiddenText) return {0, 0};
  // The item's own size hook first, asked again at every format: what it
  // shows may change with the page or the generation.
  TRVMeasureContext ctx(*this, aData, aItemNo, aAvailable);
  TRVItemSize sz;
  if (it->GetSize(ctx, sz)) {
    if (aHooked) *aHooked = true;
    aDescent = sz.Descent;
    return {qreal(sz.Width), qreal(sz.Height)};
  }
  // A footnote's number in a report that numbers footnotes per page is
  // known only once its page is made: measured again for the page.
  if (aHooked && it->StyleNo == rvsFootnote && Options.ReportRendering && FDoc.Style().FootnotePageReset)
    *aHooked = true;
  if (auto* g = dynamic_cast<TRVGraphicItemInfo*>(it)) {
    // Laying out needs the picture's size only: the picture itself is
    // decoded when it is drawn.
    const QSize img = g->ImageWidth > 0 && g->ImageHeight > 0 ? QSize(1, 1) : PictureSize(aData, aItemNo, *g);
    // A picture's own size is in pixels at 96 per inch, like the style's.
    qreal w = g->ImageWidth > 0 ? Px(g->ImageWidth) : (img.isEmpty() ? Px(32) : img.width() * Options.Ppi / 96.0);
    // For a picture of 200 by 100 at 96 per inch: no size set gives 200 by 100, only a width of 50
    // gives 50 by 25, and with both set the picture is not looked at. Without a picture a missing
    // side counts 32 style units.
    qreal h = g->ImageHeight > 0 ? Px(g->ImageHeight) : (img.isEmpty() ? Px(32) : img.height() * Options.Ppi / 96.0);
    if (g->ImageWidth > 0 && g->ImageHeight <= 0 && !img.isEmpty())
      h = w * img.height() / img.width();
    if (g->ImageHeight > 0 && g->ImageWidth <= 0 && !img.isEmpty())
      w = h * img.width() / img.height();
    // Spacing, border and outer spacing lie on both sides of the picture. PaintPara takes the same
    // amounts off again to find the picture's rectangle.
    qreal padH = 2 * (Px(g->Spacing) + Px(g->BorderWidth) + Px(g->OuterHSpacing));
    qreal padV = 2 * (Px(g->Spacing) + Px(g->BorderWidth) + Px(g->OuterVSpacing));
    return {w + padH, h + padV};
  }
  int ts = TextStyleOfItem(it);
  QFontMetricsF fm(TextFont(ts));
  // From here on the object is a piece of text; its descent makes it stand on the baseline with
  // the words beside it, whereas a picture stands on it with its lower edge.
  aDescent = fm.descent();
  QString text;
  qreal minW = 0;
  if (auto* l = dynamic_cast<TRVLabelItemInfo*>(it)) {
    text = l->Text;
    minW = Px(l->MinWidth);
  } else if (auto* nt = dynamic_cast<TRVNoteItemInfo*>(it)) {
    text = FDoc.NoteNumberText(*nt);
  } else if (it->StyleNo == rvsNoteReference) {
    // A note reference stands in the note's own text, so the number comes from the item that owns
    // this data. Outside a note the width of a single 0 is reserved.
    auto* note = dynamic_cast<TRVNoteItemInfo*>(aData.GetParentItem());
    text = note ? FDoc.NoteNumberText(*note) : QStringLiteral("0");
  } else {
    return {0, 0};
  }
  return {std::max(minW, fm.horizontalAdvance(text)), fm.ascent() + fm.descent()};
}

// Lays out items aFirst to aLast; the caller sets Top and Reach. The cheapest way is tried first:
// a full-width item needs no text, then comes a result shaped ahead, then the shape cache, and
// only then real shaping. The two shortcuts for text need aFloats to be null, as their lines were
// broken at full width.
std::unique_ptr<TRVParaLayout> TRVLayout::LayoutPara(TRVDataLayout& aLayout, int aFirst, int aLast, qreal aWidth,
                                                     const TRVFloats* aFloats) const {
  ++FormattedParagraphs;
  TCustomRVData& d = aLayout.Data;
  auto p = std::make_unique<TRVParaLayout>();
  p->FirstItem = aFirst;
  p->LastItem = aLast;
  p->Width = aWidth;
  TCustomRVItemInfo* it0 = d.GetItem(aFirst);
  p->PageBreakBefore = it0->PageBreakBefore();
  const TRVStyle& st = FDoc.Style();
  const TParaInfo& ps = StyleAt(st.ParaStyles, it0->ParaNo);
  const TRVParaBox box = TRVParaBuilder::Box(*this, ps);
  const qreal before = box.Before, after = box.After, padT = box.PadT, padB = box.PadB, padL = box.PadL,
              padR = box.PadR;
  const bool fullWidth = aFirst == aLast && RVIsFullWidth(it0);
  // Clearing: the paragraph starts below the floats of the sides its first
  // item clears; a full-width item clears both.
  const qreal top = aFloats ? aFloats->Top : 0;
  if (aFloats && !aFloats->Empty()) {
    qreal below = top;
    bool clearL = fullWidth || (it0->ItemOptions & rvioClearLeft);
    bool clearR = fullWidth || (it0->ItemOptions & rvioClearRight);
    if (clearL)
      for (const QRectF& f : aFloats->Left) below = std::max(below, f.bottom());
    if (clearR)
      for (const QRectF& f : aFloats->Right) below = std::max(below, f.bottom());
    // With the paragraph at 100 and a float to clear ending at 140 the gap is 40. It lies above
    // the paragraph's own space before.
    p->ClearGap = below - top;
    // Set even when no line turns out narrower, because the gap depends on the floats as well and
    // has to be worked out again when they go.
    p->UsedFloats = true;
  }
  p->ContentTop = p->ClearGap + before + padT;
  if (fullWidth) {
    qreal left = Px(ps.LeftIndent) + padL, right = Px(ps.RightIndent) + padR;
    qreal avail = std::max<qreal>(1, aWidth - left - right);
    if (auto* tb = dynamic_cast<TRVTableItemInfo*>(it0)) {
      p->Table = LayoutTable(aLayout, *p, *tb, avail);
      qreal tw = p->Table->Width;
      qreal free = std::max<qreal>(0, avail - tw);
      p->TableLeft = left + (ps.Alignment == TRVAlignment::rvaCenter ? free / 2
                             : ps.Alignment == TRVAlignment::rvaRight ? free : 0);
      for (auto& c : p->Table->Cells)
        if (c.Layout) {
          // LayoutTable gives offsets from the table's corner, since the table's place follows
          // only from its finished width. Added here, they count from the paragraph, as Origin and
          // the painting expect.
          c.Layout->OffsetInPara += QPointF(p->TableLeft, p->ContentTop);
          p->HasSizeHooks = p->HasSizeHooks || c.Layout->HasSizeHooks;
        }
      p->ContentHeight = p->Table->Height;
    } else {
      auto* br = dynamic_cast<TRVBreakItemInfo*>(it0);
      // The rule's own width, at least 1 pixel, plus room around it; PaintPara draws it at half
      // this height.
      p->ContentHeight = std::max(1, br ? Px(br->LineWidth) : 1) + Px(10);
      p->TableLeft = left;
    }
    p->Height = p->ContentTop + p->ContentHeight + padB + after;
    return p;
  }
  if (it0->StyleNo == rvsListMarker) {
    auto* m = static_cast<TRVMarkerItemInfo*>(it0);
    // What the numbering depends on apart from the order. ItemsChanged compares these keys from
    // before and after an edit and numbers the lists again only when they differ.
    p->MarkerKey = QStringLiteral("%1/%2/%3/%4").arg(m->ListNo).arg(m->Level).arg(m->StartFrom).arg(int(m->Reset));
  }
  // Has to come after ContentTop is worked out, since TakeAhead compares it with the one the
  // worker's lines were placed by.
  if (!aFloats && TakeAhead(aLayout, aFirst, aLast, aWidth, *p)) {
    p->Height = p->ContentTop + p->ContentHeight + padB + after;
    return p;
  }
  TRVParaText t;
  TRVParaBuilder::Build(*this, d, aFirst, aLast, aWidth, t);
  // No key outside a TShapeScope: nothing would empty the cache there, and its entries would
  // outlast the styles they were made with.
  const QByteArray key = !aFloats && FShapeScopes > 0 ? ShapeKey(d, aFirst, aLast, aWidth, t) : QByteArray();
  p->HasSizeHooks = t.Hooks;
  p->Hooked = std::move(t.Hooked);
  p->MarkerText = t.Marker;
  if (!key.isEmpty()) {
    auto found = FShapeCache.find(key);
    if (found != FShapeCache.end()) {
      // Only line and object boxes are cached; the item positions come from the text just built.
      // No shaped text comes with a hit, so EnsureText makes it if it is asked for.
      const TShaped& hit = found->second;
      p->ItemPos = std::move(t.Pos);
      p->ItemEnd = std::move(t.End);
      p->Lines = hit.Lines;
      p->Objects = hit.Objects;
      for (TRVObjectBox& o : p->Objects) o.ItemNo += aFirst;
      p->ContentHeight = hit.ContentHeight;
      p->Height = p->ContentTop + hit.ContentHeight + padB + after;
      return p;
    }
  }
  TRVLineEnv env;
  TRVParaBuilder::LineEnv(*this, d, aFirst, aLast, t, env);
  env.ContentTop = p->ContentTop;
  env.TextLeft = t.Left + padL;
  env.TextRight = t.Right + padR;
  auto tl = MakeTextLayout(t, t.Opt);
  TRVLines out;
  BreakLines(*tl, t, aFirst, env, aFloats, out);
  p->ItemPos = std::move(t.Pos);
  p->ItemEnd = std::move(t.End);
  p->UsedFloats = p->UsedFloats || out.UsedFloats;
  p->FloatBottom = out.FloatBottom;
  const qreal y = out.Height;
  std::swap(p->Lines, out.Lines);
  std::swap(p->Objects, out.Objects);
  p->ContentHeight = y;
  p->Height = p->ContentTop + y + padB + after;
  if (!key.isEmpty()) {
    if (FShapeCache.size() >= kShapeCacheMax) FShapeCache.clear();
    TShaped& kept = FShapeCache[key];
    kept.Lines = p->Lines;
    kept.Objects = p->Objects;
    for (TRVObjectBox& o : kept.Objects) o.ItemNo -= aFirst;
    kept.ContentHeight = y;
  }
  if (FIncremental || FKeepShapedText) {
    // Laid out just before it is drawn: the shaped text stays for painting.
    p->Text = std::move(tl);
    // The list holds plain pointers. A paragraph must be taken out through ReleaseText before it
    // is destroyed, or dropping the oldest entry would write to freed memory.
    FLiveText.push_back(p.get());
    if (FLiveText.size() > kLiveTextLimit) {
      const TRVParaLayout* oldest = FLiveText.front();
      FLiveText.erase(FLiveText.begin());
      oldest->Text.reset();
    }
  }
  return p;
}

// For text, gives the width of the widest word or object and the width of the longest line without
// wrapping, indents included. Table columns are shared out from these two numbers.
void TRVLayout::MeasurePara(TCustomRVData& d, int aFirst, int aLast, qreal& aMin, qreal& aMax) const {
  TCustomRVItemInfo* it0 = d.GetItem(aFirst);
  const TParaInfo& ps = StyleAt(FDoc.Style().ParaStyles, it0->ParaNo);
  qreal ind = Px(ps.LeftIndent) + Px(ps.RightIndent);
  if (ps.Border.IsVisible()) ind += 2 * Px(ps.Border.GetTotalWidth());
  if (aFirst == aLast && RVIsFullWidth(it0)) {
    if (auto* tb = dynamic_cast<TRVTableItemInfo*>(it0)) {
      // From the cells' measures alone: a table is never laid out to be
      // measured, so measuring nested tables costs what their cells hold.
      MeasureTable(*tb, aMin, aMax);
      aMin += ind;
      aMax += ind;
    } else {
      // A rule fits any width, so it asks for a single pixel beyond the indents.
      aMin = aMax = ind + 1;
    }
    return;
  }
  TRVParaText t;
  // Built for a very wide column, so that items which fit their size to the room on offer are not
  // held back by it. The same width goes into the cache key, which keeps these entries apart from
  // those of real columns.
  TRVParaBuilder::Build(*this, d, aFirst, aLast, 100000, t);
  if (t.RealEnd >= 0) {
    // Widths are measured without what makes a last line justify.
    t.S.truncate(t.RealEnd);
    // The filler was the last thing Build added, so cutting the text at RealEnd and taking one
    // entry off both lists removes it whole.
    t.Formats.removeLast();
    t.FormatStyles.pop_back();
  }
  // A positive first-line indent is added to both widths, as though the widest line were the
  // first. A hanging one needs no extra room.
  const qreal firstExtra = std::max<qreal>(0, t.First);
  QByteArray key;
  if (FShapeScopes > 0) {
    key = ShapeKey(d, aFirst, aLast, 100000, t);
    if (!key.isEmpty()) {
      AppendRaw(key, ind);
      auto hit = FMeasureCache.find(key);
      if (hit != FMeasureCache.end()) {
        aMin = hit->second.first;
        aMax = hit->second.second;
        return;
      }
    }
  }
  // Both widths from one shaping: the lines at the narrowest width break at
  // every word, and a line that starts a hard line (the text's start or just
  // after a line separator) is first laid out at the widest width, which
  // runs to the next separator; setting a line's width again lays it out
  // again from its start.
  QTextOption on = t.Opt;
  on.setWrapMode(QTextOption::WordWrap);
  const std::unique_ptr<QTextLayout> shaped = MakeTextLayout(t, on);
  QTextLayout& tl = *shaped;
  tl.beginLayout();
  qreal maxW = 0, minW = 0;
  for (;;) {
    QTextLine line = tl.createLine();
    if (!line.isValid()) break;
    int from = line.textStart();
    // The text "one three" gives two lines. The first is measured wide, for the whole text, then
    // again at width 1 for "one"; the second is measured only at 1, for "three". So maxW is the
    // full hard line and minW the wider of the two words.
    if (from == 0 || t.S.at(from - 1) == kLineSep) {
      line.setLineWidth(1e6);
      maxW = std::max(maxW, line.naturalTextWidth());
    }
    line.setLineWidth(1);
    minW = std::max(minW, line.naturalTextWidth());
  }
  tl.endLayout();
  // Rounded up, so that a column of exactly this width still holds its text.
  aMin = std::ceil(minW + ind + firstExtra);
  aMax = std::ceil(maxW + ind + firstExtra);
  if (!key.isEmpty()) {
    if (FMeasureCache.size() >= kShapeCacheMax) FMeasureCache.clear();
    FMeasureCache.emplace(key, std::make_pair(aMin, aMax));
  }
}

void TRVLayout::MeasureData(TCustomRVData& aData, qreal& aMin, qreal& aMax) const {
  // A document does not change while a table is laid out, so a cell that
  // holds a table is measured once however often the tables around it ask
  // (the others cost no more than looking them up).
  {
    // Keyed by address, so an entry must not outlive the operation: another document could later
    // stand at the same address. The outermost LayoutTable empties the map.
    auto hit = FDataMeasures.find(&aData);
    if (hit != FDataMeasures.end()) {
      aMin = hit->second.first;
      aMax = hit->second.second;
      return;
    }
  }
  aMin = aMax = 0;
  int n = aData.ItemCount();
  bool tables = false;
  for (int i = 0; i < n;) {
    int j = aData.GetLastParaItem(i);
    qreal mn = 0, mx = 0;
    MeasurePara(aData, i, j, mn, mx);
    tables = tables || aData.GetItemStyle(i) == rvsTable;
    // Paragraphs stand one below the other, so the data needs the widest of them and nothing is
    // added up.
    aMin = std::max(aMin, mn);
    aMax = std::max(aMax, mx);
    i = j + 1;
  }
  if (tables) FDataMeasures.emplace(&aData, std::make_pair(aMin, aMax));
}

namespace {

// Width of a table around and between its columns, and around each cell's
// content (its border and padding on both sides).
qreal TableSpacing(const TRVLayout& L, const TRVTableItemInfo& t) {
  // Three columns with a border of 1, outer spacing 2 and cell spacing 3 give 2 + 4 + 6 = 12.
  return 2 * L.Px(t.BorderWidth) + 2 * L.Px(t.BorderHSpacing) + std::max(0, t.ColCount() - 1) * L.Px(t.CellHSpacing);
}
qreal CellExtra(const TRVLayout& L, const TRVTableItemInfo& t) {
  return 2 * L.Px(t.CellBorderWidth) + 2 * L.Px(t.CellHPadding);
}

// The width of column c when it has a fixed one.
qreal FixedWidth(const TRVColumnNeeds& n, size_t c) { return std::max(n.Fixed[c], n.Min[c]); }

// The narrowest and the preferred width of a table's columns together.
void TableWidths(const TRVColumnNeeds& n, qreal aSpacing, qreal& aMin, qreal& aPref) {
  // Both sums include the spacing. Columns with a percentage count by their content, since the
  // width the percentage refers to is not known yet.
  aMin = aPref = aSpacing;
  for (size_t c = 0; c < n.Min.size(); ++c) {
    aMin += n.Fixed[c] > 0 ? FixedWidth(n, c) : n.Min[c];
    aPref += n.Fixed[c] > 0 ? FixedWidth(n, c) : n.Max[c];
  }
}

// Shares aRest among the columns aCols: each gets at least its minimum, and
// the rest goes evenly to those that can take more. With aCapAtMax (a table
// as wide as its content) no column grows past its preferred width before
// all have it.
void ShareWidth(std::vector<qreal>& w, const std::vector<size_t>& aCols, const TRVColumnNeeds& n, qreal aRest,
                bool aCapAtMax) {
  qreal sumMin = 0, sumMax = 0;
  for (size_t c : aCols) {
    sumMin += n.Min[c];
    sumMax += n.Max[c];
  }
  // Too little room: the columns keep their minimum and the table becomes wider than asked, rather
  // than breaking words.
  if (aRest <= sumMin) {
    for (size_t c : aCols) w[c] = n.Min[c];
    return;
  }
  if (aCapAtMax && aRest >= sumMax) {
    // Room for every preferred width: what is left over is spread evenly. The list must not be
    // empty, which ColumnWidths checks before calling.
    for (size_t c : aCols) w[c] = n.Max[c] + (aRest - sumMax) / qreal(aCols.size());
    return;
  }
  // The level every column not held up by its minimum (or down by its cap)
  // gets: the share is monotonic in it, so halving the interval finds it.
  auto width = [&](size_t c, qreal aLevel) {
    qreal v = std::max(aLevel, n.Min[c]);
    return aCapAtMax ? std::min(v, n.Max[c]) : v;
  };
  // Minimums of 10, 50 and 10 with 100 to share settle at a level of 25: 25, 50 and 25. Sixty
  // halvings bring the interval far below a pixel, and hi is the end at which the columns do not
  // fall short.
  qreal lo = 0, hi = aRest;
  for (int k = 0; k < 60; ++k) {
    const qreal mid = (lo + hi) / 2;
    qreal sum = 0;
    for (size_t c : aCols) sum += width(c, mid);
    (sum < aRest ? lo : hi) = mid;
  }
  for (size_t c : aCols) w[c] = width(c, hi);
}

// Whole pixels for the columns aCols, adding up to their rounded sum: each
// is rounded down and the pixels left go one by one to the columns that lost
// most, so that columns of one share differ by one pixel at most.
void RoundWidths(std::vector<qreal>& w, const std::vector<size_t>& aCols) {
  std::vector<std::pair<qreal, size_t>> lost;
  qreal total = 0, sum = 0;
  for (size_t c : aCols) total += w[c];
  for (size_t c : aCols) {
    // The small addition keeps 24.9999999 from dropping to 24.
    const qreal down = std::floor(w[c] + 1e-6);
    lost.emplace_back(w[c] - down, c);
    w[c] = down;
    sum += down;
  }
  std::stable_sort(lost.begin(), lost.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // 33.4, 33.3 and 33.3 make 100 but only 99 when rounded down; the missing pixel goes to the
  // first column, which lost most. The stable sort favours the columns further left among equals.
  int left = int(std::floor(total - sum + 0.5));
  for (size_t k = 0; k < lost.size() && left > 0; ++k, --left) w[lost[k].second] += 1;
}

}  // namespace

// Gathers what each column asks for: the least and preferred width of its cells' content and any
// width set on them. Cells over several columns wait until the single ones are settled, because
// they add only what their columns lack together.
TRVColumnNeeds TRVLayout::ColumnNeeds(TRVTableItemInfo& aTable) const {
  const int R = aTable.RowCount(), C = aTable.ColCount();
  const qreal extra = CellExtra(*this, aTable), chs = Px(aTable.CellHSpacing);
  TRVColumnNeeds n;
  n.Min.assign(size_t(C), extra);
  n.Max.assign(size_t(C), extra);
  n.Fixed.assign(size_t(C), -1);
  n.Pct.assign(size_t(C), -1);
  struct TSpan {
    int c, span;
    qreal mn, mx;
  };
  std::vector<TSpan> spans;
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      TRVTableCellData* cell = aTable.Cell(r, c);
      if (!cell) continue;
      qreal mn = 0, mx = 0;
      MeasureData(*cell, mn, mx);
      // A span past the last column is cut: span 5 in column 2 of 4 counts as 2. LayoutTable
      // clamps the same way, so the widths measured here fit the cells laid out there.
      const int span = std::clamp(cell->ColSpan, 1, C - c);
      if (span > 1) {
        spans.push_back({c, span, mn + extra, mx + extra});
        continue;
      }
      const size_t k = size_t(c);
      n.Min[k] = std::max(n.Min[k], mn + extra);
      n.Max[k] = std::max(n.Max[k], mx + extra);
      // A positive width is a length, a negative one a percentage: -30 asks for 30 percent, and
      // beyond -100 it is held at 100. The largest wish in a column wins.
      if (cell->BestWidth > 0) n.Fixed[k] = std::max(n.Fixed[k], qreal(Px(cell->BestWidth)));
      else if (cell->BestWidth < 0) n.Pct[k] = std::max(n.Pct[k], qreal(std::min(100, -std::max(-100, cell->BestWidth))));
    }
  // What a merged cell needs beyond its columns goes evenly to them.
  for (const TSpan& s : spans) {
    // Gaps between the merged columns are width they already have: two columns of 40 with a gap of
    // 4 offer 84, so a cell that needs 100 adds 8 to each.
    qreal haveMin = (s.span - 1) * chs, haveMax = haveMin;
    for (int k = 0; k < s.span; ++k) {
      haveMin += n.Min[size_t(s.c + k)];
      haveMax += n.Max[size_t(s.c + k)];
    }
    for (int k = 0; k < s.span; ++k) {
      const size_t c = size_t(s.c + k);
      if (haveMin < s.mn) n.Min[c] += std::ceil((s.mn - haveMin) / s.span);
      if (haveMax < s.mx) n.Max[c] += std::ceil((s.mx - haveMax) / s.span);
      // A raised minimum may have passed the preferred width, and ShareWidth counts on Max being
      // no less than Min.
      n.Max[c] = std::max(n.Max[c], n.Min[c]);
    }
  }
  return n;
}

void TRVLayout::MeasureTable(TRVTableItemInfo& aTable, qreal& aMin, qreal& aMax) const {
  const TRVColumnNeeds n = ColumnNeeds(aTable);
  qreal pref = 0;
  TableWidths(n, TableSpacing(*this, aTable), aMin, pref);
  // A length set on the table fixes both widths, unless the content needs more. A percentage
  // cannot be resolved here, so such a table is measured by its content.
  if (aTable.BestWidth > 0) aMin = aMax = std::max(aMin, qreal(Px(aTable.BestWidth)));
  else aMax = std::max(aMin, pref);
}

std::vector<qreal> TRVLayout::ColumnWidths(TRVTableItemInfo& aTable, qreal aAvailable) const {
  const int C = aTable.ColCount();
  const TRVColumnNeeds n = ColumnNeeds(aTable);
  const qreal spacing = TableSpacing(*this, aTable);
  const bool anyPct = std::any_of(n.Pct.begin(), n.Pct.end(), [](qreal v) { return v > 0; });
  // The table's own width first: a length, a share of the width it is given,
  // or (without one) its content's preferred width as far as there is room.
  qreal tableW;
  const bool ownWidth = aTable.BestWidth != 0 || anyPct;
  if (aTable.BestWidth > 0) tableW = Px(aTable.BestWidth);
  else if (aTable.BestWidth < 0) tableW = std::floor(aAvailable * std::min(100, -std::max(-100, aTable.BestWidth)) / 100.0);
  else if (anyPct) tableW = aAvailable;
  else {
    qreal mn = 0, pref = 0;
    TableWidths(n, spacing, mn, pref);
    tableW = std::min(aAvailable, std::ceil(pref));
  }
  const qreal inner = std::max<qreal>(0, std::floor(tableW - spacing));
  // Columns with a width of their own (a length, then a share of the
  // table), never narrower than their content; the others share the rest.
  std::vector<qreal> w(size_t(C), 0);
  std::vector<size_t> autos, all;
  qreal used = 0;
  for (size_t c = 0; c < size_t(C); ++c) {
    all.push_back(c);
    if (n.Fixed[c] > 0) w[c] = FixedWidth(n, c);
    else if (n.Pct[c] > 0) w[c] = std::max(std::floor(inner * n.Pct[c] / 100.0), n.Min[c]);
    else {
      autos.push_back(c);
      continue;
    }
    used += w[c];
  }
  // Negative when the set columns take more than the table has; ShareWidth then gives the others
  // their minimum.
  const qreal rest = inner - used;
  if (!autos.empty()) {
    // Only a table sized by its content holds columns at their preferred width; one with a width
    // of its own, or with percentage columns, fills that width evenly.
    ShareWidth(w, autos, n, rest, !ownWidth);
    RoundWidths(w, autos);
  } else if (rest > 0 && C > 0) {
    // Only columns of their own widths and room left: they grow alike.
    qreal sum = 0;
    for (qreal v : w) sum += v;
    // In proportion to what they have: 100 and 200 with 30 left become 110 and 220. If all are 0
    // the rest is split evenly, which also avoids dividing by zero.
    for (size_t c = 0; c < size_t(C); ++c) w[c] += rest * (sum > 0 ? w[c] / sum : 1.0 / C);
    RoundWidths(w, all);
  }
  // Ensures whole pixels in every column; the small subtraction keeps a width that is whole but
  // for a rounding error from gaining one.
  for (qreal& v : w) v = std::ceil(v - 1e-6);
  return w;
}

// Works in passes that build on each other: cells are formatted at their column widths and raise
// their rows, cells over several rows then stretch the last of them, and only with all heights
// final do rows get their tops and cells their places.
std::unique_ptr<TRVTableLayout> TRVLayout::LayoutTable(TRVDataLayout& aOwner, TRVParaLayout& aPara,
                                                       TRVTableItemInfo& aTable, qreal aAvailable) const {
  // The cells' measures are kept while the outermost table (one in a
  // document that is no cell) is laid out, and go with it.
  struct TOutermost {
    const TRVLayout* L;
    ~TOutermost() {
      if (L) L->FDataMeasures.clear();
    }
  } outermost{aOwner.Parent ? nullptr : this};
  auto T = std::make_unique<TRVTableLayout>();
  int R = aTable.RowCount(), C = aTable.ColCount();
  qreal bw = Px(aTable.BorderWidth), bhs = Px(aTable.BorderHSpacing), bvs = Px(aTable.BorderVSpacing);
  qreal chs = Px(aTable.CellHSpacing), cvs = Px(aTable.CellVSpacing);
  qreal padH = Px(aTable.CellHPadding), padV = Px(aTable.CellVPadding), cbw = Px(aTable.CellBorderWidth);
  qreal extra = CellExtra(*this, aTable);
  const std::vector<qreal> w = ColumnWidths(aTable, aAvailable);
  T->ColW = w;
  T->ColX.resize(size_t(C));
  qreal x = bw + bhs;
  for (int c = 0; c < C; ++c) {
    T->ColX[size_t(c)] = x;
    x += w[size_t(c)] + chs;
  }
  // x stands one gap past the last column, which comes off again: border 1, outer spacing 2, gap 3
  // and columns of 50 and 60 make 119.
  T->Width = C > 0 ? x - chs + bhs + bw : 2 * (bw + bhs);
  // Cells laid out at their widths, each once; rows as high as their
  // highest cell.
  T->RowH.assign(size_t(R), 0);
  // A height set on the row is a minimum; the content can only raise it.
  for (int r = 0; r < R; ++r) T->RowH[size_t(r)] = Px(aTable.Row(r).Height);
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      TRVTableCellData* cell = aTable.Cell(r, c);
      if (!cell) continue;
      int span = std::clamp(cell->ColSpan, 1, C - c);
      qreal cw = (span - 1) * chs;
      for (int k = 0; k < span; ++k) cw += w[size_t(c + k)];
      TRVTableLayout::TCell tc;
      tc.Row = r;
      tc.Col = c;
      tc.Rect = QRectF(T->ColX[size_t(c)], 0, cw, 0);
      // FormatData enters the cell's layout in FByData, which a const method may not do, hence the
      // cast. It may come back to this method for a table inside the cell.
      tc.Layout = const_cast<TRVLayout*>(this)->FormatData(*cell, &aOwner, std::max<qreal>(1, cw - extra));
      // The cell keeps this address, so the paragraph must not be copied or moved as an object.
      // Lists of paragraphs hold them by pointer, so growing or reordering a list does no harm.
      tc.Layout->ParentPara = &aPara;
      qreal need = std::max<qreal>(tc.Layout->Height + 2 * padV + 2 * cbw, Px(cell->BestHeight));
      if (std::clamp(cell->RowSpan, 1, R - r) == 1) T->RowH[size_t(r)] = std::max(T->RowH[size_t(r)], need);
      T->Cells.push_back(std::move(tc));
    }
  for (auto& tc : T->Cells) {
    TRVTableCellData* cell = aTable.Cell(tc.Row, tc.Col);
    int rs = std::clamp(cell->RowSpan, 1, R - tc.Row);
    if (rs == 1) continue;
    qreal have = (rs - 1) * cvs;
    for (int k = 0; k < rs; ++k) have += T->RowH[size_t(tc.Row + k)];
    qreal need = tc.Layout->Height + 2 * padV + 2 * cbw;
    // The last row spanned takes the lack: rows of 20 and 20 with a gap of 2 and a cell that needs
    // 50 add 8 to the second. Cells come in row order, so later ones already count this growth.
    if (have < need) T->RowH[size_t(tc.Row + rs - 1)] += need - have;
  }
  T->RowY.resize(size_t(R));
  qreal y = bw + bvs;
  for (int r = 0; r < R; ++r) {
    T->RowY[size_t(r)] = y;
    y += T->RowH[size_t(r)] + cvs;
  }
  T->Height = R > 0 ? y - cvs + bvs + bw : 2 * (bw + bvs);
  for (auto& tc : T->Cells) {
    TRVTableCellData* cell = aTable.Cell(tc.Row, tc.Col);
    int rs = std::clamp(cell->RowSpan, 1, R - tc.Row);
    qreal ch = (rs - 1) * cvs;
    for (int k = 0; k < rs; ++k) ch += T->RowH[size_t(tc.Row + k)];
    tc.Rect.moveTop(T->RowY[size_t(tc.Row)]);
    tc.Rect.setHeight(ch);
    TRVCellVAlign va = cell->VAlign == TRVCellVAlign::rvcVDefault ? aTable.Row(tc.Row).VAlign : cell->VAlign;
    qreal free = std::max<qreal>(0, ch - 2 * padV - 2 * cbw - tc.Layout->Height);
    // Content of 40 in 60 of inner height moves down by 10 when centred and by 20 at the bottom.
    // Content higher than the cell starts at the top.
    qreal dy = va == TRVCellVAlign::rvcMiddle ? free / 2 : va == TRVCellVAlign::rvcBottom ? free : 0;
    tc.Layout->OffsetInPara = QPointF(tc.Rect.left() + cbw + padH, tc.Rect.top() + cbw + padV + dy);
  }
  return T;
}

// The map holds plain pointers and one entry per document or cell. Laying out the same data again
// replaces the entry, which Unregister allows for.
void TRVLayout::Register(TRVDataLayout& aLayout) { FByData.insert(&aLayout.Data, &aLayout); }

void TRVLayout::Unregister(TRVDataLayout& aLayout) {
  for (auto& p : aLayout.Paras) UnregisterPara(*p);
  // Removes the entry only while it is still this layout's: if the data has been laid out again
  // meanwhile, the newer layout must stay findable.
  if (FByData.value(&aLayout.Data) == &aLayout) FByData.remove(&aLayout.Data);
}

// Must run before a paragraph is destroyed or replaced. It takes the paragraph out of the list of
// live texts and the layouts of its cells, at any depth, out of the map; what stayed behind would
// point at freed memory.
void TRVLayout::UnregisterPara(TRVParaLayout& aPara) {
  ReleaseText(aPara);
  if (aPara.Table)
    for (auto& c : aPara.Table->Cells)
      if (c.Layout) Unregister(*c.Layout);
}

// The complete layout of one document or cell at a width. LayoutTable calls it for each cell, so
// nested tables recurse through here.
std::unique_ptr<TRVDataLayout> TRVLayout::FormatData(TCustomRVData& aData, TRVDataLayout* aParent, qreal aWidth) {
  auto dl = std::make_unique<TRVDataLayout>(aData, aParent);
  dl->Width = aWidth;
  Register(*dl);
  static const std::vector<std::unique_ptr<TRVParaLayout>> kNone;
  if (aData.ItemCount() > 0) LayoutParagraphs(*dl, 0, aData.ItemCount() - 1, 0, kNone, 0, dl->Paras);
  Restack(*dl, 0);
  // A hook deep in a nested table marks every level above it, here and in LayoutPara, so
  // RelayoutHooked need only look at the root's paragraphs.
  for (const auto& p : dl->Paras) dl->HasSizeHooks = dl->HasSizeHooks || p->HasSizeHooks;
  return dl;
}

void TRVLayout::CollectFloats(const std::vector<std::unique_ptr<TRVParaLayout>>& aParas, int aEnd, qreal aTop,
                              TRVFloats& aFloats) {
  // Reach is the lowest edge of a paragraph and of all before it, so the
  // walk stops at the first paragraph that reaches no lower than aTop.
  for (int k = std::min(aEnd, int(aParas.size())) - 1; k >= 0 && aParas[size_t(k)]->Reach > aTop + 0.01; --k) {
    const TRVParaLayout& p = *aParas[size_t(k)];
    // This paragraph has no floats of its own; its reach comes from its text or from paragraphs
    // further up, so the walk goes on.
    if (p.FloatBottom <= 0) continue;
    // Each float is tested by itself, as the reach may be owed to another one. The rectangles are
    // moved from paragraph to data coordinates, which BreakLines expects.
    for (const TRVObjectBox& o : p.Objects)
      if (o.Float && p.Top + o.Rect.bottom() > aTop + 0.01)
        (o.Float == 1 ? aFloats.Left : aFloats.Right).push_back(o.Rect.translated(0, p.Top));
  }
}

// Stacks the paragraphs from aTop down and appends them to aOut. The first aBeforeCount entries of
// aBefore stand above them and are only read for their floats, so ItemsChanged can pass its old
// list while the new paragraphs are made apart.
void TRVLayout::LayoutParagraphs(TRVDataLayout& aLayout, int aFirstItem, int aLastItem, qreal aTop,
                                 const std::vector<std::unique_ptr<TRVParaLayout>>& aBefore, int aBeforeCount,
                                 std::vector<std::unique_ptr<TRVParaLayout>>& aOut) {
  qreal y = aTop;
  qreal reach = aBeforeCount > 0 ? aBefore[size_t(aBeforeCount - 1)]->Reach : 0;
  size_t firstOut = aOut.size();
  for (int i = aFirstItem; i <= aLastItem;) {
    FeedAhead(aLayout, i);
    int j = aLayout.Data.GetLastParaItem(i);
    TRVFloats floats;
    floats.Top = y;
    // If nothing above reaches below y, no float can, and the walk upwards is spared.
    if (reach > y + 0.01) {
      CollectFloats(aOut, int(aOut.size()), y, floats);
      if (aOut.size() == firstOut) CollectFloats(aBefore, aBeforeCount, y, floats);
      else {
        // The paragraphs just laid out are in aOut; those above them in aBefore.
        TRVFloats older;
        CollectFloats(aBefore, aBeforeCount, y, older);
        floats.Left.insert(floats.Left.end(), older.Left.begin(), older.Left.end());
        floats.Right.insert(floats.Right.end(), older.Right.begin(), older.Right.end());
      }
    }
    auto p = LayoutPara(aLayout, i, j, aLayout.Width, floats.Empty() ? nullptr : &floats);
    p->Top = y;
    // A float may hang lower than its paragraph: at y 100, height 30 and a float down to 120 make
    // a reach of 220, while the next paragraph starts at 130 beside the float.
    reach = std::max(reach, y + std::max(p->Height, p->FloatBottom));
    p->Reach = reach;
    y += p->Height;
    aOut.push_back(std::move(p));
    i = j + 1;
  }
}

// ------------------------------------------------------------ shaping ahead
//
// Shaping a paragraph and breaking it into lines is most of a report's
// layout. For a long body the main thread reads the plain paragraphs (text,
// tabs and a list marker: nothing whose size an item's hook answers) a few
// hundred ahead of the layout into batches of values, worker threads shape
// and break them with fonts of their own, and the layout takes each result
// when it reaches its paragraph, in document order; a paragraph that floats
// reach into, or that is not the one read (the document changed), is laid
// out here as before. The lines are those the layout would break here: the
// same text, fonts, widths and metrics, and the same breaking code.

namespace {
constexpr int kAheadMinItems = 2048;  // smaller documents are laid out on one thread
constexpr int kAheadBatch = 256;      // paragraphs a batch reads at most
constexpr int kAheadPart = 16;        // paragraphs a worker takes at a time
constexpr size_t kAheadBatches = 4;   // batches kept ahead of the layout
// Workers each batch starts: the layout takes the results at about the pace
// of three, and every thread that shapes keeps font engines of its own.
constexpr int kAheadWorkers = 3;

// Such a paragraph is measured from styles alone. An item's hook must not be asked ahead of time,
// as its answer may differ by the time the layout gets there.
bool PlainParagraph(TCustomRVData& d, int aFirst, int aLast) {
  for (int i = aFirst; i <= aLast; ++i) {
    const TCustomRVItemInfo* it = d.GetItem(i);
    if (!it->IsText() && it->StyleNo != rvsTab && !(i == aFirst && it->StyleNo == rvsListMarker)) return false;
  }
  return true;
}
}  // namespace

class TRVLayout::TShapeAhead {
 public:
  struct TPara {
    int Item = 0;   // its first item (moved with the items released above it)
    // Objects in Out are numbered from here. If the paragraph was read at item 500 and 200 items
    // were then taken from the document's top, Item is 300, and TakeAhead turns object 500 into
    // 300.
    int Built = 0;  // its first item when it was read
    int Count = 0;
    // TakeAhead compares these two with the document to see that the paragraph is still made of
    // the same items.
    const TCustomRVItemInfo* First = nullptr;
    const TCustomRVItemInfo* Last = nullptr;
    TRVParaText Text;  // its formats' fonts left out: each worker sets its own
    TRVLineEnv Env;
    std::vector<int> Kinds;  // of its items, for the values of its drawing
    // Written by one worker, as is Paint. The layout may touch them only after it has waited for
    // the part that holds this paragraph.
    TRVLines Out;
    std::unique_ptr<TRVParaPaint> Paint;
  };
  struct TBatch {
    // Must neither grow nor move once the job exists, because the workers index into it.
    std::vector<TPara> Paras;
    QHash<int, TRVFontDesc> Fonts;
    qreal ObjectAdvance = 0;
    bool Runs = false;  // the paragraphs' glyph runs are wanted for drawing
    size_t Next = 0;  // the first paragraph not taken
    std::unique_ptr<TXqvParallelJob> Job;  // last, so that it ends before the paragraphs go
  };
  // Each worker thread's fonts and formats, kept from part to part (making
  // a font's engine takes the font database's lock). Declared before the
  // batches: it goes after their jobs have ended.
  struct TFonts {
    QHash<int, std::pair<TRVFontDesc, QFont>> Fonts;
    QHash<int, QTextCharFormat> Formats;
    QHash<int, QRawFont> RawFonts;
    QHash<qreal, QTextCharFormat> Objects;
  };
  std::mutex FontsLock;
  std::map<std::thread::id, std::unique_ptr<TFonts>> ThreadFonts;
  std::deque<std::unique_ptr<TBatch>> Batches;
  int NextItem = 0;  // the first root item not read

  TFonts& FontsHere() {
    // Covers the lookup only. A thread uses just its own set, whose address stays put when other
    // threads add theirs, so shaping itself runs without the lock.
    std::lock_guard lock(FontsLock);
    auto& f = ThreadFonts[std::this_thread::get_id()];
    if (!f) f = std::make_unique<TFonts>();
    return *f;
  }

  // Runs on a worker thread for 16 paragraphs: part 2 is paragraphs 32 to 47. It touches the
  // batch's values and this thread's fonts, never the document or the layout's caches.
  void Shape(TBatch& b, int aPart) {
    TFonts& F = FontsHere();
    auto fontOf = [&](int s) -> const QFont& {
      const TRVFontDesc desc = b.Fonts.value(s);
      auto it = F.Fonts.find(s);
      // Every font is kept with the description it was made from. On a mismatch the format and raw
      // font derived from it go as well, or text would be shaped in one font and compared with
      // another.
      if (it == F.Fonts.end() || !(it->first == desc)) {
        it = F.Fonts.insert(s, {desc, FontOf(desc)});
        F.Formats.remove(s);
        F.RawFonts.remove(s);
      }
      return it->second;
    };
    std::function<const QRawFont&(int)> rawFontOf;
    if (b.Runs)
      rawFontOf = [&](int s) -> const QRawFont& {
        // Asked first even if the raw font is there already, since fontOf throws that away when
        // the style's font has changed.
        const QFont& font = fontOf(s);
        auto it = F.RawFonts.find(s);
        if (it == F.RawFonts.end()) it = F.RawFonts.insert(s, QRawFont::fromFont(font));
        return *it;
      };
    const size_t from = size_t(aPart) * kAheadPart, to = std::min(b.Paras.size(), from + kAheadPart);
    for (size_t i = from; i < to; ++i) {
      TPara& a = b.Paras[i];
      TRVParaText& t = a.Text;
      size_t obj = 0;
      for (qsizetype f = 0; f < t.Formats.size(); ++f) {
        const int s = t.FormatStyles[size_t(f)];
        if (s >= 0) {
          const QFont& font = fontOf(s);
          auto it = F.Formats.find(s);
          if (it == F.Formats.end()) {
            QTextCharFormat format;
            format.setFont(font);
            it = F.Formats.insert(s, format);
          }
          t.Formats[f].format = *it;
        } else {
          // Object formats come in the order of Objs, so a running index pairs them. A float gets
          // width 0 here just as in Build; a different width would break the lines elsewhere.
          const qreal w = obj < t.Objs.size() && !t.Objs[obj].Float ? t.Objs[obj].W : 0;
          ++obj;
          auto it = F.Objects.find(w);
          if (it == F.Objects.end()) {
            if (F.Objects.size() >= 4096) F.Objects.clear();
            QTextCharFormat format;
            format.setFont(ObjectFont(w, b.ObjectAdvance));
            it = F.Objects.insert(w, format);
          }
          t.Formats[f].format = *it;
        }
      }
      auto tl = TextLayoutOf(t, t.Opt, fontOf(DefaultStyleOf(t)));
      BreakLines(*tl, t, a.Built, a.Env, nullptr, a.Out);
      // Taken now because the shaped text ends with this turn of the loop. Only values cross to
      // the other thread.
      a.Paint = CapturePaint(*tl, a.Out.Lines, t.Pos, t.End, a.Kinds, rawFontOf);
    }
  }
};

// Tops the batches up before each paragraph is laid out. It returns at once unless this is the
// main document of a report with at least 2048 items, and reads on only when TakeAhead has used up
// a batch.
void TRVLayout::FeedAhead(const TRVDataLayout& aLayout, int anItem) {
  if (&aLayout.Data != &FDoc || !Options.ReportRendering || FDoc.ItemCount() < kAheadMinItems) return;
  if (!FAhead) {
    if (XqvParallelThreads() <= 1) return;
    FAhead = std::make_unique<TShapeAhead>();
  }
  TShapeAhead& A = *FAhead;
  // Reading starts no earlier than the paragraph the layout has reached; anything before it would
  // never be taken.
  A.NextItem = std::max(A.NextItem, anItem);
  const TRVStyle& st = FDoc.Style();
  if (FObjectGlyphAdvance < 0) FObjectGlyphAdvance = QFontMetricsF(ObjectFontBase()).horizontalAdvance(kObjectChar);
  while (A.Batches.size() < kAheadBatches && A.NextItem < FDoc.ItemCount()) {
    auto b = std::make_unique<TShapeAhead::TBatch>();
    b->ObjectAdvance = FObjectGlyphAdvance;
    b->Runs = FAheadPaints;
    // Unfit paragraphs count as read too, so a document full of tables ends the batch after 1024
    // of them and does not hold up the layout by walking to its end.
    for (int read = 0; A.NextItem < FDoc.ItemCount() && int(b->Paras.size()) < kAheadBatch && read < 4 * kAheadBatch;
         ++read) {
      const int first = A.NextItem, last = FDoc.GetLastParaItem(first);
      A.NextItem = last + 1;
      if (!PlainParagraph(FDoc, first, last)) continue;
      TShapeAhead::TPara a;
      a.Item = a.Built = first;
      a.Count = last - first + 1;
      a.First = FDoc.GetItem(first);
      a.Last = FDoc.GetItem(last);
      a.Kinds.reserve(size_t(a.Count));
      for (int i = first; i <= last; ++i) a.Kinds.push_back(PaintKindOf(FDoc.GetItem(i)));
      TRVParaBuilder::Build(*this, FDoc, first, last, aLayout.Width, a.Text);
      TRVParaText& t = a.Text;
      // A paragraph left out here, or as not plain above, is missing from the batch and nothing
      // more: TakeAhead then finds a later item in front and lets LayoutPara do the work.
      if (t.RealEnd >= 0) continue;
      TRVParaBuilder::LineEnv(*this, FDoc, first, last, t, a.Env);
      const TRVParaBox box = TRVParaBuilder::Box(*this, StyleAt(st.ParaStyles, a.First->ParaNo));
      // Assumes that no floats have to be cleared. TakeAhead compares this with the real content
      // top and turns the result down if they differ.
      a.Env.ContentTop = qreal(0) + box.Before + box.PadT;
      a.Env.TextLeft = t.Left + box.PadL;
      a.Env.TextRight = t.Right + box.PadR;
      for (int s : t.FormatStyles)
        if (s >= 0 && !b->Fonts.contains(s)) b->Fonts.insert(s, DescOf(*this, StyleAt(st.TextStyles, s)));
      // The font the layout starts from is needed as well, even when no format names its style;
      // objects and the spaces around them fall back on it.
      const int s0 = DefaultStyleOf(t);
      if (!b->Fonts.contains(s0)) b->Fonts.insert(s0, DescOf(*this, StyleAt(st.TextStyles, s0)));
      // These formats hold fonts made on this thread, so they are emptied before the batch is
      // handed over, and Shape puts the worker's own in their place.
      for (auto& r : t.Formats) r.format = QTextCharFormat();
      b->Paras.push_back(std::move(a));
    }
    // Every paragraph read was unfit; the loop goes on from NextItem, which has moved, so it still
    // ends.
    if (b->Paras.empty()) continue;
    TShapeAhead::TBatch* raw = b.get();
    const int parts = int((b->Paras.size() + kAheadPart - 1) / kAheadPart);
    // Created after the last change to the paragraphs. It keeps a plain pointer to the batch,
    // which stays valid when the owning pointer moves into the queue. One of the threads is left
    // to the layout.
    b->Job = std::make_unique<TXqvParallelJob>(parts, [&A, raw](int k) { A.Shape(*raw, k); },
                                             std::min(kAheadWorkers, XqvParallelThreads() - 1));
    A.Batches.push_back(std::move(b));
  }
}

// Hands over a result shaped ahead, or returns false to have the paragraph laid out here. Entries
// before aFirst are passed over for good and used-up batches dropped; an entry further on is left
// for its turn.
bool TRVLayout::TakeAhead(const TRVDataLayout& aLayout, int aFirst, int aLast, qreal aWidth,
                          TRVParaLayout& aPara) const {
  if (!FAhead || &aLayout.Data != &FDoc) return false;
  auto& batches = FAhead->Batches;
  while (!batches.empty()) {
    TShapeAhead::TBatch& b = *batches.front();
    while (b.Next < b.Paras.size() && b.Paras[b.Next].Item < aFirst) ++b.Next;
    if (b.Next >= b.Paras.size()) {
      batches.pop_front();
      continue;
    }
    TShapeAhead::TPara& a = b.Paras[b.Next];
    if (a.Item != aFirst) return false;
    const int part = int(b.Next / kAheadPart);
    ++b.Next;
    // The entry holds only if what it was made from is unchanged: the number of items, the first
    // and the last one, the width and the content top. Tested before waiting, so a stale entry
    // costs no time; it counts as used either way.
    if (a.Count != aLast - aFirst + 1 || a.First != FDoc.GetItem(aFirst) || a.Last != FDoc.GetItem(aLast) ||
        a.Text.Width != aWidth || a.Env.ContentTop != aPara.ContentTop)
      return false;
    // Only the part with this paragraph has to be ready, such as part 2 for paragraph 35. After
    // that no worker writes to the entry, so its contents can be moved out.
    b.Job->Wait(part);
    ++AheadParagraphs;
    aPara.MarkerText = a.Text.Marker;
    aPara.ItemPos = std::move(a.Text.Pos);
    aPara.ItemEnd = std::move(a.Text.End);
    aPara.Lines = std::move(a.Out.Lines);
    aPara.Objects = std::move(a.Out.Objects);
    for (TRVObjectBox& o : aPara.Objects) o.ItemNo += aFirst - a.Built;
    aPara.FloatBottom = a.Out.FloatBottom;
    aPara.UsedFloats = aPara.UsedFloats || a.Out.UsedFloats;
    aPara.ContentHeight = a.Out.Height;
    aPara.Paint = std::move(a.Paint);
    return true;
  }
  return false;
}

// Works out tops and reaches from aFromPara on with the heights as they are; no paragraph is laid
// out again. The one before it must already be right, because the sums continue from there.
void TRVLayout::Restack(TRVDataLayout& aLayout, int aFromPara) const {
  qreal y = 0, reach = 0;
  if (aFromPara > 0 && aFromPara <= int(aLayout.Paras.size())) {
    const auto& prev = aLayout.Paras[size_t(aFromPara - 1)];
    y = prev->Top + prev->Height;
    reach = prev->Reach;
  }
  for (size_t k = size_t(std::max(0, aFromPara)); k < aLayout.Paras.size(); ++k) {
    TRVParaLayout& p = *aLayout.Paras[k];
    p.Top = y;
    reach = std::max(reach, y + std::max(p.Height, p.FloatBottom));
    p.Reach = reach;
    y += p.Height;
  }
  // A float that hangs below the last paragraph still counts towards the height.
  aLayout.Height = std::max(y, reach);
}

// Follows the effect of a change downwards. The paragraph before aFrom must have its final top,
// height and reach. A paragraph laid out again may bring floats of its own, so the walk continues
// with the new reach.
void TRVLayout::RelayoutFloatsFrom(TRVDataLayout& aLayout, int aFrom) {
  auto& P = aLayout.Paras;
  int k = std::max(0, aFrom);
  qreal y = 0, reach = 0;
  if (k > 0 && k <= int(P.size())) {
    y = P[size_t(k - 1)]->Top + P[size_t(k - 1)]->Height;
    reach = P[size_t(k - 1)]->Reach;
  }
  for (; k < int(P.size()); ++k) {
    TRVFloats floats;
    floats.Top = y;
    if (reach > y + 0.01) CollectFloats(P, k, y, floats);
    // Neither reached by a float now nor narrowed by one before: from here
    // on the paragraphs only move.
    if (floats.Empty() && !P[size_t(k)]->UsedFloats) {
      if (k == std::max(0, aFrom)) return;  // nothing laid out again: the caller stacked already
      break;
    }
    TRVParaLayout& old = *P[size_t(k)];
    // Comes before the new layout is made: its cells register the same data again, and the old
    // paragraph must be out of the map and the live texts before it is replaced below.
    UnregisterPara(old);
    auto fresh = LayoutPara(aLayout, old.FirstItem, old.LastItem, aLayout.Width, floats.Empty() ? nullptr : &floats);
    fresh->Top = y;
    reach = std::max(reach, y + std::max(fresh->Height, fresh->FloatBottom));
    fresh->Reach = reach;
    y += fresh->Height;
    P[size_t(k)] = std::move(fresh);
  }
  Restack(aLayout, k);
}

void TRVLayout::Clear() {
  FAhead.reset();
  FAheadPaints = false;
  FNextRootItem = 0;
  FIncremental = false;
  // The plain pointers go before their owners: both containers refer to paragraphs and layouts
  // that belong to FRoot and FDetached.
  FLiveText.clear();
  FByData.clear();
  FRoot.reset();
  FDetached.clear();
}

// A full layout from nothing. The caches made from styles are emptied first, so this has to follow
// a change of the style sheet or the resolution. List and note numbers are refreshed before any
// measuring, because their texts decide widths.
void TRVLayout::Format(qreal aWidth) {
  TShapeScope scope(*this);
  Clear();
  FFontCache.clear();
  FPaintFonts.reset();
  FFormatCache.clear();
  FMetricsCache.clear();
  FObjectFormats.clear();
  FMarkerSizes.clear();
  FDoc.UpdateListMarkers();
  NumberNotes();
  FRoot = FormatData(FDoc, nullptr, std::max<qreal>(1, aWidth));
}

void TRVLayout::NumberNotes() {
  FDoc.UpdateNoteNumbers();
  if (!Options.ReportRendering || !FDoc.Style().FootnotePageReset) return;
  // Where numbering restarts on each page every footnote begins as 1. ObjectSize reports these as
  // hooked, so RelayoutHooked measures them again when the page's real numbers are set.
  for (TRVNoteItemInfo* n : FDoc.GetNotes())
    if (n->StyleNo == rvsFootnote) n->Counter = 1;
}

// Prepares an empty root and lays out nothing yet. ExtendRoot then adds paragraphs as they are
// needed, and ReleaseRootAbove with TakeReleasedRootItems lets go of those done with, so a long
// report need not be held whole.
void TRVLayout::FormatIncrementally(qreal aWidth) {
  Clear();
  FFontCache.clear();
  FPaintFonts.reset();
  FFormatCache.clear();
  FDoc.UpdateListMarkers();
  NumberNotes();
  FRoot = std::make_unique<TRVDataLayout>(FDoc, nullptr);
  FRoot->Width = std::max<qreal>(1, aWidth);
  Register(*FRoot);
  FIncremental = true;
}

// Adds whole paragraphs until the layout reaches aToY or the document ends, so the last may go
// past aToY. True when at least one was added.
bool TRVLayout::ExtendRoot(qreal aToY) {
  if (!FRoot || !FIncremental) return false;
  auto& P = FRoot->Paras;
  bool any = false;
  while (FNextRootItem < FDoc.ItemCount() && FRoot->Height < aToY) {
    const int first = FNextRootItem, last = FDoc.GetLastParaItem(first);
    const qreal top = P.empty() ? 0 : P.back()->Top + P.back()->Height;
    // Gathered apart, because P itself is handed in as the paragraphs above.
    std::vector<std::unique_ptr<TRVParaLayout>> fresh;
    LayoutParagraphs(*FRoot, first, last, top, P, int(P.size()), fresh);
    for (auto& p : fresh) {
      FRoot->HasSizeHooks = FRoot->HasSizeHooks || p->HasSizeHooks;
      P.push_back(std::move(p));
    }
    if (!P.empty()) FRoot->Height = std::max(P.back()->Top + P.back()->Height, P.back()->Reach);
    FNextRootItem = last + 1;
    any = true;
  }
  return any;
}

// Returns how many paragraphs were dropped. Their items stay in the document until
// TakeReleasedRootItems takes them.
int TRVLayout::ReleaseRootAbove(qreal aY, int aAtLeast) {
  if (!FRoot) return 0;
  auto& P = FRoot->Paras;
  // Reach grows with the index: the paragraphs up to the last whose reach
  // ends above aY are wholly above it.
  auto end = std::upper_bound(P.begin(), P.end(), aY + 0.01,
                              [](qreal y, const std::unique_ptr<TRVParaLayout>& p) { return y < p->Reach; });
  // The last of them stays: the paragraphs after it are stacked, and laid
  // out again, from where it ends.
  if (end != P.begin()) --end;
  // With reaches of 100, 220 and 300 and aY at 250, two paragraphs lie above; the second stays for
  // the stacking, so one is released.
  const int n = int(end - P.begin());
  // Fewer than aAtLeast wait for a later call, since each removal moves the rest of the vector.
  if (n <= 0 || n < aAtLeast) return 0;
  for (auto it = P.begin(); it != end; ++it) UnregisterPara(**it);
  P.erase(P.begin(), end);
  return n;
}

// Every item number a laid-out paragraph keeps moves with its items: a
// picture drawn by a stale number would be another item's.
void TRVLayout::ShiftItems(TRVParaLayout& aPara, int aDelta) {
  aPara.FirstItem += aDelta;
  aPara.LastItem += aDelta;
  // Cells of a table are left alone: they number their items within their own data, which does not
  // move.
  for (TRVObjectBox& o : aPara.Objects) o.ItemNo += aDelta;
  for (TRVHookedSize& h : aPara.Hooked) h.ItemNo += aDelta;
}

// Hands the items of released paragraphs over to the caller and renumbers everything that remains.
// To be used after ReleaseRootAbove, and only while formatting incrementally.
TRVItemList TRVLayout::TakeReleasedRootItems() {
  if (!FRoot || !FIncremental) return {};
  auto& P = FRoot->Paras;
  // Everything before the first paragraph kept belongs to no layout any more. If that paragraph
  // starts at item 120, items 0 to 119 go and it becomes item 0.
  const int n = P.empty() ? FNextRootItem : P.front()->FirstItem;
  if (n <= 0) return {};
  // Whole paragraphs go: nothing of the ones kept needs repairing.
  TRVItemList taken = FDoc.TakeItems(0, n, false);
  for (auto& p : P) ShiftItems(*p, -n);
  FNextRootItem -= n;
  // Entries read ahead hold item numbers too. Workers may be running, but they use Built and not
  // Item, so this can be changed without waiting for them.
  if (FAhead) {
    FAhead->NextItem -= n;
    for (auto& b : FAhead->Batches)
      for (auto& a : b->Paras) a.Item -= n;
  }
  return taken;
}

// Lays out data beside the root, with coordinates that start at zero. The result belongs to this
// layout and lasts until Clear; LayoutOf finds it by its data.
const TRVDataLayout* TRVLayout::FormatDetached(TCustomRVData& aData, qreal aWidth) {
  TShapeScope scope(*this);
  FDetached.push_back(FormatData(aData, nullptr, std::max<qreal>(1, aWidth)));
  return FDetached.back().get();
}

// Asks the hooked items of a paragraph again (what they show is refreshed by
// the asking); when every one answers the size it had, laying the paragraph
// out again would give the same lines, so it is kept.
bool TRVLayout::HookedSizesUnchanged(TRVDataLayout& aLayout, const TRVParaLayout& aPara) const {
  // Tables and other full-width items keep no list of answers, so they count as changed and are
  // laid out again.
  if (aPara.Table || aPara.IsFullWidth() || aPara.Hooked.empty()) return false;
  bool same = true;
  for (const TRVHookedSize& h : aPara.Hooked) {
    qreal desc = 0;
    bool hooked = false;
    QSizeF sz = ObjectSize(aLayout.Data, h.ItemNo, h.Available, desc, &hooked);
    // There is deliberately no early exit: every item has to be asked, since the asking refreshes
    // what it shows.
    if (!hooked || sz.width() != h.W || sz.height() != h.H || desc != h.Desc) same = false;
  }
  return same;
}

// Measures again the paragraphs with size hooks whose top lies from aFrom up to aTo. True means
// that heights or floats changed, so places below may have moved.
bool TRVLayout::RelayoutHooked(qreal aFrom, qreal aTo) {
  if (!FRoot) return false;
  TShapeScope scope(*this);
  auto& P = FRoot->Paras;
  bool moved = false;
  for (int k = std::max(0, FRoot->ParaAtY(aFrom)); k < int(P.size()) && P[size_t(k)]->Top < aTo; ++k) {
    TRVParaLayout& old = *P[size_t(k)];
    // A paragraph that began above aFrom is left as it is.
    if (!old.HasSizeHooks || old.Top < aFrom) continue;
    qreal top = old.Top, height = old.Height;
    TRVFloats floats;
    floats.Top = top;
    CollectFloats(P, k, top, floats);
    if (floats.Empty() && old.FloatBottom <= 0 && HookedSizesUnchanged(*FRoot, old)) continue;
    UnregisterPara(old);
    bool hadFloats = old.FloatBottom > 0;
    auto fresh = LayoutPara(*FRoot, old.FirstItem, old.LastItem, FRoot->Width, floats.Empty() ? nullptr : &floats);
    fresh->Top = top;
    // Holds when the height stays the same and no floats are involved; in the other cases Restack
    // below works it out anew.
    fresh->Reach = old.Reach;
    P[size_t(k)] = std::move(fresh);
    if (std::abs(P[size_t(k)]->Height - height) > 1e-6 || hadFloats || P[size_t(k)]->FloatBottom > 0) {
      Restack(*FRoot, k);
      RelayoutFloatsFrom(*FRoot, k + 1);
      moved = true;
    }
  }
  return moved;
}

qreal TRVLayout::Width() const { return FRoot ? FRoot->Width : 0; }
qreal TRVLayout::Height() const { return FRoot ? FRoot->Height : 0; }

const TRVDataLayout* TRVLayout::LayoutOf(const TCustomRVData& aData) const { return FByData.value(&aData, nullptr); }

// To be called when the document already holds the new items while the paragraphs still carry the
// old numbers: aOldCount items from aFirst have become aNewCount. delta leads from one numbering
// to the other.
void TRVLayout::ItemsChanged(TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount) {
  FAhead.reset();
  if (!FRoot) return;
  TShapeScope scope(*this);
  TRVDataLayout* dl = FByData.value(&aData, nullptr);
  if (!dl) return;
  if (dl->Parent) {
    // A nested document: its table is laid out again as a whole.
    TCustomRVData* parent = aData.GetParentData();
    // The change climbs from the cell to the table item that holds it, which counts as one item
    // replaced by itself, and so on up to data without a parent.
    int ti = parent ? parent->FindItem(aData.GetParentItem()) : -1;
    if (ti >= 0) ItemsChanged(*parent, ti, 1, 1);
    return;
  }
  // Fonts stay cached: an edit adds styles at the end and never changes
  // one in place (a change of the style sheet is followed by Format).
  int delta = aNewCount - aOldCount;
  int n = aData.ItemCount();
  auto& P = dl->Paras;
  // Without old paragraphs or without items there is nothing to match up, so whatever is there is
  // laid out from the start.
  if (P.empty() || n == 0) {
    for (auto& p : P) UnregisterPara(*p);
    P.clear();
    static const std::vector<std::unique_ptr<TRVParaLayout>> kNone;
    if (n > 0) LayoutParagraphs(*dl, 0, n - 1, 0, kNone, 0, P);
    Restack(*dl, 0);
    return;
  }
  // Old paragraphs that the change touches; neighbours join in below when
  // the change merged them with the changed ones.
  int pa = 0;
  {
    auto it = std::lower_bound(P.begin(), P.end(), aFirst,
                               [](const std::unique_ptr<TRVParaLayout>& p, int v) { return p->LastItem < v; });
    // An insertion behind the last item finds no paragraph and takes the last one, which the new
    // items may have joined.
    pa = std::min(int(it - P.begin()), int(P.size()) - 1);
  }
  int oldEnd = aFirst + aOldCount;  // first old item after the range
  int pb = pa;
  while (pb + 1 < int(P.size()) && P[size_t(pb + 1)]->FirstItem < oldEnd) ++pb;
  int newFirst = std::min(P[size_t(pa)]->FirstItem, std::max(0, aFirst));
  newFirst = std::clamp(newFirst, 0, n - 1);
  while (newFirst > 0 && !aData.IsParaStart(newFirst)) --newFirst;
  // Paragraphs 0 to 2, 3 to 5 and 6 to 8 with one item inserted at 4: delta is 1, the paragraph in
  // the middle is laid out again as 3 to 6, and the last one only moves to 7 to 9.
  int newLast = std::max(P[size_t(pb)]->LastItem + delta, aFirst + aNewCount - 1);
  newLast = std::clamp(newLast, newFirst, n - 1);
  while (newLast + 1 < n && !aData.IsParaStart(newLast + 1)) ++newLast;
  while (pb + 1 < int(P.size()) && P[size_t(pb + 1)]->FirstItem + delta <= newLast) ++pb;
  if (newFirst < P[size_t(pa)]->FirstItem) {
    while (pa > 0 && P[size_t(pa)]->FirstItem > newFirst) --pa;
  }
  qreal oldHeight = 0;
  bool floats = false;
  QStringList oldMarkers, newMarkers;
  for (int k = pa; k <= pb; ++k) {
    oldHeight += P[size_t(k)]->Height;
    floats = floats || P[size_t(k)]->FloatBottom > 0;
    if (!P[size_t(k)]->MarkerKey.isEmpty()) oldMarkers << P[size_t(k)]->MarkerKey;
    UnregisterPara(*P[size_t(k)]);
  }
  std::vector<std::unique_ptr<TRVParaLayout>> fresh;
  {
    // What has just been edited is about to be drawn, so its shaped text is kept. The guard resets
    // the flag even if the layout is left by an exception.
    FKeepShapedText = true;
    const auto kept = qScopeGuard([this] { FKeepShapedText = false; });
    LayoutParagraphs(*dl, newFirst, newLast, P[size_t(pa)]->Top, P, pa, fresh);
  }
  qreal newHeight = 0;
  for (auto& p : fresh) {
    newHeight += p->Height;
    floats = floats || p->FloatBottom > 0;
    if (!p->MarkerKey.isEmpty()) newMarkers << p->MarkerKey;
  }
  // Has to happen before the vector is changed, while pb still points into the old list.
  if (delta != 0)
    for (size_t k = size_t(pb + 1); k < P.size(); ++k) ShiftItems(*P[k], delta);
  int count = int(fresh.size());
  if (count == pb - pa + 1) {
    // As many paragraphs as before (typing): replaced in place, so the
    // paragraphs after them are not moved twice through the vector.
    std::move(fresh.begin(), fresh.end(), P.begin() + pa);
  } else {
    P.erase(P.begin() + pa, P.begin() + pb + 1);
    P.insert(P.begin() + pa, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  }
  // Tops move only when the height changed (or floats came or went).
  if (std::abs(newHeight - oldHeight) > 1e-6 || floats) Restack(*dl, pa);
  else {
    // The total height is the same, but the new paragraphs may share it out differently, so their
    // own tops are set; the ones below keep theirs.
    qreal y = pa > 0 ? P[size_t(pa - 1)]->Top + P[size_t(pa - 1)]->Height : 0;
    qreal reach = pa > 0 ? P[size_t(pa - 1)]->Reach : 0;
    for (int k = pa; k < pa + count; ++k) {
      P[size_t(k)]->Top = y;
      reach = std::max(reach, y + P[size_t(k)]->Height);
      P[size_t(k)]->Reach = reach;
      y += P[size_t(k)]->Height;
    }
  }
  // Paragraphs below that floats reach into (or reached into) follow.
  RelayoutFloatsFrom(*dl, pa + count);
  // Numbering may have changed with a list paragraph.
  // Numbering changes only when markers came, went or changed their list,
  // level or start; typing in a list paragraph leaves it alone.
  bool lists = oldMarkers != newMarkers;
  if (lists) {
    // This rewrites the marker texts in the items. A paragraph whose item now differs from the
    // text it was laid out with is done again: when the second entry of a list goes, the former
    // third is found this way.
    aData.UpdateListMarkers();
    bool moved = false;
    for (size_t k = 0; k < P.size(); ++k) {
      auto& p = P[k];
      if (p->MarkerText.isNull() || aData.GetItemStyle(p->FirstItem) != rvsListMarker) continue;
      if (static_cast<TRVMarkerItemInfo*>(aData.GetItem(p->FirstItem))->MarkerText == p->MarkerText) continue;
      UnregisterPara(*p);
      qreal top = p->Top, h = p->Height;
      p = LayoutPara(*dl, p->FirstItem, p->LastItem, dl->Width);
      p->Top = top;
      moved = moved || p->Height != h;
    }
    if (moved) Restack(*dl, 0);
  }
}

// ------------------------------------------------------------ text on demand

const QTextLayout& TRVLayout::EnsureText(const TRVDataLayout& aLayout, const TRVParaLayout& aPara) const {
  // The shaped text is only a cache and may be missing at any time, so readers come through here.
  // The reference lasts until the text is dropped again; it should not be kept while other
  // paragraphs are being shaped.
  if (!aPara.Text) {
    // The shaped text again, broken and placed as the paragraph's lines were.
    TRVParaText t;
    TRVParaBuilder::Build(*this, aLayout.Data, aPara.FirstItem, aPara.LastItem, aPara.Width, t);
    auto tl = MakeTextLayout(t, t.Opt);
    tl->beginLayout();
    for (const TRVLineBox& b : aPara.Lines) {
      QTextLine line = tl->createLine();
      if (!line.isValid()) break;
      // The stored width brings back the same breaks without knowing the floats that narrowed the
      // line, and the stored x already contains the last line's alignment.
      line.setLineWidth(b.LayoutWidth);
      line.setPosition(QPointF(b.PosX, b.Baseline - line.ascent()));
    }
    tl->endLayout();
    aPara.Text = std::move(tl);
    FLiveText.push_back(&aPara);
    if (FLiveText.size() > kLiveTextLimit) {
      const TRVParaLayout* old = FLiveText.front();
      FLiveText.erase(FLiveText.begin());
      if (old != &aPara) old->Text.reset();
    }
  }
  return *aPara.Text;
}

// The early return counts on a rule kept throughout: a paragraph is in FLiveText exactly while it
// has shaped text.
void TRVLayout::ReleaseText(const TRVParaLayout& aPara) const {
  if (!aPara.Text) return;
  aPara.Text.reset();
  FLiveText.erase(std::remove(FLiveText.begin(), FLiveText.end(), &aPara), FLiveText.end());
}

// ------------------------------------------------------------ positions

int TRVLayout::PosOf(const TRVParaLayout& aPara, const TCustomRVData& aData, int aItemNo, int aOffs) const {
  // Turns an item's offset into a position in the paragraph's string. Offsets in text count from
  // 1: for text at 10 to 15, offset 1 is 10 and offset 6 is 15. A tab or object has 0 for before
  // and 1 for after; an object's places lie around its glyph, past the leading zero-width space.
  int j = std::clamp(aItemNo - aPara.FirstItem, 0, int(aPara.ItemPos.size()) - 1);
  int pos = aPara.ItemPos[size_t(j)], end = aPara.ItemEnd[size_t(j)];
  const TCustomRVItemInfo* it = aData.GetItem(aPara.FirstItem + j);
  if (it->IsText()) return std::clamp(pos + aOffs - 1, pos, end);
  if (it->StyleNo == rvsTab) return aOffs <= 0 ? pos : end;
  return aOffs <= 0 ? pos + 1 : pos + 2;
}

// The way back from PosOf. Where two items meet both contain the position: aPreferNext takes the
// later one, otherwise the earlier wins. The place of a line separator goes to the item before it.
void TRVLayout::PositionFromPos(const TRVParaLayout& aPara, const TCustomRVData& aData, int aPos, bool aPreferNext,
                                int& aItemNo, int& aOffs) const {
  int n = int(aPara.ItemPos.size());
  int j = 0;
  for (int k = 0; k < n; ++k) {
    if (aPara.ItemPos[size_t(k)] <= aPos && aPos <= aPara.ItemEnd[size_t(k)]) {
      j = k;
      if (!aPreferNext) break;
    } else if (aPara.ItemPos[size_t(k)] > aPos) {
      break;
    } else {
      j = k;
    }
  }
  int pos = aPara.ItemPos[size_t(j)], end = aPara.ItemEnd[size_t(j)];
  aItemNo = aPara.FirstItem + j;
  const TCustomRVItemInfo* it = aData.GetItem(aItemNo);
  aPos = std::clamp(aPos, pos, end);
  // Text offsets start at 1 again. An object counts as passed only from behind its glyph on; its
  // leading space and the place before the glyph are still before it.
  if (it->IsText()) aOffs = aPos - pos + 1;
  else if (it->StyleNo == rvsTab) aOffs = aPos > pos ? 1 : 0;
  else aOffs = aPos >= pos + 2 ? 1 : 0;
}

int TRVLayout::LineOfPos(const TRVParaLayout& aPara, int aPos, bool) const {
  int nl = int(aPara.Lines.size());
  for (int k = 0; k < nl; ++k) {
    const TRVLineBox& b = aPara.Lines[size_t(k)];
    if (aPos < b.Start + b.Length || k + 1 == nl) return k;
  }
  return std::max(0, nl - 1);
}

// One pixel wide and as high as the line, in the coordinates of the outermost layout. An empty
// rectangle means that the data or the item is not laid out. Beside a table the caret is as high
// as the whole table.
QRectF TRVLayout::CaretRect(const TCustomRVData& aData, int aItemNo, int aOffs) const {
  const TRVDataLayout* dl = LayoutOf(aData);
  if (!dl) return {};
  int pi = dl->ParaOfItem(aItemNo);
  if (pi < 0) return {};
  const TRVParaLayout& p = *dl->Paras[size_t(pi)];
  QPointF o = dl->Origin() + QPointF(0, p.Top);
  if (p.IsFullWidth()) {
    qreal w = p.Table ? p.Table->Width : p.Width - p.TableLeft;
    qreal x = aOffs <= 0 ? p.TableLeft : p.TableLeft + w;
    return QRectF(o.x() + x, o.y() + p.ContentTop, 1, p.ContentHeight);
  }
  const QTextLayout& tl = EnsureText(*dl, p);
  int pos = PosOf(p, aData, aItemNo, aOffs);
  int k = LineOfPos(p, pos, false);
  const TRVLineBox& b = p.Lines[size_t(k)];
  qreal x = LineOf(tl, k).cursorToX(pos);
  return QRectF(o.x() + x, o.y() + b.Top, 1, b.Height);
}

// The same vertical extent as CaretRect, but from the line boxes alone, so no text has to be
// shaped for it.
bool TRVLayout::CaretLine(const TCustomRVData& aData, int aItemNo, int aOffs, qreal& aTop, qreal& aHeight) const {
  const TRVDataLayout* dl = LayoutOf(aData);
  if (!dl) return false;
  const int pi = dl->ParaOfItem(aItemNo);
  if (pi < 0) return false;
  const TRVParaLayout& p = *dl->Paras[size_t(pi)];
  const qreal top = dl->Origin().y() + p.Top;
  if (p.IsFullWidth()) {
    aTop = top + p.ContentTop;
    aHeight = p.ContentHeight;
    return true;
  }
  if (p.Lines.empty()) return false;
  const TRVLineBox& b = p.Lines[size_t(LineOfPos(p, PosOf(p, aData, aItemNo, aOffs), false))];
  aTop = top + b.Top;
  aHeight = b.Height;
  return true;
}

QRectF TRVLayout::GetItemCoords(const TCustomRVData& aData, int aItemNo) const {
  const TRVDataLayout* dl = LayoutOf(aData);
  if (!dl) return {};
  int pi = dl->ParaOfItem(aItemNo);
  if (pi < 0) return {};
  const TRVParaLayout& p = *dl->Paras[size_t(pi)];
  QPointF o = dl->Origin() + QPointF(0, p.Top);
  if (p.IsFullWidth()) {
    qreal w = p.Table ? p.Table->Width : p.Width - p.TableLeft;
    return QRectF(o.x() + p.TableLeft, o.y() + p.ContentTop, w, p.ContentHeight);
  }
  // Objects have their boxes stored, floats included, so no shaping is needed for them.
  for (const auto& ob : p.Objects)
    if (ob.ItemNo == aItemNo) return ob.Rect.translated(o);
  const QTextLayout& tl = EnsureText(*dl, p);
  int j = aItemNo - p.FirstItem;
  int pos = p.ItemPos[size_t(j)], end = p.ItemEnd[size_t(j)];
  int k = LineOfPos(p, pos, false);
  const TRVLineBox& b = p.Lines[size_t(k)];
  QTextLine line = LineOf(tl, k);
  // Covers only the item's part on the line where it starts: for text that wraps over three lines
  // the result is its box on the first.
  int e = std::min(end, b.Start + b.Length);
  qreal xa = line.cursorToX(pos), xb = line.cursorToX(e);
  return QRectF(o.x() + std::min(xa, xb), o.y() + b.Top, std::abs(xb - xa), b.Height);
}

QRectF TRVLayout::RangeRect(const TCustomRVData& aData, int aStartItem, int aStartOffs, int aEndItem,
                            int aEndOffs) const {
  QRectF a = CaretRect(aData, aStartItem, aStartOffs), b = CaretRect(aData, aEndItem, aEndOffs);
  QRectF r = a.united(b);
  // Lines between the two ends show whole.
  const TRVDataLayout* dl = LayoutOf(aData);
  // Different tops mean that the ends stand on different lines, and a single rectangle must then
  // take in the full width of the data.
  if (dl && a.top() != b.top()) r.setLeft(std::min(r.left(), dl->Origin().x()));
  if (dl && a.top() != b.top()) r.setRight(std::max(r.right(), dl->Origin().x() + dl->Width));
  return r;
}

std::vector<QRectF> TRVLayout::LineRects(const TCustomRVData& aData, int aParaIndex) const {
  std::vector<QRectF> out;
  const TRVDataLayout* dl = LayoutOf(aData);
  if (!dl || aParaIndex < 0 || aParaIndex >= int(dl->Paras.size())) return out;
  const TRVParaLayout& p = *dl->Paras[size_t(aParaIndex)];
  QPointF o = dl->Origin() + QPointF(0, p.Top);
  if (p.IsFullWidth()) return out;
  const QTextLayout& tl = EnsureText(*dl, p);
  for (size_t k = 0; k < p.Lines.size(); ++k) {
    QTextLine line = LineOf(tl, int(k));
    const TRVLineBox& b = p.Lines[k];
    // The glyphs' extent: alignment and justification included.
    qreal xa = line.cursorToX(b.Start), xb = line.cursorToX(b.Start + b.Length);
    // Trailing blanks and the line separator are cut off, so the box ends with the last visible
    // character: "abc " is measured to 3, not 4.
    int endPos = b.Start + b.Length;
    const QString text = tl.text();
    while (endPos > b.Start && (text.at(endPos - 1).isSpace() || text.at(endPos - 1) == kLineSep)) --endPos;
    xb = line.cursorToX(endPos);
    out.push_back(QRectF(o.x() + std::min(xa, xb), o.y() + b.Top, std::abs(xb - xa), b.Height));
  }
  return out;
}

bool TRVLayout::TableBorderAt(const QPointF& aPoint, qreal aTolerance, TRVTableBorderHit& aHit) const {
  return FRoot && TableBorderIn(*FRoot, aPoint, aTolerance, aHit);
}

// Finds the column or row edge near the point, in this layout's tables or those nested in their
// cells. Only tables whose options allow sizing in that direction give a hit.
bool TRVLayout::TableBorderIn(const TRVDataLayout& aLayout, const QPointF& aPoint, qreal aTolerance,
                              TRVTableBorderHit& aHit) const {
  const QPointF origin = aLayout.Origin();
  // Starts one tolerance higher, so that a table ending just above the point is still tried.
  const int first = aLayout.ParaAtY(aPoint.y() - origin.y() - aTolerance);
  if (first < 0) return false;
  for (int k = first; k < int(aLayout.Paras.size()); ++k) {
    const TRVParaLayout& p = *aLayout.Paras[size_t(k)];
    if (origin.y() + p.Top > aPoint.y() + aTolerance) break;
    if (!p.Table) continue;
    const TRVTableLayout& T = *p.Table;
    const QPointF to = origin + QPointF(p.TableLeft, p.Top + p.ContentTop);
    const QRectF rect(to, QSizeF(T.Width, T.Height));
    if (!rect.adjusted(-aTolerance, -aTolerance, aTolerance, aTolerance).contains(aPoint)) continue;
    // A table inside a cell under the point comes first.
    for (const auto& c : T.Cells)
      if (c.Layout && c.Rect.translated(to).contains(aPoint) && TableBorderIn(*c.Layout, aPoint, aTolerance, aHit))
        return true;
    auto* table = dynamic_cast<TRVTableItemInfo*>(aLayout.Data.GetItem(p.FirstItem));
    if (!table) continue;
    const qreal chs = Px(table->CellHSpacing), cvs = Px(table->CellVSpacing);
    // Index is the column to the left of the edge or the row above it. The sizes are copied as
    // laid out, so the caller need not keep the layout. Returns true only to shorten the calls.
    const auto found = [&](bool aColumn, int anIndex, qreal aPosition) {
      aHit.Data = &aLayout.Data;
      aHit.ItemNo = p.FirstItem;
      aHit.Column = aColumn;
      aHit.Index = anIndex;
      aHit.Position = aPosition;
      aHit.TableRect = rect;
      aHit.Sizes = aColumn ? T.ColW : T.RowH;
      return true;
    };
    if (table->Options & rvtoColSizing)
      for (int c = 0; c < int(T.ColW.size()); ++c) {
        const bool last = c + 1 == int(T.ColW.size());
        // Between two columns the edge lies in the middle of the gap, and the tolerance grows by
        // half the gap so that all of it counts: a gap of 6 and a tolerance of 3 accept 6 pixels
        // to either side. The last column has no gap behind it. Rows follow the same rule.
        const qreal x = to.x() + T.ColX[size_t(c)] + T.ColW[size_t(c)] + (last ? 0 : chs / 2);
        if (std::abs(aPoint.x() - x) <= aTolerance + (last ? 0 : chs / 2) && aPoint.y() >= rect.top() &&
            aPoint.y() <= rect.bottom())
          return found(true, c, x);
      }
    if (table->Options & rvtoRowSizing)
      for (int r = 0; r < int(T.RowH.size()); ++r) {
        const bool last = r + 1 == int(T.RowH.size());
        const qreal y = to.y() + T.RowY[size_t(r)] + T.RowH[size_t(r)] + (last ? 0 : cvs / 2);
        if (std::abs(aPoint.y() - y) <= aTolerance + (last ? 0 : cvs / 2) && aPoint.x() >= rect.left() &&
            aPoint.x() <= rect.right())
          return found(false, r, y);
      }
  }
  return false;
}

// Finds the item and offset at a point given in this layout's own coordinates, going down into
// cells. The loose search settles for something near the point; the strict one gives false unless
// the point is on a line's text or an object.
bool TRVLayout::HitData(const TRVDataLayout& aLayout, const QPointF& aLocal, TCustomRVData*& aData, int& aItemNo,
                        int& aOffs, bool aStrict) const {
  int pi = aLayout.ParaAtY(aLocal.y());
  if (pi < 0) {
    if (aStrict || aLayout.Data.ItemCount() == 0) return false;
    aData = &aLayout.Data;
    aItemNo = 0;
    aOffs = aLayout.Data.GetOffsBeforeItem(0);
    return true;
  }
  const TRVParaLayout& p = *aLayout.Paras[size_t(pi)];
  QPointF lp = aLocal - QPointF(0, p.Top);
  if (aStrict && (lp.y() < 0 || lp.y() > p.Height)) return false;
  if (p.IsFullWidth()) {
    if (p.Table) {
      QPointF tp = lp - QPointF(p.TableLeft, p.ContentTop);
      const TRVTableLayout::TCell* best = nullptr;
      qreal bestD = 1e18;
      for (const auto& c : p.Table->Cells) {
        qreal dx = tp.x() < c.Rect.left() ? c.Rect.left() - tp.x() : tp.x() > c.Rect.right() ? tp.x() - c.Rect.right() : 0;
        qreal dy = tp.y() < c.Rect.top() ? c.Rect.top() - tp.y() : tp.y() > c.Rect.bottom() ? tp.y() - c.Rect.bottom() : 0;
        // Squared distance to the cell, 0 inside it. A point in a gap goes to the nearest cell,
        // the first one on a tie.
        qreal dd = dx * dx + dy * dy;
        if (dd < bestD) { bestD = dd; best = &c; }
      }
      // To the left or right of the table the loose search means the table item itself, before or
      // after it, and not a cell.
      bool inside = tp.x() >= 0 && tp.x() <= p.Table->Width;
      if (best && best->Layout && best->Layout->Data.ItemCount() > 0 && (inside || aStrict)) {
        if (aStrict && bestD > 0) return false;
        // The point and the offset both count from the paragraph's top, so their difference is in
        // the cell's own coordinates.
        return HitData(*best->Layout, lp - best->Layout->OffsetInPara, aData, aItemNo, aOffs, aStrict);
      }
      if (aStrict) return false;
    }
    aData = &aLayout.Data;
    aItemNo = p.FirstItem;
    qreal w = p.Table ? p.Table->Width : p.Width - p.TableLeft;
    aOffs = lp.x() < p.TableLeft + w / 2 ? 0 : 1;
    return true;
  }
  int k = 0;
  for (; k + 1 < int(p.Lines.size()); ++k)
    if (lp.y() < p.Lines[size_t(k)].Top + p.Lines[size_t(k)].Height) break;
  const TRVLineBox& b = p.Lines[size_t(k)];
  if (aStrict) {
    if (lp.y() < b.Top || lp.y() > b.Top + b.Height) return false;
  }
  const QTextLayout& tl = EnsureText(aLayout, p);
  QTextLine line = LineOf(tl, k);
  int pos = line.xToCursor(lp.x(), QTextLine::CursorBetweenCharacters);
  aData = &aLayout.Data;
  if (aStrict) {
    // Objects are tested by their boxes first, because a float has no width in the text and the
    // cursor search cannot find it.
    for (const auto& ob : p.Objects)
      if (ob.Rect.contains(lp)) {
        aItemNo = ob.ItemNo;
        aOffs = lp.x() < ob.Rect.center().x() ? 0 : 1;
        return true;
      }
    qreal xa = line.cursorToX(b.Start), xb = line.cursorToX(b.Start + b.Length);
    if (lp.x() < std::min(xa, xb) || lp.x() > std::max(xa, xb)) return false;
  }
  PositionFromPos(p, aLayout.Data, pos, false, aItemNo, aOffs);
  return true;
}

// On false the outputs are not to be used: a strict search may have set the data before it failed.
bool TRVLayout::GetItemAt(const QPointF& aPoint, TCustomRVData*& aData, int& aItemNo, int& aOffs, bool aStrict) const {
  aData = nullptr;
  aItemNo = -1;
  aOffs = 0;
  if (!FRoot) return false;
  return HitData(*FRoot, aPoint, aData, aItemNo, aOffs, aStrict);
}

// Moves by aDelta lines, 1 or -1, staying near aX. Past the first or last line it enters the
// neighbouring paragraph at the near end, and at the ends of the data it gives false. Since aX is
// passed in, the caller can hold the starting x while crossing short lines.
bool TRVLayout::PositionOnNextLine(const TCustomRVData& aData, int aItemNo, int aOffs, int aDelta, qreal aX,
                                   int& aNewItem, int& aNewOffs) const {
  const TRVDataLayout* dl = LayoutOf(aData);
  if (!dl) return false;
  int pi = dl->ParaOfItem(aItemNo);
  if (pi < 0) return false;
  int k = 0;
  const TRVParaLayout* p = dl->Paras[size_t(pi)].get();
  if (!p->IsFullWidth()) {
    EnsureText(*dl, *p);
    k = LineOfPos(*p, PosOf(*p, aData, aItemNo, aOffs), false);
  }
  k += aDelta;
  if (p->IsFullWidth() || k < 0 || k >= int(p->Lines.size())) {
    pi += aDelta;
    if (pi < 0 || pi >= int(dl->Paras.size())) return false;
    p = dl->Paras[size_t(pi)].get();
    k = aDelta > 0 ? 0 : int(p->Lines.size()) - 1;
  }
  QPointF o = dl->Origin();
  if (p->IsFullWidth()) {
    aNewItem = p->FirstItem;
    qreal w = p->Table ? p->Table->Width : p->Width - p->TableLeft;
    aNewOffs = aX - o.x() < p->TableLeft + w / 2 ? 0 : 1;
    return true;
  }
  const QTextLayout& tl = EnsureText(*dl, *p);
  QTextLine line = LineOf(tl, k);
  int pos = line.xToCursor(aX - o.x(), QTextLine::CursorBetweenCharacters);
  const TRVLineBox& b = p->Lines[size_t(k)];
  // The end of a wrapped line is also the start of the next, where LineOfPos would put it. One
  // position back keeps the caret on the line asked for.
  if (k + 1 < int(p->Lines.size()) && pos >= b.Start + b.Length) pos = b.Start + b.Length - 1;
  PositionFromPos(*p, aData, pos, false, aNewItem, aNewOffs);
  return true;
}

void TRVLayout::LineBounds(const TCustomRVData& aData, int aItemNo, int aOffs, bool aEnd, int& aNewItem,
                           int& aNewOffs) const {
  aNewItem = aItemNo;
  aNewOffs = aOffs;
  const TRVDataLayout* dl = LayoutOf(aData);
  if (!dl) return;
  int pi = dl->ParaOfItem(aItemNo);
  if (pi < 0) return;
  const TRVParaLayout& p = *dl->Paras[size_t(pi)];
  if (p.IsFullWidth()) {
    aNewOffs = aEnd ? 1 : 0;
    return;
  }
  const QTextLayout& tl = EnsureText(*dl, p);
  int k = LineOfPos(p, PosOf(p, aData, aItemNo, aOffs), false);
  const TRVLineBox& b = p.Lines[size_t(k)];
  if (!aEnd) {
    // Prefers the later item, so that where two items meet the caret goes to the one that begins
    // the line.
    PositionFromPos(p, aData, b.Start, true, aNewItem, aNewOffs);
    return;
  }
  int e = b.Start + b.Length;
  const QString text = tl.text();
  // A wrapped line ends in the blank or separator it was broken at. Stopping before that keeps the
  // caret on this line; the paragraph's last line goes to its true end.
  if (k + 1 < int(p.Lines.size()) && e > b.Start && (text.at(e - 1).isSpace() || text.at(e - 1) == kLineSep)) --e;
  PositionFromPos(p, aData, e, false, aNewItem, aNewOffs);
}

// ------------------------------------------------------------ marks

void TRVLayout::CollectMarks(const TRVDataLayout& aLayout, qreal aTop, qreal aBottom,
                             std::vector<TRVLayoutMark>& aOut) const {
  CollectMarksAt(aLayout, QPointF(0, 0), aTop, aBottom, aOut);
}

// Collects checkpoints and jump items whose top lies in the band, going down into cells. aOrigin
// is the layout's place in the root and is carried along, so the boxes come out in root
// coordinates.
void TRVLayout::CollectMarksAt(const TRVDataLayout& aLayout, const QPointF& aOrigin, qreal aTop, qreal aBottom,
                               std::vector<TRVLayoutMark>& aOut) const {
  if (aLayout.Paras.empty()) return;
  const TRVStyle& st = FDoc.Style();
  TCustomRVData& d = aLayout.Data;
  // Half open, with the same tolerance at both ends: a mark at 500 belongs to the band starting
  // there and not to the one ending there, so adjoining bands report it once.
  auto inBand = [&](qreal y) { return y >= aTop - 0.01 && y < aBottom - 0.01; };
  // Begins at the band's top and then steps back over paragraphs whose floats still reach into it.
  int k = std::max(0, aLayout.ParaAtY(aTop - aOrigin.y()));
  while (k > 0 && aLayout.Paras[size_t(k - 1)]->Reach > aTop - aOrigin.y()) --k;
  for (; k < int(aLayout.Paras.size()); ++k) {
    const TRVParaLayout& p = *aLayout.Paras[size_t(k)];
    QPointF o = aOrigin + QPointF(0, p.Top);
    if (o.y() >= aBottom) break;
    if (p.Table) {
      for (const auto& c : p.Table->Cells)
        if (c.Layout) CollectMarksAt(*c.Layout, aOrigin + QPointF(0, p.Top) + c.Layout->OffsetInPara, aTop, aBottom, aOut);
      // A checkpoint on the table item itself marks the table's top.
      if (d.GetItemCheckpoint(p.FirstItem) && inBand(o.y() + p.ContentTop))
        aOut.push_back({&d, p.FirstItem, true, QRectF(o.x() + p.TableLeft, o.y() + p.ContentTop, 1, 1)});
      continue;
    }
    if (p.IsFullWidth()) {
      if (d.GetItemCheckpoint(p.FirstItem) && inBand(o.y() + p.ContentTop))
        aOut.push_back({&d, p.FirstItem, true, QRectF(o.x() + p.TableLeft, o.y() + p.ContentTop, 1, p.ContentHeight)});
      continue;
    }
    bool any = false;
    for (int i = p.FirstItem; i <= p.LastItem && !any; ++i)
      any = d.GetItemCheckpoint(i) || d.GetItem(i)->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &st);
    if (!any) continue;
    // Shaped ahead: the places come from the values kept, else from the
    // text shaped again.
    const TRVParaPaint* pp = p.Text ? nullptr : p.Paint.get();
    const QTextLayout* tl = nullptr;
    // Shapes the text at most once, and only when a kept value is missing.
    auto shaped = [&]() -> const QTextLayout& {
      if (!tl) tl = &EnsureText(aLayout, p);
      return *tl;
    };
    for (int i = p.FirstItem; i <= p.LastItem; ++i) {
      TCustomRVItemInfo* it = d.GetItem(i);
      const int j = i - p.FirstItem;
      if (d.GetItemCheckpoint(i)) {
        int pos = PosOf(p, d, i, d.GetOffsBeforeItem(i));
        int line = LineOfPos(p, pos, false);
        const TRVLineBox& b = p.Lines[size_t(line)];
        if (inBand(o.y() + b.Top)) {
          // The kept x belongs to the place before the item, so it is used only if the
          // checkpoint's position is that very place.
          const bool kept = pp && size_t(j) < pp->ItemX.size() && pos == p.ItemPos[size_t(j)] + (IsObject(it) ? 1 : 0);
          const qreal x = kept ? pp->ItemX[size_t(j)] : LineOf(shaped(), line).cursorToX(pos);
          aOut.push_back({&d, i, true, QRectF(o.x() + x, o.y() + b.Top, 1, b.Height)});
        }
      }
      if (!it->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &st)) continue;
      if (IsObject(it)) {
        for (const TRVObjectBox& ob : p.Objects)
          if (ob.ItemNo == i && inBand(o.y() + ob.Rect.top())) aOut.push_back({&d, i, false, ob.Rect.translated(o)});
        continue;
      }
      // One box per line the item runs over.
      int from = p.ItemPos[size_t(i - p.FirstItem)], to = p.ItemEnd[size_t(i - p.FirstItem)];
      for (size_t n = 0; n < p.Lines.size(); ++n) {
        const TRVLineBox& b = p.Lines[n];
        int a = std::max(from, b.Start), e = std::min(to, b.Start + b.Length);
        if (a >= e || !inBand(o.y() + b.Top)) continue;
        qreal xa, xb;
        if (const TRVParaPaint::TSpan* span = pp ? pp->SpanOf(int(n), j) : nullptr) {
          xa = span->XA;
          xb = span->XB;
        } else {
          QTextLine line = LineOf(shaped(), int(n));
          xa = line.cursorToX(a);
          xb = line.cursorToX(e);
        }
        aOut.push_back({&d, i, false, QRectF(o.x() + std::min(xa, xb), o.y() + b.Top, std::abs(xb - xa), b.Height)});
      }
    }
  }
}

// ------------------------------------------------------------ painting

namespace {

// A wave of 2 pixels' height and 4 pixels' period from x1 to x2 along y.
QPolygonF RVWavyLine(qreal x1, qreal x2, qreal y) {
  QPolygonF points;
  int k = 0;
  // Points every 2 pixels switch between 1 above and 1 below y. The end point is added separately
  // so that the wave stops at x2: from 0 to 5 gives 0, 2, 4 and 5.
  for (qreal x = x1; x < x2; x += 2, ++k) points << QPointF(x, (k & 1) ? y + 1 : y - 1);
  points << QPointF(x2, (k & 1) ? y + 1 : y - 1);
  return points;
}

QPen UnderlinePen(TRVUnderlineType aType, const QColor& aColor, qreal aBase) {
  QPen pen(aColor);
  bool thick = false;
  Qt::PenStyle style = Qt::SolidLine;
  switch (aType) {
    case TRVUnderlineType::rvutThick: thick = true; break;
    case TRVUnderlineType::rvutDotted: style = Qt::DotLine; break;
    case TRVUnderlineType::rvutThickDotted: style = Qt::DotLine; thick = true; break;
    case TRVUnderlineType::rvutDashed: style = Qt::DashLine; break;
    case TRVUnderlineType::rvutThickDashed: style = Qt::DashLine; thick = true; break;
    case TRVUnderlineType::rvutLongDashed: style = Qt::DashLine; break;
    case TRVUnderlineType::rvutThickLongDashed: style = Qt::DashLine; thick = true; break;
    case TRVUnderlineType::rvutDashDotted: style = Qt::DashDotLine; break;
    case TRVUnderlineType::rvutThickDashDotted: style = Qt::DashDotLine; thick = true; break;
    case TRVUnderlineType::rvutDashDotDotted: style = Qt::DashDotDotLine; break;
    case TRVUnderlineType::rvutThickDashDotDotted: style = Qt::DashDotDotLine; thick = true; break;
    // The remaining types keep a thin solid line; for a double one PaintPara draws the second line
    // itself.
    default: break;
  }
  pen.setStyle(style);
  // Thick types get twice the font's line width, and none is thinner than 1 pixel.
  pen.setWidthF(std::max<qreal>(1, aBase * (thick ? 2 : 1)));
  return pen;
}

}  // namespace

void TRVLayout::Paint(TRVCanvas& aCanvas, const QRectF& aClip, const TRVPaintState& aState) const {
  if (!FRoot) return;
  PaintData(aCanvas, *FRoot, QPointF(0, 0), aClip, aState);
}

// The clip is given in the layout's own coordinates and moved along with it, whereas PaintData
// expects canvas coordinates. The empty state draws no selection and no current item.
void TRVLayout::PaintLayout(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const QPointF& aOrigin,
                            const QRectF& aClip) const {
  PaintData(aCanvas, aLayout, aOrigin, aClip.translated(aOrigin), {});
}

void TRVLayout::PaintData(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const QPointF& aOrigin, const QRectF& aClip,
                          const TRVPaintState& aState) const {
  if (aLayout.Paras.empty()) return;
  const qreal clipTop = aClip.top() - aOrigin.y();
  int k = std::max(0, aLayout.ParaAtY(clipTop));
  // Floats of paragraphs above may reach into the clip.
  while (k > 0 && aLayout.Paras[size_t(k - 1)]->Reach > clipTop) --k;
  for (; k < int(aLayout.Paras.size()); ++k) {
    const TRVParaLayout& p = *aLayout.Paras[size_t(k)];
    if (aOrigin.y() + p.Top > aClip.bottom()) break;
    // The reach also counts floats from further up, so the walk back may pass paragraphs that do
    // not touch the clip themselves.
    if (p.Top + std::max(p.Height, p.FloatBottom) < clipTop) continue;
    if (p.Table) PaintTable(aCanvas, aLayout, p, aOrigin, aClip, aState);
    else PaintPara(aCanvas, aLayout, p, aOrigin, aClip, aState);
  }
}

// The order decides what covers what: the table's colour, picture and border, then for each cell
// its colour, picture, border and content, and the selection tint over everything at the end.
void TRVLayout::PaintTable(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const TRVParaLayout& aPara,
                           const QPointF& aOrigin, const QRectF& aClip, const TRVPaintState& aState) const {
  const TRVStyle& st = FDoc.Style();
  auto* tb = static_cast<TRVTableItemInfo*>(aLayout.Data.GetItem(aPara.FirstItem));
  const TRVTableLayout& T = *aPara.Table;
  QPointF to = aOrigin + QPointF(aPara.TableLeft, aPara.Top + aPara.ContentTop);
  QRectF tr(to, QSizeF(T.Width, T.Height));
  if (tb->Colors[0] != clNone) aCanvas.FillRect(tr, RVColorToQColor(tb->Colors[0]));
  PaintBackground(aCanvas, tr, tb->BackgroundImageData, tb->BackgroundStyle);
  if (aPara.PageBreakBefore && Options.ShowPageBreaks) {
    QPen pen(RVColorToQColor(st.PageBreakColor), 1, Qt::DashLine);
    aCanvas.DrawLine(aOrigin + QPointF(0, aPara.Top), aOrigin + QPointF(aPara.Width, aPara.Top), pen);
  }
  qreal bw = Px(tb->BorderWidth), cbw = Px(tb->CellBorderWidth);
  if (bw > 0) {
    QPen pen(RVColorToQColor(tb->Colors[1]), bw);
    pen.setJoinStyle(Qt::MiterJoin);
    // A pen is centred on its line, so the rectangle is drawn in by half the width to keep the
    // border inside the table's box. Cell borders are treated the same way.
    aCanvas.DrawRect(tr.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), pen);
  }
  // Grid lines stand in for missing cell borders, so a table whose cells have borders shows none.
  bool grid = Options.ShowGridLines && !(tb->Options & rvtoHideGridLines) && cbw <= 0;
  for (const auto& c : T.Cells) {
    QRectF cr = c.Rect.translated(to);
    // Cells beside the clip are left out too: a band of a page that shows
    // one nested table carries no text of the cells next to it.
    if (cr.top() > aClip.bottom() || cr.bottom() < aClip.top() || cr.left() >= aClip.right() ||
        cr.right() <= aClip.left())
      continue;
    TRVTableCellData* cell = tb->Cell(c.Row, c.Col);
    if (cell && cell->Color != clNone) aCanvas.FillRect(cr, RVColorToQColor(cell->Color));
    if (cell) PaintBackground(aCanvas, cr, cell->BackgroundImageData, cell->BackgroundStyle);
    if (cbw > 0) {
      TRVColor bc = cell && cell->BorderColor != clNone ? cell->BorderColor : tb->Colors[3];
      QPen pen(RVColorToQColor(bc), cbw);
      aCanvas.DrawRect(cr.adjusted(cbw / 2, cbw / 2, -cbw / 2, -cbw / 2), pen);
    } else if (grid) {
      QPen pen(RVColorToQColor(st.GridColor), 1, Qt::DotLine);
      aCanvas.DrawRect(cr.adjusted(0.5, 0.5, -0.5, -0.5), pen);
    }
    if (c.Layout) {
      // The clip keeps content that is larger than its cell off the neighbours; it nests with that
      // of an enclosing table, so each Save needs its Restore.
      aCanvas.Save();
      aCanvas.ClipRect(cr);
      PaintData(aCanvas, *c.Layout, aOrigin + QPointF(0, aPara.Top) + c.Layout->OffsetInPara, aClip, aState);
      aCanvas.Restore();
    }
  }
  // A table inside the selection shows selected as a whole.
  if (aState.SelData == &aLayout.Data) {
    int si = aState.SelStartItem, ei = aState.SelEndItem;
    int so = aState.SelStartOffs, eo = aState.SelEndOffs;
    if ((si < aPara.FirstItem || (si == aPara.FirstItem && so == 0)) &&
        (ei > aPara.FirstItem || (ei == aPara.FirstItem && eo == 1))) {
      QColor sel = RVColorToQColor(aState.Focused ? st.SelColor : st.InactiveSelColor);
      sel.setAlpha(96);
      aCanvas.FillRect(tr, sel);
    }
  }
}

void TRVLayout::PaintCellSides(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, qreal aY, int aDepth, qreal aTop,
                               qreal aHeight) const {
  PaintCellSidesAt(aCanvas, aLayout, QPointF(0, 0), aY, aDepth, aTop, aHeight);
}

// Continues a table's colours and vertical borders over the band from aTop down, without any text.
// aY only selects the table and the cells it passes through; aDepth tells how many nested tables
// to go down first, 0 being the one met here.
void TRVLayout::PaintCellSidesAt(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const QPointF& aOrigin, qreal aY,
                                 int aDepth, qreal aTop, qreal aHeight) const {
  if (aLayout.Paras.empty() || aHeight <= 0) return;
  const int k = aLayout.ParaAtY(aY - aOrigin.y());
  if (k < 0) return;
  const TRVParaLayout& p = *aLayout.Paras[size_t(k)];
  if (!p.Table) return;
  const TRVTableLayout& T = *p.Table;
  const QPointF to = aOrigin + QPointF(p.TableLeft, p.Top + p.ContentTop);
  if (aY <= to.y() || aY >= to.y() + T.Height) return;
  std::vector<const TRVTableLayout::TCell*> cells;
  for (const auto& c : T.Cells)
    if (aY > to.y() + c.Rect.top() && aY < to.y() + c.Rect.bottom()) cells.push_back(&c);
  if (aDepth > 0) {
    for (const auto* c : cells)
      if (c->Layout)
        PaintCellSidesAt(aCanvas, *c->Layout, aOrigin + QPointF(0, p.Top) + c->Layout->OffsetInPara, aY, aDepth - 1,
                         aTop, aHeight);
    return;
  }
  auto* tb = static_cast<TRVTableItemInfo*>(aLayout.Data.GetItem(p.FirstItem));
  const qreal bottom = aTop + aHeight;
  if (tb->Colors[0] != clNone) aCanvas.FillRect(QRectF(to.x(), aTop, T.Width, aHeight), RVColorToQColor(tb->Colors[0]));
  const qreal bw = Px(tb->BorderWidth), cbw = Px(tb->CellBorderWidth);
  // The lines lie half a width inside the box, as in PaintTable, and flat caps end them exactly at
  // the band's edges.
  auto sides = [&](qreal aLeft, qreal aRight, qreal aWidth, TRVColor aColor) {
    QPen pen(RVColorToQColor(aColor), aWidth);
    pen.setCapStyle(Qt::FlatCap);
    aCanvas.DrawLine(QPointF(aLeft + aWidth / 2, aTop), QPointF(aLeft + aWidth / 2, bottom), pen);
    aCanvas.DrawLine(QPointF(aRight - aWidth / 2, aTop), QPointF(aRight - aWidth / 2, bottom), pen);
  };
  if (bw > 0) sides(to.x(), to.x() + T.Width, bw, tb->Colors[1]);
  for (const auto* c : cells) {
    const qreal left = to.x() + c->Rect.left(), right = to.x() + c->Rect.right();
    TRVTableCellData* cell = tb->Cell(c->Row, c->Col);
    if (cell && cell->Color != clNone) aCanvas.FillRect(QRectF(left, aTop, right - left, aHeight), RVColorToQColor(cell->Color));
    if (cbw > 0) sides(left, right, cbw, cell && cell->BorderColor != clNone ? cell->BorderColor : tb->Colors[3]);
  }
}

QImage TRVLayout::BackgroundOf(const QByteArray& aData) const {
  // Length and hash identify the data as they do for items' pictures, and both kinds share one
  // cache and its limit. Data that cannot be decoded is kept as a null image and not tried again.
  QString key = QStringLiteral("background|%1|%2").arg(aData.size()).arg(qHash(aData));
  auto it = FPictureCache.constFind(key);
  if (it != FPictureCache.constEnd()) return *it;
  QImage img;
  img.loadFromData(aData);
  if (FPictureCache.size() >= PictureCacheLimit()) FPictureCache.clear();
  FPictureCache.insert(key, img);
  return img;
}

void TRVLayout::PaintBackground(TRVCanvas& aCanvas, const QRectF& aRect, const QByteArray& aData,
                                TRVItemBackgroundStyle aStyle) const {
  if (aData.isEmpty() || aStyle == TRVItemBackgroundStyle::rvbsColor || aRect.isEmpty()) return;
  QImage img = BackgroundOf(aData);
  if (img.isNull()) return;
  // The picture's own size at the layout's resolution (pictures are 96 ppi).
  QSizeF size(img.width() * Options.Ppi / 96.0, img.height() * Options.Ppi / 96.0);
  aCanvas.Save();
  aCanvas.ClipRect(aRect);
  switch (aStyle) {
    case TRVItemBackgroundStyle::rvbsStretched: aCanvas.DrawImage(aRect, img); break;
    case TRVItemBackgroundStyle::rvbsCentered:
      aCanvas.DrawImage(QRectF(aRect.center() - QPointF(size.width() / 2, size.height() / 2), size), img);
      break;
    // Both loops advance by the tile's size, which must be above zero for them to end: the null
    // test above and a positive resolution see to that. The clip cuts the tiles at the edges.
    default:  // tiled from the top left corner
      for (qreal y = aRect.top(); y < aRect.bottom(); y += size.height())
        for (qreal x = aRect.left(); x < aRect.right(); x += size.width())
          aCanvas.DrawImage(QRectF(QPointF(x, y), size), img);
      break;
  }
  aCanvas.Restore();
}

// Draws background and border, then line by line the items' colours, selection, glyphs and
// decorations, then the objects, and last the checkpoints. Text comes either from values a worker
// kept (pp) or from the shaped text (text); a single item never mixes the two.
void TRVLayout::PaintPara(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const TRVParaLayout& aPara,
                          const QPointF& aOrigin, const QRectF& aClip, const TRVPaintState& aState) const {
  // Drawn as it goes: what is shaped ahead from now on comes with its runs.
  if (FIncremental) FAheadPaints = true;
  const TRVStyle& st = FDoc.Style();
  TCustomRVData& d = aLayout.Data;
  const TParaInfo& ps = StyleAt(st.ParaStyles, d.GetItem(aPara.FirstItem)->ParaNo);
  QPointF o = aOrigin + QPointF(0, aPara.Top);
  // Background and border around the text area.
  QRectF area(o.x() + Px(ps.LeftIndent), o.y() + aPara.ContentTop, aPara.Width - Px(ps.LeftIndent) - Px(ps.RightIndent),
              aPara.ContentHeight);
  if (ps.Background.Color != clNone) {
    const TRVRect& bo = ps.Background.BorderOffsets;
    aCanvas.FillRect(area.adjusted(-Px(bo.Left), -Px(bo.Top), Px(bo.Right), Px(bo.Bottom)),
                     RVColorToQColor(ps.Background.Color));
  }
  if (ps.Border.IsVisible()) {
    const TRVRect& bo = ps.Border.BorderOffsets;
    qreal bw = Px(ps.Border.GetTotalWidth());
    // The line runs half its thickness outside the offset area, because a pen is centred on it.
    // TRVParaBuilder::Box reserved the offset and the full thickness for this.
    QRectF br = area.adjusted(-Px(bo.Left) - bw / 2, -Px(bo.Top) - bw / 2, Px(bo.Right) + bw / 2, Px(bo.Bottom) + bw / 2);
    QPen pen(RVColorToQColor(ps.Border.Color), std::max<qreal>(1, Px(ps.Border.Width)));
    const TRVBooleanRect& v = ps.Border.VisibleBorders;
    auto side = [&](QPointF a, QPointF b, qreal dx, qreal dy) {
      aCanvas.DrawLine(a, b, pen);
      if (ps.Border.Style == TRVBorderStyle::rvbDouble || ps.Border.Style == TRVBorderStyle::rvbTriple) {
        // The second line lies inward by the inner gap plus one pen width; dx and dy point towards
        // the text for the side drawn.
        qreal g = Px(ps.Border.InternalWidth) + pen.widthF();
        aCanvas.DrawLine(a + QPointF(dx * g, dy * g), b + QPointF(dx * g, dy * g), pen);
      }
    };
    if (v.Top) side(br.topLeft(), br.topRight(), 0, 1);
    if (v.Bottom) side(br.bottomLeft(), br.bottomRight(), 0, -1);
    if (v.Left) side(br.topLeft(), br.bottomLeft(), 1, 0);
    if (v.Right) side(br.topRight(), br.bottomRight(), -1, 0);
  }
  if (aPara.PageBreakBefore && Options.ShowPageBreaks) {
    QPen pen(RVColorToQColor(st.PageBreakColor), 1, Qt::DashLine);
    aCanvas.DrawLine(o, o + QPointF(aPara.Width, 0), pen);
  }
  if (aPara.IsFullWidth()) {
    auto* br = dynamic_cast<TRVBreakItemInfo*>(d.GetItem(aPara.FirstItem));
    qreal lw = std::max(1, br ? Px(br->LineWidth) : 1);
    qreal y = o.y() + aPara.ContentTop + aPara.ContentHeight / 2;
    QPen pen(RVColorToQColor(br ? br->Color : clNone, QColor(Qt::black)), lw);
    if (br && br->Style == 3) pen.setStyle(Qt::DotLine);
    if (br && br->Style == 4) pen.setStyle(Qt::DashLine);
    aCanvas.DrawLine(QPointF(o.x() + aPara.TableLeft, y), QPointF(o.x() + aPara.Width - Px(ps.RightIndent), y), pen);
    return;
  }
  // Shaped ahead with its runs: drawn from them, unless the drawing asks
  // more of the text than they hold (a selection, marks, a screen canvas).
  const TRVParaPaint* pp = aPara.Paint.get();
  // The kept values hold x only at the ends of an item. A selection, misspellings and special
  // characters ask for places inside it, so they need the shaped text, and text that is already
  // there costs nothing to use.
  if (aPara.Text || !pp || !pp->WithRuns || !aCanvas.WantsTextPositions() || aState.SelData == &d ||
      aState.Misspellings || Options.ShowSpecialCharacters)
    pp = nullptr;
  const QTextLayout* text = pp ? nullptr : &EnsureText(aLayout, aPara);
  if (pp) ++PaintedAhead;
  // The loops below meet the spans in the order they were stored, so a running index replaces a
  // search. A mismatch is no error: it switches the rest of the paragraph to shaped text.
  size_t nextSpan = 0;
  // The span of item j on line k from the values; should they not hold it,
  // the text is shaped after all.
  auto spanOf = [&](int k, int j) -> const TRVParaPaint::TSpan* {
    if (pp && nextSpan < pp->Spans.size() && pp->Spans[nextSpan].Line == k && pp->Spans[nextSpan].Item == j)
      return &pp->Spans[nextSpan++];
    if (!text) text = &EnsureText(aLayout, aPara);
    pp = nullptr;
    return nullptr;
  };
  // The selection in layout-text positions.
  int selA = -1, selB = -1;
  if (aState.SelData == &d) {
    // Set at this point, since a selection in this data has ruled out the kept values above.
    const QTextLayout& tl = *text;
    int si = aState.SelStartItem, ei = aState.SelEndItem, so = aState.SelStartOffs, eo = aState.SelEndOffs;
    if (si > ei || (si == ei && so > eo)) { std::swap(si, ei); std::swap(so, eo); }
    if (!(ei < aPara.FirstItem || si > aPara.LastItem) && !(si == ei && so == eo)) {
      // A selection that begins above this paragraph counts from 0 and one that goes on below it
      // to the end of the text; a backward one has been turned round before.
      selA = si < aPara.FirstItem ? 0 : PosOf(aPara, d, si, so);
      selB = ei > aPara.LastItem ? int(tl.text().size()) : PosOf(aPara, d, ei, eo);
    }
  }
  QColor selBack = RVColorToQColor(aState.Focused ? st.SelColor : st.InactiveSelColor);
  QColor selText = RVColorToQColor(aState.Focused ? st.SelTextColor : st.InactiveSelTextColor, QColor(Qt::white));
  int nItems = aPara.LastItem - aPara.FirstItem + 1;
  const int lineCount = std::min(pp ? int(pp->LineX.size()) : text->lineCount(), int(aPara.Lines.size()));
  for (int k = 0; k < lineCount; ++k) {
    const TRVLineBox& b = aPara.Lines[size_t(k)];
    // Lines outside the clip are not drawn (a page draws only its own lines).
    if (o.y() + b.Top + b.Height <= aClip.top() + 0.01 || o.y() + b.Top >= aClip.bottom() - 0.01) continue;
    int ls = b.Start, le = b.Start + b.Length;
    for (int j = 0; j < nItems; ++j) {
      int from = std::max(aPara.ItemPos[size_t(j)], ls), to = std::min(aPara.ItemEnd[size_t(j)], le);
      if (from >= to) continue;
      int itemNo = aPara.FirstItem + j;
      TCustomRVItemInfo* it = d.GetItem(itemNo);
      if (IsObject(it)) continue;
      int ts = TextStyleOfItem(it);
      const TFontInfo& f = StyleAt(st.TextStyles, ts);
      QFontMetricsF fm(TextFont(ts));
      const TRVParaPaint::TSpan* span = pp ? spanOf(k, j) : nullptr;
      QTextLine line;
      if (!span) line = text->lineAt(k);
      qreal xa = span ? span->XA : line.cursorToX(from), xb = span ? span->XB : line.cursorToX(to);
      QRectF runRect(o.x() + std::min(xa, xb), o.y() + b.Top, std::abs(xb - xa), b.Height);
      if (f.BackColor != clNone) aCanvas.FillRect(runRect, RVColorToQColor(f.BackColor));
      qreal shift = 0;
      if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript) shift = fm.ascent() * 0.5;
      else if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript) shift = -fm.descent();
      // Must match the shift LineEnv used when it reserved the line's height.
      shift += (fm.ascent() + fm.descent()) * f.VShift / 100.0;
      QPointF go = o + QPointF(0, -shift);
      QColor color = RVColorToQColor(f.Color);
      // Without a selection both values clamp to from, so the first two ranges drawn below are
      // empty and the third is the whole item. With an item at 10 to 20 and 14 to 30 selected, 10
      // to 14 is plain and 14 to 20 selected.
      int sa = std::clamp(selA, from, to), sb = std::clamp(selB, from, to);
      if (sa < sb) {
        qreal x1 = line.cursorToX(sa), x2 = line.cursorToX(sb);
        aCanvas.FillRect(QRectF(o.x() + std::min(x1, x2), o.y() + b.Top, std::abs(x2 - x1), b.Height), selBack);
      }
      if (it->StyleNo == rvsTab) {
        auto* tab = static_cast<TRVTabItemInfo*>(it);
        Q_UNUSED(tab);
        // Leaders fill the tab's extent with their character.
        QString leader;
        // Qt measures tab stops from the start of the line (the indent).
        qreal tabX = std::max(xa, xb) - (span ? pp->LineX[size_t(k)] : line.x());
        // The stop a tab used lies within a pixel of the tab's end. At a right, centre or decimal
        // stop the text that follows ends the tab before it, so the first stop at or beyond the
        // end is taken.
        for (const TRVTabInfo& ti : ps.Tabs)
          if (std::abs(Px(ti.Position) - tabX) < 1 || (ti.Align != TRVTabAlign::rvtaLeft && Px(ti.Position) >= tabX - 1)) {
            leader = ti.Leader;
            break;
          }
        if (!leader.isEmpty()) {
          qreal adv = fm.horizontalAdvance(leader);
          // Half a leader's width stays free at each end and only whole ones are drawn, set
          // against the right: a tab of 100 with a leader of 6 gets 15 of them, and the remainder
          // shows at the left, so leaders of successive lines end alike.
          qreal x0 = std::min(xa, xb) + adv / 2, x1 = std::max(xa, xb) - adv / 2;
          int count = adv > 0 ? int((x1 - x0) / adv) : 0;
          if (count > 0)
            aCanvas.DrawText(QRectF(o.x() + x1 - count * adv, go.y() + b.Baseline - fm.ascent(), count * adv + 1,
                                    fm.ascent() + fm.descent()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, leader.repeated(count), TextFont(ts),
                             color);
        }
        if (Options.ShowSpecialCharacters)
          aCanvas.DrawText(QRectF(runRect.left(), go.y() + b.Baseline - fm.ascent(), runRect.width(),
                                  fm.ascent() + fm.descent()),
                           Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QString(QChar(0x2192)), TextFont(ts),
                           kMarksColor);
        continue;
      }
      auto drawRange = [&](int a, int bb, const QColor& c) {
        if (a < bb) RVDrawTextRange(aCanvas, *text, line, go, a, bb, c);
      };
      if (span) {
        const QRawFont& font = PaintFont(ts);
        for (int r = span->FirstRun; r < span->FirstRun + span->RunCount; ++r) {
          const TRVParaPaint::TRun& run = pp->Runs[size_t(r)];
          QGlyphRun g;
          g.setRawFont(font);
          g.setGlyphIndexes(run.Glyphs);
          g.setPositions(run.Positions);
          g.setFlags(run.Flags);
          g.setBoundingRect(run.Bounds);
          aCanvas.DrawGlyphRun(go, g, color, run.Text, run.CharX);
        }
      } else {
        drawRange(from, sa, color);
        drawRange(sa, sb, selText);
        drawRange(sb, to, color);
      }
      qreal lineW = std::max<qreal>(1, fm.lineWidth());
      if (f.Style & fsUnderline) {
        TRVColor uc = f.UnderlineColor != clNone ? f.UnderlineColor : f.Color;
        QPen pen = UnderlinePen(f.UnderlineType, RVColorToQColor(uc), lineW);
        qreal y = go.y() + b.Baseline + fm.underlinePos();
        aCanvas.DrawLine(QPointF(runRect.left(), y), QPointF(runRect.right(), y), pen);
        if (f.UnderlineType == TRVUnderlineType::rvutDouble)
          aCanvas.DrawLine(QPointF(runRect.left(), y + 2 * lineW), QPointF(runRect.right(), y + 2 * lineW), pen);
      }
      if (aState.Misspellings && it->IsText())
        if (const std::vector<TRVTextRange>* marks = aState.Misspellings(d, *it)) {
          const int itemPos = aPara.ItemPos[size_t(j)];
          const qreal y = go.y() + b.Baseline + fm.underlinePos() + lineW;
          for (const TRVTextRange& m : *marks) {
            // The mark's offset counts from 0 in the item's text. It is cut to this line, so a
            // word that wraps gets a wave on both lines.
            const int ma = std::max(from, itemPos + m.Offs), mb = std::min(to, itemPos + m.Offs + m.Length);
            if (ma >= mb) continue;
            qreal x1 = o.x() + line.cursorToX(ma), x2 = o.x() + line.cursorToX(mb);
            if (x1 > x2) std::swap(x1, x2);
            aCanvas.DrawPolyline(RVWavyLine(x1, x2, y), QPen(QColor(0xE0, 0x00, 0x00), 1));
          }
        }
      if (f.Style & fsStrikeOut) {
        qreal y = go.y() + b.Baseline - fm.strikeOutPos();
        aCanvas.DrawLine(QPointF(runRect.left(), y), QPointF(runRect.right(), y), QPen(color, lineW));
      }
      if (f.StyleEx & rvfsOverline) {
        qreal y = go.y() + b.Baseline - fm.ascent();
        aCanvas.DrawLine(QPointF(runRect.left(), y), QPointF(runRect.right(), y), QPen(color, lineW));
      }
      if (Options.ShowHiddenText && it->IsText() && (f.IsHidden() || (it->ItemOptions & rvioHidden))) {
        qreal y = go.y() + b.Baseline + fm.underlinePos() + lineW;
        aCanvas.DrawLine(QPointF(runRect.left(), y), QPointF(runRect.right(), y), QPen(color, lineW, Qt::DotLine));
      }
      if (Options.ShowSpecialCharacters && it->IsText()) {
        // A dot over each space, a degree sign over each no-break space.
        const QString& lt = text->text();
        for (int c = from; c < to; ++c) {
          const QChar ch = lt.at(c);
          if (ch != u' ' && ch != QChar(0x00A0)) continue;
          qreal x1 = line.cursorToX(c), x2 = line.cursorToX(c + 1);
          if (x1 > x2) std::swap(x1, x2);
          aCanvas.DrawText(QRectF(o.x() + x1 - 2, go.y() + b.Baseline - fm.ascent(), x2 - x1 + 4,
                                  fm.ascent() + fm.descent()),
                           Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                           QString(ch == u' ' ? QChar(0x00B7) : QChar(0x00B0)), TextFont(ts), kMarksColor);
        }
      }
    }
    if (Options.ShowSpecialCharacters) {
      // The end of a line broken by the author, and the paragraph's end.
      const QTextLine line = text->lineAt(k);
      const QString& lt = text->text();
      const bool lastLine = k == lineCount - 1;
      if (lastLine || (le > ls && le <= lt.size() && lt.at(le - 1) == kLineSep)) {
        const int at = lastLine ? int(lt.size()) : le - 1;
        // In the font of the item the mark follows.
        int j = nItems - 1;
        while (j > 0 && aPara.ItemPos[size_t(j)] >= std::max(at, 1)) --j;
        const QFont font = TextFont(TextStyleOfItem(d.GetItem(aPara.FirstItem + j)));
        const QFontMetricsF fm(font);
        qreal x = line.cursorToX(at);
        aCanvas.DrawText(QRectF(o.x() + x + 1, o.y() + b.Top + b.Baseline - fm.ascent(), fm.height() * 2,
                                fm.ascent() + fm.descent()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString(lastLine ? QChar(0x00B6) : QChar(0x21B5)), font, kMarksColor);
      }
    }
  }
  // Inline objects: their own painting first, then the layer's.
  for (const auto& ob : aPara.Objects) {
    TCustomRVItemInfo* it = d.GetItem(ob.ItemNo);
    QRectF r = ob.Rect.translated(o);
    // Each object is tested by its own box, since a float can reach the clip when none of the
    // paragraph's lines does.
    if (r.bottom() <= aClip.top() + 0.01 || r.top() >= aClip.bottom() - 0.01) continue;
    int pos = aPara.ItemPos[size_t(ob.ItemNo - aPara.FirstItem)];
    // Selected only when the selection covers the glyph from Pos + 1 to Pos + 2; touching one of
    // the spaces around it is not enough.
    bool selected = selA >= 0 && selA <= pos + 1 && selB >= pos + 2;
    bool current = aState.CurrentData == &d && aState.CurrentItem == ob.ItemNo;
    bool field = dynamic_cast<TRVLabelItemInfo*>(it) != nullptr;
    // Type 2 shades each label and type 1 only the current one. Drawn before the item, so that its
    // text stays on top.
    if (field && (st.FieldHighlightType == 2 || (st.FieldHighlightType == 1 && current)))
      aCanvas.FillRect(r, QColor(0xE0, 0xE0, 0xE0));
    quint32 state = (selected ? quint32(rvidsSelected) : 0u) | (current ? quint32(rvidsCurrent) : 0u);
    TRVPaintContext ctx(*this, aCanvas, d, ob.ItemNo);
    // An item that answers true has drawn itself, and the built-in drawing is skipped. The
    // selection tint below goes over both kinds.
    if (!it->Paint(ctx, r.toAlignedRect(), state)) {
      if (auto* g = dynamic_cast<TRVGraphicItemInfo*>(it)) {
        // Takes off what ObjectSize added, from the outside in: outer spacing here, then border
        // and inner spacing before the picture.
        QRectF inner = r.adjusted(Px(g->OuterHSpacing), Px(g->OuterVSpacing), -Px(g->OuterHSpacing), -Px(g->OuterVSpacing));
        if (g->BackgroundColor != clNone) aCanvas.FillRect(inner, RVColorToQColor(g->BackgroundColor));
        if (g->BorderWidth > 0) {
          qreal bw = Px(g->BorderWidth);
          aCanvas.DrawRect(inner.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), QPen(RVColorToQColor(g->BorderColor), bw));
        }
        qreal pad = Px(g->Spacing) + Px(g->BorderWidth);
        QRectF ir = inner.adjusted(pad, pad, -pad, -pad);
        QImage img = PictureOf(d, ob.ItemNo, *g);
        if (!img.isNull()) aCanvas.DrawImage(ir, img);
        else {
          // The broken-picture box.
          QPen pen(QColor(0xC0, 0x00, 0x00), 1);
          aCanvas.FillRect(ir, QColor(0xF4, 0xF4, 0xF4));
          aCanvas.DrawRect(ir.adjusted(0.5, 0.5, -0.5, -0.5), pen);
          aCanvas.DrawLine(ir.topLeft(), ir.bottomRight(), pen);
          aCanvas.DrawLine(ir.topRight(), ir.bottomLeft(), pen);
        }
      } else if (it->StyleNo == rvsListMarker) {
        auto* m = static_cast<TRVMarkerItemInfo*>(it);
        // The font is chosen by the same rule as in the measuring, text style 0 for a marker
        // without a valid level, so the text fits the box reserved for it.
        QFont font = TextFont(0);
        QColor color = QColor(Qt::black);
        if (m->ListNo >= 0 && m->ListNo < st.ListStyles.Count() && m->Level >= 0 &&
            m->Level < st.ListStyles[m->ListNo].Levels.size()) {
          const TRVListLevel& lv = st.ListStyles[m->ListNo].Levels[m->Level];
          font = MarkerFont(lv.Font);
          color = RVColorToQColor(lv.Font.Color);
        }
        aCanvas.DrawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m->MarkerText, font, color);
      } else {
        QString text;
        if (auto* l = dynamic_cast<TRVLabelItemInfo*>(it)) text = l->Text;
        else if (auto* nt = dynamic_cast<TRVNoteItemInfo*>(it)) text = FDoc.NoteNumberText(*nt);
        else if (it->StyleNo == rvsNoteReference)
          if (auto* note = dynamic_cast<TRVNoteItemInfo*>(d.GetParentItem())) text = FDoc.NoteNumberText(*note);
        int ts = TextStyleOfItem(it);
        aCanvas.DrawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text, TextFont(ts),
                         selected ? selText : RVColorToQColor(StyleAt(st.TextStyles, ts).Color));
      }
    }
    if (selected) {
      QColor sel = selBack;
      sel.setAlpha(110);
      aCanvas.FillRect(r, sel);
    }
  }
  if (Options.ShowCheckpoints) {
    QPen pen(RVColorToQColor(st.CheckpointColor), 1, Qt::DotLine);
    // Checkpoints are placed by the shaped text, so it is made now if the lines were drawn from
    // kept values.
    if (!text) text = &EnsureText(aLayout, aPara);
    for (int j = 0; j < nItems; ++j) {
      if (!d.GetItemCheckpoint(aPara.FirstItem + j)) continue;
      int pos = aPara.ItemPos[size_t(j)];
      int k = LineOfPos(aPara, pos, false);
      qreal x = LineOf(*text, k).cursorToX(pos);
      const TRVLineBox& b = aPara.Lines[size_t(k)];
      aCanvas.DrawLine(o + QPointF(x, b.Top), o + QPointF(x, b.Top + b.Height), pen);
      aCanvas.FillRect(QRectF(o.x() + x - 2, o.y() + b.Top, 4, 4), RVColorToQColor(st.CheckpointColor));
    }
  }
}
