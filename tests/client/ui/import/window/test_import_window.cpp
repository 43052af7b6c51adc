// The import window: which files each page offers, the split options it
// hands to the document importer, the folder topics it recreates, and what
// a run that fails in part shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "ImportersFixture.h"
#include "Xqv.Cli.Forms.Import.h"
#include "u_Cli_Func_Projects.h"

namespace {

class ImportWindow : public xqvtest::TImportersFixture {
 protected:
  void SetUp() override {
    TImportersFixture::SetUp();
    Win = std::make_unique<TwinImport>();
  }
  void TearDown() override {
    Win.reset();
    TImportersFixture::TearDown();
  }
  QStringList Listed() const {
    QStringList out;
    for (int i = 0; i < Win->clFiles->count(); ++i) out << Win->clFiles->item(i)->text();
    return out;
  }
  QStringList CheckedLevels() const {
    QStringList out;
    for (int k = 0; k < Win->tlSplitLevels->topLevelItemCount(); ++k)
      if (Win->tlSplitLevels->topLevelItem(k)->checkState(0) == Qt::Checked)
        out << Win->tlSplitLevels->topLevelItem(k)->text(0);
    return out;
  }
  void CheckLevel(int aRow, bool doCheck) {
    Win->tlSplitLevels->topLevelItem(aRow)->setCheckState(0, doCheck ? Qt::Checked : Qt::Unchecked);
  }
  std::unique_ptr<TwinImport> Win;
};

TEST_F(ImportWindow, TheFolderPageListsKnownExtensionsAsTheyAreWritten) {
  for (const char* name : {"x.DOCX", "a.md", "b.do", "c.h", "d.png", "sub/e.txt", "sub/deeper/f.epub"})
    Write(QStringLiteral("src/") + name, "x");
  Win->rbFolder->setChecked(true);
  EXPECT_EQ(Win->pcImport->currentIndex(), 1);
  Win->edFolder->setText(FDir.file("src"));
  Win->RefreshFolder();
  // Extensions compare with their letter case, as parts of the known list.
  EXPECT_EQ(Listed(), (QStringList{"/a.md", "/b.do", "/c.h"}));
  Win->actnIncludeSubFolders->trigger();
  EXPECT_EQ(Listed(), (QStringList{"/a.md", "/b.do", "/c.h", "/sub/deeper/f.epub", "/sub/e.txt"}));
  Win->edFolder->setText(FDir.file("other"));
  EXPECT_TRUE(Listed().isEmpty());
  // On the file page the extension is lower-cased: x.DOCX may be split.
  Win->rbFile->setChecked(true);
  Win->edFile->setText(FDir.file("src/x.DOCX"));
  EXPECT_TRUE(Win->cbSplit->isEnabled());
  Win->cbSplit->setChecked(true);
  Win->edFile->setText(FDir.file("src/a.txt"));
  EXPECT_FALSE(Win->cbSplit->isEnabled());
  EXPECT_FALSE(Win->cbSplit->isChecked());
}

TEST_F(ImportWindow, SplitLevelsStayTheFirstRowsAndReachTheImporter) {
  EXPECT_TRUE(Win->pnlSplit->isHidden());
  Win->edFile->setText(Write("doc.html", "<h1>One</h1><p>a</p><h2>Two</h2><p>b</p><h3>Three</h3><p>c</p>"));
  Win->cbSplit->setChecked(true);
  EXPECT_FALSE(Win->pnlSplit->isHidden());
  CheckLevel(4, true);
  EXPECT_EQ(CheckedLevels(), (QStringList{"Level 1", "Level 2", "Level 3", "Level 4", "Level 5"}));
  CheckLevel(2, false);
  EXPECT_EQ(CheckedLevels(), (QStringList{"Level 1", "Level 2"}));
  Win->rbSplitFontSize->setChecked(true);
  EXPECT_EQ(Win->tlSplitLevels->headerItem()->text(1), QStringLiteral("Font size"));
  EXPECT_EQ(Win->tlSplitLevels->topLevelItem(8)->data(1, Qt::EditRole).toInt(), 12);
  Win->rbSplitOutlineLevel->setChecked(true);
  EXPECT_EQ(Win->tlSplitLevels->headerItem()->text(1), QStringLiteral("Outline level"));
  EXPECT_EQ(Win->tlSplitLevels->topLevelItem(8)->data(1, Qt::EditRole).toInt(), 9);
  ASSERT_TRUE(Win->ImportAndClose());
  // Two levels: the third-level heading stays body text of "Two".
  EXPECT_EQ(Outline(), (QStringList{"One", "\tTwo"}));
  EXPECT_EQ(Text(TopicNamed("Two")), QStringLiteral("b\r\nThree\r\nc"));
}

TEST_F(ImportWindow, RecreatedHierarchyReusesTheFolderTopicsOfTheRun) {
  Write("src/a/b/x.md", "# X\n\ntext\n");
  Write("src/a/y.txt", "why");
  Write("src/a/z.png", "no picture");
  Win->rbFolder->setChecked(true);
  Win->edFolder->setText(FDir.file("src"));
  Win->actnIncludeSubFolders->trigger();
  Win->actnRecreateHierarchy->setChecked(true);
  ASSERT_TRUE(Win->ImportAndClose());
  EXPECT_EQ(Outline(), (QStringList{"a", "\tb", "\t\tx.md", "\ty.txt"}));
}

TEST_F(ImportWindow, ARunFailingInPartAndNothingToImport) {
  // Nothing chosen: the window says so and stays open.
  Expect();
  EXPECT_FALSE(Win->ImportAndClose());
  EXPECT_EQ(Messages().last(),
            QStringLiteral("Error importing file. No file specified or file doesn't exist. Please specify a valid "
                           "file to import."));
  // The first file is gone by the time it is imported; the second imports:
  // the run counts as done, the missing one is recorded.
  Write("src/1.txt", "one");
  Write("src/2.txt", "two");
  Win->rbFolder->setChecked(true);
  Win->edFolder->setText(FDir.file("src"));
  Win->RefreshFolder();
  QFile::remove(FDir.file("src/1.txt"));
  const int shown = int(Messages().size());
  ASSERT_TRUE(Win->ImportAndClose());
  EXPECT_EQ(Messages().size(), shown);
  ASSERT_EQ(Win->ErrorList().size(), 1);
  EXPECT_TRUE(Win->ErrorList()[0].ErrorFile.endsWith("/src/1.txt"));
  EXPECT_EQ(Outline(), QStringList{"2.txt"});
  // The other way round, the run failed: the summary, the window open.
  Write("src/1.txt", "one");
  Win->RefreshFolder();
  QFile::remove(FDir.file("src/2.txt"));
  Expect();
  EXPECT_FALSE(Win->ImportAndClose());
  EXPECT_TRUE(Messages().last().startsWith("Some files couldn't be imported."));
}

TEST_F(ImportWindow, WithoutAnOpenProjectANewOneIsMade) {
  XqvProjects->CloseProject();
  ASSERT_FALSE(TXqvProjects::GetProjectIsOpen());
  Win->edFile->setText(Write("n.txt", "new"));
  ASSERT_TRUE(Win->ImportAndClose());
  EXPECT_TRUE(TXqvProjects::GetProjectIsOpen());
  EXPECT_EQ(Text(TopicNamed("n.txt")), QStringLiteral("new"));
}

TEST_F(ImportWindow, TheGeneralModulesImportCommandFindsTheWindow) {
  EXPECT_TRUE(xqv::di::GlobalContainer().IsRegistered<IXqvCliFormImport>());
  const auto a = xqv::di::GlobalContainer().Resolve<IXqvCliFormImport>();
  const auto b = xqv::di::GlobalContainer().Resolve<IXqvCliFormImport>();
  EXPECT_NE(a.get(), b.get());  // a new window each time
  EXPECT_NE(dynamic_cast<TwinImport*>(a.get()), nullptr);
  EXPECT_TRUE(xqv::di::GlobalContainer().IsRegistered<TXqvImporterChmFactory>());
}

}  // namespace
