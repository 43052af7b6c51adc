#include "Xqv.Cli.Editor.DarkSkin.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.EditWidget.h"

QRgb XqvDarkShade(QRgb aColor) {
  // Lightness turned over, hue and saturation kept: every channel moves by
  // the same amount, so that the brightest becomes 255 less the darkest.
  const int r = qRed(aColor), g = qGreen(aColor), b = qBlue(aColor);
  const int shift = 255 - std::max({r, g, b}) - std::min({r, g, b});
  return qRgba(r + shift, g + shift, b + shift, qAlpha(aColor));
}

void XqvDarkShadeImage(QImage& anImage, const QRect& anArea) {
  if (anImage.format() != QImage::Format_RGB32 && anImage.format() != QImage::Format_ARGB32)
    anImage.convertTo(QImage::Format_RGB32);
  const QRect area = anArea.intersected(anImage.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(anImage.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) line[x] = XqvDarkShade(line[x]);
  }
}

void XqvPaintDark(QWidget& aViewport, const QRect& anArea, const std::function<void(QPainter&)>& aPaint) {
  QImage picture(aViewport.size(), QImage::Format_RGB32);
  // Light paper wherever the document paints nothing.
  picture.fill(Qt::white);
  {
    QPainter into(&picture);
    aPaint(into);
  }
  const QRect area = anArea.intersected(picture.rect());
  XqvDarkShadeImage(picture, area);
  QPainter p(&aViewport);
  p.drawImage(area.topLeft(), picture, area);
}

void XqvPaintRichViewDark(TRVEditWidget& anEdit, QPaintEvent* anEvent) {
  TCustomRichViewEdit& e = anEdit.RichViewEdit();
  if (!e.IsFormatted()) anEdit.Format();
  XqvPaintDark(*anEdit.viewport(), anEvent->rect(), [&](QPainter& aPainter) {
    TRVPainterCanvas canvas(aPainter);
    e.Paint(canvas);
    if (anEdit.hasFocus() && !e.ReadOnly()) {
      const QRectF caret = e.CaretRect();
      if (caret.height() > 0) {
        // Dark on the light picture, so that it comes out light on the
        // dark paper whatever palette the program has.
        const QPointF top = e.DocToClient(caret.topLeft());
        aPainter.fillRect(QRectF(top.x(), top.y(), 1, caret.height()), Qt::black);
      }
    }
  });
}

void XqvPaintTextViewDark(QTextEdit& aView, QPaintEvent* anEvent) {
  QWidget& viewport = *aView.viewport();
  XqvPaintDark(viewport, anEvent->rect(), [&](QPainter& aPainter) {
    const QPoint offset(aView.horizontalScrollBar()->value(), aView.verticalScrollBar()->value());
    aPainter.translate(-offset);
    QAbstractTextDocumentLayout::PaintContext context;
    // The light skin's text colour for text that has none of its own.
    context.palette = aView.palette();
    context.palette.setColor(QPalette::Text, Qt::black);
    // A link blue whose dark shade is a light blue that reads on the dark
    // paper.
    context.palette.setColor(QPalette::Link, QColor(0x15, 0x65, 0xC0));
    context.palette.setColor(QPalette::LinkVisited, QColor(0x15, 0x65, 0xC0));
    context.clip = QRectF(anEvent->rect().translated(offset));
    aView.document()->documentLayout()->draw(&aPainter, context);
  });
}
