// The template editor window offscreen: the list, the choice of the
// template shown first, the folder operations with their refusals, the
// working copy and the save prompt, the project values, all on template
// roots of the test's own, with the message and input boxes answered by
// script.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <functional>

#include "TemplateEditorFixture.h"
#include "Xqv.SysUtils.h"
#include "XqvModalAnswers.h"
#include "u_Cli_HtmlBasedTemplates.h"
#include "Xqv.Cli.Templates.Ui.ReportPages.h"
#include "w_Cli_TemplateDuplicate.h"
#include "w_Cli_TemplateEditor.h"

using namespace xqvtest;

namespace {

// EditTemplates is modal and does not return until the window closes, so a test hands its steps to
// Run as a body that executes while the window is shown. The fixture's Answer, Type and
// CancelInput queue the replies to the message and input boxes, so they must come before the
// action that raises the box. Messages and Dialogs then tell what was asked. A body has to end by
// closing the window itself.
class TemplateEditorTest : public TTemplateEditorFixture {
 protected:
  // Opens the window, runs aBody inside it (aBody closes it) and gives the
  // modal result.
  int Run(TwinEditTemplate& aWindow, const std::function<void()>& aBody, const QString& aName = {},
          const QString& aKind = {}) {
    // Has to exist before EditTemplates is called and to outlive it, since the call blocks until
    // the window is closed from inside this handler.
    TModalAnswers answers({[&](QWidget* aShown) {
      // A failed ASSERT returns from the lambda alone, so aBody is skipped if some other window
      // comes up first.
      ASSERT_EQ(aShown, &aWindow);
      aBody();
    }});
    // An empty name and kind leave the choice of the first template to the window: the one
    // remembered in the project, or else the first entry.
    return aWindow.EditTemplates(aName, aKind);
  }
  QStringList Shown(const TwinEditTemplate& aWindow) {
    QStringList texts;
    // Reads the texts in list order, so comparing the result with a list checks the sorting as
    // well as the content.
    for (int i = 0; i < aWindow.cmbTemplate->count(); ++i) texts << aWindow.cmbTemplate->itemText(i);
    return texts;
  }
  QString Meta(const char* aKey) {
    // The fallback "-" tells a key that was never written from one stored as an empty string; a
    // test below relies on that difference.
    return XqvProjectsMeta->GetItemMetaStringValue(XqvProjects->GetProjectId(), QLatin1String(aKey),
                                                   QStringLiteral("-"));
  }
  // A [config] value of a "template.info" as Python's configparser reads it.
  QString InfoValue(const QString& aFolder, const QString& aKey) {
    // A separate reader checks the file format itself rather than the program's own parser.
    // Interpolation is off so that a percent sign in a value is taken literally, and end='' prints
    // the value without a line break, so nothing has to be trimmed.
    const ProcessResult r =
        runProcess(QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import configparser,sys\np=configparser.ConfigParser(interpolation=None)\n"
                                   "p.read(sys.argv[1],encoding='utf-8')\nprint(p['config'][sys.argv[2]],end='')\n"),
                    aFolder + QStringLiteral("/template.info"), aKey});
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A missing section or key makes the script exit with an error, which is reported here with
    // Python's own message.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out);
  }
  void Select(TwinEditTemplate& aWindow, const QString& aText) {
    // findText gives -1 for an unknown text, and setCurrentIndex(-1) would silently clear the
    // selection; the ASSERT stops before that.
    const int index = aWindow.cmbTemplate->findText(aText);
    ASSERT_GE(index, 0) << qPrintable(aText);
    // Setting the index emits the same change signal as a user's choice, so the switch runs inside
    // this call, save prompt included. The answer to that prompt must already be queued.
    aWindow.cmbTemplate->setCurrentIndex(index);
  }
};

}  // namespace

