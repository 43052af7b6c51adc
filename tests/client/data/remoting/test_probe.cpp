// The program's side against the real server library, loaded by full path
// through its exports: login, sessions, the projects service and the error
// forms the program has to tell apart.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include "Xqv.Cli.Remoting.DllChannel.h"
#include "Xqv.Ro.Server.h"
#include "XqvServer_Intf.h"
#include "XqvTestSupport.h"

namespace {
// The tests drive the server library through a channel that loads it from the test binaries'
// directory, with typed proxies on top. Each Probe pairs a channel with a client message whose id
// identifies the session, so a login through one proxy holds for the others. Later tests cover
// which libraries the channel accepts, what unloading does to sessions and open projects, and
// which symbols the library exports.
QString LibraryPath() { return QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")); }

// The proxies are made anew on each call but share this channel and message, which keeps them in
// the same session.
struct Probe {
  std::shared_ptr<TXqvCliRemotingDllChannel> channel = std::make_shared<TXqvCliRemotingDllChannel>(LibraryPath());
  std::shared_ptr<TXqvRoClientMessage> message = std::make_shared<TXqvRoClientMessage>();
  TXqvRoRemoteService Service(const char* aName) {
    return TXqvRoRemoteService(QString::fromLatin1(aName), channel, message);
  }
  TXqv_RO_Service_Login_Proxy Login() { return TXqv_RO_Service_Login_Proxy(Service("Xqv.RO.Service.Login")); }
  TXqv_RO_Service_Projects_Proxy Projects() { return TXqv_RO_Service_Projects_Proxy(Service("Xqv.RO.Service.Projects")); }
  TXqv_RO_Service_Xqv5_Proxy Xqv5() { return TXqv_RO_Service_Xqv5_Proxy(Service("Xqv.RO.Service.Xqv5")); }
};

// Runs the call and returns a copy of the expected exception for closer checks. Any other
// std::exception is reported and passed on. If nothing is thrown there is no E to return, so it
// throws itself and the test ends.
template <class E, class F>
E Expect(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "other exception: " << e.what();
    throw;
  }
  ADD_FAILURE() << "no exception";
  throw std::logic_error("no exception");
}
}  // namespace

class RemotingProbe : public ::testing::Test {
 protected:
  // Runs once for the whole suite, not before each test.
  static void SetUpTestSuite() { XqvServerIntfInitialize(); }
  static void TearDownTestSuite() { XqvServerIntfFinalize(); }
};

