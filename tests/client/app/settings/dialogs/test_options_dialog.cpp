// The options dialog offscreen: what OK writes (read back with configparser
// from Settings.ini and Program.ini), the notices, the folder links, the
// shortcut rows, the grids of the later services and the resets.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QPushButton>
#include <QToolButton>

#include <stdexcept>

#include "Xqv.Cli.Services.OpenAiSettings.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Utils.h"
#include "OptionsFixture.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace {

using xqvtest::OptionsProcess;
using xqvtest::TOptionsFixture;

struct TReceiver : IXqvBroadcastReceiver {
  QList<unsigned> Messages;
  void HandleBroadcastMessage(unsigned aMsg, quintptr, qintptr) override { Messages << aMsg; }
};

// Stand-ins for the two later services.
class TSynEditStandIn : public TXqvCliService, public IXqvCliServiceSynEdit {
 public:
  // Answers by setting name with values the tests can tell apart: the editor font is 11 and the
  // gutter font 9, so two halves of a paired row that got swapped would show. A name not listed
  // falls through to the last line and gives false, as CompleteBrackets does.
  QVariant GetDefaultSettingValue(const QString& aSettingId) override {
    if (aSettingId == QLatin1String("EditorFontName") || aSettingId == QLatin1String("GutterFontName"))
      return QStringLiteral("DejaVu Sans Mono");
    if (aSettingId == QLatin1String("EditorFontSize")) return 11;
    if (aSettingId == QLatin1String("GutterFontSize")) return 9;
    if (aSettingId == QLatin1String("RightMarginPos")) return 80;
    if (aSettingId == QLatin1String("TabWidth")) return 4;
    // Has its own line so that the answer is the integer 0; the fall-through below would give a
    // boolean.
    if (aSettingId == QLatin1String("SpacingExtraLine")) return 0;
    // Booleans: true for the second of the pairs, false otherwise.
    return aSettingId == QLatin1String("CompleteQuotes") || aSettingId == QLatin1String("EnhancedEndKey") ||
           aSettingId == QLatin1String("SmartTabDelete") || aSettingId == QLatin1String("BookmarksVisible");
  }
  void SetupSynEdit(QObject*) override {}
};

struct TChatScript {
  QStringList Models;
  bool Fail = false;
  QString SetupBaseURL;
  QString SetupToken;
};
// The service is registered as transient, so the object the dialog gets is not one the test holds.
// Keeping the script in a function static lets the test set answers beforehand and read the
// recorded setup afterwards, whichever object was used.
TChatScript& ChatScript() {
  static TChatScript script;
  return script;
}
class TChatStandIn : public TXqvCliService, public IXqvCliServiceOpenAI {
 public:
  // Records the two values instead of connecting, so a test can tell whether the dialog passed on
  // what its fields show.
  void Setup(const TXqvOpenAiSettings& aSettings) override {
    ChatScript().SetupBaseURL = aSettings.BaseURL();
    ChatScript().SetupToken = aSettings.GetToken();
  }
  QStringList GetModels() override {
    // Plays an endpoint that can't be reached; the dialog is expected to catch this and turn it
    // into a single list entry.
    if (ChatScript().Fail) throw std::runtime_error("unreachable");
    return ChatScript().Models;
  }
  // The conversation is not the dialog's business.
  void AddUserMessage(const QString&) override {}
  void ClearChatHistory(const QString&) override {}
  void SendMessage(const QString&) override {}
  // The event accessors return references, so the events have to be members that live as long as
  // the service.
  TNotifyEvent& OnBeginWork() override { return FBegin; }
  TChatEvent& OnChat() override { return FChat; }
  TNotifyEvent& OnEndWork() override { return FEnd; }
  TErrorEvent& OnError() override { return FError; }

 private:
  TNotifyEvent FBegin, FEnd;
  TChatEvent FChat;
  TErrorEvent FError;
};

// Gives the tests in this file their own suite name; all behaviour comes from the fixture.
class OptionsDialog : public TOptionsFixture {};

