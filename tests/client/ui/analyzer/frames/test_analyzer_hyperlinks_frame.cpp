// The hyperlinks report frame over a new project on the real server library:
// its rows, filters and navigation, and the update and clear actions read
// back from the saved project, inside a window that takes its requests.
#include "AnalyzerFixture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTest>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Frame.Analyzer.Hyperlinks.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "u_Cli_Func_UI.h"

using namespace analyzertest;

namespace {

using F = TfrmAnalyzerHyperlinks;

// A window that hosts the frame and counts what it is asked.
class THost : public TXqvForm, public IXqvFormHandlesRefreshRequests, public IXqvFormHandlesRefreshProgressRequests {
 public:
  int Refreshes = 0;
  QList<QPair<int, int>> Progress;
  void HandleRefreshRequest() override { ++Refreshes; }
  void HandleRefreshProgressRequest(int aPosition, int aMax) override { Progress << qMakePair(aPosition, aMax); }
};

// Plays the link editor: keeps the text and target it was offered and hands back NewTarget. An
// empty NewTarget acts as a cancel, returning false, though aTarget is overwritten in that case
// too.
class TFakeHyperlinkDialog : public IXqvCliFormHyperlinkEdit {
 public:
  QString SeenText, SeenTarget, NewTarget;
  bool EditHyperlink(bool, bool, QString& aText, QString& aTarget, QString&) override {
    SeenText = aText;
    SeenTarget = aTarget;
    aTarget = NewTarget;
    return !NewTarget.isEmpty();
  }
};

class AnalyzerHyperlinksFrame : public TAnalyzerFixture {
 protected:
  void SetUp() override {
    TAnalyzerFixture::SetUp();
    // Made first because its id goes into the first link of the next document.
    Target = NewTopic(QStringLiteral("Target"));
    TDoc d;
    d.LinkText(QStringLiteral("to target"), QStringLiteral("topiclink,%1,a1,").arg(Target));
    // An id no topic has, which is to be reported as broken; the next link has no id at all and is
    // not.
    d.Text(QStringLiteral(" ")).LinkText(QStringLiteral("to nowhere"), QStringLiteral("topiclink,NOPE0000000000000000000000000000,,"));
    d.Text(QStringLiteral(" ")).LinkText(QStringLiteral("empty"), QStringLiteral("topiclink,,,"));
    d.Text(QStringLiteral(" ")).LinkText(QStringLiteral("mail"), QStringLiteral("urltopic,mailto:a@b.example,Hello,"));
    d.Text(QStringLiteral(" ")).LinkText(QStringLiteral("web"), QStringLiteral("urltopic,http://x.example,_blank,"));
    d.Text(QStringLiteral(" ")).LinkText(QStringLiteral("count"), QStringLiteral("counterlink,C1,,"));
    Main = NewTopic(QStringLiteral("Main"), &d);
    TDoc s;
    s.Text(QStringLiteral("in ")).LinkText(QStringLiteral("snippet link"), QStringLiteral("urltopic,http://s.example,,"));
    Snippet = NewSnippet(QStringLiteral("Snip"), s);
    SaveAndReopen();
    Host = std::make_unique<THost>();
    Host->resize(800, 400);
    // Created without a parent; SetupAndShowFrame places it in the host, which then deletes it, so
    // TearDown resets just Host.
    Frame = new F();
    Frame->SetupAndShowFrame(Host.get(), alClient, clNone);
    Host->show();
    Fill(true);
  }
  void TearDown() override {
    // The window and its frame go before the base fixture is torn down.
    Host.reset();
    TAnalyzerFixture::TearDown();
  }
  // Analyses the project and shows the links, as the project window does
  // (aAll) or as the topic window does.
  void Fill(bool aAll) {
    TXqvAnalyzer a;
    // Reporters attach themselves to the analyzer on construction, so they must exist before
    // Analyze() runs; words is not read, but makes the run take in snippets.
    TXqvAnalyzerReporterLinks links(&a);
    TXqvAnalyzerReporterWordsAndSpelling words(&a);
    ASSERT_TRUE(a.Analyze());
    TXqvFrameAnalyzerHyperlinkOptions o;
    // Held by value in the look-ups below, so these still work when the analyzer is gone at the
    // end of Fill. An unknown id gives an empty caption.
    const TXqvTopicsInfoArray topics = a.TopicList();
    const TXqvLibraryItemsInfoArray snippets = a.SnippetList();
    o.DoGetTopicCaptionById = [topics](const QString& anId) {
      for (const auto& t : topics)
        if (t.Id == anId) return t.Caption;
      return QString();
    };
    o.DoGetSnippetCaptionById = [snippets](const QString& anId) {
      for (const auto& s : snippets)
        if (s.Id == anId) return s.Caption;
      return QString();
    };
    o.ShowColumnFoundIn = o.ShowFilterSnippets = o.ShowFilterTopics = aAll;
    Frame->ShowResults(links.Links(), o);
  }
  // Searches the unfiltered model, so a row hidden by a filter is found too. Gives the first
  // match, or -1, which the tests use to show that a link is gone.
  int RowOf(const QString& aCaption) const {
    for (int r = 0; r < Frame->Model()->rowCount(); ++r)
      if (Frame->Value(r, F::grdLinksColCaption).toString() == aCaption) return r;
    return -1;
  }
  // The selection is cleared once and then added to, so {"web", "snippet link"} leaves two rows
  // selected with the focus on the last. Model indexes are mapped through the filter because the
  // grid takes indexes of that proxy; a row filtered out has none there.
  void Select(const QStringList& aCaptions) {
    TXqvGridView* g = Frame->GridView();
    g->clearSelection();
    for (const QString& c : aCaptions) {
      const QModelIndex source = Frame->Filter()->mapFromSource(Frame->Model()->index(RowOf(c), 0));
      g->SelectSourceIndex(source);
      g->SetFocusedSourceIndex(source);
    }
  }
  QString Target, Main, Snippet;
  std::unique_ptr<THost> Host;
  F* Frame = nullptr;  // owned by the host
};

TEST_F(AnalyzerHyperlinksFrame, RowsShowKindTargetAndPlace) {
  // Covers the cases one by one: <Broken> marks an id without a topic, a link with an empty id
  // shows no action, and the counter link has no kind name.
  struct TRow {
    const char* Caption;
    QString Kind, Action, Extra, FoundIn;
  } rows[] = {
      {"to target", "Topic", "Target", "Anchor: a1", "Topic: Main"},
      {"to nowhere", "Topic", "<Broken>", "", "Topic: Main"},
      {"empty", "Topic", "", "", "Topic: Main"},
      {"mail", "Internet/E-Mail", "mailto:a@b.example", "Subject: Hello", "Topic: Main"},
      {"web", "Internet/E-Mail", "http://x.example", "Target: _blank", "Topic: Main"},
      {"count", "", "C1", "", "Topic: Main"},
      {"snippet link", "Internet/E-Mail", "http://s.example", "", "Snippet: Snip"},
  };
  // Six links in Main and one in the snippet.
  ASSERT_EQ(Frame->Model()->rowCount(), 7);
  EXPECT_EQ(Frame->GetFrameInfoObject(), Frame->GridView());
  for (const TRow& r : rows) {
    const int row = RowOf(QLatin1String(r.Caption));
    ASSERT_GE(row, 0) << r.Caption;
    EXPECT_EQ(Frame->Value(row, F::grdLinksColKind).toString(), r.Kind) << r.Caption;
    EXPECT_EQ(Frame->Value(row, F::grdLinksColAction).toString(), r.Action) << r.Caption;
    EXPECT_EQ(Frame->Value(row, F::grdLinksColExtra).toString(), r.Extra) << r.Caption;
    EXPECT_EQ(Frame->Value(row, F::grdLinksColFoundIn).toString(), r.FoundIn) << r.Caption;
  }
  const int snippetRow = RowOf(QStringLiteral("snippet link"));
  // A snippet row leaves the topic id unset, not merely empty, which tells the two kinds of row
  // apart.
  EXPECT_FALSE(Frame->Value(snippetRow, F::grdLinksColTopicId).isValid());
  EXPECT_EQ(Frame->Value(snippetRow, F::grdLinksColSnippetId).toString(), Snippet);
  EXPECT_EQ(Frame->Value(0, F::grdLinksColCaption).toString(), QStringLiteral("snippet link")) << "the last found first";
  // The columns from grdLinksColTopicId on are to stay hidden, so one meant to be seen must come
  // before it in the enum.
  for (int c = F::grdLinksColTopicId; c < F::grdLinksColCount; ++c) EXPECT_TRUE(Frame->GridView()->isColumnHidden(c));
  EXPECT_FALSE(Frame->actnLocate->isEnabled()) << "no row selected";
}

TEST_F(AnalyzerHyperlinksFrame, FiltersSurviveARefillAndTheTopicWindowHidesWhereLinksAre) {
  Frame->actnFilterBroken->trigger();
  // Just "to nowhere"; the link with an empty id does not count as broken.
  EXPECT_EQ(Frame->VisibleRowCount(), 1);
  Fill(true);
  EXPECT_EQ(Frame->VisibleRowCount(), 1) << "a filter chosen before a refresh still applies";
  Frame->actnFilterSnippets->trigger();
  // A filter replaces the one before: broken and in a snippet together would match nothing, and
  // likewise the 6 below is the full number of topic rows.
  EXPECT_EQ(Frame->VisibleRowCount(), 1);
  Frame->actnFilterTopics->trigger();
  EXPECT_EQ(Frame->VisibleRowCount(), 6);
  Frame->actnFilterClear->trigger();
  EXPECT_EQ(Frame->VisibleRowCount(), 7);
  EXPECT_FALSE(Frame->Filter()->Active());
  Fill(false);
  EXPECT_TRUE(Frame->GridView()->isColumnHidden(F::grdLinksColFoundIn));
  EXPECT_FALSE(Frame->actnFilterTopics->isVisible());
  EXPECT_FALSE(Frame->actnFilterSnippets->isVisible());
  EXPECT_TRUE(Frame->actnFilterBroken->isVisible());
  Fill(true);
  EXPECT_FALSE(Frame->GridView()->isColumnHidden(F::grdLinksColFoundIn));
}

TEST_F(AnalyzerHyperlinksFrame, LocatingATopicRowMakesItsTopicCurrent) {
  ASSERT_TRUE(XqvUI);
  // Start from another topic, so that Main becomes current through the locate action.
  XqvUI->SetCurrentTopic(Target);
  Select({QStringLiteral("web")});
  ASSERT_TRUE(Frame->actnLocate->isEnabled());
  Frame->actnLocate->trigger();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), Main);
  EXPECT_TRUE(Host->isVisible()) << "the analyzer window stays open";
}

