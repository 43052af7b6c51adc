#pragma once
// The main window: the ribbon and status bar over the general module's
// actions, the dock site with the table of contents, library, keywords,
// topic properties and find results panels around the page host pnlMain,
// the title, closing and the dock layout kept between runs.
#include <QListWidget>
#include <Qt>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Forms.h"
#include "m_Cli_General.GenerationCommands.h"

class IXqvCliServiceEvents;
class QScreen;
class TXqvDockPanel;
class TXqvDockSite;
class TXqvMainMessages;
class TXqvMainRibbon;
class TmodGeneralGui;

// The find results list: each line may carry one TXqvFindResult, freed
// with the line.
class TXqvFindResultsList : public QListWidget, public IXqvCliFindResultsList {
 public:
  explicit TXqvFindResultsList(QWidget* aParent = nullptr);
  ~TXqvFindResultsList() override;
  void AddLine(const QString& aText, std::unique_ptr<TXqvFindResult> aResult = nullptr);
  int LineCount() const override { return count(); }
  int SelectedLine() const override;
  TXqvFindResult* Result(int aRow) const override;
  // Frees every line's object from the last line to the first.
  void ClearResults() override;

 private:
  std::vector<std::unique_ptr<TXqvFindResult>> FResults;  // parallel to the rows
};

// The main window's title: "Scrivane", or the project's file name (no
// folder, trimmed) followed by " - Scrivane", with "*" before it while the
// project has unsaved changes.
QString XqvMainWindowTitle(const QString& aProjectFileName, bool isModified = false);

// The dock panels' states kept while the welcome page hides them.
struct TUiPanelStatus {
  bool PanelFindResulsAutoHide = false;
  bool PanelFindResulsVisible = false;
  bool PanelKeywordsAutoHide = true;
  bool PanelKeywordsVisible = false;
  bool PanelLibraryAutoHide = true;
  bool PanelLibraryVisible = false;
  bool PanelTocAutoHide = false;
  bool PanelTocVisible = true;
  bool PanelTopicPropertiesAutoHide = true;
  bool PanelTopicPropertiesVisible = false;
};

class TwinMain : public TXqvRibbonForm, public IXqvCliFormMain {
 public:
  // Builds the ribbon, the status bar and the dock site, restores the dock
  // layout (or keeps the design layout) and registers the finishing step
  // with the after-create procedures.
  explicit TwinMain(TmodGeneralGui& aGeneral, QWidget* aParent = nullptr);
  ~TwinMain() override;

  // ---- IXqvCliFormMain
  bool IsDarkSkin() override;
  void SetSkin(TXqvSkinType aSkinType) override;
  void SetBackstageVisible(bool doShow) override;
  void FillTocToolbar(QObject* aToolbar) override;

  TXqvMainRibbon& MainRibbon() const { return *FRibbon; }
  TXqvDockSite* dockManager() const { return FDock; }
  TXqvDockPanel* pnlMain() const { return FPnlMain; }
  TXqvDockPanel* pnlToc() const { return FPnlToc; }
  TXqvDockPanel* pnlLibrary() const { return FPnlLibrary; }
  TXqvDockPanel* pnlKeywords() const { return FPnlKeywords; }
  TXqvDockPanel* pnlTopicProperties() const { return FPnlTopicProperties; }
  TXqvDockPanel* pnlFindResults() const { return FPnlFindResults; }
  TXqvFindResultsList* lbFindResults() const { return FFindResults; }
  IXqvCliFramePage* CurrentFrame() const { return FCurrentFrame; }
  // The private messages and the bus requests the window answers.
  TXqvMainMessages& Messages() const { return *FMessages; }

  // The after-create step: captions, skin, panel frames, the welcome page,
  // then the project named on the command line.
  void _DoFinishLoading();

  // Shows aPage in pnlMain (the same page again only brings it up to date);
  // null raises "Invalid page frame specified".
  void ShowPage(IXqvCliFramePage* aPage);
  // The pages resolved from the container; a page whose interface is not
  // registered shows as a disabled, empty page with its caption.
  void ShowWelcomePage();
  void ShowTopicEditorPage();
  void ShowProjectOptionsPage();

