// Linear positions of the edit control: the numbers a small document gives,
// every position of a mixed document back through the caret, selections
// that cross cell borders, and anchors.
#include <gtest/gtest.h>

#include "LayoutFixtures.h"
#include "Xqv.RichText.Linear.h"

namespace {

using namespace rvlayout;

// "Hello" " world" | picture | (line break) "x" | 2x2 table | "End":
// 0-11 the first paragraph, 12-13 the picture, 14-15 "x", 16 before the
// table, cells from 17, 26, 35 and 44 (8 characters each), 53 after it,
// 54-57 "End".
void FillSmall(TRichViewEdit& e) {
  TRVDocumentData& d = e.RVData();
  d.Clear();
  d.AddNL(QStringLiteral("Hello"), 0, 0);
  d.AddNL(QStringLiteral(" world"), 0, -1);
  d.AddPicture(QStringLiteral("pic"), 0);
  d.AddNL(QStringLiteral("x"), 0, -1);
  d.GetItem(3)->SetOption(rvioSameAsPrev, false);
  d.GetItem(3)->SetOption(rvioBR, true);
  AddTable(d, 2, 2, 0);
  d.AddNL(QStringLiteral("End"), 0, 0);
}

TEST(RichTextLinear, PositionsOfASmallDocument) {
  TRichViewEdit e;
  FillSmall(e);
  TRVDocumentData& d = e.RVData();
  auto* table = dynamic_cast<TRVTableItemInfo*>(d.GetItem(4));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(RVLinearLength(d), 57);
  struct {
    int pos;
    TCustomRVData* data;
    int item, offs;
  } const cases[] = {
      {0, &d, 0, 1},   {5, &d, 0, 6},     {6, &d, 1, 2},   {11, &d, 1, 7},  {12, &d, 2, 0},
      {13, &d, 2, 1},  {14, &d, 3, 1},    {15, &d, 3, 2},  {16, &d, 4, 0},  {17, table->Cell(0, 0), 0, 1},
      {25, table->Cell(0, 0), 0, 9}, {26, table->Cell(0, 1), 0, 1}, {52, table->Cell(1, 1), 0, 9},
      {53, &d, 4, 1},  {54, &d, 5, 1},    {57, &d, 5, 4},  {999, &d, 5, 4},
  };
  for (const auto& c : cases) {
    const TRVLinearPlace p = RVLinearToPlace(d, c.pos);
    EXPECT_EQ(p.Data, c.data) << c.pos;
    EXPECT_EQ(p.ItemNo, c.item) << c.pos;
    EXPECT_EQ(p.Offs, c.offs) << c.pos;
    if (c.pos <= 57) {
      EXPECT_EQ(RVGetLinearPosition(d, *c.data, c.item, c.offs), c.pos);
    }
  }
  // The start of an item in the same line is the end of the one before.
  EXPECT_EQ(RVGetLinearPosition(d, d, 1, 1), 5);
  // A note's document is outside the flow.
  TRVNoteData note;
  note.AddNL(QStringLiteral("n"), 0, 0);
  EXPECT_EQ(RVGetLinearPosition(d, note, 0, 1), -1);
}

TEST(RichTextLinear, EveryPositionOfAMixedDocumentComesBackThroughTheCaret) {
  TRichViewEdit e;
  FillMixed(e);
  e.SetClientSize(500, 300);
  e.Format();
  const int length = RVLinearLength(e.RVData());
  ASSERT_GT(length, 500);
  for (int p = 0; p <= length; ++p) {
    e.SetLinearCaretPos(p);
    ASSERT_EQ(e.GetLinearCaretPos(), p);
    int start = -1, len = -1;
    e.GetLinearSelection(start, len);
    ASSERT_EQ(start, p);
    ASSERT_EQ(len, 0);
  }
  // A negative position changes nothing.
  e.SetLinearCaretPos(-1);
  EXPECT_EQ(e.GetLinearCaretPos(), length);
}

TEST(RichTextLinear, SelectionsAndTheirBorders) {
  TRichViewEdit e;
  FillSmall(e);
  struct {
    int start, length;
    int gotStart, gotLength;
    const char* text;  // the selected text when it stays in one data
  } const cases[] = {
      {2, 7, 2, 7, "llo wor"},
      {18, 5, 18, 5, "ell 0"},      // inside one cell
      {20, 10, 16, 37, nullptr},    // from one cell into another: the whole table
      {10, 10, 10, 43, nullptr},    // from the text into a cell: up to after the table
      {50, 6, 16, 40, nullptr},     // from a cell out of the table: from before it
      {54, 100, 54, 3, "End"},      // clamped at the end
  };
  for (const auto& c : cases) {
    e.SetLinearSelection(c.start, c.length);
    int start = -1, length = -1;
    e.GetLinearSelection(start, length);
    EXPECT_EQ(start, c.gotStart) << c.start;
    EXPECT_EQ(length, c.gotLength) << c.start;
    EXPECT_EQ(e.GetLinearCaretPos(), c.gotStart + c.gotLength) << c.start;
    if (c.text) {
      EXPECT_EQ(e.Editor().GetSelText(), QLatin1String(c.text)) << c.start;
    }
  }
}

TEST(RichTextLinear, GoingToACheckpointPutsItsLineAtTheTop) {
  TRichViewEdit e;
  TRVDocumentData& d = e.RVData();
  d.Clear();
  for (int i = 0; i < 60; ++i) d.AddNL(QStringLiteral("Line %1").arg(i), 0, 0);
  TRVTableItemInfo* table = AddTable(d, 1, 2, 0);
  table->Cell(0, 1)->SetCheckpointInfo(0, QString(), QStringLiteral("inCell"), false);
  d.SetCheckpointInfo(40, QString(), QStringLiteral("forty"), false);
  d.EndCheckpoint = std::make_unique<TRVCheckpoint>();
  d.EndCheckpoint->Name = QStringLiteral("end");
  e.SetClientSize(400, 120);
  e.Format();

  ASSERT_TRUE(e.GoToCheckpoint(QStringLiteral("forty")));
  EXPECT_EQ(e.GetLinearCaretPos(), RVGetLinearPosition(d, d, 40, 1));
  const int top = e.VScrollPos() * e.VSmallStep;
  EXPECT_NEAR(e.CaretRect().top() + e.TopMargin, top, e.VSmallStep);

  ASSERT_TRUE(e.GoToCheckpoint(QStringLiteral("inCell")));
  EXPECT_EQ(&e.Editor().GetChosenData(), table->Cell(0, 1));
  ASSERT_TRUE(e.GoToCheckpoint(QStringLiteral("end")));
  EXPECT_EQ(e.GetLinearCaretPos(), RVLinearLength(d));

  // Letter case counts; an unknown name changes nothing.
  const int before = e.GetLinearCaretPos();
  EXPECT_FALSE(e.GoToCheckpoint(QStringLiteral("FORTY")));
  EXPECT_FALSE(e.GoToCheckpoint(QStringLiteral("missing")));
  EXPECT_EQ(e.GetLinearCaretPos(), before);
}

}  // namespace
