/*
 * Feeds ordinary, malformed and oversized input to the plain text, Markdown and HTML readers, and
 * nested tables to the RTF one, then checks the resulting document, warnings and errors. Read
 * makes a new document from bytes, while TRVReader and the file functions insert through a
 * TRVEditor into an existing one, where undo and the target's styles matter. Structure is compared
 * through Describe, which writes paragraphs and tables as lines of text. Items refer to formatting
 * by index, so checks on fonts and paragraphs look the index up in the document's style sheet.
 */
#include "ReaderTestSupport.h"

#include "XqvTestSupport.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>

using namespace rvreadtest;

namespace {

// Returns the first text item that contains aText, with case respected, or null. It looks at the
// document's top-level items alone, so text inside table cells or notes is not found. The item
// still belongs to the document.
TCustomRVItemInfo* FindText(TCustomRVData& d, const QString& aText) {
  for (int i = 0; i < d.ItemCount(); ++i)
    if (d.GetItem(i)->IsText() && d.GetItemText(i).contains(aText)) return d.GetItem(i);
  return nullptr;
}

// Levels count from 0, so -1 means there is no list marker at the top level. The cast is valid
// because the item style has been checked first.
int MaxMarkerLevel(TCustomRVData& d) {
  int level = -1;
  for (int i = 0; i < d.ItemCount(); ++i)
    if (d.GetItemStyle(i) == rvsListMarker) level = qMax(level, static_cast<TRVMarkerItemInfo*>(d.GetItem(i))->Level);
  return level;
}

}  // namespace

TEST(PlainTextReader, LinesTabsBomAndInvalidBytes) {
  // The literal is split after the byte-order mark because a hex escape takes in every hex digit
  // that follows: the "f" of "first" would become part of \xBF.
  const QByteArray bytes = "\xEF\xBB\xBF" "first\tcol\r\nsecond \xFF end\n\nfourth\n";
  TReadDoc r = Read(TRVReaderFormat::rvrfText, bytes);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // The mark disappears, CRLF and LF both end a paragraph, and the lone 0xFF becomes one U+FFFD.
  // The blank line stays as an empty paragraph, but the final newline does not start another.
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("first\\tcol\nsecond \uFFFD end\n\nfourth"));
  // A tab is an item of its own, so "first" is item 0 and the tab item 1.
  EXPECT_EQ(r.Doc->GetItemStyle(1), rvsTab);
  // Every paragraph is in the caller's styles: nothing was added to the sheet.
  EXPECT_EQ(r.Doc->Style().TextStyles.Count(), 1);
  EXPECT_EQ(r.Doc->Style().ParaStyles.Count(), 1);
}

