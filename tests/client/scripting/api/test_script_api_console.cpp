// The script API in the real program: "xqv10 p.xqv -silent script -file=s.pas"
// as a subprocess without a display, the project read back with sqlite3.
// A setup script fills a fixture project (two keywords and a tag are put in
// the new file with sqlite3 first: no script can make them yet); template-like
// scripts read it into golden transcripts; a script changes it and saves,
// and sqlite3 shows exactly the change; a script that fails before saving
// leaves the file as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "XqvTestSupport.h"

namespace {

// Starts the built program in subprocesses and judges it from outside, by exit code, printed text
// and what other tools read from the files it leaves. SetUpTestSuite makes one project per suite
// inside the scratch folder of a TConsole, and tests that change a project work on a copy. Printed
// cuts the output down to the script's own text, Dump turns a project into text without ids, and
// ExpectGolden compares such text with a stored transcript. The library suite derives from the
// first one and builds a richer project on top of a copy of the same fixture.
const QString Golden = QStringLiteral(XQV_TEST_DATA_DIR "/console/");

// A scratch home for the program, so that its settings and runtime files
// stay out of the user's own.
class TConsole {
 public:
  TConsole() {
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "tmp"}) QDir().mkpath(FDir.file(QLatin1String(sub)));
    // The XDG base directory specification wants the runtime directory open to its owner alone,
    // and Qt complains about wider permissions, which would add noise to the output.
    QFile::setPermissions(FDir.file(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QString File(const QString& aName) const { return FDir.file(aName); }
  xqvtest::ProcessResult Run(const QStringList& aArgs) const {
    QStringList env;
    for (const char* v : {"HOME=home", "XDG_CONFIG_HOME=config", "XDG_DATA_HOME=data", "XDG_CACHE_HOME=cache",
                          "XDG_RUNTIME_DIR=runtime", "TMPDIR=tmp"}) {
      const QString kv = QString::fromLatin1(v);
      // Turns the relative folder into an absolute one, so "HOME=home" becomes HOME=<scratch
      // folder>/home whatever directory the program is started from.
      env << kv.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + FDir.file(kv.section(QLatin1Char('='), 1));
    }
    return xqvtest::runProcess(xqvtest::binDir() + QStringLiteral("/xqv10"), aArgs, {}, 120000, env);
  }
  // Runs a script file of the console fixtures on a project.
  xqvtest::ProcessResult Script(const QString& aProject, const QString& aScript) const {
    return Run({aProject, QStringLiteral("-silent"), QStringLiteral("script"), QStringLiteral("-file=") + Golden + aScript});
  }
  // The same for a script naming files of this home as "@DIR@/...".
  xqvtest::ProcessResult ScriptHere(const QString& aProject, const QString& aScript) const {
    // The scratch folder has a new name in each run, so a stored script cannot spell it out. The
    // filled-in text is written to the scratch folder as "run-" plus the script's name, and the
    // stored script stays as it is.
    const QString text = QString::fromUtf8(xqvtest::readFile(Golden + aScript)).replace(QStringLiteral("@DIR@"), FDir.path());
    const QString path = FDir.file(QStringLiteral("run-") + aScript);
    xqvtest::writeFile(path, text.toUtf8());
    return Run({aProject, QStringLiteral("-silent"), QStringLiteral("script"), QStringLiteral("-file=") + path});
  }
  QString Dir() const { return FDir.path(); }

 private:
  xqvtest::TempDir FDir;
};

// What the script printed: the lines between the run's start and its end.
QString Printed(const QByteArray& aOut) {
  const QString out = QString::fromUtf8(aOut);
  const QString start = QStringLiteral("(i) [GLOBAL] - Running...\n");
  const qsizetype b = out.indexOf(start);
  // Without the start line the whole output is returned behind a marker, so the comparison fails
  // and shows what the program said instead.
  if (b < 0) return QStringLiteral("<not run>\n") + out;
  // Searched from the end, so that a script printing the same words does not cut its own
  // transcript short.
  const qsizetype e = out.lastIndexOf(QStringLiteral("(i) [GLOBAL] - Done."));
  // The start line is 26 characters long, so with b = 10 and e = 50 the result is the 14
  // characters from position 36. When the closing line is absent e is -1, and the text runs to the
  // end of the output.
  return out.mid(b + start.size(), (e > b ? e : out.size()) - b - start.size());
}

QString Sql(const QString& aFile, const QString& aStatements) {
  // A failing statement marks the test as failed but does not stop it, and the caller still gets
  // whatever was printed. The output ends with a newline, which is why callers that want a single
  // value trim it.
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), aFile, aStatements});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  return QString::fromUtf8(r.out);
}

