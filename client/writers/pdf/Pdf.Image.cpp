/*
 * Builds image XObjects and computes a hash by which equal pictures can be recognised. JPEG data
 * is scanned for its frame header and stored as it came, or is first decoded and encoded again
 * when the document sets a quality; a QImage becomes palette indexes or RGB triples, written row
 * by row to the inherited stream. What is collected here reaches the file later, when the stream's
 * WriteBody runs. The hash part stands apart: it takes a QImage and returns four CRC lanes without
 * touching an image object.
 */
#include "Pdf.Image.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <cstring>

#include "Pdf.Document.h"
#include "Pdf.Write.h"

// Walks the marker segments until a frame header turns up. On failure aInfo is unchanged, unless a
// frame header with a zero size or component count was read.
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
    // These markers stand alone without a length field, so the walk steps over just the two marker
    // bytes.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the scan
    const int64_t len = (int64_t(p[i + 2]) << 8) | p[i + 3];
    // The length counts its own two bytes but not the marker, so a valid one is at least 2 and the
    // segment ends at i + 2 + len.
    if (len < 2 || i + 2 + len > n) return false;
    // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditioning).
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Eight bytes cover length, precision, height, width and component count, which keeps p[i +
      // 9] inside the segment. Height comes first: the bytes 01 2C 02 58 mean 300 high and 600
      // wide.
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
  // Replaces the filter that the TPdfStream constructor may have chosen, so WriteBody does not
  // deflate data that is already compressed.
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
  // An image is returned in either case; a PixelWidth of 0 shows that the header could not be
  // read.
  if (ReadJpegHeader(aJpegFile, info)) image->SetJpeg(aJpegFile, info);
  return image;
}

TPdfImage* TPdfImage::CreateJpegDirect(TPdfDocument* aDoc, const QString& aJpegFileName, bool DontAddToFXref) {
  QFile f(aJpegFileName);
  QByteArray data;
  // A file that cannot be opened leaves data empty, which ends like an unreadable header.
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
  // A picture that cannot be decoded or encoded falls back to the bytes supplied. The clamp turns
  // a setting of 150 into 100 and a negative one into 1.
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
    // Mono pictures are widened to one byte per pixel, so the 8 bits per component set below hold
    // for them too.
    const QImage img = aImage.convertToFormat(QImage::Format_Indexed8);
    QList<QRgb> palette = img.colorTable();
    if (palette.isEmpty() || palette.size() > 256) throw EPdfInvalidValue(QStringLiteral("TPdfImage"));
    // Pictures with fewer colours get the rest of the 256 entries black.
    while (palette.size() < 256) palette.append(qRgb(0, 0, 0));
    // A PDF hex string of RRGGBB groups; readers ignore the spaces between them. The colour 255,
    // 165, 0 becomes FFA500.
    QByteArray table = "<";
    for (QRgb c : palette) {
      table += QByteArray::number(qRed(c), 16).toUpper().rightJustified(2, '0') +
               QByteArray::number(qGreen(c), 16).toUpper().rightJustified(2, '0') +
               QByteArray::number(qBlue(c), 16).toUpper().rightJustified(2, '0') + ' ';
    }
    table += '>';
    auto* cs = TPdfArray::CreateNames(nullptr, {"Indexed", "DeviceRGB"});
    // The highest valid index, not the number of entries, which is why the table is filled up to
    // 256.
    cs->AddItem(new TPdfNumber(255));
    cs->AddItem(new TPdfRawText(table));
    fAttributes->AddItem("ColorSpace", cs);
    // Rows are added one by one because QImage pads its scan lines to a multiple of four bytes,
    // and that padding must not get into the samples.
    for (int y = 0; y < img.height(); ++y)
      fWriter->Add(reinterpret_cast<const char*>(img.constScanLine(y)), img.width());
  } else {
    fAttributes->AddItem("ColorSpace", "DeviceRGB");
    const QImage img = aImage.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
      fWriter->Add(reinterpret_cast<const char*>(img.constScanLine(y)), int64_t(img.width()) * 3);
    if (aTransparent.isValid()) {
      const double r = aTransparent.red(), g = aTransparent.green(), b = aTransparent.blue();
      // A colour-key mask holds a lowest and a highest value per component; equal pairs match
      // exactly this colour.
      fAttributes->AddItem("Mask", TPdfArray::CreateReals(nullptr, {r, r, g, g, b, b}));
    }
  }
  fAttributes->AddItem("Width", fPixelWidth);
  fAttributes->AddItem("Height", fPixelHeight);
  fAttributes->AddItem("BitsPerComponent", 8);
}

