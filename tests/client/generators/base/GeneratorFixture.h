/*
 * Services() fills the global container on its first call and hands back the options and
 * build-actions objects it registered, which live on for all later tests in the process. SetUp
 * therefore resets the actions double and points the options at this test's temporary folders
 * before it opens the data connection, creates the project and reads the templates. A test then
 * takes a generator from Generator(), sets its hooks and calls Compile; the overridden steps note
 * their order in Steps, and log lines collect in the fixture's Lines. TearDown drops the
 * connection while the temporary folders still exist.
 */
#pragma once
// A test-only generator class under the kind "code" over a new project of the real
// server library, made through the API: templates in a system root of the
// test's own, an output folder of its own, a build of the kind, and a
// build-actions service the test steers (the program's stand-in unless a
// test answers itself). sqlite3 reads the saved file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include "../../api/generation/XqvFakeOptions.h"
#include "Xqv.Cli.Generators.Base.h"
#include "Xqv.Cli.Services.BuildActions.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "Xqv.Services.Xml.h"
#include "Xqv.Cli.Services.Api.Utils.h"
#include "Xqv.Cli.Services.Generator.Cache.h"
#include "Xqv.Cli.Services.Scripter.Dws.Registration.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Di.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.Files.h"
#include "XqvClientServices.h"
#include "XqvRecordedNotifications.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsActions.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_Func_Topics.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"

#include <QBuffer>

namespace genbase {

// The generator kind of the tests: every step and stage hook is recorded;
// the format steps answer what the test sets; the compile step writes the
// output file unless the test gives its own body.
class TTestGenerator : public TXqvGeneratorBase {
 public:
  static QString ClassKind() { return QStringLiteral("code"); }
  QString Kind() const override { return ClassKind(); }

  // One list for steps, stages and action passes, in call order, so a test can compare the whole
  // sequence, with entries such as "before", "BuildCache:after" or "pre".
  QStringList Steps;
  bool BeforeResult = true, CompileResult = true, AfterResult = true;
  std::function<void(TTestGenerator&)> Body;
  // When set, its answer stands in for the base class's stage handling, which is then not run at
  // all.
  std::function<bool(const QString& aStage, bool isAfter)> StageResult;

  using TXqvGeneratorBase::CheckCancellation;
  using TXqvGeneratorBase::DoLog;

  // Answers every help id the topic classes report during the run when set.
  std::function<QString(const QString& aTopicId, const QString& aStored)> HelpIdHook;
  QString Hook_HelpID(const QString& aTopicId, const QString& aStored) override {
    return HelpIdHook ? HelpIdHook(aTopicId, aStored) : TXqvGeneratorBase::Hook_HelpID(aTopicId, aStored);
  }

