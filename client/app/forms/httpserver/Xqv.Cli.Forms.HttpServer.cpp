#include "Xqv.Cli.Forms.HttpServer.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.HttpServer.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {
constexpr int kDefaultPort = 8080;
constexpr int kHeaderImage = 220;
const char* const kStartError =
    "An error occurred while starting the local web-server. Please make sure you authorize access to Scrivane's "
    "web-server on your firewall, or try another port. Error details: \"%s\"";

QString LinkText(const QString& anAddress) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(anAddress.toHtmlEscaped(), anAddress.toHtmlEscaped());
}
}  // namespace

QString XqvHttpServerAddress(const QString& aFileOrDirectory, int aPort, QString* aFolder) {
  const qsizetype slash = aFileOrDirectory.lastIndexOf(QLatin1Char('/'));
  const QString name = aFileOrDirectory.mid(slash + 1);
  if (aFolder) *aFolder = aFileOrDirectory.left(slash + 1);
  // Blanks, "#", "?" and the like would end or change the address.
  return QStringLiteral("http://localhost:%1/").arg(aPort) + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

TwinHttpServer::TwinHttpServer(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winHttpServer"));
  setWindowTitle(XqvTr("Built-in Web Server"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  FormCreate();
}

TwinHttpServer::~TwinHttpServer() {
  if (FSvcHttpServer) FSvcHttpServer->Stop();
}

void TwinHttpServer::FormCreate() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcSettings = c.TryResolve<IXqvServiceSettings>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();
  QString failure;
  try {
    FSvcHttpServer = c.Resolve<IXqvCliServiceHttpServer>();
  } catch (...) {
    failure = XqvExceptionMessage(std::current_exception());
    FSvcHttpServer.reset();
  }

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Scrivane's built-in Web Server"),
                                        XqvTr("Use Scrivane's built-in Web Server to serve local files and directories."),
                                        kHeaderImage, header);
  imgHeader = header.Image;

  pcServer = new QStackedWidget(this);
  pcServer->setObjectName(QStringLiteral("pcServer"));
  tabOptions = new QWidget(pcServer);
  tabOptions->setObjectName(QStringLiteral("tabOptions"));
  auto* options = new QFormLayout(tabOptions);
  edFileOrDirectory = new QLineEdit(tabOptions);
  edFileOrDirectory->setObjectName(QStringLiteral("edFileOrDirectory"));
  edFileOrDirectory->setMinimumWidth(360);
  options->addRow(XqvTr("File or Directory :"), edFileOrDirectory);
  edPort = new QLineEdit(QStringLiteral("8080"), tabOptions);
  edPort->setObjectName(QStringLiteral("edPort"));
  edPort->setMaximumWidth(90);
  options->addRow(XqvTr("Port to listen to :"), edPort);
  cbLaunchWebBrowser = new QCheckBox(XqvTr("Launch web-browser"), tabOptions);
  cbLaunchWebBrowser->setObjectName(QStringLiteral("cbLaunchWebBrowser"));
  cbLaunchWebBrowser->setChecked(true);
  options->addRow(QString(), cbLaunchWebBrowser);
  pcServer->addWidget(tabOptions);

  tabRunning = new QWidget(pcServer);
  tabRunning->setObjectName(QStringLiteral("tabRunning"));
  auto* running = new QFormLayout(tabRunning);
  edAddress = new QLabel(LinkText(QStringLiteral("http://localhost:8080")), tabRunning);
  edAddress->setObjectName(QStringLiteral("edAddress"));
  edAddress->setCursor(Qt::PointingHandCursor);
  edAddress->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(edAddress, &QLabel::linkActivated, this, [this](const QString&) { edAddressClick(); });
  running->addRow(XqvTr("Web Server listening at:"), edAddress);
  edRoot = new QLabel(tabRunning);
  edRoot->setObjectName(QStringLiteral("edRoot"));
  edRoot->setTextInteractionFlags(Qt::TextSelectableByMouse);
  running->addRow(XqvTr("Root directory:"), edRoot);
  pcServer->addWidget(tabRunning);
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(10, 10, 10, 10);
  bodyLayout->addWidget(pcServer);
  root->addWidget(body, 1);

  actnLaunch = new QAction(XqvTr("Launch..."), this);
  actnLaunch->setObjectName(QStringLiteral("actnLaunch"));
  connect(actnLaunch, &QAction::triggered, this, [this] { actnLaunchExecute(); });
  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnCancel", XqvTr("Cancel"), mrClose, false}, {"btnLaunch", actnLaunch->text(), 0, true}});
  btnCancel = footer.Buttons[0];
  btnLaunch = footer.Buttons[1];
  connect(btnLaunch, &QPushButton::clicked, actnLaunch, &QAction::trigger);
  connect(actnLaunch, &QAction::changed, btnLaunch, [this] { btnLaunch->setEnabled(actnLaunch->isEnabled()); });
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  FLaunchAtShow = false;
  ShowPage(tabOptions);
  if (!FSvcHttpServer) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogError(QStringLiteral("TwinHttpServer.FormCreate HTTP Server initialization failed"));
    ShowStartError(failure);
  }
}

