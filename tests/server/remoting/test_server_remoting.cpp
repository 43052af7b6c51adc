// The server's services behind the in-process server: login, sessions, the
// projects service, error forms and the data module.
#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <QFileInfo>

#include <sqlite3.h>

#include "Xqv.Di.h"
#include "Xqv.Ro.Client.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Ro.Server.h"
#include "Xqv.Services.Database.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Init.h"
#include "Xqv.Ro.Tcp.h"
#include "Xqv.Svr.Remoting.Login.h"
#include "Xqv.Svr.Remoting.Projects.h"
#include "Xqv.Svr.Remoting.Tcp.h"
#include "Xqv.Svr.Remoting.Types.h"
#include "Xqv.Svr.Services.Events.h"
#include "Xqv.Svr.Remoting.UserStore.h"
#include "Xqv.Svr.Services.Connections.h"
#include "ServerRemotingSupport.h"
#include "XqvTestSupport.h"
#include "m_Svr_DataConnection.h"

using namespace xqvsvrtest;

namespace {
// Writes a small project file with SQLite alone, without the server. The child B is inserted
// before its parent A, and C has a lower order than A although it comes later, so a reader that
// trusts the row order gives a wrong tree. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void MakeProject(const QString& aPath) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(aPath.toUtf8().constData(), &db), SQLITE_OK);
  const char* sql =
      "CREATE TABLE topics (idtopics TEXT PRIMARY KEY, idparent TEXT, \"order\" INTEGER, kind INTEGER,"
      " caption TEXT, description TEXT, iconindex INTEGER);"
      "INSERT INTO topics VALUES ('923BBCA384CB4BD1B935C8C7AA8AB7CC', NULL, 0, 0, 'Project', NULL, -1);"
      "INSERT INTO topics VALUES ('B', 'A', 1, 1, 'Child of A', 'd', 3);"
      "INSERT INTO topics VALUES ('A', '923BBCA384CB4BD1B935C8C7AA8AB7CC', 2, 0, 'A', NULL, NULL);"
      "INSERT INTO topics VALUES ('C', '923BBCA384CB4BD1B935C8C7AA8AB7CC', 1, 0, 'C first', NULL, NULL);";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed here so that the server's reading meets no lock from this connection.
  sqlite3_close(db);
}
}  // namespace

TEST_F(ServerRemoting, InProcessLoginCreatesTheSessionTheOtherServicesNeed) {
  Client c;
  // Without a login both session services refuse.
  for (const char* svc : {"Xqv.RO.Service.Projects", "Xqv.RO.Service.Xqv5"})
    EXPECT_EQ(FaultOf([&] { c.Call(svc, "ListProjects"); }).ClassName, QString::fromLatin1(kXqvRoSessionNotFound));

  TXqvRoParams p;
  // Empty name and password are a valid login for an in-process client;
  // NetworkLoginsNeedTheUserStore shows the opposite for a network client.
  p.Add(QStringLiteral("aUserID"), TXqvRoValue::Text({}));
  p.Add(QStringLiteral("aPassword"), TXqvRoValue::Text({}));
  const TXqvRoParams r = c.Call("Xqv.RO.Service.Login", "Login", p);
  EXPECT_TRUE(r.GetBoolean(QStringLiteral("Result")));
  // The session has the client's own id, sent as upper-case text in braces. The same id therefore
  // finds the session in the session manager below.
  EXPECT_EQ(r.Get(QStringLiteral("aUserInfo")).Field(QStringLiteral("SessionID")).AsText(),
            c.msg->ClientId().toString(QUuid::WithBraces).toUpper());
  auto session = ServerDataModule()->SessionManager().FindSession(c.msg->ClientId());
  ASSERT_TRUE(session);
  EXPECT_EQ(session->ValueText(QStringLiteral("UserID")), QString());
  // Login creates the key with empty text, so "no project open" reads as an empty name and not as
  // a missing key. CloseProject returns to the same state.
  EXPECT_TRUE(session->Keys().contains(QStringLiteral("ProjectName")));
  EXPECT_EQ(session->ValueText(QStringLiteral("ProjectName")), QString());

  EXPECT_TRUE(c.Call("Xqv.RO.Service.Projects", "ListProjects").Get(QStringLiteral("Result")).Items.empty());
  // In spite of its name the call has to return normally here, since a fault at this point would
  // end the test.
  c.Call("Xqv.RO.Service.Xqv5", "_GenerateException");

  // Logout removes the session, and the next call gets the same fault as a client that never
  // logged in.
  c.Call("Xqv.RO.Service.Login", "Logout");
  EXPECT_EQ(FaultOf([&] { c.Call("Xqv.RO.Service.Projects", "ListProjects"); }).ClassName,
            QString::fromLatin1(kXqvRoSessionNotFound));
}

