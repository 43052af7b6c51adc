/*
 * Turns raw TrueType tables into a sorted map from codes to glyphs and widths, and cuts font files
 * down. The TPdfTtf constructor reads the metrics first, then one cmap subtable, and fills in the
 * widths last, once the map is sorted and free of duplicates; Find depends on that order. The
 * other functions share no state: SubsetTrueType lets HarfBuzz reduce one face,
 * StripTrueTypeTables rebuilds a font file with fewer tables, and FindTtcFaceIndex turns a family
 * name into a place within a collection.
 */
#include "Pdf.TrueType.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstring>

namespace {

// A font covering more characters than this is not a font.
constexpr size_t kMaxChars = 1u << 20;
// The last Unicode code point. Format 12 stores 32-bit codes, so a group can claim to go beyond
// it.
constexpr uint32_t kMaxCode = 0x10FFFF;

// Font files are big-endian, so values are put together byte by byte: 01 02 reads as 258. The
// caller checks the range beforehand.
uint16_t U16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t U32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

const uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

}  // namespace

TPdfTtf::TPdfTtf(const QByteArray& aCmap, const QByteArray& aHead, const QByteArray& aHhea, const QByteArray& aHmtx,
                 bool AFixedWidth)
    : fFixedWidth(AFixedWidth) {
  // Without usable metrics the map stays empty, even if the cmap itself could be read.
  if (!ReadMetrics(aHead, aHhea, aHmtx)) return;
  const uint8_t* cmap = Bytes(aCmap);
  const size_t len = size_t(aCmap.size());
  if (len < 4) return;
  const size_t records = U16(cmap + 2);
  // Each 8-byte record follows the 4-byte header and holds platform, encoding and an offset from
  // the start of the cmap. Three records need at least 28 bytes.
  if (4 + records * 8 > len) return;
  // Every plane (format 12) before the BMP (format 4) before the symbol map.
  const uint8_t* full = nullptr;
  const uint8_t* bmp = nullptr;
  const uint8_t* symbol = nullptr;
  size_t fullLen = 0, bmpLen = 0, symbolLen = 0;
  for (size_t i = 0; i < records; ++i) {
    const uint8_t* r = cmap + 4 + i * 8;
    const uint16_t platform = U16(r), encoding = U16(r + 2);
    const size_t offset = U32(r + 4);
    // A bad record is skipped and the others still count. Only the format number is known to be in
    // range here; the readers check the rest against the length they are given.
    if (offset % 2 || offset + 2 > len) continue;
    const uint8_t* sub = cmap + offset;
    const size_t left = len - offset;
    const uint16_t format = U16(sub);
    // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 covers the BMP and 10 every
    // plane.
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (format == 12 && unicode && !full) {
      full = sub;
      fullLen = left;
    } else if (format == 4 && unicode && !bmp) {
      bmp = sub;
      bmpLen = left;
    } else if (format == 4 && platform == 3 && encoding == 0 && !symbol) {
      symbol = sub;
      symbolLen = left;
    }
  }
  bool ok = false;
  // A subtable that cannot be read gives way to the next choice. The readers collect into a local
  // list, so a broken one leaves no half-filled map behind.
  if (full) ok = ReadFormat12(full, fullLen);
  if (!ok && bmp) ok = ReadFormat4(bmp, bmpLen);
  if (!ok && symbol) {
    ok = ReadFormat4(symbol, symbolLen);
    fIsSymbol = ok;
  }
  if (!ok) {
    fChars.clear();
    return;
  }
  std::sort(fChars.begin(), fChars.end(), [](const TPdfTtfChar& a, const TPdfTtfChar& b) { return a.Code < b.Code; });
  // unique removes only neighbours, so it needs the sort before it.
  fChars.erase(std::unique(fChars.begin(), fChars.end(),
                           [](const TPdfTtfChar& a, const TPdfTtfChar& b) { return a.Code == b.Code; }),
               fChars.end());
  for (TPdfTtfChar& c : fChars) c.Width = GlyphWidth(c.Glyph);
}

