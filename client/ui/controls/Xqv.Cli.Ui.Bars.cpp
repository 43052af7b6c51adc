/*
 * Implements the command model behind bars, menus and ribbon views: items, the containers that
 * link to them, and the manager that owns both. Items keep their state largely in a QAction,
 * either their own or a bound one; a change there or in the item's fields ends in Changed, which
 * makes the item's views sync again. Changes to a container's links go through LinksChanged to the
 * manager, which rebuilds the container's views at once or, between BeginUpdate and EndUpdate,
 * once at the end. User input enters through Click and UserSetText, which raise the item's own
 * event first and then the manager's OnItemExecuted.
 */
#include "Xqv.Cli.Ui.Bars.h"

#include <QActionGroup>
#include <QCursor>
#include <QEvent>
#include <QFontDatabase>
#include <QRegularExpression>

#include <algorithm>

#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.SysUtils.h"

namespace {
// A dynamic property of the action. Setting one does not emit QAction::changed, so items learn of
// a new image index through TXqvBarItem::eventFilter instead.
const char kImageIndexProperty[] = "ImageIndex";
}

// Drops the mnemonic marks, then blanks and trailing dots or ellipses: "&Save && Exit..." becomes
// "Save & Exit". A single "&" at the very end is dropped too.
QString XqvPlainCaption(const QString& aCaption) {
  QString s;
  s.reserve(aCaption.size());
  for (int i = 0; i < aCaption.size(); ++i) {
    if (aCaption.at(i) == QLatin1Char('&')) {
      if (i + 1 < aCaption.size() && aCaption.at(i + 1) == QLatin1Char('&')) {
        s += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    s += aCaption.at(i);
  }
  s = s.trimmed();
  while (s.endsWith(QLatin1Char('.')) || s.endsWith(QChar(0x2026))) s.chop(1);
  return s.trimmed();
}

void XqvSetActionImageIndex(QAction* aAction, int aIndex) {
  if (aAction) aAction->setProperty(kImageIndexProperty, aIndex);
}

// Gives -1 for a null action, for one without the property and for a value that does not convert
// to a number.
int XqvActionImageIndex(const QAction* aAction) {
  if (!aAction) return -1;
  const QVariant v = aAction->property(kImageIndexProperty);
  bool ok = false;
  const int i = v.toInt(&ok);
  return ok ? i : -1;
}

// Both texts are escaped, so a "<" or "&" in a caption shows as typed instead of being read as
// markup.
QString XqvScreenTipHtml(const QString& aHeader, const QString& aDescription) {
  QString html = QStringLiteral("<b>") + aHeader.toHtmlEscaped() + QStringLiteral("</b>");
  if (!aDescription.isEmpty())
    html += QStringLiteral("<p style=\"margin-left:8px\">") + aDescription.toHtmlEscaped() + QStringLiteral("</p>");
  return html;
}

// The hint serves as header, with the plain caption as fallback. The result is empty only when
// header and description both are, so a description alone still gives a tip with an empty bold
// header.
QString XqvScreenTipHtml(const TXqvBarItem* aItem) {
  if (!aItem) return QString();
  const QString header = aItem->Hint().isEmpty() ? aItem->PlainCaption() : aItem->Hint();
  const QString description = aItem->ScreenTip() ? aItem->ScreenTip()->Description() : QString();
  if (header.isEmpty() && description.isEmpty()) return QString();
  return XqvScreenTipHtml(header, description);
}

// --- TXqvScreenTip -------------------------------------------------------------

TXqvScreenTip::TXqvScreenTip(QObject* aParent, const QString& aName, const QString& aHeader,
                             const QString& aDescription)
    : QObject(aParent), FHeader(aHeader), FDescription(aDescription) {
  setObjectName(aName);
}

// --- TXqvBarItem ---------------------------------------------------------------

TXqvBarItem::TXqvBarItem(TXqvBarManager* aManager, const QString& aName, TXqvBarItemKind aKind)
    : QObject(nullptr), FManager(aManager), FKind(aKind), FOwn(new QAction(this)) {
  setObjectName(aName);
  Watch(FOwn);
}

// While the manager is being destroyed it deletes the items from its own list; reporting back then
// would change that list during the walk and rebuild views for nothing.
TXqvBarItem::~TXqvBarItem() {
  if (FManager && !FManager->IsDestroying()) FManager->ItemDestroyed(this);
}

// Follows one action at a time: the old connection is cut first, so an action no longer in use
// stops causing syncs. The event filter is needed besides the signal because dynamic properties
// change without it.
void TXqvBarItem::Watch(QAction* aAction) {
  QObject::disconnect(FBoundChanged);
  FBoundChanged = QObject::connect(aAction, &QAction::changed, this, [this] { Changed(); });
  aAction->installEventFilter(this);
}

// The bound action wins; without one, or once it has been deleted, the item's own action answers.
// Caption, enabled and checked state are read and written through here, so setting them on a bound
// item changes the shared action and with it every other item bound to it.
QAction* TXqvBarItem::Action() const { return FBound ? FBound.data() : FOwn; }

// Nothing is copied between the two actions: binding shows the bound action's caption and state,
// and passing nullptr brings back what the item's own action held.
void TXqvBarItem::SetAction(QAction* aAction) {
  if (FBound == aAction) return;
  if (FBound) FBound->removeEventFilter(this);
  FBound = aAction;
  Watch(Action());
  Changed();
}

QString TXqvBarItem::Caption() const { return Action()->text(); }

void TXqvBarItem::SetCaption(const QString& aCaption) {
  // Setting the same text again raises no change of the action.
  if (Action()->text() == aCaption) return;
  Action()->setText(aCaption);
}

QString TXqvBarItem::PlainCaption() const { return XqvPlainCaption(Caption()); }

// Only a hint that says more than the caption is returned. XqvScreenTipHtml puts the plain caption
// in when this is empty.
QString TXqvBarItem::Hint() const {
  if (!FHint.isEmpty()) return FHint;
  if (FBound) {
    // A Qt action's tool tip is its text unless one was set.
    const QString tip = FBound->toolTip();
    // Qt derives the default tool tip from the text without its mnemonic and dots, so the
    // comparison needs the plain caption: for "&Save..." the tip is "Save", which equals it and
    // counts as no hint.
    if (tip != XqvPlainCaption(FBound->text())) return tip;
  }
  return QString();
}

void TXqvBarItem::SetHint(const QString& aHint) {
  FHint = aHint;
  Changed();
}

void TXqvBarItem::SetDescription(const QString& aDescription) {
  FDescription = aDescription;
  Changed();
}

// The item's own index, 0 included, goes before the action's. With -1 here and 5 on the bound
// action the result is 5; with neither it is -1.
int TXqvBarItem::ImageIndex() const { return FImageIndex >= 0 ? FImageIndex : XqvActionImageIndex(FBound); }

void TXqvBarItem::SetImageIndex(int aIndex) {
  FImageIndex = aIndex;
  Changed();
}

void TXqvBarItem::SetGlyph(const QImage& aGlyph) {
  FGlyph = aGlyph;
  Changed();
}

bool TXqvBarItem::IsEnabled() const { return Action()->isEnabled(); }
void TXqvBarItem::SetEnabled(bool aEnabled) { Action()->setEnabled(aEnabled); }

// Two switches that must both be on: the item's flag, which SetVisible changes, and the action's
// visibility. Hiding one item therefore leaves other items of the same action visible.
bool TXqvBarItem::IsVisible() const { return FVisible && Action()->isVisible(); }

void TXqvBarItem::SetVisible(bool aVisible) {
  if (FVisible == aVisible) return;
  FVisible = aVisible;
  Changed();
}

bool TXqvBarItem::IsChecked() const { return Action()->isChecked(); }
void TXqvBarItem::SetChecked(bool aChecked) { Action()->setChecked(aChecked); }

void TXqvBarItem::SetKeyTip(const QString& aKeyTip) {
  FKeyTip = aKeyTip.toUpper();
  Changed();
}

void TXqvBarItem::SetScreenTip(TXqvScreenTip* aTip) { FScreenTip = aTip; }

// Goes past Changed on purpose: a sync of the existing views would not lay the group out again, so
// each container linking the item is rebuilt.
void TXqvBarItem::SetLarge(bool aLarge) {
  if (FLarge == aLarge) return;
  FLarge = aLarge;
  // The size decides the layout of the groups showing the item.
  if (FManager)
    for (TXqvItemLinks* c : FManager->Containers())
      if (c->IndexOfItem(this) >= 0) FManager->ScheduleRebuild(c);
}

void TXqvBarItem::SetPaintStyle(TXqvPaintStyle aStyle) {
  FPaintStyle = aStyle;
  Changed();
}

void TXqvBarItem::SetWidth(int aWidth) {
  FWidth = aWidth;
  Changed();
}

// The order is the action's trigger, the item's OnClick, then the manager's OnItemExecuted. Any of
// these may run code that deletes the item, so the guarded pointer is tested before members are
// touched again.
void TXqvBarItem::Click() {
  if (!IsEnabled()) return;
  QPointer<TXqvBarItem> self(this);
  if (IsRunnable()) Action()->trigger();
  if (!self) return;
  FOnClick.Invoke(this);
  if (self && FManager) FManager->OnItemExecuted().Invoke(this);
}

void TXqvBarItem::Changed() {
  // Walks a copy, because a sync may add or remove views. The guarded pointers turn null for a
  // view deleted on the way, and the cast then skips it.
  const QList<QPointer<QObject>> views = FViews;
  for (const QPointer<QObject>& v : views)
    if (auto* view = dynamic_cast<IXqvBarItemView*>(v.data())) view->SyncFromItem();
}

void TXqvBarItem::AddView(QObject* aView) { FViews.append(aView); }

void TXqvBarItem::RemoveView(QObject* aView) {
  FViews.removeIf([aView](const QPointer<QObject>& v) { return v.isNull() || v.data() == aView; });
}

// The item's own action keeps this filter while another is bound, so the test against Action()
// ignores property changes on the one not in use. Returning false lets the action handle the event
// as usual.
bool TXqvBarItem::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aEvent->type() == QEvent::DynamicPropertyChange && aWatched == Action()) Changed();
  return false;
}

