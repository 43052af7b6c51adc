// The CSS of style sheets, the option objects and the small HTML routines.
#include <gtest/gtest.h>

#include <QBuffer>

#include "RVHTMLCSS.h"
#include "RVHTMLFuncs.h"
#include "RVHTMLSavingData.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.CodePages.h"
#include "Xqv.RichText.Style.h"

namespace {

// One golden case: Setup changes a fresh base sheet, and the CSS written with Options must contain
// each Expected text and none of the Forbidden ones. An Expected text that spans several lines
// also proves that nothing stands between them.
struct CssCase {
  const char* Name;
  std::function<void(TRVStyle&)> Setup;
  TRVSaveCSSOptions Options;
  QList<QByteArray> Expected;   // consecutive lines, or substrings
  QList<QByteArray> Forbidden;
};

TRVStyle BaseSheet() {
  TRVStyle st;
  st.TextStyles[0].StyleName = QStringLiteral("Normal");
  st.TextStyles[0].Color = clBlack;
  return st;
}

}  // namespace

TEST(HtmlCss, GoldenRules) {
  const QList<CssCase> cases = {
      {"plain style 0 is the page default, others list differences",
       [](TRVStyle& st) {
         TFontInfo bold = st.TextStyles[0];
         bold.Style = fsBold;
         bold.StyleName = QStringLiteral("Bold");
         st.TextStyles.Add(bold);
       },
       0,
       {"/* ========== Text Styles ========== */\r\nhr { color: #000000}\r\nbody, table, span.rvts0 /* Normal */\r\n{\r\n"
        " font-size: 10pt;\r\n font-family: 'Arial', 'Helvetica', sans-serif;\r\n font-style: normal;\r\n"
        " font-weight: normal;\r\n color: #000000;\r\n text-decoration: none;\r\n}\r\n",
        "span.rvts1 /* Bold */\r\n{\r\n font-weight: bold;\r\n}\r\n"},
       {}},
      {"Default0Style drops rule 0 but keeps differences from it",
       [](TRVStyle& st) {
         TFontInfo big = st.TextStyles[0];
         // Sizes count half points, so 21 is 10.5pt.
         big.SizeDouble = 21;
         st.TextStyles.Add(big);
       },
       rvcssDefault0Style,
       {"span.rvts1 /* Normal */\r\n{\r\n font-size: 10.5pt;\r\n}\r\n"},
       {"rvts0"}},
      {"NoDefCSSStyle writes every rule in full",
       [](TRVStyle& st) { st.TextStyles.Add(st.TextStyles[0]); }, rvcssNoDefCSSStyle,
       {"span.rvts0 /* Normal */\r\n", "span.rvts1 /* Normal */\r\n{\r\n font-size: 10pt;", ".rvps0 /* Paragraph Style */\r\n{\r\n text-align: left;"},
       {"body, table", "p,ul,ol"}},
      {"a heading paragraph style is written in full",
       [](TRVStyle& st) {
         TParaInfo h = st.ParaStyles[0];
         h.OutlineLevel = 2;
         st.ParaStyles.Add(h);
         TParaInfo spaced = st.ParaStyles[0];
         // 100 percent is written as a line height of 1.20, so 150 percent gives 1.5 * 1.2 = 1.80.
         spaced.LineSpacing = 150;
         st.ParaStyles.Add(spaced);
       },
       0,
       {".rvps1 /* Paragraph Style */\r\n{\r\n text-align: left;\r\n text-indent: 0px;\r\n padding: 0px 0px 0px 0px;\r\n margin: 0px 0px 0px 0px;\r\n}",
        ".rvps2 /* Paragraph Style */\r\n{\r\n line-height: 1.80;\r\n}"},
       {}},
      {"a line spacing of 100 percent against a base of 150 is 1.20",
       [](TRVStyle& st) {
         st.ParaStyles[0].LineSpacing = 150;
         TParaInfo single = st.ParaStyles[0];
         // Single spacing still has to be written here: rule 1 lists differences from style 0, and
         // leaving it out would let the 1.80 of the base rule apply.
         single.LineSpacing = 100;
         // Without a name the rule has no comment after its selector, as the expected ".rvps1"
         // line shows.
         single.StyleName.clear();
         st.ParaStyles.Add(single);
       },
       0, {"p,ul,ol /* Paragraph Style */\r\n{\r\n text-align: left;\r\n text-indent: 0px;\r\n line-height: 1.80;",
           ".rvps1\r\n{\r\n line-height: 1.20;\r\n}"}, {}},
      {"hyperlink style writes its decoration none and its hover rule",
       [](TRVStyle& st) {
         // The style is not underlined, yet "text-decoration: none" is expected, because browsers
         // underline links by default. The colours swap their outer bytes on the way to CSS:
         // 0xFF0000 becomes #0000ff and the hover colour 0x0000FF becomes #ff0000.
         TFontInfo link = st.TextStyles[0];
         link.Jump = true;
         link.Color = 0xFF0000;
         link.HoverColor = 0x0000FF;
         link.HoverEffects = rvheUnderline;
         st.TextStyles.Add(link);
       },
       0,
       {"a.rvts1, span.rvts1 /* Normal */\r\n{\r\n color: #0000ff;\r\n text-decoration: none;\r\n}\r\n"
        "a.rvts1:hover\r\n{\r\n color: #ff0000;\r\n text-decoration: underline;\r\n}\r\n"},
       {}},
      {"sub/superscript sizes and custom underlines",
       [](TRVStyle& st) {
         TFontInfo sup = st.TextStyles[0];
         // 24 half points are 12pt; the superscript is expected at two thirds of that, 8pt.
         sup.SizeDouble = 24;
         sup.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
         st.TextStyles.Add(sup);
         TFontInfo dotted = st.TextStyles[0];
         dotted.Style = fsUnderline;
         dotted.UnderlineType = TRVUnderlineType::rvutThickDotted;
         dotted.UnderlineColor = 0x00FF00;
         st.TextStyles.Add(dotted);
       },
       0, {"font-size: 8pt;\r\n vertical-align: super;", "border-bottom: dotted 2px #00ff00;"}, {}},
      {"identical list levels share one class and the numbering does not skip",
       [](TRVStyle& st) {
         TRVListInfo list;
         TRVListLevel* a = list.AddLevel();
         a->ListType = TRVListType::rvlstUnicodeBullet;
         a->FormatString = QString(QChar(0x2022));
         a->LeftIndent = 48;
         a->MarkerIndent = 24;
         // The copy makes a second level with the same indents. Margins are written relative to
         // the level above, as nested HTML lists add up: 48, then 48 - 48 = 0, then 72 - 48 = 24.
         // The two equal levels therefore get different rules, list0 and list1.
         list.Levels.append(list.Levels[0]);
         TRVListLevel* c = list.AddLevel();
         c->ListType = TRVListType::rvlstLowerRoman;
         c->LeftIndent = 72;
         c->MarkerIndent = 48;
         st.ListStyles.Add(list);
       },
       0,
       {"/* ========== Lists ========== */\r\n"
        ".list0 {text-indent: 0px; padding: 0; margin: 0 0 0 48px; list-style-position: outside; list-style-type: disc;}\r\n"
        ".list1 {text-indent: 0px; padding: 0; margin: 0 0 0 0px; list-style-position: outside; list-style-type: disc;}\r\n"
        ".list2 {text-indent: 0px; padding: 0; margin: 0 0 0 24px; list-style-position: outside; list-style-type: lower-roman;}\r\n"
        "li.noindent { margin-left: 0; padding-left: 0; }\r\n"},
       {".list3"}},
      {"without lists the sheet still ends with li.noindent and no title", [](TRVStyle&) {}, 0,
       {"}\r\nli.noindent { margin-left: 0; padding-left: 0; }\r\n"}, {"Lists"}},
      {"markers as text write span.bullet rules",
       [](TRVStyle& st) {
         TRVListInfo list;
         TRVListLevel* a = list.AddLevel();
         a->ListType = TRVListType::rvlstDecimal;
         // This indent comes back as the marker span's min-width of 24px, which keeps room for the
         // marker before the text.
         a->LeftIndent = 24;
         a->Font.Style = fsBold;
         st.ListStyles.Add(list);
       },
       rvcssMarkersAsText,
       {"span.bullet0 {font-weight: bold; font-size: 10pt; font-family: 'Arial', 'Helvetica', sans-serif; color: canvastext; "
        "display: inline-block; text-indent: 0px; min-width: 24px;}"},
       {}},
      {"a style name cannot end its comment early",
       [](TRVStyle& st) { st.TextStyles[0].StyleName = QStringLiteral("a */ b"); }, 0, {"/* a * / b */"}, {"a */ b"}},
  };
  // Each case starts from its own sheet, so styles added by one Setup cannot shift the indexes
  // another case expects.
  for (const CssCase& c : cases) {
    TRVStyle st = BaseSheet();
    c.Setup(st);
    const QByteArray css = RVStyleCSS(st, c.Options, TRVHTMLEncoding::rvhtmleUTF8, " ");
    for (const QByteArray& e : c.Expected) EXPECT_TRUE(css.contains(e)) << c.Name << "\nmissing: " << e.constData() << "\nin:\n" << css.constData();
    for (const QByteArray& f : c.Forbidden) EXPECT_FALSE(css.contains(f)) << c.Name << ": " << f.constData();
  }
}

