/*
 * Builds the editor's context menu and runs the commands chosen in it. PopupForComponent stores
 * the component, then the helper clears the menu, asks it for the editor and adds entries back
 * through IRVAPopupMenu, so the component must be stored before filling. Ready-made commands come
 * from the action list by object name, while spelling entries carry closures. The popup does not
 * block, so those closures run after PreparePopup has returned and hold the editor through a
 * QPointer.
 */
#include "Xqv.Cli.RVA.PopupMenu.h"

#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Items.h"

#include <QAction>

// ------------------------------------------------------------ action list

QAction* TRVAObjectActionList::FindAction(const QString& aName) const {
  // An empty name is refused because findChildren treats a null name as matching every child,
  // which would answer an unrelated action.
  if (!FOwner || aName.isEmpty()) return nullptr;
  // The owner is tested on its own because findChildren looks only at objects below it.
  if (auto* a = dynamic_cast<QAction*>(FOwner.data()); a && a->objectName() == aName) return a;
  const QList<QObject*> all = FOwner->findChildren<QObject*>(aName);
  for (QObject* o : all)
    if (auto* a = dynamic_cast<QAction*>(o)) return a;
  return nullptr;
}

// ------------------------------------------------------------ helper

QAction* TRVAPopupMenuHelper::Find(const QStringList& aNames) const {
  if (!ActionList) return nullptr;
  // The order of the names is their priority: for kCut, rvActionCut wins over actnCut even when
  // the list has both.
  for (const QString& name : aNames)
    if (QAction* a = ActionList->FindAction(name)) return a;
  return nullptr;
}

void TRVAPopupMenuHelper::AddAction(IRVAPopupMenu& aMenu, const QStringList& aNames) const {
  // A missing action adds nothing, so a whole group can come out empty; AddSeparatorItem keeps
  // that from showing as a double line.
  if (QAction* a = Find(aNames)) aMenu.AddActionItem(a);
}

