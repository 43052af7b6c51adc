#pragma once
// The ribbon of a ribbon window: a tab strip (application button, tabs,
// contextual tabs under their coloured context captions, a search box, the
// minimise and help buttons) over stacked pages of groups, each group one
// toolbar of the bar manager; a quick-access toolbar above or below; a
// context menu that edits that toolbar and minimises the ribbon; a
// backstage view opened by the application button; screen tips on every
// item and key tips (Alt or F10). Colours come from the palette, so the
// light and the dark palette both apply.
#include <QColor>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Color.h"

class QCompleter;
class QLabel;
class QMenu;
class QStandardItemModel;
class QVBoxLayout;
class TXqvBackstageView;
class TXqvRibbon;
class TXqvRibbonGroupView;
class TXqvRibbonPage;
class TXqvRibbonTabStrip;
class TXqvToolbarView;

class TXqvRibbonContext : public QObject {
 public:
  TXqvRibbonContext(TXqvRibbon* aRibbon, const QString& aName, const QString& aCaption, const QColor& aColor);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& aCaption);
  QColor Color() const { return FColor; }
  void SetColor(const QColor& aColor);
  // Shows or hides the context's tabs as a whole.
  bool IsVisible() const { return FVisible; }
  void SetVisible(bool aVisible);

 private:
  TXqvRibbon* FRibbon;
  QString FCaption;
  QColor FColor;
  bool FVisible = false;
};

class TXqvRibbonTab : public QObject {
 public:
  TXqvRibbonTab(TXqvRibbon* aRibbon, const QString& aName, const QString& aCaption, const QString& aKeyTip);
  TXqvRibbon* Ribbon() const { return FRibbon; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& aCaption);
  QString KeyTip() const { return FKeyTip; }
  void SetKeyTip(const QString& aKeyTip);
  TXqvRibbonContext* Context() const { return FContext; }
  void SetContext(TXqvRibbonContext* aContext);
  bool IsVisible() const { return FVisible; }
  void SetVisible(bool aVisible);
  // Shown: visible itself and, for a contextual tab, its context shown.
  bool IsShown() const;

  // The groups, each a toolbar of the bar manager.
  void AddGroup(TXqvBar* aBar);
  void InsertGroup(int aIndex, TXqvBar* aBar);
  void RemoveGroup(TXqvBar* aBar);
  int GroupCount() const { return int(FGroups.size()); }
  TXqvBar* Group(int aIndex) const { return FGroups.value(aIndex); }
  TXqvRibbonPage* Page() const { return FPage; }

 private:
  friend class TXqvRibbon;
  TXqvRibbon* FRibbon;
  QString FCaption;
  QString FKeyTip;
  QPointer<TXqvRibbonContext> FContext;
  bool FVisible = true;
  QList<QPointer<TXqvBar>> FGroups;
  TXqvRibbonPage* FPage = nullptr;
};

enum class TXqvQuickAccessPosition { qtpAboveRibbon, qtpBelowRibbon };

// One hit of the search box: the item and where it sits (tab, group, the
// menus leading to it).
struct TXqvRibbonSearchHit {
  QPointer<TXqvBarItem> Item;
  QStringList Path;
  // The drop-downs and submenus on the way to the item.
  QList<QPointer<TXqvBarItem>> Containers;
  // Runnable now: the item and every container on its way enabled.
  bool IsAvailable() const;
  // The first of them that is disabled (nullptr when available).
  TXqvBarItem* Blocker() const;
};

class TXqvRibbon : public QWidget {
 public:
  explicit TXqvRibbon(TXqvBarManager* aManager, QWidget* aParent = nullptr);
  ~TXqvRibbon() override;
  TXqvBarManager* BarManager() const { return FManager.data(); }

  // Tabs and contexts.
  TXqvRibbonTab* AddTab(const QString& aName, const QString& aCaption, const QString& aKeyTip = QString());
  int TabCount() const { return int(FTabs.size()); }
  TXqvRibbonTab* Tab(int aIndex) const { return FTabs.value(aIndex); }
  TXqvRibbonTab* Tab(const QString& aName) const;
  // The shown tabs in their order on the strip (contextual tabs last,
  // grouped by context).
  QList<TXqvRibbonTab*> ShownTabs() const;
  TXqvRibbonTab* ActiveTab() const { return FActive; }
  void SetActiveTab(TXqvRibbonTab* aTab);
  TXqvEvent<TXqvRibbonTab*>& OnTabChanged() { return FOnTabChanged; }
  TXqvRibbonContext* AddContext(const QString& aName, const QString& aCaption, const QColor& aColor);
  int ContextCount() const { return int(FContexts.size()); }
  TXqvRibbonContext* Context(int aIndex) const { return FContexts.value(aIndex); }

