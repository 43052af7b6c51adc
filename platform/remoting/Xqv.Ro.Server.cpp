#include "Xqv.Ro.Server.h"

#include <QtEndian>

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <typeinfo>

EXqvRoFault::EXqvRoFault(const QString& aClassName, const QString& aMessage, TXqvRoParams aProperties)
    : std::runtime_error(aMessage.toStdString()),
      ClassName(aClassName),
      Message(aMessage),
      Properties(std::move(aProperties)) {}

// ---- sessions ----

QVariant TXqvRoSession::Value(const QString& aKey) const {
  std::lock_guard<std::mutex> g(FLock);
  return FValues.value(aKey);
}
void TXqvRoSession::SetValue(const QString& aKey, const QVariant& aValue) {
  std::lock_guard<std::mutex> g(FLock);
  FValues.insert(aKey, aValue);
}
QStringList TXqvRoSession::Keys() const {
  std::lock_guard<std::mutex> g(FLock);
  return FValues.keys();
}

std::shared_ptr<TXqvRoSession> TXqvRoSessionManager::FindSession(const QUuid& aId) {
  if (aId.isNull()) return nullptr;
  std::shared_ptr<TXqvRoSession> expired;
  {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FSessions.find(aId);
    if (it == FSessions.end()) return nullptr;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto& s = it->second;
    const QDateTime last = s->FLastAccess.isValid() ? s->FLastAccess : s->FCreated;
    if (FDurationSecs > 0 && last.secsTo(now) > FDurationSecs) {
      expired = s;
      FSessions.erase(it);
    } else {
      s->FLastAccess = now;
      return s;
    }
  }
  if (expired && OnSessionDeleted) OnSessionDeleted(aId);
  return nullptr;
}

std::shared_ptr<TXqvRoSession> TXqvRoSessionManager::CreateSession(const QUuid& aId) {
  if (aId.isNull()) throw EXqvRoFault(QStringLiteral("EXqvRoSessionException"),
                                      QStringLiteral("A session needs a client id"));
  bool replaced = false;
  bool full = false;
  {
    std::lock_guard<std::mutex> g(FLock);
    replaced = FSessions.erase(aId) > 0;
    full = FMaxSessions > 0 && static_cast<int>(FSessions.size()) >= FMaxSessions;
  }
  if (replaced && OnSessionDeleted) OnSessionDeleted(aId);
  if (full) {
    bool fail = true;
    if (OnMaxSessionsReached) OnMaxSessionsReached(fail);
    if (fail)
      throw EXqvRoFault(QStringLiteral("EXqvRoSessionException"),
                        QStringLiteral("The maximum number of sessions has been reached"));
  }
  auto s = std::make_shared<TXqvRoSession>(aId);
  if (OnSessionCreated) OnSessionCreated(*s);
  std::lock_guard<std::mutex> g(FLock);
  FSessions[aId] = s;
  return s;
}

void TXqvRoSessionManager::DeleteSession(const QUuid& aId) {
  bool removed;
  {
    std::lock_guard<std::mutex> g(FLock);
    removed = FSessions.erase(aId) > 0;
  }
  if (removed && OnSessionDeleted) OnSessionDeleted(aId);
}

void TXqvRoSessionManager::ClearSessions() {
  std::map<QUuid, std::shared_ptr<TXqvRoSession>> old;
  {
    std::lock_guard<std::mutex> g(FLock);
    old.swap(FSessions);
  }
  if (OnSessionDeleted)
    for (const auto& [id, s] : old) OnSessionDeleted(id);
}

int TXqvRoSessionManager::Count() const {
  std::lock_guard<std::mutex> g(FLock);
  return static_cast<int>(FSessions.size());
}

// ---- events ----

