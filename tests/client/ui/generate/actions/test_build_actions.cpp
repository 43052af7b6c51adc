// The build-action service and its five action types: the templates the
// program ships and the loading rules, the run rules of the service inside
// a generation, each action's results and log lines, and the uploads to
// loopback FTP, FTPS and SFTP servers judged by the files that arrive.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "../../../generators/base/GeneratorFixture.h"
#include "Xqv.Cli.Services.BuildActions.FtpUpload.h"
#include "Xqv.Cli.Services.BuildActions.HttpRequest.h"
#include "Xqv.Cli.Services.BuildActions.RunProgram.h"
#include "Xqv.Cli.Services.BuildActions.RunScript.h"
#include "Xqv.Cli.Services.BuildActions.ShowMessage.h"
#include "Xqv.Cli.Services.FtpClient.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Services.HTTP.Client.h"
#include "Xqv.Services.ProcessExecution.h"

using namespace genbase;
using xqvtest::readFile;
using xqvtest::TempDir;
using xqvtest::writeFile;

namespace {

// One loopback server of action_servers.py for the life of the object.
class TServer {
 public:
  // Starts the script and waits at most 5 seconds for the process, then up to 200 rounds of 100 ms
  // (20 seconds) for its first output line, which carries the port it listens on. With no such
  // line, Port ends as 0, because toInt of empty or non-numeric text gives 0; that is why tests
  // assert Port > 0 before they connect.
  explicit TServer(const QStringList& anArguments) {
    FProcess.setProgram(QStringLiteral("/usr/bin/python3"));
    FProcess.setArguments(QStringList{QStringLiteral(XQV_TEST_DATA_DIR "/action_servers.py")} + anArguments);
    // The script's error output goes straight to the test's own, so a Python traceback stays
    // visible and standard output carries nothing but what the port line is read from.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start();
    if (FProcess.waitForStarted(5000))
      for (int i = 0; i < 200 && !FProcess.canReadLine(); ++i) FProcess.waitForReadyRead(100);
    Port = FProcess.readLine().trimmed().toInt();
  }
  ~TServer() {
    // The process is killed and then waited for, so it is gone before FProcess is destroyed and
    // does not outlive the test that started it.
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  int Port = 0;

 private:
  QProcess FProcess;
};

// Tests reach an action in one of two ways: TypedAction stores it in the project, to be run by
// RunBuildAction or by the build itself, while Run hands content directly to one action service.
// Both happen inside the Body of a test generator, because the services log through a running
// generation.
class BuildActions : public GeneratorFixture {
 public:
  void SetUp() override {
    GeneratorFixture::SetUp();
    // The container is global to the process but SetUp runs for each test, so a static initialiser
    // registers the services just once. The three services behind IsRegistered may already have
    // been put there by other code in the same test program.
    static const bool registered = [] {
      xqv::di::Container& c = xqv::di::GlobalContainer();
      RegisterServiceBuildActionsFtpUpload(c);
      RegisterServiceBuildActionsHttpRequest(c);
      RegisterServiceBuildActionsRunProgram(c);
      RegisterServiceBuildActionsRunScript(c);
      RegisterServiceBuildActionsShowMessage(c);
      if (!c.IsRegistered<IXqvServiceHTTPClient>()) RegisterServiceHTTPClient(c);
      if (!c.IsRegistered<IXqvServiceProcessExecution>()) RegisterServiceProcessExecution(c);
      if (!c.IsRegistered<IXqvCliServiceSymmetricCrypto>()) RegisterServiceSymmetricCrypto(c);
      return true;
    }();
    (void)registered;
    // config is a new folder for each fixture object, so the variable is set again here. Whatever
    // is looked up through XDG_CONFIG_HOME then starts out empty in each test.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The recorded notifications live in the global container and would carry over from the test
    // before; tests below expect an exact count of 1.
    Notifications()->Clear();
  }
  // The cast gives null unless the container holds the recording implementation, and the callers
  // use the result unchecked, so that registration is a precondition of this fixture.
  static xqvtest::TRecordedNotifications* Notifications() {
    return dynamic_cast<xqvtest::TRecordedNotifications*>(
        xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>().get());
  }
  // An action of the build with its type and content values.
  QString TypedAction(const QString& aName, int aKind, const QString& aType, const QVariantMap& aValues,
                      bool isEnabled = true, const QString& aBuild = QString()) {
    // Action puts the new action into the test build, where Compile would run it by itself. When
    // aBuild is given, that one is deleted and made again in the other build, so only an explicit
    // RunBuildAction call runs it.
    QString id = Action(aName, aKind, isEnabled);
    if (!aBuild.isEmpty()) {
      XqvBuildsActions->DeleteBuildAction(id);
      id = XqvBuildsActions->CreateBuildAction(aBuild);
      XqvBuildsActions->SetBuildActionName(id, aName);
      XqvBuildsActions->SetBuildActionKind(id, aKind);
      XqvBuildsActions->SetBuildActionEnabled(id, isEnabled);
    }
    // The type is stored twice, on the action and inside its content XML. The malformed content
    // test relies on this: it breaks the XML and the action still finds its service by the type on
    // the action.
    XqvBuildsActions->SetBuildActionActionType(id, aType);
    TXqvBuildActionContent content;
    content.SetTypeId(aType);
    for (auto it = aValues.begin(); it != aValues.end(); ++it) content.SetValue(it.key(), it.value());
    XqvBuildsActions->SetBuildActionContent(id, content.SaveToXml());
    return id;
  }
  // Runs one action's service inside a generation of the test build, whose
  // output folder is out/; the log lines are kept in Lines.
  bool Run(const std::shared_ptr<IXqvCliServiceBuildActionInstance>& aService, const QVariantMap& aValues,
           const QString& aType) {
    // Body is only stored here and is called back during Compile, so the references it captures to
    // the arguments stay valid. RunAction is called on the service itself, which leaves out the
    // enabled flag and the type lookup that RunBuildAction applies.
    auto g = Generator();
    g->Body = [&](TTestGenerator& aGenerator) {
      if (Prepare) Prepare();
      TXqvBuildActionContent content;
      content.SetTypeId(aType);
      for (auto it = aValues.begin(); it != aValues.end(); ++it) content.SetValue(it.key(), it.value());
      Result = aService->RunAction(content, &aGenerator);
    };
    // Emptied for each run, so a later Logged check cannot be met by a line of an earlier run.
    Lines.clear();
    g->Compile(OutFile(), Template("default"));
    // Only the action's own lines, without the pipeline's.
    QStringList own;
    bool in = false;
    for (const QString& l : Lines) {
      if (l.contains(QStringLiteral("Compiling")) || l.contains(QStringLiteral("Generating"))) in = true;
      own << l;
    }
    (void)in;
    return Result;
  }
  // Both the action's Password value and the client's Password_Encrypted expect encrypted text, so
  // tests pass their plain passwords through here first.
  QString Encrypted(const QString& aPassword) {
    return xqv::di::GlobalContainer().Resolve<IXqvCliServiceSymmetricCrypto>()->Encrypt(aPassword, QString(), seaAes256);
  }
  // Writes output files inside the generation (a generation removes what
  // an earlier one left and it did not write).
  std::function<void()> Prepare;
  bool Result = false;
  QString Other;  // a build whose actions no test generation runs
  // config backs XDG_CONFIG_HOME, and remote is the folder the upload servers serve, so a test
  // judges an upload by reading files below it.
  TempDir config, remote;
};

}  // namespace

TEST_F(BuildActions, TemplatesOfTheProgramAndTheLoadingRules) {
  // The program's folder: the five types, sorted by their names, each known
  // by its id and icon.
  TXqvCliServiceBuildActions shipped(QDir(xqvtest::binDir()).filePath(QStringLiteral("BuildActions")));
  QStringList names, ids;
  for (const auto& t : shipped.GetAvailableBuildActionTemplates()) {
    names << t->Name().English();
    ids << t->Id();
    EXPECT_GE(t->IconIndex(), 0) << t->Id().toStdString();
    EXPECT_FALSE(t->Properties().empty());
  }
  EXPECT_EQ(names, QStringList({"HTTP request", "Run a program", "Run a script", "Show a message", "Upload to a server"}));
  EXPECT_TRUE(ids.contains(kXqvBuildActionFtpUpload));
  // The lookup by id ignores letter case. Running an action does not: a stored type in lower case
  // is reported as unknown in the next test.
  const TXqvBuildActionTemplate* upload = shipped.GetBuildActionTemplate(kXqvBuildActionFtpUpload.toLower());
  ASSERT_NE(upload, nullptr);
  QStringList password;
  for (const auto& p : upload->Properties())
    if (p.Kind() == bapPassword) password << p.Id();
  // Comparing the whole list shows that Password is there and that no other property of the upload
  // type has the password kind.
  EXPECT_EQ(password, QStringList{QStringLiteral("Password")});

  // Odd folders: none, twin ids (both listed, the first by name found), no
  // id (found by the empty id), a bad property type (the service fails).
  EXPECT_TRUE(TXqvCliServiceBuildActions(remote.file(QStringLiteral("none"))).GetAvailableBuildActionTemplates().empty());
  const TempDir odd;
  // The ids AA and aa differ only in letter case and so count as twins. By character code "Beta"
  // would sort before "alpha" (B is 66, a is 97), so getting alpha for the id AA below shows that
  // the order of names ignores case and that an exact match of the id's case gives no preference.
  writeFile(odd.file("b.xml"), "<t id=\"AA\"><name><en>Beta</en></name></t>");
  writeFile(odd.file("a.xml"), "<t id=\"aa\"><name><en>alpha</en></name></t>");
  writeFile(odd.file("c.xml"), "<t><name><en>Gamma</en></name></t>");
  writeFile(odd.file("d.txt"), "not a template");
  TXqvCliServiceBuildActions twins(odd.path());
  // Four files are in the folder, but d.txt is not counted, so three templates remain, the twins
  // among them. It is an ASSERT because the lookups below dereference their results.
  ASSERT_EQ(twins.GetAvailableBuildActionTemplates().size(), 3u);
  EXPECT_EQ(twins.GetBuildActionTemplate(QStringLiteral("AA"))->Name().English(), QStringLiteral("alpha"));
  EXPECT_EQ(twins.GetBuildActionTemplate(QString())->Name().English(), QStringLiteral("Gamma"));
  writeFile(odd.file("e.xml"), "<t id=\"EE\"><properties><p id=\"x\" type=\"colour\"/></properties></t>");
  // Templates are read in the constructor, so the failure shows there. The one bad file makes the
  // whole load fail, although the three templates beside it loaded a moment ago.
  EXPECT_ANY_THROW(TXqvCliServiceBuildActions{odd.path()});
}

TEST_F(BuildActions, RunRulesInsideAndOutsideAGeneration) {
  auto& service = *Services().Actions;
  // The rows make their actions in this separate build; in the test build, Compile would also run
  // them by itself and log the expected lines without the call under test.
  Other = XqvBuilds->CreateBuild();
  // Outside a generation: false and nothing logged.
  EXPECT_FALSE(service.RunBuildAction(QStringLiteral("whatever")));

  struct Row {
    const char* Name;
    // A function rather than a ready id, so that each action is created only when its row is
    // reached, with the fixture passed in.
    std::function<QString(BuildActions&)> Make;
    bool Result;
    QString Line;
  };
  // A skipped action counts as success: a disabled one and an unknown id both return true and log
  // the same sentence, the unknown one with an empty name. An enabled action whose type matches no
  // service returns false.
  const Row rows[] = {
      {"disabled",
       [](BuildActions& f) { return f.TypedAction("Later", 0, kXqvBuildActionShowMessage, {{"IsModal", false}}, false, f.Other); },
       true, QStringLiteral("2 Action \"Later\" didn't run as it is not enabled")},
      {"no such action",
       [](BuildActions&) { return QStringLiteral("{00000000-0000-0000-0000-000000000000}"); }, true,
       QStringLiteral("2 Action \"\" didn't run as it is not enabled")},
      {"type in other letter case",
       [](BuildActions& f) { return f.TypedAction("Cased", 0, kXqvBuildActionShowMessage.toLower(), {}, true, f.Other); }, false,
       QStringLiteral("Action \"Cased\" (%1) didn't run as it is unknown to the system")
           .arg(kXqvBuildActionShowMessage.toLower())},
      {"message into the log",
       [](BuildActions& f) {
         // IsModal is turned off so that the text goes to the log. Left at its default it would
         // add a notification and upset the count of 1 at the end of this test.
         return f.TypedAction("Note", 0, kXqvBuildActionShowMessage, {{"Message", "Build ready"}, {"IsModal", false}}, true,
                              f.Other);
       },
       true, QStringLiteral("2 Build ready")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const QString id = row.Make(*this);
    auto g = Generator();
    // Starts as the opposite of what is expected, so the row fails if Body is never called.
    bool result = !row.Result;
    g->Body = [&](TTestGenerator&) { result = service.RunBuildAction(id); };
    Lines.clear();
    g->Compile(OutFile(), Template("default"));
    EXPECT_EQ(result, row.Result);
    EXPECT_TRUE(Logged(row.Line)) << Lines.join(QLatin1Char('\n')).toStdString();
  }

  // Malformed content: the message action runs with its defaults (modal,
  // empty text), so the user is told once.
  const QString broken = TypedAction(QStringLiteral("Broken"), 0, QString(), {}, true, Other);
  // TypedAction was called with an empty type and wrote well-formed content; the type is now set
  // and the content replaced by XML that stops inside an open element.
  XqvBuildsActions->SetBuildActionActionType(broken, kXqvBuildActionShowMessage);
  XqvBuildsActions->SetBuildActionContent(broken, QStringLiteral("<ShowMessage><Message>"));
  auto g = Generator();
  bool result = false;
  g->Body = [&](TTestGenerator&) { result = service.RunBuildAction(broken); };
  g->Compile(OutFile(), Template("default"));
  EXPECT_TRUE(result);
  // The single notification must come from the broken action, since none of the table's rows
  // raises one. The ASSERT also guards front() below against an empty list.
  ASSERT_EQ(Notifications()->GetPastNotifications().size(), 1u);
  EXPECT_EQ(Notifications()->GetPastNotifications().front().DlgType, mtInformation);
}

TEST_F(BuildActions, ProgramsScriptsAndMessages) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  const QString sh = QStringLiteral("/bin/sh");
  const QString script = dir.file(QStringLiteral("hello.pas"));
  // The file begins with a UTF-8 byte order mark, which must not reach the compiler as script
  // text; the "script file" row expects a clean run. The hex escape ends at BF only because P is
  // no hex digit: a script starting with a letter from A to F would be swallowed into it.
  writeFile(script, "\xEF\xBB\xBFPrintLn('from the file');");
  struct Row {
    const char* Name;
    std::shared_ptr<IXqvCliServiceBuildActionInstance> Service;
    QString Type;
    QVariantMap Values;
    bool Result;
    QStringList Lines;  // expected in this order among the log lines ("kind text")
    QStringList Absent;
  };
  const auto program = [&] { return c.Resolve<IXqvCliServiceBuildActionsRunProgram>(); };
  const auto scripter = [&] { return c.Resolve<IXqvCliServiceBuildActionsRunScript>(); };
  // Without OkReturnCode any exit code passes, so exit 3 succeeds; with it, the code must be
  // equal. The value -1 is still compared and can't match, as a Unix exit code lies between 0 and
  // 255, whereas -2147483647 switches the comparison off and lets exit 9 pass. The first row uses
  // the canonical path because pwd may print the folder with symbolic links resolved. An empty
  // script is a success with a notice, while a missing script file is a failure.
  const Row rows[] = {
      {"program in the output folder, any exit code", program(), kXqvBuildActionRunProgram,
       {{"FileName", sh}, {"Arguments", "-c \"pwd; exit 3\""}}, true, {QString("2 " + QDir(out.path()).canonicalPath())}, {}},
      {"expected code met", program(), kXqvBuildActionRunProgram,
       {{"FileName", sh}, {"Arguments", "-c \"echo fine\""}, {"OkReturnCode", "0"}}, true, {"2 fine"}, {}},
      {"expected code missed: output as an error", program(), kXqvBuildActionRunProgram,
       {{"FileName", sh}, {"Arguments", "-c \"echo bad; exit 1\""}, {"OkReturnCode", "0"}}, false, {"4 bad"}, {}},
      {"silent failure leaves no line", program(), kXqvBuildActionRunProgram,
       {{"FileName", sh}, {"Arguments", "-c \"exit 1\""}, {"OkReturnCode", "0"}}, false, {}, {"4 "}},
      {"negative expected code never matches", program(), kXqvBuildActionRunProgram,
       {{"FileName", sh}, {"Arguments", "-c true"}, {"OkReturnCode", "-1"}}, false, {}, {}},
      {"the no-integer value disables the check", program(), kXqvBuildActionRunProgram,
       {{"FileName", sh}, {"Arguments", "-c \"exit 9\""}, {"OkReturnCode", "-2147483647"}}, true, {}, {}},
      {"working folder given", program(), kXqvBuildActionRunProgram,
       {{"FileName", sh}, {"Arguments", "-c pwd"}, {"WorkingDirectory", "/tmp"}}, true, {"2 /tmp"}, {}},
      {"program missing", program(), kXqvBuildActionRunProgram, {{"FileName", "/nonexistent/tool"}}, false,
       {"4 An error occurred while running this program: \""}, {}},
      {"script text wins over its file", scripter(), kXqvBuildActionRunScript,
       {{"Content", "PrintLn('from the text');"}, {"Path", script}}, true,
       {"2 Building...", "2 Build successful with 0 messages", "2 Done.", "2 Running...", "2 from the text", "2 Done."},
       {"from the file"}},
      {"script file", scripter(), kXqvBuildActionRunScript, {{"Path", script}}, true, {"2 from the file"}, {}},
      {"script file missing", scripter(), kXqvBuildActionRunScript, {{"Path", QString(script + "x")}}, false,
       {QString("4 The specified file doesn't exist: \"" + script + "x\"")}, {"Building..."}},
      {"empty script", scripter(), kXqvBuildActionRunScript, {}, true, {"3 Empty script content or file. Aborting."},
       {"Building..."}},
      {"compile error", scripter(), kXqvBuildActionRunScript, {{"Content", "PrintLn(;"}}, false,
       {"2 Building...", "4 1 errors occurred while building script", "4 [Error] ", "2 Done.", "2 Done."},
       {"Running..."}},
      {"run-time error", scripter(), kXqvBuildActionRunScript,
       {{"Content", "var a: array of Integer; begin PrintLn(IntToStr(a[3])); end."}}, false,
       {"2 Running...", "4 [Error] "}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Run(row.Service, row.Values, row.Type), row.Result);
    const QString all = Lines.join(QLatin1Char('\n'));
    // The expected lines must appear in order but may have others between them. Each match moves
    // the start past itself, so the two "2 Done." entries of the compile error row need two
    // separate log lines.
    qsizetype from = 0;
    for (const QString& expected : row.Lines) {
      qsizetype at = -1;
      // Compares beginnings with white space collapsed, so an entry may give just the fixed part
      // of a message: "4 [Error] " matches whatever error text follows.
      for (qsizetype i = from; i < Lines.size(); ++i)
        if (Lines[i].simplified().startsWith(expected.simplified())) {
          at = i;
          break;
        }
      EXPECT_GE(at, 0) << "missing in order: " << expected.toStdString() << "\n" << all.toStdString();
      // After a missing line the start stays where it was, so the remaining entries are still
      // searched and reported.
      if (at >= 0) from = at + 1;
    }
    // An absent entry is a line start ("4 ": no error line) or a text.
    for (const QString& absent : row.Absent)
      for (const QString& l : Lines)
        EXPECT_FALSE(l.startsWith(absent) || (absent.size() > 2 && l.contains(absent)))
            << absent.toStdString() << "\n" << all.toStdString();
  }

  // A modal message waits for the user (here: the recorded notification);
  // a modeless one only adds a line.
  const auto message = [&] { return c.Resolve<IXqvCliServiceBuildActionsShowMessage>(); };
  // No IsModal is given, so this also checks that a message is modal by default.
  EXPECT_TRUE(Run(message(), {{"Message", "Check the output"}}, kXqvBuildActionShowMessage));
  ASSERT_EQ(Notifications()->GetPastNotifications().size(), 1u);
  EXPECT_EQ(Notifications()->GetPastNotifications().front().Msg, QStringLiteral("Check the output"));
  // Here the flag is the text "False", where the earlier table passed a real bool; both must turn
  // the dialog off.
  EXPECT_TRUE(Run(message(), {{"Message", "Just a line"}, {"IsModal", "False"}}, kXqvBuildActionShowMessage));
  // Run empties Lines but not the notifications, so an unchanged count of 1 means that the
  // modeless message added none.
  EXPECT_EQ(Notifications()->GetPastNotifications().size(), 1u);
  EXPECT_TRUE(Logged(QStringLiteral("Just a line")));
}

TEST_F(BuildActions, HttpRequests) {
  const QString log = dir.file(QStringLiteral("requests.log"));
  const TServer server({QStringLiteral("http"), log});
  ASSERT_GT(server.Port, 0);
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.Port);
  const auto request = [] { return xqv::di::GlobalContainer().Resolve<IXqvCliServiceBuildActionsHttpRequest>(); };
  struct Row {
    const char* Name;
    QVariantMap Values;
    bool Result;
    // An empty string means that the row makes no check on that line.
    QString Status, Body;
  };
  // The method is matched without regard to case, and a word other than POST or PUT is sent as
  // GET, so "DELETE" arrives as a GET. A 204 fails although HTTP counts it among the successes.
  const Row rows[] = {
      {"post in lower case", {{"Url", QString(base + "/hook")}, {"Method", "post"}, {"Content", "{\"a\":1}"}, {"ContentType", "application/json"}},
       true, "2 HTTP request returned with status: \"OK\" (200)", "2 POST application/json {\"a\":1}"},
      {"put", {{"Url", QString(base + "/x")}, {"Method", "PUT"}, {"Content", "v"}, {"ContentType", "text/plain"}}, true,
       "2 HTTP request returned with status: \"OK\" (200)", "2 PUT text/plain v"},
      {"any other word gets", {{"Url", QString(base + "/x")}, {"Method", "DELETE"}}, true, "", "2 GET "},
      {"204 is a failure", {{"Url", QString(base + "/status/204")}}, false, "4 HTTP request returned with status: \"No Content\" (204)", ""},
      {"500 is a failure", {{"Url", QString(base + "/status/500")}}, false, "4 HTTP request returned with status: ", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Run(request(), row.Values, kXqvBuildActionHttpRequest), row.Result);
    // mid(2) cuts off the leading kind digit and its space, so only the message text is looked
    // for.
    if (!row.Status.isEmpty()) EXPECT_TRUE(Logged(row.Status.mid(2))) << Lines.join('\n').toStdString();
    if (!row.Body.isEmpty()) EXPECT_TRUE(Logged(row.Body.mid(2))) << Lines.join('\n').toStdString();
  }
  // The server's log has one line for each of the five rows, so the failed requests also reached
  // it and none was sent twice.
  EXPECT_EQ(QString::fromUtf8(readFile(log)).count(QStringLiteral("\n")), 5);
  // No server there: the request's error line.
  EXPECT_FALSE(Run(request(), {{"Url", "http://127.0.0.1:1/"}}, kXqvBuildActionHttpRequest));
  EXPECT_TRUE(Logged(QStringLiteral("An error occurred while performing the HTTP request: \"")));
}

