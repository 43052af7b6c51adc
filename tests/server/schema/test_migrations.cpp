/*
 * Migrates project files of older layouts and checks the result from outside. BuildFixture feeds
 * SQL scripts to the sqlite3 tool to make a file, MigrateAndCheck opens it with migrations allowed
 * and compares schema, integrity and checksums, and the tests then read rows through Q. The
 * database object must be closed before the tool reads the file, because an open project holds it
 * exclusively. Further tests cover refusal, a step that fails half way and a file that already
 * holds a built-in row.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "SchemaListing.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"

namespace {

// Builds a project file of an older layout from fixture scripts.
QString BuildFixture(const xqvtest::TempDir& aDir, const QString& aName, const QStringList& aScripts,
                     const QString& aExtraSql = {}) {
  QByteArray sql;
  // The scripts run in the given order as one input, so a later one can build on the tables of an
  // earlier one. The added line break keeps the end of one script from running into the start of
  // the next.
  for (const QString& s : aScripts)
    sql += xqvtest::readFile(QStringLiteral(XQV_TEST_DATA_DIR "/fixtures/") + s) + '\n';
  // Appended last, so a test can delete rows, add rows or plant a table on top of the finished
  // fixture.
  sql += aExtraSql.toUtf8();
  const QString path = aDir.file(aName);
  int rc = -1;
  const QStringList out = xqvtest::Sqlite3Lines(path, QString(), &rc, sql);
  EXPECT_EQ(rc, 0) << out.join(QLatin1Char('\n')).toStdString();
  return path;
}

// Each result row is one line with its columns joined by a bar, and NULL prints as nothing.
// Queries use quote where NULL must be told from empty text.
QStringList Q(const QString& aPath, const QString& aSql) { return xqvtest::Sqlite3Lines(aPath, aSql); }

// Every stored checksum must be the MD5 of its blob, NULL for empty content.
void ExpectChecksumsMatch(const QString& aPath) {
  // A table without rows passes this check, so it does not prove that content was carried over.
  for (const char* table : {"topicscontent", "libraryitemscontent", "libraryitemssourcecontent", "builds_assetscontent",
                            "builds_library_overrides_content", "builds_library_overrides_source"}) {
    // hex keeps line breaks and bars inside a blob from breaking the row apart. It also gives
    // empty text for a NULL blob, so NULL and zero-length content are treated alike: the row
    // "|NULL" splits into an empty first field and NULL.
    for (const QString& row : Q(aPath, QStringLiteral("SELECT hex(`content`), ifnull(`checksum`, 'NULL') FROM `%1`")
                                           .arg(QLatin1String(table)))) {
      const QStringList f = row.split(QLatin1Char('|'));
      const QByteArray blob = QByteArray::fromHex(f.value(0).toLatin1());
      const QString expected = blob.isEmpty() ? QStringLiteral("NULL")
                                              : QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Md5).toHex());
      EXPECT_EQ(f.value(1), expected) << table << " " << row.toStdString();
    }
  }
}

// Opens with migrations allowed and checks what every migrated file must be.
void MigrateAndCheck(const QString& aPath) {
  {
    // The block closes the file before Q starts the tool on it. A failed ASSERT leaves only this
    // helper, so the calling test goes on.
    TXqvSvrProjectDatabase db;
    ASSERT_NO_THROW(db.OpenProject(aPath, true)) << aPath.toStdString();
    EXPECT_EQ(db.SchemaVersion(), 9700);
  }
  EXPECT_EQ(Q(aPath, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
  // This is the same listing that a new project must match, so a migrated file has to end with the
  // layout of a fresh one.
  EXPECT_EQ(xqvtest::SchemaListing(aPath), xqvtest::ExpectedSchemaListing());
  ExpectChecksumsMatch(aPath);
}

class Migrations : public ::testing::Test {
 protected:
  void SetUp() override {
    XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  }
  xqvtest::TempDir dir;
};

}  // namespace

TEST_F(Migrations, Version4FileIsConvertedWithItsData) {
  const QString path = BuildFixture(dir, QStringLiteral("v4.xqv"), {QStringLiteral("v4.sql")});
  MigrateAndCheck(path);
  // Builds from the project settings, by order; a missing "_enabled" is 0,
  // and a custom setting named like a build property is no build.
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `idbuilds`, `order`, `name`, `kind`, `enabled`, ifnull(`output`, ''), "
                                   "ifnull(`template`, '') FROM `builds` ORDER BY `order`")),
            (QStringList{QStringLiteral("22222222222222222222222222222222|0|Help|chm|0||"),
                         QStringLiteral("11111111111111111111111111111111|1|Web|html|-1|/out/web|Default")}));
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `key`, `value`, `idbuild` FROM `buildsmeta`")),
            QStringList{QStringLiteral("Label_name|Title|11111111111111111111111111111111")});
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `tagName` FROM `builds_tags` ORDER BY 1")),
            (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `name` FROM `tags` ORDER BY 1")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `idtopic`, `tagName` FROM `topics_tags`")),
            QStringList{QStringLiteral("T0000000000000000000000000000001|a")});
  // Only these two rows remain. The XqvMig_LH42 marker, which the refusal test deletes from the
  // same script, is gone after the conversion.
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `key`, `value` FROM `projectsmeta` ORDER BY 1")),
            (QStringList{QStringLiteral("ActiveDictionaryList|en_US"), QStringLiteral("StatusToc|-1")}));
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `author`, `language`, `iddefaulttopic` FROM `projects`")),
            QStringList{QStringLiteral("Ann|1031|T0000000000000000000000000000001")});
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `key`, `idtopic` FROM `topicsmeta`")),
            QStringList{QStringLiteral("note|T0000000000000000000000000000001")});
  // Four statements in one call give one flat list, so the expected values follow the order of the
  // statements.
  EXPECT_EQ(Q(path, QStringLiteral("SELECT count(*) FROM `keywordsmeta`; SELECT count(*) FROM `libraryitemsmeta`; "
                                   "SELECT count(*) FROM `xqvmeta`; SELECT count(*) FROM `topics_keywords`")),
            (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}));
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `idlibraryitems`, `idparent`, `source`, ifnull(`extension`, '') FROM "
                                   "`libraryitems` ORDER BY 1")),
            (QStringList{QStringLiteral("0DD8935649914C1C90BDAF93AE2E51BF|B83B441ACA1447F09375D76FE462A435|1|"),
                         QStringLiteral("L0000000000000000000000000000001|0DD8935649914C1C90BDAF93AE2E51BF|1|png"),
                         QStringLiteral("L0000000000000000000000000000002|0DD8935649914C1C90BDAF93AE2E51BF|1|rvf")}));
  // quote also tells a number from text: 1 without quotation marks means that visibility is stored
  // as a number.
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `idtopics`, quote(`visibility`), `caption`, ifnull(`helpid`, ''), "
                                   "quote(`description`) FROM `topics` ORDER BY `order`")),
            (QStringList{QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC|NULL|My manual||NULL"),
                         QStringLiteral("T0000000000000000000000000000001|1|Intro|intro|NULL"),
                         QStringLiteral("T0000000000000000000000000000002|2|Empty||NULL")}));
  // The checksum check would pass on an empty table; this count shows that the content of two
  // topics came across.
  EXPECT_EQ(Q(path, QStringLiteral("SELECT count(*) FROM `topicscontent` WHERE `checksum` IS NOT NULL")),
            QStringList{QStringLiteral("2")});
  // The status of version 4 plus the four defaults of version 6.
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `caption` FROM `status` ORDER BY `caption`")),
            (QStringList{QStringLiteral("Complete"), QStringLiteral("Draft"), QStringLiteral("In Progress"),
                         QStringLiteral("Needs Review"), QStringLiteral("Out of Date")}));
}

TEST_F(Migrations, Version5And8And9FilesReachTheCurrentLayout) {
  const QString v5 = BuildFixture(dir, QStringLiteral("v5.xqv"), {QStringLiteral("v5.sql")});
  MigrateAndCheck(v5);
  // The file's own status Mine stays and the four defaults join it, which makes 5.
  EXPECT_EQ(Q(v5, QStringLiteral("SELECT count(*) FROM `status`; SELECT `caption` FROM `status` WHERE `idstatus` = "
                                 "'S0000000000000000000000000000009'")),
            (QStringList{QStringLiteral("5"), QStringLiteral("Mine")}));
  EXPECT_EQ(Q(v5, QStringLiteral("SELECT `kind`, `caption`, `urllink`, `urlfile`, `headertext`, `headerkind`, `footertext`, "
                                 "`footerkind`, `helpid`, `helpcontext`, `visibility`, `iconindex`, `datecreated`, "
                                 "`datemodified`, `idstatus`, quote(`description`), quote(`urlcontent`) FROM `topics` "
                                 "WHERE `idtopics` = 'U0000000000000000000000000000001'")),
            QStringList{QStringLiteral("2|Link|https://example.org/|f.txt|H|1|F|2|hid|42|1|5|2015-01-02 03:04:05.006|"
                                       "2016-01-02 03:04:05.006|S0000000000000000000000000000009|NULL|NULL")});
  EXPECT_EQ(Q(v5, QStringLiteral("SELECT `idlibraryitems`, `source`, `extension` FROM `libraryitems` WHERE `kind` <> -1 "
                                 "ORDER BY 1")),
            (QStringList{QStringLiteral("M0000000000000000000000000000001|1|jpg"),
                         QStringLiteral("M0000000000000000000000000000002|1|rvf"),
                         QStringLiteral("M0000000000000000000000000000003|2|pdf")}));
  EXPECT_EQ(Q(v5, QStringLiteral("SELECT count(*) FROM `topics_tags`; SELECT count(*) FROM `builds_tags`")),
            (QStringList{QStringLiteral("1"), QStringLiteral("1")}));

  // The 8.1 fixture is the version 5 script with a second one on top, and the 9.0 fixture below
  // adds a third.
  const QString v81 = BuildFixture(dir, QStringLiteral("v81.xqv"), {QStringLiteral("v5.sql"), QStringLiteral("v8_1.sql")});
  MigrateAndCheck(v81);
  // The status count is 2 here, against 5 for the version 5 file: the four defaults are not added
  // when the start lies beyond that step.
  EXPECT_EQ(Q(v81, QStringLiteral("SELECT `content` FROM `builds_styles`; SELECT `value` FROM `secrets`; "
                                  "SELECT `name` FROM `builds_actions`; SELECT `description` FROM `topics` WHERE "
                                  "`idtopics` = 'U0000000000000000000000000000001'; SELECT count(*) FROM `status`")),
            (QStringList{QStringLiteral("font-size: 20px"), QStringLiteral("ENC-VALUE"), QStringLiteral("Upload"),
                         QStringLiteral("About links"), QStringLiteral("2")}));

  const QString v90 = BuildFixture(dir, QStringLiteral("v90.xqv"),
                                   {QStringLiteral("v5.sql"), QStringLiteral("v8_1.sql"), QStringLiteral("v9_0.sql")});
  MigrateAndCheck(v90);
  // The snippet step lies behind a 9000 file: its extension stays.
  EXPECT_EQ(Q(v90, QStringLiteral("SELECT `extension` FROM `libraryitems` WHERE `idlibraryitems` = "
                                  "'M0000000000000000000000000000002'; SELECT `checksum` FROM `libraryitemssourcecontent`")),
            (QStringList{QStringLiteral("text"),
                         QString::fromLatin1(QCryptographicHash::hash("snip", QCryptographicHash::Md5).toHex())}));
}

TEST_F(Migrations, RefusedWithoutPermissionAndUnchanged) {
  const QString v5 = BuildFixture(dir, QStringLiteral("v5.xqv"), {QStringLiteral("v5.sql")});
  // The refused file is compared byte by byte, so even a write that changes no row would fail the
  // test.
  const QByteArray before = xqvtest::readFile(v5);
  TXqvSvrProjectDatabase db;
  EXPECT_THROW(db.OpenProject(v5, false), EXqvProjectNeedsMigrationException);
  EXPECT_EQ(xqvtest::readFile(v5), before);
  // Without the marker row a version 4 file is refused as too old and not offered for migration.
  const QString v4 = BuildFixture(dir, QStringLiteral("v4.xqv"), {QStringLiteral("v4.sql")},
                                  QStringLiteral("DELETE FROM `projectsmeta` WHERE `key` = 'XqvMig_LH42';"));
  const QByteArray v4before = xqvtest::readFile(v4);
  // Permission makes no difference for this file: the same error is expected with and without it.
  // One db object goes through all three refused opens, so a failed open must leave it usable.
  for (bool allowed : {false, true}) {
    try {
      db.OpenProject(v4, allowed);
      ADD_FAILURE() << "opened";
    } catch (const EXqvProjectIsTooOldException& e) {
      EXPECT_EQ(e.VersionToUseToMigrate(), 4);
    }
  }
  EXPECT_EQ(xqvtest::readFile(v4), v4before);
}

TEST_F(Migrations, FailedStepLeavesTheLastVersionAndTheNextOpenResumes) {
  // A table that the 8.1 step is to create already exists: that step fails.
  const QString path = BuildFixture(dir, QStringLiteral("v5.xqv"), {QStringLiteral("v5.sql")},
                                    QStringLiteral("CREATE TABLE `builds_actions` (`x` INT);"));
  {
    TXqvSvrProjectDatabase db;
    EXPECT_THROW(db.OpenProject(path, true), EXqvSQLiteException);
    EXPECT_FALSE(db.IsOpen());
  }
  // The file stands between two steps: 8010 was committed and 8100 was rolled back, so the stored
  // version still matches the layout.
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `value` FROM `xqvmeta` WHERE `key` = 'SchemaVersion'; PRAGMA integrity_check")),
            (QStringList{QStringLiteral("8010"), QStringLiteral("ok")}));
  // Exactly three of these four tables belong to a file at 8010; another count would mean lost
  // work or leftovers of the failed step.
  EXPECT_EQ(Q(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('secrets', 'topicsproperties', "
                                   "'builds_styles', 'libraryitemssourcecontent')")),
            QStringList{QStringLiteral("3")});
  // With the obstacle gone, the next open goes on from the stored 8010 and must still reach the
  // full current layout.
  Q(path, QStringLiteral("DROP TABLE `builds_actions`"));
  MigrateAndCheck(path);
}

// The row added here has the id that a new project gives to its own Complete status, so inserting
// the defaults would collide with it.
TEST_F(Migrations, FileHoldingTheBuiltInStatusStillMigrates) {
  const QString path = BuildFixture(
      dir, QStringLiteral("v5s.xqv"), {QStringLiteral("v5.sql")},
      QStringLiteral("INSERT INTO `status` (`idstatus`, `caption`, `idproject`) VALUES "
                     "('921423C5A2124942A3A5AD9457115AB4', 'Done', 'BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB');"));
  MigrateAndCheck(path);
  // Done keeps its caption and none of the four defaults appears, so there are 2 rows and not the
  // 5 of the plain version 5 file.
  EXPECT_EQ(Q(path, QStringLiteral("SELECT `caption` FROM `status` ORDER BY 1")),
            (QStringList{QStringLiteral("Done"), QStringLiteral("Mine")}));
}
