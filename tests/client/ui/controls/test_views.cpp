// The grid and the tree list: the find panel's syntax, its input delay and
// visibility, check boxes and look-ups by id, and a tree list over the tree
// model of a memory table keeping what the user sees through changes.
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <memory>

#include <gtest/gtest.h>

#include "Xqv.Cli.Ui.Controls.Views.h"
#include "TocStore.h"
#include "Xqv.DataSet.TreeModel.h"

namespace {

// Drains the event queue several times, because handling one event can post more, such as layout
// requests after a show or a resize. It does not wait for time to pass, so a timer that is not yet
// due stays pending; checks on the find delay need their own wait.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Title, Help ID, Kind.
std::unique_ptr<QStandardItemModel> Topics() {
  // The model starts with no rows and three columns, and the caller owns it. The grid receives
  // only a raw pointer, so the tests declare the model before the grid and it is destroyed after
  // it.
  auto m = std::make_unique<QStandardItemModel>(0, 3);
  m->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Help ID"), QStringLiteral("Kind")});
  // The word "start" is spread on purpose: row 0 has it in title and id, row 3 in the title alone,
  // row 4 in the id alone. That lets a find by column give a different answer from a find over all
  // columns. Changing a cell here changes the expected rows below.
  const char* rows[][3] = {{"Getting started", "start", "topic"},
                           {"Installing the program", "install", "topic"},
                           {"Release notes", "notes", "link"},
                           {"Start menu", "menu", "topic"},
                           {"Keyboard shortcuts", "keys start", "file"}};
  for (const auto& r : rows) {
    QList<QStandardItem*> items;
    for (const char* c : r) items << new QStandardItem(QString::fromUtf8(c));
    m->appendRow(items);
  }
  return m;
}

// Reads the titles from the view's own model, which is the filtering proxy, so the list holds what
// the find leaves, in sorted order. Scrolling and painting play no part, and column 0 is read even
// if it is hidden.
QStringList Visible(const TXqvGridView& g) {
  QStringList out;
  for (int r = 0; r < g.model()->rowCount(); ++r) out << g.model()->index(r, 0).data().toString();
  return out;
}

}  // namespace