  // The application button and the backstage view it opens.
  QToolButton* ApplicationButton() const { return FAppButton; }
  void SetApplicationButtonText(const QString& aText);
  QString ApplicationButtonKeyTip() const { return FAppKeyTip; }
  void SetApplicationButtonKeyTip(const QString& aKeyTip) { FAppKeyTip = aKeyTip.toUpper(); }
  void SetBackstageView(TXqvBackstageView* aView);
  TXqvBackstageView* BackstageView() const { return FBackstage; }
  TXqvEvent<TXqvRibbon*>& OnApplicationButtonClick() { return FOnAppButton; }

  // Toolbars in the tab area, left of the search box (their items' key tips
  // show with the tabs').
  void AddTabAreaToolbar(TXqvBar* aBar);
  QList<TXqvToolbarView*> TabAreaToolbarViews() const { return FTabAreaViews; }

  // The quick-access toolbar.
  void SetQuickAccessToolbar(TXqvBar* aBar);
  TXqvBar* QuickAccessToolbar() const { return FQat; }
  TXqvQuickAccessPosition QuickAccessPosition() const { return FQatPosition; }
  void SetQuickAccessPosition(TXqvQuickAccessPosition aPosition);
  bool IsQuickAccessVisible() const { return FQatVisible; }
  void SetQuickAccessVisible(bool aVisible);
  TXqvToolbarView* QuickAccessView() const { return FQatView; }

  // Minimised: only the tab strip; a tab's page pops up over the window.
  bool IsMinimized() const { return FMinimized; }
  void SetMinimized(bool aMinimized);
  void PopupPage();
  void ClosePagePopup();
  bool IsPagePoppedUp() const { return !FPagePopup.isNull() && FPagePopup->isVisible(); }

  QToolButton* HelpButton() const { return FHelpButton; }
  void SetHelpButtonVisible(bool aVisible);
  TXqvEvent<TXqvRibbon*>& OnHelpButtonClick() { return FOnHelp; }

  // The search box in the tab area.
  QLineEdit* SearchBox() const { return FSearchBox; }
  void SetSearchBoxVisible(bool aVisible);
  void SetSearchPrompt(const QString& aPrompt);
  QString SearchKeyTip() const { return FSearchKeyTip; }
  void SetSearchKeyTip(const QString& aKeyTip) { FSearchKeyTip = aKeyTip.toUpper(); }
  void SetSearchWidth(int aWidth);
  // Items of the ribbon (tabs, groups, their menus, the backstage column)
  // whose caption holds every word (letter case and accents ignored),
  // available or not.
  QList<TXqvRibbonSearchHit> Search(const QString& aText) const;
  // Runs an available hit (false, and nothing run, for one that is not
  // available). Chosen in the box's list, a hit runs where the user was
  // before the box: the focus goes back there first.
  bool RunSearchHit(const TXqvRibbonSearchHit& aHit);
  // Why a hit cannot run now (empty for an available one): the answer of
  // the reason hook for the first disabled item on its way.
  QString SearchHitUnavailableReason(const TXqvRibbonSearchHit& aHit) const;
  void SetUnavailableReason(std::function<QString(const TXqvBarItem*)> aReason) { FUnavailableReason = std::move(aReason); }
  // The hits listed now, in their order.
  QList<TXqvRibbonSearchHit> SearchHits() const { return FSearchHits; }
  // The list the search box shows (for checks).
  QStandardItemModel* SearchResults() const { return FSearchModel; }

  // Key tips: level 0 none, 1 the tabs' (and the application button's,
  // the quick-access items', the search box's), 2 the active tab's items.
  void ShowKeyTips();
  void HideKeyTips();
  int KeyTipLevel() const { return FKeyTipLevel; }
  // The tips shown now, in order.
  QStringList ShownKeyTips() const;

