// The ribbon control offscreen, on the test ribbon of TestRibbon.h: actions
// reaching every view, the quick-access toolbar edited from the context
// menu, the search box, key tips, galleries, contexts, menus rebuilt inside
// updates, the font list, minimising, the backstage view and the colours;
// groups stepping down as the ribbon narrows and back as it widens.
#include <QAbstractItemView>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSizeGrip>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <map>

#include "../TestWindows.h"
#include "../UiTestFixture.h"
#include "TestRibbon.h"
#include "Xqv.SysUtils.h"

using namespace xqvtest;

// Readable failures.
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace {

// Gives each test its own TTestRibbon, built and shown after the base fixture's SetUp and
// destroyed before its TearDown, so no item, link or palette-dependent view carries over from one
// test to the next. The helpers address items by their registered names and drive the controls
// with real events sent to the widgets or the window. Tests therefore exercise the same event
// paths as a user, and state is then read back through R.
class RibbonTest : public TUiFixture {
 protected:
  void SetUp() override {
    TUiFixture::SetUp();
    R = std::make_unique<TTestRibbon>();
    R->Show();
  }
  // Popups are closed first because a test that stops at a failed ASSERT can leave a menu open,
  // and an open popup would still grab input in the next test. It is a loop since closing a
  // submenu makes the menu beneath it the active popup. R goes before the base TearDown, the
  // reverse of the order in SetUp.
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    R.reset();
    TUiFixture::TearDown();
  }
  // Gives null for a name the manager doesn't hold, which the test of removed items relies on. A
  // mistyped name therefore shows up as a null item, not as an exception.
  TXqvBarItem* Item(const char* aName) const { return R->Manager->Item(QString::fromLatin1(aName)); }
  QWidget* RibbonView(const char* aName, TXqvRibbonTab* aTab = nullptr) const {
    return R->Ribbon->ItemView(Item(aName), aTab);
  }
  // Opens the ribbon's context menu on a view and runs its entry.
  void RunContextEntry(QWidget* aView, const QString& aEntry) {
    ASSERT_NE(aView, nullptr);
    // The event carries both the local and the global position, as a real one would, and sendEvent
    // delivers it before returning. The menu has to be open by then without blocking, since the
    // next statement looks for it among the open popups. An ASSERT that fails in this helper
    // leaves just the helper; the calling test goes on.
    QContextMenuEvent event(QContextMenuEvent::Mouse, aView->rect().center(), aView->mapToGlobal(aView->rect().center()));
    QApplication::sendEvent(aView, &event);
    auto* menu = OpenPopup<QMenu>();
    ASSERT_NE(menu, nullptr);
    QAction* entry = nullptr;
    // Entries are matched by their whole visible text, so a changed caption makes the lookup fail
    // at the ASSERT below. Where two entries share a text the last one wins.
    for (QAction* a : menu->actions())
      if (a->text() == aEntry) entry = a;
    ASSERT_NE(entry, nullptr) << qPrintable(aEntry);
    ASSERT_TRUE(entry->isEnabled()) << qPrintable(aEntry);
    entry->trigger();
    // Triggering the QAction directly doesn't dismiss the menu as a mouse click would, so it is
    // closed by hand. Left open, it would be the popup that the next call finds.
    menu->close();
  }
  void KeyTips(const QString& aKeys) {
    // The characters go one by one to the window, not to the widget with the focus, because the
    // ribbon reads key tips at window level. Lower case is fine: "hdt" picks the tab with the tip
    // H and then the item with the tip DT. Use Latin-1 characters here, as others turn into a zero
    // character.
    for (const QChar c : aKeys) QTest::keyClick(R->Window.get(), c.toLatin1());
  }
  void Alt() { QTest::keyClick(R->Window.get(), Qt::Key_Alt); }
  std::unique_ptr<TTestRibbon> R;
};

// Separators become "-", which lets one list comparison check the entries, their order and the
// group breaks. A captioned separator also comes out as "-", so its caption has to be checked on
// the action itself.
QStringList Texts(const QMenu* aMenu) {
  QStringList texts;
  for (QAction* a : aMenu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return texts;
}

// Looks entries up by object name, which is the item's name, so an entry is still found after the
// test has changed its text. Null means the menu has no such entry.
QAction* MenuEntry(const QMenu* aMenu, const QString& aName) {
  for (QAction* a : aMenu->actions())
    if (a->objectName() == aName) return a;
  return nullptr;
}

}  // namespace

// One QAction is changed step by step, and after each change four places are read: the ribbon, the
// quick-access toolbar, the backstage column and a menu. No refresh is called in between, so the
// views have to follow the action on their own.
TEST_F(RibbonTest, AnActionsStatesReachEveryItemShowingIt) {
  QAction* save = R->Act(QStringLiteral("actnSave"));
  TXqvPopupMenu* menu = R->Manager->AddPopupMenu(QStringLiteral("mnuTest"));
  menu->AddLink(Item("barBtnSave"));
  menu->AddLink(Item("barBtnBold"));
  // The menu is created without a parent, so the unique_ptr is its sole owner. It stays alive
  // through the whole test so that later changes can be seen arriving in a menu that already
  // exists.
  std::unique_ptr<QMenu> shown(menu->CreateMenu(nullptr));
  auto* ribbon = dynamic_cast<QToolButton*>(RibbonView("barBtnSave"));
  auto* qat = dynamic_cast<QToolButton*>(R->Ribbon->QuickAccessView()->ItemView(Item("barBtnSave")));
  // The backstage column shows the action through a different item, barBtnSaveFile. This covers
  // two items sharing one action, not just one item with several views. A wrong view type gives
  // null from the cast and is caught by the same ASSERT as a missing view.
  auto* backstage = dynamic_cast<QToolButton*>(R->Backstage->EntryView(Item("barBtnSaveFile")));
  QAction* entry = MenuEntry(shown.get(), QStringLiteral("barBtnSave"));
  ASSERT_TRUE(ribbon && qat && backstage && entry);

  save->setText(QStringLiteral("Save all"));
  for (QToolButton* b : {ribbon, qat, backstage}) EXPECT_EQ(b->text(), QStringLiteral("Save all"));
  EXPECT_EQ(entry->text(), QStringLiteral("Save all"));
  save->setEnabled(false);
  for (QToolButton* b : {ribbon, qat, backstage}) EXPECT_FALSE(b->isEnabled());
  EXPECT_FALSE(entry->isEnabled());
  save->setEnabled(true);
  save->setVisible(false);
  // isHidden() asks whether the button itself was hidden, whatever its parents do. isVisible()
  // would be false for the backstage button from the start, because the backstage view is closed
  // here, and the check would then prove nothing.
  for (QToolButton* b : {ribbon, qat, backstage}) EXPECT_TRUE(b->isHidden());
  EXPECT_FALSE(entry->isVisible());
  save->setVisible(true);
  for (QToolButton* b : {ribbon, qat, backstage}) EXPECT_FALSE(b->isHidden());
  EXPECT_TRUE(entry->isVisible());

  QAction* bold = R->Act(QStringLiteral("actnBold"));
  auto* boldView = dynamic_cast<QToolButton*>(RibbonView("barBtnBold"));
  ASSERT_NE(boldView, nullptr);
  bold->setChecked(true);
  EXPECT_TRUE(boldView->isChecked());
  EXPECT_TRUE(MenuEntry(shown.get(), QStringLiteral("barBtnBold"))->isChecked());
  // A click on the view toggles the action itself.
  QTest::mouseClick(boldView, Qt::LeftButton);
  // The action was checked by code above, so the one click has to turn it off. Had the click
  // changed just the button, the action would still be checked here.
  EXPECT_FALSE(bold->isChecked());
  EXPECT_FALSE(boldView->isChecked());

  // The status bar's panels are made of the same items.
  R->Act(QStringLiteral("actnTopicStats"))->setText(QStringLiteral("Topic : 4 of 10"));
  auto* stats = dynamic_cast<QToolButton*>(R->Status->Panel(0)->ItemView(Item("barBtnTopicStats")));
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->text(), QStringLiteral("Topic : 4 of 10"));

  // Clicks run the action once, from the ribbon and from a menu entry.
  QSignalSpy cut(R->Act(QStringLiteral("actnCut")), &QAction::triggered);
  QTest::mouseClick(RibbonView("barBtnCut"), Qt::LeftButton);
  // The link is added after the menu was created, and the next line finds its entry in that same
  // menu. A menu that is already built has to take up later links by itself. The total of two
  // below is one run from the ribbon click and one from this entry.
  menu->AddLink(Item("barBtnCut"));
  MenuEntry(shown.get(), QStringLiteral("barBtnCut"))->trigger();
  EXPECT_EQ(cut.count(), 2);
}

