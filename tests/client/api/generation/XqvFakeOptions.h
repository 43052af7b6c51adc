/*
 * Stands in for the application's options so that a test can point template and starter kit
 * folders at places of its own. The test fills the four public strings, and the code under test
 * reads them through the interface's getters. Only a change of the templates user path is
 * announced to listeners. The other getters give fixed neutral values, and the other setters, the
 * resets and the load and save calls do nothing, so no state leaks between tests through them.
 */
#pragma once
// Options settings whose template folders a test chooses; everything else
// answers a neutral value.
#include "Xqv.Cli.Options.Settings.Intf.h"

class TXqvFakeOptions : public IXqvCliOptionsSettings {
 public:
  // Writing these members directly raises no event. A test that wants listeners to notice a new
  // templates folder has to call SetTemplatesUserPath().
  QString TemplatesSystem, TemplatesUser;
  QString StarterKitsSystem, StarterKitsUser;

  QString GetTemplatesSystemPath() override { return TemplatesSystem; }
  QString GetTemplatesUserPath() override { return TemplatesUser; }
  // Setting the same path again is silent: going from /a to /b raises the event once, and a second
  // /b raises nothing. The member is changed before the event, so a handler that calls
  // GetTemplatesUserPath() already reads the new path.
  void SetTemplatesUserPath(const QString& aValue) override {
    if (aValue == TemplatesUser) return;
    TemplatesUser = aValue;
    FTemplatesChanged.Invoke();
  }
  // Handlers can be attached, but nothing in this class raises this event, because
  // SetDictionariesUserPath() ignores its value.
  TXqvEvent<>& OnDictionariesUserPathChanged() override { return FDictionariesChanged; }
  TXqvEvent<>& OnTemplatesUserPathChanged() override { return FTemplatesChanged; }

  bool GetLanguageChangedSinceLastRun() override { return false; }
  void SetLanguageChangedSinceLastRun(bool) override {}
  QString GetBaseSystemPath() override { return {}; }
  QString GetBuildActionsSystemPath() override { return {}; }
  QString GetDictionariesSystemPath() override { return {}; }
  QString GetScriptsSystemPath() override { return {}; }
  QString GetStampsSystemPath() override { return {}; }
  QString GetStarterKitsSystemPath() override { return StarterKitsSystem; }
  QString GetStylesSystemPath() override { return {}; }
  QString GetSyntaxHighlightersSystemPath() override { return {}; }
  QString GetVendorsSystemPath() override { return {}; }
  QString GetWebViewsSystemPath() override { return {}; }
  QString GetLastProjectOpenSavePath() override { return {}; }
  QString GetBackupUserPath() override { return {}; }
  void SetBackupUserPath(const QString&) override {}
  QString GetChmCompilerUserPath() override { return {}; }
  void SetChmCompilerUserPath(const QString&) override {}
  QString GetKindleGenUserPath() override { return {}; }
  void SetKindleGenUserPath(const QString&) override {}
  QString GetQtCompilerUserPath() override { return {}; }
  void SetQtCompilerUserPath(const QString&) override {}
  QString GetDictionariesUserPath() override { return {}; }
  void SetDictionariesUserPath(const QString&) override {}
  QString GetScriptsUserPath() override { return {}; }
  void SetScriptsUserPath(const QString&) override {}
  QString GetStampsUserPath() override { return {}; }
  void SetStampsUserPath(const QString&) override {}
  QString GetStarterKitsUserPath() override { return StarterKitsUser; }
  // Keeps the value for the getter but raises no event, unlike the setter for the templates path.
  void SetStarterKitsUserPath(const QString& aValue) override { StarterKitsUser = aValue; }
  QString GetStylesUserPath() override { return {}; }
  void SetStylesUserPath(const QString&) override {}
  QString GetSyntaxHighlightersUserPath() override { return {}; }
  void SetSyntaxHighlightersUserPath(const QString&) override {}
  QString GetOutputUserPath() override { return {}; }
  void SetOutputUserPath(const QString&) override {}
  QString GetProjectsUserPath() override { return {}; }
  void SetProjectsUserPath(const QString&) override {}
  void AddRecentHttpServerPaths(const QString&) override {}
  void AddRecentPlace(const QString&) override {}
  void AddRecentProject(const QString&) override {}
  void DeleteRecentPlace(const QString&) override {}
  void DeleteRecentProject(const QString&) override {}
  // The three recent lists are one and the same object, so an entry put in through one reference
  // appears in the other two. The Add and Delete calls above never touch it.
  TXqvCliOptionsSettingsRecentList& GetRecentHttpServerPaths() override { return FRecent; }
  TXqvCliOptionsSettingsRecentList& GetRecentPlaces() override { return FRecent; }
  TXqvCliOptionsSettingsRecentList& GetRecentProjects() override { return FRecent; }
  int GetDisplayUnit() override { return 0; }
  // Stays at 100 whatever SetZoomLevel() is given, so code that sets a level and reads it back
  // sees no change.
  int GetZoomLevel() override { return 100; }
  void SetZoomLevel(int) override {}
  bool IsFindPanelVisible(const QString&) override { return false; }
  void SetFindPanelVisible(const QString&, bool) override {}
  quint16 GetDefaultShortCutFor(const QString&) override { return 0; }
  TXqvShortCut GetShortCutFor(const QString&) override { return {}; }
  bool IsShortCutFor(const QString&, quint16, TXqvShiftState) override { return false; }
  void SetShortCutFor(const QString&, quint16) override {}
  quint8 GetResetStatus() override { return 0; }
  // Neither this nor the narrower resets clear the four folder strings, so a test's folders stay
  // in place after a reset.
  void ResetAll() override {}
  void ResetRecentHistory() override {}
  void ResetGeneralSettings() override {}
  void ResetFormsDocksToolbars() override {}
  void ResetCompilers() override {}
  void ResetCustomPaths() override {}
  void ResetKeyboardShortcuts() override {}
  // Loading and saving are empty, so a test neither picks up stored settings of the machine it
  // runs on nor changes them.
  void LoadFromRegistry() override {}
  void SaveToRegistry() override {}

 private:
  // Handed out by reference, so this object must outlive whatever uses the events through it.
  TXqvEvent<> FDictionariesChanged, FTemplatesChanged;
  TXqvCliOptionsSettingsRecentList FRecent;
};
