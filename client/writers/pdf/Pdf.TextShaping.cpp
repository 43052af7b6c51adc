// The writer's Unicode text output: WinAnsi runs, glyph runs with the font
// fallback, and shaping of complex and right-to-left text with HarfBuzz over
// ICU's bidirectional levels and script runs.
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Pdf.Canvas.h"
#include "Pdf.Document.h"
#include "Pdf.FontTrueType.h"
#include "Pdf.Geometry.h"
#include "Pdf.Write.h"

namespace {

// Writes Unicode text and glyph ids as show operators in a page's content stream.
// AddUnicodeHexText tries the shaping path when the document asks for it, else the plain path,
// which alternates literal WinAnsi strings with hex glyph runs. Shaping cuts the text into visual
// runs and scripts and passes HarfBuzz's glyphs to AddGlyphs; runs the font cannot show return to
// the plain path. AddPlacedGlyphs takes positions from its caller instead. On the plain path
// fAddGlyphFont records whether a hex run is open and in which font, so a run must be closed
// before anything else is written.
constexpr char kPdfAMissingGlyph[] =
    "PDF/A expects font fallback to be enabled, and the required font is not available on this system";

// Gives null for a null font and for one that is not TrueType. Callers start from WinAnsiFont()
// and get the form for glyph ids with CreateUnicodeFont.
TPdfFontTrueType* TrueTypeOf(TPdfFont* aFont) {
  auto* t = dynamic_cast<TPdfFontTrueType*>(aFont);
  return t ? t->WinAnsiFont() : nullptr;
}

// Whole code points, so that a character beyond U+FFFF is looked up once and not as two
// surrogates.
std::vector<uint32_t> CodePoints(const QString& aText) {
  std::vector<uint32_t> r;
  r.reserve(size_t(aText.size()));
  for (char32_t c : aText.toUcs4()) r.push_back(c);
  return r;
}

// Scripts that need shaping (joining, reordering, conjuncts, marks).
bool IsComplexScript(UScriptCode aScript) {
  switch (aScript) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
    case USCRIPT_UNKNOWN:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN:
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_YI:
    case USCRIPT_ETHIOPIC:
    case USCRIPT_CHEROKEE:
    case USCRIPT_CANADIAN_ABORIGINAL:
      return false;
    default:
      // A script not listed above counts as complex, so an unforeseen one is shaped.
      return true;
  }
}

// A stretch of one direction and one script; start and length count UTF-16 units of the whole
// text.
struct Item {
  int32_t start, length;
  bool rtl;
  UScriptCode script;
};

// The runs of one script inside [aStart, aStart + aLength); characters of
// the common and inherited scripts join the run around them.
void SplitByScript(const UChar* aText, int32_t aStart, int32_t aLength, bool aRtl, std::vector<Item>& aOut) {
  // aOut may already hold pieces of earlier visual runs, and only those added here may be reversed
  // at the end.
  const size_t first = aOut.size();
  UScriptCode current = USCRIPT_COMMON;
  int32_t runStart = aStart;
  for (int32_t i = aStart; i < aStart + aLength;) {
    UChar32 c;
    const int32_t at = i;
    U16_NEXT(aText, i, aStart + aLength, c);
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &err);
    // Skipped characters stay in the open piece, and leading ones join the first real script:
    // "ab", a space and three Thai letters give pieces of 3 and 3 units.
    if (U_FAILURE(err) || s == USCRIPT_COMMON || s == USCRIPT_INHERITED) continue;
    if (current == USCRIPT_COMMON) {
      current = s;
    } else if (s != current) {
      aOut.push_back({runStart, at - runStart, aRtl, current});
      runStart = at;
      current = s;
    }
  }
  // Text of common characters alone ends up here as a single piece with the common script.
  if (aStart + aLength > runStart) aOut.push_back({runStart, aStart + aLength - runStart, aRtl, current});
  // A right-to-left run shows its pieces from right to left.
  if (aRtl) std::reverse(aOut.begin() + long(first), aOut.end());
}

// The font's own glyph class is asked first; if it does not say mark, the Unicode category of the
// cluster's first character decides.
bool IsDiacritic(hb_face_t* aFace, hb_codepoint_t aGlyph, uint32_t aFirstChar) {
  if (hb_ot_layout_get_glyph_class(aFace, aGlyph) == HB_OT_LAYOUT_GLYPH_CLASS_MARK) return true;
  const int8_t type = u_charType(UChar32(aFirstChar));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

}  // namespace

