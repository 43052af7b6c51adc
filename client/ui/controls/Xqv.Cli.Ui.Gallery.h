#pragma once
// Galleries: groups of pictured entries shown as a grid, in a ribbon group
// (a few columns with a drop-down of all, or collapsed to a button that
// drops down), in a menu (expanded), or as the content of a drop-down popup
// menu. Entries carry caption, description, picture (an image of the
// gallery's list or a glyph of their own), tag and enabled state; the
// gallery selects none, one or many of them and reports clicks and the
// entry under the pointer as it moves, so a grid of cells can select while
// the pointer passes over it.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>

#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.ImageList.h"

class TXqvGalleryGroup;
class TXqvGalleryItem;

enum class TXqvGalleryTextPosition { itpNone, itpRight, itpBottom };
enum class TXqvGallerySelectionMode { smNone, smSingle, smMultiple };

class TXqvGalleryGroupItem : public QObject {
 public:
  explicit TXqvGalleryGroupItem(TXqvGalleryGroup* aGroup);
  TXqvGalleryGroup* Group() const { return FGroup; }
  TXqvGalleryItem* Gallery() const;
  int Index() const;

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& aCaption);
  QString Description() const { return FDescription; }
  void SetDescription(const QString& aDescription);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int aIndex);
  // A picture of the entry's own, drawn in place of the image index.
  QImage Glyph() const { return FGlyph; }
  void SetGlyph(const QImage& aGlyph);
  QVariant Tag() const { return FTag; }
  void SetTag(const QVariant& aTag) { FTag = aTag; }
  bool IsEnabled() const { return FEnabled; }
  void SetEnabled(bool aEnabled);
  // Setting the selection raises no click; in single selection it clears
  // the other entries.
  bool IsSelected() const { return FSelected; }
  void SetSelected(bool aSelected);

 private:
  friend class TXqvGalleryItem;
  friend class TXqvGalleryGroup;
  TXqvGalleryGroup* FGroup;
  QString FCaption;
  QString FDescription;
  int FImageIndex = -1;
  QImage FGlyph;
  QVariant FTag;
  bool FEnabled = true;
  bool FSelected = false;
};

class TXqvGalleryGroup : public QObject {
 public:
  TXqvGalleryGroup(TXqvGalleryItem* aGallery, const QString& aCaption);
  TXqvGalleryItem* Gallery() const { return FGallery; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& aCaption);
  bool IsCaptionVisible() const { return FShowCaption; }
  void SetCaptionVisible(bool aVisible);
  bool IsVisible() const { return FVisible; }
  void SetVisible(bool aVisible);
  // Extra vertical space between the rows (negative: rows overlap).
  int RowSpacing() const { return FRowSpacing; }
  void SetRowSpacing(int aSpacing);

  TXqvGalleryGroupItem* AddItem(const QString& aCaption = QString());
  int Count() const { return int(FItems.size()); }
  TXqvGalleryGroupItem* Item(int aIndex) const { return FItems.value(aIndex); }
  int IndexOf(const TXqvGalleryGroupItem* aItem) const;
  void RemoveItem(TXqvGalleryGroupItem* aItem);
  void Clear();

 private:
  TXqvGalleryItem* FGallery;
  QString FCaption;
  bool FShowCaption = true;
  bool FVisible = true;
  int FRowSpacing = 0;
  QList<TXqvGalleryGroupItem*> FItems;
};

class TXqvGalleryItem : public TXqvBarItem {
 public:
  TXqvGalleryItem(TXqvBarManager* aManager, const QString& aName);
  ~TXqvGalleryItem() override;

  TXqvGalleryGroup* AddGroup(const QString& aCaption = QString());
  int GroupCount() const { return int(FGroups.size()); }
  TXqvGalleryGroup* Group(int aIndex) const { return FGroups.value(aIndex); }
  void ClearGroups();
  // Every entry of every group, in order.
  QList<TXqvGalleryGroupItem*> AllItems() const;
  QList<TXqvGalleryGroupItem*> SelectedItems() const;
  void ClearSelection();

