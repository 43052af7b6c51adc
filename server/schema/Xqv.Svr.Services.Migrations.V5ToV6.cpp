#include "Xqv.Svr.Services.Migrations.V5ToV6.h"

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"

namespace {
QStringList Cols(std::initializer_list<const char*> aNames) {
  QStringList list;
  for (const char* n : aNames) list << QLatin1String(n);
  return list;
}
}  // namespace

void TXqvSvrServiceMigration_V5ToV6::ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                                                    IXqvSvrServiceMigrations& aMigrationService) {
  try {
    TXqvSqlConnection& c = aConnection;
    IXqvSvrServiceMigrations& m = aMigrationService;
    const bool ran = RunSubStep(c, aSchemaVersion, 6000, StepName() + QStringLiteral(".ApplyMigration"), [&] {
      Run("Migrate_Table_Builds_Tags", [&] {
        RebuildTable(c, m, QStringLiteral("builds_tags"), Cols({"idbuild", "tagName", "idproject"}));
      });
      Run("Migrate_Table_Status", [&] {
        // A file that holds the built-in status already has the defaults;
        // adding them again would fail this step on every open.
        const bool present = c.SelectValue(QStringLiteral("SELECT count(*) FROM `status` WHERE `idstatus` = :id"),
                                           {{QStringLiteral("id"), QStringLiteral(XQV_ID_STATUS_COMPLETE)}})
                                 .toInt() > 0;
        if (!present) m.InsertContent_Status(c, m.GetProjectIdFromDb(c));
      });
      Run("Migrate_Table_Topics", [&] {
        RebuildTable(c, m, QStringLiteral("topics"),
                     Cols({"idtopics", "idparent", "order", "kind", "caption", "urllink", "urlfile", "headertext",
                           "headerkind", "footertext", "footerkind", "helpid", "helpcontext", "visibility", "iconindex",
                           "datecreated", "datemodified", "idstatus", "idproject"}));
      });
      Run("Migrate_Table_TopicProperties", [&] { XqvSvrCreateTable(m, c, QStringLiteral("topicsproperties")); });
      Run("Migrate_Table_Topics_Tags", [&] {
        RebuildTable(c, m, QStringLiteral("topics_tags"), Cols({"idtopic", "tagName", "idproject"}));
      });
    });
    if (ran) VacuumDb(c);
  } catch (...) {
    LogException(Format(StepName() + QStringLiteral(".ApplyMigration(CONNECTION, %d)"), {aSchemaVersion}));
    throw;
  }
}
