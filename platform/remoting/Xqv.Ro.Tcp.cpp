/*
 * Carries length-prefixed remoting messages over TLS on TCP, with a listening server and a client
 * channel. On the server, the accept thread hands a new socket to a worker thread, which does the
 * handshake, then reads a request, passes it to the dispatcher and writes the answer until reading
 * or writing fails. Events go out on the same stream from whichever thread raises them, so writes
 * share a lock per connection. On the client, one thread reads frames and sorts them into a single
 * response slot or an event queue, a second thread runs the event handler, and Dispatch sends a
 * request and waits for its answer. Listen and Connect start the threads; Stop and Disconnect shut
 * the streams down to wake them, then join them.
 */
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
using TDeadline = TXqvRoTlsStream::TDeadline;

// Uses the steady clock, so a change of the system time neither shortens nor prolongs a wait.
TDeadline After(int aMs) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs); }

// Each returns 0 or the errno of the failing call; a connection the peer
// closed counts as reset (ECONNRESET), a frame above the limit as EMSGSIZE.
int SendFrame(TXqvRoTlsStream& aStream, const QByteArray& aMessage, TDeadline aDeadline) {
  // Length and message go out in one write. A 5-byte message becomes 05 00 00 00 and its 5 bytes,
  // 9 in all.
  QByteArray frame(4, Qt::Uninitialized);
  qToLittleEndian<qint32>(static_cast<qint32>(aMessage.size()), frame.data());
  frame.append(aMessage);
  return aStream.WriteAll(frame.constData(), static_cast<size_t>(frame.size()), aDeadline);
}
// A frame above the limit ends the connection: the peer's stream can no
// longer be trusted. Nothing is allocated for a frame before its length has
// been checked.
int RecvFrame(TXqvRoTlsStream& aStream, QByteArray& aMessage, qint64 aMax, TDeadline aDeadline) {
  char len[4];
  if (const int e = aStream.ReadAll(len, 4, aDeadline)) return e;
  const qint32 n = qFromLittleEndian<qint32>(len);
  // The length is signed, so four FF bytes read as -1 and are refused like an oversized frame. A
  // length equal to aMax still passes.
  if (n < 0 || n > aMax) return EMSGSIZE;
  aMessage.resize(n);
  // A length of zero is a valid, empty message; nothing more is read for it.
  return n == 0 ? 0 : aStream.ReadAll(aMessage.data(), static_cast<size_t>(n), aDeadline);
}
QString ErrnoText(int aErrno) { return QString::fromLocal8Bit(std::strerror(aErrno)); }

// Byte 5 of a message is its kind (after the 4-byte magic and the version);
// bytes 8 to 11 its sequence.
bool IsEventMessage(const QByteArray& m) {
  return m.size() > 5 && static_cast<quint8>(m[5]) == static_cast<quint8>(TXqvRoMessageKind::Event);
}
// Returns false, leaving aSequence alone, for a message shorter than 12 bytes, as the sequence
// ends at byte 11.
bool SequenceOf(const QByteArray& m, quint32& aSequence) {
  if (m.size() < 12) return false;
  aSequence = qFromLittleEndian<quint32>(m.constData() + 8);
  return true;
}
}  // namespace

// The key under which connections are counted for the per-peer limit, also handed to the
// dispatcher. It carries no port, so several connections from one host share a key.
QString XqvRoPeerKey(const sockaddr* anAddress) {
  char text[INET6_ADDRSTRLEN] = {};
  if (anAddress->sa_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(anAddress);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
  }
  if (anAddress->sa_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(anAddress);
    // An IPv4 client that arrives on an IPv6 socket has its address in the last 4 of the 16 bytes,
    // hence the offset 12. It gets the same key as over a plain IPv4 socket, so it cannot be
    // counted twice under two names.
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
      ::inet_ntop(AF_INET, a->sin6_addr.s6_addr + 12, text, sizeof text);
      return QString::fromLatin1(text);
    }
    in6_addr net = a->sin6_addr;
    // Keeps the first 8 of 16 bytes, which is 64 bits. Two addresses that differ only in the lower
    // half give the same key and share one limit.
    std::memset(net.s6_addr + 8, 0, 8);
    ::inet_ntop(AF_INET6, &net, text, sizeof text);
    return QString::fromLatin1(text) + QStringLiteral("/64");
  }
  // Peers of any other address family share this one key, and so one per-peer count.
  return QStringLiteral("?");
}

