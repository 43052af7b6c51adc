// The mass library import over a copy of the sample project (and a new
// project): which files get a row and as what, the combos' rules and the two
// toggles, the folder the window starts on, and the import itself read back
// from the saved project file.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

#include "../../../../support/XqvModalAnswers.h"
#include "../../../../support/XqvProgramFixture.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "u_Cli_Func_LibraryItems.h"
#include "w_Cli_LibraryImport.h"

using namespace xqvtest;

namespace {

using W = TwinLibraryImport;

class LibraryImport : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    Project = OpenSampleCopy();
    ASSERT_FALSE(Project.isEmpty());
    Window = std::make_unique<W>();
  }
  void TearDown() override {
    Window.reset();
    if (XqvProjects && !XqvProjects->GetProjectId().isEmpty()) XqvProjects->CloseProject();
    TProgramFixture::TearDown();
  }
  // A file of some bytes under the test's folder.
  QString MakeFile(const QString& aRelative, const QByteArray& aBytes = QByteArrayLiteral("bytes")) {
    const QString path = FDir.file(aRelative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
    return path;
  }
  // Shows the window for the files, lets aInside act, then presses the button.
  int Show(const QStringList& aFiles, const QString& aParent, const std::function<void()>& aInside,
           bool doOk = true) {
    int result = -1;
    TModalAnswers answers({[&](QWidget*) {
      if (aInside) aInside();
      (doOk ? Window->btnOK : Window->btnCancel)->click();
    }});
    result = Window->ShowImportForFiles(aFiles, aParent);
    return result;
  }
  // Saves and closes the project (the server keeps an open one locked).
  QString SaveAndQuery(const QString& aSql) {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    return Sqlite(Project, aSql);
  }
  QString Project;
  std::unique_ptr<W> Window;
};

}  // namespace

TEST_F(LibraryImport, FilesGetARowByTheirExtensionAndOnlyAllUnsupportedDropsWarn) {
  const struct {
    const char* File;
    int Kind;
  } cases[] = {{"photo.PNG", 1}, {"notes.md", 3}, {"clip.ogg", 2}, {"page.HTML", 3}, {"drawing.svg", 1},
               {"archive.zip", 0}, {"noextension", 0}};
  for (const auto& c : cases) {
    const QString path = MakeFile(QStringLiteral("kinds/") + QLatin1String(c.File));
    EXPECT_EQ(W::GuessKind(path), c.Kind) << c.File;
    EXPECT_EQ(Window->AddItem(path), c.Kind != 0) << c.File;
  }
  EXPECT_FALSE(Window->AddItem(FDir.file(QStringLiteral("kinds"))));  // a folder
  EXPECT_FALSE(Window->AddItem(FDir.file(QStringLiteral("kinds/missing.png"))));
  ASSERT_EQ(Window->RowCount(), 5);
  EXPECT_EQ(Window->TextAt(0, W::grdItemsTableView1ColName), QStringLiteral("photo"));
  EXPECT_EQ(Window->ValueAt(0, W::grdItemsTableView1ColImportType), 1);
  EXPECT_EQ(Window->ValueAt(0, W::grdItemsTableView1ColSource), 1);
  EXPECT_EQ(Window->ValueAt(2, W::grdItemsTableView1ColInitialItemKind), 2);
  EXPECT_TRUE(Window->grdItems->isColumnHidden(W::grdItemsTableView1ColFilePath));
  EXPECT_TRUE(Window->grdItems->isColumnHidden(W::grdItemsTableView1ColInitialItemKind));

  // One supported and one unsupported: a row, no warning; only unsupported: the warning.
  Window->AddDroppedFiles({MakeFile(QStringLiteral("d/a.jpg")), MakeFile(QStringLiteral("d/b.zip"))});
  EXPECT_EQ(Window->RowCount(), 6);
  EXPECT_TRUE(Dialogs->Requests().empty());
  Dialogs->Then({mrOk});
  Window->AddDroppedFiles({MakeFile(QStringLiteral("d/c.exe"))});
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("No files were added. Please make sure that those file types are supported."));
}

