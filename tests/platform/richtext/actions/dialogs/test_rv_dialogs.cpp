// The editing commands with dialogs on small documents: each dialog is met in
// the control panel's create-form event, filled as a user would and closed;
// the change is checked in the model, undone to the exact starting stream
// (one undo group) and redone. Refused input keeps the dialog open with its
// reason and changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>

#include "XqvPanelDialogAnswers.h"
#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.DialogActions.h"
#include "Xqv.RichText.DialogKit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.StyleTemplates.h"
#include "../XqvRVActionRun.h"

namespace {


// Finds a widget by object name at any depth below d. A missing one fails the test but does not
// stop it, and null comes back, so the helpers below test the pointer before using it.
template <class T>
T* Child(QWidget& d, const char* aName) {
  T* c = d.findChild<T*>(QString::fromLatin1(aName));
  EXPECT_TRUE(c) << d.objectName().toStdString() << " has no " << aName;
  return c;
}
// Looks for a combo box with a plain findChild, so that a line edit of that name is not reported
// as a failure; Child then reports a name that fits neither. On an editable combo box any text is
// taken, on a fixed one only the text of an entry.
void Text(QWidget& d, const char* aName, const QString& aText) {
  if (auto* c = d.findChild<QComboBox*>(QString::fromLatin1(aName))) c->setCurrentText(aText);
  else if (QLineEdit* e = Child<QLineEdit>(d, aName)) e->setText(aText);
}
// Sets a plain on or off, never the undecided state, so calling it on a partially checked box
// counts as a decision for the whole selection.
void Check(QWidget& d, const char* aName, bool aOn) {
  if (QCheckBox* c = Child<QCheckBox>(d, aName)) c->setChecked(aOn);
}
void Index(QWidget& d, const char* aName, int anIndex) {
  if (QComboBox* c = Child<QComboBox>(d, aName)) c->setCurrentIndex(anIndex);
}
// click() runs the connected code before it returns, so the answer to a dialog that the button
// opens has to be queued beforehand. A disabled button ignores the click, and the checks after the
// run then show it.
void Click(QWidget& d, const char* aName) {
  if (QPushButton* b = Child<QPushButton>(d, aName)) b->click();
}
// The cast is unchecked: d must be one of the action dialogs derived from TRVADialog. Read the
// text while the dialog still exists, as it is gone once the command returns.
QString Refusal(QDialog& d) { return static_cast<TRVADialog&>(d).Refusal(); }

// Red is the low byte and green the next one, so yellow is both at 0xFF.
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kYellow = 0x00FFFF;

// A table of rows x cols, each cell its text "rc"; the caret in (aRow, aCol).
TRVTableItemInfo* LoadTable(TRVEditWidget& w, const std::vector<QStringList>& aRows, int aRow = 0, int aCol = 0) {
  // The table becomes item 1, behind a paragraph of plain text. Existing content is dropped,
  // styles are not.
  TCustomRVData& d = w.RichViewEdit().RVData();
  d.Clear();
  d.AddNL(QStringLiteral("before"), 0, 0);
  // The column count comes from the first row, so aRows needs at least one row, and the rows after
  // it at least as many texts as the first.
  auto t = std::make_unique<TRVTableItemInfo>(int(aRows.size()), int(aRows[0].size()));
  for (int r = 0; r < t->RowCount(); ++r)
    for (int c = 0; c < t->ColCount(); ++c) t->Cell(r, c)->Clear(), t->Cell(r, c)->AddNL(aRows[size_t(r)][c], 0, 0);
  // Taken before the move, which empties t. The document owns the table from then on, so the
  // pointer is good only as long as the item stays in it.
  TRVTableItemInfo* raw = t.get();
  d.AddItem(QString(), std::move(t));
  // The set-up must not be undoable: the commands are checked by one undo step, which has to lead
  // back to exactly this state.
  w.Editor().ClearUndo();
  w.Format();
  EXPECT_TRUE(w.Editor().EditCell(1, aRow, aCol));
  return raw;
}

// Asks for the cell that covers the position, so any position inside a merged block gives the text
// of that block. Items with a negative style number, such as pictures or tables, are skipped, and
// no cell gives an empty string.
QString CellText(const TRVTableItemInfo& t, int r, int c) {
  const TRVTableCellData* cell = t.GetCellCovering(r, c);
  QString s;
  for (int i = 0; cell && i < cell->ItemCount(); ++i)
    if (cell->GetItemStyle(i) >= 0) s += cell->GetItemText(i);
  return s;
}

// Holds one edit widget, the actions and a control panel whose dialogs, colour choices and errors
// are answered or recorded here. A test queues its answers, runs a command and checks the model;
// dialogs are answered in the order they were queued.
class RVDialogs : public ::testing::Test {
 protected:
  using TAnswer = xqvtest::TPanelDialogAnswer;

  void SetUp() override {
    W.resize(480, 320);
    W.show();
    W.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    xqvtest::XqvAnswerPanelDialogs(Panel, Answers, &Seen);
    // Reads NextColor at the moment of the call, so a test can change it between two colour
    // buttons of the same dialog.
    Panel.OnChooseColor = [this](QWidget*, quint32& c, bool) {
      c = NextColor;
      return true;
    };
    // Collects messages instead of showing them. The list is not cleared between commands, so a
    // test that counts errors counts all since its start or its last clear.
    Panel.OnError = [this](QWidget*, const QString& m) { Errors << m; };
  }
  // An answer left in the queue means that an expected dialog never opened, which the checks on
  // the document alone might miss.
  void TearDown() override { EXPECT_TRUE(Answers.empty()) << "dialogs not shown: " << Answers.size(); }

  // Replaces the content with one paragraph per string, all in text and paragraph style 0, and
  // puts the caret before the first character, which is offset 1. The style sheet is kept, so
  // styles made by an earlier command remain.
  void Load(const QStringList& aParagraphs) {
    TCustomRVData& d = Root();
    d.Clear();
    for (const QString& p : aParagraphs) d.AddNL(p, 0, 0);
    W.Editor().ClearUndo();
    W.Editor().SetCaret(0, 1);
    W.Format();
  }
  // aFill runs later, inside the command, so locals it captures by reference must still be alive
  // then. With anOk false the dialog is closed as cancelled.
  void Answer(const QString& aName, std::function<void(QDialog&)> aFill = {}, bool anOk = true) {
    Answers.push_back({aName, std::move(aFill), anOk});
  }
  // Runs the command; with a change, one undo gives the starting stream back
  // (one undo group) and redo the changed one. Without, nothing changed and
  // no undo step.
  void Run(const char* aName, bool anExpectChange = true) {
    // A fatal check in RunUndoable leaves that function but not the test, so the lines after Run
    // are still reached. A changing command ends in the redone state, which is what the test goes
    // on to check.
    xqvtest::RunUndoable(W, A.Find(QString::fromLatin1(aName)), aName, anExpectChange);
  }
  TCustomRVData& Root() { return W.RichViewEdit().RVData(); }
  // Valid for text items, whose style number is an index into the sheet; other items have a
  // negative number. The reference points into the sheet, so take a copy before adding styles.
  const TFontInfo& Font(int anItem) { return W.Editor().Style().TextStyles[Root().GetItemStyle(anItem)]; }
  const TFontInfo& FontIn(TCustomRVData& d, int anItem) { return W.Editor().Style().TextStyles[d.GetItemStyle(anItem)]; }
  const TParaInfo& Para(int anItem) { return W.Editor().Style().ParaStyles[Root().GetItemPara(anItem)]; }