// Runs a table of find texts over one grid. Each text replaces the one before and is applied
// within SetFindText itself, so the rows can be read straight after it without waiting for the
// input delay.
TEST(FindPanel, SyntaxOnASmallGrid) {
  auto model = Topics();
  TXqvGridView grid;
  grid.SetSourceModel(model.get());
  // Plain words are alternatives, while + and - narrow the result. For "start -menu", "start"
  // matches rows 0, 3 and 4 and "-menu" takes row 3 away, leaving 0 and 4. For "start +topic" the
  // same three rows are cut to 0 and 3, because row 4 is of kind "file".
  const struct {
    const char* Text;
    QStringList Rows;
  } cases[] = {
      {"", {"Getting started", "Installing the program", "Release notes", "Start menu", "Keyboard shortcuts"}},
      {"START", {"Getting started", "Start menu", "Keyboard shortcuts"}},  // any column, any case
      {"notes menu", {"Release notes", "Start menu"}},                    // either word
      {"\"start menu\"", {"Start menu"}},                                  // a phrase
      {"start +topic", {"Getting started", "Start menu"}},                 // must match
      {"start -menu", {"Getting started", "Keyboard shortcuts"}},          // must not
      {"-topic", {"Release notes", "Keyboard shortcuts"}},                 // only exclusions
      {"title:start", {"Getting started", "Start menu"}},                  // one column by caption
      {"help:start", {"Getting started", "Keyboard shortcuts"}},           // by the start of a caption
      {"+kind:link", {"Release notes"}},
      {"title:\"release notes\"", {"Release notes"}},
      {"nosuch:start", {}},  // no such column: the whole token is text
      {"+start +menu -keyboard", {"Start menu"}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    grid.SetFindText(QString::fromUtf8(c.Text));
    EXPECT_EQ(Visible(grid), c.Rows) << c.Text;
  }
  // Hidden columns are not searched by terms without a column.
  grid.setColumnHidden(1, true);
  // "install" is in both the title and the now hidden id of row 1, so the title alone still finds
  // it.
  grid.SetFindText(QStringLiteral("install"));
  EXPECT_EQ(Visible(grid), QStringList{QStringLiteral("Installing the program")});
  // "keys" occurs only in the hidden id "keys start"; the title "Keyboard shortcuts" does not
  // contain it, so no row may remain.
  grid.SetFindText(QStringLiteral("keys"));
  EXPECT_TRUE(Visible(grid).isEmpty());
}

TEST(FindPanel, ABurstOfKeysIsOneFilterPassAndCtrlFShowsIt) {
  auto model = Topics();
  TXqvGridView grid;
  grid.SetSourceModel(model.get());
  grid.resize(400, 300);
  grid.show();
  // QApplication::focusWidget reports focus within the active window, so the focus check further
  // down needs this window to be active.
  grid.activateWindow();
  Settle();
  QList<bool> visibility;
  grid.OnFindPanelVisibilityChanged = [&](bool v) { visibility << v; };
  EXPECT_FALSE(grid.IsFindPanelVisible());
  // visualRect is in viewport coordinates; adding the viewport's own offset gives the first row's
  // top within the grid. It has to be taken before the panel opens, as the reference for how far
  // the rows move down.
  const int rowTop = grid.visualRect(grid.model()->index(0, 0)).top() + grid.viewport()->y();
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
  Settle();
  ASSERT_TRUE(grid.IsFindPanelVisible());
  EXPECT_EQ(visibility, QList<bool>{true});
  // The bar sits above the columns' header, which moves down.
  TXqvFindPanel* panel = grid.FindPanel();
  EXPECT_TRUE(panel->isVisible());
  // Allows one pixel of overlap between bar and header. With a row top of 25 and a bar 40 high,
  // the viewport must start beyond 63, so at 64 or lower down.
  EXPECT_GT(grid.viewport()->y(), rowTop - 1 + panel->height() - 1);
  EXPECT_EQ(panel->ClearButton()->isVisible(), true);
  EXPECT_EQ(QApplication::focusWidget(), panel->Edit());

  // Setting the model and opening the panel may already have run the filter, so the checks compare
  // with this count and not with zero.
  const int passes = grid.FindProxy()->FilterPassCount();
  QTest::keyClicks(panel->Edit(), QStringLiteral("start"));
  EXPECT_EQ(grid.FindProxy()->FilterPassCount(), passes);  // no pass per key
  EXPECT_EQ(Visible(grid).size(), 5);
  // Runs the event loop until the delayed pass has happened, or fails after the macro's timeout.
  QTRY_COMPARE(grid.FindProxy()->FilterPassCount(), passes + 1);
  // Waits longer than one more input delay. A second pass left over from the five keys would be
  // counted by then, which the check above alone could not show.
  QTest::qWait(TXqvFindPanel::InputDelayMs + 100);
  EXPECT_EQ(grid.FindProxy()->FilterPassCount(), passes + 1);  // one pass for the burst
  EXPECT_EQ(Visible(grid).size(), 3);

  // Clear applies at once; Escape on an empty text closes the panel.
  QTest::mouseClick(panel->ClearButton(), Qt::LeftButton);
  EXPECT_EQ(Visible(grid).size(), 5);
  QTest::keyClicks(panel->Edit(), QStringLiteral("notes"));
  // Return applies the typed text without the delay: the next line reads the result with no wait
  // in between.
  QTest::keyClick(panel->Edit(), Qt::Key_Return);
  EXPECT_EQ(Visible(grid).size(), 1);
  QTest::mouseClick(panel->CloseButton(), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(grid.IsFindPanelVisible());
  EXPECT_EQ(Visible(grid).size(), 5);  // closing clears the find
  // One entry for opening and one for closing: pressing Clear in between must not report a change
  // of visibility.
  EXPECT_EQ(visibility, (QList<bool>{true, false}));
  grid.ShowFindPanel();
  // Closing emptied the text before, so a single Escape is enough here. The panel pointer is still
  // the one taken at the first opening, so the grid has to keep the same panel object while it is
  // closed.
  QTest::keyClick(panel->Edit(), Qt::Key_Escape);
  EXPECT_FALSE(grid.IsFindPanelVisible());

  // With the column headers off, the bar alone stands above the rows, and
  // the headers stay off when it closes.
  grid.SetHeaderVisible(false);
  Settle();
  EXPECT_TRUE(grid.horizontalHeader()->isHidden());
  grid.ShowFindPanel();
  Settle();
  EXPECT_TRUE(panel->isVisible());
  // The header's height must equal the bar's exactly, and the viewport must start just that far
  // below the frame, so no strip is left for the captions that were turned off.
  EXPECT_EQ(grid.horizontalHeader()->height(), panel->sizeHint().height());
  EXPECT_EQ(grid.viewport()->y() - grid.frameWidth(), panel->sizeHint().height());
  grid.HideFindPanel();
  Settle();
  EXPECT_TRUE(grid.horizontalHeader()->isHidden());
  // With bar and captions both gone, the rows start directly at the frame.
  EXPECT_EQ(grid.viewport()->y(), grid.frameWidth());
}

// The case setting governs both the look-up by id and the sort order, so it is switched back and
// forth between the checks. Look-ups return indexes of the source model; anything done through the
// grid's model needs them mapped first.
TEST(Views, ChecksSelectionAndIdsAndAlternatingRowsOff) {
  auto model = Topics();
  TXqvGridView grid;
  grid.SetSourceModel(model.get());
  grid.SetIdColumn(1);
  EXPECT_FALSE(grid.alternatingRowColors());
  grid.SetCaseInsensitive(true);
  EXPECT_EQ(grid.FindById(QStringLiteral("NOTES")).row(), 2);
  grid.SetCaseInsensitive(false);
  EXPECT_FALSE(grid.FindById(QStringLiteral("NOTES")).isValid());
  // Sorting without regard to case where set.
  model->item(1, 0)->setText(QStringLiteral("apples"));
  grid.SetCaseInsensitive(true);
  // Compared by character code, the small "a" would come after all the capitals and "apples" would
  // be last. Only a comparison without case puts it before "Getting started".
  grid.sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(Visible(grid).first(), QStringLiteral("apples"));

  grid.SetCheckBoxes(true);
  // A source index can be kept here, because sorting and finding change only the proxy and no
  // source row is added or removed afterwards.
  const QModelIndex notes = grid.FindById(QStringLiteral("notes"));
  grid.model()->setData(grid.FindProxy()->mapFromSource(notes), Qt::Checked, Qt::CheckStateRole);
  EXPECT_TRUE(grid.FindProxy()->IsChecked(notes));
  // No row matches "zzz", so the checked row leaves the proxy altogether and comes back with the
  // empty text. Its check must outlive that.
  grid.SetFindText(QStringLiteral("zzz"));
  grid.SetFindText(QString());
  EXPECT_TRUE(grid.FindProxy()->IsChecked(notes));  // kept through a find

  grid.SetMultiSelect(true);
  grid.SelectSourceIndex(notes);
  // With multiple selection on, this second call adds to the selection; both ids are expected
  // below.
  grid.SelectSourceIndex(grid.FindById(QStringLiteral("menu")));
  QStringList ids;
  for (const QModelIndex& i : grid.SelectedSourceRows()) ids << grid.IdOf(i);
  // Sorted so that the check does not depend on the order in which the rows are returned.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{QStringLiteral("menu"), QStringLiteral("notes")}));
}

namespace {

// Edits one field of the record with the given key and posts it. If the key is not found, the
// ASSERT records the failure and leaves this helper only, before anything is edited; the calling
// test goes on.
void Set(TXqvMemDataTable& t, const QString& aId, const char* aField, const QVariant& aValue) {
  ASSERT_TRUE(t.Locate(QStringLiteral("idtopics"), {aId}));
  t.Edit();
  t.SetValue(QString::fromLatin1(aField), aValue);
  t.Post();
}

}  // namespace

// Changes records through a memory table on the store that the tree model reads, and after each
// change checks that the view kept its state. The changes all concern nodes below the top visible
// one, which is why even the scroll value has to stay the same.
TEST(TreeList, OverTheTreeModelKeepsExpansionSelectionFocusAndScroll) {
  auto store = XqvTestTocStore(30);
  TXqvDataTreeModel model(store, {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"),
                                  QStringLiteral("ROOT"), QString()});
  // A model reset would invalidate the indexes that expansion, selection and focus rest on.
  // Counting resets shows that changes arrive as row operations.
  int resets = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  TXqvTreeList tree;
  tree.SetSourceModel(&model);
  tree.SetIdColumn(1);
  tree.SetMultiSelect(true);
  for (int c = 1; c < 4; ++c) tree.setColumnHidden(c, true);
  tree.resize(300, 200);
  tree.show();
  Settle();
  // Looks the node up anew on each call, because a plain QModelIndex must not be kept across
  // inserts, moves and deletes.
  auto byId = [&](const char* aId) { return model.IndexOfKey(QString::fromLatin1(aId)); };
  tree.SetExpanded(byId("P"), true);
  // Opens the even chapters only, so that later steps can check that C4 and C20 stay open and that
  // C3 stays closed.
  for (int c = 0; c < 30; c += 2) tree.SetExpanded(byId(qPrintable(QStringLiteral("C%1").arg(c))), true);
  tree.SelectSourceIndex(byId("C4T1"));
  tree.SelectSourceIndex(byId("C20T2"));
  tree.SetFocusedSourceIndex(byId("C20T2"));
  // Comes last because a change of the focused node can itself scroll the view.
  tree.SetTopSourceIndex(byId("C10"));
  Settle();
  const int scroll = tree.verticalScrollBar()->value();
  // At zero the later comparisons would prove nothing, since a view that lost its position would
  // also stand at zero.
  ASSERT_GT(scroll, 0);
  // Depth-first over every node, expanded or not.
  EXPECT_EQ(tree.NodeCount(), 1 + 30 * 4);
  // Counting from 0: P is 0, C0 is 1, its three topics are 2 to 4, C1 is 5 and C1T0 is 6. C1 is
  // collapsed, so the count cannot come from the rows shown.
  EXPECT_EQ(tree.AbsoluteIndexOf(byId("C1T0")), 6);
  EXPECT_EQ(tree.IdOf(tree.NodeAtAbsoluteIndex(6)), QStringLiteral("C1T0"));
  EXPECT_EQ(tree.IdOf(tree.FindById(QStringLiteral("C3T2"))), QStringLiteral("C3T2"));

  auto expect = [&](const char* aStep) {
    Settle();
    EXPECT_EQ(resets, 0) << aStep;
    EXPECT_TRUE(tree.IsExpanded(byId("C4"))) << aStep;
    EXPECT_TRUE(tree.IsExpanded(byId("C20"))) << aStep;
    EXPECT_FALSE(tree.IsExpanded(byId("C3"))) << aStep;
    QStringList selected;
    for (const QModelIndex& i : tree.SelectedSourceRows()) selected << tree.IdOf(i);
    selected.sort();
    EXPECT_EQ(selected, (QStringList{QStringLiteral("C20T2"), QStringLiteral("C4T1")})) << aStep;
    EXPECT_EQ(tree.IdOf(tree.FocusedSourceIndex()), QStringLiteral("C20T2")) << aStep;
    EXPECT_EQ(tree.IdOf(tree.TopSourceIndex()), QStringLiteral("C10")) << aStep;
    EXPECT_EQ(tree.verticalScrollBar()->value(), scroll) << aStep;
  };
  TXqvMemDataTable t(store);
  // Edits the very node that is both selected and focused, the one most likely to lose its state.
  Set(t, QStringLiteral("C20T2"), "caption", QStringLiteral("Renamed"));
  expect("caption edit");
  EXPECT_EQ(tree.FocusedSourceIndex().data().toString(), QStringLiteral("Renamed"));
  t.Append();
  t.SetValue(QStringLiteral("idtopics"), QStringLiteral("NEW"));
  t.SetValue(QStringLiteral("idparent"), QStringLiteral("C25"));
  t.SetValue(QStringLiteral("caption"), QStringLiteral("New topic"));
  t.SetValue(QStringLiteral("order"), 9);
  t.Post();
  expect("insert");
  // A new parent id turns into a move from the collapsed C29 to the expanded C28.
  Set(t, QStringLiteral("C29T0"), "idparent", QStringLiteral("C28"));
  expect("move");
  ASSERT_TRUE(t.Locate(QStringLiteral("idtopics"), {QStringLiteral("C27T1")}));
  t.Delete();
  expect("delete");
  // A series while the controls are disabled, caught up at once.
  t.DisableControls();
  Set(t, QStringLiteral("C24T0"), "caption", QStringLiteral("Again"));
  Set(t, QStringLiteral("C26T0"), "idparent", QStringLiteral("C24"));
  // Both pending changes reach the model here. The check after it still demands zero resets, so
  // catching up must not rebuild the tree.
  t.EnableControls();
  expect("catch-up");

  // The find panel keeps the ancestors of matching nodes.
  tree.SetFindText(QStringLiteral("\"Topic 7.1\""));
  QAbstractItemModel* shown = tree.model();
  // The quotes matter: as two loose words, "Topic" alone would match other nodes too. As a phrase
  // it leaves one path, since "Topic 17.1" does not contain "Topic 7.1".
  ASSERT_EQ(shown->rowCount(), 1);
  const QModelIndex project = shown->index(0, 0);
  ASSERT_EQ(shown->rowCount(project), 1);
  EXPECT_EQ(shown->index(0, 0, project).data().toString(), QStringLiteral("Chapter 7"));
  EXPECT_EQ(shown->index(0, 0, shown->index(0, 0, project)).data().toString(), QStringLiteral("Topic 7.1"));
  // 121 nodes at first, plus NEW, minus C27T1, is 121 again; the moves do not change the number.
  EXPECT_EQ(tree.NodeCount(), 1 + 30 * 4);  // the walk still sees every node
}

// Asks DropTargetAt for points in the rows without starting a drag. The height of a point within
// its row chooses the mode, and Shift changes what the middle means.
TEST(TreeList, DropPositionsGiveTheTargetAndTheAttachMode) {
  auto store = XqvTestTocStore(3);
  TXqvDataTreeModel model(store, {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"),
                                  QStringLiteral("ROOT"), QString()});
  TXqvTreeList tree;
  tree.SetSourceModel(&model);
  tree.SetIdColumn(1);
  tree.SetMultiSelect(true);
  tree.SetDragMovesNodes(true);
  tree.resize(300, 400);
  tree.show();
  // The points are taken from row rectangles, so each node named in the table must have a visible
  // row.
  tree.expandAll();
  Settle();
  EXPECT_TRUE(tree.dragEnabled());
  EXPECT_TRUE(tree.model()->flags(tree.model()->index(0, 0)) & Qt::ItemIsDragEnabled);
  // A hidden column has no usable rectangle, so the row is measured in the first column that is
  // shown. The node is mapped to the proxy first, because visualRect expects an index of the
  // view's model.
  auto rowOf = [&](const char* aId) {
    const QModelIndex n = tree.FindProxy()->mapFromSource(model.IndexOfKey(QString::fromLatin1(aId)));
    for (int c = 0; c < 4; ++c)
      if (!tree.isColumnHidden(c)) return tree.visualRect(n.siblingAtColumn(c));
    return QRect();
  };
  enum TBand { Top, Middle, Bottom };
  // C1 with Bottom is the telling case: C1 is expanded, so the row beneath it is its child C1T0,
  // yet the drop goes before C2. Where no sibling follows, as for C2, the node itself is the
  // target with namAdd.
  const struct {
    const char* Node;
    TBand Band;
    Qt::KeyboardModifiers Modifiers;
    const char* Target;
    TXqvTreeNodeAttachMode Mode;
  } cases[] = {
      {"C1", Top, Qt::NoModifier, "C1", namInsert},
      {"C1", Middle, Qt::NoModifier, "C1", namAddChild},
      {"C1", Middle, Qt::ShiftModifier, "C1", namAddChildFirst},
      {"C0T1", Bottom, Qt::NoModifier, "C0T2", namInsert},  // before the next sibling
      {"C0T2", Bottom, Qt::NoModifier, "C0T2", namAdd},     // the last sibling: after it
      {"C1", Bottom, Qt::NoModifier, "C2", namInsert},      // expanded: still its next sibling
      {"C2", Bottom, Qt::NoModifier, "C2", namAdd},
      {"P", Top, Qt::NoModifier, "P", namInsert},  // the owner refuses what its records cannot take
  };
  // With the first column shown, and with it hidden (an id column) and
  // another shown.
  for (int shown : {0, 1}) {
  for (int c = 0; c < 4; ++c) tree.setColumnHidden(c, c != shown);
  Settle();
  for (const auto& c : cases) {
    const QRect r = rowOf(c.Node);
    // Top and bottom points lie one pixel inside the row. For a row from 20 to 39 the three
    // heights are 21, 29 and 38.
    const int y = c.Band == Top ? r.top() + 1 : c.Band == Bottom ? r.bottom() - 1 : r.center().y();
    QModelIndex target;
    TXqvTreeNodeAttachMode mode = namAdd;
    ASSERT_TRUE(tree.DropTargetAt(QPoint(r.center().x(), y), c.Modifiers, &target, &mode)) << c.Node;
    EXPECT_EQ(tree.IdOf(target), QString::fromLatin1(c.Target)) << c.Node << " " << c.Band;
    EXPECT_EQ(mode, c.Mode) << c.Node << " " << c.Band << " shown " << shown;
  }
  }
  // Below the last row there is no node.
  EXPECT_FALSE(tree.DropTargetAt(QPoint(10, tree.viewport()->height() - 2), Qt::NoModifier, nullptr, nullptr));
  // Asking for drop targets must leave no drag state behind.
  EXPECT_TRUE(tree.DraggedNodes().isEmpty());
}
