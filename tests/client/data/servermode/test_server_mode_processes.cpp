// Server mode between processes: a test host serves the server library over
// TCP (users from a user file made with openssl) and raises the events of a
// network server; clients are this test binary run as children, each one
// program with its data connection and content API, driven line by line.
//
// Two clients share a project: a library item payload is in the file before
// any save, a keyword one adds and saves shows in the other's table after
// its re-read, a burst of keywordsmeta events gives one re-read and a topics
// event none, a keyword table being edited waits, and a lock reaches the
// other's event bus. Logins: a line made by openssl logs in, a wrong
// password brings the login dialog and cancelling it is told, a user file
// others may read admits nobody, a damaged line is skipped with a warning,
// and no log holds a password. A port where nothing listens, a host killed
// under a client, and a disconnection the user asked for.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "../XqvServerModeSupport.h"
#include "Xqv.Cli.Remoting.TcpChannel.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "XqvClientServices.h"
#include "XqvRecordedNotifications.h"
#include "XqvServer_Intf.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_KeywordsMeta.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// ---- the client child ----------------------------------------------------------

class TClient {
 public:
  TClient() {
    auto& c = xqv::di::GlobalContainer();
    xqvtest::RegisterClientServices();
    if (!c.IsRegistered<IXqvServiceFiles>()) RegisterServiceFiles(c);
    if (!c.IsRegistered<IXqvServiceDebugLogging>()) RegisterServiceDebugLogging(c, TXqvLogIdentity::Client);
    c.RegisterInstance<IXqvCliServiceUserNotification>(FNotes);
    c.RegisterInstance<IXqvCliFormServerLogin>(FDialog);
    SetBroadcastFormSource([this] { return QList<IXqvBroadcastReceiver*>{&FForm}; });
    c.Resolve<IXqvCliServiceEvents>()->OnResourceLockedOrUnlocked().Add([this](QString id, QString user, bool locked) {
      FLocks << QStringLiteral("%1,%2,%3").arg(id, user).arg(locked ? 1 : 0);
    });
    XqvRegisterFuncObjects();
    FModule = std::make_unique<TmodDataConnection>(xqvtest::binDir() + QStringLiteral("/libxqv10lsvr.so"));
  }
  ~TClient() { SetBroadcastFormSource(nullptr); }

