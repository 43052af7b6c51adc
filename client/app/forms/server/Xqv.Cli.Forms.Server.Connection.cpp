/*
 * Builds the window that connects to a remote server and manages the projects held there, and
 * hooks the command that opens it. Connecting binds the services to the TCP channel, opens it,
 * logs in and fills the project list; refresh, create, open and delete then work through that same
 * global data connection. UpdateActions derives what is enabled from the channel state and the
 * selected item, so the handlers call it after changing either. The window closes with mrOk once a
 * project is open, leaving the connection up, while Cancel takes the connection down.
 */
#include "Xqv.Cli.Forms.Server.Connection.h"

#include <QAction>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>

#include "Xqv.Cli.Forms.Server.NewProject.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Remoting.TcpChannel.h"
#include "Xqv.Di.h"
#include "Xqv.Ro.Client.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {
// Fallback for port text that cannot be used. The port field is prefilled with the same number as
// a separate literal, so change both together.
constexpr quint16 kDefaultServerPort = 8095;
constexpr int kProjectImage = 24;

// With no large image list the icon is empty, and the actions and list items show their text
// alone.
QIcon LargeIcon(int anIndex) {
  const TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large);
  return large ? large->Icon(anIndex) : QIcon();
}

// aCaption and aHint are untranslated source texts and go through XqvTr here; aName is used as it
// stands. aOwner is the parent and frees the action.
QAction* ToolAction(QWidget* aOwner, const char* aName, const char* aCaption, const char* aHint, int anImage) {
  auto* a = new QAction(LargeIcon(anImage), XqvTr(aCaption), aOwner);
  a->setObjectName(QLatin1String(aName));
  a->setToolTip(XqvTr(aHint));
  a->setStatusTip(XqvTr(aHint));
  return a;
}
}  // namespace

// Spaces around the number are ignored: " 8096 " gives 8096. Empty text, "abc", "0" and "70000"
// all give the default 8095, without telling the user.
quint16 XqvServerPortFromText(const QString& aText) {
  bool isNumber = false;
  const int port = aText.trimmed().toInt(&isNumber);
  // A number outside the port range would wrap to some other port.
  return isNumber && port >= 1 && port <= 65535 ? static_cast<quint16>(port) : kDefaultServerPort;
}

// Returns true once NewProject has succeeded, and false without doing anything when the general
// module or the projects object is missing. The suffix test ignores case: "Guide" becomes
// "Guide.xqv", while "Guide.XQV" stays as it is. The first argument keeps the name exactly as
// typed.
bool XqvCreateServerProject(const QString& aName, bool doKeepOpen) {
  if (!modGeneral || !XqvProjects) return false;
  QString fileName = aName;
  if (!fileName.endsWith(QLatin1String(".xqv"), Qt::CaseInsensitive)) fileName += QStringLiteral(".xqv");
  if (!modGeneral->NewProject(aName, -1, nullptr, fileName, true)) return false;
  // The new project is open at this point; when the caller does not want it, it is saved first and
  // then closed.
  if (!doKeepOpen) {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
  }
  return true;
}

TwinServerConnection::TwinServerConnection(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winServerConnection"));
  setWindowTitle(XqvTr("Remote Server..."));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  FormCreate();
}

