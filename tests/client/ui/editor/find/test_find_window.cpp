// The find and replace window offscreen: its option boxes per page, its
// checks and their messages, the reset after the project is closed, and the
// find-all request that lists the results in the main window's list.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include "FindFixture.h"
#include "Xqv.Cli.Forms.FindAndReplace.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_Projects.h"
#include "w_Cli_Main.h"

using namespace findtest;

namespace {

// The tests set the window's controls directly and then read back other controls, the dialog
// requests on record or the results list. Objects that the window would get from the rest of the
// program, such as the main form or the library tree, are stood in for by handlers added to
// Events->OnUIControlNeeded. Where a message is expected, its answer is queued with Dialogs->Then
// before the call that raises it. The table-driven tests run their cases in order on one window,
// so a setting made by one case still holds in the next.
class FindWindowTest : public TFindWindowFixture {};

}  // namespace

TEST_F(FindWindowTest, TheOptionBoxesFollowTheFindPage) {
  struct TCase {
    QWidget* Page;
    bool ForwardEnabled, CaseEnabled;
  };
  const QList<TCase> cases = {{W->tabFindHyperlink, false, false},
                              {W->tabFindRegularExpression, false, true},
                              {W->tabFindLibraryItem, false, false},
                              {W->tabFindStyle, false, false},
                              {W->tabFindText, true, true}};
  // Starts unticked, so the first case passes only if the window ticks the box itself. Nothing in
  // the loop unticks it again, so the later pages show that it stays ticked.
  W->cbSearchForward->setChecked(false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(W->pcFind->tabText(W->pcFind->indexOf(c.Page)).toStdString());
    W->pcFind->setCurrentWidget(c.Page);
    EXPECT_EQ(W->cbSearchForward->isEnabled(), c.ForwardEnabled);
    EXPECT_TRUE(W->cbSearchForward->isChecked());
    EXPECT_EQ(W->cbMatchCase->isEnabled(), c.CaseEnabled);
    // Whole-word matching shares the flag of the case box: on the regular expression page both are
    // enabled while the forward box is not.
    EXPECT_EQ(W->cbMatchWord->isEnabled(), c.CaseEnabled);
  }
}

