// The HTML writers: golden cases of the document writer with CSS classes and
// of the simplified writer, pages checked by xmllint and tidy, pictures saved
// once.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "HtmlFixtures.h"
#include "RVHTMLCSS.h"
#include "RVHTMLFuncs.h"
#include "RVHTMLWriter.h"
#include "XqvTestSupport.h"
#include "Xqv.Parallel.h"
#include "Xqv.RichText.SaveHooks.h"

using namespace htmltest;

namespace {

// One row of the golden table: Build fills an empty document, Options and Simplified choose how it
// is saved, and Name is printed with each failed check of the row.
struct WriterCase {
  const char* Name;
  std::function<void(TRVDocumentData&)> Build;
  TRVSaveOptions Options;
  bool Simplified;
  // Each entry has to occur somewhere in the output as an exact run of bytes, line ends and
  // indentation included. The entries are looked for independently, so their order in the list
  // proves nothing about their order in the page.
  QList<QByteArray> Expected;
  QList<QByteArray> Forbidden;
};

// Saves a document into memory with either writer and returns the bytes, also when the save fails,
// so that a test can look at what was written up to then. A caller that passes aSD can set titles,
// margins, paths and prefixes beforehand and read counters afterwards; without it a fresh object
// with default values is used.
QByteArray Save(TRVDocumentData& doc, TRVSaveOptions aOptions, bool aSimplified, TRVHTMLSavingData* aSD = nullptr,
                bool* aOk = nullptr) {
  TRVHTMLSavingData local;
  TRVHTMLSavingData& sd = aSD ? *aSD : local;
  // The options and the writer kind are set here on each call, so whatever a caller put in those
  // two settings of aSD is replaced by the arguments.
  sd.AssignHTMLOptions(aOptions);
  sd.HTMLSavingType = aSimplified ? TRVHTMLSavingType::rvhtmlstSimplified : TRVHTMLSavingType::rvhtmlstNormal;
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  // The part of the page to write (whole, middle, last) is worked out from the same options, so a
  // test states it once, in the option bits.
  bool ok = aSimplified ? SaveHTMLToStream(doc, buf, doc.Color, nullptr, sd, RVSavingPartOf(aOptions))
                        : SaveHTMLToStreamEx(doc, buf, doc.Color, nullptr, sd, RVSavingPartOf(aOptions));
  if (aOk) *aOk = ok;
  return buf.data();
}

constexpr TRVSaveOptions kMain = 0x5124;  // the program's options: middle only, UTF-8, checkpoint names

}  // namespace

