// The editing commands of the editor API: table blocks moved with their
// selection, paragraph breaks to line breaks, page breaks in paragraphs
// and table rows, a selection to a snippet library item and the syntax
// highlighting of a selection through a fake highlighter.
#include <gtest/gtest.h>

#include <QBuffer>

#include "EditorApiSupport.h"
#include "LibraryEditorFixture.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.Settings.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

// Gives the tests a table of known texts and a way to read a row back. The API is called through
// editor with control; the results are read from edit, so each check looks at the document itself.
class Commands : public apitest::TEditorFixture {
 protected:
  // A 3 x 3 table whose cells read "<row><col>", as the document's only item.
  TRVTableItemInfo* Table() {
    TRVDocumentData& d = edit->RVData();
    // The table has to be the only item, because the tests fetch it again as item 0.
    d.Clear();
    auto table = std::make_unique<TRVTableItemInfo>(3, 3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // The cell is emptied first so that its text becomes item 0 of the cell, the one that Row
        // reads.
        table->Cell(r, c)->Clear();
        table->Cell(r, c)->AddNL(QStringLiteral("%1%2").arg(r).arg(c), 0, 0);
      }
    table->ParaNo = 0;
    // The raw pointer is taken before the move, which leaves the unique_ptr empty. From AddItem on
    // the document owns the table, so the pointer is good only while that item stays in it.
    TRVTableItemInfo* t = table.get();
    d.AddItem(QString(), std::move(table));
    edit->Editor().SetCaret(0, 0);
    return t;
  }
  // Joins the first item of each cell in row r with spaces, so row 0 of a fresh table reads "00 01
  // 02" and any change of column order shows in the string.
  static QString Row(TRVTableItemInfo* t, int r) {
    QStringList out;
    for (int c = 0; c < t->ColCount(); ++c) out << t->Cell(r, c)->GetItemText(0);
    return out.join(QLatin1Char(' '));
  }
};

}  // namespace

// Every case builds a fresh table, selects a block of rows or columns, moves it one place and then
// checks both the cell texts and the selection, which has to travel with the block.
TEST_F(Commands, TableBlocksMoveWithTheirSelection) {
  struct TCase {
    bool Rows;
    int First, Span;
    bool Forward;
    QString Row0;      // row 0 afterwards (columns moved)
    QString Col0;      // column 0 afterwards, top to bottom (rows moved)
    int NewFirst;      // -1: nothing moved
  };
  // In the second case columns 1 and 2 move left past column 0: row 0 turns from "00 01 02" into
  // "01 02 00", and the selection then starts at 0 and still spans 2. Only the string for the
  // moved direction is filled in; the other is not compared.
  const TCase cases[] = {
      {false, 2, 1, true, "00 01 02", {}, -1},   // the last column cannot go right
      {false, 1, 2, false, "01 02 00", {}, 0},   // the second and third to the front
      {false, 0, 1, false, "00 01 02", {}, -1},  // the first cannot go left
      {false, 0, 1, true, "01 00 02", {}, 1},
      {true, 2, 1, true, {}, "00 10 20", -1},    // the last row cannot go down
      {true, 0, 2, true, {}, "20 00 10", 1},
      {true, 1, 1, false, {}, "10 00 20", 0},
  };
  for (const TCase& c : cases) {
    // A new table for each case keeps the moves from adding up, as the expected strings all start
    // from the unmoved order.
    TRVTableItemInfo* t = Table();
    if (c.Rows) {
      t->SelectRows(c.First, c.Span);
      editor->MoveSelectedTableRows(control, c.Forward);
    } else {
      t->SelectCols(c.First, c.Span);
      editor->MoveSelectedTableColumns(control, c.Forward);
    }
    // The table is looked up again after the command instead of relying on the old pointer, so the
    // check holds even if the command put another table object in its place.
    t = dynamic_cast<TRVTableItemInfo*>(edit->RVData().GetItem(0));
    ASSERT_NE(t, nullptr);
    if (c.Rows) {
      QStringList col;
      // Column 0 is read from top to bottom, so a moved row shows by its leading digit: rows 0 and
      // 1 moved down give "20 00 10".
      for (int r = 0; r < 3; ++r) col << t->Cell(r, 0)->GetItemText(0);
      EXPECT_EQ(col.join(QLatin1Char(' ')), c.Col0) << c.First;
    } else {
      EXPECT_EQ(Row(t, 0), c.Row0) << c.First;
    }
    int row = 0, col = 0, colSpan = 0, rowSpan = 0;
    // The bounds come back through references with the column span before the row span; swapping
    // the last two would compare the wrong span below.
    ASSERT_TRUE(t->GetNormalizedSelectionBounds(false, row, col, colSpan, rowSpan));
    // With NewFirst at -1 the block must still start where it was selected: First 2 stays 2.
    // Otherwise the new start counts: rows 0 and 1 moved down start at 1.
    EXPECT_EQ(c.Rows ? row : col, c.NewFirst < 0 ? c.First : c.NewFirst);
    EXPECT_EQ(c.Rows ? rowSpan : colSpan, c.Span);
  }
  // A read-only control moves nothing.
  TRVTableItemInfo* t = Table();
  // The same move gives "01 00 02" in the fourth case above, so an unchanged row here can only
  // come from the read-only state.
  t->SelectCols(0, 1);
  edit->ReadOnly() = true;
  editor->MoveSelectedTableColumns(control, true);
  EXPECT_EQ(Row(dynamic_cast<TRVTableItemInfo*>(edit->RVData().GetItem(0)), 0), QStringLiteral("00 01 02"));
}

