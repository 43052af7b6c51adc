// Topics through the real server library: sibling orders after an
// insertion and unique help ids reach the project file, a topic document
// written through the API is the stored blob with its MD5 checksum, and a
// project of 10,000 topics made in bulk survives save and reopen.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QBuffer>
#include <QDir>
#include <QFile>

#include "u_Cli_Func_Objects.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "XqvContentFixture.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// Runs the sqlite3 shell on the file and returns what it printed. Trimming drops the line end
// after the result, so callers can compare with the bare value.
QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  return QString::fromUtf8(r.out).trimmed();
}

class TopicsProject : public ::testing::Test {
 protected:
  void SetUp() override {
    XqvTestBus();
    XqvRegisterFuncObjects();
    // The connection loads the server library from the directory of the test binaries. It comes
    // before NewProject, which the tests need to have open.
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    ASSERT_TRUE(XqvTopics && XqvTopicsContent && XqvTopics_Fast);
    file = dir.file(QStringLiteral("toc.xqv"));
    XqvProjects->NewProject(file);
    ASSERT_TRUE(XqvProjects->GetProjectIsOpen());
  }
  void TearDown() override { m.reset(); }
  // Sets a sibling order straight in the table (the API keeps orders itself).
  void SetOrder(const QString& anId, int anOrder) {
    TXqvMemDataTable& t = *XqvTopics->DataTable();
    // Edit works on the cursor's row, so the row has to be found first. A failed ASSERT here
    // leaves this helper but not the test that called it.
    ASSERT_TRUE(t.Locate(QStringLiteral("idtopics"), {anId}));
    t.Edit();
    t.SetValue(QStringLiteral("order"), anOrder);
    t.Post();
  }
  xqvtest::TempDir dir;
  QString file;
  std::unique_ptr<TmodDataConnection> m;
};

}  // namespace

TEST_F(TopicsProject, OrdersHelpIdsAndContentReachTheFile) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  TXqvTopics& t = *XqvTopics;
  const QString x = t.CreateTopic();
  QStringList s;
  for (int i = 0; i < 3; ++i) {
    s << t.CreateTopic();
    ASSERT_TRUE(t.MoveTopic(s.last(), x, xtamAddChild));
  }
  // The gaps show what an insertion shifts. The new topic takes order 5 from s[1], which moves to
  // 6, and s[2] goes from 9 to 10, while s[0] before it stays at 1.
  SetOrder(s[0], 1);
  SetOrder(s[1], 5);
  SetOrder(s[2], 9);
  const QString moved = t.CreateTopic();
  ASSERT_TRUE(t.MoveTopic(moved, s[1], xtamInsert));
  EXPECT_FALSE(t.MoveTopic(x, moved, xtamAddChild));  // under its own descendant
  QStringList help;
  // The same help id is asked for three times. The blank is dropped and the second and third get a
  // number to stay unique. The moved topic is left out, so it still has the id it was created
  // with, Newtopic4.
  for (const QString& id : {s[0], s[1], s[2]}) help << t.SetTopicHelpId(id, QStringLiteral("My Topic"));
  EXPECT_EQ(help, (QStringList{QStringLiteral("MyTopic"), QStringLiteral("MyTopic1"), QStringLiteral("MyTopic2")}));

  // A document with every byte value, written through the API.
  QByteArray doc;
  // 7 and 256 share no factor, so 256 steps in a row give each byte value once, and 4096 bytes
  // hold each one 16 times. The zero bytes would expose any handling as text.
  for (int i = 0; i < 4096; ++i) doc.append(static_cast<char>(i * 7 % 256));
  QBuffer in(&doc);
  t.SetTopicContent(moved, &in);
  // Taken before the save, to be compared with the sum after the save and with the checksum column
  // in the file.
  const QString localSum = t.GetTopicContentChecksum(moved);
  XqvProjects->SaveProject();
  EXPECT_EQ(XqvTopicsContent->PendingCount(), 0);
  EXPECT_EQ(t.GetTopicContentChecksum(moved), localSum);  // now the server's
  EXPECT_EQ(t.GetTopicContent(moved)->data(), doc);
  XqvProjects->CloseProject();

  // The inner query sorts the rows before group_concat joins them. The column name order is quoted
  // because it is an SQL keyword.
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT group_concat(helpid||':'||\"order\", ' ') FROM (SELECT * FROM topics "
                                     "WHERE idparent='%1' ORDER BY \"order\")")
                          .arg(x)),
            QStringLiteral("MyTopic:1 Newtopic4:5 MyTopic1:6 MyTopic2:10"));
  const QString blob = dir.file(QStringLiteral("blob.bin"));
  // writefile puts the blob into a file byte for byte, so the comparison does not depend on how
  // the shell prints binary data.
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"),
                                     {file, QStringLiteral("SELECT writefile('%1', content) FROM topicscontent WHERE "
                                                           "idtopics='%2'")
                                                .arg(blob, moved)});
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(xqvtest::readFile(blob), doc);
  const QString stored = Sql(file, QStringLiteral("SELECT checksum FROM topicscontent WHERE idtopics='%1'").arg(moved));
  if (xqvtest::useTool(QStringLiteral("md5sum"))) {
    // md5sum prints the sum, then a space and the file name, so the first section is the sum
    // alone.
    const auto md5 = xqvtest::runProcess(QStringLiteral("md5sum"), {blob});
    EXPECT_EQ(stored, QString::fromUtf8(md5.out).section(QLatin1Char(' '), 0, 0));
  }
  EXPECT_EQ(stored, localSum);
}

TEST_F(TopicsProject, TenThousandTopicsInBulkSurviveSaveAndReopen) {
  XqvTopics_Fast->RefreshCache();
  for (int i = 0; i < 10000; ++i)
    XqvTopics_Fast->CreateTopic_Fast(QStringLiteral("Topic %1").arg(i), 0, QString(), QString(), -1);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  XqvProjects->OpenProject(file, false);
  // One more than were created. GetTopicList(false) below leaves that extra one out and returns
  // exactly 10000.
  EXPECT_EQ(XqvTopics->GetTopicCount(), 10001);
  const TXqvTopicsInfoArray list = XqvTopics->GetTopicList(false);
  ASSERT_EQ(list.size(), 10000u);
  EXPECT_EQ(list.back().Caption, QStringLiteral("Topic 9999"));
  EXPECT_EQ(list.back().HelpId, QStringLiteral("Topic9999"));
  EXPECT_EQ(list[1].HelpContext + 1, list[2].HelpContext);
  if (xqvtest::useTool(QStringLiteral("sqlite3"))) {
    XqvProjects->CloseProject();
    // lower() makes ids that differ only in letter case count as one, so 10000 means the help ids
    // are unique in any letter case.
    EXPECT_EQ(Sql(file, QStringLiteral("SELECT count(DISTINCT lower(helpid)) FROM topics WHERE idparent='%1'")
                          .arg(QString::fromLatin1(kXqvProjectTopicId))),
              QStringLiteral("10000"));
  }
}
