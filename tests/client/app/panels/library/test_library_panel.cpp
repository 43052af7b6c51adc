// The library panel offscreen over a copy of the sample project: the order of
// siblings, the kind filter and its stored form, the toolbar, renaming in
// place, moves, the selection handed to the commands, the current item, the
// preview and the file drop.
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

#include "LibraryPanelFixture.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_UI.h"

using namespace libpaneltest;

// Kind 8 is the folder here. The direction turns only the caption order: folder "Zed" against
// "Apple" gives -1 ascending and descending alike while folders come first, and 1 once that switch
// is off and the captions decide.
TEST(LibraryPanelOrder, FoldersFirstAndCaptionsWithOnlyAsciiLettersFolded) {
  const struct {
    int KindA;
    const char* A;
    int KindB;
    const char* B;
    bool FoldersFirst, Ascending;
    int Sign;
  } cases[] = {
      {1, "Apple", 1, "banana", true, true, -1},
      {1, "Apple", 1, "banana", true, false, 1},
      {8, "Zed", 1, "Apple", true, true, -1},   // a folder first either way
      {8, "Zed", 1, "Apple", true, false, -1},
      {1, "Apple", 8, "Zed", true, false, 1},
      {8, "Zed", 1, "Apple", false, true, 1},   // no folders first: captions only
      {1, "LOGO", 1, "logo", true, true, 0},    // ASCII letters compare equal
      {1, "\u00c9t\u00e9", 1, "\u00e9t\u00e9", true, true, -1},  // other letters are not folded
      {1, "a", 1, "ab", true, true, -1},
      {-1, "", 1, "a", true, true, -1},
  };
  for (const auto& c : cases) {
    const int r = XqvCompareLibraryNodes(c.KindA, QString::fromUtf8(c.A), c.KindB, QString::fromUtf8(c.B),
                                         c.FoldersFirst, c.Ascending);
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1: a result of -7 becomes 0
    // - 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " / " << c.B << " " << c.FoldersFirst << c.Ascending;
  }
}

// Reading drops each part that is not a whole number of zero or more and keeps the rest in order.
// Of "||2.5|0" the two empty parts and 2.5 go, and the 0 stays as a valid kind.
TEST(LibraryPanelFilterText, StoredKindsInOrderAndOnlyWholeNumbersOfZeroOrMoreRead) {
  EXPECT_EQ(XqvLibraryFilterToText({1, 9}), QStringLiteral("1|9"));
  EXPECT_EQ(XqvLibraryFilterToText({}), QString());
  EXPECT_EQ(XqvLibraryFilterFromText(QStringLiteral("1|x|-3|9")), (QList<int>{1, 9}));
  EXPECT_EQ(XqvLibraryFilterFromText(QStringLiteral("||2.5|0")), (QList<int>{0}));
  const struct {
    int Kind, Source, Overlay;
  } overlays[] = {{1, 2, 14}, {2, 3, 15}, {3, 1, -1}, {6, 2, 14}, {13, 3, 15}, {5, 2, -1}, {9, 2, -1}, {8, 3, -1}};
  // In these rows source 2 gives 14 and source 3 gives 15, but only for kinds 1, 2, 6 and 13.
  // Kinds 5, 8 and 9 get -1 with the same sources, and so does kind 3 with source 1.
  for (const auto& o : overlays) EXPECT_EQ(XqvLibraryOverlayIndex(o.Kind, o.Source), o.Overlay) << o.Kind << "/" << o.Source;
}

