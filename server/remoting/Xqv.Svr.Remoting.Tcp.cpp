#include "Xqv.Svr.Remoting.Tcp.h"

#include "Xqv.Di.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Remoting.UserStore.h"
#include "Xqv.Svr.Schema.PeerPaths.h"
#include "Xqv.Svr.Services.Connections.h"
#include "Xqv.Svr.Services.Events.h"
#include "m_Svr_DataConnection.h"

namespace {
void LoadUsers(const QString& aUserStoreFile) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  const std::shared_ptr<IXqvSvrServiceEvents> events = c.TryResolve<IXqvSvrServiceEvents>();
  const std::shared_ptr<IXqvServiceDebugLogging> log = c.TryResolve<IXqvServiceDebugLogging>();
  auto store = std::make_shared<TXqvSvrUserStore>();
  TXqvSvrUserStoreLoadResult result;
  try {
    result = XqvSvrLoadUserStoreFile(aUserStoreFile.isEmpty() ? XqvSvrDefaultUserStorePath() : aUserStoreFile, *store);
  } catch (const std::exception& e) {
    result.Error = QString::fromUtf8(e.what());
  }
  for (const QString& w : result.Warnings) {
    if (events) events->OnLog().Invoke(slvWarning, w);
    if (log) log->LogWarning(w);
  }
  if (!result.Error.isEmpty()) {
    if (events) events->OnLog().Invoke(slvError, result.Error);
    if (log) log->LogError(result.Error);
  }
  // Replaces whatever store was there: the file alone says who may log in.
  c.RegisterInstance<IXqvSvrUserStore>(store);
}
}  // namespace

std::unique_ptr<TXqvRoTcpServer> XqvSvrStartTcpServer(TServerDataModule& aModule, quint16 aPort,
                                                      const QString& aBindAddress, const QString& aUserStoreFile,
                                                      const QString& aProjectFolder) {
  LoadUsers(aUserStoreFile);
  XqvSvrSetPeerProjectFolder(aProjectFolder);
  auto server = std::make_unique<TXqvRoTcpServer>(aModule.Message(), &aModule.EventRepository());
  std::shared_ptr<IXqvSvrServiceConnections> connections =
      xqv::di::GlobalContainer().TryResolve<IXqvSvrServiceConnections>();
  if (connections) {
    server->OnClientConnected = [connections](const QUuid& aId) { connections->ClientConnected(aId); };
    server->OnClientDisconnected = [connections](const QUuid& aId) { connections->ClientDisconnected(aId); };
  }
  server->Listen(aPort, aBindAddress);
  return server;
}
