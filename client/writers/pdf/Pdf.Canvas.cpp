/*
 * Writes PDF content-stream operators for text, paths, colours and placed objects, and measures
 * text with the page's font. The canvas sends its operators to the writer of the current content
 * stream; without one nothing is written. The page object remembers the font, size, spacing and
 * leading last set, so the canvas can leave out repeated settings and work out widths and line
 * breaks from the same values. Fonts, XObjects and optional-content groups are entered in the
 * page's resources, since the operators refer to them by name. Device coordinates are turned into
 * page points just before a path operator is written.
 */
#include "Pdf.Canvas.h"

#include <QBuffer>
#include <QLocale>

#include <cmath>

#include "Pdf.Document.h"
#include "Pdf.Geometry.h"
#include "Pdf.Outlines.h"
#include "Pdf.Write.h"

namespace {

// The cubic Bézier factor of a quarter circle.
constexpr float kQuarter = 0.5522848f;

bool FarEastSystem() { return IsDoubleByteCodePage(SystemAnsiCodePage()); }

bool JapaneseSystem() { return QLocale::system().language() == QLocale::Japanese; }

// The double-byte comma and full stop stay with the word before them.
bool IsJapanesePunctuation(const QByteArray& S, int i) {
  // GetNextWord asks after stepping over a character, so i may be at the end of the text; that
  // gives false.
  return i + 1 < S.size() && uint8_t(S[i]) == 0x81 && (uint8_t(S[i + 1]) == 0x41 || uint8_t(S[i + 1]) == 0x42);
}

}  // namespace

// ---------------------------------------------------------------------------

TPdfPage::TPdfPage(TPdfDocument* ADoc) : TPdfDictionary(ADoc ? ADoc->XRef() : nullptr), fDoc(ADoc) {
  // The box starts at 0, 0, so its items 2 and 3 are the page width and height, which the size
  // methods below read and change in place.
  if (!ADoc) return;
  fMediaBox = new TPdfArray(ADoc->XRef(), {0, 0, int64_t(ADoc->DefaultPageWidth()), int64_t(ADoc->DefaultPageHeight())});
  AddItem("MediaBox", fMediaBox);
  SetSaveAtTheEnd(true);
}

TPdfPage::~TPdfPage() = default;

void TPdfPage::SetWordSpace(float V) {
  // The condition is a negated range so that NaN, which fails the comparison, is refused too. The
  // other range checks that throw are written the same way.
  if (!(V >= 0)) throw EPdfInvalidValue(QStringLiteral("SetWordSpace"));
  fWordSpace = V;
}

void TPdfPage::SetCharSpace(float V) {
  if (!(V >= -30 && V <= 300)) throw EPdfInvalidValue(QStringLiteral("SetCharSpace"));
  fCharSpace = V;
}

// A percentage out of range is limited, not refused: 5 becomes 10. The canvas therefore writes the
// value it reads back from the page, not the one it was given.
void TPdfPage::SetHorizontalScaling(float V) { fHorizontalScaling = std::clamp(V, 10.0f, 300.0f); }

void TPdfPage::SetLeading(float V) {
  if (!(V >= 0 && V <= 300)) throw EPdfInvalidValue(QStringLiteral("SetLeading"));
  fLeading = V;
}

void TPdfPage::SetFontSize(float V) {
  if (!(V >= 0 && V <= 2000)) throw EPdfInvalidValue(QStringLiteral("SetFontSize"));
  fFontSize = V;
}

// Gives 0 without a media box or when the item is not a number.
int TPdfPage::PageWidth() const {
  const auto* w = fMediaBox ? dynamic_cast<const TPdfNumber*>(fMediaBox->Items(2)) : nullptr;
  return w ? int(w->Value()) : 0;
}

int TPdfPage::PageHeight() const {
  const auto* h = fMediaBox ? dynamic_cast<const TPdfNumber*>(fMediaBox->Items(3)) : nullptr;
  return h ? int(h->Value()) : 0;
}

void TPdfPage::SetPageWidth(int V) {
  if (auto* w = fMediaBox ? dynamic_cast<TPdfNumber*>(fMediaBox->Items(2)) : nullptr) w->SetValue(V);
}

void TPdfPage::SetPageHeight(int V) {
  if (auto* h = fMediaBox ? dynamic_cast<TPdfNumber*>(fMediaBox->Items(3)) : nullptr) h->SetValue(V);
}

void TPdfPage::SetPageLandscape(bool V) {
  if (V == PageLandscape()) return;
  // The old width is kept, as the next call overwrites it: 595 x 842 becomes 842 x 595.
  const int w = PageWidth();
  SetPageWidth(PageHeight());
  SetPageHeight(w);
}

