// The proxies against a scripted channel: parameters in order, results read
// by name, exceptions raised again by class name, events through invokers.
#include <gtest/gtest.h>

#include <functional>

#include "Xqv.Cli.Remoting.DataAccess.h"
#include "Xqv.Ro.Server.h"
#include "XqvServer_Intf.h"

namespace {
// Records each request and answers with what Reply makes of it.
class TScripted : public IXqvRoTransportChannel {
 public:
  // An empty Reply means a plain success: the request is answered by a response with nothing added
  // to its parameters.
  std::function<TXqvRoMessage(const TXqvRoMessage&)> Reply;
  TXqvRoMessage Last;
  // Request and response both pass through the byte encoding, so a value that doesn't survive it
  // shows up in the tests. Last is stored before Reply runs and holds only the latest request, so
  // check it before the next call.
  QByteArray Dispatch(const QByteArray& r) override {
    Last = XqvRoDecodeMessage(r);
    return XqvRoEncodeMessage(Reply ? Reply(Last) : XqvRoMakeResponse(Last));
  }
};

// Proxies from Xqv5() share the channel and the client message, but each call builds a new proxy.
// Whatever a proxy remembers is lost unless the test keeps that proxy in a variable.
struct Fixture {
  std::shared_ptr<TScripted> channel = std::make_shared<TScripted>();
  std::shared_ptr<TXqvRoClientMessage> message = std::make_shared<TXqvRoClientMessage>();
  TXqv_RO_Service_Xqv5_Proxy Xqv5(const QString& aName = QStringLiteral("Xqv.RO.Service.Xqv5")) {
    return TXqv_RO_Service_Xqv5_Proxy(TXqvRoRemoteService(aName, channel, message));
  }
  void Fail(const QString& aClass, TXqvRoParams aProps = {}) {
    // The lambda captures by value because it stays in the channel after Fail returns, when the
    // arguments are gone. It answers every later request until Reply is assigned again.
    channel->Reply = [=](const TXqvRoMessage& m) {
      return XqvRoMakeException(m, aClass, QStringLiteral("server text"), aProps);
    };
  }
};

// Gives "name:type" in wire order, so one list comparison checks names, types and order together.
QStringList Names(const TXqvRoParams& p) {
  QStringList l;
  for (const auto& f : p.Items()) l << f.Name + QLatin1Char(':') + XqvRoTypeName(f.Value.Type);
  return l;
}
}  // namespace

class RemotingProxies : public ::testing::Test {
 protected:
  // Runs once before the first test of this suite, and the teardown once after the last. The plain
  // TEST further down doesn't use this class and gets neither call.
  static void SetUpTestSuite() { XqvServerIntfInitialize(); }
  static void TearDownTestSuite() { XqvServerIntfFinalize(); }
};