// Nothing is remembered in the project yet, so the window has to fall back to its first entry. The
// second half switches to a user template and checks that this one is remembered.
TEST_F(TemplateEditorTest, TheListItsValuesAndTheFirstEntryOnAProjectThatNeverUsedTheWindow) {
  TwinEditTemplate window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Edit template"));
  EXPECT_EQ(window.size(), QSize(704, 561));
  const int result = Run(window, [&] {
    // The size is checked again once the window is shown, as layouts can still enlarge a window at
    // that point.
    EXPECT_EQ(window.size(), QSize(704, 561));
    EXPECT_EQ(window.btnNew->text(), QStringLiteral("New"));
    EXPECT_EQ(window.btnOpenLocation->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Compares the action pointers in order, so a missing, additional or moved menu entry fails.
    EXPECT_EQ(window.actnTemplateNew->menu()->actions(),
              QList<QAction*>({window.actnNewChmTemplate, window.actnNewHtmlTemplate, window.actnNewEPubTemplate,
                               window.actnNewMobiTemplate, window.actnNewPdfTemplate, window.actnNewWordTemplate,
                               window.actnNewQtHelpTemplate, window.actnNewMarkdownTemplate}));
    // Sorted by the text shown; code templates are not listed.
    EXPECT_EQ(Shown(window), QStringList({"Book Pdf (Standard)", "Classic Web (Standard)", "Markdown Pages (Standard)",
                                          "Mine", "Office Word (Standard)", "Web Site (Standard)"}));
    // The item data carries the kind, which the visible text lacks, so entries of the same name
    // but of different kinds can still be told apart.
    EXPECT_EQ(window.cmbTemplate->itemData(0).toString(), QStringLiteral("[pdf] Book Pdf (Standard)"));
    EXPECT_EQ(window.cmbTemplate->itemData(3).toString(), QStringLiteral("[html] Mine"));
    EXPECT_FALSE(window.cmbTemplate->itemIcon(0).isNull());
    // The first entry is current: a standard report template.
    EXPECT_EQ(window.cmbTemplate->currentIndex(), 0);
    // The name comes without the " (Standard)" that the list shows; that part is held in the
    // standard flag.
    EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("Book Pdf"));
    EXPECT_TRUE(window.CurrentTemplate().standard);
    EXPECT_EQ(window.pcTemplateKind->currentWidget(), window.tsReportTemplates);
    EXPECT_FALSE(window.ReportPages().tsPageSettings->isEnabled());
    // isVisible is true only while the parents are shown too, so this check makes sense only
    // inside the body.
    EXPECT_TRUE(window.lblWarning->isVisible());
    EXPECT_EQ(window.lblWarning->text(), QStringLiteral("Standard template can't be modified. Duplicate it first."));
    EXPECT_FALSE(window.btnSave->isEnabled());
    EXPECT_FALSE(window.btnRename->isEnabled());
    EXPECT_FALSE(window.btnDelete->isEnabled());
    EXPECT_TRUE(window.btnDuplicate->isEnabled());
    // A user template: the HTML page, the commands enabled.
    Select(window, QStringLiteral("Mine"));
    EXPECT_EQ(window.pcTemplateKind->currentWidget(), window.tsHtmlTemplates);
    EXPECT_FALSE(window.lblWarning->isVisible());
    // After the standard entry had these three disabled, the switch alone must enable them again.
    EXPECT_TRUE(window.btnSave->isEnabled() && window.btnRename->isEnabled() && window.btnDelete->isEnabled());
    window.btnClose->click();
  });
  // Close gives mrCancel even with nothing to discard; mrOk is the result after a save.
  EXPECT_EQ(result, int(mrCancel));
  EXPECT_TRUE(Messages().isEmpty());
  // The remembered template is the last one selected, "Mine", and not "Book Pdf", with which the
  // window opened. Name and kind are stored under separate keys.
  EXPECT_EQ(Meta("LastEditedTemplatedName"), QStringLiteral("Mine"));
  EXPECT_EQ(Meta("LastEditedTemplatedKind"), QStringLiteral("html"));
}

// Covers the two static conversions between a list value and a template, for which no window is
// opened.
TEST_F(TemplateEditorTest, ListValuesParseBackToNameAndKind) {
  const struct {
    const char* Value;
    const char* Name;
    const char* Kind;
  } cases[] = {
      {"[html] Mine", "Mine", "html"},
      {"[pdf] Book Pdf (Standard)", "Book Pdf", "pdf"},
      {"[PDF] Book Pdf (STANDARD)", "Book Pdf", "pdf"},
      {"[html] A (Standard) B (Standard)", "A (Standard) B", "html"},
      {"[markdown] two  blanks", "two  blanks", "markdown"},
  };
  // The kind comes back in lower case and the suffix is recognised in any letter case. Only the
  // last suffix goes: "[html] A (Standard) B (Standard)" gives "A (Standard) B". Blanks inside a
  // name stay as they are, so "two  blanks" keeps both.
  for (const auto& c : cases) {
    QString name, kind;
    TwinEditTemplate::ParseTemplateListValue(QLatin1String(c.Value), name, kind);
    EXPECT_EQ(name, QLatin1String(c.Name)) << c.Value;
    EXPECT_EQ(kind, QLatin1String(c.Kind)) << c.Value;
  }
  // The way back: kind in brackets, a blank, the name, and the suffix because standard is set.
  TXqvTemplateInfo t;
  t.kind = QStringLiteral("word");
  t.name = QStringLiteral("Office Word");
  t.standard = true;
  EXPECT_EQ(TwinEditTemplate::TemplateListValue(t), QStringLiteral("[word] Office Word (Standard)"));
}

