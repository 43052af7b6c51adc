// Server mode of the data connection against a stand-in network server on
// loopback: connecting and losing the connection, socket errors by their
// code, logins the server asks for, the debounced re-reads of the keyword
// tables, the 10-second pass, lock events on the bus, and events that keep
// coming while the module calls the server, disconnects and is destroyed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include "Xqv.Cli.Data.Cache.h"
#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Remoting.EventReceiver.h"
#include "Xqv.Cli.Remoting.TcpChannel.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.Utils.h"
#include "XqvRecordedNotifications.h"
#include "XqvServerModeSupport.h"
#include "XqvStandInServer.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"

namespace {

// Only the start of the message: the text of the error itself follows it.
const QString kConnecting = QStringLiteral("An error occurred while connecting to the server: ");
const QString kLost = QStringLiteral(
    "The connection to the server was lost. This may have happened because the server was shut down, there was a "
    "network issue, or the connection was closed by the user.");
const QString kCancelled = QStringLiteral("Login has been cancelled. Please try again to access the server.");
const QString kBusy =
    QStringLiteral("The project is being saved by another session. Please try again when that save has ended.");

using xqvtest::Pump;
using xqvtest::WaitFor;
using TStubLogin = xqvtest::TStubServerLogin;
using TForm = xqvtest::TRecordingForm;

// Ids come from the position: Alpha and Beta become K0 and K1. A later list with "Beta 2" in
// second place therefore changes the row K1 instead of adding another.
TXqvDaDataStream Keywords(const QStringList& aCaptions) {
  TXqvDaDataStream s;
  s.TableName = QStringLiteral("keywords");
  s.Fields = {TXqvDaField{QStringLiteral("idkeywords")}, TXqvDaField{QStringLiteral("caption")}};
  for (int i = 0; i < aCaptions.size(); ++i) s.Rows << QVariantList{QStringLiteral("K%1").arg(i), aCaptions[i]};
  return s;
}

// Each test gets its own server, module and recorders, but the container, the rule hooks and the
// form source are global to the process. SetUp points them at this fixture, and TearDown takes the
// hooks and the form source back before the fixture is gone.
class ServerMode : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = xqv::di::GlobalContainer();
    // The container outlives the single test, so the events service is registered only by the
    // first one, and later tests share its bus. Handlers added to it must be removed by the test
    // that added them.
    if (!c.IsRegistered<IXqvCliServiceEvents>()) RegisterServiceEvents(c);
    bus = c.Resolve<IXqvCliServiceEvents>();
    notes = std::make_shared<xqvtest::TRecordedNotifications>();
    // This and the login dialog are registered before the module is built, so it finds this test's
    // instances whenever it resolves them.
    c.RegisterInstance<IXqvCliServiceUserNotification>(notes);
    dialog = std::make_shared<TStubLogin>();
    c.RegisterInstance<IXqvCliFormServerLogin>(dialog);
    server = std::make_unique<TXqvStandInTcpServer>();
    // No library has this path, so these tests can't fall back on a local server.
    m = std::make_unique<TmodDataConnection>(none.file(QStringLiteral("missing.so")));
    // Kept in the temporary folder, so the user's own list is left alone and each test starts
    // without a recorded certificate.
    m->ChannelTCP().KnownServersFile = none.file(QStringLiteral("ServerKnownHosts"));
    XqvClientRuleHooks().ProjectId = [] { return QStringLiteral("P"); };
    SetBroadcastFormSource([this] { return QList<IXqvBroadcastReceiver*>{&form}; });
  }
  void TearDown() override {
    // The module goes first, while its server, the form and the hooks it may call are still there.
    m.reset();
    server.reset();
    SetBroadcastFormSource(nullptr);
    XqvClientRuleHooks().ProjectId = nullptr;
  }
  // What the remote-server dialog's connect command does.
  bool Connect(const QString& aUser = QStringLiteral("ann"), const QString& aPassword = QStringLiteral("pw"),
               quint16 aPort = 0) {
    TXqvCliRemotingTcpChannel& tcp = m->ChannelTCP();
    // Makes the function usable for reconnecting as well: host and port are changed only while the
    // channel is inactive. A failed activation below throws, so the user name and password are
    // then not stored.
    tcp.SetActive(false);
    tcp.Host = QStringLiteral("127.0.0.1");
    tcp.Port = aPort ? aPort : server->Port();
    m->BindServices(tcp.shared_from_this());
    tcp.SetActive(true);
    m->UserName = aUser;
    m->UserPass = aPassword;
    // False means that the server refused the login. The channel stays open then and the
    // credentials stay stored, which the login dialog test relies on.
    return m->Login(aUser, aPassword);
  }
  // Collects over the whole test, in the order of the record, so last() is the newest message and
  // earlier ones still count.
  QStringList Notes(TMsgDlgType aType) const {
    QStringList l;
    for (const auto& n : notes->GetPastNotifications())
      if (n.DlgType == aType) l << n.Msg;
    return l;
  }
  // The table must be known to the module, as the pointer is dereferenced at once.
  TXqvMemDataTable& UI(const char* aName) { return *m->DoGetTable_UI(QString::fromLatin1(aName)); }

  // Declared first and so destroyed last: the folder is still there for everything that uses a
  // path in it.
  xqvtest::TempDir none;
  std::shared_ptr<IXqvCliServiceEvents> bus;
  std::shared_ptr<xqvtest::TRecordedNotifications> notes;
  std::shared_ptr<TStubLogin> dialog;
  std::unique_ptr<TXqvStandInTcpServer> server;
  std::unique_ptr<TmodDataConnection> m;
  TForm form;
};

}  // namespace

