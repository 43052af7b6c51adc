#include "Xqv.Cli.Services.HttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"

namespace {

// Requests served at the same time; further ones wait for a free thread.
constexpr size_t kMaxConnectionThreads = 64;
// POST bodies are read and dropped; larger ones get 413.
constexpr size_t kMaxRequestBody = 1024 * 1024;
constexpr size_t kReadChunk = 64 * 1024;

const char* const kCharsetSuffix = "; charset=utf-8";

// --- Media types --------------------------------------------------------------

// Common types of files that may sit in an output folder. The types of the
// extensions that generated output itself uses are added by the server
// (and must not be given here, since added pairs never replace these).
const char* const kCommonMimeTypes[][2] = {
    {".7z", "application/x-7z-compressed"},
    {".aac", "audio/aac"},
    {".apng", "image/apng"},
    {".atom", "application/atom+xml"},
    {".avif", "image/avif"},
    {".bmp", "image/bmp"},
    {".bz2", "application/x-bzip2"},
    {".chm", "application/vnd.ms-htmlhelp"},
    {".csv", "text/csv"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".eot", "application/vnd.ms-fontobject"},
    {".epub", "application/epub+zip"},
    {".flac", "audio/flac"},
    {".gz", "application/gzip"},
    {".ics", "text/calendar"},
    {".m4a", "audio/mp4"},
    {".m4v", "video/x-m4v"},
    {".md", "text/markdown"},
    {".mid", "audio/midi"},
    {".midi", "audio/midi"},
    {".mjs", "text/javascript"},
    {".mkv", "video/x-matroska"},
    {".mov", "video/quicktime"},
    {".mp3", "audio/mpeg"},
    {".mp4", "video/mp4"},
    {".mpg", "video/mpeg"},
    {".odp", "application/vnd.oasis.opendocument.presentation"},
    {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {".odt", "application/vnd.oasis.opendocument.text"},
    {".oga", "audio/ogg"},
    {".ogg", "audio/ogg"},
    {".ogv", "video/ogg"},
    {".opus", "audio/opus"},
    {".pdf", "application/pdf"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".rss", "application/rss+xml"},
    {".rtf", "application/rtf"},
    {".srt", "application/x-subrip"},
    {".tar", "application/x-tar"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".txt", "text/plain"},
    {".vtt", "text/vtt"},
    {".wasm", "application/wasm"},
    {".webmanifest", "application/manifest+json"},
    {".xhtml", "application/xhtml+xml"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".xsl", "text/xsl"},
    {".xslt", "text/xsl"},
    {".zip", "application/zip"},
};

// The types of the extensions that generated output uses.
const char* const kOutputMimeTypes[][2] = {
    {".avi", "video/x-msvideo"},   {".css", "text/css"},          {".gif", "image/gif"},
    {".htm", "text/html"},         {".html", "text/html"},        {".ico", "image/x-icon"},
    {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},       {".js", "text/javascript"},
    {".json", "application/json"}, {".mpeg", "video/x-mpeg2a"},   {".xml", "text/xml"},
    {".otf", "font/otf"},          {".png", "image/x-png"},       {".svg", "image/svg+xml"},
    {".ttf", "font/ttf"},          {".wav", "audio/x-wav"},       {".weba", "audio/webm"},
    {".webm", "video/webm"},       {".webp", "image/webp"},       {".woff", "font/woff"},
    {".woff2", "font/woff2"},
};

// --- Pages --------------------------------------------------------------------

const char* const kStyleSheet =
    "<style>"
    "html,body{margin:0;padding:0;font-family:\"Helvetica Neue\",\"Segoe UI\",\"Oxygen\",\"Ubuntu\","
    "\"Cantarell\",\"Open Sans\",sans-serif;font-weight:300}"
    "body{display:flex;flex-direction:column;min-height:100vh;line-height:1.5}"
    "h1{font-size:72px;font-weight:300}"
    "h2{font-size:54px;font-weight:300}"
    "h3{font-size:22px;font-weight:400}"
    "a{color:#246500;text-decoration:none}"
    "a:hover{text-decoration:underline}"
    "ul{list-style-type:square}"
    "header{background:#24292e;padding:0 4em}"
    "header h1{color:#fff}"
    "article{flex:1;padding:0 4em}"
    "article .content{max-width:75%}"
    "footer{background:#eee;padding:0 4em}"
    "</style>";

QString Escaped(const QString& aText) { return aText.toHtmlEscaped(); }

QString ErrorPage(const QString& aHeading, const QString& aSubHeading, const QString& aBody,
                  const QString& aFooter) {
  QString page = Format(QStringLiteral("<!DOCTYPE html><html><head><title>%s</title>"),
                        {Escaped(XqvTr("Scrivane HTTP Server Error"))});
  page += QLatin1String(kStyleSheet);
  page += QLatin1String("</head><body>");
  page += Format(QStringLiteral("<header><h1>%s</h1></header>"), {Escaped(aHeading)});
  page += Format(QStringLiteral("<article><div class=\"content\"><h2>%s</h2>%s</div></article>"),
                 {Escaped(aSubHeading), aBody});
  // The footer is markup of the program's own (a link).
  page += Format(QStringLiteral("<footer id=\"footer\"><p>%s</p></footer>"), {aFooter});
  page += QLatin1String("</body></html>");
  return page;
}

void SetPage(httplib::Response& aResponse, int aStatus, const QString& aPage) {
  aResponse.status = aStatus;
  aResponse.set_content(aPage.toStdString(), std::string("text/html") + kCharsetSuffix);
}

// --- Files --------------------------------------------------------------------

QByteArray CanonicalPath(const QByteArray& aPath) {
  char* real = ::realpath(aPath.constData(), nullptr);
  if (!real) return QByteArray();
  QByteArray result(real);
  ::free(real);
  return result;
}

// An open file, closed with the last reference (the response's body reader
// holds it until the body is sent).
struct TFileHandle {
  explicit TFileHandle(int aFd) : Fd(aFd) {}
  ~TFileHandle() {
    if (Fd >= 0) ::close(Fd);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Fd;
};

QString SystemMessage(int anError) { return qt_error_string(anError); }

// --- Connections -------------------------------------------------------------

using TClock = std::chrono::steady_clock;

// A request's header must arrive whole within this of the connection (or of
// the answer before on a kept-alive one); its body and the answer's writes
// get the times after it.
constexpr auto kHeaderTime = std::chrono::milliseconds(1000);
constexpr auto kBodyTime = std::chrono::seconds(5);
constexpr int kWriteWaitMs = 5000;
// Connections whose request has not come whole yet; the oldest one goes to
// make room for a new one.
constexpr size_t kMaxWaitingConnections = 128;
constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr int kMaxRequestsPerConnection = 100;

class TXqvGatedServer;

// An accepted connection: the bytes read ahead of the library (the header
// of its next request, or a part of it) and when the wait for them ends.
struct TXqvConnection {
  int Fd = -1;
  std::string Buffer;
  TClock::time_point Deadline;
  int Served = 0;
  TXqvGatedServer* Server = nullptr;
};

void CloseConnection(int aFd) {
  ::shutdown(aFd, SHUT_RDWR);
  ::close(aFd);
}

// A best-effort short answer to a connection that is being dropped.
void SendAndClose(int aFd, const char* anAnswer) {
  [[maybe_unused]] const ssize_t n = ::send(aFd, anAnswer, std::strlen(anAnswer), MSG_NOSIGNAL | MSG_DONTWAIT);
  CloseConnection(aFd);
}

// True when aFd is ready for anEvents within aWaitMs (at once for 0).
bool WaitFor(int aFd, short anEvents, int aWaitMs) {
  pollfd p{aFd, anEvents, 0};
  for (;;) {
    const int n = ::poll(&p, 1, std::max(0, aWaitMs));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

int MillisecondsUntil(TClock::time_point aWhen) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(aWhen - TClock::now()).count();
  return int(std::clamp<long long>(left, 0, INT_MAX));
}

bool HeaderIsComplete(const std::string& aBuffer) {
  return aBuffer.find("\r\n\r\n") != std::string::npos || aBuffer.find("\n\n") != std::string::npos;
}

std::string AddressText(const sockaddr_storage& anAddress, int& aPort) {
  char text[INET6_ADDRSTRLEN] = {};
  if (anAddress.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(anAddress);
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof(text));
    aPort = ntohs(a.sin6_port);
  } else {
    const auto& a = reinterpret_cast<const sockaddr_in&>(anAddress);
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof(text));
    aPort = ntohs(a.sin_port);
  }
  return text;
}

// The library reads one request from this: first the bytes read ahead, then
// the socket, each read waiting until the request's deadline at most.
class TXqvConnectionStream : public httplib::Stream {
 public:
  TXqvConnectionStream(TXqvConnection& aConnection, TClock::time_point aDeadline)
      : FConnection(aConnection), FDeadline(aDeadline) {}

  bool is_readable() const override {
    return !FConnection.Buffer.empty() || WaitFor(FConnection.Fd, POLLIN, MillisecondsUntil(FDeadline));
  }
  bool is_writable() const override { return WaitFor(FConnection.Fd, POLLOUT, kWriteWaitMs); }

  ssize_t read(char* aData, size_t aSize) override {
    std::string& buffer = FConnection.Buffer;
    if (!buffer.empty()) {
      const size_t n = std::min(aSize, buffer.size());
      std::memcpy(aData, buffer.data(), n);
      buffer.erase(0, n);
      return ssize_t(n);
    }
    for (;;) {
      if (!WaitFor(FConnection.Fd, POLLIN, MillisecondsUntil(FDeadline))) return -1;
      const ssize_t n = ::recv(FConnection.Fd, aData, aSize, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      return n;
    }
  }

  ssize_t write(const char* aData, size_t aSize) override {
    size_t done = 0;
    while (done < aSize) {
      if (!WaitFor(FConnection.Fd, POLLOUT, kWriteWaitMs)) return -1;
      const ssize_t n = ::send(FConnection.Fd, aData + done, aSize - done, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return -1;
      }
      done += size_t(n);
    }
    return ssize_t(done);
  }

  void get_remote_ip_and_port(std::string& anIp, int& aPort) const override {
    sockaddr_storage a{};
    socklen_t n = sizeof(a);
    aPort = 0;
    if (::getpeername(FConnection.Fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) anIp = AddressText(a, aPort);
  }
  void get_local_ip_and_port(std::string& anIp, int& aPort) const override {
    sockaddr_storage a{};
    socklen_t n = sizeof(a);
    aPort = 0;
    if (::getsockname(FConnection.Fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) anIp = AddressText(a, aPort);
  }
  socket_t socket() const override { return FConnection.Fd; }

 private:
  TXqvConnection& FConnection;
  TClock::time_point FDeadline;
};

// Where accepted connections wait for their request. One thread watches
// every waiting connection; a connection thread is taken only once a whole
// header is there, so clients that send slowly (or nothing) hold no thread
// and cannot keep others from being answered. A header that does not come
// whole in time, or is too long, ends its connection.
class TXqvConnectionGate {
 public:
  TXqvConnectionGate() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw EInOutError(SystemMessage(errno));
    FWakeRead = fds[0];
    FWakeWrite = fds[1];
    FWatcher = std::thread([this]() { Watch(); });
  }
  ~TXqvConnectionGate() { Stop(); }
  TXqvConnectionGate(const TXqvConnectionGate&) = delete;
  TXqvConnectionGate& operator=(const TXqvConnectionGate&) = delete;

  // Takes over the connection (it closes it in the end).
  void Add(TXqvConnection aConnection) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (!FStopping) {
        FIncoming.push_back(std::move(aConnection));
        aConnection.Fd = -1;
      }
    }
    if (aConnection.Fd >= 0) {
      CloseConnection(aConnection.Fd);
      return;
    }
    Wake();
  }

  // Ends every connection, waiting and served, and the threads.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FStopping) return;
      FStopping = true;
      for (int fd : FServing) ::shutdown(fd, SHUT_RDWR);
    }
    FReadyChanged.notify_all();
    Wake();
    if (FWatcher.joinable()) FWatcher.join();
    for (std::thread& t : FWorkers) t.join();
    FWorkers.clear();
    for (TXqvConnection& c : FIncoming) CloseConnection(c.Fd);
    for (TXqvConnection& c : FReady) CloseConnection(c.Fd);
    FIncoming.clear();
    FReady.clear();
    ::close(FWakeRead);
    ::close(FWakeWrite);
  }

