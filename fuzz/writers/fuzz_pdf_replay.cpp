// Arbitrary bytes read as a stored display list (raw records when the
// first byte is even, a compressed page when it is odd) are replayed onto a
// page of a new document, which is then saved: the replay may refuse a
// record with the writer's own exception, but nothing may crash or hang,
// and every document must still serialize.
#include <fontconfig/fontconfig.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>

#include "Pdf.Document.h"
#include "Pdf.Replay.h"
#include "Xqv.RichText.DisplayList.h"

extern "C" int LLVMFuzzerInitialize(int* aArgc, char*** aArgv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*aArgc, *aArgv);
  // Fontconfig keeps a little of what it allocates until FcFini, which runs
  // at exit so that the leak check sees only the writer's own memory.
  atexit([] { FcFini(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(aData) + 1, qsizetype(aSize - 1));
  std::vector<TRVDisplayRecord> records;
  const bool ok = (aData[0] & 1) ? TRVDisplayListReader::ReadCompressed(bytes, records)
                                 : TRVDisplayListReader::Read(bytes, records);
  if (!ok) return 0;
  TRVDisplayDocument pictures;
  QImage opaque(3, 2, QImage::Format_RGB32);
  opaque.fill(Qt::blue);
  pictures.AddImage(opaque);
  QImage translucent(2, 2, QImage::Format_ARGB32);
  translucent.fill(QColor(255, 0, 0, 100));
  pictures.AddImage(translucent);

  TPdfDocument doc(true);
  doc.SetUseOptionalContent(true);
  doc.SetEmbeddedTtf(true);
  doc.SetUseUniscribe((aData[0] & 2) != 0);
  doc.AddPage();
  doc.CreateOptionalContentGroup(nullptr, QStringLiteral("group"), true);
  try {
    ReplayMetafile(doc.Canvas(), records, &pictures);
  } catch (const EPdfInvalidValue&) {
  } catch (const EPdfInvalidOperation&) {
  }
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  doc.SaveToStream(&out);
  if (!out.data().startsWith("%PDF-") || !out.data().trimmed().endsWith("%%EOF")) std::abort();
  return 0;
}
