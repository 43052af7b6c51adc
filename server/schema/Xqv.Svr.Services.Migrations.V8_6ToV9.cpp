/*
 * Brings a file to version 9 in three sub-steps: 9000 sets the extension of library items of kind
 * 7, 9005 adds and fills the checksum columns, 9010 creates the override tables. Each commits
 * together with its own version, so a failure in a later one keeps the earlier ones.
 * UpdateCheckSumForTable serves 9005 and works inside that transaction.
 */
#include "Xqv.Svr.Services.Migrations.V8_6ToV9.h"

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"


void TXqvSvrServiceMigration_V8_6ToV9::UpdateCheckSumForTable(TXqvSqlConnection& aConnection, const QString& aTable,
                                                             const QString& aIdColumn) {
  try {
    // All checksums of the table are computed first, one blob in memory at
    // a time, then written.
    QList<QPair<QString, QString>> sums;
    {
      // The enclosing block destroys this reading command before the updates below write to the
      // same table.
      TXqvSqlCommand cmd(aConnection, Format(QStringLiteral("SELECT `%s`, `content` FROM `%s`"), {aIdColumn, aTable}));
      for (bool row = cmd.Open(); row; row = cmd.Next()) {
        const QVariant content = cmd.Field(1);
        // Content that doesn't come back as a byte array gets a null string here, which the update
        // turns into NULL in the checksum column.
        sums.append({cmd.Field(0).toString(),
                     content.typeId() == QMetaType::QByteArray ? XqvSvrContentChecksum(content.toByteArray()) : QString()});
      }
    }
    TXqvSqlCommand upd(aConnection, Format(QStringLiteral("UPDATE `%s` SET `checksum` = :checksum WHERE `%s` = :id"),
                                           {aTable, aIdColumn}));
    for (const auto& s : sums) {
      upd.SetParams({{QStringLiteral("checksum"), s.second.isNull() ? QVariant() : QVariant(s.second)},
                     {QStringLiteral("id"), s.first}});
      upd.Execute();
    }
  } catch (...) {
    LogException(StepName() + QStringLiteral(".Add_ChecksumColumn._UpdateCheckSumForTable(\"") + aTable +
                 QStringLiteral("\", \"") + aIdColumn + QStringLiteral("\")"));
    throw;
  }
}

void TXqvSvrServiceMigration_V8_6ToV9::ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                                                      IXqvSvrServiceMigrations& aMigrationService) {
  try {
    RunSubStep(aConnection, aSchemaVersion, 9000, StepName() + QStringLiteral(".Update_Snippet_Extension"), [&] {
      // A failure here is logged and passed over: 9000 is still recorded, and the update isn't
      // tried again on the next run.
      TryExecuteSql(aConnection, QStringLiteral("UPDATE `libraryitems` SET `extension` = 'rvf' WHERE `kind` = 7"));
    });
    RunSubStep(aConnection, aSchemaVersion, 9005, StepName() + QStringLiteral(".Add_ChecksumColumn"), [&] {
      const QPair<const char*, const char*> tables[] = {
          {"libraryitemscontent", "idlibraryitems"}, {"libraryitemssourcecontent", "idlibraryitems"}, {"topicscontent", "idtopics"}};
      // Tables created in their current form have the column already.
      for (const auto& t : tables)
        TryExecuteSql(aConnection, Format(QStringLiteral("ALTER TABLE `%s` ADD COLUMN `checksum` NCHAR(32) NULL"),
                                          {QLatin1String(t.first)}));
      // A second loop, as the column must exist before it is filled. In a file read at 8500
      // libraryitemssourcecontent exists by now, since the 8600 sub-step ran earlier in the chain.
      for (const auto& t : tables) UpdateCheckSumForTable(aConnection, QLatin1String(t.first), QLatin1String(t.second));
    });
    CreateTables(aConnection, aMigrationService, aSchemaVersion, 9010, "Create_Tables_BuildsLibraryOverrides",
                 {"builds_library_overrides", "builds_library_overrides_content", "builds_library_overrides_source"});
    VacuumDb(aConnection);
  } catch (...) {
    LogException(Format(StepName() + QStringLiteral(".ApplyMigration(CONNECTION, %d)"), {aSchemaVersion}));
    throw;
  }
}