TEST_F(LibraryPanel, OneRootShownAsLibraryItemsWithFoldersFirstAndTheSortSwitchesStored) {
  ASSERT_EQ(Tree->model()->rowCount(), 1);
  const QModelIndex root = Tree->model()->index(0, Panel->Column(QStringLiteral("caption")));
  EXPECT_EQ(root.data().toString(), QStringLiteral("Library items"));
  EXPECT_EQ(IdOf(root), TfrmLibrary::LibraryRootId());
  // Only the caption shows; the kind column still answers the commands.
  for (int c = 0; c < Tree->model()->columnCount(); ++c)
    EXPECT_EQ(Tree->isColumnHidden(c), c != Panel->Column(QStringLiteral("caption"))) << c;
  EXPECT_EQ(Children(TfrmLibrary::LibraryRootId()).first(), Pictures);
  EXPECT_EQ(ChildCaptions(Pictures), (QStringList{QStringLiteral("Colour-bands"), QStringLiteral("Logo"), QStringLiteral("Workflow")}));
  // Other code asks for the tree by event and finds its columns through the properties of the
  // answer. The default of -1 matches no real column, so a property that was not filled in fails
  // the comparison.
  TXqvUiObject answer;
  Events->OnUIControlNeeded().Invoke(uiTreeLibrary, answer);
  EXPECT_EQ(answer.ObjectInstance, Tree);
  EXPECT_EQ(answer.Properties.GetValue(QStringLiteral("ColKindIdx"), -1).toInt(), Panel->Column(QStringLiteral("kind")));
  EXPECT_EQ(answer.Properties.GetValue(QStringLiteral("ColIdLibraryItemsIdx"), -1).toInt(),
            Panel->Column(QStringLiteral("idlibraryitems")));

  // Descending, folders still first.
  Panel->Action(QStringLiteral("actnSortAscending"))->trigger();
  Settle();
  EXPECT_FALSE(Panel->GetFrameSettingValueAsBool(QStringLiteral("SortAscending"), true));
  EXPECT_EQ(ChildCaptions(Pictures), (QStringList{QStringLiteral("Workflow"), QStringLiteral("Logo"), QStringLiteral("Colour-bands")}));
  QStringList top = ChildCaptions(TfrmLibrary::LibraryRootId());
  EXPECT_EQ(top.first(), QStringLiteral("Pictures"));
  // The second row shows that the descending order holds among the items below the folder, not
  // only inside it.
  EXPECT_EQ(top.at(1), QStringLiteral("Year - long"));
  // Without folders first the folder takes its caption's place.
  Panel->Action(QStringLiteral("actnSortShowFoldersFirst"))->trigger();
  Settle();
  top = ChildCaptions(TfrmLibrary::LibraryRootId());
  EXPECT_NE(top.first(), QStringLiteral("Pictures"));
  // Descending, "Project Author" comes ahead of "Pictures" because r follows i, and ahead of
  // "ProductName" because j follows d. The folder is now placed by the same rule as the items.
  EXPECT_LT(top.indexOf(QStringLiteral("Project Author")), top.indexOf(QStringLiteral("Pictures")));
  EXPECT_LT(top.indexOf(QStringLiteral("Project Author")), top.indexOf(QStringLiteral("ProductName")));
  // A show checks the switches from the settings.
  Panel->Action(QStringLiteral("actnSortAscending"))->setChecked(true);
  // setChecked does not emit triggered, so the stored value remains false and the check mark
  // disagrees with it until OnShow reads the settings again.
  Panel->OnShow(false);
  EXPECT_FALSE(Panel->Action(QStringLiteral("actnSortAscending"))->isChecked());
  EXPECT_FALSE(Panel->Action(QStringLiteral("actnSortShowFoldersFirst"))->isChecked());
}

TEST_F(LibraryPanel, KindFilterTogglesKindsStoresThemInOrderAndReportsItsState) {
  QList<std::pair<TXqvUiFilterableControl, bool>> reported;
  // The handler holds a reference to the local list. The scope guard below removes it on every way
  // out, including the early return of a failed ASSERT, so the event cannot call into a dead stack
  // frame.
  const auto id = Events->OnFilterStatusChanged().Add(
      [&](TXqvUiFilterableControl aControl, bool anActive) { reported << std::make_pair(aControl, anActive); });
  const auto leave = qScopeGuard([&] { Events->OnFilterStatusChanged().Remove(id); });
  Panel->Action(QStringLiteral("actnFilterPictures"))->trigger();
  Panel->Action(QStringLiteral("actnFilterImageMaps"))->trigger();
  // The text holds the kinds themselves: 1 for pictures and 9 for image maps.
  EXPECT_EQ(Setting(QStringLiteral("Filter")), QStringLiteral("1|9"));
  EXPECT_TRUE(Panel->Action(QStringLiteral("actnFilterPictures"))->isChecked());
  // Only pictures pass, with the folders above them.
  Settle();
  EXPECT_TRUE(Node(Logo).isValid());
  // The folder's kind, 8, is not in the filter. It passes all the same, since the picture below it
  // could not be reached in the tree otherwise.
  EXPECT_TRUE(Node(Pictures).isValid());
  EXPECT_FALSE(Node(Product).isValid());
  Panel->Action(QStringLiteral("actnFilterPictures"))->trigger();
  EXPECT_EQ(Setting(QStringLiteral("Filter")), QStringLiteral("9"));
  EXPECT_FALSE(Panel->Action(QStringLiteral("actnFilterPictures"))->isChecked());
  Panel->Action(QStringLiteral("actnFilterClear"))->trigger();
  EXPECT_EQ(Setting(QStringLiteral("Filter")), QString());
  Settle();
  EXPECT_TRUE(Node(Product).isValid());
  // One report for each of the four triggers. Switching pictures off still leaves kind 9, so the
  // filter stays active until "Clear filters" empties it, and only then is false reported.
  ASSERT_EQ(reported.size(), 4);
  EXPECT_EQ(reported.first(), std::make_pair(fcLibrary, true));
  EXPECT_EQ(reported.last(), std::make_pair(fcLibrary, false));

  // Hiding the toolbar clears the filter.
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttLibrary, tvShow);
  EXPECT_TRUE(Panel->IsToolbarVisible());
  EXPECT_TRUE(xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>()->GetSettingValueAsBool(
      QStringLiteral("Library"), QStringLiteral("ShowToolbar"), false));
  // Sets a filter again so that hiding the toolbar has something to clear. The toolbar is shown at
  // this point, so the toggle hides it.
  Panel->Action(QStringLiteral("actnFilterVariables"))->trigger();
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttLibrary, tvToggle);
  EXPECT_FALSE(Panel->IsToolbarVisible());
  EXPECT_TRUE(Panel->FilterList().isEmpty());
  EXPECT_EQ(Setting(QStringLiteral("Filter")), QString());
  // The event reaches every listener with the toolbar it concerns. One meant for another toolbar
  // must leave this panel's hidden.
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttKeywords, tvShow);
  EXPECT_FALSE(Panel->IsToolbarVisible());
}

