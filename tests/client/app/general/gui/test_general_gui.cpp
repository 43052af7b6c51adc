// The general module's GUI part offscreen, on the program's container with
// the real server library: the action table and its enabling rules in every
// project state, the UI objects, the colours, the custom colours in
// Settings.ini, the localization of the editing actions and the finishing
// steps.
#include "Xqv.Cli.Services.Api.Styles.h"
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>

#include <map>

#include "../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Components.DevExpress.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.TranslatableString.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.DataSet.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Types.Tree.Entities.h"
#include "XqvRichViewEdit.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// The ini file that the colours test opens under the config directory has the same path as this
// key without its first segment, so the two must change together.
constexpr char kSettingsKey[] = "Software\\Morvane Software\\Scrivane\\V10\\Settings";

// The editing actions' panel as the module sees it: it records what it is
// given and answers the editor set by the test.
class TStandInPanel : public IXqvRVAControlPanel {
 public:
  // Calls append, so the localization test clears the list before each language. A list that is
  // still empty afterwards proves that no language name was set.
  QStringList Languages;
  int Localized = 0;
  // One flat list for both setters: three strings from SetContentFiles, then two from
  // SetStyleFiles. The finishing test compares all five in that order, so a swapped or repeated
  // call shows up as a difference.
  QStringList Files;
  TXqvDictionaries* Spell = nullptr;
  // Not owned. Null stands for "no editor". A test that points it at a local editor sets it back
  // to null before that editor goes out of scope, because the module lives on until TearDown.
  TCustomRichView* Default = nullptr;
  void SetLanguageName(const QString& aName) override { Languages << aName; }
  void LocalizeActions() override { ++Localized; }
  void SetContentFiles(const QString& anExt, const QString& aFilter, const QString& aTitle) override {
    Files << anExt << aFilter << aTitle;
  }
  void SetStyleFiles(const QString& anExt, const QString& aFilter) override { Files << anExt << aFilter; }
  void SetSpellChecker(TXqvDictionaries* aDictionaries) override { Spell = aDictionaries; }
  TCustomRichView* GetDefaultControl() override { return Default; }
};

// Both bases are needed: the bus carries a plain QObject pointer, while the module looks for the
// panel interface behind it. An ordinary QObject given in the same answer must yield no panel.
class TStandInTocPanel : public QObject, public IXqvCliFrameTableOfContentsPanel {
 public:
  void FocusFirstTopic(bool) override {}
};

class TStandInAnalyzer : public IXqvCliFormAnalyzerTopic {
 public:
  void AnalyzeTopic(const QString&) override {}
};

// Held here as well as in the container so that a test can read the logged lines. SetUp creates a
// new one each time, so no lines carry over from the test before.
std::shared_ptr<TXqvFakeDebugLogging> gLog;