// The fixture's rows, by captions (ids are new in every run).
QString Dump(const QString& aFile) {
  // Parents and linked rows are joined in to print captions where the tables hold ids. The row
  // lists are ordered because SQLite promises no order without it, and a transcript would
  // otherwise change from run to run. The "--" lines mark where one table ends and the next
  // begins. A new column or table has to be added here before the golden files can notice it.
  return Sql(aFile, QStringLiteral(
      "select t.caption, coalesce(p.caption, '-'), t.\"order\", t.helpid, t.helpcontext, t.visibility, t.description "
      "  from topics t left join topics p on p.idtopics = t.idparent order by t.helpid;"
      "select '--keywords';"
      "select t.caption, k.caption from topics_keywords a join topics t on t.idtopics = a.idtopic "
      "  join keywords k on k.idkeywords = a.idkeyword order by 1, 2;"
      "select count(*) from topics_keywords a join topics t on t.idtopics = a.idtopic "
      "  where t.idparent = 'B83B441ACA1447F09375D76FE462A435';"
      "select '--tags';"
      "select t.caption, a.tagName from topics_tags a join topics t on t.idtopics = a.idtopic order by 1, 2;"
      "select '--properties';"
      "select t.caption, a.key, a.value from topicsproperties a join topics t on t.idtopics = a.idtopic order by 1, 2;"
      "select '--topic meta';"
      "select t.caption, a.key, a.value from topicsmeta a join topics t on t.idtopics = a.idtopic order by 1, 2;"
      "select '--keyword meta';"
      "select k.caption, m.key, m.value from keywordsmeta m join keywords k on k.idkeywords = m.idkeywords order by 1, 2;"
      "select '--project';"
      "select key, value from projectsmeta order by key;"
      "select author, summary, copyright, version, language, charset, "
      "  (select caption from topics where idtopics = iddefaulttopic) from projects;"));
}

void ExpectGolden(const QString& aGot, const QString& aName) {
  const QString path = Golden + aName;
  // With the variable set the stored transcript is overwritten and nothing is compared, so such a
  // run passes whatever the program printed. Use it after an intended change, then read the
  // differences in the golden files.
  if (qEnvironmentVariableIsSet("XQV_UPDATE_GOLDEN")) xqvtest::writeFile(path, aGot.toUtf8());
  else EXPECT_EQ(aGot.toStdString(), QString::fromUtf8(xqvtest::readFile(path)).toStdString()) << aName.toStdString();
}

QByteArray Sha256(const QString& aFile) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sha256sum"), {aFile});
  // The tool prints the 64 hex digits first and the file name after them; the name is cut off so
  // that digests of different files can be compared.
  return r.out.left(64);
}

