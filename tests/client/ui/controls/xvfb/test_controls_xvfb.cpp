// The controls as a person sees them on a real X server (Xvfb): grabbed and
// compared with committed goldens, and a panel dragged by its caption with
// real pointer input (xdotool).
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include <gtest/gtest.h>

#include "XqvWidgetTests.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "../TocStore.h"
#include "Xqv.DataSet.TreeModel.h"

using namespace xqvtest;

namespace {

// Joins the test data directory, a string literal set at build time, with the picture's name. It
// only forms the path and does not check that the picture exists.
QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

// Besides draining the queue it waits 50 ms, because a real X server answers mapping, moving and
// exposing on its own time and those events may not have arrived yet.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  QTest::qWait(50);
}

// Builds one project with three chapters of three topics each, 13 nodes in one column. The model
// owns the items, and the caller owns the model and has to keep it while a view shows it.
std::unique_ptr<QStandardItemModel> Toc() {
  auto m = std::make_unique<QStandardItemModel>(0, 1);
  m->setHorizontalHeaderLabels({QStringLiteral("Title")});
  auto* project = new QStandardItem(QStringLiteral("My project"));
  m->appendRow(project);
  const char* chapters[] = {"Getting started", "Writing topics", "Publishing"};
  for (const char* c : chapters) {
    auto* chapter = new QStandardItem(QString::fromLatin1(c));
    project->appendRow(chapter);
    for (int t = 1; t <= 3; ++t) chapter->appendRow(new QStandardItem(QStringLiteral("%1 topic %2").arg(QLatin1String(c)).arg(t)));
  }
  return m;
}

// Refuses to run on any platform plugin but xcb, since pictures and pointer input from another one
// would mean nothing here. A fatal failure in SetUp makes GoogleTest skip the test body.
class ControlsXvfb : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")); }
};

}  // namespace

// Docks a tree on the left and a property grid on the right, turns the right panel into an
// auto-hide button and clicks that button. The picture then shows the panel slid out over the
// window.
TEST_F(ControlsXvfb, ASiteWithOneAutoHiddenPanelSlidOut) {
  auto images = TXqvImageList::Create(TXqvImageListKind::Small);
  QMainWindow window;
  window.setObjectName(QStringLiteral("winMain"));
  auto* central = new QTextEdit;
  central->setPlainText(QStringLiteral("The topic editor page."));
  window.setCentralWidget(central);
  TXqvDockSite site(&window);
  // Without animation the panel is at its final place as soon as it slides out, so the picture
  // does not depend on timing.
  site.AnimationMs = 0;
  site.SetImages(images.get());
  auto model = Toc();
  TXqvDockPanel* toc = site.AddPanel(QStringLiteral("pnlToc"), QStringLiteral("Table of contents"), 21,
                                     Qt::LeftDockWidgetArea, 200);
  auto* tree = new TXqvTreeList;
  tree->SetSourceModel(model.get());
  tree->SetHeaderVisible(false);
  tree->expandAll();
  toc->SetContent(tree);
  TXqvDockPanel* props = site.AddPanel(QStringLiteral("pnlTopicProperties"), QStringLiteral("Topic properties"), 71,
                                       Qt::RightDockWidgetArea, 180);
  auto* grid = new TXqvVerticalGrid;
  TXqvVerticalGridRow* sys = grid->AddCategory(QStringLiteral("sys"), QStringLiteral("System Properties"));
  grid->AddRow(sys, QStringLiteral("desc"), QStringLiteral("Description"), TXqvGridEditor::geText,
               QStringLiteral("First steps"));
  props->SetContent(grid);
  // A fixed size keeps the picture comparable with the golden, pixel by pixel.
  window.resize(640, 400);
  window.move(40, 40);
  window.show();
  Settle();
  // Done only after the window has been shown and laid out; the button clicked next exists because
  // of this call.
  site.SetAutoHide(props, true);
  Settle();
  QTest::mouseClick(site.AutoHideButtons(Qt::RightDockWidgetArea).value(0), Qt::LeftButton);
  Settle();
  // Stops before the comparison if the click did not slide the panel out, so that such a failure
  // is not reported as a difference in the picture.
  ASSERT_EQ(site.SlidOutPanel(), props);
  EXPECT_TRUE(MatchesGolden(GrabWindow(&window), Golden(QStringLiteral("site-slid-out"))));
}

