// The welcome page and the backstage pages in the real main window on Xvfb:
// what a person sees (goldens), and a recent project opened by a click.
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTextBrowser>

#include "MainRibbonFixture.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.RecentGalleries.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "w_Cli_Main.Ribbon.h"
#include "Xqv.Services.Settings.h"
#include "XqvWidgetTests.h"
#include "f_Cli_Page.Welcome.h"
#include "u_Cli_Func_Projects.h"
#include "w_Cli_Main.Backstage.h"
#include "w_Cli_Main.h"

using namespace xqvtest;

namespace {

// For "welcome-feed" the result is golden/welcome-feed.png below the test data folder.
QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

// qWait() runs the event loop, which queued displays need in order to arrive. The default allows
// 10000 / 20 = 500 pauses. The condition is asked once more at the end, so a change during the
// last pause counts; it may run many times and should have no side effects.
bool WaitFor(const std::function<bool()>& aCondition, int aMs = 10000) {
  for (int i = 0; i < aMs / 20 && !aCondition(); ++i) QTest::qWait(20);
  return aCondition();
}

// Builds a real TwinMain on the X server, with one saved project in the history, and compares what
// is seen with stored images.
class WelcomeXvfb : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    TMainRibbonFixture::SetUp();
    // The click at the end is made on the X server and the images are grabbed there, so another
    // platform plugin would not do.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Main.reset();
    Window.reset();
    AttachAll();
    // A saved project, closed again: the first recent project.
    Project = FDir.file(QStringLiteral("Recent help.xqv"));
    // The project is created, saved and closed before the window is built, so the history already
    // holds it when the welcome page appears.
    ASSERT_FALSE(XqvProjects->NewProject(Project).isEmpty());
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    Win = std::make_unique<TwinMain>(*Gui);
    TXqvCliInit::RunAfterCreateProcedures();
    // A fixed size and position, since the stored images are compared with what is grabbed from
    // this window.
    Win->resize(1280, 800);
    Win->move(0, 0);
    Win->show();
    QApplication::processEvents();
    // The window must start with the welcome page as its current frame; with any other frame the
    // cast gives null and the setup stops.
    Page = dynamic_cast<TfrmWelcome*>(Win->CurrentFrame());
    ASSERT_NE(Page, nullptr);
  }
  void TearDown() override {
    // Destroying the window takes the page with it, so Page must not be used from here on. The
    // downloads are awaited before their server is stopped.
    Win.reset();
    WaitFor([] { return TfrmWelcome::RunningDownloads() == 0; });
    if (Server.state() != QProcess::NotRunning) {
      Server.kill();
      Server.waitForFinished(5000);
    }
    TMainRibbonFixture::TearDown();
  }
  // The page as seen, with the path texts that change from run to run
  // (the scratch folder) painted over.
  QImage SeenPage() {
    QImage seen = GrabWindow(Win.get());
    QWidget* w = Page;
    // Cuts the page out of the grabbed window, so the painting below works in the page's own
    // coordinates.
    seen = seen.copy(QRect(w->mapTo(Win.get(), QPoint(0, 0)), w->size()));
    QPainter p(&seen);
    for (TXqvGalleryView* v : {Page->Recent()->ProjectsView(), Page->Recent()->PlacesView()})
      for (TXqvGalleryGroupItem* i : v == Page->Recent()->ProjectsView() ? Page->Recent()->Projects()->AllItems()
                                                                           : Page->Recent()->Places()->AllItems()) {
        // ItemRect() is relative to the gallery view and is moved into page coordinates. The left
        // 40 pixels stay visible, so the icon is still compared. For a project the upper half
        // stays as well: with a height of 60, painting starts at 30, below the caption. A place is
        // covered over its full height.
        QRect r = v->ItemRect(i);
        r.moveTopLeft(v->mapTo(Page, r.topLeft()));
        r.setLeft(r.left() + 40);
        // The place's caption is the scratch folder's name as well.
        if (v == Page->Recent()->ProjectsView()) r.setTop(r.top() + r.height() / 2);
        p.fillRect(r, Qt::magenta);
      }
    return seen;
  }

  std::unique_ptr<TwinMain> Win;
  // Belongs to Win; just a shortcut to its current frame.
  TfrmWelcome* Page = nullptr;
  QString Project;
  QProcess Server;
};

