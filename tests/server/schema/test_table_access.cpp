/*
 * Tests table access against a project file made anew for each test. Changes go in through
 * Update(), which hands back the result of each change, and Tool() mostly reads the outcome with
 * the sqlite3 program, so stored rows are seen apart from the server's own reading. Tool() closes
 * the database and opens it again, so an access or content object made on the connection is used
 * only before the next Tool() call. The last test compares two ways of reading with each other
 * instead.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "XqvTestSupport.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.Content.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Schema.TableAccess.h"

namespace {

// Error output is appended to the normal output, so a message from sqlite3 lands in the list and
// breaks the comparison. Empty lines are dropped: a row that prints as nothing is missing from the
// result, and a lone null needs quote() to be seen.
QStringList Sqlite3(const QString& aFile, const QString& aSql) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), aFile, aSql});
  return QString::fromUtf8(r.out + r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QString kProjectTopic = QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC");

class ProjectData : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file(QStringLiteral("p.xqv"));
    projectId = db.Create(path);
  }
  TXqvSqlConnection& c() { return db.Connection(); }
  // Sends the changes for one table in one call. If no answer came back, value(0) gives an empty
  // one and so an empty list; check the size before indexing.
  QList<TXqvSvrChangeResult> Update(const char* aTable, QList<TXqvSvrChange> aChanges) {
    TXqvSvrTableAccess access(c(), projectId);
    return access.UpdateData({{QLatin1String(aTable), std::move(aChanges)}}).value(0).Changes;
  }
  // Closes the file so that the sqlite3 tool can read it.
  QStringList Tool(const QString& aSql) {
    db.Close();
    const QStringList out = Sqlite3(path, aSql);
    db.Open(path);
    return out;
  }
  // Declared before db and therefore destroyed after it: the connection is gone before the
  // temporary directory goes.
  xqvtest::TempDir dir;
  TXqvSvrProjectDatabase db;
  QString path;
  QString projectId;
};

}  // namespace

TEST_F(ProjectData, InsertedTopicGetsItsDefaultsStampAndDate) {
  // The project named in the row is overruled by the one the access was made for, so a caller
  // cannot put a row into another project.
  const QList<TXqvSvrChangeResult> r =
      Update("topics", {{ctInsert, {}, {{QStringLiteral("idtopics"), QStringLiteral("T1")},
                                        {QStringLiteral("idparent"), kProjectTopic},
                                        {QStringLiteral("idproject"), QStringLiteral("SOMEOTHERPROJECT")}}}});
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0].Status, csApplied) << r[0].Message.toStdString();
  // The refreshed row shows what the server stored.
  EXPECT_EQ(r[0].Row.value(QStringLiteral("caption")).toString(), QStringLiteral("New topic"));
  EXPECT_EQ(r[0].Row.value(QStringLiteral("idproject")).toString(), projectId);
  EXPECT_EQ(r[0].Row.value(QStringLiteral("iconindex")).toInt(), -1);
  // sqlite3 separates columns with |, and the 1 means that the creation date is set. The
  // modification date stays null on an insert.
  const QStringList row = Tool(QStringLiteral("SELECT `caption`, `idproject`, `datecreated` IS NOT NULL, "
                                              "quote(`datemodified`) FROM `topics` WHERE `idtopics` = 'T1'"));
  EXPECT_EQ(row, QStringList{QStringLiteral("New topic|") + projectId + QStringLiteral("|1|NULL")});
  const QString created = Tool(QStringLiteral("SELECT `datecreated` FROM `topics` WHERE `idtopics` = 'T1'")).value(0);
  EXPECT_TRUE(QDateTime::fromString(created, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).isValid()) << created.toStdString();
}

TEST_F(ProjectData, FixedRowsSurviveDeletesOthersGo) {
  Update("topics", {{ctInsert, {}, {{QStringLiteral("idtopics"), QStringLiteral("T1")}}}});
  // The skipped delete does not stop the second one in the same call. csSkipped tells the caller
  // that the row is still there, without reporting a failure.
  const QList<TXqvSvrChangeResult> r = Update(
      "topics", {{ctDelete, {{QStringLiteral("idtopics"), kProjectTopic}}, {}},
                 {ctDelete, {{QStringLiteral("idtopics"), QStringLiteral("T1")}}, {}}});
  EXPECT_EQ(r[0].Status, csSkipped);
  EXPECT_EQ(r[1].Status, csApplied);
  const auto status = Update("status", {{ctDelete, {{QStringLiteral("idstatus"), QStringLiteral("921423C5A2124942A3A5AD9457115AB4")}}, {}}});
  EXPECT_EQ(status[0].Status, csSkipped);
  EXPECT_EQ(Tool(QStringLiteral("SELECT count(*) FROM `topics`; SELECT count(*) FROM `status`")),
            (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
}

TEST_F(ProjectData, RowsAreAddressedByAllTheirKeyFields) {
  QList<TXqvSvrChange> styles;
  for (const char* build : {"B1", "B2"})
    for (const char* name : {"h1", "p"})
      styles << TXqvSvrChange{ctInsert, {}, {{QStringLiteral("idbuild"), QLatin1String(build)},
                                             {QStringLiteral("name"), QLatin1String(name)}}};
  Update("builds_styles", styles);
  // Each address shares one half with rows that must stay as they are: B1/h1 with B1/p and B2/h1,
  // and B2/p with the same two. A match on a single key field would delete or change two rows
  // instead of one.
  Update("builds_styles", {{ctDelete, {{QStringLiteral("idbuild"), QStringLiteral("B1")}, {QStringLiteral("name"), QStringLiteral("h1")}}, {}},
                           {ctUpdate, {{QStringLiteral("idbuild"), QStringLiteral("B2")}, {QStringLiteral("name"), QStringLiteral("p")}},
                            {{QStringLiteral("enabled"), -1}}}});
  EXPECT_EQ(Tool(QStringLiteral("SELECT `idbuild`, `name`, `enabled` FROM `builds_styles` ORDER BY 1, 2")),
            (QStringList{QStringLiteral("B1|p|0"), QStringLiteral("B2|h1|0"), QStringLiteral("B2|p|-1")}));
}

TEST_F(ProjectData, EachChangeSucceedsOrFailsOnItsOwn) {
  // An update that finds no row counts as a failure, not as a change of nothing. The last name
  // holds SQL text that must be stored as an ordinary value; it comes after three failures, so its
  // success also shows that the call goes on.
  const QList<TXqvSvrChangeResult> r =
      Update("tags", {{ctInsert, {}, {{QStringLiteral("name"), QStringLiteral("a")}}},
                      {ctInsert, {}, {{QStringLiteral("name"), QStringLiteral("a")}}},   // duplicate key
                      {ctInsert, {}, {{QStringLiteral("bogus"), QStringLiteral("x")}}},  // unknown field
                      {ctUpdate, {{QStringLiteral("name"), QStringLiteral("zz")}}, {{QStringLiteral("name"), QStringLiteral("y")}}},
                      {ctInsert, {}, {{QStringLiteral("name"), QStringLiteral("b'); DROP TABLE `tags`; --")}}}});
  ASSERT_EQ(r.size(), 5);
  EXPECT_EQ(r[0].Status, csApplied);
  EXPECT_EQ(r[1].Status, csFailed);
  EXPECT_FALSE(r[1].Message.isEmpty());
  EXPECT_EQ(r[2].Status, csFailed);
  EXPECT_TRUE(r[2].Message.contains(QStringLiteral("bogus")));
  EXPECT_EQ(r[3].Status, csFailed);  // no such row
  EXPECT_EQ(r[4].Status, csApplied);
  TXqvSvrTableAccess access(c(), projectId);
  EXPECT_EQ(access.GetData(QStringLiteral("tags"), {}, {QStringLiteral("name DESC")}).size(), 2);
  // Reading throws for a condition on something that is no field and for a table that is not
  // served. A write to such a table does not throw: the change comes back as failed.
  EXPECT_THROW(access.GetData(QStringLiteral("tags"), {{QStringLiteral("name = name OR 1"), 1}}), EArgumentException);
  EXPECT_THROW(access.GetData(QStringLiteral("sqlite_master")), EArgumentException);
  const auto unknown = access.UpdateData({{QStringLiteral("sqlite_master"), {{ctDelete, {}, {}}}}});
  EXPECT_EQ(unknown.value(0).Changes.value(0).Status, csFailed);
}

TEST_F(ProjectData, ReadsAreLimitedToTheProjectButTheMetaTable) {
  // Plain SQL, because an insert through Update() would be stamped with this project and could not
  // make a foreign row.
  c().ExecSql(QStringLiteral("INSERT INTO `tags` (`name`, `idproject`) VALUES ('mine', :p), ('theirs', 'OTHER')"),
              {{QStringLiteral("p"), projectId}});
  TXqvSvrTableAccess access(c(), projectId);
  const QList<QVariantMap> tags = access.GetData(QStringLiteral("tags"));
  ASSERT_EQ(tags.size(), 1);
  EXPECT_EQ(tags[0].value(QStringLiteral("name")).toString(), QStringLiteral("mine"));
  EXPECT_EQ(access.GetData(QStringLiteral("xqvmeta")).size(), 2);
  EXPECT_EQ(access.GetData(QStringLiteral("libraryitems"), {{QStringLiteral("kind"), 4}}).size(), 20);
  EXPECT_EQ(access.GetData(QStringLiteral("topics"), {{QStringLiteral("idtopics"), kProjectTopic}})
                .value(0).value(QStringLiteral("order")).toInt(), -9999);
  // Without a project every row is read.
  EXPECT_EQ(TXqvSvrTableAccess(c(), QString()).GetData(QStringLiteral("tags")).size(), 2);
}

TEST_F(ProjectData, StoredChecksumIsTheMd5OfTheBlob) {
  if (!xqvtest::useTool(QStringLiteral("md5sum")) || !xqvtest::useTool(QStringLiteral("sqlite3")))
    GTEST_SKIP() << "md5sum or sqlite3 missing";
  QByteArray blob;
  // The bytes run through the values 0 to 250 (0, 138, 25 and so on), zeros included, so a blob
  // cut at a zero byte would give another checksum.
  for (int i = 0; i < 70000; ++i) blob.append(static_cast<char>((i * 7919) % 251));
  Update("libraryitemscontent", {{ctInsert, {}, {{QStringLiteral("idlibraryitems"), QStringLiteral("L1")},
                                                 {QStringLiteral("content"), blob},
                                                 {QStringLiteral("checksum"), QStringLiteral("forged")}}}});
  TXqvSvrProjectContent content(c(), projectId);
  // The length 7 counts the leading zero byte, the five letters and the last byte. Without it the
  // text would end at the zero and be empty.
  content.SetTopicContent(kProjectTopic, QByteArray("\0topic\xff", 7));
  content.SetBuilds_Library_Overrides_Source(QStringLiteral("B"), QStringLiteral("L"), blob.left(999));
  // Empty content is stored as an empty blob, not as null, and gets no checksum: the last check
  // expects NULL|0.
  content.SetBuildAssetContent(QStringLiteral("A"), QByteArray());
  struct Case {
    const char* table;
    const char* key;
  } cases[] = {{"libraryitemscontent", "idlibraryitems"}, {"topicscontent", "idtopics"},
               {"builds_library_overrides_source", "idbuild"}};
  for (const Case& cs : cases) {
    const QString out = dir.file(QLatin1String(cs.table) + QStringLiteral(".bin"));
    // writefile() saves the blob and returns its size, so the checksum comes first in the list and
    // the byte count second. Without a WHERE clause this relies on one row per table.
    const QStringList stored = Tool(QStringLiteral("SELECT `checksum` FROM `%1`; SELECT writefile('%2', `content`) FROM `%1`")
                                        .arg(QLatin1String(cs.table), out));
    const xqvtest::ProcessResult md5 = xqvtest::runProcess(QStringLiteral("md5sum"), {out});
    // md5sum prints 32 hex digits before the file name. The comparison is exact, so the stored
    // checksum has to be in lower case too.
    EXPECT_EQ(stored.value(0), QString::fromLatin1(md5.out.left(32))) << cs.table;
  }
  EXPECT_EQ(Tool(QStringLiteral("SELECT quote(`checksum`), length(`content`) FROM `builds_assetscontent`")),
            QStringList{QStringLiteral("NULL|0")});
}

TEST_F(ProjectData, RowsSharingAStatementKeepTheirOwnValues) {
  // Changes of one kind and field set run through one compiled statement:
  // each row still gets its own values, failures and refreshed row.
  const auto kw = [](const char* aId, QVariant aCaption, QVariant aParent) {
    return QVariantMap{{QStringLiteral("idkeywords"), QLatin1String(aId)},
                       {QStringLiteral("caption"), aCaption},
                       {QStringLiteral("idparent"), aParent}};
  };
  const auto id = [](const char* aId) { return QVariantMap{{QStringLiteral("idkeywords"), QLatin1String(aId)}}; };
  const QVariantMap bogus{{QStringLiteral("idkeywords"), QStringLiteral("K6")}, {QStringLiteral("bogus"), 1}};
  // K2 sends a null caption right after K1 sent a text, so a value left over from the previous row
  // would show. The duplicate key and the unknown field are followed by good changes, which they
  // must not disturb.
  const QList<TXqvSvrChangeResult> r = Update(
      "keywords",
      {{ctInsert, {}, kw("K1", QStringLiteral("one"), QStringLiteral("P"))},
       {ctInsert, {}, kw("K2", QVariant(), QStringLiteral("P"))},
       {ctInsert, {}, kw("K1", QStringLiteral("dup"), QStringLiteral("Q"))},  // duplicate key
       {ctInsert, {}, {{QStringLiteral("idkeywords"), QStringLiteral("K3")}, {QStringLiteral("caption"), QStringLiteral("three")}}},
       {ctUpdate, id("K1"), {{QStringLiteral("caption"), QStringLiteral("uno")}}},
       {ctUpdate, id("K2"), {{QStringLiteral("idkeywords"), QStringLiteral("K4")}, {QStringLiteral("idparent"), QStringLiteral("R")}}},
       {ctUpdate, id("K9"), {{QStringLiteral("caption"), QStringLiteral("none")}}},  // no such row
       {ctUpdate, id("K3"), {{QStringLiteral("caption"), QStringLiteral("tres")}}},
       {ctInsert, {}, bogus},
       {ctInsert, {}, kw("K5", QStringLiteral("five"), QStringLiteral("P"))},
       {ctInsert, {}, bogus},
       {ctDelete, id("K5"), {}}});
  ASSERT_EQ(r.size(), 12);
  const QList<TXqvSvrChangeStatus> statuses{csApplied, csApplied, csFailed,  csApplied, csApplied, csApplied,
                                            csFailed,  csApplied, csFailed,  csApplied, csFailed,  csApplied};
  QStringList rows;
  for (int i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].Status, statuses[i]) << i << " " << r[i].Message.toStdString();
    rows << r[i].Row.value(QStringLiteral("idkeywords")).toString() + QLatin1Char('|') +
                r[i].Row.value(QStringLiteral("caption")).toString() + QLatin1Char('|') +
                r[i].Row.value(QStringLiteral("idparent")).toString();
  }
  // Each entry shows the row right after its own change: entry 0 still says one, although entry 4
  // sets the caption to uno. The update that turns K2 into K4 is read back under the new key.
  // Failed changes and the delete have no row, which gives ||.
  EXPECT_EQ(rows, (QStringList{"K1|one|P", "K2||P", "||", "K3|three|", "K1|uno|P", "K4||R", "||", "K3|tres|", "||",
                               "K5|five|P", "||", "||"}));
  EXPECT_TRUE(r[8].Message.contains(QStringLiteral("bogus")));
  EXPECT_TRUE(r[10].Message.contains(QStringLiteral("bogus")));
  // K5 was inserted and deleted again, K2 lives on as K4, and K1 and K3 show their last update.
  // The trailing 1 means that the row carries this project's id.
  EXPECT_EQ(Tool(QStringLiteral("SELECT `idkeywords`, quote(`caption`), quote(`idparent`), `idproject` = '%1' FROM `keywords` "
                                "WHERE `idkeywords` LIKE 'K%' ORDER BY 1").arg(projectId)),
            (QStringList{"K1|'uno'|'P'|1", "K3|'tres'|NULL|1", "K4|NULL|'R'|1"}));
}

TEST_F(ProjectData, RowsWrittenStraightIntoThePayloadAreTheEncodedRows) {
  // Values of every storage class in columns of every field type, stored
  // texts that are not UTF-8, dates shared by many rows and dates all
  // different (more than the read keeps for sharing): the payload written
  // while reading is the one the rows read first would encode to, and it
  // decodes to those rows.
  c().ExecSql(QStringLiteral(
      "INSERT INTO `topics` (`idtopics`, `idparent`, `order`, `kind`, `caption`, `description`, `helpid`, "
      "`helpcontext`, `datecreated`, `datemodified`, `idproject`) VALUES "
      "('T1', NULL, 7, 'text in a number', 42, 2.5, '', -3, '2026-03-29 02:30:00.000', 'no date', :p), "
      "('T2', 'T1', 2147483648, 3, CAST(X'41C3A9F09F9880FF80E0' AS TEXT), X'00FF', 'h\u00e9', 1.75, "
      "'2026-03-29 02:30:00.000', '2024-02-29 23:59:59.999', :p), "
      "('T3', 'T1', NULL, NULL, '', NULL, NULL, NULL, '2024-02-29 23:59:59.999', '2024-02-29T23:59:59', :p)"),
      {{QStringLiteral("p"), projectId}});
  // From N1 to N600 datecreated moves on by a minute and datemodified by seven seconds, so no date
  // repeats among them. N1 gets 2025-01-01 00:01:00.000 and 2025-06-01 00:00:07.000.
  c().ExecSql(QStringLiteral(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
      "INSERT INTO `topics` (`idtopics`, `caption`, `datecreated`, `datemodified`, `idproject`) "
      "SELECT 'N' || i, 'topic ' || i, strftime('%Y-%m-%d %H:%M:%f', '2025-01-01', '+' || i || ' minutes'), "
      "strftime('%Y-%m-%d %H:%M:%f', '2025-06-01', '+' || (i * 7) || ' seconds'), :p FROM n"),
      {{QStringLiteral("p"), projectId}});
  TXqvSvrTableAccess access(c(), projectId);
  // The limit applies after sorting. With the ids descending as text, the five rows are T3, T2,
  // T1, N99 and N98, so the rows with the unusual values are in this stream too.
  TXqvDaTableRequest some;
  some.TableName = QStringLiteral("topics");
  some.FieldNames = QStringList{QStringLiteral("datemodified"), QStringLiteral("caption"), QStringLiteral("order")};
  some.OrderBy = {{QStringLiteral("idtopics"), true}};
  some.MaxRecords = 5;
  TXqvDaTableRequest none;
  none.TableName = QStringLiteral("keywords");
  // Zero asks for no rows, not for no limit, and the empty stream still keeps its place in the
  // payload.
  none.MaxRecords = 0;
  TXqvDaTableRequest topics, library;
  topics.TableName = QStringLiteral("topics");
  library.TableName = QStringLiteral("libraryitems");
  const QList<TXqvDaTableRequest> asked{topics, some, none, library};
  TXqvDaStreamsWriter out(asked.size());
  QList<TXqvDaDataStream> read;
  for (const TXqvDaTableRequest& r : asked) {
    access.WriteData(r, out);
    read << access.GetData(r);
  }
  // The 604 rows are the root topic, T1 to T3 and N1 to N600.
  ASSERT_EQ(read[0].Rows.size(), 604);
  ASSERT_EQ(read[1].Rows.size(), 5);
  ASSERT_EQ(read[2].Rows.size(), 0);
  const QByteArray payload = out.Take();
  EXPECT_EQ(payload, XqvDaEncodeDataStreams(read));
  const QList<TXqvDaDataStream> decoded = XqvDaDecodeDataStreams(payload);
  ASSERT_EQ(decoded.size(), read.size());
  // Decoded rows are compared as well, because equal payloads alone would not show a value that
  // the encoding itself loses.
  for (int i = 0; i < read.size(); ++i) EXPECT_EQ(decoded[i].Rows.ToLists(), read[i].Rows.ToLists()) << i;
}