// --- TXqvItemLinks -------------------------------------------------------------

TXqvItemLinks::TXqvItemLinks(TXqvBarManager* aManager) : FLinksManager(aManager) {
  if (FLinksManager) FLinksManager->AddContainer(this);
}

TXqvItemLinks::~TXqvItemLinks() {
  if (FLinksManager) FLinksManager->RemoveContainer(this);
}

// With a manager the rebuild can be held back and merged by BeginUpdate; a container without one
// rebuilds immediately.
void TXqvItemLinks::LinksChanged() {
  if (FLinksManager) FLinksManager->ScheduleRebuild(this);
  else RebuildViews();
}

int TXqvItemLinks::AddLink(TXqvBarItem* aItem, bool aBeginGroup) {
  InsertLink(LinkCount(), aItem, aBeginGroup);
  return LinkCount() - 1;
}

void TXqvItemLinks::InsertLink(int aIndex, TXqvBarItem* aItem, bool aBeginGroup) {
  if (!aItem) return;
  // An index out of range appends: with 3 links, both -1 and 7 become 3.
  if (aIndex < 0 || aIndex > LinkCount()) aIndex = LinkCount();
  TXqvItemLink link;
  link.Item = aItem;
  link.BeginGroup = aBeginGroup;
  FLinks.insert(aIndex, link);
  LinksChanged();
}