// Runs first in the file: the later services are registered by the tests
// after it (each test runs in a process of its own under ctest).
TEST_F(OptionsDialog, WithoutTheLaterServices) {
  // Stored after SetUp has cleared the settings and before the dialog loads them, so the model
  // shown below can only come from storage.
  TXqvOpenAiSettings stored;
  stored.SetModel(QStringLiteral("gpt-stored"));
  stored.SaveSettings();
  Run([](TwinOptions& d) {
    // indexOf wants the page itself and gives -1 for a widget inside it, hence the grid's parent.
    const int tab = d.lytMain->indexOf(d.grdScriptEditor->parentWidget());
    EXPECT_EQ(d.lytMain->tabText(tab), QStringLiteral("Script Editor"));
    EXPECT_FALSE(d.lytMain->isTabEnabled(tab));
    EXPECT_FALSE(d.actnResetScriptEditor->isEnabled());
    EXPECT_FALSE(d.cmbAiModel->isEnabled());
    EXPECT_EQ(d.cmbAiModel->currentText(), QStringLiteral("gpt-stored"));
    // Without a chat service there is nothing to ask, and the list keeps just the stored model.
    d.grdAiAssistantRowModelEditPropertiesInitPopup();
    EXPECT_EQ(d.cmbAiModel->count(), 1);
    d.grdAiAssistant->RowByName(QStringLiteral("Organisation"))->SetValue(QStringLiteral("org-1"));
  });
  // Run ended with OK, yet a disabled script editor page writes no section at all, while the
  // assistant page below is still saved.
  EXPECT_TRUE(Saved(QStringLiteral("ScriptEditor")).isEmpty());
  const auto ai = Saved(QStringLiteral("AiAssistant"));
  EXPECT_EQ(ai.value(QStringLiteral("Model")), QStringLiteral("gpt-stored"));
  EXPECT_EQ(ai.value(QStringLiteral("Organisation")), QStringLiteral("org-1"));
}

TEST_F(OptionsDialog, OkWithoutChangesRewritesEverything) {
  // Lives on the stack, so the second call with true has to take it out before the test returns.
  TReceiver frame;
  RegisterBroadcastFrame(&frame);
  EXPECT_EQ(Run(nullptr), mrOk);
  // Gives queued messages a chance to arrive while the frame is still registered.
  QCoreApplication::processEvents();
  RegisterBroadcastFrame(&frame, true);
  // Exactly one: a second refresh or change event for the same OK would fail here.
  EXPECT_EQ(frame.Messages.count(CM_RefreshRssFeedDisplay), 1);
  EXPECT_EQ(SettingsChanged, 1);
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();

  const auto general = Saved(QStringLiteral("General"));
  // SetUp emptied the settings, so these are the defaults the dialog fills in. Booleans are stored
  // as -1 for true and 0 for false.
  const QMap<QString, QString> expected{{"AutoHideScrollbars", "-1"}, {"HttpServerPort", "8080"},
                                        {"ShowBreadCrumb", "-1"},     {"ShowRSS", "0"},
                                        {"ShowRuler", "0"},           {"ShowSmallerLibItems", "0"},
                                        {"Skin", "Office2019Colorful"}};
  // Checks only the keys listed above; further keys in the section don't fail the test.
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_EQ(general.value(it.key()), it.value()) << it.key().toStdString();
  EXPECT_EQ(Saved(QStringLiteral("Importers")).value(QStringLiteral("UseBuiltInChmDecompiler")), QStringLiteral("0"));
  const auto highlighters = Saved(QStringLiteral("SyntaxHighlighters"));
  EXPECT_EQ(highlighters.value(QStringLiteral("ConvertParagraphs")), QStringLiteral("-1"));
  EXPECT_EQ(highlighters.value(QStringLiteral("FontSize")), QStringLiteral("10"));
  // Only the presence of the name is checked, not its value.
  EXPECT_TRUE(highlighters.contains(QStringLiteral("FontName")));
  const auto ai = Saved(QStringLiteral("AiAssistant"));
  EXPECT_EQ(ai.value(QStringLiteral("ConnectionTimeOut")), QStringLiteral("60000"));
  EXPECT_EQ(ai.value(QStringLiteral("BaseURL")), QLatin1String(cXqvOpenAiDefaultBaseURL));
  // The folders are written as the edits showed them: the defaults.
  EXPECT_EQ(Options->GetOutputUserPath(), Dialog().edPathOutput->text());
  // Cancel writes nothing and tells nobody.
  Settings->ClearAll();
  // The section was emptied just before, so anything found in it now would have been written by
  // Cancel. SettingsChanged is still 1 from the OK run above.
  EXPECT_EQ(Run(nullptr, mrCancel), mrCancel);
  EXPECT_TRUE(Saved(QStringLiteral("General")).isEmpty());
  EXPECT_EQ(SettingsChanged, 1);
}

