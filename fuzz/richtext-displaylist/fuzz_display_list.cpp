// Feeds arbitrary bytes to the display-list reader, as raw records (first
// byte even) or as a compressed page (odd): reading must either refuse the
// list or give records that write back to bytes which read again to the
// same bytes, and that the reference player draws without harm.
#include "Xqv.RichText.DisplayList.h"
#include "Xqv.RichText.Player.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* aArgc, char*** aArgv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*aArgc, *aArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(aData) + 1, qsizetype(aSize - 1));
  std::vector<TRVDisplayRecord> records;
  const bool ok = (aData[0] & 1) ? TRVDisplayListReader::ReadCompressed(bytes, records)
                                 : TRVDisplayListReader::Read(bytes, records);
  if (!ok) return 0;
  TRVDisplayListWriter w;
  for (const TRVDisplayRecord& r : records) w.Add(r);
  std::vector<TRVDisplayRecord> again;
  if (!TRVDisplayListReader::Read(w.Bytes(), again) || again.size() != records.size()) std::abort();
  TRVDisplayListWriter w2;
  for (const TRVDisplayRecord& r : again) w2.Add(r);
  if (w2.Bytes() != w.Bytes()) std::abort();
  TRVDisplayDocument doc;
  QImage pixel(2, 2, QImage::Format_ARGB32);
  pixel.fill(Qt::red);
  doc.AddImage(pixel);
  QImage page(64, 64, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  QPainter p(&page);
  RVPlayDisplayList(records, doc, p);
  return 0;
}
