// The anchors and conditions report frames over a new project: rows in the
// order found (the last first), the switches of the two windows, the
// filters, and locating topic and snippet rows.
#include "ReportsFixture.h"

#include <QAction>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Frame.Analyzer.Anchors.h"
#include "Xqv.Cli.Frame.Analyzer.Conditions.h"
#include "Xqv.Cli.Frame.Analyzer.Reports.h"
#include "u_Cli_Func_UI.h"

using namespace analyzertest;
using namespace reportstest;

namespace {

using FA = TfrmAnalyzerAnchors;
using FC = TfrmAnalyzerConditions;

// Three anchors in one topic and one in a snippet, four rows together; Other has no anchors and
// serves as the place to start locating from.
class AnalyzerAnchorsFrame : public TReportsFixture<FA> {
 protected:
  void SetUp() override {
    TReportsFixture::SetUp();
    Other = NewTopic(QStringLiteral("Other"));
    TDoc d;
    d.Text(QStringLiteral("one")).Anchor(QStringLiteral("a1"));
    d.Text(QStringLiteral("two"), true).Anchor(QStringLiteral("a2"));
    d.Text(QStringLiteral("three"), true).Anchor(QStringLiteral("a3"));
    Main = NewTopic(QStringLiteral("Main"), &d);
    TDoc s;
    s.Text(QStringLiteral("snip")).Anchor(QStringLiteral("s1"));
    Snippet = NewSnippet(QStringLiteral("Snip"), s);
    // Saved and reopened before the analysis, so the run works on the reopened project rather than
    // on the objects just made.
    SaveAndReopen();
    ShowHost();
    Fill(true);
  }
  void Fill(bool aAll) {
    TXqvAnalyzer a;
    // The reporters attach to the analyzer before Analyze(), which fills them. Anchors come from
    // the links reporter.
    TXqvAnalyzerReporterLinks links(&a);
    TXqvAnalyzerReporterWordsAndSpelling words(&a);  // asks for snippets
    ASSERT_TRUE(a.Analyze());
    TXqvFrameAnalyzerAnchorsOptions o;
    o.DoGetTopicCaptionById = TopicCaptions(a);
    o.DoGetSnippetCaptionById = SnippetCaptions(a);
    o.ShowFilters = o.ShowColumnFoundIn = aAll;
    Frame->ShowResults(links.Anchors(), o);
    // Kept from this run in the analyzer's own order, so a test can compare the rows without
    // assuming which document is read first.
    Found.clear();
    for (const auto& l : links.Anchors()) Found << l.Caption;
  }
  QString Other, Main, Snippet;
  QStringList Found;  // in the order found
};

TEST_F(AnalyzerAnchorsFrame, RowsListTheLastFoundFirstWithWhereTheyAre) {
  // The names are compared sorted, since the order of the documents is not laid down here; the
  // order of the rows is then checked against the reverse of Found.
  QStringList sorted = Found;
  sorted.sort();
  ASSERT_EQ(sorted, (QStringList{"a1", "a2", "a3", "s1"}));
  QStringList lastFirst(Found.rbegin(), Found.rend());
  ASSERT_EQ(Column(FA::grdAnchorsColName), lastFirst);
  const int s = RowOf(FA::grdAnchorsColName, QStringLiteral("s1")), a = RowOf(FA::grdAnchorsColName, QStringLiteral("a2"));
  EXPECT_EQ(Frame->Value(s, FA::grdAnchorsColFoundIn).toString(), QStringLiteral("Snippet: Snip"));
  EXPECT_EQ(Frame->Value(a, FA::grdAnchorsColFoundIn).toString(), QStringLiteral("Topic: Main"));
  EXPECT_EQ(Frame->Value(s, FA::grdAnchorsColSnippetId).toString(), Snippet);
  // A row has one of the two ids; the other is unset, not an empty string.
  EXPECT_FALSE(Frame->Value(s, FA::grdAnchorsColTopicId).isValid());
  EXPECT_EQ(Frame->Value(a, FA::grdAnchorsColTopicId).toString(), Main);
  EXPECT_FALSE(Frame->Value(a, FA::grdAnchorsColSnippetId).isValid());
  for (int c = FA::grdAnchorsColTopicId; c < FA::grdAnchorsColCount; ++c) EXPECT_TRUE(Frame->GridView()->isColumnHidden(c));
  EXPECT_EQ(Frame->GetFrameInfoObject(), Frame->GridView());
  EXPECT_FALSE(Frame->actnLocate->isEnabled());
  EXPECT_FALSE(Frame->actnFilterClear->isEnabled()) << "no filter condition yet";
}

TEST_F(AnalyzerAnchorsFrame, FiltersAndTheTopicWindowsSwitches) {
  EXPECT_TRUE(InBar(Frame->actnFilter));
  Frame->ActnFilterSnippets->trigger();
  EXPECT_EQ(Column(FA::grdAnchorsColName, true), QStringList{"s1"});
  EXPECT_TRUE(Frame->actnFilterClear->isEnabled());
  Frame->actnFilterTopics->trigger();
  // The topic filter replaces the snippet filter; both together would leave no row. The 3 are the
  // anchors of Main.
  EXPECT_EQ(Frame->VisibleRowCount(), 3);
  Fill(true);
  EXPECT_EQ(Frame->VisibleRowCount(), 3) << "the filter survives a refill";
  Frame->actnFilterClear->trigger();
  EXPECT_EQ(Frame->VisibleRowCount(), 4);
  EXPECT_FALSE(Frame->actnFilterClear->isEnabled());
  Fill(false);
  EXPECT_FALSE(InBar(Frame->actnFilter));
  EXPECT_FALSE(Frame->actnFilter->isVisible()) << "nor in the popup menu";
  EXPECT_TRUE(Frame->GridView()->isColumnHidden(FA::grdAnchorsColFoundIn));
  // Switching back must undo the hiding, as the same frame is refilled and not made anew.
  Fill(true);
  EXPECT_TRUE(InBar(Frame->actnFilter));
  EXPECT_FALSE(Frame->GridView()->isColumnHidden(FA::grdAnchorsColFoundIn));
}

TEST_F(AnalyzerAnchorsFrame, LocatingTopicAndSnippetRows) {
  ASSERT_TRUE(XqvUI);
  XqvUI->SetCurrentTopic(Other);
  SelectRows({RowOf(FA::grdAnchorsColName, QStringLiteral("a2"))});
  ASSERT_TRUE(Frame->actnLocate->isEnabled());
  Frame->actnLocate->trigger();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), Main);
  // A topic row changes the current topic and does not open the content editor.
  EXPECT_TRUE(Editor->Args.isEmpty());
  SelectRows({RowOf(FA::grdAnchorsColName, QStringLiteral("s1"))});
  Frame->actnLocate->trigger();
  EXPECT_EQ(Editor->Args, (QList<int>{-1, -1, 0})) << "no selection columns: the caret at the anchor";
  // The analyzer window is out of the way while the snippet is edited and back afterwards.
  EXPECT_FALSE(Editor->WindowShownMeanwhile);
  EXPECT_TRUE(Host->isVisible());
  // Exactly one tab request, for report 0, came from the two locate calls together.
  EXPECT_EQ(Host->Tabs, QList<int>{0});
}

