/*
 * Exercises the utility service with tables of exact results: numerals, colours, HTML, addresses,
 * host names, Base64, streams, string arrays, variants and opening things on the desktop. Where
 * python3, idn2 or base64 can be run, results are also compared with theirs, so that the
 * expectations do not rest on the tables alone. Some checks change state outside the fixture: the
 * generation probe is reset in TearDown, while the default locale and the address handlers are put
 * back by the tests that set them. The moc output is included at the end because a class with
 * Q_OBJECT is defined in this source file.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QLocale>
#include <QObject>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>

#include <climits>

#include "ServicesTestSupport.h"
#include "Xqv.SysUtils.h"
#include "XqvTestSupport.h"

namespace {

std::string S(const QString& s) { return s.toStdString(); }

struct TUtilsTest : ::testing::Test {
  TServices Svc;
  // Must stay below Svc: members are initialized in the order of their declaration, and this
  // reference is taken from Svc.
  IXqvCliServiceUtils& U = *Svc.Utils;
  // The probe set in HtmlEncodeCentralEuropeanOutput captures a local variable by reference. Left
  // in place, it would refer to a dead variable in later tests.
  void TearDown() override { SetRunningGenerationProbe(nullptr); }
};

}  // namespace

// Catches the addresses handed to the desktop.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Keeps the order of the calls, which the test relies on when it reads the entries by index.
  QList<QUrl> Opened;
 public Q_SLOTS:
  // QDesktopServices calls this by its name, given as "Open" to setUrlHandler, so it has to remain
  // a slot that takes one QUrl.
  void Open(const QUrl& aUrl) { Opened << aUrl; }
};

TEST_F(TUtilsTest, Numerals) {
  // Letters repeat instead of counting on: 28 = 26 + 2 gives BB, and 53 = 2 * 26 + 1 gives AAA.
  // Roman numerals use the subtractive forms, so 1994 is M CM XC IV, and 4000 simply repeats M.
  // Zero and negative values give empty text.
  const struct {
    int Value;
    // A null Alpha means that the letter form is not checked in that row.
    const char *Alpha, *Roman;
  } cases[] = {{-3, "", ""},     {0, "", ""},           {1, "A", "I"},      {4, "D", "IV"},
               {26, "Z", "XXVI"}, {27, "AA", "XXVII"},  {28, "BB", "XXVIII"}, {52, "ZZ", "LII"},
               {53, "AAA", "LIII"}, {1994, nullptr, "MCMXCIV"},
               {4000, nullptr, "MMMM"}};
  for (const auto& c : cases) {
    if (c.Alpha) {
      EXPECT_EQ(S(U.DecToAlpha(c.Value, true)), c.Alpha) << c.Value;
    }
    EXPECT_EQ(S(U.DecToRoman(c.Value, true)), c.Roman) << c.Value;
    EXPECT_EQ(U.DecToRoman(c.Value, false), QString::fromLatin1(c.Roman).toLower());
  }
  EXPECT_EQ(U.DecToAlpha(27, false), QStringLiteral("aa"));
  // 1994 = 76 * 26 + 18, so the 18th letter, R, is written 77 times.
  EXPECT_EQ(U.DecToAlpha(1994, true), QString(77, QLatin1Char('R')));

  // Each number letter in the format (n, a, A, r, R) takes one number and decides its style. With
  // fewer numbers than letters the first letters stay empty: "n.n.n" with 4 and 7 gives ".4.7". In
  // "Chapter n" the a, r and n are three letters for one number, so a and r vanish and n gets the
  // 1. A backslash followed by t writes a tab.
  const struct {
    const char* Format;
    TXqvIntegerArray Numbers;
    const char* Expected;
  } lists[] = {
      {"n.n.n", {2, 1, 3}, "2.1.3"},
      {"n.n.n", {4, 7}, ".4.7"},
      {"A-n", {3, 5}, "C-5"},
      {"r)", {9}, "ix)"},
      {"R.a", {14, 2}, "XIV.b"},
      {"n\\tn", {1, 2}, "1\t2"},
      {"n.n", {0, 5}, ".5"},   // 0 writes nothing but uses up its number
      {"n.n", {5, 0}, "5."},
      {"t\\x", {1}, "t\\x"},   // a t without the backslash before it is copied
      {"Step n", {}, "Step "},
      {"Chapter n", {1}, "Chpte 1"},  // every a, n, r is a number letter
  };
  for (const auto& c : lists)
    EXPECT_EQ(S(U.FormatListNumbers(QString::fromLatin1(c.Format), c.Numbers)), c.Expected) << c.Format;

  // Only digits at the very end count, so a blank after them gives the default, here -1. So does a
  // number just above INT_MAX, instead of wrapping round. Leading zeros are accepted.
  const struct {
    const char* Text;
    int Expected;
  } trailing[] = {{"Code128", 128}, {"", -1}, {"Code", -1}, {"Code128 ", -1},
                  {"x2147483647", INT_MAX}, {"x2147483648", -1}, {"007", 7}};
  for (const auto& c : trailing) EXPECT_EQ(U.ExtractTrailingInt(QString::fromLatin1(c.Text), -1), c.Expected) << c.Text;
}

TEST_F(TUtilsTest, Colours) {
  // A TColor holds red in its lowest byte, the reverse of the hex text: #0000FF becomes 0xFF0000.
  // Digits after the sixth are ignored, and with five digits the last stands alone, so #12345
  // reads as 12, 34 and 5. Three digits are not expanded to six; they give 0, as does text with a
  // character that is no hex digit.
  const struct {
    const char* Text;
    TColor Expected;
  } hex[] = {{"#FF0000", 255},      {"FF0000", 255},   {"#00ff00", 0xFF00}, {"#0000FF", 0xFF0000},
             {"#123456789", 0x563412}, {"#12345", 0x053412}, {"#FFF", 0},      {"", 0},
             {"#GG0000", 0},        {"#FF00 0", 0}};
  for (const auto& c : hex) EXPECT_EQ(U.HexToTColor(QString::fromLatin1(c.Text)), c.Expected) << c.Text;

  // The result has no leading # and is in upper case with two digits for each part, so 0x0C is
  // written as 0C.
  EXPECT_EQ(U.TColorToHex(TColor(255)), QStringLiteral("FF0000"));
  EXPECT_EQ(U.TColorToHex(XqvRGB(0x12, 0xAB, 0x0C)), QStringLiteral("12AB0C"));
  // The text overload reads a decimal number: 65280 is 0xFF00, pure green. Text that is no number,
  // such as a colour name, gives black.
  EXPECT_EQ(U.TColorToHex(QStringLiteral("65280")), QStringLiteral("00FF00"));
  EXPECT_EQ(U.TColorToHex(QStringLiteral("red")), QStringLiteral("000000"));
  // A system colour is resolved first.
  EXPECT_EQ(U.TColorToHex(clSystemColor | 5), XqvColorToHex(XqvColorToRGB(clSystemColor | 5), false));
}

TEST_F(TUtilsTest, HtmlEncodeDecodeEscape) {
  // The table fixes which characters pass unchanged: the apostrophe, the no-break space, ¬, ¶ and
  // some letters beyond Latin-1, such as Ł. Others beyond Latin-1 become a named or a decimal
  // reference.
  const struct {
    QString In, Out;
  } encode[] = {
      {QStringLiteral("<a & \"é\">"), QStringLiteral("&lt;a &amp; &quot;&eacute;&quot;&gt;")},
      {QStringLiteral("'\u00A0¬¶×÷ÿ"), QStringLiteral("'\u00A0¬¶&times;&divide;&yuml;")},
      {QStringLiteral("€™ ą Ř ű"), QStringLiteral("&euro;&trade; &#261; &#344; &#369;")},
      {QStringLiteral("Łódź ĳ"), QStringLiteral("Ł&oacute;dź ĳ")},
  };
  for (const auto& c : encode) EXPECT_EQ(S(U.HTMLEncode(c.In)), S(c.Out)) << S(c.In);

  // Every named entity of 161 to 255 reads back as its character in a real
  // HTML decoder.
  QString latin1;
  // 172 and 182 are ¬ and ¶, which the encoder leaves as they are. With them in the text the count
  // below would not match.
  for (int c = 161; c <= 255; ++c)
    if (c != 172 && c != 182) latin1 += QChar(char16_t(c));
  const QString encoded = U.HTMLEncode(latin1);
  // As many ampersands as characters, 93 of each, shows that none was passed through unencoded.
  EXPECT_EQ(encoded.count(QLatin1Char('&')), latin1.size());
  if (xqvtest::useTool(QStringLiteral("python3"))) {
    // The script reads and writes raw bytes and converts them itself, so the console encoding of
    // Python plays no part.
    const auto py = xqvtest::runProcess(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import html,sys; sys.stdout.buffer.write(html.unescape(sys.stdin.buffer.read().decode()).encode())")},
        encoded.toUtf8());
    EXPECT_EQ(S(QString::fromUtf8(py.out)), S(latin1));
  }

  // Only the five XML names are decoded, in lower case, and numbers only with a closing semicolon.
  // The text is read once, so &amp;amp; gives &amp; and not a bare ampersand. Numbers that are no
  // character stay as written: 0, 55296, which is the surrogate 0xD800, 1114112, which is one past
  // the last code point 0x10FFFF, and one too large for 32 bits.
  const struct {
    QString In, Out;
  } decode[] = {
      {QStringLiteral("&lt;b&gt; &amp;amp; &quot;&apos;"), QStringLiteral("<b> &amp; \"'")},
      {QStringLiteral("&#65;&#x42;&#X43;&#128512;"), QStringLiteral("ABC\U0001F600")},
      {QStringLiteral("&eacute; &nbsp; &AMP; & &#; &#65 &#xZZ; &#0; &#55296; &#1114112; &#99999999999;"),
       QStringLiteral("&eacute; &nbsp; &AMP; & &#; &#65 &#xZZ; &#0; &#55296; &#1114112; &#99999999999;")},
  };
  for (const auto& c : decode) EXPECT_EQ(S(U.HTMLDecode(c.In)), S(c.Out)) << S(c.In);

  // Unlike HTMLEncode, this replaces just the markup characters and both kinds of quote; accented
  // letters stay as they are.
  EXPECT_EQ(U.HTMLEscape(QStringLiteral("\"a\" & 'b' <c> é")),
            QStringLiteral("&quot;a&quot; &amp; &#39;b&#39; &lt;c&gt; é"));
  EXPECT_EQ(U.HTMLEscape(QStringLiteral("Plain caption é")), QStringLiteral("Plain caption é"));
  EXPECT_EQ(U.HTMLEscape(QStringLiteral("é first, then <b>")), QStringLiteral("é first, then &lt;b&gt;"));
}

TEST_F(TUtilsTest, HtmlEncodeCentralEuropeanOutput) {
  const QString text = QStringLiteral("Łódź ą ˇ");
  const QString plain = U.HTMLEncode(text);
  EXPECT_EQ(plain, QStringLiteral("Ł&oacute;dź &#261; ˇ"));

  // The probe captures this variable by reference, so each assignment below changes what the
  // encoder is told without setting the probe again. An empty value means that nothing is being
  // generated.
  std::optional<TXqvRunningGenerationEncoding> running;
  SetRunningGenerationProbe([&] { return running; });
  EXPECT_EQ(U.HTMLEncode(text), plain);  // no generation runs
  running = TXqvRunningGenerationEncoding{false, cXqvCharsetEastEurope};
  EXPECT_EQ(U.HTMLEncode(text), plain);  // output in UTF-8
  running = TXqvRunningGenerationEncoding{true, 0};
  EXPECT_EQ(U.HTMLEncode(text), plain);  // another character set
  // Now both conditions hold: the output is not UTF-8 and the character set is the East European
  // one. A character is then written as the Latin-1 entity of its Windows-1250 byte. Ł is byte
  // 163, and 163 in Latin-1 is the pound sign. The ó is 243 in both sets and keeps its usual name.
  running = TXqvRunningGenerationEncoding{true, cXqvCharsetEastEurope};
  // Ł is byte 163, ą 185, ˇ 161 in Windows-1250; ź is not in the table.
  EXPECT_EQ(U.HTMLEncode(text), QStringLiteral("&pound;&oacute;dź &sup1; &iexcl;"));
}

TEST_F(TUtilsTest, HtmlToText) {
  // Blocks are separated by an empty line, that is two CR LF pairs, and br gives one pair; a
  // second br in a row adds nothing. White space shrinks to one blank, but no-break spaces are
  // kept and pre text keeps its blanks and line feeds. Breaks and blanks before the first text are
  // dropped, as are comments, scripts, styles and the head. Table cells are separated by a blank,
  // rows like blocks.
  const struct {
    QString Html, Text;
  } cases[] = {
      {QString(), QString()},
      {QStringLiteral("<p>One</p><p>Two</p>"), QStringLiteral("One\r\n\r\nTwo")},
      {QStringLiteral("<p>a<br>b</p>"), QStringLiteral("a\r\nb")},
      {QStringLiteral("<p>a<br><br>b</p><br><p>c</p>"), QStringLiteral("a\r\nb\r\n\r\nc")},
      {QStringLiteral("<p>See <a href=\"x.htm\">the <b>guide</b></a> now</p>"), QStringLiteral("See the guide now")},
      {QStringLiteral("<html><head><title>T</title><style>p{}</style><script>x()</script></head>"
                      "<body><!-- c --><p>Body</p><script>y()</script></body></html>"),
       QStringLiteral("Body")},
      {QStringLiteral("<br><hr><p>  leading \n\t  spaces  </p>"), QStringLiteral("leading spaces")},
      {QStringLiteral("<pre>  a\n  b</pre><p>x</p>"), QStringLiteral("  a\n  b\r\n\r\nx")},
      {QStringLiteral("a &amp; b&nbsp;c &lt;d&gt;"), QStringLiteral("a & b\u00A0c <d>")},
      {QStringLiteral("<div>a</div>\n\n<div>b</div>"), QStringLiteral("a\r\n\r\nb")},
      {QStringLiteral("<h1>T</h1>x<hr>y"), QStringLiteral("T\r\n\r\nx\r\n\r\ny")},
      {QStringLiteral("<table><tr><td>1</td><td> 2</td></tr><tr><td>3</td></tr></table>"),
       QStringLiteral("1 2\r\n\r\n3")},
      {QStringLiteral("a<b> </b>c"), QStringLiteral("a c")},
      {QStringLiteral("a <b>b</b> c"), QStringLiteral("a b c")},
      {QStringLiteral("<p>&nbsp;</p><p>z</p>"), QStringLiteral("z")},
      // Line ends of either kind, alone or in runs, as white space; as line
      // feeds inside pre (the one right after its start dropped).
      {QStringLiteral("<p>a\r\n  b</p>\r\n\r\n<p>c\rd</p>\ne"), QStringLiteral("a b\r\n\r\nc d\r\n\r\ne")},
      {QStringLiteral("<pre>\r\nx\r\ny\rz\n</pre>a\r\n<b>b</b>"), QStringLiteral("x\ny\nz\n\r\n\r\na b")},
      {QStringLiteral("<div><span> a </span>\t<b>b</b>\r\n </div>"), QStringLiteral("a b ")},
      {QStringLiteral("a&nbsp; b \u00A0 c"), QStringLiteral("a\u00A0 b \u00A0 c")},
      // References named and numeric, beyond the plane of 16-bit units too.
      {QStringLiteral("&#x1F600;&#128512; &#233;t&eacute; &copy;"),
       QStringLiteral("\U0001F600\U0001F600 \u00E9t\u00E9 \u00A9")},
      {QStringLiteral("x\U0001F600y"), QStringLiteral("x\U0001F600y")},
      {QStringLiteral("<!-- <p>no</p> --><style>p{}</style>x<script>if(a<b)c();</script>"), QStringLiteral("x")},
      {QStringLiteral("a<b"), QStringLiteral("a")},  // a tag cut off by the end
  };
  for (const auto& c : cases) EXPECT_EQ(S(U.HTMLToText(c.Html)), S(c.Text)) << S(c.Html);

  // Deep nesting neither walks nor frees the tree recursively: 20000 levels
  // on a 256 KB stack (the parser's own clean-up needs about a megabyte).
  const QString deep = QStringLiteral("<div>").repeated(20000) + QStringLiteral("x") +
                       QStringLiteral("</div>").repeated(20000) + QStringLiteral("<p>y</p>");
  // Written by the worker thread and read here only after wait() has returned, so it needs no
  // lock.
  QString deepText;
  // A thread of its own is needed because the stack size can be chosen only for a new thread, and
  // only before start().
  std::unique_ptr<QThread> thread(QThread::create([&] { deepText = U.HTMLToText(deep); }));
  thread->setStackSize(256 * 1024);
  thread->start();
  ASSERT_TRUE(thread->wait());
  EXPECT_EQ(deepText, QStringLiteral("x\r\n\r\ny"));
}

TEST_F(TUtilsTest, ReplaceHrefInTag) {
  const QString n = QStringLiteral("new.htm");
  // The quote after href= decides where the old value ends, so the apostrophe in "it's" does not
  // end a value in double quotes. The kind of quote and the other attributes are kept. A name in
  // capitals, a value without quotes and blanks around the equals sign leave the tag as it was.
  const struct {
    QString Tag, Result;
  } cases[] = {
      {QStringLiteral("<a class=\"c\" href=\"old.htm\">"), QStringLiteral("<a class=\"c\" href=\"new.htm\">")},
      {QStringLiteral("<a href='old.htm' id=\"x\">"), QStringLiteral("<a href='new.htm' id=\"x\">")},
      {QStringLiteral("<a href=\"it's\">"), QStringLiteral("<a href=\"new.htm\">")},
      {QStringLiteral("<a HREF=\"old.htm\">"), QStringLiteral("<a HREF=\"old.htm\">")},
      {QStringLiteral("<a hhref=\"old.htm\">"), QStringLiteral("<a hhref=\"old.htm\">")},
      {QStringLiteral("<a xhref=\"old.htm\">"), QStringLiteral("<a xhref=\"new.htm\">")},
      {QStringLiteral("<a href=old.htm>"), QStringLiteral("<a href=old.htm>")},
      {QStringLiteral("<a href = \"old.htm\">"), QStringLiteral("<a href = \"old.htm\">")},
      {QStringLiteral("<a href=\"old.htm>"), QStringLiteral("<a href=\"new.htm>")},
      {QStringLiteral("<a href=\""), QStringLiteral("<a href=\"new.htm\"")},
      {QString(), QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(S(U.ReplaceHrefInTag(c.Tag, n)), S(c.Result)) << S(c.Tag);
}

TEST_F(TUtilsTest, UrlEncodingDecodingAndPaths) {
  // An escape already present is not escaped again; only its hex digits are put in upper case, and
  // %41 is not turned into A. A percent sign without two hex digits after it becomes %25. Other
  // characters are escaped as their UTF-8 bytes, while those with a meaning in an address, such as
  // / ? # &, stay.
  const struct {
    QString In, Out;
  } encode[] = {
      {QStringLiteral("a b"), QStringLiteral("a%20b")},
      {QStringLiteral("a%2fb%41"), QStringLiteral("a%2Fb%41")},
      {QStringLiteral("100% %g1 %"), QStringLiteral("100%25%20%25g1%20%25")},
      {QStringLiteral("ä€"), QStringLiteral("%C3%A4%E2%82%AC")},
      {QStringLiteral("\"<>\\^`{|}\x7f\t"), QStringLiteral("%22%3C%3E%5C%5E%60%7B%7C%7D%7F%09")},
      {QStringLiteral("a/b?c=d&e#f~!$'()*+,;=:@[]"), QStringLiteral("a/b?c=d&e#f~!$'()*+,;=:@[]")},
  };
  for (const auto& c : encode) EXPECT_EQ(S(U.UrlEncode(c.In)), S(c.Out)) << S(c.In);

  // A plus sign becomes a blank, but escaped line ends stay escaped, in the case they were written
  // in. In "%C3%0A%A4" the kept %0A splits a two-byte UTF-8 sequence, so each half is invalid
  // alone and becomes U+FFFD. Decoding runs once: %2541 gives %41.
  const struct {
    QString In, Out;
  } decode[] = {
      {QStringLiteral("a%20b+c"), QStringLiteral("a b c")},
      {QStringLiteral("%C3%a4%E2%82%AC"), QStringLiteral("ä€")},
      {QStringLiteral("x%0Ay%0d%0D%0Az"), QStringLiteral("x%0Ay%0d%0D%0Az")},
      {QStringLiteral("%C3%0A%A4"), QStringLiteral("\uFFFD%0A\uFFFD")},
      {QStringLiteral("%zz %4 %"), QStringLiteral("%zz %4 %")},
      {QStringLiteral("%2541"), QStringLiteral("%41")},
  };
  for (const auto& c : decode) EXPECT_EQ(S(U.UrlDecode(c.In)), S(c.Out)) << S(c.In);
  // Decodes until nothing changes: %252541 becomes %2541, then %41, then A.
  EXPECT_EQ(U.RecursiveUrlDecode(QStringLiteral("%252541+b")), QStringLiteral("A b"));

  // The two sides of the first # are treated in opposite ways: blanks in the file part are
  // escaped, while escaped blanks in the anchor are turned back into blanks.
  EXPECT_EQ(U.URLFixSpaceEncodingForChm(QStringLiteral("my file.htm#my%20anchor here")),
            QStringLiteral("my%20file.htm#my anchor here"));
  EXPECT_EQ(U.URLFixSpaceEncodingForChm(QStringLiteral("a b.htm")), QStringLiteral("a%20b.htm"));
  EXPECT_EQ(U.URLFixSpaceEncodingForChm(QStringLiteral("a b#c#d%20e")), QStringLiteral("a%20b#c#d e"));
  // Cuts at the first #, so a second one goes too.
  EXPECT_EQ(U.URLRemoveHash(QStringLiteral("a.htm#x#y")), QStringLiteral("a.htm"));
  EXPECT_EQ(U.URLRemoveHash(QStringLiteral("a.htm")), QStringLiteral("a.htm"));

  // Parent and current folder steps are resolved, and a relative path is placed under the current
  // directory of the process.
  EXPECT_EQ(U.FixHttpPath(QStringLiteral("/docs/a%20b/../c.htm")), QStringLiteral("/docs/c.htm"));
  EXPECT_EQ(U.FixHttpPath(QStringLiteral("sub/./x.htm")), QDir::currentPath() + QStringLiteral("/sub/x.htm"));
}

TEST_F(TUtilsTest, IdnAgainstIdn2AndQt) {
  // Several entries hold characters that transitional processing changes: ß, the final Greek sigma
  // and the two zero-width joiners U+200C and U+200D. The others cover capitals, several scripts,
  // a symbol and a host that is ASCII already.
  const QStringList labels = {
      QStringLiteral("münchen"),    QStringLiteral("MÜNCHEN.de"),  QStringLiteral("bücher.example"),
      QStringLiteral("straße.de"),  QStringLiteral("ελληνικά"),    QStringLiteral("βόλος"),
      QStringLiteral("日本語.jp"),  QStringLiteral("пример.рф"),   QStringLiteral("παράδειγμα"),
      QStringLiteral("ドメイン名例"), QStringLiteral("a\u200Db\u200Cc"), QStringLiteral("café"),
      QStringLiteral("例え.テスト"), QStringLiteral("☃.net"),       QStringLiteral("www.example.com"),
  };
  const bool haveIdn2 = xqvtest::useTool(QStringLiteral("idn2"));
  for (const QString& host : labels) {
    // The host goes in with its capitals, so the encoder has to fold case itself: MÜNCHEN.de must
    // give the same result as the lower-case form passed to Qt below.
    const QString ascii = U.IdnEncode(host);
    if (haveIdn2) {
      // The option --tr46t selects transitional processing in idn2, the same mode that is asked of
      // Qt below. The non-transitional mode would keep ß and make the results differ.
      const auto idn2 = xqvtest::runProcess(QStringLiteral("idn2"), {QStringLiteral("--tr46t"), host});
      EXPECT_EQ(S(ascii), S(QString::fromUtf8(idn2.out).trimmed())) << S(host);
    }
    // The hyperlink classes convert hosts with Qt: both must agree.
    EXPECT_EQ(S(ascii), S(QString::fromLatin1(QUrl::toAce(host.toLower(), QUrl::AceTransitionalProcessing))))
        << S(host);
    // Decoding gives the host back as the encoding mapped it.
    QString mapped = host.toLower();
    // These changes cannot be undone by decoding: straße is encoded as strasse and comes back that
    // way, and U+03C2 comes back as U+03C3.
    mapped.replace(QStringLiteral("ß"), QStringLiteral("ss")).replace(QChar(0x03C2), QChar(0x03C3));
    mapped.remove(QChar(0x200C)).remove(QChar(0x200D));
    EXPECT_EQ(S(U.IdnDecode(ascii)), S(mapped)) << S(host);
  }
  EXPECT_EQ(U.IdnDecode(QStringLiteral("xn--mnchen-3ya.de")), QStringLiteral("münchen.de"));
  // The prefix is found in any case; the basic letters keep theirs.
  EXPECT_EQ(U.IdnDecode(QStringLiteral("XN--MNCHEN-3YA.de")), QStringLiteral("MüNCHEN.de"));
  EXPECT_EQ(U.IdnDecode(QStringLiteral("xn--wgv71a119e.xn--e1afmkfd")), QStringLiteral("日本語.пример"));
  // Not Punycode, or nothing to decode: returned as given.
  for (const char* asIs : {"example.com", "xn--.com", "xn--!!.de", "xn--99999999999999999.x", "xn--ü.de"})
    EXPECT_EQ(U.IdnDecode(QString::fromUtf8(asIs)), QString::fromUtf8(asIs)) << asIs;
  // Labels are decoded one by one, so a broken label stays as given without stopping its
  // neighbours from being decoded.
  EXPECT_EQ(U.IdnDecode(QStringLiteral("xn--mnchen-3ya.xn--!!.de")), QStringLiteral("münchen.xn--!!.de"));
}

TEST_F(TUtilsTest, PunycodeAgainstPython) {
  // The expected words come from python3 itself, so unlike in the other tests the tool is required
  // and not optional.
  XQV_REQUIRE_TOOL(QStringLiteral("python3"));
  // Mixed case and basic code points stay as they are in raw Punycode.
  const QStringList words = {QStringLiteral("3年B組金八先生"), QStringLiteral("他们为什么不说中文"),
                             QStringLiteral("Pročprostěnemluvíčesky"), QStringLiteral("ü"),
                             QStringLiteral("a-b-ü"), QStringLiteral("\U0001F600x\U00010348")};
  QByteArray input;
  // One word on each line, matching the splitlines() in the script. A new word must therefore be
  // neither empty nor contain a line end, or the two lists no longer line up.
  for (const QString& w : words) input += w.toUtf8() + '\n';
  const auto py = xqvtest::runProcess(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys\nfor l in sys.stdin.buffer.read().decode().splitlines(): "
                      "print(l.encode('punycode').decode())")},
      input);
  const QStringList expected = QString::fromUtf8(py.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The loop reads both lists by the same index, so a short answer from Python has to stop the
  // test here.
  ASSERT_EQ(expected.size(), words.size());
  for (qsizetype i = 0; i < words.size(); ++i) {
    // Both functions return an optional. A failed conversion shows up as a question mark in the
    // comparison instead of reading an empty optional.
    EXPECT_EQ(S(XqvPunycodeEncode(words[i]).value_or(QStringLiteral("?"))), S(expected[i])) << S(words[i]);
    EXPECT_EQ(S(XqvPunycodeDecode(expected[i]).value_or(QStringLiteral("?"))), S(words[i]));
  }
  // A lone surrogate is no character and cannot be encoded. Punycode itself is pure ASCII, so an ü
  // in the input of the decoder is refused too.
  EXPECT_FALSE(XqvPunycodeEncode(QString(QChar(0xD800))));
  EXPECT_FALSE(XqvPunycodeDecode(QStringLiteral("ü-abc")));
}

TEST_F(TUtilsTest, Base64AgainstCoreutils) {
  // 1000 is 333 * 3 + 1, so the last group is incomplete and needs padding. The random bytes
  // include values that are not valid text, which the stream overloads must carry unchanged.
  QByteArray binary(1000, '\0');
  for (char& b : binary) b = char(QRandomGenerator::global()->bounded(256));
  // The short texts cover each kind of padding: "f" gives Zg==, "fo" gives Zm8= and "foo" gives
  // Zm9v. The last text checks that a leading byte order mark survives the round trip.
  const QStringList texts = {QString(), QStringLiteral("f"), QStringLiteral("fo"), QStringLiteral("foo"),
                             QStringLiteral("foob"), QStringLiteral("Grüße \U0001F600"), QString(300, QLatin1Char('x')),
                             QStringLiteral("\uFEFFstarts with a byte order mark")};
  const bool haveBase64 = xqvtest::useTool(QStringLiteral("base64"));
  // The option -w0 switches off the line wrapping of base64, as the service writes a single line.
  auto reference = [&](const QByteArray& bytes) {
    return QString::fromLatin1(xqvtest::runProcess(QStringLiteral("base64"), {QStringLiteral("-w0")}, bytes).out);
  };
  for (const QString& t : texts) {
    const QString encoded = U.Base64Encode(t);
    if (haveBase64) {
      EXPECT_EQ(S(encoded), S(reference(t.toUtf8())));
    }
    // The same variable receives the encoded and then the decoded text, so the overloads with an
    // output argument must replace the old content and not append to it.
    QString out;
    U.Base64Encode(t, out);
    EXPECT_EQ(out, encoded);
    EXPECT_EQ(U.Base64Decode(encoded), t);
    U.Base64Decode(encoded, out);
    EXPECT_EQ(out, t);
  }

  QBuffer source;
  // The two leading bytes must not appear in the result; they are there to show that encoding does
  // not rewind the stream.
  source.setData(QByteArrayLiteral("xx") + binary);
  source.open(QIODevice::ReadOnly);
  source.seek(2);  // from the current position
  QBuffer encodedStream;
  encodedStream.open(QIODevice::ReadWrite);
  // Returns the number of characters written: 1000 bytes make 334 groups of four, that is 1336.
  const qint64 written = U.Base64Encode(&source, &encodedStream);
  const QByteArray encodedBytes = encodedStream.data();
  EXPECT_EQ(written, encodedBytes.size());
  EXPECT_FALSE(encodedBytes.contains('\n'));
  if (haveBase64) {
    EXPECT_EQ(S(QString::fromLatin1(encodedBytes)), S(reference(binary)));
  }
  // The first call read the stream to its end, so it has to go back to the same start for the
  // other overload.
  source.seek(2);
  EXPECT_EQ(U.Base64Encode(&source), QString::fromLatin1(encodedBytes));

  // After writing, the position is at the end, and decoding also starts at the current position.
  encodedStream.seek(0);
  QBuffer decoded;
  decoded.open(QIODevice::ReadWrite);
  EXPECT_EQ(U.Base64Decode(&encodedStream, &decoded), qint64(binary.size()));
  EXPECT_EQ(decoded.data(), binary);
  QBuffer decoded2;
  decoded2.open(QIODevice::WriteOnly);
  EXPECT_EQ(U.Base64Decode(QString::fromLatin1(encodedBytes), &decoded2), binary.size());
  EXPECT_EQ(decoded2.data(), binary);

  // Characters that are not Base64 are skipped.
  EXPECT_EQ(U.Base64Decode(QStringLiteral("Zm9v\r\nYm!!Fy")), QStringLiteral("foobar"));
  EXPECT_EQ(U.Base64Decode(QStringLiteral("Zm9vYmFyü")), QStringLiteral("foobar"));
}

TEST_F(TUtilsTest, Streams) {
  QBuffer b;
  // Five bytes but four characters: ä takes the two bytes C3 A4.
  b.setData(QByteArrayLiteral("ab\xC3\xA4z"));
  b.open(QIODevice::ReadOnly);
  EXPECT_EQ(U.StreamReadString(&b, 0), QString());
  b.seek(1);
  // The length counts bytes, not characters: three bytes from position 1 are b and both bytes of
  // ä.
  EXPECT_EQ(U.StreamReadString(&b, 3), QStringLiteral("bä"));
  // A length of -1 reads whatever is left; at the end of the stream that is empty text and no
  // error.
  EXPECT_EQ(U.StreamReadString(&b, -1), QStringLiteral("z"));
  EXPECT_EQ(U.StreamReadString(&b, -1), QString());  // at the end
  b.seek(0);
  // In Latin-1 each byte is a character of its own, so the two bytes of ä come out separately.
  EXPECT_EQ(U.StreamReadString(&b, -1, QStringConverter::Latin1), QStringLiteral("ab\u00C3\u00A4z"));
  b.seek(3);
  // Only two bytes are left after position 3. Asking for five throws instead of returning a
  // shorter text.
  EXPECT_THROW(U.StreamReadString(&b, 5), EInOutError);
  EXPECT_THROW(U.StreamReadString(nullptr, 1), EArgumentException);
  try {
    // The sum is made in 64 bits because INT_MAX + 1 would overflow an int. The stream is far too
    // short as well, but the expected error is the one about the size, so the size must be checked
    // before anything is read.
    U.StreamReadString(&b, qint64(INT_MAX) + 1);
    ADD_FAILURE() << "no exception";
  } catch (const EArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Requested read size is too large."));
  }

  QBuffer w;
  w.open(QIODevice::ReadWrite);
  U.StreamWriteString(&w, QString());
  EXPECT_EQ(w.size(), 0);
  U.StreamWriteString(&w, QStringLiteral("ä"));
  U.StreamWriteString(&w, QStringLiteral("ä"), QStringConverter::Utf16LE);
  // The first two bytes are ä in UTF-8, the next two are U+00E4 in little-endian UTF-16. The
  // literal keeps its final zero byte, so that byte is compared as well.
  EXPECT_EQ(w.data(), QByteArrayLiteral("\xC3\xA4\xE4\x00"));  // no byte order marks
  EXPECT_THROW(U.StreamWriteString(nullptr, QStringLiteral("x")), EArgumentException);
}

TEST_F(TUtilsTest, StringArrays) {
  QStringList a;
  EXPECT_EQ(U.StringArrayIndexOf(a, QStringLiteral("x"), true), -1);
  EXPECT_EQ(U.StringArrayConcat(a, QStringLiteral(", ")), QString());
  U.StringArrayPush(a, QStringLiteral("beta"));
  U.StringArrayPush(a, QStringList{QStringLiteral("Alpha"), QStringLiteral("ÄRGER"), QStringLiteral("alpha")});
  EXPECT_EQ(U.StringArrayConcat(a, QStringLiteral(", ")), QStringLiteral("beta, Alpha, ÄRGER, alpha"));
  // The last argument tells whether case matters. The exact search finds the entry at 3, the one
  // that ignores case stops at "Alpha" at 1.
  EXPECT_EQ(U.StringArrayIndexOf(a, QStringLiteral("alpha"), true), 3);
  EXPECT_EQ(U.StringArrayIndexOf(a, QStringLiteral("ALPHA"), false), 1);
  EXPECT_FALSE(U.StringArrayIncludes(a, QStringLiteral("ärger"), false));  // only A to Z fold
  EXPECT_TRUE(U.StringArrayIncludes(a, QStringLiteral("ÄrGeR"), false));

  QStringList sorted = a;
  U.StringArraySort(sorted, true);
  // The order follows character codes, not a language: A comes before a, and Ä after all the ASCII
  // letters.
  EXPECT_EQ(sorted, (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta"),
                                 QStringLiteral("ÄRGER")}));
  sorted = QStringList{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("_")};
  U.StringArraySort(sorted, false);
  // The underscore (95) comes after the letters because they are compared as capitals (65 to 90);
  // folded to small letters (97 and up) they would come after it. Entries that differ only in case
  // keep their order, so b stays before B.
  EXPECT_EQ(sorted, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("_")}));

  QStringList d = a;
  U.StringArrayDelete(d, QStringLiteral("gamma"), true);
  EXPECT_EQ(d, a);
  U.StringArrayDelete(d, QStringLiteral("ALPHA"), false);
  // Only the first match is deleted: "Alpha" goes and "alpha" stays.
  EXPECT_EQ(d, (QStringList{QStringLiteral("beta"), QStringLiteral("ÄRGER"), QStringLiteral("alpha")}));
  // An index before the start or past the end and a count of zero or less change nothing and raise
  // no error.
  for (auto [index, count] : {std::pair{-1, 1}, {3, 1}, {0, 0}, {1, -2}}) {
    U.StringArrayDelete(d, index, count);
    EXPECT_EQ(d.size(), 3) << index << " " << count;
  }
  // The count is cut to what is there: from index 1 of three entries, two are deleted.
  U.StringArrayDelete(d, 1, 99);
  EXPECT_EQ(d, QStringList{QStringLiteral("beta")});
  EXPECT_EQ(U.StringArrayToStringList(a), a);
}

TEST_F(TUtilsTest, VariantsWithDefaults) {
  EXPECT_EQ(U.VarToStrDef(QVariant(), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(U.VarToStrDef(QVariant(5), QStringLiteral("d")), QStringLiteral("5"));
  // A variant that holds an empty string has a value, so the default is not used; only a variant
  // without any value gives it.
  EXPECT_EQ(U.VarToStrDef(QVariant(QString()), QStringLiteral("d")), QString());

  // Blanks around a number are ignored. 99999999999 does not fit in an int, so VarToIntDef gives
  // the default while VarToInt64Def returns the number. The row with true expects -1, which is
  // also the default here.
  const struct {
    QVariant Value;
    int Int;
    qint64 Int64;
  } ints[] = {{QVariant(), -1, -1},
              {QVariant(QStringLiteral("12")), 12, 12},
              {QVariant(QStringLiteral(" 12 ")), 12, 12},
              {QVariant(QStringLiteral("x")), -1, -1},
              {QVariant(QStringLiteral("99999999999")), -1, 99999999999LL},
              {QVariant(42), 42, 42},
              {QVariant(true), -1, -1}};
  for (const auto& c : ints) {
    EXPECT_EQ(U.VarToIntDef(c.Value, -1), c.Int) << S(c.Value.toString());
    EXPECT_EQ(U.VarToInt64Def(c.Value, -1), c.Int64) << S(c.Value.toString());
  }

  // A QLocale made without arguments is a copy of the current default, kept to be put back at the
  // end of this block.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The German locale uses a comma as decimal sign, so this passes only if text is read with the
  // default locale.
  EXPECT_DOUBLE_EQ(U.VarToFloatDef(QVariant(QStringLiteral("1,5")), -1), 1.5);
  EXPECT_DOUBLE_EQ(U.VarToFloatDef(QVariant(2.25), -1), 2.25);
  EXPECT_DOUBLE_EQ(U.VarToFloatDef(QVariant(QStringLiteral("abc")), -1), -1);
  EXPECT_DOUBLE_EQ(U.VarToFloatDef(QVariant(), -1), -1);
  // The checks above are EXPECT, which carry on after a failure, so this line is still reached. An
  // ASSERT there would leave the German locale set for later tests.
  QLocale::setDefault(saved);

  EXPECT_TRUE(U.VarToBoolDef(QVariant(), true));
  EXPECT_FALSE(U.VarToBoolDef(QVariant(), false));
  EXPECT_TRUE(U.VarToBoolDef(QVariant(true), false));
  // Numbers other than 0 count as true, negative ones included, and text may be a number or the
  // words true and false in any case.
  EXPECT_FALSE(U.VarToBoolDef(QVariant(0), true));
  EXPECT_TRUE(U.VarToBoolDef(QVariant(-1), false));
  EXPECT_TRUE(U.VarToBoolDef(QVariant(QStringLiteral("True")), false));
  EXPECT_FALSE(U.VarToBoolDef(QVariant(QStringLiteral("false")), true));
  EXPECT_TRUE(U.VarToBoolDef(QVariant(QStringLiteral("2")), false));
  // The default covers only a variant without a value. Text that cannot be read as a truth value
  // throws instead of quietly giving the default.
  EXPECT_THROW(U.VarToBoolDef(QVariant(QStringLiteral("maybe")), false), EConvertError);
}

TEST_F(TUtilsTest, UnitsAndJavaScript) {
  // An inch has 1440 twips, so 2880 make two inches.
  EXPECT_DOUBLE_EQ(U.TwipsToInches(2880), 2.0);
  // Exactly, 1000 / 1440 * 2.54 is 1.763888 with the 8 repeating. EXPECT_DOUBLE_EQ is strict
  // enough to tell that from 1.763889, so this fixes a rounded result.
  EXPECT_DOUBLE_EQ(U.TwipsToCm(1000), 1.763889);
  // ASCII characters are escaped with two hex digits and all others with %u and four, even é,
  // whose code would fit in two. The slash stays, but the hyphen is escaped.
  EXPECT_EQ(U.JSEncode(QStringLiteral("a/b c-é€\n")), QStringLiteral("a/b%20c%2D%u00E9%u20AC%0A"));
  // Both kinds of quote get a backslash; a backslash already in the text is left as it is.
  EXPECT_EQ(U.JSEscapeQuote(QStringLiteral("it's \"x\" \\n")), QStringLiteral("it\\'s \\\"x\\\" \\n"));
}

TEST_F(TUtilsTest, DesktopOpensFoldersAndAddresses) {
  TUrlCatcher catcher;
  // While a handler is set, QDesktopServices passes addresses of that scheme to the catcher, so
  // the test starts no browser or file manager.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
  U.OpenFolderInExplorer(QStringLiteral("/tmp/my folder"));
  U.OpenWebBrowser(QStringLiteral("https://example.com/a b?q=1"));
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
  // An address without a scheme is opened with http, which is why that handler has to be set
  // before this call.
  U.OpenWebBrowser(QStringLiteral("www.example.org"));
  // The handlers are removed before the ASSERT below, which leaves the test when it fails.
  // Otherwise they could still point to the catcher after it has been destroyed.
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  // The checks below read three entries by index, so a missing one must end the test here.
  ASSERT_EQ(catcher.Opened.size(), 3);
  EXPECT_EQ(catcher.Opened[0].toLocalFile(), QStringLiteral("/tmp/my folder"));
  EXPECT_EQ(catcher.Opened[1].host(), QStringLiteral("example.com"));
  EXPECT_EQ(catcher.Opened[1].path(), QStringLiteral("/a b"));
  EXPECT_EQ(catcher.Opened[2].toString(), QStringLiteral("http://www.example.org"));
}

#include "test_utils.moc"
