/*
 * Builds the welcome page and keeps its changing parts current: the recent lists, the
 * skin-dependent logo and colours, and the news. Showing the page posts a news refresh that comes
 * back through HandleBroadcastMessage; depending on the ShowRSS setting the news is then
 * downloaded or replaced by a notice. A download runs on a detached thread that touches no widget
 * and queues its result to the GUI thread, where the text is built. The runs last displayed are
 * kept, because a link in the viewer carries just a running number that is looked up in them.
 */
#include "f_Cli_Page.Welcome.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include <thread>

#include "Xqv.Cli.Logo.h"
#include "Xqv.Cli.RecentGalleries.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.HTTP.Client.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "Xqv.Version.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_UI.h"

// Downloads started and not yet answered, over all pages: raised on the calling thread before the
// worker starts, lowered in the queued answer.
std::atomic<int> TfrmWelcome::FRunning{0};

namespace {
template <class I>
std::shared_ptr<I> TryResolve() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}
void LogFailure(const QString& aTrace) { XqvPageLogFailure(aTrace); }
void LogWarning(const QString& aText) {
  if (auto log = TryResolve<IXqvServiceDebugLogging>()) log->LogWarning(aText);
}
bool IsDarkSkin() { return XqvPageIsDarkSkin(); }

const QString ProjectFilter = QStringLiteral("Scrivane project  (*.xqv)|*.xqv");

// The news viewer's styles by name (case folded); the first is the default.
struct TTextStyle {
  const char* Name;
  const char* Color;
  bool Bold;
  bool Link;
};
constexpr TTextStyle TextStyles[] = {
    {"Normal text", nullptr, false, false}, {"Link", "#2B579A", false, true},
    {"Error", "#A51B00", false, false},     {"Error Title", "#A51B00", true, false},
    {"Warning", "#734C00", false, false},   {"Warning Title", "#734C00", true, false},
    {"Info", "#325E1C", false, false},      {"RSS Title", "#2B579A", true, true},
    {"RSS Body", nullptr, false, false},    {"RSS Date", nullptr, false, false},
    {"RSS More", "#2B579A", false, true},
};
struct TParaStyle {
  const char* Name;
  int Left, Right, Before, After;
  const char* Bar;
  const char* Back;
};
constexpr TParaStyle ParaStyles[] = {
    {"Normal", 0, 0, 0, 0, nullptr, nullptr},
    {"Error", 15, 10, 5, 5, "#E62600", "#FCF4F2"},
    {"Warning", 15, 10, 5, 5, "#E09600", "#FDF8EE"},
    {"Info", 15, 10, 5, 5, "#77B259", "#F3FAEF"},
    {"RSS Title", 7, 5, 10, 5, "#2B579A", nullptr},
    {"RSS Body", 0, 5, 0, 0, nullptr, nullptr},
    {"RSS Date", 0, 5, 0, 0, nullptr, nullptr},
    {"RSS More", 0, 5, 3, 15, nullptr, nullptr},
};
// Taking the array by reference lets N be deduced. The result refers into the static table itself,
// so callers may hold on to it.
template <class T, size_t N>
const T& StyleByName(const T (&aTable)[N], const QString& aName) {
  for (const T& s : aTable)
    if (aName.compare(QLatin1String(s.Name), Qt::CaseInsensitive) == 0) return s;
  return aTable[0];
}

QFont NewsFont() {
  QFont f(QStringLiteral("Tahoma"));
  if (!QFontInfo(f).exactMatch()) f = QFont(QStringLiteral("Sans Serif"));
  f.setPointSize(10);
  return f;
}
}  // namespace

const TXqvFollowLinks& XqvFollowLinks() {
  // Built once, on the first call. The positions are the contract: FollowClick uses the clicked
  // entry's index directly, so this order has to match the entries in BuildLayout.
  static const TXqvFollowLinks links = [] {
    const TXqvWebLinks& w = XqvWebLinks();
    TXqvFollowLinks l;
    l.Urls[0] = w.HomePage;
    l.Urls[1] = QStringLiteral("https://www.facebook.com/scrivane");
    l.Urls[2] = QStringLiteral("https://twitter.com/scrivane");
    l.Urls[3] = QStringLiteral("https://www.linkedin.com/company/scrivane");
    l.Urls[4] = QStringLiteral("https://www.youtube.com/@scrivane");
    l.Urls[5] = QString(w.NewsPage).replace(QStringLiteral("%s"), XqvProgramVersion());
    return l;
  }();
  return links;
}

