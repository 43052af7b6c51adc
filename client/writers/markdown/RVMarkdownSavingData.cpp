/*
 * Turns runs of styled text into Markdown: it escapes them, places the star delimiters, cuts long
 * lines and builds headings and image links. AppendString collects runs in a string while the
 * caller keeps, between calls, the bits of the delimiters still open; FinalizeFormatting closes
 * what is left. ExtractFirstLine then takes lines off the front of the collected text, and
 * EncodeLineBeforeSaving finishes a line. Delimiter placement rests on the three character classes
 * of MarkdownCharClass. Escaping is not repeatable: a second pass would escape the backslashes of
 * the first.
 */
#include "RVMarkdownSavingData.h"

#include "RVLinkTargets.h"

#include <QChar>

#include <vector>

// ------------------------------------------------------------------ character classes

namespace {

// The code point at aIndex (either half of a surrogate pair gives the pair).
char32_t CodePointAt(const QString& s, qsizetype i) {
  const char16_t u = s[i].unicode();
  if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode()))
    return QChar::surrogateToUcs4(u, s[i + 1].unicode());
  if (QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(s[i - 1].unicode()))
    return QChar::surrogateToUcs4(s[i - 1].unicode(), u);
  // A surrogate without its other half is returned as it is.
  return u;
}

bool IsBlankUnit(QChar c) { return IsMarkdownBlank(c.unicode()); }
bool IsWhitespaceUnit(QChar c) { return IsMarkdownWhitespace(c.unicode()); }

// Index of the first code unit of the trailing whitespace of s.
qsizetype TrailingWhitespaceStart(const QString& s) {
  // Gives s.size() when nothing trails and 0 when s is all whitespace, so inserting at the result
  // is valid in both cases.
  qsizetype i = s.size();
  while (i > 0 && IsWhitespaceUnit(s[i - 1])) --i;
  return i;
}

qsizetype LeadingWhitespaceEnd(const QString& s) {
  // The result equals s.size() for an empty or all-whitespace string; AppendString reads that as
  // "nothing to open on".
  qsizetype i = 0;
  while (i < s.size() && IsWhitespaceUnit(s[i])) ++i;
  return i;
}

QString Delimiters(int aBits) {
  // Both bits give three stars, which read the same from either side, so one string serves as
  // opener and closer.
  QString d;
  if (aBits & rvmdemStrong) d += QLatin1String("**");
  if (aBits & rvmdemEmphasis) d += QLatin1Char('*');
  return d;
}

const QString kHairSpace = QStringLiteral("&#8202;");
const QString kNbsp = QStringLiteral("&nbsp;");

}  // namespace

bool IsMarkdownPunctuation(char32_t c) {
  // In ASCII, symbols such as '$', '+' and '=' count too; above it only the Unicode punctuation
  // categories do, so a euro sign is class 2 like a letter.
  if (c < 0x80)
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
  switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other: return true;
    default: return false;
  }
}

bool IsMarkdownWhitespace(char32_t c) {
  // Vertical tab is missing here although IsMarkdownBlank accepts it. The category test also takes
  // in the no-break space.
  if (c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D) return true;
  return c >= 0x20 && QChar::category(c) == QChar::Separator_Space;
}

// Places where a line may be cut or a blank may need protection. Line ends and no-break spaces are
// not among them.
bool IsMarkdownBlank(char32_t c) { return c == 0x09 || c == 0x0B || c == 0x0C || c == 0x20; }

// 0 is whitespace, 1 punctuation, 2 anything else. The order matters: the flanking tests and
// AppendString compare classes with <= and >=.
int MarkdownCharClass(char32_t c) {
  if (IsMarkdownWhitespace(c)) return 0;
  return IsMarkdownPunctuation(c) ? 1 : 2;
}

int MarkdownCharClass(const QString& aText, qsizetype aIndex) {
  // Positions outside the text count as whitespace, so callers may pass a - 1 or b at the ends of
  // a string without checking.
  if (aIndex < 0 || aIndex >= aText.size()) return 0;
  return MarkdownCharClass(CodePointAt(aText, aIndex));
}

int MarkdownFirstCharClass(const QString& aText) { return MarkdownCharClass(aText, 0); }
int MarkdownLastCharClass(const QString& aText) { return MarkdownCharClass(aText, aText.size() - 1); }

// ------------------------------------------------------------------ delimiter runs

