// The welcome page and the backstage pages offscreen over the program's
// container: recent entries, the context menu, drops, column sizes, the logo
// under both skins; the news feed from a local http.server (feed_server.py)
// whose access log tells which requests were made.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTcpServer>
#include <QTextBrowser>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include "../../../../support/XqvProgramFixture.h"
#include "Xqv.Cli.Logo.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.RecentGalleries.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Version.h"
#include "XqvServerModeSupport.h"
#include "f_Cli_Page.Welcome.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Projects.h"
#include "w_Cli_Main.Backstage.h"

using namespace xqvtest;

// QDesktopServices finds the handler by its slot name through the meta-object, so the class needs
// Q_OBJECT, a slot called exactly "open" that takes a QUrl, and the .moc include at the end.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QStringList Urls;
 public Q_SLOTS:
  void open(const QUrl& anUrl) { Urls << anUrl.toString(); }
};

namespace {

// The main window as the UI facade asks it for the skin.
class TStandInMain : public QObject, public IXqvCliFormMain {
 public:
  bool Dark = false;
  bool BackstageVisible = true;
  bool IsDarkSkin() override { return Dark; }
  // skOffice2019Black is the one value that counts as dark; any other skin makes IsDarkSkin()
  // answer false.
  void SetSkin(TXqvSkinType aSkin) override { Dark = aSkin == skOffice2019Black; }
  void SetBackstageVisible(bool doShow) override { BackstageVisible = doShow; }
};

class Welcome : public TProgramFixture {
 protected:
  // The global modGeneral is set before the Gui module is built, and Gui is constructed over
  // *Core, so this order has to stay.
  void BeforeDataConnection() override {
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
  }
  // Reverse order of creation: Gui was built over *Core and must go before it.
  void AfterDataConnection() override {
    Gui.reset();
    Core.reset();
  }
  void SetUp() override {
    TProgramFixture::SetUp();
    // The cast gives null if the container does not hold the fake logger; the tests call
    // Contains() on it to check what was logged.
    Log = std::dynamic_pointer_cast<TXqvFakeDebugLogging>(
        xqv::di::GlobalContainer().Resolve<IXqvServiceDebugLogging>());
    Settings = xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>();
    Store = xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
    MainId = Events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anAnswer) {
      if (aType == uiMainForm) anAnswer.ObjectInstance = &Main;
    });
    // The file and javascript schemes are caught too, although the page must refuse them. A link
    // that slipped through would then show up in Catcher.Urls instead of being handed to the
    // desktop of the test machine.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &Catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &Catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &Catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &Catcher, "open");
    Page = std::make_unique<TfrmWelcome>();
  }
  // Downloads can outlive the page, so it goes first and the wait on the static counter follows.
  // processEvents() then delivers what the downloads still had queued, while the container and the
  // catcher exist.
  void TearDown() override {
    Page.reset();
    WaitFor([] { return TfrmWelcome::RunningDownloads() == 0; }, 20000);
    QCoreApplication::processEvents();
    // URL handlers are registered for the whole process, and Catcher dies with this fixture.
    for (const char* s : {"http", "https", "file", "javascript"}) QDesktopServices::unsetUrlHandler(QLatin1String(s));
    Events->OnUIControlNeeded().Remove(MainId);
    StopServer();
    TProgramFixture::TearDown();
  }

  // ---- the feed server
  void StartServer() {
    AccessLog = FDir.file(QStringLiteral("access.log"));
    // Creates the log empty, so that Requests() can read it even when no request has been made.
    writeFile(AccessLog, "");
    Server.setProgram(QStringLiteral("python3"));
    Server.setArguments({QStringLiteral(XQV_WELCOME_FIXTURES "/feed_server.py"),
                         QStringLiteral(XQV_WELCOME_FIXTURES "/fixtures"), AccessLog});
    Server.start();
    ASSERT_TRUE(Server.waitForStarted(5000));
    // The server picks its own port and prints it as its first line, so that line doubles as the
    // sign that it is up. toInt() gives 0 for anything that is not a number, which the last check
    // rejects.
    ASSERT_TRUE(WaitFor([this] { return Server.canReadLine(); }, 10000));
    Port = Server.readLine().trimmed().toInt();
    ASSERT_GT(Port, 0);
  }
  void StopServer() {
    // TearDown calls this for every test, including those that started no server.
    if (Server.state() == QProcess::NotRunning) return;
    Server.kill();
    Server.waitForFinished(5000);
  }
  QString Url(const QString& aPath) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port).arg(aPath); }
  // One entry per logged request, in order, holding the path alone, such as "/feed.xml".
  QStringList Requests() const {
    return QString::fromUtf8(readFile(AccessLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // Runs the page's download and waits until it is shown.
  bool DownloadAndWait(int aMs = 20000) {
    // The count is taken before the start, so a text left from an earlier download cannot end the
    // wait. Both conditions are needed: a new display, and no download still running.
    const int before = Page->DisplayCount();
    Page->DoDownloadRssContent();
    return WaitFor([&] { return Page->DisplayCount() > before && TfrmWelcome::RunningDownloads() == 0; }, aMs);
  }
  QString NewsText() const { return Page->rvRss()->toPlainText(); }
  // Matches the beginning of the error notice that XqvRssRuns() builds.
  bool ShowsError() const { return NewsText().contains(QStringLiteral("An error occurred while requesting")); }

  QStringList Captions(TXqvGalleryItem* aGallery) const {
    QStringList c;
    for (TXqvGalleryGroupItem* i : aGallery->AllItems()) c << i->Caption();
    return c;
  }
  // The content is not a real project. That is enough for lists and for checks on the name; a test
  // that opens a project takes one from NewProject().
  QString MakeProjectFile(const QString& aName) {
    const QString p = FDir.file(aName);
    writeFile(p, "x");
    return p;
  }

  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  std::shared_ptr<TXqvFakeDebugLogging> Log;
  std::shared_ptr<IXqvCliOptionsSettings> Settings;
  std::shared_ptr<IXqvServiceSettings> Store;
  TStandInMain Main;
  TUrlCatcher Catcher;
  quint64 MainId = 0;
  std::unique_ptr<TfrmWelcome> Page;
  QProcess Server;
  QString AccessLog;
  int Port = 0;
};

TEST_F(Welcome, PageOperationsAndRecentEntries) {
  EXPECT_EQ(Page->GetCaption(), QStringLiteral("Welcome to Scrivane"));
  EXPECT_EQ(Page->GetImageIndex(), -1);
  QStringList projects;
  // Twelve entries exceed both the three that the page shows and the nine that the settings keep.
  for (int i = 1; i <= 12; ++i) {
    const QString p = MakeProjectFile(QStringLiteral("p%1.xqv").arg(i));
    Settings->AddRecentProject(p);
    projects.prepend(QFileInfo(p).fileName());
  }
  // The same path is entered as project and as place. The two then differ just in their tag and
  // list, which the removal further down depends on.
  const QString shared = FDir.path();
  Settings->AddRecentProject(shared);  // a project entry with the place's path
  Settings->AddRecentPlace(shared);
  Page->UpdateContent();
  TXqvRecentGalleries* r = Page->Recent();
  // Three of the stored projects are shown, newest first, so the path added last is at index 0.
  ASSERT_EQ(r->Projects()->AllItems().size(), 3);
  EXPECT_EQ(r->Projects()->AllItems()[0]->Description(), shared);
  EXPECT_EQ(r->Projects()->AllItems()[0]->Tag().toInt(), XqvRecentProjectTag);
  EXPECT_EQ(r->Projects()->AllItems()[0]->ImageIndex(), 24);
  ASSERT_EQ(r->Places()->AllItems().size(), 1);
  EXPECT_EQ(r->Places()->AllItems()[0]->Tag().toInt(), XqvRecentPlaceTag);
  EXPECT_EQ(r->Places()->AllItems()[0]->ImageIndex(), 1);

  // The backstage recent page shows up to ten (the settings keep nine),
  // rebuilt when the backstage opens.
  TfrmBackstageRecent recent;
  // The backstage page starts empty; the pop-up event fills it, not its constructor.
  EXPECT_TRUE(recent.Recent()->Projects()->AllItems().isEmpty());
  Events->OnBackstageViewPopUp().Invoke();
  // The expected number follows the settings: with nine kept, min(10, 9) is 9. The next check
  // makes sure that the page's limit of three is not applied here.
  EXPECT_EQ(recent.Recent()->Projects()->AllItems().size(), std::min<int>(10, Settings->GetRecentProjects().size()));
  EXPECT_GT(recent.Recent()->Projects()->AllItems().size(), 3);
  EXPECT_EQ(recent.Recent()->Places()->AllItems().size(), 1);

  // The context menu: only over an entry; removing the place keeps the
  // project of the same path.
  Page->resize(900, 600);
  Page->show();
  // The layout has to be done before ItemRect() and mapToGlobal() give usable positions; the same
  // holds after the height change below.
  QCoreApplication::processEvents();
  TXqvGalleryView* places = r->PlacesView();
  places->setMinimumHeight(200);  // room below the one entry
  QCoreApplication::processEvents();
  const QPoint onEntry = places->mapToGlobal(places->ItemRect(r->Places()->AllItems()[0]).center());
  // Two pixels in from the lower right corner, which the extra height keeps clear of the one
  // entry.
  const QPoint empty = places->mapToGlobal(QPoint(places->width() - 2, places->height() - 2));
  struct TCase {
    const char* Name;
    QPoint At;
    bool Opens;
  } cases[] = {{"empty space", empty, false}, {"entry", onEntry, true}};
  // The order of the cases matters. The entry comes last, so PopupGalleryItem() still names it
  // when the first menu action is triggered after the loop. Hiding the menu each time lets
  // isVisible() speak for the current case.
  for (const TCase& c : cases) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, places->mapFromGlobal(c.At), c.At);
    QApplication::sendEvent(places, &e);
    EXPECT_EQ(r->PopupGalleryItem() != nullptr, c.Opens) << c.Name;
    EXPECT_EQ(r->PopupMenu()->isVisible(), c.Opens) << c.Name;
    r->PopupMenu()->hide();
  }
  // Removes the entry under the menu, here the place. The galleries must follow without a call to
  // UpdateContent().
  r->PopupMenu()->actions().first()->trigger();
  EXPECT_TRUE(Settings->GetRecentPlaces().isEmpty());
  EXPECT_EQ(Settings->GetRecentProjects().first().path, shared);
  EXPECT_TRUE(r->Places()->AllItems().isEmpty());
  EXPECT_EQ(r->Projects()->AllItems().size(), 3);
  // The broadcast that the options dialog posts after a history reset.
  Settings->ResetRecentHistory();
  Page->HandleBroadcastMessage(CM_RefreshHistory, 0, 0);
  EXPECT_TRUE(r->Projects()->AllItems().isEmpty());
}

