/*
 * Tests the SQLite driver against real database files in a temporary folder. Most tests share a
 * fixture that opens a new database with one table, then run SQL through the connection's one-line
 * calls or through command objects that are bound, run and rerun. They cover parameter binding,
 * transactions and savepoints, locking between connections, and reruns of the same SQL text after
 * failures and schema changes. The later ones compare date and text conversion with a reference
 * computed in the test, and measure how much of a memory-mapped file stays resident.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <random>

#include <sqlite3.h>

#include "XqvTestSupport.h"
#include "Xqv.Svr.Data.SQLite.h"

namespace {

// Each test gets its own database file. The folder is declared before the connection, so the
// connection is destroyed first and no longer uses the file when the folder object goes.
class SqliteDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(dir.file(QStringLiteral("t.db")));
    db.ExecSql(QStringLiteral("CREATE TABLE `t` (`id` INT, `txt` NTEXT, `bin` BLOB, `dt` DATETIME)"));
  }
  xqvtest::TempDir dir;
  TXqvSqlConnection db;
};

// A column name cannot be a bound parameter, so it goes into the text through %1, while the id is
// bound. A missing row and a NULL both come back as an invalid variant.
QVariant Select(TXqvSqlConnection& aDb, const char* aColumn, int aId) {
  return aDb.SelectValue(QStringLiteral("SELECT `%1` FROM `t` WHERE `id` = :id").arg(QLatin1String(aColumn)),
                         {{QStringLiteral("id"), aId}});
}

}  // namespace

TEST(SqliteDriverProvider, OnlySqliteInAnyCaseSelectsTheSqliteRoute) {
  for (const char* name : {"SQLite", "sqlite", "SQLITE"}) EXPECT_EQ(XqvSqlDriverTypeOf(QLatin1String(name)), dauSQLite);
  for (const char* name : {"SQLite3", "", "MySQL"}) EXPECT_EQ(XqvSqlDriverTypeOf(QLatin1String(name)), dauUnknown);
}

TEST_F(SqliteDriver, ValuesRoundTripThroughNamedParameters) {
  // Text that would break a statement built by concatenation, text outside
  // Latin-1, bytes with NULs, an empty blob and a Boolean.
  const QString hostile = QStringLiteral("x'); DROP TABLE `t`; --\u00e9\u4e2d\U0001F600");
  // The length is given because the data starts with a NUL: built from the pointer alone, the
  // array would be empty.
  const QByteArray bytes("\0\1\2\xff", 4);
  const QDateTime when(QDate(2024, 2, 29), QTime(13, 14, 15, 678));
  TXqvSqlCommand ins(db, QStringLiteral("INSERT INTO `t` VALUES (:id, :txt, :bin, :dt)"));
  // Parameter names match with or without the leading colon and in any case, so :TXT fills :txt.
  ins.SetParams({{QStringLiteral("id"), 1}, {QStringLiteral(":TXT"), hostile}, {QStringLiteral("bin"), bytes},
                 {QStringLiteral("dt"), when}});
  EXPECT_EQ(ins.Execute(), 1);
  // An invalid variant is stored as NULL, while an empty but non-null byte array must stay a blob
  // of length zero.
  ins.SetParams({{QStringLiteral("id"), 2}, {QStringLiteral("txt"), QVariant()},
                 {QStringLiteral("bin"), QByteArray("")}, {QStringLiteral("dt"), true}});
  ins.Execute();

  EXPECT_TRUE(db.TableExists(QStringLiteral("t")));
  EXPECT_EQ(Select(db, "txt", 1).toString(), hostile);
  EXPECT_EQ(Select(db, "bin", 1).toByteArray(), bytes);
  EXPECT_EQ(Select(db, "dt", 1).toDateTime(), when);
  EXPECT_FALSE(Select(db, "txt", 2).isValid());  // NULL
  // Asks the engine for the storage type, because a NULL would also turn into an empty byte array
  // and hide the difference.
  EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT typeof(`bin`) FROM `t` WHERE `id` = 2")).toString(),
            QStringLiteral("blob"));
  EXPECT_EQ(Select(db, "dt", 2).toLongLong(), -1);  // Booleans are stored as -1 and 0
}

TEST_F(SqliteDriver, ParametersMustAllBeNamedAndBound) {
  TXqvSqlCommand cmd(db, QStringLiteral("INSERT INTO `t` (`id`, `txt`) VALUES (:id, :txt)"));
  cmd.SetParam(QStringLiteral("id"), 1);
  EXPECT_THROW(cmd.Execute(), EXqvSQLiteException);  // :txt has no value
  EXPECT_THROW(cmd.SetParam(QStringLiteral("other"), 1), EXqvSQLiteException);
  // A bare ? has no name to bind by, so it is refused.
  EXPECT_THROW(db.ExecSql(QStringLiteral("INSERT INTO `t` (`id`) VALUES (?)")), EXqvSQLiteException);
  EXPECT_THROW(db.ExecSql(QStringLiteral("INSERT INTO `t` (`id`) VALUES (:id)"),
                          {{QStringLiteral("id"), 1}, {QStringLiteral("unused"), 2}}),
               EXqvSQLiteException);
  // A command takes a single statement. ExecSql without parameters does accept several, as the
  // drop and create in one text further down shows.
  EXPECT_THROW(TXqvSqlCommand(db, QStringLiteral("SELECT 1; SELECT 2")).Execute(), EXqvSQLiteException);
  // None of the refused calls wrote a row, including the one where id was already bound to 1.
  EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT count(*) FROM `t` WHERE `id` = 1")).toInt(), 0);
}

TEST_F(SqliteDriver, CommandsRerunAndWalkRows) {
  TXqvSqlCommand ins(db, QStringLiteral("INSERT INTO `t` (`id`) VALUES (:id)"));
  for (int i = 0; i < 5; ++i) {
    ins.SetParam(QStringLiteral("id"), i);
    ins.Execute();
  }
  TXqvSqlCommand sel(db, QStringLiteral("SELECT `id`, `txt` FROM `t` WHERE `id` >= :min ORDER BY `id`"));
  sel.SetParam(QStringLiteral("min"), 2);
  QList<int> seen;
  // Open runs the statement and stands on the first row, Next moves on, and both return false when
  // there is no row. With :min at 2 the loop sees 2, 3 and 4. Fields are found by name in any
  // case.
  for (bool row = sel.Open(); row; row = sel.Next()) seen << sel.FieldByName(QStringLiteral("ID")).toInt();
  EXPECT_EQ(seen, (QList<int>{2, 3, 4}));
  EXPECT_TRUE(sel.Eof());
  // Column names and declared types can still be read after the last row, but values cannot.
  EXPECT_EQ(sel.FieldName(1), QStringLiteral("txt"));
  EXPECT_EQ(sel.FieldDeclaredType(1), QStringLiteral("NTEXT"));
  EXPECT_THROW(sel.Field(0), EArgumentOutOfRangeException);  // past the last row
}

TEST_F(SqliteDriver, TransactionGuardRollsBackUnlessCommitted) {
  {
    // The guard leaves its scope without Commit, so its destructor rolls back. The new table goes
    // along with the row, since SQLite's schema changes are transactional.
    TXqvSqlTransaction tr(db);
    db.ExecSql(QStringLiteral("INSERT INTO `t` (`id`) VALUES (1)"));
    db.ExecSql(QStringLiteral("CREATE TABLE `u` (`a` INT)"));
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_FALSE(db.TableExists(QStringLiteral("u")));
  EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT count(*) FROM `t`")).toInt(), 0);
  {
    TXqvSqlTransaction tr(db);
    db.ExecSql(QStringLiteral("INSERT INTO `t` (`id`) VALUES (1)"));
    tr.Commit();
  }
  EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT count(*) FROM `t`")).toInt(), 1);
}

TEST_F(SqliteDriver, ExclusiveModeKeepsOtherConnectionsOutUntilClose) {
  // Has to come before the insert: in this mode the connection holds on to the lock that the write
  // takes, instead of dropping it when the statement ends.
  db.SetExclusiveLockingMode();
  db.ExecSql(QStringLiteral("INSERT INTO `t` (`id`) VALUES (1)"));  // takes and keeps the write lock
  TXqvSqlConnection other;
  other.Open(db.Database(), TXqvSqlOpenMode::ReadWrite);
  try {
    other.SelectValue(QStringLiteral("SELECT count(*) FROM `t`"));
    ADD_FAILURE() << "read through a second connection";
  } catch (const EXqvSQLiteException& e) {
    EXPECT_EQ(e.ErrorCode(), 5);  // SQLITE_BUSY
  }
  db.Close();
  // The busy error did not spoil the second connection. It reads the committed row as soon as the
  // first one closes.
  EXPECT_EQ(other.SelectValue(QStringLiteral("SELECT count(*) FROM `t`")).toInt(), 1);
}

TEST_F(SqliteDriver, CommandOutlivingItsConnectionFailsCleanly) {
  auto conn = std::make_unique<TXqvSqlConnection>();
  conn->Open(dir.file(QStringLiteral("u.db")));
  auto cmd = conn->NewCommand(QStringLiteral("SELECT 1"));
  // Opened first, so that the command has a running statement at the moment its connection is
  // destroyed.
  ASSERT_TRUE(cmd->Open());
  conn.reset();
  EXPECT_THROW(cmd->Open(), EInvalidOperation);
}

TEST(SqliteDriverOpen, MissingFileWithoutCreateAndNonDatabaseFail) {
  xqvtest::TempDir dir;
  TXqvSqlConnection db;
  // ReadWrite opens existing files only; it does not create a missing one.
  EXPECT_THROW(db.Open(dir.file(QStringLiteral("missing.db")), TXqvSqlOpenMode::ReadWrite), EXqvSQLiteException);
  EXPECT_FALSE(db.Connected());
  xqvtest::writeFile(dir.file(QStringLiteral("junk.db")), QByteArray(4096, 'j'));
  // Opening junk succeeds because SQLite does not read the file header until the first real
  // access. The error therefore appears in TableNames.
  db.Open(dir.file(QStringLiteral("junk.db")), TXqvSqlOpenMode::ReadWrite);
  try {
    db.TableNames();
    ADD_FAILURE() << "junk read as a database";
  } catch (const EXqvSQLiteException& e) {
    EXPECT_TRUE(e.IsNotADatabase());
  }
}

TEST_F(SqliteDriver, RerunTextGetsFreshValuesEachTime) {
  // The same text runs again from its compiled form: nothing of an earlier
  // run (values, a failure, the schema it was compiled against) carries over.
  const QString ins = QStringLiteral("INSERT INTO `t` (`id`, `txt`) VALUES (:id, :txt)");
  // Makes a repeated id fail while the statement runs, after its values were bound. That is a
  // different failure from a missing or unknown parameter.
  db.ExecSql(QStringLiteral("CREATE UNIQUE INDEX `tid` ON `t` (`id`)"));
  EXPECT_EQ(db.ExecSql(ins, {{QStringLiteral("id"), 1}, {QStringLiteral("txt"), QStringLiteral("a")}}), 1);
  // The run before bound :txt to a. If that value survived, this call would insert it instead of
  // failing.
  EXPECT_THROW(db.ExecSql(ins, {{QStringLiteral("id"), 2}}), EXqvSQLiteException);  // :txt has no value
  EXPECT_THROW(db.ExecSql(ins, {{QStringLiteral("id"), 3}, {QStringLiteral("txt"), 1}, {QStringLiteral("x"), 1}}),
               EXqvSQLiteException);
  EXPECT_THROW(db.ExecSql(ins, {{QStringLiteral("id"), 1}, {QStringLiteral("txt"), QStringLiteral("b")}}),
               EXqvSQLiteException);  // duplicate
  EXPECT_EQ(db.ExecSql(ins, {{QStringLiteral("ID"), 4}, {QStringLiteral(":txt"), QVariant()}}), 1);
  // More distinct texts than are kept, then the first again.
  for (int i = 0; i < 40; ++i)
    db.ExecSql(QStringLiteral("UPDATE `t` SET `bin` = :b WHERE `id` = %1").arg(i), {{QStringLiteral("b"), i}});
  // Must work whether the compiled form was kept or has to be built again after the 40 other
  // texts.
  EXPECT_EQ(db.ExecSql(ins, {{QStringLiteral("id"), 5}, {QStringLiteral("txt"), QStringLiteral("e")}}), 1);
  // Ids 2 and 3 are absent because their runs were refused, and id 1 still holds a, not the b of
  // the duplicate.
  EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT group_concat(`id` || '=' || ifnull(`txt`, 'NULL'), ',') FROM `t`"))
                .toString(),
            QStringLiteral("1=a,4=NULL,5=e"));
  {
    // Savepoints rolled back and released row after row.
    for (int i = 10; i < 14; ++i) {
      // A savepoint not released rolls back when it leaves scope. Ids 10 and 12 vanish this way,
      // while the odd 11 and 13 are released and stay. The same savepoint name is used on each
      // turn.
      TXqvSqlSavepoint sp(db, "sp");
      db.ExecSql(ins, {{QStringLiteral("id"), i}, {QStringLiteral("txt"), QStringLiteral("s")}});
      if (i % 2) sp.Release();
    }
  }
  EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT group_concat(`id`, ',') FROM `t` WHERE `txt` = 's'")).toString(),
            QStringLiteral("11,13"));
  db.ExecSql(QStringLiteral("DROP TABLE `t`; CREATE TABLE `t` (`id` INT)"));
  EXPECT_THROW(db.ExecSql(ins, {{QStringLiteral("id"), 6}, {QStringLiteral("txt"), QStringLiteral("f")}}),
               EXqvSQLiteException);  // no column txt any more
  // The text that just failed becomes valid again, so a failure to compile must not be remembered
  // for it.
  db.ExecSql(QStringLiteral("ALTER TABLE `t` ADD COLUMN `txt` NTEXT"));
  EXPECT_EQ(db.ExecSql(ins, {{QStringLiteral("id"), 7}, {QStringLiteral("txt"), QStringLiteral("g")}}), 1);
}

TEST_F(SqliteDriver, RepeatedReadsKeepNoLockAndRefuseBadParameters) {
  // A read run again and again from its compiled form: it leaves no lock
  // behind (another connection writes, this one drops the table), and sees
  // each change and the schema as it is at every run.
  const QString read = QStringLiteral("SELECT `txt` FROM `t` WHERE `id` = :id");
  db.ExecSql(QStringLiteral("INSERT INTO `t` (`id`, `txt`) VALUES (1, 'a')"));
  EXPECT_EQ(db.SelectValue(read, {{QStringLiteral("id"), 1}}).toString(), QStringLiteral("a"));
  EXPECT_FALSE(db.SelectValue(read, {{QStringLiteral(":ID"), 2}}).isValid());  // no row
  TXqvSqlConnection other;
  other.Open(db.Database(), TXqvSqlOpenMode::ReadWrite);
  // This write succeeds only if the reads above ended their statement. One left in mid-run would
  // keep a shared lock on the file and block the commit.
  other.ExecSql(QStringLiteral("UPDATE `t` SET `txt` = 'b' WHERE `id` = 1"));
  EXPECT_EQ(db.SelectValue(read, {{QStringLiteral("id"), 1}}).toString(), QStringLiteral("b"));
  EXPECT_THROW(db.SelectValue(read), EXqvSQLiteException);  // :id has no value
  EXPECT_THROW(db.SelectValue(read, {{QStringLiteral("id"), 1}, {QStringLiteral("other"), 1}}), EXqvSQLiteException);
  EXPECT_THROW(db.SelectValue(QStringLiteral("SELECT 1; SELECT 2")), EXqvSQLiteException);
  EXPECT_THROW(db.SelectValue(QStringLiteral("  ")), EXqvSQLiteException);
  // Four refused calls lie between this read and the last good one, and none of them may disturb
  // it.
  EXPECT_EQ(db.SelectValue(read, {{QStringLiteral("id"), 1}}).toString(), QStringLiteral("b"));
  {
    TXqvSqlTransaction tr(db);
    EXPECT_EQ(db.SelectValue(read, {{QStringLiteral("id"), 1}}).toString(), QStringLiteral("b"));
    // SQLite refuses to drop a table while a statement of the same connection is still reading, so
    // the read just before must have been reset.
    db.ExecSql(QStringLiteral("DROP TABLE `t`"));
    tr.Commit();
  }
  EXPECT_THROW(db.SelectValue(read, {{QStringLiteral("id"), 1}}), EXqvSQLiteException);  // no table
  // The column's declared type changes from NTEXT to DATETIME under the same query text. The
  // result must follow the new declaration and come back as a date.
  db.ExecSql(QStringLiteral("CREATE TABLE `t` (`id` INT, `txt` DATETIME)"));
  db.ExecSql(QStringLiteral("INSERT INTO `t` VALUES (1, '2024-02-29T13:14:15')"));
  EXPECT_EQ(db.SelectValue(read, {{QStringLiteral("id"), 1}}).toDateTime(),
            QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
  other.ExecSql(QStringLiteral("DELETE FROM `t`"));  // nothing of this connection holds the file
}

TEST_F(SqliteDriver, DatesReadBackAsTheGeneralParserReadsThem) {
  // What a DATETIME column's text reads as: the stored form, else ISO 8601,
  // else the text itself. Two of the texts are local times that zones with
  // summer time skip or repeat (run under TZ=Europe/Berlin to see them).
  const auto expected = [](const QString& aText) -> QVariant {
    QDateTime dt = QDateTime::fromString(aText, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid()) dt = QDateTime::fromString(aText, Qt::ISODateWithMs);
    return dt.isValid() ? QVariant(dt) : QVariant(aText);
  };
  // Many entries miss the stored form by one detail: a comma before the milliseconds, a fourth
  // digit, a plus sign or a fullwidth digit at the start. A quick parser that checks too little
  // would accept them. The empty text must come back as text, not as NULL.
  const char* texts[] = {"2024-02-29 13:14:15.678", "1999-12-31 23:59:59.999", "0999-01-01 00:00:00.000",
                         "2023-02-29 10:00:00.000", "2024-13-01 10:00:00.000", "2024-01-01 24:00:00.000",
                         "2024-01-01 10:00:60.000", "2024-01-01T10:00:00.000", "2024-01-01 10:00:00",
                         "2024-01-01 10:00:00.0000", "2024-01-01 10:00:00,000", "+024-01-01 10:00:00.000",
                         "２024-01-01 10:00:00.000", "2024-03-31 02:30:00.000", "2024-10-27 02:30:00.000",
                         "not a date", ""};
  TXqvSqlCommand ins(db, QStringLiteral("INSERT INTO `t` (`id`, `dt`) VALUES (:id, :dt)"));
  for (int i = 0; i < int(std::size(texts)); ++i) {
    ins.SetParams({{QStringLiteral("id"), i}, {QStringLiteral("dt"), QString::fromUtf8(texts[i])}});
    ins.Execute();
  }
  TXqvSqlCommand sel(db, QStringLiteral("SELECT `id`, `dt` FROM `t` ORDER BY `id`"));
  int n = 0;
  for (bool row = sel.Open(); row; row = sel.Next(), ++n) {
    const QString text = QString::fromUtf8(texts[sel.Field(0).toInt()]);
    EXPECT_EQ(sel.Field(1), expected(text)) << texts[n];
  }
  // Without this count the loop would pass even if the query returned no rows.
  EXPECT_EQ(n, int(std::size(texts)));
  // Dates written by the driver are stored in the stored form.
  db.ExecSql(QStringLiteral("DELETE FROM `t`"));
  // The years 999 and 1000 test the padding to four digits: 999 is stored as 0999. The last date
  // is invalid and formats to an empty text.
  const QDateTime dates[] = {QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 678)),
                             QDateTime(QDate(1000, 1, 1), QTime(0, 0)), QDateTime(QDate(999, 12, 31), QTime(1, 2, 3, 4)),
                             QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), QDateTime()};
  for (int i = 0; i < int(std::size(dates)); ++i) {
    ins.SetParams({{QStringLiteral("id"), i}, {QStringLiteral("dt"), dates[i]}});
    ins.Execute();
    EXPECT_EQ(Select(db, "dt", i), expected(dates[i].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))) << i;
    // Appending an empty string makes the column an expression without a declared type, so the
    // driver returns the stored characters instead of a date.
    EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT `dt` || '' FROM `t` WHERE `id` = :id"), {{QStringLiteral("id"), i}})
                  .toString(),
              dates[i].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
        << i;
  }
}

// Text is read as the engine's own conversion to UTF-16 gives it, whatever
// the stored bytes: invalid UTF-8 (stray continuation bytes, overlong and
// cut sequences, values past U+10FFFF, encoded surrogates), lone surrogates
// stored from UTF-16, embedded NULs, and many random byte strings.
TEST_F(SqliteDriver, TextReadsAsTheEngineConvertsIt) {
  // Reads one value directly through the SQLite C API as the reference. The text call comes before
  // the length call because it performs the conversion, and the length is then in bytes of UTF-16,
  // so half of it is the number of code units.
  const auto engine = [&](int aId) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.Handle(), "SELECT `txt` FROM `t` WHERE `id` = ?", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_int(stmt, 1, aId);
    QString text;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const void* data = sqlite3_column_text16(stmt, 0);
      text = QString::fromUtf16(static_cast<const char16_t*>(data), sqlite3_column_bytes16(stmt, 0) / 2);
    }
    sqlite3_finalize(stmt);
    return text;
  };
  // The cast marks the bytes as text without checking them, which lets invalid UTF-8 into the
  // column.
  TXqvSqlCommand bytes(db, QStringLiteral("INSERT INTO `t` (`id`, `txt`) VALUES (:id, CAST(:b AS TEXT))"));
  TXqvSqlCommand texts(db, QStringLiteral("INSERT INTO `t` (`id`, `txt`) VALUES (:id, :s)"));
  int id = 0;
  // The entries sit around the limits of the encoding. F4 8F BF BF is U+10FFFF, the last code
  // point, while F4 90 80 80 would be U+110000, one past it. ED A0 80 encodes the surrogate
  // U+D800.
  const QByteArray odd[] = {
      "plain", QByteArray("a\0b", 3), "\x80", "\xbf\xbf", "\xc0\x80", "\xc1\xbf", "\xc2", "\xc2\xa9", "\xe0\x80\xaf",
      "\xed\xa0\x80", "\xed\xbf\xbf", "\xef\xbf\xbe", "\xef\xbf\xbf", "\xef\xbf\xbd", "\xf0\x9f\x98\x80",
      "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf7\xbf\xbf\xbf", "\xf8\x88\x80\x80\x80", "\xfc\x84\x80\x80\x80\x80",
      "\xfe\x80", "\xff", "\xe2\x82", "x\xe2\x82", "\xc3\xa9\x80\x80\x80\x80\x80\x80\x80", "\xf0\x80\x80\x80",
  };
  for (const QByteArray& b : odd) {
    bytes.SetParams({{QStringLiteral("id"), ++id}, {QStringLiteral("b"), b}});
    bytes.Execute();
  }
  const QString lone[] = {QString(QChar(0xD800)), QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b"),
                          QString(QChar(0xDBFF)) + QChar(0x41), QString(QChar(0xDC00)) + QChar(0xD800),
                          QString(QChar(0xFFFE)), QString(QChar(0xFEFF)) + QStringLiteral("bom")};
  for (const QString& s : lone) {
    texts.SetParams({{QStringLiteral("id"), ++id}, {QStringLiteral("s"), s}});
    texts.Execute();
  }
  // The fixed seed yields the same strings on every run, so a failing row can be reproduced.
  std::mt19937 random(63);
  const unsigned char palette[] = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0,
                                   0xe1, 0xed, 0xee, 0xef, 0xf0, 0xf4, 0xf5, 0xf7, 0xf8, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};
  db.StartTransaction();
  for (int i = 0; i < 4000; ++i) {
    QByteArray b;
    // Lengths run from 0 to 10. About two bytes in three come from the palette of lead,
    // continuation and limit values, so sequences that are nearly valid turn up often; the rest
    // may be any byte.
    for (int n = int(random() % 11); n > 0; --n)
      b.append(char(random() % 3 ? palette[random() % sizeof palette] : random() % 256));
    bytes.SetParams({{QStringLiteral("id"), ++id}, {QStringLiteral("b"), b}});
    bytes.Execute();
  }
  db.Commit();
  TXqvSqlCommand all(db, QStringLiteral("SELECT `id`, `txt` FROM `t` ORDER BY `id`"));
  int seen = 0;
  for (bool row = all.Open(); row; row = all.Next()) {
    const int at = all.Field(0).toInt();
    const QString expected = engine(at);
    // Checks both ways of reading, the row walk and the single-value call, against the engine.
    ASSERT_EQ(all.Field(1).toString(), expected) << "row " << at;
    ASSERT_EQ(Select(db, "txt", at).toString(), expected) << "row " << at;
    ++seen;
  }
  // id is raised before each insert and so ends as the number of rows: 26 odd strings, 6 with
  // surrogates or marks, and 4000 random ones, 4032 in all.
  EXPECT_EQ(seen, id);
}

// The pages of a mapped file, read value by value all over it, with the
// pages the system maps along: the process keeps only a few megabytes of
// them mapped, whatever it reads, and every value reads back whole.
TEST_F(SqliteDriver, ValuesReadThroughTheMappingDoNotKeepTheFileMapped) {
  constexpr int kValues = 160;
  // The letter repeats every 26 values, so the number at the end tells value 0 from value 26. At
  // 256 KiB each, 160 values make about 40 MiB, far above the limit checked at the end.
  const auto bytesOf = [](int i) { return QByteArray(QByteArray(256 * 1024, char(0x61 + i % 26)) + QByteArray::number(i)); };
  db.StartTransaction();
  TXqvSqlCommand ins(db, QStringLiteral("INSERT INTO `t` (`id`, `bin`) VALUES (:id, :bin)"));
  for (int i = 0; i < kValues; ++i) {
    ins.SetParam(QStringLiteral("id"), i);
    ins.SetParam(QStringLiteral("bin"), bytesOf(i));
    ins.Execute();
  }
  db.Commit();
  db.MapFileForReading();
  // The mapping's pages in memory, in kB.
  const QByteArray file = QFile::encodeName(dir.file(QStringLiteral("t.db")));
  // Adds up the resident size of each mapping of the database file, or returns -1 if the list
  // cannot be opened.
  const auto mapped = [&] {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return -1LL;
    long long kb = 0;
    bool in = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
      // A mapping's header line holds an address range and, for a mapped file, the path as its
      // last field. It switches counting on or off for the detail lines below it, so an anonymous
      // mapping with five fields turns it off.
      if (line.contains('-') && line.count(' ') >= 5 && !line.endsWith(':')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 5 && parts[0].contains('-')) in = parts.size() >= 6 && parts.last() == file;
      }
      if (in && line.startsWith("Rss:")) kb += line.mid(4).trimmed().split(' ').first().toLongLong();
    }
    return kb;
  };
  // In an order all over the file.
  long long most = 0;
  for (int k = 0; k < kValues; ++k) {
    // 67 and 160 have no common factor, so each value is read exactly once, in jumps: 0, 67, 134,
    // 41 and so on.
    const int i = (k * 67) % kValues;
    ASSERT_EQ(Select(db, "bin", i).toByteArray(), bytesOf(i)) << i;
    // Measured after each read, because the limit applies to the peak and not just to the end
    // state.
    most = std::max(most, mapped());
  }
  // Guards the next check: if the mapping were never found, the peak would stay 0 and pass any
  // upper limit.
  ASSERT_GT(most, 256) << "the mapping is not seen in /proc/self/smaps";
  EXPECT_LT(most, 12 * 1024) << "of a file of " << QFileInfo(dir.file(QStringLiteral("t.db"))).size() / 1024 << " kB";
}
