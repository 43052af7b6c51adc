#pragma once
// The bar layer under every ribbon window: one bar manager owns every bar
// item by component name (the names stored arrangements use), the toolbars
// (ribbon groups, the quick-access toolbar, status bar panels, the
// backstage column), the popup menus and the screen tips. An item carries
// its state in a QAction (its own, or an action of the action module bound
// to it), so every view showing it - a ribbon button, a quick-access button,
// a menu entry, a backstage button - follows the action's caption, enabled,
// visible and checked states. Containers hold links to items; a change of
// links rebuilds their views at once, or at the end of the manager's update
// when one is running, so a menu rebuilt item by item is shown only whole.
#include <QAction>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.EventProc.h"

class QActionGroup;
class QToolButton;
class TXqvBarManager;
class TXqvItemLinks;
class TXqvPopupMenu;

// A view of one item (a button, a menu entry, ...), refreshed whenever the
// item or its action changes.
class IXqvBarItemView {
 public:
  virtual ~IXqvBarItemView() = default;
  virtual void SyncFromItem() = 0;
};

// A view of a container's links (a group, a menu, the quick-access toolbar),
// rebuilt when the links change.
class IXqvItemLinksView {
 public:
  virtual ~IXqvItemLinksView() = default;
  virtual void RebuildFromLinks() = 0;
};

enum class TXqvBarItemKind { Button, SubItem, Static, Separator, Edit, Combo, FontNameCombo, ControlContainer, Gallery };

// How an item paints in a toolbar: caption and glyph, or the glyph alone.
enum class TXqvPaintStyle { psCaptionGlyph, psGlyph };

class TXqvScreenTip : public QObject {
 public:
  TXqvScreenTip(QObject* aParent, const QString& aName, const QString& aHeader, const QString& aDescription);
  QString Header() const { return FHeader; }
  void SetHeader(const QString& aHeader) { FHeader = aHeader; }
  QString Description() const { return FDescription; }
  void SetDescription(const QString& aDescription) { FDescription = aDescription; }

 private:
  QString FHeader;
  QString FDescription;
};

class TXqvBarItem : public QObject {
 public:
  TXqvBarItem(TXqvBarManager* aManager, const QString& aName, TXqvBarItemKind aKind);
  ~TXqvBarItem() override;

  TXqvBarManager* Manager() const { return FManager; }
  QString Name() const { return objectName(); }
  TXqvBarItemKind Kind() const { return FKind; }

  // The action that carries caption, hint, enabled, visible and checked:
  // the bound one, else the item's own. Binding nullptr returns to the own.
  QAction* Action() const;
  void SetAction(QAction* aAction);
  bool HasBoundAction() const { return !FBound.isNull(); }

  QString Caption() const;
  void SetCaption(const QString& aCaption);
  // The caption without accelerator marks and trailing dots.
  QString PlainCaption() const;
  QString Hint() const;
  void SetHint(const QString& aHint);
  // A second line some views show (gallery entries, statuses).
  QString Description() const { return FDescription; }
  void SetDescription(const QString& aDescription);
  // The item's own image index, else the action's "ImageIndex" property.
  int ImageIndex() const;
  void SetImageIndex(int aIndex);
  // A picture of the item's own (a colour swatch), drawn in place of the
  // image index when set.
  QImage Glyph() const { return FGlyph; }
  void SetGlyph(const QImage& aGlyph);
  bool IsEnabled() const;
  void SetEnabled(bool aEnabled);
  // Shown when the item itself and its action are visible.
  bool IsVisible() const;
  void SetVisible(bool aVisible);
  bool IsChecked() const;
  void SetChecked(bool aChecked);
  QString KeyTip() const { return FKeyTip; }
  void SetKeyTip(const QString& aKeyTip);
  TXqvScreenTip* ScreenTip() const { return FScreenTip; }
  void SetScreenTip(TXqvScreenTip* aTip);
  QVariant Tag() const { return FTag; }
  void SetTag(const QVariant& aTag) { FTag = aTag; }
  // Large (32 px, caption under the glyph) or small (16 px) in ribbon groups.
  bool IsLarge() const { return FLarge; }
  void SetLarge(bool aLarge);
  TXqvPaintStyle PaintStyle() const { return FPaintStyle; }
  void SetPaintStyle(TXqvPaintStyle aStyle);
  // A menu entry that leaves its menu open when clicked.
  bool KeepsMenuOpen() const { return FKeepMenuOpen; }
  void SetKeepsMenuOpen(bool aKeep) { FKeepMenuOpen = aKeep; }
  // Width of the editor part of edits and combos (0: the view's default).
  int Width() const { return FWidth; }
  void SetWidth(int aWidth);
  // Whether a click runs a command (buttons) rather than opening a list of
  // further items; the search lists only these.
  virtual bool IsRunnable() const { return false; }
  // What a click does: runs the action (buttons), opens nothing here.
  virtual void Click();
  // Raised by Click after the action ran.
  TXqvEvent<TXqvBarItem*>& OnClick() { return FOnClick; }

