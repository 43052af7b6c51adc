/*
 * Shows bar items as Qt widgets and menu entries, and carries clicks, edits and key tips back to
 * the items. XqvCreateItemView picks a widget by the item's kind and the wanted style, while menus
 * make a TXqvMenuAction for the plain entries. A view registers with its item and copies the
 * item's state in SyncFromItem; toolbars, menus and the gallery drop-down register with a list of
 * links and build their children from it in RebuildFromLinks. Input goes to the item first and the
 * view then copies the result, so the item holds the state and the view only mirrors it. A click
 * may rebuild or delete the very view it came from, which is why removed widgets are deleted later
 * and handlers guard themselves with a QPointer.
 */
#include "Xqv.Cli.Ui.BarViews.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QSizeGrip>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Ui.Ribbon.h"

namespace {

// Pixel heights of the two view sizes. A large view is as tall as three small ones (3 x 22 = 66),
// a relation to keep in mind when changing either number.
constexpr int kSmallHeight = 22;
constexpr int kLargeHeight = 66;

}  // namespace

QString XqvTwoLineCaption(const QString& aCaption, const QFontMetrics& aMetrics) {
  // Short captions keep one line. Longer ones break at the blank that makes
  // the wider line narrowest; a single word is never broken.
  if (aCaption.size() < 10 || !aCaption.contains(QLatin1Char(' '))) return aCaption;
  int best = -1;
  int bestWidth = 0;
  for (int i = 0; i < aCaption.size(); ++i) {
    if (aCaption.at(i) != QLatin1Char(' ')) continue;
    // Both halves are measured as plain captions, but i counts in the original text, where the
    // break is put. If all letters were equally wide, "Insert Table Row" would give 9 for the
    // first blank ("Table Row") and 12 for the second ("Insert Table"), so it breaks after
    // "Insert". On a tie the earlier blank stays.
    const int w = std::max(aMetrics.horizontalAdvance(XqvPlainCaption(aCaption.left(i))),
                           aMetrics.horizontalAdvance(XqvPlainCaption(aCaption.mid(i + 1))));
    if (best < 0 || w < bestWidth) {
      best = i;
      bestWidth = w;
    }
  }
  QString s = aCaption;
  // The early return above has made sure that there is a blank, so best is a valid index here.
  s[best] = QLatin1Char('\n');
  return s;
}

namespace {

// The gallery's image size, else the entry's glyph or its image list's.
QSize EntryImageSize(const TXqvGalleryItem* aGallery, const TXqvGalleryGroupItem* aEntry) {
  if (!aGallery->ImageSize().isEmpty()) return aGallery->ImageSize();
  if (aEntry && !aEntry->Glyph().isNull()) return aEntry->Glyph().size();
  // An image list has one size for both sides. With no gallery size, glyph or list, the 16 x 16
  // below keeps a cell from shrinking to its margins.
  if (aGallery->Images()) return QSize(aGallery->Images()->Size(), aGallery->Images()->Size());
  return QSize(16, 16);
}

// Closes the popups from the innermost outwards, as closing one makes the next one active. A popup
// that refuses to close ends the loop, which would otherwise ask it again forever.
void CloseOpenMenus() {
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (!popup->close()) break;
  }
}

}  // namespace

// Takes a widget out of use at once but deletes it only when control is back in the event loop,
// since the call may come from a click handler of that same widget. Until then it is still a child
// of its parent, so the property lets searches such as TXqvToolbarView::ItemView pass over it.
void XqvRetireWidget(QWidget* aWidget) {
  // Its item no longer reaches it (it would show it again on a change).
  if (auto* view = dynamic_cast<TXqvItemViewBase*>(aWidget)) view->Detach();
  aWidget->hide();
  aWidget->setProperty("xqvRetired", true);
  aWidget->deleteLater();
}

bool XqvIsRetired(const QWidget* aWidget) { return aWidget->property("xqvRetired").toBool(); }

// Makes a label centred on the bottom edge of aRect, which is given in the anchor's coordinates.
// The label is a child of the window and not of the anchor, so it may reach beyond the anchor
// without being clipped. The caller may delete it earlier; otherwise it goes with the window.
QLabel* XqvShowKeyTipLabel(const QString& aTip, QWidget* aAnchor, const QRect& aRect) {
  QWidget* window = aAnchor->window();
  auto* label = new QLabel(aTip, window);
  label->setObjectName(QStringLiteral("ribbonKeyTip"));
  QFont font = aAnchor->font();
  // A font set in pixels reports a point size of -1; the lower bound turns that into 6 points as
  // well.
  font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1));
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  const QPalette pal = QApplication::palette();
  label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 2px;"
                                      " padding: 0px 3px; }")
                           .arg(pal.color(QPalette::ToolTipBase).name(), pal.color(QPalette::ToolTipText).name(),
                                pal.color(QPalette::Mid).name()));
  label->adjustSize();
  label->resize(std::max(label->width(), 16), label->height());
  const QPoint anchor = aAnchor->mapTo(window, QPoint(aRect.center().x(), aRect.bottom()));
  QPoint at(anchor.x() - label->width() / 2, anchor.y() - label->height() / 2);
  // Pushes the label back inside the window: a label 20 wide around x = 5 would start at -5 and is
  // moved to 0. The inner max keeps the upper bound from falling below 0 when the label is wider
  // than the window, because std::clamp needs ordered bounds.
  at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - label->width())));
  at.setY(std::clamp(at.y(), 0, std::max(0, window->height() - label->height())));
  label->move(at);
  label->show();
  label->raise();
  return label;
}

// Stores the tip in upper case, as Type compares it with upper-cased keys. An item without a key
// tip can be passed as it is; it simply gets no label.
void TXqvKeyTips::Add(const QString& aTip, QWidget* aAnchor, const QRect& aRect, std::function<void()> aRun) {
  if (aTip.isEmpty() || !aAnchor) return;
  FTips.append({aTip.toUpper(), XqvShowKeyTipLabel(aTip.toUpper(), aAnchor, aRect), std::move(aRun)});
}

void TXqvKeyTips::Clear() {
  // A label that went away with its window leaves a null pointer here, and deleting null does
  // nothing.
  for (const TTip& t : FTips) delete t.Label.data();
  FTips.clear();
  FTyped.clear();
}

QStringList TXqvKeyTips::Shown() const {
  QStringList tips;
  for (const TTip& t : FTips)
    if (t.Label && !t.Label->isHidden()) tips.append(t.Tip);
  return tips;
}

// Narrows the tips key by key. With the tips H, FA and FB, the key F hides H and a following B
// runs FB; a key that leads to no tip is dropped and the typed text stays. A complete match runs
// at once, so with both F and FA in a set FA could not be reached: no tip should be the beginning
// of another.
void TXqvKeyTips::Type(const QKeyEvent* aKey) {
  if (aKey->key() == Qt::Key_Backspace) {
    // Chopping an empty text changes nothing. The loop at the end then shows again the labels that
    // fit the shorter text.
    FTyped.chop(1);
  } else {
    const QString text = aKey->text().toUpper();
    if (text.size() != 1 || !text.at(0).isLetterOrNumber()) return;
    const QString typed = FTyped + text;
    if (std::none_of(FTips.begin(), FTips.end(), [&](const TTip& t) { return t.Tip.startsWith(typed); })) return;
    FTyped = typed;
    for (const TTip& t : FTips)
      if (t.Tip == typed) {
        // The run may clear this set.
        const std::function<void()> run = t.Run;
        run();
        return;
      }
  }
  for (const TTip& t : FTips)
    if (t.Label) t.Label->setVisible(t.Tip.startsWith(FTyped));
}

// The item's own glyph comes before the manager's image lists. An image index without a picture
// gives a null icon and not a blank one, because the button view decides by icon().isNull()
// whether it must show the caption.
QIcon XqvItemIcon(const TXqvBarItem* aItem, bool isLarge) {
  if (aItem && !aItem->Glyph().isNull()) return QIcon(QPixmap::fromImage(aItem->Glyph()));
  if (!aItem || aItem->ImageIndex() < 0 || !aItem->Manager()) return QIcon();
  TXqvImageList* list = isLarge ? aItem->Manager()->LargeImages() : aItem->Manager()->SmallImages();
  if (!list || list->GetSvgText(aItem->ImageIndex()).isEmpty()) return QIcon();
  return list->Icon(aItem->ImageIndex());
}

