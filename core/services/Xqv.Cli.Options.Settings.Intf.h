#pragma once
// The program-wide settings that are not part of a project, as every layer
// of the main program sees them: the folder layout (system folders beside
// the executable, per-user folders the user may redirect), the external
// compilers, the recent lists, the keyboard shortcuts, the editor zoom, the
// grids whose find panel is shown, the language-changed flag, and the resets
// of the options dialog. All folder paths end in "/".
//
// The implementation lives with the application (client/app/settings,
// TXqvCliOptionsSettings over Program.ini); the layers below it resolve
// IXqvCliOptionsSettings from the container.
#include <QList>
#include <QString>

#include "Xqv.Cli.Types.h"
#include "Xqv.EventProc.h"

struct TXqvCliOptionsSettingsRecentItem {
  QString name;  // caption shown in the recent lists
  QString path;  // full path; the only part stored
  bool operator==(const TXqvCliOptionsSettingsRecentItem&) const = default;
};
using TXqvCliOptionsSettingsRecentList = QList<TXqvCliOptionsSettingsRecentItem>;

// Reset status bits (this run only, never stored).
enum TXqvCliOptionsResetBit : quint8 {
  rsRecentHistory = 0x01,
  rsGeneralSettings = 0x02,
  rsFormsDocksToolbars = 0x04,
  rsCompilers = 0x08,
  rsCustomPaths = 0x10,
  rsKeyboardShortcuts = 0x20,
};

// CM_RefreshHistory is posted to every form and registered frame when the
// recent lists changed behind the recent pages' back.
#include "Xqv.Cli.Types.Messages.h"

class IXqvCliOptionsSettings {
 public:
  virtual ~IXqvCliOptionsSettings() = default;
  virtual bool GetLanguageChangedSinceLastRun() = 0;
  virtual void SetLanguageChangedSinceLastRun(bool aValue) = 0;
  virtual QString GetBaseSystemPath() = 0;
  virtual QString GetBuildActionsSystemPath() = 0;
  virtual QString GetDictionariesSystemPath() = 0;
  virtual QString GetScriptsSystemPath() = 0;
  virtual QString GetStampsSystemPath() = 0;
  virtual QString GetStarterKitsSystemPath() = 0;
  virtual QString GetStylesSystemPath() = 0;
  virtual QString GetSyntaxHighlightersSystemPath() = 0;
  virtual QString GetTemplatesSystemPath() = 0;
  virtual QString GetVendorsSystemPath() = 0;
  virtual QString GetWebViewsSystemPath() = 0;
  virtual QString GetLastProjectOpenSavePath() = 0;
  virtual QString GetBackupUserPath() = 0;
  virtual void SetBackupUserPath(const QString& aValue) = 0;
  virtual QString GetChmCompilerUserPath() = 0;
  virtual void SetChmCompilerUserPath(const QString& aValue) = 0;
  virtual QString GetKindleGenUserPath() = 0;
  virtual void SetKindleGenUserPath(const QString& aValue) = 0;
  virtual QString GetQtCompilerUserPath() = 0;
  virtual void SetQtCompilerUserPath(const QString& aValue) = 0;
  virtual QString GetDictionariesUserPath() = 0;
  virtual void SetDictionariesUserPath(const QString& aValue) = 0;
  virtual QString GetScriptsUserPath() = 0;
  virtual void SetScriptsUserPath(const QString& aValue) = 0;
  virtual QString GetStampsUserPath() = 0;
  virtual void SetStampsUserPath(const QString& aValue) = 0;
  virtual QString GetStarterKitsUserPath() = 0;
  virtual void SetStarterKitsUserPath(const QString& aValue) = 0;
  virtual QString GetStylesUserPath() = 0;
  virtual void SetStylesUserPath(const QString& aValue) = 0;
  virtual QString GetSyntaxHighlightersUserPath() = 0;
  virtual void SetSyntaxHighlightersUserPath(const QString& aValue) = 0;
  virtual QString GetTemplatesUserPath() = 0;
  virtual void SetTemplatesUserPath(const QString& aValue) = 0;
  virtual QString GetOutputUserPath() = 0;
  virtual void SetOutputUserPath(const QString& aValue) = 0;
  virtual QString GetProjectsUserPath() = 0;
  virtual void SetProjectsUserPath(const QString& aValue) = 0;
  virtual void AddRecentHttpServerPaths(const QString& aValue) = 0;
  virtual void AddRecentPlace(const QString& aValue) = 0;
  virtual void AddRecentProject(const QString& aValue) = 0;
  virtual void DeleteRecentPlace(const QString& aValue) = 0;
  virtual void DeleteRecentProject(const QString& aValue) = 0;
  // The live lists, most recent first.
  virtual TXqvCliOptionsSettingsRecentList& GetRecentHttpServerPaths() = 0;
  virtual TXqvCliOptionsSettingsRecentList& GetRecentPlaces() = 0;
  virtual TXqvCliOptionsSettingsRecentList& GetRecentProjects() = 0;
  virtual int GetDisplayUnit() = 0;
  virtual int GetZoomLevel() = 0;
  virtual void SetZoomLevel(int aValue) = 0;
  virtual bool IsFindPanelVisible(const QString& aControlName) = 0;
  virtual void SetFindPanelVisible(const QString& aControlName, bool isVisible) = 0;
  virtual quint16 GetDefaultShortCutFor(const QString& aShortCutId) = 0;
  virtual TXqvShortCut GetShortCutFor(const QString& aShortCutId) = 0;
  virtual bool IsShortCutFor(const QString& aShortCutId, quint16 Key, TXqvShiftState Shift) = 0;
  virtual void SetShortCutFor(const QString& aShortCutId, quint16 aShortCutValue) = 0;
  virtual quint8 GetResetStatus() = 0;
  virtual void ResetAll() = 0;
  virtual void ResetRecentHistory() = 0;
  virtual void ResetGeneralSettings() = 0;
  virtual void ResetFormsDocksToolbars() = 0;
  virtual void ResetCompilers() = 0;
  virtual void ResetCustomPaths() = 0;
  virtual void ResetKeyboardShortcuts() = 0;
  virtual void LoadFromRegistry() = 0;
  virtual void SaveToRegistry() = 0;
  // Raised after SetDictionariesUserPath / SetTemplatesUserPath stored a new
  // folder: the dictionaries reload, the template list is rescanned.
  virtual TXqvEvent<>& OnDictionariesUserPathChanged() = 0;
  virtual TXqvEvent<>& OnTemplatesUserPathChanged() = 0;
};
