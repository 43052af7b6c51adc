// Reads arbitrary bytes as a layer file (stamp files come from folders other
// programs and people write to): every input must read or be refused with
// the layer-file error, never crash; what reads must be written again, and
// the written file must read back and write the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Xqv.Cli.Image.Layers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  TXqvLayerFile file;
  try {
    file = XqvLayerFileFromBytes(bytes);
  } catch (const EXqvLayerFile&) {
    return 0;
  }
  const QByteArray written = XqvLayerFileBytes(file);
  try {
    if (XqvLayerFileBytes(XqvLayerFileFromBytes(written)) != written) std::abort();
  } catch (const EXqvLayerFile&) {
    std::abort();  // our own file must always read
  }
  return 0;
}
