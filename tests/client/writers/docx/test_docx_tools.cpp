// The DOCX of a document that uses every item kind (the RTF writer's, on
// style templates), judged by the tools users
// trust: unzip tests the archive, xmllint every part, python3-docx reads the
// paragraphs, styles, numbering and headers, pandoc finds the headings, list
// items, table cells, links and notes, and LibreOffice's PDF of it shows the
// text, list numbers, notes, headers and footers page by page.
#include "DocxFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace docxtest;

namespace {

// One save in three forms: the archive bytes, the parts unpacked from them, and a file holding
// them. A test takes the form its tool reads, so the tools all judge the same bytes.
struct TSaved {
  QByteArray Zip;
  TPackage Package;
  QString Path;
};

// The first caller builds, saves and unpacks the document; later callers get the same object, so
// the tests can run alone or in any order. The folder is a static too, which keeps the file on
// disk after this function returns. Tests share the file and must not change it.
const TSaved& EveryKind() {
  static xqvtest::TempDir dir;
  static const TSaved saved = [] {
    TRVDocumentData doc;
    BuildEveryKind(doc);
    TSaved s;
    s.Zip = Save(doc, 920 | rvrtfSaveHeaderFooter);
    s.Package = Unpack(s.Zip);
    s.Path = dir.file(QStringLiteral("every.docx"));
    xqvtest::writeFile(s.Path, s.Zip);
    return s;
  }();
  return saved;
}

// Returns the tool's standard output as UTF-8 text. A non-zero exit code is recorded with the
// tool's error text but does not stop the test: EXPECT, unlike ASSERT, is allowed in a function
// that returns a value, so the caller goes on with whatever output there was.
QString Output(const QString& aProgram, const QStringList& aArgs, int* aExit = nullptr) {
  const auto r = xqvtest::runProcess(aProgram, aArgs, {}, 180000);
  if (aExit) *aExit = r.exitCode;
  EXPECT_EQ(r.exitCode, 0) << aProgram.toStdString() << ": " << r.err.constData();
  return QString::fromUtf8(r.out);
}

TEST(DocxTools, ArchiveAndEveryPartAreWellFormed) {
  const TSaved& s = EveryKind();
  EXPECT_EQ(BadXml(s.Package), QStringList());
  for (const char* name : {"word/header.xml", "word/footerFirstPage.xml", "word/headerEvenPages.xml",
                           "word/footnotes.xml", "word/endnotes.xml", "word/numbering.xml", "docProps/core.xml",
                           "word/media/img1.png", "word/media/img2.jpeg"})
    EXPECT_TRUE(s.Package.Has(name)) << name;
  // A missing tool leaves out just its own block instead of skipping the test, because the checks
  // above and the xmllint run below do not depend on unzip.
  if (NeedTool(QStringLiteral("unzip"))) {
    const QString out = Output(QStringLiteral("unzip"), {QStringLiteral("-t"), s.Path});
    EXPECT_TRUE(out.contains(QLatin1String("No errors detected"))) << out.toStdString();
  }
  if (NeedTool(QStringLiteral("xmllint")))
    for (auto it = s.Package.Parts.begin(); it != s.Package.Parts.end(); ++it) {
      if (it.key().startsWith(QLatin1String("word/media/"))) continue;
      // Run directly rather than through Output so that a failure names the part, not just the
      // program. The part goes in through standard input, so nothing is unpacked to disk.
      const auto r = xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")},
                                         it.value());
      EXPECT_EQ(r.exitCode, 0) << it.key().toStdString() << ": " << r.err.constData();
    }
}

