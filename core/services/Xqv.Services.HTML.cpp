/*
 * Turns colour text into a colour plus an opacity, and back. Reading tries one notation after
 * another: text containing "hsl", then the keywords of a hash table, then text containing "rgb",
 * and last hexadecimal digits. The functional notations are first split into trimmed strings; each
 * string is then parsed and clamped by itself, so a component that is no number counts as 0 and
 * does not reject the colour. The conversions share nothing but constant tables and the lookup
 * built from them on first use.
 */
#include "Xqv.Services.HTML.h"

#include <QHash>

#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// One row of the name table. Row order matters to XqvCssColorName, which returns the first match:
// "gray" stands before "grey", "fuchsia" before "magenta".
struct TNamedColor {
  const char* Name;
  quint32 Rgb;  // 0xRRGGBB
};

// The named colours of the CSS Color standard.
constexpr TNamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B}, {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520},
    {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"grey", 0x808080},
    {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899}, {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00}, {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF},
    {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080},
    {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500},
    {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399}, {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090},
    {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
};

// Index is combined with clSystemColor in Keywords(). Names may share an index, as "buttonface"
// and "threedface" do with 15, because the table is only read from name to index.
struct TSystemKeyword {
  const char* Name;
  int Index;
};

constexpr TSystemKeyword kSystemKeywords[] = {
    {"scrollbar", 0}, {"background", 1}, {"activecaption", 2}, {"inactivecaption", 3},
    {"menu", 4}, {"window", 5}, {"windowframe", 6}, {"menutext", 7},
    {"windowtext", 8}, {"captiontext", 9}, {"activeborder", 10}, {"inactiveborder", 11},
    {"appworkspace", 12}, {"highlight", 13}, {"highlighttext", 14}, {"buttonface", 15},
    {"threedface", 15}, {"buttonshadow", 16}, {"threedshadow", 16}, {"graytext", 17},
    {"buttontext", 18}, {"inactivecaptiontext", 19}, {"buttonhighlight", 20}, {"threedlightshadow", 20},
    {"threeddarkshadow", 21}, {"threedhighlight", 22}, {"infotext", 23}, {"infobackground", 24},
};

// Built once, under a guard, and never changed afterwards.
const QHash<QString, TColor>& Keywords() {
  static const QHash<QString, TColor> table = [] {
    QHash<QString, TColor> t;
    t.insert(QStringLiteral("none"), clNone);
    // Both names give clNone only; the opacity that StringToColorAndOpacity reports for them stays
    // 255.
    t.insert(QStringLiteral("transparent"), clNone);
    // The shifted values still carry the higher channels: for "coral", 0xFF7F50 >> 8 is 0xFF7F, of
    // which only 0x7F is green. XqvRGB therefore has to keep just the low eight bits of each
    // argument.
    for (const TNamedColor& c : kNamedColors)
      t.insert(QLatin1String(c.Name), XqvRGB(int(c.Rgb >> 16), int(c.Rgb >> 8), int(c.Rgb)));
    for (const TSystemKeyword& k : kSystemKeywords) t.insert(QLatin1String(k.Name), clSystemColor | TColor(k.Index));
    return t;
  }();
  return table;
}

// Leading and trailing characters up to code 32 removed.
QString TrimControl(const QString& aText) {
  // Text made up wholly of such characters ends with b equal to e and gives an empty result.
  qsizetype b = 0, e = aText.size();
  while (b < e && aText[b].unicode() <= ' ') ++b;
  while (e > b && aText[e - 1].unicode() <= ' ') --e;
  return aText.mid(b, e - b);
}