// ---- server ----

// The stream lives as long as the connection object (its socket is closed
// with it); Shutdown may be called on it from any thread at any time.
struct TXqvRoTcpServer::Connection {
  Connection(std::shared_ptr<TXqvRoTlsStream> aStream, QString aPeer)
      : Stream(std::move(aStream)), Peer(std::move(aPeer)) {}
  const std::shared_ptr<TXqvRoTlsStream> Stream;
  const QString Peer;
  // Held for a whole frame, since responses from the worker and events from other threads would
  // otherwise mix their bytes on the stream.
  std::mutex WriteLock;
  bool Closed = false;  // under WriteLock: no event is sent any more
  // This set and LoggedIn are touched only by the thread running Serve, so they need no lock.
  std::set<QUuid> ClientIds;
  bool LoggedIn = false;
};

TXqvRoTcpServer::TXqvRoTcpServer(std::shared_ptr<TXqvRoMessageDispatcher> aDispatcher,
                                 TXqvRoEventRepository* aEvents)
    : FDispatcher(std::move(aDispatcher)), FEvents(aEvents) {}

// The threads use this object through a captured pointer, so they must be joined before its
// members go.
TXqvRoTcpServer::~TXqvRoTcpServer() { Stop(); }

void TXqvRoTcpServer::SetIdentity(const TXqvRoTlsIdentity& anIdentity) {
  if (FListenFd >= 0) throw EXqvRoTransportError(QStringLiteral("The server is already listening"));
  FTls = TXqvRoTlsContext::Server(anIdentity);
}

QString TXqvRoTcpServer::CertificateFingerprint() const { return FTls ? FTls->Fingerprint() : QString(); }

