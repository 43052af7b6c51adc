// The code-editor settings service (defaults, applying them to an editor),
// the syntax highlighter service (languages, HTML and RTF documents, scheme
// files) and the code editor's search and replace with its find dialog, over
// the program's own container.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolTip>

#include "../../../../support/XqvProgramFixture.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Forms.Components.SynEdit.FindReplace.h"
#include "Xqv.Cli.Services.Components.SynEdit.h"
#include "Xqv.Cli.Services.SyntaxHighlighter.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

using namespace xqvtest;

namespace {

// Checks the code editor, its settings service, the highlighter service and the find dialog by
// their visible results: text, caret, options, streams and log lines. The set-up takes the
// services from the global container and points the user scheme folder at a temporary directory,
// so a scheme file written there reaches the highlighter. Settings travel through the settings
// service: a test stores a value, then calls SetupSynEdit or a highlight method, which picks it
// up. Tests of the editor alone skip that and set options on it directly.
class CodeServices : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    Settings = c.Resolve<IXqvServiceSettings>();
    SynEdit = c.Resolve<IXqvCliServiceSynEdit>();
    Highlighter = c.Resolve<IXqvCliServiceSyntaxHighlighter>();
    Options = c.Resolve<IXqvCliOptionsSettings>();
    // The path ends in a slash, and a user scheme is found right under it as the language name
    // plus .ini, as the RTF test does with SQL.ini.
    Options->SetSyntaxHighlightersUserPath(FUser.path() + QLatin1Char('/'));
  }
  std::shared_ptr<IXqvServiceSettings> Settings;
  std::shared_ptr<IXqvCliServiceSynEdit> SynEdit;
  std::shared_ptr<IXqvCliServiceSyntaxHighlighter> Highlighter;
  std::shared_ptr<IXqvCliOptionsSettings> Options;
  TempDir FUser;
};

// Runs one of the two stream calls on an empty buffer and returns all its bytes. The service must
// leave the stream rewound to position 0, ready to be read; data() itself ignores the position.
// aResult may be left null when the outcome does not matter to the caller.
QByteArray Highlighted(IXqvCliServiceSyntaxHighlighter& aService, const QString& aCode, const QString& aLanguage,
                       bool isHtml, bool* aResult = nullptr) {
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  const bool ok = isHtml ? aService.HighlightCodeToHTMLStream(aCode, aLanguage, b)
                         : aService.HighlightCodeToRTFStream(aCode, aLanguage, b);
  if (aResult) *aResult = ok;
  EXPECT_EQ(b.pos(), 0);
  return b.data();
}

}  // namespace

TEST_F(CodeServices, SettingDefaultsAndUnknownKeys) {
  const struct {
    const char* Key;
    QVariant Value;
  } defaults[] = {{"BookmarksEnable", true}, {"EditorFontName", QStringLiteral("Consolas")},
                  {"GutterFontSize", 10},    {"GutterShowLeasingZeros", false},
                  {"RightMarginPos", 80},    {"TabWidth", 4},
                  {"AutoClose", false},      {"EnhancedEndKey", true},
                  {"WordWrap", false}};
  for (const auto& d : defaults) {
    const QVariant v = SynEdit->GetDefaultSettingValue(QString::fromLatin1(d.Key));
    EXPECT_EQ(v, d.Value) << d.Key;
    // QVariant compares numbers across types, so an int 1 would equal true; the type is checked on
    // its own to keep a bool setting a bool.
    EXPECT_EQ(v.typeId(), d.Value.typeId()) << d.Key;
  }
  // Keys are matched exactly: "tabwidth" differs from the valid "TabWidth" only in case and must
  // still raise. The empty key raises too, with nothing between the quotes of the message.
  for (const QString key : {QStringLiteral("tabwidth"), QStringLiteral("Nothing"), QString()}) {
    try {
      SynEdit->GetDefaultSettingValue(key);
      ADD_FAILURE() << key.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Unkonwn settings Id \"%1\"").arg(key));
    }
  }
}

