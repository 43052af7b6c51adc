// The remote server windows against the test host on 127.0.0.1 (users made
// with openssl, two projects in its folder): connecting (the list in the
// host's order, a wrong password, a port where nothing listens, a port text
// that is no number), the login window, a new project, opening, deleting,
// Cancel back to the in-process channel, and a host killed while connected.
#include "ServerDialogsFixture.h"

using namespace xqvservertest;

namespace {

// One window goes through all the rows, so each row starts from the state the row before it left
// behind.
TEST_F(ServerDialogs, ConnectingListsTheHostsProjectsOrTellsWhyNot) {
  TwinServerConnection& w = Window();
  EXPECT_TRUE(w.actnServerConnect->isEnabled());
  EXPECT_FALSE(w.actnProjectsRefresh->isEnabled());
  EXPECT_FALSE(w.lstProjects->isEnabled());

  struct TCase {
    const char* Name;
    QString Password;
    // Empty stands for the test host's own port, which Connect fills in.
    QString PortText;
    bool Connected;
    QStringList Listed;
    const char* Message;  // the start of the one message, or null
  };
  // The helper has closed its listening socket again by the time it returns, so a connection to
  // this port is refused.
  const QString refused = QString::number(FreeLoopbackPort());
  // The row that connects comes last, because the failing rows expect an empty list and the
  // selection after the loop needs a filled one. The fixture makes beta before alpha, so the
  // expected order is not the order of creation.
  const TCase cases[] = {
      {"wrong password", QStringLiteral("wrong"), {}, false, {}, "An error occurred while connecting to the server: "},
      {"nothing listens", kPassword, refused, false, {}, "An error occurred while connecting to the server: "},
      {"right password", kPassword, {}, true, {QStringLiteral("alpha.xqv"), QStringLiteral("beta.xqv")}, nullptr},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    // Notifications pile up over the rows. Only those from this index on belong to the current
    // one: when the first row has left one message, the second starts at 1.
    const size_t before = Notes->GetPastNotifications().size();
    Connect(w, t.Password, t.PortText);
    xqvtest::Pump(100);
    EXPECT_EQ(Tcp(), t.Connected);
    EXPECT_EQ(Listed(w), t.Listed);
    EXPECT_EQ(w.lstProjects->isEnabled(), t.Connected);
    EXPECT_EQ(w.actnServerConnect->isEnabled(), !t.Connected);
    EXPECT_EQ(w.actnProjectsNew->isEnabled(), t.Connected);
    EXPECT_FALSE(w.actnProjectsOpen->isEnabled());  // nothing chosen yet
    const QStringList told = Notes->Messages().mid(int(before));
    if (t.Message) {
      // Ends the test when there is no message, so that first() is not called on an empty list.
      ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
      EXPECT_TRUE(told.first().startsWith(QLatin1String(t.Message))) << told.first().toStdString();
    } else {
      EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('|')).toStdString();
    }
  }
  Check(w, QStringLiteral("beta.xqv"));
  EXPECT_TRUE(w.actnProjectsOpen->isEnabled());
  EXPECT_TRUE(w.actnProjectsDelete->isEnabled());
}

// Text that is no number and numbers out of range both give 8095: 70000 is above 65535 and 0 is
// below 1. Blanks around a valid number are ignored, so " 9001 " gives 9001.
TEST(ServerPortText, ANumberFromOneTo65535ElseTheDefault) {
  EXPECT_EQ(XqvServerPortFromText(QStringLiteral("x")), 8095);
  EXPECT_EQ(XqvServerPortFromText(QStringLiteral("")), 8095);
  EXPECT_EQ(XqvServerPortFromText(QStringLiteral("70000")), 8095);
  EXPECT_EQ(XqvServerPortFromText(QStringLiteral("0")), 8095);
  EXPECT_EQ(XqvServerPortFromText(QStringLiteral(" 9001 ")), 9001);
}

// Only the port handed to the channel is checked, so it makes no difference whether anything
// listens on 8095.
TEST_F(ServerDialogs, APortTextThatIsNoNumberConnectsTo8095) {
  TwinServerConnection& w = Window();
  Connect(w, kPassword, QStringLiteral("x"));
  EXPECT_EQ(FData->ChannelTCP().Port, 8095);
}