// Both services come from TryResolve and may be null, so each use checks them. UpdateActions has
// to come last: it reads the list and sets actions created along the way.
void TwinServerConnection::FormCreate() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Connect to remote server"),
                                        XqvTr("Access and manage shared projects on a remote Scrivane Server"), 210, header);
  imgHeader = header.Image;
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(10, 10, 10, 10);

  auto* settings = new QGroupBox(XqvTr("Server Settings"), body);
  settings->setObjectName(QStringLiteral("grpServerSettings"));
  auto* form = new QFormLayout(settings);
  // anEdit is a reference to the member pointer, so the call fills the member itself as well as
  // adding the form row.
  auto edit = [&](QLineEdit*& anEdit, const char* aName, const char* aCaption, const QString& aText) {
    anEdit = new QLineEdit(aText, settings);
    anEdit->setObjectName(QLatin1String(aName));
    form->addRow(XqvTr(aCaption), anEdit);
  };
  edit(edServerAddress, "edServerAddress", "Address :", QStringLiteral("127.0.0.1"));
  edit(edServerPort, "edServerPort", "Port :", QStringLiteral("8095"));
  edit(edUsername, "edUsername", "Username :", QString());
  edit(edPassword, "edPassword", "Password :", QString());
  edPassword->setEchoMode(QLineEdit::Password);
  actnServerConnect = new QAction(XqvTr("Connect to Server..."), this);
  actnServerConnect->setObjectName(QStringLiteral("actnServerConnect"));
  connect(actnServerConnect, &QAction::triggered, this, [this] { actnServerConnectExecute(); });
  btnConnect = new QPushButton(actnServerConnect->text(), settings);
  btnConnect->setObjectName(QStringLiteral("btnConnect"));
  btnConnect->setDefault(true);
  // The button only triggers the action, so clicks and the action share one handler, and a
  // disabled action does nothing.
  connect(btnConnect, &QPushButton::clicked, actnServerConnect, &QAction::trigger);
  // Only the enabled state follows the action; the caption was copied once, when the button was
  // made.
  connect(actnServerConnect, &QAction::changed, btnConnect, [this] { btnConnect->setEnabled(actnServerConnect->isEnabled()); });
  form->addRow(QString(), btnConnect);
  bodyLayout->addWidget(settings);

  grpProjects = new QGroupBox(XqvTr("Manage projects"), body);
  grpProjects->setObjectName(QStringLiteral("grpProjects"));
  auto* projects = new QVBoxLayout(grpProjects);
  tbProjects = new QToolBar(grpProjects);
  tbProjects->setObjectName(QStringLiteral("tbProjects"));
  tbProjects->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbProjects->setIconSize(QSize(16, 16));
  actnProjectsRefresh = ToolAction(this, "actnProjectsRefresh", "Refresh", "Refresh projects", 211);
  actnProjectsNew = ToolAction(this, "actnProjectsNew", "New", "New project", 0);
  actnProjectsOpen = ToolAction(this, "actnProjectsOpen", "Open", "Open project", 1);
  actnProjectsDelete = ToolAction(this, "actnProjectsDelete", "Delete", "Delete project", 27);
  tbProjects->addAction(actnProjectsRefresh);
  tbProjects->addSeparator();
  tbProjects->addAction(actnProjectsNew);
  tbProjects->addAction(actnProjectsOpen);
  tbProjects->addSeparator();
  tbProjects->addAction(actnProjectsDelete);
  connect(actnProjectsRefresh, &QAction::triggered, this, [this] { actnProjectsRefreshExecute(); });
  connect(actnProjectsNew, &QAction::triggered, this, [this] { actnProjectsNewExecute(); });
  connect(actnProjectsOpen, &QAction::triggered, this, [this] { actnProjectsOpenExecute(); });
  connect(actnProjectsDelete, &QAction::triggered, this, [this] { actnProjectsDeleteExecute(); });
  projects->addWidget(tbProjects);
  lstProjects = new QListWidget(grpProjects);
  lstProjects->setObjectName(QStringLiteral("lstProjects"));
  lstProjects->setSelectionMode(QAbstractItemView::SingleSelection);
  lstProjects->setViewMode(QListView::ListMode);
  lstProjects->setFlow(QListView::LeftToRight);
  lstProjects->setWrapping(true);
  lstProjects->setResizeMode(QListView::Adjust);
  lstProjects->setIconSize(QSize(32, 32));
  lstProjects->setGridSize(QSize(214, 44));
  lstProjects->setMinimumSize(440, 180);
  // The list stays disabled until a login succeeds or a server mode message switches it on.
  lstProjects->setEnabled(false);
  connect(lstProjects, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // A double click calls the handler directly, past the enabled state of the Open action, so the
  // handler makes its own checks.
  connect(lstProjects, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { actnProjectsOpenExecute(); });
  projects->addWidget(lstProjects, 1);
  bodyLayout->addWidget(grpProjects, 1);
  root->addWidget(body, 1);

  btnCancel = XqvAddFooterPanel(this, root, {{"btnCancel", XqvTr("Cancel")}}).Buttons[0];
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  // The window takes the size its layout asks for, and the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  UpdateActions();
}