QString XqvUpdateCheckUrl() { return QString(XqvWebLinks().UpdateCheck).replace(QStringLiteral("%s"), XqvProgramVersion()); }

TfrmWelcome::TfrmWelcome(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmWelcome"));
  FFeedUrl = XqvWebLinks().NewsRss;
  FEvents = TryResolve<IXqvCliServiceEvents>();
  BuildLayout();
  setAcceptDrops(true);
  if (FEvents) {
    auto events = FEvents;
    // Both handlers capture this, so they must be gone before the page is; the values returned by
    // Add are what the destructor's clean-up needs to remove them.
    const auto closeUp = FEvents->OnBackstageViewCloseUp().Add([this] { DoRefreshHistory(); });
    const auto skin = FEvents->OnSkinChanged().Add([this](TXqvSkinType) {
      ApplyDarkMode();
      LoadLogo();
    });
    FUnsubscribe.push_back([events, closeUp] { events->OnBackstageViewCloseUp().Remove(closeUp); });
    FUnsubscribe.push_back([events, skin] { events->OnSkinChanged().Remove(skin); });
  }
}

TfrmWelcome::~TfrmWelcome() {
  for (auto& u : FUnsubscribe) u();
}

void TfrmWelcome::BuildLayout() {
  FManager = new TXqvBarManager(this);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(12, 12, 12, 12);

  // Header: the logo and the six "follow" links in one row.
  auto* header = new QHBoxLayout;
  FLogo = new QLabel(this);
  FLogo->setObjectName(QStringLiteral("imgLogo"));
  header->addWidget(FLogo);
  header->addSpacing(24);
  FFollow = XqvNewPageGallery(FManager, QStringLiteral("backViewFollow"), 6, this, header,
                              {{"Home page", "Latest news and articles about Scrivane"},
                               {"Facebook page", "Like and follow Scrivane on Facebook"},
                               {"Twitter account", "Follow Scrivane on Twitter"},
                               {"LinkedIn page", "Recommend Scrivane on LinkedIn"},
                               {"YouTube channel", "Follow Scrivane's videos on YouTube"},
                               {"RSS feed", "Follow Scrivane's RSS feed"}},
                              {137, 31, 31, 31, 31, 31});
  FFollow->OnItemClick().Add([this](TXqvGalleryGroupItem* anItem) { FollowClick(XqvGalleryIndex(anItem)); });
  // XqvNewPageGallery has just put its view in as the last item, so this index is the gallery's:
  // it takes the spare width and the logo keeps its own.
  header->setStretch(header->count() - 1, 1);
  root->addLayout(header);

  // The news column is the first one and sits on the right: on a page 1200 wide it gets 400 and
  // the rest goes to the left column.
  auto* body = new TXqvColumns(this, [this] { return width() / 3; }, true);
  body->setObjectName(QStringLiteral("pnlBody"));
  root->addWidget(body, 1);
  auto* leftColumn = new QWidget(this);
  auto* left = new QVBoxLayout(leftColumn);
  left->setContentsMargins(0, 0, 0, 0);
  auto* tasksLabel = new QLabel(XqvTr("Common tasks"), leftColumn);
  tasksLabel->setObjectName(QStringLiteral("lblCommonTasks"));
  left->addWidget(tasksLabel);
  FTasks = XqvNewPageGallery(FManager, QStringLiteral("backViewCommonTasks"), 1, leftColumn, left,
                             {{"New Project", "Create a new Scrivane project"},
                              {"Open Project", "Open an existing Scrivane project"},
                              {"Import...", "Import existing files"}},
                             {0, 1, 61});
  FTasks->OnItemClick().Add([this](TXqvGalleryGroupItem* anItem) { TasksClick(XqvGalleryIndex(anItem)); });

  FRecent = std::make_unique<TXqvRecentGalleries>(this, QStringLiteral("backViewRecentProjects"),
                                                  QStringLiteral("backViewRecentPlaces"), 3,
                                                  QStringLiteral("TfrmWelcome"));
  // Measured against the page, not the left column: at 1200 the projects also get 400, as wide as
  // the news, and the places take what remains of the left column.
  auto* recent = new TXqvColumns(leftColumn, [this] { return width() / 3; }, false);
  recent->setObjectName(QStringLiteral("pnlRecent"));
  left->addWidget(recent, 1);
  FProjectsColumn = new QWidget(recent);
  FProjectsColumn->setObjectName(QStringLiteral("pnlRecentProjects"));
  auto* pl = new QVBoxLayout(FProjectsColumn);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(new QLabel(XqvTr("Recent Projects"), FProjectsColumn));
  FRecent->ProjectsView()->setParent(FProjectsColumn);
  pl->addWidget(FRecent->ProjectsView());
  pl->addStretch(1);
  auto* placesColumn = new QWidget(recent);
  placesColumn->setObjectName(QStringLiteral("pnlRecentPlaces"));
  auto* ql = new QVBoxLayout(placesColumn);
  ql->setContentsMargins(0, 0, 0, 0);
  ql->addWidget(new QLabel(XqvTr("Recent Places"), placesColumn));
  FRecent->PlacesView()->setParent(placesColumn);
  ql->addWidget(FRecent->PlacesView());
  ql->addStretch(1);
  recent->SetColumns(FProjectsColumn, placesColumn);

  FNewsColumn = new QWidget(this);
  FNewsColumn->setObjectName(QStringLiteral("pnlNews"));
  auto* nl = new QVBoxLayout(FNewsColumn);
  nl->setContentsMargins(0, 0, 0, 0);
  nl->addWidget(new QLabel(XqvTr("News and Articles"), FNewsColumn));
  FNews = new QTextBrowser(FNewsColumn);
  FNews->setObjectName(QStringLiteral("rvRss"));
  // Links are handled here, never followed by the viewer; the viewer
  // loads nothing itself (its text is built as plain runs).
  FNews->setOpenLinks(false);
  FNews->setOpenExternalLinks(false);
  FNews->setReadOnly(true);
  FNews->document()->setDefaultFont(NewsFont());
  // An anchor's address is a number from 1 up, given out by DoDisplayRssContent; toInt() yields 0
  // for other text and the target stays empty. Counting the runs with a link finds the right one
  // as long as each of them has a text style with Link set: a run with a target but a plain style
  // would get no number there and shift the later ones here.
  QObject::connect(FNews, &QTextBrowser::anchorClicked, this, [this](const QUrl& anUrl) {
    const int no = anUrl.toString().toInt();
    QString target;
    if (no >= 1) {
      int n = 0;
      for (const TXqvRssRun& r : FRuns)
        if (!r.Link.isEmpty() && ++n == no) {
          // A copy, since the jump may rebuild FRuns before it is done with the target.
          target = r.Link;
          break;
        }
    }
    // Qt does not support exceptions leaving a slot, so what rvRssJump raises again ends here.
    try {
      rvRssJump(no, target);
    } catch (...) {
      // logged by rvRssJump
    }
  });
  nl->addWidget(FNews, 1);
  body->SetColumns(FNewsColumn, leftColumn);
}