void TXqvRoTcpServer::Listen(quint16 aPort, const QString& aBindAddress) {
  if (FListenFd >= 0) throw EXqvRoTransportError(QStringLiteral("The server is already listening"));
  // A certificate made here stays in FTls, and Stop does not drop it. Listening again with the
  // same object therefore shows clients the same fingerprint, which matters to those that pinned
  // it.
  if (!FTls) {
    try {
      FTls = TXqvRoTlsContext::Server(XqvRoMakeSelfSignedIdentity(QStringLiteral("localhost")));
    } catch (const EXqvRoTlsError& e) {
      throw EXqvRoTransportError(QStringLiteral("Cannot make the server's certificate: %1").arg(e.Message));
    }
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Only a numeric address is accepted, so listening never waits for a name lookup.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo* res = nullptr;
  const QByteArray host = aBindAddress.toUtf8();
  const QByteArray port = QByteArray::number(aPort);
  if (::getaddrinfo(host.constData(), port.constData(), &hints, &res) != 0 || !res)
    throw EXqvRoTransportError(QStringLiteral("Invalid listening address \"%1\"").arg(aBindAddress));
  const int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || ::bind(fd, res->ai_addr, res->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
    // Saved first, because close and freeaddrinfo may overwrite errno.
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
  // Asks the socket rather than copying aPort: with port 0 the system picks a free port, and this
  // is how it becomes known.
  FPort = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  // A byte written to this pipe wakes the accept thread out of poll, which could otherwise sleep
  // with no time limit.
  if (::pipe2(FWakePipe, O_CLOEXEC) != 0) {
    ::close(fd);
    throw EXqvRoTransportError(QStringLiteral("Cannot create the server's wake-up pipe"));
  }
  // FListenFd doubles as the mark that the server is listening. It is set only once socket and
  // pipe exist, so after a failed Listen another may be tried and Stop does nothing. It must also
  // be set before the thread starts, which polls it.
  FListenFd = fd;
  FStopping = false;
  FAcceptThread = std::thread([this] { AcceptLoop(); });
}

void TXqvRoTcpServer::AcceptLoop() {
  int pause = -1;
  for (;;) {
    pollfd fds[2] = {{FListenFd, POLLIN, 0}, {FWakePipe[0], POLLIN, 0}};
    const int k = ::poll(fds, 2, pause);
    if (k < 0 && errno == EINTR) continue;
    // The wake-up byte is not read, as one is enough to end the loop. A poll failure other than an
    // interruption ends it too.
    if (k < 0 || (fds[1].revents & POLLIN)) return;
    pause = -1;
    if (!(fds[0].revents & POLLIN)) continue;
    sockaddr_storage addr{};
    socklen_t alen = sizeof addr;
    const int cfd = ::accept4(FListenFd, reinterpret_cast<sockaddr*>(&addr), &alen, SOCK_CLOEXEC);
    if (cfd < 0) {
      // Out of descriptors or memory: the waiting connection stays queued,
      // so wait a little instead of spinning on it.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pause = 100;
      continue;
    }
    Accepted(cfd, XqvRoPeerKey(reinterpret_cast<const sockaddr*>(&addr)));
    std::lock_guard<std::mutex> g(FLock);
    if (FStopping) return;
  }
}

// Takes over aFd: on each path it is either closed here or owned by a stream. Runs on the accept
// thread and holds FLock while it counts and registers, so the limits are checked against a stable
// list.
void TXqvRoTcpServer::Accepted(int aFd, const QString& aPeer) {
  QString refusal;
  {
    std::lock_guard<std::mutex> g(FLock);
    if (FStopping) {
      ::close(aFd);
      return;
    }
    // Threads of connections that have ended are joined here, so a long-running
    // server does not collect them.
    for (auto it = FWorkers.begin(); it != FWorkers.end();) {
      // Done is set after Serve has returned and so released FLock. Joining under FLock thus
      // cannot deadlock and waits only for the thread's last steps.
      if (it->Done->load()) {
        it->Thread.join();
        it = FWorkers.erase(it);
      } else {
        ++it;
      }
    }
    int fromPeer = 0;
    // FConnections holds a connection until its Serve has cleaned up, so one still in its
    // handshake counts too. With a limit of 2 per peer and 2 open, the third is refused.
    for (const auto& c : FConnections) fromPeer += c->Peer == aPeer ? 1 : 0;
    if (static_cast<int>(FConnections.size()) >= Limits.MaxConnections)
      refusal = QStringLiteral("the server has %1 connections open").arg(FConnections.size());
    else if (fromPeer >= Limits.MaxConnectionsPerPeer)
      refusal = QStringLiteral("%1 connections from this peer are open").arg(fromPeer);
    if (refusal.isEmpty()) {
      int one = 1;
      ::setsockopt(aFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // Once the stream exists it closes the descriptor itself. A second close in the handler
      // below could hit an unrelated descriptor that had meanwhile been given the same number.
      bool owned = false;  // by a stream, which closes it
      try {
        auto stream = std::make_shared<TXqvRoTlsStream>(aFd, FTls);
        owned = true;
        auto conn = std::make_shared<Connection>(std::move(stream), aPeer);
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The worker may start, and even fail its handshake, before the two lines after it have
        // run. Serve needs FLock to remove its connection, and that lock is held here, so the
        // removal always finds the entry already added.
        std::thread worker([this, conn, done] {
          Serve(conn);
          done->store(true);
        });
        FConnections.push_back(conn);
        FWorkers.push_back(Worker{std::move(worker), done});
        return;
      } catch (const std::exception&) {
        // No thread (or no memory) for it: the connection is closed.
        if (!owned) ::close(aFd);
        return;
      }
    }
  }
  // Closed before a byte is read: a refused peer costs no thread and no TLS.
  ::close(aFd);
  // Called without FLock, so the handler may ask for ConnectionCount. What it throws is dropped,
  // or it would end the accept thread.
  if (OnConnectionRefused) {
    try {
      OnConnectionRefused(aPeer, refusal);
    } catch (...) {
    }
  }
}

// Body of one worker thread, handling one request at a time. When the loop ends it undoes its
// registrations in order: stream, sinks, the Closed mark, then the entry in FConnections.
void TXqvRoTcpServer::Serve(std::shared_ptr<Connection> aConn) {
  TXqvRoTlsStream& stream = *aConn->Stream;
  // Before login everything the peer sends must come quickly and be small.
  auto readDeadline = [&]() -> TDeadline { return aConn->LoggedIn ? TDeadline() : After(Limits.LoginTimeoutMs); };
  auto frameLimit = [&] {
    return aConn->LoggedIn ? MaxMessageSize : std::min<qint64>(MaxMessageSize, Limits.MaxFrameBeforeLogin);
  };
  QByteArray request;
  if (stream.Handshake(After(Limits.LoginTimeoutMs)) == 0) {
    while (RecvFrame(stream, request, frameLimit(), readDeadline()) == 0) {
      TXqvRoMessage decoded, answer;
      QByteArray response;
      bool decodedOk = false;
      try {
        decoded = XqvRoDecodeMessage(request);
        decodedOk = true;
      } catch (...) {
      }
      if (decodedOk && !decoded.ClientId.isNull() && !aConn->ClientIds.count(decoded.ClientId)) {
        // Ends the connection without an answer when a further new id would pass the limit. Ids
        // already seen do not get here, so repeating one costs nothing.
        if (static_cast<int>(aConn->ClientIds.size()) >= Limits.MaxClientIdsPerConnection) break;
        aConn->ClientIds.insert(decoded.ClientId);
        // This connection becomes the event receiver of the client.
        if (FEvents) {
          // A weak pointer, because the repository may keep the sink longer than the connection
          // lives. A strong one would keep the stream and its socket open until the sink was
          // removed.
          std::weak_ptr<Connection> weak = aConn;
          const int sendTimeout = Limits.SendTimeoutMs;
          FEvents->RegisterSink(decoded.ClientId, [weak, sendTimeout](const QByteArray& aEvent) {
            if (auto c = weak.lock()) {
              std::lock_guard<std::mutex> g(c->WriteLock);
              // A failed or timed-out send may have left half a frame on the stream, so it can't
              // be used further. The shutdown also makes the worker's pending read fail, and Serve
              // then cleans up.
              if (!c->Closed && SendFrame(*c->Stream, aEvent, After(sendTimeout)) != 0) c->Stream->Shutdown();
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
      if (decodedOk) {
        try {
          answer = FDispatcher->Process(decoded, false, aConn->Peer);
          response = XqvRoEncodeMessage(answer);
        } catch (...) {
          decodedOk = false;
        }
      }
      // Undecodable request: the dispatcher's own error answer.
      if (!decodedOk) response = FDispatcher->ProcessMessage(request, false);
      // Frees a possibly large request before the wait for the next frame, which may be long.
      request = QByteArray();
      // Checked after the request has been processed, so the login request itself is still held to
      // the small limit and the next frame has the large one. Once set, LoggedIn stays set for the
      // life of the connection.
      if (!aConn->LoggedIn)
        for (const QUuid& id : aConn->ClientIds)
          if (FDispatcher->HasSession(id)) aConn->LoggedIn = true;
      {
        std::lock_guard<std::mutex> g(aConn->WriteLock);
        if (SendFrame(stream, response, After(Limits.SendTimeoutMs)) != 0) break;
      }
      // Without a decoded request there is nothing to hand to the handler.
      if (decodedOk) {
        TRequestServed served;
        {
          std::lock_guard<std::mutex> g(FLock);
          // Copied under the lock and called outside it, so the handler may itself use methods
          // that take FLock.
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
  }
  stream.Shutdown();
  for (const QUuid& id : aConn->ClientIds) {
    if (FEvents) FEvents->UnregisterSink(id);
    if (OnClientDisconnected) {
      try {
        OnClientDisconnected(id);
      } catch (...) {
      }
    }
  }
  {
    // Waits for an event being sent to finish. A sink that had already obtained the connection
    // then finds Closed set and sends nothing.
    std::lock_guard<std::mutex> w(aConn->WriteLock);
    aConn->Closed = true;
  }
  std::lock_guard<std::mutex> g(FLock);
  for (auto it = FConnections.begin(); it != FConnections.end(); ++it)
    if (it->get() == aConn.get()) {
      FConnections.erase(it);
      break;
    }
}

// Does nothing when the server is not listening, so it may be called repeatedly. It joins the
// accept thread and the workers, so it must be called from none of them, which rules out the
// server's own callbacks.
void TXqvRoTcpServer::Stop() {
  if (FListenFd < 0) return;
  std::vector<Worker> workers;
  auto shutdownAll = [this] {
    std::lock_guard<std::mutex> g(FLock);
    // Set under FLock, the lock Accepted checks it under: a connection is either already in the
    // list and shut down here, or closed by Accepted.
    FStopping = true;
    for (auto& c : FConnections) c->Stream->Shutdown();
  };
  shutdownAll();
  const char b = 1;
  (void)!::write(FWakePipe[1], &b, 1);
  if (FAcceptThread.joinable()) FAcceptThread.join();
  shutdownAll();
  {
    std::lock_guard<std::mutex> g(FLock);
    // Taken out of the object so that the joins run without FLock, which each worker needs to
    // remove its connection before it can end.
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

// A request whose handler was already copied may still call the previous one after this returns.
void TXqvRoTcpServer::SetOnRequestServed(TRequestServed aHandler) {
  std::lock_guard<std::mutex> g(FLock);
  FOnRequestServed = std::move(aHandler);
}

int TXqvRoTcpServer::ConnectionCount() const {
  std::lock_guard<std::mutex> g(FLock);
  return static_cast<int>(FConnections.size());
}

// ---- client ----

namespace {
std::shared_ptr<TXqvRoTlsContext> ClientTls() {
  // One client context, made on first use and shared by the channels of the process.
  static const std::shared_ptr<TXqvRoTlsContext> ctx = TXqvRoTlsContext::Client();
  return ctx;
}
}  // namespace

TXqvRoTcpChannel::~TXqvRoTcpChannel() { Disconnect(); }

// Replaces whatever check was set before. The texts are compared exactly, so the fingerprint must
// be in the form ServerFingerprint returns. An empty result accepts the certificate; other text is
// the reason for refusing it.
void TXqvRoTcpChannel::PinCertificate(const QString& aFingerprint) {
  CheckServerCertificate = [aFingerprint](const QString& aSeen) {
    return aSeen == aFingerprint ? QString()
                                 : QStringLiteral("The server's certificate is %1, not %2").arg(aSeen, aFingerprint);
  };
}

QString TXqvRoTcpChannel::ServerFingerprint() const {
  std::lock_guard<std::mutex> g(FLock);
  return FConnected ? FServerFingerprint : QString();
}

void TXqvRoTcpChannel::Connect(const QString& aHost, quint16 aPort, int aTimeoutMs) {
  // Disconnect would leave the event thread unjoined when called from it, and assigning a new
  // thread over a joinable one terminates the process.
  if (FEvents.joinable() && FEvents.get_id() == std::this_thread::get_id())
    throw EXqvRoTransportError(QStringLiteral("An event handler cannot connect its own channel"));
  Disconnect();
  const auto deadline = After(aTimeoutMs);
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
  // Tries the addresses in turn until one connects; if none does, the error of the last attempt is
  // reported.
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
      // Writable only means the attempt has ended; SO_ERROR tells how. For a refused connection
      // poll returns 1 and soerr is ECONNREFUSED, so rc becomes -1 and the next address is tried.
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
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto stream = std::make_shared<TXqvRoTlsStream>(fd, ClientTls());
  const QString server = QStringLiteral("%1:%2").arg(aHost).arg(aPort);
  if (const int e = stream->Handshake(deadline)) {
    QString why;
    if (e == ETIMEDOUT)
      why = QStringLiteral("%1 did not set up a secure connection in time").arg(server);
    else if (e == ECONNRESET)
      why = QStringLiteral("%1 closed the connection before it was secured (it may be serving too many "
                           "connections, or it is no project server)")
                .arg(server);
    else
      why = QStringLiteral("No secure connection with %1 could be set up: %2")
                .arg(server, e == ECONNABORTED ? stream->ErrorText() : ErrnoText(e));
    throw EXqvRoTransportError(why, XqvRoWinsockError(e == ETIMEDOUT ? ETIMEDOUT : ECONNABORTED));
  }
  // Judged before a byte of a request (a password) is sent.
  const QString fingerprint = stream->PeerFingerprint();
  // Without a check, or without a certificate to judge, the connection is refused rather than
  // accepted. On refusal the local stream is released by the exception and the channel stays
  // disconnected.
  const QString refusal = !CheckServerCertificate
                              ? QStringLiteral("The certificate of %1 cannot be checked").arg(server)
                              : fingerprint.isEmpty() ? QStringLiteral("%1 sent no certificate").arg(server)
                                                      : CheckServerCertificate(fingerprint);
  if (!refusal.isEmpty()) throw EXqvRoTransportError(refusal, XqvRoWinsockError(ECONNABORTED));
  {
    // The state of the previous connection is cleared before the threads start, since both read it
    // at once.
    std::lock_guard<std::mutex> g(FLock);
    FStream = std::move(stream);
    FServerFingerprint = fingerprint;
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

// Runs on the receiver thread, the only one that reads from the stream. It ends when a read fails,
// whether the peer, the network or Disconnect caused it.
void TXqvRoTcpChannel::ReceiveLoop() {
  QByteArray frame;
  int err;
  std::shared_ptr<TXqvRoTlsStream> stream;
  {
    std::lock_guard<std::mutex> g(FLock);
    stream = FStream;
  }
  while ((err = RecvFrame(*stream, frame, MaxMessageSize, TDeadline())) == 0) {
    std::lock_guard<std::mutex> g(FLock);
    // When the queue is full the new event is dropped and the queued ones stay, so a slow handler
    // cannot make memory grow or hold up responses.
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
    // There is one slot, and a later response overwrites one nobody fetched. That suffices,
    // because Dispatch lets only one request wait at a time.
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
      // Kept for the next Dispatch, which reports it. After a requested disconnect it isn't set
      // here, as that is no broken connection.
      FBrokenCode = XqvRoWinsockError(err);
      // A request being sent learns at once that nobody will answer.
      stream->Shutdown();
    }
    FConnected = false;
    FCond.notify_all();
  }
  // Runs on the receiver thread without FLock, and Disconnect joins that thread, so the handler
  // must not call it. Events still queued go on being delivered by the event thread meanwhile.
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
    // Checked before the queue, so stopping wins over events that still wait.
    if (FStopEvents) break;
    const QByteArray frame = std::move(FEventQueue.front());
    FEventQueue.pop_front();
    // A copy, so SetEventHandler can swap the handler during a delivery. With none set, the event
    // has already left the queue and is lost.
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
    if (!FStream) {
      FStopEvents = true;
      FEventCond.notify_all();
    } else {
      // Set before the shutdown, whose failed read makes ReceiveLoop look at it; the other way
      // round, a wanted end could be recorded as a broken connection.
      FRequested = true;
      FStream->Shutdown();
    }
  }
  // The receiver ends first because it fills the event queue. FLock is free by now, as both
  // threads need it to finish.
  if (FReceiver.joinable()) FReceiver.join();
  StopEvents();
  // Declared before the guard and so destroyed after it: the stream is released once FLock is
  // free.
  std::shared_ptr<TXqvRoTlsStream> closing;
  std::lock_guard<std::mutex> g(FLock);
  closing = std::move(FStream);
  FConnected = false;
}

// When this returns on another thread, the old handler is no longer running, so what it uses may
// be freed. The caller must hold no lock that handler needs. On the event thread it doesn't wait,
// since it would wait for itself.
void TXqvRoTcpChannel::SetEventHandler(std::function<void(const TXqvRoMessage&)> aHandler) {
  std::function<void(const TXqvRoMessage&)> previous;
  {
    std::unique_lock<std::mutex> g(FLock);
    previous = std::exchange(FOnEvent, std::move(aHandler));
    if (std::this_thread::get_id() != FEventThreadId && FDelivering) {
      // Until the delivery in progress (the previous handler's) has ended,
      // or a later one (the new handler's) has started.
      const quint64 started = FDeliveries;
      // The count covers a waiter that wakes late. If delivery 5 ends and 6 starts before it runs,
      // FDelivering is true again, but 6 differs from 5 and the wait ends.
      FDeliveredCond.wait(g, [&] { return !FDelivering || FDeliveries != started; });
    }
  }
}

bool TXqvRoTcpChannel::IsConnected() const {
  // Turns false as soon as the receiver has ended, although the stream is kept until Disconnect.
  std::lock_guard<std::mutex> g(FLock);
  return FConnected;
}

QByteArray TXqvRoTcpChannel::Dispatch(const QByteArray& aRequest) {
  // Held for the whole call, so concurrent callers queue up and their requests never overlap.
  // FLock is released while sending, so the receiver can go on storing frames.
  std::lock_guard<std::mutex> call(FCallLock);
  std::unique_lock<std::mutex> g(FLock);
  if (!FConnected) {
    if (FBrokenCode != 0)
      throw EXqvRoTransportError(QStringLiteral("The connection with the server has been broken"), FBrokenCode);
    throw EXqvRoTransportError(QStringLiteral("Not connected to the server"));
  }
  FHaveResponse = false;
  const std::shared_ptr<TXqvRoTlsStream> stream = FStream;
  quint32 sequence = 0;
  const bool matchSequence = SequenceOf(aRequest, sequence);
  g.unlock();
  // One deadline for sending and waiting together. Time spent in the queue for FCallLock does not
  // count.
  const auto deadline = After(ResponseTimeoutMs);
  if (const int err = SendFrame(*stream, aRequest, deadline))
    throw EXqvRoTransportError(QStringLiteral("The connection with the server has been broken: %1").arg(ErrnoText(err)),
                               XqvRoWinsockError(err));
  g.lock();
  for (;;) {
    if (!FCond.wait_until(g, *deadline, [this] { return FHaveResponse || !FConnected; }))
      throw EXqvRoTransportError(QStringLiteral("The server did not answer in time"), XqvRoWinsockError(ETIMEDOUT));
    // The response is looked at first, so an answer that arrived just before the connection broke
    // is still returned.
    if (!FHaveResponse)
      throw EXqvRoTransportError(QStringLiteral("The connection with the server has been broken"),
                                 FBrokenCode != 0 ? FBrokenCode : XqvRoWinsockError(ECONNRESET));
    // Cleared before the comparison, so that after a mismatch the loop really waits. If request 7
    // timed out and 8 is pending, an answer carrying 7 is skipped and the wait goes on under the
    // same deadline. A message too short to hold a sequence is accepted as it is.
    FHaveResponse = false;
    quint32 answered = 0;
    // The late answer to a request that timed out is not this one's.
    if (matchSequence && SequenceOf(FResponse, answered) && answered != sequence) continue;
    return std::move(FResponse);
  }
}