TEST_F(Welcome, ColumnsAndLogo) {
  // The columns are a third of the width in whole pixels: 901 / 3 is 300, and the odd pixel must
  // not widen the two panels checked.
  struct TSize {
    int Width, Third;
  } sizes[] = {{900, 300}, {1200, 400}, {901, 300}};
  Page->show();
  for (const TSize& s : sizes) {
    Page->resize(s.Width, 600);
    QCoreApplication::processEvents();
    // Checked first because a layout that needs more room would refuse the size and make the
    // column figures meaningless; the minimum width is printed to show that.
    EXPECT_EQ(Page->width(), s.Width) << Page->minimumSizeHint().width();
    EXPECT_EQ(Page->pnlNews()->width(), s.Third) << s.Width;
    EXPECT_EQ(Page->pnlRecentProjects()->width(), s.Third) << s.Width;
  }
  TfrmBackstageHelp help;
  TfrmBackstageRecent recent;
  // The left half is rounded down as well: 601 / 2 is 300.
  for (int w : {800, 1000, 601}) {
    for (QWidget* f : {static_cast<QWidget*>(&help), static_cast<QWidget*>(&recent)}) {
      f->resize(w, 500);
      f->show();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(help.pnlHelpLeft()->width(), w / 2) << w;
    EXPECT_EQ(recent.pnlRecentLeft()->width(), w / 2) << w;
  }

  const QRegularExpression dark(QStringLiteral("#333"), QRegularExpression::CaseInsensitiveOption);
  // Makes sure that the plain logo has the dark colour at all; otherwise its absence under the
  // dark skin would prove nothing.
  EXPECT_TRUE(XqvLogoVersionSvg().contains(dark));
  // The flag is set before the event is raised, so a handler that asks IsDarkSkin() gets the same
  // answer as the skin passed along.
  Main.Dark = true;
  Events->OnSkinChanged().Invoke(skOffice2019Black);
  for (const QString& svg : {Page->LogoSvg(), help.LogoSvg()}) {
    EXPECT_FALSE(svg.contains(dark));
    EXPECT_TRUE(svg.contains(QStringLiteral("#CCC")));
  }
  EXPECT_FALSE(Page->imgLogo()->pixmap().isNull());
  Main.Dark = false;
  Events->OnSkinChanged().Invoke(skOffice2019Colorful);
  // Equality with the plain drawing, not just a missing light colour, shows that going back leaves
  // no trace of the dark variant.
  EXPECT_EQ(Page->LogoSvg(), XqvLogoVersionSvg());
  EXPECT_EQ(help.LogoSvg(), XqvLogoVersionSvg());

  // The about block is filled on the first show.
  help.Hide();
  // Show() is the page's own method. The loop above used QWidget::show() to get sizes, which is a
  // different function.
  help.Show();
  EXPECT_TRUE(help.lblVersion()->toPlainText().startsWith(QStringLiteral("Version: ") + XqvProgramVersion() +
                                                          QStringLiteral(" (x64)\n")));
  EXPECT_FALSE(help.lblCopyright()->text().isEmpty());
}

TEST_F(Welcome, DroppedFiles) {
  const QString project = NewProject();
  ASSERT_FALSE(project.isEmpty());
  // The project must be on disk, because it is closed below and then opened again by the drop.
  XqvProjects->SaveProject();
  const QString text = MakeProjectFile(QStringLiteral("notes.txt"));
  const QString noExt = MakeProjectFile(QStringLiteral("xqv"));
  const QString almost = MakeProjectFile(QStringLiteral("a.xq"));
  // The first file alone decides, by its extension and without regard to case. P.XQV is never
  // created, so acceptance does not depend on the file existing. The empty list follows an
  // accepted case on purpose: a flag left at true would show there.
  struct TCase {
    const char* Name;
    QStringList Files;
    bool Accepted;
  } cases[] = {
      {"text file", {text}, false},
      {"no extension", {noExt}, false},
      {"part of the extension", {almost}, false},
      {"text first", {text, project}, false},
      {"project first", {project, text, FDir.file(QStringLiteral("missing.xqv"))}, true},
      {"upper case", {FDir.file(QStringLiteral("P.XQV"))}, true},
      {"none", {}, false},
  };
  for (const TCase& c : cases) {
    Page->DragEnter(c.Files);
    EXPECT_EQ(Page->DropAcceptXqv(), c.Accepted) << c.Name;
  }
  // Three files with the project first: only it is opened (a second open
  // would ask about the missing file, which no answer covers).
  XqvProjects->CloseProject();
  // A new DragEnter is needed because the last case of the loop left the drop refused.
  Page->DragEnter({project, text, FDir.file(QStringLiteral("missing.xqv"))});
  EXPECT_TRUE(Page->Drop({project, text, FDir.file(QStringLiteral("missing.xqv"))}));
  EXPECT_TRUE(TXqvProjects::GetProjectIsOpen());
  EXPECT_EQ(Settings->GetRecentProjects().first().path, QFileInfo(project).absoluteFilePath());
  EXPECT_TRUE(Dialogs->Requests().empty());

  // A modified project: Cancel to the save question keeps it.
  XqvProjects->SetProjectModified(true);
  // The answer is queued before the drop, since the save question is asked while Drop() runs.
  Dialogs->Then({.Result = mrCancel});
  Page->DragEnter({project});
  // False tells that the drop was not carried out. The single request is the save question, as the
  // list was empty just before.
  EXPECT_FALSE(Page->Drop({project}));
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().Kind, QStringLiteral("message"));
  EXPECT_TRUE(XqvProjects->GetProjectModified());
  // Clears the flag so that no unsaved change is left to ask about when the fixture closes down.
  XqvProjects->SetProjectModified(false);
}

