/*
 * Keeps a conversation with an AI model and runs the tools that the model asks for. The history is
 * the shared state: each send turns all of it into one JSON request, and each answer is appended
 * to it. When an answer asks for tools, their results are appended too and the history is sent
 * again without new user text, until an answer brings no tool results. Setup must come first, and
 * the history needs an entry before a message can be sent. Progress, answers and errors reach
 * listeners through events.
 */
#include "Xqv.Cli.Services.Components.ChatAI.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

#include "Xqv.Cli.Services.OpenAiSettings.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

namespace {

// The position of a word is the numeric value of its role, and both conversions below rely on
// that. The order must match TXqvOpenAiRole, and the 8 in XqvOpenAiRoleOfWord must match the
// length.
const char* const kRoleWords[] = {"assistant", "user",    "developer", "system",
                                  "tool",      "unknown", "critic",    "discriminator"};

// Blank at both ends: every character up to code 32.
QString TrimControls(const QString& aText) {
  // The second loop stops at b, so a text of blanks only gives an empty result. Callers use it
  // just to test for blank text and store the original untrimmed.
  qsizetype b = 0, e = aText.size();
  while (b < e && aText.at(b).unicode() <= 32) ++b;
  while (e > b && aText.at(e - 1).unicode() <= 32) --e;
  return aText.mid(b, e - b);
}

const QString kDefaultModel = QStringLiteral("gpt-4.1-mini");

}  // namespace

QString XqvOpenAiRoleWord(TXqvOpenAiRole aRole) {
  return QString::fromLatin1(kRoleWords[static_cast<int>(aRole)]);
}

// Ignores case, so "Assistant" is found as well. A word that is not in the table, or an empty one,
// becomes Unknown.
TXqvOpenAiRole XqvOpenAiRoleOfWord(const QString& aWord) {
  for (int i = 0; i < 8; ++i)
    if (aWord.compare(QLatin1String(kRoleWords[i]), Qt::CaseInsensitive) == 0) return static_cast<TXqvOpenAiRole>(i);
  return TXqvOpenAiRole::Unknown;
}

// FunctionCall and Null have no counterpart and end in the exception, which shows the enumerator's
// number: Null gives "5". HandleResponse catches it and reports it as an error event.
TXqvOpenAiFinishReason XqvMapFinishReason(TXqvOpenAiClientFinishReason aReason) {
  switch (aReason) {
    case TXqvOpenAiClientFinishReason::Stop: return frStop;
    case TXqvOpenAiClientFinishReason::Length: return frLength;
    case TXqvOpenAiClientFinishReason::ContentFilter: return frContentFilter;
    case TXqvOpenAiClientFinishReason::ToolCalls: return frToolCalls;
    default: break;
  }
  throw Exception(QStringLiteral("Unknown TFinishReason \"%1\"").arg(static_cast<int>(aReason)));
}


TXqvCliServiceChatAI::THistoryToolCall TXqvCliServiceChatAI::THistoryToolCall::CreateFromToolCall(
    const TXqvOpenAiToolCall& aToolCall) {
  return {aToolCall.Id, aToolCall.ToolType, aToolCall.FunctionName, aToolCall.FunctionArgs};
}

void TXqvCliServiceChatAI::THistoryItem::AddToolCalls(const TXqvOpenAiToolCall& aToolCall) {
  ToolCalls.append(THistoryToolCall::CreateFromToolCall(aToolCall));
}

void TXqvCliServiceChatAI::THistoryItem::AddToolCalls(const QString& anId, const QString& aType, const QString& aName,
                                                      const QString& anArgs) {
  ToolCalls.append({anId, aType, aName, anArgs});
}

TXqvCliServiceChatAI::TXqvCliServiceChatAI() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Both services are optional. The pointers can be null and are tested before each use.
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcGenAiFunctions = c.TryResolve<IXqvCliServiceGenAIFunctions>();
}

TXqvCliServiceChatAI::~TXqvCliServiceChatAI() = default;

// The conversation check wants at least one history entry. ClearChatHistory adds one only for
// instructions that are not blank, and AddUserMessage only for text that is not blank.
void TXqvCliServiceChatAI::EnsureReady(bool aCheckConversation) const {
  if (!FClient) throw EInvalidOperation(QStringLiteral("Chat needs to be setup first. Run Setup()."));
  if (aCheckConversation && FChatHistory.isEmpty())
    throw EInvalidOperation(QStringLiteral("Conversation needs to be started first. Run ClearChatHistory()."));
}

