#pragma once
// The data module through which all project data of the program enters and
// leaves: the channels to the project server (in-process library now; a
// network channel can be bound in its place), the three remote services,
// the 24 client tables with their API clones, the save path and the
// suspension of data-aware controls by table group.
//
// Local mode binds every service to the in-process channel; its library is
// loaded by the first remoting call and logged into at once with empty
// credentials. Server mode binds them to the TCP channel of a network
// project server (BindServices with ChannelTCP): the module then receives the
// server's events, re-reads the keyword tables the server announces as
// changed, and every 10 seconds sends the pending changes and re-reads the
// tables without local changes.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Xqv.DataSet.h"
#include "XqvServer_Intf.h"

class QTimer;

class IXqvRoTransportChannel;
class IXqvServiceDebugLogging;
class IXqvCliServiceEvents;
class IXqv_RO_Service_Login;
class IXqv_RO_Service_Projects;
class IXqv_RO_Service_Xqv5;
class TXqvCliDataCache;
class TXqvCliDataTables;
class TXqvCliMainThreadHandOver;
class TXqvCliRemotingDllChannel;
class TXqvCliRemotingEventReceiver;
class TXqvCliRemotingTcpChannel;
class IXqvCliServiceUserNotification;
class TXqvRoClientMessage;
struct TXqvDaDataStream;

// Groups of client tables whose data-aware controls are suspended together;
// passed as a bit mask (bit n = enumerator n).
enum TXqvDataCtrlGroup {
  dcgXqv, dcgProject, dcgTopics, dcgKeywors, dcgLibrary, dcgBuilds, dcgTags, dcgSecrets, dcgStatus
};
using TXqvDataCtrlGroups = unsigned;
inline constexpr TXqvDataCtrlGroups kXqvAllDataCtrlGroups = 511;
// The logical tables of one group.
QStringList XqvDataCtrlGroupTables(TXqvDataCtrlGroup aGroup);

// The content caches that ApplyUpdates sends after the table deltas, in
// this order. Their owners (function objects of the content API) register
// their send operations.
enum class TXqvApplyUpdatesStep {
  ausLibraryItemContents,     // library item contents and source contents
  ausTopicContents,           // topic contents
  ausBuildAssetContents,      // build asset contents
  ausLibraryOverrideContents  // library-override contents and sources
};

// One content step of a save. Send runs inside the save's transaction on the
// server: every call it makes there is stored with the table changes or not
// at all. Committed runs once the save is committed, so the step forgets only
// what is stored; after a failed save it keeps everything for the next one.
// HasPending (optional) tells whether the step has anything to send: a save
// with no table change and no pending step makes no call.
struct TXqvApplyUpdatesStepHandler {
  std::function<bool()> HasPending;
  std::function<void()> Send;
  std::function<void()> Committed;
};

// One change that the server refused while applying the table deltas.
struct TXqvApplyUpdatesFailure {
  QString TableName;
  QString Message;
};
// The server refused one or more changes; the accepted ones are committed,
// the refused ones stay pending for the next save.
class EXqvApplyUpdatesError : public std::exception {
 public:
  explicit EXqvApplyUpdatesError(QList<TXqvApplyUpdatesFailure> aFailures);
  const QList<TXqvApplyUpdatesFailure>& Failures() const { return FFailures; }
  const char* what() const noexcept override { return FWhat.constData(); }
  QString Message() const { return QString::fromUtf8(FWhat); }

 private:
  QList<TXqvApplyUpdatesFailure> FFailures;
  QByteArray FWhat;
};

class TmodDataConnection : public IXqvEventSinkHandler, public IDataUpdateEvent, public IXqvSvrEventResourceLocked {
 public:
  // The server's data-update announcements for the keyword tables, debounced:
  // 250 ms after the last one the queue is processed once; a table that
  // cannot be re-read now (being edited, unsent changes, controls
  // suspended) stays queued and is retried every second.
  class TDataUpdateInvalidationManager {
   public:
    explicit TDataUpdateInvalidationManager(TmodDataConnection* aOwner);
    ~TDataUpdateInvalidationManager();
    TDataUpdateInvalidationManager(const TDataUpdateInvalidationManager&) = delete;
    TDataUpdateInvalidationManager& operator=(const TDataUpdateInvalidationManager&) = delete;
    // Stops the timer and empties the queue.
    void Clear();
    // Records the table (its name as given) and restarts the timer (250 ms).
    void Queue(const QString& aTableName);
    // Re-reads the queued tables that can be re-read now; the others stay
    // queued with the retry timer (1000 ms) running. A failing re-read keeps
    // its table queued, the retry running, and passes on.
    void TryProcessNow();
    // After a change or a cancel of a client table: the queue is tried from
    // the event loop, once the operation that changed the table is over
    // (a re-read replaces the rows that operation may still be working on).
    void TrySoon();
    QStringList PendingTables() const;
    bool TimerActive() const;
    int TimerInterval() const;

