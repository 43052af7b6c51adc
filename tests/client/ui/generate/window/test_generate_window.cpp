// The generate window and the build tags dialog offscreen over the program's
// container, a new project on the real server library and the registered
// generators: the build list operations as the project file stores them,
// the settings pages' meta values, generations with their live log and
// summary, a Cancel that stops the running build, and the tags dialog's
// working list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QFocusEvent>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "Xqv.Cli.Forms.Generate.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Ui.DesktopApplications.h"
#include "XqvProgramFixture.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Types.Generators.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Templates.h"

namespace {

// Builds a dialog answer that carries just a modal result, for message boxes that ask or inform.
// Its other fields keep their defaults, which is enough where no file or typed value is expected.
xqvtest::TDialogAnswer Answer(int aResult) {
  xqvtest::TDialogAnswer a;
  a.Result = aResult;
  return a;
}

// Each test starts with a new project that has no builds and a window that has already loaded that
// empty list. Row numbers in the tests therefore count just the builds the test itself adds, in
// the order it adds them.
class GenerateWindow : public xqvtest::TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    // What the general module sets up for the generators' topic editors.
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    XqvRegisterRichViewItemClasses();
    Project = NewProject();
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs; Win is
    // then null, and resetting it does nothing.
    ASSERT_FALSE(Project.isEmpty());
    // The new project's own builds are left out of the checks.
    for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList()) XqvBuilds->DeleteBuild(b.Id);
    // The window is made last, once the editor classes are registered and the project is open and
    // emptied.
    Win = std::make_unique<TwinGenerator>();
    Win->ReloadBuildList();
  }
  void TearDown() override {
    // The window goes first, while the container and the project it works on still stand; the base
    // class tears those down afterwards.
    Win.reset();
    TProgramFixture::TearDown();
  }
  // Finds one of the window's add actions by its object name, not its caption. A name that matches
  // none gives null, and the callers trigger the result directly, so the name must be exact.
  QAction* Add(const char* anActionName) {
    for (QAction* a : Win->AddActions)
      if (a->objectName() == QLatin1String(anActionName)) return a;
    return nullptr;
  }
  // Makes a top-level row current the way a click would, so the window's own handlers follow. Rows
  // count from 0, and a row past the end would leave no current item.
  void Focus(int aRow) { Win->tvBuild->setCurrentItem(Win->tvBuild->topLevelItem(aRow)); }
  // name|kind|enabled per build in stored order, as sqlite3 reads the file.
  QString StoredBuilds() {
    // Saving and closing come first so that the separate sqlite3 read finds the finished file. The
    // project is closed afterwards, so a test calls this last.
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    return Sqlite(Project, QStringLiteral("SELECT name, kind, enabled FROM builds ORDER BY `order`"));
  }
  QString Output(const QString& aName) { return FDir.file(aName); }
  // Creates a build through the API, behind the window's back. Tests that use list rows or start a
  // run call ReloadBuildList afterwards, while SelectBuild takes the returned id straight away. An
  // empty output means none is stored.
  QString AddBuild(const QString& aKind, const QString& aName, bool isEnabled, const QString& anOutput) {
    const QString id = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildKind(id, aKind);
    XqvBuilds->SetBuildName(id, aName);
    XqvBuilds->SetBuildEnabled(id, isEnabled);
    XqvBuilds->SetBuildOutput(id, anOutput);
    return id;
  }

  QString Project;
  std::unique_ptr<TwinGenerator> Win;
};

