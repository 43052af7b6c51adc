#include "Xqv.RichText.CodePages.h"

#include <QHash>

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace {

int gAnsiCodePage = 1252;

// Windows-1252 for the bytes 0x80..0x9F; the other bytes are Latin-1.
constexpr char16_t kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct TCharsetRow {
  int Charset;
  int CodePage;
};
// Windows character sets and their code pages.
constexpr TCharsetRow kCharsets[] = {
    {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
    {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
    {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 437},
};

// Converters are opened on first use and kept; one lock guards them, since
// an iconv descriptor keeps state between calls.
std::mutex gLock;

// The open converters by direction; closed when the program ends.
struct TConverters {
  QHash<QByteArray, iconv_t> Open;
  ~TConverters() {
    for (iconv_t cd : std::as_const(Open))
      if (cd != iconv_t(-1)) iconv_close(cd);
  }
};

iconv_t Converter(const QByteArray& aTo, const QByteArray& aFrom) {
  static TConverters converters;
  const QByteArray key = aTo + '<' + aFrom;
  auto it = converters.Open.constFind(key);
  if (it != converters.Open.constEnd()) return it.value();
  iconv_t cd = iconv_open(aTo.constData(), aFrom.constData());
  converters.Open.insert(key, cd);
  return cd;
}

bool IsAscii(const QString& aText) {
  for (QChar c : aText)
    if (c.unicode() >= 0x80) return false;
  return true;
}

int Resolve(int aCodePage) { return aCodePage <= 0 ? gAnsiCodePage : aCodePage; }

// Code pages whose ASCII half is ASCII (not EBCDIC, not UTF-16): ASCII text
// needs no converter there.
bool KeepsAscii(int cp) {
  return cp == 874 || (cp >= 932 && cp <= 950) || (cp >= 1250 && cp <= 1258) || cp == 1361 || cp == 10000 ||
         cp == 20127 || cp == 20866 || cp == 21866 || (cp >= 28591 && cp <= 28605) || cp == 51932 || cp == 51949 ||
         (cp >= 437 && cp <= 869);
}

// UTF-16 to the code page through cd; a unit the code page lacks (or a
// broken surrogate) becomes "?".
QByteArray Encode(iconv_t cd, const QString& aText) {
  QByteArray out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  QByteArray in(reinterpret_cast<const char*>(aText.utf16()), aText.size() * 2);
  char* inPtr = in.data();
  size_t inLeft = size_t(in.size());
  QByteArray buf(int(inLeft) * 2 + 16, Qt::Uninitialized);
  while (inLeft > 0) {
    char* outPtr = buf.data();
    size_t outLeft = size_t(buf.size());
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buf.constData(), buf.size() - qsizetype(outLeft));
    if (r != size_t(-1)) break;
    if (errno == E2BIG) continue;
    out += '?';
    // A whole surrogate pair the code page lacks is one "?"; a broken
    // surrogate is one "?" and the unit after it is read again.
    auto unitAt = [&](size_t k) { return char16_t(uchar(inPtr[k]) | (uchar(inPtr[k + 1]) << 8)); };
    const char16_t unit = unitAt(0);
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && inLeft >= 4 && unitAt(2) >= 0xDC00 && unitAt(2) < 0xE000;
    size_t skip = pair ? 4 : 2;
    if (skip > inLeft) skip = inLeft;
    inPtr += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Shift states (ISO-2022 and the like) end in their initial state.
  char tail[16];
  char* tailPtr = tail;
  size_t tailLeft = sizeof tail;
  if (iconv(cd, nullptr, nullptr, &tailPtr, &tailLeft) != size_t(-1)) out.append(tail, qsizetype(sizeof tail - tailLeft));
  return out;
}

// The code page's bytes to UTF-16 through cd; a sequence the code page does
// not define becomes U+FFFD and reading goes on after its first byte.
QString Decode(iconv_t cd, const QByteArray& aBytes) {
  QString out;
  out.reserve(aBytes.size());
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  QByteArray in = aBytes;
  char* inPtr = in.data();
  size_t inLeft = size_t(in.size());
  QByteArray buf(qMax<qsizetype>(64, in.size() * 4), Qt::Uninitialized);
  auto flush = [&](const char* aEnd) {
    const qsizetype n = (aEnd - buf.constData()) / 2;
    out.append(reinterpret_cast<const QChar*>(buf.constData()), n);
  };
  while (inLeft > 0) {
    char* outPtr = buf.data();
    size_t outLeft = size_t(buf.size());
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    flush(outPtr);
    if (r != size_t(-1)) break;
    if (errno == E2BIG) continue;
    out += QChar(0xFFFD);
    if (errno == EINVAL) break;  // a sequence cut off by the end of the input
    ++inPtr;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

QString Decode1252(const QByteArray& aBytes) {
  QString out(aBytes.size(), Qt::Uninitialized);
  QChar* d = out.data();
  for (qsizetype i = 0; i < aBytes.size(); ++i) d[i] = QChar(RVWindows1252ToUnicode(uchar(aBytes[i])));
  return out;
}

bool IsWindows1252Label(const QString& n) {
  return n == QLatin1String("windows-1252") || n == QLatin1String("iso-8859-1") || n == QLatin1String("latin1") ||
         n == QLatin1String("us-ascii") || n == QLatin1String("cp1252") || n == QLatin1String("iso8859-1") ||
         n == QLatin1String("l1") || n == QLatin1String("ascii");
}

}  // namespace

int RVGetAnsiCodePage() { return gAnsiCodePage; }
void RVSetAnsiCodePage(int aCodePage) { gAnsiCodePage = aCodePage > 0 ? aCodePage : 1252; }

int RVCharsetToCodePage(int aCharset) {
  if (aCharset == 1) return gAnsiCodePage;
  for (const TCharsetRow& r : kCharsets)
    if (r.Charset == aCharset) return r.CodePage;
  return 1252;
}

QByteArray RVCodePageName(int aCodePage) {
  switch (aCodePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 10000: return "MACINTOSH";
    case 1361: return "JOHAB";
    default: break;
  }
  if (aCodePage <= 0) return {};
  if (aCodePage >= 28591 && aCodePage <= 28605) return "ISO-8859-" + QByteArray::number(aCodePage - 28590);
  return "CP" + QByteArray::number(aCodePage);
}

bool RVTryUnicodeToCodePage(const QString& aText, int aCodePage, QByteArray& aOut) {
  const int cp = Resolve(aCodePage);
  if (cp == 65001) {
    aOut = aText.toUtf8();
    return true;
  }
  const QByteArray name = RVCodePageName(cp);
  std::lock_guard<std::mutex> lock(gLock);
  iconv_t cd = Converter(name, "UTF-16LE");
  if (cd == iconv_t(-1)) return false;
  aOut = KeepsAscii(cp) && IsAscii(aText) ? aText.toLatin1() : Encode(cd, aText);
  return true;
}

QByteArray RVUnicodeToCodePage(const QString& aText, int aCodePage) {
  QByteArray out;
  if (RVTryUnicodeToCodePage(aText, aCodePage, out)) return out;
  for (QChar c : aText) out += c.unicode() < 0x80 ? char(c.unicode()) : '?';
  return out;
}

char16_t RVWindows1252ToUnicode(uchar b) { return b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : char16_t(b); }

bool RVCodePageToUnicode(const QByteArray& aBytes, int aCodePage, QString& aText) {
  const int cp = Resolve(aCodePage);
  if (cp == 1252) {
    aText = Decode1252(aBytes);
    return true;
  }
  if (cp == 65001) {
    aText = QString::fromUtf8(aBytes);
    return true;
  }
  const QByteArray name = RVCodePageName(cp);
  std::lock_guard<std::mutex> lock(gLock);
  iconv_t cd = Converter("UTF-16LE", name);
  if (cd == iconv_t(-1)) return false;
  aText = Decode(cd, aBytes);
  return true;
}

bool RVDecodeCharsetLabel(const QByteArray& aBytes, const QString& aLabel, QString& aText) {
  const QString n = aLabel.trimmed().toLower();
  if (n == QLatin1String("utf-8") || n == QLatin1String("utf8")) {
    aText = QString::fromUtf8(aBytes);
    return true;
  }
  if (IsWindows1252Label(n)) {
    aText = Decode1252(aBytes);
    return true;
  }
  // Only plain names reach the converter (no "//" suffixes or the like).
  if (n.isEmpty() || n.size() > 40) return false;
  for (QChar c : n)
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
        c != QLatin1Char('.') && c != QLatin1Char(':'))
      return false;
  std::lock_guard<std::mutex> lock(gLock);
  iconv_t cd = Converter("UTF-16LE", n.toLatin1().toUpper());
  if (cd == iconv_t(-1)) return false;
  aText = Decode(cd, aBytes);
  return true;
}