TEST_F(BuildActions, UploadsOverFtpAfterTheBuild) {
  const TServer server({QStringLiteral("ftp"), remote.path()});
  ASSERT_GT(server.Port, 0);
  // The build writes doc.txt and a page folder with a subfolder.
  Prepare = [this] {
    // The nested folders matter: pages and pages/deep do not exist on the server yet, so the
    // upload has to create them before it can store the files.
    Write(out.file("doc.txt"), "the build's output");
    Write(out.file("pages/a.html"), "<p>a</p>");
    Write(out.file("pages/deep/b.html"), "<p>b</p>");
  };
  QDir().mkpath(remote.file("site"));
  writeFile(remote.file("site/doc.txt"), "an old upload that is replaced");
  // No other build is named, so the action stays in the test build and Compile runs it itself,
  // unlike the direct Run calls further down.
  TypedAction(QStringLiteral("Publish"), 1, kXqvBuildActionFtpUpload,
              {{"ServerAddress", "127.0.0.1"},
               {"ServerPort", QString::number(server.Port)},
               {"UserName", "alice"},
               {"Password", Encrypted(QStringLiteral("secret"))},
               {"RemoteDir", "site"}});
  auto g = Generator();
  // This test does not go through Run, which would call Prepare, so Body calls it here.
  g->Body = [this](TTestGenerator&) { Prepare(); };
  EXPECT_TRUE(g->Compile(OutFile(), Template("default"))) << Lines.join('\n').toStdString();
  EXPECT_EQ(readFile(remote.file("site/doc.txt")), QByteArray("the build's output"));
  EXPECT_EQ(readFile(remote.file("site/pages/deep/b.html")), QByteArray("<p>b</p>"));
  EXPECT_TRUE(Logged(QStringLiteral("Running build action \"Publish\"...")));
  // RemoteDir was given as "site" without a slash, and the log shows it resolved against the
  // server's root.
  EXPECT_TRUE(Logged(QStringLiteral("2 Making directory \"/site/pages/deep\"")));
  EXPECT_TRUE(Logged(QStringLiteral("Uploading file from \"%1\" to \"/site/pages/a.html\"").arg(out.file("pages/a.html"))));
  // Neither the log-on nor the transfers may write the plain password into the log.
  for (const QString& l : Lines) EXPECT_FALSE(l.contains(QStringLiteral("secret"))) << l.toStdString();

  // A refused log-on and an empty action (port 21 of an empty address)
  // end in the FTP error line and false.
  const auto upload = [] { return xqv::di::GlobalContainer().Resolve<IXqvCliServiceBuildActionsFtpUpload>(); };
  EXPECT_FALSE(Run(upload(),
                   {{"ServerAddress", "127.0.0.1"}, {"ServerPort", QString::number(server.Port)}, {"UserName", "alice"},
                    {"Password", Encrypted(QStringLiteral("wrong"))}},
                   kXqvBuildActionFtpUpload));
  EXPECT_TRUE(Logged(QStringLiteral("4 An error occurred while performing the FTP request: \"")));
  // Run has emptied Lines again, so the error line checked next belongs to this run and not to the
  // refused log-on.
  EXPECT_FALSE(Run(upload(), {}, kXqvBuildActionFtpUpload));
  EXPECT_TRUE(Logged(QStringLiteral("4 An error occurred while performing the FTP request: \"")));

  // The first file that fails stops the upload: a remote folder in the
  // place of a page.
  QDir().mkpath(remote.file("site2/pages/a.html"));
  // This RemoteDir has a slash at both ends, while the first upload used a bare name.
  EXPECT_FALSE(Run(upload(),
                   {{"ServerAddress", "127.0.0.1"}, {"ServerPort", QString::number(server.Port)}, {"UserName", "alice"},
                    {"Password", Encrypted(QStringLiteral("secret"))}, {"RemoteDir", "/site2/"}},
                   kXqvBuildActionFtpUpload));
  // pages/a.html is tried before pages/deep/b.html, so the absence of the latter shows that the
  // upload stopped at the failure.
  EXPECT_FALSE(QFileInfo::exists(remote.file("site2/pages/deep/b.html")));
  // The failure must be logged as an error line that names the file, so one line has to have both
  // the "4 " start and the file name before the arrow.
  bool failedLine = false;
  for (const QString& l : Lines)
    failedLine = failedLine || (l.startsWith(QStringLiteral("4 ")) && l.contains(QStringLiteral("a.html\" => ")));
  EXPECT_TRUE(failedLine) << Lines.join('\n').toStdString();
}

