// The DOCX reader over the zip reader's entry-reader adapter: numbering,
// styles, tables, fields, paragraph and run properties, headers and footers,
// and hostile packages.
#include "ReaderTestSupport.h"

#include "RVZip.h"
#include "RVZipEntryReader.h"
#include "XqvTestMetafiles.h"
#include "XqvTestSupport.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace rvreadtest;

namespace {

const QString kData = QStringLiteral(XQV_TEST_DATA_DIR "/data");
// Goes on the root element of generated parts. It binds the prefixes w, r, wp, a and pic; the text
// box and equation bodies also use mc, wps, v and m, which are not bound here.
const char* kNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Packs the entries in the order given. The expectations inside report a packing failure in the
// calling test without stopping it. Close comes before the return because a zip's directory is
// written at its end.
QByteArray Zip(const QList<QPair<QString, QByteArray>>& aEntries) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  TRVZipPacker zip;
  zip.CreateZipInStream(&buf);
  for (const auto& [name, data] : aEntries) EXPECT_TRUE(zip.Add(name.toUtf8(), data));
  EXPECT_TRUE(zip.Close());
  return out;
}

// A package: the body of word/document.xml and optional styles, numbering,
// settings, relationships of the document part and further parts.
struct TDocx {
  // Body, Styles, Numbering and Settings hold only what goes inside the root element; Build adds
  // the XML declaration, the root and the namespaces. Rels holds bare Relationship elements, and
  // the names in Parts are full package paths.
  QByteArray Body;
  // The initial value keeps Normal as the default paragraph style. A test that assigns Styles
  // replaces it and has to state Normal again; one that appends keeps it.
  QByteArray Styles = "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                      "</w:style>";
  bool HasStyles = true;
  QByteArray Numbering, Settings, Rels;
  QByteArray DocumentXml;   // replaces the generated document part when set
  QList<QPair<QString, QByteArray>> Parts;

  // Works on a copy of Rels and changes no member, so one TDocx can be built several times with
  // the same result. The ids rS, rN and rT are used here, so a test's own relationships need other
  // ids, such as rL or h1.
  QByteArray Build() const {
    QByteArray rels = Rels;
    QList<QPair<QString, QByteArray>> e;
    e << qMakePair(QStringLiteral("[Content_Types].xml"),
                   QByteArray("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                              "content-types\"/>"));
    e << qMakePair(QStringLiteral("_rels/.rels"),
                   QByteArray("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                              "2006/relationships\"><Relationship Id=\"rId1\" Type=\"") +
                       kRel + "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    auto part = [&](const char* aRoot, const QByteArray& aBody) -> QByteArray {
      return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:") + aRoot + ' ' + kNs + '>' + aBody + "</w:" +
             aRoot + '>';
    };
    e << qMakePair(QStringLiteral("word/document.xml"),
                   DocumentXml.isEmpty() ? part("document", "<w:body>" + Body + "</w:body>") : DocumentXml);
    if (HasStyles) {
      e << qMakePair(QStringLiteral("word/styles.xml"), part("styles", Styles));
      // Targets are relative to the folder of the document part, so styles.xml here means
      // word/styles.xml, and a picture part added as word/media/red.png is referred to as
      // media/red.png.
      rels += QByteArray("<Relationship Id=\"rS\" Type=\"") + kRel + "styles\" Target=\"styles.xml\"/>";
    }
    if (!Numbering.isEmpty()) {
      e << qMakePair(QStringLiteral("word/numbering.xml"), part("numbering", Numbering));
      rels += QByteArray("<Relationship Id=\"rN\" Type=\"") + kRel + "numbering\" Target=\"numbering.xml\"/>";
    }
    if (!Settings.isEmpty()) {
      e << qMakePair(QStringLiteral("word/settings.xml"), part("settings", Settings));
      rels += QByteArray("<Relationship Id=\"rT\" Type=\"") + kRel + "settings\" Target=\"settings.xml\"/>";
    }
    e << qMakePair(QStringLiteral("word/_rels/document.xml.rels"),
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\">" + rels + "</Relationships>");
    // Further parts get no relationship here; a test that adds one also puts the matching entry in
    // Rels.
    for (const auto& p : Parts) e << p;
    return Zip(e);
  }
};

// A paragraph of one run. aPPr and aRPr are the inside of the property elements, which are left
// out when empty. aText goes in unescaped, so markup and entity references in it take effect, and
// xml:space keeps its blanks at both ends.
QByteArray P(const QByteArray& aText, const QByteArray& aPPr = {}, const QByteArray& aRPr = {}) {
  return "<w:p>" + (aPPr.isEmpty() ? QByteArray() : "<w:pPr>" + aPPr + "</w:pPr>") + "<w:r>" +
         (aRPr.isEmpty() ? QByteArray() : "<w:rPr>" + aRPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + aText +
         "</w:t></w:r></w:p>";
}

TReadDoc Docx(const TDocx& aDocx, TRVReaderSettings aSettings = OfficeSettings()) {
  return Read(TRVReaderFormat::rvrfDocX, aDocx.Build(), aSettings);
}

QByteArray HeaderPart(const char* aRoot, const QByteArray& aText) {
  return QByteArray("<?xml version=\"1.0\"?><w:") + aRoot + ' ' + kNs + '>' + P(aText) + "</w:" + aRoot + '>';
}

}  // namespace

