// The project options page offscreen over a copy of the sample project: what
// it shows for stored values, the change rules of its lists, the default
// topic, the date formats, and every setting read back with sqlite3 from the
// saved project.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "ProjectOptionsFixture.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Types.NavigationHistory.h"
#include "u_Cli_Func_UI.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Topics.h"
#include "w_Cli_DateTimeFormat.h"

using namespace xqvtest;

namespace {


// Runs the page through its widgets and checks the result at up to three levels: what the controls
// show, what the open project's accessors return, and what sqlite3 reads from the file. The
// helpers work on Page, so ShowPage must run first. The order at the end of a test matters: the
// project is saved and closed before sqlite3 looks at it, and where a test drops the page itself
// it clears Page before Host, because the host owns the page. Keys also need an active window and
// a focused field, which the tests that depend on pending input set up explicitly.
class ProjectOptionsPage : public TProjectOptionsFixture {
 protected:
  // Returns the entry texts in row order, so comparing the result also checks the sorting. With
  // aCheckedOnly, an entry counts only when fully checked.
  QStringList BuildEntries(bool aCheckedOnly) {
    QStringList out;
    for (int i = 0; i < Page->cmbTopicIncludedInBuild->count(); ++i) {
      QListWidgetItem* item = Page->cmbTopicIncludedInBuild->item(i);
      if (!aCheckedOnly || item->checkState() == Qt::Checked) out << item->text();
    }
    return out;
  }
  // Gives -1 when the text is not in the list. Row 0 is "All Builds", so a tag that was found has
  // a row above 0.
  int BuildRow(const QString& aText) {
    return BuildEntries(false).indexOf(aText);
  }
  // Types into a single-line field and presses Enter.
  static void TypeAndEnter(QLineEdit* anEdit, const QString& aText) {
    // Selecting everything first makes the typed keys replace the old text instead of adding to
    // it. Enter then commits the value; without it the text would stay pending in the field.
    anEdit->setFocus();
    anEdit->selectAll();
    QTest::keyClicks(anEdit, aText);
    QTest::keyClick(anEdit, Qt::Key_Return);
  }
  // Sends no Enter, which a multi-line field would take as text. What is typed therefore stays
  // pending until the memo loses the focus or the page is told to save.
  static void TypeInMemo(QPlainTextEdit* aMemo, const QString& aText) {
    aMemo->setFocus();
    aMemo->selectAll();
    QTest::keyClicks(aMemo, aText);
  }
  // Ordered by key, so two dumps can be compared as plain strings. Callers save and close the
  // project before calling it.
  QString ProjectsMetaDump() {
    return Sqlite(Project, QStringLiteral("SELECT key, value FROM projectsmeta ORDER BY key"));
  }
};

}  // namespace