TEST_F(ServerRemoting, NetworkLoginsNeedTheUserStore) {
  // A client built with false counts as a network client although no socket is involved, so the
  // login rules for peers can be tested without a TCP server.
  Client net(false);
  EXPECT_FALSE(net.Login());  // empty credentials only count in-process
  // No user store is registered yet, so named credentials fail as well. The count below shows that
  // refused logins leave no session behind.
  EXPECT_FALSE(net.Login(QStringLiteral("ann"), QStringLiteral("secret")));
  EXPECT_EQ(ServerDataModule()->SessionManager().Count(), 0);

  auto store = std::make_shared<TXqvSvrUserStore>();
  // The user is stored as "Ann" and logs in as "ann": names match without regard to case, and the
  // session keeps the spelling given at login.
  store->SetUser(QStringLiteral("Ann"), QStringLiteral("secret"));
  // The saved form of the store must not contain the password as readable text.
  EXPECT_FALSE(store->SaveLines().join(QString()).contains(QStringLiteral("secret")));
  // The store is registered after the client was made and takes effect at its next login, because
  // the login service looks it up when it is needed.
  xqv::di::GlobalContainer().RegisterInstance<IXqvSvrUserStore>(store);
  EXPECT_FALSE(net.Login(QStringLiteral("ann"), QStringLiteral("wrong")));
  EXPECT_TRUE(net.Login(QStringLiteral("ann"), QStringLiteral("secret")));
  EXPECT_EQ(ServerDataModule()->SessionManager().FindSession(net.msg->ClientId())->ValueText(QStringLiteral("UserID")),
            QStringLiteral("ann"));

  TXqvSvrUserStore copy;
  // A line that cannot be read is skipped and does not cost the valid user beside it. The copy
  // also shows that the saved lines are enough to verify a password.
  copy.LoadLines(store->SaveLines() + QStringList{QStringLiteral("broken line")});
  EXPECT_TRUE(copy.Verify(QStringLiteral("ANN"), QStringLiteral("secret")));

  QString user, pw;
  // Within quotes a semicolon does not end the value, and a doubled quote stands for one: "a;b""c"
  // in quotes is read as a;b"c.
  XqvSvrParseLoginString(QStringLiteral("User=bob;Password=\"a;b\"\"c\""), user, pw);
  EXPECT_EQ(user, QStringLiteral("bob"));
  EXPECT_EQ(pw, QStringLiteral("a;b\"c"));
}

TEST_F(ServerRemoting, TableOfContentsOfAnotherFileNeverCreatesOrLocksIt) {
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("other.xqv"));
  MakeProject(path);
  Client c;
  ASSERT_TRUE(c.Login());
  const TXqvRoValue toc =
      c.Call("Xqv.RO.Service.Projects", "GetTableOfContents", Text("aProjectPath", path)).Get(QStringLiteral("Result"));
  // The four rows arrive as they were inserted, not in tree order, and the project row is
  // included. Index 1 is therefore B and index 2 is its parent A.
  ASSERT_EQ(toc.Items.size(), 4u);
  EXPECT_EQ(toc.Items[1].Field(QStringLiteral("Id")).AsText(), QStringLiteral("B"));
  EXPECT_EQ(toc.Items[1].Field(QStringLiteral("Description")).AsText(), QStringLiteral("d"));
  EXPECT_EQ(toc.Items[1].Field(QStringLiteral("IconIndex")).AsInt32(), 3);
  EXPECT_EQ(toc.Items[2].Field(QStringLiteral("IconIndex")).AsInt32(), 0);  // NULL reads as 0

  // The project row itself is left out. Its children follow by order, C with 1 before A with 2,
  // and B sits under A with one tab. Lines are joined with CR LF, with none after the last.
  EXPECT_EQ(c.Call("Xqv.RO.Service.Projects", "GetTableOfContentsAsIndentedString", Text("aProjectPath", path))
                .GetText(QStringLiteral("Result")),
            QStringLiteral("C first\r\nA\r\n\tChild of A"));

  // The file is free again: another connection can write it at once.
  sqlite3* db = nullptr;
  // No busy timeout is set on this connection, so a lock still held by the server would make the
  // insert below fail at once instead of waiting.
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; INSERT INTO topics (idtopics) VALUES ('Z');", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  // SQLite creates a missing file when it opens one with its default flags. Reading a table of
  // contents must report the missing file instead and leave the disk as it was.
  const QString missing = dir.file(QStringLiteral("missing.xqv"));
  const EXqvRoFault f = FaultOf([&] { c.Call("Xqv.RO.Service.Projects", "GetTableOfContents", Text("aProjectPath", missing)); });
  EXPECT_EQ(f.ClassName, QStringLiteral("EInOutError"));
  EXPECT_TRUE(f.Message.contains(missing));
  EXPECT_FALSE(QFileInfo::exists(missing));

  // SQLite opens such a file without complaint and notices only at the first read that it is no
  // database, so the error has to be caught beyond the open step as well.
  xqvtest::writeFile(dir.file(QStringLiteral("text.xqv")), "just text, no database");
  EXPECT_THROW(c.Call("Xqv.RO.Service.Projects", "GetTableOfContents", Text("aProjectPath", dir.file(QStringLiteral("text.xqv")))),
               EXqvRoFault);
}

