/*
 * Fills the shared analyzer window with the pages of a single topic and decides when that topic is
 * analysed again. The constructor builds the actions, footer, breadcrumb and pages; the fill
 * functions of the report pages read the reporters and FAnalyzedTopicId at the moment they run. A
 * request from outside, the Refresh button and a followed selection all end in the refresh action,
 * so a new id has to be in FAnalyzedTopicId before it is triggered. A run reloads the caption
 * lists, analyses, writes the general rows and then fills the frames, which need both captions and
 * results.
 */
#include "Xqv.Cli.Forms.Analyzer.Topic.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QSet>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Analyzer.h"
#include "Xqv.Cli.Frame.Analyzer.GenerationMatrix.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.BreadCrumb.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// The row names are keys: actnRefreshExecute and FillCountRows write by them, and SetRowValue
// throws for a name the tree does not hold. A row renamed or dropped here has to change there too.
std::vector<TwinAnalyzerWindow::TGeneralGroup> GeneralRows() {
  return {{"GrpTopic",
           "Topic",
           {{"rowTopicTitle", "Topic title"},
            {"rowTopicUniqueId", "Unique ID"},
            {"rowTopicHelpId", "Help ID"},
            {"rowTopicHelpContext", "Help context number"}}},
          {"GrpStats", "Stats", TwinAnalyzerWindow::CountRows()},
          TwinAnalyzerWindow::LibraryItemRows()};
}

// Linear search by exact id: the first match wins, and an unknown id gives an empty string rather
// than an error.
template <class List>
QString CaptionIn(const List& aList, const QString& anId) {
  for (const auto& i : aList)
    if (i.Id == anId) return i.Caption;
  return {};
}

}  // namespace

