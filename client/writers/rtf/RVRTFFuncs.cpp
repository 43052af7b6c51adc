#include "RVRTFFuncs.h"

#include "RVColors.h"
#include "RVRTFTables.h"
#include "Xqv.RichText.CodePages.h"
#include "Xqv.RichText.ImageList.h"
#include "Xqv.RichText.Style.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cstring>

namespace {

const char kHexLower[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";

void AppendHexEscape(QByteArray& aOut, uchar b) {
  aOut += "\\'";
  aOut += kHexLower[b >> 4];
  aOut += kHexLower[b & 0xF];
}

// The control word of a character that RTF names, or nullptr.
const char* NamedCharacter(char16_t c) {
  switch (c) {
    // Tilde and hyphen form control symbols, complete after one character. Where a word below ends
    // in a blank, that blank is its delimiter: a reader swallows it and it does not show as text.
    case 0x00A0: return "\\~";
    case 0x00AD: return "\\-";
    case 0x2002: return "{\\enspace }";
    case 0x2003: return "{\\emspace }";
    case 0x2005: return "{\\qmspace }";
    case 0x200C: return "\\zwnj";
    case 0x200D: return "\\zwj";
    case 0x2013: return "\\endash ";
    case 0x2014: return "\\emdash ";
    case 0x2018: return "\\lquote ";
    case 0x2019: return "\\rquote ";
    case 0x201C: return "\\ldblquote ";
    case 0x201D: return "\\rdblquote ";
    case 0x2022: return "\\bullet ";
    default: return nullptr;
  }
}

// The fallback bytes of one code unit in aCodePage: the ANSI code page when
// aCodePage has no converter, one "?" when neither has. Results are kept per
// thread, since documents repeat their characters.
QByteArray Fallback(char16_t c, int aCodePage) {
  thread_local QHash<quint64, QByteArray> cache;
  // The code page sits above bit 16 and the UTF-16 unit below it, so no two pairs share a key.
  const quint64 key = (quint64(quint32(aCodePage)) << 16) | c;
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return it.value();
  const QString unit = QString(QChar(c));
  QByteArray bytes;
  if (!RVTryUnicodeToCodePage(unit, aCodePage, bytes) && !RVTryUnicodeToCodePage(unit, 0, bytes)) bytes = "?";
  // The whole cache is dropped once it holds more than 8192 entries, which bounds its memory. The
  // result lives in its own variable, so clearing does not affect it.
  if (cache.size() > 8192) cache.clear();
  cache.insert(key, bytes);
  return bytes;
}

}  // namespace

// Converts a length in the style's units to twips, 1440 to the inch. At 96 pixels per inch 10
// pixels give 150 twips; 9525 EMU give 15, as an inch has 914400 EMU and 914400 / 1440 = 635.
int RVGetAsTwips(const TRVStyle& aStyle, int aValue) {
  switch (aStyle.Units) {
    case TRVStyleUnits::rvstuPixels: return RVMulDiv(aValue, 1440, aStyle.UnitsPixelsPerInch);
    case TRVStyleUnits::rvstuTwips: return aValue;
    case TRVStyleUnits::rvstuEMU: return RVMulDiv(aValue, 1, 635);
  }
  return aValue;
}

// ------------------------------------------------------------------ escaping

QByteArray RTFEscapeAnsiString(const QByteArray& aS, bool aSpecialCode, bool aEscapeNoBreakSpace, bool aHexSpecials,
                               bool aEscapeQuotes) {
  // Escapes bytes that are already in a code page. With both aSpecialCode and aHexSpecials off,
  // backslash and braces get a backslash; with aHexSpecials they become \'5c, \'7b and \'7d; with
  // aSpecialCode alone they pass through as live RTF. Control bytes and bytes from 0x80 on are
  // escaped in every mode.
  QByteArray out;
  out.reserve(aS.size() + 8);
  const bool plain = !aSpecialCode && !aHexSpecials;
  for (char ch : aS) {
    const uchar b = uchar(ch);
    if (plain && (b == '\\' || b == '{' || b == '}')) {
      out += '\\';
      out += char(b);
    } else if (plain && aEscapeQuotes && b == '"') {
      out += "\\\\\"";
    } else if (b < 0x20 || b >= 0x80) {
      if (b == 0xA0 && aEscapeNoBreakSpace) out += "\\~";
      else AppendHexEscape(out, b);
    } else if (aHexSpecials && (b == '\\' || b == '{' || b == '}')) {
      AppendHexEscape(out, b);
    } else {
      out += char(b);
    }
  }
  return out;
}

void RTFWriteUnicodeText(QByteArray& aOut, const QString& aText, int aCodePage, bool aSaveAnsi, bool aForceSaveAnsi,
                         bool aSpecialCode, bool aDoubleBackslashes, bool aHexSpecials, bool aEscapeQuotes) {
  const int startUc = aSaveAnsi ? 1 : 0;
  int uc = startUc;
  const bool fallbacks = aSaveAnsi || aForceSaveAnsi;
  const bool plain = !aSpecialCode && !aHexSpecials;
  const char16_t* p = reinterpret_cast<const char16_t*>(aText.utf16());
  const qsizetype n = aText.size();
  aOut.reserve(aOut.size() + n + 16);
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c > 0 && c < 128) {
      // The common case first: a printable character that needs nothing.
      if (c >= 0x20 && c != '\\' && c != '{' && c != '}' && c != '"') {
        aOut += char(c);
      } else if (c == '\\' && !aSpecialCode && aDoubleBackslashes) {
        // Four backslashes in the file are read by the RTF parser as two, which a field
        // instruction in turn reads as one.
        aOut += "\\\\\\\\";
      } else if (plain && (c == '\\' || c == '{' || c == '}')) {
        aOut += '\\';
        aOut += char(c);
      } else if (plain && aEscapeQuotes && c == '"') {
        aOut += "\\\\\"";
      } else if (c < 0x20 || (aHexSpecials && c != '"')) {
        // Control characters always end up here. Backslash and braces do so only with
        // aHexSpecials, and a quote never does.
        AppendHexEscape(aOut, uchar(c));
      } else {
        aOut += char(c);
      }
      continue;
    }
    if (!aSpecialCode) {
      if (const char* word = NamedCharacter(c)) {
        aOut += word;
        continue;
      }
    }
    QByteArray bytes;
    if (fallbacks) {
      bytes = Fallback(c, aCodePage);
      if (bytes.size() != uc) {
        aOut += "\\uc";
        aOut += QByteArray::number(bytes.size());
        uc = int(bytes.size());
      }
    }
    aOut += "\\u";
    aOut += QByteArray::number(uint(c));
    // This blank ends the number. Without it a fallback that begins with a digit would be read as
    // part of the code.
    aOut += ' ';
    if (fallbacks) aOut += RTFEscapeAnsiString(bytes, false, true, false, aEscapeQuotes);
  }
  // Back to the caller's \uc value; the blank ends the control word, so a
  // digit written next is not read as part of its number.
  if (uc != startUc) {
    aOut += "\\uc";
    aOut += QByteArray::number(startUc);
    aOut += ' ';
  }
}

