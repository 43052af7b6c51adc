// Table layout: how the columns share a table's width, typing in a cell,
// and tables nested deeply (laid out once per level, paginated safely).
#include "LayoutFixtures.h"

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.ReportHelper.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <functional>

using namespace rvlayout;

namespace {

void SetCellText(TRVTableItemInfo& t, int r, int c, const QString& aText) {
  TRVTableCellData* cell = t.Cell(r, c);
  cell->Clear();
  cell->AddNL(aText, 0, 0);
}

// A table as the insert-table settings make it: empty cells, borders 1,
// padding 1, spacing 2.
TRVTableItemInfo* InsertedTable(TCustomRVData& d, int aRows, int aCols, int aBestWidth) {
  auto t = std::make_unique<TRVTableItemInfo>(aRows, aCols);
  t->BestWidth = aBestWidth;
  t->BorderWidth = 1;
  t->CellBorderWidth = 1;
  for (int r = 0; r < aRows; ++r)
    for (int c = 0; c < aCols; ++c) SetCellText(*t, r, c, QString());
  TRVTableItemInfo* raw = t.get();
  raw->ParaNo = 0;
  d.AddItem(QString(), std::move(t));
  return raw;
}

const TRVTableLayout& TableOf(const TRVDataLayout& aLayout, int aItemNo = 0) {
  return *aLayout.Paras[size_t(aLayout.ParaOfItem(aItemNo))]->Table;
}

qreal Inner(const TRVTableLayout& T, int aFirst = 0) {
  qreal sum = 0;
  for (size_t c = size_t(aFirst); c < T.ColW.size(); ++c) sum += T.ColW[c];
  return sum;
}

void ExpectEven(const TRVTableLayout& T, int aFirst = 0) {
  const auto [mn, mx] = std::minmax_element(T.ColW.begin() + aFirst, T.ColW.end());
  EXPECT_LE(*mx - *mn, 1.0) << "columns " << aFirst << ".." << T.ColW.size() - 1;
}

// The widest line of the cell's paragraphs against the cell's width.
bool CellFits(const TRVTableLayout& T, int r, int c) {
  const TRVTableLayout::TCell* cell = T.CellAt(r, c);
  for (const auto& p : cell->Layout->Paras)
    for (const auto& b : p->Lines)
      if (b.NaturalWidth > cell->Layout->Width + 0.5) return false;
  return true;
}

int LineCount(const TRVTableLayout& T, int r, int c) {
  int n = 0;
  for (const auto& p : T.CellAt(r, c)->Layout->Paras) n += int(p->Lines.size());
  return n;
}

struct TWidthCase {
  const char* Name;
  std::function<void(TRVDocumentData&)> Build;
  std::function<void(const TRVTableLayout&, qreal aAvailable)> Check;
};

}  // namespace