  // The ribbon's context menu for an item (nullptr: none) shown in the
  // ribbon or in the quick-access toolbar.
  void ShowContextMenu(TXqvBarItem* aItem, bool isQuickAccessLink, const QPoint& aGlobalPos);
  void FillContextMenu(QMenu* aMenu, TXqvBarItem* aItem, bool isQuickAccessLink);

  // The page colour: the background of frames embedded in ribbon windows.
  QColor ColorBackground() const;
  TColor GetColorBackground() const;

  void BeginUpdate() {
    if (FManager) FManager->BeginUpdate();
  }
  void EndUpdate() {
    if (FManager) FManager->EndUpdate();
  }

  // Views, for key tips and checks.
  TXqvRibbonTabStrip* TabStrip() const { return FStrip; }
  QRect TabRect(const TXqvRibbonTab* aTab) const;
  // The view of an item on a tab's page (the active tab's when nullptr).
  QWidget* ItemView(const TXqvBarItem* aItem, const TXqvRibbonTab* aTab = nullptr) const;
  QWidget* PageHost() const { return FPageHost; }

  // Internal.
  void TabsChanged();
  void TabClicked(TXqvRibbonTab* aTab);

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;

 private:
  void UpdateColors();
  void PlaceQuickAccess();
  void BuildKeyTips(int aLevel);
  void AddGroupKeyTips(const QList<TXqvRibbonGroupView*>& aGroups);
  void KeyTipKey(QKeyEvent* aEvent);
  void UpdateSearch(const QString& aText);
  void ActivateSearchHit(int aRow);
  void ShowSearchList(int aCurrentRow);
  QString SearchRowText(const TXqvRibbonSearchHit& aHit) const;
  void ToggleBackstage();

  // The window may free the manager before the ribbon.
  QPointer<TXqvBarManager> FManager;
  QList<TXqvRibbonTab*> FTabs;
  QList<TXqvRibbonContext*> FContexts;
  QPointer<TXqvRibbonTab> FActive;
  QVBoxLayout* FLayout;
  TXqvRibbonTabStrip* FStrip;
  QToolButton* FAppButton;
  QToolButton* FMinimizeButton;
  QToolButton* FHelpButton;
  QLineEdit* FSearchBox;
  QCompleter* FSearchCompleter;
  QStandardItemModel* FSearchModel;
  QList<TXqvRibbonSearchHit> FSearchHits;
  QPointer<QWidget> FSearchReturnFocus;
  std::function<QString(const TXqvBarItem*)> FUnavailableReason;
  QStackedWidget* FPageHost;
  QPointer<QFrame> FPagePopup;
  QList<TXqvToolbarView*> FTabAreaViews;
  QList<QPair<QPointer<TXqvBar>, quint64>> FTabAreaHandlers;
  QPointer<TXqvBar> FQat;
  TXqvToolbarView* FQatView = nullptr;
  TXqvQuickAccessPosition FQatPosition = TXqvQuickAccessPosition::qtpAboveRibbon;
  bool FQatVisible = true;
  bool FMinimized = false;
  QPointer<TXqvBackstageView> FBackstage;
  QString FAppKeyTip = QStringLiteral("F");
  QString FSearchKeyTip;
  int FKeyTipLevel = 0;
  // A collapsed group dropped down by its key tip: its items' tips show.
  QPointer<TXqvRibbonGroupView> FKeyTipGroup;
  TXqvKeyTips FKeyTips;
  TXqvAltTap FAlt;
  quint64 FExecutedHandler = 0;
  TXqvEvent<TXqvRibbonTab*> FOnTabChanged;
  TXqvEvent<TXqvRibbon*> FOnAppButton;
  TXqvEvent<TXqvRibbon*> FOnHelp;
};

