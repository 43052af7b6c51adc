// The keywords report frame over a new project: rows and the topic
// window's restriction, the unused filter, the topics of the focused
// keyword, merging and deleting keywords read back from the project.
#include "ReportsFixture.h"

#include <QAction>
#include <QCoreApplication>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Frame.Analyzer.Keywords.h"
#include "Xqv.DataSet.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_TopicsKeywords.h"

using namespace analyzertest;
using namespace reportstest;
using xqvtest::TDialogAnswer;

namespace {

using F = TfrmAnalyzerKeywods;

// The project has three keywords: alpha on topics A and B, beta on A, and unused on no topic.
// Topic A is shared on purpose, so that a merge of alpha and beta has a double association to
// collapse.
class AnalyzerKeywordsFrame : public TReportsFixture<F> {
 protected:
  void SetUp() override {
    TReportsFixture::SetUp();
    A = NewTopic(QStringLiteral("Topic A"));
    B = NewTopic(QStringLiteral("Topic B"));
    Alpha = Keyword(QStringLiteral("alpha"), {A, B});
    Beta = Keyword(QStringLiteral("beta"), {A});
    Unused = Keyword(QStringLiteral("unused"), {});
    // The ids stored above stay in use after the reopening, for example where the id column is
    // compared with Unused, so they have to survive a save.
    SaveAndReopen();
    ShowHost();
    Fill();
  }
  void TearDown() override {
    // The base teardown runs while the reporter and analyzer still exist. The reporter goes before
    // the analyzer because it was built on a raw pointer to it.
    TReportsFixture::TearDown();
    Reporter.reset();
    Analyzer.reset();
  }
  // Returns the new id, which is why a failed association is an EXPECT: the ASSERT macros need a
  // function that returns void.
  QString Keyword(const QString& aCaption, const QStringList& aTopics) {
    const QString k = XqvKeywords->CreateKeyword();
    XqvKeywords->SetKeywordCaption(k, aCaption);
    for (const QString& t : aTopics) EXPECT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(t, k));
    return k;
  }
  // The window's reporter keeps its dictionary between fills.
  void Fill(const QString& aOnlyTopic = {}) {
    // Created at the first fill and reused by later ones, so a second Fill analyses again through
    // the same pair.
    if (!Analyzer) {
      Analyzer = std::make_unique<TXqvAnalyzer>();
      Reporter = std::make_unique<TXqvAnalyzerReporterKeywords>(Analyzer.get());
    }
    // A failed ASSERT leaves Fill but not the calling test, which then goes on with the rows the
    // frame had before.
    ASSERT_TRUE(Analyzer->Analyze());
    TXqvFrameAnalyzerKeywordsOptions o;
    o.FilterOnlyShowTopicId = aOnlyTopic;
    // An empty topic id means the project report, with filters and the second grid. A topic id
    // means the topic window, with neither.
    o.ShowFilters = o.ShowSecondLevelGrid = aOnlyTopic.isEmpty();
    Frame->ShowResults(Reporter->KeywordsList(), o);
  }
  int Row(const QString& aCaption) const { return RowOf(F::grdKeywordsColCaption, aCaption); }
  static TDialogAnswer Typed(const QString& aText) {
    TDialogAnswer a;
    a.Confirm = true;
    a.Values = {aText};
    return a;
  }
  static TDialogAnswer Cancelled() { return TDialogAnswer(); }
  // The keywords of the project by caption.
  QStringList Captions() const {
    QStringList captions;
    TXqvAnalyzer a;
    TXqvAnalyzerReporterKeywords k(&a);
    EXPECT_TRUE(a.Analyze());
    for (const auto& i : k.KeywordsList()) captions << i.Caption;
    captions.sort();
    return captions;
  }
  std::unique_ptr<TXqvAnalyzer> Analyzer;
  // Declared after Analyzer, so implicit destruction in reverse order would also release the
  // reporter first.
  std::unique_ptr<TXqvAnalyzerReporterKeywords> Reporter;
  QString A, B, Alpha, Beta, Unused;
};

