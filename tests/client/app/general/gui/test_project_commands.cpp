// The general module's project commands offscreen, on the program's
// container with the real server library: the file dialogs and questions are
// answered by script, and sqlite3 reads each project file afterwards, so a
// project saved, refused or cancelled is seen whole on disk.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.Spelling.h"
#include "XqvSpellingTestSupport.h"
#include "XqvProgramFixture.h"
#include "m_Cli_General.Actions.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.ProjectCommands.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

using xqvtest::TDialogAnswer;

// A leading tab puts a caption one level down: two first-level and four second-level entries, six
// topics in all. The first level itself hangs under the project's own topic, so a count of topics
// that have a parent gives 6.
const QStringList kOutline{QStringLiteral("Introduction"),        QStringLiteral("\tWelcome"),
                           QStringLiteral("\tWhat's new"),        QStringLiteral("Getting Started"),
                           QStringLiteral("\tSystem requirements"), QStringLiteral("\tGetting help")};

// The answer to a message question. Result is what the asking command branches on; the file fields
// keep their defaults.
TDialogAnswer Answer(int aResult) {
  TDialogAnswer a;
  a.Result = aResult;
  return a;
}
TDialogAnswer File(const QString& aFile) {
  TDialogAnswer a;
  a.Confirm = true;
  a.Files = {aFile};
  return a;
}
// Relies on the defaults of TDialogAnswer: without Confirm a file dialog counts as dismissed.
TDialogAnswer Cancelled() { return TDialogAnswer{}; }

// The new project window as the New project command sees it.
class TNewProjectWindow : public TXqvForm, public IXqvCliFormNewProject {
 public:
  // Cancel until a test says otherwise, so a test that forgets to set it creates no project
  // through the window.
  int Result = mrCancel;
  // Counts the openings, which lets a test prove that a command stopped before it reached the
  // window.
  int Shown = 0;
  int ShowModal() override {
    ++Shown;
    return Result;
  }
  int GetLanguageCode() override { return 1033; }
  QString GetTitle() override { return QStringLiteral("Typed title"); }
  QStringList GetToc() override { return kOutline; }
};

// Builds the general module and its GUI around the base fixture's data connection and takes them
// down again through the two hooks. The tests then drive either Core directly or the action
// handlers in Commands, with Dialogs supplying the answers in the order they were queued.
class ProjectCommands : public xqvtest::TProgramFixture {
 protected:
  void BeforeDataConnection() override {
    // The container gets a shared_ptr whose deleter does nothing, because the fixture owns the
    // window and deletes it in TearDown. With an ordinary deleter the window would be destroyed
    // twice.
    xqv::di::GlobalContainer().RegisterFactory<IXqvCliFormNewProject>(xqv::di::Lifetime::Singleton, [this] {
      return std::shared_ptr<IXqvCliFormNewProject>(Window, [](IXqvCliFormNewProject*) {});
    });
    Core = std::make_unique<TmodGeneral>();
    // The global must point at this test's module, as code that goes through modGeneral has to
    // meet the same object as Core.
    modGeneral = Core.get();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
    // Null when there is no direct child of that name or it has another type. The first test
    // asserts this; the others use the pointer unchecked.
    Commands = dynamic_cast<TXqvGeneralProjectCommands*>(Gui->findChild<QObject*>(QStringLiteral("ProjectCommands"), Qt::FindDirectChildrenOnly));
  }
  void AfterDataConnection() override {
    // The GUI was built on a reference to Core, so it goes first. The global is cleared so that it
    // doesn't keep the address of a destroyed module.
    Gui.reset();
    Core.reset();
    modGeneral = nullptr;
  }
  void TearDown() override {
    TProgramFixture::TearDown();
    // Comes after the base teardown because the container's pointer doesn't keep the window alive;
    // deleting it earlier could leave that pointer dangling while the program shuts down.
    delete Window;
  }
  QString Path(const QString& aName) const { return FDir.file(aName); }
  // A saved project "Guide.xqv" with one topic, open.
  QString SavedGuide() {
    const QString file = Path(QStringLiteral("Guide.xqv"));
    // EXPECT and not ASSERT: the fatal form returns without a value and doesn't compile in a
    // function that returns a QString.
    EXPECT_FALSE(XqvProjects->NewProject(file).isEmpty());
    XqvTopics->SetTopicCaption(XqvTopics->CreateTopic(), QStringLiteral("Saved topic"));
    // Whatever a test changes after this save is pending, so it can tell saved content from
    // unsaved content by the captions in the file.
    XqvProjects->SaveProject();
    return file;
  }
  // Captions of the topics that have a parent, which leaves out the project topic, sorted and
  // joined. With "Saved topic" and "Pending" in the file the result is "Pending|Saved topic",
  // whatever order they were created in.
  static QString Captions(const QString& aFile) {
    return Sqlite(aFile, QStringLiteral("SELECT group_concat(caption, '|') FROM (SELECT caption FROM topics WHERE "
                                        "idparent IN (SELECT idtopics FROM topics) ORDER BY caption)"));
  }
  static QString Integrity(const QString& aFile) { return Sqlite(aFile, QStringLiteral("PRAGMA integrity_check")); }
  std::shared_ptr<IXqvCliOptionsSettings> Settings() const {
    return xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>();
  }

