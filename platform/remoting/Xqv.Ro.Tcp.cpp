#include "Xqv.Ro.Tcp.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Xqv.Ro.Server.h"

namespace {
// Each returns 0 or the errno of the failing call; a connection the peer
// closed counts as reset (ECONNRESET), a frame above the limit as EMSGSIZE.
int SendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return errno;
    if (k == 0) return ECONNRESET;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return 0;
}
int RecvAll(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::recv(fd, p, n, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return errno;
    if (k == 0) return ECONNRESET;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return 0;
}
int SendFrame(int fd, const QByteArray& aMessage) {
  QByteArray frame(4, Qt::Uninitialized);
  qToLittleEndian<qint32>(static_cast<qint32>(aMessage.size()), frame.data());
  frame.append(aMessage);
  return SendAll(fd, frame.constData(), static_cast<size_t>(frame.size()));
}
// A frame above the limit ends the connection: the peer's stream can no
// longer be trusted.
int RecvFrame(int fd, QByteArray& aMessage, qint64 aMax) {
  char len[4];
  if (const int e = RecvAll(fd, len, 4)) return e;
  const qint32 n = qFromLittleEndian<qint32>(len);
  if (n < 0 || n > aMax) return EMSGSIZE;
  aMessage.resize(n);
  return n == 0 ? 0 : RecvAll(fd, aMessage.data(), static_cast<size_t>(n));
}
QString ErrnoText(int aErrno) { return QString::fromLocal8Bit(std::strerror(aErrno)); }

// Byte 5 of a message is its kind (after the 4-byte magic and the version);
// bytes 8 to 11 its sequence.
bool IsEventMessage(const QByteArray& m) {
  return m.size() > 5 && static_cast<quint8>(m[5]) == static_cast<quint8>(TXqvRoMessageKind::Event);
}
bool SequenceOf(const QByteArray& m, quint32& aSequence) {
  if (m.size() < 12) return false;
  aSequence = qFromLittleEndian<quint32>(m.constData() + 8);
  return true;
}
}  // namespace

// ---- server ----

struct TXqvRoTcpServer::Connection {
  int Fd = -1;
  std::mutex WriteLock;
  std::set<QUuid> ClientIds;
};

TXqvRoTcpServer::TXqvRoTcpServer(std::shared_ptr<TXqvRoMessageDispatcher> aDispatcher,
                                 TXqvRoEventRepository* aEvents)
    : FDispatcher(std::move(aDispatcher)), FEvents(aEvents) {}

TXqvRoTcpServer::~TXqvRoTcpServer() { Stop(); }

void TXqvRoTcpServer::Listen(quint16 aPort, const QString& aBindAddress) {
  if (FListenFd >= 0) throw EXqvRoTransportError(QStringLiteral("The server is already listening"));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo* res = nullptr;
  const QByteArray host = aBindAddress.toUtf8();
  const QByteArray port = QByteArray::number(aPort);
  if (::getaddrinfo(host.constData(), port.constData(), &hints, &res) != 0 || !res)
    throw EXqvRoTransportError(QStringLiteral("Invalid listening address \"%1\"").arg(aBindAddress));
  const int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || ::bind(fd, res->ai_addr, res->ai_addrlen) != 0 || ::listen(fd, 16) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::freeaddrinfo(res);
    throw EXqvRoTransportError(
        QStringLiteral("Cannot listen on %1:%2: %3").arg(aBindAddress).arg(aPort).arg(ErrnoText(err)),
        XqvRoWinsockError(err));
  }
  ::freeaddrinfo(res);
  sockaddr_storage addr{};
  socklen_t alen = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen);
  FPort = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  if (::pipe2(FWakePipe, O_CLOEXEC) != 0) {
    ::close(fd);
    throw EXqvRoTransportError(QStringLiteral("Cannot create the server's wake-up pipe"));
  }
  FListenFd = fd;
  FStopping = false;
  FAcceptThread = std::thread([this] { AcceptLoop(); });
}

void TXqvRoTcpServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{FListenFd, POLLIN, 0}, {FWakePipe[0], POLLIN, 0}};
    const int k = ::poll(fds, 2, -1);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int cfd = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (cfd < 0) continue;
    int one = 1;
    ::setsockopt(cfd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto conn = std::make_shared<Connection>();
    conn->Fd = cfd;
    std::lock_guard<std::mutex> g(FLock);
    if (FStopping) {
      ::close(cfd);
      return;
    }
    // Threads of connections that have ended are joined here, so a long-running
    // server does not collect them.
    for (auto it = FWorkers.begin(); it != FWorkers.end();) {
      if (it->Done->load()) {
        it->Thread.join();
        it = FWorkers.erase(it);
      } else {
        ++it;
      }
    }
    FConnections.push_back(conn);
    auto done = std::make_shared<std::atomic<bool>>(false);
    FWorkers.push_back(Worker{std::thread([this, conn, done] {
                                Serve(conn);
                                done->store(true);
                              }),
                              done});
  }
}

void TXqvRoTcpServer::Serve(std::shared_ptr<Connection> aConn) {
  QByteArray request;
  while (RecvFrame(aConn->Fd, request, MaxMessageSize) == 0) {
    TXqvRoMessage decoded, answer;
    QByteArray response;
    bool decodedOk = false;
    try {
      decoded = XqvRoDecodeMessage(request);
      decodedOk = true;
      if (!decoded.ClientId.isNull() && aConn->ClientIds.insert(decoded.ClientId).second) {
        // This connection becomes the event receiver of the client.
        if (FEvents) {
          std::weak_ptr<Connection> weak = aConn;
          FEvents->RegisterSink(decoded.ClientId, [weak](const QByteArray& aEvent) {
            if (auto c = weak.lock()) {
              std::lock_guard<std::mutex> g(c->WriteLock);
              if (c->Fd >= 0) SendFrame(c->Fd, aEvent);
            }
          });
        }
        if (OnClientConnected) {
          try {
            OnClientConnected(decoded.ClientId);
          } catch (...) {
          }
        }
      }
      answer = FDispatcher->Process(decoded, false);
      response = XqvRoEncodeMessage(answer);
    } catch (...) {
      // Undecodable request: the dispatcher's own error answer.
      decodedOk = false;
      response = FDispatcher->ProcessMessage(request, false);
    }
    {
      std::lock_guard<std::mutex> g(aConn->WriteLock);
      if (SendFrame(aConn->Fd, response) != 0) break;
    }
    if (decodedOk) {
      TRequestServed served;
      {
        std::lock_guard<std::mutex> g(FLock);
        served = FOnRequestServed;
      }
      if (served) {
        try {
          served(decoded, answer);
        } catch (...) {
        }
      }
    }
  }
  ::shutdown(aConn->Fd, SHUT_RDWR);
  for (const QUuid& id : aConn->ClientIds) {
    if (FEvents) FEvents->UnregisterSink(id);
    if (OnClientDisconnected) {
      try {
        OnClientDisconnected(id);
      } catch (...) {
      }
    }
  }
  std::lock_guard<std::mutex> g(FLock);
  for (auto it = FConnections.begin(); it != FConnections.end(); ++it)
    if (it->get() == aConn.get()) {
      FConnections.erase(it);
      break;
    }
  std::lock_guard<std::mutex> w(aConn->WriteLock);
  ::close(aConn->Fd);
  aConn->Fd = -1;
}

void TXqvRoTcpServer::Stop() {
  if (FListenFd < 0) return;
  std::vector<Worker> workers;
  {
    std::lock_guard<std::mutex> g(FLock);
    FStopping = true;
    for (auto& c : FConnections) ::shutdown(c->Fd, SHUT_RDWR);
  }
  const char b = 1;
  (void)!::write(FWakePipe[1], &b, 1);
  if (FAcceptThread.joinable()) FAcceptThread.join();
  {
    std::lock_guard<std::mutex> g(FLock);
    for (auto& c : FConnections) ::shutdown(c->Fd, SHUT_RDWR);
    workers.swap(FWorkers);
  }
  for (auto& w : workers)
    if (w.Thread.joinable()) w.Thread.join();
  ::close(FListenFd);
  ::close(FWakePipe[0]);
  ::close(FWakePipe[1]);
  FListenFd = -1;
  FWakePipe[0] = FWakePipe[1] = -1;
}