void TXqvRoEventRepository::RegisterSink(const QUuid& aSessionId, Sink aSink) {
  std::lock_guard<std::mutex> g(FLock);
  FSinks[aSessionId] = std::make_shared<Sink>(std::move(aSink));
}
void TXqvRoEventRepository::UnregisterSink(const QUuid& aSessionId) {
  std::lock_guard<std::mutex> g(FLock);
  FSinks.erase(aSessionId);
}
bool TXqvRoEventRepository::HasSink(const QUuid& aSessionId) const {
  std::lock_guard<std::mutex> g(FLock);
  return FSinks.count(aSessionId) > 0;
}
int TXqvRoEventRepository::StoreEvent(const TXqvRoMessage& aEvent, const QUuid& aSessionId) {
  std::vector<std::pair<QUuid, std::shared_ptr<Sink>>> targets;
  {
    std::lock_guard<std::mutex> g(FLock);
    for (const auto& [id, sink] : FSinks)
      if (aSessionId.isNull() || id == aSessionId) targets.emplace_back(id, sink);
  }
  int reached = 0;
  for (const auto& [id, sink] : targets) {
    TXqvRoMessage m = aEvent;
    m.Kind = TXqvRoMessageKind::Event;
    m.ClientId = id;
    try {
      (*sink)(XqvRoEncodeMessage(m));
      ++reached;
    } catch (...) {
    }
  }
  return reached;
}

// ---- services ----

void TXqvRoServiceBase::RegisterOperation(const QString& aName, Operation aOperation) {
  FOperations.insert(aName.toLower(), std::move(aOperation));
  FNames.append(aName);
}
QStringList TXqvRoServiceBase::OperationNames() const { return FNames; }

void TXqvRoServiceBase::Invoke(TXqvRoCallContext& aContext, const TXqvRoParams& aIn, TXqvRoParams& aOut) {
  const QString name = aContext.Request ? aContext.Request->MessageName : QString();
  auto it = FOperations.constFind(name.toLower());
  if (it == FOperations.constEnd())
    throw EXqvRoFault(QString::fromLatin1(kXqvRoUnknownOperation),
                      QStringLiteral("Unknown operation \"%1\" of service \"%2\"")
                          .arg(name, aContext.Request ? aContext.Request->InterfaceName : QString()));
  it.value()(aContext, aIn, aOut);
}

void TXqvRoClassFactories::Register(TXqvRoServiceClass aClass) {
  auto e = std::make_shared<Entry>();
  const QString key = aClass.Name.toLower();
  e->Class = std::move(aClass);
  std::lock_guard<std::mutex> g(FLock);
  FEntries.insert(key, e);
}
void TXqvRoClassFactories::Unregister(const QString& aName) {
  std::shared_ptr<Entry> e;
  {
    std::lock_guard<std::mutex> g(FLock);
    e = FEntries.take(aName.toLower());
  }
}
bool TXqvRoClassFactories::IsRegistered(const QString& aName) const { return FindEntry(aName) != nullptr; }
void TXqvRoClassFactories::Clear() {
  QHash<QString, std::shared_ptr<Entry>> old;
  {
    std::lock_guard<std::mutex> g(FLock);
    old.swap(FEntries);
  }
  // The singletons go here, outside the registry lock.
}
std::shared_ptr<TXqvRoClassFactories::Entry> TXqvRoClassFactories::FindEntry(const QString& aName) const {
  std::lock_guard<std::mutex> g(FLock);
  return FEntries.value(aName.toLower());
}
bool TXqvRoClassFactories::RequiresSession(const QString& aName) const {
  auto e = FindEntry(aName);
  return e && e->Class.RequiresSession;
}

