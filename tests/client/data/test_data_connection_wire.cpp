// The data connection against a stand-in server behind a direct channel:
// tables fetched by field name, all change logs in one update call, the
// server's per-change refusals surfacing while the accepted changes are
// committed, and the content steps only after the deltas went through.
#include <gtest/gtest.h>

#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Ro.Server.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"

namespace {

struct TStandIn : TXqvRoServiceBase {
  QList<QList<TXqvDaDelta>> Updates;
  QString RefuseTable;
  TStandIn() {
    RegisterOperation(QStringLiteral("GetData"), [this](TXqvRoCallContext&, const TXqvRoParams& in, TXqvRoParams& out) {
      (void)in.GetStringArray(QStringLiteral("aTableNameArray"));
      TXqvDaDataStream topics;
      topics.TableName = QStringLiteral("topics");
      // Another order than the client's, and a column the client lacks.
      topics.Fields = {{QStringLiteral("caption")}, {QStringLiteral("extra")}, {QStringLiteral("idtopics")}};
      topics.Rows = {{QStringLiteral("One"), 1, QStringLiteral("T1")}, {QStringLiteral("Two"), 2, QStringLiteral("T2")}};
      out.Add(QStringLiteral("Result"), TXqvRoValue::Binary(XqvDaEncodeDataStreams({topics})));
    });
    RegisterOperation(QStringLiteral("UpdateData"), [this](TXqvRoCallContext&, const TXqvRoParams& in, TXqvRoParams& out) {
      QList<TXqvDaDelta> deltas = XqvDaDecodeDeltas(in.GetBinary(QStringLiteral("aDelta")));
      Updates << deltas;
      for (TXqvDaDelta& d : deltas)
        for (TXqvDaChange& c : d.Changes) {
          const bool refuse = d.TableName == RefuseTable;
          c.Status = refuse ? TXqvDaChangeStatus::Failed : TXqvDaChangeStatus::Resolved;
          if (refuse) c.Message = QStringLiteral("duplicate tag");
        }
      out.Add(QStringLiteral("Result"), TXqvRoValue::Binary(XqvDaEncodeDeltas(deltas)));
    });
  }
};

class TDirect : public IXqvRoTransportChannel {
 public:
  explicit TDirect(TXqvRoMessageDispatcher& d) : D(d) {}
  QByteArray Dispatch(const QByteArray& r) override { return D.ProcessMessage(r, true); }
  TXqvRoMessageDispatcher& D;
};

}  // namespace

TEST(DataConnectionWire, FetchByNameAndSaveInOneCall) {
  auto server = std::make_shared<TStandIn>();
  TXqvRoClassFactories factories;
  TXqvRoSessionManager sessions;
  factories.Register({QStringLiteral("Xqv.RO.Service.Xqv5"), TXqvRoServiceLifetime::Singleton, false,
                      [server] { return server; }});
  TXqvRoMessageDispatcher dispatcher(factories, sessions);
  xqvtest::TempDir none;
  TmodDataConnection m(none.file(QStringLiteral("missing.so")));
  m.BindServices(std::make_shared<TDirect>(dispatcher));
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