QString TfrmWelcome::GetCaption() { return XqvTr("Welcome to Scrivane"); }

// Nested uses each write their own entry: a refresh that fails during OnShow is logged under
// DoRefreshHistory, UpdateContent and OnShow on its way out.
void TfrmWelcome::Guarded(const QString& aTrace, const std::function<void()>& aBody) {
  try {
    aBody();
  } catch (...) {
    LogFailure(aTrace);
    throw;
  }
}

void TfrmWelcome::UpdateContent() {
  Guarded(QStringLiteral("TfrmWelcome.UpdateContent"), [this] { DoRefreshHistory(); });
}

void TfrmWelcome::DoRefreshHistory() {
  Guarded(QStringLiteral("TfrmWelcome.DoRefreshHistory"), [this] { FRecent->Refresh(); });
}

void TfrmWelcome::OnShow(bool aIsFirstTime) {
  TXqvFrame::OnShow(aIsFirstTime);
  if (IsCreating()) return;
  Guarded(QStringLiteral("TfrmWelcome.OnShow"), [this] {
    ApplyDarkMode();
    LoadLogo();
    // The first parameter 0 says shown; OnHide sends the same message with 1.
    BroadcastPostMessage(WM_XQV_WELCOME_PAGE_SHOWN, 0, 0);
    // Posted instead of called, so the news takes the same way through HandleBroadcastMessage as a
    // refresh asked for elsewhere. The recent lists are filled directly.
    BroadcastPostMessage(CM_RefreshRssFeedDisplay, 0, 0);
    UpdateContent();
  });
}

