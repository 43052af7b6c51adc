// Edit operations as the topic editor core calls them: line-break
// conversion, table row and column moves, markers inserted and updated at the
// caret, hyperlinks, style templates and conversions, list levels, anchors,
// conditional-section deletion, clean-up and plain text.
#include <gtest/gtest.h>

#include "RichTextFixtures.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.Parallel.h"

#include <array>
#include <random>

using namespace rvtest;

namespace {

QString Text(TCustomRVData& d) { return d.GetPlainText(1, false); }

// Three paragraphs "one", "two", "three".
void ThreeParagraphs(TRVDocumentData& d) {
  d.Clear();
  d.AddNL(QStringLiteral("one"), 0, 0);
  d.AddNL(QStringLiteral("two"), 0, 0);
  d.AddNL(QStringLiteral("three"), 0, 0);
}

// The editor core's paragraph-to-line-break conversion.
void ConvertParagraphBreaksToLineBreaks(TRVEditor& e, bool aSelectionOnly) {
  TCustomRVData& d = e.GetChosenData();
  int first = 0, last = d.ItemCount() - 1;
  if (aSelectionOnly && e.SelectionExists()) {
    int so, eo;
    e.GetSelectionBounds(first, so, last, eo, true);
    ++first;
  }
  first = qMax(first, 1);
  e.BeginUndoGroup(TRVUndoType::rvutPara);
  e.SetUndoGroupMode(true);
  for (int i = last; i >= first; --i)
    if (d.IsParaStart(i) && d.GetItemStyle(i) != rvsListMarker && !RVIsFullWidth(d.GetItem(i - 1)))
      e.SetBRToItemEd(d, i, true);
  e.SetUndoGroupMode(false);
}

TEST(RichTextEdit, ParagraphBreaksBecomeLineBreaksAndUndoAsOneStep) {
  TRVDocumentData doc;
  ThreeParagraphs(doc);
  TRVEditor e(doc);
  ConvertParagraphBreaksToLineBreaks(e, false);
  EXPECT_TRUE(doc.IsParaStart(0));
  EXPECT_FALSE(doc.IsParaStart(1));
  EXPECT_FALSE(doc.IsParaStart(2));
  EXPECT_TRUE(doc.IsFromNewLine(1) && doc.IsFromNewLine(2));
  EXPECT_EQ(Text(doc), QStringLiteral("one\r\ntwo\r\nthree"));
  EXPECT_EQ(e.UndoAction(), TRVUndoType::rvutPara);
  ASSERT_TRUE(e.Undo());
  EXPECT_TRUE(doc.IsParaStart(1) && doc.IsParaStart(2));
  EXPECT_FALSE(e.CanUndo());

  // Selection over the second and third paragraphs: only the third joins.
  e.SetSelectionBounds(1, 1, 2, 3);
  ConvertParagraphBreaksToLineBreaks(e, true);
  EXPECT_TRUE(doc.IsParaStart(1));
  EXPECT_FALSE(doc.IsParaStart(2));
}

TEST(RichTextEdit, ListParagraphsAndParagraphsAfterTablesKeepTheirStart) {
  TRVDocumentData doc;
  doc.Style().ListStyles.Add(TRVListInfo());
  doc.Style().ListStyles[0].AddLevel();
  doc.AddNL(QStringLiteral("a"), 0, 0);
  doc.AddListMarker(0, 0, 1, 0);
  doc.AddNL(QStringLiteral("item"), 0, -1);
  doc.AddItem(QString(), std::make_unique<TRVTableItemInfo>(1, 1));
  doc.AddNL(QStringLiteral("after"), 0, 0);
  TRVEditor e(doc);
  ConvertParagraphBreaksToLineBreaks(e, false);
  EXPECT_TRUE(doc.IsParaStart(1));   // the marker
  EXPECT_TRUE(doc.IsParaStart(4));   // after the table
  EXPECT_FALSE(doc.IsParaStart(3));  // the table joins as a line of the list paragraph
}

// The editor core's table moves.
void MoveSelectedTableColumns(TRVEditor& e, bool aRight) {
  TCustomRVData* holder = nullptr;
  int itemNo = -1;
  TRVTableItemInfo* t = e.GetCurrentTable(&holder, &itemNo);
  int top, left, cs, rs;
  if (!t || !t->GetNormalizedSelectionBounds(true, top, left, cs, rs)) return;
  int target, newFirst;
  if (aRight && left + cs < t->ColCount()) { target = left + cs; newFirst = left + 1; }
  else if (!aRight && left != 0) { target = newFirst = left - 1; }
  else return;
  e.BeginItemModify(*holder, itemNo);
  t->MoveCols(left, cs, target);
  e.EndItemModify(*holder, itemNo);
  e.Change();
  t->SelectCols(newFirst, cs);
}

void MoveSelectedTableRows(TRVEditor& e, bool aDown) {
  TCustomRVData* holder = nullptr;
  int itemNo = -1;
  TRVTableItemInfo* t = e.GetCurrentTable(&holder, &itemNo);
  int top, left, cs, rs;
  if (!t || !t->GetNormalizedSelectionBounds(true, top, left, cs, rs)) return;
  int target, newFirst;
  if (aDown && top + rs < t->RowCount()) { target = top + rs; newFirst = top + 1; }
  else if (!aDown && top != 0) { target = newFirst = top - 1; }
  else return;
  e.BeginItemModify(*holder, itemNo);
  t->MoveRows(top, rs, target);
  e.EndItemModify(*holder, itemNo);
  t->SelectRows(newFirst, rs);
}

TRVTableItemInfo* AddGrid(TRVDocumentData& doc, int rows, int cols) {
  auto t = std::make_unique<TRVTableItemInfo>(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) t->Cell(r, c)->SetItemText(0, QStringLiteral("%1%2").arg(r).arg(c));
  TRVTableItemInfo* raw = t.get();
  doc.AddItem(QString(), std::move(t));
  return raw;
}

QString RowText(TRVTableItemInfo* t, int r) {
  QString s;
  for (int c = 0; c < t->ColCount(); ++c) s += t->Cell(r, c) ? t->Cell(r, c)->GetItemText(0) : QStringLiteral("-");
  return s;
}

TEST(RichTextEdit, TableColumnsAndRowsMoveAsTheEditorMovesThem) {
  TRVDocumentData doc;
  doc.Clear();
  TRVTableItemInfo* t = AddGrid(doc, 3, 3);
  TRVEditor e(doc);
  e.SetCaret(0, 0);
  // Right with the last column selected: nothing.
  t->SelectCols(2, 1);
  MoveSelectedTableColumns(e, true);
  EXPECT_EQ(RowText(t, 0), QStringLiteral("000102"));
  EXPECT_FALSE(e.CanUndo());
  // Left with the second and third columns: they move to the first places.
  t->SelectCols(1, 2);
  MoveSelectedTableColumns(e, false);
  EXPECT_EQ(RowText(t, 0), QStringLiteral("010200"));
  int top, left, cs, rs;
  ASSERT_TRUE(t->GetNormalizedSelectionBounds(false, top, left, cs, rs));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(cs, 2);
  ASSERT_TRUE(e.Undo());
  t = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(0));
  EXPECT_EQ(RowText(t, 0), QStringLiteral("000102"));
  // Rows: the first two of three move down; up from the first row: nothing.
  t->SelectRows(0, 2);
  MoveSelectedTableRows(e, true);
  EXPECT_EQ(RowText(t, 0) + RowText(t, 1) + RowText(t, 2), QStringLiteral("202122000102101112"));
  t->SelectRows(0, 1);
  MoveSelectedTableRows(e, false);
  EXPECT_EQ(RowText(t, 0), QStringLiteral("202122"));
  // The edited cell counts as the selection.
  t->Deselect();
  ASSERT_TRUE(e.EditCell(0, 2, 1));
  MoveSelectedTableRows(e, false);
  EXPECT_EQ(RowText(t, 1), QStringLiteral("101112"));
}