// Compares the stored settings from before and after the page was shown. A default written merely
// by displaying it would appear as an extra row in the second dump. Both dumps follow a save, so
// rows that saving itself adds do not count as a difference.
TEST_F(ProjectOptionsPage, WithoutNewTopicKeysShowsTheDefaultsAndShowingWritesNothing) {
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QString before = ProjectsMetaDump();
  // Precondition for the rest: with no such key stored, the new topic values checked below can
  // only be defaults.
  ASSERT_FALSE(before.contains(QLatin1String("TDP_")));
  ASSERT_FALSE(XqvProjects->OpenProject(Project, false).isEmpty());
  ProjectId = XqvProjects->GetProjectId();

  TfrmProjectOptions& page = ShowPage();
  EXPECT_EQ(page.GetCaption(), QStringLiteral("Project options"));
  EXPECT_EQ(page.GetImageIndex(), 23);
  EXPECT_EQ(page.tabs->currentIndex(), 0);
  EXPECT_EQ(page.tabs->count(), 3);
  EXPECT_EQ(page.cmbTopicKind->currentText(), QStringLiteral("Normal topic"));
  EXPECT_EQ(page.cmbTopicContent->currentText(), QStringLiteral("(Empty)"));
  EXPECT_EQ(page.cmbTopicHeader->currentText(), QStringLiteral("Display topic title"));
  EXPECT_EQ(page.cmbTopicFooter->currentText(), QStringLiteral("Display project copyright"));
  EXPECT_EQ(page.cmbTopicVisibility->currentText(), QStringLiteral("Visible"));
  EXPECT_EQ(BuildEntries(true), QStringList({QStringLiteral("All Builds")}));
  EXPECT_EQ(page.cmbTopicStatus->currentIndex(), 0);
  EXPECT_GT(page.cmbTopicStatus->count(), 0);
  // -1 means that no custom icon is checked.
  EXPECT_EQ(page.CheckedIcon(), -1);
  // The rows follow the lists: a normal topic shows the content row and hides the file row, and
  // the header and footer text rows stay hidden until their list stands on position 2.
  EXPECT_TRUE(page.IsRowVisible(page.cmbTopicContent));
  EXPECT_FALSE(page.IsRowVisible(page.edTopicFileOrUrl));
  EXPECT_FALSE(page.IsRowVisible(page.edTopicHeaderText));
  EXPECT_FALSE(page.IsRowVisible(page.edTopicFooterText));
  EXPECT_TRUE(page.cbProjectHelpIdSynchronize->isChecked());
  EXPECT_TRUE(page.cbProjectCompressIncludedPictures->isChecked());
  EXPECT_TRUE(page.edProjectAiAgentInstructions->toPlainText().startsWith(
      QStringLiteral("You are an expert assistant designed to support technical writers.")));
  // The project's own values.
  EXPECT_EQ(page.edProjectTitle->text(), QStringLiteral("Scrivane Sample"));
  EXPECT_EQ(page.edProjectAuthor->text(), QStringLiteral("The Scrivane developers"));
  EXPECT_EQ(page.edProjectVersion->text(), QStringLiteral("1.0"));
  // Compared by item data, which does not depend on the position or caption of the entry.
  EXPECT_EQ(page.cbProjectLanguage->currentData().toInt(), 1033);
  EXPECT_EQ(page.cbProjectLanguageCharset->currentText(), QStringLiteral("Western European"));
  EXPECT_EQ(page.cbProjectLanguageCharset->count(), 13);
  EXPECT_EQ(page.lblDefaultTopic->text(), QStringLiteral("Welcome"));
  // Showing again reloads; still nothing written.
  page.UpdateContent();
  // Checked after two loads, the one from ShowPage and the one just above, so a count raised by
  // either and not lowered again would show here.
  EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
  EXPECT_FALSE(XqvProjects->GetProjectModified());
  // The host deletes the page, so the pointer is cleared first. The local reference must not be
  // used after this either.
  Page = nullptr;
  Host.reset();
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  EXPECT_EQ(ProjectsMetaDump(), before);
}