TEST_F(RemotingProxies, ParametersInOrderAndResultsByName) {
  Fixture f;
  f.channel->Reply = [](const TXqvRoMessage& m) {
    TXqvRoMessage r = XqvRoMakeResponse(m);
    r.Params.Add(QStringLiteral("Result"), TXqvRoValue::Text(QStringLiteral("PID")));
    return r;
  };
  EXPECT_EQ(f.Xqv5().OpenProject(QStringLiteral("/p.xqv"), true), QStringLiteral("PID"));
  EXPECT_EQ(f.channel->Last.InterfaceName, QStringLiteral("Xqv.RO.Service.Xqv5"));
  EXPECT_EQ(f.channel->Last.MessageName, QStringLiteral("OpenProject"));
  EXPECT_EQ(f.channel->Last.LibraryName, QStringLiteral("XqvServer"));
  // The order is part of the check: the same two parameters swapped would fail. The string travels
  // as Text and the bool as Boolean.
  EXPECT_EQ(Names(f.channel->Last.Params), (QStringList{QStringLiteral("aProjectName:Text"), QStringLiteral("doApplyMigrations:Boolean")}));

  // Assigning nullptr empties the function, so the channel falls back to the bare response. That
  // is enough for the next two calls, whose results are not used.
  f.channel->Reply = nullptr;
  f.Xqv5()._GenerateException();
  EXPECT_EQ(f.channel->Last.Params.Count(), 0);
  f.Xqv5().UnlockResource(XqvResourceType::Topic, QStringLiteral("T"));
  // An enumeration travels as its type name and member name, not as a number.
  EXPECT_EQ(f.channel->Last.Params.GetEnum(QStringLiteral("aResourceType"), QStringLiteral("XqvResourceType")),
            QStringLiteral("Topic"));

  // Outs are read by name, whatever order the server wrote them in.
  const QDateTime when(QDate(2025, 1, 2), QTime(3, 4, 5));
  // The date comes first here although the call below takes the user name first, and Result comes
  // last. Reading by position would mix them up.
  f.channel->Reply = [&](const TXqvRoMessage& m) {
    TXqvRoMessage r = XqvRoMakeResponse(m);
    // Dates travel as a number of days. The equality check on the date below therefore covers the
    // conversion in both directions, with the time of day as the fraction.
    r.Params.Add(QStringLiteral("aLockedDateTime"), TXqvRoValue::DateTime(XqvRoDateTimeToDays(when)));
    r.Params.Add(QStringLiteral("isLockedBy"), TXqvRoValue::Text(QStringLiteral("ann")));
    r.Params.Add(QStringLiteral("Result"), TXqvRoValue::Boolean(true));
    return r;
  };
  QString by;
  QDateTime at;
  EXPECT_TRUE(f.Xqv5().IsResourceLocked(XqvResourceType::LibraryItem, QStringLiteral("L"), by, at));
  EXPECT_EQ(by, QStringLiteral("ann"));
  EXPECT_EQ(at, when);

  // A component without a service name sends the proxy's wire name.
  f.channel->Reply = nullptr;
  TXqv_RO_Service_Projects_Proxy nameless(TXqvRoRemoteService(QString(), f.channel, f.message));
  // The request is sent before the missing result is noticed, so Last still holds it for the check
  // that follows.
  EXPECT_THROW(nameless.GetTableOfContentsAsIndentedString({}), EXqvRoMessageError);  // no "Result" came back
  EXPECT_EQ(f.channel->Last.InterfaceName, QStringLiteral("Xqv_RO_Service_Projects"));
}

