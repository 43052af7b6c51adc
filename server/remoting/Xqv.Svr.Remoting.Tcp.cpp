/*
 * Starts the TLS listener for network clients in a fixed order: certificate, user store, project
 * folder, login throttle, callbacks, and only then Listen. The user store and the throttle go into
 * the global container, where they can be resolved by type. Messages go through Log to the event
 * service and the debug log. A certificate that cannot be used ends the start, while a user file
 * that cannot be used is only logged.
 */
#include "Xqv.Svr.Remoting.Tcp.h"

#include <chrono>
#include <mutex>

#include "Xqv.Di.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Svr.Remoting.Certificate.h"
#include "Xqv.Svr.Remoting.LoginThrottle.h"
#include "Xqv.Svr.Remoting.UserStore.h"
#include "Xqv.Svr.Schema.PeerPaths.h"
#include "Xqv.Svr.Services.Connections.h"
#include "Xqv.Svr.Services.Events.h"
#include "m_Svr_DataConnection.h"

namespace {
// Either service may be absent, and its part is then skipped. A level other than error and
// warning, such as slvInfo, reaches the debug log through LogDebug.
void Log(TXqvSvrLogLevel aLevel, const QString& aText) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (const auto events = c.TryResolve<IXqvSvrServiceEvents>()) events->OnLog().Invoke(aLevel, aText);
  if (const auto log = c.TryResolve<IXqvServiceDebugLogging>()) {
    if (aLevel == slvError)
      log->LogError(aText);
    else if (aLevel == slvWarning)
      log->LogWarning(aText);
    else
      log->LogDebug(aText);
  }
}

void LoadUsers(const QString& aUserStoreFile) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  auto store = std::make_shared<TXqvSvrUserStore>();
  TXqvSvrUserStoreLoadResult result;
  // A std::exception becomes an error text here, so the start goes on and the store is still
  // registered below.
  try {
    result = XqvSvrLoadUserStoreFile(aUserStoreFile.isEmpty() ? XqvSvrDefaultUserStorePath() : aUserStoreFile, *store);
  } catch (const std::exception& e) {
    result.Error = QString::fromUtf8(e.what());
  }
  for (const QString& w : result.Warnings) Log(slvWarning, w);
  if (!result.Error.isEmpty()) Log(slvError, result.Error);
  // Replaces whatever store was there: the file alone says who may log in.
  c.RegisterInstance<IXqvSvrUserStore>(store);
}

TXqvRoTlsIdentity LoadIdentity(const QString& aCertificateFile) {
  const QString path = aCertificateFile.isEmpty() ? XqvSvrDefaultCertificatePath() : aCertificateFile;
  try {
    const TXqvSvrCertificate cert = XqvSvrLoadOrCreateCertificate(path);
    if (cert.Created)
      Log(slvInfo, Format(XqvTr("A new certificate for the server was made in \"%s\"."), {path}));
    return cert.Identity;
  } catch (const EXqvRoTlsError& e) {
    // Logged here and raised again as a transport error with the same message, so the caller of
    // the start does not meet the TLS error type.
    Log(slvError, e.Message);
    throw EXqvRoTransportError(e.Message);
  }
}

// A refused connection is logged, but a flood of them does not flood the log.
std::function<void(const QString&, const QString&)> RefusalLogger() {
  struct TState {
    std::mutex Lock;
    std::chrono::steady_clock::time_point Last;
    bool Any = false;
    int Since = 0;
  };
  // Copies of the returned std::function share this one state, and so count in the same minute.
  auto state = std::make_shared<TState>();
  return [state](const QString& aPeer, const QString& aReason) {
    const auto now = std::chrono::steady_clock::now();
    int more = 0;
    {
      std::lock_guard<std::mutex> g(state->Lock);
      // Last moves only when a message is written, so a steady flood still gives one a minute.
      // With refusals at 0, 10, 30 and 70 seconds, the first is logged, the next two raise Since
      // to 2, and the last is logged with "2 more".
      if (state->Any && now - state->Last < std::chrono::minutes(1)) {
        ++state->Since;
        return;
      }
      state->Any = true;
      state->Last = now;
      more = std::exchange(state->Since, 0);
    }
    QString text = Format(XqvTr("A connection from %s was refused: %s."), {aPeer, aReason});
    if (more > 0) text += QLatin1Char(' ') + Format(XqvTr("%d more were refused since the last message."), {more});
    // Written after the lock is released, so a slow log does not hold up other refusals.
    Log(slvWarning, text);
  };
}
}  // namespace

std::unique_ptr<TXqvRoTcpServer> XqvSvrStartTcpServer(TServerDataModule& aModule, quint16 aPort,
                                                      const QString& aBindAddress, const QString& aUserStoreFile,
                                                      const QString& aProjectFolder, const QString& aCertificateFile) {
  // Comes first because it may throw: the user store and the project folder are then still as they
  // were.
  const TXqvRoTlsIdentity identity = LoadIdentity(aCertificateFile);
  LoadUsers(aUserStoreFile);
  XqvSvrSetPeerProjectFolder(aProjectFolder);
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // A throttle that is already registered is kept, so a second start does not discard its state.
  if (!c.IsRegistered<TXqvSvrLoginThrottle>()) c.RegisterInstance(std::make_shared<TXqvSvrLoginThrottle>());
  auto server = std::make_unique<TXqvRoTcpServer>(aModule.Message(), &aModule.EventRepository());
  server->SetIdentity(identity);
  std::shared_ptr<IXqvSvrServiceConnections> connections = c.TryResolve<IXqvSvrServiceConnections>();
  // The callbacks hold the service by shared pointer and so keep it alive as long as they exist.
  if (connections) {
    server->OnClientConnected = [connections](const QUuid& aId) { connections->ClientConnected(aId); };
    server->OnClientDisconnected = [connections](const QUuid& aId) { connections->ClientDisconnected(aId); };
  }
  server->OnConnectionRefused = RefusalLogger();
  // Follows the setup above, so the first client already meets the identity, the users and the
  // callbacks.
  server->Listen(aPort, aBindAddress);
  Log(slvInfo, Format(XqvTr("The server listens on %s:%d; its certificate is %s."),
                             {aBindAddress, static_cast<int>(server->Port()), server->CertificateFingerprint()}));
  return server;
}
