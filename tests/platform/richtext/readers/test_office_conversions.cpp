// The RTF and DOCX readers checked against real tools: LibreOffice's RTF,
// DOCX and HTML of the same .fodt fixtures, python-docx's view of the DOCX
// files, and pandoc's DOCX and RTF of the Markdown fixtures.
#include "ReaderTestSupport.h"

#include "XqvTestSupport.h"
#include "Xqv.RichText.Style.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

using namespace rvreadtest;

namespace {

// XQV_TEST_DATA_DIR must expand to a string literal, since it is joined to "/data" by literal
// concatenation at compile time.
const QString kData = QStringLiteral(XQV_TEST_DATA_DIR "/data");

// Decides whether a missing tool fails a test or skips it. The match is exact: an unset variable
// reads as empty, and a value such as "1" does not count either.
bool InCI() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

// LibreOffice's conversion of a fixture: made now when soffice is there,
// else the output committed beside the fixture (made by the same command).
QByteArray Converted(const QString& aFixture, const QString& aFormat) {
  // Shared by later calls in the process, so a fixture already converted to a format is not
  // converted again. It stays null until a call finds soffice.
  static std::unique_ptr<xqvtest::TempDir> tmp;  // goes, with soffice's profile, when the process ends
  if (xqvtest::haveTool(QStringLiteral("soffice"))) {
    if (!tmp) {
      tmp = std::make_unique<xqvtest::TempDir>();
      QFile::copy(kData + QStringLiteral("/red.png"), tmp->file(QStringLiteral("red.png")));
    }
    // This is the name soffice itself gives the output in --outdir, "sample.fodt" becoming
    // "sample.rtf". It also serves as the cache key, so it must differ for every pair of fixture
    // and format.
    const QString out = tmp->file(aFixture + QLatin1Char('.') + aFormat);
    if (!QFileInfo::exists(out)) {
      // A profile of its own keeps the run apart from a LibreOffice the user has open, whose lock
      // on the usual profile would get in the way. The option takes a file URL, not a plain path.
      const QString profile = QUrl::fromLocalFile(tmp->file(QStringLiteral("profile"))).toString();
      // The outcome of the run is judged by the output file alone. If none appears, the call falls
      // through to the committed copy, and the next call tries the conversion again.
      xqvtest::runProcess(QStringLiteral("soffice"),
                          {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                           QStringLiteral("--convert-to"), aFormat, QStringLiteral("--outdir"), tmp->path(),
                           kData + QLatin1Char('/') + aFixture + QStringLiteral(".fodt")},
                          {}, 180000);
    }
    if (QFileInfo::exists(out)) return xqvtest::readFile(out);
  }
  return xqvtest::readFile(kData + QLatin1Char('/') + aFixture + QLatin1Char('.') + aFormat);
}

// Uses EXPECT because ASSERT macros return without a value and so need a void function. The caller
// therefore gets the document back even when the read failed, with the failure already recorded.
TReadDoc ReadOffice(TRVReaderFormat aFormat, const QByteArray& aBytes) {
  TReadDoc r = Read(aFormat, aBytes, OfficeSettings());
  EXPECT_TRUE(r.Ok) << r.Error.toStdString();
  return r;
}

// Numbered markers keep their text; bullets are just bullets (the HTML
// reader draws its own bullet per level).
QString NumberingKinds(TCustomRVData& aData) {
  QStringList out;
  for (const QString& m : Numbering(aData).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    const QString text = m.section(QLatin1Char(':'), 1);
    // A digit is what makes a marker count as numbered, so a lettered marker such as "a." is
    // compared as a bullet too.
    out << (text.contains(QRegularExpression(QStringLiteral("[0-9]"))) ? m : m.section(QLatin1Char(':'), 0, 0) + QStringLiteral(":bullet"));
  }
  return out.join(QLatin1Char('|'));
}

}  // namespace