// Visits the characters with their 1-based byte position and their advance in points; a false from
// aVisit ends the walk. A glyph 500 units wide at size 12 gives 6, at 50 percent scaling 3, and
// with a character space of 1 the advance is 4. Without a font the glyph widths are 0.
template <typename F>
void TPdfPage::ForEachCharWidth(const QByteArray& Text, F&& aVisit) const {
  const bool farEast = FarEastSystem();
  const int codePage = SystemAnsiCodePage();
  const int n = int(Text.size());
  const float scaling = fHorizontalScaling;
  for (int pos = 1; pos <= n;) {
    float w = fFont ? fFont->GetAnsiCharWidth(Text, pos) * fFontSize / 1000.0f : 0;
    if (scaling != 0 && scaling != 100) w = w * scaling / 100.0f;
    if (w > 0) w += fCharSpace;
    // A blank at the very end of the text gets no word space, so a caller that puts another word
    // behind it has to add the space itself.
    if (Text[pos - 1] == ' ' && pos < n && fWordSpace > 0) w += fWordSpace;
    // Double-byte text must step over both bytes, or the second would be measured as a character
    // of its own.
    const int next = farEast ? NextMbcsCharPos(Text, pos, codePage) : pos + 1;
    if (!aVisit(pos, w)) return;
    pos = next;
  }
}

// The walk adds the character space after the last character too, where none belongs: three
// characters of 5 with a space of 1 add up to 18 and give 17.
float TPdfPage::TextWidth(const QByteArray& Text) const {
  if (Text.isEmpty()) return 0;
  float sum = 0;
  ForEachCharWidth(Text, [&](int, float w) {
    sum += w;
    return true;
  });
  return sum - fCharSpace;
}

// The result is the 1-based position of the first character that goes beyond Width, 0 if that is
// already the first one, and the length plus one if all fit. Five characters of 6 in a Width of 20
// give 4, as 24 is the first sum above 20. The character space after the last character counts
// here, unlike in TextWidth.
int TPdfPage::MeasureText(const QByteArray& Text, float Width) const {
  float sum = 0;
  int result = int(Text.size()) + 1;
  ForEachCharWidth(Text, [&](int pos, float w) {
    sum += w;
    if (sum > Width) {
      result = pos == 1 ? 0 : pos;
      return false;
    }
    return true;
  });
  return result;
}

// ---------------------------------------------------------------------------

TPdfCanvas::TPdfCanvas(TPdfDocument* ADoc) : fDoc(ADoc) {
  // Points per screen pixel: 72 / 96 = 0.75.
  fFactor = fFactorX = fFactorY = 72.0f / float(ADoc ? ADoc->ScreenLogPixels() : 96);
}

TPdfCanvas::~TPdfCanvas() = default;

// The content stream and the font list are looked up once, here, so the page must have its
// Contents and Resources before the call. A null page leaves the canvas without a writer, and
// Page() then throws.
void TPdfCanvas::SetPage(TPdfPage* APage) {
  fPage = APage;
  fContents = nullptr;
  fPageFontList = nullptr;
  if (APage) {
    fContents = dynamic_cast<TPdfStream*>(APage->ValueByName("Contents"));
    if (TPdfDictionary* resources = APage->PdfDictionaryByName("Resources"))
      fPageFontList = resources->PdfDictionaryByName("Font");
  }
  fFactor = 72.0f / float(fDoc ? fDoc->ScreenLogPixels() : 96);
}

// Takes the stream and the font list from the caller instead of looking them up in the page's
// dictionary, and leaves fFactor as it is.
void TPdfCanvas::SetDetachedPage(TPdfPage* APage, TPdfStream* AContents, TPdfDictionary* AFonts) {
  fPage = APage;
  fContents = AContents;
  fPageFontList = AFonts;
}

TPdfPage* TPdfCanvas::Page() const {
  if (!fPage) throw EPdfInvalidOperation(QStringLiteral("GetPage"));
  return fPage;
}

TPdfDocument* TPdfCanvas::Doc() const {
  if (!fDoc) throw EPdfInvalidOperation(QStringLiteral("GetDoc"));
  return fDoc;
}

// Null without a content stream; a method that writes through it directly has to check.
TPdfWrite* TPdfCanvas::W() const { return fContents ? &fContents->Writer() : nullptr; }

// ---------------------------------------------------------------------------
// Fonts

void TPdfCanvas::SetPdfFont(TPdfFont* AFont, float ASize) {
  if (!AFont || !fPage) return;
  // The page remembers the selection, so choosing the same font and size again writes nothing.
  if (fPage->Font() == AFont && fPage->FontSize() == ASize) return;
  // This throws on a size out of range, so it comes first, before the resources and the stream are
  // changed.
  fPage->SetFontSize(ASize);
  if (fPageFontList && !fPageFontList->ValueByName(AFont->ShortCut()))
    fPageFontList->AddItem(AFont->ShortCut(), AFont->Data());
  SetFontAndSize(AFont->ShortCut(), ASize);
  fPage->SetFont(AFont);
}