TEST_F(RemotingProxies, RecordsAndPayloads) {
  Fixture f;
  f.channel->Reply = [](const TXqvRoMessage& m) {
    TXqvRoMessage r = XqvRoMakeResponse(m);
    // ParentId is deliberately not among the fields, so the record is read with a field absent.
    TXqvRoValue e = TXqvRoValue::Record(QStringLiteral("SXqvProjectTocEntry"));
    e.AddField(QStringLiteral("Caption"), TXqvRoValue::Text(QStringLiteral("Intro")));
    e.AddField(QStringLiteral("Id"), TXqvRoValue::Text(QStringLiteral("I")));
    e.AddField(QStringLiteral("Order"), TXqvRoValue::Int32(4));
    r.Params.Add(QStringLiteral("Result"), TXqvRoValue::Array(QStringLiteral("SXqvProjectTocEntry"), {e}));
    return r;
  };
  TXqv_RO_Service_Projects_Proxy projects(TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Projects"), f.channel, f.message));
  const AXqvProjectTocEntry toc = projects.GetTableOfContents(QStringLiteral("/x.xqv"));
  ASSERT_EQ(toc.size(), 1);
  EXPECT_EQ(toc[0].Caption, QStringLiteral("Intro"));
  EXPECT_EQ(toc[0].Order, 4);
  // A text field missing from the record reads as empty, whereas a missing "Result" throws.
  EXPECT_TRUE(toc[0].ParentId.isEmpty());

  // GetData sends the structured request and reads the streams back.
  f.channel->Reply = [](const TXqvRoMessage& m) {
    // The whole list of table requests travels as one Binary parameter. Decoding it here and
    // taking the table name from it shows that the structure arrived intact.
    const auto requests = XqvDaDecodeRequests(m.Params.GetBinary(QStringLiteral("aTableRequestInfoArray")));
    TXqvDaDataStream s;
    s.TableName = requests.at(0).TableName;
    s.Fields = {TXqvDaField{QStringLiteral("idtopics")}};
    // Row values stand in the order of Fields: "T1" is the value of idtopics.
    s.Rows = {{QStringLiteral("T1")}};
    TXqvRoMessage r = XqvRoMakeResponse(m);
    r.Params.Add(QStringLiteral("Result"), TXqvRoValue::Binary(XqvDaEncodeDataStreams({s})));
    return r;
  };
  TXqvDaTableRequest q;
  q.TableName = QStringLiteral("topics");
  // The script doesn't evaluate the condition. It only has to survive encoding, and the row comes
  // back whatever it says.
  q.Where = TXqvDaCondition::Equal(QStringLiteral("idproject"), QStringLiteral("P"));
  const auto streams = f.Xqv5().GetData({QStringLiteral("topics")}, {q});
  ASSERT_EQ(streams.size(), 1);
  EXPECT_EQ(streams[0].Rows[0][0].toString(), QStringLiteral("T1"));
}

TEST_F(RemotingProxies, ExceptionsComeBackAsTheirClasses) {
  Fixture f;
  // The operation called is arbitrary, since the class raised depends on the name in the response.
  // Each call installs a new answer first, so the cases don't affect one another.
  auto raise = [&](const char* cls) {
    f.Fail(QString::fromLatin1(cls));
    f.Xqv5().CloseProject();
  };
  // EXPECT_THROW also accepts classes derived from the one named, so these lines prove that the
  // exception can be caught as that class, not that it is exactly that class.
  EXPECT_THROW(raise("EXqvProjectFileDoesntExistException"), EXqvProjectFileDoesntExistException);
  EXPECT_THROW(raise("EXqvProjectFileIsReadOnlyException"), EXqvProjectFileIsReadOnlyException);
  EXPECT_THROW(raise("EXqvProjectFormatIsUnknownException"), EXqvProjectFormatIsUnknownException);
  EXPECT_THROW(raise("EXqvProjectIsLockedException"), EXqvProjectIsLockedException);
  EXPECT_THROW(raise("EXqvProjectIsTooNewException"), EXqvProjectIsTooNewException);
  EXPECT_THROW(raise("EXqvProjectNeedsMigrationException"), EXqvProjectNeedsMigrationException);

  TXqvRoParams props;
  // Extra data of an exception travels as named parameters beside its class and message. The 4 put
  // in here must come out of the typed accessor below.
  props.Add(QStringLiteral("VersionToUseToMigrate"), TXqvRoValue::Int32(4));
  f.Fail(QStringLiteral("EXqvProjectIsTooOldException"), props);
  try {
    f.Xqv5().OpenProject(QStringLiteral("/old.xqv"), false);
    FAIL();
  } catch (const EXqvProjectIsTooOldException& e) {
    EXPECT_EQ(e.VersionToUseToMigrate(), 4);
    EXPECT_EQ(e.Message(), QStringLiteral("server text"));
  }
  // A class the program does not know.
  f.Fail(QStringLiteral("ESomethingElse"));
  // Handlers are tried in order, so the specific class stands before the general one. An unknown
  // name must reach the second handler, where ClassName gives the local class and ServerClassName
  // keeps the name the server sent.
  try {
    f.Xqv5().CloseProject();
    FAIL();
  } catch (const EXqvProjectIsTooOldException&) {
    FAIL() << "wrong class";
  } catch (const EXqvServerException& e) {
    EXPECT_EQ(e.ClassName(), QStringLiteral("EXqvServerException"));
    EXPECT_EQ(e.ServerClassName(), QStringLiteral("ESomethingElse"));
  }
  // A response that is not a message.
  class TBroken : public IXqvRoTransportChannel {
    // Dispatch is private here, which does no harm: the proxy calls it through the interface, and
    // access is checked against the interface.
    QByteArray Dispatch(const QByteArray&) override { return QByteArray("nonsense"); }
  };
  TXqv_RO_Service_Xqv5_Proxy broken(TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), std::make_shared<TBroken>(), f.message));
  // Bytes that can't be decoded give a transport error. A well-formed response lacking its result
  // gives EXqvRoMessageError instead, as in the first test.
  EXPECT_THROW(broken.CloseProject(), EXqvRoTransportError);
}

