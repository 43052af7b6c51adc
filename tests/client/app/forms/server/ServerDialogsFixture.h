#pragma once
// What the remote server window tests stand on: the program's container and
// modules with the real in-process server library (the GUI part of the
// general module and the main window too, when asked), the test host of the
// server-mode tests serving a folder with two projects ("alpha.xqv" and
// "beta.xqv", made through the in-process server) to "ann", a notification
// service that records messages and answers questions in turn, and sqlite3.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

#include <signal.h>

#include <deque>

#include "Xqv.Cli.Forms.Server.Connection.h"
#include "Xqv.Cli.Forms.Server.Login.h"
#include "Xqv.Cli.Forms.Server.NewProject.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Remoting.TcpChannel.h"
#include "Xqv.Di.h"
#include "XqvRecordedNotifications.h"
#include "XqvServerModeSupport.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "w_Cli_Main.h"

namespace xqvservertest {


const QString kProjectTopic = QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC");
const QString kPassword = QStringLiteral("Anns-Secret-1");

// Records every message and answers the questions in turn (none: -1).
class TAnsweringNotifications : public xqvtest::TRecordedNotifications {
 public:
  std::deque<int> Answers;
  int NotifyUser(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override {
    xqvtest::TRecordedNotifications::NotifyUser(Msg, DlgType, Buttons, HelpCtx);
    if (Answers.empty()) return -1;
    const int a = Answers.front();
    Answers.pop_front();
    return a;
  }
  QStringList Messages() const {
    QStringList m;
    for (const auto& n : GetPastNotifications()) m << n.Msg;
    return m;
  }
};

// The test host: serves aFolder to the users of aUsers until killed.
class THost {
 public:
  quint16 Start(const QString& aUsers, const QString& aLog, const QString& aFolder) {
    FProcess.start(QStringLiteral(XQV_TEST_SERVER_HOST), {QStringLiteral("--users"), aUsers, QStringLiteral("--log"),
                                                          aLog, QStringLiteral("--folder"), aFolder});
    if (!FProcess.waitForStarted(10000)) return 0;
    while (FProcess.waitForReadyRead(20000)) {
      while (FProcess.canReadLine()) {
        const QString line = QString::fromUtf8(FProcess.readLine()).trimmed();
        if (line.startsWith(QLatin1String("PORT "))) return static_cast<quint16>(line.mid(5).toUInt());
      }
    }
    return 0;
  }
  void Kill() {
    if (FProcess.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(FProcess.processId()), SIGKILL);
    FProcess.waitForFinished(10000);
  }
  ~THost() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(20000)) Kill();
  }

 private:
  QProcess FProcess;
};

// A loopback port nobody listens on just now.
inline int FreeLoopbackPort() {
  QTcpServer s;
  return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

inline QString Sqlite(const QString& aFile, const QString& aSql) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aSql});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  return QString::fromUtf8(r.out).trimmed();
}

class ServerDialogs : public ::testing::Test {
 public:
  // With the GUI part of the general module and the main window (created in
  // the program's order: module, its GUI part, window, data connection).
  explicit ServerDialogs(bool doCreateMainWindow = false) : FWithMainWindow(doCreateMainWindow) {}

 protected:
  void SetUp() override {
    XQV_REQUIRE_TOOL(QStringLiteral("openssl"));
    XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    c.RegisterInstance<IXqvCliServiceUserNotification>(Notes);
    XqvRegisterFuncObjects();
    FGeneral = std::make_unique<TmodGeneral>();
    modGeneral = FGeneral.get();
    if (FWithMainWindow) {
      Gui = std::make_unique<TmodGeneralGui>(*FGeneral);
      XqvAttachServerConnectCommand(*Gui);
      Main = std::make_unique<TwinMain>(*Gui);
    }
    FData = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    TXqvCliInit::RunAfterCreateProcedures();

    // Two projects in the host's folder, made through the in-process server.
    ASSERT_TRUE(QDir().mkpath(Folder()));
    for (const char* name : {"beta.xqv", "alpha.xqv"}) {
      ASSERT_FALSE(XqvProjects->NewProject(Folder() + QLatin1Char('/') + QLatin1String(name)).isEmpty());
      XqvTopics->CreateTopic();
      XqvTopics->CreateTopic();
      XqvProjects->SaveProject();
      XqvProjects->CloseProject();
    }
    const QString users = dir.file(QStringLiteral("ServerUsers.conf"));
    xqvtest::writeFile(users, xqvtest::UserLine(QStringLiteral("ann"), kPassword, QStringLiteral("a1a2a3a4a5a6a7a8")).toUtf8());
    QFile::setPermissions(users, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Port = Host.Start(users, dir.file(QStringLiteral("host.log")), Folder());
    ASSERT_GT(Port, 0);
  }
  void TearDown() override {
    FData.reset();
    Main.reset();
    Gui.reset();
    FGeneral.reset();
    modGeneral = nullptr;
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  QString Folder() const { return dir.file(QStringLiteral("projects")); }
  TwinServerConnection& Window() {
    FWindow = xqv::di::GlobalContainer().Resolve<IXqvCliFormServerConnection>();
    return *dynamic_cast<TwinServerConnection*>(FWindow.get());
  }
  // Fills the window and connects.
  void Connect(TwinServerConnection& w, const QString& aPassword = kPassword, const QString& aPort = QString()) {
    w.edServerAddress->setText(QStringLiteral("127.0.0.1"));
    w.edServerPort->setText(aPort.isEmpty() ? QString::number(Port) : aPort);
    w.edUsername->setText(QStringLiteral("ann"));
    w.edPassword->setText(aPassword);
    w.actnServerConnectExecute();
  }
  static QStringList Listed(TwinServerConnection& w) {
    QStringList names;
    for (int i = 0; i < w.lstProjects->count(); ++i) names << w.lstProjects->item(i)->text();
    return names;
  }
  static void Check(TwinServerConnection& w, const QString& aName) {
    const auto items = w.lstProjects->findItems(aName, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << aName.toStdString();
    w.lstProjects->setCurrentItem(items.first());
  }
  bool Tcp() const { return FData->ChannelTCP().Active(); }

  xqvtest::TempDir FConfig;
  xqvtest::TempDir dir;
  QByteArray FPreviousConfig;
  std::shared_ptr<TAnsweringNotifications> Notes = std::make_shared<TAnsweringNotifications>();
  std::unique_ptr<TmodGeneral> FGeneral;
  std::unique_ptr<TmodDataConnection> FData;
  std::shared_ptr<IXqvCliFormServerConnection> FWindow;
  THost Host;
  quint16 Port = 0;
  std::unique_ptr<TmodGeneralGui> Gui;
  std::unique_ptr<TwinMain> Main;

 private:
  bool FWithMainWindow = false;
};

}  // namespace xqvservertest