  // The close permission (the general module asks to save a modified
  // project) and, when closing, the dock layout and the quick-access
  // toolbar written unless the forms were reset in this run.
  bool FormCloseQuery() override;
  // The ten shortcuts of the window (help, panel focus, zoom), tested in
  // order; the first match acts. The key is never consumed.
  void FormKeyDown(int aQtKey, Qt::KeyboardModifiers aModifiers);
  void SaveDockLayout();
  void SaveQuickAccessToolbar();
  // The welcome page shown (any value but 1: the panels' states are kept and
  // the panels hidden) or hidden (1: they come back as they were; the table
  // of contents, library, keywords and topic properties always come back).
  void DoOnWelcomePageShown(quintptr aWParam);
  const TUiPanelStatus& SavedPanelStatus() const { return FSavedPanelStatus; }
  bool PanelsHiddenForWelcome() const { return FPanelsHiddenForWelcome; }
  // "General"/"AutoHideScrollbars" (default true) applied to every control.
  void DoOnSettingsChanged();
  // The window's screen resolution changed (another screen, or the screen's
  // own): the style inspector is refreshed when shown, then the bus hears
  // OnMainFormDpiChanged.
  void FormAfterMonitorDpiChanged(int anOldDpi, int aNewDpi);
  // WM_APP+0x46 reloads the ribbon's topic tools.
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

 protected:
  // At every show: the scroll-bar setting, and the screen watched for
  // resolution changes.
  void FormShow() override;
  void closeEvent(QCloseEvent* aEvent) override;
  // The panels' limits follow the window's size (at construction it has
  // no size of its own yet).
  void resizeEvent(QResizeEvent* aEvent) override;
  // Key preview: the keys of every control of the window and of its
  // floating panels pass FormKeyDown before they reach the control.
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  class TEmptyPage;
  void BuildDockSite();
  void RestoreDockLayout();
  void LoadQuickAccessToolbar();
  void ApplyDefaultPanelStates();
  void LimitDockPanelSizes();
  void EmbedPanelFrame(TXqvDockPanel* aPanel, IXqvFrame* aFrame);
  IXqvCliFramePage* EmptyPage(const QString& aCaption);
  void DoOnProjectNameChanged();
  void DoOnUICurrentTopicChanged(const QString& aNewId);
  void HidePanelsForWelcome();
  void RestorePanelsAfterWelcome();
  void WatchScreen(QScreen* aScreen);

  TmodGeneralGui& FGeneral;
  std::shared_ptr<IXqvCliServiceEvents> FEvents;
  std::unique_ptr<TXqvMainRibbon> FRibbon;
  TXqvDockSite* FDock = nullptr;
  TXqvDockPanel* FPnlMain = nullptr;
  TXqvDockPanel* FPnlToc = nullptr;
  TXqvDockPanel* FPnlLibrary = nullptr;
  TXqvDockPanel* FPnlKeywords = nullptr;
  TXqvDockPanel* FPnlTopicProperties = nullptr;
  TXqvDockPanel* FPnlFindResults = nullptr;
  TXqvFindResultsList* FFindResults = nullptr;
  QWidget* FPageHost = nullptr;
  IXqvCliFramePage* FCurrentFrame = nullptr;
  // Pages and panel frames resolved from the container (kept alive here).
  std::vector<std::shared_ptr<void>> FHeld;
  std::shared_ptr<IXqvCliFrameTableOfContentsPanel> FTocFrame;
  // Their widgets: the container owns them, so the window lets them go
  // before its children are deleted.
  std::vector<QPointer<QWidget>> FForeignWidgets;
  std::vector<std::unique_ptr<TEmptyPage>> FEmptyPages;
  std::vector<std::function<void()>> FUnsubscribe;
  bool FClosingAllowed = false;
  TUiPanelStatus FSavedPanelStatus;
  bool FPanelsHiddenForWelcome = false;
  // The resolution last seen on the window's screen (0 before the first show).
  int FDpi = 0;
  QMetaObject::Connection FScreenConnection, FDpiConnection;
  // Handed out as the main bar style repository: the bold style "stlBold"
  // (a QFont property) of the context menus.
  QObject* FStyleRepository = nullptr;
  // Last, so that it goes first: it stops taking messages before the rest goes.
  std::unique_ptr<TXqvMainMessages> FMessages;
};

// The program's main window while it exists.
extern TwinMain* winMain;
