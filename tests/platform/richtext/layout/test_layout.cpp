// Layout checks on fixture documents laid out offscreen with the fonts the
// install script brings.
#include "LayoutFixtures.h"

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.ReportHelper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextLayout>

#include <functional>
#include <tuple>

using namespace rvlayout;

namespace {

// Every data of the layout (root first, then cells, depth first).
void CollectData(const TRVLayout& L, const TRVDataLayout& dl, std::vector<const TRVDataLayout*>& out) {
  // Adding the data before descending puts a parent ahead of its cells. Cells without a layout are
  // skipped, and the collected pointers are borrowed from the layout.
  out.push_back(&dl);
  for (const auto& p : dl.Paras)
    if (p->Table)
      for (const auto& c : p->Table->Cells)
        if (c.Layout) CollectData(L, *c.Layout, out);
}

// Build fills an unformatted view and Check reads the finished layout; LayoutCases calls Format
// between the two.
struct TCase {
  const char* Name;
  std::function<void(TRichView&)> Build;
  std::function<void(TRichView&)> Check;
};

// Takes an item number of the root data, not of a cell, and returns a reference into the layout's
// own paragraphs.
const TRVParaLayout& Para(TRichView& v, int aItemNo) {
  const TRVDataLayout* dl = v.Layout().Root();
  return *dl->Paras[size_t(dl->ParaOfItem(aItemNo))];
}

// Relies on the document AlignedPara builds: item 0 is the paragraph, with indents of 20 on both
// sides. Those indents are the 20s in the sums below.
void CheckEdge(TRichView& v, TRVAlignment aAlign) {
  TRVDataLayout const* dl = v.Layout().Root();
  qreal w = dl->Width;
  auto rects = v.Layout().LineRects(v.RVData(), 0);
  // A fatal assertion leaves just this helper. More than two lines are needed so that a middle
  // line is tested besides the first and last.
  ASSERT_GT(rects.size(), 2u);
  for (size_t k = 0; k < rects.size(); ++k) {
    const QRectF& r = rects[k];
    bool last = k + 1 == rects.size();
    SCOPED_TRACE(k);
    switch (aAlign) {
      case TRVAlignment::rvaRight: EXPECT_NEAR(r.right(), w - 20, 1.0); break;
      // Compares the free space inside the indents. With a width of 480, a line from 100 to 380
      // leaves 80 on the left and 480 - 20 - 380 = 80 on the right.
      case TRVAlignment::rvaCenter: EXPECT_NEAR(r.left() - 20, w - 20 - r.right(), 1.0); break;
      case TRVAlignment::rvaJustify:
        // The last line of a justified paragraph is not stretched, so it has to stop more than 5
        // pixels short of the right indent.
        if (!last) EXPECT_NEAR(r.right(), w - 20, 1.0);
        else EXPECT_LT(r.right(), w - 25);
        EXPECT_NEAR(r.left(), 20, 1.0);
        break;
      default: EXPECT_NEAR(r.left(), 20, 1.0); break;
    }
  }
}

std::function<void(TRichView&)> AlignedPara(TRVAlignment aAlign) {
  // Captures the alignment by value, since the builder runs long after AlignedPara has returned.
  // The style is added when the builder runs because its index belongs to that view.
  return [aAlign](TRichView& v) {
    int p = AddPara(v.Style(), aAlign, 20, 20);
    v.RVData().AddNL(kLorem + kLorem + kLorem + QStringLiteral("end"), 0, p);
  };
}

const std::vector<TCase>& Cases() {
  // Built once, on the first call. The lambdas capture nothing from here, so a case depends on
  // just the view it is given.
  static const std::vector<TCase> cases = {
      {"no line exceeds its width",
       [](TRichView& v) {
         // A word without spaces gives the line breaker nowhere to break, so the width rule must
         // hold by splitting inside the word.
         FillMixed(v);
         v.RVData().AddNL(QStringLiteral("Averyveryverylongwordthatcannotbreakanywherebutmustbesplitsomehowtofit"), 0, 0);
       },
       [](TRichView& v) {
         std::vector<const TRVDataLayout*> all;
         CollectData(v.Layout(), *v.Layout().Root(), all);
         // Guards against a vacuous pass: the root, the outer table's cells and the nested table's
         // cells should have been collected.
         EXPECT_GT(all.size(), 3u);
         for (const TRVDataLayout* dl : all)
           for (const auto& p : dl->Paras)
             for (const auto& b : p->Lines) EXPECT_LE(b.NaturalWidth, b.Width + 0.5) << p->FirstItem;
       }},
      {"right aligned lines end at the right indent", AlignedPara(TRVAlignment::rvaRight),
       [](TRichView& v) { CheckEdge(v, TRVAlignment::rvaRight); }},
      {"centred lines keep equal margins", AlignedPara(TRVAlignment::rvaCenter),
       [](TRichView& v) { CheckEdge(v, TRVAlignment::rvaCenter); }},
      {"justified lines but the last reach the right indent", AlignedPara(TRVAlignment::rvaJustify),
       [](TRichView& v) { CheckEdge(v, TRVAlignment::rvaJustify); }},
      {"percentage widths add up to the table width",
       [](TRichView& v) {
         TRVTableItemInfo* t = AddTable(v.RVData(), 2, 3, 600);
         // Negative cell widths are percentages, here 20, 30 and 50, set in the first row for the
         // columns below.
         t->Cell(0, 0)->BestWidth = -20;
         t->Cell(0, 1)->BestWidth = -30;
         t->Cell(0, 2)->BestWidth = -50;
       },
       [](TRichView& v) {
         const TRVTableLayout& T = *Para(v, 0).Table;
         auto* t = static_cast<TRVTableItemInfo*>(v.RVData().GetItem(0));
         // Three columns have two gaps between them, and the table has a border and a border gap
         // at either side. The percentages apply to what remains: were the spacing 10, the columns
         // would get 118, 177 and 295 of 590.
         qreal spacing = 2 * t->BorderWidth + 2 * t->BorderHSpacing + 2 * t->CellHSpacing;
         EXPECT_DOUBLE_EQ(T.Width, 600);
         EXPECT_DOUBLE_EQ(T.ColW[0] + T.ColW[1] + T.ColW[2] + spacing, 600);
         qreal inner = 600 - spacing;
         EXPECT_NEAR(T.ColW[0], inner * 0.2, 1);
         EXPECT_NEAR(T.ColW[1], inner * 0.3, 1);
       }},
      {"a merged cell spans exactly its columns",
       [](TRichView& v) {
         // -100 asks for the full width, which the last check compares with the width of the
         // layout.
         TRVTableItemInfo* t = AddTable(v.RVData(), 3, 4, -100);
         ASSERT_TRUE(t->MergeCells(1, 1, 2, 2));
       },
       [](TRichView& v) {
         const TRVTableLayout& T = *Para(v, 0).Table;
         const auto* c = T.CellAt(1, 1);
         ASSERT_NE(c, nullptr);
         EXPECT_DOUBLE_EQ(c->Rect.left(), T.ColX[1]);
         // The right edge is that of the last spanned column, so the merged cell also covers the
         // gap between columns 1 and 2. The bottom edge works the same way with rows.
         EXPECT_DOUBLE_EQ(c->Rect.right(), T.ColX[2] + T.ColW[2]);
         EXPECT_DOUBLE_EQ(c->Rect.top(), T.RowY[1]);
         EXPECT_DOUBLE_EQ(c->Rect.bottom(), T.RowY[2] + T.RowH[2]);
         // A position swallowed by the merge has no cell of its own; the merged cell is found at
         // its top left position.
         EXPECT_EQ(T.CellAt(1, 2), nullptr);
         EXPECT_DOUBLE_EQ(T.Width, v.Layout().Width());
       }},
      {"a middle-aligned picture centres on its line",
       [](TRichView& v) {
         // The large font makes the line much taller than the 12-pixel pictures, so the middle of
         // the line and the baseline are clearly different targets.
         int big = AddText(v.Style(), QStringLiteral("Liberation Sans"), 20);
         v.RVData().AddNL(QStringLiteral("Big "), big, 0);
         TRVGraphicItemInfo* p = v.RVData().AddPicture(QStringLiteral("p"), -1, TRVVAlign::rvvaAbsMiddle);
         p->GraphicData = Png(20, 12, Qt::red);
         TRVGraphicItemInfo* q = v.RVData().AddPicture(QStringLiteral("q"), -1, TRVVAlign::rvvaMiddle);
         q->GraphicData = Png(20, 12, Qt::green);
         v.RVData().AddNL(QStringLiteral(" text"), 0, -1);
       },
       [](TRichView& v) {
         const TRVParaLayout& p = Para(v, 0);
         ASSERT_EQ(p.Lines.size(), 1u);
         ASSERT_EQ(p.Objects.size(), 2u);
         const TRVLineBox& b = p.Lines[0];
         // rvvaAbsMiddle centres on the full height of the line, whereas rvvaMiddle, checked next,
         // centres on the baseline.
         EXPECT_NEAR(p.Objects[0].Rect.center().y(), b.Top + b.Height / 2, 0.5);
         EXPECT_NEAR(p.Objects[1].Rect.center().y(), b.Baseline, 0.5);
         EXPECT_DOUBLE_EQ(p.Objects[0].Rect.width(), 20 + 2);  // picture spacing on both sides
       }},
      {"a dot-leader tab reaches its stop",
       [](TRichView& v) {
         int tp = AddPara(v.Style(), TRVAlignment::rvaLeft);
         v.Style().ParaStyles[tp].AddTab(250, TRVTabAlign::rvtaLeft, QStringLiteral("."));
         v.Style().ParaStyles[tp].AddTab(400, TRVTabAlign::rvtaRight, QStringLiteral("-"));
         // The items are numbered 0 "Intro", 1 tab, 2 "page", 3 tab and 4 "17"; the check refers
         // to them by these numbers.
         v.RVData().AddNL(QStringLiteral("Intro"), 0, tp);
         v.RVData().AddTab(0, -1);
         v.RVData().AddNL(QStringLiteral("page"), 0, -1);
         v.RVData().AddTab(0, -1);
         v.RVData().AddNL(QStringLiteral("17"), 0, -1);
       },
       [](TRichView& v) {
         QRectF tab = v.Layout().GetItemCoords(v.RVData(), 1);
         // At a left stop the tab ends at 250 and the next text begins there.
         EXPECT_NEAR(tab.right(), 250, 0.5);
         QRectF after = v.Layout().GetItemCoords(v.RVData(), 2);
         EXPECT_NEAR(after.left(), 250, 0.5);
         QRectF last = v.Layout().GetItemCoords(v.RVData(), 4);
         // At a right stop it is the end of the following text that meets the position, so the tab
         // must shrink by the width of "17".
         EXPECT_NEAR(last.right(), 400, 0.5);
       }},
      {"an Arabic run reads right to left",
       [](TRichView& v) {
         v.RVData().AddNL(QStringLiteral("Latin "), 0, 0);
         v.RVData().AddNL(QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85"),
                          AddText(v.Style(), QStringLiteral("DejaVu Sans"), 12), -1);
       },
       [](TRichView& v) {
         TRVDocumentData& d = v.RVData();
         int len = d.GetItemText(1).size();
         // Inside the run (its ends touch the Latin text).
         QRectF first = v.Layout().CaretRect(d, 1, 2), second = v.Layout().CaretRect(d, 1, 3),
                end = v.Layout().CaretRect(d, 1, len);
         // In a right-to-left run a higher offset lies further left, so x falls from offset 2 to 3
         // to len.
         EXPECT_GT(first.left(), second.left());
         EXPECT_GT(second.left(), end.left());
         // Offsets count from 1, so offset 6 of "Latin " is just before its trailing space. The
         // run must stay to the right of that point, with one pixel of slack.
         EXPECT_GT(end.left(), v.Layout().CaretRect(d, 0, 6).left() - 1);
       }},
      {"exact and at-least line spacing",
       [](TRichView& v) {
         int ex = AddPara(v.Style(), TRVAlignment::rvaLeft);
         v.Style().ParaStyles[ex].LineSpacingType = TRVLineSpacingType::rvlsLineHeightExact;
         v.Style().ParaStyles[ex].LineSpacing = 30;
         int between = AddPara(v.Style(), TRVAlignment::rvaLeft);
         // This type adds its value to the natural line height instead of replacing it, so the
         // line should be 7 taller than the same text in paragraph style 0.
         v.Style().ParaStyles[between].LineSpacingType = TRVLineSpacingType::rvlsSpaceBetween;
         v.Style().ParaStyles[between].LineSpacing = 7;
         v.Style().ParaStyles[between].SpaceBefore = 5;
         v.RVData().AddNL(kLorem + kLorem, 0, ex);
         v.RVData().AddNL(QStringLiteral("one line"), 0, 0);
         v.RVData().AddNL(QStringLiteral("one line"), 0, between);
       },
       [](TRichView& v) {
         for (const auto& b : Para(v, 0).Lines) EXPECT_DOUBLE_EQ(b.Height, 30);
         const TRVParaLayout& p1 = Para(v, 1);
         const TRVParaLayout& p2 = Para(v, 2);
         EXPECT_NEAR(p2.Lines[0].Height, p1.Lines[0].Height + 7, 0.01);
         // ContentTop is measured from the paragraph's own top, so the space before appears here.
         EXPECT_DOUBLE_EQ(p2.ContentTop, 5);
         // The space before is part of the paragraph's height, so paragraphs stack without a gap
         // between one's bottom and the next one's top.
         EXPECT_DOUBLE_EQ(p2.Top, p1.Top + p1.Height);
       }},
  };
  return cases;
}

}  // namespace

