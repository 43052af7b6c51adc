#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <thread>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "XqvFakeChatServer.h"
#include "XqvTestSupport.h"
#include "Xqv.Cli.Services.AIToolsRegistry.Dws.h"
#include "Xqv.Cli.Services.Components.ChatAI.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.OpenAiSettings.h"
#include "Xqv.Di.h"
#include "Xqv.Services.HTTP.Client.h"

namespace {

const QString kKey = QStringLiteral("sk-secret-0123456789");

// A tool registry that answers every call with its name and arguments; a
// call of "explode" raises as a failing content API would.
class TStandInTools : public TXqvCliService, public IXqvCliServiceGenAIFunctions {
 public:
  QString ServiceName() const override { return QStringLiteral("StandInTools"); }
  QString Execute(const QString& aName, const QString& anArgs) override {
    // Noted before the throw below, so a failing call shows up in Calls as well, for example as
    // "explode {}".
    Calls << aName + QLatin1Char(' ') + anArgs;
    if (aName == QLatin1String("explode")) throw Exception(QStringLiteral("The topic table is gone"));
    return QStringLiteral("{\"result\":\"%1\"}").arg(aName);
  }
  QByteArray GetPayload() override { return Payload; }
  // Left public so that a test can put another tool list in its place before it sends; the tool
  // definition test stores the output of a real registry here.
  QByteArray Payload = R"([{"type":"function","function":{"name":"get_topic_list","strict":true}}])";
  QStringList Calls;
};

// Holds one service, one server and one event record per test, since gtest builds a new fixture
// object for each. The event texts are "begin", "end", "error <message>" and "chat <role>
// <content>", so a single list comparison checks both order and content.
class ChatService : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names the loopback hosts as exempt from a proxy, so that a proxy set in the machine's
    // environment does not come between the client and FServer.
    qputenv("no_proxy", "127.0.0.1,localhost");
    auto& c = xqv::di::GlobalContainer();
    // The container is shared by the whole process, so registrations left by an earlier test are
    // dropped before new ones are made.
    c.Clear();
    FLog = std::make_shared<TXqvFakeDebugLogging>();
    c.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    RegisterServiceSymmetricCrypto(c);
    RegisterServiceHTTPClient(c);
    FTools = std::make_shared<TStandInTools>();
    c.RegisterInstance<IXqvCliServiceGenAIFunctions>(FTools);
    RegisterServiceChatAI(c);
    // Resolved after the log, crypto, HTTP and tools registrations are in place. The cast gives
    // the tests the concrete class, and the handlers below must be attached before the first send
    // or "begin" would be missed.
    FChat = std::dynamic_pointer_cast<TXqvCliServiceChatAI>(c.Resolve<IXqvCliServiceOpenAI>());
    FChat->OnBeginWork().Add([this](IXqvCliServiceOpenAI*) { FEvents << QStringLiteral("begin"); });
    FChat->OnEndWork().Add([this](IXqvCliServiceOpenAI*) { FEvents << QStringLiteral("end"); });
    FChat->OnError().Add([this](IXqvCliServiceOpenAI*, const QString& m) { FEvents << QStringLiteral("error ") + m; });
    FChat->OnChat().Add([this](IXqvCliServiceOpenAI*, const TXqvOpenAiChat& chat) {
      FEvents << QStringLiteral("chat %1 %2").arg(chat.FMessage.FRole, chat.FMessage.FContent);
      FChats.append(chat);
    });
  }
  // The handlers capture the fixture, so the service reference and the container's registrations
  // are released here, while the fixture's members still exist.
  void TearDown() override {
    FChat.reset();
    xqv::di::GlobalContainer().Clear();
  }
  // Points the service at FServer, whose port is picked at run time. With no argument the model
  // stays empty, which leaves the choice to Setup(). Calling it a second time on the same service
  // is allowed, and one test relies on that.
  void SetUpChat(const QString& aModel = QString()) {
    TXqvOpenAiSettings s;
    s.SetBaseURL(FServer.BaseUrl());
    s.SetToken(kKey);
    s.SetModel(aModel);
    s.SetOrganisation(QStringLiteral("org-7"));
    s.SetResponseTimeout(5000);
    FChat->Setup(s);
  }
  // Waits until the service has ended aCount exchanges.
  bool WaitForEnds(int aCount) {
    // Counts the "end" entries present in FEvents, so the number is a total since the list was
    // last cleared, not since the last send. Gives up after 10 seconds and returns false, which is
    // why callers wrap it in ASSERT_TRUE.
    return QTest::qWaitFor([&] { return FEvents.count(QStringLiteral("end")) >= aCount; }, 10000);
  }
  // Reduces a request to the roles of its messages, in order, for example "system", "user". A
  // request without a "messages" array gives an empty list.
  static QStringList Roles(const QJsonObject& aRequest) {
    QStringList roles;
    for (const QJsonValue& m : aRequest.value("messages").toArray()) roles << m.toObject().value("role").toString();
    return roles;
  }

  TXqvFakeChatServer FServer;
  std::shared_ptr<TXqvFakeDebugLogging> FLog;
  std::shared_ptr<TStandInTools> FTools;
  std::shared_ptr<TXqvCliServiceChatAI> FChat;
  QStringList FEvents;
  QList<TXqvOpenAiChat> FChats;
};

