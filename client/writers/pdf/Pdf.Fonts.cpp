/*
 * Matches family names to the PDF standard fonts, looks up their metrics, and builds the
 * dictionaries and width tables of Type1 fonts. StandardFontName yields names that
 * StandardFontMetrics can look up, and a null metric row makes TPdfFontType1 a fixed-width font.
 * That constructor fills the dictionary first and derives the width table from it, which
 * GetAnsiCharWidth then reads.
 */
#include "Pdf.Fonts.h"

#include "Pdf.StandardFontMetrics.h"
#include "Pdf.Write.h"

namespace {

constexpr int kFixedStandardWidth = 600;

const char* const kCourierNames[4] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
const char* const kTimesNames[4] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
const char* const kHelveticaNames[4] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};

// Bold adds 1 and italic adds 2, matching the order of the name tables above, so bold italic gives
// 3. Underline and strikeout do not affect the index.
int StyleIndex(TPdfFontStyles aStyle) {
  return (aStyle.testFlag(pfsBold) ? 1 : 0) + (aStyle.testFlag(pfsItalic) ? 2 : 0);
}

}  // namespace

QByteArray StandardFontName(const QString& aFamily, TPdfFontStyles aStyle) {
  const int i = StyleIndex(aStyle);
  auto is = [&](const char* a) { return aFamily.compare(QLatin1String(a), Qt::CaseInsensitive) == 0; };
  if (is("Times") || is("Times New Roman")) return kTimesNames[i];
  if (is("Helvetica") || is("Arial")) return kHelveticaNames[i];
  if (is("Courier") || is("Courier New")) return kCourierNames[i];
  return {};
}

const int16_t* StandardFontMetrics(const QByteArray& aName, bool* aKnown) {
  if (aKnown) *aKnown = true;
  for (int i = 0; i < kStandardFontMetricRows; ++i)
    if (aName == kStandardFontMetricNames[i]) return kStandardFontMetrics[i];
  for (const char* courier : kCourierNames)
    if (aName == courier) return nullptr;
  if (aKnown) *aKnown = false;
  return nullptr;
}

// ---------------------------------------------------------------------------

TPdfFont::TPdfFont(TPdfXref* AXref, const QByteArray& AName) : fName(AName) {
  auto* dict = new TPdfDictionary(AXref);
  // Without an xref the dictionary is still created, but stays unregistered.
  if (AXref) AXref->AddObject(dict);
  SetData(dict);
}

TPdfFont::~TPdfFont() = default;

int TPdfFont::GetAnsiCharWidth(const QByteArray&, int) const { return 0; }

void TPdfFont::AddUsedWinAnsiChar(uint8_t aChar) {
  if (fWinAnsiUsed.size() < 256) fWinAnsiUsed.resize(256);
  fWinAnsiUsed[aChar] = true;
}

int TPdfFontWinAnsi::GetAnsiCharWidth(const QByteArray& AText, int APos) const {
  if (APos < 1 || APos > AText.size()) return int(fDefaultWidth);
  const uint8_t b = uint8_t(AText[APos - 1]);
  // The table starts at code 32, so byte 65 reads slot 33. Control codes have no slot and must
  // leave before the subtraction.
  if (b < 32 || !fWinAnsiWidth) return int(fDefaultWidth);
  return (*fWinAnsiWidth)[b - 32];
}

TPdfFontType1::TPdfFontType1(TPdfXref* AXref, const QByteArray& AName, const int16_t* WidthArray)
    : TPdfFontWinAnsi(AXref, AName) {
  fData->AddItem("Type", "Font");
  fData->AddItem("Subtype", "Type1");
  fData->AddItem("Encoding", "WinAnsiEncoding");
  fData->AddItem("FirstChar", 32);
  fData->AddItem("LastChar", 255);
  fData->AddItem("BaseFont", AName);
  fFirstChar = 32;
  fLastChar = 255;
  if (WidthArray) {
    fAscent = WidthArray[0];
    fDescent = WidthArray[1];
    auto* widths = new TPdfArray(AXref);
    // Ascent and descent take the first two values, hence the offset: i = 33 stores
    // WidthArray[35], the width of code 65.
    for (int i = 0; i < 224; ++i) widths->AddItem(new TPdfNumber(WidthArray[i + 2]));
    // Kept for the look-up below; readers know the standard metrics.
    fData->AddItem("Widths", widths, true);
  } else {
    fDefaultWidth = kFixedStandardWidth;
    fAscent = 833;
    fDescent = -300;
  }
  fWinAnsiWidth = std::make_unique<TPdfWinAnsiWidth>();
  const TPdfNumber* missing = fData->PdfNumberByName("MissingWidth");
  // Fills every slot with a fallback first. Without a WidthArray there is no Widths item to read
  // below, so all 224 slots keep 600.
  fWinAnsiWidth->fill(uint16_t(missing ? missing->Value() : fDefaultWidth));
  if (const TPdfArray* widths = fData->PdfArrayByName("Widths")) {
    const TPdfNumber* first = fData->PdfNumberByName("FirstChar");
    const int firstChar = first ? int(first->Value()) : 0;
    for (int i = 0; i < widths->ItemCount(); ++i) {
      const int code = firstChar + i;
      const auto* w = dynamic_cast<const TPdfNumber*>(widths->Items(i));
      // The range check keeps the index inside the table: code 255 lands in slot 223, the last
      // one.
      if (code >= 32 && code <= 255 && w) (*fWinAnsiWidth)[code - 32] = uint16_t(w->Value());
    }
  }
}
