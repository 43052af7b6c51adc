// Code folding and extra line spacing of the code-editing control: the
// regions each language folds, folding and unfolding that never change the
// text, edits and the caret opening what hides them, and lines drawn apart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "Xqv.Cli.SynEdit.Folding.h"
#include "Xqv.Cli.SynEdit.h"

namespace {

using TRegions = QList<TXqvSynFoldRegion>;

std::string Show(const TRegions& aRegions) {
  std::string s;
  for (const TXqvSynFoldRegion& r : aRegions) s += "{" + std::to_string(r.FirstLine) + "," + std::to_string(r.LastLine) + "}";
  return s;
}

TEST(CodeFolding, EachLanguageFoldsItsOwnBlocks) {
  struct TCase {
    const char* Language;
    const char* Text;
    TRegions Regions;
  };
  const TCase cases[] = {
      // Braces; those in strings and comments do not count; "} else {" ends
      // the first region on the line before it.
      {"JavaScript",
       "function a() {\n  if (x) {\n    y(\"}\");\n  } else {\n    z(); /* { */\n  }\n}\ntail();",
       {{0, 6}, {1, 2}, {3, 5}}},
      {"CandCPlusPlus", "int f() { return 1; }\nstruct S {\n  int a; // }\n};", {{1, 3}}},
      {"JSON", "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": \"[\"\n}", {{0, 6}, {1, 4}}},
      {"CascadingStyleSheet", "p {\n  color: red;\n}\nh1 { margin: 0 }", {{0, 2}}},
      // Block words; comments and strings hold none.
      {"ObjectPascal",
       "procedure P;\nbegin\n  try\n    X; // end\n  finally\n    Y('end');\n  end;\n  { end }\nend;",
       {{1, 8}, {2, 6}}},
      {"ObjectPascal", "repeat\n  Inc(I);\nuntil I > 3;", {{0, 2}}},
      {"SQL", "BEGIN\n  SELECT 1;\nEND;", {{0, 2}}},
      {"UNIXShellScript", "if true; then\n  echo a\nfi\nf() {\n  echo b\n}", {{0, 2}, {3, 5}}},
      // Elements; empty and void elements and comments open none; HTML
      // names without regard to case.
      {"HTML",
       "<html>\n<BODY>\n<p>one<br>\ntwo</p>\n<img src=\"a.png\">\n<!-- <div> -->\n</body>\n</html>",
       {{0, 7}, {1, 6}, {2, 3}}},
      {"XML", "<a>\n  <b/>\n  <c x=\"<d>\">\n    text\n  </c>\n</a>", {{0, 5}, {2, 4}}},
      {"XML", "<a>\n  <A>\n  </A>\n</a>", {{0, 3}, {1, 2}}},
      // Indentation; blank and comment lines do not end a block.
      {"Python", "def f():\n    x = 1\n\n    # note\n    return x\ny = 2", {{0, 4}}},
      {"YAML", "a:\n  b: 1\n  c:\n    - d\ne: 2", {{0, 3}, {2, 3}}},
      // Languages without folding, and text that never closes what it opens.
      {"INI", "[a]\nx=1\n[b]\ny=2", {}},
      {"JavaScript", "}\n}\n{\n{\nx", {}},
      {"HTML", "</p>\n<div>\n<span>\n</div>\n</span>", {{1, 3}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Language) + ": " + c.Text);
    const auto highlighter = XqvCreateSynHighlighter(QLatin1String(c.Language));
    ASSERT_TRUE(highlighter);
    const TRegions regions = XqvSynFoldRegions(*highlighter, QString::fromUtf8(c.Text).split(QLatin1Char('\n')));
    EXPECT_EQ(regions, c.Regions) << Show(regions);
  }
}

// An editor with folding on over a small script.
class FoldingEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    E.SetHighlighter(XqvCreateSynHighlighter(QStringLiteral("JavaScript")));
    E.SetCodeFolding(true);
    E.setPlainText(kText);
    E.ClearUndo();
    E.SetModified(false);
  }
  // The lines shown, by number.
  QList<int> Shown() const {
    QList<int> lines;
    for (QTextBlock b = E.document()->begin(); b.isValid(); b = b.next())
      if (b.isVisible()) lines << b.blockNumber();
    return lines;
  }
  static constexpr const char* kText = "function a() {\n  one();\n  if (x) {\n    two();\n  }\n}\ntail();";
  TXqvSynEdit E;
};