// Starts at the widget itself and climbs through its parents. The result is null outside a ribbon,
// which callers use to leave the ribbon's context menu out.
TXqvRibbon* XqvRibbonOf(const QWidget* aWidget) {
  for (const QWidget* w = aWidget; w; w = w->parentWidget())
    if (auto* r = dynamic_cast<const TXqvRibbon*>(w)) return const_cast<TXqvRibbon*>(r);
  return nullptr;
}

// Null for a widget that is no item view, such as a separator line, and for a view that has been
// detached from its item.
TXqvBarItem* XqvItemOfView(const QWidget* aView) {
  if (auto* v = dynamic_cast<const TXqvItemViewBase*>(aView)) return v->Item();
  return nullptr;
}

// The casts below rely on Kind() telling the item's real class. The result is null for a null item
// and for a separator, so callers that place the view must test it. Without a parent the caller
// has to hand the view to an owner, as the menu does with its QWidgetAction.
QWidget* XqvCreateItemView(TXqvBarItem* aItem, TXqvItemViewStyle aStyle, QWidget* aParent) {
  if (!aItem) return nullptr;
  switch (aItem->Kind()) {
    case TXqvBarItemKind::Separator:
      return nullptr;
    case TXqvBarItemKind::Static:
      return new TXqvStaticView(aItem, aStyle, aParent);
    case TXqvBarItemKind::Edit:
    case TXqvBarItemKind::Combo:
    case TXqvBarItemKind::FontNameCombo:
      return new TXqvEditView(static_cast<TXqvBarEdit*>(aItem), aStyle, aParent);
    case TXqvBarItemKind::ControlContainer:
      return new TXqvContainerView(static_cast<TXqvBarControlContainer*>(aItem), aStyle, aParent);
    case TXqvBarItemKind::Gallery: {
      auto* gallery = static_cast<TXqvGalleryItem*>(aItem);
      // Only a large, uncollapsed gallery shows its entries in place. In the other cases it is a
      // button whose click opens the drop-down.
      if (aStyle == TXqvItemViewStyle::Large && !gallery->IsCollapsed())
        return new TXqvInRibbonGalleryView(gallery, aParent);
      return new TXqvButtonView(aItem, aStyle, aParent);
    }
    case TXqvBarItemKind::Button:
    case TXqvBarItemKind::SubItem:
      return new TXqvButtonView(aItem, aStyle, aParent);
  }
  return nullptr;
}

// --- TXqvItemViewBase ----------------------------------------------------------

TXqvItemViewBase::TXqvItemViewBase(TXqvBarItem* aItem, QWidget* aSelf, TXqvItemViewStyle aStyle)
    : FItem(aItem), FSelf(aSelf), FStyle(aStyle) {
  // This runs before the body of the derived constructor, when the derived view has no child
  // widgets yet. The derived constructors therefore call SyncFromItem themselves once they are set
  // up.
  if (aItem) aItem->AddView(aSelf);
}

// Takes the view off its item's list, so that the item does not reach a destroyed widget. After
// XqvRetireWidget the item is already null and nothing is left to do.
TXqvItemViewBase::~TXqvItemViewBase() { Detach(); }

void TXqvItemViewBase::SyncVisible() {
  const bool visible = FItem && FItem->IsVisible();
  // A view waiting in a menu's widget entry has no parent yet: shown now it
  // would be a window of its own. The menu shows it when it places it.
  if (!FSelf->parentWidget()) {
    if (!visible) FSelf->hide();
    return;
  }
  FSelf->setVisible(visible);
}

void TXqvItemViewBase::Detach() {
  if (FItem) FItem->RemoveView(FSelf);
  FItem = nullptr;
}

// Shared first step of the views' event(): true means the event is used up and the Qt base class
// must not see it. A tool tip event is used up even when there is no text, and then a tip still on
// screen is hidden.
bool TXqvItemViewBase::HandleViewEvent(QEvent* aEvent) {
  if (aEvent->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(aEvent);
    const QString html = XqvScreenTipHtml(FItem);
    if (html.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), html, FSelf);
    return true;
  }
  // Only these three styles ask for the ribbon's context menu. Other styles, and views outside a
  // ribbon, return false and keep Qt's own handling.
  if (aEvent->type() == QEvent::ContextMenu && FItem &&
      (FStyle == TXqvItemViewStyle::Large || FStyle == TXqvItemViewStyle::Small ||
       FStyle == TXqvItemViewStyle::QuickAccess)) {
    if (TXqvRibbon* ribbon = XqvRibbonOf(FSelf)) {
      ribbon->ShowContextMenu(FItem, FStyle == TXqvItemViewStyle::QuickAccess,
                              static_cast<QContextMenuEvent*>(aEvent)->globalPos());
      return true;
    }
  }
  return false;
}

// --- TXqvButtonView ------------------------------------------------------------

