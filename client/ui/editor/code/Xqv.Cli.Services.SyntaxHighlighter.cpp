/*
 * Exports source code as coloured HTML or RTF and supplies the highlighters that decide the
 * colours. Both public export methods go through Export, which creates a highlighter, lets a
 * scheme file adjust it, splits the code into lines and hands them to one of two writers. Each
 * writer tokenizes the lines, cuts every token out of its raw line, escapes it and wraps it in the
 * token's formatting. The writers build the whole document in memory, and only Export touches the
 * stream.
 */
#include "Xqv.Cli.Services.SyntaxHighlighter.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Services.Settings.h"

namespace {

// A TColor keeps red in its lowest byte and blue in the third, the reverse of CSS, so the bytes
// are taken out from the low end: 0x00FF8000 becomes "#0080FF".
QString Hex(TColor aColor) {
  const TColor rgb = XqvColorToRGB(aColor);
  return QStringLiteral("#%1%2%3")
      .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
      .toUpper();
}

// Works in a single pass, so the ampersand of an inserted entity is not escaped again. Double
// quotes are replaced as well because the font name ends up inside a double-quoted attribute.
QString HtmlEscape(QStringView aText) {
  QString out;
  out.reserve(aText.size());
  for (QChar c : aText) {
    if (c == QLatin1Char('<'))
      out += QLatin1String("&lt;");
    else if (c == QLatin1Char('>'))
      out += QLatin1String("&gt;");
    else if (c == QLatin1Char('&'))
      out += QLatin1String("&amp;");
    else if (c == QLatin1Char('"'))
      out += QLatin1String("&quot;");
    else
      out += c;
  }
  return out;
}

// An attribute that sets nothing gives an empty string, which tells the HTML writer to leave out
// the span. Bold red text gives "color: #FF0000; font-weight: bold;".
QString CssOf(const TXqvSynAttribute& a) {
  QString css;
  if (a.Foreground != clNone) css += QStringLiteral("color: %1; ").arg(Hex(a.Foreground));
  if (a.Background != clNone) css += QStringLiteral("background-color: %1; ").arg(Hex(a.Background));
  if (a.Style & xfsBold) css += QLatin1String("font-weight: bold; ");
  if (a.Style & xfsItalic) css += QLatin1String("font-style: italic; ");
  // Underline and strike-out must share one declaration, since a second text-decoration would
  // override the first.
  QStringList decoration;
  if (a.Style & xfsUnderline) decoration << QStringLiteral("underline");
  if (a.Style & xfsStrikeOut) decoration << QStringLiteral("line-through");
  if (!decoration.isEmpty()) css += QStringLiteral("text-decoration: %1; ").arg(decoration.join(QLatin1Char(' ')));
  return css.trimmed();
}

QByteArray RtfEscape(QStringView aText) {
  QByteArray out;
  for (QChar c : aText) {
    const ushort u = c.unicode();
    // These three characters are RTF syntax and would otherwise start a control word or open or
    // close a group.
    if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
      out += '\\';
      out += char(u);
    } else if (c == QLatin1Char('\t')) {
      out += "\\tab ";
    } else if (u < 0x20) {
      // other control characters are dropped
    } else if (u < 0x80) {
      out += char(u);
    } else {
      // RTF takes the code unit as a signed 16-bit number: U+20AC is written as 8364, U+FF01
      // (65281) as -255. The question mark is what a reader without Unicode support shows instead.
      // A character beyond 16 bits arrives as two surrogates and is written as two such codes.
      out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
  }
  return out;
}

}  // namespace

bool XqvLoadSynScheme(TXqvSynHighlighter& aHighlighter, const QString& aUserFolder, const QString& aSystemFolder) {
  const QString file = aHighlighter.LanguageName() + QStringLiteral(".ini");
  for (const QString& folder : {aUserFolder, aSystemFolder}) {
    if (folder.isEmpty()) continue;
    const QString path = QDir(folder).filePath(file);
    // The first file that exists decides. If the user's file is there but fails to load, the
    // result is false and the system file is not tried.
    if (QFileInfo(path).isFile()) return aHighlighter.LoadFromFile(path);
  }
  return false;
}