 private:
  void Wake() {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(FWakeWrite, &c, 1);
  }

  void Watch() {
    std::vector<TXqvConnection> waiting;
    std::vector<pollfd> polled;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(FLock);
        if (FStopping) break;
        for (TXqvConnection& c : FIncoming) {
          ::fcntl(c.Fd, F_SETFL, ::fcntl(c.Fd, F_GETFL) | O_NONBLOCK);
          if (HeaderIsComplete(c.Buffer)) {
            Ready(std::move(c));
            continue;
          }
          if (waiting.size() >= kMaxWaitingConnections) {
            const auto oldest = std::min_element(
                waiting.begin(), waiting.end(),
                [](const TXqvConnection& a, const TXqvConnection& b) { return a.Deadline < b.Deadline; });
            CloseConnection(oldest->Fd);
            waiting.erase(oldest);
          }
          waiting.push_back(std::move(c));
        }
        FIncoming.clear();
      }
      TClock::time_point next = TClock::now() + std::chrono::seconds(60);
      polled.assign(1, pollfd{FWakeRead, POLLIN, 0});
      for (const TXqvConnection& c : waiting) {
        polled.push_back(pollfd{c.Fd, POLLIN, 0});
        next = std::min(next, c.Deadline);
      }
      const int n = ::poll(polled.data(), nfds_t(polled.size()), MillisecondsUntil(next));
      if (n < 0 && errno != EINTR) break;
      if (polled[0].revents) {
        char drain[64];
        while (::read(FWakeRead, drain, sizeof(drain)) > 0) {
        }
      }
      const TClock::time_point now = TClock::now();
      std::vector<TXqvConnection> still;
      still.reserve(waiting.size());
      for (size_t i = 0; i < waiting.size(); ++i) {
        TXqvConnection& c = waiting[i];
        if (polled[i + 1].revents) {
          const bool open = ReadAhead(c);
          if (!open) {
            CloseConnection(c.Fd);
            continue;
          }
          if (c.Buffer.size() > kMaxHeaderBytes) {
            SendAndClose(c.Fd, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
                               "Connection: close\r\n\r\n");
            continue;
          }
          if (HeaderIsComplete(c.Buffer)) {
            std::lock_guard<std::mutex> lock(FLock);
            Ready(std::move(c));
            continue;
          }
        }
        if (now >= c.Deadline) {
          // A kept-alive connection that asks nothing more just ends.
          if (c.Buffer.empty())
            CloseConnection(c.Fd);
          else
            SendAndClose(c.Fd, "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          continue;
        }
        still.push_back(std::move(c));
      }
      waiting.swap(still);
    }
    for (TXqvConnection& c : waiting) CloseConnection(c.Fd);
  }

  // Reads what has come; false when the peer closed or the socket failed.
  static bool ReadAhead(TXqvConnection& aConnection) {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(aConnection.Fd, chunk, sizeof(chunk), 0);
      if (n > 0) {
        aConnection.Buffer.append(chunk, size_t(n));
        if (aConnection.Buffer.size() > kMaxHeaderBytes) return true;
        continue;
      }
      if (n == 0) return false;
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
  }

  // With the lock held: hands the connection to a connection thread, making
  // one when none is free and the limit allows.
  void Ready(TXqvConnection&& aConnection) {
    FReady.push_back(std::move(aConnection));
    if (FIdle > 0 || FWorkers.size() >= kMaxConnectionThreads) {
      FReadyChanged.notify_one();
      return;
    }
    try {
      FWorkers.emplace_back([this]() { Serve(); });
    } catch (...) {
      // No thread to be had: a running one takes it when it is free.
      if (FWorkers.empty()) {
        CloseConnection(FReady.back().Fd);
        FReady.pop_back();
      }
    }
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
      ++FIdle;
      FReadyChanged.wait(lock, [this]() { return FStopping || !FReady.empty(); });
      --FIdle;
      if (FStopping) return;
      TXqvConnection c = std::move(FReady.front());
      FReady.pop_front();
      FServing.insert(c.Fd);
      lock.unlock();
      const bool keep = ServeOne(c);
      lock.lock();
      FServing.erase(c.Fd);
      if (!keep) {
        CloseConnection(c.Fd);
        continue;
      }
      c.Deadline = TClock::now() + kHeaderTime;
      if (FStopping) {
        CloseConnection(c.Fd);
        continue;
      }
      FIncoming.push_back(std::move(c));
      lock.unlock();
      Wake();
      lock.lock();
    }
  }

  // One request and its answer; true when the connection stays open for
  // the next one.
  static bool ServeOne(TXqvConnection& aConnection);

  std::mutex FLock;
  std::condition_variable FReadyChanged;
  std::vector<TXqvConnection> FIncoming;
  std::deque<TXqvConnection> FReady;
  std::set<int> FServing;
  std::vector<std::thread> FWorkers;
  size_t FIdle = 0;
  bool FStopping = false;
  int FWakeRead = -1;
  int FWakeWrite = -1;
  std::thread FWatcher;
};

