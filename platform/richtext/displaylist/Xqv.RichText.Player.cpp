/*
 * Replays display records onto a QPainter while keeping a device-context state of its own beside
 * the painter's. Play visits the records in order: the header sizes the object table, create
 * records fill its slots, select records make a slot current, and drawing records use what is
 * current. The state and the painter are saved and restored together, so their two stacks must
 * stay in step. Mapping records change the state first and then rebuild the painter's transform
 * from it. Between the start and the end of a path, open figures gather in one shared path, which
 * a later fill or stroke record paints and empties.
 */
#include "Xqv.RichText.Player.h"

#include <QFileInfo>
#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>

namespace {

// Red sits in the low byte: 0x0000FF is pure red and 0xFF0000 pure blue. Bits above the low 24 are
// dropped, so the colour comes out opaque.
QColor FromRef(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
QPointF P(const TRVDLPoint& p) { return {p.X, p.Y}; }
// Built from two corners and then normalized, so swapped edges still give a positive size: left 30
// and right 10 become left 10, width 20.
QRectF R(const TRVDLRect& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)).normalized(); }
// QTransform maps a point as a row vector, so in a product of these matrices the left factor is
// applied first. ApplyTransform and the world transform records depend on that order.
QTransform X(const TRVDLXForm& x) { return QTransform(x.M11, x.M12, x.M21, x.M22, x.Dx, x.Dy); }