QByteArray XqvSynExportHtml(const TXqvSynHighlighter& aHighlighter, const QStringList& aLines, const QString& aFontName,
                            int aFontSize) {
  QString body;
  const QList<TXqvSynTokens> lines = XqvTokenizeText(aHighlighter, aLines);
  for (int i = 0; i < aLines.size(); ++i) {
    // The break goes between lines, not after the last one, and inside the pre element it is kept
    // as a line break.
    if (i) body += QLatin1Char('\n');
    for (const TXqvSynToken& t : lines[i]) {
      // Start and Length count characters of the raw line, so the token has to be cut out before
      // escaping changes the length.
      const QString text = HtmlEscape(QStringView(aLines[i]).mid(t.Start, t.Length));
      const QString css = t.Attribute ? CssOf(*t.Attribute) : QString();
      // Both values are filled in by one arg call, so a "%1" within the source code stays as it
      // is.
      body += css.isEmpty() ? text : QStringLiteral("<span style=\"%1\">%2</span>").arg(css, text);
    }
  }
  const QString html =
      QStringLiteral(
          "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n</head>\n<body>\n"
          "<pre style=\"font-family: '%2'; font-size: %3pt;\">%4</pre>\n</body>\n</html>\n")
          .arg(HtmlEscape(aHighlighter.FriendlyLanguageName()), HtmlEscape(aFontName))
          .arg(aFontSize)
          .arg(body);
  // The bytes must be UTF-8 to agree with the charset the head declares.
  return html.toUtf8();
}

QByteArray XqvSynExportRtf(const TXqvSynHighlighter& aHighlighter, const QStringList& aLines, const QString& aFontName,
                           int aFontSize) {
  // The colour table: index 0 is the automatic colour.
  QList<TColor> colors;
  // Returns a colour's place in the table and adds it on first use. Numbers start at 1 because the
  // table opens with an empty entry: the first colour gets 1, a second one 2, and the first one
  // again 1. Comparing after XqvColorToRGB lets values that resolve to the same RGB share an
  // entry.
  const auto colorIndex = [&](TColor c) {
    const TColor rgb = XqvColorToRGB(c);
    int i = int(colors.indexOf(rgb));
    if (i < 0) colors.append(rgb), i = int(colors.size()) - 1;
    return i + 1;
  };
  QByteArray body;
  const QList<TXqvSynTokens> lines = XqvTokenizeText(aHighlighter, aLines);
  for (int i = 0; i < aLines.size(); ++i) {
    // Only the control word breaks the line for a reader; the raw CR and LF merely keep the file
    // readable.
    if (i) body += "\\par\r\n";
    for (const TXqvSynToken& t : lines[i]) {
      const QByteArray text = RtfEscape(QStringView(aLines[i]).mid(t.Start, t.Length));
      const TXqvSynAttribute* a = t.Attribute;
      QByteArray group;
      if (a && a->Foreground != clNone) group += "\\cf" + QByteArray::number(colorIndex(a->Foreground));
      if (a && a->Background != clNone) group += "\\highlight" + QByteArray::number(colorIndex(a->Background));
      if (a && (a->Style & xfsBold)) group += "\\b";
      if (a && (a->Style & xfsItalic)) group += "\\i";
      if (a && (a->Style & xfsUnderline)) group += "\\ul";
      if (a && (a->Style & xfsStrikeOut)) group += "\\strike";
      // The braces confine the formatting to this token, and the space ends the last control word
      // so that the text does not run into it.
      body += group.isEmpty() ? text : "{" + group + " " + text + "}";
    }
  }
  // Can be written only now, since the colours were collected while the body was built, although
  // the table comes before the body in the document.
  QByteArray table = "{\\colortbl ;";
  for (TColor c : colors)
    table += "\\red" + QByteArray::number(c & 0xFF) + "\\green" + QByteArray::number((c >> 8) & 0xFF) + "\\blue" +
             QByteArray::number((c >> 16) & 0xFF) + ';';
  table += '}';
  // RTF font sizes are in half points, so 10 pt is written as fs20; the lower bound of 1 pt keeps
  // the number positive.
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 " + RtfEscape(aFontName) +
         ";}}\r\n" + table + "\r\n\\pard\\plain\\f0\\fs" + QByteArray::number(qMax(1, aFontSize) * 2) + ' ' + body +
         "\\par\r\n}";
}

