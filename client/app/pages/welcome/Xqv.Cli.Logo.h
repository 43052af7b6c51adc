#pragma once
// The program's logo with its version line ("LogoVersion"), as SVG text and
// as a picture. Under the dark skin every "#333" of the drawing (any letter
// case) becomes "#CCC", so its dark strokes stay readable.
#include <QImage>
#include <QSize>
#include <QString>

QString XqvLogoVersionSvg();
// The drawing's text for the skin.
QString XqvLogoSvgForSkin(bool isDarkSkin);
// The drawing rendered at aSize (its own size when empty).
QImage XqvRenderSvg(const QString& aSvg, const QSize& aSize = QSize());
