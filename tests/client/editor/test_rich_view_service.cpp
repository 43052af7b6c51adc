// The rich-text service: units, text to table and its suggestion, the item
// walks, the conversion of library references, table resets, the parent
// editor, the two dialogs and the picture handler.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QObject>

#include "EditorTestSupport.h"
#include "RVHTMLFuncs.h"
#include "RVHTMLWriter.h"
#include "Xqv.Cli.Pictures.Png.h"
#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.RVItem.Barcode.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.References.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.BuiltInLibraryItems.h"

using namespace editortest;
using TOptions = TXqvRichViewTextToTableOptions;

namespace {

// The service is a function-local static, built on the first call and then shared by the tests in
// this process. Its construction also puts global switches in place, which ConstructionSwitches
// reads, so a test that depends on them must call this first.
TXqvCliServiceRichView& Service() {
  static TXqvCliServiceRichView service;
  return service;
}

// An edit control holding the lines as paragraphs, all selected.
void FillAndSelect(TRichViewEdit& aEdit, const QStringList& aLines) {
  aEdit.Clear();
  for (const QString& line : aLines) aEdit.RVData().AddTextNL(line, 0, 0, 0);
  aEdit.Format();
  aEdit.Editor().SelectAll();
}

// The texts of a table's cells, row by row ("" for merged-away cells).
QList<QStringList> CellTexts(const TRVTableItemInfo& aTable) {
  QList<QStringList> rows;
  for (int r = 0; r < aTable.RowCount(); ++r) {
    QStringList row;
    // A merged-away cell is a null pointer, so it has to be tested before its text is read.
    // Trimming drops the paragraph break and outer blanks, so these comparisons do not show
    // whether the conversion itself keeps the blank after a comma.
    for (int c = 0; c < aTable.ColCount(); ++c)
      row << (aTable.Cell(r, c) ? aTable.Cell(r, c)->GetPlainText().trimmed() : QString());
    rows << row;
  }
  return rows;
}

// Looks through the top-level items only; a table nested in another table's cell is not found.
// Null means there is no such table, which the tests use to show that a refused or undone
// conversion left none behind.
TRVTableItemInfo* FirstTable(TCustomRVData& aData) {
  for (int i = 0; i < aData.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(aData.GetItem(i))) return t;
  return nullptr;
}

// Runs the call and returns the message of the Exception it throws, derived classes included. A
// call that throws nothing gives an empty string, so comparing with a non-empty message also
// proves that it threw. Other exception types pass through and fail the test.
QString MessageOf(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// Encodes a 4 x 3 picture in memory, so the tests need no file on disk. The image is filled first
// because QImage leaves new pixels uninitialised, and the format is named because a buffer has no
// file suffix to derive it from.
QByteArray Png() {
  QImage img(4, 3, QImage::Format_ARGB32);
  img.fill(Qt::red);
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return data;
}

}  // namespace

TEST(RichViewService, UnitsMapBothWaysAndRefuseOthers) {
  const std::pair<TXqvDisplayUnit, TRVUnits> pairs[] = {
      {xduPixels, TRVUnits::rvuPixels}, {xduInches, TRVUnits::rvuInches},
      {xduCentimeters, TRVUnits::rvuCentimeters}, {xduMillimeters, TRVUnits::rvuMillimeters},
      {xduPicas, TRVUnits::rvuPicas}, {xduPoints, TRVUnits::rvuPoints}};
  for (auto [xqv, rv] : pairs) {
    EXPECT_EQ(Service().ConvertXqvUnitToRvUnit(xqv), rv);
    EXPECT_EQ(Service().ConvertRvUnitToXqvUnit(rv), xqv);
  }
  // 17 matches none of the units in the table above. An unmapped value must raise an error that
  // names the enum, instead of falling back to some default unit.
  EXPECT_EQ(MessageOf([] { Service().ConvertXqvUnitToRvUnit(TXqvDisplayUnit(17)); }),
            QStringLiteral("Internal Error: unknown TXqvDisplayUnit"));
  EXPECT_EQ(MessageOf([] { Service().ConvertRvUnitToXqvUnit(TRVUnits(17)); }),
            QStringLiteral("Internal Error: unknown TRVUnits"));
}

TEST(RichViewService, SelectionLines) {
  struct TRow {
    const char* Text;
    QStringList Lines;
  };
  // CR LF counts as one break, and a lone CR or LF as one each. Blank lines are dropped at both
  // ends but kept inside: the last row splits into "", "  ", "a", "", " b ", a tab and "", and
  // loses two at the front and two at the back, leaving three. Blanks around the text of a kept
  // line, as in " b ", survive.
  const TRow rows[] = {
      {"", {}},
      {" \t\r\n\r\n", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"\r\n  \r\na\r\n\r\n b \r\n\t\r\n", {"a", "", " b "}},
  };
  for (const TRow& row : rows)
    EXPECT_EQ(TXqvCliServiceRichView::SplitSelectionIntoLines(QLatin1String(row.Text)), row.Lines) << row.Text;
}

TEST(RichViewService, TextToTableSplitsAndWidths) {
  RegisterItems();
  struct TRow {
    const char* Name;
    QStringList Lines;
    TOptions::TXqvRichViewTextToTableSeparator Separator;
    QString Other;
    int Columns;
    TOptions::TXqvRichViewTextToTableAutoFit AutoFit;
    QList<QStringList> Cells;
  };
  // The column count limits the splitting: "a, b, c" in two columns is cut at the first comma
  // only, and "b, c" stays whole. Short lines are padded, so "d;e" in three columns ends with an
  // empty cell. With paragraphs as separator the lines fill the cells row by row, so five lines in
  // two columns make three rows. A blank line inside becomes an empty row, and an empty separator
  // splits nothing.
  const TRow rows[] = {
      {"semicolons", {"a;b;c", "d;e"}, TOptions::rvttsOther, ";", 3, TOptions::rvttafFixedColumnWidth,
       {{"a", "b", "c"}, {"d", "e", ""}}},
      {"surplus in the last column", {"a, b, c"}, TOptions::rvttsCommas, {}, 2, TOptions::rvttafFixedColumnWidth,
       {{"a", "b, c"}}},
      {"tabs", {"x\ty", "z"}, TOptions::rvttsTabs, {}, 2, TOptions::rvttafAutoFitToContents, {{"x", "y"}, {"z", ""}}},
      {"paragraphs", {"1", "2", "3", "4", "5"}, TOptions::rvttsParagraphs, {}, 2, TOptions::rvttafAutoFitToWindow,
       {{"1", "2"}, {"3", "4"}, {"5", ""}}},
      {"blank lines around and inside", {"", "  ", "p|q", "", "r|s", " "}, TOptions::rvttsOther, "|", 2,
       TOptions::rvttafFixedColumnWidth, {{"p", "q"}, {"", ""}, {"r", "s"}}},
      {"long separator", {"a::b::c"}, TOptions::rvttsOther, "::", 3, TOptions::rvttafFixedColumnWidth,
       {{"a", "b", "c"}}},
      {"empty separator", {"a;b"}, TOptions::rvttsOther, "", 2, TOptions::rvttafFixedColumnWidth, {{"a;b", ""}}},
  };
  for (const TRow& row : rows) {
    // A new control for each row keeps a table made by an earlier row from being the one that
    // FirstTable finds.
    TRichViewEdit edit;
    FillAndSelect(edit, row.Lines);
    TOptions options;
    options.Separator = row.Separator;
    options.OtherSeparator = row.Other;
    options.ColumnCount = row.Columns;
    options.AutoFit = row.AutoFit;
    ASSERT_TRUE(Service().ConvertSelectedTextToTable(&edit, options)) << row.Name;
    TRVTableItemInfo* table = FirstTable(edit.RVData());
    ASSERT_NE(table, nullptr) << row.Name;
    EXPECT_EQ(CellTexts(*table), row.Cells) << row.Name;
    // The selection is replaced: no text is left outside the table.
    for (int i = 0; i < edit.RVData().ItemCount(); ++i)
      if (edit.RVData().GetItem(i)->IsText()) EXPECT_TRUE(edit.RVData().GetItemText(i).isEmpty()) << row.Name;
  }
  // Fit to window: 100 %, and the first row's widths add up to it.
  for (auto [columns, widths] : {std::pair<int, QList<int>>{3, {-33, -33, -34}}, {1, {-100}}, {4, {-25, -25, -25, -25}},
                                 {6, {-16, -16, -16, -16, -16, -20}}}) {
    TRichViewEdit edit;
    // Splitting at an empty string gives one part per letter plus empty ends, which SkipEmptyParts
    // drops, leaving seven lines. Even six columns then need a second row, which the check of
    // Cell(1, 0) below relies on.
    FillAndSelect(edit, QString("abcdefg").split(QString(), Qt::SkipEmptyParts));
    TOptions options;
    options.ColumnCount = columns;
    options.AutoFit = TOptions::rvttafAutoFitToWindow;
    ASSERT_TRUE(Service().ConvertSelectedTextToTable(&edit, options));
    TRVTableItemInfo* table = FirstTable(edit.RVData());
    // A negative width is a percentage. The columns share 100 by whole division and the last one
    // takes the remainder: for three, 33 + 33 leaves 34; for six, 5 x 16 = 80 leaves 20.
    EXPECT_EQ(table->BestWidth, -100);
    QList<int> got;
    for (int c = 0; c < columns; ++c) got << table->Cell(0, c)->BestWidth;
    EXPECT_EQ(got, widths) << columns;
    EXPECT_EQ(table->Cell(1, 0)->BestWidth, 0);  // other rows left alone
  }
  // A fixed column width goes to every cell.
  TRichViewEdit fixed;
  FillAndSelect(fixed, {QStringLiteral("a,b"), QStringLiteral("c,d")});
  TOptions options;
  options.Separator = TOptions::rvttsCommas;
  options.ColumnCount = 2;
  options.FixedColumnWidth = 120;
  ASSERT_TRUE(Service().ConvertSelectedTextToTable(&fixed, options));
  EXPECT_EQ(FirstTable(fixed.RVData())->Cell(1, 1)->BestWidth, 120);
  // The width is carried by the cells; the table's own width stays 0. AutoFit is not set here, so
  // this also covers the default fit.
  EXPECT_EQ(FirstTable(fixed.RVData())->BestWidth, 0);
}

TEST(RichViewService, TextToTableUndoActionAndRefusals) {
  RegisterItems();
  TRichViewEdit edit;
  FillAndSelect(edit, {QStringLiteral("a;b"), QStringLiteral("c;d")});
  const QString before = edit.RVData().GetPlainText();
  TrvActionInsertTable action;
  action.BestWidth = -80;
  action.CellBorderWidth = 3;
  int inserting = 0;
  // The handler runs during the conversion and already sees the action's border width on the
  // table, so the action's properties are applied before the event. The counter shows that the
  // event fires once per conversion.
  action.OnInserting = [&](TrvActionInsertTable& aSender, TRVTableItemInfo& aTable) {
    EXPECT_EQ(&aSender, &action);
    EXPECT_EQ(aTable.CellBorderWidth, 3);
    ++inserting;
  };
  TOptions options;
  options.Separator = TOptions::rvttsOther;
  options.OtherSeparator = QStringLiteral(";");
  options.ColumnCount = 2;
  options.InsertTableAction = &action;
  ASSERT_TRUE(Service().ConvertSelectedTextToTable(&edit, options));
  EXPECT_EQ(inserting, 1);
  TRVTableItemInfo* table = FirstTable(edit.RVData());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->BestWidth, 0);  // the fixed-width fit resets the action's width
  EXPECT_EQ(table->BorderStyle, TRVTableBorderStyle::rvtbColor);
  // One undo step brings the text back.
  ASSERT_TRUE(edit.Editor().Undo());
  // The plain text must match what was taken before the conversion, and the table is looked up
  // again instead of using the earlier pointer, which the undo may have made invalid.
  EXPECT_EQ(edit.RVData().GetPlainText(), before);
  EXPECT_EQ(FirstTable(edit.RVData()), nullptr);

