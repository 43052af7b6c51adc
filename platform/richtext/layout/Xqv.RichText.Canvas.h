#pragma once
// The drawing surface of the rich-text layer. The layout paints through this
// interface only, so the same painting code serves the screen (a QPainter on
// a widget or an image) and the per-page display list of the PDF writer.
#include "Xqv.RichText.Types.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPen>
#include <QPolygonF>
#include <QRectF>

#include <functional>
#include <vector>

class QPainter;
class QTextLayout;
class QTextLine;

// A colour of the style sheet as a QColor; system colours come from the fixed
// table (XqvColorToRGB) that the writers use; clNone and clDefault answer aDefault.
QColor RVColorToQColor(TRVColor aColor, const QColor& aDefault = QColor(Qt::black));

// Coordinates are the layout's: pixels at 96 ppi. A canvas on a device of
// another resolution scales them itself; Ppi() tells the resolution of its
// device pixels, in which callers such as the report helper take sizes and
// positions.
class TRVCanvas {
 public:
  virtual ~TRVCanvas();
  virtual int Ppi() const { return 96; }
  virtual void FillRect(const QRectF& aRect, const QColor& aColor) = 0;
  virtual void DrawRect(const QRectF& aRect, const QPen& aPen) = 0;
  virtual void DrawLine(const QPointF& aFrom, const QPointF& aTo, const QPen& aPen) = 0;
  virtual void DrawPolyline(const QPolygonF& aPoints, const QPen& aPen) = 0;
  // Shaped glyphs (positions relative to aOrigin), as the layout made them,
  // with the text they were shaped from and, when WantsTextPositions()
  // answers true, the x of every character boundary of that text on its
  // line (aText.size() + 1 values, relative to aOrigin).
  virtual void DrawGlyphRun(const QPointF& aOrigin, const QGlyphRun& aRun, const QColor& aColor, const QString& aText,
                            const std::vector<qreal>& aCharX) = 0;
  virtual bool WantsTextPositions() const { return false; }
  // Text that an item draws itself (Qt::AlignmentFlag and Qt::TextFlag bits).
  virtual void DrawText(const QRectF& aRect, int aFlags, const QString& aText, const QFont& aFont,
                        const QColor& aColor) = 0;
  virtual void DrawImage(const QRectF& aRect, const QImage& aImage) = 0;
  // Hands a painter to code that draws with Qt (pictures that QtSvg draws,
  // bar codes, equations) into aRect; what it draws is clipped to aRect.
  virtual void DrawWithPainter(const QRectF& aRect, const std::function<void(QPainter& aPainter)>& aPaint) = 0;
  virtual void Save() = 0;
  virtual void Restore() = 0;
  virtual void ClipRect(const QRectF& aRect) = 0;
  virtual void Translate(const QPointF& aOffset) = 0;
};

// Draws the characters [aFrom, aTo) of a laid-out line (glyph positions
// relative to aOrigin). A canvas that records text also gets, for each
// glyph run, the characters it was shaped from and their positions.
void RVDrawTextRange(TRVCanvas& aCanvas, const QTextLayout& aText, const QTextLine& aLine, const QPointF& aOrigin,
                     int aFrom, int aTo, const QColor& aColor);

// A canvas that draws nothing: the base of canvases that only take some of
// what is drawn.
class TRVBlankCanvas : public TRVCanvas {
 public:
  void FillRect(const QRectF&, const QColor&) override {}
  void DrawRect(const QRectF&, const QPen&) override {}
  void DrawLine(const QPointF&, const QPointF&, const QPen&) override {}
  void DrawPolyline(const QPolygonF&, const QPen&) override {}
  void DrawGlyphRun(const QPointF&, const QGlyphRun&, const QColor&, const QString&,
                    const std::vector<qreal>&) override {}
  void DrawText(const QRectF&, int, const QString&, const QFont&, const QColor&) override {}
  void DrawImage(const QRectF&, const QImage&) override {}
  void DrawWithPainter(const QRectF&, const std::function<void(QPainter&)>&) override {}
  void Save() override {}
  void Restore() override {}
  void ClipRect(const QRectF&) override {}
  void Translate(const QPointF&) override {}
};

// Takes the glyph runs RVDrawTextRange hands out (as a canvas that records
// text gets them), to be drawn later; draws nothing else.
class TRVRunCapture final : public TRVBlankCanvas {
 public:
  struct TRun {
    QGlyphRun Run;
    QString Text;
    std::vector<qreal> CharX;
  };
  std::vector<TRun> Runs;

  void DrawGlyphRun(const QPointF&, const QGlyphRun& aRun, const QColor&, const QString& aText,
                    const std::vector<qreal>& aCharX) override {
    Runs.push_back({aRun, aText, aCharX});
  }
  bool WantsTextPositions() const override { return true; }
};

// The QPainter back end. With a resolution other than 96 it scales the
// painter (through its transform) from the layout's pixels to the device's
// for as long as it lives.
class TRVPainterCanvas : public TRVCanvas {
 public:
  explicit TRVPainterCanvas(QPainter& aPainter, int aDevicePpi = 96);
  ~TRVPainterCanvas() override;
  int Ppi() const override { return FPpi; }
  void FillRect(const QRectF& aRect, const QColor& aColor) override;
  void DrawRect(const QRectF& aRect, const QPen& aPen) override;
  void DrawLine(const QPointF& aFrom, const QPointF& aTo, const QPen& aPen) override;
  void DrawPolyline(const QPolygonF& aPoints, const QPen& aPen) override;
  void DrawGlyphRun(const QPointF& aOrigin, const QGlyphRun& aRun, const QColor& aColor, const QString& aText,
                    const std::vector<qreal>& aCharX) override;
  void DrawText(const QRectF& aRect, int aFlags, const QString& aText, const QFont& aFont,
                const QColor& aColor) override;
  void DrawImage(const QRectF& aRect, const QImage& aImage) override;
  void DrawWithPainter(const QRectF& aRect, const std::function<void(QPainter& aPainter)>& aPaint) override;
  void Save() override;
  void Restore() override;
  void ClipRect(const QRectF& aRect) override;
  void Translate(const QPointF& aOffset) override;
  QPainter& Painter() const { return FPainter; }

 private:
  QPainter& FPainter;
  int FPpi;
};