  // One command, one answer line.
  QString Do(const QStringList& a) {
    TmodDataConnection& m = *FModule;
    const QString cmd = a.value(0);
    auto arg = [&](int i) { return a.value(i); };
    if (cmd == QLatin1String("connect")) {
      TXqvCliRemotingTcpChannel& tcp = m.ChannelTCP();
      tcp.SetActive(false);
      tcp.Host = QStringLiteral("127.0.0.1");
      tcp.Port = static_cast<quint16>(arg(1).toUInt());
      m.BindServices(tcp.shared_from_this());
      tcp.SetActive(true);
      m.UserName = arg(2);
      m.UserPass = arg(3);
      return m.Login(arg(2), arg(3)) ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (cmd == QLatin1String("disconnect")) {
      // The general module's disconnect command.
      m.UserRequestedDisconnection = true;
      if (!XqvProjects->GetProjectName().isEmpty()) {
        XqvProjects->SaveProject();
        XqvProjects->CloseProject();
      }
      m.ChannelTCP().SetActive(false);
      m.BindServices(nullptr);
      return QStringLiteral("done");
    }
    if (cmd == QLatin1String("new")) return XqvProjects->NewProject(arg(1));
    if (cmd == QLatin1String("open")) return XqvProjects->OpenProject(arg(1), false);
    if (cmd == QLatin1String("close")) {
      XqvProjects->CloseProject();
      return QStringLiteral("done");
    }
    if (cmd == QLatin1String("save")) {
      XqvProjects->SaveProject();
      return QStringLiteral("done");
    }
    if (cmd == QLatin1String("keyword")) {
      const QString id = XqvKeywords->CreateKeyword();
      XqvKeywords->SetKeywordCaption(id, arg(1));
      return id;
    }
    if (cmd == QLatin1String("metaburst")) {
      // Several saved changes of one keyword's meta values, in a row.
      for (int i = 0; i < arg(2).toInt(); ++i) {
        XqvKeywordsMeta->SetItemMetaStringValue(arg(1), QStringLiteral("k%1").arg(i), arg(3));
        XqvProjects->SaveProject();
      }
      return QStringLiteral("done");
    }
    if (cmd == QLatin1String("topic")) {
      const QString id = XqvTopics->CreateTopic();
      XqvTopics->SetTopicCaption(id, arg(1));
      return id;
    }
    if (cmd == QLatin1String("picture")) {
      const QString id = XqvLibraryItems->CreateItem();
      XqvLibraryItems->SetItemKind(id, xlkPicture);
      XqvLibraryItems->SetItemCaption(id, arg(1));
      return XqvLibraryItems->SetItemContentFromBytes(id, QByteArray::fromHex(arg(2).toLatin1())) ? id : QString();
    }
    if (cmd == QLatin1String("content")) {
      QBuffer document;
      document.setData(QByteArray::fromHex(arg(2).toLatin1()));
      XqvTopicsContent->SetTopicContent(arg(1), &document);
      return QStringLiteral("done");
    }
    if (cmd == QLatin1String("lock"))
      return XqvProjects->LockResource(XqvResourceType::Topic, arg(1), false) ? QStringLiteral("true")
                                                                              : QStringLiteral("false");
    if (cmd == QLatin1String("unlock")) {
      XqvProjects->UnlockResource(XqvResourceType::Topic, arg(1));
      return QStringLiteral("done");
    }
    if (cmd == QLatin1String("uikeywords")) {
      TXqvMemDataTable& t = *m.DoGetTable_UI(QStringLiteral("keywords"));
      QStringList captions;
      if (t.Active())
        for (int i = 0; i < t.RecordCount(); ++i) captions << t.ValueAt(i, t.FieldIndex(QStringLiteral("caption"))).toString();
      captions.sort();
      return captions.join(QLatin1Char('|'));
    }
    if (cmd == QLatin1String("uiedit") || cmd == QLatin1String("uipost") || cmd == QLatin1String("uicancel")) {
      TXqvMemDataTable& t = *m.DoGetTable_UI(arg(1));
      if (cmd == QLatin1String("uiedit")) {
        t.First();
        t.Edit();
      } else if (cmd == QLatin1String("uipost")) {
        t.Post();
      } else {
        t.Cancel();
      }
      return QStringLiteral("done");
    }
    if (cmd == QLatin1String("queue")) return m.DataUpdateInvalidations().PendingTables().join(QLatin1Char(','));
    if (cmd == QLatin1String("stoprefresh")) {
      m.tmrRefresh().stop();
      return QStringLiteral("done");
    }
    if (cmd == QLatin1String("locks")) return FLocks.join(QLatin1Char(';'));
    if (cmd == QLatin1String("notes")) {
      QStringList l;
      for (const auto& n : FNotes->GetPastNotifications())
        l << (n.DlgType == mtWarning ? QStringLiteral("W:") : n.DlgType == mtError ? QStringLiteral("E:") : QStringLiteral("?:")) +
                 n.Msg;
      return l.join(QStringLiteral("||"));
    }
    if (cmd == QLatin1String("state"))
      return QStringLiteral("mode=%1 connected=%2 loggedin=%3 active=%4 project=%5")
          .arg(m.IsServerMode())
          .arg(m.IsConnected())
          .arg(m.IsLoggedIn())
          .arg(m.ChannelTCP().Active())
          .arg(XqvProjects->GetProjectName());
    if (cmd == QLatin1String("messages")) {
      QStringList l;
      for (const auto& [msg, w] : FForm.Messages) l << QStringLiteral("%1:%2").arg(msg, 0, 16).arg(w);
      return l.join(QLatin1Char(','));
    }
    if (cmd == QLatin1String("dialog")) {
      if (arg(1) == QLatin1String("cancel"))
        FDialog->Answers.push_back(std::nullopt);
      else
        FDialog->Answers.push_back(std::pair{arg(1), arg(2)});
      return QStringLiteral("done");
    }
    if (cmd == QLatin1String("dialogcalls")) {
      QStringList l;
      for (const auto& c : FDialog->Calls) l << QStringLiteral("%1,%2,%3").arg(c.User, c.Password).arg(c.Error ? 1 : 0);
      return l.join(QLatin1Char(';'));
    }
    return QStringLiteral("unknown command");
  }

  void Quit() { FModule.reset(); }

 private:
  std::shared_ptr<xqvtest::TRecordedNotifications> FNotes = std::make_shared<xqvtest::TRecordedNotifications>();
  std::shared_ptr<xqvtest::TStubServerLogin> FDialog = std::make_shared<xqvtest::TStubServerLogin>();
  xqvtest::TRecordingForm FForm;
  QStringList FLocks;
  std::unique_ptr<TmodDataConnection> FModule;
};

// ---- the parent's side ---------------------------------------------------------

// A child process answering one line per command ("= " and the answer).
class TProcess {
 public:
  ~TProcess() { Stop(); }
  bool Start(const QString& aProgram, const QStringList& anArgs, const QString& aHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Documents (the debug logs) and the settings live in the test's home.
    env.insert(QStringLiteral("HOME"), aHome);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.insert(QStringLiteral("XQV_SERVERMODE_CHILD"), QStringLiteral("1"));
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start(aProgram, anArgs);
    return FProcess.waitForStarted(10000);
  }
  // The next line starting with aPrefix (empty when the process ended or
  // took too long).
  QString ReadLine(const QString& aPrefix, int aMs = 60000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      while (FProcess.canReadLine()) {
        QString line = QString::fromUtf8(FProcess.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.startsWith(aPrefix)) return line.mid(aPrefix.size());
      }
      if (t.elapsed() > aMs || FProcess.state() != QProcess::Running) {
        ADD_FAILURE() << "no answer from the child (" << FProcess.readAllStandardError().toStdString() << ")";
        return QStringLiteral("<no answer>");
      }
      FProcess.waitForReadyRead(50);
    }
  }
  QString Ask(const QString& aCommand) {
    FProcess.write((aCommand + QLatin1Char('\n')).toUtf8());
    FProcess.waitForBytesWritten(5000);
    return ReadLine(QStringLiteral("= "));
  }
  // Asks again until the answer satisfies aDone (bounded).
  QString AskUntil(const QString& aCommand, const std::function<bool(const QString&)>& aDone, int aMs = 15000) {
    QElapsedTimer t;
    t.start();
    QString answer;
    do {
      answer = Ask(aCommand);
      if (aDone(answer)) return answer;
      QThread::msleep(50);
    } while (t.elapsed() < aMs);
    return answer;
  }
  void Kill() {
    if (FProcess.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(FProcess.processId()), SIGKILL);
    FProcess.waitForFinished(10000);
  }
  void Stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(20000)) Kill();
  }
  QProcess& Process() { return FProcess; }

 private:
  QProcess FProcess;
};

