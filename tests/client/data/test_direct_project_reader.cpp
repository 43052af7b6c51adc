// Reading another project file directly: stores limited to the file's
// project, blobs and meta values, the links, and the refusals of a file
// that needs a migration or is no database at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "Xqv.Services.XqvSQLiteProject.h"
#include "XqvTestSupport.h"

namespace {

// The rows carry the cases the first test checks: TX belongs to P2 and must not show up, T2 holds
// NULL in helpcontext and datecreated, the T1 to K1 link is there twice, and L1 has a blob only in
// libraryitemssourcecontent. The script sets no schema version, which MakeDb adds.
const char* kSchema = R"SQL(
CREATE TABLE xqvmeta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE projects (idproject TEXT PRIMARY KEY, author TEXT);
CREATE TABLE topics (idtopics TEXT, idparent TEXT, "order" INTEGER, kind INTEGER, caption TEXT, helpcontext INTEGER,
                     datecreated TEXT, idproject TEXT);
CREATE TABLE topicscontent (idtopics TEXT, content BLOB);
CREATE TABLE topicsmeta (key TEXT, value TEXT, idtopic TEXT, idproject TEXT);
CREATE TABLE keywords (idkeywords TEXT, idparent TEXT, caption TEXT, idproject TEXT);
CREATE TABLE keywordsmeta (key TEXT, value TEXT, idkeywords TEXT, idproject TEXT);
CREATE TABLE topics_keywords (idtopic TEXT, idkeyword TEXT, idproject TEXT);
CREATE TABLE libraryitems (idlibraryitems TEXT, caption TEXT, kind INTEGER, source INTEGER, idproject TEXT);
CREATE TABLE libraryitemscontent (idlibraryitems TEXT, content BLOB);
CREATE TABLE libraryitemssourcecontent (idlibraryitems TEXT, content BLOB);
CREATE TABLE libraryitemsmeta (key TEXT, value TEXT, idlibraryitem TEXT, idproject TEXT);
CREATE TABLE builds (idbuilds TEXT, name TEXT, kind TEXT, enabled INTEGER, idproject TEXT);
CREATE TABLE buildsmeta (key TEXT, value TEXT, idbuild TEXT, idproject TEXT);
INSERT INTO projects VALUES ('P1', 'me');
INSERT INTO topics VALUES ('T1', '', 0, 0, 'First', 7, '2026-01-02 03:04:05.000', 'P1');
INSERT INTO topics VALUES ('T2', 'T1', 1, 0, 'Second', NULL, NULL, 'P1');
INSERT INTO topics VALUES ('TX', '', 0, 0, 'Other project', 0, NULL, 'P2');
INSERT INTO topicscontent VALUES ('T1', X'0102FF');
INSERT INTO topicsmeta VALUES ('k', 'v', 'T1', 'P1');
INSERT INTO keywords VALUES ('K1', '', 'alpha', 'P1');
INSERT INTO topics_keywords VALUES ('T1', 'K1', 'P1');
INSERT INTO topics_keywords VALUES ('T1', 'K1', 'P1');
INSERT INTO topics_keywords VALUES ('T2', 'K1', 'P1');
INSERT INTO libraryitems VALUES ('L1', 'pic', 1, 1, 'P1');
INSERT INTO libraryitemssourcecontent VALUES ('L1', X'AABB');
INSERT INTO builds VALUES ('B1', 'Web', 'html', -1, 'P1');
)SQL";

// Runs the script through the sqlite3 command line tool, so the file is not made by the reader
// under test. An empty aSchemaVersion leaves xqvmeta without a SchemaVersion row. The result tells
// only whether the tool ended with exit code 0.
bool MakeDb(const QString& aPath, const QString& aSchemaVersion) {
  QString sql = QString::fromLatin1(kSchema);
  if (!aSchemaVersion.isEmpty())
    sql += QStringLiteral("INSERT INTO xqvmeta VALUES ('SchemaVersion', '%1');").arg(aSchemaVersion);
  return xqvtest::runProcess(QStringLiteral("sqlite3"), {aPath}, sql.toUtf8()).exitCode == 0;
}

// Hands back the message of the expected exception, so that callers can compare its text; E must
// have Message(). Another std::exception, or none at all, is recorded as a failure without ending
// the test, and the caller gets an empty string.
template <class E, class F>
QString ExpectThrow(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "other exception: " << e.what();
    return {};
  }
  ADD_FAILURE() << "no exception";
  return {};
}

}  // namespace