bool TPdfTtf::ReadMetrics(const QByteArray& aHead, const QByteArray& aHhea, const QByteArray& aHmtx) {
  if (aHead.size() < 54 || aHhea.size() < 36) return false;
  fUnitsPerEm = U16(Bytes(aHead) + 18);
  // The range the TrueType format allows. It also keeps zero out of the division below.
  if (fUnitsPerEm < 16 || fUnitsPerEm > 16384) return false;
  const size_t metrics = U16(Bytes(aHhea) + 34);
  const size_t available = size_t(aHmtx.size()) / 4;
  // A truncated hmtx shortens the list instead of failing; later glyphs then take the last advance
  // present.
  const size_t n = std::min(metrics, available);
  if (n == 0) return false;
  fAdvances.resize(n);
  // Each long metric takes 4 bytes, the advance first. Adding half an em rounds to the nearest:
  // 1251 units of 2048 are 610.8 and become 611.
  for (size_t g = 0; g < n; ++g)
    fAdvances[g] = uint16_t((uint32_t(U16(Bytes(aHmtx) + g * 4)) * 1000 + fUnitsPerEm / 2) / fUnitsPerEm);
  fDefaultWidth = fAdvances[0];
  return true;
}

uint16_t TPdfTtf::GlyphWidth(uint16_t aGlyph) const {
  // The test for an empty list also guards back() below, which needs at least one advance.
  if (fFixedWidth || fAdvances.empty()) return fDefaultWidth;
  return aGlyph < fAdvances.size() ? fAdvances[aGlyph] : fAdvances.back();
}

bool TPdfTtf::ReadFormat4(const uint8_t* aTable, size_t aLen) {
  if (aLen < 14) return false;
  // The declared length counts only as far as there are bytes.
  const size_t length = std::min<size_t>(U16(aTable + 2), aLen);
  const size_t segX2 = U16(aTable + 6);
  // The field holds twice the number of segments, so an odd value is malformed.
  if (segX2 == 0 || segX2 % 2) return false;
  const size_t seg = segX2 / 2;
  // Four parallel arrays with two bytes of padding after the first. For two segments segX2 is 4,
  // the arrays start at 14, 20, 24 and 28, and the glyph ids at 32.
  const size_t endAt = 14, startAt = endAt + segX2 + 2, deltaAt = startAt + segX2, rangeAt = deltaAt + segX2,
               glyphsAt = rangeAt + segX2;
  if (glyphsAt > length) return false;
  std::vector<TPdfTtfChar> chars;
  size_t visited = 0;
  for (size_t s = 0; s < seg; ++s) {
    const uint32_t end = U16(aTable + endAt + 2 * s);
    const uint32_t start = U16(aTable + startAt + 2 * s);
    const uint16_t delta = U16(aTable + deltaAt + 2 * s);
    const uint16_t range = U16(aTable + rangeAt + 2 * s);
    // Overlapping segments could make the walk endless in effect.
    visited += end - start + 1;
    // With start above end the count just added has wrapped, but the segment is refused before
    // that matters.
    if (start > end || visited > kMaxChars) return false;
    // The counter has 32 bits because a segment may end at 0xFFFF, where a 16-bit one would wrap
    // to 0 and never stop.
    for (uint32_t code = start; code <= end; ++code) {
      uint16_t glyph = 0;
      if (range == 0) {
        // The sum is meant to wrap at 65536: code 65 with delta 65507 gives 65572, which is glyph
        // 36.
        glyph = uint16_t(code + delta);
      } else {
        // The element idRangeOffset/2 + (code - start) words on from the
        // segment's own idRangeOffset entry.
        const size_t at = rangeAt + 2 * s + range + 2 * size_t(code - start);
        if (at + 2 > length) return false;
        glyph = U16(aTable + at);
        // Zero in the glyph array means no glyph and must stay zero, so the delta is left out.
        if (glyph) glyph = uint16_t(glyph + delta);
      }
      // Codes without a glyph get no entry, and Find returns null for them. The width is 0 until
      // the constructor fills it in.
      if (glyph) chars.push_back({code, glyph, 0});
    }
  }
  fChars = std::move(chars);
  return true;
}