TEST_F(BuildActions, TransferClientRulesAndRefusedServers) {
  const TServer server({QStringLiteral("ftp"), remote.path()});
  ASSERT_GT(server.Port, 0);
  TXqvFtpClientConfiguration conf;
  conf.ServerAddress = QStringLiteral("127.0.0.1");
  conf.ServerPort = server.Port;
  conf.Username = QStringLiteral("alice");
  conf.Password_Encrypted = Encrypted(QStringLiteral("secret"));
  // With this set, the client takes paths such as "\docs" from its caller, yet QueryRemotePath
  // still answers with forward slashes, "/docs".
  conf.PathDelimiter = QLatin1Char('\\');
  const auto client = xqv::di::GlobalContainer().Resolve<IXqvCliServiceFtpsClient>();
  QStringList lines;
  // Declared after lines, which its handler fills by reference, so it is destroyed before the list
  // is.
  TXqvEventSubscription<TXqvFtpClientLogEvent> logged(
      client->OnLog(), [&](IXqvCliServiceFtpClientBase*, QString c, int n, QString m) { lines << QStringLiteral("%1|%2|%3").arg(c).arg(n).arg(m); });
  client->Logon(conf);
  // A backslash stays the delimiter of the paths given.
  client->MakeRemoteDirectory(QStringLiteral("\\docs"));
  client->ChangeRemotePath(QStringLiteral("docs"));
  EXPECT_EQ(client->QueryRemotePath(), QStringLiteral("/docs"));
  writeFile(dir.file("one.txt"), "new");
  writeFile(remote.file("docs/one.txt"), "old");
  // With false as the last argument an existing remote file is left as it is, and the call does
  // not throw; with true it is replaced.
  client->UploadFile(dir.file("one.txt"), QStringLiteral("one.txt"), false);
  EXPECT_EQ(readFile(remote.file("docs/one.txt")), QByteArray("old"));
  client->UploadFile(dir.file("one.txt"), QStringLiteral("one.txt"), true);
  EXPECT_EQ(readFile(remote.file("docs/one.txt")), QByteArray("new"));
  EXPECT_TRUE(client->CheckRemoteFileExists(QStringLiteral("one.txt")));
  EXPECT_FALSE(client->CheckRemoteFileExists(QStringLiteral("two.txt")));
  // Both names are relative to the current remote path, so the renamed file appears in docs.
  client->RenameFile(QStringLiteral("one.txt"), QStringLiteral("two.txt"));
  EXPECT_TRUE(QFileInfo::exists(remote.file("docs/two.txt")));
  // A name with a line break never reaches the command line.
  EXPECT_THROW(client->MakeRemoteDirectory(QStringLiteral("x\r\nDELE two.txt")), EXqvFtpClientException);
  // An FTP command ends at a line break, so a name sent unchecked would have carried a second
  // command deleting this file. Its survival shows that nothing after the break was run.
  EXPECT_TRUE(QFileInfo::exists(remote.file("docs/two.txt")));
  client->Logoff();
  // The log gives the full remote path although the upload was called with the bare name.
  EXPECT_TRUE(lines.contains(QStringLiteral("File operation|0|Uploading file from \"%1\" to \"/docs/one.txt\"").arg(dir.file("one.txt"))))
      << lines.join('\n').toStdString();

  // An FTPS server whose certificate no trusted authority signed is refused
  // at the log-on.
  const QString cert = dir.file(QStringLiteral("cert.pem")), key = dir.file(QStringLiteral("key.pem"));
  // Makes a self-signed certificate; -nodes leaves the key without a passphrase, so the server can
  // load it without a prompt.
  const auto made = xqvtest::runProcess(QStringLiteral("openssl"),
                                        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                         "/CN=127.0.0.1", "-keyout", key, "-out", cert});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  const TServer tls({QStringLiteral("ftp"), remote.path(), cert, key});
  ASSERT_GT(tls.Port, 0);
  // Only the port and the encryption change. User and password are those the plain server
  // accepted, so the refusal comes from the secured connection and not from the credentials.
  conf.ServerPort = tls.Port;
  conf.FtpEncryption = feExplicit;
  const auto secure = xqv::di::GlobalContainer().Resolve<IXqvCliServiceFtpsClient>();
  EXPECT_THROW(secure->Logon(conf), EXqvFtpClientException);
}