  // Panel comes before A because A is built from it; being destroyed in reverse order, A never
  // outlives it.
  TRVAControlPanel Panel;
  TRVADialogActions A{Panel};
  TRVEditWidget W;
  std::deque<TAnswer> Answers;
  QStringList Seen;
  QStringList Errors;
  quint32 NextColor = kRed;
};

// Each case sets one property on "hello" and checks that it arrives there and not on " world". The
// second half matters as much as the first: a dialog that applied to the whole item would pass
// without it.
TEST_F(RVDialogs, FontDialogSetsEachPropertyOnTheSelectionOnly) {
  struct TCase {
    const char* What;
    std::function<void(QDialog&)> Fill;
    std::function<bool(const TFontInfo&)> Has;
  };
  // Sizes are typed in points and stored in half points, with a point or a comma as the decimal
  // sign: "15.5" gives 31 and "7,5" gives 15. In the script box, entry 1 is subscript and 2
  // superscript.
  const TCase cases[] = {
      {"name", [](QDialog& d) { Text(d, "cmbFontName", "DejaVu Serif"); },
       [](const TFontInfo& f) { return f.FontName == "DejaVu Serif"; }},
      {"size in half points", [](QDialog& d) { Text(d, "cmbSize", "15.5"); },
       [](const TFontInfo& f) { return f.SizeDouble == 31; }},
      {"size with a comma", [](QDialog& d) { Text(d, "cmbSize", "7,5"); },
       [](const TFontInfo& f) { return f.SizeDouble == 15; }},
      {"bold", [](QDialog& d) { Check(d, "chkBold", true); }, [](const TFontInfo& f) { return f.IsBold(); }},
      {"italic", [](QDialog& d) { Check(d, "chkItalic", true); }, [](const TFontInfo& f) { return f.IsItalic(); }},
      {"underline", [](QDialog& d) { Check(d, "chkUnderline", true); },
       [](const TFontInfo& f) { return f.IsUnderlined(); }},
      {"strikeout", [](QDialog& d) { Check(d, "chkStrikeOut", true); },
       [](const TFontInfo& f) { return bool(f.Style & fsStrikeOut); }},
      {"subscript", [](QDialog& d) { Index(d, "cmbScript", 1); },
       [](const TFontInfo& f) { return f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript; }},
      {"superscript", [](QDialog& d) { Index(d, "cmbScript", 2); },
       [](const TFontInfo& f) { return f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript; }},
      {"colour", [](QDialog& d) { Click(d, "btnColor"); }, [](const TFontInfo& f) { return f.Color == kRed; }},
      {"highlight", [](QDialog& d) { Click(d, "btnHighlight"); },
       [](const TFontInfo& f) { return f.BackColor == kRed; }},
      {"character spacing", [](QDialog& d) { Text(d, "edtCharSpacing", "3"); },
       [](const TFontInfo& f) { return f.CharSpacing == 3; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Load({"hello world"});
    // Offsets count from 1 and stand before a character, so 1 to 6 covers the five letters of
    // "hello".
    W.Editor().SetSelectionBounds(0, 1, 0, 6);
    Answer("RVAFontDialog", c.Fill);
    Run("rvActionFontEx");
    // Formatting part of an item splits it in two. The count is asserted because Font(1) below
    // needs the second item to be there.
    ASSERT_EQ(Root().ItemCount(), 2);
    EXPECT_EQ(Root().GetItemText(0), "hello");
    EXPECT_TRUE(c.Has(Font(0)));
    EXPECT_FALSE(c.Has(Font(1)));
    // The action keeps what was chosen, as the only property it applies.
    EXPECT_EQ(__builtin_popcountll(A.ValidProperties), 1);
  }
}

TEST_F(RVDialogs, FontActionWithoutItsDialogAppliesOnlyItsValidSet) {
  // Bold then plain text: a size alone leaves the bold where it was.
  Load({"bold plain"});
  W.Editor().SetSelectionBounds(0, 1, 0, 5);
  RVAExecute(*RVAFindHandler("rvActionFontBold"), W);
  W.Editor().SelectAll();
  // With the interface off, the action takes its values from A.Font and the set of properties from
  // ValidProperties, and no dialog opens; Seen being empty confirms that.
  A.UserInterface = false;
  A.Font = TFontInfo();
  A.Font.SizeDouble = 28;
  // Set on purpose but left out of the valid set, so it must not be applied: the text is still
  // Arial at the end.
  A.Font.FontName = QStringLiteral("DejaVu Serif");
  A.ValidProperties = RVProp(rvfiSize);
  Run("rvActionFontEx");
  EXPECT_TRUE(Seen.isEmpty());
  ASSERT_EQ(Root().ItemCount(), 2);
  EXPECT_EQ(Font(0).SizeDouble, 28);
  EXPECT_EQ(Font(1).SizeDouble, 28);
  EXPECT_TRUE(Font(0).IsBold());
  EXPECT_FALSE(Font(1).IsBold());
  EXPECT_EQ(Font(0).FontName, "Arial");
}

TEST_F(RVDialogs, FontDialogOnTextOfMixedStyles) {
  // "bold" bold and 18 pt, " plain" plain and 10 pt, all selected: bold and
  // the size are shown undecided; left so they stay, set they apply to all.
  Load({"bold plain"});
  W.Editor().SetSelectionBounds(0, 1, 0, 5);
  RVAExecute(*RVAFindHandler("rvActionFontBold"), W);
  W.Editor().SetSelectionBounds(0, 1, 0, 5);
  // Eight steps of one point take the word from 10 pt to 18 pt, which is 20 to 36 in the stored
  // half points.
  for (int i = 0; i < 8; ++i) RVAExecute(*RVAFindHandler("rvActionFontGrowOnePoint"), W);
  W.Editor().SelectAll();
  Answer("RVAFontDialog", [](QDialog& d) {
    EXPECT_EQ(Child<QCheckBox>(d, "chkBold")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Child<QCheckBox>(d, "chkItalic")->checkState(), Qt::Unchecked);
    // An empty size is how the dialog shows that the selection has more than one. If it is left
    // empty, both sizes survive, as the 36 and 20 below show.
    EXPECT_EQ(Child<QComboBox>(d, "cmbSize")->currentText(), "");
    EXPECT_EQ(Child<QComboBox>(d, "cmbFontName")->currentText(), "Arial");
    Check(d, "chkItalic", true);
  });
  Run("rvActionFontEx");
  ASSERT_EQ(Root().ItemCount(), 2);
  EXPECT_TRUE(Font(0).IsBold() && Font(0).IsItalic());
  EXPECT_TRUE(!Font(1).IsBold() && Font(1).IsItalic());
  EXPECT_EQ(Font(0).SizeDouble, 36);
  EXPECT_EQ(Font(1).SizeDouble, 20);
  W.Editor().SelectAll();
  Answer("RVAFontDialog", [](QDialog& d) {
    // The box starts undecided here, and a definite state makes bold apply to both runs. The size
    // typed next does the same: 12 pt is stored as 24 in each.
    Child<QCheckBox>(d, "chkBold")->setCheckState(Qt::Checked);
    Text(d, "cmbSize", "12");
  });
  Run("rvActionFontEx");
  for (int i : {0, 1}) {
    EXPECT_TRUE(Font(i).IsBold()) << i;
    EXPECT_EQ(Font(i).SizeDouble, 24) << i;
  }
}

TEST_F(RVDialogs, NumbersOutOfRangeKeepTheDialogOpenAndChangeNothing) {
  struct TCase {
    const char* Dialog;
    const char* Action;
    const char* Field;
    const char* Value;
  };
  // Whether a value is refused can depend on the other fields: a first indent of -10 with no left
  // indent would start the line at -10, while the paragraph test below has the same -10 accepted
  // beside a left indent of 30, where the line starts at 20.
  const TCase cases[] = {
      {"RVAFontDialog", "rvActionFontEx", "cmbSize", "0.4"},
      {"RVAFontDialog", "rvActionFontEx", "cmbSize", "1639"},
      {"RVAFontDialog", "rvActionFontEx", "cmbSize", "big"},
      {"RVAFontDialog", "rvActionFontEx", "edtCharSpacing", "500"},
      {"RVAParagraphDialog", "rvActionParagraph", "edtLeftIndent", "-5"},
      {"RVAParagraphDialog", "rvActionParagraph", "edtFirstIndent", "-10"},
      {"RVAParagraphDialog", "rvActionParagraph", "edtSpaceAfter", "1e3"},
      {"RVABorderDialog", "rvActionParaBorder", "edtBorderWidth", "0"},
      {"RVAListDialog", "rvActionParaList", "edtLevel", "10"},
      {"RVAInsertTableDialog", "rvActionInsertTable", "edtRows", "0"},
      {"RVAInsertTableDialog", "rvActionInsertTable", "edtTableWidth", "-3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + "=" + c.Value);
    Load({"hello"});
    W.Editor().SelectAll();
    QString refusal;
    Answer(QString::fromLatin1(c.Dialog), [&](QDialog& d) {
      Text(d, c.Field, QString::fromLatin1(c.Value));
      // OK is pressed inside the fill function, so the refusal can be seen while the dialog is
      // open. The false passed to Answer then closes it as cancelled, which lets the command
      // return.
      d.accept();
      EXPECT_TRUE(d.isVisible()) << "a refused OK keeps the dialog open";
      refusal = Refusal(d);
    }, false);
    Run(c.Action, false);
    EXPECT_FALSE(refusal.isEmpty());
  }
}

TEST_F(RVDialogs, ParagraphBorderAndListDialogs) {
  Load({"one", "two", "three"});
  // The selection ends after the first letter of "two", yet the whole second paragraph is changed,
  // since these properties belong to paragraphs. The third is untouched and serves as the control.
  W.Editor().SetSelectionBounds(0, 1, 1, 2);
  Answer("RVAParagraphDialog", [](QDialog& d) {
    Index(d, "cmbAlignment", 2);
    Text(d, "edtLeftIndent", "30");
    Text(d, "edtRightIndent", "12");
    Text(d, "edtFirstIndent", "-10");
    Text(d, "edtSpaceBefore", "6");
    Text(d, "edtSpaceAfter", "8");
    Text(d, "edtLineSpacing", "150");
    Check(d, "chkKeepLinesTogether", true);
    Check(d, "chkKeepWithNext", true);
  });
  Run("rvActionParagraph");
  for (int i : {0, 1}) {
    const TParaInfo& p = Para(i);
    EXPECT_EQ(p.Alignment, TRVAlignment::rvaCenter);
    EXPECT_EQ(p.LeftIndent, 30);
    EXPECT_EQ(p.RightIndent, 12);
    EXPECT_EQ(p.FirstIndent, -10);
    EXPECT_EQ(p.SpaceBefore, 6);
    EXPECT_EQ(p.SpaceAfter, 8);
    EXPECT_EQ(p.LineSpacing, 150);
    // Masks out the other options, so the check holds whatever else is set by default.
    EXPECT_EQ(p.Options & (rvpaoKeepLinesTogether | rvpaoKeepWithNext), rvpaoKeepLinesTogether | rvpaoKeepWithNext);
  }
  EXPECT_EQ(Para(2).LeftIndent, 0);

  // Only what was changed reaches paragraphs that differ: the second keeps
  // its indent when the first's alignment changes.
  // What they do not share starts undecided.
  W.Editor().SetSelectionBounds(1, 1, 2, 2);
  Answer("RVAParagraphDialog", [](QDialog& d) {
    EXPECT_EQ(Child<QComboBox>(d, "cmbAlignment")->currentIndex(), -1);
    EXPECT_EQ(Child<QLineEdit>(d, "edtLeftIndent")->text(), "");
    EXPECT_EQ(Child<QLineEdit>(d, "edtSpaceAfter")->text(), "");
    EXPECT_EQ(Child<QCheckBox>(d, "chkKeepWithNext")->checkState(), Qt::PartiallyChecked);
    // Empty because the second paragraph now has 150 and the third still has its default.
    EXPECT_EQ(Child<QLineEdit>(d, "edtLineSpacing")->text(), "");
    Index(d, "cmbAlignment", 1);
  });
  Run("rvActionParagraph");
  EXPECT_EQ(Para(1).Alignment, TRVAlignment::rvaRight);
  EXPECT_EQ(Para(2).Alignment, TRVAlignment::rvaRight);
  EXPECT_EQ(Para(1).LeftIndent, 30);
  EXPECT_EQ(Para(2).LeftIndent, 0);
  // Set, an undecided value reaches every paragraph, also one that had it.
  W.Editor().SetSelectionBounds(1, 1, 2, 2);
  Answer("RVAParagraphDialog", [](QDialog& d) { Text(d, "edtLeftIndent", "30"); });
  Run("rvActionParagraph");
  EXPECT_EQ(Para(1).LeftIndent, 30);
  EXPECT_EQ(Para(2).LeftIndent, 30);
  // The space after stays 0, though the other selected paragraph has 8: the field was undecided
  // and was not typed in, so it was not applied.
  EXPECT_EQ(Para(2).SpaceAfter, 0);

  W.Editor().SetCaret(2, 1);
  NextColor = kYellow;
  // Captures this to switch NextColor between the two colour buttons, so the border comes out
  // yellow and the background red. With one colour for both, a mix-up of the two would go
  // unnoticed.
  Answer("RVABorderDialog", [this](QDialog& d) {
    Index(d, "cmbBorderStyle", 1);
    Check(d, "chkLeft", true);
    Check(d, "chkTop", false);
    Check(d, "chkRight", false);
    Check(d, "chkBottom", true);
    Text(d, "edtBorderWidth", "2");
    Click(d, "btnBorderColor");
    Text(d, "edtPadding", "4");
    NextColor = kRed;
    Click(d, "btnBackground");
  });
  Run("rvActionParaBorder");
  // This reference is used before the next command runs. Later checks call Para again, as the
  // paragraph may by then use another style.
  const TRVBorder& b = Para(2).Border;
  EXPECT_EQ(b.Style, TRVBorderStyle::rvbSingle);
  EXPECT_TRUE(b.VisibleBorders.Left && b.VisibleBorders.Bottom);
  EXPECT_FALSE(b.VisibleBorders.Top || b.VisibleBorders.Right);
  EXPECT_EQ(b.Width, 2);
  EXPECT_EQ(b.Color, kYellow);
  // One padding value goes to every side; the left and bottom are looked at here.
  EXPECT_EQ(b.BorderOffsets.Left, 4);
  EXPECT_EQ(b.BorderOffsets.Bottom, 4);
  EXPECT_EQ(Para(2).Background.Color, kRed);
  EXPECT_FALSE(Para(1).Border.IsVisible());
  // Over a paragraph with the border and one without: the differences start
  // undecided; the top side set reaches both, the style stays each one's.
  W.Editor().SetSelectionBounds(1, 1, 2, 2);
  Answer("RVABorderDialog", [](QDialog& d) {
    EXPECT_EQ(Child<QComboBox>(d, "cmbBorderStyle")->currentIndex(), -1);
    // The left side is on in both paragraphs, although the second has no visible border: its sides
    // are on by default and only the style is none. The top differs, as it was switched off in the
    // third.
    EXPECT_EQ(Child<QCheckBox>(d, "chkLeft")->checkState(), Qt::Checked);
    EXPECT_EQ(Child<QCheckBox>(d, "chkTop")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Child<QLineEdit>(d, "edtBorderWidth")->text(), "");
    EXPECT_EQ(Child<QLineEdit>(d, "edtPadding")->text(), "");
    Child<QCheckBox>(d, "chkTop")->setCheckState(Qt::Checked);
  });
  Run("rvActionParaBorder");
  EXPECT_TRUE(Para(1).Border.VisibleBorders.Top && Para(2).Border.VisibleBorders.Top);
  EXPECT_EQ(Para(1).Border.Style, TRVBorderStyle::rvbNone);
  EXPECT_EQ(Para(2).Border.Style, TRVBorderStyle::rvbSingle);
  EXPECT_EQ(Para(2).Border.Width, 2);

  // Numbering at the third level from 5; the dialog shows those again; then
  // the list removed.
  Load({"item"});
  Answer("RVAListDialog", [](QDialog& d) {
    Index(d, "cmbListType", 1);
    Text(d, "edtLevel", "3");
    Text(d, "edtStartFrom", "5");
  });
  Run("rvActionParaList");
  auto* m = dynamic_cast<TRVMarkerItemInfo*>(Root().GetItem(0));
  ASSERT_TRUE(m);
  // The dialog counts levels from 1 and the model from 0, so a typed 3 becomes 2. The start value
  // is kept as typed.
  EXPECT_EQ(m->Level, 2);
  EXPECT_EQ(m->StartFrom, 5);
  EXPECT_TRUE(W.Editor().Style().ListStyles[m->ListNo].Levels[2].HasNumbering());
  Answer("RVAListDialog", [](QDialog& d) {
    EXPECT_EQ(Child<QLineEdit>(d, "edtLevel")->text(), "3");
    EXPECT_EQ(Child<QComboBox>(d, "cmbListType")->currentIndex(), 1);
    Check(d, "chkRemove", true);
  });
  Run("rvActionParaList");
  EXPECT_FALSE(dynamic_cast<TRVMarkerItemInfo*>(Root().GetItem(0)));
}

TEST_F(RVDialogs, InsertTableUsesTheSettingsAndKeepsTheChoices) {
  Load({"text"});
  W.Editor().SetCaret(0, 5);
  Answer("RVAInsertTableDialog");
  Run("rvActionInsertTable");
  // Looks for the table afresh at each call, because the second Load below replaces the document's
  // items and a pointer kept from before would be stale. The cast on the last return gives the
  // lambda one return type, as a bare nullptr would not match t.
  auto table = [this] {
    for (int i = 0; i < Root().ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(Root().GetItem(i))) return t;
    return static_cast<TRVTableItemInfo*>(nullptr);
  };
  ASSERT_TRUE(table());
  EXPECT_EQ(table()->RowCount(), 2);
  EXPECT_EQ(table()->ColCount(), 2);
  EXPECT_EQ(table()->BorderWidth, 1);
  EXPECT_EQ(table()->CellHPadding, 1);

  // A settings object behind the action: its values shown, the choices
  // written back, the rest of its properties given to the table first.
  TRVAInsertTableValues settings;
  settings.Rows = 4;
  settings.CellPadding = 6;
  int applied = 0;
  A.ReadTableSettings = [&] { return settings; };
  // The same object is read when the dialog opens and written when it closes, so the checks on
  // settings below see the choices the user made.
  A.WriteTableSettings = [&](const TRVAInsertTableValues& v) { settings = v; };
  A.ApplyTableSettings = [&](TRVTableItemInfo& t) {
    ++applied;
    t.HeadingRowCount = 1;
    t.CellHPadding = 99;  // the dialog's value wins
  };
  Load({"text"});
  Answer("RVAInsertTableDialog", [](QDialog& d) {
    EXPECT_EQ(Child<QLineEdit>(d, "edtRows")->text(), "4");
    EXPECT_EQ(Child<QLineEdit>(d, "edtCellPadding")->text(), "6");
    Text(d, "edtCols", "3");
    Index(d, "cmbTableWidthType", 2);
    Text(d, "edtTableWidth", "50");
  });
  Run("rvActionInsertTable");
  ASSERT_TRUE(table());
  // Once, although Run also undoes and redoes the insertion: the settings go in when the table is
  // made and not again on redo.
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(table()->RowCount(), 4);
  EXPECT_EQ(table()->ColCount(), 3);
  // The width was typed as 50 with the percent type, which the model stores as a negative number.
  EXPECT_EQ(table()->BestWidth, -50);
  EXPECT_EQ(table()->HeadingRowCount, 1);
  EXPECT_EQ(table()->CellHPadding, 6);
  EXPECT_EQ(settings.Cols, 3);
  EXPECT_EQ(settings.BestWidth, -50);
}

TEST_F(RVDialogs, TablePropertiesOnAMergedTable) {
  TRVTableItemInfo* t = LoadTable(W, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}, 1, 0);
  // Joins "d" and "e": row 1, column 0, two columns wide and one row high. The caret is in that
  // row, so the merged cell is the one the dialog's cell page works on.
  ASSERT_TRUE(W.Editor().ModifyCurrentTable([](TRVTableItemInfo& tt, int, int) { return tt.MergeCells(1, 0, 2, 1); }));
  // The merge is part of the set-up, so its undo step is dropped before the command is measured.
  W.Editor().ClearUndo();
  Answer("RVATablePropertiesDialog", [](QDialog& d) {
    Text(d, "edtBorderWidth", "3");
    Text(d, "edtCellSpacing", "0");
    Text(d, "edtHeadingRows", "1");
    Check(d, "chkKeepTogether", true);
    Index(d, "cmbRowVAlign", 1);
    Click(d, "btnCellColor");
    Check(d, "chkCellTop", false);
  });
  Run("rvActionTableProperties");
  // Fetched again after the command with its undo and redo, instead of trusting the pointer from
  // LoadTable.
  t = W.Editor().GetCurrentTable();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->BorderWidth, 3);
  EXPECT_EQ(t->CellHSpacing, 0);
  EXPECT_EQ(t->HeadingRowCount, 1);
  EXPECT_TRUE(t->Row(1).KeepTogether);
  EXPECT_EQ(t->Row(1).VAlign, TRVCellVAlign::rvcMiddle);
  // Row properties go to the row with the caret. Row 0, and cell (1,2) further down, show that
  // neighbours are left alone.
  EXPECT_FALSE(t->Row(0).KeepTogether);
  EXPECT_EQ(t->Cell(1, 0)->Color, kRed);
  EXPECT_EQ(t->Cell(1, 0)->ColSpan, 2);
  EXPECT_FALSE(t->Cell(1, 0)->VisibleBorders.Top);
  EXPECT_EQ(t->Cell(1, 2)->Color, clNone);
  EXPECT_TRUE(t->Cell(1, 2)->VisibleBorders.Top);

  // Nothing changed: no undo step.
  Answer("RVATablePropertiesDialog");
  Run("rvActionTableProperties", false);
  // Outside a table the command is off.
  Load({"plain"});
  EXPECT_FALSE(RVAExecute(*A.Find("rvActionTableProperties"), W));
}

TEST_F(RVDialogs, SplitCellsTwoByThree) {
  LoadTable(W, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}, 0, 0);
  Answer("RVASplitCellsDialog", [](QDialog& d) {
    Text(d, "edtRows", "2");
    Text(d, "edtCols", "3");
  });
  Run("rvActionTableSplitCells");
  TRVTableItemInfo* t = W.Editor().GetCurrentTable();
  ASSERT_TRUE(t);
  // Splitting one cell into 2 by 3 adds one row and two columns to the grid: 3 + 1 = 4 and 3 + 2 =
  // 5.
  EXPECT_EQ(t->RowCount(), 4);
  EXPECT_EQ(t->ColCount(), 5);
  // The split cell is six single cells, its text in the first.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      // Positions hidden under a merged cell have no cell of their own, so the pointer is asserted
      // before its spans are read. A product of 1 means that both spans are 1.
      ASSERT_TRUE(t->Cell(r, c)) << r << "," << c;
      EXPECT_EQ(t->Cell(r, c)->RowSpan * t->Cell(r, c)->ColSpan, 1) << r << "," << c;
    }
  EXPECT_EQ(CellText(*t, 0, 0), "a");
  // The other cells keep the table's shape: b and c span both new rows, the
  // rows below span the three new columns.
  EXPECT_EQ(t->Cell(0, 3)->RowSpan, 2);
  // Two new columns move "b" from column 1 to 3. In the same way "i" goes from (2,2) to (3,4), one
  // row down and two columns right.
  EXPECT_EQ(CellText(*t, 0, 3), "b");
  EXPECT_EQ(t->Cell(0, 4)->RowSpan, 2);
  EXPECT_EQ(t->Cell(2, 0)->ColSpan, 3);
  EXPECT_EQ(CellText(*t, 2, 0), "d");
  EXPECT_EQ(CellText(*t, 3, 4), "i");
  // The same size again changes nothing.
  Answer("RVASplitCellsDialog", [](QDialog& d) {
    // The dialog starts with the column count used last time. One row by one column then asks for
    // the cell as it is.
    EXPECT_EQ(Child<QLineEdit>(d, "edtCols")->text(), "3");
    Text(d, "edtRows", "1");
    Text(d, "edtCols", "1");
  });
  Run("rvActionTableSplitCells", false);
}