// Tries the family itself, then Courier New for a fixed-width font, then a replacement by the
// start of the name, then the document's fallback and last Arial. An unknown "Helvetica Neue", not
// fixed-width, thus ends at Arial. A negative result means that none of these exists.
int TPdfCanvas::FamilyIndexFor(const QString& AName, bool AIsFixedWidth) {
  TPdfDocument* doc = Doc();
  if (fPreviousRasterFontIndex >= 0 && AName == fPreviousRasterFontName) return fPreviousRasterFontIndex;
  int index = doc->TrueTypeFamilyIndex(AName);
  if (index >= 0) return index;
  if (AIsFixedWidth) index = doc->TrueTypeFamilyIndex(QStringLiteral("Courier New"));
  if (index < 0) {
    const QString upper = AName.toUpper();
    if (upper.startsWith(QLatin1String("TIMES")))
      index = doc->TrueTypeFamilyIndex(QStringLiteral("Times New Roman"));
    else if (upper.startsWith(QLatin1String("HELVETICA")))
      index = doc->TrueTypeFamilyIndex(QStringLiteral("Arial"));
    else if (upper.startsWith(QLatin1String("COURIER")))
      index = doc->TrueTypeFamilyIndex(QStringLiteral("Courier New"));
  }
  if (index < 0) index = doc->FontFallBackIndex();
  if (index < 0) index = doc->TrueTypeFamilyIndex(QStringLiteral("Arial"));
  // Remembers the last name that needed a replacement, so that text running on in the same font
  // does not repeat the search. A failed search is not remembered.
  if (index >= 0) {
    fPreviousRasterFontName = AName;
    fPreviousRasterFontIndex = index;
  }
  return index;
}

// An AForceTtf of 0 or more is a family index: the name search is skipped and the font is only
// returned, not selected. Otherwise the font found also becomes the current one. Null comes back
// when no family is found.
TPdfFont* TPdfCanvas::SetFont(const QString& AName, float ASize, TPdfFontStyles AStyle, int ACharSet, int AForceTtf,
                              bool AIsFixedWidth) {
  TPdfDocument* doc = Doc();
  int index = AForceTtf;
  if (index < 0) {
    // The standard Type 1 fonts are used only for charset 0 and only if the document asks for
    // them. The font object is made when the document does not have it yet.
    if (doc->CharSet() == 0 && doc->StandardFontsReplace()) {
      const QByteArray standard = StandardFontName(AName, AStyle);
      if (!standard.isEmpty()) {
        TPdfFont* font = doc->FindStandardFont(standard);
        if (!font) {
          font = new TPdfFontType1(doc->XRef(), standard, StandardFontMetrics(standard));
          doc->AddFontToDocument(font);
        }
        SetPdfFont(font, ASize);
        return font;
      }
    }
    index = FamilyIndexFor(AName, AIsFixedWidth);
    if (index < 0) return nullptr;
  }
  TPdfFont* font = TrueTypeFontFor(index, AStyle, ACharSet < 0 ? doc->CharSet() : ACharSet);
  if (font && AForceTtf < 0) SetPdfFont(font, ASize);
  return font;
}

// ---------------------------------------------------------------------------
// Text

void TPdfCanvas::ShowText(const QByteArray& Text, bool NextLine) {
  // Text of charset 0 and plain 7-bit text go out as a literal string, other text in a TrueType
  // font as Unicode, and the rest as a hex string. The call belongs between BeginText and EndText,
  // with a font selected.
  TPdfWrite* w = W();
  if (Text.isEmpty() || !w) return;
  TPdfFont* font = fPage->Font();
  bool sevenBit = true;
  for (char c : Text)
    if (uint8_t(c) > 127) sevenBit = false;
  if (Doc()->CharSet() == 0 || sevenBit) {
    font = WinAnsiFontForLiteral(font);
    w->Add('(').AddEscapeText(Text.constData(), font ? &font->WinAnsiUsed() : nullptr).Add(')');
  } else if (IsTrueType(font)) {
    ShowCodePageTextAsUnicode(Text, NextLine);
    return;
  } else {
    w->Add('<').AddHex(Text).Add('>');
  }
  // The quote operator moves to the next line before it shows the text; Tj shows it at the current
  // point.
  w->Add(NextLine ? " '\n" : " Tj\n");
}

void TPdfCanvas::TextOut(float X, float Y, const QByteArray& Text) {
  BeginText();
  MoveTextPoint(X, Y);
  ShowText(Text);
  EndText();
}

void TPdfCanvas::TextOutW(float X, float Y, const QString& Text) {
  BeginText();
  MoveTextPoint(X, Y);
  ShowText(Text);
  EndText();
}

void TPdfCanvas::TextRect(const TPdfRect& ARect, const QByteArray& Text, TPdfAlignment Alignment, bool Clipping) {
  if (!fPage) return;
  float offset = 0;
  const float width = ARect.Right - ARect.Left;
  // The shift is rounded to whole points: text 40.3 wide in a rectangle of 100 starts at 60 when
  // right-aligned and at 30 when centred. Text wider than the rectangle gives a negative shift.
  if (Alignment == TPdfAlignment::paRightJustify)
    offset = width - std::nearbyint(TextWidth(Text));
  else if (Alignment == TPdfAlignment::paCenter)
    offset = std::nearbyint((width - TextWidth(Text)) / 2);
  if (Clipping) {
    GSave();
    MoveTo(ARect.Left, ARect.Top);
    LineTo(ARect.Left, ARect.Bottom);
    LineTo(ARect.Right, ARect.Bottom);
    LineTo(ARect.Right, ARect.Top);
    Closepath();
    // W only marks the path as the clip; it takes effect with the next operator that ends the
    // path. The n written by NewPath does that without painting the rectangle.
    Clip();
    NewPath();
    fNewPath = false;
  }
  BeginText();
  // The point set is the baseline, 0.85 of the font size below the upper edge: Top - 8.5 at size
  // 10. This leaves room for the tall letters.
  MoveTextPoint(ARect.Left + offset, ARect.Top - fPage->FontSize() * 0.85f);
  ShowText(Text);
  EndText();
  if (Clipping) GRestore();
}

