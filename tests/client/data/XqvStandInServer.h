#pragma once
// A stand-in for the project server's data service behind a direct channel,
// for tests of the client's side of the protocol: it serves fixed rows,
// records the deltas it gets and answers each change as told, and logs the
// calls of a save (BeginSave, UpdateData, content, CommitSave, RollbackSave).
// TXqvStandInTcpServer serves it over TCP behind a login, with the event
// repository through which a test pushes server events.
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "Xqv.SysUtils.h"

struct TXqvStandInXqv5 : TXqvRoServiceBase {
  QList<TXqvDaDataStream> Streams;  // what GetData serves
  QList<QList<TXqvDaDelta>> Updates;
  QString RefuseTable;  // changes of this table fail
  QString ProjectId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  int CloseCalls = 0;
  QStringList Opened;
  QStringList Calls;        // the save operations, in their order
  bool RefuseCommit = false;  // CommitSave fails
  QString RefuseBegin;        // BeginSave fails with this message
  std::atomic<int> FailGetData{0};  // so many GetData calls fail
  // The tables each GetData asked for (under FetchLock: TCP serves on other threads).
  std::mutex FetchLock;
  QList<QStringList> Fetched;
  int FetchCount(const QString& aTable) {
    std::lock_guard<std::mutex> g(FetchLock);
    int n = 0;
    for (const QStringList& l : Fetched) n += l.contains(aTable, Qt::CaseInsensitive) ? 1 : 0;
    return n;
  }
  TXqvStandInXqv5() {
    using C = TXqvRoCallContext&;
    using P = const TXqvRoParams&;
    using O = TXqvRoParams&;
    RegisterOperation(QStringLiteral("BeginSave"), [this](C, P, O) {
      Calls << QStringLiteral("BeginSave");
      if (!RefuseBegin.isEmpty()) throw Exception(RefuseBegin);
    });
    RegisterOperation(QStringLiteral("GetDbVersion"), [](C, P, O out) {
      out.Add(QStringLiteral("Result"), TXqvRoValue::Text(QStringLiteral("9700")));
    });
    RegisterOperation(QStringLiteral("CommitSave"), [this](C, P, O) {
      Calls << QStringLiteral("CommitSave");
      if (RefuseCommit) throw std::runtime_error("disk I/O error");
    });
    RegisterOperation(QStringLiteral("RollbackSave"), [this](C, P, O) { Calls << QStringLiteral("RollbackSave"); });
    RegisterOperation(QStringLiteral("GetData"), [this](C, P in, O out) {
      const QStringList names = in.GetStringArray(QStringLiteral("aTableNameArray"));
      {
        std::lock_guard<std::mutex> g(FetchLock);
        Fetched << names;
      }
      if (FailGetData > 0) {
        --FailGetData;
        throw std::runtime_error("the disk is gone");
      }
      // Every stream, asked for or not (a peer may send what nobody asked for).
      out.Add(QStringLiteral("Result"), TXqvRoValue::Binary(XqvDaEncodeDataStreams(Streams)));
    });
    RegisterOperation(QStringLiteral("UpdateData"), [this](C, P in, O out) {
      QList<TXqvDaDelta> deltas = XqvDaDecodeDeltas(in.GetBinary(QStringLiteral("aDelta")));
      Updates << deltas;
      Calls << QStringLiteral("UpdateData");
      for (TXqvDaDelta& d : deltas)
        for (TXqvDaChange& c : d.Changes) {
          const bool refuse = d.TableName == RefuseTable;
          c.Status = refuse ? TXqvDaChangeStatus::Failed : TXqvDaChangeStatus::Resolved;
          if (refuse) c.Message = QStringLiteral("duplicate tag");
        }
      out.Add(QStringLiteral("Result"), TXqvRoValue::Binary(XqvDaEncodeDeltas(deltas)));
    });
    auto open = [this](C, P in, O out) {
      Opened << in.GetText(QStringLiteral("aProjectName"));
      out.Add(QStringLiteral("Result"), TXqvRoValue::Text(ProjectId));
    };
    RegisterOperation(QStringLiteral("OpenProject"), open);
    RegisterOperation(QStringLiteral("NewProject"), open);
    RegisterOperation(QStringLiteral("CloseProject"), [this](C, P, O out) {
      ++CloseCalls;
      out.Add(QStringLiteral("Result"), TXqvRoValue::Boolean(true));
    });
  }
};