TEST_F(ProjectOptionsPage, StoredNewTopicValuesAsShown) {
  TfrmProjectOptions& page = ShowPage();
  // The icon: only the custom group's positions check a custom icon.
  const struct {
    // Pairs of stored value and expected check. Positions 0 to 41 exist, so 41 checks icon 41,
    // while 42, the first one past the end, and 99 check nothing, as -1 does.
    int Stored, Shown;
  } icons[] = {{-1, -1}, {0, 0}, {41, 41}, {42, -1}, {99, -1}};
  // The same page is reloaded for each pair. Going from 41 to 42 thus also proves that a reload
  // clears the earlier check rather than leaving it in place.
  for (const auto& c : icons) {
    XqvProjectsMeta->SetItemMetaIntValue(ProjectId, QStringLiteral("TDP_Icon"), c.Stored);
    page.UpdateContent();
    EXPECT_EQ(page.CheckedIcon(), c.Shown) << c.Stored;
  }
  // Builds naming only tags that are gone.
  XqvProjectsMeta->SetItemMetaListValue(ProjectId, QStringLiteral("TDP_IncludedInBuilds"),
                                        {QStringLiteral("Gone"), QStringLiteral("Gone too")}, true);
  page.UpdateContent();
  // Names without a matching tag are ignored, and since none is left the list falls back to "All
  // Builds" instead of showing nothing checked.
  EXPECT_EQ(BuildEntries(true), QStringList({QStringLiteral("All Builds")}));
  // The kind and its rows.
  const struct {
    // Snippet and Url tell whether the content row and the file or URL row are visible. Kinds 2
    // and 3 share one row under different captions; kind 1 shows neither row. A null caption means
    // the row is hidden and its caption is not checked.
    int Kind;
    bool Snippet, Url;
    const char* Caption;
  } kinds[] = {{0, true, false, nullptr}, {1, false, false, nullptr}, {2, false, true, "URL :"}, {3, false, true, "File :"}};
  for (const auto& k : kinds) {
    // Writes the setting behind the page's back and reloads, which tests loading alone. The loop
    // further down tests the same rows through the list.
    XqvProjectsMeta->SetItemMetaIntValue(ProjectId, QStringLiteral("TDP_Kind"), k.Kind);
    SetMeta("TDP_FileOrUrl", QStringLiteral("doc.html"));
    page.UpdateContent();
    EXPECT_EQ(page.cmbTopicKind->currentIndex(), k.Kind);
    EXPECT_EQ(page.IsRowVisible(page.cmbTopicContent), k.Snippet) << k.Kind;
    EXPECT_EQ(page.IsRowVisible(page.edTopicFileOrUrl), k.Url) << k.Kind;
    if (k.Caption) EXPECT_EQ(page.RowCaption(page.edTopicFileOrUrl), QLatin1String(k.Caption));
    // The text is filled in for kinds 0 and 1 too, although the row is hidden, so a stored value
    // is not lost from the field when the kind does not use it.
    EXPECT_EQ(page.edTopicFileOrUrl->text(), QStringLiteral("doc.html"));
  }
  // Picking in the list does the same and stores the position.
  for (const auto& k : kinds) {
    // A combo box signals only a real change of position. Moving to the next kind first, for
    // example from 3 to (3 + 1) % 4 = 0, makes the second call a change whatever the list showed
    // before.
    page.cmbTopicKind->setCurrentIndex((k.Kind + 1) % 4);
    page.cmbTopicKind->setCurrentIndex(k.Kind);
    EXPECT_EQ(page.IsRowVisible(page.cmbTopicContent), k.Snippet) << k.Kind;
    EXPECT_EQ(page.IsRowVisible(page.edTopicFileOrUrl), k.Url) << k.Kind;
    if (k.Caption) EXPECT_EQ(page.RowCaption(page.edTopicFileOrUrl), QLatin1String(k.Caption));
    EXPECT_EQ(Meta("TDP_Kind"), QString::number(k.Kind));
  }
  // Header and footer custom text rows.
  page.cmbTopicHeader->setCurrentIndex(2);
  EXPECT_TRUE(page.IsRowVisible(page.edTopicHeaderText));
  // Leaving position 2 must hide the text row again, not just fail to show it.
  page.cmbTopicHeader->setCurrentIndex(1);
  EXPECT_FALSE(page.IsRowVisible(page.edTopicHeaderText));
  page.cmbTopicFooter->setCurrentIndex(2);
  EXPECT_TRUE(page.IsRowVisible(page.edTopicFooterText));
}

// The steps build on each other: each click starts from the checks the previous ones left. The
// rule kept throughout is that either "All Builds" alone is checked or at least one tag is, and
// never both or neither.
TEST_F(ProjectOptionsPage, AllBuildsStaysExclusive) {
  XqvTags->CreateTag(QStringLiteral("Beta"));
  XqvTags->CreateTag(QStringLiteral("alpha"));
  TfrmProjectOptions& page = ShowPage();
  const int alpha = BuildRow(QStringLiteral("alpha")), beta = BuildRow(QStringLiteral("Beta"));
  // Fails for -1, a missing entry, and for 0, the "All Builds" row, before the rows are used for
  // clicking.
  ASSERT_GT(alpha, 0);
  ASSERT_GT(beta, alpha);  // sorted without regard to case
  const QString all = QStringLiteral("All Builds");
  // A checked "All Builds" cannot be unchecked by clicking it.
  page.ClickBuildEntry(0);
  EXPECT_EQ(BuildEntries(true), QStringList({all}));
  EXPECT_EQ(Meta("TDP_IncludedInBuilds"), QStringLiteral("<none>"));
  // Checking a tag unchecks "All Builds".
  page.ClickBuildEntry(alpha);
  page.ClickBuildEntry(beta);
  EXPECT_EQ(BuildEntries(true), QStringList({QStringLiteral("alpha"), QStringLiteral("Beta")}));
  // The tag names are stored in one value, joined with a bar.
  EXPECT_EQ(Meta("TDP_IncludedInBuilds"), QStringLiteral("alpha|Beta"));
  // Unchecking one of two keeps "All Builds" off; the last checks it.
  page.ClickBuildEntry(alpha);
  EXPECT_EQ(BuildEntries(true), QStringList({QStringLiteral("Beta")}));
  page.ClickBuildEntry(beta);
  EXPECT_EQ(BuildEntries(true), QStringList({all}));
  // With the last tag gone the stored list becomes empty. "All Builds" is represented by that
  // empty list; its caption is not stored.
  EXPECT_EQ(Meta("TDP_IncludedInBuilds"), QString());
  // Checking "All Builds" clears every tag and stores an empty list.
  page.ClickBuildEntry(alpha);
  page.ClickBuildEntry(beta);
  page.ClickBuildEntry(0);
  EXPECT_EQ(BuildEntries(true), QStringList({all}));
  EXPECT_EQ(Meta("TDP_IncludedInBuilds"), QString());
  // The space bar toggles as a click does.
  page.cmbTopicIncludedInBuild->setCurrentRow(alpha);
  QTest::keyClick(page.cmbTopicIncludedInBuild, Qt::Key_Space);
  EXPECT_EQ(BuildEntries(true), QStringList({QStringLiteral("alpha")}));
  QTest::keyClick(page.cmbTopicIncludedInBuild, Qt::Key_Space);
  EXPECT_EQ(BuildEntries(true), QStringList({all}));
  // What is stored is what the page shows again.
  page.ClickBuildEntry(beta);
  page.UpdateContent();
  EXPECT_EQ(BuildEntries(true), QStringList({QStringLiteral("Beta")}));
}