// The quote operator moves to the next line and then shows the string, while Tj only shows it.
// Clearing the caller's flag makes the move happen once, however many strings the text is split
// into.
void TPdfWrite::Terminator(bool& NextLine) {
  Add(NextLine ? " '\n" : " Tj\n");
  NextLine = false;
}

void TPdfWrite::AddToUnicodeHexText(const QByteArray& Text, bool NextLine, TPdfCanvas* Canvas) {
  AddUnicodeHexText(fDoc ? fDoc->Engine().ToUnicode(Text) : WinAnsiToUnicode(Text), NextLine, Canvas);
}

void TPdfWrite::AddUnicodeHexText(const QString& Text, bool NextLine, TPdfCanvas* Canvas) {
  if (Text.isEmpty() || !Canvas || !Canvas->PageOrNull()) return;
  TPdfFontTrueType* font = TrueTypeOf(Canvas->Page()->Font());
  if (font && Canvas->Doc()->UseUniscribe() && AddUnicodeHexTextUniscribe(Text, font, NextLine, Canvas)) return;
  AddUnicodeHexTextNoUniscribe(CodePoints(Text), font, NextLine, Canvas);
}

void TPdfWrite::AddUnicodeHexTextNoUniscribe(const std::vector<uint32_t>& Text, TPdfFontTrueType* Font, bool NextLine,
                                             TPdfCanvas* Canvas) {
  const bool symbol = Font && Font->IsSymbolFont();
  // A positive code goes into a literal string; zero or less sends the character to the glyph
  // path. Without a TrueType font there are no glyphs to look up, so a character with no WinAnsi
  // code becomes a question mark.
  auto code = [&](uint32_t c) {
    const int b = c == 0 ? -1 : WinAnsiCodeOf(c);
    return b < 0 && !Font ? int('?') : b;
  };
  TPdfFont* usage = Font ? Font : Canvas->Page()->Font();
  const float size = Canvas->Page()->FontSize();
  size_t i = 0;
  while (i < Text.size()) {
    if (!symbol && code(Text[i]) > 0) {
      // A glyph run before this one may have left the Unicode form or the fallback font selected,
      // in which these bytes would mean something else.
      if (Font && Canvas->Page()->Font() != Font) Canvas->SetPdfFont(Font, size);
      Add('(');
      for (; i < Text.size() && code(Text[i]) > 0; ++i) {
        const uint8_t b = uint8_t(code(Text[i]));
        if (usage) usage->AddUsedWinAnsiChar(b);
        // Parentheses and the backslash have a meaning of their own in a PDF literal string and
        // must be escaped.
        if (b == '(' || b == ')' || b == '\\') Add('\\');
        // A no-break space is written as a plain space, although it was recorded as used under its
        // own code.
        Add(b == 160 ? ' ' : char(b));
      }
      Add(')');
      Terminator(NextLine);
    } else {
      // The body runs before the test because a symbol font brings characters here that do have a
      // WinAnsi code; testing first would leave i unmoved and the outer loop would not end. Null
      // characters are passed over.
      do {
        if (Text[i]) AddUnicodeGlyph(Text[i], Canvas, Font, NextLine);
        ++i;
      } while (i < Text.size() && code(Text[i]) <= 0);
      CloseGlyphRun(NextLine);
    }
  }
}

void TPdfWrite::AddUnicodeGlyph(uint32_t aChar, TPdfCanvas* Canvas, TPdfFontTrueType* Font, bool& NextLine) {
  if (!Font) return;
  TPdfDocument* doc = Canvas->Doc();
  // Glyph 0 is the missing glyph. With a fallback configured it leads to the other font; without
  // one it is written as it is, or raises the exception when the document is PDF/A.
  uint16_t glyph = Font->UsedWide(Font->FindOrAddUsedWideChar(aChar)).Glyph;
  const int fallbackIndex = doc->UseFontFallBack() ? doc->FontFallBackIndex() : -1;
  if (doc->PdfA() != TPdfALevel::pdfaNone && glyph == 0 && fallbackIndex < 0)
    throw EPdfInvalidOperation(QString::fromLatin1(kPdfAMissingGlyph));
  const TGlyphRun wanted = glyph != 0 || fallbackIndex < 0 ? TGlyphRun::Primary : TGlyphRun::Fallback;
  // A run of the other font ends before this glyph.
  if (fAddGlyphFont != TGlyphRun::None && fAddGlyphFont != wanted) CloseGlyphRun(NextLine);
  TPdfFontTrueType* inUse = Font;
  if (wanted == TGlyphRun::Fallback) {
    TPdfFontTrueType* fallback =
        TrueTypeOf(Canvas->SetFont(QString(), Canvas->Page()->FontSize(), Font->Style(), -1, fallbackIndex));
    // If the fallback cannot be had as a TrueType font, the primary font's glyph 0 is written.
    if (fallback) {
      inUse = fallback;
      glyph = fallback->UsedWide(fallback->FindOrAddUsedWideChar(aChar)).Glyph;
    }
  }
  // Read after the other font's run may have been closed and before the field is set, so it tells
  // whether this glyph must open a new hex string.
  const bool open = fAddGlyphFont == TGlyphRun::None;
  fAddGlyphFont = wanted;
  // Selected before the run opens; an open run is already in this font.
  Canvas->SetPdfFont(inUse->CreateUnicodeFont(), Canvas->Page()->FontSize());
  if (open) Add('<');
  AddHex4(glyph);
}