   private:
    bool IsOwnerAlive() const;
    void StartTimer(int anInterval);
    TmodDataConnection* FOwner;
    QHash<QString, QString> FPendingTables;  // lower-case name -> the name as queued
    int FRetryInterval = 1000;
    std::unique_ptr<QTimer> FTimer;
  };

  // DataModuleCreate: services, channel set-up, tables, rules, function
  // objects. Nothing connects here. aLibraryName empty: the server library
  // beside the executable.
  explicit TmodDataConnection(const QString& aLibraryName = QString());
  // DataModuleDestroy: logs out of a network server, frees the function
  // objects and the tables, then unloads the library.
  ~TmodDataConnection();
  TmodDataConnection(const TmodDataConnection&) = delete;
  TmodDataConnection& operator=(const TmodDataConnection&) = delete;

  // Services, bound to the current channel.
  IXqv_RO_Service_Xqv5& ServiceXqv5() const;
  IXqv_RO_Service_Login& ServiceLogin() const;
  IXqv_RO_Service_Projects& ServiceProjects() const;
  // A service of its own for reads on other threads, over the in-process
  // channel (which the library serves from any thread, one call at a time);
  // null while bound to a network server. Valid until the services are bound
  // again or the module goes.
  std::shared_ptr<IXqv_RO_Service_Xqv5> ServiceXqv5ForThreads() const;
  // Binds the three services to aChannel (the in-process channel when null;
  // ChannelTCP().shared_from_this() for server mode).
  void BindServices(std::shared_ptr<IXqvRoTransportChannel> aChannel);
  TXqvCliRemotingDllChannel& ChannelDLL() const { return *FChannelDLL; }
  // Host "127.0.0.1", port 8095, inactive until the remote-server dialog
  // activates it; it never reconnects by itself.
  TXqvCliRemotingTcpChannel& ChannelTCP() const { return *FChannelTCP; }
  bool IsBoundToDLL() const;
  bool IsBoundToTCP() const;

  // Tables.
  TXqvCliDataTables& Tables() const { return *FTables; }
  TXqvMemDataTable* DoGetTable_API(const QString& aName) const;
  TXqvMemDataTable* DoGetTable_UI(const QString& aName) const;

  // Opens (fetching the session project's rows) or closes every UI table
  // whose state differs; the API clones follow, they share the rows.
  void ActivateTables(bool doActivate);
  // Sends every pending change as one save, which the server stores as one
  // transaction: the change logs of all tables in one call, then the content
  // caches in the order of TXqvApplyUpdatesStep, then the commit. A failure
  // ends the operation and rolls the save back; the later steps are not
  // attempted and every change stays pending. Changes the server refuses
  // raise EXqvApplyUpdatesError after the accepted ones are committed
  // (without the content steps).
  void ApplyUpdates();
  void SetApplyUpdatesStep(TXqvApplyUpdatesStep aStep, TXqvApplyUpdatesStepHandler aHandler);
  // A step that is always asked to send and has nothing to forget after the
  // commit.
  void SetApplyUpdatesStep(TXqvApplyUpdatesStep aStep, std::function<void()> aSend);

  void BeginUpdateDataControls(TXqvDataCtrlGroups aIncludedGroups);
  void EndUpdateDataControls(TXqvDataCtrlGroups aIncludedGroups);
  void ForceDataControlsActivation(TXqvDataCtrlGroups aIncludedGroups);
  void ForceDataControlsDeactivation(TXqvDataCtrlGroups aIncludedGroups);
  int DataControlsUpdateCount() const { return FDataControlsUpdateCount; }

  bool Login(const QString& aUserName, const QString& aPassword);
  void Logout();

  bool IsConnected() const { return FIsConnected; }
  void SetIsConnected(bool Value);
  bool IsServerMode() const { return FIsServerMode; }
  void SetIsServerMode(bool Value);
  bool IsLoggedIn() const { return FIsLoggedIn; }
  bool IsRefreshing() const { return FIsRefreshing; }
  QString UserName, UserPass;
  bool UserRequestedDisconnection = false;

  // Raised by the data-changed handler of every table (after edit, insert,
  // delete and post) unless a refresh pass runs: the projects object marks
  // the project modified here.
  std::function<void()> OnDataChanged;
  // Closes the open project through the projects API (a lost connection).
  std::function<void()> CloseOpenProject;
  // The library item cache's deferred handler, flushed by the refresh timer
  // in server mode (null while no cache exists).
  std::function<TXqvCliDataCache*()> LibraryItemsDeferredCache;

  // DLL channel events.
  void ChannelDLLDLLLoaded();
  void ChannelDLLDLLUnloaded();

