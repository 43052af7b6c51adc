#pragma once
// A TCP listener for the server's own dispatcher: clients that connect and
// disconnect are reported to the connections service, and the connection
// carries the events of its clients' sessions.
#include <QString>

#include <memory>

class TXqvRoTcpServer;
class TServerDataModule;

// Listens on aBindAddress (loopback unless configured otherwise) and aPort.
std::unique_ptr<TXqvRoTcpServer> XqvSvrStartTcpServer(TServerDataModule& aModule, quint16 aPort,
                                                      const QString& aBindAddress = QStringLiteral("127.0.0.1"));