 protected:
  bool DoBeforeCompile() override {
    Steps << QStringLiteral("before");
    // The base step runs first and unconditionally, so its work is done even when BeforeResult is
    // false; a failure of either one fails the step.
    const bool base = TXqvGeneratorBase::DoBeforeCompile();
    return base && BeforeResult;
  }
  bool DoCompile() override {
    Steps << QStringLiteral("compile");
    // The base answer is dropped here, unlike in the steps before and after: CompileResult alone
    // decides, whatever Body wrote.
    TXqvGeneratorBase::DoCompile();
    if (Body)
      Body(*this);
    else
      WriteToFile(GetFileName(), QStringLiteral("output"));
    return CompileResult;
  }
  bool DoAfterCompile() override {
    Steps << QStringLiteral("after");
    const bool base = TXqvGeneratorBase::DoAfterCompile();
    return base && AfterResult;
  }
  bool DoRunGenerationStage(const QString& aStageName, bool isAfter) override {
    // Keeps what follows the last underscore, so "a_b_BuildCache" becomes "BuildCache"; a name
    // without an underscore stays whole.
    const QString stage = aStageName.section(QLatin1Char('_'), -1);  // InitGeneration, BuildCache, ...
    Steps << stage + (isAfter ? QStringLiteral(":after") : QStringLiteral(":before"));
    if (StageResult) return StageResult(stage, isAfter);
    return TXqvGeneratorBase::DoRunGenerationStage(aStageName, isAfter);
  }
  bool DoRunBuildActions(int aWhen) override {
    // Zero is the pass before the build; every other value is recorded as "post".
    Steps << (aWhen == 0 ? QStringLiteral("pre") : QStringLiteral("post"));
    return TXqvGeneratorBase::DoRunBuildActions(aWhen);
  }
};

// The build-actions service of the tests: the program's own (with no
// action templates), or the test's own answer.
class TActionsDouble : public TXqvCliServiceBuildActions {
 public:
  TActionsDouble() : TXqvCliServiceBuildActions(QString()) {}
  std::function<bool(const QString&)> Answer;
  QStringList Ran;
  bool RunBuildAction(const QString& aBuildActionId) override {
    // Noted before the action is answered, so an action that fails is listed too.
    Ran << aBuildActionId;
    return Answer ? Answer(aBuildActionId) : TXqvCliServiceBuildActions::RunBuildAction(aBuildActionId);
  }
};

// The getters read the fields at each call, so a test can change a path after the object has been
// registered.
class TOptions : public TXqvFakeOptions {
 public:
  QString Output;
  QString GetOutputUserPath() override { return Output; }
  // SetUp leaves these two alone, so a value set by one test is still there for the next one in
  // the same process unless it is put back.
  QString ChmCompiler, QtCompiler;
  QString GetChmCompilerUserPath() override { return ChmCompiler; }
  QString GetQtCompilerUserPath() override { return QtCompiler; }
};

// Makes missing parent folders first, so nested template files can be written in any order.
inline void Write(const QString& aPath, const QByteArray& aText) {
  QDir().mkpath(QFileInfo(aPath).absolutePath());
  xqvtest::writeFile(aPath, aText);
}

// Typed pointers to the very objects the container holds: what a test sets here is what the
// program's code gets when it resolves them.
struct TServices {
  std::shared_ptr<TOptions> Options;
  std::shared_ptr<TActionsDouble> Actions;
};

// Registered once for the whole test program.
inline const TServices& Services() {
  // The function-local static runs the lambda on the first call only; the container is global, so
  // a second pass would register everything again.
  static const TServices s = [] {
    xqvtest::RegisterClientServices();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // Registered only when absent, so a files service that is already there stays in use; the XML
    // service below is handled the same way.
    if (!c.IsRegistered<IXqvServiceFiles>()) RegisterServiceFiles(c);
    c.RegisterInstance<IXqvCliServiceUserNotification>(std::make_shared<xqvtest::TRecordedNotifications>());
    RegisterServiceCancellationToken(c);
    RegisterServiceRichView(c);
    if (!c.IsRegistered<IXqvServiceXml>()) RegisterServiceXml(c);
    RegisterServiceRichViewXml(c);
    RegisterServiceApiUtils(c);
    RegisterServiceScripterDws(c);
    RegisterServiceScripterDwsRegistration(c);
    RegisterServiceGeneratorCache(c);
    TServices r;
    r.Options = std::make_shared<TOptions>();
    c.RegisterInstance<IXqvCliOptionsSettings>(r.Options);
    r.Actions = std::make_shared<TActionsDouble>();
    c.RegisterInstance<IXqvCliServiceBuildActions>(r.Actions);
    XqvRegisterGeneratorClass(TTestGenerator::ClassKind(), &TXqvGeneratorClassOf<TTestGenerator>::Instance());
    // HTMLEncode asks the running generator, as the program's set-up has it.
    SetRunningGenerationProbe([]() -> std::optional<TXqvRunningGenerationEncoding> {
      const auto running = TXqvGeneratorBase::RunningEncoding();
      // With no generation running there is no encoding to report, so HTMLEncode gives its plain
      // result outside a run.
      if (!running) return std::nullopt;
      return TXqvRunningGenerationEncoding{running->ForceOutputEncoding, running->ProjectCharset};
    });
    return r;
  }();
  return s;
}

class GeneratorFixture : public ::testing::Test {
 public:
  void SetUp() override {
    const TServices& s = Services();
    // The double is shared by all tests, so an answer or a list of ids left by the previous one
    // has to go.
    s.Actions->Answer = nullptr;
    s.Actions->Ran.clear();
    // The trailing slash matters, because paths are made by plain concatenation: "/tmp/x/" +
    // "code/default" gives "/tmp/x/code/default".
    S = sys.path() + QLatin1Char('/');
    Write(S + "code/default/template.info", "[config]\nname=Default\nextension=txt\n");
    Write(S + "code/default/index.pas.txt", "parent index");
    // The child has no index file of its own and inherits the parent's, while "orphan" names a
    // parent that doesn't exist.
    Write(S + "code/child/template.info", "[config]\nname=Child\ninherits=Default\nextension=txt\n");
    Write(S + "code/orphan/template.info", "[config]\nname=Orphan\ninherits=Nowhere\n");
    s.Options->TemplatesSystem = S;
    s.Options->TemplatesUser = user.path() + QLatin1Char('/');
    s.Options->Output = out.path() + QLatin1Char('/');
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    file = dir.file(QStringLiteral("gen.xqv"));
    // A fatal failure in SetUp makes gtest skip the test body, but TearDown still runs.
    ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
    // Has to follow the writing of the templates and the setting of their roots; a test that adds
    // a template later calls it again.
    XqvTemplates->UpdateTemplateList();
    T1 = Topic(QStringLiteral("First"));
    T2 = Topic(QStringLiteral("Second"));
    // A default topic, so that no run changes the project for good.
    XqvProjects->SetProjectDefaultTopic(T1);
    Build = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(Build, QStringLiteral("Test build"));
    XqvBuilds->SetBuildKind(Build, TTestGenerator::ClassKind());
  }
  // The folders are members and are removed only when the fixture is destroyed, so the project
  // file is still in place while the connection closes.
  void TearDown() override { m.reset(); }

