/*
 * Hosts one window that serves both for writing, building and running script files and for editing
 * a template's script on behalf of a caller. FScriptEditorMode decides which: EditTemplateScript
 * sets it before showing, FormShow applies it, and done puts it back to semScript after closing.
 * Commands that would replace the text ask CanDiscard first, and so does closing, with
 * FResultAtClose carrying the pending result into that question. Build and run work on the
 * editor's current text and report into the log tree.
 */
#include "Xqv.Cli.Forms.Editor.Script.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

#include "Xqv.Cli.CodeEditors.Traced.h"
#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.ScriptBuildLog.h"
#include "Xqv.Cli.Services.Components.SynEdit.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.TextDecode.h"
#include "u_Cli_Func_Generator.h"

namespace {

const QStringList kScriptFilters = {QStringLiteral("Scrivane Script file  (*.pas)|*.pas"),
                                    QStringLiteral("All Files  (*.*)|*.*")};
// Scripts larger than this are not read into the editor.
constexpr qint64 kMaxScriptSize = 64 * 1024 * 1024;

// Runs a piece of code when the scope ends, on a normal return as well as on an exception. The
// body must be set and must not throw, because an exception leaving a destructor ends the program.
// Copying is forbidden so that the body runs once.
class TOnExit {
 public:
  explicit TOnExit(std::function<void()> aBody) : FBody(std::move(aBody)) {}
  ~TOnExit() { FBody(); }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  std::function<void()> FBody;
};

// Reduces Windows and lone carriage-return breaks to "\n". The pair has to be replaced first:
// "a\r\nb" becomes "a\nb", while the other order would turn it into "a\n\nb" and double the lines.
QString NormalizedBreaks(QString aText) {
  aText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  aText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return aText;
}

}  // namespace

