/*
 * Checks table access through its payload types: the served schema, deltas of inserts and deletes,
 * and requests with conditions, order and limits. The second test is one sequence on one project
 * file. The topics its delta writes are the rows that the later requests read, so a change to the
 * delta shifts the expected counts further down.
 */
#include <gtest/gtest.h>

#include "XqvTestSupport.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Schema.TableAccess.h"

namespace {
const QString kTopic = QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC");
}

TEST(ServedTables, SchemaDescribesTheThirtyDatasets) {
  const TXqvDaSchema schema = XqvSvrServedSchema();
  ASSERT_EQ(schema.Tables.size(), 30);
  EXPECT_EQ(schema.Tables.first().Name, QStringLiteral("xqvmeta"));
  EXPECT_EQ(schema.Tables[1].Name, QStringLiteral("libraryitemsmeta"));
  const TXqvDaTableSchema* library = schema.Find(QStringLiteral("libraryitems"));
  ASSERT_NE(library, nullptr);
  const TXqvDaField& source = library->Fields[library->IndexOf(QStringLiteral("source"))];
  EXPECT_EQ(source.Type, TXqvDaFieldType::Int8);
  EXPECT_EQ(source.Default, QVariant(qint32(-1)));
  const TXqvDaField& caption = library->Fields[library->IndexOf(QStringLiteral("caption"))];
  EXPECT_EQ(caption.Type, TXqvDaFieldType::String);
  EXPECT_EQ(caption.Size, 45);
  const TXqvDaTableSchema* assets = schema.Find(QStringLiteral("builds_assetsmeta"));
  EXPECT_EQ(assets->KeyFields(), (QStringList{QStringLiteral("key"), QStringLiteral("idbuildasset")}));
  EXPECT_TRUE(assets->Fields[0].Required);
  EXPECT_EQ(schema.Find(QStringLiteral("topicscontent"))->Fields.last().Type, TXqvDaFieldType::String);
  EXPECT_EQ(schema.Find(QStringLiteral("builds_assetscontent"))->Fields.last().Type, TXqvDaFieldType::FixedChar);
  EXPECT_EQ(XqvDaDecodeSchema(XqvDaEncodeSchema(schema)), schema);
}

TEST(ServedTables, RequestsAndDeltasThroughThePayloads) {
  xqvtest::TempDir dir;
  TXqvSvrProjectDatabase db;
  const QString project = db.Create(dir.file(QStringLiteral("p.xqv")));
  TXqvSvrTableAccess access(db.Connection(), project);

  TXqvDaDelta delta;
  delta.TableName = QStringLiteral("topics");
  delta.FieldNames = QStringList{QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"),
                                 QStringLiteral("caption"), QStringLiteral("idproject"), QStringLiteral("iconindex")};
  delta.KeyFields = QStringList{QStringLiteral("idtopics")};
  for (int i = 0; i < 3; ++i) {
    TXqvDaChange c;
    c.RecId = i;
    c.Kind = TXqvDaChangeKind::Insert;
    // Values go by position in FieldNames: 3 is caption, 4 idproject, 5 iconindex. Only T0 has a
    // null caption, so only T0 can show the default. The null project and the -7 are replaced on
    // the server, as the answer shows.
    c.NewValues = {QStringLiteral("T%1").arg(i), kTopic, i, i == 0 ? QVariant() : QVariant(QStringLiteral("Topic %1").arg(i)),
                   QVariant(), -7};
    delta.Changes << c;
  }
  TXqvDaChange twice = delta.Changes[1];
  twice.RecId = 9;
  delta.Changes << twice;  // same key again
  TXqvDaChange root;
  root.Kind = TXqvDaChangeKind::Delete;
  root.OldValues = {kTopic, QVariant(), -9999, QStringLiteral("x"), project, -1};
  delta.Changes << root;

  const QList<TXqvDaDelta> answer = access.UpdateData({delta});
  ASSERT_EQ(answer.size(), 1);
  const QList<TXqvDaChange>& c = answer[0].Changes;
  // One answer per change, in the order sent: three inserts, the repeated key, the delete. The
  // failed fourth change does not undo the inserts, which the requests below still find.
  ASSERT_EQ(c.size(), 5);
  EXPECT_EQ(c[0].Status, TXqvDaChangeStatus::Resolved);
  EXPECT_EQ(c[0].NewValues.value(3), QVariant(QStringLiteral("New topic")));
  EXPECT_EQ(c[0].NewValues.value(4), QVariant(project));
  EXPECT_EQ(c[0].NewValues.value(5), QVariant(qint32(-1)));
  EXPECT_EQ(c[3].Status, TXqvDaChangeStatus::Failed);
  EXPECT_FALSE(c[3].Message.isEmpty());
  EXPECT_EQ(c[4].Status, TXqvDaChangeStatus::Resolved);  // refused quietly: the row stays

  TXqvDaTableRequest request;
  request.TableName = QStringLiteral("topics");
  request.FieldNames = QStringList{QStringLiteral("idtopics"), QStringLiteral("order")};
  // An order of 1 or more holds for T1 and T2, but not for T0 (0) or the root topic (-9999). The
  // caption text has to be compared as data: read as SQL, its OR 1=1 would bring back all four
  // rows instead of two.
  request.Where = TXqvDaCondition::Or({TXqvDaCondition::Compare(QStringLiteral("order"), TXqvDaOperator::GreaterOrEqual, {1}),
                                       TXqvDaCondition::Equal(QStringLiteral("caption"), QStringLiteral("x' OR 1=1 --"))});
  request.OrderBy = {{QStringLiteral("order"), true}};
  TXqvDaDataStream rows = access.GetData(request);
  ASSERT_EQ(rows.Rows.size(), 2);
  EXPECT_EQ(rows.Rows[0], (QVariantList{QStringLiteral("T2"), qint32(2)}));
  EXPECT_EQ(rows.Fields.size(), 2);
  request.MaxRecords = 1;
  EXPECT_EQ(access.GetData(request).Rows.size(), 1);
  // A field name cannot be bound like a value, so a name that is no column has to be refused with
  // an exception.
  request.Where = TXqvDaCondition::Equal(QStringLiteral("caption; DROP TABLE topics"), 1);
  EXPECT_ANY_THROW(access.GetData(request));
  // Another project's rows are filtered out; the meta table is read whole.
  db.Connection().ExecSql(QStringLiteral("UPDATE `topics` SET `idproject` = 'OTHER' WHERE `idtopics` = 'T2'"));
  TXqvDaTableRequest all;
  all.TableName = QStringLiteral("topics");
  // Four topics are stored, the root and T0 to T2. T2 now belongs to OTHER, which leaves three.
  EXPECT_EQ(access.GetData(all).Rows.size(), 3);
  all.TableName = QStringLiteral("xqvmeta");
  EXPECT_EQ(access.GetData(all).Rows.size(), 2);
}