TEST_F(ProjectOptionsPage, DefaultTopicShownWithItsHierarchyAndChosenThroughTheChooser) {
  // "Installing", under "Getting started".
  const QString kInstalling = XqvTopicsEx->FindTopicWithHelpId(QStringLiteral("install"));
  ASSERT_EQ(XqvTopics->GetTopicCaption(kInstalling), QStringLiteral("Installing"));
  XqvProjects->SetProjectDefaultTopic(kInstalling);
  TfrmProjectOptions& page = ShowPage();
  // The label shows the whole path from the parent down, while the tooltip holds only the topic's
  // own caption.
  EXPECT_EQ(page.lblDefaultTopic->text(), QStringLiteral("Getting started \u203A Installing"));
  EXPECT_EQ(page.lblDefaultTopic->toolTip(), QStringLiteral("Installing"));
  // A default topic that is gone.
  XqvProjects->SetProjectDefaultTopic(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  page.UpdateContent();
  // An ID without a topic is shown as if none were set, and the tooltip from the earlier topic has
  // to go as well.
  EXPECT_EQ(page.lblDefaultTopic->text(), QStringLiteral("Click to set default topic..."));
  EXPECT_EQ(page.lblDefaultTopic->toolTip(), QString());
  // Cancelled in the chooser: nothing changes.
  page.lblDefaultTopic->click();
  // The chooser receives the stored ID even though its topic is gone. The page passes on what the
  // project holds, not what the label shows.
  EXPECT_EQ(Chooser->Asked, QStringList({QStringLiteral("0123456789ABCDEF0123456789ABCDEF")}));
  EXPECT_EQ(XqvProjects->GetProjectDefaultTopic(), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_EQ(page.lblDefaultTopic->text(), QStringLiteral("Click to set default topic..."));
  // Chosen.
  Chooser->Answer = {kInstalling, QStringLiteral("Installing"),
                     {QStringLiteral("Getting started"), QStringLiteral("Installing")}};
  // The same click as before, now with an answer. The label and tooltip must change without a call
  // to UpdateContent.
  page.lblDefaultTopic->click();
  EXPECT_EQ(page.lblDefaultTopic->text(), QStringLiteral("Getting started \u203A Installing"));
  EXPECT_EQ(page.lblDefaultTopic->toolTip(), QStringLiteral("Installing"));
  // Must come last, as it closes the project.
  EXPECT_EQ(SaveAndQuery(QStringLiteral("SELECT iddefaulttopic FROM projects")), kInstalling);
}

TEST_F(ProjectOptionsPage, AuthorTypedAndSavedWithoutLeavingTheFieldIsStored) {
  TfrmProjectOptions& page = ShowPage();
  // The field can only have the focus, and so hold a pending edit, in an active window. The
  // assertion below stops the test if the focus did not arrive, because the later checks would
  // then say nothing about pending input.
  Host->activateWindow();
  QApplication::setActiveWindow(Host.get());
  page.edProjectAuthor->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), page.edProjectAuthor);
  page.edProjectAuthor->selectAll();
  QTest::keyClicks(page.edProjectAuthor, QStringLiteral("Ada Lovelace"));
  EXPECT_EQ(XqvProjects->GetProjectAuthor(), QStringLiteral("The Scrivane developers"));  // still pending
  // What the save command does: the save announces itself first.
  EXPECT_EQ(SaveAndQuery(QStringLiteral("SELECT author FROM projects")), QStringLiteral("Ada Lovelace"));
}

