#pragma once
// The two frames on the sheets of the ribbon's backstage view:
// TfrmBackstageHelp ("barStageHelp": help and support links, tools, the
// maker's web pages and the about block) and TfrmBackstageRecent
// ("barStageRecent": the ten most recent projects and places). Both keep
// their two columns at half the frame's width each.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Di.h"
#include "Xqv.Frames.h"

class QLabel;
class QPlainTextEdit;
class QWidget;
class IXqvCliServiceEvents;
class TXqvBackstageView;
class TXqvBarManager;
class TXqvGalleryItem;
class TXqvRecentGalleries;

class IXqvCliFrameBackstageHelp : public virtual IXqvFrame {};
class IXqvCliFrameBackstageRecent : public virtual IXqvFrame {};

class TfrmBackstageHelp : public TXqvFrame, public virtual IXqvCliFrameBackstageHelp {
 public:
  explicit TfrmBackstageHelp(QWidget* aParent = nullptr);
  ~TfrmBackstageHelp() override;
  void OnShow(bool aIsFirstTime) override;
  void LoadLogo();

  TXqvGalleryItem* backViewSupport() const { return FSupport; }
  TXqvGalleryItem* backViewTools() const { return FTools; }
  TXqvGalleryItem* backViewFollow() const { return FFollow; }
  QWidget* pnlHelpLeft() const { return FLeft; }
  QLabel* imgLogo() const { return FLogo; }
  QString LogoSvg() const { return FLogoSvg; }
  QLabel* lblCopyright() const { return FCopyright; }
  QPlainTextEdit* lblVersion() const { return FVersion; }

 protected:
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  std::shared_ptr<IXqvCliServiceEvents> FEvents;
  std::vector<std::function<void()>> FUnsubscribe;
  TXqvBarManager* FManager;
  TXqvGalleryItem* FSupport = nullptr;
  TXqvGalleryItem* FTools = nullptr;
  TXqvGalleryItem* FFollow = nullptr;
  QWidget* FLeft = nullptr;
  QLabel* FLogo = nullptr;
  QString FLogoSvg;
  QLabel* FCopyright = nullptr;
  QPlainTextEdit* FVersion = nullptr;
};

class TfrmBackstageRecent : public TXqvFrame, public virtual IXqvCliFrameBackstageRecent {
 public:
  explicit TfrmBackstageRecent(QWidget* aParent = nullptr);
  ~TfrmBackstageRecent() override;
  void DoRefreshRecentHistory();
  TXqvRecentGalleries* Recent() const { return FRecent.get(); }
  QWidget* pnlRecentLeft() const { return FLeft; }

 private:
  std::shared_ptr<IXqvCliServiceEvents> FEvents;
  std::vector<std::function<void()>> FUnsubscribe;
  std::unique_ptr<TXqvRecentGalleries> FRecent;
  QWidget* FLeft = nullptr;
};

// The version line of the about block: "Version: 10.0.0.1 (x64)".
QString XqvBackstageVersionLine();

void RegisterFramesBackstage(xqv::di::Container& aContainer);
// Puts the registered frames on the view's sheets "barStageRecent" and
// "barStageHelp" (held in aHeld; their widgets listed in aForeign, which the
// window takes out before it goes, as the container owns them) and raises
// the bus's backstage pop-up and close-up events with the view's own.
void XqvAttachBackstagePages(TXqvBackstageView* aView, std::vector<std::shared_ptr<void>>& aHeld,
                             std::vector<QPointer<QWidget>>& aForeign);