  // Every view of the item is refreshed.
  void Changed();
  void AddView(QObject* aView);
  void RemoveView(QObject* aView);

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  void Watch(QAction* aAction);
  TXqvBarManager* FManager;
  TXqvBarItemKind FKind;
  QAction* FOwn;
  QPointer<QAction> FBound;
  QMetaObject::Connection FBoundChanged;
  QString FHint;
  QString FDescription;
  QString FKeyTip;
  QPointer<TXqvScreenTip> FScreenTip;
  QVariant FTag;
  QImage FGlyph;
  int FImageIndex = -1;
  int FWidth = 0;
  bool FVisible = true;
  bool FLarge = false;
  bool FKeepMenuOpen = false;
  TXqvPaintStyle FPaintStyle = TXqvPaintStyle::psCaptionGlyph;
  TXqvEvent<TXqvBarItem*> FOnClick;
  QList<QPointer<QObject>> FViews;
};

// One place an item is shown.
struct TXqvItemLink {
  QPointer<TXqvBarItem> Item;
  bool BeginGroup = false;
  bool Visible = true;
};

// A link as stored arrangements keep it.
struct TXqvItemLinkInfo {
  QString ItemName;
  bool Visible = true;
  bool operator==(const TXqvItemLinkInfo& o) const { return ItemName == o.ItemName && Visible == o.Visible; }
};

// An ordered list of links (a toolbar, a menu, a submenu).
class TXqvItemLinks {
 public:
  explicit TXqvItemLinks(TXqvBarManager* aManager);
  virtual ~TXqvItemLinks();
  TXqvItemLinks(const TXqvItemLinks&) = delete;
  TXqvItemLinks& operator=(const TXqvItemLinks&) = delete;

  TXqvBarManager* LinksManager() const { return FLinksManager; }
  // The name the container goes by (its component name).
  virtual QString LinksName() const = 0;

  int AddLink(TXqvBarItem* aItem, bool aBeginGroup = false);
  void InsertLink(int aIndex, TXqvBarItem* aItem, bool aBeginGroup = false);
  void RemoveLink(int aIndex);
  void RemoveItemLinks(const TXqvBarItem* aItem);
  void ClearLinks();
  void MoveLink(int aFrom, int aTo);
  int LinkCount() const { return int(FLinks.size()); }
  const TXqvItemLink& Link(int aIndex) const { return FLinks.at(aIndex); }
  void SetLinkBeginGroup(int aIndex, bool aBeginGroup);
  void SetLinkVisible(int aIndex, bool aVisible);
  int IndexOfItem(const TXqvBarItem* aItem) const;
  // The items of the links, in order (links of deleted items left out).
  QList<TXqvBarItem*> LinkedItems() const;
  // The arrangement by item name; setting it looks the names up in the
  // manager and skips those that no longer exist.
  QList<TXqvItemLinkInfo> GetLinks() const;
  void SetLinks(const QList<TXqvItemLinkInfo>& aLinks);

