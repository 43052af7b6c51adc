// The built-in web server window on free loopback ports, judged by curl:
// the address of a folder and of a file, the browser switch, "Stop Server"
// in a window opened empty and in one opened with a file, a port another
// program holds, a port text that is no number; and the local-HTML
// warning's result and stored choice.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "HttpServerDialogSupport.h"
#include "Xqv.SysUtils.h"

using namespace xqvtest;

namespace {

// Each test opens its own window, acts on it inside the modal loop that WhileModal watches, and
// judges the outcome by curl, the recorded notifications, the stored settings and the addresses
// the desktop was asked to open. The container, the notifications and the settings last for the
// whole process, while the temporary folder, the catcher and the port are new for each test. SetUp
// empties the notifications but leaves the settings as they are, so a test that relies on a stored
// port or recent path stores it first.
class HttpServerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    XQV_REQUIRE_TOOL(QStringLiteral("curl"));
    // The first call registers the services, so it has to come before anything is resolved from
    // the container.
    HttpDialogProcess();
    Notes().clear();
    Settings = xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
    Options = xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>();
    Port = FreeLoopbackPort();
    // FreeLoopbackPort releases the port before it returns, which leaves it open for the server
    // under test; 0 means that no port could be had.
    ASSERT_GT(Port, 0);
    writeFile(dir.file(QStringLiteral("index.html")), "<html><body>index</body></html>");
    writeFile(dir.file(QStringLiteral("page.html")), "<html><body>page</body></html>");
    writeFile(dir.file(QStringLiteral("My page #1.html")), "<html><body>odd name</body></html>");
    // Addresses with these schemes now go to the catcher's slot, which Qt finds by its name, and
    // no real browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &Catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &Catcher, "open");
  }
  void TearDown() override {
    // The handlers are registered for the whole process and point at a member of this fixture, so
    // they must go before the fixture does.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }
  static TXqvCliServiceUserNotificationStack& Notes() {
    // This is the recorder's own list and not a copy: SetUp can clear it, and a test sees
    // notifications that arrive later through the same reference.
    return const_cast<TXqvCliServiceUserNotificationStack&>(HttpDialogProcess().Notes->GetPastNotifications());
  }
  // A new window of its own (every resolution gives one).
  std::shared_ptr<IXqvCliFormHttpServer> NewWindow() {
    return xqv::di::GlobalContainer().Resolve<IXqvCliFormHttpServer>();
  }
  static TwinHttpServer& Win(const std::shared_ptr<IXqvCliFormHttpServer>& aForm) {
    // The reference borrows from aForm, so the caller keeps the shared pointer for as long as it
    // uses the window.
    return *dynamic_cast<TwinHttpServer*>(aForm.get());
  }
  // The path goes in as given, so callers pass it already encoded. It is filled in after the port
  // because a later arg() would take an escape such as %20 for a place marker.
  QString Url(const QString& aPath) const { return QStringLiteral("http://localhost:%1/%2").arg(Port).arg(aPath); }

  xqvtest::TempDir dir;
  TUrlCatcher Catcher;
  std::shared_ptr<IXqvServiceSettings> Settings;
  std::shared_ptr<IXqvCliOptionsSettings> Options;
  int Port = 0;
};