TEST(RichTextEdit, MergedCellsRefuseMovesThatWouldTearThem) {
  TRVTableItemInfo t(3, 3);
  ASSERT_TRUE(t.MergeCells(0, 0, 1, 2));
  EXPECT_FALSE(t.MoveRows(1, 1, 2));
  EXPECT_FALSE(t.MoveRows(2, 1, 1));
  ASSERT_TRUE(t.MoveRows(0, 2, 2));   // the merged pair moves down as a block
  ASSERT_NE(t.Cell(1, 0), nullptr);
  EXPECT_EQ(t.Cell(1, 0)->RowSpan, 2);
  EXPECT_TRUE(t.MoveCols(0, 1, 1));
  EXPECT_FALSE(t.MergeCells(1, 0, 2, 1));  // cuts through the merged cell
  int top, left, cs, rs;
  t.Select(1, 1, 0, 0);
  ASSERT_TRUE(t.GetNormalizedSelectionBounds(false, top, left, cs, rs));
  EXPECT_EQ(top, 1);
  EXPECT_EQ(rs, 2);   // widened to the whole merged cell
  EXPECT_FALSE(t.DeleteRows(1, 1));
  EXPECT_TRUE(t.DeleteRows(0, 1));
  EXPECT_EQ(t.RowCount(), 2);
}

TEST(RichTextEdit, MarkerInsertedAtTheCaretSplitsTextAndUpdatesAsOneUndoStep) {
  TRVDocumentData doc;
  doc.Clear();
  doc.AddNL(QStringLiteral("HelloWorld"), 0, 0);
  TRVEditor e(doc);
  e.SetCaret(0, 6);
  auto marker = std::make_unique<TRVLabelItemInfo>(-170, 0, QStringLiteral("IF"));
  ASSERT_TRUE(e.InsertItem(QStringLiteral("IF A"), std::move(marker)));
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.GetItemText(0), QStringLiteral("Hello"));
  EXPECT_EQ(doc.GetItemStyle(1), -170);
  EXPECT_EQ(doc.GetItemText(1), QStringLiteral("IF A"));
  EXPECT_EQ(doc.GetItemText(2), QStringLiteral("World"));
  EXPECT_FALSE(doc.IsFromNewLine(1) || doc.IsFromNewLine(2));
  EXPECT_EQ(e.CaretItemNo(), 1);
  // Operation and condition change together.
  e.BeginUndoGroup(TRVUndoType::rvutModifyItem);
  e.SetUndoGroupMode(true);
  e.SetItemTagEd(doc, 1, QStringLiteral("B"));
  e.SetItemExtraStrPropertyExEd(doc, 1, rvespLabelText, QStringLiteral("IF NOT"));
  e.SetUndoGroupMode(false);
  EXPECT_EQ(static_cast<TRVLabelItemInfo*>(doc.GetItem(1))->Text, QStringLiteral("IF NOT"));
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(static_cast<TRVLabelItemInfo*>(doc.GetItem(1))->Text, QStringLiteral("IF"));
  EXPECT_EQ(doc.GetItemTag(1), QString());
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(doc.ItemCount(), 1);
  EXPECT_EQ(doc.GetItemText(0), QStringLiteral("HelloWorld"));
  ASSERT_TRUE(e.Redo());
  EXPECT_EQ(doc.ItemCount(), 3);
}