  // Without a selection, or with blank lines only: false, nothing changes.
  edit.Editor().Deselect();
  EXPECT_FALSE(Service().ConvertSelectedTextToTable(&edit, TOptions()));
  // The selection exists but holds blank lines only. SplitSelectionIntoLines drops those at both
  // ends, so no line is left to build a table from.
  FillAndSelect(edit, {QStringLiteral("  "), QString()});
  EXPECT_FALSE(Service().ConvertSelectedTextToTable(&edit, TOptions()));
  EXPECT_EQ(FirstTable(edit.RVData()), nullptr);
  // Wrong arguments.
  TRichView viewer;
  // A viewer or a null control is a caller's mistake and throws, whereas a missing selection above
  // is an ordinary case that returns false.
  EXPECT_EQ(MessageOf([&] { Service().ConvertSelectedTextToTable(&viewer, TOptions()); }),
            QStringLiteral("INTERNAL ERROR: Invalid RichViewEdit argument passed"));
  EXPECT_EQ(MessageOf([&] { Service().ConvertSelectedTextToTable(nullptr, TOptions()); }),
            QStringLiteral("INTERNAL ERROR: Invalid RichViewEdit argument passed"));
  // Real text is selected again, so the missing-text case above cannot be what stops the next
  // call; only the wrong action object can.
  FillAndSelect(edit, {QStringLiteral("a")});
  QObject notAnAction;
  TOptions bad;
  bad.InsertTableAction = &notAnAction;
  EXPECT_EQ(MessageOf([&] { Service().ConvertSelectedTextToTable(&edit, bad); }),
            QStringLiteral("INTERNAL ERROR: Invalid insert table action argument passed"));
  // The refusal must come without a table having been inserted.
  EXPECT_EQ(FirstTable(edit.RVData()), nullptr);
}