TEST_F(RVDialogs, SortByANumberColumnKeepsTheHeadingRow) {
  // The amounts are chosen so that sorting as text gives another order than sorting as numbers. By
  // number, "9 left" counts as 9, so the names come out a (9), b (10), c (100), with "none" behind
  // the numbers.
  LoadTable(W, {{"Name", "Qty"}, {"b", "10"}, {"a", "9 left"}, {"d", "none"}, {"c", "100"}}, 1, 0);
  // Written straight into the model, so it is no undo step. It is already in the stream that Run
  // takes as its start.
  W.Editor().GetCurrentTable()->HeadingRowCount = 1;
  Answer("RVASortDialog", [](QDialog& d) {
    EXPECT_EQ(Child<QLineEdit>(d, "edtHeadingRows")->text(), "1");
    Index(d, "cmbColumn", 1);
    Index(d, "cmbType", 1);
  });
  Run("rvActionTableSort");
  TRVTableItemInfo* t = W.Editor().GetCurrentTable();
  QStringList names;
  for (int r = 0; r < t->RowCount(); ++r) names << CellText(*t, r, 0);
  EXPECT_EQ(names, QStringList({"Name", "a", "b", "c", "d"}));
  // Text, descending.
  Answer("RVASortDialog", [](QDialog& d) {
    Index(d, "cmbColumn", 0);
    Index(d, "cmbType", 0);
    Index(d, "cmbOrder", 1);
  });
  Run("rvActionTableSort");
  names.clear();
  for (int r = 0; r < t->RowCount(); ++r) names << CellText(*t, r, 0);
  EXPECT_EQ(names, QStringList({"Name", "d", "c", "b", "a"}));
  // Rows joined by a merged cell: refused with a message.
  ASSERT_TRUE(W.Editor().ModifyCurrentTable([](TRVTableItemInfo& tt, int, int) { return tt.MergeCells(2, 1, 1, 2); }));
  Answer("RVASortDialog");
  Run("rvActionTableSort", false);
  EXPECT_EQ(Errors.size(), 1);
}