// Runs the table below through both writers. Each row builds its own document and names the
// fragments that must and must not appear, so a new rule of the writers can be pinned by adding a
// row.
TEST(HtmlWriter, GoldenCases) {
  const QList<WriterCase> cases = {
      {"one plain paragraph has no span", [](TRVDocumentData& d) { d.AddNL("Hello", 0, 0); }, kMain, false,
       {"<p>Hello</p>\r\n"}, {"span"}},
      {"classes of paragraph and text styles; a link without span",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         d.AddNL("bold", 1, 2);
         // The third argument is the paragraph style, and -1 means the item continues the
         // paragraph before it. That is why both runs end up in one p element, which takes its
         // class from style 2 of the first run.
         d.AddNL("link", 2, -1, "http://x.org/a b");
       },
       kMain, false, {"<p class=\"rvps2\"><span class=\"rvts1\">bold</span><a class=\"rvts2\" href=\"http://x.org/a%20b\">link</a></p>"}, {}},
      {"a link without target is no link",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         // Text style 2 is the link style, but this item has no target as its fourth argument, so
         // the writer falls back to a span with the class of the style.
         d.AddNL("nolink", 2, 0);
       },
       kMain, false, {"<p><span class=\"rvts2\">nolink</span></p>"}, {"<a"}},
      {"a heading wraps its runs in rvts0",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         // Text style 0 normally needs no span, as the first case shows. Inside a heading the
         // element has a font of its own, so the run is wrapped even in style 0.
         d.AddNL("Title", 0, 1);
       },
       kMain, false, {"<h1 class=\"rvps1\"><span class=\"rvts0\">Title</span></h1>\r\n"}, {}},
      {"unnamed checkpoints with an empty prefix count from 0",
       [](TRVDocumentData& d) {
         d.AddNL("a", 0, 0);
         // Both names are empty, so the writer makes them up from the checkpoint prefix and a
         // running number. The prefix is empty here too, which leaves the bare numbers 0 and 1.
         d.SetCheckpointInfo(0, {}, {}, false);
         d.AddNL("b", 0, 0);
         d.SetCheckpointInfo(1, {}, {}, false);
       },
       kMain, false, {"<p><a name=\"0\"></a>a</p>", "<p><a name=\"1\"></a>b</p>"}, {}},
      {"anchor names are escaped, plain names stay",
       [](TRVDocumentData& d) {
         d.AddNL("a", 0, 0);
         // The quotes must become &quot;, since the name is written inside a quoted attribute and
         // would otherwise end it early.
         d.SetCheckpointInfo(0, {}, "say \"hi\"", false);
         d.AddNL("b", 0, 0);
         d.SetCheckpointInfo(1, {}, "plain_name-1", false);
       },
       kMain, false, {"<a name=\"say &quot;hi&quot;\"></a>", "<a name=\"plain_name-1\"></a>"}, {}},
      {"data: targets are not percent-encoded; '+' and '%' are",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         // The space survives in this target because of its data: scheme, while the http target of
         // an earlier case had its space turned into %20.
         d.AddNL("x", 2, 0, "data:text/plain,a b");
         // Traced by character: '+' becomes %2B, '%' becomes %25, and the quote becomes &quot;
         // because it is escaped as HTML and not as part of a URL.
         d.AddNL("y", 2, -1, "a+b%c\"d");
       },
       kMain, false, {"href=\"data:text/plain,a b\"", "href=\"a%2Bb%25c&quot;d\""}, {}},
      {"an empty text alone on the last line is a br",
       [](TRVDocumentData& d) {
         d.AddNL("a", 0, 0);
         d.AddNL("", 0, 0);
       },
       kMain, false, {"<p>a</p>\r\n<p><br></p>\r\n"}, {}},
      {"numbered list from 5 writes its value on the first item only",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         // The level's start value decides the first number. The 1 passed to the first two markers
         // has no effect, because their last argument, which asks for an own start value, is left
         // at its default.
         d.Style().ListStyles[1].Levels[0].StartFrom = 5;
         d.AddListMarker(1, 0, 1, 0);
         d.AddNL("five", 0, -1);
         d.AddListMarker(1, 0, 1, 0);
         d.AddNL("six", 0, -1);
         // With true as last argument the marker's own number 9 counts, so this item gets a value
         // attribute. The item before it has none and simply goes on from 5 to 6.
         d.AddListMarker(1, 0, 9, 0, true);
         d.AddNL("nine", 0, -1);
       },
       kMain | rvsoXHTML, false,
       {"<ol style=\"text-indent: 0px; padding: 0; margin: 0 0 0 24px; list-style-position: outside;\">\r\n <li value=\"5\" class=\"noindent\">five</li>\r\n <li class=\"noindent\">six</li>\r\n <li value=\"9\" class=\"noindent\">nine</li>\r\n</ol>"},
       {}},
      {"nested bullet levels open and close in order",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         d.AddListMarker(0, 0, 1, 0);
         d.AddNL("a", 0, -1);
         // Level 1 opens a second ul inside the first, after the li of level 0 has been closed.
         // The paragraph that follows the items ends both lists, the inner one first.
         d.AddListMarker(0, 1, 1, 0);
         d.AddNL("b", 0, -1);
         d.AddNL("after", 0, 0);
       },
       kMain, false, {"<ul style=", "<li class=\"noindent\">a</li>\r\n <ul style=", "<li class=\"noindent\">b</li>\r\n </ul>\r\n</ul>\r\n<p>after</p>"}, {}},
      {"a marker without its list level still closes its paragraph",
       [](TRVDocumentData& d) {
         // List style 7 does not exist in this document. The marker is written as nothing, but the
         // paragraph it began must still be ended before the next one opens.
         d.AddListMarker(7, 0, 1, 0);
         d.AddNL("orphan", 0, -1);
         d.AddNL("next", 0, 0);
       },
       kMain, false, {"<p>orphan</p>\r\n<p>next</p>"}, {"<li"}},
      {"a table with a paragraph class gets a div wrapper, without one none",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         auto t = std::make_unique<TRVTableItemInfo>(1, 1);
         // The cell is emptied first so that it holds the test's text and nothing else; a
         // paragraph left over from a new cell would show up in the output.
         t->Cell(0, 0)->Clear();
         t->Cell(0, 0)->AddNL("cell", 0, 0);
         // The class of paragraph style 2 goes on a div around the table, not on the table itself.
         // The second table keeps its default paragraph and so has no div.
         t->ParaNo = 2;
         d.AddItem({}, std::move(t));
         auto t2 = std::make_unique<TRVTableItemInfo>(1, 1);
         t2->Cell(0, 0)->Clear();
         t2->Cell(0, 0)->AddNL("cell2", 0, 0);
         d.AddItem({}, std::move(t2));
       },
       kMain, false, {"<div class=\"rvps2\">\r\n<table", "</table>\r\n</div>", "\r\n<table border"}, {}},
      {"table cells: width, alignment, padding in XHTML, the sides a cell shows, its background",
       [](TRVDocumentData& d) {
         auto t = std::make_unique<TRVTableItemInfo>(1, 2);
         t->CellBorderWidth = 1;
         // Colours are stored with red in the low byte, so 0x0000FF comes out as #ff0000 in the
         // borders of the cells.
         t->Colors[3] = 0x0000FF;
         for (int c = 0; c < 2; ++c) {
           t->Cell(0, c)->Clear();
           t->Cell(0, c)->AddNL(c ? "b" : "a", 0, 0);
         }
         TRVTableCellData* a = t->Cell(0, 0);
         // A negative width is a percentage: -40 is written as 40%. The second cell sets no width
         // and therefore has none in its style.
         a->BestWidth = -40;
         a->VAlign = TRVCellVAlign::rvcMiddle;
         // With two sides hidden the writer has to list all four sides one by one. The second cell
         // shows all its sides and gets the short border form.
         a->VisibleBorders.Right = a->VisibleBorders.Bottom = false;
         a->Color = 0x00FF00;
         d.AddItem({}, std::move(t));
       },
       kMain | rvsoXHTML, false,
       {"<td style=\"width: 40%; vertical-align: middle; padding: 1px; border-left: 1px solid #ff0000; border-top: 1px "
        "solid #ff0000; border-right: none; border-bottom: none; background-color: #00ff00;\">",
        "<td style=\"vertical-align: top; padding: 1px; border: 1px solid #ff0000;\">"},
       {}},
      {"table cells without styles: spans, width, alignment, background and hint as attributes",
       [](TRVDocumentData& d) {
         auto t = std::make_unique<TRVTableItemInfo>(2, 3);
         for (int r = 0; r < 2; ++r)
           for (int c = 0; c < 3; ++c) {
             t->Cell(r, c)->Clear();
             t->Cell(r, c)->AddNL(QStringLiteral("c%1%2").arg(r).arg(c), 0, 0);
           }
         // The last two arguments are columns and rows. This call joins two cells of the first row
         // into colspan 2, and the next one joins the third column over both rows into rowspan 2.
         t->MergeCells(0, 0, 2, 1);
         t->MergeCells(0, 2, 1, 2);
         TRVTableCellData* a = t->Cell(0, 0);
         // The same settings as in the styled case, now written as attributes: -50 gives
         // width="50%", the bottom alignment gives valign, and the colour gives bgcolor.
         a->BestWidth = -50;
         a->VAlign = TRVCellVAlign::rvcBottom;
         a->Color = 0x00FF00;
         // The hint goes into a title attribute, so angle brackets, ampersand and quotes all have
         // to be escaped.
         a->Hint = QStringLiteral("a <b> & \"c\"");
         d.AddItem({}, std::move(t));
       },
       rvsoDefault0Style, true,
       {"<tr>\r\n  <td colspan=\"2\" width=\"50%\" valign=\"bottom\" bgcolor=\"#00ff00\" title=\"a &lt;b&gt; &amp; &quot;c&quot;\">"
        "\r\n",
        "</td>\r\n  <td rowspan=\"2\" valign=\"top\">\r\n", "<p>c11</p>\r\n  </td>\r\n </tr>\r\n</table>"},
       {}},
      {"footnotes end the document after a grey rule",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         d.AddNL("text", 0, 0);
         auto note = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
         note->TextStyleNo = 4;
         note->Document().AddNL("the note", 0, 0);
         // AddItem takes no paragraph argument as AddNL does. This flag keeps the note's reference
         // in the paragraph of the text before it; without it the item would start a paragraph of
         // its own.
         note->ItemOptions |= rvioSameAsPrev;
         d.AddItem({}, std::move(note));
         // Called once all items are in and before the save, here as in the other tests that hold
         // notes. The note has a document of its own, which needs its link to this one to find the
         // styles.
         d.BindNested();
       },
       kMain, false,
       {"<span class=\"rvts4\"><a href=\"#_footnote0\">1</a></span>",
        "<hr noshade style= \"color: #c0c0c0; border-width: 0px\" width=\"30%\" align=\"left\" size=\"2\" >\r\n<a name=\"_footnote0\"></a><p style=\"text-align: left;"}, {}},
      {"the last part is only the end", [](TRVDocumentData& d) { d.AddNL("x", 0, 0); }, rvsoLastOnly, false, {}, {}},
      {"a page: doctype, escaped title, charset, style sheet",
       [](TRVDocumentData& d) { d.AddNL("x", 0, 0); }, rvsoUTF8, false,
       {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n<title>a &lt;b&gt; &amp; &quot;c&quot;</title>",
        "<style type=\"text/css\">\r\nbody {\r\n margin: 5px 5px 5px 5px;\r\n background-color: transparent;\r\n}\r\n/* ========== Text Styles",
        "</style>\r\n</head>\r\n<body>\r\n<p>x</p>\r\n</body></html>\r\n"},
       {}},
      {"inline CSS: the body carries its style, text its declarations",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         d.AddNL("b", 1, 0);
       },
       rvsoUTF8 | rvsoInlineCSS, false,
       {"<body style=\"margin: 5px 5px 5px 5px; background-color: transparent;\">",
        "<p style=\"text-align: left; text-indent: 0px; padding: 0px 0px 0px 0px; margin: 0px 0px 0px 0px;\"><span style=\"font-size: 10pt;"},
       {"<style", "class="}},
      {"an ANSI page declares the character set of text style 0 and writes 7-bit text",
       [](TRVDocumentData& d) {
         // Without the UTF-8 option the page takes its charset from text style 0, and 204 is the
         // Windows number of the Cyrillic set, hence Windows-1251. The letter itself is written as
         // a number: bytes D0 96 are U+0416, which is 1046 in decimal.
         d.Style().TextStyles[0].Charset = 204;
         d.AddNL(QString::fromUtf8("\xD0\x96"), 0, 0);
       },
       0, false, {"content=\"text/html; charset=Windows-1251\"", "<p>&#1046;</p>"}, {}},
      {"simplified: document font tags from style 0",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         // Style 0 becomes the font tag around the whole body. The later runs then write just what
         // differs from it: a b element for style 1, and size, colour and italics for style 3.
         d.AddNL("plain", 0, 0);
         d.AddNL("bold", 1, -1);
         d.AddNL("big", 3, -1);
       },
       rvsoMiddleOnly | rvsoUTF8, true,
       {"<font size=2 color=\"#000000\" face=\"Arial\">\r\n<p>plain<b>bold</b><font size=4 color=\"#ff0000\"><i>big</i></font></p>\r\n</font>\r\n"},
       {}},
      {"simplified: Default0Style opens no document font",
       [](TRVDocumentData& d) { d.AddNL("plain", 0, 0); }, rvsoMiddleOnly | rvsoDefault0Style, true, {"<p>plain</p>"},
       {"<font"}},
      {"simplified: a centred heading reopens the document font",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         d.AddNL("Head", 0, 3);
       },
       rvsoMiddleOnly | rvsoUTF8, true,
       {"<h2 align=\"center\"><font size=2 color=\"#000000\" face=\"Arial\">Head</font></h2>"}, {}},
      {"simplified: list types and a right-aligned item wrapper",
       [](TRVDocumentData& d) {
         AddStyles(d.Style());
         // This is a copy, so changing its alignment leaves style 0 as it is. Added after the
         // styles of AddStyles it gets number 4, the paragraph number given to the first marker
         // below.
         TParaInfo right = d.Style().ParaStyles[0];
         right.Alignment = TRVAlignment::rvaRight;
         d.Style().ParaStyles.Add(right);
         d.AddListMarker(0, 0, 1, 4);
         d.AddNL("bullet", 0, -1);
         // An ordinary paragraph between the two lists closes the bullets, so the numbered list
         // starts as a list of its own at the outer level.
         d.AddNL("p", 0, 0);
         d.AddListMarker(1, 0, 1, 0);
         d.AddNL("dec", 0, -1);
         d.AddListMarker(1, 1, 1, 0);
         d.AddNL("roman", 0, -1);
       },
       rvsoMiddleOnly | rvsoUTF8 | rvsoDefault0Style, true,
       {"<ul type=\"disc\">\r\n <div align=\"right\">\r\n <li>bullet</li>\r\n </div>\r\n</ul>", "<ol>\r\n <li>dec</li>\r\n <ol type=\"i\">"},
       {}},
      {"simplified XHTML: quoted margins and ending slashes",
       [](TRVDocumentData& d) {
         d.AddNL("a", 0, 0);
         d.AddNL("b", 0, -1);
         // This replaces the item's options instead of adding to them. The item then stays in the
         // paragraph but begins on a new line, which XHTML writes as a br with an ending slash.
         d.GetItem(1)->ItemOptions = rvioBR;
       },
       rvsoXHTML | rvsoUTF8 | rvsoDefault0Style, true,
       {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<html>", " leftmargin=\"0\" topmargin=\"0\" rightmargin=\"0\" bottommargin=\"0\">", "a<br />b"},
       {"<!DOCTYPE"}},
  };
  // Each row gets a new document and new saving data, so styles, counters and file names of one
  // case cannot leak into the next.
  for (const WriterCase& c : cases) {
    TRVDocumentData doc;
    c.Build(doc);
    TRVHTMLSavingData sd;
    // Contains all the characters that need escaping. It shows up in the cases that save a whole
    // page; a save of the middle part writes no head.
    sd.Title = "a <b> & \"c\"";
    // The two values tell the margin styles apart: the normal writer turns 5 into a CSS margin of
    // the body, the simplified one writes the 0 as four margin attributes.
    sd.LeftMargin = sd.TopMargin = sd.RightMargin = sd.BottomMargin = c.Simplified ? 0 : 5;
    bool ok = false;
    const QByteArray html = Save(doc, c.Options, c.Simplified, &sd, &ok);
    EXPECT_TRUE(ok) << c.Name;
    // This row lists no expected fragments, so the whole output is compared instead. That also
    // proves that the document's text is not written with the last part.
    if (c.Options == rvsoLastOnly) {
      EXPECT_EQ(html, QByteArray("</body></html>\r\n")) << c.Name;
    }
    for (const QByteArray& e : c.Expected)
      EXPECT_TRUE(html.contains(e)) << c.Name << "\nmissing: " << e.constData() << "\nin:\n" << html.constData();
    for (const QByteArray& f : c.Forbidden) EXPECT_FALSE(html.contains(f)) << c.Name << ": " << f.constData();
  }
}

