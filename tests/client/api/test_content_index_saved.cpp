// The content index through the real server library: keywords, topic
// keywords, statuses, tags, topic meta and custom properties made on a new
// project reach the file on save, as sqlite3 reads it from outside, and a
// deleted topic and keyword leave exactly the rows the cascades name.
#include <QDir>

#include "u_Cli_Func_Objects.h"
#include "XqvContentFixture.h"
#include "u_Cli_Func_Projects.h"

namespace {

// Returns the trimmed output of the sqlite3 tool: several rows are separated by line breaks, and a
// query without rows gives an empty string.
QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  return QString::fromUtf8(r.out).trimmed();
}

// SetUp makes only the connection; creating, saving, closing and reopening the project is up to
// the test.
class ContentIndexSaved : public ::testing::Test {
 protected:
  void SetUp() override {
    XqvTestBus();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  }
  // The temporary folder is declared after the connection and would be destroyed before it, so the
  // connection is dropped here while the folder still exists.
  void TearDown() override { m.reset(); }
  // A topic straight in the topics table (the topic tree has its own object).
  void Topic(const QString& anId) {
    // Writes the row field by field, directly below the project topic; the new row is complete
    // only with Post.
    TXqvMemDataTable& t = *m->DoGetTable_API(QStringLiteral("topics"));
    t.Append();
    t.SetValue(QStringLiteral("idtopics"), anId);
    t.SetValue(QStringLiteral("idparent"), QString::fromLatin1(kXqvProjectTopicId));
    t.SetValue(QStringLiteral("caption"), anId);
    t.Post();
  }
  std::unique_ptr<TmodDataConnection> m;
  xqvtest::TempDir dir;
};

}  // namespace