TEST_F(RibbonTest, TheQuickAccessToolbarIsEditedFromTheContextMenuAndReadBack) {
  // Each link is an item name with its visible flag, in toolbar order. The list is compared twice:
  // before anything is edited, and again after an item has been added and removed, so the round
  // trip must leave neither an extra link nor a changed order.
  const QList<TXqvItemLinkInfo> designed = {{QStringLiteral("barBtnSave"), true},
                                            {QStringLiteral("barBtnUndo"), true},
                                            {QStringLiteral("barBtnRedo"), true}};
  EXPECT_EQ(R->Qat->GetLinks(), designed);
  RunContextEntry(RibbonView("barBtnCut"), QStringLiteral("Add to Quick Access Toolbar"));
  EXPECT_EQ(R->Qat->GetLinks().size(), 4);
  EXPECT_EQ(R->Qat->GetLinks().last().ItemName, QStringLiteral("barBtnCut"));
  QWidget* cutInQat = R->Ribbon->QuickAccessView()->ItemView(Item("barBtnCut"));
  ASSERT_NE(cutInQat, nullptr);
  // The item is on the toolbar already: no second link.
  {
    // RunContextEntry can't be used here, since it demands an enabled entry and triggers it. For
    // an item already on the toolbar the entry stays in the menu but is disabled, so the menu is
    // opened by hand and the entry found by its object name.
    QWidget* view = RibbonView("barBtnCut");
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), view->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(view, &event);
    auto* menu = OpenPopup<QMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(MenuEntry(menu, QStringLiteral("actnRibbonQatAdd"))->isEnabled());
    menu->close();
  }
  RunContextEntry(cutInQat, QStringLiteral("Remove from Quick Access Toolbar"));
  EXPECT_EQ(R->Qat->GetLinks(), designed);

  // Position: below the ribbon's pages, then above again.
  EXPECT_EQ(R->Ribbon->QuickAccessPosition(), TXqvQuickAccessPosition::qtpAboveRibbon);
  RunContextEntry(R->Ribbon->QuickAccessView(), QStringLiteral("Show Quick Access Toolbar Below the Ribbon"));
  EXPECT_EQ(R->Ribbon->QuickAccessPosition(), TXqvQuickAccessPosition::qtpBelowRibbon);
  QApplication::processEvents();
  // Moving the toolbar only marks the layout as needing work. Activating it computes the new
  // geometry at once, so the two top edges compared next are the new ones and not those from
  // before the move.
  R->Ribbon->layout()->activate();
  EXPECT_GT(R->Ribbon->QuickAccessView()->geometry().top(), R->Ribbon->PageHost()->geometry().top());
  RunContextEntry(R->Ribbon->TabStrip(), QStringLiteral("Show Quick Access Toolbar Above the Ribbon"));
  EXPECT_EQ(R->Ribbon->QuickAccessPosition(), TXqvQuickAccessPosition::qtpAboveRibbon);

  // A stored arrangement: missing items are skipped, visibility is kept.
  R->Qat->SetLinks({{QStringLiteral("barBtnRedo"), false}, {QStringLiteral("barBtnGone"), true},
                    {QStringLiteral("barBtnCopy"), true}});
  EXPECT_EQ(R->Qat->GetLinks(), (QList<TXqvItemLinkInfo>{{QStringLiteral("barBtnRedo"), false},
                                                          {QStringLiteral("barBtnCopy"), true}}));
  // Of the three names stored, barBtnGone is dropped because no such item exists. barBtnRedo is
  // kept in the links with its flag off but gets no view, so a hidden entry survives a save and
  // restore while not being shown.
  EXPECT_EQ(R->Ribbon->QuickAccessView()->ItemView(Item("barBtnRedo")), nullptr);
  EXPECT_NE(R->Ribbon->QuickAccessView()->ItemView(Item("barBtnCopy")), nullptr);
}

// Begins with plain calls to Search(), then types into the box as a user would. The table fixes
// the matching rules: case and accents are ignored, words may come in another order and be cut
// short ("project vac"), and blank text finds nothing rather than everything.
TEST_F(RibbonTest, TheSearchBoxFindsItemsInSubmenusWithTheirPathAndRunsThem) {
  const QStringList vacuumPath = {QStringLiteral("Tools"), QStringLiteral("Low level"), QStringLiteral("Maintenance"),
                                  QStringLiteral("Database")};
  struct TCase {
    QString Text;
    QStringList Captions;
  };
  const QList<TCase> cases = {
      {QStringLiteral("vacuum"), {QStringLiteral("Vacuum Project")}},
      {QStringLiteral("VÀCÜUM"), {QStringLiteral("Vacuum Project")}},
      {QStringLiteral("project vac"), {QStringLiteral("Vacuum Project")}},
      {QStringLiteral("paste"), {QStringLiteral("Paste"), QStringLiteral("Paste as text")}},
      {QStringLiteral("add"), {QStringLiteral("Add topic"), QStringLiteral("Add child topic")}},
      {QStringLiteral("options"), {QStringLiteral("Options")}},
      {QStringLiteral("nothing like it"), {}},
      {QStringLiteral("   "), {}},
  };
  for (const TCase& c : cases) {
    QStringList captions;
    // Captions are collected in result order and compared as a list, so ranking counts as well:
    // for "paste" the item itself must come before "Paste as text".
    for (const TXqvRibbonSearchHit& h : R->Ribbon->Search(c.Text)) captions << h.Item->PlainCaption();
    EXPECT_EQ(captions, c.Captions) << qPrintable(c.Text);
  }
  const QList<TXqvRibbonSearchHit> hits = R->Ribbon->Search(QStringLiteral("vacuum"));
  ASSERT_EQ(hits.size(), 1);
  EXPECT_EQ(hits.first().Path, vacuumPath);
  // A path names the places leading to the item and leaves out the item itself. An entry inside a
  // drop-down button has that button as its last step, here Paste, after the tab and the group.
  EXPECT_EQ(R->Ribbon->Search(QStringLiteral("as text")).first().Path,
            (QStringList{QStringLiteral("Home"), QStringLiteral("Clipboard"), QStringLiteral("Paste")}));
  EXPECT_EQ(R->Ribbon->Search(QStringLiteral("options")).first().Path, QStringList{QStringLiteral("File")});
  // A contextual tab's items are found while its context is shown.
  EXPECT_TRUE(R->Ribbon->Search(QStringLiteral("reset picture")).isEmpty());
  R->PictureTools->SetVisible(true);
  EXPECT_EQ(R->Ribbon->Search(QStringLiteral("reset picture")).size(), 1);

  // As the author does it: type, the first hit is highlighted, Enter runs
  // it and the focus goes back where it was.
  QSignalSpy vacuum(R->Act(QStringLiteral("actnVacuum")), &QAction::triggered);
  QLineEdit* box = R->Ribbon->SearchBox();
  EXPECT_EQ(box->placeholderText(), QStringLiteral("Type a command to execute..."));
  // An extra edit gives the focus a known starting place, so that its return after a command can
  // be checked. The window owns it, so the test doesn't delete it.
  auto* before = new QLineEdit(R->Window.get());
  before->show();
  R->Window->show();
  // A widget holds the keyboard focus only while its window is active, so the window is activated
  // before the focus is set. The ASSERT on hasFocus() below stops the test if that failed, since
  // the later focus check would then mean nothing.
  QApplication::setActiveWindow(R->Window.get());
  before->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(before->hasFocus());
  box->setFocus();
  QTest::keyClicks(box, QStringLiteral("vacu"));
  ASSERT_EQ(R->Ribbon->SearchResults()->rowCount(), 1);
  // Qt::UserRole + 2 is the role under which a result row keeps its path as a string list.
  // Changing the role in the ribbon means changing it here.
  EXPECT_EQ(R->Ribbon->SearchResults()->item(0)->data(Qt::UserRole + 2).toStringList(), vacuumPath);
  auto* completer = box->findChild<QCompleter*>() ? box->findChild<QCompleter*>() : R->Ribbon->findChild<QCompleter*>();
  ASSERT_NE(completer, nullptr);
  ASSERT_TRUE(completer->popup()->isVisible());
  // While the completer's list is open it receives the keys, so Enter is sent to the popup and not
  // to the box. No arrow key is pressed before it, which shows that the first hit is already
  // current.
  QTest::keyClick(completer->popup(), Qt::Key_Return);
  EXPECT_EQ(vacuum.count(), 1);
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_TRUE(before->hasFocus());

  // Unavailable hits are listed in their place and reached by the keys;
  // Enter on one runs nothing and the list says why. A hit inside a
  // disabled drop-down is unavailable as well.
  R->Ribbon->SetUnavailableReason([](const TXqvBarItem* anItem) -> QString {
    return QStringLiteral("Needs ") + anItem->PlainCaption().toLower() + QLatin1Char('.');
  });
  QSignalSpy pasteAsText(R->Act(QStringLiteral("actnPasteAsText")), &QAction::triggered);
  // Only the drop-down's own action is disabled; actnPasteAsText stays enabled. The second hit is
  // thus unavailable purely because of the button it sits in.
  R->Act(QStringLiteral("actnPaste"))->setEnabled(false);
  box->setFocus();
  QTest::keyClicks(box, QStringLiteral("paste"));
  const QList<TXqvRibbonSearchHit> listed = R->Ribbon->SearchHits();
  ASSERT_EQ(listed.size(), 2);
  EXPECT_FALSE(listed.at(0).IsAvailable());
  EXPECT_FALSE(listed.at(1).IsAvailable());
  // The reason handler builds its text from the item it is given. For "Paste as text" the answer
  // is "Needs paste." and not "Needs paste as text.", so the handler was asked about the disabled
  // drop-down that blocks the hit.
  EXPECT_EQ(R->Ribbon->SearchHitUnavailableReason(listed.at(1)), QStringLiteral("Needs paste."));
  EXPECT_EQ(completer->popup()->currentIndex().row(), 0);
  QTest::keyClick(completer->popup(), Qt::Key_Down);
  EXPECT_EQ(completer->popup()->currentIndex().row(), 1);
  QTest::keyClick(completer->popup(), Qt::Key_Return);
  // Pending events are processed before checking that the list is still open, because a close that
  // was merely queued would otherwise go unnoticed.
  QApplication::processEvents();
  EXPECT_EQ(pasteAsText.count(), 0);
  EXPECT_TRUE(completer->popup()->isVisible());
  EXPECT_EQ(completer->popup()->currentIndex().row(), 1);
  EXPECT_TRUE(R->Ribbon->SearchResults()->item(1)->text().endsWith(QStringLiteral("Needs paste.")));
  EXPECT_EQ(box->text(), QStringLiteral("paste"));
  // Available again, the same hit runs.
  R->Act(QStringLiteral("actnPaste"))->setEnabled(true);
  // The box still holds "paste", as Enter on an unavailable hit leaves the text alone. Without
  // clearing it the new keys would be appended to that word.
  box->clear();
  QTest::keyClicks(box, QStringLiteral("as text"));
  ASSERT_TRUE(R->Ribbon->SearchHits().value(0).IsAvailable());
  QTest::keyClick(completer->popup(), Qt::Key_Return);
  EXPECT_EQ(pasteAsText.count(), 1);
}