QByteArray RTFEncodeTextToString(const QString& aText, int aCodePage, bool aSaveAnsi) {
  QByteArray out;
  RTFWriteUnicodeText(out, aText, aCodePage, aSaveAnsi, true, false, false, false, false);
  return out;
}

// The variant that exposes the escaping modes: with aSpecialCode on and aHexSpecials off,
// backslash and braces in aText reach the output untouched, so the text may itself hold RTF code.
QByteArray RTFEncodeTextToStringEx(const QString& aText, int aCodePage, bool aSaveAnsi, bool aForceSaveAnsi,
                                   bool aSpecialCode, bool aHexSpecials) {
  QByteArray out;
  RTFWriteUnicodeText(out, aText, aCodePage, aSaveAnsi, aForceSaveAnsi, aSpecialCode, false, aHexSpecials, false);
  return out;
}

// For text inside a quoted field argument, which is parsed twice, first as RTF and then as a field
// instruction. One backslash in aText becomes four, and a quote becomes two backslashes and a
// quote.
QByteArray RTFEncodeFieldString(const QString& aText, int aCodePage, bool aSaveAnsi) {
  QByteArray out;
  RTFWriteUnicodeText(out, aText, aCodePage, aSaveAnsi, true, false, true, false, true);
  return out;
}

