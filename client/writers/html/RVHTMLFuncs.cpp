/*
 * Turns text, colours, sizes, fonts and background settings into the byte strings that HTML and
 * CSS output is made of. Ordinary text goes through one escaper, EscapeTextRun, which collects its
 * output in a small buffer and applies BlankRule to runs of blanks. Text in a symbol font is first
 * narrowed to one-byte codes and then mapped to Unicode or entities. The CSS helpers build on each
 * other: lengths and percentages end in FloatToCSS, and colours mostly end in HexRGB. The
 * functions keep no state between calls, apart from one switch that decides whether system colours
 * are written as CSS keywords.
 */
#include "RVHTMLFuncs.h"

#include "RVHTMLSavingData.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Utils.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


// ------------------------------------------------------------------ code pages

namespace {

// Encodes one code point as one to four UTF-8 bytes. For example, U+20AC takes the three-byte
// branch and gives E2 82 AC. Neither surrogates nor the upper limit are checked, so the caller has
// to pass a real code point.
void AppendUtf8(QByteArray& aOut, char32_t c) {
  if (c < 0x80) {
    aOut += char(c);
  } else if (c < 0x800) {
    aOut += char(0xC0 | (c >> 6));
    aOut += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    aOut += char(0xE0 | (c >> 12));
    aOut += char(0x80 | ((c >> 6) & 0x3F));
    aOut += char(0x80 | (c & 0x3F));
  } else {
    aOut += char(0xF0 | (c >> 18));
    aOut += char(0x80 | ((c >> 12) & 0x3F));
    aOut += char(0x80 | ((c >> 6) & 0x3F));
    aOut += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

// aCodePage matters only when aUTF8 is false.
QByteArray RVToOutput(const QString& aText, bool aUTF8, int aCodePage) {
  return aUTF8 ? aText.toUtf8() : RVUnicodeToCodePage(aText, aCodePage);
}

// ------------------------------------------------------------------ text runs

namespace {

// The blank rule shared by both converters: a run of blanks alternates plain
// blank and "&nbsp;", starting with "&nbsp;" at a line start; a final blank
// before a line end or a following blank is "&nbsp;".
struct BlankRule {
  // When false, Nbsp answers false for each blank, so runs of blanks are written as they are.
  bool Preserve;
  // The last blank of the text must not be plain, because a line end or another blank follows it.
  bool SpecialEnd;
  // True when the next blank has to be "&nbsp;": at a line start, or right after a plain blank.
  // Whoever writes a character other than a blank must reset it, or the next single blank would be
  // taken for a repeated one.
  bool Flag;
  // True when the blank at aLast (last character) is written as &nbsp;.
  bool Nbsp(bool aLast) {
    // Three blanks at a line start come out as "&nbsp;", blank, "&nbsp;": the flag starts true, is
    // cleared by the first, set by the second and read again by the third.
    if (Preserve && (Flag || (SpecialEnd && aLast))) {
      Flag = false;
      return true;
    }
    Flag = true;
    return false;
  }
};

}  // namespace

namespace {

// Bytes appended through a small buffer: a text run is written character by
// character, and one append per character costs more than the escaping.
class TChunkedOut {
 public:
  // Keeps a reference, so the target must outlive this object. The target lacks the latest bytes
  // until Flush or the destructor runs, and should not be read or appended to directly before
  // that.
  explicit TChunkedOut(QByteArray& anOut) : FOut(anOut) {}
  ~TChunkedOut() { Flush(); }
  // Copying is ruled out because both copies would flush the same pending bytes into the one
  // target.
  TChunkedOut(const TChunkedOut&) = delete;
  TChunkedOut& operator=(const TChunkedOut&) = delete;
  void Put(char c) {
    if (FUsed == kSize) Flush();
    FBuf[FUsed++] = c;
  }
  // For string literals: N counts the terminating zero, so N - 1 bytes are copied. "&nbsp;" has N
  // = 7 and adds 6 bytes. The text must fit into an empty buffer, since a single flush is all the
  // room that is made.
  template <qsizetype N>
  void Put(const char (&aText)[N]) {
    if (FUsed > kSize - (N - 1)) Flush();
    std::memcpy(FBuf + FUsed, aText, N - 1);
    FUsed += N - 1;
  }
  void Put(const QByteArray& aBytes) {
    // The pending bytes go out first to keep the order; the array then bypasses the buffer, so its
    // length does not matter.
    Flush();
    FOut += aBytes;
  }
  // ASCII characters, one byte each.
  void PutAscii(const char16_t* aText, qsizetype aCount) {
    while (aCount > 0) {
      if (FUsed == kSize) Flush();
      // Takes only what still fits; a run longer than the free room is written in several rounds
      // with a flush between them.
      const qsizetype n = std::min(aCount, kSize - FUsed);
      char* const to = FBuf + FUsed;
      qsizetype k = 0;
#if defined(__SSE2__)
      // Eight characters at a time: each fits a byte, so packing them keeps them.
      for (; k + 8 <= n; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aText + k));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + k), _mm_packus_epi16(v, v));
      }
#endif
      for (; k < n; ++k) to[k] = char(aText[k]);
      FUsed += n;
      aText += n;
      aCount -= n;
    }
  }
  // Writes one code point either as UTF-8 or as a decimal reference: U+20AC becomes E2 82 AC or
  // "&#8364;". The reference form is pure ASCII, so it reads the same in any ASCII-based code
  // page.
  void PutCode(char32_t c, bool aUTF8) {
    if (!aUTF8) {
      Put("&#");
      Put(QByteArray::number(uint(c)));
      Put(';');
    } else if (c < 0x80) {
      Put(char(c));
    } else if (c < 0x800) {
      Put(char(0xC0 | (c >> 6)));
      Put(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      Put(char(0xE0 | (c >> 12)));
      Put(char(0x80 | ((c >> 6) & 0x3F)));
      Put(char(0x80 | (c & 0x3F)));
    } else {
      Put(char(0xF0 | (c >> 18)));
      Put(char(0x80 | ((c >> 12) & 0x3F)));
      Put(char(0x80 | ((c >> 6) & 0x3F)));
      Put(char(0x80 | (c & 0x3F)));
    }
  }
  void Flush() {
    if (!FUsed) return;
    // Copied in place: QByteArray's append goes through its general insert,
    // which costs more than a short run's escaping.
    const qsizetype at = FOut.size();
    FOut.resize(at + FUsed);
    std::memcpy(FOut.data() + at, FBuf, size_t(FUsed));
    FUsed = 0;
  }

 private:
  // Signed like FUsed, so the room left can be computed without mixing signed and unsigned values.
  static constexpr qsizetype kSize = 2048;
  QByteArray& FOut;
  char FBuf[kSize];
  qsizetype FUsed = 0;
};

// The one text-run escaper: the UTF-8 and the 7-bit output differ only in
// how a character beyond ASCII is written (UTF-8 bytes or "&#N;"), in control
// characters (kept in UTF-8, "?" in 7-bit output) and in what HTML code keeps.
// A broken surrogate is U+FFFD in both: it has no code point of its own.
// The text is appended to anOut.
void EscapeTextRun(QByteArray& anOut, const QString& aText, bool aHTMLCode, bool aNextItemFromSpace,
                   bool aFromNewLine, bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes, bool aUTF8) {
  // Its destructor delivers the last bytes to anOut when this function returns, which is why the
  // overload below can return its array right after the call.
  TChunkedOut out(anOut);
  // HTML code in UTF-8 is the text itself; only what cannot be encoded changes.
  const bool raw = aHTMLCode && aUTF8;
  // A following blank and a line end have the same effect on the last blank, so they are merged
  // into one flag.
  BlankRule blanks{aPreserveBlanks, aNextItemFromSpace || aLineEnd, aFromNewLine};
  const char16_t* p = reinterpret_cast<const char16_t*>(aText.utf16());
  const qsizetype n = aText.size();
  // Printable ASCII that no rule touches: written as it is. "&<>\"'" too in
  // HTML code, the quotes too when they are not escaped. One table per
  // combination of the two settings, made once.
  static const auto kAsIs = [] {
    // The index is built from two bits: 2 for HTML code, 1 for escaped quotes. Ordinary text with
    // escaped quotes uses table 1. The blank and 0x7F are false in all four tables: the blank
    // needs the blank rule, and 0x7F takes the slow path to the end of the loop.
    std::array<std::array<bool, 128>, 4> t{};
    for (int k = 0; k < 4; ++k) {
      const bool htmlCode = k & 2, escapeQuotes = k & 1;
      for (int c = 0x21; c < 0x7F; ++c)
        t[size_t(k)][size_t(c)] = htmlCode || (c != '&' && c != '<' && c != '>' &&
                                               (!escapeQuotes || (c != '"' && c != '\'')));
    }
    return t;
  }();
  const std::array<bool, 128>& asIsTable = kAsIs[size_t((aHTMLCode ? 2 : 0) | (aEscapeQuotes ? 1 : 0))];
  // The range test comes first because the table has only 128 entries.
  const auto asIs = [&asIsTable](char16_t c) { return c < 0x80 && asIsTable[c]; };
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (!raw && asIs(c)) {
      // A run of such characters, with the single blanks between them: a
      // blank after one of them that is not the last character is a plain
      // blank (the blank rule writes "&nbsp;" only for a blank after a blank,
      // at a line start or at the end).
      qsizetype k = i + 1;
#if defined(__SSE2__)
      // Eight characters at a time while each of them continues the run (as
      // the loop below decides one by one); the blocks stay clear of the last
      // character, whose blank is special.
      for (; k + 8 < n; k += 8) {
        // Reading p[k - 1] below is valid because k starts at i + 1. The loop condition k + 8 < n
        // keeps the load inside the text and leaves at least one character after the block.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        // Signed: characters from U+8000 on are negative and so not plain.
        __m128i plain = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x20)), _mm_cmplt_epi16(v, _mm_set1_epi16(0x7F)));
        if (!aHTMLCode) {
          plain = _mm_andnot_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('&')), plain);
          plain = _mm_andnot_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('<')), plain);
          plain = _mm_andnot_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('>')), plain);
          if (aEscapeQuotes) {
            plain = _mm_andnot_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')), plain);
            plain = _mm_andnot_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\'')), plain);
          }
        }
        const __m128i blank = _mm_set1_epi16(' ');
        // Each character's predecessor: the block moved up by one, p[k - 1] first.
        const __m128i before = _mm_insert_epi16(_mm_slli_si128(v, 2), p[k - 1], 0);
        // A blank whose predecessor is not a blank. The second of two blanks fails here, ends the
        // block loop and is left to the blank rule.
        const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi16(before, blank), _mm_cmpeq_epi16(v, blank));
        // If even one of the eight characters does not qualify, the whole block is left to the
        // loop below, which finds the exact end of the run.
        if (_mm_movemask_epi8(_mm_or_si128(plain, lone)) != 0xFFFF) break;
      }
