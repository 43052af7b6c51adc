#pragma once
// The built-in web server window: the author picks a file or folder and a
// port, a private instance of the preview web server serves the folder, the
// window shows the address (and opens it in the browser when asked), and
// the server stops whenever the window is asked to close. Every resolution
// gives a new window with its own server.
#include <QString>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Forms.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceHttpServer;
class IXqvCliServiceUserNotification;
class IXqvCliServiceUtils;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace xqv::di {
class Container;
}

class TwinHttpServer : public TXqvForm, public IXqvCliFormHttpServer {
 public:
  explicit TwinHttpServer(QWidget* aParent = nullptr);
  ~TwinHttpServer() override;

  int ShowModal() override { return TXqvForm::ShowModal(); }
  void LaunchServer() override;
  void LaunchServer(const QString& aFileOrDirectory, int aPort, bool doLaunchWebBrowser) override;

  void actnLaunchExecute();
  void actnLaunchUpdate();
  void pcServerChange();
  void edAddressClick();
  // The address shown while serving (the label's text).
  QString Address() const { return FAddress; }
  bool IsRunningPageShown() const;
  IXqvCliServiceHttpServer* Server() const { return FSvcHttpServer.get(); }

  QLabel* imgHeader = nullptr;
  QStackedWidget* pcServer = nullptr;
  QWidget* tabOptions = nullptr;
  QWidget* tabRunning = nullptr;
  QLineEdit* edFileOrDirectory = nullptr;
  QLineEdit* edPort = nullptr;
  QCheckBox* cbLaunchWebBrowser = nullptr;
  QLabel* edAddress = nullptr;
  QLabel* edRoot = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnLaunch = nullptr;
  QAction* actnLaunch = nullptr;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;

 private:
  void FormCreate();
  void ShowPage(QWidget* aPage);
  int PortSetting() const;
  void ShowStartError(const QString& aMessage);

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceHttpServer> FSvcHttpServer;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  bool FLaunchAtShow = false;
  QString FAddress;
};

// The address of a file or folder text served on aPort: the part after the
// last "/" percent-encoded after "http://localhost:<port>/" (nothing for a
// folder written with a trailing "/"); aFolder gets the part up to and
// including that "/".
QString XqvHttpServerAddress(const QString& aFileOrDirectory, int aPort, QString* aFolder = nullptr);

// Registers TwinHttpServer for IXqvCliFormHttpServer, a new window each time.
void RegisterFormHttpServer(xqv::di::Container& aContainer);
