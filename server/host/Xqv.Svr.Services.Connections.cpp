/*
 * Tracks which clients are connected and under which user name, and announces changes through the
 * events service. Each change is made under the list lock and noted in a local flag; only when the
 * flag is set are the log event and then the specific event raised, under a second lock. The GUID
 * overloads convert the id to text and run the same path. Failures are written to the debug log
 * and passed on to the caller.
 */
#include "Xqv.Svr.Services.Connections.h"

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Services.Events.h"
#include "Xqv.SysUtils.h"

QString XqvSvrClientIdText(const QUuid& aClientId) { return aClientId.toString(QUuid::WithBraces).toUpper(); }

void TXqvSvrServiceConnections::Inject(xqv::di::Container& aContainer) {
  // Both services are optional: every use tests the pointer, and the list is kept even without an
  // events service.
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = aContainer.TryResolve<IXqvSvrServiceEvents>();
}

// The list lock is always released before the events lock is taken.
void TXqvSvrServiceConnections::ClientConnected(const QString& aClientId) {
  try {
    bool added = false;
    {
      std::lock_guard<std::mutex> g(FLock_ConnectionList);
      // Upper-casing makes the key independent of letter case, so "{ab12...}" and "{AB12...}" are
      // one client. The events still carry the id as the caller wrote it.
      const QString key = aClientId.toUpper();
      if (!FConnectionList.contains(key)) {
        FConnectionList.insert(key, TXqvConnectionData{});
        added = true;
      }
    }
    if (added) {
      // Handlers run with this non-recursive mutex held, so a handler must not call back into a
      // method here that raises events. IsUserNameLoggedIn takes only the list lock, which is free
      // by now, and sees the updated list.
      std::lock_guard<std::mutex> g(FLock_Events);
      if (FSvcEvents) {
        FSvcEvents->OnLog().Invoke(slvInfo, Format(XqvTr("Client \"%s\" connected"), {aClientId}));
        FSvcEvents->OnClientConnected().Invoke(aClientId);
      }
    } else if (FSvcDebugLogging) {
      FSvcDebugLogging->LogWarning(QStringLiteral("Internal Warning: client \"%s\" is already in the connection list"),
                                   {aClientId});
    }
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrServiceConnections.ClientConnected(\"%s\")"), {aClientId});
    throw;
  }
}
void TXqvSvrServiceConnections::ClientConnected(const QUuid& aClientId) { ClientConnected(XqvSvrClientIdText(aClientId)); }

void TXqvSvrServiceConnections::ClientDisconnected(const QString& aClientId) {
  try {
    bool present;
    {
      std::lock_guard<std::mutex> g(FLock_ConnectionList);
      // remove() returns the number of entries removed, so an unknown id or a second disconnect
      // gives 0 and raises no event.
      present = FConnectionList.remove(aClientId.toUpper()) > 0;
    }
    if (present) {
      std::lock_guard<std::mutex> g(FLock_Events);
      if (FSvcEvents) {
        FSvcEvents->OnLog().Invoke(slvInfo, Format(XqvTr("Client \"%s\" disconnected"), {aClientId}));
        FSvcEvents->OnClientDisconnected().Invoke(aClientId);
      }
    }
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrServiceConnections.ClientDisconnected(\"%s\")"), {aClientId});
    throw;
  }
}
void TXqvSvrServiceConnections::ClientDisconnected(const QUuid& aClientId) {
  ClientDisconnected(XqvSvrClientIdText(aClientId));
}

void TXqvSvrServiceConnections::ClientLoggedIn(const QString& aClientId, const QString& aUserName) {
  try {
    bool present = false;
    {
      std::lock_guard<std::mutex> g(FLock_ConnectionList);
      auto it = FConnectionList.find(aClientId.toUpper());
      // A login never adds a client: an id that is not connected is ignored without a log entry. A
      // repeated login replaces the earlier name and is announced again.
      if (it != FConnectionList.end()) {
        it->UserName = aUserName;
        present = true;
      }
    }
    if (present) {
      std::lock_guard<std::mutex> g(FLock_Events);
      if (FSvcEvents) {
        FSvcEvents->OnLog().Invoke(slvInfo,
                                   Format(XqvTr("Client \"%s\" is now logged in as \"%s\""), {aClientId, aUserName}));
        FSvcEvents->OnClientLoggedIn().Invoke(aClientId, aUserName);
      }
    }
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrServiceConnections.ClientLoggedIn(\"%s\", \"%s\")"),
                                     {aClientId, aUserName});
    throw;
  }
}
void TXqvSvrServiceConnections::ClientLoggedIn(const QUuid& aClientId, const QString& aUserName) {
  ClientLoggedIn(XqvSvrClientIdText(aClientId), aUserName);
}

bool TXqvSvrServiceConnections::IsUserNameLoggedIn(const QString& aUserName) {
  // Clients that have connected but not logged in have an empty name, so an empty argument would
  // otherwise match them.
  if (aUserName.isEmpty()) return false;
  std::lock_guard<std::mutex> g(FLock_ConnectionList);
  // The table is keyed by client, so finding a user name takes a scan of all entries; "Anna"
  // matches "ANNA".
  for (const auto& d : std::as_const(FConnectionList))
    if (d.UserName.compare(aUserName, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void RegisterSvrServiceConnections(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvSvrServiceConnections, TXqvSvrServiceConnections>();
}