TEST_F(OptionsDialog, LanguageList) {
  Localization().Resources = QStringList{QStringLiteral("fr"), QStringLiteral("de")};
  // "%s (%s)", sorted; the active language selected, none when it is not
  // in the list.
  for (const int active : {0, 12, 16}) {
    Localization().ActiveLangId = active;
    Run(
        [active](TwinOptions& d) {
          QStringList texts;
          for (int i = 0; i < d.cmbLanguages->count(); ++i) texts << d.cmbLanguages->itemText(i);
          EXPECT_EQ(texts, (QStringList{QStringLiteral("Deutsch (German)"), QStringLiteral("English (English)"),
                                        QStringLiteral("Français (French)")}));
          const QString selected = active == 0 ? QStringLiteral("en") : active == 12 ? QStringLiteral("fr") : QString();
          EXPECT_EQ(d.cmbLanguages->currentData(XqvLanguageCodeRole).toString(), selected) << active;
        },
        mrOk);
  }
  // Three OK runs without a change of language save nothing, not even the one where no entry was
  // selected.
  EXPECT_TRUE(Localization().Saved.isEmpty());
  EXPECT_TRUE(Messages().isEmpty());
  Localization().ActiveLangId = 0;
}

TEST_F(OptionsDialog, DarkModeAndLanguageGiveOneNotice) {
  Localization().Resources = QStringList{QStringLiteral("fr")};
  Answer(mrOk);
  Run([](TwinOptions& d) {
    d.cbDarkMode->setChecked(true);
    // Looks the entry up by its language code, since its position depends on the sorting of the
    // display names.
    d.cmbLanguages->setCurrentIndex(d.cmbLanguages->findData(QStringLiteral("fr"), XqvLanguageCodeRole));
  });
  // Has to stop the test on a wrong count, because first() must not be called on an empty list.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(Messages().first(), QStringLiteral("Language will be changed next time Scrivane is restarted.\n"
                                               "Dark mode will be changed next time Scrivane is restarted."));
  EXPECT_EQ(Dialogs->Last().DlgType, mtInformation);
  // Only the code of the chosen language is saved, and only once.
  EXPECT_EQ(Localization().Saved, QStringList{QStringLiteral("fr")});
  EXPECT_EQ(Saved(QStringLiteral("General")).value(QStringLiteral("Skin")), QStringLiteral("Office2019Black"));

  // Reopened before a restart the box shows the running (light) skin; OK
  // writes the light skin back and tells so again.
  Answer(mrOk);
  Run([](TwinOptions& d) { EXPECT_FALSE(d.cbDarkMode->isChecked()); });
  // Messages gathers the boxes of the whole test, so two means one new box. It holds the dark mode
  // line alone, as the language was not changed in this run.
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_EQ(Messages().last(), QStringLiteral("Dark mode will be changed next time Scrivane is restarted."));
  EXPECT_EQ(Saved(QStringLiteral("General")).value(QStringLiteral("Skin")), QStringLiteral("Office2019Colorful"));

  // A stored skin of another name.
  Settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("Skin"), QStringLiteral("Blue"));
  // "Blue" is neither of the two skin names checked above; a plain OK on it still brings up the
  // notice, which needs an answer.
  Answer(mrOk);
  Run(nullptr);
  ASSERT_EQ(Messages().size(), 3);
  EXPECT_EQ(Messages().last(), QStringLiteral("Dark mode will be changed next time Scrivane is restarted."));
}

