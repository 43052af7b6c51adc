// The main window's answers to the private messages and bus requests,
// offscreen over the general module's GUI part and the real server library,
// with the user's answers scripted: a project opened with migration under the
// wait window, the server-mode buttons, the library variables invalidated,
// filtered captions, the program's help and the close question.
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "MainRibbonFixture.h"
#include "Xqv.Cli.Forms.WaitStatus.h"
#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "XqvScriptedDialogs.h"
#include "../../../server/schema/SchemaListing.h"
#include "Xqv.Services.Settings.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "Xqv.Frames.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "w_Cli_Main.Messages.h"
#include "w_Cli_Main.h"

namespace {

// What the desktop is asked to open, instead of a browser.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  // The handler is registered for the whole process and calls Open by name through the meta-object
  // system, so Open must stay a slot and the class needs Q_OBJECT. While a catcher lives, every
  // "file" URL given to QDesktopServices lands in Opened.
  TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  // Without this the desktop service would go on naming a receiver that is already gone.
  ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QUrl> Opened;
 public Q_SLOTS:
  void Open(const QUrl& aUrl) { Opened << aUrl; }
};

// Sets only the button result and leaves the other fields of the answer at their defaults.
xqvtest::TDialogAnswer Answer(int aResult) {
  xqvtest::TDialogAnswer a;
  a.Result = aResult;
  return a;
}

// Builds a real TwinMain over the base fixture's GUI module. Dialogs both supplies the user's
// answers, scripted with Then before the code that asks, and records the requests for checking
// afterwards.
class MainWindowMessages : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    TMainRibbonFixture::SetUp();
    // The base fixture's own Main and Window are released first, so that Win is the window under
    // test.
    Main.reset();
    Window.reset();
    auto& c = xqv::di::GlobalContainer();
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(false);
    Dialogs = std::make_shared<xqvtest::TScriptedDialogs>();
    // The scripted dialogs are in place before the window is built, so a question asked during
    // construction would already reach them.
    c.Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(Dialogs);
    Win = std::make_unique<TwinMain>(*Gui);
    TXqvCliInit::RunAfterCreateProcedures();
  }
  void TearDown() override {
    // The order matters: the window goes while the container and the dialogs still exist, then the
    // service lets go of the provider, and the base fixture tears down last.
    Win.reset();
    xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(nullptr);
    Dialogs.reset();
    TMainRibbonFixture::TearDown();
  }
  // A project file of the version-4 layout, from the server's fixtures.
  QString V4Project() {
    const QString path = FDir.file(QStringLiteral("v4.xqv"));
    // Starts at -1 so that a run which never sets the exit code fails the check below.
    int rc = -1;
    const QStringList out = xqvtest::Sqlite3Lines(
        path, QString(), &rc, xqvtest::readFile(QStringLiteral(XQV_TEST_DATA_DIR "/../../../server/schema/fixtures/v4.sql")));
    EXPECT_EQ(rc, 0) << out.join(QLatin1Char('\n')).toStdString();
    return path;
  }
  // Stands for a restart of the program: the pending after-create procedures are dropped with the
  // old window, then those of the new one run. The container is kept, so settings and options
  // changed by a test are there when the new window is constructed.
  void Recreate() {
    Win.reset();
    TXqvCliInit::ClearAfterCreateProcedures();
    Win = std::make_unique<TwinMain>(*Gui);
    TXqvCliInit::RunAfterCreateProcedures();
  }
  bool Visible(const char* aName) const { return Win->MainRibbon().barManager()->Item(QLatin1String(aName))->IsVisible(); }

  std::shared_ptr<xqvtest::TScriptedDialogs> Dialogs;
  std::unique_ptr<TwinMain> Win;
};