TEST_F(AnalyzerHyperlinksFrame, ClearingRemovesTheLinksInTopicsAndSnippets) {
  Select({QStringLiteral("web"), QStringLiteral("snippet link")});
  ASSERT_EQ(Frame->SelectedRows().size(), 2);
  Dialogs->Then(Pressed(mrNo));
  Frame->actnClear->trigger();  // not confirmed: nothing happens
  // A confirmed run asks twice: whether to change the links, then whether to refresh. With the
  // refused run before it that makes three requests, the second of which is the confirmation
  // checked below.
  Dialogs->Then(Pressed(mrYes)).Then(Pressed(mrYes));
  Frame->actnClear->trigger();
  ASSERT_EQ(Dialogs->Requests().size(), 3u);
  EXPECT_EQ(Dialogs->Requests()[1].Text, QStringLiteral("This action will update 2 hyperlinks. It can't be undone. Continue ?"));
  EXPECT_EQ(Dialogs->Last().Text,
            QStringLiteral("2 items have been updated in 2 topics/snippets.\r\nRefresh the project analyzer ?"));
  EXPECT_EQ(Dialogs->Last().DlgType, mtWarning);
  EXPECT_EQ(Host->Refreshes, 1);
  EXPECT_FALSE(Host->Progress.isEmpty());
  EXPECT_TRUE(Frame->SelectedRows().isEmpty());
  SaveAndReopen();
  Fill(true);
  // 7 rows less the 2 cleared; the links are gone from the saved project and not just from the
  // grid.
  EXPECT_EQ(Frame->Model()->rowCount(), 5);
  EXPECT_LT(RowOf(QStringLiteral("web")), 0);
  EXPECT_LT(RowOf(QStringLiteral("snippet link")), 0);
  auto snippet = Stored(Snippet, true);
  ASSERT_TRUE(snippet);
  EXPECT_EQ(snippet->GetPlainText().trimmed(), QStringLiteral("in snippet link")) << "the text stays";
}