  // Declared before Gui, so that the members' own destruction, in reverse order, also removes the
  // GUI before the module it refers to.
  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  TXqvGeneralProjectCommands* Commands = nullptr;
  TNewProjectWindow* Window = new TNewProjectWindow;
};

TEST_F(ProjectCommands, AttachedToTheirActions) {
  ASSERT_NE(Commands, nullptr);
  // Nine of the names must have a handler; the condition lets actnServerConnect pass with or
  // without one.
  for (const char* name : {"actnNewProject", "actnOpen", "actnSave", "actnSaveAs", "actnClose", "actnBackupProject",
                           "actnVacuumProject", "actnServerDisconnect", "actnExit", "actnServerConnect"})
    EXPECT_TRUE(Gui->actnList().HasHandler(QLatin1String(name)) || QLatin1String(name) == QLatin1String("actnServerConnect"))
        << name;
  // Not connected: Disconnect stays disabled.
  QAction* disconnect = Gui->actnList().FindAction(QStringLiteral("actnServerDisconnect"));
  // Runs the action's update directly, so the enabled state is current without waiting for the
  // event loop.
  Gui->actnList().UpdateAction(disconnect);
  EXPECT_FALSE(disconnect->isEnabled());
}

TEST_F(ProjectCommands, NewProjectLanguageOutlineAndDefaultTopic) {
  struct TCase {
    const char* Name;
    int Language;
    // Separates a null list pointer from a pointer to an empty list. Both must end with no topics
    // below the project topic.
    bool WithList;
    QStringList List;
    int ExpectedLanguage;
    int ExpectedTopics;
  } cases[] = {
      {"none chosen, default outline", -1, true, kOutline, 1033, 6},
      {"french, empty list", 1036, true, {}, 1036, 0},
      {"english, no list", 1033, false, {}, 1033, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(Core->NewProject(QStringLiteral("My guide"), c.Language, c.WithList ? &c.List : nullptr, QString(), false));
    EXPECT_TRUE(XqvProjects->GetProjectNeverSaved());
    EXPECT_TRUE(XqvProjects->GetProjectModified());
    // The case name becomes the file name, which keeps the projects apart in the shared folder:
    // "english, no list" gives "english,_no_list.xqv".
    const QString file = Path(QString::fromLatin1(c.Name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".xqv");
    // The answer is queued before the call, since a project that was never saved has no file yet
    // and the save asks for one.
    Dialogs->Then(File(file));
    ASSERT_TRUE(Core->DoSaveProject());
    EXPECT_FALSE(XqvProjects->GetProjectNeverSaved());
    // The project is closed before sqlite3 reads the file, so the queries see what was really
    // written and not the state of an open connection.
    XqvProjects->CloseProject();
    EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT language FROM projects")), QString::number(c.ExpectedLanguage));
    // The topic whose parent is not itself a topic is the root, and it carries the project's
    // title.
    EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT caption FROM topics WHERE idparent NOT IN (SELECT idtopics FROM topics)")),
              QStringLiteral("My guide"));
    EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT count(*) FROM topics WHERE idparent IN (SELECT idtopics FROM topics)")),
              QString::number(c.ExpectedTopics));
    if (c.ExpectedTopics) {
      // Two levels: the three second-level topics hang under the first-level ones.
      EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT group_concat(c.caption, '|') FROM (SELECT t.caption FROM topics t "
                                            "JOIN topics p ON t.idparent = p.idtopics WHERE p.caption = 'Getting "
                                            "Started' ORDER BY t.`order`) c")),
                QStringLiteral("System requirements|Getting help"));
      // The first entry of the outline becomes the default topic; without an outline the column
      // stays empty, which the other branch checks.
      EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT t.caption FROM projects p JOIN topics t ON t.idtopics = "
                                            "p.iddefaulttopic")),
                QStringLiteral("Introduction"));
    } else {
      EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT ifnull(iddefaulttopic, '') FROM projects")), QString());
    }
    // With language -1 the project still gets 1033, but no dictionary is switched on. The max()
    // returns a row even when the key is absent, so ifnull turns both cases into an empty string.
    if (c.Language < 0)
      EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT ifnull(max(value), '') FROM projectsmeta WHERE key = "
                                            "'ActiveDictionaryList'")),
                QString());
    EXPECT_EQ(Integrity(file), QStringLiteral("ok"));
  }
}