void TfrmWelcome::OnHide() {
  TXqvFrame::OnHide();
  if (IsCreating()) return;
  Guarded(QStringLiteral("TfrmWelcome.OnHide"), [] { BroadcastPostMessage(WM_XQV_WELCOME_PAGE_SHOWN, 1, 0); });
}

void TfrmWelcome::HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) {
  if (aMsg == CM_RefreshRssFeedDisplay) {
    Guarded(QStringLiteral("TfrmWelcome.CM_RefreshRssFeedDisplay"), [this] { DoUpdateRssContent(); });
    return;
  }
  if (aMsg == CM_RefreshHistory) {
    Guarded(QStringLiteral("TfrmWelcome.CM_RefreshHistory"), [this] { DoRefreshHistory(); });
    return;
  }
  TXqvFrame::HandleBroadcastMessage(aMsg, aWParam, aLParam);
}

// Sets the background and the default text colour. Text styles with a null Color follow it; those
// with their own colour keep it in both modes.
void TfrmWelcome::ApplyDarkMode() {
  const bool dark = IsDarkSkin();
  QPalette p = FNews->palette();
  p.setColor(QPalette::Base, dark ? QColor(0x26, 0x26, 0x26) : QColor(Qt::white));
  p.setColor(QPalette::Text, dark ? QColor(0xE0, 0xE0, 0xE0) : QColor(Qt::black));
  FNews->setPalette(p);
}

void TfrmWelcome::LoadLogo() {
  FLogoSvg = XqvLogoSvgForSkin(IsDarkSkin());
  FLogo->setPixmap(QPixmap::fromImage(XqvRenderSvg(FLogoSvg)));
}

void TfrmWelcome::DoUpdateRssContent() {
  Guarded(QStringLiteral("TfrmWelcome.DoUpdateRssContent"), [this] {
    auto settings = TryResolve<IXqvServiceSettings>();
    // Without a settings service the news counts as disabled, and false is also the default passed
    // for the setting.
    if (settings && settings->GetSettingValueAsBool(QStringLiteral("General"), QStringLiteral("ShowRSS"), false))
      DoDownloadRssContent();
    else
      DoDisplayRssContent({}, QString(), true);
  });
}

// Returns without waiting; the news changes when the answer arrives. The thread is detached, so it
// owns shared copies of the services it uses and reads no member of the page.
void TfrmWelcome::DoDownloadRssContent() {
  std::shared_ptr<IXqvServiceHTTPClient> client;
  std::shared_ptr<IXqvCliServiceUtils> utils;
  try {
    client = xqv::di::GlobalContainer().Resolve<IXqvServiceHTTPClient>();
    utils = TryResolve<IXqvCliServiceUtils>();
    auto log = TryResolve<IXqvServiceDebugLogging>();
    // Created and tested on the GUI thread. The worker merely carries it along, since the page
    // could be destroyed at any moment while the download runs.
    QPointer<TfrmWelcome> self(this);
    const QString url = FFeedUrl;
    ++FRunning;
    std::thread([self, client, utils, log, url]() mutable {
      TXqvRssFeed feed;
      // An exception leaving a thread function ends the program, so failures stop here and become
      // an empty feed, which is shown as the error notice.
      try {
        feed = XqvDownloadRssFeed(
            *client, url, [utils](const QString& s) { return utils ? utils->HTMLDecode(s) : s; },
            [log](const QString& w) {
              if (log) log->LogWarning(w);
            });
      } catch (...) {
        if (log) log->LogException(QStringLiteral("TfrmWelcome.DownloadRssContentThread"));
        feed = {};
      }
      // The services are let go before the answer is posted: once the GUI
      // thread has counted the download done, nothing in this thread may
      // touch them any more (the program may be ending).
      client.reset();
      utils.reset();
      log.reset();
      // Back on the GUI thread; the page may be gone by then.
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [self, feed] {
              // Queued to the application object and not to the page, because Qt drops calls
              // queued to a destroyed receiver and the count has to fall even then.
              --FRunning;
              if (self) {
                try {
                  self->DoDisplayRssContent(feed.Items, feed.LatestVersion, false);
                } catch (...) {
                  // logged by the display
                }
              }
            },
            Qt::QueuedConnection);
      else
        --FRunning;
    }).detach();
  } catch (...) {
    // Covers what goes wrong before the worker runs, such as a thread that can't be started. No
    // answer will come in that case, so the error notice is shown right away.
    LogFailure(QStringLiteral("TfrmWelcome.DownloadRssContent"));
    DoDisplayRssContent({}, QString(), false);
  }
}