#ifdef XQV_LAZY_CPPHTTPLIB
// The library is bound on its first call, but a class derived from its
// Server names Server's type information, which is data of the library that
// the program needs from the start. Server has no base class, so its type
// information is the C++ run time's plain class record: its own virtual table
// and the mangled name. Records of one type compare equal by that name, so
// this copy stands for the library's wherever the program asks.
namespace {
struct TTypeInfoRecord {
  const void* VirtualTable;
  const char* Name;
};
}  // namespace
extern "C" const void* const _ZTVN10__cxxabiv117__class_type_infoE[];
extern "C" __attribute__((visibility("hidden"))) const TTypeInfoRecord XqvHttplibServerTypeInfo __asm__(
    "_ZTIN7httplib6ServerE");
const TTypeInfoRecord XqvHttplibServerTypeInfo = {&_ZTVN10__cxxabiv117__class_type_infoE[2], "N7httplib6ServerE"};
#endif

// The library's server with the connections handed to the gate: the library
// accepts and parses, the gate decides when a connection is served.
class TXqvGatedServer : public httplib::Server {
 public:
  explicit TXqvGatedServer(TXqvConnectionGate*& aGate) : FGate(aGate) {
    // Accepting only hands the socket over, which never waits.
    new_task_queue = []() { return new TXqvInlineTasks; };
  }