TEST(RichTextEdit, HyperlinkTextTakesTheLinkStyleAndTag) {
  TRVDocumentData doc;
  FillStyles(doc.Style());
  doc.Clear();
  doc.AddNL(QStringLiteral("see "), 0, 0);
  TRVEditor e(doc);
  e.SetCaret(0, 5);
  int noted = e.CurTextStyleNo();
  e.SetCurTextStyleNo(2);
  ASSERT_TRUE(e.InsertStringTag(QStringLiteral("the topic"), QStringLiteral("topiclink,ID,,")));
  e.SetCurTextStyleNo(noted);
  ASSERT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(doc.GetItemStyle(1), 2);
  EXPECT_EQ(doc.GetItemTag(1), QStringLiteral("topiclink,ID,,"));
  EXPECT_TRUE(doc.GetItem(1)->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &doc.Style()));
  EXPECT_EQ(e.CurTextStyleNo(), 0);
}

// A selection that ends where the next paragraph's text begins (Shift+Down
// to the start of a line) takes only what lies inside it.
TEST(RichTextEdit, SelectionEndingAtATextsStartLeavesThatText) {
  TRVDocumentData doc;
  FillStyles(doc.Style());
  ThreeParagraphs(doc);
  TRVEditor e(doc);
  e.SetSelectionBounds(0, 1, 1, 1);
  e.ApplyTextStyle(2);
  EXPECT_EQ(doc.GetItemStyle(0), 2);
  EXPECT_EQ(doc.GetItemStyle(1), 0);
  ASSERT_TRUE(e.SetSelectionLink(QStringLiteral("https://example.org/"), [](int) { return 1; }));
  EXPECT_EQ(doc.GetItemTag(0), QStringLiteral("https://example.org/"));
  EXPECT_TRUE(doc.GetItemTag(1).isEmpty());
  EXPECT_EQ(Text(doc), QStringLiteral("one\r\ntwo\r\nthree"));
  // Nothing but pictures or nothing at all selected: no link, no step.
  e.SetCaret(2, 2);
  EXPECT_FALSE(e.SetSelectionLink(QStringLiteral("x"), [](int) { return 1; }));
  ASSERT_TRUE(e.Undo());
  EXPECT_TRUE(doc.GetItemTag(0).isEmpty());
  EXPECT_EQ(doc.GetItemStyle(0), 2);
}

TEST(RichTextEdit, TextWithLinesAndTabsAndDeletionAcrossParagraphs) {
  TRVDocumentData doc;
  ThreeParagraphs(doc);
  TRVEditor e(doc);
  std::vector<std::array<int, 3>> changes;
  e.OnRangeChanged = [&](TCustomRVData& d, int aFirst, int aOld, int aNew) {
    EXPECT_EQ(&d, &doc);
    changes.push_back({aFirst, aOld, aNew});
  };
  e.SetCaret(1, 2);   // "t|wo"
  ASSERT_TRUE(e.InsertText(QStringLiteral("X\tY\nZ")));
  EXPECT_EQ(Text(doc), QStringLiteral("one\r\ntX\tY\r\nZwo\r\nthree"));
  // Only the split item and its neighbour were formatted again: "two" and
  // "three" became "t", "X", tab, "Y", "Z", "wo" and "three".
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (std::array<int, 3>{1, 2, 7}));
  // Delete from inside "tX" to inside "three": the two remnants join.
  e.SetSelectionBounds(1, 2, doc.ItemCount() - 1, 3);
  ASSERT_TRUE(e.DeleteSelection());
  EXPECT_EQ(Text(doc), QStringLiteral("one\r\ntree"));
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(Text(doc), QStringLiteral("one\r\ntX\tY\r\nZwo\r\nthree"));
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(Text(doc), QStringLiteral("one\r\ntwo\r\nthree"));
  // Deleting a whole paragraph's text leaves it empty; everything at once
  // leaves one empty paragraph.
  e.SetSelectionBounds(1, 1, 1, 4);
  ASSERT_TRUE(e.DeleteSelection());
  EXPECT_EQ(Text(doc), QStringLiteral("one\r\n\r\nthree"));
  e.SelectAll();
  ASSERT_TRUE(e.DeleteSelection());
  EXPECT_EQ(doc.ItemCount(), 1);
  EXPECT_EQ(Text(doc), QString());
}

// Typing into a text run in its own style grows that run in place: one item
// changed per key, the item count stays, and undo gives back the exact bytes.
TEST(RichTextEdit, TypingExtendsTheTextRunInPlaceAndUndoesExactly) {
  TRVDocumentData doc;
  FillStyles(doc.Style());
  doc.Clear();
  doc.AddNL(QStringLiteral("Hello "), 0, 0);
  doc.AddNL(QStringLiteral("bold"), 1, -1);
  doc.AddNL(QStringLiteral("next"), 0, 0);
  const QByteArray original = RVSaveToBytes(doc, rvfoSaveTextStyles | rvfoSaveParaStyles);
  TRVEditor e(doc);
  std::vector<std::array<int, 3>> changes;
  e.OnRangeChanged = [&](TCustomRVData&, int aFirst, int aOld, int aNew) { changes.push_back({aFirst, aOld, aNew}); };
  QString typed;
  for (int k = 0; k < 100; ++k) typed += QChar(u'a' + k % 26);
  e.SetCaret(0, 3);  // "He|llo "
  e.BeginUndoGroup(TRVUndoType::rvutInsert);
  e.SetUndoGroupMode(true);
  for (QChar c : typed) ASSERT_TRUE(e.InsertText(QString(c)));
  e.SetUndoGroupMode(false);
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.GetItemText(0), QStringLiteral("He") + typed + QStringLiteral("llo "));
  EXPECT_EQ(e.CaretItemNo(), 0);
  EXPECT_EQ(e.CaretOffs(), 103);
  ASSERT_EQ(changes.size(), 100u);
  for (const auto& c : changes) EXPECT_EQ(c, (std::array<int, 3>{0, 1, 1}));
  // The typed group is one undo step; redo and undo again stay exact.
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(RVSaveToBytes(doc, rvfoSaveTextStyles | rvfoSaveParaStyles), original);
  EXPECT_EQ(e.CaretOffs(), 3);
  ASSERT_TRUE(e.Redo());
  EXPECT_EQ(doc.GetItemText(0), QStringLiteral("He") + typed + QStringLiteral("llo "));
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(RVSaveToBytes(doc, rvfoSaveTextStyles | rvfoSaveParaStyles), original);
  // Without a group each key is its own step; at the run's end, before a
  // run of another style, the caret's own run still grows.
  e.SetCaret(0, 7);
  ASSERT_TRUE(e.InsertText(QStringLiteral("x")));
  ASSERT_TRUE(e.InsertText(QStringLiteral("yz"), true));
  EXPECT_EQ(doc.GetItemText(0), QStringLiteral("Hello xyz"));
  EXPECT_EQ(e.CaretOffs(), 8);
  ASSERT_EQ(doc.ItemCount(), 3);
  ASSERT_TRUE(e.Undo());
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(RVSaveToBytes(doc, rvfoSaveTextStyles | rvfoSaveParaStyles), original);
}