TXqvButtonView::TXqvButtonView(TXqvBarItem* aItem, TXqvItemViewStyle aStyle, QWidget* aParent)
    : QToolButton(aParent), TXqvItemViewBase(aItem, this, aStyle) {
  setObjectName(aItem->Name());
  setAutoRaise(true);
  // Without a focus policy a click leaves the keyboard focus in the widget that had it.
  setFocusPolicy(Qt::NoFocus);
  switch (aStyle) {
    case TXqvItemViewStyle::Large:
      setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      setIconSize(QSize(32, 32));
      setFixedHeight(kLargeHeight);
      setMinimumWidth(44);
      break;
    case TXqvItemViewStyle::QuickAccess:
      setToolButtonStyle(Qt::ToolButtonIconOnly);
      setIconSize(QSize(16, 16));
      setFixedSize(kSmallHeight + 2, kSmallHeight);
      break;
    case TXqvItemViewStyle::Backstage:
      setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      setIconSize(QSize(16, 16));
      setMinimumHeight(34);
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      break;
    default:
      setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      setIconSize(QSize(16, 16));
      setFixedHeight(kSmallHeight);
      break;
  }
  if (auto* button = dynamic_cast<TXqvBarButton*>(aItem); button && button->DropDownMenu()) {
    FMenu = new TXqvMenuView(button->DropDownMenu(), this);
    setMenu(FMenu);
    // A split button runs its click on the main part and opens the menu on the arrow. With
    // InstantPopup any press opens the menu and clicked is not emitted.
    setPopupMode(button->IsSplit() ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
  } else if (auto* sub = dynamic_cast<TXqvBarSubItem*>(aItem)) {
    FMenu = new TXqvMenuView(sub, this);
    setMenu(FMenu);
    setPopupMode(QToolButton::InstantPopup);
  }
  connect(this, &QToolButton::clicked, this, [this] {
    if (!FItem) return;
    if (auto* gallery = dynamic_cast<TXqvGalleryItem*>(FItem.data())) {
      gallery->DropDown(this);
      return;
    }
    if (FItem->Kind() == TXqvBarItemKind::SubItem) return;
    // Click may rebuild the bar and delete this button, so nothing of it may be touched afterwards
    // without asking self. A checkable QToolButton has already toggled itself when clicked
    // arrives, and the sync below puts back what the item says.
    QPointer<TXqvButtonView> self(this);
    FItem->Click();
    // A radio button that stayed down, or a click the action refused.
    if (self && FItem) SyncFromItem();
  });
  SyncFromItem();
}

void TXqvButtonView::SyncFromItem() {
  if (!FItem) {
    hide();
    return;
  }
  const bool large = FStyle == TXqvItemViewStyle::Large;
  QString caption = FItem->Caption();
  if (large) caption = XqvTwoLineCaption(caption, fontMetrics());
  setText(caption);
  // Has to come before the style is chosen below, because that choice asks icon() whether there is
  // a picture to show.
  setIcon(XqvItemIcon(FItem, large));
  if (FStyle == TXqvItemViewStyle::Small || FStyle == TXqvItemViewStyle::SmallGlyph ||
      FStyle == TXqvItemViewStyle::StatusBar) {
    // Glyph only: the caption stays in the tool tip; an item without an
    // image keeps its caption.
    const bool glyphOnly = (FItem->PaintStyle() == TXqvPaintStyle::psGlyph || FStyle == TXqvItemViewStyle::SmallGlyph) &&
                           !icon().isNull();
    setToolButtonStyle(glyphOnly ? Qt::ToolButtonIconOnly
                                 : icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
  }
  setEnabled(FItem->IsEnabled());
  // Only items of the kind Button show a check mark, even if the action of another kind is
  // checkable. Checkable is set first, since setChecked has no effect on a button that is not
  // checkable.
  const bool checkable = FItem->Action()->isCheckable() && FItem->Kind() == TXqvBarItemKind::Button;
  setCheckable(checkable);
  if (checkable) setChecked(FItem->IsChecked());
  SyncVisible();
}

// Returns false when there is nothing to open, so the caller can do something else. The key tip
// wish is set before showMenu, which returns only after the menu has closed.
bool TXqvButtonView::OpenMenu(bool withKeyTips) {
  if (auto* gallery = dynamic_cast<TXqvGalleryItem*>(FItem.data())) {
    gallery->DropDown(this);
    return true;
  }
  if (!FMenu) return false;
  if (auto* menu = dynamic_cast<TXqvMenuView*>(FMenu)) menu->SetKeyTipsOnShow(withKeyTips);
  showMenu();
  return true;
}

bool TXqvButtonView::event(QEvent* aEvent) {
  if (HandleViewEvent(aEvent)) return true;
  return QToolButton::event(aEvent);
}

// --- TXqvEditView --------------------------------------------------------------

TXqvEditView::TXqvEditView(TXqvBarEdit* aItem, TXqvItemViewStyle aStyle, QWidget* aParent)
    : QWidget(aParent), TXqvItemViewBase(aItem, this, aStyle) {
  setObjectName(aItem->Name());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(4);
  FLabel = new QLabel(this);
  layout->addWidget(FLabel);
  // Everything but a plain Edit gets a combo box, so exactly one of FCombo and FEdit is set.
  // FillCombo and SyncFromItem cast the item to TXqvBarCombo on the strength of this.
  const bool isCombo = aItem->Kind() != TXqvBarItemKind::Edit;
  if (isCombo) {
    FCombo = new QComboBox(this);
    FCombo->setMaxVisibleItems(20);
    // The list is the item's: a typed text is a choice, not a new entry.
    FCombo->setInsertPolicy(QComboBox::NoInsert);
    // activated is emitted for a choice of the user and not for changes made by code, so refilling
    // the list does not commit anything.
    connect(FCombo, &QComboBox::activated, this, [this] { Commit(); });
    layout->addWidget(FCombo);
  } else {
    FEdit = new QLineEdit(this);
    connect(FEdit, &QLineEdit::editingFinished, this, [this] { Commit(); });
    layout->addWidget(FEdit);
  }
  // A width set on the item wins. Without one a font name combo gets 150 pixels, another combo 70
  // and an edit 110.
  const int width = aItem->Width() > 0 ? aItem->Width()
                    : aItem->Kind() == TXqvBarItemKind::FontNameCombo ? 150 : isCombo ? 70 : 110;
  Editor()->setFixedWidth(width);
  setFixedHeight(kSmallHeight);
  SyncFromItem();
}

QWidget* TXqvEditView::Editor() const { return FCombo ? static_cast<QWidget*>(FCombo) : FEdit; }

// Selects the old text so that typing replaces it. A combo that is not editable has no line edit
// and only gets the focus.
void TXqvEditView::FocusEditor() {
  Editor()->setFocus(Qt::ShortcutFocusReason);
  if (FEdit) FEdit->selectAll();
  else if (FCombo->lineEdit()) FCombo->lineEdit()->selectAll();
}

void TXqvEditView::Commit() {
  // SyncFromItem also changes the editor, and what it writes must not come back to the item as an
  // entry of the user.
  if (FSyncing || !FItem) return;
  auto* edit = static_cast<TXqvBarEdit*>(FItem.data());
  edit->UserSetText(FCombo ? FCombo->currentText() : FEdit->text());
}

void TXqvEditView::FillCombo() {
  auto* combo = static_cast<TXqvBarCombo*>(FItem.data());
  QStringList mru;
  if (auto* font = dynamic_cast<TXqvBarFontNameCombo*>(combo)) mru = font->GetMRUFontNames();
  // Refilling clears the combo box and with it the current choice, so it is done only when the
  // items or the recent fonts have really changed.
  if (combo->Items() == FShownItems && mru == FShownMRU) return;
  FShownItems = combo->Items();
  FShownMRU = mru;
  FCombo->clear();
  FCombo->addItems(mru);
  // The recent fonts stand above the full list. With Arial as recent font and the items Arial,
  // Courier and Times the rows are Arial, a separator, Arial, Courier, Times; a search for Arial
  // then finds row 0.
  if (!mru.isEmpty()) FCombo->insertSeparator(FCombo->count());
  FCombo->addItems(FShownItems);
}

void TXqvEditView::SyncFromItem() {
  if (!FItem) {
    hide();
    return;
  }
  // Stays set to the end of the method, because disabling or hiding an editor that has the focus
  // takes the focus away and can emit editingFinished, which would call Commit.
  FSyncing = true;
  auto* edit = static_cast<TXqvBarEdit*>(FItem.data());
  const QString caption = FItem->Caption();
  FLabel->setText(caption);
  FLabel->setVisible(!caption.isEmpty());
  if (FCombo) {
    auto* combo = static_cast<TXqvBarCombo*>(edit);
    // Turning editing on creates a new line edit and turning it off destroys it. The signal is
    // therefore connected at each change to editable, and the comparison keeps one line edit from
    // being connected twice.
    if (FCombo->isEditable() != combo->IsEditable()) {
      FCombo->setEditable(combo->IsEditable());
      if (FCombo->lineEdit())
        connect(FCombo->lineEdit(), &QLineEdit::editingFinished, this, [this] { Commit(); });
    }
    FillCombo();
    if (FCombo->currentText() != edit->Text()) {
      // MatchFixedString ignores case. For a text that is not in the list the index is -1, which
      // empties a combo that cannot be edited; an editable one shows the text as it is.
      const int i = FCombo->findText(edit->Text(), Qt::MatchFixedString);
      if (FCombo->isEditable()) FCombo->setEditText(edit->Text());
      else FCombo->setCurrentIndex(i);
    }
  } else if (FEdit->text() != edit->Text()) {
    // setText moves the cursor to the end and drops the selection, so it is kept for texts that
    // really differ.
    FEdit->setText(edit->Text());
  }
  setEnabled(FItem->IsEnabled());
  SyncVisible();
  FSyncing = false;
}

bool TXqvEditView::event(QEvent* aEvent) {
  if (HandleViewEvent(aEvent)) return true;
  return QWidget::event(aEvent);
}

// --- TXqvStaticView ------------------------------------------------------------

TXqvStaticView::TXqvStaticView(TXqvBarItem* aItem, TXqvItemViewStyle aStyle, QWidget* aParent)
    : QLabel(aParent), TXqvItemViewBase(aItem, this, aStyle) {
  setObjectName(aItem->Name());
  setFixedHeight(kSmallHeight);
  setContentsMargins(4, 0, 4, 0);
  SyncFromItem();
}

// A label takes no input, so state flows only from the item to the view.
void TXqvStaticView::SyncFromItem() {
  if (!FItem) {
    hide();
    return;
  }
  setText(FItem->Caption());
  setEnabled(FItem->IsEnabled());
  SyncVisible();
}

bool TXqvStaticView::event(QEvent* aEvent) {
  if (HandleViewEvent(aEvent)) return true;
  return QLabel::event(aEvent);
}

// --- TXqvContainerView ---------------------------------------------------------

TXqvContainerView::TXqvContainerView(TXqvBarControlContainer* aItem, TXqvItemViewStyle aStyle, QWidget* aParent)
    : QWidget(aParent), TXqvItemViewBase(aItem, this, aStyle), FControl(aItem->Control()) {
  setObjectName(aItem->Name());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 0, 2, 0);
  if (FControl) {
    // The newest view shows the control.
    layout->addWidget(FControl);
    // Undoes the explicit hide that the destructor of an earlier view leaves on the control.
    FControl->show();
  }
  SyncFromItem();
}

// Adding the control to a newer view's layout makes it a child of that view, and then this one
// must leave it alone. If it is still a child here, it is let go first, because QWidget's
// destructor deletes the children.
TXqvContainerView::~TXqvContainerView() {
  // The control belongs to its item, not to this view.
  if (FControl && FControl->parentWidget() == this) {
    FControl->hide();
    FControl->setParent(nullptr);
  }
}

void TXqvContainerView::SyncFromItem() {
  if (!FItem) {
    hide();
    return;
  }
  setEnabled(FItem->IsEnabled());
  SyncVisible();
}

// --- TXqvGalleryView -----------------------------------------------------------

TXqvGalleryView::TXqvGalleryView(TXqvGalleryItem* aGallery, int aColumns, int aMaxRows, QWidget* aParent)
    : QWidget(aParent),
      TXqvItemViewBase(aGallery, this, TXqvItemViewStyle::Small),
      FColumns(std::max(1, aColumns)),
      FMaxRows(aMaxRows) {
  setObjectName(aGallery->Name() + QStringLiteral("Grid"));
  // Move events are needed with no button pressed, as they mark the entry under the pointer.
  setMouseTracking(true);
}

void TXqvGalleryView::SetColumns(int aColumns) {
  // At least one column, since Layout divides by this number.
  FColumns = std::max(1, aColumns);
  SyncFromItem();
}

void TXqvGalleryView::SetFitToWidth(bool aFit) {
  FFitWidth = aFit;
  QSizePolicy policy = sizePolicy();
  // A layout calls heightForWidth only for widgets whose size policy says so.
  policy.setHeightForWidth(aFit);
  setSizePolicy(policy);
  SyncFromItem();
}

namespace {

// Greedy wrapping at blanks; a word wider than the line is shortened in the
// middle rather than cut at the edge.
QStringList WrapText(const QString& aText, const QFontMetrics& aMetrics, int aWidth) {
  QStringList lines;
  QString line;
  for (const QString& word : aText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    // The first word of a line is taken even when it is too wide, and is shortened below. With
    // letters 10 wide and a width of 60, "a bb cccc" becomes "a bb" (40) and "cccc", because all
    // of it would need 90.
    if (aMetrics.horizontalAdvance(candidate) <= aWidth || line.isEmpty()) {
      line = candidate;
    } else {
      lines << line;
      line = word;
    }
    if (aMetrics.horizontalAdvance(line) > aWidth) line = aMetrics.elidedText(line, Qt::ElideMiddle, aWidth);
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}

QFont BoldOf(const QFont& aFont) {
  QFont bold = aFont;
  bold.setBold(true);
  return bold;
}

}  // namespace

// Lays the entries out in as many columns as aWidth holds and returns the height. heightForWidth
// passes no list and Layout passes FCells, so the height promised to a parent layout and the drawn
// one come from the same calculation.
int TXqvGalleryView::LayoutFitted(int aWidth, QList<TCell>* aCells) const {
  auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data());
  if (!gallery) return 0;
  const QFontMetrics fm(font());
  const QFontMetrics bold(BoldOf(font()));
  // The first entry's picture sets the size for the whole grid. In an empty gallery value(0) is
  // null and the size comes from the gallery, its image list or the 16 x 16 default.
  const QSize image = EntryImageSize(gallery, gallery->AllItems().value(0));
  // A cell holds at least its widest caption beside the picture.
  int minText = 100;
  for (TXqvGalleryGroupItem* e : gallery->AllItems())
    minText = std::max(minText, bold.horizontalAdvance(XqvPlainCaption(e->Caption())));
  const int chrome = image.width() + 14;
  // Example: a picture 32 wide gives a chrome of 46, and with a widest caption of 150 a cell needs
  // 196. A width of 600 then holds 3 columns, if FColumns allows them, of 200 pixels each with 154
  // for the text. FColumns is the upper limit, not the wanted number.
  const int columns = std::clamp(aWidth / std::max(1, chrome + minText), 1, FColumns);
  const int cellWidth = std::max(chrome + 20, aWidth / columns);
  const int textWidth = cellWidth - chrome;
  int y = 0;
  bool first = true;
  for (int g = 0; g < gallery->GroupCount(); ++g) {
    TXqvGalleryGroup* group = gallery->Group(g);
    if (!group->IsVisible() || group->Count() == 0) continue;
    if (!first) y += gallery->GroupSpacing();
    first = false;
    for (int i = 0; i < group->Count(); i += columns) {
      QList<TCell> row;
      int height = image.height() + 8;
      for (int c = 0; c < columns && i + c < group->Count(); ++c) {
        TXqvGalleryGroupItem* e = group->Item(i + c);
        TCell cell{e, QRect(), {}, {}};
        if (e->Description().isEmpty()) {
          cell.Caption = WrapText(XqvPlainCaption(e->Caption()), fm, textWidth);
        } else {
          cell.Caption = WrapText(XqvPlainCaption(e->Caption()), bold, textWidth);
          cell.Description = WrapText(e->Description(), fm, textWidth);
        }
        const int lines = int(cell.Caption.size() + cell.Description.size());
        height = std::max(height, lines * fm.height() + 8);
        cell.Rect = QRect(c * cellWidth, 0, cellWidth, 0);
        row.append(cell);
      }
      for (TCell& cell : row) {
        // The height of a row is known only after its last cell, so the rectangles are finished in
        // this second pass. setTop leaves the bottom edge in place and so changes the height; the
        // height must be set after it.
        cell.Rect.setTop(y);
        cell.Rect.setHeight(height);
        if (aCells) aCells->append(cell);
      }
      y += height + group->RowSpacing();
    }
  }
  return y;
}

int TXqvGalleryView::heightForWidth(int aWidth) const {
  if (!FFitWidth) return QWidget::heightForWidth(aWidth);
  return LayoutFitted(aWidth, nullptr);
}

// Returns the wrapped caption and description lines. Only LayoutFitted stores lines, so the result
// is empty for a grid with fixed cells as well as for an entry without a cell.
QStringList TXqvGalleryView::DrawnLines(const TXqvGalleryGroupItem* aItem) const {
  Layout();
  for (const TCell& c : FCells)
    if (c.Item.data() == aItem) return c.Caption + c.Description;
  return {};
}

void TXqvGalleryView::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  // Only a fitted grid depends on the width, as its columns and line breaks follow from it. The
  // cells of a fixed grid stay where they are.
  if (FFitWidth) {
    FLaidOut = false;
    updateGeometry();
  }
}

