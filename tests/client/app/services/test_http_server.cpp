// The preview web server, started for real on a free loopback port and asked
// by real clients: curl for the answers, ss for the bound addresses, tidy for
// the pages, chromium for a page whose scripts load other files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Xqv.Cli.Services.HttpServer.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "XqvTestSupport.h"

namespace {

// A socket bound (and listening, when asked) on a loopback address; -1 when
// the bind failed.
int BindLoopback(int aFamily, int aPort, bool doListen) {
  const int s = ::socket(aFamily, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int yes = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  int rc;
  if (aFamily == AF_INET6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(uint16_t(aPort));
    a.sin6_addr = in6addr_loopback;
    rc = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(aPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  }
  if (rc != 0 || (doListen && ::listen(s, 4) != 0)) {
    ::close(s);
    return -1;
  }
  return s;
}

int LocalPort(int aSocket) {
  sockaddr_storage a{};
  socklen_t n = sizeof(a);
  ::getsockname(aSocket, reinterpret_cast<sockaddr*>(&a), &n);
  return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port)
                                 : ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

bool PortIsFree(int aPort) {
  const int s4 = BindLoopback(AF_INET, aPort, true);
  const int s6 = BindLoopback(AF_INET6, aPort, true);
  const bool free = s4 >= 0 && s6 >= 0;
  if (s4 >= 0) ::close(s4);
  if (s6 >= 0) ::close(s6);
  return free;
}

// A port that is free on 127.0.0.1 and ::1 just now.
int FreePort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int s = BindLoopback(AF_INET, 0, false);
    const int port = LocalPort(s);
    ::close(s);
    if (PortIsFree(port)) return port;
  }
  return 0;
}

// Sends requests one after the other on one connection, each once the
// answer to the one before is complete, and returns all answers. The last
// request should ask the server to close the connection.
QByteArray RawExchange(int aPort, const QList<QByteArray>& aRequests) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(aPort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray answers;
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(s);
    return answers;
  }
  for (qsizetype i = 0; i < aRequests.size(); ++i) {
    const QByteArray& request = aRequests[i];
    if (::send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) break;
    const bool last = i + 1 == aRequests.size();
    const bool head = request.startsWith("HEAD ");
    QByteArray answer;
    char buffer[4096];
    for (;;) {
      if (!last) {
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end >= 0) {
          const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"))
                                                .match(QString::fromLatin1(answer.left(end)));
          if (answer.size() >= end + 4 + (head ? 0 : m.captured(1).toLongLong())) break;
        }
      }
      const ssize_t n = ::recv(s, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      answer.append(buffer, n);
    }
    answers += answer;
  }
  ::close(s);
  return answers;
}

struct TAnswer {
  int Status = 0;
  QByteArray Headers;
  QByteArray Body;
  QString Header(const char* aName) const {
    const QRegularExpression rx(QStringLiteral("^%1:\\s*(.*?)\\s*$").arg(QLatin1String(aName)),
                                QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return rx.match(QString::fromLatin1(Headers)).captured(1);
  }
};

class HttpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterServiceDebugLogging(FContainer);
    FContainer.RegisterInstance<IXqvServiceFiles>(std::make_shared<TXqvServiceFiles>(FTemp.path()));
    RegisterServiceHttpServer(FContainer);
    FServer = FContainer.Resolve<IXqvCliServiceHttpServer>();
    FBase = FRoot.path() + QStringLiteral("/out");
    QDir().mkpath(FBase + QStringLiteral("/sub"));
    QDir().mkpath(FRoot.path() + QStringLiteral("/outside"));
    xqvtest::writeFile(FRoot.path() + QStringLiteral("/outside/secret.txt"), "TOP-SECRET");
    Write("index.html", "<!DOCTYPE html><html><head><title>i</title></head><body>index</body></html>");
    Write("style.css", "body{color:red}");
    Write("font.woff2", QByteArray("wOF2\0\1\2\3", 8));
    Write("app.js.map", "{\"version\":3}");
    Write("data.json", "{\"a\":1}");
    Write("logo.png", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
    Write("a<b&c.html", "<!DOCTYPE html><html><head><title>x</title></head><body>odd name</body></html>");
    Write("sub/page.htm", "sub page");
    Write("empty.txt", "");
    QFile::link(FRoot.path() + QStringLiteral("/outside/secret.txt"), FBase + QStringLiteral("/link-out.txt"));
    QFile::link(FRoot.path() + QStringLiteral("/outside"), FBase + QStringLiteral("/dir-out"));
    QFile::link(FBase + QStringLiteral("/index.html"), FBase + QStringLiteral("/inside.html"));
    FServer->SetBasePath(FBase);
  }

