#pragma once
// The per-page display list: the drawing of one report page as a list of
// records, the way an enhanced metafile holds it, for the PDF writer to
// replay. There is one record kind for each metafile record the replay
// handles, with the fields it reads, plus two extensions: the face of a
// font (its file and face index) and the glyph run of a text record (glyph
// ids, clusters, positions and the text that was shaped).
//
// Coordinates are device pixels of the page at 96 ppi, as floats; colours
// are 0x00BBGGRR values; object indexes start at 1 (0x80000000 + n names
// stock object n). A page is written as bytes (TRVDisplayListWriter) and
// kept zlib-compressed in a TRVDisplayDocument, whose picture table holds
// every picture once; TRVDisplayListReader reads a page back with every
// count and length checked.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

struct TRVDLPoint {
  float X = 0, Y = 0;
  bool operator==(const TRVDLPoint&) const = default;
};
struct TRVDLRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRVDLRect&) const = default;
};
struct TRVDLSize {
  float Cx = 0, Cy = 0;
  bool operator==(const TRVDLSize&) const = default;
};
// A world transform: x' = x * M11 + y * M21 + Dx, y' = x * M12 + y * M22 + Dy.
struct TRVDLXForm {
  float M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
  bool operator==(const TRVDLXForm&) const = default;
};
// The logical-font fields the replay reads. Height below 0 is the character
// height in pixels (above 0 the cell height); Weight 400 normal, 700 bold.
struct TRVDLLogFont {
  float Height = 0;
  float Width = 0;
  qint32 Escapement = 0;          // tenths of a degree
  qint32 Orientation = 0;
  qint32 Weight = 400;
  quint8 Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 1, PitchAndFamily = 0;
  QString FaceName;
  bool operator==(const TRVDLLogFont&) const = default;
};
// A vertex of a gradient: position and 16-bit colour channels.
struct TRVDLVertex {
  float X = 0, Y = 0;
  quint16 Red = 0, Green = 0, Blue = 0, Alpha = 0;
  bool operator==(const TRVDLVertex&) const = default;
};

// Constants of the fields, as the metafile format numbers them.
namespace rvdl {
constexpr quint32 StockObject = 0x80000000u;
enum : quint32 { WhiteBrush = 0, LtGrayBrush = 1, GrayBrush = 2, DkGrayBrush = 3, BlackBrush = 4, NullBrush = 5,
                 WhitePen = 6, BlackPen = 7, NullPen = 8 };
enum : quint32 { PsSolid = 0, PsDash = 1, PsDot = 2, PsDashDot = 3, PsDashDotDot = 4, PsNull = 5,
                 PsEndCapRound = 0x000, PsEndCapSquare = 0x100, PsEndCapFlat = 0x200,
                 PsJoinRound = 0x0000, PsJoinBevel = 0x1000, PsJoinMiter = 0x2000, PsGeometric = 0x10000 };
enum : quint32 { BsSolid = 0, BsNull = 1 };
enum : quint32 { Transparent = 1, Opaque = 2 };                                 // background modes
enum : quint32 { Alternate = 1, Winding = 2 };                                  // polygon fill modes
enum : quint32 { TaUpdateCp = 0x01, TaRight = 0x02, TaCenter = 0x06, TaBottom = 0x08, TaBaseline = 0x18 };
enum : quint32 { EtoOpaque = 0x02, EtoClipped = 0x04, EtoGlyphIndex = 0x10, EtoRtlReading = 0x80 };
enum : quint32 { MwtIdentity = 1, MwtLeftMultiply = 2, MwtRightMultiply = 3, MwtSet = 4 };
enum : quint32 { RgnAnd = 1, RgnCopy = 5 };
enum : quint8 { PtCloseFigure = 0x01, PtLineTo = 0x02, PtBezierTo = 0x04, PtMoveTo = 0x06 };
enum : quint32 { SrcCopy = 0x00CC0020, PatCopy = 0x00F00021 };
enum : quint32 { GradientFillRectH = 0, GradientFillRectV = 1, GradientFillTriangle = 2 };
constexpr int MaxStates = 32;   // saved states a list may hold
}  // namespace rvdl

// ---- the records (in the order of their kind numbers)