// The gallery shows the pages in the order they are added here. General information is clicked at
// the very end, because ClickEntry finds nothing until its page has been added.
TwinAnalyzerTopic::TwinAnalyzerTopic()
    : TwinAnalyzerWindow("winAnalyzerTopic", XqvTr("Topic analyzer"), XqvTr("Analyze a Scrivane topic"),
                         XqvTr("Review various topic properties and references from a single place."), 324,
                         GeneralRows()) {
  resize(988, 690);
  actnRefresh = new QAction(XqvTr("Refresh"), this);
  actnRefresh->setObjectName(QStringLiteral("actnRefresh"));
  connect(actnRefresh, &QAction::triggered, this, [this] { actnRefreshExecute(); });
  actnAutoFollow = new QAction(XqvTr("Follow focused topic"), this);
  actnAutoFollow->setObjectName(QStringLiteral("actnAutoFollow"));
  actnAutoFollow->setCheckable(true);
  connect(actnAutoFollow, &QAction::triggered, this, [this] { actnAutoFollowExecute(); });

  btnRefresh = new QPushButton(actnRefresh->text(), this);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  connect(btnRefresh, &QPushButton::clicked, actnRefresh, &QAction::trigger);
  chkAutoFollow = new QCheckBox(actnAutoFollow->text(), this);
  chkAutoFollow->setObjectName(QStringLiteral("chkAutoFollow"));
  connect(chkAutoFollow, &QCheckBox::clicked, actnAutoFollow, &QAction::trigger);
  // Brings the checkbox in line when the action is switched by code. A click on the box triggers
  // the action, which comes back here with the same state; setChecked does not emit clicked, so
  // there is no loop.
  connect(actnAutoFollow, &QAction::changed, this, [this] {
    chkAutoFollow->setChecked(actnAutoFollow->isChecked());
    btnRefresh->setEnabled(actnRefresh->isEnabled());
    BreadCrumbTopic->setVisible(actnAutoFollow->isChecked());
  });
  // Disabling the action during a run reaches the button through this signal, so it cannot be
  // clicked until the run is over.
  connect(actnRefresh, &QAction::changed, this, [this] { btnRefresh->setEnabled(actnRefresh->isEnabled()); });
  FooterLayout()->insertWidget(0, chkAutoFollow);
  // Stretch 1 gives the progress bar the spare width between the checkbox and the buttons.
  FooterLayout()->insertWidget(1, pbProgress, 1);
  FooterLayout()->addWidget(btnRefresh);

  BreadCrumbTopic = new TXqvDBBreadCrumb(this);
  BreadCrumbTopic->setObjectName(QStringLiteral("BreadCrumbTopic"));
  MainColumn()->insertWidget(0, BreadCrumbTopic);
  BreadCrumbTopic->hide();

  // The lookups go through the members on each call, so the copies held by the pages see the lists
  // of the latest refresh without being set again.
  auto topicCaption = [this](const QString& anId) { return CachedTopicCaption(anId); };
  auto snippetCaption = [this](const QString& anId) { return CachedSnippetCaption(anId); };
  auto buildCaption = [this](const QString& anId) { return CachedBuildCaption(anId); };
  AddPage(XqvTr("General information"), XqvTr("Details and statistics about the topic"),
          QStringLiteral("General information"), grdGeneralInfo);
  AddReport<IXqvCliFrameAnalyzerHyperlinks>(
      XqvTr("Hyperlinks"), XqvTr("Locate hyperlinks within the topic"), QStringLiteral("Hyperlinks"),
      [this, topicCaption, snippetCaption](auto& aFrame) {
        TXqvFrameAnalyzerHyperlinkOptions o;
        o.DoGetTopicCaptionById = topicCaption;
        o.DoGetSnippetCaptionById = snippetCaption;
        aFrame.ShowResults(FReporterLinks->Links(), o);
      });
  AddReport<IXqvCliFrameAnalyzerAnchors>(
      XqvTr("Anchors"), XqvTr("Locate anchors within the topic"), QStringLiteral("Anchors"),
      [this, topicCaption](auto& aFrame) {
        TXqvFrameAnalyzerAnchorsOptions o;
        o.DoGetTopicCaptionById = topicCaption;
        o.DoGetSnippetCaptionById = [](const QString&) { return XqvTr("Unknown"); };
        aFrame.ShowResults(FReporterLinks->Anchors(), o);
      });
  AddReport<IXqvCliFrameAnalyzerIncomingLinks>(
      XqvTr("Incoming Links"), XqvTr("Display all hyperlinks that point to this topic"),
      QStringLiteral("Incoming links"), [this, topicCaption](auto& aFrame) {
        TXqvFrameAnalyzerIncomingLinksOptions o;
        o.DoGetTopicCaptionById = topicCaption;
        // True for the first fill after FormShow, false for further refreshes while the window
        // stays open. It is cleared after ShowResults, so an exception there leaves the request
        // standing.
        o.IncomingLinksNeedRefresh = FIncomingLinksNeedRefresh;
        aFrame.ShowResults(FAnalyzedTopicId, o);
        FIncomingLinksNeedRefresh = false;
      });
  AddReport<IXqvCliFrameAnalyzerLibraryItems>(
      XqvTr("Library items"), XqvTr("Locate library items within the topic"), QStringLiteral("Library items"),
      [this, topicCaption, snippetCaption, buildCaption](auto& aFrame) {
        TXqvFrameAnalyzerLibraryItemsOptions o;
        o.DoGetBuildCaptionById = buildCaption;
        o.DoGetSnippetCaptionById = snippetCaption;
        o.DoGetTopicCaptionById = topicCaption;
        // Read when the fill runs, not when the page is added, so the filter follows a change of
        // topic.
        o.FilterOnlyShowTopicId = FAnalyzedTopicId;
        aFrame.ShowResults(FReporterLibraryItems->LibItemList(), o);
      });
  AddReport<IXqvCliFrameAnalyzerKeywords>(
      XqvTr("Keywords"), XqvTr("Manage keywords associated with this topic"), QStringLiteral("Keywords"),
      [this](auto& aFrame) {
        TXqvFrameAnalyzerKeywordsOptions o;
        o.FilterOnlyShowTopicId = FAnalyzedTopicId;
        aFrame.ShowResults(FReporterKeywords->KeywordsList(), o);
      });
  AddReport<IXqvCliFrameAnalyzerConditions>(
      XqvTr("Conditions"), XqvTr("Locate conditions within the topic"), QStringLiteral("Conditions"),
      [this, topicCaption](auto& aFrame) {
        TXqvFrameAnalyzerConditionsOptions o;
        o.DoGetTopicCaptionById = topicCaption;
        aFrame.ShowResults(FReporterConditions->Conditions(), o);
      });
  AddReport<IXqvCliFrameAnalyzerSpelling>(
      XqvTr("Spelling"), XqvTr("List all spelling mistakes within the topic"), QStringLiteral("Spelling"),
      [this, topicCaption, snippetCaption](auto& aFrame) {
        TXqvFrameAnalyzerSpellingOptions o;
        o.DoGetTopicCaptionById = topicCaption;
        o.DoGetSnippetCaptionById = snippetCaption;
        aFrame.ShowResults(FReporterWordsAndSpelling->MisspelledWordList(), o);
      });
  AddReport<IXqvCliFrameAnalyzerCharacters>(
      XqvTr("Characters"), XqvTr("List individual characters and their number of occurrences"),
      QStringLiteral("Characters"),
      [this](auto& aFrame) { aFrame.ShowResults(FReporterCounter->CharacterDictionary(), false); });
  AddReport<IXqvCliFrameAnalyzerGenerationMatrix>(
      XqvTr("Generation matrix"), XqvTr("See which builds generate this topic"), QStringLiteral("Generation matrix"),
      [this](auto& aFrame) { aFrame.ShowResults(FAnalyzedTopicId); });

  // The handler captures this, so the id returned by Add is kept for the destructor to remove it.
  // Without an event service the id stays 0.
  if (FSvcEvents)
    FSubTopicChanged = FSvcEvents->OnUICurrentTopicChanged().Add(
        [this](const QString&, const QString& aTopicId) { CurrentTopicChanged(aTopicId); });
  DoSetup_BreadCrumb();
  ClickEntry(XqvTr("General information"));
}

