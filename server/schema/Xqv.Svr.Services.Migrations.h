#pragma once
// The migrations service: creates the schema of a new project file, writes
// the rows every project starts with, reads the schema version and runs the
// chain of upgrade steps that brings an older file to the current version.
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

#include "Xqv.Svr.Services.h"

class TXqvSqlConnection;
class IXqvServiceDebugLogging;

// The schema version of the current layout.
constexpr int XQV_SCHEMA_VERSION = 9700;

// Operation name and table of each table creator, in creation order.
#define XQV_SVR_TABLE_CREATORS(X)                                              \
  X(XqvMeta, "xqvmeta")                                                        \
  X(Projects, "projects")                                                      \
  X(ProjectsMeta, "projectsmeta")                                              \
  X(Builds, "builds")                                                          \
  X(BuildsMeta, "buildsmeta")                                                  \
  X(BuildsActions, "builds_actions")                                           \
  X(BuildsAssets, "builds_assets")                                             \
  X(BuildsAssetsMeta, "builds_assetsmeta")                                     \
  X(BuildsAssetsContent, "builds_assetscontent")                               \
  X(BuildsStatus, "builds_status")                                             \
  X(BuildsStyles, "builds_styles")                                             \
  X(BuildsTags, "builds_tags")                                                 \
  X(Builds_Library_Overrides, "builds_library_overrides")                      \
  X(Builds_Library_Overrides_Content, "builds_library_overrides_content")      \
  X(Builds_Library_Overrides_Source, "builds_library_overrides_source")        \
  X(Keywords, "keywords")                                                      \
  X(KeywordsMeta, "keywordsmeta")                                              \
  X(LibraryItems, "libraryitems")                                              \
  X(LibraryItemsMeta, "libraryitemsmeta")                                      \
  X(LibraryItemsContent, "libraryitemscontent")                                \
  X(LibraryItemsSourceContent, "libraryitemssourcecontent")                    \
  X(Secrets, "secrets")                                                        \
  X(Status, "status")                                                          \
  X(Tags, "tags")                                                              \
  X(Topics, "topics")                                                          \
  X(TopicsMeta, "topicsmeta")                                                  \
  X(TopicsContent, "topicscontent")                                            \
  X(TopicsProperties, "topicsproperties")                                      \
  X(TopicsTags, "topics_tags")                                                 \
  X(TopicsKeywords, "topics_keywords")

class IXqvSvrServiceMigrations : public virtual IXqvSvrService {
 public:
#define XQV_DECLARE_CREATOR(NAME, TABLE) virtual void CreateTable_##NAME(TXqvSqlConnection& aConnection) = 0;
  XQV_SVR_TABLE_CREATORS(XQV_DECLARE_CREATOR)
#undef XQV_DECLARE_CREATOR
  virtual void InsertContent_XqvMeta(TXqvSqlConnection& aConnection) = 0;
  virtual void InsertContent_Projects(TXqvSqlConnection& aConnection, QString& aProjectId) = 0;
  virtual void InsertContent_Builds(TXqvSqlConnection& aConnection, const QString& aProjectId) = 0;
  virtual void InsertContent_Keywords(TXqvSqlConnection& aConnection, const QString& aProjectId) = 0;
  virtual void InsertContent_Library(TXqvSqlConnection& aConnection, const QString& aProjectId) = 0;
  virtual void InsertContent_Status(TXqvSqlConnection& aConnection, const QString& aProjectId) = 0;
  virtual void InsertContent_Topics(TXqvSqlConnection& aConnection, const QString& aProjectId) = 0;
  // Runs every upgrade step from aSchemaVersion (the version read before).
  virtual void ApplyMigrations(TXqvSqlConnection& aConnection, int aSchemaVersion) = 0;
  virtual void CreateSchema(TXqvSqlConnection& aConnection) = 0;
  // The id of the project row; empty when there is none.
  virtual QString GetProjectIdFromDb(TXqvSqlConnection& aConnection) = 0;
  // -1 when the row is missing, empty or not a number.
  virtual int GetSchemaVersionFromDb(TXqvSqlConnection& aConnection) = 0;
  // Writes the initial rows and returns the new project's id.
  virtual QString InsertInitialContent(TXqvSqlConnection& aConnection) = 0;
  // True when a file below version 5000 lacks the conversion marker.
  virtual bool IsMigrationFromV4Needed(TXqvSqlConnection& aConnection) = 0;
};

// One upgrade step of the chain.
class IXqvSvrServiceMigration : public virtual IXqvSvrService {
 public:
  virtual void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                              IXqvSvrServiceMigrations& aMigrationService) = 0;
};

class IXqvSvrServiceMigration_V4ToV5 : public virtual IXqvSvrServiceMigration {};
class IXqvSvrServiceMigration_V5ToV6 : public virtual IXqvSvrServiceMigration {};
class IXqvSvrServiceMigration_V6ToV7 : public virtual IXqvSvrServiceMigration {};
class IXqvSvrServiceMigration_V7ToV8 : public virtual IXqvSvrServiceMigration {};
class IXqvSvrServiceMigration_V8_0ToV8_1 : public virtual IXqvSvrServiceMigration {};
class IXqvSvrServiceMigration_V8_5ToV8_6 : public virtual IXqvSvrServiceMigration {};
class IXqvSvrServiceMigration_V8_6ToV9 : public virtual IXqvSvrServiceMigration {};
class IXqvSvrServiceMigration_V9_0ToV9_7 : public virtual IXqvSvrServiceMigration {};

