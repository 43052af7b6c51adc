// The data connection against a stand-in server behind a direct channel:
// tables fetched by field name, all change logs in one update call, the
// server's per-change refusals surfacing while the accepted changes are
// committed, the content steps only after the deltas went through, and each
// save opened, committed or rolled back on the server as one transaction.
#include <gtest/gtest.h>

#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "XqvStandInServer.h"
#include "Xqv.SysUtils.h"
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
  m.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausTopicContents, [&] {
    steps << QStringLiteral("topics");
    server->Calls << QStringLiteral("topics");
  });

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
  // The accepted changes are committed on the server as well.
  EXPECT_EQ(server->Calls, (QStringList{QStringLiteral("BeginSave"), QStringLiteral("UpdateData"),
                                        QStringLiteral("CommitSave")}));
  EXPECT_FALSE(topics.Store()->HasChanges());  // accepted: committed
  EXPECT_TRUE(tags.Store()->HasChanges());     // refused: still pending
  server->Calls.clear();

  server->RefuseTable.clear();
  m.ApplyUpdates();
  ASSERT_EQ(server->Updates.size(), 2);
  EXPECT_EQ(server->Updates[1].size(), 1);  // only what was left
  EXPECT_FALSE(tags.Store()->HasChanges());
  EXPECT_EQ(steps, QStringList{QStringLiteral("topics")});
  EXPECT_EQ(server->Calls, (QStringList{QStringLiteral("BeginSave"), QStringLiteral("UpdateData"),
                                        QStringLiteral("topics"), QStringLiteral("CommitSave")}));

  m.ActivateTables(false);
  EXPECT_FALSE(topics.Active());
  XqvClientRuleHooks().ProjectId = nullptr;
}

TEST(DataConnectionWire, AFailedSaveIsRolledBackAndEverythingStaysPending) {
  auto standIn = std::make_shared<TXqvStandInServer>();
  TXqvStandInXqv5* server = standIn->Service.get();
  xqvtest::TempDir none;
  TmodDataConnection m(none.file(QStringLiteral("missing.so")));
  m.BindServices(standIn);
  XqvClientRuleHooks().ProjectId = [] { return QStringLiteral("P"); };
  m.ActivateTables(true);
  TXqvMemDataTable& tags = *m.DoGetTable_API(QStringLiteral("tags"));
  tags.Append();
  tags.SetValue(QStringLiteral("name"), QStringLiteral("web"));
  tags.Post();

  // Four steps in their fixed order; the library step has nothing pending.
  bool topicsPending = true, topicsFail = true;
  int committed = 0;
  auto log = [&](const char* aName) { server->Calls << QString::fromLatin1(aName); };
  m.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausLibraryOverrideContents, [&] { log("overrides"); });
  m.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausBuildAssetContents, [&] { log("assets"); });
  m.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausLibraryItemContents,
                        TXqvApplyUpdatesStepHandler{[] { return false; }, [&] { log("library"); }, [&] { log("?"); }});
  m.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausTopicContents,
                        TXqvApplyUpdatesStepHandler{[&] { return topicsPending; },
                                                    [&] {
                                                      log("topics");
                                                      if (topicsFail) throw Exception(QStringLiteral("topic refused"));
                                                    },
                                                    [&] {
                                                      ++committed;
                                                      topicsPending = false;
                                                    }});
  auto save = [&]() -> QString {
    server->Calls.clear();
    try {
      m.ApplyUpdates();
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return {};
  };

  // A content step fails: the save is rolled back, nothing is forgotten.
  EXPECT_EQ(save(), QStringLiteral("topic refused"));
  EXPECT_EQ(server->Calls, (QStringList{QStringLiteral("BeginSave"), QStringLiteral("UpdateData"),
                                        QStringLiteral("topics"), QStringLiteral("RollbackSave")}));
  EXPECT_TRUE(tags.Store()->HasChanges());
  EXPECT_EQ(committed, 0);

  // The commit fails: the same.
  topicsFail = false;
  server->RefuseCommit = true;
  EXPECT_TRUE(save().contains(QStringLiteral("disk I/O error")));
  EXPECT_EQ(server->Calls, (QStringList{QStringLiteral("BeginSave"), QStringLiteral("UpdateData"),
                                        QStringLiteral("topics"), QStringLiteral("assets"), QStringLiteral("overrides"),
                                        QStringLiteral("CommitSave"), QStringLiteral("RollbackSave")}));
  EXPECT_TRUE(tags.Store()->HasChanges());
  EXPECT_EQ(committed, 0);

  // The next save sends it all again and forgets it once it is committed.
  server->RefuseCommit = false;
  EXPECT_EQ(save(), QString());
  EXPECT_EQ(server->Calls, (QStringList{QStringLiteral("BeginSave"), QStringLiteral("UpdateData"),
                                        QStringLiteral("topics"), QStringLiteral("assets"), QStringLiteral("overrides"),
                                        QStringLiteral("CommitSave")}));
  ASSERT_EQ(server->Updates.size(), 3);
  EXPECT_EQ(server->Updates[2], server->Updates[0]);
  EXPECT_FALSE(tags.Store()->HasChanges());
  EXPECT_EQ(committed, 1);

  // Nothing pending in the tables nor in the steps that can tell: no call.
  m.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausBuildAssetContents, nullptr);
  m.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausLibraryOverrideContents, nullptr);
  EXPECT_EQ(save(), QString());
  EXPECT_TRUE(server->Calls.isEmpty());
  XqvClientRuleHooks().ProjectId = nullptr;
}
