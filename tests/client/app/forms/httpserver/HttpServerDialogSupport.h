#pragma once
// What the web server window tests share: the services in the global
// container (settings in a scratch home, the real web server, a recording
// notification service), a catcher of the addresses the desktop is asked to
// open, a free port, curl, and running a modal window while the test acts.
#include <QApplication>
#include <QDesktopServices>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

#include "../../settings/SettingsTestSupport.h"
#include "Xqv.Cli.Dialogs.HttpServerWarning.h"
#include "Xqv.Cli.Forms.HttpServer.h"
#include "Xqv.Cli.Services.HttpServer.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "XqvRecordedNotifications.h"
#include "XqvServerModeSupport.h"
#include "XqvTestSupport.h"

namespace xqvtest {

class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public Q_SLOTS:
  void open(const QUrl& aUrl) { Urls << aUrl; }
};

struct THttpDialogProcess {
  TSettingsHome Home;
  std::shared_ptr<TRecordedNotifications> Notes = std::make_shared<TRecordedNotifications>();
  THttpDialogProcess() {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    RegisterServiceSettings(c);
    RegisterServiceEvents(c);
    RegisterServiceUtils(c);
    RegisterServiceStrings(c);
    RegisterOptionsSettings(c);
    RegisterServiceLocalization(c);
    RegisterServiceDebug(c);
    RegisterServiceDebugLogging(c, TXqvLogIdentity::Client);
    RegisterServiceFiles(c);
    RegisterServiceHttpServer(c);
    c.RegisterInstance<IXqvCliServiceUserNotification>(Notes);
    RegisterFormHttpServer(c);
    RegisterDialogHttpServerWarning(c);
  }
};

inline THttpDialogProcess& HttpDialogProcess() {
  // Ends with the process, after the test main has ended the services (the
  // settings are saved then), and takes the scratch home with it.
  static THttpDialogProcess p;
  return p;
}

// A loopback port nobody listens on just now.
inline int FreeLoopbackPort() {
  QTcpServer s;
  if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
  return s.serverPort();
}

struct TCurlAnswer {
  int ExitCode = -1;
  int Status = 0;
  QByteArray Body;
};
inline TCurlAnswer Curl(const QString& aUrl) {
  const ProcessResult r = runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"),
                                                              QStringLiteral("10"), QStringLiteral("-w"),
                                                              QStringLiteral("\n%{http_code}"), aUrl});
  TCurlAnswer a;
  a.ExitCode = r.exitCode;
  const qsizetype nl = r.out.lastIndexOf('\n');
  a.Body = r.out.left(nl);
  a.Status = r.out.mid(nl + 1).toInt();
  return a;
}

// Calls aShow (which shows a modal window and returns when it closed);
// aAct runs once aReady holds inside that modal loop. A window still open
// after aAct is rejected.
inline void WhileModal(const std::function<void()>& aShow, const std::function<bool()>& aReady,
                       const std::function<void()>& aAct) {
  QTimer poll;
  poll.setInterval(5);
  bool done = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done || !aReady()) return;
    done = true;
    poll.stop();
    aAct();
  });
  poll.start();
  aShow();
  EXPECT_TRUE(done) << "the window closed before the test could act";
}

}  // namespace xqvtest