void TRVAPopupMenuHelper::PreparePopup(IRVAPopupMenu& aMenu) const {
  aMenu.ClearItems();
  TRVEditWidget* edit = aMenu.GetRichViewEdit();
  // 1. A misspelled word at the caret.
  QString word;
  int styleNo = 0;
  if (edit && edit->GetCurrentMisspelling(false, word, styleNo)) {
    QStringList suggestions;
    // Without a handler the list stays empty, and neither suggestions nor their separator appear.
    if (aMenu.HasLiveSpellGetSuggestionsEvent()) aMenu.LiveSpellGetSuggestions(edit, word, styleNo, suggestions);
    // With a limit of 5 and 8 suggestions the first 5 stay; a limit of 0 or below keeps all 8.
    if (MaxSuggestionsCount > 0 && suggestions.size() > MaxSuggestionsCount)
      suggestions = suggestions.mid(0, MaxSuggestionsCount);
    // The editor may be destroyed while the menu is open; the pointer then turns null and the
    // click does nothing.
    const QPointer<TRVEditWidget> target(edit);
    for (const QString& s : suggestions)
      aMenu.AddClickItem(
          [&aMenu, target, word, styleNo, s] {
            if (!target) return;
            QString current;
            int style = 0;
            // The word is replaced only while it is still the one at the caret.
            if (!target->GetCurrentMisspelling(true, current, style) || current != word) return;
            target->Editor().InsertText(s);
            target->AfterEdit();
            // Reported last, so the handler sees the text already corrected.
            aMenu.LiveSpellWordReplaced(target, word, s, styleNo);
          },
          s, true, true);
    if (!suggestions.isEmpty()) aMenu.AddSeparatorItem();
    if (aMenu.HasLiveSpellIgnoreAllEvent())
      aMenu.AddClickItem([&aMenu, target, word, styleNo] { aMenu.LiveSpellIgnoreAll(target, word, styleNo); },
                         rvamenu::kIgnoreAllCaption, true, false);
    if (aMenu.HasLiveSpellAddEvent())
      aMenu.AddClickItem([&aMenu, target, word, styleNo] { aMenu.LiveSpellAdd(target, word, styleNo); },
                         rvamenu::kAddCaption, true, false);
    AddAction(aMenu, rvamenu::kSpellingCheck);
    aMenu.AddSeparatorItem();
  }
  // 2. Clipboard, font, paragraph and lists.
  AddAction(aMenu, rvamenu::kCut);
  AddAction(aMenu, rvamenu::kCopy);
  AddAction(aMenu, rvamenu::kPaste);
  aMenu.AddSeparatorItem();
  AddAction(aMenu, rvamenu::kFont);
  AddAction(aMenu, rvamenu::kParagraph);
  AddAction(aMenu, rvamenu::kParaList);
  if (edit) {
    // 3. The current item.
    const TCustomRVItemInfo* item = edit->Editor().GetCurrentItem();
    const int kind = item ? item->StyleNo : 0;
    const bool picture = kind == rvsPicture || kind == rvsHotPicture;
    if (picture || kind == rvsBreak || kind == rvsTable) {
      aMenu.AddSeparatorItem();
      // A break gets only the properties entry, without a caption.
      if (picture || kind == rvsTable) AddAction(aMenu, rvamenu::kInsertCaption);
      AddAction(aMenu, rvamenu::kItemProperties);
    }
    // 4. Tables.
    if (TRVTableItemInfo* table = edit->Editor().GetCurrentTable()) {
      aMenu.AddSeparatorItem();
      int top = 0, left = 0, cols = 0, rows = 0;
      // On success this fills cols and rows with the size of the selected block; they are read
      // only when cells is true.
      const bool cells = table->HasSelection() && table->GetNormalizedSelectionBounds(false, top, left, cols, rows);
      if (cells) {
        AddAction(aMenu, rvamenu::kTableInsertRowsAbove);
        AddAction(aMenu, rvamenu::kTableInsertRowsBelow);
        aMenu.AddSeparatorItem();
        AddAction(aMenu, rvamenu::kTableInsertColLeft);
        AddAction(aMenu, rvamenu::kTableInsertColRight);
        // Deleting columns needs a selection of full height, deleting rows one of full width. In a
        // table of 4 rows and 3 columns, a selection of 4 rows by 1 column offers only column
        // deletion; selecting the whole table offers both.
        if (rows == table->RowCount()) AddAction(aMenu, rvamenu::kTableDeleteCols);
        if (cols == table->ColCount()) AddAction(aMenu, rvamenu::kTableDeleteRows);
        aMenu.AddSeparatorItem();
        // With cells selected, the colour entry also requires that EditedRow is negative; without
        // a selection it is added unconditionally.
        if (table->EditedRow < 0) AddAction(aMenu, rvamenu::kTableCellColor);
      } else {
        AddAction(aMenu, rvamenu::kTableCellColor);
      }
      // A selection of a single cell has nothing to merge, so it gets the split command, as does a
      // caret without a cell selection.
      if (cells && (cols > 1 || rows > 1)) AddAction(aMenu, rvamenu::kTableMergeCells);
      else AddAction(aMenu, rvamenu::kTableSplitCells);
      AddAction(aMenu, rvamenu::kTableProperties);
    }
  }
  // 5. Hyperlinks.
  aMenu.AddSeparatorItem();
  AddAction(aMenu, rvamenu::kInsertHyperlink);
  // If the hyperlink action is missing, the separator added for it would end the menu. Removing
  // one is enough, since two never stand together.
  aMenu.DeleteLastSeparator();
}

// ------------------------------------------------------------ menu

TRVADVXPopupMenu::TRVADVXPopupMenu(QWidget* aParent) : QMenu(aParent) {
  // The callback is looked up when the signal fires, so OnPopup can be assigned after
  // construction.
  QObject::connect(this, &QMenu::aboutToShow, this, [this] {
    if (OnPopup) OnPopup(*this);
  });
}

TRVADVXPopupMenu::~TRVADVXPopupMenu() = default;

TRVEditWidget* TRVADVXPopupMenu::GetRichViewEdit() const {
  // Answers null once the component is destroyed; the helper then leaves out the spelling, item
  // and table entries.
  QObject* c = FOwnerComponent.data();
  if (!c) return nullptr;
  if (auto* e = dynamic_cast<TRVEditWidget*>(c)) return e;
  // A component that holds an editor (a page or a frame).
  for (QWidget* w : c->findChildren<QWidget*>())
    if (auto* e = dynamic_cast<TRVEditWidget*>(w)) return e;
  return nullptr;
}

void TRVADVXPopupMenu::PrepareForComponent(QObject* aComponent) {
  FOwnerComponent = aComponent;
  FPopupMenuHelper.PreparePopup(*this);
}