TEST(RichViewService, TextToTableSuggestions) {
  struct TRow {
    QStringList Lines;
    TOptions::TXqvRichViewTextToTableSeparator Separator;
    const char* Other;
    int Columns;
    int Rows;
  };
  // The separator giving the most columns wins, and the column count is that of the longest line:
  // "a|b" gives 2 and "c|d|e|f" gives 4, so 4. In the second row comma and semicolon both give 2,
  // and the comma is tried earlier. When nothing splits, paragraphs in one column are suggested.
  // The row count includes blank lines inside the text, as in the last row.
  const TRow rows[] = {
      {{"a;b;c", "d;e"}, TOptions::rvttsOther, ";", 3, 2},
      {{"a,b;c", "d;e,f"}, TOptions::rvttsCommas, "", 2, 2},  // a tie goes to the earlier candidate
      {{"plain", "words"}, TOptions::rvttsParagraphs, "", 1, 2},
      {{"x\ty\tz", "1,2"}, TOptions::rvttsTabs, "", 3, 2},
      {{"a|b", "c|d|e|f"}, TOptions::rvttsOther, "|", 4, 2},
      {{"2024-01-02", "", "x"}, TOptions::rvttsOther, "-", 3, 3},
  };
  for (const TRow& row : rows) {
    TRichViewEdit edit;
    FillAndSelect(edit, row.Lines);
    TOptions suggested;
    // Set to a value no suggestion gives, so that the 0 expected below proves the incoming options
    // are overwritten and not merged.
    suggested.FixedColumnWidth = 99;
    ASSERT_TRUE(Service().SuggestConvertTextToTableOptions(&edit, suggested)) << row.Lines.join('/').toStdString();
    EXPECT_EQ(suggested.Separator, row.Separator) << row.Lines.join('/').toStdString();
    EXPECT_EQ(suggested.OtherSeparator, QLatin1String(row.Other));
    EXPECT_EQ(suggested.ColumnCount, row.Columns);
    EXPECT_EQ(suggested.RowCount, row.Rows);
    EXPECT_EQ(suggested.FixedColumnWidth, 0);
    EXPECT_EQ(suggested.AutoFit, TOptions::rvttafFixedColumnWidth);
  }
  TRichViewEdit edit;
  FillAndSelect(edit, {QStringLiteral("a,b")});
  edit.Editor().Deselect();
  TOptions suggested;
  suggested.ColumnCount = 5;
  // The options are changed even though the call returns false, so a caller who wants to keep its
  // old settings must hold a copy.
  EXPECT_FALSE(Service().SuggestConvertTextToTableOptions(&edit, suggested));
  EXPECT_EQ(suggested.ColumnCount, 1);  // reset first
  TRichView viewer;
  // A plain viewer is accepted here, unlike in the conversion, since a suggestion only reads the
  // selection. With nothing selected the answer is false; only a null control throws.
  EXPECT_FALSE(Service().SuggestConvertTextToTableOptions(&viewer, suggested));
  EXPECT_EQ(MessageOf([&] { Service().SuggestConvertTextToTableOptions(nullptr, suggested); }),
            QStringLiteral("INTERNAL ERROR: Invalid RichView argument passed"));
}

