// The property grid: categories and rows, each editor storing what the user
// typed with one notification per edit, read-only rows, code changes that
// tell nothing, and the button of a button row.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"

namespace {

// Handling one event can post another, so a single pass may leave work queued. Five passes let
// such chains run out, and the fixed count keeps the helper from hanging.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Editor must match the row's editor kind, because the lookup goes by widget type in the whole
// viewport. It yields null when no such widget exists, so callers assert before using the result.
template <class Editor>
Editor* OpenEditor(TXqvVerticalGrid& aGrid, TXqvVerticalGridRow* aRow) {
  aGrid.SetFocusedRow(aRow);
  aGrid.editItem(aRow->Item(), 1);
  Settle();
  return aGrid.viewport()->findChild<Editor*>();
}

}  // namespace

TEST(VerticalGrid, EditorsStoreUserEditsWithOneNotificationEach) {
  TXqvVerticalGrid grid;
  grid.resize(300, 400);
  grid.show();
  Settle();
  QStringList edited;
  grid.OnEdited = [&](TXqvVerticalGridRow& r) { edited << r.Name() + QLatin1Char('=') + r.Value().toString(); };
  TXqvVerticalGridRow* system = grid.AddCategory(QStringLiteral("sys"), QStringLiteral("System Properties"));
  TXqvVerticalGridRow* custom = grid.AddCategory(QStringLiteral("cst"), QStringLiteral("Custom Properties"));
  TXqvVerticalGridRow* text = grid.AddRow(system, QStringLiteral("desc"), QStringLiteral("Description"),
                                          TXqvGridEditor::geText, QString());
  TXqvVerticalGridRow* memo = grid.AddRow(system, QStringLiteral("memo"), QStringLiteral("Notes"), TXqvGridEditor::geMemo);
  TXqvVerticalGridRow* spin = grid.AddRow(system, QStringLiteral("ctx"), QStringLiteral("Help context"),
                                          TXqvGridEditor::geSpin, 0);
  spin->Minimum = 0;
  TXqvVerticalGridRow* check = grid.AddRow(system, QStringLiteral("pb"), QStringLiteral("Page break before"),
                                           TXqvGridEditor::geCheck, false);
  TXqvVerticalGridRow* combo = grid.AddRow(custom, QStringLiteral("kind"), QStringLiteral("Kind"), TXqvGridEditor::geCombo,
                                           QStringLiteral("topic"));
  combo->Items = {QStringLiteral("topic"), QStringLiteral("link"), QStringLiteral("file")};
  TXqvVerticalGridRow* button = grid.AddRow(custom, QStringLiteral("aliases"), QStringLiteral("Aliases"),
                                            TXqvGridEditor::geButton, QStringLiteral("a|b|c"));
  button->SetReadOnly(true);
  button->DisplayText = [](const QVariant& v) { return QStringLiteral("%1 alias(es)").arg(v.toString().count('|') + 1); };
  // DisplayText was assigned after the row already had its value, so the same value is stored
  // again to bring the cell text in line. "a|b|c" holds two separators, and 2 + 1 gives "3
  // alias(es)".
  button->SetValue(button->Value());
  int own = 0;
  text->OnChanged = [&](TXqvVerticalGridRow&) { ++own; };

  EXPECT_EQ(grid.RowsOf(system).size(), 4);
  EXPECT_EQ(grid.RowByName(QStringLiteral("kind"))->Category(), custom);
  EXPECT_EQ(button->Item()->text(1), QStringLiteral("3 alias(es)"));

  auto* line = OpenEditor<QLineEdit>(grid, text);
  ASSERT_NE(line, nullptr);
  line->setText(QStringLiteral("A topic"));
  // setText changes only the widget; the Return key is what hands the text to the row.
  QTest::keyClick(line, Qt::Key_Return);
  Settle();
  EXPECT_EQ(text->Value().toString(), QStringLiteral("A topic"));
  EXPECT_EQ(own, 1);

  auto* plain = OpenEditor<QPlainTextEdit>(grid, memo);
  ASSERT_NE(plain, nullptr);
  QTest::keyClicks(plain, QStringLiteral("one"));
  QTest::keyClick(plain, Qt::Key_Return);  // a line break, not the end
  QTest::keyClicks(plain, QStringLiteral("two"));
  // Plain Return has just gone into the text, so Ctrl+Return is the key that ends a memo edit.
  QTest::keyClick(plain, Qt::Key_Return, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(memo->Value().toString(), QStringLiteral("one\ntwo"));
  // The value keeps its line break, while the one-line cell shows a space in its place.
  EXPECT_EQ(memo->Item()->text(1), QStringLiteral("one two"));

  auto* spinner = OpenEditor<QSpinBox>(grid, spin);
  ASSERT_NE(spinner, nullptr);
  // Minimum was set after AddRow, so this shows that the editor takes the limit from the row when
  // it opens.
  EXPECT_EQ(spinner->minimum(), 0);
  spinner->setValue(42);
  QTest::keyClick(spinner, Qt::Key_Return);
  Settle();
  EXPECT_EQ(spin->Value().toInt(), 42);

  auto* box = OpenEditor<QComboBox>(grid, combo);
  ASSERT_NE(box, nullptr);
  // Indexes start at 0, so 2 picks "file", a real change from the initial "topic".
  box->setCurrentIndex(2);
  grid.SetFocusedRow(text);  // leaving the row stores the choice
  Settle();
  EXPECT_EQ(combo->Value().toString(), QStringLiteral("file"));

  check->Item()->setCheckState(1, Qt::Checked);  // as a click does
  EXPECT_TRUE(check->Value().toBool());

  // Entries follow the order of the edits, not of the rows: "pb" comes last although its row
  // stands above "kind". Comparing the whole list also catches a doubled notification.
  EXPECT_EQ(edited, (QStringList{QStringLiteral("desc=A topic"), QStringLiteral("memo=one\ntwo"),
                                 QStringLiteral("ctx=42"), QStringLiteral("kind=file"), QStringLiteral("pb=true")}));

  // Code changes tell nothing; an edit that keeps the value tells nothing.
  edited.clear();
  // Both calls change the stored value, from "A topic" and from true, so the silence is not due to
  // equal values.
  text->SetValue(QStringLiteral("By code"));
  check->SetValue(false);
  line = OpenEditor<QLineEdit>(grid, text);
  ASSERT_NE(line, nullptr);
  QTest::keyClick(line, Qt::Key_Return);
  Settle();
  EXPECT_TRUE(edited.isEmpty());

  // Read-only rows cannot be edited; the button row's button still works.
  text->SetReadOnly(true);
  EXPECT_FALSE(text->Item()->flags().testFlag(Qt::ItemIsEditable));
  // This call goes past the item flags and any editor, so the grid itself has to refuse the value.
  grid.CommitEdit(*text, QStringLiteral("ignored"));
  EXPECT_EQ(text->Value().toString(), QStringLiteral("By code"));
  int clicks = 0;
  button->OnButtonClick = [&](TXqvVerticalGridRow& r) {
    ++clicks;
    // SetValue works from code although the row is read-only. "x" has no separator, so the cell
    // then reads 0 + 1 = 1 alias.
    r.SetValue(QStringLiteral("x"));
  };
  // The button is present without opening an editor. The search by object name is unambiguous
  // because the grid has just one button row.
  auto* dots = grid.viewport()->findChild<QToolButton*>(QStringLiteral("VerticalGridButton"));
  ASSERT_NE(dots, nullptr);
  QTest::mouseClick(dots, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->Item()->text(1), QStringLiteral("1 alias(es)"));

  // Removing a category removes its rows.
  grid.RemoveRow(custom);
  EXPECT_EQ(grid.RowByName(QStringLiteral("kind")), nullptr);
  // Categories count as rows: 2 categories and 6 rows make 8, and removing "cst" with its 2 rows
  // leaves 5. The pointers custom, combo and button must not be used from here on.
  EXPECT_EQ(grid.RowCount(), 5);
}