void TXqvCliServiceSyntaxHighlighter::Inject(xqv::di::Container& aContainer) {
  FSvcSettings = aContainer.TryResolve<IXqvServiceSettings>();
  FOptionsSettings = aContainer.TryResolve<IXqvCliOptionsSettings>();
}

TXqvSyntaxHighlighterClassArray TXqvCliServiceSyntaxHighlighter::GetAvailableHighlighters() {
  // Built and sorted on the first call only; later calls return the same list. Languages whose
  // friendly names differ at most in case keep the order of XqvSynLanguages, as the sort is
  // stable.
  static const TXqvSyntaxHighlighterClassArray list = [] {
    TXqvSyntaxHighlighterClassArray l;
    for (const TXqvSynLanguage& lang : XqvSynLanguages()) l.append({lang.ClassType, lang.FriendlyName, lang.Name});
    std::stable_sort(l.begin(), l.end(), [](const TXqvSyntaxHighlighterClass& a, const TXqvSyntaxHighlighterClass& b) {
      return a.FriendlyName.compare(b.FriendlyName, Qt::CaseInsensitive) < 0;
    });
    return l;
  }();
  return list;
}

std::unique_ptr<TXqvSynHighlighter> TXqvCliServiceSyntaxHighlighter::CreateHighlighter(const QString& aLanguageCode) {
  std::unique_ptr<TXqvSynHighlighter> h = XqvCreateSynHighlighter(aLanguageCode);
  // The result of loading is not checked: without a usable scheme file the highlighter is still
  // returned. A null highlighter is passed on for the caller to test.
  if (h && FOptionsSettings)
    XqvLoadSynScheme(*h, FOptionsSettings->GetSyntaxHighlightersUserPath(),
                     FOptionsSettings->GetSyntaxHighlightersSystemPath());
  return h;
}

bool TXqvCliServiceSyntaxHighlighter::Export(const QString& aCode, const QString& aLanguageCode, QIODevice& aStream,
                                             bool isHtml) {
  // All refusals, including the one for an unknown language below, come before the first write, so
  // the stream is untouched when the result is false.
  if (aCode.isEmpty() || !aStream.isWritable()) return false;
  const std::unique_ptr<TXqvSynHighlighter> h = CreateHighlighter(aLanguageCode);
  if (!h) return false;
  const QString section = QString::fromLatin1(XqvSyntaxHighlightersSection);
  const QString font = FSvcSettings ? FSvcSettings->GetSettingValueAsString(section, QStringLiteral("FontName"),
                                                                            QStringLiteral("Consolas"))
                                    : QStringLiteral("Consolas");
  const int size = FSvcSettings ? FSvcSettings->GetSettingValueAsInteger(section, QStringLiteral("FontSize"), 10) : 10;
  const QStringList lines = XqvSplitCodeLines(aCode);
  const QByteArray out = isHtml ? XqvSynExportHtml(*h, lines, font, size) : XqvSynExportRtf(*h, lines, font, size);
  aStream.seek(0);
  aStream.write(out);
  // Leaves the position at the start, so the caller can read the document straight away without
  // seeking.
  aStream.seek(0);
  return true;
}

bool TXqvCliServiceSyntaxHighlighter::HighlightCodeToHTMLStream(const QString& aCode, const QString& aLanguageCode,
                                                                QIODevice& aHTMLStream) {
  return Export(aCode, aLanguageCode, aHTMLStream, true);
}

bool TXqvCliServiceSyntaxHighlighter::HighlightCodeToRTFStream(const QString& aCode, const QString& aLanguageCode,
                                                               QIODevice& aRTFStream) {
  return Export(aCode, aLanguageCode, aRTFStream, false);
}

void RegisterServiceSyntaxHighlighter(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceSyntaxHighlighter, TXqvCliServiceSyntaxHighlighter>();
}
