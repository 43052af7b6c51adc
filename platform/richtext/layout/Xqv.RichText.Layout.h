#pragma once
// The layout of rich-text documents: each paragraph is broken into lines and
// shaped by QTextLayout (bidirectional text included); the layout places the
// paragraphs, their inline objects (pictures, list markers, custom items via
// their size and paint hooks), left and right floating pictures with text
// beside them, full-width items and tables (nested tables too) and keeps
// paragraph and line boxes for geometry, painting and pagination (the report
// helper). Lengths are device pixels at Ppi (96 unless a caller asks
// otherwise). An edit reformats only the paragraphs it touches.
#include "Xqv.RichText.Data.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTextCharFormat>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QRawFont;
class QTextLayout;
class QTextOption;
struct TRVParaText;
struct TRVMarkerFont;
class TRVCanvas;
class TRVLayout;
class TRVDataLayout;
struct TRVParaPaint;
class TRVTableLayout;

// What the size hook of an item is given.
class TRVMeasureContext {
 public:
  TRVMeasureContext(const TRVLayout& aLayout, TCustomRVData& aData, int aItemNo, qreal aAvailableWidth)
      : FLayout(aLayout), FData(aData), FItemNo(aItemNo), FAvailableWidth(aAvailableWidth) {}
  TCustomRVData& Data() const { return FData; }
  int ItemNo() const { return FItemNo; }
  int Ppi() const;
  bool IsReportRendering() const;
  qreal AvailableWidth() const { return FAvailableWidth; }
  const TRVStyle& Style() const;
  // The font of a text style at the layout's resolution.
  QFont TextFont(int aTextStyleNo) const;
  // Width and height (ascent + descent) of aText in a text style.
  QSizeF TextSize(const QString& aText, int aTextStyleNo) const;
  int Ascent(int aTextStyleNo) const;

 private:
  const TRVLayout& FLayout;
  TCustomRVData& FData;
  int FItemNo;
  qreal FAvailableWidth;
};

// What the paint hook of an item is given.
class TRVPaintContext {
 public:
  TRVPaintContext(const TRVLayout& aLayout, TRVCanvas& aCanvas, TCustomRVData& aData, int aItemNo)
      : FLayout(aLayout), FCanvas(aCanvas), FData(aData), FItemNo(aItemNo) {}
  TRVCanvas& Canvas() const { return FCanvas; }
  TCustomRVData& Data() const { return FData; }
  int ItemNo() const { return FItemNo; }
  int Ppi() const;
  bool IsReportRendering() const;
  const TRVStyle& Style() const;
  QFont TextFont(int aTextStyleNo) const;
  QColor TextColor(int aTextStyleNo) const;

 private:
  const TRVLayout& FLayout;
  TRVCanvas& FCanvas;
  TCustomRVData& FData;
  int FItemNo;
};

// A line of a paragraph, in the paragraph's coordinates.
struct TRVLineBox {
  qreal LayoutWidth = 0;      // the width QTextLayout broke the line at
  qreal PosX = 0;             // where QTextLayout placed the line
  int Start = 0;              // first character in the paragraph's layout text
  int Length = 0;
  qreal Top = 0;
  qreal Height = 0;
  qreal Baseline = 0;         // from the paragraph's top
  qreal Left = 0;             // the line's text area
  qreal Width = 0;
  qreal NaturalLeft = 0;      // where the glyphs of the line are
  qreal NaturalWidth = 0;
};

// An inline object (picture, marker, custom item, tab leader) in a
// paragraph, or a floating one (a picture at the left or right edge with
// text beside it, which may reach below its paragraph).
// What an item's size hook answered when its paragraph was laid out.
struct TRVHookedSize {
  int ItemNo = 0;
  qreal Available = 0;
  qreal W = 0, H = 0, Desc = 0;
};

struct TRVObjectBox {
  int ItemNo = 0;
  QRectF Rect;                // paragraph coordinates
  int Float = 0;              // 0 inline, 1 left, 2 right
};