TEST_F(ServerRemoting, ErrorFormsOfTheProjectDataService) {
  Client c;
  ASSERT_TRUE(c.Login());
  // The wrapped form: own text, then the caught message and class in quotes.
  xqvtest::TempDir dir;
  // NewProject fails because a file with this name already exists, which gives an inner error to
  // look for in the wrapped text.
  const QString taken = dir.file(QStringLiteral("taken.xqv"));
  xqvtest::writeFile(taken, "x");
  const EXqvRoFault created = FaultOf([&] { c.Call("Xqv.RO.Service.Xqv5", "NewProject", Text("aProjectName", taken)); });
  EXPECT_EQ(created.ClassName, QStringLiteral("Exception"));
  EXPECT_TRUE(created.Message.startsWith(QStringLiteral("An error occurred while trying to create a new project: \"")))
      << created.Message.toStdString();
  // The inner part of the message is the caught text, then " - " and the class name, then the
  // closing quote. The fault's own class is the plain Exception, so the original class can be read
  // only from the text.
  EXPECT_TRUE(created.Message.endsWith(QStringLiteral(" - Exception\""))) << created.Message.toStdString();
  // Server exceptions travel as themselves.
  TXqvRoParams open = Text("aProjectName", dir.file(QStringLiteral("missing.xqv")));
  open.Add(QStringLiteral("doApplyMigrations"), TXqvRoValue::Boolean(false));
  EXPECT_EQ(FaultOf([&] { c.Call("Xqv.RO.Service.Xqv5", "OpenProject", open); }).ClassName,
            QStringLiteral("EXqvProjectFileDoesntExistException"));
  // Content without an open project fails in its own mode.
  EXPECT_TRUE(FaultOf([&] { c.Call("Xqv.RO.Service.Xqv5", "GetTopicContent", Text("aTopicId", QStringLiteral("T"))); })
                  .Message.startsWith(QStringLiteral("An error occurred while trying to get the library item's content: \"")));

  // For a resource type the server does not know, the three operations answer differently: the
  // query faults, unlocking returns quietly, and locking gives false even when forced.
  TXqvRoParams lock;
  lock.Add(QStringLiteral("aResourceType"), TXqvRoValue::Enum(QStringLiteral("XqvResourceType"), QStringLiteral("Other")));
  lock.Add(QStringLiteral("aResourceId"), TXqvRoValue::Text(QStringLiteral("X")));
  EXPECT_EQ(FaultOf([&] { c.Call("Xqv.RO.Service.Xqv5", "IsResourceLocked", lock); }).Message,
            QStringLiteral("Internal Error: Unknown resource type"));
  c.Call("Xqv.RO.Service.Xqv5", "UnlockResource", lock);
  lock.Add(QStringLiteral("doForceLock"), TXqvRoValue::Boolean(true));
  EXPECT_FALSE(c.Call("Xqv.RO.Service.Xqv5", "LockResource", lock).GetBoolean(QStringLiteral("Result")));

  // SQL text from a peer is never run.
  EXPECT_EQ(FaultOf([&] { c.Call("Xqv.RO.Service.Xqv5", "SQLGetData", Text("aSQLText", QStringLiteral("DELETE FROM topics"))); })
                .ClassName,
            QStringLiteral("ENotSupportedException"));
  // A parameter of the wrong type is a message error, not a crash.
  TXqvRoParams wrong;
  // The project name is sent as a number where text is expected, so the call has to fail while its
  // parameters are read, before any file is touched.
  wrong.Add(QStringLiteral("aProjectName"), TXqvRoValue::Int32(1));
  wrong.Add(QStringLiteral("doApplyMigrations"), TXqvRoValue::Boolean(false));
  EXPECT_EQ(FaultOf([&] { c.Call("Xqv.RO.Service.Xqv5", "OpenProject", wrong); }).ClassName,
            QString::fromLatin1(kXqvRoMessageErrorClass));
  // Times travel as days, so 0.01 allows about 14 minutes. An answer that is one hour off, about
  // 0.042 days, would fail.
  EXPECT_LT(std::abs(c.Call("Xqv.RO.Service.Xqv5", "GetDateTime").GetDateTime(QStringLiteral("Result")) -
                     XqvRoDateTimeToDays(QDateTime::currentDateTime())),
            0.01);
}

TEST_F(ServerRemoting, PublishedPropertiesTravelWithTheException) {
  // Registers a service whose one operation throws, so the path from a server exception to the
  // client's fault can be tested without an old project file. The client below does not log in and
  // still reaches the operation, so this service needs no session.
  XqvRoClassFactories().Register({QStringLiteral("Thrower"), TXqvRoServiceLifetime::PerRequest, false, [] {
                                    struct T : TXqvRoServiceBase {
                                      T() {
                                        RegisterOperation(QStringLiteral("Old"), [](auto&, auto&, auto&) {
                                          throw EXqvProjectIsTooOldException(3);
                                        });
                                      }
                                    };
                                    return std::make_shared<T>();
                                  }});
  Client c;
  const EXqvRoFault f = FaultOf([&] { c.Call("Thrower", "Old"); });
  EXPECT_EQ(f.ClassName, QStringLiteral("EXqvProjectIsTooOldException"));
  // The 3 given to the exception's constructor comes back as a named property and also appears in
  // the message as version 3.9. A client can therefore act on the number without parsing text.
  EXPECT_EQ(f.Properties.GetInt32(QStringLiteral("VersionToUseToMigrate")), 3);
  EXPECT_TRUE(f.Message.contains(QStringLiteral("version 3.9 to convert")));
}

