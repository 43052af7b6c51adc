#pragma once
// The generate window: the project's build list (add, rename, delete,
// duplicate, reorder, enable), the selected build's settings (output file,
// template, the settings pages and the embedded per-build frames), and the
// generation of the enabled builds with a live log, a Cancel that reaches
// the running generator, and a result summary with links to the output.
//
// Generation runs on the UI thread inside the button's handler; the log
// writer processes pending events after every line, which keeps the window
// painted and lets a Cancel click reach the generator.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>

#include <memory>

#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Status.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class QWidget;
class TXqvGeneratorAbstract;
class TXqvObject;

class TwinGenerator : public TXqvForm, public IXqvCliFormGenerate {
 public:
  explicit TwinGenerator(QWidget* aParent = nullptr);
  ~TwinGenerator() override;

  // 0 shows the Generate button and the build list; anything else the log
  // page only.
  void SetLogMode(int aLogMode) override;
  bool QuickGenerate(const TXqvGeneratorClass* aGeneratorClass, const QString& aTemplatePath) override;

  // ---- what the handlers do (public for the tests and the commands)
  void ReloadBuildList();
  void SelectBuild(const QString& aBuildId);
  QString CurrentBuild() const { return FCurrentBuild; }
  void AddBuild(const QString& aKind);
  void RenameCurrentBuild(const QString& aName);
  void DeleteSelectedBuild();
  void DuplicateSelectedBuild();
  void MoveSelectedBuild(bool doDown);
  enum class TEnable { All, None, Invert, OnlySelected };
  void EnableBuilds(TEnable aHow);
  void RefreshSettings();
  void SetCustomizeSettings(bool aValue);
  bool IsPageShown(QWidget* aPage) const;
  // The batch run (or "Back" after one).
  void btnGenerateClick();
  void btnCancelClick();
  bool IsRunning() const { return FCurrentGenerator != nullptr; }
  // The log writer every generator's OnLog goes to.
  void DoOnGeneratorLog(const QString& aText, TXqvGeneratorLogType aLogType, int anIndent);
  // Plain text of the log view.
  QString LogText() const;
  // What a click on a link of the log does.
  void rvOutputJump(const QString& aTarget);

  // ---- controls, as the layout names them
  QStackedWidget* pcGeneration = nullptr;
  QWidget* tabGeneration = nullptr;
  QWidget* tabOutput = nullptr;
  QPushButton* btnGenerate = nullptr;
  QPushButton* btnCancel = nullptr;
  QProgressBar* pbCompilation = nullptr;
  QTreeWidget* tvBuild = nullptr;
  QToolBar* barBuildManagement = nullptr;
  QSplitter* splitter = nullptr;
  QWidget* pnlBuildList = nullptr;
  QLabel* lblNoBuild = nullptr;
  QWidget* lytOutput = nullptr;
  QLineEdit* edOutput = nullptr;
  QLabel* lblOutputError = nullptr;
  QWidget* lytTemplateLine = nullptr;
  QToolButton* lytTemplate = nullptr;
  QLabel* lytCustomizeLink = nullptr;
  QLabel* lytEditLink = nullptr;
  QTabWidget* pcSettings = nullptr;
  QTextBrowser* rvOutput = nullptr;

  QWidget* tabTemplateSettings = nullptr;
  QWidget* tabIncludedTags = nullptr;
  QWidget* tabProjectSettingsOverrides = nullptr;
  QWidget* tabLibraryOverrides = nullptr;
  QWidget* tabStyleOverrides = nullptr;
  QWidget* tabChmSettings = nullptr;
  QWidget* tabPdfSettings = nullptr;
  QWidget* tabSignDocument = nullptr;
  QWidget* tabEncryptDocument = nullptr;
  QWidget* tabBuildAssets = nullptr;
  QWidget* tabBuildActions = nullptr;

  QListWidget* lbIncludedTags = nullptr;
  QListWidget* lbIncludedStatus = nullptr;
  QWidget* grdSettings = nullptr;
  QLabel* lblSettingDescription = nullptr;

  QAction* actnRename = nullptr;
  QAction* actnDelete = nullptr;
  QAction* actnDuplicate = nullptr;
  QAction* actnBuildMoveUp = nullptr;
  QAction* actnBuildMoveDown = nullptr;
  QAction* actnEnableAll = nullptr;
  QAction* actnEnableNone = nullptr;
  QAction* actnEnableInvert = nullptr;
  QAction* actnEnableOnlySelected = nullptr;
  QList<QAction*> AddActions;  // in the order of the add sub-menu

