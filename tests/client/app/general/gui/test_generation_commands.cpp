// The general module's generation, tools, search and navigation commands
// offscreen, on the program's container with the real server library and a
// copy of the sample project: the commands whose windows do not exist yet
// stay disabled, stand-in windows get what the commands hand over, the
// favourites and the history move the topic editor (a shown edit widget
// standing for the topic editor page), and the search commands work on the
// main window's result list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Cli.Types.NavigationHistory.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "XqvModalAnswers.h"
#include "XqvGeneralModuleFixture.h"
#include "XqvRichViewEdit.h"
#include "Xqv.RichText.Data.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.GenerationCommands.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_Main.h"

namespace {

// The generate window as the commands see it.
class TGenerate : public TXqvForm, public IXqvCliFormGenerate {
 public:
  QStringList Calls;
  bool Raise = false;
  const TXqvGeneratorClass* Class = nullptr;
  int SuspendedDuringCall = -1;
  void SetLogMode(int aLogMode) override { Calls << QStringLiteral("SetLogMode(%1)").arg(aLogMode); }
  bool QuickGenerate(const TXqvGeneratorClass* aGeneratorClass, const QString& aTemplatePath) override {
    Calls << QStringLiteral("QuickGenerate(%1)").arg(aTemplatePath);
    Class = aGeneratorClass;
    SuspendedDuringCall = modDataConnection->DataControlsUpdateCount();
    if (Raise) throw Exception(QStringLiteral("no generation today"));
    return true;
  }
  int ShowModal() override {
    Calls << QStringLiteral("ShowModal");
    return mrOk;
  }
};

class TWebServer : public IXqvCliFormHttpServer {
 public:
  int Launched = 0;
  void LaunchServer() override { ++Launched; }
  void LaunchServer(const QString&, int, bool) override { ADD_FAILURE() << "launched with arguments"; }
};

class GenerationCommands : public xqvtest::TGeneralModuleFixture {
 protected:
  void SetUp() override {
    TGeneralModuleFixture::SetUp();
    E = std::make_unique<TXqvRichViewEdit>();
    XqvEditorHelper->SetupEditorProperties(E.get());
    E->resize(480, 320);
    E->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(E.get()));
    TopicEditor = Events->OnTopicEditorRvEditorNeeded().Add([this](QObject*& anEditor) { anEditor = &E->RichViewEdit(); });
    // The main window's result list, in a window of its own.
    Main = std::make_unique<QWidget>();
    Main->setLayout(new QVBoxLayout);
    Results = new TXqvFindResultsList(Main.get());
    Main->layout()->addWidget(Results);
    MainForm = Events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anObject) {
      if (aType == uiMainForm) anObject.ObjectInstance = Main.get();
    });
    Project = OpenSampleCopy();
    ASSERT_FALSE(Project.isEmpty());
    kAbout = TopicId(QStringLiteral("About this sample"));
    kNew = TopicId(QStringLiteral("What is new"));
    kConventions = TopicId(QStringLiteral("Conventions"));
  }
  void TearDown() override {
    Events->OnTopicEditorRvEditorNeeded().Remove(TopicEditor);
    Events->OnUIControlNeeded().Remove(MainForm);
    Commands.reset();
    Main.reset();
    E.reset();
    TGeneralModuleFixture::TearDown();
  }
  static QString TopicId(const QString& aCaption) {
    const TXqvTopicsInfoArray found = XqvTopics->GetTopicListWithCaption(aCaption, false);
    EXPECT_EQ(found.size(), 1) << aCaption.toStdString();
    return found.empty() ? QString() : found.front().Id;
  }
  // The commands over what the container holds now.
  TXqvGeneralGenerationCommands& MakeCommands() {
    Commands = std::make_unique<TXqvGeneralGenerationCommands>(*Gui);
    return *Commands;
  }
  QAction* A(const QString& aName) {
    QAction* a = Gui->Action(aName);
    EXPECT_TRUE(a) << aName.toStdString();
    return a;
  }
  bool Enabled(const QString& aName) {
    Gui->UpdateActions();
    QAction* a = A(aName);
    return a && a->isEnabled();
  }
  void Run(const QString& aName) {
    ASSERT_TRUE(Enabled(aName)) << aName.toStdString();
    A(aName)->trigger();
  }
  // A topic shown by the topic editor, as the editor page reports it.
  void Visit(const QString& aTopicId) {
    const QString old = XqvUI->GetCurrentTopic();
    ASSERT_TRUE(XqvUI->SetCurrentTopic(aTopicId));
    Events->OnUICurrentTopicChanged().Invoke(old, aTopicId);
    Events->OnTopicEditorReady().Invoke(&E->RichViewEdit());
  }
  // The editor page after a command moved the UI to another topic.
  void EditorLoaded() {
    Events->OnUICurrentTopicChanged().Invoke(QString(), XqvUI->GetCurrentTopic());
    Events->OnTopicEditorReady().Invoke(&E->RichViewEdit());
  }
  void LoadText(const QString& aText) {
    TCustomRVData& doc = E->RichViewEdit().RVData();
    doc.Clear();
    doc.AddNL(aText, 0, 0);
    E->Editor().SetCaret(0, 0);
    E->Format();
  }
  std::pair<int, int> Selection() {
    int start = -1, length = -1;
    E->RichViewEdit().GetLinearSelection(start, length);
    return {start, length};
  }
  QString Project;
  std::unique_ptr<TXqvRichViewEdit> E;
  std::unique_ptr<QWidget> Main;
  TXqvFindResultsList* Results = nullptr;
  std::unique_ptr<TXqvGeneralGenerationCommands> Commands;
  int TopicEditor = 0, MainForm = 0;
  // Topics of the sample (their ids are made when the sample is built).
  QString kAbout, kNew, kConventions;
};