TEST_F(AnalyzerKeywordsFrame, RowsCountTheTopicsAndTheTopicWindowListsOnlyItsOwn) {
  ASSERT_EQ(Frame->Model()->rowCount(), 3);
  EXPECT_EQ(Frame->Value(Row("alpha"), F::grdKeywordsColNbOfTopics).toInt(), 2);
  EXPECT_EQ(Frame->Value(Row("beta"), F::grdKeywordsColNbOfTopics).toInt(), 1);
  EXPECT_EQ(Frame->Value(Row("unused"), F::grdKeywordsColId).toString(), Unused);
  EXPECT_TRUE(Frame->GridView()->isColumnHidden(F::grdKeywordsColId));
  EXPECT_TRUE(Frame->GridView()->isColumnHidden(F::grdKeywordsColNbOfTopics));
  // Reads row 0 through the view's model, because the order on screen is what is checked here;
  // Row() searches by caption and would not notice a wrong order.
  EXPECT_EQ(Frame->GridView()->model()->index(0, F::grdKeywordsColCaption).data().toString(), QStringLiteral("alpha"))
      << "sorted by caption";
  EXPECT_TRUE(InBar(Frame->actnFilter));
  EXPECT_FALSE(Frame->GridView2()->isHidden());
  // Topic B is associated with alpha alone, so beta and unused drop out.
  Fill(B);
  EXPECT_EQ(Column(F::grdKeywordsColCaption), QStringList{"alpha"});
  EXPECT_FALSE(InBar(Frame->actnFilter));
  EXPECT_TRUE(Frame->GridView2()->isHidden());
}

TEST_F(AnalyzerKeywordsFrame, UnusedFilterAndActionEnabling) {
  EXPECT_FALSE(Frame->actnLocate->isEnabled());
  EXPECT_FALSE(Frame->actnMerge->isEnabled());
  Frame->actnFilterUnused->trigger();
  EXPECT_EQ(Column(F::grdKeywordsColCaption, true), QStringList{"unused"});
  SelectRows({Row("unused")});
  EXPECT_TRUE(Frame->actnDelete->isEnabled());
  EXPECT_FALSE(Frame->actnMerge->isEnabled()) << "one row";
  // The unused filter hides alpha and beta, so it is cleared before they are selected.
  Frame->actnFilterClear->trigger();
  SelectRows({Row("alpha"), Row("beta")});
  EXPECT_TRUE(Frame->actnMerge->isEnabled());
}

TEST_F(AnalyzerKeywordsFrame, LocatingMakesTheKeywordCurrentAndManagingReturnsToTheReport) {
  // Without a data connection the table stays null, and the next line ends the test instead of
  // dereferencing it.
  TXqvMemDataTable* table = modDataConnection ? modDataConnection->DoGetTable_UI(QStringLiteral("keywords")) : nullptr;
  ASSERT_TRUE(table && table->Active());
  // Two keywords in turn, so the second pass has to move the current record away from beta.
  for (const QString& caption : {QStringLiteral("beta"), QStringLiteral("unused")}) {
    SelectRows({Row(caption)});
    Frame->actnLocate->trigger();
    EXPECT_EQ(table->AsString(QStringLiteral("idkeywords")), caption == QLatin1String("beta") ? Beta : Unused);
  }
  SelectRows({Row("alpha")});
  Frame->actnManageAssociated->trigger();
  EXPECT_EQ(table->AsString(QStringLiteral("idkeywords")), Alpha);
  EXPECT_TRUE(Host->isVisible());
  // Exactly one tab request after two locates and one manage: locating asks for no tab.
  EXPECT_EQ(Host->Tabs, QList<int>{2});
}

TEST_F(AnalyzerKeywordsFrame, TheFocusedKeywordListsItsTopics) {
  SelectRows({Row("alpha")});
  // Lets queued events run before the second grid is read, in case its topics are filled after the
  // selection changes.
  QCoreApplication::processEvents();
  QStringList topics;
  for (int r = 0; r < Frame->Model2()->rowCount(); ++r)
    topics << Frame->Model2()->item(r, F::grdKeywordsLvl2ColTopicCaption)->text();
  topics.sort();
  EXPECT_EQ(topics, (QStringList{"Topic A", "Topic B"}));
  // Starts from two listed topics, so an empty grid shows that the old ones were removed.
  SelectRows({Row("unused")});
  QCoreApplication::processEvents();
  EXPECT_EQ(Frame->Model2()->rowCount(), 0);
  Host->close();
  EXPECT_EQ(Frame->Model()->rowCount(), 0);
  EXPECT_EQ(Frame->Model2()->rowCount(), 0);
}