  void AddLinksView(QObject* aView);
  void RemoveLinksView(QObject* aView);
  // Rebuilds every view now (the manager calls it; outside updates it runs
  // on every change).
  void RebuildViews();
  TXqvEvent<>& OnLinksChanged() { return FOnLinksChanged; }

 protected:
  void LinksChanged();

 private:
  TXqvBarManager* FLinksManager;
  QList<TXqvItemLink> FLinks;
  QList<QPointer<QObject>> FLinksViews;
  TXqvEvent<> FOnLinksChanged;
};

// A toolbar: a ribbon group's items, the quick-access toolbar, a status bar
// panel or the backstage column. A ribbon group shows its caption and,
// when set, a caption button (dialog launcher).
class TXqvBar : public QObject, public TXqvItemLinks {
 public:
  TXqvBar(TXqvBarManager* aManager, const QString& aName, const QString& aCaption);
  QString LinksName() const override { return objectName(); }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& aCaption);
  bool IsVisible() const { return FVisible; }
  void SetVisible(bool aVisible);

  bool HasCaptionButton() const { return FCaptionButton; }
  void SetCaptionButton(const QString& aHint, const QString& aKeyTip, TXqvScreenTip* aTip = nullptr);
  QString CaptionButtonHint() const { return FCaptionButtonHint; }
  QString CaptionButtonKeyTip() const { return FCaptionButtonKeyTip; }
  TXqvScreenTip* CaptionButtonScreenTip() const { return FCaptionButtonTip; }
  void ClickCaptionButton();
  TXqvEvent<TXqvBar*>& OnCaptionButtonClick() { return FOnCaptionButtonClick; }
  // Raised when caption, visibility or caption button change.
  TXqvEvent<>& OnChange() { return FOnChange; }

 private:
  QString FCaption;
  bool FVisible = true;
  bool FCaptionButton = false;
  QString FCaptionButtonHint;
  QString FCaptionButtonKeyTip;
  QPointer<TXqvScreenTip> FCaptionButtonTip;
  TXqvEvent<TXqvBar*> FOnCaptionButtonClick;
  TXqvEvent<> FOnChange;
};

// A popup menu of bar items: a button's drop-down, a context menu.
class TXqvPopupMenu : public QObject, public TXqvItemLinks {
 public:
  TXqvPopupMenu(TXqvBarManager* aManager, const QString& aName);
  QString LinksName() const override { return objectName(); }
  // Raised before the menu shows (handlers may rebuild it) and after it
  // closed.
  TXqvEvent<TXqvPopupMenu*>& OnPopup() { return FOnPopup; }
  TXqvEvent<TXqvPopupMenu*>& OnCloseUp() { return FOnCloseUp; }
  // Shows the menu at a screen position (returns at once); the menu shown.
  QMenu* Popup(const QPoint& aGlobalPos);
  // The menu becomes the context menu of aWidget.
  void UseAsContextMenuOf(QWidget* aWidget);
  // A menu that follows the links (the caller owns it).
  QMenu* CreateMenu(QWidget* aParent);

 private:
  QPointer<QMenu> FShown;
  TXqvEvent<TXqvPopupMenu*> FOnPopup;
  TXqvEvent<TXqvPopupMenu*> FOnCloseUp;
};