TEST_F(RVDialogs, SymbolFromAFontAndTheRecentOnes) {
  Load({"x"});
  W.Editor().SetCaret(0, 2);
  Answer("RVASymbolDialog", [](QDialog& d) {
    Text(d, "cmbFont", "DejaVu Sans");
    auto* grid = Child<QTableWidget>(d, "grdSymbols");
    // Searches the grid by the code stored with each cell, not by position, since the place of a
    // character depends on what the font contains. Making the cell current updates the code label
    // checked below.
    for (int r = 0; r < grid->rowCount(); ++r)
      for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->item(r, c) && grid->item(r, c)->data(Qt::UserRole).toUInt() == 0x3A9) grid->setCurrentCell(r, c);
    EXPECT_EQ(Child<QLabel>(d, "lblCode")->text(), "U+03A9");
  });
  Run("rvActionInsertSymbol");
  // The symbol has its own font, so it becomes a separate item and the text before it keeps its
  // style.
  ASSERT_EQ(Root().ItemCount(), 2);
  EXPECT_EQ(Root().GetItemText(1), QString(QChar(0x3A9)));
  EXPECT_EQ(Font(1).FontName, "DejaVu Sans");
  EXPECT_EQ(Font(0).FontName, "Arial");
  // An entry is the font name, a bar and the character, so the same character from two fonts makes
  // two entries.
  EXPECT_EQ(A.RecentSymbols, QStringList({QStringLiteral("DejaVu Sans|") + QChar(0x3A9)}));
  // The next use shows it among the recent ones and starts on it.
  Answer("RVASymbolDialog", [](QDialog& d) {
    EXPECT_EQ(Child<QComboBox>(d, "cmbFont")->currentText(), "DejaVu Sans");
    EXPECT_EQ(Child<QLabel>(d, "lblCode")->text(), "U+03A9");
    // Cancelled after looking, so the recent symbol is shown without being inserted a second time.
    EXPECT_TRUE(d.findChild<QWidget*>("btnRecent0"));
  }, false);
  Run("rvActionInsertSymbol", false);
}

