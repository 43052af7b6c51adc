// The new project window offscreen: keys, the two pages, the outline's
// indenting, the imports and the starter kits of a stand-in catalogue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "NewProjectSupport.h"
#include "Xqv.Cli.Forms.NewProject.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Di.h"
#include "XqvModalAnswers.h"
#include "XqvProgramFixture.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

using xqvtest::TDialogAnswer;
using xqvtest::TModalAnswers;

// The answer for a message box that is left with the given button.
TDialogAnswer Pressed(int aResult) {
  TDialogAnswer a;
  a.Result = aResult;
  return a;
}

// One leading TAB stands for one level down, the notation used for outlines throughout these
// tests.
const QStringList kDefaultOutline{QStringLiteral("Introduction"),        QStringLiteral("\tWelcome"),
                                  QStringLiteral("\tWhat's new"),        QStringLiteral("Getting Started"),
                                  QStringLiteral("\tSystem requirements"), QStringLiteral("\tGetting help")};

// A stand-in CHM importer: the outline it gives, or a failure.
class TImporter : public IXqvImporterChm {
 public:
  explicit TImporter(bool doSucceed) : FSucceed(doSucceed) {}
  bool Import() override { return FSucceed; }
  QList<TXqvImportedTocEntry> GetTableOfContents() override {
    return {{QStringLiteral("Chapter"), 0}, {QStringLiteral("Section"), 1}, {QStringLiteral("Detail"), 2}};
  }

 private:
  bool FSucceed;
};

class NewProjectWindow : public xqvnewproject::TNewProjectFixture {
 protected:
  // The reference stays valid only while FWindow holds the form, which is until TearDown() or the
  // next call.
  TwinNewProject& Window() {
    FWindow = xqv::di::GlobalContainer().Resolve<IXqvCliFormNewProject>();
    return *dynamic_cast<TwinNewProject*>(FWindow.get());
  }
  void TearDown() override {
    // The window goes before the base class takes down the program it was built on.
    FWindow.reset();
    TProgramFixture::TearDown();
  }
  // Shows the window modally; anAnswer acts on it once it is up.
  int Run(TwinNewProject& w, std::function<void(TwinNewProject&)> anAnswer) {
    // The answer has to be in place before ShowModal(), which returns only once the window is
    // closed. It runs inside the modal loop and must therefore end by closing the window, through
    // a button or Esc.
    TModalAnswers answers({[&w, anAnswer](QWidget*) { anAnswer(w); }});
    return w.ShowModal();
  }
  static void Key(QWidget* aWidget, Qt::Key aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier) {
    // No widget: where the key goes in the window (its focus, else the
    // window, which gives Enter to the default button).
    QWidget* target = aWidget ? aWidget : QApplication::focusWidget();
    if (!target) target = QApplication::activeModalWidget();
    QTest::keyClick(target, aKey, aModifiers);
  }
  // Waits up to 5 s for the window to have rebuilt its kit list at least the given number of
  // times; the kits arrive after the window is shown.
  static bool WaitForKits(TwinNewProject& w, int aRebuilds) {
    return QTest::qWaitFor([&] { return w.KitRebuilds() >= aRebuilds; }, 5000);
  }
  // Titles of the kits in one group. The group number is stored under UserRole + 1, entries
  // flagged under UserRole + 2 are left out, and only the first line of an entry's text is used.
  static QStringList Captions(TwinNewProject& w, int aGroup) {
    QStringList out;
    for (int i = 0; i < w.galProjectSelection->count(); ++i) {
      QListWidgetItem* item = w.galProjectSelection->item(i);
      if (item->data(Qt::UserRole + 1).toInt() == aGroup && !item->data(Qt::UserRole + 2).toBool())
        out << item->text().section(QLatin1Char('\n'), 0, 0);
    }
    return out;
  }

  std::shared_ptr<IXqvCliFormNewProject> FWindow;
};

