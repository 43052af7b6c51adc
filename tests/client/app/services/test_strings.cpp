/*
 * Runs the string service through tables of inputs and exact expected outputs, covering captions,
 * slugs, character filters, dialog filters, video addresses, a keyed text store and the start-up
 * values. The tests reach the service through the TServices member of the fixture, which
 * googletest builds anew for each test. The localization hook is set by a free function and so
 * lives outside that member, which is why the fixture clears it after each test. Caption markup is
 * also written to files and parsed with xmllint where that tool is available.
 */
#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Version.h"
#include "XqvTestSupport.h"

namespace {

// toStdString gives UTF-8, which gtest prints as readable text when a comparison fails.
std::string S(const QString& s) { return s.toStdString(); }

// The xml:space attribute keeps blanks at the ends of a run, such as the one after "Figure "
// before a number field. It must be closed with kRunEnd.
const QString kRun = QStringLiteral("<w:r><w:t xml:space=\"preserve\">");
const QString kRunEnd = QStringLiteral("</w:t></w:r>");
// Builds the expected number field. Field("Figure", "ARABIC", "3") has the instruction SEQ Figure
// \* ARABIC and shows 3. The three values go in with one arg call, so a percent sign followed by a
// digit inside a value would not be replaced again.
QString Field(const QString& aName, const QString& aStyle, const QString& aValue) {
  return QStringLiteral("<w:fldSimple w:instr=\" SEQ %1 \\* %2 \"><w:r><w:rPr><w:noProof/></w:rPr><w:t>%3</w:t>"
                        "</w:r></w:fldSimple>")
      .arg(aName, aStyle, aValue);
}

// Puts a fragment into one paragraph of a minimal document, so that a parser can read it: the root
// declares the w prefix that the fragments use, and toUtf8 matches the encoding named in the XML
// declaration.
QByteArray WordDocument(const QString& aParagraphContent) {
  return QByteArrayLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
             "<w:body><w:p>") +
         aParagraphContent.toUtf8() + QByteArrayLiteral("</w:p></w:body></w:document>\n");
}

struct TStringsTest : ::testing::Test {
  TServices Svc;
  // An empty hook takes back whatever a test installed, even after a failed check. The first pass
  // of InitStringSystemNeedsTheLocalization relies on starting without one.
  void TearDown() override { SetStringsLocalizationHook({}); }
};

}  // namespace