// Floating boxes that reach into a paragraph, in the data's coordinates.
struct TRVFloats {
  qreal Top = 0;              // the paragraph's top in the data
  std::vector<QRectF> Left, Right;
  bool Empty() const { return Left.empty() && Right.empty(); }
};

// A paragraph (or a full-width item: a table, a horizontal line).
class TRVParaLayout {
 public:
  TRVParaLayout();
  ~TRVParaLayout();
  int FirstItem = 0;
  int LastItem = 0;
  qreal Top = 0;              // in the data's coordinates
  qreal Height = 0;
  qreal ContentTop = 0;       // below the space before and the border
  qreal ContentHeight = 0;
  qreal Width = 0;            // the width it was laid out at
  bool PageBreakBefore = false;
  qreal ClearGap = 0;         // space that clears floats above it (in ContentTop)
  qreal FloatBottom = 0;      // lowest edge of its own floats (paragraph coordinates)
  qreal Reach = 0;            // lowest edge of it and the paragraphs before it, floats included (data coordinates)
  bool UsedFloats = false;    // floats narrowed a line or pushed it down
  bool HasSizeHooks = false;  // an item (cells included) answered its size hook
  std::vector<TRVHookedSize> Hooked;  // the paragraph's own hooked items (not its cells')
  std::vector<TRVLineBox> Lines;
  std::vector<TRVObjectBox> Objects;
  // Layout-text position of every item of the paragraph and its end.
  std::vector<int> ItemPos;
  std::vector<int> ItemEnd;
  QString MarkerText;         // the marker text it was laid out with
  QString MarkerKey;          // list, level and numbering start of its marker
  std::unique_ptr<TRVTableLayout> Table;
  qreal TableLeft = 0;
  qreal MinWidth = 0, MaxWidth = 0;   // measured for table columns
  // The shaped text; released after formatting and rebuilt on demand.
  mutable std::unique_ptr<QTextLayout> Text;
  // Without the shaped text: what drawing the text and placing its marks
  // ask of it, worked out as plain values where it was shaped (a worker
  // shaping ahead), so that it need not be shaped again for that.
  std::unique_ptr<TRVParaPaint> Paint;
  bool IsFullWidth() const { return ItemPos.empty(); }
};

// The layout of one document data (the root or a nested one).
class TRVDataLayout {
 public:
  TRVDataLayout(TCustomRVData& aData, TRVDataLayout* aParent);
  ~TRVDataLayout();
  TCustomRVData& Data;
  TRVDataLayout* Parent;
  TRVParaLayout* ParentPara = nullptr;   // the paragraph holding the table
  QPointF OffsetInPara;                  // the data's origin inside that paragraph
  qreal Width = 0;
  bool HasSizeHooks = false;
  qreal Height = 0;
  std::vector<std::unique_ptr<TRVParaLayout>> Paras;
  // The paragraph holding item aItemNo, or -1.
  int ParaOfItem(int aItemNo) const;
  // The paragraph at y (data coordinates), the nearest one outside.
  int ParaAtY(qreal aY) const;
  // The data's origin in document coordinates.
  QPointF Origin() const;
};

// What the columns of a table need, from its cells (device pixels, cell
// border and padding included): the narrowest width of their content (its
// longest word or picture, a nested table's narrowest), the width it takes
// on one line, and the width of its own a column has (-1 for none): a
// length (Fixed) or a percentage of the table (Pct). A column's own width is
// the cells' BestWidth (> 0 a length in the style's units, < 0 a
// percentage, 0 none; the largest of its single cells); a merged cell's
// needs go evenly to its columns.
struct TRVColumnNeeds {
  std::vector<qreal> Min, Max, Fixed, Pct;
};

