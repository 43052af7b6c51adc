/*
 * Each stored picture is a small header followed by packed bytes, and the output is a freshly
 * built file header with the unpacked bytes behind it. XqvHlpConvertPicture goes through the table
 * of picture offsets and hands a cursor, placed just after the type and packing bytes, to Bitmap
 * or Metafile. Both read their fields strictly in stored order, find the packed data relative to
 * the start of that picture, charge the unpacked size to the shared allowance and only then call
 * Unpack. A damaged picture makes way for the next one, while an exhausted allowance ends the
 * whole conversion.
 */
#include "Xqv.Hlp.Pictures.h"

#include <QtEndian>

namespace {

constexpr uint16_t kShgMagic = 0x506C;  // "lP"
constexpr uint16_t kMrbMagic = 0x706C;  // "lp"
// Also keeps the 32-bit sizes of the bitmap header from wrapping: 32767 by 32767 at 32 bits takes
// 131068 * 32767 = 4294705156 bytes, still below 2^32 with the 54 bytes of headers.
constexpr int kMaxSide = 32767;

// Low byte first whatever the host's byte order, as both output formats require.
void Put16(QByteArray& aOut, uint16_t aValue) {
  aOut.append(char(aValue & 0xFF));
  aOut.append(char(aValue >> 8));
}
void Put32(QByteArray& aOut, uint32_t aValue) {
  Put16(aOut, uint16_t(aValue & 0xFFFF));
  Put16(aOut, uint16_t(aValue >> 16));
}

// anExpected is the unpacked size the header promises. Method 0 ignores it, so the result may be
// shorter or longer and the callers have to cope with both.
QByteArray Unpack(const QByteArray& aData, int aMethod, qsizetype anExpected, TXqvHlpAllowance& anAllowance) {
  switch (aMethod) {
    case 0: return aData;
    case 1: return XqvHlpUnpackRunLength(aData, anExpected, anAllowance, "picture");
    case 2: return XqvHlpUnpackLz77(aData.constData(), aData.size(), anExpected, anAllowance, "picture");
    case 3: {
      // Run length inside LZ77: the inner stream takes at most two bytes
      // for each byte it stands for.
      const QByteArray runs =
          XqvHlpUnpackLz77(aData.constData(), aData.size(), 2 * anExpected + 64, anAllowance, "picture");
      return XqvHlpUnpackRunLength(runs, anExpected, anAllowance, "picture");
    }
    default: XqvHlpDamaged("picture", "is packed in an unknown way");
  }
}

// The sixteen colours of the standard palette, for colour bitmaps of the
// device-dependent form (which carry none).
const uint32_t kStandard16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                  0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// aStart is where this picture begins in aPicture; packedAt counts from there. Fields without a
// use are still read, because the palette of a device-independent bitmap follows directly after
// the last one.
TXqvHlpPictureFile Bitmap(TXqvHlpCursor& c, bool isDib, int aPacking, const QByteArray& aPicture, qsizetype aStart,
                          TXqvHlpAllowance& anAllowance) {
  c.CU32();  // horizontal resolution
  c.CU32();  // vertical resolution
  const int planes = c.CU16();
  const int bitCount = c.CU16();
  const uint32_t width = c.CU32();
  const uint32_t height = c.CU32();
  uint32_t colors = c.CU32();
  c.CU32();  // important colours
  const uint32_t packedSize = c.CU32();
  c.CU32();  // hotspot size
  const uint32_t packedAt = c.U32();
  c.U32();  // hotspot offset
  if (planes != 1 || !(bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
                       bitCount == 32))
    XqvHlpDamaged("picture", "is a bitmap of an unsupported colour depth");
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    XqvHlpDamaged("picture", "is a bitmap of an impossible size");
  // Above 8 bits the pixels hold colours themselves and no palette is read. Otherwise a count of
  // zero, or one beyond what the depth can index, means the full palette: 4 bits with 0 stored
  // gives 16.
  if (bitCount > 8) colors = 0;
  else if (colors == 0 || colors > (1u << bitCount)) colors = 1u << bitCount;
  QList<uint32_t> palette;
  if (isDib) {
    for (uint32_t i = 0; i < colors; ++i) palette << (c.U32() & 0xFFFFFF);
  } else if (bitCount == 1) {
    palette = {0x000000, 0xFFFFFF};
  } else if (bitCount == 4) {
    palette = QList<uint32_t>(std::begin(kStandard16), std::end(kStandard16));
  } else if (bitCount == 8) {
    // The index itself is taken as three bits of red, three of green and two of blue, each scaled
    // to 0 to 255: 0xB6 is 5, 5, 2 and becomes 182, 182, 170.
    for (uint32_t i = 0; i < 256; ++i) palette << (((i >> 5) * 255 / 7) << 16 | (((i >> 2) & 7) * 255 / 7) << 8 | (i & 3) * 85);
  }
  // Rows are padded to four bytes in the device-independent form and to two in the other: 10
  // pixels at 1 bit take 4 and 2 bytes.
  const qint64 dibRow = ((qint64(width) * bitCount + 31) / 32) * 4;
  const qint64 ddbRow = ((qint64(width) * bitCount + 15) / 16) * 2;
  const qint64 stored = (isDib ? dibRow : ddbRow) * height;
  // The first test must come first, as the second subtracts packedAt; adding the two values
  // instead could wrap around.
  if (packedAt > uint32_t(aPicture.size() - aStart) || packedSize > uint32_t(aPicture.size() - aStart - packedAt))
    XqvHlpDamaged("picture", "its pixels lie outside it");
  anAllowance.Take(stored, "picture");
  QByteArray pixels = Unpack(aPicture.mid(aStart + packedAt, packedSize), aPacking, stored, anAllowance);
  // A short picture is filled up with the first colour.
  if (pixels.size() < stored) pixels.append(stored - pixels.size(), '\0');
  QByteArray bits;
  if (isDib) {
    bits = pixels.left(stored);
  } else {
    // Device-dependent rows run top down on word boundaries.
    anAllowance.Take(dibRow * height, "picture");
    bits.reserve(dibRow * height);
    // A bitmap file with a positive height starts with the bottom row, so the last stored row goes
    // first. Each row then gets the 0 or 2 zero bytes that bring it to a four-byte boundary.
    for (qint64 y = height - 1; y >= 0; --y) {
      bits.append(pixels.constData() + y * ddbRow, ddbRow);
      bits.append(dibRow - ddbRow, '\0');
    }
  }
  TXqvHlpPictureFile file;
  // File header, info header and four bytes per colour; this is also the offset of the pixels, 118
  // for 16 colours.
  const uint32_t headers = 14 + 40 + uint32_t(palette.size()) * 4;
  QByteArray& out = file.Data;
  out.reserve(headers + bits.size());
  out.append("BM", 2);
  Put32(out, headers + uint32_t(bits.size()));
  Put32(out, 0);
  Put32(out, headers);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);
  Put16(out, uint16_t(bitCount));
  Put32(out, 0);  // not compressed
  Put32(out, uint32_t(bits.size()));
  // The field counts pixels per metre: 96 / 0.0254 is about 3780.
  Put32(out, 3780);  // 96 dots per inch
  Put32(out, 3780);
  Put32(out, uint32_t(palette.size()));
  Put32(out, 0);
  // Low byte first, 0xRRGGBB comes out as blue, green, red and a zero, the order of a palette
  // entry.
  for (uint32_t rgb : palette) Put32(out, rgb);
  out.append(bits);
  return file;
}

