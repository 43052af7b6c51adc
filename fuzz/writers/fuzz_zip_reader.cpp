// Feeds arbitrary bytes to the zip reader: opening, listing, looking up and
// extracting every entry must fail cleanly, never crash or over-allocate.
#include <QBuffer>

#include <cstddef>
#include <cstdint>

#include "RVZip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  QBuffer buf;
  buf.setData(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  buf.open(QIODevice::ReadOnly);
  TRVZipUnpacker zip;
  zip.SetMaxEntrySize(16 << 20);
  if (!zip.OpenZipStream(&buf)) return 0;
  for (int i = 0; i < zip.FileCount(); ++i) {
    zip.FileExists(zip.FileNames(i));
    zip.ExtractFileByIndex(i);
  }
  return 0;
}
