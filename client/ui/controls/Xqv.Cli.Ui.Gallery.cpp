/*
 * Keeps the data of a gallery, its groups and their entries, and turns every visible change into a
 * change notice that views answer by laying out again. Setters on entries and groups pass upward
 * to the gallery and end in ContentChanged, which stays quiet while the bar manager is being torn
 * down. A click runs through ClickItem, which updates the selection before it raises events, and
 * pointer movement runs through HotTrack. The gallery also owns its drop-down window and follows
 * its life from DropDown to DropDownClosed.
 */
#include "Xqv.Cli.Ui.Gallery.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "Xqv.Cli.Ui.BarViews.h"

// --- TXqvGalleryGroupItem ------------------------------------------------------

TXqvGalleryGroupItem::TXqvGalleryGroupItem(TXqvGalleryGroup* aGroup) : QObject(aGroup), FGroup(aGroup) {}

TXqvGalleryItem* TXqvGalleryGroupItem::Gallery() const { return FGroup ? FGroup->Gallery() : nullptr; }

int TXqvGalleryGroupItem::Index() const { return FGroup ? FGroup->IndexOf(this) : -1; }

void TXqvGalleryGroupItem::SetCaption(const QString& aCaption) {
  FCaption = aCaption;
  if (Gallery()) Gallery()->ContentChanged();
}

void TXqvGalleryGroupItem::SetDescription(const QString& aDescription) {
  FDescription = aDescription;
  if (Gallery()) Gallery()->ContentChanged();
}

void TXqvGalleryGroupItem::SetImageIndex(int aIndex) {
  FImageIndex = aIndex;
  if (Gallery()) Gallery()->EntryChanged(this);
}

void TXqvGalleryGroupItem::SetGlyph(const QImage& aGlyph) {
  FGlyph = aGlyph;
  if (Gallery()) Gallery()->ContentChanged();
}

void TXqvGalleryGroupItem::SetEnabled(bool aEnabled) {
  if (FEnabled == aEnabled) return;
  FEnabled = aEnabled;
  if (Gallery()) Gallery()->EntryChanged(this);
}

void TXqvGalleryGroupItem::SetSelected(bool aSelected) {
  if (FSelected == aSelected) return;
  TXqvGalleryItem* gallery = Gallery();
  // Only selecting in single mode touches the other entries, and it writes their flags directly.
  // Going through SetSelected would raise a change notice for each entry; this way one
  // EntryChanged at the end covers the whole switch.
  if (aSelected && gallery && gallery->SelectionMode() == TXqvGallerySelectionMode::smSingle)
    for (TXqvGalleryGroupItem* e : gallery->AllItems())
      if (e != this) e->FSelected = false;
  FSelected = aSelected;
  if (gallery) gallery->EntryChanged(this);
}

// --- TXqvGalleryGroup ----------------------------------------------------------

TXqvGalleryGroup::TXqvGalleryGroup(TXqvGalleryItem* aGallery, const QString& aCaption)
    : QObject(aGallery), FGallery(aGallery), FCaption(aCaption) {}

void TXqvGalleryGroup::SetCaption(const QString& aCaption) {
  FCaption = aCaption;
  FGallery->ContentChanged();
}

void TXqvGalleryGroup::SetCaptionVisible(bool aVisible) {
  FShowCaption = aVisible;
  FGallery->ContentChanged();
}

void TXqvGalleryGroup::SetVisible(bool aVisible) {
  FVisible = aVisible;
  FGallery->ContentChanged();
}

void TXqvGalleryGroup::SetRowSpacing(int aSpacing) {
  FRowSpacing = aSpacing;
  FGallery->ContentChanged();
}

TXqvGalleryGroupItem* TXqvGalleryGroup::AddItem(const QString& aCaption) {
  auto* e = new TXqvGalleryGroupItem(this);
  e->FCaption = aCaption;
  FItems.append(e);
  FGallery->ContentChanged();
  return e;
}

int TXqvGalleryGroup::IndexOf(const TXqvGalleryGroupItem* aItem) const {
  for (int i = 0; i < FItems.size(); ++i)
    if (FItems[i] == aItem) return i;
  return -1;
}

