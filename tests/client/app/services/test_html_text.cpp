// The single scan of plainly nested markup gives the parser's text, takes the
// HTML our writer makes, and leaves to the parser what it cannot judge.
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <random>

#include "Xqv.Cli.Services.HtmlText.h"

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// The scan's text where it reads the markup, else the parser's.
void ExpectSameText(const QString& aHtml, bool* wasScanned = nullptr) {
  const std::optional<QString> scanned = XqvHtmlToTextOfPlainMarkup(aHtml);
  if (wasScanned) *wasScanned = scanned.has_value();
  if (scanned) {
    EXPECT_EQ(S(*scanned), S(XqvHtmlToTextByParser(aHtml))) << S(aHtml);
  }
}

}  // namespace

TEST(HtmlTextTest, ScanTakesWriterMarkupAndLeavesTheRest) {
  const struct {
    const char* Html;
    bool Scanned;
  } cases[] = {
      // What the HTML writer makes of a topic.
      {"<h2 class=\"rvps1\"><span class=\"rvts0\"><span class=\"rvts1\">lantern stone</span></span></h2>\n"
       "<p>stone &amp; pocket <span class=\"rvts2\">alpha</span> and&nbsp;more &lt;x&gt; &quot;q&quot; &apos;</p>\n"
       "<ul style=\"margin: 0 0 0 24px;\">\n <li class=\"rvps2 noindent\">meadow</li>\n <li>signal</li>\n</ul>\n"
       "<p>See <a class=\"rvts4\" href=\"t00004.html?a=1&amp;b=2\">the next topic</a>.<br/>line</p>\n"
       "<table border=\"1\" cellpadding=\"1\" style=\"background-color: #ffffff;\">\n <tr>\n  <td style=\"x\">\n"
       "   <p><span class=\"rvts2\">Name</span></p>\n  </td>\n  <td>\n   <p>3</p>\n  </td>\n </tr>\n</table>\n"
       "<p><img src=\"lib/a.png\" alt=\"a > b\" width=\"10\" height=\"12\"> &#8364;&#x1F600; caf&#233;</p>\n"
       "<pre>\n  code\r\n  more</pre><hr><div><!-- note --><br></div>",
       true},
      {"<p>a\r\nb\rc</p><pre>\r\nx</pre>", true},
      {"<table><caption>c</caption><colgroup><col></colgroup><thead><tr><th>h</th></tr></thead>"
       "<tbody><tr><td>1</td></tr></tbody></table>",
       true},
      {"<script>if (a < b) x();</script><style>p { }</style><title>T</title>text", true},
      {"<dl><dt>t</dt><dd>d</dd></dl><ol><li><ul><li>x</li></ul></li></ol>", true},
      {"<P>Upper <B>case</B></P>", true},
      {"a < b & c <3", true},
      // Trees the parser builds otherwise, or input the scan does not judge.
      {"<p>a<div>b</div>c</p>", false},           // div closes the open p
      {"<p>a<p>b", false},                        // p closes p
      {"<ul><li>a<li>b</ul>", false},             // li closes li
      {"<b>a<i>b</b>c</i>", false},               // misnested
      {"<table>x<tr><td>1</td></tr></table>", false},  // text moved before the table
      {"<table><td>1</td></table>", false},      // an implied row
      {"<div/>x", false},                         // "/" on an element that has content
      {"<pre>&#10;x</pre>", false},               // a line feed as reference after pre
      {"&copy; &amp", false},                     // other references
      {"&#128;&#0;", false},                      // references the parser maps
      {"<select><option>a</select>", false},
      {"<textarea>\nx</textarea>", false},
      {"<svg><text>x</text></svg>", false},
      {"<!DOCTYPE html><p>x</p>", false},
      {"<!-->x", false},
      {"<p>x<!-- a --!> y</p>", false},
      {"<script><!--<script></script>x</script>", false},
      {"a\x01" "b", false},
      {"<p title=\"x", false},                    // cut off by the end
      {"</p>x", false},
      {"<a href=\"1\">a<div><a href=\"2\">b</a></div></a>", false},
      {"<h1>a<h2>b</h2></h1>", false},
      {"<ul><li><div>a<li>b</div></ul>", false},
      {"<dl><dt><div>a<dd>b</div></dl>", false},
      {"<table><tr><td>1</td></tr>x</table>", false},
  };
  for (const auto& c : cases) {
    bool scanned = false;
    ExpectSameText(QString::fromUtf8(c.Html), &scanned);
    EXPECT_EQ(scanned, c.Scanned) << c.Html;
    EXPECT_EQ(S(XqvHtmlToText(QString::fromUtf8(c.Html))), S(XqvHtmlToTextByParser(QString::fromUtf8(c.Html))))
        << c.Html;
  }
  // The parser drops a byte order mark at the start, also after a line feed.
  for (const QString& marked : {QStringLiteral("\uFEFFx"), QStringLiteral("\n\uFEFFx")}) {
    EXPECT_FALSE(XqvHtmlToTextOfPlainMarkup(marked).has_value());
    EXPECT_EQ(S(XqvHtmlToText(marked)), S(XqvHtmlToTextByParser(marked)));
  }
}