TEST_F(HttpServerDialog, AFolderWithATrailingSlashServesTheListPageAndStopClosesTheWindow) {
  auto form = NewWindow();
  TwinHttpServer& w = Win(form);
  const QString folder = dir.path() + QLatin1Char('/');
  // LaunchServer returns only when the window has closed, so checks on the live server belong in
  // the last lambda and checks on what remains come after this call.
  WhileModal([&] { form->LaunchServer(folder, Port, true); }, [&] { return w.IsRunningPageShown(); },
             [&] {
               EXPECT_EQ(w.Address(), Url(QString()));
               EXPECT_EQ(w.edRoot->text(), folder);
               EXPECT_TRUE(w.edAddress->text().contains(Url(QString())));
               EXPECT_FALSE(w.actnLaunch->isEnabled());
               EXPECT_FALSE(w.btnLaunch->isVisible());
               EXPECT_EQ(w.btnCancel->text(), QStringLiteral("Stop Server"));
               const TCurlAnswer a = Curl(w.Address());
               // The list page comes with status 404, so its body has to show that the folder was
               // really listed.
               EXPECT_EQ(a.Status, 404);
               EXPECT_TRUE(a.Body.contains("page.html")) << a.Body.constData();
               w.btnCancel->click();  // opened to serve: "Stop Server" closes it
             });
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Catcher.Urls, QList<QUrl>{QUrl(Url(QString()))});
  // Curl runs without its fail option, so an HTTP error such as 404 still exits with 0; another
  // exit code means the transfer itself failed.
  EXPECT_NE(Curl(Url(QString())).ExitCode, 0);  // nothing listens any more
  EXPECT_EQ(Options->GetRecentHttpServerPaths().value(0).path, folder);
}

TEST_F(HttpServerDialog, AFileIsServedAtItsEncodedNameAndNoBrowserOpensWhenUnchecked) {
  auto form = NewWindow();
  TwinHttpServer& w = Win(form);
  const QString file = dir.file(QStringLiteral("My page #1.html"));
  WhileModal([&] { form->LaunchServer(file, Port, false); }, [&] { return w.IsRunningPageShown(); },
             [&] {
               // The space becomes %20 and the hash %23; a bare hash would start a fragment and
               // cut the name short in the request.
               EXPECT_EQ(w.Address(), Url(QStringLiteral("My%20page%20%231.html")));
               EXPECT_EQ(w.edRoot->text(), dir.path() + QLatin1Char('/'));
               const TCurlAnswer a = Curl(w.Address());
               EXPECT_EQ(a.Status, 200);
               EXPECT_EQ(a.Body, QByteArray("<html><body>odd name</body></html>"));
               // The link opens the address on request.
               w.edAddressClick();
               w.done(mrCancel);
             });
  // The one entry comes from the click on the address. Had the launch opened a browser as well,
  // there would be two.
  EXPECT_EQ(Catcher.Urls, QList<QUrl>{QUrl(Url(QStringLiteral("My%20page%20%231.html")))});
  EXPECT_NE(Curl(Url(QStringLiteral("page.html"))).ExitCode, 0);
}

TEST_F(HttpServerDialog, StopServerInAWindowOpenedEmptyReturnsToTheOptionsPage) {
  // This path and the port below are what the empty window is expected to offer in its fields.
  Options->AddRecentHttpServerPaths(QStringLiteral("/recent/site/"));
  Settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("HttpServerPort"), Port);
  auto form = NewWindow();
  TwinHttpServer& w = Win(form);
  // Nothing is served yet, so the test waits for the window itself and not for the running page.
  WhileModal([&] { form->LaunchServer(); }, [&] { return w.isVisible(); },
             [&] {
               EXPECT_EQ(w.edFileOrDirectory->text(), QStringLiteral("/recent/site/"));
               EXPECT_EQ(w.edPort->text(), QString::number(Port));
               EXPECT_FALSE(w.IsRunningPageShown());
               EXPECT_EQ(w.btnCancel->text(), QStringLiteral("Cancel"));
               w.edFileOrDirectory->setText(dir.file(QStringLiteral("page.html")));
               w.cbLaunchWebBrowser->setChecked(false);
               w.actnLaunch->trigger();
               // A failed launch reports through a notification, so the last one is printed as the
               // reason.
               ASSERT_TRUE(w.IsRunningPageShown()) << (Notes().empty() ? std::string() : Notes().back().Msg.toStdString());
               EXPECT_EQ(Curl(Url(QStringLiteral("page.html"))).Status, 200);
               w.btnCancel->click();  // "Stop Server"
               EXPECT_TRUE(w.isVisible());
               EXPECT_FALSE(w.IsRunningPageShown());
               EXPECT_TRUE(w.btnLaunch->isVisible());
               EXPECT_TRUE(w.actnLaunch->isEnabled());
               EXPECT_FALSE(w.Server()->IsActive());
               EXPECT_NE(Curl(Url(QStringLiteral("page.html"))).ExitCode, 0);
               // The same button has two meanings here: the first click ended the server and
               // brought back the options page, and only this one closes the window.
               w.btnCancel->click();  // "Cancel" now closes
               EXPECT_FALSE(w.isVisible());
             });
  EXPECT_TRUE(Catcher.Urls.isEmpty());
  EXPECT_TRUE(Notes().empty());
}