// The style word holds three separate fields: the dash pattern in the low four bits, the cap in
// 0x0F00 and the join in 0xF000. A null pattern returns before width and colour matter. An
// unlisted pattern stays solid, and an unlisted cap or join becomes round. A width of 0 gives Qt's
// cosmetic pen, one pixel wide at any scale.
QPen PenOf(quint32 aStyle, float aWidth, quint32 aColor) {
  if ((aStyle & 0x0F) == rvdl::PsNull) return QPen(Qt::NoPen);
  QPen pen(FromRef(aColor));
  pen.setWidthF(aWidth);
  switch (aStyle & 0x0F) {
    case rvdl::PsDash: pen.setStyle(Qt::DashLine); break;
    case rvdl::PsDot: pen.setStyle(Qt::DotLine); break;
    case rvdl::PsDashDot: pen.setStyle(Qt::DashDotLine); break;
    case rvdl::PsDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  switch (aStyle & 0x0F00) {
    case rvdl::PsEndCapFlat: pen.setCapStyle(Qt::FlatCap); break;
    case rvdl::PsEndCapSquare: pen.setCapStyle(Qt::SquareCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
  }
  switch (aStyle & 0xF000) {
    case rvdl::PsJoinBevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case rvdl::PsJoinMiter: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
  }
  return pen;
}

// One slot of the object table. Kind tells which members count, and a slot of kind 0 selects
// nothing. For fonts the slot also caches the resolved QRawFont, so resetting the slot drops that
// cache too.
struct TObject {
  int Kind = 0;  // 0 free, 1 pen, 2 brush, 6 font
  QPen Pen;
  QBrush Brush;
  TRVDLLogFont Font;
  float Ascent = 0, Descent = 0;
  QString FacePath;
  int FaceIndex = -1;
  QRawFont Raw;
  // Set as soon as RawFont has tried, even if the result is invalid, so a font that fails is not
  // resolved again for each text. A font face record clears it, because it can change the choice.
  bool RawMade = false;
  quint32 GlyphCount = 0;   // of Raw: ids at or above it are not drawn
};

// Glyphs of a face, from its 'maxp' table (0 when it has none).
quint32 GlyphCountOf(const QRawFont& aFont) {
  const QByteArray maxp = aFont.fontTable("maxp");
  if (maxp.size() < 6) return 0;
  // The glyph count is a big-endian 16-bit number at offset 4, hence the minimum of 6 bytes: bytes
  // 0x01 and 0x2C give 300. A result of 0 means the count is unknown, and DrawText then applies no
  // limit.
  return quint32(quint8(maxp[4])) << 8 | quint8(maxp[5]);
}

// The state that a save copies whole and a restore brings back. The pen and brush are held as
// copies, but the font as a table index, so refilling or deleting a font's slot affects text drawn
// later while a selected pen stays as it was. The clip is absent here because the painter's own
// save keeps it; the path being built is not part of it either.
struct TDc {
  QPen Pen = QPen(Qt::black, 0);
  QBrush Brush = QBrush(Qt::NoBrush);
  int Font = -1;
  QColor TextColor = Qt::black;
  quint32 TextAlign = 0;
  quint32 BkMode = rvdl::Opaque;
  QColor BkColor = Qt::white;
  quint32 PolyFill = rvdl::Alternate;
  // ArcPath treats 2 as clockwise and any other value as counter-clockwise.
  quint32 ArcDirection = 1;
  QPointF Position;
  // Only modes 7 and 8 apply the two extents. In other modes they are stored, but only the origins
  // move the drawing.
  quint32 MapMode = 1;
  QSizeF WinExt{1, 1}, ViewExt{1, 1};
  QPointF WinOrg, ViewOrg;
  QTransform World;
};

class TPlayer {
 public:
  // Base is the caller's transform, taken before anything is played. It is applied last, so a
  // caller can place or scale the whole page, and clip regions are set in its coordinates.
  TPlayer(const TRVDisplayDocument& aDoc, QPainter& aPainter) : Doc(aDoc), Pa(aPainter), Base(aPainter.transform()) {}
  const TRVDisplayDocument& Doc;
  QPainter& Pa;
  QTransform Base;
  std::vector<TObject> Objects;
  TDc Dc;
  std::vector<TDc> Stack;
  bool InPath = false;
  QPainterPath Path;
  QString Error;

  // Rebuilds the painter's transform from the state instead of adding to the current one, so it
  // can follow any change in any order. A point passes through the world transform, the window
  // origin, the scale, the viewport origin and Base. With window origin 100, window extent 200,
  // viewport extent 400 and viewport origin 10, x = 150 becomes 50, then 100, then 110.
  void ApplyTransform() {
    QTransform mapping;
    mapping.translate(-Dc.WinOrg.x(), -Dc.WinOrg.y());
    if (Dc.MapMode == 8 /* anisotropic */ || Dc.MapMode == 7 /* isotropic */) {
      // A zero window extent leaves the axis unscaled, which avoids a division by zero.
      qreal sx = Dc.WinExt.width() ? Dc.ViewExt.width() / Dc.WinExt.width() : 1;
      qreal sy = Dc.WinExt.height() ? Dc.ViewExt.height() / Dc.WinExt.height() : 1;
      QTransform s;
      s.scale(sx, sy);
      mapping = mapping * s;
    }
    QTransform to;
    to.translate(Dc.ViewOrg.x(), Dc.ViewOrg.y());
    Pa.setTransform(Dc.World * mapping * to * Base);
  }

  // Index 0 is refused like one past the end, so slot 0 stays unused. The recorder relies on this
  // when it takes 0 to mean that no object exists yet.
  TObject* Obj(quint32 i) { return i > 0 && i < Objects.size() ? &Objects[i] : nullptr; }
  // The table entry a create record fills; an index outside the table
  // fills a scratch entry nobody selects.
  TObject& Slot(quint32 i) {
    if (i == 0 || i >= Objects.size()) {
      Scratch = TObject();
      return Scratch;
    }
    return Objects[i];
  }
  TObject Scratch;

  // Makes a stock object or a table entry current. An unknown stock number, an index outside the
  // table or a free slot leaves the state as it was.
  void Select(quint32 i) {
    if (i & rvdl::StockObject) {
      static const quint32 greys[] = {0xFFFFFF, 0xAAAAAA, 0x808080, 0x666666, 0x000000};
      quint32 n = i & ~rvdl::StockObject;
      // The stock brush number itself indexes the grey table, from white at 0 to black at 4.
      if (n <= rvdl::BlackBrush) Dc.Brush = QBrush(FromRef(greys[n]));
      else if (n == rvdl::NullBrush) Dc.Brush = QBrush(Qt::NoBrush);
      else if (n == rvdl::WhitePen) Dc.Pen = QPen(Qt::white, 0);
      else if (n == rvdl::BlackPen) Dc.Pen = QPen(Qt::black, 0);
      else if (n == rvdl::NullPen) Dc.Pen = QPen(Qt::NoPen);
      return;
    }
    TObject* o = Obj(i);
    if (!o) return;
    if (o->Kind == 1) Dc.Pen = o->Pen;
    else if (o->Kind == 2) Dc.Brush = o->Brush;
    else if (o->Kind == 6) Dc.Font = int(i);
  }

  QRawFont RawFont(TObject& f) {
    if (f.RawMade) return f.Raw;
    f.RawMade = true;
    // The sign of the height is ignored and the size is at least one pixel. QFont takes whole
    // pixels only, so the fraction is put back on the raw font afterwards: a height of -13.5 asks
    // QFont for 14 and then sets 13.5.
    const qreal px = std::max<qreal>(1, std::abs(f.Font.Height));
    // The font Qt resolves for the name, which is the face the layout
    // measured with; the face file only when the name finds another.
    QFont font(f.Font.FaceName);
    font.setPixelSize(std::max(1, int(std::lround(px))));
    font.setWeight(QFont::Weight(f.Font.Weight));
    font.setItalic(f.Font.Italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    f.Raw = QRawFont::fromFont(font);
    if (f.Raw.isValid()) f.Raw.setPixelSize(px);
    // The file is opened only if the name led to no font or to another family. The index must be 0
    // because this QRawFont constructor takes a path but no face index.
    if ((!f.Raw.isValid() || f.Raw.familyName() != f.Font.FaceName) && !f.FacePath.isEmpty() && f.FaceIndex == 0 &&
        QFileInfo(f.FacePath).isFile())
      f.Raw = QRawFont(f.FacePath, px, QFont::PreferNoHinting);
    // Counted after the final choice of font, since the limit must belong to the font that is
    // drawn.
    f.GlyphCount = f.Raw.isValid() ? GlyphCountOf(f.Raw) : 0;
    return f.Raw;
  }

  void Stroke(const QPainterPath& p) {
    Pa.strokePath(p, Dc.Pen);
  }
  void Shape(const QPainterPath& p, bool aFill = true) {
    Pa.setPen(Dc.Pen);
    Pa.setBrush(aFill ? Dc.Brush : QBrush(Qt::NoBrush));
    Pa.drawPath(p);
  }
  Qt::FillRule Rule() const { return Dc.PolyFill == rvdl::Winding ? Qt::WindingFill : Qt::OddEvenFill; }

  // With aFromPosition the current position is the start and the points are targets; otherwise the
  // first point is the start. Curves take three points at a time, and an incomplete last triple
  // adds nothing: seven points with their own start make two curves, eight still make two.
  QPainterPath Poly(const std::vector<TRVDLPoint>& aPoints, bool aFromPosition, bool aBezier) {
    QPainterPath p;
    size_t i = 0;
    if (aFromPosition) p.moveTo(Dc.Position);
    else if (!aPoints.empty()) p.moveTo(P(aPoints[i++]));
    if (aBezier)
      for (; i + 2 < aPoints.size(); i += 3) p.cubicTo(P(aPoints[i]), P(aPoints[i + 1]), P(aPoints[i + 2]));
    else
      for (; i < aPoints.size(); ++i) p.lineTo(P(aPoints[i]));
    if (!aPoints.empty()) Dc.Position = P(aPoints.back());
    return p;
  }

  // Open figures join the path being built, or are stroked.
  void Open(const QPainterPath& p) {
    if (InPath) Path.addPath(p);
    else Stroke(p);
  }

  // The start and end points only give directions from the centre of the box, so they need not lie
  // on the ellipse.
  QPainterPath ArcPath(const TRVDLArcRecord& a, int aKind /*0 arc, 1 chord, 2 pie*/) {
    QRectF box = R(a.Box);
    QPointF c = box.center();
    // Negated because y grows downwards on the page while Qt counts angles counter-clockwise: a
    // point straight above the centre has an atan2 of -90 degrees and gives 90.
    auto angle = [&](const TRVDLPoint& p) { return -std::atan2(p.Y - c.y(), p.X - c.x()) * 180.0 / M_PI; };
    qreal start = angle(a.Start), end = angle(a.End);
    qreal span = end - start;
    // The span's sign sets the direction of travel. From 90 to 0 degrees the difference is -90:
    // clockwise keeps it, counter-clockwise turns it into 270. Equal angles give a full turn
    // either way, not an empty arc.
    if (Dc.ArcDirection == 2) {  // clockwise
      while (span >= 0) span -= 360;
    } else {
      while (span <= 0) span += 360;
    }
    QPainterPath p;
    // A pie starts at the centre, so arcTo adds the first radius and closing adds the second. A
    // chord starts on the arc, so closing joins its two ends.
    if (aKind == 2) p.moveTo(c);
    else p.arcMoveTo(box, start);
    p.arcTo(box, start, span);
    if (aKind) p.closeSubpath();
    return p;
  }

  // Places the text by the recorded advances and alignment, paints the background, then the
  // glyphs, then the lines under or through them. With a glyph run its ids and positions are used;
  // without one they are worked out from the text record alone.
  void DrawText(const TRVDLExtTextOutW& t, const TRVDLGlyphRun* g) {
    TObject* f = Dc.Font >= 0 ? Obj(quint32(Dc.Font)) : nullptr;
    // Beyond the largest size a page prints, nothing is drawn.
    if (f && std::abs(f->Font.Height) > 4000) return;
    QRawFont raw = f ? RawFont(*f) : QRawFont::fromFont(QFont());
    const quint32 glyphCount = f ? f->GlyphCount : GlyphCountOf(raw);
    // Ids the face does not have are skipped: a count of 300 admits 0 to 299. An unknown count
    // admits any id.
    auto drawable = [&](quint32 aGlyph) { return glyphCount == 0 || aGlyph < glyphCount; };
    QPointF ref = (Dc.TextAlign & rvdl::TaUpdateCp) ? Dc.Position : P(t.Reference);
    // The width comes from the recorded advances and not from the font, so alignment, background
    // and underline keep the recorded layout even when another face is drawn.
    qreal width = 0;
    for (float d : t.Dx) width += d;
    // Alignment of the reference point.
    quint32 h = Dc.TextAlign & 0x06, v = Dc.TextAlign & 0x18;
    if (h == rvdl::TaCenter) ref.rx() -= width / 2;
    else if (h == rvdl::TaRight) ref.rx() -= width;
    // Glyphs are drawn from the baseline. A reference at the top moves down by the ascent, so y =
    // 100 with ascent 12 puts the baseline at 112; a reference at the bottom moves up by the
    // descent. Other values are taken as the baseline already.
    if (v == 0) ref.ry() += f ? f->Ascent : raw.ascent();
    else if (v == rvdl::TaBottom) ref.ry() -= f ? f->Descent : raw.descent();
    // Keeps the text's clip and pens from reaching the records that follow.
    Pa.save();
    if (t.Options & rvdl::EtoClipped) Pa.setClipRect(R(t.Clip), Qt::IntersectClip);
    // The background is the record's own rectangle if the opaque option is set and that rectangle
    // has an area. Otherwise it is the text's width by the font's height around the baseline.
    if ((t.Options & rvdl::EtoOpaque) || Dc.BkMode == rvdl::Opaque) {
      QRectF back = (t.Options & rvdl::EtoOpaque) && R(t.Clip).isValid()
                        ? R(t.Clip)
                        : QRectF(ref.x(), ref.y() - raw.ascent(), width, raw.ascent() + raw.descent());
      if (!back.isEmpty()) Pa.fillRect(back, Dc.BkColor);
    }
    Pa.setPen(Dc.TextColor);
    if (g && raw.isValid()) {
      QGlyphRun run;
      run.setRawFont(raw);
      QList<quint32> ids;
      QList<QPointF> pos;
      // An id and its position are dropped together, so the two lists keep the same length.
      for (size_t i = 0; i < g->Glyphs.size(); ++i)
        if (drawable(g->Glyphs[i])) {
          ids.append(g->Glyphs[i]);
          pos.append(P(g->Positions[i]));
        }
      run.setGlyphIndexes(ids);
      run.setPositions(pos);
      Pa.drawGlyphRun(ref, run);
    } else if (raw.isValid()) {
      // No glyph run: each character (or glyph id) at its advance.
      QList<quint32> ids;
      QList<QPointF> pos;
      qreal x = 0;
      const bool glyphs = t.Options & rvdl::EtoGlyphIndex;
      for (qsizetype i = 0; i < t.Text.size(); ++i) {
        // With the glyph index option the code units already are glyph ids; otherwise each unit is
        // looked up by itself.
        quint32 id = glyphs ? t.Text.at(i).unicode() : raw.glyphIndexesForString(QString(t.Text.at(i))).value(0);
        if (drawable(id)) {
          ids.append(id);
          pos.append(QPointF(x, 0));
        }
        // The pen position moves on even past a skipped glyph, so the rest stays in place. Where
        // the record has no advance for a character, the font's own is used.
        x += i < qsizetype(t.Dx.size()) ? t.Dx[size_t(i)] : raw.advancesForGlyphIndexes({id}).value(0).x();
      }
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes(ids);
      run.setPositions(pos);
      Pa.drawGlyphRun(ref, run);
    }
    // Line width and distances scale with the font: at size 30 the lines are 2 thick, the
    // underline lies 3.75 below the baseline and the strikeout 10 above it.
    if (f && (f->Font.Underline || f->Font.StrikeOut)) {
      qreal size = std::abs(f->Font.Height);
      Pa.setPen(QPen(Dc.TextColor, size / 15));
      if (f->Font.Underline) Pa.drawLine(ref + QPointF(0, size / 8), ref + QPointF(width, size / 8));
      if (f->Font.StrikeOut) Pa.drawLine(ref - QPointF(0, size / 3), ref + QPointF(width, -size / 3));
    }
    Pa.restore();
    if (Dc.TextAlign & rvdl::TaUpdateCp) Dc.Position = P(t.Reference) + QPointF(width, 0);
  }

  void Image(const QRectF& aDest, qint32 aImage, const QRectF& aSrc, qreal aOpacity = 1, const QColor* aKey = nullptr) {
    const QImage& img = Doc.Image(aImage);
    if (img.isNull()) return;
    Pa.save();
    // Multiplied with the painter's present opacity, so one set by the caller still counts.
    Pa.setOpacity(Pa.opacity() * aOpacity);
    if (aKey) {
      QImage keyed = img.convertToFormat(QImage::Format_ARGB32);
      // Pixels of the key colour become transparent through the mask. This works on a converted
      // copy, so the document's picture stays unchanged for other records.
      QImage mask = keyed.createMaskFromColor(aKey->rgb(), Qt::MaskOutColor);
      keyed.setAlphaChannel(mask);
      Pa.drawImage(aDest, keyed, aSrc);
    } else {
      Pa.drawImage(aDest, img, aSrc);
    }
    Pa.restore();
  }

  // Plays until an end record, an error or the end of the list. The outer save and the unwinding
  // below give the painter back as it came, also after an error.
  bool Play(const std::vector<TRVDisplayRecord>& aRecords) {
    Pa.save();
    ApplyTransform();
    for (size_t k = 0; k < aRecords.size(); ++k) {
      const TRVDisplayRecord& rec = aRecords[k];
      bool stop = false;
      std::visit(
          [&](const auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, TRVDLHeader>) {
              // The table is capped at 1,048,576 entries, whatever the header asks for. Before a
              // header the table is empty, so created objects land in the scratch entry and cannot
              // be selected.
              Objects.assign(std::min<size_t>(r.Handles, 1u << 20), TObject());
            } else if constexpr (std::is_same_v<T, TRVDLEof>) {
              stop = true;
            } else if constexpr (std::is_same_v<T, TRVDLCreatePen> || std::is_same_v<T, TRVDLExtCreatePen>) {
              // The slot is reset before it is filled, so nothing of an earlier object remains,
              // such as a cached raw font.
              TObject& o = Slot(r.Index);
              o = TObject();
              o.Kind = 1;
              o.Pen = PenOf(r.Style, r.Width, r.Color);
            } else if constexpr (std::is_same_v<T, TRVDLCreateBrushIndirect>) {
              TObject& o = Slot(r.Index);
              o = TObject();
              o.Kind = 2;
              o.Brush = r.Style == rvdl::BsNull ? QBrush(Qt::NoBrush) : QBrush(FromRef(r.Color));
            } else if constexpr (std::is_same_v<T, TRVDLExtCreateFontIndirectW>) {
              TObject& o = Slot(r.Index);
              o = TObject();
              o.Kind = 6;
              o.Font = r.Font;
              o.Ascent = r.Ascent;
              o.Descent = r.Descent;
            } else if constexpr (std::is_same_v<T, TRVDLFontFace>) {
              // Adds to a font that already exists, so it must come after the record that creates
              // the font, which resets the slot.
              if (TObject* o = Obj(r.Index); o && o->Kind == 6) {
                o->FacePath = r.FilePath;
                o->FaceIndex = int(r.FaceIndex);
                o->RawMade = false;
              }
            } else if constexpr (std::is_same_v<T, TRVDLSelectObject>) {
              Select(r.Index);
            } else if constexpr (std::is_same_v<T, TRVDLDeleteObject>) {
              if (TObject* o = Obj(r.Index)) *o = TObject();
            } else if constexpr (std::is_same_v<T, TRVDLSaveDC>) {
              // The current state counts as one of the allowed states, so at most MaxStates - 1
              // can be saved. The recorder's Save keeps to the same bound.
              if (Stack.size() + 1 >= size_t(rvdl::MaxStates)) {
                Error = QStringLiteral("more saved states than a list may hold");
                stop = true;
                return;
              }
              Stack.push_back(Dc);
              Pa.save();
            } else if constexpr (std::is_same_v<T, TRVDLRestoreDC>) {
              int depth = int(Stack.size());
              // A negative number counts back from the latest save, a positive one names a level
              // from 1. At depth 3, -1 drops one state and 1 drops three. Zero gives level -1 and
              // is an error.
              int to = r.Relative < 0 ? depth + r.Relative : r.Relative - 1;
              if (to < 0 || to >= depth) {
                Error = QStringLiteral("a restore without its save");
                stop = true;
                return;
              }
              while (int(Stack.size()) > to) {
                Dc = Stack.back();
                Stack.pop_back();
                Pa.restore();
              }
              ApplyTransform();
            } else if constexpr (std::is_same_v<T, TRVDLSetWindowExtEx>) {
              Dc.WinExt = QSizeF(r.Extent.Cx, r.Extent.Cy);
              ApplyTransform();
            } else if constexpr (std::is_same_v<T, TRVDLSetWindowOrgEx>) {
              Dc.WinOrg = P(r.Origin);
              ApplyTransform();
            } else if constexpr (std::is_same_v<T, TRVDLSetViewportExtEx>) {
              Dc.ViewExt = QSizeF(r.Extent.Cx, r.Extent.Cy);
              ApplyTransform();
            } else if constexpr (std::is_same_v<T, TRVDLSetViewportOrgEx>) {
              Dc.ViewOrg = P(r.Origin);
              ApplyTransform();
            } else if constexpr (std::is_same_v<T, TRVDLSetMapMode>) {
              Dc.MapMode = r.Mode;
              ApplyTransform();
            } else if constexpr (std::is_same_v<T, TRVDLSetWorldTransform>) {
              Dc.World = X(r.XForm);
              ApplyTransform();
            } else if constexpr (std::is_same_v<T, TRVDLModifyWorldTransform>) {
              switch (r.Mode) {
                case rvdl::MwtIdentity: Dc.World = QTransform(); break;
                // Left multiplication applies the new transform before the present one, right
                // multiplication after it. With a world shift of 10 and a new scale of 2, x = 5
                // becomes 20 with left and 30 with right.
                case rvdl::MwtLeftMultiply: Dc.World = X(r.XForm) * Dc.World; break;
                case rvdl::MwtRightMultiply: Dc.World = Dc.World * X(r.XForm); break;
                case rvdl::MwtSet: Dc.World = X(r.XForm); break;
                default: break;
              }
              ApplyTransform();
            } else if constexpr (std::is_same_v<T, TRVDLSetTextColor>) {
              // Handled apart because FromRef would keep only the low 24 bits of this value and
              // give white.
              Dc.TextColor = r.Color == 0x1FFFFFFF ? QColor(Qt::black) : FromRef(r.Color);
            } else if constexpr (std::is_same_v<T, TRVDLSetTextAlign>) {
              Dc.TextAlign = r.Align;
            } else if constexpr (std::is_same_v<T, TRVDLSetBkMode>) {
              Dc.BkMode = r.Mode;
            } else if constexpr (std::is_same_v<T, TRVDLSetBkColor>) {
              Dc.BkColor = r.Color == 0x1FFFFFFF ? QColor(Qt::black) : FromRef(r.Color);
            } else if constexpr (std::is_same_v<T, TRVDLSetPolyFillMode>) {
              Dc.PolyFill = r.Mode;
            } else if constexpr (std::is_same_v<T, TRVDLSetArcDirection>) {
              Dc.ArcDirection = r.Direction;
            } else if constexpr (std::is_same_v<T, TRVDLSetMiterLimit>) {
              Dc.Pen.setMiterLimit(r.Limit);
            } else if constexpr (std::is_same_v<T, TRVDLIntersectClipRect>) {
              Pa.setClipRect(R(r.Clip), Qt::IntersectClip);
            } else if constexpr (std::is_same_v<T, TRVDLExtSelectClipRgn>) {
              // Region rectangles are in device pixels of the page.
              QRegion region;
              for (const TRVDLRect& x : r.Rects) region += R(x).toAlignedRect();
              // The region is set under Base alone, because the current mapping would move its
              // rectangles a second time. The mapping is put back afterwards. An empty list
              // switches clipping off.
              QTransform t = Pa.transform();
              Pa.setTransform(Base);
              if (r.Rects.empty()) Pa.setClipping(false);
              else Pa.setClipRegion(region, r.Mode == rvdl::RgnAnd ? Qt::IntersectClip : Qt::ReplaceClip);
              Pa.setTransform(t);
            } else if constexpr (std::is_same_v<T, TRVDLMoveToEx>) {
              Dc.Position = P(r.Point);
              if (InPath) Path.moveTo(Dc.Position);
            } else if constexpr (std::is_same_v<T, TRVDLLineTo>) {
              if (InPath) {
                Path.lineTo(P(r.Point));
              } else {
                Pa.setPen(Dc.Pen);
                Pa.drawLine(Dc.Position, P(r.Point));
              }
              Dc.Position = P(r.Point);
            } else if constexpr (std::is_same_v<T, TRVDLArcTo>) {
              TRVDLArcRecord a{r.Box, r.Start, r.End};
              QPainterPath arc = ArcPath(a, 0);
              QPainterPath p;
              p.moveTo(Dc.Position);
              p.lineTo(arc.pointAtPercent(0));
              p.addPath(arc);
              Dc.Position = arc.currentPosition();
              Open(p);
            } else if constexpr (std::is_same_v<T, TRVDLPolyBezier>) {
              Open(Poly(r.Points, false, true));
            } else if constexpr (std::is_same_v<T, TRVDLPolyBezierTo>) {
              Open(Poly(r.Points, true, true));
            } else if constexpr (std::is_same_v<T, TRVDLPolygon>) {
              QPainterPath p = Poly(r.Points, false, false);
              p.closeSubpath();
              p.setFillRule(Rule());
              Shape(p);
            } else if constexpr (std::is_same_v<T, TRVDLPolyline>) {
              Open(Poly(r.Points, false, false));
            } else if constexpr (std::is_same_v<T, TRVDLPolylineTo>) {
              Open(Poly(r.Points, true, false));
            } else if constexpr (std::is_same_v<T, TRVDLPolyPolyline> || std::is_same_v<T, TRVDLPolyPolygon>) {
              QPainterPath p;
              size_t at = 0;
              // One running index passes through the points of the figures: counts 3 and 4 use
              // points 0 to 2 and 3 to 6. Counts that ask for more points than there are stop at
              // the last one.
              for (quint32 n : r.Counts) {
                for (quint32 i = 0; i < n && at < r.Points.size(); ++i, ++at)
                  i == 0 ? p.moveTo(P(r.Points[at])) : p.lineTo(P(r.Points[at]));
                if constexpr (std::is_same_v<T, TRVDLPolyPolygon>) p.closeSubpath();
              }
              p.setFillRule(Rule());
              if constexpr (std::is_same_v<T, TRVDLPolyPolygon>) Shape(p);
              else Open(p);
            } else if constexpr (std::is_same_v<T, TRVDLPolyDraw>) {
              QPainterPath p;
              // Outside a path the figure starts from the current position; inside one it
              // continues the shared path.
              if (!InPath) p.moveTo(Dc.Position);
              QPainterPath& target = InPath ? Path : p;
              for (size_t i = 0; i < r.Points.size() && i < r.Types.size(); ++i) {
                quint8 type = r.Types[i] & ~rvdl::PtCloseFigure;
                if (type == rvdl::PtMoveTo) target.moveTo(P(r.Points[i]));
                else if (type == rvdl::PtLineTo) target.lineTo(P(r.Points[i]));
                else if (type == rvdl::PtBezierTo && i + 2 < r.Points.size()) {
                  target.cubicTo(P(r.Points[i]), P(r.Points[i + 1]), P(r.Points[i + 2]));
                  // Moves to the last point of the curve, so the close flag below is read from the
                  // third point. An unknown type or an incomplete curve ends the figure.
                  i += 2;
                } else {
                  break;
                }
                if (r.Types[std::min(i, r.Types.size() - 1)] & rvdl::PtCloseFigure) target.closeSubpath();
              }
              if (!r.Points.empty()) Dc.Position = P(r.Points.back());
              if (!InPath) Stroke(p);
            } else if constexpr (std::is_same_v<T, TRVDLRectangle>) {
              QPainterPath p;
              p.addRect(R(r.Box));
              Shape(p);
            } else if constexpr (std::is_same_v<T, TRVDLRoundRect>) {
              QPainterPath p;
              // The corner is given as the full width and height of its ellipse, while Qt wants
              // radii: 20 becomes 10.
              p.addRoundedRect(R(r.Box), r.Corner.Cx / 2, r.Corner.Cy / 2);
              Shape(p);
            } else if constexpr (std::is_same_v<T, TRVDLEllipse>) {
              QPainterPath p;
              p.addEllipse(R(r.Box));
              Shape(p);
            } else if constexpr (std::is_same_v<T, TRVDLArc>) {
              Open(ArcPath(r, 0));
            } else if constexpr (std::is_same_v<T, TRVDLChord>) {
              Shape(ArcPath(r, 1));
            } else if constexpr (std::is_same_v<T, TRVDLPie>) {
              Shape(ArcPath(r, 2));
            } else if constexpr (std::is_same_v<T, TRVDLSetPixelV>) {
              Pa.fillRect(QRectF(P(r.Point), QSizeF(1, 1)), FromRef(r.Color));
            } else if constexpr (std::is_same_v<T, TRVDLFillRgn>) {
              // Select resolves stock and table brushes alike, so it is borrowed here and the
              // current brush is put back before filling.
              const QBrush saved = Dc.Brush;
              Select(r.Brush);
              const QBrush brush = Dc.Brush;
              Dc.Brush = saved;
              for (const TRVDLRect& x : r.Rects) Pa.fillRect(R(x), brush);
            } else if constexpr (std::is_same_v<T, TRVDLBeginPath>) {
              InPath = true;
              Path = QPainterPath();
              Path.moveTo(Dc.Position);
            } else if constexpr (std::is_same_v<T, TRVDLEndPath>) {
              // Only stops the collecting. The path stays for the fill or stroke record that
              // follows, and that record empties it.
              InPath = false;
            } else if constexpr (std::is_same_v<T, TRVDLCloseFigure>) {
              Path.closeSubpath();
            } else if constexpr (std::is_same_v<T, TRVDLFillPath>) {
              Path.setFillRule(Rule());
              Pa.fillPath(Path, Dc.Brush);
              Path = QPainterPath();
              InPath = false;
            } else if constexpr (std::is_same_v<T, TRVDLStrokeAndFillPath>) {
              Path.setFillRule(Rule());
              Shape(Path);
              Path = QPainterPath();
              InPath = false;
            } else if constexpr (std::is_same_v<T, TRVDLStrokePath>) {
              Stroke(Path);
              Path = QPainterPath();
              InPath = false;
            } else if constexpr (std::is_same_v<T, TRVDLAbortPath>) {
              Path = QPainterPath();
              InPath = false;
            } else if constexpr (std::is_same_v<T, TRVDLBitBlt>) {
              QRectF dest = R(r.Dest);
              if (r.Image < 0) {
                // Without a picture only a pattern copy paints, using the current brush; other
                // raster operations draw nothing.
                if (r.Rop == rvdl::PatCopy) Pa.fillRect(dest, Dc.Brush);
              } else {
                Image(dest, r.Image, QRectF(P(r.Src), dest.size()));
              }
            } else if constexpr (std::is_same_v<T, TRVDLStretchBlt>) {
              if (r.Image < 0) {
                if (r.Rop == rvdl::PatCopy) Pa.fillRect(R(r.Dest), Dc.Brush);
              } else {
                Image(R(r.Dest), r.Image, R(r.Src));
              }
            } else if constexpr (std::is_same_v<T, TRVDLStretchDIBits>) {
              Image(R(r.Dest), r.Image, R(r.Src));
            } else if constexpr (std::is_same_v<T, TRVDLAlphaBlend>) {
              // The opacity is in bits 16 to 23 of the blend word: 0x800000 gives 128 / 255, about
              // one half.
              Image(R(r.Dest), r.Image, R(r.Src), ((r.Blend >> 16) & 0xFF) / 255.0);
            } else if constexpr (std::is_same_v<T, TRVDLTransparentBlt>) {
              QColor key = FromRef(r.TransparentColor);
              Image(R(r.Dest), r.Image, R(r.Src), 1, &key);
            } else if constexpr (std::is_same_v<T, TRVDLGradientFill>) {
              auto color = [&](quint32 i) {
                const TRVDLVertex& v = r.Vertices[i];
                // The channels are 16 bits wide and keep their upper byte: 0xFF00 gives 255.
                return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8);
              };
              // Three indices make a triangle, and in the other modes two indices give opposite
              // corners of a rectangle. Each figure is filled with a single colour, that of its
              // first vertex.
              if (r.Mode == rvdl::GradientFillTriangle) {
                for (size_t i = 0; i + 2 < r.Indices.size(); i += 3) {
                  QPolygonF tri;
                  for (size_t j = 0; j < 3; ++j) tri << QPointF(r.Vertices[r.Indices[i + j]].X, r.Vertices[r.Indices[i + j]].Y);
                  QPainterPath p;
                  p.addPolygon(tri);
                  Pa.fillPath(p, color(r.Indices[i]));
                }
              } else {
                for (size_t i = 0; i + 1 < r.Indices.size(); i += 2) {
                  const TRVDLVertex& a = r.Vertices[r.Indices[i]];
                  const TRVDLVertex& b = r.Vertices[r.Indices[i + 1]];
                  Pa.fillRect(QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y)).normalized(), color(r.Indices[i]));
                }
              }
            } else if constexpr (std::is_same_v<T, TRVDLExtTextOutW>) {
              // A glyph run belongs to a text record only if it comes directly after it. It is
              // then stepped over, even if the text draws nothing.
              const TRVDLGlyphRun* g = nullptr;
              if (k + 1 < aRecords.size()) g = std::get_if<TRVDLGlyphRun>(&aRecords[k + 1]);
              if (!r.Text.isEmpty() || (g && !g->Glyphs.empty())) DrawText(r, g);
              if (g) ++k;
            }
            // Glyph runs without their text record, and the comments, draw nothing.
          },
          rec);
      if (stop) break;
    }
    // Saves left open by the list are undone here, one painter restore for each, before the outer
    // one.
    while (!Stack.empty()) {
      Stack.pop_back();
      Pa.restore();
    }
    Pa.restore();
    return Error.isEmpty();
  }
};

}  // namespace

// The player lives for one call, so nothing carries over between pages. aError is written only on
// failure and may be null.
bool RVPlayDisplayList(const std::vector<TRVDisplayRecord>& aRecords, const TRVDisplayDocument& aDocument,
                       QPainter& aPainter, QString* aError) {
  TPlayer player(aDocument, aPainter);
  bool ok = player.Play(aRecords);
  if (!ok && aError) *aError = QStringLiteral("Invalid display list: %1").arg(player.Error);
  return ok;
}