TEST(RichViewService, WalksEnterTableCellsOnlyAndStop) {
  // t0, table A (2 x 2: its cell (0,1) holds table B (1 x 2), its cells
  // (1,0) and (1,1) are merged), t1, a footnote, t2.
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("t0"), 0, 0);
  auto a = std::make_unique<TRVTableItemInfo>(2, 2);
  auto setText = [](TCustomRVData& d, const char* t) {
    d.Clear();
    d.AddNL(QLatin1String(t), 0, 0);
  };
  setText(*a->Cell(0, 0), "a00");
  auto b = std::make_unique<TRVTableItemInfo>(1, 2);
  setText(*b->Cell(0, 0), "b00");
  setText(*b->Cell(0, 1), "b01");
  // setText clears the cell first, so this must come before table B is added to the same cell, or
  // B would be lost.
  setText(*a->Cell(0, 1), "a01");
  b->ParaNo = 0;
  a->Cell(0, 1)->AddItem(QString(), std::move(b));
  setText(*a->Cell(1, 0), "a10");
  // Row 1, column 0, spanning two columns and one row. Cell (1,1) no longer exists afterwards, so
  // the walks must step over it and report "a10" once.
  ASSERT_TRUE(a->MergeCells(1, 0, 2, 1));
  a->ParaNo = 0;
  doc.AddItem(QString(), std::move(a));
  doc.AddNL(QStringLiteral("t1"), 0, 0);
  auto note = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
  note->Document().AddNL(QStringLiteral("in note"), 0, 0);
  // A paragraph number of -1 makes the note continue the paragraph of t1, while the tables, with
  // number 0, start their own.
  note->ParaNo = -1;
  doc.AddItem(QString(), std::move(note));
  doc.AddNL(QStringLiteral("t2"), 0, 0);
  doc.BindNested();

  // Runs one walk and returns its result together with the names in the order seen, "T" for a
  // table and "N" for other non-text items. The callback stops the walk at aStopAt; a
  // default-constructed string equals none of the names, so that walk runs to the end.
  auto walk = [&](bool aBackward, const QString& aStopAt, int aCustom) {
    QStringList seen;
    TXqvRVItemIterateFunc f = [&](TCustomRVData& aData, TCustomRVItemInfo* aItem, int aItemNo, int aCustomData) {
      EXPECT_EQ(aCustomData, aCustom);
      EXPECT_EQ(aData.GetItem(aItemNo), aItem);
      const QString name = aItem->IsText() ? aItem->ItemText : aItem->StyleNo == rvsTable ? QStringLiteral("T")
                                                                                          : QStringLiteral("N");
      seen << name;
      return name != aStopAt;
    };
    const bool complete = aBackward ? Service().IterateRVItems_Backward(&doc, f, aCustom)
                                    : Service().IterateRVItems_Forward(&doc, f, aCustom);
    return std::make_pair(complete, seen.join(' '));
  };
  // A table is reported before its contents, and its cells follow row by row. The text "in note"
  // is missing from the list because only table cells are entered, not the note's own document.
  EXPECT_EQ(walk(false, {}, 7), std::make_pair(true, QStringLiteral("t0 T a00 a01 T b00 b01 a10 t1 N t2")));
  // This is not the forward list reversed: a table still comes before its cells. Cells and the
  // items in them are taken from the end, so after a10 cell (0,1) gives B, then b01 and b00, and
  // a01 last.
  EXPECT_EQ(walk(true, {}, 8), std::make_pair(true, QStringLiteral("t2 N t1 T a10 T b01 b00 a01 a00 t0")));
  // A callback that stops ends the whole walk, also from inside a cell.
  EXPECT_EQ(walk(false, QStringLiteral("b00"), 1), std::make_pair(false, QStringLiteral("t0 T a00 a01 T b00")));
  EXPECT_EQ(walk(true, QStringLiteral("b01"), 1), std::make_pair(false, QStringLiteral("t2 N t1 T a10 T b01")));
  EXPECT_EQ(walk(true, QStringLiteral("t2"), 1), std::make_pair(false, QStringLiteral("t2")));
  // A stretch of the items: its tables whole, nothing outside it.
  {
    QStringList seen;
    const TXqvRVItemIterateFunc f = [&](TCustomRVData&, TCustomRVItemInfo* aItem, int, int) {
      seen << (aItem->IsText() ? aItem->ItemText : QString::number(aItem->StyleNo));
      return true;
    };
    // The end index is exclusive: items 1 and 2 are table A and t1, while the note at index 3
    // stays out. Indexes count top-level items only, and nested items come along with their table.
    EXPECT_TRUE(Service().IterateRVItems_ForwardIn(&doc, 1, 3, f, 0));
    // QString::arg replaces both places marked %1, so the two tables show the same style number.
    EXPECT_EQ(seen.join(' '), QStringLiteral("%1 a00 a01 %1 b00 b01 a10 t1").arg(rvsTable));
    seen.clear();
    // An end beyond the last item is cut to the item count. The list is not cleared between this
    // call and the next, so a single "t2" also proves that the empty range 3 to 3 visits nothing.
    EXPECT_TRUE(Service().IterateRVItems_ForwardIn(&doc, 4, 99, f, 0));
    EXPECT_TRUE(Service().IterateRVItems_ForwardIn(&doc, 3, 3, f, 0));
    EXPECT_EQ(seen.join(' '), QStringLiteral("t2"));
  }
  EXPECT_EQ(MessageOf([] { Service().IterateRVItems_Forward(nullptr, {}, 0); }),
            QStringLiteral("INTERNAL ERROR: Invalid RVData argument passed"));

  // The backward walk lets the callback remove its item; a removed table's
  // cells are not entered.
  QStringList seen;
  Service().IterateRVItems_Backward(
      &doc,
      [&](TCustomRVData& aData, TCustomRVItemInfo* aItem, int aItemNo, int) {
        seen << (aItem->IsText() ? aItem->ItemText : QString::number(aItem->StyleNo));
        // Going backward, a deletion shifts only the items already visited, so the numbers still
        // to come stay right. The item's name is noted before this line because aItem must not be
        // used once it is deleted.
        if (!aItem->IsText()) aData.DeleteItems(aItemNo, 1);
        return true;
      },
      0);
  // The two numbers are the style numbers of the note and of table A. None of A's cell texts
  // appear, so the walk must notice after the callback that the table is gone before it tries to
  // enter it.
  EXPECT_EQ(seen.join(' '), QStringLiteral("t2 -203 t1 -60 t0"));
  EXPECT_EQ(doc.GetPlainText().simplified(), QStringLiteral("t0 t1 t2"));
}

