#pragma once
// The server's event hub: client connects, disconnects and logins, ended
// sessions, and the server log channel. Events are raised on the thread of the request that
// raises them.
#include <QString>

#include "Xqv.EventProc.h"
#include "Xqv.Svr.Services.h"

class IXqvSvrServiceEvents : public virtual IXqvSvrService {
 public:
  // Client id.
  virtual TXqvEvent<QString>& OnClientConnected() = 0;
  virtual TXqvEvent<QString>& OnClientDisconnected() = 0;
  // Client id, user name.
  virtual TXqvEvent<QString, QString>& OnClientLoggedIn() = 0;
  // Client id of a session that ended (logout, expiry, replacement, unload).
  virtual TXqvEvent<QString>& OnSessionEnded() = 0;
  virtual TXqvEvent<TXqvSvrLogLevel, QString>& OnLog() = 0;
};

class TXqvSvrServiceEvents : public TXqvSvrService, public virtual IXqvSvrServiceEvents {
 public:
  TXqvEvent<QString>& OnClientConnected() override { return FOnClientConnected; }
  TXqvEvent<QString>& OnClientDisconnected() override { return FOnClientDisconnected; }
  TXqvEvent<QString, QString>& OnClientLoggedIn() override { return FOnClientLoggedIn; }
  TXqvEvent<QString>& OnSessionEnded() override { return FOnSessionEnded; }
  TXqvEvent<TXqvSvrLogLevel, QString>& OnLog() override { return FOnLog; }

 private:
  TXqvEvent<QString> FOnClientConnected;
  TXqvEvent<QString> FOnClientDisconnected;
  TXqvEvent<QString, QString> FOnClientLoggedIn;
  TXqvEvent<QString> FOnSessionEnded;
  TXqvEvent<TXqvSvrLogLevel, QString> FOnLog;
};

// Singleton for IXqvSvrServiceEvents.
void RegisterSvrServiceEvents(xqv::di::Container& aContainer);
