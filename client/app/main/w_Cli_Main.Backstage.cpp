/*
 * Builds the help page and the recent page of the backstage view and puts them on the view's
 * sheets. Clicks on the help page's galleries go by item position to a help topic, a main action
 * or a web page, while the recent page leaves its two lists to TXqvRecentGalleries.
 * XqvAttachBackstagePages takes both frames from the container, so they have to be registered
 * before it runs, and it passes the view's pop-up on to the event bus, which makes the recent page
 * refresh. Both frames keep the removers of their bus subscriptions and run them in their
 * destructors.
 */
#include "w_Cli_Main.Backstage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QVBoxLayout>

#include "Xqv.Cli.Logo.h"
#include "Xqv.Cli.RecentGalleries.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Version.h"
#include "f_Cli_Page.Welcome.h"
#include "m_Cli_General.Actions.h"
#include "u_Cli_Func_UI.h"

namespace {
// The callers test the result before use, so the pages can also be built when no event bus is
// available.
template <class I>
std::shared_ptr<I> TryResolve() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

// The order of anItems is a contract: the click handlers choose by item position, so an entry that
// is inserted or moved needs its image and its case in the handler moved as well.
TXqvGalleryItem* MakeGallery(TXqvBarManager* aManager, const QString& aName, QWidget* aParent, QVBoxLayout* aLayout,
                             const QString& aLabel, std::initializer_list<std::pair<const char*, const char*>> anItems,
                             std::initializer_list<int> anImages) {
  aLayout->addWidget(new QLabel(aLabel, aParent));
  return XqvNewPageGallery(aManager, aName, 1, aParent, aLayout, anItems, anImages);
}
}  // namespace

// The "(x64)" is fixed text. The architecture of the running machine is added separately in
// TfrmBackstageHelp::OnShow.
QString XqvBackstageVersionLine() {
  return XqvTr("Version") + QStringLiteral(": ") + XqvProgramVersion() + QStringLiteral(" (x64)");
}

// ---- help page

TfrmBackstageHelp::TfrmBackstageHelp(QWidget* aParent) : TXqvFrame(aParent), FManager(new TXqvBarManager(this)) {
  setObjectName(QStringLiteral("frmBackstageHelp"));
  FEvents = TryResolve<IXqvCliServiceEvents>();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // A callback instead of a number, so the frame's width is read at the moment the columns ask for
  // it. The division is integral: a frame 801 pixels wide gives 400.
  auto* root = new TXqvColumns(this, [this] { return width() / 2; }, false);
  outer->addWidget(root);
  FLeft = new QWidget(root);
  FLeft->setObjectName(QStringLiteral("pnlHelpLeft"));
  auto* left = new QVBoxLayout(FLeft);
  FSupport = MakeGallery(FManager, QStringLiteral("backViewSupport"), FLeft, left, XqvTr("Support"),
                         {{"Scrivane Help", "Get help using Scrivane"},
                          {"Getting Started", "Find resources to help you learn the basics quickly"},
                          {"Contact Us", "Let us know if you need help or how we can make Scrivane better"}},
                         {209, 165, 31});
  FTools = MakeGallery(FManager, QStringLiteral("backViewTools"), FLeft, left, XqvTr("Tools for working with Scrivane"),
                       {{"Options", "Customize program settings"},
                        {"Check for Updates", "Get the latest updates available for Scrivane"}},
                       {8, 137});
  FFollow = MakeGallery(FManager, QStringLiteral("backViewFollow"), FLeft, left, XqvTr("Follow Scrivane"),
                        {{"Home page", "Latest news and articles about Scrivane"},
                         {"Facebook page", "Like and follow Scrivane on Facebook"},
                         {"Twitter account", "Follow Scrivane on Twitter"},
                         {"LinkedIn page", "Recommend Scrivane on LinkedIn"},
                         {"YouTube channel", "Follow Scrivane's videos on YouTube"},
                         {"RSS feed", "Follow Scrivane's RSS feed"}},
                        {137, 31, 31, 31, 31, 31});
  left->addStretch(1);

  // The cases follow the order of the items given to MakeGallery above; any other index does
  // nothing.
  FSupport->OnItemClick().Add([](TXqvGalleryGroupItem* anItem) {
    switch (XqvGalleryIndex(anItem)) {
      case 0: XqvShowProgramHelp(0); break;
      case 1: XqvShowProgramHelp(1); break;
      case 2: XqvPageOpenWeb(XqvWebLinks().ContactPage); break;
      default: break;
    }
  });
  FTools->OnItemClick().Add([](TXqvGalleryGroupItem* anItem) {
    switch (XqvGalleryIndex(anItem)) {
      case 0: XqvRunMainAction(QStringLiteral("actnOptions")); break;
      case 1: XqvPageOpenWeb(XqvUpdateCheckUrl()); break;
      default: break;
    }
  });
  FFollow->OnItemClick().Add([](TXqvGalleryGroupItem* anItem) {
    const int i = XqvGalleryIndex(anItem);
    // The bound matches the six entries of the gallery and protects the access to Urls; a seventh
    // entry needs both the bound and the array extended.
    if (i >= 0 && i < 6) XqvPageOpenWeb(XqvFollowLinks().Urls[i]);
  });

  auto* rightPanel = new QWidget(root);
  rightPanel->setObjectName(QStringLiteral("pnlHelpRight"));
  auto* right = new QVBoxLayout(rightPanel);
  FLogo = new QLabel(rightPanel);
  FLogo->setObjectName(QStringLiteral("imgLogo"));
  FLogo->setCursor(Qt::PointingHandCursor);
  // A QLabel has no click signal, so the frame watches the logo's events itself; see eventFilter.
  FLogo->installEventFilter(this);
  right->addWidget(FLogo);
  right->addWidget(new QLabel(XqvTr("About Scrivane"), rightPanel));
  auto* credits = new QLabel(
      XqvTr("Scrivane is built on Qt, SQLite, libcurl, OpenSSL, zlib, HarfBuzz, Fontconfig, Hunspell, Gumbo, md4c, "
            "libxml2, QPDF, libgsf and the Bootstrap Icons. Each belongs to its authors and is used under its own "
            "licence (see the Licenses folder)."),
      rightPanel);
  credits->setObjectName(QStringLiteral("lblCredits"));
  credits->setWordWrap(true);
  right->addWidget(credits);
  FCopyright = new QLabel(rightPanel);
  FCopyright->setObjectName(QStringLiteral("lblCopyright"));
  FCopyright->setWordWrap(true);
  right->addWidget(FCopyright);
  FVersion = new QPlainTextEdit(rightPanel);
  FVersion->setObjectName(QStringLiteral("lblVersion"));
  FVersion->setReadOnly(true);
  // Room for four text lines plus 12 pixels: a line spacing of 15 gives a height of 72. OnShow
  // writes two lines, which leaves space for wrapping.
  FVersion->setFixedHeight(FVersion->fontMetrics().lineSpacing() * 4 + 12);
  right->addWidget(FVersion);
  right->addStretch(1);
  root->SetColumns(FLeft, rightPanel);

  // The handler captures this and must be gone before the frame is. The remover holds its own
  // reference to the bus, so the bus still exists when the destructor runs it.
  if (FEvents) {
    auto events = FEvents;
    const auto skin = FEvents->OnSkinChanged().Add([this](TXqvSkinType) { LoadLogo(); });
    FUnsubscribe.push_back([events, skin] { events->OnSkinChanged().Remove(skin); });
  }
  // The skin event reports changes only, so the first logo has to be loaded here, once FLogo
  // exists.
  LoadLogo();
}