TEST(RichViewService, LibraryReferencesBecomePlainContent) {
  RegisterItems();
  const QString systemId = XqvBuiltInLibraryItems().front().Id;
  const QString userId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  // Builds six library-related items: a built-in variable, an invisible marker, a barcode and a
  // picture with a library id, a topic reference and a user variable. The picture and the
  // reference sit in table cells, so the conversion has to reach nested content as well.
  auto build = [&](TCustomRVData& d) {
    d.Clear();
    d.AddNL(QStringLiteral("Text"), 0, 0);
    auto sys = std::make_unique<TXqvRVItemLibVariable>(0, QStringLiteral("Project Title"));
    sys->SetLibItemId(systemId);
    Append(d, std::move(sys));
    Append(d, std::make_unique<TXqvRVItemInvisible>(0, QStringLiteral("marker")));
    Append(d, std::make_unique<TXqvRVItemBarCode>(), userId);
    d.GetItem(d.ItemCount() - 1)->ItemText = userId;
    auto table = std::make_unique<TRVTableItemInfo>(1, 2);
    table->Cell(0, 0)->Clear();
    table->Cell(0, 0)->AddPicture(userId, 0);
    table->Cell(0, 1)->Clear();
    // The reference is the cell's only item, so deleting it would leave the cell with no items;
    // the conversion has to put an empty text back.
    Append(*table->Cell(0, 1), std::make_unique<TXqvRVTopicReferenceItem>());
    table->ParaNo = 0;
    d.AddItem(QString(), std::move(table));
    auto variable = std::make_unique<TXqvRVItemLibVariable>(0, QStringLiteral("Company"));
    variable->SetLibItemId(userId);
    variable->ParaNo = 0;
    d.AddItem(QString(), std::move(variable));  // the document's last item
  };
  struct TRow {
    bool AllowSystemVariables;
    int Converted, Deleted;
    const char* Text;
  };
  // Converted counts the barcode and the picture, which keep their content and lose the library
  // id. Deleted counts the marker, the topic reference and the user variable, plus the built-in
  // variable when system variables are not allowed. When they are allowed, that variable stays and
  // is in neither count: 2 + 3 of the 6 items.
  for (const TRow& row : {TRow{true, 2, 3, "TextProject Title"}, TRow{false, 2, 4, "Text"}}) {
    TRVDocumentData doc;
    build(doc);
    doc.BindNested();
    // Starting from -1 shows that the call assigns both counts; adding to them would give 1
    // instead of 2.
    int converted = -1, deleted = -1;
    Service().ConvertLibraryItemsToRawItemsOrRemoveThem(&doc, row.AllowSystemVariables, converted, deleted);
    EXPECT_EQ(converted, row.Converted) << row.AllowSystemVariables;
    EXPECT_EQ(deleted, row.Deleted) << row.AllowSystemVariables;
    // Only the start of the text is compared, because the pictures and the table that follow may
    // add to the plain text.
    EXPECT_EQ(doc.GetPlainText().simplified().left(int(strlen(row.Text))), QLatin1String(row.Text));
    // Pictures stay, without their library names; the emptied cell keeps a
    // paragraph.
    ASSERT_EQ(doc.ItemCount(), row.AllowSystemVariables ? 4 : 3);
    // The user variable at the end is deleted in both cases, so the table is last and the barcode
    // is just before it.
    auto* barcode = dynamic_cast<TXqvRVItemBarCode*>(doc.GetItem(doc.ItemCount() - 2));
    ASSERT_NE(barcode, nullptr);
    EXPECT_TRUE(barcode->ItemText.isEmpty());
    TRVTableItemInfo* table = FirstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->Cell(0, 0)->GetItem(0)->ItemText.isEmpty());
    ASSERT_EQ(table->Cell(0, 1)->ItemCount(), 1);
    EXPECT_TRUE(table->Cell(0, 1)->GetItem(0)->IsText());
    // The result still reads and writes.
    TRVDocumentData back;
    EXPECT_TRUE(RVLoadFromBytes(back, Save(doc)));
  }
  // In an edit control: formatted again, the caret kept inside, undo
  // cleared.
  TRichViewEdit edit;
  build(edit.RVData());
  edit.RVData().BindNested();
  edit.Format();
  // Typing leaves something to undo, so the later check that undo is empty tests the conversion
  // and not an unused control.
  edit.Editor().InsertText(QStringLiteral("typed"));
  // The caret is put at the end of the document, where build leaves a variable that the conversion
  // deletes. Fewer items remain afterwards, so a caret that is not moved would point past them.
  edit.Editor().SetCaret(edit.RVData().ItemCount() - 1, 1);
  int converted = 0, deleted = 0;
  Service().ConvertLibraryItemsToRawItemsOrRemoveThem(&edit.RVData(), true, converted, deleted);
  EXPECT_EQ(deleted, 3);
  EXPECT_FALSE(edit.Editor().CanUndo());
  EXPECT_TRUE(edit.RVData().IsValidItemNo(edit.Editor().CaretItemNo()));
  EXPECT_NE(edit.Editor().GetCurrentItem(), nullptr);
  EXPECT_TRUE(edit.IsFormatted());
  EXPECT_EQ(MessageOf([&] { Service().ConvertLibraryItemsToRawItemsOrRemoveThem(nullptr, true, converted, deleted); }),
            QStringLiteral("INTERNAL ERROR: Invalid RVData argument passed"));
}

