#include "m_Cli_DataConnection.h"

#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Remoting.DllChannel.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "XqvServer_Intf.h"

TmodDataConnection* modDataConnection = nullptr;

namespace {
QString BoolWord(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

TXqvDaChangeKind WireKind(TXqvChangeKind k) {
  switch (k) {
    case TXqvChangeKind::ckInsert: return TXqvDaChangeKind::Insert;
    case TXqvChangeKind::ckDelete: return TXqvDaChangeKind::Delete;
    default: return TXqvDaChangeKind::Update;
  }
}
}  // namespace

QStringList XqvDataCtrlGroupTables(TXqvDataCtrlGroup aGroup) {
  switch (aGroup) {
    case dcgXqv: return {QStringLiteral("xqvmeta")};
    case dcgProject: return {QStringLiteral("projects"), QStringLiteral("projectsmeta")};
    case dcgTopics:
      return {QStringLiteral("topics"), QStringLiteral("topicsmeta"), QStringLiteral("topicsproperties"),
              QStringLiteral("topics_keywords"), QStringLiteral("topics_tags")};
    case dcgKeywors: return {QStringLiteral("keywords"), QStringLiteral("keywordsmeta")};
    case dcgLibrary: return {QStringLiteral("libraryitems"), QStringLiteral("libraryitemsmeta")};
    case dcgBuilds:
      return {QStringLiteral("builds"), QStringLiteral("buildsmeta"), QStringLiteral("builds_actions"),
              QStringLiteral("builds_assets"), QStringLiteral("builds_assetsmeta"),
              QStringLiteral("builds_library_overrides"), QStringLiteral("builds_status"),
              QStringLiteral("builds_styles"), QStringLiteral("builds_tags")};
    case dcgTags: return {QStringLiteral("tags")};
    case dcgSecrets: return {QStringLiteral("secrets")};
    case dcgStatus: return {QStringLiteral("status")};
  }
  return {};
}

EXqvApplyUpdatesError::EXqvApplyUpdatesError(QList<TXqvApplyUpdatesFailure> aFailures)
    : FFailures(std::move(aFailures)) {
  QStringList lines;
  for (const TXqvApplyUpdatesFailure& f : FFailures) lines << f.TableName + QStringLiteral(": ") + f.Message;
  FWhat = (XqvTr("The server refused some changes") + QStringLiteral(":\n") + lines.join(QLatin1Char('\n'))).toUtf8();
}

TmodDataConnection::TFuncObjectFactory& TmodDataConnection::FuncObjectFactory() {
  static TFuncObjectFactory factory;
  return factory;
}

TmodDataConnection::TmodDataConnection(const QString& aLibraryName) {
  auto& container = xqv::di::GlobalContainer();
  FSvcDebugLogging = container.TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = container.TryResolve<IXqvCliServiceEvents>();
  XqvServerIntfInitialize();
  FTables = std::make_unique<TXqvCliDataTables>();
  if (FSvcEvents)
    FDataTableNeededSubscription = FSvcEvents->OnDataTableNeeded().Add(
        [this](QString aName, bool isUI, TXqvMemDataTable*& aTable) { FTables->DoOnDataTableNeeded(aName, isUI, aTable); });

  // In-process: no events cross the library boundary.
  FChannelDLL = std::make_shared<TXqvCliRemotingDllChannel>(
      aLibraryName.isEmpty() ? TXqvCliRemotingDllChannel::DefaultLibraryName() : aLibraryName);
  FChannelDLL->ActiveEvents = false;
  FChannelDLL->OnDLLLoaded = [this] { ChannelDLLDLLLoaded(); };
  FChannelDLL->OnDLLUnloaded = [this] { ChannelDLLDLLUnloaded(); };
  FMessage = std::make_shared<TXqvRoClientMessage>();
  BindServices(nullptr);

  try {
    SetupDataTables();
    modDataConnection = this;
    CreateFuncObjects();
  } catch (...) {
    // No object, hook or subscription may outlive a module that was never
    // made: undo what the creation did, then fail.
    ReleaseAll();
    throw;
  }
}

TmodDataConnection::~TmodDataConnection() {
  FDestroying = true;
  UserRequestedDisconnection = true;
  if (!IsBoundToDLL() && FIsLoggedIn) {
    try {
      Logout();
    } catch (...) {
    }
  }
  ReleaseAll();
}

void TmodDataConnection::ReleaseAll() {
  if (FSvcEvents && FDataTableNeededSubscription) FSvcEvents->OnDataTableNeeded().Remove(FDataTableNeededSubscription);
  FreeFuncObjects();
  if (modDataConnection == this) modDataConnection = nullptr;
  TXqvClientRuleHooks& hooks = XqvClientRuleHooks();
  hooks.ApiTable = nullptr;
  hooks.ColumnChanged = nullptr;
  FTables.reset();
  // Unloading the library frees the server's data module, which closes the
  // project and releases its lock.
  FChannelDLL->OnDLLLoaded = nullptr;
  FChannelDLL->OnDLLUnloaded = nullptr;
  FServiceXqv5.reset();
  FServiceLogin.reset();
  FServiceProjects.reset();
  FChannel.reset();
  FChannelDLL->Unload();
}

// --- services -----------------------------------------------------------------

void TmodDataConnection::BindServices(std::shared_ptr<IXqvRoTransportChannel> aChannel) {
  FChannel = aChannel ? std::move(aChannel) : std::static_pointer_cast<IXqvRoTransportChannel>(FChannelDLL);
  FServiceProjects = std::make_unique<TXqv_RO_Service_Projects_Proxy>(
      TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Projects"), FChannel, FMessage));
  FServiceXqv5 = std::make_unique<TXqv_RO_Service_Xqv5_Proxy>(
      TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), FChannel, FMessage));
  FServiceLogin = std::make_unique<TXqv_RO_Service_Login_Proxy>(
      TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Login"), FChannel, FMessage));
}

bool TmodDataConnection::IsBoundToDLL() const { return FChannel.get() == FChannelDLL.get(); }
IXqv_RO_Service_Xqv5& TmodDataConnection::ServiceXqv5() const { return *FServiceXqv5; }
IXqv_RO_Service_Login& TmodDataConnection::ServiceLogin() const { return *FServiceLogin; }
IXqv_RO_Service_Projects& TmodDataConnection::ServiceProjects() const { return *FServiceProjects; }

bool TmodDataConnection::Login(const QString& aUserName, const QString& aPassword) {
  try {
    TXqvUserInfo info;
    FIsLoggedIn = FServiceLogin->Login(aUserName, aPassword, info);
    return FIsLoggedIn;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.Login(\"%s\", PASSWORD)"), {aUserName});
    throw;
  }
}