// The HTML read is the yardstick: its description, numbering, checkpoints and picture sizes are
// taken once, and the RTF and DOCX reads must each give the same.
TEST(OfficeConversions, SampleRtfAndDocxAgreeWithLibreOfficeHtml) {
  const QByteArray html = Converted(QStringLiteral("sample"), QStringLiteral("html"));
  ASSERT_FALSE(html.isEmpty());
  TRVReaderSettings hs;
  // Relative addresses in the HTML resolve against the fixture directory, even when soffice has
  // just written that HTML into the temporary one.
  hs.BasePath = kData;
  TReadDoc h = Read(TRVReaderFormat::rvrfHTML, html, hs);
  ASSERT_TRUE(h.Ok);
  const QString expected = Describe(*h.Doc);
  // Guards the yardstick itself. If the HTML read lost the table, the comparisons below could
  // agree on a wrong result. The text means a first row with one cell two columns wide, then a row
  // of two cells.
  ASSERT_TRUE(expected.contains(QLatin1String("{Merged head(2x1)|Left;Right}"))) << expected.toStdString();
  for (TRVReaderFormat f : {TRVReaderFormat::rvrfRTF, TRVReaderFormat::rvrfDocX}) {
    SCOPED_TRACE(f == TRVReaderFormat::rvrfRTF ? "rtf" : "docx");
    TReadDoc r = ReadOffice(f, Converted(QStringLiteral("sample"), f == TRVReaderFormat::rvrfRTF ? QStringLiteral("rtf")
                                                                                                   : QStringLiteral("docx")));
    // Text, heading levels, list levels, emphasis, links and the table's shape.
    EXPECT_EQ(Describe(*r.Doc), expected);
    EXPECT_EQ(NumberingKinds(*r.Doc), NumberingKinds(*h.Doc));
    EXPECT_EQ(Checkpoints(*r.Doc), Checkpoints(*h.Doc));
    EXPECT_EQ(PictureSizes(*r.Doc), PictureSizes(*h.Doc));
    // Bold and red as the text says.
    TCustomRVItemInfo* red = FindItem(*r.Doc, QStringLiteral("red"));
    ASSERT_TRUE(red);
    // Colours are stored as 0x00BBGGRR, so red is 0x0000FF. The item holds an index into the style
    // sheet, not the formatting itself.
    EXPECT_EQ(r.Doc->Style().TextStyles[red->StyleNo].Color, TRVColor(0x0000FF));
    // Compared with a literal because the HTML was read without ReadDocParameters, and so offers
    // no title to compare with.
    EXPECT_EQ(r.Doc->DocParameters.Title, QStringLiteral("Sample"));
  }
}