int TwinHttpServer::PortSetting() const {
  return FSvcSettings ? FSvcSettings->GetSettingValueAsInteger(QStringLiteral("General"), QStringLiteral("HttpServerPort"),
                                                               kDefaultPort)
                      : kDefaultPort;
}

void TwinHttpServer::ShowStartError(const QString& aMessage) {
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(Format(XqvTr(kStartError), {aMessage}), mtError, {mbOK}, -1);
}

void TwinHttpServer::LaunchServer() {
  if (FOptionsSettings) {
    const TXqvCliOptionsSettingsRecentList& recent = FOptionsSettings->GetRecentHttpServerPaths();
    if (!recent.isEmpty()) edFileOrDirectory->setText(recent.first().path);
  }
  edPort->setText(QString::number(PortSetting()));
  FLaunchAtShow = false;
  ShowModal();
}

void TwinHttpServer::LaunchServer(const QString& aFileOrDirectory, int aPort, bool doLaunchWebBrowser) {
  edFileOrDirectory->setText(aFileOrDirectory);
  edPort->setText(QString::number(aPort < 0 ? PortSetting() : aPort));
  cbLaunchWebBrowser->setChecked(doLaunchWebBrowser);
  FLaunchAtShow = true;
  ShowModal();
}

void TwinHttpServer::actnLaunchExecute() {
  bool isNumber = false;
  int port = edPort->text().trimmed().toInt(&isNumber);
  if (!isNumber) port = PortSetting();
  const QString fileOrDirectory = edFileOrDirectory->text();
  QString folder;
  const QString address = XqvHttpServerAddress(fileOrDirectory, port, &folder);
  if (FOptionsSettings) FOptionsSettings->AddRecentHttpServerPaths(fileOrDirectory);
  try {
    if (!FSvcHttpServer) throw Exception(XqvTr("The web server is not available."));
    FSvcHttpServer->SetBasePath(folder);
    FSvcHttpServer->SetPort(port);
    FSvcHttpServer->Start();
    if (cbLaunchWebBrowser->isChecked() && FSvcUtils) FSvcUtils->OpenWebBrowser(address);
    FAddress = address;
    edAddress->setText(LinkText(address));
    edRoot->setText(folder);
    ShowPage(tabRunning);
  } catch (...) {
    const QString message = XqvExceptionMessage(std::current_exception());
    ShowPage(tabOptions);
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TwinHttpServer.actnLaunchExecute(\"%s\", %s)"),
                                     {fileOrDirectory, edPort->text()});
    ShowStartError(message);
    if (FSvcHttpServer) FSvcHttpServer->Stop();
  }
  actnLaunchUpdate();
}

void TwinHttpServer::actnLaunchUpdate() { actnLaunch->setEnabled(!FSvcHttpServer || !FSvcHttpServer->IsActive()); }

bool TwinHttpServer::IsRunningPageShown() const { return pcServer->currentWidget() == tabRunning; }

void TwinHttpServer::ShowPage(QWidget* aPage) {
  pcServer->setCurrentWidget(aPage);
  pcServerChange();
}

void TwinHttpServer::pcServerChange() {
  const bool running = IsRunningPageShown();
  btnCancel->setText(running ? XqvTr("Stop Server") : XqvTr("Cancel"));
  btnLaunch->setVisible(!running);
  btnLaunch->setDefault(!running);
}

void TwinHttpServer::edAddressClick() {
  if (FSvcUtils && !FAddress.isEmpty()) FSvcUtils->OpenWebBrowser(FAddress);
}

void TwinHttpServer::FormShow() {
  actnLaunchUpdate();
  if (FLaunchAtShow) {
    // Once the window is up, so that a failure's message stands over it.
    QTimer::singleShot(0, this, [this] {
      if (FLaunchAtShow && isVisible()) actnLaunchExecute();
    });
  } else {
    ShowPage(tabOptions);
  }
}

bool TwinHttpServer::FormCloseQuery() {
  bool canClose = true;
  if (FLaunchAtShow) {
    FLaunchAtShow = false;
  } else if (IsRunningPageShown()) {
    ShowPage(tabOptions);
    canClose = false;
  }
  if (FSvcHttpServer) FSvcHttpServer->Stop();
  actnLaunchUpdate();
  return canClose;
}

void RegisterFormHttpServer(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormHttpServer, TwinHttpServer>(aContainer, xqv::di::Lifetime::Transient);
}