// Builds the program's container afresh for each test, replaces the logging and the editing panel
// with recorders, and then creates the modules on top. Much of the state involved is process-wide,
// so whatever SetUp or a test installs there has to be undone in TearDown.
class GeneralGui : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before any service is built, so that settings are read and written in the temporary
    // directory and not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    // The list of finishing procedures is static. One left by an earlier fixture would otherwise
    // run in the finishing test and act on modules that no longer exist.
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    gLog = std::make_shared<TXqvFakeDebugLogging>();
    // Registered after BuildDiContainer, which fills the container, and before the modules are
    // created, so that they find the recorder and not the program's own logging.
    c.RegisterInstance<IXqvServiceDebugLogging>(gLog);
    const auto options = c.Resolve<IXqvCliOptionsGlobal>();
    options->SetIsSilent(true);
    Panel = std::make_shared<TStandInPanel>();
    c.RegisterInstance<IXqvRVAControlPanel>(Panel);
    Events = c.Resolve<IXqvCliServiceEvents>();
    Settings = c.Resolve<IXqvServiceSettings>();
    XqvRegisterFuncObjects();
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    // The GUI part works on the core module by reference, so the core is created first and
    // destroyed last of the two.
    Gui = std::make_unique<TmodGeneralGui>(*Core);
    Data = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  }
  void TearDown() override {
    // The subscribed handlers hold bare pointers to trees and panels that were locals of the test
    // body and are gone by now. They leave the bus before the modules are torn down, so nothing
    // can ask for those objects on the way.
    for (const auto& leave : FUnsubscribe) leave();
    // Reverse order of creation: the GUI part still refers to the core while it is being
    // destroyed.
    Data.reset();
    Gui.reset();
    Core.reset();
    TXqvCliInit::ClearAfterCreateProcedures();
    XqvClearColorButtonSources();
    // The localization test installs a provider that refers to its loop variable. Left in place,
    // it would read a dead object at the next call.
    XqvSetActiveLangIdProvider(nullptr);
    xqv::di::GlobalContainer().Clear();
    gLog.reset();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }

  // An unknown name records a failure that shows the name, but the null pointer is still returned.
  // Callers that use the result directly therefore need a name that is in the table.
  QAction* A(const char* aName) {
    QAction* a = Gui->Action(QString::fromLatin1(aName));
    EXPECT_TRUE(a) << aName;
    return a;
  }
  // Reads the state left by the last pass and starts none itself. After a change, run
  // UpdateActions or ExpectRule first, or the answer is out of date.
  bool On(const char* aName) { return A(aName) && A(aName)->isEnabled(); }
  // Stand-in handlers on every command and editing action but those named.
  void AttachAll(const QSet<QString>& aLeftOut = {}) {
    // A command without a handler is disabled whatever its rule says. With handlers everywhere, a
    // disabled action can be put down to its rule alone.
    for (QAction* a : Gui->actnList().Actions()) {
      const TXqvActionDef* d = Gui->actnList().Definition(a);
      if (aLeftOut.contains(a->objectName())) continue;
      // The other kinds are passed over because AttachHandler refuses them, as the table test
      // checks with actnTopicProperties.
      if (d->Kind == TXqvActionKind::Command || d->Kind == TXqvActionKind::Pack)
        Gui->actnList().AttachHandler(a->objectName(), [](QAction*) {});
    }
  }
  // Goes over the bus as a real selection would, with the module's present topic as the old value,
  // so the module learns of the change by its own subscription.
  void SetCurrentTopic(const QString& anId) { Events->OnUICurrentTopicChanged().Invoke(Core->CurrentTopicId(), anId); }
  // Answers the bus for one kind of UI object.
  void Answer(TUIControlType aType, QObject* anObject, TXqvPairList aProperties = {}) {
    // The object is captured as a bare pointer and the properties as a copy. Changing the answer
    // for a kind means removing the earlier handler first, since handlers add up on the bus.
    const auto id = Events->OnUIControlNeeded().Add([=](TUIControlType t, TXqvUiObject& o) {
      // Other kinds pass through untouched, so their object stays null unless someone else
      // answers.
      if (t != aType) return;
      o.ObjectInstance = anObject;
      o.Properties = aProperties;
    });
    FUnsubscribe.push_back([this, id] { Events->OnUIControlNeeded().Remove(id); });
  }
  // The pointer stays null if nobody on the bus answers for that name, so callers assert on it
  // before use.
  TXqvMemDataTable* Table(const char* aName) {
    TXqvMemDataTable* t = nullptr;
    Events->OnDataTableNeeded().Invoke(QString::fromLatin1(aName), true, t);
    return t;
  }
  // Every action of a rule is enabled (or disabled) after a pass.
  void ExpectRule(TXqvActionRule aRule, bool isEnabled, const QSet<QString>& anExcept = {}) {
    // The pass has to come first: changes to the project, the selection or the editor show up in
    // the actions only after one.
    Gui->UpdateActions();
    // Guards against an empty success. If no action had the rule, or the exceptions covered all of
    // them, the loop would compare nothing and still pass.
    int seen = 0;
    for (QAction* a : Gui->actnList().Actions()) {
      const TXqvActionDef* d = Gui->actnList().Definition(a);
      if (d->Rule != aRule || anExcept.contains(a->objectName())) continue;
      ++seen;
      EXPECT_EQ(a->isEnabled(), isEnabled) << a->objectName().toStdString() << " (" << XqvActionRuleName(aRule) << ")";
    }
    EXPECT_GT(seen, 0) << XqvActionRuleName(aRule);
  }

  xqvtest::TempDir FConfig;
  xqvtest::TempDir FDir;
  QByteArray FPreviousConfig;
  std::shared_ptr<TStandInPanel> Panel;
  std::shared_ptr<IXqvCliServiceEvents> Events;
  std::shared_ptr<IXqvServiceSettings> Settings;
  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  std::unique_ptr<TmodDataConnection> Data;
  // One closure for each Answer call. A test that runs them early must also clear the list, or
  // TearDown would remove the same subscriptions a second time.
  std::vector<std::function<void()>> FUnsubscribe;
};

}  // namespace