void TRVADVXPopupMenu::PopupForComponent(int aX, int aY, QObject* aComponent) {
  PrepareForComponent(aComponent);
  popup(QPoint(aX, aY));
}

void TRVADVXPopupMenu::ClearItems() {
  // The entries are the menu's own: clearing deletes them.
  clear();
  // Tags restart at 0 with each fill, so a tag kept from an earlier fill may name a different
  // entry.
  FCurrentIndex = 0;
}

int TRVADVXPopupMenu::AddActionItem(QAction* anAction, const QString& aCaption) {
  if (!anAction) return -1;
  // The menu's own entry mirrors the action (menus of several pages share
  // one action) and runs it.
  auto* entry = new QAction(aCaption.isEmpty() ? anAction->text() : aCaption, this);
  entry->setIcon(anAction->icon());
  entry->setEnabled(anAction->isEnabled());
  entry->setCheckable(anAction->isCheckable());
  entry->setChecked(anAction->isChecked());
  entry->setShortcut(anAction->shortcut());
  entry->setObjectName(anAction->objectName());
  QPointer<QAction> source(anAction);
  // With the entry as context, the connection ends when ClearItems deletes the entry.
  QObject::connect(entry, &QAction::triggered, entry, [source] {
    if (source) source->trigger();
  });
  const int tag = FCurrentIndex++;
  entry->setData(tag);
  addAction(entry);
  return tag;
}

void TRVADVXPopupMenu::AddSeparatorItem() {
  const QList<QAction*> entries = actions();
  // Refusing a leading or repeated separator lets the helper ask for one between groups without
  // checking what was added.
  if (entries.isEmpty() || entries.last()->isSeparator()) return;
  QAction* s = addSeparator();
  // Separators use up a tag too: cut 0, copy 1, separator 2, font 3.
  s->setData(FCurrentIndex++);
}

void TRVADVXPopupMenu::DeleteLastSeparator() {
  const QList<QAction*> entries = actions();
  if (entries.isEmpty() || !entries.last()->isSeparator()) return;
  QAction* s = entries.last();
  removeAction(s);
  // Only a separator the menu owns is deleted; one with another parent is just taken out.
  if (s->parent() == this) delete s;
}

QString TRVADVXPopupMenu::GetItemCaption(QAction* anEntry) const { return anEntry ? anEntry->text() : QString(); }

int TRVADVXPopupMenu::GetItemIndex(QAction* anEntry) const { return anEntry ? anEntry->data().toInt() : -1; }

int TRVADVXPopupMenu::AddClickItem(std::function<void()> aClick, const QString& aCaption, bool anEnabled,
                                   bool aDefault) {
  auto* entry = new QAction(aCaption, this);
  entry->setEnabled(anEnabled);
  // Without a default style, a default entry looks like the others.
  if (aDefault && FDefaultItemStyle) entry->setFont(*FDefaultItemStyle);
  // An empty aClick still gives an entry, one that does nothing when chosen.
  if (aClick) QObject::connect(entry, &QAction::triggered, entry, [click = std::move(aClick)] { click(); });
  const int tag = FCurrentIndex++;
  entry->setData(tag);
  addAction(entry);
  return tag;
}

void TRVADVXPopupMenu::LiveSpellGetSuggestions(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo,
                                               QStringList& aSuggestions) {
  if (OnLiveSpellGetSuggestions) OnLiveSpellGetSuggestions(anEdit, aWord, aStyleNo, aSuggestions);
}

void TRVADVXPopupMenu::LiveSpellWordReplaced(TRVEditWidget* anEdit, const QString& aWord, const QString& aCorrection,
                                             int aStyleNo) {
  // The helper calls this without asking first whether a handler exists, so the test here is what
  // makes the handler optional.
  if (OnLiveSpellWordReplace) OnLiveSpellWordReplace(anEdit, aWord, aCorrection, aStyleNo);
}

void TRVADVXPopupMenu::LiveSpellIgnoreAll(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo) {
  if (OnLiveSpellIgnoreAll) OnLiveSpellIgnoreAll(anEdit, aWord, aStyleNo);
}

void TRVADVXPopupMenu::LiveSpellAdd(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo) {
  if (OnLiveSpellAdd) OnLiveSpellAdd(anEdit, aWord, aStyleNo);
}
