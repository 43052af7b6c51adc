// The dialog that lists another project for an import: a second project
// made with the real server library (topics in levels, library items,
// keywords) shown in the dialog's trees, the rules that tie the options to
// the element tree, and what closing it reports.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>

#include "XqvProjectImportFixture.h"
#include "Xqv.Cli.Forms.Import.h"
#include "u_Cli_Func_Projects.h"

namespace {

using ImportXqvProject = xqvtest::TXqvProjectImportFixture;

TEST_F(ImportXqvProject, TheOtherProjectsEntriesAreListedCheckedInTheirTrees) {
  const bool result = Run(Other, [&] {
    // The topics in their levels and order, under the project topic.
    const QStringList topics = TreeOutline(Win->tvTopics);
    ASSERT_EQ(topics.size(), 6) << topics.join('\n').toStdString();
    EXPECT_EQ(topics.mid(1), (QStringList{"\tGuide [x]", "\t\tInstall [x]", "\t\tUse [x]", "\t\t\tDaily work [x]",
                                          "\tFAQ [x]"}));
    // The library: the folder before "aardvark", no built-in variable.
    const QStringList lib = TreeOutline(Win->tvLibraryItems, TwinImportXqvProject::ColLibKind);
    ASSERT_EQ(lib.size(), 4) << lib.join('\n').toStdString();
    EXPECT_EQ(lib.mid(1), (QStringList{"\tZoo [x] | 8", "\t\tTiger [x] | 5", "\taardvark [x] | 1"}));
    // Keywords with the ids of their topics (in no particular order).
    const QStringList kws = TreeOutline(Win->tvKeywords, TwinImportXqvProject::ColKeywordTopics);
    EXPECT_TRUE(kws.contains(QStringLiteral("\talone [x] | "))) << kws.join('\n').toStdString();
    const QString setupLine = kws.filter(QStringLiteral("\tsetup [x] | ")).value(0);
    QStringList linked = setupLine.section(QStringLiteral(" | "), 1).split(';');
    linked.sort();
    QStringList expected = KeywordTopics;
    expected.sort();
    EXPECT_EQ(linked, expected) << kws.join('\n').toStdString();
    EXPECT_EQ(KeywordTopics.size(), 2);
    // Node images: a leaf topic, an external picture's overlay.
    Win->tvLibraryItems->ForEachNode([&](const QModelIndex& aNode, int) {
      if (aNode.data().toString() == QLatin1String("aardvark")) {
        EXPECT_EQ(Win->tvLibraryItemsGetNodeImageIndex(aNode), 1);
        EXPECT_EQ(Win->tvLibraryItemsGetNodeOverlayIndex(aNode), 14);
      }
      if (aNode.data().toString() == QLatin1String("Zoo"))
        EXPECT_EQ(Win->tvLibraryItemsGetNodeOverlayIndex(aNode), -1);
      return true;
    });
    Win->tvTopics->ForEachNode([&](const QModelIndex& aNode, int) {
      if (aNode.data().toString() == QLatin1String("Install"))
        EXPECT_EQ(Win->tvTopicsGetNodeImageIndex(aNode), 8);
      return true;
    });
    // The element tree: the file, then the three kinds, checked; the
    // project node is focused and shows the help page.
    EXPECT_EQ(TreeOutline(Win->tvElements),
              (QStringList{"other.xqv", "\tTopics [x]", "\tLibrary items [x]", "\tKeywords [x]"}));
    EXPECT_EQ(Win->lytElements->currentWidget(), Win->lytTabHelp);
    EXPECT_TRUE(Win->HoldsRepository());
    Win->btnCancel->click();
  });
  EXPECT_TRUE(Shown);
  EXPECT_FALSE(result);
  EXPECT_FALSE(Win->HoldsRepository());  // the other file is let go
}

TEST_F(ImportXqvProject, TheElementTreeAndTheOptionsFollowEachOther) {
  Run(Other, [&] {
    // The page follows the focused element; collapsing is refused.
    const struct {
      QString Id;
      QWidget* Page;
    } pages[] = {{TwinImportXqvProject::kNodeTopics, Win->lytTabTopics},
                 {TwinImportXqvProject::kNodeLibrary, Win->lytTabLibrary},
                 {TwinImportXqvProject::kNodeKeywords, Win->lytTabKeywords},
                 {TwinImportXqvProject::kNodeProject, Win->lytTabHelp}};
    for (const auto& p : pages) {
      Win->tvElements->SetFocusedSourceIndex(Win->FindElementNode(p.Id));
      EXPECT_EQ(Win->lytElements->currentWidget(), p.Page) << p.Id.toStdString();
    }
    const QModelIndex project = Win->FindElementNode(TwinImportXqvProject::kNodeProject);
    Win->tvElements->collapse(Win->tvElements->FindProxy()->mapFromSource(project));
    EXPECT_TRUE(Win->tvElements->IsExpanded(project));

    // The style choice: one of the two.
    EXPECT_TRUE(Win->actnStyleKeepOriginal->isChecked());
    Win->rbStyleUseCurrentProject->click();
    EXPECT_TRUE(Win->actnStyleUseCurrentProject->isChecked());
    EXPECT_FALSE(Win->actnStyleKeepOriginal->isChecked());
    EXPECT_FALSE(Win->rbStyleKeepOriginal->isChecked());

    // "Only linked keywords" hides the keyword check boxes.
    Win->actnImportOnlyLinkedKeywords->setChecked(true);
    EXPECT_FALSE(Win->tvKeywords->FindProxy()->Checkable());
    Win->cbImportOnlyReferencedLibraryItems->click();
    EXPECT_TRUE(Win->actnImportOnlyReferencedLibraryItems->isChecked());
    EXPECT_FALSE(Win->tvLibraryItems->FindProxy()->Checkable());

    // Unchecking the topics node: no topics, no options that depend on them.
    CheckElement(TwinImportXqvProject::kNodeTopics, false);
    EXPECT_FALSE(Win->actnImportTopics->isChecked());
    EXPECT_FALSE(Win->cbImportTopics->isChecked());
    EXPECT_FALSE(Win->tvTopics->FindProxy()->Checkable());
    for (QAction* a : {Win->actnImportOnlyLinkedKeywords, Win->actnImportOnlyReferencedLibraryItems}) {
      EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
      EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();
    }
    EXPECT_FALSE(Win->cbImportOnlyLinkedKeywords->isEnabled());
    EXPECT_FALSE(Win->actnStyleKeepOriginal->isEnabled());
    EXPECT_FALSE(Win->rbStyleUseCurrentProject->isEnabled());
    EXPECT_TRUE(Win->tvKeywords->FindProxy()->Checkable());  // the choice is the author's again

    // The check item drives the node back.
    Win->cbImportTopics->click();
    EXPECT_TRUE(ElementChecked(TwinImportXqvProject::kNodeTopics));
    EXPECT_TRUE(Win->tvTopics->FindProxy()->Checkable());
    EXPECT_TRUE(Win->actnStyleKeepOriginal->isEnabled());
    // The same rules for keywords and library items.
    Win->cbImportKeywords->click();
    EXPECT_FALSE(ElementChecked(TwinImportXqvProject::kNodeKeywords));
    EXPECT_FALSE(Win->tvKeywords->FindProxy()->Checkable());
    EXPECT_FALSE(Win->actnImportOnlyLinkedKeywords->isEnabled());
    CheckElement(TwinImportXqvProject::kNodeLibrary, false);
    EXPECT_FALSE(Win->actnImportLibraryItems->isChecked());
    EXPECT_FALSE(Win->actnImportOnlyReferencedLibraryItems->isEnabled());

    // Checking a node checks what is below it, unchecking unchecks it.
    const QModelIndex guide = [&] {
      QModelIndex found;
      Win->tvTopics->ForEachNode([&](const QModelIndex& aNode, int) {
        if (aNode.data().toString() != QLatin1String("Guide")) return true;
        found = aNode;
        return false;
      });
      return found;
    }();
    ASSERT_TRUE(guide.isValid());
    Win->tvTopics->FindProxy()->SetChecked(guide, false);
    EXPECT_EQ(TreeOutline(Win->tvTopics).mid(1, 4),
              (QStringList{"\tGuide", "\t\tInstall", "\t\tUse", "\t\t\tDaily work"}));
    EXPECT_TRUE(TreeOutline(Win->tvTopics).last().endsWith("[x]"));  // FAQ stays
    Win->btnCancel->click();
  });
  EXPECT_TRUE(Shown);
}

TEST_F(ImportXqvProject, ImportCopiesWhatIsCheckedAndReportsTheImport) {
  const bool result = Run(Other, [&] { Win->btnImport->click(); });
  EXPECT_TRUE(Shown);
  EXPECT_TRUE(result);
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_FALSE(Win->HoldsRepository());
  EXPECT_EQ(Outline(), (QStringList{"Guide", "\tInstall", "\tUse", "\t\tDaily work", "FAQ"}));
  EXPECT_EQ(Win->ImportedTopics().size(), 5);
}

TEST_F(ImportXqvProject, AFileThatIsNoUsableProjectIsRefusedWithoutOpeningTheDialog) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString text = Write(QStringLiteral("notes.xqv"), "This is a text file, not a project.\n");
  const QString old = FDir.file(QStringLiteral("old.xqv"));
  ASSERT_TRUE(QFile::copy(Other, old));
  Sqlite(old, QStringLiteral("UPDATE xqvmeta SET value = '9600' WHERE key = 'SchemaVersion'"));
  const struct {
    QString File;
    QString Reason;
  } cases[] = {
      {text, QStringLiteral("Scrivane hasn't been able to open")},
      {FDir.file(QStringLiteral("missing.xqv")), QStringLiteral("Scrivane hasn't been able to open")},
      {old, QStringLiteral("This project can't be opened because it needs a migration first.")},
  };
  for (const auto& c : cases) {
    Expect();
    delete Win;
    Win = new TwinImportXqvProject();
    const bool result = Run(QStringLiteral("  ") + c.File, [&] { Win->btnCancel->click(); });
    EXPECT_FALSE(result);
    EXPECT_FALSE(Shown) << c.File.toStdString();
    const QString prefix = QStringLiteral("Couldn't import \"  ") + c.File + QStringLiteral("\": ");
    EXPECT_TRUE(Messages().last().startsWith(prefix)) << Messages().last().toStdString();
    EXPECT_TRUE(Messages().last().mid(prefix.size()).startsWith(c.Reason)) << Messages().last().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(FDir.file(QStringLiteral("missing.xqv"))));
}