void TwinAnalyzerTopic::DoSetup_BreadCrumb() {
  try {
    if (!FSvcEvents) return;
    // Handed to the handlers to be filled in; it starts as null so that Bind gets a defined value
    // if none of them answers.
    TXqvMemDataTable* topics = nullptr;
    FSvcEvents->OnDataTableNeeded().Invoke(QStringLiteral("topics"), true, topics);
    BreadCrumbTopic->Bind(topics,
                          {QStringLiteral("idtopics"), QStringLiteral("caption"), QStringLiteral("idparent"),
                           QStringLiteral("iconindex"), QString::fromLatin1(kXqvTreeRootId)},
                          XqvProgramImageList(TXqvImageListKind::Topic));
    // A part selects its topic in the main window, which the window follows.
    BreadCrumbTopic->OnPartClick = [](const QString& aTopicId) {
      if (XqvUI) XqvUI->SetCurrentTopic(aTopicId);
    };
    TXqvUiObject actions;
    FSvcEvents->OnUIControlNeeded().Invoke(uiMainActionList, actions);
    // Finds an action of the main window by object name. The result is null when the action list
    // was not supplied or has no such action.
    const auto action = [&actions](const char* aName) {
      return actions.ObjectInstance ? actions.ObjectInstance->findChild<QAction*>(QLatin1String(aName)) : nullptr;
    };
    BreadCrumbTopic->BindActions(action("actnHistoryPrevious"), action("actnHistoryNext"));
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TwinAnalyzerTopic.DoSetup_BreadCrumb"));
    throw;
  }
}

// Without the removal, a later topic change would call into a destroyed window.
TwinAnalyzerTopic::~TwinAnalyzerTopic() {
  if (FSvcEvents && FSubTopicChanged) FSvcEvents->OnUICurrentTopicChanged().Remove(FSubTopicChanged);
}

QString TwinAnalyzerTopic::CachedTopicCaption(const QString& anId) const { return CaptionIn(FCachedTopicList, anId); }
QString TwinAnalyzerTopic::CachedSnippetCaption(const QString& anId) const {
  return CaptionIn(FCachedSnippetList, anId);
}
// Builds carry Name instead of Caption, so CaptionIn cannot serve them. An unknown id gives an
// empty string here too.
QString TwinAnalyzerTopic::CachedBuildCaption(const QString& anId) const {
  for (const TXqvBuildInfo& b : FCachedBuildList)
    if (b.Id == anId) return b.Name;
  return {};
}

// The id is stored before the trigger because actnRefreshExecute takes no argument and reads
// FAnalyzedTopicId. The window is shown first, so the progress of the run can be seen.
void TwinAnalyzerTopic::AnalyzeTopic(const QString& aTopicId) {
  FAnalyzedTopicId = aTopicId;
  Show();
  actnRefresh->trigger();
}

// Analyses the topic of the last run again; the main window's current topic is not asked for.
void TwinAnalyzerTopic::HandleRefreshRequest() { actnRefresh->trigger(); }

