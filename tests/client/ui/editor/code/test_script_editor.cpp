// The script editor window over the program's container: new scripts at
// every show, build and run with their log, load and save of script files,
// the modal run of a file, and the edit of a template's script.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "../../../../support/XqvProgramFixture.h"
#include "Xqv.Cli.Forms.Editor.Script.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Services.Settings.h"

using namespace xqvtest;

namespace {

// Gives each test the script editor from the container, with an empty temporary folder as the
// user's script folder, plus helpers that read the log and drive the modal uses.
class ScriptEditor : public TProgramFixture {
 protected:
  // The base class comes first, because the container is used right after it. The scripts path is
  // set before the editor is resolved, and it ends in a slash.
  void SetUp() override {
    TProgramFixture::SetUp();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Resolve<IXqvCliOptionsSettings>()->SetScriptsUserPath(FScripts.path() + QLatin1Char('/'));
    Editor = c.Resolve<IXqvCliFormScriptEdit>();
    Win = dynamic_cast<TwinScriptEditor*>(Editor.get());
    // When this fails, the test body is skipped but TearDown still runs, which is why TearDown
    // checks Win for null.
    ASSERT_TRUE(Win);
  }
  void TearDown() override {
    if (Win && Win->isVisible()) {
      // With the modified mark cleared, closing has no reason to ask about saving, a question for
      // which no answer is queued at this point.
      Win->Editor()->SetModified(false);
      Win->close();
    }
    // Win does not own the window, so it is cleared before the reference in Editor is given up.
    // Both go before the base class takes down its part.
    Win = nullptr;
    Editor.reset();
    TProgramFixture::TearDown();
  }
  // The log as text: one line per entry, two blanks per nesting level.
  QString LogText() const {
    QStringList lines;
    // The lambda calls itself through the std::function, which it captures by reference. An entry
    // below "Building..." has depth 1 and so gets two blanks.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* anItem, int aDepth) {
      lines << QString(aDepth * 2, QLatin1Char(' ')) + anItem->text(0);
      for (int i = 0; i < anItem->childCount(); ++i) walk(anItem->child(i), aDepth + 1);
    };
    for (int i = 0; i < Win->Log()->topLevelItemCount(); ++i) walk(Win->Log()->topLevelItem(i), 0);
    // Run times differ from run to run, so "Done in 12ms" becomes "Done in Nms" and whole logs can
    // be compared as text.
    return lines.join(QLatin1Char('\n')).replace(QRegularExpression(QStringLiteral("Done in \\d+ms")),
                                                 QStringLiteral("Done in Nms"));
  }
  // Writes the bytes unchanged, "\r\n" included, and returns the full path. The open is checked
  // with EXPECT, since a fatal assertion cannot be used in a function that returns a value.
  QString Write(const QString& aName, const QByteArray& aText) {
    const QString path = FScripts.file(aName);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aText);
    return path;
  }
  void SetAutoClose(bool aValue) {
    xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>()->SetSettingValue(QStringLiteral("ScriptEditor"),
                                                                              QStringLiteral("AutoClose"), aValue);
  }
  // Runs aInside once the modal window is up and its after-show work done.
  static void Inside(std::function<void()> aInside) {
    // The timer only queues the work, so Inside must be called before the modal call that blocks;
    // the event loop of that call then runs it. What aInside captures by reference has to live
    // until the modal call returns.
    QTimer::singleShot(0, [aInside] {
      QTest::qWait(50);
      aInside();
    });
  }

  // Declared in the fixture, so each test has its own folder and scripts of one test cannot show
  // up in the menu of another.
  TempDir FScripts;
  std::shared_ptr<IXqvCliFormScriptEdit> Editor;
  // The same object as Editor, seen as the concrete window. It is valid only while Editor holds
  // its reference.
  TwinScriptEditor* Win = nullptr;
};

}  // namespace