TEST_F(OptionsDialog, FolderResetLinkStoresAtOnce) {
  // The trailing slash matters: the edit is compared with this text exactly, and the default
  // folder is expected to end with one too.
  const QString mine = OptionsProcess().Home.Scratch(QStringLiteral("mydicts/"));
  QDir().mkpath(mine);
  Options->SetDictionariesUserPath(mine);
  int reloads = 0;
  // Added after the path was set, so that first change isn't counted. The handler refers to a
  // local variable and is therefore removed again before the test ends.
  const auto id = Options->OnDictionariesUserPathChanged().Add([&] { ++reloads; });
  QString shown;
  Run(
      [&](TwinOptions& d) {
        EXPECT_EQ(d.edPathDictionaries->text(), mine);
        auto* link = d.findChild<QLabel*>(QStringLiteral("lblResetPathDictionaries"));
        // Leaves only this callback, not the test. Run then still closes the dialog, and the
        // checks on the shown folder fail afterwards.
        ASSERT_NE(link, nullptr);
        // Emits the label's signal directly, which does the same as a click on the link without
        // needing its position.
        link->linkActivated(QStringLiteral("#"));
        shown = d.edPathDictionaries->text();
      },
      mrCancel);
  Options->OnDictionariesUserPathChanged().Remove(id);
  // The dialog was cancelled, so the one change event and the stored default both come from the
  // link itself and not from closing.
  EXPECT_EQ(reloads, 1);
  EXPECT_NE(shown, mine);
  EXPECT_EQ(Options->GetDictionariesUserPath(), shown);
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/Dictionaries/"))) << shown.toStdString();

  // The browse button takes the folder chosen.
  xqvtest::TDialogAnswer a;
  // The folder picker's answer needs both parts: Confirm for accepting and Folder for the choice.
  a.Confirm = true;
  a.Folder = mine;
  Dialogs->Then(a);
  Run([&](TwinOptions& d) {
    d.findChild<QToolButton*>(QStringLiteral("edPathStylesBrowse"))->click();
    EXPECT_EQ(d.edPathStyles->text().toStdString(), mine.toStdString());
  });
  EXPECT_EQ(Dialogs->Last().Caption, QStringLiteral("Select a directory"));
  // Unlike the reset link, the browsed folder is checked after the dialog has closed with OK.
  EXPECT_EQ(Options->GetStylesUserPath(), mine);
}

TEST_F(OptionsDialog, ShortcutRows) {
  // Starts with no overrides, so ZoomPlus is the only stored one and the count of two at the end
  // can be exact.
  Options->ResetKeyboardShortcuts();
  Options->SetShortCutFor(QStringLiteral("ZoomPlus"), 0x4000 | 'Q');
  Options->SaveToRegistry();
  Run([](TwinOptions& d) {
    // Three categories of their rows.
    EXPECT_EQ(d.grdShortcuts->topLevelItemCount(), 3);
    EXPECT_EQ(d.grdShortcuts->RowCount(), 18);
    EXPECT_EQ(d.grdShortcuts->RowByName(QStringLiteral("ZoomPlus"))->Value().toString(), QStringLiteral("Ctrl+Q"));
    // Reset: the default, written explicitly.
    d.findChild<QToolButton*>(QStringLiteral("btnResetZoomPlus"))->click();
    // The tag of a reset row is not 0, and the row does reach the ini below, whereas rows left
    // alone do not.
    EXPECT_NE(d.ShortcutRowTag(QStringLiteral("ZoomPlus")), 0);
    // Edit: the popup takes Ctrl+F2.
    QTimer::singleShot(0, [] {
      // Relies on the container returning the same popup the dialog has opened; keys sent to
      // another one would leave the shown popup waiting.
      auto popup = xqv::di::GlobalContainer().Resolve<IXqvCliFormOptionsShortcutPopup>();
      auto* p = dynamic_cast<TwinShortcutEditor*>(popup.get());
      QTest::keyClick(p, Qt::Key_F2, Qt::ControlModifier);
      p->btnOK->click();
    });
    d.findChild<QToolButton*>(QStringLiteral("btnEditFocusPanelToc"))->click();
    EXPECT_EQ(d.grdShortcuts->RowByName(QStringLiteral("FocusPanelToc"))->Value().toString(),
              QStringLiteral("Ctrl+F2"));
    // 0x4000 is the Ctrl bit and 0x71 the key F2, together 0x4071, which the row shows as
    // "Ctrl+F2".
    EXPECT_EQ(d.ShortcutRowTag(QStringLiteral("FocusPanelToc")), 0x4000 | 0x71);
  });
  const auto shortcuts = SavedProgram(QStringLiteral("Shortcuts"));
  EXPECT_EQ(shortcuts.value(QStringLiteral("FocusPanelToc")), QStringLiteral("Ctrl+F2"));
  // The reset row is stored with the text of its default and not dropped from the file.
  EXPECT_EQ(shortcuts.value(QStringLiteral("ZoomPlus")),
            TXqvShortCut::ShortCutToText(Options->GetDefaultShortCutFor(QStringLiteral("ZoomPlus"))));
  EXPECT_EQ(shortcuts.size(), 2) << "rows neither reset nor edited are not written";
}