  bool ServeRequest(httplib::Stream& aStream, bool isLast, bool& isClosed) {
    return process_request(aStream, isLast, isClosed, [](httplib::Request&) {});
  }

 private:
  struct TXqvInlineTasks : httplib::TaskQueue {
    void enqueue(std::function<void()> aTask) override { aTask(); }
    void shutdown() override {}
  };

  bool process_and_close_socket(socket_t aSocket) override {
    TXqvConnection c;
    c.Fd = aSocket;
    c.Deadline = TClock::now() + kHeaderTime;
    c.Server = this;
    if (FGate)
      FGate->Add(std::move(c));
    else
      CloseConnection(aSocket);
    return true;
  }

  TXqvConnectionGate*& FGate;
};

bool TXqvConnectionGate::ServeOne(TXqvConnection& aConnection) {
  TXqvConnectionStream stream(aConnection, TClock::now() + kBodyTime);
  bool closed = false;
  const bool last = ++aConnection.Served >= kMaxRequestsPerConnection;
  bool ok = false;
  try {
    ok = aConnection.Server->ServeRequest(stream, last, closed);
  } catch (...) {
    // The connection is lost; the server goes on.
  }
  return ok && !closed && !last;
}

bool HasBody(const httplib::Request& aRequest) {
  return aRequest.has_header("Transfer-Encoding") ||
         (aRequest.has_header("Content-Length") && aRequest.get_header_value("Content-Length") != "0");
}