void TfrmWelcome::DoDisplayRssContent(const TXqvRssItems& anItems, const QString& aLatestVersion, bool isDisabled) {
  FNews->clear();
  try {
    const TXqvFollowLinks& links = XqvFollowLinks();
    FRuns = XqvRssRuns(anItems, aLatestVersion, isDisabled, XqvProgramVersion(), {links.Urls[0], XqvUpdateCheckUrl()});
    QTextCursor c(FNews->document());
    const QFont base = NewsFont();
    int linkNo = 0;
    // A cleared document still has one empty block. The first paragraph formats that block;
    // inserting another would leave a blank line at the top.
    bool first = true;
    for (const TXqvRssRun& r : FRuns) {
      if (r.NewParagraph) {
        const TParaStyle& ps = StyleByName(ParaStyles, r.ParaStyle);
        QTextBlockFormat bf;
        // The bar adds 5: Warning gives 15 + 5 = 20, RSS Title 7 + 5 = 12, RSS Body stays 0.
        bf.setLeftMargin(ps.Left + (ps.Bar ? 5 : 0));
        bf.setRightMargin(ps.Right);
        bf.setTopMargin(ps.Before);
        bf.setBottomMargin(ps.After);
        bf.setLineHeight(110, QTextBlockFormat::ProportionalHeight);
        if (ps.Back) bf.setBackground(QColor(QLatin1String(ps.Back)));
        if (ps.Bar) bf.setProperty(QTextFormat::UserProperty, QColor(QLatin1String(ps.Bar)));
        if (first)
          c.setBlockFormat(bf);
        else
          c.insertBlock(bf);
        first = false;
      }
      const TTextStyle& ts = StyleByName(TextStyles, r.TextStyle);
      QTextCharFormat cf;
      cf.setFont(base);
      if (ts.Color) cf.setForeground(QColor(QLatin1String(ts.Color)));
      if (ts.Bold) cf.setFontWeight(QFont::Bold);
      if (ts.Link && !r.Link.isEmpty()) {
        cf.setAnchor(true);
        // Numbering starts at 1, which leaves 0 for no link. With an update notice and two items
        // the download link is 1, the first title 2, its "Read more..." 3 and the second title 4.
        cf.setAnchorHref(QString::number(++linkNo));
      }
      // Feed text stays text: inserted as characters, never as markup.
      QString text = r.Text;
      // Pairs go first: the other way round one CR LF would turn into two breaks.
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
      // insertText() starts a new block at a line feed, which would repeat the paragraph's
      // margins; the line separator breaks the line within the block.
      text.replace(QLatin1Char('\n'), QChar::LineSeparator);
      c.insertText(text, cf);
    }
    ++FDisplayCount;
  } catch (...) {
    LogFailure(QStringLiteral("TfrmWelcome.DoDisplayRssContent(LIST, \"%1\", %2)")
                   .arg(aLatestVersion, isDisabled ? QStringLiteral("True") : QStringLiteral("False")));
    throw;
  }
}

void TfrmWelcome::rvRssJump(int aLinkNo, const QString& aTarget) {
  try {
    switch (XqvRssLinkKind(aTarget)) {
      case TXqvRssLinkKind::rlkShowRss:
        // The click stores the setting and then downloads directly, without reading it back, so
        // the news is fetched this time even when there is no settings service.
        if (auto settings = TryResolve<IXqvServiceSettings>())
          settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("ShowRSS"), true);
        DoDownloadRssContent();
        break;
      case TXqvRssLinkKind::rlkWeb:
        XqvPageOpenWeb(aTarget);
        break;
      case TXqvRssLinkKind::rlkUnknown:
        LogWarning(QStringLiteral("Unknown URL \"%1\" for item #%2").arg(aTarget).arg(aLinkNo));
        break;
    }
  } catch (...) {
    LogFailure(QStringLiteral("TfrmWelcome.rvRssJump(%1)").arg(aLinkNo));
    throw;
  }
}

