/*
 * Draws layout output through a QPainter and splits a range of laid-out text into glyph runs for
 * whichever canvas receives it. The painter canvas works in 96 ppi units and lets the painter's
 * transform reach the device resolution; drawing calls that change pen, font or clip put the
 * painter's state back afterwards. RVDrawTextRange asks the canvas whether it wants text
 * positions: if not, it passes bare glyph runs, otherwise it pairs each stretch of characters with
 * its glyphs and x positions.
 */
#include "Xqv.RichText.Canvas.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <cmath>

QColor RVColorToQColor(TRVColor aColor, const QColor& aDefault) {
  if (aColor == clNone || aColor == clDefault) return aDefault;
  // System colours from the one table that the writers use too.
  aColor = XqvColorToRGB(aColor);
  // Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
  return QColor(int(aColor & 0xFF), int((aColor >> 8) & 0xFF), int((aColor >> 16) & 0xFF));
}

TRVCanvas::~TRVCanvas() = default;

// A resolution of zero or less counts as 96. At 600 ppi the scale is 6.25, so 96 units cover 600
// device pixels. The save made here is undone by the destructor, so the painter must outlive the
// canvas and Save and Restore calls must balance in between.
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
  // Without this, drawRect would also fill the rectangle with whatever brush the painter holds.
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

void TRVPainterCanvas::DrawGlyphRun(const QPointF& aOrigin, const QGlyphRun& aRun, const QColor& aColor,
                                    const QString&, const std::vector<qreal>&) {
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
  // With a 96 dpi screen and a 600 dpi device, 12 pt becomes 1.92 pt, which is again 16 pixels.
  // Fonts sized in pixels report a point size of -1 and are left alone.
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

void TRVPainterCanvas::DrawWithPainter(const QRectF& aRect, const std::function<void(QPainter&)>& aPaint) {
  FPainter.save();
  // Intersecting keeps a clip set earlier in force; the restore below also drops any state aPaint
  // leaves changed.
  FPainter.setClipRect(aRect, Qt::IntersectClip);
  aPaint(FPainter);
  FPainter.restore();
}

void TRVPainterCanvas::Save() { FPainter.save(); }
void TRVPainterCanvas::Restore() { FPainter.restore(); }
// The narrowed clip lasts until the Restore that matches the preceding Save.
void TRVPainterCanvas::ClipRect(const QRectF& aRect) { FPainter.setClipRect(aRect, Qt::IntersectClip); }
void TRVPainterCanvas::Translate(const QPointF& aOffset) { FPainter.translate(aOffset); }

void RVDrawTextRange(TRVCanvas& aCanvas, const QTextLayout& aText, const QTextLine& aLine, const QPointF& aOrigin,
                   int aFrom, int aTo, const QColor& aColor) {
  const QList<QGlyphRun> runs = aText.glyphRuns(aFrom, aTo - aFrom);
  static const std::vector<qreal> kNoPositions;
  if (!aCanvas.WantsTextPositions()) {
    for (const QGlyphRun& r : runs) aCanvas.DrawGlyphRun(aOrigin, r, aColor, QString(), kNoPositions);
    return;
  }
  const QString text = aText.text();
  // Emits characters a up to, not including, b. The positions hold b - a + 1 entries, the last
  // being the end edge of the text.
  auto emitRuns = [&](int a, int b, const QList<QGlyphRun>& aRuns) {
    std::vector<qreal> xs;
    xs.reserve(size_t(b - a + 1));
    // Text of one glyph per character, left to right and without marks:
    // the cursor position of a character is its glyph's position (asking
    // the line for each position costs a walk of the line each time).
    int simple = 0;
    if (aRuns.size() == 1 && !aRuns.front().isRightToLeft()) {
      const QList<QPointF> pos = aRuns.front().positions();
      int end = b;
      while (end > a && text.at(end - 1).isSpace()) --end;
      // A ligature makes the glyph count fall short of the character count, so such text takes the
      // cursorToX path.
      bool plain = pos.size() == end - a;
      for (int i = a; plain && i < end; ++i) plain = text.at(i).unicode() >= 0x20 && text.at(i).unicode() < 0x0300;
      if (plain) {
        for (int i = a; i < end; ++i) xs.push_back(pos[i - a].x());
        simple = end;
      }
    }
    // Fills in what the shortcut left: for "ab " it gave two positions, and the edges at 2 and 3
    // come from the line.
    for (int i = simple ? simple : a; i <= b; ++i) xs.push_back(aLine.cursorToX(i));
    // Only the first run carries the text and positions, so a stretch with several runs does not
    // hand its text over twice.
    for (qsizetype k = 0; k < aRuns.size(); ++k)
      aCanvas.DrawGlyphRun(aOrigin, aRuns[k], aColor, k == 0 ? text.mid(a, b - a) : QString(),
                           k == 0 ? xs : kNoPositions);
  };
  if (runs.size() <= 1) {
    emitRuns(aFrom, aTo, runs);
    return;
  }
  // Several runs (a fallback font, a change of direction): each gets the
  // characters it was shaped from.
  auto keyOf = [&](int i, int n) -> QString {
    // Characters without glyphs give an empty key and stay in the current stretch.
    const QList<QGlyphRun> one = aText.glyphRuns(i, n);
    if (one.isEmpty()) return QString();
    const QRawFont f = one.front().rawFont();
    return f.familyName() + QLatin1Char('|') + f.styleName() + QChar(one.front().isRightToLeft() ? u'r' : u'l');
  };
  int start = aFrom;
  QString key;
  for (int i = aFrom; i < aTo;) {
    // A surrogate pair is looked up as one character, so a stretch never starts inside it.
    int n = text.at(i).isHighSurrogate() && i + 1 < aTo ? 2 : 1;
    QString k = keyOf(i, n);
    if (!k.isEmpty()) {
      if (!key.isEmpty() && k != key) {
        emitRuns(start, i, aText.glyphRuns(start, i - start));
        start = i;
      }
      key = k;
    }
    i += n;
  }
  // The loop emits only on a key change, so the last stretch remains: two Latin then two Hebrew
  // letters emit 0 to 2 there and 2 to 4 here.
  emitRuns(start, aTo, aText.glyphRuns(start, aTo - start));
}

