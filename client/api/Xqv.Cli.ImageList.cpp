/*
 * Keeps icons as SVG source bytes and parses them again at each drawing. Icon rasterises through
 * Image and Image paints through Draw, so the index check in Draw serves them both.
 */
#include "Xqv.Cli.ImageList.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSvgRenderer>

#include "Xqv.SysUtils.h"

void TXqvSvgImageList::AddSvg(const QByteArray& aSvg) {
  QSvgRenderer renderer(aSvg);
  // Checked before the append, so a rejected document leaves the list and its indexes as they
  // were.
  if (!renderer.isValid()) throw EConvertError(QStringLiteral("Invalid SVG icon"));
  FSvg.append(aSvg);
}

QImage TXqvSvgImageList::Image(int aIndex, int aSize) const {
  const int size = aSize > 0 ? aSize : FSize;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Draw(painter, QRect(0, 0, size, size), aIndex);
  return image;
}

QIcon TXqvSvgImageList::Icon(int aIndex) const {
  QIcon icon;
  // With the default size of 16 this gives pixmaps of 16 and 32 pixels, the larger one for
  // high-density screens.
  for (int size : {FSize, 2 * FSize}) icon.addPixmap(QPixmap::fromImage(Image(aIndex, size)));
  return icon;
}

void TXqvSvgImageList::Draw(QPainter& aCanvas, const QRect& aRect, int aIndex) const {
  if (aIndex < 0 || aIndex >= FSvg.size()) return;
  QSvgRenderer renderer(FSvg[aIndex]);
  aCanvas.save();
  aCanvas.setRenderHint(QPainter::Antialiasing);
  renderer.render(&aCanvas, QRectF(aRect));
  aCanvas.restore();
}

QByteArray XqvCliBuiltInIconSvg(const QString& aName) {
  // Refusing slashes and dots keeps the path inside the icon folder.
  for (QChar ch : aName)
    if (!ch.isLetterOrNumber() && ch != QLatin1Char('-')) return {};
  QFile f(QStringLiteral(":/xqv/icons/") + aName + QStringLiteral(".svg"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
