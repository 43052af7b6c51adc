/*
 * Checks the small builders of WordprocessingML markup by comparing their bytes with the exact
 * text expected. Escaping comes first, since the builders for fonts, text elements and drawings
 * have to put user text into attributes and content. The property elements are then tested one by
 * one and, for the marker font, joined in a fixed order. The drawing test goes from an inline
 * picture to an anchored one by changing the same structure, then has xmllint parse both results.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include "RVOOXMLHelpers.h"
#include "Xqv.RichText.Style.h"
#include "XqvTestSupport.h"

TEST(OOXMLHelpers, EscapingFamily) {
  // The text mixes the cases: the bell, the line feed and U+FFFE become "?", the tab stays, and an
  // entity already present is escaped again, so that "&amp;" reads back as those five characters.
  const QString s = QStringLiteral("a<b & 'c' \"d\"\a\n\tx&amp;\uFFFE é");
  EXPECT_EQ(DocXEscapeText(s),
            QStringLiteral("a&lt;b &amp; &apos;c&apos; &quot;d&quot;??\tx&amp;amp;? é").toUtf8());
  EXPECT_EQ(DocXEscapeText2(s), DocXEscapeText(s));
  // Meant for text content, where quotes need no escaping: they stay, as do the line breaks, while
  // the vertical tab still becomes "?".
  EXPECT_EQ(DocXEscapeTextKeepBreaks(QStringLiteral("'q'\r\n\"\x0b>")), QByteArray("'q'\r\n\"?&gt;"));
  EXPECT_EQ(DocXEscapeUnicode(QStringLiteral("<\x01\u20ac")), QStringLiteral("&lt;?\u20ac"));
  EXPECT_EQ(DocXEscapeUTF8("a&'\x01\t", true, true), QByteArray("a&amp;&apos;?\t"));
  EXPECT_EQ(DocXEscapeUTF8("a&'\x01", false, false), QByteArray("a&amp;'\x01"));
}

TEST(OOXMLHelpers, EncodeURL) {
  // The flag says that the address is percent-encoded already: with false "50%+" becomes 50%25%2B,
  // with true it stays. Blanks are encoded in both cases, but a data URI keeps even those.
  struct Case {
    const char* in;
    bool percent;
    const char* out;
  } cases[] = {
      {"a b", false, "a%20b"},
      {"a b", true, "a%20b"},
      {"50%+\"x\"", false, "50%25%2B&quot;x&quot;"},
      {"50%+", true, "50%+"},
      {"data:image/png a", false, "data:image/png a"},
      {"line\nbreak", false, "line?break"},  // cleaned up before encoding
  };
  for (const Case& c : cases) EXPECT_EQ(DocXEncodeURL(QString::fromUtf8(c.in), c.percent), QByteArray(c.out)) << c.in;
  EXPECT_EQ(DocXEncodeURL(QStringLiteral("d\u00e9 f"), false), QStringLiteral("d\u00e9%20f").toUtf8());
}

TEST(OOXMLHelpers, PropertyElements) {
  EXPECT_EQ(DocXBoolProp("b", true), QByteArray("<w:b/>"));
  EXPECT_EQ(DocXBoolProp("b", false), QByteArray("<w:b w:val=\"0\"/>"));
  EXPECT_EQ(DocXIntProp("sz", 24), QByteArray("<w:sz w:val=\"24\"/>"));
  // Colours hold red in the low byte, while the markup wants red first, so 0x123456 is written as
  // 563412.
  EXPECT_EQ(DocXColorProp("color", 0x0000FF), QByteArray("<w:color w:val=\"FF0000\"/>"));
  EXPECT_EQ(DocXColorProp("color", 0x123456), QByteArray("<w:color w:val=\"563412\"/>"));
  EXPECT_EQ(DocXColorProp("color", rvclWindowText), QByteArray("<w:color w:val=\"auto\"/>"));
  EXPECT_EQ(DocXColorProp("color", rvclNone), QByteArray("<w:color w:val=\"auto\"/>"));
  EXPECT_EQ(DocXFontsProp(QStringLiteral("A&B")),
            QByteArray("<w:rFonts w:ascii=\"A&amp;B\" w:hAnsi=\"A&amp;B\" w:cs =\"A&amp;B\" w:eastAsia=\"A&amp;B\"/>"));
  // An unknown prefix is skipped without leaving a second blank.
  EXPECT_EQ(DocXNamespaces({"w", "nope", "r"}),
            QByteArray("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""));
  EXPECT_EQ(DocXNamespaceOf("mc"), DocXNamespaceOf("ve"));
}

TEST(OOXMLHelpers, TextElementPreservesOuterBlanks) {
  // Without xml:space a reader may drop blanks at the ends of the text. Inner blanks are kept
  // anyway, so "a b" goes without the attribute.
  struct Case {
    const char* text;
    const char* out;
  } cases[] = {
      {"", "<w:t></w:t>"},
      {"a b", "<w:t>a b</w:t>"},
      {" a", "<w:t xml:space=\"preserve\"> a</w:t>"},
      {"a ", "<w:t xml:space=\"preserve\">a </w:t>"},
  };
  for (const Case& c : cases) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    DocXWriteTextElement(b, "w:t", c.text);
    EXPECT_EQ(b.data(), QByteArray(c.out)) << c.text;
  }
}

TEST(OOXMLHelpers, MarkerFontProps) {
  // The layer's marker font: half-point sizes (10.5 pt survives) and style bits.
  TRVMarkerFont plain;
  EXPECT_EQ(DocXMarkerFontProps(plain, false), QByteArray());
  TRVMarkerFont f;
  f.FontName = QStringLiteral("Symbol");
  f.SizeDouble = 21;
  f.Style = fsBold | fsUnderline;
  f.Color = 0x0000FF;
  EXPECT_EQ(DocXMarkerFontProps(f, false),
            DocXFontsProp(f.FontName) + "<w:b/><w:u w:val=\"single\"/><w:sz w:val=\"21\"/><w:color w:val=\"FF0000\"/>");
  // At 96 pixels per inch 16 px are 16 * 72 / 96 = 12 points, or 24 half-points.
  f.SizeDouble = -16;  // a pixel size: 16 px are 12 pt
  EXPECT_TRUE(DocXMarkerFontProps(f, false).contains("<w:sz w:val=\"24\"/>"));
  // With true the defaults are written out as well, switched-off styles included, so nothing is
  // inherited from the surrounding text.
  EXPECT_EQ(DocXMarkerFontProps(plain, true),
            DocXFontsProp(QStringLiteral("Arial")) +
                "<w:b w:val=\"0\"/><w:i w:val=\"0\"/><w:strike w:val=\"0\"/><w:sz w:val=\"20\"/>"
                "<w:color w:val=\"auto\"/><w:u w:val=\"none\"/>");
}

TEST(OOXMLHelpers, DrawingIsWellFormedInEitherPlacement) {
  TRVDocXDrawing d;
  d.RelId = "prId1";
  d.ObjectName = QStringLiteral("Picture <1>");
  // The sizes are in EMU, 914400 to the inch, so this picture is 1 by 0.5 inches.
  d.Width = 914400;
  d.Height = 457200;
  d.DrawingId = 3;
  const QByteArray inlined = DocXDrawingMarkup(d);
  EXPECT_TRUE(inlined.startsWith("<w:drawing><wp:inline distT=\"0\""));
  EXPECT_TRUE(inlined.contains("<wp:docPr id=\"3\" name=\"Picture &lt;1&gt;\" />")) << "no title: a blank before />";
  EXPECT_TRUE(inlined.contains("<a:blip r:embed=\"prId1\" cstate=\"print\"/>"));
  EXPECT_FALSE(inlined.contains("solidFill"));

  d.Alt = QStringLiteral("Alt \"text\"");
  d.FileName = "img1.png";
  // A side alignment turns the inline picture into an anchored one, with the text running on the
  // opposite side.
  d.VAlign = TRVVAlign::rvvaRight;
  d.BackgroundColor = 0x00FF00;
  d.IsSvg = true;
  const QByteArray anchored = DocXDrawingMarkup(d);
  EXPECT_TRUE(anchored.contains("<wp:align>right</wp:align>"));
  EXPECT_TRUE(anchored.contains("wrapText=\"left\""));
  EXPECT_TRUE(anchored.contains(" title=\"Alt &quot;text&quot;\"/>"));
  EXPECT_TRUE(anchored.contains("<pic:cNvPr id=\"0\" name=\"img1.png\"/>"));
  EXPECT_TRUE(anchored.contains("<a:srgbClr val=\"00FF00\"/>"));
  // An SVG picture refers to its relation twice, once as the ordinary picture and once as the SVG.
  EXPECT_EQ(anchored.count("r:embed=\"prId1\""), 2);

  // Both fragments parse as XML once the prefixes are declared.
  XQV_REQUIRE_TOOL("xmllint");
  for (const QByteArray& frag : {inlined, anchored}) {
    const QByteArray doc = "<root xmlns:w=\"" + DocXNamespaceOf("w") + "\" xmlns:wp=\"" + DocXNamespaceOf("wp") +
                           "\" xmlns:r=\"" + DocXNamespaceOf("r") + "\">" + frag + "</root>";
    auto r = xqvtest::runProcess("xmllint", {"--noout", "-"}, doc);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  }
}