class THost : public TProcess {
 public:
  quint16 Start(const QString& aUsers, const QString& aLog, const QString& aHome) {
    // The host's project folder is the test's folder, which holds the log.
    if (!TProcess::Start(QStringLiteral(XQV_TEST_SERVER_HOST),
                         {QStringLiteral("--users"), aUsers, QStringLiteral("--log"), aLog, QStringLiteral("--folder"),
                          QFileInfo(aLog).absolutePath()},
                         aHome))
      return 0;
    return static_cast<quint16>(ReadLine(QStringLiteral("PORT ")).toUInt());
  }
};

class TClientProcess : public TProcess {
 public:
  bool Start(const QString& aHome) {
    return TProcess::Start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ServerModeClient.Run")},
                           aHome) &&
           Ask(QStringLiteral("hello")) == QLatin1String("unknown command");
  }
  ~TClientProcess() { Quit(); }
  // Frees the child's data connection (as the program does at exit) and
  // ends it.
  void Quit() {
    if (FQuit || Process().state() != QProcess::Running) return;
    FQuit = true;
    Ask(QStringLiteral("quit"));
    Stop();
  }

 private:
  bool FQuit = false;
};


int Count(const QString& aText, const QRegularExpression& aLine) {
  int n = 0;
  for (const QString& l : aText.split(QLatin1Char('\n')))
    if (aLine.match(l).hasMatch()) ++n;
  return n;
}

class ServerModeProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xqvtest::useTool(QStringLiteral("openssl")) || !xqvtest::useTool(QStringLiteral("sqlite3")))
      GTEST_SKIP() << "openssl or sqlite3 missing";
    QDir().mkpath(home.path() + QStringLiteral("/Documents/Scrivane/Log"));
    // Both deliverables' debug logs are on, so that the test can look for
    // passwords in them.
    for (const char* which : {"Client", "Server"})
      xqvtest::writeFile(home.path() + QStringLiteral("/Documents/Scrivane/Log/Config%1.sic").arg(QLatin1String(which)),
                         QStringLiteral("enabled = true\nlevel = debug\nconnections = file(filename=\"%1.log\")\n")
                             .arg(QLatin1String(which))
                             .toUtf8());
  }
  QString UsersFile(const QStringList& aLines, QFileDevice::Permissions aMode = QFileDevice::ReadOwner |
                                                                                 QFileDevice::WriteOwner) {
    const QString path = dir.file(QStringLiteral("users%1.conf").arg(++FUserFiles));
    xqvtest::writeFile(path, aLines.join(QLatin1Char('\n')).toUtf8());
    QFile::setPermissions(path, aMode);
    return path;
  }
  QString HostLog(int anIndex) const { return QString::fromUtf8(xqvtest::readFile(dir.file(QStringLiteral("host%1.log").arg(anIndex)))); }
  QString HostLogPath(int anIndex) const { return dir.file(QStringLiteral("host%1.log").arg(anIndex)); }

  xqvtest::TempDir home;
  xqvtest::TempDir dir;
  const QString PwAnn = QStringLiteral("Anns-Secret-1");
  const QString PwBob = QStringLiteral("Bobs-Secret-2");

 private:
  int FUserFiles = 0;
};

}  // namespace

// The child: runs only when started by the tests below.
TEST(ServerModeClient, Run) {
  if (!qEnvironmentVariableIsSet("XQV_SERVERMODE_CHILD")) GTEST_SKIP() << "the client process of the tests below";
  TClient client;
  QEventLoop loop;
  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      const QString text = QString::fromStdString(line).trimmed();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [&client, &loop, text] {
            const QStringList a = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (a.value(0) == QLatin1String("quit")) {
              client.Quit();
              std::printf("= bye\n");
              std::fflush(stdout);
              loop.quit();
              return;
            }
            QString answer;
            try {
              answer = client.Do(a);
            } catch (const EXqvRoTransportError& e) {
              answer = QStringLiteral("error %1 %2").arg(e.ErrorCode()).arg(e.Message());
            } catch (const Exception& e) {
              answer = QStringLiteral("error 0 %1").arg(e.Message());
            } catch (const std::exception& e) {
              answer = QStringLiteral("error 0 %1").arg(QString::fromUtf8(e.what()));
            }
            answer.replace(QLatin1Char('\n'), QLatin1Char(' '));
            std::printf("= %s\n", answer.toUtf8().constData());
            std::fflush(stdout);
          },
          Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  client.Quit();
  reader.join();  // the parent closes the pipe after "quit"
}