void TmodDataConnection::Logout() {
  try {
    if (!FIsLoggedIn) return;
    FServiceLogin->Logout();
    FIsLoggedIn = false;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.Logout"));
    throw;
  }
}

void TmodDataConnection::ChannelDLLDLLLoaded() {
  try {
    Login(QString(), QString());
    SetIsConnected(true);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.ChannelDllDLLLoaded"));
    throw;
  }
}

void TmodDataConnection::ChannelDLLDLLUnloaded() {
  try {
    SetIsConnected(false);
    FIsLoggedIn = false;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.ChannelDllDLLUnloaded"));
    throw;
  }
}

void TmodDataConnection::SetIsConnected(bool Value) {
  try {
    FIsConnected = Value;
    // The event receiver of server mode comes with the network channel.
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.SetIsConnected(%s)"), {BoolWord(Value)});
    throw;
  }
}

void TmodDataConnection::SetIsServerMode(bool Value) {
  if (Value == FIsServerMode) return;
  FIsServerMode = Value;
  // Changes are only ever sent by ApplyUpdates: the tables have no
  // apply-on-post to switch off.
  BroadcastPostMessage(WM_XQV_SERVER_MODE_CHANGED, Value ? 1 : 0, 0);
}

// --- tables ---------------------------------------------------------------------