TEST_F(CodeServices, SettingsAreAppliedToAnEditorFromTheBaseSet) {
  TXqvSynEdit editor;
  // Options set beforehand never survive a set-up.
  editor.SetOptions(XqvSynSet({eoTabsToSpaces, eoCompleteQuotes}));
  editor.SetVisibleSpecialChars(XqvSynSet({scWhitespace}));
  SynEdit->SetupSynEdit(&editor);
  // The whole set is compared, not single flags, so eoTabsToSpaces and eoCompleteQuotes from above
  // must be gone as well as the defaults present.
  EXPECT_EQ(editor.Options(), XqvSynSet({eoDragDropEditing, eoDropFiles, eoGroupUndo, eoKeepCaretX, eoAccessibility,
                                         eoAutoIndent, eoBracketsHighlight, eoEnhanceEndKey, eoSmartTabDelete,
                                         eoTabIndent}));
  EXPECT_EQ(editor.ScrollOptions(),
            XqvSynSet({eoDisableScrollArrows, eoHideShowScrollbars, eoScrollPastEol, eoShowScrollHint}));
  EXPECT_TRUE(editor.Gutter().Visible);
  EXPECT_TRUE(editor.Gutter().ShowLineNumbers);
  EXPECT_TRUE(editor.Gutter().AutoSize);
  EXPECT_GT(editor.GutterWidth(), 0);
  EXPECT_EQ(editor.TabWidth(), 4);
  EXPECT_EQ(editor.RightEdge(), 80);
  EXPECT_FALSE(editor.WordWrap());
  EXPECT_EQ(editor.VisibleSpecialChars(), 0u);
  // family() gives the name that was asked for, so this holds on a machine without the font.
  EXPECT_EQ(editor.font().family(), QFont(QStringLiteral("Consolas")).family());
  EXPECT_TRUE(editor.BookmarkKeysEnabled());

  // Stored values reach the editor with the next SetupSynEdit. Using the same editor again shows
  // that a set-up also takes options away: eoAutoIndent, on after the first call, must be off
  // after the second.
  const QString s = QString::fromLatin1(XqvScriptEditorSection);
  Settings->SetSettingValue(s, QStringLiteral("ShowSpecialChars"), true);
  Settings->SetSettingValue(s, QStringLiteral("WordWrap"), true);
  Settings->SetSettingValue(s, QStringLiteral("TabWidth"), 2);
  Settings->SetSettingValue(s, QStringLiteral("TabsToSpace"), true);
  Settings->SetSettingValue(s, QStringLiteral("AutoIndent"), false);
  Settings->SetSettingValue(s, QStringLiteral("GutterStartAtZero"), true);
  Settings->SetSettingValue(s, QStringLiteral("GutterShowLeasingZeros"), true);
  Settings->SetSettingValue(s, QStringLiteral("GutterVisible"), false);
  // The text ends in a line break, so 120 repeats make 121 lines. Numbered from zero they run to
  // 120, which needs three digits, hence "000" for the first line below.
  editor.setPlainText(QString(QStringLiteral("x\n")).repeated(120));
  SynEdit->SetupSynEdit(&editor);
  EXPECT_EQ(editor.VisibleSpecialChars(), XqvSynSet({scWhitespace, scControlChars, scEOL}));
  EXPECT_TRUE(editor.WordWrap());
  EXPECT_EQ(editor.TabWidth(), 2);
  EXPECT_TRUE(XqvSynHas(editor.Options(), eoTabsToSpaces));
  EXPECT_FALSE(XqvSynHas(editor.Options(), eoAutoIndent));
  EXPECT_EQ(editor.GutterLineText(0), QStringLiteral("000"));
  EXPECT_EQ(editor.GutterLineText(119), QStringLiteral("119"));
  // A hidden gutter takes no width, though the text of its line numbers can still be asked for.
  EXPECT_EQ(editor.GutterWidth(), 0);
  // A plain-text editor gets what it can show; any other object is logged.
  QPlainTextEdit plain;
  SynEdit->SetupSynEdit(&plain);
  EXPECT_EQ(plain.lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QTextEdit memo;
  SynEdit->SetupSynEdit(&memo);
  SynEdit->SetupSynEdit(nullptr);
  // The container's logger is a fake that keeps its lines; the cast gives access to them.
  const auto log = std::dynamic_pointer_cast<TXqvFakeDebugLogging>(
      xqv::di::GlobalContainer().Resolve<IXqvServiceDebugLogging>());
  // One line each for the QTextEdit and the null pointer; the QPlainTextEdit must add none.
  EXPECT_EQ(log->Lines.count(QStringLiteral("Object passed as parameter is not a TSynEdit")), 2);
}

TEST_F(CodeServices, EditingOptionsActOnKeys) {
  TXqvSynEdit editor;
  editor.SetOptions(XqvSynSet({eoAutoIndent, eoTabsToSpaces, eoTabIndent, eoCompleteBrackets, eoTrimTrailingSpaces}));
  editor.SetTabWidth(4);
  editor.setPlainText(QStringLiteral("  if x   "));
  editor.moveCursor(QTextCursor::End);
  QTest::keyClick(&editor, Qt::Key_Return);
  QTest::keyClick(&editor, Qt::Key_Tab);
  QTest::keyClicks(&editor, QStringLiteral("f("));
  // Return trims the three spaces behind "x" and copies the indent of two; Tab then fills up to
  // the next stop at 4, adding two spaces rather than four; the typed bracket brings its closing
  // partner.
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("  if x\n    f()"));
  // Tab indents the selected lines, Shift+Tab takes the indent off again.
  editor.selectAll();
  QTest::keyClick(&editor, Qt::Key_Tab);
  // With a selection, Tab adds a full width of 4 to each line whatever its indent: 2 becomes 6 and
  // 4 becomes 8. Shift+Tab takes the same 4 away, so the lines keep their relative indent.
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("      if x\n        f()"));
  QTest::keyClick(&editor, Qt::Key_Backtab);
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("  if x\n    f()"));
  // Matching brackets, and bookmarks by key.
  editor.SetCaret(2, 6);
  EXPECT_EQ(editor.MatchingBracket(), int(editor.toPlainText().indexOf(QLatin1Char(')'))));
  QTest::keyClick(&editor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(editor.Bookmark(3), 1);
  editor.SetCaret(1, 1);
  QTest::keyClick(&editor, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(editor.CaretLine(), 2);
}

TEST_F(CodeServices, SmartTabsAndSmartTabDeleteFollowTheLinesAbove) {
  struct TCase {
    const char* Name;
    quint32 Options;
    const char* Text;
    int Line, Column;  // the caret, 1-based
    Qt::Key Key;
    const char* After;
    // Counts characters, not cells: in the case with tabs, three spaces and three tabs reach cell
    // 12 but leave the caret in column 7.
    int AfterColumn;
  };
  // Smart Tab goes to the start of the next word in a line above. In "int  value = 1;" the words
  // after "int" start in columns 6 and 12, so the caret goes from 1 to 6 and from 6 to 12. A line
  // with no word further right is passed over for the one above it.
  const quint32 smart = XqvSynSet({eoSmartTabs, eoTabsToSpaces});
  // Smart Backspace works only when nothing but blanks stand before the caret. It cuts the indent
  // back to that of the nearest non-blank line above that is indented less: 8 goes to 4 below an
  // indent of 4, while 4 below 4 goes to 0.
  const quint32 del = XqvSynSet({eoSmartTabDelete});
  const TCase cases[] = {
      {"tab under the next word", smart, "int  value = 1;\n", 2, 1, Qt::Key_Tab, "int  value = 1;\n     ", 6},
      {"tab past the word under the caret", smart, "int  value = 1;\n     ", 2, 6, Qt::Key_Tab,
       "int  value = 1;\n           ", 12},
      {"a shorter line above is passed over", smart, "x = longword;\nab\n", 3, 1, Qt::Key_Tab,
       "x = longword;\nab\n  ", 3},
      {"tabs fill up to the word when they may", XqvSynSet({eoSmartTabs}), "if (a)      b;\n   ", 2, 4, Qt::Key_Tab,
       "if (a)      b;\n   \t\t\t", 7},
      {"no smart tabs: a plain tab", XqvSynSet({eoTabsToSpaces}), "int  value = 1;\n", 2, 1, Qt::Key_Tab,
       "int  value = 1;\n    ", 5},
      {"back to the indent above", del, "    if\n        x", 2, 9, Qt::Key_Backspace, "    if\n    x", 5},
      {"no line above indented less: to the margin", del, "    if\n    x", 2, 5, Qt::Key_Backspace, "    if\nx", 1},
      {"blank lines say nothing", del, "  if\n\n      x", 3, 7, Qt::Key_Backspace, "  if\n\n  x", 3},
      {"text before the caret: one character", del, "    if\n  ab", 2, 5, Qt::Key_Backspace, "    if\n  a", 4},
      {"no smart delete: one character", 0, "    if\n        x", 2, 9, Qt::Key_Backspace, "    if\n       x", 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TXqvSynEdit editor;
    editor.SetTabWidth(4);
    editor.SetOptions(c.Options);
    editor.setPlainText(QString::fromUtf8(c.Text));
    // The caret is set after the text because setPlainText puts it back at the start.
    editor.SetCaret(c.Line, c.Column);
    QTest::keyClick(&editor, c.Key);
    EXPECT_EQ(editor.toPlainText(), QString::fromUtf8(c.After));
    EXPECT_EQ(editor.CaretColumn(), c.AfterColumn);
  }
}

TEST_F(CodeServices, TheCaretGoesPastTheEndOfALineAndTypingFillsTheGap) {
  TXqvSynEdit editor;
  SynEdit->SetupSynEdit(&editor);
  // Scroll bar ranges and the mouse click below depend on real geometry, so the editor gets a
  // fixed size and is shown before anything is measured.
  editor.resize(500, 300);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  editor.setFocus();
  editor.setPlainText(QStringLiteral("abcdefgh\nab\nabcdefgh"));
  editor.SetCaret(1, 7);
  // Short lines and the caret in the text: nothing to scroll to.
  EXPECT_EQ(editor.horizontalScrollBar()->maximum(), 0);
  // Down and up keep the column, past the end of the short line.
  QTest::keyClick(&editor, Qt::Key_Down);
  EXPECT_EQ(editor.CaretLine(), 2);
  EXPECT_EQ(editor.CaretColumn(), 7);
  // Column 7 has six characters before it and "ab" supplies two, so four virtual spaces make up
  // the rest. They are caret state only and are not in the text.
  EXPECT_EQ(editor.VirtualSpaces(), 4);
  QTest::keyClick(&editor, Qt::Key_Down);
  EXPECT_EQ(editor.CaretColumn(), 7);
  EXPECT_EQ(editor.VirtualSpaces(), 0);
  QTest::keyClick(&editor, Qt::Key_Up);
  QTest::keyClick(&editor, Qt::Key_Right);
  QTest::keyClick(&editor, Qt::Key_Left);
  QTest::keyClick(&editor, Qt::Key_Right);
  // Up returns to column 7 of the short line, and right, left, right ends one further. Moving
  // about in the virtual space must not change the text.
  EXPECT_EQ(editor.CaretColumn(), 8);
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("abcdefgh\nab\nabcdefgh"));
  QTest::keyClicks(&editor, QStringLiteral("x"));
  // Typing turns the gap into real text: five spaces fill columns 3 to 7 and the "x" lands in
  // column 8.
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("abcdefgh\nab     x\nabcdefgh"));
  EXPECT_EQ(editor.VirtualSpaces(), 0);
  // Far to the right the caret stays in view.
  editor.SetCaret(1, 9);
  // Column 9 is the end of the eight characters, so every key press adds one virtual space.
  for (int i = 0; i < 120; ++i) QTest::keyClick(&editor, Qt::Key_Right);
  EXPECT_EQ(editor.VirtualSpaces(), 120);
  EXPECT_EQ(editor.toPlainText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("abcdefgh"));
  EXPECT_GT(editor.horizontalScrollBar()->value(), 0);
  // Back in the text, the room beyond it goes again.
  editor.SetCaret(1, 3);
  EXPECT_EQ(editor.horizontalScrollBar()->maximum(), 0);
  // A click beyond the end of a line puts the caret there.
  editor.horizontalScrollBar()->setValue(0);
  // Only the height of the third line is taken from this rectangle; the click's x of 400 lies far
  // beyond its eight characters.
  const QRect line3 = editor.cursorRect(QTextCursor(editor.document()->findBlockByNumber(2)));
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(400, line3.center().y()));
  EXPECT_EQ(editor.CaretLine(), 3);
  // The exact count depends on the width of the font, so only a lower bound is checked.
  EXPECT_GT(editor.VirtualSpaces(), 10);
  // With word wrap the caret stays in the text.
  editor.SetWordWrap(true);
  EXPECT_EQ(editor.VirtualSpaces(), 0);
  editor.SetCaret(2, 8);
  QTest::keyClick(&editor, Qt::Key_End);
  QTest::keyClick(&editor, Qt::Key_Right);
  EXPECT_EQ(editor.CaretLine(), 3);
}

