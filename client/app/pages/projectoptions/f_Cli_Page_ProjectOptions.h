#pragma once
// The project options page: the project's descriptive properties, AI
// instructions, language, character set and date formats, two automated
// behaviours and the defaults every new topic receives. Every change goes
// to the open project at once; only a text still being typed is pending,
// and CommitFocusedEditor stores it before a save.
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.EventProc.h"
#include "Xqv.Frames.h"

class IXqvCliServiceEvents;
class IXqvCliServiceLocalization;
class IXqvCliServiceUserNotification;
class IXqvCliServiceUtils;
class IXqvServiceDebugLogging;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TXqvBarManager;
class TXqvGalleryGroup;
class TXqvGalleryGroupItem;
class TXqvGalleryItem;
class TXqvGalleryView;

// The built-in date and time variables, in the order their caches are
// invalidated when the project's formats change.
const QStringList& XqvDateTimeVariableIds();

class TfrmProjectOptions : public TXqvFrame, public IXqvCliFramePageProjectOptions {
 public:
  explicit TfrmProjectOptions(QWidget* aParent = nullptr);
  ~TfrmProjectOptions() override;

  // IXqvCliFramePage
  QString GetCaption() override;
  int GetImageIndex() override { return 23; }
  void ReloadContent(bool doRestorePositionAndSelection) override;
  void SaveContent(bool doForceSaving) override;
  void UpdateContent() override;

  void OnShow(bool aIsFirstTime) override;
  void OnHide() override;
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  void SetupFields();
  void LoadProjectOptions();
  void LoadDefaultTopicProperties();
  void DisplayDefaultTopic();
  // The pending text of the focused field of this page goes through that
  // field's handler.
  void CommitFocusedEditor();

  // Link handlers.
  void lblDateTimeFormatCustomizeCaptionClick();
  void lblHelpIdSynchronizeNowCaptionClick();
  void lblDefaultTopicClick();
  void lblUpdateDictionaryCaptionClick();
  // A click on an entry of the build list, as the user does it.
  void ClickBuildEntry(int aRow);
  // A click on an icon gallery entry (its index in the custom group, or -1
  // for "Default").
  void ClickIcon(int aCustomIndex);
  // The icon index the gallery shows checked (-1 for "Default").
  int CheckedIcon() const;
  bool IsRowVisible(QWidget* aField) const;
  QString RowCaption(QWidget* aField) const;

  QTabWidget* tabs = nullptr;
  QLineEdit *edProjectTitle = nullptr, *edProjectAuthor = nullptr, *edProjectVersion = nullptr,
            *edProjectCopyright = nullptr, *edProjectSummary = nullptr;
  QPlainTextEdit *edProjectComment = nullptr, *edProjectAiAgentInstructions = nullptr;
  QPushButton* lblDefaultTopic = nullptr;
  QComboBox *cbProjectLanguage = nullptr, *cbProjectLanguageCharset = nullptr;
  QPushButton* lblUpdateDictionary = nullptr;
  QPushButton* lblDateTimeFormatCustomize = nullptr;
  QCheckBox *cbProjectHelpIdSynchronize = nullptr, *cbProjectCompressIncludedPictures = nullptr;
  QPushButton* lblHelpIdSynchronizeNow = nullptr;
  QComboBox *cmbTopicKind = nullptr, *cmbTopicContent = nullptr, *cmbTopicHeader = nullptr, *cmbTopicFooter = nullptr,
            *cmbTopicVisibility = nullptr, *cmbTopicStatus = nullptr;
  QLineEdit *edTopicFileOrUrl = nullptr, *edTopicHeaderText = nullptr, *edTopicFooterText = nullptr;
  QListWidget* cmbTopicIncludedInBuild = nullptr;
  TXqvGalleryItem* galTopicIcon = nullptr;
  TXqvGalleryView* galTopicIconView = nullptr;

 private:
  QString ProjectId() const;
  // Runs aBody; a failure is logged with "TfrmProjectOptions." + aName and
  // raised again.
  void Guarded(const char* aName, const std::function<void()>& aBody);
  bool Ignoring() { return FIsLoading || IsCreating(); }
  void SetRowVisible(QWidget* aField, bool aVisible);
  void ApplyKindRows(int aKind);
  void StoreBuildList();
  void UpdateDictionaryLink(int aLanguageId);
  void ShowDefaultTopic(const QStringList& aHierarchy, const QString& aCaption);
  void FillSnippetList();
  void FillStatusList();
  void FillBuildTagList();

  // The text fields and memos with what commits each.
  QHash<QWidget*, std::function<void()>> FCommits;
  QHash<QWidget*, QFormLayout*> FRowLayouts;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceLocalization> FSvcLocalization;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcLog;
  TXqvBarManager* FBars = nullptr;  // a child
  TXqvGalleryGroup* FCustomIcons = nullptr;
  TXqvGalleryGroupItem* FDefaultIcon = nullptr;
  TXqvEvent<>::HandlerId FBeforeSave = 0;
  bool FIsLoading = false;
};

void RegisterFramePageProjectOptions(xqv::di::Container& aContainer);