void TXqvRoClassFactories::WithService(const QString& aName, bool& aRequiresSession,
                                       const std::function<void(IXqvRoService&)>& aRun) {
  auto e = FindEntry(aName);
  if (!e || !e->Class.Create)
    throw EXqvRoFault(QString::fromLatin1(kXqvRoUnknownService), QStringLiteral("Unknown service \"%1\"").arg(aName));
  aRequiresSession = e->Class.RequiresSession;
  if (e->Class.Lifetime == TXqvRoServiceLifetime::PerRequest) {
    std::shared_ptr<IXqvRoService> svc = e->Class.Create();
    aRun(*svc);
    return;
  }
  std::shared_ptr<IXqvRoService> svc;
  {
    std::lock_guard<std::mutex> g(e->CreateLock);
    if (!e->Instance) e->Instance = e->Class.Create();
    svc = e->Instance;
  }
  std::lock_guard<std::mutex> g(e->RequestLock);
  aRun(*svc);
}

TXqvRoClassFactories& XqvRoClassFactories() {
  static TXqvRoClassFactories f;
  return f;
}

// ---- dispatcher ----

TXqvRoMessageDispatcher::TXqvRoMessageDispatcher(TXqvRoClassFactories& aFactories, TXqvRoSessionManager& aSessions,
                                                 TXqvRoEventRepository* aEvents)
    : FFactories(aFactories), FSessions(aSessions), FEvents(aEvents) {}

namespace {
QString DemangledName(const std::type_info& t) {
  int status = 0;
  char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  QString r = QString::fromLatin1(status == 0 && s ? s : t.name());
  std::free(s);
  const int colons = r.lastIndexOf(QLatin1String("::"));
  return colons >= 0 ? r.mid(colons + 2) : r;
}
}  // namespace

EXqvRoFault TXqvRoMessageDispatcher::Translate(std::exception_ptr aError) const {
  if (ExceptionTranslator) {
    try {
      return ExceptionTranslator(aError);
    } catch (...) {
    }
  }
  try {
    std::rethrow_exception(aError);
  } catch (const EXqvRoFault& f) {
    return f;
  } catch (const EXqvRoMessageError& e) {
    return EXqvRoFault(QString::fromLatin1(kXqvRoMessageErrorClass), e.Message());
  } catch (const std::exception& e) {
    return EXqvRoFault(DemangledName(typeid(e)), QString::fromUtf8(e.what()));
  } catch (...) {
    return EXqvRoFault(QStringLiteral("Exception"), QStringLiteral("Unknown exception"));
  }
}

bool TXqvRoMessageDispatcher::HasSession(const QUuid& aClientId) const {
  return !aClientId.isNull() && FSessions.FindSession(aClientId) != nullptr;
}

TXqvRoMessage TXqvRoMessageDispatcher::Process(const TXqvRoMessage& aRequest, bool aIsInProcess,
                                               const QString& aPeer) {
  try {
    if (aRequest.Kind != TXqvRoMessageKind::Request)
      throw EXqvRoMessageError(QStringLiteral("Expected a request message"));
    TXqvRoMessage response = XqvRoMakeResponse(aRequest);
    TXqvRoCallContext ctx;
    ctx.Request = &aRequest;
    ctx.ClientId = aRequest.ClientId;
    ctx.SessionManager = &FSessions;
    ctx.EventRepository = FEvents;
    ctx.IsInProcess = aIsInProcess;
    ctx.Peer = aPeer;
    // The session check runs before any operation code, and before the
    // request waits for a busy service.
    ctx.Session = FSessions.FindSession(aRequest.ClientId);
    if (!ctx.Session && FFactories.RequiresSession(aRequest.InterfaceName))
      throw EXqvRoFault(QString::fromLatin1(kXqvRoSessionNotFound),
                        QStringLiteral("Session %1 could not be found").arg(aRequest.ClientId.toString()));
    bool requiresSession = false;
    FFactories.WithService(aRequest.InterfaceName, requiresSession, [&](IXqvRoService& svc) {
      svc.Invoke(ctx, aRequest.Params, response.Params);
    });
    return response;
  } catch (...) {
    EXqvRoFault f = Translate(std::current_exception());
    if (OnServerException) {
      try {
        OnServerException(f);
      } catch (...) {
      }
    }
    return XqvRoMakeException(aRequest, f.ClassName, f.Message, f.Properties);
  }
}