TEST_F(AnalyzerKeywordsFrame, MergingMakesOneKeywordWithEveryTopicOnce) {
  SelectRows({Row("alpha"), Row("beta")});
  // The answers are used in order: confirm the merge, type the name, accept the refresh. The last
  // one accounts for the single refresh expected below.
  Dialogs->Then(Pressed(mrYes)).Then(Typed(QStringLiteral("merged"))).Then(Pressed(mrYes));
  Frame->actnMerge->trigger();
  EXPECT_EQ(Dialogs->Last().Text,
            QStringLiteral("2 keywords have been merged into \"merged\".\r\nRefresh the project analyzer ?"));
  EXPECT_EQ(Host->Refreshes, 1);
  SaveAndReopen();
  EXPECT_EQ(Captions(), (QStringList{"merged", "unused"}));
  TXqvAnalyzer a;
  TXqvAnalyzerReporterKeywords k(&a);
  ASSERT_TRUE(a.Analyze());
  // Alpha brings A and B, beta brings A, and the merged keyword must list A and B, not A twice.
  // The caption check above establishes that a merged row exists for this loop to find.
  for (const auto& i : k.KeywordsList())
    if (i.Caption == QLatin1String("merged")) {
      QStringList topics = i.UsedInTopics;
      topics.sort();
      QStringList expected{A, B};
      expected.sort();
      EXPECT_EQ(topics, expected) << "topic A once";
    }
}

TEST_F(AnalyzerKeywordsFrame, TheNameDialogDecidesTheMergedCaption) {
  // The cases share one project, so their order matters: the blank name leaves the three keywords
  // in place, while the cancelled dialog still merges and removes beta.
  struct TCase {
    const char* Name;
    TDialogAnswer Answer;
    QStringList After;
  } cases[] = {
      {"blank: no merge", Typed(QStringLiteral("   ")), {"alpha", "beta", "unused"}},
      {"cancelled: the first keyword's caption", Cancelled(), {"alpha", "unused"}},
  };
  for (const TCase& c : cases) {
    Fill();
    SelectRows({Row("alpha"), Row("beta")});
    Dialogs->Then(Pressed(mrYes)).Then(c.Answer);
    // Two captions left means a merge took place, and then the refresh question follows. It is
    // answered with No, hence no refresh at the end.
    if (c.After.size() == 2) Dialogs->Then(Pressed(mrNo));
    Frame->actnMerge->trigger();
    EXPECT_EQ(Captions(), c.After) << c.Name;
  }
  EXPECT_EQ(Host->Refreshes, 0);
}

TEST_F(AnalyzerKeywordsFrame, MergeNeedsTwoKeywordsAndDeleteCountsFailures) {
  SelectRows({Row("beta")});
  EXPECT_FALSE(Frame->actnMerge->isEnabled());
  Dialogs->Then(Pressed(mrOk));
  // Called directly because triggering a disabled action does nothing, and the message for a
  // single row would not be reached.
  Frame->actnMergeExecute();
  ASSERT_FALSE(Dialogs->Requests().empty());
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Select at least two keywords to merge them."));
  // Deleted behind the frame's back: its row is still listed, so deleting it from the frame must
  // fail and be counted.
  ASSERT_TRUE(XqvKeywords->DeleteKeyword(Unused));  // gone elsewhere
  SelectRows({Row("beta"), Row("unused")});
  Dialogs->Then(Pressed(mrYes)).Then(Pressed(mrOk));
  Frame->actnDelete->trigger();
  // Of the two selected rows beta is deleted and unused fails, which gives 1.
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("1 keywords couldn't be deleted."));
  EXPECT_EQ(Frame->Model()->rowCount(), 3) << "rows stay until the next analysis";
  EXPECT_EQ(Captions(), QStringList{"alpha"});
}

}  // namespace