TEST_F(FindWindowTest, EachIncompleteSettingIsRefusedWithItsMessage) {
  // The topic exists from the start but is made current only by the last case, so the earlier case
  // without a current topic still gets its refusal.
  const QString topic = AddTextTopic(QStringLiteral("T"), {QStringLiteral("text")});
  struct TCase {
    const char* Name;
    std::function<void()> Set;
    QString Message;  // empty: accepted
  };
  // The order matters, as cases build on each other. The font and paragraph cases stay on the
  // style page chosen by "no style", and both project and current topic cases search for the "x"
  // typed in the case before them. A case moved or inserted must leave the page, boxes and text
  // that the next one expects.
  const QList<TCase> cases = {
      {"empty text", [&] { W->pcFind->setCurrentWidget(W->tabFindText); },
       "The text to find is empty. Specify which text to find."},
      {"empty expression", [&] { W->pcFind->setCurrentWidget(W->tabFindRegularExpression); },
       "The regular expression to find is empty. Specify which regular expression to find."},
      {"no library item", [&] { W->pcFind->setCurrentWidget(W->tabFindLibraryItem); },
       "No library items have been selected. Select a library item to find."},
      {"no style", [&] { W->pcFind->setCurrentWidget(W->tabFindStyle); },
       "To find a specific style, select a style in the list first."},
      {"font and paragraph, no box", [&] { W->rbFontAndParagraph->setChecked(true); },
       "To find specific font or paragraph settings, define those settings first"},
      {"font without a criterion", [&] { W->cbFindFont->setChecked(true); },
       "To find specific font or paragraph settings, define those settings first"},
      {"font criterion defined (no topic needed)",
       [&] {
         // An empty FontInfo is what the previous case is refused for; here bold is marked as the
         // one property that counts, which is enough to be accepted.
         W->StyleFindReplaceInfo().FontInfo = std::make_unique<TRVStyleTemplate>();
         W->StyleFindReplaceInfo().FontInfo->ValidTextProperties = RVProp(rvfiBold);
       },
       ""},
      {"text without a current topic",
       [&] {
         W->pcFind->setCurrentWidget(W->tabFindText);
         W->edFindText->setPlainText(QStringLiteral("x"));
       },
       "No topic is currently selected or the topic does not contain any content. Select a topic with content to "
       "perform the search."},
      {"text in the project", [&] { W->rbEntireProject->setChecked(true); }, ""},
      {"text in the current topic",
       [&] {
         W->rbCurrentDocument->setChecked(true);
         // ASSERT_TRUE needs a function returning void, which this lambda is. On failure it leaves
         // only the lambda, and the loop still goes on to validate.
         ASSERT_TRUE(XqvUI->SetCurrentTopic(topic));
       },
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Set();
    // Counted per case, because requests pile up over the loop; the difference shows whether this
    // case alone raised a message.
    const size_t asked = Dialogs->Requests().size();
    // Queued only when a message is due, so no unused answer is left over for a later case.
    if (!c.Message.isEmpty()) Dialogs->Then({mrOk});
    EXPECT_EQ(W->ValidateSearchSettings(), c.Message.isEmpty());
    if (c.Message.isEmpty()) {
      EXPECT_EQ(Dialogs->Requests().size(), asked);
    } else {
      ASSERT_EQ(Dialogs->Requests().size(), asked + 1);
      EXPECT_EQ(Dialogs->Last().Text, c.Message);
      EXPECT_EQ(Dialogs->Last().DlgType, mtError);
    }
  }
}

TEST_F(FindWindowTest, ClosingTheProjectResetsTheWindow) {
  // Every setting is first moved away from its reset value, otherwise the checks after closing
  // could pass without any reset.
  W->pcFind->setCurrentWidget(W->tabFindStyle);
  W->edFindText->setPlainText(QStringLiteral("find"));
  W->edReplace->setPlainText(QStringLiteral("replace"));
  W->rbFontAndParagraph->setChecked(true);
  W->cbFindFont->setChecked(true);
  W->StyleFindReplaceInfo().FontInfo = std::make_unique<TRVStyleTemplate>();
  W->StyleFindReplaceInfo().FontInfo->ValidTextProperties = RVProp(rvfiBold);
  // FontInfo was written directly, so the label is refreshed by hand. The next check proves that
  // it has left "<default>", which gives the same check after the reset its meaning.
  W->UpdateStyleDetails();
  EXPECT_NE(W->lblFindFontDetails->text(), QStringLiteral("<default>"));
  W->rbEntireProject->setChecked(true);
  W->cbMatchCase->setChecked(true);

  XqvProjects->CloseProject();
  EXPECT_EQ(W->pcFind->currentWidget(), W->tabFindText);
  EXPECT_TRUE(W->edFindText->toPlainText().isEmpty());
  EXPECT_TRUE(W->edReplace->toPlainText().isEmpty());
  EXPECT_TRUE(W->rbStyle->isChecked());
  EXPECT_TRUE(W->rbCurrentDocument->isChecked());
  EXPECT_FALSE(W->cbMatchCase->isChecked());
  EXPECT_FALSE(W->cbFindFont->isChecked());
  EXPECT_EQ(W->lblFindFontDetails->text(), QStringLiteral("<default>"));
  EXPECT_EQ(W->lblFindParagraphDetails->text(), QStringLiteral("<default>"));
  EXPECT_FALSE(W->StyleFindReplaceInfo().FontInfo);

  // The font criterion is gone with the reset.
  W->pcFind->setCurrentWidget(W->tabFindStyle);
  // The same boxes as before are ticked again, so a FontInfo that survived the reset would make
  // the validation pass.
  W->rbFontAndParagraph->setChecked(true);
  W->cbFindFont->setChecked(true);
  Dialogs->Then({mrOk});
  EXPECT_FALSE(W->ValidateSearchSettings());
  EXPECT_EQ(Dialogs->Last().Text,
            QStringLiteral("To find specific font or paragraph settings, define those settings first"));
}

TEST_F(FindWindowTest, FindAllTextSearchesTheProjectListsTheResultsAndCloses) {
  // With case matched, "été and ÉTÉ" gives two hits, at offsets 0 and 2, and the capitals give
  // none. Gamma adds one, Beta none: three results.
  const QString a = AddTextTopic(QStringLiteral("Alpha"), {QStringLiteral("\u00E9t\u00E9 and \u00C9T\u00C9")});
  AddTextTopic(QStringLiteral("Beta"), {QStringLiteral("nothing")});
  const QString g = AddTextTopic(QStringLiteral("Gamma"), {QStringLiteral("line"), QStringLiteral("one \u00E9")});
  // The main window as the window finds it: its list and its panel.
  QWidget main;
  main.setObjectName(QStringLiteral("winMain"));
  auto* list = new TXqvFindResultsList(&main);
  // A leftover line from an earlier search; the count of four below holds only if the new search
  // clears it.
  list->AddLine(QStringLiteral("an old line"), std::make_unique<TXqvFindResult>());
  Events->OnUIControlNeeded().Add([&](TUIControlType aType, TXqvUiObject& anAnswer) {
    if (aType == uiMainForm) anAnswer.ObjectInstance = &main;
  });
  W->FindAllText(QStringLiteral("\u00E9"), true);
  EXPECT_TRUE(W->rbEntireProject->isChecked());
  EXPECT_TRUE(W->cbMatchCase->isChecked());
  // qWaitFor keeps the event loop running, so the window may close after FindAllText has returned,
  // within five seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !W->isVisible(); }, 5000));
  EXPECT_EQ(W->FormStartupMode(), frsmIdle);
  // One heading and three results. It is an ASSERT because the lines below index into the list.
  ASSERT_EQ(list->LineCount(), 4);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Search results: 3 items found..."));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("... in topic \"Alpha\" at Line: 1 - Column: 2"));
  EXPECT_EQ(list->item(3)->text(), QStringLiteral("... in topic \"Gamma\" at Line: 2 - Column: 6"));
  // The heading has no result behind it, so code that opens a line must expect null here.
  EXPECT_EQ(list->Result(0), nullptr);
  ASSERT_NE(list->Result(2), nullptr);
  EXPECT_EQ(list->Result(2)->NodeId, a);
  EXPECT_EQ(list->Result(2)->SelStart, 2);
  EXPECT_EQ(list->Result(3)->NodeId, g);
}