void TXqvGalleryView::SyncFromItem() {
  // The layout is only marked as out of date; the next size query, hit test or paint event
  // computes it again.
  FLaidOut = false;
  updateGeometry();
  update();
}

QSize TXqvGalleryView::CellSize() const {
  auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data());
  if (!gallery) return QSize(20, 20);
  const QSize image = EntryImageSize(gallery, gallery->AllItems().value(0));
  const QFontMetrics fm(font());
  switch (gallery->ItemTextPosition()) {
    case TXqvGalleryTextPosition::itpNone:
      return image + QSize(6, 6);
    case TXqvGalleryTextPosition::itpBottom: {
      int w = image.width() + 8;
      for (TXqvGalleryGroupItem* e : gallery->AllItems()) w = std::max(w, fm.horizontalAdvance(e->Caption()) + 8);
      // The widest caption sets the width of all cells, but not beyond 140 pixels. Painting
      // shortens a longer caption with an ellipsis.
      return QSize(std::min(w, 140), image.height() + fm.height() + 10);
    }
    case TXqvGalleryTextPosition::itpRight: {
      int w = 80;
      bool descriptions = false;
      for (TXqvGalleryGroupItem* e : gallery->AllItems()) {
        w = std::max(w, std::max(fm.horizontalAdvance(e->Caption()), fm.horizontalAdvance(e->Description())));
        descriptions = descriptions || !e->Description().isEmpty();
      }
      const int textHeight = (descriptions ? 2 : 1) * fm.height();
      return QSize(image.width() + 14 + std::min(w, 260), std::max(image.height(), textHeight) + 8);
    }
  }
  return image;
}