// Gathers words in line and writes it when the next word would go beyond the width or a CR LF ends
// it. The stream moves down by its own leading while y follows fPage->Leading(), so the leading
// must have been set through the canvas for both to agree. Without WordWrap only CR LF starts a
// new line.
void TPdfCanvas::MultilineTextRect(const TPdfRect& ARect, const QByteArray& Text, bool WordWrap) {
  if (!fPage) return;
  const float width = ARect.Right - ARect.Left;
  float y = ARect.Top - fPage->FontSize() * 0.85f;
  BeginText();
  MoveTextPoint(ARect.Left, y);
  QByteArray line;
  auto writeLine = [&](const QByteArray& aLine) {
    const int fit = MeasureText(aLine, width);
    // The cut keeps the first character that no longer fits out.
    ShowText(fit > 0 && fit <= aLine.size() ? aLine.left(fit - 1) : aLine);
  };
  int index = 0;
  while (index < Text.size()) {
    QByteArray word = GetNextWord(Text, index);
    const bool lineBreak = word.endsWith("\r\n");
    if (lineBreak) word.chop(2);
    float wordWidth = TextWidth(word);
    // TextWidth leaves out the word space of a blank at the end, but within a line another word
    // follows that blank.
    if (word.endsWith(' ')) wordWidth += fPage->WordSpace();
    if (WordWrap && !line.isEmpty() && TextWidth(line) + wordWidth > width) {
      writeLine(line);
      MoveToNextLine();
      y -= fPage->Leading();
      line.clear();
      // y is the baseline of the next line. Once it is less than a font size above Bottom the rest
      // of the text is dropped; line is already empty, so nothing is written after the loop.
      if (ARect.Bottom + fPage->FontSize() > y) break;
    }
    line += word;
    if (lineBreak) {
      writeLine(line);
      MoveToNextLine();
      y -= fPage->Leading();
      line.clear();
      if (ARect.Bottom + fPage->FontSize() > y) break;
    }
  }
  if (!line.isEmpty()) writeLine(line);
  EndText();
}

// The word keeps its blank or CR LF, by which the caller recognises the break, and Index moves
// behind it: "ab cd" gives "ab " and then "cd". At least one byte is taken while Index is before
// the end, so the caller's loop comes to an end.
QByteArray TPdfCanvas::GetNextWord(const QByteArray& S, int& Index) const {
  const int start = Index;
  const int n = int(S.size());
  const bool japanese = JapaneseSystem();
  const int codePage = SystemAnsiCodePage();
  int i = start;
  while (i < n) {
    const uint8_t c = uint8_t(S[i]);
    if (japanese && IsMbcsLeadByte(c, codePage) && i + 1 < n) {
      // A double-byte character is a word of its own.
      if (i > start && !IsJapanesePunctuation(S, i)) break;
      i += 2;
      // The loop goes on only for a comma or full stop, which is then taken with this character
      // and cannot start a line.
      if (!IsJapanesePunctuation(S, i)) break;
      continue;
    }
    if (c == ' ') {
      ++i;
      break;
    }
    if (c == '\r' && i + 1 < n && S[i + 1] == '\n') {
      i += 2;
      break;
    }
    ++i;
  }
  Index = i;
  return S.mid(start, i - start);
}

float TPdfCanvas::TextWidth(const QByteArray& Text) const { return fPage ? fPage->TextWidth(Text) : 0; }

int TPdfCanvas::MeasureText(const QByteArray& Text, float AWidth) const {
  return fPage ? fPage->MeasureText(Text, AWidth) : 0;
}

// ---------------------------------------------------------------------------
// Operators

namespace {

bool IsPathConstruction(const char* aOperator) {
  switch (aOperator[0]) {
    case 'm': case 'l': case 'c': case 'v': case 'y': case 'h': return aOperator[1] == 0;
    // The second letter tells re from the colour operator rg.
    case 'r': return aOperator[1] == 'e' && aOperator[2] == 0;
    default: return false;
  }
}

// Operators that end a path object (painting it or making it the clip).
bool EndsPath(const char* aOperator) {
  switch (aOperator[0]) {
    case 'S': case 's': case 'f': case 'F': case 'B': case 'b': case 'n': case 'W':
      return aOperator[1] == 0 || (aOperator[1] == '*' && aOperator[2] == 0);
    default: return false;
  }
}

}  // namespace