class ScriptApiConsole : public ::testing::Test {
 protected:
  // GoogleTest calls this once for each suite, and the library suite inherits it, so both suites
  // get a scratch folder and a fixture of their own. Returning early leaves Console null, which
  // SetUp turns into a skip.
  static void SetUpTestSuite() {
    if (!QFileInfo(xqvtest::binDir() + QStringLiteral("/xqv10")).isExecutable() || !xqvtest::haveTool(QStringLiteral("sqlite3")))
      return;
    Console = new TConsole();
    Fixture = Console->File(QStringLiteral("fixture.xqv"));
    SetupRun = new xqvtest::ProcessResult(Console->Run(
        {QStringLiteral("-silent"), QStringLiteral("script"),
         QStringLiteral("-x=XqvProjects.NewProject('%1'); XqvProjects.SaveProject;").arg(Fixture)}));
    // The rows below need the ids of a project that exists. The failed result is kept, and SetUp
    // reports its output in each test.
    if (SetupRun->exitCode != 0) return;
    // The program makes new ids for each project, so the project and the root keyword are read
    // back before rows can refer to them. This has to happen while the root is the one row in
    // keywords, because the whole output is used as a single id.
    const QString project = Sql(Fixture, QStringLiteral("select idproject from projects;")).trimmed();
    const QString root = Sql(Fixture, QStringLiteral("select idkeywords from keywords;")).trimmed();
    // %1 is the root keyword, which becomes the parent of both new ones, and %2 is the project.
    // Both are filled in by one arg call, so text from the first value is not searched for the
    // second marker.
    Sql(Fixture, QStringLiteral("insert into keywords values ('KW000000000000000000000000000001', '%1', 'Install', '%2', null);"
                                "insert into keywords values ('KW000000000000000000000000000002', '%1', 'Setup', '%2', null);"
                                "insert into tags values ('Beta', '%2', null);")
                     .arg(root, project));
    *SetupRun = Console->Script(Fixture, QStringLiteral("setup.pas"));
  }
  static void TearDownTestSuite() {
    delete SetupRun;
    delete Console;
    // The pointers are shared with the derived suite. If its SetUpTestSuite returned early, SetUp
    // would otherwise find a pointer to a deleted object and not skip.
    SetupRun = nullptr;
    Console = nullptr;
  }
  void SetUp() override {
    XQV_REQUIRE_TOOL("sqlite3");
    // Tested before SetupRun is read, because both are null when the suite could not be prepared.
    if (!Console) GTEST_SKIP() << "xqv10 is not built";
    ASSERT_EQ(SetupRun->exitCode, 0) << SetupRun->out.constData();
  }
  // A copy of the fixture for one test.
  QString Copy(const QString& aName) {
    const QString path = Console->File(aName);
    // QFile::copy refuses to overwrite, so a file left under this name has to go first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(Fixture, path));
    return path;
  }
  static TConsole* Console;
  static QString Fixture;
  static xqvtest::ProcessResult* SetupRun;
};
TConsole* ScriptApiConsole::Console = nullptr;
QString ScriptApiConsole::Fixture;
xqvtest::ProcessResult* ScriptApiConsole::SetupRun = nullptr;

}  // namespace

TEST_F(ScriptApiConsole, SetupScriptFillsTheFixture) {
  ExpectGolden(Printed(SetupRun->out), QStringLiteral("setup.out"));
  ExpectGolden(Dump(Fixture), QStringLiteral("setup.sql.out"));
}

TEST_F(ScriptApiConsole, TemplateLikeScriptsReadTheFixture) {
  const QString project = Copy(QStringLiteral("read.xqv"));
  const QByteArray before = Sha256(project);
  // Both scripts run on the same copy, and the digest is compared after the second, so a write by
  // either one shows up.
  for (const char* name : {"walk", "generator"}) {
    const xqvtest::ProcessResult r = Console->Script(project, QString::fromLatin1(name) + QStringLiteral(".pas"));
    EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.out.constData();
    ExpectGolden(Printed(r.out), QString::fromLatin1(name) + QStringLiteral(".out"));
  }
  // reading (and changing without saving) leaves the file as it was
  EXPECT_EQ(Sha256(project), before);
}