TEST_F(ControlsXvfb, ATreeListWithItsFindPanel) {
  auto model = Toc();
  TXqvTreeList tree;
  tree.SetSourceModel(model.get());
  tree.resize(320, 260);
  tree.move(60, 60);
  tree.show();
  Settle();
  tree.ShowFindPanel();
  // Each chapter has a "topic 2", and "-publishing" removes the one under Publishing. What remains
  // is the project, two chapters and one topic in each: five rows.
  tree.SetFindText(QStringLiteral("\"topic 2\" -publishing"));
  // Expanding after the find is set opens the rows that the find has left, so the matching topics
  // are in the picture.
  tree.expandAll();
  Settle();
  EXPECT_TRUE(MatchesGolden(GrabWindow(&tree), Golden(QStringLiteral("tree-find-panel"))));
}

// Puts one row of each editor kind used here, text, spin, button and check, under three
// categories. AddCategory returns the row that AddRow then takes as the parent.
TEST_F(ControlsXvfb, APropertyGrid) {
  TXqvVerticalGrid grid;
  TXqvVerticalGridRow* sys = grid.AddCategory(QStringLiteral("sys"), QStringLiteral("System Properties"));
  TXqvVerticalGridRow* html = grid.AddCategory(QStringLiteral("html"), QStringLiteral("HTML Properties"));
  TXqvVerticalGridRow* word = grid.AddCategory(QStringLiteral("word"), QStringLiteral("Word/PDF Properties"));
  grid.AddRow(sys, QStringLiteral("desc"), QStringLiteral("Description"), TXqvGridEditor::geText,
              QStringLiteral("How to start"));
  grid.AddRow(sys, QStringLiteral("id"), QStringLiteral("Help id"), TXqvGridEditor::geText, QStringLiteral("start"));
  grid.AddRow(sys, QStringLiteral("ctx"), QStringLiteral("Help context"), TXqvGridEditor::geSpin, 12);
  TXqvVerticalGridRow* aliases =
      grid.AddRow(html, QStringLiteral("aliases"), QStringLiteral("Aliases"), TXqvGridEditor::geButton, QString());
  aliases->SetReadOnly(true);
  // The function ignores the value, so the cell reads "0 alias(es)" although the row's value is an
  // empty string.
  aliases->DisplayText = [](const QVariant&) { return QStringLiteral("0 alias(es)"); };
  aliases->SetValue(QString());
  grid.AddRow(word, QStringLiteral("pb"), QStringLiteral("Page break before"), TXqvGridEditor::geCheck, true);
  grid.SetRowHeaderWidth(101, 30);
  grid.resize(260, 200);
  grid.move(80, 80);
  grid.show();
  Settle();
  EXPECT_TRUE(MatchesGolden(GrabWindow(&grid), Golden(QStringLiteral("property-grid"))));
}

// Drags a docked panel across the window with the real pointer. The points are in screen
// coordinates, so they can be worked out only once the window has been shown and has settled.
TEST_F(ControlsXvfb, APanelDraggedByItsCaptionDocksAtTheOtherEdge) {
  QMainWindow window;
  window.setObjectName(QStringLiteral("winMain"));
  window.setCentralWidget(new QTextEdit);
  TXqvDockSite site(&window);
  TXqvDockPanel* toc = site.AddPanel(QStringLiteral("pnlToc"), QStringLiteral("Table of contents"), -1,
                                     Qt::LeftDockWidgetArea, 200);
  toc->SetContent(new QLineEdit);
  window.resize(800, 500);
  window.move(50, 50);
  window.show();
  Settle();
  ASSERT_EQ(toc->DockArea(), Qt::LeftDockWidgetArea);
  // The drag starts on the caption's text, away from any buttons the caption bar may carry.
  QWidget* caption = toc->CaptionBar()->TextLabel();
  const QPoint from = caption->mapToGlobal(caption->rect().center());
  // Thirty pixels inside the right edge at half height: for a window of 800 by 500 this is the
  // point (770, 250) within it.
  const QPoint to = window.mapToGlobal(QPoint(window.width() - 30, window.height() / 2));
  ASSERT_TRUE(XdoDrag(from, to));
  Settle();
  // Docking is animated: the panel floats until it has arrived.
  QTRY_VERIFY(toc->IsDocked());
  EXPECT_EQ(toc->DockArea(), Qt::RightDockWidgetArea);
  // Checks the real position besides the reported area: the panel's left edge must lie in the
  // right half of the window.
  EXPECT_GT(toc->geometry().left(), window.width() / 2);
}