// ---------------------------------------------------------------- bookmarks

bool IsRTFBookmarkStartChar(QChar aCh) {
  const char16_t c = aCh.unicode();
  if (c < 128) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  return aCh.isLetter();
}

// Beyond ASCII, decimal digits and combining marks are accepted as well as letters, but only after
// the first position.
bool IsRTFBookmarkChar(QChar aCh) {
  const char16_t c = aCh.unicode();
  if (c < 128) return IsRTFBookmarkStartChar(aCh) || (c >= '0' && c <= '9');
  return aCh.isLetter() || aCh.category() == QChar::Number_DecimalDigit || aCh.isMark();
}

// Turns any non-empty name into one that passes IsValidRTFBookmarkName, at most 43 characters long
// with the prefix counted. "2nd part" starts with a digit, so it keeps that digit behind the
// prefix and becomes "bmk2nd_part". An empty name stays empty.
QString RTFMakeBookmarkName(const QString& aName) {
  if (aName.isEmpty()) return {};
  QString out;
  out.reserve(aName.size() + 3);
  qsizetype from = 0;
  if (IsRTFBookmarkStartChar(aName[0])) {
    out += aName[0];
    from = 1;
  } else {
    out += QLatin1String("bmk");
  }
  // The test runs on single UTF-16 units, so a character stored as a surrogate pair becomes two
  // underscores.
  for (qsizetype i = from; i < aName.size() && out.size() < 43; ++i)
    out += IsRTFBookmarkChar(aName[i]) ? aName[i] : QChar(u'_');
  return out.left(43);
}

bool IsValidRTFBookmarkName(const QString& aName) {
  if (aName.isEmpty() || !IsRTFBookmarkStartChar(aName[0])) return false;
  for (qsizetype i = 1; i < aName.size(); ++i)
    if (!IsRTFBookmarkChar(aName[i])) return false;
  return true;
}

// -------------------------------------------------------------------- fonts

int CharsetToLanguage(int aCharset) {
  switch (aCharset) {
    case 128: return 1041;
    case 129: return 1042;
    case 130: return 2066;
    case 134: return 2052;
    case 136: return 1028;
    case 161: return 1032;
    case 162: return 1055;
    case 163: return 1066;
    case 177: return 1037;
    case 204: return 1049;
    case 222: return 1054;
    case 0:
    case 1:
    case 178:
    case 186:
    case 238: return 0;
    default: return 1024;
  }
}

// Writes only the attributes that are on and never switches one off, so the caller must start from
// a state where they are off. No delimiter follows the last word: what comes next must be a blank
// or another control word.
void RTFWriteFontStyle(QByteArray& aOut, quint8 aFontStyle) {
  if (aFontStyle & fsBold) aOut += "\\b";
  if (aFontStyle & fsItalic) aOut += "\\i";
  if (aFontStyle & fsUnderline) aOut += "\\ul";
  if (aFontStyle & fsStrikeOut) aOut += "\\strike";
}