TEST_F(ProjectCommands, NewProjectEnablesTheDictionaryOfItsLanguage) {
  if (!xqvtest::HaveDictionary(QStringLiteral("fr_FR"))) GTEST_SKIP() << "hunspell-fr missing";
  // The user's dictionaries folder of this test only.
  const QString folder = Path(QStringLiteral("dictionaries"));
  QDir().mkpath(folder);
  Settings()->SetDictionariesUserPath(folder + QLatin1Char('/'));
  for (const char* ext : {".dic", ".aff"})
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/hunspell/fr_FR") + QLatin1String(ext),
                            QDir(folder).filePath(QStringLiteral("fr_FR") + QLatin1String(ext))));
  // The locale in this file ties the copied dictionary to language 1036, the same number passed to
  // NewProject below and expected in ActiveDictionaryList.
  xqvtest::writeFile(QDir(folder).filePath(QStringLiteral("fr_FR.info")), "[dictionary]\nlocale=1036\nname=Francais\n");
  // The files were copied after the program started, so the list has to be read again before a new
  // project can find the French dictionary.
  ASSERT_TRUE(XqvDictionaries->ReloadDictionaries());
  ASSERT_TRUE(Core->NewProject(QStringLiteral("Guide"), 1036, nullptr, QString(), false));
  ASSERT_TRUE(XqvDictionaries->_SpellChecker()->WaitForLoads());
  const QString file = Path(QStringLiteral("French.xqv"));
  Dialogs->Then(File(file));
  ASSERT_TRUE(Core->DoSaveProject());
  XqvProjects->CloseProject();
  EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT language FROM projects")), QStringLiteral("1036"));
  EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT value FROM projectsmeta WHERE key = 'ActiveDictionaryList'")),
            QStringLiteral("1036"));
}

TEST_F(ProjectCommands, NewProjectActionByResult) {
  // OK: the window's title, language and outline; Ignore: no outline;
  // Cancel: nothing.
  Window->Result = mrOk;
  // No answer is queued here: no project is open yet, so the command goes straight to the window.
  Commands->actnNewProjectExecute();
  ASSERT_FALSE(XqvProjects->GetProjectId().isEmpty());
  EXPECT_EQ(XqvProjects->GetProjectTitle(), QStringLiteral("Typed title"));
  EXPECT_EQ(XqvTopics->GetTopicCaption(XqvTopics->GetTopicFirst()), QStringLiteral("Introduction"));

  // The modified project is asked about first; Cancel keeps it.
  Dialogs->Then(Answer(mrCancel));
  Window->Result = mrIgnore;
  const QString before = XqvProjects->GetProjectId();
  Commands->actnNewProjectExecute();
  // Still 1 from the first command: the cancelled question ended this one before the window was
  // shown.
  EXPECT_EQ(Window->Shown, 1);
  EXPECT_EQ(XqvProjects->GetProjectId(), before);

  Dialogs->Then(Answer(mrNo));
  Commands->actnNewProjectExecute();
  EXPECT_NE(XqvProjects->GetProjectId(), before);
  EXPECT_EQ(XqvTopics->GetTopicCount(), 1);  // the project topic alone

  // No gives up the changes, but the window is then cancelled and the old project must still be
  // open. The command may therefore not close it until the window has been confirmed.
  Dialogs->Then(Answer(mrNo));
  Window->Result = mrCancel;
  const QString ignored = XqvProjects->GetProjectId();
  Commands->actnNewProjectExecute();
  EXPECT_EQ(XqvProjects->GetProjectId(), ignored);
}

