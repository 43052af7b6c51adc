// The remote server windows as a person sees and uses them: the connection,
// login (with its error line) and new project windows against goldens; then
// the Connect to Server command shows the connection window, xdotool types
// the port, user and password, clicks "Connect to Server..." and
// double-clicks a listed project, which the main window then holds.
#include <QTest>

#include "ServerDialogsFixture.h"
#include "XqvWidgetTests.h"

using namespace xqvservertest;
using namespace xqvtest;

namespace {

// Compares server windows on a real X display with stored images, then opens a remote project
// through synthesized clicks and keys. The login and connection windows hold up the call that
// shows them, so each is handled by a repeating timer started beforehand: its handler waits for
// the window, stops the timer and acts. The flags it sets are checked after the call returns, so a
// window that never appeared fails the test.
QString Golden(const char* aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + QLatin1String(aName) + QStringLiteral(".png");
}

class ServerDialogsXvfb : public ServerDialogs {
 protected:
  ServerDialogsXvfb() : ServerDialogs(true) {}
  void SetUp() override {
    ServerDialogs::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no golden is compared and no
    // xdotool click is sent under another platform plugin.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
};

TEST_F(ServerDialogsXvfb, TheThreeWindowsLookAsTheyShould) {
  TwinServerConnection& w = Window();
  w.move(100, 100);
  w.show();
  EXPECT_TRUE(MatchesGolden(GrabWindow(&w), Golden("server-connection")));
  w.hide();

  auto newProject = xqv::di::GlobalContainer().Resolve<IXqvCliFormServerNewProject>();
  auto& n = *dynamic_cast<TwinServerNewProject*>(newProject.get());
  n.move(100, 100);
  n.show();
  EXPECT_TRUE(MatchesGolden(GrabWindow(&n), Golden("server-new-project")));
  n.hide();

  auto login = xqv::di::GlobalContainer().Resolve<IXqvCliFormServerLogin>();
  auto& l = *dynamic_cast<TwinServerLogin*>(login.get());
  bool grabbed = false;
  auto* poll = new QTimer(&l);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, &l, [&] {
    if (!l.isVisible()) return;
    // Stopped before the grab and the click, since a further tick while they run would enter the
    // handler again.
    poll->stop();
    l.move(100, 100);
    EXPECT_TRUE(MatchesGolden(GrabWindow(&l), Golden("server-login-error")));
    grabbed = true;
    EXPECT_TRUE(XdoClickWidget(l.btnCancel));
  });
  poll->start();
  QString user = QStringLiteral("ann"), password = QStringLiteral("secret");
  // The handler's click on Cancel is what ends this call, hence the false answer.
  EXPECT_FALSE(login->Login(user, password, true));
  EXPECT_TRUE(grabbed);
}

TEST_F(ServerDialogsXvfb, ConnectAndOpenAProjectWithRealKeysAndClicks) {
  Main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
  TwinServerConnection& w = Window();
  bool acted = false;
  auto* poll = new QTimer(&w);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, &w, [&] {
    // A window that is visible but not yet exposed is left for the next tick, as a click sent too
    // early could miss it.
    if (!w.isVisible() || !QTest::qWaitForWindowExposed(&w)) return;
    poll->stop();
    acted = true;
    EXPECT_TRUE(XdoClickWidget(w.edServerPort));
    // Selects the whole field, so that the typed port replaces its content instead of being added
    // to it.
    EXPECT_TRUE(XdoKey(&w, QStringLiteral("ctrl+a")));
    EXPECT_TRUE(XdoType(&w, QString::number(Port)));
    EXPECT_TRUE(XdoClickWidget(w.edUsername));
    EXPECT_TRUE(XdoType(&w, QStringLiteral("ann")));
    EXPECT_TRUE(XdoClickWidget(w.edPassword));
    EXPECT_TRUE(XdoType(&w, kPassword));
    EXPECT_TRUE(XdoClickWidget(w.btnConnect));
    // The list fills only after the server has answered. On a timeout the recorded notifications
    // are printed, which usually tell why the login failed. ASSERT leaves only this lambda, not
    // the test.
    ASSERT_TRUE(WaitFor([&] { return w.lstProjects->count() == 2; })) << Notes->Messages().join(QLatin1Char('|')).toStdString();
    QListWidgetItem* alpha = w.lstProjects->findItems(QStringLiteral("alpha.xqv"), Qt::MatchExactly).value(0);
    ASSERT_TRUE(alpha);
    const QRect r = w.lstProjects->visualItemRect(alpha);
    // visualItemRect is in viewport coordinates, so the viewport and not the list widget maps the
    // point to the screen.
    EXPECT_TRUE(XdoDoubleClick(w.lstProjects->viewport()->mapToGlobal(r.center())));
    EXPECT_TRUE(WaitFor([&] { return !w.isVisible(); }));
  });
  poll->start();
  Gui->UpdateActions();
  QAction* connect = Gui->Action(QStringLiteral("actnServerConnect"));
  ASSERT_TRUE(connect->isEnabled());
  // Returns once the connection window has closed, so the checks below see the final state.
  connect->trigger();
  EXPECT_TRUE(acted);
  EXPECT_FALSE(w.isVisible());
  ASSERT_TRUE(XqvProjects->GetProjectIsOpen());
  EXPECT_EQ(XqvProjects->GetProjectName(), QStringLiteral("alpha.xqv"));
  EXPECT_TRUE(WaitFor([&] { return Main->windowTitle() == QStringLiteral("alpha.xqv - Scrivane"); }))
      << Main->windowTitle().toStdString();
  EXPECT_EQ(XqvTopics->GetTopicCount(), 3);  // the project topic and the two the folder's projects got
  EXPECT_TRUE(Tcp());
  Gui->UpdateActions();
  EXPECT_FALSE(connect->isEnabled()) << "connected: the command waits for the disconnection";
}

}  // namespace