TEST(RichViewService, TableResets) {
  TRVTableItemInfo table(2, 2);
  table.HeadingRowCount = 1;
  table.BorderWidth = 4;
  table.BorderStyle = TRVTableBorderStyle::rvtbColor;
  table.CellBorderStyle = TRVTableBorderStyle::rvtbColor;
  // One entry is changed, but the loop below compares the whole array with a new table's, so a
  // reset that misses an entry or sets a wrong colour shows up.
  table.Colors[7] = 0x123456;
  table.Opacity = 5000;
  table.Options = rvtoHideGridLines;
  table.VisibleBorders.Left = false;
  table.BackgroundImageFileName = QStringLiteral("back.png");
  table.BackgroundStyle = TRVItemBackgroundStyle::rvbsTiled;
  table.TextColSeparator = QStringLiteral("\t");
  table.BestWidth = -50;
  table.VOutermostRule = true;
  Service().ResetTableProperties(&table);
  TRVTableItemInfo fresh(2, 2);
  for (int k = 0; k < TRVTableItemInfo::ColorCount; ++k) EXPECT_EQ(table.Colors[k], fresh.Colors[k]) << k;
  EXPECT_EQ(table.HeadingRowCount, 0);
  EXPECT_EQ(table.BorderWidth, 0);
  EXPECT_EQ(table.BorderStyle, TRVTableBorderStyle::rvtbRaised);
  EXPECT_EQ(table.CellBorderStyle, TRVTableBorderStyle::rvtbLowered);
  EXPECT_EQ(table.Opacity, 100000);
  EXPECT_EQ(table.Options, rvtoDefaultOptions);
  EXPECT_EQ(table.PrintOptions, rvtoDefaultPrintOptions);
  EXPECT_TRUE(table.VisibleBorders.Left);
  EXPECT_TRUE(table.BackgroundImageFileName.isEmpty());
  EXPECT_EQ(table.BackgroundStyle, TRVItemBackgroundStyle::rvbsColor);
  EXPECT_EQ(table.TextColSeparator, QStringLiteral("\r\n"));
  EXPECT_EQ(table.BestWidth, 0);
  EXPECT_FALSE(table.VOutermostRule);
  EXPECT_EQ(table.RowCount(), 2);  // rows and cells stay

  TrvActionInsertTable action;
  action.RowCount = 9;
  action.Color = 0x00FF00;
  action.CellBorderStyle = TRVTableBorderStyle::rvtbLowered;
  action.RowsVAlign = TRVCellVAlign::rvcBottom;
  action.SetItemBackgroundStyle(TRVItemBackgroundStyle::rvbsStretched);
  action.BackgroundPicture = QStringLiteral("x.png");
  action.BestWidth = -60;
  action.HeadingRowCount = 2;
  action.ItemText = QStringLiteral("kept");
  // The action has its own defaults, such as a border width of 1 where a table gets 0, and its row
  // count goes back from 9 to 2. Best width, heading rows and item text are left alone, although
  // the same call on a table does reset the first two.
  Service().ResetTableProperties(&action);
  EXPECT_EQ(action.RowCount, 2);
  EXPECT_EQ(action.Color, clNone);
  EXPECT_EQ(action.BorderColor, clBlack);
  EXPECT_EQ(action.BorderLightColor, clWhite);
  EXPECT_EQ(action.CellBorderStyle, TRVTableBorderStyle::rvtbColor);
  EXPECT_EQ(action.BorderWidth, 1);
  EXPECT_EQ(action.RowsVAlign, TRVCellVAlign::rvcTop);
  EXPECT_EQ(action.BackgroundStyle, TRVItemBackgroundStyle::rvbsColor);
  EXPECT_TRUE(action.BackgroundPicture.isEmpty());
  EXPECT_EQ(action.BestWidth, -60);
  EXPECT_EQ(action.HeadingRowCount, 2);
  EXPECT_EQ(action.ItemText, QStringLiteral("kept"));

  QObject other;
  for (QObject* bad : {&other, static_cast<QObject*>(nullptr)})
    EXPECT_EQ(MessageOf([&] { Service().ResetTableProperties(bad); }),
              QStringLiteral("Unknown object type passed to ResetTableProperties"));
  // A null table pointer is refused with the same message as a null or foreign QObject.
  EXPECT_EQ(MessageOf([&] { Service().ResetTableProperties(static_cast<TRVTableItemInfo*>(nullptr)); }),
            QStringLiteral("Unknown object type passed to ResetTableProperties"));
}