TEST_F(Welcome, FeedSwitchedOffThenOn) {
  // The server runs while the feed is still off, so that an empty access log really means that
  // nothing was requested.
  StartServer();
  Page->SetFeedUrl(Url(QStringLiteral("/feed.xml")));
  Page->show();
  QCoreApplication::processEvents();  // the posted refresh
  Page->HandleBroadcastMessage(CM_RefreshRssFeedDisplay, 0, 0);
  EXPECT_TRUE(NewsText().startsWith(QStringLiteral("The RSS news feed is disabled")));
  // Gives a stray request time to reach the log; that something does not happen can only be
  // checked after a pause.
  QThread::msleep(200);
  EXPECT_TRUE(Requests().isEmpty());

  // "Activate the RSS news feed." is the first link.
  const int before = Page->DisplayCount();
  // The viewer's anchors are the numbers of the links, counted from 1, not their targets. The
  // click must store the setting and start the download by itself.
  Page->rvRss()->anchorClicked(QUrl(QStringLiteral("1")));
  EXPECT_TRUE(Store->GetSettingValueAsBool(QStringLiteral("General"), QStringLiteral("ShowRSS"), false));
  ASSERT_TRUE(WaitFor([&] { return Page->DisplayCount() > before && TfrmWelcome::RunningDownloads() == 0; }, 20000));
  // Exactly one request: switching the feed on must not fetch it twice.
  EXPECT_EQ(Requests(), QStringList{QStringLiteral("/feed.xml")});
  const QString news = NewsText();
  EXPECT_TRUE(news.startsWith(QStringLiteral("A new version is available"))) << news.toStdString();
  EXPECT_TRUE(news.contains(QStringLiteral("First & best")));
  EXPECT_TRUE(news.contains(QStringLiteral("Line one\nLine two <b> \"q\""))) << news.toStdString();
  // The tags must survive as visible text. Had the viewer taken them for markup, toPlainText()
  // would not contain them.
  EXPECT_TRUE(news.contains(QStringLiteral("Second <script>alert(1)</script>")));
  EXPECT_FALSE(news.contains(QStringLiteral("No date")));
  EXPECT_TRUE(Log->Contains(QStringLiteral("Invalid RSS item in feed")));
  // One "Read more..." for each of the two complete items; the one without a date is skipped and
  // leaves its warning in the log.
  EXPECT_EQ(news.count(QStringLiteral("Read more...")), 2);

  // Links: web addresses open through the desktop, the rest is logged.
  struct TLink {
    const char* Target;
    bool Opens;
  } links[] = {{"http://127.0.0.1/x", true},   {"https://127.0.0.1/y", true}, {"javascript:alert(1)", false},
               {"file:///etc/passwd", false}, {"httpx://a", false}};
  int no = 0;
  for (const TLink& l : links) {
    Catcher.Urls.clear();
    Page->rvRssJump(++no, QLatin1String(l.Target));
    EXPECT_EQ(Catcher.Urls.size(), l.Opens ? 1 : 0) << l.Target;
    if (!l.Opens) {
      // The message holds the target and its number, so an entry from an earlier link cannot
      // satisfy the check. The third link must give: Unknown URL "javascript:alert(1)" for item
      // #3.
      EXPECT_TRUE(Log->Contains(QStringLiteral("Unknown URL \"%1\" for item #%2").arg(QLatin1String(l.Target)).arg(no)))
          << l.Target;
    }
  }
  // The item whose link is javascript: clicked in the viewer opens nothing.
  Catcher.Urls.clear();
  // Rebuilds the viewer's numbering by counting the runs that have a link. If the fourth such run
  // points to javascript:, its anchor is "4".
  int javascriptLink = 0, n = 0;
  for (const TXqvRssRun& r : Page->DisplayedRuns())
    if (!r.Link.isEmpty()) {
      ++n;
      if (r.Link.startsWith(QLatin1String("javascript"))) javascriptLink = n;
    }
  // Without this the click below would go to link 0 and pass without testing anything.
  ASSERT_GT(javascriptLink, 0);
  Page->rvRss()->anchorClicked(QUrl(QString::number(javascriptLink)));
  EXPECT_TRUE(Catcher.Urls.isEmpty());
}