// What still goes through the general insertion: another style, tabs, line
// breaks and a selection.
TEST(RichTextEdit, TypingThatCannotExtendTheRunInsertsNewItems) {
  struct TCase {
    const char* Name;
    int StyleNo;  // -1: the caret's own
    bool Select;
    QString Text;
    int Items;
    QString Plain;
  };
  const TCase cases[] = {
      {"other style", 1, false, QStringLiteral("x"), 3, QStringLiteral("Hexllo")},
      {"tab", -1, false, QStringLiteral("\t"), 3, QStringLiteral("He\tllo")},
      {"line break", -1, false, QStringLiteral("a\nb"), 4, QStringLiteral("Hea\r\nbllo")},
      {"carriage return", -1, false, QStringLiteral("a\rb"), 4, QStringLiteral("Hea\r\nbllo")},
      {"selection", -1, true, QStringLiteral("x"), 3, QStringLiteral("Hexo")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVDocumentData doc;
    FillStyles(doc.Style());
    doc.Clear();
    doc.AddNL(QStringLiteral("Hello"), 0, 0);
    const QByteArray original = RVSaveToBytes(doc, rvfoSaveTextStyles | rvfoSaveParaStyles);
    TRVEditor e(doc);
    if (c.Select) e.SetSelectionBounds(0, 3, 0, 5);
    else e.SetCaret(0, 3);
    if (c.StyleNo >= 0) e.SetCurTextStyleNo(c.StyleNo);
    ASSERT_TRUE(e.InsertText(c.Text));
    EXPECT_EQ(doc.ItemCount(), c.Items);
    EXPECT_EQ(Text(doc), c.Plain);
    while (e.Undo()) {}
    EXPECT_EQ(RVSaveToBytes(doc, rvfoSaveTextStyles | rvfoSaveParaStyles), original);
  }
}

TEST(RichTextEdit, SelectionIsReplacedAndSavedAsAFragment) {
  TRVDocumentData doc;
  ThreeParagraphs(doc);
  TRVEditor e(doc);
  e.SetSelectionBounds(0, 2, 1, 3);   // "ne" .. "tw"
  EXPECT_EQ(e.GetSelText(), QStringLiteral("ne\r\ntw"));
  QByteArray part = e.SaveRVF(true, rvfoSaveTextStyles | rvfoSaveParaStyles);
  TRVDocumentData snippet;
  ASSERT_TRUE(RVLoadFromBytes(snippet, part));
  EXPECT_EQ(Text(snippet), QStringLiteral("ne\r\ntw"));
  ASSERT_TRUE(e.InsertText(QStringLiteral("-")));
  EXPECT_EQ(Text(doc), QStringLiteral("o-o\r\nthree"));
  // A stream inserted at the caret brings its styles and is undoable.
  TRVDocumentData src;
  FillStyles(src.Style());
  src.AddNL(QStringLiteral("[A]"), 2, 0);
  src.AddNL(QStringLiteral("[B]"), 0, 1);
  ASSERT_TRUE(e.InsertRVFFromStreamEd(RVSaveToBytes(src, rvfoSaveTextStyles | rvfoSaveParaStyles)));
  EXPECT_EQ(Text(doc), QStringLiteral("o-[A]\r\n[B]o\r\nthree"));
  EXPECT_TRUE(doc.Style().TextStyles[doc.GetItemStyle(2)].Jump);
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(Text(doc), QStringLiteral("o-o\r\nthree"));
}

TEST(RichTextEdit, StyleTemplatesApplyToSelectionAndRebindByName) {
  TRVDocumentData doc;
  FillStyles(doc.Style());
  TRVStyle& st = doc.Style();
  TRVStyleTemplate heading;
  heading.Id = 3;
  heading.Name = QStringLiteral("heading 1");
  heading.Kind = TRVStyleTemplateKind::rvstkParaText;
  heading.TextStyle.SizeDouble = 32;
  heading.ValidTextProperties = RVProp(rvfiSize);
  heading.ParaStyle.OutlineLevel = 1;
  heading.ParaStyle.SpaceBefore = 12;
  heading.ValidParaProperties = RVProp(rvpiOutlineLevel) | RVProp(rvpiSpaceBefore);
  st.StyleTemplates.Add(heading);
  doc.Clear();
  doc.AddNL(QStringLiteral("Title words"), 0, 0);
  doc.AddNL(QStringLiteral("body"), 0, 0);
  TRVEditor e(doc);
  // The editor's Ctrl variant: no template first, then the template, one undo group.
  e.SetSelectionBounds(0, 1, 0, 6);
  e.BeginUndoGroup(TRVUndoType::rvutStyleTemplate);
  e.SetUndoGroupMode(true);
  e.ApplyStyleTemplate(-1, true);
  e.ApplyStyleTemplate(st.StyleTemplates.FindByName(QStringLiteral("heading 1")), true);
  e.SetUndoGroupMode(false);
  const TParaInfo& p = st.ParaStyles[doc.GetItemPara(0)];
  EXPECT_EQ(p.StyleTemplateId, 3);
  EXPECT_EQ(p.OutlineLevel, 1);
  EXPECT_EQ(p.SpaceBefore, 12);
  EXPECT_EQ(st.TextStyles[doc.GetItemStyle(0)].SizeDouble, 32);
  EXPECT_EQ(st.TextStyles[doc.GetItemStyle(0)].ParaStyleTemplateId, 3);
  EXPECT_EQ(doc.GetItemPara(doc.ItemCount() - 1), 0);   // "body" untouched
  // A text template on part of the heading.
  e.SetSelectionBounds(0, 1, 0, 6);
  e.ApplyStyleTemplate(st.StyleTemplates.FindByName(QStringLiteral("Strong")), false);
  EXPECT_EQ(doc.GetItemText(0), QStringLiteral("Title"));
  EXPECT_TRUE(st.TextStyles[doc.GetItemStyle(0)].IsBold());
  // "Strong" descends from "Normal", whose size comes with it.
  EXPECT_EQ(st.TextStyles[doc.GetItemStyle(0)].SizeDouble, 20);
  EXPECT_EQ(st.TextStyles[doc.GetItemStyle(0)].FontName, QStringLiteral("Liberation Sans"));
  EXPECT_FALSE(st.TextStyles[doc.GetItemStyle(1)].IsBold());
  // Rebinding to a new set: templates meet by name, and their properties follow.
  TRVStyleTemplateCollection set;
  TRVStyleTemplate h2 = heading;
  h2.Id = 90;
  h2.TextStyle.SizeDouble = 40;
  set.Add(h2);
  e.Modified = false;
  e.ChangeStyleTemplates(set);
  EXPECT_TRUE(e.Modified);
  // The same set again changes nothing, so the document is not modified.
  e.Modified = false;
  e.ChangeStyleTemplates(set);
  EXPECT_FALSE(e.Modified);
  EXPECT_EQ(st.ParaStyles[doc.GetItemPara(0)].StyleTemplateId, 90);
  EXPECT_EQ(st.TextStyles[doc.GetItemStyle(1)].SizeDouble, 40);
  EXPECT_EQ(st.TextStyles[doc.GetItemStyle(0)].StyleTemplateId, -1);   // "Strong" is gone
  // Undo of the grouped application.
  ASSERT_TRUE(e.Undo());
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(doc.GetItemPara(0), 0);
  EXPECT_EQ(doc.GetItemStyle(0), 0);
}

TEST(RichTextEdit, NewStyleTemplatesKeepWhatTheAuthorFormattedByHand) {
  // A heading template giving size and colour; one heading run recoloured
  // by hand, one paragraph aligned by hand.
  TRVDocumentData doc;
  TRVStyle& st = doc.Style();
  TRVStyleTemplate heading;
  heading.Id = 3;
  heading.Name = QStringLiteral("heading 1");
  heading.Kind = TRVStyleTemplateKind::rvstkParaText;
  heading.TextStyle.SizeDouble = 32;
  heading.TextStyle.Color = 0x800000;
  heading.ValidTextProperties = RVProp(rvfiSize) | RVProp(rvfiColor);
  heading.ParaStyle.SpaceBefore = 12;
  heading.ParaStyle.Alignment = TRVAlignment::rvaLeft;
  heading.ValidParaProperties = RVProp(rvpiSpaceBefore) | RVProp(rvpiAlignment);
  st.StyleTemplates.Add(heading);
  TFontInfo plain;
  plain.ParaStyleTemplateId = 3;
  plain.SizeDouble = 32;
  plain.Color = 0x800000;
  TFontInfo red = plain;
  red.Color = 0x0000FF;
  const int plainNo = st.TextStyles.Add(plain), redNo = st.TextStyles.Add(red);
  TParaInfo para;
  para.StyleTemplateId = 3;
  para.SpaceBefore = 12;
  TParaInfo centred = para;
  centred.Alignment = TRVAlignment::rvaCenter;
  const int paraNo = st.ParaStyles.Add(para), centredNo = st.ParaStyles.Add(centred);

  TRVStyleTemplateCollection set;
  TRVStyleTemplate changed = heading;
  changed.Id = 7;
  changed.TextStyle.SizeDouble = 40;
  changed.TextStyle.Color = 0x008000;
  changed.ParaStyle.SpaceBefore = 20;
  set.Add(changed);
  st.ChangeStyleTemplates(set);

  // Template values follow; hand-made ones stay.
  EXPECT_EQ(st.TextStyles[plainNo].SizeDouble, 40);
  EXPECT_EQ(st.TextStyles[plainNo].Color, TRVColor(0x008000));
  EXPECT_EQ(st.TextStyles[redNo].SizeDouble, 40);
  EXPECT_EQ(st.TextStyles[redNo].Color, TRVColor(0x0000FF));
  EXPECT_EQ(st.TextStyles[redNo].ParaStyleTemplateId, 7);
  EXPECT_EQ(st.ParaStyles[paraNo].SpaceBefore, 20);
  EXPECT_EQ(st.ParaStyles[paraNo].Alignment, TRVAlignment::rvaLeft);
  EXPECT_EQ(st.ParaStyles[centredNo].SpaceBefore, 20);
  EXPECT_EQ(st.ParaStyles[centredNo].Alignment, TRVAlignment::rvaCenter);
}

TEST(RichTextEdit, ColourConversionsReuseEqualStyles) {
  TRVDocumentData doc;
  doc.Clear();
  doc.AddNL(QStringLiteral("abcdef"), 0, 0);
  TRVEditor e(doc);
  e.OnStyleConversion = [](TRVEditor& ed, int aStyleNo, int aCode, bool, int& aNew) {
    if (aCode != 999) return;
    TFontInfo f = ed.Style().TextStyles[aStyleNo];
    f.Color = 0x0000FF;
    f.Standard = false;
    aNew = ed.Style().TextStyles.FindOrAdd(f);
  };
  e.SetSelectionBounds(0, 2, 0, 4);   // "bc"
  e.ApplyStyleConversion(999);
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.GetItemText(1), QStringLiteral("bc"));
  EXPECT_EQ(doc.Style().TextStyles[doc.GetItemStyle(1)].Color, TRVColor(0x0000FF));
  EXPECT_EQ(e.GetSelText(), QStringLiteral("bc"));
  e.SetSelectionBounds(2, 2, 2, 3);
  e.ApplyStyleConversion(999);
  EXPECT_EQ(doc.Style().TextStyles.Count(), 2);
  e.ApplyStyleConversion(12345);   // unknown code: nothing changes
  EXPECT_EQ(doc.Style().TextStyles.Count(), 2);
  // Paragraph conversion with an indent change, as Tab indentation does it.
  e.OnParaStyleConversion = [](TRVEditor& ed, int aParaNo, int, bool, int& aNew) {
    TParaInfo p = ed.Style().ParaStyles[aParaNo];
    p.FirstIndent = 48;
    p.Standard = false;
    aNew = ed.Style().ParaStyles.FindOrAdd(p, aParaNo);
  };
  e.ApplyParaStyleConversion(0);
  EXPECT_EQ(doc.Style().ParaStyles[doc.GetItemPara(0)].FirstIndent, 48);
}