TEST_F(ServerRemoting, DataModuleConnectionDefinitions) {
  TServerDataModule* dm = ServerDataModule();
  ASSERT_TRUE(dm);
  EXPECT_TRUE(dm->ConnectionDefinitions().isEmpty());
  // The returned connection name is the project path itself. Asking again for the same path adds
  // nothing, while a path that differs only in case gets its own entry, which makes two.
  EXPECT_EQ(dm->ProvideValidConnectionForProject(QStringLiteral("/p/A.xqv")), QStringLiteral("/p/A.xqv"));
  dm->ProvideValidConnectionForProject(QStringLiteral("/p/A.xqv"));
  dm->ProvideValidConnectionForProject(QStringLiteral("/p/a.xqv"));
  EXPECT_EQ(dm->ConnectionDefinitions().size(), 2);
  // The answer is an index into the definitions, with -1 for an unknown name. An index of 0 means
  // found, so the result must not be used as a yes or no.
  EXPECT_EQ(dm->IsConnectionWithNameAvailable(QStringLiteral("/p/a.xqv")), 1);
  EXPECT_EQ(dm->IsConnectionWithNameAvailable(QStringLiteral("/p/B.xqv")), -1);
}

TEST(ServerConnections, LoginsOnlyCountForConnectedClients) {
  TXqvSvrServiceConnections c;
  const QUuid id = QUuid::createUuid();
  // The client is not connected yet, so this login is ignored and does not count later either: the
  // name appears only after the second ClientLoggedIn.
  c.ClientLoggedIn(id, QStringLiteral("ann"));
  EXPECT_FALSE(c.IsUserNameLoggedIn(QStringLiteral("ann")));
  c.ClientConnected(id);
  // The id is given once as a QUuid and once as lower-case text. Both have to lead to one entry,
  // so that the single disconnect below removes the client completely.
  c.ClientConnected(XqvSvrClientIdText(id).toLower());  // the same client
  c.ClientLoggedIn(id, QStringLiteral("ann"));
  EXPECT_TRUE(c.IsUserNameLoggedIn(QStringLiteral("ANN")));
  // An empty user name never counts as logged in, so in-process sessions without a name do not
  // block one another.
  EXPECT_FALSE(c.IsUserNameLoggedIn(QString()));
  c.ClientDisconnected(id);
  EXPECT_FALSE(c.IsUserNameLoggedIn(QStringLiteral("ann")));
}

TEST(ServerDatabase, TreeTextOfParentChildRows) {
  TXqvServiceDatabase db;
  TXqvDaDataStream s;
  for (const char* f : {"id", "parent", "order", "caption"}) s.Fields.append(TXqvDaField{QString::fromLatin1(f)});
  // Puts the given rows into the shared stream and renders them. The fields stay the same between
  // cases, so the values of a row have to follow the order id, parent, order, caption.
  auto rows = [&](QList<QVariantList> r) {
    s.Rows = r;
    return db.DataSetToTreeStringIndented(s, QStringLiteral("id"), QStringLiteral("parent"), QStringLiteral("order"),
                                          QStringLiteral("caption"), QStringLiteral("root"));
  };
  // In the first case A (1), B (2) and the orphan O (9) end up under the root, and C is indented
  // below B although its row came first. The parent "ROOT" matches "root", so ids are compared
  // without regard to case. Without a root row the text is empty, and the root's own caption is
  // not printed.
  struct Case {
    QList<QVariantList> rows;
    const char* text;
  } cases[] = {
      // Children before their parent, siblings by order, an orphan under the root.
      {{{"c", "b", 1, "C"}, {"b", "ROOT", 2, "B"}, {"a", "root", 1, "A"}, {"o", "nowhere", 9, "O"}, {"root", QVariant(), 0, "R"}},
       "A\r\nB\r\n\tC\r\nO"},
      {{{"a", "root", 1, "A"}}, ""},  // no root row
      {{{"root", QVariant(), 0, "R"}}, ""},
      {{{"root", QVariant(), 0, "R"}, {"x", "x", 0, "Self"}}, "Self"},  // a cycle stays under the root
  };
  for (const auto& c : cases) EXPECT_EQ(rows(c.rows), QString::fromLatin1(c.text));
  // A missing field is logged and gives empty text, never a failure.
  EXPECT_EQ(db.DataSetToTreeStringIndented(s, QStringLiteral("nope"), {}, {}, {}, QStringLiteral("root")), QString());
}

TEST_F(ServerRemoting, ExceptionsReachTheServerLog) {
  auto events = xqv::di::GlobalContainer().Resolve<IXqvSvrServiceEvents>();
  QStringList lines;
  // Declared after lines, so it is destroyed first and its handler cannot write into a list that
  // is already gone.
  TXqvEventSubscription<TXqvEvent<TXqvSvrLogLevel, QString>> sub(
      events->OnLog(), [&](TXqvSvrLogLevel l, const QString& t) {
        // Messages of other levels are ignored, so the check below for exactly one line does not
        // depend on what else the server logs.
        if (l == slvError) lines << t;
      });
  Client c;
  // There was no login, so the missing session is the error. It has to reach the client as a fault
  // and the log as a line.
  EXPECT_THROW(c.Call("Xqv.RO.Service.Projects", "ListProjects"), EXqvRoFault);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("An error occurred: \"Session ")));
}