// With false as the last argument the caption comes back as plain text. The count is written as
// digits, letters or Roman numerals, depending on the placeholder.
TEST_F(TStringsTest, CounterCaptionsPlain) {
  const QString with = QStringLiteral("Figure {n}: {caption}"), without = QStringLiteral("Figure {n}");
  // Only the first of two equal number placeholders is replaced, and unknown ones such as {X}
  // stay. For letters, 28 is 26 + 2, so the second letter is written twice: bb. A count of 0 has
  // no letter or Roman form and leaves nothing there, while {n} still writes 0.
  struct {
    // Without is used when the caption is empty or holds only white space, so no dangling colon is
    // left behind: "Figure 3", not "Figure 3: ".
    QString With, Without;
    int Count;
    QString Caption, Expected;
  } cases[] = {
      {with, without, 3, QStringLiteral("Overview"), QStringLiteral("Figure 3: Overview")},
      {with, without, 3, QString(), QStringLiteral("Figure 3")},
      {with, without, 3, QStringLiteral(" \t\r\n"), QStringLiteral("Figure 3")},
      {QStringLiteral("{N}"), QStringLiteral("{N}"), 3, QString(), QStringLiteral("3")},
      {QStringLiteral("{X}"), QStringLiteral("{X}"), 3, QString(), QStringLiteral("{X}")},
      {QStringLiteral("{n} {n}"), QStringLiteral("{n} {n}"), 3, QString(), QStringLiteral("3 {n}")},
      {QStringLiteral("{a}/{A}/{r}/{R}"), QString(), 28, QStringLiteral("c"), QStringLiteral("bb/BB/xxviii/XXVIII")},
      // Only {caption} and {n} ignore case: {A} is not {a}.
      {QStringLiteral("{CAPTION} {A}"), QString(), 1, QStringLiteral("Cap"), QStringLiteral("Cap A")},
      {QStringLiteral("[{a}{r}|{n}]"), QStringLiteral("[{a}{r}|{n}]"), 0, QString(), QStringLiteral("[|0]")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S(Svc.Strings->FormatCounterCaption(c.With, c.Without, c.Count, c.Caption, QStringLiteral("Figure"),
                                                  false)),
              S(c.Expected))
        << S(c.With) << " / " << S(c.Caption);
}

// With true as the last argument the result is WordprocessingML: number placeholders become SEQ
// fields and the text around them goes into runs.
TEST_F(TStringsTest, CounterCaptionsWordprocessingML) {
  const QString fig3 = Field(QStringLiteral("Figure"), QStringLiteral("ARABIC"), QStringLiteral("3"));
  // The placeholder picks the field style: {n} ARABIC, {a} alphabetic, {A} ALPHABETIC, {r} roman,
  // {R} ROMAN. A format that is only a field gets no empty run beside it, but an empty format
  // still gives one empty run. The control character U+0001 is not allowed in XML 1.0 and turns
  // into a question mark, while a tab is kept.
  struct {
    // Kind names the sequence that the field counts in. Characters that do not fit such a name are
    // dropped: "Fig. 1" becomes Fig1.
    QString Format, Caption, Kind;
    int Count;
    QString Expected;
  } cases[] = {
      {QStringLiteral("Figure {n}"), QString(), QStringLiteral("Figure"), 3,
       kRun + QStringLiteral("Figure ") + kRunEnd + fig3},
      {QStringLiteral("{caption} {N}"), QStringLiteral("a<b & 'c\""), QStringLiteral("Figure"), 3,
       kRun + QStringLiteral("a&lt;b &amp; &apos;c&quot; ") + kRunEnd + fig3},
      {QStringLiteral("{n}"), QStringLiteral("x"), QStringLiteral("Fig. 1"), 3,
       Field(QStringLiteral("Fig1"), QStringLiteral("ARABIC"), QStringLiteral("3"))},
      {QStringLiteral("{n}."), QStringLiteral("x"), QStringLiteral("Figure"), 3, fig3 + kRun + QLatin1Char('.') + kRunEnd},
      {QStringLiteral("No number"), QStringLiteral("x"), QStringLiteral("Figure"), 3,
       kRun + QStringLiteral("No number") + kRunEnd},
      {QString(), QStringLiteral("x"), QStringLiteral("Figure"), 3, kRun + kRunEnd},
      {QStringLiteral("{X}\x01\t{r}"), QStringLiteral("x"), QStringLiteral("Tbl"), 4,
       kRun + QStringLiteral("{X}?\t") + kRunEnd + Field(QStringLiteral("Tbl"), QStringLiteral("roman"),
                                                         QStringLiteral("iv"))},
      {QStringLiteral("{a}{A}{R}"), QStringLiteral("x"), QStringLiteral("T"), 2,
       Field(QStringLiteral("T"), QStringLiteral("alphabetic"), QStringLiteral("b")) +
           Field(QStringLiteral("T"), QStringLiteral("ALPHABETIC"), QStringLiteral("B")) +
           Field(QStringLiteral("T"), QStringLiteral("ROMAN"), QStringLiteral("II"))},
      // Text between two fields gets a run of its own.
      {QStringLiteral("Table {A}-{n}: {caption}"), QStringLiteral("Sales"), QStringLiteral("Table"), 2,
       kRun + QStringLiteral("Table ") + kRunEnd +
           Field(QStringLiteral("Table"), QStringLiteral("ALPHABETIC"), QStringLiteral("B")) + kRun +
           QLatin1Char('-') + kRunEnd + Field(QStringLiteral("Table"), QStringLiteral("ARABIC"), QStringLiteral("2")) +
           kRun + QStringLiteral(": Sales") + kRunEnd},
  };
  xqvtest::TempDir dir;
  int index = 0;
  for (const auto& c : cases) {
    // The same format is passed for both cases, so the row with an empty caption tests the markup
    // and not the choice between two formats.
    const QString fragment = Svc.Strings->FormatCounterCaption(c.Format, c.Format, c.Count, c.Caption, c.Kind, true);
    EXPECT_EQ(S(fragment), S(c.Expected)) << S(c.Format);
    // The running index gives each case its own file, caption0.xml, caption1.xml and so on, so no
    // case reads the markup of another.
    const QString file = dir.file(QStringLiteral("caption%1.xml").arg(index++));
    xqvtest::writeFile(file, WordDocument(fragment));
    // Without xmllint the case still counts through the exact comparison above; only the parser
    // checks are left out.
    if (!xqvtest::useTool(QStringLiteral("xmllint"))) continue;
    // With --noout xmllint prints no document, and exit code 0 means that it parsed the file.
    const auto lint = xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    EXPECT_EQ(lint.exitCode, 0) << S(fragment) << lint.err.toStdString();
    // No bare text in the paragraph, nothing but text inside w:t.
    const auto shape = xqvtest::runProcess(
        QStringLiteral("xmllint"),
        {QStringLiteral("--xpath"),
         QStringLiteral("count(//*[local-name()='p']/text()) + count(//*[local-name()='t']/*)"), file});
    // The two counts cannot be negative, so a sum of 0 means that both are 0. The query matches by
    // local-name() because no namespace prefix is registered for it. trimmed() removes the line
    // end after the number.
    EXPECT_EQ(shape.out.trimmed(), QByteArray("0")) << S(fragment);
  }
}

// Slugs are in lower case, and a run of separators gives a single hyphen with none left at the
// end: the comma and blank in "Hello, World!" become one, the exclamation mark none.
TEST_F(TStringsTest, Slugs) {
  // Letters outside ASCII are kept, in lower case. A title that leaves nothing, such as "!!!" or
  // an empty one, falls back to "section".
  const struct {
    QString Title, Slug;
  } cases[] = {
      {QStringLiteral("Hello, World!"), QStringLiteral("hello-world")},
      {QStringLiteral("A & B tips"), QStringLiteral("a-b-tips")},
      {QStringLiteral("Été 2024"), QStringLiteral("été-2024")},
      {QStringLiteral("a_b"), QStringLiteral("a-b")},
      {QStringLiteral("!!!"), QStringLiteral("section")},
      {QString(), QStringLiteral("section")},
      {QStringLiteral("a\U0001F600b c"), QStringLiteral("ab-c")},  // outside the basic plane: dropped
      {QStringLiteral("x\u200By\u0007z"), QStringLiteral("xyz")},   // format and control characters
      {QStringLiteral("ΣΟΦΊΑ 3½"), QStringLiteral("σοφία-3½")},
  };
  for (const auto& c : cases) EXPECT_EQ(S(Svc.Strings->MarkdownSlugify(c.Title)), S(c.Slug)) << S(c.Title);

  // The list is both input and output: the call looks for slugs already given out and records the
  // new one in it.
  QStringList seen;
  EXPECT_EQ(Svc.Strings->MarkdownSlugify(QStringLiteral("Intro"), seen), QStringLiteral("intro"));
  EXPECT_EQ(Svc.Strings->MarkdownSlugify(QStringLiteral("Intro"), seen), QStringLiteral("intro-2"));
  EXPECT_EQ(Svc.Strings->MarkdownSlugify(QStringLiteral("intro"), seen), QStringLiteral("intro-3"));
  // The entry was replaced on each repeat instead of a new one being added, so one entry carries
  // the highest number so far.
  EXPECT_EQ(seen, QStringList{QStringLiteral("intro-3")});

  // The highest number wins; the first matching entry is replaced.
  seen = QStringList{QStringLiteral("setup"), QStringLiteral("INTRO-7"), QStringLiteral("intro"),
                     QStringLiteral("intro-x")};
  // INTRO-7 matches in spite of its case, so the next number is 7 + 1 = 8. The new slug takes its
  // place at index 1. The plain "intro" and "intro-x", which has no number at its end, stay
  // untouched.
  EXPECT_EQ(Svc.Strings->MarkdownSlugify(QStringLiteral("Intro"), seen), QStringLiteral("intro-8"));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("setup"), QStringLiteral("intro-8"), QStringLiteral("intro"),
                               QStringLiteral("intro-x")}));
  // A slug with no match gets no number and is appended, which makes the four entries five.
  EXPECT_EQ(Svc.Strings->MarkdownSlugify(QStringLiteral("Usage"), seen), QStringLiteral("usage"));
  EXPECT_EQ(seen.size(), 5);
}