TEST(RichTextTables, ColumnWidthRule) {
  const QString longWord = QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis-and-more");
  const std::vector<TWidthCase> cases = {
      {"empty columns of a 100 % table share its width evenly",
       [](TRVDocumentData& d) { InsertedTable(d, 2, 3, -100); },
       [](const TRVTableLayout& T, qreal aAvail) {
         EXPECT_DOUBLE_EQ(T.Width, aAvail);
         ExpectEven(T);
       }},
      {"text in one cell does not widen its column",
       [](TRVDocumentData& d) { SetCellText(*InsertedTable(d, 2, 3, -100), 0, 0, QStringLiteral("Cell A")); },
       [](const TRVTableLayout& T, qreal aAvail) {
         EXPECT_DOUBLE_EQ(T.Width, aAvail);
         ExpectEven(T);
       }},
      {"a fixed column keeps its width, the others share the rest",
       [](TRVDocumentData& d) {
         TRVTableItemInfo* t = InsertedTable(d, 2, 3, -100);
         t->Cell(0, 0)->BestWidth = 120;
         SetCellText(*t, 1, 2, QStringLiteral("some words in the last column"));
       },
       [](const TRVTableLayout& T, qreal aAvail) {
         EXPECT_DOUBLE_EQ(T.ColW[0], 120);
         ExpectEven(T, 1);
         EXPECT_DOUBLE_EQ(T.Width, aAvail);
       }},
      {"a percentage column takes its share of the table",
       [](TRVDocumentData& d) { InsertedTable(d, 1, 3, -100)->Cell(0, 1)->BestWidth = -50; },
       [](const TRVTableLayout& T, qreal) {
         EXPECT_NEAR(T.ColW[1], Inner(T) / 2, 1.0);
         EXPECT_LE(std::abs(T.ColW[0] - T.ColW[2]), 1.0);
       }},
      {"a word wider than an even share widens its column as far as it needs",
       [longWord](TRVDocumentData& d) { SetCellText(*InsertedTable(d, 1, 3, -100), 0, 0, longWord); },
       [](const TRVTableLayout& T, qreal aAvail) {
         EXPECT_GT(T.ColW[0], T.ColW[1] + 20);
         EXPECT_TRUE(CellFits(T, 0, 0));
         ExpectEven(T, 1);
         EXPECT_DOUBLE_EQ(T.Width, aAvail);
       }},
      {"a table without a width is as wide as its content",
       [](TRVDocumentData& d) {
         TRVTableItemInfo* t = InsertedTable(d, 1, 2, 0);
         SetCellText(*t, 0, 0, QStringLiteral("a"));
         SetCellText(*t, 0, 1, QStringLiteral("a longer text"));
       },
       [](const TRVTableLayout& T, qreal aAvail) {
         EXPECT_LT(T.Width, aAvail / 2);
         EXPECT_GT(T.ColW[1], T.ColW[0]);
         EXPECT_EQ(LineCount(T, 0, 1), 1);
       }},
      {"a table without a width too wide for the page keeps short columns on one line",
       [](TRVDocumentData& d) {
         TRVTableItemInfo* t = InsertedTable(d, 1, 3, 0);
         SetCellText(*t, 0, 0, QStringLiteral("Name"));
         SetCellText(*t, 0, 1, kLorem);
         SetCellText(*t, 0, 2, kLorem + kLorem);
       },
       [](const TRVTableLayout& T, qreal aAvail) {
         EXPECT_DOUBLE_EQ(T.Width, aAvail);
         EXPECT_EQ(LineCount(T, 0, 0), 1);
         ExpectEven(T, 1);
       }},
      {"a column holding a nested table is at least as wide as that table",
       [](TRVDocumentData& d) {
         TRVTableItemInfo* outer = InsertedTable(d, 1, 3, -100);
         TRVTableCellData* cell = outer->Cell(0, 0);
         cell->Clear();
         InsertedTable(*cell, 1, 2, 260);
       },
       [](const TRVTableLayout& T, qreal) {
         const TRVTableLayout& nested = TableOf(*T.CellAt(0, 0)->Layout);
         EXPECT_DOUBLE_EQ(nested.Width, 260);
         EXPECT_GE(T.ColW[0], 260);
         ExpectEven(T, 1);
       }},
      {"a merged cell's content is shared by the columns it spans",
       [longWord](TRVDocumentData& d) {
         TRVTableItemInfo* t = InsertedTable(d, 2, 3, 0);
         ASSERT_TRUE(t->MergeCells(0, 0, 2, 1));
         SetCellText(*t, 0, 0, longWord);
       },
       [](const TRVTableLayout& T, qreal) {
         EXPECT_TRUE(CellFits(T, 0, 0));
         EXPECT_LE(std::abs(T.ColW[0] - T.ColW[1]), 1.0);
       }},
  };
  for (const TWidthCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRichView v;
    v.SetClientSize(600, 400);
    c.Build(v.RVData());
    v.Format();
    const TRVTableLayout& T = TableOf(*v.Layout().Root());
    for (size_t k = 1; k < T.ColX.size(); ++k) EXPECT_GE(T.ColX[k], T.ColX[k - 1] + T.ColW[k - 1]);
    c.Check(T, v.Layout().Root()->Width);
  }
}

// Typing into a cell of an inserted table lays the table out again: the
// columns keep their even share, and the edit matches a full format.
TEST(RichTextTables, TypingIntoACellKeepsTheOtherColumns) {
  TRichViewEdit v;
  v.SetClientSize(600, 400);
  v.RVData().Clear();
  v.RVData().AddNL(QStringLiteral("Before"), 0, 0);
  TRVTableItemInfo* table = InsertedTable(v.RVData(), 2, 3, -100);
  const int at = v.RVData().FindItem(table);
  v.Format();
  const std::vector<qreal> before = TableOf(*v.Layout().Root(), at).ColW;
  ASSERT_TRUE(v.Editor().EditCell(at, 0, 0));
  for (QChar ch : QStringLiteral("Cell A")) v.KeyPress(ch);
  v.KeyPress(QLatin1Char('\t'));
  v.KeyPress(QLatin1Char('x'));
  const TRVTableLayout& T = TableOf(*v.Layout().Root(), at);
  EXPECT_EQ(T.ColW, before);
  ExpectEven(T);
  EXPECT_EQ(table->Cell(0, 0)->GetItemText(0), QStringLiteral("Cell A"));
  EXPECT_EQ(table->Cell(0, 0)->GetItemStyle(1), rvsTab);
  v.Format();
  EXPECT_EQ(TableOf(*v.Layout().Root(), at).ColW, before);
}