TEST_F(ScriptEditor, EveryShowStartsANewScript) {
  auto* form = dynamic_cast<IXqvForm*>(Win);
  form->Show();
  QCoreApplication::processEvents();
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("Script authoring and execution"));
  EXPECT_EQ(Win->Editor()->toPlainText(), QStringLiteral("begin\n  \nend."));
  // Lines count from 1, so this is the blank line between "begin" and "end.".
  EXPECT_EQ(Win->Editor()->CaretLine(), 2);
  EXPECT_EQ(Win->Editor()->CaretColumn(), 1);
  EXPECT_FALSE(Win->actnScriptSave->isEnabled());
  EXPECT_TRUE(Win->actnScriptSaveAs->isEnabled());
  EXPECT_TRUE(Win->actnScriptRun->isEnabled());
  EXPECT_FALSE(Win->btnSave->isVisible());
  EXPECT_FALSE(Win->edScriptName->isVisible());
  EXPECT_EQ(Win->Editor()->Highlighter()->LanguageName(), QStringLiteral("ObjectPascal"));
  // Real key presses, so that the text becomes modified the way a user does it; this is what
  // enables Save.
  QTest::keyClicks(Win->Editor(), QStringLiteral("PrintLn('x');"));
  EXPECT_TRUE(Win->actnScriptSave->isEnabled());
  // Closing a changed script asks; Cancel keeps it open, No drops the text.
  Dialogs->Then({mrCancel}).Then({mrNo});
  // The queued answers are used in order: this close gets Cancel and the next one gets No.
  Win->close();
  EXPECT_TRUE(Win->isVisible());
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("The current project has been modified. Do you want to save it first ?"));
  Win->close();
  EXPECT_FALSE(Win->isVisible());
  form->Show();
  EXPECT_EQ(Win->Editor()->toPlainText(), QStringLiteral("begin\n  \nend."));
  // While the window is open, the modal uses are refused.
  Dialogs->Then({mrOk});
  // The file does not exist either, yet the message is about the open window, so that check comes
  // before the file is looked at.
  EXPECT_EQ(Editor->ShowAndRunScript(QStringLiteral("/nowhere.pas")), mrCancel);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Script is already running or script editor window is already opened. "
                                                 "Close the script editor first."));
}

TEST_F(ScriptEditor, BuildAndRunFillTheLog) {
  dynamic_cast<IXqvForm*>(Win)->Show();
  Win->Editor()->setPlainText(
      QStringLiteral("{$WARNING 'one'}\n{$WARNING 'two'}\nbegin\n  PrintLn('hello');\n  Print(IntToStr(1 + 2));\nend."));
  // RunScript builds first and runs only what was built. Its result is true here, and the two
  // warnings do not prevent the run.
  EXPECT_TRUE(Win->RunScript());
  EXPECT_EQ(LogText(), QStringLiteral("Building...\n"
                                      "  Build successful with 2 messages\n"
                                      "  [Warning] script (1, 1): one\n"
                                      "  [Warning] script (2, 1): two\n"
                                      "  Done in Nms\n"
                                      "Running...\n"
                                      "  hello\n"
                                      "  3\n"
                                      "  Done in Nms"));
  // A compile error with a warning: the count covers both; its line carries
  // where it is, and a double click goes there.
  Win->Editor()->setPlainText(QStringLiteral("{$WARNING 'w'}\nbegin\n  x := ;\nend."));
  EXPECT_FALSE(Win->RunScript());
  const QStringList log = LogText().split(QLatin1Char('\n'));
  // Lines up to log[3] are read below: the heading, the count, the warning and then the error.
  ASSERT_GE(log.size(), 4);
  EXPECT_EQ(log[1], QStringLiteral("  2 errors occurred while building script"));
  // The column is captured, not fixed, so the test does not depend on where exactly the compiler
  // places the error. It is compared with the caret after the jump.
  const QRegularExpression error(QStringLiteral("^  \\[Error\\] script \\(3, (\\d+)\\): .+"));
  const QRegularExpressionMatch m = error.match(log[3]);
  ASSERT_TRUE(m.hasMatch()) << log[3].toStdString();
  EXPECT_EQ(log.last(), QStringLiteral("  Done in Nms"));
  EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QLatin1String("Running")));
  Win->LogLineActivated(Win->Log()->topLevelItem(0));  // "Building..." moves nothing
  EXPECT_EQ(Win->Editor()->CaretLine(), 1);
  Win->LogLineActivated(Win->Log()->topLevelItem(0)->child(2));
  EXPECT_EQ(Win->Editor()->CaretLine(), 3);
  EXPECT_EQ(Win->Editor()->CaretColumn(), m.captured(1).toInt());
  // A failing run shows its run-time messages.
  Win->Editor()->setPlainText(QStringLiteral("begin\n  raise Exception.Create('boom');\nend."));
  // This script builds, so the false result comes from the run itself.
  EXPECT_FALSE(Win->RunScript());
  EXPECT_TRUE(LogText().contains(QLatin1String("boom"))) << LogText().toStdString();
}