TEST_F(TStringsTest, SentencesAccentsAndCharacterFilters) {
  // Empty text stays empty and does not turn into a lone full stop. The next two checks show that
  // a full stop is added only where it is missing.
  EXPECT_EQ(Svc.Strings->CleanSentence(QString()), QString());
  EXPECT_EQ(Svc.Strings->CleanSentence(QStringLiteral("Done.")), QStringLiteral("Done."));
  EXPECT_EQ(Svc.Strings->CleanSentence(QStringLiteral("Done")), QStringLiteral("Done."));

  // The result is pure ASCII. Accents go, ligatures and full-width letters become their plain
  // letters, and what has no ASCII form becomes a question mark. The emoji takes two UTF-16 units
  // but gives one mark, so surrogate pairs count as one character.
  const struct {
    QString In, Out;
  } accents[] = {
      {QStringLiteral("Élève naïve Ångström"), QStringLiteral("Eleve naive Angstrom")},
      {QStringLiteral("Straße"), QStringLiteral("Strasse")},
      {QStringLiteral("λόγος"), QStringLiteral("????")},  // final sigma removed, no ASCII base for the rest
      {QStringLiteral("ﬁ ½ Ａ\u00A0x"), QStringLiteral("fi ? A x")},
      {QStringLiteral("e\u0301 Ø 日本 \U0001F600"), QStringLiteral("e ? ?? ?")},
      {QStringLiteral("plain ASCII\t~"), QStringLiteral("plain ASCII\t~")},
  };
  for (const auto& c : accents) EXPECT_EQ(S(Svc.Strings->StripAccents(c.In)), S(c.Out)) << S(c.In);

  // Accents are folded before the filter, so Ü survives as U and ß as ss. Letters, digits,
  // underscore and hyphen are kept; the blank and # are dropped.
  EXPECT_EQ(Svc.Strings->FilterHelpId(QStringLiteral("My topic #1")), QStringLiteral("Mytopic1"));
  EXPECT_EQ(Svc.Strings->FilterHelpId(QStringLiteral("Über_uns-Seite ß")), QStringLiteral("Uber_uns-Seitess"));
  // The second flag keeps the underscore; the first and third together keep the blank and the
  // hyphen. Letters and digits pass whatever the flags are.
  EXPECT_EQ(Svc.Strings->FilterAlphaNumericString(QStringLiteral("a b_c-d"), true, false, true), QStringLiteral("a bc-d"));
  EXPECT_EQ(Svc.Strings->FilterAlphaNumericString(QStringLiteral("a b_c-d"), false, true, false), QStringLiteral("ab_cd"));
  EXPECT_EQ(Svc.Strings->FilterAlphaNumericString(QStringLiteral("Ça va? 100%"), false, false, false),
            QStringLiteral("Cava100"));
}

