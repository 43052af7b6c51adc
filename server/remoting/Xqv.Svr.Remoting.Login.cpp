/*
 * Turns a user name and password into a session that later requests can run in. Login and LoginEx
 * both end in SimpleLoginServiceLogin, LoginEx after splitting its single string with
 * XqvSvrParseLoginString. That method asks the throttle first, then checks the credentials, then
 * finds or creates the session under the client's id. The outcome of the check goes back to the
 * throttle when the method is left, so a network login that was admitted is also recorded.
 */
#include "Xqv.Svr.Remoting.Login.h"

#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Remoting.LoginThrottle.h"
#include "Xqv.Svr.Remoting.UserStore.h"
#include "Xqv.Svr.Remoting.Wire.h"
#include "Xqv.Svr.Services.Connections.h"
#include "Xqv.Svr.Services.Events.h"
#include "Xqv.SysUtils.h"

TXqvSvrRemotingLogin::TXqvSvrRemotingLogin() {
  auto& c = xqv::di::GlobalContainer();
  // The log service is resolved first, so that a failure while resolving the others can still be
  // logged. Each of these pointers may stay null and is tested before it is used.
  try {
    FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
    FSvcConnections = c.TryResolve<IXqvSvrServiceConnections>();
    FUserStore = c.TryResolve<IXqvSvrUserStore>();
    FThrottle = c.TryResolve<TXqvSvrLoginThrottle>();
    FSvcEvents = c.TryResolve<IXqvSvrServiceEvents>();
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingLogin.Create"));
    throw;
  }

  RegisterOperation(QStringLiteral("Login"), [this](TXqvRoCallContext& ctx, const TXqvRoParams& in, TXqvRoParams& out) {
    TXqvRoValue info = TXqvRoValue::Record(QStringLiteral("UserInfo"));
    const bool ok = SimpleLoginServiceLogin(ctx, in.GetText(QStringLiteral("aUserID")),
                                            in.GetText(QStringLiteral("aPassword")), info);
    out.Add(QStringLiteral("Result"), TXqvRoValue::Boolean(ok));
    out.Add(QStringLiteral("aUserInfo"), std::move(info));
  });
  // Unlike Login, this answers with Result only; the user info that was filled in is dropped.
  RegisterOperation(QStringLiteral("LoginEx"), [this](TXqvRoCallContext& ctx, const TXqvRoParams& in, TXqvRoParams& out) {
    QString user, password;
    XqvSvrParseLoginString(in.GetText(QStringLiteral("aLoginString")), user, password);
    TXqvRoValue info = TXqvRoValue::Record(QStringLiteral("UserInfo"));
    out.Add(QStringLiteral("Result"), TXqvRoValue::Boolean(SimpleLoginServiceLogin(ctx, user, password, info)));
  });
  RegisterOperation(QStringLiteral("Logout"), [](TXqvRoCallContext& ctx, const TXqvRoParams&, TXqvRoParams&) {
    // Logging out ends the session only: an open project and edit locks
    // stay until the client disconnects.
    if (ctx.SessionManager) ctx.SessionManager->DeleteSession(ctx.ClientId);
  });
}