TEST(HtmlCss, SaveCSSToStreamAndFile) {
  TRVStyle st = BaseSheet();
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  SaveCSSToStream(st, buf, 0, TRVHTMLEncoding::rvhtmleUTF8, " ");
  EXPECT_EQ(buf.data(), RVStyleCSS(st, 0, TRVHTMLEncoding::rvhtmleUTF8, " "));
  // A folder that does not exist makes the save return false; it is not created.
  EXPECT_FALSE(SaveCSS(st, QStringLiteral("/nonexistent-folder/x.css"), 0, TRVHTMLEncoding::rvhtmleUTF8));
}

TEST(HtmlOptions, PropertiesAndOptionBits) {
  TRVHTMLSaveProperties inlineProps(true);
  EXPECT_EQ(inlineProps.ImageOptions(), TRVHTMLSaveImageOptions(rvhtmlsioInlineImages));
  // StoredProperties names what differs from the defaults. The preference for inline images, given
  // to the constructor, does not count as a difference, and the names below come in a fixed order:
  // the prefix is set first but listed second.
  EXPECT_TRUE(inlineProps.StoredProperties().isEmpty());
  inlineProps.SetImagesPrefix(QStringLiteral("pic"));
  inlineProps.SetUseCheckpointNames(false);
  EXPECT_EQ(inlineProps.StoredProperties(), QStringList({"UseCheckpointNames", "ImagesPrefix"}));
  TRVHTMLSaveProperties copy;
  // The copy was built without the inline preference, so the checks below show that Assign carries
  // it over too.
  copy.Assign(inlineProps);
  EXPECT_TRUE(copy.PreferInlineImages());
  EXPECT_EQ(copy.ImagesPrefix(), QStringLiteral("pic"));

  // With both bits set the middle part wins; with no bit, as below, the output is complete.
  EXPECT_EQ(RVSavingPartOf(rvsoFirstOnly | rvsoMiddleOnly), TRVHTMLSavingPart::rvhtmlspMiddle);
  EXPECT_EQ(RVSavingPartOf(rvsoLastOnly), TRVHTMLSavingPart::rvhtmlspLast);
  EXPECT_EQ(RVSavingPartOf(0), TRVHTMLSavingPart::rvhtmlspComplete);

  TRVHTMLSavingData sd;
  sd.AssignHTMLOptions(0x5124);
  EXPECT_TRUE(sd.IsUTF8());
  EXPECT_TRUE(sd.UseCheckpointNames);
  EXPECT_EQ(sd.ImageOptions, TRVHTMLSaveImageOptions(rvhtmlsioUseItemImageFileNames));
  EXPECT_FALSE(sd.IsXHTML());
  // The second call replaces what the first one set: these options name no UTF-8, and the encoding
  // checked below is ANSI again.
  sd.AssignHTMLOptions(rvsoMarkersAsText | rvsoDefault0Style | rvsoNoDefCSSStyle | rvsoXHTML);
  EXPECT_EQ(sd.GetCSSOptions(), TRVSaveCSSOptions(rvcssNoDefCSSStyle | rvcssDefault0Style | rvcssMarkersAsText));
  EXPECT_TRUE(sd.IsStrict());
  EXPECT_EQ(sd.Encoding, TRVHTMLEncoding::rvhtmleANSI);
  EXPECT_EQ(sd.GetIntAttrVal(5), QByteArray("\"5\""));
  // XHTML allows neither unquoted values nor attributes without a value, hence the quotes around 5
  // and the name repeated as the value.
  EXPECT_EQ(sd.GetNoValueAttribute("noshade"), QByteArray("noshade=\"noshade\""));
}