TEST_F(ScriptEditor, ScriptFilesAreListedLoadedAndSaved) {
  const QString a = Write(QStringLiteral("a.pas"), "begin\r\n  PrintLn('a');\r\nend.");
  Write(QStringLiteral("b.txt"), "not listed");
  dynamic_cast<IXqvForm*>(Win)->Show();
  Win->FillScriptsMenu();
  QStringList entries;
  // Separators carry the headings of the menu; the brackets keep them apart from scripts in the
  // comparison.
  for (QAction* e : Win->mnuScripts->actions()) entries << (e->isSeparator() ? QStringLiteral("[") + e->text() + "]" : e->text());
  ASSERT_GE(entries.size(), 2);
  // Only the first two entries are compared, as other groups may follow the user's scripts.
  // "b.txt" would stand among them if it were listed.
  EXPECT_EQ(entries.mid(0, 2), QStringList({QStringLiteral("[User scripts]"), QStringLiteral("a.pas")}));
  Win->mnuScripts->actions()[1]->trigger();
  EXPECT_EQ(Win->Editor()->toPlainText(), QStringLiteral("begin\n  PrintLn('a');\nend."));
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("Script authoring and execution - a.pas"));
  EXPECT_FALSE(Win->Editor()->Modified());
  EXPECT_FALSE(Win->actnScriptSave->isEnabled());
  // Saved into its own file without a dialog.
  Win->Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(Win->Editor(), QStringLiteral(" // changed"));
  EXPECT_TRUE(Win->SaveScript(false));
  QFile f(a);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file was loaded with "\r\n" and is written back with "\n" alone.
  EXPECT_EQ(f.readAll(), QByteArray("begin\n  PrintLn('a');\nend. // changed"));
  f.close();
  EXPECT_FALSE(Win->Editor()->Modified());
  // A write failure is reported and the text stays modified.
  QTest::keyClicks(Win->Editor(), QStringLiteral("!"));
  // Removing the file is not enough, because saving could create it again. With its folder
  // renamed, the path cannot be opened for writing.
  ASSERT_TRUE(QFile::remove(a));
  ASSERT_TRUE(QDir(FScripts.path()).rename(FScripts.path(), FScripts.path() + QStringLiteral("-gone")));
  Dialogs->Then({mrOk});
  EXPECT_FALSE(Win->SaveScript(false));
  EXPECT_TRUE(Dialogs->Last().Text.startsWith(QLatin1String("An error occurred while saving the file: \"")));
  EXPECT_TRUE(Win->Editor()->Modified());
  // A listed script that went away: the discard question, then the message.
  Dialogs->Then({mrNo}).Then({mrOk});
  Win->OpenListedScript(a);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("File \"%1\" doesn't exist").arg(a));
  // The folder no longer has the name that FScripts knows, so the test removes it itself.
  QDir(FScripts.path() + QStringLiteral("-gone")).removeRecursively();
}

TEST_F(ScriptEditor, ShowAndRunScriptRunsTheFileAndClosesOnSuccessWithAutoClose) {
  const QString ok = Write(QStringLiteral("ok.pas"), "begin PrintLn('ran'); end.");
  const QString bad = Write(QStringLiteral("bad.pas"), "begin x := ; end.");
  SetAutoClose(true);
  // The call returns although nothing closes the window from outside, because AutoClose ends it
  // after the good run. The result is mrCancel even on success.
  EXPECT_EQ(Editor->ShowAndRunScript(ok), mrCancel);
  EXPECT_FALSE(Win->isVisible());
  EXPECT_TRUE(LogText().contains(QLatin1String("  ran")));
  // A build error leaves the window open.
  QString seen;
  // The log is copied before the close, while the window is still open after the failed build.
  // Without the queued close the modal call below would not return.
  Inside([&] {
    seen = LogText();
    Win->close();
  });
  EXPECT_EQ(Editor->ShowAndRunScript(bad), mrCancel);
  EXPECT_TRUE(seen.contains(QLatin1String("errors occurred while building script"))) << seen.toStdString();
  EXPECT_EQ(Win->CurrentFileName(), bad);
  // A missing file is reported.
  Dialogs->Then({mrOk});
  Inside([&] { Win->close(); });
  Editor->ShowAndRunScript(FScripts.file(QStringLiteral("missing.pas")));
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("File \"%1\" doesn't exist").arg(FScripts.file(QStringLiteral("missing.pas"))));
}