// Takes a definition from a file through the real registry into the request. The order is checked
// on the raw body, because QJsonObject sorts its keys and a parsed body would hide a wrong order.
TEST_F(ChatService, AToolDefinitionsParametersReachTheEndpointInTheFilesOrder) {
  xqvtest::TempDir dir;
  {
    QFile f(dir.file(QStringLiteral("find.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"name": "find_topics", "description": "Finds topics",
               "parameters": {"required": ["query"], "properties": {
                 "query": {"type": "string"}, "limit": {"type": "integer"}, "case": {"type": "boolean"},
                 "after": {"type": "string"}}}})");
  }
  TXqvCliServiceAiToolsRegistry_Dws registry;
  registry.ScanDirectory(dir.path());
  FTools->Payload = registry.ToJSONArray();
  SetUpChat();
  FChat->ClearChatHistory(QStringLiteral("Be brief."));
  FServer.Replies << TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("ok")));
  FChat->SendMessage(QStringLiteral("Find the install topics"));
  ASSERT_TRUE(WaitForEnds(1));
  ASSERT_EQ(FServer.Requests.size(), 1);
  const QByteArray body = FServer.Requests[0].Body;
  // The request's own members in order, then the parameters as the file
  // lists them (not sorted).
  EXPECT_LT(body.indexOf("\"model\""), body.indexOf("\"messages\""));
  EXPECT_LT(body.indexOf("\"tool_choice\""), body.indexOf("\"tools\""));
  // Each search starts where the previous name was found, so a parameter that comes too early is
  // not found again: indexOf() gives -1 and the comparison fails. The ":{" after the name keeps
  // the entries of the "required" list from matching.
  qsizetype at = body.indexOf("\"properties\"");
  ASSERT_GT(at, 0) << body.toStdString();
  for (const char* name : {"query", "limit", "case", "after"}) {
    const qsizetype next = body.indexOf(QByteArray(QByteArray("\"") + name + "\":{"), at);
    EXPECT_GT(next, at) << name << " in " << body.toStdString();
    at = next;
  }
}