TEST(RichTextEdit, ListLevelsStayWithinTheListStyle) {
  TRVDocumentData doc;
  FillStyles(doc.Style());
  doc.Clear();
  doc.AddNL(QStringLiteral("plain"), 0, 0);
  TRVEditor e(doc);
  e.SetCaret(0, 1);
  e.ApplyListStyle(1, 0, 5, true);   // the numbered list has two levels
  ASSERT_EQ(doc.GetItemStyle(0), rvsListMarker);
  e.SetCaret(1, 1);
  EXPECT_TRUE(e.ChangeListLevels(1));
  EXPECT_FALSE(e.ChangeListLevels(1));
  EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(doc.GetItem(0))->Level, 1);
  EXPECT_EQ(Text(doc), QStringLiteral("5.5)plain").left(0) + doc.GetPlainText(1, false));
  EXPECT_TRUE(e.ChangeListLevels(-5));
  EXPECT_EQ(Text(doc), QStringLiteral("5.plain"));
  e.RemoveLists();
  EXPECT_EQ(Text(doc), QStringLiteral("plain"));
  EXPECT_TRUE(doc.IsParaStart(0));
}

TEST(RichTextEdit, CaretInNestedCellsEditsTheCellAndFindsItsTable) {
  TRVDocumentData doc;
  doc.Clear();
  doc.AddNL(QStringLiteral("before"), 0, 0);
  TRVTableItemInfo* outer = AddGrid(doc, 2, 2);
  auto inner = std::make_unique<TRVTableItemInfo>(1, 1);
  outer->Cell(1, 1)->AddItem(QString(), std::move(inner));
  TRVEditor e(doc);
  ASSERT_TRUE(e.EditCell(1, 1, 1));
  TCustomRVData* holder = nullptr;
  int itemNo = -1;
  EXPECT_EQ(e.GetCurrentTable(&holder, &itemNo), outer);
  EXPECT_EQ(holder, &doc);
  ASSERT_TRUE(e.EditCell(1, 0, 0));   // the table inside the cell
  EXPECT_EQ(&e.GetChosenData(), dynamic_cast<TRVTableItemInfo*>(outer->Cell(1, 1)->GetItem(1))->Cell(0, 0));
  EXPECT_EQ(e.GetCurrentTable(&holder, &itemNo), outer->Cell(1, 1)->GetItem(1));
  EXPECT_EQ(holder, outer->Cell(1, 1));
  ASSERT_TRUE(e.InsertText(QStringLiteral("deep")));
  EXPECT_EQ(e.GetChosenData().GetItemText(0), QStringLiteral("deep"));
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(e.GetChosenData().GetItemText(0), QString());
  EXPECT_TRUE(e.LeaveCell());
  EXPECT_TRUE(e.LeaveCell());
  EXPECT_EQ(&e.GetChosenData(), &doc);
  EXPECT_EQ(e.CaretItemNo(), 1);
}

