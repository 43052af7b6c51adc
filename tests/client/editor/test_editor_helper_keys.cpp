// The keys of a set-up edit control (headless): Tab and Shift+Tab indentation
// and list levels, the style shortcuts with promote and demote, Ctrl+K and
// Ctrl+Space, and the colour conversions.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.StyleTemplates.h"
#include "XqvClientServices.h"
#include "generation/XqvFakeOptions.h"
#include "u_Cli_Func_EditorHelper.h"

namespace {

// The default shortcuts of the style commands.
class TShortcutOptions : public TXqvFakeOptions {
 public:
  // The modifiers must be equal, not merely contained: Ctrl+Shift+1 is not StyleHeading1. An id
  // outside the table matches no key. aKey is 16 bits wide, too narrow for Qt's arrow key values,
  // so the arrows pressed in the tests arrive here under other codes.
  bool IsShortCutFor(const QString& anId, quint16 aKey, TXqvShiftState aShift) override {
    static const QHash<QString, QPair<quint16, quint8>> keys = {
        {"StyleNormal", {'N', xssCtrl | xssShift}},      {"StyleHeading1", {'1', xssCtrl | xssAlt}},
        {"StyleHeading2", {'2', xssCtrl | xssAlt}},      {"StyleHeading3", {'3', xssCtrl | xssAlt}},
        {"StylePromotePara", {0x25, xssShift | xssAlt}}, {"StyleDemotePara", {0x27, xssShift | xssAlt}},
    };
    const auto it = keys.constFind(anId);
    return it != keys.constEnd() && it->first == aKey && it->second == aShift;
  }
};

class EditorKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    Bus = xqvtest::RegisterClientServices();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliOptionsSettings>(std::make_shared<TShortcutOptions>());
    Helper = std::make_unique<TXqvEditorHelper>();
    // OnKeyPress hands over only a character, so the helper asks this hook for the modifiers;
    // Press() sets the answer.
    Helper->QueryKeyboardModifiers = [this] { return Modifiers; };
    Helper->SetupEditorProperties(&Edit);
    TRVStyle& st = Edit.Style();
    for (const char* name : {"Normal", "heading 1", "heading 2", "heading 3", "heading 9"})
      RVAddStandardStyleTemplate(st.StyleTemplates, QLatin1String(name));
    // A list of three levels.
    TRVListInfo list;
    // Valid levels are therefore 0 to 2, the bounds the list test runs into.
    list.Levels = {TRVListLevel(), TRVListLevel(), TRVListLevel()};
    ListNo = st.ListStyles.Add(list);
  }
  // A document of one paragraph with aText, indents F and L; the caret at
  // anOffs (1 = the start).
  void Paragraph(const QString& aText, int aFirst, int aLeft, int anOffs) {
    // Each call rebuilds the document in the same control, so the cases of a table do not see each
    // other's text. The paragraph styles are not reset: equal indents find their earlier entry
    // again.
    TRVStyle& st = Edit.Style();
    TParaInfo p;
    p.FirstIndent = aFirst;
    p.LeftIndent = aLeft;
    const int para = st.ParaStyles.FindOrAdd(p);
    Edit.Editor().Clear();
    Edit.RVData().Clear();
    Edit.RVData().AddNL(aText, 0, para);
    Edit.Format();
    Edit.Editor().SetCaret(0, anOffs);
  }
  // Goes from the caret's item to its paragraph style number and then to the style. Call it again
  // after a key press, since the paragraph may then use another style entry.
  const TParaInfo& Para() { return Edit.Style().ParaStyles[Edit.RVData().GetItemPara(Edit.Editor().CaretItemNo())]; }
  // The key press as the control gets it; true when the helper consumed it.
  bool Press(QChar aKey, Qt::KeyboardModifiers aModifiers = {}) {
    // Must be set before OnKeyPress runs, because the helper reads it from inside the handler.
    Modifiers = aModifiers;
    QChar key = aKey;
    Edit.OnKeyPress(Edit, key);
    // The handler gets the key by reference and clears it to consume the press, so a null
    // character means handled.
    return key.isNull();
  }
  // Here the modifiers travel as an argument, so the Modifiers member is left alone. A consumed
  // key comes back as 0.
  bool Down(int aKey, Qt::KeyboardModifiers aModifiers) {
    int key = aKey;
    Edit.OnKeyDown(Edit, key, aModifiers);
    return key == 0;
  }
  // Empty when the paragraph's template id finds no template, which is what an expected "" in the
  // style table means.
  QString TemplateAtCaret() {
    const int id = Para().StyleTemplateId;
    const TRVStyleTemplate* t = Edit.Style().StyleTemplates.FindItemById(id);
    return t ? t->Name : QString();
  }
  std::shared_ptr<IXqvCliServiceEvents> Bus;
  Qt::KeyboardModifiers Modifiers;
  std::unique_ptr<TXqvEditorHelper> Helper;
  // Declared after Helper and so destroyed before it: the control carries handlers that the helper
  // set up.
  TRichViewEdit Edit;
  int ListNo = -1;
};