TEST_F(FoldingEditor, FoldingHidesTheRegionAndNeverChangesTheText) {
  ASSERT_EQ(E.FoldRegions(), (TRegions{{0, 5}, {2, 4}}));
  E.SetCaret(4, 2);  // inside: the caret moves to the line that stays shown
  ASSERT_TRUE(E.SetFolded(2, true));
  EXPECT_EQ(Shown(), (QList<int>{0, 1, 2, 5, 6}));
  EXPECT_EQ(E.CaretLine(), 3);
  EXPECT_EQ(E.CaretColumn(), 11);
  ASSERT_TRUE(E.SetFolded(0, true));
  EXPECT_EQ(Shown(), (QList<int>{0, 6}));
  EXPECT_EQ(E.toPlainText(), QString::fromLatin1(kText));
  EXPECT_FALSE(E.Modified());
  EXPECT_FALSE(E.document()->isUndoAvailable());
  // Unfolding the outer region leaves the inner one folded.
  ASSERT_TRUE(E.ToggleFold(0));
  EXPECT_EQ(Shown(), (QList<int>{0, 1, 2, 5, 6}));
  EXPECT_FALSE(E.SetFolded(1, true));  // no region starts there
  E.UnfoldAll();
  EXPECT_EQ(Shown(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(FoldingEditor, AnEditOrTheCaretInsideAFoldedRegionOpensIt) {
  struct TCase {
    const char* Name;
    std::function<void(TXqvSynEdit&)> Do;
    const char* Text;  // after it
  };
  const TCase cases[] = {
      {"typed into a hidden line",
       [](TXqvSynEdit& e) {
         QTextCursor c(e.document()->findBlockByNumber(3));
         c.insertText(QStringLiteral("zero(); "));
       },
       "function a() {\n  one();\n  if (x) {\nzero();     two();\n  }\n}\ntail();"},
      {"the caret moved into a hidden line", [](TXqvSynEdit& e) { e.SetCaret(2, 1); }, nullptr},
      {"backspace joining the next line to the last hidden one",
       [](TXqvSynEdit& e) {
         e.SetCaret(7, 1);
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
         QApplication::sendEvent(&e, &key);
       },
       "function a() {\n  one();\n  if (x) {\n    two();\n  }\n}tail();"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    ASSERT_TRUE(E.SetFolded(0, true));
    ASSERT_EQ(Shown(), (QList<int>{0, 6}));
    c.Do(E);
    EXPECT_FALSE(E.IsFolded(0));
    EXPECT_TRUE(E.textCursor().block().isVisible());
    EXPECT_EQ(E.toPlainText(), QString::fromLatin1(c.Text ? c.Text : kText));
    EXPECT_EQ(Shown().size(), E.blockCount());
  }
}

TEST_F(FoldingEditor, TheArrowKeysStepOverAFoldedRegion) {
  struct TCase {
    Qt::Key Key;
    int FromLine, FromColumn, ToLine, ToColumn;
  };
  const TCase cases[] = {{Qt::Key_Down, 3, 1, 6, 1},
                         {Qt::Key_Up, 6, 1, 3, 1},
                         {Qt::Key_Right, 3, 11, 6, 1},
                         {Qt::Key_Left, 6, 1, 3, 11}};
  E.resize(300, 300);
  E.show();
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Key));
    SetUp();
    ASSERT_TRUE(E.SetFolded(2, true));
    E.SetCaret(c.FromLine, c.FromColumn);
    QKeyEvent key(QEvent::KeyPress, c.Key, Qt::NoModifier);
    QApplication::sendEvent(&E, &key);
    EXPECT_EQ(E.CaretLine(), c.ToLine);
    EXPECT_EQ(E.CaretColumn(), c.ToColumn);
    EXPECT_TRUE(E.IsFolded(2));
    EXPECT_EQ(E.toPlainText(), QString::fromLatin1(kText));
  }
}

TEST_F(FoldingEditor, RemovingWhatOpensARegionShowsItsLinesWhole) {
  ASSERT_TRUE(E.SetFolded(2, true));
  // The opening brace of the folded line goes: no region, every line shown.
  QTextCursor c(E.document()->findBlockByNumber(2));
  c.movePosition(QTextCursor::EndOfBlock);
  c.deletePreviousChar();
  EXPECT_EQ(E.toPlainText(), QStringLiteral("function a() {\n  one();\n  if (x) \n    two();\n  }\n}\ntail();"));
  EXPECT_EQ(Shown(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(E.IsFolded(2));
  // Undo brings the brace back; the region can fold again.
  E.undo();
  EXPECT_EQ(E.toPlainText(), QString::fromLatin1(kText));
  EXPECT_TRUE(E.SetFolded(2, true));
  // The whole text replaced: nothing stays folded.
  E.setPlainText(QStringLiteral("x {\n}\n"));
  EXPECT_EQ(Shown(), (QList<int>{0, 1, 2}));
}

TEST(CodeFoldingLongText, ALongTextFollowsAnEditOnceTypingPauses) {
  TXqvSynEdit e;
  e.SetHighlighter(XqvCreateSynHighlighter(QStringLiteral("JavaScript")));
  e.SetCodeFolding(true);
  QString text = QStringLiteral("a {\n");
  for (int i = 0; i < 4000; ++i) text += QStringLiteral("  x();\n");
  text += QStringLiteral("}\nend();");
  e.setPlainText(text);
  ASSERT_TRUE(e.SetFolded(0, true));
  QTextCursor c(e.document()->findBlockByNumber(2000));
  c.insertText(QStringLiteral("y(); "));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !e.IsFolded(0); }, 3000));
  EXPECT_TRUE(e.document()->findBlockByNumber(2000).isVisible());
  EXPECT_EQ(e.document()->findBlockByNumber(2000).text(), QStringLiteral("y();   x();"));
}