TEST(RichTextLayout, LayoutCases) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    // A new view for each case keeps styles and items of one case from changing the indexes
    // another relies on.
    TRichView v;
    // The client width decides where lines wrap, so it has to be set before Format.
    v.SetClientSize(500, 400);
    c.Build(v);
    v.Format();
    c.Check(v);
  }
}

// Every caret position maps back to itself through its caret rectangle and
// the item-at-point query.
TEST(RichTextLayout, CaretPositionsRoundTrip) {
  TRichView v;
  v.SetClientSize(420, 400);
  FillMixed(v);
  v.Format();
  std::vector<const TRVDataLayout*> all;
  CollectData(v.Layout(), *v.Layout().Root(), all);
  int checked = 0;
  for (const TRVDataLayout* dl : all) {
    TCustomRVData& d = dl->Data;
    for (int i = 0; i < d.ItemCount(); ++i) {
      // Full-width items such as tables are passed over here; the text in a table's cells is still
      // checked, through the cells' own entries in the list.
      if (RVIsFullWidth(d.GetItem(i))) continue;
      // Both ends are included, so the positions before and after an item are tested along with
      // those inside it.
      for (int o = d.GetOffsBeforeItem(i); o <= d.GetOffsAfterItem(i); ++o) {
        QRectF r = v.Layout().CaretRect(d, i, o);
        ASSERT_GT(r.height(), 0) << i << ":" << o;
        TCustomRVData* hd = nullptr;
        int hi = -1, ho = -1;
        // Probes at half the caret's height, because a point on its top edge could fall to the
        // line above.
        ASSERT_TRUE(v.Layout().GetItemAt(QPointF(r.left(), r.center().y()), hd, hi, ho));
        // For text in a nested table the query has to find the innermost cell, not the data around
        // it.
        ASSERT_EQ(hd, &d) << i << ":" << o;
        // Compares the place rather than the item and offset, since the end of one item and the
        // start of the next can share the same spot.
        QRectF back = v.Layout().CaretRect(*hd, hi, ho);
        EXPECT_NEAR(back.left(), r.left(), 0.01) << i << ":" << o << " -> " << hi << ":" << ho;
        EXPECT_DOUBLE_EQ(back.top(), r.top()) << i << ":" << o << " -> " << hi << ":" << ho;
        ++checked;
      }
    }
  }
  // Fails if the loops skipped nearly everything and so proved nothing.
  EXPECT_GT(checked, 300);
}