TEST_F(Welcome, FailedDownloadsShowTheErrorNotice) {
  StartServer();
  QTcpServer closed;
  // Listening on port 0 makes the system choose a free port. Closing the socket leaves a number
  // where nobody listens, so the connection is refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const int closedPort = closed.serverPort();
  closed.close();
  struct TCase {
    const char* Name;
    QString Url;
  } cases[] = {
      {"404", Url(QStringLiteral("/missing.xml"))},
      {"empty body", Url(QStringLiteral("/empty.xml"))},
      {"over the cap", Url(QStringLiteral("/huge"))},
      {"DTD with entities", Url(QStringLiteral("/laughs.xml"))},
      {"not a feed", Url(QStringLiteral("/feed_server.py"))},
      {"refused connection", QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(closedPort)},
      {"other scheme", QStringLiteral("ftp://127.0.0.1/feed.xml")},
  };
  // However the download fails, it must end in a new display with the error notice.
  // DownloadAndWait() demands a higher count, so the notice of the case before cannot pass for
  // this one.
  for (const TCase& c : cases) {
    Page->SetFeedUrl(c.Url);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(DownloadAndWait()) << c.Name;
    // Lower than the 20 seconds of the wait, so a failure that arrives too slowly is reported
    // apart from one that never arrives.
    EXPECT_LT(t.elapsed(), 10000) << c.Name;
    EXPECT_TRUE(ShowsError()) << c.Name << ": " << NewsText().toStdString();
  }
  EXPECT_TRUE(Log->Contains(QStringLiteral("TfrmWelcome.DownloadRssContentThread")));
}