TwinScriptEditor::TwinScriptEditor(QWidget* aParent) : TXqvForm(aParent) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Any of these services can be missing, so later code tests the pointers before calling through
  // them. A missing notification service also means no file dialogs, and a missing scripter means
  // RunScript returns false.
  FSvcScripter = c.TryResolve<IXqvCliServiceScripter>();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcSettings = c.TryResolve<IXqvServiceSettings>();
  FSvcSynEdit = c.TryResolve<IXqvCliServiceSynEdit>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();

  setObjectName(QStringLiteral("winScriptEditor"));
  setWindowTitle(XqvTr("Script authoring and execution"));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  resize(900, 640);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Create and execute Scrivane scripts"),
                                        XqvTr("Load, edit and execute scripts using the Scrivane API"), 183, header);

  // Creates an action and stores it in the member passed by reference. Adding the action to the
  // window itself lets its shortcut work wherever the focus is inside the window, not just through
  // the toolbar.
  const auto action = [this](QAction*& anAction, const char* aName, const char* aCaption, const QKeySequence& aKey,
                             std::function<void()> aBody) {
    anAction = new QAction(XqvTr(aCaption), this);
    anAction->setObjectName(QLatin1String(aName));
    if (!aKey.isEmpty()) anAction->setShortcut(aKey);
    anAction->setShortcutContext(Qt::WindowShortcut);
    addAction(anAction);
    connect(anAction, &QAction::triggered, this, [body = std::move(aBody)] { body(); });
  };
  action(actnScriptBuild, "actnScriptBuild", "Build script", QKeySequence(Qt::SHIFT | Qt::Key_F9),
         [this] { BuildScript(); });
  action(actnScriptRun, "actnScriptRun", "Run script", QKeySequence(Qt::Key_F9), [this] { RunScript(); });
  action(actnScriptLoad, "actnScriptLoad", "Load script", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { LoadScript(); });
  action(actnScriptSave, "actnScriptSave", "Save script", QKeySequence(Qt::CTRL | Qt::Key_S),
         [this] { SaveScript(false); });
  action(actnScriptSaveAs, "actnScriptSaveAs", "Save as...", QKeySequence(), [this] { SaveScript(true); });
  action(actnScriptNew, "actnScriptNew", "New script", QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
    // NewScript drops the text without asking, since ApplyMode also uses it to start with a fresh
    // script. The question therefore has to come here.
    if (CanDiscard()) NewScript();
  });
  // The program's help on scripts and the script language.
  static constexpr int kScriptHelpContext = 99;
  action(actnScriptHelp, "actnScriptHelp", "Help", QKeySequence(Qt::Key_F1),
         [] { XqvShowProgramHelp(kScriptHelpContext); });
  actnScriptHelp->setToolTip(XqvTr("Help on script syntax"));
  action(actnFindReplace, "actnFindReplace", "Find / Replace", QKeySequence(Qt::CTRL | Qt::Key_F),
         [this] { FindReplace(); });
  QStyle* st = style();
  actnScriptNew->setIcon(st->standardIcon(QStyle::SP_FileIcon));
  actnScriptLoad->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
  actnScriptSave->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
  actnScriptBuild->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
  actnScriptRun->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
  actnFindReplace->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
  actnScriptHelp->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));

  barTools = new QToolBar(this);
  barTools->setObjectName(QStringLiteral("barTools"));
  barTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  barTools->setIconSize(QSize(16, 16));
  auto* nameBox = new QWidget(barTools);
  auto* nameRow = new QHBoxLayout(nameBox);
  nameRow->setContentsMargins(4, 0, 4, 0);
  auto* lblName = new QLabel(XqvTr("Script name :"), nameBox);
  edScriptName = new QLineEdit(nameBox);
  edScriptName->setObjectName(QStringLiteral("edScriptName"));
  edScriptName->setFixedWidth(173);
  lblName->setBuddy(edScriptName);
  nameRow->addWidget(lblName);
  nameRow->addWidget(edScriptName);
  // A widget placed in a toolbar is shown and hidden through the action returned here, not through
  // the widget's own visibility, so ApplyMode needs this pointer.
  FNameBoxAction = barTools->addWidget(nameBox);
  barTools->addAction(actnScriptNew);
  mnuScripts = new QMenu(this);
  mnuScripts->setObjectName(QStringLiteral("mnuScripts"));
  // The list is rebuilt each time the menu opens, so scripts added or removed on disk show up
  // without reopening the window.
  connect(mnuScripts, &QMenu::aboutToShow, this, [this] { FillScriptsMenu(); });
  barTools->addAction(actnScriptLoad);
  // The tool button exists only once the action has been added to the toolbar. With the popup mode
  // below, a click on the button itself loads through the dialog, while its arrow opens the list
  // of scripts.
  btnLoad = qobject_cast<QToolButton*>(barTools->widgetForAction(actnScriptLoad));
  if (btnLoad) {
    btnLoad->setMenu(mnuScripts);
    btnLoad->setPopupMode(QToolButton::MenuButtonPopup);
  }
  barTools->addAction(actnScriptSave);
  barTools->addAction(actnScriptSaveAs);
  barTools->addSeparator();
  barTools->addAction(actnScriptBuild);
  barTools->addAction(actnScriptRun);
  barTools->addSeparator();
  barTools->addAction(actnFindReplace);
  barTools->addSeparator();
  barTools->addAction(actnScriptHelp);
  root->addWidget(barTools);

  // The name box checks its rules on Enter and marks a refused name.
  QAction* nameError =
      edScriptName->addAction(st->standardIcon(QStyle::SP_MessageBoxCritical), QLineEdit::TrailingPosition);
  // The event filter finds this action by its object name, so the text must stay the same in both
  // places.
  nameError->setObjectName(QStringLiteral("actnNameError"));
  nameError->setVisible(false);
  // Typing hides the mark at once; it returns only when Enter is pressed on a name that is still
  // refused.
  connect(edScriptName, &QLineEdit::textEdited, this, [nameError] { nameError->setVisible(false); });
  // Enter validates the name (and does not press the default button).
  edScriptName->installEventFilter(this);

  splMain = new QSplitter(Qt::Vertical, this);
  splMain->setObjectName(QStringLiteral("splMain"));
  SynEditScript = new TXqvSynEdit(splMain);
  SynEditScript->setObjectName(QStringLiteral("SynEditScript"));
  SynEditScript->SetTabWidth(4);
  SynEditScript->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(SynEditScript, &QWidget::customContextMenuRequested, this, [this](const QPoint& aPos) {
    QMenu menu(this);
    menu.addAction(XqvTr("Cut"), SynEditScript, &QPlainTextEdit::cut, QKeySequence::Cut);
    menu.addAction(XqvTr("Copy"), SynEditScript, &QPlainTextEdit::copy, QKeySequence::Copy);
    menu.addAction(XqvTr("Paste"), SynEditScript, &QPlainTextEdit::paste, QKeySequence::Paste);
    menu.addAction(XqvTr("Select All"), SynEditScript, &QPlainTextEdit::selectAll, QKeySequence::SelectAll);
    menu.addSeparator();
    menu.addAction(actnFindReplace);
    menu.exec(SynEditScript->mapToGlobal(aPos));
  });
  connect(SynEditScript->document(), &QTextDocument::modificationChanged, this, [this] { UpdateActions(); });
  // Answers the editor for each match found by the find and replace dialog. Equal search and
  // replacement texts are skipped without a question, as replacing would change nothing. Any
  // answer other than Yes, No or Yes to all cancels the whole run, including the -1 that Notify
  // returns when there is no notification service.
  SynEditScript->SetOnReplaceText([this](const QString& aSearch, const QString& aReplace, int, int) {
    if (aSearch == aReplace) return raSkip;
    const int answer = Notify(XqvTr("Replace this occurrence of \"%1\" ?").arg(aSearch), mtConfirmation,
                              {mbYes, mbNo, mbCancel, mbYesToAll});
    if (answer == mrYes) return raReplace;
    if (answer == mrNo) return raSkip;
    if (answer == mrYesToAll) return raReplaceAll;
    return raCancel;
  });

  tlLog = new TXqvScriptBuildLog(splMain);
  tlLog->setObjectName(QStringLiteral("tlLog"));
  connect(tlLog, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* anItem) { LogLineActivated(anItem); });
  splMain->addWidget(SynEditScript);
  splMain->addWidget(tlLog);
  splMain->setStretchFactor(0, 3);
  splMain->setStretchFactor(1, 1);
  root->addWidget(splMain, 1);

  const TXqvFooterPanel footer =
      XqvAddFooterPanel(this, root, {{"btnSave", XqvTr("Save"), mrOk, true}, {"btnClose", XqvTr("Close"), mrCancel}});
  // The positions follow the list passed above: 0 is Save, 1 is Close. Both buttons end in done
  // with their own result, and CanDiscard uses that to tell saving from closing in template mode.
  btnSave = footer.Buttons.value(0);
  btnClose = footer.Buttons.value(1);
  pnlFooterSave = btnSave;

  // The window's own script host, with the whole API and a generator info
  // of its own.
  FDummyGeneratorInfo = std::make_unique<TXqvGeneratorInfo>();
  if (FSvcScripter) {
    FSvcScripter->SetUseHtmlFilter(false);
    FSvcScripter->RegisterAll();
    // The script host receives the address of the owning pointer, not of the object it owns. The
    // pointer must therefore stay a member at a fixed place, and it is filled before this call.
    FSvcScripter->SetVariableAddress_GeneratorInfo(&FDummyGeneratorInfo);
    FSvcScripter->OnPrint().Add([this](const QString& aText) { tlLog->AddPrintedText(aText); });
  }
  // UpdateActions reads the mode, so it has to be set first.
  FScriptEditorMode = semScript;
  UpdateActions();
}