TEST_F(NewProjectWindow, EnterEnterGivesTheDefaultOutline) {
  TwinNewProject& w = Window();
  const int result = Run(w, [](TwinNewProject& aWindow) {
    EXPECT_EQ(aWindow.CurrentStep(), 0);
    EXPECT_EQ(aWindow.btnNext->text(), QStringLiteral("Next »"));
    // No widget is named, so the key goes wherever the focus is, as it would for a user who only
    // presses Enter.
    Key(nullptr, Qt::Key_Return);
    EXPECT_EQ(aWindow.CurrentStep(), 1);
    EXPECT_EQ(aWindow.btnNext->text(), QStringLiteral("Create project"));
    EXPECT_TRUE(aWindow.btnBack->isEnabled());
    Key(nullptr, Qt::Key_Return);
  });
  EXPECT_EQ(result, mrOk);
  // The getters are read after the window has closed, as the program would do with the result.
  EXPECT_EQ(w.GetToc(), kDefaultOutline);
  EXPECT_EQ(w.GetTitle(), QStringLiteral("Title of this help project"));
  EXPECT_EQ(w.GetLanguageCode(), 1033);

  // Reset at the next show; Esc cancels; "Create empty project" ignores.
  EXPECT_EQ(Run(w,
                [](TwinNewProject& aWindow) {
                  // It is the same window object as before, left on its second page by the first
                  // run, so this checks the reset.
                  EXPECT_EQ(aWindow.CurrentStep(), 0);
                  aWindow.edNewProjectTitle->setText(QStringLiteral("  As typed "));
                  Key(aWindow.edNewProjectTitle, Qt::Key_Escape);
                }),
            mrCancel);
  EXPECT_EQ(Run(w, [](TwinNewProject& aWindow) { aWindow.btnEmptyProject->click(); }), mrIgnore);
  EXPECT_EQ(Run(w,
                [](TwinNewProject& aWindow) {
                  aWindow.edNewProjectTitle->setText(QStringLiteral("  As typed "));
                  aWindow.galProjectSelection->setCurrentItem(aWindow.galItemNewProjectEmpty);
                  // With the empty project selected there is no outline page to visit: the first
                  // page's button creates the project at once, and the result is mrIgnore, the
                  // same as from the separate button.
                  EXPECT_EQ(aWindow.btnNext->text(), QStringLiteral("Create project"));
                  aWindow.btnNext->click();
                }),
            mrIgnore);
  // The title is returned with its spaces, exactly as typed.
  EXPECT_EQ(w.GetTitle(), QStringLiteral("  As typed "));
}

TEST_F(NewProjectWindow, TabAndShiftTabWorkOnTheCaretLine) {
  TwinNewProject& w = Window();
  Run(w, [](TwinNewProject& aWindow) {
    aWindow.btnNext->click();
    QPlainTextEdit* memo = aWindow.edNewProjectToc;
    memo->setFocus();
    // An empty outline: Tab changes nothing and keeps the focus.
    memo->clear();
    Key(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), QString());
    // In a dialog Tab normally moves to the next control; the outline has to keep it even when
    // there is nothing to indent.
    EXPECT_EQ(aWindow.focusWidget(), memo);
    EXPECT_FALSE(aWindow.actnTocIndent->isEnabled());
    // Shift+Tab on a line without a TAB changes nothing.
    QTest::keyClicks(memo, QStringLiteral("First"));
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, together with the Shift modifier.
    Key(memo, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("First"));
    Key(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("Second"));
    Key(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("First\n\tSecond"));
    // The TAB goes to the start of the line, not to the caret. The caret moves along with the
    // text: one TAB and the six letters of "Second" make 7.
    EXPECT_EQ(memo->textCursor().positionInBlock(), 7);  // still after "Second"
    EXPECT_EQ(aWindow.focusWidget(), memo);
    Key(memo, Qt::Key_Tab);
    // Two levels in, then one out again, so the text is the same as before the pair of keys.
    Key(memo, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("First\n\tSecond"));
    aWindow.btnNext->click();
  });
  EXPECT_EQ(w.GetToc(), (QStringList{QStringLiteral("First"), QStringLiteral("\tSecond")}));
}