// A laid-out table.
class TRVTableLayout {
 public:
  struct TCell {
    int Row = 0, Col = 0;
    QRectF Rect;                        // table coordinates, border box of the cell
    std::unique_ptr<TRVDataLayout> Layout;
  };
  std::vector<qreal> ColX, ColW, RowY, RowH;
  std::vector<TCell> Cells;
  qreal Width = 0, Height = 0;
  const TCell* CellAt(int aRow, int aCol) const;
};

// A checkpoint or a hyperlink item of a laid-out part (document coordinates;
// a checkpoint's box is its caret position at the item's start).
struct TRVLayoutMark {
  TCustomRVData* Data = nullptr;
  int ItemNo = 0;
  bool Checkpoint = false;
  QRectF Rect;
};

// A table's column or row border near a point (what the edit control lets
// the author drag).
struct TRVTableBorderHit {
  TCustomRVData* Data = nullptr;  // the data holding the table
  int ItemNo = -1;
  bool Column = true;             // a border right of a column, else below a row
  int Index = -1;                 // that column or row
  qreal Position = 0;             // the border's x (or y), document coordinates
  QRectF TableRect;               // document coordinates
  std::vector<qreal> Sizes;       // the columns' widths (the rows' heights)
};

struct TRVLayoutOptions {
  int Ppi = 96;
  bool ShowCheckpoints = false;
  bool ShowPageBreaks = false;
  bool ShowGridLines = false;
  // The editor's non-printing marks: spaces, tabs, line and paragraph ends,
  // and hidden text laid out and underlined with dots. Never in reports.
  bool ShowSpecialCharacters = false;
  bool ShowHiddenText = false;
  bool ReportRendering = false;
};

// A range of characters of an item's text (from 0, in UTF-16 code units).
struct TRVTextRange {
  int Offs = 0;
  int Length = 0;
  bool operator==(const TRVTextRange&) const = default;
};

// What a paint shows besides the document: the selection, the current item
// and the marks of live spelling.
struct TRVPaintState {
  const TCustomRVData* SelData = nullptr;
  int SelStartItem = -1, SelStartOffs = 0, SelEndItem = -1, SelEndOffs = 0;
  const TCustomRVData* CurrentData = nullptr;
  int CurrentItem = -1;
  bool Focused = true;
  // Ranges of a text item's text drawn with a wavy red line (the words live
  // spelling found misspelled): asked for each text item that is drawn;
  // nullptr or an empty list for none.
  std::function<const std::vector<TRVTextRange>*(const TCustomRVData& aData, const TCustomRVItemInfo& aItem)>
      Misspellings;
};

class TRVLayout {
 public:
  explicit TRVLayout(TRVDocumentData& aDoc);
  ~TRVLayout();
  TRVLayout(const TRVLayout&) = delete;
  TRVLayout& operator=(const TRVLayout&) = delete;

  TRVDocumentData& Document() const { return FDoc; }
  TRVLayoutOptions Options;
  // The picture of a picture item that carries no data (asked at each
  // format; a null image shows the broken-picture box).
  std::function<QImage(TCustomRVData& aData, int aItemNo, const TRVGraphicItemInfo& aItem)> OnPictureNeeded;
  // The number of decoded pictures a layout keeps before it empties its
  // picture cache (process-wide; 512 unless set, never fewer than 3). The
  // program lifts it so that pictures are never dropped for their number.
  static int PictureCacheLimit();
  static void SetPictureCacheLimit(int aLimit);

