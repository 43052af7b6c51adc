#pragma once
// The welcome page (TfrmWelcome, container singleton behind
// IXqvCliFramePageWelcome): the logo and the "follow" links, the common
// tasks, the three most recent projects and places, the news column fed by
// the maker's RSS feed, and a project file dropped onto the page.
//
// The feed is downloaded on a worker thread per show (only while
// "General"/"ShowRSS" is on); its result comes back to the GUI thread as a
// queued call that first checks the page still exists, so a page destroyed
// meanwhile is never touched. Downloads may overlap; the last to finish
// is what the news column shows.
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "Xqv.Cli.Rss.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Frames.h"

class QLabel;
class QTextBrowser;
class QWidget;
class TXqvBarManager;
class TXqvGalleryItem;
class TXqvGalleryView;
class TXqvRecentGalleries;
class IXqvCliServiceEvents;

class TfrmWelcome : public TXqvFrame, public virtual IXqvCliFramePageWelcome {
 public:
  explicit TfrmWelcome(QWidget* aParent = nullptr);
  ~TfrmWelcome() override;

  // ---- page operations
  QString GetCaption() override;
  int GetImageIndex() override { return -1; }
  void ReloadContent(bool) override {}
  void SaveContent(bool) override {}
  void UpdateContent() override;

  void OnShow(bool aIsFirstTime) override;
  void OnHide() override;
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  void DoRefreshHistory();
  void DoUpdateRssContent();
  void DoDownloadRssContent();
  void DoDisplayRssContent(const TXqvRssItems& anItems, const QString& aLatestVersion, bool isDisabled);
  // A click on link number aLinkNo (from 1) whose target is aTarget.
  void rvRssJump(int aLinkNo, const QString& aTarget);
  void LoadLogo();

  // ---- parts (for checks and the layout)
  TXqvRecentGalleries* Recent() const { return FRecent.get(); }
  TXqvGalleryItem* backViewFollow() const { return FFollow; }
  TXqvGalleryItem* backViewCommonTasks() const { return FTasks; }
  QTextBrowser* rvRss() const { return FNews; }
  QWidget* pnlNews() const { return FNewsColumn; }
  QWidget* pnlRecentProjects() const { return FProjectsColumn; }
  QLabel* imgLogo() const { return FLogo; }
  // The SVG text last handed to the logo.
  QString LogoSvg() const { return FLogoSvg; }
  // The runs of the last display.
  const TXqvRssRuns& DisplayedRuns() const { return FRuns; }
  int DisplayCount() const { return FDisplayCount; }
  bool DropAcceptXqv() const { return FDropAcceptXqv; }

  // The feed's address (the maker's feed by default; checks point it at a
  // local server).
  QString FeedUrl() const { return FFeedUrl; }
  void SetFeedUrl(const QString& anUrl) { FFeedUrl = anUrl; }
  // Downloads started and still running (all pages).
  static int RunningDownloads() { return FRunning.load(); }

  // The drop steps (also reached from the drag events).
  void DragEnter(const QStringList& aFiles);
  bool Drop(const QStringList& aFiles);

 protected:
  void dragEnterEvent(QDragEnterEvent* anEvent) override;
  void dragMoveEvent(QDragMoveEvent* anEvent) override;
  void dropEvent(QDropEvent* anEvent) override;

 private:
  void BuildLayout();
  void ApplyDarkMode();
  void FollowClick(int anIndex);
  void TasksClick(int anIndex);
  void Guarded(const QString& aTrace, const std::function<void()>& aBody);

  std::shared_ptr<IXqvCliServiceEvents> FEvents;
  std::vector<std::function<void()>> FUnsubscribe;
  std::unique_ptr<TXqvRecentGalleries> FRecent;
  TXqvBarManager* FManager = nullptr;
  TXqvGalleryItem* FFollow = nullptr;
  TXqvGalleryItem* FTasks = nullptr;
  QLabel* FLogo = nullptr;
  QString FLogoSvg;
  QTextBrowser* FNews = nullptr;
  QWidget* FNewsColumn = nullptr;
  QWidget* FProjectsColumn = nullptr;
  QString FFeedUrl;
  TXqvRssRuns FRuns;
  int FDisplayCount = 0;
  bool FDropAcceptXqv = false;
  static std::atomic<int> FRunning;
};

// The container registration (singleton).
void RegisterFramePageWelcome(xqv::di::Container& aContainer);

// The maker's web pages the page and the backstage help link to.
struct TXqvFollowLinks {
  QString Urls[6];
};
const TXqvFollowLinks& XqvFollowLinks();
// The update-check address for the running version.
QString XqvUpdateCheckUrl();