  void TearDown() override {
    if (FServer) FServer->Stop();
  }

  void Write(const char* aName, const QByteArray& aData) {
    xqvtest::writeFile(FBase + QLatin1Char('/') + QString::fromUtf8(aName), aData);
  }

  // Starts the server on a free port.
  void StartServer() {
    FPort = FreePort();
    ASSERT_GT(FPort, 0);
    FServer->SetPort(FPort);
    FServer->Start();
    ASSERT_TRUE(FServer->IsActive());
  }

  QString Url(const QString& aPath) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(aPath); }
  // The Host header a browser sends for Url.
  QByteArray Host() const { return "127.0.0.1:" + QByteArray::number(FPort); }

  // curl with the given options (the path as it stands).
  TAnswer Curl(const QString& aPath, const QStringList& anOptions = {}) {
    const QString headers = FTemp.file(QStringLiteral("headers"));
    const QString body = FTemp.file(QStringLiteral("body"));
    QFile::remove(headers);
    QFile::remove(body);
    QStringList args{QStringLiteral("-s"), QStringLiteral("--path-as-is"), QStringLiteral("-D"), headers,
                     QStringLiteral("-o"), body};
    args += anOptions;
    args << Url(aPath);
    const auto r = xqvtest::runProcess(QStringLiteral("curl"), args);
    EXPECT_EQ(r.exitCode, 0) << aPath.toStdString() << r.err.constData();
    TAnswer a;
    a.Headers = xqvtest::readFile(headers);
    a.Body = QFile::exists(body) ? xqvtest::readFile(body) : QByteArray();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^HTTP/[0-9.]+ (\\d+)")).match(QString::fromLatin1(a.Headers));
    a.Status = m.captured(1).toInt();
    return a;
  }

  // tidy finds no error in the page.
  void ExpectTidy(const QByteArray& aPage) {
    const QString file = FTemp.file(QStringLiteral("page.html"));
    xqvtest::writeFile(file, aPage);
    const auto r = xqvtest::runProcess(QStringLiteral("tidy"), {QStringLiteral("-e"), QStringLiteral("-q"), file});
    EXPECT_TRUE(r.started);
    EXPECT_LT(r.exitCode, 2) << r.err.constData() << "\n" << aPage.constData();
    EXPECT_FALSE(r.err.contains("Error:")) << r.err.constData();
  }

  xqvtest::TempDir FTemp;
  xqvtest::TempDir FRoot;
  xqv::di::Container FContainer;
  std::shared_ptr<IXqvCliServiceHttpServer> FServer;
  QString FBase;
  int FPort = 0;
};

TEST(HttpServerMimeTable, TypesByLastExtension) {
  // The server's types are checked through its answers below; here the
  // table itself: common types, the look-up rule and added pairs.
  TXqvMimeTable table;
  EXPECT_EQ(table.GetFileMIMEType("report.PDF"), "application/pdf");
  EXPECT_EQ(table.GetFileMIMEType("archive.tar.gz"), "application/gzip");
  EXPECT_EQ(table.GetFileMIMEType("app.js.map"), "application/octet-stream");
  EXPECT_EQ(table.GetFileMIMEType("dir.txt/README"), "application/octet-stream");
  EXPECT_EQ(table.GetFileMIMEType("noextension"), "application/octet-stream");
  EXPECT_EQ(table.GetFileMIMEType("ends-with-dot."), "application/octet-stream");
  table.AddMimeType(".pdf", "text/x-other");
  table.AddMimeType(".X-Own", "text/x-own");
  EXPECT_EQ(table.GetFileMIMEType("a.pdf"), "application/pdf");  // an added pair never replaces one
  EXPECT_EQ(table.GetFileMIMEType("a.x-own"), "text/x-own");
}