// Works in three rounds: fill a new project and read the file from outside, reopen it to delete
// one topic and one keyword and read the file again, then reopen it once more and read through the
// function objects.
TEST_F(ContentIndexSaved, RowsReachTheFileAsWritten) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString file = dir.file(QStringLiteral("index.xqv"));
  XqvProjects->NewProject(file);
  const QString pk = XqvKeywords->GetProjectKeyword();
  ASSERT_EQ(pk, QString::fromLatin1(kXqvProjectKeywordId));
  // The new project's statuses: the built-in one first, four in all.
  ASSERT_EQ(XqvStatus->GetStatusCount(), 4);
  EXPECT_EQ(XqvStatus->GetStatusFirst(), QString::fromLatin1(kXqvBuiltInStatusId));
  // Orders count from 0, so the fifth status gets order 4.
  const QString st = XqvStatus->CreateStatus();
  EXPECT_EQ(XqvStatus->GetStatusOrder(st), 4);
  // The apostrophe shows that values are written correctly even when they contain the SQL quote
  // character.
  XqvStatus->SetStatusCaption(st, QStringLiteral("Needs O'Brien"));
  XqvStatus->SetStatusColor(st, 0x0000FF);

  const QString k1 = XqvKeywords->CreateKeyword(), k2 = XqvKeywords->CreateKeyword();
  XqvKeywords->SetKeywordCaption(k1, QStringLiteral("Install"));
  XqvKeywords->SetKeywordCaption(k2, QStringLiteral("install"));  // a sibling's caption: numbered
  // This keyword keeps its default caption and moves below k1, so that deleting k1 later has a
  // child to take along.
  const QString k3 = XqvKeywords->CreateKeyword();
  XqvKeywords->MoveKeyword(k3, k1, xkamAddChild);
  XqvKeywordsMeta->SetItemMetaStringValue(k1, QStringLiteral("Colour"), QStringLiteral("red"));
  Topic(QStringLiteral("T1"));
  Topic(QStringLiteral("T2"));
  // Makes four rows, three for T1 and one that joins T2 to k3. Deleting T1 removes the first three
  // and deleting k1 with its child k3 the last, which is why the table is empty in the end.
  for (const QString& k : {k1, k2, k3}) XqvTopicsKeywords->AssociateTopicWithKeyword(QStringLiteral("T1"), k);
  XqvTopicsKeywords->AssociateTopicWithKeyword(QStringLiteral("T2"), k3);
  // The outer blanks are cut off, so the tag is found as "Print" on the next line. "pdf" is a
  // system tag: it can be associated without being created and does not appear in the tags table.
  XqvTags->CreateTag(QStringLiteral(" Print "));
  XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("T1"), QStringLiteral("Print"));
  XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("T1"), QStringLiteral("pdf"));
  XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("T2"), QStringLiteral("pdf"));
  // Both topics get the same property and meta value, so after T1 is deleted the rows of T2 must
  // be the only ones left.
  for (const char* t : {"T1", "T2"}) {
    XqvTopicsProperties->SetTopicCustomPropertyValue(QString::fromLatin1(t), QStringLiteral("Owner"), QStringLiteral("Ann"));
    XqvTopicsMeta->SetItemMetaBoolValue(QString::fromLatin1(t), QStringLiteral("PageBreakBefore"), true);
  }
  XqvProjects->SaveProject();
  // Read before the project is closed; it is compared with the saved rows and with what
  // OpenProject returns.
  const QString id = XqvProjects->GetProjectId();
  XqvProjects->CloseProject();  // sqlite3 reads the file while the program has it closed

  // The colour 0x0000FF is stored as the plain number 255.
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT caption||'|'||\"order\"||'|'||color||'|'||idproject FROM status WHERE idstatus='%1'").arg(st)),
            QStringLiteral("Needs O'Brien|4|255|") + id);
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT caption FROM keywords WHERE idparent='%1' ORDER BY caption").arg(pk)),
            QStringLiteral("Install\ninstall 1"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT caption||'|'||idparent FROM keywords WHERE idkeywords='%1'").arg(k3)),
            QStringLiteral("New keyword|") + k1);
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT caption FROM keywords WHERE idkeywords='%1'").arg(pk)), QStringLiteral("Project keywords"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT key||'='||value FROM keywordsmeta WHERE idkeywords='%1'").arg(k1)),
            QStringLiteral("Colour=red"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT count(*) FROM topics_keywords")), QStringLiteral("4"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT name FROM tags")), QStringLiteral("Print"));
  // The joined text is sorted by byte value, where capitals precede small letters, so "T1|Print"
  // comes before "T1|pdf".
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT idtopic||'|'||tagName FROM topics_tags ORDER BY 1")),
            QStringLiteral("T1|Print\nT1|pdf\nT2|pdf"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT idtopic||'|'||key||'|'||value FROM topicsproperties ORDER BY 1")),
            QStringLiteral("T1|Owner|Ann\nT2|Owner|Ann"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT value FROM topicsmeta WHERE idtopic='T1' AND key='PageBreakBefore'")),
            QStringLiteral("-1"));

  // Deleting topic T1 and keyword k1 (with k3 below it): exactly their rows go.
  ASSERT_EQ(XqvProjects->OpenProject(file, false), id);
  // The topic is deleted as a plain table row, so the removal of its keywords, tags, properties
  // and meta values must follow from the table itself.
  TXqvMemDataTable& topics = *m->DoGetTable_API(QStringLiteral("topics"));
  ASSERT_TRUE(topics.Locate(QStringLiteral("idtopics"), {QStringLiteral("T1")}));
  topics.Delete();
  ASSERT_TRUE(XqvKeywords->DeleteKeyword(k1));
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT idtopic||'|'||idkeyword FROM topics_keywords")), QString());
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT count(*) FROM keywords")), QStringLiteral("2"));  // project keyword and k2
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT count(*) FROM keywordsmeta")), QStringLiteral("0"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT idtopic||'|'||tagName FROM topics_tags")), QStringLiteral("T2|pdf"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT idtopic FROM topicsproperties")), QStringLiteral("T2"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT idtopic FROM topicsmeta")), QStringLiteral("T2"));
  // Only the association of T1 with the tag is gone; the tag itself stays, although no topic uses
  // it any more.
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT name FROM tags")), QStringLiteral("Print"));

  // Reopened, the index reads back.
  ASSERT_EQ(XqvProjects->OpenProject(file, false), id);
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(k2), QStringLiteral("install 1"));
  // The status is found by its caption without regard to letter case.
  EXPECT_EQ(XqvStatus->GetStatusByCaption(QStringLiteral("needs o'brien")), st);
  EXPECT_EQ(XqvTopicsTags->GetTagsAssociatedWithTopic(QStringLiteral("T2")), QStringList{QStringLiteral("pdf")});
}