TEST_F(RemotingProxies, EventsReachOnlyHandlersOfTheirSink) {
  // Handlers are passed as IXqvEventSinkHandler, and the invoker looks for the event's own
  // interface on the same object. Implementing the base alone is not enough, as Neither shows.
  struct Both : IXqvEventSinkHandler, IDataUpdateEvent, IXqvSvrEventResourceLocked {
    QString table, resource, user;
    bool locked = false;
    void OnDataUpdate(const QString& t) override { table = t; }
    void OnResourceLockedOrUnlocked(XqvResourceType, const QString& id, const QString& u, bool l) override {
      resource = id;
      user = u;
      locked = l;
    }
  } both;
  struct Neither : IXqvEventSinkHandler {
  } neither;
  TXqvRoMessage e;
  e.Kind = TXqvRoMessageKind::Event;
  // The wire name has no leading I, unlike the C++ interface IDataUpdateEvent.
  e.InterfaceName = QStringLiteral("DataUpdateEvent");
  e.MessageName = QStringLiteral("OnDataUpdate");
  e.Params.Add(QStringLiteral("TableName"), TXqvRoValue::Text(QStringLiteral("keywords")));
  EXPECT_TRUE(XqvServerDispatchEvent(e, &both));
  EXPECT_EQ(both.table, QStringLiteral("keywords"));
  EXPECT_THROW(XqvServerDispatchEvent(e, &neither), EIntfCastError);
  // A handler of the other sink: the cast message, and nothing is called.
  struct LocksOnly : IXqvEventSinkHandler, IXqvSvrEventResourceLocked {
    // Counts calls so that the test can tell a refused event from one delivered to the wrong sink.
    int calls = 0;
    void OnResourceLockedOrUnlocked(XqvResourceType, const QString&, const QString&, bool) override { ++calls; }
  } locksOnly;
  try {
    XqvServerDispatchEvent(e, &locksOnly);
    // ADD_FAILURE lets the test go on, so the call count below is checked in either case. FAIL
    // would leave the test here.
    ADD_FAILURE() << "no interface-cast error";
  } catch (const EIntfCastError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Critical error in TDataUpdateEvent_Invoker.Invoke_OnDataUpdate: __Target "
                                              "does not support IDataUpdateEvent interface"));
  }
  EXPECT_EQ(locksOnly.calls, 0);

  // Kind keeps its default this time, and the event is still delivered by its interface and
  // message names.
  TXqvRoMessage l;
  l.InterfaceName = QStringLiteral("XqvSvrEventResourceLocked");
  l.MessageName = QStringLiteral("OnResourceLockedOrUnlocked");
  l.Params.Add(QStringLiteral("aResourceType"), TXqvRoValue::Enum(QStringLiteral("XqvResourceType"), QStringLiteral("Topic")));
  l.Params.Add(QStringLiteral("aResourceId"), TXqvRoValue::Text(QStringLiteral("T9")));
  l.Params.Add(QStringLiteral("aFromUserName"), TXqvRoValue::Text(QStringLiteral("bob")));
  l.Params.Add(QStringLiteral("isResourceLocked"), TXqvRoValue::Boolean(true));
  EXPECT_TRUE(XqvServerDispatchEvent(l, &both));
  EXPECT_EQ(both.resource, QStringLiteral("T9"));
  EXPECT_TRUE(both.locked);
  // A known interface with an unknown message returns false and doesn't throw, although the
  // handler supports the interface. The exception is kept for handlers that lack it.
  l.MessageName = QStringLiteral("Unknown");
  EXPECT_FALSE(XqvServerDispatchEvent(l, &both));
}

TEST(RemotingClientTables, ChangeLogTravelsAsADeltaAndTheAnswerComesBack) {
  TXqvDaField id{QStringLiteral("idtopics"), TXqvDaFieldType::String, 32, true, true, {}};
  TXqvDaField kind{QStringLiteral("kind"), TXqvDaFieldType::Int8, 0, false, false, 0};
  const QList<TXqvDataColumnDef> cols = XqvCliColumnsFromFields({id, kind});
  ASSERT_EQ(cols.size(), 2);
  EXPECT_EQ(cols[1].DataType, TXqvDataType::ftShortInt);
  EXPECT_TRUE(cols[0].InPrimaryKey);
  EXPECT_EQ(cols[1].DefaultValue, QVariant(0));

  // After the record id and kind come the old values, then the new ones, both in column order. An
  // insert has no old values and a delete no new ones.
  QList<TXqvDeltaChange> log{{7, TXqvChangeKind::ckInsert, {}, {QStringLiteral("T"), 0}},
                             {9, TXqvChangeKind::ckDelete, {QStringLiteral("U"), 1}, {}}};
  // Encoding and decoding at once makes the checks below cover the wire form, not just the delta
  // built in memory.
  const TXqvDaDelta d = XqvDaDecodeDeltas(XqvDaEncodeDeltas({XqvCliDeltaOf(QStringLiteral("topics"), cols, log)}))[0];
  // The key fields are derived from the columns: only idtopics is marked as part of the primary
  // key, so kind must not appear.
  EXPECT_EQ(d.KeyFields, QStringList{QStringLiteral("idtopics")});
  EXPECT_EQ(d.Changes[0].RecId, 7);
  EXPECT_EQ(d.Changes[1].Kind, TXqvDaChangeKind::Delete);

  // Starting from a copy keeps the order and the record ids 7 and 9 as they are in the log.
  TXqvDaDelta answer = d;
  answer.Changes[0].Status = TXqvDaChangeStatus::Resolved;
  // The server may change values while it resolves a row. Here kind goes from 0 to 5, and the log
  // must take over the 5.
  answer.Changes[0].NewValues = {QStringLiteral("T"), 5};
  answer.Changes[1].Status = TXqvDaChangeStatus::Failed;
  answer.Changes[1].Message = QStringLiteral("The project topic can't be deleted");
  XqvCliApplyDeltaAnswer(answer, log);
  EXPECT_EQ(log[0].Status, TXqvChangeStatus::csResolved);
  EXPECT_EQ(log[0].NewValues[1].toInt(), 5);
  EXPECT_EQ(log[1].Status, TXqvChangeStatus::csFailed);
  EXPECT_EQ(log[1].Message, QStringLiteral("The project topic can't be deleted"));
}

