// The generation pipeline of the generator base over a test-only kind:
// which steps run for each way a run can fail, what it answers, and
// whether the project records the output; the project state after every
// kind of run; cancellation at every log line.
#include "GeneratorFixture.h"

#include "Xqv.Services.CancellationToken.h"
#include "u_Cli_Func_BuildsLibraryOverrides.h"

using namespace genbase;

namespace {

// Step names joined by single spaces, in the order they must run. The rows below cut this string
// by token position, so a step added or renamed here shifts their expectations as well.
const QString kAllSteps = QStringLiteral(
    "InitGeneration:before InitGeneration:after BuildCache:before BuildCache:after pre before compile after post "
    "FinalizeGeneration:before FinalizeGeneration:after");
// Expected when the file name or template is rejected: none of the steps from pre to post run, yet
// finalization still does.
const QString kNoFormatSteps = QStringLiteral(
    "InitGeneration:before InitGeneration:after BuildCache:before BuildCache:after FinalizeGeneration:before "
    "FinalizeGeneration:after");
// Expected when something between pre and after fails. A failure there doesn't stop the steps that
// follow it: with a false before step, compile and after still run, and only post is left out.
const QString kNoPostBuild = QStringLiteral(
    "InitGeneration:before InitGeneration:after BuildCache:before BuildCache:after pre before compile after "
    "FinalizeGeneration:before FinalizeGeneration:after");

}  // namespace

