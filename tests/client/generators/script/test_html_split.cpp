// Cutting an assembled build's HTML into topic pieces: the tokenizer keeps
// the text as read, separators only count in the order the build laid them,
// hrefs are normalised once, image sizes and point sizes are rewritten as
// the generator asks.
#include <gtest/gtest.h>

#include "../base/GeneratorFixture.h"
#include "Xqv.Cli.Generators.Base.Script.Html.h"
#include "Xqv.Cli.Generators.HtmlSplit.h"
#include "Xqv.Parallel.h"

namespace {

QString S(const char* aKey) { return QStringLiteral("<br class=\"_XqvHtmlSepar\" id=\"%1S\"/>").arg(QLatin1String(aKey)); }
QString E(const char* aKey) { return QStringLiteral("<br class=\"_XqvHtmlSepar\" id=\"%1E\"/>").arg(QLatin1String(aKey)); }

IXqvCliServiceUtils& Utils() {
  genbase::Services();
  return *xqv::di::GlobalContainer().Resolve<IXqvCliServiceUtils>();
}

TXqvHtmlSplitHooks Hooks() {
  TXqvHtmlSplitHooks hooks;
  hooks.NewHref = [](const QString& h) { return XqvSplitHref(Utils(), h, false).replace(u'&', QLatin1String("&amp;")); };
  hooks.AdjustImage = [](const QString& t, const QString& w, const QString& h) {
    return XqvAdjustImageTagSizes(t, w, h, false);
  };
  return hooks;
}

std::vector<std::pair<QString, QString>> SplitInOrder(const QString& aHtml, const QStringList& aKeys) {
  return XqvSplitHtml(aHtml, aKeys, Hooks());
}

// The split whose pieces may be parts of aHtml's text.
std::vector<std::pair<QString, QString>> SplitSharing(QString& aHtml, const QStringList& aKeys) {
  return XqvSplitHtmlSharing(aHtml, aKeys, Hooks());
}

bool IsPartOf(const QString& aPiece, const QString& aHtml) {
  return aPiece.constData() >= aHtml.constData() && aPiece.constData() < aHtml.constData() + aHtml.size();
}

std::map<QString, QString> Split(const QString& aHtml, const QStringList& aKeys = {"A-C", "B-C"}) {
  std::map<QString, QString> r;
  for (auto& [k, v] : SplitInOrder(aHtml, aKeys)) r[k] += v;
  return r;
}

}  // namespace