// Binding sockets are not shared: without SO_REUSEPORT (which the library
// sets by default) a port that another program listens on cannot be taken.
void ListeningSocketOptions(socket_t aSocket) {
  int yes = 1;
  ::setsockopt(aSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

struct TLoopback {
  const char* Host;
  int Family;
};

// Binds a socket of the family to the loopback address and port; 0 or the
// error number.
int TryBind(int aFamily, int aPort) {
  const int s = ::socket(aFamily, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return errno;
  ListeningSocketOptions(s);
  int rc;
  if (aFamily == AF_INET6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(aPort));
    a.sin6_addr = in6addr_loopback;
    rc = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(aPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  }
  const int error = rc == 0 ? 0 : errno;
  ::close(s);
  return error;
}

}  // namespace

// --- The server component -------------------------------------------------------

// The HTTP server: one listening server per loopback address, each accepting
// on a thread of its own.
class TXqvHttpListener {
 public:
  using THandler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit TXqvHttpListener(THandler aHandler) : FHandler(std::move(aHandler)) {}
  ~TXqvHttpListener() { Stop(); }

  bool IsListening() const { return !FBindings.empty(); }

  void Start(int aPort) {
    FGate = std::make_unique<TXqvConnectionGate>();
    FGateRef = FGate.get();
    std::vector<TLoopback> addresses{{"127.0.0.1", AF_INET}};
    // A system without IPv6 has no ::1 to bind; anything else binds it.
    if (TryBind(AF_INET6, 0) == 0) addresses.push_back({"::1", AF_INET6});
    try {
      for (const TLoopback& address : addresses) Listen(address, aPort);
    } catch (...) {
      Stop();
      throw;
    }
  }

  void Stop() {
    for (TBinding& b : FBindings) {
      try {
        b.Server->stop();
        if (b.Thread.joinable()) b.Thread.join();
      } catch (...) {
      }
    }
    // No server accepts any more: the gate ends the connections, then the
    // servers it serves them with go.
    FGateRef = nullptr;
    FGate.reset();
    FBindings.clear();
  }

 private:
  struct TBinding {
    std::unique_ptr<httplib::Server> Server;
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Ended;
  };

  std::unique_ptr<httplib::Server> NewServer(socket_t* aListeningSocket) {
    auto server = std::make_unique<TXqvGatedServer>(FGateRef);
    server->set_socket_options([aListeningSocket](socket_t aSocket) {
      ListeningSocketOptions(aSocket);
      *aListeningSocket = aSocket;
    });
    server->set_payload_max_length(kMaxRequestBody);
    using HR = httplib::Server::HandlerResponse;
    // Every request is answered here, without the library's pattern routing
    // (its regular expressions recurse once per character of the path).
    server->set_pre_routing_handler([this](const httplib::Request& aRequest, httplib::Response& aResponse) {
      const std::string& m = aRequest.method;
      if (m == "GET" || m == "HEAD" || (m == "POST" && !HasBody(aRequest))) {
        FHandler(aRequest, aResponse);
        return HR::Handled;
      }
      // A POST body must be read before the answer (or it would be taken for
      // the next request); the library reads it, finds no route and asks
      // the error handler, which answers then. Other methods get the
      // library's own answer.
      return HR::Unhandled;
    });
    server->set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request& aRequest, httplib::Response& aResponse) {
          if (aRequest.method != "POST" || aResponse.status != 404 || aResponse.has_header("Server"))
            return HR::Unhandled;
          aResponse.status = -1;
          FHandler(aRequest, aResponse);
          if (aResponse.status == -1) aResponse.status = aRequest.ranges.empty() ? 200 : 206;
          return HR::Handled;
        }));
    server->set_exception_handler([](const httplib::Request&, httplib::Response& aResponse, std::exception_ptr) {
      aResponse.status = 500;
    });
    return server;
  }

  void Listen(const TLoopback& anAddress, int aPort) {
    TBinding b;
    socket_t listening = INVALID_SOCKET;
    b.Server = NewServer(&listening);
    if (!b.Server->bind_to_port(anAddress.Host, aPort)) {
      const int error = TryBind(anAddress.Family, aPort);
      const QString reason = error ? SystemMessage(error) : XqvTr("the address cannot be bound");
      throw EInOutError(Format(XqvTr("The web server cannot listen on port %d of %s: %s"),
                               {aPort, QString::fromLatin1(anAddress.Host), reason}));
    }
    // The library listens with a backlog of 5: a page that opens many
    // connections at once would see some refused and retried a second
    // later. Listening again on the socket only raises the backlog.
    if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
    b.Ended = std::make_shared<std::atomic<bool>>(false);
    httplib::Server* server = b.Server.get();
    b.Thread = std::thread([server, ended = b.Ended]() {
      try {
        server->listen_after_bind();
      } catch (...) {
      }
      ended->store(true);
    });
    // Stop only reaches a server that runs: wait until it does.
    while (!server->is_running() && !b.Ended->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool ended = b.Ended->load() && !server->is_running();
    FBindings.push_back(std::move(b));
    if (ended)
      throw EInOutError(Format(XqvTr("The web server cannot listen on port %d of %s: %s"),
                               {aPort, QString::fromLatin1(anAddress.Host), XqvTr("the server ended")}));
  }

  THandler FHandler;
  std::unique_ptr<TXqvConnectionGate> FGate;
  TXqvConnectionGate* FGateRef = nullptr;
  std::vector<TBinding> FBindings;
};

