// A network project server for tests: serves the server library's
// dispatcher on 127.0.0.1 through XqvSvrStartTcpServer with the user file of
// the test, and raises the events of a network server, which the library
// itself never raises: "DataUpdateEvent" for every table a committed change
// touched (at once for a change outside a save), and
// "XqvSvrEventResourceLocked" after each lock and unlock, both to the other
// sessions.
//
//   xqv_test_server_host --users FILE --log FILE --folder DIR
//
// DIR is the project folder: the paths network peers name are confined to
// it, and ListProjects answers its ".xqv" files.
// Prints "PORT <n>" once it listens and serves until its standard input
// closes. The log file gets the server log ("E", "W", "I" lines) and one
// "R <user> <operation> <tables>" line per request served.
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "Xqv.Di.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "Xqv.Svr.Init.h"
#include "Xqv.Svr.Remoting.Tcp.h"
#include "Xqv.Svr.Services.Events.h"
#include "../../XqvStandInServer.h"
#include "m_Svr_DataConnection.h"

namespace {

class THost {
 public:
  explicit THost(const QString& aLogPath) : FLog(aLogPath) {
    FLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
  }
  void Write(const QString& aLine) {
    std::lock_guard<std::mutex> g(FLock);
    FLog.write((aLine + QLatin1Char('\n')).toUtf8());
  }

  void Served(const TXqvRoMessage& aRequest, const TXqvRoMessage& aResponse) {
    const QString op = aRequest.MessageName;
    const QString user = UserOf(aRequest.ClientId);
    QStringList tables;
    if (op == QLatin1String("GetData")) tables = aRequest.Params.GetStringArray(QStringLiteral("aTableNameArray"));
    if (op == QLatin1String("UpdateData"))
      for (const TXqvDaDelta& d : XqvDaDecodeDeltas(aRequest.Params.GetBinary(QStringLiteral("aDelta"))))
        if (!d.Changes.isEmpty()) tables << d.TableName;
    Write(QStringLiteral("R %1 %2 %3").arg(user.isEmpty() ? QStringLiteral("-") : user, op, tables.join(QLatin1Char(','))));
    if (aResponse.Kind != TXqvRoMessageKind::Response ||
        aRequest.InterfaceName != QLatin1String("Xqv.RO.Service.Xqv5"))
      return;
    std::lock_guard<std::mutex> g(FLock);
    FClients.insert(aRequest.ClientId);
    QSet<QString>* saved = FSaves.count(aRequest.ClientId) ? &FSaves[aRequest.ClientId] : nullptr;
    if (op == QLatin1String("BeginSave")) {
      FSaves[aRequest.ClientId].clear();
    } else if (op == QLatin1String("RollbackSave")) {
      FSaves.erase(aRequest.ClientId);
    } else if (op == QLatin1String("UpdateData")) {
      if (saved) {
        for (const QString& t : tables) saved->insert(t);
      } else {
        for (const QString& t : tables) PushLocked(aRequest.ClientId, DataUpdate(t));
      }
    } else if (op == QLatin1String("CommitSave") && saved) {
      const QSet<QString> touched = *saved;
      FSaves.erase(aRequest.ClientId);
      for (const QString& t : touched) PushLocked(aRequest.ClientId, DataUpdate(t));
    } else if (op == QLatin1String("LockResource") || op == QLatin1String("UnlockResource")) {
      const bool locking = op == QLatin1String("LockResource");
      if (locking && !aResponse.Params.GetBoolean(QStringLiteral("Result"))) return;
      TXqvRoMessage e;
      e.Kind = TXqvRoMessageKind::Event;
      e.InterfaceName = QStringLiteral("XqvSvrEventResourceLocked");
      e.MessageName = QStringLiteral("OnResourceLockedOrUnlocked");
      e.Params.Add(QStringLiteral("aResourceType"), aRequest.Params.Get(QStringLiteral("aResourceType")));
      e.Params.Add(QStringLiteral("aResourceId"), aRequest.Params.Get(QStringLiteral("aResourceId")));
      e.Params.Add(QStringLiteral("aFromUserName"), TXqvRoValue::Text(user));
      e.Params.Add(QStringLiteral("isResourceLocked"), TXqvRoValue::Boolean(locking));
      PushLocked(aRequest.ClientId, e);
    }
  }

 private:
  static TXqvRoMessage DataUpdate(const QString& aTable) { return TXqvStandInTcpServer::DataUpdate(aTable); }
  static QString UserOf(const QUuid& aClientId) {
    const auto session = ServerDataModule()->SessionManager().FindSession(aClientId);
    return session ? session->ValueText(QStringLiteral("UserID")) : QString();
  }
  void PushLocked(const QUuid& aFrom, const TXqvRoMessage& anEvent) {
    for (const QUuid& id : FClients)
      if (id != aFrom) ServerDataModule()->EventRepository().StoreEvent(anEvent, id);
  }

  std::mutex FLock;
  QFile FLog;
  std::set<QUuid> FClients;
  std::map<QUuid, QSet<QString>> FSaves;  // the tables each open save touched
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString users, logPath, folder;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--users")) users = args[i + 1];
    if (args[i] == QLatin1String("--log")) logPath = args[i + 1];
    if (args[i] == QLatin1String("--folder")) folder = args[i + 1];
  }
  if (users.isEmpty() || logPath.isEmpty() || folder.isEmpty()) {
    std::fprintf(stderr, "usage: xqv_test_server_host --users FILE --log FILE --folder DIR\n");
    return 2;
  }
  XqvSvrLibraryAttach();
  THost host(logPath);
  auto events = xqv::di::GlobalContainer().Resolve<IXqvSvrServiceEvents>();
  const int logSubscription = events->OnLog().Add([&host](TXqvSvrLogLevel aLevel, const QString& aText) {
    host.Write(QStringLiteral("%1 %2").arg(aLevel == slvError ? "E" : aLevel == slvWarning ? "W" : "I", aText));
  });
  std::unique_ptr<TXqvRoTcpServer> server;
  try {
    server = XqvSvrStartTcpServer(*ServerDataModule(), 0, QStringLiteral("127.0.0.1"), users, folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot listen: %s\n", e.what());
    return 1;
  }
  server->SetOnRequestServed(
      [&host](const TXqvRoMessage& aRequest, const TXqvRoMessage& aResponse) { host.Served(aRequest, aResponse); });
  std::printf("PORT %d\n", server->Port());
  std::fflush(stdout);
  char buf[256];
  while (::read(0, buf, sizeof buf) > 0) {
  }
  server->Stop();
  server.reset();
  events->OnLog().Remove(logSubscription);
  XqvSvrLibraryDetach();
  return 0;
}