// Tables inserted cell in cell stop where the native stream could no longer
// read the document back: what was saved always opens again.
TEST(RichTextEdit, TablesNestOnlyAsDeepAsTheStreamReadsThem) {
  TRVDocumentData doc;
  doc.Clear();
  doc.AddNL(QStringLiteral("top"), 0, 0);
  TRVEditor e(doc);
  e.SetCaret(0, 1);
  int inserted = 0;
  for (;;) {
    auto t = std::make_unique<TRVTableItemInfo>(1, 1);
    TRVTableItemInfo* raw = t.get();
    if (!e.InsertItem(QString(), std::move(t))) break;
    ++inserted;
    TCustomRVData& d = e.GetChosenData();
    ASSERT_TRUE(e.EditCell(d.FindItem(raw), 0, 0));
    ASSERT_LT(inserted, 100);
  }
  EXPECT_EQ(inserted, RVMaxNestingDepth);
  ASSERT_TRUE(e.InsertText(QStringLiteral("deepest")));
  TRVDocumentData back;
  QString error;
  ASSERT_TRUE(RVLoadFromBytes(back, RVSaveToBytes(doc, rvfoSaveTextStyles | rvfoSaveParaStyles), &error))
      << error.toStdString();
  EXPECT_TRUE(back.GetPlainText().contains(QStringLiteral("deepest")));
}

