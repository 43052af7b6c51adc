/*
 * Turns Qt drawing into the display records of one page. Drawing calls shift their coordinates by
 * the current offset, choose pens, brushes and fonts through caches that write a record only when
 * something changes, and append to the writer until TakePage closes the list. Text is laid out
 * with QTextLayout, captured as glyph runs and written as a text record with its glyph run
 * directly behind it. DrawWithPainter lets plain QPainter code draw into the same list through a
 * paint engine. FDc mirrors what the list has selected, so it has to be saved and restored along
 * with the records.
 */
#include "Xqv.RichText.Recorder.h"

#include "Xqv.RichText.FontFaces.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <climits>
#include <cmath>

namespace {

// Converted to RGB first, since a QColor may hold another colour model. Red goes into the low
// byte, so (255, 128, 0) gives 0x0080FF. Alpha is dropped; FillRect handles translucent colours
// itself.
quint32 ColorRef(const QColor& c) {
  QColor rgb = c.toRgb();
  return quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16;
}

TRVDLPoint Pt(const QPointF& p) { return {float(p.x()), float(p.y())}; }
TRVDLRect Rc(const QRectF& r) {
  QRectF n = r.normalized();
  return {float(n.left()), float(n.top()), float(n.right()), float(n.bottom())};
}

// Packs dash, cap and join into one word, each in its own bits, which PenOf in the player takes
// apart again. No pen returns the null style alone. A custom dash pattern is recorded as solid,
// and joins other than round and bevel as miter.
quint32 PenStyle(const QPen& aPen) {
  quint32 dash = rvdl::PsSolid;
  switch (aPen.style()) {
    case Qt::NoPen: return rvdl::PsNull;
    case Qt::DashLine: dash = rvdl::PsDash; break;
    case Qt::DotLine: dash = rvdl::PsDot; break;
    case Qt::DashDotLine: dash = rvdl::PsDashDot; break;
    case Qt::DashDotDotLine: dash = rvdl::PsDashDotDot; break;
    default: break;
  }
  quint32 cap = aPen.capStyle() == Qt::FlatCap    ? rvdl::PsEndCapFlat
                : aPen.capStyle() == Qt::RoundCap ? rvdl::PsEndCapRound
                                                  : rvdl::PsEndCapSquare;
  quint32 join = aPen.joinStyle() == Qt::RoundJoin   ? rvdl::PsJoinRound
                 : aPen.joinStyle() == Qt::BevelJoin ? rvdl::PsJoinBevel
                                                     : rvdl::PsJoinMiter;
  return rvdl::PsGeometric | dash | cap | join;
}

// The paint device and engine that DrawWithPainter hands out: what Qt
// draws becomes records of the page (coordinates already on the page).
class TRVRecordingEngine : public QPaintEngine {
 public:
  // With the full set of features claimed, Qt passes on pen, brush and transform as they are, so
  // the drawing methods here must apply FTransform themselves.
  explicit TRVRecordingEngine(TRVRecorderCanvas& aCanvas) : QPaintEngine(QPaintEngine::AllFeatures), C(aCanvas) {}
  bool begin(QPaintDevice*) override { return true; }
  // Closes the saved state that UpdateClip may have left open. Otherwise the Restore at the end of
  // DrawWithPainter would undo that state and not its own.
  bool end() override {
    if (FClipped) C.Restore();
    FClipped = false;
    return true;
  }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& s) override {
    const DirtyFlags f = s.state();
    if (f & DirtyPen) FPen = s.pen();
    if (f & DirtyBrush) FBrush = s.brush();
    if (f & DirtyTransform) FTransform = s.transform();
    // The clip is worked out again on a change of transform too, since its bounds are mapped
    // through the painter's transform.
    if (f & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled | DirtyTransform)) UpdateClip();
  }

  // The path is mapped to the page before it is recorded, so no world transform has to be written.
  // The pen's width cannot be mapped with the points and is scaled by PenScale.
  void drawPath(const QPainterPath& aPath) override {
    const bool pen = FPen.style() != Qt::NoPen, brush = FBrush.style() != Qt::NoBrush;
    if (aPath.isEmpty() || (!pen && !brush)) return;
    const QPainterPath p = FTransform.map(aPath);
    C.SelectPen(FPen, PenScale());
    C.SelectBrush(BrushColor(), !brush);
    C.SetPolyFillMode(p.fillRule() == Qt::WindingFill);
    TRVDLPolyDraw draw;
    draw.Bounds = Rc(p.boundingRect());
    for (int i = 0; i < p.elementCount(); ++i) {
      const QPainterPath::Element e = p.elementAt(i);
      draw.Points.push_back(Pt(e));
      // A cubic curve has three elements in a Qt path. All three are written with the curve type,
      // as the player reads a curve as a group of three points.
      draw.Types.push_back(e.isMoveTo() ? rvdl::PtMoveTo : e.isLineTo() ? rvdl::PtLineTo : rvdl::PtBezierTo);
    }
    C.Add(TRVDLBeginPath{});
    C.Add(draw);
    C.Add(TRVDLEndPath{});
    // One combined record paints fill and outline together. The early return above ensures that at
    // least one of the two applies.
    if (pen && brush) C.Add(TRVDLStrokeAndFillPath{draw.Bounds});
    else if (brush) C.Add(TRVDLFillPath{draw.Bounds});
    else C.Add(TRVDLStrokePath{draw.Bounds});
  }

  void drawPolygon(const QPointF* aPoints, int aCount, PolygonDrawMode aMode) override {
    if (aCount <= 0) return;
    QPolygonF poly = FTransform.map(QPolygonF(QList<QPointF>(aPoints, aPoints + aCount)));
    TRVDLPolyRecord rec;
    rec.Bounds = Rc(poly.boundingRect());
    for (const QPointF& q : poly) rec.Points.push_back(Pt(q));
    if (aMode == PolylineMode) {
      // A polyline has no inside to fill, so without a pen there is nothing to record.
      if (FPen.style() == Qt::NoPen) return;
      C.SelectPen(FPen, PenScale());
      C.Add(TRVDLPolyline{rec});
      return;
    }
    const bool brush = FBrush.style() != Qt::NoBrush;
    if (!brush && FPen.style() == Qt::NoPen) return;
    C.SelectPen(FPen, PenScale());
    C.SelectBrush(BrushColor(), !brush);
    // Only the winding mode asks for that rule; odd-even and convex polygons are written with the
    // alternate one.
    C.SetPolyFillMode(aMode == WindingMode);
    C.Add(TRVDLPolygon{rec});
  }

  void drawPixmap(const QRectF& aRect, const QPixmap& aPixmap, const QRectF& aSource) override {
    drawImage(aRect, aPixmap.toImage(), aSource, Qt::AutoColor);
  }

  void drawImage(const QRectF& aRect, const QImage& aImage, const QRectF& aSource,
                 Qt::ImageConversionFlags) override {
    if (aImage.isNull()) return;
    TRVDLStretchBlt blt;
    blt.Src = Rc(aSource);
    blt.Image = C.AddImage(aImage);
    // Shifts and scales keep a rectangle upright, so the mapped rectangle is enough and no state
    // has to be saved.
    if (FTransform.type() <= QTransform::TxScale) {
      blt.Dest = blt.Bounds = Rc(FTransform.mapRect(aRect));
      C.Add(blt);
      return;
    }
    // Rotated or sheared: drawn through the world transform.
    blt.Dest = Rc(aRect);
    blt.Bounds = Rc(FTransform.mapRect(aRect));
    // These save and restore records go straight into the list without touching FDc. Nothing is
    // selected between them, so the mirrored state stays right.
    C.Add(TRVDLSaveDC{});
    C.Add(TRVDLSetWorldTransform{{float(FTransform.m11()), float(FTransform.m12()), float(FTransform.m21()),
                                  float(FTransform.m22()), float(FTransform.dx()), float(FTransform.dy())}});
    C.Add(blt);
    C.Add(TRVDLRestoreDC{-1});
  }

  void drawTextItem(const QPointF& aPoint, const QTextItem& aItem) override {
    const QString text = aItem.text();
    if (text.isEmpty()) return;
    QFont font = aItem.font();
    // The square root of the determinant is the average scale of both axes: doubling x and y gives
    // a determinant of 4 and a scale of 2. The tolerance below keeps rounding noise from changing
    // the font.
    const qreal scale = std::sqrt(std::abs(FTransform.determinant()));
    if (std::abs(scale - 1) > 1e-6) {
      // QFont answers -1 for the pixel size of a font set in points, and such a font is scaled in
      // points instead. Pixel sizes are whole and at least 1.
      if (font.pixelSize() > 0) font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
      else font.setPointSizeF(font.pointSizeF() * scale);
    }
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return;
    // aPoint is on the baseline while a line is placed by its top, hence the ascent. FTransform
    // already contains the canvas offset, as DrawWithPainter translates by it, and DrawGlyphRun
    // adds it again, so it is taken off here.
    QPointF at = FTransform.map(aPoint) - QPointF(0, line.ascent()) - C.Offset();
    RVDrawTextRange(C, layout, line, at, 0, int(text.size()), FPen.color());
  }

 private:
  // A cosmetic pen keeps its width at any scale; other pens grow with the average scale of the
  // transform.
  qreal PenScale() const { return FPen.isCosmetic() ? 1.0 : std::sqrt(std::abs(FTransform.determinant())); }
  QColor BrushColor() const {
    // A gradient is recorded as one flat colour, that of its first stop.
    if (const QGradient* g = FBrush.gradient(); g && !g->stops().isEmpty()) return g->stops().front().second;
    return FBrush.color();
  }
  // Qt's clip as a clip rectangle of its own saved state.
  void UpdateClip() {
    // An intersecting clip can only shrink, so the former clip is undone by a restore before the
    // new one is set. At most one such state is open at a time.
    if (FClipped) C.Restore();
    FClipped = false;
    QPainter* p = painter();
    if (!p || !p->hasClipping()) return;
    // Only the bounding rectangle is recorded, so a clip of another shape lets through whatever
    // lies within its bounds.
    QRectF r = p->transform().mapRect(p->clipBoundingRect());
    C.Save();
    C.Add(TRVDLIntersectClipRect{Rc(r)});
    FClipped = true;
  }

  TRVRecorderCanvas& C;
  QPen FPen;
  QBrush FBrush;
  QTransform FTransform;
  bool FClipped = false;
};

