// The program's code-page service: character sets, encoding (single- and
// double-byte code pages), decoding by number and by label.
#include <gtest/gtest.h>

#include "Xqv.RichText.CodePages.h"

namespace {

TEST(CodePages, CharsetsAndNames) {
  struct Case {
    int Charset;
    int CodePage;
  } cases[] = {{0, 1252}, {128, 932}, {129, 949}, {134, 936}, {136, 950}, {163, 1258}, {204, 1251}, {238, 1250},
               {2, 1252}, {77, 10000}};
  for (const Case& c : cases) EXPECT_EQ(RVCharsetToCodePage(c.Charset), c.CodePage) << c.Charset;
  RVSetAnsiCodePage(1251);
  EXPECT_EQ(RVCharsetToCodePage(1), 1251);
  RVSetAnsiCodePage(0);
  EXPECT_EQ(RVGetAnsiCodePage(), 1252);
  EXPECT_EQ(RVCodePageName(932), QByteArray("CP932"));
  EXPECT_EQ(RVCodePageName(28595), QByteArray("ISO-8859-5"));
  EXPECT_TRUE(RVCodePageName(0).isEmpty());
}

TEST(CodePages, Encoding) {
  const QString zhe = QString(QChar(0x0416));
  EXPECT_EQ(RVUnicodeToCodePage(zhe, 1251), QByteArray("\xC6"));
  EXPECT_EQ(RVUnicodeToCodePage(zhe, 932), QByteArray("\x84\x47"));
  EXPECT_EQ(RVUnicodeToCodePage(QString(QChar(0x20AC)), 0), QByteArray("\x80"));
  // Unmappable characters and broken surrogates become "?".
  EXPECT_EQ(RVUnicodeToCodePage(zhe + QChar(0xD800) + QLatin1String("a"), 1252), QByteArray("??a"));
  // A code page without a converter: false, and the forgiving form keeps ASCII.
  QByteArray out = "untouched";
  EXPECT_FALSE(RVTryUnicodeToCodePage(QStringLiteral("x"), 99999, out));
  EXPECT_EQ(out, QByteArray("untouched"));
  EXPECT_EQ(RVUnicodeToCodePage(QStringLiteral("a") + zhe, 99999), QByteArray("a?"));
}

TEST(CodePages, Decoding) {
  QString text;
  ASSERT_TRUE(RVCodePageToUnicode(QByteArray("\x84\x47", 2), 932, text));
  EXPECT_EQ(text, QString(QChar(0x0416)));
  // Every Windows-1252 byte maps, the undefined ones to C1 controls.
  ASSERT_TRUE(RVCodePageToUnicode(QByteArray("\x80\x81\xE9"), 1252, text));
  EXPECT_EQ(text, QString::fromUtf16(u"\u20AC\u0081\u00E9"));
  // A byte sequence the code page does not define reads as U+FFFD, then goes on.
  ASSERT_TRUE(RVCodePageToUnicode(QByteArray("a\x85\xFF" "b"), 932, text));
  EXPECT_TRUE(text.startsWith(QLatin1Char('a')) && text.endsWith(QLatin1Char('b')) && text.contains(QChar(0xFFFD)));
  EXPECT_FALSE(RVCodePageToUnicode("x", 99999, text));
  ASSERT_TRUE(RVDecodeCharsetLabel("\xC6", QStringLiteral(" Windows-1251 "), text));
  EXPECT_EQ(text, QString(QChar(0x0416)));
  ASSERT_TRUE(RVDecodeCharsetLabel("\x80", QStringLiteral("iso-8859-1"), text));
  EXPECT_EQ(text, QString(QChar(0x20AC)));
  // Only plain names reach the converter.
  EXPECT_FALSE(RVDecodeCharsetLabel("x", QStringLiteral("UTF-8//TRANSLIT"), text));
  EXPECT_FALSE(RVDecodeCharsetLabel("x", QStringLiteral("no-such-charset"), text));
}

}  // namespace