TEST(DocxTools, PythonDocxReadsParagraphsStylesNumberingAndHeaders) {
  if (!NeedTool(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "python3 not installed";
  const auto probe =
      xqvtest::runProcess(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import docx")});
  if (probe.exitCode != 0) {
    // On CI a missing module is a failure, elsewhere just a skip. ADD_FAILURE does not leave the
    // function, so the skip below follows in both cases.
    if (xqvtest::isCi()) ADD_FAILURE() << "python3-docx is missing";
    GTEST_SKIP() << "python3-docx not installed";
  }
  // With -c, the argument after the script arrives as sys.argv[1], here the document's path. The
  // lines start in the first column because Python rejects an indented top level. d.paragraphs
  // leaves out text inside tables, which is why the cells are gathered separately.
  const char* script = R"(
import docx, json, sys
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
numbering = d.part.numbering_part.element
s = d.sections[0]
print(json.dumps({
  "paragraphs": [p.text for p in d.paragraphs],
  "paragraphStyles": [p.style.name for p in d.paragraphs],
  "styles": [x.name for x in d.styles],
  "nums": len(numbering.findall(qn("w:num"))),
  "abstracts": len(numbering.findall(qn("w:abstractNum"))),
  "cells": [c.text for c in d.tables[0]._cells],
  "headers": [s.header.paragraphs[0].text, s.first_page_header.paragraphs[0].text,
              s.even_page_header.paragraphs[0].text, s.footer.paragraphs[0].text],
  "title": d.core_properties.title, "author": d.core_properties.author}))
)";
  const QString out = Output(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script),
                                                                   EveryKind().Path});
  const QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
  // Output that is not a JSON object parses to an empty one. Stopping here shows the raw output
  // once instead of a row of failures about missing keys.
  ASSERT_FALSE(o.isEmpty()) << out.toStdString();
  const QStringList paragraphs = o["paragraphs"].toVariant().toStringList();
  EXPECT_EQ(paragraphs.value(0), QStringLiteral("Alpha heading"));
  EXPECT_TRUE(paragraphs.contains(QStringLiteral("Restarted item")));
  EXPECT_EQ(o["paragraphStyles"].toArray().at(0).toString(), QStringLiteral("Heading 1"));
  const QStringList styles = o["styles"].toVariant().toStringList();
  for (const char* name : {"Normal", "Normal Text", "Heading 1", "heading 1 Text", "Hyperlink"})
    EXPECT_TRUE(styles.contains(QString::fromLatin1(name))) << name << " in " << styles.join(',').toStdString();
  // Two lists, the restarted marker with an instance of its own.
  EXPECT_EQ(o["abstracts"].toInt(), 2);
  EXPECT_EQ(o["nums"].toInt(), 3);
  // Merged cells keep the texts of the cells merged into them.
  const QString cells = o["cells"].toVariant().toStringList().join(QLatin1Char('|'));
  // The bar between the cells stops a match from running across two of them, so Cell00, a newline
  // and Cell01 are found together just when both are paragraphs of one cell.
  for (const char* text : {"Cell00\nCell01", "Cell02", "Cell12\nCell22", "Cell21"})
    EXPECT_TRUE(cells.contains(QString::fromLatin1(text))) << text << " in " << cells.toStdString();
  EXPECT_EQ(o["headers"].toVariant().toStringList(),
            (QStringList{"Odd header", "First header", "Even header", "Odd footer"}));
  EXPECT_EQ(o["title"].toString(), QStringLiteral("Every item kind"));
  EXPECT_EQ(o["author"].toString(), QStringLiteral("The author"));
}

// The element types, texts and link targets of pandoc's JSON.
struct TPandoc {
  QStringList Types, Texts, Links;
  QList<int> ListStarts;
  // Visits a JSON tree depth first. Pandoc writes an element as an object with its type in "t" and
  // its content in "c". The type is recorded before the members are visited, so a parent precedes
  // its children; numbers, strings and null end the recursion.
  void Walk(const QJsonValue& v) {
    if (v.isArray()) {
      for (const QJsonValue& x : v.toArray()) Walk(x);
      return;
    }
    if (!v.isObject()) return;
    const QJsonObject o = v.toObject();
    const QString t = o["t"].toString();
    if (!t.isEmpty()) Types << t;
    // A Str is a run without blanks, since pandoc has a separate element for a space. Texts
    // therefore holds single words, and "Alpha heading" cannot be found in it as one entry.
    if (t == QLatin1String("Str")) Texts << o["c"].toString();
    // The content of a Link is [attributes, inlines, [target, title]], so the target is entry 0 of
    // entry 2.
    if (t == QLatin1String("Link")) Links << o["c"].toArray().at(2).toArray().at(0).toString();
    // The content of an OrderedList is [[start, style, delimiter], items], so the first number is
    // entry 0 of entry 0.
    if (t == QLatin1String("OrderedList")) ListStarts << o["c"].toArray().at(0).toArray().at(0).toInt();
    for (auto it = o.begin(); it != o.end(); ++it) Walk(it.value());
  }
};