// Opens three windows in turn: an unknown name, a known name with the kind in other letter case,
// and an exact match that shows the request does work.
TEST_F(TemplateEditorTest, ARequestedTemplateIsSelectedAndAMissingOneLeavesNothingSelected) {
  {
    TwinEditTemplate window;
    Run(
        window,
        [&] {
          // There is no fallback to the first entry when a template was asked for by name; index
          // -1 goes with an empty current template.
          EXPECT_EQ(window.cmbTemplate->currentIndex(), -1);
          EXPECT_TRUE(window.CurrentTemplate().name.isEmpty());
          window.btnClose->click();
        },
        QStringLiteral("Nowhere"), QStringLiteral("html"));
  }
  EXPECT_TRUE(Messages().isEmpty());
  // Empty and not "-": closing with nothing selected still writes the key, with an empty name.
  EXPECT_EQ(Meta("LastEditedTemplatedName"), QString());
  {
    // The kind must match exactly as well.
    TwinEditTemplate window;
    // Parsing a list value lowers the kind, but a request is compared as given, so "HTML" does not
    // find "html".
    Run(
        window,
        [&] {
          EXPECT_EQ(window.cmbTemplate->currentIndex(), -1);
          window.btnClose->click();
        },
        QStringLiteral("Mine"), QStringLiteral("HTML"));
  }
  TwinEditTemplate window;
  Run(
      window,
      [&] {
        EXPECT_EQ(window.cmbTemplate->currentText(), QStringLiteral("Mine"));
        window.btnClose->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
}

// Creates one template from a name that needs cleaning, then runs the refusals and checks after
// each that list and selection did not move.
TEST_F(TemplateEditorTest, NewTemplatesFromTheDefaultOfAKindAndTheirRefusals) {
  TwinEditTemplate window;
  Run(window, [&] {
    // The typed name is reduced before use: outer blanks, hyphen, exclamation mark and apostrophe
    // go, accented letters lose their accent and the inner blank stays. " Mon-Modèle! d'été "
    // becomes "MonModele dete".
    Type(QStringLiteral(" Mon-Modèle! d'été "));
    window.actnNewHtmlTemplate->trigger();
    // The cleaned name serves both as folder name and as the name value in the file, so the two
    // cannot differ.
    const QString folder = UserRoot + QStringLiteral("html/MonModele dete");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/index.pas.html")));
    EXPECT_EQ(InfoValue(folder, QStringLiteral("name")), QStringLiteral("MonModele dete"));
    EXPECT_EQ(InfoValue(folder, QStringLiteral("category")), QStringLiteral("Web"));
    EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("MonModele dete"));
    EXPECT_FALSE(window.CurrentTemplate().standard);
    EXPECT_EQ(window.cmbTemplate->currentText(), QStringLiteral("MonModele dete"));
    // Last() is still the name prompt here, because a successful creation shows no message after
    // it.
    const TDialogRequest& query = Dialogs->Last();
    EXPECT_EQ(query.Caption, QStringLiteral("New template name"));
    EXPECT_EQ(query.Prompt, QStringLiteral("New name"));
    EXPECT_EQ(query.Value, QString());

    // Every row brings a function that queues its input when its turn comes, not when the table is
    // built; queuing all of them at once would mix up the replies. The epub row queues no name.
    // "MINE" is refused beside the existing "Mine", so names are compared without regard to letter
    // case.
    const struct {
      const char* Name;
      std::function<void()> Answers;
      QString Kind;
      QString Message;
    } refusals[] = {
        {"no default template of the kind", [] {}, QStringLiteral("epub"),
         QStringLiteral("Can't create a new template: no default template found.")},
        {"a cancelled prompt", [&] { CancelInput(); }, QStringLiteral("html"),
         QStringLiteral("Invalid template name: Please use alpha-numeric and underscore characters only.")},
        {"punctuation only", [&] { Type(QStringLiteral("-!?")); }, QStringLiteral("html"),
         QStringLiteral("Invalid template name: Please use alpha-numeric and underscore characters only.")},
        {"a name taken in other letter case", [&] { Type(QStringLiteral("MINE")); }, QStringLiteral("html"),
         QStringLiteral("Invalid template name: A template with the same name already exists on this system.")},
    };
    for (const auto& r : refusals) {
      SCOPED_TRACE(r.Name);
      // Taken anew for each row, so a row that changed the list is reported under its own trace
      // name.
      const QStringList before = Shown(window);
      // Replies are used up in the order queued: first what the name prompt gets, then OK for the
      // error box.
      r.Answers();
      Answer(mrOk);
      window.NewTemplate(r.Kind);
      // Guards the next line, since last() must not be called on an empty list.
      ASSERT_FALSE(Messages().isEmpty());
      EXPECT_EQ(Messages().last(), r.Message);
      EXPECT_EQ(Dialogs->Last().DlgType, mtError);
      EXPECT_EQ(Shown(window), before);
      EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("MonModele dete"));
    }
    window.btnClose->click();
  });
  // The refused epub request must not even leave an empty kind folder behind.
  EXPECT_FALSE(QFileInfo::exists(UserRoot + QStringLiteral("epub")));
}