  // Lays the whole document out at aWidth.
  void Format(qreal aWidth);
  // Starts a layout at aWidth whose root paragraphs are laid out only as
  // ExtendRoot asks, for a reader that walks the document from the top (a
  // report formatting and drawing its pages one after the other, releasing
  // what it has passed).
  void FormatIncrementally(qreal aWidth);
  // For such a layout whose parts are drawn as soon as they are laid out:
  // what is shaped ahead comes with its glyph runs from the start (the
  // first drawing asks for them too).
  void DrawnAsLaidOut() { FAheadPaints = FIncremental; }
  // Lays out further root paragraphs until the root is at least aToY high
  // or complete; answers whether it laid out any.
  bool ExtendRoot(qreal aToY);
  bool RootComplete() const { return !FIncremental || !FRoot || FNextRootItem >= FDoc.ItemCount(); }
  bool IsFormatted() const { return FRoot != nullptr; }
  void Clear();
  // Items [aFirst, aFirst + aOldCount) of aData became aNewCount items:
  // lays out again only the paragraphs they touch (and the tables that hold
  // aData).
  void ItemsChanged(TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount);
  qreal Width() const;
  qreal Height() const;
  // Paragraphs laid out since the counter was last reset (for checks).
  mutable int FormattedParagraphs = 0;
  // Of them, those whose lines were broken on a worker thread ahead.
  mutable int AheadParagraphs = 0;
  // Paragraphs drawn from the glyph runs a worker found ahead.
  mutable int PaintedAhead = 0;

  // ---- geometry (document coordinates)
  const TRVDataLayout* Root() const { return FRoot.get(); }
  const TRVDataLayout* LayoutOf(const TCustomRVData& aData) const;
  // The item at a point: the innermost data, the item and the offset. Not
  // strict: the nearest item of the nearest line; strict: false outside items.
  bool GetItemAt(const QPointF& aPoint, TCustomRVData*& aData, int& aItemNo, int& aOffs, bool aStrict = false) const;
  // The box of an item (its first line when it spans several).
  QRectF GetItemCoords(const TCustomRVData& aData, int aItemNo) const;
  // The caret rectangle of a position (1 pixel wide, the height of its line).
  QRectF CaretRect(const TCustomRVData& aData, int aItemNo, int aOffs) const;
  // The top and height of that caret's line, from the stored lines (the
  // text is not shaped again); false where CaretRect answers no rectangle.
  bool CaretLine(const TCustomRVData& aData, int aItemNo, int aOffs, qreal& aTop, qreal& aHeight) const;
  // The box around a range of one data: from the start position's line
  // (the lower line where a position sits between two lines) to the end's.
  QRectF RangeRect(const TCustomRVData& aData, int aStartItem, int aStartOffs, int aEndItem, int aEndOffs) const;
  // The position on the line above or below (aDelta -1 or 1) at x; false at
  // the first or last line of the data.
  bool PositionOnNextLine(const TCustomRVData& aData, int aItemNo, int aOffs, int aDelta, qreal aX, int& aNewItem,
                          int& aNewOffs) const;
  // The start or end of the visual line of a position.
  void LineBounds(const TCustomRVData& aData, int aItemNo, int aOffs, bool aEnd, int& aNewItem, int& aNewOffs) const;
  // The innermost table border within aTolerance of aPoint (document
  // coordinates): column borders where the table allows column sizing, row
  // borders where it allows row sizing; false when there is none.
  bool TableBorderAt(const QPointF& aPoint, qreal aTolerance, TRVTableBorderHit& aHit) const;
  // The lines of the paragraph of aItemNo, in document coordinates.
  std::vector<QRectF> LineRects(const TCustomRVData& aData, int aParaIndex) const;

  // ---- painting: the part of the document inside aClip (document coordinates)
  void Paint(TRVCanvas& aCanvas, const QRectF& aClip, const TRVPaintState& aState = {}) const;
  // The part of one data layout inside aClip (the layout's coordinates),
  // its origin at aOrigin.
  void PaintLayout(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const QPointF& aOrigin, const QRectF& aClip) const;

