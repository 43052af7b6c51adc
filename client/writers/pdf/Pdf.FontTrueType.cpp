/*
 * Writes TrueType fonts into the PDF as pairs: a WinAnsi font for single-byte codes and, on
 * demand, a Type0 companion whose codes are glyph ids. Both share one font face and one
 * descriptor. While text is laid out, used characters and glyphs are recorded in the WinAnsi font,
 * to which the companion forwards. On saving, those records become the width tables, the embedded
 * subset and the ToUnicode map. The WinAnsi font must be completed before its companion, which
 * copies the final BaseFont from it.
 */
#include "Pdf.FontTrueType.h"

#include <QFile>

#include <hb.h>

#include <algorithm>

#include "Pdf.Document.h"
#include "Pdf.Geometry.h"
#include "Pdf.Write.h"

namespace {

constexpr int kSymbolCharSet = 2;
// The CMap format allows at most 100 entries in one bfchar block.
constexpr int kToUnicodeBlock = 99;

// Keeps the low 16 bits and pads to four digits: 0x41 becomes 0041.
QByteArray Hex4(unsigned v) { return QByteArray::number(v & 0xFFFF, 16).toUpper().rightJustified(4, '0'); }

// UTF-16 in upper-case hexadecimal: a character beyond the BMP is a
// surrogate pair.
QByteArray Utf16Hex(const QString& aText) {
  QByteArray r;
  for (QChar c : aText) r += Hex4(c.unicode());
  return r;
}

// U+1F600 becomes D83DDE00, the form that ToUnicode expects.
QByteArray Utf16Hex(uint32_t aChar) {
  char32_t c = char32_t(aChar);
  return Utf16Hex(QString::fromUcs4(&c, 1));
}

// aText is exactly the one character aChar.
bool IsTheCharacter(const QString& aText, uint32_t aChar) {
  if (aText.size() == 1) return aText[0].unicode() == aChar;
  return aText.size() == 2 && QChar::isSurrogate(aText[0].unicode()) &&
         QChar::surrogateToUcs4(aText[0], aText[1]) == aChar;
}

}  // namespace

// ---------------------------------------------------------------------------

TPdfFontFace::TPdfFontFace(const TPdfFontFile& aFile) : fFile(aFile), fFreeType(aFile.File, aFile.Index) {}

TPdfFontFace::~TPdfFontFace() {
  // The HarfBuzz font reads from fData without owning it, so it is destroyed here, before the
  // members go.
  if (fHarfBuzz) hb_font_destroy(fHarfBuzz);
}

const QByteArray& TPdfFontFace::Data() {
  // The flag is set before the attempt, so an unreadable file is tried once and afterwards stays
  // empty.
  if (!fDataRead) {
    fDataRead = true;
    QFile f(fFile.File);
    if (f.open(QIODevice::ReadOnly)) fData = f.readAll();
  }
  return fData;
}