TEST_F(RVDialogs, InsertFileAndPicture) {
  QTemporaryDir dir;
  // The file is closed when the lambda returns, so its bytes are on disk before a command opens
  // the path.
  auto write = [&](const char* aName, const QByteArray& aBytes) {
    const QString path = dir.filePath(QString::fromLatin1(aName));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
    return path;
  };
  QString answer;
  // Stands in for the file dialog and returns whatever answer holds at that moment, so a test sets
  // answer before each Run. The extension asked for is recorded in Seen.
  Panel.OnOpenFile = [&](QWidget*, const QString&, const QString& anExt) {
    Seen << QStringLiteral("open:") + anExt;
    return answer;
  };
  Load({"x"});
  answer = write("notes.md", "# Title\n\nSome *em* text\n");
  Run("rvActionInsertFile");
  EXPECT_TRUE(W.Editor().GetPlainText().contains("Title"));
  // The emphasised word is a run of its own in the result, so it is found by its exact text, and
  // the flag stays false if the run is missing.
  bool italic = false;
  for (int i = 0; i < Root().ItemCount(); ++i)
    if (Root().GetItemText(i) == "em") italic = Font(i).IsItalic();
  EXPECT_TRUE(italic);

  Load({"x"});
  answer = write("letter.rtf", "{\\rtf1\\ansi {\\b bold} plain\\par}");
  Run("rvActionInsertFile");
  bool bold = false;
  for (int i = 0; i < Root().ItemCount(); ++i)
    if (Root().GetItemText(i).contains("bold")) bold = Font(i).IsBold();
  EXPECT_TRUE(bold);

  answer = write("data.xyz", "what");
  // An extension no reader handles gives one message with the file's name and leaves the document
  // alone.
  Run("rvActionInsertFile", false);
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains("data.xyz"));

  // A text file named as a picture is refused by its bytes; a PNG goes in.
  Errors.clear();
  answer = write("fake.png", "this is only text");
  Run("rvActionInsertPictureStandard", false);
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains("not a picture"));
  EXPECT_TRUE(Seen.contains("open:bmp"));
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(Qt::green);
  const QString png = dir.filePath("real.png");
  ASSERT_TRUE(img.save(png));
  // The panel's picture event answers first.
  Panel.OnChoosePicture = [&](TRVAControlPanel&, QString& aName, bool& aHandled) {
    aName = png;
    aHandled = true;
  };
  // Emptied so that the file dialog, if it were asked after all, would give no name and no picture
  // would appear.
  answer.clear();
  Run("rvActionInsertPictureStandard");
  bool picture = false;
  for (int i = 0; i < Root().ItemCount(); ++i) picture = picture || dynamic_cast<TRVGraphicItemInfo*>(Root().GetItem(i));
  EXPECT_TRUE(picture);
}

