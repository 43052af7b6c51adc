// The project and topic analyzer windows, resolved from the program's
// container over a new project on the real server library: the gallery and
// its pages, the counts after an analysis, the reports handed to the
// frames, the chart, closing (placeholders back, reports empty), the
// requests frames make, following the main window's topic, a failed
// analysis and the project closing.
#include "AnalyzerFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeWidget>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Forms.Analyzer.Chart.h"
#include "Xqv.Cli.Forms.Analyzer.Project.h"
#include "Xqv.Cli.Forms.Analyzer.Topic.h"
#include "Xqv.Cli.Frame.Analyzer.Base.h"
#include "Xqv.Cli.Frame.Analyzer.GenerationMatrix.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.BreadCrumb.h"
#include "Xqv.DataSet.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

using namespace analyzertest;

namespace {

// Gives each test the same small project: three topics, a folder, a variable and one build. The
// expected counts in the tests are derived from this content, so a change in SetUp changes them
// too.
class AnalyzerWindows : public TAnalyzerFixture {
 protected:
  void SetUp() override {
    TAnalyzerFixture::SetUp();
    XqvProjects->SetProjectTitle(QStringLiteral("Guide"));
    // Target, the folder and the variable come before Main, because the document of Main is built
    // from the ids of Target and the variable.
    Target = NewTopic(QStringLiteral("Target"));
    Folder = NewItem(QStringLiteral("Folder"), xlkFolder);
    Variable = NewItem(QStringLiteral("Var"), xlkVariable);
    TDoc d;
    // The word count of 7 expected later comes from this document: "Hello brave world" gives 3,
    // "Second paragraph" 2 and the link caption "to target" 2.
    d.Text(QStringLiteral("Hello brave world")).Anchor(QStringLiteral("a1"));
    d.Text(QStringLiteral("Second paragraph"), true);
    d.LinkText(QStringLiteral("to target"), QStringLiteral("topiclink,%1,,").arg(Target));
    d.LibRef<TXqvRVItemLibVariable>(Variable);
    Main = NewTopic(QStringLiteral("Main"), &d);
    // Created without a document, so the topic count can be seen to include a topic that adds no
    // words.
    Empty = NewTopic(QStringLiteral("Empty"), nullptr, 1);
    const QString b = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(b, QStringLiteral("Web"));
    XqvBuilds->SetBuildKind(b, QStringLiteral("html"));
    SaveAndReopen();
  }
  void TearDown() override {
    // The windows belong to the container and outlive a single test, so they are hidden before the
    // base fixture takes the project down.
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    TAnalyzerFixture::TearDown();
  }
  static TwinAnalyzerProject* ProjectWindow() {
    // The local pointer ends with this call, so the raw pointer returned stays valid only because
    // the container keeps the window. The cast gives null if the container resolves to another
    // class.
    auto w = xqv::di::GlobalContainer().Resolve<IXqvCliFormAnalyzerProject>();
    return dynamic_cast<TwinAnalyzerProject*>(w.get());
  }
  static TwinAnalyzerTopic* TopicWindow() {
    auto w = xqv::di::GlobalContainer().Resolve<IXqvCliFormAnalyzerTopic>();
    return dynamic_cast<TwinAnalyzerTopic*>(w.get());
  }
  static int Rows(TwinAnalyzerWindow* aWindow, const char* aPage) {
    // A page without a frame of the base class gives -1, which keeps a wrong page name apart from
    // an empty report with 0 rows.
    auto* f = dynamic_cast<TfrmAnalyzerBase*>(aWindow->FrameOfPage(QLatin1String(aPage)));
    return f ? f->Model()->rowCount() : -1;
  }
  // What a reporter of its own counts over the same documents.
  template <class Run>
  static TXqvAnalyzerReporterCounter* Count(TXqvAnalyzer& a, std::unique_ptr<TXqvAnalyzerReporterCounter>& c,
                                            Run aRun) {
    // The reporter has to be on the analyzer before aRun starts the pass. The caller's c owns it,
    // so the returned pointer is good only as long as c holds that reporter, and the analyzer must
    // outlive both.
    c = std::make_unique<TXqvAnalyzerReporterCounter>(&a);
    EXPECT_TRUE(aRun(a));
    return c.get();
  }
  // Ids filled in by SetUp; the tests use them to name topics and library items.
  QString Target, Main, Empty, Folder, Variable;
};

TEST_F(AnalyzerWindows, TheProjectWindowAnalysesOnRequestAndEmptiesWhenClosed) {
  TwinAnalyzerProject* w = ProjectWindow();
  ASSERT_TRUE(w);
  // Resolving twice must give the same object, since the tests fetch the window again instead of
  // passing it around.
  EXPECT_EQ(w, ProjectWindow());  // one window per run
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Project analyzer"));
  w->Show();
  const QStringList entries = w->GalleryEntries();
  ASSERT_GE(entries.size(), 3);
  EXPECT_EQ(entries.mid(0, 3), (QStringList{"General information", "Charts", "Hyperlinks"}));
  EXPECT_FALSE(entries.contains(QStringLiteral("Generation matrix")));
  EXPECT_FALSE(entries.contains(QStringLiteral("Incoming Links")));
  EXPECT_EQ(w->CheckedEntry(), QStringLiteral("General information"));
  EXPECT_EQ(w->RowValue(QStringLiteral("rowNbOfTopics")), QStringLiteral("<unknown>"));
  EXPECT_FALSE(w->chtTopics->isEnabled());
  EXPECT_EQ(w->btnAnalyze->text(), QStringLiteral("Analyze"));

  w->btnAnalyze->click();
  EXPECT_EQ(w->btnAnalyze->text(), QStringLiteral("Refresh"));
  EXPECT_TRUE(w->btnAnalyze->isEnabled());
  // A second analyzer over the same documents supplies the expected variable, paragraph and
  // character counts, so the table below does not fix numbers that depend on how the document is
  // stored.
  TXqvAnalyzer own;
  std::unique_ptr<TXqvAnalyzerReporterCounter> c;
  TXqvAnalyzerReporterCounter* counts = Count(own, c, [](TXqvAnalyzer& a) { return a.Analyze(); });
  // Literal values stand where SetUp settles the number, such as 3 topics or 7 words; the others
  // come from the separate counter.
  struct TRow {
    const char* Name;
    QString Value;
  } rows[] = {
      {"rowProjectTitle", "Guide"},
      {"rowNbOfTopics", "3"},  // the empty topic counts
      {"rowNbOfHyperlinks", "1"},
      {"rowNbOfAnchors", "1"},
      {"rowNbOfVariables", QString::number(counts->LibItemVariableCount())},
      {"rowNbOfWords", "7"},
      {"rowNbOfParagraphs", QString::number(counts->ParagraphCount())},
      {"rowNbOfCharacters", QString::number(counts->CharacterCount_Total())},
      {"rowNbOfPictures", "0"},
  };
  for (const TRow& r : rows) EXPECT_EQ(w->RowValue(QLatin1String(r.Name)), r.Value) << r.Name;
  // An unknown row name throws instead of giving an empty text, so a mistyped name in the table
  // above cannot pass as a value.
  EXPECT_THROW(w->RowValue(QStringLiteral("rowNoSuchRow")), std::runtime_error);
  EXPECT_EQ(Rows(w, "Hyperlinks"), 1);
  // Folders are never listed as library items, used or not.
  EXPECT_FALSE(w->ReporterLibraryItems().LibItemList().contains(Folder));
  EXPECT_TRUE(w->ReporterLibraryItems().LibItemList().contains(Variable));

  // The chart: the project root and its three topics, coloured by level.
  EXPECT_TRUE(w->chtTopics->isEnabled());
  // Root, Target, Main and Empty make 4; the folder and the variable are library items and get no
  // node.
  EXPECT_EQ(w->chtTopics->ShownNodes().size(), 4);
  EXPECT_EQ(w->chtTopics->NodeImage(QString::fromLatin1(kXqvTreeRootId)), 42);
  // Main has no child topics, and 8 is the image a childless node shows when it has no icon of its
  // own.
  EXPECT_EQ(w->chtTopics->NodeImage(Main), 8);
  EXPECT_EQ(TXqvAnalyzerTopicChart::LevelColor(7, false), QColor(0xD3, 0xF4, 0xA5));
  EXPECT_EQ(TXqvAnalyzerTopicChart::LevelColor(1, true), QColor(0x00, 0x50, 0xC0));
  w->chtTopics->SetSelected(QString::fromLatin1(kXqvTreeRootId));
  // Collapsing from the root hides the three topics and leaves 1 node. The root keeps image 42
  // whether open or collapsed.
  w->chtTopics->ExpandAll(QString::fromLatin1(kXqvTreeRootId), false);
  EXPECT_EQ(w->chtTopics->ShownNodes().size(), 1);
  EXPECT_EQ(w->chtTopics->NodeImage(QString::fromLatin1(kXqvTreeRootId)), 42);

  // The page shown decides the grid of the export.
  ASSERT_TRUE(w->ClickEntry(QStringLiteral("Charts")));
  EXPECT_EQ(w->ShownPage(), QStringLiteral("Charts"));
  // The chart page has no grid, so the answer is null and callers must be ready for that.
  EXPECT_EQ(w->CurrentGrid(), nullptr);
  ASSERT_TRUE(w->ClickEntry(QStringLiteral("Hyperlinks")));
  // The grid must be the very object the frame hands out, not merely one with equal content.
  EXPECT_EQ(w->CurrentGrid(), w->FrameOfPage(QStringLiteral("Hyperlinks"))->GetFrameInfoObject());
  ASSERT_TRUE(w->ClickEntry(QStringLiteral("General information")));
  EXPECT_EQ(w->CurrentGrid(), w->grdGeneralInfo);

  // Closing drops the results: the button text, the placeholders, the report rows and the chart
  // all return to their state before the first analysis.
  w->close();
  EXPECT_EQ(w->btnAnalyze->text(), QStringLiteral("Analyze"));
  EXPECT_EQ(w->RowValue(QStringLiteral("rowNbOfHyperlinks")), QStringLiteral("<unknown>"));
  EXPECT_EQ(Rows(w, "Hyperlinks"), 0);
  EXPECT_FALSE(w->chtTopics->isEnabled());
  w->Show();
  EXPECT_EQ(w->ShownPage(), QStringLiteral("General information"));
  // Showing the window again does not bring the counts back by itself; this request runs the
  // analysis that refills them.
  w->HandleRefreshRequest();
  EXPECT_EQ(w->RowValue(QStringLiteral("rowNbOfHyperlinks")), QStringLiteral("1"));
}

TEST_F(AnalyzerWindows, BothWindowsTakeTheFramesRequests) {
  // The casts to the shared base give the braced list one element type, so a single loop can drive
  // both windows.
  for (TwinAnalyzerWindow* w : {static_cast<TwinAnalyzerWindow*>(ProjectWindow()),
                                static_cast<TwinAnalyzerWindow*>(TopicWindow())}) {
    SCOPED_TRACE(w->objectName().toStdString());
    w->Show();
    ASSERT_TRUE(w->ClickEntry(QStringLiteral("General information")));
    // The index is not the gallery position: in the project window Charts stands at position 1,
    // yet 1 marks Hyperlinks in both windows.
    w->HandleTabChangeRequest(1);  // marks Hyperlinks, shows the same page
    EXPECT_EQ(w->CheckedEntry(), QStringLiteral("Hyperlinks"));
    EXPECT_EQ(w->ShownPage(), QStringLiteral("General information"));
    // An index with no matching page is ignored, and the earlier mark stays.
    w->HandleTabChangeRequest(9);
    EXPECT_EQ(w->CheckedEntry(), QStringLiteral("Hyperlinks"));
    // Progress 0 of 5 brings the bar up, 3 of 5 moves it, and reaching the total at 5 of 5 hides
    // it again.
    w->HandleRefreshProgressRequest(0, 5);
    EXPECT_TRUE(w->pbProgress->isVisible());
    w->HandleRefreshProgressRequest(3, 5);
    EXPECT_EQ(w->pbProgress->value(), 3);
    EXPECT_TRUE(w->pbProgress->isVisible());
    w->HandleRefreshProgressRequest(5, 5);
    EXPECT_FALSE(w->pbProgress->isVisible());
  }
  // Closing the project closes both.
  XqvProjects->CloseProject();
  // Resolving again gives the same two windows, so this checks the ones shown in the loop above.
  EXPECT_FALSE(ProjectWindow()->isVisible());
  EXPECT_FALSE(TopicWindow()->isVisible());
}

TEST_F(AnalyzerWindows, TheTopicWindowAnalysesOneTopicAndFollowsTheMainWindow) {
  TwinAnalyzerTopic* w = TopicWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Topic analyzer"));
  const QStringList entries = w->GalleryEntries();
  EXPECT_EQ(entries.mid(0, 2), (QStringList{"General information", "Hyperlinks"}));
  EXPECT_EQ(entries.last(), QStringLiteral("Generation matrix"));
  EXPECT_FALSE(entries.contains(QStringLiteral("Charts")));

  // No Show call is needed first: AnalyzeTopic brings the window up as well as filling it.
  w->AnalyzeTopic(Main);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->ShownPage(), QStringLiteral("General information"));
  EXPECT_EQ(w->RowValue(QStringLiteral("rowTopicTitle")), QStringLiteral("Main"));
  EXPECT_EQ(w->RowValue(QStringLiteral("rowTopicUniqueId")), Main);
  EXPECT_EQ(w->RowValue(QStringLiteral("rowNbOfWords")), QStringLiteral("7"));
  EXPECT_EQ(w->RowValue(QStringLiteral("rowNbOfHyperlinks")), QStringLiteral("1"));
  EXPECT_EQ(Rows(w, "Hyperlinks"), 1);
  // The matrix has one row per build, not per topic, so the build list supplies the expected
  // count.
  EXPECT_EQ(Rows(w, "Generation matrix"), static_cast<int>(XqvBuilds->GetBuildList().size()));
  EXPECT_FALSE(w->ReporterLibraryItems().LibItemList().contains(Folder));
  auto* matrix = dynamic_cast<TfrmAnalyzerGenerationMatrix*>(w->FrameOfPage(QStringLiteral("Generation matrix")));
  ASSERT_TRUE(matrix);
  EXPECT_EQ(matrix->CurrentTopicId(), Main);

