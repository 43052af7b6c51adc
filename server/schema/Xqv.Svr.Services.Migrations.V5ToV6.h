#pragma once
// Version 5 to 6: the built-in statuses, the topic description columns, topic properties.
#include "Xqv.Svr.Services.Migrations.h"

class TXqvSvrServiceMigration_V5ToV6 : public TXqvSvrMigration, public virtual IXqvSvrServiceMigration_V5ToV6 {
 public:
  void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                      IXqvSvrServiceMigrations& aMigrationService) override;
};