// Base of the upgrade steps.
class TXqvSvrMigration : public TXqvSvrService {
 public:
  TXqvSvrMigration();

 protected:
  void ExecuteSql(TXqvSqlConnection& aConnection, const QString& aStatement);
  // Only table names, column names and fixed ids are formatted into SQL.
  void ExecuteSql(TXqvSqlConnection& aConnection, const QString& aFormat, const QVariantList& aArgs);
  void SaveSchemaVersion(TXqvSqlConnection& aConnection, int aVersion);
  void VacuumDb(TXqvSqlConnection& aConnection);
  // Runs aWork and records aThreshold in one transaction when aSchemaVersion
  // is below aThreshold; returns whether it ran. A failure rolls everything
  // back (schema changes included) and is logged under aTitle.
  bool RunSubStep(TXqvSqlConnection& aConnection, int aSchemaVersion, int aThreshold, const QString& aTitle,
                  const std::function<void()>& aWork);
  void LogException(const QString& aTitle);
  // Runs a statement whose failure is expected on some files: the failure
  // is logged by ExecuteSql and returns false.
  bool TryExecuteSql(TXqvSqlConnection& aConnection, const QString& aStatement);

  // Table rebuilds: aTable is renamed to "<aTable>_old" (its index dropped,
  // as it moves along and would block the new one), created in its current
  // form, filled from the old table and the old table dropped.
  void RenameForRebuild(TXqvSqlConnection& aConnection, const QString& aTable);
  void CopyColumns(TXqvSqlConnection& aConnection, const QString& aFrom, const QString& aTo,
                   const QStringList& aColumns, const QStringList& aSourceColumns = {});
  void DropTable(TXqvSqlConnection& aConnection, const QString& aTable);
  void RebuildTable(TXqvSqlConnection& aConnection, IXqvSvrServiceMigrations& aMigrations, const QString& aTable,
                    const QStringList& aColumns);
  // Keeps, of every group of rows equal in aColumns, the first one written.
  void Deduplicate(TXqvSqlConnection& aConnection, const QString& aTable, const QStringList& aColumns);
  // Deletes the rows whose aColumn names no aOwnerColumn of aOwnerTable.
  void RemoveOrphans(TXqvSqlConnection& aConnection, const QString& aTable, const QString& aColumn,
                     const QString& aOwnerTable, const QString& aOwnerColumn);
  // The class name of the step, for log titles.
  QString StepName() const;
  // Runs one procedure of the step; a failure is logged under its name.
  void Run(const char* aProcedure, const std::function<void()>& aWork);
  // A sub-step that creates tables in their current form.
  bool CreateTables(TXqvSqlConnection& aConnection, IXqvSvrServiceMigrations& aMigrations, int aSchemaVersion,
                    int aThreshold, const char* aSubStep, std::initializer_list<const char*> aTables);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

// Calls the table creator of aTable ("builds" -> CreateTable_Builds).
void XqvSvrCreateTable(IXqvSvrServiceMigrations& aMigrations, TXqvSqlConnection& aConnection, const QString& aTable);

// A list text split at aSeparator, empty entries left out, of names equal
// but for letter case only the first met, sorted without letter case.
QStringList XqvSvrSplitNameList(const QString& aText, QChar aSeparator);

class TXqvSvrServiceMigrations : public TXqvSvrService, public virtual IXqvSvrServiceMigrations {
 public:
  void Inject(xqv::di::Container& aContainer) override;

#define XQV_DECLARE_CREATOR(NAME, TABLE) void CreateTable_##NAME(TXqvSqlConnection& aConnection) override;
  XQV_SVR_TABLE_CREATORS(XQV_DECLARE_CREATOR)
#undef XQV_DECLARE_CREATOR
  void InsertContent_XqvMeta(TXqvSqlConnection& aConnection) override;
  void InsertContent_Projects(TXqvSqlConnection& aConnection, QString& aProjectId) override;
  void InsertContent_Builds(TXqvSqlConnection& aConnection, const QString& aProjectId) override;
  void InsertContent_Keywords(TXqvSqlConnection& aConnection, const QString& aProjectId) override;
  void InsertContent_Library(TXqvSqlConnection& aConnection, const QString& aProjectId) override;
  void InsertContent_Status(TXqvSqlConnection& aConnection, const QString& aProjectId) override;
  void InsertContent_Topics(TXqvSqlConnection& aConnection, const QString& aProjectId) override;
  void ApplyMigrations(TXqvSqlConnection& aConnection, int aSchemaVersion) override;
  void CreateSchema(TXqvSqlConnection& aConnection) override;
  QString GetProjectIdFromDb(TXqvSqlConnection& aConnection) override;
  int GetSchemaVersionFromDb(TXqvSqlConnection& aConnection) override;
  QString InsertInitialContent(TXqvSqlConnection& aConnection) override;
  bool IsMigrationFromV4Needed(TXqvSqlConnection& aConnection) override;

 private:
  void CreateTable(TXqvSqlConnection& aConnection, const QString& aTable, const char* aOperation);
  void LogException(const QString& aTitle, const QVariantList& aArgs = {});

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  xqv::di::Container* FContainer = nullptr;
};

// Transient registration of the migrations service (the steps register
// themselves next to it).
void RegisterServiceMigrations(xqv::di::Container& aContainer);