TwinScriptEditor::~TwinScriptEditor() = default;

// Returns the user's answer, or -1 when there is no notification service. Since -1 matches none of
// the answers the callers test for, a question that cannot be asked counts as Cancel: replacing
// stops, and modified text is not discarded.
int TwinScriptEditor::Notify(const QString& aMessage, int aType, std::initializer_list<int> aButtons) {
  if (!FSvcUserNotification) return -1;
  TMsgDlgButtons buttons;
  for (int b : aButtons) buttons.Include(TMsgDlgBtn(b));
  return FSvcUserNotification->NotifyUser(aMessage, TMsgDlgType(aType), buttons, -1);
}

// --- log -------------------------------------------------------------------------

QTreeWidget* TwinScriptEditor::Log() const { return tlLog; }

QTreeWidgetItem* TwinScriptEditor::AddLog(const QString& aText, TXqvGeneratorLogType aKind, int aLine, int aColumn) {
  return tlLog->AddLog(aText, aKind, aLine, aColumn);
}

void TwinScriptEditor::LogIndent() { tlLog->Indent(); }

void TwinScriptEditor::LogOutdent() { tlLog->Outdent(); }

void TwinScriptEditor::LogLineActivated(QTreeWidgetItem* anItem) { TXqvScriptBuildLog::GoToLine(anItem, SynEditScript); }

