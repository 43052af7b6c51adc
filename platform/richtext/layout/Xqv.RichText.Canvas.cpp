#include "Xqv.RichText.Canvas.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>

#include <cmath>

QColor RVColorToQColor(TRVColor aColor, const QColor& aDefault) {
  if (aColor == clNone || aColor == clDefault) return aDefault;
  if ((aColor & 0xFF000000u) == 0xFF000000u) {
    switch (aColor & 0xFF) {
      case 5: return QColor(Qt::white);               // window
      case 8: return QColor(Qt::black);               // window text
      case 13: return QColor(0x00, 0x78, 0xD7);       // highlight
      case 14: return QColor(Qt::white);              // highlight text
      case 20: return QColor(Qt::white);              // button highlight
      case 15: return QColor(0xF0, 0xF0, 0xF0);       // button face
      case 16: return QColor(0xA0, 0xA0, 0xA0);       // button shadow
      default: return aDefault;
    }
  }
  return QColor(int(aColor & 0xFF), int((aColor >> 8) & 0xFF), int((aColor >> 16) & 0xFF));
}

TRVCanvas::~TRVCanvas() = default;

TRVPainterCanvas::TRVPainterCanvas(QPainter& aPainter, int aDevicePpi)
    : FPainter(aPainter), FPpi(aDevicePpi > 0 ? aDevicePpi : 96) {
  if (FPpi != 96) {
    FPainter.save();
    FPainter.scale(FPpi / 96.0, FPpi / 96.0);
  }
}

TRVPainterCanvas::~TRVPainterCanvas() {
  if (FPpi != 96) FPainter.restore();
}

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
  // The layout's fonts are sized for the screen's resolution; QPainter
  // sizes point fonts for its device, so the size is put back to the
  // layout's pixels (the transform does the rest).
  QFont font = aFont;
  const QPaintDevice* device = FPainter.device();
  QScreen* screen = QGuiApplication::primaryScreen();
  qreal screenDpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  if (device && font.pointSizeF() > 0 && device->logicalDpiY() > 0 &&
      std::abs(device->logicalDpiY() - screenDpi) > 0.5)
    font.setPointSizeF(font.pointSizeF() * screenDpi / device->logicalDpiY());
  FPainter.setFont(font);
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