// Covers what a document's hooks can do during a save: watch the progress first, then replace link
// targets and items and wrap paragraphs.
TEST(HtmlWriter, HooksAndProgress) {
  // The two sizes sit on either side of the limit: a document of 1000 items reports no progress at
  // all, one of 1001 does.
  for (int count : {1000, 1001}) {
    TRVDocumentData doc;
    for (int i = 0; i < count; ++i) doc.AddNL("x", 0, 0);
    auto hooks = std::make_shared<TRVSaveHooks>();
    QList<int> stages;
    // Stage and percentage are packed into one number so that the list can be compared simply:
    // stage 1 at 1 percent is 1001, and stage 2 at 100 percent is 2100.
    hooks->OnProgress = [&](TRVLongOperation, TRVProgressStage s, int p) { stages << int(s) * 1000 + p; };
    doc.Hooks = hooks;
    Save(doc, kMain, false);
    if (count == 1000) {
      EXPECT_TRUE(stages.isEmpty());
    } else {
      ASSERT_EQ(stages.size(), 102);  // starting, 1..100 percent, ending
      EXPECT_EQ(stages.first(), 0);
      EXPECT_EQ(stages[1], 1001);
      EXPECT_EQ(stages.last(), 2100);
    }
  }
  TRVDocumentData doc;
  AddStyles(doc.Style());
  // The target must not reach the output: the hyperlink hook sets another one and adds an extra
  // attribute.
  doc.AddNL("link", 2, 0, "ignored");
  doc.AddNL("item", 0, 0);
  auto hooks = std::make_shared<TRVSaveHooks>();
  hooks->OnWriteHyperlink = [](int, TCustomRVData&, int, TRVSaveFormat, QString& t, QString& e) {
    t = "topic.html";
    e = "target=\"_blank\"";
  };
  // Item 0 leaves doDefault alone and is written as usual. Item 1 clears it, so the hook's text
  // stands in place of the item's own, still inside the paragraph that the writer opens and
  // closes.
  hooks->OnSaveItemToFile = [](const QString&, TCustomRVData&, int aItemNo, TRVSaveFormat, bool, QString& s,
                               bool& doDefault) {
    if (aItemNo == 1) {
      s = "<em>replaced</em>";
      doDefault = false;
    }
  };
  // Called at both ends of a paragraph. The end call gets the number after the paragraph's last
  // item, so the paragraph that holds item 0 alone is framed by s0 and e1.
  hooks->OnSaveParaToHTML = [](TCustomRVData&, int aItemNo, bool aStart, bool, QString& s) {
    s = QString("<!--%1%2-->").arg(aStart ? "s" : "e").arg(aItemNo);
  };
  doc.Hooks = hooks;
  const QByteArray html = Save(doc, kMain, false);
  EXPECT_TRUE(html.contains("<!--s0--><p><a class=\"rvts2\" href=\"topic.html\" target=\"_blank\">link</a></p>\r\n<!--e1-->"))
      << html.constData();
  EXPECT_TRUE(html.contains("<p><em>replaced</em></p>"));
}

