/*
 * Performs blocking HTTP requests through libcurl and returns the reply as text or bytes, together
 * with status code and reason phrase. The public verbs prepare a body and end in Perform, which
 * sets up one reusable curl handle, runs the transfer and turns failures into exceptions. During
 * the transfer curl calls OnWrite, OnHeader and OnProgress, which share a TTransfer on Perform's
 * stack and record there why they stopped it. Headers, proxy and time-outs are kept in the object
 * and applied at each request, so they have to be set beforehand.
 */
#include "Xqv.Services.HTTP.Client.h"

#include <QIODevice>
#include <QList>
#include <QPair>
#include <QStringDecoder>

#include <chrono>
#include <mutex>

#include <curl/curl.h>

#include "Xqv.LazyLibrary.h"

XQV_DECLARE_LAZY_LIBRARY(curl);

namespace {

const char* const kUserAgent = "Scrivane HTTP Client/1.0";

void GlobalInit() {
  // curl's global set-up has to come before its other use and is done once per process; call_once
  // makes clients on other threads wait until it is finished.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A CR or LF would end the header line and start another one, so both are refused in names and
// values. Names must also be non-empty and consist of characters 33 to 126 without the colon: "X
// A" fails on its space. Values may be empty.
bool IsValidHeaderPart(const QString& s, bool aIsName) {
  if (aIsName && s.isEmpty()) return false;
  for (QChar ch : s) {
    const char16_t u = ch.unicode();
    if (u == u'\r' || u == u'\n' || u == 0) return false;
    if (aIsName && (u == u':' || u <= 32 || u >= 127)) return false;
  }
  return true;
}

// What one transfer collects.
struct TTransfer {
  QByteArray Body;
  QString Reason;
  CURL* Handle = nullptr;
  int SendTimeOut = 60000;
  int ResponseTimeOut = 60000;
  // Start of the idle measurement; OnProgress moves it forward whenever bytes have moved.
  std::chrono::steady_clock::time_point LastActivity = std::chrono::steady_clock::now();
  curl_off_t LastUp = 0;
  curl_off_t LastDown = 0;
  // The callbacks can only tell curl to stop. These flags keep the reason, so that Perform can
  // choose the message.
  bool TimedOut = false;
  bool WasSending = false;
  qint64 MaxBytes = -1;     // no bound
  bool Oversized = false;
};

size_t OnWrite(char* aData, size_t aSize, size_t aCount, void* aUser) {
  auto* t = static_cast<TTransfer*>(aUser);
  // The check comes before the append, so Body does not grow past the bound. With a bound of 100
  // and 90 bytes held, a piece of 10 fits and one of 11 ends the transfer.
  if (t->MaxBytes >= 0 && t->Body.size() + qint64(aSize * aCount) > t->MaxBytes) {
    t->Oversized = true;
    return 0;  // ends the transfer
  }
  t->Body.append(aData, static_cast<qsizetype>(aSize * aCount));
  // curl takes a count other than the one it passed as a write error.
  return aSize * aCount;
}

// Each status line (one per redirect) replaces the reason phrase.
size_t OnHeader(char* aData, size_t aSize, size_t aCount, void* aUser) {
  auto* t = static_cast<TTransfer*>(aUser);
  // The data from curl has no terminating null, so the length must be given.
  const QByteArray line = QByteArray(aData, static_cast<qsizetype>(aSize * aCount)).trimmed();
  if (line.startsWith("HTTP/")) {
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, which leaves "Not Found". HTTP/2
    // sends no phrase, so the reason is then empty.
    const qsizetype a = line.indexOf(' ');
    const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
    t->Reason = b < 0 ? QString() : QString::fromLatin1(line.mid(b + 1)).trimmed();
  }
  return aSize * aCount;
}

// Idle time-outs: the send time-out while the request body is still going
// out, the response time-out while waiting for and reading the answer.
int OnProgress(void* aUser, curl_off_t aDownTotal, curl_off_t aDownNow, curl_off_t aUpTotal, curl_off_t aUpNow) {
  auto* t = static_cast<TTransfer*>(aUser);
  const auto now = std::chrono::steady_clock::now();
  // Stays 0 until name lookup, connection and TLS handshake are done.
  curl_off_t pretransfer = 0;
  curl_easy_getinfo(t->Handle, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  if (pretransfer == 0 || aUpNow != t->LastUp || aDownNow != t->LastDown) {
    // Still connecting (its own time-out applies) or data moved.
    t->LastActivity = now;
    t->LastUp = aUpNow;
    t->LastDown = aDownNow;
    return 0;
  }
  // With 400 of 1000 bytes sent, the send limit counts; at 1000 of 1000, or without a body, the
  // response limit does.
  const bool sending = aUpTotal > 0 && aUpNow < aUpTotal;
  const int limit = sending ? t->SendTimeOut : t->ResponseTimeOut;
  const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - t->LastActivity).count();
  // A limit of 0 or less turns the check off. The time counts from the last movement, so a long
  // transfer that keeps moving is not cut.
  if (limit > 0 && idle > limit) {
    t->TimedOut = true;
    t->WasSending = sending;
    // A value other than 0 makes curl abort the transfer.
    return 1;
  }
  return 0;
}

// Uses the charset named in the content type and falls back to UTF-8 when there is none or Qt does
// not know it.
QString DecodeBody(const QByteArray& aBody, const char* aContentType) {
  QByteArray charset;
  if (aContentType) {
    const QList<QByteArray> params = QByteArray(aContentType).split(';');
    // Starts at 1 because part 0 is the media type itself. For text/html; Charset="utf-16" the
    // loop finds the parameter regardless of case and takes off the quotes.
    for (qsizetype i = 1; i < params.size(); ++i) {
      const QByteArray p = params[i].trimmed();
      if (p.toLower().startsWith("charset=")) {
        charset = p.mid(8).trimmed();
        // The size test keeps a lone quote character from counting as a pair.
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
          charset = charset.mid(1, charset.size() - 2);
      }
    }
  }
  if (!charset.isEmpty()) {
    QStringDecoder d(charset.constData());
    if (d.isValid()) return d(aBody);
  }
  return QString::fromUtf8(aBody);
}

class TXqvServiceHTTPClient : public TXqvService, public IXqvServiceHTTPClient {
 public:
  // libcurl is bound on first use: the handle is made by the first request.
  TXqvServiceHTTPClient() {
    // An ordinary entry of the list, so SetHeaderValue can replace it.
    FHeaders.append({QStringLiteral("User-Agent"), QString::fromLatin1(kUserAgent)});
  }
  ~TXqvServiceHTTPClient() override {
    // Without a request there is no handle, and libcurl is not called even here.
    if (FClient) curl_easy_cleanup(FClient);
  }
  // A copy would share the curl handle and free it a second time.
  TXqvServiceHTTPClient(const TXqvServiceHTTPClient&) = delete;
  TXqvServiceHTTPClient& operator=(const TXqvServiceHTTPClient&) = delete;

  QString ServiceName() const override { return TXqvService::ServiceName(); }

  QString Get(const QString& aUrl, int& aCode, QString& aText) override {
    return Request("GET", aUrl, nullptr, aCode, aText);
  }
  // The returned text is empty, since a HEAD reply has no body; the results are the code and the
  // reason.
  QString Head(const QString& aUrl, int& aCode, QString& aText) override {
    return Request("HEAD", aUrl, nullptr, aCode, aText);
  }
  QString Patch(const QString& aUrl, const QString& aContent, int& aCode, QString& aText) override {
    const QByteArray b = aContent.toUtf8();
    return Request("PATCH", aUrl, &b, aCode, aText);
  }
  QString Patch(const QString& aUrl, QIODevice* aContent, int& aCode, QString& aText) override {
    // Reads from the stream's current position to its end. A null stream gives an empty body,
    // which is still sent as a request with a body.
    const QByteArray b = ReadStream(aContent);
    return Request("PATCH", aUrl, &b, aCode, aText);
  }
  QString Post(const QString& aUrl, const QString& aContent, int& aCode, QString& aText) override {
    const QByteArray b = aContent.toUtf8();
    return Request("POST", aUrl, &b, aCode, aText);
  }
  QString Post(const QString& aUrl, QIODevice* aContent, int& aCode, QString& aText) override {
    const QByteArray b = ReadStream(aContent);
    return Request("POST", aUrl, &b, aCode, aText);
  }
  QByteArray PostBytes(const QString& aUrl, const QByteArray& aContent, int& aCode, QString& aText,
                       qint64 aMaxBytes) override {
    QByteArray contentType;
    // Every negative bound becomes -1, which means unlimited.
    return Perform("POST", aUrl, &aContent, aCode, aText, contentType, aMaxBytes < 0 ? -1 : aMaxBytes);
  }
  QByteArray GetBytes(const QString& aUrl, qint64 aMaxBytes, int aTotalTimeOut, int& aCode, QString& aText) override {
    QByteArray contentType;
    // Here a negative bound becomes 0 and not unlimited: only an empty body is then accepted.
    // OnWrite enforces that, because curl takes a maximum file size of 0 as no limit.
    return Perform("GET", aUrl, nullptr, aCode, aText, contentType, aMaxBytes < 0 ? 0 : aMaxBytes, aTotalTimeOut);
  }
  QString Put(const QString& aUrl, const QString& aContent, int& aCode, QString& aText) override {
    const QByteArray b = aContent.toUtf8();
    return Request("PUT", aUrl, &b, aCode, aText);
  }
  QString Put(const QString& aUrl, QIODevice* aContent, int& aCode, QString& aText) override {
    const QByteArray b = ReadStream(aContent);
    return Request("PUT", aUrl, &b, aCode, aText);
  }

  QString GetAcceptCharSet() const override { return GetHeaderValue(QStringLiteral("Accept-Charset")); }
  QString GetAcceptEncoding() const override { return GetHeaderValue(QStringLiteral("Accept-Encoding")); }
  QString GetAcceptLanguage() const override { return GetHeaderValue(QStringLiteral("Accept-Language")); }
  QString GetContentType() const override { return GetHeaderValue(QStringLiteral("Content-Type")); }
  void SetAcceptCharSet(const QString& v) override { SetHeaderValue(QStringLiteral("Accept-Charset"), v); }
  void SetAcceptEncoding(const QString& v) override { SetHeaderValue(QStringLiteral("Accept-Encoding"), v); }
  void SetAcceptLanguage(const QString& v) override { SetHeaderValue(QStringLiteral("Accept-Language"), v); }
  void SetContentType(const QString& v) override { SetHeaderValue(QStringLiteral("Content-Type"), v); }
  bool GetHandleRedirects() const override { return FHandleRedirects; }
  void SetHandleRedirects(bool v) override { FHandleRedirects = v; }
  int GetMaxRedirects() const override { return FMaxRedirects; }
  void SetMaxRedirects(int v) override { FMaxRedirects = v; }

  QString GetHeaderValue(const QString& aKey) const override {
    const qsizetype i = IndexOf(aKey);
    // A missing header and one with an empty value both read as an empty text.
    return i < 0 ? QString() : FHeaders[i].second;
  }
  void SetHeaderValue(const QString& aKey, const QString& aValue) override {
    // Checked before the list is touched, so a refused header leaves the old value in place.
    if (!IsValidHeaderPart(aKey, true) || !IsValidHeaderPart(aValue, false))
      throw EArgumentException(QStringLiteral("Invalid HTTP header \"%1\"").arg(QString(aKey).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))));
    // Names are compared without case, so a name occurs once in the list. A replaced header keeps
    // its place and its first spelling.
    const qsizetype i = IndexOf(aKey);
    if (i < 0) FHeaders.append({aKey, aValue});
    else FHeaders[i].second = aValue;
  }