TEST_F(RVDialogs, ColoursThroughThePanelsColourDialog) {
  Load({"hello world"});
  W.Editor().SetSelectionBounds(0, 1, 0, 6);
  NextColor = kRed;
  Run("rvActionTextColorStandard");
  EXPECT_EQ(Font(0).Color, kRed);
  NextColor = kYellow;
  // Selected again because Run has undone and redone the colour in between, and the text is now
  // two items. Item 0 is "hello", so the same bounds still fit.
  W.Editor().SetSelectionBounds(0, 1, 0, 6);
  Run("rvActionFontHighlightStandard");
  EXPECT_EQ(Font(0).BackColor, kYellow);
  EXPECT_EQ(Font(1).BackColor, clNone);
  // Cancelled: nothing.
  Panel.OnChooseColor = [](QWidget*, quint32&, bool) { return false; };
  Run("rvActionTextColorStandard", false);
}

TEST_F(RVDialogs, HyperlinkThroughTheDefaultDialogAndAConnectedHandler) {
  Load({"see the site"});
  // "see the " has 8 characters, so "site" runs from offset 9 to 13.
  W.Editor().SetSelectionBounds(0, 9, 0, 13);
  Answer("RVAHyperlinkDialog", [](QDialog& d) {
    // The selected text is the link's text, as it stands.
    EXPECT_EQ(Child<QLineEdit>(d, "edtText")->text(), "site");
    EXPECT_TRUE(Child<QLineEdit>(d, "edtText")->isReadOnly());
    Text(d, "edtTarget", "https://example.com/");
  });
  Run("rvActionInsertHyperlink");
  ASSERT_EQ(Root().ItemCount(), 2);
  EXPECT_EQ(Root().GetItemText(1), "site");
  EXPECT_TRUE(Font(1).Jump);
  EXPECT_EQ(Root().GetItemTag(1), "https://example.com/");
  EXPECT_FALSE(Font(0).Jump);
  // One step takes the link back.
  ASSERT_TRUE(W.Editor().Undo());
  EXPECT_FALSE(Font(0).Jump);
  EXPECT_EQ(W.Editor().GetPlainText(), "see the site");
  // Brings the link back, as the connected handler further down needs one to edit.
  ASSERT_TRUE(W.Editor().Redo());

  // A new link (nothing selected) needs a target.
  W.Editor().SetCaret(0, 1);
  Answer("RVAHyperlinkDialog", [](QDialog& d) {
    d.accept();
    EXPECT_FALSE(Refusal(d).isEmpty());
  }, false);
  Run("rvActionInsertHyperlink", false);

  // A connected handler instead of the dialog: it sees the link at the caret
  // and changes its target; then it clears it, which leaves plain text.
  bool sawNew = true;
  QString sawTarget;
  // While this is set, the command calls it instead of opening its dialog. The strings are passed
  // in with the current values and read back afterwards, and returning true stands for OK.
  A.OnHyperlinkForm = [&](bool anInsertNew, QString& aText, QString& aTarget, QString& aStyle) {
    sawNew = anInsertNew;
    sawTarget = aTarget;
    aTarget = QStringLiteral("topic://other");
    aStyle = QStringLiteral("Hyperlink");
    EXPECT_EQ(aText, "site");
    return true;
  };
  // The template has to be in the sheet before the command looks it up by name. The Id is kept,
  // since that is what the text style is compared with.
  const int hyperlinkTemplate =
      RVAddStandardStyleTemplate(W.Editor().Style().StyleTemplates, QStringLiteral("Hyperlink")).Id;
  W.Editor().SetCaret(1, 2);
  Run("rvActionInsertHyperlink");
  EXPECT_FALSE(sawNew);
  EXPECT_EQ(sawTarget, "https://example.com/");
  EXPECT_EQ(A.StyleTemplateName, "Hyperlink");
  // Found by text instead of by index, because the command may have changed how the text is split
  // into items.
  int link = -1;
  for (int i = 0; i < Root().ItemCount(); ++i)
    if (Root().GetItemText(i) == "site") link = i;
  ASSERT_GE(link, 0);
  EXPECT_EQ(Root().GetItemTag(link), "topic://other");
  EXPECT_EQ(Font(link).StyleTemplateId, hyperlinkTemplate) << "the style the form chose";
  EXPECT_TRUE(Font(link).Jump);
  A.OnHyperlinkForm = [](bool, QString&, QString& aTarget, QString&) {
    aTarget.clear();
    return true;
  };
  W.Editor().SetCaret(link, 2);
  Run("rvActionInsertHyperlink");
  for (int i = 0; i < Root().ItemCount(); ++i) EXPECT_FALSE(Font(i).Jump);
  EXPECT_EQ(W.Editor().GetPlainText().trimmed(), "see the site");
  // The two are the dialogs answered before the handler was connected.
  EXPECT_TRUE(Seen.size() == 2) << "no dialog while a handler is connected";

  // Selected words: the form is told it edits existing text and sees it;
  // whatever text it answers, the words stay and become the link, each run
  // keeping its own formatting.
  Load({"plain bold tail"});
  // A copy, so that adding bold does not alter the style that the rest of the text uses.
  TFontInfo bold = Font(0);
  bold.Style |= fsBold;
  const int boldNo = W.Editor().Style().TextStyles.FindOrAdd(bold);
  W.Editor().SetSelectionBounds(0, 7, 0, 11);
  W.Editor().ApplyTextStyle(boldNo);
  // From the start of "plain " in item 0 to the end of "bold" in item 1, so the link has to cover
  // two runs with different styles.
  W.Editor().SetSelectionBounds(0, 1, 1, 5);
  A.OnHyperlinkForm = [&](bool anInsertNew, QString& aText, QString& aTarget, QString&) {
    sawNew = anInsertNew;
    EXPECT_EQ(aText, "plain bold");
    EXPECT_TRUE(aTarget.isEmpty());
    aText = QStringLiteral("https://example.org/");
    aTarget = QStringLiteral("https://example.org/");
    return true;
  };
  Run("rvActionInsertHyperlink");
  EXPECT_FALSE(sawNew);
  EXPECT_EQ(W.Editor().GetPlainText(), "plain bold tail");
  QStringList linked;
  for (int i = 0; i < Root().ItemCount(); ++i)
    if (Font(i).Jump) {
      linked << Root().GetItemText(i);
      EXPECT_EQ(Root().GetItemTag(i), "https://example.org/");
    }
  EXPECT_EQ(linked, (QStringList{"plain ", "bold"}));
  EXPECT_TRUE(Font(1).IsBold()) << "the bold run stays bold";
  // Nothing selected: a new link, and the form starts from an empty text.
  W.Editor().SetCaret(Root().ItemCount() - 1, Root().GetItemText(Root().ItemCount() - 1).size() + 1);
  A.OnHyperlinkForm = [&](bool anInsertNew, QString& aText, QString& aTarget, QString&) {
    sawNew = anInsertNew;
    EXPECT_TRUE(aText.isEmpty());
    aText = QStringLiteral(" more");
    aTarget = QStringLiteral("https://example.net/");
    return true;
  };
  Run("rvActionInsertHyperlink");
  EXPECT_TRUE(sawNew);
  EXPECT_EQ(W.Editor().GetPlainText(), "plain bold tail more");

  // A selected picture nobody takes the target for stays as it is.
  Load({"x"});
  W.Editor().SetCaret(0, 2);
  auto picture = std::make_unique<TRVGraphicItemInfo>();
  ASSERT_TRUE(W.Editor().InsertItem(QString(), std::move(picture)));
  // An item that is not text has two offsets, 0 before it and 1 after it, so this selects the
  // picture alone.
  W.Editor().SetSelectionBounds(1, 0, 1, 1);
  A.OnHyperlinkForm = [](bool, QString&, QString& aTarget, QString&) {
    aTarget = QStringLiteral("https://example.com/");
    return true;
  };
  Run("rvActionInsertHyperlink", false);
  EXPECT_EQ(Errors.size(), 1);
}