TEST_F(AnalyzerAnchorsFrame, ClosingTheWindowEmptiesTheGridAndTheFilter) {
  // A filter is set first so that there is one to drop.
  Frame->actnFilterTopics->trigger();
  Host->close();
  EXPECT_EQ(Frame->Model()->rowCount(), 0);
  EXPECT_FALSE(Frame->Filter()->Active());
}

class AnalyzerConditionsFrame : public TReportsFixture<FC> {
 protected:
  void SetUp() override {
    TReportsFixture::SetUp();
    TDoc d;
    d.Text(QStringLiteral("x"));
    // Main gets six markers, IF twice, each with a condition named after it, such as "C_IF NOT";
    // with the END in the snippet below that makes seven rows.
    for (const char* op : {"IF", "IF NOT", "ELSE IF", "ELSE", "END", "IF"})
      d.Condition(QLatin1String(op), QStringLiteral("C_%1").arg(QLatin1String(op)));
    Main = NewTopic(QStringLiteral("Main"), &d);
    TDoc s;
    s.Text(QStringLiteral("s")).Condition(QStringLiteral("END"), QString());
    Snippet = NewSnippet(QStringLiteral("Snip"), s);
    SaveAndReopen();
    ShowHost();
    Fill(true);
  }
  void Fill(bool aAll) {
    TXqvAnalyzer a;
    TXqvAnalyzerReporterConditions conditions(&a);
    // Not read below; it is attached so that the run takes in snippets and the END there gets its
    // row.
    TXqvAnalyzerReporterWordsAndSpelling words(&a);
    ASSERT_TRUE(a.Analyze());
    TXqvFrameAnalyzerConditionsOptions o;
    o.DoGetTopicCaptionById = TopicCaptions(a);
    o.ShowColumnUsedBy = aAll;
    Frame->ShowResults(conditions.Conditions(), o);
    Found.clear();
    for (const auto& c : conditions.Conditions()) Found << c.Operation;
  }
  QString Main, Snippet;
  QStringList Found;  // in the order found
};

