#pragma once
// The widgets that show bar items: buttons in their sizes, edits, combos,
// static texts, control containers, gallery grids and menus. Each follows
// its item (and the item's action) as long as both live; a view whose item
// is gone shows nothing and does nothing.
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <QWidgetAction>

#include <functional>

#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Gallery.h"

class TXqvRibbon;

// Where a view sits: it decides size, caption and glyph. SmallGlyph is a
// small item of a ribbon group short of room: its image without the caption
// (an item without an image keeps its caption).
enum class TXqvItemViewStyle { Large, Small, QuickAccess, StatusBar, Backstage, SmallGlyph };

// A large button's caption: short ones on one line, longer ones on two,
// broken at the blank that makes the wider line narrowest (never inside a
// word).
QString XqvTwoLineCaption(const QString& aCaption, const QFontMetrics& aMetrics);

// The view of one item in a toolbar-like place; nullptr for items that
// have no such view (separators).
QWidget* XqvCreateItemView(TXqvBarItem* aItem, TXqvItemViewStyle aStyle, QWidget* aParent);
// The item a view widget shows (nullptr for other widgets).
TXqvBarItem* XqvItemOfView(const QWidget* aView);
// A view taken out of its place: hidden, marked and freed later (it may be
// running the click that rebuilt its place).
void XqvRetireWidget(QWidget* aWidget);
bool XqvIsRetired(const QWidget* aWidget);
// The live descendants of a class of ours (which has no meta-object of its
// own, so findChildren<T> cannot tell it from its Qt base).
template <class T>
QList<T*> XqvFindViews(const QObject* aRoot) {
  QList<T*> found;
  if (!aRoot) return found;
  for (QObject* o : aRoot->findChildren<QObject*>()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && XqvIsRetired(w)) continue;
    if (T* t = dynamic_cast<T*>(o)) found.append(t);
  }
  return found;
}
// A key tip label over the window of aAnchor, centred on the bottom edge of
// aRect (in aAnchor's coordinates), kept inside the window.
QLabel* XqvShowKeyTipLabel(const QString& aTip, QWidget* aAnchor, const QRect& aRect);
// Key tips on show: typing narrows them, the tip typed whole runs.
class TXqvKeyTips {
 public:
  TXqvKeyTips() = default;
  TXqvKeyTips(const TXqvKeyTips&) = delete;
  TXqvKeyTips& operator=(const TXqvKeyTips&) = delete;
  ~TXqvKeyTips() { Clear(); }
  // Shows a tip (nothing for an empty one or no anchor).
  void Add(const QString& aTip, QWidget* aAnchor, const QRect& aRect, std::function<void()> aRun);
  void Clear();
  bool IsEmpty() const { return FTips.isEmpty(); }
  // The tips shown now, in order.
  QStringList Shown() const;
  // A key while the tips show: a letter or digit that continues some tip
  // narrows them (others are ignored), Backspace takes one back; the tip
  // typed whole runs (and may clear the set).
  void Type(const QKeyEvent* aKey);

 private:
  struct TTip {
    QString Tip;
    QPointer<QLabel> Label;
    std::function<void()> Run;
  };
  QList<TTip> FTips;
  QString FTyped;
};

// Alt pressed and released with no other key between: the switch of key
// tips.
class TXqvAltTap {
 public:
  void Press(const QKeyEvent* aKey) {
    FPending = aKey->key() == Qt::Key_Alt && !aKey->isAutoRepeat() && (aKey->modifiers() & ~Qt::AltModifier) == 0;
  }
  bool Release(const QKeyEvent* aKey) {
    const bool tap = FPending && aKey->key() == Qt::Key_Alt;
    if (aKey->key() == Qt::Key_Alt) FPending = false;
    return tap;
  }
  void Reset() { FPending = false; }

 private:
  bool FPending = false;
};

// The ribbon a widget belongs to (walking up its parents and popups).
TXqvRibbon* XqvRibbonOf(const QWidget* aWidget);

// Base of the views: registration with the item, screen tips, the ribbon's
// context menu.
class TXqvItemViewBase : public IXqvBarItemView {
 public:
  TXqvItemViewBase(TXqvBarItem* aItem, QWidget* aSelf, TXqvItemViewStyle aStyle);
  ~TXqvItemViewBase() override;
  TXqvBarItem* Item() const { return FItem; }
  TXqvItemViewStyle Style() const { return FStyle; }
  QWidget* Self() const { return FSelf; }
  // Stops following the item (a view taken out of its place).
  void Detach();