TEST_F(ScriptApiConsole, ChangesReachTheFileWhenSaved) {
  const QString project = Copy(QStringLiteral("changed.xqv"));
  const xqvtest::ProcessResult r = Console->Script(project, QStringLiteral("modify.pas"));
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
  ExpectGolden(Printed(r.out), QStringLiteral("modify.out"));
  // sqlite3 opens the file after the program has ended, so a change that stayed in memory would be
  // missing here.
  ExpectGolden(Dump(project), QStringLiteral("modify.sql.out"));
}

TEST_F(ScriptApiConsole, AFailureBeforeSavingLeavesTheFileUnchanged) {
  XQV_REQUIRE_TOOL("sha256sum");
  const QString project = Copy(QStringLiteral("failed.xqv"));
  const QByteArray before = Sha256(project);
  // Rules out an empty digest, which would equal another empty one and make the comparison below
  // pass without proof.
  ASSERT_EQ(before.size(), 64);
  const xqvtest::ProcessResult r = Console->Script(project, QStringLiteral("raise.pas"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.contains("[X] [GLOBAL] - [Error] script (6, 1): Exception: stopped before saving")) << r.out.constData();
  EXPECT_EQ(Sha256(project), before);
  EXPECT_EQ(Dump(project), Dump(Fixture));
}

TEST_F(ScriptApiConsole, SecretsAreStoredEnciphered) {
  const QString project = Copy(QStringLiteral("secrets.xqv"));
  const xqvtest::ProcessResult r = Console->Script(project, QStringLiteral("secrets.pas"));
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
  EXPECT_EQ(Printed(r.out).toStdString(), "[open sesame] [second secret]\n[] [] [] []\n[]\n");
  // Shows that there are rows to search; with an empty table the checks below would pass for
  // nothing.
  EXPECT_EQ(Sql(project, QStringLiteral("select count(*) from secrets;")).trimmed(), QStringLiteral("2"));
  const QString rows = Sql(project, QStringLiteral("select * from secrets;"));
  // Names and passwords are searched for as well as stored values, in any case, so none of these
  // may stand readable in a row.
  for (const char* clear : {"B1Pdf", "OwnerPass", "UserPass", "open sesame", "second secret", "p4ss word", "Gone", "short lived"})
    EXPECT_FALSE(rows.contains(QLatin1String(clear), Qt::CaseInsensitive)) << clear << "\n" << rows.toStdString();
  // the next run of the program reads them back
  const xqvtest::ProcessResult again = Console->Run(
      {project, QStringLiteral("-silent"), QStringLiteral("script"),
       QStringLiteral("-x=PrintLn(XqvSecrets.GetSecret('B1PdfOwnerPass'), '|', XqvSecrets.GetSecret('B1PdfUserPass', 'p4ss word'));")});
  EXPECT_EQ(Printed(again.out).toStdString(), "open sesame|second secret\n");
}

// A date crosses as the days since 30 December 1899 (TDateTime), the same
// value sqlite3 computes from the stored text.
TEST_F(ScriptApiConsole, DatesCrossAsDays) {
  // Runs on the shared fixture without a copy, because the script just reads a date and does not
  // save.
  const xqvtest::ProcessResult r = Console->Run(
      {Fixture, QStringLiteral("-silent"), QStringLiteral("script"),
       QStringLiteral("-x=PrintLn(FloatToStr(XqvTopics.GetTopicCreationDateTime(XqvTopicsEx.FindTopicWithHelpId('Install'))));")});
  bool ok = false;
  const double days = Printed(r.out).trimmed().toDouble(&ok);
  ASSERT_TRUE(ok) << r.out.constData();
  const double stored = Sql(Fixture, QStringLiteral("select julianday(datecreated) - julianday('1899-12-30') from topics "
                                                    "where helpid = 'Install';")).trimmed().toDouble();
  // 36526 days after 30 December 1899 is 1 January 2000, so a zero date or one counted from a much
  // later epoch fails here, even if both sides agreed.
  EXPECT_GT(days, 36526.0);
  // A millionth of a day is about 0.09 seconds, which leaves room for rounding in the printed
  // number but not for a difference of one second.
  EXPECT_NEAR(days, stored, 1e-6);
}

// The library fixture: the topics fixture with builds (actions of both
// kinds, meta, styles, statuses, tags), library items of several kinds (one
// linked to a file) and a keyword hierarchy, made by a script and saved.
class ScriptApiConsoleLibrary : public ScriptApiConsole {
 protected:
  static void WritePng(const QString& aPath, int aWidth, int aHeight) {
    QImage image(aWidth, aHeight, QImage::Format_RGB32);
    for (int y = 0; y < aHeight; ++y)
      for (int x = 0; x < aWidth; ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256));
    ASSERT_TRUE(image.save(aPath, "PNG"));
  }
  void SetUp() override {
    ScriptApiConsole::SetUp();
    // A skip or a fatal failure in the base SetUp ends just that function, so it has to be asked
    // for here, before Console is used; it may be null.
    if (IsSkipped() || HasFatalFailure()) return;
    // The first test to get here builds the project and the later ones reuse it through the static
    // path. The three pictures are written before the script runs, with different sizes so that
    // they cannot be mistaken for one another.
    if (Library.isEmpty()) {
      WritePng(Console->File(QStringLiteral("logo.png")), 24, 16);
      WritePng(Console->File(QStringLiteral("banner.png")), 60, 12);
      WritePng(Console->File(QStringLiteral("photo.png")), 37, 23);
      Library = Copy(QStringLiteral("library.xqv"));
      const xqvtest::ProcessResult r = Console->ScriptHere(Library, QStringLiteral("lib_setup.pas"));
      ASSERT_EQ(r.exitCode, 0) << r.out.constData();
      ExpectGolden(Printed(r.out), QStringLiteral("lib_setup.out"));
    }
  }
  // A copy of the library fixture.
  QString CopyLibrary(const QString& aName) {
    const QString path = Console->File(aName);
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(Library, path));
    return path;
  }
  // Paths in the output contain the scratch folder, whose name changes from run to run, so it is
  // replaced by a fixed word before the comparison.
  QString Here(const QByteArray& aOut) { return Printed(aOut).replace(Console->Dir(), QStringLiteral("<dir>")); }
  static QString Library;
};
QString ScriptApiConsoleLibrary::Library;