#endif
      while (k < n && (asIs(p[k]) || (p[k] == ' ' && p[k - 1] != ' ' && k < n - 1))) ++k;
      // The run holds only printable ASCII and blanks, as PutAscii requires.
      out.PutAscii(p + i, k - i);
      // Brings the blank rule up to date, since the run was written without asking it. For "a"
      // followed by three blanks and "c", the run ends after the first blank, the flag becomes
      // true, and the other two are written as "&nbsp;" and a plain blank.
      blanks.Flag = p[k - 1] == ' ';
      // The loop's own increment then moves on to the first character after the run.
      i = k - 1;
      continue;
    }
    // Surrogates are handled before the raw branch, so HTML code in UTF-8 gets pairs combined and
    // broken halves replaced too.
    if (c >= 0xD800 && c < 0xE000) {
      blanks.Flag = false;
      if (c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four UTF-8
        // bytes or as "&#128512;". The low half is then skipped.
        out.PutCode(0x10000 + ((char32_t(c) - 0xD800) << 10) + (p[i + 1] - 0xDC00), aUTF8);
        ++i;
      } else {
        out.PutCode(0xFFFD, aUTF8);
      }
      continue;
    }
    // Nothing is escaped and the blank rule is not used; control characters also pass unchanged.
    if (raw) {
      if (c < 0x80) out.Put(char(c));
      else out.PutCode(c, aUTF8);
      continue;
    }
    // This covers tabs and line breaks too: in 7-bit output they turn into "?", so a caller who
    // wants them as markup has to split the text beforehand.
    if (c < 0x20) {
      blanks.Flag = false;
      out.Put(aUTF8 ? char(c) : '?');
      continue;
    }
    if (c == ' ') {
      // In HTML code blanks stay plain, because "&nbsp;" would change the markup itself.
      if (!aHTMLCode && blanks.Nbsp(i == n - 1)) out.Put("&nbsp;");
      else out.Put(' ');
      continue;
    }
    blanks.Flag = false;
    if (aHTMLCode && (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')) {
      out.Put(char(c));
      continue;
    }
    switch (c) {
      case '&': out.Put("&amp;"); continue;
      case '<': out.Put("&lt;"); continue;
      case '>': out.Put("&gt;"); continue;
      case 0xA0:
        if (aHTMLCode) out.Put(RVUnicodeToCodePage(QString(QChar(0xA0)), 0));
        else out.Put("&nbsp;");
        continue;
      case '"':
        if (aEscapeQuotes) {
          out.Put("&quot;");
          continue;
        }
        // An unescaped quote leaves the switch and is written as plain ASCII below.
        break;
      case '\'':
        if (aEscapeQuotes) {
          out.Put("&apos;");
          continue;
        }
        break;
      default: break;
    }
    if (c < 0x80) out.Put(char(c));
    else out.PutCode(c, aUTF8);
  }
}

