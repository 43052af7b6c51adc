#pragma once
// The project life cycle through the project server (new, open, save,
// close, copy, move, delete, backup, vacuum), the open project's identity
// and state flags, the project notifications of the event bus, edit locks;
// the project row's properties and the settings record (TXqvProjectsEx);
// the per-project key/value settings with the date and time formats
// (TXqvProjectsMeta, TXqvProjectsMetaEx).
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.EventProc.h"
#include "Xqv.Svr.Remoting.Types.h"
#include "Xqv.Types.Rtti.h"
#include "u_Cli_Func_Base.h"

class IXqvCliServiceEvents;

struct TXqvProjectSettings {
  QString Title, Author, DefaultTopic, Version, Copyright, Summary, Comment;
  qint32 Language = 1033;
  qint32 Charset = 0;
  static const TXqvRttiType& StaticRtti();
};

struct TXqvProjectDateTimeFormat {
  QString CurrentDateTime, Date, DateLong, Day, DayLong, Month, MonthLong, Time, TimeLong, Year, YearLong;
  static const TXqvRttiType& StaticRtti();
};

class TXqvProjects : public TXqvFuncBase {
 public:
  explicit TXqvProjects(TXqvMemDataTable* aDataTable);

  // State.
  QString GetProjectId() const { return FProjectId; }
  QString GetProjectName() const { return FProjectName; }
  bool GetProjectModified() const { return FProjectModified; }
  bool GetProjectNeverSaved() const { return FProjectNeverSaved; }
  bool GetProjectClosing() const { return FProjectClosing; }
  bool GetProjectCreating() const { return FProjectCreating; }
  bool GetProjectOpenning() const { return FProjectOpening; }
  bool GetProjectSaving() const { return FProjectSaving; }
  bool GetProjectBusy() const { return FProjectCreating || FProjectOpening || FProjectSaving || FProjectClosing; }
  static bool GetProjectIsOpen();  // needs no object
  void SetProjectModified(bool IsModified);
  void SetProjectNeverSaved(bool IsProjectNeverSaved) { FProjectNeverSaved = IsProjectNeverSaved; }

  // Life cycle.
  QString NewProject(const QString& aProjectName);
  QString OpenProject(const QString& aProjectName, bool doApplyMigrations);
  void SaveProject();
  void CloseProject();
  bool CopyProject(const QString& aNewProjectName, bool OpenNewOne);
  bool MoveProject(const QString& aNewProjectName);
  bool DeleteProject();
  bool BackupProject(const QString& aBackupLocation);
  bool VacuumProject();
  bool LockResource(XqvResourceType aResourceType, const QString& aResourceId, bool doForceLock);
  void UnlockResource(XqvResourceType aResourceType, const QString& aResourceId);

  // The project row (the cursor is left on it).
  QString GetProjectAuthor();
  QString GetProjectSummary();
  QString GetProjectCopyright();
  QString GetProjectComment();
  QString GetProjectVersion();
  QString GetProjectDefaultTopic();
  int GetProjectLanguage();
  int GetProjectCharset();
  void SetProjectAuthor(const QString& anAuthor);
  void SetProjectSummary(const QString& aSummary);
  void SetProjectCopyright(const QString& aCopyrightValue);
  void SetProjectComment(const QString& aComment);
  void SetProjectVersion(const QString& aProjectVersion);
  void SetProjectLanguage(int aLanguage);
  void SetProjectCharset(int aCharSet);
  void SetProjectDefaultTopic(const QString& aDefaultTopic);
  // The caption of the project topic.
  QString GetProjectTitle();
  void SetProjectTitle(const QString& aProjectTitle);
  QString GetProjectLanguageCode();
  QString GetProjectLanguageCodeAsHtml(bool ShortFormat);
  QString GetProjectCharsetAsHtml();
  QString GetProjectCssContent();

  // Adds an existing project file to the recent places and projects of the
  // program settings (set by the settings owner; skipped when unset).
  std::function<void(const QString& aFileName)> AddToRecentLists;
  // Unsent content caches to discard on close, in the fixed order (build
  // assets, library items, library overrides, topics); set by their owners.
  std::function<void()> CancelUpdates[4];

 private:
  void SetProjectName(const QString& aName);
  void CloseOnServer();
  void LocalClose(bool doAskServer);
  void RollBackOpen();
  bool LocateProjectRow();
  QVariant RowValue(const char* aField);
  void SetRowValue(const char* aField, const QVariant& aValue);
  void Raise(TXqvEvent<>& (IXqvCliServiceEvents::*aEvent)());

  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  bool FProjectClosing = false;
  bool FProjectCreating = false;
  QString FProjectId;
  bool FProjectModified = false;
  QString FProjectName;
  bool FProjectNeverSaved = true;
  bool FProjectOpening = false;
  bool FProjectSaving = false;
};

class TXqvProjectsEx : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;
  TXqvProjectSettings GetProjectSettings();
  void SetProjectSettings(const TXqvProjectSettings& aProjectSettings);
};

class TXqvProjectsMeta : public TXqvFuncBaseMetaWithId {
 public:
  using TXqvFuncBaseMetaWithId::TXqvFuncBaseMetaWithId;
  QString GetItemIdFieldName() const override { return QStringLiteral("idproject"); }
};

class TXqvProjectsMetaEx : public TXqvProjectsMeta {
 public:
  using TXqvProjectsMeta::TXqvProjectsMeta;
  TXqvProjectDateTimeFormat GetProjectDateTimeFormat();
  void SetProjectDateTimeFormat(const TXqvProjectDateTimeFormat& aDateTimeFormat);
};

// Date and time patterns: the stored project formats use the run-time
// library's pattern language ("dd/mm/yyyy hh:nn", "mmmm", "ampm", quoted
// literals); Qt formats dates with its own ("dd/MM/yyyy HH:mm").
QString XqvDelphiToQtDateFormat(const QString& aPattern);
QString XqvQtToDelphiDateFormat(const QString& aPattern);
// Formats a date and time with a stored (run-time library) pattern.
QString XqvFormatDateTime(const QString& aDelphiPattern, const QDateTime& aValue, const QLocale& aLocale);

// The locale of a Windows language id (the C locale when unknown) and the
// lower-case locale name ("fr-fr"; "en-us" when unknown).
QLocale XqvLocaleOfLanguageId(int aLanguageId);
// The formats a project without stored ones uses: the locale's short and
// long patterns, and fixed day, month and year patterns.
TXqvProjectDateTimeFormat XqvDefaultProjectDateTimeFormat(const QLocale& aLocale);
QString XqvLanguageCodeOfLanguageId(int aLanguageId);

// Listing and deleting projects on the server, and the table of contents of
// another project file.
struct TXqvCliFuncServer {
  static bool DeleteProject(const QString& aProjectName);
  static AXqvProjectInfo ListProjects();
  static QString GetTableOfContentsAsIndentedString(const QString& aProjectPath);
};

extern TXqvProjects* XqvProjects;
extern TXqvProjectsEx* XqvProjectsEx;
extern TXqvProjectsMeta* XqvProjectsMeta;
extern TXqvProjectsMetaEx* XqvProjectsMetaEx;