// Each 12-byte group maps a run of codes to consecutive glyphs: 0x1F600 to 0x1F602 with first
// glyph 500 give 500, 501 and 502. An empty map counts as failure, so that the constructor goes on
// to format 4.
bool TPdfTtf::ReadFormat12(const uint8_t* aTable, size_t aLen) {
  if (aLen < 16) return false;
  const size_t length = std::min<size_t>(U32(aTable + 4), aLen);
  const size_t groups = U32(aTable + 12);
  // The length is tested first because length - 16 would wrap. Dividing the room, rather than
  // multiplying the count, cannot overflow.
  if (length < 16 || groups > (length - 16) / 12) return false;
  std::vector<TPdfTtfChar> chars;
  size_t visited = 0;
  for (size_t g = 0; g < groups; ++g) {
    const uint8_t* p = aTable + 16 + g * 12;
    const uint32_t start = U32(p), end = U32(p + 4), firstGlyph = U32(p + 8);
    // The bound on end also keeps the code counter below from wrapping.
    if (start > end || end > kMaxCode) return false;
    visited += size_t(end - start) + 1;
    if (visited > kMaxChars) return false;
    for (uint32_t code = start; code <= end; ++code) {
      const uint32_t glyph = firstGlyph + (code - start);
      // Glyph ids have 16 bits, and the rest of the run would only be higher.
      if (glyph > 0xFFFF) break;
      if (glyph) chars.push_back({code, uint16_t(glyph), 0});
    }
  }
  fChars = std::move(chars);
  return !fChars.empty();
}

const TPdfTtfChar* TPdfTtf::Find(uint32_t aCode) const {
  auto it = std::lower_bound(fChars.begin(), fChars.end(), aCode,
                             [](const TPdfTtfChar& c, uint32_t code) { return c.Code < code; });
  // The search stops at the first code not below aCode, which may be another one: among 65 and 70,
  // looking for 67 lands on 70.
  return it != fChars.end() && it->Code == aCode ? &*it : nullptr;
}

// ---------------------------------------------------------------------------

QByteArray StripTrueTypeTables(const QByteArray& aFont) {
  // Tags have four bytes, so "cvt " needs its blank. The output follows the order of the source
  // directory, not of this list.
  static const char* const kKept[] = {"head", "cvt ", "fpgm", "prep", "hhea", "maxp", "hmtx", "cmap", "loca", "glyf"};
  const uint8_t* p = Bytes(aFont);
  const size_t size = size_t(aFont.size());
  if (size < 12) return aFont;
  const size_t tables = U16(p + 4);
  if (12 + tables * 16 > size) return aFont;
  struct Record {
    const uint8_t* rec;
    uint32_t offset, length;
  };
  std::vector<Record> kept;
  for (size_t i = 0; i < tables; ++i) {
    const uint8_t* r = p + 12 + i * 16;
    bool keep = false;
    for (const char* tag : kKept) keep = keep || memcmp(r, tag, 4) == 0;
    if (!keep) continue;
    const uint32_t offset = U32(r + 8), length = U32(r + 12);
    // Added in 64 bits, since a 32-bit sum could wrap and pass the test.
    if (uint64_t(offset) + length > size) return aFont;
    kept.push_back({r, offset, length});
  }
  if (kept.size() <= 7) return aFont;
  const size_t n = kept.size();
  size_t total = 12 + n * 16;
  // Each table is padded to a multiple of 4 bytes, so a head of 54 takes 56. The buffer is created
  // zeroed, which fills the padding.
  for (const Record& k : kept) total += (size_t(k.length) + 3) & ~size_t(3);
  QByteArray out(qsizetype(total), '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  memcpy(o, p, 4);
  PutU16(o + 4, uint16_t(n));
  // These fields help readers bisect the directory. 128 is 16 times the largest power of two
  // within n, and 3 is its exponent, which holds for 8 to 15 tables; fewer have been turned away
  // above. Ten tables give 160 - 128 = 32.
  PutU16(o + 6, 128);
  PutU16(o + 8, 3);
  PutU16(o + 10, uint16_t(n * 16 - 128));
  size_t at = 12 + n * 16;
  size_t headAt = 0;
  bool haveHead = false;
  for (size_t i = 0; i < n; ++i) {
    uint8_t* r = o + 12 + i * 16;
    memcpy(r, kept[i].rec, 8);  // tag and checksum
    PutU32(r + 8, uint32_t(at));
    PutU32(r + 12, kept[i].length);
    memcpy(o + at, p + kept[i].offset, kept[i].length);
    if (memcmp(r, "head", 4) == 0 && kept[i].length >= 12) {
      headAt = at;
      haveHead = true;
    }
    at += (size_t(kept[i].length) + 3) & ~size_t(3);
  }
  uint32_t sum = 0;
  // The recorded checksums stand in for the table data, which was copied unchanged. The one of
  // "head" is defined with its adjustment field taken as zero.
  for (size_t i = 0; i < n; ++i) sum += U32(o + 12 + i * 16 + 4);
  for (size_t w = 0; w < 12 + n * 16; w += 4) sum += U32(o + w);
  // Makes the whole file add up to the constant the format prescribes, modulo 2^32. The directory
  // must be complete by now, as its words are part of the sum.
  if (haveHead) PutU32(o + headAt + 8, 0xB1B0AFBAu - sum);
  return out;
}

QByteArray SubsetTrueType(const QByteArray& aFontFile, int aIndex, const std::vector<uint32_t>& aChars,
                          const std::vector<uint16_t>& aGlyphs) {
  // The blob points into aFontFile without copying, so those bytes must stay in place until the
  // face is destroyed.
  hb_blob_t* blob =
      hb_blob_create(aFontFile.constData(), unsigned(aFontFile.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, unsigned(std::max(aIndex, 0)));
  // The face holds its own reference to the blob.
  hb_blob_destroy(blob);
  QByteArray result;
  // HarfBuzz answers unreadable data with an empty face, not with null, so the glyph count is what
  // tells.
  if (hb_face_get_glyph_count(face) > 0) {
    if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
      hb_set_t* unicodes = hb_subset_input_unicode_set(input);
      for (uint32_t c : aChars) hb_set_add(unicodes, c);
      hb_set_t* glyphs = hb_subset_input_glyph_set(input);
      // Glyph 0 is the one shown for missing characters, so it is kept whatever the caller asks
      // for.
      hb_set_add(glyphs, 0);
      for (uint16_t g : aGlyphs) hb_set_add(glyphs, g);
      // Content streams name glyphs by their ids in the whole font.
      hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
      if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
        hb_blob_t* out = hb_face_reference_blob(subset);
        unsigned len = 0;
        const char* data = hb_blob_get_data(out, &len);
        // The bytes are copied because the blob goes away next. A result no longer than the
        // 12-byte file header has no tables and counts as failure.
        if (data && len > 12) result = QByteArray(data, qsizetype(len));
        hb_blob_destroy(out);
        hb_face_destroy(subset);
      }
      hb_subset_input_destroy(input);
    }
  }
  hb_face_destroy(face);
  return result;
}