TEST_F(NewProjectWindow, ImportsAnotherProjectAndRefusesUnknownFiles) {
  // Another project with two levels.
  const QString other = FDir.file(QStringLiteral("Other.xqv"));
  ASSERT_FALSE(XqvProjects->NewProject(other).isEmpty());
  // The TAB before "Beta" makes it a child of "Alpha", which gives the import two levels to carry
  // over.
  XqvTopics->CreateMultipleTopics({QStringLiteral("Alpha"), QStringLiteral("\tBeta"), QStringLiteral("Gamma")},
                                  XqvTopics->GetProjectTopic(), nullptr);
  XqvProjects->SaveProject();
  // Saved and closed first, so the import reads a complete file that no open project is using.
  XqvProjects->CloseProject();
  const QString text = FDir.file(QStringLiteral("notes.txt"));
  const QString chm = FDir.file(QStringLiteral("help.chm"));
  xqvtest::writeFile(text, "Alpha\n");
  // The extension is right but four bytes are no complete help file, so the importer is reached
  // and then fails.
  xqvtest::writeFile(chm, "ITSF");

  TwinNewProject& w = Window();
  const QString unknown = QStringLiteral("Can't import this file: unknown file format.");
  Run(w, [&](TwinNewProject& aWindow) {
    aWindow.btnNext->click();
    TDialogAnswer file;
    file.Confirm = true;
    file.Files = {other};
    // Answers are queued before the action that opens the dialog, because the action does not
    // return until the dialog has been answered.
    Dialogs->Then(file);
    aWindow.actnImportToc->trigger();
    // The program registers the CHM importer: help files are offered too.
    EXPECT_EQ(Dialogs->Last().Filter,
              QStringLiteral("All documents|*.chm;*.hhp;*.xqv|CHM help file  (*.chm; *.hhp)|*.chm;*.hhp|"
                             "Scrivane project  (*.xqv)|*.xqv|All Files  (*.*)|*.*"));
    EXPECT_EQ(aWindow.edNewProjectToc->toPlainText(), QStringLiteral("Alpha\n\tBeta\nGamma"));
    Dialogs->Then(Pressed(mrOk));
    aWindow.ImportTocFrom(text);
    EXPECT_EQ(Dialogs->Last().Text, unknown);
    EXPECT_EQ(Dialogs->Last().DlgType, mtError);
    // A damaged help file: the importer says why, then the window.
    Dialogs->Then(Pressed(mrOk)).Then(Pressed(mrOk));
    // Two message boxes follow one another, which is why two answers were queued.
    aWindow.ImportTocFrom(chm);
    const auto& requests = Dialogs->Requests();
    ASSERT_GE(requests.size(), 2u);
    // The entry before the last is the importer's own message, the last one the window's. The size
    // check above keeps the index valid.
    EXPECT_TRUE(requests[requests.size() - 2].Text.startsWith(
        QStringLiteral("Error importing CHM file - Can't decompile the CHM file")));
    EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("An error occurred while decompiling the help file"));
    // Neither the unknown file nor the damaged one may have changed the outline imported first.
    EXPECT_EQ(aWindow.edNewProjectToc->toPlainText(), QStringLiteral("Alpha\n\tBeta\nGamma"));
    // A failing importer keeps the outline; a working one fills it by levels.
    bool succeed = false;
    // The factory makes a new importer for each import and captures the flag by reference, so
    // changing the flag later decides how the next import ends.
    xqv::di::GlobalContainer().RegisterInstance<TXqvImporterChmFactory>(std::make_shared<TXqvImporterChmFactory>(
        [&succeed](const QString&) { return std::make_unique<TImporter>(succeed); }));
    Dialogs->Then(Pressed(mrOk));
    aWindow.ImportTocFrom(chm);
    EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("An error occurred while decompiling the help file"));
    EXPECT_EQ(aWindow.edNewProjectToc->toPlainText(), QStringLiteral("Alpha\n\tBeta\nGamma"));
    succeed = true;
    aWindow.ImportTocFrom(chm);
    // The levels 0, 1 and 2 become as many TABs, and the new outline replaces the old one instead
    // of being added to it.
    EXPECT_EQ(aWindow.edNewProjectToc->toPlainText(), QStringLiteral("Chapter\n\tSection\n\t\tDetail"));
    Dialogs->Then(Pressed(-1));
    aWindow.actnImportToc->trigger();
    EXPECT_EQ(Dialogs->Last().Filter,
              QStringLiteral("All documents|*.chm;*.hhp;*.xqv|CHM help file  (*.chm; *.hhp)|*.chm;*.hhp|Scrivane project  "
                             "(*.xqv)|*.xqv|All Files  (*.*)|*.*"));
    // Closes the window; without it ShowModal() would not return.
    Key(nullptr, Qt::Key_Escape);
  });
}