// Built at most once; a failure is remembered as null. Callers borrow the pointer, which belongs
// to this object.
hb_font_t* TPdfFontFace::HarfBuzzFont() {
  if (fHarfBuzzTried) return fHarfBuzz;
  fHarfBuzzTried = true;
  const QByteArray& data = Data();
  if (data.isEmpty() || !fFreeType.IsOpen()) return nullptr;
  // The blob points into fData without copying, so those bytes must stay unchanged for as long as
  // the HarfBuzz font lives.
  hb_blob_t* blob = hb_blob_create(data.constData(), unsigned(data.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, unsigned(fFile.Index));
  // Drops this function's reference only: the face holds the blob, and further down the font holds
  // the face.
  hb_blob_destroy(blob);
  // HarfBuzz answers unusable data with an empty face, not with null, so the glyph count is what
  // tells success.
  if (hb_face_get_glyph_count(face) > 0) {
    fHarfBuzz = hb_font_create(face);
    // Advances come out in font units.
    const int upem = int(hb_face_get_upem(face));
    hb_font_set_scale(fHarfBuzz, upem, upem);
  }
  hb_face_destroy(face);
  return fHarfBuzz;
}

// ---------------------------------------------------------------------------

TPdfFontTrueType::TPdfFontTrueType(TPdfDocument* ADoc, int AFontIndex, TPdfFontStyles AStyle,
                                   const TPdfLogFont& ALogFont, TPdfFontTrueType* AWinAnsiFont,
                                   std::shared_ptr<TPdfFontFace> AFace)
    : TPdfFontWinAnsi(ADoc->XRef(), QByteArray()), fStyle(AStyle), fDoc(ADoc), fFace(std::move(AFace)),
      fLogFont(ALogFont) {
  // Stored one above the position in TrueTypeFonts: the first family is kept as 1. Lookups by
  // family subtract one again.
  fTrueTypeFontsIndex = AFontIndex + 1;
  // A companion takes over the face of its WinAnsi font, whatever AFace was passed, so both
  // describe the same file.
  if (AWinAnsiFont) {
    fWinAnsiFont = AWinAnsiFont;
    fFace = AWinAnsiFont->fFace;
    CreateCompanion();
  } else {
    fWinAnsiFont = this;
    if (!fFace) {
      const QString family = ADoc->TrueTypeFonts().value(AFontIndex);
      TPdfFontFile file = FindFontFace(family, AStyle.testFlag(pfsBold), AStyle.testFlag(pfsItalic));
      if (file.IsValid() && !file.HasIndex) {
        // Without fontconfig's index, the known faces of collections.
        TPdfFreeTypeFace probe(file.File, 0);
        int index = 0;
        // A count of two or more marks a collection. The file's index is changed only when the
        // family is found in it; otherwise face 0 remains.
        if (probe.FaceCount() >= 2 && FindTtcFaceIndex(family, index, probe.FaceCount())) file.Index = index;
      }
      fFace = std::make_shared<TPdfFontFace>(file);
    }
    CreateWinAnsi();
  }
}

TPdfFontTrueType::~TPdfFontTrueType() = default;

// The face must be set before this runs, as the base name may come from its PostScript name. The
// font is registered with the document last, when its dictionary and metrics are filled.
void TPdfFontTrueType::CreateWinAnsi() {
  TPdfFreeTypeFace& ft = fFace->FreeType();
  fName = fDoc->TrueTypeBaseFontName(fTrueTypeFontsIndex - 1, fStyle, this);
  fData->AddItem("Type", "Font");
  fData->AddItem("BaseFont", fName);
  fData->AddItem("Subtype", "TrueType");
  fData->AddItem("Encoding", "WinAnsiEncoding");

  // The widths of codes 32 to 255; a fixed-pitch font gives every code the
  // width of the space.
  fFixedWidth = ft.IsFixedWidth();
  // Doubles as the width of all glyphs in a fixed-pitch font and later as DW of the companion.
  // Negative advances are raised to 0 before the cast to unsigned.
  fDefaultWidth = uint32_t(std::max(0, ft.Advance(ft.GlyphOf(' '))));
  fWinAnsiWidth = std::make_unique<TPdfWinAnsiWidth>();
  // The table starts at code 32, so code 65 sits at position 33. A character the face lacks gets
  // the advance of glyph 0.
  for (int code = 32; code <= 255; ++code) {
    const unsigned glyph = ft.GlyphOf(WinAnsiCharOf(uint8_t(code)));
    (*fWinAnsiWidth)[size_t(code - 32)] =
        uint16_t(fFixedWidth ? fDefaultWidth : uint32_t(std::max(0, ft.Advance(glyph))));
  }

  fIsSymbolFont = fLogFont.lfCharSet == kSymbolCharSet;
  if (!fIsSymbolFont && ft.IsOpen()) {
    // A face whose only character map is the symbol one is symbolic too.
    TPdfTtf probe(ft.Table("cmap"), ft.Table("head"), ft.Table("hhea"), ft.Table("hmtx"), true);
    fIsSymbolFont = probe.IsSymbolFont();
  }
  fFontDescriptor = new TPdfDictionary(fDoc->XRef());
  fDoc->XRef()->AddObject(fFontDescriptor);
  // The descriptor gets its subset name and FontFile2 in PrepareWinAnsiForSave, so it must not be
  // written before that has run.
  fFontDescriptor->SetSaveAtTheEnd(true);
  fFontDescriptor->AddItem("Type", "FontDescriptor");
  fFontDescriptor->AddItem("FontName", fName);
  fFontDescriptor->AddItem("Ascent", ft.Ascent());
  fFontDescriptor->AddItem("CapHeight", 666);
  fFontDescriptor->AddItem("Descent", ft.Descent());
  fFontDescriptor->AddItem("ItalicAngle", new TPdfReal(ft.ItalicAngle()));
  fFontDescriptor->AddItem("StemV", 87);
  // In a PDF descriptor 4 marks a symbolic and 32 a nonsymbolic font; the two exclude each other.
  fFontDescriptor->AddItem("Flags", fIsSymbolFont ? 4 : 32);
  fFontDescriptor->AddItem(
      "FontBBox", new TPdfArray(fDoc->XRef(), {ft.BBox(0), ft.BBox(1), ft.BBox(2), ft.BBox(3)}));
  fData->AddItem("FontDescriptor", fFontDescriptor);
  fAscent = ft.Ascent();
  fDescent = ft.Descent();
  fDoc->AddFontToDocument(this);
}

// Identity-H turns each two-byte code into the glyph id itself. Sharing the WinAnsi font's
// descriptor means that the font program is embedded once for both.
void TPdfFontTrueType::CreateCompanion() {
  fUnicode = true;
  fUnicodeFont = this;
  fName = fWinAnsiFont->fName;
  fData->AddItem("Type", "Font");
  fData->AddItem("BaseFont", fName);
  fData->AddItem("Subtype", "Type0");
  fData->AddItem("Encoding", "Identity-H");
  fFixedWidth = fWinAnsiFont->fFixedWidth;
  fDefaultWidth = fWinAnsiFont->fDefaultWidth;
  fAscent = fWinAnsiFont->fAscent;
  fDescent = fWinAnsiFont->fDescent;
  fFontDescriptor = fWinAnsiFont->fFontDescriptor;
  TPdfFreeTypeFace& ft = fFace->FreeType();
  fMap = std::make_unique<TPdfTtf>(ft.Table("cmap"), ft.Table("head"), ft.Table("hhea"), ft.Table("hmtx"), fFixedWidth);
  fIsSymbolFont = fMap->IsSymbolFont() || fWinAnsiFont->fIsSymbolFont;
  fDoc->AddFontToDocument(this);
}

// Both halves of a pair give the same answer. The companion's flag is preferred once it exists,
// because it combines the character map's finding with the WinAnsi font's flag.
bool TPdfFontTrueType::IsSymbolFont() const {
  const TPdfFontTrueType* w = WinAnsiFont();
  return w->fUnicodeFont ? w->fUnicodeFont->fIsSymbolFont : w->fIsSymbolFont;
}

TPdfFontTrueType* TPdfFontTrueType::CreateUnicodeFont() {
  TPdfFontTrueType* w = WinAnsiFont();
  // The constructor registers the companion with the document through CreateCompanion, so the
  // pointer kept here is not deleted by this class.
  if (!w->fUnicodeFont) w->fUnicodeFont = new TPdfFontTrueType(fDoc, fTrueTypeFontsIndex - 1, fStyle, fLogFont, w);
  return w->fUnicodeFont;
}

// fUsedWideChar is kept sorted by character, and fUsedWide holds width and glyph at the same
// positions. A returned index is valid until the next insertion: adding 0x42 to {0x41, 0x44}
// returns 1 and moves 0x44 from 1 to 2.
int TPdfFontTrueType::FindOrAddUsedWideChar(uint32_t aWideChar) {
  TPdfFontTrueType* w = WinAnsiFont();
  if (w != this) return w->FindOrAddUsedWideChar(aWideChar);
  auto it = std::lower_bound(fUsedWideChar.begin(), fUsedWideChar.end(), aWideChar);
  // Taken before the insertion, which invalidates the iterator; the second vector needs the same
  // position.
  const int index = int(it - fUsedWideChar.begin());
  if (it != fUsedWideChar.end() && *it == aWideChar) return index;
  fUsedWideChar.insert(it, aWideChar);
  if (fUsedWide.size() == fUsedWide.capacity()) fUsedWide.reserve(fUsedWide.size() + 100);
  const TPdfTtf* map = CreateUnicodeFont()->fMap.get();
  const TPdfTtfChar* found = map->Find(aWideChar);
  if (!found && map->IsSymbolFont()) {
    // A symbol font maps the code-page byte of a character at 0xF000.
    const QByteArray b = fDoc->Engine().FromUnicode(QString::fromUcs4(reinterpret_cast<const char32_t*>(&aWideChar), 1));
    // Byte 0x41 is looked up as 0xF041. Characters the code page cannot express as one byte stay
    // unfound.
    if (b.size() == 1) found = map->Find(0xF000u + uint8_t(b[0]));
  }
  // A character without a glyph is still entered, with zeros. That keeps the two vectors equally
  // long and avoids a second search for it.
  const TUsedWide pair = found ? TUsedWide{found->Width, found->Glyph} : TUsedWide{};
  fUsedWide.insert(fUsedWide.begin() + index, pair);
  if (pair.Glyph) fUsedGlyphs.insert(pair.Glyph);
  return index;
}

// Characters of WinAnsi are answered from the width table and leave no trace. Any other character
// is recorded as used by the mere question, and so enters the subset if it has a glyph. WinAnsi
// codes below 32 get the default width.
int TPdfFontTrueType::GetWideCharWidth(uint32_t aWideChar) {
  TPdfFontTrueType* w = WinAnsiFont();
  if (w != this) return w->GetWideCharWidth(aWideChar);
  const int code = WinAnsiCodeOf(aWideChar);
  if (code >= 0) return code >= 32 && fWinAnsiWidth ? (*fWinAnsiWidth)[size_t(code - 32)] : int(fDefaultWidth);
  return fUsedWide[size_t(FindOrAddUsedWideChar(aWideChar))].Width;
}

// Returns the glyph to write and makes sure that it will have a width, a ToUnicode entry where
// text is known, and a place in the subset. Glyph 0 and glyphs already recorded pass straight
// through, so the text of a glyph's first use is the one that stays.
uint16_t TPdfFontTrueType::FindUsedGlyph(uint16_t aGlyph, const QString& aText) {
  TPdfFontTrueType* w = WinAnsiFont();
  if (w != this) return w->FindUsedGlyph(aGlyph, aText);
  if (aGlyph == 0 || fUsedGlyphs.count(aGlyph)) return aGlyph;
  TPdfFontTrueType* companion = CreateUnicodeFont();
  // The reverse table is built once, at the first glyph that needs it. Where several characters
  // share a glyph, the first in the map's order is kept; 0 stands for no character.
  if (companion->fCharOfGlyph.empty() && !companion->fMap->Chars().empty()) {
    uint16_t top = 0;
    for (const TPdfTtfChar& c : companion->fMap->Chars()) top = std::max(top, c.Glyph);
    companion->fCharOfGlyph.assign(size_t(top) + 1, 0);
    for (const TPdfTtfChar& c : companion->fMap->Chars())
      if (!companion->fCharOfGlyph[c.Glyph]) companion->fCharOfGlyph[c.Glyph] = c.Code;
  }
  const uint32_t c = aGlyph < companion->fCharOfGlyph.size() ? companion->fCharOfGlyph[aGlyph] : 0;
  // The cluster's own text when it is the character's: a ligature or a
  // contextual form has no character of its own.
  if (c && (aText.isEmpty() || IsTheCharacter(aText, c))) {
    // Recording the character instead of the glyph lets both share one entry for width and
    // ToUnicode.
    const TUsedWide pair = fUsedWide[size_t(FindOrAddUsedWideChar(c))];
    if (pair.Glyph) return pair.Glyph;
  }
  // A glyph no character reaches: kept with its text for ToUnicode, and in
  // the subset.
  if (!fShapedIndex.contains(aGlyph)) {
    // An "fi" ligature lands here even if the font maps U+FB01 to it, because its text is two
    // letters and not that character. Copying from the PDF then yields "fi".
    fShapedIndex.insert(aGlyph, int(fShapedGlyphs.size()));
    fShapedGlyphs.emplace_back(aGlyph, aText);
  }
  fUsedGlyphs.insert(aGlyph);
  return aGlyph;
}

int TPdfFontTrueType::GlyphAdvance(uint16_t aGlyph) {
  TPdfFontTrueType* w = WinAnsiFont();
  // Without /W (fixed pitch outside PDF/A) readers take DW for every glyph.
  if (w->fFixedWidth && fDoc->PdfA() == TPdfALevel::pdfaNone) return int(w->fDefaultWidth);
  // The same source fills the W entries of shaped glyphs on saving, so layout and reader work with
  // equal advances.
  return CreateUnicodeFont()->fMap->GlyphWidth(aGlyph);
}

// ---------------------------------------------------------------------------
// Saving

bool TPdfFontTrueType::ShouldEmbed() const {
  // PDF/A requires embedded fonts, so it overrides both the embedding switch and the list of
  // ignored families.
  if (fDoc->PdfA() != TPdfALevel::pdfaNone) return true;
  if (!fDoc->EmbeddedTtf()) return false;
  const QString family = fDoc->TrueTypeFonts().value(fTrueTypeFontsIndex - 1);
  return !fDoc->EmbeddedTtfIgnore().contains(family, Qt::CaseInsensitive);
}

void TPdfFontTrueType::PrepareForSave() {
  if (fUnicode)
    PrepareCompanionForSave();
  else
    PrepareWinAnsiForSave();
}

void TPdfFontTrueType::PrepareWinAnsiForSave() {
  // FirstChar and LastChar span the used codes, and unused codes between them get width 0: with
  // 'A' and 'C' used, the range is 65 to 67 and the middle entry is 0. If no code was used, the
  // three items are left out.
  int first = -1, last = -1;
  for (int code = 32; code <= 255; ++code)
    if (code < int(fWinAnsiUsed.size()) && fWinAnsiUsed[size_t(code)]) {
      if (first < 0) first = code;
      last = code;
    }
  if (first >= 0) {
    fFirstChar = first;
    fLastChar = last;
    fData->AddItem("FirstChar", first);
    fData->AddItem("LastChar", last);
    QByteArray widths = "[";
    for (int code = first; code <= last; ++code)
      widths += fWinAnsiUsed[size_t(code)] ? QByteArray(QByteArray::number((*fWinAnsiWidth)[size_t(code - 32)]) + ' ') : QByteArray("0 ");
    fData->AddItem("Widths", new TPdfRawText(widths + ']'));
  }

  // Only TrueType outlines can be embedded; a CFF face, or a file FreeType
  // refuses, is referenced by its name.
  if (!ShouldEmbed() || !fFace->FreeType().HasTrueTypeOutlines()) return;
  QByteArray data = fFace->Data();
  if (data.isEmpty()) return;
  if (!fDoc->EmbeddedWholeTtf()) {
    std::vector<uint32_t> chars;
    for (int code = 32; code <= 255; ++code)
      if (code < int(fWinAnsiUsed.size()) && fWinAnsiUsed[size_t(code)]) chars.push_back(WinAnsiCharOf(uint8_t(code)));
    // The subset serves both fonts of the pair. Shaped glyphs are passed by id because no
    // character leads to them, and the companion writes ids as codes, so the subset has to keep
    // the glyph numbering.
    chars.insert(chars.end(), fUsedWideChar.begin(), fUsedWideChar.end());
    std::vector<uint16_t> glyphs(fUsedGlyphs.begin(), fUsedGlyphs.end());
    const QByteArray subset = SubsetTrueType(data, fFace->File().Index, chars, glyphs);
    // If no subset could be made, the whole file is embedded under its untagged name.
    if (!subset.isEmpty()) {
      data = StripTrueTypeTables(subset);
      if (TPdfName* name = fFontDescriptor->PdfNameByName("FontName")) {
        // The prefix marks the font as a subset. BaseFont here takes the same tagged name, and the
        // companion reads it from this dictionary afterwards.
        const QByteArray tagged = name->AppendPrefix();
        fData->AddItem("BaseFont", tagged);
      }
    }
  }
  fFontFile2 = new TPdfStream(fDoc);
  // Length1 states the size of the font program before any stream compression.
  fFontFile2->Attributes()->AddItem("Length1", int64_t(data.size()));
  fFontFile2->Writer().Add(data);
  fFontDescriptor->AddItem("FontFile2", fFontFile2);
}

void TPdfFontTrueType::PrepareCompanionForSave() {
  TPdfFontTrueType* w = fWinAnsiFont;
  auto* cid = new TPdfDictionary(fDoc->XRef());
  fDoc->XRef()->AddObject(cid);
  cid->AddItem("Type", "Font");
  cid->AddItem("Subtype", "CIDFontType2");
  // Read from the dictionary and not from fName, which lacks the subset prefix.
  const TPdfName* base = w->fData->PdfNameByName("BaseFont");
  cid->AddItem("BaseFont", base ? base->Value() : fName);
  if (fDoc->PdfA() != TPdfALevel::pdfaNone) cid->AddItem("CIDToGIDMap", "Identity");
  auto* info = new TPdfDictionary(fDoc->XRef());
  info->AddItem("Supplement", 0);
  info->AddItemText("Ordering", "Identity");
  info->AddItemText("Registry", "Adobe");
  cid->AddItem("CIDSystemInfo", info);
  if (!w->fUsedWide.empty()) {
    fFirstChar = w->fUsedWide.front().Glyph;
    fLastChar = w->fUsedWide.back().Glyph;
  }
  cid->AddItem("DW", int64_t(w->fDefaultWidth));
  // GlyphAdvance tests the same condition to decide between DW and real widths; the two must
  // change together, or text would be spaced differently than it was measured.
  if (fDoc->PdfA() != TPdfALevel::pdfaNone || !fFixedWidth) {
    QByteArray widths = "[";
    // Each glyph is written on its own, as in 36[667]72[556]. Characters without glyph and width
    // are skipped.
    for (const TUsedWide& p : w->fUsedWide)
      if (p.Glyph || p.Width) widths += QByteArray::number(p.Glyph) + '[' + QByteArray::number(p.Width) + ']';
    for (const auto& g : w->fShapedGlyphs)
      widths += QByteArray::number(g.first) + '[' + QByteArray::number(fMap->GlyphWidth(g.first)) + ']';
    cid->AddItem("W", new TPdfRawText(widths + ']'));
  }
  cid->AddItem("FontDescriptor", fFontDescriptor);
  auto* descendants = new TPdfArray(fDoc->XRef());
  descendants->AddItem(cid);
  fData->AddItem("DescendantFonts", descendants);

  // ToUnicode: one entry per glyph, from the character that first reached
  // it or from its cluster's text.
  std::vector<std::pair<uint16_t, QByteArray>> entries;
  std::unordered_set<uint16_t> seen;
  // Runs in ascending character order, so if U+0020 and U+00A0 share a glyph, it is given back as
  // U+0020. Shaped glyphs follow and cannot replace an entry made here.
  for (size_t i = 0; i < w->fUsedWide.size(); ++i) {
    const uint16_t g = w->fUsedWide[i].Glyph;
    if (g && seen.insert(g).second) entries.emplace_back(g, Utf16Hex(w->fUsedWideChar[i]));
  }
  for (const auto& g : w->fShapedGlyphs)
    if (!g.second.isEmpty() && seen.insert(g.first).second) entries.emplace_back(g.first, Utf16Hex(g.second));
  const QByteArray sc = fShortCut;
  QByteArray map;
  map += "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n";
  map += "/Registry (" + sc + "+0)\n/Ordering (UCS)\n/Supplement 0\n>> def\n";
  map += "/CMapName/" + sc + "+0 def\n/CMapType 2 def\n1 begincodespacerange\n";
  // Every two-byte code is a glyph id: the whole range.
  map += "<0000> <FFFF>\nendcodespacerange\n";
  // 250 entries are split into blocks of 99, 99 and 52. A line such as <0024> <0041> maps glyph 36
  // to "A".
  for (size_t at = 0; at < entries.size(); at += kToUnicodeBlock) {
    const size_t n = std::min<size_t>(kToUnicodeBlock, entries.size() - at);
    map += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
    for (size_t i = at; i < at + n; ++i) map += '<' + Hex4(entries[i].first) + "> <" + entries[i].second + ">\n";
    map += "endbfchar\n";
  }
  map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
  auto* toUnicode = new TPdfStream(fDoc);
  toUnicode->Writer().Add(map);
  fData->AddItem("ToUnicode", toUnicode);
}

// ---------------------------------------------------------------------------
// The document's TrueType registry

TPdfFontTrueType* TPdfDocument::FindTrueTypeFontByIndex(int AIndex, TPdfFontStyles AStyle, int ACharSet) const {
  // Companions are passed over, so the result is the WinAnsi font of a pair. The character set is
  // part of the key: the same family and style can exist once per set.
  if (AIndex < 0) return nullptr;
  for (const auto& f : fFontList) {
    auto* t = dynamic_cast<TPdfFontTrueType*>(f.get());
    if (t && !t->Unicode() && t->TrueTypeFontsIndex() == AIndex + 1 && t->Style() == AStyle &&
        t->LogFont().lfCharSet == ACharSet)
      return t;
  }
  return nullptr;
}

TPdfFontTrueType* TPdfDocument::FindTrueTypeFontByLogFont(const TPdfLogFont& ALogFont) const {
  for (const auto& f : fFontList) {
    auto* t = dynamic_cast<TPdfFontTrueType*>(f.get());
    if (!t || t->Unicode()) continue;
    const TPdfLogFont& l = t->LogFont();
    // Weight, italic and name decide here; unlike in the search by index, the character set is not
    // compared.
    if (l.lfWeight != ALogFont.lfWeight || l.lfItalic != ALogFont.lfItalic) continue;
    // Without regard to case up to code 255, exactly above.
    const QString& a = l.lfFaceName;
    const QString& b = ALogFont.lfFaceName;
    // "ARIAL" finds "Arial", but two Cyrillic names that differ in case do not match, as their
    // codes lie above 255.
    bool same = a.size() == b.size();
    for (qsizetype i = 0; same && i < a.size(); ++i)
      same = a[i] == b[i] || (a[i].unicode() <= 255 && b[i].unicode() <= 255 && a[i].toUpper() == b[i].toUpper());
    if (same) return t;
  }
  return nullptr;
}

QByteArray TPdfDocument::TrueTypeBaseFontName(int AIndex, TPdfFontStyles AStyle, TPdfFontTrueType* AFont) const {
  const QString family = fTrueTypeFonts.value(AIndex);
  bool ascii = true;
  for (QChar c : family) ascii = ascii && c.unicode() < 128;
  // A plain ASCII family name is used directly. Otherwise the face's PostScript name takes its
  // place, and the result is empty if the face has none.
  if (ascii || !AFont) return NormalizeFontName(family.toUtf8(), AStyle);
  const QByteArray postScript = AFont->Face() ? AFont->Face()->FreeType().PostScriptName() : QByteArray();
  return postScript.isEmpty() ? QByteArray() : NormalizeFontName(postScript, AStyle);
}

// A WinAnsi font registers itself before its companion can be created, so it is completed first
// and its subset name is ready when the companion copies it.
void TPdfDocument::PrepareFontsForSave() {
  // By index: a companion created while another font is completed is
  // completed too.
  for (size_t i = 0; i < fFontList.size(); ++i)
    if (auto* t = dynamic_cast<TPdfFontTrueType*>(fFontList[i].get())) t->PrepareForSave();
}