// Follows one list through every operation, so each step depends on the rows the step before left:
// CHM, Kindle, PDF at first, then Kindle, CHM, PDF after the move.
TEST_F(GenerateWindow, BuildListOperationsAreStored) {
  Add("actnAddChm")->trigger();
  Add("actnAddKindle")->trigger();
  Add("actnAddPdf")->trigger();
  ASSERT_EQ(Win->tvBuild->topLevelItemCount(), 3);
  // The new build is the last row, focused and selected.
  EXPECT_EQ(Win->tvBuild->currentItem(), Win->tvBuild->topLevelItem(2));
  // The id column of the tree is what links a row to its build.
  EXPECT_EQ(Win->CurrentBuild(), Win->tvBuild->topLevelItem(2)->text(TwinGenerator::ColId));

  // Rename the Kindle build, move it to the top; the first build cannot
  // move further up.
  // Rename opens the in-place editor; Return stores the name.
  Win->show();
  Focus(1);
  Win->actnRename->trigger();
  // An item view creates its in-place editor as a child of its viewport, so that is where the line
  // edit is found; a missing one means that the rename did not open an editor.
  auto* editor = Win->tvBuild->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  editor->setText(QStringLiteral("Kindle for readers"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the view commits the editor's data queued
  EXPECT_EQ(XqvBuilds->GetBuildName(Win->CurrentBuild()), QStringLiteral("Kindle for readers"));
  Win->actnBuildMoveUp->trigger();
  EXPECT_EQ(Win->tvBuild->currentItem(), Win->tvBuild->topLevelItem(0));
  // Kindle is already in row 0. The tree then has no current row although CurrentBuild still
  // returns an id, so the focused row and the build shown in the settings are two separate states.
  Win->actnBuildMoveUp->trigger();
  EXPECT_EQ(Win->tvBuild->currentItem(), nullptr);
  EXPECT_FALSE(Win->CurrentBuild().isEmpty()) << "the settings keep showing the build";

  // Only the selected (the PDF build), then invert, then duplicate the CHM.
  Focus(2);
  // Enabling just the PDF build gives off, off, on for Kindle, CHM and PDF; inverting turns that
  // into on, on, off. The copy of the CHM build made next is therefore enabled too.
  Win->actnEnableOnlySelected->trigger();
  Win->actnEnableInvert->trigger();
  Focus(1);
  Win->actnDuplicate->trigger();
  EXPECT_EQ(Win->tvBuild->topLevelItemCount(), 4);

  // Delete asks; No keeps the build, Yes removes it and selects none.
  Focus(3);
  // Answers are used up in the order they are queued: No for the first delete, on row 3, and Yes
  // for the second, on row 2.
  Dialogs->Then(Answer(mrNo)).Then(Answer(mrYes));
  Win->actnDelete->trigger();
  EXPECT_EQ(Win->tvBuild->topLevelItemCount(), 4);
  // The duplicate was added at the end as row 3, so row 2 is still the PDF build, and that is the
  // one really deleted.
  Focus(2);
  Win->actnDelete->trigger();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Delete this build ? This action can't be undone."));
  EXPECT_TRUE(Win->CurrentBuild().isEmpty());
  // With no build selected the output row is hidden, not merely emptied.
  EXPECT_FALSE(Win->lytOutput->isVisibleTo(Win.get()));

  // The PDF build is gone, the renamed Kindle build leads, and the CHM copy keeps its source's
  // name. The file stores an enabled build as -1.
  EXPECT_EQ(StoredBuilds(), QStringLiteral("Kindle for readers|mobi|-1\n"
                                           "Build chm documentation|chm|-1\n"
                                           "Build chm documentation|chm|-1"));
}

// The first half checks which pages each build kind shows; the second half edits two of those
// builds and reads the meta rows back from the project file.
TEST_F(GenerateWindow, PagesFollowTheBuildKindAndWriteTheBuildMeta) {
  struct TCase {
    const char* kind;
    bool chm, pdf, signAndEncrypt;
  };
  // The CHM and PDF pages belong to one kind each, while signing and encryption are shared by pdf
  // and word. The html row proves that neither group appears by default.
  const TCase cases[] = {{"chm", true, false, false}, {"pdf", false, true, true}, {"word", false, false, true},
                         {"html", false, false, false}};
  for (const TCase& c : cases) {
    const QString id = AddBuild(QLatin1String(c.kind), QLatin1String(c.kind), true, QString());
    Win->SelectBuild(id);
    EXPECT_EQ(Win->IsPageShown(Win->tabChmSettings), c.chm) << c.kind;
    EXPECT_EQ(Win->IsPageShown(Win->tabPdfSettings), c.pdf) << c.kind;
    EXPECT_EQ(Win->IsPageShown(Win->tabSignDocument), c.signAndEncrypt) << c.kind;
    EXPECT_EQ(Win->IsPageShown(Win->tabEncryptDocument), c.signAndEncrypt) << c.kind;
    for (QWidget* always : {Win->tabIncludedTags, Win->tabProjectSettingsOverrides, Win->tabBuildActions})
      EXPECT_TRUE(Win->IsPageShown(always)) << c.kind;
    // The default output is shown, not stored.
    EXPECT_FALSE(Win->edOutput->text().isEmpty()) << c.kind;
    EXPECT_TRUE(XqvBuilds->GetBuildOutput(id).isEmpty()) << c.kind;
  }
  // An empty id selects no build: the hint appears and the link for customizing disappears.
  Win->SelectBuild(QString());
  EXPECT_TRUE(Win->lblNoBuild->isVisibleTo(Win.get()));
  EXPECT_FALSE(Win->lytCustomizeLink->isVisibleTo(Win.get()));

  // Edits of the CHM and PDF pages and of the overrides go to the meta rows.
  const QString chm = XqvBuilds->GetBuildFirstOfKind(QStringLiteral("chm"));
  const QString pdf = XqvBuilds->GetBuildFirstOfKind(QStringLiteral("pdf"));
  Win->SelectBuild(chm);
  // The setting controls carry their meta key as object name, which is how the test finds them and
  // why the same names come back in the query below.
  Win->findChild<QCheckBox*>(QStringLiteral("WinBtnLocateVisible"))->setChecked(true);
  Win->findChild<QCheckBox*>(QStringLiteral("WinBtnPrintVisible"))->setChecked(false);
  auto* home = Win->findChild<QLineEdit*>(QStringLiteral("WinHomeUrl"));
  home->setText(QStringLiteral("https://example.org/"));
  // Setting the text from code does not emit textEdited, which Qt keeps for typing, so the signal
  // is sent by hand.
  home->textEdited(home->text());
  auto* author = Win->findChild<QLineEdit*>(QStringLiteral("ProjectSettingsOverride_author"));
  author->setText(QStringLiteral("Ann"));
  // This field is completed on leaving, so editingFinished is sent in place of a real change of
  // focus.
  author->editingFinished();
  auto* charset = Win->findChild<QComboBox*>(QStringLiteral("ProjectSettingsOverride_charset"));
  charset->setCurrentIndex(charset->findText(QStringLiteral("Greek")));
  Win->SelectBuild(pdf);
  // The second radio button has index 1, and that index is what ends up stored as
  // PdfCompressionLevel.
  Win->findChild<QWidget*>(QStringLiteral("PdfCompressionLevel"))->findChildren<QRadioButton*>().at(1)->click();
  // Both ticks are there to be undone: the reset below must turn them back to 0, while the
  // compression level, which lies in another group, keeps its 1.
  Win->findChild<QAction*>(QStringLiteral("PdfHideToolbar"))->setChecked(true);
  Win->findChild<QAction*>(QStringLiteral("PdfFitWindow"))->setChecked(true);
  // The viewer reset writes that group's defaults (and leaves the others).
  Win->findChild<QPushButton*>(QStringLiteral("btnResetPdfViewer"))->click();
  EXPECT_FALSE(Win->findChild<QAction*>(QStringLiteral("PdfFitWindow"))->isChecked());
  // The name Ann belongs to the CHM build. The same field is shared by the builds and must be
  // reloaded when the PDF build is selected.
  EXPECT_EQ(author->text(), QString()) << "the page shows the selected build";

  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // For the CHM build just the five edited settings have rows, so showing a page stores nothing by
  // itself. The PDF build has the reset viewer group plus the one compression value. Booleans read
  // -1 for true and 0 for false.
  EXPECT_EQ(Sqlite(Project, QStringLiteral("SELECT b.kind, m.`key`, m.`value` FROM buildsmeta m JOIN builds b "
                                           "ON b.idbuilds = m.idbuild ORDER BY b.kind, m.`key`")),
            QStringLiteral("chm|ProjectSettingsOverride_author|Ann\n"
                           "chm|ProjectSettingsOverride_charset|161\n"
                           "chm|WinBtnLocateVisible|-1\n"
                           "chm|WinBtnPrintVisible|0\n"
                           "chm|WinHomeUrl|https://example.org/\n"
                           "pdf|PdfCenterWindow|0\n"
                           "pdf|PdfCompressionLevel|1\n"
                           "pdf|PdfFitWindow|0\n"
                           "pdf|PdfHideMenu|0\n"
                           "pdf|PdfHideToolbar|0\n"
                           "pdf|PdfHideWindowUI|0\n"
                           "pdf|PdfPageLayout|1\n"
                           "pdf|PdfPageMode|0"));
}

// Covers the drop-down list of viewer options, whose caption sums up the ticked entries, and then
// the geometry and folding of the groups on the same page. The window has to be shown, because
// positions and visibility are checked.
TEST_F(GenerateWindow, TheViewerModeListNamesItsTicksAndTheGroupsStandFromTheTopAndFold) {
  Win->resize(980, 900);
  Win->show();
  const QString pdf = AddBuild(QStringLiteral("pdf"), QStringLiteral("Print"), true, QString());
  Win->ReloadBuildList();
  Win->SelectBuild(pdf);
  Win->SetCustomizeSettings(true);
  Win->pcSettings->setCurrentWidget(Win->tabPdfSettings);
  auto* list = Win->findChild<QToolButton*>(QStringLiteral("PdfViewerMode"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->text(), QStringLiteral("Use default settings"));
  const struct {
    const char* Key;
    const char* Description;
  } items[] = {{"PdfCenterWindow", "Position the viewer to the center of the screen"},
               {"PdfFitWindow", "Resize the viewer to fit the page that is displayed first"},
               {"PdfHideMenu", "Do not display the viewer's main menu"},
               {"PdfHideToolbar", "Hide the viewer's toolbars"},
               {"PdfHideWindowUI", "Hide viewer's user interface to only display document's content"}};
  ASSERT_EQ(list->menu()->actions().size(), 5);
  for (const auto& i : items) {
    QAction* a = Win->findChild<QAction*>(QLatin1String(i.Key));
    ASSERT_TRUE(a) << i.Key;
    // The entry's text has something in front of the description, so just its end is compared; the
    // tool tip is the description alone.
    EXPECT_TRUE(a->text().endsWith(QLatin1String(i.Description))) << i.Key;
    EXPECT_EQ(a->toolTip(), QLatin1String(i.Description));
  }
  Win->findChild<QAction*>(QStringLiteral("PdfCenterWindow"))->setChecked(true);
  Win->findChild<QAction*>(QStringLiteral("PdfHideMenu"))->setChecked(true);
  // The caption joins short names of the ticked entries in list order, here the first and the
  // third of the five.
  EXPECT_EQ(list->text(), QStringLiteral("Center Window, Hide Menu Bar"));
  // Each default is the opposite of the expected value, so a missing row would fail the check.
  // PdfHideToolbar was not ticked in this test, yet it has a stored false.
  EXPECT_TRUE(XqvBuildsMeta->GetItemMetaBoolValue(pdf, QStringLiteral("PdfHideMenu"), false));
  EXPECT_FALSE(XqvBuildsMeta->GetItemMetaBoolValue(pdf, QStringLiteral("PdfHideToolbar"), true));
  // Shown again for the build: the ticks as stored.
  Win->SelectBuild(QString());
  Win->SelectBuild(pdf);
  EXPECT_EQ(list->text(), QStringLiteral("Center Window, Hide Menu Bar"));

  // The groups follow each other from the top of the page.
  Win->pcSettings->setCurrentWidget(Win->tabPdfSettings);
  // Layouts are applied when events are processed; without this the positions read below could be
  // those from before the page was shown.
  QCoreApplication::processEvents();
  QWidget* viewer = Win->findChild<QWidget*>(QStringLiteral("grpPdfViewer"));
  QWidget* compression = Win->findChild<QWidget*>(QStringLiteral("grpPdfCompression"));
  ASSERT_TRUE(viewer && compression);
  EXPECT_LT(viewer->y(), 20);
  // The gap is the lower group's top less the upper group's bottom edge. At most 12 pixels shows
  // that the groups are stacked and not spread over the page height.
  EXPECT_LE(compression->y() - (viewer->y() + viewer->height()), 12);
  // A double click on a caption folds the group and unfolds it again.
  QWidget* caption = Win->findChild<QWidget*>(QStringLiteral("grpPdfViewer_caption"));
  QWidget* body = Win->findChild<QWidget*>(QStringLiteral("grpPdfViewer_body"));
  ASSERT_TRUE(caption && body);
  ASSERT_TRUE(body->isVisible());
  // Sends the double click straight to the caption widget, 60 pixels from its left edge and at
  // half its height, so the result does not depend on where the mouse pointer is.
  const auto doubleClick = [caption] {
    const QPointF at(60, caption->height() / 2);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, caption->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(caption, &e);
  };
  doubleClick();
  EXPECT_FALSE(body->isVisible());
  QCoreApplication::processEvents();
  // The viewer group's height now lacks its body, so the same small gap proves that the group
  // below has moved up and left no hole.
  EXPECT_LE(compression->y() - (viewer->y() + viewer->height()), 12);
  doubleClick();
  EXPECT_TRUE(body->isVisible());
  Win->hide();
}

TEST_F(GenerateWindow, WithoutPagesTheSettingsRowsStandFromTheTop) {
  Win->resize(980, 900);
  Win->show();
  const QString web = AddBuild(QStringLiteral("html"), QStringLiteral("Web"), true, QString());
  Win->ReloadBuildList();
  QCoreApplication::processEvents();
  // No build: the hint right below the area's caption.
  EXPECT_LT(Win->lblNoBuild->y(), 60);
  // A build, customization hidden: output and template lines one below the
  // other at the top.
  Win->SelectBuild(web);
  Win->SetCustomizeSettings(false);
  QCoreApplication::processEvents();
  // The parents of the edit and of the template link are the whole rows, and it is the distance
  // between rows that counts.
  QWidget* output = Win->edOutput->parentWidget();
  QWidget* line = Win->lytTemplate->parentWidget();
  EXPECT_LT(output->y(), 60);
  EXPECT_LE(line->y() - (output->y() + output->height()), 12);
  Win->hide();
}

TEST_F(GenerateWindow, TheCommentMemoWritesOnLeavingAndShowsTheDefaultWhenEmpty) {
  const QString id = AddBuild(QStringLiteral("html"), QStringLiteral("Web"), true, QString());
  Win->SelectBuild(id);
  auto* memo = Win->findChild<QPlainTextEdit*>(QStringLiteral("ProjectSettingsOverride_comment"));
  ASSERT_TRUE(memo);
  const QString key = QStringLiteral("ProjectSettingsOverride_comment");
  // Delivers focus events directly to the memo, so the test works with a window that is never
  // shown and could not get real focus.
  const auto focus = [memo](QEvent::Type aType) {
    QFocusEvent e(aType, Qt::OtherFocusReason);
    QApplication::sendEvent(memo, &e);
  };
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("<use default value>"));
  focus(QEvent::FocusIn);
  // The hint is real text in the memo and not a placeholder property, so entering the field has to
  // remove it before the user types.
  EXPECT_EQ(memo->toPlainText(), QString());
  memo->setPlainText(QStringLiteral("Only for the web"));
  // The fallback "none" tells a missing row from an empty one: here it comes back, so no row
  // exists yet.
  EXPECT_EQ(XqvBuildsMeta->GetItemMetaStringValue(id, key, QStringLiteral("none")), QStringLiteral("none"))
      << "nothing is written while typing";
  focus(QEvent::FocusOut);
  EXPECT_EQ(XqvBuildsMeta->GetItemMetaStringValue(id, key), QStringLiteral("Only for the web"));
  // Emptied: written empty, the default shown again, and that text is never
  // written as a comment.
  focus(QEvent::FocusIn);
  memo->clear();
  focus(QEvent::FocusOut);
  // This time the fallback does not come back, so there is a row and its value is empty.
  EXPECT_EQ(XqvBuildsMeta->GetItemMetaStringValue(id, key, QStringLiteral("none")), QString());
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("<use default value>"));
  focus(QEvent::FocusIn);
  focus(QEvent::FocusOut);
  EXPECT_EQ(XqvBuildsMeta->GetItemMetaStringValue(id, key, QStringLiteral("none")), QString());
  // Another build's stored comment is shown as it is.
  const QString other = AddBuild(QStringLiteral("html"), QStringLiteral("Other"), true, QString());
  XqvBuildsMeta->SetItemMetaStringValue(other, key, QStringLiteral("Kept"));
  Win->SelectBuild(other);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Kept"));
}

// Template variables of kind color are stored as a decimal number with red in the lowest byte, the
// reverse of the HTML notation. The test checks both directions, reading stored numbers and
// writing chosen colours.
TEST_F(GenerateWindow, ColourRowsOfferTheHtmlColoursAndTheirDefault) {
  const QString root = FDir.file(QStringLiteral("templates/"));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("html/colours")));
  xqvtest::writeFile(root + QStringLiteral("html/colours/template.info"),
                     "[config]\nname=Colours\ncategory=Web\nextension=html\n"
                     "[var_Accent]\nname=Accent\nkind=color\ndefault=#FF0000\n"
                     "[var_Back]\nname=Back\nkind=color\ndefault=#123456\n"
                     "[var_Line]\nname=Line\nkind=color\ndefault=#000000\n");
  // The folder must be set before the list is updated, and the list updated before a build selects
  // the template; otherwise its variables would not be known when the page is filled.
  xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>()->SetTemplatesUserPath(root);
  XqvTemplates->UpdateTemplateList();
  const QString id = AddBuild(QStringLiteral("html"), QStringLiteral("Web"), true, QString());
  XqvBuilds->SetBuildTemplate(id, QStringLiteral("Colours"));
  XqvBuildsMeta->SetItemMetaStringValue(id, QStringLiteral("Back"), QString::number(0x0000FF));  // red
  // Taken from the low end, 0xEFCDAB holds red AB, green CD and blue EF, which is written #ABCDEF.
  // It has no name in the list and so is shown as this code.
  XqvBuildsMeta->SetItemMetaStringValue(id, QStringLiteral("Line"), QString::number(0xEFCDAB));  // #ABCDEF
  Win->SelectBuild(id);
  ASSERT_TRUE(Win->IsPageShown(Win->tabTemplateSettings));
  auto* accent = Win->findChild<QComboBox*>(QStringLiteral("var_Accent"));
  auto* back = Win->findChild<QComboBox*>(QStringLiteral("var_Back"));
  auto* line = Win->findChild<QComboBox*>(QStringLiteral("var_Line"));
  ASSERT_TRUE(accent && back && line);
  // Accent has no stored value and shows the default entry, not the #FF0000 of its template.
  EXPECT_EQ(accent->currentText(), QStringLiteral("Default color"));
  EXPECT_EQ(back->currentText(), QStringLiteral("Red"));
  EXPECT_EQ(line->currentText(), QStringLiteral("#ABCDEF"));
  for (const char* name : {"Aqua", "Black", "Blue", "Fuchsia", "Gray", "Green", "Lime", "Maroon", "Navy", "Olive",
                           "Purple", "Red", "Silver", "Teal", "White", "Yellow"})
    EXPECT_GE(accent->findText(QLatin1String(name)), 0) << name;
  // Choosing a named colour writes its number; "Default color" its default.
  const int navy = back->findText(QStringLiteral("Navy"));
  back->setCurrentIndex(navy);
  // Qt emits activated for a user's choice but not for setCurrentIndex, so the test sends it
  // itself.
  Q_EMIT back->activated(navy);
  // Navy is #000080 in HTML; with blue in the highest byte that becomes 0x800000.
  EXPECT_EQ(XqvBuildsMeta->GetItemMetaStringValue(id, QStringLiteral("Back")), QString::number(0x800000));
  // Entry 0 is "Default color". Choosing it writes the number of the template's default, here
  // #000000 and so "0", and does not remove the row.
  line->setCurrentIndex(0);
  Q_EMIT line->activated(0);
  EXPECT_EQ(XqvBuildsMeta->GetItemMetaStringValue(id, QStringLiteral("Line")), QStringLiteral("0"));
  EXPECT_EQ(line->findText(QStringLiteral("#ABCDEF")), -1) << "a colour no longer shown leaves the list";
}