// --- Media-type table -------------------------------------------------------------

TXqvMimeTable::TXqvMimeTable() {
  for (const auto& pair : kCommonMimeTypes)
    FTypes.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
}

void TXqvMimeTable::AddMimeType(const QString& anExtension, const QString& aMimeType) {
  const QString key = anExtension.toLower();
  if (!FTypes.contains(key)) FTypes.insert(key, aMimeType);
}

QString TXqvMimeTable::GetFileMIMEType(const QString& aFileName) const {
  const qsizetype slash = aFileName.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = aFileName.lastIndexOf(QLatin1Char('.'));
  if (dot > slash) {
    const auto it = FTypes.constFind(aFileName.mid(dot).toLower());
    if (it != FTypes.constEnd()) return it.value();
  }
  return QStringLiteral("application/octet-stream");
}

// --- Path resolution ----------------------------------------------------------------

QByteArray XqvHttpServerResolveFile(const QByteArray& aBasePath, const QByteArray& aDocumentPath) {
  if (aBasePath.isEmpty() || aBasePath.contains('\0') || aDocumentPath.contains('\0')) return QByteArray();
  const QByteArray base = CanonicalPath(aBasePath);
  if (base.isEmpty()) return QByteArray();
  // The separator keeps a path without a leading "/" from naming a sibling
  // of the folder ("out" + "x" is "outx"); the check below would refuse it
  // anyway.
  const QByteArray target = CanonicalPath(aBasePath + '/' + aDocumentPath);
  if (target.isEmpty()) return QByteArray();
  const QByteArray inside = base.endsWith('/') ? base : base + '/';
  if (!target.startsWith(inside) || target.size() == inside.size()) return QByteArray();
  struct stat st;
  if (::stat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return QByteArray();
  return target;
}

// --- Host names ------------------------------------------------------------------------

bool XqvHttpServerHostIsAllowed(const QByteArray& aHost, int aPort) {
  QByteArray host = aHost.trimmed().toLower();
  QByteArray name;
  QByteArray port;
  if (host.startsWith('[')) {
    const qsizetype close = host.indexOf(']');
    if (close < 0) return false;
    name = host.mid(1, close - 1);
    const QByteArray rest = host.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(':')) return false;
      port = rest.mid(1);
    }
    in6_addr a6{};
    if (::inet_pton(AF_INET6, name.constData(), &a6) != 1 || !IN6_IS_ADDR_LOOPBACK(&a6)) return false;
  } else {
    const qsizetype colon = host.indexOf(':');
    name = colon < 0 ? host : host.left(colon);
    if (colon >= 0) port = host.mid(colon + 1);
    in_addr a4{};
    const bool loopbackAddress = name.count('.') == 3 && ::inet_pton(AF_INET, name.constData(), &a4) == 1 &&
                                 (ntohl(a4.s_addr) >> 24) == 127;
    if (name != "localhost" && !loopbackAddress) return false;
  }
  // Without a port the name means port 80.
  if (port.isEmpty()) return aPort == 80;
  bool ok = false;
  const int number = port.toInt(&ok);
  return ok && number == aPort && port.front() != '+' && port.front() != '-';
}

