/*
 * Adds the three asset tables of builds in one sub-step recorded as 9700, the value of
 * XQV_SCHEMA_VERSION, so this step ends the chain. If one table fails, none of the three stays.
 */
#include "Xqv.Svr.Services.Migrations.V9_0ToV9_7.h"

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"


void TXqvSvrServiceMigration_V9_0ToV9_7::ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                                                        IXqvSvrServiceMigrations& aMigrationService) {
  try {
    CreateTables(aConnection, aMigrationService, aSchemaVersion, 9700, "Create_Tables_BuildsAssets",
                 {"builds_assets", "builds_assetsmeta", "builds_assetscontent"});
    VacuumDb(aConnection);
  } catch (...) {
    LogException(Format(StepName() + QStringLiteral(".ApplyMigration(CONNECTION, %d)"), {aSchemaVersion}));
    throw;
  }
}