  // Following: the main window's topic changes re-analyse while shown,
  // and the breadcrumb shows the path of its current topic.
  EXPECT_FALSE(w->BreadCrumbTopic->isVisible());
  // The main window's topic is set before following starts, so the breadcrumb has a path to show
  // as soon as the box is clicked.
  ASSERT_TRUE(XqvUI->SetCurrentTopic(Main));
  w->chkAutoFollow->click();
  // The check box and the action share one state, so a click on the box must check the action too.
  EXPECT_TRUE(w->actnAutoFollow->isChecked());
  EXPECT_TRUE(w->BreadCrumbTopic->isVisible());
  EXPECT_EQ(w->BreadCrumbTopic->PathKeys().last(), Main);
  ASSERT_TRUE(XqvUI->SetCurrentTopic(Target));
  // The event is raised by hand with the previous topic first and the new one second; the window
  // analyses the second.
  Events->OnUICurrentTopicChanged().Invoke(Main, Target);
  EXPECT_EQ(w->AnalyzedTopicId(), Target);
  EXPECT_EQ(w->RowValue(QStringLiteral("rowTopicTitle")), QStringLiteral("Target"));
  // Target contains no links, so the row left from Main must be gone.
  EXPECT_EQ(Rows(w, "Hyperlinks"), 0);
  const QStringList path = w->BreadCrumbTopic->PathKeys();
  ASSERT_GE(path.size(), 2);
  EXPECT_EQ(path.last(), Target);
  EXPECT_TRUE(w->BreadCrumbTopic->PathText().endsWith(QStringLiteral(" \u203A Target")));
  // A part selects its topic; a caption edited in the table shows at once.
  w->BreadCrumbTopic->ActivatePart(path.first());
  EXPECT_EQ(XqvUI->GetCurrentTopic(), path.first());
  // Choosing the first part makes it the current topic, and the path shrinks to that one part.
  EXPECT_EQ(w->BreadCrumbTopic->PathKeys(), QStringList{path.first()});
  // Back to Target, so that the renamed topic is again the last part of the path.
  ASSERT_TRUE(XqvUI->SetCurrentTopic(Target));
  XqvTopics->SetTopicCaption(Target, QStringLiteral("Renamed"));
  EXPECT_TRUE(w->BreadCrumbTopic->PathText().endsWith(QStringLiteral("Renamed")));