namespace {

// The text-run rules one character at a time, as plainly as they read: the
// writer's escaper takes runs of plain characters at once and must give the
// same bytes.
QByteArray EscapedCharByChar(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                             bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes, bool aUTF8) {
  QByteArray out;
  // Writes one code point, as UTF-8 bytes or as a decimal reference: U+00E9 gives C3 A9 or
  // "&#233;".
  const auto code = [&](char32_t c) {
    if (aUTF8) out += QString::fromUcs4(&c, 1).toUtf8();
    else out += "&#" + QByteArray::number(uint(c)) + ';';
  };
  // True while a blank at this place would be lost in HTML: at the start of a line or after a
  // plain blank. In "a  b" the first blank is written plain and sets it, the second becomes
  // "&nbsp;" and clears it, giving "a &nbsp;b". Longer runs alternate in the same way.
  bool flag = aFromNewLine;
  // A blank at the end of the text would merge with a blank that opens the next item, or vanish at
  // the end of a line, so the last character is treated specially in both cases.
  const bool specialEnd = aNextItemFromSpace || aLineEnd;
  const qsizetype n = aText.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = aText[i].unicode();
    // Tested before the HTML code branch, so a broken surrogate is replaced in HTML code as well.
    if (QChar::isSurrogate(c)) {
      flag = false;
      if (QChar::isHighSurrogate(c) && i + 1 < n && aText[i + 1].isLowSurrogate()) {
        code(QChar::surrogateToUcs4(c, aText[i + 1].unicode()));
        ++i;
      } else {
        code(0xFFFD);
      }
    } else if (aHTMLCode && aUTF8) {
      // HTML code in UTF-8 passes through unescaped, control characters included. The branches
      // below therefore see HTML code just when the output is not UTF-8.
      if (c < 0x80) out += char(c);
      else code(c);
    } else if (c < 0x20) {
      flag = false;
      // Control characters, tabs and line breaks among them, are kept in UTF-8 and become a
      // question mark otherwise.
      out += aUTF8 ? char(c) : '?';
    } else if (c == ' ') {
      const bool nbsp = !aHTMLCode && aPreserveBlanks && (flag || (specialEnd && i == n - 1));
      if (!aHTMLCode) flag = !nbsp;
      out += nbsp ? "&nbsp;" : " ";
    } else {
      flag = false;
      if (aHTMLCode && QByteArray("&<>\"'").contains(char(c))) out += char(c);
      else if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else if (c == 0xA0) out += aHTMLCode ? RVUnicodeToCodePage(QString(QChar(0xA0)), 0) : QByteArray("&nbsp;");
      else if (c == '"' && aEscapeQuotes) out += "&quot;";
      else if (c == '\'' && aEscapeQuotes) out += "&apos;";
      else if (c < 0x80) out += char(c);
      else code(c);
    }
  }
  return out;
}

}  // namespace