struct TRVDLHeader {
  TRVDLRect Bounds;               // the page
  TRVDLSize Size;                 // the page in device pixels
  quint32 Handles = 0;            // size of the object table (indexes 1 .. Handles - 1)
};
struct TRVDLEof {};
struct TRVDLCreatePen {
  quint32 Index = 0, Style = 0;
  float Width = 0;
  quint32 Color = 0;
};
struct TRVDLExtCreatePen : TRVDLCreatePen {};   // style with its end-cap and join bits
struct TRVDLCreateBrushIndirect {
  quint32 Index = 0, Style = 0, Color = 0, Hatch = 0;
};
struct TRVDLExtCreateFontIndirectW {
  quint32 Index = 0;
  TRVDLLogFont Font;
  float Ascent = 0, Descent = 0, Cell = 0;   // the font's metrics: no device context gives them here
};
// Extension: the face the layout measured with, following its font.
struct TRVDLFontFace {
  quint32 Index = 0;
  QString FilePath;
  quint32 FaceIndex = 0;
};
struct TRVDLSelectObject { quint32 Index = 0; };
struct TRVDLDeleteObject { quint32 Index = 0; };
struct TRVDLSaveDC {};
struct TRVDLRestoreDC { qint32 Relative = -1; };
struct TRVDLSetWindowExtEx { TRVDLSize Extent; };
struct TRVDLSetWindowOrgEx { TRVDLPoint Origin; };
struct TRVDLSetViewportExtEx { TRVDLSize Extent; };
struct TRVDLSetViewportOrgEx { TRVDLPoint Origin; };
struct TRVDLSetMapMode { quint32 Mode = 1; };
struct TRVDLSetWorldTransform { TRVDLXForm XForm; };
struct TRVDLModifyWorldTransform {
  TRVDLXForm XForm;
  quint32 Mode = rvdl::MwtIdentity;
};
struct TRVDLSetTextColor { quint32 Color = 0; };
struct TRVDLSetTextAlign { quint32 Align = 0; };
struct TRVDLSetBkMode { quint32 Mode = rvdl::Opaque; };
struct TRVDLSetBkColor { quint32 Color = 0xFFFFFF; };
struct TRVDLSetPolyFillMode { quint32 Mode = rvdl::Alternate; };
struct TRVDLSetStretchBltMode { quint32 Mode = 3; };
struct TRVDLSetArcDirection { quint32 Direction = 1; };   // 1 counter-clockwise, 2 clockwise
struct TRVDLSetMiterLimit { float Limit = 10; };
struct TRVDLIntersectClipRect { TRVDLRect Clip; };
struct TRVDLExtSelectClipRgn {
  quint32 Mode = rvdl::RgnCopy;
  std::vector<TRVDLRect> Rects;   // empty: no clip region
};
struct TRVDLSetMetaRgn {};
struct TRVDLMoveToEx { TRVDLPoint Point; };
struct TRVDLLineTo { TRVDLPoint Point; };
struct TRVDLArcTo {
  TRVDLRect Box;
  TRVDLPoint Start, End;          // the radials
};
struct TRVDLPolyRecord {
  TRVDLRect Bounds;
  std::vector<TRVDLPoint> Points;
};
struct TRVDLPolyBezier : TRVDLPolyRecord {};
struct TRVDLPolyBezierTo : TRVDLPolyRecord {};
struct TRVDLPolygon : TRVDLPolyRecord {};
struct TRVDLPolyline : TRVDLPolyRecord {};
struct TRVDLPolylineTo : TRVDLPolyRecord {};
struct TRVDLPolyPolyRecord {
  TRVDLRect Bounds;
  std::vector<quint32> Counts;    // points of each figure
  std::vector<TRVDLPoint> Points;
};
struct TRVDLPolyPolyline : TRVDLPolyPolyRecord {};
struct TRVDLPolyPolygon : TRVDLPolyPolyRecord {};
struct TRVDLPolyDraw {
  TRVDLRect Bounds;
  std::vector<TRVDLPoint> Points;
  std::vector<quint8> Types;      // rvdl::Pt... per point
};
struct TRVDLRectangle { TRVDLRect Box; };
struct TRVDLRoundRect {
  TRVDLRect Box;
  TRVDLSize Corner;
};
struct TRVDLEllipse { TRVDLRect Box; };
struct TRVDLArcRecord {
  TRVDLRect Box;
  TRVDLPoint Start, End;
};
struct TRVDLArc : TRVDLArcRecord {};
struct TRVDLChord : TRVDLArcRecord {};
struct TRVDLPie : TRVDLArcRecord {};
struct TRVDLSetPixelV {
  TRVDLPoint Point;
  quint32 Color = 0;
};
struct TRVDLFillRgn {
  TRVDLRect Bounds;
  quint32 Brush = 0;
  std::vector<TRVDLRect> Rects;
};
struct TRVDLBeginPath {};
struct TRVDLEndPath {};
struct TRVDLCloseFigure {};
struct TRVDLFillPath { TRVDLRect Bounds; };
struct TRVDLStrokeAndFillPath { TRVDLRect Bounds; };
struct TRVDLStrokePath { TRVDLRect Bounds; };
struct TRVDLAbortPath {};
// Pictures: Image is an index into the document's picture table, -1 for
// none (a pattern fill with the brush).
struct TRVDLBitBlt {
  TRVDLRect Bounds, Dest;
  quint32 Rop = rvdl::SrcCopy;
  TRVDLPoint Src;
  TRVDLXForm XFormSrc;
  quint32 BkColorSrc = 0;
  qint32 Image = -1;
};
struct TRVDLStretchBlt {
  TRVDLRect Bounds, Dest;
  quint32 Rop = rvdl::SrcCopy;
  TRVDLRect Src;
  TRVDLXForm XFormSrc;
  quint32 BkColorSrc = 0;
  qint32 Image = -1;
};
struct TRVDLStretchDIBits {
  TRVDLRect Bounds, Dest, Src;
  quint32 Usage = 0, Rop = rvdl::SrcCopy;
  qint32 Image = -1;
};
struct TRVDLAlphaBlend {
  TRVDLRect Bounds, Dest, Src;
  quint32 Blend = 0x01FF0000;     // op, flags, constant alpha, alpha format (bytes from low)
  TRVDLXForm XFormSrc;
  qint32 Image = -1;
};
struct TRVDLTransparentBlt {
  TRVDLRect Bounds, Dest, Src;
  quint32 TransparentColor = 0;
  TRVDLXForm XFormSrc;
  qint32 Image = -1;
};
// Flat gradients: rectangles (two vertices each) or triangles (three).
struct TRVDLGradientFill {
  TRVDLRect Bounds;
  quint32 Mode = rvdl::GradientFillRectH;
  std::vector<TRVDLVertex> Vertices;
  std::vector<quint32> Indices;
};
// Text: the reference point, options, the clip and bounds rectangles, the
// UTF-16 text and the advance of each of its code units.
struct TRVDLExtTextOutW {
  TRVDLRect Bounds;
  TRVDLPoint Reference;
  quint32 Options = 0;
  TRVDLRect Clip;
  QString Text;
  std::vector<float> Dx;
};
// Extension: the shaped glyphs of the text record before it: glyph ids of
// the face, the first character (of SourceText) of each glyph's cluster,
// and each glyph's position relative to the text's reference point.
struct TRVDLGlyphRun {
  std::vector<quint32> Glyphs;
  std::vector<quint32> Clusters;
  std::vector<TRVDLPoint> Positions;
  QString SourceText;
};
// The comments the PDF writer reads.
struct TRVDLCommentOutline {
  qint32 Level = 0;
  QString Title;
};
struct TRVDLCommentBookmark { QString Name; };
struct TRVDLCommentLink {
  TRVDLRect Area;
  QString Name;
};
struct TRVDLCommentLinkNoBorder : TRVDLCommentLink {};
struct TRVDLCommentJpegDirect {
  TRVDLRect Area;
  QString FileName;
};
struct TRVDLCommentBeginMarkContent { quint64 Group = 0; };
struct TRVDLCommentEndMarkContent {};

