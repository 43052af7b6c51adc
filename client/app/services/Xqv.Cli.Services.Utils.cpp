/*
 * Converts values between text forms: Base64, list numbers, colours, HTML, host names, script
 * strings, URLs, streams and variants. The service class holds no state; the one thing set from
 * outside is the generation probe, a function-level static that only HTMLEncode consults. The
 * groups share small helpers, such as HexDigit for colours, character references and URLs.
 * IdnEncode and IdnDecode split a host into labels and leave each one to the free Punycode
 * functions, which report refusal as nullopt and do not raise. Stream methods raise on a null
 * device or a short write.
 */
#include "Xqv.Cli.Services.Utils.h"

#include <QDesktopServices>
#include <QDir>
#include <QIODevice>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "Xqv.Cli.Services.HtmlText.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {

TXqvRunningGenerationProbe& RunningGenerationProbe() {
  static TXqvRunningGenerationProbe probe;
  return probe;
}

// Returns -1 for anything that is no hex digit; callers test for that before they combine digits
// or index kUpperHex.
int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char kUpperHex[] = "0123456789ABCDEF";

void AppendPercentByte(QString& anOut, unsigned char aByte) {
  anOut += QLatin1Char('%');
  anOut += QLatin1Char(kUpperHex[aByte >> 4]);
  anOut += QLatin1Char(kUpperHex[aByte & 15]);
}

char16_t AsciiUpper(char16_t c) { return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c; }

// Ordinal comparison in which only the letters a to z fold to A to Z.
int CompareAsciiNoCase(const QString& a, const QString& b) {
  // Folding goes to upper case, which decides how letters sort against the characters between "Z"
  // and "a": "a" comes before "_" (65 against 95). Accented letters do not fold, so "é" and "É"
  // differ. Where one text begins the other, the shorter sorts first.
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = AsciiUpper(a[i].unicode()), y = AsciiUpper(b[i].unicode());
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QByteArray ReadRest(QIODevice* aStream) {
  // Reading begins at the current position; to read a stream just written, the caller has to seek
  // back first.
  if (!aStream) throw EArgumentException(QStringLiteral("Stream"));
  return aStream->readAll();
}

qint64 WriteAll(QIODevice* aStream, const QByteArray& aData) {
  // Checked before the empty case, so a null stream raises even when there is nothing to write.
  if (!aStream) throw EArgumentException(QStringLiteral("Stream"));
  if (aData.isEmpty()) return 0;
  const qint64 written = aStream->write(aData);
  if (written != aData.size()) throw EInOutError(QStringLiteral("Stream write error"));
  return written;
}

QByteArray DecodeBase64Bytes(const QByteArray& anEncoded) {
  // Characters outside the alphabet are skipped; what can be decoded is kept.
  return QByteArray::fromBase64(anEncoded, QByteArray::Base64Encoding);
}

// --- HTML encoding ---------------------------------------------------------------

// Entity names of the characters 161 to 255; empty where the character stays.
const char* const kLatin1Entities[95] = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "",       "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",
    "micro",  "",       "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34",
    "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave",
    "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve",
    "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",
    "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",
    "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Central European characters written as decimal references.
const char16_t kDecimalReferenceChars[] = {0x0105, 0x010C, 0x010D, 0x010F, 0x0118, 0x0119, 0x011A, 0x011B,
                                           0x0139, 0x013A, 0x0147, 0x0148, 0x0150, 0x0151, 0x0154, 0x0155,
                                           0x0158, 0x0159, 0x0165, 0x016E, 0x016F, 0x0170, 0x0171};

// Characters of Windows-1250 and their byte there, for output written in that
// code page.
const struct {
  char16_t Char;
  unsigned char Byte;
} kWindows1250Bytes[] = {
    {0x0102, 195}, {0x0103, 227}, {0x0104, 165}, {0x0105, 185}, {0x0106, 198}, {0x0107, 230}, {0x010C, 200},
    {0x010D, 232}, {0x010E, 207}, {0x010F, 239}, {0x0111, 240}, {0x0118, 202}, {0x0119, 234}, {0x011A, 204},
    {0x011B, 236}, {0x0139, 197}, {0x013A, 229}, {0x013D, 188}, {0x013E, 190}, {0x0141, 163}, {0x0142, 179},
    {0x0143, 209}, {0x0144, 241}, {0x0147, 210}, {0x0148, 242}, {0x0150, 213}, {0x0151, 245}, {0x0154, 192},
    {0x0155, 224}, {0x0158, 216}, {0x0159, 248}, {0x015E, 170}, {0x015F, 186}, {0x0162, 222}, {0x0163, 254},
    {0x0165, 157}, {0x016E, 217}, {0x016F, 249}, {0x0170, 219}, {0x0171, 251}, {0x017B, 175}, {0x017C, 191},
    {0x02C7, 161}, {0x02D8, 162}, {0x02D9, 255}, {0x02DB, 178}, {0x02DD, 189}};

bool CentralEuropeanOutputRunning() {
  const TXqvRunningGenerationProbe& probe = RunningGenerationProbe();
  // Three things must hold: a probe is set, it reports a running generation, and that one forces
  // its output encoding with the East European charset.
  if (!probe) return false;
  const std::optional<TXqvRunningGenerationEncoding> running = probe();
  return running && running->ForceOutputEncoding && running->ProjectCharset == cXqvCharsetEastEurope;
}

// --- Punycode --------------------------------------------------------------------

constexpr quint32 kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72,
                  kInitialN = 128, kMaxInt = 0xFFFFFFFFu;
// Longer labels are left as written: no host has them, and both directions
// take time that grows with the square of the length.
constexpr qsizetype kMaxPunycodeLabel = 4096;

// Picks the bias for the next number from the size of the last one. The first delta, which
// includes the jump up from 128, is divided by 700, later ones by 2. For a first delta of 745 with
// 6 points this leaves 1, then 36 * 1 / 39, so a bias of 0.
quint32 Adapt(quint32 delta, quint32 numPoints, bool firstTime) {
  delta = firstTime ? delta / kDamp : delta / 2;
  delta += delta / numPoints;
  quint32 k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Digits 0 to 25 are the letters a to z, and 26 to 35 the figures 0 to 9.
QChar EncodeDigit(quint32 d) { return QLatin1Char(char(d < 26 ? 'a' + d : '0' + (d - 26))); }

// kBase, one past the largest digit, marks a character that is no digit, and the decoder refuses
// it. Both letter cases read alike.
quint32 DecodeDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return kBase;
}

// k minus bias, held to the range 1 to 26. Testing k <= bias first keeps the unsigned subtraction
// from wrapping. With the initial bias of 72, positions 36 and 72 give 1 and position 108 gives
// 26.
quint32 Threshold(quint32 k, quint32 bias) {
  return k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
}

// The code points of the text; nothing when it holds a lone surrogate.
std::optional<std::vector<quint32>> CodePoints(const QString& s) {
  std::vector<quint32> cps;
  cps.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      cps.push_back(QChar::surrogateToUcs4(c, s[i + 1]));
      ++i;
    } else if (c.isSurrogate()) {
      return std::nullopt;
    } else {
      cps.push_back(c.unicode());
    }
  }
  return cps;
}