// Just the folder is checked, never the file: x.html does not exist in any of the cases. The four
// cases pair a relative and an absolute path with a folder that exists and one that does not.
TEST_F(GenerateWindow, OutputFolderIsCheckedAgainstTheProjectFolder) {
  const struct {
    QString output;
    bool error;
  } cases[] = {{QStringLiteral("x.html"), false},
               {QStringLiteral("missing/x.html"), true},
               {FDir.file(QStringLiteral("x.html")), false},
               {FDir.file(QStringLiteral("gone/deeper/x.html")), true}};
  for (const auto& c : cases) {
    const QString id = AddBuild(QStringLiteral("html"), QStringLiteral("h"), true, c.output);
    Win->SelectBuild(id);
    EXPECT_EQ(Win->lblOutputError->isVisibleTo(Win.get()), c.error) << c.output.toStdString();
    if (c.error) {
      EXPECT_TRUE(Win->lblOutputError->toolTip().startsWith(QLatin1String("This directory doesn't exist.")))
          << c.output.toStdString();
    }
  }
}

TEST_F(GenerateWindow, TemplateSettingsWriteTheVariablesOfTheTemplate) {
  // The Markdown generator's own variables: two Booleans and a number.
  const QString id = AddBuild(QStringLiteral("markdown"), QStringLiteral("md"), true, QString());
  Win->SelectBuild(id);
  ASSERT_TRUE(Win->IsPageShown(Win->tabTemplateSettings));
  // Controls for template variables are named var_ followed by the variable's name.
  auto* compact = Win->findChild<QCheckBox*>(QStringLiteral("var_CompactMarkdownStyle"));
  auto* width = Win->findChild<QSpinBox*>(QStringLiteral("var_LineWidth"));
  ASSERT_TRUE(compact && width);
  EXPECT_TRUE(compact->isChecked()) << "the default 1";
  EXPECT_EQ(compact->toolTip(), QStringLiteral("Generated Markdown is more compact, but less readable. (default: checked)"));
  compact->setChecked(false);
  width->setValue(72);
  // A template that is not installed: its name on the link, no variables.
  const QString other = AddBuild(QStringLiteral("markdown"), QStringLiteral("md2"), true, QString());
  XqvBuilds->SetBuildTemplate(other, QStringLiteral("Not installed"));
  Win->SelectBuild(other);
  EXPECT_EQ(Win->lytTemplate->text(), QStringLiteral("Not installed"));
  EXPECT_FALSE(Win->IsPageShown(Win->tabTemplateSettings));
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // Template Booleans are stored as the words True or False, here False, unlike the -1 and 0 of
  // the build settings. The second build adds no rows, since nothing was edited there.
  EXPECT_EQ(Sqlite(Project, QStringLiteral("SELECT `key`, `value` FROM buildsmeta ORDER BY `key`")),
            QStringLiteral("CompactMarkdownStyle|False\nLineWidth|72"));
}