TEST_F(GeneralGui, TheTableHoldsEveryActionOnceWithItsImage) {
  const auto& actions = Gui->actnList().Actions();
  // The number is fixed on purpose: an added or dropped action has to be reflected here, and in
  // the count of 73 below if it is of the Pack kind.
  ASSERT_EQ(actions.size(), 303);
  QSet<QString> names;
  int pack = 0;
  for (QAction* a : actions) {
    const TXqvActionDef* d = Gui->actnList().Definition(a);
    // Handlers, exceptions and lookups all go by object name, so a duplicate would leave one of
    // the two actions out of reach.
    EXPECT_FALSE(names.contains(a->objectName())) << a->objectName().toStdString();
    names.insert(a->objectName());
    if (d->Kind == TXqvActionKind::Pack) ++pack;
    // Every image index names a picture of the small and large lists.
    EXPECT_FALSE(Gui->ilSmallImages()->GetSvgText(d->ImageIndex).isEmpty()) << a->objectName().toStdString();
    EXPECT_FALSE(Gui->ilLargeImages()->GetSvgText(d->ImageIndex).isEmpty()) << a->objectName().toStdString();
    // The index is kept twice, in the definition and as a property on the action, and the two must
    // agree.
    EXPECT_EQ(a->property("ImageIndex").toInt(), d->ImageIndex);
  }
  EXPECT_EQ(pack, 73);
  // Captions, hints, shortcuts, categories, groups and links as the commands expect them.
  EXPECT_EQ(A("actnNewProject")->text(), QStringLiteral("New project"));
  EXPECT_EQ(A("actnNewProject")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(A("actnSearchFindAndReplace")->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F));
  EXPECT_EQ(A("rvActionSubscript")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
  EXPECT_EQ(A("rvActionCharCase")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
  EXPECT_EQ(A("actnFavoriteNavigateTo7")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_7));
  // The number in the name travels as the Tag.
  EXPECT_EQ(A("actnFavoriteSetTo3")->property("Tag").toInt(), 3);
  EXPECT_EQ(A("actnTocDelete")->toolTip(), QStringLiteral("Delete selected topic"));
  EXPECT_EQ(A("actnExit")->property("Category").toString(), QStringLiteral("Application"));
  EXPECT_EQ(A("rvActionInsertHyperlink")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
  // The link is stored as the other action's object name, not as a pointer.
  EXPECT_EQ(A("rvActionTableProperties")->property("Link").toString(), QStringLiteral("rvActionInsertTable"));
  EXPECT_EQ(A("acntStatusManage")->text(), QStringLiteral("Manage statuses..."));
  EXPECT_EQ(A("actnSpellLanguage")->text(), QStringLiteral("No dictionaries enabled"));
  EXPECT_TRUE(A("actnTopicNormal")->isChecked());
  EXPECT_TRUE(A("actnPictureConstrainProportions")->isChecked());
  // Groups are found by their number in the table. Group 10 starts with actnTopicNormal checked,
  // so checking actnTopicEmpty below has to clear it.
  QActionGroup* kind = Gui->actnList().RadioGroup(10);
  ASSERT_TRUE(kind);
  EXPECT_EQ(kind->actions().size(), 4);
  A("actnTopicEmpty")->setChecked(true);
  EXPECT_FALSE(A("actnTopicNormal")->isChecked()) << "one of a radio group is checked";
  EXPECT_EQ(Gui->actnList().RadioGroup(88)->actions().size(), 7);
  EXPECT_EQ(Gui->actnList().RadioGroup(199)->actions().size(), 3);
  EXPECT_EQ(Gui->actnList().RadioGroup(198)->actions().size(), 3);
  EXPECT_EQ(Gui->actnList().RadioGroup(17)->actions().size(), 3);
  // Attaching by name: commands only.
  EXPECT_FALSE(Gui->actnList().AttachHandler(QStringLiteral("nope"), [](QAction*) {}));
  EXPECT_FALSE(Gui->actnList().AttachHandler(QStringLiteral("actnTopicProperties"), [](QAction*) {}));
  int runs = 0;
  ASSERT_TRUE(Gui->actnList().AttachHandler(QStringLiteral("actnExit"), [&](QAction*) { ++runs; }));
  // Needed before trigger(): a QAction that was explicitly disabled ignores it, and only a pass
  // enables the command now that it has a handler.
  Gui->UpdateActions();
  A("actnExit")->trigger();
  EXPECT_EQ(runs, 1);
}

TEST_F(GeneralGui, EnablingFollowsTheProjectTheSelectionAndTheEditor) {
  AttachAll({QStringLiteral("actnTocDelete")});
  // The module's topic commands attach it themselves: the example of a
  // command without a handler.
  Gui->actnList().DetachHandler(QStringLiteral("actnTocDelete"));
  // Whether this form is registered is up to the program's container, so the test accepts either
  // outcome as long as the result agrees with it. The detach below is needed both ways, as
  // AttachAll may have given the action a handler too.
  const bool analyzerAttached = Gui->AttachHandlerWhenRegistered<IXqvCliFormAnalyzerTopic>(
      QStringLiteral("actnTopicAnalyze"), [](QAction*) {});
  EXPECT_EQ(analyzerAttached, xqv::di::GlobalContainer().IsRegistered<IXqvCliFormAnalyzerTopic>());
  Gui->actnList().DetachHandler(QStringLiteral("actnTopicAnalyze"));

  // No project.
  for (const auto rule : {TXqvActionRule::ProjectOpen, TXqvActionRule::ProjectOpenModified, TXqvActionRule::Topic,
                          TXqvActionRule::TopicOrProject, TXqvActionRule::Keyword, TXqvActionRule::TopicAndKeyword,
                          TXqvActionRule::TopicAndLibrary, TXqvActionRule::HideWhenClosed, TXqvActionRule::Editor,
                          TXqvActionRule::EditorTable, TXqvActionRule::Pack, TXqvActionRule::DummyEnabled})
    ExpectRule(rule, false);
  ExpectRule(TXqvActionRule::Always, true);
  for (const char* n : {"actnNewProject", "actnOpen", "actnImport", "actnOptions", "actnExit", "actnScriptEditor",
                        "actnAiAssistant", "actnLaunchWebServer", "actnTableSelectDummy"})
    EXPECT_TRUE(On(n)) << n;
  for (const char* n : {"actnSave", "actnClose", "actnTocAdd", "actnKeywordAdd", "actnLibraryAddImage",
                        "actnGenerate", "actnLibraryImport"})
    EXPECT_FALSE(On(n)) << n;
  EXPECT_FALSE(A("actnTopicStats")->isVisible());
  EXPECT_FALSE(A("actnSpellLanguage")->isVisible());
  EXPECT_FALSE(On("actnServerConnect")) << "a command that brings its own update has none yet";
  EXPECT_TRUE(A("actnWordStats")->isEnabled()) << "plain data is left as other parts set it";
  // Switched by hand and checked again after the project is open and several passes have run.
  // Still being disabled then shows that passes do not turn such an action on either.
  A("actnWordStats")->setEnabled(false);

  // A project whose topic is current.
  ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
  // The project is addressed as a topic with a reserved id. That satisfies TopicOrProject but not
  // Topic, which needs an ordinary one.
  SetCurrentTopic(XQV_PROJECT_TOPIC_ID);
  ExpectRule(TXqvActionRule::ProjectOpen, true);
  ExpectRule(TXqvActionRule::HideWhenClosed, true);
  ExpectRule(TXqvActionRule::Topic, false);
  ExpectRule(TXqvActionRule::TopicOrProject, true);
  EXPECT_TRUE(On("actnTocRename"));
  EXPECT_TRUE(On("actnTocSetDefaultIcon"));
  EXPECT_TRUE(A("actnTopicStats")->isVisible());
  EXPECT_FALSE(On("actnSave")) << "nothing changed yet";
  // ProjectOpenModified needs both the open project and this flag, and the flag reaches the action
  // only with the next pass.
  XqvProjects->SetProjectModified(true);
  Gui->UpdateActions();
  EXPECT_TRUE(On("actnSave"));
  EXPECT_FALSE(A("actnWordStats")->isEnabled());

  // An ordinary topic and a keyword.
  const QString topic = XqvTopics->CreateTopic();
  SetCurrentTopic(topic);
  // Both exceptions have no handler at this point, which outweighs a rule that is met.
  ExpectRule(TXqvActionRule::Topic, true, {QStringLiteral("actnTocDelete"), QStringLiteral("actnTopicAnalyze")});
  ExpectRule(TXqvActionRule::Keyword, false);
  const QString keyword = XqvKeywords->CreateKeyword();
  ASSERT_TRUE(XqvUI->SetCurrentKeyword(keyword));
  ExpectRule(TXqvActionRule::Keyword, true);
  ExpectRule(TXqvActionRule::TopicAndKeyword, true);
  // Selecting the reserved keyword succeeds, yet it counts as no keyword. The ordinary topic is
  // still current, so TopicAndKeyword fails on its keyword half alone.
  ASSERT_TRUE(XqvUI->SetCurrentKeyword(XQV_PROJECT_KEYWORD_ID));
  ExpectRule(TXqvActionRule::Keyword, false);
  ExpectRule(TXqvActionRule::TopicAndKeyword, false);
  EXPECT_FALSE(On("actnTocDelete")) << "no handler: disabled under every rule";
  EXPECT_FALSE(On("actnTopicAnalyze")) << "its window is not registered";

  // A library item: kind 4 (built in) in the column the tree names, else in column 2.
  TXqvMemDataTable* library = Table("libraryitems");
  ASSERT_TRUE(library);
  QString item;
  // The break leaves the table's cursor on the first row that is not the root. That position is
  // what the library rules take as the selected item, so the loop must not run on to the end.
  for (library->First(); !library->Eof(); library->Next())
    if (library->AsString(QStringLiteral("idlibraryitems")) != XQV_ROOT_LIBRARY_ITEM_ID) {
      item = library->AsString(QStringLiteral("idlibraryitems"));
      break;
    }
  ASSERT_FALSE(item.isEmpty());
  ExpectRule(TXqvActionRule::TopicAndLibrary, true);
  ExpectRule(TXqvActionRule::LibraryNotSystem, false);  // no tree yet: left as it was
  // Columns 2 and 3 start with different kinds, 1 and 4, to show which one is read. With
  // ColKindIdx = 3 the rule sees 4 and disables; had it read column 2, it would have seen 1 and
  // enabled.
  QStandardItemModel model(0, 4);
  model.appendRow({new QStandardItem(QStringLiteral("Item")), new QStandardItem(item), new QStandardItem(QStringLiteral("1")),
                   new QStandardItem(QStringLiteral("4"))});
  TXqvTreeList tree;
  tree.SetSourceModel(&model);
  tree.SetFocusedSourceIndex(model.index(0, 0));
  TXqvPairList properties;
  properties.SetValue(QStringLiteral("ColKindIdx"), 3);
  Answer(uiTreeLibrary, &tree, properties);
  ExpectRule(TXqvActionRule::LibraryNotSystem, false);
  model.item(0, 3)->setText(QStringLiteral("1"));
  ExpectRule(TXqvActionRule::LibraryNotSystem, true);
  // The first answer goes before the second is added, so that ColKindIdx is really absent and the
  // fallback to column 2 is what gets tested.
  for (const auto& leave : FUnsubscribe) leave();
  FUnsubscribe.clear();
  Answer(uiTreeLibrary, &tree);
  // Column 3 now holds 1, so being disabled can only come from the 4 in column 2. Changing that to
  // 5 enables the actions again.
  model.item(0, 2)->setText(QStringLiteral("4"));
  ExpectRule(TXqvActionRule::LibraryNotSystem, false);
  model.item(0, 2)->setText(QStringLiteral("5"));
  ExpectRule(TXqvActionRule::LibraryNotSystem, true);
  // The tree still has its row of kind 5 in focus. Only the table's cursor moves, to the root
  // item, and that alone turns both library rules off.
  library->Locate(QStringLiteral("idlibraryitems"), {XQV_ROOT_LIBRARY_ITEM_ID});
  ExpectRule(TXqvActionRule::LibraryNotSystem, false);
  ExpectRule(TXqvActionRule::TopicAndLibrary, false);

  // The editor: none, outside a table, inside one, read-only inside.
  TCustomRichViewEdit edit;
  // Gives a document of two items: the text as item 0 and the table, which the view then owns, as
  // item 1.
  edit.RVData().Clear();
  edit.RVData().AddNL(QStringLiteral("text"), 0, 0);
  auto table = std::make_unique<TRVTableItemInfo>(2, 2);
  table->ParaNo = 0;
  edit.RVData().AddItem(QString(), std::move(table));
  // The caret starts in the text, so a table that merely exists in the document must not enable
  // the table actions.
  edit.Editor().SetCaret(0, 1);
  // The editor object exists already, but the panel does not name it yet. The rule goes by the
  // panel's answer.
  ExpectRule(TXqvActionRule::Editor, false);
  Panel->Default = &edit;
  ExpectRule(TXqvActionRule::Editor, true);
  ExpectRule(TXqvActionRule::Pack, true, {QStringLiteral("rvActionParaBorder")});
  ExpectRule(TXqvActionRule::EditorTable, false);
  ASSERT_TRUE(edit.Editor().EditCell(1, 1, 0));
  ExpectRule(TXqvActionRule::EditorTable, true);
  // Editing stays inside the cell and only this flag changes, which shows that the table rule
  // needs a writable editor as well as the position.
  edit.ReadOnly() = true;
  ExpectRule(TXqvActionRule::EditorTable, false);
  ASSERT_TRUE(Data->IsConnected()) << "the in-process server is connected";
  EXPECT_TRUE(On("actnLastGeneratedList"));
  // The editor is a local and is destroyed before TearDown, while the module can still ask the
  // panel for it.
  Panel->Default = nullptr;

  // Closed again.
  XqvProjects->CloseProject();
  ExpectRule(TXqvActionRule::ProjectOpen, false);
  EXPECT_FALSE(A("actnTopicStats")->isVisible());
}

TEST_F(GeneralGui, ARuleSenderThatIsNoActionIsLeftAloneAndABurstGivesOnePass) {
  QObject notAnAction;
  // No expectation follows these calls: returning normally with a foreign object or a null sender
  // is the whole check.
  Gui->actnProjectIsOpenUpdate(&notAnAction);
  Gui->actnProjectIsOpenAndLibraryItemSelectedNotSystemUpdate(&notAnAction);
  Gui->actnUpdateHideAndDisableWhenProjectIsClosed(nullptr);

  // Two hundred posted events handled in one go: no pass runs between them,
  // one runs after them before the loop waits.
  class TTarget : public QObject {
   public:
    explicit TTarget(TXqvActionList& aList) : FList(aList) {}
    // Distinct pass counts seen while the events were handled. If no pass ran in between, all two
    // hundred events see the same count and the set has one element.
    QSet<int> Seen;
    bool event(QEvent* e) override {
      if (e->type() != QEvent::User) return QObject::event(e);
      Seen.insert(FList.UpdatePassCount());
      return true;
    }

   private:
    TXqvActionList& FList;
  } target(Gui->actnList());
  QEventLoop loop;
  // Ends once a pass followed the burst (or after 10 s).
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    // The set is tested for being empty first, because the timer can fire before the burst is
    // delivered and begin() would then have nothing to point at.
    if (!target.Seen.isEmpty() && Gui->actnList().UpdatePassCount() > *target.Seen.begin()) loop.quit();
  });
  poll.start(10);
  // Keeps a missing pass from hanging the run: the loop ends anyway and the comparison after it
  // fails.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  for (int i = 0; i < 200; ++i) QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  loop.exec();
  // If the count is 5 during the burst, the set is {5} and the later pass makes it 6. A pass in
  // the middle would leave {5, 6} and fail here. As an assertion it also protects the dereference
  // below.
  ASSERT_EQ(target.Seen.size(), 1u);
  EXPECT_GT(Gui->actnList().UpdatePassCount(), *target.Seen.begin());

  // A menu about to show runs a pass first.
  QMenu menu;
  menu.addAction(A("actnSave"));
  // Compared straight after show(), before control returns to the event loop, so the one extra
  // pass can come only from showing the menu.
  const int beforeMenu = Gui->actnList().UpdatePassCount();
  menu.show();
  EXPECT_EQ(Gui->actnList().UpdatePassCount(), beforeMenu + 1);
  menu.hide();
}