TEST(PlainTextReader, InsertsAtCaretUndoablyInCurrentStylesAndAtIndex) {
  TRVDocumentData doc;
  TFontInfo bold;
  bold.Style = fsBold;
  const int boldNo = doc.Style().TextStyles.Add(bold);
  doc.AddNL(QStringLiteral("HeadTail"), 0, 0);
  TRVEditor ed(doc);
  // Caret offsets count from 1, the position before the first character, so four letters put the
  // caret at 5.
  ed.SetCaret(0, 5);   // after "Head"
  // The inserted text takes this style, while "Head" and "Tail" on either side keep theirs.
  ed.SetCurTextStyleNo(boldNo);
  TRVReader reader(TRVReaderFormat::rvrfText);
  ASSERT_TRUE(reader.InsertAtCaret(ed, "one\ntwo"));
  EXPECT_EQ(Describe(doc), QStringLiteral("Head**one**\n**two**Tail"));
  // One undo has to take back the whole insertion, including the split of "HeadTail" into two
  // paragraphs.
  ASSERT_TRUE(ed.Undo());
  EXPECT_EQ(Describe(doc), QStringLiteral("HeadTail"));
  // At an item index, undoable too.
  ASSERT_TRUE(reader.InsertAt(ed, doc, 1, "end"));
  // Index 1 was the item count at that moment, so the text went after the last item, as a
  // paragraph of its own.
  EXPECT_EQ(Describe(doc), QStringLiteral("HeadTail\nend"));
  ASSERT_TRUE(ed.Undo());
  EXPECT_EQ(doc.ItemCount(), 1);
  // A read-only editor is refused with a reason.
  ed.ReadOnly = true;
  QString error;
  EXPECT_FALSE(reader.InsertAtCaret(ed, "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(MarkdownReader, StructureNotesAndLoadOptions) {
  // Three nested lists, the innermost numbered, must give levels 0, 1 and 2. The note's definition
  // stands last but its text is expected at the reference, with no paragraph left at the end.
  const QByteArray md =
      "# Title\n\nSome *it* **bold**   spaced\nnext line[^a].\n\n"
      "- a\n  - b\n    1. c\n\n"
      "| x | y |\n|---|---|\n| 1 | 2 |\n\n"
      "[^a]: The *note*.\n";
  TReadDoc r = Read(TRVReaderFormat::rvrfMarkdown, md);
  ASSERT_TRUE(r.Ok);
  // Kept line breaks and collapsed blanks (the program's load options).
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("H1 **Title**\n"
                                             "Some _it_ **bold** spaced<br>next line^{The _note_.}.\n"
                                             "L0 a\nL1 b\nL2 c\n"
                                             "{**x**;**y**|1;2}"));
  // The opposite of both defaults: the line break turns into a single blank, and the run of three
  // blanks is kept.
  TRVReaderSettings s;
  s.MDKeepLineBreaks = false;
  s.MDCollapseWhitespace = false;
  TReadDoc r2 = Read(TRVReaderFormat::rvrfMarkdown, "a   b\nc\n", s);
  EXPECT_EQ(r2.Doc->GetItemText(0), QStringLiteral("a   b c"));
}

TEST(MarkdownReader, UnpairedParserEventsLeaveTheFormatsIntact) {
  // The parser can leave a span it never entered ("[](*)*": emphasis) and
  // enter one it never leaves ("*[](*)"); neither may change what follows.
  struct {
    const char* Markdown;
    // What Describe must give. Each input ends in a separate paragraph "next", so emphasis left
    // open by the first one would show up there as underscores. Where the first paragraph holds
    // nothing visible, "next" stands alone.
    const char* Described;
  } cases[] = {
      {"[](*)*\n\nnext\n", "next"},
      {"[](*)*x\n\nnext\n", "*x\nnext"},
      {"*[](*)a\n\nnext\n", "_a_\nnext"},
      {"b *[](*) c\n\n*next*\n", "b _ c_\n_next_"},
      {"- *[](*)\n\n  x\n\nnext\n", "L0 x\nnext"},
  };
  for (const auto& c : cases) {
    TReadDoc r = Read(TRVReaderFormat::rvrfMarkdown, c.Markdown);
    ASSERT_TRUE(r.Ok) << c.Markdown;
    EXPECT_EQ(Describe(*r.Doc), QString::fromUtf8(c.Described)) << c.Markdown;
  }
}

TEST(MarkdownReader, HeadingsTakeHeadingTemplates) {
  TRVDocumentData doc;
  TRVStyleTemplate t;
  // The reader finds the template by this name: "##" is a heading of level 2.
  t.Name = QStringLiteral("heading 2");
  // SizeDouble counts half points, so 33 is 16.5 points.
  t.TextStyle.SizeDouble = 33;
  // The two Valid sets name what the template defines, here the font size and the space before.
  // These are the two values looked for in the inserted heading.
  t.ValidTextProperties = RVProp(rvfiSize);
  t.ParaStyle.SpaceBefore = 12;
  t.ValidParaProperties = RVProp(rvpiSpaceBefore);
  const int id = doc.Style().StyleTemplates.Add(t).Id;
  TRVEditor ed(doc);
  TRVReader reader(TRVReaderFormat::rvrfMarkdown);
  ASSERT_TRUE(reader.InsertAtCaret(ed, "## Sub\n"));
  const TParaInfo& p = doc.Style().ParaStyles[doc.GetItemPara(0)];
  EXPECT_EQ(p.StyleTemplateId, id);
  EXPECT_EQ(p.SpaceBefore, 12);
  // The template does not define an outline level, so this one comes from the Markdown heading
  // itself.
  EXPECT_EQ(p.OutlineLevel, 2);
  EXPECT_EQ(doc.Style().TextStyles[doc.GetItemStyle(0)].SizeDouble, 33);
}

TEST(Readers, HyperlinkAndPictureCallbacks) {
  TRVReaderSettings s;
  TFontInfo linkFont;
  linkFont.Jump = true;
  linkFont.Color = 0xFF0000;
  TReadDoc r;
  // The style goes into the target document before the insertion, because the handler answers with
  // an index into that document's sheet.
  const int linkStyle = r.Doc->Style().TextStyles.Add(linkFont);
  QStringList seen;
  // The target, the extras and the format are input. The style number, tag and name are passed by
  // reference, and what the handler leaves in them is what the inserted item gets.
  s.OnReadHyperlink = [&](const QString& aTarget, const QString& aExtras, TRVReaderFormat aFormat, int& aStyleNo,
                          QString& aTag, QString& aName) {
    seen << QStringLiteral("%1|%2|%3").arg(aTarget, aExtras).arg(int(aFormat));
    aStyleNo = linkStyle;
    aTag = QStringLiteral("urltopic,") + aTarget;
    // Changing the case shows that the returned name replaces the link's text: the document is
    // searched for "GO" further down, not "go".
    aName = aName.toUpper();
  };
  QStringList pictures;
  // Records the address and leaves the picture item untouched, so it must still be empty at the
  // end.
  s.OnImportPicture = [&](const QString& aLocation, TRVGraphicItemInfo&) { pictures << aLocation; };
  TRVEditor ed(*r.Doc);
  TRVReader reader(TRVReaderFormat::rvrfHTML, s);
  ASSERT_TRUE(reader.InsertAtCaret(
      ed, "<p><a href='http://x.org/' target='_blank'>go <b>on</b></a> <img src='https://cdn.example/p.png'></p>"));
  // The handler runs once for each run of text, and this link has two, "go " and the bold "on".
  // The extras carry the link's other attributes, with the single quotes of the source turned into
  // double ones.
  EXPECT_EQ(seen, QStringList({QStringLiteral("http://x.org/|target=\"_blank\"|2"),
                               QStringLiteral("http://x.org/|target=\"_blank\"|2")}));
  TCustomRVItemInfo* go = FindText(*r.Doc, QStringLiteral("GO"));
  ASSERT_TRUE(go);
  EXPECT_EQ(go->Tag, QStringLiteral("urltopic,http://x.org/"));
  EXPECT_EQ(go->StyleNo, linkStyle);
  // The remote picture is not fetched: it stays named by its address for the handler.
  EXPECT_EQ(pictures, QStringList{QStringLiteral("https://cdn.example/p.png")});
  const int last = r.Doc->ItemCount() - 1;
  // An ASSERT, since the cast below is valid only for a picture item.
  ASSERT_EQ(r.Doc->GetItemStyle(last), rvsPicture);
  EXPECT_EQ(r.Doc->GetItemText(last), QStringLiteral("https://cdn.example/p.png"));
  EXPECT_TRUE(static_cast<TRVGraphicItemInfo*>(r.Doc->GetItem(last))->GraphicData.isEmpty());
}

TEST(HtmlReader, PictureFromFileKeepsItsFileName) {
  TRVReaderSettings s;
  // The src is a bare file name, which is looked up in this directory.
  s.BasePath = QStringLiteral(XQV_TEST_DATA_DIR "/data");
  TReadDoc r = Read(TRVReaderFormat::rvrfHTML, "<p><img src='red.png' width=8 alt='dot'></p>", s);
  ASSERT_EQ(r.Doc->GetItemStyle(0), rvsPicture);
  auto* pic = static_cast<TRVGraphicItemInfo*>(r.Doc->GetItem(0));
  EXPECT_EQ(pic->GraphicFormat, QStringLiteral("png"));
  // The directory differs from one machine to another, so just the end of the path is compared.
  EXPECT_TRUE(pic->ImageFileName.endsWith(QLatin1String("/data/red.png")));
  EXPECT_EQ(pic->Alt, QStringLiteral("dot"));
  EXPECT_EQ(pic->ImageWidth, 8);
}

// The reader settings the program fixes, and their opposites where they matter.
TEST(HtmlReader, SettingCases) {
  // One row of the table below. Set changes a fresh settings object before the read and may be
  // null, which leaves the defaults in force. Check then examines the result.
  struct Case {
    const char* Name;
    QByteArray Html;
    std::function<void(TRVReaderSettings&)> Set;
    std::function<void(TReadDoc&)> Check;
  };
  QByteArray deepLists;
  // Twelve lists nested in one another, levels 0 to 11, with no closing tags, so the reader also
  // has to cope with the input ending inside them.
  for (int i = 0; i < 12; ++i) deepLists += "<ul><li>l" + QByteArray::number(i);
  // One byte per letter in Windows-1251, so the word reads correctly only if the reader picks that
  // code page.
  const QByteArray cyrillic = QStringEncoder("windows-1251").encode(QStringLiteral("Привет"));
  const std::vector<Case> cases = {
      {"ids become checkpoints", "<p id='intro'>a</p><p><a name='n1'></a>b</p>", nullptr,
       [](TReadDoc& r) {
         EXPECT_GE(r.Doc->FindCheckpointByName(QStringLiteral("intro")), 0);
         EXPECT_GE(r.Doc->FindCheckpointByName(QStringLiteral("n1")), 0);
       }},
      {"ids ignored when switched off", "<p id='intro'>a</p><p><a name='n1'></a>b</p>",
       [](TRVReaderSettings& s) { s.IDAsCheckpoints = false; },
       [](TReadDoc& r) {
         EXPECT_LT(r.Doc->FindCheckpointByName(QStringLiteral("intro")), 0);
         // The setting concerns id attributes; a named anchor is still a checkpoint.
         EXPECT_GE(r.Doc->FindCheckpointByName(QStringLiteral("n1")), 0);
       }},
      {"hidden text skipped",
       "<style>.gone{display:none}</style><p>a<span class='gone'>b</span><span hidden>c</span>"
       "<span style='visibility:hidden'>d</span>e</p>",
       nullptr, [](TReadDoc& r) { EXPECT_EQ(Describe(*r.Doc), QStringLiteral("ae")); }},
      {"hidden text kept as hidden", "<p>a<span style='display:none'>b</span></p>",
       [](TRVReaderSettings& s) { s.SkipHiddenText = false; },
       [](TReadDoc& r) {
         // The text is now in the document, and its style is what marks it as hidden.
         TCustomRVItemInfo* b = FindText(*r.Doc, QStringLiteral("b"));
         ASSERT_TRUE(b);
         EXPECT_TRUE(r.Doc->Style().TextStyles[b->StyleNo].IsHidden());
       }},
      {"sizes round to half points",
       "<p><span style='font-size:10.3pt'>a</span><span style='font-size:13px'>b</span>"
       "<font size=4>c</font><span style='font-size:150%'>d</span></p>",
       nullptr,
       [](TReadDoc& r) {
         // Every span holds a different letter, so searching for the letter finds that span's item
         // and, through it, the style.
         auto size = [&](const char* t) { return r.Doc->Style().TextStyles[FindText(*r.Doc, QString::fromLatin1(t))->StyleNo].SizeDouble; };
         // 10.3 points are 20.6 half points, rounded to 21. With HalfPointFontSizes off, in the
         // next case, the size becomes 10 whole points and is stored as 20.
         EXPECT_EQ(size("a"), 21);   // 10.3 pt
         // 13 pixels x 0.75 = 9.75 points, or 19.5 half points, and the half is rounded up.
         EXPECT_EQ(size("b"), 20);   // 9.75 pt
         EXPECT_EQ(size("c"), 27);   // 13.5 pt
         // The percentage applies to the default size of 10 points: 15 points, stored as 30.
         EXPECT_EQ(size("d"), 30);   // 1.5 x 10 pt
       }},
      {"whole points when asked", "<p><span style='font-size:10.3pt'>a</span></p>",
       [](TRVReaderSettings& s) { s.HalfPointFontSizes = false; },
       [](TReadDoc& r) { EXPECT_EQ(r.Doc->Style().TextStyles[r.Doc->GetItemStyle(0)].SizeDouble, 20); }},
      {"list levels beyond 9 clamped", deepLists, nullptr,
       [](TReadDoc& r) {
         // Levels count from 0, so the deepest one allowed is one less than the limit. The items
         // beyond it are kept at that level, not dropped.
         EXPECT_EQ(MaxMarkerLevel(*r.Doc), RVMaxListLevels - 1);
         ASSERT_EQ(r.Doc->GetItemStyle(0), rvsListMarker);
         const int list = static_cast<TRVMarkerItemInfo*>(r.Doc->GetItem(0))->ListNo;
         // The list style has its full set of levels, so a marker at the clamped level still finds
         // an entry.
         EXPECT_EQ(r.Doc->Style().ListStyles[list].Levels.size(), RVMaxListLevels);
         EXPECT_FALSE(r.Warnings.isEmpty());
       }},
      {"meta charset wins over the code page",
       "<html><head><meta charset='windows-1251'></head><body><p>" + cyrillic + "</p></body></html>",
       [](TRVReaderSettings& s) { s.CodePage = 1252; },
       [](TReadDoc& r) { EXPECT_EQ(Describe(*r.Doc), QStringLiteral("Привет")); }},
      {"code page without meta", "<p>" + cyrillic + "</p>", [](TRVReaderSettings& s) { s.CodePage = 1251; },
       [](TReadDoc& r) { EXPECT_EQ(Describe(*r.Doc), QStringLiteral("Привет")); }},
      {"code page 0: UTF-8, Windows-1252 for invalid bytes", "<p>\x93q\x94 \xC3\xA9</p>", nullptr,
       [](TReadDoc& r) { EXPECT_EQ(Describe(*r.Doc), QStringLiteral("\u201Cq\u201D \u00E9")); }},
      {"byte-order mark wins over meta", "\xEF\xBB\xBF<meta charset='windows-1251'><p>\xC3\xA9</p>", nullptr,
       [](TReadDoc& r) { EXPECT_EQ(Describe(*r.Doc), QStringLiteral("\u00E9")); }},
      {"no background or document parameters",
       "<html><head><title>T</title></head><body bgcolor='#ff0000'><p>a</p></body></html>", nullptr,
       [](TReadDoc& r) {
         // By default the document keeps its own colour and title even though the HTML sets both,
         // so text inserted into an existing document does not alter them.
         EXPECT_EQ(r.Doc->Color, clNone);
         EXPECT_TRUE(r.Doc->DocParameters.Title.isEmpty());
       }},
      {"background and title when asked",
       "<html><head><title>T</title></head><body bgcolor='#ff0000'><p>a</p></body></html>",
       [](TRVReaderSettings& s) { s.ReadBackground = s.ReadDocParameters = true; },
       [](TReadDoc& r) {
         // #ff0000 is written red first, while TRVColor holds red in the lowest byte.
         EXPECT_EQ(r.Doc->Color, TRVColor(0x0000FF));
         EXPECT_EQ(r.Doc->DocParameters.Title, QStringLiteral("T"));
       }},
      {"links keep their target without base path", "<p><a href='page.html'>p</a></p>",
       [](TRVReaderSettings& s) { s.BasePath = QStringLiteral("/base"); },
       [](TReadDoc& r) { EXPECT_EQ(r.Doc->GetItemTag(0), QStringLiteral("page.html")); }},
      {"base path links when asked", "<p><a href='page.html'>p</a></p>",
       [](TRVReaderSettings& s) {
         s.BasePath = QStringLiteral("/base");
         // The case above sets the same base path without this flag and the link stays
         // "page.html". The path alone therefore serves files to be loaded, and the flag extends
         // it to links.
         s.BasePathLinks = true;
       },
       [](TReadDoc& r) { EXPECT_EQ(r.Doc->GetItemTag(0), QStringLiteral("/base/page.html")); }},
      {"css selectors and cascade",
       "<style>p{color:#00ff00} .c{font-weight:bold} #i{font-style:italic} p.c{color:#0000ff}</style>"
       "<p class='c' id='i' style='text-decoration:underline'>x</p>",
       nullptr,
       [](TReadDoc& r) {
         // Four rules meet in one item: the class gives bold, the id italic and the style
         // attribute underline. For the colour, p.c beats p because it is more specific, so the
         // text is blue, not green.
         const TFontInfo& f = r.Doc->Style().TextStyles[r.Doc->GetItemStyle(0)];
         EXPECT_EQ(f.Color, TRVColor(0xFF0000));   // blue, as 0x00BBGGRR
         EXPECT_TRUE(f.IsBold());
         EXPECT_TRUE(f.IsItalic());
         EXPECT_TRUE(f.IsUnderlined());
       }},
      {"blanks collapse, also at line ends", "<p> a  \n b <br> c </p>\n<p>\td </p>", nullptr,
       [](TReadDoc& r) {
         EXPECT_EQ(Describe(*r.Doc), QStringLiteral("a b<br>c\nd"));
         // Checks the item itself: the blanks around the newline became one, and the blank before
         // the break is gone.
         EXPECT_EQ(r.Doc->GetItemText(0), QStringLiteral("a b"));
       }},
      {"linked local style sheet, remote one ignored",
       "<link rel='stylesheet' href='style.css'><link rel='stylesheet' href='http://evil.example/x.css'>"
       "<p class='note'>n</p>",
       [](TRVReaderSettings& s) { s.BasePath = QStringLiteral(XQV_TEST_DATA_DIR "/data"); },
       [](TReadDoc& r) {
         // Both values come from the style sheet in the data directory, 18 being 9 points in half
         // points.
         const TFontInfo& f = r.Doc->Style().TextStyles[r.Doc->GetItemStyle(0)];
         EXPECT_EQ(f.Color, TRVColor(0x00FF00));
         EXPECT_EQ(f.SizeDouble, 18);
       }},
      {"table spans become merged cells",
       "<table><tr><td colspan=2>a</td><td rowspan=2>b</td></tr><tr><td>c</td><td>d</td></tr></table>", nullptr,
       [](TReadDoc& r) { EXPECT_EQ(Describe(*r.Doc), QStringLiteral("{a(2x1);b(1x2)|c;d}")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Settings are made anew for every case, so a switch set by one cannot affect the next.
    TRVReaderSettings s;
    // Calling an empty std::function throws, hence the test.
    if (c.Set) c.Set(s);
    TReadDoc r = Read(TRVReaderFormat::rvrfHTML, c.Html, s);
    // Leaves the whole test, so the remaining cases do not run. An ASSERT inside a Check leaves
    // just that lambda.
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    c.Check(r);
  }
}

TEST(Readers, HostileDeepHtml) {
  // 100,000-deep nesting: read, the deep part as text, with a note.
  {
    // A reader that called itself once per level, without a bound, could exhaust the stack here.
    QByteArray html = QByteArray("<div>").repeated(100000) + "deep" + QByteArray("</div>").repeated(100000);
    TReadDoc r = Read(TRVReaderFormat::rvrfHTML, html);
    ASSERT_TRUE(r.Ok);
    // FindText does not look into tables, so the text has to arrive at the top level of the
    // document.
    EXPECT_TRUE(FindText(*r.Doc, QStringLiteral("deep")));
    EXPECT_FALSE(r.Warnings.isEmpty());
    // The tables are never closed, so 2000 of them are still open when the input ends. The next
    // test checks how deep the tables that remain may go.
    QByteArray tables = QByteArray("<table><tr><td>").repeated(2000) + "cell";
    TReadDoc t = Read(TRVReaderFormat::rvrfHTML, tables);
    ASSERT_TRUE(t.Ok);
    EXPECT_FALSE(t.Warnings.isEmpty());
  }
}

// Tables nested 40 deep (no real document goes near): the readers keep the
// outer levels as tables and read the deeper ones as paragraphs, with a
// note and no text lost.
TEST(Readers, TablesNestedTooDeeplyAreReadAsParagraphs) {
  // Has to stay above the upper bound of 32 checked below, or no table would be nested too deeply.
  constexpr int kDepth = 40;
  QByteArray html, rtf = "{\\rtf1 ";
  // The "x" after the number ends the label, so a search for "L1x" cannot match the text of level
  // 10.
  for (int k = 1; k <= kDepth; ++k) html += "<table><tr><td>L" + QByteArray::number(k) + "x ";
  for (int k = 1; k <= kDepth; ++k) html += "</td></tr></table>";
  // RTF: each level's text, the deeper levels inside, then its cell's end.
  for (int k = 1; k <= kDepth; ++k)
    rtf += "\\pard\\intbl\\itap" + QByteArray::number(k) + " L" + QByteArray::number(k) + "x\\par ";
  // Closes the levels from the innermost outwards. Levels 40 to 2 end with \nestcell and \nestrow,
  // with the row's definition in a \nesttableprops group, while level 1 uses the ordinary \cell
  // and \row.
  for (int k = kDepth; k >= 1; --k)
    rtf += k > 1 ? "\\pard\\intbl\\itap" + QByteArray::number(k) +
                       "\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}"
                 : QByteArray("\\pard\\intbl\\itap1\\cell\\trowd\\cellx1000\\row");
  rtf += "}";
  const struct {
    const char* Name;
    TRVReaderFormat Format;
    QByteArray Bytes;
  } cases[] = {
      {"HTML", TRVReaderFormat::rvrfHTML, html},
      {"RTF", TRVReaderFormat::rvrfRTF, rtf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TReadDoc r = Read(c.Format, c.Bytes);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const int depth = TableDepth(*r.Doc);
    // The bounds leave the reader's exact limit open: at least 16 levels must stay tables, and at
    // most 32 of the 40 may.
    EXPECT_GE(depth, 16);
    EXPECT_LE(depth, 32);
    // FindItem is needed here because the text of the outer levels lies in table cells, where
    // FindText does not look.
    for (int k = 1; k <= kDepth; ++k) EXPECT_TRUE(FindItem(*r.Doc, QStringLiteral("L%1x").arg(k))) << k;
    EXPECT_TRUE(r.Warnings.join(' ').contains(QStringLiteral("nested too deeply"))) << r.Warnings.join('|').toStdString();
  }
}

TEST(Readers, NotesThatReferToThemselvesAreReadOnce) {
  // A note whose text refers to itself, and two notes that refer to each
  // other: each is expanded once per chain instead of again and again.
  const QByteArray html =
      "<p>x<a href=\"#fn1\" role=\"doc-noteref\">1</a></p>"
      "<section role=\"doc-endnotes\"><ol>"
      "<li id=\"fn1\"><p>one<a href=\"#fn1\" role=\"doc-noteref\">1</a><a href=\"#fn2\" role=\"doc-noteref\">2</a></p></li>"
      "<li id=\"fn2\"><p>two<a href=\"#fn1\" role=\"doc-noteref\">1</a></p></li>"
      "</ol></section>";
  // From the body, fn1 is expanded, its reference to itself stops, and fn2 is expanded inside it,
  // whose reference back to fn1 stops as well. Repeating the piece 20 times also repeats the ids,
  // so the reader meets duplicates too.
  TReadDoc r = Read(TRVReaderFormat::rvrfHTML, html.repeated(20));
  ASSERT_TRUE(r.Ok);
  EXPECT_TRUE(FindText(*r.Doc, QStringLiteral("x")));
}

TEST(Readers, HostileDeepMarkdown) {
  {
    // Three kinds of depth in one input: block quotes, list items and a run of emphasis marks that
    // nothing closes.
    QByteArray md = QByteArray("> ").repeated(100000) + "quoted\n\n" + QByteArray("- ").repeated(20000) + "item\n" +
                    QByteArray("*").repeated(100000) + "x\n";
    TReadDoc r = Read(TRVReaderFormat::rvrfMarkdown, md);
    ASSERT_TRUE(r.Ok);
    // Found at the top level, so the text survives however many quotes surround it.
    EXPECT_TRUE(FindText(*r.Doc, QStringLiteral("quoted")));
    EXPECT_LE(MaxMarkerLevel(*r.Doc), RVMaxListLevels - 1);
  }
}

TEST(Readers, HostileAttributesBytesAndPictures) {
  // A 50 MB attribute is dropped, the text stays; over the input bound the read fails with a reason.
  {
    // This input is within the default bound, as the first read succeeds. The same bytes are then
    // refused once the bound is 1 MB.
    QByteArray html = "<p title='" + QByteArray(50 * 1024 * 1024, 'a') + "'>text</p>";
    TReadDoc r = Read(TRVReaderFormat::rvrfHTML, html);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(Describe(*r.Doc), QStringLiteral("text"));
    TRVReaderSettings small;
    small.MaxInputBytes = 1024 * 1024;
    TReadDoc big = Read(TRVReaderFormat::rvrfHTML, html, small);
    EXPECT_FALSE(big.Ok);
    // The reason has to say that the input is too large, not merely that the read failed.
    EXPECT_TRUE(big.Error.contains(QLatin1String("larger")));
  }
  // Invalid UTF-8 in Markdown becomes U+FFFD.
  {
    // 0xC3 opens a two-byte sequence but 0x28 cannot continue it, so 0xC3 alone is replaced and
    // the "(" survives. 0xF0 0x90 is the start of a four-byte sequence cut off by the end of the
    // line.
    TReadDoc r = Read(TRVReaderFormat::rvrfMarkdown, "a\xC3\x28 b\xF0\x90\n");
    ASSERT_TRUE(r.Ok);
    // Compares the beginning only, which leaves open whether the cut-off sequence gives one
    // replacement character or two.
    EXPECT_TRUE(Describe(*r.Doc).startsWith(QStringLiteral("a\uFFFD( b\uFFFD")));
  }
  // A data: address that is no picture is left out; a file that is no picture is not loaded.
  {
    TReadDoc r = Read(TRVReaderFormat::rvrfHTML,
                      "<p>a<img src='data:image/png;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg=='>"
                      "<img src='/etc/passwd'></p>");
    ASSERT_TRUE(r.Ok);
    // The text "a" and the picture that names a file. The data: picture has left no item behind.
    EXPECT_EQ(r.Doc->ItemCount(), 2);
    ASSERT_EQ(r.Doc->GetItemStyle(1), rvsPicture);
    auto* pic = static_cast<TRVGraphicItemInfo*>(r.Doc->GetItem(1));
    EXPECT_TRUE(pic->GraphicData.isEmpty());
    // Stays empty because nothing was loaded; the address survives as the item's text alone.
    EXPECT_TRUE(pic->ImageFileName.isEmpty());
    EXPECT_EQ(pic->ItemText, QStringLiteral("/etc/passwd"));
    // One warning for each of the two pictures.
    EXPECT_EQ(r.Warnings.size(), 2);
  }
  // Markdown pictures go the same way; a real data: picture is loaded.
  {
    QFile f(QStringLiteral(XQV_TEST_DATA_DIR "/data/red.png"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The data: address is built from a real PNG, so it differs from the refused one above in its
    // content, not in its form.
    const QByteArray md = "![x](data:image/png;base64," + f.readAll().toBase64() + ") ![p](/etc/passwd)\n";
    TReadDoc r = Read(TRVReaderFormat::rvrfMarkdown, md);
    // The blank between the pictures is an item too, which puts them at 0 and 2.
    ASSERT_GE(r.Doc->ItemCount(), 3);
    auto* pic = static_cast<TRVGraphicItemInfo*>(r.Doc->GetItem(0));
    EXPECT_EQ(pic->GraphicFormat, QStringLiteral("png"));
    EXPECT_TRUE(static_cast<TRVGraphicItemInfo*>(r.Doc->GetItem(2))->GraphicData.isEmpty());
  }
}

TEST(Readers, FileInsertionsReadRelativeToTheFile) {
  TRVDocumentData doc;
  TRVEditor ed(doc);
  QString error;
  // The settings are left empty, so the base for the relative addresses in the file can come only
  // from the path passed here.
  ASSERT_TRUE(InsertHTMLFromFileEd(ed, QStringLiteral(XQV_TEST_DATA_DIR "/data/sample.html"), 0, {}, &error))
      << error.toStdString();
  bool picture = false;
  doc.IterateForward([&](TCustomRVData& d, int i) {
    // Having data shows that the picture's file was found. The flag keeps the answer for the last
    // picture visited.
    if (d.GetItemStyle(i) == rvsPicture) picture = !static_cast<TRVGraphicItemInfo*>(d.GetItem(i))->GraphicData.isEmpty();
    return true;
  });
  EXPECT_TRUE(picture);
  // Taken between the two insertions, so that the undo at the end can be seen to remove the second
  // and keep the first.
  const int count = doc.ItemCount();
  // 65001 is the number of the UTF-8 code page.
  ASSERT_TRUE(InsertMarkdownFromFileEd(ed, QStringLiteral(XQV_TEST_DATA_DIR "/data/simple.md"), 65001));
  EXPECT_GT(doc.ItemCount(), count);
  // A file that cannot be read gives false and an error naming it.
  EXPECT_FALSE(InsertTextFromFileUTF8(ed, QStringLiteral(XQV_TEST_DATA_DIR "/data/missing.txt"), {}, &error));
  EXPECT_TRUE(error.contains(QLatin1String("missing.txt")));
  // Each insertion is one undo step.
  ASSERT_TRUE(ed.Undo());
  // The failed insertion above must not have added an undo step, or this single undo would have
  // used it up and left the Markdown in place.
  EXPECT_EQ(doc.ItemCount(), count);
}
