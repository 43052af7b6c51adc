// The GUI road of the user notification service: the service's logic over a
// scripted dialog provider (what was asked, folders per tag, the shared
// dialog put back, default extensions, print ranges, validation), and the
// program's own dialogs answered as a user would.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "UiTestFixture.h"
#include "XqvModalAnswers.h"
#include "XqvScriptedDialogs.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Cli.Ui.Dialogs.h"

using namespace xqvtest;

namespace {

// The service in GUI mode over the scripted provider, with the shared
// dialog components answered on the bus.
class NotificationTest : public TUiFixture {
 protected:
  // The order matters: the base sets up Settings, the registrations must be complete before
  // anything is resolved, and the provider and the subscription need the resolved services.
  void SetUp() override {
    TUiFixture::SetUp();
    RegisterOptionsGlobal(C);
    RegisterServiceConsole(C);
    RegisterServiceLogging(C);
    RegisterServiceEvents(C);
    // The same object that the tests read, so whatever the service remembers can be checked
    // directly.
    C.RegisterInstance<IXqvServiceSettings>(Settings);
    RegisterServiceUtils(C);
    RegisterServiceStrings(C);
    RegisterServiceUserNotification(C);
    Events = C.Resolve<IXqvCliServiceEvents>();
    Service = C.Resolve<IXqvCliServiceUserNotification>();
    Dialogs = std::make_shared<TScriptedDialogs>();
    Service->SetDialogProvider(Dialogs);
    // The service raises OnUIControlNeeded when it wants one of the program's shared dialogs, and
    // this handler hands over the fixture's own. Other kinds are left unanswered, which the
    // service sees as no dialog being there.
    Answering = std::make_unique<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>>(
        Events->OnUIControlNeeded(), [this](TUIControlType aKind, TXqvUiObject& aAnswer) {
          if (aKind == uiDialogOpen) aAnswer.ObjectInstance = &Open;
          if (aKind == uiDialogSave) aAnswer.ObjectInstance = &Save;
          if (aKind == uiDialogPrint) aAnswer.ObjectInstance = &Print;
        });
  }
  void TearDown() override {
    // The handler captures this fixture, so it goes first; the base, which owns the settings, is
    // torn down last.
    Answering.reset();
    Service->SetDialogProvider(nullptr);
    Dialogs.reset();
    TUiFixture::TearDown();
  }
  // An empty result means that nothing was remembered under the key.
  QString Remembered(const QString& aKey) {
    return Settings->GetSettingValueAsString(QStringLiteral("RecentPaths"), aKey, QString());
  }

  xqv::di::Container C;
  std::shared_ptr<IXqvCliServiceEvents> Events;
  std::shared_ptr<IXqvCliServiceUserNotification> Service;
  std::shared_ptr<TScriptedDialogs> Dialogs;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>> Answering;
  TXqvFileDialog Open{TXqvFileDialog::dkOpen};
  TXqvFileDialog Save{TXqvFileDialog::dkSave};
  // Has to stand before Print, whose initializer takes its address; members are destroyed in
  // reverse, so the printer also outlives the dialog.
  QPrinter Printer;
  QPrintDialog Print{&Printer};
  TempDir Folders;
};

}  // namespace

TEST_F(NotificationTest, AHelpButtonOnlyForAContextOfZeroOrMoreAndThePressedButtonsResult) {
  // Queues one answer per dialog; they are used up in the order given.
  Dialogs->Then({mrYes}).Then({mrNo});
  EXPECT_EQ(Service->NotifyUser(QStringLiteral("Save?"), mtConfirmation, {mbYes, mbNo}, -1), int(mrYes));
  EXPECT_FALSE(Dialogs->Last().Buttons.Contains(mbHelp));
  // 0 is a valid help context. Only a negative one means no help, and here the service adds the
  // Help button although the caller did not ask for it.
  EXPECT_EQ(Service->NotifyUser(QStringLiteral("Save?"), mtConfirmation, {mbYes, mbNo}, 0), int(mrNo));
  EXPECT_TRUE(Dialogs->Last().Buttons.Contains(mbHelp));
  EXPECT_EQ(Dialogs->Last().HelpCtx, 0);
  EXPECT_EQ(Dialogs->Last().DlgType, mtConfirmation);
  const auto& past = Service->GetPastNotifications();
  ASSERT_EQ(past.size(), 2u);
  EXPECT_EQ(past.back().Result, int(mrNo));
  // The history keeps the buttons as they were shown, including the added Help.
  EXPECT_TRUE(past.back().Buttons.Contains(mbHelp));
}