TEST(RichTextLayout, UpAndDownKeepTheXPosition) {
  TRichViewEdit e;
  e.SetClientSize(600, 400);
  TRVDocumentData& d = e.RVData();
  d.Clear();
  d.AddNL(QStringLiteral("A rather long first line of text that goes on"), 0, 0);
  d.AddNL(QStringLiteral("short"), 0, 0);
  d.AddNL(QStringLiteral("Another long line of text that goes on and on"), 0, 0);
  e.Format();
  // Offset 30 is well to the right of the end of "short", so moving down has to clamp the caret
  // there.
  e.Editor().SetCaret(0, 30);
  qreal x0 = e.CaretRect().left();
  e.MoveCaret(TRVCaretMovement::rvcmDown, false);
  EXPECT_EQ(e.Editor().CaretItemNo(), 1);
  EXPECT_EQ(e.Editor().CaretOffs(), 6);  // the end of the short line
  e.MoveCaret(TRVCaretMovement::rvcmDown, false);
  EXPECT_EQ(e.Editor().CaretItemNo(), 2);
  // The caret comes back to its old x although the short line pulled it left, so the wanted x must
  // outlast a clamped move. The slack of 6 allows for landing on the nearest character boundary.
  EXPECT_NEAR(e.CaretRect().left(), x0, 6);
  // The second argument extends the selection, which is why one exists after the two moves up.
  e.MoveCaret(TRVCaretMovement::rvcmUp, true);
  e.MoveCaret(TRVCaretMovement::rvcmUp, true);
  EXPECT_EQ(e.Editor().CaretItemNo(), 0);
  EXPECT_NEAR(e.CaretRect().left(), x0, 6);
  EXPECT_TRUE(e.Editor().SelectionExists());
  e.MoveCaret(TRVCaretMovement::rvcmEnd, false);
  // Offsets start at 1, so the position after the last character is the text length plus 1.
  EXPECT_EQ(e.Editor().CaretOffs(), d.GetItemText(0).size() + 1);
  e.MoveCaret(TRVCaretMovement::rvcmHome, false);
  EXPECT_EQ(e.Editor().CaretOffs(), 1);
  e.MoveCaret(TRVCaretMovement::rvcmUp, false);  // first line: to the top
  EXPECT_EQ(e.Editor().CaretItemNo(), 0);
  e.MoveCaret(TRVCaretMovement::rvcmBottom, false);
  EXPECT_EQ(e.Editor().CaretItemNo(), 2);
}

