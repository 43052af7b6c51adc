// Reads arbitrary bytes as the image-map text of a library item (it comes
// from project files): every text must load or be refused with the image-map
// exception, never crash; what loads must be written again, and the written
// text must read back into areas that write the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Xqv.Cli.ImageMap.Areas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  TXqvImageMapAreas areas;
  try {
    areas = XqvImageMapAreasFromText(text);
  } catch (const EXqvImageMapText& e) {
    // Whatever was read before the bad item is whole areas: it writes too.
    areas = e.Areas;
  }
  const QString written = XqvImageMapAreasToText(areas);
  TXqvImageMapAreas again;
  try {
    again = XqvImageMapAreasFromText(written);
  } catch (const EXqvImageMapText&) {
    std::abort();  // our own text must always read
  }
  if (XqvImageMapAreasToText(again) != written) std::abort();
  return 0;
}
