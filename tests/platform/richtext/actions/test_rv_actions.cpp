// The editing actions on small documents: each case sets a selection, runs
// one command and checks the document and the command's state; undo gives
// back the starting stream and redo the one after the command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <tuple>

#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.StyleTemplates.h"
#include "XqvRVActionRun.h"

namespace {


// The item must be a text item: others, such as notes and tables, have negative style numbers that
// are no index into TextStyles. The reference points into the style list, so take a copy if the
// font is needed after another command.
const TFontInfo& FontOf(TRVEditWidget& w, TCustomRVData& d, int i) {
  return w.Editor().Style().TextStyles[d.GetItemStyle(i)];
}
// Takes an item number, not a paragraph number. The two agree right after Load, which makes one
// item for each paragraph.
const TParaInfo& ParaOf(TRVEditWidget& w, int i) {
  TCustomRVData& d = w.RichViewEdit().RVData();
  return w.Editor().Style().ParaStyles[d.GetItemPara(i)];
}

// Paragraphs of text in style 0; a paragraph starting with "*" is bold
// (style 1), "#" a 1638-point text (style 2), "." a 1-point one (style 3).
void Load(TRVEditWidget& w, const QStringList& aParagraphs) {
  // The styles belong to the widget and outlive each load. The list is only filled up to four
  // entries, and the fields that matter in 1 to 3 are set again each time, so a second Load in the
  // same test gets the same prefixes even after commands have added styles.
  TRVStyle& st = w.Editor().Style();
  while (st.TextStyles.Count() < 4) st.TextStyles.Add(TFontInfo());
  st.TextStyles[1].Style = fsBold;
  st.TextStyles[2].SetSize(1638);
  st.TextStyles[3].SetSize(1);
  TCustomRVData& d = w.RichViewEdit().RVData();
  d.Clear();
  // Each paragraph is copied, since the prefix is cut from it before it is added: "*bold run"
  // becomes "bold run" in style 1.
  for (QString p : aParagraphs) {
    int style = 0;
    if (p.startsWith('*')) style = 1, p.remove(0, 1);
    else if (p.startsWith('#')) style = 2, p.remove(0, 1);
    else if (p.startsWith('.')) style = 3, p.remove(0, 1);
    d.AddNL(p, style, 0);
  }
  // The undo list is emptied once the text is in, so the first undo step a test sees comes from
  // its own command.
  w.Editor().ClearUndo();
  w.Editor().SetCaret(0, 1);
  w.Format();
}

// A 3 x 3 table after a paragraph, its cell (1, 0) merged with (1, 1), the
// caret in cell (0, 0).
TRVTableItemInfo* LoadTable(TRVEditWidget& w) {
  Load(w, {"before"});
  auto t = std::make_unique<TRVTableItemInfo>(3, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t->Cell(r, c)->Clear(), t->Cell(r, c)->AddNL(QStringLiteral("c%1%2").arg(r).arg(c), 0, 0);
  // Row 1, column 0, two columns wide and one row high. The merged cell keeps the text of both
  // cells, "c10" and "c11", as two paragraphs.
  t->MergeCells(1, 0, 2, 1);
  // Taken before the item is moved into the document, which then owns it. Undo and redo may put
  // another object in its place, so tests fetch the table again from the document after Run.
  TRVTableItemInfo* raw = t.get();
  w.RichViewEdit().RVData().AddItem(QString(), std::move(t));
  w.Editor().ClearUndo();
  w.Format();
  // Not an ASSERT, because the fatal assertions of googletest work only in functions that return
  // void.
  EXPECT_TRUE(w.Editor().EditCell(1, 0, 0));
  return raw;
}

class RVActions : public ::testing::Test {
 protected:
  void SetUp() override {
    W.resize(480, 320);
    W.show();
    W.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  }
  // Runs the command and checks undo and redo give the streams back.
  void Run(const char* aName, bool anExpectChange = true) {
    // With false the command is expected to leave the document as it was. Run ends with the
    // command in effect, so the checks after it see the result and not the undone state.
    xqvtest::RunUndoable(W, RVAFindHandler(QString::fromLatin1(aName)), aName, anExpectChange);
  }
  bool Checked(const char* aName) { return RVAFindHandler(QString::fromLatin1(aName))->Checked(W); }
  TCustomRVData& Root() { return W.RichViewEdit().RVData(); }
  TRVEditWidget W;
};

TEST_F(RVActions, CharacterStyles) {
  // Bold on part of a bold run: the part loses bold, the rest keeps it.
  Load(W, {"*bold run"});
  // Offsets 1 to 5 cover "bold", the first four of the eight characters. Taking bold off them
  // splits the run into two items, "bold" and " run".
  W.Editor().SetSelectionBounds(0, 1, 0, 5);
  EXPECT_TRUE(Checked("rvActionFontBold"));
  Run("rvActionFontBold");
  ASSERT_EQ(Root().ItemCount(), 2);
  EXPECT_EQ(Root().GetItemText(0), "bold");
  EXPECT_FALSE(FontOf(W, Root(), 0).IsBold());
  EXPECT_TRUE(FontOf(W, Root(), 1).IsBold());
  EXPECT_FALSE(Checked("rvActionFontBold"));

  // Italic across two paragraphs: both whole, one conversion step.
  Load(W, {"one", "two"});
  // The end offset 4 lies after the third letter of "two", so both paragraphs are selected whole
  // and neither is split.
  W.Editor().SetSelectionBounds(0, 1, 1, 4);
  Run("rvActionFontItalic");
  EXPECT_TRUE(FontOf(W, Root(), 0).IsItalic());
  EXPECT_TRUE(FontOf(W, Root(), 1).IsItalic());
  EXPECT_TRUE(Checked("rvActionFontItalic"));

  struct TCase {
    const char* Action;
    std::function<bool(const TFontInfo&)> Has;
  };
  // The last two rows rest on style 0 being 10 points: one step up gives 11 and one step down
  // gives 9.
  const TCase cases[] = {
      {"rvActionFontUnderline", [](const TFontInfo& f) { return bool(f.Style & fsUnderline); }},
      {"rvActionFontStrikeout", [](const TFontInfo& f) { return bool(f.Style & fsStrikeOut); }},
      {"rvActionSubscript", [](const TFontInfo& f) { return f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript; }},
      {"rvActionSuperscript", [](const TFontInfo& f) { return f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript; }},
      {"rvActionFontGrowOnePoint", [](const TFontInfo& f) { return f.Size() == 11; }},
      {"rvActionFontShrinkOnePoint", [](const TFontInfo& f) { return f.Size() == 9; }},
  };
  for (const TCase& c : cases) {
    // Loading again for each case keeps the font set by one command from reaching the next.
    Load(W, {"text"});
    W.Editor().SetSelectionBounds(0, 1, 0, 5);
    Run(c.Action);
    EXPECT_TRUE(c.Has(FontOf(W, Root(), 0))) << c.Action;
  }
  // At the size limits nothing changes and no undo step is left.
  Load(W, {"#huge"});
  // Style 2 is at the upper limit of 1638 points, so growing is refused while shrinking still
  // gives 1637. The second command works on the selection that the first one left in place.
  W.Editor().SetSelectionBounds(0, 1, 0, 5);
  Run("rvActionFontGrowOnePoint", false);
  Run("rvActionFontShrinkOnePoint");
  EXPECT_EQ(FontOf(W, Root(), 0).Size(), 1637);
  Load(W, {".tiny"});
  W.Editor().SetSelectionBounds(0, 1, 0, 5);
  // One point is the lower limit, so the command must leave both the size and the undo list alone.
  Run("rvActionFontShrinkOnePoint", false);
  EXPECT_EQ(FontOf(W, Root(), 0).Size(), 1);
}

TEST_F(RVActions, ClearFormatUnderAHeadingTemplate) {
  Load(W, {"*Title"});
  TRVStyle& st = W.Editor().Style();
  TRVStyleTemplate& h1 = RVAddStandardStyleTemplate(st.StyleTemplates, QStringLiteral("heading 1"));
  // The id is what the fonts store, as the last checks show, while ApplyStyleTemplate wants a
  // position in the list; IndexOfId turns one into the other.
  const int h1Id = h1.Id;
  ASSERT_GE(h1Id, 0);
  W.Editor().SelectAll();
  W.Editor().ApplyStyleTemplate(st.StyleTemplates.IndexOfId(h1Id), false);
  // Italic on top of the heading, then clear: the heading's text comes back.
  W.Editor().SelectAll();
  Run("rvActionFontItalic");
  // A copy of the heading's font with the added italic taken off, made before the clear command
  // changes the item. It gives the size expected afterwards without writing the template's numbers
  // into the test.
  const TFontInfo heading = [&] {
    TFontInfo f = FontOf(W, Root(), 0);
    f.Style &= ~fsItalic;
    return f;
  }();
  W.Editor().SelectAll();
  Run("rvActionStyleClearFormat");
  const TFontInfo& f = FontOf(W, Root(), 0);
  EXPECT_FALSE(f.IsItalic());
  // Clearing takes off the formatting laid over the template but keeps the text tied to its
  // heading.
  EXPECT_EQ(f.ParaStyleTemplateId, h1Id);
  EXPECT_EQ(f.SizeDouble, heading.SizeDouble);
}

TEST_F(RVActions, Paragraphs) {
  struct TCase {
    const char* Action;
    TRVAlignment Alignment;
  };
  const TCase aligns[] = {{"rvActionAlignRight", TRVAlignment::rvaRight},
                          {"rvActionAlignCenter", TRVAlignment::rvaCenter},
                          {"rvActionAlignJustify", TRVAlignment::rvaJustify}};
  for (const TCase& c : aligns) {
    Load(W, {"one", "two"});
    // The selection runs from inside "one" to inside "two". Alignment belongs to whole paragraphs,
    // so both must change though neither is fully selected.
    W.Editor().SetSelectionBounds(0, 2, 1, 2);
    EXPECT_TRUE(Checked("rvActionAlignLeft"));
    Run(c.Action);
    EXPECT_EQ(ParaOf(W, 0).Alignment, c.Alignment) << c.Action;
    EXPECT_EQ(ParaOf(W, 1).Alignment, c.Alignment) << c.Action;
    EXPECT_TRUE(Checked(c.Action));
    EXPECT_FALSE(Checked("rvActionAlignLeft"));
    // Going back to the left also gives the next check a state that differs from the one set by
    // the case.
    Run("rvActionAlignLeft");
    EXPECT_TRUE(Checked("rvActionAlignLeft"));
  }
  // Line spacing is stored in percent, so 150 is one and a half lines. Only one spacing command is
  // checked at a time.
  for (const auto& [name, pct] : {std::pair{"rvActionLineSpacing150", 150}, std::pair{"rvActionLineSpacing200", 200}}) {
    Load(W, {"one"});
    Run(name);
    EXPECT_EQ(ParaOf(W, 0).LineSpacing, pct);
    EXPECT_TRUE(Checked(name));
    EXPECT_FALSE(Checked("rvActionLineSpacing100"));
  }
  // Clear both after a floating picture, then none.
  Load(W, {"beside", "below"});
  // The caret is in the second paragraph, so only item 1 may get the clear flags and item 0 must
  // stay without them.
  W.Editor().SetCaret(1, 2);
  EXPECT_TRUE(Checked("rvActionClearNone"));
  Run("rvActionClearBoth");
  EXPECT_TRUE(Root().GetItem(1)->ItemOptions & rvioClearLeft);
  EXPECT_TRUE(Root().GetItem(1)->ItemOptions & rvioClearRight);
  EXPECT_FALSE(Root().GetItem(0)->ItemOptions & rvioClearLeft);
  EXPECT_TRUE(Checked("rvActionClearBoth"));
  // Both flags are set here, yet the left command isn't checked: it stands for left alone, not for
  // the left flag being present.
  EXPECT_FALSE(Checked("rvActionClearLeft"));
  // The command replaces the flags and doesn't add to them, so going from both to right drops the
  // left one.
  Run("rvActionClearRight");
  EXPECT_FALSE(Root().GetItem(1)->ItemOptions & rvioClearLeft);
  Run("rvActionClearNone");
  // There is nothing left to clear, so the second run must make no undo step.
  Run("rvActionClearNone", false);
  // Indent outside a list: one step in, one out, never below zero.
  Load(W, {"one"});
  Run("rvActionIndentInc");
  // One step is 24, so a single decrease brings the indent back to 0 and the next one has nothing
  // to do.
  EXPECT_EQ(ParaOf(W, 0).LeftIndent, 24);
  Run("rvActionIndentDec");
  Run("rvActionIndentDec", false);
  EXPECT_EQ(ParaOf(W, 0).LeftIndent, 0);
}

TEST_F(RVActions, Lists) {
  Load(W, {"one", "two"});
  // The selection reaches into both paragraphs, so both become list items.
  W.Editor().SetSelectionBounds(0, 1, 1, 2);
  Run("rvActionParaBullets");
  EXPECT_TRUE(Checked("rvActionParaBullets"));
  EXPECT_FALSE(Checked("rvActionParaNumbering"));
  // Numbering on a bullet item changes the list.
  W.Editor().SelectAll();
  Run("rvActionParaNumbering");
  EXPECT_TRUE(Checked("rvActionParaNumbering"));
  EXPECT_FALSE(Checked("rvActionParaBullets"));
  // Levels stop at the ninth.
  for (int i = 0; i < 8; ++i) {
    // Levels count from 0, so eight steps go from level 0 to level 8, the ninth. The selection is
    // made anew before each step, as Run has undone and redone the one before.
    W.Editor().SelectAll();
    Run("rvActionIndentInc");
  }
  // The list marker is an item of its own at the start of the paragraph, so it is reached through
  // the paragraph's first item and not through the caret's.
  auto* m = dynamic_cast<TRVMarkerItemInfo*>(Root().GetItem(Root().GetFirstParaItem(W.Editor().CaretItemNo())));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Level, 8);
  W.Editor().SelectAll();
  Run("rvActionIndentInc", false);
  // Numbering again removes the list.
  W.Editor().SelectAll();
  Run("rvActionParaNumbering");
  EXPECT_FALSE(Checked("rvActionParaNumbering"));
  // Turning the list off must take the marker items out as well, which leaves just the two texts.
  EXPECT_EQ(Root().ItemCount(), 2);
  EXPECT_FALSE(Checked("rvActionParaBullets"));
}

TEST_F(RVActions, PageBreaksAndUndo) {
  Load(W, {"one", "two"});
  W.Editor().SetCaret(1, 2);
  const TRVAHandler* remove = RVAFindHandler("rvActionRemovePageBreak");
  // The command is enabled only where there is a break to remove, so its state follows the insert
  // and remove below.
  EXPECT_FALSE(remove->Enabled(W));
  Run("rvActionInsertPageBreak");
  EXPECT_TRUE(Root().PageBreaksBeforeItems(1));
  EXPECT_TRUE(remove->Enabled(W));
  Run("rvActionRemovePageBreak");
  EXPECT_FALSE(Root().PageBreaksBeforeItems(1));
  Run("rvActionInsertHLine");

  Load(W, {"one"});
  // Load has emptied the undo list, so both undo and redo start out disabled.
  W.Editor().SelectAll();
  const TRVAHandler* undo = RVAFindHandler("rvActionUndo");
  const TRVAHandler* redo = RVAFindHandler("rvActionRedo");
  EXPECT_FALSE(undo->Enabled(W));
  EXPECT_FALSE(redo->Enabled(W));
  Run("rvActionFontBold");
  EXPECT_TRUE(undo->Enabled(W));
  // Undo is executed directly, because Run would add an undo and a redo of its own and upset the
  // state being checked.
  ASSERT_TRUE(RVAExecute(*undo, W));
  EXPECT_TRUE(redo->Enabled(W));
  // A read-only editor makes the command report false. The widget belongs to the fixture, which is
  // new for each test, so the setting doesn't carry over.
  W.Editor().ReadOnly = true;
  EXPECT_FALSE(RVAExecute(*RVAFindHandler("rvActionFontBold"), W));
}

TEST_F(RVActions, Tables) {
  // Changes is false for commands that the model refuses; these must leave the document and the
  // undo list as they were.
  struct TCase {
    const char* Action;
    bool Changes;
    std::function<void(TRVTableItemInfo&)> Check;
  };
  // The caret is in cell (0, 0) in all of these. An inserted row or column shows by where the old
  // text ends up: with a row above, "c00" moves to row 1; with a column to the right, "c01" moves
  // from column 1 to column 2.
  const TCase cases[] = {
      {"rvActionTableInsertRowsAbove", true, [](TRVTableItemInfo& t) { EXPECT_EQ(t.RowCount(), 4); EXPECT_EQ(t.Cell(1, 0)->GetItemText(0), "c00"); }},
      {"rvActionTableInsertRowsBelow", true, [](TRVTableItemInfo& t) { EXPECT_EQ(t.RowCount(), 4); EXPECT_EQ(t.Cell(2, 0)->GetItemText(0), "c10"); }},
      {"rvActionTableInsertColLeft", true, [](TRVTableItemInfo& t) { EXPECT_EQ(t.ColCount(), 4); EXPECT_EQ(t.Cell(0, 1)->GetItemText(0), "c00"); }},
      {"rvActionTableInsertColRight", true, [](TRVTableItemInfo& t) { EXPECT_EQ(t.ColCount(), 4); EXPECT_EQ(t.Cell(0, 2)->GetItemText(0), "c01"); }},
      {"rvActionTableDeleteRows", true, [](TRVTableItemInfo& t) { EXPECT_EQ(t.RowCount(), 2); EXPECT_EQ(t.Cell(0, 0)->GetItemText(0), "c10"); }},
      // The first column would cut the merged cell: the model refuses.
      {"rvActionTableDeleteCols", false, [](TRVTableItemInfo& t) { EXPECT_EQ(t.ColCount(), 3); }},
      {"rvActionTableCellLeftBorder", true, [](TRVTableItemInfo& t) { EXPECT_FALSE(t.Cell(0, 0)->VisibleBorders.Left); EXPECT_TRUE(t.Cell(0, 0)->VisibleBorders.Top); }},
      {"rvActionTableCellTopBorder", true, [](TRVTableItemInfo& t) { EXPECT_FALSE(t.Cell(0, 0)->VisibleBorders.Top); }},
      {"rvActionTableCellRightBorder", true, [](TRVTableItemInfo& t) { EXPECT_FALSE(t.Cell(0, 0)->VisibleBorders.Right); }},
      {"rvActionTableCellBottomBorder", true, [](TRVTableItemInfo& t) { EXPECT_FALSE(t.Cell(0, 0)->VisibleBorders.Bottom); }},
      {"rvActionTableCellNoBorders", true, [](TRVTableItemInfo& t) { EXPECT_EQ(t.Cell(0, 0)->VisibleBorders, (TRVBooleanRect{false, false, false, false})); EXPECT_TRUE(t.Cell(0, 1)->VisibleBorders.Left); }},
      {"rvActionTableCellVAlignBottom", true, [](TRVTableItemInfo& t) { EXPECT_EQ(t.Cell(0, 0)->VAlign, TRVCellVAlign::rvcBottom); }},
      {"rvActionTableCellVAlignMiddle", true, [](TRVTableItemInfo& t) { EXPECT_EQ(t.Cell(0, 0)->VAlign, TRVCellVAlign::rvcMiddle); }},
      // A single cell cannot be merged.
      {"rvActionTableMergeCells", false, [](TRVTableItemInfo& t) { EXPECT_EQ(t.Cell(0, 0)->ColSpan, 1); }},
  };
  for (const TCase& c : cases) {
    LoadTable(W);
    SCOPED_TRACE(c.Action);
    Run(c.Action, c.Changes);
    // The table is looked up again instead of using the pointer from LoadTable, since Run has
    // undone and redone the command.
    auto* t = dynamic_cast<TRVTableItemInfo*>(Root().GetItem(1));
    ASSERT_TRUE(t);
    c.Check(*t);
  }
  // In the merged cell: deleting its row takes the merged cell; deleting
  // its columns is refused by the model when a merged cell would be cut.
  LoadTable(W);
  // LoadTable leaves the caret in cell (0, 0), so that cell is left before another one is entered.
  W.Editor().LeaveCell();
  ASSERT_TRUE(W.Editor().EditCell(1, 1, 0));
  Run("rvActionTableDeleteRows");
  EXPECT_EQ(dynamic_cast<TRVTableItemInfo*>(Root().GetItem(1))->RowCount(), 2);
  // The last column can go.
  LoadTable(W);
  W.Editor().LeaveCell();
  // Column 2 lies outside the merged cell, which covers columns 0 and 1, so nothing is cut and two
  // columns remain.
  ASSERT_TRUE(W.Editor().EditCell(1, 0, 2));
  Run("rvActionTableDeleteCols");
  EXPECT_EQ(dynamic_cast<TRVTableItemInfo*>(Root().GetItem(1))->ColCount(), 2);
  // Merging a selection of two cells.
  TRVTableItemInfo* t = LoadTable(W);
  // The selection starts at row 2, column 0 and reaches 0 rows down and 1 column to the right,
  // that is cells (2, 0) and (2, 1).
  t->Select(2, 0, 0, 1);
  Run("rvActionTableMergeCells");
  t = dynamic_cast<TRVTableItemInfo*>(Root().GetItem(1));
  EXPECT_EQ(t->Cell(2, 0)->ColSpan, 2);
  // Split above the caret's row: refused on the first row; above row 2 two
  // tables of 2 and 1 rows.
  LoadTable(W);
  // The caret is in row 0, so no rows would be left for the upper table.
  Run("rvActionTableSplit", false);
  LoadTable(W);
  W.Editor().LeaveCell();
  ASSERT_TRUE(W.Editor().EditCell(1, 2, 1));
  Run("rvActionTableSplit");
  // The paragraph and the two tables. Rows 0 and 1 stay in the first, and row 2 becomes row 0 of
  // the second, which is why "c21" is found there at (0, 1).
  ASSERT_EQ(Root().ItemCount(), 3);
  EXPECT_EQ(dynamic_cast<TRVTableItemInfo*>(Root().GetItem(1))->RowCount(), 2);
  EXPECT_EQ(dynamic_cast<TRVTableItemInfo*>(Root().GetItem(2))->RowCount(), 1);
  EXPECT_EQ(dynamic_cast<TRVTableItemInfo*>(Root().GetItem(2))->Cell(0, 1)->GetItemText(0), "c21");
  // Deleting the table.
  LoadTable(W);
  Run("rvActionTableDeleteTable");
  // Only the paragraph "before" is left.
  EXPECT_EQ(Root().ItemCount(), 1);
  // Outside a table the table commands are disabled.
  Load(W, {"text"});
  EXPECT_FALSE(RVAFindHandler("rvActionTableInsertRowsAbove")->Enabled(W));
}

TEST_F(RVActions, CaseNotesSelectionAndTableToText) {
  // Shift+F3 three times: lower, upper, capitalised; the selection stays.
  Load(W, {"heLLo wORLD"});
  // Each round starts from the text the last one left, so the three together walk the whole cycle.
  for (const char* expected : {"hello world", "HELLO WORLD", "Hello World"}) {
    // The text has 11 characters, so 12 is the offset after the last. The selection is set again
    // because Run's undo and redo come between the rounds.
    W.Editor().SetSelectionBounds(0, 1, 0, 12);
    Run("rvActionCharCase");
    EXPECT_EQ(Root().GetItemText(0), expected);
  }
  // The command itself keeps the selection.
  W.Editor().SetSelectionBounds(0, 1, 0, 12);
  // Executed without Run, so that the selection seen is the one the command leaves and not one
  // restored by redo. From "Hello World" the cycle starts over with lower case.
  ASSERT_TRUE(RVAExecute(*RVAFindHandler("rvActionCharCase"), W));
  EXPECT_EQ(W.Editor().GetSelText(), "hello world");
  // Part of a word: only the selected letters.
  Load(W, {"abc def"});
  // Offsets 2 to 4 select "bc". It is already lower case, so the next step is upper case and the
  // letters around it keep theirs.
  W.Editor().SetSelectionBounds(0, 2, 0, 4);
  Run("rvActionCharCase");
  EXPECT_EQ(Root().GetItemText(0), "aBC def");

  // A footnote in a table cell: an empty note with the caret in it.
  LoadTable(W);
  // The steps of Run are done by hand here, because the note and the caret have to be looked at
  // right after the command and before any undo.
  const QByteArray start = xqvtest::RVItems(W);
  ASSERT_TRUE(RVAExecute(*RVAFindHandler("rvActionInsertFootnote"), W));
  auto* t = dynamic_cast<TRVTableItemInfo*>(Root().GetItem(1));
  TCustomRVData* cell = t->Cell(0, 0);
  TRVNoteItemInfo* note = nullptr;
  // The search stops at the first note and leaves the pointer null if the cell has none, which the
  // assertion below catches.
  for (int i = 0; i < cell->ItemCount() && !note; ++i) note = dynamic_cast<TRVNoteItemInfo*>(cell->GetItem(i));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->StyleNo, rvsFootnote);
  // The chosen data is the document that holds the caret, so the same address means that typing
  // goes into the note.
  EXPECT_EQ(&W.Editor().GetChosenData(), &note->Document());
  EXPECT_EQ(note->Document().GetItemText(0), QString());
  const QByteArray withNote = xqvtest::RVItems(W);
  // The cell and note pointers aren't used from here on, since undo takes the note out of the
  // document.
  ASSERT_TRUE(W.Undo());
  EXPECT_EQ(xqvtest::RVItems(W), start);
  ASSERT_TRUE(W.Redo());
  EXPECT_EQ(xqvtest::RVItems(W), withNote);
  Load(W, {"text"});
  W.Editor().SetCaret(0, 3);
  Run("rvActionInsertEndnote");
  // The caret at offset 3 splits "text" into "te" and "xt", and the note between them is item 1.
  EXPECT_EQ(Root().GetItemStyle(1), rvsEndnote);