// The state in the middle of the migration is gone by the time the test can look, so a handler on
// OnAfterProjectOpen copies it into seen, and the checks follow once the project is open.
TEST_F(MainWindowMessages, MigrationRunsUnderTheWaitWindow) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString path = V4Project();
  auto wait = std::dynamic_pointer_cast<TwinWaitStatus>(xqv::di::GlobalContainer().Resolve<IXqvCliFormWaitStatus>());
  ASSERT_TRUE(wait);
  // What the wait window and the main window show while the project opens.
  struct TSeen {
    // The defaults are the opposite of what is expected, so a handler that never ran cannot pass
    // for a disabled window or a visible wait window.
    bool Called = false, WindowEnabled = true, WaitVisible = false;
    QString Title, Message;
  } seen;
  const auto opened = Events->OnAfterProjectOpen().Add([&] {
    seen.Called = true;
    seen.WindowEnabled = Win->isEnabled();
    seen.WaitVisible = wait->isVisible();
    seen.Title = wait->lblTitle->text();
    seen.Message = wait->lblMessage->text();
  });

  Dialogs->Then(Answer(mrYes));
  // False even though the answer is Yes: the call only asks and leaves the migration to the event
  // loop, so the project is not open when it returns.
  EXPECT_FALSE(Core->OpenProject(path, false, false));
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_TRUE(Dialogs->Last().Text.contains(QStringLiteral("needs a migration")));
  EXPECT_FALSE(seen.Called) << "the migration waits for the event loop";
  // Runs the event loop until the project is open, which is where the postponed migration gets its
  // turn.
  QTRY_VERIFY(TXqvProjects::GetProjectIsOpen());
  // The handler refers to locals of this test, so it is removed before they go out of scope.
  Events->OnAfterProjectOpen().Remove(opened);

  EXPECT_TRUE(seen.Called);
  EXPECT_FALSE(seen.WindowEnabled);
  EXPECT_TRUE(seen.WaitVisible);
  EXPECT_EQ(seen.Title, QStringLiteral("Migrating project"));
  EXPECT_EQ(seen.Message, QStringLiteral("Scrivane is currently migrating a project. This can take some time."));
  EXPECT_TRUE(Win->isEnabled());
  EXPECT_FALSE(wait->isVisible());
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("v4.xqv - Scrivane"));
  // The project is closed before the sqlite3 tool reads the schema version from the file on disk.
  XqvProjects->CloseProject();
  EXPECT_EQ(xqvtest::Sqlite3Lines(path, QStringLiteral("SELECT `value` FROM `xqvmeta` WHERE `key` = 'SchemaVersion'")),
            QStringList{QStringLiteral("9700")});
}

TEST_F(MainWindowMessages, MigrationRefusedOpensNothing) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString path = V4Project();
  Dialogs->Then(Answer(mrNo));
  EXPECT_FALSE(Core->OpenProject(path, false, false));
  // A migration would start only from the event loop, so the loop gets 50 ms to run before the
  // checks; checking at once would prove nothing.
  QTest::qWait(50);
  EXPECT_FALSE(TXqvProjects::GetProjectIsOpen());
  EXPECT_TRUE(Win->isEnabled());
  // No row for the schema version means the file was left as it was; a migrated one answers 9700,
  // as in the test above.
  EXPECT_TRUE(xqvtest::Sqlite3Lines(path, QStringLiteral("SELECT `value` FROM `xqvmeta` WHERE `key` = 'SchemaVersion'"))
                  .isEmpty());
}

TEST_F(MainWindowMessages, MigrationFailingEnablesTheWindowAgain) {
  // A file that is no project: the module reports it, the window comes back.
  const QString path = FDir.file(QStringLiteral("broken.xqv"));
  {
    // The inner scope closes the file, and so flushes it, before the migration reads it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a project");
  }
  Dialogs->Then(Answer(mrOk));
  // Called directly, without OpenProject and its question, so the one request counted below is the
  // report of the failure.
  Win->Messages().RunMigration(path);
  EXPECT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_TRUE(Win->isEnabled());
  EXPECT_FALSE(TXqvProjects::GetProjectIsOpen());
  auto wait = std::dynamic_pointer_cast<TwinWaitStatus>(xqv::di::GlobalContainer().Resolve<IXqvCliFormWaitStatus>());
  EXPECT_FALSE(wait->isVisible());
}

