/*
 * Keeps the client's tables in step with a server that is reached either through an in-process
 * library or over a TCP channel. ActivateTables and RefreshTables fetch rows and put them into the
 * table stores; ApplyUpdates sends the change logs and the content caches back as one save. Over
 * TCP, a timer saves and re-reads at intervals, while server events queue single tables in the
 * invalidation manager, which re-reads them once nobody is editing. FIsRefreshing is shared by
 * these paths: it keeps loaded rows from counting as edits and keeps one pass from starting inside
 * another.
 */
#include "m_Cli_DataConnection.h"

#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "Xqv.Cli.Data.Cache.h"
#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Forms.ServerLogin.Intf.h"
#include "Xqv.Cli.Remoting.DllChannel.h"
#include "Xqv.Cli.Remoting.EventReceiver.h"
#include "Xqv.Cli.Remoting.MainThread.h"
#include "Xqv.Cli.Remoting.TcpChannel.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Parallel.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "XqvServer_Intf.h"

// Set by the constructor once the tables are ready, and cleared by ReleaseAll only while it still
// points to the module being released.
TmodDataConnection* modDataConnection = nullptr;

namespace {
QString BoolWord(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// The pause between two save-and-refresh passes in server mode, counted from the end of a pass.
constexpr int kRefreshIntervalMs = 10000;
// The quiet time after the last update event before the queued tables are re-read.
constexpr int kInvalidationDelayMs = 250;

// The network server's refusal of a save while another session's save is
// open on the project: it passes by itself, so the timer only waits for its
// next pass.
bool IsSaveBusyRefusal(const std::exception& e) {
  // The refusal is recognised by its translated text alone. A server message that differs in
  // wording or language is treated as an ordinary failure and shown to the user.
  const auto* server = dynamic_cast<const EXqvServerException*>(&e);
  return server && server->Message() ==
                       XqvTr("The project is being saved by another session. Please try again when that save has "
                             "ended.");
}

// jemalloc's control call, found at run time so that the library needs no
// link to it; null without jemalloc (the tests, sanitized builds).
using TMallCtl = int (*)(const char*, void*, size_t*, void*, size_t);
TMallCtl MallCtl() {
  // Looked up once, at the first call; the static's initialisation is also safe when threads call
  // this at the same time.
  static const TMallCtl ctl = reinterpret_cast<TMallCtl>(::dlsym(RTLD_DEFAULT, "mallctl"));
  return ctl;
}
unsigned ArenaCount(TMallCtl aCtl) {
  // A failed query gives 0, so the loops over the arenas simply do nothing.
  unsigned arenas = 0;
  size_t len = sizeof arenas;
  return aCtl("arenas.narenas", &arenas, &len, nullptr, 0) == 0 ? arenas : 0;
}
QByteArray ArenaKey(unsigned aArena, const char* aName) {
  // Arena 3 and "purge" give "arena.3.purge". Callers use the bytes within the same expression or
  // keep the array in a variable, as the pointer dies with it.
  return "arena." + QByteArray::number(aArena) + '.' + aName;
}

// Reading a large project passes its rows through a few buffers of many
// megabytes (the server's answer, its copies, the decoded rows), each made,
// copied and dropped in turn. jemalloc serves blocks that large from an arena
// of their own that gives its pages back the moment a block is freed, so
// every next buffer faults its pages in afresh. While the guard lives, the
// arenas that give back at once keep what is freed for the next block; when
// it goes they give all of it back, so what the process holds after the read
// is as before. Without jemalloc it does nothing.
class TKeepFreedBlocks {
  // 16 shifted left by 20 bits is 16 * 1,048,576 = 16,777,216 bytes.
  static constexpr size_t kLargeBlock = size_t(16) << 20;

 public:
  TKeepFreedBlocks() : FCtl(MallCtl()) {
    if (!FCtl) return;
    // That arena is made by the first such block; until then there is
    // nothing to ask it.
    void* volatile first = std::malloc(kLargeBlock);
    // The pointer is volatile so that the compiler cannot drop the allocation and the free as a
    // pair without effect.
    std::free(first);
    const unsigned arenas = ArenaCount(FCtl);
    for (unsigned i = 0; i < arenas; ++i) {
      ssize_t decay = -1;
      size_t len = sizeof decay;
      const QByteArray name = ArenaKey(i, "dirty_decay_ms");
      // Only arenas whose delay is exactly 0 are taken. The others, and those that cannot be read,
      // stay out of the list and keep their setting.
      if (FCtl(name.constData(), &decay, &len, nullptr, 0) != 0 || decay != 0) continue;
      // To jemalloc -1 means that freed pages are never given back by time. An arena is recorded
      // only when the change succeeded, so the destructor undoes just what was done.
      ssize_t keep = -1;
      if (FCtl(name.constData(), nullptr, nullptr, &keep, sizeof keep) == 0) FArenas.push_back(i);
    }
  }
  ~TKeepFreedBlocks() {
    for (unsigned i : FArenas) {
      // 0 is what each recorded arena had before, by the test in the constructor, so no old value
      // needs storing.
      ssize_t decay = 0;
      FCtl(ArenaKey(i, "dirty_decay_ms").constData(), nullptr, nullptr, &decay, sizeof decay);
      FCtl(ArenaKey(i, "purge").constData(), nullptr, nullptr, nullptr, 0);
    }
  }
  // A copy would restore the arenas at its own end, while the first guard still counts on them.
  TKeepFreedBlocks(const TKeepFreedBlocks&) = delete;
  TKeepFreedBlocks& operator=(const TKeepFreedBlocks&) = delete;

 private:
  TMallCtl FCtl = nullptr;
  std::vector<unsigned> FArenas;
};

// jemalloc keeps the pages of what is freed for later blocks and gives them
// back only seconds after. A process that ends without freeing leaves them
// to the kernel, which takes back every page it still holds on one thread
// after the process's end: at 50,000 topics some 900 MB of freed pages, about
// 150 ms. They are given back here instead, arena by arena on a few threads
// of their own, while the project closes. Nothing waits for the threads: a
// purge touches only memory that nothing holds, and what one has not given
// back when the process ends is left to the kernel as before.
void GiveBackFreedPagesAside() {
  const TMallCtl ctl = MallCtl();
  if (!ctl) return;
  const unsigned arenas = ArenaCount(ctl);
  // With 16 threads allowed and 5 arenas, 5 threads are started; with 20 arenas, 8.
  const int threads = std::min({XqvParallelThreads(), 8, int(arenas)});
  if (threads < 2) return;
  // The counter is shared by pointer because the detached threads may still run after this
  // function has returned.
  auto next = std::make_shared<std::atomic<unsigned>>(0);
  try {
    for (int t = 0; t < threads; ++t)
      std::thread([ctl, arenas, next] {
        // fetch_add gives each arena number to exactly one thread, so a thread that finishes early
        // takes the next arena.
        for (unsigned i = next->fetch_add(1); i < arenas; i = next->fetch_add(1))
          ctl(ArenaKey(i, "purge").constData(), nullptr, nullptr, nullptr, 0);
      }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the threads started do it all.
  }
}

// Rows read from the server are not local edits while they load.
struct TRefreshing {
  bool& Flag;
  // The former value is kept so that guards can nest: when the timer pass has already set the
  // flag, the end of RefreshTables leaves it set.
  bool Was;
  explicit TRefreshing(bool& aFlag) : Flag(aFlag), Was(std::exchange(aFlag, true)) {}
  ~TRefreshing() { Flag = Was; }
};

bool IsEditing(const TXqvMemDataTable* t) {
  return t && t->Active() &&
         (t->State() == TXqvDataSetState::dsEdit || t->State() == TXqvDataSetState::dsInsert);
}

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
  // Reached only for a value outside the enumeration; callers that loop over the result then do
  // nothing.
  return {};
}

EXqvApplyUpdatesError::EXqvApplyUpdatesError(QList<TXqvApplyUpdatesFailure> aFailures)
    : FFailures(std::move(aFailures)) {
  QStringList lines;
  // Each refused change gets a line of its own, the table's name first.
  for (const TXqvApplyUpdatesFailure& f : FFailures) lines << f.TableName + QStringLiteral(": ") + f.Message;
  FWhat = (XqvTr("The server refused some changes") + QStringLiteral(":\n") + lines.join(QLatin1Char('\n'))).toUtf8();
}

TmodDataConnection::TFuncObjectFactory& TmodDataConnection::FuncObjectFactory() {
  // Made at the first call, so code that fills it during static initialisation finds it
  // constructed whatever the order of the source files.
  static TFuncObjectFactory factory;
  return factory;
}

TmodDataConnection::TmodDataConnection(const QString& aLibraryName) {
  auto& container = xqv::di::GlobalContainer();
  // All three services are optional; each later use tests the pointer first.
  FSvcDebugLogging = container.TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = container.TryResolve<IXqvCliServiceEvents>();
  FSvcUserNotification = container.TryResolve<IXqvCliServiceUserNotification>();
  FDataUpdateInvalidations = std::make_unique<TDataUpdateInvalidationManager>(this);
  XqvServerIntfInitialize();
  FTables = std::make_unique<TXqvCliDataTables>();
  if (FSvcEvents)
    FDataTableNeededSubscription = FSvcEvents->OnDataTableNeeded().Add(
        [this](QString aName, bool isUI, TXqvMemDataTable*& aTable) { FTables->DoOnDataTableNeeded(aName, isUI, aTable); });

  // In-process: no events cross the library boundary.
  FChannelDLL = std::make_shared<TXqvCliRemotingDllChannel>(
      aLibraryName.isEmpty() ? TXqvCliRemotingDllChannel::DefaultLibraryName() : aLibraryName);
  FChannelDLL->ActiveEvents = false;
  // The callbacks capture this. ReleaseAll clears the library's and the destructor the TCP
  // channel's, as the channels are shared and might live longer than the module.
  FChannelDLL->OnDLLLoaded = [this] { ChannelDLLDLLLoaded(); };
  FChannelDLL->OnDLLUnloaded = [this] { ChannelDLLDLLUnloaded(); };
  // Server mode: connects only when the remote-server dialog activates it,
  // and never again by itself once the connection ended.
  FChannelTCP = std::make_shared<TXqvCliRemotingTcpChannel>();
  FChannelTCP->Host = QStringLiteral("127.0.0.1");
  FChannelTCP->Port = 8095;
  FChannelTCP->OnConnected = [this] { ChannelTCPConnected(); };
  FChannelTCP->OnDisconnected = [this] { ChannelTCPDisconnected(); };
  FChannelTCP->BeforeDisconnect = [this] { GiveUpHandOver(); };
  FChannelTCP->OnException = [this](TXqvCliRemotingTcpChannel& c, const std::exception& e, bool& r) {
    ChannelTCPException(c, e, r);
  };
  FChannelTCP->OnLoginNeeded = [this](TXqvCliRemotingTcpChannel& c, const std::exception& e, bool& r) {
    ChannelTCPLoginNeeded(c, e, r);
  };
  FtmrRefresh = std::make_unique<QTimer>();
  FtmrRefresh->setInterval(kRefreshIntervalMs);
  // The catch keeps exceptions inside the slot, as Qt does not support throwing through its event
  // loop.
  QObject::connect(FtmrRefresh.get(), &QTimer::timeout, [this] {
    try {
      tmrRefreshTimer();
    } catch (...) {
      // Logged and told by the pass itself.
    }
  });
  FMessage = std::make_shared<TXqvRoClientMessage>();
  // Null selects the in-process library. The service proxies then exist before the tables and the
  // function objects are made.
  BindServices(nullptr);

  try {
    SetupDataTables();
    // Set before the function objects are created, so that they can already reach the module
    // through it.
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
  // Has to come first: calls handed over from server events, the invalidation manager and the
  // disconnect handler all test this flag, and the handler then neither closes the project nor
  // tells the user anything.
  FDestroying = true;
  UserRequestedDisconnection = true;
  FtmrRefresh->stop();
  FDataUpdateInvalidations->Clear();
  // No server event reaches the module from here on.
  FreeEventReceiver();
  if (FChannelTCP->Active()) {
    try {
      // Failures to log out or disconnect are swallowed, because a destructor must not throw and
      // the release below has to run in any case.
      if (IsBoundToTCP()) Logout();
    } catch (...) {
    }
    try {
      FChannelTCP->SetActive(false);
    } catch (...) {
    }
  }
  FChannelTCP->OnConnected = nullptr;
  FChannelTCP->OnDisconnected = nullptr;
  FChannelTCP->BeforeDisconnect = nullptr;
  FChannelTCP->OnException = nullptr;
  FChannelTCP->OnLoginNeeded = nullptr;
  // Its timer calls into the module and its tables, so the manager goes before ReleaseAll frees
  // them.
  FDataUpdateInvalidations.reset();
  ReleaseAll();
}

void TmodDataConnection::FreeEventReceiver() {
  // From here on HandOver() returns null, so an event that arrives while the receiver is being
  // stopped is dropped.
  GiveUpHandOver();
  if (!FEventReceiver) return;
  FEventReceiver->SetActive(false);
  FEventReceiver.reset();
}

std::shared_ptr<TXqvCliMainThreadHandOver> TmodDataConnection::HandOver() const {
  // The copy made under the lock keeps the object alive for the caller even if GiveUpHandOver
  // drops the member right afterwards.
  std::lock_guard<std::mutex> g(FHandOverLock);
  return FHandOver;
}

void TmodDataConnection::GiveUpHandOver() {
  std::shared_ptr<TXqvCliMainThreadHandOver> h;
  {
    // The pointer is taken out under the lock but cancelled outside it, so a thread asking for the
    // hand-over does not wait for Cancel. A second call finds null and does nothing.
    std::lock_guard<std::mutex> g(FHandOverLock);
    h = std::move(FHandOver);
  }
  if (h) h->Cancel();
}

void TmodDataConnection::NotifyUser(const QString& aMessage, int aDlgType) {
  // Asked for again when still missing, as the service may be registered after the module was
  // made.
  if (!FSvcUserNotification)
    FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aMessage, static_cast<TMsgDlgType>(aDlgType), {mbOK}, -1);
}

// Runs from the destructor and also from a constructor that failed, so its steps must cope with
// parts that were never set up. The order matters: users of the tables go first, then the tables,
// the proxies and last the library.
void TmodDataConnection::ReleaseAll() {
  if (XqvProcessEndsWithoutFreeing()) GiveBackFreedPagesAside();
  if (FSvcEvents && FDataTableNeededSubscription) FSvcEvents->OnDataTableNeeded().Remove(FDataTableNeededSubscription);
  FreeFuncObjects();
  if (modDataConnection == this) modDataConnection = nullptr;
  // The hooks are global and their functions capture this, so they must be empty before the module
  // is gone.
  TXqvClientRuleHooks& hooks = XqvClientRuleHooks();
  hooks.ApiTable = nullptr;
  hooks.ColumnChanged = nullptr;
  // The rows of every table (some 17 ms to free at 50,000 topics) are left
  // to a process that ends without freeing; nothing reads them any more.
  if (XqvProcessEndsWithoutFreeing())
    (void)FTables.release();
  else
    FTables.reset();
  // Unloading the library frees the server's data module, which closes the
  // project and releases its lock.
  FChannelDLL->OnDLLLoaded = nullptr;
  // With both callbacks cleared, the unload below no longer changes the connection state of a
  // module that is being taken apart.
  FChannelDLL->OnDLLUnloaded = nullptr;
  // The proxies and the bound channel are let go before the library behind them is unloaded.
  FServiceXqv5.reset();
  FServiceLogin.reset();
  FServiceProjects.reset();
  FChannel.reset();
  FChannelDLL->Unload();
}

// --- services -----------------------------------------------------------------

void TmodDataConnection::BindServices(std::shared_ptr<IXqvRoTransportChannel> aChannel) {
  FChannel = aChannel ? std::move(aChannel) : std::static_pointer_cast<IXqvRoTransportChannel>(FChannelDLL);
  // Every binding replaces the proxies, so a reference taken earlier from ServiceXqv5(),
  // ServiceLogin() or ServiceProjects() is invalid afterwards.
  FServiceProjects = std::make_unique<TXqv_RO_Service_Projects_Proxy>(
      TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Projects"), FChannel, FMessage));
  FServiceXqv5 = std::make_unique<TXqv_RO_Service_Xqv5_Proxy>(
      TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), FChannel, FMessage));
  FServiceLogin = std::make_unique<TXqv_RO_Service_Login_Proxy>(
      TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Login"), FChannel, FMessage));
}

bool TmodDataConnection::IsBoundToDLL() const { return FChannel.get() == FChannelDLL.get(); }
bool TmodDataConnection::IsBoundToTCP() const { return FChannel && FChannel.get() == FChannelTCP.get(); }
IXqv_RO_Service_Xqv5& TmodDataConnection::ServiceXqv5() const { return *FServiceXqv5; }
IXqv_RO_Service_Login& TmodDataConnection::ServiceLogin() const { return *FServiceLogin; }
IXqv_RO_Service_Projects& TmodDataConnection::ServiceProjects() const { return *FServiceProjects; }
// Gives a caller a proxy of its own that a later BindServices does not destroy. It works only with
// the in-process library; over TCP the result is null and the caller must do without.
std::shared_ptr<IXqv_RO_Service_Xqv5> TmodDataConnection::ServiceXqv5ForThreads() const {
  if (!FChannel || !IsBoundToDLL()) return nullptr;
  return std::make_shared<TXqv_RO_Service_Xqv5_Proxy>(
      TXqvRoRemoteService(QStringLiteral("Xqv.RO.Service.Xqv5"), FChannel, FMessage));
}

bool TmodDataConnection::Login(const QString& aUserName, const QString& aPassword) {
  try {
    TXqvUserInfo info;
    // A refused login returns false; only a failing call throws, and then the flag keeps its
    // former value.
    FIsLoggedIn = FServiceLogin->Login(aUserName, aPassword, info);
    return FIsLoggedIn;
  } catch (...) {
    // The log gets the user's name but the literal word PASSWORD in place of the password.
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.Login(\"%s\", PASSWORD)"), {aUserName});
    throw;
  }
}

void TmodDataConnection::Logout() {
  try {
    if (!FIsLoggedIn) return;
    FServiceLogin->Logout();
    // Cleared only after the server has answered; if the call throws, the module still counts as
    // logged in.
    FIsLoggedIn = false;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.Logout"));
    throw;
  }
}

void TmodDataConnection::ChannelDLLDLLLoaded() {
  try {
    // The in-process server is logged into with empty credentials, and the connection is marked as
    // made whatever the answer is.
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

// Going down frees the event receiver in either mode; coming up creates one only when the services
// are bound to the TCP channel. That binding must therefore be in place before the channel reports
// its connection.
void TmodDataConnection::SetIsConnected(bool Value) {
  try {
    FIsConnected = Value;
    if (!FIsConnected) FreeEventReceiver();
    if (IsBoundToTCP() && FIsConnected) {
      if (!FEventReceiver) {
        {
          // The hand-over is published before the receiver becomes active, so the first event
          // already finds it.
          std::lock_guard<std::mutex> g(FHandOverLock);
          FHandOver = TXqvCliMainThreadHandOver::Create();
        }
        FEventReceiver = std::make_unique<TXqvCliRemotingEventReceiver>();
        // Captures the logger itself and not this, so the callback does not depend on the module.
        FEventReceiver->OnDeliveryFailed = [log = FSvcDebugLogging](const QString& aMessage) {
          if (log) log->LogWarning(QStringLiteral("TmodDataConnection.EventReceiver: %s"), {aMessage});
        };
      }
      FEventReceiver->SetChannel(FChannelTCP->Transport());
      FEventReceiver->ServiceName = QStringLiteral("Xqv.RO.Service.Xqv5");
      FEventReceiver->SetActive(true);
    }
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.SetIsConnected(%s)"), {BoolWord(Value)});
    throw;
  }
}

void TmodDataConnection::SetIsServerMode(bool Value) {
  // Without a real change nothing is broadcast.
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
  // The test of FTables covers a call that comes once the tables have been released.
  hooks.ApiTable = [this](const QString& aName) -> TXqvMemDataTable* {
    return FTables ? FTables->DoGetTable_API(aName) : nullptr;
  };
  hooks.ColumnChanged = [this](TXqvMemDataTable& t, int c, const QVariant& o, const QVariant& n) {
    TopicColumnChanged(t, c, o, n);
  };
  for (const QString& name : FTables->LogicalNames()) {
    // Both tables of a name get the handlers, since an edit can be made through either of them.
    for (TXqvMemDataTable* t : {FTables->DoGetTable_UI(name), FTables->DoGetTable_API(name)}) {
      auto changed = [this](TXqvMemDataTable&) { DataChanged(); };
      t->AfterEdit = changed;
      t->AfterInsert = changed;
      t->AfterDelete = changed;
      t->AfterPost = changed;
      // Cancelling changes no data, so it is not reported as a change, but it ends an edit that
      // queued refreshes may be waiting for.
      t->AfterCancel = [this](TXqvMemDataTable&) { DataCancelled(); };
    }
  }
}

TXqvMemDataTable* TmodDataConnection::DoGetTable_API(const QString& aName) const { return FTables->DoGetTable_API(aName); }
TXqvMemDataTable* TmodDataConnection::DoGetTable_UI(const QString& aName) const { return FTables->DoGetTable_UI(aName); }

void TmodDataConnection::DataChanged() {
  // Loading rows from the server raises the same table events as typing does; the flag keeps them
  // from marking the project as changed.
  if (FIsRefreshing) return;
  if (OnDataChanged) OnDataChanged();
  if (FDataUpdateInvalidations) FDataUpdateInvalidations->TrySoon();
}

void TmodDataConnection::DataCancelled() {
  if (FDataUpdateInvalidations) FDataUpdateInvalidations->TrySoon();
}

void TmodDataConnection::TopicColumnChanged(TXqvMemDataTable& aTable, int aColumn, const QVariant& aOld,
                                            const QVariant& aNew) {
  // Silent during bulk updates and while rows load, when the listeners would otherwise get an
  // event for each value.
  if (FDataControlsUpdateCount >= 1 || FIsRefreshing || !FSvcEvents) return;
  // The hook is not limited to one table, so the others are sorted out here.
  if (aTable.Store()->LogicalName().compare(QLatin1String("topics"), Qt::CaseInsensitive) != 0) return;
  // The id of the changed row itself (the UI cursor may stand elsewhere).
  const QString id = aTable.AsString(QStringLiteral("idtopics"));
  const QString column = aTable.Store()->Columns()[aColumn].Name.toLower();
  // NULL and text that is not a number are reported as 0.
  auto asInt = [](const QVariant& v) {
    bool ok = false;
    const int i = v.isNull() ? 0 : v.toInt(&ok);
    return ok ? i : 0;
  };
  auto asText = [](const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); };
  IXqvCliServiceEvents& ev = *FSvcEvents;
  // Columns that are not listed, such as caption, raise no event here.
  if (column == QLatin1String("kind")) ev.OnTopicKindChanged().Invoke(id, asInt(aOld), asInt(aNew));
  else if (column == QLatin1String("description")) ev.OnTopicDescriptionChanged().Invoke(id, asText(aOld), asText(aNew));
  else if (column == QLatin1String("headerkind")) ev.OnTopicHeaderKindChanged().Invoke(id, asInt(aOld), asInt(aNew));
  else if (column == QLatin1String("footerkind")) ev.OnTopicFooterKindChanged().Invoke(id, asInt(aOld), asInt(aNew));
  else if (column == QLatin1String("helpid")) ev.OnTopicHelpIdChanged().Invoke(id, asText(aOld), asText(aNew));
  else if (column == QLatin1String("helpcontext")) ev.OnTopicHelpContextChanged().Invoke(id, asInt(aOld), asInt(aNew));
  else if (column == QLatin1String("visibility")) ev.OnTopicVisibilityChanged().Invoke(id, asInt(aOld), asInt(aNew));
}

void TmodDataConnection::LoadStream(TXqvDaDataStream&& aStream) {
  TXqvMemDataTable* ui = FTables->DoGetTable_UI(aStream.TableName);
  const std::shared_ptr<TXqvMemTableStore> store = ui->Store();
  // Columns by name: the server's order need not be the client's.
  QList<int> source;
  // Starts as false when the counts differ, and stays true only if each column is found at its own
  // position. An empty list is then passed on in place of the positions.
  bool sameOrder = aStream.Fields.size() == store->Columns().size();
  for (const TXqvDataColumnDef& c : store->Columns()) {
    int at = -1;
    for (int i = 0; i < aStream.Fields.size(); ++i)
      if (aStream.Fields[i].Name.compare(c.Name, Qt::CaseInsensitive) == 0) at = i;
    // source has not grown yet, so its size is the index of the column being looked at.
    sameOrder = sameOrder && at == source.size();
    source << at;
  }
  // The store puts each row in the client's order in place of the server's.
  store->LoadRows(std::move(aStream.Rows), sameOrder ? QList<int>() : source);
}

QList<TXqvDaDataStream> TmodDataConnection::FetchTables(const QStringList& aTableNames) {
  // One request per table, in the order of the names, but a single call to the server for all of
  // them.
  QList<TXqvDaTableRequest> requests;
  for (const QString& name : aTableNames) {
    TXqvDaTableRequest r;
    r.TableName = name;
    requests << r;
  }
  return FServiceXqv5->GetData(aTableNames, requests);
}

void TmodDataConnection::ActivateTables(bool doActivate) {
  try {
    QStringList toOpen;
    for (const QString& name : FTables->LogicalNames()) {
      TXqvMemDataTable* ui = FTables->DoGetTable_UI(name);
      // Tables already in the wanted state are skipped, so a second activation fetches nothing.
      if (ui->Active() == doActivate) continue;
      if (doActivate)
        toOpen << name;
      else
        ui->Store()->SetActive(false);
    }
    // Closing ends here too, as it puts nothing into the list.
    if (toOpen.isEmpty()) return;
    // Declared before the streams and so destroyed after them: their buffers are freed while the
    // guard still holds, and only then are the pages given back.
    const TKeepFreedBlocks keep;
    QList<TXqvDaDataStream> streams = FetchTables(toOpen);
    // Set only once the rows have arrived; a failing fetch leaves the flag untouched.
    const TRefreshing refreshing(FIsRefreshing);
    for (TXqvDaDataStream& s : streams) LoadStream(std::move(s));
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
  // The step's number is its place in the array, which also fixes the order in which ApplyUpdates
  // runs the steps. A second call for the same step replaces its handler.
  FApplySteps[static_cast<int>(aStep)] = std::move(aHandler);
}

void TmodDataConnection::SetApplyUpdatesStep(TXqvApplyUpdatesStep aStep, std::function<void()> aSend) {
  // Without a HasPending function the step counts as pending each time, so ApplyUpdates opens a
  // save for it even when no table has changed. An empty function removes the step.
  SetApplyUpdatesStep(aStep, TXqvApplyUpdatesStepHandler{nullptr, std::move(aSend), nullptr});
}

// Collects the pending changes, opens one save on the server, sends tables and then content, and
// commits. The local logs are cleared only afterwards. It throws when a change is refused or a
// call fails; what was not accepted stays pending for the next call.
void TmodDataConnection::ApplyUpdates() {
  // (1) The change logs of all tables, for one call.
  struct Sent {
    // Keeps the store alive for the whole save, since the list of accepted changes holds only
    // plain pointers to it.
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
      // The id sent is the position in RowIds: the third change gets 2, and an answer for 2 leads
      // back to RowIds[2].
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
  // The steps are picked before anything is sent, in array order; those without a sender or
  // without pending content are left out.
  for (const TXqvApplyUpdatesStepHandler& step : FApplySteps)
    if (step.Send && (!step.HasPending || step.HasPending())) steps << &step;
  // With nothing to send, no save is opened on the server.
  if (deltas.isEmpty() && steps.isEmpty()) return;

  // The accepted changes leave the change logs only once they are stored:
  // after a failed save everything is still pending and goes again.
  QList<std::pair<TXqvMemTableStore*, qint64>> accepted;
  auto commitAccepted = [&] {
    for (const auto& [store, rowId] : accepted) store->CommitChange(rowId);
  };
  // Stands before the try block: when the server refuses to open the save there is nothing to roll
  // back, and the refusal goes straight to the caller.
  FServiceXqv5->BeginSave();
  // Tells the handler below whether the save still needs a rollback. It stays true if CommitSave
  // itself throws.
  bool open = true;
  try {
    if (!deltas.isEmpty()) {
      const QList<TXqvDaDelta> answer = FServiceXqv5->UpdateData(deltas);
      QList<TXqvApplyUpdatesFailure> failures;
      QList<bool> answered(sent.size(), false);
      for (const TXqvDaDelta& d : answer) {
        int at = -1;
        // Tables are matched by name without regard to case, and each one takes only one answer.
        // An answer for a table that was not sent is skipped.
        for (int i = 0; i < sent.size(); ++i)
          if (!answered[i] && sent[i].Store->LogicalName().compare(d.TableName, Qt::CaseInsensitive) == 0) at = i;
        if (at < 0) continue;
        answered[at] = true;
        QList<bool> seen(sent[at].RowIds.size(), false);
        for (const TXqvDaChange& c : d.Changes) {
          // An id out of range or seen before is ignored, so no change is counted twice.
          if (c.RecId < 0 || c.RecId >= sent[at].RowIds.size() || seen[c.RecId]) continue;
          seen[c.RecId] = true;
          if (c.Status == TXqvDaChangeStatus::Failed)
            failures << TXqvApplyUpdatesFailure{d.TableName, c.Message};
          else
            accepted << std::pair{sent[at].Store.get(), sent[at].RowIds[c.RecId]};
        }
        // Silence counts as a refusal: with three changes sent and answers for 0 and 2, change 1
        // is reported as failed and stays in the log.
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
        // Must be cleared before the throw, or the handler would try to roll back a save that is
        // already committed.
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
    // The first error goes on to the caller, even when the rollback failed as well.
    throw;
  }
  // Reached only when each change was accepted, the content was sent and the save was committed.
  commitAccepted();
  // The caches hear of the success last, after the server has stored their content, so until then
  // they can still send it again.
  for (const TXqvApplyUpdatesStepHandler* step : steps)
    if (step->Committed) step->Committed();
}

// --- data controls --------------------------------------------------------------

namespace {
template <class F>
void ForEachGroupTable(const TXqvCliDataTables& aTables, TXqvDataCtrlGroups aGroups, F&& f) {
  // A group's value is the number of its bit, so value 2 is included when bit 1 << 2 = 4 is set. A
  // new group has to lie between these two ends, or the loop misses it.
  for (int g = dcgXqv; g <= dcgStatus; ++g)
    if (aGroups & (1u << g))
      for (const QString& name : XqvDataCtrlGroupTables(static_cast<TXqvDataCtrlGroup>(g)))
        f(*aTables.DoGetTable_UI(name));
}
}  // namespace

void TmodDataConnection::BeginUpdateDataControls(TXqvDataCtrlGroups aIncludedGroups) {
  // Only the outermost call disables anything; the groups given to a nested call have no effect.
  if (FDataControlsUpdateCount++ == 0) ForceDataControlsDeactivation(aIncludedGroups);
}

void TmodDataConnection::EndUpdateDataControls(TXqvDataCtrlGroups aIncludedGroups) {
  // The count never goes below zero, so an End without a Begin leaves it intact.
  if (FDataControlsUpdateCount > 0) --FDataControlsUpdateCount;
  // The last End enables the groups passed to it, not those remembered from the Begin, so the
  // outermost pair should name the same groups.
  if (FDataControlsUpdateCount == 0) ForceDataControlsActivation(aIncludedGroups);
}

void TmodDataConnection::ForceDataControlsActivation(TXqvDataCtrlGroups aIncludedGroups) {
  // Repeats until the table's controls are fully enabled, so it also undoes disables made
  // elsewhere.
  ForEachGroupTable(*FTables, aIncludedGroups, [](TXqvMemDataTable& t) {
    while (t.ControlsDisabled()) t.EnableControls();
  });
}

void TmodDataConnection::ForceDataControlsDeactivation(TXqvDataCtrlGroups aIncludedGroups) {
  ForEachGroupTable(*FTables, aIncludedGroups, [](TXqvMemDataTable& t) {
    // A table that is disabled already is left alone and gets no second level.
    if (!t.ControlsDisabled()) t.DisableControls();
  });
}

// --- function objects -------------------------------------------------------------

void TmodDataConnection::CreateFuncObjects() {
  // Without a registered factory nothing is created and the module still works.
  if (const auto& create = FuncObjectFactory().Create) create(*this);
}

void TmodDataConnection::FreeFuncObjects() {
  if (const auto& free = FuncObjectFactory().Free) free();
}

// --- server mode: the TCP channel ---------------------------------------------------

void TmodDataConnection::ChannelTCPConnected() {
  try {
    // Cleared at each new connection, so that a later loss is told to the user unless the user
    // asked for it.
    UserRequestedDisconnection = false;
    // Comes before the registrations below, because it creates the event receiver they need.
    SetIsConnected(true);
    SetIsServerMode(true);
    FtmrRefresh->start();
    if (FEventReceiver) {
      FEventReceiver->RegisterEventHandler(QStringLiteral("XqvSvrEventResourceLocked"), this);
      FEventReceiver->RegisterEventHandler(QStringLiteral("DataUpdateEvent"), this);
      FEventReceiver->SetActive(true);
    }
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.ChannelTCPConnected"));
    throw;
  }
}

void TmodDataConnection::ChannelTCPDisconnected() {
  try {
    // The timer and the queue are stopped before anything else, so no refresh starts over a
    // connection that has ended.
    FtmrRefresh->stop();
    if (FDataUpdateInvalidations) FDataUpdateInvalidations->Clear();
    GiveUpHandOver();
    try {
      if (FEventReceiver) {
        FEventReceiver->UnregisterEventHandler(QStringLiteral("XqvSvrEventResourceLocked"));
        FEventReceiver->UnregisterEventHandler(QStringLiteral("DataUpdateEvent"));
      }
    } catch (...) {
    }
    // During destruction only the state is reset: closing the project, broadcasting the mode and
    // showing a message would all reach into a program that is going down.
    if (FDestroying) {
      FIsConnected = false;
      FIsLoggedIn = false;
      FIsServerMode = false;
      UserName.clear();
      UserPass.clear();
      return;
    }
    SetIsConnected(false);
    if (CloseOpenProject) CloseOpenProject();
    // The credentials are forgotten, so the next connection cannot reuse them by itself.
    UserName.clear();
    UserPass.clear();
    SetIsServerMode(false);
    if (!UserRequestedDisconnection)
      NotifyUser(XqvTr("The connection to the server was lost. This may have happened because the server was shut "
                       "down, there was a network issue, or the connection was closed by the user."),
                 mtWarning);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.ChannelTCPDisconnected"));
    throw;
  }
}

void TmodDataConnection::ChannelTCPException(TXqvCliRemotingTcpChannel& aSender, const std::exception& aError,
                                             bool& aRetry) {
  const auto* transport = dynamic_cast<const EXqvRoTransportError*>(&aError);
  const auto* failure = dynamic_cast<const Exception*>(&aError);
  // The most specific type supplies the text; what() is the last resort.
  const QString message =
      transport ? transport->Message() : failure ? failure->Message() : QString::fromUtf8(aError.what());
  if (FSvcDebugLogging)
    FSvcDebugLogging->LogWarning(QStringLiteral("Exception in TmodDataConnection.ChannelTCPException: %s"), {message});
  // A failed call is not repeated by this handler, whatever the error was.
  aRetry = false;
  // Errors that do not come from the socket are only logged here and the connection stays up.
  if (!transport || !transport->IsSocketError()) return;
  // Stopped before the channel is closed, so that no refresh pass calls the server in between.
  FtmrRefresh->stop();
  try {
    aSender.SetActive(false);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.ChannelTCPException"));
  }
  QString text;
  switch (transport->ErrorCode()) {
    case 10053:
    case 10060:
    case 10061: text = XqvTr("An error occurred while connecting to the server: %s"); break;
    case 10054: text = XqvTr("The connection with the server has been broken: %s"); break;
    default: text = XqvTr("An error occurred while communicating with the server: %s"); break;
  }
  // The error code chooses only the wording; the channel's own message fills the %s.
  NotifyUser(Format(text, {message}), mtError);
}

void TmodDataConnection::ChannelTCPLoginNeeded(TXqvCliRemotingTcpChannel&, const std::exception& aError,
                                               bool& aRetry) {
  try {
    aRetry = false;
    const auto* failure = dynamic_cast<const Exception*>(&aError);
    const QString message = failure ? failure->Message() : QString::fromUtf8(aError.what());
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogWarning(
          QStringLiteral("TmodDataConnection.ChannelTCPLoginNeeded.ReturnedExceptionFromServer: \"%s\""), {message});
    // The stored credentials are tried first, so a session that has merely ended is renewed
    // without a dialog.
    if (Login(UserName, UserPass)) {
      aRetry = true;
      return;
    }
    QString user = UserName, password = UserPass;
    // With a name and a password stored, the attempt above was a refused login, so the dialog
    // opens with an error. On a first login, with either of them empty, it does not.
    const bool showError = !UserName.isEmpty() && !UserPass.isEmpty();
    const std::shared_ptr<IXqvCliFormServerLogin> dialog =
        xqv::di::GlobalContainer().TryResolve<IXqvCliFormServerLogin>();
    if (dialog && dialog->Login(user, password, showError)) {
      // Stored even if the login below is refused: the repeated call then comes back here with
      // them and the dialog shows the error.
      UserName = user;
      UserPass = password;
      if (!Login(UserName, UserPass) && FSvcDebugLogging)
        FSvcDebugLogging->LogError(QStringLiteral("Invalid login credentials provided, retrying..."));
      // The call goes again: a refused login leads back here, until the user
      // cancels or logs in.
      aRetry = true;
      return;
    }
    // aRetry is still false here, so the waiting call fails. The same happens when no dialog is
    // registered.
    NotifyUser(XqvTr("Login has been cancelled. Please try again to access the server."), mtError);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.ChannelTCPLoginNeeded"));
    throw;
  }
}

// --- server mode: events and refresh -------------------------------------------------

bool TmodDataConnection::IsInvalidationTable(const QString& aTableName) {
  // Events for other tables are ignored; those tables are re-read by the timer's pass.
  for (const char* name : {"keywords", "keywordsmeta", "topics_keywords"})
    if (aTableName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool TmodDataConnection::AnyTableEditing() const {
  for (const QString& name : FTables->LogicalNames())
    if (IsEditing(FTables->DoGetTable_UI(name)) || IsEditing(FTables->DoGetTable_API(name))) return true;
  return false;
}

bool TmodDataConnection::CanRefreshNow() const {
  // Asks about the module as a whole. The test of FIsRefreshing keeps the queue from running
  // inside another pass, so a caller must ask before setting the flag itself.
  return IsBoundToTCP() && FIsConnected && FIsLoggedIn && !FIsRefreshing && FDataControlsUpdateCount < 1 &&
         !AnyTableEditing();
}

// A table with unsent changes or an open edit must not be re-read, because the server's rows would
// replace the local ones.
bool TmodDataConnection::CanRefreshTable(const TXqvMemDataTable* aTable) const {
  // Every client table may be fetched from the server.
  return aTable && aTable->Active() && !IsEditing(aTable) && !aTable->Store()->HasChanges();
}

// False means that nothing was re-read, which the invalidation manager takes as the sign to keep
// the table queued.
bool TmodDataConnection::RefreshTableNow(const QString& aTableName) {
  if (!IsInvalidationTable(aTableName)) return false;
  TXqvMemDataTable* ui = nullptr;
  FTables->DoOnDataTableNeeded(aTableName, true, ui);
  if (!CanRefreshTable(ui)) return false;
  // Uses the table's own name, so the spelling in the event does not matter.
  RefreshTables({ui->Store()->LogicalName()});
  return true;
}

namespace {
// Where a cursor stood: its row's key values, and its record number for a
// row that is gone after the re-read.
struct TCursorPlace {
  QString Fields;
  QVariantList Key;
  int RecNo = 0;
};
TCursorPlace PlaceOf(const TXqvMemDataTable& t) {
  TCursorPlace p;
  p.RecNo = t.RecNo();
  // Record numbers start at 1; 0 or less means that there was no current row to come back to.
  if (p.RecNo <= 0) return p;
  QStringList fields;
  for (const TXqvDataColumnDef& c : t.Store()->Columns())
    if (c.InPrimaryKey) {
      fields << c.Name;
      p.Key << t.Value(c.Name);
    }
  // Locate takes several key columns as one text with semicolons, with the values in the same
  // order in Key.
  p.Fields = fields.join(QLatin1Char(';'));
  return p;
}
void Restore(TXqvMemDataTable& t, const TCursorPlace& p) {
  if (p.RecNo <= 0 || t.IsEmpty()) return;
  if (!p.Fields.isEmpty() && t.Locate(p.Fields, p.Key)) return;
  // Used when the row is gone or the table has no key: record 8 of a table that now has 5 rows
  // becomes 5, while record 3 stays 3.
  t.SetRecNo(std::min(p.RecNo, t.RecordCount()));
}
}  // namespace

void TmodDataConnection::RefreshTables(const QStringList& aTableNames) {
  if (aTableNames.isEmpty()) return;
  QList<TXqvDaDataStream> streams = FetchTables(aTableNames);
  const TRefreshing refreshing(FIsRefreshing);
  for (TXqvDaDataStream& s : streams) {
    // Streams for tables that were not asked for are dropped.
    if (!aTableNames.contains(s.TableName, Qt::CaseInsensitive)) continue;
    TXqvMemDataTable* ui = FTables->DoGetTable_UI(s.TableName);
    TXqvMemDataTable* api = FTables->DoGetTable_API(s.TableName);
    // The windows redraw once, when the rows are all there (also after a
    // failure).
    ui->DisableControls();
    // Frees the display when the loop body ends, after both cursors are back in place, or when
    // loading throws.
    struct Enable {
      TXqvMemDataTable* t;
      ~Enable() { t->EnableControls(); }
    } enable{ui};
    // Noted before the load replaces the rows. Each of the two tables has its own cursor.
    const TCursorPlace uiPlace = PlaceOf(*ui), apiPlace = PlaceOf(*api);
    LoadStream(std::move(s));  // the rows' rules run their after-refresh handling
    Restore(*ui, uiPlace);
    Restore(*api, apiPlace);
  }
}

void TmodDataConnection::tmrRefreshTimer() {
  if (!IsBoundToTCP() || !FIsConnected || !FIsLoggedIn || FIsRefreshing || FDataControlsUpdateCount != 0) return;
  // Set for the whole pass, including the save, so that changes made by the save are not taken for
  // user edits and the invalidation queue stays out.
  FIsRefreshing = true;
  FtmrRefresh->stop();
  std::exception_ptr failure;
  try {
    // With an edit open anywhere the pass does nothing, not even save, and the next one tries
    // again.
    if (!AnyTableEditing()) {
      // Saving comes first, because only tables without unsent changes are re-read. If it throws,
      // the re-read is skipped as well.
      ApplyUpdates();
      QStringList unchanged;
      for (const QString& name : FTables->LogicalNames()) {
        TXqvMemDataTable* ui = FTables->DoGetTable_UI(name);
        if (ui->Active() && !ui->Store()->HasChanges()) unchanged << name;
      }
      RefreshTables(unchanged);
      // The function may be unset and may return no cache; both simply mean that there is nothing
      // to flush.
      if (LibraryItemsDeferredCache)
        if (TXqvCliDataCache* cache = LibraryItemsDeferredCache()) cache->TryFlush();
    }
  } catch (...) {
    // Kept for later, so that the user is told only after the flag is down again.
    failure = std::current_exception();
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.tmrRefreshTimer"));
  }
  FIsRefreshing = false;
  // A pass without failure forgets the last message, so the same failure is told again if it comes
  // back.
  if (failure)
    ReportRefreshFailure(failure);
  else
    FLastRefreshFailure.clear();
  // Asked again because the pass itself may have lost the connection, and the timer must then stay
  // stopped.
  if (IsBoundToTCP() && FIsConnected && FIsLoggedIn && FChannelTCP->Active()) FtmrRefresh->start();
}

void TmodDataConnection::ReportRefreshFailure(std::exception_ptr aFailure) {
  QString message;
  try {
    // Throwing it again lets the catch clauses sort it by type. The first clause that fits wins,
    // so the specific types must stand before the general ones.
    std::rethrow_exception(aFailure);
  } catch (const EXqvApplyUpdatesError& e) {
    message = e.Message();
  } catch (const EXqvRoTransportError& e) {
    // The channel's own handler told the user already.
    if (e.IsSocketError()) return;
    message = e.Message();
  } catch (const Exception& e) {
    // Another session is saving: the next pass saves.
    if (IsSaveBusyRefusal(e)) return;
    message = e.Message();
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    message = XqvTr("Unknown error");
  }
  // A failure that repeats at every pass (a change the server keeps
  // refusing) is told once, not every 10 seconds.
  if (message == FLastRefreshFailure) return;
  FLastRefreshFailure = message;
  NotifyUser(message, mtError);
}

void TmodDataConnection::OnDataUpdate(const QString& TableName) {
  if (!IsInvalidationTable(TableName)) return;
  // Without a hand-over the connection is being ended and the event is dropped. The members are
  // touched only inside the handed-over function, which tests again whether they can still be
  // used.
  if (const auto h = HandOver())
    h->Run([this, TableName] {
      if (!FDestroying && FDataUpdateInvalidations) FDataUpdateInvalidations->Queue(TableName);
    });
}

void TmodDataConnection::OnResourceLockedOrUnlocked(XqvResourceType, const QString& aResourceId,
                                                    const QString& aFromUserName, bool isResourceLocked) {
  if (const auto h = HandOver())
    h->Run([this, aResourceId, aFromUserName, isResourceLocked] {
      if (FDestroying || !FSvcEvents) return;
      // A failing listener is logged and goes no further, so it cannot disturb the code that
      // delivers the event.
      try {
        FSvcEvents->OnResourceLockedOrUnlocked().Invoke(aResourceId, aFromUserName, isResourceLocked);
      } catch (...) {
        if (FSvcDebugLogging)
          FSvcDebugLogging->LogException(QStringLiteral("TmodDataConnection.OnResourceLockedOrUnlocked(\"%s\")"),
                                         {aResourceId});
      }
    });
}

// --- the invalidation manager ------------------------------------------------------

TmodDataConnection::TDataUpdateInvalidationManager::TDataUpdateInvalidationManager(TmodDataConnection* aOwner)
    : FOwner(aOwner), FTimer(std::make_unique<QTimer>()) {
  // Fires once for each start, so every path that leaves tables in the queue has to start it
  // again.
  FTimer->setSingleShot(true);
  FTimer->setInterval(kInvalidationDelayMs);
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
    try {
      TryProcessNow();
    } catch (...) {
      if (FOwner->FSvcDebugLogging)
        FOwner->FSvcDebugLogging->LogException(
            QStringLiteral("TmodDataConnection.TDataUpdateInvalidationManager.TryProcessNow"));
    }
  });
}

TmodDataConnection::TDataUpdateInvalidationManager::~TDataUpdateInvalidationManager() { FTimer->stop(); }

bool TmodDataConnection::TDataUpdateInvalidationManager::IsOwnerAlive() const {
  // The owner destroys the manager itself, so the pointer stays valid; the test is about an owner
  // that is already being taken down.
  return FOwner && !FOwner->FDestroying;
}

void TmodDataConnection::TDataUpdateInvalidationManager::StartTimer(int anInterval) {
  if (!IsOwnerAlive()) return;
  // Starting over gives the full delay again: events at 0, 100 and 200 ms with a delay of 250 ms
  // lead to one run at about 450 ms.
  FTimer->stop();
  FTimer->setInterval(anInterval);
  FTimer->start();
}

void TmodDataConnection::TDataUpdateInvalidationManager::Clear() {
  FTimer->stop();
  FPendingTables.clear();
}

void TmodDataConnection::TDataUpdateInvalidationManager::Queue(const QString& aTableName) {
  if (!IsOwnerAlive() || aTableName.isEmpty()) return;
  // The lower-case key merges repeated events: "Keywords" and "keywords" make one entry, with the
  // latest spelling as its value.
  FPendingTables.insert(aTableName.toLower(), aTableName);
  StartTimer(kInvalidationDelayMs);
}

void TmodDataConnection::TDataUpdateInvalidationManager::TrySoon() {
  // An interval of 0 runs at the next turn of the event loop and not inside the table event that
  // called this, where the table is still finishing its post or cancel.
  if (!FPendingTables.isEmpty()) StartTimer(0);
}

void TmodDataConnection::TDataUpdateInvalidationManager::TryProcessNow() {
  FTimer->stop();
  if (!IsOwnerAlive() || FPendingTables.isEmpty()) return;
  // An edit or a running pass holds up the whole queue; nothing is removed and the timer tries
  // again.
  if (!FOwner->CanRefreshNow()) {
    StartTimer(FRetryInterval);
    return;
  }
  // A copy, because entries are removed from the queue while the loop runs.
  const QHash<QString, QString> names = FPendingTables;
  // Set only after CanRefreshNow, which would refuse while the flag is up. The guard inside
  // RefreshTables puts it back to true, so it has to be cleared here by hand on both ways out.
  FOwner->FIsRefreshing = true;
  try {
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
      if (FOwner->RefreshTableNow(it.value())) FPendingTables.remove(it.key());
  } catch (...) {
    FOwner->FIsRefreshing = false;
    // The table stays queued and is tried again, not left waiting for the
    // next event.
    StartTimer(FRetryInterval);
    throw;
  }
  FOwner->FIsRefreshing = false;
  // What is left are tables that could not be re-read yet, for instance because they hold unsent
  // changes.
  if (!FPendingTables.isEmpty()) StartTimer(FRetryInterval);
}

QStringList TmodDataConnection::TDataUpdateInvalidationManager::PendingTables() const {
  QStringList l = FPendingTables.values();
  // Sorted because the order of a hash is not stable.
  l.sort(Qt::CaseInsensitive);
  return l;
}

bool TmodDataConnection::TDataUpdateInvalidationManager::TimerActive() const { return FTimer->isActive(); }
int TmodDataConnection::TDataUpdateInvalidationManager::TimerInterval() const { return FTimer->interval(); }