TEST_F(Commands, ParagraphBreaksBecomeLineBreaksAndPageBreaksToggle) {
  TRVDocumentData& d = edit->RVData();
  // Restores the starting point of three one-letter paragraphs as items 0 to 2, with the caret in
  // front of "a". It is called before each part that needs untouched paragraphs.
  auto three = [&] {
    d.Clear();
    apitest::Fill(d, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    edit->Editor().SetCaret(0, 1);
  };
  three();
  editor->ConvertParagraphBreaksToLineBreaks(control, false);
  EXPECT_EQ(apitest::ParagraphCount(d), 1);
  // The texts stay separate items; items 1 and 2 now carry the line break flag in place of a
  // paragraph start.
  EXPECT_TRUE(d.GetItem(1)->BR() && d.GetItem(2)->BR());
  // A single Undo must bring back all three paragraphs, so the whole conversion has to be one undo
  // step however many breaks it changes.
  EXPECT_TRUE(edit->Editor().Undo());
  EXPECT_EQ(apitest::ParagraphCount(d), 3);
  // Only the selection: "b" joins "a", "c" stays a paragraph.
  three();
  // Offsets count from 1 in front of the first character, so the selection runs from before "a" to
  // behind "b" and holds just the break between them.
  edit->Editor().SetSelectionBounds(0, 1, 1, 2);
  editor->ConvertParagraphBreaksToLineBreaks(control, true);
  EXPECT_EQ(apitest::ParagraphCount(d), 2);
  // Item 2 is "c". It lies outside the selection and must go on starting its own paragraph, which
  // leaves two in all.
  EXPECT_TRUE(d.IsParaStart(2));
  // The paragraph after a table keeps its start.
  d.Clear();
  apitest::Fill(d, {QStringLiteral("a"), QStringLiteral("#TABLE x|y"), QStringLiteral("after")});
  edit->Editor().SetCaret(0, 1);
  editor->ConvertParagraphBreaksToLineBreaks(control, false);
  // "after" is the last item. Joining it to the table with a line break would take away its
  // paragraph start, so the conversion has to leave out the paragraph that follows a table.
  EXPECT_TRUE(d.IsParaStart(d.ItemCount() - 1));
  // No result to compare: the call only has to return without failing when there is no control.
  editor->ConvertParagraphBreaksToLineBreaks(nullptr, false);

  // Page breaks: twice in a paragraph, twice in a cell (the row's flag).
  three();
  edit->Editor().SetCaret(1, 1);
  editor->TogglePageBreak(control);
  // The flag is read from the item that starts the caret's paragraph, here item 1, "b". The second
  // toggle must take it off again.
  EXPECT_TRUE(d.GetItem(1)->PageBreakBefore());
  editor->TogglePageBreak(control);
  EXPECT_FALSE(d.GetItem(1)->PageBreakBefore());
  TRVTableItemInfo* t = Table();
  // Opens the cell in row 1, column 2 of item 0 for editing, so that the next command starts from
  // inside the table and not from the main document.
  ASSERT_TRUE(edit->Editor().EditCell(0, 1, 2));
  editor->TogglePageBreak(control);
  t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(0));
  // Inside a table the break belongs to the whole row: row 1 gets the flag, while the text in the
  // cell must stay without one.
  EXPECT_TRUE(t->Row(1).PageBreakBefore);
  EXPECT_FALSE(t->Cell(1, 2)->GetItem(0)->PageBreakBefore());
  editor->TogglePageBreak(control);
  t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(0));
  EXPECT_FALSE(t->Row(1).PageBreakBefore);
}

