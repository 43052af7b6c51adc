// The external-file edit window offscreen, against a desktop of the test's
// own: the desktop's default application (through xdg-open) and the
// window's own open-with chooser run a real external program (a python3
// script), and only "Finish Editing" copies its changes back.
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

#include "../UiTestFixture.h"
#include "QueryNotifications.h"
#include "ScratchDesktop.h"
#include "XqvModalAnswers.h"
#include "Xqv.Cli.Forms.WaitStatus.EditExternalFile.h"
#include "Xqv.Cli.Ui.DesktopApplications.h"

using namespace xqvtest;

namespace {

// Runs the external-file window from end to end: it copies a source file, a real python3 script
// changes the copy, and scripted answers decide whether the change comes back. EditFile and
// EditFileWith show modal windows, so a test sets up its answers before the call, in the order in
// which the windows will appear: the chooser, if there is one, and then the wait window. The
// script's record file tells the test when the other process is done. Messages to the user are
// read back through Told(). The tests of the application list and of the Exec line call the
// functions behind the window directly.
constexpr char kCss[] = "body { color: #333; }\n";

class EditExternalFileTest : public TUiFixture {
 protected:
  void SetUp() override {
    // Both services register themselves in the global container on the first call in the process,
    // and this has to happen before the window is created below.
    TQueryNotifications::Instance();
    TScratchDesktop::Files();
    TUiFixture::SetUp();
    Desktop = std::make_unique<TScratchDesktop>();
    Window = std::make_unique<TwinWaitEditExternalFile>();
  }
  void TearDown() override {
    // The window goes before the desktop, whose destructor puts the environment back and removes
    // mimeapps.list.
    Window.reset();
    Desktop.reset();
    TUiFixture::TearDown();
  }
  // sha256sum's digest of a file.
  static QByteArray Sha256(const QString& aPath) {
    // sha256sum prints 64 hex digits and then the file name. Cutting the name off leaves digests
    // that can be compared.
    const ProcessResult r = runProcess(QStringLiteral("sha256sum"), {aPath});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return r.out.left(64);
  }
  // Answers the wait window: once the external program ran (and the copy
  // holds its line), the gallery item aItem is clicked.
  TModalAnswers::TAnswer Finish(int aItem, QStringList* aArgs = nullptr, QString* aCopy = nullptr) {
    // The pointers lead to locals of the test, which must outlive the modal call that runs this
    // answer.
    return [this, aItem, aArgs, aCopy](QWidget* aWindow) {
      ASSERT_EQ(aWindow, Window.get());
      // The script writes its record after it has closed the copy, so from here on the copy can be
      // read without a race. The record is also deleted, so a second edit in the same test waits
      // for its own.
      const QStringList args = Desktop->WaitForRecord();
      if (aArgs) *aArgs = args;
      // The path is taken before the click because the copy is to be gone once the edit has ended.
      if (aCopy) *aCopy = Window->TempFilePath();
      EXPECT_TRUE(readFile(Window->TempFilePath()).contains(kEditedLine));
      Window->Items[aItem]->click();
    };
  }
  // Answers the chooser with the program named aName.
  static TModalAnswers::TAnswer Choose(const QString& aName, QStringList* aListed = nullptr) {
    return [aName, aListed](QWidget* aWindow) {
      auto* chooser = dynamic_cast<TwinOpenWith*>(aWindow);
      ASSERT_NE(chooser, nullptr);
      QStringList names;
      for (int i = 0; i < chooser->lbPrograms->count(); ++i) names << chooser->lbPrograms->item(i)->text();
      if (aListed) *aListed = names;
      const auto found = chooser->lbPrograms->findItems(aName, Qt::MatchExactly);
      // Two entries of the same name would leave open which one is run, so exactly one match is
      // required, and a failure lists what was offered.
      ASSERT_EQ(found.size(), 1) << qPrintable(names.join(QLatin1Char(',')));
      chooser->lbPrograms->setCurrentItem(found.first());
      chooser->accept();
    };
  }

  // Declared before Window and thus destroyed after it, the same order that TearDown follows.
  std::unique_ptr<TScratchDesktop> Desktop;
  std::unique_ptr<TwinWaitEditExternalFile> Window;
};

}  // namespace