TEST_F(ChatService, AnAnswerLargerThan16MiBIsRefusedWithAClearError) {
  SetUpChat();
  FChat->ClearChatHistory(QStringLiteral("Be brief."));
  // The content alone is 16 * 1024 * 1024 = 16777216 bytes, exactly the limit named in the error,
  // and the JSON around it takes the body over that limit.
  const QByteArray huge = XqvChatAnswer(QString(16 * 1024 * 1024, QLatin1Char('x')));
  FServer.Replies << TXqvFakeChatServer::Reply(200, huge);
  FChat->SendMessage(QStringLiteral("Say a lot"));
  ASSERT_TRUE(WaitForEnds(1));
  ASSERT_EQ(FEvents.size(), 3);
  EXPECT_EQ(FEvents[1], QStringLiteral("error The answer is larger than 16777216 bytes"));
  EXPECT_TRUE(FChats.isEmpty());
}

// Checks the two preconditions in turn: Setup() first, then a conversation begun with instructions
// that are not blank. The refusals are raised as exceptions to the caller and not through the
// error event.
TEST_F(ChatService, RefusesToWorkBeforeSetupAndWithoutAConversation) {
  try {
    FChat->ClearChatHistory(QStringLiteral("Be brief."));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Chat needs to be setup first. Run Setup()."));
  }
  EXPECT_THROW(FChat->SendMessage(QStringLiteral("hello")), Exception);
  EXPECT_THROW(FChat->GetModels(), Exception);
  SetUpChat();
  // Blank instructions start an empty conversation, which cannot be sent.
  FChat->ClearChatHistory(QStringLiteral(" \t\r\n"));
  EXPECT_TRUE(FChat->ChatHistory().isEmpty());
  try {
    FChat->SendMessage(QStringLiteral("hello"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Conversation needs to be started first. Run ClearChatHistory()."));
  }
  // A refused send leaves nothing behind: the text is not added to the history, no "begin" is
  // raised and no request goes out.
  EXPECT_TRUE(FChat->ChatHistory().isEmpty());
  EXPECT_TRUE(FEvents.isEmpty());
  EXPECT_TRUE(FServer.Requests.isEmpty());
}

TEST_F(ChatService, SetupDefaultsTheModelAndKeepsClientAndHistory) {
  SetUpChat();
  EXPECT_EQ(FChat->Model(), QStringLiteral("gpt-4.1-mini"));
  const TXqvOpenAiClient* client = FChat->Client();
  FChat->ClearChatHistory(QStringLiteral("Be brief."));
  // A message of blanks is dropped, while the next one keeps its outer blanks. That is why the
  // history below has two entries, the system message and one user message.
  FChat->AddUserMessage(QStringLiteral("   "));
  FChat->AddUserMessage(QStringLiteral("  keep my blanks  "));
  SetUpChat(QStringLiteral("gpt-other"));
  EXPECT_EQ(FChat->Client(), client);
  EXPECT_EQ(FChat->Model(), QStringLiteral("gpt-other"));
  ASSERT_EQ(FChat->ChatHistory().size(), 2);
  EXPECT_EQ(FChat->ChatHistory()[0].Role, TXqvOpenAiRole::System);
  EXPECT_EQ(FChat->ChatHistory()[1].Content, QStringLiteral("  keep my blanks  "));
}

TEST_F(ChatService, APlainAnswerIsOneChatEventAndNoFurtherRequest) {
  SetUpChat();
  FChat->ClearChatHistory(QStringLiteral("Be brief."));
  FServer.Replies << TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("Bonjour \u00e0 tous")));
  FChat->SendMessage(QStringLiteral("Translate: hello everyone"));
  ASSERT_TRUE(WaitForEnds(1));
  // Keeps the loop running a little after "end", so that a surplus request or event would have
  // time to arrive before the counts are checked.
  QTest::qWait(100);
  EXPECT_EQ(FEvents, (QStringList{"begin", QStringLiteral("chat assistant Bonjour \u00e0 tous"), "end"}));
  ASSERT_EQ(FServer.Requests.size(), 1);
  const auto& request = FServer.Requests[0];
  EXPECT_EQ(request.RequestLine, QByteArray("POST /v1/chat/completions HTTP/1.1"));
  // The server lower-cases the header lines it records, values included, so the key has to be
  // lower-cased for the comparison too.
  const QByteArray bearer = QByteArray("authorization: bearer ") + kKey.toLower().toUtf8();
  EXPECT_TRUE(request.Headers.contains(bearer));
  EXPECT_TRUE(request.Headers.contains("openai-organization: org-7"));
  const QJsonObject body = request.Json();
  EXPECT_EQ(body.value("model").toString(), QStringLiteral("gpt-4.1-mini"));
  EXPECT_EQ(body.value("tool_choice").toString(), QStringLiteral("auto"));
  EXPECT_EQ(body.value("tools").toArray(), QJsonDocument::fromJson(FTools->GetPayload()).array());
  EXPECT_EQ(Roles(body), (QStringList{"system", "user"}));
  ASSERT_EQ(FChats.size(), 1);
  EXPECT_EQ(FChats[0].FId, QStringLiteral("chatcmpl-1"));
  EXPECT_EQ(FChats[0].FFinishReason, frStop);
  // The answer stays in the conversation; the key is in no log line.
  EXPECT_EQ(FChat->ChatHistory().last().Role, TXqvOpenAiRole::Assistant);
  for (const QString& line : FLog->Lines) EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
}