TEST_F(NotificationTest, FoldersAreRememberedPerTagForOpenSaveAndFolderChoices) {
  const QString pictures = Folders.file(QStringLiteral("Pictures"));
  const QString documents = Folders.file(QStringLiteral("Documents"));
  QDir().mkpath(pictures);
  QDir().mkpath(documents);
  // The folder that a tag without a memory of its own falls back to. Remembered folders end in a
  // slash.
  Settings->SetSettingValue(QStringLiteral("RecentPaths"), QStringLiteral("LastOpenSaveDialog"), documents + "/");
  struct TStep {
    const char* Name;
    QString Kind;
    QString Tag;
    QString StartsIn;
    QString Chosen;  // a file, or the folder for a folder choice
  };
  // The steps build on each other and cannot be reordered. Step 1 finds nothing for Pics and
  // starts in documents; its choice then sets both the Pics folder and the last folder to
  // pictures. So Docs in step 3 starts in pictures and moves the last folder to documents, yet
  // Pics in step 4 still starts in pictures. Step 4 sets the last folder to pictures again, where
  // Out begins in step 5; choosing documents there makes it the start of step 6.
  const TStep steps[] = {
      {"a tag without folder starts in the last dialog's folder", "open", "Pics", documents + "/",
       pictures + "/a.png"},
      {"the tag's folder next time", "open", "Pics", pictures + "/", pictures + "/b.png"},
      {"another tag starts in the last folder", "save", "Docs", pictures + "/", documents + "/c.docx"},
      {"the first tag keeps its own", "save", "Pics", pictures + "/", pictures + "/d.png"},
      {"a folder choice remembers the folder itself", "folder", "Out", pictures + "/", documents},
      {"and starts there with its tag", "folder", "Out", documents + "/", documents},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    if (s.Kind == QLatin1String("folder")) {
      TDialogAnswer a;
      a.Confirm = true;
      a.Folder = s.Chosen;
      Dialogs->Then(a);
      EXPECT_EQ(Service->SelectFolder(QStringLiteral("Choose"), QString(), s.Tag), s.Chosen);
      EXPECT_EQ(Dialogs->Last().Caption, QStringLiteral("Choose"));
      // The chosen folder itself is remembered, with a slash added; the value returned to the
      // caller has none.
      EXPECT_EQ(Remembered(QStringLiteral("RecentPath_") + s.Tag), s.Chosen + "/");
    } else {
      TDialogAnswer a;
      a.Confirm = true;
      a.Files = {s.Chosen};
      Dialogs->Then(a);
      const QString filter = QStringLiteral("All files|*.*");
      // The two calls order their arguments differently: SaveDialog takes the file name third and
      // the filter index only after the default extension.
      const QString chosen = s.Kind == QLatin1String("open")
                                 ? Service->OpenDialog(filter, QString(), 1, QString(), s.Tag)
                                 : Service->SaveDialog(filter, QString(), QStringLiteral("x"), QString(), 1, s.Tag);
      EXPECT_EQ(chosen, s.Chosen);
      EXPECT_EQ(Dialogs->Last().Kind, s.Kind);
      // For a file its directory is remembered, not the file.
      EXPECT_EQ(Remembered(QStringLiteral("RecentPath_") + s.Tag),
                QFileInfo(s.Chosen).absolutePath() + "/");
    }
    // Holds the request as the provider got it, so this is the folder the user would have seen.
    EXPECT_EQ(Dialogs->Last().InitialDir, s.StartsIn);
  }
  // The folder choices of the last two steps update the common folder too; the save before them
  // had set it to pictures.
  EXPECT_EQ(Remembered(QStringLiteral("LastOpenSaveDialog")), documents + "/");
  SCOPED_TRACE("a folder given by the caller wins; a cancelled dialog remembers nothing");
  // An empty answer counts as a cancelled dialog.
  Dialogs->Then({});
  EXPECT_TRUE(Service->OpenDialog(QStringLiteral("All|*"), pictures, 1, QString(), QStringLiteral("New")).isEmpty());
  // Passed on as the caller gave it, without a slash, and ahead of any remembered folder.
  EXPECT_EQ(Dialogs->Last().InitialDir, pictures);
  EXPECT_TRUE(Remembered(QStringLiteral("RecentPath_New")).isEmpty());
}

