#pragma once
// The server's shared remoting machinery: the message dispatcher through
// which every request is decoded and every answer encoded, the session
// manager, the event repository, and the connection definitions that map a
// project file to its database connection.
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class TXqvRoMessageDispatcher;
class TXqvRoSessionManager;
class TXqvRoEventRepository;
class TXqvRoSession;
class EXqvRoFault;
class IXqvServiceDebugLogging;
class IXqvSvrOptionsGlobal;
class IXqvSvrServiceConnections;
class IXqvSvrServiceEvents;

// A project's connection: named after the project path, SQLite, creating a
// missing file, switched to exclusive locking when it is opened.
struct TXqvSvrConnectionDefinition {
  QString Name;
  QString ConnectionType;
  QString ConnectionString;
};

class TServerDataModule {
 public:
  TServerDataModule();   // DataModuleCreate
  ~TServerDataModule();  // DataModuleDestroy
  TServerDataModule(const TServerDataModule&) = delete;
  TServerDataModule& operator=(const TServerDataModule&) = delete;

  const std::shared_ptr<TXqvRoMessageDispatcher>& Message() const { return FMessage; }
  TXqvRoSessionManager& SessionManager() const { return *FSessionManager; }
  TXqvRoEventRepository& EventRepository() const { return *FEventRepository; }

  // Makes sure a connection definition named aProjectName exists and returns
  // its name (aProjectName itself).
  QString ProvideValidConnectionForProject(const QString& aProjectName);
  // Index of the definition named exactly aName, or -1.
  int IsConnectionWithNameAvailable(const QString& aName) const;
  QList<TXqvSvrConnectionDefinition> ConnectionDefinitions() const;
  // The connection string of a project path.
  static QString ConnectionStringFor(const QString& aProjectName);

 private:
  void MessageServerException(const EXqvRoFault& aFault);
  void SessionManagerSessionCreated(TXqvRoSession& aSession);
  void SessionManagerMaxSessionsReached(bool& aFail);

  std::shared_ptr<IXqvSvrOptionsGlobal> FOptionsGlobal;
  std::shared_ptr<IXqvSvrServiceConnections> FSvcConnections;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvSvrServiceEvents> FSvcEvents;
  std::unique_ptr<TXqvRoSessionManager> FSessionManager;
  std::unique_ptr<TXqvRoEventRepository> FEventRepository;
  std::shared_ptr<TXqvRoMessageDispatcher> FMessage;
  // The projects service and the project-data service add definitions under
  // their own request locks, so the list has a lock of its own.
  mutable std::mutex FDefinitionsLock;
  QList<TXqvSvrConnectionDefinition> FDefinitions;
};

// The one data module of the library (null before Run and after CleanUp).
TServerDataModule* ServerDataModule();
void SetServerDataModule(std::unique_ptr<TServerDataModule> aModule);