TEST_F(CodeServices, DraggingTheScrollBarThumbHintsTheTopLine) {
  TXqvSynEdit editor;
  SynEdit->SetupSynEdit(&editor);
  editor.setPlainText(QString(QStringLiteral("line\n")).repeated(300));
  editor.resize(400, 200);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  QScrollBar* bar = editor.verticalScrollBar();
  // Marking the slider as down stands in for a drag with the mouse; the value is then moved as the
  // thumb would move it.
  bar->setSliderDown(true);
  bar->setValue(100);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Top Line: 101"));
  bar->setSliderDown(false);
  // The tooltip may take a moment to go, so it is polled. It has to be gone before the next part,
  // since QToolTip is shared by the whole program and a leftover would fail the check there.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
  // Without the option nothing is hinted.
  editor.SetScrollOptions(XqvSynSet({eoHideShowScrollbars}));
  bar->setSliderDown(true);
  bar->setValue(150);
  EXPECT_FALSE(QToolTip::isVisible());
  bar->setSliderDown(false);
}

TEST_F(CodeServices, SearchAndReplaceStartAtTheCaret) {
  TXqvSynEdit editor;
  editor.setPlainText(QStringLiteral("alpha beta Alpha alphabet\nalpha"));
  // Column 8 is inside "beta", already past its first letter, so a forward search misses it. The
  // search does not wrap round to the start, and the result is 0.
  editor.SetCaret(1, 8);
  const quint32 none = 0;
  // Forward from the caret: the earlier match is not found.
  EXPECT_EQ(editor.SearchReplace(QStringLiteral("beta"), QString(), none), 0);
  // Case is ignored unless asked for, so "Alpha" at position 11 matches.
  EXPECT_EQ(editor.SearchReplace(QStringLiteral("alpha"), QString(), none), 1);
  EXPECT_EQ(editor.textCursor().selectionStart(), 11);
  // The search goes on behind the selected match. "alphabet" at 17 is no whole word, which leaves
  // the "alpha" on the second line, at 26.
  EXPECT_EQ(editor.SearchReplace(QStringLiteral("alpha"), QString(), XqvSynSet({ssoMatchCase, ssoWholeWord})), 1);
  EXPECT_EQ(editor.textCursor().selectionStart(), 26);
  EXPECT_EQ(editor.SearchReplace(QStringLiteral("alpha"), QString(), XqvSynSet({ssoBackwards, ssoWholeWord})), 1);
  EXPECT_EQ(editor.textCursor().selectionStart(), 11);
  // Replace with prompting: each match is offered; one skipped, then the rest.
  QStringList asked;
  // Exactly two answers are scripted; takeFirst needs a non-empty list, so a third question would
  // break the test. After raReplaceAll the remaining matches must be replaced without asking.
  QList<TXqvSynReplaceAction> answers = {raSkip, raReplaceAll};
  editor.SetOnReplaceText([&](const QString& aSearch, const QString& aReplace, int aLine, int aColumn) {
    asked << QStringLiteral("%1>%2@%3:%4").arg(aSearch, aReplace).arg(aLine).arg(aColumn);
    return answers.takeFirst();
  });
  editor.SetCaret(1, 1);
  // The result counts the matches found, the skipped one included: one skipped and three replaced
  // make 4. Without ssoWholeWord the start of "alphabet" is replaced too, giving "Abet".
  EXPECT_EQ(editor.SearchReplace(QStringLiteral("alpha"), QStringLiteral("A"),
                                 XqvSynSet({ssoReplace, ssoReplaceAll, ssoPrompt})),
            4);
  // The handler gets the search text, not the matched text: the second match is "Alpha" but is
  // reported as "alpha". Line and column count from 1.
  EXPECT_EQ(asked, QStringList({QStringLiteral("alpha>A@1:1"), QStringLiteral("alpha>A@1:12")}));
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("alpha beta A Abet\nA"));
  // One undo step takes the replacements back.
  editor.undo();
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("alpha beta Alpha alphabet\nalpha"));
}

