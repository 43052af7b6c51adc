/*
 * Replays a list of recorded drawing records on the page a PDF canvas is bound to. ReplayMetafile
 * sets up the canvas's scale fields and passes the records in order to TPdfEnum::HandleRecord,
 * which either changes the state on top of the DC stack or draws through the canvas. Created pens,
 * brushes and fonts wait in the Obj table, and selecting one copies it into the state. The stroke
 * and fill colour, the pen and the clip last written are remembered so that operators are written
 * on change only, which is why a Q that undoes them has to be followed by ResetCaches. Lines added
 * inside an open path are marked by fInLined and are stroked before the pen or the mapping
 * changes.
 */
#include "Pdf.Replay.h"

#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "Pdf.Document.h"
#include "Pdf.Image.h"
#include "Pdf.Outlines.h"
#include "Pdf.Write.h"

namespace {

// Set in an object index, this flag selects a built-in pen or brush instead of a slot of Obj.
constexpr quint32 kStock = rvdl::StockObject;
// The pen style, in the low four bits, that draws no line.
constexpr int kPsNull = 5;
// Limits the object table to 1,048,576 slots whatever handle count the header gives; records that
// name a higher index are ignored by the range checks.
constexpr int kMaxObjects = 1 << 20;
// Page positions handed to the navigation objects stay within what their
// integer fields hold.
constexpr float kMaxPagePosition = 1e7f;

// A colour of a record: the "no colour" value is black; the flag byte of a
// colour reference is not part of the colour.
TPdfColor ColorOf(quint32 aColor) { return aColor == 0x1FFFFFFF ? 0 : TPdfColor(aColor & 0xFFFFFF); }

// Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. NaN, the one value unequal to itself,
// gives 0. The limit comes before the cast because converting a double outside the range of int is
// undefined.
int ClampToInt(double v) {
  if (!(v == v)) return 0;
  return int(std::clamp(v, -1e9, 1e9));
}

// NaN becomes 0 here too; it has to be caught first, as std::clamp would pass it through.
float ClampPosition(float v) { return v == v ? std::clamp(v, -kMaxPagePosition, kMaxPagePosition) : 0.0f; }

// Plain differences: {10, 20, 50, 35} becomes left 10, top 20, width 40, height 15. Edges in
// reverse order give a negative size, so the rectangle has to be normalized before.
TPdfBox BoxOfRect(const TPdfRect& r) { return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top}; }

// An exact comparison, order of the boxes included. A false "different" costs only a rewritten
// clip in UpdateClip.
bool SameBoxes(const std::vector<TPdfBox>& a, const std::vector<TPdfBox>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Left != b[i].Left || a[i].Top != b[i].Top || a[i].Width != b[i].Width || a[i].Height != b[i].Height)
      return false;
  return true;
}

// The smallest box around all boxes, gaps included: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0,
// 30, 15}. Top is the smaller y here. No boxes give an empty box.
TPdfBox Bounds(const std::vector<TPdfBox>& aBoxes) {
  if (aBoxes.empty()) return {};
  float l = aBoxes[0].Left, b = aBoxes[0].Top, r = l + aBoxes[0].Width, t = b + aBoxes[0].Height;
  for (const TPdfBox& x : aBoxes) {
    l = std::min(l, x.Left);
    b = std::min(b, x.Top);
    r = std::max(r, x.Left + x.Width);
    t = std::max(t, x.Top + x.Height);
  }
  return {l, b, r - l, t - b};
}

TPdfXForm XFormOf(const TRVDLXForm& x) { return {x.M11, x.M12, x.M21, x.M22, x.Dx, x.Dy}; }