TEST_F(LibraryImport, TheCombosOfferWhatTheRowAllowsAndTheTogglesChangeOnlyWhatTheyMayChange) {
  EXPECT_EQ(W::ImportAsChoices(1), (QList<int>{1, 9}));
  EXPECT_EQ(W::ImportAsChoices(2), QList<int>{2});
  EXPECT_EQ(W::ImportAsChoices(3), QList<int>{3});
  for (int k : {1, 2, 3}) EXPECT_EQ(W::SourceChoices(k), (QList<int>{1, 2})) << k;
  EXPECT_EQ(W::SourceChoices(9), QList<int>{1});

  ASSERT_TRUE(Window->AddItems({MakeFile(QStringLiteral("p.png")), MakeFile(QStringLiteral("m.mp4")),
                                MakeFile(QStringLiteral("d.rtf")), MakeFile(QStringLiteral("q.gif"))}));
  // The combo of a movie row offers only "Movie"; of a picture row two.
  QAbstractItemDelegate* delegate = Window->grdItems->itemDelegate();
  const auto offered = [&](int aRow, int aColumn) {
    const QModelIndex cell = Window->grdItems->FindProxy()->mapFromSource(Window->Model()->index(aRow, aColumn));
    std::unique_ptr<QWidget> editor(delegate->createEditor(Window->grdItems->viewport(), QStyleOptionViewItem(), cell));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    QStringList texts;
    if (!combo) return texts;
    delegate->setEditorData(combo, cell);
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  };
  EXPECT_EQ(offered(1, W::grdItemsTableView1ColImportType), QStringList{QStringLiteral("Movie")});
  EXPECT_EQ(offered(0, W::grdItemsTableView1ColImportType), (QStringList{QStringLiteral("Picture"), QStringLiteral("Image Map")}));
  // Linking, then choosing "Image Map": back to "Include file in project", the only source left.
  Window->SetValueAt(0, W::grdItemsTableView1ColSource, 2);
  Window->SetValueAt(0, W::grdItemsTableView1ColImportType, 9);
  EXPECT_EQ(Window->ValueAt(0, W::grdItemsTableView1ColSource), 1);
  EXPECT_EQ(offered(0, W::grdItemsTableView1ColSource), QStringList{QStringLiteral("Include file in project")});

  // Nothing selected: the three actions are off.
  EXPECT_FALSE(Window->actnToggleIncludedExternal->isEnabled());
  Window->SelectRows({0, 1, 2});
  EXPECT_TRUE(Window->actnToggleIncludedExternal->isEnabled());
  Window->actnToggleIncludedExternal->trigger();
  // The image map stays included; the movie and the document link; the unselected picture stays.
  EXPECT_EQ(Window->ValueAt(0, W::grdItemsTableView1ColSource), 1);
  EXPECT_EQ(Window->ValueAt(1, W::grdItemsTableView1ColSource), 2);
  EXPECT_EQ(Window->ValueAt(2, W::grdItemsTableView1ColSource), 2);
  EXPECT_EQ(Window->ValueAt(3, W::grdItemsTableView1ColSource), 1);
  Window->SelectRows({0, 1, 3});
  Window->actnTogglePictureImageMap->trigger();
  EXPECT_EQ(Window->ValueAt(0, W::grdItemsTableView1ColImportType), 1);
  EXPECT_EQ(Window->ValueAt(1, W::grdItemsTableView1ColImportType), 2);
  EXPECT_EQ(Window->ValueAt(3, W::grdItemsTableView1ColImportType), 9);
  EXPECT_EQ(Window->ValueAt(1, W::grdItemsTableView1ColSource), 2);  // the toggle leaves the source

  // Removing asks first.
  Dialogs->Then({mrNo}).Then({mrYes});
  Window->actnRemoveItem->trigger();
  EXPECT_EQ(Window->RowCount(), 4);
  Window->actnRemoveItem->trigger();
  EXPECT_EQ(Window->RowCount(), 1);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Delete record?"));
}

TEST_F(LibraryImport, TheWindowStartsOnTheFolderDroppedOnOrTheLastOneUsed) {
  const QString pictures = XqvLibraryItems->GetItemByCaption(QStringLiteral("Pictures"));
  const QString logo = XqvLibraryItems->GetItemByCaption(QStringLiteral("Logo"));
  const QString other = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(other, 8);
  XqvLibraryItems->SetItemCaption(other, QStringLiteral("Other"));
  const QString file = MakeFile(QStringLiteral("x.png"));
  const auto selectedFolder = [&](const QString& aParent) {
    QString folder;
    Show({file}, aParent, [&] { folder = Window->cbParentFolder->currentData().toString(); }, false);
    return folder;
  };
  EXPECT_EQ(selectedFolder(logo), pictures);     // a picture in the folder
  EXPECT_EQ(selectedFolder(other), other);       // the folder itself
  // Nothing dropped on: the folder of the last import, "Library items" once it is gone.
  XqvProjectsMeta->SetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastUsedLibItemParent"), other);
  EXPECT_EQ(selectedFolder(QString()), other);
  ASSERT_TRUE(XqvLibraryItems->DeleteItem(other));
  EXPECT_EQ(selectedFolder(QString()), QString::fromLatin1(kXqvLibraryRootItemId));
  EXPECT_EQ(Window->cbParentFolder->itemText(0), QStringLiteral("Library items"));
  EXPECT_EQ(Window->cbParentFolder->count(), 2);  // the root and "Pictures"
  // An empty list shows nothing.
  EXPECT_EQ(Window->ShowImportForFiles({}, QString()), 0);
}

