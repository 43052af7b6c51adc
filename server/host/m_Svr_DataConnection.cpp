/*
 * Owns the server's single data module, which joins the session manager, the event repository and
 * the message dispatcher and keeps the list of project connection definitions. The constructor
 * takes its services from the global container, so that must be built first, and hooks the session
 * and error callbacks to the module. Exceptions are turned into faults by FaultOf, and
 * MessageServerException logs the faults it is given. The definitions have their own lock because
 * requests may arrive on several threads.
 */
#include "m_Svr_DataConnection.h"

#include "Xqv.Ro.Server.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Options.Global.h"
#include "Xqv.Svr.Services.Connections.h"
#include "Xqv.Svr.Services.Events.h"
#include "Xqv.Svr.WrappedErrors.h"
#include "Xqv.SysUtils.h"

namespace {
// Never destroyed with the process's static objects: the library's unload
// handler frees the module, and at a plain exit() it runs after them (a
// static holder would already have freed the module once).
std::unique_ptr<TServerDataModule>& ModuleRef() {
  static auto* m = new std::unique_ptr<TServerDataModule>();
  return *m;
}

// The fault of a failure: class name, message and published properties.
EXqvRoFault FaultOf(std::exception_ptr aError) {
  try {
    // Rethrowing lets the catch clauses sort the failure by type, with the catch-all last. A
    // failure that already is a fault keeps its class name, message and properties.
    std::rethrow_exception(aError);
  } catch (const EXqvRoFault& f) {
    return f;
  } catch (const EXqvProjectIsTooOldException& e) {
    // The version travels as a named property, so a receiver need not parse it out of the message.
    TXqvRoParams props;
    props.Add(QStringLiteral("VersionToUseToMigrate"), TXqvRoValue::Int32(e.VersionToUseToMigrate()));
    return EXqvRoFault(e.ClassName(), e.Message(), std::move(props));
  } catch (const EXqvRoMessageError& e) {
    // Uses the fixed class name constant instead of the name of the caught type.
    return EXqvRoFault(QString::fromLatin1(kXqvRoMessageErrorClass), e.Message());
  } catch (...) {
    return EXqvRoFault(XqvExceptionClassName(aError), XqvExceptionMessage(aError));
  }
}
}  // namespace

TServerDataModule* ServerDataModule() { return ModuleRef().get(); }
void SetServerDataModule(std::unique_ptr<TServerDataModule> aModule) {
  // The old module goes first, so two never live side by side.
  ModuleRef().reset();
  // Until this assignment ServerDataModule() returns null, also while the old module's destructor
  // runs, so callers must test the pointer.
  ModuleRef() = std::move(aModule);
}

TServerDataModule::TServerDataModule()
    : FOptionsGlobal(xqv::di::GlobalContainer().TryResolve<IXqvSvrOptionsGlobal>()),
      FSvcConnections(xqv::di::GlobalContainer().TryResolve<IXqvSvrServiceConnections>()),
      FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()),
      FSvcEvents(xqv::di::GlobalContainer().TryResolve<IXqvSvrServiceEvents>()),
      FSessionManager(std::make_unique<TXqvRoSessionManager>()),
      FEventRepository(std::make_unique<TXqvRoEventRepository>()) {
  try {
    if (FSvcDebugLogging) FSvcDebugLogging->LogDebug(QStringLiteral("Running Local Server"));
    FSessionManager->SetSessionDuration(31536000);
    FSessionManager->OnSessionCreated = [this](TXqvRoSession& s) { SessionManagerSessionCreated(s); };
    FSessionManager->OnMaxSessionsReached = [this](bool& aFail) { SessionManagerMaxSessionsReached(aFail); };
    // Captures the events service instead of the module. The callback keeps the service alive and
    // still works when the destructor clears the sessions.
    FSessionManager->OnSessionDeleted = [events = FSvcEvents](const QUuid& aId) {
      if (events) events->OnSessionEnded().Invoke(XqvSvrClientIdText(aId));
    };
    // The dispatcher receives a plain pointer to the event repository, which this module owns. It
    // must therefore be unregistered from the in-process server before the module is freed, as the
    // application service does.
    FMessage = std::make_shared<TXqvRoMessageDispatcher>(XqvRoClassFactories(), *FSessionManager,
                                                         FEventRepository.get());
    FMessage->ExceptionTranslator = FaultOf;
    FMessage->OnServerException = [this](const EXqvRoFault& f) { MessageServerException(f); };
    FDefinitions.clear();
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TServerDataModule.DataModuleCreate"));
    throw;
  }
}