TEST(HtmlFuncs, TextRunsAgreeWithTheRulesCharacterByCharacter) {
  // The first three entries are a, b and a blank, which the long texts rely on. The two halves of
  // a surrogate pair are separate entries, so random picks yield whole pairs as well as broken
  // ones.
  const QString alphabet = QString::fromUtf8("ab  &<>\"'\t\x01\x7f\xC3\xA9\xC2\xA0") + QChar(0xD83D) + QChar(0xDE00);
  quint32 seed = 20261227;
  // A linear congruential generator with a fixed seed: the unsigned product wraps modulo 2^32, so
  // the texts are the same in each run and a failure can be repeated. The shift drops the lowest
  // bits, which repeat after short periods.
  const auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  // Short texts of every character, then long ones mostly of letters and
  // single blanks (the escaper takes those eight at a time).
  for (int round = 0; round < 6000; ++round) {
    QString text;
    const bool longRun = round >= 3000;
    // Lengths run from 0 to 11 in the first 3000 rounds and from 0 to 39 after that, so empty
    // texts occur too. In the long ones about seven characters in eight come from the first three
    // entries.
    const int length = int(next() % (longRun ? 40 : 12));
    for (int k = 0; k < length; ++k)
      text += longRun && next() % 8 != 0 ? alphabet[int(next() % 3)] : alphabet[int(next() % alphabet.size())];
    // Seven low bits choose the seven flags. The failure message prints them as one number: 80 =
    // 64 + 16 means UTF-8 with blanks preserved.
    const unsigned bits = next();
    const bool htmlCode = bits & 1, nextSpace = bits & 2, newLine = bits & 4, lineEnd = bits & 8,
               preserve = bits & 16, quotes = bits & 32, utf8 = bits & 64;
    ASSERT_EQ(TextToHTML(text, htmlCode, nextSpace, newLine, lineEnd, preserve, quotes, utf8, {}),
              EscapedCharByChar(text, htmlCode, nextSpace, newLine, lineEnd, preserve, quotes, utf8))
        << text.toStdString() << " bits " << (bits & 127);
  }
}