// While fHoldPathConstruction is set, path construction goes to a buffer of its own and other
// operators go straight to the page, because PDF allows no state changes between the start of a
// path and its painting. The calls m, l, w, S thus come out as w, m, l, S.
void TPdfCanvas::Op(std::initializer_list<double> aOperands, const char* aOperator) {
  TPdfWrite* w = W();
  if (!w) return;
  if (fHoldPathConstruction && IsPathConstruction(aOperator)) {
    if (!fHeldPath) {
      fHeldPathDevice = std::make_unique<QBuffer>();
      fHeldPathDevice->open(QIODevice::ReadWrite);
      fHeldPath = std::make_unique<TPdfWrite>(fDoc, fHeldPathDevice.get());
    }
    w = fHeldPath.get();
  } else if (fHeldPath && EndsPath(aOperator)) {
    // Save brings the operators still in the writer to the device before its data is read. The
    // buffer is emptied afterwards, so the n that follows a clip operator does not write the path
    // again.
    fHeldPath->Save();
    if (!fHeldPathDevice->data().isEmpty()) w->Add(fHeldPathDevice->data());
    DiscardHeldPath();
  }
  for (double v : aOperands) w->AddWithSpace(v);
  w->Add(aOperator).Add('\n');
}

// Save comes first, or operators still in the writer would turn up in the next path. Clearing a
// QBuffer's data does not move its position, so it is set back to 0 and the writer is brought in
// line with it. Buffer and writer are kept for the next path.
void TPdfCanvas::DiscardHeldPath() {
  if (!fHeldPath) return;
  fHeldPath->Save();
  fHeldPathDevice->buffer().clear();
  fHeldPathDevice->seek(0);
  fHeldPath->SyncPosition();
}

// Each GSave needs its GRestore. The font, size and spacing remembered in TPdfPage are not part of
// what q and Q save.
void TPdfCanvas::GSave() { Op({}, "q"); }
void TPdfCanvas::GRestore() { Op({}, "Q"); }

// Writes past Op, because the number of decimals is chosen by the caller.
void TPdfCanvas::ConcatToCTM(float a, float b, float c, float d, float e, float f, int Decimals) {
  TPdfWrite* w = W();
  if (!w) return;
  for (float v : {a, b, c, d, e, f}) w->AddWithSpace(double(v), Decimals);
  w->Add("cm\n");
}

void TPdfCanvas::SetFlat(int flatness) { Op({double(flatness)}, "i"); }
void TPdfCanvas::SetLineCap(TLineCapStyle linecap) { Op({double(linecap)}, "J"); }
void TPdfCanvas::SetLineJoin(TLineJoinStyle linejoin) { Op({double(linejoin)}, "j"); }

// An empty list or a first value of 0 writes an empty array, which means a solid line; {3, 2} with
// phase 0 draws three units and leaves out two.
void TPdfCanvas::SetDash(const std::vector<int>& aarray, int phase) {
  TPdfWrite* w = W();
  if (!w) return;
  w->Add('[');
  if (!aarray.empty() && aarray[0] != 0)
    for (int v : aarray) w->AddWithSpace(v);
  w->Add("] ").Add(phase).Add(" d\n");
}

void TPdfCanvas::SetLineWidth(float linewidth) { Op({linewidth}, "w"); }
void TPdfCanvas::SetMiterLimit(float miterlimit) { Op({miterlimit}, "M"); }
void TPdfCanvas::MoveTo(float x, float y) { Op({x, y}, "m"); }
void TPdfCanvas::LineTo(float x, float y) { Op({x, y}, "l"); }
void TPdfCanvas::CurveToC(float x1, float y1, float x2, float y2, float x3, float y3) {
  Op({x1, y1, x2, y2, x3, y3}, "c");
}
void TPdfCanvas::CurveToV(float x2, float y2, float x3, float y3) { Op({x2, y2, x3, y3}, "v"); }
void TPdfCanvas::CurveToY(float x1, float y1, float x3, float y3) { Op({x1, y1, x3, y3}, "y"); }
void TPdfCanvas::Rectangle(float x, float y, float width, float height) { Op({x, y, width, height}, "re"); }
void TPdfCanvas::Closepath() { Op({}, "h"); }

// Ends the current path without painting it. As n counts as the end of a path in Op, held
// construction operators are written before it; DiscardHeldPath is the way to drop them.
void TPdfCanvas::NewPath() {
  if (!W()) return;
  Op({}, "n");
  fNewPath = true;
}

void TPdfCanvas::Stroke() { Op({}, "S"); }
void TPdfCanvas::ClosePathStroke() { Op({}, "s"); }
void TPdfCanvas::Fill() { Op({}, "f"); }
void TPdfCanvas::EoFill() { Op({}, "f*"); }
void TPdfCanvas::FillStroke() { Op({}, "B"); }
void TPdfCanvas::ClosepathFillStroke() { Op({}, "b"); }
void TPdfCanvas::EofillStroke() { Op({}, "B*"); }
void TPdfCanvas::ClosepathEofillStroke() { Op({}, "b*"); }
void TPdfCanvas::Clip() { Op({}, "W"); }
void TPdfCanvas::EoClip() { Op({}, "W*"); }

