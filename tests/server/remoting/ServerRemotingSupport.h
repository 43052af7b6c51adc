#pragma once
// Clients of the server's services for the tests: in-process (through the
// library's own entry) or as a network peer of the dispatcher, and over TCP
// through the listener; a few calls of the project-data service.
#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <functional>
#include <memory>

#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Ro.Tcp.h"
#include "Xqv.Svr.Init.h"
#include "Xqv.Svr.Remoting.UserStore.h"
#include "XqvTestSupport.h"
#include "m_Svr_DataConnection.h"

namespace xqvsvrtest {

// In-process: through the library's own entry; otherwise as a network peer.
class TChannel : public IXqvRoTransportChannel {
 public:
  explicit TChannel(bool aInProcess) : InProcess(aInProcess) {}
  QByteArray Dispatch(const QByteArray& r) override {
    if (InProcess) return XqvRoInProcessServer().ProcessMessage(r);
    return ServerDataModule()->Message()->ProcessMessage(r, false);
  }
  bool InProcess;
};

// One client id and the channel its requests take.
struct Client {
  std::shared_ptr<TXqvRoClientMessage> msg = std::make_shared<TXqvRoClientMessage>();
  std::shared_ptr<IXqvRoTransportChannel> channel;
  explicit Client(bool aInProcess = true) : channel(std::make_shared<TChannel>(aInProcess)) {}
  explicit Client(std::shared_ptr<IXqvRoTransportChannel> aChannel) : channel(std::move(aChannel)) {}
  TXqvRoParams Call(const char* aService, const char* aOp, TXqvRoParams p = {}) {
    return TXqvRoRemoteService(QString::fromLatin1(aService), channel, msg).Call(QString::fromLatin1(aOp), std::move(p));
  }
  // An operation of the project-data service.
  TXqvRoParams Xqv5(const char* aOp, TXqvRoParams p = {}) { return Call("Xqv.RO.Service.Xqv5", aOp, std::move(p)); }
  bool Login(const QString& u = {}, const QString& pw = {}) {
    TXqvRoParams p;
    p.Add(QStringLiteral("aUserID"), TXqvRoValue::Text(u));
    p.Add(QStringLiteral("aPassword"), TXqvRoValue::Text(pw));
    return Call("Xqv.RO.Service.Login", "Login", p).GetBoolean(QStringLiteral("Result"));
  }
};

// A client of the TCP listener: a connection of its own, under the client id
// of aSame when given (a client that comes back).
inline Client TcpClient(const TXqvRoTcpServer& aServer, const Client* aSame = nullptr) {
  auto channel = std::make_shared<TXqvRoTcpChannel>();
  channel->PinCertificate(aServer.CertificateFingerprint());
  channel->Connect(QStringLiteral("127.0.0.1"), aServer.Port());
  Client c(channel);
  if (aSame) c.msg = aSame->msg;
  return c;
}
inline void Disconnect(Client& aClient) { std::static_pointer_cast<TXqvRoTcpChannel>(aClient.channel)->Disconnect(); }

// A user file (owner-only) in aDir that admits aUser with aPassword.
inline QString WriteUserFile(xqvtest::TempDir& aDir, const QString& aUser, const QString& aPassword) {
  TXqvSvrUserStore store;
  store.SetUser(aUser, aPassword);
  const QString users = aDir.file(QStringLiteral("ServerUsers.conf"));
  xqvtest::writeFile(users, store.SaveLines().join(QLatin1Char('\n')).toUtf8());
  QFile::setPermissions(users, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return users;
}

inline TXqvRoParams Text(const char* name, const QString& v) {
  TXqvRoParams p;
  p.Add(QString::fromLatin1(name), TXqvRoValue::Text(v));
  return p;
}

inline TXqvRoParams OpenParams(const QString& aPath) {
  TXqvRoParams p = Text("aProjectName", aPath);
  p.Add(QStringLiteral("doApplyMigrations"), TXqvRoValue::Boolean(false));
  return p;
}

inline EXqvRoFault FaultOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EXqvRoFault& e) {
    return e;
  }
  ADD_FAILURE() << "no fault";
  return EXqvRoFault({}, {});
}

// Inserts the tag aName through UpdateData; the fault of a refused call
// comes out as EXqvRoFault.
inline void InsertTag(const std::function<TXqvRoParams(const char*, TXqvRoParams)>& aCall, const QString& aName) {
  TXqvDaDelta d;
  d.TableName = QStringLiteral("tags");
  d.FieldNames = {QStringLiteral("name")};
  d.KeyFields = {QStringLiteral("name")};
  d.Changes = {{1, TXqvDaChangeKind::Insert, {}, {aName}, TXqvDaChangeStatus::Pending, {}}};
  TXqvRoParams upd;
  upd.Add(QStringLiteral("aDelta"), TXqvRoValue::Binary(XqvDaEncodeDeltas({d})));
  const auto answer = XqvDaDecodeDeltas(aCall("UpdateData", upd).GetBinary(QStringLiteral("Result")));
  ASSERT_EQ(answer.value(0).Changes.value(0).Status, TXqvDaChangeStatus::Resolved);
}
inline void InsertTag(Client& c, const QString& aName) {
  InsertTag([&](const char* op, TXqvRoParams p) { return c.Xqv5(op, std::move(p)); }, aName);
}

// The tags of the client's project, sorted.
inline QStringList TagNames(Client& c) {
  TXqvDaTableRequest q;
  q.TableName = QStringLiteral("tags");
  TXqvRoParams get;
  get.Add(QStringLiteral("aTableNameArray"), TXqvRoValue::StringArray({QStringLiteral("tags")}));
  get.Add(QStringLiteral("aTableRequestInfoArray"), TXqvRoValue::Binary(XqvDaEncodeRequests({q})));
  const auto streams = XqvDaDecodeDataStreams(c.Xqv5("GetData", get).GetBinary(QStringLiteral("Result")));
  QStringList names;
  for (const QVariantList& row : streams.value(0).Rows) names << row.value(0).toString();
  names.sort();
  return names;
}

// The server's files beside the settings (its certificate, the default
// user file) are the test's own.
class ServerRemoting : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    XqvSvrLibraryAttach();
  }
  void TearDown() override {
    XqvSvrLibraryDetach();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }

 private:
  xqvtest::TempDir FConfig;
  QByteArray FPreviousConfig;
};

}  // namespace xqvsvrtest
