#pragma once
// Reading the bytes of a compiled help file: a cursor that checks every read
// against the bytes it was given, the compressed integers of the format, the
// two unpacking methods (LZ77 and run-length) and the allowance that bounds
// what one decompiling may unpack. Any read past the end raises a damage
// exception naming the part being read, never a wild access.
#include <QByteArray>
#include <QString>

#include <cstdint>

#include "Xqv.SysUtils.h"

// A help file that cannot be read as it stands (damaged, truncated or of an
// unknown form). The message is one line that says what is wrong.
XQV_DECLARE_EXCEPTION(EXqvHlpDamagedException, Exception);
// A help file that would unpack to more than its allowance.
XQV_DECLARE_EXCEPTION(EXqvHlpTooLargeException, EXqvHlpDamagedException);

// Raises EXqvHlpDamagedException with "aPart: aWhat".
[[noreturn]] void XqvHlpDamaged(const char* aPart, const char* aWhat);

// What one decompiling may unpack in all, a fixed multiple of the file's
// size: LZ77 unpacks at most about nine times its input and phrases or runs
// of pictures a few times more, so a real file stays far below it while a
// forged length can never make it reserve more.
class TXqvHlpAllowance {
 public:
  static constexpr qint64 kFactor = 256;
  static constexpr qint64 kFloor = 16 * 1024 * 1024;
  explicit TXqvHlpAllowance(qint64 aFileSize) : FLeft(aFileSize * kFactor + kFloor) {}
  // Takes aBytes from what is left; raises EXqvHlpTooLargeException (naming
  // aPart) when they are not there.
  void Take(qint64 aBytes, const char* aPart);
  qint64 Left() const { return FLeft; }

 private:
  qint64 FLeft;
};

class TXqvHlpCursor {
 public:
  TXqvHlpCursor() = default;
  // aPart names what is read, for the damage message.
  TXqvHlpCursor(const QByteArray& aBytes, const char* aPart)
      : FData(aBytes.constData()), FSize(aBytes.size()), FPart(aPart) {}
  TXqvHlpCursor(const char* aData, qsizetype aSize, const char* aPart) : FData(aData), FSize(aSize), FPart(aPart) {}

  qsizetype Pos() const { return FPos; }
  qsizetype Size() const { return FSize; }
  qsizetype Left() const { return FSize - FPos; }
  bool AtEnd() const { return FPos >= FSize; }
  const char* Part() const { return FPart; }
  void Seek(qsizetype aPos);
  void Skip(qsizetype aCount);
  // The next byte without taking it; -1 at the end.
  int Peek() const { return FPos < FSize ? uint8_t(FData[FPos]) : -1; }

  uint8_t U8();
  uint16_t U16();
  int16_t I16() { return int16_t(U16()); }
  uint32_t U32();
  int32_t I32() { return int32_t(U32()); }
  // The format's compressed integers: one byte (or word) when its lowest bit
  // is clear, two (or four) otherwise; the signed forms are biased.
  uint16_t CU16();
  int16_t CI16();
  uint32_t CU32();
  int32_t CI32();
  // aCount bytes (checked).
  QByteArray Bytes(qsizetype aCount);
  // A cursor over the next aCount bytes, which are taken.
  TXqvHlpCursor Sub(qsizetype aCount, const char* aPart = nullptr);
  // Up to the next zero byte (taken) or the end.
  QByteArray StringZ();
  // A zero-terminated string in a field of aWidth bytes.
  QByteArray FixedString(qsizetype aWidth);

 private:
  void Need(qsizetype aCount) const;
  const char* FData = nullptr;
  qsizetype FSize = 0;
  qsizetype FPos = 0;
  const char* FPart = "";
};

// LZ77 as the help compiler packs: a flag byte, then for each of its bits
// (lowest first) a literal byte or a 16-bit pair of back offset (12 bits) and
// length (4 bits, plus 3). Stops at aMaxOut bytes; a back reference before
// the start is damage. The output is taken from the allowance.
QByteArray XqvHlpUnpackLz77(const char* aData, qsizetype aSize, qsizetype aMaxOut, TXqvHlpAllowance& anAllowance,
                            const char* aPart);
// Run-length packing of pictures: a count byte with its high bit set copies
// that many bytes, otherwise repeats the next byte; stops at aMaxOut.
QByteArray XqvHlpUnpackRunLength(const QByteArray& aData, qsizetype aMaxOut, TXqvHlpAllowance& anAllowance,
                                 const char* aPart);