// Does nothing when no run is open, so callers need not check first.
void TPdfWrite::CloseGlyphRun(bool& NextLine) {
  if (fAddGlyphFont == TGlyphRun::None) return;
  Add('>');
  Terminator(NextLine);
  fAddGlyphFont = TGlyphRun::None;
}

namespace {

// The text of a cluster from aStart to aEnd; a right-to-left cluster of
// several characters is kept in the order it is shown.
QString ClusterText(const QString& aText, uint32_t aStart, uint32_t aEnd, bool aRightToLeft) {
  // The maximum keeps the unsigned difference from wrapping to a huge length when the end lies
  // before the start; the text is then empty.
  QString text = aText.mid(qsizetype(aStart), qsizetype(std::max(aStart, aEnd) - aStart));
  if (aRightToLeft && text.size() > 1) {
    // Reversed by code points, since reversing UTF-16 units would break surrogate pairs.
    QList<uint> codes = text.toUcs4();
    std::reverse(codes.begin(), codes.end());
    text = QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
  }
  return text;
}

}  // namespace

// Glyphs come in display order, so their starts may fall as well as rise; a cluster therefore ends
// at the next larger start in a sorted copy, or at aEnd. Starts 4, 2, 2, 0 with aEnd 6 give three
// clusters covering 4 to 6, 2 to 4 and 0 to 2, the middle one with two glyphs.
std::vector<TPdfGlyphCluster> PdfGlyphClusters(const uint32_t* aStarts, int aCount, const QString& aText,
                                               uint32_t aEnd, bool aRightToLeft) {
  std::vector<TPdfGlyphCluster> clusters;
  if (aCount <= 0) return clusters;
  std::vector<uint32_t> starts(aStarts, aStarts + aCount);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  for (int g = 0; g < aCount; ++g) {
    const uint32_t start = aStarts[g];
    if (!clusters.empty() && aStarts[g - 1] == start) {
      ++clusters.back().GlyphCount;
      continue;
    }
    const auto next = std::upper_bound(starts.begin(), starts.end(), start);
    clusters.push_back({g, 1, ClusterText(aText, start, next == starts.end() ? aEnd : *next, aRightToLeft)});
  }
  return clusters;
}

// Finds the text for a single glyph by scanning the starts, without building the cluster list.
// Later glyphs of a cluster get an empty text, so that it is credited only to the first.
QString PdfClusterText(const TPdfGlyphStarts& aRun, int aCount, int aGlyph) {
  if (!aRun.Starts || !aRun.Text || aGlyph < 0 || aGlyph >= aCount) return {};
  const uint32_t start = aRun.Starts[aGlyph];
  if (aGlyph > 0 && aRun.Starts[aGlyph - 1] == start) return {};
  uint32_t end = aRun.End;
  for (int i = 0; i < aCount; ++i)
    if (aRun.Starts[i] > start && aRun.Starts[i] < end) end = aRun.Starts[i];
  return ClusterText(*aRun.Text, start, end, aRun.RightToLeft);
}

// The pointers lead into AClusters, which must outlive the result. Glyphs that do not begin a
// cluster stay null, and without clusters the result is empty.
std::vector<const QString*> TPdfWrite::ClusterTexts(int GlyphsCount, const std::vector<TPdfGlyphCluster>* AClusters) {
  std::vector<const QString*> texts;
  if (AClusters) {
    texts.assign(size_t(GlyphsCount), nullptr);
    for (const TPdfGlyphCluster& c : *AClusters)
      if (c.GlyphStart >= 0 && c.GlyphStart < GlyphsCount && c.GlyphCount > 0) texts[size_t(c.GlyphStart)] = &c.Text;
  }
  return texts;
}