// The level tells where the user is: 0 means no tips, 1 the tabs, the quick-access items and the
// application button, 2 the items of one tab. Signal spies on three actions confirm that the right
// command ran, not just that the tips went away.
TEST_F(RibbonTest, KeyTipsOfATabAndAnItemRunItAndEscapeStepsBack) {
  QSignalSpy add(R->Act(QStringLiteral("actnTocAdd")), &QAction::triggered);
  QSignalSpy remove(R->Act(QStringLiteral("actnTocDelete")), &QAction::triggered);
  QSignalSpy fontDialog(R->Act(QStringLiteral("actnFontDialog")), &QAction::triggered);
  Alt();
  EXPECT_EQ(R->Ribbon->KeyTipLevel(), 1);
  EXPECT_EQ(R->Ribbon->ShownKeyTips(), (QStringList{QStringLiteral("F"), QStringLiteral("1"), QStringLiteral("2"),
                                                     QStringLiteral("3"), QStringLiteral("H"), QStringLiteral("T"),
                                                     QStringLiteral("Q")}));
  KeyTips(QStringLiteral("t"));
  EXPECT_EQ(R->Ribbon->ActiveTab(), R->Tools);
  EXPECT_EQ(R->Ribbon->KeyTipLevel(), 2);
  EXPECT_EQ(R->Ribbon->ShownKeyTips(), (QStringList{QStringLiteral("M"), QStringLiteral("TB")}));
  QTest::keyClick(R->Window.get(), Qt::Key_Escape);
  EXPECT_EQ(R->Ribbon->KeyTipLevel(), 1);
  KeyTips(QStringLiteral("h"));
  EXPECT_EQ(R->Ribbon->ActiveTab(), R->Home);
  EXPECT_EQ(R->Ribbon->ShownKeyTips(),
            (QStringList{QStringLiteral("V"), QStringLiteral("X"), QStringLiteral("C"), QStringLiteral("FF"),
                         QStringLiteral("1"), QStringLiteral("FN"), QStringLiteral("AT"), QStringLiteral("DT")}));
  // A first letter keeps only the tips that begin with it.
  KeyTips(QStringLiteral("a"));
  EXPECT_EQ(R->Ribbon->ShownKeyTips(), QStringList{QStringLiteral("AT")});
  // "A" alone is no complete tip, so it narrowed the list to AT and ran nothing. The "T" completes
  // it, runs the action and ends the tips, hence level 0 below.
  KeyTips(QStringLiteral("t"));
  EXPECT_EQ(add.count(), 1);
  EXPECT_EQ(R->Ribbon->KeyTipLevel(), 0);

  // F10 too; a caption button; an item by its two letters.
  QTest::keyClick(R->Window.get(), Qt::Key_F10);
  // Three keys in one go: H opens the Home tab's tips, then D and T together make the item's tip
  // DT.
  KeyTips(QStringLiteral("hdt"));
  EXPECT_EQ(remove.count(), 1);
  Alt();
  KeyTips(QStringLiteral("hfn"));
  EXPECT_EQ(fontDialog.count(), 1);
  // Escape steps back to the tabs, then out.
  Alt();
  KeyTips(QStringLiteral("h"));
  QTest::keyClick(R->Window.get(), Qt::Key_Escape);
  QTest::keyClick(R->Window.get(), Qt::Key_Escape);
  EXPECT_EQ(R->Ribbon->KeyTipLevel(), 0);
  EXPECT_TRUE(R->Ribbon->ShownKeyTips().isEmpty());
  // Keys reach the window again.
  EXPECT_EQ(add.count() + remove.count(), 2);

  // A submenu's tip opens its menu with its entries' tips; a nested
  // submenu's tip opens that one, an entry's runs it.
  Item("barBtnBackupProject")->SetKeyTip(QStringLiteral("B"));
  // These tips are set after the ribbon was built and before the menu is opened, so the menu has
  // to read them when it opens.
  Item("barSubDatabase")->SetKeyTip(QStringLiteral("D"));
  Item("barBtnVacuumProject")->SetKeyTip(QStringLiteral("V"));
  QSignalSpy vacuum(R->Act(QStringLiteral("actnVacuum")), &QAction::triggered);
  QString opened;
  QStringList tips;
  QString nested;
  QStringList nestedTips;
  // The keys that open the menu are sent further down, and this callback then looks at the menu
  // while it is open. It sets a second timer after pressing D, which gives the nested menu time to
  // appear. All locals captured by reference have to stay alive until both callbacks have run.
  QTimer::singleShot(150, [&] {
    auto* m = OpenPopup<TXqvMenuView>();
    // With no menu open the callback just returns. The names and lists stay empty, and the
    // comparisons after the wait report the failure.
    if (!m) return;
    opened = m->objectName();
    tips = m->ShownKeyTips();
    QTest::keyClick(m, 'd');
    QTimer::singleShot(150, [&] {
      auto* sub = OpenPopup<TXqvMenuView>();
      if (!sub) return;
      nested = sub->objectName();
      nestedTips = sub->ShownKeyTips();
      QTest::keyClick(sub, 'v');
    });
  });
  Alt();
  KeyTips(QStringLiteral("tm"));
  // The wait must be longer than both delays together, 150 + 150 = 300 ms, plus the time the menus
  // need to open. Raise it along with the timers.
  QTest::qWait(600);
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  EXPECT_EQ(opened, QStringLiteral("barSubMaintenance"));
  EXPECT_EQ(tips, (QStringList{QStringLiteral("B"), QStringLiteral("D")}));
  EXPECT_EQ(nested, QStringLiteral("barSubDatabase"));
  EXPECT_EQ(nestedTips, QStringList{QStringLiteral("V")});
  EXPECT_EQ(vacuum.count(), 1);
}