bool TwinScriptEditor::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == edScriptName && aEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(aEvent)->key();
    // Return is the main key and Enter the one on the keypad; both are handled alike. An empty
    // problem text hides the mark and clears both tooltips. Returning true swallows the key. This
    // check only informs the user; CheckTemplateScript is what can keep the window open.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      const QString problem = NameProblem(edScriptName->text().trimmed());
      if (QAction* error = edScriptName->findChild<QAction*>(QStringLiteral("actnNameError"))) {
        error->setVisible(!problem.isEmpty());
        error->setToolTip(problem);
      }
      edScriptName->setToolTip(problem);
      return true;
    }
  }
  return TXqvForm::eventFilter(aWatched, aEvent);
}

// --- build and run -----------------------------------------------------------------

bool TwinScriptEditor::BuildScript() {
  // The last argument is false for an ordinary script and true in the template and dynamic content
  // modes.
  return tlLog->Build(FSvcScripter.get(), SynEditScript->toPlainText(), FScriptEditorMode != semScript);
}

// Builds first and runs only what has been built, so the current text is what runs, saved or not.
// A failed build returns false before a "Running" entry is logged.
bool TwinScriptEditor::RunScript() {
  TXqvDataControlsSuspended frozen;
  if (!BuildScript()) return false;
  AddLog(XqvTr("Running") + QStringLiteral("..."), TXqvGeneratorLogType::ltInfo);
  LogIndent();
  QElapsedTimer watch;
  watch.start();
  // Declared after the watch, which its body reads, so it is destroyed before it. It closes the
  // log step on each way out, after any runtime messages have been added, and the time covers the
  // run without the build.
  const TOnExit done([&] { tlLog->EndStep(watch.elapsed()); });
  const bool ok = FSvcScripter && FSvcScripter->RunScript(true);
  if (!ok && FSvcScripter) tlLog->AddScriptMessages(FSvcScripter->GetMessagesRuntime());
  return ok;
}

// --- files ---------------------------------------------------------------------------

bool TwinScriptEditor::NewScript() {
  // Replaces the text with an empty program body and detaches it from any file, so the next save
  // asks for a name. Clearing the modified flag at the end keeps CanDiscard from asking about a
  // script nobody has touched. A failure is reported as false, not as an exception.
  try {
    SynEditScript->clear();
    SetCurrentFileName(QString());
    SynEditScript->setPlainText(QStringLiteral("begin\n  \nend."));
    SynEditScript->SetCaret(2, 1);
    SynEditScript->ClearUndo();
    SynEditScript->SetModified(false);
    return true;
  } catch (...) {
    return false;
  }
}