TEST_F(ServerRemoting, TcpClientsAreReportedAndServedOnLoopback) {
  auto events = xqv::di::GlobalContainer().Resolve<IXqvSvrServiceEvents>();
  QStringList seen;
  // The handlers can run on the server's threads while this test reads the list, so each access to
  // seen takes this lock.
  std::mutex m;
  TXqvEventSubscription<TXqvEvent<QString>> onConnect(events->OnClientConnected(), [&](const QString& id) {
    std::lock_guard<std::mutex> g(m);
    seen << QStringLiteral("+") + id;
  });
  TXqvEventSubscription<TXqvEvent<QString>> onDisconnect(events->OnClientDisconnected(), [&](const QString& id) {
    std::lock_guard<std::mutex> g(m);
    seen << QStringLiteral("-") + id;
  });
  // Started with no user file and no project folder: the server still accepts connections, but the
  // login below is refused.
  auto server = XqvSvrStartTcpServer(*ServerDataModule(), 0, QStringLiteral("127.0.0.1"), QString(), QString());
  auto channel = std::make_shared<TXqvRoTcpChannel>();
  // The fingerprint is set before Connect so that the check already applies to this connection's
  // handshake.
  channel->PinCertificate(server->CertificateFingerprint());
  channel->Connect(QStringLiteral("127.0.0.1"), server->Port());
  auto msg = std::make_shared<TXqvRoClientMessage>();
  TXqvRoRemoteService login(QStringLiteral("Xqv.RO.Service.Login"), channel, msg);
  TXqvRoParams p;
  p.Add(QStringLiteral("aUserID"), TXqvRoValue::Text({}));
  p.Add(QStringLiteral("aPassword"), TXqvRoValue::Text({}));
  // Over the network empty credentials are no login.
  EXPECT_FALSE(login.Call(QStringLiteral("Login"), p).GetBoolean(QStringLiteral("Result")));
  channel->Disconnect();
  // The server notices the closed connection some time after Disconnect returns, so this waits up
  // to 200 times 10 ms, about two seconds. The inner block releases the lock before the sleep;
  // holding it would keep the disconnect handler from adding its entry.
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard<std::mutex> g(m);
      if (seen.size() == 2) break;
    }
    QThread::msleep(10);
  }
  const QString id = XqvSvrClientIdText(msg->ClientId());
  std::lock_guard<std::mutex> g(m);
  // Exactly one connect and one disconnect are expected, in this order and with the id the client
  // gave itself, even though its login was refused.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("+") + id, QStringLiteral("-") + id}));
}

TEST_F(ServerRemoting, TheServedSchema) {
  Client c;
  ASSERT_TRUE(c.Login());
  // An empty filter means the whole schema. A new or removed table changes the count below, so
  // this test has to follow changes to the schema.
  const TXqvDaSchema all =
      XqvDaDecodeSchema(c.Call("Xqv.RO.Service.Xqv5", "GetSchema", Text("aFilter", QString())).GetBinary(QStringLiteral("Result")));
  ASSERT_EQ(all.Tables.size(), 30);
  EXPECT_EQ(all.Tables.first().Name, QStringLiteral("xqvmeta"));
  const TXqvDaTableSchema* styles = all.Find(QStringLiteral("builds_styles"));
  ASSERT_TRUE(styles);
  // This table's key has two fields, and their order is part of what is checked.
  EXPECT_EQ(styles->KeyFields(), (QStringList{QStringLiteral("idbuild"), QStringLiteral("name")}));
  const TXqvDaTableSchema* topics = all.Find(QStringLiteral("topics"));
  ASSERT_TRUE(topics);
  const TXqvDaField& icon = topics->Fields[topics->IndexOf(QStringLiteral("iconindex"))];
  EXPECT_EQ(icon.Type, TXqvDaFieldType::Int32);
  // The default for an icon is -1 and not 0, so a reader that drops defaults would give new topics
  // a different icon index.
  EXPECT_EQ(icon.Default.toInt(), -1);
  EXPECT_EQ(topics->Fields[topics->IndexOf(QStringLiteral("kind"))].Type, TXqvDaFieldType::Int8);

  TXqvRoParams some;
  // "TOPICS" finds the topics table without regard to case, and the unknown name is left out
  // without a fault. Two names go in and one table comes back, so a caller cannot match the answer
  // to its request by position.
  some.Add(QStringLiteral("aTableNameArray"), TXqvRoValue::StringArray({QStringLiteral("TOPICS"), QStringLiteral("nope")}));
  EXPECT_EQ(XqvDaDecodeSchema(c.Call("Xqv.RO.Service.Xqv5", "GetTableSchema", some).GetBinary(QStringLiteral("Result"))).Tables.size(), 1);
}