TEST_F(HttpServer, AnswersHeadGetAndPostWithTypesAndHeaders) {
  XQV_REQUIRE_TOOL("curl");
  StartServer();
  // The types of the extensions generated output uses, as the server answers
  // them, each with charset utf-8.
  const struct {
    const char* Name;
    const char* Type;
  } types[] = {{"a.avi", "video/x-msvideo"}, {"a.css", "text/css"},          {"a.gif", "image/gif"},
               {"a.htm", "text/html"},       {"a.html", "text/html"},        {"a.ico", "image/x-icon"},
               {"a.jpg", "image/jpeg"},      {"a.jpeg", "image/jpeg"},       {"a.js", "text/javascript"},
               {"a.json", "application/json"}, {"a.mpeg", "video/x-mpeg2a"}, {"a.xml", "text/xml"},
               {"a.otf", "font/otf"},        {"a.png", "image/x-png"},       {"a.svg", "image/svg+xml"},
               {"a.ttf", "font/ttf"},        {"a.wav", "audio/x-wav"},       {"a.weba", "audio/webm"},
               {"a.webm", "video/webm"},     {"a.webp", "image/webp"},       {"a.woff", "font/woff"},
               {"a.woff2", "font/woff2"},    {"A.HTML", "text/html"},        {"a.map", "application/octet-stream"},
               {"a.unknown", "application/octet-stream"}};
  for (const auto& t : types) {
    Write(t.Name, "x");
    const TAnswer a = Curl(QLatin1Char('/') + QLatin1String(t.Name), {QStringLiteral("-I")});
    EXPECT_EQ(a.Status, 200) << t.Name;
    EXPECT_EQ(a.Header("Content-Type"), QLatin1String(t.Type) + QLatin1String("; charset=utf-8")) << t.Name;
  }

  // HEAD: the headers of the file, and no body at all.
  const TAnswer head = Curl(QStringLiteral("/index.html"), {QStringLiteral("-I")});
  EXPECT_EQ(head.Status, 200);
  EXPECT_EQ(head.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(head.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(head.Header("Server"), "0.1");
  EXPECT_EQ(head.Header("Content-Length").toLongLong(), QFileInfo(FBase + "/index.html").size());
  const QByteArray raw = RawExchange(FPort, {"HEAD /index.html HTTP/1.1\r\nHost: " + Host() + "\r\nConnection: close\r\n\r\n"});
  ASSERT_TRUE(raw.startsWith("HTTP/1.1 200")) << raw.constData();
  EXPECT_TRUE(raw.endsWith("\r\n\r\n")) << raw.constData();

  // GET and POST (with and without a body) give the file's bytes, which cmp
  // finds equal to the file.
  for (const QStringList& options :
       {QStringList{}, QStringList{"-d", "field=value"}, QStringList{"-X", "POST"}}) {
    for (const char* name : {"font.woff2", "logo.png", "index.html", "empty.txt"}) {
      const TAnswer a = Curl(QLatin1Char('/') + QLatin1String(name), options);
      EXPECT_EQ(a.Status, 200) << name << options.join(' ').toStdString();
      EXPECT_EQ(a.Header("Server"), "0.1");
      EXPECT_EQ(a.Header("Cache-Control"), "no-cache");
      const auto cmp = xqvtest::runProcess("cmp", {FTemp.file("body"), FBase + '/' + name});
      EXPECT_EQ(cmp.exitCode, 0) << name << options.join(' ').toStdString() << cmp.out.constData();
    }
  }
  // A POST body is read: the next request on the same connection is
  // answered as it should be.
  const QByteArray twice =
      RawExchange(FPort, {"POST /style.css HTTP/1.1\r\nHost: " + Host() + "\r\nContent-Length: 5\r\n\r\nhello",
                          "GET /data.json HTTP/1.1\r\nHost: " + Host() + "\r\nConnection: close\r\n\r\n"});
  EXPECT_EQ(twice.count("HTTP/1.1 200"), 2) << twice.constData();
  EXPECT_TRUE(twice.contains("body{color:red}") && twice.endsWith("{\"a\":1}")) << twice.constData();
  // A part of a file.
  const TAnswer part = Curl(QStringLiteral("/style.css"), {QStringLiteral("-r"), QStringLiteral("0-3")});
  EXPECT_EQ(part.Status, 206);
  EXPECT_EQ(part.Body, "body");
  // The query is not part of the path.
  EXPECT_EQ(Curl(QStringLiteral("/data.json?x=1&y=../../etc")).Body, "{\"a\":1}");
  // Methods other than these get the library's plain answer.
  const TAnswer put = Curl(QStringLiteral("/index.html"), {"-X", "PUT", "-d", "x"});
  EXPECT_GE(put.Status, 400);
  EXPECT_FALSE(put.Body.contains("index"));
}

TEST_F(HttpServer, MissingFilesGetTheListOfHtmlFiles) {
  XQV_REQUIRE_TOOL("curl");
  XQV_REQUIRE_TOOL("tidy");
  StartServer();
  for (const char* path : {"/", "/missing.html", "/sub", "/sub/", "/sub/missing.html"}) {
    const TAnswer a = Curl(QString::fromLatin1(path));
    EXPECT_EQ(a.Status, 404) << path;
    EXPECT_EQ(a.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(a.Header("Server"), "0.1");
    EXPECT_EQ(a.Header("Cache-Control"), "no-cache");
    const QString page = QString::fromUtf8(a.Body);
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html><html><head><title>Scrivane HTTP Server Error</title><style>"));
    EXPECT_TRUE(page.contains("<header><h1>Error 404: File Not Found...</h1></header>"));
    EXPECT_TRUE(page.contains("<h2>The requested file couldn't be found</h2>"));
    // The asked path, never the served folder.
    EXPECT_TRUE(page.contains("<p>Requested path: <code>" + QString::fromLatin1(path) +
                              "</code><br>Available HTML files in that directory:</p><ul>"))
        << page.toStdString();
    EXPECT_FALSE(page.contains(FBase)) << page.toStdString();
    EXPECT_TRUE(page.contains("<li><a href=\"/index.html\">index.html</a></li>")) << page.toStdString();
    // An odd name is shown escaped and linked percent-encoded; sub-folders
    // and other files are not listed.
    EXPECT_TRUE(page.contains("<li><a href=\"/a%3Cb%26c.html\">a&lt;b&amp;c.html</a></li>")) << page.toStdString();
    EXPECT_FALSE(page.contains("page.htm"));
    EXPECT_FALSE(page.contains("style.css"));
    EXPECT_TRUE(page.contains("<footer id=\"footer\"><p>"));
    EXPECT_TRUE(page.endsWith("</footer></body></html>"));
  }
  ExpectTidy(Curl(QStringLiteral("/")).Body);
  // The odd name's link works.
  const TAnswer odd = Curl(QStringLiteral("/a%3Cb%26c.html"));
  EXPECT_EQ(odd.Status, 200);
  EXPECT_TRUE(odd.Body.contains("odd name"));

  // A folder without HTML files.
  xqvtest::TempDir empty;
  xqvtest::writeFile(empty.file("notes.txt"), "n");
  FServer->SetBasePath(empty.path());
  const TAnswer none = Curl(QStringLiteral("/"));
  EXPECT_EQ(none.Status, 404);
  EXPECT_TRUE(none.Body.contains("Available HTML files in that directory:</p><p>No files available.</p>"))
      << none.Body.constData();
  ExpectTidy(none.Body);

  // A base folder that does not exist: the 500 page, whatever is asked.
  FServer->SetBasePath(FRoot.path() + QStringLiteral("/gone <&>"));
  for (const char* path : {"/", "/index.html"}) {
    const TAnswer a = Curl(QString::fromLatin1(path));
    EXPECT_EQ(a.Status, 500) << path;
    EXPECT_EQ(a.Header("Server"), "0.1");
    EXPECT_EQ(a.Header("Content-Type"), "text/html; charset=utf-8");
    const QString page = QString::fromUtf8(a.Body);
    EXPECT_TRUE(page.contains("<header><h1>Error 500: Internal Server Error...</h1></header>"));
    EXPECT_TRUE(page.contains("<h2>An error occurred on the server</h2><h3>Error details:</h3><p>"));
    EXPECT_TRUE(page.contains("gone &lt;&amp;&gt;")) << page.toStdString();  // the message, escaped
    ExpectTidy(a.Body);
  }

  // SetBasePath while serving: the next request reads the new folder.
  FServer->SetBasePath(FBase);
  EXPECT_EQ(Curl(QStringLiteral("/style.css")).Status, 200);
}

TEST_F(HttpServer, RequestPathsNeverLeaveTheFolder) {
  XQV_REQUIRE_TOOL("curl");
  StartServer();
  const char* outside[] = {
      "/../outside/secret.txt",
      "/sub/../../outside/secret.txt",
      "/%2e%2e/outside/secret.txt",
      "/%2e%2e%2foutside%2fsecret.txt",
      "/..%2F..%2F..%2F..%2F..%2F..%2F..%2Fetc%2Fpasswd",
      "/sub/%2e%2e/%2e%2e/outside/secret.txt",
      "/link-out.txt",
      "/dir-out/secret.txt",
      "/sub/../dir-out/secret.txt",
      "//etc/passwd",
      "/index.html%00.txt",
      "/%00../outside/secret.txt",
      "/..",
      "/.",
      "/sub/..",
  };
  for (const char* path : outside) {
    const TAnswer a = Curl(QString::fromLatin1(path));
    EXPECT_EQ(a.Status, 404) << path;
    EXPECT_FALSE(a.Body.contains("TOP-SECRET")) << path;
    EXPECT_FALSE(a.Body.contains("root:")) << path;
  }
  // Links and ".." that stay inside the folder are followed.
  for (const char* path : {"/inside.html", "/sub/../index.html", "/sub/page.htm", "/./index.html", "//index.html"}) {
    const TAnswer a = Curl(QString::fromLatin1(path));
    EXPECT_EQ(a.Status, 200) << path;
  }
  // The same checks on the resolution itself, with the base given through a
  // link and with a trailing separator.
  const QByteArray base = QFile::encodeName(FBase);
  const QByteArray canonical = QFile::encodeName(QFileInfo(FBase).canonicalFilePath());
  QFile::link(FBase, FRoot.path() + QStringLiteral("/out-link"));
  for (const QByteArray& b : QList<QByteArray>{base, base + '/', QFile::encodeName(FRoot.path() + "/out-link")}) {
    EXPECT_EQ(XqvHttpServerResolveFile(b, "/index.html"), canonical + "/index.html");
    EXPECT_EQ(XqvHttpServerResolveFile(b, "/inside.html"), canonical + "/index.html");
    EXPECT_EQ(XqvHttpServerResolveFile(b, "index.html"), canonical + "/index.html");
    EXPECT_TRUE(XqvHttpServerResolveFile(b, "/../outside/secret.txt").isEmpty());
    EXPECT_TRUE(XqvHttpServerResolveFile(b, "/link-out.txt").isEmpty());
    EXPECT_TRUE(XqvHttpServerResolveFile(b, "/").isEmpty());
    EXPECT_TRUE(XqvHttpServerResolveFile(b, "/sub").isEmpty());
    EXPECT_TRUE(XqvHttpServerResolveFile(b, QByteArray("/index.html\0x", 13)).isEmpty());
  }
  // A sibling folder whose name starts like the base's is outside too.
  xqvtest::writeFile(FBase + QStringLiteral("x.html"), "sibling");
  EXPECT_TRUE(XqvHttpServerResolveFile(base, "/../outx.html").isEmpty());
  EXPECT_TRUE(XqvHttpServerResolveFile("", "/index.html").isEmpty());
  // A FIFO is not a file to read (reading it would block the connection).
  ASSERT_EQ(::mkfifo(QFile::encodeName(FBase + "/pipe.html").constData(), 0600), 0);
  EXPECT_TRUE(XqvHttpServerResolveFile(base, "/pipe.html").isEmpty());
  EXPECT_EQ(Curl(QStringLiteral("/pipe.html")).Status, 404);
}

TEST_F(HttpServer, FileThatCannotBeOpenedGivesTheServerError) {
  XQV_REQUIRE_TOOL("curl");
  Write("locked.html", "locked");
  QFile::setPermissions(FBase + "/locked.html", QFileDevice::Permissions());
  StartServer();
  TAnswer a;
  {
    // The file modes must apply to the server's reading (a root run reads
    // every file): the request is answered while the user is nobody, who
    // owns the served and the scratch folders (curl writes its answer there).
    const xqvtest::TUnprivileged user({FRoot.path(), FTemp.path()});
    ASSERT_TRUE(user.ok()) << user.error().toStdString();
    a = Curl(QStringLiteral("/locked.html"));
  }
  EXPECT_EQ(a.Status, 500);
  EXPECT_TRUE(a.Body.contains("Permission denied")) << a.Body.constData();
}

TEST_F(HttpServer, StartStopAndPorts) {
  XQV_REQUIRE_TOOL("curl");
  XQV_REQUIRE_TOOL("ss");
  EXPECT_FALSE(FServer->IsActive());
  FServer->Stop();  // stopped: nothing happens
  EXPECT_FALSE(FServer->IsActive());

  // Ports that do not fit are refused, never wrapped round.
  for (int port : {0, -1, 65536, 65536 + 8080}) {
    FServer->SetPort(port);
    EXPECT_THROW(FServer->Start(), EArgumentOutOfRangeException) << port;
    EXPECT_FALSE(FServer->IsActive());
  }

  StartServer();
  // Bound to the loopback addresses only.
  const auto ss = xqvtest::runProcess("ss", {"-ltnH", QStringLiteral("sport = :%1").arg(FPort)});
  const QStringList lines = QString::fromLatin1(ss.out).split('\n', Qt::SkipEmptyParts);
  QStringList local;
  for (const QString& line : lines) local << line.simplified().split(' ').value(3);
  local.sort();
  EXPECT_EQ(local, QStringList({QStringLiteral("127.0.0.1:%1").arg(FPort), QStringLiteral("[::1]:%1").arg(FPort)}))
      << ss.out.constData();
  const auto v6 = xqvtest::runProcess("curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}",
                                               QStringLiteral("http://[::1]:%1/index.html").arg(FPort)});
  EXPECT_EQ(v6.out, "200");

  // Start while listening and Stop twice change nothing.
  FServer->SetPort(FreePort());
  FServer->Start();
  EXPECT_TRUE(FServer->IsActive());
  EXPECT_EQ(Curl(QStringLiteral("/index.html")).Status, 200);  // still the first port
  FServer->Stop();
  EXPECT_FALSE(FServer->IsActive());
  FServer->Stop();
  EXPECT_FALSE(FServer->IsActive());
  EXPECT_TRUE(PortIsFree(FPort));

  // A port that another program holds: Start raises and the server stays
  // stopped, on either address; the other address is released again.
  for (int family : {AF_INET, AF_INET6}) {
    const int port = FreePort();
    const int holder = BindLoopback(family, port, true);
    ASSERT_GE(holder, 0);
    FServer->SetPort(port);
    try {
      FServer->Start();
      ADD_FAILURE() << "Start on a taken port";
    } catch (const EInOutError& e) {
      EXPECT_TRUE(e.Message().contains(QString::number(port))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains("in use")) << e.Message().toStdString();
    }
    EXPECT_FALSE(FServer->IsActive());
    ::close(holder);
    EXPECT_TRUE(PortIsFree(port));
  }

  // After a failure, and after Stop, Start serves again, with a new folder.
  xqvtest::TempDir other;
  xqvtest::writeFile(other.file("other.html"), "other");
  FServer->SetBasePath(other.path());
  StartServer();
  EXPECT_EQ(Curl(QStringLiteral("/other.html")).Body, "other");
  EXPECT_EQ(Curl(QStringLiteral("/index.html")).Status, 404);

  // A second server on a port that one of ours holds cannot take it.
  auto second = FContainer.Resolve<IXqvCliServiceHttpServer>();
  EXPECT_NE(second, FServer);
  second->SetPort(FPort);
  EXPECT_THROW(second->Start(), EInOutError);
  EXPECT_FALSE(second->IsActive());
  EXPECT_EQ(Curl(QStringLiteral("/other.html")).Status, 200);
}

TEST(HttpServerHost, OnlyLoopbackNamesWithThePort) {
  const struct {
    const char* Host;
    int Port;
    bool Allowed;
  } cases[] = {
      {"localhost:8080", 8080, true},     {"LocalHost:8080", 8080, true},   {"127.0.0.1:8080", 8080, true},
      {"127.1.2.3:8080", 8080, true},     {"[::1]:8080", 8080, true},       {"[0:0:0:0:0:0:0:1]:8080", 8080, true},
      {"localhost", 80, true},            {" localhost:8080 ", 8080, true},
      {"localhost", 8080, false},         {"localhost:8081", 8080, false},  {"localhost:+8080", 8080, false},
      {"localhost:", 8080, false},        {"evil.example", 8080, false},    {"evil.example:8080", 8080, false},
      {"localhost.evil.example:8080", 8080, false},                         {"127.0.0.1.evil.example:8080", 8080, false},
      {"10.0.0.1:8080", 8080, false},     {"[::2]:8080", 8080, false},      {"::1", 8080, false},
      {"[::1", 8080, false},              {"[::1]x:8080", 8080, false},     {"", 8080, false},
      {"127.1:8080", 8080, false},        {"localhost:8080:8080", 8080, false},
  };
  for (const auto& c : cases) EXPECT_EQ(XqvHttpServerHostIsAllowed(c.Host, c.Port), c.Allowed) << c.Host;
}

// A page of another site that reaches the server through a name resolving
// to the loopback address sends that name as Host: it gets 421 and nothing
// of the folder.
TEST_F(HttpServer, RequestsForOtherHostsAreMisdirected) {
  XQV_REQUIRE_TOOL("curl");
  StartServer();
  const QByteArray port = QByteArray::number(FPort);
  for (const QByteArray& host : QList<QByteArray>{"evil.example", "evil.example:" + port, "127.0.0.1:1", "localhost"}) {
    const TAnswer a = Curl(QStringLiteral("/index.html"), {QStringLiteral("-H"), QString::fromLatin1("Host: " + host)});
    EXPECT_EQ(a.Status, 421) << host.constData();
    EXPECT_FALSE(a.Body.contains("index")) << host.constData();
    EXPECT_TRUE(a.Body.contains("Misdirected Request")) << a.Body.constData();
  }
  for (const QByteArray& host : QList<QByteArray>{"localhost:" + port, "127.0.0.1:" + port, "[::1]:" + port})
    EXPECT_EQ(Curl(QStringLiteral("/index.html"), {QStringLiteral("-H"), QString::fromLatin1("Host: " + host)}).Status,
              200)
        << host.constData();
  // Without a Host header at all (curl's "-H Host:" removes it).
  EXPECT_EQ(Curl(QStringLiteral("/index.html"), {QStringLiteral("-H"), QStringLiteral("Host:")}).Status, 421);
}

namespace {

// A connected loopback socket with a receive time-out as a failure guard;
// -1 when it cannot connect.
int Connect(int aPort, int aGuardSeconds) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(aPort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(s);
    return -1;
  }
  timeval guard{aGuardSeconds, 0};
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
  return s;
}

// What the server sends until it closes the connection (or the guard ends
// the wait: then the answer ends in "<guard>").
QByteArray ReadToEnd(int aSocket) {
  QByteArray answer;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(aSocket, buffer, sizeof(buffer), 0);
    if (n > 0) {
      answer.append(buffer, n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) answer += "<guard>";
    return answer;
  }
}

}  // namespace

// A header that does not come whole within about a second ends its
// connection: one begun and left, and a connection that sends nothing.
TEST_F(HttpServer, AHeaderThatDoesNotComeInTimeEndsTheConnection) {
  StartServer();
  const int partial = Connect(FPort, 30);
  const int silent = Connect(FPort, 30);
  ASSERT_GE(partial, 0);
  ASSERT_GE(silent, 0);
  const QByteArray begun = "GET /index.html HTTP/1.1\r\nHost: " + Host() + "\r\n";
  ASSERT_EQ(::send(partial, begun.constData(), size_t(begun.size()), MSG_NOSIGNAL), begun.size());
  EXPECT_TRUE(ReadToEnd(partial).startsWith("HTTP/1.1 408 "));
  EXPECT_EQ(ReadToEnd(silent), QByteArray());
  ::close(partial);
  ::close(silent);
}

// A hundred clients that send their headers a byte at a time (and would
// hold a connection thread each while they do) do not keep a normal request
// from being answered: it is answered while they still send.
TEST_F(HttpServer, SlowClientsDoNotKeepOthersWaiting) {
  StartServer();
  std::vector<int> slow;
  for (int i = 0; i < 100; ++i) {
    const int s = Connect(FPort, 30);
    ASSERT_GE(s, 0);
    ASSERT_EQ(::send(s, "GET /", 5, MSG_NOSIGNAL), 5);
    slow.push_back(s);
  }
  std::atomic<bool> done{false};
  std::thread dribble([&]() {
    while (!done.load()) {
      for (int s : slow) ::send(s, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const int normal = Connect(FPort, 30);
  ASSERT_GE(normal, 0);
  const QByteArray request = "GET /style.css HTTP/1.1\r\nHost: " + Host() + "\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(normal, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
  const QByteArray answer = ReadToEnd(normal);
  done = true;
  dribble.join();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << answer.constData();
  EXPECT_TRUE(answer.endsWith("body{color:red}")) << answer.constData();
  ::close(normal);
  for (int s : slow) ::close(s);
  // And the server goes on serving once they are gone.
  EXPECT_EQ(Curl(QStringLiteral("/index.html")).Status, 200);
}

TEST_F(HttpServer, FortyParallelRequests) {
  XQV_REQUIRE_TOOL("curl");
  StartServer();
  QStringList args{"-s", "--parallel", "--parallel-max", "40", "-w", "%{http_code} %{size_download}\\n"};
  for (int i = 0; i < 40; ++i) {
    const QString name = i % 2 ? QStringLiteral("index.html") : QStringLiteral("style.css");
    args << "-o" << FTemp.file(QStringLiteral("p%1").arg(i)) << Url(QLatin1Char('/') + name);
  }
  const auto r = xqvtest::runProcess("curl", args);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  const QStringList codes = QString::fromLatin1(r.out).split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(codes.size(), 40);
  for (const QString& c : codes) EXPECT_TRUE(c.startsWith("200 ")) << c.toStdString();
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(xqvtest::readFile(FTemp.file(QStringLiteral("p%1").arg(i))),
              xqvtest::readFile(FBase + (i % 2 ? "/index.html" : "/style.css")));
}

TEST_F(HttpServer, BrowserRunsScriptsThatLoadFilesOfTheFolder) {
  XQV_REQUIRE_TOOL("chromium");
  // The page loads a second script and a JSON file of its folder and writes
  // their texts into itself; opened from disk the browser refuses the JSON.
  Write("second.js", "document.getElementById('out').textContent += ' SECOND-SCRIPT-RAN';");
  Write("answer.json", "{\"word\":\"JSON-WAS-READ\"}");
  Write("scripted.html",
        "<!DOCTYPE html><html><head><title>s</title></head><body><p id=\"out\">start</p>"
        "<script>"
        "document.write('<script src=\"second.js\"><\\/script>');"
        "</script>"
        "<script>"
        "try { var x = new XMLHttpRequest(); x.open('GET', 'answer.json', false); x.send();"
        "  document.getElementById('out').textContent += ' ' + JSON.parse(x.responseText).word; }"
        "catch (e) { document.getElementById('out').textContent += ' JSON-FAILED'; }"
        "</script></body></html>");
  StartServer();
  auto dump = [&](const QString& aUrl) {
    xqvtest::TempDir profile;
    const auto r = xqvtest::runProcess(
        "chromium",
        {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile.path(),
         "--virtual-time-budget=5000", "--dump-dom", aUrl},
        {}, 120000);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out);
  };
  const QString served = dump(Url(QStringLiteral("/scripted.html")));
  EXPECT_TRUE(served.contains("SECOND-SCRIPT-RAN")) << served.toStdString();
  EXPECT_TRUE(served.contains("JSON-WAS-READ")) << served.toStdString();
  const QString fromDisk = dump(QUrl::fromLocalFile(FBase + "/scripted.html").toString());
  EXPECT_FALSE(fromDisk.contains("JSON-WAS-READ")) << fromDisk.toStdString();
}

}  // namespace