// The strip of tabs under the context captions.
class TXqvRibbonTabStrip : public QWidget {
 public:
  explicit TXqvRibbonTabStrip(TXqvRibbon* aRibbon);
  QRect TabRect(const TXqvRibbonTab* aTab) const;
  TXqvRibbonTab* TabAt(const QPoint& aPos) const;
  int ContextBandHeight() const;
  void Relayout();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void leaveEvent(QEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  void contextMenuEvent(QContextMenuEvent* aEvent) override;

 private:
  TXqvRibbon* FRibbon;
  QPointer<TXqvRibbonTab> FHot;
};

// How far a ribbon group has stepped down for lack of room.
enum class TXqvGroupReduction {
  grFull,       // large items large, small ones with captions
  grSmall,      // large items small, with their captions
  grGlyphs,     // small items show their images only (tool tips stay)
  grCollapsed,  // one drop-down button with the group's caption
};

// A tab's page: its groups side by side. When they do not fit, groups step
// down one at a time in a fixed order: every group from the last to the
// first becomes small, then shows glyphs, then collapses; they grow back in
// the reverse order as the page widens. Each group takes exactly the width
// it needs (no group keeps an empty area); what is left stays after the
// last group.
class TXqvRibbonPage : public QWidget {
 public:
  TXqvRibbonPage(TXqvRibbonTab* aTab, QWidget* aParent);
  void RebuildGroups();
  TXqvRibbonTab* Tab() const { return FTab; }
  // Chooses every group's reduction for the page's width and places the
  // groups (also done on every resize and when a group's size changes).
  void Relayout();
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  void showEvent(QShowEvent* aEvent) override;
  bool event(QEvent* aEvent) override;

 private:
  TXqvRibbonTab* FTab;
  bool FLayingOut = false;
};

// One group: its toolbar's items (large ones in a row, small ones in
// columns of three), the caption and the caption button; or, collapsed, one
// button that drops the whole group down.
class TXqvRibbonGroupView : public QWidget, public IXqvItemLinksView {
 public:
  // aInPopup: the full group dropped down from its collapsed button.
  TXqvRibbonGroupView(TXqvBar* aBar, QWidget* aParent, bool aInPopup = false);
  ~TXqvRibbonGroupView() override;
  void RebuildFromLinks() override;
  TXqvBar* Bar() const { return FBar; }
  QToolButton* CaptionButton() const { return FCaptionButton; }
  QWidget* ItemView(const TXqvBarItem* aItem) const;
  QList<QWidget*> ItemViews() const;

  TXqvGroupReduction Reduction() const { return FReduction; }
  // aGalleryColumns: columns its in-ribbon galleries show beyond what the
  // reduction leaves them (room the page has over).
  void SetReduction(TXqvGroupReduction aReduction, int aGalleryColumns = 0);
  int GalleryColumns() const { return FGalleryColumns; }
  // The width the group takes at a reduction (measured once, until its
  // items change), with aGalleryColumns more gallery columns.
  int WidthAt(TXqvGroupReduction aReduction, int aGalleryColumns = 0);
  // The most gallery columns a reduction can give back within aRoom more
  // pixels (0 when it has none to give).
  int GalleryColumnsWithin(TXqvGroupReduction aReduction, int aRoom);
  // Forgets the measured widths (the items or their texts changed).
  void ForgetWidths();
  // The deepest reduction that makes sense: a group whose gallery never
  // collapses keeps showing it.
  TXqvGroupReduction MaxReduction() const;
  // The collapsed group's button (nullptr unless collapsed) and the group
  // it drops down (nullptr unless dropped down).
  QToolButton* CollapsedButton() const { return FCollapsedButton.data(); }
  void DropDown();
  TXqvRibbonGroupView* DroppedDownGroup() const { return FDropped; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void contextMenuEvent(QContextMenuEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;

 private:
  void SyncBar();
  // Builds the shown items for the group's reduction.
  void Build();
  // The items of a reduction put into aContent (the collapsed button when
  // that is what it gets).
  QToolButton* Fill(QWidget* aContent, TXqvGroupReduction aReduction, int aGalleryColumns);
  // The columns its in-ribbon galleries show at a reduction, and the most
  // columns any of them has.
  int GalleryLimit(TXqvGroupReduction aReduction, int aColumns) const;
  int GalleryColumnsHeld(TXqvGroupReduction aReduction) const;
  QToolButton* FillCollapsed(QWidget* aContent);
  int GroupWidth(int aContentWidth, bool isCaptionShown) const;
  QPointer<TXqvBar> FBar;
  QPointer<TXqvBarManager> FManager;
  bool FInPopup;
  QWidget* FContent;
  QLabel* FCaption;
  QToolButton* FCaptionButton;
  QPointer<QToolButton> FCollapsedButton;
  QPointer<TXqvRibbonGroupView> FDropped;
  TXqvGroupReduction FReduction = TXqvGroupReduction::grFull;
  int FGalleryColumns = 0;
  int FWidths[4] = {-1, -1, -1, -1};
  // Widths with gallery columns given back: (reduction, columns) -> width.
  QHash<quint32, int> FGalleryWidths;
  quint64 FBarChanged = 0;
  quint64 FExecuted = 0;
};

// A backstage sheet: a page that hosts a frame.
class TXqvBackstageSheet : public QWidget {
 public:
  TXqvBackstageSheet(TXqvBackstageView* aView, const QString& aName, const QString& aCaption,
                     const QString& aKeyTip);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& aCaption);
  QString KeyTip() const { return FKeyTip; }
  bool IsSheetVisible() const { return FSheetVisible; }
  void SetSheetVisible(bool aVisible);

 private:
  TXqvBackstageView* FView;
  QString FCaption;
  QString FKeyTip;
  bool FSheetVisible = true;
};

// The backstage view: a page over the window's client area with a column
// of items and sheets on the left and the active sheet beside it. Escape
// and the column's "back" button close it; an item run from the column
// closes it too.
class TXqvBackstageView : public QWidget {
 public:
  TXqvBackstageView(TXqvBarManager* aManager, const QString& aName, QWidget* aParent = nullptr);
  ~TXqvBackstageView() override;