// ---------------------------------------------------------------------------
// Reuse hash

namespace {

// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78), eight bytes a step.
struct Crc32cTables {
  // t[0] is the usual one-byte table; t[s][i] is the effect of byte i followed by s zero bytes.
  uint32_t t[8][256];
  Crc32cTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

const Crc32cTables& Tables() {
  // Built at the first call; concurrent first calls wait for the one initialisation.
  static const Crc32cTables tables;
  return tables;
}

// Bits per pixel of a picture as the hash counts them; 0 for a format that is
// converted to 24 bits first.
int HashBitsOf(QImage::Format aFormat) {
  switch (aFormat) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8: return 8;
    case QImage::Format_RGB555: return 15;
    case QImage::Format_RGB16: return 16;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: return 24;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return 32;
    default: return 0;
  }
}

}  // namespace

// The inversions on entry and exit cancel between calls, so data may be hashed in parts: pass 0
// first, then the previous result as aCrc.
uint32_t Crc32c(uint32_t aCrc, const void* aData, size_t aLen) {
  const auto& t = Tables().t;
  const auto* p = static_cast<const uint8_t*>(aData);
  uint32_t c = ~aCrc;
  while (aLen >= 8) {
    uint32_t lo, hi;
    memcpy(&lo, p, 4);
    memcpy(&hi, p + 4, 4);
    // The running value is mixed into the first four bytes. The first byte uses t[7] because seven
    // more follow it in the step, and the last one uses t[0]. The shifts expect lo and hi to be
    // loaded in little-endian order.
    lo ^= c;
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
        t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    aLen -= 8;
  }
  while (aLen--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

TPdfImageHash PdfImageReuseHash(const QImage& aImage) {
  TPdfImageHash lanes{};
  if (aImage.isNull()) return lanes;
  int bits = HashBitsOf(aImage.format());
  const QImage image = bits ? aImage : aImage.convertToFormat(QImage::Format_RGB888);
  if (!bits) bits = 24;
  const QList<QRgb> palette = image.colorTable();
  // The palette goes into lane 0 ahead of the rows, so that colours count and not just the
  // indexes.
  for (QRgb entry : palette) {
    // Blue, green, red and a reserved byte, as a palette entry is stored.
    const uint8_t quad[4] = {uint8_t(qBlue(entry)), uint8_t(qGreen(entry)), uint8_t(qRed(entry)), 0};
    lanes[0] = Crc32c(lanes[0], quad, 4);
  }
  const int stored = bits == 15 ? 16 : bits;
  // Rows are hashed as if padded to 32 bits: 5 pixels of 24 bits make 120 bits and a row of 16
  // bytes, of which 15 are copied and the last stays zero.
  const size_t rowSize = size_t((int64_t(image.width()) * bits + 31) / 32) * 4;
  const size_t used = std::min(rowSize, size_t((int64_t(image.width()) * stored + 7) / 8));
  // The padding of a row is not part of the picture.
  QByteArray row(qsizetype(rowSize), '\0');
  for (int y = 0; y < image.height(); ++y) {
    memcpy(row.data(), image.constScanLine(y), used);
    // Row y goes to lane y % 4, so rows 0, 4 and 8 chain in lane 0 and their order matters.
    lanes[size_t(y % 4)] = Crc32c(lanes[size_t(y % 4)], row.constData(), rowSize);
  }
  return lanes;
}