void TXqvGalleryGroup::RemoveItem(TXqvGalleryGroupItem* aItem) {
  // An entry that is not in this group, or a null one, ends here, so nothing foreign is deleted.
  // The gallery is told before the delete because ItemRemoved compares the pointer with the hot
  // entry.
  if (!FItems.removeOne(aItem)) return;
  FGallery->ItemRemoved(aItem);
  delete aItem;
  FGallery->ContentChanged();
}

void TXqvGalleryGroup::Clear() {
  // The list is emptied before the entries are deleted, so code reached during the loop finds a
  // group with no entries rather than pointers to deleted ones.
  const QList<TXqvGalleryGroupItem*> items = FItems;
  FItems.clear();
  for (TXqvGalleryGroupItem* e : items) {
    FGallery->ItemRemoved(e);
    delete e;
  }
  FGallery->ContentChanged();
}

// --- TXqvGalleryItem -----------------------------------------------------------

TXqvGalleryItem::TXqvGalleryItem(TXqvBarManager* aManager, const QString& aName)
    : TXqvBarItem(aManager, aName, TXqvBarItemKind::Gallery),
      FButtons(new TXqvPopupMenu(aManager, aName + QStringLiteral("Buttons"))) {
  // As a child object the buttons menu is deleted together with the gallery.
  FButtons->setParent(this);
}

TXqvGalleryItem::~TXqvGalleryItem() {
  if (FDropDown) delete FDropDown.data();
}

TXqvGalleryGroup* TXqvGalleryItem::AddGroup(const QString& aCaption) {
  auto* g = new TXqvGalleryGroup(this, aCaption);
  FGroups.append(g);
  ContentChanged();
  return g;
}

void TXqvGalleryItem::ClearGroups() {
  const QList<TXqvGalleryGroup*> groups = FGroups;
  FGroups.clear();
  // Entries are children of their group, so deleting the groups deletes them as well; the hot
  // entry is dropped first. No ItemRemoved call is made on this path.
  FHot = nullptr;
  qDeleteAll(groups);
  ContentChanged();
}

QList<TXqvGalleryGroupItem*> TXqvGalleryItem::AllItems() const {
  // Entries of invisible groups and disabled entries are included, so selection changes reach them
  // too.
  QList<TXqvGalleryGroupItem*> all;
  for (TXqvGalleryGroup* g : FGroups)
    for (int i = 0; i < g->Count(); ++i) all.append(g->Item(i));
  return all;
}

QList<TXqvGalleryGroupItem*> TXqvGalleryItem::SelectedItems() const {
  QList<TXqvGalleryGroupItem*> selected;
  for (TXqvGalleryGroupItem* e : AllItems())
    if (e->IsSelected()) selected.append(e);
  return selected;
}

void TXqvGalleryItem::ClearSelection() {
  for (TXqvGalleryGroupItem* e : AllItems()) e->FSelected = false;
  ContentChanged();
}

void TXqvGalleryItem::SetColumnCount(int aCount) {
  // A count below one would leave no grid to lay out: 0 and -3 both become 1.
  FColumnCount = std::max(1, aCount);
  ContentChanged();
}

void TXqvGalleryItem::SetInRibbonColumnCount(int aCount) {
  FInRibbonColumns = std::max(1, aCount);
  ContentChanged();
}

void TXqvGalleryItem::SetCollapsed(bool aCollapsed) {
  if (FCollapsed == aCollapsed) return;
  FCollapsed = aCollapsed;
  // The ribbon shows another kind of view now.
  if (Manager())
    for (TXqvItemLinks* c : Manager()->Containers())
      if (c->IndexOfItem(this) >= 0) Manager()->ScheduleRebuild(c);
}

TXqvImageList* TXqvGalleryItem::Images() const {
  if (FImages) return FImages;
  return Manager() ? Manager()->SmallImages() : nullptr;
}

void TXqvGalleryItem::SetImages(TXqvImageList* aImages) {
  FImages = aImages;
  ContentChanged();
}

void TXqvGalleryItem::SetImageSize(const QSize& aSize) {
  FImageSize = aSize;
  ContentChanged();
}

void TXqvGalleryItem::SetItemTextPosition(TXqvGalleryTextPosition aPosition) {
  FTextPosition = aPosition;
  ContentChanged();
}