TEST_F(ProjectOptionsPage, MemoTypedIsStoredWhenThePageIsAskedToSave) {
  TfrmProjectOptions& page = ShowPage();
  Host->activateWindow();
  QApplication::setActiveWindow(Host.get());
  TypeInMemo(page.edProjectComment, QStringLiteral("Typed, not left"));
  QApplication::processEvents();
  // Still the empty comment of the sample: typing alone stores nothing.
  EXPECT_EQ(XqvProjects->GetProjectComment(), QString());
  page.SaveContent(false);
  EXPECT_EQ(XqvProjects->GetProjectComment(), QStringLiteral("Typed, not left"));
  // Nothing pending: a second commit writes nothing more.
  XqvProjects->SetProjectComment(QStringLiteral("Changed elsewhere"));
  page.SaveContent(false);
  EXPECT_EQ(XqvProjects->GetProjectComment(), QStringLiteral("Changed elsewhere"));
}

// Changes every setting to something other than its default and reads all of them from the file
// after the page is gone. The kind is switched several times on the way, because it decides which
// row is visible and can be edited.
TEST_F(ProjectOptionsPage, EveryControlEditedThenSavedReadsBackWithSqlite) {
  // The tag and the snippet are created before the page is shown, so its lists hold them from the
  // first load.
  XqvTags->CreateTag(QStringLiteral("Beta"));
  const QString snippetId = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(snippetId, xlkSnippet);
  XqvLibraryItems->SetItemCaption(snippetId, QStringLiteral("Warning box"));
  TfrmProjectOptions& page = ShowPage();
  Host->activateWindow();
  QApplication::setActiveWindow(Host.get());
  TypeAndEnter(page.edProjectTitle, QStringLiteral("Renamed Sample"));
  TypeAndEnter(page.edProjectAuthor, QStringLiteral("Grace"));
  TypeAndEnter(page.edProjectVersion, QStringLiteral("2.5"));
  TypeAndEnter(page.edProjectCopyright, QStringLiteral("(c) Grace"));
  TypeAndEnter(page.edProjectSummary, QStringLiteral("A summary"));
  TypeInMemo(page.edProjectComment, QStringLiteral("A comment"));
  TypeInMemo(page.edProjectAiAgentInstructions, QStringLiteral("Be brief."));
  page.edProjectTitle->setFocus();  // leaving the memo commits it
  QApplication::processEvents();
  page.cbProjectLanguage->setCurrentIndex(page.cbProjectLanguage->findData(1036));
  page.cbProjectLanguageCharset->setCurrentIndex(page.cbProjectLanguageCharset->findText(QStringLiteral("Greek")));
  // Both boxes start checked, so one click turns each off and 0 is expected in the file.
  page.cbProjectHelpIdSynchronize->click();
  page.cbProjectCompressIncludedPictures->click();
  page.ClickIcon(5);
  // Kind 2 brings up the file or URL row, which must be visible before it can take the focus and
  // the typed address.
  page.cmbTopicKind->setCurrentIndex(2);
  TypeAndEnter(page.edTopicFileOrUrl, QStringLiteral("https://example.org/"));
  page.cmbTopicHeader->setCurrentIndex(2);
  TypeAndEnter(page.edTopicHeaderText, QStringLiteral("Head"));
  page.cmbTopicFooter->setCurrentIndex(2);
  TypeAndEnter(page.edTopicFooterText, QStringLiteral("Foot"));
  page.cmbTopicVisibility->setCurrentIndex(1);
  // Position 1 has to exist, and its item data is remembered because the stored value is that
  // data, not the position or the caption.
  ASSERT_GT(page.cmbTopicStatus->count(), 1);
  page.cmbTopicStatus->setCurrentIndex(1);
  const QString status = page.cmbTopicStatus->currentData().toString();
  page.ClickBuildEntry(BuildRow(QStringLiteral("Beta")));
  // Back to a normal topic, since the content row is hidden for kind 2. The snippet's ID is read
  // from the list now, while the page still exists.
  page.cmbTopicKind->setCurrentIndex(0);
  ASSERT_GT(page.cmbTopicContent->count(), 1) << "the sample has snippets";
  page.cmbTopicContent->setCurrentIndex(1);
  const QString snippet = page.cmbTopicContent->currentData().toString();
  // The last choice is the one stored, so kind 2 is expected together with the snippet picked
  // under kind 0: changing the kind does not clear the other kind's value.
  page.cmbTopicKind->setCurrentIndex(2);

  // The page is destroyed before the save, so it cannot commit anything at that moment. Every edit
  // must already have been stored when it was made.
  Page = nullptr;
  Host.reset();
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // The columns come back joined with bars in the order selected. 1036 is the item data chosen for
  // the language, and 161 is what the "Greek" entry stores.
  EXPECT_EQ(Sqlite(Project, QStringLiteral("SELECT author, version, copyright, summary, comment, language, charset "
                                           "FROM projects")),
            QStringLiteral("Grace|2.5|(c) Grace|A summary|A comment|1036|161"));
  // The title is not a column of this query's companion above: it is kept as the caption of the
  // topic with this ID.
  EXPECT_EQ(Sqlite(Project, QStringLiteral("SELECT caption FROM topics WHERE idtopics = "
                                           "'923BBCA384CB4BD1B935C8C7AA8AB7CC'")),
            QStringLiteral("Renamed Sample"));
  // Selects by prefix, not by a list of names, so an unexpected extra new topic key fails the
  // comparison too. The expected rows are in key order.
  EXPECT_EQ(Sqlite(Project, QStringLiteral("SELECT key || '=' || value FROM projectsmeta WHERE key LIKE 'TDP_%' "
                                           "OR key IN ('SynchronizeHelpId', 'CompressIncludedPics', "
                                           "'AiInstructions') ORDER BY key")),
            QStringList({QStringLiteral("AiInstructions=Be brief."), QStringLiteral("CompressIncludedPics=0"),
                         QStringLiteral("SynchronizeHelpId=0"), QStringLiteral("TDP_Content=") + snippet,
                         QStringLiteral("TDP_FileOrUrl=https://example.org/"), QStringLiteral("TDP_Footer=2"),
                         QStringLiteral("TDP_FooterText=Foot"), QStringLiteral("TDP_Header=2"),
                         QStringLiteral("TDP_HeaderText=Head"), QStringLiteral("TDP_Icon=5"),
                         QStringLiteral("TDP_IncludedInBuilds=Beta"), QStringLiteral("TDP_Kind=2"),
                         QStringLiteral("TDP_Status=") + status, QStringLiteral("TDP_Visibility=1")})
                .join(QLatin1Char('\n')));
}