  // Selection commands: the table's cell selection (the merged cell of row
  // 1 widens the first column to two).
  struct TSel {
    // The order is top, left, columns, rows, with columns before rows as in the call that reads
    // the bounds.
    const char* Action;
    int Top, Left, Cols, Rows;
  };
  for (const TSel& c : {TSel{"rvActionTableSelectTable", 0, 0, 3, 3}, TSel{"rvActionTableSelectRows", 0, 0, 3, 1},
                        TSel{"rvActionTableSelectCols", 0, 0, 2, 3}, TSel{"rvActionTableSelectCell", 0, 0, 1, 1}}) {
    TRVTableItemInfo* table = LoadTable(W);
    // These commands change only the selection, so there is no undo or redo to check and Run isn't
    // used.
    ASSERT_TRUE(RVAExecute(*RVAFindHandler(QString::fromLatin1(c.Action)), W));
    // The start values match none of the expected bounds, so an output that wasn't filled in makes
    // the comparison fail.
    int top = -1, left = -1, cols = 0, rows = 0;
    ASSERT_TRUE(table->GetNormalizedSelectionBounds(false, top, left, cols, rows)) << c.Action;
    EXPECT_EQ(std::tuple(top, left, cols, rows), std::tuple(c.Top, c.Left, c.Cols, c.Rows)) << c.Action;
  }

