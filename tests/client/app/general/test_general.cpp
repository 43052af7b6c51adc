// The general module on the program's container with the real server
// library: the project lifecycle as the console sees it (no answers).
#include <gtest/gtest.h>

#include <QDir>

#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Di.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace {

// Runs the real general and data connection modules against a freshly built global container and
// checks what opening, refusing and closing a project leaves behind. The fixture builds and
// dismantles this process-wide state around each test, so a test starts with no project open and
// an empty notification list of its own. Questions get no answer here; the tests therefore read
// the outcome from the return value together with the last recorded notification. Project files
// are written, closed and reopened within a test to tell what was stored from what was merely
// still in memory.
class GeneralModule : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    // Must come before anything is built, so that settings looked up through this variable land in
    // the test's temporary directory.
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The container and the list of procedures are global and outlive a test, so both are emptied
    // before being filled again.
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    const auto options = c.Resolve<IXqvCliOptionsGlobal>();
    // Set on the container's shared options before either module is constructed.
    options->SetIsRunningFromCommandLine(true);
    options->SetIsSilent(true);
    XqvRegisterFuncObjects();
    XqvRegisterEditor();
    FGeneral = std::make_unique<TmodGeneral>();
    modGeneral = FGeneral.get();
    FData = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    // Runs last because both modules have to exist by then.
    TXqvCliInit::RunAfterCreateProcedures();
  }
  void TearDown() override {
    // Reverse order of creation: the data module goes first, then the general one, and the
    // container they were built on is cleared after both.
    FData.reset();
    FGeneral.reset();
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  // Resolves the service from the container at each call, so it works only between SetUp and the
  // clearing in TearDown.
  const TXqvCliServiceUserNotificationStack& Told() {
    return xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->GetPastNotifications();
  }

  xqvtest::TempDir FConfig;
  xqvtest::TempDir FDir;
  QByteArray FPreviousConfig;
  std::unique_ptr<TmodGeneral> FGeneral;
  std::unique_ptr<TmodDataConnection> FData;
};

}  // namespace

TEST_F(GeneralModule, TableDefaultsFollowTheProjectAndNothingUnsavedIsDropped) {
  const QString path = FDir.file(QStringLiteral("p.xqv"));
  ASSERT_FALSE(XqvProjects->NewProject(path).isEmpty());
  FGeneral->ActionInsertTable().BorderWidth = 7;
  FGeneral->ActionInsertTable().CellBorderWidth = 5;
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // Overwrites the 7 that was saved, so reading 7 after the reopening proves it came from the
  // project file.
  FGeneral->ActionInsertTable().BorderWidth = 2;

  // Gives the opening something to remove; the count of 0 below would prove nothing on an empty
  // history.
  FGeneral->NavigationHistory().Push(QStringLiteral("topic://a"));
  ASSERT_TRUE(FGeneral->OpenProject(path, false, false));
  EXPECT_EQ(FGeneral->ActionInsertTable().BorderWidth, 7) << "the project's table defaults are applied on open";
  EXPECT_EQ(FGeneral->ActionInsertTable().CellBorderWidth, 5);
  EXPECT_EQ(FGeneral->NavigationHistory().Count(), 0);

  // A modified project and nobody to answer: it stays open, unsaved.
  XqvProjects->SetProjectModified(true);
  // Takes the number, not the list: Told() returns a reference, which would show the new entry
  // too.
  const size_t before = Told().size();
  EXPECT_FALSE(FGeneral->CanCloseCurrentProject());
  ASSERT_EQ(Told().size(), before + 1);
  EXPECT_EQ(Told().back().Msg, QStringLiteral("The current project has been modified. Do you want to save it first ?"));
  EXPECT_FALSE(FGeneral->OpenProject(path, false, false));
  // The refused opening neither saved nor discarded the change, so the flag is still set.
  EXPECT_TRUE(XqvProjects->GetProjectModified());
  EXPECT_TRUE(FGeneral->OpenProject(path, true, false)) << "a caller that asked already is not asked again";

  // The current topic follows the user interface.
  xqv::di::GlobalContainer().Resolve<IXqvCliServiceEvents>()->OnUICurrentTopicChanged().Invoke(QStringLiteral("A"), QStringLiteral("B"));
  EXPECT_EQ(FGeneral->PreviousTopicId(), QStringLiteral("A"));
  EXPECT_EQ(FGeneral->CurrentTopicId(), QStringLiteral("B"));
  // Starts null and is filled in by the module's handler; comparing addresses shows that the
  // module's own object is handed out, not a copy.
  QObject* style = nullptr;
  xqv::di::GlobalContainer().Resolve<IXqvCliServiceEvents>()->OnMainRVStyleTemplateNeeded().Invoke(style);
  EXPECT_EQ(style, &FGeneral->RVStyleTemplates());
}