// The stand-in behind a dispatcher and a channel straight into it.
struct TXqvStandInServer : IXqvRoTransportChannel {
  std::shared_ptr<TXqvStandInXqv5> Service = std::make_shared<TXqvStandInXqv5>();
  TXqvRoClassFactories Factories;
  TXqvRoSessionManager Sessions;
  std::unique_ptr<TXqvRoMessageDispatcher> Dispatcher;
  TXqvStandInServer() {
    auto s = Service;
    Factories.Register({QStringLiteral("Xqv.RO.Service.Xqv5"), TXqvRoServiceLifetime::Singleton, false, [s] { return s; }});
    Dispatcher = std::make_unique<TXqvRoMessageDispatcher>(Factories, Sessions);
  }
  QByteArray Dispatch(const QByteArray& r) override { return Dispatcher->ProcessMessage(r, true); }
};

// The login service of the stand-in: one user name and password.
struct TXqvStandInLogin : TXqvRoServiceBase {
  TXqvStandInLogin(QString aUser, QString aPassword) {
    RegisterOperation(QStringLiteral("Login"), [aUser, aPassword](TXqvRoCallContext& c, const TXqvRoParams& in,
                                                                 TXqvRoParams& out) {
      const bool ok = in.GetText(QStringLiteral("aUserID")).compare(aUser, Qt::CaseInsensitive) == 0 &&
                      in.GetText(QStringLiteral("aPassword")) == aPassword;
      if (ok && !c.SessionManager->FindSession(c.ClientId)) c.SessionManager->CreateSession(c.ClientId);
      out.Add(QStringLiteral("Result"), TXqvRoValue::Boolean(ok));
      out.Add(QStringLiteral("aUserInfo"), TXqvRoValue::Record(QStringLiteral("UserInfo")));
    });
    RegisterOperation(QStringLiteral("Logout"), [](TXqvRoCallContext& c, const TXqvRoParams&, TXqvRoParams&) {
      c.SessionManager->DeleteSession(c.ClientId);
    });
  }
};

// The stand-in over TCP on loopback: the data service needs a session, which
// the login service gives to "ann" with the password "pw".
struct TXqvStandInTcpServer {
  std::shared_ptr<TXqvStandInXqv5> Service = std::make_shared<TXqvStandInXqv5>();
  TXqvRoClassFactories Factories;
  TXqvRoSessionManager Sessions;
  TXqvRoEventRepository Events;
  std::shared_ptr<TXqvRoMessageDispatcher> Dispatcher;
  std::unique_ptr<TXqvRoTcpServer> Server;
  TXqvStandInTcpServer() {
    auto s = Service;
    Factories.Register({QStringLiteral("Xqv.RO.Service.Xqv5"), TXqvRoServiceLifetime::Singleton, true, [s] { return s; }});
    Factories.Register({QStringLiteral("Xqv.RO.Service.Login"), TXqvRoServiceLifetime::PerRequest, false,
                        [] { return std::make_shared<TXqvStandInLogin>(QStringLiteral("ann"), QStringLiteral("pw")); }});
    Dispatcher = std::make_shared<TXqvRoMessageDispatcher>(Factories, Sessions, &Events);
    Server = std::make_unique<TXqvRoTcpServer>(Dispatcher, &Events);
    // One certificate for every stand-in: a later one that gets the port of
    // an earlier one is not taken for a changed server.
    static const TXqvRoTlsIdentity identity = XqvRoMakeSelfSignedIdentity(QStringLiteral("stand-in"));
    Server->SetIdentity(identity);
    Server->Listen(0);
  }
  ~TXqvStandInTcpServer() { Server->Stop(); }
  quint16 Port() const { return Server->Port(); }
  // Pushes an event to every connected client.
  void Push(const TXqvRoMessage& anEvent) { Events.StoreEvent(anEvent); }
  static TXqvRoMessage DataUpdate(const QString& aTable) {
    TXqvRoMessage e;
    e.Kind = TXqvRoMessageKind::Event;
    e.InterfaceName = QStringLiteral("DataUpdateEvent");
    e.MessageName = QStringLiteral("OnDataUpdate");
    e.Params.Add(QStringLiteral("TableName"), TXqvRoValue::Text(aTable));
    return e;
  }
  static TXqvRoMessage Lock(const QString& anId, const QString& aUser, bool isLocked, const char* aType = "Topic") {
    TXqvRoMessage e;
    e.Kind = TXqvRoMessageKind::Event;
    e.InterfaceName = QStringLiteral("XqvSvrEventResourceLocked");
    e.MessageName = QStringLiteral("OnResourceLockedOrUnlocked");
    e.Params.Add(QStringLiteral("aResourceType"),
                 TXqvRoValue::Enum(QStringLiteral("XqvResourceType"), QString::fromLatin1(aType)));
    e.Params.Add(QStringLiteral("aResourceId"), TXqvRoValue::Text(anId));
    e.Params.Add(QStringLiteral("aFromUserName"), TXqvRoValue::Text(aUser));
    e.Params.Add(QStringLiteral("isResourceLocked"), TXqvRoValue::Boolean(isLocked));
    return e;
  }
};
