#include "Xqv.Ro.Client.h"

#include "Xqv.Ro.Server.h"

EXqvRoTransportError::EXqvRoTransportError(const QString& aMessage)
    : std::runtime_error(aMessage.toStdString()), FMessage(aMessage) {}

void TXqvRoExceptionRegistry::Register(const QString& aClassName, Thrower aThrower) {
  std::lock_guard<std::mutex> g(FLock);
  FThrowers.insert(aClassName.toLower(), std::move(aThrower));
}
void TXqvRoExceptionRegistry::Unregister(const QString& aClassName) {
  std::lock_guard<std::mutex> g(FLock);
  FThrowers.remove(aClassName.toLower());
}
void TXqvRoExceptionRegistry::SetDefault(Thrower aThrower) {
  std::lock_guard<std::mutex> g(FLock);
  FDefault = std::move(aThrower);
}
bool TXqvRoExceptionRegistry::IsRegistered(const QString& aClassName) const {
  std::lock_guard<std::mutex> g(FLock);
  return FThrowers.contains(aClassName.toLower());
}
void TXqvRoExceptionRegistry::Raise(const TXqvRoMessage& aException) const {
  Thrower t;
  {
    std::lock_guard<std::mutex> g(FLock);
    t = FThrowers.value(aException.ExceptionClass.toLower());
    if (!t) t = FDefault;
  }
  if (t) t(aException);
  // Nothing registered (or a thrower that did not throw): the platform fault.
  throw EXqvRoFault(aException.ExceptionClass, aException.ExceptionMessage, aException.Params);
}

TXqvRoExceptionRegistry& XqvRoExceptionRegistry() {
  static TXqvRoExceptionRegistry r;
  return r;
}

TXqvRoParams TXqvRoRemoteService::Call(const QString& aOperation, TXqvRoParams aParams) const {
  if (!Channel) throw EXqvRoTransportError(QStringLiteral("The service \"%1\" has no channel").arg(ServiceName));
  if (!Message) throw EXqvRoTransportError(QStringLiteral("The service \"%1\" has no message").arg(ServiceName));
  TXqvRoMessage request;
  request.Kind = TXqvRoMessageKind::Request;
  request.Flags = Message->StrictOrder ? kXqvRoFlagStrictOrder : 0;
  request.Sequence = Message->NextSequence();
  request.ClientId = Message->ClientId();
  request.LibraryName = Message->LibraryName;
  request.InterfaceName = ServiceName;
  request.MessageName = aOperation;
  request.Params = std::move(aParams);
  const QByteArray answer = Channel->Dispatch(XqvRoEncodeMessage(request));
  TXqvRoMessage response;
  try {
    response = XqvRoDecodeMessage(answer, Message->Limits);
  } catch (const EXqvRoMessageError& e) {
    throw EXqvRoTransportError(QStringLiteral("Invalid response from the server: %1").arg(e.Message()));
  }
  if (response.Kind == TXqvRoMessageKind::Exception) XqvRoExceptionRegistry().Raise(response);
  if (response.Kind != TXqvRoMessageKind::Response)
    throw EXqvRoTransportError(QStringLiteral("Invalid response from the server: not a response"));
  return std::move(response.Params);
}
