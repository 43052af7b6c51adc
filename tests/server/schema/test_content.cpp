/*
 * Writes contents into a newly created project file and checks what comes back, both through the
 * getters and by SQL on the same connection. Each test has its own temporary directory and
 * database; the content object works on that database's connection with the project id that Create
 * returned. A second content object with a foreign id shares the connection, which shows that
 * reads and searches keep to one project. The cases also cover checksums, the rollback of a failed
 * write and reads of many topics under a size budget.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "XqvTestSupport.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.Content.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"

namespace {
// No test here inserts a topic row with this id, yet the modification time is read from one, so
// the tests rely on it being in the topics table.
const QString kTopic = QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC");
}

TEST(ProjectContent, SetGetChecksumAndDeleteAcrossTheSixTables) {
  xqvtest::TempDir dir;
  TXqvSvrProjectDatabase db;
  const QString project = db.Create(dir.file(QStringLiteral("c.xqv")));
  TXqvSvrProjectContent content(db.Connection(), project);
  const QByteArray abc("abc"), other("other");
  // The MD5 of the three bytes abc in lower-case hexadecimal, the form in which the checksum
  // getters must answer.
  const QString md5abc = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");

  EXPECT_EQ(content.GetLibraryItemContent(QStringLiteral("L1")), QByteArray());  // no row: empty, no error
  EXPECT_EQ(content.GetLibraryItemContentChecksum(QStringLiteral("L1")), QString());
  // A different value goes in first, so the reads below show that the second write replaced both
  // content and checksum.
  content.SetLibraryItemContent(QStringLiteral("L1"), other);
  content.SetLibraryItemContent(QStringLiteral("L1"), abc);  // replaces
  EXPECT_EQ(content.GetLibraryItemContent(QStringLiteral("L1")), abc);
  EXPECT_EQ(content.GetLibraryItemContentChecksum(QStringLiteral("L1")), md5abc);
  // Empty content gets no checksum: the column must hold NULL, not the MD5 of zero bytes, and the
  // getter turns that into an empty string.
  content.SetLibraryItemSourceContent(QStringLiteral("L1"), QByteArray(""));
  EXPECT_EQ(content.GetLibraryItemSourceContentChecksum(QStringLiteral("L1")), QString());
  EXPECT_TRUE(db.Connection()
                  .SelectValue(QStringLiteral("SELECT `checksum` IS NULL FROM `libraryitemssourcecontent`"))
                  .toBool());
  content.SetBuildAssetContent(QStringLiteral("A1"), abc);
  EXPECT_EQ(content.GetBuildAssetContentChecksum(QStringLiteral("A1")), md5abc);
  content.SetBuilds_Library_Overrides_Content(QStringLiteral("B1"), QStringLiteral("L1"), abc);
  // The same library item under a second build. An override is found by build and item together,
  // so deleting the one of B1 below must leave this one as it was.
  content.SetBuilds_Library_Overrides_Content(QStringLiteral("B2"), QStringLiteral("L1"), other);
  EXPECT_EQ(content.GetBuilds_Library_Overrides_Content(QStringLiteral("B2"), QStringLiteral("L1")), other);
  content.Delete_Library_Overrides_Content(QStringLiteral("B1"), QStringLiteral("L1"));
  EXPECT_EQ(content.GetBuilds_Library_Overrides_Content(QStringLiteral("B1"), QStringLiteral("L1")), QByteArray());
  EXPECT_EQ(content.GetBuilds_Library_Overrides_Content_Checksum(QStringLiteral("B2"), QStringLiteral("L1")),
            QStringLiteral("795f3202b17cb6bc3d4b771d8c6c9eaf"));
  content.SetBuilds_Library_Overrides_Source(QStringLiteral("B1"), QStringLiteral("L1"), abc);
  EXPECT_EQ(content.GetBuilds_Library_Overrides_Source_Checksum(QStringLiteral("B1"), QStringLiteral("L1")), md5abc);
  content.Delete_Library_Overrides_Source(QStringLiteral("B1"), QStringLiteral("L1"));
  EXPECT_EQ(content.GetBuilds_Library_Overrides_Source(QStringLiteral("B1"), QStringLiteral("L1")), QByteArray());
  content.DeleteLibraryItemSourceContent(QStringLiteral("L1"));
  content.DeleteLibraryItemContent(QStringLiteral("L1"));
  EXPECT_EQ(content.GetLibraryItemContent(QStringLiteral("L1")), QByteArray());

  // Another project's rows are not read through this project.
  TXqvSvrProjectContent stranger(db.Connection(), QStringLiteral("OTHER"));
  // A1 is still stored under the real project, so an empty answer here means the project id was
  // part of the lookup.
  EXPECT_EQ(stranger.GetBuildAssetContent(QStringLiteral("A1")), QByteArray());
  EXPECT_EQ(stranger.GetBuildAssetContentChecksum(QStringLiteral("A1")), QString());
}

TEST(ProjectContent, TopicContentMovesTheModificationTime) {
  xqvtest::TempDir dir;
  TXqvSvrProjectDatabase db;
  const QString project = db.Create(dir.file(QStringLiteral("t.xqv")));
  TXqvSvrProjectContent content(db.Connection(), project);
  // One second of slack, in case the stored time has lost its fraction. With a write at 10:00:00.7
  // stored as 10:00:00, the limit is 09:59:59.7 and the comparison still holds.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  content.SetTopicContent(kTopic, QByteArray("doc"));
  const QDateTime first = db.Connection()
                              .SelectValue(QStringLiteral("SELECT `datemodified` FROM `topics` WHERE `idtopics` = :t"),
                                           {{QStringLiteral("t"), kTopic}})
                              .toDateTime();
  EXPECT_GE(first, before);
  EXPECT_EQ(content.GetTopicContent(kTopic), QByteArray("doc"));
  // A failing second statement takes the content write back with it.
  db.Connection().ExecSql(QStringLiteral("CREATE TRIGGER `t_fail` BEFORE UPDATE ON `topics` BEGIN "
                                         "SELECT RAISE(ABORT, 'refused'); END"));
  // The content is written first and the topic row updated second. The trigger aborts that update,
  // so the old text must still be there afterwards.
  EXPECT_THROW(content.SetTopicContent(kTopic, QByteArray("new")), EXqvSQLiteException);
  EXPECT_EQ(content.GetTopicContent(kTopic), QByteArray("doc"));
  // The failed call must also have ended its transaction, or later writes on this connection would
  // join it.
  EXPECT_FALSE(db.Connection().InTransaction());
}

TEST(ProjectContent, LibraryItemsWithTheSameContent) {
  xqvtest::TempDir dir;
  TXqvSvrProjectDatabase db;
  const QString project = db.Create(dir.file(QStringLiteral("s.xqv")));
  TXqvSvrProjectContent content(db.Connection(), project);
  content.SetLibraryItemContent(QStringLiteral("A"), QByteArray("same"));
  content.SetLibraryItemContent(QStringLiteral("B"), QByteArray("same"));
  content.SetLibraryItemContent(QStringLiteral("C"), QByteArray("same"));
  // As long as the others but different in one letter, so comparing sizes alone would wrongly
  // report it.
  content.SetLibraryItemContent(QStringLiteral("D"), QByteArray("sane"));
  TXqvSvrProjectContent(db.Connection(), QStringLiteral("OTHER")).SetLibraryItemContent(QStringLiteral("E"), "same");
  // The item asked about is not part of its own answer, and neither is E, which has equal content
  // in another project.
  QStringList found = content.GetLibraryItemsWithSameContent(QStringLiteral("A"), {});
  // The test does not depend on the order of the answer.
  found.sort();
  EXPECT_EQ(found, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
  // Ids in the second argument are left out of the answer, so without B only C remains.
  EXPECT_EQ(content.GetLibraryItemsWithSameContent(QStringLiteral("A"), {QStringLiteral("B")}), QStringList{QStringLiteral("C")});
  EXPECT_TRUE(content.GetLibraryItemsWithSameContent(QStringLiteral("none"), {}).isEmpty());
}

TEST(ProjectContent, ManyTopicsInOneReadAnswerWhatSingleReadsAnswer) {
  xqvtest::TempDir dir;
  TXqvSvrProjectDatabase db;
  const QString project = db.Create(dir.file(QStringLiteral("m.xqv")));
  TXqvSvrProjectContent content(db.Connection(), project);
  content.SetTopicContent(kTopic, QByteArray("first"));
  // The length is given because the constructor would otherwise stop at the zero byte and store 4
  // bytes instead of 9.
  content.SetTopicContent(QStringLiteral("T2"), QByteArray("with\0zero", 9));
  content.SetTopicContent(QStringLiteral("T3"), QByteArray("third!"));
  TXqvSvrProjectContent(db.Connection(), QStringLiteral("OTHER")).SetTopicContent(QStringLiteral("T4"), QByteArray("stranger"));
  // Missing, empty, repeated and another project's ids answer as one by one.
  const QStringList ids{kTopic, QStringLiteral("T2"), QStringLiteral("missing"), QString(), QStringLiteral("T4"),
                        QStringLiteral("T3"), kTopic};
  // The single reads are the reference; the combined read must give the same list, position by
  // position.
  QList<QByteArray> single;
  for (const QString& id : ids) single << content.GetTopicContent(id);
  // The contents add up to 25 bytes, so this budget cuts nothing off.
  EXPECT_EQ(content.GetTopicsContent(ids, 1 << 20), single);
  EXPECT_EQ(single[1].size(), 9);
  EXPECT_EQ(content.GetTopicsContent({}, 1 << 20), QList<QByteArray>());

  // The budget ends the answer after the document that reaches it, and
  // never before the first one.
  const struct {
    // The answers for ids are 5, 9, 0, 0, 0, 6 and 5 bytes long, with running totals 5, 14, 14,
    // 14, 14, 20 and 25. A budget of 14 is reached by the second document, which ends the answer
    // there. With 15 the three empty ones are passed and the sixth reaches it, so only the seventh
    // is missing.
    qint64 Budget;
    qsizetype Answered;
  } rows[] = {{0, 1}, {5, 1}, {6, 2}, {14, 2}, {15, 6}};
  for (const auto& r : rows) {
    const QList<QByteArray> got = content.GetTopicsContent(ids, r.Budget);
    EXPECT_EQ(got, single.mid(0, r.Answered)) << r.Budget;
  }
}