TEST_F(ServerRemoting, AProjectThroughTheProjectDataService) {
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("book.xqv"));
  Client c;
  ASSERT_TRUE(c.Login());
  const QString id = c.Call("Xqv.RO.Service.Xqv5", "NewProject", Text("aProjectName", path)).GetText(QStringLiteral("Result"));
  ASSERT_EQ(id.size(), 32);
  // The session object is kept so that the same one can be read again after CloseProject, to see
  // that its project name was cleared.
  auto session = ServerDataModule()->SessionManager().FindSession(c.msg->ClientId());
  EXPECT_EQ(session->ValueText(QStringLiteral("ProjectName")), path);
  EXPECT_EQ(session->ValueText(QStringLiteral("ProjectID")), id);
  // Index 0, not a flag: making the project registered its path as the first connection
  // definition.
  EXPECT_EQ(ServerDataModule()->IsConnectionWithNameAvailable(path), 0);

  // Rows of the session's project, with a structured condition.
  TXqvDaTableRequest q;
  q.TableName = QStringLiteral("topics");
  q.FieldNames = {QStringLiteral("idtopics"), QStringLiteral("caption"), QStringLiteral("idproject")};
  q.Where = TXqvDaCondition::Equal(QStringLiteral("idtopics"), QString::fromLatin1(kXqvProjectTopicId));
  TXqvRoParams get;
  // The table names and the request details travel in two separate parameters, here with one entry
  // each for the same table.
  get.Add(QStringLiteral("aTableNameArray"), TXqvRoValue::StringArray({QStringLiteral("topics")}));
  get.Add(QStringLiteral("aTableRequestInfoArray"), TXqvRoValue::Binary(XqvDaEncodeRequests({q})));
  auto streams = XqvDaDecodeDataStreams(c.Call("Xqv.RO.Service.Xqv5", "GetData", get).GetBinary(QStringLiteral("Result")));
  ASSERT_EQ(streams.size(), 1);
  ASSERT_EQ(streams[0].Rows.size(), 1);
  // Values follow the order of FieldNames, so index 2 is idproject. It holds the id that
  // NewProject returned.
  EXPECT_EQ(streams[0].Rows[0][2].toString(), id);

  // A change goes through the rules and comes back refreshed.
  TXqvDaDelta d;
  d.TableName = QStringLiteral("tags");
  d.FieldNames = {QStringLiteral("name"), QStringLiteral("idproject"), QStringLiteral("lockedby")};
  d.KeyFields = {QStringLiteral("name")};
  // An insert has no old values, so that list is empty, and the new values follow the order of
  // FieldNames. The number 41 is chosen by the client and comes back unchanged, which lets it
  // match the answer to its own row. The project id is sent as null for the server to fill in.
  d.Changes = {{41, TXqvDaChangeKind::Insert, {}, {QStringLiteral("draft"), QVariant(), QVariant()}}};
  TXqvRoParams upd;
  upd.Add(QStringLiteral("aDelta"), TXqvRoValue::Binary(XqvDaEncodeDeltas({d})));
  const auto answer = XqvDaDecodeDeltas(c.Call("Xqv.RO.Service.Xqv5", "UpdateData", upd).GetBinary(QStringLiteral("Result")));
  ASSERT_EQ(answer.size(), 1);
  EXPECT_EQ(answer[0].Changes[0].RecId, 41);
  EXPECT_EQ(answer[0].Changes[0].Status, TXqvDaChangeStatus::Resolved) << answer[0].Changes[0].Message.toStdString();
  EXPECT_EQ(answer[0].Changes[0].NewValues[1].toString(), id);  // stamped with the project

  // Content and its checksum.
  TXqvRoParams set = Text("aTopicId", QString::fromLatin1(kXqvProjectTopicId));
  set.Add(QStringLiteral("aTopicContent"), TXqvRoValue::Binary(QByteArray("hello")));
  EXPECT_TRUE(c.Call("Xqv.RO.Service.Xqv5", "SetTopicContent", set).GetBoolean(QStringLiteral("Result")));
  // Only the topic id is sent, so the checksum comes from the content that SetTopicContent stored.
  EXPECT_EQ(c.Call("Xqv.RO.Service.Xqv5", "GetTopicContentChecksum", Text("aTopicId", QString::fromLatin1(kXqvProjectTopicId)))
                .GetText(QStringLiteral("Result")),
            QStringLiteral("5d41402abc4b2a76b9719d911017c592"));

  // Edit locks belong to the session's user.
  TXqvRoParams lock;
  lock.Add(QStringLiteral("aResourceType"), TXqvRoValue::Enum(QStringLiteral("XqvResourceType"), QStringLiteral("Topic")));
  // No topic T1 was created in this project, so taking a lock does not depend on the resource
  // existing.
  lock.Add(QStringLiteral("aResourceId"), TXqvRoValue::Text(QStringLiteral("T1")));
  lock.Add(QStringLiteral("doForceLock"), TXqvRoValue::Boolean(false));
  EXPECT_TRUE(c.Call("Xqv.RO.Service.Xqv5", "LockResource", lock).GetBoolean(QStringLiteral("Result")));
  // The lock parameters are reused here, and the extra doForceLock does not disturb the query. The
  // time of the lock comes back as a second output beside the result.
  const TXqvRoParams locked = c.Call("Xqv.RO.Service.Xqv5", "IsResourceLocked", lock);
  EXPECT_TRUE(locked.GetBoolean(QStringLiteral("Result")));
  EXPECT_GT(locked.GetDateTime(QStringLiteral("aLockedDateTime")), 0);

  EXPECT_TRUE(c.Call("Xqv.RO.Service.Xqv5", "CloseProject").GetBoolean(QStringLiteral("Result")));
  EXPECT_EQ(session->ValueText(QStringLiteral("ProjectName")), QString());
  // The file is released: another connection can write it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  // This write needs the file for itself and fails if the server still holds a lock after
  // CloseProject.
  EXPECT_EQ(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; DELETE FROM tags;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}


