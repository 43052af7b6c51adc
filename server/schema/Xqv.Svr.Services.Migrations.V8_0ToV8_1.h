/*
 * Declares the step that ApplyMigrations runs between V7ToV8 and V8_5ToV8_6, reached through its
 * own interface.
 */
#pragma once
// Version 8.0 to 8.1: build actions.
#include "Xqv.Svr.Services.Migrations.h"

class TXqvSvrServiceMigration_V8_0ToV8_1 : public TXqvSvrMigration, public virtual IXqvSvrServiceMigration_V8_0ToV8_1 {
 public:
  void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                      IXqvSvrServiceMigrations& aMigrationService) override;
};