// Runs while the members are still alive; a skin change after that would otherwise call LoadLogo
// on a destroyed frame.
TfrmBackstageHelp::~TfrmBackstageHelp() {
  for (auto& u : FUnsubscribe) u();
}

void TfrmBackstageHelp::LoadLogo() {
  // The SVG text is kept beside the rendered picture so that LogoSvg() can tell which logo is on
  // show.
  FLogoSvg = XqvLogoSvgForSkin(XqvPageIsDarkSkin());
  FLogo->setPixmap(QPixmap::fromImage(XqvRenderSvg(FLogoSvg)));
}

void TfrmBackstageHelp::OnShow(bool aIsFirstTime) {
  TXqvFrame::OnShow(aIsFirstTime);
  // The texts below do not change while the program runs, so the first show fills them and later
  // shows stop after the base class has done its part.
  if (!aIsFirstTime) return;
  FCopyright->setText(XqvTr("Copyright (c) Morvane Software. All rights reserved."));
  FVersion->setPlainText(XqvBackstageVersionLine() + QLatin1Char('\n') + QSysInfo::prettyProductName() +
                         QStringLiteral(" Build ") + QSysInfo::kernelVersion() + QLatin1Char(' ') +
                         QSysInfo::currentCpuArchitecture());
}

bool TfrmBackstageHelp::eventFilter(QObject* aWatched, QEvent* anEvent) {
  // The type test has to come first: it is what makes the cast to QMouseEvent valid. A left
  // release on the logo is consumed with true, and everything else goes on to the base class.
  if (aWatched == FLogo && anEvent->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(anEvent)->button() == Qt::LeftButton) {
    XqvPageOpenWeb(XqvWebLinks().HomePage);
    return true;
  }
  return TXqvFrame::eventFilter(aWatched, anEvent);
}

// ---- recent page

