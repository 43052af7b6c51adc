#pragma once
// The server side of the remoting layer: sessions, the event repository,
// service class factories, the message dispatcher that turns a request into
// a response (or an exception response), and the in-process server behind a
// library's exports.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "Xqv.Ro.Message.h"

// Class names of the failures the remoting layer itself reports.
inline constexpr const char* kXqvRoSessionNotFound = "EXqvRoSessionNotFoundException";
inline constexpr const char* kXqvRoUnknownService = "EXqvRoUnknownServiceException";
inline constexpr const char* kXqvRoUnknownOperation = "EXqvRoUnknownOperationException";
inline constexpr const char* kXqvRoMessageErrorClass = "EXqvRoMessageError";
inline constexpr const char* kXqvRoServerNotReady = "EXqvRoServerNotReadyException";

// A failure with the class name, message and published properties that go
// into an exception response.
class EXqvRoFault : public std::runtime_error {
 public:
  EXqvRoFault(const QString& aClassName, const QString& aMessage, TXqvRoParams aProperties = {});
  QString ClassName;
  QString Message;
  TXqvRoParams Properties;
};

// One client session: string-keyed values, thread-safe.
class TXqvRoSession {
 public:
  explicit TXqvRoSession(const QUuid& aId) : FId(aId), FCreated(QDateTime::currentDateTimeUtc()) {}
  const QUuid& Id() const { return FId; }
  QVariant Value(const QString& aKey) const;
  QString ValueText(const QString& aKey) const { return Value(aKey).toString(); }
  void SetValue(const QString& aKey, const QVariant& aValue);
  QStringList Keys() const;

 private:
  friend class TXqvRoSessionManager;
  QUuid FId;
  QDateTime FCreated;
  QDateTime FLastAccess;
  mutable std::mutex FLock;
  QHash<QString, QVariant> FValues;
};

// In-memory sessions by client id, with a duration and a maximum count.
class TXqvRoSessionManager {
 public:
  void SetSessionDuration(qint64 aSeconds) { FDurationSecs = aSeconds; }
  qint64 SessionDuration() const { return FDurationSecs; }
  void SetMaxSessions(int aMax) { FMaxSessions = aMax; }  // 0: no limit

  // The live session of aId (touched), or null; an expired session is removed.
  std::shared_ptr<TXqvRoSession> FindSession(const QUuid& aId);
  // A new session for aId, replacing an existing one; raises EXqvRoFault when
  // the maximum is reached and OnMaxSessionsReached does not allow it.
  std::shared_ptr<TXqvRoSession> CreateSession(const QUuid& aId);
  void DeleteSession(const QUuid& aId);
  void ClearSessions();
  int Count() const;

  std::function<void(TXqvRoSession&)> OnSessionCreated;
  std::function<void(const QUuid&)> OnSessionDeleted;
  std::function<void(bool& aFail)> OnMaxSessionsReached;

 private:
  mutable std::mutex FLock;
  std::map<QUuid, std::shared_ptr<TXqvRoSession>> FSessions;
  qint64 FDurationSecs = 31536000;
  int FMaxSessions = 0;
};

// Event receivers by session: an event message for a session goes to the
// sink registered for it.
class TXqvRoEventRepository {
 public:
  using Sink = std::function<void(const QByteArray& aEventMessage)>;
  void RegisterSink(const QUuid& aSessionId, Sink aSink);
  void UnregisterSink(const QUuid& aSessionId);
  bool HasSink(const QUuid& aSessionId) const;
  // Delivers aEvent to aSessionId's sink, or to every sink when aSessionId is
  // null. A sink's failure is swallowed (a dead receiver must not stop the
  // others). Returns the number of sinks reached.
  int StoreEvent(const TXqvRoMessage& aEvent, const QUuid& aSessionId = {});

 private:
  mutable std::mutex FLock;
  std::map<QUuid, std::shared_ptr<Sink>> FSinks;
};

// What an operation sees of its request.
struct TXqvRoCallContext {
  const TXqvRoMessage* Request = nullptr;
  QUuid ClientId;
  std::shared_ptr<TXqvRoSession> Session;  // null for services without a session
  TXqvRoSessionManager* SessionManager = nullptr;
  TXqvRoEventRepository* EventRepository = nullptr;
  bool IsInProcess = false;  // came through the library's own entry point
  // The network peer the request came from (XqvRoPeerKey: an IPv4 address or
  // an IPv6 /64 network); empty in-process.
  QString Peer;
};

class IXqvRoService {
 public:
  virtual ~IXqvRoService() = default;
  virtual void Invoke(TXqvRoCallContext& aContext, const TXqvRoParams& aIn, TXqvRoParams& aOut) = 0;
};