TEST(HtmlSplit, PiecesTable) {
  struct Row {
    const char* Name;
    QString Html;
    std::map<QString, QString> Expected;
  };
  const std::vector<Row> rows = {
      {"text outside separators is dropped",
       QStringLiteral("before<!-- c --><b>x</b>") + S("A-C") + "<p>one</p>" + E("A-C") + "between" + S("B-C") + "two" +
           E("B-C") + "after",
       {{"A-C", "<p>one</p>"}, {"B-C", "two"}}},
      {"paragraph edges",
       S("A-C") + "</p>" + E("A-C") + S("B-C") + "</p><p>x</p><p>" + E("B-C"),
       {{"A-C", ""}, {"B-C", "<p>x</p>"}}},
      {"short pieces stay", S("A-C") + "<p" + E("A-C") + S("B-C") + "p>" + E("B-C"), {{"A-C", "<p"}, {"B-C", "p>"}}},
      {"lone <p> becomes empty", S("A-C") + "<p>" + E("A-C"), {{"A-C", ""}}},
      {"comments, PHP, script and references as read",
       S("A-C") + "<!--x--><?php echo 1; ?><script>if (a<b && c) {}</script>&eacute;&amp;&lt;" + E("A-C"),
       {{"A-C", "<!-- x --><?php echo 1; ?><script>if (a<b && c) {}</script>&eacute;&amp;&lt;"}}},
      {"attributes quoted", S("A-C") + "<td colspan=2 class='x\"y' nowrap>" + E("A-C"),
       {{"A-C", "<td colspan=\"2\" class='x\"y' nowrap>"}}},
      {"a value holding both quotes, a self-closed tag, an end tag",
       S("A-C") + "<span title=a'b\"c lang=x /></SPAN>" + E("A-C"),
       {{"A-C", "<span title=\"a'b&quot;c\" lang=\"x\" /></SPAN>"}}},
      {"tags written otherwise than a rebuild writes them are rebuilt",
       S("A-C") + "<b  x=\"1\"><b\tx=\"1\"><b x=\"1\" ><b x =\"1\"><b x= \"1\"><b x='1'><b x=1><i x/><i x=\"1\"/>" +
           "</p ></p x=\"1\"></p/><i x y=\"\">" + E("A-C"),
       {{"A-C", "<b x=\"1\"><b x=\"1\"><b x=\"1\"><b x=\"1\"><b x=\"1\"><b x=\"1\"><b x=\"1\"><i x /><i x=\"1\" />"
                "</p></p></p><i x y=\"\">"}}},
      {"attribute names compared as Qt folds letter case: beyond ASCII too",
       S("A-C") + QString::fromUtf8("x<br cla\u017F\u017F=\"_XqvHtmlSepar\" id=\"A-CE\">y") + E("A-C"), {{"A-C", "x"}}},
      {"other br keeps its text", S("A-C") + "a<br>b<BR class=x />c" + E("A-C"),
       {{"A-C", "a<br/>b<BR class=x/>c"}}},
      {"twice-encoded href decoded fully, encoded once",
       S("A-C") + "<a href=\"my%2520page.html#x\">t</a>" + E("A-C"), {{"A-C", "<a href=\"my%20page.html#x\">t</a>"}}},
      {"&apos; and references in an href",
       S("A-C") + "<a href=\"l&apos;ami.html?a=1&amp;b=2\" title=\"&lt;\">t</a>" + E("A-C"),
       {{"A-C", "<a href=\"l'ami.html?a=1&amp;b=2\" title=\"&lt;\">t</a>"}}},
      {"a stray separator inside a topic stays in it",
       S("A-C") + "x" + E("B-C") + S("B-C") + "y" + E("A-C") + S("B-C") + "z" + E("B-C"),
       {{"A-C", "x<br class=\"_XqvHtmlSepar\" id=\"B-CE\"/><br class=\"_XqvHtmlSepar\" id=\"B-CS\"/>y"},
        {"B-C", "z"}}},
      {"a separator of an earlier topic opens nothing",
       S("B-C") + "b" + E("B-C") + S("A-C") + "lost" + E("A-C"), {{"B-C", "b"}}},
      {"a separator without id changes nothing",
       S("A-C") + "a<br class=\"_XqvHtmlSepar\"/>b" + E("A-C"), {{"A-C", "ab"}}},
      {"unfinished markup", S("A-C") + "a < b <i" + E("A-C") + "<x", {{"A-C", "a < b <i"}}},
  };
  for (const Row& r : rows) EXPECT_EQ(Split(r.Html), r.Expected) << r.Name;
}

TEST(HtmlSplit, ImageSizesAndPercent) {
  const QString tag = QStringLiteral("<img src=\"a.png\" width=\"96\" height=\"48\" />");
  EXPECT_EQ(XqvAdjustImageTagSizes(tag, "96", "48", false), tag);
  EXPECT_EQ(XqvAdjustImageTagSizes(tag, "96", "48", true), "<img src=\"a.png\" style=\"width:1.000in;height:0.500in;\" />");
  EXPECT_EQ(XqvAdjustImageTagSizes("<img style=\"border:0\" width=\"192\">", "192", "", true),
            "<img style=\"width:2.000in;border:0\">");

  const QString css = QStringLiteral("body { font-size: 10pt; } .a { font-size: 12pt; } .b { font-size:15 PT; } .c { x: 7pt }");
  EXPECT_EQ(XqvFontSizesToPercent(css, 10, true),
            "body { font-size: 10pt; } .a { font-size: 120%; } .b { font-size:150%; } .c { x: 7pt }");
  EXPECT_EQ(XqvFontSizesToPercent(css, 10, false),
            "body { font-size: 100%; } .a { font-size: 120%; } .b { font-size:150%; } .c { x: 7pt }");
  // halves go to the even neighbour; no base size means 10
  EXPECT_EQ(XqvFontSizesToPercent("a{font-size:1pt;}b{font-size:3pt;}", 8, false), "a{font-size:12%;}b{font-size:38%;}");
  EXPECT_EQ(XqvFontSizesToPercent("a{font-size:5pt;}", 0, false), "a{font-size:50%;}");
}