// Returns the run as a new array. The reserved size suits text with few escapes; longer output
// simply makes the array grow.
QByteArray EscapeTextRun(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                         bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes, bool aUTF8) {
  QByteArray out;
  out.reserve(aText.size() + 16);
  EscapeTextRun(out, aText, aHTMLCode, aNextItemFromSpace, aFromNewLine, aLineEnd, aPreserveBlanks, aEscapeQuotes,
                aUTF8);
  return out;
}

}  // namespace

QByteArray UnicodeToHTMLUTF8(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                             bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes) {
  return EscapeTextRun(aText, aHTMLCode, aNextItemFromSpace, aFromNewLine, aLineEnd, aPreserveBlanks, aEscapeQuotes,
                       true);
}

QByteArray UnicodeToHTMLEntities(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                                 bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes) {
  return EscapeTextRun(aText, aHTMLCode, aNextItemFromSpace, aFromNewLine, aLineEnd, aPreserveBlanks, aEscapeQuotes,
                       false);
}

QByteArray UnicodeToHTMLText(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                             bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes, bool aUTF8) {
  return EscapeTextRun(aText, aHTMLCode, aNextItemFromSpace, aFromNewLine, aLineEnd, aPreserveBlanks, aEscapeQuotes,
                       aUTF8);
}