TEST_F(ServerModeProcesses, TwoClientsShareAProject) {
  THost host;
  const quint16 port = host.Start(UsersFile({xqvtest::UserLine(QStringLiteral("ann"), PwAnn, QStringLiteral("a1a2a3a4a5a6a7a8")),
                                             xqvtest::UserLine(QStringLiteral("bob"), PwBob, QStringLiteral("b1b2b3b4b5b6b7b8"))}),
                                  HostLogPath(1), home.path());
  ASSERT_GT(port, 0);
  TClientProcess a, b;
  ASSERT_TRUE(a.Start(home.path()));
  ASSERT_TRUE(b.Start(home.path()));
  const QString project = dir.file(QStringLiteral("shared.xqv"));
  ASSERT_EQ(a.Ask(QStringLiteral("connect %1 ann %2").arg(port).arg(PwAnn)), QStringLiteral("true"));
  ASSERT_EQ(a.Ask(QStringLiteral("new ") + project).size(), 32);
  ASSERT_EQ(b.Ask(QStringLiteral("connect %1 bob %2").arg(port).arg(PwBob)), QStringLiteral("true"));
  ASSERT_EQ(b.Ask(QStringLiteral("open ") + project).size(), 32);
  // Only the server's events re-read tables here.
  a.Ask(QStringLiteral("stoprefresh"));
  b.Ask(QStringLiteral("stoprefresh"));

  // A keyword that A adds and saves reaches B's table by B's re-read.
  const QString keyword = a.Ask(QStringLiteral("keyword Shared"));
  ASSERT_EQ(keyword.size(), 32);
  a.Ask(QStringLiteral("save"));
  EXPECT_TRUE(b.AskUntil(QStringLiteral("uikeywords"), [](const QString& s) { return s.contains(QLatin1String("Shared")); })
                  .contains(QLatin1String("Shared")));

  // Three keywordsmeta events in a row: one re-read; a topics event: none.
  const QRegularExpression bobMeta(QStringLiteral("^R bob GetData .*keywordsmeta"));
  const QRegularExpression bobTopics(QStringLiteral("^R bob GetData (.*,)?topics(,|$)"));
  const int meta = Count(HostLog(1), bobMeta), topics = Count(HostLog(1), bobTopics);
  a.Ask(QStringLiteral("metaburst %1 3 x").arg(keyword));
  QThread::msleep(600);
  ASSERT_EQ(a.Ask(QStringLiteral("topic News")).size(), 32);
  a.Ask(QStringLiteral("save"));
  QThread::msleep(600);
  // A marker after the topics event: once B re-read for it, B has handled
  // the topics event (events come in their order).
  a.Ask(QStringLiteral("metaburst %1 1 y").arg(keyword));
  ASSERT_TRUE(xqvtest::WaitFor([&] { return Count(HostLog(1), bobMeta) >= meta + 2; }, 15000)) << HostLog(1).toStdString();
  QThread::msleep(400);
  EXPECT_EQ(Count(HostLog(1), bobMeta), meta + 2);
  EXPECT_EQ(Count(HostLog(1), bobTopics), topics);

  // While B edits its keyword table the table stays queued; its post lets
  // the re-read go.
  b.Ask(QStringLiteral("uiedit keywords"));
  a.Ask(QStringLiteral("keyword Queued"));
  a.Ask(QStringLiteral("save"));
  EXPECT_EQ(b.AskUntil(QStringLiteral("queue"), [](const QString& s) { return s == QLatin1String("keywords"); }),
            QStringLiteral("keywords"));
  QThread::msleep(1500);  // past the first retries
  EXPECT_EQ(b.Ask(QStringLiteral("queue")), QStringLiteral("keywords"));
  EXPECT_FALSE(b.Ask(QStringLiteral("uikeywords")).contains(QLatin1String("Queued")));
  b.Ask(QStringLiteral("uipost keywords"));
  EXPECT_TRUE(b.AskUntil(QStringLiteral("uikeywords"), [](const QString& s) { return s.contains(QLatin1String("Queued")); })
                  .contains(QLatin1String("Queued")));
  EXPECT_EQ(b.Ask(QStringLiteral("queue")), QString());

  // A topic lock taken by A reaches B's event bus as (id, user, locked).
  const QString topic = a.Ask(QStringLiteral("topic Locked"));
  a.Ask(QStringLiteral("save"));
  ASSERT_EQ(a.Ask(QStringLiteral("lock ") + topic), QStringLiteral("true"));
  a.Ask(QStringLiteral("unlock ") + topic);
  EXPECT_EQ(b.AskUntil(QStringLiteral("locks"), [](const QString& s) { return s.count(QLatin1Char(';')) == 1; }),
            QStringLiteral("%1,ann,1;%1,ann,0").arg(topic));

  // A library item payload and a topic's document are in the file at once,
  // before any save (their rows are not: A closes without saving).
  const QByteArray payload = QByteArray("\x89PNG not really a picture", 25);
  const QString item = a.Ask(QStringLiteral("picture Logo ") + QString::fromLatin1(payload.toHex()));
  ASSERT_EQ(item.size(), 32);
  const QString unsaved = a.Ask(QStringLiteral("topic Unsaved"));
  a.Ask(QStringLiteral("content %1 %2").arg(unsaved, QString::fromLatin1(QByteArray("a document").toHex())));
  a.Ask(QStringLiteral("close"));
  b.Ask(QStringLiteral("close"));
  const auto sql = [&](const QString& aQuery) {
    return QString::fromUtf8(xqvtest::runProcess(QStringLiteral("sqlite3"), {project, aQuery}).out).trimmed();
  };
  EXPECT_EQ(sql(QStringLiteral("select hex(content) from libraryitemscontent where idlibraryitems = '%1'").arg(item)),
            QString::fromLatin1(payload.toHex().toUpper()));
  EXPECT_EQ(sql(QStringLiteral("select count(*) from libraryitems where idlibraryitems = '%1'").arg(item)),
            QStringLiteral("0"));
  EXPECT_EQ(sql(QStringLiteral("select content from topicscontent where idtopics = '%1'").arg(unsaved)),
            QStringLiteral("a document"));
  EXPECT_EQ(sql(QStringLiteral("select count(*) from topics where idtopics = '%1'").arg(unsaved)), QStringLiteral("0"));
  EXPECT_EQ(sql(QStringLiteral("select caption from keywords where caption in ('Shared', 'Queued') order by caption")),
            QStringLiteral("Queued\nShared"));
}