TEST_F(HttpServerDialog, APortAnotherProgramHoldsGivesTheErrorAndTheOptionsPage) {
  XQV_REQUIRE_TOOL(QStringLiteral("python3"));
  QProcess holder;
  holder.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(Port),
                                           QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                           QStringLiteral("--directory"), dir.path()});
  // Waits until the other program answers; otherwise the window could take the port first and the
  // launch would succeed.
  ASSERT_TRUE(WaitFor([&] { return Curl(QStringLiteral("http://127.0.0.1:%1/page.html").arg(Port)).Status == 200; }));
  auto form = NewWindow();
  TwinHttpServer& w = Win(form);
  const QString file = dir.file(QStringLiteral("index.html"));
  // The running page never comes in this case, so the error notification is the sign to go on.
  WhileModal([&] { form->LaunchServer(file, Port, true); }, [&] { return !Notes().empty(); },
             [&] {
               EXPECT_FALSE(w.IsRunningPageShown());
               EXPECT_FALSE(w.Server()->IsActive());
               EXPECT_TRUE(w.actnLaunch->isEnabled());
               w.done(mrCancel);
             });
  ASSERT_EQ(Notes().size(), 1u);
  const QString message = Notes().front().Msg;
  EXPECT_TRUE(message.startsWith(QStringLiteral(
      "An error occurred while starting the local web-server. Please make sure you authorize access to Scrivane's "
      "web-server on your firewall, or try another port. Error details: \"")))
      << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("in use"))) << message.toStdString();
  EXPECT_EQ(Notes().front().DlgType, mtError);
  EXPECT_TRUE(Catcher.Urls.isEmpty());
  // Recorded although the start failed.
  EXPECT_EQ(Options->GetRecentHttpServerPaths().value(0).path, file);
  // The other program still answers.
  EXPECT_EQ(Curl(QStringLiteral("http://127.0.0.1:%1/page.html").arg(Port)).Status, 200);
  holder.kill();
  // Waits for the process to end before its QProcess object goes out of scope.
  holder.waitForFinished();
}

TEST_F(HttpServerDialog, APortTextThatIsNoNumberTakesTheSetting) {
  Settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("HttpServerPort"), Port);
  auto form = NewWindow();
  TwinHttpServer& w = Win(form);
  WhileModal([&] { form->LaunchServer(); }, [&] { return w.isVisible(); },
             [&] {
               w.edFileOrDirectory->setText(dir.file(QStringLiteral("index.html")));
               // This text does not convert to a number, so the port stored above is used, as the
               // address below shows.
               w.edPort->setText(QStringLiteral("eighty"));
               w.cbLaunchWebBrowser->setChecked(false);
               w.actnLaunch->trigger();
               EXPECT_EQ(w.Address(), Url(QStringLiteral("index.html")));
               EXPECT_EQ(Curl(w.Address()).Status, 200);
               w.done(mrCancel);  // the running page: back to the options
               EXPECT_TRUE(w.isVisible());
               w.done(mrCancel);
             });
  EXPECT_FALSE(w.isVisible());
}