  void AddItem(TXqvBarItem* aItem);
  QList<TXqvBarItem*> Items() const;
  TXqvBackstageSheet* AddSheet(const QString& aName, const QString& aCaption, const QString& aKeyTip = QString());
  int SheetCount() const { return int(FSheets.size()); }
  TXqvBackstageSheet* Sheet(int aIndex) const { return FSheets.value(aIndex); }
  TXqvBackstageSheet* ActiveSheet() const { return FActive; }
  void SetActiveSheet(TXqvBackstageSheet* aSheet);
  void SetBackText(const QString& aText);

  // Opens over the client area of aWindow (the parent's window when none).
  void Popup(QWidget* aWindow = nullptr);
  void CloseUp();
  bool IsShown() const { return isVisible(); }
  TXqvEvent<TXqvBackstageView*>& OnPopup() { return FOnPopup; }
  TXqvEvent<TXqvBackstageView*>& OnCloseUp() { return FOnCloseUp; }

  // Key tips of the column's items and sheets (Alt or F10 while shown, or
  // after the application button's tip); Escape takes them away.
  void ShowKeyTips();
  void HideKeyTips();
  QStringList ShownKeyTips() const;

  QWidget* Column() const { return FColumn; }
  QToolButton* BackButton() const { return FBack; }
  // The column's button of a sheet or an item.
  QWidget* EntryView(const QObject* aEntry) const;

  // Internal.
  void RebuildColumn();

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  struct TEntry {
    QPointer<TXqvBarItem> Item;
    QPointer<TXqvBackstageSheet> Sheet;
  };
  TXqvKeyTips FKeyTips;
  TXqvAltTap FAlt;
  QPointer<TXqvBarManager> FManager;
  QList<TEntry> FEntries;
  QList<TXqvBackstageSheet*> FSheets;
  QPointer<TXqvBackstageSheet> FActive;
  QWidget* FColumn;
  QToolButton* FBack;
  QWidget* FEntriesBox;
  QStackedWidget* FStack;
  QPointer<QWidget> FWindow;
  quint64 FExecutedHandler = 0;
  TXqvEvent<TXqvBackstageView*> FOnPopup;
  TXqvEvent<TXqvBackstageView*> FOnCloseUp;
};

// The status bar of a ribbon window: panels of toolbars made of the same
// bar items; the user cannot close, customise or reset them.
class TXqvRibbonStatusBar : public QStatusBar {
 public:
  explicit TXqvRibbonStatusBar(TXqvBarManager* aManager, QWidget* aParent = nullptr);
  TXqvToolbarView* AddToolbarPanel(TXqvBar* aBar, int aMinWidth = 0);
  int PanelCount() const { return int(FPanels.size()); }
  TXqvToolbarView* Panel(int aIndex) const { return FPanels.value(aIndex); }

 protected:
  void contextMenuEvent(QContextMenuEvent* aEvent) override;

 private:
  QPointer<TXqvBarManager> FManager;
  QList<TXqvToolbarView*> FPanels;
};