// Home and End follow the visual lines of a wrapped paragraph.
TEST(RichTextLayout, HomeAndEndFollowWrappedLines) {
  TRichViewEdit e;
  e.SetClientSize(300, 400);
  e.RVData().Clear();
  e.RVData().AddNL(kLorem + kLorem, 0, 0);
  e.Format();
  // Borrowed from the layout; the caret moves below do not edit the text, so it is not formatted
  // anew in between.
  const TRVParaLayout& p = *e.Layout().Root()->Paras[0];
  ASSERT_GT(p.Lines.size(), 2u);
  int secondStart = p.Lines[1].Start;
  e.Editor().SetCaret(0, secondStart + 4);
  e.MoveCaret(TRVCaretMovement::rvcmHome, false);
  // Start counts characters from 0 and caret offsets count from 1, so the first position of the
  // line is Start + 1.
  EXPECT_EQ(e.Editor().CaretOffs(), secondStart + 1);
  e.MoveCaret(TRVCaretMovement::rvcmEnd, false);
  // If the third line has Start 120, the space ending the second is character number 120, and
  // offset 120 is the position before it. Offset 121 would already belong to the third line.
  EXPECT_EQ(e.Editor().CaretOffs(), p.Lines[2].Start);  // before the space that ends the line
  // A line's Top is relative to its paragraph, while the caret rectangle is in document
  // coordinates.
  EXPECT_DOUBLE_EQ(e.CaretRect().top(), p.Lines[1].Top + p.Top);
}

// An edit reformats only the paragraphs it touches, and gives the layout a
// full format would give.
TEST(RichTextLayout, IncrementalFormatMatchesFullFormat) {
  TRichViewEdit e;
  e.SetClientSize(500, 400);
  e.RVData().Clear();
  for (int i = 0; i < 40; ++i) e.RVData().AddNL(QStringLiteral("Paragraph %1 ").arg(i) + kLorem, 0, 0);
  AddTable(e.RVData(), 2, 2, 0);
  e.RVData().AddNL(QStringLiteral("after the table"), 0, 0);
  e.Format();
  // Format has just counted its paragraphs, so the counter is cleared to measure the next edit by
  // itself.
  e.Layout().FormattedParagraphs = 0;
  e.Editor().SetCaret(20, 5);
  ASSERT_TRUE(e.Editor().InsertText(QStringLiteral("typed ")));
  EXPECT_LE(e.Layout().FormattedParagraphs, 3);
  // Splitting the paragraph shifts the item numbers of what follows, including the table, so later
  // paragraphs must take new numbers without being laid out again.
  ASSERT_TRUE(e.Editor().InsertText(QStringLiteral("\n")));
  ASSERT_TRUE(e.Editor().InsertText(kLorem + kLorem));
  // In a cell: its table is laid out again, the rest is not.
  TRVTableItemInfo* t = static_cast<TRVTableItemInfo*>(e.RVData().GetItem(e.RVData().ItemCount() - 2));
  e.Layout().FormattedParagraphs = 0;
  // The caret goes into the cell's own data, so the edit has to pass its new height up through the
  // table to the paragraphs below.
  e.Editor().SetCaretIn(*t->Cell(1, 1), 0, 1);
  ASSERT_TRUE(e.Editor().InsertText(kLorem));
  EXPECT_LE(e.Layout().FormattedParagraphs, 8);
  e.Editor().SetCaret(3, 1);
  // The selection covers parts of three paragraphs, so deleting it also tests removing paragraphs
  // from the layout.
  e.Editor().SetSelectionBounds(3, 1, 5, 4);
  ASSERT_TRUE(e.Editor().DeleteSelection());
  // Copies the numbers, because the full Format below lays out the paragraphs they come from
  // again.
  std::vector<std::pair<qreal, qreal>> inc;
  for (const auto& p : e.Layout().Root()->Paras) inc.push_back({p->Top, p->Height});
  qreal h = e.Layout().Height();
  e.Format();
  // Stops here if the counts differ, since the loop uses one index for both lists.
  ASSERT_EQ(inc.size(), e.Layout().Root()->Paras.size());
  for (size_t k = 0; k < inc.size(); ++k) {
    EXPECT_DOUBLE_EQ(inc[k].first, e.Layout().Root()->Paras[k]->Top) << k;
    EXPECT_DOUBLE_EQ(inc[k].second, e.Layout().Root()->Paras[k]->Height) << k;
  }
  EXPECT_DOUBLE_EQ(h, e.Layout().Height());
}

// Typing key by key into a paragraph in the middle keeps the item count, so
// the paragraphs after it keep their items, and the incremental layout is
// the full one.
TEST(RichTextLayout, TypingReformatsOneParagraphAndMatchesFullFormat) {
  TRichViewEdit e;
  e.SetClientSize(500, 400);
  e.RVData().Clear();
  for (int i = 0; i < 30; ++i) e.RVData().AddNL(QStringLiteral("Paragraph %1 ").arg(i) + kLorem, 0, 0);
  e.Format();
  const int items = e.RVData().ItemCount();
  e.Editor().SetCaret(12, 5);
  for (int k = 0; k < 100; ++k) {
    // Cleared for each key, so the limit of 1 applies to a single keystroke and not to the total.
    e.Layout().FormattedParagraphs = 0;
    // Eight letters and then a space, at k = 8, 17 and so on up to 98, so the growing paragraph
    // also gets new places to wrap.
    ASSERT_TRUE(e.Editor().InsertText(k % 9 == 8 ? QStringLiteral(" ") : QStringLiteral("w")));
    EXPECT_LE(e.Layout().FormattedParagraphs, 1) << k;
  }
  EXPECT_EQ(e.RVData().ItemCount(), items);
  std::vector<std::tuple<int, int, qreal, qreal>> inc;
  // Recording the item range as well catches a paragraph with the right position but stale item
  // numbers.
  for (const auto& p : e.Layout().Root()->Paras) inc.push_back({p->FirstItem, p->LastItem, p->Top, p->Height});
  const qreal h = e.Layout().Height();
  e.Format();
  ASSERT_EQ(inc.size(), e.Layout().Root()->Paras.size());
  for (size_t k = 0; k < inc.size(); ++k) {
    const auto& p = *e.Layout().Root()->Paras[k];
    EXPECT_EQ(inc[k], std::make_tuple(p.FirstItem, p.LastItem, p.Top, p.Height)) << k;
  }
  EXPECT_DOUBLE_EQ(h, e.Layout().Height());
}

