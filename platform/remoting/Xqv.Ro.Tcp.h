#pragma once
// The TCP channel: the same messages as the in-process channel, each framed
// as a 4-byte little-endian length followed by the message, plus server
// events pushed to the client on the same connection. Every connection is
// TLS (see Xqv.Ro.Tls.h): the client pins the server's certificate. The
// server listens on the loopback address unless another address is
// configured.
#include <QString>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.Message.h"
#include "Xqv.Ro.Tls.h"

class TXqvRoMessageDispatcher;
class TXqvRoEventRepository;
struct sockaddr;

// What a server grants a connection. A connection counts as logged in from
// the request after which one of its client ids has a session, and stays so.
struct TXqvRoTcpLimits {
  int MaxConnections = 256;        // open at once, from all peers
  int MaxConnectionsPerPeer = 64;  // open at once, from one peer (XqvRoPeerKey)
  // Before login: the largest frame, and how long the TLS handshake and
  // each frame may take (an idle or slow peer is dropped).
  qint64 MaxFrameBeforeLogin = 16 * 1024;
  int LoginTimeoutMs = 20000;
  // A peer that takes no answer or event for this long is dropped.
  int SendTimeoutMs = 60000;
  // A program's connection carries one client id; more than this many end it.
  int MaxClientIdsPerConnection = 4;
};

// The peer a network address belongs to, for the limits per peer: the IPv4
// address (also when it comes mapped into IPv6), or the /64 network of an
// IPv6 address (one host commonly holds all of them).
QString XqvRoPeerKey(const sockaddr* anAddress);

class TXqvRoTcpServer {
 public:
  TXqvRoTcpServer(std::shared_ptr<TXqvRoMessageDispatcher> aDispatcher, TXqvRoEventRepository* aEvents);
  ~TXqvRoTcpServer();
  TXqvRoTcpServer(const TXqvRoTcpServer&) = delete;
  TXqvRoTcpServer& operator=(const TXqvRoTcpServer&) = delete;

  // The key and certificate the server presents (before Listen). Raises
  // EXqvRoTlsError when they cannot be used. Without one, Listen makes a
  // self-signed certificate that lives as long as the server.
  void SetIdentity(const TXqvRoTlsIdentity& anIdentity);
  // The fingerprint clients pin (once listening, or after SetIdentity).
  QString CertificateFingerprint() const;

  // Port 0 takes a free port (see Port()). Raises EXqvRoTransportError when
  // the address cannot be bound.
  void Listen(quint16 aPort, const QString& aBindAddress = QStringLiteral("127.0.0.1"));
  quint16 Port() const { return FPort; }
  bool IsListening() const { return FListenFd >= 0; }
  // Closes the listener and every connection and waits for their threads.
  void Stop();
  int ConnectionCount() const;

  // Called on the connection's thread: when a connection sends a client id
  // for the first time, and for each client id of a closed connection.
  std::function<void(const QUuid&)> OnClientConnected;
  std::function<void(const QUuid&)> OnClientDisconnected;
  // Called on the connection's thread after each request was answered (the
  // answer is on its way to the client): a host that raises events of its own
  // looks at what was done here. May be set at any time.
  using TRequestServed = std::function<void(const TXqvRoMessage& aRequest, const TXqvRoMessage& aResponse)>;
  void SetOnRequestServed(TRequestServed aHandler);
  // Called on the accepting thread for a connection closed at once because a
  // limit was reached (aPeer as XqvRoPeerKey gives it). Set before Listen.
  std::function<void(const QString& aPeer, const QString& aReason)> OnConnectionRefused;
  qint64 MaxMessageSize = TXqvRoLimits{}.MaxMessageSize;  // of a logged-in connection
  TXqvRoTcpLimits Limits;

 private:
  struct Connection;
  void AcceptLoop();
  void Accepted(int aFd, const QString& aPeer);
  void Serve(std::shared_ptr<Connection> aConn);