void TXqvRoTcpServer::SetOnRequestServed(TRequestServed aHandler) {
  std::lock_guard<std::mutex> g(FLock);
  FOnRequestServed = std::move(aHandler);
}

int TXqvRoTcpServer::ConnectionCount() const {
  std::lock_guard<std::mutex> g(FLock);
  return static_cast<int>(FConnections.size());
}

// ---- client ----

TXqvRoTcpChannel::~TXqvRoTcpChannel() { Disconnect(); }

void TXqvRoTcpChannel::Connect(const QString& aHost, quint16 aPort, int aTimeoutMs) {
  if (FEvents.joinable() && FEvents.get_id() == std::this_thread::get_id())
    throw EXqvRoTransportError(QStringLiteral("An event handler cannot connect its own channel"));
  Disconnect();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  const QByteArray host = aHost.toUtf8();
  const QByteArray port = QByteArray::number(aPort);
  if (::getaddrinfo(host.constData(), port.constData(), &hints, &res) != 0 || !res)
    throw EXqvRoTransportError(QStringLiteral("Unknown host \"%1\"").arg(aHost), kXqvRoWsaHostNotFound);
  int fd = -1;
  int err = EADDRNOTAVAIL;
  for (addrinfo* a = res; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      err = errno;
      continue;
    }
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0) err = errno;
    if (rc != 0 && err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int k;
      do {
        k = ::poll(&p, 1, aTimeoutMs);
      } while (k < 0 && errno == EINTR);
      if (k == 1) {
        int soerr = 0;
        socklen_t sl = sizeof soerr;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &sl);
        rc = soerr == 0 ? 0 : -1;
        err = soerr;
      } else {
        err = k < 0 ? errno : ETIMEDOUT;
      }
    }
    if (rc == 0) break;
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(res);
  if (fd < 0)
    throw EXqvRoTransportError(QStringLiteral("Cannot connect to %1:%2: %3").arg(aHost).arg(aPort).arg(ErrnoText(err)),
                               XqvRoWinsockError(err));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  {
    std::lock_guard<std::mutex> g(FLock);
    FFd = fd;
    FConnected = true;
    FRequested = false;
    FBrokenCode = 0;
    FHaveResponse = false;
    FStopEvents = false;
    FEventQueue.clear();
  }
  FEvents = std::thread([this] { EventLoop(); });
  FReceiver = std::thread([this] { ReceiveLoop(); });
}

void TXqvRoTcpChannel::ReceiveLoop() {
  QByteArray frame;
  int err;
  while ((err = RecvFrame(FFd, frame, MaxMessageSize)) == 0) {
    std::lock_guard<std::mutex> g(FLock);
    if (IsEventMessage(frame)) {
      // Queued, never delivered here: the handler may wait for a thread that
      // waits for the next response this thread reads.
      if (static_cast<int>(FEventQueue.size()) < MaxQueuedEvents) {
        FEventQueue.push_back(std::move(frame));
        FEventCond.notify_one();
      }
      frame = QByteArray();
      continue;
    }
    FResponse = std::move(frame);
    frame = QByteArray();
    FHaveResponse = true;
    FCond.notify_all();
  }
  bool requested;
  {
    std::lock_guard<std::mutex> g(FLock);
    requested = FRequested;
    if (!requested) {
      FBrokenCode = XqvRoWinsockError(err);
      // A request being sent learns at once that nobody will answer.
      ::shutdown(FFd, SHUT_RDWR);
    }
    FConnected = false;
    FCond.notify_all();
  }
  if (OnDisconnected) {
    try {
      OnDisconnected(requested);
    } catch (...) {
    }
  }
}