TEST(RichTextEdit, AnchorsAndPageBreaksAreUndoable) {
  TRVDocumentData doc;
  ThreeParagraphs(doc);
  TRVTableItemInfo* t = AddGrid(doc, 1, 1);
  t->Cell(0, 0)->SetCheckpointInfo(0, QString(), QStringLiteral("InCell"), false);
  TRVEditor e(doc);
  e.SetCaret(1, 2);
  e.SetCheckpointInfoEd(doc, e.GetCurrentItemNo(), QString(), QStringLiteral("Intro"), false);
  QStringList anchors;
  doc.IterateForward([&](TCustomRVData& d, int i) {
    if (const TRVCheckpoint* cp = d.GetItemCheckpoint(i)) anchors << cp->Name;
    return true;
  });
  EXPECT_EQ(anchors, QStringList({QStringLiteral("Intro"), QStringLiteral("InCell")}));
  e.RemoveCheckpointEd(doc, 1);
  EXPECT_EQ(doc.GetItemCheckpoint(1), nullptr);
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(doc.GetItemCheckpoint(1)->Name, QStringLiteral("Intro"));
  e.InsertPageBreak();
  EXPECT_TRUE(doc.PageBreaksBeforeItems(1));
  e.RemoveCurrentPageBreak();
  EXPECT_FALSE(doc.PageBreaksBeforeItems(1));
}

TEST(RichTextEdit, ReadOnlyAndUndoLimits) {
  TRVDocumentData doc;
  ThreeParagraphs(doc);
  TRVEditor e(doc);
  e.ReadOnly = true;
  EXPECT_FALSE(e.InsertText(QStringLiteral("x")));
  e.SetItemTagEd(doc, 0, QStringLiteral("t"));
  EXPECT_EQ(doc.GetItemTag(0), QString());
  e.ReadOnly = false;
  e.UndoLimit = 2;
  for (int i = 0; i < 4; ++i) e.SetItemTagEd(doc, 0, QString::number(i));
  EXPECT_TRUE(e.Undo());
  EXPECT_TRUE(e.Undo());
  EXPECT_FALSE(e.Undo());
  EXPECT_EQ(doc.GetItemTag(0), QStringLiteral("1"));
  e.UndoLimit = -1;
  e.SetItemTagEd(doc, 0, QStringLiteral("z"));
  EXPECT_FALSE(e.CanUndo());
}

TEST(RichTextEdit, DeletingARangeHandsTheParagraphStartOn) {
  // IF X in one paragraph's middle and END in the middle of the next
  // paragraph: the hidden run goes and the remnants join.
  TRVDocumentData doc;
  doc.Clear();
  doc.AddNL(QStringLiteral("keep1"), 0, 0);
  doc.AddNL(QStringLiteral("hidden"), 0, -1);
  doc.AddNL(QStringLiteral("hidden too"), 0, 1 % doc.Style().ParaStyles.Count());
  doc.AddNL(QStringLiteral("keep2"), 0, -1);
  doc.DeleteItems(1, 2);
  EXPECT_EQ(Text(doc), QStringLiteral("keep1keep2"));
  // A range that starts a paragraph passes its start to the item after it.
  TRVDocumentData doc2;
  ThreeParagraphs(doc2);
  doc2.AddNL(QStringLiteral(" tail"), 0, -1);
  doc2.GetItem(1)->SetOption(rvioPageBreakBefore, true);
  doc2.DeleteItems(1, 2);
  EXPECT_TRUE(doc2.IsParaStart(1));
  EXPECT_TRUE(doc2.PageBreaksBeforeItems(1));
  EXPECT_EQ(Text(doc2), QStringLiteral("one\r\n tail"));
  // The backward walk lets the callback remove the item it is given.
  int removed = 0;
  doc2.IterateBackward([&](TCustomRVData& d, int i) {
    if (d.GetItemText(i) == QLatin1String("one")) {
      d.DeleteItems(i, 1);
      ++removed;
    }
    return true;
  });
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(Text(doc2), QStringLiteral(" tail"));
}

// The list markers of a long document (a whole build's topics) are looked
// for side by side: they are numbered as in one walk, across the parts the
// walk is cut into, with restarts, both levels of two lists, a list without
// levels (the marker keeps its number, without text), and the lists of
// table cells numbered by themselves.
TEST(RichTextEdit, ListMarkersOfALongDocumentNumberedAsInOneWalk) {
  TRVDocumentData doc;
  TRVListInfo list;
  TRVListLevel top, sub;
  top.ListType = TRVListType::rvlstDecimal;
  top.FormatString = QStringLiteral("%0:s.");
  sub.ListType = TRVListType::rvlstLowerRoman;
  sub.FormatString = QStringLiteral("%0:s.%1:s");
  list.Levels = {top, sub};
  doc.Style().ListStyles.Add(list);
  doc.Style().ListStyles.Add(list);
  doc.Style().ListStyles.Add(TRVListInfo());
  std::mt19937 rnd(61);
  auto marker = [&](TCustomRVData& d) {
    auto m = std::make_unique<TRVMarkerItemInfo>();
    m->ListNo = int(rnd() % 4) - (rnd() % 40 == 0 ? 2 : 0);  // now and then none, or an unknown one
    m->Counter = -1;  // as each walk below finds it
    m->Level = int(rnd() % 2);
    m->Reset = rnd() % 200 == 0;
    m->StartFrom = 7;
    d.AddItem(QString(), std::move(m));
    d.AddNL(QStringLiteral("item"), 0, -1);
  };
  while (doc.ItemCount() < 300000) {
    const unsigned r = rnd() % 1000;
    if (r < 150) {
      marker(doc);
    } else if (r == 999) {
      TRVTableItemInfo* t = AddGrid(doc, 1, 2);
      for (int k = 0; k < 3; ++k) marker(*t->Cell(0, 1));
    } else {
      doc.AddNL(QStringLiteral("text"), 0, 0);
    }
  }
  const auto markers = [&doc] {
    QStringList out;
    doc.IterateForward([&out](TCustomRVData& d, int i) {
      if (auto m = dynamic_cast<TRVMarkerItemInfo*>(d.GetItem(i))) {
        out << QStringLiteral("%1:%2").arg(m->Counter).arg(m->MarkerText);
        m->Counter = -1;
        m->MarkerText = QStringLiteral("?");
      }
      return true;
    });
    return out;
  };
  XqvSetParallelThreads(1);
  doc.UpdateListMarkers();
  const QStringList oneWalk = markers();
  XqvSetParallelThreads(4);
  doc.UpdateListMarkers();
  const QStringList sideBySide = markers();
  XqvSetParallelThreads(0);
  ASSERT_GT(oneWalk.size(), 40000);
  const auto any = [&oneWalk](auto aTest) { return std::any_of(oneWalk.cbegin(), oneWalk.cend(), aTest); };
  EXPECT_TRUE(oneWalk.contains(QStringLiteral("7:7.")));  // a restart
  EXPECT_TRUE(oneWalk.contains(QStringLiteral("0:")));    // no list, or an unknown one
  EXPECT_TRUE(oneWalk.contains(QStringLiteral("-1:")));   // a list without levels
  EXPECT_TRUE(any([](const QString& m) { return m.endsWith(QLatin1String(".iii")); }));  // below a number
  EXPECT_TRUE(any([](const QString& m) { return m.section(u':', 0, 0).toInt() >= 300; }));  // long runs
  EXPECT_TRUE(sideBySide == oneWalk);
}