// Each row changes one thing about an otherwise successful run, then the same checks are made on
// the steps, the result, the log and the recorded output.
TEST_F(GeneratorFixture, FailureTable) {
  struct Row {
    const char* Name;
    // Gets the file name and template by reference, so a row can replace them before Compile is
    // called. Null leaves the defaults of the loop in place.
    std::function<void(GeneratorFixture&, TTestGenerator&, QString& aFile, QString& aTemplate)> Setup;
    QString Steps;
    bool Result;
    bool Raises;
    // Empty means that the log isn't checked for this row.
    QString Line;  // a log line the row shows
  };
  // Declared ahead of the table because the last row needs the same path twice: in its setup and
  // in the message it expects.
  const QString folderTaken = OutFile("taken.txt");
  const Row rows[] = {
      {"success", nullptr, kAllSteps, true, false, QStringLiteral("No build actions specified for this build")},
      {"empty name",
       [](GeneratorFixture& f, TTestGenerator&, QString& aFile, QString&) { aFile = f.out.path() + QStringLiteral("/sub/"); },
       kNoFormatSteps, false, false, QStringLiteral("Specified output file name is invalid.")},
      {"missing template",
       [](GeneratorFixture& f, TTestGenerator&, QString&, QString& aTemplate) { aTemplate = f.S + QStringLiteral("code/gone"); },
       kNoFormatSteps, false, false,
       QStringLiteral("The template folder can't be found on this system. Make sure the specified template is available.")},
      {"missing parent template",
       [](GeneratorFixture& f, TTestGenerator&, QString&, QString& aTemplate) { aTemplate = f.Template("orphan"); },
       kNoFormatSteps, false, false, QStringLiteral("The parent code template \"Nowhere\" is missing on this system")},
      {"finalization hook false",
       [](GeneratorFixture&, TTestGenerator& g, QString&, QString&) {
         // Only the before call of the finalization hook answers false. That fails the run and
         // suppresses the after call, so section(0, -2) drops the last of the eleven tokens.
         g.StageResult = [](const QString& aStage, bool isAfter) { return !(aStage == "FinalizeGeneration" && !isAfter); };
       },
       kAllSteps.section(QLatin1Char(' '), 0, -2), false, false, QString()},
      {"init hook false (result unused)",
       [](GeneratorFixture&, TTestGenerator& g, QString&, QString&) {
         // A false answer here skips only InitGeneration:after. The expected string is the full
         // list from BuildCache:before on, with InitGeneration:before put back in front, and the
         // run still succeeds.
         g.StageResult = [](const QString& aStage, bool isAfter) { return !(aStage == "InitGeneration" && !isAfter); };
       },
       kAllSteps.mid(kAllSteps.indexOf(QStringLiteral("BuildCache:before"))).prepend(QStringLiteral("InitGeneration:before ")),
       true, false, QString()},
      {"failing pre-build action",
       [](GeneratorFixture& f, TTestGenerator&, QString&, QString&) {
         f.Action(QStringLiteral("Upload"), 0, true);
         // With an answer installed the action is known but fails. The next row adds the same
         // action without one and expects the "unknown to the system" line instead.
         Services().Actions->Answer = [](const QString&) { return false; };
       },
       kNoPostBuild, false, false, QStringLiteral("Running pre-build actions...")},
      {"enabled action of no known type",
       [](GeneratorFixture& f, TTestGenerator&, QString&, QString&) { f.Action(QStringLiteral("Upload"), 0, true); },
       kNoPostBuild, false, false, QStringLiteral("Action \"Upload\" () didn't run as it is unknown to the system")},
      {"disabled action",
       [](GeneratorFixture& f, TTestGenerator&, QString&, QString&) { f.Action(QStringLiteral("Notify"), 1, false); },
       kAllSteps, true, false, QStringLiteral("Action \"Notify\" didn't run as it is not enabled")},
      {"before step false", [](GeneratorFixture&, TTestGenerator& g, QString&, QString&) { g.BeforeResult = false; },
       kNoPostBuild, false, false, QString()},
      {"compile step false", [](GeneratorFixture&, TTestGenerator& g, QString&, QString&) { g.CompileResult = false; },
       kNoPostBuild, false, false, QString()},
      {"after step false", [](GeneratorFixture&, TTestGenerator& g, QString&, QString&) { g.AfterResult = false; },
       kNoPostBuild, false, false, QString()},
      {"exception",
       [](GeneratorFixture&, TTestGenerator& g, QString&, QString&) {
         // Tokens 0 to 6 end at compile, so the after step is missing here, unlike in the row
         // where compile returns false. Both finalization steps must still run before the
         // exception reaches the caller.
         g.Body = [](TTestGenerator&) { throw Exception(QStringLiteral("boom")); };
       },
       kNoPostBuild.section(QLatin1Char(' '), 0, 6) + QStringLiteral(" FinalizeGeneration:before FinalizeGeneration:after"),
       false, true, QString()},
      {"output path taken by a folder",
       [folderTaken](GeneratorFixture&, TTestGenerator&, QString& aFile, QString&) {
         // A folder at the output path makes the file impossible to write, which must end as a
         // false result and not as an exception.
         QDir().mkpath(folderTaken);
         aFile = folderTaken;
       },
       kNoPostBuild, false, false,
       QStringLiteral("Couldn't write to file: \"%1\". Make sure you have the correct rights").arg(folderTaken)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Lines.clear();
    // The rows share one project and one set of services, so the answer, the recorded output and
    // the build actions are reset each time. A leftover failing action would otherwise fail the
    // rows after it.
    Services().Actions->Answer = nullptr;
    // A marker instead of an empty value: a failed run must leave it untouched, which also catches
    // a run that clears the entry.
    XqvProjectsMeta->SetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastGenerated_code"),
                                            QStringLiteral("<none>"));
    for (const auto& a : XqvBuildsActions->GetBuildActionsList(Build, true, true)) XqvBuildsActions->DeleteBuildAction(a.id);
    auto g = Generator();
    QString outFile = OutFile(), templ = Template("default");
    // Calling an empty std::function would throw, and the success row has no setup.
    if (row.Setup) row.Setup(*this, *g, outFile, templ);
    bool result = false, raised = false;
    try {
      result = g->Compile(outFile, templ);
    } catch (const Exception&) {
      raised = true;
    }
    EXPECT_EQ(g->Steps.join(QLatin1Char(' ')), row.Steps);
    EXPECT_EQ(raised, row.Raises);
    EXPECT_EQ(result, row.Result);
    EXPECT_EQ(g->LastResult(), row.Result);
    // These two hold after failures and exceptions too: no generator stays registered as current,
    // and every begun update of the data controls has been ended.
    EXPECT_EQ(CurrentGenerator, nullptr);
    EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
    if (!row.Line.isEmpty()) EXPECT_TRUE(Logged(row.Line)) << Lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(LastGenerated(), row.Result ? g->GetFileName() : QStringLiteral("<none>"));
    if (row.Result) EXPECT_EQ(xqvtest::readFile(g->GetFileName()), QByteArray("output"));
  }
  // What a success records is in the saved file.
  auto g = Generator();
  ASSERT_TRUE(g->Compile(OutFile("saved.txt"), Template("default")));
  SaveAndClose();
  EXPECT_EQ(Sql(QStringLiteral("SELECT value FROM projectsmeta WHERE key = 'LastGenerated_code'")), OutFile("saved.txt"));
}