void TwinScriptEditor::SetCurrentFileName(const QString& aFileName) {
  if (aFileName == FCurrentFileName) return;
  FCurrentFileName = aFileName.trimmed();
  // With the caption "Editor" and the file "/work/demo.pas" the title becomes "Editor - demo.pas";
  // without a file it is the caption alone. FInitialFormCaption is filled by the first FormShow.
  // Both values go into a single arg call, so a "%2" inside the caption is not replaced.
  setWindowTitle(FCurrentFileName.isEmpty()
                     ? FInitialFormCaption
                     : QStringLiteral("%1 - %2").arg(FInitialFormCaption, QFileInfo(FCurrentFileName).fileName()));
}

// Replaces the text without asking, so callers must have settled unsaved changes beforehand. The
// name and text change only after the file has been read and decoded.
void TwinScriptEditor::LoadFile(const QString& aFileName) {
  QFile f(aFileName);
  // The size is checked before reading, so an oversized file costs no memory. A file of exactly 64
  // MiB still loads. On refusal the editor keeps its text and file name.
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxScriptSize) {
    Notify(XqvTr("The file \"%1\" cannot be read.").arg(aFileName), mtError, {mbOK});
    return;
  }
  const QString text = NormalizedBreaks(XqvDecodeTextDetect(f.readAll()));
  SetCurrentFileName(aFileName);
  SynEditScript->setPlainText(text);
  SynEditScript->ClearUndo();
  SynEditScript->SetModified(false);
}

// True tells CanDiscard that the text may go. Outside script mode there is no file to write,
// because a template's text returns to its caller through EditTemplateScript; a plain save of
// unmodified text has nothing to do either. False means the save failed or no file was chosen.
bool TwinScriptEditor::SaveScript(bool doChooseFile) {
  if (FScriptEditorMode != semScript) return true;
  if (!doChooseFile && !SynEditScript->Modified()) return true;
  if (doChooseFile || FCurrentFileName.isEmpty()) {
    const QString chosen =
        FSvcUserNotification
            ? FSvcUserNotification->SaveDialog(kScriptFilters,
                                               FOptionsSettings ? FOptionsSettings->GetScriptsUserPath() : QString(),
                                               QString(), QStringLiteral("pas"), 1, QString())
            : QString();
    if (!chosen.isEmpty()) SetCurrentFileName(chosen);
  }
  // A script that has no file after the dialog is not saved.
  if (FCurrentFileName.isEmpty()) return false;
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed save
  // leaves the old file as it was. Commit also fails after an earlier write error, which is why
  // the result of write is not tested separately.
  QSaveFile f(FCurrentFileName);
  QString error;
  if (!f.open(QIODevice::WriteOnly))
    error = f.errorString();
  else {
    f.write(SynEditScript->toPlainText().toUtf8());
    if (!f.commit()) error = f.errorString();
  }
  if (!error.isEmpty()) {
    Notify(XqvTr("An error occurred while saving the file: \"%1\"").arg(error), mtError, {mbOK});
    return false;
  }
  // Cleared only after a successful commit. The document then signals the change, and
  // UpdateActions disables Save.
  SynEditScript->SetModified(false);
  return true;
}

void TwinScriptEditor::LoadScript() {
  // Asked before the dialog opens. If the user answers Yes and the save fails or is cancelled, the
  // load stops here with the old text intact.
  if (!CanDiscard()) return;
  const QString chosen =
      FSvcUserNotification ? FSvcUserNotification->OpenDialog(
                                 kScriptFilters, FOptionsSettings ? FOptionsSettings->GetScriptsUserPath() : QString(),
                                 1, QStringLiteral("pas"), QStringLiteral("Scripts"))
                           : QString();
  if (!chosen.isEmpty()) LoadFile(chosen);
}

