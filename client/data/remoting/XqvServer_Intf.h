#pragma once
// The program's half of the message contract with the project server: the
// three service interfaces with their client proxies, the exception classes
// raised again by class name, and the two server event sinks with the
// invokers that deliver received events.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Svr.Remoting.Types.h"
#include "Xqv.SysUtils.h"

inline constexpr const char* kXqvLibraryName = "XqvServer";

// ---- exceptions ----

// The server's exception classes (shared with the server library).
#include "Xqv.Svr.Remoting.Exceptions.h"

// The server refused a call for want of a session (log in, then retry).
bool XqvIsLoginNeeded(const EXqvServerException& aError);

// An event delivered to a handler that does not implement its sink.
XQV_DECLARE_EXCEPTION(EIntfCastError, Exception);

// ---- records ----

// The login record: the session id (the client's GUID as braced text) and
// the user id.
struct TXqvUserInfo {
  QString SessionID;
  QString UserID;
};

SXqvProjectTocEntry XqvTocEntryFromValue(const TXqvRoValue& aValue);
AXqvProjectTocEntry XqvTocEntriesFromValue(const TXqvRoValue& aValue);
AXqvProjectInfo XqvProjectInfosFromValue(const TXqvRoValue& aValue);
QString XqvResourceTypeName(XqvResourceType aType);

// ---- interfaces ----

class IXqv_RO_Service_Login {
 public:
  virtual ~IXqv_RO_Service_Login() = default;
  virtual bool LoginEx(const QString& aLoginString) = 0;
  virtual void Logout() = 0;
  virtual bool Login(const QString& aUserID, const QString& aPassword, TXqvUserInfo& aUserInfo) = 0;
};

class IXqv_RO_Service_Projects {
 public:
  virtual ~IXqv_RO_Service_Projects() = default;
  virtual AXqvProjectTocEntry GetTableOfContents(const QString& aProjectPath) = 0;
  virtual QString GetTableOfContentsAsIndentedString(const QString& aProjectPath) = 0;
  virtual AXqvProjectInfo ListProjects() = 0;
};

class IXqv_RO_Service_Xqv5 {
 public:
  virtual ~IXqv_RO_Service_Xqv5() = default;
  // Data access.
  virtual TXqvDaSchema GetSchema(const QString& aFilter) = 0;
  virtual QList<TXqvDaDataStream> GetData(const QStringList& aTableNameArray,
                                          const QList<TXqvDaTableRequest>& aTableRequestInfoArray) = 0;
  virtual QList<TXqvDaDelta> UpdateData(const QList<TXqvDaDelta>& aDelta) = 0;
  virtual QString GetDatasetScripts(const QString& DatasetNames) = 0;
  // The service's own operations, in slot order.
  virtual void _GenerateException() = 0;
  virtual bool BackupProject(const QString& aBackupLocation) = 0;
  virtual bool CloseProject() = 0;
  virtual bool CopyProject(const QString& aNewProjectName, bool OpenNewOne) = 0;
  virtual bool DeleteProject(const QString& aProjectName) = 0;
  virtual QDateTime GetDateTime() = 0;
  virtual QString GetDbVersion() = 0;
  virtual qint64 GetMemoryUsed_FastMM() = 0;
  virtual qint64 GetMemoryUsed_PageFile() = 0;
  virtual bool IsResourceLocked(XqvResourceType aResourceType, const QString& aResourceId, QString& isLockedBy,
                                QDateTime& aLockedDateTime) = 0;
  virtual bool LockResource(XqvResourceType aResourceType, const QString& aResourceId, bool doForceLock) = 0;
  virtual void UnlockResource(XqvResourceType aResourceType, const QString& aResourceId) = 0;
  virtual QStringList MigrateDirectory(const QString& aDirectory) = 0;
  virtual bool MoveProject(const QString& aNewProjectName) = 0;
  virtual QString NewProject(const QString& aProjectName) = 0;
  virtual QString OpenProject(const QString& aProjectName, bool doApplyMigrations) = 0;
  virtual bool VacuumProject() = 0;
  virtual QByteArray GetBuildAssetContent(const QString& aBuildAssetId) = 0;
  virtual QString GetBuildAssetContentChecksum(const QString& aBuildAssetId) = 0;
  virtual bool SetBuildAssetContent(const QString& aBuildAssetId, const QByteArray& aBuildAssetContent) = 0;
  virtual bool Delete_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId) = 0;
  virtual QByteArray GetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId) = 0;
  virtual QString GetBuilds_Library_Overrides_Content_Checksum(const QString& aBuildId,
                                                               const QString& aLibraryItemId) = 0;
  virtual bool SetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId,
                                                   const QByteArray& aContent) = 0;
  virtual bool Delete_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId) = 0;
  virtual QByteArray GetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId) = 0;
  virtual QString GetBuilds_Library_Overrides_Source_Checksum(const QString& aBuildId,
                                                              const QString& aLibraryItemId) = 0;
  virtual bool SetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId,
                                                  const QByteArray& aContent) = 0;
  virtual QByteArray GetLibraryItemContent(const QString& anItemId) = 0;
  virtual bool SetLibraryItemContent(const QString& anItemId, const QByteArray& anItemContent) = 0;
  virtual QString GetLibraryItemContentChecksum(const QString& anItemId) = 0;
  virtual bool DeleteLibraryItemContent(const QString& anItemId) = 0;
  virtual QStringList GetLibraryItemsWithSameContent(const QString& anItemId, const QStringList& anExclustionList) = 0;
  virtual QByteArray GetLibraryItemSourceContent(const QString& anItemId) = 0;
  virtual bool SetLibraryItemSourceContent(const QString& anItemId, const QByteArray& anItemContent) = 0;
  virtual QString GetLibraryItemSourceContentChecksum(const QString& anItemId) = 0;
  virtual bool DeleteLibraryItemSourceContent(const QString& anItemId) = 0;
  virtual QByteArray GetTopicContent(const QString& aTopicId) = 0;
  virtual QString GetTopicContentChecksum(const QString& aTopicId) = 0;
  virtual bool SetTopicContent(const QString& aTopicId, const QByteArray& aTopicContent) = 0;
  // The documents of many topics, in the order asked, each what
  // GetTopicContent answers for its id. The default reads them one by one.
  virtual QList<QByteArray> GetTopicsContent(const QStringList& aTopicIds);
  // One save, one transaction: the session's writes between BeginSave and
  // CommitSave are stored together or not at all; RollbackSave drops them.
  virtual void BeginSave() = 0;
  virtual void CommitSave() = 0;
  virtual void RollbackSave() = 0;
};

