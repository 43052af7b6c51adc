#pragma once
// The program options dialog: eight tabs over the program settings object
// and several sections of the settings store, the resets of the settings,
// and the interface language. Every show reloads the controls from the
// settings; only OK writes them back. A "Reset" link of a folder and the
// entries of the Reset menu act at once.
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Forms.Options.Intf.h"
#include "Xqv.Di.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceEvents;
class IXqvCliServiceLocalization;
class IXqvCliServiceUserNotification;
class IXqvCliServiceUtils;
class IXqvServiceSettings;
class QAction;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TXqvVerticalGrid;
class TXqvVerticalGridRow;

// The language list's entries carry these roles: code ("en"), language id,
// native name.
inline constexpr int XqvLanguageCodeRole = 0x0100 + 1;
inline constexpr int XqvLanguageLocaleRole = 0x0100 + 2;
inline constexpr int XqvLanguageNameRole = 0x0100 + 3;

class TwinOptions : public TXqvForm, public IXqvCliFormOptions {
 public:
  explicit TwinOptions(QWidget* aParent = nullptr);
  ~TwinOptions() override;

  int ShowModal() override { return TXqvForm::ShowModal(); }
  void done(int aResult) override;
  // Whether the show has loaded every tab (the secret store may run the
  // event loop while the AI tab loads).
  bool IsLoaded() const { return FLoaded; }

  // Browse buttons, links and the shortcut buttons (what the controls call).
  void edChmCompilerPathPropertiesButtonClick();
  void edKindleGenPathPropertiesButtonClick();
  void edQtHelpPathPropertiesButtonClick();
  void edPathOutputPropertiesButtonClick(QLineEdit* aEdit);
  void edPathBackupPropertiesButtonClick();
  void lblResetPathCaptionClick(QLineEdit* aEdit);
  void lytDownloadHhcCaptionClick();
  void lytDownloadKindleGenCaptionClick();
  void lytDownloadQtHelpCaptionClick();
  void grdShortcutsDblClick();
  // aButtonIndex 0 "Reset", 1 "Edit", on the focused shortcut row.
  void DoOnKeyboardShortcut_ButtonClick(int aButtonIndex);
  // The model list is about to open.
  void grdAiAssistantRowModelEditPropertiesInitPopup();

  // The Reset menu.
  void actnResetHistoryExecute();
  void actnResetFormsPanelsToolbarsExecute();
  void actnResetGeneralSettingsExecute();
  void actnResetImportersExecute();
  void actnResetCompilersExecute();
  void actnResetCustomPathsExecute();
  void actnResetKeyboardShortcutsExecute();
  void actnResetScriptEditorExecute();
  void actnResetSyntaxHighlighterExecute();
  void actnResetAllExecute();

  // The change a shortcut row holds: 0 unchanged, else the code OK stores.
  int ShortcutRowTag(const QString& aShortcutId) const;
  // The value the script editor row of aKey shows (invalid without it).
  QVariant ScriptEditorValue(const QString& aKey) const;
  void SetScriptEditorValue(const QString& aKey, const QVariant& aValue);

  QLabel* lblTitle = nullptr;
  QLabel* lblSubTitle = nullptr;
  QLabel* imgHeader = nullptr;
  QToolButton* btnReset = nullptr;
  QMenu* popupReset = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QTabWidget* lytMain = nullptr;

  QComboBox* cmbLanguages = nullptr;
  QCheckBox* cbDarkMode = nullptr;
  QCheckBox* cbShowRss = nullptr;
  QCheckBox* cbShowRuler = nullptr;
  QCheckBox* cbShowBreadCrumb = nullptr;
  QCheckBox* cbAutoHideScrollBars = nullptr;
  QCheckBox* cbSmallerLibItems = nullptr;
  QSpinBox* edHttpServerPort = nullptr;
  QLineEdit* edPassPhrase = nullptr;  // the pass phrase of stored passwords (masked)

