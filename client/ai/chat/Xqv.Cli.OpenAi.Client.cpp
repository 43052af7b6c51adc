/*
 * Talks to a chat-completions endpoint and turns its answers into typed structures or a readable
 * error text. A chat request takes its settings and builds its HTTP client on the calling thread,
 * posts on a pool thread, and there checks the status and parses the body. The outcome is then
 * queued to the UI thread, where it is delivered only if the client object still exists. Listing
 * models uses the same HTTP set-up and error text but blocks the caller and throws. The parsing
 * helpers return false with a reason and do not throw for malformed JSON.
 */
#include "Xqv.Cli.OpenAi.Client.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaObject>
#include <QThreadPool>

#include "Xqv.Di.h"
#include "Xqv.Services.HTTP.Client.h"
#include "Xqv.SysUtils.h"

namespace {

// A member that must be a string when present; null reads as empty.
bool ReadString(const QJsonObject& anObject, const char* aName, QString& aValue, QString& aError) {
  // QJsonObject::value gives an undefined value for a missing name, so a missing member and an
  // explicit null take the same path.
  const QJsonValue v = anObject.value(QLatin1String(aName));
  if (v.isUndefined() || v.isNull()) {
    aValue.clear();
    return true;
  }
  if (!v.isString()) {
    aError = QStringLiteral("\"%1\" is not a text").arg(QLatin1String(aName));
    return false;
  }
  aValue = v.toString();
  return true;
}

// Maps the endpoint's word to the enumeration. A missing or null reason is valid and becomes Null,
// while an unlisted word is an error, so a new reason needs a row in kWords.
bool ReadFinishReason(const QJsonValue& aValue, TXqvOpenAiClientFinishReason& aReason, QString& aError) {
  using R = TXqvOpenAiClientFinishReason;
  if (aValue.isUndefined() || aValue.isNull()) {
    aReason = R::Null;
    return true;
  }
  static const struct {
    const char* Word;
    R Reason;
  } kWords[] = {{"stop", R::Stop},
                {"length", R::Length},
                {"function_call", R::FunctionCall},
                {"content_filter", R::ContentFilter},
                {"tool_calls", R::ToolCalls}};
  // A value that is not a string converts to an empty word here, matches no row and is reported as
  // "?".
  const QString word = aValue.toString();
  for (const auto& w : kWords)
    if (word == QLatin1String(w.Word)) {
      aReason = w.Reason;
      return true;
    }
  aError = QStringLiteral("Unknown finish reason \"%1\"").arg(aValue.isString() ? word : QStringLiteral("?"));
  return false;
}

// Fills the role, the text and the tool calls. Null content is accepted, which matters because a
// message that only asks for tools may carry no text. On failure aMessage can be partly filled;
// XqvReadOpenAiResponse then discards the whole response.
bool ReadMessage(const QJsonObject& anObject, TXqvOpenAiResponseMessage& aMessage, QString& aError) {
  if (!ReadString(anObject, "role", aMessage.Role, aError) || !ReadString(anObject, "content", aMessage.Content, aError))
    return false;
  const QJsonValue calls = anObject.value(QLatin1String("tool_calls"));
  if (calls.isUndefined() || calls.isNull()) return true;
  if (!calls.isArray()) {
    aError = QStringLiteral("\"tool_calls\" is not a list");
    return false;
  }
  for (const QJsonValue& c : calls.toArray()) {
    if (!c.isObject()) {
      aError = QStringLiteral("A tool call is not an object");
      return false;
    }
    const QJsonObject o = c.toObject();
    TXqvOpenAiToolCall call;
    if (!ReadString(o, "id", call.Id, aError) || !ReadString(o, "type", call.ToolType, aError)) return false;
    const QJsonValue fn = o.value(QLatin1String("function"));
    if (!fn.isObject()) {
      aError = QStringLiteral("A tool call names no function");
      return false;
    }
    const QJsonObject f = fn.toObject();
    if (!ReadString(f, "name", call.FunctionName, aError)) return false;
    // Arguments are a JSON text; a model that sends an object is taken too.
    const QJsonValue args = f.value(QLatin1String("arguments"));
    // FunctionArgs is kept as text in either case, so an object such as {"a": 1} is stored as
    // {"a":1}.
    if (args.isObject())
      call.FunctionArgs = QString::fromUtf8(QJsonDocument(args.toObject()).toJson(QJsonDocument::Compact));
    else if (!ReadString(f, "arguments", call.FunctionArgs, aError))
      return false;
    // A missing type is filled in, so later code finds a type on each call.
    if (call.ToolType.isEmpty()) call.ToolType = QStringLiteral("function");
    aMessage.ToolCalls.append(call);
  }
  return true;
}

// Runs aCall on the UI thread unless the client expired meanwhile.
void PostToUi(const std::weak_ptr<int>& anAlive, std::function<void()> aCall) {
  // Without an application object there is no event loop to deliver to, and the call is dropped.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app,
      [anAlive, aCall = std::move(aCall)]() {
        // The check runs on the UI thread just before the call, not when the call is queued. A
        // client destroyed on that thread therefore cannot vanish between the check and the
        // callback.
        if (anAlive.lock()) aCall();
      },
      Qt::QueuedConnection);
}

}  // namespace