  // ---- pagination support
  // Lays out a document that is not part of the flow (a note's document) at
  // aWidth; the layout owns it until the next Format or Clear.
  const TRVDataLayout* FormatDetached(TCustomRVData& aData, qreal aWidth);
  // Lays out again the root paragraphs whose top lies in [aFrom, aTo) and
  // whose items answer their size hooks, so that what they show is asked
  // now; answers whether anything moved.
  bool RelayoutHooked(qreal aFrom, qreal aTo);
  // Drops the leading root paragraphs that end above aY, their floats
  // included, for a caller that will neither draw nor ask about them again
  // (a report that has drawn its pages down to aY): only painting, marks and
  // geometry below aY are answered afterwards, until the next Format or
  // Clear. Nothing goes while fewer than aAtLeast would (each release moves
  // the remaining paragraphs). Answers how many went.
  int ReleaseRootAbove(qreal aY, int aAtLeast = 1);
  // Incrementally, after ReleaseRootAbove, for a caller that will come back
  // to none of it (a report's last pagination): takes the root items before
  // the first paragraph still laid out out of the document and hands them
  // over; the paragraphs kept are renumbered to match. The document is then
  // only its tail, until the next Format.
  TRVItemList TakeReleasedRootItems();
  // Where a page goes on with a table whose nested table repeats its
  // heading rows above: paints over [aTop, aTop + aHeight) of the canvas the
  // backgrounds and side borders of the cells that hold position aY of
  // aLayout at nesting depth aDepth (0: the tables of aLayout itself), as if
  // the cells ran on through that band.
  void PaintCellSides(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, qreal aY, int aDepth, qreal aTop,
                      qreal aHeight) const;
  // Checkpoints and hyperlink items of a data layout whose line top lies
  // in [aTop, aBottom) of the layout's coordinates, nested tables included.
  void CollectMarks(const TRVDataLayout& aLayout, qreal aTop, qreal aBottom, std::vector<TRVLayoutMark>& aOut) const;

  // ---- fonts and sizes as the layout uses them
  QFont TextFont(int aTextStyleNo) const;
  QTextCharFormat TextFormat(int aTextStyleNo) const;
  QFont MarkerFont(const TRVMarkerFont& aFont) const;
  int Px(int aStyleUnits) const;

