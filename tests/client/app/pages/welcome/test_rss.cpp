// Reading the news feed, the notices and items as styled runs, and the rule
// for link targets, without a page.
#include <gtest/gtest.h>

#include "Xqv.Cli.Rss.h"
#include "Xqv.SysUtils.h"

namespace {

// Entities are decoded once, with "&amp;" replaced last. "&amp;lt;" therefore becomes "&lt;" and
// stays that way; replacing "&amp;" first would turn it into "<", one level too far.
QString Decode(const QString& s) {
  QString r = s;
  r.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  r.replace(QStringLiteral("&eacute;"), QStringLiteral("\u00e9")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return r;
}

// The title goes in unescaped, both as text and as the end of the link. A caller can thus plant an
// entity reference: Item("&b;") puts "&b;" in two places. With withDate false the pubDate element
// is left out altogether, which makes the item incomplete.
QByteArray Item(const char* aTitle, bool withDate = true) {
  return QByteArray("<item><title>") + aTitle + "</title><link>http://h/" + aTitle +
         "</link><description>d</description>" + (withDate ? "<pubDate>p</pubDate>" : "") + "</item>";
}

TEST(WelcomeRss, ReadsItemsVersionAndSkipsIncompleteOnes) {
  QStringList warnings;
  // The last item is escaped twice, as feeds carry HTML inside XML. The XML reader turns
  // "&amp;amp;" into "&amp;", and Decode then turns that into "&". In the same way "&amp;lt;" ends
  // as "<". The blanks around the version number must be gone from LatestVersion.
  const QByteArray doc = "<?xml version=\"1.0\"?><rss><channel><title>t</title><latestversion> 10.2.0.0 "
                         "</latestversion>" +
                         Item("a") + Item("b", false) +
                         "<item><title>c &amp;amp; d</title><link>l</link><description>x\r\n\r\ny&amp;lt;</description>"
                         "<pubDate>p</pubDate></item></channel></rss>";
  const TXqvRssFeed f = XqvReadRssFeed(doc, Decode, [&](const QString& w) { warnings << w; });
  EXPECT_EQ(f.LatestVersion, QStringLiteral("10.2.0.0"));
  ASSERT_EQ(f.Items.size(), 2);
  EXPECT_EQ(f.Items[0].Title, QStringLiteral("a"));
  EXPECT_EQ(f.Items[0].Link, QStringLiteral("http://h/a"));
  EXPECT_EQ(f.Items[1].Title, QStringLiteral("c & d"));
  // XML reads CR LF as LF; the normalisation keeps the blank line.
  EXPECT_EQ(f.Items[1].Description, QStringLiteral("x\n\ny<"));
  // Comparing the whole list also proves that the two complete items raised no warning; the one
  // entry comes from item "b", which has no date.
  EXPECT_EQ(warnings, QStringList{QStringLiteral("Invalid RSS item in feed")});

  // Well-formed XML without a channel is not an exception: the result is an empty feed and one
  // warning. The list is cleared first because both lambdas append to it.
  warnings.clear();
  EXPECT_TRUE(XqvReadRssFeed("<rss/>", Decode, [&](const QString& w) { warnings << w; }).Items.isEmpty());
  EXPECT_EQ(warnings, QStringList{QStringLiteral("Invalid RSS feed format")});
}

TEST(WelcomeRss, RefusesDocumentsItShouldNotRead) {
  struct TCase {
    const char* Name;
    QByteArray Body;
  } cases[] = {
      {"internal DTD with entities",
       "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
       "<rss><channel>" +
           Item("&b;") + "</channel></rss>"},
      {"external DTD", "<!DOCTYPE rss SYSTEM \"file:///etc/passwd\"><rss><channel/></rss>"},
      {"undeclared entity", "<rss><channel>" + Item("&nbsp;") + "</channel></rss>"},
      {"not XML", "HTTP error page <html>"},
      {"truncated", "<rss><channel><item><title>x"},
      {"blank", "   "},
  };
  // An exception is demanded here, unlike the empty result for "<rss/>" above. Item("&b;") makes
  // the DTD case use the nested entity, so the declaration is not merely present.
  for (const TCase& c : cases) EXPECT_THROW(XqvReadRssFeed(c.Body, Decode, nullptr), Exception) << c.Name;
}

TEST(WelcomeRss, NoticesAndItemsAsRuns) {
  const TXqvRssAddresses links{QStringLiteral("https://home/"), QStringLiteral("https://update/")};
  // An empty item list has two meanings, told apart by the third argument: true gives the disabled
  // notice, false the error notice. The notice is four runs long in both cases.
  const TXqvRssRuns disabled = XqvRssRuns({}, QString(), true, QStringLiteral("10.0.0.1"), links);
  ASSERT_EQ(disabled.size(), 4);
  EXPECT_EQ(disabled[0].Text, QStringLiteral("The RSS news feed is disabled"));
  EXPECT_EQ(disabled[0].TextStyle, QStringLiteral("Warning Title"));
  EXPECT_EQ(disabled[2].Link, QStringLiteral("ShowRss"));
  EXPECT_FALSE(disabled[2].NewParagraph);

  const TXqvRssRuns error = XqvRssRuns({}, QStringLiteral("99.0"), false, QStringLiteral("10.0.0.1"), links);
  ASSERT_EQ(error.size(), 4);
  EXPECT_EQ(error[0].Text, QStringLiteral("An error occurred while requesting Scrivane's RSS Feed"));
  EXPECT_EQ(error[3].Link, QStringLiteral("https://home/"));

  const TXqvRssItems items{{QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("P"), QStringLiteral("L")}};
  struct TVersion {
    const char* Latest;
    bool Notice;
  } versions[] = {{"10.0.0.2", true}, {"11", true},   {"0.0.0.0", false},
                  {"", false},        {"10.0.0.1", false}, {"9.9.9.9", false}};
  for (const TVersion& v : versions) {
    const TXqvRssRuns runs =
        XqvRssRuns(items, QLatin1String(v.Latest), false, QStringLiteral("10.0.0.1"), links);
    const bool notice = runs.first().Text == QStringLiteral("A new version is available");
    EXPECT_EQ(notice, v.Notice) << v.Latest;
    // One item makes three runs and the update notice puts four in front of it, hence 7 or 3.
    ASSERT_EQ(runs.size(), v.Notice ? 7 : 3) << v.Latest;
    if (v.Notice) {
      EXPECT_EQ(runs[2].Link, QStringLiteral("https://update/"));
    }
    // Counting from the end finds the item's first run in both layouts: index 4 of 7, or index 0
    // of 3.
    EXPECT_EQ(runs[runs.size() - 3].Link, QStringLiteral("L"));
    EXPECT_EQ(runs.last().Text, QStringLiteral("Read more..."));
    for (const TXqvRssRun& r : runs) EXPECT_NE(r.Text, QStringLiteral("P")) << "no publication date";
  }
}

TEST(WelcomeRss, LinkTargets) {
  struct TCase {
    const char* Target;
    TXqvRssLinkKind Kind;
  } cases[] = {
      {"ShowRss", TXqvRssLinkKind::rlkShowRss},
      {"showrss", TXqvRssLinkKind::rlkShowRss},
      {"http://127.0.0.1/x", TXqvRssLinkKind::rlkWeb},
      {"HTTPS://example.org/a?b", TXqvRssLinkKind::rlkWeb},
      {"javascript:alert(1)", TXqvRssLinkKind::rlkUnknown},
      {"file:///etc/passwd", TXqvRssLinkKind::rlkUnknown},
      {"httpx://a", TXqvRssLinkKind::rlkUnknown},
      {"http:relative", TXqvRssLinkKind::rlkUnknown},
      {"", TXqvRssLinkKind::rlkUnknown},
  };
  for (const TCase& c : cases) EXPECT_EQ(XqvRssLinkKind(QLatin1String(c.Target)), c.Kind) << c.Target;
}

}  // namespace