// A service whose operations are registered by name.
class TXqvRoServiceBase : public IXqvRoService {
 public:
  using Operation = std::function<void(TXqvRoCallContext&, const TXqvRoParams&, TXqvRoParams&)>;
  void Invoke(TXqvRoCallContext& aContext, const TXqvRoParams& aIn, TXqvRoParams& aOut) override;
  QStringList OperationNames() const;

 protected:
  void RegisterOperation(const QString& aName, Operation aOperation);

 private:
  QHash<QString, Operation> FOperations;  // lower-case name
  QStringList FNames;
};

enum class TXqvRoServiceLifetime { PerRequest, Singleton };

struct TXqvRoServiceClass {
  QString Name;
  TXqvRoServiceLifetime Lifetime = TXqvRoServiceLifetime::Singleton;
  bool RequiresSession = true;
  std::function<std::shared_ptr<IXqvRoService>()> Create;
};

// The registry of service classes. A singleton service is created on its
// first request and serves one request at a time.
class TXqvRoClassFactories {
 public:
  void Register(TXqvRoServiceClass aClass);
  void Unregister(const QString& aName);
  bool IsRegistered(const QString& aName) const;
  // Releases every registration and the service objects they keep.
  void Clear();

  // Runs aRun with the service object for aName (per request: a new object
  // freed afterwards; singleton: the one object under its request lock).
  // Raises EXqvRoFault for an unknown service.
  void WithService(const QString& aName, bool& aRequiresSession,
                   const std::function<void(IXqvRoService&)>& aRun);
  bool RequiresSession(const QString& aName) const;

 private:
  struct Entry {
    TXqvRoServiceClass Class;
    std::mutex CreateLock;
    std::mutex RequestLock;
    std::shared_ptr<IXqvRoService> Instance;
  };
  std::shared_ptr<Entry> FindEntry(const QString& aName) const;
  mutable std::mutex FLock;
  QHash<QString, std::shared_ptr<Entry>> FEntries;  // lower-case name
};

// The process-wide registry (the services of a deliverable).
TXqvRoClassFactories& XqvRoClassFactories();

// Decodes a request, checks the session, runs the operation and encodes the
// response; failures become exception responses.
class TXqvRoMessageDispatcher {
 public:
  TXqvRoMessageDispatcher(TXqvRoClassFactories& aFactories, TXqvRoSessionManager& aSessions,
                          TXqvRoEventRepository* aEvents = nullptr);

  QByteArray ProcessMessage(const QByteArray& aRequest, bool aIsInProcess);
  TXqvRoMessage Process(const TXqvRoMessage& aRequest, bool aIsInProcess, const QString& aPeer = {});
  // Whether aClientId has a live session (a login gave it one).
  bool HasSession(const QUuid& aClientId) const;

  // Turns a caught failure into a fault; the default knows EXqvRoFault,
  // EXqvRoMessageError and std::exception.
  std::function<EXqvRoFault(std::exception_ptr)> ExceptionTranslator;
  // Sees every failure before it is sent (logging).
  std::function<void(const EXqvRoFault&)> OnServerException;
  TXqvRoLimits Limits;

 private:
  EXqvRoFault Translate(std::exception_ptr aError) const;
  TXqvRoClassFactories& FFactories;
  TXqvRoSessionManager& FSessions;
  TXqvRoEventRepository* FEvents;
};

// The in-process server behind a library's exports.
class TXqvRoInProcessServer {
 public:
  void RegisterDispatcher(std::shared_ptr<TXqvRoMessageDispatcher> aDispatcher);
  void UnregisterDispatcher(const TXqvRoMessageDispatcher* aDispatcher);
  void SetEventRepository(TXqvRoEventRepository* aRepository);
  TXqvRoEventRepository* EventRepository() const;
  // A request while no dispatcher is registered gets an exception response.
  QByteArray ProcessMessage(const QByteArray& aRequest);

 private:
  mutable std::mutex FLock;
  std::shared_ptr<TXqvRoMessageDispatcher> FDispatcher;
  TXqvRoEventRepository* FEvents = nullptr;
};

TXqvRoInProcessServer& XqvRoInProcessServer();

// Exchange blocks: a 4-byte little-endian length, then the message.
// The block is allocated with malloc (a large one with aligned_alloc);
// std::free, which XqvRoFreeBlock calls, releases it.
void* XqvRoMakeBlock(const QByteArray& aMessage);
void XqvRoFreeBlock(void* aBlock);
// Copies the message of a block; false for a null block or a length that is
// negative or above aMaxSize.
bool XqvRoReadBlock(const void* aBlock, QByteArray& aMessage, qint64 aMaxSize);
