#pragma once
// The TCP channel: the same messages as the in-process channel, each framed
// as a 4-byte little-endian length followed by the message, plus server
// events pushed to the client on the same connection. The server listens on
// the loopback address unless another address is configured.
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

class TXqvRoMessageDispatcher;
class TXqvRoEventRepository;

class TXqvRoTcpServer {
 public:
  TXqvRoTcpServer(std::shared_ptr<TXqvRoMessageDispatcher> aDispatcher, TXqvRoEventRepository* aEvents);
  ~TXqvRoTcpServer();
  TXqvRoTcpServer(const TXqvRoTcpServer&) = delete;
  TXqvRoTcpServer& operator=(const TXqvRoTcpServer&) = delete;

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
  qint64 MaxMessageSize = TXqvRoLimits{}.MaxMessageSize;

 private:
  struct Connection;
  void AcceptLoop();
  void Serve(std::shared_ptr<Connection> aConn);

  std::shared_ptr<TXqvRoMessageDispatcher> FDispatcher;
  TXqvRoEventRepository* FEvents;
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

// Client side: a connection to a TCP server. Dispatch sends one request and
// waits for its response (a late answer to an earlier request that timed out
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
  // refused, 10060 no answer within aTimeoutMs, 11001 unknown host, ...).
  void Connect(const QString& aHost, quint16 aPort, int aTimeoutMs = 5000);
  // Closes the connection, drops the events not yet delivered and waits for
  // the receiver and event threads, so it also waits for a delivery in
  // progress: an event handler must never wait for the thread that
  // disconnects (nor call Disconnect itself).
  void Disconnect();
  bool IsConnected() const;
  QByteArray Dispatch(const QByteArray& aRequest) override;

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
  int FFd = -1;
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