TEST(RichViewService, ParentEditorAndDialogs) {
  TRichViewEdit edit;
  auto table = std::make_unique<TRVTableItemInfo>(1, 1);
  // The raw pointer is taken before the table is handed over. Moving the unique_ptr does not move
  // the table, so the cell stays valid inside the document.
  TRVTableCellData* cell = table->Cell(0, 0);
  edit.RVData().AddItem(QString(), std::move(table));
  EXPECT_EQ(Service().GetParentEditor(&edit.RVData()), &edit);
  EXPECT_EQ(Service().GetParentEditor(cell), &edit);
  TRichView viewer;
  EXPECT_EQ(Service().GetParentEditor(&viewer.RVData()), nullptr);
  TRVDocumentData bare;
  EXPECT_EQ(Service().GetParentEditor(&bare), nullptr);
  // Null, a viewer's data and a document without a control all give null here, unlike the
  // conversion and walk methods, which throw on null.
  EXPECT_EQ(Service().GetParentEditor(nullptr), nullptr);

  QObject bookmark;
  bookmark.setObjectName(QStringLiteral("TfrmRVBookmark"));
  // The child is declared after its parent and so destroyed first, which removes it from the
  // parent. In the reverse order the parent would try to delete an object on the stack.
  QObject label(&bookmark);
  label.setObjectName(QStringLiteral("lbl"));
  // The form is recognised by its object name and the label by its name as a child. Plain QObjects
  // are enough, because setting an undeclared property on one creates a dynamic property that can
  // be read back.
  Service().HandleControlPanelOnCreateForm(&bookmark);
  EXPECT_EQ(bookmark.property("windowTitle").toString(), QStringLiteral("Anchors"));
  EXPECT_EQ(label.property("text").toString(), QStringLiteral("Anchor name:"));

  QObject props;
  props.setObjectName(QStringLiteral("frmRVItemProp"));
  QObject tableBack(&props), cellBack(&props), other(&props);
  tableBack.setObjectName(QStringLiteral("btnTableBack"));
  cellBack.setObjectName(QStringLiteral("btnCellBack"));
  other.setObjectName(QStringLiteral("btnOK"));
  Service().HandleControlPanelOnCreateForm(&props);
  // Compared with QVariant(false) and not through toBool(), since a property that was not set
  // would also convert to false.
  EXPECT_EQ(tableBack.property("visible"), QVariant(false));
  EXPECT_EQ(cellBack.property("visible"), QVariant(false));
  EXPECT_FALSE(other.property("visible").isValid());

  QObject unrelated;
  unrelated.setObjectName(QStringLiteral("frmOther"));
  Service().HandleControlPanelOnCreateForm(&unrelated);
  Service().HandleControlPanelOnCreateForm(nullptr);
  EXPECT_FALSE(unrelated.property("windowTitle").isValid());
}

