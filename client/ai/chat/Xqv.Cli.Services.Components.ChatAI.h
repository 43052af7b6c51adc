#pragma once
// The AI chat service: one conversation with a chat-completions endpoint.
// Every request carries the whole history and the tool registry's
// definitions; when the model asks for tools, the service runs them through
// the registry, appends their results and sends the conversation again,
// until the model answers without tool calls. Its events run on the UI
// thread (the client delivers its outcome there).
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Cli.OpenAi.Client.h"
#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"

class IXqvServiceDebugLogging;

namespace xqv::di {
class Container;
}

// The role words of the conversation.
enum class TXqvOpenAiRole { Assistant, User, Developer, System, Tool, Unknown, Critic, Discriminator };
QString XqvOpenAiRoleWord(TXqvOpenAiRole aRole);
// The role of a word (ASCII letters ignoring case); Unknown for others.
TXqvOpenAiRole XqvOpenAiRoleOfWord(const QString& aWord);
// The finish reason of the chat event; raises "Unknown TFinishReason" for
// the reasons the conversation does not handle.
TXqvOpenAiFinishReason XqvMapFinishReason(TXqvOpenAiClientFinishReason aReason);

class TXqvCliServiceChatAI : public TXqvCliService, public IXqvCliServiceOpenAI {
 public:
  struct THistoryToolCall {
    QString Id;
    QString ToolType;
    QString FunctionName;
    QString FunctionArgs;
    static THistoryToolCall CreateFromToolCall(const TXqvOpenAiToolCall& aToolCall);
  };
  struct THistoryItem {
    TXqvOpenAiRole Role = TXqvOpenAiRole::User;
    QString Content;
    QString ToolCallId;  // tool results only
    QList<THistoryToolCall> ToolCalls;  // assistant messages that asked for tools
    void AddToolCalls(const TXqvOpenAiToolCall& aToolCall);
    void AddToolCalls(const QString& anId, const QString& aType, const QString& aName, const QString& anArgs);
  };

  TXqvCliServiceChatAI();
  ~TXqvCliServiceChatAI() override;

  QString ServiceName() const override { return QStringLiteral("ChatAI"); }

  void AddUserMessage(const QString& aText) override;
  void ClearChatHistory(const QString& anInstructions) override;
  QStringList GetModels() override;
  TNotifyEvent& OnBeginWork() override { return FOnBeginWork; }
  TChatEvent& OnChat() override { return FOnChat; }
  TNotifyEvent& OnEndWork() override { return FOnEndWork; }
  TErrorEvent& OnError() override { return FOnError; }
  void SendMessage(const QString& aText) override;
  void Setup(const TXqvOpenAiSettings& aSettings) override;

  // For checks: the conversation, the client and the model in use.
  const QList<THistoryItem>& ChatHistory() const { return FChatHistory; }
  const TXqvOpenAiClient* Client() const { return FClient.get(); }
  const QString& Model() const { return FModel; }
  // The JSON text of the next request (model, messages, tool choice, tools).
  QByteArray BuildRequest() const;

 protected:
  void EnsureReady(bool aCheckConversation) const;
  void DoSendMessage(const QString& aText, TXqvOpenAiRole aRole);
  void HandleResponse(const TXqvOpenAiResponse& aResponse);

 private:
  QString ExecuteTool(const TXqvOpenAiToolCall& aCall);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  QList<THistoryItem> FChatHistory;
  std::unique_ptr<TXqvOpenAiClient> FClient;
  QString FModel;
  // Counts the conversations started, so that a late answer finds its own.
  quint64 FConversation = 0;
  TNotifyEvent FOnBeginWork;
  TChatEvent FOnChat;
  TNotifyEvent FOnEndWork;
  TErrorEvent FOnError;
  std::shared_ptr<IXqvCliServiceGenAIFunctions> FSvcGenAiFunctions;
};

// Registers TXqvCliServiceChatAI as the transient IXqvCliServiceOpenAI.
void RegisterServiceChatAI(xqv::di::Container& aContainer);