  static constexpr int ColName = 0;
  static constexpr int ColOrder = 1;
  static constexpr int ColId = 2;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  void OnAfterShow() override;
  void keyPressEvent(class QKeyEvent* anEvent) override;
  // Memos that write when the author leaves them.
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  struct TMetaControl;
  void BuildLayout();
  QWidget* BuildSettingsArea();
  // A group of a meta page: its caption and name, the range of the page's
  // controls it holds, and the hint and name of its reset button (none
  // without a hint), which writes the defaults of those controls.
  struct TMetaGroup {
    const char* Caption;
    const char* Name;
    int First, Last;
    const char* ResetHint = nullptr;
    const char* ResetName = nullptr;
  };
  // The page: its groups from the top, in a scroll area.
  QWidget* BuildMetaPage(const QList<TMetaControl>& aControls, const QList<TMetaGroup>& aGroups);
  void UpdateCheckListText(const char* aList);
  void StoreCheckList(const char* aList);
  void BuildTagsPage();
  void BuildOverridesPage();
  void EmbedFrames();
  void UpdateSelectionActions();
  void SetFooterForPage();
  void ShowPage(QWidget* aPage);
  void ClearLog();
  void RunBuild(const TXqvBuildInfo& aBuild, QList<TXqvGenerationSummary>& aSummary);
  void WriteSummary(const QList<TXqvGenerationSummary>& aSummary);
  int AddCheckPoint(const QString& aName);
  void AddHeading(const QString& aText);
  void AppendHtmlBlock(const QString& aHtml, const QTextBlockFormat& aFormat = QTextBlockFormat());
  void CheckTemplate(const QString& aTemplateName, const QString& aKind);
  void PumpEvents();
  void HookLog(TXqvGeneratorAbstract& aGenerator);
  void edOutputChanged(const QString& aText);
  void ValidateOutput();
  void ShowTemplateMenu();
  void RefreshTemplateSettings(const TXqvTemplateInfo& aTemplate);
  void RefreshTags();
  void StoreTags();
  void RefreshStatuses();
  void StoreStatuses();
  void RefreshOverrides();
  void RefreshMetaPages();
  void ManageTags();
  void ShowError(const QString& aText);
  void OpenWithShell(const QString& aTarget);
  void LaunchWebServer(const QString& aPath);

  QString FCurrentBuild;
  int FNodeIndexToSelect = -1;
  bool FCustomizeSettings = false;
  int FLogMode = -1;
  bool FAlreadyActivated = false;
  std::unique_ptr<TXqvGeneratorAbstract> FCurrentGenerator;
  QString FTempBuild;
  bool FLastGenerationResult = false;
  int FLastVolatileBlock = -1;
  int FCheckPointCount = 0;
  bool FRefreshing = false;
  bool FQuickPending = false;
  TXqvGenerationSummary FQuickRecord;
  QString FQuickBuildName;
  QString FQuickTemplateName;
  QTimer* FOutputTimer = nullptr;
  QList<TXqvStatusInfo> FStatusCache;
  struct TMetaBinding;
  QList<std::shared_ptr<TMetaBinding>> FMetaBindings;
  QList<QLineEdit*> FOverrideEdits;
  QPlainTextEdit* FOverrideComment = nullptr;
  bool FCommentShowsDefault = false;  // the memo shows "<use default value>"
  void ShowComment(const QString& aText);
  QComboBox* FOverrideLanguage = nullptr;
  QComboBox* FOverrideCharset = nullptr;
  QLabel* FOverrideDefaultTopic = nullptr;

  std::shared_ptr<IXqvCliFrameBuildActions> FFrameBuildActions;
  std::shared_ptr<IXqvCliFrameBuildAssets> FFrameBuildAssets;
  std::shared_ptr<IXqvCliFrameCryptWordPdf> FFrameCryptWordPdf;
  std::shared_ptr<IXqvCliFrameLibraryOverrides> FFrameLibraryOverrides;
  std::shared_ptr<IXqvCliFrameSignWordPdf> FFrameSignWordPdf;
  std::shared_ptr<IXqvCliFrameStyleOverride> FFrameStyleOverride;
};

// The build tags dialog: a working list of the project's custom tags,
// applied to the project only when it closes with OK.
class TwinManageBuildTags : public TXqvForm, public IXqvCliFormManageBuildTags {
 public:
  explicit TwinManageBuildTags(QWidget* aParent = nullptr);

  // Adds the trimmed text of the add field to the list (when not empty).
  void AddTagFromField();
  // Removes the selected entry; an error message without a selection.
  void DeleteSelectedTag();
  QStringList ListedTags() const;

  QListWidget* lbTags = nullptr;
  QLineEdit* edAddTag = nullptr;
  QLabel* lblDeleteTag = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  void done(int aResult) override;

 private:
  int FClosingResult = 0;
};

void RegisterFormGenerate(xqv::di::Container& aContainer);
void RegisterFormManageBuildTags(xqv::di::Container& aContainer);