 protected:
  // Shown as the item is (a view without a parent is only ever hidden).
  void SyncVisible();

 public:

 protected:
  // Screen tips and the ribbon's context menu; true when handled.
  bool HandleViewEvent(QEvent* aEvent);
  QPointer<TXqvBarItem> FItem;
  QWidget* FSelf;
  TXqvItemViewStyle FStyle;
};

class TXqvButtonView : public QToolButton, public TXqvItemViewBase {
 public:
  TXqvButtonView(TXqvBarItem* aItem, TXqvItemViewStyle aStyle, QWidget* aParent);
  void SyncFromItem() override;
  // Opens the drop-down, with its entries' key tips when asked; false
  // without one.
  bool OpenMenu(bool withKeyTips = false);

 protected:
  bool event(QEvent* aEvent) override;

 private:
  QMenu* FMenu = nullptr;
};

class TXqvEditView : public QWidget, public TXqvItemViewBase {
 public:
  TXqvEditView(TXqvBarEdit* aItem, TXqvItemViewStyle aStyle, QWidget* aParent);
  void SyncFromItem() override;
  QWidget* Editor() const;
  void FocusEditor();

 protected:
  bool event(QEvent* aEvent) override;

 private:
  void Commit();
  void FillCombo();
  QLabel* FLabel = nullptr;
  QLineEdit* FEdit = nullptr;
  QComboBox* FCombo = nullptr;
  QStringList FShownItems;
  QStringList FShownMRU;
  bool FSyncing = false;
};

class TXqvStaticView : public QLabel, public TXqvItemViewBase {
 public:
  TXqvStaticView(TXqvBarItem* aItem, TXqvItemViewStyle aStyle, QWidget* aParent);
  void SyncFromItem() override;

 protected:
  bool event(QEvent* aEvent) override;
};

class TXqvContainerView : public QWidget, public TXqvItemViewBase {
 public:
  TXqvContainerView(TXqvBarControlContainer* aItem, TXqvItemViewStyle aStyle, QWidget* aParent);
  ~TXqvContainerView() override;
  void SyncFromItem() override;

 private:
  QPointer<QWidget> FControl;
};

// A gallery grid: every entry (aMaxRows 0) or the first rows.
class TXqvGalleryView : public QWidget, public TXqvItemViewBase {
 public:
  TXqvGalleryView(TXqvGalleryItem* aGallery, int aColumns, int aMaxRows, QWidget* aParent);
  void SyncFromItem() override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  int Columns() const { return FColumns; }
  void SetColumns(int aColumns);
  // The cell of an entry in this view (empty when not shown).
  QRect ItemRect(const TXqvGalleryGroupItem* aItem) const;
  TXqvGalleryGroupItem* ItemAt(const QPoint& aPos) const;
  QSize CellSize() const;
  // Raised after a click on an entry (menus and drop-downs close).
  TXqvEvent<>& OnClicked() { return FOnClicked; }
  // Fitted to its width (a page's list of entries with the text right of
  // the picture): as many of its columns as the width holds, sharing the
  // width out, captions and descriptions wrapped at blanks (a word too long
  // for its line, a path, is shortened in the middle); the height follows.
  void SetFitToWidth(bool aFit);
  bool hasHeightForWidth() const override { return FFitWidth; }
  int heightForWidth(int aWidth) const override;
  // The lines an entry's caption and description are drawn in (fitted
  // views; empty otherwise).
  QStringList DrawnLines(const TXqvGalleryGroupItem* aItem) const;

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  // In a menu or a drop-down: the arrow keys move the entry under the
  // pointer's mark, Enter (or Space) clicks it; an arrow that leaves the
  // grid goes on to the menu.
  void keyPressEvent(QKeyEvent* aEvent) override;
  void focusInEvent(QFocusEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void leaveEvent(QEvent* aEvent) override;
  bool event(QEvent* aEvent) override;

 private:
  struct TCell {
    QPointer<TXqvGalleryGroupItem> Item;
    QRect Rect;
    QStringList Caption, Description;  // fitted views: the wrapped lines
  };
  struct THeader {
    QString Caption;
    QRect Rect;
  };
  void Layout() const;
  // Lays the entries out fitted to aWidth; the height they take.
  int LayoutFitted(int aWidth, QList<TCell>* aCells) const;
  int FColumns;
  int FMaxRows;
  bool FFitWidth = false;
  mutable bool FLaidOut = false;
  mutable QList<TCell> FCells;
  mutable QList<THeader> FHeaders;
  mutable QSize FSize;
  TXqvEvent<> FOnClicked;
};

// A gallery in a ribbon group: the first rows, and a button that drops the
// whole gallery down.
class TXqvInRibbonGalleryView : public QWidget, public TXqvItemViewBase {
 public:
  TXqvInRibbonGalleryView(TXqvGalleryItem* aGallery, QWidget* aParent);
  void SyncFromItem() override;
  TXqvGalleryView* Grid() const { return FGrid; }
  QToolButton* DropDownButton() const { return FMore; }
  // At most this many columns (a ribbon group short of room); 0: the
  // gallery's own count.
  void SetColumnLimit(int aLimit);

