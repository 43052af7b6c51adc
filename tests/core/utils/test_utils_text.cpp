/*
 * Checks the text helpers of Xqv.Utils.h by calling them on literal input and comparing the
 * results. The tests share no state, so they may run in any order. Where a test holds a table, its
 * loop streams the input into the failure message, which tells which row failed.
 */
#include <gtest/gtest.h>

#include "Xqv.Utils.h"

TEST(Utils, CharsetsAndLocales) {
  EXPECT_EQ(LanguageIdToCodePage(204), 1251);
  EXPECT_EQ(LanguageIdToCodePage(0), 1252);
  EXPECT_EQ(LanguageIdToCodePage(238), 1250);
  EXPECT_EQ(LanguageIdToCodePage(77), 1252);
  EXPECT_STREQ(CharsetTable[3].WebName, "gb2312");

  struct {
    const char* code;
    TXqvLocaleInfo expected;
  } cases[] = {
      {"de", {QStringLiteral("de-de"), 1031, 1252}},
      {"EN-GB", {QStringLiteral("en-gb"), 2057, 1252}},
      {"en", {}},
      {"pt_BR", {}},
      {"af", {QStringLiteral("af"), 1078, 1252}},
      {"ja", {QStringLiteral("ja"), 1041, 0}},
      {"zh-c", {QStringLiteral("zh-c"), 2052, 0}},
      {"lb", {QStringLiteral("lb"), 110, 1251}},
      {"nb-NO", {QStringLiteral("nb-no"), 1044, 1252}},
      {"zu", {QStringLiteral("zu"), 1077, 0}},
  };
  // The look-up ignores case and returns the name in lower case: "EN-GB" gives "en-gb". A name
  // without an entry, such as "pt_BR" with its underscore, gives a default-constructed
  // TXqvLocaleInfo.
  for (const auto& c : cases) EXPECT_EQ(FindLocaleInfo(QLatin1String(c.code)), c.expected) << c.code;
}

// Parts compare as numbers, not as text, so "10.2" is below "10.10" because 2 < 10. A missing or
// non-numeric part counts as 0: "1.0" equals "1", and "1.x.3" equals "1.0.3".
TEST(Utils, CompareVersionStrings) {
  struct {
    const char *a, *b;
    int expected;
  } cases[] = {
      {"10.2", "10.10", -1}, {"1.0", "1", 0},     {"1.x.3", "1.0.3", 0}, {"2", "1.9.9", 1},
      {"", "0", 0},          {"9.7", "9.7.0.1", -1}, {"10.0.0.1", "10.0.0.1", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareVersionStrings(QLatin1String(c.a), QLatin1String(c.b)), c.expected) << c.a << " vs " << c.b;
}

TEST(Utils, CompactIds) {
  const QString id = NewCompactId(32);
  EXPECT_EQ(id.size(), 32);
  EXPECT_EQ(id, id.toUpper());
  for (QChar c : id) EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c));
  EXPECT_NE(NewCompactId(32), id);
  EXPECT_EQ(NewCompactId(8).size(), 8);
  // A request above 32 characters is cut to 32, so callers can't rely on getting the length they
  // asked for.
  EXPECT_EQ(NewCompactId(64).size(), 32);
  EXPECT_TRUE(NewCompactId(0).isEmpty());
}