// The disabled build in the middle shows that a skip neither ends the run nor goes unmentioned in
// the log.
TEST_F(GenerateWindow, GeneratesTheEnabledBuildsWithLogAndSummary) {
  AddBuild(QStringLiteral("code"), QStringLiteral("First"), true, Output(QStringLiteral("one/out.h")));
  AddBuild(QStringLiteral("html"), QStringLiteral("Skipped"), false, Output(QStringLiteral("two/index.html")));
  AddBuild(QStringLiteral("code"), QStringLiteral("Third"), true, Output(QStringLiteral("three/out.h")));
  Win->ReloadBuildList();
  // The call returns after the whole run, so files, log and buttons can be checked at once. The
  // test creates none of the output folders; the run does.
  Win->btnGenerateClick();

  EXPECT_TRUE(QFileInfo::exists(Output(QStringLiteral("one/out.h"))));
  EXPECT_FALSE(QFileInfo::exists(Output(QStringLiteral("two/index.html"))));
  EXPECT_TRUE(QFileInfo::exists(Output(QStringLiteral("three/out.h"))));
  const QString log = Win->LogText();
  for (const char* line : {"Generating: First", "Generating: Skipped", "Skipping build \"Skipped\"", "Generating: Third",
                           "Generation successful", "Summary", "First:", "Third:", "Copy path", "Open location",
                           "Open file"})
    EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << log.toStdString();
  EXPECT_FALSE(log.contains(QLatin1String("Skipped:"))) << "a skipped build has no summary";
  EXPECT_FALSE(log.contains(QLatin1String("Launch web server"))) << "only HTML builds offer the server";
  // The skipped build counts as a step too, which is how two generated builds reach 3 of 3.
  EXPECT_EQ(Win->pbCompilation->value(), 3);
  EXPECT_EQ(Win->pbCompilation->maximum(), 3);
  EXPECT_EQ(Win->btnGenerate->text(), QStringLiteral("Back"));
  EXPECT_TRUE(Win->btnGenerate->isEnabled());
  EXPECT_EQ(Win->btnCancel->text(), QStringLiteral("Close"));

  // Back empties the log and returns to the list.
  Win->btnGenerateClick();
  EXPECT_EQ(Win->pcGeneration->currentWidget(), Win->tabGeneration);
  EXPECT_TRUE(Win->LogText().trimmed().isEmpty());
}