TEST(HtmlSplit, HrefForChm) {
  EXPECT_EQ(XqvSplitHref(Utils(), "my page.html#an%20chor x", true), "my%20page.html#an chor x");
  EXPECT_EQ(XqvSplitHref(Utils(), "my page.html#an chor", false), "my%20page.html#an%20chor");
}

// A build of many topics is split in stretches on several threads. Each
// case must give exactly the pieces of the single-threaded walk, also when
// a stretch's start is not where one walk would be between tokens, and also
// when the pieces may be parts of the HTML's text (which the split marks:
// a walk of the whole text after stretches that did not meet reads it as
// it was).
TEST(HtmlSplit, StretchesMatchOneWalk) {
  constexpr int kTopics = 300;
  QStringList keys;
  for (int k = 0; k < kTopics; ++k) keys << QStringLiteral("T%1-C").arg(k);
  const auto sep = [](const QString& aKey, char aEnd) {
    return QStringLiteral("<br class=\"_XqvHtmlSepar\" id=\"%1%2\"/>").arg(aKey).arg(QLatin1Char(aEnd));
  };
  // The HTML of a build in which topic aOdd gets aInsert in its body (and
  // loses its end separator when aDropEnd).
  // Each topic's body holds aPad more characters of text.
  const auto build = [&](int aOdd, const QString& aInsert, bool aDropEnd, qsizetype aPad = 0) {
    QString html = QStringLiteral("<p>before</p>\r\n");
    for (int k = 0; k < kTopics; ++k) {
      html += QStringLiteral("<p>") + sep(keys[k], 'S') + QStringLiteral("</p>\r\n<p class=\"rvps1\">Topic %1 ").arg(k) +
              QStringLiteral("<a href=\"t%1.html#a%20b\">next</a> <img src=\"p.png\" width=\"9\">%2&amp;</p>\r\n")
                  .arg(k)
                  .arg(k % 2 ? QStringLiteral("<br>") : QString());  // rewritten: a copy
      if (aPad > 0) html += QStringLiteral("<p>") + QString(aPad, u'x') + QStringLiteral("</p>");
      if (k == aOdd) html += aInsert;
      if (!(k == aOdd && aDropEnd)) html += QStringLiteral("<p>") + sep(keys[k], 'E') + QStringLiteral("</p>");
      html += QStringLiteral("<p>between</p>\r\n");
    }
    return html;
  };
  const struct {
    const char* Name;
    int Topic;
    QString Insert;
    bool DropEnd;
  } cases[] = {
      {"clean", -1, {}, false},
      {"comment over a stretch start", 63, QStringLiteral("<!-- open"), false},
      {"script over a stretch start", 127, QStringLiteral("<script>var s = '"), false},
      {"quote over a stretch start", 191, QStringLiteral("<a title=\"x"), false},
      {"separator of a later topic inside a topic", 100, sep(keys[128], 'S'), false},
      {"end separator missing", 63, {}, true},
      {"end separator missing in the last stretch", 299, {}, true},
  };
  const auto oneAndShared = [&](const QString& html) {
    XqvSetParallelThreads(1);
    const auto one = SplitInOrder(html, keys);
    XqvSetParallelThreads(4);
    const auto shared = SplitInOrder(html, keys);
    EXPECT_EQ(one, shared);
    EXPECT_GE(one.size(), size_t(64));
    for (const int threads : {1, 4}) {
      XqvSetParallelThreads(threads);
      QString own = html;
      EXPECT_EQ(SplitSharing(own, keys), one) << threads;
    }
    XqvSetParallelThreads(0);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    oneAndShared(build(c.Topic, c.Insert, c.DropEnd));
  }
  // A long build, over a million characters: the separators are looked for
  // in parts of the text, and a stretch's start separator may begin just
  // before the end of a part, right at it, or just after.
  constexpr qsizetype kPad = 3000;
  const qsizetype unpadded = build(-1, {}, false, kPad).indexOf(sep(keys[192], 'S'));
  ASSERT_LT(unpadded, qsizetype(1) << 20);
  for (const qsizetype offset : {-10, -1, 0, 1}) {
    SCOPED_TRACE(offset);
    const QString filler((qsizetype(1) << 20) + offset - unpadded, u'y');
    const QString html = build(191, filler, false, kPad);
    ASSERT_EQ(html.indexOf(sep(keys[192], 'S')), (qsizetype(1) << 20) + offset);
    oneAndShared(html);
  }
  // Keys that hold a double quote.
  keys[64] = QStringLiteral("T\"64-C");
  keys[130] = QStringLiteral("T\"130\"-C");
  oneAndShared(build(-1, {}, false));
}