// --- The service ------------------------------------------------------------------------

TXqvCliServiceHttpServer::TXqvCliServiceHttpServer() {
  FBasePath = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  // Failures here are only logged (once the logging service is injected):
  // without a table every file is served as a failure, without a server
  // there is nothing to start.
  try {
    FMIMEMap = std::make_unique<TXqvMimeTable>();
    for (const auto& pair : kOutputMimeTypes)
      FMIMEMap->AddMimeType(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
  } catch (...) {
    FMIMEMap.reset();
    FCreateFailures.append({QStringLiteral("TXqvCliServiceHttpServer.Create TIdMIMETable"),
                            XqvExceptionMessage(std::current_exception())});
  }
  try {
    FHTTPServer = std::make_unique<TXqvHttpListener>(
        [this](const httplib::Request& aRequest, httplib::Response& aResponse) { CommandGet(aRequest, aResponse); });
  } catch (...) {
    FCreateFailures.append({QStringLiteral("TXqvCliServiceHttpServer.Create TIdHTTPServer"),
                            XqvExceptionMessage(std::current_exception())});
  }
}

TXqvCliServiceHttpServer::~TXqvCliServiceHttpServer() {
  Stop();
  FHTTPServer.reset();
  FMIMEMap.reset();
}

void TXqvCliServiceHttpServer::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.Resolve<IXqvServiceDebugLogging>();
  FSvcFiles = aContainer.Resolve<IXqvServiceFiles>();
  for (const QStringList& failure : std::as_const(FCreateFailures)) FSvcDebugLogging->LogText(lvError, failure[0], failure[1]);
  FCreateFailures.clear();
}

bool TXqvCliServiceHttpServer::IsActive() { return FHTTPServer && FHTTPServer->IsListening(); }

void TXqvCliServiceHttpServer::SetBasePath(const QString& aValue) {
  std::lock_guard<std::mutex> lock(FBasePathLock);
  FBasePath = aValue;
}

QString TXqvCliServiceHttpServer::BasePath() const {
  std::lock_guard<std::mutex> lock(FBasePathLock);
  return FBasePath;
}

void TXqvCliServiceHttpServer::SetPort(int aValue) { FPort = aValue; }

void TXqvCliServiceHttpServer::Start() {
  if (!FHTTPServer || FHTTPServer->IsListening()) return;
  // The port is taken as it is: a value that does not fit would otherwise
  // wrap round to another port.
  if (FPort < 1 || FPort > 65535)
    throw EArgumentOutOfRangeException(
        Format(XqvTr("The port %d is not valid: choose a port from 1 to 65535"), {FPort}));
  FFooter = XqvStringSystem().WebServerFooter;
  FListeningPort = FPort;
  FHTTPServer->Start(FPort);
}

void TXqvCliServiceHttpServer::Stop() {
  if (!FHTTPServer || !FHTTPServer->IsListening()) return;
  try {
    FHTTPServer->Stop();
  } catch (...) {
  }
}

