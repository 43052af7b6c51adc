// The canvas's Unicode text output and the TrueType side of font selection.
#include "Pdf.Canvas.h"
#include "Pdf.Document.h"
#include "Pdf.Geometry.h"
#include "Pdf.Write.h"

TPdfFont* TPdfCanvas::SetFont(const TPdfLogFont& ALogFont, float ASize) {
  TPdfFontStyles style;
  if (ALogFont.lfItalic) style |= pfsItalic;
  if (ALogFont.lfUnderline) style |= pfsUnderline;
  if (ALogFont.lfStrikeOut) style |= pfsStrikeOut;
  if (ALogFont.lfWeight >= 600) style |= pfsBold;
  // The low bit of the pitch flags marks a variable-pitch font.
  return SetFont(ALogFont.lfFaceName, ASize, style, ALogFont.lfCharSet, -1, (ALogFont.lfPitchAndFamily & 1) == 0);
}

TPdfFont* TPdfCanvas::TrueTypeFontFor(int, TPdfFontStyles, int) { return nullptr; }

TPdfFont* TPdfCanvas::WinAnsiFontForLiteral(TPdfFont* AFont) { return AFont; }

void TPdfCanvas::ShowCodePageTextAsUnicode(const QByteArray& Text, bool NextLine) {
  ShowText(Doc()->Engine().ToUnicode(Text), NextLine);
}

void TPdfCanvas::ShowText(const QString& Text, bool NextLine) {
  TPdfWrite* w = W();
  if (Text.isEmpty() || !w) return;
  // Without a TrueType font only WinAnsi can be shown; other characters
  // become "?".
  TPdfFont* font = fPage->Font();
  w->Add('(').AddEscapeText(UnicodeToWinAnsi(Text).constData(), font ? &font->WinAnsiUsed() : nullptr).Add(')');
  w->Add(NextLine ? " '\n" : " Tj\n");
}

void TPdfCanvas::ShowGlyph(const uint16_t*, int) {}

float TPdfCanvas::UnicodeTextWidth(const QString& PW) {
  if (!fPage) return 0;
  const QByteArray bytes = Doc()->Engine().FromUnicode(PW);
  const TPdfFont* font = fPage->Font();
  if (!font) return 0;
  const bool farEast = IsDoubleByteCodePage(SystemAnsiCodePage());
  float sum = 0;
  for (int pos = 1; pos <= bytes.size();) {
    sum += float(font->GetAnsiCharWidth(bytes, pos));
    pos = farEast ? NextMbcsCharPos(bytes, pos) : pos + 1;
  }
  return sum * fPage->FontSize() / 1000.0f;
}

// ---------------------------------------------------------------------------

TPdfFontTrueType* TPdfDocument::FindTrueTypeFontByIndex(int, TPdfFontStyles, int) const { return nullptr; }

TPdfFontTrueType* TPdfDocument::FindTrueTypeFontByLogFont(const TPdfLogFont&) const { return nullptr; }

QByteArray TPdfDocument::TrueTypeBaseFontName(int AIndex, TPdfFontStyles AStyle, TPdfFontTrueType*) const {
  return NormalizeFontName(fTrueTypeFonts.value(AIndex).toUtf8(), AStyle);
}

void TPdfDocument::PrepareFontsForSave() {}