TEST_F(RibbonTest, AGridGallerySelectsManyAsThePointerMovesAndReportsClicks) {
  QList<int> hot;
  int popups = 0;
  int closeUps = 0;
  QList<int> clicks;
  TXqvGalleryItem* table = R->Table;
  // The table grid's rule: the rectangle from the first cell to the hot one.
  table->OnHotTrackedItemChanged().Add([&](TXqvGalleryGroupItem*, TXqvGalleryGroupItem* aNew) {
    // Minus one records that the pointer is over no entry. In that case the handler returns early
    // and leaves the selection as it was.
    hot << (aNew ? aNew->Tag().toInt() : -1);
    if (!aNew) return;
    const int n = aNew->Tag().toInt();
    for (TXqvGalleryGroupItem* e : table->AllItems()) {
      // The tags number the cells row by row, ten to a row, so i % 10 is the column. For n = 23
      // the columns up to 3 and the cells up to 23 are taken: 0-3, 10-13 and 20-23, twelve cells.
      // Cell 14 is below 23 but its column 4 is beyond 3, so it stays out.
      const int i = e->Tag().toInt();
      e->SetSelected(i % 10 <= n % 10 && i <= n);
    }
  });
  table->OnPopup().Add([&](TXqvGalleryItem*) {
    ++popups;
    // Every drop-down starts with an empty grid; otherwise the rectangle from the previous use
    // would still be marked until the pointer moved.
    table->ClearSelection();
  });
  table->OnCloseUp().Add([&](TXqvGalleryItem*) { ++closeUps; });
  table->OnItemClick().Add([&](TXqvGalleryGroupItem* e) { clicks << e->Tag().toInt(); });

  R->Ribbon->SetActiveTab(R->Tools);
  auto* view = dynamic_cast<TXqvButtonView*>(RibbonView("barGalTable"));
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view, Qt::LeftButton);
  ASSERT_TRUE(table->IsDroppedDown());
  EXPECT_EQ(popups, 1);
  auto* grid = XqvFindViews<TXqvGalleryView>(table->DropDownWindow()).value(0);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(table->DropDownWindow()->findChild<QSizeGrip*>(), nullptr);  // cannot be resized
  // Builds a move without any button held, aimed at the centre of a cell, because hot tracking has
  // to work without a press. The event goes straight to the grid, so the real pointer of the test
  // machine plays no part.
  const auto move = [&](int aCell) {
    const QPoint at = grid->ItemRect(table->AllItems().at(aCell)).center();
    QMouseEvent e(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
  };
  move(23);
  EXPECT_EQ(table->SelectedItems().size(), 12);  // rows 0-2, columns 0-3
  move(23);                                      // no new notification for the same cell
  move(9);
  EXPECT_EQ(table->SelectedItems().size(), 10);  // the first row
  // Three moves but two notifications: the repeated move to cell 23 is not reported. The list is
  // compared before the click, so whatever closing the grid might report doesn't matter.
  EXPECT_EQ(hot, (QList<int>{23, 9}));
  const QPoint at = grid->ItemRect(table->AllItems().at(9)).center();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(clicks, QList<int>{9});
  EXPECT_FALSE(table->IsDroppedDown());
  EXPECT_EQ(closeUps, 1);

  // Multiple selection toggles; single selects one; none selects nothing.
  table->ClearSelection();
  TXqvGalleryGroupItem* a = table->AllItems().at(1);
  TXqvGalleryGroupItem* b = table->AllItems().at(2);
  table->ClickItem(a);
  table->ClickItem(b);
  EXPECT_EQ(table->SelectedItems(), (QList<TXqvGalleryGroupItem*>{a, b}));
  table->ClickItem(a);
  EXPECT_EQ(table->SelectedItems(), QList<TXqvGalleryGroupItem*>{b});
  table->SetSelectionMode(TXqvGallerySelectionMode::smSingle);
  table->ClickItem(a);
  EXPECT_EQ(table->SelectedItems(), QList<TXqvGalleryGroupItem*>{a});
  // In single mode selecting from code also replaces the old choice, just as a click does: a was
  // selected and only b remains.
  b->SetSelected(true);
  EXPECT_EQ(table->SelectedItems(), QList<TXqvGalleryGroupItem*>{b});
  table->SetSelectionMode(TXqvGallerySelectionMode::smNone);
  table->ClickItem(a);
  EXPECT_TRUE(table->SelectedItems().isEmpty());
  a->SetEnabled(false);
  table->ClickItem(a);
  // The count is made of the click in the grid (1), a, b and a again in multiple mode (4), a in
  // single mode (5) and a in mode none (6). Mode none thus still reports clicks and only refuses
  // the selection, while the click on the disabled entry adds nothing.
  EXPECT_EQ(clicks.size(), 6);  // the disabled entry reports nothing
}

TEST_F(RibbonTest, AContextualTabShowsAndHidesWithItsContext) {
  QList<TXqvRibbonTab*> changes;
  R->Ribbon->OnTabChanged().Add([&](TXqvRibbonTab* t) { changes << t; });
  // The height is taken while the context is hidden, so it serves as the reference twice: the
  // strip has to grow for the context's caption and shrink back to exactly this value.
  const int height = R->Ribbon->TabStrip()->height();
  EXPECT_FALSE(R->Ribbon->ShownTabs().contains(R->Format));
  EXPECT_TRUE(R->Ribbon->TabRect(R->Format).isNull());
  R->Ribbon->SetActiveTab(R->Format);  // a hidden tab cannot be activated
  EXPECT_EQ(R->Ribbon->ActiveTab(), R->Home);
  R->PictureTools->SetVisible(true);
  EXPECT_EQ(R->Ribbon->ShownTabs(), (QList<TXqvRibbonTab*>{R->Home, R->Tools, R->Format}));
  EXPECT_GT(R->Ribbon->TabStrip()->height(), height);  // the context's caption above its tab
  // A click on the tab shows its page.
  QTest::mouseClick(R->Ribbon->TabStrip(), Qt::LeftButton, Qt::NoModifier, R->Ribbon->TabRect(R->Format).center());
  EXPECT_EQ(R->Ribbon->ActiveTab(), R->Format);
  EXPECT_NE(RibbonView("barBtnResetPicProps", R->Format), nullptr);
  R->PictureTools->SetVisible(false);
  EXPECT_EQ(R->Ribbon->ActiveTab(), R->Home);
  EXPECT_EQ(R->Ribbon->TabStrip()->height(), height);
  // Just two changes are reported: the click on the contextual tab and the fall back to Home when
  // its context disappears. The refused activation at the start, and showing the context without
  // choosing its tab, must not report anything.
  EXPECT_EQ(changes, (QList<TXqvRibbonTab*>{R->Format, R->Home}));
}

TEST_F(RibbonTest, AMenuRebuiltInsideAnUpdateIsShownOnlyWhole) {
  TXqvPopupMenu* generated = R->Manager->AddPopupMenu(QStringLiteral("mnuGenerated"));
  for (int i = 0; i < 3; ++i) {
    // An empty name registers the item without one, so several such buttons can exist side by
    // side. Generated entries use this, as they are thrown away on the next rebuild.
    TXqvBarButton* old = R->Manager->AddButton(QString());
    old->SetCaption(QStringLiteral("Old"));
    generated->AddLink(old);
  }
  std::unique_ptr<QMenu> menu(generated->CreateMenu(nullptr));
  EXPECT_EQ(Texts(menu.get()).size(), 3);
  int rebuilds = 0;
  generated->OnLinksChanged().Add([&] { ++rebuilds; });
  int clicked = -1;
  generated->OnPopup().Add([&](TXqvPopupMenu*) {
    // Between here and EndUpdate the menu changes eight times, with three items removed and five
    // links added. The handler counting rebuilds must see nothing in between and a single change
    // at the end, or a half-built menu could be shown.
    R->Manager->BeginUpdate();
    for (TXqvBarItem* old : generated->LinkedItems()) R->Manager->RemoveItem(old);
    for (int i = 0; i < 5; ++i) {
      TXqvBarButton* b = R->Manager->AddButton(QString());
      b->SetCaption(QStringLiteral("Entry %1").arg(i));
      // The index is captured by value because the loop variable is gone by the time an entry is
      // clicked. Capturing it by reference would leave a dangling reference.
      b->OnClick().Add([&clicked, i](TXqvBarItem*) { clicked = i; });
      // The second argument starts a new group. It is true for i == 3 only, which puts one
      // separator between "Entry 2" and "Entry 3".
      generated->AddLink(b, i == 3);
    }
    EXPECT_EQ(rebuilds, 0);
    R->Manager->EndUpdate();
  });
  menu->popup(QPoint(100, 100));
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(Texts(menu.get()), (QStringList{QStringLiteral("Entry 0"), QStringLiteral("Entry 1"), QStringLiteral("Entry 2"),
                                            QStringLiteral("-"), QStringLiteral("Entry 3"), QStringLiteral("Entry 4")}));
  // Position 2 is "Entry 2" because the separator comes after it, at position 3. From "Entry 3"
  // on, positions and entry numbers differ by one.
  menu->actions().at(2)->trigger();
  EXPECT_EQ(clicked, 2);
  menu->close();

  // Nested updates rebuild once, at the end of the outer one.
  R->Manager->BeginUpdate();
  R->Manager->BeginUpdate();
  generated->ClearLinks();
  R->Manager->EndUpdate();
  // The links are already cleared, but the outer update is still open, so the menu keeps its old
  // six actions: five entries and the separator. The empty menu appears with the second EndUpdate.
  EXPECT_EQ(Texts(menu.get()).size(), 6);
  R->Manager->EndUpdate();
  EXPECT_TRUE(Texts(menu.get()).isEmpty());
  EXPECT_EQ(rebuilds, 2);
}