bool IsLeftFlankingRun(const QString& s, qsizetype a, qsizetype b) {
  // The run is s[a, b), b excluded. In "x*(y" the star has '(' (1) after it and 'x' (2) before it,
  // so it is not left-flanking; with a space in place of 'x' it is.
  const int after = MarkdownCharClass(s, b), before = MarkdownCharClass(s, a - 1);
  return after != 0 && (after != 1 || before <= 1);
}

bool IsRightFlankingRun(const QString& s, qsizetype a, qsizetype b) {
  const int after = MarkdownCharClass(s, b), before = MarkdownCharClass(s, a - 1);
  return before != 0 && (before != 1 || after <= 1);
}

bool CanOpenEmphasis(const QString& s, qsizetype a, qsizetype b) {
  // Refuses empty and out-of-range runs before s[a] is read.
  if (a < 0 || a >= b || b > s.size()) return false;
  const bool left = IsLeftFlankingRun(s, a, b);
  if (s[a] != QLatin1Char('_')) return left;
  // An underscore inside a word opens nothing: in "a_b" the run flanks both ways and 'a' is not
  // punctuation. A star there would open.
  return left && (!IsRightFlankingRun(s, a, b) || MarkdownCharClass(s, a - 1) == 1);
}

bool CanCloseEmphasis(const QString& s, qsizetype a, qsizetype b) {
  if (a < 0 || a >= b || b > s.size()) return false;
  const bool right = IsRightFlankingRun(s, a, b);
  if (s[a] != QLatin1Char('_')) return right;
  // Mirror of the rule in CanOpenEmphasis: a run flanking both ways closes only when punctuation
  // follows.
  return right && (!IsLeftFlankingRun(s, a, b) || MarkdownCharClass(s, b) == 1);
}

// ------------------------------------------------------------------ saving data

TRVMarkdownSavingData::TRVMarkdownSavingData(const TRVMarkdownProperties& p)
    : LineWidth(p.LineWidth),
      SaveHiddenText(p.SaveHiddenText),
      Options(p.SaveOptions),
      Extensions(p.Extensions),
      TableSyntax(p.TableSyntax),
      NotesAsReferences(p.NotesSavedAsFootnotes),
      imgSavePrefix(p.ImagesPrefix) {}

void TRVMarkdownSavingData::Encode(QString& S, bool aEncodeDblQuotes) {
  auto special = [&](char16_t c) {
    switch (c) {
      case '!': case '&': case '*': case '<': case '>': case '[': case '\\': case ']':
      case '^': case '_': case '`': case '|': return true;
      case '"': return aEncodeDblQuotes;
      default: return false;
    }
  };
  // Counting first leaves a string without special characters untouched and gives the exact size
  // for the copy.
  qsizetype count = 0;
  for (QChar c : S) count += special(c.unicode());
  if (!count) return;
  QString out;
  out.reserve(S.size() + count);
  for (QChar c : S) {
    if (special(c.unicode())) out += QLatin1Char('\\');
    out += c;
  }
  S = std::move(out);
}

// Guards characters that mean something only at the start of a line, such as list and heading
// marks. It has to run after Encode, which would otherwise escape the '&' of the entities written
// here.
void TRVMarkdownSavingData::EncodeLineStart(QString& S) {
  if (S.isEmpty()) return;
  const char16_t c = S[0].unicode();
  // A backslash does not escape a digit in Markdown, so the digit becomes a numeric reference: "1.
  // x" turns into "&#49;. x" and starts no list.
  if (c >= '0' && c <= '9') S.replace(0, 1, QStringLiteral("&#%1;").arg(int(c)));
  else if (IsMarkdownBlank(c)) S.replace(0, 1, kNbsp);
  else if (c == '#' || c == '+' || c == '-' || c == '=' || c == '~') S.prepend(QLatin1Char('\\'));
}

void TRVMarkdownSavingData::ChangeSpaces(QString& S) { S.replace(QLatin1Char(' '), QChar(RVMarkdownProtectedBlank)); }

