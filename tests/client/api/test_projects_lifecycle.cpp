// The project life cycle against a stand-in server: the event order and the
// flags of open, save and close, the project row and meta operations, and
// an open that fails after the server opened the file, which closes it on
// both sides.
#include <gtest/gtest.h>

#include "u_Cli_Func_Objects.h"
#include "../data/XqvStandInServer.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "XqvContentFixture.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Projects.h"

namespace {

std::shared_ptr<IXqvCliServiceEvents> Events() { return XqvTestBus(); }

class ProjectLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    Events();
    XqvRegisterFuncObjects();
    // The library path points into a temporary directory where the fixture creates no such file.
    m = std::make_unique<TmodDataConnection>(none.file(QStringLiteral("missing.so")));
    m->BindServices(standIn);
    m->SetIsConnected(true);  // what a connected network channel reports
    TXqvStandInXqv5& s = *standIn->Service;
    TXqvDaDataStream projects;
    projects.TableName = QStringLiteral("projects");
    projects.Fields = {{QStringLiteral("idproject")}, {QStringLiteral("author")}, {QStringLiteral("language")}};
    projects.Rows = {{s.ProjectId, QStringLiteral("Ann"), 1036}};
    TXqvDaDataStream topics;
    topics.TableName = QStringLiteral("topics");
    topics.Fields = {{QStringLiteral("idtopics")}, {QStringLiteral("caption")}, {QStringLiteral("idproject")}};
    // The project title is read from this topic's caption: the first test expects "Manual", and
    // the project row has no title field.
    topics.Rows = {{QString::fromLatin1(kXqvProjectTopicId), QStringLiteral("Manual"), s.ProjectId}};
    s.Streams = {projects, topics};
    const auto bus = Events();
    using TGetter = TXqvEvent<>& (IXqvCliServiceEvents::*)();
    // Pointers to the event getters let one loop subscribe to events that differ by nothing but
    // their getter.
    for (TGetter e : std::initializer_list<TGetter>{&IXqvCliServiceEvents::OnBeforeProjectOpen, &IXqvCliServiceEvents::OnAfterProjectOpen,
                    &IXqvCliServiceEvents::OnBeforeProjectClose, &IXqvCliServiceEvents::OnAfterProjectClose,
                    &IXqvCliServiceEvents::OnBeforeProjectSave, &IXqvCliServiceEvents::OnAfterProjectSave,
                    &IXqvCliServiceEvents::OnProjectNameChanged, &IXqvCliServiceEvents::OnProjectModificationChanged}) {
      const int id = ((*bus).*e)().Add([this, e] { Log << Name(e); });
      // The closure holds its own shared pointer to the bus, so the bus is still there when the
      // handler is removed.
      Undo.push_back([bus, e, id] { ((*bus).*e)().Remove(id); });
    }
  }
  // The handlers go first, so nothing raised while the connection is destroyed can be logged.
  void TearDown() override {
    for (auto& u : Undo) u();
    m.reset();
  }
  // The last return is a catch-all: an event added to the list in SetUp without a branch here
  // would be logged as "Modified".
  static QString Name(TXqvEvent<>& (IXqvCliServiceEvents::*e)()) {
    if (e == &IXqvCliServiceEvents::OnBeforeProjectOpen) return QStringLiteral("BeforeOpen");
    if (e == &IXqvCliServiceEvents::OnAfterProjectOpen) return QStringLiteral("AfterOpen");
    if (e == &IXqvCliServiceEvents::OnBeforeProjectClose) return QStringLiteral("BeforeClose");
    if (e == &IXqvCliServiceEvents::OnAfterProjectClose) return QStringLiteral("AfterClose");
    if (e == &IXqvCliServiceEvents::OnBeforeProjectSave) return QStringLiteral("BeforeSave");
    if (e == &IXqvCliServiceEvents::OnAfterProjectSave) return QStringLiteral("AfterSave");
    if (e == &IXqvCliServiceEvents::OnProjectNameChanged) return QStringLiteral("Name");
    return QStringLiteral("Modified");
  }
  // Returns the log and leaves it empty, so the next expectation covers just the events raised
  // since this call.
  QStringList Take() { return std::exchange(Log, {}); }
  xqvtest::TempDir none;
  std::shared_ptr<TXqvStandInServer> standIn = std::make_shared<TXqvStandInServer>();
  std::unique_ptr<TmodDataConnection> m;
  QStringList Log;
  std::vector<std::function<void()>> Undo;
};

}  // namespace

