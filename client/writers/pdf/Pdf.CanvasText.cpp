// The canvas's Unicode text output and the TrueType side of font selection.
#include "Pdf.Canvas.h"
#include "Pdf.Document.h"
#include "Pdf.FontTrueType.h"
#include "Pdf.Geometry.h"
#include "Pdf.Write.h"

namespace {

// What a character without width counts when no font has it.
constexpr int kMissingCharWidth = 600;

// Gives null for null or for a font of another class, because dynamic_cast then yields null. For a
// TrueType font it goes through WinAnsiFont, so callers measure with the same object whichever
// variant the page has selected.
TPdfFontTrueType* TrueTypeOf(TPdfFont* aFont) {
  auto* t = dynamic_cast<TPdfFontTrueType*>(aFont);
  return t ? t->WinAnsiFont() : nullptr;
}

}  // namespace

// A font already made for this exact description is selected again as it is. Otherwise the
// description is broken down into style flags and goes through the name-based SetFont.
TPdfFont* TPdfCanvas::SetFont(const TPdfLogFont& ALogFont, float ASize) {
  TPdfDocument* doc = Doc();
  if (TPdfFontTrueType* font = doc->FindTrueTypeFontByLogFont(ALogFont)) {
    SetPdfFont(font, ASize);
    return font;
  }
  TPdfFontStyles style;
  if (ALogFont.lfItalic) style |= pfsItalic;
  if (ALogFont.lfUnderline) style |= pfsUnderline;
  if (ALogFont.lfStrikeOut) style |= pfsStrikeOut;
  // The weight scale is reduced to a single flag: 600 and 700 are bold, 500 is not.
  if (ALogFont.lfWeight >= 600) style |= pfsBold;
  // The low bit of the pitch flags marks a variable-pitch font.
  return SetFont(ALogFont.lfFaceName, ASize, style, ALogFont.lfCharSet, -1, (ALogFont.lfPitchAndFamily & 1) == 0);
}

// Looks for an existing font first and makes one only for a valid family index. An index outside
// the list gives null, so callers must test the result.
TPdfFont* TPdfCanvas::TrueTypeFontFor(int AFamilyIndex, TPdfFontStyles AStyle, int ACharSet) {
  TPdfDocument* doc = Doc();
  if (TPdfFontTrueType* font = doc->FindTrueTypeFontByIndex(AFamilyIndex, AStyle, ACharSet)) return font;
  if (AFamilyIndex < 0 || AFamilyIndex >= doc->TrueTypeFonts().size()) return nullptr;
  // The em is 1000 units high, so metrics come in 1/1000 em.
  TPdfLogFont logFont;
  logFont.lfHeight = -1000;
  logFont.lfWeight = AStyle.testFlag(pfsBold) ? 700 : 400;
  logFont.lfItalic = AStyle.testFlag(pfsItalic);
  logFont.lfUnderline = AStyle.testFlag(pfsUnderline);
  logFont.lfStrikeOut = AStyle.testFlag(pfsStrikeOut);
  logFont.lfCharSet = ACharSet;
  logFont.lfFaceName = doc->TrueTypeFonts()[AFamilyIndex];
  return new TPdfFontTrueType(doc, AFamilyIndex, AStyle, logFont, nullptr);
}

// Besides returning the font, this switches the page to it at the current size, so the literal
// string that follows is read with the matching encoding.
TPdfFont* TPdfCanvas::WinAnsiFontForLiteral(TPdfFont* AFont) {
  auto* t = dynamic_cast<TPdfFontTrueType*>(AFont);
  if (!t || !t->Unicode()) return AFont;
  SetPdfFont(t->WinAnsiFont(), fPage->FontSize());
  return t->WinAnsiFont();
}

void TPdfCanvas::ShowCodePageTextAsUnicode(const QByteArray& Text, bool NextLine) {
  if (TPdfWrite* w = W()) w->AddToUnicodeHexText(Text, NextLine, this);
}

void TPdfCanvas::ShowText(const QString& Text, bool NextLine) {
  if (TPdfWrite* w = W()) w->AddUnicodeHexText(Text, NextLine, this);
}

void TPdfCanvas::ShowGlyph(const uint16_t* PW, int Count) {
  if (TPdfWrite* w = W()) w->AddGlyphs(PW, Count, this);
}

// Sums advances in 1/1000 em and scales once at the end. Without a page or a selected font the
// width is 0.
float TPdfCanvas::UnicodeTextWidth(const QString& PW) {
  if (!fPage || !fPage->Font()) return 0;
  TPdfDocument* doc = Doc();
  float sum = 0;
  if (TPdfFontTrueType* font = TrueTypeOf(fPage->Font())) {
    // Going through UCS-4 makes a surrogate pair count as one character, not two.
    for (char32_t c : PW.toUcs4()) {
      int w = font->GetWideCharWidth(c);
      if (w == 0 && doc->UseFontFallBack() && doc->FontFallBackIndex() >= 0)
        if (TPdfFontTrueType* fallback =
                TrueTypeOf(SetFont(QString(), fPage->FontSize(), font->Style(), -1, doc->FontFallBackIndex())))
          w = fallback->GetWideCharWidth(c);
      sum += float(w == 0 ? kMissingCharWidth : w);
    }
  } else {
    const QByteArray bytes = doc->Engine().FromUnicode(PW);
    const bool farEast = IsDoubleByteCodePage(SystemAnsiCodePage());
    // Positions count from 1, hence the <= in the test. On a double-byte system code page the step
    // may cover two bytes, so a pair is measured once.
    for (int pos = 1; pos <= bytes.size();) {
      sum += float(fPage->Font()->GetAnsiCharWidth(bytes, pos));
      pos = farEast ? NextMbcsCharPos(bytes, pos) : pos + 1;
    }
  }
  // Example: a sum of 1200 at size 10 gives 12 points.
  return sum * fPage->FontSize() / 1000.0f;
}