// Runs one body through both settings of CanReuseNumberedLists. Describe gives the same text both
// times because it shows levels and not counters; the difference lies in Numbering and in the
// count of list styles.
TEST(DocxReader, NumberingInstancesLevelsAndOverrides) {
  TDocx d;
  // Definition 0 numbers its two levels 1. and 1.i), definition 1 is a bullet in the Symbol font.
  // Instances 1, 2 and 3 point at definition 0, the third with a start of 5, and instance 4 points
  // at the bullet.
  d.Numbering =
      "<w:abstractNum w:abstractNumId=\"0\">"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
      "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%1.%2)\"/></w:lvl>"
      "</w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"\xEF\x82\xB7\"/><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/>"
      "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
      "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"1\"/></w:num>";
  // numId 0 takes a paragraph out of the lists, so the item none comes back without a marker.
  auto item = [](const char* aText, const char* aNum, const char* aLevel = "0") -> QByteArray {
    return P(aText, QByteArray("<w:numPr><w:ilvl w:val=\"") + aLevel + "\"/><w:numId w:val=\"" + aNum +
                        "\"/></w:numPr>");
  };
  // Instance 1 counts a and b as 1 and 2. For c and d, instance 2 goes on with 3 and 4 when lists
  // are reused and starts at 1 when they are apart. The item five is 5 either way: it follows 4 in
  // the shared list, and the start override gives 5 in a list of its own.
  d.Body = item("a", "1") + item("a.i", "1", "1") + item("b", "1") + item("c", "2") + item("d", "2") + P("text") +
           item("five", "3") + item("six", "3") + item("dot", "4") + item("none", "0");
  struct Case {
    const char* Name;
    bool Reuse;
    QString Numbering;
    int ListStyles;
  };
  const Case cases[] = {
      // Two instances of one definition: one list style, counting on.
      {"reused", true, QStringLiteral("0:1.|1:1.i)|0:2.|0:3.|0:4.|0:5.|0:6.|0:\u2022"), 2},
      // Every instance a list style of its own.
      {"apart", false, QStringLiteral("0:1.|1:1.i)|0:2.|0:1.|0:2.|0:5.|0:6.|0:\u2022"), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVReaderSettings s = OfficeSettings();
    s.CanReuseNumberedLists = c.Reuse;
    TReadDoc r = Docx(d, s);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(Describe(*r.Doc), QStringLiteral("L0 a\nL1 a.i\nL0 b\nL0 c\nL0 d\ntext\nL0 five\nL0 six\nL0 dot\nnone"));
    EXPECT_EQ(Numbering(*r.Doc), c.Numbering);
    EXPECT_EQ(r.Doc->Style().ListStyles.Count(), c.ListStyles);
  }
  TReadDoc r = Docx(d);
  // Twentieths of a point become pixels at 96 per inch, so 15 make one pixel: the left indent 720
  // is 48, and the marker sits at 720 - 360 = 360, which is 24.
  const TRVListLevel& lv = r.Doc->Style().ListStyles[0].Levels[0];
  EXPECT_EQ(lv.LeftIndent, 48);
  EXPECT_EQ(lv.MarkerIndent, 24);
}

// Reads a chain of styles, Quiet on Heading1 on Normal, plus a style based on itself. The look of
// the text has to follow the whole chain, while a template marks only what its own style states.
TEST(DocxReader, StylesWithTheirChainsBecomeTemplates) {
  TDocx d;
  // Styles is replaced here, so Normal is stated again. Title gets its font only from the document
  // defaults and its spacing only from Normal, and Quiet its outline level only from Heading1, so
  // a broken link in the chain shows in the checks below.
  d.Styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\"/><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
      "</w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "<w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:next w:val=\"Normal\"/><w:pPr><w:keepNext/><w:outlineLvl w:val=\"0\"/></w:pPr>"
      "<w:rPr><w:b/><w:sz w:val=\"32\"/><w:color w:val=\"2F5496\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Quiet\"><w:name w:val=\"Quiet Heading\"/><w:basedOn w:val=\"Heading1\"/>"
      "<w:rPr><w:b w:val=\"0\"/><w:i/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Code\"><w:name w:val=\"Code\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Courier New\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:name w:val=\"Loop\"/><w:basedOn w:val=\"Loop\"/></w:style>";
  d.Body = P("Title", "<w:pStyle w:val=\"Heading1\"/>") + P("Quiet", "<w:pStyle w:val=\"Quiet\"/>") +
           "<w:p><w:r><w:t xml:space=\"preserve\">Call </w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Code\"/></w:rPr>"
           "<w:t>run()</w:t></w:r></w:p>" +
           P("Loop", "<w:pStyle w:val=\"Loop\"/>");
  TReadDoc r = Docx(d);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // Quiet switches bold off and italic on but keeps the inherited level, hence H1 with italic
  // marks only. Code changes just the font, which Describe does not show, so run() is checked by
  // FontName below.
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("H1 **Title**\nH1 _Quiet_\nCall run()\nLoop"));
  TRVStyle& st = r.Doc->Style();
  const TFontInfo& title = st.TextStyles[FindItem(*r.Doc, QStringLiteral("Title"))->StyleNo];
  EXPECT_EQ(title.FontName, QStringLiteral("Calibri"));   // the document default
  // w:sz counts half points and arrives unchanged, so 32 here stands for 16 points.
  EXPECT_EQ(title.SizeDouble, 32);
  // Colours are stored as blue, green, red: the RGB value 2F5496 becomes 0x96542F.
  EXPECT_EQ(title.Color, TRVColor(0x96542F));
  EXPECT_EQ(st.TextStyles[FindItem(*r.Doc, QStringLiteral("run()"))->StyleNo].FontName, QStringLiteral("Courier New"));
  const TParaInfo& titlePara = st.ParaStyles[FindItem(*r.Doc, QStringLiteral("Title"))->ParaNo];
  EXPECT_TRUE(titlePara.Options & rvpaoKeepWithNext);
  // 160 twentieths of a point are 8 points or 10.67 pixels, rounded to 11.
  EXPECT_EQ(titlePara.SpaceAfter, 11);
  const TRVStyleTemplateCollection& t = st.StyleTemplates;
  const int h1 = t.FindByName(QStringLiteral("heading 1")), quiet = t.FindByName(QStringLiteral("Quiet Heading")),
            normal = t.FindByName(QStringLiteral("Normal")), loop = t.FindByName(QStringLiteral("Loop"));
  ASSERT_GE(h1, 0);
  ASSERT_GE(quiet, 0);
  ASSERT_GE(loop, 0);
  EXPECT_EQ(t[quiet].ParentId, t[h1].Id);
  EXPECT_EQ(t[h1].ParentId, t[normal].Id);
  EXPECT_EQ(t[h1].NextId, t[normal].Id);
  // The self-reference has to be cut: Loop gets no parent, so a walk up its parents comes to an
  // end.
  EXPECT_EQ(t[loop].ParentId, -1);
  // Bold counts as stated although its value is off, because Quiet sets it itself to override
  // Heading1. The size is merely inherited, so it is not marked as the template's own.
  EXPECT_TRUE(RVHasProp(t[quiet].ValidTextProperties, rvfiBold));
  EXPECT_FALSE(RVHasProp(t[quiet].ValidTextProperties, rvfiSize));
  EXPECT_EQ(titlePara.StyleTemplateId, t[h1].Id);
}