// ---- proxies ----

// Common part of the proxies: the remote-service component they were made
// from, and the interface name they send (the component's service name, or
// the proxy's own wire name when the component carries none).
class TXqvProxyBase {
 public:
  TXqvProxyBase(const TXqvRoRemoteService& aService, const char* aWireName);
  QString InterfaceName() const;

 protected:
  TXqvRoParams Call(const char* aOperation, TXqvRoParams aParams = {}) const;
  TXqvRoRemoteService FService;
  QString FWireName;
};

class TXqv_RO_Service_Login_Proxy : public TXqvProxyBase, public IXqv_RO_Service_Login {
 public:
  explicit TXqv_RO_Service_Login_Proxy(const TXqvRoRemoteService& aService)
      : TXqvProxyBase(aService, "Xqv_RO_Service_Login") {}
  bool LoginEx(const QString& aLoginString) override;
  void Logout() override;
  bool Login(const QString& aUserID, const QString& aPassword, TXqvUserInfo& aUserInfo) override;
};

class TXqv_RO_Service_Projects_Proxy : public TXqvProxyBase, public IXqv_RO_Service_Projects {
 public:
  explicit TXqv_RO_Service_Projects_Proxy(const TXqvRoRemoteService& aService)
      : TXqvProxyBase(aService, "Xqv_RO_Service_Projects") {}
  AXqvProjectTocEntry GetTableOfContents(const QString& aProjectPath) override;
  QString GetTableOfContentsAsIndentedString(const QString& aProjectPath) override;
  AXqvProjectInfo ListProjects() override;
};