void TXqvCliServiceHttpServer::CommandGet(const httplib::Request& aRequest, httplib::Response& aResponse) {
  aResponse.set_header("Server", "0.1");
  aResponse.set_header("Cache-Control", "no-cache");
  // A page of another site can reach a loopback server through a name of
  // its own that resolves here (DNS rebinding): only requests addressed to
  // this server by a loopback name and its port are answered.
  if (!XqvHttpServerHostIsAllowed(QByteArray::fromStdString(aRequest.get_header_value("Host")), FListeningPort)) {
    const QString body = Format(QStringLiteral("<p>%s</p>"),
                                {Escaped(Format(XqvTr("This server answers only requests addressed to localhost, "
                                                      "127.0.0.1 or [::1] on port %d."),
                                                {int(FListeningPort)}))});
    SetPage(aResponse, 421,
            ErrorPage(XqvTr("Error 421: Misdirected Request..."), XqvTr("The request was addressed to another host"),
                      body, FFooter));
    return;
  }
  const QString basePath = BasePath();
  try {
    ServeFileOrNotFound(aRequest, aResponse, basePath);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (FSvcDebugLogging) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        FSvcDebugLogging->LogException(e, QStringLiteral("TXqvCliServiceHttpServer.CommandGet(\"%s\")"),
                                       {QString::fromStdString(aRequest.path)});
      } catch (...) {
      }
    }
    const QString body = Format(QStringLiteral("<h3>%s:</h3><p>%s</p>"),
                                {Escaped(XqvTr("Error details")), Escaped(XqvExceptionMessage(error))});
    SetPage(aResponse, 500,
            ErrorPage(XqvTr("Error 500: Internal Server Error..."), XqvTr("An error occurred on the server"), body,
                      FFooter));
  }
}

void TXqvCliServiceHttpServer::ServeFileOrNotFound(const httplib::Request& aRequest, httplib::Response& aResponse,
                                                   const QString& aBasePath) {
  const QByteArray documentPath = QByteArray::fromStdString(aRequest.path);
  const QByteArray file = XqvHttpServerResolveFile(QFile::encodeName(aBasePath), documentPath);
  if (!file.isEmpty()) {
    // The resolved path holds no link; one put in its place since is not
    // followed, and whatever is not a plain file by now counts as missing.
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      const int error = errno;
      throw EInOutError(Format(XqvTr("Cannot open file \"%s\". %s"),
                               {QString::fromUtf8(documentPath), SystemMessage(error)}));
    }
    auto handle = std::make_shared<TFileHandle>(fd);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      if (!FMIMEMap) throw EInvalidOperation(XqvTr("The media-type table is missing"));
      const std::string type =
          FMIMEMap->GetFileMIMEType(QFile::decodeName(documentPath)).toStdString() + kCharsetSuffix;
      // An empty body goes as text: the library sends a zero-length body
      // reader without any length, so the client would wait for more.
      if (st.st_size == 0) {
        aResponse.set_content(std::string(), type);
        return;
      }
      aResponse.set_content_provider(
          static_cast<size_t>(st.st_size), type,
          [handle](size_t anOffset, size_t aLength, httplib::DataSink& aSink) {
            std::vector<char> buffer(std::min(aLength, kReadChunk));
            while (aLength > 0) {
              const ssize_t n = ::pread(handle->Fd, buffer.data(), std::min(aLength, buffer.size()),
                                        static_cast<off_t>(anOffset));
              if (n < 0 && errno == EINTR) continue;
              // A file that shrank while being sent ends the connection.
              if (n <= 0) return false;
              if (!aSink.write(buffer.data(), static_cast<size_t>(n))) return false;
              anOffset += static_cast<size_t>(n);
              aLength -= static_cast<size_t>(n);
            }
            return true;
          });
      return;
    }
  }
  if (!FSvcFiles) throw EInvalidOperation(XqvTr("The files service is missing"));
  QString list;
  const QStringList files = FSvcFiles->Directory_GetFiles(aBasePath, QStringLiteral("*.htm;*.html"), false);
  if (files.isEmpty()) {
    list = Format(QStringLiteral("<p>%s</p>"), {Escaped(XqvTr("No files available."))});
  } else {
    list = QStringLiteral("<ul>");
    for (const QString& path : files) {
      const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
      // Links from the root, so that they work from the page of any missing
      // path, not only from one directly in the folder.
      const QString href = QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name));
      list += Format(QStringLiteral("<li><a href=\"%s\">%s</a></li>"), {href, Escaped(name)});
    }
    list += QLatin1String("</ul>");
  }
  // The page names what was asked, never where the served folder lies.
  const QString body = Format(QStringLiteral("<p>%s: <code>%s</code><br>%s:</p>%s"),
                              {Escaped(XqvTr("Requested path")), Escaped(QString::fromStdString(aRequest.path)),
                               Escaped(XqvTr("Available HTML files in that directory")), list});
  SetPage(aResponse, 404,
          ErrorPage(XqvTr("Error 404: File Not Found..."), XqvTr("The requested file couldn't be found"), body,
                    FFooter));
}

void RegisterServiceHttpServer(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceHttpServer, TXqvCliServiceHttpServer>();
}