using TRVDisplayRecord = std::variant<
    TRVDLHeader, TRVDLEof, TRVDLCreatePen, TRVDLExtCreatePen, TRVDLCreateBrushIndirect, TRVDLExtCreateFontIndirectW,
    TRVDLFontFace, TRVDLSelectObject, TRVDLDeleteObject, TRVDLSaveDC, TRVDLRestoreDC, TRVDLSetWindowExtEx,
    TRVDLSetWindowOrgEx, TRVDLSetViewportExtEx, TRVDLSetViewportOrgEx, TRVDLSetMapMode, TRVDLSetWorldTransform,
    TRVDLModifyWorldTransform, TRVDLSetTextColor, TRVDLSetTextAlign, TRVDLSetBkMode, TRVDLSetBkColor,
    TRVDLSetPolyFillMode, TRVDLSetStretchBltMode, TRVDLSetArcDirection, TRVDLSetMiterLimit, TRVDLIntersectClipRect,
    TRVDLExtSelectClipRgn, TRVDLSetMetaRgn, TRVDLMoveToEx, TRVDLLineTo, TRVDLArcTo, TRVDLPolyBezier,
    TRVDLPolyBezierTo, TRVDLPolygon, TRVDLPolyline, TRVDLPolylineTo, TRVDLPolyPolyline, TRVDLPolyPolygon,
    TRVDLPolyDraw, TRVDLRectangle, TRVDLRoundRect, TRVDLEllipse, TRVDLArc, TRVDLChord, TRVDLPie, TRVDLSetPixelV,
    TRVDLFillRgn, TRVDLBeginPath, TRVDLEndPath, TRVDLCloseFigure, TRVDLFillPath, TRVDLStrokeAndFillPath,
    TRVDLStrokePath, TRVDLAbortPath, TRVDLBitBlt, TRVDLStretchBlt, TRVDLStretchDIBits, TRVDLAlphaBlend,
    TRVDLTransparentBlt, TRVDLGradientFill, TRVDLExtTextOutW, TRVDLGlyphRun, TRVDLCommentOutline,
    TRVDLCommentBookmark, TRVDLCommentLink, TRVDLCommentLinkNoBorder, TRVDLCommentJpegDirect,
    TRVDLCommentBeginMarkContent, TRVDLCommentEndMarkContent>;