// The pieces written as they stand in the HTML are parts of its text: they
// end as texts end, outlive the HTML, and a change to one changes no other.
// When such parts would hold little of the HTML, every piece is a copy.
TEST(HtmlSplit, PiecesWrittenAsTheyStandArePartsOfTheHtml) {
  constexpr int kTopics = 300;
  QStringList keys;
  for (int k = 0; k < kTopics; ++k) keys << QStringLiteral("T%1-C").arg(k);
  // Topics whose number has aRewritten as its last digit hold a tag the
  // split writes otherwise.
  const auto build = [&](int aRewritten) {
    QString html;
    for (int k = 0; k < kTopics; ++k) {
      html += QStringLiteral("<p>") + S(qPrintable(keys[k])) +
              QStringLiteral("</p><p class=\"rvps1\">Topic %1 <a href=\"t%1.html#a%20b\">next</a> &amp; ").arg(k) +
              QString(1000, QChar(u'a' + k % 26)) + (k % 10 <= aRewritten ? QStringLiteral("<br>") : QString()) +
              QStringLiteral("</p><p>") + E(qPrintable(keys[k])) + QStringLiteral("</p>\r\n");
    }
    return html;
  };
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    XqvSetParallelThreads(threads);
    const QString original = build(0);
    const auto one = SplitInOrder(original, keys);
    ASSERT_EQ(one.size(), size_t(kTopics));
    QString html = original;
    auto pieces = SplitSharing(html, keys);
    EXPECT_EQ(pieces, one);
    for (int k = 0; k < kTopics; ++k) {
      const QString& piece = pieces[size_t(k)].second;
      EXPECT_EQ(IsPartOf(piece, html), k % 10 != 0) << k;
      EXPECT_EQ(piece.utf16()[piece.size()], 0) << k;
    }
    EXPECT_TRUE(pieces[1].second.startsWith(QStringLiteral("<p class=\"rvps1\">Topic 1 ")));
    EXPECT_TRUE(pieces[1].second.endsWith(QStringLiteral("b</p>")));  // no "<p>" at the end
    html = QString();
    EXPECT_EQ(pieces, one);  // they keep the text
    // A change of one part (or of the last one left) is its own.
    pieces[1].second += QStringLiteral("<b>more</b>");
    pieces[2].second.replace(0, 1, QStringLiteral("{"));
    EXPECT_EQ(pieces[1].second, one[1].second + QStringLiteral("<b>more</b>"));
    EXPECT_EQ(pieces[2].second, u'{' + one[2].second.mid(1));
    EXPECT_EQ(pieces[3].second, one[3].second);
    QString last = pieces[5].second;
    pieces.clear();
    last += QString(5000, u'z');
    EXPECT_EQ(last, one[5].second + QString(5000, u'z'));

    QString mostRewritten = build(6);
    for (const auto& [key, piece] : SplitSharing(mostRewritten, keys)) EXPECT_FALSE(IsPartOf(piece, mostRewritten)) << qPrintable(key);
  }
  XqvSetParallelThreads(0);
}