TEST_F(BuildActions, UploadsOverSftpWithTheHostKeyRecorded) {
  const QString hostKey = dir.file(QStringLiteral("host_rsa"));
  const TServer server({QStringLiteral("sftp"), remote.path(), hostKey});
  ASSERT_GT(server.Port, 0);
  // Set as Prepare because each of the three runs is a generation of its own and has to write the
  // page again, or there would be nothing to upload.
  Prepare = [this] { Write(out.file("pages/a.html"), "<p>a</p>"); };
  const QVariantMap values{{"Protocol", "sftp"},  // any word but "FTP(S)" selects SFTP
                           {"ServerAddress", "127.0.0.1"},
                           {"ServerPort", QString::number(server.Port)},
                           {"UserName", "alice"},
                           {"Password", Encrypted(QStringLiteral("secret"))},
                           {"RemoteDir", ""}};
  const auto upload = [] { return xqv::di::GlobalContainer().Resolve<IXqvCliServiceBuildActionsFtpUpload>(); };
  // The server is not known yet: its key is accepted on this first contact and recorded, which the
  // next checks read back.
  EXPECT_TRUE(Run(upload(), values, kXqvBuildActionFtpUpload)) << Lines.join('\n').toStdString();
  EXPECT_EQ(readFile(remote.file("pages/a.html")), QByteArray("<p>a</p>"));
  EXPECT_TRUE(Logged(QStringLiteral("Authentication succeeded")));
  const QString known = QString::fromUtf8(readFile(XqvSftpKnownHostsFile()));
  // An entry is bound to address and port together, and the key is kept as a SHA-256 fingerprint.
  EXPECT_TRUE(known.startsWith(QStringLiteral("127.0.0.1:%1 SHA256:").arg(server.Port))) << known.toStdString();
  // The same key again is accepted; another key for that server is refused.
  EXPECT_TRUE(Run(upload(), values, kXqvBuildActionFtpUpload));
  // Overwrites the whole file with a different fingerprint for the same address and port, so the
  // server's unchanged key now looks like a replaced one.
  writeFile(XqvSftpKnownHostsFile(), QStringLiteral("127.0.0.1:%1 SHA256:another\n").arg(server.Port).toUtf8());
  // The two successful runs left this file behind; unless it is removed, the last check could not
  // tell a refused upload from a completed one.
  QFile::remove(remote.file("pages/a.html"));
  EXPECT_FALSE(Run(upload(), values, kXqvBuildActionFtpUpload));
  EXPECT_TRUE(Logged(QStringLiteral("has changed")));
  EXPECT_FALSE(QFileInfo::exists(remote.file("pages/a.html")));
}