// Random markup from pieces that the scan takes and pieces that it must
// leave to the parser: wherever the scan answers, it answers as the parser.
TEST(HtmlTextTest, ScanAgreesWithParserOnRandomMarkup) {
  const QStringList elements = {
      QStringLiteral("p"),  QStringLiteral("div"),   QStringLiteral("span"),  QStringLiteral("b"),
      QStringLiteral("i"),  QStringLiteral("a"),     QStringLiteral("h1"),    QStringLiteral("h2"),
      QStringLiteral("pre"), QStringLiteral("ul"),   QStringLiteral("ol"),    QStringLiteral("li"),
      QStringLiteral("table"), QStringLiteral("tbody"), QStringLiteral("tr"), QStringLiteral("td"),
      QStringLiteral("th"), QStringLiteral("caption"), QStringLiteral("dl"),  QStringLiteral("dt"),
      QStringLiteral("dd"), QStringLiteral("blockquote"), QStringLiteral("font"), QStringLiteral("sup"),
      QStringLiteral("center"), QStringLiteral("foo"), QStringLiteral("select"), QStringLiteral("nobr")};
  const QStringList voids = {QStringLiteral("<br>"), QStringLiteral("<br/>"), QStringLiteral("<hr>"),
                             QStringLiteral("<img src=\"a.png\" alt='>'>"), QStringLiteral("<wbr>"),
                             QStringLiteral("</br>"), QStringLiteral("<col>")};
  const QStringList texts = {
      QStringLiteral("a"),      QStringLiteral(" "),       QStringLiteral("\n"),     QStringLiteral("  b c "),
      QStringLiteral("&amp;"),  QStringLiteral("&nbsp;"),  QStringLiteral("&lt;x"),  QStringLiteral("&#65;"),
      QStringLiteral("&#x263A;"), QStringLiteral("&copy;"), QStringLiteral("\r\n"),  QStringLiteral("\r"),
      QStringLiteral("x\ty"),   QStringLiteral("< "),      QStringLiteral("& b"),    QStringLiteral("\u00A0"),
      QStringLiteral("é"),      QStringLiteral("\t"),      QStringLiteral("<!-- c -->"),
      QStringLiteral("<script>s<b></script>"), QStringLiteral("<style>q</style>"), QStringLiteral("<title>t</title>")};
  std::mt19937 random(63);
  const auto pick = [&](const QStringList& aList) {
    return aList[std::uniform_int_distribution<qsizetype>(0, aList.size() - 1)(random)];
  };
  const auto chance = [&](int aPercent) { return std::uniform_int_distribution<int>(0, 99)(random) < aPercent; };
  std::function<QString(int, const QString&)> content = [&](int aDepth, const QString& aParent) {
    QString r;
    const int items = std::uniform_int_distribution<int>(0, 4)(random);
    for (int k = 0; k < items; ++k) {
      if (aDepth < 6 && chance(45)) {
        // Mostly the parts that belong where the walk stands.
        QString e = pick(elements);
        if (aParent == QLatin1String("table") && chance(85)) e = chance(30) ? QStringLiteral("tbody") : QStringLiteral("tr");
        if (aParent == QLatin1String("tbody") && chance(85)) e = QStringLiteral("tr");
        if (aParent == QLatin1String("tr") && chance(85)) e = chance(50) ? QStringLiteral("td") : QStringLiteral("th");
        if ((aParent == QLatin1String("ul") || aParent == QLatin1String("ol")) && chance(85)) e = QStringLiteral("li");
        if (aParent == QLatin1String("dl") && chance(85)) e = chance(50) ? QStringLiteral("dt") : QStringLiteral("dd");
        r += u'<' + e + (chance(20) ? QStringLiteral(" class=\"c\"") : QString()) + u'>';
        if (e == QLatin1String("pre") && chance(50)) r += u'\n';
        r += content(aDepth + 1, e);
        if (chance(92)) r += QStringLiteral("</") + (chance(95) ? e : pick(elements)) + u'>';
      } else if (chance(15)) {
        r += pick(voids);
      } else {
        r += pick(texts);
      }
    }
    return r;
  };
  int scanned = 0;
  const int runs = 4000;
  for (int k = 0; k < runs; ++k) {
    bool wasScanned = false;
    ExpectSameText(content(0, QString()), &wasScanned);
    scanned += wasScanned;
  }
  // Both kinds of input were made often enough to mean something.
  EXPECT_GT(scanned, runs / 5);
  EXPECT_LT(scanned, runs * 4 / 5);
}