void TwinScriptEditor::OpenListedScript(const QString& aPath) {
  if (!CanDiscard()) return;
  // The menu was filled earlier, so the file may have gone since it was listed.
  if (QFileInfo(aPath).isFile())
    LoadFile(aPath);
  else
    Notify(XqvTr("File \"%1\" doesn't exist").arg(aPath), mtError, {mbOK});
}

// Lists the ".pas" files directly inside the user and system folders, without subfolders, sorted
// by name regardless of case. A folder that is not set or does not exist gets no heading.
void TwinScriptEditor::FillScriptsMenu() {
  mnuScripts->clear();
  const auto group = [this](const QString& aFolder, const char* aCaption) {
    if (aFolder.isEmpty() || !QFileInfo(aFolder).isDir()) return;
    mnuScripts->addSection(XqvTr(aCaption));
    const QFileInfoList files =
        QDir(aFolder).entryInfoList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : files) {
      QAction* a = mnuScripts->addAction(fi.fileName());
      a->setData(fi.absoluteFilePath());
      // Copied into the handler by value, because the list entry it comes from is gone by the time
      // the user clicks.
      const QString path = fi.absoluteFilePath();
      connect(a, &QAction::triggered, this, [this, path] { OpenListedScript(path); });
    }
  };
  if (FOptionsSettings) {
    group(FOptionsSettings->GetScriptsUserPath(), "User scripts");
    group(FOptionsSettings->GetScriptsSystemPath(), "System scripts");
  }
}

// --- modes and checks --------------------------------------------------------------

void TwinScriptEditor::UpdateActions() {
  const bool script = FScriptEditorMode == semScript;
  actnScriptRun->setEnabled(script);
  actnScriptLoad->setEnabled(script);
  actnScriptNew->setEnabled(script);
  actnScriptSaveAs->setEnabled(script);
  actnScriptSave->setEnabled(script && SynEditScript->Modified());
}

// Fits the window to the mode on each showing. Script mode starts a new script, which drops
// whatever the editor held. Template mode must not do that, because EditTemplateScript has already
// put the caller's text into the editor.
void TwinScriptEditor::ApplyMode() {
  switch (FScriptEditorMode) {
    case semDynamicContent:
      break;
    case semScript:
      for (QAction* a : {actnScriptNew, actnScriptLoad, actnScriptSave, actnScriptSaveAs, actnScriptRun})
        a->setVisible(true);
      FNameBoxAction->setVisible(false);
      btnSave->setVisible(false);
      SynEditScript->SetHighlighter(XqvCreateSynHighlighter(QStringLiteral("ObjectPascal")));
      NewScript();
      break;
    case semTemplate:
      for (QAction* a : {actnScriptNew, actnScriptLoad, actnScriptSave, actnScriptSaveAs, actnScriptRun})
        a->setVisible(false);
      FNameBoxAction->setVisible(true);
      btnSave->setVisible(true);
      SynEditScript->SetHighlighter(XqvCreateTemplateHighlighter());
      break;
    default:
      throw Exception(QStringLiteral("Unknown script mode"));
  }
  UpdateActions();
}

// Returns the message for the first rule broken, or an empty string for an acceptable name. The
// empty name is caught first, so the caller's uniqueness check does not see one; without such a
// check that rule is skipped. The last test is case-sensitive: "page.pas.txt" passes, while
// "page.PAS.txt" and "page.pas" are refused.
QString TwinScriptEditor::NameProblem(const QString& aName) const {
  if (aName.isEmpty()) return XqvTr("The script's name is empty. Please specify a valid unique name for that script.");
  if (FTemplateCheckUniqueNameMethod && !FTemplateCheckUniqueNameMethod(aName))
    return XqvTr(
        "The script's name is already used by another script. Please specify a valid unique name for that "
        "script.");
  if (!aName.contains(QLatin1String(".pas.")))
    return XqvTr(
        "The script's name must include \".pas.\" before the extension. For example \"script.pas.html\" is a "
        "valid script name while \"script.html.pas\" isn't.");
  return QString();
}

