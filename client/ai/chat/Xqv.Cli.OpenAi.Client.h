#pragma once
// A client of an OpenAI-style chat-completions endpoint. It keeps the
// connection settings, lists the endpoint's models (synchronously) and runs
// a chat request on a worker thread, delivering its outcome on the UI
// thread. The API key goes only into the request's Authorization header:
// it is never logged and never part of an error message.
//
// Answers are outside input: an answer that is not the expected JSON ends
// the request with a readable error, never a crash.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Cli.Types.Ai.h"

// The endpoint's finish reasons as its answers spell them.
enum class TXqvOpenAiClientFinishReason { Stop, Length, FunctionCall, ContentFilter, ToolCalls, Null };

struct TXqvOpenAiToolCall {
  QString Id;
  QString ToolType;  // "function"
  QString FunctionName;
  QString FunctionArgs;  // the JSON text of the arguments as the model sent it
};

struct TXqvOpenAiResponseMessage {
  QString Role;
  QString Content;
  QList<TXqvOpenAiToolCall> ToolCalls;
};

struct TXqvOpenAiResponseChoice {
  TXqvOpenAiClientFinishReason FinishReason = TXqvOpenAiClientFinishReason::Null;
  bool HasMessage = false;
  TXqvOpenAiResponseMessage Message;
  bool HasDelta = false;
  TXqvOpenAiChatMessage Delta;
};

struct TXqvOpenAiResponse {
  QString Id;
  QList<TXqvOpenAiResponseChoice> Choices;
};

// Reads a chat-completions answer; false with aError when the bytes are not
// one (no JSON object, no "choices" array, a member of the wrong type, an
// unknown finish reason).
bool XqvReadOpenAiResponse(const QByteArray& aBytes, TXqvOpenAiResponse& aResponse, QString& aError);

// The error text of an HTTP status answer: the endpoint's own message
// ("error"/"message") when the body carries one, else the status line.
QString XqvOpenAiHttpErrorText(int aStatusCode, const QString& aStatusText, const QByteArray& aBody);

class TXqvOpenAiClient {
 public:
  using TStartCallback = std::function<void()>;
  using TSuccessCallback = std::function<void(const TXqvOpenAiResponse&)>;
  using TErrorCallback = std::function<void(const QString&)>;

  explicit TXqvOpenAiClient(const QString& anApiKey);
  ~TXqvOpenAiClient();
  TXqvOpenAiClient(const TXqvOpenAiClient&) = delete;
  TXqvOpenAiClient& operator=(const TXqvOpenAiClient&) = delete;

  void SetApiKey(const QString& aValue) { FSettings.ApiKey = aValue; }
  // The endpoint's root, e.g. "https://api.openai.com/v1".
  void SetBaseUrl(const QString& aValue) { FSettings.BaseUrl = aValue; }
  const QString& BaseUrl() const { return FSettings.BaseUrl; }
  void SetOrganisation(const QString& aValue) { FSettings.Organisation = aValue; }
  void SetConnectionTimeOut(int aMs) { FSettings.ConnectionTimeOut = aMs; }
  void SetResponseTimeOut(int aMs) { FSettings.ResponseTimeOut = aMs; }
  void SetSendTimeOut(int aMs) { FSettings.SendTimeOut = aMs; }
  // An empty host means no proxy of our own.
  void SetProxy(const QString& aHost, int aPort, const QString& aUserName, const QString& aPassword);

  // The model ids that the endpoint lists; raises on any failure.
  QStringList ListModels();

  // Runs aStart at once, then posts the JSON text aRequest to
  // "<base>/chat/completions" on a worker thread; exactly one of aSuccess
  // and anError follows on the UI thread (neither once the client is gone).
  // An answer larger than MaxAnswerBytes is an error.
  void CreateChatAsync(const QByteArray& aRequest, TStartCallback aStart, TSuccessCallback aSuccess,
                       TErrorCallback anError);
  // Far above any real answer: 16 MiB.
  static constexpr qint64 MaxAnswerBytes = 16 * 1024 * 1024;

 private:
  struct TSettings {
    QString ApiKey;
    QString BaseUrl;
    QString Organisation;
    int ConnectionTimeOut = 60000;
    int ResponseTimeOut = 60000;
    int SendTimeOut = 60000;
    QString ProxyHost;
    int ProxyPort = 0;
    QString ProxyUserName;
    QString ProxyPassword;
  };
  QString Url(const QString& aPath) const;
  TSettings FSettings;
  // Expires with the client, so that answers arriving later are dropped.
  std::shared_ptr<int> FAlive;
};
