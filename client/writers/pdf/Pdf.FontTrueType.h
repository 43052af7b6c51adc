#pragma once
// TrueType fonts: the WinAnsi font (a simple TrueType font whose single-byte
// codes are WinAnsiEncoding) and its Unicode companion (a Type0 font whose
// two-byte codes are glyph ids), the characters and glyphs a document uses,
// and at the end the widths, the CID font, ToUnicode and the embedded font
// file, whole or subset.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Pdf.FontSystem.h"
#include "Pdf.Fonts.h"
#include "Pdf.TrueType.h"

class TPdfDocument;
class TPdfStream;
struct hb_font_t;

// The face behind a font and what is read from it once: FreeType's face,
// the file's bytes (for shaping and embedding) and HarfBuzz's font.
class TPdfFontFace {
 public:
  explicit TPdfFontFace(const TPdfFontFile& aFile);
  ~TPdfFontFace();
  const TPdfFontFile& File() const { return fFile; }
  TPdfFreeTypeFace& FreeType() { return fFreeType; }
  // The whole file (a collection holds every face); empty when unreadable.
  const QByteArray& Data();
  // Units per em of HarfBuzz's scale; null when HarfBuzz cannot read it.
  hb_font_t* HarfBuzzFont();

 private:
  TPdfFontFile fFile;
  TPdfFreeTypeFace fFreeType;
  QByteArray fData;
  bool fDataRead = false;
  hb_font_t* fHarfBuzz = nullptr;
  bool fHarfBuzzTried = false;
};

// A used character: its width in 1/1000 em and its glyph.
struct TUsedWide {
  uint16_t Width = 0;
  uint16_t Glyph = 0;
};

class TPdfFontTrueType : public TPdfFontWinAnsi {
 public:
  // The WinAnsi font of a family (0-based index into the document's
  // families) in a style when AWinAnsiFont is null, else the Unicode
  // companion of AWinAnsiFont. AFace: the face to use (found through
  // fontconfig when null).
  TPdfFontTrueType(TPdfDocument* ADoc, int AFontIndex, TPdfFontStyles AStyle, const TPdfLogFont& ALogFont,
                   TPdfFontTrueType* AWinAnsiFont, std::shared_ptr<TPdfFontFace> AFace = nullptr);
  ~TPdfFontTrueType() override;

  TPdfFontStyles Style() const { return fStyle; }
  const TPdfLogFont& LogFont() const { return fLogFont; }
  bool FixedWidth() const { return fFixedWidth; }
  bool IsSymbolFont() const;
  TPdfFontTrueType* WinAnsiFont() const { return fWinAnsiFont; }
  TPdfFontTrueType* UnicodeFont() const { return fUnicodeFont; }
  bool WideCharUsed() const { return !WinAnsiFont()->fUsedWideChar.empty(); }
  TPdfFontFace* Face() const { return fFace.get(); }
  TPdfDictionary* FontDescriptor() const { return fFontDescriptor; }

  // Index of a character in the usage list, adding it when new; on a
  // companion it works on the WinAnsi font.
  int FindOrAddUsedWideChar(uint32_t aWideChar);
  // The used pair at an index of the usage list.
  TUsedWide UsedWide(int aIndex) const { return WinAnsiFont()->fUsedWide[size_t(aIndex)]; }
  // Width of a character in 1/1000 em (asking also registers it).
  int GetWideCharWidth(uint32_t aWideChar);
  TPdfFontTrueType* CreateUnicodeFont();
  // A glyph produced by shaping, as a registered glyph; aText is the text
  // of its cluster, which ToUnicode gives the glyph when no character of
  // the map reaches it.
  uint16_t FindUsedGlyph(uint16_t aGlyph, const QString& aText = QString());
  // The glyph was registered already.
  bool GlyphUsed(uint16_t aGlyph) const { return aGlyph == 0 || WinAnsiFont()->fUsedGlyphs.count(aGlyph) > 0; }
  // The advance of a glyph in 1/1000 em as the font declares it to readers
  // (its /W entry, or DW when the font lists no widths).
  int GlyphAdvance(uint16_t aGlyph);
  // The face is embedded when the document is saved (its TrueType outlines,
  // the document's settings).
  bool WillEmbed() const { return ShouldEmbed() && fFace && fFace->FreeType().HasTrueTypeOutlines(); }
  // Completes the dictionaries when the document is saved.
  void PrepareForSave();

 private:
  void CreateWinAnsi();
  void CreateCompanion();
  void PrepareWinAnsiForSave();
  void PrepareCompanionForSave();
  bool ShouldEmbed() const;
  // The companion's full map.
  const TPdfTtf* Map() const { return WinAnsiFont()->fUnicodeFont ? WinAnsiFont()->fUnicodeFont->fMap.get() : nullptr; }

  TPdfFontStyles fStyle;
  TPdfDocument* fDoc;
  // Usage (WinAnsi font only): sorted characters and their pairs.
  std::vector<uint32_t> fUsedWideChar;
  std::vector<TUsedWide> fUsedWide;
  std::unordered_set<uint16_t> fUsedGlyphs;
  // Glyphs written without a character of the map, with their text.
  std::vector<std::pair<uint16_t, QString>> fShapedGlyphs;
  QHash<uint16_t, int> fShapedIndex;
  std::shared_ptr<TPdfFontFace> fFace;
  bool fFixedWidth = false;
  bool fIsSymbolFont = false;
  TPdfDictionary* fFontDescriptor = nullptr;
  TPdfStream* fFontFile2 = nullptr;
  TPdfFontTrueType* fUnicodeFont = nullptr;
  TPdfFontTrueType* fWinAnsiFont = nullptr;
  TPdfLogFont fLogFont;
  // Companion only: the face's whole map, and for each glyph the first
  // character that reaches it (built when shaping first asks).
  std::unique_ptr<TPdfTtf> fMap;
  std::vector<uint32_t> fCharOfGlyph;
};
