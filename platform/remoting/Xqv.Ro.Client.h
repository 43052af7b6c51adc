#pragma once
// The client side of the remoting layer: transport channels, the message
// settings a client shares between its services (client id, library name),
// remote-service calls and the mapping of exception responses to exception
// classes by class name.
#include <QHash>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Xqv.Ro.Message.h"

// Carries one encoded request to the server and returns the encoded
// response, synchronously on the caller's thread.
class IXqvRoTransportChannel {
 public:
  virtual ~IXqvRoTransportChannel() = default;
  virtual QByteArray Dispatch(const QByteArray& aRequest) = 0;
};

// A failure of the transport itself (no server, broken connection, a
// response that cannot be read). A failing socket call carries its error as
// the Winsock number peers and messages know it by (10061 connection
// refused, 10054 connection reset, ...); 0 for failures that are no socket
// error (a response that cannot be read, a channel that is not connected).
class EXqvRoTransportError : public std::runtime_error {
 public:
  explicit EXqvRoTransportError(const QString& aMessage, int aErrorCode = 0);
  const QString& Message() const { return FMessage; }
  int ErrorCode() const { return FErrorCode; }
  bool IsSocketError() const { return FErrorCode != 0; }

 private:
  QString FMessage;
  int FErrorCode = 0;
};

// The Winsock number of an errno value of a socket call (ECONNREFUSED 10061,
// ECONNRESET and EPIPE 10054, ETIMEDOUT 10060, ...); errno values without a
// socket counterpart give WSASYSCALLFAILURE (10107), never 0.
int XqvRoWinsockError(int aErrno);
// Name resolution failed (WSAHOST_NOT_FOUND).
inline constexpr int kXqvRoWsaHostNotFound = 11001;

// Raises the exception class registered under an exception response's class
// name; the default thrower handles unregistered names.
class TXqvRoExceptionRegistry {
 public:
  using Thrower = std::function<void(const TXqvRoMessage& aException)>;
  void Register(const QString& aClassName, Thrower aThrower);
  void Unregister(const QString& aClassName);
  void SetDefault(Thrower aThrower);
  bool IsRegistered(const QString& aClassName) const;
  // Never returns.
  [[noreturn]] void Raise(const TXqvRoMessage& aException) const;

 private:
  mutable std::mutex FLock;
  QHash<QString, Thrower> FThrowers;
  Thrower FDefault;
};

TXqvRoExceptionRegistry& XqvRoExceptionRegistry();

// What the remote services of one client share: the client id that names its
// session, the library name and the record order.
class TXqvRoClientMessage {
 public:
  TXqvRoClientMessage() : FClientId(QUuid::createUuid()) {}
  const QUuid& ClientId() const { return FClientId; }
  void SetClientId(const QUuid& aId) { FClientId = aId; }
  QString LibraryName = QStringLiteral("XqvServer");
  bool StrictOrder = false;
  TXqvRoLimits Limits;
  quint32 NextSequence() { return ++FSequence; }

 private:
  QUuid FClientId;
  std::atomic<quint32> FSequence{0};
};

// A service reached through a channel: Call writes the parameters in order,
// has the channel carry the request and returns the response's parameters;
// an exception response is raised through the registry.
class TXqvRoRemoteService {
 public:
  TXqvRoRemoteService() = default;
  TXqvRoRemoteService(QString aServiceName, std::shared_ptr<IXqvRoTransportChannel> aChannel,
                      std::shared_ptr<TXqvRoClientMessage> aMessage)
      : ServiceName(std::move(aServiceName)), Channel(std::move(aChannel)), Message(std::move(aMessage)) {}

  TXqvRoParams Call(const QString& aOperation, TXqvRoParams aParams) const;

  QString ServiceName;
  std::shared_ptr<IXqvRoTransportChannel> Channel;
  std::shared_ptr<TXqvRoClientMessage> Message;
};
