#pragma once
// Version 6 to 7: every library item gets a known content origin.
#include "Xqv.Svr.Services.Migrations.h"

class TXqvSvrServiceMigration_V6ToV7 : public TXqvSvrMigration, public virtual IXqvSvrServiceMigration_V6ToV7 {
 public:
  void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                      IXqvSvrServiceMigrations& aMigrationService) override;
};