// Saturates outside the int range (a component of rgb(1e42%, 0, 0)): the
// conversion of such a value to int is undefined. The callers clamp further.
int RoundHalfEven(double aValue) {
  // nearbyint follows the current rounding mode, by default to the nearest even number: 2.5 gives
  // 2 and 3.5 gives 4.
  const double r = std::nearbyint(aValue);
  // The comparison is negated so that NaN, which compares false with everything, also ends here
  // and does not reach the cast.
  if (!(r > double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
  if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(r);
}
int Clamp(int aValue, int aLow, int aHigh) { return aValue < aLow ? aLow : (aValue > aHigh ? aHigh : aValue); }

// A decimal integer; 0 when malformed or fractional.
int ParseInt(const QString& aText) {
  bool ok = false;
  // toInt fails on overflow too, so "99999999999" gives 0 and is not clamped to the upper limit
  // later.
  const int v = aText.toInt(&ok, 10);
  return ok ? v : 0;
}

// Infinity and NaN count as failures like malformed text. aValue may have been assigned even then,
// so the result must be tested before it is used.
bool ParseFloat(const QString& aText, double& aValue) {
  return XqvTryStrToFloatInvariant(TrimControl(aText), aValue) && std::isfinite(aValue);
}

// hasAlpha tells a missing fourth value from one that is there but empty; alpha is an empty string
// in both cases.
struct TComponents {
  QString c1, c2, c3;
  bool hasAlpha = false;
  QString alpha;
};

// The three or four values inside the parentheses of a functional notation.
bool ParseFunctional(const QString& aText, TComponents& aOut) {
  // The parenthesis need not come first: the caller cuts off only "rgb" or "hsl", so
  // "rgba(1,2,3,0.5)" arrives here as "a(1,2,3,0.5)".
  const qsizetype open = aText.indexOf(QLatin1Char('('));
  const qsizetype close = aText.indexOf(QLatin1Char(')'));
  if (open < 0 || close < 0) return false;
  // Cutting at the closing parenthesis first keeps open + 1 a valid position from the start of the
  // text. At most 255 characters are looked at.
  QString rest = TrimControl(aText.left(close).mid(open + 1, 255));
  // Takes the text before the next comma off the front of rest. With no comma left it clears the
  // component and leaves rest alone.
  auto next = [&rest](QString& aComponent) {
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0) {
      aComponent.clear();
      return;
    }
    aComponent = TrimControl(rest.left(comma));
    rest = TrimControl(rest.mid(comma + 1));
  };
  next(aOut.c1);
  next(aOut.c2);
  // The third value ends at a comma or at the end of the text. Whatever follows the third comma
  // goes to alpha unsplit: "1,2,3,0.5" gives c3 = "3" and alpha = "0.5".
  const qsizetype comma = rest.indexOf(QLatin1Char(','));
  if (comma >= 0) {
    aOut.c3 = TrimControl(rest.left(comma));
    aOut.hasAlpha = true;
    aOut.alpha = TrimControl(rest.mid(comma + 1));
  } else {
    aOut.c3 = rest;
  }
  return true;
}

// A percentage is scaled by 2.55, so "20%" gives 51; a value without the sign is read as a whole
// number. Unreadable text counts as 0, and values out of range are clamped: "300" to 255, "-5" to
// 0.
int RgbComponent(QString aText) {
  if (aText.contains(QLatin1Char('%'))) {
    aText.remove(QLatin1Char('%'));
    double v = 0;
    const int n = ParseFloat(aText, v) ? RoundHalfEven(v * 2.55) : 0;
    return Clamp(n, 0, 255);
  }
  return Clamp(ParseInt(aText), 0, 255);
}

// The level of one channel at position t on a hue circle of length 1. It rises from p to q over
// the first sixth, stays at q up to one half, falls back to p by two thirds and stays there. At
// most one turn is added or taken off, so t has to lie between -1 and 2.
double HueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// Expects a hue of 0..359 and percentages of 0..100, which the caller ensures. For hsl(120, 100%,
// 50%) q is 1 and p is 0: red is read at 2/3 and blue at 0, both giving 0, and green at 1/3,
// giving 1, so the result is (0, 255, 0).
TColor HslToColor(int aHue, int aSaturation, int aLightness) {
  const double h = aHue / 360.0, s = aSaturation / 100.0, l = aLightness / 100.0;
  double r = l, g = l, b = l;
  // Without saturation the hue has no effect and all channels equal the lightness: 50% gives
  // 127.5, rounded to 128.
  if (s != 0) {
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    r = HueToChannel(p, q, h + 1.0 / 3);
    g = HueToChannel(p, q, h);
    b = HueToChannel(p, q, h - 1.0 / 3);
  }
  return XqvRGB(RoundHalfEven(r * 255), RoundHalfEven(g * 255), RoundHalfEven(b * 255));
}

// The percent sign is optional here: "50%" and "50" both give 50.
int PercentComponent(QString aText) {
  const qsizetype pct = aText.indexOf(QLatin1Char('%'));
  if (pct >= 0) aText.remove(pct, 1);
  return Clamp(ParseInt(aText), 0, 100);
}

}  // namespace