// Buttons: plain, check (a checkable action; a group index makes radio
// buttons of the same index, exclusive unless all may be up), or with a
// drop-down menu, either split (the main part runs the action, the arrow
// opens the menu) or a pure drop-down.
class TXqvBarButton : public TXqvBarItem {
 public:
  TXqvBarButton(TXqvBarManager* aManager, const QString& aName);
  bool IsRunnable() const override { return true; }
  void SetCheckable(bool aCheckable);
  bool IsCheckable() const;
  void SetGroupIndex(int aGroupIndex, bool doAllowAllUp = false);
  int GroupIndex() const { return FGroupIndex; }
  TXqvPopupMenu* DropDownMenu() const { return FDropDown; }
  void SetDropDownMenu(TXqvPopupMenu* aMenu, bool isSplit = true);
  bool IsSplit() const { return FSplit; }
  void Click() override;

 private:
  QPointer<TXqvPopupMenu> FDropDown;
  bool FSplit = true;
  int FGroupIndex = 0;
};

// A submenu: a list of further items that opens on a click.
class TXqvBarSubItem : public TXqvBarItem, public TXqvItemLinks {
 public:
  TXqvBarSubItem(TXqvBarManager* aManager, const QString& aName);
  QString LinksName() const override { return objectName(); }
  TXqvEvent<TXqvBarSubItem*>& OnPopup() { return FOnPopup; }

 private:
  TXqvEvent<TXqvBarSubItem*> FOnPopup;
};

class TXqvBarStatic : public TXqvBarItem {
 public:
  TXqvBarStatic(TXqvBarManager* aManager, const QString& aName);
};

// A separator; in menus its caption heads the entries after it.
class TXqvBarSeparator : public TXqvBarItem {
 public:
  TXqvBarSeparator(TXqvBarManager* aManager, const QString& aName);
};

// A caption and a line edit. OnTextChanged is raised when the user ends an
// edit (Return or leaving the field) with another text; setting the text
// raises nothing.
class TXqvBarEdit : public TXqvBarItem {
 public:
  TXqvBarEdit(TXqvBarManager* aManager, const QString& aName, TXqvBarItemKind aKind = TXqvBarItemKind::Edit);
  QString Text() const { return FText; }
  void SetText(const QString& aText);
  // What the user ended an edit with (views call it).
  void UserSetText(const QString& aText);
  TXqvEvent<TXqvBarEdit*>& OnTextChanged() { return FOnTextChanged; }

 private:
  QString FText;
  TXqvEvent<TXqvBarEdit*> FOnTextChanged;
};

// A caption and a combo box: its list, editable or not.
class TXqvBarCombo : public TXqvBarEdit {
 public:
  TXqvBarCombo(TXqvBarManager* aManager, const QString& aName, TXqvBarItemKind aKind = TXqvBarItemKind::Combo);
  QStringList Items() const { return FItems; }
  void SetItems(const QStringList& aItems);
  bool IsEditable() const { return FEditable; }
  void SetEditable(bool aEditable);

 private:
  QStringList FItems;
  bool FEditable = true;
};

// The font-name combo: every font family, the most recently used names on
// top (most recent first). Choosing a name puts it on top of that list.
class TXqvBarFontNameCombo : public TXqvBarCombo {
 public:
  TXqvBarFontNameCombo(TXqvBarManager* aManager, const QString& aName);
  QStringList GetMRUFontNames() const { return FMRU; }
  // Replaces the list (first entry on top); duplicates and names beyond the
  // maximum are dropped.
  void SetMRUFontNames(const QStringList& aNames);
  int MaxMRUCount() const { return FMaxMRU; }
  void SetMaxMRUCount(int aCount);
  // Every family of the font database, sorted.
  static QStringList FontFamilies();

 private:
  QStringList FMRU;
  int FMaxMRU = 10;
};

// Any widget in a toolbar. The item owns the widget; one view shows it.
class TXqvBarControlContainer : public TXqvBarItem {
 public:
  TXqvBarControlContainer(TXqvBarManager* aManager, const QString& aName, QWidget* aControl);
  ~TXqvBarControlContainer() override;
  QWidget* Control() const { return FControl; }

 private:
  QPointer<QWidget> FControl;
};

