#pragma once
// Little-endian byte writer and bounds-checked byte reader of the native
// stream. Every read checks the bytes that remain; a short or malformed
// input raises ERVStreamError, never reads past the end.
#include "Xqv.RichText.Types.h"

#include <QByteArray>
#include <QString>

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the stream is written in the machine's byte order");

class TRVBinaryWriter {
 public:
  explicit TRVBinaryWriter(QByteArray& aOut, quint32 aOptions = 0) : Options(aOptions), FOut(aOut) {}
  // The stream options of the save (TRVFOption bits).
  quint32 Options;
  void U8(quint8 v) { FOut.append(char(v)); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void U16(quint16 v) { Raw(&v, 2); }
  void U32(quint32 v) { Raw(&v, 4); }
  void I32(qint32 v) { Raw(&v, 4); }
  void I64(qint64 v) { Raw(&v, 8); }
  // UTF-16 code units as they are, so that unpaired surrogates survive.
  void Str(const QString& s) {
    U32(quint32(s.size()));
    Raw(s.constData(), qsizetype(s.size()) * 2);
  }
  void Bytes(const QByteArray& b) {
    U32(quint32(b.size()));
    FOut.append(b);
  }
  qsizetype Pos() const { return FOut.size(); }
  // A record is prefixed by its byte length, so that a reader can skip
  // fields that a later version appends.
  qsizetype BeginRecord() { qsizetype at = FOut.size(); U32(0); return at; }
  void EndRecord(qsizetype aAt) {
    quint32 len = quint32(FOut.size() - aAt - 4);
    std::memcpy(FOut.data() + aAt, &len, 4);
  }
  QByteArray& Out() { return FOut; }

 private:
  void Raw(const void* p, qsizetype n) { FOut.append(static_cast<const char*>(p), n); }
  QByteArray& FOut;
};

class TRVBinaryReader {
 public:
  TRVBinaryReader(const char* aData, qsizetype aSize) : FData(aData), FEnd(aSize) {}
  quint8 U8() { Need(1); return quint8(FData[FPos++]); }
  bool Bool() { return U8() != 0; }
  quint16 U16() { quint16 v; Raw(&v, 2); return v; }
  quint32 U32() { quint32 v; Raw(&v, 4); return v; }
  qint32 I32() { qint32 v; Raw(&v, 4); return v; }
  // A length (size, indent, spacing, width): brought into a range no
  // document needs to leave (about 134 million units), so that the sums and
  // small multiples that layout and writers make of lengths cannot overflow.
  // A stream written by us never holds more; a damaged one reads as the
  // nearest value in the range and then writes back as read.
  static constexpr qint32 kMaxMetric = 1 << 27;
  qint32 Metric() {
    const qint32 v = I32();
    return v < -kMaxMetric ? -kMaxMetric : v > kMaxMetric ? kMaxMetric : v;
  }
  qint64 I64() { qint64 v; Raw(&v, 8); return v; }
  QString Str() {
    quint32 n = U32();
    // Most strings of a stream are empty: a literal one is empty and not
    // null (as a read one always was) and needs no allocation.
    if (n == 0) return QStringLiteral("");
    if (qint64(n) * 2 > Remaining()) Fail("string longer than the stream");
    QString s(qsizetype(n), Qt::Uninitialized);
    std::memcpy(s.data(), FData + FPos, size_t(n) * 2);
    FPos += qsizetype(n) * 2;
    return s;
  }
  QByteArray Bytes() {
    quint32 n = U32();
    if (qint64(n) > Remaining()) Fail("data block longer than the stream");
    QByteArray b(FData + FPos, qsizetype(n));
    FPos += n;
    return b;
  }
  // A count of elements each taking at least aMinBytes: checked against
  // what remains, so that a forged count cannot make the reader allocate.
  quint32 Count(qsizetype aMinBytes) {
    quint32 n = U32();
    if (aMinBytes > 0 && qint64(n) > Remaining() / aMinBytes) Fail("element count exceeds the stream");
    return n;
  }
  // Reads a record's length and limits reading to it; EndRecord skips what
  // is left of it (fields of a later version).
  qsizetype BeginRecord() {
    quint32 len = U32();
    if (qint64(len) > Remaining()) Fail("record longer than the stream");
    qsizetype oldEnd = FEnd;
    FEnd = FPos + qsizetype(len);
    return oldEnd;
  }
  void EndRecord(qsizetype aOldEnd) { FPos = FEnd; FEnd = aOldEnd; }
  bool AtRecordEnd() const { return FPos >= FEnd; }
  qsizetype Remaining() const { return FEnd - FPos; }
  qsizetype Position() const { return FPos; }  // bytes read from the start
  qsizetype Pos() const { return FPos; }
  [[noreturn]] static void Fail(const char* aWhat);

 private:
  void Need(qsizetype n) { if (Remaining() < n) Fail("unexpected end of stream"); }
  void Raw(void* p, qsizetype n) { Need(n); std::memcpy(p, FData + FPos, size_t(n)); FPos += n; }
  const char* FData;
  qsizetype FPos = 0;
  qsizetype FEnd;
};