  // Closed: placeholders, empty reports (the matrix keeps its rows),
  // nothing analysed on a topic change; the next request refills.
  w->close();
  EXPECT_EQ(w->RowValue(QStringLiteral("rowTopicTitle")), QStringLiteral("<unknown>"));
  EXPECT_EQ(Rows(w, "Generation matrix"), static_cast<int>(XqvBuilds->GetBuildList().size()));
  Events->OnUICurrentTopicChanged().Invoke(Target, Main);
  // Main was announced while the window was closed, so the analysed topic is still Target. Closing
  // stops the analysis but leaves auto-follow checked.
  EXPECT_EQ(w->AnalyzedTopicId(), Target);
  EXPECT_TRUE(w->actnAutoFollow->isChecked());
  w->AnalyzeTopic(Main);
  EXPECT_EQ(w->RowValue(QStringLiteral("rowTopicTitle")), QStringLiteral("Main"));
  EXPECT_EQ(Rows(w, "Hyperlinks"), 1);
}

TEST_F(AnalyzerWindows, AFailedAnalysisSaysSoAndKeepsThePreviousValues) {
  // A reporter that throws on its first callback, which makes an analysis fail partway through.
  struct TThrower : TXqvAnalyzerReporter {
    using TXqvAnalyzerReporter::TXqvAnalyzerReporter;
    void CallBack(const QString&, TCustomRVData&, TCustomRVItemInfo*, int, bool&) override {
      throw std::runtime_error("reporter failed");
    }
  };
  TwinAnalyzerProject* p = ProjectWindow();
  TwinAnalyzerTopic* t = TopicWindow();
  p->Show();
  // Both windows first complete a good analysis, so there are earlier values that the failure
  // could wipe out.
  p->actnAnalyze->trigger();
  t->AnalyzeTopic(Main);
  // Attached only now, so the passes above succeed and just the next one in each window fails.
  TThrower failP(&p->Analyzer()), failT(&t->Analyzer());
  // One answer is queued for each window's error message, matching the 2 requests expected below.
  Dialogs->Then(Pressed(mrOk)).Then(Pressed(mrOk));
  p->actnAnalyze->trigger();
  t->actnRefresh->trigger();
  ASSERT_EQ(Dialogs->Requests().size(), 2u);
  for (const auto& r : Dialogs->Requests()) {
    EXPECT_EQ(r.Text, QStringLiteral("An error occurred while analyzing this project"));
    EXPECT_EQ(r.DlgType, mtError);
  }
  EXPECT_EQ(p->RowValue(QStringLiteral("rowNbOfHyperlinks")), QStringLiteral("1"));
  EXPECT_EQ(t->RowValue(QStringLiteral("rowTopicTitle")), QStringLiteral("Main"));
  EXPECT_EQ(Rows(t, "Hyperlinks"), 1);
  // The commands must be usable again after a failure, or the user could not retry.
  EXPECT_TRUE(p->actnAnalyze->isEnabled());
  EXPECT_TRUE(t->actnRefresh->isEnabled());
}

}  // namespace