void TXqvGalleryView::Layout() const {
  // Every method that reads FCells, FHeaders or FSize calls Layout first, and this makes the
  // repeated calls cheap.
  if (FLaidOut) return;
  FLaidOut = true;
  FCells.clear();
  FHeaders.clear();
  auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data());
  if (FFitWidth && gallery && gallery->ItemTextPosition() == TXqvGalleryTextPosition::itpRight) {
    // Before the widget has a width, the size of the fixed cells stands in for it.
    const int w = width() > 0 ? width() : CellSize().width() * FColumns;
    FSize = QSize(w, LayoutFitted(w, &FCells));
    return;
  }
  const QSize cell = CellSize();
  const int width = FColumns * cell.width();
  int y = 0;
  int rowsShown = 0;
  bool first = true;
  const QFontMetrics fm(font());
  if (gallery) {
    for (int g = 0; g < gallery->GroupCount(); ++g) {
      TXqvGalleryGroup* group = gallery->Group(g);
      if (!group->IsVisible() || group->Count() == 0) continue;
      if (!first) y += gallery->GroupSpacing();
      first = false;
      // FMaxRows 0 means no limit. Group headers appear only in such a grid; one with limited rows
      // uses its height for entries alone.
      if (FMaxRows == 0 && group->IsCaptionVisible() && !group->Caption().isEmpty()) {
        FHeaders.append({group->Caption(), QRect(0, y, width, fm.height() + 6)});
        y += fm.height() + 6;
      }
      for (int i = 0; i < group->Count(); ++i) {
        const int column = i % FColumns;
        // y moves on at the start of each further row. With 3 columns and 7 entries the rows start
        // at 0, 3 and 6, so y moves at 3 and 6 and the height of the last row is added after the
        // loop.
        if (column == 0 && i > 0) {
          y += cell.height() + group->RowSpacing();
        }
        if (column == 0) {
          // Rows are counted across all groups. With one row of 3 columns and a group of 7, the
          // entries 0 to 2 get cells and entry 3 ends the loop; entries without a cell are neither
          // painted nor found by ItemAt.
          if (FMaxRows > 0 && rowsShown >= FMaxRows) break;
          ++rowsShown;
        }
        FCells.append({group->Item(i), QRect(column * cell.width(), y, cell.width(), cell.height())});
      }
      y += cell.height();
      if (FMaxRows > 0 && rowsShown >= FMaxRows) break;
    }
  }
  FSize = QSize(std::max(width, cell.width()), std::max(y, cell.height()));
}

QSize TXqvGalleryView::sizeHint() const {
  Layout();
  // A grid with limited rows asks for its full rows even when there are fewer entries, so its size
  // does not depend on how many there are.
  if (FMaxRows > 0) {
    const QSize cell = CellSize();
    return QSize(FColumns * cell.width(), FMaxRows * cell.height());
  }
  return FSize;
}

QRect TXqvGalleryView::ItemRect(const TXqvGalleryGroupItem* aItem) const {
  Layout();
  for (const TCell& c : FCells)
    if (c.Item.data() == aItem) return c.Rect;
  return QRect();
}

// An entry may have been destroyed since the last layout; its cell is then passed over.
TXqvGalleryGroupItem* TXqvGalleryView::ItemAt(const QPoint& aPos) const {
  Layout();
  for (const TCell& c : FCells)
    if (c.Item && c.Rect.contains(aPos)) return c.Item.data();
  return nullptr;
}

void TXqvGalleryView::paintEvent(QPaintEvent*) {
  Layout();
  auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data());
  if (!gallery) return;
  QPainter p(this);
  const QPalette pal = palette();
  if (FMaxRows > 0) p.fillRect(rect(), pal.color(QPalette::Base));
  const QFontMetrics fm(font());
  for (const THeader& h : FHeaders) {
    p.fillRect(h.Rect, pal.color(QPalette::AlternateBase));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(pal.color(QPalette::Text));
    p.drawText(h.Rect.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, h.Caption);
    p.setFont(font());
  }
  QColor highlight = pal.color(QPalette::Highlight);
  for (const TCell& c : FCells) {
    TXqvGalleryGroupItem* e = c.Item.data();
    if (!e) continue;
    const QRect r = c.Rect.adjusted(1, 1, -1, -1);
    const bool hot = e == gallery->HotItem() && e->IsEnabled();
    if (e->IsSelected() || hot) {
      // Being selected outweighs being hot: an entry that is both gets the stronger fill and the
      // solid border.
      QColor fill = highlight;
      fill.setAlpha(e->IsSelected() ? 90 : 40);
      p.fillRect(r, fill);
      QColor border = highlight;
      border.setAlpha(e->IsSelected() ? 255 : 160);
      p.setPen(border);
      // drawRect with a one pixel pen reaches one pixel beyond the rectangle's width and height,
      // so the frame is made smaller to stay on the filled area.
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QIcon::Mode mode = e->IsEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QSize image = EntryImageSize(gallery, e);
    QRect imageRect;
    QRect textRect;
    switch (gallery->ItemTextPosition()) {
      case TXqvGalleryTextPosition::itpNone:
        imageRect = QRect(QPoint(0, 0), image);
        imageRect.moveCenter(c.Rect.center());
        break;
      case TXqvGalleryTextPosition::itpBottom:
        imageRect = QRect(c.Rect.left() + (c.Rect.width() - image.width()) / 2, c.Rect.top() + 4, image.width(),
                          image.height());
        textRect = QRect(c.Rect.left() + 2, imageRect.bottom() + 2, c.Rect.width() - 4, fm.height() + 2);
        break;
      case TXqvGalleryTextPosition::itpRight:
        imageRect = QRect(c.Rect.left() + 4, c.Rect.top() + (c.Rect.height() - image.height()) / 2, image.width(),
                          image.height());
        textRect = QRect(imageRect.right() + 6, c.Rect.top() + 2, c.Rect.right() - imageRect.right() - 8,
                         c.Rect.height() - 4);
        break;
    }
    if (!e->Glyph().isNull()) {
      QImage glyph = e->Glyph();
      if (!e->IsEnabled()) glyph = glyph.convertToFormat(QImage::Format_Grayscale8);
      p.drawImage(imageRect, glyph);
    } else if (gallery->Images() && e->ImageIndex() >= 0) {
      gallery->Images()->Draw(p, imageRect, e->ImageIndex(), mode);
    }
    if (!textRect.isEmpty() && FFitWidth && gallery->ItemTextPosition() == TXqvGalleryTextPosition::itpRight) {
      p.setPen(pal.color(e->IsEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
      const int lines = int(c.Caption.size() + c.Description.size());
      // Centres the whole block of lines in the cell, which may be taller because of its picture
      // or a neighbour. Two lines of 16 in a height of 40 start 4 pixels down.
      int y = c.Rect.top() + (c.Rect.height() - lines * fm.height()) / 2;
      p.setFont(c.Description.isEmpty() ? font() : BoldOf(font()));
      for (const QString& line : c.Caption) {
        p.drawText(QRect(textRect.left(), y, textRect.width(), fm.height()), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += fm.height();
      }
      p.setFont(font());
      for (const QString& line : c.Description) {
        p.drawText(QRect(textRect.left(), y, textRect.width(), fm.height()), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += fm.height();
      }
    } else if (!textRect.isEmpty()) {
      p.setPen(pal.color(e->IsEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
      if (gallery->ItemTextPosition() == TXqvGalleryTextPosition::itpBottom) {
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(XqvPlainCaption(e->Caption()), Qt::ElideRight, textRect.width()));
      } else if (e->Description().isEmpty()) {
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, XqvPlainCaption(e->Caption()));
      } else {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(textRect, Qt::AlignTop | Qt::AlignLeft, XqvPlainCaption(e->Caption()));
        p.setFont(font());
        p.drawText(textRect, Qt::AlignBottom | Qt::AlignLeft, e->Description());
      }
    }
  }
}

void TXqvGalleryView::mouseMoveEvent(QMouseEvent* aEvent) {
  auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data());
  if (!gallery) return;
  TXqvGalleryGroupItem* e = ItemAt(aEvent->position().toPoint());
  // The hot entry belongs to the gallery and not to this grid, so it is reported only when it
  // changes.
  if (e != gallery->HotItem()) gallery->HotTrack(e);
}

void TXqvGalleryView::leaveEvent(QEvent*) {
  if (auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data()); gallery && gallery->HotItem())
    gallery->HotTrack(nullptr);
}

void TXqvGalleryView::focusInEvent(QFocusEvent* aEvent) {
  QWidget::focusInEvent(aEvent);
  auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data());
  // A popup that has just opened gives the grid the focus too, but then no entry is marked until a
  // key or the pointer picks one.
  if (!gallery || gallery->HotItem() || aEvent->reason() == Qt::PopupFocusReason) return;
  // Reached by the keys: the first entry that can be chosen is marked.
  Layout();
  for (const TCell& c : FCells)
    if (c.Item && c.Item->IsEnabled()) {
      gallery->HotTrack(c.Item);
      update();
      return;
    }
}

void TXqvGalleryView::keyPressEvent(QKeyEvent* aEvent) {
  auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data());
  Layout();
  if (!gallery || FCells.isEmpty()) {
    aEvent->ignore();
    return;
  }
  // The key handling starts from the gallery's hot entry; -1 stands for none.
  int at = -1;
  for (int i = 0; i < FCells.size(); ++i)
    if (FCells.at(i).Item.data() == gallery->HotItem()) at = i;
  const auto mark = [&](int anIndex) {
    gallery->HotTrack(anIndex >= 0 ? FCells.at(anIndex).Item.data() : nullptr);
    update();
  };
  switch (aEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
      TXqvGalleryGroupItem* e = at >= 0 ? FCells.at(at).Item.data() : nullptr;
      if (!e || !e->IsEnabled()) break;
      QPointer<TXqvGalleryView> self(this);
      // The click may destroy this grid. FOnClicked is a member, so it may be invoked only while
      // self is still set; the holders use it to close the popup around the grid.
      gallery->ClickItem(e);
      if (self) FOnClicked.Invoke();
      return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int step = aEvent->key() == Qt::Key_Left ? -1 : 1;
      // Disabled entries are skipped and the search does not wrap around. With nothing marked,
      // Right begins at the first entry and Left finds none. The key counts as used even when the
      // mark does not move.
      for (int i = at + step; i >= 0 && i < FCells.size(); i += step)
        if (FCells.at(i).Item && FCells.at(i).Item->IsEnabled()) {
          mark(i);
          return;
        }
      return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // The nearest entry straight above or below; none: the menu's turn.
      const bool down = aEvent->key() == Qt::Key_Down;
      // With nothing marked the search starts from a made-up place outside the grid: top -1 for
      // Down, so that the row at 0 counts as below it, and height() for Up. Its x of 0 favours the
      // left column.
      const QRect from = at >= 0 ? FCells.at(at).Rect : QRect(0, down ? -1 : height(), 1, 1);
      int best = -1;
      for (int i = 0; i < FCells.size(); ++i) {
        const QRect r = FCells.at(i).Rect;
        if (!FCells.at(i).Item || !FCells.at(i).Item->IsEnabled()) continue;
        if (down ? r.top() <= from.top() : r.top() >= from.top()) continue;
        if (best < 0) {
          best = i;
          continue;
        }
        const QRect b = FCells.at(best).Rect;
        // The nearest row wins first, and within it the cell whose centre is nearest. With 3
        // columns of cells 30 high, Down from entry 1 finds the entries 3 to 5 with a distance of
        // 30, and 4 lies straight below; entry 7 is in line too but 60 away.
        const int rowGap = std::abs(r.top() - from.top()) - std::abs(b.top() - from.top());
        if (rowGap < 0 || (rowGap == 0 && std::abs(r.center().x() - from.center().x()) <
                                               std::abs(b.center().x() - from.center().x())))
          best = i;
      }
      if (best >= 0) {
        mark(best);
        return;
      }
      // Takes the mark away before the key goes on to the parent, so that it does not stay behind
      // when the menu moves to another entry.
      mark(-1);
      break;
    }
    default: break;
  }
  aEvent->ignore();
}