void TRVMarkdownSavingData::EncodeLineBeforeSplitting(QString& S, bool aNonSpaceAfter) {
  // Marked from the end, then rebuilt from the start.
  std::vector<bool> nbsp(size_t(S.size()), false);
  // f tells whether the blank at i must become a no-break one. Going backwards, the blank next to
  // a following non-blank stays plain and the others alternate: "a  b" becomes "a&nbsp; b". With
  // aNonSpaceAfter false the last blank of "a " is converted as well, as nothing after it would
  // keep it visible.
  bool f = !aNonSpaceAfter, any = false;
  for (qsizetype i = S.size() - 1; i >= 0; --i) {
    if (IsBlankUnit(S[i])) {
      if (f) nbsp[size_t(i)] = any = true;
      f = !f;
    } else {
      f = false;
    }
  }
  if (!any) return;
  QString out;
  out.reserve(S.size() + 16);
  for (qsizetype i = 0; i < S.size(); ++i) {
    if (nbsp[size_t(i)]) out += kNbsp;
    else out += S[i];
  }
  S = std::move(out);
}

void TRVMarkdownSavingData::EncodeLineBeforeSaving(QString& S, int aOutlineLevel, bool aParaHasMarker,
                                                   bool aEncodeLineStart, bool aIsParaSectionStart,
                                                   bool aIsParaSectionEnd) const {
  // A line left empty would end the paragraph, and leading blanks would be dropped or read as
  // indentation.
  if (aEncodeLineStart) {
    if (S.isEmpty()) S = kNbsp;
    else if (IsBlankUnit(S[0])) S.replace(0, 1, kNbsp);
  }
  // Belongs after the splitting: restored any earlier, these spaces would become places where
  // ExtractFirstLine may cut.
  S.replace(QChar(RVMarkdownProtectedBlank), QLatin1Char(' '));
  if (!UseATXHeadingFor(aOutlineLevel, aParaHasMarker)) return;
  // UseATXHeadingFor has already limited the level to 1..6. Level 2 gives "## Title ##", or "##
  // Title" with rvmdsoCompact; the opening and closing marks go only to the first and last piece
  // of the paragraph.
  const QString hashes(aOutlineLevel, QLatin1Char('#'));
  if (aIsParaSectionStart) S.prepend(hashes + QLatin1Char(' '));
  if (aIsParaSectionEnd && !HasOption(rvmdsoCompact)) S += QLatin1Char(' ') + hashes;
}

// aStyle is the style wanted for S, aCurStyle the delimiters open at the end of CurS; the latter
// is updated here and must be passed on unchanged to the next call.
void TRVMarkdownSavingData::AppendString(QString& CurS, const QString& S, int& aCurStyle, int aStyle, bool aEncodeS,
                                         bool aIsParaSectionStart) {
  const int opening = aStyle & ~aCurStyle & (rvmdemStrong | rvmdemEmphasis);
  const int closing = aCurStyle & ~aStyle;
  int L = 0, F = 0;
  if (opening || closing) {
    // Both classes are taken before any delimiter or escape is added, so they describe the text
    // itself and not the stars.
    L = MarkdownLastCharClass(CurS);
    F = MarkdownFirstCharClass(S);
  }
  // A closer must be right-flanking: after a letter or digit it may stand
  // before anything, after punctuation only before whitespace or
  // punctuation (else a hair space follows), and never after whitespace.
  if (closing) {
    // With strong open, "a" then "b" closes right after 'a'; "a)" then "b" needs the hair space;
    // "a " then "b" puts the closer before the blank.
    const QString closer = Delimiters(closing);
    if (L != 0 && L >= F) CurS += closer;
    else if (L == 1) CurS += closer + kHairSpace;
    else CurS.insert(TrailingWhitespaceStart(CurS), closer);
    aCurStyle &= ~closing;
  }
  // An opener must be left-flanking, symmetrically.
  QString pending;
  if (opening) {
    const QString opener = Delimiters(opening);
    if (F != 0 && F >= L) {
      CurS += opener;
      aCurStyle |= opening;
    } else if (F == 1) {
      CurS += kHairSpace + opener;
      aCurStyle |= opening;
    } else {
      // S starts with whitespace or is empty, so the opener waits until it can be put behind that
      // whitespace.
      pending = opener;
    }
  }
  QString copy = S;
  if (aEncodeS) {
    // Encoding precedes the insertion of the pending opener, whose stars would otherwise be
    // escaped.
    Encode(copy, false);
    if (aIsParaSectionStart) EncodeLineStart(copy);
  }
  if (!pending.isEmpty()) {
    const qsizetype at = LeadingWhitespaceEnd(copy);
    // A run of whitespace alone opens nothing: the next run opens instead.
    if (at < copy.size()) {
      // The style bit is set only when the opener is really written; otherwise the next call still
      // sees the style as unopened.
      copy.insert(at, pending);
      aCurStyle |= opening;
    }
  }
  CurS += copy;
}