TEST_F(Welcome, OverlappingDownloadsAndAPageGoneMeanwhile) {
  StartServer();
  Page->SetFeedUrl(Url(QStringLiteral("/slow/feed.xml")));
  const int before = Page->DisplayCount();
  Page->DoDownloadRssContent();
  Page->DoDownloadRssContent();
  // The counter goes up in the call itself, not when a thread gets going, so it can be read at
  // once. The slow address keeps both downloads open long enough to overlap.
  EXPECT_EQ(TfrmWelcome::RunningDownloads(), 2);
  ASSERT_TRUE(WaitFor([] { return TfrmWelcome::RunningDownloads() == 0; }, 20000));
  // Delivers answers that are still queued once the counter is back to zero.
  QCoreApplication::processEvents();
  // The second call neither cancels nor replaces the first: two requests, two displays.
  EXPECT_EQ(Page->DisplayCount(), before + 2);
  EXPECT_EQ(Requests().size(), 2);
  EXPECT_TRUE(NewsText().contains(QStringLiteral("First & best")));

  // Destroyed before its answer arrives: the answer finds no page.
  auto gone = std::make_unique<TfrmWelcome>();
  gone->SetFeedUrl(Url(QStringLiteral("/slow/feed.xml")));
  gone->DoDownloadRssContent();
  gone->hide();
  // The page goes away while its request is still being answered. The counter is static, so the
  // end of the download can be awaited without it.
  gone.reset();
  ASSERT_TRUE(WaitFor([] { return TfrmWelcome::RunningDownloads() == 0; }, 20000));
  QCoreApplication::processEvents();
  // Two from before and one from the destroyed page: its request did go out, so the late answer
  // was really put to the test.
  EXPECT_EQ(Requests().size(), 3);
}

