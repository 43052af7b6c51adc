// One save, one transaction, through the client API and the real server
// library.
//
// A save killed at any moment leaves each of its batches whole or absent. A
// child process saves batches of topics (a 16 KB document each, one keyword
// for the batch) through the client API, one SaveProject per batch, and is
// killed with SIGKILL at a random moment. The project then reopens through
// the client API and sqlite3 finds every batch complete (topic rows,
// contents with their checksums, the keyword and its pairs) or not there at
// all; a batch the child reported saved is always there.
// XQV_SAVEKILL_KILLS sets the number of kills (scripts/save-kill-soak.sh runs
// hundreds), XQV_SAVEKILL_SEED replays the random moments of a run.
//
// A save whose content the database refuses is rolled back whole, and
// everything it carried stays pending for the next save.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <cstdio>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.Ro.DataAccess.h"
#include "XqvServer_Intf.h"
#include "XqvClientServices.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"

namespace {

constexpr int kTopicsPerBatch = 10;
constexpr int kContentSize = 16 * 1024;
constexpr int kMaxBatchesPerRound = 400;

QString BatchName(int aRound, int aBatch) { return QStringLiteral("R%1B%2").arg(aRound).arg(aBatch); }

// The document of topic aIndex of a batch: 16 KB that differ for every topic.
QByteArray Document(int aRound, int aBatch, int aIndex) {
  QRandomGenerator gen(static_cast<quint32>(aRound * 1000003 + aBatch * 101 + aIndex + 1));
  QByteArray doc(kContentSize, Qt::Uninitialized);
  gen.fillRange(reinterpret_cast<quint32*>(doc.data()), kContentSize / 4);
  return doc;
}

QString Md5(const QByteArray& aBytes) {
  return QString::fromLatin1(QCryptographicHash::hash(aBytes, QCryptographicHash::Md5).toHex());
}

// The program's data layer over the real server library, in-process.
struct TClient {
  TClient() {
    xqvtest::RegisterClientServices();
    XqvRegisterFuncObjects();
    Module = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  }
  std::unique_ptr<TmodDataConnection> Module;
};

QStringList Sqlite3(const QString& aFile, const QString& aSql) {
  const xqvtest::ProcessResult r =
      xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), aFile, aSql});
  return QString::fromUtf8(r.out + r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What one batch left on disk.
struct TBatchOnDisk {
  int Topics = 0;
  int Contents = 0;  // contents whose bytes and checksum are the batch's own
  int Keywords = 0;
  int Pairs = 0;
  bool Whole() const { return Topics == kTopicsPerBatch && Contents == kTopicsPerBatch && Keywords == 1 &&
                              Pairs == kTopicsPerBatch; }
  bool Absent() const { return Topics == 0 && Contents == 0 && Keywords == 0 && Pairs == 0; }
  QString Text() const {
    return QStringLiteral("topics %1, contents %2, keywords %3, pairs %4").arg(Topics).arg(Contents).arg(Keywords).arg(Pairs);
  }
};

}  // namespace