const char* const kQuick[][2] = {
    {"actnGenerateChmDoc", "chm"},   {"actnGenerateHtmlDoc", "html"},    {"actnGenerateWordDoc", "word"},
    {"actnGeneratePdfDoc", "pdf"},   {"actnGenerateEpubDoc", "epub"},    {"actnGenerateMobiDoc", "mobi"},
    {"actnGenerateQtHelp", "qthelp"}, {"actnGenerateMarkdown", "markdown"},
};

}  // namespace

TEST_F(GenerationCommands, WithoutTheirWindowsTheLaterCommandsStayDisabled) {
  // The module made its own commands; each of these is enabled exactly when
  // its window is registered.
  xqv::di::Container& c = xqv::di::GlobalContainer();
  const std::pair<const char*, bool> windows[] = {
      {"actnTranslationEditor", c.IsRegistered<IXqvCliFormTranslationEditor>()},
      {"actnStarterKitEditor", c.IsRegistered<IXqvCliFormStarterKitEditor>()},
      {"actnImport", c.IsRegistered<IXqvCliFormImport>()},
      {"actnAnalyze", c.IsRegistered<IXqvCliFormAnalyzerProject>()},
      {"actnAiAssistant", c.IsRegistered<IXqvCliFormAiAssistant>()},
  };
  for (const auto& [name, registered] : windows) EXPECT_EQ(Enabled(QString::fromLatin1(name)), registered) << name;
  // The generate window and the tags dialog: enabled once registered.
  QStringList generation = {QStringLiteral("actnGenerate")};
  for (const auto& q : kQuick) generation << QString::fromLatin1(q[0]);
  for (const QString& name : generation)
    EXPECT_EQ(Enabled(name), xqv::di::GlobalContainer().IsRegistered<IXqvCliFormGenerate>()) << name.toStdString();
  EXPECT_EQ(Enabled(QStringLiteral("actnManageBuildTags")),
            xqv::di::GlobalContainer().IsRegistered<IXqvCliFormManageBuildTags>());
  // What works now: options, the template editor, statuses, the script
  // editor; the empty result list and the empty history keep their commands
  // off; the favourite containers follow their rules.
  for (const char* name : {"actnOptions", "actnReportTemplateEditor", "acntStatusManage", "actnScriptEditor",
                           "actnFavorites", "actnFavorite5", "actnFavoriteNavigateTo4"})
    EXPECT_TRUE(Enabled(QString::fromLatin1(name))) << name;
  for (const char* name : {"actnSearchClearResults", "actnSearchLocate", "actnHistoryPrevious", "actnHistoryNext"})
    EXPECT_FALSE(Enabled(QString::fromLatin1(name))) << name;
  EXPECT_EQ(A(QStringLiteral("actnFavoriteSetTo3"))->shortcut().toString(), QStringLiteral("Ctrl+Shift+3"));
  EXPECT_EQ(A(QStringLiteral("actnFavoriteNavigateTo3"))->shortcut().toString(), QStringLiteral("Ctrl+3"));

  // The status dialog and the template editor: created, shown modally and
  // released by the command.
  {
    xqvtest::TModalAnswers answers({[](QWidget* aShown) {
                                      EXPECT_EQ(aShown->objectName(), QStringLiteral("winStatus"));
                                      static_cast<QDialog*>(aShown)->reject();
                                    },
                                    [](QWidget* aShown) {
                                      EXPECT_EQ(aShown->objectName(), QStringLiteral("winEditTemplate"));
                                      static_cast<QDialog*>(aShown)->reject();
                                    }});
    Run(QStringLiteral("acntStatusManage"));
    Run(QStringLiteral("actnReportTemplateEditor"));
  }
  EXPECT_TRUE(QApplication::topLevelWidgets().size() > 0);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_NE(w->objectName(), QStringLiteral("winStatus")) << "released";

  // The find and replace window once it is registered: shown modeless.
  const bool findRegistered = xqv::di::GlobalContainer().IsRegistered<IXqvCliFormFindAndReplace>();
  EXPECT_EQ(Enabled(QStringLiteral("actnSearchFindAndReplace")), findRegistered);
  if (findRegistered) {
    Run(QStringLiteral("actnSearchFindAndReplace"));
    auto* find = dynamic_cast<IXqvForm*>(xqv::di::GlobalContainer().Resolve<IXqvCliFormFindAndReplace>().get());
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->IsVisible());
    find->Hide();
  }

  // The web server window once it is registered: no arguments.
  EXPECT_EQ(Enabled(QStringLiteral("actnLaunchWebServer")),
            xqv::di::GlobalContainer().IsRegistered<IXqvCliFormHttpServer>());
  auto server = std::make_shared<TWebServer>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormHttpServer>(server);
  MakeCommands();
  Run(QStringLiteral("actnLaunchWebServer"));
  EXPECT_EQ(server->Launched, 1);
}