// Needs no project or window: the chart is bound directly to a topic list made by hand.
TEST(AnalyzerChart, ANodeKeepsItsTopicsOwnIconAndOtherwiseShowsItsState) {
  // root > parent (own icon 17) > child; root > plain > leaf; root > lone
  const auto topic = [](const char* anId, const char* aParent, int anOrder) {
    TXqvTopicsInfo t;
    t.Id = QLatin1String(anId);
    // The caption repeats the id, as only the ids matter to the checks.
    t.Caption = t.Id;
    t.ParentId = QLatin1String(aParent);
    t.Order = anOrder;
    return t;
  };
  const TXqvTopicsInfoArray topics{topic("parent", "root", 0), topic("child", "parent", 0), topic("plain", "root", 1),
                                   topic("leaf", "plain", 0), topic("lone", "root", 2)};
  // Topics missing here make the callback return -1, which means no icon of their own, so the
  // chart falls back to the state image.
  const QHash<QString, int> own{{QStringLiteral("parent"), 17}, {QStringLiteral("lone"), 5}};
  TXqvAnalyzerTopicChart chart;
  chart.Bind(QStringLiteral("root"), QStringLiteral("Project"), topics, false,
             [&](const QString& anId) { return own.value(anId, -1); });
  // plain is opened so that leaf becomes a shown node, while parent is collapsed to prove that its
  // own icon 17 wins over its state.
  chart.ExpandAll(QStringLiteral("plain"), true);
  chart.ExpandAll(QStringLiteral("parent"), false);
  // 17 and 5 are the topics' own icons. The rest show state: 42 for the root, 1 for the open node
  // plain and 8 for leaf, which has no children.
  const struct {
    const char* Id;
    int Image;
  } cases[] = {{"root", 42}, {"parent", 17}, {"lone", 5}, {"plain", 1}, {"leaf", 8}};
  for (const auto& c : cases) EXPECT_EQ(chart.NodeImage(QLatin1String(c.Id)), c.Image) << c.Id;
  chart.ExpandAll(QStringLiteral("plain"), false);
  // With no icon of its own, plain goes from 1 when open to 0 when collapsed.
  EXPECT_EQ(chart.NodeImage(QStringLiteral("plain")), 0);
  // Without icons every node shows its state.
  chart.Bind(QStringLiteral("root"), QStringLiteral("Project"), topics, false);
  // The same topic showed 5 before; bound without the callback it falls back to 8, the image of a
  // childless node.
  EXPECT_EQ(chart.NodeImage(QStringLiteral("lone")), 8);
}