TEST_F(LibraryPanel, AStoredFilterIsRestoredAtTheFirstShowOnlyWithTheToolbarShown) {
  auto settings = xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
  const struct {
    bool Toolbar;
    QList<int> Restored;
  } cases[] = {{true, {1, 9}}, {false, {}}};
  for (const auto& c : cases) {
    settings->SetSettingValue(QStringLiteral("Library"), QStringLiteral("Filter"), QStringLiteral("1|a|-3|9"));
    settings->SetSettingValue(QStringLiteral("Library"), QStringLiteral("ShowToolbar"), c.Toolbar);
    // Each case needs a panel of its own: the fixture's was shown during SetUp, and the stored
    // filter is taken up only at a first show. The settings are therefore written before
    // OnShow(true).
    TfrmLibrary other;
    other.OnShow(true);
    // With the toolbar hidden the list stays empty although the setting holds kinds, so no filter
    // acts without the buttons that show it.
    EXPECT_EQ(other.FilterList(), c.Restored) << c.Toolbar;
    EXPECT_EQ(other.IsToolbarVisible(), c.Toolbar);
    // The setting keeps the text read.
    EXPECT_EQ(Setting(QStringLiteral("Filter")), QStringLiteral("1|a|-3|9"));
  }
}

TEST_F(LibraryPanel, RenamingInPlaceCorrectsACaptionInUseAndRefusesTheRootAndSystemVariables) {
  const QString title = QStringLiteral("B9235B49A5C64DEEAD6502F78F73EC3D");  // a system variable
  // The handler's answer decides whether an editor may open: false for the root and, below, for a
  // system variable. EditFocusedCaption has to give the same refusal for the current node.
  EXPECT_FALSE(Panel->tvLibraryEditing(Tree->model()->index(0, 0)));
  EXPECT_FALSE(Panel->tvLibraryEditing(Node(title)));
  Focus(title);
  EXPECT_FALSE(Panel->EditFocusedCaption());

  Focus(Logo);
  EXPECT_EQ(XqvUI->GetCurrentLibraryItemId(), Logo);
  Events->OnPanelShowNeeded().Invoke(ptLibrary, true);
  // Offscreen the tree may not take the focus: the editor is opened here then.
  if (!Tree->IsEditing()) ASSERT_TRUE(Panel->EditFocusedCaption());
  // The editor is a child of the viewport and is found by its object name. It belongs to one edit,
  // so the pointer is fetched again for the next one further down.
  auto* editor = Tree->viewport()->findChild<QLineEdit*>(QStringLiteral("edtLibraryCaption"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("Logo"));
  // Differs from the existing "Workflow" in case only, which shows that the check for captions in
  // use ignores case. The correction appends a number to the text as typed.
  editor->setText(QStringLiteral("workflow"));
  QTest::keyClick(editor, Qt::Key_Return);
  // Refused and corrected, with the author told.
  EXPECT_TRUE(Tree->IsEditing());
  EXPECT_EQ(editor->text(), QStringLiteral("workflow 1"));
  ASSERT_EQ(Notes->GetPastNotifications().size(), 1u);
  EXPECT_EQ(Notes->GetPastNotifications().back().Msg,
            QStringLiteral("Invalid name. The library item name entered was invalid or already used and has been "
                           "corrected from \"workflow\" to \"workflow 1\". Please check the library item name."));
  // The first Return only put the corrected text into the open editor. "workflow 1" is free, so
  // this one stores it and closes the editor, with no second notification.
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(Logo), QStringLiteral("workflow 1"));
  EXPECT_EQ(Notes->GetPastNotifications().size(), 1u);

  // The cancel message drops a running edit.
  ASSERT_TRUE(Panel->EditFocusedCaption());
  editor = Tree->viewport()->findChild<QLineEdit*>(QStringLiteral("edtLibraryCaption"));
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Never stored"));
  // Unlike Return, the message closes the editor without storing its text, so the caption keeps
  // its last stored value.
  BroadcastMessage(WM_XQV_CANCEL_LIBRARY_EDIT, 0, 0);
  Settle();
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(Logo), QStringLiteral("workflow 1"));
}