class TXqvBarManager : public QObject {
 public:
  explicit TXqvBarManager(QObject* aParent = nullptr, const QString& aName = QString());
  ~TXqvBarManager() override;

  // Items; a non-empty name must be free (EArgumentException), an empty one
  // makes an item nobody looks up (generated entries).
  TXqvBarButton* AddButton(const QString& aName, QAction* aAction = nullptr);
  TXqvBarSubItem* AddSubItem(const QString& aName, const QString& aCaption = QString());
  TXqvBarStatic* AddStatic(const QString& aName, const QString& aCaption);
  TXqvBarSeparator* AddSeparator(const QString& aName, const QString& aCaption = QString());
  TXqvBarEdit* AddEdit(const QString& aName, const QString& aCaption);
  TXqvBarCombo* AddCombo(const QString& aName, const QString& aCaption);
  TXqvBarFontNameCombo* AddFontNameCombo(const QString& aName, const QString& aCaption = QString());
  TXqvBarControlContainer* AddControlContainer(const QString& aName, QWidget* aControl);
  // Takes ownership of an item made elsewhere (galleries).
  template <class T>
  T* Adopt(T* aItem) {
    Register(aItem);
    return aItem;
  }
  TXqvBarItem* Item(const QString& aName) const;
  QList<TXqvBarItem*> Items() const;
  // Removes and frees the item and every link to it.
  void RemoveItem(TXqvBarItem* aItem);

  TXqvBar* AddBar(const QString& aName, const QString& aCaption = QString());
  TXqvBar* Bar(const QString& aName) const;
  QList<TXqvBar*> Bars() const;
  TXqvPopupMenu* AddPopupMenu(const QString& aName);
  TXqvPopupMenu* PopupMenu(const QString& aName) const;
  TXqvScreenTip* AddScreenTip(const QString& aName, const QString& aHeader, const QString& aDescription);
  TXqvScreenTip* ScreenTip(const QString& aName) const;

  // While an update runs, changed containers rebuild only at its end.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdate > 0; }

  TXqvImageList* SmallImages() const;
  TXqvImageList* LargeImages() const;
  void SetImages(TXqvImageList* aSmall, TXqvImageList* aLarge);

  // Raised after any item ran (ribbons close popped-up pages).
  TXqvEvent<TXqvBarItem*>& OnItemExecuted() { return FOnItemExecuted; }

  // Internal, for items and containers.
  void ScheduleRebuild(TXqvItemLinks* aLinks);
  void AddContainer(TXqvItemLinks* aLinks);
  void RemoveContainer(TXqvItemLinks* aLinks);
  QList<TXqvItemLinks*> Containers() const { return FContainers; }
  void ItemDestroyed(TXqvBarItem* aItem);
  QActionGroup* ActionGroup(int aGroupIndex);
  bool IsDestroying() const { return FDestroying; }

 private:
  void Register(TXqvBarItem* aItem);
  void CheckName(const QString& aName) const;
  QList<TXqvBarItem*> FItems;
  QList<TXqvItemLinks*> FContainers;
  QList<TXqvItemLinks*> FPending;
  QList<QPointer<TXqvImageList>> FImages;
  QMap<int, QActionGroup*> FActionGroups;
  int FUpdate = 0;
  bool FDestroying = false;
  quint64 FImagesHandlers[2] = {0, 0};
  TXqvEvent<TXqvBarItem*> FOnItemExecuted;
};

// The screen tip of an item as rich text: its hint (or caption) as header,
// the tip's description below.
QString XqvScreenTipHtml(const TXqvBarItem* aItem);
QString XqvScreenTipHtml(const QString& aHeader, const QString& aDescription);
// Text without "&" marks and trailing "...", for comparisons and lists.
QString XqvPlainCaption(const QString& aCaption);
// Sets the image index a bound action brings to its items.
void XqvSetActionImageIndex(QAction* aAction, int aIndex);
int XqvActionImageIndex(const QAction* aAction);
