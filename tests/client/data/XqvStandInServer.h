#pragma once
// A stand-in for the project server's data service behind a direct channel,
// for tests of the client's side of the protocol: it serves fixed rows,
// records the deltas it gets and answers each change as told, and logs the
// calls of a save (BeginSave, UpdateData, content, CommitSave, RollbackSave).
#include <QStringList>

#include <memory>
#include <stdexcept>

#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Ro.Server.h"

struct TXqvStandInXqv5 : TXqvRoServiceBase {
  QList<TXqvDaDataStream> Streams;  // what GetData serves
  QList<QList<TXqvDaDelta>> Updates;
  QString RefuseTable;  // changes of this table fail
  QString ProjectId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  int CloseCalls = 0;
  QStringList Opened;
  QStringList Calls;        // the save operations, in their order
  bool RefuseCommit = false;  // CommitSave fails
  TXqvStandInXqv5() {
    using C = TXqvRoCallContext&;
    using P = const TXqvRoParams&;
    using O = TXqvRoParams&;
    RegisterOperation(QStringLiteral("BeginSave"), [this](C, P, O) { Calls << QStringLiteral("BeginSave"); });
    RegisterOperation(QStringLiteral("CommitSave"), [this](C, P, O) {
      Calls << QStringLiteral("CommitSave");
      if (RefuseCommit) throw std::runtime_error("disk I/O error");
    });
    RegisterOperation(QStringLiteral("RollbackSave"), [this](C, P, O) { Calls << QStringLiteral("RollbackSave"); });
    RegisterOperation(QStringLiteral("GetData"), [this](C, P, O out) {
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