QString FromCodePoints(const std::vector<quint32>& cps) {
  QString s;
  s.reserve(qsizetype(cps.size()));
  for (quint32 cp : cps) {
    if (QChar::requiresSurrogates(cp)) {
      s += QChar(QChar::highSurrogate(cp));
      s += QChar(QChar::lowSurrogate(cp));
    } else {
      s += QChar(char16_t(cp));
    }
  }
  return s;
}

bool IsAscii(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The IDNA mapping that host labels get before Punycode.
QString MapIdnLabel(QString aLabel) {
  // "straße" becomes the plain ASCII "strasse" and needs no Punycode. The label must come in lower
  // case, since the capital sharp s is not mapped; IdnEncode sees to that.
  aLabel.replace(QChar(0x00DF), QLatin1String("ss"));
  aLabel.replace(QChar(0x03C2), QChar(0x03C3));
  aLabel.remove(QChar(0x200C));
  aLabel.remove(QChar(0x200D));
  return aLabel;
}

bool IsAceLabel(const QString& aLabel) { return aLabel.startsWith(QLatin1String("xn--"), Qt::CaseInsensitive); }

// --- Variants ---------------------------------------------------------------------

bool IsNullVariant(const QVariant& v) { return !v.isValid() || v.isNull(); }

QString VariantText(const QVariant& v) { return IsNullVariant(v) ? QString() : v.toString(); }

// Bool is not among the numbers: VarToBoolDef tests for it separately, and VarToFloatDef reads it
// as text.
bool IsNumberVariant(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

class TXqvCliServiceUtils : public TXqvCliService, public IXqvCliServiceUtils {
 public:
  // --- Base64 ---
  QString Base64Decode(const QString& encoded) override {
    // A byte order mark at the start is text too: what was encoded comes back.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Two steps: bytes from the Base64 text, then text from the bytes. Bytes that are no valid
    // UTF-8 come out as replacement characters.
    return utf8(DecodeBase64Bytes(encoded.toLatin1()));
  }
  void Base64Decode(const QString& encoded, QString& decoded) override { decoded = Base64Decode(encoded); }
  qint64 Base64Decode(QIODevice* encoded, QIODevice* decoded) override {
    return WriteAll(decoded, DecodeBase64Bytes(ReadRest(encoded)));
  }
  int Base64Decode(const QString& encoded, QIODevice* decoded) override {
    return int(WriteAll(decoded, DecodeBase64Bytes(encoded.toLatin1())));
  }
  QString Base64Encode(const QString& decoded) override { return QString::fromLatin1(decoded.toUtf8().toBase64()); }
  void Base64Encode(const QString& decoded, QString& encoded) override { encoded = Base64Encode(decoded); }
  QString Base64Encode(QIODevice* decoded) override { return QString::fromLatin1(ReadRest(decoded).toBase64()); }
  void Base64Encode(QIODevice* decoded, QString& encoded) override { encoded = Base64Encode(decoded); }
  qint64 Base64Encode(QIODevice* decoded, QIODevice* encoded) override {
    return WriteAll(encoded, ReadRest(decoded).toBase64());
  }

  // --- Numbering ---
  QString DecToAlpha(int aValue, bool isUpperCase) override {
    if (aValue <= 0) return QString();
    // The letter is repeated: 26 gives "z", 27 "aa" and 28 "bb". For 28, (28 - 1) % 26 is 1, the
    // "b", and (28 - 1) / 26 + 1 is a length of 2.
    const QChar letter(char16_t((isUpperCase ? 'A' : 'a') + (aValue - 1) % 26));
    return QString((aValue - 1) / 26 + 1, letter);
  }

  QString DecToRoman(int aValue, bool isUpperCase) override {
    // Works from the largest value down; the subtractive pairs stand in the table so that 4
    // becomes "IV" and not "IIII". 1994 goes M, CM, XC, IV. Zero and negative values give an empty
    // text, and from 4000 on the M simply repeats.
    static const struct {
      int Value;
      const char* Symbol;
    } pairs[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString out;
    int rest = aValue;
    for (const auto& p : pairs)
      while (rest >= p.Value) {
        out += QLatin1String(p.Symbol);
        rest -= p.Value;
      }
    return isUpperCase ? out : out.toLower();
  }

  int ExtractTrailingInt(const QString& S, int aDefaultValue) override {
    // Scans back over ASCII digits only: "Topic12" gives 12 and "a007" gives 7. A sign is not
    // read, so "x-5" gives 5. Without digits, or with a number beyond int, the default comes back.
    qsizetype start = S.size();
    while (start > 0 && S[start - 1].unicode() >= '0' && S[start - 1].unicode() <= '9') --start;
    if (start == S.size()) return aDefaultValue;
    bool ok = false;
    const int value = QStringView(S).mid(start).toInt(&ok);
    return ok ? value : aDefaultValue;
  }

  QString FormatListNumbers(const QString& aFormatString, const TXqvIntegerArray& aListNumbers) override {
    QString out;
    // The format is read from its end and numbers are taken from the end of the list, so the last
    // placeholder gets the last number: "n.n" with 1, 2, 3 gives "2.3". With 3 alone it gives
    // ".3", as other characters stay when the numbers run out.
    qsizetype next = aListNumbers.size() - 1;
    auto take = [&](int& aNumber) {
      if (next < 0) return false;
      aNumber = aListNumbers[next--];
      return true;
    };
    for (qsizetype i = aFormatString.size() - 1; i >= 0; --i) {
      const char16_t c = aFormatString[i].unicode();
      int number = 0;
      QString piece;
      switch (c) {
        case 'n':
          // A number of zero or less prints nothing but is still used up, so the placeholders
          // further left keep their numbers.
          if (take(number) && number > 0) piece = QString::number(number);
          break;
        case 'A': case 'a':
          if (take(number)) piece = DecToAlpha(number, c == 'A');
          break;
        case 'R': case 'r':
          if (take(number)) piece = DecToRoman(number, c == 'R');
          break;
        case 't':
          // Reading backwards meets the "t" before its backslash, so the test looks left and then
          // skips the backslash.
          if (i > 0 && aFormatString[i - 1] == QLatin1Char('\\')) {
            piece = QStringLiteral("\t");
            --i;
          } else {
            piece = aFormatString[i];
          }
          break;
        default:
          piece = aFormatString[i];
      }
      out.prepend(piece);
    }
    return out;
  }

  // --- Colours ---
  TColor HexToTColor(const QString& sColor) override {
    const QString s = sColor.startsWith(QLatin1Char('#')) ? sColor.mid(1) : sColor;
    // Five digits pass, with a last channel of one digit: "12345" gives 18, 52 and 5. Shorter
    // texts, and a wrong digit within the first six, give 0; characters after the sixth are
    // ignored.
    if (s.size() < 5) return 0;
    int channel[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const QString pair = s.mid(k * 2, 2);
      int v = 0;
      for (QChar c : pair) {
        const int d = HexDigit(c.unicode());
        if (d < 0) return 0;
        v = v * 16 + d;
      }
      channel[k] = v;
    }
    return XqvRGB(channel[0], channel[1], channel[2]);
  }

  QString TColorToHex(const QString& Color) override {
    bool ok = false;
    // The text holds the colour as a decimal number, not as hex digits; what does not parse counts
    // as 0.
    const int value = Color.trimmed().toInt(&ok);
    return TColorToHex(TColor(ok ? value : 0));
  }
  QString TColorToHex(TColor Color) override { return XqvColorToHex(Color, false); }

  // --- HTML ---
  QString HTMLDecode(const QString& S) override {
    QString out;
    out.reserve(S.size());
    static const struct {
      const char* Name;
      char16_t Char;
    } names[] = {{"&amp;", '&'}, {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}, {"&quot;", '"'}};
    // One pass, whose output is not read again: "&amp;lt;" gives "&lt;", not "<". Other names,
    // such as "&nbsp;", and references that do not parse are copied as written.
    for (qsizetype i = 0; i < S.size(); ++i) {
      if (S[i] != QLatin1Char('&')) {
        out += S[i];
        continue;
      }
      const QStringView rest = QStringView(S).mid(i);
      bool done = false;
      for (const auto& n : names)
        if (rest.startsWith(QLatin1String(n.Name))) {
          out += QChar(n.Char);
          // Stops on the last character of the name, as the loop's own ++i moves past it.
          i += qsizetype(qstrlen(n.Name)) - 1;
          done = true;
          break;
        }
      if (!done && rest.startsWith(QLatin1String("&#"))) done = DecodeNumericReference(S, i, out);
      if (!done) out += S[i];
    }
    return out;
  }

  QString HTMLEncode(const QString& S) override {
    QString text = S;
    if (CentralEuropeanOutputRunning())
      for (QChar& c : text)
        for (const auto& m : kWindows1250Bytes)
          if (c.unicode() == m.Char) {
            c = QChar(char16_t(m.Byte));
            break;
          }
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
      const char16_t c = ch.unicode();
      // The apostrophe passes through here, while HTMLEscape writes it as "&#39;".
      switch (c) {
        case '"': out += QLatin1String("&quot;"); continue;
        case '&': out += QLatin1String("&amp;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case 0x20AC: out += QLatin1String("&euro;"); continue;
        case 0x2122: out += QLatin1String("&trade;"); continue;
        default: break;
      }
      // The table starts at 161, so "é" (233) is entry 72, "eacute". An empty entry fails this
      // test, and the character is copied as it is further down.
      if (c >= 161 && c <= 255 && *kLatin1Entities[c - 161]) {
        out += QLatin1Char('&') + QLatin1String(kLatin1Entities[c - 161]) + QLatin1Char(';');
      } else if (std::find(std::begin(kDecimalReferenceChars), std::end(kDecimalReferenceChars), c) !=
                 std::end(kDecimalReferenceChars)) {
        out += QStringLiteral("&#") + QString::number(int(c)) + QLatin1Char(';');
      } else {
        out += ch;
      }
    }
    return out;
  }

  QString HTMLEscape(const QString& S) override {
    // Most texts a page escapes (captions, names, paths) have nothing to
    // escape: they are handed back as they are, without a copy.
    const char16_t* const begin = reinterpret_cast<const char16_t*>(S.utf16());
    const char16_t* const end = begin + S.size();
    const char16_t* first = begin;
    while (first != end && *first != '"' && *first != '&' && *first != '\'' && *first != '<' && *first != '>') ++first;
    if (first == end && !S.isNull()) return S;
    QString out;
    out.reserve(S.size() + 16);
    // The stretch before the first hit is copied in one go; only the rest is tested again.
    out.append(QStringView(begin, first));
    for (QChar ch : QStringView(first, end)) {
      switch (ch.unicode()) {
        case '"': out += QLatin1String("&quot;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += ch;
      }
    }
    return out;
  }

  QString HTMLToText(const QString& HtmlInput) override { return XqvHtmlToText(HtmlInput); }
  void HTMLToTextAhead(const QStringList& aHtmls) override { XqvHtmlToTextAhead(aHtmls); }

  // --- Host names ---
  QString IdnEncode(const QString& S) override {
    // Lower-casing comes first, because Punycode keeps code points exactly and "Bücher" and
    // "bücher" would give different names. "Bücher.example" becomes "xn--bcher-kva.example".
    QStringList labels = S.toLower().split(QLatin1Char('.'));
    for (QString& label : labels) {
      label = MapIdnLabel(label);
      if (IsAscii(label)) continue;
      // A label that is refused, for a lone surrogate or its length, stays in its mapped form, and
      // the other labels are still converted.
      if (const std::optional<QString> puny = XqvPunycodeEncode(label)) label = QStringLiteral("xn--") + *puny;
    }
    return labels.join(QLatin1Char('.'));
  }

  QString IdnDecode(const QString& S) override {
    QStringList labels = S.split(QLatin1Char('.'));
    bool changed = false;
    for (QString& label : labels) {
      if (!IsAceLabel(label)) continue;
      // mid(4) drops the "xn--". A label that does not decode stays as written.
      const std::optional<QString> decoded = XqvPunycodeDecode(label.mid(4));
      // An empty label is no host name: "xn--" alone stays.
      if (decoded && !decoded->isEmpty()) {
        label = *decoded;
        changed = true;
      }
    }
    return changed ? labels.join(QLatin1Char('.')) : S;
  }

  // --- JavaScript ---
  QString JSEncode(const QString& S) override {
    QString out;
    out.reserve(S.size() * 3);
    for (QChar ch : S) {
      const char16_t c = ch.unicode();
      // This is the form that JavaScript's unescape reads: a space becomes "%20" and "é" becomes
      // "%u00E9". Characters beyond U+FFFF are written as two "%u" groups, one for each surrogate.
      if (c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        out += ch;
      } else if (c < 128) {
        AppendPercentByte(out, static_cast<unsigned char>(c));
      } else {
        out += QStringLiteral("%u") + QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper();
      }
    }
    return out;
  }

  QString JSEscapeQuote(const QString& S) override {
    QString out;
    out.reserve(S.size());
    for (QChar ch : S) {
      if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) out += QLatin1Char('\\');
      out += ch;
    }
    return out;
  }

  // --- Desktop ---
  void OpenFolderInExplorer(const QString& aFolderPath) override {
    QDesktopServices::openUrl(QUrl::fromLocalFile(aFolderPath));
  }
  // "www.example.com" opens as a web address, as the shell does it.
  void OpenWebBrowser(const QString& aUrl) override { QDesktopServices::openUrl(QUrl::fromUserInput(aUrl)); }

  // --- URLs ---
  QString RecursiveUrlDecode(const QString& anUrl) override {
    // "%2520" gives "%20" and then a space. The loop ends because a pass that changes anything
    // either shortens the text or turns "+" into spaces, which later passes leave alone. "%0A" and
    // "%0D" stay, as UrlDecode keeps them.
    QString current = anUrl;
    for (;;) {
      const QString next = UrlDecode(current);
      if (next == current) return current;
      current = next;
    }
  }

  QString ReplaceHrefInTag(const QString& aTag, const QString& aNewHref) override {
    static const QLatin1String pattern("href=");
    qsizetype matched = 0;
    for (qsizetype i = 0; i < aTag.size(); ++i) {
      const QChar c = aTag[i];
      // All of "href=" has matched, so c is the character after it. Only a quote counts; otherwise
      // the search starts over.
      if (matched == pattern.size()) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
          // Looks for the same kind of quote that opened the value, so an apostrophe inside double
          // quotes does not end it. The quotes are kept and aNewHref goes between them as given.
          const qsizetype close = aTag.indexOf(c, i + 1);
          if (close < 0) return aTag.left(i + 1) + aNewHref + aTag.right(1);
          return aTag.left(i + 1) + aNewHref + aTag.mid(close);
        }
        matched = 0;
        continue;
      }
      matched = (c == pattern[matched]) ? matched + 1 : 0;
    }
    return aTag;
  }

  QString UrlEncode(const QString& S) override {
    // A text of plain ASCII with nothing to escape and no escape sequence
    // to normalise comes back as it is.
    bool plain = !S.isNull();
    for (const char16_t* p = reinterpret_cast<const char16_t*>(S.utf16()), *e = p + S.size(); plain && p != e; ++p) {
      const char16_t c = *p;
      if (c <= 32 || c >= 127 || c == '"' || c == '%' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
          c == '{' || c == '|' || c == '}') {
        plain = false;
        break;
      }
    }
    if (plain) return S;
    const QByteArray bytes = S.toUtf8();
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      // An escape that is already there is kept and only gets upper-case digits, so "%c3%a9"
      // becomes "%C3%A9" and a second encoding changes nothing. A "%" without two hex digits after
      // it becomes "%25".
      if (b == '%' && i + 2 < bytes.size() && HexDigit(char16_t(bytes[i + 1])) >= 0 &&
          HexDigit(char16_t(bytes[i + 2])) >= 0) {
        out += QLatin1Char('%');
        out += QLatin1Char(kUpperHex[HexDigit(char16_t(bytes[i + 1]))]);
        out += QLatin1Char(kUpperHex[HexDigit(char16_t(bytes[i + 2]))]);
        i += 2;
        continue;
      }
      // Tests UTF-8 bytes, so "é" becomes "%C3%A9". Characters with a meaning in addresses, such
      // as "/", "?", "#" and "&", are left alone: the method suits whole addresses, not single
      // parameter values.
      const bool escape = b <= 32 || b >= 127 || b == '"' || b == '%' || b == '<' || b == '>' || b == '\\' ||
                          b == '^' || b == '`' || b == '{' || b == '|' || b == '}';
      if (escape)
        AppendPercentByte(out, b);
      else
        out += QLatin1Char(char(b));
    }
    return out;
  }

  QString UrlDecode(const QString& S) override {
    QString out;
    out.reserve(S.size());
    // Neighbouring escapes are gathered and converted together, since "%C3%A9" is one "é" and
    // either byte alone would be invalid UTF-8. Anything else flushes them first, which keeps the
    // order.
    QByteArray pending;
    auto flush = [&] {
      if (!pending.isEmpty()) out += QString::fromUtf8(pending);
      pending.clear();
    };
    for (qsizetype i = 0; i < S.size(); ++i) {
      const QChar c = S[i];
      if (c == QLatin1Char('%') && i + 2 < S.size() && HexDigit(S[i + 1].unicode()) >= 0 &&
          HexDigit(S[i + 2].unicode()) >= 0) {
        const int b = HexDigit(S[i + 1].unicode()) * 16 + HexDigit(S[i + 2].unicode());
        if (b == 13 || b == 10) {
          // Line breaks stay encoded: a decoded address never gains one.
          flush();
          out += QStringView(S).mid(i, 3);
        } else {
          pending += char(b);
        }
        i += 2;
        continue;
      }
      flush();
      // A bare "+" is read as a space, as in form data; a plus sign has to arrive as "%2B".
      out += (c == QLatin1Char('+')) ? QChar(QLatin1Char(' ')) : c;
    }
    flush();
    return out;
  }

  QString URLFixSpaceEncodingForChm(const QString& anUrl) override {
    // The two parts go opposite ways: "my page.htm#a%20b" becomes "my%20page.htm#a b". Only the
    // first "#" divides them.
    const qsizetype hash = anUrl.indexOf(QLatin1Char('#'));
    if (hash < 0) return QString(anUrl).replace(QLatin1Char(' '), QLatin1String("%20"));
    return anUrl.left(hash + 1).replace(QLatin1Char(' '), QLatin1String("%20")) +
           anUrl.mid(hash + 1).replace(QLatin1String("%20"), QLatin1String(" "));
  }

  QString URLRemoveHash(const QString& anUrl) override {
    const qsizetype hash = anUrl.indexOf(QLatin1Char('#'));
    return hash < 0 ? anUrl : anUrl.left(hash);
  }

  QString FixHttpPath(const QString& aPath) override {
    // Decoding comes before cleaning, so that an encoded ".." or slash is resolved too. A relative
    // path is taken from the process's current directory, and the result changes with it.
    return QDir::cleanPath(QDir::current().absoluteFilePath(UrlDecode(aPath)));
  }

  // --- Streams ---
  QString StreamReadString(QIODevice* Stream, qint64 Count, TXqvTextEncoding Encoding) override {
    if (!Stream) throw EArgumentException(QStringLiteral("Stream"));
    // A negative Count asks for everything from the current position on. Count is in bytes, not
    // characters: "é" in UTF-8 needs 2.
    if (Count < 0) Count = std::max<qint64>(0, Stream->size() - Stream->pos());
    if (Count > INT_MAX) throw EArgumentOutOfRangeException(QStringLiteral("Requested read size is too large."));
    if (Count == 0) return QString();
    const QByteArray bytes = Stream->read(Count);
    if (bytes.size() != Count) throw EInOutError(QStringLiteral("Stream read error"));
    // Stateless makes a sequence cut off at the end an error, instead of holding it back for a
    // next call that does not come.
    QStringDecoder decoder(Encoding.value_or(QStringConverter::Utf8), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
  }

  void StreamWriteString(QIODevice* Stream, const QString& S, TXqvTextEncoding Encoding) override {
    if (!Stream) throw EArgumentException(QStringLiteral("Stream"));
    if (S.isEmpty()) return;
    QStringEncoder encoder(Encoding.value_or(QStringConverter::Utf8), QStringConverter::Flag::Stateless);
    // Neither a length nor a terminator is written, so whoever reads the text back with
    // StreamReadString has to know its size in bytes.
    const QByteArray bytes = encoder.encode(S);
    WriteAll(Stream, bytes);
  }

  // --- String arrays ---
  QString StringArrayConcat(const QStringList& aStringArray, const QString& aSeparator) override {
    return aStringArray.join(aSeparator);
  }

  void StringArrayDelete(QStringList& aStringArray, const QString& aText, bool isCaseSensitive) override {
    // Removes the first match only; further equal entries stay.
    const int i = StringArrayIndexOf(aStringArray, aText, isCaseSensitive);
    if (i >= 0) aStringArray.removeAt(i);
  }

  void StringArrayDelete(QStringList& aStringArray, int anIndex, int aCount) override {
    if (anIndex < 0 || anIndex >= aStringArray.size() || aCount <= 0) return;
    // The count is cut to what is there: from index 3 of 5 entries, a count of 10 removes 2.
    const qsizetype count = std::min<qsizetype>(aCount, aStringArray.size() - anIndex);
    aStringArray.remove(anIndex, count);
  }

  bool StringArrayIncludes(const QStringList& aStringArray, const QString& aText, bool isCaseSensitive) override {
    return StringArrayIndexOf(aStringArray, aText, isCaseSensitive) >= 0;
  }

  int StringArrayIndexOf(const QStringList& aStringArray, const QString& aText, bool isCaseSensitive) override {
    // Ignoring case folds only a to z, so "é" does not find "É" in either mode. Deleting by text
    // and StringArrayIncludes go through here and follow the same rule.
    for (qsizetype i = 0; i < aStringArray.size(); ++i)
      if (isCaseSensitive ? aStringArray[i] == aText : CompareAsciiNoCase(aStringArray[i], aText) == 0)
        return int(i);
    return -1;
  }

  void StringArrayPush(QStringList& aStringArray, const QString& aText) override { aStringArray.append(aText); }
  void StringArrayPush(QStringList& aStringArray, const QStringList& aList) override { aStringArray.append(aList); }

  void StringArraySort(QStringList& aStringArray, bool isCaseSensitive) override {
    // The sort is stable: entries that differ only in ASCII case keep their order when case is
    // ignored, so "b", "A", "a" gives "A", "a", "b".
    if (isCaseSensitive)
      std::stable_sort(aStringArray.begin(), aStringArray.end(),
                       [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    else
      std::stable_sort(aStringArray.begin(), aStringArray.end(),
                       [](const QString& a, const QString& b) { return CompareAsciiNoCase(a, b) < 0; });
  }

  QStringList StringArrayToStringList(const QStringList& aStringArray) override { return aStringArray; }

  // --- Units ---
  double TwipsToInches(double aValue) override { return aValue / 1440; }
  // An inch has 1440 twips, so the factor is 2.54 / 1440, rounded.
  double TwipsToCm(double aValue) override { return aValue * 0.001763889; }

  // --- Variants ---
  bool VarToBoolDef(const QVariant& aValue, bool aDefaultValue) override {
    // Only a null value gives the default; text that is neither true, false nor a number raises,
    // and so does an empty text that is not null.
    if (IsNullVariant(aValue)) return aDefaultValue;
    if (aValue.typeId() == QMetaType::Bool) return aValue.toBool();
    if (IsNumberVariant(aValue)) return aValue.toDouble() != 0;
    const QString text = aValue.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    // The default locale's notation goes first and the C notation second, so with a decimal comma
    // both "0,5" and "0.5" are read.
    const double number = QLocale().toDouble(text, &ok);
    if (!ok) {
      const double cNumber = QLocale::c().toDouble(text, &ok);
      if (ok) return cNumber != 0;
      throw EConvertError(QStringLiteral("Could not convert variant of type (%s) into type (Boolean)"),
                          {QString::fromLatin1(aValue.metaType().name())});
    }
    return number != 0;
  }

  double VarToFloatDef(const QVariant& aValue, double aDefaultValue) override {
    // Numbers skip the text form, so the locale cannot touch them. Text is read by the default
    // locale only, without the second try of VarToBoolDef.
    if (IsNumberVariant(aValue)) return aValue.toDouble();
    bool ok = false;
    const double v = QLocale().toDouble(VariantText(aValue).trimmed(), &ok);
    return ok ? v : aDefaultValue;
  }

  int VarToIntDef(const QVariant& aValue, int aDefaultValue) override {
    bool ok = false;
    // Goes through text even for numbers, so nothing is rounded: a double of 3.7 becomes "3.7",
    // does not parse as a whole number and gives the default. So does a value beyond the range of
    // int.
    const int v = VariantText(aValue).trimmed().toInt(&ok);
    return ok ? v : aDefaultValue;
  }

  qint64 VarToInt64Def(const QVariant& aValue, qint64 aDefaultValue) override {
    bool ok = false;
    const qint64 v = VariantText(aValue).trimmed().toLongLong(&ok);
    return ok ? v : aDefaultValue;
  }

  QString VarToStrDef(const QVariant& aValue, const QString& aDefaultValue) override {
    return IsNullVariant(aValue) ? aDefaultValue : aValue.toString();
  }

 private:
  // "&#" decimal or "&#x" hexadecimal digits and ";" at anIndex: appends the
  // character and moves anIndex to the ";". Values that are no character
  // (0, surrogates, beyond U+10FFFF) stay as written.
  static bool DecodeNumericReference(const QString& S, qsizetype& anIndex, QString& anOut) {
    // anIndex and anOut change only on success; on false the caller copies the "&" and goes on
    // with the next character.
    qsizetype j = anIndex + 2;
    const bool hex = j < S.size() && (S[j] == QLatin1Char('x') || S[j] == QLatin1Char('X'));
    if (hex) ++j;
    const qsizetype digitsStart = j;
    quint32 value = 0;
    while (j < S.size()) {
      const char16_t c = S[j].unicode();
      const int d = hex ? HexDigit(c) : ((c >= '0' && c <= '9') ? c - '0' : -1);
      if (d < 0) break;
      value = value * (hex ? 16 : 10) + quint32(d);
      // Checked at each digit, so value is at most 0x10FFFF before the next multiplication and 32
      // bits suffice however many digits follow.
      if (value > 0x10FFFF) return false;
      ++j;
    }
    if (j == digitsStart || j >= S.size() || S[j] != QLatin1Char(';')) return false;
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
    anOut += FromCodePoints({value});
    anIndex = j;
    return true;
  }
};

}  // namespace

void SetRunningGenerationProbe(TXqvRunningGenerationProbe aProbe) { RunningGenerationProbe() = std::move(aProbe); }

std::optional<QString> XqvPunycodeEncode(const QString& aLabel) {
  // Writes the ASCII characters first, then for each other code point, in ascending order, the
  // number of steps since the last insertion. For "bücher" it writes "bcher-"; then delta is (252
  // - 128) * 6 + 1 = 745, whose digits 10, 21 and 0 give "kva".
  const std::optional<std::vector<quint32>> input = CodePoints(aLabel);
  if (!input || input->size() > size_t(kMaxPunycodeLabel)) return std::nullopt;
  QString out;
  for (quint32 cp : *input)
    if (cp < 0x80) out += QChar(char16_t(cp));
  const quint32 basic = quint32(out.size());
  quint32 handled = basic;
  if (basic > 0) out += QLatin1Char('-');
  quint32 n = kInitialN, delta = 0, bias = kInitialBias;
  while (handled < input->size()) {
    quint32 m = kMaxInt;
    // m becomes the smallest code point not written yet; n is then raised to it in one step, past
    // the values that do not occur.
    for (quint32 cp : *input)
      if (cp >= n && cp < m) m = cp;
    // Tested by division before multiplying, so that delta cannot wrap.
    if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (quint32 cp : *input) {
      // A smaller code point is a position the decoder steps over, so it counts as one; delta
      // coming back to 0 means it overflowed.
      if (cp < n && ++delta == 0) return std::nullopt;
      if (cp != n) continue;
      quint32 q = delta;
      for (quint32 k = kBase;; k += kBase) {
        const quint32 t = Threshold(k, bias);
        // A digit below its threshold ends the number, which is why the numbers need no separator.
        if (q < t) break;
        out += EncodeDigit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += EncodeDigit(q);
      bias = Adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    // Steps past the end of the label and on to the next value of n, as the decoder's division by
    // the number of positions expects.
    ++delta;
    ++n;
  }
  return out;
}

std::optional<QString> XqvPunycodeDecode(const QString& aPunycode) {
  if (aPunycode.size() > kMaxPunycodeLabel) return std::nullopt;
  std::vector<quint32> output;
  // The last dash divides the ASCII part from the digits, since the ASCII part may hold dashes
  // itself.
  const qsizetype delimiter = aPunycode.lastIndexOf(QLatin1Char('-'));
  const qsizetype basicEnd = delimiter < 0 ? 0 : delimiter;
  for (qsizetype j = 0; j < basicEnd; ++j) {
    const char16_t c = aPunycode[j].unicode();
    if (c >= 0x80) return std::nullopt;
    output.push_back(c);
  }
  quint32 n = kInitialN, i = 0, bias = kInitialBias;
  // Each round reads one number and inserts one code point. For "bcher-kva" the digits 10, 21 and
  // 0 have the weights 1, 35 and 1225 and give 745; with 6 positions, 745 / 6 = 124 raises n to
  // 252, the "ü", and the remainder 1 is its place.
  for (qsizetype in = basicEnd > 0 ? basicEnd + 1 : 0; in < aPunycode.size();) {
    const quint32 oldi = i;
    quint32 w = 1;
    for (quint32 k = kBase;; k += kBase) {
      if (in >= aPunycode.size()) return std::nullopt;
      const quint32 digit = DecodeDigit(aPunycode[in++].unicode());
      if (digit >= kBase) return std::nullopt;
      // i + digit * w must fit into 32 bits; the division tests that without overflowing itself.
      if (digit > (kMaxInt - i) / w) return std::nullopt;
      i += digit * w;
      const quint32 t = Threshold(k, bias);
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const quint32 count = quint32(output.size()) + 1;
    bias = Adapt(i - oldi, count, oldi == 0);
    if (i / count > kMaxInt - n) return std::nullopt;
    n += i / count;
    i %= count;
    // Surrogates and values past U+10FFFF are no characters, so a label that yields one is refused
    // whole.
    if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    output.insert(output.begin() + i, n);
    // The next number counts from behind the character just inserted.
    ++i;
  }
  return FromCodePoints(output);
}

void RegisterServiceUtils(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceUtils, TXqvCliServiceUtils>();
}