// The RTF read is pinned to literal texts, the DOCX read must equal it, and the HTML read is then
// reduced to the same form. A change in what Describe writes shows up first in the literals.
TEST(OfficeConversions, PagesRtfAndDocxAgreeOnHeadersNotesAndPageFlags) {
  TReadDoc rtf = ReadOffice(TRVReaderFormat::rvrfRTF, Converted(QStringLiteral("pages"), QStringLiteral("rtf")));
  TReadDoc docx = ReadOffice(TRVReaderFormat::rvrfDocX, Converted(QStringLiteral("pages"), QStringLiteral("docx")));
  // Headers and footers of the three kinds, the notes with the text.
  const QString hf = HeadersFooters(*rtf.Doc);
  // The numbers are the indices FindHeaderFooter takes: 0 and 1 for odd pages, 2 and 3 for the
  // first page, 4 and 5 for even pages, header before footer. The Python script below numbers them
  // the same way.
  EXPECT_EQ(hf, QStringLiteral("0: Odd header\n1: Odd footer 0\n2: First header\n3: First footer\n"
                               "4: Even header\n5: Even footer"));
  EXPECT_EQ(HeadersFooters(*docx.Doc), hf);
  const QString body = Describe(*rtf.Doc);
  // A note's text is described in place, inside ^{...} where its reference stands, so this also
  // fixes the position of both references.
  EXPECT_EQ(body, QStringLiteral("H1 **Pages and notes**\n"
                                 "Kept with the next one, with a footnote^{The footnote text.} and an endnote^{The "
                                 "endnote text.}.\n"
                                 "Visible hidden words and visible again.\n"
                                 "After the page break, page 2."));
  EXPECT_EQ(Describe(*docx.Doc), body);
  for (TReadDoc* r : {&rtf, &docx}) {
    TRVDocumentData& d = *r->Doc;
    SCOPED_TRACE(r == &rtf ? "rtf" : "docx");
    EXPECT_TRUE(d.DocParameters.TitlePage);
    EXPECT_TRUE(d.DocParameters.FacingPages);
    EXPECT_TRUE(d.DocParameters.MirrorMargins);
    // In pixels at 96 to the inch: 8.5 x 96 = 816.
    EXPECT_EQ(d.DocParameters.PageWidth, 816);   // 8.5 in
    std::vector<TRVNoteItemInfo*> notes = d.GetNotes();
    // Must be an ASSERT, as the next lines index both entries. The footnote comes first because
    // its reference does.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->StyleNo, rvsFootnote);
    EXPECT_EQ(notes[1]->StyleNo, rvsEndnote);
    // Keep with next, hidden text, the bookmark and the page break.
    TCustomRVItemInfo* kept = FindItem(d, QStringLiteral("Kept with"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(d.Style().ParaStyles[kept->ParaNo].Options & rvpaoKeepWithNext);
    TCustomRVItemInfo* hidden = FindItem(d, QStringLiteral("hidden words"));
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(d.Style().TextStyles[hidden->StyleNo].IsHidden());
    EXPECT_FALSE(d.Style().TextStyles[FindItem(d, QStringLiteral("Visible"))->StyleNo].IsHidden());
    // A negative result means there is no such checkpoint. The index is then used as an item
    // index, so the bookmark has to sit on the item that starts the second page.
    const int second = d.FindCheckpointByName(QStringLiteral("second"));
    ASSERT_GE(second, 0);
    EXPECT_TRUE(d.PageBreaksBeforeItems(second));
  }
  // The text agrees with LibreOffice's HTML of the fixture, once the HTML's
  // header and footer blocks and note anchors are set aside (and the page
  // number, which the HTML export leaves at 0).
  TReadDoc h = Read(TRVReaderFormat::rvrfHTML, Converted(QStringLiteral("pages"), QStringLiteral("html")));
  QStringList htmlLines;
  QStringList hfTexts;
  // Drops the index, "0: Odd header" giving "Odd header", which is how the line appears in the
  // HTML. A body line with exactly that text would be filtered out below as well.
  for (const QString& l : hf.split(QLatin1Char('\n'))) hfTexts << l.section(QStringLiteral(": "), 1);
  QStringList htmlNotes;
  for (QString l : Describe(*h.Doc).split(QLatin1Char('\n'))) {
    // References in the text link to a "...sym" anchor, as in [1](#sdfootnote1sym), while the
    // note's own block starts with a link back to "...anc". The suffix is what tells the two
    // apart.
    l.remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]\\(#sd(foot|end)note[0-9]+sym\\)")));
    static const QRegularExpression noteBlock(QStringLiteral("^\\[[^\\]]*\\]\\(#sd(foot|end)note[0-9]+anc\\)"));
    if (l.contains(noteBlock)) htmlNotes << l.remove(noteBlock);
    else if (!hfTexts.contains(l)) htmlLines << l;
  }
  // Turns "a footnote^{The footnote text.} and" into "a footnote and", and "page 2" into "page #".
  // The first pattern stops at the first closing brace, so a note in the fixture must not contain
  // one.
  auto normal = [](QString s) {
    s.remove(QRegularExpression(QStringLiteral("\\^\\{[^}]*\\}")));
    s.replace(QRegularExpression(QStringLiteral("page [0-9]+")), QStringLiteral("page #"));
    return s;
  };
  EXPECT_EQ(normal(htmlLines.join(QLatin1Char('\n'))), normal(Describe(*rtf.Doc, true)));
  // The note texts were stripped by normal, so they are compared here on their own, in document
  // order.
  QStringList notes;
  for (TRVNoteItemInfo* n : rtf.Doc->GetNotes()) notes << Describe(n->Document());
  if (!htmlNotes.isEmpty()) {
    EXPECT_EQ(htmlNotes, notes);
  }
  QStringList htmlMarks = Checkpoints(*h.Doc);
  htmlMarks.removeIf([](const QString& c) { return c.startsWith(QLatin1String("sd")); });   // the HTML's note anchors
  EXPECT_EQ(htmlMarks, Checkpoints(*rtf.Doc));
}

// Both sides write the same lines, "P|style|text" for a body paragraph and "H|index|text" for a
// header or footer, and the results are compared as one string.
TEST(OfficeConversions, PythonDocxSeesWhatTheDocxReaderFound) {
  // The interpreter is named by its full path, so another python3 that comes earlier on the PATH
  // is not picked up. The import is tried only when the file exists.
  if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ||
      xqvtest::runProcess(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import docx")})
              .exitCode != 0) {
    if (InCI()) FAIL() << "python3-docx is missing";
    GTEST_SKIP() << "python3-docx is missing";
  }
  // Body paragraphs with their style names and all their text, and the
  // header and footer texts of the first section.
  static const char* kScript = R"(
import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print("P|%s|%s" % (p.style.name, "".join(t.text or "" for t in p._p.iter(qn("w:t")))))
s = d.sections[0]
for kind, hf in ((0, s.header), (1, s.footer), (2, s.first_page_header), (3, s.first_page_footer),
                 (4, s.even_page_header), (5, s.even_page_footer)):
    if not hf.is_linked_to_previous:
        print("H|%d|%s" % (kind, "/".join("".join(t.text or "" for t in p._p.iter(qn("w:t"))) for p in hf.paragraphs)))
)";
  for (const QString& fixture : {QStringLiteral("sample"), QStringLiteral("pages")}) {
    SCOPED_TRACE(fixture.toStdString());
    xqvtest::TempDir tmp;
    const QString file = tmp.file(QStringLiteral("in.docx"));
    // python-docx gets a path and the reader gets the bytes read back from that file, so both see
    // the same document.
    xqvtest::writeFile(file, Converted(fixture, QStringLiteral("docx")));
    auto py = xqvtest::runProcess(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(kScript), file});
    ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
    TReadDoc r = ReadOffice(TRVReaderFormat::rvrfDocX, xqvtest::readFile(file));
    TRVDocumentData& d = *r.Doc;
    TRVStyle& st = d.Style();
    QStringList ours;
    // Joins the text items from first to last, both included. Other items add nothing, just as the
    // script joins nothing but w:t elements.
    auto paraText = [&](TCustomRVData& data, int first, int last) {
      QString t;
      for (int i = first; i <= last; ++i)
        if (data.GetItem(i)->IsText()) t += data.GetItemText(i);
      return t;
    };
    // There is no increment: i jumps past the last item of the paragraph. Tables are passed over
    // because python-docx's paragraphs leave out those inside tables.
    for (int i = 0; i < d.ItemCount();) {
      const int last = d.GetLastParaItem(i);
      if (d.GetItemStyle(i) != rvsTable) {
        const int tid = st.ParaStyles[d.GetItemPara(i)].StyleTemplateId;
        const TRVStyleTemplate* t = st.StyleTemplates.FindItemById(tid);
        // The two-argument arg fills both places at once, so a "%1" or "%2" within the document's
        // text is not replaced by mistake.
        ours << QStringLiteral("P|%1|%2").arg(t ? t->Name : QString(), paraText(d, i, last));
      }
      i = last + 1;
    }
    for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k) {
      TCustomRVData* hfd = d.FindHeaderFooter(k);
      // An absent header or footer gives no line, which matches the script skipping those linked
      // to the previous section.
      if (!hfd) continue;
      QStringList paras;
      for (int i = 0; i < hfd->ItemCount();) {
        const int last = hfd->GetLastParaItem(i);
        paras << paraText(*hfd, i, last);
        i = last + 1;
      }
      ours << QStringLiteral("H|%1|%2").arg(k).arg(paras.join(QLatin1Char('/')));
    }
    // trimmed removes the newline that print puts after the last line, which join does not add.
    EXPECT_EQ(ours.join(QLatin1Char('\n')), QString::fromUtf8(py.out).trimmed());
  }
}