TEST(DirectProjectReader, ReadsTheProjectsRowsBlobsMetaAndLinks) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  xqvtest::TempDir dir;
  const QString file = dir.file(QStringLiteral("p.xqv"));
  ASSERT_TRUE(MakeDb(file, QStringLiteral("9700")));
  // Taken before the repository opens the file, for the byte comparison after Close.
  const QByteArray before = xqvtest::readFile(file);
  // With an empty project id the repository finds the id itself, from column idproject of table
  // projects; the only row there is P1.
  auto repo = std::make_shared<TXqvSPDataRepository>(file, QStringLiteral("projects"), QStringLiteral("idproject"),
                                                     QString());
  EXPECT_EQ(repo->GetProjectId(), QStringLiteral("P1"));
  TXqvServiceXqvSQLiteProject svc;
  EXPECT_THROW(svc.Topics(), Exception);  // before Setup
  svc.Setup(repo);
  // A service is set up once: even the same repository is refused the second time.
  EXPECT_THROW(svc.Setup(repo), Exception);

  const QList<TXqvSPModelTopic> topics = svc.Topics().GetAll();
  ASSERT_EQ(topics.size(), 2);  // not the other project's row
  EXPECT_EQ(topics[0].caption, QStringLiteral("First"));
  EXPECT_EQ(topics[0].helpcontext, 7);
  EXPECT_EQ(topics[0].datecreated, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
  EXPECT_EQ(topics[1].helpcontext, 0);  // NULL reads as 0
  EXPECT_TRUE(svc.Topics().GetById(QStringLiteral("TX")).idtopics.isEmpty());
  // The blob holds 0xFF, which is not valid UTF-8, so it would not survive a detour through text.
  EXPECT_EQ(svc.Topics().GetStream(QStringLiteral("T1"), false), QByteArray("\x01\x02\xFF", 3));
  // The flag picks the second content source. Topics have none and throw, while library items read
  // theirs from libraryitemssourcecontent, the only table with a blob for L1.
  EXPECT_EQ(ExpectThrow<Exception>([&] { svc.Topics().GetStream(QStringLiteral("T1"), true); }),
            QStringLiteral("No content resolver configured for this store"));
  EXPECT_EQ(svc.LibraryItems().GetStream(QStringLiteral("L1"), true), QByteArray("\xAA\xBB", 2));
  EXPECT_EQ(svc.Topics().Meta().GetValue(QStringLiteral("T1"), QStringLiteral("k")), QStringLiteral("v"));
  EXPECT_TRUE(svc.Topics().Meta().GetValue(QStringLiteral("T1"), QStringLiteral("none")).isEmpty());
  // The meta tables of these three are empty, so this checks only that each store has one
  // configured.
  for (auto* s : std::initializer_list<TXqvSPEntityStoreBase*>{&svc.Builds(), &svc.Keywords(), &svc.LibraryItems()})
    EXPECT_NO_THROW(s->Meta());
  // The column holds -1, so a test for equality with 1 would read this build as disabled.
  EXPECT_TRUE(svc.Builds().GetAll().value(0).enabled);
  // The doubled T1 link must give T1 once.
  EXPECT_EQ(svc.TopicsKeywords().GetParentsForTarget(QStringLiteral("K1")),
            (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));
  EXPECT_EQ(svc.TopicsKeywords().GetTargetsForParent(QStringLiteral("T2")).value(0).caption, QStringLiteral("alpha"));

  // A store without a meta table, and statements that would write.
  TXqvSPEntityStore<TXqvSPModelKeyword> bare(&TXqvSPModelKeyword::FromDataSet, repo, QStringLiteral("keywords"),
                                             QStringLiteral("idkeywords"), TXqvSPContentResolver::Empty(),
                                             TXqvSPContentResolver::Empty());
  EXPECT_EQ(ExpectThrow<Exception>([&] { bare.Meta(); }), QStringLiteral("Meta is not configured for this store"));
  // The repository refuses the statement itself, so the rows stay even though the file is
  // writable.
  EXPECT_THROW(repo->Query(QStringLiteral("DELETE FROM topics"), {}), Exception);
  svc.Close();
  EXPECT_EQ(xqvtest::readFile(file), before);  // the file is untouched

  // A given project id is used as it is.
  TXqvSPDataRepository fixed(file, QStringLiteral("nosuchtable"), QStringLiteral("x"), QStringLiteral("P2"));
  // The table named above does not exist, so looking the id up could not have given P2.
  EXPECT_EQ(fixed.GetProjectId(), QStringLiteral("P2"));
}

TEST(DirectProjectReader, RefusesOldSchemasAndFilesThatAreNoDatabase) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  xqvtest::TempDir dir;
  const QString msg = QStringLiteral(
      "This project can't be opened because it needs a migration first. Open the project with the latest version of "
      "Scrivane first to migrate it.");
  // The empty version builds a file with no SchemaVersion row, which must be refused with the same
  // message as the older 9600.
  for (const QString& version : {QStringLiteral("9600"), QString()}) {
    const QString file = dir.file(QStringLiteral("v%1.xqv").arg(version));
    ASSERT_TRUE(MakeDb(file, version));
    // Opening an old file works; the refusal comes from Setup, so the repository is built outside
    // the checked call.
    auto repo = std::make_shared<TXqvSPDataRepository>(file, QStringLiteral("projects"), QStringLiteral("idproject"),
                                                       QString());
    TXqvServiceXqvSQLiteProject svc;
    EXPECT_EQ(ExpectThrow<EXqvProjectBadSchemaVersion>([&] { svc.Setup(repo); }), msg) << version.toStdString();
  }
  const QString text = dir.file(QStringLiteral("notes.xqv"));
  xqvtest::writeFile(text, "This is a text file, not a project.\n");
  // A folder and a FIFO are no files to read (SQLite would wait for a
  // writer of the FIFO for ever).
  const QString folder = dir.file(QStringLiteral("folder.xqv"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString fifo = dir.file(QStringLiteral("fifo.xqv"));
  // The mode gives the owner read and write access, so a refusal can't come from missing
  // permissions.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& path : {text, dir.file(QStringLiteral("missing.xqv")), folder, fifo}) {
    // Here the constructor has to throw, before any service is involved. Only the start of the
    // message is compared, up to the quoted path.
    const QString m = ExpectThrow<EXqvSQLiteBadFormat>(
        [&] { TXqvSPDataRepository(path, QStringLiteral("projects"), QStringLiteral("idproject"), QString()); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("Scrivane hasn't been able to open \"") + path + QStringLiteral("\".")))
        << m.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("missing.xqv"))));  // never created
}