TEST_F(RibbonTest, TheFontComboKeepsItsRecentNamesInOrderOnTop) {
  TXqvBarFontNameCombo* combo = R->FontName;
  auto* view = dynamic_cast<TXqvEditView*>(RibbonView("barComboFontName"));
  ASSERT_NE(view, nullptr);
  auto* box = dynamic_cast<QComboBox*>(view->Editor());
  ASSERT_NE(box, nullptr);
  // The cases pair what is set with what is read back. In the second one "arial" is dropped as a
  // repeat of "Arial" in other letter case, with the first spelling kept, and the empty name is
  // dropped too. The order of the rest doesn't change.
  struct TCase {
    QStringList Set;
    QStringList Get;
  };
  const QList<TCase> cases = {
      {{QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans")}, {QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans")}},
      {{QStringLiteral("Arial"), QStringLiteral("arial"), QString(), QStringLiteral("Tahoma")}, {QStringLiteral("Arial"), QStringLiteral("Tahoma")}},
      {{}, {}},
  };
  for (const TCase& c : cases) {
    combo->SetMRUFontNames(c.Set);
    EXPECT_EQ(combo->GetMRUFontNames(), c.Get);
    for (int i = 0; i < c.Get.size(); ++i) EXPECT_EQ(box->itemText(i), c.Get.at(i));
    // Recent names are shown in addition to the full font list, followed by one separator row. Two
    // recent names give the list plus 3 rows; with none there is no separator, and the count is
    // just the list.
    EXPECT_EQ(box->count(), combo->Items().size() + c.Get.size() + (c.Get.isEmpty() ? 0 : 1));
  }
  combo->SetMaxMRUCount(2);
  // Three names are set with a limit of two, so the last one is cut: the front of the list is the
  // most recent end.
  combo->SetMRUFontNames({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  EXPECT_EQ(combo->GetMRUFontNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  // A name the author chooses goes on top.
  QString chosen;
  combo->OnTextChanged().Add([&](TXqvBarEdit* e) { chosen = e->Text(); });
  const int dejavu = box->findText(QStringLiteral("DejaVu Sans Mono"));
  ASSERT_GE(dejavu, 0) << "the test machine has DejaVu";
  box->setCurrentIndex(dejavu);
  // QComboBox emits activated for a choice made by the user, not for setCurrentIndex, so the test
  // emits the signal itself. Without it the combo would see a change of index but no choice.
  box->activated(dejavu);
  EXPECT_EQ(chosen, QStringLiteral("DejaVu Sans Mono"));
  // With the limit still at two, the chosen name goes in front of "A" and "B", and "B" drops off
  // the end.
  EXPECT_EQ(combo->GetMRUFontNames(), (QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("A")}));
}

TEST_F(RibbonTest, AMinimisedRibbonPopsItsPageUpAndAnItemClosesIt) {
  QWidget* strip = R->Ribbon->TabStrip();
  // The same point on the strip serves the double click that minimises the ribbon and the single
  // click that then pops the page up. The tab strip remains in view while the pages are hidden, so
  // the Home tab can still be hit there.
  const QPoint home = R->Ribbon->TabRect(R->Home).center();
  QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, home);
  ASSERT_TRUE(R->Ribbon->IsMinimized());
  EXPECT_TRUE(R->Ribbon->PageHost()->isHidden());
  QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, home);
  ASSERT_TRUE(R->Ribbon->IsPagePoppedUp());
  QSignalSpy cut(R->Act(QStringLiteral("actnCut")), &QAction::triggered);
  QWidget* view = RibbonView("barBtnCut");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  QTest::mouseClick(view, Qt::LeftButton);
  EXPECT_EQ(cut.count(), 1);
  // Running an item puts the popped-up page away but leaves the ribbon minimised. It takes the
  // context menu entry below to bring the pages back for good.
  EXPECT_FALSE(R->Ribbon->IsPagePoppedUp());
  RunContextEntry(strip, QStringLiteral("Minimize the Ribbon"));
  EXPECT_FALSE(R->Ribbon->IsMinimized());
  EXPECT_FALSE(R->Ribbon->PageHost()->isHidden());
}

TEST_F(RibbonTest, TheBackstageViewCoversTheWindowAndClosesByEscapeFileAndItems) {
  int popups = 0;
  int closeUps = 0;
  R->Backstage->OnPopup().Add([&](TXqvBackstageView*) { ++popups; });
  R->Backstage->OnCloseUp().Add([&](TXqvBackstageView*) { ++closeUps; });
  QTest::mouseClick(R->Ribbon->ApplicationButton(), Qt::LeftButton);
  ASSERT_TRUE(R->Backstage->IsShown());
  // The view lies over the whole client area of the window, ribbon included. That is why its
  // geometry is compared with the window's rect, whose origin is 0, 0, and not with the window's
  // position on the screen.
  EXPECT_EQ(R->Backstage->geometry(), R->Window->rect());
  EXPECT_EQ(R->Backstage->ActiveSheet()->objectName(), QStringLiteral("barStageRecent"));
  auto* helpTab = dynamic_cast<QToolButton*>(R->Backstage->EntryView(R->Backstage->Sheet(1)));
  ASSERT_NE(helpTab, nullptr);
  QTest::mouseClick(helpTab, Qt::LeftButton);
  EXPECT_EQ(R->Backstage->ActiveSheet(), R->Backstage->Sheet(1));
  QTest::keyClick(R->Backstage, Qt::Key_Escape);
  EXPECT_FALSE(R->Backstage->IsShown());
  // The window follows its size while open; the back button closes it.
  QTest::mouseClick(R->Ribbon->ApplicationButton(), Qt::LeftButton);
  R->Window->resize(800, 400);
  QApplication::processEvents();
  EXPECT_EQ(R->Backstage->size(), R->Window->size());
  QTest::mouseClick(R->Backstage->BackButton(), Qt::LeftButton);
  EXPECT_FALSE(R->Backstage->IsShown());
  // An item of the column runs and closes the view.
  QSignalSpy open(R->Act(QStringLiteral("actnOpen")), &QAction::triggered);
  QTest::mouseClick(R->Ribbon->ApplicationButton(), Qt::LeftButton);
  QTest::mouseClick(R->Backstage->EntryView(Item("barBtnOpen")), Qt::LeftButton);
  EXPECT_EQ(open.count(), 1);
  EXPECT_FALSE(R->Backstage->IsShown());
  // Three openings, closed in turn by Escape, by the back button and by an item that ran. Equal
  // totals show that each way of closing reports once. The key tip steps below open the view
  // again, so these counts have to be checked here.
  EXPECT_EQ(popups, 3);
  EXPECT_EQ(closeUps, 3);

  // Key tips: the application button's, then the column's.
  Item("barBtnOptions")->SetKeyTip(QStringLiteral("T"));
  // The column was built before the tip was set, so it is rebuilt to pick the new tip up.
  R->Backstage->RebuildColumn();
  Alt();
  KeyTips(QStringLiteral("f"));
  ASSERT_TRUE(R->Backstage->IsShown());
  // Once the view is open the tips belong to it and not to the ribbon, so they are read from
  // Backstage. The keys still go to the window.
  EXPECT_EQ(R->Backstage->ShownKeyTips(), (QStringList{QStringLiteral("R"), QStringLiteral("H"), QStringLiteral("T")}));
  KeyTips(QStringLiteral("h"));
  EXPECT_EQ(R->Backstage->ActiveSheet(), R->Backstage->Sheet(1));
  EXPECT_TRUE(R->Backstage->ShownKeyTips().isEmpty());
  QTest::keyClick(R->Window.get(), Qt::Key_F10);
  QTest::keyClick(R->Window.get(), Qt::Key_Escape);  // the tips go first
  EXPECT_TRUE(R->Backstage->IsShown());
  QSignalSpy options(R->Act(QStringLiteral("actnOptions")), &QAction::triggered);
  Alt();
  KeyTips(QStringLiteral("t"));
  EXPECT_EQ(options.count(), 1);
  EXPECT_FALSE(R->Backstage->IsShown());
}

TEST_F(RibbonTest, ColoursComeFromThePaletteAndTheWindowReadsTheRibbonsBackground) {
  // The light colour is kept so that the last check can show that returning to the old palette
  // restores exactly the same background, with nothing left over from the dark one.
  const TColor light = R->Window->GetColorBackground();
  EXPECT_EQ(light, R->Ribbon->GetColorBackground());
  EXPECT_NE(R->Ribbon->ColorBackground(), R->Window->palette().color(QPalette::Window));
  EXPECT_GT(R->Ribbon->ColorBackground().lightness(), 200);
  const QPalette old = QApplication::palette();
  // The palette belongs to the whole application, so tests that run later in this process would
  // see it as well. The checks up to the restore are EXPECTs for that reason: a failing ASSERT
  // would leave the test and skip putting the old palette back.
  QApplication::setPalette(DarkPalette());
  QApplication::processEvents();
  EXPECT_LT(R->Ribbon->ColorBackground().lightness(), 80);
  EXPECT_EQ(R->Window->GetColorBackground(), R->Ribbon->GetColorBackground());
  QApplication::setPalette(old);
  QApplication::processEvents();
  EXPECT_EQ(R->Window->GetColorBackground(), light);
}