void TfrmWelcome::FollowClick(int anIndex) {
  try {
    // XqvGalleryIndex gives -1 for an entry in no group, and the table of addresses ends at 5.
    if (anIndex < 0 || anIndex > 5) return;
    XqvPageOpenWeb(XqvFollowLinks().Urls[anIndex]);
  } catch (...) {
    LogFailure(QStringLiteral("TfrmWelcome.backViewFollowItemClick(OBJECT, %1)").arg(anIndex));
    throw;
  }
}

void TfrmWelcome::TasksClick(int anIndex) {
  try {
    // Same order as the entries in BuildLayout: index 1, "Open Project", triggers actnOpen.
    static const char* actions[3] = {"actnNewProject", "actnOpen", "actnImport"};
    if (anIndex >= 0 && anIndex <= 2) XqvRunMainAction(QLatin1String(actions[anIndex]));
  } catch (...) {
    LogFailure(QStringLiteral("TfrmWelcome.backViewCommonTasksItemClick"));
    throw;
  }
}

void TfrmWelcome::DragEnter(const QStringList& aFiles) {
  // Cleared first, so that an early return can't leave the verdict of an earlier drag for
  // dragMoveEvent and Drop.
  FDropAcceptXqv = false;
  if (aFiles.isEmpty()) return;
  // The first file decides for the whole drag. suffix() is the part after the last dot: "a.b.xqv"
  // gives "xqv".
  const QString suffix = QFileInfo(aFiles.first()).suffix();
  // The extension must be one of the filter's patterns as a whole: a bare
  // containment test would take "x" (in "xqv") or a file without extension.
  if (suffix.isEmpty()) return;
  auto strings = TryResolve<IXqvCliServiceStrings>();
  const QString ext = QLatin1Char('.') + suffix;
  const bool inFilter = strings ? strings->FileExtensionInDialogFilter(ext, ProjectFilter) : true;
  // Part 1 of the filter is "*.xqv", so a file ending in .XQV matches as "*.XQV" while "*.x" does
  // not. Without the strings service this test decides alone.
  const QStringList patterns = ProjectFilter.section(QLatin1Char('|'), 1).split(QLatin1Char(';'));
  FDropAcceptXqv = inFilter && patterns.contains(QLatin1Char('*') + ext, Qt::CaseInsensitive);
}

// Opens the first file alone, and relies on DragEnter having run for the same drag. The current
// project is asked about before the open, and a refusal ends the drop with false.
bool TfrmWelcome::Drop(const QStringList& aFiles) {
  if (!FDropAcceptXqv || aFiles.isEmpty() || !modGeneral) return false;
  if (!modGeneral->CanCloseCurrentProject()) return false;
  return modGeneral->OpenProject(aFiles.first(), true, false);
}

namespace {
QStringList LocalFiles(const QMimeData* aData) {
  QStringList files;
  if (aData)
    for (const QUrl& u : aData->urls())
      if (u.isLocalFile()) files << u.toLocalFile();
  return files;
}
}  // namespace

void TfrmWelcome::dragEnterEvent(QDragEnterEvent* anEvent) {
  DragEnter(LocalFiles(anEvent->mimeData()));
  if (FDropAcceptXqv) {
    anEvent->setDropAction(Qt::CopyAction);
    anEvent->accept();
  } else {
    anEvent->ignore();
  }
}

void TfrmWelcome::dragMoveEvent(QDragMoveEvent* anEvent) {
  // Runs again as the mouse moves, so it uses the stored verdict instead of testing the files
  // anew.
  if (FDropAcceptXqv) {
    anEvent->setDropAction(Qt::CopyAction);
    anEvent->accept();
  } else {
    anEvent->ignore();
  }
}

void TfrmWelcome::dropEvent(QDropEvent* anEvent) {
  // A copy tells the source to keep its file; after a move the source might delete it.
  anEvent->setDropAction(Qt::CopyAction);
  anEvent->accept();
  try {
    Drop(LocalFiles(anEvent->mimeData()));
  } catch (...) {
    LogFailure(QStringLiteral("TfrmWelcome.DropFiles"));
  }
}

void RegisterFramePageWelcome(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFramePageWelcome, TfrmWelcome>(aContainer);
}
