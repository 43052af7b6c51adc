#pragma once
// The remote server window: moves the data connection's three services
// from the in-process channel to the network channel, connects to an
// address and port, logs in, and lists, creates, opens and deletes the
// projects the server holds. "Cancel" returns the services to the
// in-process channel; the window keeps its fields between uses.
#include <QString>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Forms.h"

class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolBar;
class TmodGeneralGui;

namespace xqv::di {
class Container;
}

class TwinServerConnection : public TXqvForm, public IXqvCliFormServerConnection {
 public:
  explicit TwinServerConnection(QWidget* aParent = nullptr);
  int ShowModal() override { return TXqvForm::ShowModal(); }

  void actnServerConnectExecute();
  void actnProjectsRefreshExecute();
  void actnProjectsNewExecute();
  void actnProjectsOpenExecute();
  void actnProjectsDeleteExecute();
  void btnCancelClick();
  // The enabled states of the five actions.
  void UpdateActions();
  // The caption of the chosen project, empty when none.
  QString CheckedProject() const;

  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  QLabel* imgHeader = nullptr;
  QLineEdit* edServerAddress = nullptr;
  QLineEdit* edServerPort = nullptr;
  QLineEdit* edUsername = nullptr;
  QLineEdit* edPassword = nullptr;
  QPushButton* btnConnect = nullptr;
  QGroupBox* grpProjects = nullptr;
  QToolBar* tbProjects = nullptr;
  QListWidget* lstProjects = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* actnServerConnect = nullptr;
  QAction* actnProjectsRefresh = nullptr;
  QAction* actnProjectsNew = nullptr;
  QAction* actnProjectsOpen = nullptr;
  QAction* actnProjectsDelete = nullptr;

 protected:
  void FormShow() override;

 private:
  void FormCreate();
  void ReportConnectFailure(const QString& aMessage);
  bool IsConnected() const;

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

// The port a port text names: its number from 1 to 65535, else 8095.
quint16 XqvServerPortFromText(const QString& aText);

// Creates a project on the connected server as its new-project window asks:
// aName is the title and, with ".xqv" added unless present, the file name;
// the project is marked saved (the server owns the file). With
// doKeepOpen false it is then saved and closed. True when it was created.
bool XqvCreateServerProject(const QString& aName, bool doKeepOpen);

// Registers TwinServerConnection as the singleton for IXqvCliFormServerConnection.
void RegisterFormServerConnection(xqv::di::Container& aContainer);

// The "Connect to Server" command: when the current project may be closed,
// it is closed and the connection window shown. Attached only when the
// window is registered.
void XqvAttachServerConnectCommand(TmodGeneralGui& aGui);
