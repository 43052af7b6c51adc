#pragma once
// A TCP listener for the server's own dispatcher: clients that connect and
// disconnect are reported to the connections service, and the connection
// carries the events of its clients' sessions. Network users are those of
// the user file, read when the listener starts.
#include <QString>

#include <memory>

class TXqvRoTcpServer;
class TServerDataModule;

// Reads the user file (aUserStoreFile, or "ServerUsers.conf" beside the
// settings file when empty) into the user store that the login service
// checks, then listens on aBindAddress (loopback unless configured
// otherwise) and aPort. A file that cannot be used is reported as an error
// in the server log and leaves the store empty: no network user is
// accepted; every skipped line of it is a warning there.
// aProjectFolder is where network peers' projects live: every path a peer
// names is resolved there and refused outside it; without a folder a peer
// may name none.
// Connections are TLS with the key and certificate of aCertificateFile
// ("ServerCertificate.pem" beside the settings file when empty), made at the
// first start (see XqvSvrLoadOrCreateCertificate); a file that cannot be
// used stops the start (the error is logged and raised), since clients that
// pinned the certificate would refuse another one. Wrong passwords are
// throttled per peer (the TXqvSvrLoginThrottle of the container, one is
// registered when there is none), and connections that a limit refuses are
// logged at most once a minute.
std::unique_ptr<TXqvRoTcpServer> XqvSvrStartTcpServer(TServerDataModule& aModule, quint16 aPort,
                                                      const QString& aBindAddress, const QString& aUserStoreFile,
                                                      const QString& aProjectFolder,
                                                      const QString& aCertificateFile = {});