// Only a change from the value in the page is written. The page's setter comes before the
// operator, as it throws on a value out of range, and then nothing has reached the stream. The
// setters for word space and leading keep the same order for the same reason.
void TPdfCanvas::SetCharSpace(float charSpace) {
  if (!W() || fPage->CharSpace() == charSpace) return;
  fPage->SetCharSpace(charSpace);
  Op({charSpace}, "Tc");
}

void TPdfCanvas::SetWordSpace(float wordSpace) {
  if (!W() || fPage->WordSpace() == wordSpace) return;
  fPage->SetWordSpace(wordSpace);
  Op({wordSpace}, "Tw");
}

void TPdfCanvas::SetHorizontalScaling(float hScaling) {
  if (!W() || fPage->HorizontalScaling() == hScaling) return;
  fPage->SetHorizontalScaling(hScaling);
  Op({fPage->HorizontalScaling()}, "Tz");
}

void TPdfCanvas::SetLeading(float leading) {
  if (!W() || fPage->Leading() == leading) return;
  fPage->SetLeading(leading);
  Op({leading}, "TL");
}

// Writes the operator only; the font must be in the page's font resources under this name, which
// SetPdfFont sees to.
void TPdfCanvas::SetFontAndSize(const QByteArray& fontshortcut, float size) {
  if (TPdfWrite* w = W()) w->Add('/').Add(fontshortcut).Add(' ').AddWithSpace(double(size)).Add("Tf\n");
}

void TPdfCanvas::SetTextRenderingMode(TTextRenderingMode mode) { Op({double(mode)}, "Tr"); }
void TPdfCanvas::SetTextRise(float rise) { Op({rise}, "Ts"); }
void TPdfCanvas::BeginText() { Op({}, "BT"); }
void TPdfCanvas::EndText() { Op({}, "ET"); }
void TPdfCanvas::MoveTextPoint(float tx, float ty) { Op({tx, ty}, "Td"); }
void TPdfCanvas::SetTextMatrix(float a, float b, float c, float d, float x, float y) { Op({a, b, c, d, x, y}, "Tm"); }
void TPdfCanvas::MoveToNextLine() { Op({}, "T*"); }

// The name must be in the page's XObject resources; the drawing methods below register it first.
void TPdfCanvas::ExecuteXObject(const QByteArray& xObject) {
  if (TPdfWrite* w = W()) w->Add('/').Add(xObject).Add(" Do\n");
}

void TPdfCanvas::SetRGBFillColor(TPdfColor Value) {
  if (TPdfWrite* w = W()) w->AddColorStr(Value).Add("rg\n");
}

void TPdfCanvas::SetRGBStrokeColor(TPdfColor Value) {
  if (TPdfWrite* w = W()) w->AddColorStr(Value).Add("RG\n");
}

// The components are percentages, while the operator takes 0 to 1: 50 becomes 0.5.
void TPdfCanvas::SetCMYKFillColor(int C, int M, int Y, int K) { Op({C / 100.0, M / 100.0, Y / 100.0, K / 100.0}, "k"); }
void TPdfCanvas::SetCMYKStrokeColor(int C, int M, int Y, int K) {
  Op({C / 100.0, M / 100.0, Y / 100.0, K / 100.0}, "K");
}

// ---------------------------------------------------------------------------
// XObjects

void TPdfCanvas::RegisterPageXObject(const QByteArray& AName) {
  // The drawing methods call this before GSave, so an exception for an unknown name or missing
  // resources leaves no open q in the stream.
  TPdfXObject* xobject = Doc()->GetXObject(AName);
  if (!xobject) throw EPdfInvalidValue(QStringLiteral("DrawXObject: unknown %s"), {QString::fromUtf8(AName)});
  TPdfDictionary* resources = Page()->PdfDictionaryByName("Resources");
  TPdfDictionary* xobjects = resources ? resources->PdfDictionaryByName("XObject") : nullptr;
  if (!xobjects) throw EPdfInvalidValue(QStringLiteral("DrawXObject: no XObject"));
  if (!xobjects->ValueByName(AName)) xobjects->AddItem(AName, xobject);
  // A form brings the fonts it uses.
  const TPdfDictionary* formResources = xobject->Attributes()->PdfDictionaryByName("Resources");
  const TPdfDictionary* formFonts = formResources ? formResources->PdfDictionaryByName("Font") : nullptr;
  // A key the page already has is left alone, so drawing the same form again adds nothing.
  if (formFonts && fPageFontList)
    for (int i = 0; i < formFonts->ItemCount(); ++i) {
      const TPdfDictionaryElement* e = formFonts->Items(i);
      if (!fPageFontList->ValueByName(e->Key())) fPageFontList->AddItem(e->Key(), formFonts->ValueByName(e->Key()));
    }
}