void TXqvCliServiceChatAI::Setup(const TXqvOpenAiSettings& aSettings) {
  const QString key = aSettings.GetToken();
  // An existing client is updated, not replaced. Replacing it would silence the callbacks of a
  // running request, and its end-of-work event would never come.
  if (!FClient)
    FClient = std::make_unique<TXqvOpenAiClient>(key);
  else
    FClient->SetApiKey(key);
  FModel = aSettings.Model().isEmpty() ? kDefaultModel : aSettings.Model();
  FClient->SetBaseUrl(aSettings.BaseURL());
  FClient->SetOrganisation(aSettings.Organisation());
  FClient->SetConnectionTimeOut(aSettings.ConnectionTimeOut());
  FClient->SetResponseTimeOut(aSettings.ResponseTimeout());
  FClient->SetSendTimeOut(aSettings.SendTimeOut());
  // The else branch is needed because the client is reused: without it, a proxy switched off in
  // the settings would stay in effect.
  if (aSettings.ProxyEnabled())
    FClient->SetProxy(aSettings.ProxyIp(), aSettings.ProxyPort(), aSettings.ProxyUserName(),
                      aSettings.GetProxyPassword());
  else
    FClient->SetProxy(QString(), 0, QString(), QString());
}

QStringList TXqvCliServiceChatAI::GetModels() {
  EnsureReady(false);
  return FClient->ListModels();
}

// Only adds to the history; the text goes out with the next send. Blank text is ignored.
void TXqvCliServiceChatAI::AddUserMessage(const QString& aText) {
  if (TrimControls(aText).isEmpty()) return;
  FChatHistory.append({TXqvOpenAiRole::User, aText, {}, {}});
}

void TXqvCliServiceChatAI::ClearChatHistory(const QString& anInstructions) {
  EnsureReady(false);
  // The new number marks requests still under way as belonging to the old conversation. Clearing
  // the history alone would let their answers land in the new one.
  ++FConversation;
  FChatHistory.clear();
  if (!TrimControls(anInstructions).isEmpty()) FChatHistory.append({TXqvOpenAiRole::System, anInstructions, {}, {}});
}

void TXqvCliServiceChatAI::SendMessage(const QString& aText) { DoSendMessage(aText, TXqvOpenAiRole::User); }

// Turns the whole history into the request on each call, so the model sees every earlier message
// again.
QByteArray TXqvCliServiceChatAI::BuildRequest() const {
  // Written with every object's members in order, so that the tool
  // definitions reach the model as the registry wrote them.
  using TJson = nlohmann::ordered_json;
  const auto utf8 = [](const QString& aText) { return aText.toStdString(); };
  TJson messages = TJson::array();
  for (const THistoryItem& item : FChatHistory) {
    TJson m = TJson::object();
    m["role"] = utf8(XqvOpenAiRoleWord(item.Role));
    // An assistant message that only asked for tools has no text.
    if (item.Content.isEmpty() && !item.ToolCalls.isEmpty())
      m["content"] = nullptr;
    else
      m["content"] = utf8(item.Content);
    // Links a tool result to the call it answers. Only the entries that HandleResponse adds for
    // tools carry this id.
    if (!item.ToolCallId.isEmpty()) m["tool_call_id"] = utf8(item.ToolCallId);
    if (!item.ToolCalls.isEmpty()) {
      TJson calls = TJson::array();
      for (const THistoryToolCall& call : item.ToolCalls) {
        TJson function = TJson::object();
        function["name"] = utf8(call.FunctionName);
        // The arguments go back as a JSON text inside a string, as they were received, not as a
        // nested object.
        function["arguments"] = utf8(call.FunctionArgs);
        TJson c = TJson::object();
        c["id"] = utf8(call.Id);
        c["type"] = "function";
        c["function"] = std::move(function);
        calls.push_back(std::move(c));
      }
      m["tool_calls"] = std::move(calls);
    }
    messages.push_back(std::move(m));
  }
  TJson request = TJson::object();
  request["model"] = utf8(FModel);
  request["messages"] = std::move(messages);
  // Without a tool registry the model is offered no tools (a tool choice
  // without tools is refused by the endpoint); a payload that is no array
  // offers none either.
  if (FSvcGenAiFunctions) {
    const QByteArray payload = FSvcGenAiFunctions->GetPayload();
    // The last argument turns exceptions off, so a malformed payload gives a discarded value and
    // the request goes out without tools.
    TJson tools = TJson::parse(payload.constBegin(), payload.constEnd(), nullptr, false);
    if (!tools.is_discarded() && tools.is_array() && !tools.empty()) {
      request["tool_choice"] = "auto";
      request["tools"] = std::move(tools);
    }
  }
  // Writes compact JSON. The replace handler substitutes invalid UTF-8, where the default handler
  // would throw and lose the request.
  return QByteArray::fromStdString(request.dump(-1, ' ', false, TJson::error_handler_t::replace));
}