TEST_F(RVDialogs, NoteEditedInItsOwnEditor) {
  Load({"body"});
  W.Editor().SetCaret(0, 5);
  RVAExecute(*RVAFindHandler("rvActionInsertFootnote"), W);
  // The caret is right behind the new note, which is what makes the command available. At the
  // start of the text, further down, it is off.
  ASSERT_TRUE(A.Find("rvActionEditNote")->Enabled(W));
  Answer("RVANoteDialog", [](QDialog& d) {
    // The dialog holds a second edit widget with its own document and undo. Its content reaches
    // the note when the dialog is accepted.
    auto* edit = Child<TRVEditWidget>(d, "edtNote");
    edit->Editor().InsertText(QStringLiteral("the note's text"));
  });
  Run("rvActionEditNote");
  TRVNoteItemInfo* note = nullptr;
  for (int i = 0; i < Root().ItemCount() && !note; ++i) note = dynamic_cast<TRVNoteItemInfo*>(Root().GetItem(i));
  ASSERT_TRUE(note);
  QString text;
  // Text runs alone are collected, so a reference to the note's number, which has a negative
  // style, stays out of the comparison.
  for (int i = 0; i < note->Document().ItemCount(); ++i)
    if (note->Document().GetItemStyle(i) >= 0) text += note->Document().GetItemText(i);
  EXPECT_EQ(text, "the note's text");
  // Cancel keeps the note; without a note at the caret the command is off.
  Answer("RVANoteDialog", [](QDialog& d) { Child<TRVEditWidget>(d, "edtNote")->Editor().InsertText("more"); }, false);
  Run("rvActionEditNote", false);
  W.Editor().SetCaret(0, 1);
  EXPECT_FALSE(A.Find("rvActionEditNote")->Enabled(W));
}