// A picture as it is laid on a white page: what is transparent shows the
// white, and a constant alpha (0 ... 255) fades it.
QImage OnWhite(const QImage& aImage, int aConstantAlpha, bool aOwnAlpha) {
  // Without aOwnAlpha the alpha channel is dropped first, so that only the constant alpha fades
  // the picture.
  QImage source = aOwnAlpha ? aImage : aImage.convertToFormat(QImage::Format_RGB32);
  QImage out(aImage.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  // With a constant alpha of 128 the opacity is 128 / 255, about 0.5, and a black pixel ends up as
  // the grey 127.
  p.setOpacity(std::clamp(aConstantAlpha, 0, 255) / 255.0);
  p.drawImage(0, 0, source);
  // The painter has to let go of the image before the image is handed out.
  p.end();
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------

TPdfEnum::TPdfEnum(TPdfCanvas* ACanvas, const TRVDisplayDocument* aPictures) : Canvas(ACanvas), fPictures(aPictures) {
  // The header record later puts this identity matrix in force as the world transform.
  IdentityTransform(fInitTransformMatrix);
}

// Writes the colour only when it differs from the one last written. ResetCaches stores -1, which
// equals no 24-bit colour, so the next call after it does write.
void TPdfEnum::SetFillColor(TPdfColor aColor) {
  if (fFillColor == aColor) return;
  Canvas->SetRGBFillColor(aColor);
  fFillColor = aColor;
}

void TPdfEnum::SetStrokeColor(TPdfColor aColor) {
  if (fStrokeColor == aColor) return;
  Canvas->SetRGBStrokeColor(aColor);
  fStrokeColor = aColor;
}

void TPdfEnum::ResetCaches() {
  // After "Q" the colours, the pen and the font are those of the matching
  // "q": nothing written since can be taken as in force.
  fStrokeColor = fFillColor = -1;
  fPenStyle = -1;
  fPenWidth = -1;
  if (TPdfPage* page = Canvas->PageOrNull()) page->SetFont(nullptr);
}

// Takes a logical point the whole way to page units: the window mapping, the world transform with
// its rotation and shear, then the device scale, offset and the flip to a y that grows upwards.
// With a page height of 800, no offset and a scale of 0.5, a device y of 100 lands at 750.
QPointF TPdfEnum::MapPoint(float x, float y) const {
  const TPdfXForm& m = Current().WorldTransform;
  const double vx = Canvas->WindowToViewportX(x), vy = Canvas->WindowToViewportY(y);
  const double wx = vx * m.eM11 + vy * m.eM21 + m.eDx, wy = vx * m.eM12 + vy * m.eM22 + m.eDy;
  const double height = Canvas->PageOrNull() ? Canvas->PageOrNull()->PageHeight() : 0;
  return {Canvas->fOffsetXDef + wx * Canvas->fDevScaleX, height - Canvas->fOffsetYDef - wy * Canvas->fDevScaleY};
}

TPdfBox TPdfEnum::BoxOf(const TRVDLRect& r) const {
  return BoxOfRect(Canvas->DeviceRectToPdfRect(TPdfRect{r.Left, r.Top, r.Right, r.Bottom}, true));
}

// ---------------------------------------------------------------------------
// States

void TPdfEnum::SaveDC() {
  // The stack holds 32 states; a save beyond them is ignored.
  if (nDC + 1 >= int(DC.size())) return;
  // The new top starts as a copy, so later changes through Current() leave the saved state below
  // untouched.
  DC[size_t(nDC + 1)] = DC[size_t(nDC)];
  ++nDC;
}

void TPdfEnum::RestoreDC() {
  // A restore below the first state is ignored.
  if (nDC > 0) --nDC;
}

// ---------------------------------------------------------------------------
// Pens and brushes

void TPdfEnum::NeedPen() {
  // Brings the written stroke colour, dash, line cap and width in line with the current pen. It
  // has to run before a figure's path is begun, since these operators may not stand between path
  // construction and painting.
  const TPdfEnumState& s = Current();
  // A null pen writes nothing but forgets what was written, so the next visible pen writes all of
  // its settings again.
  if (s.PenNull) {
    fStrokeColor = -1;
    fPenStyle = -1;
    fPenWidth = -1;
    return;
  }
  SetStrokeColor(s.PenColor);
  // Dash and line cap share one style value, the low four bits and the bits of 0x0F00, so a change
  // in either rewrites both.
  if (s.PenStyle != fPenStyle) {
    // The lengths alternate between drawn and skipped: {4, 1, 1, 1} draws 4, skips 1, draws 1,
    // skips 1. The pattern does not grow with the pen's width.
    switch (s.PenStyle & 0x0F) {
      case rvdl::PsDash: Canvas->SetDash({4, 4}, 0); break;
      case rvdl::PsDot: Canvas->SetDash({1, 1}, 0); break;
      case rvdl::PsDashDot: Canvas->SetDash({4, 1, 1, 1}, 0); break;
      case rvdl::PsDashDotDot: Canvas->SetDash({4, 1, 1, 1, 1, 1}, 0); break;
      default: Canvas->SetDash({}, 0); break;
    }
    switch (s.PenStyle & 0x0F00) {
      case rvdl::PsEndCapSquare: Canvas->SetLineCap(TLineCapStyle::lcProjectingSquareEnd); break;
      case rvdl::PsEndCapFlat: Canvas->SetLineCap(TLineCapStyle::lcButt_End); break;
      default: Canvas->SetLineCap(TLineCapStyle::lcRound_End); break;
    }
    fPenStyle = s.PenStyle;
  }
  // A zero (cosmetic) width is one device pixel.
  const float scale = Canvas->fWorldFactorX * Canvas->fDevScaleX;
  // With a world factor of 2 and a device scale of 0.5 the scale is 1, so a pen of width 3 gives 3
  // and one of width 0 gives 1.
  const float width = s.PenWidth == 0 ? scale : s.PenWidth * scale;
  if (width != fPenWidth) {
    // The remembered width is the one before fFactorX is applied; SetPixel relies on this when it
    // puts the pen back.
    fPenWidth = width;
    Canvas->SetLineWidth(fPenWidth * Canvas->fFactorX);
  }
}

void TPdfEnum::StrokePending() {
  // fInLined means that lines were added to the path and still wait for their stroke.
  if (!fInLined) return;
  Canvas->Stroke();
  fInLined = false;
}

void TPdfEnum::NeedBrushAndPen() {
  // Waiting lines go out first, while their own pen is still in force; otherwise they would be
  // painted together with the figure that follows.
  StrokePending();
  NeedPen();
  // A null brush leaves the written fill colour alone, because FlushPenBrush does not fill then.
  if (!Current().BrushNull) SetFillColor(Current().BrushColor);
}

// "n" that only ends the path written so far; the canvas keeps its mode.
static void EndPathKeepingMode(TPdfCanvas* c) {
  // fNewPath tells whether a path bracket is open, and NewPath changes it. If the old value were
  // not put back, later lines would be collected instead of stroked at once.
  const bool was = c->fNewPath;
  c->NewPath();
  c->fNewPath = was;
}

void TPdfEnum::FlushPenBrush() {
  // Paints the finished figure with whatever is visible: both, outline only, inside only, or
  // nothing. Even with nothing to paint the path has to be ended, or its segments would become
  // part of the next figure.
  const TPdfEnumState& s = Current();
  if (s.BrushNull && s.PenNull)
    EndPathKeepingMode(Canvas);
  else if (s.BrushNull)
    Canvas->Stroke();
  else if (s.PenNull)
    Canvas->Fill();
  else
    Canvas->FillStroke();
}

void TPdfEnum::EndOfFigure() {
  // The painting that follows uses up the current point, so the next line from the position has to
  // write its own move first.
  Current().PositionSet = false;
  // Inside a path bracket the segments stay; a fill, stroke or abort record decides about them
  // later.
  if (Canvas->fNewPath) return;
  if (Current().PenNull)
    EndPathKeepingMode(Canvas);
  else
    Canvas->Stroke();
}

void TPdfEnum::FillRectangle(const TRVDLRect& Rect, bool ResetNewPath) {
  // Returns before the path is touched, so a null brush leaves an open path as it was.
  if (Current().BrushNull) return;
  Canvas->NewPath();
  SetFillColor(Current().BrushColor);
  const TPdfBox b = BoxOf(Rect);
  Canvas->Rectangle(b.Left, b.Top, b.Width, b.Height);
  Canvas->Fill();
  // NewPath above entered path mode; LeavePath takes the canvas out of it, so that the next
  // figures are painted at once again.
  if (ResetNewPath) LeavePath();
}

// ---------------------------------------------------------------------------
// Objects

void TPdfEnum::SelectObjectFromIndex(quint32 iObject) {
  // Copies the object's values into the current state. Later deletion or reuse of the slot
  // therefore does not affect what is selected.
  TPdfEnumState& s = Current();
  if (iObject & kStock) {
    // Indexed by the number of the stock brush, from white down to black: number 2 gives 0x808080.
    static const TPdfColor kGreys[] = {0xFFFFFF, 0xAAAAAA, 0x808080, 0x666666, 0x000000};
    const quint32 n = iObject & ~kStock;
    if (n <= rvdl::BlackBrush) {
      s.BrushColor = kGreys[n];
      s.BrushNull = false;
      s.BrushStyle = rvdl::BsSolid;
    } else if (n == rvdl::NullBrush) {
      s.BrushNull = true;
    } else if (n == rvdl::WhitePen || n == rvdl::BlackPen || n == rvdl::NullPen) {
      const TPdfColor color = n == rvdl::WhitePen ? 0xFFFFFF : 0;
      // Lines waiting under a visible pen are stroked before the state takes the new pen. Under a
      // null pen there is nothing to stroke, so the mark alone is dropped when the pen really
      // changes.
      if (fInLined) {
        if (!s.PenNull) {
          Canvas->Stroke();
          fInLined = false;
        } else if (n == rvdl::NullPen ? (s.PenStyle & 0x0F) != kPsNull : s.PenColor != color) {
          fInLined = false;
        }
      }
      if (n == rvdl::NullPen) {
        s.PenStyle = kPsNull;
        s.PenNull = true;
      } else {
        s.PenColor = color;
        s.PenNull = false;
      }
    }
    return;
  }
  // Slot 0 is never selected, and an index past the table is ignored.
  if (iObject == 0 || iObject >= Obj.size()) return;
  const TPdfEnumObject& o = Obj[iObject];
  // The kind tells what the slot holds: 1 a pen, 2 a brush, 6 a font. Any other kind leaves the
  // state unchanged.
  switch (o.kind) {
    case 1:
      // Selecting a pen equal to the current one keeps the waiting lines together in one stroke; a
      // different one forces the old lines out first.
      if (fInLined && (o.PenColor != s.PenColor || o.PenWidth != s.PenWidth || o.PenStyle != s.PenStyle)) {
        if (!s.PenNull) Canvas->Stroke();
        fInLined = false;
      }
      s.PenColor = o.PenColor;
      s.PenWidth = o.PenWidth;
      s.PenStyle = o.PenStyle;
      // A negative width counts as no pen, just like the null style.
      s.PenNull = o.PenWidth < 0 || (o.PenStyle & 0x0F) == kPsNull;
      break;
    case 2:
      s.BrushNull = o.BrushNull;
      s.BrushColor = o.BrushColor;
      s.BrushStyle = o.BrushStyle;
      break;
    case 6:
      s.FontSpec = o.FontSpec;
      s.LogFont = o.LogFont;
      s.FaceFile = o.FaceFile;
      s.FaceIndex = o.FaceIndex;
      break;
    default: break;
  }
}

void TPdfEnum::CreateFont(const TRVDLExtCreateFontIndirectW& ALogFont) {
  if (ALogFont.Index == 0 || ALogFont.Index >= Obj.size()) return;
  TPdfEnumObject& o = Obj[ALogFont.Index];
  // The slot is emptied first, so that nothing of an earlier object, such as its face file,
  // survives in the new font.
  o = TPdfEnumObject();
  o.kind = 6;
  o.LogFont = ALogFont.Font;
  // The record brings the metrics that a device context would give.
  const qint32 tenths = ALogFont.Font.Orientation ? ALogFont.Font.Orientation : ALogFont.Font.Escapement;
  o.FontSpec = {float(tenths) / 10.0f, ALogFont.Ascent, ALogFont.Descent, ALogFont.Cell};
}

// ---------------------------------------------------------------------------
// Mapping

void TPdfEnum::ScaleMatrix(const TPdfXForm* Custom, int iMode) {
  // Rebuilds the canvas's mapping fields from the current state and, when Custom is given, changes
  // the world transform first taken from that state. It has to run after any change of extent,
  // origin, map mode or transform and after a restore, since the canvas does not read the state
  // itself.
  TPdfEnumState& s = Current();
  // Waiting lines belong to the old mapping, so they are stroked before any field of it changes.
  if (fInLined && !s.PenNull) Canvas->Stroke();
  fInLined = false;
  TPdfCanvas& c = *Canvas;
  c.fWinSize = s.WindowExt;
  c.fViewSize = s.ViewportExt;
  c.fWinOrg = s.WindowOrg;
  c.fViewOrg = s.ViewportOrg;
  const QPoint ppi = c.fPrinterPxPerInch;
  // Replaces both extents: the viewport becomes the resolution, with a negative height for the
  // reversed y axis, and the window is the state's extent times aMul / aDiv, truncated. A window
  // width of 508 with 1000 and 254 gives 2000.
  auto metric = [&](double aMul, double aDiv) {
    c.fViewSize = QSizeF(ppi.x(), -ppi.y());
    c.fWinSize = QSizeF(std::trunc(s.WindowExt.width() * aMul / aDiv), std::trunc(s.WindowExt.height() * aMul / aDiv));
  };
  // Modes without a case of their own use the extents of the state as copied above.
  switch (s.MapMode) {
    case 1: c.fWinSize = c.fViewSize = QSizeF(1, 1); break;
    case 2: metric(10, 1); break;
    case 3: metric(100, 1); break;
    case 4: metric(1000, 254); break;
    case 5: metric(10000, 254); break;
    case 6: metric(14400, 254); break;
    case 7: {
      metric(10, 1);
      const float vx = float(c.fViewSize.width()), vy = float(c.fViewSize.height());
      const float wx = float(c.fWinSize.width()), wy = float(c.fWinSize.height());
      // All four extents are checked because each takes part in a divisor below.
      if (vx != 0 && vy != 0 && wx != 0 && wy != 0) {
        const float rx = std::fabs(vx * float(s.WindowExt.width()) / (vx * wx));
        const float ry = std::fabs(vy * float(s.WindowExt.height()) / (vy * wy));
        // A side that would round to zero becomes 1 or -1 with the sign it had, so the scale never
        // collapses to zero.
        auto keepSign = [](float aValue, float aBefore) { return aValue == 0 ? (aBefore < 0 ? -1.0f : 1.0f) : aValue; };
        if (rx > 0 && ry > 0) {
          if (rx > ry)
            c.fViewSize.setWidth(keepSign(std::trunc(vx * ry / rx + 0.5f), vx));
          else
            c.fViewSize.setHeight(keepSign(std::trunc(vy * rx / ry + 0.5f), vy));
        }
      }
      break;
    }
    default: break;
  }
  // The factor is a magnitude only; the sign of the extents stays in fViewSize and fWinSize. A
  // viewport of 600 over a window of 300 gives 2. A zero window extent gives 1 instead of a
  // division by zero.
  c.fFactorX = c.fWinSize.width() ? float(std::fabs(c.fViewSize.width() / c.fWinSize.width())) : 1.0f;
  c.fFactorY = c.fWinSize.height() ? float(std::fabs(c.fViewSize.height() / c.fWinSize.height())) : 1.0f;
  // Custom is null when only the mapping changed; the world transform then stays as it is.
  if (Custom) {
    TPdfXForm result;
    switch (iMode) {
      case rvdl::MwtIdentity: IdentityTransform(s.WorldTransform); break;
      // The order of the operands matters. With a current scale of 2 and a custom shift of 10,
      // left multiplication shifts first and gives 2 * (x + 10), while right multiplication shifts
      // last and gives 2 * x + 10.
      case rvdl::MwtLeftMultiply:
        CombineTransform(result, *Custom, s.WorldTransform);
        s.WorldTransform = result;
        break;
      case rvdl::MwtRightMultiply:
        CombineTransform(result, s.WorldTransform, *Custom);
        s.WorldTransform = result;
        break;
      case rvdl::MwtSet: s.WorldTransform = *Custom; break;
      default: break;
    }
  }
  const TPdfXForm& m = s.WorldTransform;
  // The canvas's factors can express only a positive scale with an offset. For a rotated, sheared
  // or mirrored transform they keep their previous values, and DrawBitmap goes through MapPoint
  // instead.
  if (m.eM11 > 0 && m.eM22 > 0 && m.eM12 == 0 && m.eM21 == 0) {
    c.fWorldFactorX = m.eM11;
    c.fWorldFactorY = m.eM22;
    c.fWorldOffsetX = m.eDx;
    c.fWorldOffsetY = m.eDy;
  }
}

// ---------------------------------------------------------------------------
// Clipping

void TPdfEnum::InitMetaRgn(const TRVDLRect& ClientRect) {
  // The box is converted with the mapping in force, so ScaleMatrix has to run before; the header
  // record keeps this order.
  fInitMetaRgn = BoxOf(ClientRect);
  Current().MetaRgn = fInitMetaRgn;
  Current().ClipRgnNull = true;
  Current().ClipBoxes.clear();
}

void TPdfEnum::SetMetaRgn() {
  TPdfEnumState& s = Current();
  // Without a clip region there is nothing to fold in, and the meta region stays.
  if (s.ClipRgnNull) return;
  // Narrows the meta region to the clip's bounding box and then drops the clip. The intersection
  // has to come before the reset, since an empty ClipRect would count as "no limit".
  s.MetaRgn = IntersectClipRect(s.ClipRect, s.MetaRgn);
  s.ClipRect = TPdfBox();
  s.ClipRgnNull = true;
  s.ClipBoxes.clear();
  UpdateClip();
}

// For two boxes that meet, the common part: {0, 0, 100, 100} and {50, 50, 100, 100} give {50, 50,
// 50, 50}. Boxes that lie apart give a width or height of 0, never a negative one.
TPdfBox TPdfEnum::IntersectClipRect(const TPdfBox& ClpRect, const TPdfBox& CurrRect) const {
  // A first box without width and height stands for no clip, so the second is returned whole.
  if (ClpRect.Width == 0 && ClpRect.Height == 0) return CurrRect;
  const float l = std::max(ClpRect.Left, CurrRect.Left), b = std::max(ClpRect.Top, CurrRect.Top);
  const float r = std::min(ClpRect.Left + ClpRect.Width, CurrRect.Left + CurrRect.Width);
  const float t = std::min(ClpRect.Top + ClpRect.Height, CurrRect.Top + CurrRect.Height);
  return {l, b, std::max(0.0f, r - l), std::max(0.0f, t - b)};
}

// With several clip boxes this is the box around them, not their exact shape. DrawBitmap uses it
// to limit pictures.
TPdfBox TPdfEnum::GetClipRect() const { return Current().ClipRgnNull ? Current().MetaRgn : Current().ClipRect; }

void TPdfEnum::ExtSelectClipRgn(const TRVDLExtSelectClipRgn& data) {
  // Only a region that replaces the current one is handled; records with another mode change
  // nothing.
  if (data.Mode != rvdl::RgnCopy) return;
  TPdfEnumState& s = Current();
  s.ClipBoxes.clear();
  // A replacement without rectangles removes the clip instead of hiding everything.
  s.ClipRgnNull = data.Rects.empty();
  // Region rectangles are device pixels of the page.
  const float height = float(Canvas->Page()->PageHeight());
  // These coordinates bypass the window mapping and the world transform. With a page height of
  // 842, no offset and a scale of 0.75, a top of 100 becomes 842 - 75 = 767.
  for (const TRVDLRect& r : data.Rects) {
    TPdfRect p{Canvas->fOffsetXDef + r.Left * Canvas->fDevScaleX,
               height - Canvas->fOffsetYDef - r.Top * Canvas->fDevScaleY,
               Canvas->fOffsetXDef + r.Right * Canvas->fDevScaleX,
               height - Canvas->fOffsetYDef - r.Bottom * Canvas->fDevScaleY};
    // The flip of y puts top and bottom in reverse order; without this step the box would get a
    // negative height.
    NormalizePdfRect(p);
    s.ClipBoxes.push_back(BoxOfRect(p));
  }
  s.ClipRect = Bounds(s.ClipBoxes);
  UpdateClip();
}

// A PDF clip can only shrink within its graphics state. To replace or widen it, the q that holds
// the old clip is closed and a new one opened, so at most one such pair is open at a time.
void TPdfEnum::UpdateClip() {
  const TPdfEnumState& s = Current();
  const bool wanted = !s.ClipRgnNull;
  // Nothing is written when no clip is open and none is wanted, or when the open one has the same
  // boxes.
  if (wanted == fClipOpen && (!wanted || SameBoxes(s.ClipBoxes, fWrittenClip))) return;
  if (fClipOpen) {
    // A path under construction has to be ended before Q, which may not stand inside a path.
    if (Canvas->fNewPath) Canvas->NewPath();
    Canvas->GRestore();
    Canvas->NewPath();
    // Q brought back the colours, pen and font from before the clip, so the remembered ones no
    // longer hold.
    ResetCaches();
    fClipOpen = false;
    fWrittenClip.clear();
  }
  LeavePath();
  if (!wanted) return;
  // Kept open until the clip changes again.
  Canvas->GSave();
  Canvas->NewPath();
  // A region that became empty hides everything: a rectangle without area as the clip lets nothing
  // through. Without it there would be no path to clip with.
  if (s.ClipBoxes.empty()) Canvas->Rectangle(0, 0, 0, 0);
  for (const TPdfBox& b : s.ClipBoxes) Canvas->Rectangle(b.Left, b.Top, b.Width, b.Height);
  Canvas->Closepath();
  Canvas->Clip();
  // In PDF a clip takes effect with the operator that ends its path; "n" ends it without painting
  // the boxes.
  Canvas->NewPath();
  LeavePath();
  fClipOpen = true;
  // Remembered for the comparison at the next call.
  fWrittenClip = s.ClipBoxes;
}

void TPdfEnum::Finish() {
  // Both exits of ReplayMetafile come through here before the outer Q, so that the clip's own pair
  // is closed inside it.
  if (fClipOpen) {
    if (Canvas->fNewPath) Canvas->NewPath();
    Canvas->GRestore();
    ResetCaches();
    fClipOpen = false;
  }
  // Sequences that the records left open are closed here, one by one, so that begin and end
  // operators match on the page.
  while (fMarkedContent > 0) {
    Canvas->EndMarkedContent();
    --fMarkedContent;
  }
  LeavePath();
}

// ---------------------------------------------------------------------------
// Figures

void TPdfEnum::PolyRecord(const TRVDLPolyRecord& r, int aType) {
  TPdfEnumState& s = Current();
  const auto& p = r.Points;
  if (p.empty()) return;
  // The figure from its first point (or the position), by lines or by
  // curves of three points; the position ends at its last point.
  auto figure = [&](bool aCurves, bool aFromPosition) {
    size_t i = 0;
    // A figure from its own first point writes a move and consumes that point. One from the
    // position writes a move only when no path is open and the position was not written yet.
    if (!aFromPosition)
      MoveTo(p[i++]);
    else if (!Canvas->fNewPath && !s.PositionSet)
      Canvas->MoveToDevice(float(s.Position.x()), float(s.Position.y()));
    if (aCurves) {
      // Each curve takes two control points and an end point; points left over are not drawn.
      // Seven points with the first as the start give two curves, at i = 1 and i = 4.
      for (; i + 2 < p.size(); i += 3)
        Canvas->CurveToDevice(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
    } else {
      for (; i < p.size(); ++i) LineTo(p[i]);
    }
    // Kept in logical units, as recorded, so a later change of the mapping applies to it as well.
    s.Position = QPointF(p.back().X, p.back().Y);
  };
  switch (aType) {
    case 2:  // poly-Bézier
    case 5:  // poly-Bézier from the position
    case 6:  // polyline from the position
      if (!s.PenNull) NeedPen();
      // Type 2 gives curves from their own first point, type 5 curves from the position and type 6
      // lines from the position.
      figure(aType != 6, aType != 2);
      EndOfFigure();
      break;
    case 3:  // polygon
      // An invisible polygon returns early and leaves the position where it was.
      if (s.BrushNull && s.PenNull) return;
      NeedBrushAndPen();
      figure(false, false);
      s.PositionSet = false;
      Canvas->Closepath();
      FlushPenBrush();
      break;
    case 4:  // polyline
      if (s.BrushNull && s.PenNull) return;
      NeedPen();
      figure(false, false);
      s.PositionSet = false;
      // Inside a path the lines join it.
      if (!Canvas->fNewPath) {
        if (s.PenNull)
          EndPathKeepingMode(Canvas);
        else
          Canvas->Stroke();
      }
      break;
    default: break;
  }
}

void TPdfEnum::PolyPoly(const TRVDLPolyPolyRecord& Data, int iType) {
  // The sum is kept in 64 bits so that large 32-bit counts cannot wrap around to the right total.
  // Once it equals the number of points, every index used below is inside the list.
  quint64 total = 0;
  for (quint32 n : Data.Counts) total += n;
  if (total != Data.Points.size()) return;  // counts that do not fit the points
  TPdfEnumState& s = Current();
  NeedBrushAndPen();
  // The figures are collected in one path and painted together; the mode found here is put back at
  // the end.
  const bool wasPath = Canvas->fNewPath;
  if (!wasPath) Canvas->NewPath();
  size_t at = 0;
  for (quint32 n : Data.Counts) {
    // An empty figure has no first point, and as the last one it would read past the end of the
    // points.
    if (n == 0) continue;
    const TRVDLPoint& first = Data.Points[at];
    MoveTo(first);
    for (quint32 i = 1; i < n; ++i) LineTo(Data.Points[at + i]);
    s.Position = QPointF(Data.Points[at + n - 1].X, Data.Points[at + n - 1].Y);
    // Type 8 are polygons, closed by a line back to the first point; type 7 are polylines and stay
    // open.
    if (iType == 8) LineTo(first);
    s.PositionSet = false;
    at += n;
  }
  // Matters where figures overlap: of two nested squares, the even-odd rule leaves the inner one
  // empty, while the winding rule fills it when both run the same way.
  const bool alternate = s.PolyFillMode == rvdl::Alternate;
  if (iType == 7) {
    if (s.PenNull)
      Canvas->NewPath();
    else
      Canvas->Stroke();
  } else if (s.BrushNull) {
    if (s.PenNull)
      Canvas->NewPath();
    else
      Canvas->Stroke();
  } else if (s.PenNull) {
    alternate ? Canvas->EoFill() : Canvas->Fill();
  } else {
    alternate ? Canvas->EofillStroke() : Canvas->FillStroke();
  }
  // The figures are painted: what follows draws as before them.
  Canvas->fNewPath = wasPath;
}

void TPdfEnum::PolyDraw(const TRVDLPolyDraw& r) {
  if (r.Points.empty()) return;
  // Each point needs a type of its own; lists of different lengths draw nothing.
  if (r.Types.size() != r.Points.size()) return;
  TPdfEnumState& s = Current();
  if (!s.PenNull) NeedPen();
  const auto& p = r.Points;
  for (size_t i = 0; i < p.size(); ++i) {
    // The closing flag is stripped to find the kind of segment. During the loop s.Position holds
    // the start of the figure, which is where a closing line leads.
    const quint8 type = r.Types[i] & ~rvdl::PtCloseFigure;
    if (type == rvdl::PtLineTo) {
      LineTo(p[i]);
      if (r.Types[i] & rvdl::PtCloseFigure) Canvas->LineToDevice(float(s.Position.x()), float(s.Position.y()));
      // The figure's start stays where the last move put it; a closed
      // figure starts again at this point.
      if (r.Types[i] & rvdl::PtCloseFigure) s.Position = QPointF(p[i].X, p[i].Y);
    } else if (type == rvdl::PtBezierTo) {
      // A curve needs this point and the next two; with fewer left the loop ends.
      if (i + 2 >= p.size()) break;
      Canvas->CurveToDevice(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
      // Moves on to the curve's end point, whose type carries the closing flag: a curve begun at i
      // = 3 ends at 5, and the loop goes on with 6.
      i += 2;
      if (r.Types[i] & rvdl::PtCloseFigure) {
        Canvas->LineToDevice(float(s.Position.x()), float(s.Position.y()));
        s.Position = QPointF(p[i].X, p[i].Y);
      }
    } else if (type == rvdl::PtMoveTo) {
      MoveTo(p[i]);
      s.Position = QPointF(p[i].X, p[i].Y);
    } else {
      break;
    }
  }
  // From here on the position means the current point again, as the other records expect.
  s.Position = QPointF(p.back().X, p.back().Y);
  EndOfFigure();
}

void TPdfEnum::ArcRecord(const TRVDLArcRecord& r, int aKind) {
  TPdfEnumState& s = Current();
  // The canvas takes arcs in whole units. With both edges limited to 1e9 either way, a width or
  // height is at most 2e9, which still fits an int.
  TPdfIntRect box{ClampToInt(r.Box.Left), ClampToInt(r.Box.Top), ClampToInt(r.Box.Right), ClampToInt(r.Box.Bottom)};
  NormalizeRect(box);
  const bool clockwise = s.ArcDirection == 2;
  const TPdfIntPoint start{ClampToInt(r.Start.X), ClampToInt(r.Start.Y)};
  const TPdfIntPoint end{ClampToInt(r.End.X), ClampToInt(r.End.Y)};
  // A box from 10 to 110 has its centre at 60 and a width of 100.
  const int cx = int((int64_t(box.Left) + box.Right) / 2), cy = int((int64_t(box.Top) + box.Bottom) / 2);
  const int w = box.Right - box.Left, h = box.Bottom - box.Top;
  TPdfIntPoint position{ClampToInt(s.Position.x()), ClampToInt(s.Position.y())};
  // A plain arc is stroked at once and neither starts from the position nor moves it.
  if (aKind == kArcKindArc) {
    NeedPen();
    Canvas->ArcDevice(cx, cy, w, h, start, end, clockwise, kArcKindArc, position);
    Canvas->Stroke();
  } else if (aKind == kArcKindArcTo) {
    NeedPen();
    // Outside a path the arc has to be joined to the position, so a move there is written unless
    // that was done already.
    if (!Canvas->fNewPath && !s.PositionSet) Canvas->MoveToDevice(float(s.Position.x()), float(s.Position.y()));
    Canvas->ArcDevice(cx, cy, w, h, start, end, clockwise, kArcKindArcTo, position);
    // The variable is read back after the call, so the next record continues from where ArcDevice
    // left it.
    s.Position = QPointF(position.x, position.y);
    s.PositionSet = false;
    if (Canvas->fNewPath)
      fInLined = true;
    else if (!s.PenNull)
      Canvas->Stroke();
    else
      EndPathKeepingMode(Canvas);
  } else {
    // The remaining kinds, chord and pie, have an inside, so the brush takes part as well.
    NeedBrushAndPen();
    Canvas->ArcDevice(cx, cy, w, h, start, end, clockwise, aKind, position);
    if (s.PenNull)
      Canvas->Fill();
    else
      Canvas->FillStroke();
  }
}

void TPdfEnum::SetPixel(const TRVDLSetPixelV& r) {
  TPdfEnumState& s = Current();
  // The remembered pen is noted first, because the dot is drawn with a stroke colour and width of
  // its own.
  const qint64 color = fStrokeColor;
  const float width = fPenWidth;
  const TPdfColor pixel = ColorOf(r.Color);
  const float unit = Canvas->fWorldFactorX * Canvas->fDevScaleX * Canvas->fFactorX;
  Canvas->SetRGBStrokeColor(pixel);
  Canvas->SetLineWidth(unit);
  // A tiny rectangle stroked with a line one device unit wide, which shows as a dot of about that
  // size.
  Canvas->Rectangle(Canvas->DeviceToPageX(r.Point.X), Canvas->DeviceToPageY(r.Point.Y), 0.01f, 0.01f);
  Canvas->Stroke();
  // The pen's own width and colour again, for what follows.
  if (width >= 0 && width * Canvas->fFactorX != unit) Canvas->SetLineWidth(width * Canvas->fFactorX);
  // With -1 the earlier colour is unknown: nothing is put back, and the dot's colour is remembered
  // as the one in force.
  if (color >= 0 && color != pixel) Canvas->SetRGBStrokeColor(TPdfColor(color));
  fStrokeColor = color >= 0 ? color : pixel;
  // The cache holds widths before fFactorX, so the factor is divided out again: a unit of 1.5 with
  // a factor of 3 is kept as 0.5. The lower bound prevents a division by zero.
  fPenWidth = width >= 0 ? width : unit / std::max(Canvas->fFactorX, 1e-6f);
  s.Position = QPointF(r.Point.X, r.Point.Y);
  s.PositionSet = false;
}

void TPdfEnum::FillRgn(const TRVDLFillRgn& r) {
  if (r.Rects.empty()) return;
  TPdfEnumState& s = Current();
  // The region's brush paints this record only.
  const bool brushNull = s.BrushNull;
  const TPdfColor brushColor = s.BrushColor;
  const int brushStyle = s.BrushStyle;
  // Only a stock brush or a slot holding a brush is selected. A pen or font would change parts of
  // the state that are not put back below; the current brush then paints instead.
  const bool isBrush =
      (r.Brush & kStock) ? (r.Brush & ~kStock) <= rvdl::NullBrush : r.Brush < Obj.size() && Obj[r.Brush].kind == 2;
  if (isBrush) SelectObjectFromIndex(r.Brush);
  NeedBrushAndPen();
  // Every rectangle is compared with both of its edges, so those recorded right to left or bottom
  // to top count correctly.
  TRVDLRect b = r.Rects[0];
  for (const TRVDLRect& x : r.Rects) {
    b.Left = std::min({b.Left, x.Left, x.Right});
    b.Right = std::max({b.Right, x.Left, x.Right});
    b.Top = std::min({b.Top, x.Top, x.Bottom});
    b.Bottom = std::max({b.Bottom, x.Top, x.Bottom});
  }
  FillRectangle(b, true);
  s.BrushNull = brushNull;
  s.BrushColor = brushColor;
  s.BrushStyle = brushStyle;
}

void TPdfEnum::GradientFill(const TRVDLGradientFill& Data) {
  if (Data.Vertices.empty()) return;
  // All indexes are checked before anything is drawn, since the lambdas below read the vertices
  // without a check.
  for (quint32 i : Data.Indices)
    if (i >= Data.Vertices.size()) return;
  auto color = [&](quint32 i) {
    const TRVDLVertex& v = Data.Vertices[i];
    // Channels of 16 bits are cut to their upper byte, with red lowest: red 0xFF00, green 0x8000
    // and blue 0 give 0x0080FF.
    return TPdfColor((v.Red >> 8) | (v.Green >> 8) << 8 | (v.Blue >> 8) << 16);
  };
  auto vertex = [&](quint32 i) { return Data.Vertices[i]; };
  const bool wasPath = Canvas->fNewPath;
  if (Data.Mode == rvdl::GradientFillRectH || Data.Mode == rvdl::GradientFillRectV) {
    Canvas->NewPath();
    // Two indexes name opposite corners of a rectangle, which is filled evenly in the colour of
    // the first; a single index left over is ignored.
    for (size_t i = 0; i + 1 < Data.Indices.size(); i += 2) {
      const TRVDLVertex a = vertex(Data.Indices[i]), b = vertex(Data.Indices[i + 1]);
      SetFillColor(color(Data.Indices[i]));
      Canvas->MoveToDevice(a.X, a.Y);
      Canvas->LineToDevice(b.X, a.Y);
      Canvas->LineToDevice(b.X, b.Y);
      Canvas->LineToDevice(a.X, b.Y);
      Canvas->Closepath();
      Canvas->Fill();
    }
  } else if (Data.Mode == rvdl::GradientFillTriangle) {
    Canvas->NewPath();
    // Three indexes make one triangle, again in the colour of its first vertex.
    for (size_t i = 0; i + 2 < Data.Indices.size(); i += 3) {
      SetFillColor(color(Data.Indices[i]));
      for (size_t j = 0; j < 3; ++j) {
        const TRVDLVertex v = vertex(Data.Indices[i + j]);
        j == 0 ? Canvas->MoveToDevice(v.X, v.Y) : Canvas->LineToDevice(v.X, v.Y);
      }
      Canvas->Closepath();
      Canvas->Fill();
    }
  }
  Canvas->fNewPath = wasPath;
}

// ---------------------------------------------------------------------------
// Pictures

void TPdfEnum::DrawBitmap(float xs, float ys, float ws, float hs, float xd, float yd, float wd, float hd, qint32 aImage,
                          const TPdfXForm* xSrcTransform, quint32 dwRop, qint64 transparent, qint64 aAlpha,
                          bool aUpsideDown) {
  Q_UNUSED(dwRop);  // pictures are copied: the other raster operations have no PDF form
  if (!fPictures) return;
  const QImage& image = fPictures->Image(aImage);
  if (image.isNull()) return;
  float sx = 1, sy = 1, ox = 0, oy = 0;
  TransformScaleOffset(xSrcTransform, sx, sy, ox, oy);
  QRectF source(double(xs) + ox, double(ys) + oy, double(ws) * sx, double(hs) * sy);
  // A negative width or height is turned into a positive one, with the origin moved to match.
  source = source.normalized();
  if (source.width() <= 0 || source.height() <= 0 || wd == 0 || hd == 0) return;
  // The part of the source inside the picture, and the part of the
  // destination it covers.
  const QRect inside = source.toAlignedRect() & image.rect();
  if (inside.isEmpty()) return;
  QImage picture = inside == image.rect() ? image : image.copy(inside);
  // Destination units per source pixel. A source 100 wide drawn 200 wide gives 2; if the picture
  // has only 80 of those columns, the drawn part is 160 wide rather than stretched to 200.
  const double fx = double(wd) / source.width(), fy = double(hd) / source.height();
  const float x0 = float(xd + (inside.left() - source.left()) * fx),
              y0 = float(yd + (inside.top() - source.top()) * fy);
  const float x1 = float(x0 + inside.width() * fx), y1 = float(y0 + inside.height() * fy);
  if (aUpsideDown) picture = picture.mirrored(false, true);
  QColor key;
  // The key colour has red in its lowest byte; -1 means no key, and the invalid QColor is passed
  // on.
  if (transparent >= 0)
    key = QColor(int(transparent & 0xFF), int((transparent >> 8) & 0xFF), int((transparent >> 16) & 0xFF));
  // Bits 16 to 23 hold the constant alpha, and a non-zero top byte asks for the picture's own
  // alpha: 0x01800000 means a constant alpha of 128 together with the pixels' alpha.
  if (aAlpha >= 0) {
    // Blended over what is below it, which on a report page is white.
    picture = OnWhite(picture, int((aAlpha >> 16) & 0xFF), ((aAlpha >> 24) & 0xFF) != 0 && picture.hasAlphaChannel());
  } else if (picture.hasAlphaChannel()) {
    picture = OnWhite(picture, 255, true);
  }
  TPdfDocument* doc = Canvas->Doc();
  const TPdfBox clip = GetClipRect();
  // A clip without area is treated as no limit.
  const bool clipped = clip.Width > 0 && clip.Height > 0;
  const TPdfXForm& m = Current().WorldTransform;
  // An upright, unmirrored picture is described fully by a box, and the clip goes along with it.
  if (m.eM12 == 0 && m.eM21 == 0 && m.eM11 > 0 && m.eM22 > 0) {
    const TPdfBox box = BoxOf(TRVDLRect{x0, y0, x1, y1});
    doc->CreateOrGetImage(picture, &box, clipped ? &clip : nullptr, key);
    return;
  }
  // Rotated or sheared: the picture's corners through the whole transform.
  const QByteArray name = doc->CreateOrGetImage(picture, nullptr, nullptr, key);
  // A PDF picture fills the unit square, so three corners give its matrix: p0 the lower left as
  // origin, p1 along the bottom and p2 up the left side. Device y grows downwards, hence y1 for
  // the lower edge.
  const QPointF p0 = MapPoint(x0, y1), p1 = MapPoint(x1, y1), p2 = MapPoint(x0, y0);
  if (clipped) {
    // This pair limits the clip to the one picture. No colour, pen or font is set inside it here,
    // so the caches stay valid after the Q.
    Canvas->GSave();
    Canvas->Rectangle(clip.Left, clip.Top, clip.Width, clip.Height);
    Canvas->Clip();
    Canvas->NewPath();
    LeavePath();
  }
  Canvas->DrawXObjectMatrix(float(p1.x() - p0.x()), float(p1.y() - p0.y()), float(p2.x() - p0.x()),
                            float(p2.y() - p0.y()), float(p0.x()), float(p0.y()), name);
  if (clipped) Canvas->GRestore();
}

void TPdfEnum::Blit(const TRVDLRect& aDest, qint32 aImage, quint32 aRop, const TRVDLRect& aSrc,
                    const TRVDLXForm* aXForm, qint64 aTransparent, qint64 aAlpha, bool aUpsideDown) {
  const TPdfXForm x = aXForm ? XFormOf(*aXForm) : TPdfXForm();
  // Edges become an origin and a size: 10 to 60 is 50 wide from 10. Reversed edges give a negative
  // size, which mirrors the destination.
  DrawBitmap(aSrc.Left, aSrc.Top, aSrc.Right - aSrc.Left, aSrc.Bottom - aSrc.Top, aDest.Left, aDest.Top,
             aDest.Right - aDest.Left, aDest.Bottom - aDest.Top, aImage, aXForm ? &x : nullptr, aRop, aTransparent,
             aAlpha, aUpsideDown);
}

// ---------------------------------------------------------------------------
// Comments

void TPdfEnum::HandleComment(TPdfGdiComment Kind, const TRVDisplayRecord& aRecord) {
  TPdfDocument* doc = Canvas->Doc();
  // Outline entries and bookmarks carry no place of their own; they point at the height of the
  // current position.
  const float y = ClampPosition(Canvas->DeviceToPageY(float(Current().Position.y())));
  auto rect = [&](const TRVDLRect& r) {
    TPdfRect p = Canvas->DeviceRectToPdfRect(TPdfRect{r.Left, r.Top, r.Right, r.Bottom}, true);
    p = {ClampPosition(p.Left), ClampPosition(p.Top), ClampPosition(p.Right), ClampPosition(p.Bottom)};
    return p;
  };
  // Outline entries, bookmarks and links point at a page of the document:
  // a form's replay draws on a page of its own, which has none.
  const bool navigation = Kind == TPdfGdiComment::pgcOutline || Kind == TPdfGdiComment::pgcBookmark ||
                          Kind == TPdfGdiComment::pgcLink || Kind == TPdfGdiComment::pgcLinkNoBorder;
  if (navigation && Canvas->Page()->ObjectType() != TPdfObjectType::otIndirectObject) return;
  switch (Kind) {
    case TPdfGdiComment::pgcOutline:
      if (const auto* r = std::get_if<TRVDLCommentOutline>(&aRecord)) {
        // Control characters and spaces, all codes below 33, are cut from both ends: a tab, a
        // space and "Part 1" leave "Part 1". Those inside the title stay.
        QString title = r->Title;
        qsizetype from = 0, to = title.size();
        while (from < to && title[from].unicode() < 33) ++from;
        while (to > from && title[to - 1].unicode() < 33) --to;
        doc->CreateOutline(title.mid(from, to - from), r->Level, y);
      }
      break;
    case TPdfGdiComment::pgcBookmark:
      if (const auto* r = std::get_if<TRVDLCommentBookmark>(&aRecord)) doc->CreateBookMark(y, r->Name.toUtf8());
      break;
    case TPdfGdiComment::pgcLink:
    case TPdfGdiComment::pgcLinkNoBorder:
      // Both kinds make the same link; only the border width differs, 1 or 0.
      if (const auto* r = std::get_if<TRVDLCommentLink>(&aRecord))
        doc->CreateLink(rect(r->Area), r->Name.toUtf8(), TPdfAnnotationBorder::abSolid, 1);
      else if (const auto* n = std::get_if<TRVDLCommentLinkNoBorder>(&aRecord))
        doc->CreateLink(rect(n->Area), n->Name.toUtf8(), TPdfAnnotationBorder::abSolid, 0);
      break;
    case TPdfGdiComment::pgcJpegDirect:
      if (const auto* r = std::get_if<TRVDLCommentJpegDirect>(&aRecord)) {
        const QByteArray file = r->FileName.toUtf8();
        // The name comes from a checksum of the file's path, as eight hexadecimal digits: 1A2B
        // becomes 00001A2B. A path used again finds the picture already in the document.
        const QByteArray name =
            "VyxImgJpg" +
            QByteArray::number(Crc32c(0, file.constData(), size_t(file.size())), 16).toUpper().rightJustified(8, '0');
        if (!doc->GetXObject(name)) {
          // Only a file: a device or a pipe could block the replay.
          if (r->FileName.contains(QChar(0)) || !QFileInfo(r->FileName).isFile()) return;
          // Owned here until the document has taken the picture, so that it is freed if AddXObject
          // throws; only then is it let go.
          std::unique_ptr<TPdfImage> image(TPdfImage::CreateJpegDirect(doc, r->FileName, true));
          doc->AddXObject(name, image.get());
          image.release();
        }
        const TPdfRect p = rect(r->Area);
        Canvas->DrawXObject(p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top, name);
      }
      break;
    case TPdfGdiComment::pgcBeginMarkContent:
      if (const auto* r = std::get_if<TRVDLCommentBeginMarkContent>(&aRecord)) {
        // The payload is the object number of one of the document's groups.
        if (!doc->UseOptionalContent() || r->Group == 0 || r->Group > quint64(std::numeric_limits<int>::max())) return;
        // The number may belong to an object of another type, or to none; the cast then gives null
        // and no sequence is begun. The range check before it makes the conversion to int exact.
        auto* group = dynamic_cast<TPdfOptionalContentGroup*>(doc->XRef()->GetObject(int(r->Group)));
        if (!group) return;
        Canvas->BeginMarkedContent(group);
        ++fMarkedContent;
      }
      break;
    case TPdfGdiComment::pgcEndMarkContent:
      // Only a sequence this replay opened is closed.
      if (fMarkedContent > 0) {
        Canvas->EndMarkedContent();
        --fMarkedContent;
      }
      break;
  }
}

// ---------------------------------------------------------------------------
// The records

void TPdfEnum::HandleRecord(const TRVDisplayRecord& aRecord, const TRVDLGlyphRun* aGlyphRun) {
  // The record's type picks one branch, and a return inside the lambda ends this record only, not
  // the replay.
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        // Bound before the branch runs: after SaveDC or RestoreDC it no longer names the top
        // state, so those branches do not use it.
        TPdfEnumState& s = Current();
        if constexpr (std::is_same_v<T, TRVDLHeader>) {
          // The table is sized once from the header. Without a header it is not filled here, and
          // records naming slots beyond its size do nothing.
          Obj.assign(size_t(std::min<quint32>(r.Handles, kMaxObjects)), TPdfEnumObject());
          s.WindowOrg = s.ViewportOrg = QPointF();
          s.MapMode = 1;
          s.PolyFillMode = rvdl::Alternate;
          s.StretchBltMode = 3;
          s.ArcDirection = 1;
          // Mapping first, then the region converted with it, then the clip written from the
          // result.
          ScaleMatrix(&fInitTransformMatrix, rvdl::MwtSet);
          InitMetaRgn(r.Bounds);
          UpdateClip();
        } else if constexpr (std::is_same_v<T, TRVDLPolyBezier>) {
          PolyRecord(r, 2);
        } else if constexpr (std::is_same_v<T, TRVDLPolygon>) {
          PolyRecord(r, 3);
        } else if constexpr (std::is_same_v<T, TRVDLPolyline>) {
          PolyRecord(r, 4);
        } else if constexpr (std::is_same_v<T, TRVDLPolyBezierTo>) {
          PolyRecord(r, 5);
        } else if constexpr (std::is_same_v<T, TRVDLPolylineTo>) {
          PolyRecord(r, 6);
        } else if constexpr (std::is_same_v<T, TRVDLPolyPolyline>) {
          PolyPoly(r, 7);
        } else if constexpr (std::is_same_v<T, TRVDLPolyPolygon>) {
          PolyPoly(r, 8);
        } else if constexpr (std::is_same_v<T, TRVDLSetWindowExtEx>) {
          s.WindowExt = QSizeF(r.Extent.Cx, r.Extent.Cy);
          // A null transform recomputes the mapping and leaves the world transform alone; the next
          // three records do the same.
          ScaleMatrix(nullptr, 0);
        } else if constexpr (std::is_same_v<T, TRVDLSetWindowOrgEx>) {
          s.WindowOrg = QPointF(r.Origin.X, r.Origin.Y);
          ScaleMatrix(nullptr, 0);
        } else if constexpr (std::is_same_v<T, TRVDLSetViewportExtEx>) {
          s.ViewportExt = QSizeF(r.Extent.Cx, r.Extent.Cy);
          ScaleMatrix(nullptr, 0);
        } else if constexpr (std::is_same_v<T, TRVDLSetViewportOrgEx>) {
          s.ViewportOrg = QPointF(r.Origin.X, r.Origin.Y);
          ScaleMatrix(nullptr, 0);
        } else if constexpr (std::is_same_v<T, TRVDLSetPixelV>) {
          SetPixel(r);
        } else if constexpr (std::is_same_v<T, TRVDLSetMapMode>) {
          s.MapMode = int(r.Mode);
          ScaleMatrix(nullptr, 0);
        } else if constexpr (std::is_same_v<T, TRVDLSetBkMode>) {
          s.BkMode = int(r.Mode);
        } else if constexpr (std::is_same_v<T, TRVDLSetPolyFillMode>) {
          s.PolyFillMode = int(r.Mode);
        } else if constexpr (std::is_same_v<T, TRVDLSetStretchBltMode>) {
          s.StretchBltMode = int(r.Mode);
        } else if constexpr (std::is_same_v<T, TRVDLSetTextAlign>) {
          s.TextAlign = int(r.Align);
        } else if constexpr (std::is_same_v<T, TRVDLSetArcDirection>) {
          s.ArcDirection = int(r.Direction);
        } else if constexpr (std::is_same_v<T, TRVDLSetTextColor>) {
          s.TextColor = ColorOf(r.Color);
        } else if constexpr (std::is_same_v<T, TRVDLSetBkColor>) {
          s.BkColor = ColorOf(r.Color);
        } else if constexpr (std::is_same_v<T, TRVDLMoveToEx>) {
          s.Position = QPointF(r.Point.X, r.Point.Y);
          // Inside a path the move is written now. Outside, it is only noted, and the next line
          // writes it, so a run of moves adds nothing to the page.
          if (Canvas->fNewPath) {
            MoveTo(r.Point);
            s.PositionSet = true;
          } else {
            s.PositionSet = false;
          }
        } else if constexpr (std::is_same_v<T, TRVDLSetMetaRgn>) {
          SetMetaRgn();
        } else if constexpr (std::is_same_v<T, TRVDLIntersectClipRect>) {
          const TPdfBox box = BoxOf(r.Clip);
          // A box without any extent is ignored rather than hiding everything.
          if (box.Width == 0 && box.Height == 0) return;
          if (s.ClipRgnNull) {
            s.ClipBoxes.assign(1, box);
          } else {
            std::vector<TPdfBox> kept;
            // Every box is cut on its own. Boxes {0, 0, 10, 10} and {20, 0, 10, 10} cut by {5, 0,
            // 20, 10} leave {5, 0, 5, 10} and {20, 0, 5, 10}. If none is left, UpdateClip hides
            // everything.
            for (const TPdfBox& b : s.ClipBoxes) {
              const TPdfBox x = IntersectClipRect(box, b);
              if (x.Width > 0 && x.Height > 0) kept.push_back(x);
            }
            s.ClipBoxes = std::move(kept);
          }
          s.ClipRgnNull = false;
          s.ClipRect = Bounds(s.ClipBoxes);
          UpdateClip();
        } else if constexpr (std::is_same_v<T, TRVDLSaveDC>) {
          SaveDC();
        } else if constexpr (std::is_same_v<T, TRVDLRestoreDC>) {
          // The state comes back first, then the mapping and the clip are rebuilt from it.
          RestoreDC();
          ScaleMatrix(nullptr, 0);
          UpdateClip();
        } else if constexpr (std::is_same_v<T, TRVDLSetWorldTransform>) {
          const TPdfXForm x = XFormOf(r.XForm);
          ScaleMatrix(&x, rvdl::MwtSet);
        } else if constexpr (std::is_same_v<T, TRVDLModifyWorldTransform>) {
          const TPdfXForm x = XFormOf(r.XForm);
          ScaleMatrix(&x, int(r.Mode));
        } else if constexpr (std::is_same_v<T, TRVDLSelectObject>) {
          SelectObjectFromIndex(r.Index);
        } else if constexpr (std::is_same_v<T, TRVDLCreatePen> || std::is_same_v<T, TRVDLExtCreatePen>) {
          // Slot 0 and indexes past the table are never filled, matching the check at selection.
          if (r.Index == 0 || r.Index >= Obj.size()) return;
          TPdfEnumObject& o = Obj[r.Index];
          o = TPdfEnumObject();
          o.kind = 1;
          o.PenColor = ColorOf(r.Color);
          o.PenWidth = r.Width;
          // Extended pens keep their style and end-cap bits.
          o.PenStyle = std::is_same_v<T, TRVDLExtCreatePen> ? int(r.Style & 0x0F0F) : int(r.Style);
        } else if constexpr (std::is_same_v<T, TRVDLCreateBrushIndirect>) {
          if (r.Index == 0 || r.Index >= Obj.size()) return;
          TPdfEnumObject& o = Obj[r.Index];
          o = TPdfEnumObject();
          o.kind = 2;
          o.BrushColor = ColorOf(r.Color);
          o.BrushNull = r.Style == rvdl::BsNull;
          o.BrushStyle = int(r.Style);
        } else if constexpr (std::is_same_v<T, TRVDLDeleteObject>) {
          // Empties the slot only; a pen, brush or font already selected lives on as a copy in the
          // state.
          if (r.Index > 0 && r.Index < Obj.size()) Obj[r.Index] = TPdfEnumObject();
        } else if constexpr (std::is_same_v<T, TRVDLExtCreateFontIndirectW>) {
          CreateFont(r);
        } else if constexpr (std::is_same_v<T, TRVDLFontFace>) {
          // The face is attached to a font already created in that slot, so its record has to come
          // after the font's.
          if (r.Index > 0 && r.Index < Obj.size() && Obj[r.Index].kind == 6) {
            Obj[r.Index].FaceFile = r.FilePath;
            Obj[r.Index].FaceIndex = int(std::min<quint32>(r.FaceIndex, 0xFFFF));
          }
        } else if constexpr (std::is_same_v<T, TRVDLEllipse> || std::is_same_v<T, TRVDLRectangle>) {
          NeedBrushAndPen();
          const TPdfBox b = BoxOf(r.Box);
          if constexpr (std::is_same_v<T, TRVDLEllipse>)
            Canvas->Ellipse(b.Left, b.Top, b.Width, b.Height);
          else
            Canvas->Rectangle(b.Left, b.Top, b.Width, b.Height);
          FlushPenBrush();
        } else if constexpr (std::is_same_v<T, TRVDLRoundRect>) {
          // The edges are put in order first, as they may be recorded either way round.
          const float l = std::min(r.Box.Left, r.Box.Right), rr = std::max(r.Box.Left, r.Box.Right);
          const float t = std::min(r.Box.Top, r.Box.Bottom), b = std::max(r.Box.Top, r.Box.Bottom);
          NeedBrushAndPen();
          Canvas->RoundRectDevice(l, t, rr, b, r.Corner.Cx, r.Corner.Cy);
          FlushPenBrush();
        } else if constexpr (std::is_same_v<T, TRVDLArc>) {
          ArcRecord(r, kArcKindArc);
        } else if constexpr (std::is_same_v<T, TRVDLChord>) {
          ArcRecord(r, kArcKindChord);
        } else if constexpr (std::is_same_v<T, TRVDLPie>) {
          ArcRecord(r, kArcKindPie);
        } else if constexpr (std::is_same_v<T, TRVDLLineTo>) {
          NeedPen();
          if (!Canvas->fNewPath && !s.PositionSet) Canvas->MoveToDevice(float(s.Position.x()), float(s.Position.y()));
          LineTo(r.Point);
          s.Position = QPointF(r.Point.X, r.Point.Y);
          s.PositionSet = false;
          // Outside a path the line is stroked at once (nothing is left to
          // stroke later); inside one it waits for the path's painting.
          if (Canvas->fNewPath)
            fInLined = true;
          else if (!s.PenNull)
            Canvas->Stroke();
          else
            EndPathKeepingMode(Canvas);
        } else if constexpr (std::is_same_v<T, TRVDLArcTo>) {
          ArcRecord(TRVDLArcRecord{r.Box, r.Start, r.End}, kArcKindArcTo);
        } else if constexpr (std::is_same_v<T, TRVDLPolyDraw>) {
          PolyDraw(r);
        } else if constexpr (std::is_same_v<T, TRVDLSetMiterLimit>) {
          // Limits up to 0.1, and NaN, write nothing and leave the previous limit in force.
          if (r.Limit > 0.1f) Canvas->SetMiterLimit(r.Limit);
        } else if constexpr (std::is_same_v<T, TRVDLBeginPath>) {
          Canvas->NewPath();
          // The path opens with a move to the position, so that a line right after it has a point
          // to start from.
          if (!s.PositionSet) {
            Canvas->MoveToDevice(float(s.Position.x()), float(s.Position.y()));
            s.PositionSet = true;
          }
        } else if constexpr (std::is_same_v<T, TRVDLEndPath>) {
          LeavePath();
        } else if constexpr (std::is_same_v<T, TRVDLCloseFigure>) {
          Canvas->Closepath();
        } else if constexpr (std::is_same_v<T, TRVDLFillPath>) {
          if (!s.BrushNull) {
            SetFillColor(s.BrushColor);
            s.PolyFillMode == rvdl::Alternate ? Canvas->EoFill() : Canvas->Fill();
          }
          // Ends the path when a null brush left it unpainted; LeavePath then closes the bracket.
          Canvas->NewPath();
          LeavePath();
          // The path is finished, so no line waits for a stroke any more.
          fInLined = false;
        } else if constexpr (std::is_same_v<T, TRVDLStrokeAndFillPath>) {
          const bool alternate = s.PolyFillMode == rvdl::Alternate;
          // With a null brush only the outline is drawn; with a null pen as well, the path is
          // dropped by NewPath below.
          if (!s.BrushNull) {
            NeedPen();
            SetFillColor(s.BrushColor);
            if (s.PenNull)
              alternate ? Canvas->EoFill() : Canvas->Fill();
            else
              alternate ? Canvas->EofillStroke() : Canvas->FillStroke();
          } else if (!s.PenNull) {
            NeedPen();
            Canvas->Stroke();
          }
          Canvas->NewPath();
          LeavePath();
          fInLined = false;
        } else if constexpr (std::is_same_v<T, TRVDLStrokePath>) {
          if (!s.PenNull) {
            NeedPen();
            Canvas->Stroke();
          }
          Canvas->NewPath();
          LeavePath();
          fInLined = false;
        } else if constexpr (std::is_same_v<T, TRVDLAbortPath>) {
          Canvas->NewPath();
          LeavePath();
          fInLined = false;
        } else if constexpr (std::is_same_v<T, TRVDLFillRgn>) {
          FillRgn(r);
        } else if constexpr (std::is_same_v<T, TRVDLExtSelectClipRgn>) {
          ExtSelectClipRgn(r);
        } else if constexpr (std::is_same_v<T, TRVDLBitBlt>) {
          // A negative index means no picture. Such a record paints only as a pattern copy, which
          // fills the destination with the current brush.
          if (r.Image < 0) {
            if (r.Rop == rvdl::PatCopy) FillRectangle(r.Dest, true);
            return;
          }
          // This record copies without scaling, so the source takes its size from the destination:
          // 10 to 60 with a source x of 5 reads 5 to 55.
          const TRVDLRect src{r.Src.X, r.Src.Y, r.Src.X + (r.Dest.Right - r.Dest.Left),
                              r.Src.Y + (r.Dest.Bottom - r.Dest.Top)};
          Blit(r.Dest, r.Image, r.Rop, src, &r.XFormSrc, -1, -1, false);
        } else if constexpr (std::is_same_v<T, TRVDLStretchBlt>) {
          if (r.Image < 0) {
            if (r.Rop == rvdl::PatCopy) FillRectangle(r.Dest, true);
            return;
          }
          Blit(r.Dest, r.Image, r.Rop, r.Src, &r.XFormSrc, -1, -1, false);
        } else if constexpr (std::is_same_v<T, TRVDLAlphaBlend>) {
          if (r.Image < 0) return;
          Blit(r.Dest, r.Image, rvdl::SrcCopy, r.Src, &r.XFormSrc, -1, qint64(r.Blend), false);
        } else if constexpr (std::is_same_v<T, TRVDLTransparentBlt>) {
          if (r.Image < 0) return;
          Blit(r.Dest, r.Image, rvdl::SrcCopy, r.Src, &r.XFormSrc, qint64(r.TransparentColor & 0xFFFFFF), -1, false);
        } else if constexpr (std::is_same_v<T, TRVDLStretchDIBits>) {
          // A negative vertical scale in the world transform asks for the picture upside down.
          Blit(r.Dest, r.Image, r.Rop, r.Src, nullptr, -1, -1, s.WorldTransform.eM22 < 0);
        } else if constexpr (std::is_same_v<T, TRVDLExtTextOutW>) {
          TextOut(r, aGlyphRun);
        } else if constexpr (std::is_same_v<T, TRVDLGradientFill>) {
          GradientFill(r);
        } else if constexpr (std::is_same_v<T, TRVDLCommentOutline> || std::is_same_v<T, TRVDLCommentBookmark> ||
                             std::is_same_v<T, TRVDLCommentLink> || std::is_same_v<T, TRVDLCommentLinkNoBorder> ||
                             std::is_same_v<T, TRVDLCommentJpegDirect> ||
                             std::is_same_v<T, TRVDLCommentBeginMarkContent> ||
                             std::is_same_v<T, TRVDLCommentEndMarkContent>) {
          TPdfGdiComment kind = TPdfGdiComment::pgcOutline;
          if constexpr (std::is_same_v<T, TRVDLCommentBookmark>) kind = TPdfGdiComment::pgcBookmark;
          if constexpr (std::is_same_v<T, TRVDLCommentLink>) kind = TPdfGdiComment::pgcLink;
          if constexpr (std::is_same_v<T, TRVDLCommentLinkNoBorder>) kind = TPdfGdiComment::pgcLinkNoBorder;
          if constexpr (std::is_same_v<T, TRVDLCommentJpegDirect>) kind = TPdfGdiComment::pgcJpegDirect;
          if constexpr (std::is_same_v<T, TRVDLCommentBeginMarkContent>) kind = TPdfGdiComment::pgcBeginMarkContent;
          if constexpr (std::is_same_v<T, TRVDLCommentEndMarkContent>) kind = TPdfGdiComment::pgcEndMarkContent;
          // A comment that fails is skipped; the replay goes on.
          try {
            HandleComment(kind, aRecord);
          } catch (const std::exception&) {
          }
        }
        // The end record and glyph runs without their text draw nothing.
      },
      aRecord);
}

// ---------------------------------------------------------------------------

void ReplayMetafile(TPdfCanvas* Canvas, const std::vector<TRVDisplayRecord>& MF, const TRVDisplayDocument* aPictures,
                    float ScaleX, float ScaleY, float XOff, float YOff,
                    TPdfCanvasRenderMetaFileTextPositioning TextPositioning, float KerningHScaleBottom,
                    float KerningHScaleTop, TPdfCanvasRenderMetaFileTextClipping TextClipping) {
  if (!Canvas || !Canvas->PageOrNull()) throw EPdfInvalidOperation(QStringLiteral("GetPage"));
  // Only a header in first place gives the size; without one both sides are 0.
  const TRVDLHeader* header = MF.empty() ? nullptr : std::get_if<TRVDLHeader>(&MF.front());
  const float width = header ? header->Size.Cx : 0, height = header ? header->Size.Cy : 0;
  // A vertical scale of 0 means the same as the horizontal one.
  if (ScaleY == 0) ScaleY = ScaleX;
  auto e = std::make_unique<TPdfEnum>(Canvas, aPictures);
  TPdfCanvas& c = *Canvas;
  c.fOffsetXDef = XOff;
  c.fOffsetYDef = YOff;
  c.fDevScaleX = ScaleX * c.fFactor;
  c.fDevScaleY = ScaleY * c.fFactor;
  c.fEmfBounds = TPdfIntRect{0, 0, ClampToInt(width), ClampToInt(height)};
  c.fUseMetaFileTextPositioning = TextPositioning;
  c.fUseMetaFileTextClipping = TextClipping;
  c.fKerningHScaleBottom = KerningHScaleBottom;
  c.fKerningHScaleTop = KerningHScaleTop;
  c.fWorldFactorX = c.fWorldFactorY = 1;
  c.fWorldOffsetX = c.fWorldOffsetY = 0;
  c.fNewPath = false;
  TPdfDocument* doc = c.Doc();
  // The document keeps the resolution, so later replays into it use the same one.
  if (doc->PrinterPxPerInch().isNull()) doc->SetPrinterPxPerInch(DefaultPrinterPxPerInch());
  c.fPrinterPxPerInch = doc->PrinterPxPerInch();
  // Equal window and viewport extents start the mapping at a factor of 1.
  e->DC[0].WindowExt = e->DC[0].ViewportExt = QSizeF(width, height);
  // Everything the replay changes stays inside this pair; both the normal and the failing exit
  // close it.
  c.GSave();
  // A path never painted leaves nothing behind.
  struct Hold {
    TPdfCanvas& c;
    explicit Hold(TPdfCanvas& a) : c(a) { c.fHoldPathConstruction = true; }
    ~Hold() {
      // Runs on an exception too, so the canvas never stays in holding mode after the replay.
      c.DiscardHeldPath();
      c.fHoldPathConstruction = false;
    }
  } hold(c);
  try {
    for (size_t k = 0; k < MF.size(); ++k) {
      const TRVDLGlyphRun* run = nullptr;
      // A glyph run belongs to the text record right before it. The two are handled in one call,
      // and the run is then skipped.
      if (std::holds_alternative<TRVDLExtTextOutW>(MF[k]) && k + 1 < MF.size()) {
        run = std::get_if<TRVDLGlyphRun>(&MF[k + 1]);
        e->HandleRecord(MF[k], run);
        if (run) ++k;
        continue;
      }
      e->HandleRecord(MF[k]);
    }
  } catch (...) {
    // The same order as on success: the unpainted path goes first, so that it is not in the way of
    // the closing operators, then the inner pairs, then the outer one. The exception goes on to
    // the caller.
    c.DiscardHeldPath();
    e->Finish();
    c.GRestore();
    if (TPdfPage* page = c.PageOrNull()) page->SetFont(nullptr);
    throw;
  }
  c.DiscardHeldPath();
  e->Finish();
  c.GRestore();
  // The font in force is again the one before the replay.
  c.Page()->SetFont(nullptr);
}