TEST(CodeFoldingOff, WithoutFoldingNoRegionIsOfferedAndTheGutterHasNoBand) {
  TXqvSynEdit e;
  e.SetHighlighter(XqvCreateSynHighlighter(QStringLiteral("JavaScript")));
  e.setPlainText(QStringLiteral("a {\n  b;\n}"));
  EXPECT_TRUE(e.FoldRegions().isEmpty());
  EXPECT_FALSE(e.SetFolded(0, true));
  const int narrow = e.GutterWidth();
  e.SetCodeFolding(true);
  EXPECT_EQ(e.FoldRegions(), (TRegions{{0, 2}}));
  EXPECT_GT(e.GutterWidth(), narrow);
  ASSERT_TRUE(e.SetFolded(0, true));
  // Turned off, what was folded is shown again.
  e.SetCodeFolding(false);
  EXPECT_TRUE(e.document()->findBlockByNumber(1).isVisible());
  EXPECT_EQ(e.GutterWidth(), narrow);
}

// The editor with the geometry of its blocks open to the check.
struct TGeometrySynEdit : TXqvSynEdit {
  using QPlainTextEdit::blockBoundingGeometry;
  using QPlainTextEdit::contentOffset;
};

TEST(CodeLineSpacing, LinesStandThatManyPixelsApartAndClicksFollow) {
  TGeometrySynEdit e;
  e.resize(400, 300);
  e.SetWordWrap(true);
  e.setPlainText(QStringLiteral("one\ntwo\nthree ") + QString(200, QLatin1Char('x')) + QStringLiteral("\nfour"));
  e.show();
  QApplication::processEvents();
  const auto lineTop = [&](int aBlock, int aLine) {
    const QTextBlock b = e.document()->findBlockByNumber(aBlock);
    return b.layout()->lineAt(aLine).y() + e.blockBoundingGeometry(b).translated(e.contentOffset()).top();
  };
  const qreal pitch = lineTop(1, 0) - lineTop(0, 0);
  ASSERT_GT(e.document()->findBlockByNumber(2).layout()->lineCount(), 1);  // wrapped
  const qreal wrapped = lineTop(2, 1) - lineTop(2, 0);
  for (const int extra : {5, 0, 12}) {
    SCOPED_TRACE(extra);
    e.SetExtraLineSpacing(extra);
    QApplication::processEvents();
    EXPECT_EQ(e.ExtraLineSpacing(), extra);
    EXPECT_DOUBLE_EQ(lineTop(1, 0) - lineTop(0, 0), pitch + extra);
    EXPECT_DOUBLE_EQ(lineTop(2, 1) - lineTop(2, 0), wrapped + extra);
    // A click on the last line's text lands on it; the caret is drawn there.
    const QPoint onFour(20, int(lineTop(3, 0)) + 4);
    EXPECT_EQ(e.cursorForPosition(onFour).blockNumber(), 3);
    e.SetCaret(4, 1);
    EXPECT_NEAR(e.cursorRect().top(), lineTop(3, 0), 1.0);
  }
  // A hand-edited setting far beyond use is kept within bounds.
  e.SetExtraLineSpacing(1000000);
  EXPECT_LE(e.ExtraLineSpacing(), 64);
  e.SetExtraLineSpacing(-3);
  EXPECT_EQ(e.ExtraLineSpacing(), 0);
}

}  // namespace
