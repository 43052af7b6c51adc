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

#include "XqvTestSupport.h"

namespace {

const QString Golden = QStringLiteral(XQV_TEST_DATA_DIR "/console/");

// A scratch home for the program, so that its settings and runtime files
// stay out of the user's own.
class TConsole {
 public:
  TConsole() {
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "tmp"}) QDir().mkpath(FDir.file(QLatin1String(sub)));
    QFile::setPermissions(FDir.file(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QString File(const QString& aName) const { return FDir.file(aName); }
  xqvtest::ProcessResult Run(const QStringList& aArgs) const {
    QStringList env;
    for (const char* v : {"HOME=home", "XDG_CONFIG_HOME=config", "XDG_DATA_HOME=data", "XDG_CACHE_HOME=cache",
                          "XDG_RUNTIME_DIR=runtime", "TMPDIR=tmp"}) {
      const QString kv = QString::fromLatin1(v);
      env << kv.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + FDir.file(kv.section(QLatin1Char('='), 1));
    }
    return xqvtest::runProcess(xqvtest::binDir() + QStringLiteral("/xqv10"), aArgs, {}, 120000, env);
  }
  // Runs a script file of the console fixtures on a project.
  xqvtest::ProcessResult Script(const QString& aProject, const QString& aScript) const {
    return Run({aProject, QStringLiteral("-silent"), QStringLiteral("script"), QStringLiteral("-file=") + Golden + aScript});
  }

 private:
  xqvtest::TempDir FDir;
};

// What the script printed: the lines between the run's start and its end.
QString Printed(const QByteArray& aOut) {
  const QString out = QString::fromUtf8(aOut);
  const QString start = QStringLiteral("(i) [GLOBAL] - Running...\n");
  const qsizetype b = out.indexOf(start);
  if (b < 0) return QStringLiteral("<not run>\n") + out;
  const qsizetype e = out.lastIndexOf(QStringLiteral("(i) [GLOBAL] - Done."));
  return out.mid(b + start.size(), (e > b ? e : out.size()) - b - start.size());
}

QString Sql(const QString& aFile, const QString& aStatements) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), aFile, aStatements});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  return QString::fromUtf8(r.out);
}

// The fixture's rows, by captions (ids are new in every run).
QString Dump(const QString& aFile) {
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
  if (qEnvironmentVariableIsSet("XQV_UPDATE_GOLDEN")) xqvtest::writeFile(path, aGot.toUtf8());
  else EXPECT_EQ(aGot.toStdString(), QString::fromUtf8(xqvtest::readFile(path)).toStdString()) << aName.toStdString();
}

QByteArray Sha256(const QString& aFile) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sha256sum"), {aFile});
  return r.out.left(64);
}

class ScriptApiConsole : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!QFileInfo(xqvtest::binDir() + QStringLiteral("/xqv10")).isExecutable() || !xqvtest::haveTool(QStringLiteral("sqlite3")))
      return;
    Console = new TConsole();
    Fixture = Console->File(QStringLiteral("fixture.xqv"));
    SetupRun = new xqvtest::ProcessResult(Console->Run(
        {QStringLiteral("-silent"), QStringLiteral("script"),
         QStringLiteral("-x=XqvProjects.NewProject('%1'); XqvProjects.SaveProject;").arg(Fixture)}));
    if (SetupRun->exitCode != 0) return;
    const QString project = Sql(Fixture, QStringLiteral("select idproject from projects;")).trimmed();
    const QString root = Sql(Fixture, QStringLiteral("select idkeywords from keywords;")).trimmed();
    Sql(Fixture, QStringLiteral("insert into keywords values ('KW000000000000000000000000000001', '%1', 'Install', '%2', null);"
                                "insert into keywords values ('KW000000000000000000000000000002', '%1', 'Setup', '%2', null);"
                                "insert into tags values ('Beta', '%2', null);")
                     .arg(root, project));
    *SetupRun = Console->Script(Fixture, QStringLiteral("setup.pas"));
  }
  static void TearDownTestSuite() {
    delete SetupRun;
    delete Console;
    SetupRun = nullptr;
    Console = nullptr;
  }
  void SetUp() override {
    XQV_REQUIRE_TOOL("sqlite3");
    if (!Console) GTEST_SKIP() << "xqv10 is not built";
    ASSERT_EQ(SetupRun->exitCode, 0) << SetupRun->out.constData();
  }
  // A copy of the fixture for one test.
  QString Copy(const QString& aName) {
    const QString path = Console->File(aName);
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
  ExpectGolden(Dump(project), QStringLiteral("modify.sql.out"));
}

TEST_F(ScriptApiConsole, AFailureBeforeSavingLeavesTheFileUnchanged) {
  XQV_REQUIRE_TOOL("sha256sum");
  const QString project = Copy(QStringLiteral("failed.xqv"));
  const QByteArray before = Sha256(project);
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
  EXPECT_EQ(Sql(project, QStringLiteral("select count(*) from secrets;")).trimmed(), QStringLiteral("2"));
  const QString rows = Sql(project, QStringLiteral("select * from secrets;"));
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
  const xqvtest::ProcessResult r = Console->Run(
      {Fixture, QStringLiteral("-silent"), QStringLiteral("script"),
       QStringLiteral("-x=PrintLn(FloatToStr(XqvTopics.GetTopicCreationDateTime(XqvTopicsEx.FindTopicWithHelpId('Install'))));")});
  bool ok = false;
  const double days = Printed(r.out).trimmed().toDouble(&ok);
  ASSERT_TRUE(ok) << r.out.constData();
  const double stored = Sql(Fixture, QStringLiteral("select julianday(datecreated) - julianday('1899-12-30') from topics "
                                                    "where helpid = 'Install';")).trimmed().toDouble();
  EXPECT_GT(days, 36526.0);
  EXPECT_NEAR(days, stored, 1e-6);
}
