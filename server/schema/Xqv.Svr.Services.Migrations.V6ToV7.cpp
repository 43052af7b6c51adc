/*
 * Gives library items whose source is -1, empty or NULL the source 1, in a single sub-step
 * recorded as version 7000. A file already at 7000 or above skips both the update and the vacuum.
 */
#include "Xqv.Svr.Services.Migrations.V6ToV7.h"

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"

namespace {
[[maybe_unused]] QStringList Cols(std::initializer_list<const char*> aNames) {
  QStringList list;
  for (const char* n : aNames) list << QLatin1String(n);
  return list;
}
}  // namespace

void TXqvSvrServiceMigration_V6ToV7::ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                                                    IXqvSvrServiceMigrations& aMigrationService) {
  try {
    const bool ran = RunSubStep(aConnection, aSchemaVersion, 7000, StepName() + QStringLiteral(".ApplyMigration"), [&] {
      Run("Migrate_Table_LibraryItems", [&] {
        ExecuteSql(aConnection, QStringLiteral("UPDATE `libraryitems` SET `source` = 1 "
                                               "WHERE `source` = -1 OR `source` = '' OR `source` IS NULL"));
      });
    });
    // SQLite refuses VACUUM inside a transaction, so it has to wait until RunSubStep has returned
    // and its commit is done.
    if (ran) VacuumDb(aConnection);
  } catch (...) {
    LogException(Format(StepName() + QStringLiteral(".ApplyMigration(CONNECTION, %d)"), {aSchemaVersion}));
    throw;
  }
}
