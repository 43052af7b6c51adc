#pragma once
// The lifecycle of a session's project file: open (file checks, file lock,
// kind, exclusive connection, version gate), new, close, copy, move,
// delete, backup and vacuum, and opening every project of a folder with
// migrations. The project-data service runs these for its session; errors
// come out as raised (the service applies its own error modes). Several
// sessions may have one project open: they share its connection and its
// file lock, which go with the last of them; what would take the file from
// the others (delete, move, a copy onto it) is refused.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Xqv.Svr.Schema.PeerPaths.h"

class TXqvSqlConnection;
class IXqvServiceFileLocking;
class IXqvServiceDebugLogging;
class IXqvSvrServiceMigrations;

// The session values the lifecycle reads and writes.
class IXqvSvrProjectSession {
 public:
  virtual ~IXqvSvrProjectSession() = default;
  // Who holds the project open: one key a session.
  virtual QString SessionId() const = 0;
  virtual QString ProjectName() const = 0;
  virtual void SetProjectName(const QString& aValue) = 0;
  virtual QString ProjectID() const = 0;
  virtual void SetProjectID(const QString& aValue) = 0;
};

// Session values held in plain fields, under a key of their own.
class TXqvSvrProjectSessionValues : public IXqvSvrProjectSession {
 public:
  TXqvSvrProjectSessionValues();
  QString SessionId() const override { return FSessionId; }
  QString ProjectName() const override { return FProjectName; }
  void SetProjectName(const QString& aValue) override { FProjectName = aValue; }
  QString ProjectID() const override { return FProjectID; }
  void SetProjectID(const QString& aValue) override { FProjectID = aValue; }

 private:
  QString FSessionId;
  QString FProjectName;
  QString FProjectID;
};

// The server's open projects: one database connection a project path,
// switched to the exclusive locking mode when it is opened, shared by the
// sessions that hold the project open. The connection closes (which
// releases the file) when the last of them lets go.
class IXqvSvrProjectConnections {
 public:
  virtual ~IXqvSvrProjectConnections() = default;
  // aHolder has aProjectName open from now on; the first holder opens the
  // connection (creating a missing file).
  virtual std::shared_ptr<TXqvSqlConnection> Hold(const QString& aProjectName, const QString& aHolder) = 0;
  // aHolder lets go of aProjectName (also when it did not hold it). True when
  // nobody holds it any more: its connection is closed by then.
  virtual bool Release(const QString& aProjectName, const QString& aHolder) = 0;
  // The connection of aProjectName while anybody holds it, else null.
  virtual std::shared_ptr<TXqvSqlConnection> Find(const QString& aProjectName) const = 0;
  // Who holds aProjectName or another name of the same file.
  virtual QStringList Holders(const QString& aProjectName) const = 0;
  // The projects aHolder holds.
  virtual QStringList ProjectsOf(const QString& aHolder) const = 0;
};

class TXqvSvrProjectConnections : public IXqvSvrProjectConnections {
 public:
  ~TXqvSvrProjectConnections() override;
  std::shared_ptr<TXqvSqlConnection> Hold(const QString& aProjectName, const QString& aHolder) override;
  bool Release(const QString& aProjectName, const QString& aHolder) override;
  std::shared_ptr<TXqvSqlConnection> Find(const QString& aProjectName) const override;
  QStringList Holders(const QString& aProjectName) const override;
  QStringList ProjectsOf(const QString& aHolder) const override;
  bool IsOpen(const QString& aProjectName) const { return Find(aProjectName) != nullptr; }

 private:
  struct TProject {
    std::shared_ptr<TXqvSqlConnection> Connection;
    QStringList Holders;
  };
  mutable std::mutex FLock;
  QHash<QString, TProject> FProjects;
};

class TXqvSvrProjectLifecycle {
 public:
  using MigrationsFactory = std::function<std::shared_ptr<IXqvSvrServiceMigrations>()>;

  // aTempFolder: where NewProject puts a project given no name (the
  // session temporary folder).
  TXqvSvrProjectLifecycle(IXqvSvrProjectSession& aSession, IXqvSvrProjectConnections& aConnections,
                          std::shared_ptr<IXqvServiceFileLocking> aFileLocking, const QString& aTempFolder,
                          MigrationsFactory aMigrations = {});

  // From now on every path the caller names must lie in aFolder (a network
  // peer's calls); see XqvSvrConfinePeerPath.
  void ConfineToFolder(const QString& aFolder) { FPeerFolder = aFolder; }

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

  // aSessionId has ended: it lets go of every project it held.
  static void SessionEnded(IXqvSvrProjectConnections& aConnections, IXqvServiceFileLocking& aFileLocking,
                           const QString& aSessionId);

 private:
  // aPath as the caller named it, or confined to the peer folder.
  QString PeerPath(const QString& aPath, TXqvSvrPeerPathKind aKind) const;
  // The same for a project file, a refusal logged as anOperation's failure.
  QString PeerFilePathLogged(const QString& aPath, const char* anOperation);
  // Opens a path the server chose itself (a copy's source or target, a
  // file of a folder being migrated): not confined again.
  QString DoOpenProject(const QString& aProjectName, bool doApplyMigrations);
  void LogError(const QString& aText);
  void LogException(const QString& aTitle, const QVariantList& aArgs);
  // The session lets go of aProjectName; the last one to go unlocks it.
  void Leave(const QString& aProjectName);
  // Refuses aProjectName while another session has it open.
  void RefuseIfOpenElsewhere(const QString& aProjectName) const;
  static void CopyFile(const QString& aSource, const QString& aTarget);
  // Copies a file that is open through its connection.
  static void CopyOpenFile(TXqvSqlConnection& aConnection, const QString& aSource, const QString& aTarget);

  IXqvSvrProjectSession& FSession;
  IXqvSvrProjectConnections& FConnections;
  std::shared_ptr<IXqvServiceFileLocking> FFileLocking;
  QString FTempFolder;
  MigrationsFactory FMigrations;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::optional<QString> FPeerFolder;
};