TEST_F(Welcome, UntrustedHttpsCertificate) {
  XQV_REQUIRE_TOOL(QStringLiteral("openssl"));
  const QString key = FDir.file(QStringLiteral("k.pem")), cert = FDir.file(QStringLiteral("c.pem"));
  // A self-signed certificate, which no authority known to the client vouches for. -nodes leaves
  // the key without a passphrase, so the server starts without asking for one.
  ASSERT_EQ(runProcess(QStringLiteral("openssl"),
                       {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                        QStringLiteral("-out"), cert, QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                        QStringLiteral("-days"), QStringLiteral("1")})
                .exitCode,
            0);
  // s_server has to be told its port, so a free one is taken from the system and released again.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const int port = probe.serverPort();
  probe.close();
  QProcess tls;
  // With -WWW the server hands out files relative to its working directory. /feed.xml is thus a
  // real feed, and the error below cannot come from a missing file.
  tls.setWorkingDirectory(QStringLiteral(XQV_WELCOME_FIXTURES "/fixtures"));
  tls.start(QStringLiteral("openssl"), {QStringLiteral("s_server"), QStringLiteral("-accept"), QString::number(port),
                                        QStringLiteral("-WWW"), QStringLiteral("-cert"), cert, QStringLiteral("-key"),
                                        key, QStringLiteral("-quiet")});
  ASSERT_TRUE(tls.waitForStarted(5000));
  // The server is not asked to report that it is ready, so a fresh connection is tried until one
  // succeeds.
  ASSERT_TRUE(WaitFor([&] {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(200);
  }));
  Page->SetFeedUrl(QStringLiteral("https://127.0.0.1:%1/feed.xml").arg(port));
  ASSERT_TRUE(DownloadAndWait());
  EXPECT_TRUE(ShowsError()) << NewsText().toStdString();
  // Besides the notice, nothing of the feed's content may appear.
  EXPECT_FALSE(NewsText().contains(QStringLiteral("First")));
  tls.kill();
  tls.waitForFinished(5000);
}

}  // namespace

#include "test_welcome_page.moc"
