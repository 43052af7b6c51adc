#pragma once
// Draws a bar code from the settings of a bar-code model with libzint: the
// preview of the bar-code editor and the picture stored with the item.
//
// The bars come from libzint at module size pixels per module, in the
// module colour on white, with the quiet zones of the symbology. The shown
// text of EAN and UPC codes is libzint's own (digits set between the guard
// bars); every other code gets the text centred under the bars at the
// model's font size. The rotation turns the whole picture. The QR settings
// (version, error correction) apply to QR codes only, the check digit to
// Code 39, Code 39 Extended, Interleaved 2 of 5 and Code 11; libzint picks
// the QR segment modes and the wide/narrow ratio of its codes itself, so
// those two settings are kept but not drawn.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include "Xqv.Color.h"

class IXqvCliModelLibItemBarcode;

struct TXqvBarCodeRendering {
  QImage Image;  // null when libzint refused the text
  QString Error;  // libzint's reason then
};

// forPicture draws pure black modules as RGB 08 08 08 (the stored picture's
// convention for black bar codes).
TXqvBarCodeRendering XqvRenderBarCode(const IXqvCliModelLibItemBarcode& aModel, bool forPicture);

// The PNG bytes of an image.
QByteArray XqvImageToPng(const QImage& anImage);

// A colour of the settings (red in the low byte) as a QColor and back.
QColor XqvTColorToQColor(TColor aColor);
TColor XqvQColorToTColor(const QColor& aColor);