// The window origin and extent a metafile sets, for its bounding box.
bool WindowOfMetafile(const QByteArray& aMetafile, int& aLeft, int& aTop, int& aWidth, int& aHeight) {
  // The results keep the caller's values until a record sets them, and a later record replaces an
  // earlier one. Only an extent counts as found; an origin alone does not.
  TXqvHlpCursor c(aMetafile, "metafile");
  if (c.Left() < 18) return false;
  c.U16();
  const int headerWords = c.U16();
  if (headerWords < 9) return false;
  c.Seek(qsizetype(headerWords) * 2 > c.Size() ? c.Size() : qsizetype(headerWords) * 2);
  bool found = false;
  // Records: size in words, function, parameters (last one first).
  for (int n = 0; c.Left() >= 6 && n < 100000; ++n) {
    const qsizetype at = c.Pos();
    const uint32_t words = c.U32();
    const uint16_t function = c.U16();
    // A record is at least the three words of its size and function. A smaller size would not move
    // past them, and zero would read the same record again. Function 0 is the end record.
    if (words < 3 || qint64(words) * 2 > c.Size() - at || function == 0) break;
    // 0x020B sets the window origin and 0x020C its extent; five words are the three at the start
    // plus y and x, in that order.
    if ((function == 0x020B || function == 0x020C) && words >= 5) {
      const int y = c.I16(), x = c.I16();
      if (function == 0x020B) {
        aLeft = x;
        aTop = y;
      } else {
        aWidth = x;
        aHeight = y;
        found = true;
      }
    }
    c.Seek(at + qsizetype(words) * 2);
  }
  return found && aWidth != 0 && aHeight != 0;
}