// Tells only that the channel is open, not that a login succeeded; the broadcast handler asks for
// both.
bool TwinServerConnection::IsConnected() const { return modDataConnection && modDataConnection->ChannelTCP().Active(); }

// The item text is the server's file name, as set by the refresh. Empty means nothing is selected,
// which the callers treat as nothing to do.
QString TwinServerConnection::CheckedProject() const {
  const QList<QListWidgetItem*> items = lstProjects->selectedItems();
  return items.isEmpty() ? QString() : items.first()->text();
}

// Connect is the opposite of the rest. Connected with nothing selected, Refresh and New are
// enabled, Open and Delete are not.
void TwinServerConnection::UpdateActions() {
  const bool connected = IsConnected();
  actnServerConnect->setEnabled(!connected);
  actnProjectsRefresh->setEnabled(connected);
  actnProjectsNew->setEnabled(connected);
  const bool checked = connected && !CheckedProject().isEmpty();
  actnProjectsOpen->setEnabled(checked);
  actnProjectsDelete->setEnabled(checked);
}

// The connection may have changed while the window was hidden.
void TwinServerConnection::FormShow() { UpdateActions(); }

void TwinServerConnection::ReportConnectFailure(const QString& aMessage) {
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(Format(XqvTr("An error occurred while connecting to the server: %s"), {aMessage}),
                                     mtError, {mbOK}, -1);
}

void TwinServerConnection::actnServerConnectExecute() {
  if (!modDataConnection) return;
  TmodDataConnection& data = *modDataConnection;
  TXqvCliRemotingTcpChannel& tcp = data.ChannelTCP();
  try {
    // Any open channel is closed before its host and port change, and the services are bound
    // before it opens again.
    tcp.SetActive(false);
    tcp.Host = edServerAddress->text().trimmed();
    tcp.Port = XqvServerPortFromText(edServerPort->text());
    data.BindServices(tcp.shared_from_this());
    try {
      tcp.SetActive(true);
    } catch (const EXqvRoTransportError& e) {
      // The channel told the author already (its exception handler).
      if (e.IsSocketError()) {
        if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TwinServerConnection.actnServerConnectExecute"));
        // Set before the channel closes, so code that runs during the close already sees the
        // disconnection as requested.
        data.UserRequestedDisconnection = true;
        tcp.SetActive(false);
        UpdateActions();
        return;
      }
      // Goes to the outer handler, which reports the failure and clears the list.
      throw;
    }
    data.UserName = edUsername->text();
    data.UserPass = edPassword->text();
    // A refused login is a failed connection: the window would otherwise
    // stay connected with nothing it may do.
    if (!data.Login(edUsername->text(), edPassword->text()))
      throw Exception(XqvTr("The server refused the user name or the password."));
    lstProjects->setEnabled(true);
    // Still inside the outer try: if the listing throws, the connection is closed again even
    // though the login succeeded.
    actnProjectsRefreshExecute();
  } catch (...) {
    const QString message = XqvExceptionMessage(std::current_exception());
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TwinServerConnection.actnServerConnectExecute"));
    ReportConnectFailure(message);
    data.UserRequestedDisconnection = true;
    // A failing close is logged and goes no further, so the list is still cleared and the actions
    // still updated.
    try {
      tcp.SetActive(false);
    } catch (...) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TwinServerConnection.actnServerConnectExecute"));
    }
    lstProjects->clear();
    lstProjects->setEnabled(false);
  }
  UpdateActions();
}

void TwinServerConnection::actnProjectsRefreshExecute() {
  lstProjects->setUpdatesEnabled(false);
  // Turns painting back on however the method is left, including when ListProjects throws.
  struct TUnlock {
    QListWidget* List;
    ~TUnlock() { List->setUpdatesEnabled(true); }
  } unlock{lstProjects};
  // Cleared before the server is asked, so a failed listing leaves an empty list and not outdated
  // names.
  lstProjects->clear();
  const AXqvProjectInfo projects = TXqvCliFuncServer::ListProjects();
  const QIcon icon = LargeIcon(kProjectImage);
  for (const SXqvProjectInfo& p : projects) {
    // Passing the list as parent adds the item and makes the list its owner.
    auto* item = new QListWidgetItem(icon, p.FileName, lstProjects);
    item->setToolTip(QStringLiteral("%1 (%2)").arg(p.FileName).arg(p.FileSize));
  }
  UpdateActions();
}

