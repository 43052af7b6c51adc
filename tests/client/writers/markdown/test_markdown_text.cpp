// The text rules of the Markdown saving data: escaping, line starts, runs of
// blanks, emphasis delimiters and their flanking, headings, wrapping, image
// links and the character classes (over code points).
#include <gtest/gtest.h>

#include "RVMarkdownSavingData.h"

namespace {

// The protected blank as a one-character string, so that expected texts can be joined from
// literals and it. ChangeSpaces puts this character in place of a space, and
// EncodeLineBeforeSaving turns it back into a plain space at the end.
const QString P = QString(QChar(RVMarkdownProtectedBlank));

// Builds the saving data from two properties and leaves the others at their defaults. A width of 0
// puts no cap on a heading's underline: a text of 12 characters gets 12 signs, while a width of 5
// gives five.
TRVMarkdownSavingData Data(quint32 aOptions, int aLineWidth = 0) {
  TRVMarkdownProperties p;
  p.SaveOptions = aOptions;
  p.LineWidth = aLineWidth;
  return TRVMarkdownSavingData(p);
}

// Encode edits its argument in place. The by-value parameter gives it a private copy, so the cases
// can pass temporaries; LineStart and Splitting work the same way.
QString Encoded(QString s, bool aQuotes = false) {
  TRVMarkdownSavingData::Encode(s, aQuotes);
  return s;
}

QString LineStart(QString s) {
  TRVMarkdownSavingData::EncodeLineStart(s);
  return s;
}

QString Splitting(QString s, bool aNonSpaceAfter) {
  TRVMarkdownSavingData::EncodeLineBeforeSplitting(s, aNonSpaceAfter);
  return s;
}

TEST(MarkdownText, EscapingAndLineStarts) {
  EXPECT_EQ(Encoded(QStringLiteral("a*b_c")), QStringLiteral("a\\*b\\_c"));
  // Encode escapes what can mean Markdown in the middle of a line. The signs #, +, -, = and ~ and
  // the digits pass unchanged, because they matter at a line start and EncodeLineStart deals with
  // them there.
  EXPECT_EQ(Encoded(QStringLiteral("|`!&<>[]\\^ #+-=~()12 \"")), QStringLiteral("\\|\\`\\!\\&\\<\\>\\[\\]\\\\\\^ #+-=~()12 \""));
  EXPECT_EQ(Encoded(QStringLiteral("say \"hi\""), true), QStringLiteral("say \\\"hi\\\""));
  // A digit cannot take a backslash escape in CommonMark, so "2024." starts with the character
  // reference &#50;, which is "2". One escaped sign is enough to break a marker, hence "\~~". A
  // leading blank or tab would be dropped or read as indentation and becomes &nbsp;. "*x" stays,
  // since the asterisk is the business of Encode.
  const struct {
    const char16_t* In;
    const char16_t* Out;
  } starts[] = {{u"2024.", u"&#50;024."}, {u"- x", u"\\- x"}, {u"#", u"\\#"}, {u"+", u"\\+"}, {u"=", u"\\="},
                {u"~~", u"\\~~"},       {u" x", u"&nbsp;x"}, {u"\tx", u"&nbsp;x"}, {u"*x", u"*x"}, {u"", u""}};
  for (const auto& c : starts) EXPECT_EQ(LineStart(QString::fromUtf16(c.In)), QString::fromUtf16(c.Out));
  // Runs of blanks keep their width; a lone blank between words stays.
  EXPECT_EQ(Splitting(QStringLiteral("a   b"), false), QStringLiteral("a &nbsp; b"));
  EXPECT_EQ(Splitting(QStringLiteral("a b"), false), QStringLiteral("a b"));
  // At the end of a line the last blank must be the protected one: plain trailing blanks are
  // stripped, and two of them before a line end mean a hard break.
  EXPECT_EQ(Splitting(QStringLiteral("a  "), false), QStringLiteral("a &nbsp;"));
  EXPECT_EQ(Splitting(QStringLiteral("a "), true), QStringLiteral("a "));
  // When more text follows, the order turns round: &nbsp; comes first and the plain blank last, so
  // that the line can still be broken before the next word.
  EXPECT_EQ(Splitting(QStringLiteral("a  "), true), QStringLiteral("a&nbsp; "));
  QString spaces = QStringLiteral("a b");
  TRVMarkdownSavingData::ChangeSpaces(spaces);
  EXPECT_EQ(spaces, QStringLiteral("a") + P + QStringLiteral("b"));
}

TEST(MarkdownText, EmphasisDelimitersFlank) {
  // Each row appends S in Style to CurS in CurStyle and gives the text and style that result. Bit
  // 1 of a style is written as **, bit 2 as *, so 3 gives ***. In "foo" + "(bar)" a run between a
  // letter and punctuation is not left-flanking and could not open emphasis; the hair space
  // &#8202; counts as whitespace and makes it flank. Going from style 1 to 2 closes ** and opens
  // *, which gives the three asterisks of "**a***b".
  const struct {
    const char16_t* CurS;
    int CurStyle;
    const char16_t* S;
    int Style;
    bool Encode, SectionStart;
    const char16_t* Out;
    int OutStyle;
  } cases[] = {
      {u"foo", 0, u"bar", 1, true, false, u"foo**bar", 1},
      {u"foo", 0, u"(bar)", 1, true, false, u"foo&#8202;**(bar)", 1},  // opener before punctuation
      {u"**(bar)", 1, u"y", 0, true, false, u"**(bar)**&#8202;y", 0},  // closer after punctuation
      {u"**(bar)", 1, u".", 0, true, false, u"**(bar)**.", 0},
      {u"foo**bar", 1, u" baz", 0, true, false, u"foo**bar** baz", 0},
      {u"**bold ", 1, u"x", 0, true, false, u"**bold** x", 0},          // closed before the blank
      {u"a", 0, u" ", 1, true, false, u"a ", 0},                        // a blank alone opens nothing
      {u"a ", 0, u" b", 1, true, false, u"a  **b", 1},                  // opened after the blank
      {u"", 0, u"x", 3, true, false, u"***x", 3},
      {u"**a", 1, u"b", 2, true, false, u"**a***b", 2},
      {u"x", 0, u"*y", 2, true, false, u"x&#8202;*\\*y", 2},
      {u"x", 0, u"*y", 0, false, false, u"x*y", 0},
      {u"", 0, u"1. x", 0, true, true, u"&#49;. x", 0},
      {u"x\U0001F600", 0, u"y", 1, true, false, u"x\U0001F600**y", 1},  // a symbol pair is one "other" character
      {u"x\U0001E95E", 1, u"y", 0, true, false, u"x\U0001E95E**&#8202;y", 0},  // a punctuation pair
  };
  for (const auto& c : cases) {
    // AppendString changes both the text and the style, so each row starts from fresh copies.
    QString cur = QString::fromUtf16(c.CurS);
    int style = c.CurStyle;
    TRVMarkdownSavingData::AppendString(cur, QString::fromUtf16(c.S), style, c.Style, c.Encode, c.SectionStart);
    EXPECT_EQ(cur, QString::fromUtf16(c.Out)) << QString::fromUtf16(c.S).toStdString();
    EXPECT_EQ(style, c.OutStyle) << QString::fromUtf16(c.S).toStdString();
  }
  QString cur = QStringLiteral("**a ");
  int style = 1;
  // What is still open at the end of a paragraph gets closed. The delimiter goes before the
  // trailing blank, as a run after whitespace is not right-flanking and would show as plain
  // asterisks.
  TRVMarkdownSavingData::FinalizeFormatting(cur, style);
  EXPECT_EQ(cur, QStringLiteral("**a** "));
  EXPECT_EQ(style, 0);
  cur = QStringLiteral("***a");
  style = 3;
  TRVMarkdownSavingData::FinalizeFormatting(cur, style);
  EXPECT_EQ(cur, QStringLiteral("***a***"));
}

TEST(MarkdownText, HeadingsAndLineEnds) {
  const TRVMarkdownSavingData setext = Data(rvmdsoUseSetextHeadings, 0);
  // The underline is as long as the heading's text, with "=" for level 1 and "-" for level 2.
  // Setext headings have no other levels, so level 3 gives an empty string and falls to the ATX
  // form.
  EXPECT_EQ(setext.GetSetextHeadingString(1, 12, false), QString(12, QLatin1Char('=')));
  EXPECT_EQ(setext.GetSetextHeadingString(2, 3, false), QStringLiteral("---"));
  EXPECT_EQ(setext.GetSetextHeadingString(3, 12, false), QString());
  EXPECT_EQ(setext.GetSetextHeadingString(1, 12, true), QString());  // a list item keeps ATX
  EXPECT_TRUE(setext.UseATXHeadingFor(1, true));
  EXPECT_FALSE(setext.UseATXHeadingFor(1, false));
  EXPECT_TRUE(setext.UseATXHeadingFor(3, false));
  // Markdown headings end at level 6, so level 7 is a heading in neither form.
  EXPECT_FALSE(setext.UseATXHeadingFor(7, false));
  EXPECT_EQ(Data(rvmdsoUseSetextHeadings | rvmdsoCompact).GetSetextHeadingString(1, 12, false), QStringLiteral("="));
  EXPECT_EQ(Data(rvmdsoUseSetextHeadings, 5).GetSetextHeadingString(1, 12, false), QStringLiteral("====="));

  const TRVMarkdownSavingData atx = Data(0);
  QString s;
  // An empty paragraph would vanish among the blank lines of Markdown; &nbsp; keeps it.
  atx.EncodeLineBeforeSaving(s, 0, false, true, true, true);
  EXPECT_EQ(s, QStringLiteral("&nbsp;"));
  // The leading blank becomes &nbsp; because a reader strips blanks after the "##". The protected
  // blank inside turns into an ordinary space.
  s = QStringLiteral(" a") + P + QStringLiteral("b");
  atx.EncodeLineBeforeSaving(s, 2, false, true, true, true);
  EXPECT_EQ(s, QStringLiteral("## &nbsp;a b ##"));
  s = QStringLiteral("x");
  Data(rvmdsoCompact).EncodeLineBeforeSaving(s, 2, false, false, true, true);
  EXPECT_EQ(s, QStringLiteral("## x"));
  s = QStringLiteral("x");
  TRVMarkdownSavingData cell = Data(0);
  // With SingleLine set the heading level is ignored: a "##" in the middle of a one-line text,
  // such as a table cell, would be literal.
  cell.SingleLine = true;
  cell.EncodeLineBeforeSaving(s, 2, false, false, true, true);
  EXPECT_EQ(s, QStringLiteral("x"));
}

TEST(MarkdownText, Wrapping) {
  const TRVMarkdownSavingData sd = Data(0, 10);
  // The indent takes its columns from the width of 10. With indent 4 six are left, so "aaaa bbbb
  // 1." breaks after "aaaa"; with indent 2 eight are left and "aaa bbb" fits. The rest then begins
  // a line, so its "1." needs the line start encoding to stay text and not open a list.
  const struct {
    const char* In;
    int Indent;
    const char* Line;
    const char* Rest;
  } cases[] = {
      {"aaaa bbbb cccc", 0, "aaaa bbbb", "cccc"},
      {"aaaa bbbbb  -c", 0, "aaaa bbbbb", "\\-c"},        // one more blank goes, the line start is protected
      {"aaaaaaaaaaaaaa bb", 0, "aaaaaaaaaaaaaa", "bb"},   // no blank in reach: the first one after
      {"aaaaaaaaaaaaaa", 0, "aaaaaaaaaaaaaa", ""},
      {"aaaa bbbb 1.", 4, "aaaa", "bbbb 1."},
      {"aaa bbb 1. c", 2, "aaa bbb", "&#49;. c"},
      {" ", 0, " ", ""},
  };
  for (const auto& c : cases) {
    // ExtractFirstLine moves the first line into line and leaves the remainder, already protected
    // for its new position, in cur.
    QString cur = QString::fromLatin1(c.In), line;
    sd.ExtractFirstLine(cur, line, c.Indent, 0, false);
    EXPECT_EQ(line.toStdString(), c.Line) << c.In;
    EXPECT_EQ(cur.toStdString(), c.Rest) << c.In;
  }
  // Headings in ATX form and one-line documents are never wrapped.
  QString cur = QStringLiteral("aaaa bbbb cccc"), line;
  EXPECT_FALSE(sd.ExtractFirstLine(cur, line, 0, 2, false));
  EXPECT_EQ(line, QStringLiteral("aaaa bbbb cccc"));
  // The cursor gives every line of a long text in turn.
  const QString text = QStringLiteral("one two three four 5. sixteen seventeen");
  TRVMarkdownSavingData::TLineCursor c(text);
  QStringList lines;
  while (!c.AtEnd()) lines << sd.ExtractFirstLine(c, 0, 0, false);
  EXPECT_EQ(lines, QStringList({"one two", "three four", "&#53;.", "sixteen", "seventeen"}));
}

TEST(MarkdownText, ImageLinksAndTemplateNames) {
  // A missing alternative text becomes "Image". The target stands in angle brackets and its blank
  // is percent-encoded.
  EXPECT_EQ(TRVMarkdownSavingData::GetImageStr(QStringLiteral("img 1.png"), QString(), QString()),
            QStringLiteral("![Image](<img%201.png>)"));
  EXPECT_EQ(TRVMarkdownSavingData::GetImageStr(QStringLiteral("a<b>.png"), QStringLiteral("  "), QString()),
            QStringLiteral("![Image](<a\\<b\\>.png>)"));
  // Blanks in the alternative text, before the title and within it become protected, so that
  // wrapping cannot split the link. The title's own quotes are escaped, as it is quoted itself.
  EXPECT_EQ(TRVMarkdownSavingData::GetImageStr(QStringLiteral("x.png"), QStringLiteral("a*b c"), QStringLiteral("t \"q\"")),
            QStringLiteral("![a\\*b") + P + QStringLiteral("c](<x.png>") + P + QStringLiteral("\"t") + P +
                QStringLiteral("\\\"q\\\"\")"));
  // A data URI goes through unchanged; encoding its "+" or "=" would alter the picture's data.
  EXPECT_EQ(TRVMarkdownSavingData::GetImageStr(QStringLiteral("data:image/png;base64,a+b="), QString(), QString()),
            QStringLiteral("![Image](<data:image/png;base64,a+b=>)"));
  EXPECT_EQ(TRVMarkdownSavingData::GetImageStr(QString(), QStringLiteral("alt"), QString()), QString());

  EXPECT_TRUE(TRVMarkdownSavingData::IsStrongStyleTemplate(QStringLiteral("Strong")));
  // Template names are compared with case, here and for the quotes below.
  EXPECT_FALSE(TRVMarkdownSavingData::IsStrongStyleTemplate(QStringLiteral("strong")));
  for (const char* name : {"Emphasis", "Subtle Emphasis", "Intense Emphasis"})
    EXPECT_TRUE(TRVMarkdownSavingData::IsEmphasisStyleTemplate(QString::fromLatin1(name)));
  EXPECT_FALSE(TRVMarkdownSavingData::IsStrongEmphasisStyleTemplate(QStringLiteral("Strong")));
  EXPECT_TRUE(TRVMarkdownSavingData::IsBlockQuoteStyleTemplate(QStringLiteral("Intense Quote")));
  EXPECT_FALSE(TRVMarkdownSavingData::IsBlockQuoteStyleTemplate(QStringLiteral("quote")));
}

TEST(MarkdownText, CharacterClassesAndDelimiterRuns) {
  for (char32_t c : {U'!', U'$', U'~', U'\u00A1', U'\u00A7', U'\u00B6', U'\u00BB', U'\u2010', U'\u3001', U'\U0001E95E'})
    EXPECT_TRUE(IsMarkdownPunctuation(c)) << unsigned(c);
  // Outside ASCII, symbols such as the euro sign are not punctuation, although "$" above is.
  for (char32_t c : {U'a', U'\u20AC', U'\u00A9', U'\U0001F600', U' '}) EXPECT_FALSE(IsMarkdownPunctuation(c)) << unsigned(c);
  for (char32_t c : {U'\t', U'\n', U'\f', U'\r', U' ', U'\u00A0', U'\u1680', U'\u2009', U'\u202F', U'\u3000'})
    EXPECT_TRUE(IsMarkdownWhitespace(c)) << unsigned(c);
  for (char32_t c : {U'\v', U'\u200B', U'a'}) EXPECT_FALSE(IsMarkdownWhitespace(c)) << unsigned(c);
  // A blank is a different class from whitespace: the vertical tab is in the first only, the
  // no-break space in the second only.
  EXPECT_TRUE(IsMarkdownBlank(U'\v'));
  EXPECT_FALSE(IsMarkdownBlank(U'\u00A0'));
  // The Adlam mark takes positions 1 and 2 as a surrogate pair. Either half must give the class of
  // the whole character, and positions outside the text give 0, because CommonMark treats the
  // edges of a line like whitespace.
  const QString pair = QString::fromUcs4(U"a\U0001E95E");
  EXPECT_EQ(MarkdownLastCharClass(pair), 1);
  EXPECT_EQ(MarkdownCharClass(pair, 1), 1);
  EXPECT_EQ(MarkdownCharClass(pair, 2), 1);
  EXPECT_EQ(MarkdownCharClass(pair, 3), 0);
  EXPECT_EQ(MarkdownCharClass(pair, -1), 0);
  EXPECT_EQ(MarkdownFirstCharClass(QString()), 0);
  EXPECT_EQ(MarkdownLastCharClass(QString()), 0);

  // A run covers the positions from Start up to, but not including, End. "a*b" and "a_b" flank on
  // both sides alike, yet the underscore neither opens nor closes, so names like a_b stay text. In
  // "a)_(" there is punctuation on both sides, which lets the underscore do both.
  const struct {
    const char* Text;
    int Start, End;
    bool Left, Right, Open, Close;
  } runs[] = {
      {"a*b", 1, 2, true, true, true, true},    {"a_b", 1, 2, true, true, false, false},
      {"*a", 0, 1, true, false, true, false},   {"a*", 1, 2, false, true, false, true},
      {"*(a", 0, 1, true, false, true, false},  {"a*(b", 1, 2, false, true, false, true},
      {"(_a)", 1, 2, true, false, true, false}, {"a)_(", 2, 3, true, true, true, true},
      {"a ** b", 2, 4, false, false, false, false},
  };
  for (const auto& r : runs) {
    const QString t = QString::fromLatin1(r.Text);
    EXPECT_EQ(IsLeftFlankingRun(t, r.Start, r.End), r.Left) << r.Text;
    EXPECT_EQ(IsRightFlankingRun(t, r.Start, r.End), r.Right) << r.Text;
    EXPECT_EQ(CanOpenEmphasis(t, r.Start, r.End), r.Open) << r.Text;
    EXPECT_EQ(CanCloseEmphasis(t, r.Start, r.End), r.Close) << r.Text;
  }
}

}  // namespace
