// One save, one transaction: the table changes and the contents written
// between Begin and Commit are stored together or not at all; an unfinished
// save goes at the next Begin or when its owner is gone; other owners cannot
// write into it; a save whose transaction is gone is never committed in part.
#include <gtest/gtest.h>

#include <QUuid>

#include <string>
#include <thread>

#include "XqvTestSupport.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.Content.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Schema.SaveTransactions.h"
#include "Xqv.Svr.Schema.TableAccess.h"
#include "Xqv.SysUtils.h"

namespace {

const QString kProjectTopic = QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC");

class SaveTransactions : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file(QStringLiteral("p.xqv"));
    projectId = db.Create(path);
  }
  std::shared_ptr<TXqvSqlConnection> c() { return db.SharedConnection(); }
  // A topic row and its document, written as a save writes them.
  void WriteTopic(const QString& anId) {
    TXqvSvrTableAccess access(*c(), projectId);
    const auto r = access.UpdateData({{QStringLiteral("topics"),
                                       {{ctInsert, {}, {{QStringLiteral("idtopics"), anId},
                                                        {QStringLiteral("idparent"), kProjectTopic}}}}}});
    ASSERT_EQ(r.value(0).Changes.value(0).Status, csApplied) << r.value(0).Changes.value(0).Message.toStdString();
    TXqvSvrProjectContent(*c(), projectId).SetTopicContent(anId, QByteArray(4096, 'x'));
  }
  // Rows and contents of the topic on disk, as another connection sees them.
  QString Stored(const QString& anId) {
    TXqvSqlConnection other;
    other.Open(path, TXqvSqlOpenMode::ReadOnly);
    const int rows = other.SelectValue(QStringLiteral("SELECT count(*) FROM `topics` WHERE `idtopics` = :id"),
                                       {{QStringLiteral("id"), anId}}).toInt();
    const int contents = other.SelectValue(QStringLiteral("SELECT count(*) FROM `topicscontent` WHERE `idtopics` = :id"),
                                           {{QStringLiteral("id"), anId}}).toInt();
    return QStringLiteral("%1/%2").arg(rows).arg(contents);
  }
  std::string Failure(const std::function<void()>& f) {
    try {
      f();
    } catch (...) {
      return XqvExceptionMessage(std::current_exception()).toStdString();
    }
    return "<none>";
  }
  xqvtest::TempDir dir;
  TXqvSvrProjectDatabase db;
  TXqvSvrSaveTransactions saves;
  QString path;
  QString projectId;
  const QUuid a = QUuid::createUuid();
  const QUuid b = QUuid::createUuid();
  const std::string lost = "The save was interrupted before it ended; nothing of it was stored. Please save again.";
};

}  // namespace

TEST_F(SaveTransactions, RowsAndContentsCommitTogetherOrNotAtAll) {
  // The project file is held exclusively by its connection: look at it only
  // between saves, with the connection released.
  saves.Begin(a, c());
  WriteTopic(QStringLiteral("T1"));
  EXPECT_TRUE(saves.IsOpen(a));
  saves.Rollback(a);
  EXPECT_FALSE(saves.IsOpen(a));
  db.Close();
  EXPECT_EQ(Stored(QStringLiteral("T1")), QStringLiteral("0/0"));
  db.Open(path);

  saves.Begin(a, c());
  WriteTopic(QStringLiteral("T1"));
  saves.Commit(a);
  db.Close();
  EXPECT_EQ(Stored(QStringLiteral("T1")), QStringLiteral("1/1"));
  db.Open(path);

  EXPECT_EQ(Failure([&] { saves.Commit(a); }), "There is no save to end.");
  saves.Rollback(a);  // nothing to roll back: no error

  // Without a save every write is its own transaction, as before.
  WriteTopic(QStringLiteral("T2"));
  db.Close();
  EXPECT_EQ(Stored(QStringLiteral("T2")), QStringLiteral("1/1"));
}