TEST_F(ScriptApiConsoleLibrary, EdgeCasesAsOneTranscript) {
  const QString project = CopyLibrary(QStringLiteral("lib-read.xqv"));
  const xqvtest::ProcessResult r = Console->Script(project, QStringLiteral("lib_read.pas"));
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
  ExpectGolden(Here(r.out), QStringLiteral("lib_read.out"));
}

TEST_F(ScriptApiConsoleLibrary, SideTableChangesReachTheFile) {
  XQV_REQUIRE_TOOL("md5sum");
  const QString project = CopyLibrary(QStringLiteral("lib-modify.xqv"));
  const xqvtest::ProcessResult r = Console->ScriptHere(project, QStringLiteral("lib_modify.pas"));
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
  ExpectGolden(Here(r.out), QStringLiteral("lib_modify.out"));
  // "properties is null" prints as 1 or 0, and length() of a blob counts its bytes. The transcript
  // thus shows the size of the override's content, while the bytes themselves are compared through
  // checksums below.
  ExpectGolden(Sql(project, QStringLiteral(
                   "select name, kind from builds where kind = 'html';"
                   "select '--actions';"
                   "select a.\"order\", a.name, a.kind, a.enabled from builds_actions a join builds b on b.idbuilds = a.idbuild "
                   "  order by a.\"order\";"
                   "select '--styles';"
                   "select name, enabled, content from builds_styles order by name;"
                   "select '--overrides';"
                   "select enabled, properties is null, length(c.content) from builds_library_overrides o "
                   "  join builds_library_overrides_content c on c.idbuild = o.idbuild and c.idlibraryitem = o.idlibraryitem;"
                   "select '--statuses';"
                   "select \"order\", caption from status order by \"order\";"
                   "select '--keywords';"
                   "select k.caption, coalesce(p.caption, '-') from keywords k left join keywords p on p.idkeywords = k.idparent "
                   "  order by k.caption;")),
               QStringLiteral("lib_modify.sql.out"));
  // the override's blob is the whole stream the script held at its end
  const QString blob = Console->File(QStringLiteral("override.bin"));
  // writefile belongs to the sqlite3 shell and stores the bytes as they are, where a plain select
  // would print them as text. It runs once per row into the same file, so this relies on the table
  // holding one override.
  Sql(project, QStringLiteral("select writefile('%1', content) from builds_library_overrides_content;").arg(blob));
  const auto md5 = [](const QString& aFile) { return xqvtest::runProcess(QStringLiteral("md5sum"), {aFile}).out.left(32); };
  EXPECT_EQ(md5(blob), md5(Console->File(QStringLiteral("logo.png"))));
  // Two failed md5sum runs would give equal empty strings, so the length is checked too.
  EXPECT_EQ(md5(blob).size(), 32);
}

