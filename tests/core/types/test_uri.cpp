/*
 * Checks how link texts are mapped to link classes, parsed, changed and written back, both as URIs
 * and in the comma-separated form of ToString_XqvV7. Most tests fill an object through setters or
 * Parse and compare its text and properties, often reusing one object so that later values must
 * replace earlier ones. The last test takes its expected host names from an external tool instead
 * of fixed strings.
 */
#include <gtest/gtest.h>

#include "XqvTestSupport.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Uri.h"

namespace {
// Turns a null class, the answer for text that is no usable link, into "none", so the table can
// compare plain strings.
const char* ClassName(const QString& url) {
  TXqvUriClass c = TXqvUri::GetClassForUrl(url);
  return c ? c->Name : "none";
}
}  // namespace

TEST(Uri, ClassForUrl) {
  // The scheme matches in any letter case, and other schemes with a host, such as gopher, fall to
  // the internet class. A topic link without "//", a drive path, an empty host and a malformed
  // port such as 80x give no class.
  const struct {
    const char* url;
    const char* cls;
  } cases[] = {
      {"XQV-TOPIC://ABC", "TXqvUriTopic"},
      {"xqv-nav://next", "TXqvUriNavigation"},
      {"xqv-counter://c1", "TXqvUriCounter"},
      {"http://example.com", "TXqvUriInternet"},
      {"https://example.com/x", "TXqvUriInternet"},
      {"gopher://host", "TXqvUriInternet"},
      {"mailto:john@example.com", "TXqvUriEMail"},
      {"file:///tmp/a.txt", "TXqvUriFile"},
      {"", "none"},
      {"no colon here", "none"},
      {"xqv-topic:ABCDEF", "none"},
      {"C:\\Windows", "none"},
      {"http://", "none"},
      {"http://host:80x/", "none"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ClassName(QString::fromLatin1(c.url)), c.cls) << c.url;
}

TEST(Uri, TopicLinkRoundTrip) {
  const QString id = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  TXqvUriTopic t;
  t.SetTopicId(id);
  t.SetSelectionStart(5);
  t.SetSelectionLength(3);
  t.SetLinearPosition(7);
  const QString text = t.ToString();
  // The id is written in lowercase, but TopicId gives it back in uppercase, so it still equals the
  // mixed digits and capitals set above.
  EXPECT_EQ(text, QStringLiteral("xqv-topic://0123456789abcdef0123456789abcdef"
                                 "?$xqv-selstart$=5&$xqv-sellength$=3&$xqv-linearpos$=7"));
  TXqvUriTopic p;
  ASSERT_TRUE(p.Parse(text));
  EXPECT_EQ(p.TopicId(), id);
  EXPECT_EQ(p.SelectionStart(), 5);
  EXPECT_EQ(p.SelectionLength(), 3);
  EXPECT_EQ(p.LinearPosition(), 7);
  // A parsed link has the path "/".
  EXPECT_EQ(p.ToString(), QStringLiteral("xqv-topic://0123456789abcdef0123456789abcdef/"
                                         "?$xqv-selstart$=5&$xqv-sellength$=3&$xqv-linearpos$=7"));
  t.SetSelectionStart(9);
  // Setting a value again replaces its parameter; a second selstart would make the link ambiguous.
  EXPECT_EQ(t.ToString().count(QStringLiteral("selstart")), 1);
  EXPECT_TRUE(t.ToString().contains(QStringLiteral("$xqv-selstart$=9")));

  TXqvUriTopic plain;
  ASSERT_TRUE(plain.Parse(QStringLiteral("xqv-topic://abc")));
  // -1 means that the link has no such parameter, which keeps 0 usable as a real position.
  EXPECT_EQ(plain.LinearPosition(), -1);
  EXPECT_EQ(plain.SelectionStart(), -1);
}

TEST(Uri, AnchorsEncodeAndDecode) {
  TXqvUriTopic t;
  t.SetTopicId(QStringLiteral("AB"));
  t.SetAnchor(QStringLiteral("my anchor"));
  EXPECT_TRUE(t.ToString().endsWith(QStringLiteral("#my%20anchor")));
  EXPECT_EQ(t.Anchor(), QStringLiteral("my anchor"));
  EXPECT_EQ(t.ToString_XqvV7(), QStringLiteral("topiclink,AB,my anchor"));
  // Decoding reads a plus sign as a space.
  t.SetAnchor(QStringLiteral("a+b"));
  EXPECT_EQ(t.Anchor(), QStringLiteral("a b"));
  TXqvUriTopic bad;
  // Parse accepts the incomplete escape; the error comes only when Anchor decodes it, so callers
  // must expect it there.
  ASSERT_TRUE(bad.Parse(QStringLiteral("xqv-topic://ab#x%")));
  EXPECT_THROW(bad.Anchor(), EConvertError);
}

TEST(Uri, OtherLinkKinds) {
  TXqvUriNavigation n;
  ASSERT_TRUE(n.Parse(QStringLiteral("xqv-nav://previous-sibling")));
  EXPECT_EQ(n.Target(), navPreviousSibbling);
  EXPECT_EQ(n.ToString_XqvV7(), QStringLiteral("navigation,previous,sibling"));
  // Unknown targets still parse and fall back to the default, whose second field in the older form
  // is empty.
  ASSERT_TRUE(n.Parse(QStringLiteral("xqv-nav://sideways")));
  EXPECT_EQ(n.Target(), navDefault);
  EXPECT_EQ(n.ToString_XqvV7(), QStringLiteral("navigation,default,"));

  TXqvUriCounter c;
  ASSERT_TRUE(c.Parse(QStringLiteral("xqv-counter://FIGURES")));
  EXPECT_EQ(c.CounterId(), QStringLiteral("figures"));
  EXPECT_EQ(c.ToString_XqvV7(), QStringLiteral("counterlink,figures"));

  TXqvUriEMail m;
  ASSERT_TRUE(m.Parse(QStringLiteral("mailto:john.doe@Example.com?subject=Hello%20there")));
  // The host part is lowercased and the subject is percent-decoded. The older form carries the
  // subject as a field of its own instead of a query.
  EXPECT_EQ(m.Email(), QStringLiteral("john.doe@example.com"));
  EXPECT_EQ(m.Subject(), QStringLiteral("Hello there"));
  EXPECT_EQ(m.ToString_XqvV7(), QStringLiteral("urltopic,mailto:john.doe@example.com,Hello there"));
  TXqvUriEMail built;
  built.SetEmail(QStringLiteral("a@b.org"));
  EXPECT_EQ(built.ToString(), QStringLiteral("mailto:a@b.org"));

  TXqvUriInternet w;
  ASSERT_TRUE(w.Parse(QStringLiteral("http://Example.com:80/a b")));
  // Port 80 is the default for http and is dropped, while 8080 below is kept; the space in the
  // path becomes %20.
  EXPECT_EQ(w.ToString(), QStringLiteral("http://example.com/a%20b"));
  ASSERT_TRUE(w.Parse(QStringLiteral("http://example.com:8080/")));
  EXPECT_EQ(w.ToString(), QStringLiteral("http://example.com:8080/"));
  w.SetTarget(QStringLiteral("_blank"));
  // The target appears twice: as a parameter inside the address and as the last field.
  EXPECT_EQ(w.ToString_XqvV7(), QStringLiteral("urltopic,http://example.com:8080/?$xqv-target$=_blank,_blank"));
  EXPECT_TRUE(w.IsLinkHttpOrHttps());
  w.SetLink(QStringLiteral("not a link"));  // invalid: unchanged
  EXPECT_TRUE(w.IsLinkHttpOrHttps());

  TXqvUriInternet q;
  ASSERT_TRUE(q.Parse(QStringLiteral("https://h.example/p")));
  q.SetStyle(QStringLiteral("a&b"));
  EXPECT_TRUE(q.ToString().endsWith(QStringLiteral("?$xqv-style$=a%26b")));
  TXqvUriInternet again;
  ASSERT_TRUE(again.Parse(q.ToString()));
  // Had the ampersand not been written as %26, the style would split into two parameters here.
  EXPECT_EQ(again.Params().size(), 1);

  TXqvUriFile f;
  f.SetPath(QStringLiteral("Docs/Manual.pdf"));
  f.SetIsRelative(true);
  EXPECT_EQ(f.ToString_XqvV7(), QStringLiteral("filelink,Docs/Manual.pdf,relative"));
}

TEST(Uri, InternationalHostsMatchIdn2) {
  XQV_REQUIRE_TOOL(QStringLiteral("idn2"));
  for (const char* label : {"bücher", "straße", "παράδειγμα", "日本語"}) {
    const QString host = QString::fromUtf8(label) + QStringLiteral(".example");
    // Asks for transitional TR46 mapping, in which ß becomes ss, so "straße" is expected as
    // "strasse". The parser must follow the same variant for the hosts to match.
    const auto r = xqvtest::runProcess(QStringLiteral("idn2"), {QStringLiteral("--tr46t"), host});
    ASSERT_EQ(r.exitCode, 0) << label;
    TXqvUriInternet u;
    ASSERT_TRUE(u.Parse(QStringLiteral("http://") + host + QStringLiteral("/")));
    // Trimming removes the line end that the tool prints after the name.
    EXPECT_EQ(u.Host(), QString::fromUtf8(r.out).trimmed()) << label;
  }
}