TEST_F(GenerateWindow, CancelStopsOnlyTheRunningBuild) {
  AddBuild(QStringLiteral("code"), QStringLiteral("Cancelled"), true, Output(QStringLiteral("one/out.h")));
  AddBuild(QStringLiteral("code"), QStringLiteral("Generated"), true, Output(QStringLiteral("two/out.h")));
  Win->ReloadBuildList();
  // The click arrives at the first log line's event processing, inside the
  // first build's generator.
  bool wasRunning = false;
  // The run blocks this thread, so the click must be queued beforehand. A timer of zero fires as
  // soon as the run processes events, and wasRunning proves that this happened during the run and
  // not after it.
  QTimer::singleShot(0, Win.get(), [this, &wasRunning] {
    wasRunning = Win->IsRunning();
    Win->btnCancel->click();
  });
  Win->btnGenerateClick();
  EXPECT_TRUE(wasRunning);
  const QString log = Win->LogText();
  // The second build's heading divides the log: the text before it belongs to the first build, and
  // that is where the cancel message must stand.
  const qsizetype second = log.indexOf(QLatin1String("Generating: Generated"));
  ASSERT_GT(second, 0) << log.toStdString();
  EXPECT_TRUE(log.left(second).contains(QLatin1String("Generation has been canceled"))) << log.toStdString();
  const QString summary = log.mid(log.indexOf(QLatin1String("Summary")));
  EXPECT_FALSE(QFileInfo::exists(Output(QStringLiteral("one/out.h"))));
  EXPECT_TRUE(QFileInfo::exists(Output(QStringLiteral("two/out.h"))));
  // A cancelled build is summed up as an error. Exactly one such entry means that the second build
  // was not affected.
  EXPECT_EQ(summary.count(QLatin1String("An error occurred")), 1) << summary.toStdString();
}