// The flags after the text are, in order: HTML code, next item starts with a blank, start of a
// line, end of a line, preserve blanks, escape quotes, UTF-8. The last argument is the font name.
TEST(HtmlFuncs, GoldenValues) {
  // Blank preservation, escaping and 7-bit references.
  EXPECT_EQ(TextToHTML("a  b", false, false, false, false, true, false, true, {}), QByteArray("a &nbsp;b"));
  EXPECT_EQ(TextToHTML(" a", false, false, true, false, true, false, true, {}), QByteArray("&nbsp;a"));
  EXPECT_EQ(TextToHTML("a ", false, true, false, false, true, false, true, {}), QByteArray("a&nbsp;"));
  EXPECT_EQ(TextToHTML("<\"&>", false, false, false, false, true, false, true, {}), QByteArray("&lt;\"&amp;&gt;"));
  // The emoji takes two UTF-16 units but must give a single reference, 128512 = 0x1F600.
  EXPECT_EQ(TextToHTML(QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80"), false, false, false, false, true, false, false, {}),
            QByteArray("&#233;&#128512;"));
  // A broken surrogate (high without low, lone low, high at the end) is U+FFFD in every output, HTML code too.
  {
    // The last two units are a low and then a high surrogate. In that order they are no pair, so
    // two replacements are expected, each U+FFFD = 65533.
    const QString broken = QString(QChar(0xD800)) + "x" + QChar(0xDC00) + QChar(0xD83D);
    for (bool htmlCode : {false, true}) {
      EXPECT_EQ(TextToHTML(broken, htmlCode, false, false, false, true, false, false, {}),
                QByteArray("&#65533;x&#65533;&#65533;")) << htmlCode;
      EXPECT_EQ(TextToHTML(broken, htmlCode, false, false, false, true, false, true, {}),
                QByteArray("\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD")) << htmlCode;
    }
  }
  EXPECT_EQ(TextToHTML("<b>", true, false, false, false, true, false, true, {}), QByteArray("<b>"));
  // A long run (the escaper writes through a buffer of its own) and the same run appended to what is there.
  {
    // The unit ends in "<", which leaves no pending blank, so each repetition is escaped alike and
    // the expected bytes can be built by repeating one piece. 700 units of 8 UTF-16 units make
    // 5600.
    const QString unit = QString::fromUtf8("a&\xC3\xA9  \xF0\x9F\x98\x80<");
    QString text;
    QByteArray utf8, entities;
    for (int i = 0; i < 700; ++i) {
      text += unit;
      utf8 += "a&amp;\xC3\xA9 &nbsp;\xF0\x9F\x98\x80&lt;";
      entities += "a&amp;&#233; &nbsp;&#128512;&lt;";
    }
    EXPECT_EQ(TextToHTML(text, false, false, false, false, true, false, true, {}), utf8);
    EXPECT_EQ(TextToHTML(text, false, false, false, false, true, false, false, {}), entities);
    QByteArray out("x");
    AppendTextToHTML(out, text, false, false, false, false, true, false, true, {});
    EXPECT_EQ(out, "x" + utf8);
    // The lower-case name must select the same symbol table as "Wingdings 2", and the Symbol run
    // after it must not be translated with the table of the call before.
    out = "x";
    AppendTextToHTML(out, "ab", false, false, false, false, true, false, false, "wingdings 2");
    AppendTextToHTML(out, "ab", false, false, false, false, true, false, false, "Symbol");
    EXPECT_EQ(out, "x" + TextToHTML("ab", false, false, false, false, true, false, false, "Wingdings 2") +
                       "&alpha;&beta;");
  }
  // Symbol fonts: entities in 7-bit output, Unicode in UTF-8.
  EXPECT_EQ(TextToHTML("ab", false, false, false, false, true, false, false, "Symbol"), QByteArray("&alpha;&beta;"));
  // Symbol fonts may store their characters in the private range from U+F000: U+F061 is character
  // 0x61, "a", which Symbol shows as alpha.
  EXPECT_EQ(TextToHTML(QString(QChar(0xF061)), false, false, false, false, true, false, true, "symbol"),
            QByteArray("\xCE\xB1"));
  EXPECT_EQ(TextToHTML("J", false, false, false, false, true, false, false, "Wingdings"), QByteArray("&#9786;"));
  // In an attribute value the first of two blanks becomes "&nbsp;", where a text run would change
  // the second.
  EXPECT_EQ(EscapeHTMLAttrValue("a\"b'c<d>&  e\x01"), QString("a&quot;b&apos;c&lt;d&gt;&amp;&nbsp; e?"));
  // Colours.
  EXPECT_EQ(ColorToCSS(clNone), QByteArray("transparent"));
  EXPECT_EQ(ColorToCSS(0x0000FF), QByteArray("#ff0000"));
  EXPECT_EQ(ColorToCSS(clWindowText), QByteArray("canvastext"));
  // The CSS function above may answer with a keyword, while this one gives hex digits for a system
  // colour; true adds the quotes.
  EXPECT_EQ(ColorToHTMLHex(clWindow, true), QByteArray("\"#ffffff\""));
  EXPECT_EQ(ColorToHTMLHex(0xFF000012), QByteArray("#000000"));
  // The opacity is in thousandths of a percent: 50000 is 50 percent, written as 0.5.
  EXPECT_EQ(ColorWithOpacityToCSS(0x0000FF, 50000), QByteArray("rgba(255,0,0,0.5)"));
  EXPECT_EQ(ColorToHexOrAuto(clWindowText, true), QByteArray("auto"));
  EXPECT_EQ(ColorToHexOrAuto(0x123456, false), QByteArray("563412"));
  EXPECT_EQ(ColorToHexOrAuto(0xABCDEF, false), QByteArray("EFCDAB"));
  // The screen shows every system colour as the writers write it (one table;
  // an unknown index is black in both).
  for (TRVColor index = 0; index < 40; ++index) {
    const TRVColor sys = clSystemColor | index;
    // QColor::name() gives lower-case #rrggbb, the same form as the writer's, so the bytes can be
    // compared directly.
    EXPECT_EQ(RVColorToQColor(sys, Qt::magenta).name().toLatin1(), ColorToHTMLHex(sys)) << index;
  }
  EXPECT_EQ(ColorToHTMLHex(clSystemColor | 24), QByteArray("#ffffe1"));
  // Numbers, fonts, character sets.
  EXPECT_EQ(FloatToCSS(12.0), QByteArray("12"));
  EXPECT_EQ(FloatToCSS(0.75), QByteArray("0.75"));
  EXPECT_EQ(FloatToCSS(-0.5), QByteArray("-0.5"));
  // 10.05 has no exact binary form; the digits of the rounding error must not reach the CSS.
  EXPECT_EQ(FloatToCSS(10.05), QByteArray("10.05"));
  EXPECT_EQ(PointsToHTMLFontSize(12), 3);
  EXPECT_EQ(PointsToHTMLFontSize(24), 6);
  // 7 is the largest HTML font size, and 24 points is still size 6.
  EXPECT_EQ(PointsToHTMLFontSize(25), 7);
  EXPECT_EQ(FontNameToCSSFamily("courier new"), QString("'Courier New', 'Courier', monospace"));
  EXPECT_EQ(FontNameToCSSFamily("Segoe UI"), QString("'Segoe UI'"));
  // Character set 1 is the Windows default set, which names no code page, so the result is empty.
  EXPECT_EQ(CharsetToHTMLName(1), QByteArray());
  EXPECT_EQ(CharsetToHTMLName(204), QByteArray("Windows-1251"));
  // The ANSI code page through iconv.
  EXPECT_EQ(RVUnicodeToCodePage(QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"), 0), QByteArray("\xE9\x80?"));
  EXPECT_EQ(RVUnicodeToCodePage(QString::fromUtf8("\xD0\x96"), 1251), QByteArray("\xC6"));
  // Backgrounds.
  TRVStyle st;
  TRVBackgroundProperties back;
  back.HSizeKind = TRVBackgroundSizeKind::rvbszValue;
  back.VSizeKind = TRVBackgroundSizeKind::rvbszValue;
  // A negative size is a share in hundredths of a percent, so -5000 gives 50%, while the positive
  // height of 40 is written as 40px.
  back.ImageWidth = -5000;
  back.ImageHeight = 40;
  EXPECT_EQ(BackgroundSizeToCSS(back, st, false, false), QByteArray("background-size: 50% 40px;"));
  back.HRepeat = TRVBackgroundRepeat::rvbrpNoRepeat;
  back.VRepeat = TRVBackgroundRepeat::rvbrpNoRepeat;
  EXPECT_EQ(BackgroundRepeatToCSS(back, true, false), QByteArray("no-repeat"));
  back.HAlign = TRVBackgroundHAlign::rvbhaRight;
  // The offset counts from the edge the image is aligned to, hence "right 10px".
  back.HOffset = 10;
  EXPECT_EQ(BackgroundPositionXToCSS(back, st, false, false), QByteArray("background-position-x: right 10px;"));
}