void TRVMarkdownSavingData::FinalizeFormatting(QString& CurS, int& aCurStyle) {
  if (!aCurStyle) return;
  const QString closer = Delimiters(aCurStyle);
  // A closer after whitespace would not close, so it goes in front of trailing whitespace, which
  // then stays outside the emphasis.
  if (CurS.isEmpty() || !IsWhitespaceUnit(CurS.back())) CurS += closer;
  else CurS.insert(TrailingWhitespaceStart(CurS), closer);
  aCurStyle = 0;
}

bool TRVMarkdownSavingData::UseATXHeadingFor(int aOutlineLevel, bool aParaHasMarker) const {
  if (SingleLine || aOutlineLevel < 1 || aOutlineLevel > 6) return false;
  // Levels 1 and 2 go to the underlined form when that option is set, unless the paragraph has a
  // marker. For the same arguments this and UseSetextHeadingFor are never both true.
  return !(!aParaHasMarker && HasOption(rvmdsoUseSetextHeadings) && aOutlineLevel <= 2);
}

bool TRVMarkdownSavingData::UseSetextHeadingFor(int aOutlineLevel, bool aParaHasMarker) const {
  return !SingleLine && (aOutlineLevel == 1 || aOutlineLevel == 2) && !aParaHasMarker &&
         HasOption(rvmdsoUseSetextHeadings);
}

QString TRVMarkdownSavingData::GetSetextHeadingString(int aOutlineLevel, int aTextLength, bool aIsMarker) const {
  if (!UseSetextHeadingFor(aOutlineLevel, aIsMarker)) return {};
  // A 12-character title with LineWidth 10 gets ten marks, and one with rvmdsoCompact. A zero or
  // negative length gives an empty string unless compact.
  int count = HasOption(rvmdsoCompact) ? 1 : aTextLength;
  if (LineWidth > 0) count = qMin(count, LineWidth);
  return QString(qMax(count, 0), QLatin1Char(aOutlineLevel == 1 ? '=' : '-'));
}

// The remaining text is c.Head followed by c.Text from c.Pos. Head holds characters rewritten for
// the start of a line, so the long text is never edited; at() hides the seam between the two.
QString TRVMarkdownSavingData::ExtractFirstLine(TLineCursor& c, int aIndent, int aOutlineLevel,
                                                bool aParaHasMarker) const {
  const QString& t = c.Text;
  const qsizetype n = c.Length();
  auto at = [&](qsizetype k) { return k < c.Head.size() ? c.Head[k] : t[c.Pos + k - c.Head.size()]; };
  auto all = [&]() {
    QString line = c.Head + QStringView(t).mid(c.Pos);
    c.Head.clear();
    c.Pos = t.size();
    return line;
  };
  // May be zero or negative when the indent uses up the width; the line is then cut at the first
  // blank found.
  const qsizetype W = qsizetype(LineWidth) - aIndent;
  // An ATX heading must stay on one line, so it is never split. A lone blank is returned whole,
  // since cutting at it would give an empty line.
  if (SingleLine || LineWidth == 0 || UseATXHeadingFor(aOutlineLevel, aParaHasMarker) || n <= W ||
      (n == 1 && IsBlankUnit(at(0))))
    return all();
  // The last blank at positions 2 .. W + 1, else the first one from W + 1 on.
  qsizetype br = -1;
  // A blank at index W is still good because it is dropped: "aaa bbb ccc" with W = 7 is cut at
  // index 7 into "aaa bbb" and "ccc". Index 0 is passed over, as it would give an empty line.
  for (qsizetype k = qMin(W, n - 1); k >= 1; --k)
    if (IsBlankUnit(at(k))) {
      br = k;
      break;
    }
  if (br < 0)
    for (qsizetype k = qMax<qsizetype>(0, W); k < n; ++k)
      if (IsBlankUnit(at(k))) {
        br = k;
        break;
      }
  // A text without a usable blank comes out longer than the width; words are not broken.
  if (br < 0) return all();
  QString line;
  const qsizetype fromHead = qMin(br, c.Head.size());
  line = c.Head.left(fromHead) + QStringView(t).mid(c.Pos, br - fromHead);
  qsizetype next = br + 1;                           // logical index after the blank
  if (next < n && IsBlankUnit(at(next))) ++next;     // and one more leading blank
  QString head = next < c.Head.size() ? c.Head.mid(next) : QString();
  // Uses the old length of c.Head, so it has to come before c.Head is replaced.
  c.Pos = c.Pos + qMax<qsizetype>(0, next - c.Head.size());
  c.Head = head;
  // The rest starts a line: its first character is protected.
  if (!c.AtEnd()) {
    QString first = c.Head.isEmpty() ? QString(t[c.Pos]) : c.Head.left(1);
    // Half of a surrogate pair must not be moved to Head alone, and such a character needs no
    // protection.
    if (QChar::isHighSurrogate(first[0].unicode())) first.clear();
    if (!first.isEmpty()) {
      EncodeLineStart(first);
      if (c.Head.isEmpty()) {
        // The protected form replaces the character taken from the text: with "1. x" left, Head
        // becomes "&#49;" and Pos steps past the '1'.
        c.Head = first;
        ++c.Pos;
      } else {
        c.Head.replace(0, 1, first);
      }
    }
  }
  return line;
}