void TXqvItemLinks::RemoveLink(int aIndex) {
  if (aIndex < 0 || aIndex >= LinkCount()) return;
  FLinks.removeAt(aIndex);
  LinksChanged();
}

// Removes each link to the item, however many there are, and sweeps out links whose item is
// already gone. The views are rebuilt only if something was removed.
void TXqvItemLinks::RemoveItemLinks(const TXqvBarItem* aItem) {
  const auto n = FLinks.removeIf([aItem](const TXqvItemLink& l) { return l.Item.isNull() || l.Item.data() == aItem; });
  if (n > 0) LinksChanged();
}

void TXqvItemLinks::ClearLinks() {
  if (FLinks.isEmpty()) return;
  FLinks.clear();
  LinksChanged();
}

// aTo is the position the link has afterwards: moving 0 to 2 in A, B, C gives B, C, A.
void TXqvItemLinks::MoveLink(int aFrom, int aTo) {
  if (aFrom < 0 || aFrom >= LinkCount() || aTo < 0 || aTo >= LinkCount() || aFrom == aTo) return;
  FLinks.move(aFrom, aTo);
  LinksChanged();
}

void TXqvItemLinks::SetLinkBeginGroup(int aIndex, bool aBeginGroup) {
  if (aIndex < 0 || aIndex >= LinkCount() || FLinks[aIndex].BeginGroup == aBeginGroup) return;
  FLinks[aIndex].BeginGroup = aBeginGroup;
  LinksChanged();
}