// Duplicates across kinds, where the values that depend on the output format must come from the
// target kind and not from the source.
TEST_F(TemplateEditorTest, APdfTemplateDuplicatedAsWordTakesTheCategoryAndExtensionOfTheDefaultWordTemplate) {
  TwinEditTemplate window;
  Run(window, [&] {
    // Run was given no name, so the test depends on the first entry being a PDF template; a change
    // to the fixture's names would show here.
    ASSERT_EQ(window.CurrentTemplate().kind, QStringLiteral("pdf"));
    // The duplicate dialog opens while the outer handler is still running, so it gets an answer
    // object of its own. It must be in place before the click, which blocks until the dialog is
    // closed.
    TModalAnswers dialog({[&](QWidget* aShown) {
      // The cast gives null if some other window came up, and the ASSERT then stops before the
      // dialog's fields are touched.
      auto* d = dynamic_cast<TwinTemplateDuplicate*>(aShown);
      ASSERT_TRUE(d);
      // The source's kind is preselected, so duplicating without a choice stays within the kind.
      EXPECT_TRUE(d->rbTemplateKindPdf->isVisible() && d->rbTemplateKindPdf->isChecked());
      d->edTemplateName->setText(QStringLiteral("Word Copy"));
      d->rbTemplateKindWord->setChecked(true);
      d->btnDuplicate->click();
    }});
    window.btnDuplicate->click();
    // The copy goes into the folder of the chosen kind, "word", although the source is a PDF
    // template.
    const QString folder = UserRoot + QStringLiteral("word/Word Copy");
    EXPECT_EQ(InfoValue(folder, QStringLiteral("name")), QStringLiteral("Word Copy"));
    EXPECT_EQ(InfoValue(folder, QStringLiteral("category")), QStringLiteral("Office"));
    EXPECT_EQ(InfoValue(folder, QStringLiteral("extension")), QStringLiteral(".docx"));
    EXPECT_EQ(window.CurrentTemplate().kind, QStringLiteral("word"));
    EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("Word Copy"));
    window.btnClose->click();
  });
  EXPECT_TRUE(Messages().isEmpty());
}