TEST_F(ServerMode, ConnectingSwitchesServerModeOnAndALostConnectionClosesTheProject) {
  int closed = 0;
  m->CloseOpenProject = [&] { ++closed; };
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(m->IsBoundToTCP());
  EXPECT_TRUE(m->IsConnected());
  EXPECT_TRUE(m->IsServerMode());
  EXPECT_TRUE(m->IsLoggedIn());
  EXPECT_TRUE(m->tmrRefresh().isActive());
  EXPECT_EQ(m->tmrRefresh().interval(), 10000);
  ASSERT_TRUE(m->EventReceiver());
  EXPECT_TRUE(m->EventReceiver()->Active());
  EXPECT_EQ(m->ChannelTCP().TargetUrl(), QStringLiteral("supertcp://127.0.0.1:%1/").arg(server->Port()));
  // The forms are told through the event loop, so this has to wait, unlike the state checked
  // above. The second number is 1 on connecting and 0 after the loss.
  ASSERT_TRUE(WaitFor([&] { return form.Messages.contains(std::pair<unsigned, quintptr>{0x8037, 1}); }));

  // The server goes away.
  server.reset();
  // The loss is noticed while the loop runs. Once server mode is off, the checks that follow don't
  // wait, so the timer, the receiver, the credentials and the project must have been dealt with by
  // then.
  ASSERT_TRUE(WaitFor([&] { return !m->IsServerMode(); }));
  EXPECT_FALSE(m->IsConnected());
  EXPECT_FALSE(m->ChannelTCP().Active());
  EXPECT_FALSE(m->tmrRefresh().isActive());
  EXPECT_EQ(m->EventReceiver(), nullptr);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(m->UserName.isEmpty());
  EXPECT_TRUE(m->UserPass.isEmpty());
  EXPECT_EQ(Notes(mtWarning), QStringList{kLost});
  ASSERT_TRUE(WaitFor([&] { return form.Messages.contains(std::pair<unsigned, quintptr>{0x8037, 0}); }));

  // A disconnection the user asked for tells nothing.
  server = std::make_unique<TXqvStandInTcpServer>();
  ASSERT_TRUE(Connect());
  // Has to be set before the channel closes, because closing it is what decides whether the
  // warning is shown.
  m->UserRequestedDisconnection = true;
  m->ChannelTCP().SetActive(false);
  EXPECT_FALSE(m->IsServerMode());
  // The project is closed for a requested disconnection too; only the warning is left out.
  EXPECT_EQ(closed, 2);
  // Gives a late warning the time to turn up; the one in the list is from the first loss.
  Pump(50);
  EXPECT_EQ(Notes(mtWarning), QStringList{kLost});
}