void TXqvRoTcpChannel::EventLoop() {
  std::unique_lock<std::mutex> g(FLock);
  FEventThreadId = std::this_thread::get_id();
  for (;;) {
    FEventCond.wait(g, [this] { return FStopEvents || !FEventQueue.empty(); });
    if (FStopEvents) break;
    const QByteArray frame = std::move(FEventQueue.front());
    FEventQueue.pop_front();
    std::function<void(const TXqvRoMessage&)> handler = FOnEvent;
    if (!handler) continue;
    FDelivering = true;
    ++FDeliveries;
    g.unlock();
    try {
      handler(XqvRoDecodeMessage(frame));
    } catch (...) {
      // A broken event or a failing handler must not end the deliveries.
    }
    handler = nullptr;  // released before the delivery counts as ended
    g.lock();
    FDelivering = false;
    FDeliveredCond.notify_all();
  }
  FEventThreadId = std::thread::id();
}

void TXqvRoTcpChannel::StopEvents() {
  {
    std::lock_guard<std::mutex> g(FLock);
    FStopEvents = true;
    FEventQueue.clear();
    FEventCond.notify_all();
  }
  // Called from a delivery, the event thread cannot be joined here; the next
  // Connect or the destructor joins it once the delivery has returned.
  if (FEvents.joinable() && FEvents.get_id() != std::this_thread::get_id()) FEvents.join();
}

void TXqvRoTcpChannel::Disconnect() {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (FFd < 0) {
      FStopEvents = true;
      FEventCond.notify_all();
    } else {
      FRequested = true;
      ::shutdown(FFd, SHUT_RDWR);
    }
  }
  if (FReceiver.joinable()) FReceiver.join();
  StopEvents();
  std::lock_guard<std::mutex> g(FLock);
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FConnected = false;
}

void TXqvRoTcpChannel::SetEventHandler(std::function<void(const TXqvRoMessage&)> aHandler) {
  std::function<void(const TXqvRoMessage&)> previous;
  {
    std::unique_lock<std::mutex> g(FLock);
    previous = std::exchange(FOnEvent, std::move(aHandler));
    if (std::this_thread::get_id() != FEventThreadId && FDelivering) {
      // Until the delivery in progress (the previous handler's) has ended,
      // or a later one (the new handler's) has started.
      const quint64 started = FDeliveries;
      FDeliveredCond.wait(g, [&] { return !FDelivering || FDeliveries != started; });
    }
  }
}

bool TXqvRoTcpChannel::IsConnected() const {
  std::lock_guard<std::mutex> g(FLock);
  return FConnected;
}

QByteArray TXqvRoTcpChannel::Dispatch(const QByteArray& aRequest) {
  std::lock_guard<std::mutex> call(FCallLock);
  std::unique_lock<std::mutex> g(FLock);
  if (!FConnected) {
    if (FBrokenCode != 0)
      throw EXqvRoTransportError(QStringLiteral("The connection with the server has been broken"), FBrokenCode);
    throw EXqvRoTransportError(QStringLiteral("Not connected to the server"));
  }
  FHaveResponse = false;
  const int fd = FFd;
  quint32 sequence = 0;
  const bool matchSequence = SequenceOf(aRequest, sequence);
  g.unlock();
  if (const int err = SendFrame(fd, aRequest))
    throw EXqvRoTransportError(QStringLiteral("The connection with the server has been broken: %1").arg(ErrnoText(err)),
                               XqvRoWinsockError(err));
  g.lock();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ResponseTimeoutMs);
  for (;;) {
    if (!FCond.wait_until(g, deadline, [this] { return FHaveResponse || !FConnected; }))
      throw EXqvRoTransportError(QStringLiteral("The server did not answer in time"), XqvRoWinsockError(ETIMEDOUT));
    if (!FHaveResponse)
      throw EXqvRoTransportError(QStringLiteral("The connection with the server has been broken"),
                                 FBrokenCode != 0 ? FBrokenCode : XqvRoWinsockError(ECONNRESET));
    FHaveResponse = false;
    quint32 answered = 0;
    // The late answer to a request that timed out is not this one's.
    if (matchSequence && SequenceOf(FResponse, answered) && answered != sequence) continue;
    return std::move(FResponse);
  }
}
