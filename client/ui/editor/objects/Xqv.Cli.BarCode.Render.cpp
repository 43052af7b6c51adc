/*
 * Copies the model's settings into a libzint symbol, lets libzint encode and rasterise the text,
 * then copies the raster into a QImage that may get a text line below and is turned last. When
 * libzint refuses the text, the reason comes back beside a null image instead of an exception. The
 * colour converters also serve the editor dialog. Nothing is kept between calls.
 */
#include "Xqv.Cli.BarCode.Render.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <zint.h>

#include <memory>

#include "Xqv.Cli.Models.LibItem.BarCode.h"

namespace {

struct TSymbolDeleter {
  void operator()(zint_symbol* aSymbol) const { ZBarcode_Delete(aSymbol); }
};

bool IsEanOrUpc(TXqvBarCodeSymbology aSymbology) {
  return aSymbology == bcsEan8 || aSymbology == bcsEan13 || aSymbology == bcsUpcA || aSymbology == bcsUpcE;
}

// The symbology's name is the key into the model's descriptions; a name without an entry is drawn
// as a QR code.
int ZintSymbologyOf(const IXqvCliModelLibItemBarcode& aModel) {
  const TXqvBarCodeDescriptions& all = aModel.GetBarcodeSymbologyDescriptions();
  const auto found = all.constFind(aModel.GetSymbologyAsString());
  return found != all.constEnd() ? found->ZintSymbology : BARCODE_QRCODE;
}

void SetColour(char (&aTarget)[10], QRgb aRgb) {
  qsnprintf(aTarget, sizeof aTarget, "%02X%02X%02X", qRed(aRgb), qGreen(aRgb), qBlue(aRgb));
}

}  // namespace

QColor XqvTColorToQColor(TColor aColor) {
  const TColor rgb = XqvColorToRGB(aColor);
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

TColor XqvQColorToTColor(const QColor& aColor) {
  return TColor(aColor.red()) | (TColor(aColor.green()) << 8) | (TColor(aColor.blue()) << 16);
}

TXqvBarCodeRendering XqvRenderBarCode(const IXqvCliModelLibItemBarcode& aModel, bool forPicture) {
  TXqvBarCodeRendering r;
  std::unique_ptr<zint_symbol, TSymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) {
    r.Error = QStringLiteral("Out of memory");
    return r;
  }
  const TXqvBarCodeSymbology kind = aModel.GetSymbology();
  symbol->symbology = ZintSymbologyOf(aModel);
  symbol->input_mode = UNICODE_MODE;
  // The margins each symbology's readers expect around it.
  symbol->output_options |= BARCODE_QUIET_ZONES;
  // libzint's raster draws two pixels per module at scale 1.
  symbol->scale = float(qMax(1, aModel.GetModuleSize())) / 2.0f;
  const bool ownText = aModel.GetShowText() && !IsEanOrUpc(kind);
  symbol->show_hrt = aModel.GetShowText() && IsEanOrUpc(kind) ? 1 : 0;
  QColor modules = XqvTColorToQColor(aModel.GetModuleColor());
  if (forPicture && modules.rgb() == qRgb(0, 0, 0)) modules = QColor(8, 8, 8);
  SetColour(symbol->fgcolour, modules.rgb());
  SetColour(symbol->bgcolour, qRgb(255, 255, 255));
  switch (kind) {
    case bcsQrCode:
      // libzint numbers the QR levels from 1 (L) to 4 (H), hence the step up by one.
      symbol->option_1 = int(aModel.GetErrorCorrectionLevel()) + 1;
      // Any other version leaves libzint's default, which picks the smallest version that fits the
      // text.
      if (aModel.GetSizeVersion() >= 1 && aModel.GetSizeVersion() <= 40) symbol->option_2 = aModel.GetSizeVersion();
      break;
    case bcsCode39:
    case bcsCode39Ext:
    case bcsInterleaved2of5:
      symbol->option_2 = aModel.GetChecksum() ? 1 : 0;
      break;
    case bcsCode11:
      // For Code 11 libzint reads 1 as one check digit and 2 as none; a 0 here would give two.
      symbol->option_2 = aModel.GetChecksum() ? 1 : 2;
      break;
    default:
      break;
  }
  const QByteArray text = aModel.GetText().toUtf8();
  const int rc = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(text.constData()),
                                            int(text.size()), 0);
  // Warnings rank below ZINT_ERROR and still come with a bitmap, so they are drawn.
  if (rc >= ZINT_ERROR || !symbol->bitmap) {
    r.Error = QString::fromUtf8(symbol->errtxt);
    if (r.Error.isEmpty()) r.Error = QStringLiteral("The bar code cannot be drawn");
    return r;
  }
  const int w = symbol->bitmap_width, h = symbol->bitmap_height;
  QImage bars(w, h, QImage::Format_ARGB32);
  // The bitmap is packed RGB, three bytes a pixel with no padding between rows, so p runs straight
  // on. The pixels are copied because the bitmap is freed with the symbol.
  const unsigned char* p = symbol->bitmap;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bars.scanLine(y));
    for (int x = 0; x < w; ++x, p += 3) line[x] = qRgb(p[0], p[1], p[2]);
  }
  QImage image = bars;
  if (ownText && !aModel.GetText().isEmpty()) {
    QFont font;
    // Points become pixels at 96 dpi in whole numbers: 13 points give 1248 / 72 = 17 pixels.
    font.setPixelSize(qMax(1, aModel.GetFontSize() * 96 / 72));
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(aModel.GetText());
    // Text wider than the bars widens the picture: bars of 100 pixels with text of 120 give 124,
    // and the bars then start at 12.
    const int width = qMax(w, textWidth + 4);
    image = QImage(width, h + metrics.height() + 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage((width - w) / 2, 0, bars);
    painter.setFont(font);
    painter.setPen(modules);
    painter.drawText(QRect(0, h + 1, width, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, aModel.GetText());
  }
  int degrees = 0;
  switch (aModel.GetRotation()) {
    case bcrPlus90: degrees = 90; break;
    case bcr180: degrees = 180; break;
    case bcrMinus90: degrees = 270; break;
    default: break;
  }
  // Turning comes last so that the text line turns with the bars; 270 degrees clockwise equals
  // -90.
  r.Image = degrees ? image.transformed(QTransform().rotate(degrees)) : image;
  return r;
}

QByteArray XqvImageToPng(const QImage& anImage) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  anImage.save(&buffer, "PNG");
  return bytes;
}