void RTFWriteMarkerFontProps(QByteArray& aOut, const TRVMarkerFont& aFont, const TCustomRVRTFTables& aTables,
                             const TRVStyle& aStyle) {
  const int f = aTables.GetMarkerFontIndex(aFont);
  if (f != -1) aOut += "\\f" + QByteArray::number(f);
  RTFWriteFontStyle(aOut, aFont.Style);
  // \fs counts half points, so a SizeDouble of 24 means 12 points.
  aOut += "\\fs" + QByteArray::number(aFont.SizeDouble);
  // The first text style serves as the document's base charset. \lang is written only for a marker
  // font that departs from it; without any text style the base is 1.
  const int baseCharset = aStyle.TextStyles.Count() ? aStyle.TextStyles[0].Charset : 1;
  if (aFont.Charset != 1 && aFont.Charset != baseCharset) {
    const int lang = CharsetToLanguage(aFont.Charset);
    if (lang != 0) aOut += "\\lang" + QByteArray::number(lang);
  }
  // The window text colour is left to the reader's default, and a colour the table does not know
  // (a negative index) writes nothing.
  if (aFont.Color != clWindowText) {
    const int c = aTables.GetColorIndex(aFont.Color);
    if (c >= 0) aOut += "\\cf" + QByteArray::number(c);
  }
}

// ----------------------------------------------------------------- pictures

namespace {

// Copies the bytes out because the offset need not be aligned for a 32-bit read. There is no
// bounds check, so the caller tests the size of the data first.
qint32 RVI32At(const QByteArray& d, int at) {
  qint32 v;
  std::memcpy(&v, d.constData() + at, 4);
  return v;
}
qint16 RVI16At(const QByteArray& d, int at) {
  qint16 v;
  std::memcpy(&v, d.constData() + at, 2);
  return v;
}

}  // namespace

bool RVAnalyzeMetafile(const QByteArray& d, TRVMetafileInfo& p) {
  // An enhanced metafile starts with its header record (type 1) and holds
  // " EMF" at 40; its frame (at 24) is in hundredths of a millimetre.
  if (d.size() >= 88 && RVI32At(d, 0) == 1 && std::memcmp(d.constData() + 40, " EMF", 4) == 0) {
    // The edges are subtracted in 64 bits, as two 32-bit values of opposite sign can lie further
    // apart than an int holds. Such a frame, or an empty or reversed one, is refused before the
    // narrowing below.
    const qint64 w = qint64(RVI32At(d, 32)) - RVI32At(d, 24), h = qint64(RVI32At(d, 36)) - RVI32At(d, 28);
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX) return false;
    p.IsEmf = true;
    p.MetaWidth = int(w);
    p.MetaHeight = int(h);
    // 2540 hundredths of a millimetre make an inch, taken as 96 pixels: a frame 5080 wide gives
    // 192 pixels. A tiny frame still counts as one pixel.
    p.PixelWidth = int(qMax<qint64>(1, w * 96 / 2540));
    p.PixelHeight = int(qMax<qint64>(1, h * 96 / 2540));
    return true;
  }
  // A Windows metafile with the placeable header (22 bytes): its bounds in
  // units of which "inch" make an inch.
  if (d.size() > 22 && quint32(RVI32At(d, 0)) == 0x9AC6CDD7u) {
    // The bounds are signed 16-bit values and the units per inch are unsigned. A width of 2880 at
    // 1440 units per inch gives 5080 hundredths of a millimetre and 192 pixels.
    const int w = RVI16At(d, 10) - RVI16At(d, 6), h = RVI16At(d, 12) - RVI16At(d, 8);
    const int inch = quint16(RVI16At(d, 14));
    if (w <= 0 || h <= 0 || inch == 0) return false;
    p.IsEmf = false;
    // The placeable header is not part of the metafile that RTF stores, so the writer leaves out
    // these 22 bytes.
    p.Skip = 22;
    p.MetaWidth = int(qint64(w) * 2540 / inch);
    p.MetaHeight = int(qint64(h) * 2540 / inch);
    p.PixelWidth = int(qMax<qint64>(1, qint64(w) * 96 / inch));
    p.PixelHeight = int(qMax<qint64>(1, qint64(h) * 96 / inch));
    return true;
  }
  // A Windows metafile without it (a memory or disk metafile header of 9
  // words): its size is not recorded; an inch square stands for it.
  if (d.size() >= 18 && (RVI16At(d, 0) == 1 || RVI16At(d, 0) == 2) && RVI16At(d, 2) == 9) {
    p.IsEmf = false;
    p.SizeKnown = false;
    p.MetaWidth = p.MetaHeight = 2540;
    p.PixelWidth = p.PixelHeight = 96;
    return true;
  }
  return false;
}