TEST_F(RemotingProbe, LoginListAndTheServersErrors) {
  Probe p;
  int loads = 0;
  p.channel->OnDLLLoaded = [&] { ++loads; };
  // Constructing the channel loads nothing; the first call does, even though the server refuses
  // it.
  EXPECT_FALSE(p.channel->IsLoaded());

  // Before a login the session services refuse.
  const EXqvServerException refused = Expect<EXqvServerException>([&] { p.Projects().ListProjects(); });
  EXPECT_EQ(refused.ServerClassName(), QString::fromLatin1(kXqvRoSessionNotFound));
  EXPECT_TRUE(p.channel->IsLoaded());
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(p.channel->HasEventRegistration());

  TXqvUserInfo info;
  ASSERT_TRUE(p.Login().Login(QString(), QString(), info));
  // The session id is the client's own id, written in braces and upper case.
  EXPECT_EQ(info.SessionID, p.message->ClientId().toString(QUuid::WithBraces).toUpper());
  EXPECT_TRUE(p.Projects().ListProjects().isEmpty());

  xqvtest::TempDir dir;
  const QString missing = dir.file(QStringLiteral("missing.xqv"));
  const EXqvServerException toc = Expect<EXqvServerException>([&] { p.Projects().GetTableOfContents(missing); });
  EXPECT_TRUE(toc.Message().contains(missing));
  // Asking for the contents of a missing project must not create its file.
  EXPECT_FALSE(QFileInfo::exists(missing));

  // The wrapped form reaches the program as the composed text; server
  // exceptions as their own classes.
  xqvtest::writeFile(dir.file(QStringLiteral("taken.xqv")), "x");
  const EXqvServerException created =
      Expect<EXqvServerException>([&] { p.Xqv5().NewProject(dir.file(QStringLiteral("taken.xqv"))); });
  EXPECT_EQ(created.ServerClassName(), QStringLiteral("Exception"));
  EXPECT_TRUE(created.Message().startsWith(QStringLiteral("An error occurred while trying to create a new project: \"")));
  EXPECT_THROW(p.Xqv5().OpenProject(missing, false), EXqvProjectFileDoesntExistException);
  xqvtest::writeFile(dir.file(QStringLiteral("old.xqv")), "<?xml version=\"1.0\"?>");
  try {
    p.Xqv5().OpenProject(dir.file(QStringLiteral("old.xqv")), false);
    FAIL() << "an XML project opened";
  } catch (const EXqvProjectIsTooOldException& e) {
    EXPECT_EQ(e.VersionToUseToMigrate(), 2);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("version 2.9")));
  }

  // A project made, read and closed through the exports.
  const QString book = dir.file(QStringLiteral("book.xqv"));
  const QString id = p.Xqv5().NewProject(book);
  EXPECT_EQ(id.size(), 32);
  // While the session holds it, the exclusive lock keeps other readers out.
  EXPECT_THROW(p.Projects().GetTableOfContents(book), EXqvServerException);
  // Closing gives up the lock, which is why the same read succeeds on the next line.
  EXPECT_TRUE(p.Xqv5().CloseProject());
  const AXqvProjectTocEntry bookToc = p.Projects().GetTableOfContents(book);
  ASSERT_FALSE(bookToc.isEmpty());
  bool hasProjectTopic = false;
  for (const auto& e : bookToc) hasProjectTopic |= e.Id == QLatin1String("923BBCA384CB4BD1B935C8C7AA8AB7CC");
  EXPECT_TRUE(hasProjectTopic);
  EXPECT_FALSE(p.Projects().GetTableOfContentsAsIndentedString(book).endsWith(QStringLiteral("\r\n")));

  // A filled value shows that the call clears its output even when it ends in an exception.
  QString by = QStringLiteral("stale");
  QDateTime at;
  const EXqvServerException unknown = Expect<EXqvServerException>(
      [&] { p.Xqv5().IsResourceLocked(static_cast<XqvResourceType>(7), QStringLiteral("X"), by, at); });
  EXPECT_EQ(unknown.Message(), QStringLiteral("Internal Error: Unknown resource type"));
  EXPECT_TRUE(by.isEmpty());
  // For the same unknown type, locking answers false where the query above throws.
  EXPECT_FALSE(p.Xqv5().LockResource(static_cast<XqvResourceType>(7), QStringLiteral("X"), true));
  p.Xqv5()._GenerateException();
  EXPECT_TRUE(p.Xqv5().GetDateTime().isValid());
  EXPECT_TRUE(p.Xqv5().GetDatasetScripts(QStringLiteral("topics")).isEmpty());

  // Another client without a login is still refused.
  Probe other;
  // Shares the loaded library but keeps its own message, and so its own client id, which has not
  // logged in.
  other.channel = p.channel;
  EXPECT_THROW(other.Xqv5().GetDbVersion(), EXqvServerException);

  p.Login().Logout();
  EXPECT_THROW(p.Projects().ListProjects(), EXqvServerException);
  p.channel->Unload();
  EXPECT_FALSE(p.channel->IsLoaded());
}

