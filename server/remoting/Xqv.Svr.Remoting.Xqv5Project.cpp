/*
 * Carries out the project operations that clients call by name. Invoke takes the projects' lock
 * and settles the saves of ended sessions, then the base class is given the call; the lambdas of
 * RegisterOperations decode parameters, call the methods and encode results. Bodies that need a
 * project run inside WithProject, which builds a lifecycle object on the caller's session.
 * Sessions share one pool of connections, one set of save transactions and one set of edit locks,
 * so changes are first checked against open saves. Events about departed clients arrive outside
 * Invoke and clear up what they left.
 */
#include "Xqv.Svr.Remoting.Xqv5Project.h"

#include <QDir>
#include <QRegularExpression>

#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Remoting.Wire.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Services.FileLocking.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.ResourceLocking.h"
#include "Xqv.Svr.Data.EditLocks.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.Content.h"
#include "Xqv.Svr.Schema.Lifecycle.h"
#include "Xqv.Svr.Schema.SaveTransactions.h"
#include "Xqv.Svr.Schema.TableAccess.h"
#include "Xqv.Svr.Schema.Tables.h"
#include "Xqv.Svr.Services.Connections.h"
#include "Xqv.Svr.Services.Events.h"
#include "m_Svr_DataConnection.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Svr.Utils.h"
#include "Xqv.Svr.WrappedErrors.h"

namespace {
const QString kClass = QStringLiteral("TXqvSvrRemotingXqv5Project");
TXqvRoValue Text(const QString& s) { return TXqvRoValue::Text(s); }

// Runs an operation whose failures leave it in the wrapped form: logged
// with the trace title, then raised as a general exception with the
// operation's own text before the caught message and class.
template <class F>
auto Wrapped(IXqvServiceDebugLogging* aLog, const QString& aTitle, const QVariantList& aArgs, const char* aMessage,
             F&& aRun) -> decltype(aRun()) {
  try {
    return aRun();
  } catch (...) {
    // Both calls are given only texts, so they depend on the exception being handled right now and
    // must stay inside this handler. The log is written first because XqvSvrRaiseWrapped does not
    // come back; there is no value to return after it.
    if (aLog) aLog->LogException(aTitle, aArgs);
    XqvSvrRaiseWrapped(XqvTr(aMessage));
  }
}
TXqvRoValue Bool(bool b) { return TXqvRoValue::Boolean(b); }
TXqvRoValue Bin(const QByteArray& b) { return TXqvRoValue::Binary(b); }
}  // namespace

namespace {
// The session values "ProjectName" and "ProjectID" as the lifecycle sees
// them; the session is known by its client id.
class TSessionProject : public IXqvSvrProjectSession {
 public:
  // aSession may be null, as when there is no call context. Reads then give empty text and writes
  // are dropped, while the session id is still made from the client id.
  TSessionProject(TXqvRoSession* aSession, const QUuid& aClientId)
      : FSession(aSession), FSessionId(XqvSvrClientIdText(aClientId)) {}
  QString SessionId() const override { return FSessionId; }
  QString ProjectName() const override { return Get(QStringLiteral("ProjectName")); }
  void SetProjectName(const QString& aValue) override { Set(QStringLiteral("ProjectName"), aValue); }
  QString ProjectID() const override { return Get(QStringLiteral("ProjectID")); }
  void SetProjectID(const QString& aValue) override { Set(QStringLiteral("ProjectID"), aValue); }

 private:
  QString Get(const QString& k) const { return FSession ? FSession->ValueText(k) : QString(); }
  void Set(const QString& k, const QString& v) {
    if (FSession) FSession->SetValue(k, v);
  }
  // Not owned: an object of this class lives for one WithProject call and must not be kept longer
  // than the session it points to.
  TXqvRoSession* FSession;
  QString FSessionId;
};

// The open projects, each named in the data module's definitions first. A
// session that lets go of a project takes its unfinished save with it.
class TDataModuleConnections : public IXqvSvrProjectConnections {
 public:
  explicit TDataModuleConnections(TXqvSvrSaveTransactions& aSaves) : FSaves(aSaves) {}
  std::shared_ptr<TXqvSqlConnection> Hold(const QString& aProjectName, const QString& aHolder) override {
    // Without a data module the name is used as it was given.
    QString name = aProjectName;
    if (TServerDataModule* dm = ServerDataModule()) name = dm->ProvideValidConnectionForProject(aProjectName);
    return FPool.Hold(name, aHolder);
  }
  bool Release(const QString& aProjectName, const QString& aHolder) override {
    // Only a holder that really has this project open loses its save; a release of some other name
    // leaves the save alone. It is done before the pool lets go, while the holder still has its
    // hold on the connection.
    if (FPool.ProjectsOf(aHolder).contains(aProjectName)) FSaves.Lose(QUuid::fromString(aHolder));
    return FPool.Release(aProjectName, aHolder);
  }
  std::shared_ptr<TXqvSqlConnection> Find(const QString& aProjectName) const override { return FPool.Find(aProjectName); }
  QStringList Holders(const QString& aProjectName) const override { return FPool.Holders(aProjectName); }
  QStringList ProjectsOf(const QString& aHolder) const override { return FPool.ProjectsOf(aHolder); }

 private:
  // Not owned: the service creates the save transactions before this object and passes them in.
  TXqvSvrSaveTransactions& FSaves;
  TXqvSvrProjectConnections FPool;
};
}  // namespace

TXqvSvrRemotingXqv5Project::TXqvSvrRemotingXqv5Project() {
  auto& c = xqv::di::GlobalContainer();
  // Resolved before the try block so that the handler below can already log a failure of the other
  // steps.
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  try {
    FSvcFileLocking = c.TryResolve<IXqvServiceFileLocking>();
    FSvcFiles = c.TryResolve<IXqvServiceFiles>();
    std::shared_ptr<IXqvServiceResourceLocking> locks = c.TryResolve<IXqvServiceResourceLocking>();
    FEditLocks = std::make_unique<TXqvSvrEditLocks>(locks);
    FSaves = std::make_unique<TXqvSvrSaveTransactions>();
    // Needs the save transactions of the line above, as it keeps a reference to them.
    FConnections = std::make_shared<TDataModuleConnections>(*FSaves);
    if (auto events = c.TryResolve<IXqvSvrServiceEvents>()) {
      FEditLocks->SubscribeToDisconnects(events);
      // A save whose client is gone never ends by itself: it is rolled back.
      FEvents = events;
      FDisconnectSubscription = events->OnClientDisconnected().Add(
          [this](const QString& aClientId) { FSaves->Abandon(QUuid::fromString(aClientId.trimmed()), false); });
      // Both handlers capture this without owning it, so the destructor has to remove them.
      FSessionEndSubscription =
          events->OnSessionEnded().Add([this](const QString& aClientId) { SessionEnded(aClientId); });
    }
  } catch (...) {
    // A failed construction is logged and still raised, so no half-built service is handed out.
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.Create"));
    throw;
  }
  RegisterOperations();
}