// ---------------------------------------------------------------------------

bool FindTtcFaceIndex(const QString& aFamily, int& aFaceIndex, int aFaceCount) {
  // The row is the face index, and names in one row belong to different collections: "ms pgothic"
  // stands in row 1 and gives 1. Unused places are null.
  static const char* const kAscii[4][8] = {
      {"batang", "cambria", "gulim", "mingliu", "mingliu-extb", "ms gothic", "ms mincho", "simsun"},
      {"batangche", "cambria math", "gulimche", "pmingliu", "pmingliu-extb", "ms pgothic", "ms pmincho", "nsimsun"},
      {"gungsuh", "dotum", "mingliu_hkscs", "mingliu_hkscs-extb", "ms ui gothic", nullptr, nullptr, nullptr},
      {"gungsuhche", "dotumche", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};
  static const char16_t* const kLocal[4][7] = {
      {u"바탕", u"굴림", u"細明體", u"細明體-extb", u"ｍｓ ゴシック", u"ｍｓ 明朝", u"宋体"},
      {u"바탕체", u"굴림체", u"新細明體-extb", u"ｍｓ Ｐゴシック", u"ｍｓ Ｐ明朝", u"新宋体", nullptr},
      {u"궁서", u"돋움", u"細明體_hkscs", u"細明體-extb_hkscs", nullptr, nullptr, nullptr},
      {u"궁서체", u"돋움체", nullptr, nullptr, nullptr, nullptr, nullptr}};
  int found = -1;
  for (int i = 0; i < 4 && found < 0; ++i)
    for (const char* name : kAscii[i])
      if (name && aFamily.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 &&
          aFamily.size() == qsizetype(strlen(name)))
        found = i;
  if (found < 0) {
    // Only the ASCII letters of a localized name are lower-cased.
    QString lowered = aFamily;
    for (QChar& c : lowered)
      if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    for (int i = 0; i < 4 && found < 0; ++i)
      for (const char16_t* name : kLocal[i])
        if (name && lowered == QString::fromUtf16(name)) found = i;
  }
  // aFaceIndex is set only on success. A name from row 2 is refused for a collection of two faces.
  if (found < 0 || found >= aFaceCount) return false;
  aFaceIndex = found;
  return true;
}