TEST(DocxTools, PandocFindsHeadingsListsCellsLinksAndNotes) {
  if (!NeedTool(QStringLiteral("pandoc"))) GTEST_SKIP() << "pandoc not installed";
  const QStringList args = {QStringLiteral("-f"), QStringLiteral("docx"), QStringLiteral("-t"), QStringLiteral("json"),
                            EveryKind().Path};
  const QString json = Output(QStringLiteral("pandoc"), args);
  TPandoc p;
  p.Walk(QJsonDocument::fromJson(json.toUtf8()).object()["blocks"]);
  for (const char* type : {"Header", "OrderedList", "BulletList", "Table", "Link", "Note"})
    EXPECT_TRUE(p.Types.contains(QString::fromLatin1(type))) << type;
  for (const char* text : {"Alpha", "Restarted", "Cell00", "Inner1", "LabelText", "Footnote", "Endnote"})
    EXPECT_TRUE(p.Texts.contains(QString::fromLatin1(text))) << text;
  EXPECT_TRUE(p.Links.contains(QStringLiteral("http://example.com/page")));
  EXPECT_TRUE(p.Links.contains(QStringLiteral("http://example.com/picture")));
  // The link inside the document reaches the heading its bookmark is on.
  EXPECT_TRUE(p.Links.contains(QStringLiteral("#alpha-heading"))) << p.Links.join(' ').toStdString();
  EXPECT_TRUE(p.ListStarts.contains(7)) << "the restarted list";
}

TEST(DocxTools, LibreOfficePdfShowsTextNumbersNotesHeadersAndFooters) {
  if (!NeedTool(QStringLiteral("soffice")) || !NeedTool(QStringLiteral("pdftotext")))
    GTEST_SKIP() << "LibreOffice or poppler-utils not installed";
  xqvtest::TempDir dir;
  const QString docx = dir.file(QStringLiteral("doc.docx"));
  xqvtest::writeFile(docx, EveryKind().Zip);
  // The profile folder inside the temporary folder keeps this run apart from the user's own
  // LibreOffice, where a running instance could take over the command or hold the profile's lock.
  // The PDF keeps the base name, so doc.docx gives doc.pdf.
  Output(QStringLiteral("soffice"),
         {QStringLiteral("--headless"), QStringLiteral("--norestore"),
          QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("profile")),
          QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), docx});
  const QString pdf = dir.file(QStringLiteral("doc.pdf"));
  QString text = Output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  // The -layout option pads with blanks to imitate the page. Collapsing white space lets "1.
  // Numbered item 1" match whatever the gap after the number and wherever a line breaks.
  text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
  for (const char* s : {"Alpha heading", "the example site", "LabelText", "1. Numbered item 1", "2. Numbered item 2",
                        "7. Restarted item", "Cell00", "Inner1", "Footnote body text",
                        "Endnote body text", "Back to the heading"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(s))) << s << "\n" << text.toStdString();
  QStringList pages;
  // Equal -f and -l values extract a single page. Output returns a string even when the tool
  // fails, so pages has three entries and the indexes below stay valid for a document that is too
  // short.
  for (int page = 1; page <= 3; ++page)
    pages << Output(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                  QString::number(page), pdf, QStringLiteral("-")});
  // The first page, then even and odd pages.
  EXPECT_TRUE(pages[0].contains(QLatin1String("First header")) && pages[0].contains(QLatin1String("First footer")));
  EXPECT_TRUE(pages[1].contains(QLatin1String("Even header")) && pages[1].contains(QLatin1String("Even footer")));
  EXPECT_TRUE(pages[2].contains(QLatin1String("Odd header")) && pages[2].contains(QLatin1String("Odd footer")));
}

}  // namespace