TEST_F(ImportXqvProject, AKindThatCannotBeReadIsLoggedAndLeftEmpty) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  // No keywords table, and a topic whose parent is missing.
  const QString damaged = FDir.file(QStringLiteral("damaged.xqv"));
  ASSERT_TRUE(QFile::copy(Other, damaged));
  Sqlite(damaged, QStringLiteral("DROP TABLE keywords; UPDATE topics SET idparent = 'NOWHERE' WHERE caption = 'FAQ'"));
  const auto log = std::dynamic_pointer_cast<TXqvFakeDebugLogging>(
      xqv::di::GlobalContainer().Resolve<IXqvServiceDebugLogging>());
  ASSERT_TRUE(log);
  const bool result = Run(damaged, [&] {
    EXPECT_EQ(Win->tvTopics->NodeCount(), 0);
    EXPECT_EQ(Win->tvKeywords->NodeCount(), 0);
    EXPECT_EQ(TreeOutline(Win->tvLibraryItems).size(), 4);  // the library reads as before
    Win->btnCancel->click();
  });
  EXPECT_TRUE(Shown);
  EXPECT_FALSE(result);
  const QString lines = log->Lines.join('\n');
  EXPECT_TRUE(lines.contains(QStringLiteral("TwinImportXqvProject.DoLoadProject._DoLoadTopics: Parent node doesn't exist")))
      << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("TwinImportXqvProject.DoLoadProject._DoLoadKeywords: "))) << lines.toStdString();
  EXPECT_FALSE(lines.contains(QStringLiteral("_DoLoadLibraryItems")));
}

