#include "Xqv.Svr.Remoting.Tcp.h"

#include "Xqv.Di.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "Xqv.Svr.Services.Connections.h"
#include "m_Svr_DataConnection.h"

std::unique_ptr<TXqvRoTcpServer> XqvSvrStartTcpServer(TServerDataModule& aModule, quint16 aPort,
                                                      const QString& aBindAddress) {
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