// Texts worked out ahead answer exactly as the text worked out on asking:
// for scanned and parsed markup, equal HTML given twice, asked in any order
// and while the workers are still busy; HTML never given, and everything
// after the list is forgotten, are worked out on asking.
TEST(HtmlTextTest, TextsAheadAnswerAsWorkedOutOnAsking) {
  QStringList htmls;
  for (int k = 0; k < 200; ++k) {
    if (k % 3 == 0) htmls << QStringLiteral("<p>topic %1 &amp; <b>bold</b></p>\r\n<ul><li>a</li></ul>").arg(k);
    else if (k % 3 == 1) htmls << QStringLiteral("<p>implied end %1<div>misnested</p></div><table><td>x").arg(k);
    else htmls << QStringLiteral("<p>the same text</p>");
  }
  QStringList expected;
  for (const QString& h : htmls) {
    const std::optional<QString> scanned = XqvHtmlToTextOfPlainMarkup(h);
    expected << (scanned ? *scanned : XqvHtmlToTextByParser(h));
  }
  XqvHtmlToTextAhead(htmls);
  std::vector<int> order(size_t(htmls.size()));
  for (size_t k = 0; k < order.size(); ++k) order[k] = int(k);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int k : order) EXPECT_EQ(S(XqvHtmlToText(htmls[k])), S(expected[k])) << k;
  // A copy that shares nothing with the given text is the same HTML.
  const QString copy = QString::fromUtf16(htmls[4].utf16(), htmls[4].size());
  EXPECT_EQ(S(XqvHtmlToText(copy)), S(expected[4]));
  EXPECT_EQ(S(XqvHtmlToText(QStringLiteral("<p>never given</p>"))), "never given");
  XqvHtmlToTextAhead({});
  EXPECT_EQ(S(XqvHtmlToText(htmls[0])), S(expected[0]));
  // A list dropped while its workers run waits for them (no text is lost
  // or written after it is gone: the sanitizers would say).
  XqvHtmlToTextAhead(htmls);
  XqvHtmlToTextAhead({});
  // A site's long list is given back on a thread of its own, also while its
  // workers run; the list after it answers as before.
  QStringList many;
  for (int k = 0; k < 5000; ++k) many << htmls[k % htmls.size()];
  XqvHtmlToTextAhead(many);
  XqvHtmlToTextAhead(htmls);
  EXPECT_EQ(S(XqvHtmlToText(htmls[1])), S(expected[1]));
  XqvHtmlToTextAhead({});
}
