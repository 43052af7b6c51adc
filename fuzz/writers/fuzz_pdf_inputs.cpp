// The PDF writer reads two things from outside: JPEG files it embeds (their
// frame header) and date texts. Neither may crash on arbitrary bytes, and a
// JPEG stream must still serialize.
#include <QBuffer>

#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Pdf.Document.h"
#include "Pdf.Image.h"
#include "Pdf.Info.h"
#include "Pdf.Write.h"

namespace {
TPdfDocument* Doc() {
  static TPdfDocument doc;
  return &doc;
}
}  // namespace

// The document reads the installed fonts once. Fontconfig keeps a little
// of what it allocates until FcFini, which runs at exit so that the leak
// check sees only the writer's own memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Doc();
  atexit([] { FcFini(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  PdfDateToDateTime(bytes.left(64));
  TPdfJpegInfo info;
  ReadJpegHeader(bytes, info);
  TPdfDocument& doc = *Doc();
  std::unique_ptr<TPdfImage> image(TPdfImage::CreateJpegDirect(&doc, bytes, true));
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  TPdfWrite w(&doc, &out);
  image->WriteBody(w);
  w.Save();
  return 0;
}