TEST_F(RibbonTest, ScreenTipsShowTheHintAsHeaderAndTheDescriptionBelow) {
  TXqvBarItem* bold = Item("barBtnBold");
  // With no hint set, the header falls back to the item's caption. The item's tip is compared with
  // one made from the two plain texts, so this test doesn't depend on the HTML that is produced.
  EXPECT_EQ(XqvScreenTipHtml(bold), XqvScreenTipHtml(QStringLiteral("Bold"), QStringLiteral("Make the selected text bold.")));
  bold->SetHint(QStringLiteral("Bold (Ctrl+B)"));
  EXPECT_TRUE(XqvScreenTipHtml(bold).contains(QStringLiteral("Bold (Ctrl+B)")));
  R->Act(QStringLiteral("actnCut"))->setToolTip(QStringLiteral("Cut the selection"));
  // The item takes its hint from the tool tip of its action, so setting it on the action is
  // enough.
  EXPECT_EQ(Item("barBtnCut")->Hint(), QStringLiteral("Cut the selection"));
  QWidget* view = RibbonView("barBtnBold");
  // A tool tip event is sent directly, which avoids hovering with the pointer and waiting for Qt's
  // delay. The text shown is then read from QToolTip, and the tip is hidden again so that it
  // doesn't stay on screen.
  QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), view->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(view, &help);
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Make the selected text bold.")));
  QToolTip::hideText();
  // A group's caption button is found by the name of its bar with "CaptionButton" added, so
  // renaming the bar changes this name too.
  auto* caption = R->Ribbon->findChild<QToolButton*>(QStringLiteral("barGroupFontCaptionButton"));
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->toolTip().contains(QStringLiteral("Show the Font dialog box.")));
}

TEST_F(RibbonTest, ItemsAreOwnedByNameAndGoWithEveryLinkToThem) {
  EXPECT_THROW(R->Manager->AddButton(QStringLiteral("barBtnCut")), EArgumentException);
  EXPECT_THROW(R->Manager->AddBar(QStringLiteral("barGroupFont")), EArgumentException);
  EXPECT_NO_THROW(R->Manager->AddButton(QString()));
  EXPECT_NO_THROW(R->Manager->AddButton(QString()));
  // Cut is put on the toolbar too, so the removal below has links in two places to clear: the
  // toolbar goes from four links back to three, and the clipboard group loses its own. The cut
  // pointer is not used after RemoveItem.
  R->Qat->AddLink(Item("barBtnCut"));
  TXqvBarItem* cut = Item("barBtnCut");
  R->Manager->RemoveItem(cut);
  EXPECT_EQ(Item("barBtnCut"), nullptr);
  EXPECT_EQ(R->Qat->GetLinks().size(), 3);
  EXPECT_EQ(R->Manager->Bar(QStringLiteral("barGroupClipboard"))->LinkCount(), 3);
  QApplication::processEvents();
  for (TXqvToolbarView* v : XqvFindViews<TXqvToolbarView>(R->Ribbon))
    for (QWidget* w : v->findChildren<QWidget*>())
      if (!XqvIsRetired(w)) {
        // Views that were replaced can still be children of the toolbar for a while, and
        // XqvIsRetired tells them apart. Only views in use are checked, since a retired one may
        // still carry the name of the removed item.
        EXPECT_NE(w->objectName(), QStringLiteral("barBtnCut"));
      }
  // The status bar offers no menu of its own.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), R->Status->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(R->Status, &event);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(RibbonTest, RadioEditsCaptionedSeparatorsContainersAndContextMenusOfOtherWidgets) {
  TXqvBarManager* m = R->Manager;
  // Radio buttons of one group index: exactly one down, or none when all
  // may be up.
  QList<TXqvBarButton*> radios;
  for (int i = 0; i < 3; ++i) {
    radios << m->AddButton(QStringLiteral("barBtnRadio%1").arg(i));
    radios.last()->SetCaption(QStringLiteral("Status %1").arg(i));
    // The shared group index is what turns these buttons into radio buttons: pressing one releases
    // the others with the same number. Pressing the button that is already down leaves it down, as
    // the second click on the last one shows.
    radios.last()->SetGroupIndex(-999);
  }
  radios[0]->Click();
  radios[2]->Click();
  EXPECT_FALSE(radios[0]->IsChecked());
  EXPECT_TRUE(radios[2]->IsChecked());
  radios[2]->Click();
  EXPECT_TRUE(radios[2]->IsChecked());
  // A captioned separator heads its entries; a menu serves another widget.
  TXqvPopupMenu* menu = m->AddPopupMenu(QStringLiteral("mnuStatus"));
  menu->AddLink(m->AddSeparator(QStringLiteral("barSepStatus"), QStringLiteral("Status")));
  for (TXqvBarButton* b : radios) menu->AddLink(b);
  QLabel other(QStringLiteral("a tree"));
  other.show();
  // The label has no link to the ribbon; the menu hooks itself to the label's context menu signal.
  // Emitting that signal below stands in for a right click.
  menu->UseAsContextMenuOf(&other);
  other.customContextMenuRequested(QPoint(3, 3));
  auto* shown = OpenPopup<QMenu>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->objectName(), QStringLiteral("mnuStatus"));
  // One separator and three radio buttons make four actions, so position 3 is the last radio
  // button, the one still checked from the clicks above.
  ASSERT_EQ(shown->actions().size(), 4);
  EXPECT_TRUE(shown->actions().at(0)->isSeparator());
  EXPECT_EQ(shown->actions().at(0)->text(), QStringLiteral("Status"));
  EXPECT_TRUE(shown->actions().at(3)->isChecked());
  shown->close();

  // An edit reports the text the author ends an edit with, not what is set.
  TXqvBarEdit* edit = m->AddEdit(QStringLiteral("barEdPictureId"), QStringLiteral("Id"));
  R->Manager->Bar(QStringLiteral("barGroupFont"))->AddLink(edit);
  QStringList reported;
  edit->OnTextChanged().Add([&](TXqvBarEdit* e) { reported << e->Text(); });
  // Setting the text from code updates the editor but must not call the handler. That is why the
  // list of reports below holds "pic1" alone, without "set" and without the partly typed texts.
  edit->SetText(QStringLiteral("set"));
  auto* view = dynamic_cast<TXqvEditView*>(RibbonView("barEdPictureId"));
  ASSERT_NE(view, nullptr);
  auto* line = dynamic_cast<QLineEdit*>(view->Editor());
  EXPECT_EQ(line->text(), QStringLiteral("set"));
  line->setFocus();
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("pic1"));
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(reported, QStringList{QStringLiteral("pic1")});
  EXPECT_EQ(edit->Text(), QStringLiteral("pic1"));

  // A control container shows its widget in the status bar.
  auto* track = new QLabel(QStringLiteral("track"));
  TXqvBarControlContainer* container = m->AddControlContainer(QStringLiteral("barTrackZoom"), track);
  m->Bar(QStringLiteral("barZoom"))->AddLink(container);
  // The container places the widget inside its own view in the second status panel, so the label's
  // parent changes. Disabling the container then disables the widget as well.
  EXPECT_EQ(track->parentWidget(), R->Status->Panel(1)->ItemView(container));
  container->SetEnabled(false);
  EXPECT_FALSE(track->isEnabled());

  // The help button.
  int help = 0;
  R->Ribbon->OnHelpButtonClick().Add([&](TXqvRibbon*) { ++help; });
  QTest::mouseClick(R->Ribbon->HelpButton(), Qt::LeftButton);
  EXPECT_EQ(help, 1);
}

