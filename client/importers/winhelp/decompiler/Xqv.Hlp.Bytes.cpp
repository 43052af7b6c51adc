/*
 * Reads little-endian numbers, strings and byte runs out of a borrowed buffer, and unpacks the two
 * compressed forms of a help file. A cursor keeps only a pointer, so the buffer must outlive it
 * and each cursor split from it. Reads of a known size pass through Need before they touch the
 * data, and a failed check raises before the position moves. The unpackers index their input
 * directly, and charge the allowance before they reserve any output.
 */
#include "Xqv.Hlp.Bytes.h"

void XqvHlpDamaged(const char* aPart, const char* aWhat) {
  throw EXqvHlpDamagedException(QString::fromLatin1(aPart) + QStringLiteral(": ") + QString::fromLatin1(aWhat));
}

void TXqvHlpAllowance::Take(qint64 aBytes, const char* aPart) {
  // A negative amount is refused as well, since subtracting it would raise what is left.
  if (aBytes < 0 || aBytes > FLeft)
    throw EXqvHlpTooLargeException(QString::fromLatin1(aPart) +
                                   QStringLiteral(": unpacks to more than such a file can hold"));
  FLeft -= aBytes;
}

void TXqvHlpCursor::Need(qsizetype aCount) const {
  // Comparing with the remainder instead of adding to FPos keeps a huge count from overflowing.
  if (aCount < 0 || aCount > FSize - FPos) XqvHlpDamaged(FPart, "ends early");
}

void TXqvHlpCursor::Seek(qsizetype aPos) {
  // The position just after the last byte is valid: there Peek gives -1 and AtEnd holds.
  if (aPos < 0 || aPos > FSize) XqvHlpDamaged(FPart, "points outside itself");
  FPos = aPos;
}

void TXqvHlpCursor::Skip(qsizetype aCount) {
  Need(aCount);
  FPos += aCount;
}

uint8_t TXqvHlpCursor::U8() {
  Need(1);
  return uint8_t(FData[FPos++]);
}

uint16_t TXqvHlpCursor::U16() {
  Need(2);
  const auto* p = reinterpret_cast<const uint8_t*>(FData + FPos);
  FPos += 2;
  return uint16_t(p[0] | (p[1] << 8));
}

uint32_t TXqvHlpCursor::U32() {
  Need(4);
  const auto* p = reinterpret_cast<const uint8_t*>(FData + FPos);
  FPos += 4;
  // Each byte is widened first, because shifting a promoted int by 24 could reach its sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t TXqvHlpCursor::CU16() {
  // At the end Peek gives -1, so the wide read runs and raises. Byte 0x0A gives 5; bytes 0x0B 0x01
  // give 0x010B >> 1 = 133.
  if (Peek() >= 0 && (Peek() & 1) == 0) return uint16_t(U8() >> 1);
  return uint16_t(U16() >> 1);
}

int16_t TXqvHlpCursor::CI16() {
  // The bias puts zero mid-range: byte 0x80 gives 0 and 0x7E gives -1.
  if (Peek() >= 0 && (Peek() & 1) == 0) return int16_t(int(U8() >> 1) - 0x40);
  return int16_t(int(U16() >> 1) - 0x4000);
}

uint32_t TXqvHlpCursor::CU32() {
  if (Peek() >= 0 && (Peek() & 1) == 0) return uint32_t(U16() >> 1);
  return U32() >> 1;
}

int32_t TXqvHlpCursor::CI32() {
  if (Peek() >= 0 && (Peek() & 1) == 0) return int32_t(U16() >> 1) - 0x4000;
  return int32_t(U32() >> 1) - 0x40000000;
}

QByteArray TXqvHlpCursor::Bytes(qsizetype aCount) {
  Need(aCount);
  QByteArray out(FData + FPos, aCount);
  FPos += aCount;
  return out;
}

TXqvHlpCursor TXqvHlpCursor::Sub(qsizetype aCount, const char* aPart) {
  Need(aCount);
  TXqvHlpCursor sub(FData + FPos, aCount, aPart ? aPart : FPart);
  FPos += aCount;
  return sub;
}

QByteArray TXqvHlpCursor::StringZ() {
  // A missing terminator is no damage: the rest of the bytes becomes the string.
  qsizetype end = FPos;
  while (end < FSize && FData[end] != 0) ++end;
  QByteArray out(FData + FPos, end - FPos);
  FPos = end < FSize ? end + 1 : end;
  return out;
}

QByteArray TXqvHlpCursor::FixedString(qsizetype aWidth) {
  Need(aWidth);
  qsizetype len = 0;
  while (len < aWidth && FData[FPos + len] != 0) ++len;
  QByteArray out(FData + FPos, len);
  // The whole field is passed, however early its zero byte comes.
  FPos += aWidth;
  return out;
}

QByteArray XqvHlpUnpackLz77(const char* aData, qsizetype aSize, qsizetype aMaxOut, TXqvHlpAllowance& anAllowance,
                            const char* aPart) {
  // At most about 18 bytes come out of every 2 that go in: reserve no more
  // than that, and no more than the caller's maximum.
  const qsizetype bound = std::min<qint64>(aMaxOut, qint64(aSize) * 9 + 16);
  // The upper bound is charged, not the size that finally comes out.
  anAllowance.Take(bound, aPart);
  QByteArray out;
  out.reserve(bound);
  const auto* in = reinterpret_cast<const uint8_t*>(aData);
  qsizetype i = 0;
  while (i < aSize && out.size() < aMaxOut) {
    const uint8_t flags = in[i++];
    for (int bit = 0; bit < 8 && i < aSize && out.size() < aMaxOut; ++bit) {
      if (flags & (1 << bit)) {
        if (i + 1 >= aSize) return out;  // a pair cut off by the end of the block
        // Code 0x2005 means 6 bytes back and a length of 5.
        const unsigned code = in[i] | (in[i + 1] << 8);
        i += 2;
        const qsizetype back = (code & 0x0FFF) + 1;
        qsizetype length = (code >> 12) + 3;
        if (back > out.size()) XqvHlpDamaged(aPart, "a packed reference points before the start");
        length = std::min(length, aMaxOut - out.size());
        // Byte by byte: a reference may overlap what it produces.
        for (qsizetype k = 0; k < length; ++k) out.append(out.at(out.size() - back));
      } else {
        out.append(char(in[i++]));
      }
    }
  }
  return out;
}

QByteArray XqvHlpUnpackRunLength(const QByteArray& aData, qsizetype aMaxOut, TXqvHlpAllowance& anAllowance,
                                 const char* aPart) {
  anAllowance.Take(aMaxOut, aPart);
  QByteArray out;
  out.reserve(aMaxOut);
  qsizetype i = 0;
  while (i < aData.size() && out.size() < aMaxOut) {
    const uint8_t n = uint8_t(aData[i++]);
    if (n & 0x80) {
      // The copy is clipped to the input and output left, while i moves by the full count; passing
      // the end just stops the loop.
      const qsizetype count = std::min<qsizetype>({n & 0x7F, aData.size() - i, aMaxOut - out.size()});
      out.append(aData.constData() + i, count);
      i += n & 0x7F;
    } else {
      if (i >= aData.size()) break;
      const char c = aData[i++];
      out.append(std::min<qsizetype>(n, aMaxOut - out.size()), c);
    }
  }
  return out;
}