bool TwinScriptEditor::CheckTemplateScript() {
  if (FScriptEditorMode != semTemplate || !SynEditScript->Modified()) return true;
  const QString problem = NameProblem(edScriptName->text());
  if (problem.isEmpty()) return true;
  Notify(problem, mtError, {mbOK});
  return false;
}

// True means the current text may be replaced or the window closed. In script mode No drops the
// changes, Yes depends on the save succeeding, and anything else keeps the text.
bool TwinScriptEditor::CanDiscard() {
  const QString question = XqvTr("The current project has been modified. Do you want to save it first ?");
  switch (FScriptEditorMode) {
    case semDynamicContent:
      return true;
    case semScript: {
      if (!SynEditScript->Modified()) return true;
      const int answer = Notify(question, mtInformation, {mbYes, mbNo, mbCancel});
      if (answer == mrNo) return true;
      if (answer == mrYes) return SaveScript(false);
      return false;
    }
    case semTemplate: {
      // The Save button has already answered the question, so only the script's name can still
      // hold the window open.
      if (FResultAtClose == mrOk) return CheckTemplateScript();
      if (!SynEditScript->Modified()) return true;
      const int answer = Notify(question, mtInformation, {mbYes, mbNo, mbCancel});
      if (answer == mrNo) return true;
      if (answer == mrYes && CheckTemplateScript()) {
        // Turns a close into a save. Pressing Close brings mrCancel in; after Yes and an accepted
        // name this becomes mrOk, done passes it on as the dialog's result, and EditTemplateScript
        // then copies the text back to its caller.
        FResultAtClose = mrOk;
        return true;
      }
      return false;
    }
    default:
      throw Exception(QStringLiteral("Unknown script editor mode"));
  }
}

void TwinScriptEditor::FindReplace() {
  const auto dialog = xqv::di::GlobalContainer().TryResolve<IXqvCliFormSynEditFindReplace>();
  if (!dialog) return;
  // The dialog is shared between editors, so the parent and the target are set again on every
  // call, the parent before the dialog is shown.
  if (const auto form = std::dynamic_pointer_cast<IXqvForm>(dialog)) form->SetPopupParent(this);
  dialog->ShowFindReplaceDialog(SynEditScript);
}

// --- showing and closing ---------------------------------------------------------------

void TwinScriptEditor::FormShow() {
  // Taken only once, since on later showings the title may already contain a file name.
  if (FInitialFormCaption.isEmpty()) FInitialFormCaption = windowTitle();
  tlLog->ClearLog();
  // The window is reused, so the result of the previous showing has to be cleared.
  FResultAtClose = 0;
  if (FSvcSynEdit) FSvcSynEdit->SetupSynEdit(SynEditScript);
  ApplyMode();
  SynEditScript->setFocus();
}