TEST_F(OptionsDialog, CompilersAndPort) {
  const QString bin = OptionsProcess().Home.Scratch(QStringLiteral("bin"));
  QDir().mkpath(bin);
  // A small script that stands in for the compiler. It needs the execute permission to count as a
  // program when PATH is searched.
  QFile tool(bin + QStringLiteral("/chmcmd"));
  ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
  tool.write("#!/bin/sh\nexit 0\n");
  tool.close();
  tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", bin.toLocal8Bit() + ":" + oldPath);
  // A path that the reset has to replace; if it were still in force, the edit would not show the
  // tool found through PATH.
  Options->SetChmCompilerUserPath(QStringLiteral("/nowhere/hhc"));
  Settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("HttpServerPort"), QStringLiteral("abc"));
  Answer(mrYes);
  Run([](TwinOptions& d) { d.actnResetCompilers->trigger(); });
  // value(0) gives an empty string when there was no box, so a missing question fails the check
  // without ending in an invalid access.
  EXPECT_TRUE(Messages().value(0).contains(QStringLiteral("\"Compilers\""))) << Messages().value(0).toStdString();
  Run([&](TwinOptions& d) {
    EXPECT_EQ(d.edChmCompilerPath->text(), bin + QStringLiteral("/chmcmd"));
    EXPECT_EQ(d.edHttpServerPort->value(), 8080);
    // Sets the text of the spin box's inner edit, since setValue can't express "abc" and typed
    // letters would be refused. OK is still expected to store 8080.
    d.edHttpServerPort->findChild<QLineEdit*>()->setText(QStringLiteral("abc"));
  });
  // PATH belongs to the whole process, so the old value goes back as soon as the dialogs are done.
  qputenv("PATH", oldPath);
  EXPECT_EQ(Saved(QStringLiteral("General")).value(QStringLiteral("HttpServerPort")), QStringLiteral("8080"));
}

TEST_F(OptionsDialog, ScriptEditorWithItsSupport) {
  // Registered before the dialog is shown, as the page is enabled only when the service can be
  // found.
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceSynEdit>(std::make_shared<TSynEditStandIn>());
  Run([](TwinOptions& d) {
    EXPECT_TRUE(d.lytMain->isTabEnabled(d.lytMain->indexOf(d.grdScriptEditor->parentWidget())));
    EXPECT_TRUE(d.actnResetScriptEditor->isEnabled());
    // The paired lines show the defaults in both halves.
    EXPECT_EQ(d.ScriptEditorValue(QStringLiteral("EditorFontSize")).toInt(), 11);
    EXPECT_EQ(d.ScriptEditorValue(QStringLiteral("GutterFontSize")).toInt(), 9);
    EXPECT_FALSE(d.ScriptEditorValue(QStringLiteral("CompleteBrackets")).toBool());
    EXPECT_TRUE(d.ScriptEditorValue(QStringLiteral("CompleteQuotes")).toBool());
    EXPECT_TRUE(d.ScriptEditorValue(QStringLiteral("SmartTabDelete")).toBool());
    EXPECT_TRUE(d.ScriptEditorValue(QStringLiteral("BookmarksVisible")).toBool());
    EXPECT_EQ(d.ScriptEditorValue(QStringLiteral("TabWidth")).toInt(), 4);
    EXPECT_NE(d.grdScriptEditor->findChild<QWidget*>(QStringLiteral("pairEnhancedHomeKey")), nullptr);
    d.SetScriptEditorValue(QStringLiteral("TabWidth"), 8);
  });
  auto written = Saved(QStringLiteral("ScriptEditor"));
  // OK writes the full set of 31 entries, not just the changed one.
  EXPECT_EQ(written.size(), 31);
  EXPECT_EQ(written.value(QStringLiteral("TabWidth")), QStringLiteral("8"));
  EXPECT_EQ(written.value(QStringLiteral("CompleteQuotes")), QStringLiteral("-1"));
  EXPECT_EQ(written.value(QStringLiteral("GutterShowLeasingZeros")), QStringLiteral("0"));

  // Its reset clears the section and shows the defaults again.
  Answer(mrYes);
  Run([](TwinOptions& d) {
    d.actnResetScriptEditor->trigger();
    EXPECT_EQ(d.ScriptEditorValue(QStringLiteral("TabWidth")).toInt(), 4);
  });
  // The defaults shown after the reset are not written back as entries.
  EXPECT_TRUE(Saved(QStringLiteral("ScriptEditor")).isEmpty());
}