void TPdfWrite::AddGlyphs(const uint16_t* Glyphs, int GlyphsCount, TPdfCanvas* Canvas, const uint16_t* AVisAttrs,
                          const std::vector<TPdfGlyphCluster>* AClusters) {
  if (!Glyphs || GlyphsCount <= 0 || !Canvas || !Canvas->PageOrNull()) return;
  TPdfFontTrueType* font = TrueTypeOf(Canvas->Page()->Font());
  if (!font) return;
  Canvas->SetPdfFont(font->CreateUnicodeFont(), Canvas->Page()->FontSize());
  const std::vector<const QString*> texts = ClusterTexts(GlyphsCount, AClusters);
  bool written = false;
  for (int i = 0; i < GlyphsCount; ++i) {
    // Skips glyphs flagged as zero-width but not as diacritics; combining marks have no advance
    // either, yet must be drawn.
    if (AVisAttrs && (AVisAttrs[i] & (kPdfVisAttrDiacritic | kPdfVisAttrZeroWidth)) == kPdfVisAttrZeroWidth) continue;
    const QString* text = texts.empty() ? nullptr : texts[size_t(i)];
    const uint16_t g = font->FindUsedGlyph(Glyphs[i], text ? *text : QString());
    // The string is opened only once a glyph remains, so a run of nothing but skipped glyphs
    // writes no operator.
    if (!written) Add('<');
    written = true;
    AddHex4(g);
  }
  if (written) Add("> Tj\n");
}

// AX holds each glyph's x from the start of the text, and ARise its height above the baseline,
// null when all lie on it. Glyphs collect in one TJ array until the rise changes, and a number is
// written only where the natural advances miss the wanted position.
void TPdfWrite::AddPlacedGlyphs(const uint16_t* Glyphs, int GlyphsCount, const float* AX, const float* ARise,
                                TPdfCanvas* Canvas, const TPdfGlyphStarts* AClusters) {
  if (!Glyphs || !AX || GlyphsCount <= 0 || !Canvas || !Canvas->PageOrNull()) return;
  TPdfFontTrueType* font = TrueTypeOf(Canvas->Page()->Font());
  if (!font) return;
  const float size = Canvas->Page()->FontSize();
  Canvas->SetPdfFont(font->CreateUnicodeFont(), size);
  // Where the pen of the text stands, in text space units from the start,
  // as a reader computes it from the written advances and adjustments.
  double pen = 0;
  float rise = 0;
  bool array = false, hex = false;
  auto close = [&] {
    if (hex) Add('>');
    if (array) Add("] TJ\n");
    array = hex = false;
  };
  for (int i = 0; i < GlyphsCount; ++i) {
    // A cluster's text matters only the first time its glyph is written.
    const uint16_t g = font->GlyphUsed(Glyphs[i]) || !AClusters
                           ? font->FindUsedGlyph(Glyphs[i])
                           : font->FindUsedGlyph(Glyphs[i], PdfClusterText(*AClusters, GlyphsCount, i));
    const float r = ARise ? ARise[i] : 0;
    // Setting the rise is an operator of its own and cannot stand inside a TJ array, so the array
    // is closed first. The pen value carries on, because showing text has already moved the
    // reader's position.
    if (r != rise) {
      close();
      Canvas->SetTextRise(r);
      rise = r;
    }
    if (!array) Add('[');
    array = true;
    // An adjustment moves the pen back by thousandths of the font size.
    const double want = size > 0 ? (pen - double(AX[i])) * 1000.0 / size : 0;
    // At size 10 with the pen at 6 and the glyph wanted at 6.5, the adjustment is -50. A position
    // that is not finite gives none, and the limits keep the rounding within 64 bits.
    const int64_t adjust = std::isfinite(want) ? int64_t(std::llround(std::clamp(want, -1e9, 1e9))) : 0;
    if (adjust != 0) {
      if (hex) Add('>');
      hex = false;
      Add(adjust).Add(' ');
      // The pen follows the rounded number and not the wanted position, so rounding errors do not
      // add up: the next glyph corrects them.
      pen -= double(adjust) * size / 1000.0;
    }
    if (!hex) Add('<');
    hex = true;
    AddHex4(g);
    pen += double(font->GlyphAdvance(g)) * size / 1000.0;
  }
  close();
  // Text rise outlasts the text object and would otherwise shift whatever is written next.
  if (rise != 0) Canvas->SetTextRise(0);
}

