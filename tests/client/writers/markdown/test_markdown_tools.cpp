// The Markdown of a document with every feature, read by the tools its users
// trust: cmark-gfm (tables and footnotes) and cmark (no extensions: tables
// as HTML), their trees checked with XPath through xmllint, and pandoc's
// GitHub reader, whose JSON must hold the same headings, list items and
// table cells.
#include "MdFixtures.h"

#include "HtmlFixtures.h"
#include "XqvTestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace mdtest;

namespace {

// One document with headings, emphasis, a link, a picture, a footnote, nested and numbered lists,
// a quote and a table. The styles are made first because the items refer to them by index. The
// three tests read the same content, so a change here has to be followed in their expected texts.
struct Doc {
  TRVDocumentData d;
  Doc() {
    TRVStyle& st = d.Style();
    const int bold = AddText(st, [](TFontInfo& f) { f.Style = fsBold; });
    const int italic = AddText(st, [](TFontInfo& f) { f.Style = fsItalic; });
    const int link = AddText(st, [](TFontInfo& f) { f.Jump = true; });
    const int h1 = AddPara(st, [](TParaInfo& p) { p.OutlineLevel = 1; });
    const int h2 = AddPara(st, [](TParaInfo& p) { p.OutlineLevel = 2; });
    // The paragraph style itself is plain. What makes it a block quote is the template named
    // "Quote", which the next line ties to it.
    const int quote = AddPara(st, [](TParaInfo&) {});
    st.ParaStyles[quote].StyleTemplateId = AddTemplate(st, QStringLiteral("Quote"));
    // One flag per list level: false makes a bullet, true a number. The bullet list needs two
    // levels because "two" is nested below "one".
    const int bullets = AddList(st, {false, false});
    const int numbers = AddList(st, {true});
    d.AddNL(QStringLiteral("Guide"), 0, h1);
    // The third argument is the paragraph style, and -1 continues the paragraph begun before. The
    // pieces from here to the note therefore form one paragraph with several text styles.
    d.AddNL(QStringLiteral("Intro with "), 0, 0);
    d.AddNL(QStringLiteral("bold"), bold, -1);
    d.AddNL(QStringLiteral(" and "), 0, -1);
    d.AddNL(QStringLiteral("italic"), italic, -1);
    d.AddNL(QStringLiteral(" words, "), 0, -1);
    // The blank in the target is there on purpose: the saved link has to read topic%202.html.
    d.AddNL(QStringLiteral("the topic"), link, -1, QStringLiteral("topic 2.html"));
    d.AddNL(QStringLiteral(", a picture "), 0, -1);
    TRVGraphicItemInfo* g = d.AddPicture(QStringLiteral("lib1"));
    g->GraphicData = htmltest::PngData(4, 3, Qt::red);
    g->GraphicFormat = QStringLiteral("png");
    g->Alt = QStringLiteral("Logo");
    d.AddNL(QStringLiteral(" and a note"), 0, -1);
    auto note = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
    note->Document().AddNL(QStringLiteral("Note text"), 0, 0);
    // The note must stay in the intro paragraph, so it gets -1 before the pointer is moved into
    // the document.
    note->ParaNo = -1;
    d.AddItem({}, std::move(note));
    d.AddNL(QStringLiteral("Details"), 0, h2);
    // The second argument is the level. The marker starts the paragraph, and the text after it
    // continues it with -1.
    d.AddListMarker(bullets, 0, 1, 0);
    d.AddNL(QStringLiteral("one"), 0, -1);
    d.AddListMarker(bullets, 1, 1, 0);
    d.AddNL(QStringLiteral("two"), 0, -1);
    for (const char* text : {"first", "second"}) {
      d.AddListMarker(numbers, 0, 1, 0);
      d.AddNL(QString::fromLatin1(text), 0, -1);
    }
    d.AddNL(QStringLiteral("Quoted words"), 0, quote);
    auto table = std::make_unique<TRVTableItemInfo>(2, 2);
    const char* cells[] = {"Name", "Value", "alpha", "1"};
    // k runs through the cells row by row: k = 2 gives row 1, column 0, which is "alpha". The
    // first row, "Name" and "Value", is read back as the table's header.
    for (int k = 0; k < 4; ++k) {
      TRVTableCellData* cell = table->Cell(k / 2, k % 2);
      cell->Clear();
      cell->AddNL(QString::fromLatin1(cells[k]), 0, 0);
    }
    d.AddItem({}, std::move(table));
    d.AddNL(QStringLiteral("Last paragraph"), 0, 0);
    // Comes after the note and the table have been added, since it concerns the documents nested
    // in them.
    d.BindNested();
    // The program's editor set-up.
    d.MarkdownProperties.SaveOptions = rvmdsoCompact | rvmdsoListInBlockQuote | rvmdsoOverrideImages;
    d.MarkdownProperties.LineWidth = 0;
  }
};

// A failing tool is reported with its error text, but the test goes on with whatever output there
// was, so the expectations after it may fail as well.
QByteArray RunTool(const QString& aTool, const QStringList& aArgs, const QByteArray& aInput) {
  const auto r = xqvtest::runProcess(aTool, aArgs, aInput);
  EXPECT_EQ(r.exitCode, 0) << aTool.toStdString() << ": " << r.err.toStdString();
  return r.out;
}

// The value of an XPath expression over a CommonMark XML tree (its
// namespace taken off, so that the paths stay plain).
std::string XPath(const QByteArray& aXml, const char* aExpr, bool aHtml = false) {
  QByteArray xml = aXml;
  // In XPath 1.0 a name without a prefix matches only elements in no namespace, so with the
  // default namespace left in, a path like /document/heading would find nothing.
  xml.replace(" xmlns=\"http://commonmark.org/xml/1.0\"", "");
  QStringList args{QStringLiteral("--xpath"), QString::fromLatin1(aExpr)};
  // The HTML output need not be well-formed XML, so xmllint has to read it with its HTML parser.
  if (aHtml) args.prepend(QStringLiteral("--html"));
  const auto r = xqvtest::runProcess(QStringLiteral("xmllint"), args + QStringList{QStringLiteral("-")}, xml);
  // xmllint ends its output with a line break, which has to go before the comparison. A path that
  // matches no node gives an empty string, so a missing element shows up as a failed comparison.
  return QString::fromUtf8(r.out).trimmed().toStdString();
}

// The texts of pandoc's JSON: headings as "H<level> text", list items as
// "I<depth> text", table cells as "C text".
void Collect(const QJsonValue& v, QStringList& aOut, int aDepth);

// Joins the text of a list of inline nodes and descends into those that hold others. The content
// of Strong or Emph is the inline list itself; that of a Span is a pair of attributes and inlines,
// so a last element that is an array is taken as the text.
QString Inlines(const QJsonArray& a) {
  QString s;
  for (const QJsonValue& x : a) {
    const QString t = x[QLatin1String("t")].toString();
    if (t == QLatin1String("Str")) s += x[QLatin1String("c")].toString();
    else if (t == QLatin1String("Space")) s += QLatin1Char(' ');
    else if (x[QLatin1String("c")].isArray()) {
      const QJsonArray c = x[QLatin1String("c")].toArray();
      s += Inlines(c.last().isArray() ? c.last().toArray() : c);
    }
  }
  return s;
}

// Walks the tree in document order. Arrays and other blocks are passed through at the same depth,
// and a block within a list item goes one deeper, so the nested "two" comes out as "I1 two".
void Collect(const QJsonValue& v, QStringList& aOut, int aDepth) {
  if (v.isArray()) {
    for (const QJsonValue& x : v.toArray()) Collect(x, aOut, aDepth);
    return;
  }
  if (!v.isObject()) return;
  const QString t = v[QLatin1String("t")].toString();
  const QJsonValue c = v[QLatin1String("c")];
  if (t == QLatin1String("Header")) {
    // A Header holds its level, its attributes and its inlines, in this order.
    aOut << QStringLiteral("H%1 %2").arg(c[0].toInt()).arg(Inlines(c[2].toArray()));
  } else if (t == QLatin1String("BulletList") || t == QLatin1String("OrderedList")) {
    // A bullet list's content is the array of items; an ordered list puts its numbering attributes
    // before that array.
    const QJsonArray items = (t == QLatin1String("BulletList") ? c : c[1]).toArray();
    for (const QJsonValue& item : items) {
      const QJsonArray blocks = item.toArray();
      for (const QJsonValue& b : blocks) {
        // pandoc writes Plain for the items of a tight list and Para for those of a loose one.
        // Both count, so the spacing between items does not matter here.
        const QString bt = b[QLatin1String("t")].toString();
        if (bt == QLatin1String("Plain") || bt == QLatin1String("Para"))
          aOut << QStringLiteral("I%1 %2").arg(aDepth).arg(Inlines(b[QLatin1String("c")].toArray()));
        else Collect(b, aOut, aDepth + 1);
      }
    }
  } else if (t == QLatin1String("Table")) {
    QStringList cells;
    // A table nests its cells in head, bodies and rows. The search ignores that structure and
    // takes each Plain it meets, in reading order. It is a std::function because a lambda cannot
    // call itself by name.
    std::function<void(const QJsonValue&)> plain = [&](const QJsonValue& x) {
      if (x.isArray()) {
        for (const QJsonValue& y : x.toArray()) plain(y);
      } else if (x.isObject()) {
        if (x[QLatin1String("t")].toString() == QLatin1String("Plain"))
          cells << QStringLiteral("C ") + Inlines(x[QLatin1String("c")].toArray());
        else plain(x[QLatin1String("c")]);
      }
    };
    plain(c);
    aOut << cells;
  } else if (c.isArray()) {
    // Ordinary paragraphs end here too: their inlines hold no header, list or table, so nothing is
    // added. That is why the expected list lacks the intro and the quoted words.
    Collect(c, aOut, aDepth);
  }
}

TEST(MarkdownTools, CmarkGfmReadsEveryFeature) {
  XQV_REQUIRE_TOOL("cmark-gfm");
  XQV_REQUIRE_TOOL("xmllint");
  xqvtest::TempDir tmp;
  Doc doc;
  const QString file = tmp.file(QStringLiteral("guide.md"));
  ASSERT_TRUE(SaveMarkdown(doc.d, file));
  const QByteArray md = xqvtest::readFile(file);
  // The picture went beside the file, once.
  EXPECT_FALSE(QImage(tmp.file(QStringLiteral("img1.png"))).isNull());
  EXPECT_FALSE(QFileInfo::exists(tmp.file(QStringLiteral("img2.png"))));

  // cmark-gfm's XML renderer cannot write footnote nodes: the tree is read
  // with the tables extension only, the footnotes from its HTML.
  const QByteArray xml = RunTool(QStringLiteral("cmark-gfm"), {"-e", "table", "--to", "xml"}, md);
  EXPECT_EQ(XPath(xml, "string(/document/heading[@level='1'])"), "Guide");
  EXPECT_EQ(XPath(xml, "string(/document/heading[@level='2'])"), "Details");
  EXPECT_EQ(XPath(xml, "string(//strong)"), "bold");
  EXPECT_EQ(XPath(xml, "string(//emph)"), "italic");
  EXPECT_EQ(XPath(xml, "string(//link[@destination='topic%202.html'])"), "the topic");
  EXPECT_EQ(XPath(xml, "string(//image[@destination='img1.png'])"), "Logo");
  // The path goes down to the paragraph because the string value of the whole item would include
  // the nested "two" as well.
  EXPECT_EQ(XPath(xml, "string(/document/list[@type='bullet']/item/paragraph)"), "one");
  EXPECT_EQ(XPath(xml, "string(/document/list[@type='bullet']/item/list[@type='bullet']/item)"), "two");
  EXPECT_EQ(XPath(xml, "count(/document/list[@type='ordered']/item)"), "2");
  EXPECT_EQ(XPath(xml, "string(/document/block_quote/paragraph)"), "Quoted words");
  EXPECT_EQ(XPath(xml, "count(/document/table/table_header/table_cell)"), "2");
  EXPECT_EQ(XPath(xml, "string(/document/table/table_row/table_cell[1])"), "alpha");
  // The paragraph has to be a sibling of the table; without a blank line between them it would be
  // read as one more row.
  EXPECT_EQ(XPath(xml, "string(/document/table/following-sibling::paragraph[1])"), "Last paragraph");

  const QByteArray html = RunTool(QStringLiteral("cmark-gfm"), {"-e", "table", "-e", "footnotes"}, md);
  EXPECT_EQ(XPath(html, "count(//sup[@class='footnote-ref'])", true), "1");
  // rfind with position 0 tests for a prefix. The list item holds more than the note, as cmark-gfm
  // adds a link back to the reference.
  EXPECT_EQ(XPath(html, "string(//section[@class='footnotes']//li)", true).rfind("Note text", 0), 0u);
}

TEST(MarkdownTools, CmarkReadsTheDocumentWithoutExtensions) {
  XQV_REQUIRE_TOOL("cmark");
  XQV_REQUIRE_TOOL("xmllint");
  xqvtest::TempDir tmp;
  Doc doc;
  // Without extensions there is no Markdown for tables and footnotes, which makes the writer use
  // its other forms for both.
  doc.d.MarkdownProperties.Extensions = 0;
  const QString file = tmp.file(QStringLiteral("guide.md"));
  ASSERT_TRUE(SaveMarkdown(doc.d, file));
  const QByteArray xml = RunTool(QStringLiteral("cmark"), {"--unsafe", "--to", "xml"}, xqvtest::readFile(file));
  EXPECT_EQ(XPath(xml, "string(/document/heading[@level='1'])"), "Guide");
  EXPECT_EQ(XPath(xml, "string(/document/list[@type='bullet']/item/list/item)"), "two");
  // The table is HTML; its cells' Markdown stays Markdown between them.
  EXPECT_EQ(XPath(xml, "string(/document/html_block[1])").rfind("<table>", 0), 0u);
  // An HTML block that starts with a table tag ends at a blank line, so a cell's text set off by
  // blank lines is parsed as a paragraph of its own.
  EXPECT_EQ(XPath(xml, "string(/document/html_block[1]/following-sibling::paragraph[1])"), "Name");
  // Four cells split the table's tags into five blocks: one before the first cell, three between
  // the cells and one after the last.
  EXPECT_EQ(XPath(xml, "count(/document/html_block)"), "5");
  // The note is written in parentheses.
  EXPECT_NE(XPath(xml, "string(/document/paragraph[1])").find("and a note(Note text)"), std::string::npos);
}

TEST(MarkdownTools, PandocReadsHeadingsListsAndCells) {
  XQV_REQUIRE_TOOL("pandoc");
  xqvtest::TempDir tmp;
  Doc doc;
  const QByteArray json =
      RunTool(QStringLiteral("pandoc"), {"-f", "gfm", "-t", "json"}, Save(doc.d, tmp.path()).toUtf8());
  QStringList texts;
  Collect(QJsonDocument::fromJson(json).object()[QLatin1String("blocks")], texts, 0);
  // The order is part of the check, and the numbered items are at depth 0 again after the nested
  // bullet.
  EXPECT_EQ(texts, QStringList({"H1 Guide", "H2 Details", "I0 one", "I1 two", "I0 first", "I0 second", "C Name",
                                "C Value", "C alpha", "C 1"}));
}

}  // namespace