TEST_F(MainWindowMessages, ServerModeSwitchesTheBackstageButtons) {
  // The commands that are visible in mode 0 and hidden otherwise; barBtnServerDisconnect is their
  // opposite.
  const char* offline[] = {"barBtnServerConnect", "barBtnNewProject", "barBtnOpen", "barBtnSaveAs"};
  // From the start, with the in-process server: connect is there to be used.
  for (const char* name : offline) EXPECT_TRUE(Visible(name)) << name << " at the start";
  EXPECT_FALSE(Visible("barBtnServerDisconnect"));
  // Starting from the state of mode 0, the sequence 1, 0, 1 covers the switch in both directions
  // and a second switch after coming back.
  for (const quintptr mode : {quintptr(1), quintptr(0), quintptr(1)}) {
    BroadcastPostMessage(WM_XQV_SERVER_MODE_CHANGED, mode, 0);
    // The message is posted, not sent, so the buttons change only once the events are processed.
    QCoreApplication::processEvents();
    for (const char* name : offline) EXPECT_EQ(Visible(name), mode == 0) << name << " mode " << mode;
    EXPECT_EQ(Visible("barBtnServerDisconnect"), mode != 0) << mode;
  }
}

TEST_F(MainWindowMessages, ProjectPropertiesInvalidateTheirLibraryItems) {
  std::vector<QStringList> raised;
  // Each invocation is kept as a list of its own, so the checks can tell which message raised
  // which ids. The order of the ids within a list counts too.
  const auto h = Events->OnLibraryItemCacheInvalidationNeeded().Add([&](const QStringList& ids) { raised.push_back(ids); });
  BroadcastPostMessage(WM_XQV_PROJECT_TITLE_CHANGED, 0, 0);
  BroadcastPostMessage(WM_XQV_PROJECT_PROPERTIES_CHANGED, 0, 0);
  QCoreApplication::processEvents();
  Events->OnLibraryItemCacheInvalidationNeeded().Remove(h);
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(raised[0], QStringList{QStringLiteral("B9235B49A5C64DEEAD6502F78F73EC3D")});
  EXPECT_EQ(raised[1], (QStringList{QStringLiteral("CF7150479D3B46889E6D1C41742D7173"),
                                    QStringLiteral("76216A9BE275454EA7B940F39655BE9E"),
                                    QStringLiteral("AC51F826D7DC46FE87CA564F5541A6B7"),
                                    QStringLiteral("3F8D1A5F6D97428C86FFC2BF75EA047C"),
                                    QStringLiteral("EEAE286DB25D4A9AB26A596ED5E76F39")}));
}

TEST_F(MainWindowMessages, FilteredCaptions) {
  const struct {
    TXqvUiFilterableControl Control;
    TXqvDockPanel* Panel;
    const char* Filtered;
    const char* Plain;
  } cases[] = {
      {fcToc, Win->pnlToc(), "Table of contents (filtered)", "Table of contents"},
      {fcLibrary, Win->pnlLibrary(), "Library (filtered)", "Library"},
      {fcKeywords, Win->pnlKeywords(), "Keywords (filtered)", "Keywords"},
  };
  for (const auto& c : cases) {
    Events->OnFilterStatusChanged().Invoke(c.Control, true);
    EXPECT_EQ(c.Panel->Caption(), QLatin1String(c.Filtered));
    // Twice filtered is still marked once.
    Events->OnFilterStatusChanged().Invoke(c.Control, true);
    EXPECT_EQ(c.Panel->Caption(), QLatin1String(c.Filtered));
    Events->OnFilterStatusChanged().Invoke(c.Control, false);
    EXPECT_EQ(c.Panel->Caption(), QLatin1String(c.Plain));
  }
  try {
    // The value 7 lies outside the three controls in the table. The method is called directly, not
    // through the event, so the exception arrives here.
    Win->Messages().DoOnFilterStatusChanged(static_cast<TXqvUiFilterableControl>(7), true);
    FAIL() << "an unknown panel must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unknown panel specified in filter status changed event"));
  }
}