TEST_F(RibbonTest, AnInRibbonGalleryShowsItsFirstRowAndDropsDownAll) {
  // A gallery made by hand is handed to the manager through Adopt, which returns it for further
  // setup. From then on it is found by name and linked to a bar like the items the manager makes
  // itself.
  TXqvGalleryItem* styles = R->Manager->Adopt(new TXqvGalleryItem(R->Manager, QStringLiteral("barGroupGalleryStyles")));
  styles->SetItemTextPosition(TXqvGalleryTextPosition::itpBottom);
  styles->SetInRibbonColumnCount(3);
  // The two column counts are independent: 3 applies to the strip in the ribbon, 50 to the
  // dropped-down list. The five entries therefore fill the row of three in the ribbon and leave
  // two over.
  styles->SetColumnCount(50);
  TXqvGalleryGroup* group = styles->AddGroup(QStringLiteral("Styles"));
  QImage glyph(64, 30, QImage::Format_ARGB32);
  glyph.fill(Qt::white);
  for (const QString& name : {QStringLiteral("Normal"), QStringLiteral("Heading 1"), QStringLiteral("Heading 2"),
                              QStringLiteral("Quote"), QStringLiteral("Code")}) {
    TXqvGalleryGroupItem* e = group->AddItem(name);
    e->SetGlyph(glyph);
  }
  TXqvBar* bar = R->Manager->AddBar(QStringLiteral("barGroupStyles"), QStringLiteral("Styles"));
  bar->AddLink(styles);
  R->Home->AddGroup(bar);
  auto* view = dynamic_cast<TXqvInRibbonGalleryView*>(RibbonView("barGroupGalleryStyles"));
  ASSERT_NE(view, nullptr);
  // The first row only, three columns of captioned previews.
  EXPECT_FALSE(view->Grid()->ItemRect(group->Item(2)).isEmpty());
  // An entry that isn't laid out has an empty rectangle. With three columns the entries 0 to 2
  // make the first row, so entry 3 is the first one left out.
  EXPECT_TRUE(view->Grid()->ItemRect(group->Item(3)).isEmpty());
  // While dropped down, the column count the handler sets applies.
  int old = -1;
  styles->OnPopup().Add([&](TXqvGalleryItem* g) {
    // The old count, 50, is saved when the list opens and put back by the close handler. The new
    // value has to take effect for the very drop-down that is opening, which is why the list shows
    // two columns.
    old = g->ColumnCount();
    g->SetColumnCount(2);
  });
  styles->OnCloseUp().Add([&](TXqvGalleryItem* g) { g->SetColumnCount(old); });
  QTest::mouseClick(view->DropDownButton(), Qt::LeftButton);
  ASSERT_TRUE(styles->IsDroppedDown());
  TXqvGalleryView* all = XqvFindViews<TXqvGalleryView>(styles->DropDownWindow()).value(0);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Columns(), 2);
  EXPECT_FALSE(all->ItemRect(group->Item(4)).isEmpty());
  // This list can be resized and has a size grip, unlike the table grid in the other gallery test,
  // where none may exist.
  EXPECT_NE(styles->DropDownWindow()->findChild<QSizeGrip*>(), nullptr);
  styles->CloseUp();
  EXPECT_EQ(styles->ColumnCount(), 50);
  // A click in the ribbon selects (single selection) and reports.
  QStringList clicked;
  styles->OnItemClick().Add([&](TXqvGalleryGroupItem* e) { clicked << e->Caption(); });
  QTest::mouseClick(view->Grid(), Qt::LeftButton, Qt::NoModifier, view->Grid()->ItemRect(group->Item(1)).center());
  EXPECT_EQ(clicked, QStringList{QStringLiteral("Heading 1")});
  EXPECT_EQ(styles->SelectedItems(), QList<TXqvGalleryGroupItem*>{group->Item(1)});
}

TEST_F(RibbonTest, ATabAreaToolbarSitsBesideTheSearchBoxWithItsKeyTips) {
  TXqvBar* close = R->Manager->AddBar(QStringLiteral("barTabAreaClose"), QStringLiteral("Close"));
  auto* saveAndClose = new QAction(QStringLiteral("Save and Close"), R->Window.get());
  TXqvBarButton* button = R->Manager->AddButton(QStringLiteral("barBtnSaveAndClose"), saveAndClose);
  button->SetKeyTip(QStringLiteral("SC"));
  close->AddLink(button);
  R->Ribbon->AddTabAreaToolbar(close);
  QWidget* view = R->Ribbon->TabAreaToolbarViews().value(0)->ItemView(button);
  ASSERT_NE(view, nullptr);
  // The button is not placed directly in the strip, so its own geometry is relative to another
  // parent. Mapping its corner to the strip gives one coordinate system for comparing it with the
  // search box and the last tab.
  const QRect inStrip(view->mapTo(R->Ribbon->TabStrip(), QPoint(0, 0)), view->size());
  EXPECT_LE(inStrip.right(), R->Ribbon->SearchBox()->geometry().left());
  EXPECT_GT(inStrip.left(), R->Ribbon->TabRect(R->Tools).right());
  QSignalSpy spy(saveAndClose, &QAction::triggered);
  QTest::mouseClick(view, Qt::LeftButton);
  Alt();
  EXPECT_TRUE(R->Ribbon->ShownKeyTips().contains(QStringLiteral("SC")));
  KeyTips(QStringLiteral("sc"));
  // One run comes from the mouse click and one from the key tip. The tip works at the first level,
  // without choosing a tab before it.
  EXPECT_EQ(spy.count(), 2);
  // value(0) gives an empty hit when nothing is found, so a miss fails the comparison with a null
  // item and doesn't index past the end of the list.
  EXPECT_EQ(R->Ribbon->Search(QStringLiteral("save and")).value(0).Item.data(), button);
}

TEST_F(RibbonTest, ABackstageSheetHostsAFrameInTheRibbonsBackground) {
  TXqvBackstageSheet* help = R->Backstage->Sheet(1);
  auto* frame = new TTestFrame(QStringLiteral("frmBackstageHelp"));
  // The frame becomes a child of the sheet, which then owns it, so the test doesn't delete it. The
  // background is passed in at this point and checked through the frame's palette below.
  frame->SetupAndShowFrame(help, alClient, R->Ribbon->GetColorBackground());
  EXPECT_EQ(frame->parentWidget(), help);
  R->Backstage->Popup();
  R->Backstage->SetActiveSheet(help);
  QApplication::processEvents();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->palette().color(QPalette::Window), R->Ribbon->ColorBackground());
  // The layout gives the frame its height only once the sheet is shown and events have run. Half
  // the sheet's height is a loose bound that holds whatever the margins are, while a frame left at
  // a small default size would fail it.
  EXPECT_GT(frame->height(), help->height() / 2);  // the sheet's client area
  R->Backstage->CloseUp();
  EXPECT_FALSE(frame->isVisible());
}

namespace {

// A ribbon of four groups in a host without a layout, so the test sets its
// width alone: large and small buttons, with images, as the program's tabs
// hold them.
struct TShrinkingRibbon {
  // Has to stay the first member: the manager and the ribbon after it take its address in their
  // initialisers, and members are built in the order they are declared. For the same reason
  // Manager comes before Ribbon.
  QWidget Host;
  TXqvBarManager* Manager = new TXqvBarManager(&Host, QStringLiteral("barManager"));
  TXqvRibbon* Ribbon = new TXqvRibbon(Manager, &Host);
  TXqvRibbonTab* Tab = nullptr;
  QList<QAction*> Actions;