TEST_F(ServerDialogs, TheLoginWindow) {
  auto login = xqv::di::GlobalContainer().Resolve<IXqvCliFormServerLogin>();
  auto& w = *dynamic_cast<TwinServerLogin*>(login.get());
  struct TCase {
    bool IsError;
    bool Ok;
  };
  // Both rows use the same window, first confirmed with the error line and then cancelled without
  // it.
  for (const TCase t : {TCase{true, true}, TCase{false, false}}) {
    QString user = QStringLiteral("ann"), password = QString();
    bool shown = false;
    // Queued before Login() blocks, so it runs in the event loop of the open window. The locals it
    // captures by reference live until Login() has returned.
    QTimer::singleShot(0, &w, [&] {
      shown = true;
      EXPECT_EQ(w.lblErrors->isVisible(), t.IsError);
      // In the second row this also shows that "typed" from the first was cleared when the window
      // opened again.
      EXPECT_FALSE(w.btnLogin->isEnabled()) << "an empty password";
      w.edPassword->setText(QStringLiteral("typed"));
      EXPECT_TRUE(w.btnLogin->isEnabled());
      w.edUsername->setText(QStringLiteral("bob"));
      (t.Ok ? w.btnLogin : w.btnCancel)->click();
    });
    EXPECT_EQ(login->Login(user, password, t.IsError), t.Ok);
    EXPECT_TRUE(shown);
    // Login writes the edited fields back to the caller's variables. Cancel leaves them alone, so
    // "bob" is dropped and "ann" stays.
    EXPECT_EQ(user, t.Ok ? QStringLiteral("bob") : QStringLiteral("ann"));
    EXPECT_EQ(password, t.Ok ? QStringLiteral("typed") : QString());
  }
}

// The data connection's login road with this window in place of a stand-in:
// the stored credentials fail, the window shows its error line, and Cancel
// ends the call with the cancelled message.
TEST_F(ServerDialogs, ALoginTheServerAsksForShowsTheWindowWithItsErrorLine) {
  TXqvCliRemotingTcpChannel& tcp = FData->ChannelTCP();
  tcp.Host = QStringLiteral("127.0.0.1");
  tcp.Port = Port;
  // The services are bound to the TCP channel before it goes active, so that ListProjects below
  // asks the test host and not the in-process library.
  FData->BindServices(tcp.shared_from_this());
  tcp.SetActive(true);
  FData->UserName = QStringLiteral("ann");
  FData->UserPass = QStringLiteral("wrong");
  auto login = xqv::di::GlobalContainer().Resolve<IXqvCliFormServerLogin>();
  auto& w = *dynamic_cast<TwinServerLogin*>(login.get());
  bool shown = false;
  auto* poll = new QTimer(&w);
  // A single shot could fire while the call is still waiting for the server and the window is not
  // up yet, so the timer keeps looking until it is visible.
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, &w, [&] {
    if (!w.isVisible()) return;
    poll->stop();
    shown = true;
    EXPECT_TRUE(w.lblErrors->isVisible());
    EXPECT_EQ(w.edUsername->text(), QStringLiteral("ann"));
    w.btnCancel->click();
  });
  poll->start();
  // Blocks until the poll has cancelled the window, then throws because no login took place.
  EXPECT_ANY_THROW(TXqvCliFuncServer::ListProjects());
  // The callback refers to locals of this test, while its parent window may outlive them.
  delete poll;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Notes->Messages().contains(QStringLiteral("Login has been cancelled. Please try again to access the server.")))
      << Notes->Messages().join(QLatin1Char('|')).toStdString();
  // Set before the channel goes down, so that the flag is already there when the disconnection is
  // noticed.
  FData->UserRequestedDisconnection = true;
  tcp.SetActive(false);
  FData->BindServices(nullptr);
}