// One package covers merged cells, a nested table, links in three forms, field results, breaks and
// properties. The Describe string proves the structure; what it cannot show, such as widths,
// colours and tabs, is checked item by item after it.
TEST(DocxReader, TablesFieldsBreaksAndProperties) {
  TDocx d;
  d.Rels = QByteArray("<Relationship Id=\"rL\" Type=\"") + kRel +
           "hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/>";
  // The third column's cell starts a vertical merge in the first row and the empty vMerge in the
  // second row continues it, giving down(1x2). The cell of the third row spans all columns and
  // holds a table followed by the empty paragraph that closes the cell.
  d.Body =
      "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders><w:top w:val=\"single\" w:sz=\"8\"/>"
      "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>"
      "<w:tr><w:trPr><w:tblHeader/></w:trPr>"
      "<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/><w:shd w:fill=\"FF0000\"/></w:tcPr>" + P("wide") + "</w:tc>"
      "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/><w:tcW w:w=\"1500\" w:type=\"dxa\"/></w:tcPr>" + P("down") +
      "</w:tc></w:tr>"
      "<w:tr><w:tc>" + P("a") + "</w:tc><w:tc>" + P("b") + "</w:tc><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr>"
      "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr>"
      "<w:tbl><w:tr><w:tc>" + P("in1") + "</w:tc><w:tc>" + P("in2") + "</w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr>"
      "</w:tbl>"
      // A complex HYPERLINK field, a hyperlink element with an anchor and a
      // tooltip, a PAGE field and a simple field, a bookmark.
      "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"here\"/><w:bookmarkStart w:id=\"1\" w:name=\"_GoBack\"/>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> HYPERLINK "
      "\"http://x.org/\" \\o \"Tip\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
      "<w:r><w:t>field link</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
      "<w:r><w:t xml:space=\"preserve\">, </w:t></w:r>"
      "<w:hyperlink r:id=\"rL\" w:anchor=\"part\" w:tooltip=\"Site\"><w:r><w:t>site</w:t></w:r></w:hyperlink>"
      "<w:hyperlink w:anchor=\"here\"><w:r><w:t xml:space=\"preserve\"> back</w:t></w:r></w:hyperlink>"
      "<w:r><w:t xml:space=\"preserve\"> p.</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>4</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/>"
      "</w:r><w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>/9</w:t></w:r></w:fldSimple></w:p>"
      // Paragraph and run properties; a page break inside a paragraph.
      "<w:p><w:pPr><w:keepLines/><w:outlineLvl w:val=\"2\"/><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" "
      "w:pos=\"1440\"/></w:tabs><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>Deep</w:t></w:r><w:r><w:tab/>"
      "<w:t>9</w:t></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">Shown </w:t></w:r><w:r><w:rPr><w:vanish/><w:u w:val=\"double\"/></w:rPr>"
      "<w:t>hidden</w:t></w:r><w:r><w:br/><w:t>line</w:t><w:br w:type=\"page\"/><w:t>next page</w:t></w:r></w:p>" +
      P("before", "<w:pageBreakBefore/>") + "<w:p><w:r><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r></w:p>";
  TReadDoc r = Docx(d);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // In the last table row the slash comes from that closing empty paragraph, and (3x1) belongs to
  // the outer cell. PAGE and NUMPAGES leave their stored results 4 and /9 as plain text. The
  // target and the anchor of the site link are joined with #. The hidden word is listed because
  // aSkipHidden is off.
  EXPECT_EQ(Describe(*r.Doc),
            QStringLiteral("{wide(2x1);down(1x2)|a;b|{in1;in2}/(3x1)}\n"
                           "[field link](http://x.org/), [site](https://example.com/#part)[ back](#here) p.4/9\n"
                           "H3 Deep\\t9\n"
                           "Shown hidden<br>line\nnext page\nbefore\n\u00FC"));
  auto* t = static_cast<TRVTableItemInfo*>(r.Doc->GetItem(0));
  // Red, FF0000 in the file, is kept as 0x0000FF.
  EXPECT_EQ(t->Cell(0, 0)->Color, TRVColor(0x0000FF));
  // 1500 twentieths of a point are 100 pixels. Positive widths are pixels and negative ones
  // percentages, so the table's 5000 fiftieths of a percent come out as -100 in the next check.
  EXPECT_EQ(t->Cell(0, 2)->BestWidth, 100);
  EXPECT_EQ(t->BestWidth, -100);
  EXPECT_EQ(t->HeadingRowCount, 1);
  EXPECT_GE(t->BorderWidth, 1);
  EXPECT_EQ(Checkpoints(*r.Doc), QStringList{QStringLiteral("here")});
  TRVStyle& st = r.Doc->Style();
  const TParaInfo& deep = st.ParaStyles[FindItem(*r.Doc, QStringLiteral("Deep"))->ParaNo];
  EXPECT_TRUE(deep.Options & rvpaoKeepLinesTogether);
  EXPECT_EQ(deep.Alignment, TRVAlignment::rvaCenter);
  // The next two checks index into Tabs, so the count is asserted. The position 1440 is one inch,
  // 96 pixels.
  ASSERT_EQ(deep.Tabs.size(), 1);
  EXPECT_EQ(deep.Tabs[0].Position, 96);
  EXPECT_EQ(deep.Tabs[0].Leader, QStringLiteral("."));
  const TFontInfo& hidden = st.TextStyles[FindItem(*r.Doc, QStringLiteral("hidden"))->StyleNo];
  EXPECT_TRUE(hidden.IsHidden());
  EXPECT_EQ(hidden.UnderlineType, TRVUnderlineType::rvutDouble);
  // A page break inside a paragraph splits it, and the text after the break starts a new paragraph
  // that carries the flag; pageBreakBefore sets the same flag from the paragraph's properties. The
  // text before the break must stay without it.
  EXPECT_TRUE(FindItem(*r.Doc, QStringLiteral("next page"))->PageBreakBefore());
  EXPECT_TRUE(FindItem(*r.Doc, QStringLiteral("before"))->PageBreakBefore());
  EXPECT_FALSE(FindItem(*r.Doc, QStringLiteral("line"))->PageBreakBefore());
  // The symbol code F0FC is read as U+00FC: the F000 offset of symbol fonts is taken off and the
  // font name is kept, so the character still means the same glyph.
  EXPECT_EQ(st.TextStyles[FindItem(*r.Doc, QStringLiteral("\u00FC"))->StyleNo].FontName, QStringLiteral("Wingdings"));
}