void TmodDataConnection::SetupDataTables() {
  FTables->SetupDataTables();
  XqvAttachClientRules(*FTables);
  TXqvClientRuleHooks& hooks = XqvClientRuleHooks();
  hooks.ApiTable = [this](const QString& aName) -> TXqvMemDataTable* {
    return FTables ? FTables->DoGetTable_API(aName) : nullptr;
  };
  hooks.ColumnChanged = [this](TXqvMemDataTable& t, int c, const QVariant& o, const QVariant& n) {
    TopicColumnChanged(t, c, o, n);
  };
  for (const QString& name : FTables->LogicalNames()) {
    for (TXqvMemDataTable* t : {FTables->DoGetTable_UI(name), FTables->DoGetTable_API(name)}) {
      auto changed = [this](TXqvMemDataTable&) { DataChanged(); };
      t->AfterEdit = changed;
      t->AfterInsert = changed;
      t->AfterDelete = changed;
      t->AfterPost = changed;
    }
  }
}

TXqvMemDataTable* TmodDataConnection::DoGetTable_API(const QString& aName) const { return FTables->DoGetTable_API(aName); }
TXqvMemDataTable* TmodDataConnection::DoGetTable_UI(const QString& aName) const { return FTables->DoGetTable_UI(aName); }

void TmodDataConnection::DataChanged() {
  if (FIsRefreshing) return;
  if (OnDataChanged) OnDataChanged();
}

void TmodDataConnection::TopicColumnChanged(TXqvMemDataTable& aTable, int aColumn, const QVariant& aOld,
                                            const QVariant& aNew) {
  if (FDataControlsUpdateCount >= 1 || FIsRefreshing || !FSvcEvents) return;
  if (aTable.Store()->LogicalName().compare(QLatin1String("topics"), Qt::CaseInsensitive) != 0) return;
  // The id of the changed row itself (the UI cursor may stand elsewhere).
  const QString id = aTable.AsString(QStringLiteral("idtopics"));
  const QString column = aTable.Store()->Columns()[aColumn].Name.toLower();
  auto asInt = [](const QVariant& v) {
    bool ok = false;
    const int i = v.isNull() ? 0 : v.toInt(&ok);
    return ok ? i : 0;
  };
  auto asText = [](const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); };
  IXqvCliServiceEvents& ev = *FSvcEvents;
  if (column == QLatin1String("kind")) ev.OnTopicKindChanged().Invoke(id, asInt(aOld), asInt(aNew));
  else if (column == QLatin1String("description")) ev.OnTopicDescriptionChanged().Invoke(id, asText(aOld), asText(aNew));
  else if (column == QLatin1String("headerkind")) ev.OnTopicHeaderKindChanged().Invoke(id, asInt(aOld), asInt(aNew));
  else if (column == QLatin1String("footerkind")) ev.OnTopicFooterKindChanged().Invoke(id, asInt(aOld), asInt(aNew));
  else if (column == QLatin1String("helpid")) ev.OnTopicHelpIdChanged().Invoke(id, asText(aOld), asText(aNew));
  else if (column == QLatin1String("helpcontext")) ev.OnTopicHelpContextChanged().Invoke(id, asInt(aOld), asInt(aNew));
  else if (column == QLatin1String("visibility")) ev.OnTopicVisibilityChanged().Invoke(id, asInt(aOld), asInt(aNew));
}

void TmodDataConnection::LoadStream(const TXqvDaDataStream& aStream) {
  TXqvMemDataTable* ui = FTables->DoGetTable_UI(aStream.TableName);
  const std::shared_ptr<TXqvMemTableStore> store = ui->Store();
  // Columns by name: the server's order need not be the client's.
  QList<int> source;
  for (const TXqvDataColumnDef& c : store->Columns()) {
    int at = -1;
    for (int i = 0; i < aStream.Fields.size(); ++i)
      if (aStream.Fields[i].Name.compare(c.Name, Qt::CaseInsensitive) == 0) at = i;
    source << at;
  }
  QList<QVariantList> rows;
  rows.reserve(aStream.Rows.size());
  for (const QVariantList& r : aStream.Rows) {
    QVariantList values;
    values.reserve(source.size());
    for (int at : source) values << (at >= 0 && at < r.size() ? r[at] : QVariant());
    rows << values;
  }
  store->LoadRows(rows);
}