TEST_F(ImportXqvProject, TheImportWindowHandsProjectFilesToTheDialog) {
  const auto a = xqv::di::GlobalContainer().Resolve<IXqvCliFormImportXqvProject>();
  const auto b = xqv::di::GlobalContainer().Resolve<IXqvCliFormImportXqvProject>();
  EXPECT_NE(a.get(), b.get());  // a new dialog each time
  // The import window opens the dialog for the file; a dialog left with
  // Cancel imports nothing, so the window keeps the run as failed.
  TwinImport window;
  window.edFile->setText(Other);
  QString listed;
  xqvtest::TModalAnswer<TwinImportXqvProject> answer([&](TwinImportXqvProject* aDialog) {
    listed = aDialog->ProjectFilePath();
    aDialog->btnCancel->click();
  });
  Expect();
  EXPECT_FALSE(window.ImportAndClose());
  EXPECT_EQ(listed, Other);
  EXPECT_TRUE(Messages().last().startsWith("Some files couldn't be imported."));
  // Accepted, the dialog copies and the window counts the file as imported.
  const int messages = Messages().size();
  xqvtest::TModalAnswer<TwinImportXqvProject> accept([&](TwinImportXqvProject* aDialog) { aDialog->btnImport->click(); });
  EXPECT_TRUE(window.ImportAndClose());
  EXPECT_TRUE(accept.Done());
  EXPECT_EQ(Messages().size(), messages);
  EXPECT_EQ(Outline().size(), 5);
}

}  // namespace
