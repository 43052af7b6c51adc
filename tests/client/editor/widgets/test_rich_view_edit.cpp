// The program's edit control offscreen: its own keys and those of the
// set-up's handlers, paste with OnAfterPaste, RTF on the clipboard, live
// spelling with Hunspell's English dictionary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.RVItem.Base.h"
#include "Xqv.RichText.Style.h"
#include "XqvClientServices.h"
#include "EditWidgetTestSupport.h"
#include "XqvRichViewEdit.h"
#include "XqvSpellingTestSupport.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"

namespace {

QString PlainText(TRVEditWidget& anEdit) { return anEdit.RichViewEdit().RVData().GetPlainText(0, true); }

using rvwidgettest::Load;

class RichViewEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    Bus = xqvtest::RegisterClientServices();
    Helper = std::make_unique<TXqvEditorHelper>();
    // The widget stands for its control in the set-up.
    Helper->SetupEditorProperties(&E);
    E.resize(480, 320);
    E.show();
    E.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&E));
    Load(E, {QString()});
  }
  std::shared_ptr<IXqvCliServiceEvents> Bus;
  std::unique_ptr<TXqvEditorHelper> Helper;
  TXqvRichViewEdit E;
};

TEST_F(RichViewEdit, OwnKeysAndTheSetUpHandlers) {
  QList<QPair<QObject*, QString>> completions;
  QList<QObject*> popups;
  const auto c = Bus->OnAutoCompletionNeeded().Add(
      [&](QObject* anEditor, QString aWord) { completions.append({anEditor, aWord}); });
  const auto p = Bus->OnPopupNeededForRVEditor().Add([&](QObject* anEditor) { popups.append(anEditor); });
  QTest::keyClicks(&E, QStringLiteral("word"));
  // Ctrl+Shift+Space: a no-break space and no completion.
  QTest::keyClick(&E, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(PlainText(E), QStringLiteral("word\u00A0"));
  EXPECT_TRUE(completions.isEmpty());
  // Ctrl+Space: the completion event with the widget and the word; nothing
  // is inserted.
  QTest::keyClick(&E, Qt::Key_Left);
  QTest::keyClick(&E, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(PlainText(E), QStringLiteral("word\u00A0"));
  ASSERT_EQ(completions.size(), 1);
  EXPECT_EQ(completions[0].first, static_cast<QObject*>(&E));
  EXPECT_EQ(completions[0].second, QStringLiteral("word\u00A0"));
  // Tab at the paragraph's start indents it (the set-up's handler).
  QTest::keyClick(&E, Qt::Key_Home);
  QTest::keyClick(&E, Qt::Key_Tab);
  const TCustomRVData& d = E.RichViewEdit().RVData();
  EXPECT_EQ(E.RichViewEdit().Style().ParaStyles[d.GetItemPara(0)].FirstIndent, 48);
  EXPECT_EQ(PlainText(E), QStringLiteral("word\u00A0"));
  // The context-menu key asks for the menu with the widget.
  QTest::keyClick(&E, Qt::Key_Menu);
  ASSERT_EQ(popups.size(), 1);
  EXPECT_EQ(popups[0], static_cast<QObject*>(&E));
  Bus->OnAutoCompletionNeeded().Remove(c);
  Bus->OnPopupNeededForRVEditor().Remove(p);
  // The editor API takes the widget for its control.
  EXPECT_EQ(TXqvEditor::RichViewOf(&E), &E.HostedControl());
}

TEST_F(RichViewEdit, AfterPasteOnceWithTheContentIn) {
  QStringList seen;
  E.OnAfterPaste = [&](QObject* aSender) {
    EXPECT_EQ(aSender, static_cast<QObject*>(&E));
    seen << PlainText(E);
  };
  struct TCase {
    const char* Name;
    std::function<void(QMimeData&)> Fill;
    QString Expected;
  };
  TXqvRichViewEdit source;
  Load(source, {QStringLiteral("native text")});
  source.SelectAll();
  std::unique_ptr<QMimeData> native(source.CreateSelectionMimeData());
  const TCase cases[] = {
      {"HTML", [](QMimeData& m) { m.setHtml(QStringLiteral("<p>from <i>HTML</i></p>")); }, QStringLiteral("from HTML")},
      {"RTF", [](QMimeData& m) { m.setData(QStringLiteral("text/rtf"), "{\\rtf1\\ansi from RTF\\par}"); },
       QStringLiteral("from RTF")},
      {"native stream",
       [&](QMimeData& m) {
         const QString type = QString::fromLatin1(kRVNativeMimeType);
         m.setData(type, native->data(type));
       },
       QStringLiteral("native text")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    E.Editor().Clear();
    E.Format();
    seen.clear();
    QMimeData m;
    c.Fill(m);
    EXPECT_TRUE(E.Paste(&m));
    EXPECT_EQ(seen, QStringList{c.Expected});
  }
}

TEST_F(RichViewEdit, CopyOffersRtfThatReadsBack) {
  TRVStyle& st = E.RichViewEdit().Style();
  TFontInfo bold;
  bold.Style = fsBold;
  const int b = st.TextStyles.Add(bold);
  Load(E, {QStringLiteral("plain ")});
  E.RichViewEdit().RVData().AddNL(QStringLiteral("bold"), b, -1);
  E.Format();
  E.SelectAll();
  E.Copy();
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(m && m->hasFormat(QStringLiteral("text/rtf")));
  EXPECT_TRUE(m->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
  // Only the RTF pasted into another control gives the same text and bold.
  QMimeData rtf;
  rtf.setData(QStringLiteral("text/rtf"), m->data(QStringLiteral("text/rtf")));
  TXqvRichViewEdit other;
  Load(other, {QString()});
  ASSERT_TRUE(other.Paste(&rtf));
  EXPECT_EQ(PlainText(other), QStringLiteral("plain bold"));
  const TCustomRVData& d = other.RichViewEdit().RVData();
  EXPECT_TRUE(other.RichViewEdit().Style().TextStyles[d.GetItemStyle(d.ItemCount() - 1)].Style & fsBold);
}

TEST_F(RichViewEdit, LiveSpellingWithHunspell) {
  if (!xqvtest::HaveDictionary(QStringLiteral("en_US"))) GTEST_SKIP() << "hunspell-en-us is not installed";
  TXqvSpellChecker checker;
  auto& dic = checker.AddDictionary<TXqvHunspellDictionary>();
  dic.SetDictionaryPath(xqvtest::HunspellFolder() + QStringLiteral("en_US.dic"));
  dic.SetGrammarPath(xqvtest::HunspellFolder() + QStringLiteral("en_US.aff"));
  dic.SetLanguage(1033);
  dic.Activate();
  ASSERT_EQ(checker.ActiveDictionaryCount(), 1);
  E.SetSpellChecker(&checker);
  Load(E, {QStringLiteral("We recieve what we receive.")});
  E.StartLiveSpelling();
  const TCustomRVData& d = E.RichViewEdit().RVData();
  ASSERT_TRUE(E.Misspellings(*d.GetItem(0)));
  EXPECT_EQ(*E.Misspellings(*d.GetItem(0)), (std::vector<TRVTextRange>{{3, 7}}));
  // A control with Tag -1 is never checked.
  TXqvRichViewEdit other;
  other.SetSpellChecker(&checker);
  other.RichViewEdit().Tag = -1;
  Load(other, {QStringLiteral("We recieve what we receive.")});
  other.StartLiveSpelling();
  QTest::keyClicks(&other, QStringLiteral("recieve "));
  EXPECT_EQ(other.CheckedWordCount(), 0);
  EXPECT_FALSE(other.Misspellings(*other.RichViewEdit().RVData().GetItem(0)));
  // The process hook gives controls without their own checker one.
  TXqvRichViewEdit::DefaultSpellCheckerHook() = [&] { return &checker; };
  TXqvRichViewEdit third;
  Load(third, {QStringLiteral("recieve")});
  third.StartLiveSpelling();
  EXPECT_TRUE(third.Misspellings(*third.RichViewEdit().RVData().GetItem(0)));
  TXqvRichViewEdit::DefaultSpellCheckerHook() = nullptr;
}

}  // namespace

namespace {

// An item of the program's kind with a hint of its own.
class THintedItem : public TXqvRVItemBase {
 public:
  THintedItem() : TXqvRVItemBase(-1001, 0, QStringLiteral("[variable]")) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  QString GetHintText() const override { return QStringLiteral("Product name"); }
};

TEST(RichViewEditHints, ItemHintsAreToolTips) {
  TXqvRichViewEdit e;
  e.resize(400, 200);
  e.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
  TCustomRVData& d = e.RichViewEdit().RVData();
  d.Clear();
  d.AddNL(QStringLiteral("Text "), 0, 0);
  d.AddItem(QString(), std::make_unique<THintedItem>());
  e.RichViewEdit().Options |= rvoShowItemHints;
  e.Editor().SetCaret(0, 1);
  e.Format();
  auto tipAt = [&](int anItemNo) {
    QToolTip::hideText();
    QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000);
    const QRectF r = e.RichViewEdit().Layout().GetItemCoords(d, anItemNo);
    const QPoint local = e.RichViewEdit().DocToClient(r.center()).toPoint();
    QHelpEvent help(QEvent::ToolTip, local, e.viewport()->mapToGlobal(local));
    QApplication::sendEvent(e.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tipAt(1), QStringLiteral("Product name"));
  EXPECT_EQ(tipAt(0), QString());
  // Without the option no hints show.
  e.RichViewEdit().Options &= ~rvoShowItemHints;
  EXPECT_EQ(tipAt(1), QString());
}

}  // namespace
