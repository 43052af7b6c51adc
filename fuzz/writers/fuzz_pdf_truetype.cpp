// Font files are outside input: the TrueType table reader (cmap, head,
// hhea, hmtx) and the table strip must take any bytes without reading
// outside them.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Pdf.TrueType.h"

namespace {

// The bytes of a table named in the file's own directory, or empty.
QByteArray TableOf(const QByteArray& aFile, const char* aTag) {
  const auto* p = reinterpret_cast<const uint8_t*>(aFile.constData());
  const size_t size = size_t(aFile.size());
  if (size < 12) return {};
  const size_t n = size_t((p[4] << 8) | p[5]);
  for (size_t i = 0; i < n && 12 + (i + 1) * 16 <= size; ++i) {
    const uint8_t* r = p + 12 + i * 16;
    if (memcmp(r, aTag, 4) != 0) continue;
    const uint32_t offset = (uint32_t(r[8]) << 24) | (uint32_t(r[9]) << 16) | (uint32_t(r[10]) << 8) | r[11];
    const uint32_t length = (uint32_t(r[12]) << 24) | (uint32_t(r[13]) << 16) | (uint32_t(r[14]) << 8) | r[15];
    if (uint64_t(offset) + length > size) return {};
    return aFile.mid(qsizetype(offset), qsizetype(length));
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray file(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  for (bool fixed : {false, true}) {
    TPdfTtf ttf(TableOf(file, "cmap"), TableOf(file, "head"), TableOf(file, "hhea"), TableOf(file, "hmtx"), fixed);
    for (const TPdfTtfChar& c : ttf.Chars()) {
      if (ttf.Find(c.Code) == nullptr) __builtin_trap();
      (void)ttf.GlyphWidth(c.Glyph);
    }
    (void)ttf.GlyphWidth(0xFFFF);
  }
  // The whole input also as a single table of each kind.
  TPdfTtf raw(file, file, file, file, false);
  (void)raw.Chars().size();
  const QByteArray stripped = StripTrueTypeTables(file);
  (void)StripTrueTypeTables(stripped);
  return 0;
}