TXqvHlpPictureFile Metafile(TXqvHlpCursor& c, int aPacking, const QByteArray& aPicture, qsizetype aStart,
                            TXqvHlpAllowance& anAllowance) {
  c.CU16();  // mapping mode
  const int width = c.U16();
  const int height = c.U16();
  const uint32_t size = c.CU32();
  const uint32_t packedSize = c.CU32();
  c.CU32();  // hotspot size
  const uint32_t packedAt = c.U32();
  c.U32();
  if (packedAt > uint32_t(aPicture.size() - aStart) || packedSize > uint32_t(aPicture.size() - aStart - packedAt))
    XqvHlpDamaged("picture", "its metafile lies outside it");
  if (size > (1u << 28)) XqvHlpDamaged("picture", "is a metafile of an impossible size");
  anAllowance.Take(size, "picture");
  const QByteArray data = Unpack(aPicture.mid(aStart + packedAt, packedSize), aPacking, size, anAllowance);
  // 18 bytes are the standard metafile header alone.
  if (data.size() < 18) XqvHlpDamaged("picture", "is an empty metafile");
  // A placeable header: the bounding box in the metafile's own units and
  // how many of them make an inch (the stored size is in hundredths of a
  // millimetre).
  int left = 0, top = 0, w = width, h = height;
  // Hundredths of a millimetre in an inch, which fits the stored size used as the box when no
  // window is found.
  int inch = 2540;
  if (WindowOfMetafile(data, left, top, w, h) && width > 0) {
    // A window 1000 units wide shown 5080 hundredths of a millimetre wide, two inches, gives 1000
    // * 2540 / 5080 = 500 units per inch. The extent may be negative, and the field is 16 bits
    // wide and must not be zero.
    inch = int(std::clamp<qint64>(qint64(std::abs(w)) * 2540 / width, 1, 65535));
  }
  TXqvHlpPictureFile file;
  file.IsMetafile = true;
  QByteArray& out = file.Data;
  Put32(out, 0x9AC6CDD7);
  Put16(out, 0);
  Put16(out, uint16_t(int16_t(left)));
  Put16(out, uint16_t(int16_t(top)));
  Put16(out, uint16_t(int16_t(left + w)));
  Put16(out, uint16_t(int16_t(top + h)));
  Put16(out, uint16_t(inch));
  Put32(out, 0);
  uint16_t sum = 0;
  // The checksum is the exclusive or of the ten words before it, so it has to be taken when
  // exactly those 20 bytes have been written.
  for (int i = 0; i < 10; ++i) sum ^= qFromLittleEndian<uint16_t>(out.constData() + 2 * i);
  Put16(out, sum);
  out.append(data);
  return file;
}

}  // namespace

TXqvHlpPictureFile XqvHlpConvertPicture(const QByteArray& aPicture, TXqvHlpAllowance& anAllowance) {
  TXqvHlpCursor c(aPicture, "picture");
  const uint16_t magic = c.U16();
  if (magic != kShgMagic && magic != kMrbMagic) XqvHlpDamaged("picture", "is of an unknown form");
  const int count = c.U16();
  QList<uint32_t> offsets;
  for (int i = 0; i < count; ++i) offsets << c.U32();
  // Raised as it stands when the table is empty; otherwise the reason of the last picture that
  // failed replaces it.
  QString failure = QStringLiteral("picture: holds no picture");
  for (uint32_t offset : offsets) {
    try {
      TXqvHlpCursor p(aPicture, "picture");
      p.Seek(offset);
      const uint8_t type = p.U8();
      const uint8_t packing = p.U8();
      if (type == 5 || type == 6) return Bitmap(p, type == 6, packing, aPicture, offset, anAllowance);
      if (type == 8) return Metafile(p, packing, aPicture, offset, anAllowance);
      failure = QStringLiteral("picture: is of an unknown kind");
    } catch (const EXqvHlpTooLargeException&) {
      // Another picture would draw on the same allowance, so this is not treated as damage to one
      // picture.
      throw;
    } catch (const EXqvHlpDamagedException& e) {
      failure = e.Message();
    }
  }
  throw EXqvHlpDamagedException(failure);
}