TEST_F(CodeServices, FindDialogSearchesTheEditorOfItsLastCall) {
  const auto dialog = xqv::di::GlobalContainer().Resolve<IXqvCliFormSynEditFindReplace>();
  // The interface only opens the dialog; the window class is needed to reach its fields and
  // buttons.
  auto* win = dynamic_cast<TwinSynEditFindAndReplace*>(dialog.get());
  ASSERT_TRUE(win);
  QTextEdit memo;
  // Unlike SetupSynEdit, which logs an object of the wrong kind, the dialog raises an exception.
  EXPECT_THROW(dialog->ShowFindReplaceDialog(&memo), Exception);
  TXqvSynEdit first, second;
  first.setPlainText(QStringLiteral("word one word"));
  second.setPlainText(QStringLiteral("other word"));
  // Column 6 is behind the first "word", so the forward search must find the second one, at
  // position 9.
  first.SetCaret(1, 6);
  dialog->ShowFindReplaceDialog(&first);
  EXPECT_TRUE(win->isVisible());
  win->edSearch->setText(QStringLiteral("word"));
  win->btnFindNext->click();
  EXPECT_EQ(first.textCursor().selectedText(), QStringLiteral("word"));
  EXPECT_EQ(first.textCursor().selectionStart(), 9);
  // Nothing more forward: the message; backward finds the first one.
  Dialogs->Then({mrOk});
  win->btnFindNext->click();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("No more results found"));
  EXPECT_EQ(Dialogs->Last().DlgType, mtInformation);
  // A failed search leaves the selection alone, so the backward search starts from the match at 9
  // and finds the one at 0.
  EXPECT_EQ(first.textCursor().selectionStart(), 9);
  win->rbBackward->setChecked(true);
  win->btnFindNext->click();
  EXPECT_EQ(first.textCursor().selectionStart(), 0);
  // Retargeted without closing; a replacement equal to the search text is
  // skipped by the host without asking (no dialog answer is scripted).
  win->rbForward->setChecked(true);
  dialog->ShowFindReplaceDialog(&second);
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(win->Target(), &second);
  int asked = 0;
  // The handler belongs to the editor, not to the dialog. The counter shows that it is called for
  // equal texts as well, and that leaving the text alone is its own answer.
  second.SetOnReplaceText([&](const QString& aSearch, const QString& aReplace, int, int) {
    ++asked;
    return aSearch == aReplace ? raSkip : raReplace;
  });
  second.SetCaret(1, 1);
  win->edReplace->setText(QStringLiteral("word"));
  win->btnReplace->click();
  EXPECT_EQ(second.toPlainText(), QStringLiteral("other word"));
  win->edReplace->setText(QStringLiteral("WORD"));
  // The caret goes back to the start so that the forward search meets the word again whatever the
  // skipped round did to the caret. "WORD" differs from "word" in case, so the handler now answers
  // raReplace.
  second.SetCaret(1, 1);
  win->btnReplace->click();
  EXPECT_EQ(second.toPlainText(), QStringLiteral("other WORD"));
  EXPECT_EQ(asked, 2);
  win->btnClose->click();
  EXPECT_FALSE(win->isVisible());
}