TEST_F(ScriptApiConsoleLibrary, PicturesCrossByteForByte) {
  XQV_REQUIRE_TOOL("cmp");
  const QString project = CopyLibrary(QStringLiteral("lib-picture.xqv"));
  const xqvtest::ProcessResult r = Console->ScriptHere(project, QStringLiteral("lib_picture.pas"));
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
  // 37 x 23 is the size photo.png was given in SetUp, so the two have to change together.
  EXPECT_EQ(Here(r.out).toStdString(), "True\n37 x 23 False\nTrue\nTrue\nFalse\nFalse True\nTrue True\nsaved\n");
  const QString blob = Console->File(QStringLiteral("photo.bin"));
  Sql(project, QStringLiteral("select writefile('%1', c.content) from libraryitemscontent c join libraryitems i "
                              "on i.idlibraryitems = c.idlibraryitems where i.caption = 'Photo';")
                   .arg(blob));
  // cmp ends with 0 when the files are identical byte for byte, which a picture that was decoded
  // and encoded again would hardly be.
  const xqvtest::ProcessResult same = xqvtest::runProcess(QStringLiteral("cmp"), {blob, Console->File(QStringLiteral("photo.png"))});
  EXPECT_EQ(same.exitCode, 0) << same.out.constData();
  EXPECT_EQ(Sql(project, QStringLiteral("select count(*) from libraryitems where caption = 'Photo copy';")).trimmed(),
            QStringLiteral("0"));
}