TEST_F(GeneralModule, OpenFailuresAreToldAndAnswerFalse) {
  const QString missing = FDir.file(QStringLiteral("missing.xqv"));
  EXPECT_FALSE(FGeneral->OpenProject(missing, false, false));
  // Guards the back() calls below, which are undefined on an empty list.
  ASSERT_FALSE(Told().empty());
  EXPECT_TRUE(Told().back().Msg.startsWith(QStringLiteral("Scrivane hasn't been able to open \"") + missing +
                                           QStringLiteral("\". Error message: ")))
      << Told().back().Msg.toStdString();
  EXPECT_EQ(Told().back().DlgType, mtError);
  EXPECT_EQ(Told().back().HelpCtx, -1);
  EXPECT_FALSE(TXqvProjects::GetProjectIsOpen());

  // The migration question gets no answer: nothing is migrated, even with a hook.
  const QString older = FDir.file(QStringLiteral("older.xqv"));
  ASSERT_FALSE(XqvProjects->NewProject(older).isEmpty());
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  XQV_REQUIRE_TOOL("sqlite3");
  // Edits the closed project from outside, so the next opening meets a schema version of 9000 and
  // asks.
  ASSERT_EQ(xqvtest::runProcess(QStringLiteral("sqlite3"),
                                {older, QStringLiteral("UPDATE xqvmeta SET value = '9000' WHERE key = 'SchemaVersion'")})
                .exitCode,
            0);
  QStringList migrated;
  // Records each call, so an empty list after the opening shows the hook was not reached.
  FGeneral->SetMigrationRequestHook([&migrated](const QString& aFileName) { migrated << aFileName; });
  EXPECT_FALSE(FGeneral->OpenProject(older, false, false));
  EXPECT_EQ(Told().back().DlgType, mtConfirmation);
  EXPECT_TRUE(migrated.isEmpty());
}

// The console builds with what the module holds: a project's own style
// templates, saved with it, are those of the temporary controls that the
// generators make once the project is open again; the module takes its
// templates away when it goes.
TEST_F(GeneralModule, TemporaryControlsGetTheOpenProjectsStyleTemplates) {
  const QString path = FDir.file(QStringLiteral("p.xqv"));
  ASSERT_FALSE(XqvProjects->NewProject(path).isEmpty());
  // A reference to the module's live collection, so Add and Clear below act on the module itself.
  TRVStyleTemplateCollection& own = FGeneral->RVStyleTemplates().Style.StyleTemplates;
  TRVStyleTemplate mine;
  mine.Name = QStringLiteral("Project's own");
  mine.TextStyle.SizeDouble = 62;
  mine.ValidTextProperties = RVProp(rvfiSize);
  own.Add(mine);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // Without this the template could be found later simply because it never left memory.
  own.Clear();
  ASSERT_TRUE(FGeneral->OpenProject(path, false, false));

  ASSERT_NE(XqvEditor, nullptr);
  QObject* control = XqvEditor->CreateTemporaryEditor();
  // Refers into the temporary control, so it may be read only until DestroyTemporaryEditor.
  const TRVStyleTemplateCollection& got = TXqvEditor::RichViewOf(control)->Style().StyleTemplates;
  const int at = got.FindByName(QStringLiteral("Project's own"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(got[at].TextStyle.SizeDouble, 62);
  XqvEditor->DestroyTemporaryEditor(control);

  // Same order as TearDown, whose own resets then find null pointers and do nothing.
  FData.reset();
  FGeneral.reset();
  EXPECT_FALSE(XqvEditorStyleTemplatesHook());
}