// Tables nested 40 deep: the outer levels stay tables, the deeper ones are
// read as paragraphs, with a note and no text lost.
TEST(DocxReader, TablesNestedTooDeeplyAreReadAsParagraphs) {
  TDocx d;
  // Every level opens a table and writes its own text; the x after the number keeps the search for
  // L1x from matching L10x, as FindItem looks for contained text.
  for (int k = 1; k <= 40; ++k) d.Body += "<w:tbl><w:tr><w:tc>" + P("L" + QByteArray::number(k) + "x");
  for (int k = 1; k <= 40; ++k) d.Body += "</w:tc></w:tr></w:tbl>" + P("after");
  TReadDoc r = Docx(d);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // The exact limit is left to the reader: a depth from 16 to 32 passes.
  EXPECT_GE(TableDepth(*r.Doc), 16);
  EXPECT_LE(TableDepth(*r.Doc), 32);
  for (int k = 1; k <= 40; ++k) EXPECT_TRUE(FindItem(*r.Doc, QStringLiteral("L%1x").arg(k))) << k;
  EXPECT_TRUE(r.Warnings.join(' ').contains(QStringLiteral("nested too deeply"))) << r.Warnings.join('|').toStdString();
}

// Header and footer kinds come out as numbers: 0 is the default header, 3 the first-page footer
// and 4 the even-page header. The facing-pages and mirror flags come from the settings part, the
// title page flag from the section.
TEST(DocxReader, HeadersFootersNotesAndPageSetup) {
  TDocx d;
  d.Settings = "<w:evenAndOddHeaders/><w:mirrorMargins/>";
  d.Rels = QByteArray("<Relationship Id=\"h1\" Type=\"") + kRel + "header\" Target=\"header1.xml\"/>" +
           "<Relationship Id=\"h2\" Type=\"" + kRel + "header\" Target=\"header2.xml\"/>" +
           "<Relationship Id=\"f1\" Type=\"" + kRel + "footer\" Target=\"footer1.xml\"/>" +
           "<Relationship Id=\"n1\" Type=\"" + kRel + "footnotes\" Target=\"footnotes.xml\"/>" +
           "<Relationship Id=\"n2\" Type=\"" + kRel + "endnotes\" Target=\"endnotes.xml\"/>";
  // Footnote 0 is the separator line, marked by its type, and is not a note of the text. The
  // reference marks inside the notes are not part of their text either, so the first one reads
  // just A note.
  d.Parts << qMakePair(QStringLiteral("word/header1.xml"), HeaderPart("hdr", "Odd"))
          << qMakePair(QStringLiteral("word/header2.xml"), HeaderPart("hdr", "Even"))
          << qMakePair(QStringLiteral("word/footer1.xml"), HeaderPart("ftr", "First foot"))
          << qMakePair(QStringLiteral("word/footnotes.xml"),
                       QByteArray("<?xml version=\"1.0\"?><w:footnotes ") + kNs +
                           "><w:footnote w:type=\"separator\" w:id=\"0\"><w:p><w:r><w:separator/></w:r></w:p>"
                           "</w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t "
                           "xml:space=\"preserve\"> A note.</w:t></w:r></w:p></w:footnote></w:footnotes>")
          << qMakePair(QStringLiteral("word/endnotes.xml"),
                       QByteArray("<?xml version=\"1.0\"?><w:endnotes ") + kNs +
                           "><w:endnote w:id=\"1\"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t>An end.</w:t></w:r></w:p>"
                           "</w:endnote></w:endnotes>");
  d.Body = "<w:p><w:r><w:t>Text</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:t xml:space=\"preserve\">"
           " and</w:t></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
           "</w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/><w:headerReference w:type=\"even\" "
           "r:id=\"h2\"/><w:footerReference w:type=\"first\" r:id=\"f1\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
           "<w:pgMar w:top=\"1440\" w:right=\"720\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"708\" "
           "w:footer=\"708\"/><w:titlePg/></w:sectPr>";
  TReadDoc r = Docx(d);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // A note referred to twice is read once.
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("Text^{A note.} and^{An end.}"));
  EXPECT_EQ(HeadersFooters(*r.Doc), QStringLiteral("0: Odd\n3: First foot\n4: Even"));
  const TRVDocParameters& p = r.Doc->DocParameters;
  EXPECT_TRUE(p.TitlePage && p.FacingPages && p.MirrorMargins);
  // Page sizes are rounded: 11906 / 15 = 793.7 gives 794. The margins 1800 and 720 divide evenly
  // into 120 and 48.
  EXPECT_EQ(p.PageWidth, 794);
  EXPECT_EQ(p.LeftMargin, 120);
  EXPECT_EQ(p.RightMargin, 48);
  EXPECT_EQ(r.Doc->GetNotes()[1]->StyleNo, rvsEndnote);
  // The program's default leaves notes out.
  TRVReaderSettings s = OfficeSettings();
  s.RTFIgnoreNotes = true;
  EXPECT_EQ(Describe(*Docx(d, s).Doc), QStringLiteral("Text and"));
  // Through the editor calls, from a file and from bytes.
  xqvtest::TempDir tmp;
  const QString file = tmp.file(QStringLiteral("in.docx"));
  xqvtest::writeFile(file, d.Build());
  TRVDocumentData doc;
  TRVEditor ed(doc);
  ASSERT_TRUE(InsertDocXFromFileEd(ed, file, OfficeSettings()));
  EXPECT_EQ(HeadersFooters(doc), QStringLiteral("0: Odd\n3: First foot\n4: Even"));
  ASSERT_TRUE(InsertDocXFromStreamEd(ed, d.Build(), OfficeSettings()));
  EXPECT_EQ(doc.GetNotes().size(), 4u);
  QString error;
  EXPECT_FALSE(InsertDocXFromStreamEd(ed, d.Build(), TRVReaderSettings(), &error));   // no package reader
  EXPECT_FALSE(error.isEmpty());
}