// Follows a full tool round: the first answer asks for two calls, the service runs them through
// the registry, adds their results to the conversation and sends it again without a new call from
// the test. The second answer is plain text and ends the round.
TEST_F(ChatService, ToolCallsAreAnsweredThroughTheRegistryAndTheChatIsSentAgain) {
  SetUpChat();
  FChat->ClearChatHistory(QStringLiteral("Be brief."));
  // An assistant message that calls tools has null content, which must be accepted here. The
  // second call makes TStandInTools throw, so one round covers both success and failure.
  const QJsonObject callingMessage{
      {"role", "assistant"},
      {"content", QJsonValue::Null},
      {"tool_calls",
       QJsonArray{QJsonObject{{"id", "call_a"},
                              {"type", "function"},
                              {"function", QJsonObject{{"name", "get_topic_list"}, {"arguments", "{\"parent\":null}"}}}},
                  QJsonObject{{"id", "call_b"},
                              {"type", "function"},
                              {"function", QJsonObject{{"name", "explode"}, {"arguments", "{}"}}}}}}};
  FServer.Replies << TXqvFakeChatServer::Reply(
      200, QJsonDocument(QJsonObject{{"id", "r1"},
                                     {"choices", QJsonArray{QJsonObject{{"finish_reason", "tool_calls"},
                                                                        {"message", callingMessage}}}}})
               .toJson());
  FServer.Replies << TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("There are 3 topics.")));
  FChat->SendMessage(QStringLiteral("How many topics?"));
  // Both exchanges raise their own "begin" and "end", so the whole round is over at the second
  // "end", not the first.
  ASSERT_TRUE(WaitForEnds(2));
  QTest::qWait(100);
  EXPECT_EQ(FTools->Calls, (QStringList{"get_topic_list {\"parent\":null}", "explode {}"}));
  EXPECT_EQ(FEvents, (QStringList{"begin", "chat tool `get_topic_list`", "chat tool `explode`", "end", "begin",
                                  "chat assistant There are 3 topics.", "end"}));
  ASSERT_EQ(FServer.Requests.size(), 2);
  const QJsonObject second = FServer.Requests[1].Json();
  // The assistant message with the calls goes back ahead of the two results, and each result
  // carries the id of the call it answers: messages[3] belongs to "call_a" and messages[4] to
  // "call_b".
  EXPECT_EQ(Roles(second), (QStringList{"system", "user", "assistant", "tool", "tool"}));
  const QJsonArray messages = second.value("messages").toArray();
  const QJsonArray sentCalls = messages[2].toObject().value("tool_calls").toArray();
  ASSERT_EQ(sentCalls.size(), 2);
  EXPECT_EQ(sentCalls[0].toObject().value("id").toString(), QStringLiteral("call_a"));
  EXPECT_EQ(sentCalls[0].toObject().value("type").toString(), QStringLiteral("function"));
  EXPECT_EQ(sentCalls[0].toObject().value("function").toObject().value("arguments").toString(),
            QStringLiteral("{\"parent\":null}"));
  EXPECT_EQ(messages[3].toObject().value("tool_call_id").toString(), QStringLiteral("call_a"));
  EXPECT_EQ(messages[3].toObject().value("content").toString(), QStringLiteral("{\"result\":\"get_topic_list\"}"));
  // A failing tool still answers its call id, with the failure as the error.
  EXPECT_EQ(messages[4].toObject().value("tool_call_id").toString(), QStringLiteral("call_b"));
  EXPECT_EQ(QJsonDocument::fromJson(messages[4].toObject().value("content").toString().toUtf8())
                .object()
                .value("error")
                .toString(),
            QStringLiteral("The topic table is gone"));
  EXPECT_EQ(FChats[0].FFinishReason, frToolCalls);
}

