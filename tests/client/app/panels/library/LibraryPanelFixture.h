/*
 * Brings up the client with its library panel for each test and gives the tests short ways to read
 * and drive the tree. SetUp registers three recorders in the global container, then builds the
 * window and resolves the panel, and last opens a writable project copy and looks up the ids the
 * tests use. The helpers go from item id to view node and back through the tree's proxy model, so
 * they see the rows as sorted and filtered. A test acts through Panel, Tree or the client's
 * events, calls Settle, then reads the recorders or XqvLibraryItems.
 */
#pragma once
// The main window with the real library panel docked in it, over the general
// module's GUI part and the real server library, on a copy of the sample
// project; the preview service, the mass import and the notifications are
// stand-ins that record what the panel asks of them.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "../../main/MainRibbonFixture.h"
#include "Xqv.Cli.Frame.Panel.LibraryItems.h"
#include "Xqv.Cli.Services.HintManager.Intf.h"
#include "Xqv.DataSet.TreeModel.h"
#include "Xqv.Services.Settings.h"
#include "XqvRecordedNotifications.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "w_Cli_Main.h"

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it must stay in the global namespace
// where QString lives.
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace libpaneltest {

// Several passes give work that one handler queues for later its turn too. Nothing waits here, so
// a timer that is not yet due stays pending.
inline void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class TRecordedHints : public TXqvCliService, public IXqvCliServiceHintManager {
 public:
  QString ServiceName() const override { return QStringLiteral("HintManager"); }
  void Hide() override { ++Hides; }
  void ShowLibrayItemPreview(const QString& anItemId, int anItemKind, int anItemSource, const QString&, const QString&,
                             const QRect& aBounds, const QRect& aRow) override {
    Shown << anItemId;
    LastKind = anItemKind;
    LastSource = anItemSource;
    LastBounds = aBounds;
    LastRow = aRow;
  }
  int Hides = 0;
  QStringList Shown;
  int LastKind = 0, LastSource = 0;
  QRect LastBounds, LastRow;
};

class TRecordedImport : public IXqvCliFormLibraryImport {
 public:
  int ShowImportForFiles(const QStringList& aFileList, const QString& aParentId) override {
    Calls << qMakePair(aFileList, aParentId);
    return 2;
  }
  QStringList LastImportedIds() override { return {}; }
  QList<QPair<QStringList, QString>> Calls;
};

class LibraryPanel : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    TMainRibbonFixture::SetUp();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // Registered before the window is built, so that what resolves these interfaces during
    // construction meets the recorders. The fixture shares ownership and reads the same objects.
    c.RegisterInstance<IXqvCliServiceHintManager>(Hints);
    c.RegisterInstance<IXqvCliFormLibraryImport>(Import);
    c.RegisterInstance<IXqvCliServiceUserNotification>(Notes);
    Main.reset();
    Window.reset();
    Win = std::make_unique<TwinMain>(*Gui);
    TXqvCliInit::RunAfterCreateProcedures();
    Panel = dynamic_cast<TfrmLibrary*>(c.Resolve<IXqvCliFrameLibraryPanel>().get());
    ASSERT_NE(Panel, nullptr);
    Win->resize(1100, 760);
    Win->show();
    Settle();
    const QString sample =
        QDir(xqvtest::binDir() + QStringLiteral("/../sample")).absoluteFilePath(QStringLiteral("sample.xqv"));
    File = FDir.file(QStringLiteral("sample.xqv"));
    ASSERT_TRUE(QFile::copy(sample, File));
    // QFile::copy carries the permissions over, so a read-only sample would otherwise give a
    // project file that cannot be saved.
    QFile::setPermissions(File, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_FALSE(XqvProjects->OpenProject(File, false).isEmpty());
    Settle();
    Tree = Panel->tvLibrary();
    Pictures = XqvLibraryItems->GetItemByCaption(QStringLiteral("Pictures"));
    Logo = XqvLibraryItems->GetItemByCaption(QStringLiteral("Logo"));
    Workflow = XqvLibraryItems->GetItemByCaption(QStringLiteral("Workflow"));
    Bands = XqvLibraryItems->GetItemByCaption(QStringLiteral("Colour-bands"));
    Product = XqvLibraryItems->GetItemByCaption(QStringLiteral("ProductName"));
    ASSERT_FALSE(Bands.isEmpty());
    ASSERT_FALSE(Product.isEmpty());
    // Rows under a collapsed parent have an empty visualRect, which the hover steps could not aim
    // at.
    Tree->expandAll();
    Settle();
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that stopped half-way, hence both checks. The project is
    // closed while the window still exists.
    if (XqvProjects && !XqvProjects->GetProjectId().isEmpty()) XqvProjects->CloseProject();
    Win.reset();
    TMainRibbonFixture::TearDown();
  }
  // The node of an item in the tree (view index, caption column).
  QModelIndex Node(const QString& anId) const {
    // NodeOf answers in the source model. An item the filter hides maps to an invalid index, which
    // the filter test relies on.
    return Tree->FindProxy()->mapFromSource(Panel->NodeOf(anId)).siblingAtColumn(Panel->Column(QStringLiteral("caption")));
  }
  QString IdOf(const QModelIndex& aViewIndex) const {
    return Panel->IdOfNode(Tree->FindProxy()->mapToSource(aViewIndex.siblingAtColumn(0)));
  }
  QStringList Children(const QString& anId) const {
    QStringList ids;
    const QModelIndex parent = Node(anId).siblingAtColumn(0);
    for (int r = 0; r < Tree->model()->rowCount(parent); ++r) ids << IdOf(Tree->model()->index(r, 0, parent));
    return ids;
  }
  QStringList ChildCaptions(const QString& anId) const {
    QStringList captions;
    for (const QString& id : Children(anId)) captions << XqvLibraryItems->GetItemCaption(id);
    return captions;
  }
  void Focus(const QString& anId) {
    Tree->selectionModel()->setCurrentIndex(Node(anId), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  void Select(const QStringList& anIds) {
    Tree->selectionModel()->clearSelection();
    for (const QString& id : anIds)
      Tree->selectionModel()->select(Node(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QString Setting(const QString& aKey) const {
    // The fallback tells a key that was never stored from the empty text a cleared filter leaves.
    return xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>()->GetSettingValueAsString(QStringLiteral("Library"), aKey, QStringLiteral("<none>"));
  }

  std::shared_ptr<TRecordedHints> Hints = std::make_shared<TRecordedHints>();
  std::shared_ptr<TRecordedImport> Import = std::make_shared<TRecordedImport>();
  std::shared_ptr<xqvtest::TRecordedNotifications> Notes = std::make_shared<xqvtest::TRecordedNotifications>();
  std::unique_ptr<TwinMain> Win;
  TfrmLibrary* Panel = nullptr;
  TXqvLibraryTreeList* Tree = nullptr;
  QString File, Pictures, Logo, Workflow, Bands, Product;
};

}  // namespace libpaneltest
