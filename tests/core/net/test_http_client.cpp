/*
 * Exercises the HTTP client service against a real Python server on the loopback address. The
 * suite starts the server once and shares its port, while SetUp gives each test a new container
 * and client, so headers, cookies and proxy settings do not carry over. Replies such as /echo
 * report what the server received, which lets a test check the bytes sent. HTTP statuses come back
 * through code and reason; failures below HTTP arrive as ENetHTTPClientException.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "XqvTestSupport.h"
#include "Xqv.Services.HTTP.Client.h"

namespace {

// One python3 http.server on 127.0.0.1 for the whole suite.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without python3 sPort stays 0; SetUp checks for the tool before the port, so the tests skip
    // instead of failing.
    if (!xqvtest::haveTool(QStringLiteral("python3"))) return;
    // A proxy of the environment must not take the loopback requests.
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    sServer = StartServer({}, sPort);
  }
  static void TearDownTestSuite() {
    StopServer(sServer);
    sServer = nullptr;
  }
  // Starts the test server script; aPort is 0 when it did not come up.
  static QProcess* StartServer(const QStringList& aArgs, int& aPort) {
    // The process is returned even when it did not start. The caller owns it and hands it to
    // StopServer, which deletes it.
    auto* p = new QProcess;
    p->start(QStringLiteral("python3"),
             QStringList{QString::fromUtf8(XQV_TEST_DATA_DIR) + QStringLiteral("/http_test_server.py")} + aArgs);
    aPort = 0;
    if (!p->waitForStarted(10000)) return p;
    // Output may arrive in pieces, so this waits for a complete line. The 10 seconds apply to each
    // wait, not to the whole loop.
    while (!p->canReadLine() && p->waitForReadyRead(10000)) {
    }
    // The script's first line is its port; toInt turns an empty or non-numeric line into 0.
    aPort = p->readLine().trimmed().toInt();
    return p;
  }
  static void StopServer(QProcess* aServer) {
    if (!aServer) return;
    // Ends the script's standard input and gives it 5 seconds to leave. The wait after kill lets
    // the process end before the object is deleted.
    aServer->closeWriteChannel();
    if (!aServer->waitForFinished(5000)) {
      aServer->kill();
      aServer->waitForFinished();
    }
    delete aServer;
  }
  void SetUp() override {
    if (!xqvtest::useTool(QStringLiteral("python3"))) GTEST_SKIP() << "python3 missing";
    ASSERT_GT(sPort, 0) << "the python3 HTTP server did not start";
    RegisterServiceHTTPClient(FContainer);
    FHttp = FContainer.Resolve<IXqvServiceHTTPClient>();
  }
  static QString Url(const char* aPath) {
    // The path is filled in last, so a %1 inside it is not taken for a place marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(sPort).arg(QString::fromLatin1(aPath));
  }
  QJsonObject Echo(const QString& aBody) {
    int code = 0;
    QString reason;
    const QString r = FHttp->Post(Url("/echo"), aBody, code, reason);
    EXPECT_EQ(code, 200);
    return QJsonDocument::fromJson(r.toUtf8()).object();
  }

  static inline QProcess* sServer = nullptr;
  static inline int sPort = 0;
  xqv::di::Container FContainer;
  std::shared_ptr<IXqvServiceHTTPClient> FHttp;
};

TEST_F(HttpClientTest, ANewInstanceSendsTheUserAgentAndHasTheDefaults) {
  EXPECT_TRUE(FHttp->GetHandleRedirects());
  EXPECT_EQ(FHttp->GetMaxRedirects(), 5);
  EXPECT_EQ(FHttp->GetHeaderValue(QStringLiteral("X-Never-Set")), QString());
  EXPECT_EQ(FHttp->GetHeaderValue(QStringLiteral("user-agent")), QStringLiteral("Scrivane HTTP Client/1.0"));
  int code = 0;
  QString reason = QStringLiteral("stale");
  EXPECT_EQ(FHttp->Get(Url("/ua"), code, reason), QStringLiteral("Scrivane HTTP Client/1.0"));
  EXPECT_EQ(code, 200);
  EXPECT_EQ(reason, QStringLiteral("OK"));
  EXPECT_EQ(FHttp->Head(Url("/ua"), code, reason), QString());
  EXPECT_EQ(code, 200);
}

TEST_F(HttpClientTest, StatusCodesRedirectsAndCharacterSets) {
  struct Case {
    const char* path;
    bool redirects;
    int code;
    const char* reason;
    QString body;
  };
  // The /moved path appears twice: followed, it ends in 200 with the target's text; not followed,
  // the 301 and its own body are the result. /latin1 checks that the reply's character set is
  // decoded.
  const Case cases[] = {
      {"/missing", true, 404, "Not Found", QStringLiteral("no such page")},
      {"/moved", true, 200, "OK", QStringLiteral("Grüße, 世界")},
      {"/moved", false, 301, "Moved Permanently", QStringLiteral("moved")},
      {"/latin1", true, 200, "OK", QStringLiteral("Grüße")},
  };
  for (const Case& c : cases) {
    FHttp->SetHandleRedirects(c.redirects);
    int code = 0;
    QString reason;
    EXPECT_EQ(FHttp->Get(Url(c.path), code, reason), c.body) << c.path;
    EXPECT_EQ(code, c.code) << c.path;
    EXPECT_EQ(reason, QString::fromLatin1(c.reason)) << c.path;
  }
  // With following off, a redirect reply is returned as it stands, like the 301 above; with it on,
  // /loop has to end in an exception.
  FHttp->SetHandleRedirects(true);
  int code = 0;
  QString reason;
  EXPECT_THROW(FHttp->Get(Url("/loop"), code, reason), ENetHTTPClientException);
  EXPECT_EQ(reason, QString());
  // Redirects go to http and https only.
  EXPECT_THROW(FHttp->Get(Url("/to-file"), code, reason), ENetHTTPClientException);
  EXPECT_THROW(FHttp->Get(QStringLiteral("file:///etc/passwd"), code, reason), ENetHTTPClientException);
}

TEST_F(HttpClientTest, BodiesGoOutAsUtf8WithoutAContentTypeOfOurOwn) {
  QJsonObject seen = Echo(QStringLiteral("Grüße 漢字"));
  EXPECT_EQ(seen.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
  // The server reports the body in hex, so the bytes themselves are compared: ü must arrive as
  // c3bc.
  EXPECT_EQ(seen.value(QStringLiteral("body")).toString(),
            QString::fromLatin1(QStringLiteral("Grüße 漢字").toUtf8().toHex()));
  // isNull holds for a JSON null, not for a missing key, so the server must have reported both
  // headers as absent.
  EXPECT_TRUE(seen.value(QStringLiteral("content_type")).isNull());
  EXPECT_TRUE(seen.value(QStringLiteral("expect")).isNull());

  FHttp->SetContentType(QStringLiteral("application/json; charset=utf-8"));
  FHttp->SetHeaderValue(QStringLiteral("X-Test"), QStringLiteral("one"));
  // The same name in other letter case replaces the first value rather than adding a second
  // header.
  FHttp->SetHeaderValue(QStringLiteral("x-test"), QStringLiteral("two"));
  EXPECT_EQ(FHttp->GetContentType(), QStringLiteral("application/json; charset=utf-8"));
  seen = Echo(QStringLiteral("{}"));
  EXPECT_EQ(seen.value(QStringLiteral("content_type")).toString(), QStringLiteral("application/json; charset=utf-8"));
  EXPECT_EQ(seen.value(QStringLiteral("x_test")).toString(), QStringLiteral("two"));

  // The stream overloads send the stream's bytes, with the method named.
  const QByteArray raw("\x00\x01\xff", 3);
  for (const char* method : {"PUT", "PATCH"}) {
    // A new buffer per method, because sending reads it to its end.
    QBuffer buffer;
    buffer.setData(raw);
    buffer.open(QIODevice::ReadOnly);
    int code = 0;
    QString reason;
    const QString r = QByteArray(method) == "PUT" ? FHttp->Put(Url("/echo"), &buffer, code, reason)
                                                   : FHttp->Patch(Url("/echo"), &buffer, code, reason);
    seen = QJsonDocument::fromJson(r.toUtf8()).object();
    EXPECT_EQ(seen.value(QStringLiteral("method")).toString(), QString::fromLatin1(method));
    // 0xff is not valid UTF-8, so a detour through text would show up in the hex.
    EXPECT_EQ(seen.value(QStringLiteral("body")).toString(), QStringLiteral("0001ff"));
  }
}

TEST_F(HttpClientTest, PostBytesKeepsABinaryReplyAsItCame) {
  // Holds a zero byte and a sequence that is not valid UTF-8, so cutting at the zero or converting
  // to text would alter it.
  const QByteArray query = QByteArray::fromHex("3029020101300d0609608648016503040201050004") + QByteArray(1, '\0') +
                           QByteArray::fromHex("c3fffe80");
  FHttp->SetContentType(QStringLiteral("application/timestamp-query"));
  int code = 0;
  QString reason;
  EXPECT_EQ(FHttp->PostBytes(Url("/binary"), query, code, reason), QByteArray(1, char(0xFF)) + query);
  EXPECT_EQ(code, 200);
  EXPECT_EQ(reason, QStringLiteral("OK"));
  const QJsonObject seen = QJsonDocument::fromJson(FHttp->PostBytes(Url("/echo"), query, code, reason)).object();
  EXPECT_EQ(seen.value(QStringLiteral("body")).toString(), QString::fromLatin1(query.toHex()));
  EXPECT_EQ(seen.value(QStringLiteral("content_type")).toString(), QStringLiteral("application/timestamp-query"));
}

TEST_F(HttpClientTest, CookiesStayWithTheirInstance) {
  int code = 0;
  QString reason;
  FHttp->Get(Url("/set-cookie"), code, reason);
  EXPECT_EQ(FHttp->Get(Url("/cookie"), code, reason), QStringLiteral("session=abc"));
  // A second client from the same container must start with no cookies.
  auto other = FContainer.Resolve<IXqvServiceHTTPClient>();
  EXPECT_EQ(other->Get(Url("/cookie"), code, reason), QString());
}

TEST_F(HttpClientTest, FailuresBelowHttpRaise) {
  int code = 0;
  QString reason;
  // The first two limits are generous; the short third one, 400, is meant to end the request.
  FHttp->SetTimeOuts(5000, 5000, 400);
  try {
    FHttp->Get(Url("/slow"), code, reason);
    ADD_FAILURE() << "no time-out";
  } catch (const ENetHTTPClientException& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("timed out"))) << e.Message().toStdString();
  }
  EXPECT_THROW(FHttp->Get(QStringLiteral("http://127.0.0.1:1/"), code, reason), ENetHTTPClientException);
  EXPECT_THROW(FHttp->Get(QStringLiteral("not a url"), code, reason), ENetHTTPClientException);
  // Header text that would start a new header line is refused.
  EXPECT_THROW(FHttp->SetHeaderValue(QStringLiteral("X-A"), QStringLiteral("v\r\nX-Injected: 1")), EArgumentException);
  EXPECT_THROW(FHttp->SetHeaderValue(QStringLiteral("X-A: b"), QStringLiteral("v")), EArgumentException);
  EXPECT_EQ(FHttp->GetHeaderValue(QStringLiteral("X-A")), QString());
}

TEST_F(HttpClientTest, ProxiesCarryTheRequestAndTheirLogin) {
  int code = 0;
  QString reason;
  // The test server doubles as the proxy. Names under .invalid never resolve, so this reply can
  // come only through it. Basic login splits at the first colon, which keeps "pa:ss" whole.
  FHttp->SetProxy(QStringLiteral("127.0.0.1"), sPort, QStringLiteral("user"), QStringLiteral("pa:ss"));
  EXPECT_EQ(FHttp->Get(QStringLiteral("http://example.invalid/page"), code, reason),
            QStringLiteral("proxied http://example.invalid/page Basic ") +
                QString::fromLatin1(QByteArray("user:pa:ss").toBase64()));
  FHttp->SetProxy(QString(), 0, QString(), QString());
  EXPECT_EQ(FHttp->Get(Url("/ua"), code, reason), QStringLiteral("Scrivane HTTP Client/1.0"));
}

TEST_F(HttpClientTest, TlsCertificatesAreVerified) {
  XQV_REQUIRE_TOOL(QStringLiteral("openssl"));
  xqvtest::TempDir dir;
  // Makes a self-signed certificate for the loopback address; -nodes leaves the key unencrypted,
  // so no passphrase is needed to load it.
  const auto made = xqvtest::runProcess(
      QStringLiteral("openssl"),
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
       QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"),
       QStringLiteral("1"), QStringLiteral("-keyout"), dir.file(QStringLiteral("key.pem")), QStringLiteral("-out"),
       dir.file(QStringLiteral("cert.pem"))});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  int port = 0;
  QProcess* tls = StartServer({QStringLiteral("--tls"), dir.file(QStringLiteral("cert.pem")),
                               dir.file(QStringLiteral("key.pem"))},
                              port);
  ASSERT_GT(port, 0);
  int code = 0;
  QString reason;
  // A certificate that no authority signed is refused.
  try {
    FHttp->Get(QStringLiteral("https://127.0.0.1:%1/ua").arg(port), code, reason);
    ADD_FAILURE() << "self-signed certificate accepted";
  } catch (const ENetHTTPClientException& e) {
    // The text is checked so that a plain connection failure does not pass for a refused
    // certificate.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << e.Message().toStdString();
  }
  StopServer(tls);
}

}  // namespace

TEST_F(HttpClientTest, GetBytesStaysWithinItsBounds) {
  int code = 0;
  QString reason;
  const QByteArray png = FHttp->GetBytes(Url("/png"), 65536, 2000, code, reason);
  EXPECT_EQ(code, 200);
  EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
  // An error status is still an answer: its body is returned, nothing is thrown.
  EXPECT_EQ(FHttp->GetBytes(Url("/missing"), 65536, 2000, code, reason), QByteArray("no such page"));
  EXPECT_EQ(code, 404);
  // Too large, announced or not; never idle but slower than the whole bound.
  for (const char* path : {"/big", "/big-unannounced", "/drip"}) {
    try {
      FHttp->GetBytes(Url(path), 65536, 1000, code, reason);
      ADD_FAILURE() << path << " answered";
    } catch (const ENetHTTPClientException& e) {
      // The letter after the slash picks the text: both /big paths must break the size limit,
      // /drip the time limit of 1000.
      EXPECT_TRUE(e.Message().contains(QLatin1String(path[1] == 'b' ? "larger than 65536" : "longer than 1000")))
          << path << ": " << e.Message().toStdString();
    }
  }
}