QByteArray TXqvRoMessageDispatcher::ProcessMessage(const QByteArray& aRequest, bool aIsInProcess) {
  TXqvRoMessage request;
  try {
    request = XqvRoDecodeMessage(aRequest, Limits);
  } catch (const EXqvRoMessageError& e) {
    TXqvRoMessage bad;
    EXqvRoFault f(QString::fromLatin1(kXqvRoMessageErrorClass), e.Message());
    if (OnServerException) {
      try {
        OnServerException(f);
      } catch (...) {
      }
    }
    return XqvRoEncodeMessage(XqvRoMakeException(bad, f.ClassName, f.Message));
  }
  return XqvRoEncodeMessage(Process(request, aIsInProcess));
}

// ---- in-process server ----

void TXqvRoInProcessServer::RegisterDispatcher(std::shared_ptr<TXqvRoMessageDispatcher> aDispatcher) {
  std::lock_guard<std::mutex> g(FLock);
  FDispatcher = std::move(aDispatcher);
}
void TXqvRoInProcessServer::UnregisterDispatcher(const TXqvRoMessageDispatcher* aDispatcher) {
  std::lock_guard<std::mutex> g(FLock);
  if (FDispatcher.get() == aDispatcher) FDispatcher.reset();
}
void TXqvRoInProcessServer::SetEventRepository(TXqvRoEventRepository* aRepository) {
  std::lock_guard<std::mutex> g(FLock);
  FEvents = aRepository;
}
TXqvRoEventRepository* TXqvRoInProcessServer::EventRepository() const {
  std::lock_guard<std::mutex> g(FLock);
  return FEvents;
}
QByteArray TXqvRoInProcessServer::ProcessMessage(const QByteArray& aRequest) {
  std::shared_ptr<TXqvRoMessageDispatcher> d;
  {
    std::lock_guard<std::mutex> g(FLock);
    d = FDispatcher;
  }
  if (d) return d->ProcessMessage(aRequest, true);
  TXqvRoMessage request;
  try {
    request = XqvRoDecodeMessage(aRequest);
  } catch (...) {
  }
  return XqvRoEncodeMessage(XqvRoMakeException(request, QString::fromLatin1(kXqvRoServerNotReady),
                                               QStringLiteral("The server is not running")));
}

TXqvRoInProcessServer& XqvRoInProcessServer() {
  static TXqvRoInProcessServer s;
  return s;
}

// ---- blocks ----

void* XqvRoMakeBlock(const QByteArray& aMessage) {
  const size_t bytes = 4 + static_cast<size_t>(aMessage.size());
  // A large message's block (a table's rows) is written through at once: it
  // starts on a large page's boundary and asks for large pages.
  const bool large = bytes >= size_t(2 * kXqvRoLargePage);
  constexpr size_t kMask = size_t(kXqvRoLargePage) - 1;
  auto* block = static_cast<unsigned char*>(large ? std::aligned_alloc(kMask + 1, (bytes + kMask) & ~kMask)
                                                  : std::malloc(bytes));
  if (!block) return nullptr;
  if (large) XqvRoAskForLargePages(block, static_cast<qsizetype>(bytes));
  qToLittleEndian<qint32>(static_cast<qint32>(aMessage.size()), block);
  if (!aMessage.isEmpty()) std::memcpy(block + 4, aMessage.constData(), static_cast<size_t>(aMessage.size()));
  return block;
}
void XqvRoFreeBlock(void* aBlock) { std::free(aBlock); }
bool XqvRoReadBlock(const void* aBlock, QByteArray& aMessage, qint64 aMaxSize) {
  if (!aBlock) return false;
  const auto* p = static_cast<const unsigned char*>(aBlock);
  const qint32 n = qFromLittleEndian<qint32>(p);
  if (n < 0 || n > aMaxSize) return false;
  aMessage = QByteArray(reinterpret_cast<const char*>(p + 4), n);
  return true;
}