namespace {

// Answers a fixed RTF of two paragraphs for "pascal", nothing otherwise.
class TFakeHighlighter : public TXqvCliService, public IXqvCliServiceSyntaxHighlighter {
 public:
  bool HighlightCodeToRTFStream(const QString& aCode, const QString& aLanguageCode, QIODevice& aStream) override {
    // The code is noted before the language is looked at, so refused requests are recorded too.
    // The last check of the test reads the entry left by the refused "cobol" call.
    Codes << aCode;
    if (aLanguageCode != QLatin1String("pascal")) return false;
    // The answer has a paragraph break between "begin" and "end;", which the ConvertParagraphs
    // setting works on, and does not contain the word "code", so the test can tell that the
    // selection was replaced.
    aStream.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}{\\colortbl;\\red0\\green0\\blue255;}"
                  "\\f0{\\cf1\\b begin}\\par end;\\par}");
    return true;
  }
  // The codes received, in the order of the calls.
  QStringList Codes;
};

class LibraryCommands : public apitest::TLibraryEditorFixture {
 protected:
  void SetUp() override {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The container is global and outlives a single test, so the service is registered only if it
    // is not there yet, and before the base class sets up its part.
    if (!c.IsRegistered<IXqvCliServiceRichView>()) RegisterServiceRichView(c);
    TLibraryEditorFixture::SetUp();
  }
};

}  // namespace

