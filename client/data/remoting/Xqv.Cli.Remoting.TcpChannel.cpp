/*
 * Opens, uses and closes one TLS connection to the server and turns its events into callbacks on
 * the main thread. SetActive builds a new transport for each activation and publishes it under
 * FLock once the connect succeeded; Dispatch picks it up from there for each attempt. Deactivate
 * is the common way out, both for a requested close and for a connection that ended by itself. The
 * generation number tells a late end notice of an old connection from one of the current
 * connection.
 */
#include "Xqv.Cli.Remoting.TcpChannel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include "Xqv.Cli.Remoting.MainThread.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "Xqv.Services.KnownHosts.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Svr.Remoting.Exceptions.h"
#include "Xqv.SysUtils.h"

namespace {
// An exception answer of the session check (byte 5 is the message kind).
bool IsSessionRefusal(const QByteArray& anAnswer, QString& aMessage) {
  // Index 5 exists only from six bytes on, so a shorter answer is no refusal. The test of one byte
  // also spares ordinary answers a full decoding.
  if (anAnswer.size() <= 5 || static_cast<quint8>(anAnswer[5]) != static_cast<quint8>(TXqvRoMessageKind::Exception))
    return false;
  try {
    const TXqvRoMessage m = XqvRoDecodeMessage(anAnswer);
    if (m.ExceptionClass != QLatin1String(kXqvRoSessionNotFound)) return false;
    aMessage = m.ExceptionMessage;
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

TXqvCliRemotingTcpChannel::TXqvCliRemotingTcpChannel()
    : FSelf(std::make_shared<TXqvCliRemotingTcpChannel*>(this)) {}

TXqvCliRemotingTcpChannel::~TXqvCliRemotingTcpChannel() {
  // Queued lambdas hold only a weak pointer to FSelf, so after this reset they find nothing and do
  // no work. The transport is then taken out under the lock but closed outside it, because closing
  // waits for the transport's own thread.
  FSelf.reset();
  std::shared_ptr<TXqvRoTcpChannel> t;
  {
    std::lock_guard<std::mutex> g(FLock);
    t = std::move(FTransport);
    FActive = false;
  }
  if (t) t->Disconnect();
}

QString TXqvCliRemotingTcpChannel::TargetUrl() const {
  return QStringLiteral("supertcp://%1:%2/").arg(Host).arg(Port);
}

QString XqvCliServerKnownHostsFile() {
  const QString settings = XqvSettingsFilePath(QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\Settings"));
  return QFileInfo(settings).absolutePath() + QStringLiteral("/ServerKnownHosts");
}

// Returns an empty string to accept the certificate, otherwise the text of the refusal. A
// fingerprint that matches or was just recorded is accepted; one that changed or can't be recorded
// is refused, as is any server when the path of the file can't be determined.
QString TXqvCliRemotingTcpChannel::CheckCertificate(const QString& aFingerprint) {
  const QString server = QStringLiteral("%1:%2").arg(Host).arg(Port);
  QString file = KnownServersFile;
  try {
    if (file.isEmpty()) file = XqvCliServerKnownHostsFile();
  } catch (const Exception& e) {
    return e.Message();
  }
  const TXqvKnownHostResult known = XqvCheckKnownHost(file, server, aFingerprint);
  switch (known.Check) {
    case TXqvKnownHostCheck::khMatched: return {};
    case TXqvKnownHostCheck::khRecorded: {
      std::lock_guard<std::mutex> g(FLock);
      FRecorded = true;
      return {};
    }
    case TXqvKnownHostCheck::khChanged:
      return Format(XqvTr("The certificate of the server %s has changed (now %s, recorded %s). If the server was given a "
                          "new certificate on purpose, remove the line of %s from \"%s\" to accept the new one."),
                    {server, aFingerprint, known.Recorded, server, file});
    case TXqvKnownHostCheck::khNotRecorded: break;
  }
  return Format(XqvTr("The certificate of the server %s can't be recorded in \"%s\"."), {server, file});
}

QString TXqvCliRemotingTcpChannel::ServerFingerprint() const {
  const std::shared_ptr<TXqvRoTcpChannel> t = Transport();
  return t ? t->ServerFingerprint() : QString();
}

bool TXqvCliRemotingTcpChannel::ServerFingerprintRecorded() const {
  std::lock_guard<std::mutex> g(FLock);
  return FActive && FRecorded;
}

bool TXqvCliRemotingTcpChannel::Active() const {
  std::lock_guard<std::mutex> g(FLock);
  return FActive;
}

std::shared_ptr<TXqvRoTcpChannel> TXqvCliRemotingTcpChannel::Transport() const {
  std::lock_guard<std::mutex> g(FLock);
  return FTransport;
}

template <class F>
void TXqvCliRemotingTcpChannel::OnMainThread(F&& aRun) {
  // The direct call on the main thread is required: a blocking queued call to the thread one is
  // already on would wait for itself forever. Since the call blocks otherwise, callers may capture
  // locals by reference.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || TXqvCliMainThreadHandOver::IsMainThread()) {
    aRun();
    return;
  }
  // The program calls its services on the main thread only; a call from
  // another thread still sees its notifications on the main thread.
  QMetaObject::invokeMethod(app, std::forward<F>(aRun), Qt::BlockingQueuedConnection);
}

void TXqvCliRemotingTcpChannel::SetActive(bool aActive) {
  if (aActive == Active()) return;
  if (!aActive) {
    Deactivate();
    return;
  }
  auto t = std::make_shared<TXqvRoTcpChannel>();
  quint64 generation;
  {
    std::lock_guard<std::mutex> g(FLock);
    // Opening and closing both raise the number. A first connection gets 1 and closing it makes 2,
    // so an end notice still queued with 1 is ignored, even after a reconnect has made it 3.
    generation = ++FGeneration;
  }
  std::weak_ptr<TXqvCliRemotingTcpChannel*> weak = FSelf;
  t->OnDisconnected = [weak, generation](bool aRequested) {
    // The server or the network ended it: told on the main thread, where
    // the transport can be closed (not on its own receiver thread).
    if (aRequested) return;
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app,
          [weak, generation] {
            if (const auto self = weak.lock()) {
              try {
                (*self)->ConnectionEnded(generation);
              } catch (...) {
                // Logged by the handler; nothing may leave through the event loop.
              }
            }
          },
          Qt::QueuedConnection);
  };
  {
    // Cleared before Connect, because CheckCertificate sets it when it records a new certificate.
    std::lock_guard<std::mutex> g(FLock);
    FRecorded = false;
  }
  t->CheckServerCertificate = [this](const QString& aFingerprint) { return CheckCertificate(aFingerprint); };
  for (int attempt = 0;; ++attempt) {
    try {
      t->Connect(Host, Port, ConnectTimeoutMs);
      break;
    } catch (const EXqvRoTransportError& e) {
      bool retry = false;
      if (OnException) OnMainThread([&] { OnException(*this, e, retry); });
      // Attempts count from 0, so with MaxRetries at 20 there are at most 21 connects before the
      // failure is raised. Without a handler, retry stays false and the first failure is raised.
      if (!retry || attempt >= MaxRetries) throw;
    }
  }
  {
    std::lock_guard<std::mutex> g(FLock);
    FTransport = t;
    FActive = true;
  }
  if (OnConnected) OnMainThread([&] { OnConnected(); });
}

void TXqvCliRemotingTcpChannel::Deactivate() {
  if (BeforeDisconnect) OnMainThread([&] { BeforeDisconnect(); });
  std::shared_ptr<TXqvRoTcpChannel> t;
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FActive) return;
    FActive = false;
    ++FGeneration;
    t = FTransport;
  }
  t->Disconnect();
  {
    std::lock_guard<std::mutex> g(FLock);
    // The lock was free during Disconnect, so another activation may have stored a new transport
    // by now; only the one closed here is dropped.
    if (FTransport == t) FTransport.reset();
  }
  if (!OnDisconnected) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (FDispatchDepth > 0 && app) {
    std::weak_ptr<TXqvCliRemotingTcpChannel*> weak = FSelf;
    QMetaObject::invokeMethod(
        app,
        [weak] {
          const auto self = weak.lock();
          if (!self || !(*self)->OnDisconnected) return;
          try {
            (*self)->OnDisconnected();
          } catch (...) {
            // Logged by the handler; nothing may leave through the event loop.
          }
        },
        Qt::QueuedConnection);
    return;
  }
  OnMainThread([&] { OnDisconnected(); });
}

