/*
 * Declares a table of clients that may be used from several threads. A client enters it on
 * connecting, receives its user name at login and leaves it on disconnecting, and each of these
 * changes is passed on to the events service. Every notification accepts the client id as text or
 * as a GUID.
 */
#pragma once
// The list of connected clients with the user name each has logged in with.
#include <QHash>
#include <QString>
#include <QUuid>

#include <memory>
#include <mutex>

#include "Xqv.Svr.Services.h"

class IXqvServiceDebugLogging;
class IXqvSvrServiceEvents;

struct TXqvConnectionData {
  // Empty from connection until login.
  QString UserName;
};

class IXqvSvrServiceConnections : public virtual IXqvSvrService {
 public:
  virtual void ClientLoggedIn(const QString& aClientId, const QString& aUserName) = 0;
  virtual void ClientLoggedIn(const QUuid& aClientId, const QString& aUserName) = 0;
  virtual void ClientConnected(const QString& aClientId) = 0;
  virtual void ClientConnected(const QUuid& aClientId) = 0;
  virtual void ClientDisconnected(const QString& aClientId) = 0;
  virtual void ClientDisconnected(const QUuid& aClientId) = 0;
  virtual bool IsUserNameLoggedIn(const QString& aUserName) = 0;
};

class TXqvSvrServiceConnections : public TXqvSvrService, public virtual IXqvSvrServiceConnections {
 public:
  void Inject(xqv::di::Container& aContainer) override;
  void ClientLoggedIn(const QString& aClientId, const QString& aUserName) override;
  void ClientLoggedIn(const QUuid& aClientId, const QString& aUserName) override;
  void ClientConnected(const QString& aClientId) override;
  void ClientConnected(const QUuid& aClientId) override;
  void ClientDisconnected(const QString& aClientId) override;
  void ClientDisconnected(const QUuid& aClientId) override;
  bool IsUserNameLoggedIn(const QString& aUserName) override;

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvSvrServiceEvents> FSvcEvents;
  // An entry means that the client is connected, whether or not it has logged in; access needs
  // FLock_ConnectionList.
  QHash<QString, TXqvConnectionData> FConnectionList;  // key: client id in upper case
  std::mutex FLock_ConnectionList;
  // Serialises the raising of events, kept apart from the list lock so that handlers can still
  // query the list.
  std::mutex FLock_Events;
};

// The braced upper-case text form of a client id (38 characters).
QString XqvSvrClientIdText(const QUuid& aClientId);

void RegisterSvrServiceConnections(xqv::di::Container& aContainer);