namespace {

// One call of OnMoveNodes, kept as ids and not as model indexes, because an index is not meant to
// be stored beyond the call that delivers it.
struct TMoveCall {
  QStringList Dragged;
  QString Target;
  TXqvTreeNodeAttachMode Mode;
};

}  // namespace

// Performs three real drags and looks at what the tree reports through OnMoveNodes. The handler
// only records, so the model stays as it was and the rows keep their places from one drag to the
// next.
TEST_F(ControlsXvfb, ATreeDragIsAMoveReportedToTheOwnerAndOnlyFromTheTreeItself) {
  auto store = XqvTestTocStore(3, 0);
  TXqvDataTreeModel model(store, {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"),
                                  QStringLiteral("ROOT"), QString()});
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* tree = new TXqvTreeList;
  // Offers the same MIME type as the tree's own drags. A tree that looked only at the type would
  // accept it, so the refusal has to rest on where the drag comes from.
  auto* foreign = new TXqvTestDragSource(TXqvTreeList::DragMimeType());
  foreign->setMinimumHeight(40);
  layout->addWidget(tree);
  layout->addWidget(foreign);
  tree->SetSourceModel(&model);
  tree->SetIdColumn(1);
  tree->SetMultiSelect(true);
  tree->SetDragMovesNodes(true);
  for (int c = 1; c < 4; ++c) tree->setColumnHidden(c, true);
  QList<TMoveCall> calls;
  // Turns the indexes into ids during the call and appends them to the list. It moves nothing,
  // which lets the row counts below show whether the tree did.
  tree->OnMoveNodes = [&](const QModelIndexList& aDragged, const QModelIndex& aTarget, TXqvTreeNodeAttachMode aMode) {
    TMoveCall c{{}, tree->IdOf(aTarget), aMode};
    for (const QModelIndex& i : aDragged) c.Dragged << tree->IdOf(i);
    calls.append(c);
  };
  window.resize(300, 300);
  window.move(60, 60);
  window.show();
  tree->expandAll();
  Settle();
  // Real pointer input goes to whatever is on the screen, so the window must be exposed before the
  // first drag.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Gives the screen position of a node's row: source index to proxy, proxy to a rectangle in the
  // viewport, viewport to screen. It is worked out for each drag from the current layout.
  auto centre = [&](const char* aId) {
    const QRect r = tree->visualRect(tree->FindProxy()->mapFromSource(model.IndexOfKey(QString::fromLatin1(aId))));
    return tree->viewport()->mapToGlobal(r.center());
  };
  // The number of chapters under the project before any drag, the reference for both later counts.
  const int rows = model.rowCount(model.index(0, 0));

  // Alpha onto Gamma: a child of it; the tree moved no row itself.
  ASSERT_TRUE(XdoDragAsync(centre("C0"), centre("C2")));
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].Dragged, QStringList{QStringLiteral("C0")});
  EXPECT_EQ(calls[0].Target, QStringLiteral("C2"));
  EXPECT_EQ(calls[0].Mode, namAddChild);
  // In Qt's own item views a finished move drag removes the dragged rows from the source. An
  // unchanged count shows that this did not happen and that the move is left to the owner.
  EXPECT_EQ(model.rowCount(model.index(0, 0)), rows);

  // With Shift held: the first child.
  ASSERT_TRUE(XdoDragAsync(centre("C1"), centre("C2"), 12, QStringLiteral("shift")));
  ASSERT_EQ(calls.size(), 2);
  // Only C1 is reported: although multiple selection is on, pressing on C1 must not carry along C0
  // from the first drag.
  EXPECT_EQ(calls[1].Dragged, QStringList{QStringLiteral("C1")});
  EXPECT_EQ(calls[1].Mode, namAddChildFirst);

  // A drag from another widget is refused, whatever it carries.
  ASSERT_TRUE(XdoDragAsync(foreign->mapToGlobal(foreign->rect().center()), centre("C1")));
  // Still the two calls from before: the drop from the other widget reached no handler.
  EXPECT_EQ(calls.size(), 2);
  EXPECT_EQ(model.rowCount(model.index(0, 0)), rows);
}