// A dialog filter is a list of description and pattern pairs, all separated by bars, with
// semicolons between the patterns of one pair.
TEST_F(TStringsTest, DialogFilters) {
  EXPECT_EQ(Svc.Strings->FormatDialogFilter({QStringLiteral("Pictures|*.png;*.jpg"), QStringLiteral("All|*.*")}),
            QStringLiteral("Pictures|*.png;*.jpg|All|*.*"));
  EXPECT_EQ(Svc.Strings->FormatDialogFilter({}), QString());

  // The last entry has a description but no pattern, to test an incomplete pair.
  const QString list = QStringLiteral("Pictures|*.png;*.jpg|All files|*.*|Dangling");
  // The index counts from 1. Index 0, -1 and the incomplete third pair all fall back to the first
  // filter and give png.
  const struct {
    int Index;
    QString Ext;
  } firsts[] = {{0, QStringLiteral("png")}, {1, QStringLiteral("png")}, {2, QStringLiteral("*")},
                {3, QStringLiteral("png")}, {-1, QStringLiteral("png")}};
  for (const auto& c : firsts) EXPECT_EQ(Svc.Strings->GetFirstExtensionFromFilterList(list, c.Index), c.Ext) << c.Index;
  EXPECT_EQ(Svc.Strings->GetFirstExtensionFromFilterList(QString(), 1), QString());
  EXPECT_EQ(Svc.Strings->GetFirstExtensionFromFilterList(QStringList{}, 1), QString());
  // An entry without a bar has no pattern, and there is no other filter to fall back on, so the
  // result is empty.
  EXPECT_EQ(Svc.Strings->GetFirstExtensionFromFilterList(QStringList{QStringLiteral("Pictures")}, 1), QString());
  // The star may be missing, and the case of the pattern is kept.
  EXPECT_EQ(Svc.Strings->GetFirstExtensionFromFilterList(QStringList{QStringLiteral("Text|.TXT")}, 1),
            QStringLiteral("TXT"));
  // Of several patterns the first one counts, with the blanks around it removed.
  EXPECT_EQ(Svc.Strings->GetFirstExtensionFromFilterList(QStringList{QStringLiteral("Docs| *.docx ;*.doc")}, 1),
            QStringLiteral("docx"));

  // The extension may come bare, with a dot or with a star and dot, and case is ignored. An empty
  // extension matches nothing, nor does a filter without a pattern.
  const struct {
    QString Ext, Filter;
    bool In;
  } ins[] = {
      {QStringLiteral("PNG"), QStringLiteral("Pictures|*.png;*.jpg"), true},
      {QStringLiteral(".jpg"), QStringLiteral("Pictures|*.png;*.jpg"), true},
      {QStringLiteral("*.JPG"), QStringLiteral("Pictures|*.png;*.jpg"), true},
      {QStringLiteral(".gif"), QStringLiteral("Pictures|*.png"), false},
      {QString(), QStringLiteral("Pictures|*.png"), false},
      {QStringLiteral("png"), QStringLiteral("Pictures"), false},
  };
  for (const auto& c : ins)
    EXPECT_EQ(Svc.Strings->IsExtensionInDialogFilterList(c.Ext, c.Filter), c.In) << S(c.Ext) << " " << S(c.Filter);
  EXPECT_TRUE(Svc.Strings->FileExtensionInDialogFilter(QStringLiteral(".htm"), QStringLiteral("HTML|*.HTML")));
  EXPECT_FALSE(Svc.Strings->FileExtensionInDialogFilter(QStringLiteral(".pdf"), QStringLiteral("HTML|*.html")));
}