class TXqv_RO_Service_Xqv5_Proxy : public TXqvProxyBase, public IXqv_RO_Service_Xqv5 {
 public:
  explicit TXqv_RO_Service_Xqv5_Proxy(const TXqvRoRemoteService& aService)
      : TXqvProxyBase(aService, "Xqv_RO_Service_Xqv5") {}
  TXqvDaSchema GetSchema(const QString& aFilter) override;
  QList<TXqvDaDataStream> GetData(const QStringList& aTableNameArray,
                                  const QList<TXqvDaTableRequest>& aTableRequestInfoArray) override;
  QList<TXqvDaDelta> UpdateData(const QList<TXqvDaDelta>& aDelta) override;
  QString GetDatasetScripts(const QString& DatasetNames) override;
  void _GenerateException() override;
  bool BackupProject(const QString& aBackupLocation) override;
  bool CloseProject() override;
  bool CopyProject(const QString& aNewProjectName, bool OpenNewOne) override;
  bool DeleteProject(const QString& aProjectName) override;
  QDateTime GetDateTime() override;
  QString GetDbVersion() override;
  qint64 GetMemoryUsed_FastMM() override;
  qint64 GetMemoryUsed_PageFile() override;
  bool IsResourceLocked(XqvResourceType aResourceType, const QString& aResourceId, QString& isLockedBy,
                        QDateTime& aLockedDateTime) override;
  bool LockResource(XqvResourceType aResourceType, const QString& aResourceId, bool doForceLock) override;
  void UnlockResource(XqvResourceType aResourceType, const QString& aResourceId) override;
  QStringList MigrateDirectory(const QString& aDirectory) override;
  bool MoveProject(const QString& aNewProjectName) override;
  QString NewProject(const QString& aProjectName) override;
  QString OpenProject(const QString& aProjectName, bool doApplyMigrations) override;
  bool VacuumProject() override;
  QByteArray GetBuildAssetContent(const QString& aBuildAssetId) override;
  QString GetBuildAssetContentChecksum(const QString& aBuildAssetId) override;
  bool SetBuildAssetContent(const QString& aBuildAssetId, const QByteArray& aBuildAssetContent) override;
  bool Delete_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId) override;
  QByteArray GetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId) override;
  QString GetBuilds_Library_Overrides_Content_Checksum(const QString& aBuildId, const QString& aLibraryItemId) override;
  bool SetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId,
                                           const QByteArray& aContent) override;
  bool Delete_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId) override;
  QByteArray GetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId) override;
  QString GetBuilds_Library_Overrides_Source_Checksum(const QString& aBuildId, const QString& aLibraryItemId) override;
  bool SetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId,
                                          const QByteArray& aContent) override;
  QByteArray GetLibraryItemContent(const QString& anItemId) override;
  bool SetLibraryItemContent(const QString& anItemId, const QByteArray& anItemContent) override;
  QString GetLibraryItemContentChecksum(const QString& anItemId) override;
  bool DeleteLibraryItemContent(const QString& anItemId) override;
  QStringList GetLibraryItemsWithSameContent(const QString& anItemId, const QStringList& anExclustionList) override;
  QByteArray GetLibraryItemSourceContent(const QString& anItemId) override;
  bool SetLibraryItemSourceContent(const QString& anItemId, const QByteArray& anItemContent) override;
  QString GetLibraryItemSourceContentChecksum(const QString& anItemId) override;
  bool DeleteLibraryItemSourceContent(const QString& anItemId) override;
  QByteArray GetTopicContent(const QString& aTopicId) override;
  QString GetTopicContentChecksum(const QString& aTopicId) override;
  bool SetTopicContent(const QString& aTopicId, const QByteArray& aTopicContent) override;
  // Asks for many documents per round trip; a server that does not know the
  // batched read is asked one by one from then on.
  QList<QByteArray> GetTopicsContent(const QStringList& aTopicIds) override;
  void BeginSave() override;
  void CommitSave() override;
  void RollbackSave() override;

 private:
  std::atomic<bool> FNoBatchedContentReads{false};
};

// The documents of one batched content read's answer, checked against the
// number of ids asked: an array of binaries, at least one and at most that
// many (a server may answer fewer to keep the message bounded). Raises
// EXqvRoMessageError for anything else.
QList<QByteArray> XqvTopicsContentFromResult(const TXqvRoParams& aResult, qsizetype anAsked);

// ---- events ----

// Base of every event handler object; invokers check the sink it offers.
class IXqvEventSinkHandler {
 public:
  virtual ~IXqvEventSinkHandler() = default;
};

class IDataUpdateEvent {
 public:
  virtual ~IDataUpdateEvent() = default;
  virtual void OnDataUpdate(const QString& TableName) = 0;
};

class IXqvSvrEventResourceLocked {
 public:
  virtual ~IXqvSvrEventResourceLocked() = default;
  virtual void OnResourceLockedOrUnlocked(XqvResourceType aResourceType, const QString& aResourceId,
                                          const QString& aFromUserName, bool isResourceLocked) = 0;
};

class TDataUpdateEvent_Invoker {
 public:
  static void Invoke_OnDataUpdate(const TXqvRoMessage& aMessage, IXqvEventSinkHandler* aHandler);
};
class TXqvSvrEventResourceLocked_Invoker {
 public:
  static void Invoke_OnResourceLockedOrUnlocked(const TXqvRoMessage& aMessage, IXqvEventSinkHandler* aHandler);
};

// Delivers an event message to aHandler through the invoker registered for
// its sink name ("DataUpdateEvent", "XqvSvrEventResourceLocked"); false for
// an unknown sink or event name.
bool XqvServerDispatchEvent(const TXqvRoMessage& aEvent, IXqvEventSinkHandler* aHandler);

// ---- registration ----

// Registers the exception classes by name (an unknown class becomes
// EXqvServerException) and the event invokers; idempotent.
void XqvServerIntfInitialize();
void XqvServerIntfFinalize();
