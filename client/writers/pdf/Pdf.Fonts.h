#pragma once
// The font objects of the PDF writer: the base font with its resource name,
// metrics and WinAnsi usage, the WinAnsi font with its width table, and the
// standard Type1 fonts with their built-in metrics.
#include <QByteArray>
#include <QFlags>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Pdf.Objects.h"

class TPdfXref;

enum TPdfFontStyle : uint32_t {
  pfsBold = 1u << 0,
  pfsItalic = 1u << 1,
  pfsUnderline = 1u << 2,
  pfsStrikeOut = 1u << 3,
};
using TPdfFontStyles = QFlags<TPdfFontStyle>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TPdfFontStyles)

// What a font request carries in place of a Windows LOGFONT: the height
// (negative: the em size), the weight (400 regular, 700 bold), the flags, the
// character set, the pitch-and-family byte and the face name.
struct TPdfLogFont {
  int lfHeight = 0;
  int lfWeight = 400;
  bool lfItalic = false;
  bool lfUnderline = false;
  bool lfStrikeOut = false;
  int lfCharSet = 0;
  uint8_t lfPitchAndFamily = 0;
  QString lfFaceName;
};

// The widths of WinAnsi codes 32 to 255, in 1/1000 em.
using TPdfWinAnsiWidth = std::array<uint16_t, 224>;

class TPdfFont : public TPdfDictionaryWrapper {
 public:
  // Creates the font dictionary, registered and written at the end.
  TPdfFont(TPdfXref* AXref, const QByteArray& AName);
  ~TPdfFont() override;

  // Width in 1/1000 em of the byte at the 1-based position APos.
  virtual int GetAnsiCharWidth(const QByteArray& AText, int APos) const;
  void AddUsedWinAnsiChar(uint8_t aChar);

  const QByteArray& Name() const { return fName; }
  const QByteArray& ShortCut() const { return fShortCut; }
  void SetShortCut(const QByteArray& V) { fShortCut = V; }
  bool Unicode() const { return fUnicode; }
  int TrueTypeFontsIndex() const { return fTrueTypeFontsIndex; }
  int Ascent() const { return fAscent; }
  int Descent() const { return fDescent; }
  uint32_t DefaultWidth() const { return fDefaultWidth; }
  // The single-byte codes written with this font (256 entries once used).
  std::vector<bool>& WinAnsiUsed() { return fWinAnsiUsed; }
  const std::vector<bool>& WinAnsiUsed() const { return fWinAnsiUsed; }

 protected:
  QByteArray fName;
  QByteArray fShortCut;
  int fFirstChar = 0;
  int fLastChar = 0;
  uint32_t fDefaultWidth = 0;
  int fAscent = 0;
  int fDescent = 0;
  bool fUnicode = false;
  int fTrueTypeFontsIndex = 0;
  std::vector<bool> fWinAnsiUsed;
};

class TPdfFontWinAnsi : public TPdfFont {
 public:
  using TPdfFont::TPdfFont;
  int GetAnsiCharWidth(const QByteArray& AText, int APos) const override;
  const TPdfWinAnsiWidth* WinAnsiWidth() const { return fWinAnsiWidth.get(); }

 protected:
  std::unique_ptr<TPdfWinAnsiWidth> fWinAnsiWidth;
};

class TPdfFontType1 : public TPdfFontWinAnsi {
 public:
  // WidthArray: ascent, descent, then the widths of codes 32 to 255 (226
  // values), or null for a fixed-width font of width 600.
  TPdfFontType1(TPdfXref* AXref, const QByteArray& AName, const int16_t* WidthArray);
};

// The standard font of a family ("Times", "Helvetica", "Courier" and their
// Windows names, compared without case) in a style, or empty when the name is
// none of them.
QByteArray StandardFontName(const QString& aFamily, TPdfFontStyles aStyle);
// The metric row of one of the twelve standard fonts: null for Courier, and
// for a name that is not a standard font (aKnown tells them apart).
const int16_t* StandardFontMetrics(const QByteArray& aName, bool* aKnown = nullptr);
