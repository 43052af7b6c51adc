#pragma once
// Hand-made Windows metafiles for the tests: a red rectangle from (10, 10)
// to (60, 40) on a transparent page of 100 x 50 pixels at 96 dpi, as an
// enhanced metafile and as a metafile with or without its placeable header
// (the form RTF carries has none).
#include <QByteArray>
#include <QtEndian>

namespace xqvtest {

class TMetafileRecords {
 public:
  TMetafileRecords& U16(quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    Data.append(b, 2);
    return *this;
  }
  TMetafileRecords& U32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    Data.append(b, 4);
    return *this;
  }
  TMetafileRecords& I32(qint32 v) { return U32(quint32(v)); }
  QByteArray Data;
};

inline QByteArray RedRectangleEmf() {
  TMetafileRecords r;
  r.U32(39).U32(24).U32(1).U32(0).U32(0x000000FF).U32(0);  // solid red brush as object 1
  r.U32(37).U32(12).U32(1);                                // select it
  r.U32(38).U32(28).U32(1).U32(0).U32(1).U32(0).U32(0x000000FF);  // a red pen as object 2 (EMR_CREATEPEN)
  r.U32(37).U32(12).U32(2);
  r.U32(43).U32(24).I32(10).I32(10).I32(60).I32(40);        // rectangle
  r.U32(14).U32(20).U32(0).U32(16).U32(20);                // end of file
  TMetafileRecords h;
  const quint32 total = 88 + quint32(r.Data.size());
  h.U32(1).U32(88);
  h.I32(0).I32(0).I32(99).I32(49);             // bounds in device pixels
  h.I32(0).I32(0).I32(2646).I32(1323);         // frame in 0.01 mm: 100 x 50 px
  h.U32(0x464D4520).U32(0x10000).U32(total).U32(7);
  h.U16(3).U16(0).U32(0).U32(0).U32(0);
  h.I32(1000).I32(1000).I32(265).I32(265);     // the reference device: 96 dpi
  return h.Data + r.Data;
}

// With its placeable header: 100 x 50 units at 96 per inch.
inline QByteArray RedRectangleWmf(bool isPlaceable = true) {
  TMetafileRecords rec;
  rec.U32(5).U16(0x020B).U16(0).U16(0);      // window origin
  rec.U32(5).U16(0x020C).U16(50).U16(100);   // window extent (y, x)
  rec.U32(7).U16(0x02FC).U16(0).U32(0x000000FF).U16(0);  // solid red brush
  rec.U32(4).U16(0x012D).U16(0);             // select it
  rec.U32(7).U16(0x041B).U16(40).U16(60).U16(10).U16(10);  // rectangle (bottom, right, top, left)
  rec.U32(3).U16(0);                         // end of file
  TMetafileRecords meta;
  const quint32 words = quint32(18 + rec.Data.size()) / 2;
  meta.U16(1).U16(9).U16(0x300).U32(words).U16(1).U32(7).U16(0);
  if (!isPlaceable) return meta.Data + rec.Data;
  TMetafileRecords head;
  head.U32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(100).U16(50).U16(96).U32(0);
  quint16 sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= qFromLittleEndian<quint16>(head.Data.constData() + 2 * i);
  head.U16(sum);
  return head.Data + meta.Data + rec.Data;
}

}  // namespace xqvtest