  std::shared_ptr<TXqvRoMessageDispatcher> FDispatcher;
  TXqvRoEventRepository* FEvents;
  std::shared_ptr<TXqvRoTlsContext> FTls;
  int FListenFd = -1;
  int FWakePipe[2] = {-1, -1};
  quint16 FPort = 0;
  std::thread FAcceptThread;
  mutable std::mutex FLock;
  std::vector<std::shared_ptr<Connection>> FConnections;
  struct Worker {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  std::vector<Worker> FWorkers;
  bool FStopping = false;
  TRequestServed FOnRequestServed;  // under FLock
};

// Client side: a connection to a TCP server. Connect sets up TLS and asks
// CheckServerCertificate about the server's certificate before anything is
// sent. Dispatch sends one request and waits for its response (a late answer to an earlier request that timed out
// is recognised by its sequence number and dropped). Transport failures
// raise EXqvRoTransportError with the failing socket call's Winsock number.
//
// Events are read by the receiver thread with the responses and delivered
// from a queue, one at a time and in their order, on a thread of their own:
// an event handler may wait for a thread that is waiting for a response.
class TXqvRoTcpChannel : public IXqvRoTransportChannel {
 public:
  TXqvRoTcpChannel() = default;
  ~TXqvRoTcpChannel() override;

  // Raises EXqvRoTransportError when the server cannot be reached (10061
  // refused, 10060 no answer within aTimeoutMs, 11001 unknown host, ...), and
  // with 10053 when no secure connection could be set up or the server's
  // certificate was refused (the message says which).
  void Connect(const QString& aHost, quint16 aPort, int aTimeoutMs = 5000);
  // Closes the connection, drops the events not yet delivered and waits for
  // the receiver and event threads, so it also waits for a delivery in
  // progress: an event handler must never wait for the thread that
  // disconnects (nor call Disconnect itself).
  void Disconnect();
  bool IsConnected() const;
  QByteArray Dispatch(const QByteArray& aRequest) override;

  // Judges the server's certificate by its fingerprint (see
  // XqvRoCertificateFingerprint) on the connecting thread: an empty answer
  // accepts it, any other text is the reason Connect refuses the server
  // with. Without a check every server is refused. Set before Connect.
  std::function<QString(const QString& aFingerprint)> CheckServerCertificate;
  // A check that accepts only the certificate with aFingerprint.
  void PinCertificate(const QString& aFingerprint);
  // The fingerprint of the server connected to (empty when not connected).
  QString ServerFingerprint() const;

  int ResponseTimeoutMs = 120000;
  qint64 MaxMessageSize = TXqvRoLimits{}.MaxMessageSize;
  // Events beyond this many waiting for delivery are dropped.
  int MaxQueuedEvents = 65536;
  // The event handler (null: events dropped). Replacing it waits until a
  // delivery to the previous handler has ended (unless called from that
  // delivery), so the previous handler is never called after this returns.
  void SetEventHandler(std::function<void(const TXqvRoMessage& aEvent)> aHandler);
  // Runs on the receiver thread when the connection has ended; aRequested is
  // true when Disconnect ended it. Set before Connect.
  std::function<void(bool aRequested)> OnDisconnected;

 private:
  void ReceiveLoop();
  void EventLoop();
  void StopEvents();

  mutable std::mutex FLock;
  std::condition_variable FCond;  // responses and the end of the connection
  std::mutex FCallLock;           // one request at a time
  std::shared_ptr<TXqvRoTlsStream> FStream;
  QString FServerFingerprint;
  bool FConnected = false;
  bool FRequested = false;
  int FBrokenCode = 0;  // why the connection ended when nobody asked for it
  bool FHaveResponse = false;
  QByteArray FResponse;
  std::thread FReceiver;

  std::thread FEvents;
  std::thread::id FEventThreadId;
  std::condition_variable FEventCond;      // queued events and the stop
  std::condition_variable FDeliveredCond;  // a delivery has ended
  std::deque<QByteArray> FEventQueue;
  bool FStopEvents = false;
  bool FDelivering = false;
  quint64 FDeliveries = 0;  // deliveries started
  std::function<void(const TXqvRoMessage&)> FOnEvent;
};