// Not a test of its own: the body of the saving child process.
TEST(SaveKillChild, Run) {
  const QString path = qEnvironmentVariable("XQV_SAVEKILL_FILE");
  if (path.isEmpty()) GTEST_SKIP() << "runs only as a child process";
  const int round = qEnvironmentVariableIntValue("XQV_SAVEKILL_ROUND");
  TClient client;
  if (XqvProjects->OpenProject(path, false).isEmpty()) {
    std::printf("RESULT open failed\n");
    std::fflush(stdout);
    return;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (int b = 0; b < kMaxBatchesPerRound; ++b) {
    const QString keyword = XqvKeywords->CreateKeyword();
    XqvKeywords->SetKeywordCaption(keyword, BatchName(round, b));
    for (int i = 0; i < kTopicsPerBatch; ++i) {
      const QString id = XqvTopics->CreateTopic();
      XqvTopics->SetTopicCaption(id, BatchName(round, b) + QStringLiteral("T%1").arg(i));
      QByteArray doc = Document(round, b, i);
      QBuffer in(&doc);
      XqvTopics->SetTopicContent(id, &in);
      XqvTopicsKeywords->AssociateTopicWithKeyword(id, keyword);
    }
    std::printf("saving %d\n", b);
    std::fflush(stdout);
    XqvProjects->SaveProject();
    std::printf("saved %d\n", b);
    std::fflush(stdout);
  }
  std::printf("RESULT done\n");
  std::fflush(stdout);
}

TEST(SaveKill, EveryKilledSaveLeavesItsBatchWholeOrAbsent) {
  XQV_REQUIRE_TOOL("sqlite3");
  const int kills = qEnvironmentVariableIsSet("XQV_SAVEKILL_KILLS") ? qEnvironmentVariableIntValue("XQV_SAVEKILL_KILLS")
                                                                    : 30;
  const quint32 seed = qEnvironmentVariableIsSet("XQV_SAVEKILL_SEED")
                           ? static_cast<quint32>(qEnvironmentVariable("XQV_SAVEKILL_SEED").toULong())
                           : QRandomGenerator::system()->generate();
  std::printf("save-kill seed %u (replay with XQV_SAVEKILL_SEED=%u), %d kills\n", seed, seed, kills);
  std::fflush(stdout);
  QRandomGenerator rng(seed);

  xqvtest::TempDir dir;
  TClient client;
  QString file;

  int killedMidRound = 0;        // kills that landed before the child finished its batches
  int killedInSave = 0;          // kills that landed inside SaveProject
  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE(QStringLiteral("seed %1, round %2").arg(seed).arg(round).toStdString());
    // A fresh project now and then keeps long runs from growing one file.
    if (round % 25 == 0) {
      if (!file.isEmpty()) QFile::remove(file);
      file = dir.file(QStringLiteral("killed-%1.xqv").arg(round));
      ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
      XqvProjects->SaveProject();
      XqvProjects->CloseProject();
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XQV_SAVEKILL_FILE"), file);
    env.insert(QStringLiteral("XQV_SAVEKILL_ROUND"), QString::number(round));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SaveKillChild.Run")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("ready\n") && !out.contains("RESULT") && child.state() == QProcess::Running) {
      child.waitForReadyRead(10000);
      out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("ready\n")) << out.constData() << child.readAllStandardError().constData();
    QThread::msleep(rng.bounded(0, 250));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    out += child.readAllStandardOutput();
    if (!out.contains("RESULT")) ++killedMidRound;
    int saved = 0;  // batches whose SaveProject returned
    bool inSave = false;
    for (const QByteArray& line : out.split('\n')) {
      if (line.startsWith("saving ")) inSave = true;
      if (line.startsWith("saved ")) {
        saved = line.mid(6).toInt() + 1;
        inSave = false;
      }
    }
    if (inSave) ++killedInSave;

    // Reopening through the program's own road recovers the file.
    ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
    for (int b = 0; b < saved; ++b) {
      const QString keyword = XqvKeywords->GetKeywordByCaption(BatchName(round, b), QString());
      const QStringList ids = XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(keyword);
      ASSERT_EQ(ids.size(), kTopicsPerBatch) << "saved batch " << b;
      for (const QString& id : ids) {
        const QString caption = XqvTopics->GetTopicCaption(id);
        ASSERT_TRUE(caption.startsWith(BatchName(round, b) + QLatin1Char('T'))) << caption.toStdString();
        const int i = caption.mid(caption.lastIndexOf(QLatin1Char('T')) + 1).toInt();
        ASSERT_EQ(XqvTopics->GetTopicContent(id)->data(), Document(round, b, i)) << caption.toStdString();
      }
    }
    XqvProjects->CloseProject();

    ASSERT_EQ(Sqlite3(file, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    QHash<int, TBatchOnDisk> batches;
    const QRegularExpression topicName(QStringLiteral("^R%1B(\\d+)T(\\d+)$").arg(round));
    const QString like = QStringLiteral("'R%1B%'").arg(round);
    for (const QString& line : Sqlite3(file, QStringLiteral("SELECT t.caption, ifnull(c.checksum, ''), "
                                                             "ifnull(length(c.content), 0) FROM topics t LEFT JOIN "
                                                             "topicscontent c ON c.idtopics = t.idtopics WHERE "
                                                             "t.caption LIKE %1")
                                                  .arg(like))) {
      const QStringList f = line.split(QLatin1Char('|'));
      const QRegularExpressionMatch m = topicName.match(f.value(0));
      ASSERT_TRUE(m.hasMatch()) << line.toStdString();
      const int b = m.captured(1).toInt();
      TBatchOnDisk& on = batches[b];
      ++on.Topics;
      if (f.value(2).toInt() == kContentSize && f.value(1) == Md5(Document(round, b, m.captured(2).toInt())))
        ++on.Contents;
    }
    for (const QString& line : Sqlite3(file, QStringLiteral("SELECT k.caption, (SELECT count(*) FROM topics_keywords p "
                                                             "WHERE p.idkeyword = k.idkeywords) FROM keywords k WHERE "
                                                             "k.caption LIKE %1")
                                                  .arg(like))) {
      const QStringList f = line.split(QLatin1Char('|'));
      TBatchOnDisk& on = batches[f.value(0).mid(f.value(0).indexOf(QLatin1Char('B')) + 1).toInt()];
      ++on.Keywords;
      on.Pairs += f.value(1).toInt();
    }
    int last = -1;
    for (auto it = batches.cbegin(); it != batches.cend(); ++it) last = std::max(last, it.key());
    for (int b = 0; b <= std::max(last, saved - 1); ++b) {
      const TBatchOnDisk on = batches.value(b);
      EXPECT_TRUE(on.Whole() || on.Absent()) << "batch " << b << " is half there: " << on.Text().toStdString();
      if (b < saved) {
        EXPECT_TRUE(on.Whole()) << "saved batch " << b << ": " << on.Text().toStdString();
      }
      if (b > 0) {
        EXPECT_FALSE(on.Whole() && batches.value(b - 1).Absent()) << "batch " << b << " without its predecessor";
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("save-kill: %d of %d kills landed while the child was saving, %d inside SaveProject\n",
              killedMidRound, kills, killedInSave);
  // A child that fails before it saves would pass every check above.
  EXPECT_GT(killedInSave, 0) << "no kill landed inside a save: nothing was tested";
}

TEST(SaveThroughTheApi, ARefusedDocumentRollsTheWholeSaveBack) {
  XQV_REQUIRE_TOOL("sqlite3");
  xqvtest::TempDir dir;
  const QString file = dir.file(QStringLiteral("refusing.xqv"));
  TClient client;
  ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // The database refuses one document, as a full disk would refuse any.
  ASSERT_EQ(Sqlite3(file, QStringLiteral("CREATE TRIGGER `refuse` BEFORE INSERT ON `topicscontent` WHEN `NEW`.`content` "
                                         "= X'72656675736564' BEGIN SELECT RAISE(ABORT, 'document refused'); END")),
            QStringList());

  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
  const QString id = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(id, QStringLiteral("Kept back"));
  QByteArray refused("refused");
  QBuffer in(&refused);
  XqvTopics->SetTopicContent(id, &in);
  EXPECT_THROW(XqvProjects->SaveProject(), std::exception);
  // Nothing of the save is stored, and nothing of it is forgotten.
  TXqvDaTableRequest request;
  request.TableName = QStringLiteral("topics");
  request.Where = TXqvDaCondition::Equal(QStringLiteral("idtopics"), id);
  const QList<TXqvDaDataStream> rows = client.Module->ServiceXqv5().GetData({QStringLiteral("topics")}, {request});
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].Rows.isEmpty());
  EXPECT_TRUE(XqvTopics->DataTable()->Store()->HasChanges());
  EXPECT_EQ(XqvTopicsContent->PendingCount(), 1);
  EXPECT_TRUE(XqvProjects->GetProjectModified());

  QByteArray accepted("accepted document");
  QBuffer again(&accepted);
  XqvTopics->SetTopicContent(id, &again);
  XqvProjects->SaveProject();
  EXPECT_EQ(XqvTopicsContent->PendingCount(), 0);
  EXPECT_FALSE(XqvTopics->DataTable()->Store()->HasChanges());
  XqvProjects->CloseProject();
  EXPECT_EQ(Sqlite3(file, QStringLiteral("SELECT t.`caption`, CAST(c.`content` AS TEXT) FROM `topics` t JOIN "
                                         "`topicscontent` c ON c.`idtopics` = t.`idtopics` WHERE t.`idtopics` = '%1'")
                              .arg(id)),
            QStringList{QStringLiteral("Kept back|accepted document")});
}