TEST_F(ServerModeProcesses, LoginsAndTheUserFile) {
  THost host;
  const quint16 port = host.Start(
      UsersFile({xqvtest::UserLine(QStringLiteral("ann"), PwAnn, QStringLiteral("00112233445566778899")), QStringLiteral("broken line")}),
      HostLogPath(1), home.path());
  ASSERT_GT(port, 0);
  EXPECT_TRUE(HostLog(1).contains(QStringLiteral("line 2 cannot be read and is skipped"))) << HostLog(1).toStdString();
  TClientProcess a, c;
  ASSERT_TRUE(a.Start(home.path()));
  ASSERT_TRUE(c.Start(home.path()));
  EXPECT_EQ(a.Ask(QStringLiteral("connect %1 ann %2").arg(port).arg(PwAnn)), QStringLiteral("true"));

  // A wrong password: the server refuses the call, the dialog comes with its
  // error line, and cancelling it is told.
  EXPECT_EQ(c.Ask(QStringLiteral("connect %1 ann wrong-%2").arg(port).arg(PwBob)), QStringLiteral("false"));
  EXPECT_TRUE(c.Ask(QStringLiteral("new ") + dir.file(QStringLiteral("c.xqv"))).startsWith(QLatin1String("error")));
  EXPECT_EQ(c.Ask(QStringLiteral("dialogcalls")), QStringLiteral("ann,wrong-%1,1").arg(PwBob));
  EXPECT_EQ(c.Ask(QStringLiteral("notes")),
            QStringLiteral("E:Login has been cancelled. Please try again to access the server."));
  // The dialog's right answer lets the call through.
  c.Ask(QStringLiteral("dialog ann ") + PwAnn);
  EXPECT_EQ(c.Ask(QStringLiteral("new ") + dir.file(QStringLiteral("c2.xqv"))).size(), 32);

  // A user file that others may read admits nobody.
  THost open;
  const quint16 port2 = open.Start(
      UsersFile({xqvtest::UserLine(QStringLiteral("ann"), PwAnn, QStringLiteral("00112233445566778899"))},
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther),
      HostLogPath(2), home.path());
  ASSERT_GT(port2, 0);
  TClientProcess d;
  ASSERT_TRUE(d.Start(home.path()));
  EXPECT_EQ(d.Ask(QStringLiteral("connect %1 ann %2").arg(port2).arg(PwAnn)), QStringLiteral("false"));
  EXPECT_TRUE(HostLog(2).contains(QStringLiteral("group or others may read"))) << HostLog(2).toStdString();

  // No log holds a password; the client's log is written (it has the
  // login-needed warning).
  a.Quit();
  c.Quit();
  d.Quit();
  host.Stop();
  open.Stop();
  QStringList logs{HostLogPath(1), HostLogPath(2)};
  QDirIterator it(home.path() + QStringLiteral("/Documents/Scrivane/Log"), {QStringLiteral("*.log")}, QDir::Files);
  while (it.hasNext()) logs << it.next();
  bool loginNeededLogged = false;
  for (const QString& path : logs) {
    const QString text = QString::fromUtf8(xqvtest::readFile(path));
    EXPECT_FALSE(text.contains(PwAnn)) << path.toStdString();
    EXPECT_FALSE(text.contains(PwBob)) << path.toStdString();
    loginNeededLogged = loginNeededLogged || text.contains(QLatin1String("ChannelTCPLoginNeeded"));
  }
  EXPECT_TRUE(loginNeededLogged) << logs.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ServerModeProcesses, ARefusedPortAKilledHostAndAnAskedDisconnection) {
  const QString users = UsersFile({xqvtest::UserLine(QStringLiteral("ann"), PwAnn, QStringLiteral("c1c2c3c4c5c6c7c8"))});
  quint16 closedPort;
  {
    THost gone;
    closedPort = gone.Start(users, HostLogPath(1), home.path());
    ASSERT_GT(closedPort, 0);
  }
  TClientProcess c;
  ASSERT_TRUE(c.Start(home.path()));
  EXPECT_TRUE(c.Ask(QStringLiteral("connect %1 ann %2").arg(closedPort).arg(PwAnn)).startsWith(QLatin1String("error 10061 ")));
  EXPECT_TRUE(c.Ask(QStringLiteral("state")).startsWith(QLatin1String("mode=0 connected=0 loggedin=0 active=0")));
  EXPECT_TRUE(c.Ask(QStringLiteral("notes")).startsWith(QLatin1String("E:An error occurred while connecting to the server: ")));

  // The host is killed under a connected client with a project open.
  THost host;
  const quint16 port = host.Start(users, HostLogPath(2), home.path());
  ASSERT_GT(port, 0);
  TClientProcess b;
  ASSERT_TRUE(b.Start(home.path()));
  ASSERT_EQ(b.Ask(QStringLiteral("connect %1 ann %2").arg(port).arg(PwAnn)), QStringLiteral("true"));
  ASSERT_EQ(b.Ask(QStringLiteral("new ") + dir.file(QStringLiteral("b.xqv"))).size(), 32);
  host.Kill();
  EXPECT_TRUE(b.AskUntil(QStringLiteral("state"), [](const QString& s) { return s.startsWith(QLatin1String("mode=0")); })
                  .startsWith(QLatin1String("mode=0 connected=0")));
  EXPECT_TRUE(b.Ask(QStringLiteral("state")).endsWith(QLatin1String("project=")));
  EXPECT_EQ(b.AskUntil(QStringLiteral("messages"), [](const QString& s) { return s.contains(QLatin1String("8037:0")); }),
            QStringLiteral("8037:1,8037:0"));
  EXPECT_EQ(b.Ask(QStringLiteral("notes")),
            QStringLiteral("W:The connection to the server was lost. This may have happened because the server was shut "
                           "down, there was a network issue, or the connection was closed by the user."));

  // A disconnection the user asked for tells nothing.
  THost again;
  const quint16 port3 = again.Start(users, HostLogPath(3), home.path());
  ASSERT_GT(port3, 0);
  TClientProcess d;
  ASSERT_TRUE(d.Start(home.path()));
  ASSERT_EQ(d.Ask(QStringLiteral("connect %1 ann %2").arg(port3).arg(PwAnn)), QStringLiteral("true"));
  ASSERT_EQ(d.Ask(QStringLiteral("new ") + dir.file(QStringLiteral("d.xqv"))).size(), 32);
  EXPECT_EQ(d.Ask(QStringLiteral("disconnect")), QStringLiteral("done"));
  QThread::msleep(200);
  EXPECT_TRUE(d.Ask(QStringLiteral("state")).startsWith(QLatin1String("mode=0 connected=0")));
  EXPECT_EQ(d.Ask(QStringLiteral("notes")), QString());
}