void TXqvGalleryItem::SetSelectionMode(TXqvGallerySelectionMode aMode) {
  FSelectionMode = aMode;
  // ClearSelection ends in ContentChanged itself, so either branch sends the notice once.
  if (aMode == TXqvGallerySelectionMode::smNone) ClearSelection();
  else ContentChanged();
}

void TXqvGalleryItem::SetGroupSpacing(int aSpacing) {
  FGroupSpacing = aSpacing;
  ContentChanged();
}

void TXqvGalleryItem::SetDropDownResizable(bool aResizable) { FResizable = aResizable; }

void TXqvGalleryItem::ClickItem(TXqvGalleryGroupItem* aItem) {
  if (!aItem || aItem->Gallery() != this || !aItem->IsEnabled() || !IsEnabled()) return;
  switch (FSelectionMode) {
    case TXqvGallerySelectionMode::smNone:
      break;
    case TXqvGallerySelectionMode::smSingle:
      aItem->SetSelected(true);
      break;
    case TXqvGallerySelectionMode::smMultiple:
      aItem->SetSelected(!aItem->IsSelected());
      break;
  }
  // A click handler may delete this gallery. The guard is checked before any member is used again,
  // and the manager hears of the execution only if the gallery is still there. In single mode a
  // click on the selected entry changes nothing, yet both events are still raised.
  QPointer<TXqvGalleryItem> self(this);
  FOnItemClick.Invoke(aItem);
  if (self && Manager()) Manager()->OnItemExecuted().Invoke(this);
}

void TXqvGalleryItem::HotTrack(TXqvGalleryGroupItem* aItem) {
  if (aItem && aItem->Gallery() != this) return;
  if (FHot.data() == aItem) return;
  TXqvGalleryGroupItem* previous = FHot.data();
  // The new entry is stored before the event, so a handler that asks HotItem gets the same entry
  // it is handed as the second argument.
  FHot = aItem;
  FOnHot.Invoke(previous, aItem);
  Changed();
}

void TXqvGalleryItem::DropDown(QWidget* aAnchor) {
  if (FDropDown || !IsEnabled()) return;
  FOnPopup.Invoke(this);
  auto* popup = new TXqvGalleryDropDown(this, aAnchor);
  FDropDown = popup;
  popup->adjustSize();
  QPoint at = aAnchor ? aAnchor->mapToGlobal(QPoint(0, aAnchor->height())) : QPoint(0, 0);
  // An in-ribbon gallery drops down over itself.
  if (aAnchor && dynamic_cast<TXqvInRibbonGalleryView*>(aAnchor)) at = aAnchor->mapToGlobal(QPoint(0, 0));
  if (QScreen* screen = aAnchor ? aAnchor->screen() : QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    // Keeps the popup on the anchor's screen. With a screen from 0 to 1919 and a popup 300 wide, x
    // = 1800 becomes 1619. The inner max covers a popup wider than the screen: the upper bound
    // then equals the left edge, as std::clamp needs bounds in order.
    at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - popup->width())));
    at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - popup->height())));
  }
  popup->move(at);
  popup->show();
}

void TXqvGalleryItem::CloseUp() {
  if (FDropDown) FDropDown->close();
}

void TXqvGalleryItem::DropDownClosed() {
  if (!FDropDown) return;
  // Cleared before the event so that IsDroppedDown is already false in the handlers; a second call
  // returns at the check above, so one closing is reported once.
  FDropDown = nullptr;
  FHot = nullptr;
  FOnCloseUp.Invoke(this);
}

void TXqvGalleryItem::ContentChanged() {
  if (Manager() && Manager()->IsDestroying()) return;
  Changed();
}

void TXqvGalleryItem::EntryChanged(TXqvGalleryGroupItem*) { ContentChanged(); }

void TXqvGalleryItem::ItemRemoved(TXqvGalleryGroupItem* aItem) {
  if (FHot.data() == aItem) FHot = nullptr;
}

// --- TXqvDropDownGallery -------------------------------------------------------

TXqvDropDownGallery::TXqvDropDownGallery(TXqvBarManager* aManager, const QString& aName)
    : TXqvPopupMenu(aManager, aName),
      FGallery(aManager->Adopt(new TXqvGalleryItem(aManager, aName.isEmpty() ? QString() : aName + QStringLiteral("Gallery")))) {
  setParent(aManager);
  AddLink(FGallery);
}