TEST(ProgramHelp, PageForAHelpContext) {
  xqvtest::TempDir dir;
  const QString folder = dir.file(QStringLiteral("Help"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // The folder exists but is still empty: without index.html there is no page, even for a context
  // that is asked for by number.
  EXPECT_EQ(XqvProgramHelpPage(folder, 158), QString()) << "no index, no page";
  // The files stay empty, since only their presence decides which page is chosen.
  for (const char* name : {"index.html", "158.html"}) {
    QFile f(QDir(folder).filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const struct {
    int Context;
    // Context 158 has a page of its own; 159 has none and falls back to the index, as do 0 and -1.
    const char* Page;
  } cases[] = {{158, "158.html"}, {159, "index.html"}, {0, "index.html"}, {-1, "index.html"}};
  for (const auto& c : cases)
    EXPECT_EQ(XqvProgramHelpPage(folder, c.Context), QDir(folder).filePath(QLatin1String(c.Page))) << c.Context;
  EXPECT_EQ(XqvProgramHelpPage(dir.file(QStringLiteral("missing")), 0), QString());
}

TEST_F(MainWindowMessages, HelpWithoutTheHelpInstalledSaysSo) {
  TUrlCatcher catcher;
  xqvtest::TempDir dir;
  const QString empty = dir.file(QStringLiteral("Help"));
  ASSERT_TRUE(QDir().mkpath(empty));
  // Two answers, because each of the two calls below shows its own message.
  Dialogs->Then(Answer(mrOk)).Then(Answer(mrOk));
  // A folder that does not exist and one without any page must end in the same message, with
  // nothing opened.
  XqvOpenProgramHelp(158, dir.file(QStringLiteral("missing")));
  XqvOpenProgramHelp(0, empty);
  EXPECT_TRUE(catcher.Opened.isEmpty());
  ASSERT_EQ(Dialogs->Requests().size(), 2u);
  for (const auto& r : Dialogs->Requests()) {
    EXPECT_EQ(r.Text, QStringLiteral("The help of Scrivane is not installed."));
    // The context asked for, 158 in the first call, is not passed on to the message box.
    EXPECT_EQ(r.HelpCtx, -1);
  }
}

TEST_F(MainWindowMessages, HelpButtonsAndTheRibbonOpenTheShippedHelp) {
  // The build puts the manual beside the program.
  const QDir help(XqvProgramHelpFolder());
  ASSERT_TRUE(QFileInfo(help.filePath(QStringLiteral("index.html"))).isFile()) << help.path().toStdString();
  TUrlCatcher catcher;
  // The message boxes' Help button and the window's F1 both end here, as
  // does the ribbon's help button (the contents).
  XqvShowProgramHelp(158);
  // There is no separate page for 7, so the index is expected; 158 above has its own.
  XqvShowProgramHelp(7);
  Win->MainRibbon().barRibbonHelpButtonClick();
  EXPECT_TRUE(Dialogs->Requests().empty());
  const QStringList expected = {help.filePath(QStringLiteral("158.html")), help.filePath(QStringLiteral("index.html")),
                                help.filePath(QStringLiteral("index.html"))};
  QStringList opened;
  for (const QUrl& u : catcher.Opened) opened << u.toLocalFile();
  EXPECT_EQ(opened, expected);
}

TEST_F(MainWindowMessages, ClosingAModifiedProjectByTheAnswer) {
  // True if either file exists, so a false result proves that neither was written.
  const auto written = [] { return QFile::exists(XqvCliDockingIniPath()) || QFile::exists(XqvCliBarsIniPath()); };
  ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
  XqvProjects->SetProjectModified(true);
  Dialogs->Then(Answer(mrCancel));
  // Cancel keeps the project open and stops the close before any layout is written.
  EXPECT_FALSE(Win->FormCloseQuery());
  EXPECT_TRUE(TXqvProjects::GetProjectIsOpen());
  EXPECT_FALSE(written());
  Dialogs->Then(Answer(mrNo));
  // No gives up the changes but lets the window close, and the dock and bar layouts are stored on
  // the way.
  EXPECT_TRUE(Win->FormCloseQuery());
  EXPECT_TRUE(QFile::exists(XqvCliDockingIniPath()));
  EXPECT_TRUE(QFile::exists(XqvCliBarsIniPath()));
  // After a forms reset in this run nothing is written.
  QFile::remove(XqvCliDockingIniPath());
  QFile::remove(XqvCliBarsIniPath());
  xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>()->ResetFormsDocksToolbars();
  // Marked as modified once more so that the third question is asked; the count below is Cancel,
  // No and No.
  XqvProjects->SetProjectModified(true);
  Dialogs->Then(Answer(mrNo));
  EXPECT_TRUE(Win->FormCloseQuery());
  EXPECT_FALSE(written());
  ASSERT_EQ(Dialogs->Requests().size(), 3u);
  EXPECT_TRUE(Dialogs->Last().Text.contains(QStringLiteral("has been modified")));
}

// The window closed (as by the window manager) asks its question once.
TEST_F(MainWindowMessages, ClosingTheWindowAsksOnce) {
  ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
  XqvProjects->SetProjectModified(true);
  Win->show();
  Dialogs->Then(Answer(mrCancel));
  EXPECT_FALSE(Win->close());
  EXPECT_TRUE(Win->isVisible());
  Dialogs->Then(Answer(mrNo));
  EXPECT_TRUE(Win->close());
  EXPECT_FALSE(Win->isVisible());
  // Two closes, two questions: a close that asked twice would raise the count.
  EXPECT_EQ(Dialogs->Requests().size(), 2u);
  EXPECT_TRUE(QFile::exists(XqvCliDockingIniPath()));
}

TEST_F(MainWindowMessages, StoredSettingsAtStart) {
  auto store = xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
  const struct {
    // The stored value for the position below the ribbon is spelled "PosBellow"; "PosBelow" is not
    // recognised and leaves the bar above. Skin names match in any case, and an unknown skin
    // counts as not dark.
    const char* Qat;
    bool Below;
    const char* Skin;
    bool Dark;
  } cases[] = {
      {"PosBellow", true, "office2019black", true},
      {"PosBelow", false, "Office2019Black", true},
      {"PosAbove", false, "Office2019Colorful", false},
      {"", false, "no such skin", false},
  };
  for (const auto& c : cases) {
    store->SetSettingValue(QStringLiteral("General"), QStringLiteral("QatPosition"), QString::fromLatin1(c.Qat));
    store->SetSettingValue(QStringLiteral("General"), QStringLiteral("Skin"), QString::fromLatin1(c.Skin));
    // The stored values take effect when a window is created, so each case needs a new one.
    Recreate();
    EXPECT_EQ(Win->MainRibbon().barRibbon()->QuickAccessPosition() == TXqvQuickAccessPosition::qtpBelowRibbon, c.Below)
        << c.Qat;
    EXPECT_EQ(Win->IsDarkSkin(), c.Dark) << c.Skin;
  }
}

TEST_F(MainWindowMessages, ResetShowsTheDesignLayoutWhateverIsStored) {
  auto store = xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
  store->SetSettingValue(QStringLiteral("General"), QStringLiteral("QatPosition"), QStringLiteral("PosBellow"));
  // Both panels are set to the opposite of the design layout, so the stored layout and the design
  // can be told apart.
  Win->dockManager()->SetAutoHide(Win->pnlTopicProperties(), false);
  Win->dockManager()->SetAutoHide(Win->pnlToc(), true);
  Win->SaveDockLayout();
  Recreate();
  // Proves that the stored layout does take effect; otherwise the checks after the reset could
  // pass without any reset.
  ASSERT_FALSE(Win->pnlTopicProperties()->IsAutoHidden()) << "the stored layout is read without a reset";
  ASSERT_TRUE(Win->pnlToc()->IsAutoHidden());
  // The flag is on only while the window is created, and the stored values stay as they are, so
  // the design layout below comes from the flag alone.
  xqv::di::GlobalContainer().Resolve<IXqvCliOptionsGlobal>()->SetResetSettings(true);
  Recreate();
  xqv::di::GlobalContainer().Resolve<IXqvCliOptionsGlobal>()->SetResetSettings(false);
  EXPECT_TRUE(Win->pnlTopicProperties()->IsAutoHidden());
  EXPECT_FALSE(Win->pnlToc()->IsAutoHidden());
  EXPECT_TRUE(Win->pnlToc()->IsPanelVisible());
  EXPECT_FALSE(Win->pnlFindResults()->IsPanelVisible());
  EXPECT_EQ(Win->MainRibbon().barRibbon()->QuickAccessPosition(), TXqvQuickAccessPosition::qtpAboveRibbon);
  // Also on the reset road: the server commands follow the in-process mode,
  // the translation commands are hidden.
  EXPECT_TRUE(Visible("barBtnServerConnect"));
  for (const char* name : {"barBtnServerDisconnect", "barBtnTranslationEditor"}) EXPECT_FALSE(Visible(name)) << name;
}

TEST_F(MainWindowMessages, CommandLineHelpIdThenHelpContextSelectATopic) {
  ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
  const QString a = XqvTopics->CreateTopic(), b = XqvTopics->CreateTopic(), zero = XqvTopics->CreateTopic();
  ASSERT_FALSE(a.isEmpty() || b.isEmpty() || zero.isEmpty());
  XqvTopics->SetTopicHelpId(a, QStringLiteral("HID_A"));
  XqvTopics->SetTopicHelpContext(a, 11);
  XqvTopics->SetTopicHelpContext(b, 22);
  // Context 0 is a real one here: "0" on the command line must find this topic and not count as
  // "none given".
  XqvTopics->SetTopicHelpContext(zero, 0);
  auto global = xqv::di::GlobalContainer().Resolve<IXqvCliOptionsGlobal>();
  const struct {
    const char* HelpId;
    const char* HelpCtx;
    QString Selected;  // empty: the current topic stays
  } cases[] = {
      {"HID_A", "22", a},  // the help id wins over the context
      {"", "22", b},
      {"", "0", zero},
      {"", "seven", {}},
      {"", "-3", {}},
      {"NO_SUCH_ID", "22", {}},
  };
  for (const auto& c : cases) {
    // Starts from a topic other than the expected one, so a selection shows as a change: a when b
    // is expected, otherwise b.
    ASSERT_TRUE(XqvUI->SetCurrentTopic(b == c.Selected ? a : b));
    const QString before = XqvUI->GetCurrentTopic();
    // Both options are set in every round, the unused one to an empty string, so nothing carries
    // over from the case before.
    global->SetOpenHelpId(QString::fromLatin1(c.HelpId));
    global->SetOpenHelpCtx(QString::fromLatin1(c.HelpCtx));
    Win->Messages().SelectCommandLineTopic();
    EXPECT_EQ(XqvUI->GetCurrentTopic(), c.Selected.isEmpty() ? before : c.Selected) << c.HelpId << " " << c.HelpCtx;
  }
  global->SetOpenHelpId({});
  global->SetOpenHelpCtx({});
}

TEST_F(MainWindowMessages, AnotherWindowShownSavesThePage) {
  int saves = 0;
  // A minimal page that only counts how often it is asked to save.
  struct TCounting : TXqvFrame, virtual IXqvCliFramePage {
    int* Saves;
    explicit TCounting(int* aSaves) : Saves(aSaves) {}
    void SaveContent(bool) override { ++*Saves; }
    QString GetCaption() override { return QStringLiteral("Counting"); }
  } page(&saves);
  Win->ShowPage(&page);
  BroadcastPostMessage(CM_FormShown, 0, 0);
  QCoreApplication::processEvents();
  // At least one save is required, not exactly one; the count reached here is the baseline for the
  // next message.
  EXPECT_GE(saves, 1);
  const int before = saves;
  BroadcastPostMessage(WM_XQV_SERVER_MODE_CHANGED, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(saves, before) << "other messages save nothing";
  // The page is a local of this test while the window lives until TearDown, so another page is
  // shown before it is destroyed.
  Win->ShowWelcomePage();
}

}  // namespace

#include "test_main_window_messages.moc"