TEST_F(ProjectOptionsPage, TitleFollowsChangesMadeElsewhere) {
  TfrmProjectOptions& page = ShowPage();
  XqvProjects->SetProjectTitle(QStringLiteral("From the tree"));
  // The setter alone is not what updates the field here; the message tells the page. Processing
  // events lets a queued message arrive before the check.
  BroadcastMessage(WM_XQV_PROJECT_TITLE_CHANGED, 0, 0);
  QApplication::processEvents();
  EXPECT_EQ(page.edProjectTitle->text(), QStringLiteral("From the tree"));
}

TEST_F(ProjectOptionsPage, SynchronizeNowRewritesOnlyTheHelpIdsThatDiffer) {
  TfrmProjectOptions& page = ShowPage();
  const QString sql = QStringLiteral("SELECT idtopics || '|' || caption || '|' || helpid FROM topics ORDER BY idtopics");
  // No: nothing happens.
  Dialogs->Then({int(mrNo)});
  page.lblHelpIdSynchronizeNow->click();
  EXPECT_NE(Dialogs->Last().Text.indexOf(QStringLiteral("Proceed with help IDs synchronization ?")), -1);
  // The snapshot is taken after the refusal and from the closed file. Had "No" synchronized
  // anything, these rows would already match and the rewritten count at the end would be 0.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QStringList before = Sqlite(Project, sql).split(QLatin1Char('\n'));
  ASSERT_FALSE(XqvProjects->OpenProject(Project, false).isEmpty());
  // The page stayed open while the project was closed and opened again, so it is reloaded before
  // it is used.
  Page->UpdateContent();
  Dialogs->Then({int(mrYes)});
  Page->lblHelpIdSynchronizeNow->click();
  EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QStringList after = Sqlite(Project, sql).split(QLatin1Char('\n'));
  ASSERT_EQ(before.size(), after.size());
  int rewritten = 0, kept = 0;
  // Both queries are ordered by topic ID, so equal positions hold the same topic; the ID
  // comparison confirms it.
  for (int i = 0; i < before.size(); ++i) {
    const QStringList b = before[i].split(QLatin1Char('|')), a = after[i].split(QLatin1Char('|'));
    // A row must split into exactly ID, caption and help ID. A bar inside a caption would shift
    // the fields, and this stops the test before they are misread.
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[2], XqvFilterHelpId(a[1])) << a[1].toStdString();
    // Sorts the topics by their state before the run: a help ID that already equals its filtered
    // caption must come through unchanged, and the others count as rewritten.
    if (b[2] == XqvFilterHelpId(b[1])) {
      EXPECT_EQ(a[2], b[2]);
      ++kept;
    } else {
      ++rewritten;
    }
  }
  // Both groups must occur in the sample, otherwise one half of the rule would pass without having
  // been tested.
  EXPECT_GT(rewritten, 0);
  EXPECT_GT(kept, 0);
}