TEST_F(RVDialogs, PasteSpecialOfHtmlAndText) {
  for (const int choice : {0, 1}) {
    SCOPED_TRACE(choice);
    // The clipboard takes ownership of the data, so each round makes a new object. The two formats
    // carry different words, which shows which of them was pasted.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>loud</b>"));
    data->setText(QStringLiteral("quiet"));
    QApplication::clipboard()->setMimeData(data);
    Load({"x"});
    W.Editor().SetCaret(0, 2);
    Answer("RVAPasteSpecialDialog", [choice](QDialog& d) {
      auto* list = Child<QListWidget>(d, "lstFormats");
      ASSERT_EQ(list->count(), 2);
      EXPECT_EQ(list->item(0)->text(), "HTML");
      EXPECT_EQ(list->item(1)->text(), "Unformatted text");
      list->setCurrentRow(choice);
    });
    // PasteSpecial is called directly on the actions object, not through a named command, so the
    // undo check that Run normally does is written out here.
    const QByteArray before = xqvtest::RVItems(W);
    ASSERT_TRUE(A.PasteSpecial(W));
    const QString plain = W.Editor().GetPlainText();
    EXPECT_TRUE(plain.contains(choice == 0 ? "loud" : "quiet")) << plain.toStdString();
    bool bold = false;
    // The style is tested first, as Font must not be asked about an item that is not text.
    for (int i = 0; i < Root().ItemCount(); ++i) bold = bold || (Root().GetItemStyle(i) >= 0 && Font(i).IsBold());
    EXPECT_EQ(bold, choice == 0);
    ASSERT_TRUE(W.Undo());
    EXPECT_EQ(xqvtest::RVItems(W), before);
  }
  QApplication::clipboard()->clear();
  // With an empty clipboard no dialog is queued: the call has to fail before opening one and give
  // a single message.
  EXPECT_FALSE(A.PasteSpecial(W));
  EXPECT_EQ(Errors.size(), 1);
}

TEST_F(RVDialogs, StyleTemplatesDialog) {
  TRVStyleTemplateCollection& sheet = W.Editor().Style().StyleTemplates;
  sheet.Clear();
  const int normalId = RVAddStandardStyleTemplate(sheet, QStringLiteral("Normal")).Id;
  RVAddStandardStyleTemplate(sheet, QStringLiteral("heading 1"));
  Load({"text"});
  const TRVStyleTemplateCollection start = sheet;
  // Compares the sheets in order by name, parent, valid text properties and text style. A test
  // that touches other fields, such as the kind or the next style, has to check those itself.
  auto same = [](const TRVStyleTemplateCollection& x, const TRVStyleTemplateCollection& y) {
    if (x.Count() != y.Count()) return false;
    for (int i = 0; i < x.Count(); ++i)
      if (x[i].Name != y[i].Name || x[i].ParentId != y[i].ParentId ||
          x[i].ValidTextProperties != y[i].ValidTextProperties || !x[i].TextStyle.IsEqual(y[i].TextStyle))
        return false;
    return true;
  };

  // Added with a parent, a property set and a font; OK.
  auto edits = [this](QDialog& d) {
    Click(d, "btnAdd");
    Text(d, "edtName", "Note box");
    auto* parent = Child<QComboBox>(d, "cmbParent");
    parent->setCurrentIndex(parent->findText("Normal"));
    Index(d, "cmbKind", 2);
    auto* next = Child<QComboBox>(d, "cmbNext");
    next->setCurrentIndex(next->findText("heading 1"));
    Check(d, "chkQuickAccess", false);
    // Queued while the outer dialog is already open, and before the click that opens the font
    // dialog from it.
    Answer("RVAFontDialog", [](QDialog& f) { Text(f, "cmbSize", "14"); });
    Click(d, "btnFont");
    auto* props = Child<QListWidget>(d, "lstTextProperties");
    for (int i = 0; i < props->count(); ++i) {
      // The font dialog changed the size, so that property is already ticked when it returns. Bold
      // is ticked by hand, which is why both appear in the valid set below.
      if (props->item(i)->text() == "Size") EXPECT_EQ(props->item(i)->checkState(), Qt::Checked);
      if (props->item(i)->text() == "Bold") props->item(i)->setCheckState(Qt::Checked);
    }
  };
  Answer("RVAStyleTemplatesDialog", edits);
  ASSERT_TRUE(RVAExecute(*A.Find("rvActionStyleTemplates"), W));
  const int i = sheet.FindByName("Note box");
  ASSERT_GE(i, 0);
  EXPECT_EQ(sheet[i].ParentId, normalId);
  EXPECT_EQ(sheet[i].Kind, TRVStyleTemplateKind::rvstkText);
  EXPECT_EQ(sheet[i].NextId, sheet[sheet.FindByName("heading 1")].Id);
  EXPECT_FALSE(sheet[i].QuickAccess);
  EXPECT_EQ(sheet[i].TextStyle.SizeDouble, 28);
  EXPECT_EQ(sheet[i].ValidTextProperties, RVProp(rvfiSize) | RVProp(rvfiBold));
  EXPECT_EQ(sheet.Count(), start.Count() + 1);

  // Cancel after the same edits: nothing changes.
  const TRVStyleTemplateCollection afterOk = sheet;
  // The same steps as before, up to the nested font dialog, but with Cancel at the end. The dialog
  // must work on a copy, or the added template would stay in the sheet.
  Answer("RVAStyleTemplatesDialog", edits, false);
  RVAExecute(*A.Find("rvActionStyleTemplates"), W);
  EXPECT_TRUE(same(sheet, afterOk));

  // A duplicate name is refused.
  Answer("RVAStyleTemplatesDialog", [](QDialog& d) {
    Child<QListWidget>(d, "lstTemplates")->setCurrentRow(1);
    // Differs from the existing "Note box" in letter case alone, so this also shows that names are
    // compared without regard to case.
    Text(d, "edtName", "note BOX");
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(Refusal(d).contains("note box", Qt::CaseInsensitive));
  }, false);
  RVAExecute(*A.Find("rvActionStyleTemplates"), W);
  EXPECT_TRUE(same(sheet, afterOk));

  // On a temporary editor with a copy of the templates, as "Update styles"
  // runs it: only that editor's sheet changes.
  TRVEditWidget temp;
  // Assigns a copy, so deleting a template in the temporary editor can be told from deleting it in
  // the main one: the first sheet loses one entry and the second still equals afterOk.
  temp.Editor().Style().StyleTemplates = sheet;
  Answer("RVAStyleTemplatesDialog", [](QDialog& d) {
    Child<QListWidget>(d, "lstTemplates")->setCurrentRow(1);
    Click(d, "btnDelete");
  });
  ASSERT_TRUE(A.EditStyleTemplates(temp.RichViewEdit()));
  EXPECT_EQ(temp.Editor().Style().StyleTemplates.Count(), afterOk.Count() - 1);
  EXPECT_TRUE(same(sheet, afterOk));
}

}  // namespace