TEST_F(GenerateWindow, QuickGenerationWithAndWithoutABuildOfTheKind) {
  const TXqvGeneratorClass* code = XqvGetGeneratorClass(QStringLiteral("code"));
  ASSERT_TRUE(code);
  // The generator class is required; a null one is refused with an exception before anything is
  // generated.
  EXPECT_THROW(Win->QuickGenerate(nullptr, QString()), Exception);
  // QuickGenerate returns only when its window is closed, so a timer started beforehand looks
  // every 20 milliseconds and clicks the button once the run is over. The timer is local and stops
  // when the call returns.
  const auto quick = [&] {
    // Closes the window once the run has written its summary.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (!Win->IsRunning() && Win->LogText().contains(QLatin1String("Summary"))) Win->btnCancel->click();
    });
    closer.start(20);
    return Win->QuickGenerate(code, QString());
  };
  // No build of the kind: a temporary one, gone afterwards.
  EXPECT_TRUE(quick());
  EXPECT_TRUE(Win->LogText().contains(
      QLatin1String("No build of this kind in the build list. Using a temporary default build.")));
  EXPECT_TRUE(Win->LogText().contains(QLatin1String("Generating: code")));
  // The list is empty again, so the temporary build does not stay in the project.
  EXPECT_TRUE(XqvBuilds->GetBuildList().isEmpty());
  EXPECT_FALSE(Win->btnGenerate->isVisibleTo(Win.get()));

  // The first build of the kind, with its stored output as it is.
  AddBuild(QStringLiteral("code"), QStringLiteral("Mine"), false, Output(QStringLiteral("mine/out.h")));
  // The build is disabled, yet it is used: a quick generation goes by kind alone and ignores the
  // enabled flag.
  EXPECT_TRUE(quick());
  EXPECT_TRUE(Win->LogText().contains(QLatin1String("Using first build of kind \"code\" named \"Mine\".")));
  EXPECT_TRUE(QFileInfo::exists(Output(QStringLiteral("mine/out.h"))));
  EXPECT_EQ(XqvBuilds->GetBuildList().size(), 1);
}