namespace {

// A text of a symbol font as its codes: one byte per character.
QByteArray NarrowSymbolText(const QString& aText) {
  QByteArray out;
  out.reserve(aText.size());
  // Asked once per text rather than per character, as the answer decides how all characters from
  // 0x80 up to 0xEFFF are narrowed.
  const bool ansiIsUtf8 = RVGetAnsiCodePage() == 65001;
  for (QChar qc : aText) {
    char16_t c = qc.unicode();
    if (c < 0x80) {
      out += char(c);
    } else if (c >= 0xF000 && c <= 0xF0FF) {
      // Symbol characters stored in the private use range carry their font code in the low byte:
      // U+F0B7 becomes B7.
      out += char(c & 0xFF);
    } else if (c < 0xF000) {
      if (ansiIsUtf8) {
        // In UTF-8 a character beyond ASCII takes several bytes and could not be a single font
        // code, so values up to 0xFF are taken directly as the code.
        out += c <= 0xFF ? char(c) : '?';
      } else {
        QByteArray b = RVUnicodeToCodePage(QString(qc), 0);
        // Only a one-byte result is usable as a font code. A multi-byte or empty result becomes
        // "?", which keeps one output byte per character.
        out += b.size() == 1 ? b[0] : '?';
      }
    } else {
      out += '?';
    }
  }
  return out;
}

// Applies the special last blank after the text has been built, for converters that do not know
// beforehand which blank is the last one.
QByteArray FinalBlankToNbsp(QByteArray aOut, bool aLastBlankSpecial, bool aPreserveBlanks) {
  if (aLastBlankSpecial && aPreserveBlanks && aOut.endsWith(' ')) {
    aOut.chop(1);
    aOut += "&nbsp;";
  }
  return aOut;
}

}  // namespace