TEST_F(GeneralGui, UiObjectsOfTheModuleAndTheTocPanel) {
  // Starts from an empty object on each call, so null means that nobody on the bus answered for
  // the kind.
  auto ask = [&](TUIControlType aType) {
    TXqvUiObject o;
    Events->OnUIControlNeeded().Invoke(aType, o);
    return o.ObjectInstance;
  };
  EXPECT_EQ(ask(uiActionInsertHyperlink), A("rvActionInsertHyperlink"));
  EXPECT_EQ(ask(uiMainActionList), &Gui->actnList());
  EXPECT_EQ(ask(uiStyleRepository), &Core->RVStyleTemplates());
  // The styles API (scripts, the style selection dialog) reads that same
  // repository.
  {
    TRVStyleTemplate t;
    t.Id = -1;
    t.Name = QStringLiteral("Lead-in");
    // The template goes in through the module and has to come out through the service. A service
    // with a list of its own would not find it.
    Core->RVStyleTemplates().Style.StyleTemplates.Add(t);
    auto styles = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceApiStyles>();
    ASSERT_TRUE(styles);
    const TXqvStyleArray list = styles->GetStyleList({});
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const TXqvStyle& s) { return s.Name == "Lead-in"; }));
  }
  EXPECT_EQ(ask(uiImageListSmall), Gui->ilSmallImages());
  EXPECT_EQ(ask(uiImageListLarge), Gui->ilLargeImages());
  EXPECT_EQ(Gui->ilSmallImages()->Size(), 16);
  EXPECT_EQ(Gui->ilLargeImages()->Size(), 32);
  auto* open = dynamic_cast<TXqvFileDialog*>(ask(uiDialogOpen));
  auto* save = dynamic_cast<TXqvFileDialog*>(ask(uiDialogSave));
  ASSERT_TRUE(open && save);
  EXPECT_EQ(open->Kind(), TXqvFileDialog::dkOpen);
  EXPECT_EQ(save->Kind(), TXqvFileDialog::dkSave);
  EXPECT_TRUE(open->testOption(QFileDialog::DontUseNativeDialog));
  auto* color = qobject_cast<QColorDialog*>(ask(uiDialogColor));
  ASSERT_TRUE(color);
  EXPECT_FALSE(color->testOption(QColorDialog::ShowAlphaChannel));
  auto* print = qobject_cast<QPrintDialog*>(ask(uiDialogPrint));
  ASSERT_TRUE(print);
  EXPECT_TRUE(print->testOption(QAbstractPrintDialog::PrintPageRange));
  // These objects belong to the windows, and there are none here. The module has to leave the
  // answer empty so that their real owners can give it.
  for (const auto other : {uiMainForm, uiPanelToc, uiMainRibbon, uiMainBarManager, uiMainBarStyleRepository, uiTreeToc,
                           uiTreeKeywords, uiTreeLibrary, uiTopicEditor, uiPopupToc})
    EXPECT_EQ(ask(other), nullptr) << int(other);
  // Icons are picked by index, so an added or removed picture is meant to show up in these
  // numbers.
  EXPECT_EQ(Gui->ilTopicIcons()->Count(), 43);
  EXPECT_EQ(Gui->ilKeywordIcons()->Count(), 4);
  EXPECT_EQ(Gui->ilLibraryIcons()->Count(), 16);
  EXPECT_EQ(Gui->ilChmIcons()->Size(), 24);
  EXPECT_EQ(Gui->ilCaptionImages()->Size(), 10);

  EXPECT_EQ(Gui->GetTocPanel(), nullptr);
  QObject other;
  Answer(uiPanelToc, &other);
  EXPECT_EQ(Gui->GetTocPanel(), nullptr);
  for (const auto& leave : FUnsubscribe) leave();
  FUnsubscribe.clear();
  TStandInTocPanel panel;
  Answer(uiPanelToc, &panel);
  EXPECT_EQ(Gui->GetTocPanel(), &panel);
}

