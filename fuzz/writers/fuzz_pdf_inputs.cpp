// The PDF writer reads two things from outside: JPEG files it embeds (their
// frame header) and date texts. Neither may crash on arbitrary bytes, and a
// JPEG stream must still serialize.
#include <QBuffer>

#include <cstddef>
#include <cstdint>

#include "Pdf.Document.h"
#include "Pdf.Image.h"
#include "Pdf.Info.h"
#include "Pdf.Write.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  PdfDateToDateTime(bytes.left(64));
  TPdfJpegInfo info;
  ReadJpegHeader(bytes, info);
  static TPdfDocument doc;
  std::unique_ptr<TPdfImage> image(TPdfImage::CreateJpegDirect(&doc, bytes, true));
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  TPdfWrite w(&doc, &out);
  image->WriteBody(w);
  w.Save();
  return 0;
}