  // Table to text with both separators.
  t = LoadTable(W);
  // A tab parts the cells of a row and a line break parts the rows. The two paragraphs of the
  // merged cell are parted by a line break too, so row 1 comes out as "c10" on one line and "c11",
  // a tab and "c12" on the next.
  t->TextColSeparator = QStringLiteral("\t");
  t->TextRowSeparator = QStringLiteral("\r\n");
  W.Editor().ClearUndo();
  Run("rvActionTableToText");
  // The merged cell holds both cells' paragraphs.
  EXPECT_EQ(Root().GetPlainText(0, true).trimmed(),
            QStringLiteral("before\r\nc00\tc01\tc02\r\nc10\r\nc11\tc12\r\nc20\tc21\tc22"));
  EXPECT_EQ(dynamic_cast<TRVTableItemInfo*>(Root().GetItem(0)), nullptr);
}

TEST_F(RVActions, PasteAndPasteAsText) {
  // HTML on the clipboard: the paste reads it (bold), paste as text only its
  // text in the caret's style.
  auto* data = new QMimeData;
  // Both formats are offered, so the two pastes differ in which one they use and not in what the
  // clipboard holds.
  data->setHtml(QStringLiteral("<b>rich</b>"));
  data->setText(QStringLiteral("rich"));
  QApplication::clipboard()->setMimeData(data);
  Load(W, {"x"});
  W.Editor().SetCaret(0, 2);
  ASSERT_TRUE(RVAPasteAsText(W));
  EXPECT_EQ(Root().GetPlainText(0, true).trimmed(), "xrich");
  for (int i = 0; i < Root().ItemCount(); ++i) EXPECT_FALSE(FontOf(W, Root(), i).IsBold()) << i;
  // A new document, so that any bold found below comes from this paste.
  Load(W, {"x"});
  W.Editor().SetCaret(0, 2);
  ASSERT_TRUE(RVAPaste(W));
  // One bold text is enough, since the paste may add other items. Items with a negative style are
  // passed over, having no font to look up.
  bool bold = false;
  for (int i = 0; i < Root().ItemCount(); ++i)
    if (Root().GetItemStyle(i) >= 0 && FontOf(W, Root(), i).IsBold()) bold = true;
  EXPECT_TRUE(bold);
  W.Editor().ReadOnly = true;
  EXPECT_FALSE(RVAPasteAsText(W));
  EXPECT_FALSE(RVAPaste(W));
}