// What a picture shows never depends on where it sits: after paragraphs
// come and go above pictures (and a link is made beside one), the edited
// layout draws exactly what a fresh layout of the same document draws.
TEST(RichTextLayout, PicturesDrawAsStoredAfterEditsAboveThem) {
  TRichViewEdit e;
  e.SetClientSize(500, 600);
  TCustomRVData& d = e.RVData();
  d.Clear();
  d.AddNL(QStringLiteral("Pictures of the topic:"), 0, 0);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  const QSize sizes[] = {{120, 40}, {60, 90}, {30, 30}};
  for (int k = 0; k < 3; ++k) {
    auto g = std::make_unique<TRVGraphicItemInfo>();
    g->GraphicData = Png(sizes[k].width(), sizes[k].height(), colours[k]);
    g->GraphicFormat = QStringLiteral("png");
    d.AddItem(QString(), std::move(g));
    d.AddNL(QStringLiteral("after picture %1").arg(k), 0, -1);
  }
  e.Format();
  // Copies the styles and items into a new view of the same size and compares the two rendered
  // images. It drops the editor's selection, so a step that needs one must set it after this call.
  const auto matchesFresh = [&] {
    TRichViewEdit fresh;
    fresh.SetClientSize(500, 600);
    fresh.Style() = e.Style();
    fresh.RVData().AssignData(d);
    fresh.Format();
    e.Editor().Deselect();  // a selection is drawn, the fresh one has none
    return e.RenderDocument() == fresh.RenderDocument();
  };
  TRVEditor& ed = e.Editor();
  ed.SetCaret(0, 1);
  // Enter at the very start pushes the pictures down twice without changing them.
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(ed.InsertText(QStringLiteral("\n")));
    EXPECT_TRUE(matchesFresh()) << "after Enter " << k;
  }
  // Runs from the start of item 0 to the start of item 2, which takes away the two paragraph
  // breaks just typed and moves the pictures up again.
  ed.SetSelectionBounds(0, 1, 2, 1);
  ASSERT_TRUE(ed.DeleteSelection());
  EXPECT_TRUE(matchesFresh()) << "after deleting the new paragraphs";
  // The words after the second picture become a link: that paragraph
  // splits into more items; the pictures below keep theirs.
  int second = -1;
  // The counter rises just at pictures and the loop ends at the second one. In the order built
  // above (text, picture, text, picture, text) that is item 3.
  for (int i = 0, seen = 0; i < d.ItemCount() && second < 0; ++i)
    if (d.GetItemStyle(i) == rvsPicture && ++seen == 2) second = i;
  ASSERT_GT(second, 0);
  // Confirms that the earlier edits left the items where the offsets below expect them.
  ASSERT_EQ(d.GetItemText(second + 1), QStringLiteral("after picture 1"));
  // In "after picture 1" offset 7 is before the p and offset 14 is after the e, so the word
  // "picture" is selected and the text around it becomes separate items.
  ed.SetSelectionBounds(second + 1, 7, second + 1, 14);
  ASSERT_TRUE(ed.SetSelectionLink(QStringLiteral("https://example.org/"), [&](int s) { return ed.GetHyperlinkStyleNo(s); }));
  EXPECT_TRUE(matchesFresh()) << "after the link";
  ASSERT_TRUE(ed.Undo());
  EXPECT_TRUE(matchesFresh()) << "after undoing the link";
}

// Custom items are measured and painted through their hooks, asked again at
// every format.
namespace {
class TSizedItem : public TRVLabelItemInfo {
 public:
  TSizedItem() : TRVLabelItemInfo(-777, 0, QStringLiteral("x")) {}
  // Tests change this between formats to see whether the size is asked for again.
  int Width = 30;
  // Count the hook calls, so that a test can tell a fresh measurement from a remembered one.
  mutable int SizeCalls = 0, PaintCalls = 0;
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  bool GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) override {
    ++SizeCalls;
    // The 4 added to the ascent is returned as the descent, so the box stands as high as the text
    // of style 0 and reaches 4 below the baseline.
    aSize.Width = Width;
    aSize.Height = aContext.Ascent(0) + 4;
    aSize.Descent = 4;
    return true;
  }
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32) override {
    ++PaintCalls;
    // A solid colour found nowhere else in the test document lets one sampled pixel show that the
    // hook has painted.
    aContext.Canvas().FillRect(aRect, Qt::magenta);
    return true;
  }
};
}  // namespace