void TXqvItemLinks::SetLinkVisible(int aIndex, bool aVisible) {
  if (aIndex < 0 || aIndex >= LinkCount() || FLinks[aIndex].Visible == aVisible) return;
  FLinks[aIndex].Visible = aVisible;
  LinksChanged();
}

int TXqvItemLinks::IndexOfItem(const TXqvBarItem* aItem) const {
  for (int i = 0; i < FLinks.size(); ++i)
    if (FLinks[i].Item.data() == aItem) return i;
  return -1;
}

QList<TXqvBarItem*> TXqvItemLinks::LinkedItems() const {
  QList<TXqvBarItem*> items;
  for (const TXqvItemLink& l : FLinks)
    if (l.Item) items.append(l.Item.data());
  return items;
}

// Links are described by item name and visibility alone; the start of a group is not part of it.
// Links to deleted items are left out.
QList<TXqvItemLinkInfo> TXqvItemLinks::GetLinks() const {
  QList<TXqvItemLinkInfo> links;
  for (const TXqvItemLink& l : FLinks)
    if (l.Item) links.append({l.Item->Name(), l.Visible});
  return links;
}

// Replaces all links, in the order given. Names the manager does not know are skipped, as are
// empty ones, since Item finds nothing for them. The list is filled directly rather than by
// AddLink, so the views are rebuilt once and not per link.
void TXqvItemLinks::SetLinks(const QList<TXqvItemLinkInfo>& aLinks) {
  FLinks.clear();
  for (const TXqvItemLinkInfo& info : aLinks) {
    TXqvBarItem* item = FLinksManager ? FLinksManager->Item(info.ItemName) : nullptr;
    if (!item) continue;
    TXqvItemLink link;
    link.Item = item;
    link.Visible = info.Visible;
    FLinks.append(link);
  }
  LinksChanged();
}

void TXqvItemLinks::AddLinksView(QObject* aView) { FLinksViews.append(aView); }

void TXqvItemLinks::RemoveLinksView(QObject* aView) {
  FLinksViews.removeIf([aView](const QPointer<QObject>& v) { return v.isNull() || v.data() == aView; });
}

// The copy allows views to register or leave while they rebuild. OnLinksChanged comes last, so its
// handlers find the views already up to date.
void TXqvItemLinks::RebuildViews() {
  const QList<QPointer<QObject>> views = FLinksViews;
  for (const QPointer<QObject>& v : views)
    if (auto* view = dynamic_cast<IXqvItemLinksView*>(v.data())) view->RebuildFromLinks();
  FOnLinksChanged.Invoke();
}

// --- TXqvBar -------------------------------------------------------------------

TXqvBar::TXqvBar(TXqvBarManager* aManager, const QString& aName, const QString& aCaption)
    : QObject(nullptr), TXqvItemLinks(aManager), FCaption(aCaption) {
  setObjectName(aName);
}

void TXqvBar::SetCaption(const QString& aCaption) {
  FCaption = aCaption;
  FOnChange.Invoke();
}

void TXqvBar::SetVisible(bool aVisible) {
  if (FVisible == aVisible) return;
  FVisible = aVisible;
  FOnChange.Invoke();
}

// Like the bar's caption and visibility, this raises OnChange and leaves the links alone, so no
// rebuild of the linked items is scheduled here.
void TXqvBar::SetCaptionButton(const QString& aHint, const QString& aKeyTip, TXqvScreenTip* aTip) {
  FCaptionButton = true;
  FCaptionButtonHint = aHint;
  FCaptionButtonKeyTip = aKeyTip.toUpper();
  FCaptionButtonTip = aTip;
  FOnChange.Invoke();
}

void TXqvBar::ClickCaptionButton() {
  if (!FCaptionButton) return;
  FOnCaptionButtonClick.Invoke(this);
}

// --- TXqvPopupMenu -------------------------------------------------------------

TXqvPopupMenu::TXqvPopupMenu(TXqvBarManager* aManager, const QString& aName)
    : QObject(nullptr), TXqvItemLinks(aManager) {
  setObjectName(aName);
}