TEST_F(GenerateWindow, UnregisteredKindEndsTheRunEvenWhenDisabled) {
  AddBuild(QStringLiteral("nosuchkind"), QStringLiteral("Odd"), false, QString());
  Win->ReloadBuildList();
  // A disabled build would be skipped, so the exception shows that its kind is looked up even so.
  EXPECT_THROW(Win->btnGenerateClick(), Exception);
  // The exception must not leave the window looking busy: the progress bar is hidden and the
  // button offers to close.
  EXPECT_FALSE(Win->pbCompilation->isVisibleTo(Win.get()));
  EXPECT_EQ(Win->btnCancel->text(), QStringLiteral("Close"));
}

// A volatile line replaces the line before it only when that one is volatile as well. Steps 1 and
// 2 vanish in turn, step 3 stays because "kept" follows it, and step 4 is added after that.
TEST_F(GenerateWindow, VolatileLinesReplaceEachOther) {
  using T = TXqvGeneratorLogType;
  Win->DoOnGeneratorLog(QStringLiteral("step 1"), T::ltVolatile, 0);
  Win->DoOnGeneratorLog(QStringLiteral("step 2"), T::ltVolatile, 0);
  Win->DoOnGeneratorLog(QStringLiteral("step 3"), T::ltVolatile, 12);
  Win->DoOnGeneratorLog(QStringLiteral("kept"), T::ltInfo, 1);
  Win->DoOnGeneratorLog(QStringLiteral("step 4"), T::ltVolatile, 0);
  const QString log = Win->LogText();
  EXPECT_FALSE(log.contains(QLatin1String("step 1")));
  EXPECT_FALSE(log.contains(QLatin1String("step 2")));
  EXPECT_TRUE(log.contains(QLatin1String("step 3")));
  EXPECT_LT(log.indexOf(QLatin1String("step 3")), log.indexOf(QLatin1String("kept")));
  EXPECT_LT(log.indexOf(QLatin1String("kept")), log.indexOf(QLatin1String("step 4")));
  // Indent 12 lays out like 9.
  QTextBlock block = Win->rvOutput->document()->begin();
  while (block.isValid() && !block.text().contains(QLatin1String("step 3"))) block = block.next();
  ASSERT_TRUE(block.isValid());
  // The indent is capped: 12 gives the margin of level 9, and 180 over 9 levels makes 20 for each.
  EXPECT_EQ(block.blockFormat().leftMargin(), 180);
}

TEST_F(GenerateWindow, LinksOfTheLog) {
  Win->rvOutputJump(QStringLiteral("copy:///tmp/out/index.html"));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/tmp/out/index.html"));
  // A link without a known prefix is taken as a file to open. This one was never created, so a
  // message appears, and its answer has to be queued first.
  Dialogs->Then(Answer(mrOk));
  Win->rvOutputJump(FDir.file(QStringLiteral("gone.pdf")));
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("File \"%1\" doesn't exist").arg(FDir.file(QStringLiteral("gone.pdf"))));
}

TEST_F(GenerateWindow, TheQtHelpLinkStartsAssistantWithTheCollection) {
  // A stand-in assistant beside the configured Qt Help compiler writes its
  // arguments down, one per line.
  const QString folder = FDir.file(QStringLiteral("qt bin"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString seen = FDir.file(QStringLiteral("assistant.args"));
  const QString program = folder + QStringLiteral("/assistant");
  {
    // The inner block closes the script before it is started; a program file still open for
    // writing cannot be run on Linux.
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes to a .part file and renames it when done, so the file the test waits for
    // appears only when it is complete.
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(seen).toUtf8());
  }
  QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The compiler file named here is never created; its folder is enough to find the assistant.
  xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>()->SetQtCompilerUserPath(folder +
                                                                                        QStringLiteral("/qhelpgenerator"));
  // The space and the quotes in the name show that the path arrives as one argument, neither split
  // nor stripped.
  const QString collection = FDir.file(QStringLiteral("my \"help\".qhc"));
  Win->rvOutputJump(QStringLiteral("qthelp://") + collection);
  // The assistant runs as a separate process, so its output arrives some time after the call; the
  // wait ends early once the file is there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(seen); }, 10000));
  QFile args(seen);
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("-collectionFile\n") + collection + QLatin1Char('\n'));
  EXPECT_TRUE(Dialogs->Requests().empty());
}