// Turns a selection with two library items into a snippet, then runs the highlighter on plain
// text, once for each value of the paragraph setting.
TEST_F(LibraryCommands, SelectionBecomesSnippetAndHighlightedCode) {
  TRVDocumentData& d = edit->RVData();
  d.Clear();
  apitest::Fill(d, {QStringLiteral("Before "), QStringLiteral("after")});
  const QString version = Item(QStringLiteral("Version"), 5);
  const QString doc = Item(QStringLiteral("Doc"), 3);
  // "Before " has seven characters, so offset 8 is behind its last one and the two library items
  // land between "Before " and "after".
  edit->Editor().SetCaret(0, 8);
  editor->InsertLibraryItem(control, version, false);
  editor->InsertLibraryItem(control, doc, false);
  // Starting at -1 makes sure that the 0 expected below was really written by the command.
  int converted = -1, deleted = -1;
  // Nothing is selected yet, so no snippet may be made: the id is empty and the count of converted
  // items is 0.
  EXPECT_TRUE(editor->ConvertSelectionToSnippet(control, true, converted, deleted).isEmpty());
  EXPECT_EQ(converted, 0);
  edit->Editor().SelectAll();
  const QString id = editor->ConvertSelectionToSnippet(control, true, converted, deleted);
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(XqvLibraryItems->GetItemKind(id), 7);
  EXPECT_EQ(XqvLibraryItems->GetItemSource(id), 1);
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(id).remove(QLatin1Char('.')), QStringLiteral("rvf"));
  // The selection held two library items. Each must be counted once, as converted or as deleted;
  // the check leaves open which of the two happened to it.
  EXPECT_EQ(converted + deleted, 2) << converted << " " << deleted;
  // The selection is now the snippet's placeholder.
  int snippets = 0;
  // Each placeholder that names the new snippet adds 1, as the comparison yields true or false.
  // Exactly one must have taken the place of the selection.
  for (int i = 0; i < d.ItemCount(); ++i)
    if (auto* s = dynamic_cast<TXqvRVItemLibSnippet*>(d.GetItem(i))) snippets += s->LibItemId() == id;
  EXPECT_EQ(snippets, 1);
  EXPECT_FALSE(edit->RVData().GetPlainText(1, false).contains(QStringLiteral("after")));

  // Syntax highlighting: two paragraphs joined by a line break, or kept.
  static const auto fake = std::make_shared<TFakeHighlighter>();
  // The fake is static because the registration lasts as long as the global container; a repeated
  // run of the test then finds the same object still registered.
  if (!xqv::di::GlobalContainer().IsRegistered<IXqvCliServiceSyntaxHighlighter>())
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceSyntaxHighlighter>(fake);
  // Codes left from an earlier run would take index 0 and upset the last check.
  fake->Codes.clear();
  auto settings = xqv::di::GlobalContainer().TryResolve<IXqvServiceSettings>();
  for (bool convert : {true, false}) {
    // Without a settings service the option cannot be switched off, so only the first round, with
    // joined paragraphs, is run.
    if (!convert && !settings) break;
    if (settings) settings->SetSettingValue(QStringLiteral("SyntaxHighlighters"), QStringLiteral("ConvertParagraphs"), convert);
    editor->Clear(control);
    edit->Editor().InsertText(QStringLiteral("code"));
    edit->Editor().SelectAll();
    // The fake refuses "cobol", so the text must stay as it is. The selection has to survive as
    // well, because the "pascal" call works on it without selecting again.
    editor->SyntaxHighlightSelection(control, QStringLiteral("cobol"));
    EXPECT_EQ(edit->RVData().GetPlainText(1, false).trimmed(), QStringLiteral("code"));
    editor->SyntaxHighlightSelection(control, QStringLiteral("pascal"));
    const QString text = edit->RVData().GetPlainText(1, false);
    EXPECT_TRUE(text.contains(QStringLiteral("begin"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("code"))) << text.toStdString();
    // Compares two truth values: with the setting on there must be exactly one paragraph, with it
    // off any number but one.
    EXPECT_EQ(apitest::ParagraphCount(edit->RVData()) == 1, convert) << apitest::ParagraphCount(edit->RVData());
  }
  // value() gives an empty string for a missing entry, so a highlighter that was never asked makes
  // the check fail instead of reading past the list.
  EXPECT_EQ(fake->Codes.value(0), QStringLiteral("code"));
}