void TmodDataConnection::ActivateTables(bool doActivate) {
  try {
    QStringList toOpen;
    for (const QString& name : FTables->LogicalNames()) {
      TXqvMemDataTable* ui = FTables->DoGetTable_UI(name);
      if (ui->Active() == doActivate) continue;
      if (doActivate)
        toOpen << name;
      else
        ui->Store()->SetActive(false);
    }
    if (toOpen.isEmpty()) return;
    QList<TXqvDaTableRequest> requests;
    for (const QString& name : toOpen) {
      TXqvDaTableRequest r;
      r.TableName = name;
      requests << r;
    }
    const QList<TXqvDaDataStream> streams = FServiceXqv5->GetData(toOpen, requests);
    FIsRefreshing = true;
    struct Reset {
      bool& f;
      ~Reset() { f = false; }
    } reset{FIsRefreshing};
    for (const TXqvDaDataStream& s : streams) LoadStream(s);
    // A table the server sent nothing for opens empty.
    for (const QString& name : toOpen) {
      TXqvMemDataTable* ui = FTables->DoGetTable_UI(name);
      if (!ui->Active()) ui->Store()->LoadRows({});
    }
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.ActivateTables(%s)"), {BoolWord(doActivate)});
    throw;
  }
}

void TmodDataConnection::SetApplyUpdatesStep(TXqvApplyUpdatesStep aStep, TXqvApplyUpdatesStepHandler aHandler) {
  FApplySteps[static_cast<int>(aStep)] = std::move(aHandler);
}

void TmodDataConnection::SetApplyUpdatesStep(TXqvApplyUpdatesStep aStep, std::function<void()> aSend) {
  SetApplyUpdatesStep(aStep, TXqvApplyUpdatesStepHandler{nullptr, std::move(aSend), nullptr});
}

void TmodDataConnection::ApplyUpdates() {
  // (1) The change logs of all tables, for one call.
  struct Sent {
    std::shared_ptr<TXqvMemTableStore> Store;
    QList<qint64> RowIds;  // by the change's RecId
  };
  QList<TXqvDaDelta> deltas;
  QList<Sent> sent;
  for (const QString& name : FTables->LogicalNames()) {
    const std::shared_ptr<TXqvMemTableStore> store = FTables->DoGetTable_API(name)->Store();
    if (!store->Active() || !store->HasChanges()) continue;
    TXqvDaDelta d;
    d.TableName = store->LogicalName();
    for (const TXqvDataColumnDef& c : store->Columns()) {
      d.FieldNames << c.Name;
      if (c.InPrimaryKey) d.KeyFields << c.Name;
    }
    Sent s{store, {}};
    for (const TXqvDeltaChange& ch : store->GetChanges()) {
      TXqvDaChange w;
      w.RecId = static_cast<qint32>(s.RowIds.size());
      w.Kind = WireKind(ch.Kind);
      w.OldValues = ch.OldValues;
      w.NewValues = ch.NewValues;
      d.Changes << w;
      s.RowIds << ch.RowId;
    }
    deltas << d;
    sent << s;
  }
  QList<const TXqvApplyUpdatesStepHandler*> steps;
  for (const TXqvApplyUpdatesStepHandler& step : FApplySteps)
    if (step.Send && (!step.HasPending || step.HasPending())) steps << &step;
  if (deltas.isEmpty() && steps.isEmpty()) return;

  // The accepted changes leave the change logs only once they are stored:
  // after a failed save everything is still pending and goes again.
  QList<std::pair<TXqvMemTableStore*, qint64>> accepted;
  auto commitAccepted = [&] {
    for (const auto& [store, rowId] : accepted) store->CommitChange(rowId);
  };
  FServiceXqv5->BeginSave();
  bool open = true;
  try {
    if (!deltas.isEmpty()) {
      const QList<TXqvDaDelta> answer = FServiceXqv5->UpdateData(deltas);
      QList<TXqvApplyUpdatesFailure> failures;
      QList<bool> answered(sent.size(), false);
      for (const TXqvDaDelta& d : answer) {
        int at = -1;
        for (int i = 0; i < sent.size(); ++i)
          if (!answered[i] && sent[i].Store->LogicalName().compare(d.TableName, Qt::CaseInsensitive) == 0) at = i;
        if (at < 0) continue;
        answered[at] = true;
        QList<bool> seen(sent[at].RowIds.size(), false);
        for (const TXqvDaChange& c : d.Changes) {
          if (c.RecId < 0 || c.RecId >= sent[at].RowIds.size() || seen[c.RecId]) continue;
          seen[c.RecId] = true;
          if (c.Status == TXqvDaChangeStatus::Failed)
            failures << TXqvApplyUpdatesFailure{d.TableName, c.Message};
          else
            accepted << std::pair{sent[at].Store.get(), sent[at].RowIds[c.RecId]};
        }
        for (int i = 0; i < seen.size(); ++i)
          if (!seen[i]) failures << TXqvApplyUpdatesFailure{d.TableName, XqvTr("The server did not answer for a change")};
      }
      for (int i = 0; i < sent.size(); ++i)
        if (!answered[i])
          failures << TXqvApplyUpdatesFailure{sent[i].Store->LogicalName(),
                                              XqvTr("The server did not answer for the table's changes")};
      if (!failures.isEmpty()) {
        // The accepted changes stand on their own and are kept; the content
        // waits for the refused ones, so nothing refused is reported saved.
        FServiceXqv5->CommitSave();
        open = false;
        commitAccepted();
        throw EXqvApplyUpdatesError(failures);
      }
    }
    // (2)-(5) The content caches, in their fixed order, inside the same save.
    for (const TXqvApplyUpdatesStepHandler* step : steps) step->Send();
    FServiceXqv5->CommitSave();
    open = false;
  } catch (...) {
    if (open) {
      try {
        FServiceXqv5->RollbackSave();
      } catch (...) {
        // The server rolls an unfinished save back itself when the session
        // or the connection ends, or at the session's next save.
        if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.ApplyUpdates"));
      }
    }
    throw;
  }
  commitAccepted();
  for (const TXqvApplyUpdatesStepHandler* step : steps)
    if (step->Committed) step->Committed();
}

