#pragma once
// The TCP channel: the same messages as the in-process channel, each framed
// as a 4-byte little-endian length followed by the message, plus server
// events pushed to the client on the same connection. The server listens on
// the loopback address unless another address is configured.
#include <QString>
#include <QUuid>

#include <atomic>
#include <condition_variable>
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
};

// Client side: a connection to a TCP server. Dispatch sends one request and
// waits for its response; events arrive on the receiver thread.
class TXqvRoTcpChannel : public IXqvRoTransportChannel {
 public:
  TXqvRoTcpChannel() = default;
  ~TXqvRoTcpChannel() override;

  // Raises EXqvRoTransportError when the server cannot be reached.
  void Connect(const QString& aHost, quint16 aPort, int aTimeoutMs = 5000);
  void Disconnect();
  bool IsConnected() const;
  QByteArray Dispatch(const QByteArray& aRequest) override;

  int ResponseTimeoutMs = 120000;
  qint64 MaxMessageSize = TXqvRoLimits{}.MaxMessageSize;
  // Both run on the receiver thread; hand work to the main thread yourself.
  // The event handler may be replaced at any time (null: events dropped).
  void SetEventHandler(std::function<void(const TXqvRoMessage& aEvent)> aHandler);
  std::function<void(bool aRequested)> OnDisconnected;

 private:
  void ReceiveLoop();

  mutable std::mutex FLock;
  std::condition_variable FCond;
  std::mutex FCallLock;  // one request at a time
  int FFd = -1;
  bool FConnected = false;
  bool FRequested = false;
  bool FHaveResponse = false;
  QByteArray FResponse;
  std::thread FReceiver;
  std::function<void(const TXqvRoMessage&)> FOnEvent;
};