TEST_F(GeneratorFixture, DefaultTemplateAndOutputName) {
  // The "../" must not lead out of the output folder: "../My Guide" ends up as "code/My
  // Guide.txt".
  XqvTopics->SetTopicCaption(QString::fromLatin1(kXqvProjectTopicId), QStringLiteral("../My Guide"));
  auto g = Generator();
  // An empty file name and a blank template both select defaults. This differs from the "empty
  // name" row above, where a folder is given without a file name and the run fails.
  ASSERT_TRUE(g->Compile(QString(), QStringLiteral("  ")));
  // The title gives one file name inside the kind's folder.
  EXPECT_EQ(g->GetFileName(), out.path() + QStringLiteral("/code/My Guide.txt"));
  EXPECT_EQ(g->TemplatePath(), Template("default") + QLatin1Char('/'));
  EXPECT_TRUE(QFileInfo(g->GetFileName()).isFile());
  EXPECT_TRUE(Logged(QStringLiteral("No inheritance information for this template")));
  // A relative name is put behind the project file's folder.
  auto r = Generator();
  r->SetFileName(QStringLiteral("rel/doc.txt"));
  EXPECT_EQ(r->GetFileName(), dir.path() + QStringLiteral("/rel/doc.txt"));
  EXPECT_EQ(r->OutputPath(), dir.path() + QStringLiteral("/rel/"));
  EXPECT_TRUE(Logged(QStringLiteral("Exporting to a relative path. Changed to \"%1\"").arg(r->GetFileName())));
  // Counted after the relative name was logged. The name passed next is already absolute, so no
  // further line may appear.
  const int lines = Lines.size();
  r->SetFileName(r->GetFileName());  // the same name again: nothing
  EXPECT_EQ(Lines.size(), lines);
}

