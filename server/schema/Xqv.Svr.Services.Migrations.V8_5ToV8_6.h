#pragma once
// Version 8.5 to 8.6: the editable sources of library items.
#include "Xqv.Svr.Services.Migrations.h"

class TXqvSvrServiceMigration_V8_5ToV8_6 : public TXqvSvrMigration, public virtual IXqvSvrServiceMigration_V8_5ToV8_6 {
 public:
  void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                      IXqvSvrServiceMigrations& aMigrationService) override;
};