TEST_F(EditExternalFileTest, TheLayout) {
  EXPECT_EQ(Window->objectName(), QStringLiteral("winWaitEditExternalFile"));
  EXPECT_EQ(Window->windowTitle(), QStringLiteral("Edit file..."));
  EXPECT_EQ(Window->size(), QSize(606, 141));
  EXPECT_EQ(Window->lblTitle->text(), QStringLiteral("Edit file using an external application"));
  EXPECT_EQ(Window->lblSubtitle->text(), QStringLiteral("A file is currently being edited by an external application."));
  EXPECT_FALSE(Window->imgHeader->pixmap().isNull());
  ASSERT_EQ(Window->Items.size(), 2);
  EXPECT_EQ(Window->Items[0]->text(), QStringLiteral("Finish Editing"));
  EXPECT_EQ(Window->Items[0]->Description(), QStringLiteral("Save change made to the file by the external application."));
  EXPECT_EQ(Window->Items[0]->ImageIndex(), 4);
  EXPECT_EQ(Window->Items[1]->text(), QStringLiteral("Cancel Editing"));
  EXPECT_EQ(Window->Items[1]->Description(),
            QStringLiteral("Discard any change made to the file by the external application."));
  EXPECT_EQ(Window->Items[1]->ImageIndex(), 27);
  EXPECT_TRUE(Window->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(Window->windowFlags() & Qt::WindowMaximizeButtonHint);

  // A container of its own keeps this registration out of the global one. Resolving twice must
  // give the same object, so the form is shared and not made anew for each caller.
  xqv::di::Container c;
  RegisterFormWaitEditExternalFile(c);
  const auto one = c.Resolve<IXqvCliFormWaitEditExternalFile>();
  EXPECT_EQ(one, c.Resolve<IXqvCliFormWaitEditExternalFile>());
  EXPECT_EQ(one->GetFormObject()->objectName(), QStringLiteral("winWaitEditExternalFile"));
}

TEST_F(EditExternalFileTest, FinishEditingCopiesTheChangesBackAndTheCopyGoes) {
  const QString source = Desktop->Source(QStringLiteral("style.css"), kCss);
  QString copy;
  TModalAnswers answers({Finish(0, nullptr, &copy)});
  EXPECT_EQ(Window->EditFile(source), int(mrOk));
  // The script ends its line with a newline, so the source now holds the original rule and the
  // appended line, each on its own line.
  EXPECT_EQ(readFile(source), QByteArray(kCss) + kEditedLine + "\n");
  // An empty path would mean that the answer never ran, and the check below would then pass
  // without proving anything.
  EXPECT_FALSE(copy.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(copy));
  EXPECT_TRUE(Told().empty());
}

TEST_F(EditExternalFileTest, CancelEditingLeavesTheSourceAsItWas) {
  const QString source = Desktop->Source(QStringLiteral("style.css"), kCss);
  const QByteArray before = Sha256(source);
  QString copy;
  TModalAnswers answers({Finish(1, nullptr, &copy)});
  EXPECT_EQ(Window->EditFile(source), int(mrCancel));
  // Finish has already seen the script's line in the copy, so an unchanged digest shows that the
  // edit was discarded and not that none took place.
  EXPECT_EQ(Sha256(source), before);
  EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(EditExternalFileTest, TwoEditsUseTwoNamesInTheRunsPrivateFolder) {
  const QString a = Desktop->Source(QStringLiteral("a.css"), kCss);
  const QString b = Desktop->Source(QStringLiteral("b.css"), kCss);
  QString copyA, copyB;
  {
    // Each edit has its answers in a scope of its own, so the first set is gone before the second
    // is made.
    TModalAnswers answers({Finish(1, nullptr, &copyA)});
    Window->EditFile(a);
  }
  {
    TModalAnswers answers({Finish(1, nullptr, &copyB)});
    Window->EditFile(b);
  }
  EXPECT_NE(copyA, copyB);
  const QString session = TScratchDesktop::Files()->TempPath_GetSession();
  // The name is 32 upper-case hex digits, and the source's extension is kept after them.
  const QRegularExpression name(QStringLiteral("^[0-9A-F]{32}\\.css$"));
  for (const QString& copy : {copyA, copyB}) {
    // absolutePath has no slash at its end while the session path has one, hence the added
    // character.
    EXPECT_EQ(QFileInfo(copy).absolutePath() + QLatin1Char('/'), session);
    EXPECT_TRUE(name.match(QFileInfo(copy).fileName()).hasMatch()) << qPrintable(copy);
  }
  // The mask keeps the bits of owner, group and others and drops Qt's separate bits for the
  // current user (0x0700). What is left must be 0x7000: full access for the owner and none for
  // group or others.
  EXPECT_EQ(QFileInfo(session).permissions() & QFileDevice::Permissions(0x7077),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(EditExternalFileTest, AMissingSourceIsToldWithoutAWindow) {
  // An empty list of answers, since no window is expected to open.
  TModalAnswers none({});
  for (bool with : {false, true}) {
    // Source creates x.css, but the path with .gone added was never written, so the folder exists
    // and the file does not.
    const QString missing = Desktop->Source(QStringLiteral("x.css"), "") + QStringLiteral(".gone");
    EXPECT_EQ(with ? Window->EditFileWith(missing) : Window->EditFile(missing), int(mrCancel));
  }
  const auto told = Told();
  ASSERT_EQ(told.size(), 2u);
  for (const auto& t : told) {
    EXPECT_EQ(t.Msg, QStringLiteral("Couldn't create temporary file for external editor."));
    EXPECT_EQ(t.DlgType, mtError);
    EXPECT_EQ(t.Buttons, TMsgDlgButtons({mbOK}));
    EXPECT_EQ(t.HelpCtx, -1);
  }
}

TEST_F(EditExternalFileTest, ACopyBackOntoAReadOnlySourceIsToldAndGivesCancel) {
  const QString source = Desktop->Source(QStringLiteral("locked.css"), kCss);
  // The source can still be read, so the external edit itself goes well and only the copy back
  // fails for an ordinary user.
  QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  const QByteArray before = Sha256(source);
  QString copy;
  TModalAnswers answers({Finish(0, nullptr, &copy)});
  // Finish Editing was clicked, yet the result is mrCancel: mrOk is kept for a source that was
  // really updated.
  EXPECT_EQ(Window->EditFile(source), int(mrCancel));
  EXPECT_EQ(Sha256(source), before);
  EXPECT_FALSE(QFileInfo::exists(copy));
  const auto told = Told();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].DlgType, mtError);
  EXPECT_TRUE(told[0].Msg.contains(source)) << qPrintable(told[0].Msg);
}

TEST_F(EditExternalFileTest, EditFileWithOffersTheDefaultFirstAndRunsTheChoice) {
  const QString source = Desktop->Source(QStringLiteral("style.css"), kCss);
  QStringList listed, args;
  TModalAnswers answers({Choose(QStringLiteral("Scratch Editor"), &listed), Finish(0, &args)});
  EXPECT_EQ(Window->EditFileWith(source), int(mrOk));
  // The two entries of the scratch desktop and the closing item make three. The machine's own
  // applications may add more in between.
  ASSERT_GE(listed.size(), 3);
  EXPECT_EQ(listed.first(), QStringLiteral("Scratch Editor"));
  EXPECT_TRUE(listed.contains(QStringLiteral("Quoted Editor")));
  EXPECT_EQ(listed.last(), QStringLiteral("Other program..."));
  EXPECT_EQ(readFile(source), QByteArray(kCss) + kEditedLine + "\n");
  // This pins the script's path and the count of two arguments. The copy's path is left open, and
  // value(1) gives an empty string if it is absent, so the lists then differ in length.
  EXPECT_EQ(args, QStringList({Desktop->Script(), args.value(1)}));
}

TEST_F(EditExternalFileTest, QuotedArgumentsOfAnExecLineStayWhole) {
  const QString source = Desktop->Source(QStringLiteral("style.css"), kCss);
  QStringList args;
  QString copy;
  TModalAnswers answers({Choose(QStringLiteral("Quoted Editor")), Finish(1, &args, &copy)});
  EXPECT_EQ(Window->EditFileWith(source), int(mrCancel));
  // Python's argument list starts with the script, not with python3. The folder and the tag hold
  // blanks, quotes, a dollar sign and a backslash, and each must still arrive as one argument.
  EXPECT_EQ(args, QStringList({Desktop->QuotedScriptFolder() + QStringLiteral("/edit.py"), TScratchDesktop::QuotedTag(), copy}));
  EXPECT_EQ(readFile(source), QByteArray(kCss));
}

TEST_F(EditExternalFileTest, AnyOtherProgramGetsTheCopyAsItsOneArgument) {
  const QString source = Desktop->Source(QStringLiteral("style.css"), kCss);
  auto notifications = TQueryNotifications::Instance();
  // The notification object lives as long as the process, so filters from earlier tests would
  // spoil the count at the end.
  notifications->OpenFilters.clear();
  // OpenDialog hands this path out once and leaves an empty one behind, which is how the second
  // edit below gets its cancelled dialog.
  notifications->Program = Desktop->Script();
  QStringList args;
  QString copy;
  // Three answers serve two edits: the first uses the chooser and the wait window, the second ends
  // after the chooser.
  TModalAnswers answers({Choose(QStringLiteral("Other program...")), Finish(0, &args, &copy),
                         Choose(QStringLiteral("Other program..."))});
  EXPECT_EQ(Window->EditFileWith(source), int(mrOk));
  EXPECT_EQ(args, QStringList({Desktop->Script(), copy}));
  EXPECT_EQ(readFile(source), QByteArray(kCss) + kEditedLine + "\n");
  // A cancelled choice of the program ends the edit.
  EXPECT_EQ(Window->EditFileWith(source), int(mrCancel));
  // Two filters show that the second edit did reach the dialog and was cancelled there.
  EXPECT_EQ(notifications->OpenFilters.size(), 2);
}

TEST_F(EditExternalFileTest, TheApplicationsOfAType) {
  // Written without a MimeType key, so only the cache file below can connect this entry with
  // text/css.
  Desktop->WriteEntry(QStringLiteral("xqvtest-cached.desktop"), QStringLiteral("Cached Editor"), QStringLiteral("true"),
                      QString());
  writeFile(Desktop->Data() + QStringLiteral("/applications/mimeinfo.cache"),
            "[MIME Cache]\ntext/css=xqvtest-cached.desktop;\n");
  Desktop->WriteEntry(QStringLiteral("sub/tool.desktop"), QStringLiteral("Sub Tool"), QStringLiteral("true"));
  // CSS counts as a kind of plain text in the shared MIME database, so this entry is offered too,
  // but after those for text/css itself.
  Desktop->WriteEntry(QStringLiteral("xqvtest-plain.desktop"), QStringLiteral("Plain Editor"), QStringLiteral("true"),
                      QStringLiteral("MimeType=text/plain;\n"));
  // This entry and the next two do name text/css, so it is the extra key of each that must keep it
  // off the list.
  Desktop->WriteEntry(QStringLiteral("xqvtest-hidden.desktop"), QStringLiteral("Hidden Editor"), QStringLiteral("true"),
                      QStringLiteral("MimeType=text/css;\nHidden=true\n"));
  Desktop->WriteEntry(QStringLiteral("xqvtest-tryexec.desktop"), QStringLiteral("Missing Editor"),
                      QStringLiteral("true"), QStringLiteral("MimeType=text/css;\nTryExec=/nonexistent/editor\n"));
  Desktop->WriteEntry(QStringLiteral("xqvtest-terminal.desktop"), QStringLiteral("Terminal Editor"),
                      QStringLiteral("true"), QStringLiteral("MimeType=text/css;\nTerminal=true\n"));
  Desktop->WriteEntry(QStringLiteral("xqvtest-removed.desktop"), QStringLiteral("Removed Editor"),
                      QStringLiteral("true"));
  const QString mimeApps = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list");
  // The new section is added to the old content, because the default and the added association
  // checked below come from there.
  writeFile(mimeApps, readFile(mimeApps) + "[Removed Associations]\ntext/css=xqvtest-removed.desktop;\n");
  QStringList names;
  for (const TXqvDesktopApplication& app : XqvDesktopApplicationsForFile(Desktop->Source(QStringLiteral("s.css"), kCss)))
    names << app.Name;
  ASSERT_GE(names.size(), 5) << qPrintable(names.join(QLatin1Char(',')));
  // The default, the added association, the cache, the entries (by id),
  // then the parent type's.
  EXPECT_EQ(names.mid(0, 4), QStringList({"Scratch Editor", "Quoted Editor", "Cached Editor", "Sub Tool"}));
  // indexOf gives -1 for an absent name, so this one check covers both that the entry is listed
  // and that it follows the first four.
  EXPECT_GT(names.indexOf(QStringLiteral("Plain Editor")), 3);
  for (const char* gone : {"Hidden Editor", "Missing Editor", "Terminal Editor", "Removed Editor"})
    EXPECT_FALSE(names.contains(QLatin1String(gone))) << gone;
}

TEST_F(EditExternalFileTest, AProgramThatCannotStartIsToldAndTheSourceStays) {
  const QString source = Desktop->Source(QStringLiteral("style.css"), kCss);
  Desktop->WriteEntry(QStringLiteral("xqvtest-broken.desktop"), QStringLiteral("Broken Editor"),
                      QStringLiteral("/nonexistent/editor %f"));
  // The quote is never closed, so this entry fails when its line is split, while the one above
  // splits well and fails only when the program is started.
  Desktop->WriteEntry(QStringLiteral("xqvtest-open-quote.desktop"), QStringLiteral("Open Quote Editor"),
                      QStringLiteral("python3 \"/nowhere %f"));
  const QString session = TScratchDesktop::Files()->TempPath_GetSession();
  // Other tests in the process share the session folder, so the number of files is compared
  // instead of expecting none.
  const qsizetype filesBefore = QDir(session).entryList(QDir::Files).size();
  // Only the choosers get an answer, as the wait window has no part in an edit whose program did
  // not start.
  TModalAnswers answers({Choose(QStringLiteral("Broken Editor")), Choose(QStringLiteral("Open Quote Editor"))});
  EXPECT_EQ(Window->EditFileWith(source), int(mrCancel));
  EXPECT_EQ(Window->EditFileWith(source), int(mrCancel));
  EXPECT_EQ(readFile(source), QByteArray(kCss));
  EXPECT_EQ(QDir(session).entryList(QDir::Files).size(), filesBefore);
  const auto told = Told();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(told[0].Msg.contains(QStringLiteral("/nonexistent/editor"))) << qPrintable(told[0].Msg);
  EXPECT_TRUE(told[1].Msg.contains(QStringLiteral("Open Quote Editor"))) << qPrintable(told[1].Msg);
}

TEST_F(EditExternalFileTest, ClosingTheChooserOrTheWindowCopiesNothing) {
  const QString source = Desktop->Source(QStringLiteral("style.css"), kCss);
  // The first answer dismisses the chooser of EditFileWith, and the second belongs to the wait
  // window of EditFile.
  TModalAnswers answers({[](QWidget* w) { static_cast<QDialog*>(w)->reject(); },
                         [this](QWidget*) {
                           // Waiting for the script makes sure that the copy holds a change which
                           // closing the window then has to discard.
                           Desktop->WaitForRecord();
                           Window->close();  // the window manager's close
                         }});
  EXPECT_EQ(Window->EditFileWith(source), int(mrCancel));
  EXPECT_EQ(Window->EditFile(source), int(mrCancel));
  EXPECT_EQ(readFile(source), QByteArray(kCss));
}

TEST(DesktopExecLine, SplitsByTheDesktopEntryRules) {
  const QString file = QStringLiteral("/tmp/a b/c.css");
  // Each of %f, %F, %u and %U becomes the plain path, and a line without them gets the path at its
  // end. An argument with %c, %i or %k is dropped whole, so --title=%c vanishes and a lone %i
  // leaves nothing to run. Single quotes do not group, but an empty pair of double quotes stays as
  // an empty argument.
  const struct {
    const char* Exec;
    QStringList Command;  // empty: cannot be split
  } cases[] = {
      {"editor %f", {"editor", file}},
      {"editor --new-window %U", {"editor", "--new-window", file}},
      {"editor --file=%f --title=%c", {"editor", "--file=" + file}},
      {"editor %i %k %F", {"editor", file}},
      {"editor 100%% %u", {"editor", "100%", file}},
      {"editor", {"editor", file}},
      {"\"/opt/my editor/bin\" \"a \\\"b\\\" \\$c \\\\d\" %f", {"/opt/my editor/bin", "a \"b\" $c \\d", file}},
      {"  editor\t\"\"  %f  ", {"editor", "", file}},
      {"editor 'single quotes' %f", {"editor", "'single", "quotes'", file}},
      {"editor \"open %f", {}},
      {"editor \\", {}},
      {"%i", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    QStringList command;
    QString error;
    const bool ok = XqvSplitDesktopExec(QString::fromUtf8(c.Exec), file, command, error);
    // One comparison serves both kinds of case: a row with an expected command must succeed and a
    // row without one must fail.
    EXPECT_EQ(ok, !c.Command.isEmpty()) << c.Exec;
    // After a failure the command is not looked at, but there must be an error text to show.
    if (ok) EXPECT_EQ(command, c.Command) << c.Exec;
    else EXPECT_FALSE(error.isEmpty()) << c.Exec;
  }
}