TEST_F(AnalyzerConditionsFrame, RowsCarryTheMarkersAndTheirPlaces) {
  QStringList sorted = Found;
  sorted.sort();
  ASSERT_EQ(sorted, (QStringList{"ELSE", "ELSE IF", "END", "END", "IF", "IF", "IF NOT"}));
  ASSERT_EQ(Column(FC::grdConditionsColOperation), QStringList(Found.rbegin(), Found.rend()));
  // For a snippet row this column holds the snippet's id, unlike the anchors report with its
  // separate columns.
  const int inSnippet = RowOf(FC::grdConditionsColUsedByTopicId, Snippet);
  // The whole text is compared, so "IF" is not mistaken for "IF NOT".
  const int ifNot = RowOf(FC::grdConditionsColOperation, QStringLiteral("IF NOT"));
  ASSERT_GE(inSnippet, 0);
  EXPECT_EQ(Frame->Value(ifNot, FC::grdConditionsColCondition).toString(), QStringLiteral("C_IF NOT"));
  EXPECT_EQ(Frame->Value(ifNot, FC::grdConditionsColUsedByCaption).toString(), QStringLiteral("Main"));
  EXPECT_EQ(Frame->Value(ifNot, FC::grdConditionsColUsedByTopicId).toString(), Main);
  EXPECT_EQ(Frame->Value(inSnippet, FC::grdConditionsColUsedByCaption).toString(), QStringLiteral("Snippet: Snip"));
  EXPECT_GE(Frame->Value(ifNot, FC::grdConditionsColUsedBySelStart).toInt(), 0);
  EXPECT_GE(Frame->Value(ifNot, FC::grdConditionsColUsedBySelLength).toInt(), 0);
  for (int c = FC::grdConditionsColUsedByTopicId; c < FC::grdConditionsColCount; ++c)
    EXPECT_TRUE(Frame->GridView()->isColumnHidden(c));
  Fill(false);
  EXPECT_TRUE(Frame->GridView()->isColumnHidden(FC::grdConditionsColUsedByCaption));
}

