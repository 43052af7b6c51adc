#pragma once
// The find and replace window: what to find (text, regular expression,
// library item, hyperlink or style), what to replace it with (text or
// library item), the options and the scope (the current topic or the whole
// project), and the four searches: Find Next and Replace in the topic editor
// and then in the following topics, Find All and Replace All over one topic
// or every topic in hidden editors, with the results handed to the main
// window's find results panel. Modeless, on top of the main window, one
// instance per run; closing only hides it, and closing the project resets it.
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.EventProc.h"
#include "Xqv.Forms.h"
#include "u_Cli_Func_EditorHelper.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QWidget;
class TCustomRVData;
class TCustomRichViewEdit;
class TRVAControlPanel;
class TRVStyleTemplate;
class TXqvTreeList;
class TXqvVerticalGrid;
class TXqvVerticalGridRow;
class TXqvRegularExpression;
class IXqvCliServiceEvents;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;

// The criteria of a hyperlink search; a field without a value is no
// criterion (an empty string is one: it matches only an empty parameter).
struct TXqvHyperlinkFindReplaceInfo {
  std::optional<TXqvHyperlinkKind> Kind;
  std::optional<bool> IsEmail;
  std::optional<QString> Param1, Param2, Param3;
};

// The criteria of a style search.
class TXqvStyleFindReplaceInfo {
 public:
  TXqvStyleFindReplaceInfo();
  ~TXqvStyleFindReplaceInfo();
  bool FindByStyle = false;
  bool FindByFont = false;
  bool FindByPara = false;
  // The searched text and paragraph properties with the sets the author
  // defined; absent until defined.
  std::unique_ptr<TRVStyleTemplate> FontInfo;
  std::unique_ptr<TRVStyleTemplate> ParaInfo;
  // The display name of the chosen style template; no value unless "Style"
  // is the selected choice.
  std::optional<QString> StyleName;
};

enum TXqvFormFindReplaceStartupMode { frsmIdle, frsmFindAll };

using TXqvFindResultList = std::vector<std::unique_ptr<TXqvFindResult>>;

// The search flags of one search, from the option boxes.
struct TXqvFindOptions {
  bool MatchCase = false;
  bool WholeWord = false;
  bool Downward = true;
};

class TwinFindAndReplace : public TXqvForm, public IXqvCliFormFindAndReplace {
 public:
  explicit TwinFindAndReplace(QWidget* aParent = nullptr);
  ~TwinFindAndReplace() override;

  // ---- IXqvCliFormFindAndReplace
  void FindAllText(const QString& aText, bool doFindProjectWide) override;

  // ---- the searches (the actions run them after the checks)
  TXqvFindOptions SearchOptions() const;
  // The checks of the current settings; false after an error message.
  bool ValidateSearchSettings();
  // One search step in the find mode of the shown page, from the caret or
  // selection of anEdit; true with the occurrence selected. A bad regular
  // expression raises the compiler's message.
  bool SearchInEditor(TCustomRichViewEdit& anEdit, const TXqvFindOptions& anOptions);
  // Replace (with doReplace) the selection, then find, in the topic editor.
  bool FindNextInCurrentTopic(const TXqvFindOptions& anOptions, bool doReplace);
  // The same, going on in the following (or preceding) topics.
  bool FindNextInProject(const TXqvFindOptions& anOptions, bool doReplace);
  // Find All or Replace All in one normal topic, in a hidden editor; a
  // topic with a replacement is stored again.
  TXqvFindResultList FindInTopic(const QString& aTopicId, bool doReplace, bool doForceDownward);
  // Over every topic of the table of contents, with progress and abort.
  TXqvFindResultList FindInProject(bool doReplace);
  // Hands the results to the main window's find results list and shows
  // its panel.
  void ShowResults(TXqvFindResultList&& aResults);

  // The four searches and Close as the buttons run them.
  void actnFindNextExecute();
  void actnReplaceExecute();
  void actnFindAllExecute();
  void actnReplaceAllExecute();
  void actnCloseExecute();
  // The window's settings back to their defaults.
  void ResetForm();
  // The library trees copied again from the library panel.
  void FillLibraryTrees();

  // The lengthy-search counter: the search actions are enabled at 0 only
  // and Close then reads "Abort".
  int LengthySearchCount() const { return FLengthySearchCount; }
  void BeginLengthySearch();
  void EndLengthySearch();
  void AbortLengthySearch();

  // The hyperlink criteria the grid holds now.
  TXqvHyperlinkFindReplaceInfo HyperlinkFindReplaceInfo() const;
  TXqvStyleFindReplaceInfo& StyleFindReplaceInfo() { return *FStyleFindReplaceInfo; }
  // Shows the description of the font and paragraph criteria.
  void UpdateStyleDetails();
  // The topic the topic-link row holds (empty for any).
  void SetHyperlinkTopic(const QString& aTopicId, const QString& aCaption);
  QString HyperlinkTopicId() const { return FHyperlinkTopicId; }

  TXqvFormFindReplaceStartupMode FormStartupMode() const { return FFormStartupMode; }

