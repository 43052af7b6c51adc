// The raw-code content codec: what it writes (judged by xmllint and by the
// parser), what it reads back, and what it refuses to take as structured.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "Xqv.Cli.Types.RawCodeContent.h"
#include "Xqv.Services.Xml.h"
#include "XqvTestSupport.h"
#include "XqvXmllint.h"

namespace {

// The three texts as one value, so that a single comparison covers them all.
struct TParts {
  QString Html, Markdown, Text;
  bool operator==(const TParts&) const = default;
};

// The codec writes straight into the caller's parts, so old values placed there show whether it
// really sets each one.
bool Load(const QString& aContent, TParts& aParts) {
  return TXqvRawCodeContent::TryLoadStructuredContent(aContent, aParts.Html, aParts.Markdown, aParts.Text);
}

QString Save(const TParts& aParts) {
  return TXqvRawCodeContent::SaveStructuredContent(aParts.Html, aParts.Markdown, aParts.Text);
}

}  // namespace

TEST(RawCodeContent, WritesTheThreePartsInOrderAsCdataAndReadsThemBack) {
  // The third row holds the mark that ends a CDATA section, at the start, in the middle and
  // repeated, so such a text cannot go into one section unchanged. The last row checks line
  // breaks, outer blanks and a character beyond 16 bits.
  const QList<TParts> cases = {
      {},
      {QStringLiteral("<p class=\"x\">Hi &amp; bye</p>"), QStringLiteral("**bold** <br>"), QStringLiteral("plain")},
      {QStringLiteral("if (a[b[0]]> 1) {}"), QStringLiteral("]]>"), QStringLiteral("x]]>y]]>z]]")},
      {QStringLiteral("line 1\nline 2\n\n  indented  "), QString(), QStringLiteral("Caf\u00e9 \u2013 \U0001F600")},
  };
  xqvtest::TempDir dir;
  for (const TParts& parts : cases) {
    const QString xml = Save(parts);
    SCOPED_TRACE(xml.toStdString());
    EXPECT_TRUE(xml.startsWith(QLatin1String("<?xml version=\"1.0\"")));
    xqvtest::writeFile(dir.file(QStringLiteral("raw.xml")), xml.toUtf8());
    // xmllint prints nothing for a well-formed file, so any output is a failure.
    EXPECT_EQ(Xmllint(dir.file(QStringLiteral("raw.xml"))), QByteArray());

    pugi::xml_document doc;
    // Parsed apart from the codec's own loader: a round trip alone would not notice a wrong
    // element name or order.
    XqvXmlLoad(doc, xml);
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "RawCodeContent");
    QStringList names;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
      names << QString::fromUtf8(c.name());
      // Only CDATA inside each part, never escaped text.
      for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling()) EXPECT_EQ(t.type(), pugi::node_cdata);
    }
    EXPECT_EQ(names, (QStringList{"HTML", "Markdown", "Text"}));

    TParts back;
    ASSERT_TRUE(Load(xml, back));
    EXPECT_EQ(back, parts);
  }
  // Empty texts are empty sections, written all the same.
  EXPECT_TRUE(Save({}).contains(QLatin1String("<Markdown><![CDATA[]]></Markdown>")));
}

TEST(RawCodeContent, DropsWhatXmlCannotCarry) {
  TParts back;
  // XML 1.0 forbids the character 0x01, and a high surrogate without its partner is no character,
  // so both vanish on saving while the tab stays. The first literal is split because b is a hex
  // digit and would otherwise become part of the escape.
  ASSERT_TRUE(Load(Save({QStringLiteral("a\x01" "b\tc"), QString(QChar(0xD800)) + QStringLiteral("d"), {}}), back));
  EXPECT_EQ(back, (TParts{QStringLiteral("ab\tc"), QStringLiteral("d"), {}}));
}

TEST(RawCodeContent, TellsStructuredContentFromPlainCode) {
  struct TCase {
    const char* Name;
    QString Content;
    bool Structured;
    TParts Parts;
  };
  // One part is CDATA and the other ordinary text; the loader must accept both forms.
  const QString cdata = QStringLiteral("<RawCodeContent><HTML><![CDATA[<b>h</b>]]></HTML><Text>t</Text></RawCodeContent>");
  // Structured means a well-formed document with exactly the right root and no document type.
  // Unknown elements inside it are passed over, so the row with the lowercase part is still
  // structured, only with three empty parts. Text in nested elements is joined: m and i give mi.
  const QList<TCase> cases = {
      {"markdown part missing", cdata, true, {QStringLiteral("<b>h</b>"), {}, QStringLiteral("t")}},
      {"blanks and line breaks first", QStringLiteral(" \r\n\t<?xml version=\"1.0\"?>\n") + cdata, true,
       {QStringLiteral("<b>h</b>"), {}, QStringLiteral("t")}},
      {"other elements ignored",
       QStringLiteral("<RawCodeContent a=\"1\"><x>no</x><Markdown>m<i>i</i></Markdown></RawCodeContent>"), true,
       {{}, QStringLiteral("mi"), {}}},
      {"names are exact", QStringLiteral("<RawCodeContent><html>h</html></RawCodeContent>"), true, {}},
      {"plain html", QStringLiteral("<p>Hello</p>"), false, {}},
      {"foreign root mentioning it", QStringLiteral("<div><RawCodeContent><HTML>h</HTML></RawCodeContent></div>"),
       false, {}},
      {"root in another case", QStringLiteral("<rawcodecontent><HTML>h</HTML></rawcodecontent>"), false, {}},
      {"malformed", QStringLiteral("<RawCodeContent><HTML>h</RawCodeContent>"), false, {}},
      {"a document type", QStringLiteral("<!DOCTYPE RawCodeContent><RawCodeContent><HTML>h</HTML></RawCodeContent>"),
       false, {}},
      {"blank", QStringLiteral("  \n "), false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The refused rows expect empty parts, so a failed load has to clear all three and not leave
    // the old text.
    TParts parts{QStringLiteral("stale"), QStringLiteral("stale"), QStringLiteral("stale")};
    EXPECT_EQ(Load(c.Content, parts), c.Structured);
    EXPECT_EQ(parts, c.Parts);
  }
}