TEST_F(ProjectLifecycle, OpenChangeSaveCloseInTheirOrder) {
  const QString id = XqvProjects->OpenProject(QStringLiteral("/srv/book.xqv"), true);
  EXPECT_EQ(id, standIn->Service->ProjectId);
  // The close pair is raised even with no project open. The name event comes before the after-open
  // event.
  EXPECT_EQ(Take(), (QStringList{QStringLiteral("BeforeOpen"), QStringLiteral("BeforeClose"), QStringLiteral("AfterClose"),
                                 QStringLiteral("Name"), QStringLiteral("AfterOpen")}));
  EXPECT_EQ(standIn->Service->CloseCalls, 0);  // nothing was open before
  EXPECT_TRUE(XqvProjects->GetProjectIsOpen());
  EXPECT_FALSE(XqvProjects->GetProjectModified());
  EXPECT_FALSE(XqvProjects->GetProjectNeverSaved());
  EXPECT_FALSE(XqvProjects->GetProjectBusy());

  EXPECT_EQ(XqvProjects->GetProjectAuthor(), QStringLiteral("Ann"));
  EXPECT_EQ(XqvProjects->GetProjectTitle(), QStringLiteral("Manual"));
  EXPECT_EQ(XqvProjects->GetProjectLanguageCodeAsHtml(false), QStringLiteral("fr-fr"));
  // The blanks around the text must survive, so the setter may not trim.
  XqvProjects->SetProjectCopyright(QStringLiteral(" (c) "));  // stored as passed
  EXPECT_EQ(XqvProjects->GetProjectCopyright(), QStringLiteral(" (c) "));
  EXPECT_TRUE(XqvProjects->GetProjectModified());
  const TXqvProjectDateTimeFormat f = XqvProjectsMetaEx->GetProjectDateTimeFormat();
  EXPECT_EQ((QStringList{f.Day, f.DayLong, f.Month, f.MonthLong, f.Year, f.YearLong}),
            (QStringList{QStringLiteral("dd"), QStringLiteral("dddd"), QStringLiteral("mm"), QStringLiteral("mmmm"),
                         QStringLiteral("yy"), QStringLiteral("yyyy")}));
  EXPECT_FALSE(f.Date.isEmpty());
  // Writing the format back stores its parts as meta values of the project, which is why "Day" can
  // be read by name below.
  XqvProjectsMetaEx->SetProjectDateTimeFormat(f);
  EXPECT_EQ(XqvProjectsMeta->GetItemMetaStringValue(id, QStringLiteral("Day")), QStringLiteral("dd"));
  // Drops the events caused by the edits above, so the next check sees the save alone.
  Take();

  XqvProjects->SaveProject();
  EXPECT_EQ(Take(), (QStringList{QStringLiteral("BeforeSave"), QStringLiteral("Modified"), QStringLiteral("AfterSave")}));
  ASSERT_EQ(standIn->Service->Updates.size(), 1);
  EXPECT_FALSE(XqvProjects->GetProjectModified());

  // A refused save keeps the flags and skips the after-save event.
  XqvProjects->SetProjectAuthor(QStringLiteral("Bob"));
  standIn->Service->RefuseTable = QStringLiteral("projects");
  // The author change may have logged events of its own; they are dropped before the refused save.
  Take();
  EXPECT_THROW(XqvProjects->SaveProject(), EXqvApplyUpdatesError);
  EXPECT_EQ(Take(), QStringList{QStringLiteral("BeforeSave")});
  EXPECT_TRUE(XqvProjects->GetProjectModified());
  // The saving flag has to be reset on the exception path too.
  EXPECT_FALSE(XqvProjects->GetProjectSaving());

  // The author change is still unsaved here, and the close goes through regardless.
  XqvProjects->CloseProject();
  EXPECT_EQ(standIn->Service->CloseCalls, 1);
  EXPECT_FALSE(XqvProjects->GetProjectIsOpen());
  EXPECT_TRUE(XqvProjects->GetProjectName().isEmpty());
  EXPECT_EQ(XqvProjects->GetProjectId(), id);  // kept until the next open
  EXPECT_TRUE(XqvProjects->GetProjectNeverSaved());
}

TEST_F(ProjectLifecycle, AFailedOpenClosesOnBothSides) {
  // The exception comes after the server has opened the file, so a failure at this point has to be
  // undone on the server as well. OpenProject reports it with an empty id and does not let it
  // escape.
  const int sub = Events()->OnAfterProjectOpen().Add([] { throw Exception(QStringLiteral("subscriber failed")); });
  EXPECT_TRUE(XqvProjects->OpenProject(QStringLiteral("/srv/book.xqv"), true).isEmpty());
  // Removed before the second open, which would otherwise fail because of this subscriber and
  // prove nothing about the bad rows.
  Events()->OnAfterProjectOpen().Remove(sub);
  EXPECT_EQ(standIn->Service->CloseCalls, 1);  // the server closed what it opened
  EXPECT_FALSE(XqvProjects->GetProjectIsOpen());
  EXPECT_TRUE(XqvProjects->GetProjectName().isEmpty());
  // A failed open clears the id, unlike a normal close, which keeps it.
  EXPECT_TRUE(XqvProjects->GetProjectId().isEmpty());
  EXPECT_FALSE(XqvProjects->GetProjectOpenning());

  // Rows the client cannot take (a table it does not know) fail the
  // activation the same way.
  TXqvDaDataStream bad;
  bad.TableName = QStringLiteral("nosuchtable");
  // The unknown table is appended after projects and topics, so usable rows come first in the
  // list. The projects table must still end up inactive.
  standIn->Service->Streams << bad;
  EXPECT_TRUE(XqvProjects->OpenProject(QStringLiteral("/srv/book.xqv"), true).isEmpty());
  // One server close for each of the two failed opens.
  EXPECT_EQ(standIn->Service->CloseCalls, 2);
  EXPECT_FALSE(m->DoGetTable_UI(QStringLiteral("projects"))->Active());
}