bool TRVMarkdownSavingData::ExtractFirstLine(QString& CurS, QString& S, int aIndent, int aOutlineLevel,
                                             bool aParaHasMarker) const {
  // CurS is both the source and the place for the rest, so the cursor works on a copy.
  const QString text = CurS;
  TLineCursor c(text);
  S = ExtractFirstLine(c, aIndent, aOutlineLevel, aParaHasMarker);
  CurS = c.Head + QStringView(text).mid(c.Pos);
  // True when the text was cut, even if nothing remains: "aaa " at width 3 gives "aaa", an empty
  // rest and true, because the blank was dropped.
  return !c.AtEnd() || S.size() != text.size();
}

// Style names are compared exactly, case included, here and in the tests below.
bool TRVMarkdownSavingData::IsStrongStyleTemplate(const QString& aName) { return aName == QLatin1String("Strong"); }

bool TRVMarkdownSavingData::IsEmphasisStyleTemplate(const QString& aName) {
  return aName == QLatin1String("Emphasis") || aName == QLatin1String("Subtle Emphasis") ||
         aName == QLatin1String("Intense Emphasis");
}

bool TRVMarkdownSavingData::IsStrongEmphasisStyleTemplate(const QString&) { return false; }

bool TRVMarkdownSavingData::IsBlockQuoteStyleTemplate(const QString& aName) {
  return aName == QLatin1String("Quote") || aName == QLatin1String("Intense Quote");
}

QString TRVMarkdownSavingData::GetImageStr(const QString& aLocation, const QString& aAlt, const QString& aTitle) {
  if (aLocation.isEmpty()) return {};
  // Percent-encoding goes first, so it does not meet the backslashes that Encode adds.
  QString location = RVPercentEncodeLinkTarget(aLocation);
  Encode(location, false);
  // A line break in a text would end the link's line.
  auto text = [](QString s) {
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Quotes are escaped too because the title stands between double quotes.
    Encode(s, true);
    ChangeSpaces(s);
    return s;
  };
  // An alt text of whitespace alone counts as missing.
  const QString alt = aAlt.trimmed().isEmpty() ? QStringLiteral("Image") : text(aAlt);
  QString out = QStringLiteral("![") + alt + QStringLiteral("](<") + location + QLatin1Char('>');
  if (!aTitle.isEmpty())
    out += QChar(RVMarkdownProtectedBlank) + QLatin1Char('"') + text(aTitle) + QLatin1Char('"');
  return out + QLatin1Char(')');
}

QString TRVMarkdownSavingData::SaveSharedImage(const TRVImageList* aImageList, int aImageIndex,
                                               const TRVGraphicRef* aGraphic, TCustomRVData* aData, int aItemNo) {
  // Path, prefix and picture number come from this object, so pictures saved through it share one
  // numbering state.
  return FSharedImages.SaveSharedImage(aImageList, aImageIndex, aGraphic, clWhite, aData, aItemNo, Path,
                                       imgSavePrefix, imgSaveNo, HasOption(rvmdsoOverrideImages), false,
                                       TRVSaveFormat::rvsfMarkdown);
}

QString TRVMarkdownSavingData::GetSharedImgStr(const TRVImageList* aImageList, int aImageIndex,
                                               const TRVGraphicRef* aGraphic, TCustomRVData* aData, int aItemNo,
                                               const QString& aAlt, const QString& aTitle) {
  // Without a location the result is empty, and the alt text and title are dropped with it.
  return GetImageStr(SaveSharedImage(aImageList, aImageIndex, aGraphic, aData, aItemNo), aAlt, aTitle);
}