TEST_F(GeneratorFixture, ProjectStateIsRestoredAfterEveryKindOfRun) {
  // The build overrides the author and a date format; the run adds a
  // library item and moves the current topic.
  const QString keep = XqvLibraryItems->CreateItem();
  // This item exists before the run and must survive it, which shows that the cleanup removes only
  // what the run added.
  XqvLibraryItems->SetItemKind(keep, 10);
  XqvLibraryItems->SetItemCaption(keep, QStringLiteral("Kept"));
  XqvBuildsMeta->SetItemMetaStringValue(Build, QStringLiteral("ProjectSettingsOverride_author"), QStringLiteral("Build author"));
  XqvBuildsMeta->SetItemMetaStringValue(Build, QStringLiteral("DateTimeOverride_Year"), QStringLiteral("yy"));
  SaveAndClose();
  const QString tables = QStringLiteral(".dump projects libraryitems libraryitemsmeta");
  // LastGenerated entries are left out because a successful run is meant to change them; they get
  // their own check below.
  const QString meta = QStringLiteral("SELECT * FROM projectsmeta WHERE key NOT LIKE 'LastGenerated%' ORDER BY key");
  const QString before = Sql(tables), beforeMeta = Sql(meta);
  Reopen();

  enum Ending { Success, Failure, Cancellation, Raise };
  for (const Ending ending : {Success, Failure, Cancellation, Raise}) {
    SCOPED_TRACE(int(ending));
    // The body moves to T1, so finding T2 again afterwards proves that the topic was put back.
    XqvTopics->SetCurrentTopic(T2);
    auto g = Generator();
    QString seenAuthor, seenYear, created;
    g->CompileResult = ending != Failure;
    g->Body = [&](TTestGenerator& s) {
      seenAuthor = XqvProjectsEx->GetProjectSettings().Author;
      seenYear = XqvProjectsMetaEx->GetProjectDateTimeFormat().Year;
      created = XqvLibraryItems->CreateItem();
      XqvLibraryItems->SetItemCaption(created, QStringLiteral("During the run"));
      XqvTopics->SetCurrentTopic(T1);
      s.WriteToFile(s.GetFileName(), QStringLiteral("output"));
      // By now the item, the topic move and the output file exist, so there is something to undo.
      // Unlike Raise, this ending must come back as a plain false result.
      if (ending == Cancellation) {
        s.Cancel();
        s.Log(QStringLiteral("x"), TXqvGeneratorLogType::ltText);
      }
      if (ending == Raise) throw Exception(QStringLiteral("boom"));
    };
    g->SetFileName(OutFile());
    g->SetTemplatePath(Template("default"));
    bool result = false, raised = false;
    try {
      result = g->Compile();
    } catch (const Exception&) {
      raised = true;
    }
    EXPECT_EQ(result, ending == Success);
    EXPECT_EQ(raised, ending == Raise);
    if (ending == Cancellation) EXPECT_TRUE(Logged(QStringLiteral("Generation has been canceled")));
    // Shows that the overrides were in force during the run; without that, finding the old
    // settings afterwards would prove little.
    EXPECT_EQ(seenAuthor, QStringLiteral("Build author"));
    EXPECT_EQ(seenYear, QStringLiteral("yy"));
    // Guards the caption check below, where an empty id could also give an empty caption.
    EXPECT_FALSE(created.isEmpty());
    EXPECT_EQ(XqvTopics->GetCurrentTopic(), T2);
    EXPECT_TRUE(XqvLibraryItems->GetItemCaption(created).isEmpty());
    EXPECT_EQ(XqvLibraryItems->GetItemCaption(keep), QStringLiteral("Kept"));
    SaveAndClose();
    EXPECT_EQ(Sql(tables), before);
    EXPECT_EQ(Sql(meta), beforeMeta);
    EXPECT_EQ(Sql(QStringLiteral("SELECT value FROM projectsmeta WHERE key = 'LastGenerated_code'")),
              ending == Success ? OutFile() : QString());
    // Success comes first, so its entry would otherwise still be there when the failing endings
    // expect none.
    if (ending == Success) Sql(QStringLiteral("DELETE FROM projectsmeta WHERE key = 'LastGenerated_code'"));
    Reopen();
  }
}

TEST_F(GeneratorFixture, CancellingAtEveryLogLine) {
  XqvBuildsMeta->SetItemMetaStringValue(Build, QStringLiteral("ProjectSettingsOverride_author"), QStringLiteral("Build author"));
  const QString author = XqvProjectsEx->GetProjectSettings().Author;
  // The lines of a full run.
  int total = 0;
  {
    auto g = Generator();
    ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
    total = Lines.size();
    // The full run recorded its output; the marker replaces that so the canceled runs can be
    // checked against it.
    XqvProjectsMeta->SetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastGenerated_code"),
                                            QStringLiteral("<none>"));
  }
  ASSERT_GT(total, 5);
  // Zero cancels before the run starts and total cancels on its last line, so a full run of 8
  // lines gives 9 passes.
  for (int n = 0; n <= total; ++n) {
    SCOPED_TRACE(n);
    Lines.clear();
    auto g = Generator();
    TTestGenerator* running = g.get();
    if (n == 0) running->Cancel();  // before the first line
    int count = 0;
    // The count is at least 1 when compared, so with n at 0 this never fires and only the early
    // Cancel above counts.
    OnLine = [&](const QString&) {
      if (++count == n) running->Cancel();
    };
    g->SetFileName(OutFile());
    g->SetTemplatePath(Template("default"));
    // Starts as true so that the check for false can only pass on a value returned by Compile.
    bool result = true;
    ASSERT_NO_THROW(result = g->Compile());
    // The callback refers to locals of this pass, so it must not outlive them.
    OnLine = nullptr;
    EXPECT_FALSE(result);
    EXPECT_EQ(Lines.last(), QStringLiteral("4 Generation has been canceled"));
    // Finalization is reached even when the run was canceled before it began.
    EXPECT_TRUE(g->Steps.contains(QStringLiteral("FinalizeGeneration:before")));
    EXPECT_EQ(XqvProjectsEx->GetProjectSettings().Author, author);
    EXPECT_EQ(LastGenerated(), QStringLiteral("<none>"));
  }
}