TEST_F(ScriptEditor, TemplateScriptsAreCheckedAndHandedBack) {
  QString name = QStringLiteral("page.pas.html");
  QString content = QStringLiteral("<p><%= 1 %></p>\r\n<b>x</b>");
  // Stands in for the caller's check of names: "used.pas.html" counts as taken, any other name as
  // free.
  const auto unique = [](const QString& aName) { return aName != QLatin1String("used.pas.html"); };
  // One name for each reason to refuse, in the order the messages are compared below. In
  // "script.html.pas" nothing follows ".pas", so ".pas." does not occur in it.
  const struct {
    const char* Name;
    const char* Message;
  } refused[] = {
      {"", "The script's name is empty. Please specify a valid unique name for that script."},
      {"used.pas.html",
       "The script's name is already used by another script. Please specify a valid unique name for that script."},
      {"script.html.pas",
       "The script's name must include \".pas.\" before the extension. For example \"script.pas.html\" is a valid "
       "script name while \"script.html.pas\" isn't."},
  };
  QStringList messages;
  QList<bool> nameBox;
  bool inTemplateMode = false;
  // Results are collected in locals while the window is modal and are checked after the call has
  // returned.
  Inside([&] {
    inTemplateMode = Win->Mode() == semTemplate && Win->edScriptName->isVisible() && Win->btnSave->isVisible() &&
                     !Win->actnScriptRun->isVisible() &&
                     dynamic_cast<TXqvSynMultiHighlighter*>(Win->Editor()->Highlighter()) != nullptr;
    // The typed character marks the text as modified, and with it Save checks the name. The last
    // part of this test shows that an unchanged text skips the check.
    Win->Editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Win->Editor(), QStringLiteral("!"));
    for (const auto& r : refused) {
      Win->edScriptName->setText(QString::fromUtf8(r.Name));
      Dialogs->Then({mrOk});
      // A refused name leaves the window open, so the next name can be tried in the same session.
      Win->btnSave->click();
      messages << Dialogs->Last().Text;
    }
    // The name box checks on Enter, on the name without surrounding blanks.
    auto* error = Win->edScriptName->findChild<QAction*>(QStringLiteral("actnNameError"));
    // Without its blanks the first name is empty and shows the error mark. The second becomes
    // "ok.pas.html" and clears it, hence true and then false.
    for (const char* typed : {"   ", " ok.pas.html "}) {
      Win->edScriptName->setText(QString::fromLatin1(typed));
      QTest::keyClick(Win->edScriptName, Qt::Key_Return);
      nameBox << (error && error->isVisible());
    }
    Win->edScriptName->setText(QStringLiteral("other.pas.html"));
    Win->btnSave->click();
  });
  EXPECT_EQ(Editor->EditTemplateScript(name, content, unique), mrOk);
  EXPECT_TRUE(inTemplateMode);
  EXPECT_EQ(nameBox, QList<bool>({true, false}));
  ASSERT_EQ(messages.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(messages[i].toStdString(), refused[i].Message);
  EXPECT_EQ(name, QStringLiteral("other.pas.html"));
  // The text comes back with the "\r\n" it was given, although the editor itself works with "\n",
  // and with the added "!" at the end.
  EXPECT_EQ(content, QStringLiteral("<p><%= 1 %></p>\r\n<b>x</b>!"));
  EXPECT_EQ(Win->Mode(), semScript);
  // Only the name changed: no check of the text's name at Save.
  Inside([&] {
    Win->edScriptName->setText(QStringLiteral("x"));
    Win->btnSave->click();
  });
  // The name "x" has no ".pas." and was refused for that reason above, but here it is accepted
  // because the text is unchanged.
  EXPECT_EQ(Editor->EditTemplateScript(name, content, unique), mrOk);
  EXPECT_EQ(name, QStringLiteral("x"));
  // Cancel after an edit asks; No drops the edit.
  Dialogs->Then({mrNo});
  Inside([&] {
    QTest::keyClicks(Win->Editor(), QStringLiteral("?"));
    Win->btnClose->click();
  });
  EXPECT_EQ(Editor->EditTemplateScript(name, content, unique), mrCancel);
  // The caller's string keeps its earlier value; the "?" typed before Cancel does not reach it.
  EXPECT_EQ(content, QStringLiteral("<p><%= 1 %></p>\r\n<b>x</b>!"));
}

TEST_F(ScriptEditor, HelpOpensTheProgramsHelpOnScripts) {
  QList<int> asked;
  // The hook keeps a reference to asked, so it has to be taken out again before this test ends.
  XqvSetProgramHelpHook([&asked](int aHelpCtx) { asked << aHelpCtx; });
  auto* form = dynamic_cast<IXqvForm*>(Win);
  form->Show();
  Win->activateWindow();
  // Key events reach the editor's shortcuts only in an active window, which a test run does not
  // get by itself on all platforms.
  QApplication::setActiveWindow(Win);
  QCoreApplication::processEvents();
  // F1 in the editor, then the toolbar's button.
  QTest::keyClick(Win->Editor(), Qt::Key_F1);
  Win->actnScriptHelp->trigger();
  XqvSetProgramHelpHook(nullptr);
  // Both ways must ask exactly once and with the same help context; a key press handled twice
  // would add a third entry.
  EXPECT_EQ(asked, (QList<int>{99, 99}));
}