QMenu* TXqvPopupMenu::CreateMenu(QWidget* aParent) { return new TXqvMenuView(this, aParent); }

// Returns while the menu is still open; the menu deletes itself on closing. An earlier menu goes
// by deleteLater, since this call may come from a handler that menu is still running.
QMenu* TXqvPopupMenu::Popup(const QPoint& aGlobalPos) {
  if (FShown) FShown->deleteLater();
  QMenu* menu = CreateMenu(nullptr);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  FShown = menu;
  menu->popup(aGlobalPos);
  return menu;
}

void TXqvPopupMenu::UseAsContextMenuOf(QWidget* aWidget) {
  if (!aWidget) return;
  // Qt emits customContextMenuRequested only under this policy.
  aWidget->setContextMenuPolicy(Qt::CustomContextMenu);
  // The connection ends with either the widget or this menu, so the captured widget pointer is not
  // used after the widget's death. The signal gives widget coordinates, while Popup wants global
  // ones.
  QObject::connect(aWidget, &QWidget::customContextMenuRequested, this,
                   [this, aWidget](const QPoint& aPos) { Popup(aWidget->mapToGlobal(aPos)); });
}

// --- items ---------------------------------------------------------------------

TXqvBarButton::TXqvBarButton(TXqvBarManager* aManager, const QString& aName)
    : TXqvBarItem(aManager, aName, TXqvBarItemKind::Button) {}

void TXqvBarButton::SetCheckable(bool aCheckable) { Action()->setCheckable(aCheckable); }
bool TXqvBarButton::IsCheckable() const { return Action()->isCheckable(); }

// Index 0 means no group. The action current at the time of the call is what joins or leaves, so
// bind the action before setting the group. The exclusion policy belongs to the whole group: the
// last call for an index decides for all its buttons whether the checked one may be released.
void TXqvBarButton::SetGroupIndex(int aGroupIndex, bool doAllowAllUp) {
  if (FGroupIndex != 0 && Manager()) Manager()->ActionGroup(FGroupIndex)->removeAction(Action());
  FGroupIndex = aGroupIndex;
  if (aGroupIndex != 0 && Manager()) {
    Action()->setCheckable(true);
    QActionGroup* group = Manager()->ActionGroup(aGroupIndex);
    group->setExclusionPolicy(doAllowAllUp ? QActionGroup::ExclusionPolicy::ExclusiveOptional
                                           : QActionGroup::ExclusionPolicy::Exclusive);
    group->addAction(Action());
  }
  Changed();
}

// The containers are rebuilt rather than their views synced, so that views are made anew for the
// changed kind of button.
void TXqvBarButton::SetDropDownMenu(TXqvPopupMenu* aMenu, bool isSplit) {
  FDropDown = aMenu;
  FSplit = isSplit;
  if (Manager())
    for (TXqvItemLinks* c : Manager()->Containers())
      if (c->IndexOfItem(this) >= 0) Manager()->ScheduleRebuild(c);
}

void TXqvBarButton::Click() {
  // A pure drop-down runs nothing: its menu is the command.
  if (FDropDown && !FSplit) return;
  TXqvBarItem::Click();
}

// Item and container at once. Its links part is destroyed before its item part, so it has left the
// manager's containers by the time ItemDestroyed goes through them.
TXqvBarSubItem::TXqvBarSubItem(TXqvBarManager* aManager, const QString& aName)
    : TXqvBarItem(aManager, aName, TXqvBarItemKind::SubItem), TXqvItemLinks(aManager) {}

TXqvBarStatic::TXqvBarStatic(TXqvBarManager* aManager, const QString& aName)
    : TXqvBarItem(aManager, aName, TXqvBarItemKind::Static) {}

TXqvBarSeparator::TXqvBarSeparator(TXqvBarManager* aManager, const QString& aName)
    : TXqvBarItem(aManager, aName, TXqvBarItemKind::Separator) {}

TXqvBarEdit::TXqvBarEdit(TXqvBarManager* aManager, const QString& aName, TXqvBarItemKind aKind)
    : TXqvBarItem(aManager, aName, aKind) {}

// For text set by the program: the views follow, but neither OnTextChanged nor OnItemExecuted is
// raised, unlike in UserSetText.
void TXqvBarEdit::SetText(const QString& aText) {
  if (FText == aText) return;
  FText = aText;
  Changed();
}

