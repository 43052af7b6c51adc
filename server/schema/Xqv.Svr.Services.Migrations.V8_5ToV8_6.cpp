/*
 * Adds the libraryitemssourcecontent table in one sub-step recorded as version 8600. It has to run
 * before V8_6ToV9, whose 9005 sub-step reads this table and writes checksums into it.
 */
#include "Xqv.Svr.Services.Migrations.V8_5ToV8_6.h"

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"


void TXqvSvrServiceMigration_V8_5ToV8_6::ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                                                        IXqvSvrServiceMigrations& aMigrationService) {
  try {
    CreateTables(aConnection, aMigrationService, aSchemaVersion, 8600, "Create_Table_LibraryItemsSourceContent",
                 {"libraryitemssourcecontent"});
    VacuumDb(aConnection);
  } catch (...) {
    LogException(Format(StepName() + QStringLiteral(".ApplyMigration(CONNECTION, %d)"), {aSchemaVersion}));
    throw;
  }
}