TEST_F(OptionsDialog, ModelListFromTheChatService) {
  xqv::di::GlobalContainer().RegisterFactory<IXqvCliServiceOpenAI>(
      xqv::di::Lifetime::Transient, [] { return std::make_shared<TChatStandIn>(); });
  // Deliberately out of order: the dialog has to show them sorted, and with b, a, c an unsorted
  // list would be noticed.
  ChatScript().Models = QStringList{QStringLiteral("gpt-b"), QStringLiteral("gpt-a"), QStringLiteral("gpt-c")};
  Run([](TwinOptions& d) {
    EXPECT_TRUE(d.cmbAiModel->isEnabled());
    // Neither this address nor the token has been saved when the list is fetched, so the checks on
    // the recorded setup prove that the dialog passes the current field contents.
    d.grdAiAssistant->RowByName(QStringLiteral("BaseURL"))->SetValue(QStringLiteral("http://127.0.0.1:9/v1"));
    d.edAiToken->setText(QStringLiteral("sk-secret"));
    d.grdAiAssistantRowModelEditPropertiesInitPopup();
    QStringList items;
    for (int i = 0; i < d.cmbAiModel->count(); ++i) items << d.cmbAiModel->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("gpt-a"), QStringLiteral("gpt-b"), QStringLiteral("gpt-c")}));
    EXPECT_EQ(ChatScript().SetupBaseURL, QStringLiteral("http://127.0.0.1:9/v1"));
    EXPECT_EQ(ChatScript().SetupToken, QStringLiteral("sk-secret"));
    // Index 1 of the sorted list is "gpt-b", the name expected in the ini below.
    d.cmbAiModel->setCurrentIndex(1);
    // The token is masked until revealed.
    EXPECT_EQ(d.edAiToken->echoMode(), QLineEdit::Password);
    d.btnAiTokenReveal->click();
    EXPECT_EQ(d.edAiToken->echoMode(), QLineEdit::Normal);
  });
  const auto ai = Saved(QStringLiteral("AiAssistant"));
  EXPECT_EQ(ai.value(QStringLiteral("Model")), QStringLiteral("gpt-b"));
  QFile ini(SettingsIni());
  // Must stop here on failure: an unopened file reads as empty, and the check that the token is
  // absent would then pass for no reason.
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_FALSE(ini.readAll().contains("sk-secret"));
  // A fresh settings object has to get the token back through LoadSettings, which shows that it
  // was stored, only not readably in Settings.ini.
  TXqvOpenAiSettings back;
  back.LoadSettings();
  EXPECT_EQ(back.GetToken(), QStringLiteral("sk-secret"));

  // A failing endpoint leaves exactly the error entry.
  ChatScript().Fail = true;
  Run([](TwinOptions& d) {
    EXPECT_EQ(d.edAiToken->echoMode(), QLineEdit::Password) << "a new show masks again";
    d.grdAiAssistantRowModelEditPropertiesInitPopup();
    ASSERT_EQ(d.cmbAiModel->count(), 1);
    EXPECT_EQ(d.cmbAiModel->itemText(0),
              QStringLiteral("An error occurred while retrieving the list of models for this URL"));
  });
  // The error entry was the only item in the list when OK was pressed, and the model stored
  // earlier has to survive that.
  EXPECT_EQ(Saved(QStringLiteral("AiAssistant")).value(QStringLiteral("Model")), QStringLiteral("gpt-b"))
      << "the error text is no model";
}

