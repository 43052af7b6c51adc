#pragma once
// The lifecycle of a session's project file: open (file checks, file lock,
// kind, exclusive connection, version gate), new, close, copy, move,
// delete, backup and vacuum, and opening every project of a folder with
// migrations. The project-data service runs these for its session; errors
// come out as raised (the service applies its own error modes).
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class TXqvSqlConnection;
class IXqvServiceFileLocking;
class IXqvServiceDebugLogging;
class IXqvSvrServiceMigrations;

// The session values the lifecycle reads and writes.
class IXqvSvrProjectSession {
 public:
  virtual ~IXqvSvrProjectSession() = default;
  virtual QString ProjectName() const = 0;
  virtual void SetProjectName(const QString& aValue) = 0;
  virtual QString ProjectID() const = 0;
  virtual void SetProjectID(const QString& aValue) = 0;
};

// Session values held in plain fields.
class TXqvSvrProjectSessionValues : public IXqvSvrProjectSession {
 public:
  QString ProjectName() const override { return FProjectName; }
  void SetProjectName(const QString& aValue) override { FProjectName = aValue; }
  QString ProjectID() const override { return FProjectID; }
  void SetProjectID(const QString& aValue) override { FProjectID = aValue; }

 private:
  QString FProjectName;
  QString FProjectID;
};

// The server's database connections, one per project path, each switched
// to the exclusive locking mode when it is opened.
class IXqvSvrProjectConnections {
 public:
  virtual ~IXqvSvrProjectConnections() = default;
  // The open connection of aProjectName; opens it (creating a missing file)
  // on first use.
  virtual std::shared_ptr<TXqvSqlConnection> Acquire(const QString& aProjectName) = 0;
  // Closes the connection of aProjectName, which releases the file.
  virtual void Close(const QString& aProjectName) = 0;
};

class TXqvSvrProjectConnections : public IXqvSvrProjectConnections {
 public:
  ~TXqvSvrProjectConnections() override;
  std::shared_ptr<TXqvSqlConnection> Acquire(const QString& aProjectName) override;
  void Close(const QString& aProjectName) override;
  bool IsOpen(const QString& aProjectName) const;

 private:
  mutable std::mutex FLock;
  QHash<QString, std::shared_ptr<TXqvSqlConnection>> FConnections;
};

class TXqvSvrProjectLifecycle {
 public:
  using MigrationsFactory = std::function<std::shared_ptr<IXqvSvrServiceMigrations>()>;

  // aTempFolder: where NewProject puts a project given no name (the
  // session temporary folder).
  TXqvSvrProjectLifecycle(IXqvSvrProjectSession& aSession, IXqvSvrProjectConnections& aConnections,
                          std::shared_ptr<IXqvServiceFileLocking> aFileLocking, const QString& aTempFolder,
                          MigrationsFactory aMigrations = {});

  QString OpenProject(const QString& aProjectName, bool doApplyMigrations);
  QString NewProject(const QString& aProjectName);
  bool CloseProject();
  bool CopyProject(const QString& aNewProjectName, bool OpenNewOne);
  bool MoveProject(const QString& aNewProjectName);
  bool DeleteProject(const QString& aProjectName);
  bool BackupProject(const QString& aBackupLocation);
  bool VacuumProject();
  QStringList MigrateDirectory(const QString& aDirectory);
  QString GetDbVersion();

  // The connection of the session's project; raises when none is open.
  std::shared_ptr<TXqvSqlConnection> Connection();

 private:
  void LogError(const QString& aText);
  void LogException(const QString& aTitle, const QVariantList& aArgs);
  void CopyFile(const QString& aSource, const QString& aTarget);

  IXqvSvrProjectSession& FSession;
  IXqvSvrProjectConnections& FConnections;
  std::shared_ptr<IXqvServiceFileLocking> FFileLocking;
  QString FTempFolder;
  MigrationsFactory FMigrations;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};