TEST_F(ProjectOptionsPage, CustomizeStoresTheFormatsAndInvalidatesTheDateVariablesOnlyOnOk) {
  TfrmProjectOptions& page = ShowPage();
  QList<QStringList> invalidated;
  // The handler writes into a local list, so it is removed further down before the list goes out
  // of scope.
  const auto id = Events->OnLibraryItemCacheInvalidationNeeded().Add(
      [&](const QStringList& anIds) { invalidated << anIds; });
  const TXqvProjectDateTimeFormat before = XqvProjectsMetaEx->GetProjectDateTimeFormat();
  // Must be called before the click. The click opens a modal dialog and returns only once it
  // closes, so the zero timer fires inside the dialog's own event loop and operates it from there.
  auto edit = [](bool doOk) {
    QTimer::singleShot(0, [doOk] {
      auto* dialog = dynamic_cast<TwinDateTimeFormat*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dialog);
      dialog->edDateLong->setText(QStringLiteral("dddd d mmmm yyyy"));
      (doOk ? dialog->btnOK : dialog->btnCancel)->click();
    });
  };
  // Cancel asks whether to keep the change; No keeps nothing.
  Dialogs->Then({int(mrNo)});
  edit(false);
  page.lblDateTimeFormatCustomize->click();
  EXPECT_TRUE(invalidated.isEmpty());
  EXPECT_EQ(XqvProjectsMetaEx->GetProjectDateTimeFormat().DateLong, before.DateLong);
  edit(true);
  page.lblDateTimeFormatCustomize->click();
  // One entry in total: the confirmed dialog announced the change once, and the cancelled one not
  // at all.
  ASSERT_EQ(invalidated.size(), 1);
  EXPECT_EQ(invalidated[0], XqvDateTimeVariableIds());
  EXPECT_EQ(invalidated[0].size(), 11);
  EXPECT_EQ(invalidated[0].first(), QStringLiteral("6B1CCA8480784B0DA83E2D173605ACEC"));
  Events->OnLibraryItemCacheInvalidationNeeded().Remove(id);
  // Closes the project, which is why the next query can go straight to the file.
  EXPECT_EQ(SaveAndQuery(QStringLiteral("SELECT value FROM projectsmeta WHERE key = 'DateLong'")),
            QStringLiteral("dddd d mmmm yyyy"));
  // Only the long date was edited, yet all eleven keys are present: OK stores the complete set of
  // formats.
  EXPECT_EQ(Sqlite(Project, QStringLiteral("SELECT count(*) FROM projectsmeta WHERE key IN ('CurrentDateTime', "
                                           "'Date', 'DateLong', 'Day', 'DayLong', 'Month', 'MonthLong', 'Time', "
                                           "'TimeLong', 'Year', 'YearLong')")),
            QStringLiteral("11"));
}