// The Markdown is read directly for the expected text, then the same bytes go through pandoc to
// DOCX and RTF and are read back. All three descriptions pass through comparable before they are
// compared.
TEST(OfficeConversions, PandocDocxAndRtfOfMarkdownReadAsTheMarkdown) {
  if (!xqvtest::haveTool(QStringLiteral("pandoc"))) {
    if (InCI()) FAIL() << "pandoc is missing";
    GTEST_SKIP() << "pandoc is missing";
  }
  // pandoc writes lists as text with their markers (RTF) or as numbering
  // (DOCX), and no table heading bold: compared are text, headings,
  // emphasis, links and tables.
  auto comparable = [](QString d) {
    QStringList out;
    for (QString l : d.split(QLatin1Char('\n'))) {
      l.remove(QRegularExpression(QStringLiteral("^L[0-9] ")));
      // Describe writes a tab as a backslash and a "t", so the pattern looks for those two
      // characters: "1.\tone" becomes "one".
      l.remove(QRegularExpression(QStringLiteral("^([0-9]+\\.|\u2013|\u2022)\\\\t")));
      if (l.startsWith(QLatin1Char('{'))) {
        const int bar = l.indexOf(QLatin1Char('|'));
        // Bold is removed up to the first '|', which ends the heading row: "{**x**;**y**|1;2}"
        // becomes "{x;y|1;2}". Emphasis in later rows is still compared.
        l = l.left(bar).remove(QStringLiteral("**")) + l.mid(bar);
      }
      // pandoc's RTF has an empty paragraph of its own after each table.
      if (!l.isEmpty()) out << l;
    }
    return out.join(QLatin1Char('\n'));
  };
  for (const char* name : {"topic.md", "simple.md"}) {
    SCOPED_TRACE(name);
    const QByteArray md = xqvtest::readFile(kData + QLatin1Char('/') + QLatin1String(name));
    TRVReaderSettings ms;
    // pandoc turns a line break inside a paragraph into a blank, whereas the reader's default
    // keeps it as a break.
    ms.MDKeepLineBreaks = false;
    TReadDoc m = Read(TRVReaderFormat::rvrfMarkdown, md, ms);
    ASSERT_TRUE(m.Ok);
    const QString expected = comparable(Describe(*m.Doc));
    xqvtest::TempDir tmp;
    const QString docx = tmp.file(QStringLiteral("out.docx"));
    // Plain commonmark has neither tables nor footnotes, so both extensions are named.
    const QStringList from = {QStringLiteral("-f"), QStringLiteral("commonmark+pipe_tables+footnotes")};
    auto d = xqvtest::runProcess(QStringLiteral("pandoc"), from + QStringList{QStringLiteral("-t"), QStringLiteral("docx"),
                                                                          QStringLiteral("-o"), docx},
                                 md);
    ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();
    // Without -s pandoc writes a fragment that lacks the RTF header. The result is taken from
    // standard output, while the DOCX above went to a file.
    auto r = xqvtest::runProcess(QStringLiteral("pandoc"),
                                 from + QStringList{QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("rtf")}, md);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    TReadDoc viaDocx = ReadOffice(TRVReaderFormat::rvrfDocX, xqvtest::readFile(docx));
    TReadDoc viaRtf = ReadOffice(TRVReaderFormat::rvrfRTF, r.out);
    EXPECT_EQ(comparable(Describe(*viaDocx.Doc)), expected);
    EXPECT_EQ(comparable(Describe(*viaRtf.Doc)), expected);
  }
}
