// Golden Markdown of the writer's edge cases, one table: each case builds a
// small document, sets its Markdown properties and compares the whole
// output (every line ends with CR LF; written here as "\n" and compared
// after the line ends are checked).
#include "MdFixtures.h"

#include <QTextStream>

using namespace mdtest;

namespace {

// One row of the table. Build runs after Options and Extensions are set on a fresh document, so a
// case may still change other properties there, such as the line width or the table syntax.
struct GoldenCase {
  const char* Name;
  quint32 Options;        // save options
  quint32 Extensions;
  std::function<void(TRVDocumentData&)> Build;
  const char* Expected;   // with "\n" line ends
};

// Paragraph and text styles the cases share, made once per document.
struct Styles {
  // The text styles on this line index TextStyles. On the next line H1 to Quote index ParaStyles
  // and the rest index ListStyles. They hold just for the document whose style sheet MakeStyles
  // filled.
  int Bold, Italic, Link, Mono, Hidden, Strong, Emphasis;
  int H1, H2, H3, Quote, Bullets, Bullets2, Numbers3, Nested;
};

// Appends copies of style 0 with at most one property changed, so a difference in the output can
// be traced to that property. A second call on the same document would append the whole set again.
Styles MakeStyles(TRVDocumentData& d) {
  TRVStyle& st = d.Style();
  Styles s;
  s.Bold = AddText(st, [](TFontInfo& f) { f.Style = fsBold; });
  s.Italic = AddText(st, [](TFontInfo& f) { f.Style = fsItalic; });
  s.Link = AddText(st, [](TFontInfo& f) { f.Jump = true; });
  // The monospace case expects this font to change nothing: "int *p;" comes out as escaped text,
  // not as a code span.
  s.Mono = AddText(st, [](TFontInfo& f) { f.FontName = QStringLiteral("Courier New"); });
  s.Hidden = AddText(st, [](TFontInfo& f) { f.Options = rvteoHidden; });
  // Strong and Emphasis stay equal to style 0. Without AddTemplates nothing sets them apart from
  // plain text.
  s.Strong = AddText(st, [](TFontInfo&) {});
  s.Emphasis = AddText(st, [](TFontInfo&) {});
  s.H1 = AddPara(st, [](TParaInfo& p) { p.OutlineLevel = 1; });
  s.H2 = AddPara(st, [](TParaInfo& p) { p.OutlineLevel = 2; });
  s.H3 = AddPara(st, [](TParaInfo& p) { p.OutlineLevel = 3; });
  s.Quote = AddPara(st, [](TParaInfo&) {});
  s.Bullets = AddList(st, {false, false});
  s.Bullets2 = AddList(st, {false});
  s.Numbers3 = AddList(st, {true}, 3);
  // Levels 0, 1 and 2 are number, bullet, number, so each nesting step has a marker of another
  // width.
  s.Nested = AddList(st, {true, false, true});
  return s;
}

// Templates: "Normal", "heading 1" (bold), "Quote", "Strong", "Emphasis".
void AddTemplates(TRVDocumentData& d, const Styles& s) {
  // Needs the indexes from MakeStyles, called first on the same document, because the links are
  // written into the styles at the end.
  TRVStyle& st = d.Style();
  AddTemplate(st, QStringLiteral("Normal"));
  const int h1 = AddTemplate(st, QStringLiteral("heading 1"), [](TRVStyleTemplate& t) {
    t.TextStyle.Style = fsBold;
    // The valid set names which of the template's values count, so the value and its flag are set
    // in pairs, here and for the outline level.
    t.ValidTextProperties = RVProp(rvfiBold);
    t.ParaStyle.OutlineLevel = 1;
    t.ValidParaProperties = RVProp(rvpiOutlineLevel);
  });
  // This template sets no properties, so a quote is recognised through the link to it and not
  // through its formatting.
  const int quote = AddTemplate(st, QStringLiteral("Quote"));
  const int strong = AddTemplate(st, QStringLiteral("Strong"), [](TRVStyleTemplate& t) {
    t.Kind = TRVStyleTemplateKind::rvstkText;
  });
  const int emphasis = AddTemplate(st, QStringLiteral("Emphasis"), [](TRVStyleTemplate& t) {
    t.Kind = TRVStyleTemplateKind::rvstkText;
  });
  st.ParaStyles[s.H1].StyleTemplateId = h1;
  st.ParaStyles[s.Quote].StyleTemplateId = quote;
  st.TextStyles[s.Strong].StyleTemplateId = strong;
  st.TextStyles[s.Emphasis].StyleTemplateId = emphasis;
}

// A text that starts a new line of the last paragraph.
void AddLine(TCustomRVData& d, const QString& aText, int aStyle = 0) {
  // The text is first added with paragraph -1, as a continuation. Clearing "same as previous" and
  // setting the break flag then turns it into a new line of the same paragraph. A paragraph must
  // already exist.
  d.AddNL(aText, aStyle, -1);
  TCustomRVItemInfo* it = d.GetItem(d.ItemCount() - 1);
  it->SetOption(rvioSameAsPrev, false);
  it->SetOption(rvioBR, true);
}

// A note of kind aKind holding aText, continuing the last paragraph.
void AddNote(TCustomRVData& d, int aKind, const QString& aText) {
  auto note = std::make_unique<TRVNoteItemInfo>(aKind);
  note->Document().AddNL(aText, 0, 0);
  // Set before the note is handed over: -1 keeps the note in the running paragraph instead of
  // starting another.
  note->ParaNo = -1;
  d.AddItem({}, std::move(note));
}

// The marker opens the paragraph and carries its style; the text follows with -1, or it would
// become a paragraph outside the list item.
void Item(TRVDocumentData& d, int aList, int aLevel, const QString& aText, int aPara = 0) {
  d.AddListMarker(aList, aLevel, 1, aPara);
  d.AddNL(aText, 0, -1);
}

std::unique_ptr<TRVTableItemInfo> Table(int aRows, int aCols) {
  auto t = std::make_unique<TRVTableItemInfo>(aRows, aCols);
  for (int r = 0; r < aRows; ++r)
    for (int c = 0; c < aCols; ++c) {
      // Cleared first so that the cell holds just its own label, for example "r1c0" for row 1,
      // column 0.
      t->Cell(r, c)->Clear();
      t->Cell(r, c)->AddNL(QStringLiteral("r%1c%2").arg(r).arg(c), 0, 0);
    }
  return t;
}

// 2 + 4 + 16. The Setext and <br> options are off, so cases that need them add them or use other
// options.
constexpr quint32 kCompact = rvmdsoCompact | rvmdsoListInBlockQuote | rvmdsoOverrideImages;  // the program's 22
constexpr quint32 kAll = rvmdeTables | rvmdeFootnotes;

const GoldenCase kCases[] = {
    {"paragraphs-and-empty-paragraph", kCompact, kAll,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("first"), 0, 0);
       d.AddNL(QString(), 0, 0);
       d.AddNL(QStringLiteral("second"), 0, 0);
     },
     "first\n\n&nbsp;\n\nsecond\n"},
    {"atx-heading-compact", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       d.AddNL(QStringLiteral("Title"), 0, s.H2);
       d.AddNL(QStringLiteral("text"), 0, 0);
     },
     "## Title\n\ntext\n"},
    {"atx-heading-closing-hashes", 0, kAll,
     [](TRVDocumentData& d) { d.AddNL(QStringLiteral("Three"), 0, MakeStyles(d).H3); },
     "### Three ###\n"},
    {"setext-headings", rvmdsoUseSetextHeadings, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       // The underline is as long as the text: 12 signs here and 6 under "Second". The compact
       // case below has a single "=".
       d.AddNL(QStringLiteral("Twelve chars"), 0, s.H1);
       d.AddNL(QStringLiteral("Second"), 0, s.H2);
       // Setext underlines exist for two levels, so level 3 falls back to hashes.
       d.AddNL(QStringLiteral("Third"), 0, s.H3);
     },
     "Twelve chars\n============\n\nSecond\n------\n\n### Third ###\n"},
    {"setext-heading-compact", rvmdsoUseSetextHeadings | rvmdsoCompact, kAll,
     [](TRVDocumentData& d) { d.AddNL(QStringLiteral("Twelve chars"), 0, MakeStyles(d).H1); },
     "Twelve chars\n=\n"},
    {"bullets-and-the-following-list", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       Item(d, s.Bullets, 0, QStringLiteral("a"));
       Item(d, s.Bullets, 0, QStringLiteral("b"));
       Item(d, s.Bullets, 0, QStringLiteral("c"));
       // Two lists in a row with the same bullet would be read as one, so the second switches to
       // "-". After the paragraph "after" the bullet is "*" again.
       Item(d, s.Bullets2, 0, QStringLiteral("other list"));
       d.AddNL(QStringLiteral("after"), 0, 0);
       Item(d, s.Bullets, 0, QStringLiteral("again"));
     },
     "* a\n* b\n* c\n\n- other list\n\nafter\n\n* again\n"},
    {"ordered-list-from-3", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       // The 3 is the StartFrom of the list level. Both items carry it, since a Markdown reader
       // takes the start from the first item and counts on by itself.
       Item(d, s.Numbers3, 0, QStringLiteral("x"));
       Item(d, s.Numbers3, 0, QStringLiteral("y"));
     },
     "3. x\n3. y\n"},
    {"empty-level-1-item", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       d.AddNL(QStringLiteral("text"), 0, 0);
       // The list begins at level 1, so an empty level 0 item has to be written to hold it.
       // Indents add up the marker widths: 3 for "1. ", then 3 + 2 = 5 for "deeper".
       Item(d, s.Nested, 1, QStringLiteral("deep"));
       Item(d, s.Nested, 2, QStringLiteral("deeper"));
       Item(d, s.Nested, 0, QStringLiteral("top"));
     },
     "text\n\n1. &nbsp;\n   * deep\n\n     1. deeper\n\n1. top\n"},
    {"list-continued-lines", 0, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       Item(d, s.Numbers3, 0, QStringLiteral("one"));
       // A break inside an item is a backslash at the line end, and the next line is indented by
       // 3, the width of "3. ", to stay in the item.
       AddLine(d, QStringLiteral("two"));
     },
     "3. one\\\n   two\n"},
    {"quote-and-list-inside", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       AddTemplates(d, s);
       d.AddNL(QStringLiteral("quoted"), 0, s.Quote);
       // In compact mode the second line drops its ">"; Markdown still counts it to the quoted
       // paragraph.
       AddLine(d, QStringLiteral("lazy"));
       // With the list-in-quote option the ">" stands outside the bullet. The next case, without
       // it, has the bullet first and ">" on both lines.
       Item(d, s.Bullets, 0, QStringLiteral("listed"), s.Quote);
     },
     "> quoted\\\nlazy\n\n> * listed\n"},
    {"quote-after-marker-not-compact", 0, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       AddTemplates(d, s);
       Item(d, s.Bullets, 0, QStringLiteral("listed"), s.Quote);
       AddLine(d, QStringLiteral("more"));
     },
     "* > listed\\\n  > more\n"},
    {"line-breaks-heading-and-cell", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       d.AddNL(QStringLiteral("head"), 0, s.H2);
       // A hash heading ends with its line, so the second line is written as a heading of its own.
       AddLine(d, QStringLiteral("line"));
       d.AddNL(QStringLiteral("a"), 0, 0);
       AddLine(d, QStringLiteral("b"));
       auto t = Table(1, 2);
       // A table row must stay on one line, so both this break and the new paragraph in the next
       // cell become a blank.
       AddLine(*t->Cell(0, 0), QStringLiteral("x"));
       t->Cell(0, 1)->AddNL(QStringLiteral("next para"), 0, 0);
       d.AddItem({}, std::move(t));
     },
     "## head\n## line\n\na\\\nb\n\n| r0c0 x | r0c1 next para |\n| --- | --- |\n"},
    {"line-break-in-cell-as-br", kCompact | rvmdsoUseBR, kAll,
     [](TRVDocumentData& d) {
       auto t = Table(1, 1);
       AddLine(*t->Cell(0, 0), QStringLiteral("x"));
       d.AddItem({}, std::move(t));
     },
     "| r0c0<br>x |\n| --- |\n"},
    {"emphasis-by-templates", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       AddTemplates(d, s);
       // Bold inside the heading gets no asterisks, unlike the bold word in the paragraph below.
       d.AddNL(QStringLiteral("Bold"), s.Bold, s.H1);
       d.AddNL(QStringLiteral(" title"), 0, -1);
       d.AddNL(QStringLiteral("strong"), s.Strong, 0);
       d.AddNL(QStringLiteral(" and "), 0, -1);
       d.AddNL(QStringLiteral("emphasis"), s.Emphasis, -1);
       d.AddNL(QStringLiteral(" and "), 0, -1);
       d.AddNL(QStringLiteral("bold"), s.Bold, -1);
     },
     "# Bold title\n\n**strong** and *emphasis* and **bold**\n"},
    {"emphasis-without-templates", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       // With templates off, emphasis comes from the font alone.
       d.UseStyleTemplates = false;
       d.AddNL(QStringLiteral("Bold"), s.Bold, s.H1);
       d.AddNL(QStringLiteral("foo"), 0, 0);
       d.AddNL(QStringLiteral("bar"), s.Bold, -1);
       d.AddNL(QStringLiteral(" x"), 0, -1);
       // Asterisks between a letter and a bracket would not open or close emphasis, so a hair
       // space, &#8202;, is put on both outer sides.
       d.AddNL(QStringLiteral("(bar)"), s.Bold, -1);
       d.AddNL(QStringLiteral("y"), 0, -1);
       // Closing asterisks after a blank do not close, so the trailing blank moves behind them.
       // The bold blank further down gets no asterisks at all.
       d.AddNL(QStringLiteral("bold "), s.Bold, -1);
       d.AddNL(QStringLiteral("next"), 0, -1);
       d.AddNL(QStringLiteral(" "), s.Bold, -1);
       d.AddNL(QStringLiteral("opens"), s.Italic, -1);
     },
     "# Bold\n\nfoo**bar** x&#8202;**(bar)**&#8202;y**bold** next *opens*\n"},
    {"link-over-two-items", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       d.AddNL(QStringLiteral("see "), 0, 0);
       // Neighbouring items with the same target form one link. The blank in the target becomes
       // %20, while brackets in the text and the underscore in "x_y" are escaped.
       d.AddNL(QStringLiteral("the "), s.Link, -1, QStringLiteral("topic 2.html"));
       d.AddNL(QStringLiteral("topic"), s.Link, -1, QStringLiteral("topic 2.html"));
       d.AddNL(QStringLiteral(" and "), 0, -1);
       d.AddNL(QStringLiteral("[another]"), s.Link, -1, QStringLiteral("x_y"));
     },
     "see [the topic](<topic%202.html>) and [\\[another\\]](<x\\_y>)\n"},
    {"line-start-protection", kCompact, kAll,
     [](TRVDocumentData& d) {
       // "2024." would start a numbered list, so its first digit is written as the character
       // reference 50, which is "2".
       d.AddNL(QStringLiteral("2024. was a year"), 0, 0);
       d.AddNL(QStringLiteral("- not a list"), 0, 0);
       d.AddNL(QStringLiteral("# not a heading"), 0, 0);
       // The "#" stays bare here, as it means a heading just at the line start.
       d.AddNL(QStringLiteral("a*b_c | `d` #e"), 0, 0);
       // Markdown folds runs of blanks, so the middle one of three becomes &nbsp;.
       d.AddNL(QStringLiteral("a   b"), 0, 0);
     },
     "&#50;024. was a year\n\n\\- not a list\n\n\\# not a heading\n\na\\*b\\_c \\| \\`d\\` #e\n\na &nbsp; b\n"},
    {"monospace-is-plain-text", kCompact, kAll,
     [](TRVDocumentData& d) { d.AddNL(QStringLiteral("int *p;"), MakeStyles(d).Mono, 0); },
     "int \\*p;\n"},
    {"hidden-text", kCompact, kAll,
     [](TRVDocumentData& d) {
       const Styles s = MakeStyles(d);
       d.MarkdownProperties.SaveHiddenText = false;
       d.AddNL(QStringLiteral("secret"), s.Hidden, 0);
       // Once "secret" is skipped this blank leads the paragraph, where Markdown would drop it,
       // hence &nbsp;. The fully hidden paragraph below leaves nothing, not even the mark of an
       // empty one.
       d.AddNL(QStringLiteral(" shown"), 0, -1);
       d.AddNL(QStringLiteral("all hidden"), s.Hidden, 0);
       d.AddNL(QStringLiteral("last"), 0, 0);
     },
     "&nbsp;shown\n\nlast\n"},
    {"notes-as-footnotes", kCompact, kAll,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("text"), 0, 0);
       AddNote(d, rvsFootnote, QStringLiteral("first note"));
       // Footnotes and endnotes share one numbering, and their texts follow after the body. The
       // text box stays in place, in parentheses.
       AddNote(d, rvsEndnote, QStringLiteral("second note"));
       AddNote(d, rvsTextBox, QStringLiteral("boxed"));
     },
     "text[^1][^2](boxed)\n\n[^1]: first note\n\n[^2]: second note\n"},
    {"notes-without-footnotes", kCompact, rvmdeTables,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("text"), 0, 0);
       AddNote(d, rvsFootnote, QStringLiteral("note"));
     },
     "text(note)\n"},
    {"tables-as-html-without-the-extension", kCompact, 0,
     [](TRVDocumentData& d) {
       auto t = Table(2, 2);
       // Merges two columns of one row. The blank lines around the cell text in the expected HTML
       // let a Markdown reader parse it as Markdown.
       t->MergeCells(0, 0, 2, 1);
       d.AddItem({}, std::move(t));
     },
     "<table>\n<tr>\n<td colspan=\"2\">\n\nr0c0 r0c1\n\n</td>\n</tr>\n<tr>\n<td>\n\nr1c0\n\n</td>\n<td>\n\nr1c1\n\n"
     "</td>\n</tr>\n</table>\n"},
    {"atlassian-table-and-nested-table", kCompact, kAll,
     [](TRVDocumentData& d) {
       d.MarkdownProperties.TableSyntax = TRVMarkdownTableSyntax::rvmdtsAtlassian;
       auto t = Table(2, 1);
       // The inner table shares a row's single line, so it is written as compact HTML although the
       // table extension is on.
       t->Cell(1, 0)->AddItem({}, Table(1, 2));
       d.AddItem({}, std::move(t));
     },
     "|| r0c0 ||\n| r1c0 <table><tr><td>r0c0</td><td>r0c1</td></tr></table> |\n"},
    {"horizontal-line-and-tab", kCompact, kAll,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("a"), 0, 0);
       d.AddTab(0, -1);
       d.AddNL(QStringLiteral("b"), 0, -1);
       d.AddBreak(1, clBlack);
       d.AddNL(QStringLiteral("c"), 0, 0);
     },
     "a\tb\n\n***\n\nc\n"},
    {"wrapping-at-the-line-width", 0, kAll,
     [](TRVDocumentData& d) {
       // Replaces the 0 set by the test. "* one two three four" is exactly 20 wide, so the dash
       // wraps; at a line start it would be a bullet and is escaped. "8." wraps next and is
       // protected in the same way.
       d.MarkdownProperties.LineWidth = 20;
       const Styles s = MakeStyles(d);
       Item(d, s.Bullets, 0, QStringLiteral("one two three four - five six seven 8. nine"));
     },
     "* one two three four\n  \\- five six seven\n  &#56;. nine\n"},
};