void TXqvCliRemotingTcpChannel::ConnectionEnded(quint64 aGeneration) {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FActive || aGeneration != FGeneration) return;  // closed meanwhile
  }
  Deactivate();
}

QByteArray TXqvCliRemotingTcpChannel::Dispatch(const QByteArray& aRequest) {
  // Counts calls in progress through its destructor, so the count also falls when a call throws.
  // Deactivate reads it to decide whether OnDisconnected has to be queued.
  struct Depth {
    std::atomic<int>& d;
    explicit Depth(std::atomic<int>& aDepth) : d(aDepth) { ++d; }
    ~Depth() { --d; }
  } depth(FDispatchDepth);
  for (int attempt = 0;; ++attempt) {
    std::shared_ptr<TXqvRoTcpChannel> t;
    {
      std::lock_guard<std::mutex> g(FLock);
      // Fetched anew for each attempt, since a handler may have reconnected in between. The local
      // shared_ptr keeps the transport alive until the call is over, even if the channel is
      // deactivated meanwhile.
      if (FActive) t = FTransport;
    }
    if (!t) throw EXqvRoTransportError(XqvTr("Not connected to the server"));
    QByteArray answer;
    try {
      answer = t->Dispatch(aRequest);
    } catch (const EXqvRoTransportError& e) {
      bool retry = false;
      if (OnException) OnMainThread([&] { OnException(*this, e, retry); });
      if (retry && attempt < MaxRetries) continue;
      throw;
    }
    QString refusal;
    // The login that the handler makes goes through this channel too; its
    // own answers are not asked about again.
    if (OnLoginNeeded && !FInLoginNeeded && IsSessionRefusal(answer, refusal)) {
      EXqvServerException error(refusal);
      error.SetServerClassName(QString::fromLatin1(kXqvRoSessionNotFound));
      bool retry = false;
      FInLoginNeeded = true;
      try {
        OnMainThread([&] { OnLoginNeeded(*this, error, retry); });
      } catch (...) {
        FInLoginNeeded = false;
        throw;
      }
      FInLoginNeeded = false;
      // Transport failures and session refusals draw on the same attempt counter. Once it is used
      // up, the refusal itself is returned as the answer and the caller decodes it.
      if (retry && attempt < MaxRetries) continue;
    }
    return answer;
  }
}
