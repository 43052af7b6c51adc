#pragma once
// "Xqv.RO.Service.Login": creates the session that the other two services
// require. One object per request; needs no session itself.
#include <memory>

#include "Xqv.Ro.Server.h"

class IXqvServiceDebugLogging;
class IXqvSvrServiceConnections;
class IXqvSvrUserStore;
class IXqvSvrServiceEvents;
class TXqvSvrLoginThrottle;

class TXqvSvrRemotingLogin : public TXqvRoServiceBase {
 public:
  TXqvSvrRemotingLogin();

  // The login decision and session creation behind Login and LoginEx. A
  // network login goes through the login throttle when there is one.
  bool SimpleLoginServiceLogin(TXqvRoCallContext& aContext, const QString& aUserID, const QString& aPassword,
                               TXqvRoValue& aUserInfo);

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvSvrServiceConnections> FSvcConnections;
  std::shared_ptr<IXqvSvrUserStore> FUserStore;
  std::shared_ptr<TXqvSvrLoginThrottle> FThrottle;
  std::shared_ptr<IXqvSvrServiceEvents> FSvcEvents;
};

// Splits "User=...;Password=..." (keys without regard to case; a value may
// be quoted with double quotes, a doubled quote standing for one).
void XqvSvrParseLoginString(const QString& aLoginString, QString& aUserID, QString& aPassword);

void XqvSvrRegisterRemotingLogin(TXqvRoClassFactories& aFactories);