void TXqvCliServiceChatAI::DoSendMessage(const QString& aText, TXqvOpenAiRole aRole) {
  EnsureReady(true);
  // Empty text adds no entry and sends the history as it stands. HandleResponse relies on this to
  // return tool results.
  if (!aText.isEmpty()) FChatHistory.append({aRole, aText, {}, {}});
  const QByteArray request = BuildRequest();
  // Only the message count and the base address are logged, not the texts.
  if (FSvcDebugLogging)
    FSvcDebugLogging->LogDebug(
        QStringLiteral("AI chat request: %1 messages to %2").arg(FChatHistory.size()).arg(FClient->BaseUrl()));
  // Remembers which conversation the request belongs to. If it was 3 at sending and
  // ClearChatHistory has made it 4 by the time of the answer, the answer is dropped and only the
  // end event is raised.
  const quint64 conversation = FConversation;
  // Capturing this is possible because the service owns the client: once the client is gone, the
  // queued success and error callbacks are no longer delivered.
  FClient->CreateChatAsync(
      request, [this] { FOnBeginWork.Invoke(this); },
      [this, conversation](const TXqvOpenAiResponse& aResponse) {
        // The answer to a conversation cleared meanwhile belongs to none.
        if (conversation == FConversation)
          HandleResponse(aResponse);
        else
          FOnEndWork.Invoke(this);
      },
      [this](const QString& aMessage) {
        FOnError.Invoke(this, aMessage);
        FOnEndWork.Invoke(this);
      });
}

QString TXqvCliServiceChatAI::ExecuteTool(const TXqvOpenAiToolCall& aCall) {
  // The model must get a tool message for every call id it sent, so a
  // failing or missing tool answers with an error object of its own.
  auto errorObject = [](const QString& aMessage) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("error"), aMessage}}).toJson(QJsonDocument::Compact));
  };
  if (!FSvcGenAiFunctions) return errorObject(QStringLiteral("Function \"%1\" doesn't exist").arg(aCall.FunctionName));
  try {
    // The result text goes into the history unchanged. An exception becomes an object such as
    // {"error":"..."}, so the model can react to it and the conversation goes on.
    return FSvcGenAiFunctions->Execute(aCall.FunctionName, aCall.FunctionArgs);
  } catch (...) {
    return errorObject(XqvExceptionMessage(std::current_exception()));
  }
}

// Runs on the UI thread, and so do the tools it executes; a slow tool holds up the window.
void TXqvCliServiceChatAI::HandleResponse(const TXqvOpenAiResponse& aResponse) {
  bool answeredTools = false;
  try {
    for (const TXqvOpenAiResponseChoice& choice : aResponse.Choices) {
      THistoryItem item{XqvOpenAiRoleOfWord(choice.Message.Role), choice.Message.Content, {}, {}};
      for (const TXqvOpenAiToolCall& call : choice.Message.ToolCalls) item.AddToolCalls(call);
      // The assistant's entry with its calls must stand before the tool results, because each
      // result refers to a call id that an earlier message introduced.
      FChatHistory.append(item);
      const TXqvOpenAiFinishReason reason = XqvMapFinishReason(choice.FinishReason);
      if (reason == frToolCalls) {
        for (const TXqvOpenAiToolCall& call : choice.Message.ToolCalls) {
          const QString result = ExecuteTool(call);
          FChatHistory.append({TXqvOpenAiRole::Tool, result, call.Id, {}});
          answeredTools = true;
          TXqvOpenAiChat chat;
          chat.FId = aResponse.Id;
          chat.FMessage.FRole = QStringLiteral("tool");
          // Listeners are shown only the function's name in backquotes; the result itself goes to
          // the history.
          chat.FMessage.FContent = QStringLiteral("`%1`").arg(call.FunctionName);
          chat.FFinishReason = reason;
          FOnChat.Invoke(this, chat);
        }
      } else {
        TXqvOpenAiChat chat;
        chat.FId = aResponse.Id;
        if (choice.HasMessage) chat.FMessage = {choice.Message.Role, choice.Message.Content};
        if (choice.HasDelta) chat.FDelta = choice.Delta;
        chat.FFinishReason = reason;
        FOnChat.Invoke(this, chat);
      }
    }
  } catch (...) {
    // The window waits for the end event to take input again.
    FOnError.Invoke(this, XqvExceptionMessage(std::current_exception()));
    FOnEndWork.Invoke(this);
    return;
  }
  // The end event comes before the follow-up request, which raises its own begin event. Each round
  // trip thus has its own pair.
  FOnEndWork.Invoke(this);
  // The follow-up waits until all choices are handled, so that one request carries all tool
  // results. The role passed has no effect, as the text is empty.
  if (answeredTools) {
    try {
      DoSendMessage(QString(), TXqvOpenAiRole::User);
    } catch (...) {
      FOnError.Invoke(this, XqvExceptionMessage(std::current_exception()));
    }
  }
}

void RegisterServiceChatAI(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceOpenAI, TXqvCliServiceChatAI>();
}