// The expected text must use bare "\n"; a "\r\n" in it would end up with two CRs.
QString Golden(const char* aExpected) {
  return QString::fromUtf8(aExpected).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

TEST(MarkdownGolden, EdgeCases) {
  for (const GoldenCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TRVDocumentData d;
    d.MarkdownProperties.SaveOptions = c.Options;
    d.MarkdownProperties.Extensions = c.Extensions;
    // Zero turns wrapping off, so long expected lines stay whole unless a case sets a width.
    d.MarkdownProperties.LineWidth = 0;
    c.Build(d);
    const QString md = Save(d);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the trace names the
    // failing one.
    EXPECT_EQ(md.toStdString(), Golden(c.Expected).toStdString());
    // Every line break is CR LF.
    EXPECT_EQ(md.count(QLatin1Char('\n')), md.count(QLatin1String("\r\n")));
  }
}

// Code page 1200 writes UTF-16 little-endian, 65001 UTF-8, others through the
// code-page service; never a byte-order mark.
TEST(MarkdownGolden, CodePages) {
  TRVDocumentData d;
  // Covers a Latin letter, a Cyrillic one and a character that takes two UTF-16 units.
  d.AddNL(QStringLiteral("\u00E9t\u00E9 \u0436 \U0001F600"), 0, 0);
  const QString expected = QStringLiteral("\u00E9t\u00E9 \u0436 \U0001F600\r\n");
  const QByteArray utf8 = SaveBytes(d, 65001);
  EXPECT_EQ(utf8, expected.toUtf8());
  const QByteArray utf16 = SaveBytes(d, 1200);
  // size() counts UTF-16 units: 10 units give 20 bytes, and a byte-order mark would add 2. It is
  // an ASSERT because the lines below read these bytes.
  ASSERT_EQ(utf16.size(), expected.size() * 2);
  EXPECT_EQ(QByteArray(utf16.constData(), 2), QByteArray("\xE9\x00", 2));  // no FF FE first
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2), expected);
  // Code page 1251 has the Cyrillic letter, as E6, but neither the accented e nor the emoji. Each
  // lost character gives one "?", also the emoji with its two units.
  EXPECT_EQ(SaveBytes(d, 1251), QByteArray("?t? \xE6 ?\r\n"));
}

}  // namespace