TEST_F(NotificationTest, TheSharedDialogGetsItsValuesBackAndMultipleChoiceOff) {
  // Values that belong to the dialog's owner. The service borrows the component, so it has to put
  // them back after the call.
  Open.SetInitialDir(QStringLiteral("/usr"));
  Open.SetFilter(QStringLiteral("Owner's|*.own"));
  Open.SetFilterIndex(1);
  Open.SetDefaultExt(QStringLiteral("own"));
  TDialogAnswer a;
  a.Confirm = true;
  a.Files = {QStringLiteral("/tmp/one.txt"), QStringLiteral("/tmp/two.txt")};
  Dialogs->Then(a);
  // The filters come as a list and are joined with bars into a single string.
  const QStringList chosen = Service->OpenDialog_MultiFiles(
      QStringList{QStringLiteral("Text files (*.txt)|*.txt"), QStringLiteral("All files|*.*")}, QStringLiteral("/tmp"),
      2, QString(), QString());
  EXPECT_EQ(chosen, a.Files);
  const TDialogRequest& asked = Dialogs->Last();
  EXPECT_TRUE(asked.MultiSelect);
  EXPECT_EQ(asked.Filter, QStringLiteral("Text files (*.txt)|*.txt|All files|*.*"));
  // Filter indexes count from 1, so 2 is the All files entry, whose pattern *.* gives the
  // extension * below.
  EXPECT_EQ(asked.FilterIndex, 2);
  EXPECT_EQ(asked.DefaultExt, QStringLiteral("*"));  // the first extension of the chosen filter
  EXPECT_EQ(Open.GetInitialDir(), QStringLiteral("/usr"));
  EXPECT_EQ(Open.GetFilter(), QStringLiteral("Owner's|*.own"));
  EXPECT_EQ(Open.GetFilterIndex(), 1);
  EXPECT_EQ(Open.GetDefaultExt(), QStringLiteral("own"));
  // Left on, the next plain open dialog would let the user pick several files.
  EXPECT_FALSE(Open.GetMultiSelect());
  // Checks the Qt side as well: the name filters must follow the restored string, not only the
  // stored property.
  EXPECT_EQ(Open.nameFilters(), QStringList{QStringLiteral("Owner's (*.own)")});
}

