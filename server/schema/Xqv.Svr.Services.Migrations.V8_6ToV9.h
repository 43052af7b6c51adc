#pragma once
// Version 8.6 to 9: snippet extensions, content checksums (added and filled), build library overrides.
#include "Xqv.Svr.Services.Migrations.h"

class TXqvSvrServiceMigration_V8_6ToV9 : public TXqvSvrMigration, public virtual IXqvSvrServiceMigration_V8_6ToV9 {
 public:
  void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                      IXqvSvrServiceMigrations& aMigrationService) override;
 private:
  void UpdateCheckSumForTable(TXqvSqlConnection& aConnection, const QString& aTable, const QString& aIdColumn);
};