// A cheap test, not a proof: data with the gzip signature passes whatever it contains, and Analyze
// leaves the verdict to QSvgRenderer. Plain text must begin with "<" after blanks and hold "<svg"
// within 4096 bytes, which leaves room for a declaration and comments before it.
bool RVLooksLikeSvg(const QByteArray& d) {
  if (d.startsWith("\x1F\x8B")) return true;  // compressed SVG
  const QByteArray head = d.left(512).trimmed();
  return head.startsWith('<') && d.left(4096).contains("<svg");
}

namespace {

enum class TPicKind { None, Bitmap, Png, Jpeg, Emf, Wmf, Other };

// What a picture's data is and how big it is.
struct TPicture {
  TPicKind Kind = TPicKind::None;
  QImage Image;          // decoded (not for metafiles)
  int PixelWidth = 0, PixelHeight = 0;
  int MetaWidth = 0, MetaHeight = 0;  // metafiles: hundredths of a millimetre
  int Skip = 0;                        // bytes of the data not written
};

// Applies Qt's image allocation limit, in megabytes, to a picture about to be rasterised at 4
// bytes a pixel. A limit of 256 admits exactly 8192 by 8192. When Qt's limit is switched off, 2^31
// pixels is the cap.
bool WithinAllocationLimit(qint64 aWidth, qint64 aHeight) {
  const int limitMb = QImageReader::allocationLimit();
  if (aWidth <= 0 || aHeight <= 0) return false;
  if (limitMb <= 0) return aWidth * aHeight <= qint64(1) << 31;
  return aWidth * aHeight * 4 <= qint64(limitMb) * 1024 * 1024;
}

bool AnalyzeMetafile(const QByteArray& d, TPicture& p) {
  TRVMetafileInfo m;
  if (!RVAnalyzeMetafile(d, m)) return false;
  p.Kind = m.IsEmf ? TPicKind::Emf : TPicKind::Wmf;
  p.MetaWidth = m.MetaWidth;
  p.MetaHeight = m.MetaHeight;
  p.PixelWidth = m.PixelWidth;
  p.PixelHeight = m.PixelHeight;
  p.Skip = m.Skip;
  return true;
}

// Tries metafiles first, then the raster formats Qt decodes, then SVG. On true, p has its kind and
// pixel size set, and for anything but a metafile also the decoded image.
bool Analyze(const QByteArray& d, TPicture& p) {
  if (d.isEmpty()) return false;
  if (AnalyzeMetafile(d, p)) return true;
  QBuffer buf;
  buf.setData(d);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf);
  // The orientation stored in a file is not applied, so the size written for a JPEG matches its
  // bytes, which may be copied unchanged.
  reader.setAutoTransform(false);
  const QByteArray format = reader.format();
  QImage img;
  // SVG is kept out of this branch even if Qt has a reader for it, so that its size is checked
  // below before an image is allocated.
  if (!format.isEmpty() && format != "svg" && format != "svgz" && reader.read(&img) && !img.isNull()) {
    if (format == "png") p.Kind = TPicKind::Png;
    else if (format == "jpeg" || format == "jpg") p.Kind = TPicKind::Jpeg;
    else if (format == "bmp" || format == "dib") p.Kind = TPicKind::Bitmap;
    else p.Kind = TPicKind::Other;
  } else if (RVLooksLikeSvg(d)) {
    QSvgRenderer svg(d);
    if (!svg.isValid()) return false;
    QSize size = svg.defaultSize();
    // A drawing that gives no usable size of its own is drawn 96 by 96.
    if (size.isEmpty()) size = QSize(96, 96);
    if (!WithinAllocationLimit(size.width(), size.height())) return false;
    img = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return false;
    // A new QImage holds uninitialised pixels, and what the drawing leaves uncovered must stay
    // transparent.
    img.fill(Qt::transparent);
    QPainter painter(&img);
    svg.render(&painter);
    painter.end();
    p.Kind = TPicKind::Other;
  } else {
    return false;
  }
  p.Image = img;
  p.PixelWidth = img.width();
  p.PixelHeight = img.height();
  return true;
}

