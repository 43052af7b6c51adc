/*
 * Declares the last step of the chain, run by ApplyMigrations after V8_6ToV9 and reached through
 * its own interface.
 */
#pragma once
// Version 9.0 to 9.7: build assets.
#include "Xqv.Svr.Services.Migrations.h"

class TXqvSvrServiceMigration_V9_0ToV9_7 : public TXqvSvrMigration, public virtual IXqvSvrServiceMigration_V9_0ToV9_7 {
 public:
  void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion,
                      IXqvSvrServiceMigrations& aMigrationService) override;
};
