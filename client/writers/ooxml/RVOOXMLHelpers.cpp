/*
 * Turns text, addresses, colours, fonts and pictures into DOCX markup. Text has the characters
 * that XML forbids replaced and its markup characters turned into entities, so the element
 * builders further down can put finished values between tags without looking at them again.
 * Property elements build on one another: a colour or integer property becomes a value property,
 * and the marker font joins several of these. A picture is put together in one expression from
 * fragments prepared before it. Nothing is kept between calls.
 */
#include "RVOOXMLHelpers.h"

#include "Xqv.RichText.Style.h"

#include <QIODevice>

namespace {

// XML 1.0 allows no control character below 0x20 except tab, line feed and carriage return, and
// neither 0xFFFE nor 0xFFFF; a single one makes a whole part unreadable. Surrogates are not
// touched, so pairs stay whole.
bool IsCleanedUp(char16_t c, bool aKeepBreaks) {
  if (c == 0xFFFE || c == 0xFFFF) return true;
  if (c >= 0x20 || c == 0x09) return false;
  if (aKeepBreaks && (c == 0x0A || c == 0x0D)) return false;
  return true;
}

// Each bad character becomes one '?', so the length stays the same. The first scan only looks for
// a bad character; without one the implicitly shared string is returned and no text is copied.
QString CleanUp(const QString& aText, bool aKeepBreaks) {
  const char16_t* p = reinterpret_cast<const char16_t*>(aText.constData());
  const qsizetype n = aText.size();
  qsizetype k = 0;
  while (k < n && !IsCleanedUp(p[k], aKeepBreaks)) ++k;
  if (k == n) return aText;
  QString r = aText;
  for (QChar& c : r)
    if (IsCleanedUp(c.unicode(), aKeepBreaks)) c = QLatin1Char('?');
  return r;
}

// The entity of a character the markup escapes, or nullptr.
const char* EntityOf(char16_t c, bool aQuotes) {
  // Quotes have to be escaped in attribute values but may stand in element text, so aQuotes
  // decides.
  switch (c) {
    case u'&': return "&amp;";
    case u'>': return "&gt;";
    case u'<': return "&lt;";
    case u'"': return aQuotes ? "&quot;" : nullptr;
    case u'\'': return aQuotes ? "&apos;" : nullptr;
    default: return nullptr;
  }
}

void AppendEntity(QString& aOut, const char* anEntity) { aOut += QLatin1String(anEntity); }
void AppendEntity(QByteArray& aOut, const char* anEntity) { aOut += anEntity; }

// One pass; text without such characters is returned as it is.
template <typename S, typename C>
S Escape(const S& aText, bool aQuotes) {
  // C is the unsigned code unit of S. UTF-8 can be scanned byte by byte, because the bytes of a
  // multi-byte character are 0x80 or more and cannot match an ASCII markup character.
  const C* p = reinterpret_cast<const C*>(aText.constData());
  const qsizetype n = aText.size();
  qsizetype k = 0;
  while (k < n && !EntityOf(char16_t(p[k]), aQuotes)) ++k;
  if (k == n) return aText;
  S r;
  r.reserve(n + 16);
  // The part before the first hit is copied in one piece and the loop goes on from k: for a<b it
  // copies a, then adds the entity, then b.
  r.append(aText.constData(), k);
  for (; k < n; ++k) {
    if (const char* e = EntityOf(char16_t(p[k]), aQuotes)) AppendEntity(r, e);
    else r.append(aText.at(k));
  }
  return r;
}

QString EscapeU(const QString& aText, bool aQuotes) { return Escape<QString, char16_t>(aText, aQuotes); }
QByteArray Escape8(const QByteArray& aText, bool aQuotes) { return Escape<QByteArray, unsigned char>(aText, aQuotes); }

// The padding keeps small values at two digits: 10 gives 0A. Without it a colour would have fewer
// than six digits.
QByteArray Hex2(int aValue) {
  return QByteArray::number(aValue & 0xFF, 16).toUpper().rightJustified(2, '0');
}

struct Namespace {
  const char* prefix;
  const char* uri;
};
constexpr Namespace kNamespaces[] = {
    {"cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"ve", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"w10", "urn:schemas-microsoft-com:office:word"},
    {"w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
    {"wne", "http://schemas.microsoft.com/office/word/2006/wordml"},
    {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
};
constexpr const char* kDrawingMLBase = "http://schemas.openxmlformats.org/drawingml/2006/";
constexpr const char* kDrawing2010 = "http://schemas.microsoft.com/office/drawing/2010/main";
constexpr const char* kDrawingSvg2016 = "http://schemas.microsoft.com/office/drawing/2016/SVG/main";

// The unsigned conversion keeps values of 2^31 and more positive.
QByteArray U(uint32_t v) { return QByteArray::number(v); }
QByteArray D(int v) { return QByteArray::number(v); }

}  // namespace

// Cleaning comes before the conversion, as CleanUp works on UTF-16 units. Quotes are escaped too,
// so the result fits element text and attribute values alike.
QByteArray DocXEscapeText(const QString& aText) {
  return Escape8(CleanUp(aText, false).toUtf8(), true);
}

QByteArray DocXEscapeText2(const QString& aText) { return DocXEscapeText(aText); }

// Quotes stay as they are, so the result is meant for element text, not for attribute values.
QByteArray DocXEscapeTextKeepBreaks(const QString& aText) {
  return Escape8(CleanUp(aText, true).toUtf8(), false);
}

QString DocXEscapeUnicode(const QString& aText) { return CleanUp(EscapeU(aText, true), false); }

// The cast to uint8_t in the clean-up is needed where char is signed: bytes from 0x80 up would be
// negative, thus below 0x20, and each byte of an accented letter would become '?'. Line breaks are
// replaced as well.
QByteArray DocXEscapeUTF8(const QByteArray& aText, bool aQuoteChars, bool aCleanUp) {
  QByteArray r = Escape8(aText, aQuoteChars);
  if (aCleanUp)
    for (char& c : r)
      if (uint8_t(c) < 0x20 && c != '\t') c = '?';
  return r;
}

// With aPercentEncoded a % or + already has its meaning and stays, while blanks are still encoded.
// Without it they are plain characters: "a b%20" becomes a%20b%2520. A data: address that is not
// percent-encoded gets no percent codes at all. The XML escaping can come first, since its
// entities contain none of the characters encoded here.
QByteArray DocXEncodeURL(const QString& aText, bool aPercentEncoded) {
  const QString escaped = DocXEscapeUnicode(aText);
  const bool isData = escaped.startsWith(QLatin1String("data:"));
  QString r;
  r.reserve(escaped.size());
  for (QChar c : escaped) {
    const char16_t u = c.unicode();
    bool encode = false;
    if (u == '\n' || u == '\r' || u == ' ')
      encode = aPercentEncoded || !isData;
    else if (u == '"' || u == '%' || u == '+')
      encode = !aPercentEncoded && !isData;
    if (encode)
      r += QLatin1Char('%') + QString::fromLatin1(Hex2(u));
    else
      r += c;
  }
  return r.toUtf8();
}

// The lowest byte is red, so 0x0000FF gives FF0000. No colour without aAllowAuto becomes 000000.
QByteArray DocXColorText(TRVColor aColor, bool aAllowAuto) {
  if (aAllowAuto && (aColor == rvclWindowText || aColor == rvclNone)) return "auto";
  const TRVColor rgb = aColor == rvclNone ? 0 : RVColorToRGB(aColor);
  return Hex2(rgb & 0xFF) + Hex2((rgb >> 8) & 0xFF) + Hex2((rgb >> 16) & 0xFF);
}

// The off form is written out, because leaving the element away would let a value inherited from a
// style show through.
QByteArray DocXBoolProp(const QByteArray& aName, bool aOn) {
  return aOn ? QByteArray("<w:" + aName + "/>") : QByteArray("<w:" + aName + " w:val=\"0\"/>");
}

QByteArray DocXValProp(const QByteArray& aName, const QByteArray& aValue) {
  return "<w:" + aName + " w:val=\"" + aValue + "\"/>";
}

QByteArray DocXIntProp(const QByteArray& aName, int64_t aValue) {
  return DocXValProp(aName, QByteArray::number(qlonglong(aValue)));
}

QByteArray DocXColorProp(const QByteArray& aName, TRVColor aColor) {
  return DocXValProp(aName, DocXColorText(aColor, true));
}

// The four attributes cover different character ranges; one left out would let text of that range,
// such as East Asian, take another font.
QByteArray DocXFontsProp(const QString& aFontName) {
  const QByteArray f = DocXEscapeText(aFontName);
  return "<w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\" w:cs =\"" + f + "\" w:eastAsia=\"" + f + "\"/>";
}

QByteArray DocXNamespaceOf(const QByteArray& aPrefix) {
  for (const Namespace& ns : kNamespaces)
    if (aPrefix == ns.prefix) return ns.uri;
  return {};
}

// A prefix given twice is declared twice, and a repeated attribute is not well-formed XML, so the
// list must be free of duplicates.
QByteArray DocXNamespaces(const QList<QByteArray>& aPrefixes) {
  QByteArray r;
  for (const QByteArray& prefix : aPrefixes) {
    const QByteArray uri = DocXNamespaceOf(prefix);
    if (uri.isEmpty()) continue;
    if (!r.isEmpty()) r += ' ';
    r += "xmlns:" + prefix + "=\"" + uri + "\"";
  }
  return r;
}

// aTag is repeated in the closing tag, so it must be a bare name without attributes. Only the
// blank character is looked for at the ends, not tab or line break.
QByteArray DocXTextElement(const QByteArray& aTag, const QByteArray& aText) {
  const bool preserve = !aText.isEmpty() && (aText.startsWith(' ') || aText.endsWith(' '));
  return "<" + aTag + (preserve ? " xml:space=\"preserve\"" : "") + ">" + aText + "</" + aTag + ">";
}

void DocXWriteTextElement(QIODevice& aStream, const QByteArray& aTag, const QByteArray& aText) {
  aStream.write(DocXTextElement(aTag, aText));
}

// Appends in place instead of building a temporary string; its output must stay the same as that
// of DocXTextElement.
void DocXWriteTextElement(QByteArray& aOut, const QByteArray& aTag, const QByteArray& aText) {
  const bool preserve = !aText.isEmpty() && (aText.startsWith(' ') || aText.endsWith(' '));
  aOut += '<';
  aOut += aTag;
  if (preserve) aOut += " xml:space=\"preserve\"";
  aOut += '>';
  aOut += aText;
  aOut += "</";
  aOut += aTag;
  aOut += '>';
}

// The full form also states what is off, so that nothing shows through from other properties. In
// the short form, Arial 10 pt bold in red gives just the b and color elements.
QByteArray DocXMarkerFontProps(const TRVMarkerFont& aFont, bool aFull) {
  const bool bold = aFont.Style & fsBold, italic = aFont.Style & fsItalic;
  const bool underline = aFont.Style & fsUnderline, strike = aFont.Style & fsStrikeOut;
  const int halfPoints = RVSizeInHalfPoints(aFont.SizeDouble);
  if (aFull)
    return DocXFontsProp(aFont.FontName) + DocXBoolProp("b", bold) + DocXBoolProp("i", italic) +
           DocXBoolProp("strike", strike) + DocXIntProp("sz", halfPoints) + DocXColorProp("color", aFont.Color) +
           DocXValProp("u", underline ? "single" : "none");
  QByteArray r;
  if (aFont.FontName.compare(QLatin1String("Arial"), Qt::CaseInsensitive) != 0) r += DocXFontsProp(aFont.FontName);
  if (bold) r += DocXBoolProp("b", true);
  if (italic) r += DocXBoolProp("i", true);
  if (strike) r += DocXBoolProp("strike", true);
  if (underline) r += DocXValProp("u", "single");
  // 20 half-points are the default 10 pt.
  if (halfPoints != 20) r += DocXIntProp("sz", halfPoints);
  if (aFont.Color != rvclWindowText) r += DocXColorProp("color", aFont.Color);
  return r;
}

// FileName and RelId go in as they are, while Alt and ObjectName are escaped here. The prefixes a,
// pic, a14 and asvg are declared inside the markup; w, wp and r must be declared by the part that
// takes it.
QByteArray DocXDrawingMarkup(const TRVDocXDrawing& d) {
  const QByteArray alt = DocXEscapeText(d.Alt);
  const QByteArray title = alt.isEmpty() ? QByteArray() : " title=\"" + alt + "\"";
  const QByteArray name = d.FileName.isEmpty() ? QByteArray() : " name=\"" + d.FileName + "\"";
  // srgbClr takes hex digits only, so "auto" is not allowed here.
  const QByteArray fill = d.BackgroundColor == rvclNone
                              ? QByteArray()
                              : "<a:solidFill><a:srgbClr val=\"" + DocXColorText(d.BackgroundColor, false) +
                                    "\"/></a:solidFill>";
  const QByteArray dist = "distT=\"" + U(d.VSpacing) + "\" distB=\"" + U(d.VSpacing) + "\" distL=\"" +
                          U(d.HSpacing) + "\" distR=\"" + U(d.HSpacing) + "\"";
  const QByteArray extent = "<wp:extent cx=\"" + U(d.Width) + "\" cy=\"" + U(d.Height) + "\"/>";
  const QByteArray bw = D(d.BorderWidth);
  // Adds room around the extent for the border, the same on each side.
  const QByteArray effect = "<wp:effectExtent l=\"" + bw + "\" t=\"" + bw + "\" r=\"" + bw + "\" b=\"" + bw + "\"/>";
  QByteArray open, close;
  // Left and right give a floating anchor with the text on the opposite side: a picture at the
  // left has text at its right. The other alignments give an inline picture, which stands in the
  // line like a character. Each branch must set open and close together, or the element would not
  // be closed properly.
  if (d.VAlign == TRVVAlign::rvvaLeft || d.VAlign == TRVVAlign::rvvaRight) {
    const bool left = d.VAlign == TRVVAlign::rvvaLeft;
    open = "<wp:anchor " + dist +
           " behindDoc=\"0\" locked=\"0\" simplePos=\"0\" layoutInCell=\"1\" allowOverlap=\"0\" relativeHeight=\"1\">"
           "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\"><wp:align>" +
           QByteArray(left ? "left" : "right") +
           "</wp:align></wp:positionH><wp:positionV relativeFrom=\"line\"><wp:posOffset>0</wp:posOffset>"
           "</wp:positionV>" +
           extent + effect + "<wp:wrapSquare wrapText=\"" + QByteArray(left ? "right" : "left") + "\"/>";
    close = "</wp:anchor>";
  } else {
    open = "<wp:inline " + dist + ">" + extent + effect;
    close = "</wp:inline>";
  }
  const QByteArray blip =
      d.IsSvg ? QByteArray("<a:blip r:embed=\"" + d.RelId +
                    "\"><a:extLst><a:ext uri=\"{28A0092B-C50C-407E-A947-70E740481C1C}\"><a14:useLocalDpi xmlns:a14=\"" +
                    kDrawing2010 +
                    "\" val=\"0\"/></a:ext><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip "
                    "xmlns:asvg=\"" +
                    kDrawingSvg2016 + "\" r:embed=\"" + d.RelId + "\"/></a:ext></a:extLst></a:blip>")
              : QByteArray("<a:blip r:embed=\"" + d.RelId + "\" cstate=\"print\"/>");
  const QByteArray base = kDrawingMLBase;
  // Width and Height are written twice, in the extent and in the shape's a:ext; they must agree,
  // or the frame and the picture in it would differ in size.
  return "<w:drawing>" + open + "<wp:docPr id=\"" + D(d.DrawingId) + "\" name=\"" + DocXEscapeText(d.ObjectName) +
         "\" " + title + "/><wp:cNvGraphicFramePr><a:graphicFrameLocks xmlns:a=\"" + base +
         "main\" noChangeAspect=\"1\"/></wp:cNvGraphicFramePr><a:graphic xmlns:a=\"" + base +
         "main\"><a:graphicData uri=\"" + base + "picture\"><pic:pic xmlns:pic=\"" + base +
         "picture\"><pic:nvPicPr><pic:cNvPr id=\"0\"" + name + "/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>" + blip +
         "<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
         U(d.Width) + "\" cy=\"" + U(d.Height) +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" + fill +
         "</pic:spPr></pic:pic></a:graphicData></a:graphic>" + close + "</w:drawing>";
}

void DocXWriteDrawing(QIODevice& aStream, const TRVDocXDrawing& aDrawing) {
  aStream.write(DocXDrawingMarkup(aDrawing));
}

void DocXWriteDrawing(QByteArray& aOut, const TRVDocXDrawing& aDrawing) { aOut += DocXDrawingMarkup(aDrawing); }