// Flattens transparency, since the result has no alpha channel. A null or unallocatable image
// gives a null one, which DibOf and RTFWritePNG both test for.
QImage OnWhite(const QImage& aImage) {
  QImage out(aImage.size(), QImage::Format_RGB888);
  if (out.isNull()) return out;
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, aImage);
  painter.end();
  return out;
}

void PutU16(QByteArray& b, quint16 v) { b.append(reinterpret_cast<const char*>(&v), 2); }
void PutU32(QByteArray& b, quint32 v) { b.append(reinterpret_cast<const char*>(&v), 4); }

// A 24-bit bitmap (information header and rows, bottom-up) of aImage on white.
QByteArray DibOf(const QImage& aImage, int& aRowBytes) {
  const QImage img = OnWhite(aImage);
  if (img.isNull()) return {};
  const int w = img.width(), h = img.height();
  // Bitmap rows are padded to a multiple of 4 bytes. For w = 5 this is (120 + 31) / 32 = 4, times
  // 4 = 16: 15 bytes of pixels and one of padding.
  aRowBytes = ((w * 24 + 31) / 32) * 4;
  QByteArray dib;
  dib.reserve(40 + qsizetype(aRowBytes) * h);
  PutU32(dib, 40);
  PutU32(dib, quint32(w));
  // A positive height declares the rows bottom-up, which is why the loop below starts at the last
  // one.
  PutU32(dib, quint32(h));
  PutU16(dib, 1);
  PutU16(dib, 24);
  PutU32(dib, 0);
  PutU32(dib, quint32(aRowBytes * h));
  PutU32(dib, 3780);  // 96 pixels per inch
  PutU32(dib, 3780);
  PutU32(dib, 0);
  PutU32(dib, 0);
  QByteArray row(aRowBytes, '\0');
  for (int y = h - 1; y >= 0; --y) {
    const uchar* src = img.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Bitmaps store blue, green, red while the image holds red, green, blue, so the outer two
      // are swapped. The padding at the end of the row is never written and stays zero.
      row[3 * x] = char(src[3 * x + 2]);
      row[3 * x + 1] = char(src[3 * x + 1]);
      row[3 * x + 2] = char(src[3 * x]);
    }
    dib += row;
  }
  return dib;
}

QByteArray Num(int v) { return QByteArray::number(v); }

}  // namespace

// Scales both sides by the same factor when the larger exceeds RVRTFMaxPictureSize, so a picture
// twice too wide is halved both ways. The products are taken in 64 bits, as they may not fit an
// int.
void ClampPictureSize(int& aWidth, int& aHeight) {
  const int larger = qMax(aWidth, aHeight);
  if (larger <= RVRTFMaxPictureSize) return;
  aWidth = int(qint64(aWidth) * RVRTFMaxPictureSize / larger);
  aHeight = int(qint64(aHeight) * RVRTFMaxPictureSize / larger);
}