// Sends one question per kind of failure within a single conversation, so the test also shows that
// a failed exchange does not stop the next one from working.
TEST_F(ChatService, FailedExchangesRaiseErrorThenEndAndKeepTheQuestion) {
  // Expected is compared as the start of the error text, so the cases for malformed JSON and
  // broken connections need not fix the detail that follows.
  const struct {
    const char* Name;
    QByteArray Reply;
    const char* Expected;
  } cases[] = {
      {"http error", TXqvFakeChatServer::Reply(401, R"({"error":{"message":"Incorrect API key provided"}})", "Unauthorized"),
       "The AI service answered HTTP 401 Unauthorized: Incorrect API key provided"},
      {"http error without body", TXqvFakeChatServer::Reply(502, "", "Bad Gateway"),
       "The AI service answered HTTP 502 Bad Gateway"},
      {"malformed json", TXqvFakeChatServer::Reply(200, "{\"id\":\"x\",\"choices\":[{"),
       "The answer of the AI service cannot be read"},
      {"no choices", TXqvFakeChatServer::Reply(200, R"({"id":"x","choices":"none"})"),
       "The answer of the AI service cannot be read: it holds no \"choices\" list"},
      {"wrong member type", TXqvFakeChatServer::Reply(200, R"({"choices":[{"finish_reason":"stop","message":{"content":7}}]})"),
       "The answer of the AI service cannot be read: \"content\" is not a text"},
      {"not an object", TXqvFakeChatServer::Reply(200, "[1,2]"), "The answer of the AI service cannot be read"},
      {"truncated body", TXqvFakeChatServer::Truncated(XqvChatAnswer(QStringLiteral("cut"))), "HTTP request failed"},
      {"connection closed", QByteArray(), "HTTP request failed"},
      {"finish reason the chat does not take", TXqvFakeChatServer::Reply(200, XqvChatAnswer("x", "function_call")),
       "Unknown TFinishReason \"2\""},
  };
  SetUpChat();
  FChat->ClearChatHistory(QStringLiteral("Be brief."));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clearing the events lets WaitForEnds(1) wait for this case's own "end" instead of finding
    // that of the case before.
    FEvents.clear();
    FServer.Replies = {c.Reply};
    FChat->SendMessage(QStringLiteral("question %1").arg(++n));
    ASSERT_TRUE(WaitForEnds(1));
    QTest::qWait(50);
    ASSERT_EQ(FEvents.size(), 3) << FEvents.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(FEvents[0], QStringLiteral("begin"));
    EXPECT_TRUE(FEvents[1].startsWith(QStringLiteral("error ") + QLatin1String(c.Expected)))
        << FEvents[1].toStdString();
    EXPECT_EQ(FEvents[2], QStringLiteral("end"));
  }
  EXPECT_TRUE(FChats.isEmpty());
  // Every question stays, so the next send repeats them.
  FServer.Replies = {TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("ok")))};
  FEvents.clear();
  // An empty text adds no user message but still sends the conversation. With the nine cases
  // above, the request holds one system message, nine user messages and then one assistant
  // message.
  FChat->SendMessage(QString());
  ASSERT_TRUE(WaitForEnds(1));
  QStringList expectedRoles{"system"};
  for (int i = 0; i < n; ++i) expectedRoles << QStringLiteral("user");
  // The answer whose finish reason was refused is kept, as it came.
  expectedRoles << QStringLiteral("assistant");
  const QJsonObject last = FServer.Requests.last().Json();
  EXPECT_EQ(Roles(last), expectedRoles);
  for (const QString& line : FLog->Lines) EXPECT_FALSE(line.contains(kKey));
}