TEST_F(RVActions, ControlPanel) {
  TRVAControlPanel panel;
  int changes = 0;
  panel.OnDefaultWidgetChanged.push_back([&] { ++changes; });
  // The fixture's editor is already on screen, but a new panel has no default widget until an
  // editor gets the focus.
  EXPECT_EQ(panel.DefaultControl(), nullptr);
  // Made on the heap because the test deletes it later to see the panel let go of it.
  auto* other = new TRVEditWidget;
  other->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
  other->activateWindow();
  other->setFocus();
  QApplication::processEvents();
  // The window system may grant activation late, so the test polls up to 100 times with 10 ms
  // between, about a second in all, and stops as soon as the panel has the widget.
  for (int i = 0; i < 100 && panel.DefaultWidget() != other; ++i) QTest::qWait(10);
  ASSERT_EQ(panel.DefaultWidget(), other);
  EXPECT_EQ(panel.DefaultControl(), &other->RichViewEdit());
  delete other;
  // The panel must drop a deleted editor by itself, or it would hand out a dangling pointer.
  EXPECT_EQ(panel.DefaultWidget(), nullptr);
  EXPECT_EQ(panel.DefaultControl(), nullptr);
  // One change for the focus and one for the deletion. More are allowed, as focus may move on the
  // way.
  EXPECT_GE(changes, 2);

  EXPECT_EQ(panel.LanguageName(), "English (US)");
  EXPECT_EQ(panel.StyleTemplateDisplayName("heading 1"), "heading 1");
  int langChanges = 0;
  panel.OnLanguageChanged.push_back([&] { ++langChanges; });
  EXPECT_TRUE(panel.SetLanguageName("German"));
  EXPECT_EQ(panel.Translate("Bold"), "Fett");
  EXPECT_EQ(panel.StyleTemplateDisplayName("heading 1"), QString::fromUtf8("Überschrift 1"));
  // An unknown language is refused: German stays in force and no callback is made.
  EXPECT_FALSE(panel.SetLanguageName("Klingon"));
  EXPECT_EQ(panel.LanguageName(), "German");
  EXPECT_TRUE(panel.SetLanguageName("French"));
  EXPECT_EQ(panel.StyleTemplateDisplayName("Normal"), "Normal");
  EXPECT_EQ(panel.Translate("Italic"), "Italique");
  // A text without a translation comes back as it was given.
  EXPECT_EQ(panel.Translate("No such text"), "No such text");
  // German and French count, the refused name doesn't.
  EXPECT_EQ(langChanges, 2);
  EXPECT_EQ(panel.ChoosePicture(), QString());
  // Without a handler the result was an empty name. The handler passes its name back through the
  // reference and sets the flag to say that it has answered.
  panel.OnChoosePicture = [](TRVAControlPanel&, QString& aName, bool& aHandled) { aName = "a.png", aHandled = true; };
  EXPECT_EQ(panel.ChoosePicture(), "a.png");
}

}  // namespace