TEST(QtAssistantProgram, IsFoundBesideTheCompilerElseInTheQtProgramsFolder) {
  xqvtest::TempDir dir;
  // Puts a small assistant script into a folder, with or without the right to execute it, and
  // returns its path for comparison.
  const auto make = [&](const QString& aFolder, bool isExecutable) {
    QDir().mkpath(dir.file(aFolder));
    const QString path = dir.file(aFolder + QStringLiteral("/assistant"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n");
    f.close();
    QFile::setPermissions(path, isExecutable ? QFileDevice::ReadOwner | QFileDevice::ExeOwner : QFileDevice::ReadOwner);
    return path;
  };
  const QString beside = make(QStringLiteral("tools"), true);
  const QString qt = make(QStringLiteral("qt6/bin"), true);
  make(QStringLiteral("plain"), false);
  QDir().mkpath(dir.file(QStringLiteral("empty")));
  // The compiler setting may name a file or a folder, and it wins over the Qt folder, which is
  // tried when nothing is found beside the compiler. A file without the right to execute counts as
  // not found.
  const struct {
    const char* Name;
    QString Generator, QtFolder, Found;
  } cases[] = {
      {"beside the compiler's file", dir.file(QStringLiteral("tools/qhelpgenerator")), dir.file(QStringLiteral("qt6/bin")), beside},
      {"in the compiler's folder", dir.file(QStringLiteral("tools")), dir.file(QStringLiteral("qt6/bin")), beside},
      {"no compiler set: the Qt programs", QString(), dir.file(QStringLiteral("qt6/bin")), qt},
      {"not beside it: the Qt programs", dir.file(QStringLiteral("empty/qhelpgenerator")), dir.file(QStringLiteral("qt6/bin")), qt},
      {"a file that cannot run is none", dir.file(QStringLiteral("plain/qhelpgenerator")), dir.file(QStringLiteral("empty")), QString()},
      {"missing everywhere", QString(), QString(), QString()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XqvQtAssistantProgram(c.Generator, c.QtFolder), c.Found) << c.Name;
    // Starting is tried just where no program was found, so no script is launched; the call must
    // then report false.
    if (c.Found.isEmpty()) EXPECT_FALSE(XqvStartQtAssistant(QStringLiteral("/tmp/x.qhc"), c.Generator, c.QtFolder)) << c.Name;
  }
}

TEST_F(GenerateWindow, TagsDialogAppliesItsListOnlyOnOk) {
  XqvTags->CreateTag(QStringLiteral("kept"));
  XqvTags->CreateTag(QStringLiteral("dropped"));
  // ShowModal blocks until the dialog closes, so the edits are queued to run inside its event loop
  // and end with a click on OK or Cancel. Capturing by reference works because this function does
  // not return before then.
  const auto run = [this](int aResult, const std::function<void(TwinManageBuildTags&)>& anEdit) {
    TwinManageBuildTags dialog;
    QTimer::singleShot(0, &dialog, [&dialog, &anEdit, aResult] {
      anEdit(dialog);
      (aResult == mrOk ? dialog.btnOK : dialog.btnCancel)->click();
    });
    dialog.ShowModal();
  };
  const auto type = [](TwinManageBuildTags& d, const QString& aText) {
    d.edAddTag->setText(aText);
    d.AddTagFromField();
  };
  // Cancel after changes keeps the project's tags.
  run(mrCancel, [&](TwinManageBuildTags& d) {
    type(d, QStringLiteral("other"));
    d.lbTags->clear();
  });
  // The tags come back sorted, not in the order of creation, and even the cleared list had no
  // effect.
  EXPECT_EQ(XqvTags->GetTagListCustom(), QStringList({"dropped", "kept"}));

  Dialogs->Then(Answer(mrOk));
  run(mrOk, [&](TwinManageBuildTags& d) {
    EXPECT_EQ(d.ListedTags(), QStringList({"dropped", "kept"}));
    // Both the current item and the selection are cleared, so that the delete finds nothing to act
    // on and shows its message, which uses the queued answer.
    d.lbTags->setCurrentItem(nullptr);
    d.lbTags->clearSelection();
    d.DeleteSelectedTag();
    // Row 0 of the sorted list is "dropped", so this removes that tag and leaves "kept".
    d.lbTags->setCurrentRow(0);
    d.DeleteSelectedTag();
    type(d, QStringLiteral("  alpha  "));
    type(d, QStringLiteral("beta"));
    type(d, QStringLiteral("beta"));
    type(d, QStringLiteral("pdf"));
    // The dialog trims the spaces around a tag but accepts repeated ones; the list is still just a
    // working copy here.
    EXPECT_EQ(d.ListedTags(), QStringList({"alpha", "beta", "beta", "kept", "pdf"}));
  });
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("No tag selected. Select a tag to be deleted."));
  // On OK the doubled "beta" becomes one tag, and "pdf" is not among the custom tags although the
  // dialog listed it.
  EXPECT_EQ(XqvTags->GetTagListCustom(), QStringList({"alpha", "beta", "kept"}));
}

}  // namespace
