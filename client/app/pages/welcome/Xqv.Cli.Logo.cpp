/*
 * Keeps the logo as SVG text, recolours that text for the skin and paints SVG text into an image.
 * The functions share no state; the colour literals in the drawing are what ties the first two
 * together.
 */
#include "Xqv.Cli.Logo.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

QString XqvLogoVersionSvg() {
  // The wordmark and the version line; "#333" marks the strokes that follow
  // the skin, "#2B579A" the accent that does not.
  return QStringLiteral(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="64" viewBox="0 0 240 64">)"
      R"(<rect x="4" y="8" width="44" height="48" rx="6" fill="#2B579A"/>)"
      R"(<path d="M14 20h24M14 30h24M14 40h16" stroke="#FFFFFF" stroke-width="4" stroke-linecap="round"/>)"
      R"(<text x="58" y="38" font-family="DejaVu Sans, sans-serif" font-size="26" font-weight="bold" fill="#333">)"
      R"(Scrivane</text>)"
      R"(<text x="60" y="56" font-family="DejaVu Sans, sans-serif" font-size="11" fill="#333">)"
      R"(Help authoring, version 10</text>)"
      R"(<line x1="58" y1="44" x2="232" y2="44" stroke="#333" stroke-width="1"/>)"
      R"(</svg>)");
}

QString XqvLogoSvgForSkin(bool isDarkSkin) {
  QString svg = XqvLogoVersionSvg();
  // The replacement is purely textual: a longer colour such as "#333333" would become "#CCC333",
  // so strokes that follow the skin keep the three-digit form.
  if (isDarkSkin) svg.replace(QStringLiteral("#333"), QStringLiteral("#CCC"), Qt::CaseInsensitive);
  return svg;
}

QImage XqvRenderSvg(const QString& aSvg, const QSize& aSize) {
  QSvgRenderer renderer(aSvg.toUtf8());
  const QSize size = aSize.isEmpty() ? renderer.defaultSize() : aSize;
  // Without a requested size, text that does not parse yields an empty size; one transparent pixel
  // still gives the painter a valid image.
  QImage image(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  renderer.render(&p);
  return image;
}