// The long date pattern chosen in the dialog is the one the built site shows
// for the "Date - long" variable.
TEST_F(ProjectOptionsPage, StoredDatePatternReachesTheBuiltSite) {
  TfrmProjectOptions& page = ShowPage();
  // Scheduled before the click for the same reason as above: it has to run while the modal dialog
  // is open.
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<TwinDateTimeFormat*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    dialog->edDateLong->setText(QStringLiteral("yyyy/mm/dd dddd"));
    dialog->btnOK->click();
  });
  page.lblDateTimeFormatCustomize->click();
  // The page and the project are closed before other processes open the same file. These see only
  // what was saved, so the pattern cannot reach the site from this process's memory.
  Page = nullptr;
  Host.reset();
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();

  // A topic holding the variable, as an author inserts it.
  const QString script = FDir.file(QStringLiteral("insert.pas"));
  // The script puts the variable into a temporary editor, makes that the content of the "about"
  // topic and saves the project. The build that follows reads it from there.
  writeFile(script,
            "var e := XqvEditor.CreateTemporaryEditor;\n"
            "XqvEditor.InsertContentFromHTML(e, '<p>Today is </p>');\n"
            "XqvEditor.InsertLibraryItem(e, '8A6A46D3C9D34B558D829A3EBDF9440D', False);\n"
            "XqvEditor.SetAsTopicContent(e, XqvTopicsEx.FindTopicWithHelpId('about'));\n"
            "XqvEditor.DestroyTemporaryEditor(e);\n"
            "XqvProjects.SaveProject;\n");
  const QString xqv = binDir() + QStringLiteral("/xqv10");
  const ProcessResult s = runProcess(xqv, {Project, QStringLiteral("-silent"), QStringLiteral("script"),
                                           QStringLiteral("-file=") + script});
  ASSERT_EQ(s.exitCode, 0) << s.out.constData();
  const QString site = FDir.file(QStringLiteral("site"));
  const ProcessResult r =
      runProcess(xqv, {Project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=Web"),
                       QStringLiteral("-output=Web:") + site + QStringLiteral("/index.html")});
  ASSERT_EQ(r.exitCode, 0) << r.out.constData();
  const QString about = QString::fromUtf8(readFile(site + QStringLiteral("/about.html")));
  const QDate today = QDate::currentDate();
  // The dialog's pattern writes the month as lowercase mm, but Qt reads that as minutes, so the
  // expected text uses MM. The day name comes from a fixed US English locale and does not depend
  // on the system running the test.
  const QString expected = today.toString(QStringLiteral("yyyy/MM/dd ")) +
                           QLocale(QLocale::English, QLocale::UnitedStates).dayName(today.dayOfWeek());
  EXPECT_TRUE(about.contains(expected)) << expected.toStdString() << "\n" << about.toStdString();
}

TEST_F(ProjectOptionsPage, ContainerSingletonReloadPushesHistoryAndDictionaryQuestion) {
  auto a = xqv::di::GlobalContainer().Resolve<IXqvCliFramePageProjectOptions>();
  auto b = xqv::di::GlobalContainer().Resolve<IXqvCliFramePageProjectOptions>();
  ASSERT_TRUE(dynamic_cast<TfrmProjectOptions*>(a.get()));
  // Two lookups must give the same object. The page shown below is a separate one, created by
  // ShowPage.
  EXPECT_EQ(a.get(), b.get());

  TfrmProjectOptions& page = ShowPage();
  TXqvNavigationHistory history;
  // The hook is shared by the whole process and is pointed at a local history here. It is put back
  // right after the reload, so nothing calls the lambda once that history is gone.
  auto previous = XqvUINavigationHistoryHook();
  XqvUINavigationHistoryHook() = [&history] { return &history; };
  XqvUI->SetCurrentTopic(QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC"));
  const QString url = XqvUI->GetCurrentTopicAsUrl();
  // The reload is what pushes the current topic's address; nothing else has written to the new
  // history.
  page.ReloadContent(false);
  XqvUINavigationHistoryHook() = previous;
  EXPECT_FALSE(url.isEmpty());
  EXPECT_EQ(history.Current(), url);

  // A language without an installed dictionary: the link offers the
  // download; No opens nothing.
  const int zulu = page.cbProjectLanguage->findData(1077);
  // findData gives -1 for a missing entry, and selecting -1 would clear the list instead of
  // choosing the language.
  ASSERT_GE(zulu, 0);
  page.cbProjectLanguage->setCurrentIndex(zulu);
  EXPECT_EQ(XqvProjects->GetProjectLanguage(), 1077);
  // isHidden looks only at the label's own state. isVisible would also depend on whether its tab
  // is in front.
  EXPECT_FALSE(page.lblUpdateDictionary->isHidden());
  Dialogs->Then({int(mrNo)});
  page.lblUpdateDictionary->click();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("The corresponding dictionary is not installed on this system. Would "
                                                 "you like to download it now ?"));
}
