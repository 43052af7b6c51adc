#pragma once
// The one serializer of the PDF writer (a buffered writer that formats PDF
// tokens), the cross-reference table that numbers and owns every indirect
// object, and the trailer, written either classically or as a
// cross-reference stream with an object stream (PDF 1.5 and later).
// Byte offsets are 64-bit; a file beyond what the chosen cross-reference
// form can address fails with EPdfInvalidValue.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Pdf.Objects.h"

class QIODevice;
class TPdfCanvas;
class TPdfFontTrueType;

// The visual attributes of a shaped glyph that the glyph writer reads (the
// bits of a script engine's 2-byte record).
constexpr uint16_t kPdfVisAttrDiacritic = 1u << 5;
constexpr uint16_t kPdfVisAttrZeroWidth = 1u << 6;

// A cluster of a shaped glyph run: its glyphs and the text they show.
struct TPdfGlyphCluster {
  int GlyphStart = 0;
  int GlyphCount = 0;
  QString Text;
};

// The clusters of a glyph run in visual order, from the first character
// (in aText) of each glyph's cluster: consecutive glyphs of one start are
// one cluster, whose text runs up to the next start (or aEnd); in a
// right-to-left run a cluster of several characters keeps its text in the
// order it is shown, as readers put such text in order character by
// character.
std::vector<TPdfGlyphCluster> PdfGlyphClusters(const uint32_t* aStarts, int aCount, const QString& aText,
                                               uint32_t aEnd, bool aRightToLeft);

// The clusters of a glyph run given by the first character of each glyph's
// cluster, as PdfGlyphClusters reads them.
struct TPdfGlyphStarts {
  const uint32_t* Starts = nullptr;
  const QString* Text = nullptr;
  uint32_t End = 0;
  bool RightToLeft = false;
};
// The text of glyph aGlyph's cluster when the glyph begins it (empty for
// the other glyphs of a cluster).
QString PdfClusterText(const TPdfGlyphStarts& aRun, int aCount, int aGlyph);

class TPdfWrite {
 public:
  TPdfWrite(TPdfDocument* Destination, QIODevice* DestStream);
  ~TPdfWrite();
  TPdfWrite(const TPdfWrite&) = delete;
  TPdfWrite& operator=(const TPdfWrite&) = delete;

  TPdfDocument* Doc() const { return fDoc; }
  // Writes the buffered bytes to the destination.
  void Save();
  // The offset the next byte will have.
  int64_t Position() const { return fDestStreamPosition + int64_t(fTmp.size()); }
  // Everything written so far (the destination read back when flushed).
  QByteArray ToPdfString();
  // Re-reads the destination position after someone wrote to it directly.
  void SyncPosition();

  TPdfWrite& Add(char c);
  TPdfWrite& Add(const char* Text, int64_t Len);
  TPdfWrite& Add(const QByteArray& Text);
  TPdfWrite& Add(const char* Text) { return Add(QByteArray(Text)); }
  TPdfWrite& AddS(const QString& Text);
  TPdfWrite& Add(int Value) { return Add(int64_t(Value)); }
  TPdfWrite& Add(int64_t Value);
  TPdfWrite& AddWithSpace(int Value) { return AddWithSpace(int64_t(Value)); }
  TPdfWrite& AddWithSpace(int64_t Value);
  // Zero-padded to DigitCount (1..15) digits and a space; negatives as 0.
  TPdfWrite& Add(int64_t Value, int DigitCount);
  // Two decimals at most, trailing zeros removed.
  TPdfWrite& Add(double Value);
  TPdfWrite& AddWithSpace(double Value);
  TPdfWrite& AddWithSpace(double Value, int Decimals);
  TPdfWrite& AddColorStr(TPdfColor Color);
  TPdfWrite& AddRGB(const uint8_t* P, int PInc, int Count);
  // ISO 8601 with the zone: "2024-03-05T07:08:09+01:00", "...Z" for UTC.
  TPdfWrite& AddIso8601(const QDateTime& DateTime);
  TPdfWrite& AddIntegerBin(int64_t value, int bytesize);
  TPdfWrite& AddHex(const QByteArray& Bin);
  TPdfWrite& AddHex4(unsigned aWordValue);
  TPdfWrite& AddUnicodeHex(const char16_t* PW, int WideCharCount);
  TPdfWrite& AddToUnicodeHex(const QByteArray& Text);
  TPdfWrite& AddEscape(const char* Text, int64_t TextLen);
  // Literal-string content, encrypted first in an encrypted document.
  TPdfWrite& AddEscapeContent(const QByteArray& Text);
  // Text shown with a WinAnsi font: marks each byte in aUsage when given.
  TPdfWrite& AddEscapeText(const char* Text, std::vector<bool>* aUsage = nullptr);
  TPdfWrite& AddEscapeName(const char* Text);
  // A text string as "<FEFF...>", encrypted as a whole when needed.
  TPdfWrite& AddHexTextString(const QString& Text);