TEST_F(HttpServerDialog, WithoutAWebServerTheWindowStillOpensAndLaunchingTellsWhy) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Replaces the registered server with a factory that throws, so each attempt to resolve one
  // fails with this text.
  c.RegisterFactory<IXqvCliServiceHttpServer>(xqv::di::Lifetime::Transient, []() -> std::shared_ptr<IXqvCliServiceHttpServer> {
    throw Exception(QStringLiteral("no server here"));
  });
  struct TRestore {
    // Runs on every way out of the test, including a failed ASSERT, so later tests get the real
    // server again.
    ~TRestore() { RegisterServiceHttpServer(xqv::di::GlobalContainer()); }
  } restore;
  auto form = NewWindow();
  TwinHttpServer& w = Win(form);
  // Creating the window has already reported the failure once; the launch below adds the second
  // notification.
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_TRUE(Notes().front().Msg.endsWith(QStringLiteral("Error details: \"no server here\""))) << Notes().front().Msg.toStdString();
  WhileModal([&] { form->LaunchServer(dir.file(QStringLiteral("index.html")), Port, true); },
             [&] { return Notes().size() == 2; },
             [&] {
               EXPECT_FALSE(w.IsRunningPageShown());
               w.done(mrCancel);
             });
  EXPECT_TRUE(Notes().back().Msg.startsWith(QStringLiteral("An error occurred while starting the local web-server.")));
  EXPECT_TRUE(Catcher.Urls.isEmpty());
}

TEST_F(HttpServerDialog, TheWarningStoresItsBoxHoweverItClosesAndItsLinkAnswersYes) {
  auto dialog = xqv::di::GlobalContainer().Resolve<IXqvCliDialogHttpServerWarning>();
  auto& w = *dynamic_cast<TwinDialogHttpServerWarning*>(dialog.get());
  int result = -1;
  WhileModal([&] { result = dialog->ShowModal(); }, [&] { return w.isVisible(); },
             [&] {
               w.cbShowAgain->setChecked(false);
               w.close();  // the close box
             });
  EXPECT_NE(result, mrYes);
  // The fallback is the opposite of the expected value, so a choice that was never stored fails
  // the check. The check after the link does the same with false.
  EXPECT_FALSE(Settings->GetSettingValueAsBool(QStringLiteral("General"), QStringLiteral("ShowHttpServerWarn"), true));

  WhileModal([&] { result = dialog->ShowModal(); }, [&] { return w.isVisible(); },
             [&] {
               w.cbShowAgain->setChecked(true);
               // Emits the label's signal directly, which stands for a click on the link.
               w.lytLinkLaunchServer->linkActivated(QStringLiteral("#"));
             });
  EXPECT_EQ(result, 6);
  EXPECT_TRUE(Settings->GetSettingValueAsBool(QStringLiteral("General"), QStringLiteral("ShowHttpServerWarn"), false));

  WhileModal([&] { result = dialog->ShowModal(); }, [&] { return w.isVisible(); }, [&] { w.btnClose->click(); });
  EXPECT_EQ(result, mrClose);

  // Turned off: the file opens directly, without the warning.
  Settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("ShowHttpServerWarn"), false);
  const QString file = dir.file(QStringLiteral("index.html"));
  XqvOpenLocalHtmlFile(file);
  // The file's own address reaches the catcher through the handler for the file scheme.
  EXPECT_EQ(Catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(file)});
}

TEST(HttpServerAddress, TheNameAfterTheLastSlashIsEncoded) {
  QString folder;
  // Nothing follows the last slash, so the address ends at the root and the folder is the whole
  // path.
  EXPECT_EQ(XqvHttpServerAddress(QStringLiteral("/a b/c/"), 81, &folder), QStringLiteral("http://localhost:81/"));
  EXPECT_EQ(folder, QStringLiteral("/a b/c/"));
  // The path splits into /x/ and a?b&c%d.html. In the name ? becomes %3F, & becomes %26 and %
  // becomes %25, so none of them can be read as URL syntax.
  EXPECT_EQ(XqvHttpServerAddress(QStringLiteral("/x/a?b&c%d.html"), 8080, &folder),
            QStringLiteral("http://localhost:8080/a%3Fb%26c%25d.html"));
  EXPECT_EQ(folder, QStringLiteral("/x/"));
}

}  // namespace
