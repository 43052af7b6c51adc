#include "Xqv.Cli.Options.Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"

namespace {

const QString ProgramKey = QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\");
const QString Grp = QLatin1String(XqvCliProgramGroup);
const QString GrpRecentProjects = QStringLiteral("RecentProjects");
const QString GrpRecentPlaces = QStringLiteral("RecentPlaces");
const QString GrpRecentHttp = QStringLiteral("RecentHttpServerPaths");
const QString GrpShortcuts = QStringLiteral("Shortcuts");
constexpr int RecentListMax = 9;

struct TDefaultShortCut {
  const char* Id;
  quint16 Code;
};
constexpr TDefaultShortCut DefaultShortCuts[] = {
    {"Help", 112},
    {"FocusPanelToc", 16497},
    {"FocusPanelEditor", 16498},
    {"FocusPanelLibrary", 16499},
    {"FocusPanelKeywords", 16500},
    {"FocusPanelFindResuls", 16501},
    {"FocusPanelTopicProperties", 16502},
    {"StyleNormal", 24654},
    {"StylePromotePara", 40997},
    {"StyleDemotePara", 40999},
    {"StyleHeading1", 49201},
    {"StyleHeading2", 49202},
    {"StyleHeading3", 49203},
    {"ZoomPlus", 16491},
    {"ZoomMinus", 16493},
    {"ZoomReset", 16480},
};

// The ten user folders: stored value name and default folder name.
enum TUserFolder { ufOutput, ufBackup, ufDictionaries, ufProjects, ufScripts, ufStamps, ufStarterKits, ufStyles, ufSyntax, ufTemplates, ufCount };
constexpr const char* UserFolderValue[ufCount] = {"UserPathOutput", "UserPathBackup", "UserPathDictionaries",
                                                  "UserPathProjects", "UserPathScripts", "UserPathStamps",
                                                  "UserPathStarterKits", "UserPathStyles", "UserPathSyntax",
                                                  "UserPathTemplates"};
constexpr const char* UserFolderName[ufCount] = {"Output", "Backup", "Dictionaries", "Projects", "Scripts",
                                                 "Stamps", "StarterKits", "Styles", "Syntax", "Templates"};

QString WithSlash(const QString& aPath) { return aPath.endsWith(QLatin1Char('/')) ? aPath : aPath + QLatin1Char('/'); }

// Absolute (against the current folder) and ending in "/".
QString AbsoluteFolder(const QString& aPath) { return WithSlash(QDir::current().absoluteFilePath(aPath)); }

QString DefaultUserFolder(int aFolder) {
  return GetDocumentsFolderPath() + QStringLiteral("Scrivane/") + QLatin1String(UserFolderName[aFolder]) +
         QLatin1Char('/');
}

QString ProgramFolder() {
  const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                   : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return WithSlash(QCoreApplication::instance() ? dir : QFileInfo(dir).absolutePath());
}

// Recent-list entries are matched ignoring the case of ASCII letters only.
QString AsciiLower(const QString& s) {
  QString r = s;
  for (QChar& ch : r)
    if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ch = QChar(ch.unicode() + 32);
  return r;
}

QString LastComponent(const QString& aPath) {
  const qsizetype i = aPath.lastIndexOf(QLatin1Char('/'));
  const QString name = i < 0 ? aPath : aPath.mid(i + 1);
  return name.isEmpty() ? aPath : name;
}

enum class TRecentKind { Project, Place, HttpServer };

void AddRecent(TXqvCliOptionsSettingsRecentList& aList, const QString& aValue, TRecentKind aKind) {
  const QString trimmed = aValue.trimmed();
  if (trimmed.isEmpty()) return;
  QString path = QDir::current().absoluteFilePath(trimmed);
  if (aKind == TRecentKind::Place) {
    // Only probed to tell a file from a folder: a missing folder is kept.
    if (QFileInfo(path).isFile()) path = QFileInfo(path).absolutePath();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  }
  const QString key = AsciiLower(path);
  for (qsizetype i = 0; i < aList.size(); ++i) {
    if (AsciiLower(aList[i].path) == key) {
      aList.move(i, 0);
      return;
    }
  }
  while (aList.size() > RecentListMax - 1) aList.removeLast();
  aList.prepend({LastComponent(path), path});
}

void DeleteRecent(TXqvCliOptionsSettingsRecentList& aList, const QString& aValue) {
  const QString key = AsciiLower(aValue);
  for (qsizetype i = 0; i < aList.size(); ++i) {
    if (AsciiLower(aList[i].path) == key) {
      aList.removeAt(i);
      return;
    }
  }
}

// Keys of a list group in list order: "0", "1", ... (others after them).
QStringList ListKeysInOrder(const TXqvIniDocument& aDoc, const QString& aGroup) {
  QStringList keys = aDoc.Keys(aGroup);
  std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
    bool oa = false, ob = false;
    const uint na = a.toUInt(&oa), nb = b.toUInt(&ob);
    if (oa != ob) return oa;
    return oa && na < nb;
  });
  return keys;
}

