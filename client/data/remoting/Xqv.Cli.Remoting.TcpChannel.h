#pragma once
// The network channel of server mode: the TCP transport to a network project
// server with the notifications the data connection handles. It connects
// when activated (never by itself: a connection that ended stays closed until
// activated again), tells when it connected and when the connection ended,
// reports transport failures (with the socket's Winsock number) and the
// server's refusals for want of a session, and lets the handler ask for the
// call to be repeated. Every notification runs on the main thread.
//
// The connection is TLS. The server's certificate is pinned on first contact
// in the known-servers file; a server that later shows another certificate
// is refused (the failure names the file and what to remove from it), before
// anything, a password least of all, is sent to it.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Xqv.Ro.Client.h"

class TXqvRoTcpChannel;

class TXqvCliRemotingTcpChannel : public IXqvRoTransportChannel,
                                  public std::enable_shared_from_this<TXqvCliRemotingTcpChannel> {
 public:
  TXqvCliRemotingTcpChannel();
  ~TXqvCliRemotingTcpChannel() override;
  TXqvCliRemotingTcpChannel(const TXqvCliRemotingTcpChannel&) = delete;
  TXqvCliRemotingTcpChannel& operator=(const TXqvCliRemotingTcpChannel&) = delete;

  QString Host = QStringLiteral("127.0.0.1");
  quint16 Port = 8095;
  int ConnectTimeoutMs = 5000;
  // How many times one call is repeated at most when a handler asks for it
  // (a login that keeps failing, a server that keeps refusing the session).
  int MaxRetries = 20;
  QString TargetUrl() const;  // "supertcp://host:port/"
  // Where the certificates of the servers met so far are pinned (empty: the
  // default, XqvCliServerKnownHostsFile).
  QString KnownServersFile;
  // The fingerprint of the connected server's certificate, and whether this
  // connection was the first contact that pinned it.
  QString ServerFingerprint() const;
  bool ServerFingerprintRecorded() const;

  bool Active() const;
  // Activating connects (on a failure OnException runs, then the failure is
  // raised and the channel stays inactive) and then runs OnConnected;
  // deactivating runs BeforeDisconnect, closes the connection and runs
  // OnDisconnected. Nothing happens when the state is already the one asked.
  // Deactivated from inside a call (by a failure handler), the channel is
  // closed at once but OnDisconnected runs from the event loop, once the
  // failed call has unwound: what it tears down may still be in use there.
  void SetActive(bool aActive);

  // Sends the request on the open connection. A transport failure runs
  // OnException first; an answer that the server refused for want of a
  // session runs OnLoginNeeded first (and is returned as it is unless the
  // handler asks for a retry). An inactive channel raises at once.
  QByteArray Dispatch(const QByteArray& aRequest) override;

  // The transport of the current connection (null while inactive); the
  // event receiver takes its events from it.
  std::shared_ptr<TXqvRoTcpChannel> Transport() const;

  using TFailureEvent =
      std::function<void(TXqvCliRemotingTcpChannel& aSender, const std::exception& aError, bool& aRetry)>;
  std::function<void()> OnConnected;
  // Also when the server or the network ended the connection.
  std::function<void()> OnDisconnected;
  // Right before a connection is closed on purpose (main thread): whatever
  // waits for the main thread on the transport's event thread is released
  // here, since closing waits for that thread.
  std::function<void()> BeforeDisconnect;
  TFailureEvent OnException;
  TFailureEvent OnLoginNeeded;

 private:
  void Deactivate();
  void ConnectionEnded(quint64 aGeneration);
  template <class F>
  void OnMainThread(F&& aRun);

  QString CheckCertificate(const QString& aFingerprint);

  mutable std::mutex FLock;
  std::shared_ptr<TXqvRoTcpChannel> FTransport;
  bool FRecorded = false;
  bool FActive = false;
  quint64 FGeneration = 0;
  bool FInLoginNeeded = false;
  std::atomic<int> FDispatchDepth{0};  // calls in progress
  // Reached by the transport's receiver thread through a weak pointer; reset
  // first on destruction so that no late notification finds the channel.
  std::shared_ptr<TXqvCliRemotingTcpChannel*> FSelf;
};

// "ServerKnownHosts" in the folder of the settings file: one line per server,
// "<host>:<port> SHA256:<base64 fingerprint of its certificate>".
QString XqvCliServerKnownHostsFile();