TEST_F(LibraryImport, OkImportsEveryRowIntoTheFolderWithUniqueCaptionsAndRelativeLinks) {
  const QString pictures = XqvLibraryItems->GetItemByCaption(QStringLiteral("Pictures"));
  const QByteArray bytes("\x89PNG\r\n\x1a\n-the-picture", 20);
  const QString first = MakeFile(QStringLiteral("a/shot.png"), bytes);
  const QString second = MakeFile(QStringLiteral("b/shot.png"));
  const QString linked = MakeFile(QStringLiteral("media/clip.MP4"));
  const QString vanishing = MakeFile(QStringLiteral("gone.md"));
  const int result = Show({first, second, linked, vanishing}, pictures, [&] {
    EXPECT_TRUE(Window->chkRelativePath->isEnabled());
    Window->chkRelativePath->setChecked(true);
    Window->SetValueAt(2, W::grdItemsTableView1ColSource, 2);
    QFile::remove(vanishing);
  });
  EXPECT_EQ(result, mrOk);
  const QStringList ids = Window->LastImportedIds();
  ASSERT_EQ(ids.size(), 4);
  for (const QString& id : ids) EXPECT_EQ(XqvLibraryItems->GetItemParent(id), pictures);
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(ids[0]), QStringLiteral("shot"));
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(ids[1]), QStringLiteral("shot 1"));
  EXPECT_EQ(XqvProjectsMeta->GetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastUsedLibItemParent"), QString()),
            pictures);
  const auto inList = [&](const QStringList& aIds) -> QString { return QStringLiteral("'") + aIds.join(QStringLiteral("','")) + QStringLiteral("'"); };
  // The content of the first picture is the file's; the vanished file left none.
  const auto content = XqvLibraryItems->GetItemContent(ids[0]);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->data(), bytes);
  EXPECT_EQ(XqvLibraryItems->GetItemContent(ids[3])->size(), 0);
  // The project file's folder is the sample copy's: the link climbs out of it.
  EXPECT_EQ(SaveAndQuery(QStringLiteral("SELECT caption, kind, source, extension, ifnull(urlfile, '') FROM libraryitems "
                                        "WHERE idlibraryitems IN (%1) ORDER BY caption")
                             .arg(inList(ids))),
            QStringLiteral("clip|2|2|mp4|../media/clip.MP4\ngone|3|1|md|\nshot|1|1|png|\nshot 1|1|1|png|"));
}

TEST(LibraryImportPaths, LinksAreRelativeToTheProjectFolderOnlyWhenAsked) {
  const struct {
    const char* Path;
    const char* Project;
    bool Relative;
    const char* Stored;
  } cases[] = {
      {"/docs/media/a.png", "/docs/proj/p.xqv", true, "../media/a.png"},
      {"/docs/proj/img/a.png", "/docs/proj/p.xqv", true, "img/a.png"},
      {"/docs/media/a.png", "/docs/proj/p.xqv", false, "/docs/media/a.png"},
      {"/docs/media/a.png", "", true, "/docs/media/a.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(W::UrlFileFor(QLatin1String(c.Path), QLatin1String(c.Project), c.Relative), QLatin1String(c.Stored)) << c.Path;
}

TEST_F(LibraryImport, ANewProjectStoresAbsoluteLinksAndAnEmptyGridOnlyTheFolder) {
  XqvProjects->CloseProject();
  Project = NewProject();
  ASSERT_FALSE(Project.isEmpty());
  const QString linked = MakeFile(QStringLiteral("media/a.png"));
  Show({linked}, QString(), [&] {
    EXPECT_FALSE(Window->chkRelativePath->isEnabled());
    Window->chkRelativePath->setChecked(true);
    Window->SetValueAt(0, W::grdItemsTableView1ColSource, 2);
  });
  ASSERT_EQ(Window->LastImportedIds().size(), 1);
  EXPECT_EQ(XqvLibraryItems->GetItemUrlFile(Window->LastImportedIds()[0]), linked);
  // OK with an empty grid: nothing made, the folder stored.
  const int before = XqvLibraryItems->GetItemList({}).size();
  W empty;
  TModalAnswers answers({[&](QWidget*) { empty.btnOK->click(); }});
  EXPECT_EQ(empty.ShowModal(), mrOk);
  EXPECT_TRUE(empty.LastImportedIds().isEmpty());
  EXPECT_EQ(XqvLibraryItems->GetItemList({}).size(), before);
  EXPECT_EQ(XqvProjectsMeta->GetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastUsedLibItemParent"), QString()),
            QString::fromLatin1(kXqvLibraryRootItemId));
}
