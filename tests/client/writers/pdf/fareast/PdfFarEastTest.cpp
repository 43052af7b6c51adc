// The paths of a double-byte system. CTest starts this program in a
// Japanese locale (code page 932); started otherwise its cases skip.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>

#include "Pdf.Document.h"
#include "Pdf.Geometry.h"
#include "Pdf.Write.h"

namespace {

// Shift-JIS: あ い 、 。
const QByteArray kA("\x82\xA0");
const QByteArray kI("\x82\xA2");
// The second byte is 0x41, an ASCII A. Code that looked at single bytes would see a letter here,
// so the word and width checks depend on reading whole characters.
const QByteArray kComma("\x81\x41");
const QByteArray kStop("\x81\x42");

// Asks for both the code page and the language, as either alone could match a system set up only
// in part.
bool JapaneseProcess() {
  return SystemAnsiCodePage() == 932 && QLocale::system().language() == QLocale::Japanese;
}

}  // namespace

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in,
// which has to be the test body. With the environment variable set, a wrong locale fails the run
// instead of skipping it unnoticed.
#define NEED_JAPANESE()                                                                        \
  do {                                                                                         \
    if (!JapaneseProcess()) {                                                                  \
      if (qEnvironmentVariableIsSet("XQV_PDF_FAREAST")) FAIL() << "the locale is not Japanese"; \
      GTEST_SKIP() << "needs LC_ALL=ja_JP.UTF-8";                                              \
    }                                                                                          \
  } while (0)

TEST(PdfFarEast, DocumentTakesTheLocaleCodePage) {
  NEED_JAPANESE();
  TPdfDocument doc;
  EXPECT_EQ(doc.CodePage(), 932);
  EXPECT_EQ(doc.CharSet(), 128);
  // The request is ignored rather than reported: the property still reads false afterwards.
  doc.SetStandardFontsReplace(true);
  EXPECT_FALSE(doc.StandardFontsReplace()) << "standard fonts only for the Western character set";
  EXPECT_EQ(doc.ToPdfString(QStringLiteral("あ、").toUtf8()), kA + kComma);
}

TEST(PdfFarEast, WidthsCountWholeDoubleByteCharacters) {
  NEED_JAPANESE();
  TPdfDocument doc;
  doc.AddPage();
  auto* font = new TPdfFontType1(doc.XRef(), "Helvetica", StandardFontMetrics("Helvetica"));
  doc.AddFontToDocument(font);
  doc.Canvas()->SetPdfFont(font, 10);
  // a 556, the lead byte 0x82 222 (its trail byte is not counted), b 556.
  const QByteArray text = "a" + kA + "b";
  // Widths are in thousandths of the font size: (556 + 222 + 556) / 1000 * 10 = 13.34.
  EXPECT_FLOAT_EQ(doc.Canvas()->TextWidth(text), 13.34f);
  // The result counts bytes from 1 and names the start of the first character that no longer fits.
  // The a takes 5.56 and the next character brings it to 7.78, so 6 stops at byte 2 and 8 at byte
  // 4.
  EXPECT_EQ(doc.Canvas()->MeasureText(text, 6), 2) << "the double-byte character starts at byte 2";
  EXPECT_EQ(doc.Canvas()->MeasureText(text, 8), 4) << "and the next one at byte 4";
  // Code-page text with a lead byte and no TrueType font goes out in hex.
  doc.Canvas()->ShowText(text);
  EXPECT_TRUE(doc.Canvas()->Contents()->Writer().ToPdfString().endsWith("<6182A062> Tj\n"));
}

TEST(PdfFarEast, WordsEndAtDoubleByteCharactersButNotBeforeCommaAndStop) {
  NEED_JAPANESE();
  TPdfDocument doc;
  const QByteArray text = "ab" + kA + kI + kComma + "cd " + kI + kStop + kA + "\r\nef";
  QList<QByteArray> words;
  // GetNextWord moves i past the word it returns, which is what ends the loop. Spaces and line
  // breaks stay in the words, so joined together they give the text again.
  for (int i = 0; i < text.size();) words << doc.Canvas()->GetNextWord(text, i);
  EXPECT_EQ(words, (QList<QByteArray>{"ab", kA, kI + kComma, "cd ", kI + kStop, kA, "\r\n", "ef"}));
}

TEST(PdfFarEast, TextValuesWithLeadBytesAreUnicodeStrings) {
  NEED_JAPANESE();
  TPdfDocument doc;
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  TPdfWrite w(&doc, &buf);
  TPdfText(kA + "x").WriteTo(w);
  TPdfText("plain").WriteTo(w);
  // Save passes the held bytes on to the buffer, so it must come before buf.data() is read.
  w.Save();
  EXPECT_EQ(buf.data(), "<FEFF30420078>(plain)");
}