void TXqvGalleryView::mouseReleaseEvent(QMouseEvent* aEvent) {
  auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data());
  if (!gallery || aEvent->button() != Qt::LeftButton) return;
  TXqvGalleryGroupItem* e = ItemAt(aEvent->position().toPoint());
  if (!e || !e->IsEnabled()) return;
  // As with the keys, the click may destroy the grid before the signal is invoked.
  QPointer<TXqvGalleryView> self(this);
  gallery->ClickItem(e);
  if (self) FOnClicked.Invoke();
}

bool TXqvGalleryView::event(QEvent* aEvent) {
  // Each entry has a tip of its own, so the shared HandleViewEvent, which shows the tip of the
  // whole item, is not used here.
  if (aEvent->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(aEvent);
    TXqvGalleryGroupItem* e = ItemAt(help->pos());
    if (e && !e->Caption().isEmpty()) QToolTip::showText(help->globalPos(), XqvScreenTipHtml(XqvPlainCaption(e->Caption()), e->Description()), this);
    else QToolTip::hideText();
    return true;
  }
  return QWidget::event(aEvent);
}

// --- TXqvInRibbonGalleryView ---------------------------------------------------

TXqvInRibbonGalleryView::TXqvInRibbonGalleryView(TXqvGalleryItem* aGallery, QWidget* aParent)
    : QWidget(aParent), TXqvItemViewBase(aGallery, this, TXqvItemViewStyle::Large) {
  setObjectName(aGallery->Name());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The grid is itself a view of the same gallery and gets its own syncs. This outer view adds the
  // drop-down button and sets the grid's size.
  FGrid = new TXqvGalleryView(aGallery, aGallery->InRibbonColumnCount(), 1, this);
  layout->addWidget(FGrid, 0, Qt::AlignTop);
  FMore = new QToolButton(this);
  FMore->setObjectName(aGallery->Name() + QStringLiteral("DropDown"));
  FMore->setArrowType(Qt::DownArrow);
  FMore->setAutoRaise(true);
  FMore->setFocusPolicy(Qt::NoFocus);
  FMore->setFixedWidth(16);
  FMore->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  layout->addWidget(FMore);
  connect(FMore, &QToolButton::clicked, this, [this] {
    if (auto* g = static_cast<TXqvGalleryItem*>(FItem.data())) g->DropDown(this);
  });
  setFixedHeight(kLargeHeight);
  SyncFromItem();
}

void TXqvInRibbonGalleryView::SyncFromItem() {
  auto* gallery = static_cast<TXqvGalleryItem*>(FItem.data());
  if (!gallery) {
    hide();
    return;
  }
  // As many rows as the group's height holds.
  const int rows = std::max(1, kLargeHeight / std::max(1, FGrid->CellSize().height()));
  int columns = std::max(1, gallery->InRibbonColumnCount());
  // A limit of 0 means none. With 7 columns wished by the gallery and a limit of 4, the grid shows
  // 4.
  if (FColumnLimit > 0) columns = std::min(columns, FColumnLimit);
  FGrid->SetColumns(columns);
  FGrid->setFixedSize(columns * FGrid->CellSize().width(), std::min(kLargeHeight, rows * FGrid->CellSize().height()));
  setEnabled(gallery->IsEnabled());
  SyncVisible();
}

void TXqvInRibbonGalleryView::SetColumnLimit(int aLimit) {
  // Setting the same limit again must not start another layout.
  if (FColumnLimit == aLimit) return;
  FColumnLimit = aLimit;
  SyncFromItem();
}

// --- TXqvMenuAction / TXqvMenuView ---------------------------------------------

TXqvMenuAction::TXqvMenuAction(TXqvBarItem* aItem, QObject* aParent) : QAction(aParent), FItem(aItem) {
  setObjectName(aItem->Name());
  aItem->AddView(this);
  connect(this, &QAction::triggered, this, [this] {
    // The click may rebuild the menu and delete this entry with it. If it is still there, it takes
    // the item's state again, because Qt has already toggled a checkable action.
    QPointer<TXqvMenuAction> self(this);
    if (FItem) FItem->Click();
    if (self && FItem) SyncFromItem();
  });
  SyncFromItem();
}