// Goes through a clash, an unchanged name and a cancelled prompt, all of which must leave the
// folder alone, before the one rename that succeeds.
TEST_F(TemplateEditorTest, RenamesAndTheirRefusals) {
  TwinEditTemplate window;
  Run(
      window,
      [&] {
        Type(QStringLiteral("MINE"));  // another letter case only
        // Answers the error box. "MINE" clashes with "Mine" although that is the very template
        // being renamed, so a change of letter case alone is refused.
        Answer(mrOk);
        window.btnRename->click();
        // value(0) gives an empty string when there is no message, so the check fails plainly
        // instead of indexing out of range.
        EXPECT_EQ(Messages().value(0),
                  QStringLiteral("An error occurred while renaming the template: A template with the same name already "
                                 "exists on this system."));
        EXPECT_EQ(Dialogs->Requests()[0].Value, QStringLiteral("Mine"));  // the current name is offered
        Type(QStringLiteral("Mine"));                                     // the same name: nothing happens
        window.btnRename->click();
        // Cancelling a rename is silent, whereas a cancelled name for a new template is reported
        // as an invalid name.
        CancelInput();
        window.btnRename->click();
        // Still the one message from the clash: input prompts count in Requests() but not in
        // Messages().
        EXPECT_EQ(Messages().size(), 1);
        EXPECT_TRUE(QFileInfo::exists(UserRoot + QStringLiteral("html/Mine/template.info")));

        // Cleaned like a new name: the hyphen goes, blank and digit stay, giving "Renamed 2".
        Type(QStringLiteral("Re-named 2"));
        window.btnRename->click();
        // The folder is moved and not copied, so nothing may remain under the old name.
        EXPECT_FALSE(QFileInfo::exists(UserRoot + QStringLiteral("html/Mine")));
        EXPECT_EQ(InfoValue(UserRoot + QStringLiteral("html/Renamed 2"), QStringLiteral("name")),
                  QStringLiteral("Renamed 2"));
        EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("Renamed 2"));
        EXPECT_EQ(window.cmbTemplate->currentText(), QStringLiteral("Renamed 2"));
        EXPECT_EQ(Messages().size(), 1);
        window.btnClose->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
  // The project must remember the new name; the old one would no longer be found at the next
  // opening.
  EXPECT_EQ(Meta("LastEditedTemplatedName"), QStringLiteral("Renamed 2"));
}

// Declines the deletion once, then confirms it, and checks where the selection goes when the
// deleted template was the current one.
TEST_F(TemplateEditorTest, DeletingTheLastUserTemplateSelectsTheFirstEntry) {
  TwinEditTemplate window;
  Run(
      window,
      [&] {
        Answer(mrNo);  // not confirmed
        window.btnDelete->click();
        EXPECT_TRUE(QFileInfo::exists(UserRoot + QStringLiteral("html/Mine")));
        // Two replies, for the confirmation and for the notice that follows; the declined attempt
        // above needed one.
        Answer(mrYes);
        Answer(mrOk);
        window.btnDelete->click();
        EXPECT_FALSE(QFileInfo::exists(UserRoot + QStringLiteral("html/Mine")));
        // The declined question, the accepted question and the notice. The ASSERT also protects
        // the access to index 1 below.
        ASSERT_EQ(Dialogs->Requests().size(), 3u);
        const TDialogRequest& confirm = Dialogs->Requests()[1];
        EXPECT_EQ(confirm.Text,
                  QStringLiteral("The selected template will be deleted from the file system. This action "
                                 "can't be undone. Delete the template ?"));
        EXPECT_EQ(confirm.DlgType, mtConfirmation);
        EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("The selected template has been deleted from the file system."));
        EXPECT_EQ(Dialogs->Last().DlgType, mtInformation);
        EXPECT_FALSE(Shown(window).contains(QStringLiteral("Mine")));
        // The selection falls back to the first entry instead of staying empty, and the current
        // template follows it.
        EXPECT_EQ(window.cmbTemplate->currentIndex(), 0);
        EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("Book Pdf"));
        window.btnClose->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
}

// The buttons are disabled for a standard template, so the test calls the window's methods
// directly to see that they refuse as well.
TEST_F(TemplateEditorTest, AStandardTemplateIsNeitherSavedRenamedNorDeletedAndNeverAsksToSave) {
  const QString info = SystemRoot + QStringLiteral("html/default/template.info");
  // Kept as raw bytes, so that even a rewrite with equal values but a different layout would be
  // noticed at the end.
  const QByteArray before = readFile(info);
  TwinEditTemplate window;
  const int result = Run(
      window,
      [&] {
        ASSERT_TRUE(window.CurrentTemplate().standard);
        EXPECT_FALSE(window.btnSave->isEnabled() || window.btnRename->isEnabled() || window.btnDelete->isEnabled());
        // Changes the working copy behind the pages' back and raises the flag by hand, a state in
        // which a user template would be written.
        window.TemplateProperties_HtmlBased().GlobalSettings().FileExtension = QStringLiteral(".changed");
        window.SetModified(true);
        // True means that the caller may go on, not that something was written; the file
        // comparison at the end shows that it was not.
        EXPECT_TRUE(window.SaveModifications());
        Answer(mrOk);
        // Deleting refuses straight away: one OK is queued and one message appears, without the
        // confirmation question.
        window.DeleteTemplate(window.CurrentTemplate());
        Type(QStringLiteral("Other"));
        Answer(mrOk);
        window.RenameTemplate(window.CurrentTemplate());
        // Comparing the whole list also shows that SaveModifications above raised no message.
        EXPECT_EQ(Messages(), QStringList({"An error occurred while deleting the template: Can't modify a Standard "
                                           "template. Please choose another template.",
                                           "An error occurred while renaming the template: Can't modify a Standard "
                                           "template. Please choose another template."}));
        // Raised again so that closing is tried with the flag set, whatever the calls before did
        // to it.
        window.SetModified(true);
        window.btnClose->click();  // no prompt
      },
      QStringLiteral("Web Site"), QStringLiteral("html"));
  EXPECT_EQ(result, int(mrCancel));
  EXPECT_EQ(readFile(info), before);
  EXPECT_TRUE(QFileInfo::exists(SystemRoot + QStringLiteral("html/default")));
  EXPECT_FALSE(QFileInfo::exists(UserRoot + QStringLiteral("html/Other")));
}

// Answers the prompt in turn with Cancel, Yes and No while switching templates, then saves with
// the button. The extension value in the file tells which edits reached the disk.
TEST_F(TemplateEditorTest, UnsavedChangesAndTheSavePrompt) {
  const QString prompt = QStringLiteral(
      "The template properties have been modified. Unsaved modifications will be "
      "lost. Save the modifications to disk ?");
  TwinEditTemplate window;
  const int result = Run(
      window,
      [&] {
        window.TemplateProperties_HtmlBased().GlobalSettings().FileExtension = QStringLiteral(".xhtml");
        // Writing to the properties directly bypasses the page controls, so the test has to set
        // the flag itself.
        window.SetModified(true);
        // Cancel: the list stays on the template being edited.
        Answer(mrCancel);
        Select(window, QStringLiteral("Web Site (Standard)"));
        EXPECT_EQ(Dialogs->Last().Text, prompt);
        EXPECT_EQ(Dialogs->Last().DlgType, mtWarning);
        // The combo box has already moved when its change signal arrives, so Cancel must set it
        // back. Otherwise the list would name one template while another is being edited.
        EXPECT_EQ(window.cmbTemplate->currentText(), QStringLiteral("Mine"));
        EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("Mine"));
        EXPECT_TRUE(window.GetModified());
        // Yes: written, then the switch.
        Answer(mrYes);
        // The same switch as before, now answered with Yes: the template being left is written
        // first and the new one loaded after it.
        Select(window, QStringLiteral("Web Site (Standard)"));
        EXPECT_EQ(InfoValue(UserRoot + QStringLiteral("html/Mine"), QStringLiteral("extension")),
                  QStringLiteral(".xhtml"));
        EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("Web Site"));
        // The flag belongs to the template now loaded, which has no edits yet.
        EXPECT_FALSE(window.GetModified());
        // No: dropped.
        Select(window, QStringLiteral("Mine"));
        window.TemplateProperties_HtmlBased().GlobalSettings().FileExtension = QStringLiteral(".dropped");
        window.SetModified(true);
        Answer(mrNo);
        Select(window, QStringLiteral("Classic Web (Standard)"));
        // The value saved earlier is still there, so ".dropped" never reached the file.
        EXPECT_EQ(InfoValue(UserRoot + QStringLiteral("html/Mine"), QStringLiteral("extension")),
                  QStringLiteral(".xhtml"));
        // Save closes after writing.
        Select(window, QStringLiteral("Mine"));
        window.TemplateProperties_HtmlBased().GlobalSettings().FileExtension = QStringLiteral(".saved");
        window.SetModified(true);
        // Save closes the window by itself, so this body has no click on Close.
        window.btnSave->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
  EXPECT_EQ(result, int(mrOk));
  EXPECT_EQ(InfoValue(UserRoot + QStringLiteral("html/Mine"), QStringLiteral("extension")), QStringLiteral(".saved"));
  // One prompt each for Cancel, Yes and No; the Save button asks nothing.
  EXPECT_EQ(Messages().size(), 3);
}

// Makes the folder read-only, lets both the button and the prompt on closing fail, then makes it
// writable and saves the same edits.
TEST_F(TemplateEditorTest, ASaveIntoAReadOnlyFolderShowsTheErrorAndKeepsTheWindowOpenWithItsChanges) {
  const QString folder = UserRoot + QStringLiteral("html/Mine");
  TwinEditTemplate window;
  const int result = Run(
      window,
      [&] {
        window.TemplateProperties_HtmlBased().GlobalSettings().FileExtension = QStringLiteral(".xhtml");
        window.SetModified(true);
        {
          // Root ignores permission bits, so the failing writes need an ordinary user; the scope
          // covers just the part where saving must fail.
          TUnprivileged nobody({Roots.path()});
          ASSERT_TRUE(
              QFile::setPermissions(folder + QStringLiteral("/template.info"), QFile::ReadOwner | QFile::ReadOther));
          // The folder is locked as well as the file, since in a writable folder a read-only file
          // can still be replaced by a new one. The execute bits stay, because without them the
          // file could not be reached at all.
          ASSERT_TRUE(
              QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
          Answer(mrOk);
          window.btnSave->click();
          Answer(mrYes);  // Close, asked to save: the save fails again
          Answer(mrOk);
          window.btnClose->click();
          // Write access is given back to both, or the last save at the end of the body would fail
          // too.
          QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
          QFile::setPermissions(folder + QStringLiteral("/template.info"), QFile::ReadOwner | QFile::WriteOwner);
        }
        // A save that fails on the way out must also stop the closing, or the edits would be lost
        // after the user answered Yes.
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.GetModified());
        // The error of the Save button, the prompt raised by Close, and the error of the save
        // started from that prompt.
        ASSERT_EQ(Messages().size(), 3);
        EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("An error occurred while saving the template: ")))
            << qPrintable(Messages()[0]);
        EXPECT_EQ(Dialogs->Requests()[0].DlgType, mtError);
        // Writable again: Save goes through.
        window.btnSave->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
  EXPECT_EQ(result, int(mrOk));
  // The edit made before the two failures is what gets written, so a failed save leaves the
  // working copy as it was.
  EXPECT_EQ(InfoValue(folder, QStringLiteral("extension")), QStringLiteral(".xhtml"));
}

// Opening the location closes the window, so it has to pass through the same prompt as Close.
TEST_F(TemplateEditorTest, OpenLocationAsksToSaveAndCloses) {
  TwinEditTemplate window;
  const int result = Run(
      window,
      [&] {
        // The flag alone brings up the prompt; no value has to differ.
        window.SetModified(true);
        Answer(mrNo);
        window.actnTemplateOpenLocation->trigger();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
  EXPECT_EQ(result, int(mrCancel));
  // The save prompt is the one message shown.
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(Meta("LastEditedTemplatedName"), QStringLiteral("Mine"));
}

// Uses three windows one after another, each in a state left by the one before, so the choice must
// travel through the project and not through a window object.
TEST_F(TemplateEditorTest, ReopeningSelectsTheTemplateCurrentAtTheLastCloseWhichTheSavedProjectKeeps) {
  {
    TwinEditTemplate window;
    Run(window, [&] {
      Select(window, QStringLiteral("Office Word (Standard)"));
      window.btnClose->click();
    });
  }
  {
    TwinEditTemplate window;
    Run(window, [&] {
      // A standard template is remembered as well, and by its bare name.
      EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("Office Word"));
      Select(window, QStringLiteral("Mine"));
      window.btnClose->click();
    });
  }
  TwinEditTemplate window;
  Run(window, [&] {
    EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("Mine"));
    window.btnClose->click();
  });
  // Saved first and closed before the query, so that another process reads a finished file.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // Without sqlite3 the test ends here, with the checks on reopening already made.
  if (!useTool(QStringLiteral("sqlite3"))) return;
  // Sorting by key fixes the row order, kind before name, and sqlite3 separates the columns with a
  // bar, which gives the exact text compared below.
  const ProcessResult r = runProcess(
      QStringLiteral("sqlite3"),
      {ProjectFile, QStringLiteral("select key, value from projectsmeta where key like 'LastEdited%' order by key;")});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("LastEditedTemplatedKind|html\nLastEditedTemplatedName|Mine\n"));
}