TEST_F(RemotingProxies, ManyTopicsContentsInBatchesOrOneByOneFromAnOlderServer) {
  Fixture f;
  QStringList calls;  // operation and number of ids asked
  // In effect no limit, being far above the 600 ids used below.
  int answerAtMost = 1 << 30;
  bool knowsBatches = true;
  // The locals are captured by reference, so changing answerAtMost or knowsBatches alters the next
  // answer without a new Reply.
  f.channel->Reply = [&](const TXqvRoMessage& m) {
    TXqvRoMessage r = XqvRoMakeResponse(m);
    auto doc = [](const QString& id) { return TXqvRoValue::Binary("doc " + id.toUtf8()); };
    if (m.MessageName == QLatin1String("GetTopicContent")) {
      calls << QStringLiteral("single");
      r.Params.Add(QStringLiteral("Result"), doc(m.Params.GetText(QStringLiteral("aTopicId"))));
    } else {
      const QStringList ids = m.Params.GetStringArray(QStringLiteral("aTopicIds"));
      // Noted before the refusal below, so a refused batch still appears in calls.
      calls << QStringLiteral("batch %1").arg(ids.size());
      // The exact class name matters: it is what makes the proxy fall back to single calls, while
      // other failures go to the caller.
      if (!knowsBatches)
        return XqvRoMakeException(m, QString::fromLatin1(kXqvRoUnknownOperation), QStringLiteral("Unknown operation"));
      std::vector<TXqvRoValue> items;
      for (const QString& id : ids.mid(0, answerAtMost)) items.push_back(doc(id));
      r.Params.Add(QStringLiteral("Result"), TXqvRoValue::Array(QStringLiteral("Binary"), std::move(items)));
    }
    return r;
  };
  QStringList ids;
  QList<QByteArray> expected;
  for (int i = 0; i < 600; ++i) {
    ids << QStringLiteral("T%1").arg(i);
    expected << "doc T" + QByteArray::number(i);
  }
  // One proxy is kept for the calls below because it must remember that the server has no batches.
  TXqv_RO_Service_Xqv5_Proxy proxy = f.Xqv5();
  // Long lists go in calls of at most 256 ids; a shorter answer goes on
  // from where it stopped.
  EXPECT_EQ(proxy.GetTopicsContent(ids), expected);
  // 600 ids make 256 + 256 + 88.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("batch 256"), QStringLiteral("batch 256"), QStringLiteral("batch 88")}));
  calls.clear();
  answerAtMost = 250;
  EXPECT_EQ(proxy.GetTopicsContent(ids.mid(0, 300)), expected.mid(0, 300));
  // The first call asks for 256 of the 300 ids and gets 250, so the second asks for the remaining
  // 50, starting with the six left unanswered.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("batch 256"), QStringLiteral("batch 50")}));
  calls.clear();
  // An empty list is answered locally, without a request.
  EXPECT_EQ(proxy.GetTopicsContent({}), QList<QByteArray>());
  EXPECT_TRUE(calls.isEmpty());

  // A server without the operation answers one by one, and is not asked
  // for batches again; the interface's own default does the same.
  knowsBatches = false;
  EXPECT_EQ(proxy.GetTopicsContent(ids.mid(0, 2)), expected.mid(0, 2));
  // The refused batch costs one request, then each of the two ids is fetched singly.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("batch 2"), QStringLiteral("single"), QStringLiteral("single")}));
  calls.clear();
  EXPECT_EQ(proxy.GetTopicsContent(ids.mid(5, 1)), expected.mid(5, 1));
  EXPECT_EQ(calls, QStringList{QStringLiteral("single")});
  calls.clear();
  // The qualified name bypasses the proxy's override and runs the interface's default, which still
  // reaches the channel through GetTopicContent.
  EXPECT_EQ(proxy.IXqv_RO_Service_Xqv5::GetTopicsContent(ids.mid(0, 1)), expected.mid(0, 1));
  EXPECT_EQ(calls, QStringList{QStringLiteral("single")});

  // The same against a real dispatcher whose service lacks the operation.
  struct TOlder : TXqvRoServiceBase {
    // Only the single operation is registered, so the refusal of the batch comes from the
    // dispatcher itself. This checks that its real answer triggers the fallback, not just the
    // scripted one.
    TOlder() {
      RegisterOperation(QStringLiteral("GetTopicContent"), [](TXqvRoCallContext&, const TXqvRoParams& in, TXqvRoParams& out) {
        out.Add(QStringLiteral("Result"), TXqvRoValue::Binary("doc " + in.GetText(QStringLiteral("aTopicId")).toUtf8()));
      });
    }
  };
  struct TDirect : IXqvRoTransportChannel {
    // Factories and Sessions are declared before Dispatcher, which is built from them. Members are
    // destroyed in reverse order, so both outlive it.
    TXqvRoClassFactories Factories;
    TXqvRoSessionManager Sessions;
    std::unique_ptr<TXqvRoMessageDispatcher> Dispatcher;
    TDirect() {
      Factories.Register({QStringLiteral("Xqv.RO.Service.Xqv5"), TXqvRoServiceLifetime::Singleton, false,
                          [] { return std::make_shared<TOlder>(); }});
      Dispatcher = std::make_unique<TXqvRoMessageDispatcher>(Factories, Sessions);
    }
    QByteArray Dispatch(const QByteArray& r) override { return Dispatcher->ProcessMessage(r, true); }
  };
  TXqv_RO_Service_Xqv5_Proxy older(
      TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), std::make_shared<TDirect>(), f.message));
  EXPECT_EQ(older.GetTopicsContent(ids.mid(0, 3)), expected.mid(0, 3));

  // Any other failure is the caller's, unchanged.
  f.Fail(QStringLiteral("EInOutError"));
  try {
    // A new proxy is used, one that has not yet given up on batches.
    f.Xqv5().GetTopicsContent(ids.mid(0, 1));
    FAIL();
  } catch (const EXqvServerException& e) {
    EXPECT_EQ(e.ServerClassName(), QStringLiteral("EInOutError"));
  }

  // Answers that do not fit the question are refused by name.
  const struct {
    // Answer fills the parameters of an otherwise valid response, and Says is a fragment the error
    // message must contain. The empty array has to be refused: going on from where it stopped
    // would ask for the same id again.
    std::function<void(TXqvRoParams&)> Answer;
    const char* Says;
  } broken[] = {
      {[](TXqvRoParams&) {}, "\"Result\" is missing"},
      {[](TXqvRoParams& p) { p.Add(QStringLiteral("Result"), TXqvRoValue::Text(QStringLiteral("x"))); }, "not an array"},
      {[](TXqvRoParams& p) { p.Add(QStringLiteral("Result"), TXqvRoValue::Array(QStringLiteral("Binary"))); },
       "No topic content"},
      {[](TXqvRoParams& p) {
         // The array is declared Binary but holds a Text value, so each element's own type has to
         // be checked.
         p.Add(QStringLiteral("Result"), TXqvRoValue::Array(QStringLiteral("Binary"), {TXqvRoValue::Text({})}));
       },
       "of type Text, expected Binary"},
      {[](TXqvRoParams& p) {
         p.Add(QStringLiteral("Result"), TXqvRoValue::Array(QStringLiteral("Binary"), {TXqvRoValue::Binary("a"),
                                                                                     TXqvRoValue::Binary("b")}));
       },
       "2 topic contents in the answer, 1 asked for"},
  };
  for (const auto& b : broken) {
    f.channel->Reply = [&](const TXqvRoMessage& m) {
      TXqvRoMessage r = XqvRoMakeResponse(m);
      b.Answer(r.Params);
      return r;
    };
    try {
      // Each case needs a new proxy and asks for one id, which is why two contents are already too
      // many.
      f.Xqv5().GetTopicsContent(ids.mid(0, 1));
      // ADD_FAILURE names the case and lets the loop go on to the others.
      ADD_FAILURE() << b.Says;
    } catch (const EXqvRoMessageError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(b.Says))) << e.Message().toStdString();
    }
  }
}