  // Milliseconds, used from the next request on. A connect value of 0 or less leaves curl's own
  // default, while 0 for the other two switches off their idle checks.
  void SetTimeOuts(int aConnect, int aSend, int aResponse) override {
    FConnectionTimeOut = aConnect;
    FSendTimeOut = aSend;
    FResponseTimeOut = aResponse;
  }
  void SetProxy(const QString& aHost, int aPort, const QString& aUserName, const QString& aPassword) override {
    FProxyHost = aHost.trimmed();
    FProxyPort = aPort;
    FProxyUserName = aUserName;
    FProxyPassword = aPassword;
  }

 private:
  static QByteArray ReadStream(QIODevice* aStream) { return aStream ? aStream->readAll() : QByteArray(); }

  qsizetype IndexOf(const QString& aKey) const {
    for (qsizetype i = 0; i < FHeaders.size(); ++i)
      if (FHeaders[i].first.compare(aKey, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }

  QString Request(const char* aMethod, const QString& aUrl, const QByteArray* aBody, int& aCode, QString& aText) {
    QByteArray contentType;
    const QByteArray body = Perform(aMethod, aUrl, aBody, aCode, aText, contentType);
    return DecodeBody(body, contentType.isEmpty() ? nullptr : contentType.constData());
  }

  // The request; the reply's bytes as they came, its content type in
  // aContentType.
  // aMaxBytes bounds the body (-1: none), aTotalTimeOut the whole transfer
  // in milliseconds (0: none).
  QByteArray Perform(const char* aMethod, const QString& aUrl, const QByteArray* aBody, int& aCode, QString& aText,
                     QByteArray& aContentType, qint64 aMaxBytes = -1, int aTotalTimeOut = 0) {
    // Cleared first, so after an exception the caller finds 0 and an empty text, not the results
    // of an earlier request.
    aText.clear();
    aCode = 0;
    if (!FClient) {
      // The library has to be checked before the first curl call, and the global set-up has to
      // precede the handle.
      const QString missing = XqvLazyLibraryError(XQV_LAZY_LIBRARY(curl), QStringLiteral("transfer library (libcurl)"));
      if (!missing.isEmpty()) throw ENetHTTPClientException(missing);
      GlobalInit();
      FClient = curl_easy_init();
    }
    if (!FClient) throw ENetHTTPClientException(QStringLiteral("The HTTP client could not be created"));
    CURL* c = FClient;
    // Options start afresh for every request; cookies and open connections
    // of this instance stay.
    curl_easy_reset(c);
    // The handle keeps pointers to this object and to the error buffer. Both end with this call,
    // and the reset above drops the pointers before the next transfer.
    TTransfer t;
    t.Handle = c;
    t.SendTimeOut = FSendTimeOut;
    t.ResponseTimeOut = FResponseTimeOut;
    t.MaxBytes = aMaxBytes;
    char errors[CURL_ERROR_SIZE] = {0};

    const QByteArray url = aUrl.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Keeps curl to web addresses; it would otherwise also serve schemes such as file. The next
    // option applies the same limit to redirect targets.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    // The certificate chain is checked here and the host name in the next option, where 2 asks for
    // a full match.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, FHandleRedirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(FMaxRedirects));
    if (FConnectionTimeOut > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FConnectionTimeOut));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    // Progress reports are off by default; without this line OnProgress would not run and the idle
    // time-outs would have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // An announced length beyond the bound ends the transfer before the body.
    if (aMaxBytes >= 0) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(aMaxBytes));
    if (aTotalTimeOut > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(aTotalTimeOut));

    QByteArray proxy, proxyUser, proxyPassword;
    // Without a host the option stays unset, and curl then follows proxy settings from the
    // environment.
    if (!FProxyHost.isEmpty()) {
      proxy = FProxyHost.toUtf8();
      curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
      if (FProxyPort > 0) curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(FProxyPort));
      if (!FProxyUserName.isEmpty()) {
        proxyUser = FProxyUserName.toUtf8();
        proxyPassword = FProxyPassword.toUtf8();
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
      }
    }