TEST_F(ServerRemoting, OneSaveIsOneTransactionAcrossItsCalls) {
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("save.xqv"));
  // Two clients in one process have separate sessions, so they behave like two users who have the
  // same project open.
  Client a, b;
  ASSERT_TRUE(a.Login());
  ASSERT_TRUE(b.Login());
  ASSERT_FALSE(a.Call("Xqv.RO.Service.Xqv5", "NewProject", Text("aProjectName", path)).GetText(QStringLiteral("Result")).isEmpty());
  ASSERT_FALSE(b.Call("Xqv.RO.Service.Xqv5", "OpenProject", OpenParams(path)).GetText(QStringLiteral("Result")).isEmpty());
  // InsertTag takes a callable, so these wrappers decide in whose session a tag is written.
  auto callA = [&](const char* op, TXqvRoParams p) { return a.Call("Xqv.RO.Service.Xqv5", op, std::move(p)); };
  auto callB = [&](const char* op, TXqvRoParams p) { return b.Call("Xqv.RO.Service.Xqv5", op, std::move(p)); };
  const QString topic = QString::fromLatin1(kXqvProjectTopicId);
  auto setContent = [&](const QByteArray& aContent) {
    TXqvRoParams set = Text("aTopicId", topic);
    set.Add(QStringLiteral("aTopicContent"), TXqvRoValue::Binary(aContent));
    callA("SetTopicContent", set);
  };
  // Reads through b and not through the saving session, so it shows what another user gets to see.
  auto content = [&] { return callB("GetTopicContent", Text("aTopicId", topic)).GetBinary(QStringLiteral("Result")); };

  // Rolled back: neither the row nor the content stays.
  callA("BeginSave", {});
  InsertTag(callA, QStringLiteral("dropped"));
  setContent("dropped");
  callA("RollbackSave", {});
  EXPECT_EQ(TagNames(b), QStringList());
  EXPECT_EQ(content(), QByteArray());

  // While a's save is open nobody else writes into it; committed, both stay.
  callA("BeginSave", {});
  InsertTag(callA, QStringLiteral("kept"));
  setContent("kept");
  // The write by b is refused with a message and does not wait for a's save to end. A second
  // BeginSave is refused in the same way, so a project has at most one open save.
  const EXqvRoFault busy = FaultOf([&] { InsertTag(callB, QStringLiteral("other")); });
  EXPECT_TRUE(busy.Message.contains(QStringLiteral("being saved by another session"))) << busy.Message.toStdString();
  EXPECT_TRUE(FaultOf([&] { callB("BeginSave", {}); }).Message.contains(QStringLiteral("another session")));
  callA("CommitSave", {});
  EXPECT_EQ(TagNames(b), QStringList{QStringLiteral("kept")});
  EXPECT_EQ(content(), QByteArray("kept"));
  // The commit above ended the save, so a second one has nothing to work on and says so instead of
  // passing silently.
  EXPECT_EQ(FaultOf([&] { callA("CommitSave", {}); }).Message, QStringLiteral("There is no save to end."));

  // A session that ends in the middle of a save leaves nothing of it.
  callA("BeginSave", {});
  InsertTag(callA, QStringLiteral("cut"));
  setContent("cut");
  // Logging out takes the place of commit or rollback here. It has to undo the open save and also
  // free the project, or b's insert on the next line would be refused as busy.
  a.Call("Xqv.RO.Service.Login", "Logout");
  InsertTag(callB, QStringLiteral("after"));
  // The names come back sorted, since "after" was inserted later than "kept". The tag "cut" is
  // missing because its save was never committed.
  EXPECT_EQ(TagNames(b), (QStringList{QStringLiteral("after"), QStringLiteral("kept")}));
  EXPECT_EQ(content(), QByteArray("kept"));
}

TEST_F(ServerRemoting, ASaveOverTcpIsRolledBackWhenItsClientIsGone) {
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("tcp.xqv"));
  const QString users = WriteUserFile(dir, QStringLiteral("ann"), QStringLiteral("secret"));
  Client local;
  ASSERT_TRUE(local.Login());
  ASSERT_FALSE(local.Call("Xqv.RO.Service.Xqv5", "NewProject", Text("aProjectName", path)).GetText(QStringLiteral("Result")).isEmpty());

  // The served folder is the temp folder itself, so the peer may open the project by its absolute
  // path.
  auto server = XqvSvrStartTcpServer(*ServerDataModule(), 0, QStringLiteral("127.0.0.1"), users, dir.path());
  Client net = TcpClient(*server);
  ASSERT_TRUE(net.Login(QStringLiteral("ann"), QStringLiteral("secret")));
  ASSERT_FALSE(net.Xqv5("OpenProject", OpenParams(path)).GetText(QStringLiteral("Result")).isEmpty());
  // From here the peer's save holds the project, and the local session cannot write until the
  // server has ended it.
  net.Xqv5("BeginSave");
  InsertTag(net, QStringLiteral("half"));
  Disconnect(net);  // the client dies before its commit

  auto callLocal = [&](const char* op, TXqvRoParams params) { return local.Call("Xqv.RO.Service.Xqv5", op, std::move(params)); };
  bool written = false;
  // Tries for at least three seconds, 300 times with a pause of 10 ms. A fault means that the lost
  // client's save still holds the project, and the loop ends at the first success, so "mine" is
  // written once.
  for (int i = 0; i < 300 && !written; ++i) {
    try {
      InsertTag(callLocal, QStringLiteral("mine"));
      written = true;
    } catch (const EXqvRoFault&) {
      QThread::msleep(10);  // until the server has seen the connection close
    }
  }
  EXPECT_TRUE(written);
  // The tag "half" was written within the save that never got its commit, so it must not appear
  // next to "mine".
  EXPECT_EQ(TagNames(local), QStringList{QStringLiteral("mine")});
  server->Stop();
}