TEST_F(ProjectCommands, OpenAsksFirstAndStartsInTheRightFolder) {
  const QString guide = SavedGuide();
  XqvTopics->SetTopicCaption(XqvTopics->CreateTopic(), QStringLiteral("Pending"));
  ASSERT_TRUE(XqvProjects->GetProjectModified());
  // Cancel at the save question: no open dialog, nothing changed.
  Dialogs->Then(Answer(mrCancel));
  Commands->actnOpenExecute();
  // A single request, the question itself, proves that no file dialog followed.
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().Kind, QStringLiteral("message"));
  EXPECT_TRUE(XqvProjects->GetProjectModified());
  EXPECT_EQ(XqvProjects->GetProjectName(), guide);
  // Clearing the flag drops the pending topic, so the file must still hold the saved one alone.
  XqvProjects->SetProjectModified(false);
  XqvProjects->CloseProject();
  EXPECT_EQ(Captions(guide), QStringLiteral("Saved topic"));

  // That first command took the projects folder; the next ones the last
  // folder used for projects.
  const QString other = Path(QStringLiteral("elsewhere/Other.xqv"));
  QDir().mkpath(QFileInfo(other).path());
  ASSERT_FALSE(XqvProjects->NewProject(other).isEmpty());
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  Dialogs->Then(File(other));
  Commands->actnOpenExecute();
  EXPECT_EQ(Dialogs->Requests()[0].InitialDir, QString());  // the question had no folder
  EXPECT_EQ(XqvProjects->GetProjectName(), other);
  EXPECT_EQ(QDir(Dialogs->Last().InitialDir).absolutePath(), QDir(Settings()->GetLastProjectOpenSavePath()).absolutePath());
  // Other.xqv was created and saved without a file dialog, so its folder was remembered by the
  // project functions themselves. Both sides go through absolutePath so that a trailing slash
  // makes no difference.
  EXPECT_EQ(QDir(Dialogs->Last().InitialDir).absolutePath(), QFileInfo(other).absolutePath());
}

TEST_F(ProjectCommands, FirstOpenOfTheRunStartsInTheProjectsFolder) {
  Dialogs->Then(Cancelled());
  Commands->actnOpenExecute();
  EXPECT_EQ(Dialogs->Last().Kind, QStringLiteral("open"));
  EXPECT_EQ(QDir(Dialogs->Last().InitialDir).absolutePath(), QDir(Settings()->GetProjectsUserPath()).absolutePath());
  EXPECT_EQ(Dialogs->Last().Filter, QStringLiteral("Scrivane project  (*.xqv)|*.xqv|All Files  (*.*)|*.*"));
  EXPECT_EQ(Dialogs->Last().DefaultExt, QStringLiteral("xqv"));
}

TEST_F(ProjectCommands, NeverSavedProjectSaveCancelledKeepsItAndRefusesTheClose) {
  ASSERT_TRUE(Core->NewProject(QString(), -1, &kOutline, QString(), false));
  Dialogs->Then(Cancelled());
  Commands->actnSaveExecute();
  EXPECT_EQ(Dialogs->Last().Kind, QStringLiteral("save"));
  EXPECT_TRUE(XqvProjects->GetProjectNeverSaved());
  EXPECT_TRUE(XqvProjects->GetProjectModified());
  // Close: Yes to the question, then the save-as dialog cancelled.
  Dialogs->Then(Answer(mrYes)).Then(Cancelled());
  Commands->actnCloseExecute();
  EXPECT_FALSE(XqvProjects->GetProjectId().isEmpty());
  EXPECT_TRUE(XqvProjects->GetProjectNeverSaved());
}