QString XqvCssColorName(TColor aColor) {
  // A value with a bit set above the low 24 is not a plain RGB colour and gets no name.
  if (aColor & 0xFF000000) return {};
  // Put together channel by channel, because the table keeps red in the high byte and TColor need
  // not do so.
  const quint32 rgb = quint32(XqvColorRed(aColor)) << 16 | quint32(XqvColorGreen(aColor)) << 8 | quint32(XqvColorBlue(aColor));
  for (const TNamedColor& c : kNamedColors)
    if (c.Rgb == rgb) return QLatin1String(c.Name);
  return {};
}

QString TXqvServiceHTML::ColorAndOpacityToString(TColor Color, quint8 VOpacity, bool NeedPound) {
  // The hexadecimal form has no place for an opacity, so it serves only full opacity. Otherwise
  // the opacity is written as a fraction: 51 becomes 0.2.
  if (VOpacity == 255) return XqvColorToHex(Color, NeedPound);
  const TColor c = XqvColorToRGB(Color);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(XqvColorRed(c))
      .arg(XqvColorGreen(c))
      .arg(XqvColorBlue(c))
      .arg(QString::number(VOpacity / 255.0, 'g', 15));
}

bool TXqvServiceHTML::StringToColorAndOpacity(const QString& valueStr, bool NeedPound, TColor& Color,
                                              quint8& VOpacity) {
  // Set before the first return, so that every failure and every notation without an alpha value
  // reports full opacity.
  VOpacity = 255;
  QString s = TrimControl(valueStr).toLower();
  if (s.isEmpty()) return false;

  const qsizetype hsl = s.indexOf(QLatin1String("hsl"));
  if (hsl >= 0) {
    TComponents c;
    if (!ParseFunctional(s.mid(hsl + 3, 255), c)) return false;
    // The remainder keeps the sign of the dividend: -30 stays -30 and the next line makes it 330,
    // while 360 becomes 0.
    int hue = ParseInt(c.c1) % 360;
    if (hue < 0) hue += 360;
    if (c.hasAlpha) VOpacity = StringToOpacity(c.alpha);
    Color = HslToColor(hue, PercentComponent(c.c2), PercentComponent(c.c3));
    return true;
  }

  const qsizetype rgb = s.indexOf(QLatin1String("rgb"));
  if (rgb < 0 && !s.startsWith(QLatin1Char('#'))) {
    const auto& table = Keywords();
    // The keys are lower case, hence the toLower() above. A name that is not found is no failure
    // yet: without NeedPound it may be bare digits such as "ff8000".
    const auto it = table.constFind(s);
    if (it != table.constEnd()) {
      Color = it.value();
      return true;
    }
  } else if (rgb >= 0) {
    TComponents c;
    if (!ParseFunctional(s.mid(rgb + 3, 255), c)) return false;
    if (c.hasAlpha) VOpacity = StringToOpacity(c.alpha);
    Color = XqvRGB(RgbComponent(c.c1), RgbComponent(c.c2), RgbComponent(c.c3));
    return true;
  }

  // Hexadecimal: what follows the last "#".
  const qsizetype pound = s.lastIndexOf(QLatin1Char('#'));
  // NeedPound concerns this last notation only; keywords and the functional forms are accepted
  // without a "#".
  if (pound >= 0) s = s.mid(pound + 1);
  else if (NeedPound) return false;
  // Each digit of a short form is doubled: "f80" becomes "ff8800".
  if (s.size() <= 3) {
    QString doubled;
    for (QChar ch : s) doubled += QString(2, ch);
    s = doubled;
  }
  // Eight digits are the most that fit a quint32, so the conversion below cannot overflow.
  if (s.isEmpty() || s.size() > 8) return false;
  // isxdigit is defined only for unsigned char values and EOF; other characters are replaced by
  // 'x', which is no hexadecimal digit, and so are refused.
  for (QChar ch : s)
    if (!isxdigit(ch.unicode() < 128 ? ch.toLatin1() : 'x')) return false;
  const quint32 n = s.toUInt(nullptr, 16);
  Color = XqvRGB(int(n >> 16), int(n >> 8), int(n));
  return true;
}

quint8 TXqvServiceHTML::StringToOpacity(const QString& valueStr) {
  double v = 0;
  if (!ParseFloat(valueStr, v)) return 255;
  const double scaled = v * 255;
  // Both ends are settled before the cast, as converting a double outside the range of quint8 is
  // undefined.
  if (scaled <= 0) return 0;
  if (scaled >= 255) return 255;
  return quint8(scaled);
}

void RegisterServiceHTML(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvServiceHTML, TXqvServiceHTML>();
}
