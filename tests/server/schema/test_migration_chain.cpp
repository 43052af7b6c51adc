/*
 * Runs the migration chain with fake steps in place of the real ones, to test order, due checks,
 * rollback and the version gate without real schema changes. A fake notes its threshold and the
 * version it was given, then inserts a tag named after the threshold. The log thus shows which
 * steps were called, and the tags table which work was committed. The fakes keep their state in
 * static fields, which SetUp refills before each test.
 */
#include <gtest/gtest.h>

#include "XqvTestSupport.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Services.Migrations.h"

namespace {

// A step that records its call and does its work in one sub-step.
template <class I>
class TFakeStep : public TXqvSvrMigration, public I {
 public:
  // Statics belong to one instantiation, so each step interface has its own threshold and failure
  // switch, while the Log pointers all lead to the fixture's one list.
  static inline QStringList* Log = nullptr;
  static inline int Threshold = 0;
  static inline bool Fail = false;
  void ApplyMigration(TXqvSqlConnection& aConnection, int aSchemaVersion, IXqvSvrServiceMigrations&) override {
    // Logged outside the sub-step, so a step that has nothing due still leaves an entry such as
    // 5000@8050.
    Log->append(QStringLiteral("%1@%2").arg(Threshold).arg(aSchemaVersion));
    RunSubStep(aConnection, aSchemaVersion, Threshold, QStringLiteral("TFakeStep.Work"), [&] {
      aConnection.ExecSql(QStringLiteral("INSERT INTO `tags` (`name`) VALUES (:n)"),
                          {{QStringLiteral("n"), QString::number(Threshold)}});
      // Thrown after the insert, so a missing tag proves that the sub-step was rolled back.
      if (Fail) throw Exception(QStringLiteral("injected"));
    });
  }
};

template <class I>
void Register(xqv::di::Container& c, QStringList& aLog, int aThreshold) {
  TFakeStep<I>::Log = &aLog;
  TFakeStep<I>::Threshold = aThreshold;
  // Reset because statics outlive a test: the 8600 step that one test sets to fail would otherwise
  // fail in the next one too.
  TFakeStep<I>::Fail = false;
  c.RegisterTransient<I, TFakeStep<I>>();
}

class MigrationChain : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterServiceMigrations(c);
    Register<IXqvSvrServiceMigration_V4ToV5>(c, log, 5000);
    Register<IXqvSvrServiceMigration_V5ToV6>(c, log, 6000);
    Register<IXqvSvrServiceMigration_V6ToV7>(c, log, 7000);
    Register<IXqvSvrServiceMigration_V7ToV8>(c, log, 8010);
    Register<IXqvSvrServiceMigration_V8_0ToV8_1>(c, log, 8100);
    Register<IXqvSvrServiceMigration_V8_5ToV8_6>(c, log, 8600);
    Register<IXqvSvrServiceMigration_V8_6ToV9>(c, log, 9010);
    Register<IXqvSvrServiceMigration_V9_0ToV9_7>(c, log, 9700);
    path = dir.file(QStringLiteral("m.xqv"));
    // The temporary is destroyed at the end of this statement, before db opens the same path.
    TXqvSvrProjectDatabase().Create(path);
    db.Open(path, TXqvSqlOpenMode::ReadWrite);
  }
  void SetVersion(int aVersion) {
    db.ExecSql(QStringLiteral("UPDATE `xqvmeta` SET `value` = :v WHERE `key` = 'SchemaVersion'"),
               {{QStringLiteral("v"), aVersion}});
  }
  int Version() { return c.Resolve<IXqvSvrServiceMigrations>()->GetSchemaVersionFromDb(db); }
  QStringList Tags() {
    QStringList names;
    TXqvSqlCommand cmd(db, QStringLiteral("SELECT `name` FROM `tags` ORDER BY `name`"));
    for (bool row = cmd.Open(); row; row = cmd.Next()) names << cmd.Field(0).toString();
    return names;
  }
  xqv::di::Container c;
  QStringList log;
  xqvtest::TempDir dir;
  QString path;
  TXqvSqlConnection db;
};

}  // namespace