TEST_F(FindWindowTest, TheHyperlinkKindShowsItsCategoryOnly) {
  const QList<TXqvVerticalGridRow*> categories = {W->grpHyperlinkTopic,    W->grpHyperlinkNavigation,
                                                  W->grpHyperlinkInternet, W->grpHyperlinkEmail,
                                                  W->grpHyperlinkFile,     W->grpHyperlinkCounter};
  for (TXqvVerticalGridRow* c : categories) EXPECT_TRUE(c->Item()->isHidden());
  for (int kind = 0; kind < 6; ++kind) {
    SCOPED_TRACE(kind);
    // The kinds and the categories list are paired by position: kind 2 must show
    // grpHyperlinkInternet and hide the other five. A new kind needs its row at the same index and
    // both loop limits raised.
    W->grdHyperlink->CommitEdit(*W->edHyperlinkKind, W->edHyperlinkKind->Items.at(kind));
    for (int c = 0; c < 6; ++c) EXPECT_EQ(categories[c]->Item()->isHidden(), c != kind);
  }
}

TEST_F(FindWindowTest, EachShowCopiesTheLibraryPanelsTreeIntoBothTrees) {
  // The library panel's tree as it answers: its columns by the properties.
  QStandardItemModel model(0, 3);
  TXqvTreeList panel;
  panel.SetSourceModel(&model);
  const auto add = [&](QStandardItem* aParent, const QString& anId, const QString& aCaption, int aKind) {
    QList<QStandardItem*> row = {new QStandardItem(QString::number(aKind)), new QStandardItem(anId),
                                 new QStandardItem(aCaption)};
    aParent->appendRow(row);
    // In a Qt item model children hang from the first column's item, so that one is returned for
    // use as a parent.
    return row[0];
  };
  QStandardItem* folder = add(model.invisibleRootItem(), QStringLiteral("F1"), QStringLiteral("Pictures"), 8);
  add(folder, QStringLiteral("P1"), QStringLiteral("Logo"), 1);
  Events->OnUIControlNeeded().Add([&](TUIControlType aType, TXqvUiObject& anAnswer) {
    if (aType != uiTreeLibrary) return;
    anAnswer.ObjectInstance = &panel;
    // These indexes must match the order in which add fills a row: kind 0, id 1, caption 2.
    anAnswer.Properties.SetValue(QStringLiteral("ColIdLibraryItemsIdx"), 1);
    anAnswer.Properties.SetValue(QStringLiteral("ColCaptionIdx"), 2);
    anAnswer.Properties.SetValue(QStringLiteral("ColKindIdx"), 0);
  });
  const auto ids = [](TXqvTreeList* aTree) {
    QStringList out;
    aTree->ForEachNode([&](const QModelIndex& aNode, int) {
      out << aTree->IdOf(aNode) + QLatin1Char('=') + aNode.data().toString();
      return true;
    });
    return out;
  };
  W->Show();
  EXPECT_EQ(ids(W->tvFindLibraryItems), (QStringList{"F1=Pictures", "P1=Logo"}));
  EXPECT_EQ(ids(W->tvReplaceLibraryItems), ids(W->tvFindLibraryItems));
  W->Hide();
  // The source changes while the window is hidden. The exact list expected after the second Show
  // also proves that the first copy was replaced, not added to.
  add(folder, QStringLiteral("P2"), QStringLiteral("Banner"), 1);
  W->Show();
  EXPECT_EQ(ids(W->tvFindLibraryItems), (QStringList{"F1=Pictures", "P1=Logo", "P2=Banner"}));
  W->Hide();
}