TEST(RichTextLayout, CustomItemsUseTheirHooks) {
  TRichView v;
  v.SetClientSize(400, 200);
  v.RVData().AddNL(QStringLiteral("before "), 0, 0);
  auto item = std::make_unique<TSizedItem>();
  // Borrowed before the move; it stays valid because the view keeps the item until the end of the
  // test.
  TSizedItem* raw = item.get();
  // Places the item in the paragraph of "before ", as item 1.
  item->SetOption(rvioSameAsPrev, true);
  v.RVData().AddItem(QString(), std::move(item));
  v.RVData().AddNL(QStringLiteral(" after"), 0, -1);
  v.Format();
  int calls = raw->SizeCalls;
  EXPECT_GE(calls, 1);
  EXPECT_DOUBLE_EQ(v.Layout().GetItemCoords(v.RVData(), 1).width(), 30);
  // Changes the field without telling the view, so the new width can reach the layout just by
  // GetSize being called again.
  raw->Width = 80;
  v.Format();
  EXPECT_GT(raw->SizeCalls, calls);
  EXPECT_DOUBLE_EQ(v.Layout().GetItemCoords(v.RVData(), 1).width(), 80);
  QImage img = v.RenderDocument();
  EXPECT_GE(raw->PaintCalls, 1);
  // Layout coordinates leave out the view's margins but the rendered image has them, so the
  // rectangle is shifted before a pixel is read.
  QRectF r = v.Layout().GetItemCoords(v.RVData(), 1).translated(v.LeftMargin, v.TopMargin);
  EXPECT_EQ(img.pixelColor(r.center().toPoint()), QColor(Qt::magenta));
}

// Short paragraphs that repeat are shaped once per format; each one still
// gets the lines of its own styles, indents and object sizes: laid out among
// look-alikes it has the lines and objects it has alone.
TEST(RichTextLayout, RepeatedParagraphsKeepTheirOwnStylesAndObjects) {
  struct TPara {
    // Text 1 means the large font; Para 1 means indented and 2 right aligned; 0 means the default
    // style for both.
    int Text, Para, ObjectWidth;  // -1: no object
  };
  // Both the long document and the single paragraphs go through this function, so the added styles
  // get the same numbers and the layouts can be compared.
  auto build = [](TRichView& v, const std::vector<TPara>& aParas) {
    TRVStyle& s = v.Style();
    const int big = AddText(s, QStringLiteral("Liberation Serif"), 20);
    const int indented = AddPara(s, TRVAlignment::rvaLeft, 60);
    const int right = AddPara(s, TRVAlignment::rvaRight);
    TRVDocumentData& d = v.RVData();
    d.Clear();
    for (const TPara& p : aParas) {
      d.AddNL(QStringLiteral("Same words"), p.Text == 1 ? big : 0, p.Para == 1 ? indented : p.Para == 2 ? right : 0);
      if (p.ObjectWidth >= 0) {
        auto item = std::make_unique<TSizedItem>();
        item->Width = p.ObjectWidth;
        // Joins the text before it, so an entry with an object is still one paragraph and entry k
        // matches paragraph k.
        item->ParaNo = -1;
        d.AddItem(QString(), std::move(item));
      }
    }
    v.Format();
  };
  // Entries 0 and 4 are equal, as are 5 and 7, so shared work can occur. Entry 6 differs from its
  // neighbours just by the object's width, which would expose lines shared too freely.
  const std::vector<TPara> paras = {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 2, -1}, {0, 0, -1},
                                    {0, 0, 30}, {0, 0, 80}, {0, 0, 30}, {1, 1, 80}};
  TRichView all;
  all.SetClientSize(400, 600);
  build(all, paras);
  const TRVDataLayout& root = *all.Layout().Root();
  ASSERT_EQ(root.Paras.size(), paras.size());
  for (size_t k = 0; k < paras.size(); ++k) {
    SCOPED_TRACE(k);
    TRichView alone;
    alone.SetClientSize(400, 600);
    build(alone, {paras[k]});
    const TRVParaLayout& a = *alone.Layout().Root()->Paras[0];
    const TRVParaLayout& b = *root.Paras[k];
    // Top is left out of the comparison, because it depends on the paragraphs above.
    EXPECT_DOUBLE_EQ(a.Height, b.Height);
    ASSERT_EQ(a.Lines.size(), b.Lines.size());
    for (size_t j = 0; j < a.Lines.size(); ++j) {
      EXPECT_DOUBLE_EQ(a.Lines[j].Baseline, b.Lines[j].Baseline);
      EXPECT_DOUBLE_EQ(a.Lines[j].PosX, b.Lines[j].PosX);
      EXPECT_DOUBLE_EQ(a.Lines[j].NaturalLeft, b.Lines[j].NaturalLeft);
      EXPECT_DOUBLE_EQ(a.Lines[j].NaturalWidth, b.Lines[j].NaturalWidth);
    }
    ASSERT_EQ(a.Objects.size(), b.Objects.size());
    for (size_t j = 0; j < a.Objects.size(); ++j) {
      // Item numbers are compared relative to the paragraph's first item, as the absolute ones
      // depend on its place in the document.
      EXPECT_EQ(a.Objects[j].ItemNo - a.FirstItem, b.Objects[j].ItemNo - b.FirstItem);
      EXPECT_EQ(a.Objects[j].Rect, b.Objects[j].Rect);
    }
  }
  // The look-alikes differ where their styles and objects do.
  EXPECT_GT(root.Paras[1]->Height, root.Paras[0]->Height);
  EXPECT_GT(root.Paras[2]->Lines[0].PosX, root.Paras[0]->Lines[0].PosX);
  // The first five paragraphs have one item each, so item 3 is paragraph 3, the right-aligned one.
  EXPECT_GT(all.Layout().LineRects(all.RVData(), 3)[0].right(), all.Layout().LineRects(all.RVData(), 0)[0].right() + 100);
  EXPECT_DOUBLE_EQ(root.Paras[6]->Objects[0].Rect.width(), 80);
  EXPECT_DOUBLE_EQ(root.Paras[7]->Objects[0].Rect.width(), 30);
}