  QString Topic(const QString& aCaption) {
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, aCaption);
    return id;
  }
  QString Action(const QString& aName, int aKind, bool isEnabled) {
    const QString id = XqvBuildsActions->CreateBuildAction(Build);
    XqvBuildsActions->SetBuildActionName(id, aName);
    XqvBuildsActions->SetBuildActionKind(id, aKind);
    XqvBuildsActions->SetBuildActionEnabled(id, isEnabled);
    return id;
  }
  // A generator of the kind made through the registry, its log kept.
  std::unique_ptr<TTestGenerator> Generator() {
    // Asked for in capitals although the class is registered as "code", so every generator made
    // here relies on a lookup that ignores letter case.
    const TXqvGeneratorClass* cls = TXqvGeneratorBase::GetGeneratorClassFromBuildKind(QStringLiteral("CODE"));
    EXPECT_NE(cls, nullptr);
    std::unique_ptr<TTestGenerator> g(dynamic_cast<TTestGenerator*>(cls->Create().release()));
    // The callback holds the fixture's pointer, so the generator must not outlive the fixture. All
    // generators of a test add to the same Lines, hence the Lines.clear() between runs in some
    // tests.
    g->OnLog = [this](TXqvObject*, const QString& aLine, TXqvGeneratorLogType aType, int) {
      // The number of the log type leads the line, so a warning (3) saying "careful" is kept as "3
      // careful". The text goes in last, so a percent sign followed by a digit in it isn't taken
      // for a placeholder.
      Lines << QStringLiteral("%1 %2").arg(int(aType)).arg(aLine);
      if (OnLine) OnLine(aLine);
    };
    // Ties the run to the fixture's build, whose assets, styles and actions the tests set up.
    g->SetAssociatedBuildId(Build);
    return g;
  }
  QString Template(const char* aName) const { return S + QStringLiteral("code/") + QLatin1String(aName); }
  QString OutFile(const char* aName = "doc.txt") const { return out.file(QLatin1String(aName)); }
  QString LastGenerated() const {
    return XqvProjectsMeta->GetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastGenerated_code"),
                                                   QStringLiteral("<none>"));
  }
  // Matches any part of a line, so a search text may include the leading type number, as in "2
  // Overriding styles".
  bool Logged(const QString& aText) const {
    for (const QString& l : Lines)
      if (l.contains(aText)) return true;
    return false;
  }
  // Runs in a process of its own and so sees only what has reached the file; save the project
  // before asking. Line ends around the answer are trimmed.
  QString Sql(const QString& aQuery) {
    const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {file, aQuery});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
  }
  void SaveAndClose() {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
  }
  // The assertion leaves only this helper when it fails; the calling test goes on unless it checks
  // for the failure.
  void Reopen() { ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty()); }

  xqvtest::TempDir sys, user, out, dir;
  QString S, file, Build, T1, T2;
  QStringList Lines;
  // Called after the line has been added to Lines, so the callback can already find it there.
  std::function<void(const QString&)> OnLine;
  std::unique_ptr<TmodDataConnection> m;
};

}  // namespace genbase