  QCheckBox* cbUseBuiltInChmDecompiler = nullptr;

  QLineEdit* edChmCompilerPath = nullptr;
  QLineEdit* edKindleGenPath = nullptr;
  QLineEdit* edQtHelpPath = nullptr;

  QLineEdit* edPathOutput = nullptr;
  QLineEdit* edPathBackup = nullptr;
  QLineEdit* edPathDictionaries = nullptr;
  QLineEdit* edPathProjects = nullptr;
  QLineEdit* edPathStarterKits = nullptr;
  QLineEdit* edPathScripts = nullptr;
  QLineEdit* edPathStyles = nullptr;
  QLineEdit* edPathSyntaxHighlighters = nullptr;
  QLineEdit* edPathTemplates = nullptr;

  TXqvVerticalGrid* grdShortcuts = nullptr;
  TXqvVerticalGrid* grdScriptEditor = nullptr;

  QFontComboBox* cmbSyntaxHighlighterFontName = nullptr;
  QSpinBox* edSyntaxHighlighterFontSize = nullptr;
  QCheckBox* cbSyntaxHighlighterConvertParagraphs = nullptr;

  TXqvVerticalGrid* grdAiAssistant = nullptr;
  QLineEdit* edAiToken = nullptr;        // the token row's editor (masked)
  QToolButton* btnAiTokenReveal = nullptr;
  QComboBox* cmbAiModel = nullptr;       // the model row's list

  QAction* actnResetHistory = nullptr;
  QAction* actnResetFormsPanelsToolbars = nullptr;
  QAction* actnResetGeneralSettings = nullptr;
  QAction* actnResetImporters = nullptr;
  QAction* actnResetCompilers = nullptr;
  QAction* actnResetCustomPaths = nullptr;
  QAction* actnResetKeyboardShortcuts = nullptr;
  QAction* actnResetScriptEditor = nullptr;
  QAction* actnResetSyntaxHighlighter = nullptr;
  QAction* actnResetAll = nullptr;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;

 private:
  struct TPathRow;
  struct TScriptEditorCell;
  void FormCreate();
  void BuildGeneralTab();
  void BuildImportersTab();
  void BuildCompilersTab();
  void BuildCustomPathsTab();
  void BuildShortcutsTab();
  void BuildScriptEditorTab();
  void BuildSyntaxHighlighterTab();
  void BuildAiTab();
  void BuildResetMenu();

  void LoadGeneralSettings();
  void LoadPassPhrase();
  void LoadImporters();
  void LoadCompilers();
  void LoadCustomPaths();
  void LoadLanguages();
  void LoadShortcuts();
  void LoadScriptEditor();
  void LoadSyntaxHighlighter();
  void LoadAiAssistant();
  void WriteAll();

  // The confirmation of a reset; false when the user said no or a project
  // is open where that is not allowed.
  bool ConfirmReset(const QString& aList, bool doNeedProjectsClosed);
  // Ends the dialog as Cancel; with doTerminate the program ends too.
  void CloseAfterReset(bool doTerminate);
  void BrowseCompiler(QLineEdit* aEdit, const QString& aBrowseId);
  void BrowseFolder(QLineEdit* aEdit);
  bool HasScriptEditorSupport() const;
  bool HasAiChat() const;

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceLocalization> FSvcLocalization;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;

  int FInitialLangId = 9;
  QString FInitialLangCode;
  // The user's own pass phrase as shown; it is stored again only when changed.
  QString FLoadedPassPhrase;
  int FClosingResult = 0;
  bool FLoaded = false;
  std::vector<std::unique_ptr<TPathRow>> FPathRows;
  std::vector<std::unique_ptr<TScriptEditorCell>> FScriptEditorCells;
  QHash<QString, int> FShortcutTags;
};

// Registers TwinOptions as the singleton for IXqvCliFormOptions.
void RegisterFormOptions(xqv::di::Container& aContainer);