    const QByteArray method(aMethod);
    if (method == "HEAD") {
      // Tells curl not to wait for a body, which a mere change of the method name would not do.
      curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (aBody) {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      // The explicit size lets a body contain null bytes; otherwise curl would measure it up to
      // the first one.
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(aBody->size()));
      // curl does not copy these bytes, so the caller's array must live until the transfer ends.
      // The verbs hold it in a local variable.
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, aBody->constData());
      // PUT and PATCH are sent as a POST with only the method name exchanged.
      if (method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, aMethod);
    } else {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    struct curl_slist* headers = nullptr;
    struct SlistGuard {
      // Holds the address of the list variable and not its value, because the first append changes
      // it. The list is freed on every way out, including the exceptions below, and so after the
      // transfer that reads it.
      curl_slist** l;
      ~SlistGuard() { curl_slist_free_all(*l); }
    } headersGuard{&headers};
    QByteArray acceptEncoding;
    bool haveContentType = false, haveExpect = false;
    for (const auto& h : FHeaders) {
      if (h.first.compare(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive) == 0) {
        // Through the option, so that curl also decodes what it asked for.
        acceptEncoding = h.second.toUtf8();
        continue;
      }
      haveContentType = haveContentType || h.first.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0;
      haveExpect = haveExpect || h.first.compare(QLatin1String("Expect"), Qt::CaseInsensitive) == 0;
      // curl would take "Name:" as an order to leave the header out; "Name;" sends it with an
      // empty value.
      const QByteArray line = h.second.isEmpty() ? QByteArray(h.first.toUtf8() + ';')
                                                 : QByteArray(h.first.toUtf8() + ": " + h.second.toUtf8());
      headers = curl_slist_append(headers, line.constData());
    }
    // No content type of our own (curl would add a form type to bodies), and
    // no "100-continue" round trip.
    if (!haveContentType) headers = curl_slist_append(headers, "Content-Type:");
    if (!haveExpect) headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    if (!acceptEncoding.isEmpty()) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, acceptEncoding.constData());

    const CURLcode rc = curl_easy_perform(c);
    // The password must not outlive the request in the handle.
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, nullptr);
    // The flags are tested before the curl code, because a stop by a callback reaches here merely
    // as a general abort or write error.
    if (t.TimedOut)
      throw ENetHTTPClientException(t.WasSending ? QStringLiteral("The request timed out while sending (%1 ms)").arg(FSendTimeOut)
                                                 : QStringLiteral("The request timed out waiting for the answer (%1 ms)").arg(FResponseTimeOut));
    // Two ways lead here: curl refused the announced length, or OnWrite counted too many bytes
    // when no length was announced.
    if (t.Oversized || rc == CURLE_FILESIZE_EXCEEDED)
      throw ENetHTTPClientException(QStringLiteral("The answer is larger than %1 bytes").arg(aMaxBytes));
    // Without a total limit, a connect time-out goes on to the general message below.
    if (rc == CURLE_OPERATION_TIMEDOUT && aTotalTimeOut > 0)
      throw ENetHTTPClientException(QStringLiteral("The request took longer than %1 ms").arg(aTotalTimeOut));
    if (rc != CURLE_OK) {
      // The buffer holds the more specific text, such as the host concerned; it may be empty, and
      // then the general text for the code is used.
      const QString detail = errors[0] ? QString::fromUtf8(errors).trimmed() : QString::fromUtf8(curl_easy_strerror(rc));
      throw ENetHTTPClientException(QStringLiteral("HTTP request failed: %1").arg(detail));
    }
    long code = 0;
    // A status such as 404 or 500 is a normal result here, not an exception, so callers have to
    // look at aCode.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    char* contentType = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType);
    aCode = static_cast<int>(code);
    aText = t.Reason;
    // The text belongs to the curl handle, so it is copied before the handle is used again.
    aContentType = contentType ? QByteArray(contentType) : QByteArray();
    return t.Body;
  }

  // Kept between requests so that connections and cookies are reused. One handle cannot serve two
  // transfers at once, so an instance must not be used by two threads together.
  CURL* FClient = nullptr;
  QList<QPair<QString, QString>> FHeaders;
  bool FHandleRedirects = true;
  int FMaxRedirects = 5;
  int FConnectionTimeOut = 60000;
  int FSendTimeOut = 60000;
  int FResponseTimeOut = 60000;
  QString FProxyHost;
  int FProxyPort = 0;
  QString FProxyUserName;
  QString FProxyPassword;
};

}  // namespace

void RegisterServiceHTTPClient(xqv::di::Container& aContainer) {
  // Each resolve gives a client with its own headers, cookies and connections, so settings made on
  // one do not affect another.
  aContainer.RegisterTransient<IXqvServiceHTTPClient, TXqvServiceHTTPClient>();
}
