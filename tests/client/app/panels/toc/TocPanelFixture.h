/*
 * Brings up the client with its table-of-contents panel for each test and gives the tests ways to
 * find, focus and select topics. SetUp builds the window, resolves the panel, opens a writable
 * copy of the sample and only then fills in the topic and status ids. The tree helpers go from a
 * topic id through the panel's model and the tree's proxy to a view index. Sql reads the project
 * file from outside the client, so a test can compare what was saved with what the tree shows.
 */
#pragma once
// The main window with the real table-of-contents panel docked in it, over
// the general module's GUI part and the real server library, on a copy of
// the sample project.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "../../main/MainRibbonFixture.h"
#include "Xqv.Cli.Frames.Panel.TableOfContents.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.DataSet.TreeModel.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_StatusCache.h"
#include "u_Cli_Func_Topics.h"
#include "w_Cli_Main.h"

#include <ostream>

// Readable ids and captions in failure messages.
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace toctest {

inline const QString kProject = QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC");
inline const QString kComplete = QStringLiteral("921423C5A2124942A3A5AD9457115AB4");

inline void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class TocPanel : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    TMainRibbonFixture::SetUp();
    // The base fixture's own objects are released before the real main window is built over the
    // same Gui.
    Main.reset();
    Window.reset();
    Win = std::make_unique<TwinMain>(*Gui);
    TXqvCliInit::RunAfterCreateProcedures();
    // The tests need the concrete class behind the interface. The pointer owns nothing, and a
    // failed cast ends SetUp here.
    Panel = dynamic_cast<TfrmTableOfContents*>(
        xqv::di::GlobalContainer().Resolve<IXqvCliFrameTableOfContentsPanel>().get());
    ASSERT_NE(Panel, nullptr);
    Win->resize(1100, 760);
    Win->show();
    Settle();
    const QString sample =
        QDir(xqvtest::binDir() + QStringLiteral("/../sample")).absoluteFilePath(QStringLiteral("sample.xqv"));
    File = FDir.file(QStringLiteral("sample.xqv"));
    ASSERT_TRUE(QFile::copy(sample, File));
    // The copy inherits the sample's permissions and has to be writable for a test to save into
    // it.
    QFile::setPermissions(File, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_FALSE(XqvProjects->OpenProject(File, false).isEmpty());
    Settle();
    Tree = Panel->tvToc();
    // The first show configured the tree.
    EXPECT_TRUE(Tree->DragMovesNodes());
    EXPECT_EQ(Tree->contextMenuPolicy(), Qt::CustomContextMenu);
    // The sample's ids are made when it is built: the topics are found by caption.
    kWelcome = IdByCaption(QStringLiteral("Welcome"));
    kAbout = IdByCaption(QStringLiteral("About this sample"));
    kWhatsNew = IdByCaption(QStringLiteral("What is new"));
    kConventions = IdByCaption(QStringLiteral("Conventions"));
    kKeyboard = IdByCaption(QStringLiteral("Keyboard conventions"));
    kSupport = IdByCaption(QStringLiteral("Getting support"));
    kGettingStarted = IdByCaption(QStringLiteral("Getting started"));
    kInstalling = IdByCaption(QStringLiteral("Installing"));
    kRequirements = IdByCaption(QStringLiteral("System requirements"));
    kWriting = IdByCaption(QStringLiteral("Writing topics"));
    kOrganizing = IdByCaption(QStringLiteral("Organizing a project"));
    kNotes = IdByCaption(QStringLiteral("Notes for authors"));
    kPublishing = IdByCaption(QStringLiteral("Publishing"));
    // The statuses come from the client's cache and not from a query, so the project must be open
    // by now.
    for (const auto& st : XqvStatusCache->StatusList()) {
      if (st.Caption == QLatin1String("Needs Review")) kNeedsReview = st.Id;
      if (st.Caption == QLatin1String("In Progress")) kInProgress = st.Id;
    }
    // A caption that is not found leaves its id empty without an error. These two checks stop the
    // test before it works with an empty id.
    ASSERT_FALSE(kNotes.isEmpty());
    ASSERT_FALSE(kInProgress.isEmpty());
  }
  QString IdByCaption(const QString& aCaption) const {
    // The caption must belong to one topic only: sqlite3 prints a line for each match, and several
    // lines would come back as one text.
    return Sql(QStringLiteral("SELECT idtopics FROM topics WHERE caption = '%1'").arg(aCaption));
  }
  void TearDown() override {
    // SetUp may have stopped before a project was open, and TearDown runs even then.
    if (XqvProjects && !XqvProjects->GetProjectId().isEmpty()) XqvProjects->CloseProject();
    Win.reset();
    TMainRibbonFixture::TearDown();
  }
  // The node of a topic in the tree (view index, first column), and its
  // caption cell.
  QModelIndex Node(const QString& anId) const {
    // IndexOfKey answers in the source model, and the proxy turns that into the index the view
    // works with.
    return Tree->FindProxy()->mapFromSource(Panel->Model()->IndexOfKey(anId));
  }
  QModelIndex Cap(const QString& anId) const { return Node(anId).siblingAtColumn(Panel->Column(QStringLiteral("caption"))); }
  bool Expanded(const QString& anId) const { return Tree->isExpanded(Node(anId)); }
  QString IdOf(const QModelIndex& aViewIndex) const {
    // Reads the id from its own column in the same row, so an index from any column will do.
    return aViewIndex.siblingAtColumn(Panel->Column(QStringLiteral("idtopics"))).data().toString();
  }
  QStringList Children(const QString& anId) const {
    QStringList ids;
    const QModelIndex parent = Node(anId).siblingAtColumn(0);
    for (int r = 0; r < Tree->model()->rowCount(parent); ++r) ids << IdOf(Tree->model()->index(r, 0, parent));
    return ids;
  }
  void Focus(const QString& anId) {
    // Moves the current index and makes its row the only one selected.
    Tree->selectionModel()->setCurrentIndex(Cap(anId), QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
  }
  void Select(const QStringList& anIds) {
    // Builds a selection of several rows and, unlike Focus, leaves the current index where it was.
    Tree->selectionModel()->clearSelection();
    for (const QString& id : anIds)
      Tree->selectionModel()->select(Node(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QString Sql(const QString& aQuery) const {
    // A separate process reads the file, so changes the client has not yet written there do not
    // show up in the result.
    const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {File, aQuery});
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed query is
    // reported and the test goes on.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
  }

  QString kWelcome;  // "Welcome"
  QString kAbout;  // "About this sample"
  QString kWhatsNew;  // "What is new"
  QString kConventions;  // "Conventions"
  QString kKeyboard;  // "Keyboard conventions"
  QString kSupport;  // "Getting support"
  QString kGettingStarted;  // "Getting started"
  QString kInstalling;  // "Installing"
  QString kRequirements;  // "System requirements"
  QString kWriting;  // "Writing topics"
  QString kOrganizing;  // "Organizing a project"
  QString kNotes;  // "Notes for authors"
  QString kPublishing;  // "Publishing"
  QString kNeedsReview, kInProgress;
  // Owns the window. Panel and Tree are plain pointers and must not be used once TearDown has
  // reset it.
  std::unique_ptr<TwinMain> Win;
  TfrmTableOfContents* Panel = nullptr;
  TXqvTocTreeList* Tree = nullptr;
  QString File;
};

}  // namespace toctest