void RTFWritePictureData(QByteArray& aOut, const QByteArray& aFileData, int aSkip, TRVRTFOptions aOptions) {
  // The skip is bounded by the size of the data, so an excessive one writes nothing and a negative
  // one counts as 0.
  const qsizetype n = aFileData.size() - qBound<qsizetype>(0, qsizetype(aSkip), aFileData.size());
  if (n <= 0) return;
  const char* p = aFileData.constData() + (aFileData.size() - n);
  if (aOptions & rvrtfSavePicturesBinary) {
    // A reader takes exactly n raw bytes after the single blank, so nothing is escaped and the
    // count must match what is appended.
    aOut += "{\\bin" + QByteArray::number(n) + ' ';
    aOut.append(p, n);
    aOut += '}';
    return;
  }
  const qsizetype at = aOut.size();
  aOut.resize(at + 2 * n);
  // The pointer is taken after the resize, which may move the buffer. Each byte then fills two
  // places: 0x3A becomes "3A".
  char* d = aOut.data() + at;
  for (qsizetype i = 0; i < n; ++i) {
    const uchar b = uchar(p[i]);
    d[2 * i] = kHexUpper[b >> 4];
    d[2 * i + 1] = kHexUpper[b & 0xF];
  }
}

// Given aPngData, writes those bytes as they are and uses aImage only for the size; otherwise
// encodes aImage. Both failures return before aOut is touched, which the fallbacks in the callers
// rely on.
bool RTFWritePNG(QByteArray& aOut, const QImage& aImage, const QByteArray& aPngData, TRVRTFOptions aOptions) {
  QByteArray png = aPngData;
  if (png.isEmpty()) {
    if (aImage.isNull()) return false;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (!aImage.save(&buf, "PNG")) return false;
  }
  aOut += "\\pngblip\\picw" + Num(aImage.width()) + "\\pich" + Num(aImage.height()) + ' ';
  RTFWritePictureData(aOut, png, 0, aOptions);
  return true;
}

void RTFWriteDIB(QByteArray& aOut, const QImage& aImage, TRVRTFOptions aOptions) {
  int rowBytes = 0;
  const QByteArray dib = DibOf(aImage, rowBytes);
  if (dib.isEmpty()) return;
  aOut += "\\dibitmap0\\wbmwidthbytes" + Num(rowBytes) + "\\picw" + Num(aImage.width()) + "\\pich" +
          Num(aImage.height()) + ' ';
  RTFWritePictureData(aOut, dib, 0, aOptions);
}

void RTFWriteBitmapPicture(QByteArray& aOut, const QImage& aImage, TRVRTFOptions aOptions) {
  // The PNG made here is flattened on white, as the bitmap would be, unlike the ones
  // RTFWritePicture makes from the image directly.
  if ((aOptions & rvrtfPNGInsteadOfBitmap) && RTFWritePNG(aOut, OnWhite(aImage), {}, aOptions)) return;
  RTFWriteDIB(aOut, aImage, aOptions);
}