// The version handed on stays 8050 for all eight steps, though the stored one moves on. Thresholds
// 5000 to 8010 are not above 8050, so only the last four steps insert a tag.
TEST_F(MigrationChain, EveryStepSeesTheStartingVersionAndRunsWhatIsDue) {
  SetVersion(8050);
  c.Resolve<IXqvSvrServiceMigrations>()->ApplyMigrations(db, 8050);
  EXPECT_EQ(log, (QStringList{QStringLiteral("5000@8050"), QStringLiteral("6000@8050"), QStringLiteral("7000@8050"),
                              QStringLiteral("8010@8050"), QStringLiteral("8100@8050"), QStringLiteral("8600@8050"),
                              QStringLiteral("9010@8050"), QStringLiteral("9700@8050")}));
  EXPECT_EQ(Tags(), (QStringList{QStringLiteral("8100"), QStringLiteral("8600"), QStringLiteral("9010"), QStringLiteral("9700")}));
  EXPECT_EQ(Version(), 9700);
}

// From 7000 the 7000 work is not due, 8010 and 8100 are committed, and 8600 throws. The six log
// entries include the failed step.
TEST_F(MigrationChain, FailedStepRollsBackAndLeavesTheLastVersionReached) {
  SetVersion(7000);
  TFakeStep<IXqvSvrServiceMigration_V8_5ToV8_6>::Fail = true;
  EXPECT_THROW(c.Resolve<IXqvSvrServiceMigrations>()->ApplyMigrations(db, 7000), Exception);
  EXPECT_EQ(log.size(), 6);  // later steps did not run
  EXPECT_EQ(Tags(), (QStringList{QStringLiteral("8010"), QStringLiteral("8100")}));
  EXPECT_EQ(Version(), 8100);
  EXPECT_FALSE(db.InTransaction());
}

TEST_F(MigrationChain, TooNewIsAGeneralError) {
  EXPECT_THROW(
      {
        try {
          c.Resolve<IXqvSvrServiceMigrations>()->ApplyMigrations(db, 9701);
        } catch (const Exception& e) {
          // The handler also takes derived types, so the class name is compared. The rethrow below
          // is what satisfies EXPECT_THROW.
          EXPECT_EQ(e.ClassName(), QStringLiteral("Exception"));
          EXPECT_TRUE(e.Message().contains(QStringLiteral("newer version")));
          throw;
        }
      },
      Exception);
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(MigrationChain, GateUpgradesOnlyWhenAllowed) {
  auto migrations = c.Resolve<IXqvSvrServiceMigrations>();
  SetVersion(9000);
  EXPECT_THROW(TXqvSvrProjectDatabase::PassVersionGate(db, *migrations, path, false), EXqvProjectNeedsMigrationException);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_EQ(TXqvSvrProjectDatabase::PassVersionGate(db, *migrations, path, true).size(), 32);
  EXPECT_EQ(Version(), 9700);
  // Below 5000 without the conversion marker: refused before any step.
  log.clear();
  // The run from 9000 left the tags 9010 and 9700, and the last run inserts those names again.
  db.ExecSql(QStringLiteral("DELETE FROM `tags`"));
  SetVersion(4000);
  try {
    TXqvSvrProjectDatabase::PassVersionGate(db, *migrations, path, true);
    ADD_FAILURE();
  } catch (const EXqvProjectIsTooOldException& e) {
    EXPECT_EQ(e.VersionToUseToMigrate(), 4);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("version 4.9")));
  }
  EXPECT_TRUE(log.isEmpty());
  db.ExecSql(QStringLiteral("INSERT INTO `projectsmeta` (`key`, `idproject`) VALUES ('XqvMig_LH42', 'P')"));
  EXPECT_THROW(TXqvSvrProjectDatabase::PassVersionGate(db, *migrations, path, false), EXqvProjectNeedsMigrationException);
  TXqvSvrProjectDatabase::PassVersionGate(db, *migrations, path, true);
  // 4000 lies below every threshold. Had the refused call before this run started a step, there
  // would be more than eight entries.
  EXPECT_EQ(log.size(), 8);
}