// Three ways for a save to fail: no styles to work with, an exception from a hook, and a file that
// cannot be created. Each has to come back as a false result and not as an exception.
TEST(HtmlWriter, FailuresGiveFalse) {
  TRVNoteData orphan;  // no root, so no style sheet
  orphan.AddNL("x", 0, 0);
  TRVHTMLSavingData sd;
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  EXPECT_FALSE(SaveHTMLToStreamEx(orphan, buf, clNone, nullptr, sd, TRVHTMLSavingPart::rvhtmlspComplete));
  EXPECT_TRUE(buf.data().isEmpty());
  // A failing hook: false, the text so far kept, the nesting restored.
  TRVDocumentData doc;
  doc.AddNL("before", 0, 0);
  doc.AddNL("boom", 0, 0);
  auto hooks = std::make_shared<TRVSaveHooks>();
  hooks->OnSaveItemToFile = [](const QString&, TCustomRVData&, int aItemNo, TRVSaveFormat, bool, QString&, bool&) {
    if (aItemNo == 1) throw std::runtime_error("hook failed");
  };
  doc.Hooks = hooks;
  // Starts as true so that the check below proves the save itself set it to false.
  bool ok = true;
  const QByteArray html = Save(doc, kMain, false, &sd, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(html.startsWith("<p>before</p>"));
  // The nesting level is raised while a document is being written. It must be back at 0 even after
  // the exception, because the same saving data may serve another save.
  EXPECT_EQ(sd.Level, 0);
  TRVDocumentData plain;
  plain.AddNL("x", 0, 0);
  TRVHTMLSavingData sd2;
  // The folder does not exist, so the file cannot be opened for writing.
  EXPECT_FALSE(SaveHTMLEx(plain, "/nonexistent-dir/page.html", clNone, nullptr, sd2, TRVHTMLSavingPart::rvhtmlspComplete));
}

namespace {

// A document with every item kind and style property.
void BuildEverything(TRVDocumentData& d, const QString& aFolder) {
  AddStyles(d.Style());
  d.DocParameters.Title = "All <items>";
  d.AddNL("Heading & more", 0, 1);
  // Item 0 is the heading, so this named anchor lands inside the h1.
  d.SetCheckpointInfo(0, {}, "top", false);
  d.AddNL("Plain  text with ", 0, 0);
  d.AddNL("bold", 1, -1);
  d.AddNL(", a ", 0, -1);
  // Holds a space, a question mark, an equals sign and an ampersand, which a checker would
  // complain about if the attribute were not escaped correctly.
  d.AddNL("link", 2, -1, "http://example.org/a b?x=1&y=2");
  d.AddNL(", big ", 3, -1);
  d.AddNL("sup", 4, -1);
  d.AddNL(" and ", 0, -1);
  d.AddNL("dotted", 5, -1);
  // A two-byte and a four-byte UTF-8 character, followed by text that looks like a tag and must
  // come out escaped.
  d.AddNL(QString::fromUtf8(" caf\xC3\xA9 \xF0\x9F\x98\x80 <tag>"), 0, -1);
  d.AddNL("second line", 0, -1);
  d.GetItem(d.ItemCount() - 1)->ItemOptions = rvioBR;
  d.AddTab(0, -1);
  auto label = std::make_unique<TRVLabelItemInfo>(rvsLabel, 1, "label text");
  label->ItemOptions |= rvioSameAsPrev;
  d.AddItem({}, std::move(label));
  d.AddNL("Boxed paragraph", 0, 2);
  // Or-ed in, unlike the line break above, so that the item keeps the paragraph start AddNL gave
  // it.
  d.GetItem(d.ItemCount() - 1)->ItemOptions |= rvioPageBreakBefore;
  d.AddListMarker(0, 0, 1, 0);
  d.AddNL("bullet one", 0, -1);
  d.AddListMarker(0, 1, 1, 0);
  d.AddNL("bullet two", 0, -1);
  d.AddListMarker(1, 0, 1, 0);
  d.AddNL("number one", 0, -1);
  d.AddBreak(2, 0x0000FF);
  TRVGraphicItemInfo* pic = d.AddPicture("lib-1", 0);
  pic->GraphicData = PngData(4, 3, Qt::red);
  pic->GraphicFormat = "png";
  pic->Alt = "a \"red\" box";
  // The picture itself is 4 by 3 pixels, so its shown width differs from its real one.
  pic->ImageWidth = 8;
  auto hot = std::make_unique<TRVHotGraphicItemInfo>();
  hot->ItemText = "lib-2";
  hot->GraphicData = PngData(2, 2, Qt::blue);
  hot->GraphicFormat = "png";
  // The tag is the link target of a clickable picture, as it is for text in a link style.
  hot->Tag = "other.html";
  hot->ItemOptions |= rvioSameAsPrev;
  d.AddItem("lib-2", std::move(hot));
  AddTopic(d, 1);
  auto note = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
  note->TextStyleNo = 4;
  note->Document().AddNL("Footnote text ", 0, 0);
  note->Document().AddItem({}, std::make_unique<TRVNoteReferenceItemInfo>());
  // Item 1 is the reference just added, after the note's text. The flag keeps the note's number on
  // the same line as that text.
  note->Document().GetItem(1)->ItemOptions |= rvioSameAsPrev;
  note->ItemOptions |= rvioSameAsPrev;
  d.AddItem({}, std::move(note));
  d.AddNL("", 0, 0);
  d.BindNested();
  Q_UNUSED(aFolder);
}

// Writes the page to a file and has xmllint parse it, as HTML or, when aHtml is false, as strict
// XML. Error output must be empty as well, since an exit code of 0 alone would let a page with
// warnings pass. aErr must not be null: it receives the tool's output on success too.
bool XmllintOk(const QByteArray& aPage, bool aHtml, QByteArray* aErr) {
  xqvtest::TempDir dir;
  const QString file = dir.file("page.html");
  xqvtest::writeFile(file, aPage);
  QStringList args;
  if (aHtml) args << "--html";
  args << "--noout" << file;
  auto r = xqvtest::runProcess("xmllint", args);
  *aErr = r.out + r.err;
  return r.started && r.exitCode == 0 && r.err.isEmpty();
}

}  // namespace

// Saves the full document in three ways and has an outside parser read each result, which finds
// unbalanced or badly escaped markup that a search for fragments would miss.
TEST(HtmlWriter, PagesPassTheirCheckers) {
  XQV_REQUIRE_TOOL("xmllint");
  xqvtest::TempDir dir;
  {
    TRVDocumentData doc;
    BuildEverything(doc, dir.path());
    TRVHTMLSavingData sd;
    sd.Path = dir.path() + '/';
    sd.ImagesPrefix = "img";
    // Two middle parts are checked because the list code takes different roads: here the markers
    // are written as text, in the second save as real list elements.
    const QByteArray middle = Save(doc, kMain | rvsoMarkersAsText, false, &sd);
    TRVHTMLSavingData sd2;
    sd2.Path = dir.path() + '/';
    const QByteArray middle2 = Save(doc, kMain, false, &sd2);
    for (const QByteArray& m : {middle, middle2}) {
      // The middle part is not a page by itself, so it gets a minimal head and body around it
      // before the parser sees it.
      const QByteArray page = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html><head>"
                              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>t</title>"
                              "</head><body>\r\n" + m + "</body></html>\r\n";
      QByteArray err;
      EXPECT_TRUE(XmllintOk(page, true, &err)) << err.constData() << "\n" << page.constData();
    }
  }
  {
    TRVDocumentData doc;
    BuildEverything(doc, dir.path());
    doc.DocParameters.TitlePage = false;
    doc.HeaderFooter(1).AddNL("footer", 0, 0);
    TRVHTMLSaveControl control(doc);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // An XHTML page has to be well-formed XML, so it goes to the XML parser, which accepts no
    // unclosed tag and no bare ampersand. Title and text hold characters that would break it if
    // unescaped.
    ASSERT_TRUE(control.SaveHTMLToStreamEx(buf, dir.path() + '/', "x & <y>", "img", {}, {}, "cp",
                                           rvsoXHTML | rvsoUTF8 | rvsoHeaderFooter));
    QByteArray err;
    EXPECT_TRUE(XmllintOk(buf.data(), false, &err)) << err.constData() << "\n" << buf.data().constData();
    EXPECT_TRUE(buf.data().contains("<br clear=\"all\" />\r\n<p style="));
  }
  // Asked for here and not at the top, so the checks with xmllint have already run by this point.
  XQV_REQUIRE_TOOL("tidy");
  {
    TRVDocumentData doc;
    BuildEverything(doc, dir.path());
    TRVHTMLSaveControl control(doc);
    const QString file = dir.file("simple.html");
    ASSERT_TRUE(control.SaveHTML(file, "Simple & plain", "img", rvsoUTF8));
    auto r = xqvtest::runProcess("tidy", {"-e", "-q", file});
    EXPECT_TRUE(r.started);
    // tidy ends with 0 for a good page, 1 for warnings and 2 for errors. Warnings are accepted, as
    // the simplified writer uses old presentation tags on purpose of its format.
    EXPECT_LT(r.exitCode, 2) << r.out.constData() << r.err.constData();
    EXPECT_FALSE(r.err.contains("Error:")) << r.err.constData();
  }
}

// A picture used more than once must share one file, so a second use adds a reference but no file.
TEST(HtmlWriter, PicturesAreSavedOnce) {
  xqvtest::TempDir dir;
  TRVDocumentData doc;
  for (int i = 0; i < 2; ++i) {
    TRVGraphicItemInfo* pic = doc.AddPicture("lib-7", 0);
    pic->GraphicData = PngData(3, 3, Qt::green);
    pic->GraphicFormat = "png";
  }
  // The same pixels as the first two under another name. It still gets its own file, img2.png,
  // which shows that sharing goes by the library name and not by the contents.
  TRVGraphicItemInfo* other = doc.AddPicture("lib-8", 0);
  other->GraphicData = PngData(3, 3, Qt::green);
  other->GraphicFormat = "png";
  TRVHTMLSavingData sd;
  sd.Path = dir.path() + '/';
  // The prefix includes a folder that the test does not create; the save has to make it before it
  // writes the first picture.
  sd.ImagesPrefix = "pics/img";
  const QByteArray html = Save(doc, kMain, false, &sd);
  EXPECT_EQ(QDir(dir.path() + "/pics").entryList(QDir::Files), QStringList({"img1.png", "img2.png"}));
  EXPECT_EQ(html.count("src=\"pics/img1.png\""), 2) << html.constData();

  // Image-list images: opaque ones once per background, transparent ones once.
  TRVImageList list;
  QImage opaque(4, 4, QImage::Format_ARGB32);
  opaque.fill(Qt::red);
  QImage clear(4, 4, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  list.Images << opaque << clear;
  TRVHTMLSavingData sd2;
  sd2.Path = dir.path() + "/list/";
  sd2.ImagesPrefix = "b";
  // White occurs twice, so the third round must add nothing. Two different backgrounds for one
  // image and a single file for the other make 2 + 1 = 3 files, and as many entries in the list of
  // shared images.
  for (TRVColor back : {clWhite, TRVColor(0x00FFFF), clWhite}) {
    sd2.SaveSharedImage(&list, 0, nullptr, &doc, 0, back);
    sd2.SaveSharedImage(&list, 1, nullptr, &doc, 0, back);
  }
  EXPECT_EQ(QDir(dir.path() + "/list").entryList(QDir::Files).size(), 3);
  EXPECT_EQ(sd2.FSharedImages.Count(), 3);
}

TEST(HtmlWriter, CssOfTheMainRoad) {
  // The editor's export: the body as the middle part and the CSS apart.
  TRVDocumentData doc;
  AddStyles(doc.Style());
  AddTopic(doc, 1);
  const QByteArray html = Save(doc, kMain, false);
  // The anchor comes from the checkpoint that AddTopic sets on the heading. It is written inside
  // the h1, before the span of the text, whose special characters are escaped.
  EXPECT_TRUE(html.startsWith("<h1 class=\"rvps1\"><a name=\"t1\"></a><span class=\"rvts0\">Topic 1 &amp; its &lt;title&gt;</span></h1>"))
      << html.constData();
  QBuffer css;
  css.open(QIODevice::WriteOnly);
  // Text and CSS come from separate calls. The class names in the HTML mean something only if this
  // sheet is built from the same styles.
  SaveCSSToStream(doc.Style(), css, 0, TRVHTMLEncoding::rvhtmleUTF8, " ");
  EXPECT_TRUE(css.data().contains(".list0 {"));
}

// Font tags are written as the difference between a run's font and the font around it. The closing
// call must get the same arguments as the opening one, or the tags would not balance.
TEST(HtmlWriter, FontTagsRelativeToTheNormalStyle) {
  TRVStyle st;
  AddStyles(st);
  TRVHTMLSavingData sd;
  const TFontInfo& normal = st.TextStyles[0];
  TFontInfo boldNormal = normal;
  boldNormal.Style = fsBold;
  TFontInfo italic = normal;
  italic.Style = fsItalic;
  // Leaving bold, entering italic; closing restores the surrounding state.
  EXPECT_EQ(sd.OpenFontTag(italic, boldNormal, true), QString("</b><i>"));
  EXPECT_EQ(sd.CloseFontTag(italic, boldNormal, true), QByteArray("</i><b>"));
  EXPECT_EQ(sd.OpenFontTag(st.TextStyles[4], normal, true), QString("<sup>"));
  EXPECT_EQ(sd.CloseFontTag(st.TextStyles[4], normal, true), QByteArray("</sup>"));
  // Here the colour is a separate argument and replaces that of the font. Everything else equals
  // the surrounding font, so the tag carries the colour alone.
  EXPECT_EQ(sd.OpenFontTag2(normal, 0x0000FF, normal, false), QString("<font color=\"#ff0000\">"));
  EXPECT_EQ(sd.CloseFontTag2(normal, 0x0000FF, normal, false), QByteArray("</font>"));
  TRVMarkerFont marker;
  marker.FontName = "Symbol";
  // With the colour equal to the surrounding one, the face is the only difference left. The last
  // argument decides whether that difference is written or dropped.
  marker.Color = normal.Color;
  EXPECT_EQ(sd.OpenFontTag3(marker, normal, false), QString());
  EXPECT_EQ(sd.OpenFontTag3(marker, normal, true), QString("<font face=\"Symbol\">"));
  EXPECT_EQ(sd.CloseFontTag3(marker, normal, true), QByteArray("</font>"));
}

// A document saved in stretches side by side gives the bytes of one walk:
// topics with lists, tables, links and named anchors; topics whose
// numbered anchor sends their stretch back to the saving thread; lists that
// run up to the next topic's start; anchors counted across stretches.
TEST(HtmlWriter, StretchesSideBySideSaveAsOneWalk) {
  TRVDocumentData doc;
  AddStyles(doc.Style());
  for (int i = 0; i < 150; ++i) {
    AddTopic(doc, i);
    // An empty name gives a numbered anchor, and its number depends on all the numbered ones
    // before it, so a thread that starts in the middle of the document cannot know it.
    if (i % 7 == 3) doc.SetCheckpointInfo(doc.ItemCount() - 1, {}, QString(), false);
    // No paragraph follows the item, so the list is still open where the next topic, and perhaps
    // the next stretch, begins.
    if (i % 11 == 5) {
      doc.AddListMarker(0, 0, 1, 0);
      doc.AddNL(QStringLiteral("a list open up to the next topic"), 0, -1);
    }
    // Text beyond ASCII (two-, three- and four-byte UTF-8) and a space the
    // XHTML save writes as a numbered reference.
    if (i % 5 == 1) doc.AddNL(QString::fromUtf8("R\u00e9sum\u00e9 \u2013 \U0001F600  two spaces"), 0, 0);
    if (i % 13 == 6) {  // notes numbered across the document, listed at its end
      // Odd topics give footnotes and even ones endnotes. Topic 110 qualifies, as 110 = 8 * 13 +
      // 6, and adds an endnote; its text is looked for further down.
      auto note = std::make_unique<TRVNoteItemInfo>(i % 2 ? rvsFootnote : rvsEndnote);
      note->TextStyleNo = 4;
      note->Document().AddNL(QStringLiteral("note %1").arg(i), 0, 0);
      note->ItemOptions |= rvioSameAsPrev;
      doc.AddItem({}, std::move(note));
    }
  }
  doc.BindNested();
  // Topic 149 also qualifies for a note (149 = 11 * 13 + 6), so the last item is that note, and
  // this is the item before it. The numbered anchor near the end shows whether the count came
  // through all the stretches.
  doc.SetCheckpointInfo(doc.ItemCount() - 2, {}, QString(), false);
  // Says where a stretch may begin: at an item whose checkpoint name starts with 't', as the topic
  // headings do. Items without a checkpoint, or with an empty name, do not match.
  const auto topicStart = [](const TCustomRVItemInfo& anItem) {
    return anItem.Checkpoint && anItem.Checkpoint->Name.startsWith(u't');
  };
  // The thread count is global, so it is set back to 0 before returning. The final checkpoint
  // number is handed out too: a later save that goes on counting needs it to be right, not just
  // the text.
  const auto save = [&](int aThreads, bool aStretches, int& aCheckpoints) {
    XqvSetParallelThreads(aThreads);
    TRVHTMLSavingData sd;
    if (aStretches) sd.StretchStart = topicStart;
    sd.StretchItems = 40;
    sd.CheckpointsPrefix = QStringLiteral("cp");
    const QByteArray html = Save(doc, kMain, false, &sd);
    aCheckpoints = sd.CheckpointNo;
    XqvSetParallelThreads(0);
    return html;
  };
  int oneWalkAnchors = 0;
  const QByteArray oneWalk = save(1, false, oneWalkAnchors);
  // Guards the comparison: a short document would say little about splitting.
  ASSERT_GT(oneWalk.size(), 100000);
  EXPECT_TRUE(oneWalk.contains("<a name=\"cp"));
  EXPECT_TRUE(oneWalk.contains("note 110"));
  // Threads finish in a different order from run to run, so the comparison is made several times.
  for (int round = 0; round < 3; ++round) {
    int anchors = 0;
    const QByteArray stretched = save(4, true, anchors);
    // The sizes come first, and the texts are compared inside EXPECT_TRUE, so a failure does not
    // print two pages of over 100000 bytes.
    ASSERT_EQ(stretched.size(), oneWalk.size()) << round;
    EXPECT_TRUE(stretched == oneWalk) << round;
    EXPECT_EQ(anchors, oneWalkAnchors);
  }
  int anchors = 0;
  EXPECT_TRUE(save(1, true, anchors) == oneWalk);  // one thread: one walk

  // Handed over in parts (each stretch saved away is one), HTML and XHTML:
  // the parts joined are the bytes of one walk, and read as UTF-8 side by
  // side they are the text of one reading.
  for (const TRVSaveOptions options : {kMain, TRVSaveOptions(kMain | rvsoXHTML)}) {
    XqvSetParallelThreads(1);
    const QByteArray walk = Save(doc, options, false);
    XqvSetParallelThreads(4);
    std::vector<QByteArray> parts;
    TRVHTMLSavingData sd;
    sd.StretchStart = topicStart;
    sd.StretchItems = 40;
    // With this set, the root document's bytes are collected as a list of parts and the stream
    // stays empty.
    sd.RootParts = &parts;
    EXPECT_TRUE(Save(doc, options, false, &sd).isEmpty());  // nothing goes to the stream
    // Shows that the document really was split; a single part would make the comparison below pass
    // without testing anything.
    EXPECT_GT(parts.size(), size_t(3));
    QByteArray joined;
    for (const QByteArray& part : parts) joined += part;
    EXPECT_TRUE(joined == walk) << options;
    EXPECT_TRUE(RVUtf8PartsToString(parts) == QString::fromUtf8(walk)) << options;
    XqvSetParallelThreads(0);
  }
}

// Items whose HTML save leaves something for the saving thread, as the
// program's separators do. A position item sets the saving thread's current
// position (on that thread: at once, or in its after-step when saved away);
// a reader item writes the position it finds, which only the saving thread
// knows (it refuses to be saved away); a counted item logs its number in its
// after-step.
struct TAfterSteps {
  QString Position;
  QStringList Counted;
  int PositionSteps = 0;  // after-steps of position items
  int PositionsHere = 0;  // position items saved on the saving thread
};
// The items reach their log through this pointer and do not check it for null, so it must be set
// before a save starts. It is touched in SaveToHTML and AfterHTMLSavedAway, both on the saving
// thread, and therefore needs no lock.
TAfterSteps* gAfterSteps = nullptr;

class TStepItem : public TRVLabelItemInfo {
 public:
  enum TKind { Position, Reader, Counted };
  TStepItem(TKind aKind, const QString& aText) : TRVLabelItemInfo(rvsLabel, 0, aText), Kind(aKind) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  // The road on the saving thread: the text is written and its step done at once, so a reader
  // further on finds the position already up to date.
  bool SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                  TRVHTMLSavingData& aSD) override {
    if (Kind == Reader) {
      aOut += "<i>" + gAfterSteps->Position.toUtf8() + "</i>";
      return true;
    }
    Write(aOut);
    if (Kind == Position) ++gAfterSteps->PositionsHere;
    Step();
    return true;
  }
  // May run on another thread, so it writes to aOut and leaves the shared log alone. The result
  // tells the saving thread what remains: nothing can be done here for a reader, each counted item
  // needs its after-step, and of the position items the latest one is enough.
  TRVHTMLAway SaveToHTMLAway(QByteArray& aOut, TCustomRVData&, int, const QString&, TRVHTMLSavingData&) override {
    if (Kind == Reader) return TRVHTMLAway::Refused;
    Write(aOut);
    return Kind == Counted ? TRVHTMLAway::Written : TRVHTMLAway::WrittenLatest;
  }
  void AfterHTMLSavedAway() override {
    if (Kind == Position) ++gAfterSteps->PositionSteps;
    Step();
  }

 private:
  void Write(QByteArray& aOut) const { aOut += "<b>" + Text.toUtf8() + "</b>"; }
  // Shared by both roads, so an item leaves the same trace whether it was saved here or away. A
  // position overwrites the one before, while counted items pile up, which is why their order can
  // be checked.
  void Step() const {
    if (Kind == Position) gAfterSteps->Position = Text;
    else gAfterSteps->Counted << Text;
  }
  TKind Kind;
};

// What the items leave for the saving thread is what one walk leaves: each
// reader finds the position of the last position item before it (also when
// that one's stretch was saved away), the position at the end is the last
// one, every counted item's after-step runs, in document order. Of the
// position items of a stretch saved away, only the last one's after-step runs.
TEST(HtmlWriter, AfterStepsOfStretchesLeaveWhatOneWalkLeaves) {
  TRVDocumentData doc;
  AddStyles(doc.Style());
  for (int i = 0; i < 150; ++i) {
    const int heading = doc.ItemCount();  // the topic's first item
    AddTopic(doc, i);
    ASSERT_TRUE(doc.GetItem(heading)->Checkpoint) << i;
    // New items go in right behind the heading; at moves on with each one, so they stand in the
    // order of the calls below.
    int at = heading + 1;
    const auto insert = [&](TStepItem::TKind aKind, const QString& aText) {
      auto item = std::make_unique<TStepItem>(aKind, aText);
      // Keeps the inserted item in the heading's paragraph, so that it does not split the topic.
      item->ItemOptions |= rvioSameAsPrev;
      doc.InsertItem(at++, std::move(item));
    };
    // Being first in its topic, the reader must find the last position of the topic before. In
    // topic 2 that is q1, since 1 % 4 == 1 gave topic 1 a second position item; in topic 147 it is
    // p146.
    if (i % 5 == 2) insert(TStepItem::Reader, QString());  // before its topic's position item
    insert(TStepItem::Position, QStringLiteral("p%1").arg(i));
    if (i % 3 == 0) insert(TStepItem::Counted, QStringLiteral("c%1").arg(i));
    if (i % 4 == 1) insert(TStepItem::Position, QStringLiteral("q%1").arg(i));
  }
  doc.BindNested();
  const auto topicStart = [](const TCustomRVItemInfo& anItem) {
    return anItem.Checkpoint && anItem.Checkpoint->Name.startsWith(u't');
  };
  const auto save = [&](int aThreads, TAfterSteps& aSteps) {
    gAfterSteps = &aSteps;
    XqvSetParallelThreads(aThreads);
    TRVHTMLSavingData sd;
    sd.StretchStart = topicStart;
    sd.StretchItems = 40;
    // The log of this save is filled while Save runs; the pointer is cleared afterwards because
    // aSteps belongs to the caller.
    const QByteArray html = Save(doc, kMain, false, &sd);
    XqvSetParallelThreads(0);
    gAfterSteps = nullptr;
    return html;
  };
  TAfterSteps one;
  const QByteArray oneWalk = save(1, one);
  EXPECT_TRUE(oneWalk.contains("<b>p149</b>"));
  EXPECT_TRUE(oneWalk.contains("<i>p146</i>"));  // in topic 147
  EXPECT_TRUE(oneWalk.contains("<i>q1</i>"));    // in topic 2
  // 149 % 4 == 1, so the last topic ends with a second position item, and that one has the last
  // word.
  EXPECT_EQ(one.Position, QStringLiteral("q149"));
  // The multiples of 3 from 0 to 147 are 50 topics.
  EXPECT_EQ(one.Counted.size(), 50);
  const int positions = one.PositionsHere;
  // One item for each of the 150 topics, and a second one for the 38 topics 1, 5, 9 up to 149.
  EXPECT_EQ(positions, 150 + 38);
  for (int round = 0; round < 3; ++round) {
    TAfterSteps stretched;
    EXPECT_TRUE(save(4, stretched) == oneWalk) << round;
    EXPECT_EQ(stretched.Position, one.Position) << round;
    EXPECT_EQ(stretched.Counted, one.Counted) << round;
    // At least one position item must have been saved away, otherwise the equal results would
    // prove nothing about after-steps.
    EXPECT_GT(stretched.PositionSteps, 0) << round;
    // In one walk each position item takes its step. Here the sum has to be smaller, because
    // within a stretch saved away the earlier position items are skipped.
    EXPECT_LT(stretched.PositionSteps + stretched.PositionsHere, positions) << round;
  }
}

// The notes of a long document are looked for on threads while the list
// markers are numbered: they come out numbered and listed in document order,
// as in one walk, also those in table cells and those of the last items.
TEST(HtmlWriter, NotesOfALongDocumentInDocumentOrder) {
  TRVDocumentData doc;
  AddStyles(doc.Style());
  // Builds a note whose text holds its running number, so the order of the notes can be read from
  // the page.
  const auto note = [](int aNo, bool anEndnote) {
    auto n = std::make_unique<TRVNoteItemInfo>(anEndnote ? rvsEndnote : rvsFootnote);
    n->TextStyleNo = 4;
    n->Document().AddNL(QStringLiteral("note %1").arg(aNo), 0, 0);
    n->ItemOptions |= rvioSameAsPrev;
    return n;
  };
  int notes = 0;
  // The limit counts items, not topics, and is tested between topics, so the document may end up
  // slightly longer.
  for (int i = 0; doc.ItemCount() < 40000; ++i) {
    AddTopic(doc, i);
    if (i % 97 == 5) doc.AddItem({}, note(notes++, i % 2));
    if (i % 89 == 7) {  // a note inside a table cell
      auto table = std::make_unique<TRVTableItemInfo>(1, 2);
      for (int c = 0; c < 2; ++c) {
        TRVTableCellData* cell = table->Cell(0, c);
        cell->Clear();
        cell->AddNL(QStringLiteral("cell"), 0, 0);
        // The first cell gets a footnote and the second an endnote, numbered in the order in which
        // a walk through the table meets them.
        cell->AddItem({}, note(notes++, c == 1));
      }
      table->ParaNo = 0;
      doc.AddItem({}, std::move(table));
    }
  }
  doc.AddNL(QStringLiteral("last"), 0, 0);
  // The very last item is a note, so a search split into ranges must not lose the end of the last
  // range.
  doc.AddItem({}, note(notes++, false));
  doc.BindNested();
  const auto save = [&](int aThreads) {
    XqvSetParallelThreads(aThreads);
    const QByteArray html = Save(doc, kMain, false);
    XqvSetParallelThreads(0);
    return html;
  };
  const QByteArray oneWalk = save(1);
  ASSERT_TRUE(oneWalk.contains(QByteArray("note " + QByteArray::number(notes - 1))));
  // The last note is a footnote, yet its anchor number is the count of all notes less one:
  // footnotes and endnotes share one numbering from 0.
  EXPECT_TRUE(oneWalk.contains(QByteArray("_footnote" + QByteArray::number(notes - 1))));
  // No stretches are set up in this test, so the threads have just the search for notes to share.
  const QByteArray threaded = save(4);
  ASSERT_EQ(threaded.size(), oneWalk.size());
  EXPECT_TRUE(threaded == oneWalk);
}

// Parts read as UTF-8 side by side give what one reading of them joined
// gives, whatever they hold: well-formed text beyond ASCII, byte order marks,
// and bytes that are not well-formed UTF-8 (overlong, a surrogate, a
// sequence cut at a part's end and finished in the next one).
TEST(HtmlWriter, Utf8PartsReadAsOneText) {
  // Holds characters of two, three and four bytes besides ASCII, so each sequence length is read
  // in every part made from it.
  const QByteArray text = QString::fromUtf8("<p>caf\u00e9 \u2013 \U0001F600</p>\r\n").toUtf8();
  // Some literals are split in two because a hex escape takes in all the hex digits that follow:
  // without the split, the letter b after \x80 would become part of the number. For the cut dash,
  // E2 80 ends one part and 93 begins the next, which together are U+2013.
  const QList<std::vector<QByteArray>> cases = {
      {text, text, text},
      {"\xEF\xBB\xBF" + text, text},           // a mark where the text starts is dropped
      {text, "\xEF\xBB\xBF" + text, text},     // elsewhere it is a character
      {text, "a\xC0\x80" "b", text},               // overlong
      {text, "a\xED\xA0\x80" "b", text},          // a surrogate
      {text + "\xE2\x80", "\x93" + text, text},  // a character cut between parts
      {text, "\x80", "\xF4\x90\x80\x80", text},  // a lone continuation; above U+10FFFF
      {QByteArray(), text, QByteArray()},
      {text + "\xE2", "b" + text},            // a cut character that never ends
      {text + "\xF0\x9F", "\x98", "\x80" + text},  // one character over three parts
      {text, "\xEF\xBB", "\xBF" + text},     // a mark cut in the middle of the text
      {"\xEF\xBB", "\xBF" + text},           // ... and where the text starts
      {text, text + "\xE2\x80"},              // the text ends inside a character
      {QByteArray(), QByteArray()},
      {text + "\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF" + text},  // parts that end in whole characters
  };
  // The same over parts of a large text, which are read on threads of their own.
  const QByteArray big = text.repeated(400 * 1024 / text.size());
  const QList<std::vector<QByteArray>> large = {
      {big, big, big, big},
      {"\xEF\xBB\xBF" + big, "\xEF\xBB\xBF" + big, big},
      {big, "a\xC0\x80" + big, big},                 // not well-formed: read in one go
      {big + "\xE2\x80", "\x93" + big, big, big},    // a character cut between parts
      {big, QByteArray(), big, big, big + "\xF0\x9F\x98\x80"},
  };
  XqvSetParallelThreads(4);
  for (const auto& group : {cases, large})
    for (qsizetype c = 0; c < group.size(); ++c) {
      // The expected text is Qt's own reading of all the bytes at once, so bad bytes must give the
      // same replacement characters in the same places, even where a sequence runs over a
      // boundary.
      QByteArray joined;
      for (const QByteArray& part : group[c]) joined += part;
      EXPECT_EQ(RVUtf8PartsToString(group[c]), QString::fromUtf8(joined)) << c;
    }
  // Puts the global thread count back, so the tests that follow do not inherit the four threads.
  XqvSetParallelThreads(0);
}
