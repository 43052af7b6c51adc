// What one Ctrl+Z takes back in the edit widget: typing is grouped into
// words, deletions into runs, pauses and caret moves and formatting end a
// step, commands are one step each (and taken back whole when they fail),
// the history has no limit and survives the clean-up a save makes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <stdexcept>

#include "EditWidgetTestSupport.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Style.h"

namespace {

class UndoGrouping : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rvwidgettest::Show(W, 480, 320));
    W.Editor().Clock = [this] { return Now; };
  }
  // The document's paragraphs joined by "|".
  QString Text() const {
    return W.RichViewEdit().RVData().GetPlainText(1, false).replace(QStringLiteral("\r\n"), QStringLiteral("|"));
  }
  // Undoes step by step: the text after each step, until nothing is left.
  QStringList UndoAll() {
    QStringList texts;
    while (W.Editor().CanUndo() && texts.size() < 100) {
      QTest::keyClick(&W, Qt::Key_Z, Qt::ControlModifier);
      texts << Text();
    }
    return texts;
  }
  TRVEditWidget W;
  qint64 Now = 100000;
};

// A script: keys typed ("<" Backspace, ">" Delete, "^" Enter, "{" Left,
// "}" Right, "~" a pause of 1.5 s, "'" one of 0.5 s, "*" a new text style at
// the caret), run on a document, and the texts each undo leaves.
struct TCase {
  const char* Name;
  const char* Start;  // the document ("|" between paragraphs), caret at its end
  const char* Keys;
  QStringList AfterEachUndo;
};

TEST_F(UndoGrouping, TableOfCases) {
  const TCase cases[] = {
      {"two words, word by word", "", "Two words", {"Two ", ""}},
      {"blanks stay with their word", "", "a  b", {"a  ", ""}},
      {"Enter ends the word it follows", "", "ab^cd", {"ab|", ""}},
      {"a long pause ends the step", "", "ab~cd", {"ab", ""}},
      {"a short pause does not", "", "ab'cd", {""}},
      {"moving the caret ends the step", "", "ab{}cd", {"ab", ""}},
      {"a new text style ends the step", "", "ab*cd", {"ab", ""}},
      {"a run of Backspace: the word, then the next", "Two words", "<<<<<<<<<", {"Two", "Two words"}},
      {"a run of Delete from the start", "Two words", "{{{{{{{{{>>>>", {"Two words"}},
      {"typing, then deleting: two steps", "", "abc<", {"abc", ""}},
      {"deleting, then typing: two steps", "abc", "<x", {"ab", "abc"}},
      {"Backspace joins two paragraphs as its own step", "ab|cd", "{{<", {"ab|cd"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    rvwidgettest::Load(W, QString::fromLatin1(c.Start).split(QLatin1Char('|')));
    W.Editor().MoveCaret(TRVCaretMovement::rvcmBottom, false);
    for (const char* k = c.Keys; *k; ++k) {
      switch (*k) {
        case '<': QTest::keyClick(&W, Qt::Key_Backspace); break;
        case '>': QTest::keyClick(&W, Qt::Key_Delete); break;
        case '^': QTest::keyClick(&W, Qt::Key_Return); break;
        case '{': QTest::keyClick(&W, Qt::Key_Left); break;
        case '}': QTest::keyClick(&W, Qt::Key_Right); break;
        case '~': Now += 1500; break;
        case '\'': Now += 500; break;
        case '*': {
          TFontInfo bold = W.RichViewEdit().Style().TextStyles[0];
          bold.Style |= fsBold;
          W.Editor().SetCurTextStyleNo(W.RichViewEdit().Style().TextStyles.FindOrAdd(bold));
          break;
        }
        default: QTest::keyClicks(&W, QString(QLatin1Char(*k))); break;
      }
      Now += 50;
    }
    EXPECT_EQ(UndoAll(), c.AfterEachUndo);
  }
}

TEST_F(UndoGrouping, CommandsAreOneStepAndFailedOnesLeaveNoTrace) {
  rvwidgettest::Load(W, {QStringLiteral("one two")});
  TRVEditor& e = W.Editor();
  e.SetSelectionBounds(0, 1, 0, 4);
  {
    // A command of three edits.
    TRVEditor::TCommand command(e);
    e.DeleteSelection();
    e.InsertText(QStringLiteral("1"));
    e.SetCaret(0, 3);
    e.InsertText(QStringLiteral("\nnew"));
  }
  EXPECT_EQ(Text(), QStringLiteral("1 |newtwo"));
  EXPECT_EQ(UndoAll(), QStringList{QStringLiteral("one two")});
  EXPECT_TRUE(e.CanRedo());

  // One that fails after two edits: the document as before, no step.
  QTest::keyClicks(&W, QStringLiteral("x"));
  const QString before = Text();
  EXPECT_THROW(
      {
        TRVEditor::TCommand command(e);
        e.InsertText(QStringLiteral("abc\ndef"));
        e.SelectAll();
        e.DeleteSelection();
        throw std::runtime_error("half-way");
      },
      std::runtime_error);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(UndoAll(), QStringList{QStringLiteral("one two")});
}

TEST_F(UndoGrouping, AnEditThatFailsInsideLeavesItsRangeAsItWas) {
  rvwidgettest::Load(W, {QStringLiteral("alpha"), QStringLiteral("beta")});
  TRVEditor& e = W.Editor();
  TCustomRVData& d = W.RichViewEdit().RVData();
  EXPECT_THROW(e.ModifyRange(d, 0, 2, TRVUndoType::rvutModifyItem,
                             [&] {
                               d.GetItem(0)->ItemText = QStringLiteral("changed");
                               d.DeleteItems(1, 1, true);
                               throw std::runtime_error("half-way");
                             }),
               std::runtime_error);
  EXPECT_EQ(Text(), QStringLiteral("alpha|beta"));
  EXPECT_FALSE(e.CanUndo());
  // The layout follows: the second paragraph is still drawn and found.
  W.AfterEdit();
  EXPECT_GT(W.RichViewEdit().Layout().GetItemCoords(d, 1).height(), 0);
}

TEST_F(UndoGrouping, TheHistoryHasNoLimitAndOutlivesTheCleanUpOfASave) {
  rvwidgettest::Load(W, {QString()});
  W.Editor().UndoLimit = 0;
  for (int i = 0; i < 300; ++i) QTest::keyClicks(&W, QStringLiteral("w "));
  // A style the text had once, and one nothing ever used.
  TRVEditor& e = W.Editor();
  TRVStyle& st = W.RichViewEdit().Style();
  TFontInfo red = st.TextStyles[0];
  red.Color = 0x0000FF;
  const int redNo = st.TextStyles.FindOrAdd(red);
  TFontInfo unused = st.TextStyles[0];
  unused.FontName = QStringLiteral("Unused");
  st.TextStyles.FindOrAdd(unused);
  e.SelectAll();
  e.ApplyTextStyle(redNo);
  e.SelectAll();
  e.ApplyTextStyle(0);
  e.DeleteUnusedStyles(true, true, true);
  EXPECT_EQ(st.TextStyles.FindSuchStyle(unused), -1);
  // Undo brings the red text back in red, then the 300 words one by one.
  ASSERT_TRUE(e.Undo());
  const int now = W.RichViewEdit().RVData().GetItemStyle(0);
  EXPECT_EQ(st.TextStyles[now].Color, TRVColor(0x0000FF));
  int steps = 1;
  while (e.Undo()) ++steps;
  EXPECT_EQ(steps, 302);
  EXPECT_EQ(Text(), QString());
}

}  // namespace