TEST_F(AnalyzerHyperlinksFrame, UpdatingOneLinkOffersItsTextAndTargetAndChangesOnlyTheTarget) {
  auto dialog = std::make_shared<TFakeHyperlinkDialog>();
  dialog->NewTarget = QStringLiteral("topiclink,%1,,").arg(Target);
  // Registered before the action is triggered, so the frame finds this dialog when it asks the
  // container for a link editor.
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormHyperlinkEdit>(dialog);
  Select({QStringLiteral("to nowhere")});
  // Yes confirms the change, No declines the refresh, so the host must not be asked for one.
  Dialogs->Then(Pressed(mrYes)).Then(Pressed(mrNo));
  Frame->actnUpdate->trigger();
  EXPECT_EQ(dialog->SeenText, QStringLiteral("to nowhere"));
  EXPECT_EQ(dialog->SeenTarget, QStringLiteral("topiclink,NOPE0000000000000000000000000000,,"));
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("1 items have been updated in 1 topics/snippets.\r\nRefresh the project analyzer ?"));
  EXPECT_EQ(Host->Refreshes, 0) << "answered No";
  SaveAndReopen();
  Fill(true);
  const int row = RowOf(QStringLiteral("to nowhere"));
  ASSERT_GE(row, 0);
  // The action column shows the caption of the new topic, the row target column the raw link.
  EXPECT_EQ(Frame->Value(row, F::grdLinksColAction).toString(), QStringLiteral("Target"));
  EXPECT_EQ(Frame->Value(row, F::grdLinksColRowTarget).toString(), dialog->NewTarget);
  Frame->actnFilterBroken->trigger();
  EXPECT_EQ(Frame->VisibleRowCount(), 0);
}

TEST_F(AnalyzerHyperlinksFrame, ClosingTheWindowEmptiesTheGridAndTheFilter) {
  Frame->actnFilterBroken->trigger();
  // The window is closed but not destroyed, so its frame can still be read.
  Host->close();
  EXPECT_EQ(Frame->Model()->rowCount(), 0);
  EXPECT_FALSE(Frame->Filter()->Active());
}

TEST_F(AnalyzerHyperlinksFrame, TheContainerMakesANewFrameEachTime) {
  auto& c = xqv::di::GlobalContainer();
  RegisterFrameAnalyzerHyperlinks(c);
  // Both are held at once, so differing addresses prove two objects.
  auto a = c.Resolve<IXqvCliFrameAnalyzerHyperlinks>();
  auto b = c.Resolve<IXqvCliFrameAnalyzerHyperlinks>();
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(dynamic_cast<QObject*>(a.get())->objectName(), dynamic_cast<QObject*>(b.get())->objectName());
}

}  // namespace