TEST(RichTextLayout, ShowRectangleScrolls) {
  TRichViewEdit e;
  e.SetClientSize(300, 100);
  e.RVData().Clear();
  for (int i = 0; i < 50; ++i) e.RVData().AddNL(QStringLiteral("line %1").arg(i), 0, 0);
  e.Format();
  EXPECT_EQ(e.VScrollPos(), 0);
  e.Editor().SetCaret(40, 1);
  e.ShowCaret();
  QRectF caret = e.CaretRect();
  // Scrolling changes client coordinates, so the caret's document position is converted after
  // ShowCaret.
  QPointF c = e.DocToClient(caret.topLeft());
  EXPECT_GE(c.y(), 0);
  EXPECT_LE(c.y() + caret.height(), 100 + e.VSmallStep);
  EXPECT_GT(e.VScrollPos(), 0);
  // The point under the caret in client coordinates finds the caret's item.
  ASSERT_TRUE(e.MoveCaretTo(int(c.x()), int(c.y() + caret.height() / 2)));
  EXPECT_EQ(e.Editor().CaretItemNo(), 40);
  // A rectangle at the top of the document has to bring the view all the way back.
  e.ShowRectangle(0, 0, 10, 10);
  EXPECT_EQ(e.VScrollPos(), 0);
  // A selection over several lines shows whole when it fits.
  e.Editor().SetSelectionBounds(30, 1, 33, 3);
  // The view is at the top again, so this scroll has to bring in both ends: the start not above 0
  // and the end not below 100.
  e.ScrollToSelection();
  QPointF top = e.DocToClient(e.Layout().CaretRect(e.RVData(), 30, 1).topLeft());
  QRectF endRect = e.Layout().CaretRect(e.RVData(), 33, 3);
  QPointF bottom = e.DocToClient(endRect.bottomLeft());
  EXPECT_GE(top.y(), 0);
  EXPECT_LE(bottom.y(), 100);
}

TEST(RichTextLayout, LastLineAlignmentOfJustifiedParagraphs) {
  for (auto last : {TRVLastLineAlignment::rvllaRight, TRVLastLineAlignment::rvllaCenter}) {
    TRichView v;
    v.SetClientSize(500, 400);
    int p = AddPara(v.Style(), TRVAlignment::rvaJustify, 20, 20);
    // Replaces the default treatment of the last line; the other lines of the paragraph stay
    // justified.
    v.Style().ParaStyles[p].LastLineAlignment = last;
    v.RVData().AddNL(kLorem + kLorem + QStringLiteral("end"), 0, p);
    v.Format();
    auto rects = v.Layout().LineRects(v.RVData(), 0);
    // With a single line, the last line would also be the first and wrapping would go untested.
    ASSERT_GT(rects.size(), 1u);
    qreal w = v.Layout().Width();
    const QRectF& r = rects.back();
    if (last == TRVLastLineAlignment::rvllaRight) EXPECT_NEAR(r.right(), w - 20, 1.0);
    else EXPECT_NEAR(r.left() - 20, w - 20 - r.right(), 1.0);
  }
}

// Golden pictures of a few fixtures, within a small pixel tolerance.
// XQV_UPDATE_GOLDEN=1 writes them again.
TEST(RichTextLayout, GoldenImages) {
  struct TGolden {
    const char* File;
    std::function<void(TCustomRichView&)> Build;
    // Set on the view before the document is built and formatted, as options can affect both
    // layout and drawing.
    TRVOptions Options;
  };
  const std::vector<TGolden> goldens = {
      {"mixed.png", [](TCustomRichView& v) { FillMixed(v); }, rvoShowGridLines},
      {"grid.png",
       [](TCustomRichView& v) {
         v.RVData().Clear();
         TRVTableItemInfo* t = AddTable(v.RVData(), 2, 3, -80);
         // Overrides the one-pixel borders that AddTable sets.
         t->BorderWidth = 0;
         t->CellBorderWidth = 0;
         t->Cell(0, 1)->Color = 0x80FFFF;
         t->Cell(1, 2)->VAlign = TRVCellVAlign::rvcBottom;
         // A second paragraph makes row 1 taller than the text of cell (1, 2), which gives the
         // bottom alignment visible room.
         t->Cell(1, 0)->AddNL(QStringLiteral("two lines"), 0, 0);
         int ps = AddPara(v.Style(), TRVAlignment::rvaCenter, 10, 10);
         v.Style().ParaStyles[ps].Background.Color = 0xF0E0D0;
         v.Style().ParaStyles[ps].Border.Style = TRVBorderStyle::rvbDouble;
         v.Style().ParaStyles[ps].Border.Width = 1;
         v.Style().ParaStyles[ps].Border.BorderOffsets = {4, 4, 4, 4};
         v.RVData().AddNL(QStringLiteral("A framed, centred paragraph with a background."), 0, ps);
         v.RVData().AddBreak(2, 0x0000FF, 0);
         int sup = AddText(v.Style(), QStringLiteral("Liberation Sans"), 10);
         v.Style().TextStyles[sup].SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
         int caps = AddText(v.Style(), QStringLiteral("Liberation Sans"), 10, fsUnderline);
         v.Style().TextStyles[caps].StyleEx = rvfsAllCaps;
         v.Style().TextStyles[caps].UnderlineType = TRVUnderlineType::rvutDouble;
         v.Style().TextStyles[caps].Color = 0x0000C0;
         v.RVData().AddNL(QStringLiteral("E = mc"), 0, 0);
         v.RVData().AddNL(QStringLiteral("2"), sup, -1);
         v.RVData().AddNL(QStringLiteral(" and small caps"), caps, -1);
         v.RVData().Normalize();
       },
       rvoShowGridLines},
      {"selection.png",
       [](TCustomRichView& v) {
         FillMixed(v);
         // The cast is valid because the loop below creates a TRichViewEdit; a builder called with
         // another kind of view must not do this.
         auto& e = static_cast<TRichViewEdit&>(v);
         e.Editor().SetSelectionBounds(1, 20, 4, 3);
         v.Style().FieldHighlightType = 2;
       },
       rvoShowCheckpoints | rvoShowPageBreaks},
  };
  for (const TGolden& g : goldens) {
    SCOPED_TRACE(g.File);
    TRichViewEdit v;
    v.Options = g.Options;
    v.SetClientSize(480, 600);
    g.Build(v);
    v.Format();
    // Both images are brought to the same format without alpha, so the comparison covers just the
    // three colour channels.
    QImage img = v.RenderDocument().convertToFormat(QImage::Format_RGB32);
    QString path = QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + QLatin1String(g.File);
    // The variable counts as soon as it is set, whatever its value. A picture that does not exist
    // yet is written instead of compared.
    if (qEnvironmentVariableIsSet("XQV_UPDATE_GOLDEN") || !QFile::exists(path)) {
      ASSERT_TRUE(img.save(path));
      continue;
    }
    QImage want(path);
    ASSERT_FALSE(want.isNull());
    want = want.convertToFormat(QImage::Format_RGB32);
    // Has to stop the test on a mismatch, because the loops read both images at the same
    // coordinates.
    ASSERT_EQ(img.size(), want.size());
    int differing = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        QRgb a = img.pixel(x, y), b = want.pixel(x, y);
        int dd = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        // The three channel differences are added up, so a pixel off by 32 in each (96) still
        // passes and one more step counts. This absorbs small differences in antialiasing.
        if (dd > 96) ++differing;
      }
    // Allows under half a percent: an image of 480 by 600 has 288000 pixels, so 1439 may differ
    // and 1440 fails.
    EXPECT_LT(differing, img.width() * img.height() / 200) << "differing pixels: " << differing;
  }
}