  // Unicode text shown with the canvas's current font: WinAnsi runs as
  // literals in the WinAnsi font, other characters as glyph ids of its
  // Unicode companion (or of the fallback font), complex and right-to-left
  // text shaped first when the document asks for it.
  void AddUnicodeHexText(const QString& Text, bool NextLine, TPdfCanvas* Canvas);
  // Code-page text, converted to Unicode first.
  void AddToUnicodeHexText(const QByteArray& Text, bool NextLine, TPdfCanvas* Canvas);
  // Glyph ids shaped already, shown with the companion of the current
  // TrueType font; AVisAttrs: one record per glyph (zero-width glyphs that
  // are not diacritics are left out); AClusters: the text of the glyphs
  // that no character of the font's map reaches.
  void AddGlyphs(const uint16_t* Glyphs, int GlyphsCount, TPdfCanvas* Canvas, const uint16_t* AVisAttrs = nullptr,
                 const std::vector<TPdfGlyphCluster>* AClusters = nullptr);
  // Glyph ids placed by a layout: glyph i stands AX[i] text space units
  // along the line from the text position and ARise[i] above it (null: on
  // the line). Written with the adjustments of "TJ" (whole thousandths of
  // the font size) and the rise of "Ts", so each glyph is drawn where it was
  // placed whatever the font's own advances say.
  void AddPlacedGlyphs(const uint16_t* Glyphs, int GlyphsCount, const float* AX, const float* ARise,
                       TPdfCanvas* Canvas, const TPdfGlyphStarts* AClusters = nullptr);

 private:
  enum class TGlyphRun { None, Primary, Fallback };
  void AddUnicodeHexTextNoUniscribe(const std::vector<uint32_t>& Text, TPdfFontTrueType* Font, bool NextLine,
                                    TPdfCanvas* Canvas);
  bool AddUnicodeHexTextUniscribe(const QString& Text, TPdfFontTrueType* Font, bool NextLine, TPdfCanvas* Canvas);
  void AddUnicodeGlyph(uint32_t aChar, TPdfCanvas* Canvas, TPdfFontTrueType* Font, bool& NextLine);
  void CloseGlyphRun(bool& NextLine);
  // The text of each glyph that starts a cluster (null elsewhere).
  static std::vector<const QString*> ClusterTexts(int GlyphsCount, const std::vector<TPdfGlyphCluster>* AClusters);
  void Terminator(bool& NextLine);
  void Reserve(int aBytes);
  TGlyphRun fAddGlyphFont = TGlyphRun::None;
  TPdfDocument* fDoc;
  QIODevice* fDestStream;
  int64_t fDestStreamPosition;
  bool fFlushed = false;
  QByteArray fTmp;
};

// The cross-reference table: numbers the indirect objects from 1 in
// registration order and owns those not yet written. A long document has
// tens of thousands of objects, most of them written and let go of long
// before the end, so the table keeps one 64-bit word per object (where it
// was written, or its place in the object stream) and the objects still
// held apart, by number.
class TPdfXref : public TPdfObjectMgr {
 public:
  TPdfXref();
  ~TPdfXref() override;
  // Takes ownership and gives the next number.
  void AddObject(TPdfObject* AObject) override;
  // The next number for an object that is made, written and let go of
  // later (the table holds nothing for it meanwhile).
  int ReserveNumber();
  // The object of that number while the table holds it; null otherwise.
  TPdfObject* GetObject(int ObjectID) const override;
  int ItemCount() const { return int(fIsWide ? fWide.size() : fNarrow.size()); }
  // -1 until written; then the offset of its "obj" line.
  int64_t ByteOffset(int ObjectID) const;
  void SetByteOffset(int ObjectID, int64_t V);
  // -1 unless the object is stored in the object stream.
  int ObjectStreamIndex(int ObjectID) const;
  void SetObjectStreamIndex(int ObjectID, int V);
  bool IsWritten(int ObjectID) const;
  // Frees a written object that nothing will look up again; the number
  // keeps its offset.
  void ReleaseValue(int ObjectID);
  // The classic table. An entry whose object was never written is listed as
  // free, never as in use at offset 0.
  void SaveTo(TPdfWrite& W);
  // The first free number after ObjectID (0 at the end of the chain).
  int NextFree(int ObjectID) const;

 private:
  // Per number: the offset (from 1 on) once written, kUnwritten before,
  // or kInObjectStream - its index there.
  static constexpr int64_t kUnwritten = -1;
  static constexpr int64_t kInObjectStream = -2;
  int64_t Entry(int ObjectID) const;
  void Store(int ObjectID, int64_t anEntry);
  // The entries take 32 bits each while the file stays below 2 GiB (an
  // offset, or the top bit and the place in the object stream; all bits
  // set: not written), and all of them 64 bits from the first offset or
  // place beyond that on.
  static constexpr uint32_t kNarrowUnwritten = 0xFFFFFFFFu;
  static constexpr uint32_t kNarrowInObjectStream = 0x80000000u;
  std::deque<uint32_t> fNarrow;
  std::deque<int64_t> fWide;
  bool fIsWide = false;
  // The objects held, in number order (numbers only grow); a released one
  // leaves an empty place until they are gathered up.
  struct THeld {
    int Number;
    std::unique_ptr<TPdfObject> Value;
  };
  std::vector<THeld>::const_iterator FindHeld(int ObjectID) const;
  std::vector<THeld> fHeld;
  size_t fReleased = 0;
};

class TPdfTrailer {
 public:
  explicit TPdfTrailer(TPdfObjectMgr* AObjectMgr);
  ~TPdfTrailer();
  TPdfDictionary* Attributes() const { return fAttributes.get(); }
  int64_t XrefAddress() const { return fXrefAddress; }
  void SetXrefAddress(int64_t V) { fXrefAddress = V; }
  TPdfStream* CrossReference() const { return fCrossReference; }
  TPdfObjectStream* ObjectStream() const { return fObjectStream; }
  // Switches to a cross-reference stream, gathering the remaining
  // dictionaries into an object stream when the document is not encrypted.
  void ToCrossReference(TPdfDocument* Doc);
  void SaveTo(TPdfWrite& W);

 private:
  std::unique_ptr<TPdfDictionary> fAttributes;
  int64_t fXrefAddress = 0;
  TPdfStream* fCrossReference = nullptr;
  TPdfObjectStream* fObjectStream = nullptr;
  TPdfXref* fXRef = nullptr;
};