// --- data controls --------------------------------------------------------------

namespace {
template <class F>
void ForEachGroupTable(const TXqvCliDataTables& aTables, TXqvDataCtrlGroups aGroups, F&& f) {
  for (int g = dcgXqv; g <= dcgStatus; ++g)
    if (aGroups & (1u << g))
      for (const QString& name : XqvDataCtrlGroupTables(static_cast<TXqvDataCtrlGroup>(g)))
        f(*aTables.DoGetTable_UI(name));
}
}  // namespace

void TmodDataConnection::BeginUpdateDataControls(TXqvDataCtrlGroups aIncludedGroups) {
  if (FDataControlsUpdateCount++ == 0) ForceDataControlsDeactivation(aIncludedGroups);
}

void TmodDataConnection::EndUpdateDataControls(TXqvDataCtrlGroups aIncludedGroups) {
  if (FDataControlsUpdateCount > 0) --FDataControlsUpdateCount;
  if (FDataControlsUpdateCount == 0) ForceDataControlsActivation(aIncludedGroups);
}

void TmodDataConnection::ForceDataControlsActivation(TXqvDataCtrlGroups aIncludedGroups) {
  ForEachGroupTable(*FTables, aIncludedGroups, [](TXqvMemDataTable& t) {
    while (t.ControlsDisabled()) t.EnableControls();
  });
}

void TmodDataConnection::ForceDataControlsDeactivation(TXqvDataCtrlGroups aIncludedGroups) {
  ForEachGroupTable(*FTables, aIncludedGroups, [](TXqvMemDataTable& t) {
    if (!t.ControlsDisabled()) t.DisableControls();
  });
}

// --- function objects -------------------------------------------------------------

void TmodDataConnection::CreateFuncObjects() {
  if (const auto& create = FuncObjectFactory().Create) create(*this);
}

void TmodDataConnection::FreeFuncObjects() {
  if (const auto& free = FuncObjectFactory().Free) free();
}