 private:
  friend class TRVParaBuilder;
  friend class TRVMeasureContext;
  friend class TRVPaintContext;
  std::unique_ptr<TRVDataLayout> FormatData(TCustomRVData& aData, TRVDataLayout* aParent, qreal aWidth);
  // Lays out the paragraphs of items [aFirstItem, aLastItem] into aOut,
  // stacked from aTop; aBefore holds the aBeforeCount paragraphs above them
  // (their floats reach into the new ones).
  void LayoutParagraphs(TRVDataLayout& aLayout, int aFirstItem, int aLastItem, qreal aTop,
                        const std::vector<std::unique_ptr<TRVParaLayout>>& aBefore, int aBeforeCount,
                        std::vector<std::unique_ptr<TRVParaLayout>>& aOut);
  std::unique_ptr<TRVParaLayout> LayoutPara(TRVDataLayout& aLayout, int aFirst, int aLast, qreal aWidth,
                                            const TRVFloats* aFloats = nullptr) const;
  // Floats of aParas[0, aEnd) that reach below aTop.
  static void CollectFloats(const std::vector<std::unique_ptr<TRVParaLayout>>& aParas, int aEnd, qreal aTop,
                            TRVFloats& aFloats);
  // Lays out again, after a change, the paragraphs from aFrom on that floats
  // reach into (or reached into before), then stacks the rest.
  void RelayoutFloatsFrom(TRVDataLayout& aLayout, int aFrom);
  void CollectMarksAt(const TRVDataLayout& aLayout, const QPointF& aOrigin, qreal aTop, qreal aBottom,
                      std::vector<TRVLayoutMark>& aOut) const;
  void PaintCellSidesAt(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const QPointF& aOrigin, qreal aY,
                        int aDepth, qreal aTop, qreal aHeight) const;
  // Numbers the notes in document order; footnotes that the pages of a
  // report number (FootnotePageReset) start at 1 until their page numbers
  // them.
  void NumberNotes();
  QImage BackgroundOf(const QByteArray& aData) const;
  void PaintBackground(TRVCanvas& aCanvas, const QRectF& aRect, const QByteArray& aData,
                       TRVItemBackgroundStyle aStyle) const;
  void MeasureData(TCustomRVData& aData, qreal& aMin, qreal& aMax) const;
  void MeasurePara(TCustomRVData& aData, int aFirst, int aLast, qreal& aMin, qreal& aMax) const;
  TRVColumnNeeds ColumnNeeds(TRVTableItemInfo& aTable) const;
  // A table's narrowest and preferred widths, without laying it out.
  void MeasureTable(TRVTableItemInfo& aTable, qreal& aMin, qreal& aMax) const;
  // The widths of a table's columns in aAvailable: the table takes its own
  // width (a length, a percentage of aAvailable) or, without one, its
  // content's preferred width as far as aAvailable allows; columns with a
  // length come first, then those with a percentage, never narrower than
  // their content; the others share what is left: each gets its content's
  // narrowest width and the rest goes evenly, whatever the cells hold (in a
  // table without a width of its own, up to each column's preferred width).
  std::vector<qreal> ColumnWidths(TRVTableItemInfo& aTable, qreal aAvailable) const;
  std::unique_ptr<TRVTableLayout> LayoutTable(TRVDataLayout& aOwner, TRVParaLayout& aPara, TRVTableItemInfo& aTable,
                                              qreal aAvailable) const;
  void Restack(TRVDataLayout& aLayout, int aFromPara) const;
  static void ShiftItems(TRVParaLayout& aPara, int aDelta);
  void Register(TRVDataLayout& aLayout);
  void Unregister(TRVDataLayout& aLayout);
  void UnregisterPara(TRVParaLayout& aPara);
  const QTextLayout& EnsureText(const TRVDataLayout& aLayout, const TRVParaLayout& aPara) const;
  std::unique_ptr<QTextLayout> MakeTextLayout(const TRVParaText& t, const QTextOption& anOption) const;
  void ReleaseText(const TRVParaLayout& aPara) const;
  int PosOf(const TRVParaLayout& aPara, const TCustomRVData& aData, int aItemNo, int aOffs) const;
  void PositionFromPos(const TRVParaLayout& aPara, const TCustomRVData& aData, int aPos, bool aPreferNext,
                       int& aItemNo, int& aOffs) const;
  int LineOfPos(const TRVParaLayout& aPara, int aPos, bool aPreferNext) const;
  bool HitData(const TRVDataLayout& aLayout, const QPointF& aLocal, TCustomRVData*& aData, int& aItemNo, int& aOffs,
               bool aStrict) const;
  bool TableBorderIn(const TRVDataLayout& aLayout, const QPointF& aPoint, qreal aTolerance,
                     TRVTableBorderHit& aHit) const;
  void PaintData(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const QPointF& aOrigin, const QRectF& aClip,
                 const TRVPaintState& aState) const;
  void PaintPara(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const TRVParaLayout& aPara, const QPointF& aOrigin,
                 const QRectF& aClip, const TRVPaintState& aState) const;
  void PaintTable(TRVCanvas& aCanvas, const TRVDataLayout& aLayout, const TRVParaLayout& aPara,
                  const QPointF& aOrigin, const QRectF& aClip, const TRVPaintState& aState) const;
  QImage PictureOf(TCustomRVData& aData, int aItemNo, TRVGraphicItemInfo& aItem) const;
  QSize PictureSize(TCustomRVData& aData, int aItemNo, TRVGraphicItemInfo& aItem) const;
  QSizeF ObjectSize(TCustomRVData& aData, int aItemNo, qreal aAvailable, qreal& aDescent,
                    bool* aHooked = nullptr) const;
  bool HookedSizesUnchanged(TRVDataLayout& aLayout, const TRVParaLayout& aPara) const;