TEST_F(NewProjectWindow, AStarterKitGivesItsOutline) {
  TwinNewProject& w = Window();
  const int result = Run(w, [&](TwinNewProject& aWindow) {
    // The catalogue is read after the window appears, so nothing about the kits can be checked
    // before the first rebuild.
    ASSERT_TRUE(WaitForKits(aWindow, 1));
    EXPECT_FALSE(aWindow.galCustomStarterKits->isHidden());
    EXPECT_FALSE(aWindow.galSystemStarterKits->isHidden());
    // Group 1 holds the user's kits, group 2 those of the system.
    EXPECT_EQ(Captions(aWindow, 1), QStringList{QStringLiteral("User manual")});
    EXPECT_EQ(Captions(aWindow, 2), QStringList{QStringLiteral("API reference")});
    // Matched by its beginning, because an entry's text can go on after the title on further
    // lines.
    const auto items = aWindow.galProjectSelection->findItems(QStringLiteral("User manual"), Qt::MatchStartsWith);
    ASSERT_EQ(items.size(), 1);
    aWindow.galProjectSelection->setCurrentItem(items.first());
    EXPECT_EQ(aWindow.btnNext->text(), QStringLiteral("Create project"));
    aWindow.btnNext->click();
  });
  EXPECT_EQ(result, mrOk);
  // The outline comes from the kit's project file. "Windows 11" with two TABs shows that a third
  // level survives.
  EXPECT_EQ(w.GetToc(), (QStringList{QStringLiteral("Overview"), QStringLiteral("Installation"), QStringLiteral("\tLinux"),
                                     QStringLiteral("\tWindows"), QStringLiteral("\t\tWindows 11"),
                                     QStringLiteral("Reference")}));
}

TEST_F(NewProjectWindow, NoUserKitsAndQuickShowsWithASlowCatalogue) {
  Kits->WithUserKits = false;
  // Delays only the loading of the user's kits, long enough for the first show to be closed while
  // its load is still asleep.
  Kits->DelayMs = 150;
  TwinNewProject& w = Window();
  // Two shows in a row, the first one's load still running at the second.
  Run(w, [](TwinNewProject& aWindow) { Key(aWindow.edNewProjectTitle, Qt::Key_Escape); });
  Run(w, [&](TwinNewProject& aWindow) {
    // The second load has begun at this point; its result is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Kits->Loads >= 2; }, 5000));
    ASSERT_TRUE(WaitForKits(aWindow, 1));
    // 400 ms is longer than both delays of 150 ms together, so a late answer from the first show
    // would have arrived by now.
    QTest::qWait(400);  // the first show's late answer, if any, arrives
    // One rebuild, not two: the answer to the first show must be discarded.
    EXPECT_EQ(aWindow.KitRebuilds(), 1);
    // A group without kits hides its heading as well.
    EXPECT_TRUE(aWindow.galCustomStarterKits->isHidden());
    EXPECT_FALSE(aWindow.galSystemStarterKits->isHidden());
    EXPECT_EQ(Captions(aWindow, 2), QStringList{QStringLiteral("API reference")});
    EXPECT_EQ(Captions(aWindow, 1), QStringList());
    Key(aWindow.edNewProjectTitle, Qt::Key_Escape);
  });
}

TEST_F(NewProjectWindow, ADestroyedWindowIsNotTouchedByItsRefresh) {
  Kits->DelayMs = 200;
  {
    // Created directly and shown without a modal loop, so the test itself decides when the window
    // is destroyed: right after the show, while its load is pending or asleep for 200 ms.
    auto* w = new TwinNewProject;
    w->show();
    delete w;
  }
  // Makes sure that a load really was started; otherwise the test would pass without exercising
  // anything.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Kits->Loads >= 1; }, 5000));
  QTest::qWait(400);  // the refresh ends with nobody to rebuild
  // There is no value to compare: reaching this line without a crash is the result.
  SUCCEED();
}

}  // namespace