// At the start of a non-empty paragraph, Tab first sets a first-line indent of 48, then raises the
// left indent by 48 up to 480. From 450 the sum would be 498, so it stops at 480; at 480 the key
// is not consumed. Shift+Tab goes back in the opposite order, first-line indent first, and never
// below zero: a left indent of 30 ends at 0, not -18.
TEST_F(EditorKeys, TabAndShiftTabIndent) {
  struct Case {
    const char* What;
    const char* Text;
    int First, Left, Offs;
    bool Shift;
    bool Handled;
    int NewFirst, NewLeft;
  };
  const Case cases[] = {
      {"Tab without first-line indent", "abc", 0, 0, 1, false, true, 48, 0},
      {"second Tab raises the left indent", "abc", 48, 0, 1, false, true, 48, 48},
      {"Tab at the limit inserts a tab", "abc", 48, 480, 1, false, false, 48, 480},
      {"Tab near the limit stops at it", "abc", 48, 450, 1, false, true, 48, 480},
      {"Shift+Tab removes the first-line indent", "abc", 48, 96, 1, true, true, 0, 96},
      {"Shift+Tab lowers the left indent", "abc", 0, 96, 1, true, true, 0, 48},
      {"Shift+Tab with a hanging indent", "abc", -20, 30, 1, true, true, 0, 0},
      {"Shift+Tab at zero changes nothing", "abc", 0, 0, 1, true, false, 0, 0},
      {"Tab in the middle of a paragraph", "abc", 0, 0, 2, false, false, 0, 0},
      {"Tab in an empty paragraph", "", 0, 0, 1, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    Paragraph(QLatin1String(c.Text), c.First, c.Left, c.Offs);
    EXPECT_EQ(Press(QLatin1Char('\t'), c.Shift ? Qt::ShiftModifier : Qt::NoModifier), c.Handled) << c.What;
    EXPECT_EQ(Para().FirstIndent, c.NewFirst) << c.What;
    EXPECT_EQ(Para().LeftIndent, c.NewLeft) << c.What;
    if (c.Handled) {
      // One undoable step, and the control's own conversion handler back.
      EXPECT_TRUE(Edit.Editor().CanUndo()) << c.What;
      EXPECT_TRUE(bool(Edit.OnParaStyleConversion())) << c.What;
    }
  }
  // With a selection the tab is the component's.
  Paragraph(QStringLiteral("abc"), 0, 0, 1);
  // Offsets 1 to 3 cover "ab". The same paragraph and key without a selection are the first case
  // above, where the key is consumed.
  Edit.Editor().SetSelectionBounds(0, 1, 0, 3);
  EXPECT_FALSE(Press(QLatin1Char('\t')));
  EXPECT_EQ(Para().FirstIndent, 0);
}

TEST_F(EditorKeys, TabAfterAListMarkerChangesTheLevel) {
  Paragraph(QStringLiteral("item"), 0, 0, 1);
  Edit.Editor().ApplyListStyle(ListNo, 0, 1, false);
  Edit.Format();
  // Gives -1 when no marker exists, so the assertion below also catches a list that was not
  // applied.
  auto level = [this] {
    for (int i = 0; i < Edit.RVData().ItemCount(); ++i)
      if (Edit.RVData().GetItemStyle(i) == rvsListMarker)
        return static_cast<TRVMarkerItemInfo*>(Edit.RVData().GetItem(i))->Level;
    return -1;
  };
  // The marker is an item of its own, so the paragraph's text starts at offset 1 of the next item.
  // The caret is put there before each press, wherever the last one left it.
  auto caretAfterMarker = [this] {
    for (int i = 0; i < Edit.RVData().ItemCount(); ++i)
      if (Edit.RVData().GetItemStyle(i) == rvsListMarker) Edit.Editor().SetCaret(i + 1, 1);
  };
  ASSERT_EQ(level(), 0);
  // The level climbs 0, 1, 2; the third Tab finds no deeper level and is not consumed. Shift+Tab
  // then goes down to 0, and one more is refused in the same way.
  const struct {
    bool Shift, Handled;
    int Level;
  } steps[] = {{false, true, 1}, {false, true, 2}, {false, false, 2}, {true, true, 1}, {true, true, 0}, {true, false, 0}};
  for (const auto& s : steps) {
    caretAfterMarker();
    EXPECT_EQ(Press(QLatin1Char('\t'), s.Shift ? Qt::ShiftModifier : Qt::NoModifier), s.Handled) << s.Level;
    EXPECT_EQ(level(), s.Level);
  }
}

TEST_F(EditorKeys, StyleShortcutsPromoteAndDemote) {
  // A null template name leaves the paragraph without any template, which differs from "Normal" in
  // the cases below.
  auto apply = [this](const char* aTemplate) {
    Paragraph(QStringLiteral("text"), 0, 0, 2);
    if (aTemplate) {
      Edit.Editor().ApplyStyleTemplate(Edit.Style().StyleTemplates.FindByName(QLatin1String(aTemplate)), true);
      Edit.Editor().SetCaret(0, 2);
    }
  };
  struct Case {
    const char* From;
    int Key;
    Qt::KeyboardModifiers Mods;
    const char* To;
  };
  const Qt::KeyboardModifiers sa = Qt::ShiftModifier | Qt::AltModifier;
  // The results fit a "Normal" paragraph counting as level 1: demoting gives 1 + 1 = 2, promoting
  // stays at 1.
  const Case cases[] = {
      {"Normal", Qt::Key_Right, sa, "heading 2"},       // a body paragraph demoted
      {"Normal", Qt::Key_Left, sa, "heading 1"},        // and promoted
      {nullptr, Qt::Key_Right, sa, ""},                 // no template: nothing to count from
      {"heading 1", Qt::Key_Left, sa, "heading 1"},     // heading 1 promoted stays
      {"heading 2", Qt::Key_Right, sa, "heading 3"},
      {"heading 9", Qt::Key_Right, sa, "heading 2"},    // demoting heading 9 wraps to 2
      {"heading 3", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, "Normal"},
      {nullptr, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, "heading 1"},
  };
  for (const Case& c : cases) {
    apply(c.From);
    // The key is consumed even when the style does not change, as with heading 1 promoted or a
    // paragraph without a template.
    EXPECT_TRUE(Down(c.Key, c.Mods)) << c.To;
    EXPECT_EQ(TemplateAtCaret(), QLatin1String(c.To)) << (c.From ? c.From : "body");
  }
  // Other keys go on to the control.
  apply(nullptr);
  // Shift without Alt misses the exact modifier comparison in TShortcutOptions.
  EXPECT_FALSE(Down(Qt::Key_Right, Qt::ShiftModifier));
}

TEST_F(EditorKeys, KeysRaiseTheirEventsWithTheHost) {
  // Declared before the subscriptions, whose lambdas refer to these lists, so the lists are
  // destroyed after them.
  QList<QPair<QObject*, QString>> keywords, completions;
  QList<QObject*> popups;
  TXqvEventSubscription a(Bus->OnAddWordToKeywords(), [&](QObject* o, QString w) { keywords << qMakePair(o, w); });
  TXqvEventSubscription b(Bus->OnAutoCompletionNeeded(), [&](QObject* o, QString w) { completions << qMakePair(o, w); });
  TXqvEventSubscription c(Bus->OnPopupNeededForRVEditor(), [&](QObject* o) { popups << o; });
  // Offset 16 lies just after the hyphen. The whole "re-set" is expected, so a hyphen does not end
  // the word while blanks do.
  Paragraph(QStringLiteral("install the re-set (tool)"), 0, 0, 16);  // inside "re-set"
  EXPECT_FALSE(Down(Qt::Key_K, Qt::ControlModifier));  // not consumed
  QObject host;
  // Set only after Ctrl+K, so the keyword event carries the control itself and the later events
  // carry the host.
  Edit.Host = &host;
  EXPECT_TRUE(Press(QLatin1Char(' '), Qt::ControlModifier));
  EXPECT_FALSE(Down(Qt::Key_Menu, Qt::NoModifier));
  EXPECT_FALSE(Press(QLatin1Char(' ')));  // a plain blank is typed
  // Stops the test before an empty list is indexed. The matching check on completions also shows
  // that the plain blank raised no event.
  ASSERT_EQ(keywords.size(), 1);
  EXPECT_EQ(keywords[0].first, &Edit);  // headless: the control itself
  EXPECT_EQ(keywords[0].second, QStringLiteral("re-set"));
  ASSERT_EQ(completions.size(), 1);
  EXPECT_EQ(completions[0], qMakePair(static_cast<QObject*>(&host), QStringLiteral("re-set")));
  EXPECT_EQ(popups, QList<QObject*>{&host});
  // The host is local to this test while Edit belongs to the fixture and outlives it, so the
  // pointer must not stay behind.
  Edit.Host = nullptr;
}

// The current colours of the active window (else of the general module).
class TColors : public IXqvFormHandlesTextAndParagraphColors {
 public:
  TColor Para = 0x00FFEE, High = 0x112233, Text = clNone;
  TColor GetCurrentParaColor() override { return Para; }
  TColor GetCurrentHighlightColor() override { return High; }
  TColor GetCurrentTextColor() override { return Text; }
  void SetCurrentParaColor(TColor v) override { Para = v; }
  void SetCurrentHighlightColor(TColor v) override { High = v; }
  void SetCurrentTextColor(TColor v) override { Text = v; }
};

TEST_F(EditorKeys, ColourConversionsUseTheCurrentColours) {
  // The two objects differ only in Text, so the text colour is what tells which source was asked.
  TColors module, form;
  form.Text = 0x0000FF;
  bool active = false;
  XqvCurrentColorSources().GeneralModule = [&] { return &module; };
  // While this gives null, the colours come from GeneralModule; setting active switches to the
  // form without installing the sources again.
  XqvCurrentColorSources().ActiveForm = [&]() -> IXqvFormHandlesTextAndParagraphColors* { return active ? &form : nullptr; };
  Paragraph(QStringLiteral("abc"), 0, 0, 1);
  TRVStyle& st = Edit.Style();
  Edit.Editor().SelectAll();
  Edit.Editor().ApplyStyleConversion(TXqvEditorHelper::kConvertTextColor);  // "none" is the window-text colour
  EXPECT_EQ(st.TextStyles[Edit.RVData().GetItemStyle(0)].Color, TColor(clWindowText));
  const int countAfterFirst = st.TextStyles.Count();
  active = true;
  Edit.Editor().ApplyStyleConversion(TXqvEditorHelper::kConvertTextColor);
  EXPECT_EQ(st.TextStyles[Edit.RVData().GetItemStyle(0)].Color, 0x0000FFu);
  EXPECT_FALSE(st.TextStyles[Edit.RVData().GetItemStyle(0)].Standard);
  Edit.Editor().ApplyStyleConversion(TXqvEditorHelper::kConvertTextBackColor);
  EXPECT_EQ(st.TextStyles[Edit.RVData().GetItemStyle(0)].BackColor, 0x112233u);
  Edit.Editor().ApplyParaStyleConversion(TXqvEditorHelper::kConvertParaBackColor);
  EXPECT_EQ(Para().Background.Color, 0x00FFEEu);
  // Equal styles are reused; another code changes nothing.
  const int count = st.TextStyles.Count();
  // This colour is already applied, so the conversion yields a style equal to an existing one and
  // the table does not grow.
  Edit.Editor().ApplyStyleConversion(TXqvEditorHelper::kConvertTextBackColor);
  Edit.Editor().ApplyStyleConversion(5);
  EXPECT_EQ(st.TextStyles.Count(), count);
  EXPECT_GE(count, countAfterFirst);
  // The sources are shared beyond this test and their lambdas refer to its locals, so they are
  // emptied before those go out of scope.
  XqvCurrentColorSources() = {};
}

}  // namespace
