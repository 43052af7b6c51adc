// The project commands that end a network session (Close and Disconnect),
// run through the general module's GUI part against the test host: the
// services come back to the in-process library without the connection-lost
// warning, the next local project opens, and Disconnect saves first.
#include "ServerDialogsFixture.h"

#include "m_Cli_General.ProjectCommands.h"

namespace xqvservertest {
namespace {

class ProjectCommandsOnServer : public ServerDialogs {
 public:
  ProjectCommandsOnServer() : ServerDialogs(true) {}

 protected:
  TXqvGeneralProjectCommands& Commands() { return *dynamic_cast<TXqvGeneralProjectCommands*>(Gui->findChild<QObject*>(QStringLiteral("ProjectCommands"), Qt::FindDirectChildrenOnly)); }
  // Connected, "alpha.xqv" open with a changed caption.
  QString OpenChangedAlpha() {
    Connect(Window());
    EXPECT_TRUE(Tcp());
    EXPECT_TRUE(modGeneral->OpenProject(QStringLiteral("alpha.xqv"), false, false));
    const QString topic = XqvTopics->GetTopicFirst();
    XqvTopics->SetTopicCaption(topic, QStringLiteral("Changed before leaving"));
    EXPECT_TRUE(XqvProjects->GetProjectModified());
    return topic;
  }
  void ExpectBackInProcess() {
    xqvtest::Pump(200);
    EXPECT_FALSE(Tcp());
    EXPECT_TRUE(FData->IsBoundToDLL());
    EXPECT_FALSE(XqvProjects->GetProjectIsOpen());
    EXPECT_TRUE(Notes->Messages().filter(QStringLiteral("connection to the server was lost")).isEmpty())
        << Notes->Messages().join(QLatin1Char('|')).toStdString();
    // The next open works on a local file.
    const QString local = dir.file(QStringLiteral("local.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(local).isEmpty());
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    EXPECT_TRUE(modGeneral->OpenProject(local, false, false));
    EXPECT_EQ(XqvProjects->GetProjectName(), local);
    XqvProjects->CloseProject();
  }
  QString Alpha() const { return Folder() + QStringLiteral("/alpha.xqv"); }
};

TEST_F(ProjectCommandsOnServer, DisconnectSavesWithoutAskingAndReturnsInProcess) {
  QAction* disconnect = Gui->actnList().FindAction(QStringLiteral("actnServerDisconnect"));
  const QString topic = OpenChangedAlpha();
  Gui->actnList().UpdateAction(disconnect);
  EXPECT_TRUE(disconnect->isEnabled());
  const auto asked = Notes->GetPastNotifications().size();
  Commands().actnServerDisconnectExecute();
  EXPECT_EQ(Notes->GetPastNotifications().size(), asked);  // no question, no message
  ExpectBackInProcess();
  EXPECT_EQ(Sqlite(Alpha(), QStringLiteral("SELECT caption FROM topics WHERE idtopics='%1'").arg(topic)),
            QStringLiteral("Changed before leaving"));
  EXPECT_EQ(Sqlite(Alpha(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
  Gui->actnList().UpdateAction(disconnect);
  EXPECT_FALSE(disconnect->isEnabled());
}

TEST_F(ProjectCommandsOnServer, CloseAsksThenReturnsInProcess) {
  const QString topic = OpenChangedAlpha();
  // Cancel at the question: still connected and open.
  Notes->Answers = {mrCancel};
  Commands().actnCloseExecute();
  EXPECT_TRUE(Tcp());
  EXPECT_TRUE(XqvProjects->GetProjectIsOpen());
  // No: the change is dropped, the session ends.
  Notes->Answers = {mrNo};
  Commands().actnCloseExecute();
  ExpectBackInProcess();
  EXPECT_NE(Sqlite(Alpha(), QStringLiteral("SELECT caption FROM topics WHERE idtopics='%1'").arg(topic)),
            QStringLiteral("Changed before leaving"));
  EXPECT_EQ(Sqlite(Alpha(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

}  // namespace
}  // namespace xqvservertest