TEST_F(NotificationTest, ASaveDialogTakesItsDefaultExtensionFromTheChosenFilter) {
  struct TCase {
    const char* Name;
    QString DefaultExt;
    int FilterIndex;
    QString Expected;
  };
  // The extension is the first one of the chosen filter's patterns: index 2 selects *.htm;*.html
  // and gives htm. Index 9 is past the two filters and falls back to the first, txt. An extension
  // passed by the caller is taken without looking at the filter.
  const TCase cases[] = {
      {"the second filter", QString(), 2, QStringLiteral("htm")},
      {"the first filter", QString(), 1, QStringLiteral("txt")},
      {"an index beyond the list takes the first", QString(), 9, QStringLiteral("txt")},
      {"the caller's extension wins", QStringLiteral("md"), 2, QStringLiteral("md")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cancelled each time; the request is recorded all the same, and only that is checked.
    Dialogs->Then({});
    Service->SaveDialog(QStringLiteral("Text (*.txt)|*.txt|HTML (*.htm; *.html)|*.htm;*.html"), QString(),
                        QStringLiteral("page"), c.DefaultExt, c.FilterIndex, QString());
    EXPECT_EQ(Dialogs->Last().DefaultExt, c.Expected);
    EXPECT_EQ(Dialogs->Last().FileName, QStringLiteral("page"));
  }
}

TEST_F(NotificationTest, NoDialogComponentMeansNothingShownAndAnEmptyAnswer) {
  // Without the subscription nobody answers OnUIControlNeeded, so the service has no component to
  // work with.
  Answering.reset();
  EXPECT_TRUE(Service->OpenDialog(QStringLiteral("All|*"), QString(), 1, QString(), QString()).isEmpty());
  TXqvPrinterDialogOptions options;
  EXPECT_FALSE(Service->PrintDialog(options));
  // The provider was not reached at all, rather than asked and cancelled.
  EXPECT_TRUE(Dialogs->Requests().empty());
}

TEST_F(NotificationTest, ThePrintDialogMapsCopiesPagesAndRanges) {
  TXqvPrinterDialogOptions options;
  options.FCopies = 3;
  options.FCollate = true;
  // On the way in these are the bounds the user may choose within, on the way out the pages
  // chosen: 1 to 9 becomes 2 to 4 below.
  options.FMinPage = 1;
  options.FMaxPage = 9;
  options.FPrintRange = pprSelection;
  TDialogAnswer a;
  a.Confirm = true;
  // Plays the user: it changes the dialog before the confirmed answer is returned.
  a.Print = [](IXqvCliPrintDialog& aDialog) {
    aDialog.SetPrintRange(pprRange);
    aDialog.SetPageRange(2, 4);
    aDialog.SetCopies(2);
  };
  Dialogs->Then(a);
  EXPECT_TRUE(Service->PrintDialog(options));
  const TDialogRequest& asked = Dialogs->Last();
  // The request shows what was set before the user's changes, while the checks on options further
  // down show what came back.
  EXPECT_EQ(asked.Copies, 3);
  EXPECT_TRUE(asked.Collate);
  EXPECT_EQ(asked.PrintRange, pprSelection);
  EXPECT_EQ(asked.MinPage, 1);
  EXPECT_EQ(asked.MaxPage, 9);
  EXPECT_EQ(options.FPrintRange, pprRange);
  EXPECT_EQ(options.FMinPage, 2);
  EXPECT_EQ(options.FMaxPage, 4);
  EXPECT_EQ(options.FCopies, 2);
  SCOPED_TRACE("the current page leaves the dialog's range; a cancel changes nothing");
  // The dialog is shared and may still hold the range of the first run, so it is set to a known
  // value.
  Print.setPrintRange(QAbstractPrintDialog::AllPages);
  // The current page has no counterpart that the service sets, so the dialog keeps All, while the
  // caller's option stays as it was after the cancel.
  options.FPrintRange = pprCurrent;
  Dialogs->Then({});
  EXPECT_FALSE(Service->PrintDialog(options));
  EXPECT_EQ(Dialogs->Last().PrintRange, pprAll);
  EXPECT_EQ(options.FPrintRange, pprCurrent);
  EXPECT_EQ(options.FCopies, 2);
}

TEST_F(NotificationTest, SelectQueryAsksAgainUntilTheValidationTakesAValue) {
  TDialogAnswer a;
  a.Confirm = true;
  // Two entries in a row: the empty one is refused by the validation, then the second one is
  // taken.
  a.Values = {QString(), QStringLiteral("Chapter 2")};
  Dialogs->Then(a);
  QString value = QStringLiteral("Chapter");
  const auto notEmpty = [](const QString& aValue, QString& aError) {
    // Spaces alone count as empty. A refusal has to fill aError, which is what the user gets to
    // read.
    if (!aValue.trimmed().isEmpty()) return true;
    aError = QStringLiteral("A name is needed");
    return false;
  };
  EXPECT_TRUE(Service->SelectQuery(QStringLiteral("Rename"), QStringLiteral("Name:"), {}, value, true, notEmpty));
  // The caller's variable changes only with the accepted value.
  EXPECT_EQ(value, QStringLiteral("Chapter 2"));
  // The text the dialog started with, so the old name is offered for editing.
  EXPECT_EQ(Dialogs->Last().Value, QStringLiteral("Chapter"));
  EXPECT_EQ(Dialogs->Last().ValidationErrors, QStringList{QStringLiteral("A name is needed")});
  Dialogs->Then({});
  EXPECT_FALSE(Service->SelectQuery(QStringLiteral("Pick"), QStringLiteral("Kind:"),
                                    {QStringLiteral("a"), QStringLiteral("b")}, value, false, nullptr));
  // A cancel leaves the variable as it was. The validation is optional, as the nullptr above
  // shows.
  EXPECT_EQ(value, QStringLiteral("Chapter 2"));
  EXPECT_EQ(Dialogs->Last().Values, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_FALSE(Dialogs->Last().AllowCustomValues);
}

// --- The program's own dialogs ----------------------------------------------------

TEST(NotificationDialogs, ClassicFiltersBecomeQtNameFilters) {
  struct TCase {
    QString Filter;
    QStringList Expected;
  };
  // Only the part after the bar supplies the patterns. A bracketed list at the end of the label is
  // dropped, semicolons become spaces and *.* becomes *, so the label of the first case does not
  // show its pattern twice. An empty label is replaced by the pattern, brackets around a pattern
  // are removed because Qt puts its own there, and a text without a bar gives no filter.
  const TCase cases[] = {
      {QStringLiteral("Scrivane content file  (*.xqc)|*.xqc"), {QStringLiteral("Scrivane content file (*.xqc)")}},
      {QStringLiteral("All images|*.png;*.jpg|All Files  (*.*)|*.*"),
       {QStringLiteral("All images (*.png *.jpg)"), QStringLiteral("All Files (*)")}},
      {QStringLiteral("HTML (*.htm; *.html)|*.htm; *.html"), {QStringLiteral("HTML (*.htm *.html)")}},
      {QStringLiteral("|*.txt"), {QStringLiteral("*.txt (*.txt)")}},
      {QStringLiteral("Odd (x)|(*.a)"), {QStringLiteral("Odd (*.a)")}},
      {QStringLiteral("no patterns"), {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(XqvQtNameFilters(c.Filter), c.Expected) << qPrintable(c.Filter);
}

TEST(NotificationDialogs, TheMessageBoxAnswersWithThePressedButtonAndKeepsOpenForHelp) {
  TXqvCliUserNotificationDialogs dialogs;
  int helpAsked = -1;
  XqvSetProgramHelpHook([&](int aHelpCtx) { helpAsked = aHelpCtx; });
  {
    // The function runs once the modal box is up. MessageDialog blocks until then, so the clicks
    // have to come from inside its loop.
    TModalAnswers answers({[](QWidget* w) {
                             EXPECT_EQ(w->windowTitle(), QStringLiteral("Confirm"));
                             EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblMessage"))->text(),
                                       QStringLiteral("Delete it?"));
                             // Only the requested buttons are created.
                             EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("btnOK")), nullptr);
                             auto* help = w->findChild<QPushButton*>(QStringLiteral("btnHelp"));
                             ASSERT_NE(help, nullptr);
                             // Help must call the hook and leave the box open; the No click below
                             // is what closes it.
                             help->click();
                             EXPECT_TRUE(w->isVisible());
                             w->findChild<QPushButton*>(QStringLiteral("btnNo"))->click();
                           }});
    EXPECT_EQ(dialogs.MessageDialog(QStringLiteral("Delete it?"), mtConfirmation, {mbYes, mbNo, mbHelp}, 42),
              int(mrNo));
  }
  EXPECT_EQ(helpAsked, 42);
  // The hook refers to a local variable of this test and must not outlive it.
  XqvSetProgramHelpHook(nullptr);
  struct TCase {
    const char* Name;
    TMsgDlgButtons Buttons;
    int Escape;
  };
  // Escape looks for Cancel, then No, then OK, and takes the first one present. With none of them,
  // as for Abort, Retry and Ignore, it still answers mrCancel, so callers must expect a result
  // they offered no button for.
  const TCase cases[] = {
      {"Cancel answers Escape", {mbYes, mbNo, mbCancel}, mrCancel},
      {"else No", {mbYes, mbNo}, mrNo},
      {"else OK", {mbOK}, mrOk},
      {"else mrCancel", {mbAbort, mbRetry, mbIgnore}, mrCancel},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TModalAnswers answers({[](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }});
    EXPECT_EQ(dialogs.MessageDialog(QStringLiteral("?"), mtWarning, c.Buttons, -1), c.Escape);
  }
}

TEST(NotificationDialogs, TheInputBoxStaysOpenWhileTheValidationRefuses) {
  TXqvCliUserNotificationDialogs dialogs;
  int refused = 0;
  TModalAnswers answers({[&](QWidget* w) {
    // The test relies on Qt's own input dialog, whose text and label it reads and sets directly.
    auto* dialog = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rename"));
    EXPECT_EQ(dialog->textValue(), QStringLiteral("old"));
    dialog->setTextValue(QStringLiteral("bad"));
    // The accept is turned down by the validation: the dialog stays open and shows the error in
    // its label, so the user can correct the value without starting over.
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->labelText().contains(QStringLiteral("Not that one")));
    dialog->setTextValue(QStringLiteral("good"));
    // Now the validation agrees and the dialog closes.
    dialog->accept();
  }});
  QString value = QStringLiteral("old");
  EXPECT_TRUE(dialogs.InputQuery(QStringLiteral("Rename"), QStringLiteral("Name:"), {}, value, true,
                                 [&](const QString& aValue, QString& aError) {
                                   if (aValue != QLatin1String("bad")) return true;
                                   ++refused;
                                   aError = QStringLiteral("Not that one");
                                   return false;
                                 }));
  EXPECT_EQ(value, QStringLiteral("good"));
  // Exactly one refusal: the validation ran once for the bad value and not again when the dialog
  // closed.
  EXPECT_EQ(refused, 1);
}

TEST(NotificationDialogs, AListOfValuesIsEditableOnlyWhenCustomValuesAreAllowed) {
  TXqvCliUserNotificationDialogs dialogs;
  for (bool custom : {false, true}) {
    SCOPED_TRACE(custom ? "custom values" : "values of the list only");
    TModalAnswers answers({[custom](QWidget* w) {
      auto* combo = w->findChild<QComboBox*>();
      ASSERT_NE(combo, nullptr);
      // Where custom values are not allowed, the user can only pick from the list.
      EXPECT_EQ(combo->isEditable(), custom);
      // The value passed in is preselected in both modes.
      EXPECT_EQ(combo->currentText(), QStringLiteral("b"));
      // Index 2 is the third entry, c, which must come back through the caller's variable.
      combo->setCurrentIndex(2);
      qobject_cast<QDialog*>(w)->accept();
    }});
    QString value = QStringLiteral("b");
    EXPECT_TRUE(dialogs.InputQuery(QStringLiteral("Pick"), QStringLiteral("Kind:"),
                                   {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, value, custom,
                                   nullptr));
    EXPECT_EQ(value, QStringLiteral("c"));
  }
}

TEST(NotificationDialogs, TheFolderChoiceIsTheProgramsOwnDirectoryDialog) {
  TXqvCliUserNotificationDialogs dialogs;
  TempDir dir;
  const QString inner = dir.file(QStringLiteral("inner"));
  QDir().mkpath(inner);
  // One function per dialog, in order: the first call gets an accepted folder, the second a
  // cancel.
  TModalAnswers answers({[&](QWidget* w) {
                           auto* dialog = qobject_cast<QFileDialog*>(w);
                           ASSERT_NE(dialog, nullptr);
                           // A native dialog would be no Qt widget that the test could find and
                           // answer.
                           EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
                           EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
                           // Compared in canonical form, since the temporary folder may be reached
                           // through a symbolic link.
                           EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
                           dialog->selectFile(inner);
                           // accept() is protected in QFileDialog but public in QDialog; being
                           // virtual, the file dialog's own version still runs.
                           static_cast<QDialog*>(dialog)->accept();
                         },
                         [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
  EXPECT_EQ(QDir(dialogs.SelectFolder(QStringLiteral("Output folder"), dir.path())).canonicalPath(),
            QDir(inner).canonicalPath());
  // A cancel gives an empty string, not the folder the dialog started in.
  EXPECT_TRUE(dialogs.SelectFolder(QStringLiteral("Output folder"), dir.path()).isEmpty());
}