TEST(Utils, TrailingNumbers) {
  EXPECT_EQ(GetTrailingNumber(QStringLiteral("Topic 12")), 12);
  EXPECT_EQ(GetTrailingNumber(QStringLiteral("Topic")), -1);
  EXPECT_EQ(GetTrailingNumber(QStringLiteral("Topic 12 ")), -1);
  // With more than nine digits the last nine count, which still fit an int: 123456789012 gives
  // 456789012.
  EXPECT_EQ(GetTrailingNumber(QStringLiteral("x123456789012")), 456789012);
  EXPECT_EQ(GetTrailingNumber(QString()), -1);

  struct {
    const char* text;
    int number;
    const char* prefix;
  } cases[] = {
      {"Chapter 007  ", 7, "Chapter "},
      {"Chapter", -1, "Chapter"},
      {"Chapter \t\r\n", -1, "Chapter"},
      {"12", 12, ""},
      {"Big 99999999999", -1, "Big "},
      {"v2.10", 10, "v2."},
      {"", -1, ""},
  };
  for (const auto& c : cases) {
    // The old text must be replaced in all cases, even by an empty prefix when the input is "12"
    // or "".
    QString prefix = QStringLiteral("stale");
    // Unlike GetTrailingNumber, this skips white space after the number. The blank before the
    // number stays in the prefix, and digits too large for an int are cut off although the result
    // is -1.
    EXPECT_EQ(SplitTrailingNumber(QLatin1String(c.text), prefix), c.number) << c.text;
    EXPECT_EQ(prefix, QLatin1String(c.prefix)) << c.text;
  }
}

TEST(Utils, LineBreaksNamesAndPrintables) {
  struct {
    const char *in, *out;
  } cases[] = {
      {"\r\na\r\n\r\n\r\nb\n", "a\r\nb"},
      {"text\n", "text"},
      {"a\r\r\rb", "a\rb"},
      {"a\n\n\nb", "a\n\n\nb"},  // LF-only blank lines stay
      {"\r\n\r\n", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalizeLineBreaks(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;

  // Control characters vanish without leaving a gap ("My\tTopic" becomes "MyTopic"), while the
  // no-break space turns into a plain one.
  EXPECT_EQ(SanitizeName(QStringLiteral("My\tTopic\u00A0Name\r\n\f")), QStringLiteral("MyTopic Name"));
  EXPECT_EQ(StripNonPrintableChars(QStringLiteral("a\tb\r\nc\u00E9\u007F\u0001")), QStringLiteral("ab\r\nc\u007F"));
}

// The spelling that comes first in the list survives: "beta" stays and "BETA" goes.
TEST(Utils, SortStringsDropsDuplicatesIgnoringCase) {
  QStringList list{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("BETA"), QStringLiteral("alpha"),
                   QStringLiteral("gamma")};
  SortStrings(list);
  EXPECT_EQ(list, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
}

TEST(Utils, LinksAndExtensions) {
  struct {
    const char* text;
    bool url;
  } urls[] = {
      {"www.a", true},
      {"  www.example.com  ", true},
      {"http://localhost/x", false},
      {"http://www.example.com", true},
      {"https://host.org", true},
      {"https://hostorg", false},
      {"ftp://files.example", true},
      {"news:comp.lang", true},
      {"http://a b.com", false},
      {"www.example.com.", false},
      {"www..com", false},
      {"mailto:x", true},
      {"MAILTO:x@y", false},
      {"abc", false},
      {"http://www.ex\u00e4mple.com", false},
  };
  // Read as UTF-8 because one row holds a non-ASCII letter. Outer blanks are ignored, but a blank
  // inside, an empty host part or a trailing dot fails.
  for (const auto& c : urls) EXPECT_EQ(IsUrl(QString::fromUtf8(c.text)), c.url) << c.text;
  EXPECT_TRUE(IsMailToLink(QStringLiteral("mailto:a")));
  EXPECT_FALSE(IsMailToLink(QStringLiteral("mailto:")));

  struct {
    const char* ext;
    bool image;
  } exts[] = {{"png", true}, {".PNG", true}, {"*.svg", true}, {"*png", false}, {"", false},
              {".txt", false}, {"JPEG", true}, {"tif", true}};
  // A leading "." or "*." is skipped and case is ignored; "*png" fails for want of the dot.
  for (const auto& c : exts) EXPECT_EQ(IsImageFileExtension(QLatin1String(c.ext)), c.image) << c.ext;
}