TEST(RichTextEdit, NormalizationAndUnusedStyleRemoval) {
  TRVDocumentData doc;
  FillStyles(doc.Style());
  doc.Clear();
  doc.AddNL(QStringLiteral("a"), 2, 1);
  doc.AddNL(QStringLiteral("b"), 2, -1);
  doc.AddNL(QString(), 0, -1);
  doc.AddNL(QStringLiteral("c"), 99, -1);   // no such style
  auto marker = std::make_unique<TRVMarkerItemInfo>();
  marker->ListNo = 1;
  marker->ItemOptions = rvioSameAsPrev;
  doc.InsertItem(doc.ItemCount(), std::move(marker));
  TRVTableItemInfo* t = AddGrid(doc, 1, 2);
  t->Cell(0, 0)->Clear();
  t->Cell(0, 1)->AddNL(QStringLiteral("x"), 0, -1);
  doc.Normalize();
  EXPECT_EQ(doc.GetItemText(0), QStringLiteral("ab"));
  EXPECT_EQ(doc.GetItemText(1), QStringLiteral("c"));
  EXPECT_EQ(doc.GetItemStyle(1), 0);
  EXPECT_TRUE(doc.IsParaStart(2));        // the marker
  EXPECT_EQ(t->Cell(0, 0)->ItemCount(), 1);
  EXPECT_EQ(t->Cell(0, 1)->GetItemText(0), QStringLiteral("01x"));
  // Text style 1 and the bullet list are unused; style 2 moves to 1 and the
  // numbered list to 0, everywhere.
  t->Cell(0, 1)->GetItem(0)->StyleNo = 2;
  doc.Style().ParaStyles[1].DefStyleNo = -1;
  doc.DeleteUnusedStyles(true, true, true);
  EXPECT_EQ(doc.Style().TextStyles.Count(), 2);
  EXPECT_EQ(doc.GetItemStyle(0), 1);
  EXPECT_EQ(t->Cell(0, 1)->GetItemStyle(0), 1);
  EXPECT_EQ(doc.Style().ListStyles.Count(), 1);
  EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(doc.GetItem(2))->ListNo, 0);
  EXPECT_EQ(doc.Style().ParaStyles.Count(), 2);   // paragraph style 1 is used
  EXPECT_TRUE(doc.Style().TextStyles[1].Jump);
}

TEST(RichTextEdit, PlainTextOfEveryKind) {
  auto doc = MakeFullDocument();
  QString text = doc->GetPlainText(1, false);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Heading \xE9 \U0001F600link\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nsecond line\t\r\n-\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\u2022bullet at level 9\r\n3.vii)numbered")));
  EXPECT_TRUE(text.contains(QStringLiteral("label textCaption")));
  EXPECT_TRUE(text.contains(QStringLiteral("cell 0,0\tcell 0,1\r\ncell 0,2")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("end")));
  EXPECT_FALSE(doc->GetPlainText(1, true).contains(QStringLiteral("3.vii)")));
}

}  // namespace

TEST(RichTextEdit, PropertyChangesTheItemRefusesRecordNothing) {
  TRVDocumentData doc;
  ThreeParagraphs(doc);
  TRVEditor e(doc);
  int changes = 0;
  e.OnChange = [&](TRVEditor&) { ++changes; };
  e.SetCaret(1, 1);
  // An unknown property, and a value the property cannot take.
  EXPECT_FALSE(e.SetCurrentItemExtraIntProperty(rvepUnknown, 1));
  EXPECT_FALSE(e.SetCurrentItemExtraIntProperty(rvepVAlign, 99));
  EXPECT_FALSE(e.SetCurrentItemExtraStrProperty(rvespUnknown, QStringLiteral("x")));
  EXPECT_FALSE(e.SetCurrentItemExtraStrPropertyEx(rvespUnknown, QStringLiteral("x")));
  EXPECT_FALSE(e.CanUndo());
  EXPECT_FALSE(e.Modified);
  EXPECT_EQ(changes, 0);
  // An accepted change is one undo step and one change.
  EXPECT_TRUE(e.SetCurrentItemExtraIntProperty(rvepVAlign, int(TRVVAlign::rvvaRight)));
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(e.Undo());
  EXPECT_FALSE(e.CanUndo());
}