TServerDataModule::~TServerDataModule() {
  try {
    // Sessions are ended here while all members still exist, since ending them can raise
    // OnSessionEnded. An exception must not leave a destructor, so it is logged and dropped.
    if (FSessionManager) FSessionManager->ClearSessions();
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TServerDataModule.DataModuleDestroy"));
  }
}

void TServerDataModule::MessageServerException(const EXqvRoFault& aFault) {
  // The debug log gets the class name and the message; listeners of the server log channel get
  // only the message.
  if (FSvcDebugLogging) FSvcDebugLogging->LogError(QStringLiteral("%s: %s"), {aFault.ClassName, aFault.Message});
  if (FSvcEvents) FSvcEvents->OnLog().Invoke(slvError, Format(XqvTr("An error occurred: \"%s\""), {aFault.Message}));
}

void TServerDataModule::SessionManagerSessionCreated(TXqvRoSession& aSession) {
  try {
    // Gives each new session an empty project name, so the value exists before a project is
    // opened.
    aSession.SetValue(QStringLiteral("ProjectName"), QString());
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TServerDataModule.SessionManagerSessionCreated"));
    throw;
  }
}

void TServerDataModule::SessionManagerMaxSessionsReached(bool& aFail) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogWarning(QStringLiteral("TServerDataModule.SessionManagerMaxSessionsReached"));
  // Always reports failure through the reference; no existing session is ended to make room.
  aFail = true;
}

QString TServerDataModule::ConnectionStringFor(const QString& aProjectName) {
  // For a project named "demo" the text begins "SQLite?Database=demo;".
  return QStringLiteral("SQLite?Database=%1;UseUnicode=TRUE;ForceCreateDatabase=TRUE;").arg(aProjectName);
}

QString TServerDataModule::ProvideValidConnectionForProject(const QString& aProjectName) {
  try {
    // The lock spans both search and append, so two threads asking for the same project cannot add
    // it twice. Names are compared with case. Only the definition is recorded here; no database is
    // opened.
    std::lock_guard<std::mutex> g(FDefinitionsLock);
    bool found = false;
    for (const auto& d : FDefinitions)
      if (d.Name == aProjectName) found = true;
    if (!found)
      FDefinitions.append(TXqvSvrConnectionDefinition{aProjectName, QStringLiteral("SQLite"),
                                                      ConnectionStringFor(aProjectName)});
    return aProjectName;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TServerDataModule.ProvideValidConnectionForProject(\"%s\")"),
                                     {aProjectName});
    // Logged first with the original exception, then replaced by the wrapped one. This call never
    // returns, so the method needs no return value here.
    XqvSvrRaiseWrapped(XqvTr("An error occurred while trying to connect with the project file"));
  }
}

int TServerDataModule::IsConnectionWithNameAvailable(const QString& aName) const {
  std::lock_guard<std::mutex> g(FDefinitionsLock);
  // The result is an index, not a yes or no: 0 means the first definition matches, so callers must
  // compare with -1.
  for (int i = 0; i < FDefinitions.size(); ++i)
    if (FDefinitions[i].Name == aName) return i;
  return -1;
}

QList<TXqvSvrConnectionDefinition> TServerDataModule::ConnectionDefinitions() const {
  std::lock_guard<std::mutex> g(FDefinitionsLock);
  // Returns a copy taken under the lock, so the caller can walk it while other threads add
  // definitions.
  return FDefinitions;
}
