#include "Xqv.RichText.Canvas.h"

#include <QPainter>

QColor RVColorToQColor(TRVColor aColor, const QColor& aDefault) {
  if (aColor == clNone || aColor == clDefault) return aDefault;
  // System colours from the one table that the writers use too.
  aColor = XqvColorToRGB(aColor);
  return QColor(int(aColor & 0xFF), int((aColor >> 8) & 0xFF), int((aColor >> 16) & 0xFF));
}

TRVCanvas::~TRVCanvas() = default;

void TRVPainterCanvas::FillRect(const QRectF& aRect, const QColor& aColor) { FPainter.fillRect(aRect, aColor); }

void TRVPainterCanvas::DrawRect(const QRectF& aRect, const QPen& aPen) {
  FPainter.save();
  FPainter.setPen(aPen);
  FPainter.setBrush(Qt::NoBrush);
  FPainter.drawRect(aRect);
  FPainter.restore();
}

void TRVPainterCanvas::DrawLine(const QPointF& aFrom, const QPointF& aTo, const QPen& aPen) {
  FPainter.save();
  FPainter.setPen(aPen);
  FPainter.drawLine(aFrom, aTo);
  FPainter.restore();
}

void TRVPainterCanvas::DrawPolyline(const QPolygonF& aPoints, const QPen& aPen) {
  FPainter.save();
  FPainter.setPen(aPen);
  FPainter.drawPolyline(aPoints);
  FPainter.restore();
}

void TRVPainterCanvas::DrawGlyphRun(const QPointF& aOrigin, const QGlyphRun& aRun, const QColor& aColor) {
  FPainter.save();
  FPainter.setPen(aColor);
  FPainter.drawGlyphRun(aOrigin, aRun);
  FPainter.restore();
}

void TRVPainterCanvas::DrawText(const QRectF& aRect, int aFlags, const QString& aText, const QFont& aFont,
                                const QColor& aColor) {
  FPainter.save();
  FPainter.setFont(aFont);
  FPainter.setPen(aColor);
  FPainter.drawText(aRect, aFlags, aText);
  FPainter.restore();
}

void TRVPainterCanvas::DrawImage(const QRectF& aRect, const QImage& aImage) {
  FPainter.drawImage(aRect, aImage);
}

void TRVPainterCanvas::Save() { FPainter.save(); }
void TRVPainterCanvas::Restore() { FPainter.restore(); }
void TRVPainterCanvas::ClipRect(const QRectF& aRect) { FPainter.setClipRect(aRect, Qt::IntersectClip); }
void TRVPainterCanvas::Translate(const QPointF& aOffset) { FPainter.translate(aOffset); }