  // TCP channel events (main thread).
  void ChannelTCPConnected();
  void ChannelTCPDisconnected();
  // Transport failures: a socket error stops the refresh timer, deactivates
  // the channel and tells the user by its code; anything else is only
  // logged. aRetry is always cleared.
  void ChannelTCPException(TXqvCliRemotingTcpChannel& aSender, const std::exception& aError, bool& aRetry);
  // The server refused a call for want of a session: logs in again with the
  // stored credentials, else asks the login dialog.
  void ChannelTCPLoginNeeded(TXqvCliRemotingTcpChannel& aSender, const std::exception& aError, bool& aRetry);

  // Server events and refresh (server mode).
  static bool IsInvalidationTable(const QString& aTableName);
  bool CanRefreshNow() const;
  bool CanRefreshTable(const TXqvMemDataTable* aTable) const;
  // Re-reads an invalidation table from the server when it can be re-read
  // now; false otherwise.
  bool RefreshTableNow(const QString& aTableName);
  // Re-reads the named tables from the server in one call; each table's
  // controls are suspended while its rows are replaced, and the UI table and
  // its API clone stay on the row they stood on (by key).
  void RefreshTables(const QStringList& aTableNames);
  // The 10-second timer's pass: sends the pending changes, re-reads the
  // tables without local changes, flushes the library item cache.
  void tmrRefreshTimer();
  QTimer& tmrRefresh() const { return *FtmrRefresh; }
  TDataUpdateInvalidationManager& DataUpdateInvalidations() const { return *FDataUpdateInvalidations; }
  TXqvCliRemotingEventReceiver* EventReceiver() const { return FEventReceiver.get(); }
  // The server event sinks: called on the event receiver's thread, each
  // hands its work to the main thread and waits for it (given up once the
  // module disconnects or is being destroyed).
  void OnDataUpdate(const QString& TableName) override;
  void OnResourceLockedOrUnlocked(XqvResourceType aResourceType, const QString& aResourceId,
                                  const QString& aFromUserName, bool isResourceLocked) override;

  // The function objects of the content API: one registration (the content
  // API's) creates all of them after the tables, in their fixed order, and
  // frees them in their own order before the tables go. Create must leave
  // nothing behind that Free cannot free: a failing creation is undone with
  // Free before the module's creation fails.
  struct TFuncObjectFactory {
    std::function<void(TmodDataConnection&)> Create;
    std::function<void()> Free;
  };
  static TFuncObjectFactory& FuncObjectFactory();

 private:
  void SetupDataTables();
  void CreateFuncObjects();
  void FreeFuncObjects();
  // Frees the function objects, withdraws the hooks and the table request
  // handler, frees the tables and unloads the library.
  void ReleaseAll();
  void DataChanged();
  void DataCancelled();
  bool AnyTableEditing() const;
  void NotifyUser(const QString& aMessage, int aDlgType);
  void ReportRefreshFailure(std::exception_ptr aFailure);
  std::shared_ptr<TXqvCliMainThreadHandOver> HandOver() const;
  void GiveUpHandOver();
  void FreeEventReceiver();
  void TopicColumnChanged(TXqvMemDataTable& aTable, int aColumn, const QVariant& aOld, const QVariant& aNew);
  // Takes the stream's rows over (they become the table's rows).
  void LoadStream(TXqvDaDataStream&& aStream);
  QList<TXqvDaDataStream> FetchTables(const QStringList& aTableNames);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  int FDataTableNeededSubscription = 0;
  std::shared_ptr<TXqvCliRemotingDllChannel> FChannelDLL;
  std::shared_ptr<TXqvCliRemotingTcpChannel> FChannelTCP;
  std::unique_ptr<TXqvCliRemotingEventReceiver> FEventReceiver;
  mutable std::mutex FHandOverLock;
  std::shared_ptr<TXqvCliMainThreadHandOver> FHandOver;  // of the current connection
  std::unique_ptr<QTimer> FtmrRefresh;
  std::unique_ptr<TDataUpdateInvalidationManager> FDataUpdateInvalidations;
  QString FLastRefreshFailure;  // told once until a pass succeeds
  std::shared_ptr<IXqvRoTransportChannel> FChannel;  // the bound channel
  std::shared_ptr<TXqvRoClientMessage> FMessage;
  std::unique_ptr<IXqv_RO_Service_Xqv5> FServiceXqv5;
  std::unique_ptr<IXqv_RO_Service_Login> FServiceLogin;
  std::unique_ptr<IXqv_RO_Service_Projects> FServiceProjects;
  std::unique_ptr<TXqvCliDataTables> FTables;
  TXqvApplyUpdatesStepHandler FApplySteps[4];
  int FDataControlsUpdateCount = 0;
  bool FIsConnected = false;
  bool FIsLoggedIn = false;
  bool FIsServerMode = false;
  bool FIsRefreshing = false;
  bool FDestroying = false;
};

// The one instance (null while none exists).
extern TmodDataConnection* modDataConnection;

// The private message of a server-mode switch (WM_XQV_SERVER_MODE_CHANGED).
#include "Xqv.Cli.Types.Messages.h"