// GetModels() blocks its caller until the answer is in, while FServer works in the test's thread.
// Calling it directly from the test would leave the server without a running event loop, so the
// call goes to a second thread while qWaitFor() keeps the loop turning.
TEST_F(ChatService, ModelsAreListedAndFailuresRaise) {
  SetUpChat();
  FServer.Replies << TXqvFakeChatServer::Reply(200, R"({"object":"list","data":[{"id":"gpt-a"},{"id":"gpt-b"}]})");
  QStringList models;
  // The exchange is synchronous, so the server needs a loop of its own.
  std::thread first([&] { models = FChat->GetModels(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !models.isEmpty(); }, 10000));
  first.join();
  EXPECT_EQ(models, (QStringList{"gpt-a", "gpt-b"}));
  EXPECT_EQ(FServer.Requests[0].RequestLine, QByteArray("GET /v1/models HTTP/1.1"));
  FServer.Replies << TXqvFakeChatServer::Reply(403, R"({"error":{"message":"no"}})", "Forbidden");
  // Stays 0 while the call is running, becomes 1 if it returns and 2 if it raises. It is atomic
  // because the second thread writes it while the test polls it. The exception has to be caught
  // inside the thread, since one that leaves a std::thread function ends the process.
  std::atomic<int> state{0};
  std::thread second([&] {
    try {
      FChat->GetModels();
      state = 1;
    } catch (const Exception&) {
      state = 2;
    }
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return state != 0; }, 10000));
  second.join();
  EXPECT_EQ(state, 2);
}

TEST_F(ChatService, AnAnswerToAClearedConversationIsDropped) {
  SetUpChat();
  FChat->ClearChatHistory(QStringLiteral("Be brief."));
  FServer.Replies << TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("old answer")));
  FChat->SendMessage(QStringLiteral("old question"));
  // Clears the conversation before the loop has run, so the answer to the old question arrives
  // when a new conversation is already in place. The exchange still raises "end", but neither a
  // chat event nor an assistant message comes from it.
  FChat->ClearChatHistory(QStringLiteral("Be brief."));
  ASSERT_TRUE(WaitForEnds(1));
  EXPECT_EQ(FEvents, (QStringList{"begin", "end"}));
  ASSERT_EQ(FChat->ChatHistory().size(), 1);
  EXPECT_EQ(FChat->ChatHistory()[0].Role, TXqvOpenAiRole::System);
}

TEST_F(ChatService, AnAnswerArrivingAfterTheServiceIsGoneIsDropped) {
  SetUpChat();
  FChat->ClearChatHistory(QStringLiteral("Be brief."));
  FServer.Replies << TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("late")));
  FChat->SendMessage(QStringLiteral("hello"));
  FChat.reset();
  // No "end" is expected once the service is gone, so the wait looks for the request on the
  // server's side instead. The pause after it leaves time for the late answer to arrive and, if it
  // were handled, to add an event.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !FServer.Requests.isEmpty(); }, 10000));
  QTest::qWait(200);
  EXPECT_EQ(FEvents, QStringList{"begin"});
}

}  // namespace
