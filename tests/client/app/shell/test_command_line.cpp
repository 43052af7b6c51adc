// The command-line parser over the option holders, and the start-up
// procedure list.
#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <memory>

#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Build.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Options.Script.h"
#include "Xqv.Cli.Services.CommandLine.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {

// Checks the command-line parser through the option holders it fills, the preview that parses
// without acting, and the list of procedures run after creation. TParsed builds a container with
// the services, resolves the parser and parses the arguments in its constructor, so a test only
// has to look at the outcome. Most parser cases sit in one table of TCase entries, each run
// against a TParsed of its own. The procedure list is static state shared by the whole process, so
// its tests run in a fixture that empties it.
struct TParsed {
  xqv::di::Container c;
  std::shared_ptr<TXqvCliServiceCommandLine> cmd;
  bool ok = false;

  explicit TParsed(const QStringList& aArgs) {
    // All registrations come before the first Resolve, so that whatever the parser asks the
    // container for is already known there.
    RegisterOptionsBuild(c);
    RegisterOptionsGlobal(c);
    RegisterOptionsScript(c);
    RegisterServiceDebugLogging(c);
    RegisterServiceSettings(c);
    RegisterServiceConsole(c);
    RegisterServiceLogging(c);
    RegisterServiceCommandLine(c);
    cmd = std::dynamic_pointer_cast<TXqvCliServiceCommandLine>(c.Resolve<IXqvCliServiceCommandLine>());
    ok = cmd->Parse(aArgs);
  }
  // These accessors resolve again at each call. The checks rely on the container handing out the
  // same holder that the parser filled; a new object per call would show only defaults.
  IXqvCliOptionsGlobal& g() { return *c.Resolve<IXqvCliOptionsGlobal>(); }
  IXqvCliOptionsBuild& b() { return *c.Resolve<IXqvCliOptionsBuild>(); }
  IXqvCliOptionsScript& s() { return *c.Resolve<IXqvCliOptionsScript>(); }
};

// Builds the expected path from the current directory, so the table does not depend on where the
// tests are started.
QString Abs(const QString& aRelative) { return QDir::cleanPath(QDir::current().absoluteFilePath(aRelative)); }

// An empty errors text means the parse must succeed. An empty command means none was given. The
// check may be null when the error text says it all.
struct TCase {
  const char* name;
  QStringList args;
  QString command;
  QString errors;  // the error text, one error per line
  std::function<void(TParsed&)> check;
};

}  // namespace