TEST_F(AnalyzerConditionsFrame, EachFilterKeepsExactlyItsOperation) {
  // Pointers to members let the table name the actions apart from a frame; Frame->*c.Action picks
  // the action when the loop runs.
  struct TCase {
    QAction* FC::*Action;
    QStringList Kept;
  } cases[] = {
      {&FC::actnFilterOnlyIf, {"IF", "IF"}},
      {&FC::actnFilterOnlyIfNot, {"IF NOT"}},
      {&FC::actnFilterOnlyElse, {"ELSE"}},
      {&FC::actnFilterOnlyEnd, {"END", "END"}},
  };
  // No clearing between the cases, so the later ones also show that a filter replaces the one
  // before. The match is on the whole operation: "ELSE" leaves out "ELSE IF", and "IF" leaves out
  // "IF NOT".
  for (const TCase& c : cases) {
    (Frame->*c.Action)->trigger();
    EXPECT_EQ(Column(FC::grdConditionsColOperation, true), c.Kept) << c.Kept.join(',').toStdString();
  }
  EXPECT_EQ(Frame->actnFilterOnlyIfNot->text(), QStringLiteral("Show only \"IF NOT\""));
  EXPECT_TRUE(Frame->actnFilterClear->isEnabled());
  Frame->actnFilterClear->trigger();
  EXPECT_EQ(Frame->VisibleRowCount(), 7);
  EXPECT_FALSE(Frame->Filter()->Active());
}

TEST_F(AnalyzerConditionsFrame, LocatingSelectsTheMarkerOrOpensTheSnippet) {
  ASSERT_TRUE(XqvUI);
  // Made after the report was filled and current at the start, so reaching Main must be the work
  // of the locate action.
  const QString other = NewTopic(QStringLiteral("Other"));
  XqvUI->SetCurrentTopic(other);
  SelectRows({RowOf(FC::grdConditionsColOperation, QStringLiteral("ELSE"))});
  ASSERT_TRUE(Frame->actnLocate->isEnabled());
  Frame->actnLocate->trigger();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), Main);
  SelectRows({RowOf(FC::grdConditionsColUsedByTopicId, Snippet)});
  Frame->actnLocate->trigger();
  ASSERT_EQ(Editor->Args.size(), 3);
  // A condition row carries its selection, so the start is a real position here, not the -1 of an
  // anchor row.
  EXPECT_GE(Editor->Args[0], 0);
  EXPECT_FALSE(Editor->WindowShownMeanwhile);
  EXPECT_TRUE(Host->isVisible());
}

TEST(AnalyzerReportFrames, TheContainerMakesANewFrameEachTime) {
  // A container of its own, so nothing registered globally plays a part in what is resolved here.
  xqv::di::Container c;
  RegisterFrameAnalyzerReports(c);
  // Takes both pointers by value, so the two objects live while they are compared and an address
  // cannot be reused. The cast reaches the QObject side of the object behind the interface, for
  // its name.
  const auto differ = [](auto a, auto b) {
    return a.get() != b.get() &&
           dynamic_cast<QObject*>(a.get())->objectName() != dynamic_cast<QObject*>(b.get())->objectName();
  };
  EXPECT_TRUE(differ(c.Resolve<IXqvCliFrameAnalyzerAnchors>(), c.Resolve<IXqvCliFrameAnalyzerAnchors>()));
  EXPECT_TRUE(differ(c.Resolve<IXqvCliFrameAnalyzerConditions>(), c.Resolve<IXqvCliFrameAnalyzerConditions>()));
  EXPECT_TRUE(differ(c.Resolve<IXqvCliFrameAnalyzerKeywords>(), c.Resolve<IXqvCliFrameAnalyzerKeywords>()));
  EXPECT_TRUE(differ(c.Resolve<IXqvCliFrameAnalyzerLibraryItems>(), c.Resolve<IXqvCliFrameAnalyzerLibraryItems>()));
  EXPECT_TRUE(differ(c.Resolve<IXqvCliFrameAnalyzerIncomingLinks>(), c.Resolve<IXqvCliFrameAnalyzerIncomingLinks>()));
  EXPECT_TRUE(differ(c.Resolve<IXqvCliFrameAnalyzerCharacters>(), c.Resolve<IXqvCliFrameAnalyzerCharacters>()));
  EXPECT_TRUE(differ(c.Resolve<IXqvCliFrameAnalyzerSpelling>(), c.Resolve<IXqvCliFrameAnalyzerSpelling>()));
}

}  // namespace
