// The starter-kit editor as the author uses it: the kit list and the topics
// tree with its Translate... buttons on screen, a description typed in
// place, a topic dragged below another, and the kit saved with the Save
// button, all with real clicks and keys (xdotool).
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <pugixml.hpp>

#include "UiTestFixture.h"
#include "Xqv.Cli.Forms.StarterKit.Edit.h"
#include "Xqv.Cli.Services.Projects.StarterKits.h"
#include "XqvWidgetTests.h"
#include "generation/XqvFakeOptions.h"

using namespace xqvtest;

namespace {

// Takes one kit from the list through editing and dragging to the saved file, with input sent
// through the X server. SetUp writes a kit with two sibling topics before the window exists,
// because the editor reads the folder when shown. Injected input reaches the window only through
// the event loop, so steps are followed by a wait for the state they should bring about. Later
// steps depend on earlier ones: the saved file must show both the typed text and the drop.
class StarterKitEditorXvfb : public TUiFixture {
 protected:
  void SetUp() override {
    TUiFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    auto options = std::make_shared<TXqvFakeOptions>();
    options->StarterKitsUser = FUser.path() + QLatin1Char('/');
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliOptionsSettings>(options);
    RegisterServiceProjectsStarterKits(xqv::di::GlobalContainer());
    QDir().mkpath(FUser.filePath(QStringLiteral("Handbook")));
    QFile f(FUser.filePath(QStringLiteral("Handbook/project.xml")));
    // The file is flushed and closed when f goes out of scope at the end of SetUp, before the
    // editor reads it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><project id=\"{K}\"><settings><title><en>Handbook</en></title></settings><toc>"
            "<topic><settings><caption><en>Intro</en></caption></settings></topic>"
            "<topic><settings><caption><en>Setup</en></caption></settings></topic></toc></project>");
  }
  QTemporaryDir FUser;
};

// Gives the screen position of a cell's middle. visualItemRect spans all the columns, so it serves
// only for the height; the horizontal place comes from the column. A column starting at 200 and
// 100 wide gives x = 250 in the viewport. The row must be scrolled into view for a click there to
// hit it.
QPoint CellCentre(QTreeWidget* aTree, QTreeWidgetItem* anItem, int aColumn) {
  return aTree->viewport()->mapToGlobal(QPoint(aTree->columnViewportPosition(aColumn) + aTree->columnWidth(aColumn) / 2,
                                               aTree->visualItemRect(anItem).center().y()));
}

TEST_F(StarterKitEditorXvfb, AKitIsEditedDraggedAndSavedWithRealClicksAndKeys) {
  TwinStarterKitEditor w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.move(40, 40);
  // The window manager may carry out the move later; positions mapped to the screen before that
  // would be the old ones.
  QTest::qWait(100);
  ASSERT_EQ(w.tvStarterKits->topLevelItemCount(), 1);
  QTreeWidgetItem* row = w.tvStarterKits->topLevelItem(0);
  EXPECT_TRUE(XdoClick(w.tvStarterKits->viewport()->mapToGlobal(w.tvStarterKits->visualItemRect(row).center())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.StarterKitTitle() == QStringLiteral("Handbook"); }));
  QTreeWidgetItem* kit = w.tvTopics->topLevelItem(0);
  ASSERT_EQ(kit->childCount(), 2);
  QTreeWidgetItem* intro = kit->child(0);
  QTreeWidgetItem* setup = kit->child(1);

  // Every row shows its Translate... button inside the tree.
  auto* button = qobject_cast<QPushButton*>(w.tvTopics->itemWidget(intro, TwinStarterKitEditor::colTranslate));
  ASSERT_TRUE(button);
  EXPECT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }));
  // Item widgets are children of the viewport, so both rectangles are in the same coordinates.
  EXPECT_TRUE(w.tvTopics->viewport()->rect().contains(button->geometry()));
  const QImage shot = GrabWindow(&w);
  EXPECT_FALSE(shot.isNull());

  // A description typed in place.
  EXPECT_TRUE(XdoDoubleClick(CellCentre(w.tvTopics, intro, TwinStarterKitEditor::colDescription)));
  // Gives the in-place editor time to open and take the focus, or the first letters could be lost.
  QTest::qWait(150);
  EXPECT_TRUE(XdoType(&w, QStringLiteral("Read me first")));
  // Return commits the editor's text to the item, which the wait below looks for.
  EXPECT_TRUE(XdoKey(&w, QStringLiteral("Return")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return intro->text(TwinStarterKitEditor::colDescription) == QStringLiteral("Read me first"); }));
  EXPECT_TRUE(w.Modified());

  // Setup dragged onto Intro becomes its child.
  EXPECT_TRUE(XdoDragAsync(CellCentre(w.tvTopics, setup, TwinStarterKitEditor::colCaption),
                      CellCentre(w.tvTopics, intro, TwinStarterKitEditor::colCaption)));
  // The drag is still going on when the call above returns. The drop shows as the kit's children
  // going from two to one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return kit->childCount() == 1; })) << "the drop did not land";
  // Read anew from the kit rather than through setup, since a drop in the tree may replace the
  // moved item.
  EXPECT_EQ(kit->child(0)->child(0)->text(TwinStarterKitEditor::colCaption), QStringLiteral("Setup"));

  // The Save button of the table-of-contents bar.
  QToolButton* save = nullptr;
  // widgetForAction gives null for a bar that does not hold the action, so save ends up as the
  // button of a bar that does.
  for (QToolBar* bar : w.findChildren<QToolBar*>())
    if (QWidget* b = bar->widgetForAction(w.actnSave)) save = qobject_cast<QToolButton*>(b);
  ASSERT_TRUE(save);
  EXPECT_TRUE(XdoClickWidget(save));
  // Waits for the save to clear the changed state, so that the file is not read before it is
  // written.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Modified(); }));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(FUser.filePath(QStringLiteral("Handbook/project.xml")).toUtf8().constData()));
  EXPECT_STREQ(doc.select_node("/project/toc/topic/settings/description/en").node().text().get(), "Read me first");
  EXPECT_STREQ(doc.select_node("/project/toc/topic/children/topic/settings/caption/en").node().text().get(), "Setup");
}

}  // namespace