TEST_F(LibraryPanel, DropsMoveItemsIntoTheFolderOfTheTargetAndNeverIntoThemselves) {
  const auto source = [&](const QString& anId) { return Panel->NodeOf(anId); };
  // Onto a picture, as children: into the folder holding the picture.
  Panel->tvLibraryMoveTo({source(Product)}, source(Workflow), namAddChild);
  Settle();
  EXPECT_EQ(XqvLibraryItems->GetItemParent(Product), Pictures);
  // Onto itself: nothing.
  Panel->tvLibraryMoveTo({source(Logo)}, source(Logo), namInsert);
  EXPECT_EQ(XqvLibraryItems->GetItemParent(Logo), Pictures);
  // A folder into its own child: refused, no cycle.
  Panel->tvLibraryMoveTo({source(Pictures)}, source(Logo), namAddChild);
  EXPECT_EQ(XqvLibraryItems->GetItemParent(Pictures), TfrmLibrary::LibraryRootId());
  // Beside an item of the root: out of the folder.
  Panel->tvLibraryMoveTo({source(Logo), source(Bands)}, source(Pictures), namInsert);
  Settle();
  EXPECT_EQ(XqvLibraryItems->GetItemParent(Logo), TfrmLibrary::LibraryRootId());
  EXPECT_EQ(XqvLibraryItems->GetItemParent(Bands), TfrmLibrary::LibraryRootId());
  // The tree shows it through the binding.
  EXPECT_EQ(Node(Logo).parent().siblingAtColumn(0), Node(TfrmLibrary::LibraryRootId()).siblingAtColumn(0));
}

TEST_F(LibraryPanel, TheCommandsGetTheSelectedItemsAndTheCurrentItemFollowsBothWays) {
  Select({Logo, Bands});
  QStringList got;
  // Answering false asks for the next item, so the callback sees the whole selection.
  Events->OnExecuteForEachSelectedLibraryItems().Invoke([&](const QString& anId) {
    got << anId;
    return false;
  });
  // The walk's order is not part of what is tested, so both lists are sorted before they are
  // compared.
  got.sort();
  QStringList want{Logo, Bands};
  want.sort();
  EXPECT_EQ(got, want);
  // A true answer stops the walk.
  int calls = 0;
  // The expression is true at the first call already. A walk that went on would raise the count to
  // 2.
  Events->OnExecuteForEachSelectedLibraryItems().Invoke([&](const QString&) { return ++calls > 0; });
  EXPECT_EQ(calls, 1);

  Focus(Workflow);
  EXPECT_EQ(XqvUI->GetCurrentLibraryItemId(), Workflow);
  TXqvMemDataTable* table = modDataConnection->DoGetTable_UI(QStringLiteral("libraryitems"));
  // Moves the record of the table and leaves the tree alone, so the current node can only change
  // through the binding. The step before went the other way, from the tree to the current item.
  ASSERT_TRUE(table->Locate(QStringLiteral("idlibraryitems"), {Product}));
  Settle();
  EXPECT_EQ(IdOf(Tree->currentIndex()), Product);
  // A new item becomes current and the tree follows it.
  const QString created = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(created, 5);
  // Placing the record on the new item's id makes the check independent of where creating it left
  // the table.
  ASSERT_TRUE(table->Locate(QStringLiteral("idlibraryitems"), {created}));
  Settle();
  EXPECT_EQ(IdOf(Tree->currentIndex()), created);
}