TEST_F(Commands, CaretMovesAndPictureRefresh) {
  TRVDocumentData& d = edit->RVData();
  d.Clear();
  apitest::Fill(d, {QStringLiteral("one"), QStringLiteral("two")});
  edit->Editor().SetCaret(0, 1);
  // The last argument says whether the move extends the selection. Here it is false; the move to
  // the end below passes true and so selects "two".
  editor->MoveCaret(control, xcmNextParaBeginning, false);
  EXPECT_EQ(edit->Editor().CaretItemNo(), 1);
  editor->MoveCaret(control, xcmEnd, true);
  EXPECT_EQ(edit->Editor().GetSelText(), QStringLiteral("two"));
  editor->MoveCaret(control, xcmTop, false);
  EXPECT_EQ(edit->Editor().CaretItemNo(), 0);
  editor->MoveCaretToEnd(control);
  EXPECT_EQ(edit->Editor().CaretItemNo(), 1);
  // Offset 4 is behind the third letter of "two", since offset 1 is in front of the first.
  EXPECT_EQ(edit->Editor().CaretOffs(), 4);
  // Place 1, 1 of MoveCaretTo lies in item 0, so its numbers must not be mixed up with the item
  // numbers that SetCaret takes from 0.
  editor->MoveCaretTo(control, 1, 1);
  EXPECT_EQ(edit->Editor().CaretItemNo(), 0);

  // A library picture (named by its id) gets the picture the control's
  // picture-needed event answers, keeping its alignment and tag.
  auto pic = std::make_unique<TRVGraphicItemInfo>();
  pic->VAlign = TRVVAlign::rvvaMiddle;
  pic->Tag = QStringLiteral("kept");
  pic->GraphicData = "old";
  pic->ParaNo = -1;
  d.AddItem(QStringLiteral("PIC1"), std::move(pic));
  int asked = 0;
  // Stands in for the program's picture source and counts how often it is asked. It answers new
  // data only for "PIC1" and returns false for any other name.
  edit->OnRVFPictureNeeded() = [&](TCustomRVData&, const QString& aName, TCustomRVItemInfo*, int, int,
                                   QByteArray& aData, QString& aFormat) {
    ++asked;
    if (aName != QLatin1String("PIC1")) return false;
    aData = "new";
    aFormat = QStringLiteral("png");
    return true;
  };
  // No picture in the document carries this id, so the event must not be raised at all.
  editor->UpdateLibraryItem(control, QStringLiteral("OTHER"));
  EXPECT_EQ(asked, 0);
  editor->UpdateLibraryItem(control, QStringLiteral("PIC1"));
  // The picture was added last, so it is still the last item, and it is fetched anew in case the
  // update replaced the object.
  auto* p = dynamic_cast<TRVGraphicItemInfo*>(d.GetItem(d.ItemCount() - 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GraphicData, QByteArray("new"));
  EXPECT_EQ(p->VAlign, TRVVAlign::rvvaMiddle);
  EXPECT_EQ(p->Tag, QStringLiteral("kept"));
  EXPECT_EQ(p->ItemText, QStringLiteral("PIC1"));
}

TEST_F(Commands, StyleTemplateByIdOnTheSelection) {
  TRVStyle& st = edit->Style();
  TRVStyleTemplate heading;
  heading.Id = 41;
  heading.Name = QStringLiteral("heading 1");
  heading.Kind = TRVStyleTemplateKind::rvstkParaText;
  heading.ParaStyle.OutlineLevel = 1;
  // Names the outline level as the one paragraph property this template sets.
  heading.ValidParaProperties = RVProp(rvpiOutlineLevel);
  st.StyleTemplates.Add(heading);
  TRVDocumentData& d = edit->RVData();
  d.Clear();
  apitest::Fill(d, {QStringLiteral("Title"), QStringLiteral("body")});
  // Only "Ti" of "Title" is selected, yet the style has to reach the whole paragraph that the
  // selection touches.
  edit->Editor().SetSelectionBounds(0, 1, 0, 3);
  editor->ApplyStyleToSelection(control, 99);  // no such template
  // -1 means that the paragraph style comes from no template; an unknown id must leave it so.
  EXPECT_EQ(st.ParaStyles[d.GetItemPara(0)].StyleTemplateId, -1);
  editor->ApplyStyleToSelection(control, 41);
  // The style index is asked for at every check, because applying a template may give the
  // paragraph another entry in ParaStyles.
  EXPECT_EQ(st.ParaStyles[d.GetItemPara(0)].StyleTemplateId, 41);
  EXPECT_EQ(st.ParaStyles[d.GetItemPara(0)].OutlineLevel, 1);
  // "body" must not follow: a style entry that both paragraphs share may not be changed in place.
  EXPECT_NE(st.ParaStyles[d.GetItemPara(1)].StyleTemplateId, 41);
}