// Each of five drawings uses another kind of target; only the first yields data, yet every one
// must become a picture.
TEST(DocxReader, PicturesInsideAndOutsideThePackage) {
  const QByteArray png = xqvtest::readFile(kData + QStringLiteral("/red.png"));
  // Sizes in the file count 9525 units to a pixel: 76200 x 57150 is 8 x 6, and 952500 x 476250 is
  // 100 x 50.
  auto drawing = [](const char* aId, int aCx, int aCy) -> QByteArray {
    return QByteArray("<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"") + QByteArray::number(aCx) + "\" cy=\"" +
           QByteArray::number(aCy) +
           "\"/><wp:docPr id=\"1\" name=\"p\" descr=\"Red\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
           "<a:blip r:embed=\"" + aId + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
           "</w:drawing></w:r></w:p>";
  };
  TDocx d;
  auto rel = [](const char* aId, const char* aTarget, bool aExternal = false) -> QByteArray {
    return QByteArray("<Relationship Id=\"") + aId + "\" Type=\"" + kRel + "image\" Target=\"" + aTarget + "\"" +
           (aExternal ? " TargetMode=\"External\"" : "") + "/>";
  };
  // i2 climbs above the package root, i3 is an absolute name without a part of that name, i4 is
  // external and i5 is a metafile, for which OfficeSettings sets no converter.
  d.Rels = rel("i1", "media/red.png") + rel("i2", "../../x") + rel("i3", "/etc/passwd") +
           rel("i4", "https://example.com/a.png", true) + rel("i5", "media/chart.emf");
  // The length 14 is passed because the data holds zero bytes; without it the array would end at
  // the first one.
  d.Parts << qMakePair(QStringLiteral("word/media/red.png"), png)
          << qMakePair(QStringLiteral("word/media/chart.emf"), QByteArray("\x01\0\0\0not really", 14));
  d.Body = drawing("i1", 76200, 57150) + drawing("i2", 9525, 9525) + drawing("i3", 9525, 9525) +
           drawing("i4", 9525, 9525) + drawing("i5", 952500, 476250);
  TReadDoc r = Docx(d);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  std::vector<TRVGraphicItemInfo*> pics;
  r.Doc->IterateForward([&](TCustomRVData& data, int i) {
    if (data.GetItemStyle(i) == rvsPicture) pics.push_back(static_cast<TRVGraphicItemInfo*>(data.GetItem(i)));
    return true;
  });
  ASSERT_EQ(pics.size(), 5u);
  EXPECT_EQ(pics[0]->GraphicData, png);
  EXPECT_EQ(pics[0]->Alt, QStringLiteral("Red"));
  EXPECT_EQ(PictureSizes(*r.Doc).first(), QStringLiteral("8x6"));
  // Targets that leave the package, are not in it or are external are
  // never read: named pictures without data.
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(pics[size_t(i)]->GraphicData.isEmpty()) << i;
  // A picture without data is named by its target as written, except for the metafile: it is in
  // the package and is named by its full part name.
  EXPECT_EQ(pics[1]->ItemText, QStringLiteral("../../x"));
  EXPECT_EQ(pics[2]->ItemText, QStringLiteral("/etc/passwd"));
  EXPECT_EQ(pics[3]->ItemText, QStringLiteral("https://example.com/a.png"));
  EXPECT_EQ(pics[4]->ItemText, QStringLiteral("word/media/chart.emf"));
  const QString warnings = r.Warnings.join(QLatin1Char('\n'));
  EXPECT_TRUE(warnings.contains(QLatin1String("outside the package"))) << warnings.toStdString();
  EXPECT_TRUE(warnings.contains(QLatin1String("not in the package")));
  EXPECT_TRUE(warnings.contains(QLatin1String("metafile")));
}

TEST(DocxReader, HostilePackages) {
  // Each is an error (nothing inserted, the style sheet as it was) or a warning.
  struct Case {
    const char* Name;
    QByteArray Package;
    bool Error;
    QString Message;   // part of the error or of a warning
  };
  TDocx ok;
  ok.Body = P("fine", {}, "<w:b/>");
  TDocx noStyles = ok;
  noStyles.HasStyles = false;
  TDocx dtd;
  // The document type has to stand before the root element, so this case gives the whole part
  // instead of a body. P leaves &x; unescaped, which makes it a real entity reference.
  dtd.DocumentXml = QByteArray("<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY x \"boom\">]><w:document ") +
                    kNs + "><w:body>" + P("&x;") + "</w:body></w:document>";
  TDocx big;
  // 3 MiB of text is three times the MaxInputBytes set below, and one repeated letter deflates to
  // a small fraction of that, so it is the size of the unpacked part that breaks the bound.
  big.Body = P(QByteArray(3 * 1024 * 1024, 'a'));
  // Packed by hand because Build always writes a document part.
  QList<QPair<QString, QByteArray>> noDocument = {{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                                  {QStringLiteral("word/styles.xml"), "<w:styles/>"}};
  TDocx deep;
  QByteArray nest;
  // 600 elements inside one another, all closed properly, so that depth alone is the reason for
  // the error.
  for (int i = 0; i < 300; ++i) nest += "<w:sdt><w:sdtContent>";
  for (int i = 0; i < 300; ++i) nest += "</w:sdtContent></w:sdt>";
  deep.Body = nest;
  const Case cases[] = {
      {"no zip", "PK not really a zip", true, QStringLiteral("zip")},
      {"no document part", Zip(noDocument), true, QStringLiteral("document.xml")},
      {"a document part that inflates beyond the bound", big.Build(), true, QStringLiteral("larger")},
      {"a DTD declaring entities", dtd.Build(), true, QStringLiteral("DTD")},
      {"elements nested too deeply", deep.Build(), true, QStringLiteral("deeper")},
      {"no styles part", noStyles.Build(), false, QStringLiteral("no styles")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVDocumentData doc;
    // This text and the two style counts below are the measure for a failed read, which must leave
    // them unchanged. Read would start from an empty document, so the reader is used directly
    // here.
    doc.AddNL(QStringLiteral("Existing"), 0, 0);
    const int textStyles = doc.Style().TextStyles.Count();
    const int templates = doc.Style().StyleTemplates.Count();
    TRVEditor ed(doc);
    TRVReaderSettings s = OfficeSettings();
    s.MaxInputBytes = 1024 * 1024;
    TRVReader reader(TRVReaderFormat::rvrfDocX, s);
    QString error;
    const bool read = reader.InsertAtCaret(ed, c.Package, &error);
    if (c.Error) {
      EXPECT_FALSE(read);
      EXPECT_TRUE(error.contains(c.Message)) << error.toStdString();
      EXPECT_EQ(doc.GetPlainText().trimmed(), QStringLiteral("Existing"));
      EXPECT_EQ(doc.Style().TextStyles.Count(), textStyles);
      EXPECT_EQ(doc.Style().StyleTemplates.Count(), templates);
    } else {
      EXPECT_TRUE(read) << error.toStdString();
      EXPECT_TRUE(reader.Warnings().join(QLatin1Char(' ')).contains(c.Message));
      EXPECT_TRUE(doc.GetPlainText().contains(QLatin1String("fine")));
    }
  }
  // The committed LibreOffice package of the zip reader's tests reads.
  TReadDoc lo = Read(TRVReaderFormat::rvrfDocX,
                     xqvtest::readFile(QStringLiteral(XQV_TEST_DATA_DIR "/../../../client/writers/zip/libreoffice-sample.docx")),
                     OfficeSettings());
  EXPECT_TRUE(lo.Ok) << lo.Error.toStdString();
  EXPECT_FALSE(lo.Doc->GetPlainText().trimmed().isEmpty());
}

namespace {

// A metafile handler that draws every metafile it takes as the red picture,
// and records what it was given.
struct TMetafiles {
  // Collects the bytes of each call in order and is never emptied, so a second read with the same
  // object adds to it.
  QList<QByteArray> Given;
  bool Draw = true;
  TRVReaderSettings Settings() {
    TRVReaderSettings s = OfficeSettings();
    // The handler keeps a pointer to this object, so the object must outlive the settings and a
    // reader using them. Draw is looked up at each call, so changing it also affects settings made
    // earlier.
    s.OnConvertMetafile = [this](const QByteArray& aMetafile, QByteArray& aPicture) {
      Given << aMetafile;
      if (Draw) aPicture = xqvtest::readFile(kData + QStringLiteral("/red.png"));
      return Draw;
    };
    return s;
  }
};

// The pointers belong to the document: they end with it and must be fetched again after another
// read.
std::vector<TRVGraphicItemInfo*> Pictures(TCustomRVData& aData) {
  std::vector<TRVGraphicItemInfo*> pics;
  aData.IterateForward([&](TCustomRVData& d, int i) {
    if (d.GetItemStyle(i) == rvsPicture) pics.push_back(static_cast<TRVGraphicItemInfo*>(d.GetItem(i)));
    return true;
  });
  return pics;
}

// A bare run without a paragraph around it, so several drawings can share one paragraph.
QByteArray Drawing(const char* aId, int aCx, int aCy) {
  return QByteArray("<w:r><w:drawing><wp:inline><wp:extent cx=\"") + QByteArray::number(aCx) + "\" cy=\"" +
         QByteArray::number(aCy) +
         "\"/><wp:docPr id=\"1\" name=\"p\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" +
         aId + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

QByteArray ImageRel(const char* aId, const char* aTarget) {
  return QByteArray("<Relationship Id=\"") + aId + "\" Type=\"" + kRel + "image\" Target=\"" + aTarget + "\"/>";
}

// Looks at the top level only; a table inside a cell is not found. Answers null when there is
// none.
TRVTableItemInfo* FirstTable(TCustomRVData& aData) {
  for (int i = 0; i < aData.ItemCount(); ++i)
    if (aData.GetItemStyle(i) == rvsTable) return static_cast<TRVTableItemInfo*>(aData.GetItem(i));
  return nullptr;
}

}  // namespace

TEST(DocxReader, MetafilesAreDrawnByTheHandler) {
  // An enhanced metafile, a placeable one and one without its header.
  TDocx d;
  d.Rels = ImageRel("e", "media/a.emf") + ImageRel("p", "media/b.wmf") + ImageRel("w", "media/c.wmf");
  d.Parts << qMakePair(QStringLiteral("word/media/a.emf"), xqvtest::RedRectangleEmf())
          << qMakePair(QStringLiteral("word/media/b.wmf"), xqvtest::RedRectangleWmf())
          << qMakePair(QStringLiteral("word/media/c.wmf"), xqvtest::RedRectangleWmf(false));
  d.Body = "<w:p>" + Drawing("e", 952500, 476250) + Drawing("p", 952500, 476250) + Drawing("w", 952500, 476250) +
           "</w:p>";
  TMetafiles m;
  TReadDoc r = Docx(d, m.Settings());
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  const QByteArray png = xqvtest::readFile(kData + QStringLiteral("/red.png"));
  std::vector<TRVGraphicItemInfo*> pics = Pictures(*r.Doc);
  ASSERT_EQ(pics.size(), 3u);
  for (TRVGraphicItemInfo* p : pics) {
    EXPECT_EQ(p->GraphicData, png);
    EXPECT_EQ(p->GraphicFormat, QStringLiteral("png"));
  }
  // The size comes from the drawing and not from the picture the handler gave: 952500 / 9525 = 100
  // and 476250 / 9525 = 50.
  EXPECT_EQ(PictureSizes(*r.Doc), QStringList({"100x50", "100x50", "100x50"}));
  ASSERT_EQ(m.Given.size(), 3);
  EXPECT_EQ(m.Given[0], xqvtest::RedRectangleEmf());
  EXPECT_EQ(m.Given[1], xqvtest::RedRectangleWmf());
  // The bare metafile gets the placeable header of its window at the
  // display size: the same bytes as the hand-made placeable one.
  EXPECT_EQ(m.Given[2], xqvtest::RedRectangleWmf());
  EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join(QLatin1Char('\n')).toStdString();

  // Refused: named pictures without data, and one note.
  m.Draw = false;
  // The assignment frees the first document, and with it the items pics points to, so pics is
  // filled again at once.
  r = Docx(d, m.Settings());
  pics = Pictures(*r.Doc);
  ASSERT_EQ(pics.size(), 3u);
  EXPECT_TRUE(pics[0]->GraphicData.isEmpty());
  EXPECT_EQ(pics[2]->ItemText, QStringLiteral("word/media/c.wmf"));
  EXPECT_EQ(r.Warnings.filter(QStringLiteral("metafile")).size(), 1) << r.Warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(DocxReader, TextBoxesFollowTheParagraphTheyAreAnchoredIn) {
  const QByteArray box = "<w:txbxContent>" + P("Box one") + P("Box two") + "</w:txbxContent>";
  TDocx d;
  d.Body =
      // DrawingML with its VML fallback: the text is read once.
      "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:r><mc:AlternateContent><mc:Choice "
      "Requires=\"wps\"><w:drawing><wp:anchor><wp:extent cx=\"9525\" cy=\"9525\"/><a:graphic><a:graphicData>"
      "<wps:wsp><wps:txbx>" + box + "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"
      "</mc:Choice><mc:Fallback><w:pict><v:rect><v:textbox>" + box + "</v:textbox></v:rect></w:pict></mc:Fallback>"
      "</mc:AlternateContent></w:r><w:r><w:t>after</w:t></w:r></w:p>" +
      P("Next") +
      // VML only, in a table cell; WordArt text; a shape without text.
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t></w:r><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" +
      P("Cell box") + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:pict><v:shape><v:textpath string=\"Art\"/></v:shape></w:pict></w:r>"
      "<w:r><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:spPr/></wps:wsp></a:graphicData>"
      "</a:graphic></wp:anchor></w:drawing></w:r></w:p>";
  TReadDoc r = Docx(d);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // The box text waits until its anchor paragraph is finished, so Before and after stay together,
  // and a box in a cell stays in that cell. The blank line is the paragraph that anchors the
  // WordArt, which has no text of its own.
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("Before after\nBox one\nBox two\nNext\n{Cell/Cell box}\n\nArt"));
  EXPECT_EQ(r.Warnings.filter(QStringLiteral("neither a picture nor text")).size(), 1);
}

TEST(DocxReader, RowsOffTheGridEdgeKeepTheirColumns) {
  TDocx d;
  d.Body =
      "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>"
      "<w:tr><w:tc>" + P("a") + "</w:tc><w:tc>" + P("b") + "</w:tc><w:tc>" + P("c") + "</w:tc></w:tr>"
      "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:wBefore w:w=\"1500\" w:type=\"dxa\"/></w:trPr><w:tc>" + P("e") +
      "</w:tc><w:tc>" + P("f") + "</w:tc></w:tr>"
      "<w:tr><w:trPr><w:gridAfter w:val=\"2\"/></w:trPr><w:tc>" + P("g") + "</w:tc></w:tr></w:tbl>";
  TReadDoc r = Docx(d);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // The column skipped by gridBefore becomes an empty first cell, so e and f stay under b and c.
  // The two columns skipped by gridAfter become one empty cell spanning both, written (2x1).
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("{a;b;c|;e;f|g;(2x1)}"));
  TRVTableItemInfo* t = FirstTable(*r.Doc);
  ASSERT_NE(t, nullptr);
  // The filler cells show no borders, and wBefore gives the first its width: 1500 / 15 = 100. The
  // extra brackets keep the commas of the braces from splitting the macro's arguments.
  EXPECT_EQ(t->Cell(1, 0)->VisibleBorders, (TRVBooleanRect{false, false, false, false}));
  EXPECT_EQ(t->Cell(1, 0)->BestWidth, 100);
  EXPECT_EQ(t->Cell(1, 1)->VisibleBorders, TRVBooleanRect());
  EXPECT_EQ(t->Cell(2, 1)->VisibleBorders, (TRVBooleanRect{false, false, false, false}));
}

TEST(DocxReader, TableStylesFormatTheCellsTheyCover) {
  TDocx d;
  // Appended, so Normal stays. Banded takes the italic and the horizontal band from Base and adds
  // its own row, column and vertical band formats.
  d.Styles +=
      "<w:style w:type=\"table\" w:styleId=\"Base\"><w:name w:val=\"Base\"/><w:tblPr><w:tblStyleRowBandSize "
      "w:val=\"1\"/></w:tblPr><w:rPr><w:i/></w:rPr>"
      "<w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"D9E2F3\"/></w:tcPr></w:tblStylePr>"
      "</w:style>"
      "<w:style w:type=\"table\" w:styleId=\"Banded\"><w:name w:val=\"Banded\"/><w:basedOn w:val=\"Base\"/>"
      "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/><w:color w:val=\"FFFFFF\"/></w:rPr><w:tcPr><w:shd "
      "w:val=\"clear\" w:fill=\"4472C4\"/></w:tcPr></w:tblStylePr>"
      "<w:tblStylePr w:type=\"lastRow\"><w:tcPr><w:shd w:fill=\"00FF00\"/></w:tcPr></w:tblStylePr>"
      "<w:tblStylePr w:type=\"firstCol\"><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:tcPr><w:shd w:fill=\"FFFF00\"/>"
      "</w:tcPr></w:tblStylePr>"
      "<w:tblStylePr w:type=\"band1Vert\"><w:tcPr><w:shd w:fill=\"FF00FF\"/></w:tcPr></w:tblStylePr>"
      "</w:style>";
  auto row = [](const QByteArray& a, const QByteArray& b, const QByteArray& aTcPr = {}) -> QByteArray {
    return "<w:tr><w:tc>" + P(a) + "</w:tc><w:tc>" + aTcPr + P(b) + "</w:tc></w:tr>";
  };
  // Both tables hold the same five rows, so FindItem below finds the cells of the first table.
  // Only the cell named own has a shading of its own.
  auto table = [&](const QByteArray& aLook) -> QByteArray {
    return "<w:tbl><w:tblPr><w:tblStyle w:val=\"Banded\"/>" + aLook + "</w:tblPr>" + row("h1", "h2") +
           row("r1", "r1b") + row("r2", "r2b") + row("r3", "own", "<w:tcPr><w:shd w:fill=\"FF0000\"/></w:tcPr>") +
           row("t1", "t2") + "</w:tbl><w:p/>";
  };
  // Header row, first column, banded rows and the last row on; then the
  // older bit mask: header row and banded columns only.
  d.Body = table("<w:tblLook w:firstRow=\"1\" w:lastRow=\"1\" w:firstColumn=\"1\" w:noHBand=\"0\" w:noVBand=\"1\"/>") +
           table("<w:tblLook w:val=\"0220\"/>");
  TReadDoc r = Docx(d);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  std::vector<TRVTableItemInfo*> tables;
  for (int i = 0; i < r.Doc->ItemCount(); ++i)
    if (r.Doc->GetItemStyle(i) == rvsTable) tables.push_back(static_cast<TRVTableItemInfo*>(r.Doc->GetItem(i)));
  ASSERT_EQ(tables.size(), 2u);
  // Padded to six digits, so red reads 0000ff; a cell without a colour reads as a hyphen.
  auto colours = [](TRVTableItemInfo* t) {
    QStringList out;
    for (int rr = 0; rr < t->RowCount(); ++rr) {
      QStringList cells;
      for (int c = 0; c < t->ColCount(); ++c)
        cells << (t->Cell(rr, c)->Color == clNone ? QStringLiteral("-")
                                                  : QStringLiteral("%1").arg(t->Cell(rr, c)->Color, 6, 16, QLatin1Char('0')));
      out << cells.join(QLatin1Char(' '));
    }
    return out;
  };
  // Colours as the layer keeps them (blue, green, red). The header row wins
  // over the first column; a cell's own shading over its style's.
  EXPECT_EQ(colours(tables[0]), QStringList({"c47244 c47244", "00ffff f3e2d9", "00ffff -", "00ffff 0000ff",
                                              "00ff00 00ff00"}));
  // Here the first column is shaded as the first vertical band, and the last row gets no format of
  // its own.
  EXPECT_EQ(colours(tables[1]), QStringList({"c47244 c47244", "ff00ff -", "ff00ff -", "ff00ff 0000ff",
                                              "ff00ff -"}));
  TRVStyle& st = r.Doc->Style();
  const TFontInfo& head = st.TextStyles[FindItem(*r.Doc, QStringLiteral("h2"))->StyleNo];
  EXPECT_TRUE(head.Style & fsBold);
  EXPECT_TRUE(head.Style & fsItalic);   // the base style's whole-table run properties
  EXPECT_EQ(head.Color, TRVColor(0xFFFFFF));
  EXPECT_FALSE(st.TextStyles[FindItem(*r.Doc, QStringLiteral("r1b"))->StyleNo].Style & fsBold);
  EXPECT_EQ(st.ParaStyles[FindItem(*r.Doc, QStringLiteral("r2"))->ParaNo].Alignment, TRVAlignment::rvaRight);
  EXPECT_NE(st.ParaStyles[FindItem(*r.Doc, QStringLiteral("r2b"))->ParaNo].Alignment, TRVAlignment::rvaRight);
}

TEST(DocxReader, EverySectionsHeadersAreReadAndTheFirstOfEachKindStands) {
  TDocx d;
  auto rel = [](const char* anId, const char* aType, const char* aTarget) -> QByteArray {
    return QByteArray("<Relationship Id=\"") + anId + "\" Type=\"" + kRel + aType + "\" Target=\"" + aTarget + "\"/>";
  };
  d.Rels = rel("h1", "header", "header1.xml") + rel("h2", "header", "header2.xml") +
           rel("h3", "header", "header3.xml") + rel("f1", "footer", "footer1.xml");
  d.Parts << qMakePair(QStringLiteral("word/header1.xml"), HeaderPart("hdr", "Part one"))
          << qMakePair(QStringLiteral("word/header2.xml"), HeaderPart("hdr", "Appendix"))
          << qMakePair(QStringLiteral("word/header3.xml"), HeaderPart("hdr", "Part one"))
          << qMakePair(QStringLiteral("word/footer1.xml"), HeaderPart("ftr", "Page"));
  auto sect = [](const QByteArray& aRefs) -> QByteArray { return "<w:sectPr>" + aRefs + "</w:sectPr>"; };
  const QByteArray h1 = "<w:headerReference w:type=\"default\" r:id=\"h1\"/>",
                   f1 = "<w:footerReference w:type=\"default\" r:id=\"f1\"/>";
  // Section 2 shares the footer and has a header of its own; section 3's
  // header is another part that says the same as the first, and its
  // first-page header is the first of its kind.
  d.Body = P("One", sect(h1 + f1)) + P("Two", sect("<w:headerReference w:type=\"default\" r:id=\"h2\"/>" + f1)) +
           "<w:sdt><w:sdtContent>" + P("Three") + "</w:sdtContent></w:sdt>" +
           sect("<w:headerReference w:type=\"default\" r:id=\"h3\"/><w:headerReference w:type=\"first\" r:id=\"h2\"/>");
  TReadDoc r = Docx(d);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("One\nTwo\nThree"));
  // Appendix is there although section 2's header was not kept: section 3 names the same part as
  // its first-page header, kind 2, which no earlier section had.
  EXPECT_EQ(HeadersFooters(*r.Doc), QStringLiteral("0: Part one\n1: Page\n2: Appendix"));
  // Exactly one warning: the shared footer and the third header, whose text equals the first, lose
  // nothing and are passed over in silence.
  EXPECT_EQ(r.Warnings, QStringList{"The header of section 2 (\"Appendix\") was not kept: the document keeps the first "
                                    "section's headers and footers."});
}

TEST(DocxReader, EquationsAsLinearText) {
  auto r = [](const char* aText) -> QByteArray { return QByteArray("<m:r><m:t>") + aText + "</m:t></m:r>"; };
  TDocx d;
  d.Body = "<w:p><w:r><w:t xml:space=\"preserve\">So </w:t></w:r><m:oMathPara><m:oMath>"
           "<m:sSup><m:sSupPr/><m:e>" + r("x") + "</m:e><m:sup>" + r("2") + "</m:sup></m:sSup>" + r("=") +
           "<m:nary><m:naryPr><m:chr m:val=\"\u2211\"/></m:naryPr><m:sub>" + r("k") + "</m:sub><m:sup/><m:e>"
           "<m:f><m:num>" + r("a") + "</m:num><m:den><m:sSub><m:e>" + r("b") + "</m:e><m:sub>" + r("k") +
           "</m:sub></m:sSub></m:den></m:f></m:e></m:nary>"
           "<m:d><m:dPr><m:begChr m:val=\"[\"/><m:sepChr m:val=\";\"/></m:dPr><m:e>" + r("u") + "</m:e><m:e>" +
           r("v") + "</m:e></m:d><m:rad><m:radPr><m:degHide/></m:radPr><m:deg/><m:e>" + r("y") + "</m:e></m:rad>"
           "</m:oMath><m:oMath>" + r("z") + "</m:oMath></m:oMathPara></w:p>";
  TReadDoc doc = Docx(d);
  ASSERT_TRUE(doc.Ok) << doc.Error.toStdString();
  // The closing bracket is the default round one, as only the opening and separating characters
  // are given. The empty upper limit and the hidden root degree add nothing, and the second
  // equation of the paragraph starts after a line break.
  EXPECT_EQ(Describe(*doc.Doc), QStringLiteral("So x2=\u2211ka/bk[u;v)\u221Ay<br>z"));
  TRVStyle& st = doc.Doc->Style();
  // A text that is not found also answers rvsssNormal, so the check of x relies on the comparison
  // above having shown that the text is there.
  auto script = [&](const QString& aText) {
    TCustomRVItemInfo* it = FindItem(*doc.Doc, aText);
    return it ? st.TextStyles[it->StyleNo].SubSuperScriptType : TRVSubSuperScriptType::rvsssNormal;
  };
  EXPECT_EQ(script(QStringLiteral("2")), TRVSubSuperScriptType::rvsssSuperScript);
  EXPECT_EQ(script(QStringLiteral("k")), TRVSubSuperScriptType::rvsssSubscript);
  EXPECT_EQ(script(QStringLiteral("x")), TRVSubSuperScriptType::rvsssNormal);
}