TEST_F(RemotingProbe, OnlyAFullPathToAServerLibraryIsLoaded) {
  TXqvCliRemotingDllChannel relative(QStringLiteral("libxqv10lsvr.so"));
  EXPECT_THROW(relative.Load(), EXqvRoTransportError);

  // A real library without the message entry point: the C library.
  Dl_info libc{};
  // dladdr returns nonzero on success and fills in the path of the library that holds dlopen.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&::dlopen), &libc), 0);
  TXqvCliRemotingDllChannel notServer(QString::fromLocal8Bit(libc.dli_fname));
  // The loader may report a name that is not a full path; that would be refused for a different
  // reason, so the check is skipped then.
  if (QFileInfo(notServer.LibraryName).isAbsolute()) {
    try {
      notServer.Load();
      FAIL() << "loaded a library without DLLProcessMessage";
    } catch (const EXqvRoTransportError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Not a project server library"));
    }
    EXPECT_FALSE(notServer.IsLoaded());
  }
  xqvtest::TempDir dir;
  TXqvCliRemotingDllChannel missing(dir.file(QStringLiteral("none.so")));
  // Dispatch loads the library on demand, so a missing file shows up as a transport error here
  // too.
  EXPECT_THROW(missing.Dispatch(QByteArray()), EXqvRoTransportError);
}

TEST_F(RemotingProbe, UnloadAndLoadAgainStartsAFreshServer) {
  Probe p;
  TXqvUserInfo info;
  ASSERT_TRUE(p.Login().Login(QString(), QString(), info));
  // Events can be registered once the server runs; a null callback changes nothing.
  void* h = dlopen(QFile::encodeName(LibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  using RegisterFn = int (*)(const void*, const void*);
  auto reg = reinterpret_cast<RegisterFn>(dlsym(h, "DLLRegisterEventHandler"));
  ASSERT_NE(reg, nullptr);
  // The raw 16 bytes of the client id, not its text form.
  const QByteArray session = p.message->ClientId().toRfc4122();
  EXPECT_EQ(reg(session.constData(), nullptr), 1);
  // dlopen took a reference of its own; keeping it would hold the library in memory past the
  // Unload below.
  dlclose(h);

  p.channel->Unload();
  // The sessions went with the server: the same client must log in again.
  EXPECT_THROW(p.Projects().ListProjects(), EXqvServerException);
  // The first call after Unload loaded the library again, so this login meets a new server.
  ASSERT_TRUE(p.Login().Login(QString(), QString(), info));
  EXPECT_TRUE(p.Projects().ListProjects().isEmpty());
}

TEST(RemotingLibrary, ExportsExactlyTheFourEntryPoints) {
  XQV_REQUIRE_TOOL(QStringLiteral("nm"));
  const xqvtest::ProcessResult r =
      xqvtest::runProcess(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), LibraryPath()});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  QStringList names;
  // The symbol name is the last field of a line: "0000 T DLLFreeMessage" gives "DLLFreeMessage".
  for (const QByteArray& line : r.out.split('\n'))
    if (!line.trimmed().isEmpty()) names << QString::fromLatin1(line.split(' ').last());
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("DLLFreeMessage"), QStringLiteral("DLLProcessMessage"),
                                QStringLiteral("DLLRegisterEventHandler"), QStringLiteral("DLLUnRegisterEventHandler")}));
}

TEST_F(RemotingProbe, UnloadingReleasesAProjectLeftOpen) {
  xqvtest::TempDir dir;
  const QString book = dir.file(QStringLiteral("open.xqv"));
  {
    Probe p;
    TXqvUserInfo info;
    ASSERT_TRUE(p.Login().Login(QString(), QString(), info));
    ASSERT_EQ(p.Xqv5().NewProject(book).size(), 32);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("open.lck"))));
    // Neither CloseProject nor Logout comes first, so unloading alone has to release the project.
    p.channel->Unload();
  }
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("open.lck"))));
  if (xqvtest::useTool(QStringLiteral("sqlite3"))) {
    // Taking an exclusive lock and writing from another process fails if anything still holds the
    // database.
    const xqvtest::ProcessResult r = xqvtest::runProcess(
        QStringLiteral("sqlite3"), {book, QStringLiteral("PRAGMA locking_mode=EXCLUSIVE; DELETE FROM tags; PRAGMA integrity_check;")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("ok"));
  }
}
