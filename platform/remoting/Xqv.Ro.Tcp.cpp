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
bool SendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}
bool RecvAll(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::recv(fd, p, n, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}
bool SendFrame(int fd, const QByteArray& aMessage) {
  QByteArray frame(4, Qt::Uninitialized);
  qToLittleEndian<qint32>(static_cast<qint32>(aMessage.size()), frame.data());
  frame.append(aMessage);
  return SendAll(fd, frame.constData(), static_cast<size_t>(frame.size()));
}
// False on a closed connection or a frame above the limit (the peer is then
// dropped: its stream can no longer be trusted).
bool RecvFrame(int fd, QByteArray& aMessage, qint64 aMax) {
  char len[4];
  if (!RecvAll(fd, len, 4)) return false;
  const qint32 n = qFromLittleEndian<qint32>(len);
  if (n < 0 || n > aMax) return false;
  aMessage.resize(n);
  return n == 0 || RecvAll(fd, aMessage.data(), static_cast<size_t>(n));
}
QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Byte 5 of a message is its kind (after the 4-byte magic and the version).
bool IsEventMessage(const QByteArray& m) {
  return m.size() > 5 && static_cast<quint8>(m[5]) == static_cast<quint8>(TXqvRoMessageKind::Event);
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
    const QString err = ErrnoText();
    if (fd >= 0) ::close(fd);
    ::freeaddrinfo(res);
    throw EXqvRoTransportError(QStringLiteral("Cannot listen on %1:%2: %3").arg(aBindAddress).arg(aPort).arg(err));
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
  while (RecvFrame(aConn->Fd, request, MaxMessageSize)) {
    TXqvRoMessage decoded;
    QByteArray response;
    try {
      decoded = XqvRoDecodeMessage(request);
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
      response = XqvRoEncodeMessage(FDispatcher->Process(decoded, false));
    } catch (...) {
      // Undecodable request: the dispatcher's own error answer.
      response = FDispatcher->ProcessMessage(request, false);
    }
    std::lock_guard<std::mutex> g(aConn->WriteLock);
    if (!SendFrame(aConn->Fd, response)) break;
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

int TXqvRoTcpServer::ConnectionCount() const {
  std::lock_guard<std::mutex> g(FLock);
  return static_cast<int>(FConnections.size());
}

// ---- client ----

TXqvRoTcpChannel::~TXqvRoTcpChannel() { Disconnect(); }

void TXqvRoTcpChannel::Connect(const QString& aHost, quint16 aPort, int aTimeoutMs) {
  Disconnect();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  const QByteArray host = aHost.toUtf8();
  const QByteArray port = QByteArray::number(aPort);
  if (::getaddrinfo(host.constData(), port.constData(), &hints, &res) != 0 || !res)
    throw EXqvRoTransportError(QStringLiteral("Unknown host \"%1\"").arg(aHost));
  int fd = -1;
  QString err = QStringLiteral("no address");
  for (addrinfo* a = res; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, aTimeoutMs) == 1) {
        int soerr = 0;
        socklen_t sl = sizeof soerr;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &sl);
        rc = soerr == 0 ? 0 : -1;
        errno = soerr;
      } else {
        errno = ETIMEDOUT;
      }
    }
    if (rc == 0) break;
    err = ErrnoText();
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(res);
  if (fd < 0) throw EXqvRoTransportError(QStringLiteral("Cannot connect to %1:%2: %3").arg(aHost).arg(aPort).arg(err));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  {
    std::lock_guard<std::mutex> g(FLock);
    FFd = fd;
    FConnected = true;
    FRequested = false;
    FHaveResponse = false;
  }
  FReceiver = std::thread([this] { ReceiveLoop(); });
}

void TXqvRoTcpChannel::ReceiveLoop() {
  QByteArray frame;
  while (RecvFrame(FFd, frame, MaxMessageSize)) {
    if (IsEventMessage(frame)) {
      std::function<void(const TXqvRoMessage&)> handler;
      {
        std::lock_guard<std::mutex> g(FLock);
        handler = FOnEvent;
      }
      if (handler) {
        try {
          handler(XqvRoDecodeMessage(frame));
        } catch (...) {
          // A broken event or a failing handler must not end the connection.
        }
      }
      continue;
    }
    std::lock_guard<std::mutex> g(FLock);
    FResponse = frame;
    FHaveResponse = true;
    FCond.notify_all();
  }
  bool requested;
  {
    std::lock_guard<std::mutex> g(FLock);
    FConnected = false;
    requested = FRequested;
    FCond.notify_all();
  }
  if (OnDisconnected) {
    try {
      OnDisconnected(requested);
    } catch (...) {
    }
  }
}

void TXqvRoTcpChannel::Disconnect() {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (FFd < 0) return;
    FRequested = true;
    ::shutdown(FFd, SHUT_RDWR);
  }
  if (FReceiver.joinable()) FReceiver.join();
  std::lock_guard<std::mutex> g(FLock);
  ::close(FFd);
  FFd = -1;
  FConnected = false;
}

void TXqvRoTcpChannel::SetEventHandler(std::function<void(const TXqvRoMessage&)> aHandler) {
  std::lock_guard<std::mutex> g(FLock);
  FOnEvent = std::move(aHandler);
}

bool TXqvRoTcpChannel::IsConnected() const {
  std::lock_guard<std::mutex> g(FLock);
  return FConnected;
}

QByteArray TXqvRoTcpChannel::Dispatch(const QByteArray& aRequest) {
  std::lock_guard<std::mutex> call(FCallLock);
  std::unique_lock<std::mutex> g(FLock);
  if (!FConnected) throw EXqvRoTransportError(QStringLiteral("Not connected to the server"));
  FHaveResponse = false;
  const int fd = FFd;
  g.unlock();
  if (!SendFrame(fd, aRequest)) throw EXqvRoTransportError(QStringLiteral("The connection with the server has been broken"));
  g.lock();
  if (!FCond.wait_for(g, std::chrono::milliseconds(ResponseTimeoutMs), [this] { return FHaveResponse || !FConnected; }))
    throw EXqvRoTransportError(QStringLiteral("The server did not answer in time"));
  if (!FHaveResponse) throw EXqvRoTransportError(QStringLiteral("The connection with the server has been broken"));
  FHaveResponse = false;
  return std::move(FResponse);
}