TXqvMenuAction::~TXqvMenuAction() {
  if (FItem) FItem->RemoveView(this);
}

void TXqvMenuAction::SyncFromItem() {
  if (!FItem) {
    setVisible(false);
    return;
  }
  setText(FItem->Caption());
  setIcon(XqvItemIcon(FItem, false));
  // A static item is shown as a disabled entry, so it can be read but not chosen.
  setEnabled(FItem->IsEnabled() && FItem->Kind() != TXqvBarItemKind::Static);
  const bool checkable = FItem->Action()->isCheckable() && FItem->Kind() == TXqvBarItemKind::Button;
  setCheckable(checkable);
  if (checkable) setChecked(FItem->IsChecked());
  setShortcut(FItem->Action()->shortcut());
  // The shortcut is shown beside the entry. The narrow context keeps it from competing with the
  // item's own action, which has the same keys.
  setShortcutContext(Qt::WidgetShortcut);
  setToolTip(FItem->Hint());
  setVisible(FItem->IsVisible());
}

TXqvMenuView::TXqvMenuView(TXqvItemLinks* aLinks, QWidget* aParent)
    : QMenu(aParent), FLinks(aLinks), FLinksObject(dynamic_cast<QObject*>(aLinks)) {
  setObjectName(aLinks->LinksName());
  // FLinks is a plain pointer to an interface; FLinksObject is the same object seen as a QObject
  // and tells whether it still exists. It has to be tested before FLinks is used.
  aLinks->AddLinksView(this);
  connect(this, &QMenu::aboutToShow, this, [this] {
    if (!FLinksObject) return;
    if (auto* popup = dynamic_cast<TXqvPopupMenu*>(FLinks)) popup->OnPopup().Invoke(popup);
    else if (auto* sub = dynamic_cast<TXqvBarSubItem*>(FLinks)) sub->OnPopup().Invoke(sub);
    // The popup handlers above may change the links or even destroy their owner, so both are
    // looked at only now, just before the menu appears.
    if (FLinksObject && FDirty) RebuildFromLinks();
  });
  connect(this, &QMenu::aboutToHide, this, [this] {
    if (auto* popup = dynamic_cast<TXqvPopupMenu*>(FLinksObject ? FLinks : nullptr)) popup->OnCloseUp().Invoke(popup);
  });
  RebuildFromLinks();
}

TXqvMenuView::~TXqvMenuView() {
  if (FLinksObject) FLinks->RemoveLinksView(this);
}

void TXqvMenuView::RebuildFromLinks() {
  FDirty = false;
  // The entries made for the old links go with them.
  // (later: an entry may be running the click that rebuilt its menu).
  const QList<QAction*> old = actions();
  for (QAction* a : old) {
    removeAction(a);
    // Only entries made by this menu are deleted. An action with another parent is merely taken
    // off the menu.
    if (a->parent() == this) {
      if (a->menu() && a->menu()->parent() == this) a->menu()->deleteLater();
      a->deleteLater();
    }
  }
  if (!FLinksObject) return;
  bool any = false;
  for (int i = 0; i < FLinks->LinkCount(); ++i) {
    const TXqvItemLink& link = FLinks->Link(i);
    TXqvBarItem* item = link.Item.data();
    if (!item || !link.Visible) continue;
    // BeginGroup on the first shown link draws no line, since there is nothing above it to divide
    // from.
    if (link.BeginGroup && any) addSeparator();
    any = true;
    switch (item->Kind()) {
      case TXqvBarItemKind::Separator:
        if (item->Caption().isEmpty()) addSeparator();
        else addSection(XqvPlainCaption(item->Caption()));
        break;
      case TXqvBarItemKind::SubItem: {
        auto* entry = new TXqvMenuAction(item, this);
        entry->setMenu(new TXqvMenuView(static_cast<TXqvBarSubItem*>(item), this));
        addAction(entry);
        break;
      }
      case TXqvBarItemKind::Button: {
        auto* entry = new TXqvMenuAction(item, this);
        auto* button = static_cast<TXqvBarButton*>(item);
        // An entry with a submenu opens it instead of being triggered. A split button therefore
        // gets a plain entry, so that its own click can still be run from the menu.
        if (button->DropDownMenu() && !button->IsSplit())
          entry->setMenu(new TXqvMenuView(button->DropDownMenu(), this));
        addAction(entry);
        break;
      }
      case TXqvBarItemKind::Static:
        addAction(new TXqvMenuAction(item, this));
        break;
      case TXqvBarItemKind::Gallery: {
        auto* gallery = static_cast<TXqvGalleryItem*>(item);
        auto* holder = new QWidgetAction(this);
        // Made without a parent because setDefaultWidget hands it to the holder, which is deleted
        // with the other entries at the next rebuild.
        auto* grid = new TXqvGalleryView(gallery, gallery->ColumnCount(), 0, nullptr);
        grid->setContentsMargins(2, 2, 2, 2);
        // The menu hands it the focus when the keys reach it.
        grid->setFocusPolicy(Qt::StrongFocus);
        grid->OnClicked().Add([] { CloseOpenMenus(); });
        holder->setDefaultWidget(grid);
        addAction(holder);
        TXqvPopupMenu* buttons = gallery->DropDownButtons();
        for (int b = 0; b < buttons->LinkCount(); ++b) {
          const TXqvItemLink& bl = buttons->Link(b);
          if (!bl.Item || !bl.Visible) continue;
          // The first button gets a line above it in any case, to set the buttons off from the
          // grid.
          if (b == 0 || bl.BeginGroup) addSeparator();
          addAction(new TXqvMenuAction(bl.Item.data(), this));
        }
        break;
      }
      default: {
        auto* holder = new QWidgetAction(this);
        holder->setDefaultWidget(XqvCreateItemView(item, TXqvItemViewStyle::Small, nullptr));
        addAction(holder);
        break;
      }
    }
  }
}

void TXqvMenuView::mouseReleaseEvent(QMouseEvent* aEvent) {
  auto* entry = dynamic_cast<TXqvMenuAction*>(actionAt(aEvent->position().toPoint()));
  // QMenu closes itself before it triggers an entry. For an item that keeps the menu open the
  // entry is triggered directly and the event ends here; entries with a submenu are left to QMenu.
  if (entry && entry->Item() && entry->Item()->KeepsMenuOpen() && entry->isEnabled() && !entry->menu()) {
    entry->trigger();
    return;
  }
  QMenu::mouseReleaseEvent(aEvent);
}

void TXqvMenuView::ShowKeyTips() {
  FKeyTips.Clear();
  for (QAction* a : actions()) {
    if (!a->isVisible() || !a->isEnabled() || a->isSeparator()) continue;
    const QRect row = actionGeometry(a);
    // Only the first 28 pixels of the row serve as anchor, so the tips stand below each other near
    // the left edge however wide the menu is.
    const QRect at(row.left(), row.top(), 28, row.height());
    QPointer<QAction> action(a);
    if (auto* entry = dynamic_cast<TXqvMenuAction*>(a)) {
      if (!entry->Item()) continue;
      FKeyTips.Add(entry->Item()->KeyTip(), this, at, [this, action] {
        // This destroys the stored copy of the function that is running. Its captures stay valid
        // because TXqvKeyTips::Type runs a copy of its own.
        FKeyTips.Clear();
        if (!action) return;
        if (QMenu* sub = action->menu()) {
          if (auto* view = dynamic_cast<TXqvMenuView*>(sub)) view->SetKeyTipsOnShow(true);
          setActiveAction(action);
          sub->popup(mapToGlobal(actionGeometry(action).topRight()));
          return;
        }
        // The menus are closed first, so the command does not run with a popup still open. Closing
        // can change the menu, which is why the action is asked for again.
        CloseOpenMenus();
        if (action) action->trigger();
      });
    } else if (auto* holder = dynamic_cast<QWidgetAction*>(a)) {
      auto* edit = dynamic_cast<TXqvEditView*>(holder->defaultWidget());
      if (!edit || !edit->Item()) continue;
      QPointer<TXqvEditView> e(edit);
      FKeyTips.Add(edit->Item()->KeyTip(), this, at, [this, e] {
        FKeyTips.Clear();
        if (e) e->FocusEditor();
      });
    }
  }
}

