#pragma once
// TwinScriptEditor: the window in which authors write, load, save, build and
// run scripts of the template language against the open project, and in
// which the template editor edits one script of an HTML template. Free
// scripting (semScript) starts a new script at every show; a template script
// (semTemplate) is edited modally and handed back on "Save". Builds and runs
// go through a script host of the window's own; their messages and what the
// script prints fill the log below the editor (a double click on a message
// with a line moves the caret there).
#include <QString>

#include <memory>

#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceScripter;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TXqvGeneratorInfo;
class TXqvScriptBuildLog;
class TXqvSynEdit;

class TwinScriptEditor : public TXqvForm, public IXqvCliFormScriptEdit, public IXqvFormShowsIconOnTaskbar {
 public:
  // The log's columns (only the message is shown).
  enum TLogColumn { colMessage = 0, colLine = 1, colColumn = 2 };

  explicit TwinScriptEditor(QWidget* aParent = nullptr);
  ~TwinScriptEditor() override;

  int EditTemplateScript(QString& aScriptName, QString& aScriptContent,
                         const TCheckUniqueName& CheckUniqueNameMethod) override;
  int ShowAndRunScript(const QString& aScriptPath) override;

  // The steps behind the actions (true on success).
  bool NewScript();
  bool BuildScript();
  bool RunScript();
  // Saves in semScript: with doChooseFile always through the save dialog.
  bool SaveScript(bool doChooseFile);
  void LoadScript();
  // Loads a listed script after the discard check.
  void OpenListedScript(const QString& aPath);
  bool CanDiscard();
  bool CheckTemplateScript();
  void FindReplace();
  // Rebuilds the drop-down of script files ("User scripts", "System scripts").
  void FillScriptsMenu();

  TXqvScriptEditorMode Mode() const { return FScriptEditorMode; }
  const QString& CurrentFileName() const { return FCurrentFileName; }
  TXqvSynEdit* Editor() const { return SynEditScript; }
  QTreeWidget* Log() const;
  // A log line (ltText .. ltError); line and column stored when 0 or more.
  QTreeWidgetItem* AddLog(const QString& aText, TXqvGeneratorLogType aKind, int aLine = -1, int aColumn = -1);
  void LogIndent();
  void LogOutdent();
  // The log line's effect on a double click.
  void LogLineActivated(QTreeWidgetItem* anItem);

  QAction* actnScriptBuild = nullptr;
  QAction* actnScriptRun = nullptr;
  QAction* actnScriptLoad = nullptr;
  QAction* actnScriptSave = nullptr;
  QAction* actnScriptSaveAs = nullptr;
  QAction* actnScriptNew = nullptr;
  QAction* actnScriptHelp = nullptr;
  QAction* actnFindReplace = nullptr;
  QLineEdit* edScriptName = nullptr;
  QMenu* mnuScripts = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnClose = nullptr;

  // Ends the window with aResult once its close query agrees.
  void done(int aResult) override;

 protected:
  void FormShow() override;
  void OnAfterShow() override;
  bool FormCloseQuery() override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  void ApplyMode();
  void SetCurrentFileName(const QString& aFileName);
  void LoadFile(const QString& aFileName);
  void UpdateActions();
  // The name box's rules (name as given); the failure text, empty when it
  // passes.
  QString NameProblem(const QString& aName) const;
  int Notify(const QString& aMessage, int aType, std::initializer_list<int> aButtons);

  TXqvScriptEditorMode FScriptEditorMode = semScript;
  QString FCurrentFileName;
  QString FInitialFormCaption;
  QString FScriptPathToLoadAndRunWhenShown;
  QString FTemplateScriptName;
  QString FTemplateScriptContent;
  TCheckUniqueName FTemplateCheckUniqueNameMethod;
  std::unique_ptr<TXqvGeneratorInfo> FDummyGeneratorInfo;
  int FResultAtClose = 0;

  std::shared_ptr<IXqvCliServiceScripter> FSvcScripter;
  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliServiceSynEdit> FSvcSynEdit;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;

  QToolBar* barTools = nullptr;
  QAction* FNameBoxAction = nullptr;
  QToolButton* btnLoad = nullptr;
  TXqvSynEdit* SynEditScript = nullptr;
  TXqvScriptBuildLog* tlLog = nullptr;
  QSplitter* splMain = nullptr;
  QWidget* pnlFooterSave = nullptr;
};

void RegisterFormScriptEditor(xqv::di::Container& aContainer);
