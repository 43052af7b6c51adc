/*
 * Adds the builds_styles and secrets tables in two sub-steps with their own versions, 8000 and
 * 8010. A file read at 8000 therefore gets only secrets, and a failure there keeps the committed
 * builds_styles.
 */
#include "Xqv.Svr.Services.Migrations.V7ToV8.h"

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"


void TXqvSvrServiceMigration_V7ToV8::ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                                                    IXqvSvrServiceMigrations& aMigrationService) {
  try {
    CreateTables(aConnection, aMigrationService, aSchemaVersion, 8000, "Create_Table_BuildsStyles", {"builds_styles"});
    CreateTables(aConnection, aMigrationService, aSchemaVersion, 8010, "Create_Table_Secrets", {"secrets"});
    VacuumDb(aConnection);
  } catch (...) {
    LogException(Format(StepName() + QStringLiteral(".ApplyMigration(CONNECTION, %d)"), {aSchemaVersion}));
    throw;
  }
}
