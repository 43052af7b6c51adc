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
// response that cannot be read).
class EXqvRoTransportError : public std::runtime_error {
 public:
  explicit EXqvRoTransportError(const QString& aMessage);
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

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