TEST_F(TStringsTest, VimeoAddresses) {
  for (const char* yes : {"https://player.vimeo.com/video/76979871", "http://www.vimeo.com/1", "vimeo.com/1",
                          "HTTPS://WWW.PLAYER.VIMEO.COM/x"})
    EXPECT_TRUE(Svc.Strings->IsUrlVimeo(QString::fromLatin1(yes))) << yes;
  // The host must be followed by a slash, so the bare domain fails, as does a longer host that
  // merely begins with it. The row with an X shows that the dot is matched literally, and the one
  // with the domain in the path that the match starts at the beginning.
  for (const char* no : {"https://vimeofake.com/1", "https://vimeo.com.example/1", "https://vimeoXcom/1",
                         "https://example.com/vimeo.com/", "https://vimeo.com", "ftp://vimeo.com/1"})
    EXPECT_FALSE(Svc.Strings->IsUrlVimeo(QString::fromLatin1(no))) << no;
}

TEST_F(TStringsTest, RepositoryAndStringObjects) {
  // Keys ignore case: the second set, under another spelling, overwrites the value instead of
  // adding a second one.
  Svc.Strings->StringRepositorySet(QStringLiteral("OriginalTocCaption"), QStringLiteral("Contents"));
  EXPECT_EQ(Svc.Strings->StringRepositoryGet(QStringLiteral("originaltoccaption"), QStringLiteral("-")),
            QStringLiteral("Contents"));
  Svc.Strings->StringRepositorySet(QStringLiteral("ORIGINALTOCCAPTION"), QStringLiteral("TOC"));
  EXPECT_EQ(Svc.Strings->StringRepositoryGet(QStringLiteral("OriginalTocCaption"), QString()), QStringLiteral("TOC"));
  EXPECT_EQ(Svc.Strings->StringRepositoryGet(QStringLiteral("OriginalKeywordsCaption"), QStringLiteral("-")),
            QStringLiteral("-"));
  // Deleting a key that does not exist must pass quietly.
  Svc.Strings->StringRepositoryDelete(QStringLiteral("Absent"));
  Svc.Strings->StringRepositoryDelete(QStringLiteral("originalTOCcaption"));
  EXPECT_EQ(Svc.Strings->StringRepositoryGet(QStringLiteral("OriginalTocCaption"), QStringLiteral("-")),
            QStringLiteral("-"));

  // Callers hold on to the returned pointers, so the objects must not move while others are added.
  // A hundred more are created to make a growing container reallocate.
  TXqvStrObj* first = Svc.Strings->GetStringObject(QStringLiteral("id-1"));
  std::vector<TXqvStrObj*> more;
  for (int i = 0; i < 100; ++i) more.push_back(Svc.Strings->GetStringObject(QString::number(i)));
  EXPECT_EQ(first->FValue, QStringLiteral("id-1"));  // still alive after the list grew
  EXPECT_EQ(more[42]->FValue, QStringLiteral("42"));
  EXPECT_NE(first, more[0]);
}