  TRVDocumentData& FDoc;
  std::unique_ptr<TRVDataLayout> FRoot;
  bool FIncremental = false;
  // While an edit lays its paragraphs out again: the editor asks for the
  // caret and paints them right after, so their shaped text is kept.
  bool FKeepShapedText = false;
  int FNextRootItem = 0;  // incrementally: the first root item not laid out yet
  std::vector<std::unique_ptr<TRVDataLayout>> FDetached;
  QHash<const TCustomRVData*, TRVDataLayout*> FByData;
  mutable std::vector<const TRVParaLayout*> FLiveText;
  mutable QHash<QString, QImage> FPictureCache;
  mutable QHash<int, QFont> FFontCache;
  // The character format of each text style's font (made once per format:
  // setting a font on a format is costly).
  mutable QHash<int, QTextCharFormat> FFormatCache;
  // Ascent, descent and height of each text style's font.
  struct TMetrics {
    qreal Ascent = 0, Descent = 0, Height = 0;
  };
  TMetrics Metrics(int aTextStyleNo) const;
  mutable QHash<int, TMetrics> FMetricsCache;
  // The width of a list marker's text (list -1: in text style 0's font),
  // its font's height and descent.
  struct TMarkerSize {
    qreal TextWidth = 0, Height = 0, Descent = 0;
  };
  TMarkerSize MarkerSize(int aListNo, int aLevel, const QString& aText) const;
  mutable QHash<QString, TMarkerSize> FMarkerSizes;
  // The format of the glyph that stands for an inline object of a width.
  QTextCharFormat ObjectFormat(qreal aWidth) const;
  mutable QHash<qreal, QTextCharFormat> FObjectFormats;
  mutable qreal FObjectGlyphAdvance = -1;
  // Short paragraphs repeat (table cells, empty and marker paragraphs): one
  // operation (a format, an edit, a page's re-layout) shapes each distinct
  // one once. The key holds all a paragraph's lines depend on: its text, the
  // styles and places of its items, the sizes of its objects, its paragraph
  // style, indents and width; the caches live until the operation ends.
  struct TShaped {
    std::vector<TRVLineBox> Lines;
    std::vector<TRVObjectBox> Objects;  // item numbers from the paragraph's first
    qreal ContentHeight = 0;
  };
  class TShapeScope;
  mutable int FShapeScopes = 0;
  // A report's long body has its plain paragraphs shaped and broken into
  // lines on worker threads ahead of the layout, which takes the results in
  // document order (see the source).
  // A layout that is drawn as it goes (a report's pages made and drawn one
  // by one) keeps the shaped texts it lays out itself for the drawing.
  class TShapeAhead;
  mutable std::unique_ptr<TShapeAhead> FAhead;
  // Set by the first drawing: the paragraphs shaped ahead from then on
  // come with their glyph runs (TRVParaPaint), drawn without shaping again.
  mutable bool FAheadPaints = false;
  // The raw font of each text style's font, for glyph runs shaped ahead.
  struct TPaintFonts;
  mutable std::unique_ptr<TPaintFonts> FPaintFonts;
  const QRawFont& PaintFont(int aTextStyleNo) const;
  void FeedAhead(const TRVDataLayout& aLayout, int anItem);
  bool TakeAhead(const TRVDataLayout& aLayout, int aFirst, int aLast, qreal aWidth, TRVParaLayout& aPara) const;
  // Not noexcept, so that the map keeps each key's hash and compares keys
  // only when their hashes are equal.
  struct TKeyHash {
    size_t operator()(const QByteArray& aKey) const { return qHash(aKey); }
  };
  mutable std::unordered_map<QByteArray, TShaped, TKeyHash> FShapeCache;
  mutable std::unordered_map<QByteArray, std::pair<qreal, qreal>, TKeyHash> FMeasureCache;
  // The narrowest and widest width of each cell holding a table, measured
  // while the outermost table around it is laid out.
  mutable std::unordered_map<const TCustomRVData*, std::pair<qreal, qreal>> FDataMeasures;
};