void TwinScriptEditor::OnAfterShow() {
  if (FScriptPathToLoadAndRunWhenShown.isEmpty()) return;
  const QString path = FScriptPathToLoadAndRunWhenShown;
  // Cleared before loading, so the script runs for this showing only, even if the file turns out
  // to be missing.
  FScriptPathToLoadAndRunWhenShown.clear();
  if (!QFileInfo(path).isFile()) {
    Notify(XqvTr("File \"%1\" doesn't exist").arg(path), mtError, {mbOK});
    return;
  }
  LoadFile(path);
  const bool autoClose =
      FSvcSettings && FSvcSettings->GetSettingValueAsBool(QString::fromLatin1(XqvScriptEditorSection),
                                                          QStringLiteral("AutoClose"), false);
  // The window closes by itself only after a successful run with the setting on; otherwise it
  // stays open with its log. The close is queued so that it happens from the event loop, after
  // this handler has returned.
  if (RunScript() && autoClose)
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

bool TwinScriptEditor::FormCloseQuery() { return CanDiscard(); }

// The result is stored before the close query because CanDiscard reads it and may change it, which
// is why FResultAtClose and not aResult is handed on. A refused query leaves the window open. The
// mode is reset last, since the query still depends on it.
void TwinScriptEditor::done(int aResult) {
  FResultAtClose = aResult;
  if (isVisible() && !FormManager().Form_OnCloseQuery()) return;
  QDialog::done(FResultAtClose);
  FScriptEditorMode = semScript;
}

int TwinScriptEditor::EditTemplateScript(QString& aScriptName, QString& aScriptContent,
                                         const TCheckUniqueName& CheckUniqueNameMethod) {
  return XqvCodeEditorsTraced(
      FSvcDebugLogging.get(), QStringLiteral("TwinScriptEditor.EditTemplateScript(\"%1\")").arg(aScriptName),
      [&]() -> int {
        const QString refusal = XqvTr(
            "Script is already running or script editor window is already opened. Close the script editor first.");
        // The window can serve one caller at a time. Refusing here leaves the caller's name and
        // content unchanged.
        if (isVisible()) {
          Notify(refusal, mtError, {mbOK});
          SetFocus();
          return mrCancel;
        }
        // Set before ShowModal, because FormShow applies the mode while the window is being shown.
        FScriptEditorMode = semTemplate;
        FTemplateScriptName = aScriptName;
        FTemplateScriptContent = aScriptContent;
        FTemplateCheckUniqueNameMethod = CheckUniqueNameMethod;
        edScriptName->setText(aScriptName);
        SynEditScript->clear();
        SetCurrentFileName(QString());
        SynEditScript->setPlainText(NormalizedBreaks(aScriptContent));
        SynEditScript->SetCaret(1, 1);
        SynEditScript->ClearUndo();
        SynEditScript->SetModified(false);
        // Not on top of everything while the template editor waits for it.
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        // Changing a window flag hides a visible window in Qt, so both changes are made while it
        // is not shown. The guard restores the flag even when ShowModal throws.
        const TOnExit restore([this] { setWindowFlag(Qt::WindowStaysOnTopHint, true); });
        const int result = ShowModal();
        if (result == mrOk) {
          aScriptName = edScriptName->text();
          // The editor works with "\n" only. Content that came as "a\r\nb" is edited as "a\nb" and
          // returned as "a\r\nb"; one such pair in the original is enough for all breaks to be
          // written that way.
          QString text = SynEditScript->toPlainText();
          // The script keeps the line breaks it came with.
          if (FTemplateScriptContent.contains(QLatin1String("\r\n")))
            text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
          aScriptContent = text;
        }
        return result;
      });
}

int TwinScriptEditor::ShowAndRunScript(const QString& aScriptPath) {
  return XqvCodeEditorsTraced(
      FSvcDebugLogging.get(), QStringLiteral("TwinScriptEditor.ShowAndRunScript(\"%1\")").arg(aScriptPath),
      [&]() -> int {
        if (isVisible()) {
          Notify(XqvTr("Script is already running or script editor window is already opened. Close the script editor "
                       "first."),
                 mtError, {mbOK});
          SetFocus();
          return mrCancel;
        }
        // Only remembered here, because FormShow starts a new script and would wipe a text loaded
        // now. OnAfterShow loads and runs it.
        FScriptPathToLoadAndRunWhenShown = aScriptPath;
        return ShowModal();
      });
}

void RegisterFormScriptEditor(xqv::di::Container& aContainer) {
  // Callers share one window, so state outlives a showing; FormShow and done reset it, and both
  // entry points refuse while it is visible.
  XqvRegisterForm<IXqvCliFormScriptEdit, TwinScriptEditor>(aContainer);
}