TEST_F(GenerationCommands, GenerateAndTheQuickGenerationsReachTheGenerateWindow) {
  auto window = std::make_shared<TGenerate>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormGenerate>(window);
  TXqvGeneralGenerationCommands& commands = MakeCommands();

  Run(QStringLiteral("actnGenerate"));
  EXPECT_EQ(window->Calls, QStringList({QStringLiteral("SetLogMode(0)"), QStringLiteral("ShowModal")}));

  for (const auto& q : kQuick) {
    SCOPED_TRACE(q[1]);
    window->Calls.clear();
    window->Class = nullptr;
    Run(QString::fromLatin1(q[0]));
    const TXqvGeneratorClass* expected = XqvGetGeneratorClass(QString::fromLatin1(q[1]));
    ASSERT_TRUE(expected);
    EXPECT_EQ(window->Class, expected);
    // An empty template path, inside one suspension of the data controls.
    EXPECT_EQ(window->Calls, QStringList({QStringLiteral("QuickGenerate()")}));
    EXPECT_EQ(window->SuspendedDuringCall, 1);
    EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
  }

  // A failing window: the controls are resumed and the failure goes on.
  window->Raise = true;
  EXPECT_THROW(commands.QuickGenerateKind(QStringLiteral("html")), Exception);
  EXPECT_EQ(window->SuspendedDuringCall, 1);
  EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
  // A kind without a generator class reaches the window as null.
  window->Raise = false;
  window->Class = XqvGetGeneratorClass(QStringLiteral("html"));
  commands.QuickGenerateKind(QStringLiteral("nosuchkind"));
  EXPECT_EQ(window->Class, nullptr);
}

TEST_F(GenerationCommands, FavouritesComeBackToTheirTopicAndSelection) {
  MakeCommands();
  LoadText(QStringLiteral("The favourite place of this topic."));
  Visit(kAbout);
  E->RichViewEdit().SetLinearSelection(4, 9);
  Run(QStringLiteral("actnFavoriteSetTo3"));

  Visit(kNew);
  E->RichViewEdit().SetLinearSelection(0, 2);
  // Favourite 4 was never set: nothing moves.
  Run(QStringLiteral("actnFavoriteNavigateTo4"));
  EXPECT_EQ(XqvUI->GetCurrentTopic(), kNew);
  EXPECT_EQ(Selection(), std::make_pair(0, 2));

  Run(QStringLiteral("actnFavoriteNavigateTo3"));
  EXPECT_EQ(XqvUI->GetCurrentTopic(), kAbout);
  EditorLoaded();
  EXPECT_EQ(Selection(), std::make_pair(4, 9));

  // A sender that is not an action does nothing.
  Commands->actnFavoriteSetToExecute(Main.get());

  XqvProjects->SaveProject();
  XqvProjects->CloseProject();  // the server keeps the file locked while open
  const QString row = Sqlite(Project, QStringLiteral("SELECT `value` FROM projectsmeta WHERE `key` = 'Favorite_3'"));
  EXPECT_TRUE(row.contains(kAbout, Qt::CaseInsensitive)) << row.toStdString();
  EXPECT_EQ(Sqlite(Project, QStringLiteral("SELECT count(*) FROM projectsmeta WHERE `key` LIKE 'Favorite_%'")),
            QStringLiteral("1"));
}