TEST(CommandLine, ParsesTheProgramsSyntax) {
  const QString run = QStringLiteral("/tmp/run.log");
  // The error texts are compared in full, wording and order included, so a changed message in the
  // parser needs a change here. Some cases pair an error with a check that a good argument still
  // took effect: parsing goes on after an error.
  const QList<TCase> cases = {
      {"single dash", {QStringLiteral("-log=/tmp/run.log")}, {}, {}, [&](TParsed& p) { EXPECT_EQ(p.g().GetLogFilePath(), run); }},
      {"double dash", {QStringLiteral("--log=/tmp/run.log")}, {}, {}, [&](TParsed& p) { EXPECT_EQ(p.g().GetLogFilePath(), run); }},
      {"slash", {QStringLiteral("/log=/tmp/run.log")}, {}, {}, [&](TParsed& p) { EXPECT_EQ(p.g().GetLogFilePath(), run); }},
      {"short name, other case", {QStringLiteral("-L=/tmp/run.log")}, {}, {}, [&](TParsed& p) { EXPECT_EQ(p.g().GetLogFilePath(), run); }},
      {"at sign is an option file", {QStringLiteral("@log=x")}, {}, QStringLiteral("Unknown command line option : @log=x"), nullptr},
      {"value after the first separator", {QStringLiteral("-log=a=b.log")}, {}, {}, [](TParsed& p) { EXPECT_EQ(p.g().GetLogFilePath(), QStringLiteral("a=b.log")); }},
      {"double quotes dropped", {QStringLiteral("-log=\"a b.log\"")}, {}, {}, [](TParsed& p) { EXPECT_EQ(p.g().GetLogFilePath(), QStringLiteral("a b.log")); }},
      {"apostrophes dropped", {QStringLiteral("-oi='Topic 1'")}, {}, {}, [](TParsed& p) { EXPECT_EQ(p.g().GetOpenHelpId(), QStringLiteral("Topic 1")); }},
      {"unmatched quotes kept", {QStringLiteral("-oi=\"x'"), QStringLiteral("-oc=\"")}, {}, {}, [](TParsed& p) {
         // Quotes are dropped only as a matching pair. Here the value opens with a double quote
         // and ends with an apostrophe, so both stay.
         EXPECT_EQ(p.g().GetOpenHelpId(), QStringLiteral("\"x'"));
         // A lone quote is both the first and the last character, but it is not a pair and must
         // not be cut down to nothing.
         EXPECT_EQ(p.g().GetOpenHelpCtx(), QStringLiteral("\""));
       }},
      {"missing value", {QStringLiteral("-log")}, {}, QStringLiteral("Option [log] expected a following =<value> but none was found"), nullptr},
      {"flag words", {QStringLiteral("-silent=no"), QStringLiteral("-v=On"), QStringLiteral("-r=-1")}, {}, {}, [](TParsed& p) {
         // Flags take words and numbers in any of these forms: no is false, On in mixed case is
         // true, and so is -1.
         EXPECT_FALSE(p.g().GetIsSilent());
         EXPECT_TRUE(p.g().GetIsVerbose());
         EXPECT_TRUE(p.g().GetResetSettings());
       }},
      {"flag error", {QStringLiteral("-silent=maybe")}, {}, QStringLiteral("Error setting option : silent to maybe : Invalid value, not boolean"),
       [](TParsed& p) { EXPECT_FALSE(p.g().GetIsSilent()); }},
      {"very silent is silent", {QStringLiteral("-verysilent")}, {}, {}, [](TParsed& p) {
         // The stronger flag switches on the weaker one, so code that only asks for silent works
         // with both. The next case shows that this does not hold the other way round.
         EXPECT_TRUE(p.g().GetIsVerySilent());
         EXPECT_TRUE(p.g().GetIsSilent());
       }},
      {"silent is not very silent", {QStringLiteral("-s")}, {}, {}, [](TParsed& p) {
         EXPECT_TRUE(p.g().GetIsSilent());
         EXPECT_FALSE(p.g().GetIsVerySilent());
       }},
      {"project, then command and its options", {QStringLiteral("proj.xqv"), QStringLiteral("build"), QStringLiteral("-only=Web")}, QStringLiteral("build"), {},
       [](TParsed& p) {
         // The first argument that is neither an option nor a command is taken as the project, and
         // is stored as an absolute path. It has to stand before the command; the next case shows
         // the error otherwise.
         EXPECT_EQ(p.g().GetProjectPath(), Abs(QStringLiteral("proj.xqv")));
         EXPECT_EQ(p.b().GetOnly(), QStringList{QStringLiteral("Web")});
       }},
      {"project after the command", {QStringLiteral("build"), QStringLiteral("proj.xqv")}, QStringLiteral("build"), QStringLiteral("Unknown option : proj.xqv"),
       [](TParsed& p) { EXPECT_TRUE(p.g().GetProjectPath().isEmpty()); }},
      {"a second project", {QStringLiteral("a.xqv"), QStringLiteral("b.xqv")}, {}, QStringLiteral("Unknown option : b.xqv"),
       [](TParsed& p) { EXPECT_EQ(p.g().GetProjectPath(), Abs(QStringLiteral("a.xqv"))); }},
      {"an alias is no command", {QStringLiteral("b")}, {}, {}, [](TParsed& p) { EXPECT_EQ(p.g().GetProjectPath(), Abs(QStringLiteral("b"))); }},
      {"absolute project path", {QStringLiteral("/home/me/p.xqv"), QStringLiteral("SCRIPT"), QStringLiteral("-x=PrintLn(1);")}, QStringLiteral("script"), {},
       [](TParsed& p) {
         // An argument with a leading slash can be an option, as in /log=, or a path. This one
         // matches no option and becomes the project.
         EXPECT_EQ(p.g().GetProjectPath(), QStringLiteral("/home/me/p.xqv"));
         // In the script command -x carries the script text, while after build the same letter
         // fills the list of only. The command decides which options apply.
         EXPECT_EQ(p.s().GetScriptContent(), QStringLiteral("PrintLn(1);"));
       }},
      {"relative path trimmed and made absolute", {QStringLiteral("  docs/../docs/proj.xqv ")}, {}, {},
       [](TParsed& p) { EXPECT_EQ(p.g().GetProjectPath(), Abs(QStringLiteral("docs/proj.xqv"))); }},
      {"command options before global ones", {QStringLiteral("build"), QStringLiteral("-h"), QStringLiteral("-s")}, QStringLiteral("build"), {},
       [](TParsed& p) {
         // Both the build and the global options know -h. After a command its own options are
         // tried first, so only the build's help is set; -s is not one of them and falls through
         // to the global ones.
         EXPECT_TRUE(p.b().GetShowHelp());
         EXPECT_FALSE(p.g().GetShowHelp());
         EXPECT_TRUE(p.g().GetIsSilent());
       }},
      {"script options", {QStringLiteral("script"), QStringLiteral("-file=a.pas"), QStringLiteral("--help=false")}, QStringLiteral("script"), {},
       [](TParsed& p) {
         // A flag can be given a value to switch it off, so --help=false is valid and leaves help
         // unset.
         EXPECT_EQ(p.s().GetScriptFileName(), QStringLiteral("a.pas"));
         EXPECT_FALSE(p.s().GetShowHelp());
       }},
      {"build option without the command", {QStringLiteral("-only=Web")}, {}, QStringLiteral("Unknown command line option : -only=Web"), nullptr},
      {"repeated lists", {QStringLiteral("build"), QStringLiteral("-e=A"), QStringLiteral("-except= B "), QStringLiteral("-x=C")}, QStringLiteral("build"), {},
       [](TParsed& p) {
         // Two names of one option, -e and -except, add to the same list in the order given. The
         // blanks around B are kept, unlike those around a project path.
         EXPECT_EQ(p.b().GetExcept(), (QStringList{QStringLiteral("A"), QStringLiteral(" B ")}));
         EXPECT_EQ(p.b().GetOnly(), QStringList{QStringLiteral("C")});
       }},
      {"overrides split at the first colon", {QStringLiteral("build"), QStringLiteral("-output=Web:C:\\out\\site"), QStringLiteral("-o=Pdf"),
                                              QStringLiteral("-template= Web:Modern "), QStringLiteral("-t=:NoName")}, QStringLiteral("build"), {},
       [](TParsed& p) {
         const TXqvCliBuildTextMap& o = p.b().GetOutputOverrides();
         // ASSERT leaves the lambda at once, so the lookups below are not dereferenced when
         // entries are missing.
         ASSERT_EQ(o.Count(), 2);
         // Split at the first colon only: Web is the build, and the rest keeps the colon of its
         // drive letter. The lookup ignores case.
         EXPECT_EQ(*o.Find(QStringLiteral("WEB")), QStringLiteral("C:\\out\\site"));
         // No colon gives an entry with empty text, which is not the same as no entry.
         EXPECT_EQ(*o.Find(QStringLiteral("Pdf")), QString());
         const TXqvCliBuildTextMap& t = p.b().GetTemplateOverrides();
         ASSERT_EQ(t.Count(), 1) << "an empty build name adds nothing";
         // The argument was " Web:Modern ", so the blanks at both ends are gone from name and
         // value.
         EXPECT_EQ(*t.Find(QStringLiteral("web")), QStringLiteral("Modern"));
       }},
      {"later overrides of a build replace earlier ones", {QStringLiteral("build"), QStringLiteral("-statuses=Web:Pending,Final"), QStringLiteral("-u=Pdf:Draft"),
                                                           QStringLiteral("-statuses=web:Ready"), QStringLiteral("-tags=Web:a,,b"), QStringLiteral("-a=Pdf")},
       QStringLiteral("build"), {},
       [](TParsed& p) {
         // Three arguments leave two entries: web:Ready finds the earlier Web and replaces its
         // Pending and Final, and Pdf stays second.
         const TXqvCliBuildListMap& s = p.b().GetStatusesOverrides();
         ASSERT_EQ(s.Count(), 2);
         EXPECT_EQ(s.begin()->first, QStringLiteral("Web")) << "the first place and spelling are kept";
         EXPECT_EQ(s.begin()->second, QStringList{QStringLiteral("Ready")});
         const TXqvCliBuildListMap& t = p.b().GetTagOverrides();
         // An empty part between two commas is kept, so a,,b gives three tags with an empty one in
         // the middle.
         EXPECT_EQ(*t.Find(QStringLiteral("Web")), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
         EXPECT_TRUE(t.Find(QStringLiteral("Pdf"))->isEmpty()) << "no colon: every association is removed";
       }},
      {"every error in order", {QStringLiteral("-bogus"), QStringLiteral("-log"), QStringLiteral("build"), QStringLiteral("x"), QStringLiteral("-silent=maybe")},
       QStringLiteral("build"),
       QStringLiteral("Unknown command line option : -bogus\nOption [log] expected a following =<value> but none was found\n"
                      "Unknown option : x\nError setting option : silent to maybe : Invalid value, not boolean"),
       nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new container for each case, so no option set by one case can reach the next.
    TParsed p(c.args);
    EXPECT_EQ(p.ok, c.errors.isEmpty());
    EXPECT_EQ(p.cmd->GetHasErrors(), !c.errors.isEmpty());
    EXPECT_EQ(p.cmd->GetErrorText(), c.errors);
    EXPECT_EQ(p.cmd->GetCommand(), c.command);
    if (c.check) c.check(p);
  }
}

TEST(CommandLine, ResetDropsTheSettingsAlreadyLoaded) {
  TParsed p({});
  auto settings = p.c.Resolve<IXqvServiceSettings>();
  // The value is set between two parses, so the reset below meets settings that are already in
  // memory.
  settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("Key"), QStringLiteral("stored"));
  // The reset takes effect during Parse itself; nothing else is called before the value is read
  // back.
  ASSERT_TRUE(p.cmd->Parse({QStringLiteral("--reset")}));
  EXPECT_TRUE(p.g().GetResetSettings());
  // The fallback text differs from the stored one, which tells a dropped key from a kept one.
  EXPECT_EQ(settings->GetSettingValueAsString(QStringLiteral("General"), QStringLiteral("Key"), QStringLiteral("default")),
            QStringLiteral("default"));
}

TEST(CommandLine, PreviewRunsNoAction) {
  // Takes the arguments alone and returns a plain result, so it can be used before any container
  // exists.
  const TXqvCliCommandLinePreview help = XqvCliPreviewCommandLine({QStringLiteral("-reset"), QStringLiteral("-l=x.log"), QStringLiteral("--help")});
  EXPECT_TRUE(help.ShowHelp);
  EXPECT_EQ(help.LogFilePath, QStringLiteral("x.log"));
  EXPECT_FALSE(help.HasErrors);
  const TXqvCliCommandLinePreview build = XqvCliPreviewCommandLine({QStringLiteral("Build"), QStringLiteral("-h")});
  // The command comes back in its registered spelling, whatever case was typed, so callers can
  // compare it directly.
  EXPECT_EQ(build.Command, QStringLiteral("build"));
  EXPECT_FALSE(build.ShowHelp) << "the build's help is not the global one";
  // Without a command -x belongs to nothing, so the preview finds the same kind of error as the
  // full parser.
  EXPECT_TRUE(XqvCliPreviewCommandLine({QStringLiteral("-x")}).HasErrors);
}

// Clears the list before each test, in case something registered at program start, and again after
// it. The second clearing matters because the lambdas hold references to locals of the test, which
// are gone once its body ends.
class AfterCreateProcedures : public ::testing::Test {
 protected:
  void SetUp() override { TXqvCliInit::ClearAfterCreateProcedures(); }
  void TearDown() override { TXqvCliInit::ClearAfterCreateProcedures(); }
};

TEST_F(AfterCreateProcedures, RunInPriorityOrderWhateverTheRegistrationOrder) {
  QStringList ran;
  // The main window may be created before the general module.
  TXqvCliInit::RegisterAfterCreateProcedure(10, [&] { ran << QStringLiteral("main window"); });
  // Registered second but with the lower number, and the lower number runs first.
  TXqvCliInit::RegisterAfterCreateProcedure(0, [&] { ran << QStringLiteral("general module"); });
  TXqvCliInit::RunAfterCreateProcedures();
  EXPECT_EQ(ran, (QStringList{QStringLiteral("general module"), QStringLiteral("main window")}));
  TXqvCliInit::RunAfterCreateProcedures();
  // Two entries run twice give four. Running does not empty the list, so a caller that runs it
  // again repeats every procedure.
  EXPECT_EQ(ran.size(), 4) << "the list keeps its entries";
}

TEST_F(AfterCreateProcedures, DuplicatePriorityRaisesAndKeepsTheFirst) {
  QStringList ran;
  TXqvCliInit::RegisterAfterCreateProcedure(0, [&] { ran << QStringLiteral("first"); });
  // A priority can be used once. The clash shows at registration, not when the list runs, and the
  // entry already there is not replaced.
  EXPECT_THROW(TXqvCliInit::RegisterAfterCreateProcedure(0, [&] { ran << QStringLiteral("second"); }), EListError);
  TXqvCliInit::RunAfterCreateProcedures();
  EXPECT_EQ(ran, QStringList{QStringLiteral("first")});
}

TEST_F(AfterCreateProcedures, AnExceptionEndsTheRunOfTheList) {
  bool laterRan = false;
  TXqvCliInit::RegisterAfterCreateProcedure(0, [] { throw EInvalidOperation(QStringLiteral("start-up failed")); });
  TXqvCliInit::RegisterAfterCreateProcedure(10, [&] { laterRan = true; });
  // The exception is passed on to the caller, and procedures with higher numbers do not run. Those
  // that depend on an earlier step are therefore not started after it failed.
  EXPECT_THROW(TXqvCliInit::RunAfterCreateProcedures(), EInvalidOperation);
  EXPECT_FALSE(laterRan);
}