// Each reset answered No changes nothing and leaves the dialog open.
TEST_F(OptionsDialog, ResetsAnsweredNo) {
  // One row for each reset action: the list of names expected in the question, the kind of box,
  // and whether the note about closing the program follows. The rows with the note are the three
  // actions the next test tries with a project open.
  struct TCase {
    const char* Action;
    const char* List;
    TMsgDlgType Kind;
    bool Note;
  } cases[] = {
      {"actnResetHistory", "Recent projects; Recent folders; Recent HTTP server URLs", mtConfirmation, false},
      {"actnResetFormsPanelsToolbars", "Position of Forms and Panels; Toolbar customization", mtWarning, true},
      {"actnResetGeneralSettings", "General settings", mtWarning, true},
      {"actnResetImporters", "Importers", mtConfirmation, false},
      {"actnResetCompilers", "Compilers", mtConfirmation, false},
      {"actnResetCustomPaths", "Custom paths", mtConfirmation, false},
      {"actnResetKeyboardShortcuts", "Keyboard shortcuts", mtConfirmation, false},
      {"actnResetSyntaxHighlighter", "Syntax highlighter", mtConfirmation, false},
      {"actnResetAll",
       "Recent projects; Recent folders; Recent HTTP server URLs; General settings; Importers; Compilers; Custom "
       "paths; Position of Forms and Panels; Toolbar customization; Keyboard shortcuts; Script editor; Syntax "
       "highlighter",
       mtWarning, true},
  };
  // These values differ from the defaults (off and 10), so a reset carried out in spite of No
  // would show in the checks at the end.
  Settings->SetSettingValue(QStringLiteral("Importers"), QStringLiteral("UseBuiltInChmDecompiler"), true);
  Settings->SetSettingValue(QStringLiteral("SyntaxHighlighters"), QStringLiteral("FontSize"), 20);
  Options->AddRecentProject(OptionsProcess().Home.Scratch(QStringLiteral("a.xqv")));
  Options->SetShortCutFor(QStringLiteral("ZoomMinus"), 0x4000 | 'M');
  for (const TCase& c : cases) {
    // Requests grows over the whole loop, so the count is taken for each case; exactly one more
    // means that one question was asked and none followed.
    const size_t before = Dialogs->Requests().size();
    Answer(mrNo);
    Run(
        [&](TwinOptions& d) {
          d.findChild<QAction*>(QLatin1String(c.Action))->trigger();
          EXPECT_TRUE(d.isVisible()) << c.Action;
        },
        mrCancel);
    ASSERT_EQ(Dialogs->Requests().size(), before + 1) << c.Action;
    const xqvtest::TDialogRequest& r = Dialogs->Last();
    // For the importers the quoted part is just "Importers"; for the full reset it is all the
    // names joined with semicolons.
    QString text = QStringLiteral("The following settings will be reset: \"%1\".\nThis action can't be undone. Do you "
                                  "want to continue ?")
                       .arg(QLatin1String(c.List));
    if (c.Note) text += QStringLiteral("\n\nNote: The application will be automatically closed when done.");
    EXPECT_EQ(r.Text, text) << c.Action;
    EXPECT_EQ(r.DlgType, c.Kind) << c.Action;
    EXPECT_TRUE(r.Buttons == (TMsgDlgButtons{mbYes, mbNo})) << c.Action;
  }
  EXPECT_TRUE(Settings->GetSettingValueAsBool(QStringLiteral("Importers"), QStringLiteral("UseBuiltInChmDecompiler"),
                                              false));
  EXPECT_EQ(Settings->GetSettingValueAsInteger(QStringLiteral("SyntaxHighlighters"), QStringLiteral("FontSize"), 0), 20);
  EXPECT_EQ(Options->GetRecentProjects().size(), 1);
  EXPECT_EQ(Options->GetShortCutFor(QStringLiteral("ZoomMinus")).ShortCutValue(), 0x4000 | 'M');
  // 0 means that no reset has been noted for the end of the program.
  EXPECT_EQ(Options->GetResetStatus(), 0);
}