TEST_F(CodeServices, LanguagesAreListedByDisplayName) {
  const TXqvSyntaxHighlighterClassArray list = Highlighter->GetAvailableHighlighters();
  ASSERT_EQ(list.size(), 34);
  // Comparing neighbours is enough to prove the order of the whole list; equal names are allowed.
  for (int i = 1; i < list.size(); ++i)
    EXPECT_LE(list[i - 1].FriendlyName.compare(list[i].FriendlyName, Qt::CaseInsensitive), 0);
  EXPECT_EQ(list.first().FriendlyName, QStringLiteral("AWK"));
  bool found = false;
  // Both names must belong to the same entry: Name identifies the language, FriendlyName is what
  // the list is sorted by.
  for (const auto& l : list) found |= l.Name == QLatin1String("CandCPlusPlus") && l.FriendlyName == QLatin1String("C/C++");
  EXPECT_TRUE(found);
}

TEST_F(CodeServices, HighlightedCodeAsHtml) {
  // The font name has a space in it, so the style has to carry it in quotes.
  Settings->SetSettingValue(QStringLiteral("SyntaxHighlighters"), QStringLiteral("FontName"), QStringLiteral("Fira Code"));
  Settings->SetSettingValue(QStringLiteral("SyntaxHighlighters"), QStringLiteral("FontSize"), 12);
  bool ok = false;
  // The code mixes two kinds of line break. The lone carriage return must end the line comment
  // just as CR LF ends a line, and comes out as a single line feed.
  const QByteArray html = Highlighted(*Highlighter, QStringLiteral("begin\r\n  s := '<a&b>'; // x\rend."),
                                      QStringLiteral("ObjectPascal"), true, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(html.contains("font-family: 'Fira Code'; font-size: 12pt;"));
  EXPECT_TRUE(html.contains("<span style=\"color: #000080; font-weight: bold;\">begin</span>"));
  // The characters <, & and > in the code must become entities, or they would be read as markup.
  EXPECT_TRUE(html.contains("<span style=\"color: #0000FF;\">'&lt;a&amp;b&gt;'</span>"));
  EXPECT_TRUE(html.contains("<span style=\"color: #008000; font-style: italic;\">// x</span>\n"));
  TempDir tmp;
  QFile f(tmp.file(QStringLiteral("code.html")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(html);
  // Closing writes out what is still buffered before the other process reads the file.
  f.close();
  if (useTool(QStringLiteral("xmllint"))) {
    const auto r = runProcess(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), f.fileName()});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Error output is checked as well as the exit code, so a complaint that leaves the code at 0
    // still fails the test.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
  }
  // Nothing is written for unknown languages (exact names) and empty code.
  QBuffer untouched;
  untouched.open(QIODevice::ReadWrite);
  // The buffer starts with content, so both a truncated stream and added bytes would show.
  untouched.write("keep");
  EXPECT_FALSE(Highlighter->HighlightCodeToHTMLStream(QStringLiteral("x"), QStringLiteral("objectpascal"), untouched));
  EXPECT_FALSE(Highlighter->HighlightCodeToRTFStream(QString(), QStringLiteral("ObjectPascal"), untouched));
  EXPECT_EQ(untouched.data(), QByteArray("keep"));
}

TEST_F(CodeServices, HighlightedCodeAsRtfReadsBackWithItsColours) {
  // A user scheme for SQL: key words red and struck out on yellow.
  QFile scheme(FUser.file(QStringLiteral("SQL.ini")));
  ASSERT_TRUE(scheme.open(QIODevice::WriteOnly));
  // The section is the attribute's name. The numbers are colours with red in the low byte: 255 is
  // 0x0000FF, red, and 65535 is 0x00FFFF, red plus green, yellow. Style is a set of bits in which
  // 8 is strike-out. Attributes the file does not name keep their built-in look, as the green
  // italic comment below shows.
  scheme.write("[Reserved_Word]\r\nForeground=255\r\nBackground=65535\r\nStyle=8\r\n");
  scheme.close();
  bool ok = false;
  const QByteArray rtf =
      Highlighted(*Highlighter, QStringLiteral("SELECT {x} FROM t\n-- \xe9t\xe9"), QStringLiteral("SQL"), false, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
  // RTF gives sizes in half points, so 20 is the default of 10 points.
  EXPECT_TRUE(rtf.contains("\\fs20 "));
  TRVDocumentData doc;
  doc.AddNL(QString(), 0, 0);
  TRVEditor ed(doc);
  ASSERT_TRUE(InsertRTFFromStreamEd(ed, rtf, TRVReaderSettings()));
  // Line breaks are unified and the ends trimmed, so only the code itself is compared.
  EXPECT_EQ(doc.GetPlainText().replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed(), QStringLiteral("SELECT {x} FROM t\n-- \xe9t\xe9"));
  // The flags prove that both items were met; without them the checks inside the loop could be
  // passed over in silence.
  bool keyword = false, comment = false;
  for (int i = 0; i < doc.ItemCount(); ++i) {
    if (doc.GetItemStyle(i) < 0) continue;
    const TFontInfo& s = doc.Style().TextStyles[doc.GetItemStyle(i)];
    if (doc.GetItemText(i) == QLatin1String("SELECT")) {
      keyword = true;
      EXPECT_EQ(s.Color, 0x0000FFu);
      EXPECT_EQ(s.BackColor, 0x00FFFFu);
      EXPECT_TRUE(s.Style & fsStrikeOut);
      EXPECT_EQ(s.FontName, QStringLiteral("Consolas"));
    }
    if (doc.GetItemText(i).startsWith(QLatin1String("--"))) {
      comment = true;
      EXPECT_EQ(s.Color, 0x008000u);
      EXPECT_TRUE(s.Style & fsItalic);
    }
  }
  EXPECT_TRUE(keyword);
  EXPECT_TRUE(comment);
  // The scheme file is read again at every call.
  ASSERT_TRUE(QFile::remove(scheme.fileName()));
  // With the file gone the key word is back to the built-in navy, the same colour as #000080 in
  // the HTML test.
  EXPECT_TRUE(Highlighted(*Highlighter, QStringLiteral("SELECT"), QStringLiteral("SQL"), false)
                  .contains("\\red0\\green0\\blue128"));
}