TEST_F(WelcomeXvfb, SeenAndClicked) {
  // The feed switched off: the disabled notice.
  QApplication::processEvents();
  // The notice is shown by a posted refresh, so the first display has to be awaited.
  ASSERT_TRUE(WaitFor([&] { return Page->DisplayCount() > 0; }));
  EXPECT_TRUE(Page->rvRss()->toPlainText().startsWith(QStringLiteral("The RSS news feed is disabled")));
  EXPECT_TRUE(MatchesGolden(SeenPage(), Golden(QStringLiteral("welcome-disabled"))));

  // The fixture feed, with the update notice.
  const QString log = FDir.file(QStringLiteral("access.log"));
  Server.start(QStringLiteral("python3"), {QStringLiteral(XQV_WELCOME_FIXTURES "/feed_server.py"),
                                           QStringLiteral(XQV_WELCOME_FIXTURES "/fixtures"), log});
  ASSERT_TRUE(Server.waitForStarted(5000));
  ASSERT_TRUE(WaitFor([&] { return Server.canReadLine(); }));
  const int port = Server.readLine().trimmed().toInt();
  Page->SetFeedUrl(QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(port));
  // Switches the feed on in the settings without a click on the notice. DoUpdateRssContent() then
  // has to take the changed setting into account.
  xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>()->SetSettingValue(QStringLiteral("General"),
                                                                              QStringLiteral("ShowRSS"), true);
  const int before = Page->DisplayCount();
  Page->DoUpdateRssContent();
  ASSERT_TRUE(WaitFor([&] { return Page->DisplayCount() > before && TfrmWelcome::RunningDownloads() == 0; }));
  EXPECT_TRUE(Page->rvRss()->toPlainText().startsWith(QStringLiteral("A new version is available")));
  EXPECT_TRUE(MatchesGolden(SeenPage(), Golden(QStringLiteral("welcome-feed"))));

  // Both backstage pages.
  Win->SetBackstageVisible(true);
  TXqvBackstageView* view = Win->MainRibbon().barBackstageView();
  ASSERT_TRUE(view->IsShown());
  // Finds a sheet by its object name, not by its position, and gives null if there is none.
  const auto sheet = [&](const char* aName) -> TXqvBackstageSheet* {
    for (int i = 0; i < view->SheetCount(); ++i)
      if (view->Sheet(i)->objectName() == QLatin1String(aName)) return view->Sheet(i);
    return nullptr;
  };
  view->SetActiveSheet(sheet("barStageRecent"));
  QApplication::processEvents();
  // The page is looked up by object name, which gives a plain QWidget; the static casts below rely
  // on that name belonging to the right class.
  auto* recent = sheet("barStageRecent")->findChild<QWidget*>(QStringLiteral("frmBackstageRecent"));
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(static_cast<TfrmBackstageRecent*>(recent)->Recent()->Projects()->AllItems().size(), 1);
  // The whole window is grabbed this time, so positions are mapped to Win and not to the page as
  // in SeenPage(). The inner block ends the painter before the image is compared.
  QImage seen = GrabWindow(Win.get());
  {
    // The scratch folder's path changes from run to run.
    QPainter p(&seen);
    TXqvRecentGalleries* g = static_cast<TfrmBackstageRecent*>(recent)->Recent();
    for (TXqvGalleryView* v : {g->ProjectsView(), g->PlacesView()}) {
      // Taking the first entry is enough, as the setup leaves one project and its folder in the
      // lists.
      const QRect cell = v->ItemRect((v == g->ProjectsView() ? g->Projects() : g->Places())->AllItems()[0]);
      // A project's path line (its tops too), below the caption; a place's
      // caption is the folder's name.
      const int top = v == g->ProjectsView() ? cell.height() / 2 - 6 : 0;
      p.fillRect(QRect(v->mapTo(Win.get(), cell.topLeft() + QPoint(40, top)), QSize(cell.width() - 40, cell.height() - top)),
                 Qt::magenta);
    }
  }
  EXPECT_TRUE(MatchesGolden(seen, Golden(QStringLiteral("backstage-recent"))));
  view->SetActiveSheet(sheet("barStageHelp"));
  QApplication::processEvents();
  auto* help = sheet("barStageHelp")->findChild<QWidget*>(QStringLiteral("frmBackstageHelp"));
  ASSERT_NE(help, nullptr);
  // The start of the text is checked here because the whole box is painted over before the
  // comparison.
  QPlainTextEdit* version = static_cast<TfrmBackstageHelp*>(help)->lblVersion();
  EXPECT_TRUE(version->toPlainText().startsWith(QStringLiteral("Version: ")));
  seen = GrabWindow(Win.get());
  {
    // The version and the operating system differ between machines.
    QPainter p(&seen);
    p.fillRect(QRect(version->mapTo(Win.get(), QPoint(0, 0)), version->size()), Qt::magenta);
  }
  EXPECT_TRUE(MatchesGolden(seen, Golden(QStringLiteral("backstage-help"))));
  // The backstage covers the page and would take the click that follows.
  Win->SetBackstageVisible(false);
  QApplication::processEvents();

  // A click on the recent project opens it: the title names its file.
  TXqvGalleryView* projects = Page->Recent()->ProjectsView();
  ASSERT_EQ(Page->Recent()->Projects()->AllItems().size(), 1);
  const QRect r = projects->ItemRect(Page->Recent()->Projects()->AllItems()[0]);
  // The click is a real one on the screen, so it needs global coordinates and passes through the
  // window system like a user's.
  ASSERT_TRUE(XdoClick(projects->mapToGlobal(r.center())));
  // The click returns before the project is open, so the title is polled and printed if it never
  // changes.
  ASSERT_TRUE(WaitFor([&] { return Win->windowTitle().contains(QStringLiteral("Recent help.xqv")); }))
      << Win->windowTitle().toStdString();
  EXPECT_TRUE(TXqvProjects::GetProjectIsOpen());
}

}  // namespace