TEST_F(TStringsTest, InitStringSystemNeedsTheLocalization) {
  const QString error =
      QStringLiteral("Internal Error: Localization service must be initialized before the String service");
  // The first pass runs with no hook, the second with a hook that answers false. Both must be
  // refused with the same message.
  for (bool withHook : {false, true}) {
    // The first function of the hook tells whether localization is ready; the second, which may be
    // null, supplies the address pattern for the update check.
    if (withHook) SetStringsLocalizationHook({[] { return false; }, nullptr});
    try {
      Svc.Strings->InitStringSystem();
      // Reached only if the call above did not throw; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), error);
    }
  }

  SetStringsLocalizationHook({[] { return true; }, nullptr});
  Svc.Strings->InitStringSystem();
  const TXqvStringSystemValues& v = XqvStringSystem();
  EXPECT_EQ(v.ClipboardFormatTopic, QStringLiteral("application/x-CF_Xqv3Topic"));
  EXPECT_EQ(v.ClipboardFormatPipeCS, QStringLiteral("application/x-CF_Xqv7PipeCS"));
  EXPECT_EQ(v.ProgramVersion, XqvProgramVersion());
  EXPECT_EQ(v.PixelsPerInch, 96);  // the offscreen screen
  // An inch has 72 points, so one point is 96 / 72 = 1.333 pixels.
  EXPECT_DOUBLE_EQ(v.PixelsPerPoint, 96.0 / 72.0);
  // The hook has no second function here, so the built-in address is used, with %s replaced by the
  // program version.
  EXPECT_EQ(v.UpdateCheckLink, QString::fromLatin1(cXqvUpdateCheckAddress).replace(QStringLiteral("%s"), XqvProgramVersion()));
  EXPECT_EQ(v.WebServerFooter, QStringLiteral("Generated by <a href=\"%1\">Scrivane's HTTP Server.</a>")
                                   .arg(QString::fromLatin1(cXqvProductWebSite)));

  // A pattern from the hook takes the place of the built-in address, and its %s is filled in the
  // same way. The second call also shows that the values are computed again, not just once.
  SetStringsLocalizationHook({[] { return true; }, [] { return QStringLiteral("https://de.example/check/%s"); }});
  Svc.Strings->InitStringSystem();
  EXPECT_EQ(XqvStringSystem().UpdateCheckLink, QStringLiteral("https://de.example/check/") + XqvProgramVersion());
}
