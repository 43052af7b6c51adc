// The RoboHelp project import dialog: what it lists of a project's tables
// of contents and how it names the default one, the choices that enable the
// list, and its closing rules (cancel, a specific choice with nothing
// checked, a file no importer reads, the import window's hand-over).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "RoboHelpDialogFixture.h"
#include "Xqv.Cli.Forms.Import.h"

namespace {

using RoboHelpDialog = xqvtest::TRoboHelpDialogFixture;

TEST_F(RoboHelpDialog, TheTablesOfContentsAreListedCheckedWithTheirTypeAndTheDefaultNamed) {
  const bool result = Run(QStringLiteral(" ") + Modern + QStringLiteral(" "), [&] {
    EXPECT_EQ(Win->edProjectPath->text(), Modern);  // trimmed
    // The default (the online one) is named in bold in the single choice.
    EXPECT_EQ(Win->SingleTocCaption(), QStringLiteral("Import single table of contents: [B]Main[/B]"));
    EXPECT_TRUE(Win->lblTocImportSingle->text().contains(QStringLiteral("<b>Main</b>")));
    // A book and an online one with their type, one of no known type with
    // its name alone; every one checked.
    QStringList listed = Listed();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Main (Online) [Default] [x]", "Other [x]", "Print (Book) [x]"}));
    QStringList names;
    for (int i = 0; i < Win->cmbImportedTocs->Count(); ++i) names << Win->cmbImportedTocs->ShortDescription(i);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Main", "Other", "Print"}));
    // The options start checked; only the specific choice enables the list.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             Win->rbTocImportSingle, Win->cbImportKeywords, Win->cbImportVariables, Win->cbImportSnippets})
      EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_FALSE(Win->cmbImportedTocs->isEnabled());
    Win->rbTocImportSpecific->click();
    EXPECT_TRUE(Win->cmbImportedTocs->isEnabled());
    Win->rbTocImportAll->click();
    EXPECT_FALSE(Win->cmbImportedTocs->isEnabled());
    EXPECT_EQ(Win->cmbImportedTocs->DisplayText().split(QStringLiteral(", ")).size(), 3);
    Win->btnCancel->click();
  });
  EXPECT_TRUE(Shown);
  // Cancel imports nothing.
  EXPECT_FALSE(result);
  EXPECT_TRUE(Outline().isEmpty());
  EXPECT_TRUE(Notified().isEmpty()) << Notified().join('\n').toStdString();
}

TEST_F(RoboHelpDialog, ASpecificChoiceWithNothingCheckedKeepsTheDialogOpen) {
  bool stayed = false;
  const bool result = Run(Modern, [&] {
    Win->rbTocImportSpecific->click();
    for (int i = 0; i < Win->cmbImportedTocs->Count(); ++i) Win->cmbImportedTocs->SetChecked(i, false);
    Win->btnImport->click();
    stayed = Win->isVisible();
    Win->btnCancel->click();
  });
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(result);
  EXPECT_EQ(Notified(), QStringList{QStringLiteral(
                            "No table of contents selected. Select at least one when importing specific table of "
                            "contents.")});
  EXPECT_TRUE(Outline().isEmpty());
}

TEST_F(RoboHelpDialog, ImportRunsTheImporterWithTheCheckedTablesOfContents) {
  const bool result = Run(Modern, [&] {
    Win->rbTocImportSpecific->click();
    for (int i = 0; i < Win->cmbImportedTocs->Count(); ++i)
      Win->cmbImportedTocs->SetChecked(i, Win->cmbImportedTocs->ShortDescription(i) != QLatin1String("Other"));
    Win->btnImport->click();
  });
  EXPECT_TRUE(Shown);
  EXPECT_TRUE(result);
  EXPECT_FALSE(Win->isVisible());
  // Two tables of contents: one topic for each, holding its entries.
  const QString start = TopicNamed(QStringLiteral("Start"));
  ASSERT_FALSE(start.isEmpty()) << Outline().join('\n').toStdString();
  EXPECT_EQ(XqvTopics->GetTopicCaption(XqvTopics->GetTopicParent(start)), QStringLiteral("Using"));
  const QString printed = TopicNamed(QStringLiteral("Printed"));
  EXPECT_EQ(XqvTopics->GetTopicCaption(XqvTopics->GetTopicParent(printed)), QStringLiteral("Print"));
  EXPECT_EQ(XqvTopics->GetTopicParent(TopicNamed(QStringLiteral("Print"))), Root);
  EXPECT_TRUE(TopicNamed(QStringLiteral("Other")).isEmpty());
  EXPECT_EQ(Text(start), QStringLiteral("Begin here"));
}

TEST_F(RoboHelpDialog, AFileNoImporterReadsIsRefusedBeforeTheDialogOpens) {
  const QString text = Write(QStringLiteral("notes.txt"), "not a project");
  const bool result = Run(text, [&] { Win->btnCancel->click(); });
  EXPECT_FALSE(Shown);
  EXPECT_FALSE(result);
  EXPECT_EQ(Notified(),
            QStringList{QStringLiteral("Couldn't import \"") + text + "\": Can't create importer for this file type."});
}

TEST_F(RoboHelpDialog, TheImportWindowHandsRoboHelpProjectsToTheDialog) {
  const auto a = xqv::di::GlobalContainer().Resolve<IXqvCliFormImportRoboHelpProject>();
  const auto b = xqv::di::GlobalContainer().Resolve<IXqvCliFormImportRoboHelpProject>();
  EXPECT_NE(a.get(), b.get());  // a new dialog each time
  const QString legacy = Write(QStringLiteral("old/Manual.XPJ"), "<rhpml/>");
  // Two import windows in turn: the shared wait window outlives the first.
  for (const QString& file : {Modern, legacy}) {
    TwinImport window;
    window.edFile->setText(file);
    QString opened;
    xqvtest::TModalAnswer<TwinImportRoboHelpProject> answer([&](TwinImportRoboHelpProject* aDialog) {
      opened = aDialog->edProjectPath->text();
      aDialog->btnCancel->click();
    });
    Notes->MessageAnswers.push_back(mrOk);
    EXPECT_FALSE(window.ImportAndClose());  // cancelled: the window stays open
    EXPECT_EQ(opened, file);
    EXPECT_TRUE(Notified().last().startsWith("Some files couldn't be imported.")) << Notified().join('\n').toStdString();
    Notes->Clear();
  }
}

}  // namespace