TEST_F(GeneralGui, ColoursCustomColoursAndTheHyperlinkForm) {
  // Custom colours round trip through Settings.ini.
  QColorDialog::setCustomColor(0, QColor(255, 0, 0));
  // Slot 0 is saved as ColorA and slot 15 as ColorP, with the bytes in the order blue, green, red:
  // red 12, green 34, blue 56 becomes 563412, and pure red becomes 0000FF.
  QColorDialog::setCustomColor(15, QColor(0x12, 0x34, 0x56));
  // Closing the dialog puts Qt's custom colours into the settings, and the save that follows
  // writes them to the file. Both steps are needed before the file can be read.
  Gui->ColorDialogClose();
  Settings->SaveSettingsToRegistry(QLatin1String(kSettingsKey));
  const QString file = FConfig.path() + QStringLiteral("/Morvane Software/Scrivane/V10/Settings.ini");
  // The file is read by an independent parser, so a mistake shared by the program's own writer and
  // reader cannot hide. Interpolation is off and the key's case is kept, and a quoted value has
  // its escaped line breaks turned back into real ones.
  const xqvtest::ProcessResult r = xqvtest::runProcess(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import configparser,sys,ast\n"
                      "p=configparser.ConfigParser(interpolation=None)\np.optionxform=str\n"
                      "p.read(sys.argv[1],encoding='utf-8')\n"
                      "v=p['General']['CustomColors']\n"
                      "print(ast.literal_eval(v) if v.startswith('\"') else v)\n"),
       file});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  const QString stored = QString::fromUtf8(r.out).trimmed();
  EXPECT_TRUE(stored.startsWith(QStringLiteral("ColorA=0000FF\n"))) << stored.toStdString();
  EXPECT_TRUE(stored.endsWith(QStringLiteral("ColorP=563412"))) << stored.toStdString();
  // Sixteen colours, one on each line, are parted by fifteen line breaks.
  EXPECT_EQ(stored.count(QLatin1Char('\n')), 15);

  // White differs from the values stored for slots 0 and 2, so reading can be told from keeping.
  // For slot 15 white is the colour that must survive.
  QColorDialog::setCustomColor(0, Qt::white);
  QColorDialog::setCustomColor(15, Qt::white);
  QColorDialog::setCustomColor(2, Qt::white);
  // One string covers the cases in turn: a good value, a value that is not hexadecimal, a good one
  // after it, a line without an equals sign, and the value for no colour.
  Settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("CustomColors"),
                            QStringLiteral("ColorA=0000FF\nColorB=zz\nColorC=00FF00\ngarbage\nColorP=FFFFFFFF"));
  Gui->_DoFinishLoading();
  EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
  EXPECT_EQ(QColorDialog::customColor(1), QColor(Qt::white)) << "a damaged value keeps its colour";
  EXPECT_EQ(QColorDialog::customColor(2), QColor(0, 255, 0)) << "read on past a damaged line";
  EXPECT_EQ(QColorDialog::customColor(15), QColor(Qt::white)) << "no colour keeps it";

  // Colours: black and none at start; a repaint only for a new value.
  EXPECT_EQ(Gui->CurrentTextColor(), clBlack);
  EXPECT_EQ(Gui->CurrentHighlightColor(), clNone);
  EXPECT_EQ(Gui->CurrentParaColor(), clNone);
  EXPECT_EQ(Gui->CurrentPictureBackColor(), clNone);
  // Reading with [] would insert a key. That is why the test asks empty() and count() where it
  // expects no call. "style" holds the last id passed, not a number of calls.
  std::map<QString, int> repaints;
  TXqvGeneralWindowHooks hooks;
  hooks.RepaintTextColorButton = [&] { ++repaints["text"]; };
  hooks.RepaintHighlightColorButton = [&] { ++repaints["highlight"]; };
  hooks.SelectStyleTemplate = [&](int anId) { repaints["style"] = anId; };
  Gui->SetWindowHooks(hooks);
  // Black is already the current colour, so the setter must return without calling the window.
  Gui->SetCurrentTextColor(clBlack);
  EXPECT_TRUE(repaints.empty());
  Gui->SetCurrentTextColor(0x0000FF);
  EXPECT_EQ(repaints["text"], 1);
  EXPECT_EQ(repaints.count("highlight"), 0u);
  Gui->SetCurrentHighlightColor(0x00FFFF);
  EXPECT_EQ(repaints["highlight"], 1);
  Gui->SetCurrentStyleTemplateId(5);
  EXPECT_EQ(repaints["style"], 5);
  EXPECT_EQ(XqvCurrentColorSources().GeneralModule()->GetCurrentTextColor(), TColor(0x0000FF))
      << "the editor's colour conversions read the module's colours";

  // The hyperlink form: the module's own, the standard one, the module's again.
  EXPECT_FALSE(Gui->HyperlinkUseStandardAction());
  EXPECT_TRUE(bool(Gui->HyperlinkFormHandler()));
  Gui->SetHyperlinkUseStandardAction(true);
  EXPECT_FALSE(bool(Gui->HyperlinkFormHandler()));
  Gui->SetHyperlinkUseStandardAction(false);
  ASSERT_TRUE(bool(Gui->HyperlinkFormHandler()));
  // It asks the registered hyperlink dialog, for text in an editor.
  struct TDeclining : IXqvCliFormHyperlinkEdit {
    bool EditHyperlink(bool isFromEditor, bool insertNew, QString&, QString&, QString&) override {
      Calls << QStringLiteral("%1 %2").arg(isFromEditor).arg(insertNew);
      return false;
    }
    QStringList Calls;
  };
  const auto dialog = std::make_shared<TDeclining>();
  // Registered only now, after the module took its handler back, so the dialog has to be looked up
  // later than the moment the handler is set.
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormHyperlinkEdit>(dialog);
  QString text, target, style;
  // The dialog's false comes back as the handler's own result. The one recorded call, "1 1", shows
  // both flags arriving as true.
  EXPECT_FALSE(Gui->HyperlinkFormHandler()(true, text, target, style));
  EXPECT_EQ(dialog->Calls, QStringList{QStringLiteral("1 1")});
}

