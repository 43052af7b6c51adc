/*
 * Declares the step that ApplyMigrations runs after V6ToV7 and before V8_0ToV8_1, reached through
 * its own interface.
 */
#pragma once
// Version 7 to 8: build styles, then secrets.
#include "Xqv.Svr.Services.Migrations.h"

class TXqvSvrServiceMigration_V7ToV8 : public TXqvSvrMigration, public virtual IXqvSvrServiceMigration_V7ToV8 {
 public:
  void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                      IXqvSvrServiceMigrations& aMigrationService) override;
};