void TwinServerConnection::actnProjectsNewExecute() {
  const auto dialog = xqv::di::GlobalContainer().TryResolve<IXqvCliFormServerNewProject>();
  if (!dialog) return;
  QString name;
  bool doOpen = true;
  if (!dialog->RequestNewProjectName(name, doOpen)) return;
  if (!XqvCreateServerProject(name, doOpen)) return;
  // An opened project ends the dialog; otherwise the window stays and the list is read again to
  // show the new file.
  if (doOpen) {
    done(mrOk);
  } else {
    actnProjectsRefreshExecute();
  }
}

// The window closes only when the project did open; after a failure the user can pick another.
void TwinServerConnection::actnProjectsOpenExecute() {
  const QString project = CheckedProject();
  if (project.isEmpty() || !IsConnected() || !modGeneral) return;
  if (modGeneral->OpenProject(project, true, true)) done(mrOk);
}

// Without the notification service nobody can be asked, so nothing is deleted. Any answer but Yes
// also leaves the project alone.
void TwinServerConnection::actnProjectsDeleteExecute() {
  const QString project = CheckedProject();
  if (project.isEmpty() || !FSvcUserNotification) return;
  if (FSvcUserNotification->NotifyUser(
          XqvTr("This will delete the project file from disk. This action can't be undone. Continue ?"), mtConfirmation,
          {mbYes, mbNo}, -1) != mrYes)
    return;
  if (TXqvCliFuncServer::DeleteProject(project)) actnProjectsRefreshExecute();
}

// The services are unbound only after the channel has closed. Leaving with mrOk skips all this and
// keeps the connection for the open project.
void TwinServerConnection::btnCancelClick() {
  if (modDataConnection) {
    modDataConnection->UserRequestedDisconnection = true;
    modDataConnection->ChannelTCP().SetActive(false);
    modDataConnection->BindServices(nullptr);
  }
  done(mrCancel);
}

// A nonzero aWParam means server mode is on, zero that it has ended, which empties and disables
// the list.
void TwinServerConnection::HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) {
  TXqvForm::HandleBroadcastMessage(aMsg, aWParam, aLParam);
  if (aMsg != CM_ServerModeChanged) return;
  if (aWParam != 0) {
    lstProjects->setEnabled(true);
    // The connection may have failed or ended since the message was posted.
    if (IsConnected() && modDataConnection->IsLoggedIn()) {
      // An exception from the refresh is logged here and does not leave the message handler; the
      // actions are still updated.
      try {
        actnProjectsRefreshExecute();
      } catch (...) {
        if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TwinServerConnection.CM_ServerModeChanged"));
      }
    }
  } else {
    lstProjects->clear();
    lstProjects->setEnabled(false);
  }
  UpdateActions();
}

void RegisterFormServerConnection(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormServerConnection, TwinServerConnection>(aContainer);
}

// The first lambda runs the command, the second sets its enabled state: available only while the
// data connection exists and its channel is closed.
void XqvAttachServerConnectCommand(TmodGeneralGui& aGui) {
  aGui.AttachHandlerWhenRegistered<IXqvCliFormServerConnection>(
      QStringLiteral("actnServerConnect"),
      [](QAction*) {
        // The current project must agree to close before anything happens; it is closed before the
        // window appears.
        if (!modGeneral || !modGeneral->CanCloseCurrentProject()) return;
        if (XqvProjects) XqvProjects->CloseProject();
        const auto window = xqv::di::GlobalContainer().Resolve<IXqvCliFormServerConnection>();
        // The resolved interface is cast across to IXqvForm to show it, and window holds the form
        // for as long as the modal loop runs.
        if (auto* form = dynamic_cast<IXqvForm*>(window.get())) form->ShowModal();
      },
      [](QAction* aAction) { aAction->setEnabled(modDataConnection && !modDataConnection->ChannelTCP().Active()); });
}