// An image fills the unit square, so its width and height serve as the scale, and X, Y is its
// lower left corner.
void TPdfCanvas::DrawXObject(float X, float Y, float AWidth, float AHeight, const QByteArray& AXObjectName) {
  DrawXObjectMatrix(AWidth, 0, 0, AHeight, X, Y, AXObjectName);
}

void TPdfCanvas::DrawXObjectMatrix(float a, float b, float c, float d, float e, float f,
                                   const QByteArray& AXObjectName) {
  if (!W()) return;
  RegisterPageXObject(AXObjectName);
  GSave();
  ConcatToCTM(a, b, c, d, e, f, 6);
  ExecuteXObject(AXObjectName);
  GRestore();
}

void TPdfCanvas::DrawXObjectEx(float X, float Y, float AWidth, float AHeight, float ClipX, float ClipY,
                               float ClipWidth, float ClipHeight, const QByteArray& AXObjectName) {
  if (!W()) return;
  RegisterPageXObject(AXObjectName);
  GSave();
  // The clip rectangle is given in page coordinates, so it has to be written before the matrix
  // changes them.
  Rectangle(ClipX, ClipY, ClipWidth, ClipHeight);
  Clip();
  NewPath();
  fNewPath = false;
  ConcatToCTM(AWidth, 0, 0, AHeight, X, Y, 6);
  ExecuteXObject(AXObjectName);
  GRestore();
}

// ---------------------------------------------------------------------------
// Shapes

void TPdfCanvas::Ellipse(float x, float y, float width, float height) {
  // Starts at the middle of the left side and adds four quarter curves, whose control points lie
  // kQuarter of the radius along the tangents. For 200 x 100 at 0, 0 the first curve runs from 0,
  // 50 to 100, 100 with the controls 0, 77.6 and 44.8, 100. Only the path is built; the caller
  // paints it.
  const float rx = width / 2, ry = height / 2;
  const float cx = x + rx, cy = y + ry;
  const float kx = kQuarter * rx, ky = kQuarter * ry;
  MoveTo(x, cy);
  CurveToC(x, cy + ky, cx - kx, y + height, cx, y + height);
  CurveToC(cx + kx, y + height, x + width, cy + ky, x + width, cy);
  CurveToC(x + width, cy - ky, cx + kx, y, cx, y);
  CurveToC(cx - kx, y, x, cy - ky, x, cy);
}

// cx and cy are the full width and height of the corner ellipse, hence the halves. Their signs
// must follow the directions from x1 to x2 and from y1 to y2, or the corners would lie outside the
// sides.
void TPdfCanvas::RoundRect(float x1, float y1, float x2, float y2, float cx, float cy) {
  const float rx = cx / 2, ry = cy / 2;
  const float kx = kQuarter * rx, ky = kQuarter * ry;
  MoveTo(x1 + rx, y1);
  LineTo(x2 - rx, y1);
  CurveToC(x2 - rx + kx, y1, x2, y1 + ry - ky, x2, y1 + ry);
  LineTo(x2, y2 - ry);
  CurveToC(x2, y2 - ry + ky, x2 - rx + kx, y2, x2 - rx, y2);
  LineTo(x1 + rx, y2);
  CurveToC(x1 + rx - kx, y2, x1, y2 - ry + ky, x1, y2 - ry);
  LineTo(x1, y1 + ry);
  CurveToC(x1, y1 + ry - ky, x1 + rx - kx, y1, x1 + rx, y1);
  Closepath();
}

// ---------------------------------------------------------------------------
// Marked content

void TPdfCanvas::BeginMarkedContent(TPdfOptionalContentGroup* Group) {
  // When optional content is not in use, neither this method nor EndMarkedContent writes anything.
  // A null group still opens a sequence, so that the caller's EndMarkedContent has its partner.
  TPdfWrite* w = W();
  if (!w || !Doc()->UseOptionalContent()) return;
  if (!Group) {
    w->Add("/OC BMC\n");
    return;
  }
  TPdfDictionary* resources = Page()->PdfDictionaryByName("Resources");
  if (!resources) return;
  TPdfDictionary* properties = resources->PdfDictionaryByName("Properties");
  if (!properties) {
    properties = new TPdfDictionary(fDoc->XRef());
    resources->AddItem("Properties", properties);
  }
  // The object number makes the name: group 12 becomes oc12. The same group thus gets the same
  // name each time and is entered in Properties once.
  const QByteArray name = "oc" + QByteArray::number(Group->ObjectNumber());
  if (!properties->ValueByName(name)) properties->AddItem(name, Group);
  w->Add("/OC /").Add(name).Add(" BDC\n");
}

void TPdfCanvas::EndMarkedContent() {
  TPdfWrite* w = W();
  if (w && Doc()->UseOptionalContent()) w->Add("EMC\n");
}

// ---------------------------------------------------------------------------
// Device coordinates

float TPdfCanvas::WindowToViewportX(float x) const {
  // An extent of 0 counts as 1, which avoids a division by zero. With both origins at 0, a window
  // 200 wide and a viewport 100 wide, x = 50 gives 25.
  const float ext = fWinSize.width() ? float(fWinSize.width()) : 1.0f;
  return (x - float(fWinOrg.x())) * float(fViewSize.width()) / ext + float(fViewOrg.x());
}