void TXqvMenuView::showEvent(QShowEvent* aEvent) {
  QMenu::showEvent(aEvent);
  if (!FKeyTipsOnShow) return;
  // The wish holds for one showing only; the next time the menu opens without tips unless asked
  // again.
  FKeyTipsOnShow = false;
  // Once the entries have their places.
  QTimer::singleShot(0, this, [this] {
    // The menu may have been closed again before the timer fires.
    if (isVisible()) ShowKeyTips();
  });
}

void TXqvMenuView::hideEvent(QHideEvent* aEvent) {
  FKeyTips.Clear();
  QMenu::hideEvent(aEvent);
}

void TXqvMenuView::keyPressEvent(QKeyEvent* aEvent) {
  if (!FKeyTips.IsEmpty()) {
    const QString text = aEvent->text();
    if ((text.size() == 1 && text.at(0).isLetterOrNumber()) || aEvent->key() == Qt::Key_Backspace) {
      // While tips are shown, letters and digits belong to them even if no tip fits, so they do
      // not also reach QMenu's own choice by letter.
      FKeyTips.Type(aEvent);
      return;
    }
    // Any other key: the menu's own handling, without tips.
    FKeyTips.Clear();
  }
  QMenu::keyPressEvent(aEvent);
}

bool TXqvMenuView::event(QEvent* aEvent) {
  if (aEvent->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(aEvent);
    auto* entry = dynamic_cast<TXqvMenuAction*>(actionAt(help->pos()));
    const QString html = entry ? XqvScreenTipHtml(entry->Item()) : QString();
    if (entry && entry->Item() && entry->Item()->ScreenTip()) QToolTip::showText(help->globalPos(), html, this);
    else QToolTip::hideText();
    return true;
  }
  return QMenu::event(aEvent);
}

// --- TXqvGalleryDropDown -------------------------------------------------------

TXqvGalleryDropDown::TXqvGalleryDropDown(TXqvGalleryItem* aGallery, QWidget* aParent)
    : QFrame(aParent, Qt::Popup), FGallery(aGallery) {
  setObjectName(aGallery->Name() + QStringLiteral("Popup"));
  // The popup deletes itself when it closes, so a pointer to it must not be kept beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  FGrid = new TXqvGalleryView(aGallery, aGallery->ColumnCount(), 0, nullptr);
  FGrid->OnClicked().Add([this] { close(); });
  // The keys choose in the grid from the start.
  FGrid->setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(FGrid);
  const int maxHeight = 420;
  // A grid higher than 420 pixels is put into a scroll area that is wider by the scroll bar, so
  // the bar does not cover the last column. A lower grid goes into the layout directly.
  if (FGrid->sizeHint().height() > maxHeight) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(FGrid);
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumSize(FGrid->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width(), maxHeight);
    layout->addWidget(scroll, 1);
  } else {
    layout->addWidget(FGrid, 1);
  }
  FButtons = new QWidget(this);
  auto* buttonsLayout = new QVBoxLayout(FButtons);
  buttonsLayout->setContentsMargins(0, 0, 0, 0);
  buttonsLayout->setSpacing(0);
  layout->addWidget(FButtons);
  aGallery->DropDownButtons()->AddLinksView(this);
  RebuildFromLinks();
  if (aGallery->IsDropDownResizable()) {
    auto* grip = new QSizeGrip(this);
    layout->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
  }
}

TXqvGalleryDropDown::~TXqvGalleryDropDown() {
  if (FGallery) FGallery->DropDownButtons()->RemoveLinksView(this);
}

void TXqvGalleryDropDown::RebuildFromLinks() {
  // Retired and not deleted, because a rebuild may be caused by a click on one of these buttons.
  // Widgets still waiting for deletion are found again here, and retiring them twice does no harm.
  for (QWidget* w : FButtons->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) XqvRetireWidget(w);
  if (!FGallery) return;
  TXqvPopupMenu* buttons = FGallery->DropDownButtons();
  for (int i = 0; i < buttons->LinkCount(); ++i) {
    const TXqvItemLink& link = buttons->Link(i);
    if (!link.Item || !link.Visible) continue;
    auto* line = new QFrame(FButtons);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    if (i == 0 || link.BeginGroup) FButtons->layout()->addWidget(line);
    else delete line;
    QWidget* view = XqvCreateItemView(link.Item.data(), TXqvItemViewStyle::Backstage, FButtons);
    if (!view) continue;
    if (auto* button = dynamic_cast<TXqvButtonView*>(view)) {
      button->setMinimumHeight(24);
      // Connected after the button's own handler, and Qt calls handlers in the order of
      // connection: the item's click runs first, then the popup closes.
      connect(button, &QToolButton::clicked, this, [this] { close(); });
    }
    FButtons->layout()->addWidget(view);
  }
}

void TXqvGalleryDropDown::showEvent(QShowEvent* aEvent) {
  QFrame::showEvent(aEvent);
  // This reason keeps the grid's focusInEvent from marking the first entry as soon as the popup
  // opens.
  FGrid->setFocus(Qt::PopupFocusReason);
}

void TXqvGalleryDropDown::hideEvent(QHideEvent* aEvent) {
  QFrame::hideEvent(aEvent);
  // Hiding covers every way the popup can end, including a click outside it.
  if (FGallery) FGallery->DropDownClosed();
}

// --- TXqvToolbarView -----------------------------------------------------------

TXqvToolbarView::TXqvToolbarView(TXqvBar* aBar, TXqvItemViewStyle aStyle, QWidget* aParent)
    : QWidget(aParent), FBar(aBar), FStyle(aStyle) {
  setObjectName(aBar->objectName());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(1);
  aBar->AddLinksView(this);
  // The returned handle is kept because the function holds this pointer and the destructor has to
  // remove it from the bar.
  FBarChanged = aBar->OnChange().Add([this] {
    if (FBar) setVisible(FBar->IsVisible());
  });
  RebuildFromLinks();
}

TXqvToolbarView::~TXqvToolbarView() {
  if (FBar) {
    FBar->RemoveLinksView(this);
    FBar->OnChange().Remove(FBarChanged);
  }
}

void TXqvToolbarView::RebuildFromLinks() {
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  // takeAt hands the layout entry over, so it is deleted here; that does not delete the widget in
  // it. The stretch at the end has no widget.
  while (QLayoutItem* li = layout->takeAt(0)) {
    if (QWidget* w = li->widget()) XqvRetireWidget(w);
    delete li;
  }
  if (!FBar) return;
  bool any = false;
  bool separator = false;
  for (int i = 0; i < FBar->LinkCount(); ++i) {
    const TXqvItemLink& link = FBar->Link(i);
    if (!link.Item || !link.Visible) continue;
    // A separator item in a toolbar starts a group, as the flag does.
    if (link.Item->Kind() == TXqvBarItemKind::Separator) {
      separator = true;
      continue;
    }
    // A separator is only remembered and drawn before the next shown item. Several in a row thus
    // give one line, and one at the start or the end gives none.
    if ((link.BeginGroup || separator) && any) {
      auto* line = new QFrame(this);
      line->setFrameShape(QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      layout->addWidget(line);
    }
    separator = false;
    QWidget* view = XqvCreateItemView(link.Item.data(), FStyle, this);
    if (!view) continue;
    layout->addWidget(view);
    any = true;
  }
  layout->addStretch(1);
  setVisible(FBar->IsVisible());
}

// Finds the live view of an item. Separator lines have no item, so a null aItem is ruled out first
// or it would match one of them.
QWidget* TXqvToolbarView::ItemView(const TXqvBarItem* aItem) const {
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (aItem && XqvItemOfView(w) == aItem && !XqvIsRetired(w)) return w;
  return nullptr;
}

void TXqvToolbarView::contextMenuEvent(QContextMenuEvent* aEvent) {
  // Covers the free space of the quick access bar: the ribbon gets no item but is told the place.
  // A click on one of its buttons is handled earlier, by that view's HandleViewEvent.
  if (FStyle != TXqvItemViewStyle::QuickAccess) return;
  if (TXqvRibbon* ribbon = XqvRibbonOf(this)) ribbon->ShowContextMenu(nullptr, true, aEvent->globalPos());
}