TEST_F(AnalyzerWindows, ABreadCrumbThatCannotBeBoundIsLoggedAndStopsTheWindow) {
  // A topics table without the image field.
  auto store = std::make_shared<TXqvMemTableStore>(QStringLiteral("topics"));
  store->SetColumns({{QStringLiteral("idtopics")}, {QStringLiteral("caption")}, {QStringLiteral("idparent")}});
  TXqvMemDataTable table(store);
  // The handler captures the local table by reference and hands out its address, so it must be
  // removed before the table goes out of scope.
  const auto id = Events->OnDataTableNeeded().Add([&](const QString& aName, bool, TXqvMemDataTable*& aTable) {
    if (aName == QLatin1String("topics")) aTable = &table;
  });
  // The window is constructed directly, not resolved, so the container's own window is left alone
  // and the exception reaches the test.
  EXPECT_THROW(TwinAnalyzerTopic(), EXqvDataSetError);
  Events->OnDataTableNeeded().Remove(id);
  const auto log = std::dynamic_pointer_cast<TXqvFakeDebugLogging>(
      xqv::di::GlobalContainer().Resolve<IXqvServiceDebugLogging>());
  ASSERT_TRUE(log);
  // The error is both logged and thrown on, and the log must name the setup step exactly once.
  EXPECT_EQ(log->Lines.filter(QStringLiteral("TwinAnalyzerTopic.DoSetup_BreadCrumb")).size(), 1);
}