TXqvSvrRemotingXqv5Project::~TXqvSvrRemotingXqv5Project() {
  // The service does not keep the event service alive. When that is already gone, lock() gives
  // null and there is nothing left to unsubscribe from; otherwise both handlers must go, since
  // they would call into a destroyed object.
  if (auto events = FEvents.lock()) {
    events->OnClientDisconnected().Remove(FDisconnectSubscription);
    events->OnSessionEnded().Remove(FSessionEndSubscription);
  }
}

// An ended session lets go of its projects at once: its save is rolled back,
// and a project nobody else has open is closed and unlocked.
void TXqvSvrRemotingXqv5Project::SessionEnded(const QString& aClientId) {
  const QUuid id = QUuid::fromString(aClientId.trimmed());
  // Abandon runs without the projects' lock and Settle below with it. Invoke holds the same lock
  // during an operation, so the rollback cannot fall into the middle of one.
  FSaves->Abandon(id, true);
  // A failure from here on is logged and goes no further, so it does not reach whoever raised the
  // event.
  try {
    std::lock_guard<std::mutex> g(FProjectsLock);
    FSaves->Settle();
    // The id is parsed and written again by XqvSvrClientIdText, the form TSessionProject uses for
    // its session id, so that the text names the same holder whatever form the event delivered.
    if (FSvcFileLocking) TXqvSvrProjectLifecycle::SessionEnded(*FConnections, *FSvcFileLocking, XqvSvrClientIdText(id));
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.SessionEnded(\"%s\")"), {aClientId});
  }
}

template <class F>
auto TXqvSvrRemotingXqv5Project::WithProject(F&& aRun, bool aNeedsTempFolder)
    -> decltype(aRun(std::declval<TXqvSvrProjectLifecycle&>())) {
  // Session view and lifecycle are made anew for each call and live on this stack frame. aRun may
  // return values, but must not keep a reference to the lifecycle object. Without a call context
  // the session is null and the client id is a null one.
  TSessionProject session(FContext ? FContext->Session.get() : nullptr, FContext ? FContext->ClientId : QUuid());
  // Asked for only when needed, as by NewProject. The session's folder comes from the file
  // service, and the system's temporary folder stands in when that service is absent.
  const QString temp = !aNeedsTempFolder ? QString() : FSvcFiles ? FSvcFiles->TempPath_GetSession() : QDir::tempPath();
  TXqvSvrProjectLifecycle life(session, *FConnections, FSvcFileLocking, temp);
  // A network peer reaches only the files of the server's project folder.
  if (FContext && !FContext->IsInProcess) life.ConfineToFolder(XqvSvrPeerProjectFolder());
  return aRun(life);
}

void TXqvSvrRemotingXqv5Project::Invoke(TXqvRoCallContext& aContext, const TXqvRoParams& aIn, TXqvRoParams& aOut) {
  FContext = &aContext;
  struct Reset {
    TXqvRoCallContext*& p;
    ~Reset() { p = nullptr; }
  } reset{FContext};
  // Held until the operation has returned, so operations of all sessions run one after another
  // here. Methods called from this point must not take the lock again: a std::mutex is not
  // recursive, and the thread would wait for itself.
  std::lock_guard<std::mutex> g(FProjectsLock);
  // Saves of sessions that ended are rolled back before anything else
  // reads or writes their projects.
  FSaves->Settle();
  TXqvRoServiceBase::Invoke(aContext, aIn, aOut);
}

// Gives no result: a refusal can reach the caller only as an exception. Methods that change a
// project must therefore call this before their first change.
void TXqvSvrRemotingXqv5Project::CheckWrite(const TXqvSqlConnection& aConnection) {
  FSaves->CheckWrite(Context().ClientId, aConnection);
}

// Empty text stands for a missing context or session as well as for an empty value; callers cannot
// tell these apart.
QString TXqvSvrRemotingXqv5Project::SessionValue(const QString& aKey) const {
  return FContext && FContext->Session ? FContext->Session->ValueText(aKey) : QString();
}
// Without a context or session the value is dropped without an error.
void TXqvSvrRemotingXqv5Project::SetSessionValue(const QString& aKey, const QString& aValue) const {
  if (FContext && FContext->Session) FContext->Session->SetValue(aKey, aValue);
}