TEST_F(ProjectCommands, SaveAsRefusesTheOpenFileAndAsksBeforeOverwriting) {
  const QString guide = SavedGuide();
  XqvTopics->SetTopicCaption(XqvTopics->CreateTopic(), QStringLiteral("Pending"));
  const QString link = Path(QStringLiteral("link.xqv"));
  ASSERT_TRUE(QFile::link(guide, link));
  const QString refused = QStringLiteral(
      "It is not possible to save as the same opened file. Please specify another file name to save to.");

  // The open file through a link, and through "sub/..".
  QDir().mkpath(Path(QStringLiteral("sub")));
  for (const QString& same : {link, Path(QStringLiteral("sub/../Guide.xqv"))}) {
    // The second answer dismisses the refusal message. Comparing the path text alone would miss
    // both spellings, as neither equals the name of the open file.
    Dialogs->Then(File(same)).Then(Answer(mrOk));
    EXPECT_FALSE(Core->DoSaveProjectAs());
    EXPECT_EQ(Dialogs->Last().Text, refused);
  }
  // An existing other file: asked first, Cancel leaves both alone.
  const QString existing = Path(QStringLiteral("Existing.xqv"));
  xqvtest::writeFile(existing, "keep me");
  Dialogs->Then(File(existing)).Then(Answer(mrCancel));
  EXPECT_FALSE(Core->DoSaveProjectAs());
  EXPECT_EQ(Dialogs->Last().DlgType, mtConfirmation);
  EXPECT_EQ(xqvtest::readFile(existing), QByteArray("keep me"));
  EXPECT_EQ(XqvProjects->GetProjectName(), guide);
  EXPECT_TRUE(XqvProjects->GetProjectModified());

  // "Guide.XQV" beside "Guide.xqv" is another file here.
  const QString upper = Path(QStringLiteral("Guide.XQV"));
  // One answer is enough: nothing exists under this name, so no overwrite question may come.
  Dialogs->Then(File(upper));
  ASSERT_TRUE(Core->DoSaveProjectAs());
  EXPECT_EQ(XqvProjects->GetProjectName(), upper);
  EXPECT_FALSE(XqvProjects->GetProjectModified());
  XqvProjects->CloseProject();
  EXPECT_EQ(Captions(upper), QStringLiteral("Pending|Saved topic"));
  // The pending topic went into the copy; the original keeps the content of its last save.
  EXPECT_EQ(Captions(guide), QStringLiteral("Saved topic"));
  EXPECT_EQ(Integrity(upper), QStringLiteral("ok"));
  EXPECT_EQ(Integrity(guide), QStringLiteral("ok"));

  // Yes over the existing file replaces it with the project.
  ASSERT_FALSE(XqvProjects->OpenProject(guide, false).isEmpty());
  Dialogs->Then(File(existing)).Then(Answer(mrYes));
  ASSERT_TRUE(Core->DoSaveProjectAs());
  XqvProjects->CloseProject();
  EXPECT_EQ(Captions(existing), QStringLiteral("Saved topic"));
}

TEST_F(ProjectCommands, AFailedSaveAsLeavesTheOriginalWhole) {
  const QString guide = SavedGuide();
  XqvTopics->SetTopicCaption(XqvTopics->CreateTopic(), QStringLiteral("Pending"));
  const QString target = Path(QStringLiteral("missing/Copy.xqv"));
  Dialogs->Then(File(target));
  // Starts as true so that the check below fails unless the call really reports failure, by its
  // result or by an exception.
  bool saved = true;
  try {
    saved = Core->DoSaveProjectAs();
  } catch (const Exception&) {
    saved = false;  // the copy's failure goes on to the program's handling
  }
  EXPECT_FALSE(saved);
  EXPECT_FALSE(QFileInfo::exists(target));
  // The failure may leave the project open or closed. If open, the flag is cleared first so that
  // closing can't bring the pending topic into the original.
  if (XqvProjects->GetProjectIsOpen()) {
    XqvProjects->SetProjectModified(false);
    XqvProjects->CloseProject();
  }
  EXPECT_EQ(Integrity(guide), QStringLiteral("ok"));
  EXPECT_EQ(Captions(guide), QStringLiteral("Saved topic"));
}