// Without a main window the debug operations change no window and report
// nothing; the recent lists of the program settings still end holding only
// the sample entries (the project just opened is no longer among them).
TEST_F(ScriptApiConsole, DebugPreparesTheRecentListsWithoutAWindow) {
  const QString project = Copy(QStringLiteral("debug.xqv"));
  const xqvtest::ProcessResult r = Console->Run(
      {project, QStringLiteral("-silent"), QStringLiteral("script"),
       QStringLiteral("-x=XqvDebug.SetMainFormSize; XqvDebug.SetMainFormSize(800); XqvDebug.CleanMainFormCaption; "
                      "XqvDebug.PrepareForScreencast; PrintLn('done');")});
  ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  EXPECT_EQ(Printed(r.out).toStdString(), "done\n");
  const QString ini =
      QString::fromUtf8(xqvtest::readFile(Console->File(QStringLiteral("config/Morvane Software/Scrivane/V10/Program.ini"))));
  const QString folder = Console->File(QStringLiteral("home/Documents/Scrivane/Projects"));
  // Returns the lines of one group of the settings file. For "RecentPlaces" at b = 0 the text
  // starts at 12 + 3 = 15, past both brackets and the newline. It ends before the next line that
  // opens with a bracket, or at the end of the file for the last group. A missing group gives an
  // empty string, which fails the comparison.
  auto group = [&](const QString& aName) {
    const qsizetype b = ini.indexOf(QLatin1Char('[') + aName + QLatin1String("]\n"));
    if (b < 0) return QString();
    const qsizetype s = b + aName.size() + 3;
    const qsizetype e = ini.indexOf(QLatin1String("\n["), s);
    return ini.mid(s, e < 0 ? -1 : e + 1 - s).trimmed();
  };
  // The whole group is compared, so one more entry, such as the project just opened, fails the
  // test.
  EXPECT_EQ(group(QStringLiteral("RecentProjects")).toStdString(),
            QStringLiteral("0=%1/Scrivane User Manual.xqv\n1=%1/Scrivane Tutorial.xqv").arg(folder).toStdString());
  EXPECT_EQ(group(QStringLiteral("RecentPlaces")).toStdString(), QStringLiteral("0=%1").arg(folder).toStdString());
}

// A hidden editor in the real program: what it gives out passes the tools
// its readers trust, and the topic content it stores is the very stream the
// script saved (the checksum sqlite3 shows is that file's md5sum).
TEST_F(ScriptApiConsoleLibrary, AHiddenEditorBuildsATopic) {
  XQV_REQUIRE_TOOL("xmllint");
  XQV_REQUIRE_TOOL("cmark");
  XQV_REQUIRE_TOOL("md5sum");
  const QString project = CopyLibrary(QStringLiteral("editor.xqv"));
  const xqvtest::ProcessResult r = Console->ScriptHere(project, QStringLiteral("editor.pas"));
  ASSERT_EQ(r.exitCode, 0) << r.out.constData();
  // The picture is logo.png at 24 x 16. Doubled in proportion it is 48 x 32, and setting the
  // height alone to 64 leaves the width at 48.
  EXPECT_EQ(Here(r.out).toStdString(),
            "picture 24 x 16 True\nproportional 48 x 32\nheight only 48 x 64\naligned True\nused 1 True\ncss True\ntext "
            "True\nsaved\n");
  const xqvtest::ProcessResult lint =
      xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), Console->File(QStringLiteral("editor.html"))});
  EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
  // The HTML parser recovers from bad markup and can still end with 0, so its messages count as
  // failures too.
  EXPECT_TRUE(lint.err.isEmpty()) << lint.err.constData();
  // The Markdown is judged by how a CommonMark parser reads it, not by its exact characters. The
  // list item without a paragraph inside it also shows that the list came out tight, with no blank
  // lines between its items.
  const QString md = QString::fromUtf8(xqvtest::runProcess(QStringLiteral("cmark"), {Console->File(QStringLiteral("editor.md"))}).out);
  EXPECT_TRUE(md.contains(QStringLiteral("<h1>Guide</h1>"))) << md.toStdString();
  EXPECT_TRUE(md.contains(QStringLiteral("<li>First step</li>"))) << md.toStdString();
  EXPECT_TRUE(md.contains(QStringLiteral("<a href=\"https://example.org/guide\">the site</a>"))) << md.toStdString();
  const QByteArray md5 = xqvtest::runProcess(QStringLiteral("md5sum"), {Console->File(QStringLiteral("editor.bin"))}).out.left(32);
  EXPECT_EQ(md5.size(), 32);
  // md5sum prints lower-case digits and the comparison minds the case, so the stored checksum is
  // lowered first.
  EXPECT_EQ(Sql(project, QStringLiteral("select lower(c.checksum) from topicscontent c join topics t on t.idtopics = c.idtopics "
                                        "where t.caption = 'Install';"))
                .trimmed()
                .toLatin1(),
            md5);
}