TEST_F(ServerMode, TheServersCertificateIsPinnedAndAChangedOneIsRefusedBeforeAnythingIsSent) {
  const QString known = none.file(QStringLiteral("ServerKnownHosts"));
  const QString server1 = QStringLiteral("127.0.0.1:%1").arg(server->Port());
  const QString fingerprint = server->Server->CertificateFingerprint();
  auto disconnect = [&] {
    m->UserRequestedDisconnection = true;
    m->ChannelTCP().SetActive(false);
  };
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(m->ChannelTCP().ServerFingerprintRecorded());
  // One line for each server: host and port, a space, the fingerprint and a line feed.
  const QByteArray pinned = (server1 + QLatin1Char(' ') + fingerprint + QLatin1Char('\n')).toUtf8();
  EXPECT_EQ(xqvtest::readFile(known), pinned);
  // The mask keeps the read bits of group and others, and none of them may be set.
  EXPECT_EQ(QFile::permissions(known) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
  disconnect();
  ASSERT_TRUE(Connect());
  // The second connection finds the line and compares against it, so nothing new is recorded.
  EXPECT_FALSE(m->ChannelTCP().ServerFingerprintRecorded());
  EXPECT_EQ(m->ChannelTCP().ServerFingerprint(), fingerprint);
  disconnect();

  const QByteArray other = (server1 + QStringLiteral(" SHA256:another\n")).toUtf8();
  // Changing the recorded line has the same effect as a changed certificate: the address matches
  // and the fingerprint doesn't.
  xqvtest::writeFile(known, other);
  std::atomic<int> served{0};
  // Counts the requests that get through to the server. The counter is atomic because the server
  // may call this from a thread of its own.
  server->Server->SetOnRequestServed([&](const TXqvRoMessage&, const TXqvRoMessage&) { ++served; });
  try {
    Connect();
    FAIL() << "connected to a server with another certificate";
  } catch (const EXqvRoTransportError& e) {
    EXPECT_EQ(e.ErrorCode(), 10053);
    // The user has to be able to act on the message, so it must name the server, both
    // fingerprints, the line to remove and the file that holds it.
    for (const QString& part : QStringList{server1 + QStringLiteral(" has changed"), fingerprint, QStringLiteral("SHA256:another"),
                                QStringLiteral("remove the line of ") + server1, known})
      EXPECT_TRUE(e.Message().contains(part)) << e.Message().toStdString();
  }
  // Not even the login was served, so the password was not sent to the server with the other
  // certificate.
  EXPECT_EQ(served, 0);
  EXPECT_FALSE(m->ChannelTCP().Active());
  EXPECT_FALSE(m->IsServerMode());
  ASSERT_FALSE(Notes(mtError).isEmpty());
  EXPECT_TRUE(Notes(mtError).last().startsWith(kConnecting + QStringLiteral("The certificate of the server ")))
      << Notes(mtError).last().toStdString();
  // A refusal must not replace the recorded fingerprint, or the next attempt would go through.
  EXPECT_EQ(xqvtest::readFile(known), other);
}

TEST_F(ServerMode, SocketErrorsAreToldByTheirCodeAndDeactivateTheChannel) {
  // Read while the server still exists; afterwards the number belongs to a port that was just
  // closed.
  const quint16 port = server->Port();
  server.reset();  // nothing listens there now
  try {
    Connect(QStringLiteral("ann"), QStringLiteral("pw"), port);
    FAIL() << "connected to a closed port";
  } catch (const EXqvRoTransportError& e) {
    EXPECT_EQ(e.ErrorCode(), 10061);
  }
  EXPECT_FALSE(m->ChannelTCP().Active());
  EXPECT_FALSE(m->IsServerMode());
  ASSERT_EQ(Notes(mtError).size(), 1);
  EXPECT_TRUE(Notes(mtError)[0].startsWith(kConnecting + QStringLiteral("Cannot connect to 127.0.0.1:")))
      << Notes(mtError)[0].toStdString();

  // The code chooses the opening and the error's own text follows: 10054 gives "The connection
  // with the server has been broken: it broke". The first two codes share the text for connecting.
  const struct {
    int Code;
    const char* Start;
  } table[] = {{10053, "An error occurred while connecting to the server: "},
               {10060, "An error occurred while connecting to the server: "},
               {10054, "The connection with the server has been broken: "},
               {10065, "An error occurred while communicating with the server: "}};
  for (const auto& row : table) {
    // The handler closes the channel, so each row needs a connection of its own.
    server = std::make_unique<TXqvStandInTcpServer>();
    ASSERT_TRUE(Connect());
    // Starts as true, so that false afterwards proves the handler set it.
    bool retry = true;
    m->ChannelTCPException(m->ChannelTCP(), EXqvRoTransportError(QStringLiteral("it broke"), row.Code), retry);
    EXPECT_FALSE(retry);
    EXPECT_FALSE(m->ChannelTCP().Active()) << row.Code;
    EXPECT_FALSE(m->tmrRefresh().isActive());
    EXPECT_EQ(Notes(mtError).last(), QString::fromLatin1(row.Start) + QStringLiteral("it broke"));
  }
  // Anything but a socket error is only logged.
  server = std::make_unique<TXqvStandInTcpServer>();
  ASSERT_TRUE(Connect());
  // Counts every type of notification, so a warning or a hint would be noticed too.
  const auto before = notes->GetPastNotifications().size();
  bool retry = true;
  m->ChannelTCPException(m->ChannelTCP(), Exception(QStringLiteral("odd")), retry);
  // A transport error built without a code is no socket error, so the channel stays open here,
  // unlike in the rows above.
  m->ChannelTCPException(m->ChannelTCP(), EXqvRoTransportError(QStringLiteral("unreadable answer")), retry);
  EXPECT_FALSE(retry);
  EXPECT_TRUE(m->ChannelTCP().Active());
  EXPECT_EQ(notes->GetPastNotifications().size(), before);
}

TEST_F(ServerMode, ARefusedSessionLogsInAgainOrAsksTheLoginDialog) {
  // A wrong password makes Connect return false without opening the dialog: the first dialog call
  // is counted only after the service call below.
  EXPECT_FALSE(Connect(QStringLiteral("ann"), QStringLiteral("wrong")));
  // Cancelled: the call fails with the server's refusal.
  try {
    // The stub has no answers yet, which counts as cancelling. The refusal then comes out of the
    // service call itself.
    m->ServiceXqv5().GetDbVersion();
    FAIL() << "a call without a session went through";
  } catch (const EXqvServerException& e) {
    EXPECT_TRUE(XqvIsLoginNeeded(e));
  }
  ASSERT_EQ(dialog->Calls.size(), 1);
  EXPECT_EQ(dialog->Calls[0].User, QStringLiteral("ann"));
  EXPECT_EQ(dialog->Calls[0].Password, QStringLiteral("wrong"));
  // The error line is shown because stored credentials had been tried and refused.
  EXPECT_TRUE(dialog->Calls[0].Error);
  EXPECT_EQ(Notes(mtError), QStringList{kCancelled});

  // A wrong answer brings the dialog again; the right one lets the call go.
  dialog->Answers = {std::pair{QStringLiteral("ann"), QStringLiteral("bad")},
                     std::pair{QStringLiteral("ann"), QStringLiteral("pw")}};
  EXPECT_EQ(m->ServiceXqv5().GetDbVersion(), QStringLiteral("9700"));
  // One call from the cancelled attempt and two from this one, the first of them answered with the
  // bad password.
  EXPECT_EQ(dialog->Calls.size(), 3);
  // The accepted pair is stored, and the silent login below depends on it.
  EXPECT_EQ(m->UserName, QStringLiteral("ann"));
  EXPECT_EQ(m->UserPass, QStringLiteral("pw"));
  EXPECT_TRUE(m->IsLoggedIn());

  // The server forgot the session: the stored credentials log in again
  // without asking anybody.
  server->Sessions.ClearSessions();
  // The call is repeated after the silent login, so the caller sees only its result.
  EXPECT_EQ(m->ServiceXqv5().GetDbVersion(), QStringLiteral("9700"));
  EXPECT_EQ(dialog->Calls.size(), 3);

  // Without stored credentials the dialog shows no error line.
  server->Sessions.ClearSessions();
  m->UserName.clear();
  m->UserPass.clear();
  // Both answers are used up, so this dialog is cancelled again and the refusal reaches the
  // caller.
  EXPECT_THROW(m->ServiceXqv5().GetDbVersion(), EXqvServerException);
  ASSERT_EQ(dialog->Calls.size(), 4);
  EXPECT_FALSE(dialog->Calls[3].Error);
}

TEST_F(ServerMode, KeywordEventsAreDebouncedAndWaitUntilTheTableCanBeReRead) {
  TXqvStandInXqv5& svc = *server->Service;
  // Set before the tables are activated, since activating them reads these rows.
  svc.Streams = {Keywords({QStringLiteral("Alpha"), QStringLiteral("Beta")})};
  ASSERT_TRUE(Connect());
  m->ActivateTables(true);
  // The ten-second pass re-reads tables as well and would spoil the fetch counts below. From here
  // on the test calls it by hand.
  m->tmrRefresh().stop();  // only the queue re-reads here
  TXqvMemDataTable& keywords = UI("keywords");
  ASSERT_EQ(keywords.RecordCount(), 2);

  // Three events within 250 ms: one re-read; a topics event: none.
  const int meta = svc.FetchCount(QStringLiteral("keywordsmeta")), topics = svc.FetchCount(QStringLiteral("topics"));
  for (int i = 0; i < 3; ++i) server->Push(TXqvStandInTcpServer::DataUpdate(QStringLiteral("keywordsmeta")));
  server->Push(TXqvStandInTcpServer::DataUpdate(QStringLiteral("topics")));
  // Waiting for the queue first shows that the event went through it and was not handled at once.
  ASSERT_TRUE(WaitFor([&] { return !m->DataUpdateInvalidations().PendingTables().isEmpty(); }));
  EXPECT_EQ(m->DataUpdateInvalidations().PendingTables(), QStringList{QStringLiteral("keywordsmeta")});
  ASSERT_TRUE(WaitFor([&] { return svc.FetchCount(QStringLiteral("keywordsmeta")) > meta; }));
  // Longer than the 250 ms delay, so a second re-read for the other two events would have happened
  // by now.
  Pump(400);
  EXPECT_EQ(svc.FetchCount(QStringLiteral("keywordsmeta")), meta + 1);
  EXPECT_EQ(svc.FetchCount(QStringLiteral("topics")), topics);
  EXPECT_TRUE(m->DataUpdateInvalidations().PendingTables().isEmpty());

  // The name in capitals is queued as given; the table is re-read and its
  // cursor stays on its row.
  keywords.SetRecNo(2);
  svc.Streams = {Keywords({QStringLiteral("Alpha"), QStringLiteral("Beta 2"), QStringLiteral("Gamma")})};
  server->Push(TXqvStandInTcpServer::DataUpdate(QStringLiteral("KEYWORDS")));
  ASSERT_TRUE(WaitFor([&] { return m->DataUpdateInvalidations().PendingTables() == QStringList{QStringLiteral("KEYWORDS")}; }));
  ASSERT_TRUE(WaitFor([&] { return keywords.RecordCount() == 3; }));
  EXPECT_EQ(keywords.AsString(QStringLiteral("caption")), QStringLiteral("Beta 2"));
  // The re-read must leave the controls enabled again, or the views on this table would stay
  // frozen.
  EXPECT_FALSE(keywords.ControlsDisabled());

  // Being edited: stays queued and is retried every second; the cancel
  // tries it again.
  const int before = svc.FetchCount(QStringLiteral("keywords"));
  // Re-reading now would throw away what is being typed, so the table has to wait.
  keywords.Edit();
  m->DataUpdateInvalidations().Queue(QStringLiteral("keywords"));
  // Skips the delay, so the result can be checked right away without running the event loop.
  m->DataUpdateInvalidations().TryProcessNow();
  EXPECT_EQ(m->DataUpdateInvalidations().PendingTables(), QStringList{QStringLiteral("keywords")});
  EXPECT_TRUE(m->DataUpdateInvalidations().TimerActive());
  EXPECT_EQ(m->DataUpdateInvalidations().TimerInterval(), 1000);
  keywords.Cancel();
  ASSERT_TRUE(WaitFor([&] { return m->DataUpdateInvalidations().PendingTables().isEmpty(); }));
  // The queued name leads to exactly one re-read, although both the cancel and the retry timer can
  // start it.
  EXPECT_EQ(svc.FetchCount(QStringLiteral("keywords")), before + 1);

  // Posted with a change: the table holds unsent changes and stays queued
  // until the refresh pass has sent them.
  keywords.Edit();
  keywords.SetValue(QStringLiteral("caption"), QStringLiteral("Alpha 1"));
  // Posting ends the edit but leaves the change unsent in the table, and a re-read would overwrite
  // it with the server's row.
  keywords.Post();
  m->DataUpdateInvalidations().Queue(QStringLiteral("keywords"));
  // Long enough for the first attempt after 250 ms, which must leave the table alone.
  Pump(300);
  EXPECT_EQ(m->DataUpdateInvalidations().PendingTables(), QStringList{QStringLiteral("keywords")});
  EXPECT_EQ(svc.FetchCount(QStringLiteral("keywords")), before + 1);
  svc.Calls.clear();
  m->tmrRefreshTimer();
  // The update is sent between BeginSave and CommitSave, in this order and once each.
  EXPECT_EQ(svc.Calls, (QStringList{QStringLiteral("BeginSave"), QStringLiteral("UpdateData"), QStringLiteral("CommitSave")}));
  EXPECT_FALSE(keywords.Store()->HasChanges());
  ASSERT_TRUE(WaitFor([&] { return m->DataUpdateInvalidations().PendingTables().isEmpty(); }));

  // Suspended controls hold the queue and the refresh pass.
  m->BeginUpdateDataControls(kXqvAllDataCtrlGroups);
  m->DataUpdateInvalidations().Queue(QStringLiteral("keywords"));
  const int suspended = svc.FetchCount(QStringLiteral("keywords"));
  m->DataUpdateInvalidations().TryProcessNow();
  svc.Calls.clear();
  keywords.Edit();
  keywords.SetValue(QStringLiteral("caption"), QStringLiteral("Alpha 2"));
  keywords.Post();
  m->tmrRefreshTimer();
  // Nothing was sent although a change is waiting, so the suspension holds the save as well as the
  // re-read.
  EXPECT_TRUE(svc.Calls.isEmpty());
  EXPECT_EQ(svc.FetchCount(QStringLiteral("keywords")), suspended);
  m->EndUpdateDataControls(kXqvAllDataCtrlGroups);
  // Sends the change made during the suspension; until then the table has unsent changes and can't
  // leave the queue.
  m->tmrRefreshTimer();
  ASSERT_TRUE(WaitFor([&] { return m->DataUpdateInvalidations().PendingTables().isEmpty(); }));

  // A failed re-read keeps its table queued and the retry running.
  svc.FailGetData = 1;
  m->DataUpdateInvalidations().Queue(QStringLiteral("keywordsmeta"));
  // A direct call passes the error on to its caller, but the queue and the timer must be in order
  // by then.
  EXPECT_ANY_THROW(m->DataUpdateInvalidations().TryProcessNow());
  // The flag has to be reset on the way out of the error as well, or later passes would take a
  // refresh to be running.
  EXPECT_FALSE(m->IsRefreshing());
  EXPECT_EQ(m->DataUpdateInvalidations().PendingTables(), QStringList{QStringLiteral("keywordsmeta")});
  EXPECT_TRUE(m->DataUpdateInvalidations().TimerActive());
  EXPECT_EQ(m->DataUpdateInvalidations().TimerInterval(), 1000);
  ASSERT_TRUE(WaitFor([&] { return m->DataUpdateInvalidations().PendingTables().isEmpty(); }));
}

TEST_F(ServerMode, TheRefreshPassSavesReReadsAndFlushesTheLibraryItemCache) {
  TXqvStandInXqv5& svc = *server->Service;
  ASSERT_TRUE(Connect());
  m->ActivateTables(true);
  TXqvCliDataCache cache(QStringLiteral("libraryitems"));
  QStringList flushed;
  cache.OnFlush = [&](const TXqvCliDataCacheFlushSnapshot& s) { flushed << s.InvalidatedItemIds; };
  // The module outlives this function's local cache, so the hook is cleared at the end, before
  // TearDown destroys the module.
  m->LibraryItemsDeferredCache = [&] { return &cache; };
  auto addTag = [&](const char* aName) {
    TXqvMemDataTable& tags = UI("tags");
    tags.Append();
    tags.SetValue(QStringLiteral("name"), QString::fromLatin1(aName));
    tags.Post();
  };

  // While a table is being edited the pass sends nothing.
  addTag("web");
  // An appended row that is not yet posted counts as editing. One such table holds back the whole
  // pass, including the finished change in tags.
  UI("keywords").Append();
  svc.Calls.clear();
  m->tmrRefreshTimer();
  EXPECT_TRUE(svc.Calls.isEmpty());
  EXPECT_TRUE(m->tmrRefresh().isActive());
  UI("keywords").Cancel();

  // The pass must hand this id to OnFlush.
  cache.MarkCacheItemInvalidated(QStringLiteral("L1"));
  // Leaves only the fetches of the next pass to be counted.
  svc.Fetched.clear();
  m->tmrRefreshTimer();
  EXPECT_EQ(svc.Calls, (QStringList{QStringLiteral("BeginSave"), QStringLiteral("UpdateData"), QStringLiteral("CommitSave")}));
  ASSERT_EQ(svc.Fetched.size(), 1);  // every table, in one call
  EXPECT_EQ(svc.Fetched[0].size(), m->Tables().LogicalNames().size());
  EXPECT_EQ(flushed, QStringList{QStringLiteral("L1")});
  EXPECT_FALSE(m->IsRefreshing());
  EXPECT_TRUE(m->tmrRefresh().isActive());

  // Another session's save: nothing is told, the change waits for the next pass.
  addTag("print");
  svc.RefuseBegin = kBusy;
  m->tmrRefreshTimer();
  EXPECT_TRUE(Notes(mtError).isEmpty());
  // The change must survive the refusal: with nothing left to send, later passes would have no
  // save that could fail.
  EXPECT_TRUE(UI("tags").Store()->HasChanges());
  // A failure is told once, not at every pass, and again after a pass that
  // went through.
  svc.RefuseBegin.clear();
  svc.RefuseCommit = true;
  m->tmrRefreshTimer();
  // The same failure again: the second pass tries to save once more but adds no message.
  m->tmrRefreshTimer();
  ASSERT_EQ(Notes(mtError).size(), 1);
  EXPECT_TRUE(Notes(mtError)[0].contains(QStringLiteral("disk I/O error"))) << Notes(mtError)[0].toStdString();
  // A refused commit keeps the change, so it can be sent again.
  EXPECT_TRUE(UI("tags").Store()->HasChanges());
  EXPECT_TRUE(m->tmrRefresh().isActive());
  svc.RefuseCommit = false;
  // A pass that goes through sends the change and also makes the next failure worth telling again.
  m->tmrRefreshTimer();
  EXPECT_FALSE(UI("tags").Store()->HasChanges());
  // Without a new change the next pass would have nothing to save, and the refused commit would
  // not be reached.
  addTag("mobile");
  svc.RefuseCommit = true;
  m->tmrRefreshTimer();
  EXPECT_EQ(Notes(mtError).size(), 2);
  m->LibraryItemsDeferredCache = nullptr;
}

TEST_F(ServerMode, LockEventsReachTheBusOnTheMainThread) {
  struct Seen {
    QString Id, User;
    bool Locked;
    bool MainThread;
  };
  QList<Seen> seen;
  // Added before connecting, so no early event is missed. The thread is noted inside the handler,
  // because only there is it the one that delivers.
  const int sub = bus->OnResourceLockedOrUnlocked().Add([&](QString id, QString user, bool locked) {
    seen << Seen{id, user, locked, QThread::currentThread() == QCoreApplication::instance()->thread()};
  });
  ASSERT_TRUE(Connect());
  server->Push(TXqvStandInTcpServer::Lock(QStringLiteral("T9"), QStringLiteral("bob"), true, "Topic"));
  server->Push(TXqvStandInTcpServer::Lock(QStringLiteral("L1"), QStringLiteral("carl"), false, "LibraryItem"));
  // Waiting runs the event loop, which the events need to reach the main thread.
  ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[0].Id, QStringLiteral("T9"));
  EXPECT_EQ(seen[0].User, QStringLiteral("bob"));
  EXPECT_TRUE(seen[0].Locked);
  EXPECT_EQ(seen[1].Id, QStringLiteral("L1"));
  EXPECT_FALSE(seen[1].Locked);
  EXPECT_TRUE(seen[0].MainThread && seen[1].MainThread);
  // The handler refers to local variables while the bus lives on, so it has to go before the test
  // ends.
  bus->OnResourceLockedOrUnlocked().Remove(sub);
}