// The result is the position in the list plus one, and 0 means an ordinary font. The order
// matters: the number is passed on to RVSymbolCharToUnicode, and TextToHTML treats 1 (Symbol)
// separately.
int RVSymbolFontIndex(const QString& aFontName) {
  static const char* const names[] = {"Symbol", "Wingdings", "Wingdings 2", "Wingdings 3", "Webdings"};
  for (int i = 0; i < 5; ++i)
    if (aFontName.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return 0;
}

bool RVIsSymbolFont(const QString& aFontName) { return RVSymbolFontIndex(aFontName) != 0; }

// Text in an ordinary font comes back unchanged. Otherwise each character is narrowed to its font
// code and mapped to Unicode; codes below 32 keep their value, and a zero result, including code 0
// itself, becomes "?".
QString RVSymbolTextToUnicode(const QString& aText, const QString& aFontName) {
  int font = RVSymbolFontIndex(aFontName);
  if (!font) return aText;
  QString out;
  for (char b : NarrowSymbolText(aText)) {
    int code = uchar(b);
    char32_t u = code < 32 ? char32_t(code) : RVSymbolCharToUnicode(font, code);
    if (!u) u = '?';
    out += QString::fromUcs4(&u, 1);
  }
  return out;
}

void AppendTextToHTML(QByteArray& anOut, const QString& aText, bool aHTMLCode, bool aNextItemFromSpace,
                      bool aFromNewLine, bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes, bool aUTF8,
                      const QString& aFontName) {
  // Every symbol font's name starts with S or W: most names are done at their
  // first letter (one beyond ASCII may fold to either, so it is compared).
  const char16_t first = aFontName.isEmpty() ? 0 : aFontName.front().unicode();
  // Setting bit 0x20 folds ASCII capitals to small letters, so "S" (0x53) matches "s" (0x73). An
  // empty name gives 0x20 and matches neither letter.
  const bool maybeSymbol = first >= 0x80 || (first | 0x20) == u's' || (first | 0x20) == u'w';
  if (maybeSymbol && RVSymbolFontIndex(aFontName))
    anOut += TextToHTML(aText, aHTMLCode, aNextItemFromSpace, aFromNewLine, aLineEnd, aPreserveBlanks, aEscapeQuotes,
                        aUTF8, aFontName);
  else
    EscapeTextRun(anOut, aText, aHTMLCode, aNextItemFromSpace, aFromNewLine, aLineEnd, aPreserveBlanks, aEscapeQuotes,
                  aUTF8);
}

// An ordinary or empty font name leads to the common escaper. A symbol font is narrowed to codes
// first and then written in one of two ways: as Unicode characters in UTF-8, or as pure entities
// and references otherwise.
QByteArray TextToHTML(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                      bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes, bool aUTF8,
                      const QString& aFontName) {
  const int font = aFontName.isEmpty() ? 0 : RVSymbolFontIndex(aFontName);
  if (!font)
    return UnicodeToHTMLText(aText, aHTMLCode, aNextItemFromSpace, aFromNewLine, aLineEnd, aPreserveBlanks,
                             aEscapeQuotes, aUTF8);
  const QByteArray codes = NarrowSymbolText(aText);
  if (aUTF8) {
    QByteArray utf8;
    for (char b : codes) {
      int code = uchar(b);
      char32_t u = code < 32 ? char32_t(code) : RVSymbolCharToUnicode(font, code);
      AppendUtf8(utf8, u ? u : char32_t('?'));
    }
    // Escaping after the encoding works because all bytes of a multi-byte sequence are 0x80 or
    // above and cannot be mistaken for "&", "<", ">" or a blank.
    return EscapeHTMLBytes(utf8, false, aNextItemFromSpace, aPreserveBlanks);
  }
  QByteArray out;
  // Starts as at a line start, so a leading blank is "&nbsp;". The special last blank is switched
  // off here and handled by FinalBlankToNbsp at the end.
  BlankRule blanks{aPreserveBlanks, false, true};
  for (char b : codes) {
    int code = uchar(b);
    // Symbol has entity names of its own: a text of two or more characters is wrapped as "&name;",
    // a single character is written as it is, and an empty text means there is no equivalent and
    // gives "?".
    if (font == 1) {
      if (code < 0x20 || code == 0xFF) {
        blanks.Flag = false;
        out += '?';
        continue;
      }
      const char* e = RVSymbolEntity(code);
      size_t len = qstrlen(e);
      if (len >= 2) {
        out += '&';
        out += e;
        out += ';';
        blanks.Flag = false;
      } else if (len == 0) {
        out += '?';
        blanks.Flag = false;
      } else if (*e == ' ' && aPreserveBlanks) {
        out += blanks.Nbsp(false) ? "&nbsp;" : " ";
      } else {
        out += *e;
        blanks.Flag = false;
      }
    } else {
      if (code == ' ' && aPreserveBlanks) {
        out += blanks.Nbsp(false) ? "&nbsp;" : " ";
        continue;
      }
      blanks.Flag = false;
      char32_t u = code < 32 ? char32_t(code) : RVSymbolCharToUnicode(font, code);
      if (!u) out += '?';
      else if (u > 127) out += "&#" + QByteArray::number(uint(u)) + ';';
      else out += char(u);
    }
  }
  return FinalBlankToNbsp(out, aNextItemFromSpace, aPreserveBlanks);
}

QString EscapeHTMLAttrValue(const QString& aValue) {
  QString s = aValue;
  // The ampersand has to go first: the later replacements insert ampersands of their own, which
  // would otherwise be escaped again, turning "&lt;" into "&amp;lt;".
  s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  // Keeps a double blank from collapsing: four blanks become "&nbsp; &nbsp; ".
  s.replace(QLatin1String("  "), QLatin1String("&nbsp; "));
  s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  s.replace(QLatin1Char('\''), QLatin1String("&apos;"));
  for (QChar& c : s) {
    char16_t u = c.unicode();
    // Only the tab survives among the control characters; line breaks become "?" as well.
    if ((u < 0x20 && u != 0x09) || u == 0xFFFE || u == 0xFFFF) c = QLatin1Char('?');
  }
  return s;
}

// Works on bytes that are already encoded. With aRaw the text is returned untouched and the other
// settings have no effect.
QByteArray EscapeHTMLBytes(const QByteArray& aText, bool aRaw, bool aLastBlankSpecial, bool aPreserveBlanks) {
  if (aRaw) return aText;
  QByteArray s = aText;
  s.replace('&', "&amp;");
  s.replace('>', "&gt;");
  s.replace('<', "&lt;");
  if (aPreserveBlanks) {
    s.replace("  ", "&nbsp; ");
    if (aLastBlankSpecial && s.endsWith(' ')) {
      s.chop(1);
      s += "&nbsp;";
    }
  }
  for (char& c : s)
    if (uchar(c) < 0x20 && c != '\t') c = '?';
  return s;
}

// ------------------------------------------------------------------ colours


namespace {
// The six hex digits of an RGB colour (red first) at aOut.
void HexRGB(char* aOut, TRVColor c, const char* aDigits) {
  for (int i = 0; i < 3; ++i) {
    const unsigned v = (c >> (8 * i)) & 0xFF;
    aOut[2 * i] = aDigits[v >> 4];
    aOut[2 * i + 1] = aDigits[v & 0xF];
  }
}
}  // namespace

// clNone gives an empty result, so callers can leave the attribute out. Window and window text are
// fixed to white and black instead of following the current system colours.
QByteArray ColorToHTMLHex(TRVColor aColor, bool aQuoted) {
  if (aColor == clNone) return {};
  TRVColor c = aColor == clWindow ? clWhite : aColor == clWindowText ? clBlack : RVColorToRGB(aColor);
  char b[9] = {'"', '#'};
  HexRGB(b + 2, c, "0123456789abcdef");
  b[8] = '"';
  // The buffer has no terminating zero, so the lengths are explicit: 9 characters with the quotes,
  // 7 from the "#" on without them.
  return aQuoted ? QByteArray(b, 9) : QByteArray(b + 1, 7);
}

namespace {
// Shared by the whole process: a change affects all later ColorToCSS calls, including those made
// for marker fonts.
bool gSystemColorsAsKeywords = true;
}  // namespace

bool RVHTMLSystemColorsAsKeywords() { return gSystemColorsAsKeywords; }
void RVSetHTMLSystemColorsAsKeywords(bool aOn) { gSystemColorsAsKeywords = aOn; }

QByteArray ColorToCSS(TRVColor aColor) {
  if (aColor == clNone) return "transparent";
  // A high byte of 0xFF marks a system colour, whose index is in the low byte. A keyword lets the
  // browser use its own system colour; an index without one falls through to the hex form.
  if (gSystemColorsAsKeywords && (aColor & 0xFF000000) == 0xFF000000) {
    switch (aColor & 0xFF) {
      case 5: return "canvas";
      case 8: return "canvastext";
      case 13: return "highlight";
      case 14: return "highlighttext";
      case 15: return "buttonface";
      case 17: return "graytext";
      case 18: return "buttontext";
      default: break;
    }
  }
  return ColorToHTMLHex(aColor, false);
}

// An opacity of 100000 is fully opaque, so 50000 gives 0.5. FloatToCSS keeps two decimals, so
// 33333 is written as 0.33.
QByteArray ColorToRGBA(TRVColor aColor, int aOpacity) {
  TRVColor c = RVColorToRGB(aColor);
  return "rgba(" + QByteArray::number(int(c & 0xFF)) + ',' + QByteArray::number(int((c >> 8) & 0xFF)) + ',' +
         QByteArray::number(int((c >> 16) & 0xFF)) + ',' + FloatToCSS(aOpacity / 100000.0) + ')';
}

QByteArray ColorWithOpacityToCSS(TRVColor aColor, int aOpacity) {
  if (aColor == clNone) return "transparent";
  // Only a fully opaque colour can be written as a keyword or in hex; any other opacity needs the
  // numeric components.
  if (aOpacity == 100000) return ColorToCSS(aColor);
  return ColorToRGBA(aColor, aOpacity);
}

// Upper-case digits without a leading "#", unlike ColorToHTMLHex. With aUseAuto, window text and
// no colour are both written as "auto".
QByteArray ColorToHexOrAuto(TRVColor aColor, bool aUseAuto) {
  if (aUseAuto && (aColor == clWindowText || aColor == clNone)) return "auto";
  TRVColor c = RVColorToRGB(aColor);
  char b[6];
  HexRGB(b, c, "0123456789ABCDEF");
  return QByteArray(b, 6);
}

// ------------------------------------------------------------------ numbers

QByteArray FloatToCSS(double aValue) {
  // With the default rounding mode, 0.125 becomes 12 hundredths and 0.375 becomes 38. Working on
  // whole hundredths also keeps exponents and locale-dependent decimal separators out of the CSS.
  double hundredths = std::nearbyint(aValue * 100.0);  // ties to even
  long long v = (long long)hundredths;
  QByteArray out;
  // The sign is taken from the rounded number, so -0.001 gives "0" and not "-0".
  if (v < 0) {
    out += '-';
    v = -v;
  }
  out += QByteArray::number(v / 100);
  int frac = int(v % 100);
  if (frac != 0) {
    out += '.';
    // Drops a trailing zero but keeps a leading one: 50 hundredths give ".5", 5 give ".05".
    if (frac % 10 == 0) out += char('0' + frac / 10);
    else out += QByteArray::number(frac).rightJustified(2, '0');
  }
  return out;
}

QByteArray PointsToCSS(double aValue) { return FloatToCSS(aValue) + "pt"; }

// Maps points to the seven sizes of the HTML font element. Each limit belongs to the smaller step:
// 12 gives 3, 13 gives 4.
int PointsToHTMLFontSize(int aSize) {
  if (aSize <= 8) return 1;
  if (aSize <= 10) return 2;
  if (aSize <= 12) return 3;
  if (aSize <= 14) return 4;
  if (aSize <= 18) return 5;
  if (aSize <= 24) return 6;
  return 7;
}

QByteArray RVGetCSSSize(const TRVStyle& aStyle, int aValue) {
  switch (aStyle.Units) {
    // A point has 20 twips or 12700 EMU, so 240 twips give "12pt".
    case TRVStyleUnits::rvstuTwips: return PointsToCSS(aValue / 20.0);
    case TRVStyleUnits::rvstuEMU: return PointsToCSS(aValue / 12700.0);
    default: break;
  }
  int ppi = aStyle.UnitsPixelsPerInch > 0 ? aStyle.UnitsPixelsPerInch : 96;
  // Scales to the 96 pixels per inch of CSS: 150 at 144 ppi gives 100px. The product is computed
  // in 64 bits to avoid overflow, and the division truncates towards zero.
  long long px = (long long)aValue * 96 / ppi;
  // A nonzero size never vanishes: 1 at 192 ppi truncates to 0 and is written as 1px, so thin
  // lines and small gaps remain.
  if (px == 0 && aValue != 0) px = aValue > 0 ? 1 : -1;
  return QByteArray::number(px) + "px";
}

// ------------------------------------------------------------------ fonts

QString FontNameToCSSFamily(const QString& aFontName) {
  static const char* const table[][2] = {
      {"Arial", "'Arial', 'Helvetica', sans-serif"},
      {"Trebuchet MS", "'Trebuchet MS', 'Helvetica', sans-serif"},
      {"Times New Roman", "'Times New Roman', 'Times', serif"},
      {"Verdana", "'Verdana', 'Geneva', sans-serif"},
      {"Tahoma", "'Tahoma', 'Geneva', sans-serif"},
      {"MS Sans Serif", "'MS Sans Serif', 'Geneva', sans-serif"},
      {"Arial Black", "'Arial Black', 'Gadget', sans-serif"},
      {"MS Serif", "'MS Serif', 'New York', serif"},
      {"Book Antiqua", "'Book Antiqua', 'Palatino', serif"},
      {"Palatino Linotype", "'Palatino Linotype', 'Palatino', serif"},
      {"Georgia", "'Georgia', serif"},
      {"Lucida Console", "'Lucida Console', 'Monaco', monospace"},
      {"Courier New", "'Courier New', 'Courier', monospace"},
      {"Comic Sans MS", "'Comic Sans MS', cursive"},
      {"Impact", "'Impact', 'Charcoal', fantasy"},
      {"Arial Unicode MS", "'Arial Unicode MS', 'Arial', 'Helvetica', sans-serif"},
  };
  // The whole name has to match, ignoring case, and the spelling of the table is written: "arial"
  // gives the entry for Arial. Other names are quoted without any fallback family.
  for (const auto& row : table)
    if (aFontName.compare(QLatin1String(row[0]), Qt::CaseInsensitive) == 0) return QLatin1String(row[1]);
  return QLatin1Char('\'') + aFontName + QLatin1Char('\'');
}

QString RVFontFamilyForCSS(const QString& aFontName) {
  // TextToHTML writes symbol text as Unicode characters, so the family has to name fonts that
  // contain those characters rather than the symbol font itself.
  if (RVIsSymbolFont(aFontName)) return QStringLiteral("Symbola, 'Lucida Sans Unicode', 'Arial', 'Helvetica', sans-serif");
  return FontNameToCSSFamily(aFontName);
}

QString MarkerFontToCSS(const TRVMarkerFont& aFont, bool aWithFamily) {
  QStringList parts;
  if (aFont.Style & fsBold) parts << QStringLiteral("font-weight: bold;");
  if (aFont.Style & fsItalic) parts << QStringLiteral("font-style: italic;");
  // A size below 1 is negated and scaled to pixels: -24 gives 24 * 96 / 144 = 16px. Other sizes
  // are in half points, so 24 gives 12pt.
  if (aFont.SizeDouble < 1) parts << QStringLiteral("font-size: %1px;").arg(-qint64(aFont.SizeDouble) * 96 / 144);
  else parts << QStringLiteral("font-size: %1pt;").arg(aFont.SizeDouble / 2);
  if (aWithFamily) parts << QStringLiteral("font-family: %1;").arg(RVFontFamilyForCSS(aFont.FontName));
  QString s = parts.join(QLatin1Char(' '));
  // Both decorations go into one declaration, since a second text-decoration would override the
  // first.
  QStringList deco;
  if (aFont.Style & fsUnderline) deco << QStringLiteral("underline");
  if (aFont.Style & fsStrikeOut) deco << QStringLiteral("line-through");
  if (!deco.isEmpty()) s = QStringLiteral("%1 text-decoration: %2;").arg(s, deco.join(QLatin1Char(' ')));
  return QStringLiteral("%1 color: %2;").arg(s, QString::fromLatin1(ColorToCSS(aFont.Color)));
}

QByteArray BiDiModeToCSS(TRVBiDiMode aMode) {
  switch (aMode) {
    case TRVBiDiMode::rvbdLeftToRight: return "ltr";
    case TRVBiDiMode::rvbdRightToLeft: return "rtl";
    default: return "inherit";
  }
}

// Takes a font charset number, not a code page. An unlisted charset gives an empty name, which the
// caller has to expect.
QByteArray CharsetToHTMLName(int aCharset) {
  switch (aCharset) {
    case 0: return "Windows-1252";
    case 128: return "shift_jis";
    case 129: return "EUC-KR";
    case 130: return "CP1361";
    case 134: return "gb2312";
    case 136: return "big5";
    case 161: return "Windows-1253";
    case 162: return "Windows-1254";
    case 163: return "Windows-1258";
    case 177: return "Windows-1255";
    case 178: return "Windows-1256";
    case 186: return "Windows-1257";
    case 204: return "Windows-1251";
    case 222: return "Windows-874";
    case 238: return "Windows-1250";
    case 255: return "ascii";
    default: return {};
  }
}

// ------------------------------------------------------------------ backgrounds

QByteArray TRVBackgroundProperties::PercentText(int aHundredths) { return FloatToCSS(aHundredths / 100.0) + '%'; }

namespace {

// An empty value stays empty, so a default that is not to be written leaves no declaration behind.
// With aOmitName the bare value is returned, ready to be combined with others.
QByteArray Declare(const char* aName, const QByteArray& aValue, bool aOmitName) {
  if (aOmitName || aValue.isEmpty()) return aValue;
  return QByteArray(aName) + ": " + aValue + ';';
}

// Adds the blank only between two nonempty parts, so no stray blank appears when one is missing.
QByteArray JoinBlank(const QByteArray& a, const QByteArray& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return a + ' ' + b;
}

// Percentages are stored in hundredths: 2550 gives "25.5%". Zero gives nothing, since the
// alignment alone already describes that position.
QByteArray Offset(int aValue, TRVDistanceKind aKind, const TRVStyle& aStyle) {
  if (aValue == 0) return {};
  return aKind == TRVDistanceKind::rvdslkPercent ? TRVBackgroundProperties::PercentText(aValue)
                                                 : RVGetCSSSize(aStyle, aValue);
}

// The sign selects the unit: positive values are lengths in the sheet's units, while zero and
// negative ones are percentages in hundredths, so -5000 gives "50%".
QByteArray SizePart(int aValue, const TRVStyle& aStyle) {
  return aValue > 0 ? RVGetCSSSize(aStyle, aValue) : TRVBackgroundProperties::PercentText(-aValue);
}

}  // namespace

QByteArray BackgroundPositionXToCSS(const TRVBackgroundProperties& b, const TRVStyle& aStyle, bool aOmitName,
                                    bool aWriteDefault) {
  QByteArray v;
  switch (b.HAlign) {
    case TRVBackgroundHAlign::rvbhaCenter: v = "center"; break;
    case TRVBackgroundHAlign::rvbhaRight: v = "right"; break;
    default: v = aWriteDefault ? "left" : ""; break;
  }
  // A centred image ignores its offset. At the right, the offset follows the keyword and is
  // measured from that edge. At the left without aWriteDefault the offset stands alone, and with a
  // zero offset the whole declaration disappears.
  if (b.HAlign != TRVBackgroundHAlign::rvbhaCenter) v = JoinBlank(v, Offset(b.HOffset, b.HOffsetKind, aStyle));
  return Declare("background-position-x", v, aOmitName);
}

QByteArray BackgroundPositionYToCSS(const TRVBackgroundProperties& b, const TRVStyle& aStyle, bool aOmitName,
                                    bool aWriteDefault) {
  QByteArray v;
  switch (b.VAlign) {
    case TRVBackgroundVAlign::rvbvaCenter: v = "center"; break;
    case TRVBackgroundVAlign::rvbvaBottom: v = "bottom"; break;
    default: v = aWriteDefault ? "top" : ""; break;
  }
  // Follows the same rules as the horizontal position, with the offset counted from the bottom
  // edge when the image is aligned there.
  if (b.VAlign != TRVBackgroundVAlign::rvbvaCenter) v = JoinBlank(v, Offset(b.VOffset, b.VOffsetKind, aStyle));
  return Declare("background-position-y", v, aOmitName);
}

QByteArray BackgroundRepeatToCSS(const TRVBackgroundProperties& b, bool aOmitName, bool aWriteDefault) {
  using R = TRVBackgroundRepeat;
  QByteArray v;
  // Repeating in both directions is the CSS default, so it is written only on request. The
  // branches run from exact pairs to tests of VRepeat alone, which rely on the earlier ones having
  // caught the other horizontal modes; their order has to stay.
  if (b.HRepeat == R::rvbrpRepeat && b.VRepeat == R::rvbrpRepeat) v = aWriteDefault ? "repeat" : "";
  else if (b.HRepeat == R::rvbrpRepeat && b.VRepeat == R::rvbrpNoRepeat) v = "repeat-x";
  else if (b.HRepeat == R::rvbrpRepeat && b.VRepeat == R::rvbrpSpace) v = "repeat space";
  else if (b.HRepeat == R::rvbrpNoRepeat && b.VRepeat == R::rvbrpRepeat) v = "repeat-y";
  else if (b.HRepeat == R::rvbrpNoRepeat && b.VRepeat == R::rvbrpNoRepeat) v = "no-repeat";
  else if (b.HRepeat == R::rvbrpNoRepeat && b.VRepeat == R::rvbrpSpace) v = "no-repeat space";
  // A horizontal "space" repeat has no value of its own: it is written as
  // the CSS keyword pair it stands for.
  else if (b.VRepeat == R::rvbrpRepeat) v = "space repeat";
  else if (b.VRepeat == R::rvbrpNoRepeat) v = "space no-repeat";
  else v = "space";
  return Declare("background-repeat", v, aOmitName);
}

QByteArray BackgroundSizeToCSS(const TRVBackgroundProperties& b, const TRVStyle& aStyle, bool aOmitName,
                               bool aWriteDefault) {
  using K = TRVBackgroundSizeKind;
  QByteArray v;
  if (b.HSizeKind == K::rvbszAuto && b.VSizeKind == K::rvbszAuto) {
    v = aWriteDefault ? "auto" : "";
  } else if (b.HSizeKind == K::rvbszContain) {
    v = "contain";
  } else if (b.HSizeKind == K::rvbszCover) {
    v = "cover";
  } else {
    v = b.HSizeKind == K::rvbszValue ? SizePart(b.ImageWidth, aStyle) : QByteArray("auto");
    // A missing second value means "auto" in CSS, so a width alone is enough. A height alone needs
    // the first value spelled out, as in "auto 50px".
    if (b.VSizeKind == K::rvbszValue) v += ' ' + SizePart(b.ImageHeight, aStyle);
  }
  return Declare("background-size", v, aOmitName);
}