  // ---- controls
  QTabWidget* pcFind = nullptr;
  QWidget *tabFindText = nullptr, *tabFindRegularExpression = nullptr, *tabFindLibraryItem = nullptr,
          *tabFindHyperlink = nullptr, *tabFindStyle = nullptr;
  QPlainTextEdit* edFindText = nullptr;
  QPlainTextEdit* edFindRegEx = nullptr;
  TXqvTreeList* tvFindLibraryItems = nullptr;
  TXqvVerticalGrid* grdHyperlink = nullptr;
  TXqvVerticalGridRow *edHyperlinkKind = nullptr, *grpHyperlinkTopic = nullptr, *edHyperlinkTopicLink = nullptr,
                      *edHyperlinkTopicAnchor = nullptr, *grpHyperlinkNavigation = nullptr,
                      *edHyperlinkNavigationType = nullptr, *edHyperlinkNavigationSibling = nullptr,
                      *grpHyperlinkInternet = nullptr, *edHyperlinkInternetUrl = nullptr,
                      *edHyperlinkInternetNewWindow = nullptr, *grpHyperlinkEmail = nullptr,
                      *edHyperlinkEmailAddress = nullptr, *edHyperlinkEmailSubject = nullptr,
                      *grpHyperlinkFile = nullptr, *edHyperlinkFilePath = nullptr,
                      *edHyperlinkFileRelativePath = nullptr, *grpHyperlinkCounter = nullptr,
                      *edHyperlinkCounterId = nullptr;
  QRadioButton* rbStyle = nullptr;
  QRadioButton* rbFontAndParagraph = nullptr;
  QGroupBox* grpFindStyleStyle = nullptr;
  QGroupBox* grpFindStyleFontParagraph = nullptr;
  QComboBox* cmbFindStyle = nullptr;
  QCheckBox* cbFindFont = nullptr;
  QCheckBox* cbFindParagraph = nullptr;
  QLabel* lblFindFontDetails = nullptr;
  QLabel* lblFindParagraphDetails = nullptr;
  QTabWidget* pcReplace = nullptr;
  QWidget *tabReplaceText = nullptr, *tabReplaceLibraryItem = nullptr;
  QPlainTextEdit* edReplace = nullptr;
  TXqvTreeList* tvReplaceLibraryItems = nullptr;
  QCheckBox* cbMatchCase = nullptr;
  QCheckBox* cbMatchWord = nullptr;
  QCheckBox* cbSearchForward = nullptr;
  QRadioButton* rbCurrentDocument = nullptr;
  QRadioButton* rbEntireProject = nullptr;
  QAction *actnFindNext = nullptr, *actnFindAll = nullptr, *actnReplace = nullptr, *actnReplaceAll = nullptr,
          *actnClose = nullptr, *actnFindByFontClear = nullptr, *actnFindByFontChange = nullptr,
          *actnFindByParagraphClear = nullptr, *actnFindByParagraphChange = nullptr,
          *actnHyperlinkSelectTopic = nullptr, *actnHyperlinkClearTopic = nullptr;
  QPushButton *btnFindNext = nullptr, *btnFindAll = nullptr, *btnReplaceNext = nullptr, *btnReplaceAll = nullptr,
              *btnClose = nullptr;
  QWidget* lytPbProgress = nullptr;
  QProgressBar* pbProgress = nullptr;

  // The window's page of the program's help (F1).
  static constexpr int HelpContext = 61;

 protected:
  void FormShow() override;
  void OnAfterShow() override;
  void keyPressEvent(QKeyEvent* anEvent) override;

 private:
  QWidget* BuildFindPage();
  QWidget* BuildHyperlinkGrid();
  QWidget* BuildStylePage();
  void SetupLibraryTree(TXqvTreeList* aTree, QStandardItemModel* aModel);
  void FillLibraryTree(TXqvTreeList* aTree, QStandardItemModel* aModel);
  static QString SelectedLibraryItem(TXqvTreeList* aTree);
  void UpdateActions();
  void FindPageChanged();
  void HyperlinkKindChanged();
  void StyleChoiceChanged();
  void ChangeFontCriterion();
  void ChangeParagraphCriterion();
  QString StyleTemplateDisplayName(const QString& aName) const;
  // The topic editor's control, or null.
  TCustomRichViewEdit* TopicEditor() const;
  // Replaces the selection by the replace page's text or library item;
  // false when nothing was inserted.
  bool ReplaceSelection(TCustomRichViewEdit& anEdit, bool doCaretBefore);
  bool MatchesLibraryItem(TCustomRVData& aData, int anItemNo, const QString& anId) const;
  bool MatchesHyperlink(TCustomRVData& aData, int anItemNo, const TXqvHyperlinkFindReplaceInfo& anInfo) const;
  bool MatchesStyle(TCustomRVData& aData, int anItemNo) const;
  const TXqvRegularExpression& RegularExpression(const QString& aPattern, bool aMatchCase);
  // Runs an action body; a failure is logged and shown as an error.
  template <class F>
  void RunAction(const char* aName, F&& aBody);
  void ReloadCurrentPage();
  // Find Next or Replace, Find All or Replace All after the checks.
  void RunFindNext(bool doReplace);
  void RunFindAll(bool doReplace);
  int Notify(const QString& aMessage, int aType);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  int FLengthySearchCount = 0;
  std::unique_ptr<TXqvStyleFindReplaceInfo> FStyleFindReplaceInfo;
  TXqvFormFindReplaceStartupMode FFormStartupMode = frsmIdle;
  QStandardItemModel* FFindLibraryModel = nullptr;
  QStandardItemModel* FReplaceLibraryModel = nullptr;
  QString FHyperlinkTopicId;
  std::unique_ptr<TRVAControlPanel> FPanel;
  std::unique_ptr<TXqvRegularExpression> FRegEx;
  QString FRegExPattern;
  bool FRegExMatchCase = false;
  quint64 FProjectCloseHandler = 0;
};

void RegisterFormFindAndReplace(xqv::di::Container& aContainer);