TEST_F(LibraryPanel, ThePreviewShowsForItemsOnlyAndHidesForFoldersTheRootAndEdits) {
  // An empty id stands for the root. The handler is called directly with a point in viewport
  // coordinates, as visualRect gives them, so no real pointer is needed.
  const auto hover = [&](const QString& anId) {
    const QModelIndex n = anId.isEmpty() ? Tree->model()->index(0, 0) : Node(anId);
    Panel->tvLibraryMouseMove(Tree->visualRect(n).center());
  };
  // A source other than the recorder's initial 0 proves that the value was passed on.
  XqvLibraryItems->SetItemSource(Workflow, 2);
  Settle();
  hover(Workflow);
  ASSERT_EQ(Hints->Shown, QStringList{Workflow});
  EXPECT_EQ(Hints->LastKind, 1);
  EXPECT_EQ(Hints->LastSource, 2);
  EXPECT_TRUE(Hints->LastBounds.contains(Hints->LastRow.center()));
  hover(Workflow);  // the same node: nothing more
  EXPECT_EQ(Hints->Shown.size(), 1);
  // Earlier steps may have hidden the preview already, so the hides are counted from here.
  const int hides = Hints->Hides;
  hover(Pictures);
  EXPECT_EQ(Hints->Hides, hides + 1);
  hover(QString());
  EXPECT_EQ(Hints->Hides, hides + 2);
  EXPECT_EQ(Hints->Shown.size(), 1);
  Panel->tvLibraryMouseLeave();
  // Leaving the tree also drops the remembered node, the one that keeps a second move over the
  // same row from asking again.
  EXPECT_FALSE(Panel->CurrentHoverNode().isValid());
}

TEST_F(LibraryPanel, DroppedFilesGoToTheMassImportOnceTheDropHasReturned) {
  Panel->dropTargetLibraryDrop({QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.md")}, Panel->NodeOf(Logo));
  // Nothing before the posted message runs.
  EXPECT_TRUE(Import->Calls.isEmpty());
  // Runs the posted message, which hands over the files and the item they were dropped on. The
  // panel's own list and id are empty afterwards, so nothing is carried into the next drop.
  Settle();
  ASSERT_EQ(Import->Calls.size(), 1);
  EXPECT_EQ(Import->Calls[0].first, (QStringList{QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.md")}));
  EXPECT_EQ(Import->Calls[0].second, Logo);
  EXPECT_TRUE(Panel->DroppedFileList().isEmpty());
  EXPECT_TRUE(Panel->DroppedItemId().isEmpty());
  // On empty space: no item.
  Panel->dropTargetLibraryDrop({QStringLiteral("/tmp/c.png")}, QModelIndex());
  Settle();
  ASSERT_EQ(Import->Calls.size(), 2);
  EXPECT_TRUE(Import->Calls[1].second.isEmpty());
}

TEST_F(LibraryPanel, ToolbarAndMenuCarryTheGeneralModulesCommands) {
  QStringList popup;
  // An entry that opens a submenu is known by its menu's name, a plain command by its own.
  for (QAction* a : Panel->mnuLibrary()->actions()) popup << (a->menu() ? a->menu()->objectName() : a->objectName());
  EXPECT_EQ(popup, (QStringList{QStringLiteral("mnuLibraryAdd"), QStringLiteral("actnLibraryDelete"),
                                QStringLiteral("actnLibraryRename"), QStringLiteral("actnLibraryEdit"),
                                QStringLiteral("barBtnLibraryItemInsertInTopicPopup")}));
  QStringList add;
  for (QAction* a : Panel->mnuLibraryAdd()->actions())
    if (!a->isSeparator()) add << a->objectName();
  EXPECT_EQ(add.size(), 12);
  EXPECT_EQ(add.first(), QStringLiteral("actnLibraryAddFolder"));
  EXPECT_EQ(Panel->mnuFilters()->actions().size(), 14);  // twelve kinds, a separator, "Clear filters"
  for (const char* name : {"barBtnLibraryItemAdd", "barBtnLibraryItemDelete", "barBtnLibraryItemRename",
                           "barBtnLibraryItemEdit", "barBtnLibraryItemFilters", "btnSort"})
    EXPECT_NE(Panel->barToolbarLibrary()->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
  // "Delete" is refused for a system variable: Ctrl+Delete leaves the key.
  Focus(QStringLiteral("B9235B49A5C64DEEAD6502F78F73EC3D"));
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_FALSE(Panel->tvLibraryKeyDown(&key));
}