  // Columns of the drop-down and of the view in menus.
  int ColumnCount() const { return FColumnCount; }
  void SetColumnCount(int aCount);
  // Columns shown in a ribbon group; ignored when collapsed.
  int InRibbonColumnCount() const { return FInRibbonColumns; }
  void SetInRibbonColumnCount(int aCount);
  // Collapsed: a button in the ribbon that drops the gallery down.
  bool IsCollapsed() const { return FCollapsed; }
  void SetCollapsed(bool aCollapsed);
  // The entries' pictures (the bar manager's small list when none is set).
  TXqvImageList* Images() const;
  void SetImages(TXqvImageList* aImages);
  // The picture size of the entries (glyph or image size when empty).
  QSize ImageSize() const { return FImageSize; }
  void SetImageSize(const QSize& aSize);
  TXqvGalleryTextPosition ItemTextPosition() const { return FTextPosition; }
  void SetItemTextPosition(TXqvGalleryTextPosition aPosition);
  TXqvGallerySelectionMode SelectionMode() const { return FSelectionMode; }
  void SetSelectionMode(TXqvGallerySelectionMode aMode);
  int GroupSpacing() const { return FGroupSpacing; }
  void SetGroupSpacing(int aSpacing);
  bool IsDropDownResizable() const { return FResizable; }
  void SetDropDownResizable(bool aResizable);
  // The buttons shown below the entries in the drop-down and in menus.
  TXqvPopupMenu* DropDownButtons() const { return FButtons; }

  // As the user does it: a click applies the selection mode (single selects
  // the entry, multiple toggles it) and raises OnItemClick; a disabled entry
  // does nothing.
  void ClickItem(TXqvGalleryGroupItem* aItem);
  // The entry under the pointer (nullptr when the pointer left).
  void HotTrack(TXqvGalleryGroupItem* aItem);
  TXqvGalleryGroupItem* HotItem() const { return FHot; }

  // The drop-down below (or at) a widget; it closes on a click outside, on
  // an entry or a button, and on CloseUp.
  void DropDown(QWidget* aAnchor);
  void CloseUp();
  bool IsDroppedDown() const { return !FDropDown.isNull(); }
  QWidget* DropDownWindow() const { return FDropDown; }

  TXqvEvent<TXqvGalleryGroupItem*>& OnItemClick() { return FOnItemClick; }
  TXqvEvent<TXqvGalleryGroupItem*, TXqvGalleryGroupItem*>& OnHotTrackedItemChanged() { return FOnHot; }
  TXqvEvent<TXqvGalleryItem*>& OnPopup() { return FOnPopup; }
  TXqvEvent<TXqvGalleryItem*>& OnCloseUp() { return FOnCloseUp; }

  // Internal: the groups or entries changed (views lay out again).
  void ContentChanged();
  void EntryChanged(TXqvGalleryGroupItem* aItem);
  void ItemRemoved(TXqvGalleryGroupItem* aItem);
  void DropDownClosed();

 private:
  QList<TXqvGalleryGroup*> FGroups;
  int FColumnCount = 4;
  int FInRibbonColumns = 4;
  bool FCollapsed = false;
  QPointer<TXqvImageList> FImages;
  QSize FImageSize;
  TXqvGalleryTextPosition FTextPosition = TXqvGalleryTextPosition::itpNone;
  TXqvGallerySelectionMode FSelectionMode = TXqvGallerySelectionMode::smSingle;
  int FGroupSpacing = 0;
  bool FResizable = true;
  TXqvPopupMenu* FButtons;
  QPointer<TXqvGalleryGroupItem> FHot;
  QPointer<QWidget> FDropDown;
  TXqvEvent<TXqvGalleryGroupItem*> FOnItemClick;
  TXqvEvent<TXqvGalleryGroupItem*, TXqvGalleryGroupItem*> FOnHot;
  TXqvEvent<TXqvGalleryItem*> FOnPopup;
  TXqvEvent<TXqvGalleryItem*> FOnCloseUp;
};

// A drop-down gallery: a popup menu whose first entry is its gallery.
class TXqvDropDownGallery : public TXqvPopupMenu {
 public:
  TXqvDropDownGallery(TXqvBarManager* aManager, const QString& aName);
  TXqvGalleryItem* Gallery() const { return FGallery; }

 private:
  TXqvGalleryItem* FGallery;
};