TEST_F(ServerDialogs, ANewProjectOnTheServerAndItsNameRules) {
  TwinServerConnection& w = Window();
  Connect(w);
  ASSERT_TRUE(Tcp());
  auto dialog = xqv::di::GlobalContainer().Resolve<IXqvCliFormServerNewProject>();
  // The New command further down shows this same dialog, which is why callbacks queued on it can
  // fill it in.
  auto& n = *dynamic_cast<TwinServerNewProject*>(dialog.get());

  // Names that are no file names keep the window open with the message.
  QTimer::singleShot(0, &n, [&] {
    EXPECT_EQ(n.edNewProjectName->text(), QStringLiteral("New project"));
    // Blanks only, reserved characters, a path separator, the parent folder and a control
    // character. Each must add exactly one message and leave the window open.
    for (const char* bad : {"   ", "a?b", "a|b", "a/b", "..", "a\tb"}) {
      const size_t before = Notes->GetPastNotifications().size();
      n.edNewProjectName->setText(QString::fromLatin1(bad));
      n.btnCreateProject->click();
      EXPECT_TRUE(n.isVisible()) << bad;
      ASSERT_EQ(Notes->GetPastNotifications().size(), before + 1) << bad;
      EXPECT_EQ(Notes->GetPastNotifications().back().Msg,
                QStringLiteral("The specified file name is invalid. Please make sure you specify a valid file name."));
    }
    // A valid name has to follow the bad ones, or the dialog would stay open and the command would
    // not return. The blanks around it are trimmed, leaving "Manual".
    n.edNewProjectName->setText(QStringLiteral("  Manual "));
    n.cbOpenProject->setChecked(false);
    n.btnCreateProject->click();
  });
  w.actnProjectsNewExecute();
  EXPECT_FALSE(n.isVisible());
  EXPECT_EQ(n.edNewProjectName->text(), QStringLiteral("Manual"));
  const QString manual = Folder() + QStringLiteral("/Manual.xqv");
  ASSERT_TRUE(QFile::exists(manual));
  // The project's name also becomes the caption of its topic with the fixed id.
  EXPECT_EQ(Sqlite(manual, QStringLiteral("SELECT caption FROM topics WHERE idtopics='%1'").arg(kProjectTopic)),
            QStringLiteral("Manual"));
  // "Open project" unchecked: saved, closed and listed.
  EXPECT_FALSE(XqvProjects->GetProjectIsOpen());
  // The order is case-sensitive: capital M sorts before small a, so Manual comes first and not
  // last.
  EXPECT_EQ(Listed(w), (QStringList{QStringLiteral("Manual.xqv"), QStringLiteral("alpha.xqv"), QStringLiteral("beta.xqv")}));

  // Checked: it stays open and the window closes; Cancel gives no name.
  QTimer::singleShot(0, &n, [&] {
    n.edNewProjectName->setText(QStringLiteral("Guide"));
    n.cbOpenProject->setChecked(true);
    n.btnCreateProject->click();
  });
  w.actnProjectsNewExecute();
  EXPECT_TRUE(XqvProjects->GetProjectIsOpen());
  EXPECT_EQ(XqvProjects->GetProjectTitle(), QStringLiteral("Guide"));
  EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("/Guide.xqv")));
  // Filled beforehand, so that the empty result shows that Cancel clears the name.
  QString name = QStringLiteral("kept");
  bool open = false;
  QTimer::singleShot(0, &n, [&] { n.btnCancel->click(); });
  EXPECT_FALSE(dialog->RequestNewProjectName(name, open));
  EXPECT_TRUE(name.isEmpty());
}

TEST_F(ServerDialogs, OpenBringsTheProjectsTopicsAndASavedCaptionReachesTheHostsFile) {
  TwinServerConnection& w = Window();
  Connect(w);
  Check(w, QStringLiteral("alpha.xqv"));
  bool closed = false;
  QObject::connect(&w, &QDialog::finished, &w, [&] { closed = true; });
  // Emits the list's signal directly, so the project opens through the connection the window made
  // for a double click.
  w.lstProjects->itemDoubleClicked(w.lstProjects->currentItem());
  const QString alpha = Folder() + QStringLiteral("/alpha.xqv");
  ASSERT_TRUE(XqvProjects->GetProjectIsOpen());
  EXPECT_TRUE(closed);
  // A project on the server goes by its bare name, where a local one has its full path.
  EXPECT_EQ(XqvProjects->GetProjectName(), QStringLiteral("alpha.xqv"));
  // The count and the id are read while the project is open, since they are compared with the file
  // after it is closed.
  const int topics = XqvTopics->GetTopicCount();
  const QString topic = XqvTopics->GetTopicFirst();
  ASSERT_FALSE(topic.isEmpty());
  XqvTopics->SetTopicCaption(topic, QStringLiteral("Changed over the network"));
  XqvProjects->SaveProject();
  EXPECT_TRUE(Tcp());
  XqvProjects->CloseProject();  // the host holds an open file exclusively
  EXPECT_EQ(QString::number(topics), Sqlite(alpha, QStringLiteral("SELECT count(*) FROM topics")));
  EXPECT_EQ(Sqlite(alpha, QStringLiteral("SELECT caption FROM topics WHERE idtopics='%1'").arg(topic)),
            QStringLiteral("Changed over the network"));
}