TfrmBackstageRecent::TfrmBackstageRecent(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmBackstageRecent"));
  FEvents = TryResolve<IXqvCliServiceEvents>();
  // Has to exist before the layout below, which takes both of its views from it.
  FRecent = std::make_unique<TXqvRecentGalleries>(this, QStringLiteral("backViewRecentProjects"),
                                                  QStringLiteral("backViewRecentPlaces"), 10,
                                                  QStringLiteral("TfrmBackstageRecent"));
  // Once something has been opened from the lists the backstage view is closed; without a user
  // interface object there is nothing to close.
  FRecent->OnOpened = [] {
    if (XqvUI) XqvUI->ShowHideBackstageView(false);
  };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* root = new TXqvColumns(this, [this] { return width() / 2; }, false);
  outer->addWidget(root);
  FLeft = new QWidget(root);
  FLeft->setObjectName(QStringLiteral("pnlRecentLeft"));
  auto* left = new QVBoxLayout(FLeft);
  left->addWidget(new QLabel(XqvTr("Recent Projects"), FLeft));
  FRecent->ProjectsView()->setParent(FLeft);
  left->addWidget(FRecent->ProjectsView());
  left->addStretch(1);
  auto* rightPanel = new QWidget(root);
  rightPanel->setObjectName(QStringLiteral("pnlRecentRight"));
  auto* right = new QVBoxLayout(rightPanel);
  right->addWidget(new QLabel(XqvTr("Recent Places"), rightPanel));
  FRecent->PlacesView()->setParent(rightPanel);
  right->addWidget(FRecent->PlacesView());
  right->addStretch(1);
  root->SetColumns(FLeft, rightPanel);
  if (FEvents) {
    auto events = FEvents;
    // The lists are refreshed on each pop-up of the view and not on the first show of the frame,
    // so projects opened in the meantime appear the next time it opens.
    const auto popUp = FEvents->OnBackstageViewPopUp().Add([this] { DoRefreshRecentHistory(); });
    FUnsubscribe.push_back([events, popUp] { events->OnBackstageViewPopUp().Remove(popUp); });
  }
}

TfrmBackstageRecent::~TfrmBackstageRecent() {
  for (auto& u : FUnsubscribe) u();
}

void TfrmBackstageRecent::DoRefreshRecentHistory() { FRecent->Refresh(); }

// ---- registration and placing

void RegisterFramesBackstage(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameBackstageHelp, TfrmBackstageHelp>(aContainer);
  XqvRegisterFrame<IXqvCliFrameBackstageRecent, TfrmBackstageRecent>(aContainer);
}

void XqvAttachBackstagePages(TXqvBackstageView* aView, std::vector<std::shared_ptr<void>>& aHeld,
                             std::vector<QPointer<QWidget>>& aForeign) {
  // Without a view nothing is resolved or held. Call this once per view, as each call adds its own
  // pop-up and close-up handlers and appends to aHeld and aForeign without clearing them.
  if (!aView) return;
  const auto place = [&](const QString& aSheet, IXqvFrame* aFrame) {
    // A cast across to another interface of the same object; a frame that lacks it is left out.
    auto* base = dynamic_cast<IXqvFrameBase*>(aFrame);
    if (!base) return;
    for (int i = 0; i < aView->SheetCount(); ++i)
      if (aView->Sheet(i)->objectName() == aSheet) {
        TXqvBackstageSheet* sheet = aView->Sheet(i);
        // The frame's widget is added to the sheet's layout below, so one is made when missing; a
        // layout that is already there is kept.
        if (!sheet->layout()) {
          auto* l = new QVBoxLayout(sheet);
          l->setContentsMargins(0, 0, 0, 0);
        }
        base->SetupAndShowFrame(sheet, alClient, clNone);
        if (auto* w = qobject_cast<QWidget*>(aFrame->GetFrameObject())) {
          sheet->layout()->addWidget(w);
          // Listed as a QPointer, which turns null by itself if the widget is destroyed before the
          // window goes through the list.
          aForeign.emplace_back(w);
        }
      }
  };
  auto& c = xqv::di::GlobalContainer();
  if (auto recent = c.TryResolve<IXqvCliFrameBackstageRecent>()) {
    // This reference outlives the local one; place() gets only a raw pointer and keeps nothing
    // alive.
    aHeld.push_back(recent);
    place(QStringLiteral("barStageRecent"), recent.get());
  }
  if (auto help = c.TryResolve<IXqvCliFrameBackstageHelp>()) {
    aHeld.push_back(help);
    place(QStringLiteral("barStageHelp"), help.get());
  }
  aView->OnPopup().Add([](TXqvBackstageView*) {
    // The catch keeps a failing subscriber from throwing into the view that raised the event. The
    // bus is looked up each time, so a missing bus simply means no event.
    try {
      if (auto events = TryResolve<IXqvCliServiceEvents>()) events->OnBackstageViewPopUp().Invoke();
    } catch (...) {
      XqvPageLogFailure(QStringLiteral("TwinMain.barBackstageViewPopup"));
    }
  });
  aView->OnCloseUp().Add([](TXqvBackstageView*) {
    try {
      if (auto events = TryResolve<IXqvCliServiceEvents>()) events->OnBackstageViewCloseUp().Invoke();
    } catch (...) {
      XqvPageLogFailure(QStringLiteral("TwinMain.barBackstageViewCloseUp"));
    }
  });
}