// Binds the operation names used in messages to the methods of this class. The parameter names in
// the lambdas are part of the message format too, and must keep their exact spelling,
// "anExclustionList" included, or the values of existing clients are no longer found. Methods with
// a return value send it as "Result".
void TXqvSvrRemotingXqv5Project::RegisterOperations() {
  using P = const TXqvRoParams&;
  using O = TXqvRoParams&;
  using C = TXqvRoCallContext&;
  // The lambdas handed in here are stored and run later, long after this method has returned. They
  // therefore capture by value, and their copies of the helpers below stay usable.
  auto reg = [this](const char* aName, TXqvRoServiceBase::Operation aOp) {
    RegisterOperation(QString::fromLatin1(aName), std::move(aOp));
  };
  auto t = [](P in, const char* n) { return in.GetText(QString::fromLatin1(n)); };
  auto res = [](O out, TXqvRoValue v) { out.Add(QStringLiteral("Result"), std::move(v)); };

  // Data access.
  reg("GetSchema", [=, this](C, P in, O out) {
    // The filter may be left out of the message; Find then gives null and an empty filter asks for
    // all datasets.
    const TXqvRoValue* filter = in.Find(QStringLiteral("aFilter"));
    res(out, Bin(XqvDaEncodeSchema(GetSchema(filter ? filter->AsText() : QString()))));
  });
  reg("GetData", [=, this](C, P in, O out) {
    const QStringList names = in.GetStringArray(QStringLiteral("aTableNameArray"));
    const QList<TXqvDaTableRequest> requests =
        XqvDaDecodeRequests(in.GetBinary(QStringLiteral("aTableRequestInfoArray")));
    // Uses the payload form, which writes the rows straight into the answer instead of building a
    // list of streams first.
    res(out, Bin(GetDataPayload(names, requests)));
  });
  reg("UpdateData", [=, this](C, P in, O out) {
    // The deltas that come back from the update are encoded as the answer, so the client gets what
    // UpdateData returned and not merely a success flag.
    res(out, Bin(XqvDaEncodeDeltas(UpdateData(XqvDaDecodeDeltas(in.GetBinary(QStringLiteral("aDelta")))))));
  });
  reg("GetDatasetScripts", [=, this](C, P in, O out) { res(out, Text(GetDatasetScripts(t(in, "DatasetNames")))); });
  reg("GetTableSchema", [=, this](C, P in, O out) {
    const QStringList names = in.GetStringArray(QStringLiteral("aTableNameArray"));
    const TXqvDaSchema all = GetSchema(QString());
    TXqvDaSchema some;
    // Tables come in the order of the names asked for, a name given twice appears twice, and an
    // unknown name is left out without an error.
    for (const QString& n : names)
      if (const TXqvDaTableSchema* ts = all.Find(n)) some.Tables.append(*ts);
    res(out, Bin(XqvDaEncodeSchema(some)));
  });
  // Commands, SQL text and change notifications are not part of this
  // server: a peer must never have its own SQL run.
  for (const char* refused : {"ExecuteCommand", "ExecuteCommandEx", "GetCommandSchema", "SQLGetData", "SQLGetDataEx",
                              "SQLExecuteCommand", "SQLExecuteCommandEx", "RegisterForDataChangeNotification",
                              "UnregisterForDataChangeNotification"}) {
    // Copied into a string that the lambda captures by value, so each refused operation reports
    // its own name after the loop is over.
    const QString name = QString::fromLatin1(refused);
    reg(refused, [name](C, P, O) {
      throw ENotSupportedException(QStringLiteral("The operation \"%1\" is not supported by this server").arg(name));
    });
  }

  // The service's own operations.
  reg("_GenerateException", [=, this](C, P, O) { _GenerateException(); });
  // Parameters are read before Wrapped starts, so an error in decoding them keeps its own form,
  // while one from the operation is logged and wrapped. The inner lambda may capture by reference
  // because Wrapped runs it before it returns. The other operations that use Wrapped follow the
  // same pattern.
  reg("BackupProject", [=, this](C, P in, O out) {
    const QString loc = t(in, "aBackupLocation");
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".BackupProject(\"%s\")"), {loc},
                          "An error occurred while trying to backup the project", [&] { return BackupProject(loc); })));
  });
  reg("CloseProject", [=, this](C, P, O out) {
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".CloseProject"), {},
                          "An error occurred while trying to close the project", [&] { return CloseProject(); })));
  });
  reg("CopyProject", [=, this](C, P in, O out) {
    const QString name = t(in, "aNewProjectName");
    // This parameter has no "a" prefix in the message, unlike the project name beside it.
    const bool openNew = in.GetBoolean(QStringLiteral("OpenNewOne"));
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".CopyProject(\"%s\", %s)"),
                          {name, openNew ? QStringLiteral("True") : QStringLiteral("False")},
                          "An error occurred while trying to copy the project file",
                          [&] { return CopyProject(name, openNew); })));
  });
  reg("DeleteProject", [=, this](C, P in, O out) {
    const QString name = t(in, "aProjectName");
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".DeleteProject(\"%s\")"), {name},
                          "An error occurred while trying to delete the project file",
                          [&] { return DeleteProject(name); })));
  });
  // The time travels as a number of days, converted by XqvRoDateTimeToDays, as does the lock time
  // of IsResourceLocked.
  reg("GetDateTime", [=, this](C, P, O out) { res(out, TXqvRoValue::DateTime(XqvRoDateTimeToDays(GetDateTime()))); });
  reg("GetDbVersion", [=, this](C, P, O out) {
    res(out, Text(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".GetDbVersion"), {},
                          "An error occurred while trying to ge the database version", [&] { return GetDbVersion(); })));
  });
  reg("GetMemoryUsed_FastMM", [=, this](C, P, O out) { res(out, TXqvRoValue::Int64(GetMemoryUsed_FastMM())); });
  reg("GetMemoryUsed_PageFile", [=, this](C, P, O out) { res(out, TXqvRoValue::Int64(GetMemoryUsed_PageFile())); });
  reg("IsResourceLocked", [=, this](C, P in, O out) {
    // Two further outputs go with the result: who holds the lock and since when. The method resets
    // both before it looks, so without a lock they carry no old values.
    QString by;
    QDateTime at;
    const bool locked = IsResourceLocked(in.GetEnum(QStringLiteral("aResourceType"), QLatin1String(kXqvResourceTypeName)),
                                         t(in, "aResourceId"), by, at);
    res(out, Bool(locked));
    out.Add(QStringLiteral("isLockedBy"), Text(by));
    out.Add(QStringLiteral("aLockedDateTime"), TXqvRoValue::DateTime(XqvRoDateTimeToDays(at)));
  });
  reg("LockResource", [=, this](C, P in, O out) {
    res(out, Bool(LockResource(in.GetEnum(QStringLiteral("aResourceType"), QLatin1String(kXqvResourceTypeName)),
                               t(in, "aResourceId"), in.GetBoolean(QStringLiteral("doForceLock")))));
  });
  // Sends no "Result"; a client learns of a failure only through an exception.
  reg("UnlockResource", [=, this](C, P in, O) {
    UnlockResource(in.GetEnum(QStringLiteral("aResourceType"), QLatin1String(kXqvResourceTypeName)),
                   t(in, "aResourceId"));
  });
  reg("MigrateDirectory", [=, this](C, P in, O out) { res(out, TXqvRoValue::StringArray(MigrateDirectory(t(in, "aDirectory")))); });
  reg("MoveProject", [=, this](C, P in, O out) {
    const QString name = t(in, "aNewProjectName");
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".MoveProject(\"%s\")"), {name},
                          "An error occurred while trying to move the project file", [&] { return MoveProject(name); })));
  });
  reg("NewProject", [=, this](C, P in, O out) {
    const QString name = t(in, "aProjectName");
    res(out, Text(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".NewProject(\"%s\")"), {name},
                          "An error occurred while trying to create a new project", [&] { return NewProject(name); })));
  });
  // Not run through Wrapped: OpenProject logs a failure itself and lets it go on unchanged, so the
  // original exception leaves this operation.
  reg("OpenProject", [=, this](C, P in, O out) {
    res(out, Text(OpenProject(t(in, "aProjectName"), in.GetBoolean(QStringLiteral("doApplyMigrations")))));
  });
  reg("VacuumProject", [=, this](C, P, O out) {
    res(out, Bool(Wrapped(FSvcDebugLogging.get(), kClass + QStringLiteral(".VacuumProject"), {},
                          "An error occurred while trying to vacuum the project", [&] { return VacuumProject(); })));
  });
  // The content operations from here on need no Wrapped, because the XQV_CONTENT macros in their
  // methods already log and wrap. Adding it would log a failure twice and wrap it twice.
  reg("GetBuildAssetContent", [=, this](C, P in, O out) { res(out, Bin(GetBuildAssetContent(t(in, "aBuildAssetId")))); });
  reg("GetBuildAssetContentChecksum", [=, this](C, P in, O out) {
    res(out, Text(GetBuildAssetContentChecksum(t(in, "aBuildAssetId"))));
  });
  reg("SetBuildAssetContent", [=, this](C, P in, O out) {
    res(out, Bool(SetBuildAssetContent(t(in, "aBuildAssetId"), in.GetBinary(QStringLiteral("aBuildAssetContent")))));
  });
  reg("Delete_Library_Overrides_Content", [=, this](C, P in, O out) {
    res(out, Bool(Delete_Library_Overrides_Content(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("GetBuilds_Library_Overrides_Content", [=, this](C, P in, O out) {
    res(out, Bin(GetBuilds_Library_Overrides_Content(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("GetBuilds_Library_Overrides_Content_Checksum", [=, this](C, P in, O out) {
    res(out, Text(GetBuilds_Library_Overrides_Content_Checksum(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("SetBuilds_Library_Overrides_Content", [=, this](C, P in, O out) {
    res(out, Bool(SetBuilds_Library_Overrides_Content(t(in, "aBuildId"), t(in, "aLibraryItemId"),
                                                      in.GetBinary(QStringLiteral("aContent")))));
  });
  reg("Delete_Library_Overrides_Source", [=, this](C, P in, O out) {
    res(out, Bool(Delete_Library_Overrides_Source(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("GetBuilds_Library_Overrides_Source", [=, this](C, P in, O out) {
    res(out, Bin(GetBuilds_Library_Overrides_Source(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("GetBuilds_Library_Overrides_Source_Checksum", [=, this](C, P in, O out) {
    res(out, Text(GetBuilds_Library_Overrides_Source_Checksum(t(in, "aBuildId"), t(in, "aLibraryItemId"))));
  });
  reg("SetBuilds_Library_Overrides_Source", [=, this](C, P in, O out) {
    res(out, Bool(SetBuilds_Library_Overrides_Source(t(in, "aBuildId"), t(in, "aLibraryItemId"),
                                                     in.GetBinary(QStringLiteral("aContent")))));
  });
  reg("GetLibraryItemContent", [=, this](C, P in, O out) { res(out, Bin(GetLibraryItemContent(t(in, "anItemId")))); });
  reg("SetLibraryItemContent", [=, this](C, P in, O out) {
    res(out, Bool(SetLibraryItemContent(t(in, "anItemId"), in.GetBinary(QStringLiteral("anItemContent")))));
  });
  reg("GetLibraryItemContentChecksum", [=, this](C, P in, O out) {
    res(out, Text(GetLibraryItemContentChecksum(t(in, "anItemId"))));
  });
  reg("DeleteLibraryItemContent", [=, this](C, P in, O out) { res(out, Bool(DeleteLibraryItemContent(t(in, "anItemId")))); });
  reg("GetLibraryItemsWithSameContent", [=, this](C, P in, O out) {
    // The list is read under the same spelling that clients send.
    res(out, TXqvRoValue::StringArray(GetLibraryItemsWithSameContent(
                 t(in, "anItemId"), in.GetStringArray(QStringLiteral("anExclustionList")))));
  });
  reg("GetLibraryItemSourceContent", [=, this](C, P in, O out) { res(out, Bin(GetLibraryItemSourceContent(t(in, "anItemId")))); });
  reg("SetLibraryItemSourceContent", [=, this](C, P in, O out) {
    res(out, Bool(SetLibraryItemSourceContent(t(in, "anItemId"), in.GetBinary(QStringLiteral("anItemContent")))));
  });
  reg("GetLibraryItemSourceContentChecksum", [=, this](C, P in, O out) {
    res(out, Text(GetLibraryItemSourceContentChecksum(t(in, "anItemId"))));
  });
  reg("DeleteLibraryItemSourceContent", [=, this](C, P in, O out) {
    res(out, Bool(DeleteLibraryItemSourceContent(t(in, "anItemId"))));
  });
  reg("GetTopicContent", [=, this](C, P in, O out) { res(out, Bin(GetTopicContent(t(in, "aTopicId")))); });
  reg("GetTopicsContent", [=, this](C, P in, O out) {
    // The answer may hold fewer documents than ids were sent, because GetTopicsContent stops at a
    // byte limit. Clients must look at the number of items they got.
    std::vector<TXqvRoValue> items;
    for (const QByteArray& content : GetTopicsContent(in.GetStringArray(QStringLiteral("aTopicIds"))))
      items.push_back(Bin(content));
    res(out, TXqvRoValue::Array(QStringLiteral("Binary"), std::move(items)));
  });
  reg("GetTopicContentChecksum", [=, this](C, P in, O out) { res(out, Text(GetTopicContentChecksum(t(in, "aTopicId")))); });
  reg("SetTopicContent", [=, this](C, P in, O out) {
    res(out, Bool(SetTopicContent(t(in, "aTopicId"), in.GetBinary(QStringLiteral("aTopicContent")))));
  });
  // The three save operations send no result: a return without an exception means success.
  reg("BeginSave", [=, this](C, P, O) { BeginSave(); });
  reg("CommitSave", [=, this](C, P, O) { CommitSave(); });
  reg("RollbackSave", [=, this](C, P, O) { RollbackSave(); });
}

// ---- operations ----

// The served datasets, in the order of the served schema; the filter names
// datasets separated by "," or ";" (empty: all).
TXqvDaSchema TXqvSvrRemotingXqv5Project::GetSchema(const QString& aFilter) {
  try {
    // Empty parts are skipped, so "A,;B" gives the two names A and B, and a filter of only
    // separators gives none and selects all datasets.
    const QStringList wanted = aFilter.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
    TXqvDaSchema schema = XqvSvrServedSchema();
    // Removing from the full schema, instead of collecting by name, keeps the served order
    // whatever the order in the filter. Names the schema does not know have no effect.
    if (!wanted.isEmpty())
      schema.Tables.removeIf([&](const TXqvDaTableSchema& t) { return !wanted.contains(t.Name, Qt::CaseInsensitive); });
    return schema;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.GetSchema(\"%s\")"), {aFilter});
    throw;
  }
}

// ---- reads and changes of the tables ----

void TXqvSvrRemotingXqv5Project::ReadTables(
    const QStringList& aTableNames, const QList<TXqvDaTableRequest>& aRequests,
    const std::function<void(const TXqvSvrTableAccess&, const TXqvDaTableRequest&)>& aRead) {
  // Shared by GetData and GetDataPayload, which differ only in what aRead does with a table. One
  // connection and one project id serve the whole list, and aRead is called once per name, in the
  // order of the names.
  WithProject([&](TXqvSvrProjectLifecycle& aLife) {
    // The local shared pointer keeps the connection alive while the access object below refers to
    // it.
    std::shared_ptr<TXqvSqlConnection> connection = aLife.Connection();
    QString projectId;
    try {
      projectId = SessionValue(QStringLiteral("ProjectID"));
    } catch (...) {
      XqvSvrRaiseWrapped(XqvTr("An error occurred while trying to set the project filter"));
    }
    const TXqvSvrTableAccess access(*connection, projectId);
    for (const QString& name : aTableNames) {
      // A table without a request of its own is read with the default settings and just its name.
      TXqvDaTableRequest request;
      request.TableName = name;
      // The search does not stop at a match, so of two requests for one table the later one
      // counts. Requests for tables that are not in aTableNames are ignored: with the names A and
      // B and requests for b and C, A gets defaults, B gets the request for b, and C is not read.
      for (const auto& r : aRequests)
        if (r.TableName.compare(name, Qt::CaseInsensitive) == 0) request = r;
      aRead(access, request);
    }
  });
}

QList<TXqvDaDataStream> TXqvSvrRemotingXqv5Project::GetData(const QStringList& aTableNames,
                                                            const QList<TXqvDaTableRequest>& aRequests) {
  // Collects decoded streams for callers in the program; the registered "GetData" operation goes
  // through GetDataPayload.
  QList<TXqvDaDataStream> result;
  ReadTables(aTableNames, aRequests, [&](const TXqvSvrTableAccess& aAccess, const TXqvDaTableRequest& aRequest) {
    result << aAccess.GetData(aRequest);
  });
  return result;
}

QByteArray TXqvSvrRemotingXqv5Project::GetDataPayload(const QStringList& aTableNames,
                                                      const QList<TXqvDaTableRequest>& aRequests) {
  // The writer is told the number of tables in advance, so exactly one stream per name has to
  // follow. ReadTables keeps to this by calling the lambda once per name, also for a name without
  // a request or one that is repeated.
  TXqvDaStreamsWriter out(aTableNames.size());
  ReadTables(aTableNames, aRequests, [&](const TXqvSvrTableAccess& aAccess, const TXqvDaTableRequest& aRequest) {
    aAccess.WriteData(aRequest, out);
  });
  return out.Take();
}

QList<TXqvDaDelta> TXqvSvrRemotingXqv5Project::UpdateData(const QList<TXqvDaDelta>& aDeltas) {
  return WithProject([&](TXqvSvrProjectLifecycle& aLife) {
    std::shared_ptr<TXqvSqlConnection> connection = aLife.Connection();
    // Must come before the update: a refusal then leaves the tables as they were.
    CheckWrite(*connection);
    // The project id of the session goes into the access object, as it does for reads, so both
    // work with the same project filter.
    return TXqvSvrTableAccess(*connection, SessionValue(QStringLiteral("ProjectID"))).UpdateData(aDeltas);
  });
}

// ---- save transactions ----

namespace {
// Runs a save operation; a failure is logged and goes on unchanged.
template <class F>
void LoggedSaveStep(IXqvServiceDebugLogging* aLog, const char* aName, F&& aRun) {
  try {
    aRun();
  } catch (...) {
    // The log gets the method name, and the rethrow keeps the exception's type, unlike Wrapped,
    // which raises another one.
    if (aLog) aLog->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.") + QLatin1String(aName));
    throw;
  }
}
}  // namespace

void TXqvSvrRemotingXqv5Project::BeginSave() {
  LoggedSaveStep(FSvcDebugLogging.get(), "BeginSave", [&] {
    // Beginning needs the connection of the session's project, hence WithProject. Commit and
    // rollback are given only the client id, by which the save was entered here.
    WithProject([&](TXqvSvrProjectLifecycle& l) { FSaves->Begin(Context().ClientId, l.Connection()); });
  });
}
void TXqvSvrRemotingXqv5Project::CommitSave() {
  LoggedSaveStep(FSvcDebugLogging.get(), "CommitSave", [&] { FSaves->Commit(Context().ClientId); });
}
void TXqvSvrRemotingXqv5Project::RollbackSave() {
  LoggedSaveStep(FSvcDebugLogging.get(), "RollbackSave", [&] { FSaves->Rollback(Context().ClientId); });
}

// No client-side rule scripts are served: the rules live in the program.
QString TXqvSvrRemotingXqv5Project::GetDatasetScripts(const QString&) { return {}; }

// ---- project lifecycle ----

void TXqvSvrRemotingXqv5Project::_GenerateException() {}
bool TXqvSvrRemotingXqv5Project::BackupProject(const QString& aBackupLocation) {
  return WithProject([&](TXqvSvrProjectLifecycle& l) {
    // Without a project name in the session no connection is asked for, and BackupProject itself
    // answers that case. With one, an open save that forbids writing also stops the backup.
    if (!SessionValue(QStringLiteral("ProjectName")).isEmpty()) CheckWrite(*l.Connection());
    return l.BackupProject(aBackupLocation);
  });
}
bool TXqvSvrRemotingXqv5Project::CloseProject() {
  return WithProject([&](TXqvSvrProjectLifecycle& l) { return l.CloseProject(); });
}
bool TXqvSvrRemotingXqv5Project::CopyProject(const QString& aNewProjectName, bool OpenNewOne) {
  return WithProject([&](TXqvSvrProjectLifecycle& l) {
    // The file may hold part of another session's open save.
    if (!SessionValue(QStringLiteral("ProjectName")).isEmpty())
      FSaves->CheckNoOtherSave(Context().ClientId, *l.Connection());
    return l.CopyProject(aNewProjectName, OpenNewOne);
  });
}
bool TXqvSvrRemotingXqv5Project::DeleteProject(const QString& aProjectName) {
  return WithProject([&](TXqvSvrProjectLifecycle& l) { return l.DeleteProject(aProjectName); });
}
QDateTime TXqvSvrRemotingXqv5Project::GetDateTime() {
  try {
    // Local time of the machine the server runs on, not UTC.
    return QDateTime::currentDateTime();
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.GetDateTime"));
    throw;
  }
}
QString TXqvSvrRemotingXqv5Project::GetDbVersion() {
  return WithProject([&](TXqvSvrProjectLifecycle& l) { return l.GetDbVersion(); });
}
qint64 TXqvSvrRemotingXqv5Project::GetMemoryUsed_FastMM() {
  try {
    return static_cast<qint64>(GetMemoryManagerUsage());
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.GetMemoryUsed_FastMM"));
    throw;
  }
}
qint64 TXqvSvrRemotingXqv5Project::GetMemoryUsed_PageFile() {
  try {
    return static_cast<qint64>(GetProcessPageFileUsage());
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.GetMemoryUsed_PageFile"));
    throw;
  }
}
QStringList TXqvSvrRemotingXqv5Project::MigrateDirectory(const QString& aDirectory) {
  try {
    // Runs through WithProject like the single-project operations, so the folder limit for network
    // peers is set before the directory is touched. A failure is logged with the directory and
    // raised unchanged.
    return WithProject([&](TXqvSvrProjectLifecycle& l) { return l.MigrateDirectory(aDirectory); });
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.MigrateDirectory(\"%s\")"), {aDirectory});
    throw;
  }
}
bool TXqvSvrRemotingXqv5Project::MoveProject(const QString& aNewProjectName) {
  return WithProject([&](TXqvSvrProjectLifecycle& l) { return l.MoveProject(aNewProjectName); });
}
QString TXqvSvrRemotingXqv5Project::NewProject(const QString& aProjectName) {
  // The final true asks WithProject for a temporary folder, which the lifecycle object gets when
  // it is constructed. Without it the folder would be an empty string.
  return WithProject([&](TXqvSvrProjectLifecycle& l) { return l.NewProject(aProjectName); }, true);
}
QString TXqvSvrRemotingXqv5Project::OpenProject(const QString& aProjectName, bool doApplyMigrations) {
  try {
    // Logged and raised unchanged below, so a caller can still tell the kinds of failure apart by
    // the exception's type.
    return WithProject([&](TXqvSvrProjectLifecycle& l) { return l.OpenProject(aProjectName, doApplyMigrations); });
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.OpenProject(\"%s\", %s)"),
                                     {aProjectName, doApplyMigrations ? QStringLiteral("True") : QStringLiteral("False")});
    throw;
  }
}
bool TXqvSvrRemotingXqv5Project::VacuumProject() {
  return WithProject([&](TXqvSvrProjectLifecycle& l) {
    // As for a backup, the write check is made only when the session names a project; otherwise
    // VacuumProject answers by itself.
    if (!SessionValue(QStringLiteral("ProjectName")).isEmpty()) CheckWrite(*l.Connection());
    return l.VacuumProject();
  });
}

// ---- edit locks ----

bool TXqvSvrRemotingXqv5Project::IsResourceLocked(const QString& aResourceType, const QString& aResourceId,
                                                  QString& isLockedBy, QDateTime& aLockedDateTime) {
  try {
    // Reset before anything can fail, so a caller's variables never keep the holder or time of an
    // earlier question.
    isLockedBy.clear();
    aLockedDateTime = QDateTime();
    XqvResourceType type;
    // An unknown type is an error here, whereas LockResource answers false and UnlockResource does
    // nothing. The exception is thrown inside the try block, so it is logged as well. type has no
    // value until the function returns true.
    if (!XqvSvrResourceTypeFromName(aResourceType, type))
      throw Exception(XqvTr("Internal Error: Unknown resource type"));
    return FEditLocks->IsResourceLocked(type, aResourceId, isLockedBy, aLockedDateTime);
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.IsResourceLocked(RESOURCTYPE, \"%s\")"),
                                     {aResourceId});
    throw;
  }
}
bool TXqvSvrRemotingXqv5Project::LockResource(const QString& aResourceType, const QString& aResourceId, bool doForceLock) {
  try {
    XqvResourceType type;
    // Answers like a lock that was not granted, without an exception or a log entry; type must not
    // be used in this case.
    if (!XqvSvrResourceTypeFromName(aResourceType, type)) return false;
    // A lock is asked for with both the user of the session and the calling client. The user id
    // comes from the session and not from the message, so a client cannot name somebody else as
    // the holder.
    return FEditLocks->LockResource(type, aResourceId, SessionValue(QStringLiteral("UserID")), Context().ClientId,
                                    doForceLock);
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.LockResource(RESOURCTYPE, \"%s\", %s)"),
                                     {aResourceId, doForceLock ? QStringLiteral("True") : QStringLiteral("False")});
    throw;
  }
}
void TXqvSvrRemotingXqv5Project::UnlockResource(const QString& aResourceType, const QString& aResourceId) {
  try {
    XqvResourceType type;
    // Nothing can be locked under an unknown type, since LockResource refuses it, so there is
    // nothing to release.
    if (!XqvSvrResourceTypeFromName(aResourceType, type)) return;
    // Only the user id of the session is passed on, not the client id that LockResource gave as
    // well.
    FEditLocks->UnlockResource(type, aResourceId, SessionValue(QStringLiteral("UserID")));
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.UnlockResource(RESOURCTYPE, \"%s\")"),
                                     {aResourceId});
    throw;
  }
}

// ---- content blobs ----

// aWrap: the operation's own text of the wrapped form; null lets the error
// through unchanged.
// aWrites: the operation changes the project (it must not write into another
// session's save).
#define XQV_CONTENT_OP(TITLE, ARGS, WRAP, WRITES, CALL)                                                        \
  try {                                                                                                         \
    return WithProject([&](TXqvSvrProjectLifecycle& l) {                                                        \
      std::shared_ptr<TXqvSqlConnection> connection = l.Connection();                                           \
      if (WRITES) CheckWrite(*connection);                                                                      \
      TXqvSvrProjectContent content(*connection, SessionValue(QStringLiteral("ProjectID")));                    \
      return content.CALL;                                                                                      \
    });                                                                                                         \
  } catch (...) {                                                                                               \
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingXqv5Project." TITLE), ARGS); \
    const char* wrap = WRAP;                                                                                    \
    if (!wrap) throw;                                                                                           \
    XqvSvrRaiseWrapped(XqvTr(wrap));                                                                            \
  }
// For operations that only read. The macro makes the whole method body: it gets the session's
// connection, builds the content object and pastes CALL behind "content.", so the call there goes
// to the content object and not to the method of this class with the same name. TITLE must be a
// string literal, as it is joined to another one. ARGS with a comma need parentheses around them,
// as in (QVariantList{a, b}), because braces do not keep the preprocessor from splitting them.
#define XQV_CONTENT(TITLE, ARGS, WRAP, CALL) XQV_CONTENT_OP(TITLE, ARGS, WRAP, false, CALL)
// For operations that change the project. CheckWrite runs after the connection is fetched and
// before the content object is made, so a refused change has touched nothing; the refusal is
// logged and wrapped like other failures. A new operation that writes has to use this form, or it
// could write into the open save of another session.
#define XQV_CONTENT_WRITE(TITLE, ARGS, WRAP, CALL) XQV_CONTENT_OP(TITLE, ARGS, WRAP, true, CALL)

namespace {
// Also used for build assets and topics, so a change of this wording shows in their errors too.
const char* const kGetContent = "An error occurred while trying to get the library item's content";
const char* const kGetSource = "An error occurred while trying to get the library item's source content";
const char* const kSetContent = "An error occurred while trying to set the library item's content";
const char* const kSetSource = "An error occurred while trying to set the library item's source content";
const char* const kDeleteContent = "An error occurred while trying to delete the library item's content";
const char* const kDeleteSource = "An error occurred while trying to delete the library item's source";
const char* const kDeleteOverride = "An error occurred while trying to delete the build's library item's overridden content";
// Given as WRAP to let the original exception through after it was logged. The macro copies it
// into a local pointer and tests that for null.
const char* const kReRaise = nullptr;
}  // namespace

QByteArray TXqvSvrRemotingXqv5Project::GetBuildAssetContent(const QString& aBuildAssetId) {
  // A failure reaches the client with the text of kGetContent in front of the original message,
  // after it was logged with the asset id.
  XQV_CONTENT("GetBuildAssetContent(\"%s\")", {aBuildAssetId}, kGetContent, GetBuildAssetContent(aBuildAssetId))
}
QString TXqvSvrRemotingXqv5Project::GetBuildAssetContentChecksum(const QString& aBuildAssetId) {
  // Logged like the others but not wrapped: the caller gets the original exception. The checksum
  // reads of library items, their sources and topics do the same.
  XQV_CONTENT("GetBuildAssetContentChecksum(\"%s\")", {aBuildAssetId}, kReRaise,
              GetBuildAssetContentChecksum(aBuildAssetId))
}
bool TXqvSvrRemotingXqv5Project::SetBuildAssetContent(const QString& aBuildAssetId, const QByteArray& aContent) {
  // The word BINARY stands in the log title in place of the content, so the bytes themselves are
  // not logged. The other methods that set content do likewise.
  XQV_CONTENT_WRITE("SetBuildAssetContent(\"%s\", BINARY)", {aBuildAssetId}, kSetContent,
              SetBuildAssetContent(aBuildAssetId, aContent))
}
bool TXqvSvrRemotingXqv5Project::Delete_Library_Overrides_Content(const QString& aBuildId, const QString& aItemId) {
  // Both ids go into the log title in this order, so a failure can be traced to one build and one
  // library item.
  XQV_CONTENT_WRITE("Delete_Library_Overrides_Content(\"%s\", \"%s\")", (QVariantList{aBuildId, aItemId}), kDeleteOverride,
              Delete_Library_Overrides_Content(aBuildId, aItemId))
}
QByteArray TXqvSvrRemotingXqv5Project::GetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aItemId) {
  XQV_CONTENT("GetBuilds_Library_Overrides_Content(\"%s\", \"%s\")", (QVariantList{aBuildId, aItemId}), kGetSource,
              GetBuilds_Library_Overrides_Content(aBuildId, aItemId))
}
QString TXqvSvrRemotingXqv5Project::GetBuilds_Library_Overrides_Content_Checksum(const QString& aBuildId,
                                                                                 const QString& aItemId) {
  // Unlike the checksum reads of library items and topics, this one wraps its failures, as does
  // the checksum of the overridden source.
  XQV_CONTENT("GetBuilds_Library_Overrides_Content_Checksum(\"%s\", \"%s\")", (QVariantList{aBuildId, aItemId}),
              kGetSource, GetBuilds_Library_Overrides_Content_Checksum(aBuildId, aItemId))
}
bool TXqvSvrRemotingXqv5Project::SetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aItemId,
                                                                     const QByteArray& aContent) {
  XQV_CONTENT_WRITE("SetBuilds_Library_Overrides_Content(\"%s\", \"%s\", BINARY)", (QVariantList{aBuildId, aItemId}),
              kSetContent, SetBuilds_Library_Overrides_Content(aBuildId, aItemId, aContent))
}
bool TXqvSvrRemotingXqv5Project::Delete_Library_Overrides_Source(const QString& aBuildId, const QString& aItemId) {
  // Shares its error text with the deletion of overridden content; the log title tells the two
  // apart.
  XQV_CONTENT_WRITE("Delete_Library_Overrides_Source(\"%s\", \"%s\")", (QVariantList{aBuildId, aItemId}), kDeleteOverride,
              Delete_Library_Overrides_Source(aBuildId, aItemId))
}
QByteArray TXqvSvrRemotingXqv5Project::GetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aItemId) {
  XQV_CONTENT("GetBuilds_Library_Overrides_Source(\"%s\", \"%s\")", (QVariantList{aBuildId, aItemId}), kGetSource,
              GetBuilds_Library_Overrides_Source(aBuildId, aItemId))
}
QString TXqvSvrRemotingXqv5Project::GetBuilds_Library_Overrides_Source_Checksum(const QString& aBuildId,
                                                                                const QString& aItemId) {
  XQV_CONTENT("GetBuilds_Library_Overrides_Source_Checksum(\"%s\", \"%s\")", (QVariantList{aBuildId, aItemId}),
              kGetSource, GetBuilds_Library_Overrides_Source_Checksum(aBuildId, aItemId))
}
bool TXqvSvrRemotingXqv5Project::SetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aItemId,
                                                                    const QByteArray& aContent) {
  // Goes through the write form, so the new source is refused while a save forbids this client to
  // write.
  XQV_CONTENT_WRITE("SetBuilds_Library_Overrides_Source(\"%s\", \"%s\", BINARY)", (QVariantList{aBuildId, aItemId}),
              kSetContent, SetBuilds_Library_Overrides_Source(aBuildId, aItemId, aContent))
}
QByteArray TXqvSvrRemotingXqv5Project::GetLibraryItemContent(const QString& anItemId) {
  XQV_CONTENT("GetLibraryItemContent(\"%s\")", {anItemId}, kGetContent, GetLibraryItemContent(anItemId))
}
bool TXqvSvrRemotingXqv5Project::SetLibraryItemContent(const QString& anItemId, const QByteArray& anItemContent) {
  XQV_CONTENT_WRITE("SetLibraryItemContent(\"%s\", BINARY)", {anItemId}, kSetContent,
              SetLibraryItemContent(anItemId, anItemContent))
}
QString TXqvSvrRemotingXqv5Project::GetLibraryItemContentChecksum(const QString& anItemId) {
  XQV_CONTENT("GetLibraryItemContentChecksum(\"%s\")", {anItemId}, kReRaise, GetLibraryItemContentChecksum(anItemId))
}
bool TXqvSvrRemotingXqv5Project::DeleteLibraryItemContent(const QString& anItemId) {
  // Has an error text of its own, separate from the one for deleting the item's source.
  XQV_CONTENT_WRITE("DeleteLibraryItemContent(\"%s\")", {anItemId}, kDeleteContent, DeleteLibraryItemContent(anItemId))
}
QStringList TXqvSvrRemotingXqv5Project::GetLibraryItemsWithSameContent(const QString& anItemId,
                                                                       const QStringList& anExclustionList) {
  // The log title says LIST for the exclusion list, so only the item id is recorded.
  XQV_CONTENT("GetLibraryItemsWithSameContent(\"%s\", LIST)", {anItemId}, kGetContent,
              GetLibraryItemsWithSameContent(anItemId, anExclustionList))
}
QByteArray TXqvSvrRemotingXqv5Project::GetLibraryItemSourceContent(const QString& anItemId) {
  XQV_CONTENT("GetLibraryItemSourceContent(\"%s\")", {anItemId}, kGetSource, GetLibraryItemSourceContent(anItemId))
}
bool TXqvSvrRemotingXqv5Project::SetLibraryItemSourceContent(const QString& anItemId, const QByteArray& anItemContent) {
  XQV_CONTENT_WRITE("SetLibraryItemSourceContent(\"%s\", BINARY)", {anItemId}, kSetSource,
              SetLibraryItemSourceContent(anItemId, anItemContent))
}
QString TXqvSvrRemotingXqv5Project::GetLibraryItemSourceContentChecksum(const QString& anItemId) {
  XQV_CONTENT("GetLibraryItemSourceContentChecksum(\"%s\")", {anItemId}, kReRaise,
              GetLibraryItemSourceContentChecksum(anItemId))
}
bool TXqvSvrRemotingXqv5Project::DeleteLibraryItemSourceContent(const QString& anItemId) {
  XQV_CONTENT_WRITE("DeleteLibraryItemSourceContent(\"%s\")", {anItemId}, kDeleteSource,
              DeleteLibraryItemSourceContent(anItemId))
}
QByteArray TXqvSvrRemotingXqv5Project::GetTopicContent(const QString& aTopicId) {
  XQV_CONTENT("GetTopicContent(\"%s\")", {aTopicId}, kGetContent, GetTopicContent(aTopicId))
}
QList<QByteArray> TXqvSvrRemotingXqv5Project::GetTopicsContent(const QStringList& aTopicIds) {
  // One answer holds at most this many bytes of documents (and the one that
  // crosses it); the client asks again for the rest. Over a network a few
  // documents per round trip already take most of the waiting away. In this
  // process every call has a cost of its own, both under the projects' lock
  // and around it, which a build of many topics pays some ten times per
  // batch it asks for when answers are small; a whole batch of ordinary
  // topics fits in one answer.
  const qint64 byteBudget = FContext && !FContext->IsInProcess ? 64 * 1024 : 512 * 1024;
  // Checked outside the macro, so this error is neither logged nor wrapped, and no connection is
  // asked for. Exactly kXqvMaxTopicsPerContentRead ids are still accepted.
  if (aTopicIds.size() > kXqvMaxTopicsPerContentRead)
    throw EArgumentOutOfRangeException(QStringLiteral("At most %1 topics can be read at once, not %2")
                                           .arg(kXqvMaxTopicsPerContentRead)
                                           .arg(aTopicIds.size()));
  // The limit is 65536 bytes for a network peer and 524288 in this process or without a call
  // context. With documents of 30 KiB each, a network answer stands at 60 KiB after two, the third
  // crosses 64 KiB and is still included, and the rest wait for the next call.
  XQV_CONTENT("GetTopicsContent(LIST)", {}, kGetContent, GetTopicsContent(aTopicIds, byteBudget))
}
QString TXqvSvrRemotingXqv5Project::GetTopicContentChecksum(const QString& aTopicId) {
  XQV_CONTENT("GetTopicContentChecksum(\"%s\")", {aTopicId}, kReRaise, GetTopicContentChecksum(aTopicId))
}
bool TXqvSvrRemotingXqv5Project::SetTopicContent(const QString& aTopicId, const QByteArray& aTopicContent) {
  // The flag for writing matters here as for library items: a topic must not be stored into a save
  // that another session has open.
  XQV_CONTENT_WRITE("SetTopicContent(\"%s\", BINARY)", {aTopicId}, kSetContent, SetTopicContent(aTopicId, aTopicContent))
}
#undef XQV_CONTENT
#undef XQV_CONTENT_WRITE
#undef XQV_CONTENT_OP

void XqvSvrRegisterRemotingXqv5Project(TXqvRoClassFactories& aFactories) {
  // As a singleton, one object serves all clients. That is why the connections, saves and edit
  // locks can be shared between sessions, and why anything that belongs to one caller has to come
  // from the call context or its session instead of a field set once.
  aFactories.Register(TXqvRoServiceClass{QString::fromLatin1(kXqvServiceXqv5), TXqvRoServiceLifetime::Singleton, true,
                                         [] { return std::make_shared<TXqvSvrRemotingXqv5Project>(); }});
}
