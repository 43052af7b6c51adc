#include "Pdf.Image.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "Pdf.Document.h"
#include "Pdf.Write.h"

bool ReadJpegHeader(const QByteArray& aJpeg, TPdfJpegInfo& aInfo) {
  const auto* p = reinterpret_cast<const uint8_t*>(aJpeg.constData());
  const int64_t n = aJpeg.size();
  if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  int64_t i = 2;
  while (i + 4 <= n) {
    if (p[i] != 0xFF) return false;
    const uint8_t marker = p[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the scan
    const int64_t len = (int64_t(p[i + 2]) << 8) | p[i + 3];
    if (len < 2 || i + 2 + len > n) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (len < 8) return false;
      aInfo.Height = (p[i + 5] << 8) | p[i + 6];
      aInfo.Width = (p[i + 7] << 8) | p[i + 8];
      aInfo.Components = p[i + 9];
      return aInfo.Width > 0 && aInfo.Height > 0 && aInfo.Components > 0;
    }
    i += 2 + len;
  }
  return false;
}

TPdfImage::TPdfImage(TPdfDocument* aDoc, bool DontAddToFXref) : TPdfXObject(aDoc, DontAddToFXref) {}

void TPdfImage::SetJpeg(const QByteArray& aJpeg, const TPdfJpegInfo& aInfo) {
  fPixelWidth = aInfo.Width;
  fPixelHeight = aInfo.Height;
  fAttributes->AddItem("Type", "XObject");
  fAttributes->AddItem("Subtype", "Image");
  fFilter = "DCTDecode";
  fWriter->Add(aJpeg);
  fAttributes->AddItem("Width", aInfo.Width);
  fAttributes->AddItem("Height", aInfo.Height);
  // The colour space follows the components of the frame, so gray and CMYK
  // pictures are not misread as RGB.
  if (aInfo.Components == 1) {
    fAttributes->AddItem("ColorSpace", "DeviceGray");
  } else if (aInfo.Components == 4) {
    fAttributes->AddItem("ColorSpace", "DeviceCMYK");
    // Adobe CMYK JPEGs store inverted samples.
    if (aJpeg.contains("Adobe")) fAttributes->AddItem("Decode", new TPdfArray(nullptr, {1, 0, 1, 0, 1, 0, 1, 0}));
  } else {
    fAttributes->AddItem("ColorSpace", "DeviceRGB");
  }
  fAttributes->AddItem("BitsPerComponent", 8);
}

TPdfImage* TPdfImage::CreateJpegDirect(TPdfDocument* aDoc, const QByteArray& aJpegFile, bool DontAddToFXref) {
  auto* image = new TPdfImage(aDoc, DontAddToFXref);
  TPdfJpegInfo info;
  if (ReadJpegHeader(aJpegFile, info)) image->SetJpeg(aJpegFile, info);
  return image;
}

TPdfImage* TPdfImage::CreateJpegDirect(TPdfDocument* aDoc, const QString& aJpegFileName, bool DontAddToFXref) {
  QFile f(aJpegFileName);
  QByteArray data;
  if (f.open(QIODevice::ReadOnly)) data = f.readAll();
  return CreateJpegDirect(aDoc, data, DontAddToFXref);
}

TPdfImage* TPdfImage::CreateJpeg(TPdfDocument* aDoc, const QByteArray& aJpegFile, bool DontAddToFXref) {
  const int quality = aDoc ? aDoc->ForceJPEGCompression() : 0;
  if (quality == 0) return CreateJpegDirect(aDoc, aJpegFile, DontAddToFXref);
  QImage picture;
  picture.loadFromData(aJpegFile, "JPEG");
  QByteArray encoded;
  QBuffer buf(&encoded);
  buf.open(QIODevice::WriteOnly);
  if (picture.isNull() || !picture.save(&buf, "JPEG", std::clamp(quality, 1, 100)))
    return CreateJpegDirect(aDoc, aJpegFile, DontAddToFXref);
  return CreateJpegDirect(aDoc, encoded, DontAddToFXref);
}

TPdfImage::TPdfImage(TPdfDocument* aDoc, const QImage& aImage, bool DontAddToFXref, const QColor& aTransparent)
    : TPdfXObject(aDoc, DontAddToFXref) {
  if (aImage.isNull()) throw EPdfInvalidValue(QStringLiteral("TPdfImage"));
  fPixelWidth = aImage.width();
  fPixelHeight = aImage.height();
  fAttributes->AddItem("Type", "XObject");
  fAttributes->AddItem("Subtype", "Image");
  const QImage::Format format = aImage.format();
  const bool indexed =
      format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
  if (indexed) {
    const QImage img = aImage.convertToFormat(QImage::Format_Indexed8);
    QList<QRgb> palette = img.colorTable();
    if (palette.isEmpty() || palette.size() > 256) throw EPdfInvalidValue(QStringLiteral("TPdfImage"));
    // Pictures with fewer colours get the rest of the 256 entries black.
    while (palette.size() < 256) palette.append(qRgb(0, 0, 0));
    QByteArray table = "<";
    for (QRgb c : palette) {
      table += QByteArray::number(qRed(c), 16).toUpper().rightJustified(2, '0') +
               QByteArray::number(qGreen(c), 16).toUpper().rightJustified(2, '0') +
               QByteArray::number(qBlue(c), 16).toUpper().rightJustified(2, '0') + ' ';
    }
    table += '>';
    auto* cs = TPdfArray::CreateNames(nullptr, {"Indexed", "DeviceRGB"});
    cs->AddItem(new TPdfNumber(255));
    cs->AddItem(new TPdfRawText(table));
    fAttributes->AddItem("ColorSpace", cs);
    for (int y = 0; y < img.height(); ++y)
      fWriter->Add(reinterpret_cast<const char*>(img.constScanLine(y)), img.width());
  } else {
    fAttributes->AddItem("ColorSpace", "DeviceRGB");
    const QImage img = aImage.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
      fWriter->Add(reinterpret_cast<const char*>(img.constScanLine(y)), int64_t(img.width()) * 3);
    if (aTransparent.isValid()) {
      const double r = aTransparent.red(), g = aTransparent.green(), b = aTransparent.blue();
      fAttributes->AddItem("Mask", TPdfArray::CreateReals(nullptr, {r, r, g, g, b, b}));
    }
  }
  fAttributes->AddItem("Width", fPixelWidth);
  fAttributes->AddItem("Height", fPixelHeight);
  fAttributes->AddItem("BitsPerComponent", 8);
}