TEST_F(ServerDialogs, DeleteAsksFirst) {
  TwinServerConnection& w = Window();
  Connect(w);
  const QString beta = Folder() + QStringLiteral("/beta.xqv");
  Check(w, QStringLiteral("beta.xqv"));
  // Taken by the next question. With the queue empty the service answers -1, which is neither Yes
  // nor No.
  Notes->Answers = {mrNo};
  w.actnProjectsDeleteExecute();
  EXPECT_EQ(Notes->Messages().last(),
            QStringLiteral("This will delete the project file from disk. This action can't be undone. Continue ?"));
  EXPECT_EQ(Notes->GetPastNotifications().back().DlgType, mtConfirmation);
  EXPECT_TRUE(QFile::exists(beta));
  Notes->Answers = {mrYes};
  // beta.xqv is still selected after the No, so it needs no second Check.
  w.actnProjectsDeleteExecute();
  EXPECT_FALSE(QFile::exists(beta));
  // The list has to be up to date without a separate refresh.
  EXPECT_EQ(Listed(w), QStringList{QStringLiteral("alpha.xqv")});
}

TEST_F(ServerDialogs, CancelReturnsToTheInProcessChannelAndTheWindowKeepsItsFields) {
  TwinServerConnection& w = Window();
  Connect(w);
  ASSERT_TRUE(Tcp());
  // ShowModal() blocks, so the click is queued first and arrives once the window's event loop
  // runs.
  QTimer::singleShot(0, &w, [&] { w.btnCancel->click(); });
  EXPECT_EQ(w.ShowModal(), mrCancel);
  // Gives late disconnection events time to arrive, so that a warning they raise would be caught
  // by the message check below.
  xqvtest::Pump(200);
  EXPECT_FALSE(Tcp());
  EXPECT_TRUE(FData->IsBoundToDLL());
  EXPECT_TRUE(Notes->Messages().isEmpty()) << Notes->Messages().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(w.lstProjects->isEnabled());
  EXPECT_EQ(w.lstProjects->count(), 0);
  // The in-process server works again.
  ASSERT_FALSE(XqvProjects->NewProject(dir.file(QStringLiteral("local.xqv"))).isEmpty());
  XqvProjects->CloseProject();

  TwinServerConnection& again = Window();
  // The container hands out the same window again, which is how the fields keep their text.
  EXPECT_EQ(&again, &w);
  EXPECT_EQ(again.edServerAddress->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(again.edServerPort->text(), QString::number(Port));
  EXPECT_EQ(again.edUsername->text(), QStringLiteral("ann"));
  EXPECT_EQ(again.edPassword->text(), kPassword);
  EXPECT_TRUE(again.actnServerConnect->isEnabled());
}

TEST_F(ServerDialogs, AKilledHostDisablesAndEmptiesTheList) {
  TwinServerConnection& w = Window();
  Connect(w);
  // Makes sure the list was filled, as the wait below would otherwise pass at once.
  ASSERT_EQ(w.lstProjects->count(), 2);
  Host.Kill();
  // The client makes no call here: the window has to notice the lost connection by itself while
  // WaitFor lets events run.
  EXPECT_TRUE(xqvtest::WaitFor([&] { return w.lstProjects->count() == 0 && !w.lstProjects->isEnabled(); }));
  EXPECT_FALSE(Tcp());
  // The user can connect again from the same window.
  EXPECT_TRUE(w.actnServerConnect->isEnabled());
  EXPECT_FALSE(w.actnProjectsRefresh->isEnabled());
}

}  // namespace