// Removing a list paragraph renumbers the ones after it in the layout too.
TEST(RichTextLayout, IncrementalFormatRenumbersLists) {
  TRichViewEdit e;
  e.SetClientSize(400, 300);
  TRVListInfo list;
  TRVListLevel* lv = list.AddLevel();
  lv->ListType = TRVListType::rvlstDecimal;
  lv->FormatString = QStringLiteral("%0:s.");
  int listNo = e.Style().ListStyles.Add(list);
  TRVDocumentData& d = e.RVData();
  d.Clear();
  d.AddNL(QStringLiteral("Intro"), 0, 0);
  for (int i = 0; i < 4; ++i) {
    // The marker starts the paragraph and the text joins it, so "Intro" is item 0 and list
    // paragraph n has items 2n - 1 and 2n.
    d.AddListMarker(listNo, 0, 1, 0);
    d.AddNL(QStringLiteral("Item %1").arg(i + 1), 0, -1);
  }
  e.Format();
  const auto& paras = e.Layout().Root()->Paras;
  ASSERT_EQ(paras.size(), 5u);
  // Copied now, because the deletion changes the paragraphs they are read from.
  QString first = paras[1]->MarkerText, second = paras[2]->MarkerText;
  // If the markers were equal, the checks on renumbering could not fail.
  ASSERT_NE(first, second);
  // Takes out items 1 and 2, the marker and text of the first list paragraph, leaving the intro
  // and three list paragraphs.
  ASSERT_TRUE(e.Editor().DeleteItemsAt(d, 1, 2));
  ASSERT_EQ(e.Layout().Root()->Paras.size(), 4u);
  // Read before Format, so these are the markers the incremental update produced.
  QStringList texts;
  for (const auto& p : e.Layout().Root()->Paras) texts << p->MarkerText;
  e.Format();
  QStringList full;
  for (const auto& p : e.Layout().Root()->Paras) full << p->MarkerText;
  EXPECT_EQ(texts, full);
  EXPECT_EQ(full.value(1), first);  // the former second item is now the first
  EXPECT_EQ(full.value(2), second);
}

// The non-printing marks: drawn in their colour over spaces and at each
// paragraph's end without moving the text; hidden text is laid out only
// while the editor shows it; a report's view never shows either.
TEST(RichTextLayout, NonPrintingMarksAndHiddenText) {
  // Counts pixels near the colour of the marks. Each channel may be off by up to 23, so red is
  // accepted from 57 to 103, which takes in softened edges.
  const auto marks = [](const QImage& anImage) {
    int n = 0;
    for (int y = 0; y < anImage.height(); ++y)
      for (int x = 0; x < anImage.width(); ++x) {
        const QColor c = anImage.pixelColor(x, y);
        if (qAbs(c.red() - 0x50) < 24 && qAbs(c.green() - 0x78) < 24 && qAbs(c.blue() - 0xC8) < 24) ++n;
      }
    return n;
  };
  const auto fill = [](TCustomRichView& v) {
    v.SetClientSize(400, 200);
    // Copying style 0 keeps the font the same, so the hidden run differs from its neighbours by
    // the hidden option.
    TFontInfo hidden = v.Style().TextStyles[0];
    hidden.Options = rvteoHidden;
    hidden.Standard = false;
    const int h = v.Style().TextStyles.Add(hidden);
    v.RVData().AddNL(QStringLiteral("two words "), 0, 0);
    v.RVData().AddNL(QStringLiteral("secret"), h, -1);
    v.RVData().AddNL(QStringLiteral("second  paragraph"), 0, 0);
    v.Format();
  };
  TRichView v;
  fill(v);
  // Kept as the reference position for item 2, to show later that drawing the marks does not move
  // it.
  const QRectF word = v.Layout().GetItemCoords(v.RVData(), 2);
  EXPECT_EQ(v.Layout().GetItemCoords(v.RVData(), 1).width(), 0);
  // Also shows that ordinary text has no pixels in the counted colour, so a later count comes from
  // the marks.
  EXPECT_EQ(marks(v.RenderDocument()), 0);

  v.Options = v.Options | rvoShowSpecialCharacters;
  v.Format();
  // Four visible spaces and two paragraph ends make six marks, so the limit asks for an average of
  // two pixels each.
  EXPECT_GE(marks(v.RenderDocument()), 12);
  EXPECT_EQ(v.Layout().GetItemCoords(v.RVData(), 2), word);
  EXPECT_EQ(v.Layout().GetItemCoords(v.RVData(), 1).width(), 0);

  v.Options = v.Options | rvoShowHiddenText;
  v.Format();
  // The same item that had no width now takes up room on the line.
  EXPECT_GT(v.Layout().GetItemCoords(v.RVData(), 1).width(), 20);

  TReportRichView report;
  fill(report);
  // Both options are switched on here, so the zero width and zero count below come from the kind
  // of view and not from missing options.
  report.Options = report.Options | rvoShowSpecialCharacters | rvoShowHiddenText;
  report.Format();
  EXPECT_EQ(report.Layout().GetItemCoords(report.RVData(), 1).width(), 0);
  EXPECT_EQ(marks(report.RenderDocument()), 0);
}