// Starts a showing on the general page, whatever page was open before, and has the incoming links
// read afresh by the next fill. It starts no analysis itself: AnalyzeTopic or the refresh action
// does that.
void TwinAnalyzerTopic::FormShow() {
  if (XqvUI) XqvUI->SaveCurrentFrame();
  ClickEntry(XqvTr("General information"));
  FIncomingLinksNeedRefresh = true;
  UpdateBreadCrumb();
}

// One full run for FAnalyzedTopicId. The library item filter and the caption lists are set before
// the analysis, the rows and frames after it, since they read what the reporters collected.
void TwinAnalyzerTopic::actnRefreshExecute() {
  HideHint();
  actnRefresh->setEnabled(false);
  // The destructor enables the action again on every way out: the early return after a failure,
  // the normal end, and an exception from the rows or frames.
  struct TAlways {
    QAction* A;
    ~TAlways() { A->setEnabled(true); }
  } always{actnRefresh};
  RestrictLibraryItems();
  bool ok = false;
  try {
    // Snapshots for the caption lookups of the frames, taken once per run so that a caption does
    // not cost a new query. A missing source gives an empty list, and its captions then come out
    // empty.
    FCachedBuildList = XqvBuilds ? XqvBuilds->GetBuildList() : TXqvBuildInfoArray();
    FCachedSnippetList = XqvLibraryItems ? XqvLibraryItems->GetItemList({xlkSnippet}) : TXqvLibraryItemsInfoArray();
    FCachedTopicList = XqvTopics ? XqvTopics->GetTopicList(false) : TXqvTopicsInfoArray();
    ok = FAnalyzer->AnalyzeSingleTopic(FAnalyzedTopicId);
  } catch (const std::exception&) {
    ok = false;
  }
  // After a failure the rows and frames keep the content they had, because neither is written past
  // this point.
  if (!ok) {
    NotifyAnalysisFailed();
    return;
  }
  // Title and ids come from the analyzer's own topic list, so they belong to the same run as the
  // counts. If the topic is not in it, the rows stay as they are and the frames are still filled.
  for (const TXqvTopicsInfo& t : FAnalyzer->TopicList()) {
    if (t.Id != FAnalyzedTopicId) continue;
    SetRowValue(QStringLiteral("rowTopicTitle"), t.Caption);
    SetRowValue(QStringLiteral("rowTopicUniqueId"), t.Id);
    SetRowValue(QStringLiteral("rowTopicHelpId"), t.HelpId);
    SetRowValue(QStringLiteral("rowTopicHelpContext"), t.HelpContext);
    FillCountRows();
    break;
  }
  ShowResultsInFrames();
}

// Switching on takes over the main window's current topic at once instead of waiting for the next
// selection. Switching off hides the breadcrumb and leaves the analysed topic and its results in
// place.
void TwinAnalyzerTopic::actnAutoFollowExecute() {
  UpdateBreadCrumb();
  if (!actnAutoFollow->isChecked()) return;
  FAnalyzedTopicId = XqvUI ? XqvUI->GetCurrentTopic() : QString();
  actnRefresh->trigger();
}

// The follow switch survives closing, so the visibility test is needed: without it, each topic
// selected in the main window would start an analysis behind a hidden window.
void TwinAnalyzerTopic::CurrentTopicChanged(const QString& aTopicId) {
  if (!isVisible() || !actnAutoFollow->isChecked()) return;
  UpdateBreadCrumb();
  FAnalyzedTopicId = aTopicId;
  actnRefresh->trigger();
}

// The path is refreshed only while following, as the breadcrumb is hidden otherwise; a switch back
// on catches up here.
void TwinAnalyzerTopic::UpdateBreadCrumb() {
  BreadCrumbTopic->setVisible(actnAutoFollow->isChecked());
  if (actnAutoFollow->isChecked()) BreadCrumbTopic->Refresh();
}

// Puts the placeholders back so that the next showing does not start with old numbers.
// FAnalyzedTopicId and the follow switch are left alone, so a refresh after reopening still knows
// its topic.
void TwinAnalyzerTopic::hideEvent(QHideEvent* anEvent) {
  TwinAnalyzerWindow::hideEvent(anEvent);
  HideHint();
  ResetRows();
}

void RegisterFormAnalyzerTopic(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormAnalyzerTopic, TwinAnalyzerTopic>(aContainer);
}