TEST(RichViewService, PictureHandler) {
  RegisterItems();
  auto graphics = std::make_shared<TXqvCliServiceGraphics>();
  TXqvRVGraphicHandler handler(graphics);
  // Stored class names.
  for (const char* png : {"TPNGObject", "TPNGImage", "tpngimage", "TdxPNGImage"})
    EXPECT_EQ(handler.GetGraphicClass(QLatin1String(png)), &XqvPngClass) << png;
  EXPECT_EQ(handler.GetGraphicClass(QStringLiteral("TJvGifImage")), &XqvGifClass);
  EXPECT_EQ(handler.GetGraphicClass(QStringLiteral("TGIFImage")), &XqvGifClass);
  EXPECT_EQ(handler.GetGraphicClass(QStringLiteral("TBitmap")), &XqvBitmapClass);
  EXPECT_EQ(handler.GetGraphicClass(QStringLiteral("TNoSuchImage")), nullptr);
  // This asks the globally installed handler instead of the local one, so it also shows that the
  // stored names resolve through it.
  EXPECT_EQ(RVGraphicHandler().GetGraphicClass(QStringLiteral("TPngObject")), &XqvPngClass);

  // Extensions and kinds through the graphics service.
  TPngImage png;
  png.LoadFromBytes(Png());
  EXPECT_EQ(handler.GetGraphicExt(&png), QStringLiteral("png"));
  EXPECT_EQ(handler.GetGraphicType(&png), TRVGraphicType::rvgtPNG);
  TPngObject pngObject;
  pngObject.LoadFromBytes(Png());
  EXPECT_EQ(handler.GetGraphicType(&pngObject), TRVGraphicType::rvgtPNG);
  // This class reads PNG only and throws on other data, while the raster picture below takes its
  // format from the bytes it is given.
  EXPECT_THROW(pngObject.LoadFromBytes(QByteArray("GIF89a not a png")), EInvalidGraphic);
  // A class the graphics service knows no extension for: the base
  // handler's answers (the format the picture read).
  static const TXqvPictureClass anonymous("TAnonymousImage", "", TXqvGraphicType::gtOther,
                                          [] { return std::unique_ptr<TXqvPicture>(); });
  TXqvRasterPicture unknown(anonymous);
  unknown.LoadFromBytes(Png());
  // This must be empty for the next two checks to mean anything: it forces the handler to fall
  // back, so "png" can only come from the bytes that were loaded.
  EXPECT_TRUE(graphics->FindGraphicExtension(&unknown).isEmpty());
  EXPECT_EQ(handler.GetGraphicExt(&unknown), QStringLiteral("png"));
  EXPECT_EQ(handler.GetGraphicType(&unknown), TRVGraphicType::rvgtPNG);
  // A generation's placeholder picture answers its cached values.
  TXqvGeneratorGraphic placeholder;
  EXPECT_TRUE(handler.GetGraphicExt(&placeholder).isEmpty());
  EXPECT_EQ(handler.GetGraphicType(&placeholder), TRVGraphicType::rvgtOther);
  EXPECT_TRUE(handler.GetGraphicExt(nullptr).isEmpty());
}

TEST(RichViewService, ConstructionSwitches) {
  // Called only for what its construction sets, so that the test also passes when it is run alone.
  Service();
  EXPECT_FALSE(TRVStyle::MergeNumberedListStyles);
  EXPECT_EQ(TRVLayout::PictureCacheLimit(), INT_MAX);
  // A limit of 1 is raised to the minimum of 3. The limit is global, so INT_MAX is put back
  // afterwards for the tests that follow.
  TRVLayout::SetPictureCacheLimit(1);
  EXPECT_EQ(TRVLayout::PictureCacheLimit(), 3);
  TRVLayout::SetPictureCacheLimit(INT_MAX);
  // System colours are written as RGB values in HTML.
  EXPECT_FALSE(RVHTMLSystemColorsAsKeywords());
  EXPECT_EQ(ColorToCSS(clWindow), QByteArray("#ffffff"));
  EXPECT_EQ(ColorToCSS(clHighlight), ColorToHTMLHex(XqvColorToRGB(clHighlight)));
  EXPECT_EQ(ColorToCSS(clNone), QByteArray("transparent"));
  // Colour values keep red in the lowest byte, so 0x563412 has red 12, green 34 and blue 56 and is
  // written in the opposite order.
  EXPECT_EQ(ColorToCSS(0x563412), QByteArray("#123456"));
  TRVDocumentData doc;
  // Text style 0 is the one the line of text below is added with, so its colour must turn up in
  // the saved styles.
  doc.Style().TextStyles[0].Color = clHighlight;
  doc.AddNL(QStringLiteral("x"), 0, 0);
  TRVHTMLSavingData sd;
  QBuffer css;
  css.open(QIODevice::WriteOnly);
  ASSERT_TRUE(SaveHTMLToStreamEx(doc, css, clNone, nullptr, sd, TRVHTMLSavingPart::rvhtmlspComplete));
  const QByteArray highlightColor = "color: " + ColorToHTMLHex(XqvColorToRGB(clHighlight));
  EXPECT_TRUE(css.data().contains(highlightColor)) << css.data().toStdString();
  EXPECT_FALSE(css.data().contains("highlight"));
  RVSetHTMLSystemColorsAsKeywords(true);
  EXPECT_EQ(ColorToCSS(clWindow), QByteArray("canvas"));
  // The switch is global, so it returns to the state checked at the start; left on, later HTML
  // output would hold keywords instead of RGB values.
  RVSetHTMLSystemColorsAsKeywords(false);
  EXPECT_NE(dynamic_cast<TXqvRVGraphicHandler*>(&RVGraphicHandler()), nullptr);
  EXPECT_EQ(RVGraphicHandler().PngClass, &XqvPngClass);
  EXPECT_EQ(RVGraphicHandler().DefaultSvgClass, &XqvSvgClass);
}