void TXqvBarEdit::UserSetText(const QString& aText) {
  if (FText == aText) return;
  FText = aText;
  // The views are synced before the events, so handlers meet views that already show the new text.
  // A handler may delete the item, hence the guard below.
  Changed();
  QPointer<TXqvBarItem> self(this);
  FOnTextChanged.Invoke(this);
  if (self && Manager()) Manager()->OnItemExecuted().Invoke(this);
}

TXqvBarCombo::TXqvBarCombo(TXqvBarManager* aManager, const QString& aName, TXqvBarItemKind aKind)
    : TXqvBarEdit(aManager, aName, aKind) {}

void TXqvBarCombo::SetItems(const QStringList& aItems) {
  FItems = aItems;
  Changed();
}

void TXqvBarCombo::SetEditable(bool aEditable) {
  FEditable = aEditable;
  Changed();
}

TXqvBarFontNameCombo::TXqvBarFontNameCombo(TXqvBarManager* aManager, const QString& aName)
    : TXqvBarCombo(aManager, aName, TXqvBarItemKind::FontNameCombo) {
  SetItems(FontFamilies());
  // Choosing a font puts it on top of the recently used names.
  OnTextChanged().Add([this](TXqvBarEdit*) {
    const QString name = Text().trimmed();
    if (name.isEmpty()) return;
    QStringList mru = FMRU;
    mru.removeIf([&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    mru.prepend(name);
    SetMRUFontNames(mru);
  });
}

QStringList TXqvBarFontNameCombo::FontFamilies() {
  QStringList families = QFontDatabase::families();
  // Private families are fonts the system keeps for its own interface and does not offer for
  // choice.
  families.removeIf([](const QString& f) { return QFontDatabase::isPrivateFamily(f); });
  std::sort(families.begin(), families.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return families;
}

// Keeps the first FMaxMRU distinct names, trimmed and compared without case, with the order
// unchanged. For a maximum of 2, "Arial", "arial", "", "Verdana", "Tahoma" gives Arial, Verdana.
void TXqvBarFontNameCombo::SetMRUFontNames(const QStringList& aNames) {
  QStringList mru;
  for (const QString& n : aNames) {
    const QString name = n.trimmed();
    if (name.isEmpty()) continue;
    if (std::any_of(mru.begin(), mru.end(), [&](const QString& m) { return m.compare(name, Qt::CaseInsensitive) == 0; }))
      continue;
    if (mru.size() >= FMaxMRU) break;
    mru.append(name);
  }
  FMRU = mru;
  Changed();
}

// A negative count becomes 0, which empties the list. Lowering the maximum cuts names from the
// end, the least recently used; raising it later does not bring them back.
void TXqvBarFontNameCombo::SetMaxMRUCount(int aCount) {
  FMaxMRU = std::max(0, aCount);
  if (FMRU.size() > FMaxMRU) SetMRUFontNames(FMRU);
}

TXqvBarControlContainer::TXqvBarControlContainer(TXqvBarManager* aManager, const QString& aName, QWidget* aControl)
    : TXqvBarItem(aManager, aName, TXqvBarItemKind::ControlContainer), FControl(aControl) {
  if (FControl) FControl->hide();
}

// The item owns its control. The pointer is guarded, so a control already destroyed with a parent
// widget is not deleted twice.
TXqvBarControlContainer::~TXqvBarControlContainer() { delete FControl.data(); }

// --- TXqvBarManager ------------------------------------------------------------

TXqvBarManager::TXqvBarManager(QObject* aParent, const QString& aName) : QObject(aParent) {
  setObjectName(aName);
}

TXqvBarManager::~TXqvBarManager() {
  // Set before anything is deleted: from here on ScheduleRebuild does nothing and dying items no
  // longer call ItemDestroyed.
  FDestroying = true;
  for (int i = 0; i < FImages.size(); ++i)
    if (FImages[i]) FImages[i]->OnChange().Remove(FImagesHandlers[i]);
  // Containers first (they keep only guarded links), then the items; both
  // before the members they report to are gone.
  const QList<TXqvItemLinks*> containers = FContainers;
  for (TXqvItemLinks* c : containers)
    if (auto* o = dynamic_cast<QObject*>(c); o && !dynamic_cast<TXqvBarItem*>(o)) delete o;
  qDeleteAll(FItems);
  FItems.clear();
  qDeleteAll(children());
}

// Empty names are exempt, so any number of unnamed items can exist; Item cannot find them.
void TXqvBarManager::CheckName(const QString& aName) const {
  if (!aName.isEmpty() && Item(aName))
    throw EArgumentException(QStringLiteral("A bar item named \"%1\" exists already").arg(aName));
}

// Takes ownership even on failure: on a name clash the new item is deleted, together with the
// control of a control container, before the exception goes on. The check must precede the append,
// or the item would clash with itself.
void TXqvBarManager::Register(TXqvBarItem* aItem) {
  try {
    CheckName(aItem->Name());
  } catch (...) {
    delete aItem;
    throw;
  }
  aItem->setParent(this);
  FItems.append(aItem);
}

TXqvBarButton* TXqvBarManager::AddButton(const QString& aName, QAction* aAction) {
  auto* b = Adopt(new TXqvBarButton(this, aName));
  if (aAction) b->SetAction(aAction);
  return b;
}

TXqvBarSubItem* TXqvBarManager::AddSubItem(const QString& aName, const QString& aCaption) {
  auto* s = Adopt(new TXqvBarSubItem(this, aName));
  s->SetCaption(aCaption);
  return s;
}

TXqvBarStatic* TXqvBarManager::AddStatic(const QString& aName, const QString& aCaption) {
  auto* s = Adopt(new TXqvBarStatic(this, aName));
  s->SetCaption(aCaption);
  return s;
}

TXqvBarSeparator* TXqvBarManager::AddSeparator(const QString& aName, const QString& aCaption) {
  auto* s = Adopt(new TXqvBarSeparator(this, aName));
  s->SetCaption(aCaption);
  return s;
}

TXqvBarEdit* TXqvBarManager::AddEdit(const QString& aName, const QString& aCaption) {
  auto* e = Adopt(new TXqvBarEdit(this, aName));
  e->SetCaption(aCaption);
  return e;
}

TXqvBarCombo* TXqvBarManager::AddCombo(const QString& aName, const QString& aCaption) {
  auto* c = Adopt(new TXqvBarCombo(this, aName));
  c->SetCaption(aCaption);
  return c;
}

TXqvBarFontNameCombo* TXqvBarManager::AddFontNameCombo(const QString& aName, const QString& aCaption) {
  auto* c = Adopt(new TXqvBarFontNameCombo(this, aName));
  c->SetCaption(aCaption);
  return c;
}

TXqvBarControlContainer* TXqvBarManager::AddControlContainer(const QString& aName, QWidget* aControl) {
  return Adopt(new TXqvBarControlContainer(this, aName, aControl));
}

TXqvBarItem* TXqvBarManager::Item(const QString& aName) const {
  if (aName.isEmpty()) return nullptr;
  for (TXqvBarItem* i : FItems)
    if (i->Name() == aName) return i;
  return nullptr;
}

QList<TXqvBarItem*> TXqvBarManager::Items() const { return FItems; }

void TXqvBarManager::RemoveItem(TXqvBarItem* aItem) {
  // Compares addresses only, so a pointer to an item of another manager is ignored. The destructor
  // does the rest through ItemDestroyed.
  if (!aItem || !FItems.contains(aItem)) return;
  delete aItem;
}

// Called from the item's destructor, when its derived parts are already gone: use aItem as an
// address only.
void TXqvBarManager::ItemDestroyed(TXqvBarItem* aItem) {
  FItems.removeAll(aItem);
  for (TXqvItemLinks* c : FContainers) c->RemoveItemLinks(aItem);
}

TXqvBar* TXqvBarManager::AddBar(const QString& aName, const QString& aCaption) {
  // Checked before construction, because a new bar enters FContainers, where Bar searches, in its
  // constructor.
  if (!aName.isEmpty() && Bar(aName))
    throw EArgumentException(QStringLiteral("A bar named \"%1\" exists already").arg(aName));
  auto* bar = new TXqvBar(this, aName, aCaption);
  bar->setParent(this);
  return bar;
}

TXqvBar* TXqvBarManager::Bar(const QString& aName) const {
  for (TXqvItemLinks* c : FContainers)
    if (auto* b = dynamic_cast<TXqvBar*>(c); b && b->objectName() == aName) return b;
  return nullptr;
}

QList<TXqvBar*> TXqvBarManager::Bars() const {
  QList<TXqvBar*> bars;
  for (TXqvItemLinks* c : FContainers)
    if (auto* b = dynamic_cast<TXqvBar*>(c)) bars.append(b);
  return bars;
}

TXqvPopupMenu* TXqvBarManager::AddPopupMenu(const QString& aName) {
  if (!aName.isEmpty() && PopupMenu(aName))
    throw EArgumentException(QStringLiteral("A popup menu named \"%1\" exists already").arg(aName));
  auto* menu = new TXqvPopupMenu(this, aName);
  menu->setParent(this);
  return menu;
}

TXqvPopupMenu* TXqvBarManager::PopupMenu(const QString& aName) const {
  for (TXqvItemLinks* c : FContainers)
    if (auto* m = dynamic_cast<TXqvPopupMenu*>(c); m && m->objectName() == aName) return m;
  return nullptr;
}

TXqvScreenTip* TXqvBarManager::AddScreenTip(const QString& aName, const QString& aHeader, const QString& aDescription) {
  return new TXqvScreenTip(this, aName, aHeader, aDescription);
}

// Screen tips have no list of their own; they are found among the manager's children, and the
// first with the name is returned.
TXqvScreenTip* TXqvBarManager::ScreenTip(const QString& aName) const {
  for (QObject* o : children())
    if (auto* tip = dynamic_cast<TXqvScreenTip*>(o); tip && tip->objectName() == aName) return tip;
  return nullptr;
}

void TXqvBarManager::BeginUpdate() { ++FUpdate; }

// Calls nest: only the one that brings the count from 1 to 0 rebuilds, and a surplus call is
// ignored.
void TXqvBarManager::EndUpdate() {
  if (FUpdate == 0) return;
  if (--FUpdate > 0) return;
  // A rebuild may change further containers; take them until none is left.
  while (!FPending.isEmpty()) {
    // Taken out before its rebuild. A container destroyed by another's rebuild leaves FPending
    // through RemoveContainer, so the loop does not meet it.
    TXqvItemLinks* c = FPending.takeFirst();
    c->RebuildViews();
  }
}

void TXqvBarManager::ScheduleRebuild(TXqvItemLinks* aLinks) {
  if (FDestroying) return;
  if (FUpdate > 0) {
    // Ten changes to one container inside an update still cost one rebuild.
    if (!FPending.contains(aLinks)) FPending.append(aLinks);
    return;
  }
  aLinks->RebuildViews();
}

void TXqvBarManager::AddContainer(TXqvItemLinks* aLinks) { FContainers.append(aLinks); }

void TXqvBarManager::RemoveContainer(TXqvItemLinks* aLinks) {
  FContainers.removeAll(aLinks);
  // Without this, EndUpdate would call into a destroyed container.
  FPending.removeAll(aLinks);
}

QActionGroup* TXqvBarManager::ActionGroup(int aGroupIndex) {
  // A reference into the map: a missing index gets a null entry, which the next line fills, so
  // later calls return the same group.
  QActionGroup*& g = FActionGroups[aGroupIndex];
  if (!g) g = new QActionGroup(this);
  return g;
}

TXqvImageList* TXqvBarManager::SmallImages() const {
  if (FImages.size() > 0 && FImages[0]) return FImages[0];
  return XqvProgramImageList(TXqvImageListKind::Small);
}

TXqvImageList* TXqvBarManager::LargeImages() const {
  if (FImages.size() > 1 && FImages[1]) return FImages[1];
  return XqvProgramImageList(TXqvImageListKind::Large);
}

// Either list may be null; SmallImages and LargeImages then fall back to the program's lists.
void TXqvBarManager::SetImages(TXqvImageList* aSmall, TXqvImageList* aLarge) {
  for (int i = 0; i < FImages.size(); ++i)
    if (FImages[i]) FImages[i]->OnChange().Remove(FImagesHandlers[i]);
  FImages = {aSmall, aLarge};
  for (int i = 0; i < 2; ++i)
    if (FImages[i])
      FImagesHandlers[i] = FImages[i]->OnChange().Add([this] {
        for (TXqvBarItem* item : FItems) item->Changed();
      });
  for (TXqvBarItem* item : FItems) item->Changed();
}