TEST_F(ProjectCommands, ExitClosesTheMainWindow) {
  QWidget main;
  main.show();
  // The command has no main window of its own to close; it asks for one through this event, and
  // the handler hands over the local widget.
  const auto id = Events->OnUIControlNeeded().Add([&main](TUIControlType aType, TXqvUiObject& anObject) {
    if (aType == uiMainForm) anObject.ObjectInstance = &main;
  });
  Commands->actnExitExecute();
  EXPECT_FALSE(main.isVisible());
  // The handler holds a reference to the local widget and must be removed before that goes out of
  // scope.
  Events->OnUIControlNeeded().Remove(id);
}

TEST_F(ProjectCommands, BackupNamesTheCopyAndTellsTheOutcome) {
  const QString guide = SavedGuide();
  // A fixed clock makes the proposed name predictable: 5 March 2024, 14:07:09 becomes
  // "2024-03-05-14-07-09", with single digits padded by a zero.
  Commands->SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
  const QString backupFolder = Path(QStringLiteral("backups"));
  QDir().mkpath(backupFolder);
  Settings()->SetBackupUserPath(backupFolder);
  const QString backup = backupFolder + QStringLiteral("/Guide-backup-2024-03-05-14-07-09.xqv");
  Dialogs->Then(File(backup)).Then(Answer(mrOk));
  Commands->actnBackupProjectExecute();
  const auto& requests = Dialogs->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Kind, QStringLiteral("save"));
  // The proposed name has no extension, while the scripted answer returns the full path with it.
  EXPECT_EQ(requests[0].FileName, QStringLiteral("Guide-backup-2024-03-05-14-07-09"));
  EXPECT_EQ(QDir(requests[0].InitialDir).absolutePath(), QDir(backupFolder).absolutePath());
  EXPECT_EQ(requests[1].Text, QStringLiteral("The project has been correctly backed up."));
  // Unlike save as, a backup leaves the original as the open project.
  EXPECT_EQ(XqvProjects->GetProjectName(), guide);
  EXPECT_EQ(Integrity(backup), QStringLiteral("ok"));
  EXPECT_EQ(Captions(backup), QStringLiteral("Saved topic"));

  // A folder that does not exist.
  Dialogs->Then(File(Path(QStringLiteral("missing/b.xqv")))).Then(Answer(mrOk));
  Commands->actnBackupProjectExecute();
  EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  EXPECT_TRUE(Dialogs->Last().Text.startsWith(QStringLiteral(
      "An error occurred while backing up the project. Make sure that the backup location exists and is accessible.")))
      << Dialogs->Last().Text.toStdString();
  // The failed backup must not create the missing folder either.
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing"))));
  // Cancelled: nothing more.
  Dialogs->Then(Cancelled());
  Commands->actnBackupProjectExecute();
  // The save dialog is still the last request, so neither a success nor an error message followed.
  EXPECT_EQ(Dialogs->Last().Kind, QStringLiteral("save"));
}

TEST_F(ProjectCommands, VacuumAsksFirst) {
  const QString guide = SavedGuide();
  Dialogs->Then(Answer(mrNo));
  Commands->actnVacuumProjectExecute();
  // The question is the sole request: after No there is no outcome message.
  EXPECT_EQ(Dialogs->Requests().size(), 1u);
  Dialogs->Then(Answer(mrYes)).Then(Answer(mrOk));
  Commands->actnVacuumProjectExecute();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("The project has been successfully vacuumed."));
  EXPECT_EQ(Dialogs->Last().DlgType, mtInformation);
  XqvProjects->CloseProject();
  EXPECT_EQ(Integrity(guide), QStringLiteral("ok"));
  EXPECT_EQ(Captions(guide), QStringLiteral("Saved topic"));
}

}  // namespace