 private:
  TXqvGalleryView* FGrid;
  QToolButton* FMore;
  int FColumnLimit = 0;
};

// A menu that follows a container's links. Entries are proxies of the
// items: they follow caption, image, enabled, visible and checked, and run
// the item when chosen.
class TXqvMenuView : public QMenu, public IXqvItemLinksView {
 public:
  TXqvMenuView(TXqvItemLinks* aLinks, QWidget* aParent);
  ~TXqvMenuView() override;
  void RebuildFromLinks() override;
  TXqvItemLinks* Links() const { return FLinks; }
  // Key tips of the entries: shown once the menu is open when a key tip
  // opened it; an entry's tip runs it, a submenu's opens it with its tips.
  void SetKeyTipsOnShow(bool aShow) { FKeyTipsOnShow = aShow; }
  void ShowKeyTips();
  QStringList ShownKeyTips() const { return FKeyTips.Shown(); }

 protected:
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void keyPressEvent(QKeyEvent* aEvent) override;
  void showEvent(QShowEvent* aEvent) override;
  void hideEvent(QHideEvent* aEvent) override;
  bool event(QEvent* aEvent) override;

 private:
  TXqvItemLinks* FLinks;
  QPointer<QObject> FLinksObject;
  bool FDirty = true;
  bool FKeyTipsOnShow = false;
  TXqvKeyTips FKeyTips;
};

// A menu entry standing for an item.
class TXqvMenuAction : public QAction, public IXqvBarItemView {
 public:
  TXqvMenuAction(TXqvBarItem* aItem, QObject* aParent);
  ~TXqvMenuAction() override;
  void SyncFromItem() override;
  TXqvBarItem* Item() const { return FItem; }

 private:
  QPointer<TXqvBarItem> FItem;
};

// The drop-down window of a gallery: the grid, the gallery's buttons below
// it and, when the gallery allows, a size grip.
class TXqvGalleryDropDown : public QFrame, public IXqvItemLinksView {
 public:
  TXqvGalleryDropDown(TXqvGalleryItem* aGallery, QWidget* aParent);
  ~TXqvGalleryDropDown() override;
  void RebuildFromLinks() override;
  TXqvGalleryView* Grid() const { return FGrid; }

 protected:
  void showEvent(QShowEvent* aEvent) override;
  void hideEvent(QHideEvent* aEvent) override;

 private:
  QPointer<TXqvGalleryItem> FGallery;
  TXqvGalleryView* FGrid;
  QWidget* FButtons;
};

// The icon of an item's image from the manager's small or large list (empty
// without one).
QIcon XqvItemIcon(const TXqvBarItem* aItem, bool isLarge);

// A row of a toolbar's items (the quick-access toolbar, a status bar
// panel), with a line between the visual groups.
class TXqvToolbarView : public QWidget, public IXqvItemLinksView {
 public:
  TXqvToolbarView(TXqvBar* aBar, TXqvItemViewStyle aStyle, QWidget* aParent);
  ~TXqvToolbarView() override;
  void RebuildFromLinks() override;
  TXqvBar* Bar() const { return FBar; }
  // The view showing an item (nullptr when not shown).
  QWidget* ItemView(const TXqvBarItem* aItem) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* aEvent) override;

 private:
  QPointer<TXqvBar> FBar;
  TXqvItemViewStyle FStyle;
  quint64 FBarChanged = 0;
};