TEST_F(GeneralGui, LocalizationFinishingStepsAndImages) {
  struct TCase {
    int LangId;
    QString Language;  // empty: the pack keeps its language
    int ImageLanguage;
  };
  // The case without a language name comes last on purpose for the check: the image language has
  // to go from 5 back to 1, so it cannot simply be left as it was.
  for (const TCase& c : {TCase{7, QStringLiteral("German"), 3}, TCase{10, QStringLiteral("Spanish"), 4},
                         TCase{12, QStringLiteral("French"), 5}, TCase{9, QString(), 1}}) {
    Panel->Languages.clear();
    XqvSetActiveLangIdProvider([&c](int) { return c.LangId; });
    // Compared as a difference, because the recorder is not reset and earlier calls may already
    // have been counted.
    const int localized = Panel->Localized;
    Events->OnLocalizationNeeded().Invoke();
    EXPECT_EQ(Panel->Languages, c.Language.isEmpty() ? QStringList() : QStringList{c.Language}) << c.LangId;
    // The actions are localized in each case, also in the one where no language name is set.
    EXPECT_EQ(Panel->Localized, localized + 1);
    EXPECT_EQ(Gui->ImageMessageLanguage(), c.ImageLanguage);
  }

  // The finishing steps: the panel gets the program's files and the spell checker.
  TXqvCliInit::RunAfterCreateProcedures();
  EXPECT_EQ(Panel->Files, (QStringList{QStringLiteral("xqc"), QStringLiteral("Scrivane content file  (*.xqc)|*.xqc"),
                                       QStringLiteral("Scrivane Format"), QStringLiteral("xqs"),
                                       QStringLiteral("Scrivane style file  (*.xqs)|*.xqs")}));
  EXPECT_EQ(Panel->Spell, XqvDictionaries);

  // A list without picture 55: the finishing procedure fails, logged, and the run stops there.
  gLog->Lines.clear();
  Gui->ilLargeImages()->SetSvgText(55, QString());
  // The same procedures ran through a moment ago, so the emptied picture is what makes them fail.
  // The error must do two things: leave the method's name in the log and still reach the caller.
  EXPECT_THROW(TXqvCliInit::RunAfterCreateProcedures(), Exception);
  EXPECT_TRUE(gLog->Lines.join(QLatin1Char('\n')).contains(QStringLiteral("TmodGeneral._DoFinishLoading")))
      << gLog->Lines.join(QLatin1Char('\n')).toStdString();

  // An image into an image control; nothing for an index out of the list or a null object.
  QLabel label;
  Gui->ImageListImageToCxImage(Gui->ilSmallImages(), 0, &label);
  EXPECT_FALSE(label.pixmap().isNull());
  // The key identifies a pixmap's content. If it is unchanged after the four calls below, none of
  // them replaced the picture.
  const qint64 key = label.pixmap().cacheKey();
  // Count() is the first index past the end, and -1 is the last one before the start.
  Gui->ImageListImageToCxImage(Gui->ilSmallImages(), Gui->ilSmallImages()->Count(), &label);
  Gui->ImageListImageToCxImage(Gui->ilSmallImages(), -1, &label);
  // Index 1 is valid in this call and the next, so only the null list or the null target can be
  // what stops them.
  Gui->ImageListImageToCxImage(nullptr, 1, &label);
  Gui->ImageListImageToCxImage(Gui->ilSmallImages(), 1, nullptr);
  EXPECT_EQ(label.pixmap().cacheKey(), key);
}

// Live spelling starts on the editor widget that hosts the panel's default
// document: the dictionaries reach it through the module's hook.
TEST_F(GeneralGui, LiveSpellingReachesTheWidgetOfThePanelsEditor) {
  const TXqvDictionariesDefaultControl& hook = XqvDictionariesDefaultControlHook();
  ASSERT_TRUE(hook);
  TXqvRichViewEdit edit;
  // Starts out as a real pointer on purpose. The null expected after the first call then proves
  // that the hook wrote it, and the true result that it answered even without an editor.
  IXqvLiveSpellingView* control = &edit;
  ASSERT_TRUE(hook(control));
  EXPECT_EQ(control, nullptr) << "no editor yet";
  // The panel knows only the inner control, so the hook has to find the widget that hosts it.
  Panel->Default = &edit.HostedControl();
  ASSERT_TRUE(hook(control));
  // The cast gives the widget's address as this interface, which is the form in which the hook
  // returns it.
  EXPECT_EQ(control, static_cast<IXqvLiveSpellingView*>(&edit));
  // The widget is destroyed at the end of this body, before the module is, so the panel must not
  // name it any longer.
  Panel->Default = nullptr;
}