void RTFWritePicture(QByteArray& aOut, const TRVStyle& aStyle, const QByteArray& aData, int aImageWidth,
                     int aImageHeight, TRVRTFOptions aOptions, int aObjectId, bool aUseObjectId,
                     const QByteArray& aPictProps) {
  TPicture pic;
  if (!Analyze(aData, pic)) return;
  // The natural size in twips. A positive aImageWidth or aImageHeight replaces its own side only,
  // so giving just one changes the proportions.
  int w = RVMulDiv(pic.PixelWidth, 1440, aStyle.UnitsPixelsPerInch);
  int h = RVMulDiv(pic.PixelHeight, 1440, aStyle.UnitsPixelsPerInch);
  if (aImageWidth > 0) w = RVGetAsTwips(aStyle, aImageWidth);
  if (aImageHeight > 0) h = RVGetAsTwips(aStyle, aImageHeight);
  ClampPictureSize(w, h);
  // The group is built apart and appended at the end, so data that is not recognised leaves aOut
  // unchanged.
  QByteArray out = "{\\pict\\picwgoal" + Num(w) + "\\pichgoal" + Num(h);
  if (aUseObjectId) out += "\\bliptag" + Num(aObjectId);
  // Goes in unescaped, ahead of the format word, so it must consist of complete picture
  // properties.
  out += aPictProps;
  switch (pic.Kind) {
    case TPicKind::Bitmap:
      if (!(aOptions & rvrtfPNGInsteadOfBitmap) || !RTFWritePNG(out, pic.Image, {}, aOptions))
        RTFWriteDIB(out, pic.Image, aOptions);
      break;
    case TPicKind::Emf:
    case TPicKind::Wmf: {
      // Metafiles are written as they are (an enhanced one also when
      // rvrtfSaveEMFAsWMF asks for a Windows metafile: nothing here converts).
      int mw = pic.MetaWidth, mh = pic.MetaHeight;
      // For metafiles \picw and \pich are in hundredths of a millimetre, not pixels, and are
      // limited separately from the goal size in twips.
      ClampPictureSize(mw, mh);
      out += (pic.Kind == TPicKind::Emf ? "\\emfblip\\picw" : "\\wmetafile8\\picw") + Num(mw) + "\\pich" + Num(mh) +
             ' ';
      RTFWritePictureData(out, aData, pic.Skip, aOptions);
      break;
    }
    case TPicKind::Jpeg:
      if (aOptions & rvrtfSaveJpegAsJpeg) {
        out += "\\jpegblip\\picw" + Num(pic.PixelWidth) + "\\pich" + Num(pic.PixelHeight) + ' ';
        RTFWritePictureData(out, aData, 0, aOptions);
        break;
      }
      [[fallthrough]];
    case TPicKind::Png:
      // The kind is tested again because a JPEG can fall through to here, and its bytes must not
      // be labelled as PNG.
      if (pic.Kind == TPicKind::Png && (aOptions & rvrtfSavePngAsPng)) {
        RTFWritePNG(out, pic.Image, aData, aOptions);
        break;
      }
      [[fallthrough]];
    case TPicKind::Other:
      // Pictures without an RTF form of their own are rasterised: as PNG
      // (transparency kept), or as a bitmap on white when PNG fails or
      // bitmaps are asked for.
      if (aOptions & rvrtfSaveBitmapDefault) {
        // When PNG is allowed but fails, RTFWriteBitmapPicture tries once more with the flattened
        // image before it settles for a bitmap.
        if (!(aOptions & rvrtfPNGInsteadOfBitmap) || !RTFWritePNG(out, pic.Image, {}, aOptions))
          RTFWriteBitmapPicture(out, pic.Image, aOptions);
      } else if (!RTFWritePNG(out, pic.Image, {}, aOptions)) {
        RTFWriteDIB(out, pic.Image, aOptions);
      }
      break;
    case TPicKind::None: return;
  }
  out += '}';
  aOut += out;
}

void RTFWriteImageListImage(QByteArray& aOut, const TRVImageList* aImageList, int aImageIndex,
                            TRVRTFOptions aOptions, int aObjectId, bool aUseObjectId) {
  // Output goes straight to aOut here, so everything that can rule the image out is tested before
  // the group is opened.
  if (!aImageList || aImageIndex < 0 || aImageIndex >= aImageList->Count()) return;
  const QImage img = aImageList->Image(aImageIndex);
  if (img.isNull()) return;
  aOut += "{\\pict";
  if (aUseObjectId) aOut += "\\bliptag" + Num(aObjectId);
  if (aOptions & rvrtfSaveBitmapDefault) {
    if (!(aOptions & rvrtfPNGInsteadOfBitmap) || !RTFWritePNG(aOut, img, {}, aOptions)) {
      // 15 twips a pixel is 1440 / 96, so a 32-pixel image gets a goal of 480. The failed or
      // skipped PNG attempt has added nothing, so these words still come first.
      aOut += "\\picwgoal" + Num(img.width() * 15) + "\\pichgoal" + Num(img.height() * 15);
      RTFWriteBitmapPicture(aOut, img, aOptions);
    }
  } else if (!RTFWritePNG(aOut, img, {}, aOptions)) {
    RTFWriteDIB(aOut, img, aOptions);
  }
  aOut += '}';
}