bool XqvReadOpenAiResponse(const QByteArray& aBytes, TXqvOpenAiResponse& aResponse, QString& aError) {
  // Starts from an empty response, so nothing from an earlier use of the caller's object survives.
  aResponse = TXqvOpenAiResponse();
  QString detail;
  // Each failure leaves through here, which empties the response again: the caller gets a complete
  // answer or none, never the choices read before the bad one.
  auto fail = [&](const QString& aWhy) {
    aError = QStringLiteral("The answer of the AI service cannot be read: %1").arg(aWhy);
    aResponse = TXqvOpenAiResponse();
    return false;
  };
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(aBytes, &parse);
  if (parse.error != QJsonParseError::NoError) return fail(parse.errorString());
  if (!doc.isObject()) return fail(QStringLiteral("it is not a JSON object"));
  const QJsonObject root = doc.object();
  if (!ReadString(root, "id", aResponse.Id, detail)) return fail(detail);
  // The list must be present but may be empty; the result is then a success without choices.
  const QJsonValue choices = root.value(QLatin1String("choices"));
  if (!choices.isArray()) return fail(QStringLiteral("it holds no \"choices\" list"));
  for (const QJsonValue& c : choices.toArray()) {
    if (!c.isObject()) return fail(QStringLiteral("a choice is not an object"));
    const QJsonObject o = c.toObject();
    TXqvOpenAiResponseChoice choice;
    if (!ReadFinishReason(o.value(QLatin1String("finish_reason")), choice.FinishReason, detail)) return fail(detail);
    // A choice may come without a message, which leaves HasMessage false. Any other non-object
    // value is an error.
    const QJsonValue message = o.value(QLatin1String("message"));
    if (message.isObject()) {
      choice.HasMessage = true;
      if (!ReadMessage(message.toObject(), choice.Message, detail)) return fail(detail);
    } else if (!message.isUndefined() && !message.isNull()) {
      return fail(QStringLiteral("a message is not an object"));
    }
    const QJsonValue delta = o.value(QLatin1String("delta"));
    if (delta.isObject()) {
      choice.HasDelta = true;
      if (!ReadString(delta.toObject(), "role", choice.Delta.FRole, detail) ||
          !ReadString(delta.toObject(), "content", choice.Delta.FContent, detail))
        return fail(detail);
    }
    aResponse.Choices.append(choice);
  }
  return true;
}

// Accepts "error" as an object with a "message" or as a plain string. A body that is not JSON adds
// nothing, so the status stands alone. Status 401 with "Unauthorized" and the message "Bad key"
// gives "The AI service answered HTTP 401 Unauthorized: Bad key".
QString XqvOpenAiHttpErrorText(int aStatusCode, const QString& aStatusText, const QByteArray& aBody) {
  QString message;
  const QJsonDocument doc = QJsonDocument::fromJson(aBody);
  if (doc.isObject()) {
    const QJsonValue error = doc.object().value(QLatin1String("error"));
    if (error.isObject()) message = error.toObject().value(QLatin1String("message")).toString();
    else if (error.isString()) message = error.toString();
  }
  const QString status = aStatusText.trimmed().isEmpty() ? QString::number(aStatusCode)
                                                         : QStringLiteral("%1 %2").arg(aStatusCode).arg(aStatusText.trimmed());
  // Status and message are filled in by one arg call, so a "%1" inside the endpoint's message is
  // left as it is.
  return message.trimmed().isEmpty() ? QStringLiteral("The AI service answered HTTP %1").arg(status)
                                     : QStringLiteral("The AI service answered HTTP %1: %2").arg(status, message.trimmed());
}

// The number behind FAlive is never read; only its ownership counts. The client holds the strong
// reference and queued callbacks hold weak ones.
TXqvOpenAiClient::TXqvOpenAiClient(const QString& anApiKey) : FAlive(std::make_shared<int>(0)) {
  FSettings.ApiKey = anApiKey;
}

// Destroying the client releases FAlive, which silences callbacks still to come. A request already
// running on the pool goes on, since it owns its HTTP client.
TXqvOpenAiClient::~TXqvOpenAiClient() = default;

void TXqvOpenAiClient::SetProxy(const QString& aHost, int aPort, const QString& aUserName, const QString& aPassword) {
  FSettings.ProxyHost = aHost;
  FSettings.ProxyPort = aPort;
  FSettings.ProxyUserName = aUserName;
  FSettings.ProxyPassword = aPassword;
}