TEST_F(GenerationCommands, PreviousAndNextMoveWithoutAddingEntries) {
  MakeCommands();
  TXqvNavigationHistory& history = Core->NavigationHistory();
  history.Clear();
  for (const QString& topic : {kAbout, kNew, kConventions}) Visit(topic);
  ASSERT_EQ(history.Count(), 3);
  EXPECT_FALSE(Enabled(QStringLiteral("actnHistoryNext")));

  Run(QStringLiteral("actnHistoryPrevious"));
  EditorLoaded();
  Run(QStringLiteral("actnHistoryPrevious"));
  EditorLoaded();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), kAbout);
  EXPECT_FALSE(Enabled(QStringLiteral("actnHistoryPrevious")));
  Run(QStringLiteral("actnHistoryNext"));
  EditorLoaded();
  EXPECT_EQ(history.Count(), 3);
  EXPECT_EQ(XqvUI->GetCurrentTopic(), kNew);
  EXPECT_TRUE(history.Current().contains(kNew, Qt::CaseInsensitive));
  EXPECT_TRUE(Enabled(QStringLiteral("actnHistoryNext")));

  // A move to the topic already shown loads nothing: the next visit is
  // still recorded.
  history.Push(history.Current());  // two entries of one topic
  Run(QStringLiteral("actnHistoryPrevious"));
  EXPECT_FALSE(history.IsNextPushActionFromHistory());
  Visit(kConventions);
  EXPECT_TRUE(history.Current().contains(kConventions, Qt::CaseInsensitive));
}

TEST_F(GenerationCommands, ClearResultsAndLocateWorkOnTheResultList) {
  MakeCommands();
  LoadText(QStringLiteral("Find the word here and there."));
  Visit(kNew);
  Results->AddLine(QStringLiteral("Search results: 2 items found..."));
  Results->AddLine(QStringLiteral("... in topic \"What is new\" at Line: 1 - Column: 6"),
                   std::make_unique<TXqvFindResult>(TXqvFindResult{kNew, QStringLiteral("What is new"), 1, 6, 5, 4}));
  Results->AddLine(QStringLiteral("... in topic \"About this sample\" at Line: 1 - Column: 10"),
                   std::make_unique<TXqvFindResult>(TXqvFindResult{kAbout, QStringLiteral("About"), 1, 10, 9, 4}));
  struct TCase {
    const char* Name;
    int Line;  // -1: none selected
    bool Locate;
  };
  const TCase cases[] = {{"nothing selected", -1, false}, {"the heading", 0, false}, {"a result", 1, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Results->clearSelection();
    if (c.Line >= 0) Results->item(c.Line)->setSelected(true);
    EXPECT_TRUE(Enabled(QStringLiteral("actnSearchClearResults")));
    EXPECT_EQ(Enabled(QStringLiteral("actnSearchLocate")), c.Locate);
  }
  // Double click on the heading: nothing.
  Results->clearSelection();
  Results->item(0)->setSelected(true);
  Commands->actnSearchLocateExecute();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), kNew);
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
  Results->clearSelection();
  Results->item(1)->setSelected(true);
  // A result in the topic shown: its range at once.
  Run(QStringLiteral("actnSearchLocate"));
  EXPECT_EQ(Selection(), std::make_pair(5, 4));
  // Double click on another result: its topic, then its range once loaded.
  Results->clearSelection();
  Results->item(2)->setSelected(true);
  Commands->actnSearchLocateExecute();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), kAbout);
  EditorLoaded();
  EXPECT_EQ(Selection(), std::make_pair(9, 4));

  Run(QStringLiteral("actnSearchClearResults"));
  EXPECT_EQ(Results->count(), 0);
  EXPECT_EQ(Results->Result(1), nullptr);
  EXPECT_FALSE(Enabled(QStringLiteral("actnSearchClearResults")));
  EXPECT_FALSE(Enabled(QStringLiteral("actnSearchLocate")));
}