// Returns false for refused credentials, but raises when the throttle refuses the peer or a
// service fails. aUserInfo is filled only when the result is true.
bool TXqvSvrRemotingLogin::SimpleLoginServiceLogin(TXqvRoCallContext& aContext, const QString& aUserID,
                                                   const QString& aPassword, TXqvRoValue& aUserInfo) {
  try {
    // The program that loaded the library logs in with empty credentials;
    // everybody else needs an entry of the user store.
    const std::shared_ptr<TXqvSvrLoginThrottle> throttle = aContext.IsInProcess ? nullptr : FThrottle;
    // Must stay ahead of the record object below: when Admit raises, nothing was checked, so no
    // further failure is counted.
    if (throttle) throttle->Admit(aContext.Peer);
    struct TRecord {
      TXqvSvrLoginThrottle* Throttle;
      const QString& Peer;
      IXqvSvrServiceEvents* Events;
      bool Accepted = false;
      // Runs on each way out, exceptions included. Accepted is still false if Verify raises, so
      // that attempt counts as a failure and the peer's busy mark is cleared. Nothing raised by
      // the log handlers may leave a destructor, hence the empty catch.
      ~TRecord() {
        if (!Throttle || !Throttle->Record(Peer, Accepted) || !Events) return;
        try {
          const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(Throttle->Settings().RefusalTime);
          Events->OnLog().Invoke(slvWarning, Format(XqvTr("Logins from %s are refused for %d minutes: too many failed "
                                                          "attempts."),
                                                    {Peer, static_cast<int>(minutes.count())}));
        } catch (...) {
        }
      }
    } record{throttle.get(), aContext.Peer, FSvcEvents.get()};
    // Without a user store only the in-process login with both fields empty succeeds. An empty
    // user name is never passed to Verify.
    record.Accepted = (aContext.IsInProcess && aUserID.isEmpty() && aPassword.isEmpty()) ||
                      (FUserStore && !aUserID.isEmpty() && FUserStore->Verify(aUserID, aPassword));
    const bool accepted = record.Accepted;
    // Correct credentials without a client id or session manager still give false, yet the
    // throttle records them as accepted.
    if (!accepted || aContext.ClientId.isNull() || !aContext.SessionManager) return false;
    // A second login of the same client keeps its session (and the project
    // open in it) and only records the new user name.
    std::shared_ptr<TXqvRoSession> session = aContext.SessionManager->FindSession(aContext.ClientId);
    if (!session) session = aContext.SessionManager->CreateSession(aContext.ClientId);
    session->SetValue(QStringLiteral("UserID"), aUserID);
    // Puts the session into the running request's context as well, not just into the session
    // manager.
    aContext.Session = session;
    aUserInfo = TXqvRoValue::Record(QStringLiteral("UserInfo"));
    aUserInfo.AddField(QStringLiteral("SessionID"),
                       TXqvRoValue::Text(aContext.ClientId.toString(QUuid::WithBraces).toUpper()));
    aUserInfo.AddField(QStringLiteral("UserID"), TXqvRoValue::Text(aUserID));
    if (FSvcConnections) FSvcConnections->ClientLoggedIn(aContext.ClientId, aUserID);
    return true;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingLogin.SimpleLoginServiceLogin(\"%s\")"), {aUserID});
    throw;
  }
}

// Walks the string one key=value pair at a time. For example, User="a;""b";Password=x gives the
// user a;"b and the password x: the quotes protect the semicolon and the doubled quote becomes
// one. Other keys are skipped, a repeated key overwrites the earlier value, and a rest without an
// equals sign ends the walk. Spaces are trimmed from keys but kept in values.
void XqvSvrParseLoginString(const QString& aLoginString, QString& aUserID, QString& aPassword) {
  aUserID.clear();
  aPassword.clear();
  int i = 0;
  const int n = aLoginString.size();
  while (i < n) {
    const int eq = aLoginString.indexOf(QLatin1Char('='), i);
    if (eq < 0) break;
    const QString key = aLoginString.mid(i, eq - i).trimmed();
    QString value;
    int j = eq + 1;
    if (j < n && aLoginString[j] == QLatin1Char('"')) {
      ++j;
      while (j < n) {
        if (aLoginString[j] == QLatin1Char('"')) {
          if (j + 1 < n && aLoginString[j + 1] == QLatin1Char('"')) {
            value += QLatin1Char('"');
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += aLoginString[j++];
      }
      while (j < n && aLoginString[j] != QLatin1Char(';')) ++j;
    } else {
      // An unquoted value runs to the next semicolon or the end, so it may itself contain equals
      // signs.
      const int semi = aLoginString.indexOf(QLatin1Char(';'), j);
      const int end = semi < 0 ? n : semi;
      value = aLoginString.mid(j, end - j);
      j = end;
    }
    if (key.compare(QLatin1String("User"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("UserID"), Qt::CaseInsensitive) == 0)
      aUserID = value;
    else if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
      aPassword = value;
    i = j + 1;
  }
}

void XqvSvrRegisterRemotingLogin(TXqvRoClassFactories& aFactories) {
  aFactories.Register(TXqvRoServiceClass{QString::fromLatin1(kXqvServiceLogin), TXqvRoServiceLifetime::PerRequest,
                                         false, [] { return std::make_shared<TXqvSvrRemotingLogin>(); }});
}
