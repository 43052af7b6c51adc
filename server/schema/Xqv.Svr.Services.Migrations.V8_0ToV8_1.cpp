/*
 * Adds the builds_actions table in one sub-step recorded as version 8100: a file read at 8010 gets
 * the table, one read at 8100 already has it and skips the creation.
 */
#include "Xqv.Svr.Services.Migrations.V8_0ToV8_1.h"

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"


void TXqvSvrServiceMigration_V8_0ToV8_1::ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                                                        IXqvSvrServiceMigrations& aMigrationService) {
  try {
    CreateTables(aConnection, aMigrationService, aSchemaVersion, 8100, "Create_Table_BuildsActions", {"builds_actions"});
    VacuumDb(aConnection);
  } catch (...) {
    LogException(Format(StepName() + QStringLiteral(".ApplyMigration(CONNECTION, %d)"), {aSchemaVersion}));
    throw;
  }
}