TEST_F(OptionsDialog, ResetsThatCloseTheProgramNeedClosedProjects) {
  // Called before the first use of XqvProjects further down.
  XqvRegisterFuncObjects();
  xqvtest::TempDir project;
  // Declared after the folder, so on an early exit from the test the connection goes away before
  // the folder does.
  auto connection =
      std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  ASSERT_FALSE(XqvProjects->NewProject(project.file(QStringLiteral("book.xqv"))).isEmpty());
  ASSERT_TRUE(TXqvProjects::GetProjectIsOpen());
  for (const char* action : {"actnResetFormsPanelsToolbars", "actnResetGeneralSettings", "actnResetAll"}) {
    // The refusal has only an OK button, and it comes in place of the Yes/No question, so one
    // answer for each action is enough.
    Answer(mrOk);
    Run([&](TwinOptions& d) { d.findChild<QAction*>(QLatin1String(action))->trigger(); }, mrCancel);
    EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("This action can only be performed when projects are closed. "
                                                   "Please close any open projects and try again."))
        << action;
    EXPECT_EQ(Dialogs->Last().DlgType, mtError);
    EXPECT_TRUE(Dialogs->Last().Buttons == TMsgDlgButtons{mbOK});
  }
  EXPECT_EQ(Options->GetResetStatus(), 0);
  // The project is closed while its connection still exists; only then is the connection dropped.
  XqvProjects->CloseProject();
  connection.reset();
}

// "Reset Everything" ends the event loop; what is written at exit is only
// defaults (edits of the other tabs are not applied).
TEST_F(OptionsDialog, ResetEverythingEndsTheProgram) {
  // From here on one value goes into each place the reset has to empty: two sections of
  // Settings.ini, then the recent projects, the shortcuts and a folder in Program.ini. Without
  // them the checks for emptiness would prove nothing.
  Settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("ShowRuler"), true);
  Settings->SetSettingValue(QStringLiteral("AiAssistant"), QStringLiteral("Model"), QStringLiteral("m"));
  Options->AddRecentProject(OptionsProcess().Home.Scratch(QStringLiteral("a.xqv")));
  Options->SetShortCutFor(QStringLiteral("ZoomMinus"), 0x4000 | 'M');
  Options->SetOutputUserPath(OptionsProcess().Home.Scratch(QStringLiteral("out")));
  Answer(mrYes);
  // Neither mrOk nor mrCancel, so a Run that did not finish can be told from both.
  int result = -1;
  // The dialog has to run inside exec, because a request to quit made before the loop starts has
  // no effect. The timer is therefore set first and fires once exec is running.
  QTimer::singleShot(0, [&] {
    result = Run([](TwinOptions& d) {
      // An edit left pending on purpose: if closing applied it, a General section would turn up
      // again below.
      d.cbShowRuler->setChecked(true);
      d.actnResetAll->trigger();
    });
  });
  const int exitCode = QCoreApplication::exec();  // the program's event loop
  EXPECT_EQ(exitCode, 0);
  // Run would have closed the dialog with mrOk, so mrCancel shows that the reset closed it by
  // itself.
  EXPECT_EQ(result, mrCancel);
  // Saves as the program does at exit and then collects the lines that begin with a bracket, the
  // section headings. If there is no file to open, the list stays empty, which counts as nothing
  // stored.
  const QStringList sections = [&] {
    Settings->SaveSettingsToRegistry(QLatin1String(xqvtest::kSettingsKey));
    QStringList found;
    QFile ini(SettingsIni());
    if (ini.open(QIODevice::ReadOnly))
      for (const QByteArray& line : ini.readAll().split('\n'))
        if (line.startsWith('[')) found << QString::fromUtf8(line);
    return found;
  }();
  EXPECT_TRUE(sections.isEmpty()) << sections.join(' ').toStdString();
  EXPECT_TRUE(SavedProgram(QStringLiteral("Shortcuts")).isEmpty());
  EXPECT_TRUE(SavedProgram(QStringLiteral("RecentProjects")).isEmpty());
  // A missing key and an empty entry both pass, since a null QString equals an empty one.
  EXPECT_EQ(SavedProgram(QStringLiteral("Program")).value(QStringLiteral("UserPathOutput")), QString());
}

}  // namespace