TEST_F(ServerMode, EventsFloodingInEndWithoutADeadlockAndNoneAfterDestruction) {
  std::atomic<int> delivered{0};
  const int sub = bus->OnResourceLockedOrUnlocked().Add([&](QString, QString, bool) { ++delivered; });
  std::atomic<bool> stop{false};
  // Pushes from its own thread, so that events arrive at any point of the calls, the disconnection
  // and the destruction below.
  std::thread flood([&] {
    int i = 0;
    while (!stop) {
      server->Push(TXqvStandInTcpServer::Lock(QStringLiteral("T%1").arg(i++), QStringLiteral("bob"), true));
      server->Push(TXqvStandInTcpServer::DataUpdate(QStringLiteral("keywords")));
      // Each turn pushes two events, so there is a short pause of 200 microseconds after every
      // 128.
      if (i % 64 == 0) QThread::usleep(200);
    }
  });
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(Connect());
    // Calls on the main thread while events wait for it.
    for (int i = 0; i < 100; ++i) {
      // The main thread waits here for an answer while events wait for the main thread. If their
      // delivery blocked the receiving side, neither could go on and the test would hang.
      EXPECT_EQ(m->ServiceXqv5().GetDbVersion(), QStringLiteral("9700"));
      // Lets waiting events in at every tenth call, so delivery and calls alternate.
      if (i % 10 == 0) QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitFor([&] { return delivered > 0; }));
    // Round 0 ends with a disconnection under load. Round 1 stays connected, so Connect in round 2
    // has to close a busy channel first, and round 2 leaves the connection open for the
    // destruction.
    if (round == 0) {
      m->UserRequestedDisconnection = true;
      m->ChannelTCP().SetActive(false);  // the user disconnects
    }
  }
  // Destroyed while connected and flooded.
  m.reset();
  // Taken right after the destruction while the flood goes on, so an event still queued for the
  // module would raise the count during the Pump.
  const int after = delivered;
  Pump(200);
  EXPECT_EQ(delivered, after);
  stop = true;
  // The thread uses the server and local variables, so it must have ended before the function
  // returns and TearDown destroys the server.
  flood.join();
  bus->OnResourceLockedOrUnlocked().Remove(sub);
}
