// The data connection against a stand-in server behind a direct channel:
// tables fetched by field name, all change logs in one update call, the
// server's per-change refusals surfacing while the accepted changes are
// committed, and the content steps only after the deltas went through.
#include <gtest/gtest.h>

#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "XqvStandInServer.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"

TEST(DataConnectionWire, FetchByNameAndSaveInOneCall) {
  auto standIn = std::make_shared<TXqvStandInServer>();
  TXqvStandInXqv5* server = standIn->Service.get();
  TXqvDaDataStream topicRows;
  topicRows.TableName = QStringLiteral("topics");
  // Another order than the client's, and a column the client lacks.
  topicRows.Fields = {{QStringLiteral("caption")}, {QStringLiteral("extra")}, {QStringLiteral("idtopics")}};
  topicRows.Rows = {{QStringLiteral("One"), 1, QStringLiteral("T1")}, {QStringLiteral("Two"), 2, QStringLiteral("T2")}};
  server->Streams = {topicRows};
  xqvtest::TempDir none;
  TmodDataConnection m(none.file(QStringLiteral("missing.so")));
  m.BindServices(standIn);
  XqvClientRuleHooks().ProjectId = [] { return QStringLiteral("P"); };

  m.ActivateTables(true);
  TXqvMemDataTable& topics = *m.DoGetTable_API(QStringLiteral("topics"));
  ASSERT_EQ(topics.RecordCount(), 2);
  ASSERT_TRUE(topics.Locate(QStringLiteral("idtopics"), {QStringLiteral("T2")}));
  EXPECT_EQ(topics.AsString(QStringLiteral("caption")), QStringLiteral("Two"));
  EXPECT_TRUE(m.DoGetTable_UI(QStringLiteral("keywords"))->Active());  // opened empty
  EXPECT_FALSE(topics.Store()->HasChanges());

  topics.Edit();
  topics.SetValue(QStringLiteral("caption"), QStringLiteral("Deux"));
  topics.Post();
  ASSERT_TRUE(topics.Locate(QStringLiteral("idtopics"), {QStringLiteral("T1")}));
  topics.Delete();
  TXqvMemDataTable& tags = *m.DoGetTable_UI(QStringLiteral("tags"));  // a UI table's change goes too
  tags.Append();
  tags.SetValue(QStringLiteral("name"), QStringLiteral("web"));
  tags.Post();
  QStringList steps;
  m.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausTopicContents, [&] { steps << QStringLiteral("topics"); });

  server->RefuseTable = QStringLiteral("tags");
  try {
    m.ApplyUpdates();
    FAIL() << "a refused change was reported as saved";
  } catch (const EXqvApplyUpdatesError& e) {
    ASSERT_EQ(e.Failures().size(), 1);
    EXPECT_EQ(e.Failures()[0].TableName, QStringLiteral("tags"));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("duplicate tag")));
  }
  ASSERT_EQ(server->Updates.size(), 1);  // every table in one call
  const QList<TXqvDaDelta>& sent = server->Updates[0];
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].TableName, QStringLiteral("topics"));
  EXPECT_EQ(sent[0].Changes.size(), 2);
  EXPECT_EQ(sent[0].KeyFields, QStringList{QStringLiteral("idtopics")});
  const int cap = sent[0].FieldNames.indexOf(QStringLiteral("caption"));
  const int prj = sent[0].FieldNames.indexOf(QStringLiteral("idproject"));
  EXPECT_EQ(sent[0].Changes[0].Kind, TXqvDaChangeKind::Update);
  EXPECT_EQ(sent[0].Changes[0].OldValues.value(cap).toString(), QStringLiteral("Two"));
  EXPECT_EQ(sent[0].Changes[0].NewValues.value(cap).toString(), QStringLiteral("Deux"));
  EXPECT_EQ(sent[0].Changes[0].NewValues.value(prj).toString(), QStringLiteral("P"));  // stamped
  EXPECT_EQ(sent[0].Changes[1].Kind, TXqvDaChangeKind::Delete);
  EXPECT_TRUE(steps.isEmpty());
  EXPECT_FALSE(topics.Store()->HasChanges());  // accepted: committed
  EXPECT_TRUE(tags.Store()->HasChanges());     // refused: still pending

  server->RefuseTable.clear();
  m.ApplyUpdates();
  ASSERT_EQ(server->Updates.size(), 2);
  EXPECT_EQ(server->Updates[1].size(), 1);  // only what was left
  EXPECT_FALSE(tags.Store()->HasChanges());
  EXPECT_EQ(steps, QStringList{QStringLiteral("topics")});

  m.ActivateTables(false);
  EXPECT_FALSE(topics.Active());
  XqvClientRuleHooks().ProjectId = nullptr;
}