float TPdfCanvas::WindowToViewportY(float y) const {
  const float ext = fWinSize.height() ? float(fWinSize.height()) : 1.0f;
  return (y - float(fWinOrg.y())) * float(fViewSize.height()) / ext + float(fViewOrg.y());
}

// The steps run from window to viewport, through the world factor and offset, then the device
// scale and last the page offset. The order matters: fWorldOffsetX is scaled by fDevScaleX, while
// fOffsetXDef is added unscaled.
float TPdfCanvas::DeviceToPageX(float x) const {
  return fOffsetXDef + (fWorldOffsetX + WindowToViewportX(x) * fWorldFactorX) * fDevScaleX;
}

// Page y runs up from the bottom while device y runs down, so the result is taken from the page
// height: 842 high, with a scale of 0.75, a world factor of 1, no offsets and equal window and
// viewport, y = 100 gives 767. Without a page the document's default height is used.
float TPdfCanvas::DeviceToPageY(float y) const {
  const float height = fPage ? float(fPage->PageHeight()) : float(fDoc ? fDoc->DefaultPageHeight() : 0);
  return height - fOffsetYDef - (fWorldOffsetY + WindowToViewportY(y) * fWorldFactorY) * fDevScaleY;
}

void TPdfCanvas::MoveToDevice(float x, float y) { MoveTo(DeviceToPageX(x), DeviceToPageY(y)); }

void TPdfCanvas::LineToDevice(float x, float y) { LineTo(DeviceToPageX(x), DeviceToPageY(y)); }

void TPdfCanvas::CurveToDevice(float x1, float y1, float x2, float y2, float x3, float y3) {
  CurveToC(DeviceToPageX(x1), DeviceToPageY(y1), DeviceToPageX(x2), DeviceToPageY(y2), DeviceToPageX(x3),
           DeviceToPageY(y3));
}

TPdfRect TPdfCanvas::RectToPdfRect(const TPdfIntRect& R, bool Normalize) const {
  TPdfRect r;
  r.Left = DeviceToPageX(float(R.Left));
  // The right and bottom edges of an integer rectangle lie just outside it, so the last pixel is
  // one less: 0 to 10 covers the pixels 0 to 9.
  r.Right = DeviceToPageX(float(R.Right - 1));
  r.Top = DeviceToPageY(float(R.Top));
  r.Bottom = DeviceToPageY(float(R.Bottom - 1));
  if (Normalize) NormalizePdfRect(r);
  return r;
}

// Takes the edges as exact positions, so nothing is taken off right and bottom as in
// RectToPdfRect.
TPdfRect TPdfCanvas::DeviceRectToPdfRect(const TPdfRect& R, bool Normalize) const {
  TPdfRect r{DeviceToPageX(R.Left), DeviceToPageY(R.Top), DeviceToPageX(R.Right), DeviceToPageY(R.Bottom)};
  if (Normalize) NormalizePdfRect(r);
  return r;
}

// The change to page coordinates turns y round, so with positive factors y1 lies above y2 on the
// page; the minus sign makes the corner height point from y1 towards y2, as RoundRect needs it.
void TPdfCanvas::RoundRectDevice(float x1, float y1, float x2, float y2, float cx, float cy) {
  RoundRect(DeviceToPageX(x1), DeviceToPageY(y1), DeviceToPageX(x2), DeviceToPageY(y2), cx * fDevScaleX * fWorldFactorX,
            -cy * fDevScaleY * fWorldFactorY);
}

// ArcToBezier splits the arc into moves, lines and curves in device units, and the points are
// converted one by one here. When it returns false nothing is drawn and position keeps its value.
void TPdfCanvas::ArcDevice(int cx, int cy, int width, int height, TPdfIntPoint start, TPdfIntPoint end,
                           bool clockwise, int kind, TPdfIntPoint& position) {
  teaDrawArray elements;
  if (!ArcToBezier(cx, cy, width, height, start.x, start.y, end.x, end.y, clockwise, kind, elements)) return;
  for (const teaDrawtype& e : elements) {
    const TPdfPointF* p = e.pts;
    switch (e.res) {
      case tcaRes::caMoveto: MoveTo(DeviceToPageX(p[0].x), DeviceToPageY(p[0].y)); break;
      case tcaRes::caLine: LineTo(DeviceToPageX(p[0].x), DeviceToPageY(p[0].y)); break;
      case tcaRes::caCurve:
        CurveToC(DeviceToPageX(p[0].x), DeviceToPageY(p[0].y), DeviceToPageX(p[1].x), DeviceToPageY(p[1].y),
                 DeviceToPageX(p[2].x), DeviceToPageY(p[2].y));
        break;
      case tcaRes::caPosition:
        // The new position stays in device units, rounded to whole numbers, and is not written to
        // the stream.
        position = {int(std::nearbyint(p[0].x)), int(std::nearbyint(p[0].y))};
        break;
    }
  }
}
