#pragma once
// "Xqv.RO.Service.Xqv5": the project-data service of the session's open
// project. One object for the library's lifetime, one request at a time,
// a session required. The operations' names, parameters and results are
// fixed here; each runs on the session of the request being served.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Svr.Remoting.Types.h"

class IXqvServiceDebugLogging;
class IXqvServiceFileLocking;
class IXqvServiceFiles;
class IXqvSvrProjectConnections;
class IXqvSvrServiceEvents;
class TXqvSqlConnection;
class TXqvSvrSaveTransactions;
class TXqvSvrEditLocks;
class TXqvSvrProjectLifecycle;
class TXqvSvrTableAccess;

class TXqvSvrRemotingXqv5Project : public TXqvRoServiceBase {
 public:
  TXqvSvrRemotingXqv5Project();
  ~TXqvSvrRemotingXqv5Project() override;
  void Invoke(TXqvRoCallContext& aContext, const TXqvRoParams& aIn, TXqvRoParams& aOut) override;

  // Data access. Conditions and order arrive structured; SQL text from the
  // peer is never run (the SQL operations of the interface are refused).
  virtual TXqvDaSchema GetSchema(const QString& aFilter);
  virtual QList<TXqvDaDataStream> GetData(const QStringList& aTableNames, const QList<TXqvDaTableRequest>& aRequests);
  // The same rows as the encoded payload the operation answers with, written
  // as they are read (no table of rows between).
  QByteArray GetDataPayload(const QStringList& aTableNames, const QList<TXqvDaTableRequest>& aRequests);
  virtual QList<TXqvDaDelta> UpdateData(const QList<TXqvDaDelta>& aDeltas);
  virtual QString GetDatasetScripts(const QString& aDatasetNames);

  virtual void _GenerateException();
  virtual bool BackupProject(const QString& aBackupLocation);
  virtual bool CloseProject();
  virtual bool CopyProject(const QString& aNewProjectName, bool OpenNewOne);
  virtual bool DeleteProject(const QString& aProjectName);
  virtual QDateTime GetDateTime();
  virtual QString GetDbVersion();
  virtual qint64 GetMemoryUsed_FastMM();
  virtual qint64 GetMemoryUsed_PageFile();
  virtual bool IsResourceLocked(const QString& aResourceType, const QString& aResourceId, QString& isLockedBy,
                                QDateTime& aLockedDateTime);
  virtual bool LockResource(const QString& aResourceType, const QString& aResourceId, bool doForceLock);
  virtual void UnlockResource(const QString& aResourceType, const QString& aResourceId);
  virtual QStringList MigrateDirectory(const QString& aDirectory);
  virtual bool MoveProject(const QString& aNewProjectName);
  virtual QString NewProject(const QString& aProjectName);
  virtual QString OpenProject(const QString& aProjectName, bool doApplyMigrations);
  virtual bool VacuumProject();
  virtual QByteArray GetBuildAssetContent(const QString& aBuildAssetId);
  virtual QString GetBuildAssetContentChecksum(const QString& aBuildAssetId);
  virtual bool SetBuildAssetContent(const QString& aBuildAssetId, const QByteArray& aBuildAssetContent);
  virtual bool Delete_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId);
  virtual QByteArray GetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId);
  virtual QString GetBuilds_Library_Overrides_Content_Checksum(const QString& aBuildId, const QString& aLibraryItemId);
  virtual bool SetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId,
                                                   const QByteArray& aContent);
  virtual bool Delete_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId);
  virtual QByteArray GetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId);
  virtual QString GetBuilds_Library_Overrides_Source_Checksum(const QString& aBuildId, const QString& aLibraryItemId);
  virtual bool SetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId,
                                                  const QByteArray& aContent);
  virtual QByteArray GetLibraryItemContent(const QString& anItemId);
  virtual bool SetLibraryItemContent(const QString& anItemId, const QByteArray& anItemContent);
  virtual QString GetLibraryItemContentChecksum(const QString& anItemId);
  virtual bool DeleteLibraryItemContent(const QString& anItemId);
  virtual QStringList GetLibraryItemsWithSameContent(const QString& anItemId, const QStringList& anExclustionList);
  virtual QByteArray GetLibraryItemSourceContent(const QString& anItemId);
  virtual bool SetLibraryItemSourceContent(const QString& anItemId, const QByteArray& anItemContent);
  virtual QString GetLibraryItemSourceContentChecksum(const QString& anItemId);
  virtual bool DeleteLibraryItemSourceContent(const QString& anItemId);
  virtual QByteArray GetTopicContent(const QString& aTopicId);
  // Many topics' documents in one call, each read as GetTopicContent reads
  // it; the answer may stop early (a bounded size), never holds more.
  virtual QList<QByteArray> GetTopicsContent(const QStringList& aTopicIds);
  virtual QString GetTopicContentChecksum(const QString& aTopicId);
  virtual bool SetTopicContent(const QString& aTopicId, const QByteArray& aTopicContent);

  // One save of the program, one transaction: every write of the session
  // between BeginSave and CommitSave is stored together or not at all
  // (TXqvSvrSaveTransactions).
  virtual void BeginSave();
  virtual void CommitSave();
  virtual void RollbackSave();

 protected:
  // The context of the request being served (valid inside an operation).
  TXqvRoCallContext& Context() const { return *FContext; }
  QString SessionValue(const QString& aKey) const;
  void SetSessionValue(const QString& aKey, const QString& aValue) const;

  // Runs aRun with the lifecycle of the session's project. Only a new
  // project given no name needs the session's temporary folder
  // (aNeedsTempFolder); asking for it creates the folder, which the reads
  // and writes of every other call should not pay for.
  template <class F>
  auto WithProject(F&& aRun, bool aNeedsTempFolder = false)
      -> decltype(aRun(std::declval<TXqvSvrProjectLifecycle&>()));

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvServiceFileLocking> FSvcFileLocking;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  // One pool of project connections and one lock table for all sessions.
  std::shared_ptr<IXqvSvrProjectConnections> FConnections;
  std::unique_ptr<TXqvSvrEditLocks> FEditLocks;
  std::unique_ptr<TXqvSvrSaveTransactions> FSaves;

 private:
  void RegisterOperations();
  // Runs aRead for the request of each table named, in the order named.
  void ReadTables(const QStringList& aTableNames, const QList<TXqvDaTableRequest>& aRequests,
                  const std::function<void(const TXqvSvrTableAccess&, const TXqvDaTableRequest&)>& aRead);
  // Before a write to aConnection: refused while another session saves into
  // it, or while this session's save was lost.
  void CheckWrite(const TXqvSqlConnection& aConnection);
  void SessionEnded(const QString& aClientId);
  TXqvRoCallContext* FContext = nullptr;
  // Held by each request, and by a session's end (which may come from any
  // thread) while it lets go of the session's projects.
  std::mutex FProjectsLock;
  std::weak_ptr<IXqvSvrServiceEvents> FEvents;
  int FDisconnectSubscription = 0;
  int FSessionEndSubscription = 0;
};

void XqvSvrRegisterRemotingXqv5Project(TXqvRoClassFactories& aFactories);