// The kind number of a record (its place in TRVDisplayRecord, from 1).
inline int RVRecordKind(const TRVDisplayRecord& aRecord) { return int(aRecord.index()) + 1; }
constexpr int RVRecordKindCount = int(std::variant_size_v<TRVDisplayRecord>);

// Writes the records of one page.
class TRVDisplayListWriter {
 public:
  void Add(const TRVDisplayRecord& aRecord);
  int Count() const { return FCount; }
  const QByteArray& Bytes() const { return FBytes; }
  QByteArray Take();
  // Sets the object table size of the header (the first record).
  void SetHandles(quint32 aHandles);

 private:
  QByteArray FBytes;
  int FCount = 0;
};

// Reads the records of a page. A record of an unknown kind is skipped (and
// reported); a count or length that does not fit, an object index outside
// the header's table, a value that is not finite or beyond a million
// pixels, or a list that saves more than rvdl::MaxStates states, is refused.
class TRVDisplayListReader {
 public:
  // Raw record bytes (as TRVDisplayListWriter wrote them).
  static bool Read(const QByteArray& aBytes, std::vector<TRVDisplayRecord>& aRecords, QString* aError = nullptr,
                   QStringList* aSkipped = nullptr);
  // A compressed page (as TRVDisplayDocument stores it).
  static bool ReadCompressed(const QByteArray& aPage, std::vector<TRVDisplayRecord>& aRecords,
                             QString* aError = nullptr, QStringList* aSkipped = nullptr);
};

// The pages of a document and their pictures.
class TRVDisplayDocument {
 public:
  // The index of a picture in the table; the same pixels give the same index.
  int AddImage(const QImage& aImage);
  int ImageCount() const { return int(FImages.size()); }
  const QImage& Image(int aIndex) const;
  // Compresses and keeps a finished page.
  void AddPage(const QByteArray& aRecords);
  int PageCount() const { return int(FPages.size()); }
  const QByteArray& CompressedPage(int aIndex) const { return FPages[size_t(aIndex)]; }
  bool ReadPage(int aIndex, std::vector<TRVDisplayRecord>& aRecords, QString* aError = nullptr) const;
  qint64 CompressedBytes() const { return FCompressedBytes; }
  void Clear();

  static QByteArray Compress(const QByteArray& aRecords);
  // Refuses data that does not decompress or claims more than aLimit bytes.
  static bool Uncompress(const QByteArray& aPage, QByteArray& aRecords, QString* aError = nullptr,
                         qint64 aLimit = 256 * 1024 * 1024);

 private:
  std::vector<QImage> FImages;
  QHash<qint64, int> FByCacheKey;
  QMultiHash<size_t, int> FByPixels;
  std::vector<QByteArray> FPages;
  qint64 FCompressedBytes = 0;
};