class TXqvCliOptionsSettings : public xqv::di::Injectable, public IXqvCliOptionsSettings {
 public:
  TXqvCliOptionsSettings() = default;
  ~TXqvCliOptionsSettings() override {
    try {
      SaveToRegistry();
    } catch (...) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvCliOptionsSettings.SaveToRegistry"));
    }
  }

  void Inject(xqv::di::Container& aContainer) override {
    FSvcSettings = aContainer.Resolve<IXqvServiceSettings>();
    FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
    try {
      LoadFromRegistry();
    } catch (...) {
      // The program runs on defaults; the unreadable file is kept as it is.
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvCliOptionsSettings.LoadFromRegistry"));
    }
  }

  bool GetLanguageChangedSinceLastRun() override {
    TXqvIniDocument doc;
    try {
      doc.Load(XqvCliProgramIniPath());
    } catch (...) {
      return false;
    }
    int v = 0;
    return XqvSettingsTextToInteger(doc.ReadString(Grp, QStringLiteral("LangChanged")), v) && v != 0;
  }
  void SetLanguageChangedSinceLastRun(bool aValue) override {
    TXqvIniDocument doc;
    doc.Load(XqvCliProgramIniPath());
    doc.Write(Grp, QStringLiteral("LangChanged"), aValue ? QStringLiteral("1") : QStringLiteral("0"));
    doc.Save(XqvCliProgramIniPath());
  }

  QString GetBaseSystemPath() override { return ProgramFolder(); }
  QString GetBuildActionsSystemPath() override { return SystemFolder("BuildActions"); }
  QString GetDictionariesSystemPath() override { return SystemFolder("Dictionaries"); }
  QString GetScriptsSystemPath() override { return SystemFolder("Scripts"); }
  QString GetStampsSystemPath() override { return SystemFolder("Stamps"); }
  QString GetStarterKitsSystemPath() override { return SystemFolder("StarterKits"); }
  QString GetStylesSystemPath() override { return SystemFolder("Styles"); }
  QString GetSyntaxHighlightersSystemPath() override { return SystemFolder("Syntax"); }
  QString GetTemplatesSystemPath() override { return SystemFolder("Templates"); }
  QString GetVendorsSystemPath() override { return SystemFolder("Vendors"); }
  QString GetWebViewsSystemPath() override { return SystemFolder("WebViews"); }

  QString GetLastProjectOpenSavePath() override {
    if (!FRecentPlaces.isEmpty() && QFileInfo(FRecentPlaces.first().path).isDir()) return FRecentPlaces.first().path;
    return DefaultUserFolder(ufProjects);
  }

  QString GetBackupUserPath() override { return UserFolder(ufBackup); }
  void SetBackupUserPath(const QString& aValue) override { FUserPaths[ufBackup] = aValue; }

  QString GetChmCompilerUserPath() override {
    if (!FChmCompilerUserPath.isEmpty() && QFileInfo(FChmCompilerUserPath).isFile()) return FChmCompilerUserPath;
    // chmcmd (Free Pascal's CHM compiler) stands in for the HTML Help
    // Workshop; a configured path that is gone is kept unless one is found.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (!found.isEmpty()) FChmCompilerUserPath = found;
    return FChmCompilerUserPath;
  }
  void SetChmCompilerUserPath(const QString& aValue) override { FChmCompilerUserPath = aValue; }
  QString GetKindleGenUserPath() override { return FKindleGenUserPath; }
  void SetKindleGenUserPath(const QString& aValue) override { FKindleGenUserPath = aValue; }
  QString GetQtCompilerUserPath() override { return FQtCompilerUserPath; }
  void SetQtCompilerUserPath(const QString& aValue) override { FQtCompilerUserPath = aValue; }

  QString GetDictionariesUserPath() override {
    const QString path = UserFolder(ufDictionaries);
    QDir().mkpath(path);  // a failure is ignored; the path is still returned
    return path;
  }
  void SetDictionariesUserPath(const QString& aValue) override {
    if (SetNotifiedFolder(ufDictionaries, aValue)) FOnDictionariesUserPathChanged.Invoke();
  }
  QString GetScriptsUserPath() override { return UserFolder(ufScripts); }
  void SetScriptsUserPath(const QString& aValue) override { FUserPaths[ufScripts] = aValue; }
  QString GetStampsUserPath() override { return UserFolder(ufStamps); }
  void SetStampsUserPath(const QString& aValue) override { FUserPaths[ufStamps] = aValue; }
  QString GetStarterKitsUserPath() override { return UserFolder(ufStarterKits); }
  void SetStarterKitsUserPath(const QString& aValue) override { FUserPaths[ufStarterKits] = aValue; }
  QString GetStylesUserPath() override { return UserFolder(ufStyles); }
  void SetStylesUserPath(const QString& aValue) override { FUserPaths[ufStyles] = aValue; }
  QString GetSyntaxHighlightersUserPath() override { return UserFolder(ufSyntax); }
  void SetSyntaxHighlightersUserPath(const QString& aValue) override { FUserPaths[ufSyntax] = aValue; }
  QString GetTemplatesUserPath() override { return UserFolder(ufTemplates); }
  void SetTemplatesUserPath(const QString& aValue) override {
    if (SetNotifiedFolder(ufTemplates, aValue)) FOnTemplatesUserPathChanged.Invoke();
  }
  QString GetOutputUserPath() override { return UserFolder(ufOutput); }
  void SetOutputUserPath(const QString& aValue) override { FUserPaths[ufOutput] = aValue; }
  QString GetProjectsUserPath() override { return UserFolder(ufProjects); }
  void SetProjectsUserPath(const QString& aValue) override { FUserPaths[ufProjects] = aValue; }

  void AddRecentHttpServerPaths(const QString& aValue) override { AddRecent(FRecentHttpServerPaths, aValue, TRecentKind::HttpServer); }
  void AddRecentPlace(const QString& aValue) override { AddRecent(FRecentPlaces, aValue, TRecentKind::Place); }
  void AddRecentProject(const QString& aValue) override { AddRecent(FRecentProjects, aValue, TRecentKind::Project); }
  void DeleteRecentPlace(const QString& aValue) override { DeleteRecent(FRecentPlaces, aValue); }
  void DeleteRecentProject(const QString& aValue) override { DeleteRecent(FRecentProjects, aValue); }
  TXqvCliOptionsSettingsRecentList& GetRecentHttpServerPaths() override { return FRecentHttpServerPaths; }
  TXqvCliOptionsSettingsRecentList& GetRecentPlaces() override { return FRecentPlaces; }
  TXqvCliOptionsSettingsRecentList& GetRecentProjects() override { return FRecentProjects; }

  int GetDisplayUnit() override { return 0; }
  int GetZoomLevel() override { return FZoomLevel; }
  void SetZoomLevel(int aValue) override { FZoomLevel = std::clamp(aValue, 10, 500); }

  bool IsFindPanelVisible(const QString& aControlName) override {
    return FVisibleFindPanels.contains(aControlName, Qt::CaseInsensitive);
  }
  void SetFindPanelVisible(const QString& aControlName, bool isVisible) override {
    const bool present = IsFindPanelVisible(aControlName);
    if (isVisible && !present) FVisibleFindPanels.append(aControlName);
    if (!isVisible && present)
      FVisibleFindPanels.removeIf([&](const QString& s) { return s.compare(aControlName, Qt::CaseInsensitive) == 0; });
  }

  quint16 GetDefaultShortCutFor(const QString& aShortCutId) override {
    for (const TDefaultShortCut& d : DefaultShortCuts)
      if (aShortCutId == QLatin1String(d.Id)) return d.Code;
    return 0;
  }
  TXqvShortCut GetShortCutFor(const QString& aShortCutId) override {
    const auto it = FShortcutList.constFind(aShortCutId);
    if (it != FShortcutList.constEnd()) return *it;
    TXqvShortCut s;
    s.SetShortCutValue(GetDefaultShortCutFor(aShortCutId));
    return s;
  }
  bool IsShortCutFor(const QString& aShortCutId, quint16 Key, TXqvShiftState Shift) override {
    return GetShortCutFor(aShortCutId).IsShortCutFor(Key, Shift);
  }
  void SetShortCutFor(const QString& aShortCutId, quint16 aShortCutValue) override {
    TXqvShortCut s;
    s.SetShortCutValue(aShortCutValue);
    FShortcutList.insert(aShortCutId, s);
  }

  quint8 GetResetStatus() override { return FResetStatus; }
  void ResetAll() override {
    ResetRecentHistory();
    ResetGeneralSettings();
    ResetFormsDocksToolbars();
    ResetCompilers();
    ResetCustomPaths();
    ResetKeyboardShortcuts();
    FSvcSettings->ClearSection(QStringLiteral("Importers"));
    FSvcSettings->ClearSection(QStringLiteral("SyntaxHighlighters"));
  }
  void ResetRecentHistory() override {
    FRecentHttpServerPaths.clear();
    FRecentPlaces.clear();
    FRecentProjects.clear();
    FResetStatus |= rsRecentHistory;
  }
  void ResetGeneralSettings() override {
    FVisibleFindPanels.clear();
    FZoomLevel = 100;
    FResetStatus |= rsGeneralSettings;
  }
  void ResetFormsDocksToolbars() override {
    FResetStatus |= rsFormsDocksToolbars;
    // The window placements live in the settings store's "Forms" section;
    // clearing it is what makes the windows come back at their defaults.
    FSvcSettings->ClearSection(QStringLiteral("Forms"));
    for (const QString& path : {XqvCliDockingIniPath(), XqvCliBarsIniPath()})
      if (QFile::exists(path) && !QFile::remove(path) && FSvcDebugLogging)
        FSvcDebugLogging->LogWarning(QStringLiteral("Cannot delete \"%s\""), {path});
  }
  void ResetCompilers() override {
    FChmCompilerUserPath.clear();
    FKindleGenUserPath.clear();
    FQtCompilerUserPath.clear();
    FResetStatus |= rsCompilers;
  }
  void ResetCustomPaths() override {
    for (QString& p : FUserPaths) p.clear();
    FResetStatus |= rsCustomPaths;
  }
  void ResetKeyboardShortcuts() override {
    FShortcutList.clear();
    FResetStatus |= rsKeyboardShortcuts;
  }

  void LoadFromRegistry() override {
    FVisibleFindPanels.clear();
    FZoomLevel = 100;
    FRecentHttpServerPaths.clear();
    FRecentPlaces.clear();
    FRecentProjects.clear();
    FChmCompilerUserPath.clear();
    FKindleGenUserPath.clear();
    FQtCompilerUserPath.clear();
    for (QString& p : FUserPaths) p.clear();
    FShortcutList.clear();
    FLoadFailed = false;
    TXqvIniDocument doc;
    try {
      doc.Load(XqvCliProgramIniPath());
    } catch (...) {
      // A later save must not replace the file that could not be read.
      FLoadFailed = true;
      throw;
    }
    const QString panels = doc.ReadString(Grp, QStringLiteral("VisibleFindPanels"));
    if (!panels.isEmpty()) FVisibleFindPanels = XqvSplitDelimitedStrict(panels, QLatin1Char('|'));
    int zoom = 100;
    if (!XqvSettingsTextToInteger(doc.ReadString(Grp, QStringLiteral("ZoomLevel"), QStringLiteral("100")), zoom)) zoom = 100;
    SetZoomLevel(zoom);
    // The entries go in from the oldest to the newest, so that the add
    // rules run again and the stored order comes back.
    const std::pair<const QString*, TRecentKind> lists[] = {
        {&GrpRecentHttp, TRecentKind::HttpServer}, {&GrpRecentPlaces, TRecentKind::Place}, {&GrpRecentProjects, TRecentKind::Project}};
    for (const auto& [group, kind] : lists) {
      const QStringList keys = ListKeysInOrder(doc, *group);
      for (qsizetype i = keys.size() - 1; i >= 0; --i) AddRecent(RecentList(kind), doc.ReadString(*group, keys[i]), kind);
    }
    FChmCompilerUserPath = doc.ReadString(Grp, QStringLiteral("HtmlHelpWS"));
    FKindleGenUserPath = doc.ReadString(Grp, QStringLiteral("KindleGen"));
    FQtCompilerUserPath = doc.ReadString(Grp, QStringLiteral("QtHelp"));
    for (int i = 0; i < ufCount; ++i) FUserPaths[i] = doc.ReadString(Grp, QLatin1String(UserFolderValue[i]));
    for (const QString& id : doc.Keys(GrpShortcuts)) {
      const QString text = doc.ReadString(GrpShortcuts, id);
      TXqvShortCut s;
      s.SetShortCutText(text);
      if (!text.isEmpty() && s.ShortCutValue() != 0) FShortcutList.insert(id, s);
    }
  }

  void SaveToRegistry() override {
    const QString path = XqvCliProgramIniPath();
    if (FLoadFailed) throw EInOutError(QStringLiteral("\"%1\" could not be read at load; left unchanged").arg(path));
    // Read again first: the values this object does not own (the language
    // and its flag) stay as they are in the file.
    TXqvIniDocument doc;
    doc.Load(path);
    doc.Write(Grp, QStringLiteral("VisibleFindPanels"), XqvSettingsListToText(FVisibleFindPanels));
    doc.Write(Grp, QStringLiteral("ZoomLevel"), QString::number(FZoomLevel));
    const std::pair<const QString*, const TXqvCliOptionsSettingsRecentList*> lists[] = {
        {&GrpRecentProjects, &FRecentProjects}, {&GrpRecentPlaces, &FRecentPlaces}, {&GrpRecentHttp, &FRecentHttpServerPaths}};
    for (const auto& [group, list] : lists) {
      doc.DeleteGroup(*group);
      for (qsizetype i = 0; i < list->size(); ++i) doc.Write(*group, QString::number(i), (*list)[i].path);
    }
    doc.Write(Grp, QStringLiteral("HtmlHelpWS"), FChmCompilerUserPath);
    doc.Write(Grp, QStringLiteral("KindleGen"), FKindleGenUserPath);
    doc.Write(Grp, QStringLiteral("QtHelp"), FQtCompilerUserPath);
    for (int i = 0; i < ufCount; ++i) doc.Write(Grp, QLatin1String(UserFolderValue[i]), FUserPaths[i]);
    doc.DeleteGroup(GrpShortcuts);
    for (auto it = FShortcutList.constBegin(); it != FShortcutList.constEnd(); ++it)
      doc.Write(GrpShortcuts, it.key(), it.value().ShortCutText());
    doc.Save(path);
  }

  TXqvEvent<>& OnDictionariesUserPathChanged() override { return FOnDictionariesUserPathChanged; }
  TXqvEvent<>& OnTemplatesUserPathChanged() override { return FOnTemplatesUserPathChanged; }

 private:
  QString SystemFolder(const char* aName) { return AbsoluteFolder(ProgramFolder() + QLatin1String(aName)); }

  QString UserFolder(int aFolder) {
    const QString& stored = FUserPaths[aFolder];
    return AbsoluteFolder(stored.isEmpty() ? DefaultUserFolder(aFolder) : stored);
  }

  // An empty value becomes the default folder itself; true when the stored
  // value changed.
  bool SetNotifiedFolder(int aFolder, const QString& aValue) {
    const QString value = aValue.isEmpty() ? DefaultUserFolder(aFolder) : aValue;
    if (value == FUserPaths[aFolder]) return false;
    FUserPaths[aFolder] = value;
    return true;
  }

  TXqvCliOptionsSettingsRecentList& RecentList(TRecentKind aKind) {
    switch (aKind) {
      case TRecentKind::Project: return FRecentProjects;
      case TRecentKind::Place: return FRecentPlaces;
      case TRecentKind::HttpServer: break;
    }
    return FRecentHttpServerPaths;
  }

  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  QString FChmCompilerUserPath;
  QString FKindleGenUserPath;
  QString FQtCompilerUserPath;
  QString FUserPaths[ufCount];
  TXqvCliOptionsSettingsRecentList FRecentHttpServerPaths;
  TXqvCliOptionsSettingsRecentList FRecentPlaces;
  TXqvCliOptionsSettingsRecentList FRecentProjects;
  quint8 FResetStatus = 0;
  QMap<QString, TXqvShortCut> FShortcutList;  // ids compared exactly
  QStringList FVisibleFindPanels;
  int FZoomLevel = 100;
  bool FLoadFailed = false;
  TXqvEvent<> FOnDictionariesUserPathChanged;
  TXqvEvent<> FOnTemplatesUserPathChanged;
};

}  // namespace

QString XqvCliProgramIniPath() { return XqvSettingsFilePath(ProgramKey + QStringLiteral("Program")); }
QString XqvCliDockingIniPath() { return XqvSettingsFilePath(ProgramKey + QStringLiteral("Docking")); }
QString XqvCliBarsIniPath() { return XqvSettingsFilePath(ProgramKey + QStringLiteral("Bars")); }

QString XqvCliDefaultProjectsFolder() { return DefaultUserFolder(ufProjects); }

void RegisterOptionsSettings(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliOptionsSettings, TXqvCliOptionsSettings>();
}
