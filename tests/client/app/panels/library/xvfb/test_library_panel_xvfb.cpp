// The library panel docked in the real main window on an X server of the
// test's own, over a copy of the sample project: what a person sees (the
// toolbar, folders first, a picture linked to an external file with its
// overlay) against a golden, and real input through xdotool (a drag into a
// folder, F2 and a typed caption) whose result sqlite3 reads from the saved
// file.
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "../LibraryPanelFixture.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "XqvWidgetTests.h"

using namespace libpaneltest;
using namespace xqvtest;

namespace {

QString Golden(const QString& aName) { return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png"); }

class LibraryPanelXvfb : public LibraryPanel {
 protected:
  void SetUp() override {
    LibraryPanel::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Win->move(0, 0);
    Win->resize(1200, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Win.get()));
    // The library's dock panel pinned open, then brought to the front as the
    // "Rename" command brings it.
    Win->dockManager()->SetAutoHide(Win->pnlLibrary(), false);
    Win->dockManager()->SetPanelVisible(Win->pnlLibrary(), true);
    Events->OnPanelShowNeeded().Invoke(ptLibrary, false);
    Settle();
    QTRY_VERIFY(Tree->isVisible());
    Tree->expandAll();
    Settle();
  }
  QPoint Centre(const QString& anId) const {
    Tree->scrollTo(Node(anId));
    Settle();
    const QRect r = Tree->visualRect(Node(anId));
    return Tree->viewport()->mapToGlobal(QPoint(r.left() + 30, r.center().y()));
  }
  QString Sql(const QString& aQuery) const {
    const auto r = runProcess(QStringLiteral("sqlite3"), {File, aQuery});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
  }
};

}  // namespace

TEST_F(LibraryPanelXvfb, ThePanelAsAPersonSeesIt) {
  XqvLibraryItems->SetItemSource(Workflow, 2);
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttLibrary, tvShow);
  Focus(Logo);
  Tree->scrollToTop();
  Gui->UpdateActions();
  Settle();
  QWidget* panel = Win->pnlLibrary();
  ASSERT_TRUE(panel->isVisible());
  ASSERT_TRUE(panel->isAncestorOf(Panel));
  const QRect area(Panel->mapToGlobal(QPoint(0, 0)), Panel->size().boundedTo(QSize(400, 420)));
  QTest::qWait(300);
  const QImage shot =
      QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  EXPECT_TRUE(MatchesGolden(shot, Golden(QStringLiteral("library-panel"))));
}

TEST_F(LibraryPanelXvfb, ADragIntoAFolderAndARenameReachTheProjectFile) {
  // A variable dragged onto a picture goes into the picture's folder.
  ASSERT_TRUE(XdoDragAsync(Centre(Product), Centre(Workflow)));
  Settle();
  EXPECT_EQ(XqvLibraryItems->GetItemParent(Product), Pictures);
  // F2, a new caption, Enter.
  ASSERT_TRUE(XdoClick(Centre(Bands)));
  ASSERT_TRUE(XdoKey(Win.get(), QStringLiteral("F2")));
  ASSERT_TRUE(Tree->IsEditing());
  ASSERT_TRUE(XdoKey(Win.get(), QStringLiteral("ctrl+a")));
  ASSERT_TRUE(XdoType(Win.get(), QStringLiteral("Stripes")));
  ASSERT_TRUE(XdoKey(Win.get(), QStringLiteral("Return")));
  Settle();
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(Bands), QStringLiteral("Stripes"));
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  EXPECT_EQ(Sql(QStringLiteral("SELECT idparent FROM libraryitems WHERE idlibraryitems = '%1'").arg(Product)), Pictures);
  EXPECT_EQ(Sql(QStringLiteral("SELECT caption FROM libraryitems WHERE idlibraryitems = '%1'").arg(Bands)),
            QStringLiteral("Stripes"));
}