namespace {

// Tables nested aDepth deep, each level a 2 x 2 table whose last cell holds
// the next; answers the number of paragraphs of the whole document.
int FillNested(TRVDocumentData& d, int aDepth, int aBestWidth) {
  d.Clear();
  d.AddNL(QStringLiteral("Above the tables"), 0, 0);
  std::unique_ptr<TRVTableItemInfo> inner;
  int paragraphs = 3;
  for (int level = 0; level < aDepth; ++level) {
    auto t = std::make_unique<TRVTableItemInfo>(2, 2);
    t->BestWidth = aBestWidth;
    t->BorderWidth = 1;
    t->CellBorderWidth = 1;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        TRVTableCellData* cell = t->Cell(r, c);
        cell->Clear();
        if (r == 1 && c == 1 && inner) {
          inner->ParaNo = 0;
          cell->AddItem(QString(), std::move(inner));
        }
        else cell->AddNL(QStringLiteral("level %1 cell %2").arg(level).arg(r * 2 + c), 0, 0);
        ++paragraphs;
      }
    inner = std::move(t);
  }
  inner->ParaNo = 0;
  d.AddItem(QString(), std::move(inner));
  d.AddNL(QStringLiteral("Below the tables"), 0, 0);
  return paragraphs;
}

// Every cell's layout as the layout answers it for the cell's data is the
// one in the tree (none stands for a layout that is gone).
void ExpectRegistered(const TRVLayout& L, const TRVDataLayout& dl, int& aCells) {
  EXPECT_EQ(L.LayoutOf(dl.Data), &dl);
  for (const auto& p : dl.Paras)
    if (p->Table)
      for (const auto& c : p->Table->Cells) {
        ++aCells;
        ExpectRegistered(L, *c.Layout, aCells);
      }
}

}  // namespace

TEST(RichTextTables, NestedTablesAreLaidOutOncePerLevel) {
  for (int depth : {6, 16, 40})
    for (int width : {0, -100}) {
      SCOPED_TRACE(testing::Message() << depth << " deep, table width " << width);
      TRichView v;
      v.SetClientSize(600, 400);
      const int paragraphs = FillNested(v.RVData(), depth, width);
      v.Layout().FormattedParagraphs = 0;
      v.Format();
      // Each paragraph once: the tables around a cell measure it without
      // laying it out.
      EXPECT_EQ(v.Layout().FormattedParagraphs, paragraphs);
      int cells = 0;
      ExpectRegistered(v.Layout(), *v.Layout().Root(), cells);
      EXPECT_EQ(cells, 4 * depth);
    }
}

// The PDF and Word generators paginate incrementally, drawing each page and
// releasing what lies above it while the layout keeps the shaped text of
// recent paragraphs; nested tables once left it holding paragraphs of
// layouts made only to measure them, freed before they were released.
TEST(RichTextTables, NestedTablesPaginateIncrementally) {
  for (int depth : {6, 16, 40}) {
    SCOPED_TRACE(depth);
    TRVReportHelper helper;
    TRVDocumentData& d = helper.RichView().RVData();
    FillNested(d, depth, -100);
    // Text below, so that the layout keeps and drops shaped text while it goes.
    for (int i = 0; i < 300; ++i) d.AddNL(kLorem, 0, 0);
    QImage img(700, 900, QImage::Format_ARGB32);
    QPainter painter(&img);
    TRVPainterCanvas canvas(painter);
    helper.InitIncremental(canvas, 624);
    int pages = 0;
    while (pages < 1000 && helper.FormatNextPage(864)) {
      ++pages;
      helper.DrawPageAt(0, 0, helper.PagesCount(), canvas, 864);
      helper.ReleaseFormattedPages();
    }
    EXPECT_GT(pages, 3);
    EXPECT_LT(pages, 1000);
  }
}