  TShrinkingRibbon() {
    Tab = Ribbon->AddTab(QStringLiteral("barTabHome"), QStringLiteral("Home"), QStringLiteral("H"));
    int image = 0;
    // Creates a bar with its actions and buttons, large ones first, and adds it to the tab as a
    // group. The image number runs on across the calls, so neighbouring buttons get different
    // pictures.
    const auto group = [&](const char* aName, const char* aCaption, std::initializer_list<const char*> aLarge,
                           std::initializer_list<const char*> aSmall) {
      TXqvBar* bar = Manager->AddBar(QLatin1String(aName), QLatin1String(aCaption));
      for (const auto& list : {aLarge, aSmall})
        for (const char* caption : list) {
          auto* a = new QAction(QLatin1String(caption), &Host);
          // Actions are numbered before being added to the list and buttons after, so actn0
          // belongs to barBtn1. The position in Actions follows the order of the captions: 0 to 2
          // are the project group, 3 is "Add topic" and 4 is "Move up".
          a->setObjectName(QStringLiteral("actn%1").arg(Actions.size()));
          XqvSetActionImageIndex(a, image++ % 40);
          Actions << a;
          TXqvBarButton* b = Manager->AddButton(QStringLiteral("barBtn%1").arg(Actions.size()), a);
          // Copies of an initializer_list refer to the same array, so comparing the begin pointers
          // tells which of the two lists is being walked. This relies on both lists having at
          // least one entry.
          b->SetLarge(list.begin() == aLarge.begin());
          bar->AddLink(b);
        }
      Tab->AddGroup(bar);
    };
    group("barGroupProject", "Project", {"Generate help", "Project options"}, {"Analyze project"});
    group("barGroupToc", "Table of contents", {"Add topic"},
          {"Move up", "Move down", "Move left", "Move right", "Compact / Extended view", "Export topic"});
    group("barGroupKeywords", "Keywords", {"Add keyword"}, {"Delete keyword", "Rename keyword", "Associate with topic"});
    group("barGroupLibrary", "Library", {"Add item", "Import files"}, {"Delete item", "Rename item", "Item properties"});
    Ribbon->SetActiveTab(Tab);
    Host.resize(2000, 300);
    Host.show();
    SetWidth(2000);
  }
  void SetWidth(int aWidth) {
    // With no layout in the host the ribbon keeps exactly this width. The several rounds of event
    // processing let a layout request that is posted while handling another one finish before
    // anything is measured.
    Ribbon->setGeometry(0, 0, aWidth, Ribbon->sizeHint().height());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  QList<TXqvRibbonGroupView*> Groups() const {
    QList<TXqvRibbonGroupView*> groups;
    // Groups are taken from the page's direct children in child order, which the checks read as
    // left to right. Views that have been replaced are skipped, as they would add a group that no
    // longer takes part in the layout.
    for (QObject* o : Tab->Page()->children())
      if (auto* g = dynamic_cast<TXqvRibbonGroupView*>(o); g && !XqvIsRetired(g)) groups << g;
    return groups;
  }
  QList<int> Levels() const {
    QList<int> levels;
    for (TXqvRibbonGroupView* g : Groups()) levels << int(g->Reduction());
    return levels;
  }
};

// What a width shows: the levels, and every failure of the layout's rules.
QStringList LayoutFaults(TShrinkingRibbon& aR) {
  QStringList faults;
  const QWidget* page = aR.Tab->Page();
  // x is the right end of the previous group, with -1 for none yet. Two groups at 0 and 120 with
  // widths 120 and 90 pass, since the second starts where the first ends; a start at 124 or 110
  // would be reported as a gap or an overlap.
  int x = -1, total = 0;
  bool allNarrowest = true;
  for (TXqvRibbonGroupView* g : aR.Groups()) {
    const QString name = g->objectName();
    // Side by side, each exactly as wide as its items need.
    if (x >= 0 && g->x() != x) faults << name + QStringLiteral(" does not follow the group before it");
    x = g->x() + g->width();
    total += g->width();
    if (g->width() != g->WidthAt(g->Reduction(), g->GalleryColumns()))
      faults << name + QStringLiteral(" keeps room it does not need");
    // A group counts as narrowest when no level would make it smaller. The levels are compared by
    // width and not by number because a higher one isn't necessarily narrower: a group of three
    // small buttons can be slimmer as glyphs than as a drop-down button.
    for (int r = 0; r <= int(TXqvGroupReduction::grCollapsed); ++r)
      allNarrowest = allNarrowest && g->width() <= g->WidthAt(TXqvGroupReduction(r));
    for (QWidget* v : g->ItemViews()) {
      auto* button = dynamic_cast<QToolButton*>(v);
      if (!button || !button->isVisible()) continue;
      const QString caption = XqvPlainCaption(XqvItemOfView(v)->Caption());
      if (button->width() < button->sizeHint().width())
        faults << caption + QStringLiteral(" narrower than it needs");
      const bool glyphOnly = button->toolButtonStyle() == Qt::ToolButtonIconOnly;
      // Captions may be broken over two lines, so a line break counts as a space in the
      // comparison. A shortened text still differs from the caption and is reported. Buttons
      // showing just their glyph have no text to compare.
      if (!glyphOnly && XqvPlainCaption(button->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')) != caption)
        faults << caption + QStringLiteral(" shows \"") + button->text() + QLatin1Char('"');
    }
    if (QToolButton* collapsed = g->CollapsedButton())
      if (collapsed->width() < collapsed->sizeHint().width()) faults << name + QStringLiteral(" button cut");
  }
  // Groups may be wider than the page only when nothing is left to give. If one of them could
  // still step down, running over the edge is a fault.
  if (total > page->width() && !allNarrowest) faults << QStringLiteral("groups cut while others could step down");
  return faults;
}

}  // namespace

TEST_F(RibbonTest, GroupsShortOfRoomStepDownInAFixedOrderAndGrowBackAsTheWindowWidens) {
  TShrinkingRibbon s;
  ASSERT_EQ(s.Groups().size(), 4);
  EXPECT_EQ(s.Levels(), QList<int>({0, 0, 0, 0}));
  EXPECT_TRUE(LayoutFaults(s).isEmpty()) << qPrintable(LayoutFaults(s).join(QLatin1Char('\n')));
  // Narrowing: the last group steps down first; at the end every group is
  // in its narrowest form (a drop-down button where that is narrowest).
  std::map<int, QList<int>> narrowing;
  bool firstStepSeen = false;
  for (int width = 1400; width >= 160; width -= 20) {
    s.SetWidth(width);
    narrowing[width] = s.Levels();
    const QStringList faults = LayoutFaults(s);
    EXPECT_TRUE(faults.isEmpty()) << width << ": " << qPrintable(faults.join(QStringLiteral("; ")));
    // Looks at the first width where the arrangement is no longer all full. The first three groups
    // must still be full there, which proves that the last one gave way first.
    if (!firstStepSeen && narrowing[width] != QList<int>({0, 0, 0, 0})) {
      firstStepSeen = true;
      EXPECT_EQ(narrowing[width].mid(0, 3), QList<int>({0, 0, 0})) << width;
    }
  }
  EXPECT_TRUE(firstStepSeen);
  // The group of many small items collapses; a group of three shows their
  // glyphs in one column, narrower than a button.
  EXPECT_EQ(narrowing[160], QList<int>({2, 3, 2, 2}));
  // Widening: the same arrangement at every width, back to all full.
  for (int width = 160; width <= 1400; width += 20) {
    // Both loops visit the same widths, 160 to 1400 in steps of 20, so an entry exists in the map
    // for each of them. The levels may depend on the width alone: an arrangement that differed on
    // the way back would make the ribbon flicker while the window is being resized.
    s.SetWidth(width);
    EXPECT_EQ(s.Levels(), narrowing[width]) << width;
  }
  EXPECT_EQ(s.Levels(), QList<int>({0, 0, 0, 0}));

  // A collapsed group drops the whole group down; an item run from there
  // closes it.
  s.SetWidth(160);
  TXqvRibbonGroupView* toc = s.Groups().at(1);
  ASSERT_NE(toc->CollapsedButton(), nullptr);
  EXPECT_EQ(toc->CollapsedButton()->text().replace(QLatin1Char('\n'), QLatin1Char(' ')),
            QStringLiteral("Table of contents"));
  QSignalSpy moveUp(s.Actions.at(4), &QAction::triggered);
  bool seen = false;
  // DropDown() below returns once the dropped group has closed, so the work inside it is queued
  // first and runs while it is open. The group has seven views, "Add topic" and six small ones,
  // and the second is "Move up", the action at index 4 that the spy watches.
  QTimer::singleShot(0, [&] {
    TXqvRibbonGroupView* dropped = toc->DroppedDownGroup();
    ASSERT_NE(dropped, nullptr);
    seen = dropped->isVisible() && dropped->Reduction() == TXqvGroupReduction::grFull;
    QList<QWidget*> views = dropped->ItemViews();
    ASSERT_EQ(views.size(), 7);
    QTest::mouseClick(views.at(1), Qt::LeftButton);
  });
  toc->DropDown();
  EXPECT_TRUE(seen);
  EXPECT_EQ(moveUp.count(), 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// A gallery that its group's step leaves with fewer columns gets back as
// many as the room left over holds, and the groups still fit.
TEST_F(RibbonTest, AGallerySteppedDownTakesBackTheColumnsTheRoomHolds) {
  TShrinkingRibbon s;
  TXqvGalleryItem* styles = s.Manager->Adopt(new TXqvGalleryItem(s.Manager, QStringLiteral("barGroupGalleryStyles")));
  styles->SetItemTextPosition(TXqvGalleryTextPosition::itpBottom);
  // Eight entries against six columns, so even at full width the first row can be filled, and a
  // smaller number of columns comes from the lack of room and not from a lack of entries.
  styles->SetInRibbonColumnCount(6);
  TXqvGalleryGroup* group = styles->AddGroup(QStringLiteral("Styles"));
  QImage glyph(64, 30, QImage::Format_ARGB32);
  glyph.fill(Qt::white);
  for (int i = 0; i < 8; ++i) group->AddItem(QStringLiteral("Style %1").arg(i))->SetGlyph(glyph);
  TXqvBar* bar = s.Manager->AddBar(QStringLiteral("barGroupStyles"), QStringLiteral("Styles"));
  bar->AddLink(styles);
  // Added last, the gallery's group is the first to step down, so its column count changes over a
  // good part of the widths tried.
  s.Tab->AddGroup(bar);
  int between = 0;
  for (int width = 1600; width >= 300; width -= 10) {
    s.SetWidth(width);
    const QStringList faults = LayoutFaults(s);
    EXPECT_TRUE(faults.isEmpty()) << width << ": " << qPrintable(faults.join(QStringLiteral("; ")));
    TXqvRibbonGroupView* g = s.Groups().last();
    auto* view = dynamic_cast<TXqvInRibbonGalleryView*>(g->ItemView(styles));
    // At a level where the group no longer holds a gallery view there are no columns to check. The
    // layout rules above have been checked for that width already.
    if (!view) continue;
    const int columns = view->Grid()->Columns();
    const int cell = view->Grid()->CellSize().width();
    int total = 0;
    for (TXqvRibbonGroupView* each : s.Groups()) total += each->width();
    // The room is what the page has left after the groups and 4 pixels. With a page of 1000 and
    // groups adding up to 940 it is 56, so a gallery with cells wider than that has taken all the
    // columns it can, while one with cells of 56 or less should show another.
    const int room = s.Tab->Page()->width() - 4 - total;
    if (g->Reduction() == TXqvGroupReduction::grFull) {
      EXPECT_EQ(columns, 6) << width;
      continue;
    }
    // Stepped down: no further column would have fitted.
    EXPECT_TRUE(columns == 6 || room < cell) << width << ": " << columns << " columns, " << room << " px left";
    // Counts the widths with two to five columns. Without this, a gallery that jumped straight
    // from six columns to one could pass the loop at widths where no further cell fits, and the
    // step in between would go untested.
    if (columns > 1 && columns < 6) ++between;
  }
  // Some widths show the gallery between its full and its narrowest form.
  EXPECT_GT(between, 0);
}