class TRVRecordingDevice : public QPaintDevice {
 public:
  TRVRecordingDevice(TRVRecorderCanvas& aCanvas, const QSize& aSize) : FEngine(aCanvas), FSize(aSize) {}
  ~TRVRecordingDevice() override = default;
  // Qt asks for the engine through a const method but changes it while painting. The engine is a
  // member of the device, so the device must outlive a painter that uses it.
  QPaintEngine* paintEngine() const override { return const_cast<TRVRecordingEngine*>(&FEngine); }

 protected:
  int metric(PaintDeviceMetric aMetric) const override {
    switch (aMetric) {
      case PdmWidth: return FSize.width();
      case PdmHeight: return FSize.height();
      // Derived from the 96 dots per inch reported below, so that size and resolution agree: 960
      // pixels are 254 mm.
      case PdmWidthMM: return int(FSize.width() * 25.4 / 96);
      case PdmHeightMM: return int(FSize.height() * 25.4 / 96);
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  TRVRecordingEngine FEngine;
  QSize FSize;
};

}  // namespace

// ------------------------------------------------------------ recorder

TRVRecorderCanvas::TRVRecorderCanvas(TRVDisplayDocument& aDocument, const QSizeF& aPageSize, TRVFontFaces* aFaces)
    : FDocument(aDocument), FOwnFaces(aFaces ? nullptr : std::make_unique<TRVFontFaces>()),
      FFaces(aFaces ? aFaces : FOwnFaces.get()), FPageSize(aPageSize) {
  // The header has to be the first record, but its handle count is only known at the end and is
  // filled in by TakePage.
  TRVDLHeader h;
  h.Bounds = Rc(QRectF(QPointF(0, 0), aPageSize));
  h.Size = {float(aPageSize.width()), float(aPageSize.height())};
  FWriter.Add(h);
}

TRVRecorderCanvas::~TRVRecorderCanvas() = default;

QByteArray TRVRecorderCanvas::EndPage() {
  // A page that was already taken comes back empty and is not added to the document again.
  QByteArray records = TakePage();
  if (!records.isEmpty()) FDocument.AddPage(records);
  return records;
}

QByteArray TRVRecorderCanvas::TakePage() {
  // Ends the page once; later calls answer an empty array. The end record goes in first, then the
  // handle count, which is final because no further object will be created, and then the bytes are
  // taken.
  if (FEnded) return QByteArray();
  FEnded = true;
  FWriter.Add(TRVDLEof{});
  FWriter.SetHandles(FNextIndex);
  return FWriter.Take();
}

// aCurrent is the field of FDc for this kind of object. Selecting what is already current writes
// nothing, which is correct only as long as FDc matches the list.
void TRVRecorderCanvas::Select(quint32& aCurrent, quint32 aIndex) {
  if (aCurrent == aIndex) return;
  FWriter.Add(TRVDLSelectObject{aIndex});
  aCurrent = aIndex;
}

// Pens with the same style, colour and scaled width share one object. The null pen is a stock
// object and needs no slot in the table.
void TRVRecorderCanvas::SelectPen(const QPen& aPen, qreal aScale) {
  if (aPen.style() == Qt::NoPen) {
    Select(FDc.Pen, rvdl::StockObject | rvdl::NullPen);
    return;
  }
  const quint32 style = PenStyle(aPen), color = ColorRef(aPen.color());
  const float width = float(aPen.widthF() * aScale);
  const QString key = QStringLiteral("%1|%2|%3").arg(style).arg(color).arg(double(width));
  // 0 stands for an unknown pen, since the player does not accept 0 as a table index.
  quint32 index = FPens.value(key, 0);
  if (!index) {
    index = NewIndex();
    TRVDLExtCreatePen pen;
    pen.Index = index;
    pen.Style = style;
    pen.Width = width;
    pen.Color = color;
    FWriter.Add(pen);
    FPens.insert(key, index);
  }
  Select(FDc.Pen, index);
}

// Works like SelectPen, with the colour alone as the key.
void TRVRecorderCanvas::SelectBrush(const QColor& aColor, bool aNull) {
  if (aNull) {
    Select(FDc.Brush, rvdl::StockObject | rvdl::NullBrush);
    return;
  }
  const quint32 color = ColorRef(aColor);
  const QString key = QString::number(color);
  quint32 index = FBrushes.value(key, 0);
  if (!index) {
    index = NewIndex();
    FWriter.Add(TRVDLCreateBrushIndirect{index, rvdl::BsSolid, color, 0});
    FBrushes.insert(key, index);
  }
  Select(FDc.Brush, index);
}

void TRVRecorderCanvas::SetPolyFillMode(bool aWinding) {
  quint32 mode = aWinding ? rvdl::Winding : rvdl::Alternate;
  if (FDc.PolyFill == mode) return;
  FWriter.Add(TRVDLSetPolyFillMode{mode});
  FDc.PolyFill = mode;
}

void TRVRecorderCanvas::SelectFont(const QRawFont& aFont) {
  // Runs of one font follow each other: the last one's object and file are
  // kept.
  if (FLastFontIndex && aFont == FLastFont) {
    Select(FDc.Font, FLastFontIndex);
    return;
  }
  // Two raw fonts that agree in family, style name, size, weight and slant share one font object,
  // even if they do not compare equal.
  const QString key = aFont.familyName() + QLatin1Char('|') + aFont.styleName() + QLatin1Char('|') +
                      QString::number(aFont.pixelSize()) + QLatin1Char('|') + QString::number(aFont.weight()) +
                      QLatin1Char('|') + QString::number(int(aFont.style()));
  quint32 index = FFonts.value(key, 0);
  if (!index) {
    index = NewIndex();
    TRVDLExtCreateFontIndirectW f;
    f.Index = index;
    // Written negative, which in GDI means the height of the characters and not of the cell. The
    // player takes the absolute value.
    f.Font.Height = -float(aFont.pixelSize());
    f.Font.Weight = aFont.weight();
    f.Font.Italic = aFont.style() != QFont::StyleNormal;
    f.Font.FaceName = aFont.familyName();
    f.Ascent = float(aFont.ascent());
    f.Descent = float(aFont.descent());
    f.Cell = float(aFont.pixelSize());
    FWriter.Add(f);
    TRVFontFile file = FFaces->Locate(aFont);
    // Must follow the record that creates the font, because creating resets the slot in the
    // player. When no file matches, the record is left out and the player has only the name.
    if (file.IsValid()) FWriter.Add(TRVDLFontFace{index, file.Path, quint32(file.Index)});
    FFonts.insert(key, index);
  }
  FLastFont = aFont;
  FLastFontIndex = index;
  FLastFile = FFaces->Locate(aFont);
  Select(FDc.Font, index);
}

void TRVRecorderCanvas::SetTextColor(const QColor& aColor) {
  // Transparent background and baseline alignment are written before the first text of a state.
  // The flag is part of FDc, so after a Restore to a state from before that text they are written
  // again.
  if (!FDc.TextMode) {
    FWriter.Add(TRVDLSetBkMode{rvdl::Transparent});
    FWriter.Add(TRVDLSetTextAlign{rvdl::TaBaseline});
    FDc.TextMode = true;
  }
  quint32 c = ColorRef(aColor);
  // The flag tells a colour that was never set from black, whose value is 0.
  if (FDc.TextColorSet && FDc.TextColor == c) return;
  FWriter.Add(TRVDLSetTextColor{c});
  FDc.TextColor = c;
  FDc.TextColorSet = true;
}

void TRVRecorderCanvas::FillRect(const QRectF& aRect, const QColor& aColor) {
  if (aColor.alpha() == 0 || aRect.isEmpty()) return;
  const QRectF r = aRect.translated(FState.Offset);
  if (aColor.alpha() < 255) {
    // A translucent fill: one pixel of the colour, blended over the rectangle.
    QImage pixel(1, 1, QImage::Format_ARGB32);
    // The pixel is opaque. The alpha travels only in the blend word, or it would be applied twice.
    pixel.fill(QColor(aColor.red(), aColor.green(), aColor.blue()));
    TRVDLAlphaBlend blend;
    blend.Bounds = blend.Dest = Rc(r);
    blend.Src = {0, 0, 1, 1};
    // Bits 16 to 23 are where the player reads the opacity: alpha 128 gives 0x800000.
    blend.Blend = quint32(aColor.alpha()) << 16;
    blend.Image = FDocument.AddImage(pixel);
    FWriter.Add(blend);
    return;
  }
  SelectBrush(aColor, false);
  // A rectangle record both fills and outlines, so the null pen keeps an earlier pen from drawing
  // a border.
  SelectPen(QPen(Qt::NoPen));
  FWriter.Add(TRVDLRectangle{Rc(r)});
}

void TRVRecorderCanvas::DrawRect(const QRectF& aRect, const QPen& aPen) {
  if (aPen.style() == Qt::NoPen) return;
  SelectPen(aPen);
  // The null brush leaves the inside of the rectangle unpainted, whatever brush was selected
  // before.
  SelectBrush(QColor(), true);
  FWriter.Add(TRVDLRectangle{Rc(aRect.translated(FState.Offset))});
}

void TRVRecorderCanvas::DrawLine(const QPointF& aFrom, const QPointF& aTo, const QPen& aPen) {
  if (aPen.style() == Qt::NoPen) return;
  SelectPen(aPen);
  // A line record starts from the current position, so the move has to come first.
  FWriter.Add(TRVDLMoveToEx{Pt(aFrom + FState.Offset)});
  FWriter.Add(TRVDLLineTo{Pt(aTo + FState.Offset)});
}

void TRVRecorderCanvas::DrawPolyline(const QPolygonF& aPoints, const QPen& aPen) {
  if (aPen.style() == Qt::NoPen || aPoints.isEmpty()) return;
  SelectPen(aPen);
  TRVDLPolyline p;
  QPolygonF moved = aPoints.translated(FState.Offset);
  p.Bounds = Rc(moved.boundingRect());
  for (const QPointF& q : moved) p.Points.push_back(Pt(q));
  FWriter.Add(p);
}

void TRVRecorderCanvas::DrawGlyphRun(const QPointF& aOrigin, const QGlyphRun& aRun, const QColor& aColor,
                                     const QString& aText, const std::vector<qreal>& aCharX) {
  if (aRun.glyphIndexes().isEmpty()) return;
  SelectFont(aRun.rawFont());
  SetTextColor(aColor);
  const QPointF origin = aOrigin + FState.Offset;
  const QList<QPointF> pos = aRun.positions();
  // aCharX holds the edges of the characters, one more than there are characters: "abc" needs
  // four. If the numbers do not fit, the text is dropped and the glyph ids are recorded in its
  // place.
  const bool withText = !aText.isEmpty() && aCharX.size() == size_t(aText.size()) + 1;
  qreal left = pos.front().x();
  for (const QPointF& p : pos) left = std::min(left, p.x());
  // In right to left text the first edge is the rightmost, so the smaller of the two outer edges
  // is the left side.
  if (withText) left = std::min(aCharX.front(), aCharX.back());
  const QPointF reference(origin.x() + left, origin.y() + pos.front().y());
  TextRecord(reference, aRun.boundingRect().translated(origin), aRun, withText ? aText : QString(), aCharX, origin);
}

void TRVRecorderCanvas::SpreadClusters(TRVDLGlyphRun& aRun, bool aRightToLeft) {
  // No face to shape with: glyphs are spread over the characters in order.
  const size_t g = aRun.Glyphs.size(), n = size_t(aRun.SourceText.size());
  aRun.Clusters.clear();
  for (size_t i = 0; i < g; ++i) {
    // Spreads the first glyph to the last over the first character to the last: three glyphs over
    // five characters get 0, 2 and 4, or 4, 2 and 0 from right to left. A single glyph avoids the
    // division by zero. The source text must not be empty, since n - 1 is used.
    size_t c = g > 1 ? i * (n - 1) / (g - 1) : 0;
    aRun.Clusters.push_back(quint32(aRightToLeft ? n - 1 - c : c));
  }
}

bool TRVRecorderCanvas::FitClusters(TRVFontFaces& aFaces, const TRVFontFile& aFile, qreal aPixelSize,
                                    bool aRightToLeft, qreal aWidth, TRVDLGlyphRun& aRun) {
  // Replaces the run's clusters by those HarfBuzz finds for the source text, and its glyphs too if
  // the two shapings differ. On false the run is untouched, and the callers then use
  // SpreadClusters.
  TRVShapedText shaped;
  if (!aFaces.Shape(aFile, aPixelSize, aRun.SourceText, aRightToLeft, shaped) || shaped.Glyphs.empty()) return false;
  // Qt leaves out glyphs it does not draw (the spaces at a line's end): its
  // glyphs are found in order among HarfBuzz's.
  std::vector<quint32> clusters;
  clusters.reserve(aRun.Glyphs.size());
  // The inner index moves on at each step, the outer one only on a match. Qt's glyphs 5, 9 against
  // HarfBuzz's 5, 9, 3 take the first two clusters and pass over the 3.
  for (size_t i = 0, j = 0; i < aRun.Glyphs.size() && j < shaped.Glyphs.size(); ++j)
    if (shaped.Glyphs[j] == aRun.Glyphs[i]) {
      clusters.push_back(shaped.Clusters[j]);
      ++i;
    }
  // All of Qt's glyphs were found, so its ids and positions stay and only the clusters are new.
  if (clusters.size() == aRun.Glyphs.size()) {
    aRun.Clusters = std::move(clusters);
    return true;
  }
  // Qt shaped otherwise: the record keeps HarfBuzz's glyphs, spread over the
  // width the layout gave the text.
  const qreal k = shaped.Width > 0 ? aWidth / shaped.Width : 1;
  // Ids, clusters and positions are replaced together, so they stay parallel. Only x is stretched:
  // a layout width of 100 over a shaped width of 80 multiplies it by 1.25.
  aRun.Glyphs = shaped.Glyphs;
  aRun.Clusters = shaped.Clusters;
  aRun.Positions.clear();
  for (const QPointF& p : shaped.Positions) aRun.Positions.push_back({float(p.x() * k), float(p.y())});
  return true;
}

bool TRVRecorderCanvas::FitPendingClusters(TRVFontFaces& aFaces, const std::vector<TRVPendingClusters>& aPending,
                                           std::vector<TRVDisplayRecord>& aRecords) {
  // Does later what TextRecord put off. An entry must point at a glyph run in aRecords; the first
  // that does not ends the work with false, and the runs before it keep their new clusters.
  for (const TRVPendingClusters& p : aPending) {
    auto* run = p.Record >= 0 && size_t(p.Record) < aRecords.size() ? std::get_if<TRVDLGlyphRun>(&aRecords[size_t(p.Record)])
                                                                    : nullptr;
    if (!run) return false;
    if (!FitClusters(aFaces, p.File, p.PixelSize, p.RightToLeft, p.Width, *run))
      SpreadClusters(*run, p.RightToLeft);
  }
  return true;
}

void TRVRecorderCanvas::TextRecord(const QPointF& aReference, const QRectF& aBounds, const QGlyphRun& aRun,
                                   const QString& aText, const std::vector<qreal>& aCharX, const QPointF& aOrigin) {
  const QList<quint32> glyphs = aRun.glyphIndexes();
  const QList<QPointF> pos = aRun.positions();
  TRVDLExtTextOutW text;
  text.Bounds = Rc(aBounds);
  text.Reference = Pt(aReference);
  if (aRun.isRightToLeft()) text.Options |= rvdl::EtoRtlReading;
  TRVDLGlyphRun run;
  for (int i = 0; i < glyphs.size(); ++i) {
    run.Glyphs.push_back(glyphs[i]);
    // Positions are relative to the reference point, because the player draws the run from there.
    run.Positions.push_back(Pt(aOrigin + pos[i] - aReference));
  }
  if (!aText.isEmpty()) {
    // Advances of the characters from their positions on the line.
    text.Text = aText;
    // The absolute value serves both directions: edges 0, 8, 14 give advances 8 and 6, and edges
    // 14, 8, 0 give 6 and 8.
    for (size_t i = 0; i + 1 < aCharX.size(); ++i) text.Dx.push_back(float(std::abs(aCharX[i + 1] - aCharX[i])));
    run.SourceText = aText;
    // Clusters from HarfBuzz shaping the same text with the same face (now,
    // or by whoever takes the page).
    const QRawFont font = aRun.rawFont();
    // SelectFont has usually just looked up this font, so its file is used again without another
    // search.
    const TRVFontFile file = FLastFontIndex && font == FLastFont ? FLastFile : FFaces->Locate(font);
    const qreal width = aCharX.empty() ? 0 : std::abs(aCharX.back() - aCharX.front());
    const qreal size = font.pixelSize();
    // The estimate keeps the run complete until FitPendingClusters refines it.
    if (file.IsValid() && FClustersLater) {
      SpreadClusters(run, aRun.isRightToLeft());
      // The text record takes the next place and the run the one after it: with 7 records in the
      // list they become 7 and 8. Nothing may be added between this line and the two writes at the
      // end.
      FPendingClusters.push_back({FWriter.Count() + 1, file, size, aRun.isRightToLeft(), width});
    } else if (!file.IsValid() || !FitClusters(*FFaces, file, size, aRun.isRightToLeft(), width, run)) {
      SpreadClusters(run, aRun.isRightToLeft());
    }
  } else {
    // No source text: the glyph ids stand as the characters.
    text.Options |= rvdl::EtoGlyphIndex;
    for (int i = 0; i < glyphs.size(); ++i) {
      // A character has room for the low 16 bits only; the full id is kept in the glyph run.
      text.Text += QChar(char16_t(glyphs[i] & 0xFFFF));
      // An advance is the distance to the next glyph. The last glyph has none after it, so the
      // font's own advance is used.
      qreal next = i + 1 < glyphs.size() ? pos[i + 1].x()
                                        : pos[i].x() + aRun.rawFont().advancesForGlyphIndexes({glyphs[i]}).value(0).x();
      text.Dx.push_back(float(std::abs(next - pos[i].x())));
      run.Clusters.push_back(quint32(i));
    }
    run.SourceText = text.Text;
  }
  // The run has to come directly after the text, as the player looks only one record ahead.
  FWriter.Add(text);
  FWriter.Add(run);
}

namespace {

// Shaped the way the layout shapes: QTextLayout in the same font. The
// lines' runs go to aCanvas from aOrigin; answers the lines' height.
qreal LayOutText(TRVCanvas& aCanvas, const QPointF& aOrigin, qreal aWidth, int aFlags, const QString& aText,
                 const QFont& aFont) {
  QTextLayout layout(aText, aFont);
  QTextOption opt;
  opt.setWrapMode((aFlags & Qt::TextSingleLine) ? QTextOption::NoWrap : QTextOption::WordWrap);
  // Only the horizontal part goes to the layout; VerticalShift handles the vertical flags once the
  // height is known.
  opt.setAlignment(Qt::Alignment(aFlags) & Qt::AlignHorizontal_Mask);
  layout.setTextOption(opt);
  layout.beginLayout();
  qreal y = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(aWidth);
    // Lines are stacked by their heights from 0, so y ends as the height of the whole text.
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  for (int k = 0; k < layout.lineCount(); ++k) {
    QTextLine line = layout.lineAt(k);
    // The colour is left invalid here because the callers keep the captured runs and give the real
    // colour when they draw them.
    RVDrawTextRange(aCanvas, layout, line, aOrigin, line.textStart(), line.textStart() + line.textLength(), QColor());
  }
  return y;
}

qreal VerticalShift(const QRectF& aRect, int aFlags, qreal aHeight) {
  return (aFlags & Qt::AlignBottom) ? aRect.height() - aHeight
         : (aFlags & Qt::AlignVCenter) ? (aRect.height() - aHeight) / 2
                                       : 0;
}

}  // namespace

// One laid out text, with its runs placed from the origin (0, 0). It holds neither position nor
// colour, so one entry serves the same text in different places and colours.
struct TRVShapedTexts::TEntry {
  QFont Font;
  int Flags = 0;
  qreal Width = 0;
  qreal Height = 0;
  std::vector<TRVRunCapture::TRun> Runs;
};

TRVShapedTexts::TRVShapedTexts() = default;
TRVShapedTexts::~TRVShapedTexts() = default;

const TRVShapedTexts::TEntry& TRVShapedTexts::Get(const QRectF& aRect, int aFlags, const QString& aText,
                                                  const QFont& aFont) {
  // Kept small: a long run of different texts starts the table afresh.
  constexpr int kMaxEntries = 512;
  // Entries are grouped by text and then compared by flags, width and font. The height of the
  // rectangle is left out because it only affects the vertical shift. The returned reference holds
  // until the table is cleared, so it should be used before the next call.
  std::vector<std::shared_ptr<TEntry>>& same = FEntries[aText];
  for (const auto& e : same)
    if (e->Flags == aFlags && e->Width == aRect.width() && e->Font == aFont) return *e;
  if (FCount >= kMaxEntries) {
    // Clearing destroys the list that "same" refers to, so the search starts over with a new call.
    // The count is then 0, so this branch is not taken twice.
    FEntries.clear();
    FCount = 0;
    return Get(aRect, aFlags, aText, aFont);
  }
  auto e = std::make_shared<TEntry>();
  e->Font = aFont;
  e->Flags = aFlags;
  e->Width = aRect.width();
  TRVRunCapture capture;
  e->Height = LayOutText(capture, QPointF(), aRect.width(), aFlags, aText, aFont);
  e->Runs = std::move(capture.Runs);
  ++FCount;
  same.push_back(std::move(e));
  return *same.back();
}

void TRVRecorderCanvas::DrawText(const QRectF& aRect, int aFlags, const QString& aText, const QFont& aFont,
                                 const QColor& aColor) {
  if (aText.isEmpty()) return;
  if (!FTexts) {
    // The runs' origin does not depend on the lines' height, which is only
    // known once they are laid out.
    TRVRunCapture capture;
    const qreal height = LayOutText(capture, QPointF(), aRect.width(), aFlags, aText, aFont);
    const QPointF origin = aRect.topLeft() + QPointF(0, VerticalShift(aRect, aFlags, height));
    for (const TRVRunCapture::TRun& r : capture.Runs) DrawGlyphRun(origin, r.Run, aColor, r.Text, r.CharX);
    return;
  }
  const TRVShapedTexts::TEntry& e = FTexts->Get(aRect, aFlags, aText, aFont);
  // The shift is worked out for each call, since rectangles of different heights can share one
  // entry.
  const QPointF origin = aRect.topLeft() + QPointF(0, VerticalShift(aRect, aFlags, e.Height));
  for (const TRVRunCapture::TRun& r : e.Runs) DrawGlyphRun(origin, r.Run, aColor, r.Text, r.CharX);
}

void TRVRecorderCanvas::DrawImage(const QRectF& aRect, const QImage& aImage) {
  if (aImage.isNull() || aRect.isEmpty()) return;
  TRVDLStretchBlt blt;
  blt.Bounds = blt.Dest = Rc(aRect.translated(FState.Offset));
  blt.Src = {0, 0, float(aImage.width()), float(aImage.height())};
  blt.Image = FDocument.AddImage(aImage);
  FWriter.Add(blt);
}

void TRVRecorderCanvas::DrawWithPainter(const QRectF& aRect, const std::function<void(QPainter&)>& aPaint) {
  Save();
  ClipRect(aRect);
  {
    // The inner block ends the painter before Restore runs, so a clip state the engine opened is
    // closed first. The device is declared before the painter and so outlives it. The size is at
    // least one pixel each way.
    TRVRecordingDevice device(*this, FPageSize.toSize().expandedTo(QSize(1, 1)));
    QPainter painter(&device);
    // Gives aPaint the same coordinates as the canvas methods use.
    painter.translate(FState.Offset);
    aPaint(painter);
  }
  Restore();
}

void TRVRecorderCanvas::Save() {
  // Beyond the states a list may hold, the state is kept here only (the
  // clip of such deep levels is not undone).
  bool saved = FDcStack.size() + 1 < size_t(rvdl::MaxStates);
  // The record and the copy of FDc belong together: the list and the mirrored state gain one level
  // each.
  if (saved) {
    FWriter.Add(TRVDLSaveDC{});
    FDcStack.push_back(FDc);
  }
  // Pushed even when no record was written, and the flag lets Restore tell the two cases apart, so
  // calls stay paired at any depth.
  FStack.push_back({FState, saved});
}

void TRVRecorderCanvas::Restore() {
  // A Restore without its Save does nothing and writes no record the player would reject.
  if (FStack.empty()) return;
  auto [state, saved] = FStack.back();
  FStack.pop_back();
  FState = state;
  if (saved) {
    FWriter.Add(TRVDLRestoreDC{-1});
    // The player goes back to its older selections, and FDc must follow. Otherwise Select would
    // take an object chosen inside the level as still current and leave out a record that is
    // needed.
    FDc = FDcStack.back();
    FDcStack.pop_back();
  }
}

void TRVRecorderCanvas::ClipRect(const QRectF& aRect) {
  // The clip only gets smaller; it grows again when the enclosing state is restored.
  FWriter.Add(TRVDLIntersectClipRect{Rc(aRect.translated(FState.Offset))});
}

// Writes no record. The offset is added to coordinates as they are recorded, and it is part of
// FState, so Restore undoes it.
void TRVRecorderCanvas::Translate(const QPointF& aOffset) { FState.Offset += aOffset; }