TEST_F(FindWindowTest, ItStaysAboveTheMainWindowWithoutBecomingItsChildAndF1OpensItsHelp) {
  QWidget main;
  main.resize(900, 700);
  // Shown first, because a widget has no windowHandle to compare with until its native window
  // exists.
  main.show();
  const auto id = Events->OnUIControlNeeded().Add([&](TUIControlType aType, TXqvUiObject& anAnswer) {
    if (aType == uiMainForm) anAnswer.ObjectInstance = &main;
  });
  QList<int> helped;
  XqvSetProgramHelpHook([&](int aContext) { helped << aContext; });
  W->Show();
  ASSERT_TRUE(W->windowHandle());
  // The transient parent is a hint to the window system for stacking, separate from QWidget
  // ownership, hence the null parentWidget next.
  EXPECT_EQ(W->windowHandle()->transientParent(), main.windowHandle());
  // Two pixels are allowed because centres are rounded to whole pixels.
  EXPECT_EQ(W->parentWidget(), nullptr);
  // Opened over the main window's centre.
  EXPECT_LE((W->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2);
  W->activateWindow();
  // Keyboard focus takes effect only in an active window, so the F1 press has to wait for this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
  W->edFindText->setFocus();
  QTest::keyClick(W->edFindText, Qt::Key_F1);
  EXPECT_EQ(helped, QList<int>{61});
  // Shown again after the main window went: no dangling hint.
  W->Hide();
  // With no handler left to name a main form, the next Show must drop the hint set by the first
  // one.
  Events->OnUIControlNeeded().Remove(id);
  W->Show();
  EXPECT_EQ(W->windowHandle()->transientParent(), nullptr);
  W->Hide();
  // The hook holds a reference to the local helped list, so it must not outlive this test.
  XqvSetProgramHelpHook(nullptr);
}