TEST_F(ServerRemoting, ManyTopicsContentsInOneCallInProcessAndOverTcp) {
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("many.xqv"));
  const QString users = WriteUserFile(dir, QStringLiteral("ann"), QStringLiteral("secret"));
  Client local;
  ASSERT_TRUE(local.Login());
  // Builds the parameters for the batched read, both for valid requests and for the one with too
  // many ids.
  auto ids = [](const QStringList& aIds) {
    TXqvRoParams p;
    p.Add(QStringLiteral("aTopicIds"), TXqvRoValue::StringArray(aIds));
    return p;
  };
  // Without a project the batched read fails in the single read's own form.
  EXPECT_TRUE(FaultOf([&] { local.Xqv5("GetTopicsContent", ids({QStringLiteral("T")})); })
                  .Message.startsWith(QStringLiteral("An error occurred while trying to get the library item's content: \"")));
  ASSERT_FALSE(local.Xqv5("NewProject", Text("aProjectName", path)).GetText(QStringLiteral("Result")).isEmpty());
  const QString project = QString::fromLatin1(kXqvProjectTopicId);
  const std::vector<std::pair<QString, QByteArray>> contents{{project, QByteArray("project")},
                                                              {QStringLiteral("T2"), QByteArray(300, 'x')}};
  for (const auto& [id, content] : contents) {
    TXqvRoParams set = Text("aTopicId", id);
    set.Add(QStringLiteral("aTopicContent"), TXqvRoValue::Binary(content));
    local.Xqv5("SetTopicContent", set);
  }
  auto server = XqvSvrStartTcpServer(*ServerDataModule(), 0, QStringLiteral("127.0.0.1"), users, dir.path());
  Client net = TcpClient(*server);
  ASSERT_TRUE(net.Login(QStringLiteral("ann"), QStringLiteral("secret")));
  ASSERT_FALSE(net.Xqv5("OpenProject", OpenParams(path)).GetText(QStringLiteral("Result")).isEmpty());

  // Mixes stored, unknown and empty ids in an order unlike that of storing. The answer needs one
  // item per id at the same position, so an id without content may not be dropped, or the later
  // items would shift.
  const QStringList asked{QStringLiteral("T2"), QStringLiteral("missing"), project, QString()};
  // Both channels get the same request, and each item has to equal what the single read gives on
  // that channel. This holds the batched read to the single read's behavior for unknown and empty
  // ids too.
  for (Client* c : {&local, &net}) {
    const TXqvRoValue answer = c->Xqv5("GetTopicsContent", ids(asked)).Get(QStringLiteral("Result"));
    // The type and the size are asserted first because the loop below indexes the items directly.
    ASSERT_EQ(answer.Type, TXqvRoType::Array);
    ASSERT_EQ(answer.Items.size(), size_t(asked.size()));
    for (int i = 0; i < asked.size(); ++i)
      EXPECT_EQ(answer.Items[size_t(i)].AsBinary(),
                c->Xqv5("GetTopicContent", Text("aTopicId", asked[i])).GetBinary(QStringLiteral("Result")))
          << asked[i].toStdString();
  }

  // Bad input from a peer: a clear fault, and the connection goes on.
  TXqvRoParams wrongType = Text("aTopicIds", project);
  const struct {
    TXqvRoParams Params;
    const char* Says;
  } bad[] = {{ids(QStringList(kXqvMaxTopicsPerContentRead + 1, project)), "At most 256 topics can be read at once, not 257"},
             {wrongType, "aTopicIds"},
             {TXqvRoParams(), "aTopicIds"}};
  for (const auto& b : bad) {
    const EXqvRoFault f = FaultOf([&] { net.Xqv5("GetTopicsContent", b.Params); });
    EXPECT_TRUE(f.Message.contains(QLatin1String(b.Says))) << f.Message.toStdString();
  }
  // The same connection answers a normal request after the three faults, so bad input does not
  // cost the peer its session.
  EXPECT_EQ(net.Xqv5("GetTopicsContent", ids({project})).Get(QStringLiteral("Result")).Items.at(0).AsBinary(),
            QByteArray("project"));

  // Large documents: over the network an answer ends after the one that
  // crosses 64 KB (the client asks again for the rest), while in this
  // process a batch of them comes in one answer.
  QStringList large;
  // Each document is 40 KB of its own letter, from a to f, so an item at the wrong position would
  // be noticed.
  for (int i = 0; i < 6; ++i) {
    large << QStringLiteral("L%1").arg(i);
    TXqvRoParams set = Text("aTopicId", large.last());
    set.Add(QStringLiteral("aTopicContent"), TXqvRoValue::Binary(QByteArray(40 * 1024, char('a' + i))));
    local.Xqv5("SetTopicContent", set);
  }
  const struct {
    Client* By;
    int Answered;
  } answers[] = {{&local, 6}, {&net, 2}};
  // One document is 40960 bytes, below the limit of 65536; the second brings the sum to 81920 and
  // crosses it, so the peer gets two. A network caller therefore has to compare the number of
  // items with the number of ids it sent and ask again for the rest.
  for (const auto& a : answers) {
    const TXqvRoValue answer = a.By->Xqv5("GetTopicsContent", ids(large)).Get(QStringLiteral("Result"));
    ASSERT_EQ(answer.Items.size(), size_t(a.Answered)) << (a.By == &local ? "in process" : "over TCP");
    for (int i = 0; i < a.Answered; ++i)
      EXPECT_EQ(answer.Items[size_t(i)].AsBinary(), QByteArray(40 * 1024, char('a' + i)));
  }
}