// Removes trailing slashes before joining, so a base ending in "/v1//" gives "/v1/models" and not
// "/v1///models".
QString TXqvOpenAiClient::Url(const QString& aPath) const {
  QString base = FSettings.BaseUrl.trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QLatin1Char('/') + aPath;
}

namespace {


// Builds a configured HTTP client for one request. The Authorization and organisation headers are
// left out when their values are empty, which allows endpoints that need no key.
std::shared_ptr<IXqvServiceHTTPClient> MakeHttp(const QString& aKey, const QString& anOrganisation, int aConnect,
                                                int aSend, int aResponse, const QString& aProxyHost, int aProxyPort,
                                                const QString& aProxyUser, const QString& aProxyPassword) {
  auto http = xqv::di::Resolve<IXqvServiceHTTPClient>();
  // A redirect would carry the key to wherever the answer points.
  http->SetHandleRedirects(false);
  http->SetTimeOuts(aConnect, aSend, aResponse);
  http->SetProxy(aProxyHost, aProxyPort, aProxyUser, aProxyPassword);
  http->SetContentType(QStringLiteral("application/json"));
  http->SetHeaderValue(QStringLiteral("Accept"), QStringLiteral("application/json"));
  if (!aKey.isEmpty()) http->SetHeaderValue(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + aKey);
  if (!anOrganisation.trimmed().isEmpty())
    http->SetHeaderValue(QStringLiteral("OpenAI-Organization"), anOrganisation.trimmed());
  return http;
}

}  // namespace

QStringList TXqvOpenAiClient::ListModels() {
  const TSettings& s = FSettings;
  auto http = MakeHttp(s.ApiKey, s.Organisation, s.ConnectionTimeOut, s.SendTimeOut, s.ResponseTimeOut, s.ProxyHost,
                       s.ProxyPort, s.ProxyUserName, s.ProxyPassword);
  int code = 0;
  QString text;
  const QByteArray body = http->GetBytes(Url(QStringLiteral("models")), MaxAnswerBytes, 0, code, text);
  // Redirects are not followed, so a 3xx status also ends here as an error.
  if (code < 200 || code >= 300) throw Exception(XqvOpenAiHttpErrorText(code, text, body));
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  // Anything but an object yields a null value, so the array check below covers broken JSON and a
  // missing "data" alike.
  const QJsonValue data = doc.isObject() ? doc.object().value(QLatin1String("data")) : QJsonValue();
  if (!data.isArray()) throw Exception(QStringLiteral("The AI service's list of models cannot be read"));
  QStringList ids;
  for (const QJsonValue& m : data.toArray()) {
    const QString id = m.toObject().value(QLatin1String("id")).toString();
    // Entries without a usable id are skipped; they do not fail the list.
    if (!id.isEmpty()) ids.append(id);
  }
  return ids;
}

// aStart may be empty, but aSuccess and anError are called unchecked and must be set. Settings are
// read before the worker starts, so later setter calls do not affect this request.
void TXqvOpenAiClient::CreateChatAsync(const QByteArray& aRequest, TStartCallback aStart, TSuccessCallback aSuccess,
                                       TErrorCallback anError) {
  const TSettings& s = FSettings;
  std::shared_ptr<IXqvServiceHTTPClient> http;
  try {
    http = MakeHttp(s.ApiKey, s.Organisation, s.ConnectionTimeOut, s.SendTimeOut, s.ResponseTimeOut, s.ProxyHost,
                    s.ProxyPort, s.ProxyUserName, s.ProxyPassword);
  } catch (const std::exception&) {
    // The start callback runs even when set-up fails, so that the caller sees a start before the
    // error. The error is queued like any other and never arrives inside this call.
    if (aStart) aStart();
    const QString message = XqvExceptionMessage(std::current_exception());
    PostToUi(FAlive, [anError, message] { anError(message); });
    return;
  }
  if (aStart) aStart();
  const QString url = Url(QStringLiteral("chat/completions"));
  const QByteArray body = aRequest;
  std::weak_ptr<int> alive = FAlive;
  // The worker captures copies and no pointer to the client, so it can outlive it.
  QThreadPool::globalInstance()->start([http, url, body, alive, aSuccess, anError]() {
    QString error;
    auto response = std::make_shared<TXqvOpenAiResponse>();
    try {
      int code = 0;
      QString text;
      const QByteArray answer = http->PostBytes(url, body, code, text, MaxAnswerBytes);
      if (code < 200 || code >= 300)
        error = XqvOpenAiHttpErrorText(code, text, answer);
      else
        XqvReadOpenAiResponse(answer, *response, error);
    } catch (...) {
      // The exception is turned into text here because it must not leave the pool thread's
      // function.
      error = XqvExceptionMessage(std::current_exception());
    }
    // The error text decides the outcome: an empty one means that the answer was parsed.
    if (error.isEmpty())
      PostToUi(alive, [aSuccess, response] { aSuccess(*response); });
    else
      PostToUi(alive, [anError, error] { anError(error); });
  });
}