TEST_F(SaveTransactions, AnUnfinishedSaveGoesAtTheNextBeginOrWhenItsOwnerIsGone) {
  saves.Begin(a, c());
  WriteTopic(QStringLiteral("T1"));
  saves.Begin(a, c());  // the previous save never ended
  WriteTopic(QStringLiteral("T2"));
  saves.Commit(a);

  saves.Begin(a, c());
  WriteTopic(QStringLiteral("T3"));
  // The owner's connection ends on another thread; its save is only marked there.
  std::thread([&] { saves.Abandon(a, false); }).join();
  EXPECT_TRUE(c()->InTransaction());
  saves.Settle();
  EXPECT_FALSE(c()->InTransaction());
  EXPECT_FALSE(saves.IsOpen(a));
  saves.Begin(b, c());  // the project is free for the others again
  saves.Commit(b);
  // Back on the same session, the client cannot go on with the cut save.
  EXPECT_EQ(Failure([&] { saves.CheckWrite(a, *c()); }), lost);
  EXPECT_EQ(Failure([&] { saves.Commit(a); }), lost);

  // A save whose session ends is rolled back and forgotten.
  saves.Begin(a, c());
  WriteTopic(QStringLiteral("T4"));
  saves.Abandon(a, true);
  saves.Settle();
  EXPECT_FALSE(c()->InTransaction());
  EXPECT_NO_THROW(saves.CheckWrite(a, *c()));
  db.Close();
  EXPECT_EQ(Stored(QStringLiteral("T1")), QStringLiteral("0/0"));
  EXPECT_EQ(Stored(QStringLiteral("T2")), QStringLiteral("1/1"));
  EXPECT_EQ(Stored(QStringLiteral("T3")), QStringLiteral("0/0"));
  EXPECT_EQ(Stored(QStringLiteral("T4")), QStringLiteral("0/0"));
}

TEST_F(SaveTransactions, NoOtherOwnerWritesIntoAnOpenSave) {
  const std::string busy = "The project is being saved by another session. Please try again when that save has ended.";
  saves.Begin(a, c());
  EXPECT_NO_THROW(saves.CheckWrite(a, *c()));
  EXPECT_EQ(Failure([&] { saves.CheckWrite(b, *c()); }), busy);
  EXPECT_EQ(Failure([&] { saves.Begin(b, c()); }), busy);
  saves.Commit(a);
  EXPECT_NO_THROW(saves.CheckWrite(b, *c()));
  // Another project's connection is not held by the save.
  saves.Begin(a, c());
  TXqvSvrProjectDatabase other;
  other.Create(dir.file(QStringLiteral("q.xqv")));
  EXPECT_NO_THROW(saves.CheckWrite(b, other.Connection()));
  saves.Rollback(a);
}

TEST_F(SaveTransactions, ALostSaveIsNeverCommittedInPart) {
  // The engine rolled the transaction back (as after a full disk): what the
  // session writes next would be stored alone, so it is refused.
  saves.Begin(a, c());
  WriteTopic(QStringLiteral("T1"));
  c()->ExecSql(QStringLiteral("ROLLBACK"));
  EXPECT_EQ(Failure([&] { saves.CheckWrite(a, *c()); }), lost);
  EXPECT_EQ(Failure([&] { saves.Commit(a); }), lost);
  EXPECT_NO_THROW(saves.CheckWrite(a, *c()));  // the commit ended the lost save

  // The project was closed under the save (another session closed the shared
  // connection): the session's writes to the reopened file are refused too.
  saves.Begin(a, c());
  WriteTopic(QStringLiteral("T2"));
  db.Close();
  db.Open(path);
  EXPECT_EQ(Failure([&] { saves.CheckWrite(a, *c()); }), lost);
  EXPECT_NO_THROW(saves.CheckWrite(b, *c()));  // nobody else is held up by it
  saves.Rollback(a);
  EXPECT_NO_THROW(saves.CheckWrite(a, *c()));
  db.Close();
  EXPECT_EQ(Stored(QStringLiteral("T1")), QStringLiteral("0/0"));
  EXPECT_EQ(Stored(QStringLiteral("T2")), QStringLiteral("0/0"));
}

TEST_F(SaveTransactions, AChangeThatEndsTheTransactionFailsTheWholeCall) {
  // A trigger stands in for the engine rolling the whole transaction back
  // (a full disk, an I/O error): the changes after it must not be stored
  // one by one.
  c()->ExecSql(QStringLiteral("CREATE TRIGGER `boom` BEFORE INSERT ON `tags` WHEN NEW.`name` = 'bad' "
                              "BEGIN SELECT RAISE(ROLLBACK, 'the disk is full'); END"));
  auto tag = [](const char* aName) {
    return TXqvSvrChange{ctInsert, {}, {{QStringLiteral("name"), QString::fromLatin1(aName)}}};
  };
  for (const bool inSave : {false, true}) {
    SCOPED_TRACE(inSave ? "in a save" : "alone");
    if (inSave) saves.Begin(a, c());
    TXqvSvrTableAccess access(*c(), projectId);
    EXPECT_EQ(Failure([&] { access.UpdateData({{QStringLiteral("tags"), {tag("one"), tag("bad"), tag("three")}}}); }),
              "the disk is full");
    EXPECT_FALSE(c()->InTransaction());
    if (inSave) {
      EXPECT_EQ(Failure([&] { saves.Commit(a); }), lost);
    }
    EXPECT_EQ(c()->SelectValue(QStringLiteral("SELECT count(*) FROM `tags`")).toInt(), 0);
  }
}
