#pragma once
// Reading and reducing TrueType files: the character map (format 4 for the
// BMP, format 12 for every plane) with the advances of "head", "hhea" and
// "hmtx", the reduction of a subset to its glyph tables, the subset itself
// (HarfBuzz, glyph ids kept), and the face index of known collection faces.
// Font files are outside input: every offset and count is checked against
// its table, and a malformed table reads as an empty map.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// One character of a font's map: its code point, glyph and advance in
// 1/1000 em.
struct TPdfTtfChar {
  uint32_t Code = 0;
  uint16_t Glyph = 0;
  uint16_t Width = 0;
};

class TPdfTtf {
 public:
  // The raw tables of a face; AFixedWidth gives every character the
  // default width.
  TPdfTtf(const QByteArray& aCmap, const QByteArray& aHead, const QByteArray& aHhea, const QByteArray& aHmtx,
          bool AFixedWidth);

  // Sorted by code; empty when the tables are missing or malformed.
  const std::vector<TPdfTtfChar>& Chars() const { return fChars; }
  // The character map is the symbol one (platform 3, encoding 0).
  bool IsSymbolFont() const { return fIsSymbol; }
  // The advance of glyph 0, in 1/1000 em.
  uint16_t DefaultWidth() const { return fDefaultWidth; }
  uint16_t UnitsPerEm() const { return fUnitsPerEm; }
  // The advance of any glyph in 1/1000 em (glyphs past the metrics take
  // the last advance, as the format says).
  uint16_t GlyphWidth(uint16_t aGlyph) const;
  // Bisection in Chars(): the entry of a code, or null.
  const TPdfTtfChar* Find(uint32_t aCode) const;

 private:
  bool ReadMetrics(const QByteArray& aHead, const QByteArray& aHhea, const QByteArray& aHmtx);
  bool ReadFormat4(const uint8_t* aTable, size_t aLen);
  bool ReadFormat12(const uint8_t* aTable, size_t aLen);
  std::vector<TPdfTtfChar> fChars;
  std::vector<uint16_t> fAdvances;  // 1/1000 em, one per long metric
  bool fIsSymbol = false;
  bool fFixedWidth = false;
  uint16_t fDefaultWidth = 0;
  uint16_t fUnitsPerEm = 0;
};

// Keeps only the glyph tables ("head", "cvt ", "fpgm", "prep", "hhea",
// "maxp", "hmtx", "cmap", "loca", "glyf") of a font file, with a new
// directory and checksum adjustment; a file with seven or fewer of them (or
// that is not a well-formed font) is returned unchanged.
QByteArray StripTrueTypeTables(const QByteArray& aFont);

// The subset of face aIndex of a font file (or collection) that keeps the
// given characters and glyphs under their glyph ids; empty on failure.
QByteArray SubsetTrueType(const QByteArray& aFontFile, int aIndex, const std::vector<uint32_t>& aChars,
                          const std::vector<uint16_t>& aGlyphs);

// The index of a known face inside a collection: true when the family name
// is one of the known faces and the index is below aFaceCount.
bool FindTtcFaceIndex(const QString& aFamily, int& aFaceIndex, int aFaceCount);
