/*
 * Checks the layout and first rows of a newly created project file, the exclusive hold on an open
 * one, the table descriptions behind the served datasets, and the refusal of files that are not
 * usable projects. The NewProject tests get a fresh file from SetUp and read it mostly through the
 * sqlite3 tool, independently of the project's own database code. The plain tests work without
 * that tool. A file is closed before the tool or readFile looks at it, except where the lock
 * itself is tested.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include "SchemaListing.h"
#include "XqvTestSupport.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Schema.Tables.h"
#include "Xqv.Svr.Services.Migrations.h"
#include "Xqv.Version.h"

namespace {

// Error text is appended after the normal output, so a failed query shows up as an unexpected line
// in a comparison. Empty lines are dropped, so a single empty or NULL value gives no line at all.
QStringList Sqlite3(const QString& aFile, const QString& aSql, int* aExitCode = nullptr) {
  const xqvtest::ProcessResult r =
      xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), aFile, aSql});
  if (aExitCode) *aExitCode = r.exitCode;
  return QString::fromUtf8(r.out + r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class NewProject : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!xqvtest::useTool(QStringLiteral("sqlite3"))) return;
  }
  void SetUp() override {
    XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
    path = dir.file(QStringLiteral("new.xqv"));
    // db is local, so the file is released when SetUp ends and the tool can read it.
    TXqvSvrProjectDatabase db;
    projectId = db.Create(path);
  }
  // Takes the first line only; value(0) gives an empty string when the query printed nothing,
  // where an index access would be out of range.
  QString One(const QString& aSql) { return Sqlite3(path, aSql).value(0); }
  xqvtest::TempDir dir;
  QString path;
  QString projectId;
};

}  // namespace

TEST_F(NewProject, FileHasExactlyTheSchemaOfTheFixture) {
  EXPECT_EQ(Sqlite3(path, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
  const QStringList expected = xqvtest::ExpectedSchemaListing();
  // Two empty listings would be equal, so a fixture that yields too little must stop the test
  // here.
  ASSERT_GT(expected.size(), 250);
  EXPECT_EQ(xqvtest::SchemaListing(path), expected);

  EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'")), QStringLiteral("30"));
  // One named, non-unique index per table; the rest are the key's own.
  EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM sqlite_master m, pragma_index_list(m.name) l "
                               "WHERE m.type = 'table' AND l.origin = 'c' AND l.\"unique\" = 0 "
                               "AND l.name = m.name || 'Index'")),
            QStringLiteral("30"));
  EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type NOT IN ('table', 'index')")),
            QStringLiteral("0"));
}

// The schema version is stored as the text 9700, not as an integer, which typeof makes visible.
// Sorting by rowid also pins the order of the two rows.
TEST_F(NewProject, MetaRowsCarryTheSchemaAndLibraryVersions) {
  EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT `key`, `value`, typeof(`value`) FROM `xqvmeta` ORDER BY rowid")),
            (QStringList{QStringLiteral("SchemaVersion|9700|text"),
                         QStringLiteral("XqvVersion|") + XqvProgramVersion() + QStringLiteral("|text")}));
}

TEST_F(NewProject, InitialRowsHaveTheirFixedIds) {
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(projectId).hasMatch());
  // quote prints the word NULL for a missing author or date, which plain output would show as
  // nothing.
  EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT `idproject`, `copyright`, `version`, `language`, `charset`, "
                                         "quote(`author`), quote(`datecreated`) FROM `projects`")),
            QStringList{projectId + QStringLiteral("|Copyright \u00a9 <Dates> by <Authors>. All Rights Reserved.|"
                                                   "1.0|1033|0|NULL|NULL")});
  EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT `idtopics`, `idparent`, `order`, `caption`, `kind`, `iconindex` "
                                         "FROM `topics`")),
            QStringList{QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC|B83B441ACA1447F09375D76FE462A435|-9999|"
                                       "Title of this help project|0|-1")});
  EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT `idkeywords`, `idparent`, `caption` FROM `keywords`")),
            QStringList{QStringLiteral("C674637898DE49E3BB4167F6BFCE2FEB|B83B441ACA1447F09375D76FE462A435|"
                                       "Project keywords")});
  EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT `order`, `caption`, `color` FROM `status` ORDER BY `order`")),
            (QStringList{QStringLiteral("0|Complete|16777215"), QStringLiteral("1|Needs Review|15057820"),
                         QStringLiteral("2|In Progress|6674943"), QStringLiteral("3|Out of Date|255")}));
  // Only the Complete status has a set id; the other three rows get new ones in each project.
  EXPECT_EQ(One(QStringLiteral("SELECT `idstatus` FROM `status` WHERE `order` = 0")),
            QStringLiteral("921423C5A2124942A3A5AD9457115AB4"));
  // The build names are empty text and not NULL, which is why quote shows a pair of quotation
  // marks.
  EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT `order`, `kind`, quote(`name`), `enabled` FROM `builds` "
                                         "ORDER BY `order`")),
            (QStringList{QStringLiteral("0|chm|''|-1"), QStringLiteral("1|html|''|-1"), QStringLiteral("2|word|''|-1"),
                         QStringLiteral("3|pdf|''|-1"), QStringLiteral("4|epub|''|-1"), QStringLiteral("5|mobi|''|-1"),
                         QStringLiteral("6|qthelp|''|-1"), QStringLiteral("7|markdown|''|-1")}));
  // The root library item and the 20 built-in variables directly under it.
  EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT `idparent`, `caption`, `kind`, `source` FROM `libraryitems` "
                                         "WHERE `idlibraryitems` = '0DD8935649914C1C90BDAF93AE2E51BF'")),
            QStringList{QStringLiteral("B83B441ACA1447F09375D76FE462A435|Library items|-1|1")});
  // Rows come in rowid order, so the positions checked below also pin the sequence of the
  // variables.
  const QStringList variables = Sqlite3(
      path, QStringLiteral("SELECT `idlibraryitems`, `caption` FROM `libraryitems` WHERE `kind` = 4 AND `source` = 1 "
                           "AND `idparent` = '0DD8935649914C1C90BDAF93AE2E51BF' AND `extension` IS NULL "
                           "ORDER BY rowid"));
  ASSERT_EQ(variables.size(), 20);
  EXPECT_EQ(variables.first(), QStringLiteral("B9235B49A5C64DEEAD6502F78F73EC3D|Project Title"));
  EXPECT_EQ(variables[12], QStringLiteral("48024B1A532C487987F5A4AC6F9F5148|Current Date/Time"));
  EXPECT_EQ(variables.last(), QStringLiteral("09911E0E49C44D75A706105FB8797E5A|Year - long"));
  // The 20 variables and the root item make 21; a stray row of another kind would raise the count.
  EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM `libraryitems`")), QStringLiteral("21"));
  // Every row but the meta rows carries the project id; nobody holds a row.
  for (const char* table : {"projects", "builds", "keywords", "libraryitems", "status", "topics"}) {
    // IS NOT also counts a row whose project id is NULL; with a plain inequality such a row would
    // compare as NULL and slip through.
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM `%1` WHERE `idproject` IS NOT '%2' OR `lockedby` IS NOT NULL")
                      .arg(QLatin1String(table), projectId)),
              QStringLiteral("0"))
        << table;
  }
  for (const char* table : {"topicscontent", "libraryitemscontent", "buildsmeta", "projectsmeta", "tags"})
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM `%1`").arg(QLatin1String(table))), QStringLiteral("0"));
}

TEST_F(NewProject, SecondProjectDiffersOnlyInItsNewIds) {
  const QString other = dir.file(QStringLiteral("other.xqv"));
  TXqvSvrProjectDatabase db;
  const QString otherId = db.Create(other);
  db.Close();
  EXPECT_NE(otherId, projectId);
  // UNION ALL keeps duplicates, so the list size is the number of rows, while the sets below hold
  // each id once.
  const QString ids = QStringLiteral(
      "SELECT `idbuilds` FROM `builds` UNION ALL SELECT `idstatus` FROM `status` UNION ALL "
      "SELECT `idlibraryitems` FROM `libraryitems` UNION ALL SELECT `idtopics` FROM `topics` UNION ALL "
      "SELECT `idkeywords` FROM `keywords`");
  const QStringList a = Sqlite3(path, ids), b = Sqlite3(other, ids);
  const QSet<QString> shared = QSet<QString>(a.begin(), a.end()) & QSet<QString>(b.begin(), b.end());
  // 24 of the 35 ids are the same in both files. The other 11 are the eight builds and three of
  // the four status rows.
  EXPECT_EQ(shared.size(), 1 + 1 + 21 + 1);  // built-in status, library, project topic and keyword
  EXPECT_EQ(a.size(), 8 + 4 + 21 + 1 + 1);
}

TEST_F(NewProject, OpenHoldsTheFileExclusivelyUntilClose) {
  TXqvSvrProjectDatabase db;
  db.Open(path);
  EXPECT_EQ(db.SchemaVersion(), 9700);
  EXPECT_EQ(db.ProjectId(), projectId);
  int rc = 0;
  // The same statement runs twice. It fails while db holds the file and works after Close, so the
  // first failure comes from the lock and not from the SQL.
  Sqlite3(path, QStringLiteral("INSERT INTO `tags` (`name`) VALUES ('x')"), &rc);
  EXPECT_NE(rc, 0);
  db.Close();
  Sqlite3(path, QStringLiteral("INSERT INTO `tags` (`name`) VALUES ('x')"), &rc);
  EXPECT_EQ(rc, 0);
}

TEST_F(NewProject, RepeatedCreationStepsFailOnTheirFirstDuplicate) {
  TXqvSqlConnection c;
  c.Open(path);
  TXqvSvrServiceMigrations m;
  // The file already has its initial rows, so the insert into xqvmeta hits an existing key and the
  // projects table is never reached.
  EXPECT_THROW(m.InsertInitialContent(c), EXqvSQLiteException);
  EXPECT_EQ(c.SelectValue(QStringLiteral("SELECT count(*) FROM `projects`")).toInt(), 1);  // stopped at xqvmeta
  // The first status row carries the built-in id, so the duplicate is met at once and the count
  // stays at 4. If that row came later, rows with new ids could be inserted before the failure.
  EXPECT_THROW(m.InsertContent_Status(c, projectId), EXqvSQLiteException);
  EXPECT_EQ(c.SelectValue(QStringLiteral("SELECT count(*) FROM `status`")).toInt(), 4);
  // Keys refuse duplicates; ids differing in letter case are distinct rows.
  EXPECT_THROW(c.ExecSql(QStringLiteral("INSERT INTO `secrets` (`key`, `idproject`) VALUES ('k', 'A'), ('k', 'B')")),
               EXqvSQLiteException);
  c.ExecSql(QStringLiteral("INSERT INTO `tags` (`name`) VALUES ('abc'), ('ABC')"));
  EXPECT_THROW(c.ExecSql(QStringLiteral("INSERT INTO `topicsmeta` (`key`, `idtopic`) VALUES ('k', 'T'), ('k', 'T')")),
               EXqvSQLiteException);
}

TEST(ProjectSchema, CreateSchemaStopsAtTheFirstExistingTable) {
  xqvtest::TempDir dir;
  TXqvSqlConnection c;
  c.Open(dir.file(QStringLiteral("part.xqv")));
  // The planted table stops the creation at builds. The tables xqvmeta, projects and projectsmeta
  // come before it and stay, because no transaction is opened here around the call.
  c.ExecSql(QStringLiteral("CREATE TABLE `builds` (`x` INT)"));
  TXqvSvrServiceMigrations m;
  EXPECT_THROW(m.CreateSchema(c), EXqvSQLiteException);
  EXPECT_EQ(c.TableNames(), (QStringList{QStringLiteral("builds"), QStringLiteral("projects"),
                                         QStringLiteral("projectsmeta"), QStringLiteral("xqvmeta")}));
}

TEST(ProjectSchema, CreateRefusesAnExistingPathAndRemovesWhatItStarted) {
  xqvtest::TempDir dir;
  const QString existing = dir.file(QStringLiteral("there.xqv"));
  xqvtest::writeFile(existing, "keep");
  TXqvSvrProjectDatabase db;
  EXPECT_THROW(db.Create(existing), Exception);
  // A refused Create must neither overwrite nor delete a file that it did not make.
  EXPECT_EQ(xqvtest::readFile(existing), QByteArray("keep"));
  // The folder does not exist, so this failure comes from SQLite and not from the check for an
  // existing path.
  EXPECT_THROW(db.Create(dir.file(QStringLiteral("no/such/folder.xqv"))), EXqvSQLiteException);
  EXPECT_FALSE(db.IsOpen());
}

TEST(ProjectSchema, ServedDatasetsFollowTheTables) {
  const QStringList names = XqvSvrServedDatasetNames();
  ASSERT_EQ(names.size(), 30);
  EXPECT_EQ(names.first(), QStringLiteral("xqvmeta"));
  EXPECT_EQ(names.last(), QStringLiteral("builds_assetsmeta"));
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 30);
  for (const QString& n : names) {
    const TXqvSvrTable* t = XqvSvrFindTable(n);
    ASSERT_NE(t, nullptr) << n.toStdString();
    EXPECT_EQ(t->RulesName.toLower(), t->Name);
    // Compares two booleans: xqvmeta must lack the idproject column and the other 29 tables must
    // have it.
    EXPECT_EQ(t->HasColumn(QStringLiteral("idproject")), n != QLatin1String("xqvmeta")) << n.toStdString();
  }
  // Looked up in capitals, so the search must ignore letter case.
  const TXqvSvrTable* styles = XqvSvrFindTable(QStringLiteral("BUILDS_STYLES"));
  EXPECT_EQ(styles->KeyFields(), (QStringList{QStringLiteral("idbuild"), QStringLiteral("name")}));
  EXPECT_EQ(XqvSvrFindTable(QStringLiteral("builds_assetsmeta"))->KeyFields(),
            (QStringList{QStringLiteral("key"), QStringLiteral("idbuildasset")}));
  EXPECT_EQ(XqvSvrFindTable(QStringLiteral("secrets"))->KeyFields(), QStringList{QStringLiteral("key")});
  EXPECT_EQ(XqvSvrServedStatement(*XqvSvrFindTable(QStringLiteral("xqvmeta"))),
            QStringLiteral("SELECT \"key\",\"value\",\"lockedby\" FROM \"xqvmeta\" WHERE {WHERE} {ORDERBY}"));

  // One expected column description. In the list below, size 0 goes with the types other than Text
  // and FixedChar. An empty def is an invalid QVariant and means no default, which is not the same
  // as a default of 0.
  struct FieldCase {
    const char* table;
    const char* field;
    TXqvSvrFieldType type;
    int size;
    bool required;
    QVariant def;
  } cases[] = {
      {"topicscontent", "checksum", TXqvSvrFieldType::Text, 32, false, {}},
      {"builds_assetscontent", "checksum", TXqvSvrFieldType::FixedChar, 32, false, {}},
      {"builds_library_overrides_source", "checksum", TXqvSvrFieldType::FixedChar, 32, false, {}},
      {"libraryitems", "source", TXqvSvrFieldType::Int8, 0, false, -1},
      {"libraryitems", "caption", TXqvSvrFieldType::Text, 45, false, {}},
      {"secrets", "value", TXqvSvrFieldType::Memo, 0, false, {}},
      {"builds_styles", "content", TXqvSvrFieldType::Memo, 0, false, {}},
      {"projects", "language", TXqvSvrFieldType::Int32, 0, false, 1033},
      {"topics", "datecreated", TXqvSvrFieldType::DateTime, 0, false, {}},
      {"topics", "iconindex", TXqvSvrFieldType::Int32, 0, false, -1},
      {"builds_actions", "idbuild", TXqvSvrFieldType::Text, 32, true, {}},
      {"libraryitemscontent", "content", TXqvSvrFieldType::Blob, 0, false, {}},
  };
  for (const FieldCase& c : cases) {
    // Table names in the list must exist, as the result of the table lookup is followed at once.
    const TXqvSvrColumn* col = XqvSvrFindTable(QLatin1String(c.table))->Column(QLatin1String(c.field));
    ASSERT_NE(col, nullptr) << c.table << "." << c.field;
    EXPECT_EQ(col->FieldType, c.type) << c.table << "." << c.field;
    EXPECT_EQ(col->Size, c.size) << c.table << "." << c.field;
    EXPECT_EQ(col->NotNull, c.required) << c.table << "." << c.field;
    EXPECT_EQ(col->ServedDefault, c.def) << c.table << "." << c.field;
  }
  // This column has two defaults that differ: -1 in the served description, checked in the loop
  // above, and 1 in the SQL. A change to one must not be copied to the other.
  EXPECT_EQ(XqvSvrFindTable(QStringLiteral("libraryitems"))->Column(QStringLiteral("source"))->SqlDefault, QVariant(1));
}

TEST(ProjectFileRefusal, ForeignAndDamagedFilesAreRefusedUnchanged) {
  xqvtest::TempDir dir;
  QByteArray project;
  {
    TXqvSvrProjectDatabase db;
    db.Create(dir.file(QStringLiteral("good.xqv")));
    db.Close();
    project = xqvtest::readFile(dir.file(QStringLiteral("good.xqv")));
  }
  // Makes sure that the cuts and the damage below hit a file of some size; half of it is still at
  // least 4096 bytes.
  ASSERT_GT(project.size(), 8192);
  QByteArray random(20000, '\0');
  // The set seed makes the bytes, and so a failure, repeatable.
  QRandomGenerator rng(20240229);
  for (char& ch : random) ch = static_cast<char>(rng.bounded(256));
  random[0] = 'r';  // never one of the known two-byte starts
  QByteArray damaged = project;
  // The first 100 bytes, the SQLite file header, stay whole, so the file still looks like a
  // database and the damage lies in what follows.
  for (int i = 100; i < damaged.size(); ++i) damaged[i] = static_cast<char>(rng.bounded(256));
  QByteArray plainDb;
  {
    TXqvSqlConnection c;
    c.Open(dir.file(QStringLiteral("plain.db")));
    // Makes a sound SQLite file that lacks the project tables, so the refusal has to come from
    // looking at its content.
    c.ExecSql(QStringLiteral("CREATE TABLE `other` (`a` INT)"));
    c.Close();
    plainDb = xqvtest::readFile(dir.file(QStringLiteral("plain.db")));
  }
  struct Case {
    const char* name;
    QByteArray content;
    int tooOldVersion;  // 0: refused as an unknown format
  } cases[] = {
      {"xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><project/>", 2},
      {"zip", QByteArray("PK\x03\x04", 4) + random, 3},
      {"empty", QByteArray(), 0},
      {"random", random, 0},
      {"header only", project.left(100), 0},
      {"half", project.left(project.size() / 2), 0},
      {"cut inside the header", project.left(20), 0},
      {"damaged", damaged, 0},
      {"not a project", plainDb, 0},
  };
  for (const Case& c : cases) {
    const QString path = dir.file(QLatin1String(c.name) + QStringLiteral(".xqv"));
    xqvtest::writeFile(path, c.content);
    TXqvSvrProjectDatabase db;
    // A case that expects 2 or 3 also fails on the unknown format error, since its number is not
    // 0. The general handler comes last and turns other errors into a failure that names their
    // class.
    try {
      db.Open(path);
      ADD_FAILURE() << c.name << " was opened";
    } catch (const EXqvProjectIsTooOldException& e) {
      EXPECT_EQ(e.VersionToUseToMigrate(), c.tooOldVersion) << c.name;
    } catch (const EXqvProjectFormatIsUnknownException&) {
      EXPECT_EQ(c.tooOldVersion, 0) << c.name;
    } catch (const Exception& e) {
      ADD_FAILURE() << c.name << ": " << e.ClassName().toStdString() << ": " << e.Message().toStdString();
    }
    EXPECT_FALSE(db.IsOpen()) << c.name;
    // Compared after the attempt, so a repair or a header write by the refused open would show.
    EXPECT_EQ(xqvtest::readFile(path), c.content) << c.name;
  }
  TXqvSvrProjectDatabase db;
  EXPECT_THROW(db.Open(dir.file(QStringLiteral("missing.xqv"))), EXqvProjectFileDoesntExistException);
  const QString readOnly = dir.file(QStringLiteral("good.xqv"));
  // Takes write permission from the sound project made above, so the permission is the one reason
  // left for a refusal.
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
  EXPECT_THROW(db.Open(readOnly), EXqvProjectFileIsReadOnlyException);
}