// Each false return comes before the first write, so the caller can still use the plain path with
// the line move pending.
bool TPdfWrite::AddUnicodeHexTextUniscribe(const QString& Text, TPdfFontTrueType* Font, bool NextLine,
                                           TPdfCanvas* Canvas) {
  const auto* text = reinterpret_cast<const UChar*>(Text.utf16());
  const int32_t length = int32_t(Text.size());
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_openSized(length, 0, &err), ubidi_close);
  if (U_FAILURE(err)) return false;
  // Level 1 makes the paragraph right-to-left, 0 left-to-right. ICU keeps the text pointer, so
  // Text must stay unchanged while bidi is in use.
  ubidi_setPara(bidi.get(), text, length, Canvas->RightToLeftText() ? 1 : 0, nullptr, &err);
  if (U_FAILURE(err)) return false;
  const int32_t runs = ubidi_countRuns(bidi.get(), &err);
  if (U_FAILURE(err)) return false;
  std::vector<Item> items;
  // Visual runs are numbered from left to right, so writing the items in this order puts each one
  // in its place on the line.
  for (int32_t r = 0; r < runs; ++r) {
    int32_t start = 0, runLength = 0;
    const UBiDiDirection dir = ubidi_getVisualRun(bidi.get(), r, &start, &runLength);
    SplitByScript(text, start, runLength, dir == UBIDI_RTL, items);
  }
  // Plain left-to-right text is left to the writer without shaping.
  bool needed = false;
  // A single right-to-left or complex item sends the whole text through the shaper.
  for (const Item& it : items) needed = needed || it.rtl || IsComplexScript(it.script);
  if (!needed) return false;
  hb_font_t* hbFont = Font->Face()->HarfBuzzFont();
  if (!hbFont) return false;
  hb_face_t* hbFace = hb_font_get_face(hbFont);

  // Written here once, because AddGlyphs ends its strings with Tj and never moves the line.
  if (NextLine) Canvas->MoveToNextLine();
  std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(), hb_buffer_destroy);
  for (const Item& it : items) {
    if (it.length <= 0) continue;
    hb_buffer_clear_contents(buffer.get());
    // The whole text is passed with the item as a range, so letters join correctly across item
    // borders and the cluster values index the whole text.
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text), length, unsigned(it.start),
                        it.length);
    hb_buffer_set_direction(buffer.get(), it.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer.get(), hb_script_from_string(uscript_getShortName(it.script), -1));
    // Fills in only what is still unset, such as the language; the direction and script given
    // above stay.
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(hbFont, buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
    bool anyGlyph = false;
    for (unsigned g = 0; g < count; ++g) anyGlyph = anyGlyph || info[g].codepoint != 0;
    if (count == 0 || !anyGlyph) {
      // The font cannot show this run: its characters go out one by one,
      // through the font fallback.
      bool noNextLine = false;
      AddUnicodeHexTextNoUniscribe(CodePoints(Text.mid(it.start, it.length)), Font, noNextLine, Canvas);
      continue;
    }
    // Clusters: each begins at a character index; its text runs to the
    // next cluster's start.
    std::vector<uint32_t> starts(count);
    for (unsigned g = 0; g < count; ++g) starts[g] = info[g].cluster;
    // The item's end closes the cluster with the highest start, so its text cannot reach into the
    // next item.
    const std::vector<TPdfGlyphCluster> clusters =
        PdfGlyphClusters(starts.data(), int(count), Text, uint32_t(it.start + it.length), it.rtl);
    std::vector<uint16_t> glyphs(count), attrs(count);
    for (unsigned g = 0; g < count; ++g) {
      glyphs[g] = uint16_t(info[g].codepoint);
      const uint32_t start = info[g].cluster;
      uint16_t a = 0;
      // The flags let AddGlyphs drop invisible glyphs, such as those of joiners, and keep marks.
      // Two UTF-16 units are enough to read the cluster's first code point, even a surrogate pair.
      if (pos[g].x_advance == 0) {
        a |= kPdfVisAttrZeroWidth;
        if (IsDiacritic(hbFace, info[g].codepoint, Text.mid(qsizetype(start), 2).toUcs4().value(0)))
          a |= kPdfVisAttrDiacritic;
      }
      attrs[g] = a;
    }
    AddGlyphs(glyphs.data(), int(count), Canvas, attrs.data(), &clusters);
  }
  return true;
}
