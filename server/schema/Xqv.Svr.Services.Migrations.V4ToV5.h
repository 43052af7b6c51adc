#pragma once
// Converts a version-4 database into the version-5 layout: twelve tables
// are rebuilt in their current form, duplicate and orphan rows dropped, the
// build settings of the project settings moved into the build tables and
// tag lists kept as text turned into tag rows.
#include "Xqv.Svr.Services.Migrations.h"

// One build as version 4 described it in the project settings.
struct TXqvV4BuildInfo {
  QString Id;
  QString Kind;
  QString Name;
  bool Enabled = false;
  int Order = 0;
  QString Output;
  QString Template;
  QString IdProject;
};
using TXqvV4BuildInfoArray = QList<TXqvV4BuildInfo>;

class TXqvSvrServiceMigration_V4ToV5 : public TXqvSvrMigration, public virtual IXqvSvrServiceMigration_V4ToV5 {
 public:
  void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                      IXqvSvrServiceMigrations& aMigrationService) override;

  // The builds described by the settings of "projectsmeta_old", by order.
  TXqvV4BuildInfoArray GetBuildListFromV4(TXqvSqlConnection& aConnection);

 private:
  void Migrate_Table_XqvMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_Project(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_ProjectMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_Keywords(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_KeywordsMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_Library(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_LibraryMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_LibraryContent(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_Status(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_Topics(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_TopicsMeta(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void Migrate_Table_TopicsKeywords(TXqvSqlConnection& c, IXqvSvrServiceMigrations& m);
  void DoMigrateBuildTags(TXqvSqlConnection& c);
};
