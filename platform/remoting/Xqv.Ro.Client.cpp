/*
 * Sends a service call over a transport channel and turns the answer into parameters or a C++
 * exception. TXqvRoRemoteService::Call builds the request from the shared client message, has the
 * channel carry the encoded bytes and decodes what comes back. An exception response goes to the
 * process-wide registry, which looks up a thrower by class name. The registry's lock covers its
 * tables only, while the throwers run outside it.
 */
#include "Xqv.Ro.Client.h"

#include <cerrno>

#include "Xqv.Ro.Server.h"

EXqvRoTransportError::EXqvRoTransportError(const QString& aMessage, int aErrorCode)
    : std::runtime_error(aMessage.toStdString()), FMessage(aMessage), FErrorCode(aErrorCode) {}

int XqvRoWinsockError(int aErrno) {
  // Winsock numbers are 10000 plus the BSD errno of the same failure; the
  // Linux numbers differ, so each is mapped by name.
  switch (aErrno) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    case EPIPE: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return 10107;
  }
}

void TXqvRoExceptionRegistry::Register(const QString& aClassName, Thrower aThrower) {
  std::lock_guard<std::mutex> g(FLock);
  // Names are lowered here and in the lookups, so "EMyError" and "emyerror" are one entry.
  // Registering a name again replaces its thrower.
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
  // The thrower is copied out so that it runs without FLock. The mutex is not recursive, and a
  // thrower that used the registry under it would deadlock.
  Thrower t;
  {
    std::lock_guard<std::mutex> g(FLock);
    t = FThrowers.value(aException.ExceptionClass.toLower());
    // An unregistered name yields an empty function from value(), which selects the default. That
    // may be empty too, and then the fault at the end is thrown.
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
    // Only decoding errors are converted here. What Dispatch throws passes to the caller
    // unchanged, with its socket error code if it carries one.
    throw EXqvRoTransportError(QStringLiteral("Invalid response from the server: %1").arg(e.Message()));
  }
  // Raise does not return, so the next check sees only kinds other than Exception.
  if (response.Kind == TXqvRoMessageKind::Exception) XqvRoExceptionRegistry().Raise(response);
  if (response.Kind != TXqvRoMessageKind::Response)
    throw EXqvRoTransportError(QStringLiteral("Invalid response from the server: not a response"));
  // A member of a local is not moved implicitly on return, so without std::move the parameters
  // would be copied.
  return std::move(response.Params);
}
