/*
 * Holds the warning dialog and the routine that decides whether it is needed. XqvOpenLocalHtmlFile
 * reads the setting, shows the dialog if it is on, and takes the modal result as the choice
 * between the built-in server and opening the file directly. The dialog writes the same setting
 * back when it closes, so the next call sees the state of the check box.
 */
#include "Xqv.Cli.Dialogs.HttpServerWarning.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {
const QString kGeneral = QStringLiteral("General");
const QString kShowWarning = QStringLiteral("ShowHttpServerWarn");
constexpr int kHeaderImage = 190;
}  // namespace

TwinDialogHttpServerWarning::TwinDialogHttpServerWarning(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winDialogHttpServerWarning"));
  setWindowTitle(XqvTr("Use built-in web-server ?"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // TryResolve may leave these null, hence the test in FormCloseQuery.
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcSettings = c.TryResolve<IXqvServiceSettings>();

  TXqvHeaderPanel header;
  QVBoxLayout* root =
      XqvHeaderedLayout(this, XqvTr("Consider using Scrivane's built-in web-server"),
                        XqvTr("Most web-browsers will not correctly show local HTML documentation files."), kHeaderImage,
                        header);
  imgHeader = header.Image;
  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("lytMain"));
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(12, 12, 12, 12);
  lblExplanation = new QLabel(
      XqvTr("Most web browsers will not correctly show the generated HTML documentation when opened from a local "
            "path: some scripts might be blocked, which will break the whole documentation. This won't happen when "
            "the HTML documentation is uploaded and served from a web-server. Scrivane includes a build-in web-server "
            "to allow the testing of the generated HTML documentation. We recommend that you use Scrivane's built-in "
            "web-server to test your documentation instead of opening the local HTML files directly."),
      body);
  lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
  lblExplanation->setWordWrap(true);
  // This width and the one given to heightForWidth must stay equal, or the text is cut off or
  // leaves a gap. Text and word wrap have to be set first, as the height depends on both.
  lblExplanation->setFixedWidth(440);
  // A fixed-size window takes its height from size hints, which know
  // nothing of wrapping: the wrapped text's own height is given.
  lblExplanation->setMinimumHeight(lblExplanation->heightForWidth(440));
  bodyLayout->addWidget(lblExplanation);
  bodyLayout->addSpacing(12);
  const QString link = XqvTr("Launch Scrivane's built-in web-server instead\u2026");
  // The label shows rich text, so the translated caption is escaped to keep characters such as &
  // or < literal. The "#" target leads nowhere; it only makes the label emit linkActivated.
  lytLinkLaunchServer = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(link.toHtmlEscaped()), body);
  lytLinkLaunchServer->setObjectName(QStringLiteral("lytLinkLaunchServer"));
  lytLinkLaunchServer->setCursor(Qt::PointingHandCursor);
  lytLinkLaunchServer->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(lytLinkLaunchServer, &QLabel::linkActivated, this, [this](const QString&) { lytLinkLaunchServerCaptionClick(); });
  bodyLayout->addWidget(lytLinkLaunchServer);
  root->addWidget(body, 1);

  // The button ends the dialog with mrClose, which XqvOpenLocalHtmlFile treats like any result
  // other than mrYes: the file is opened directly.
  const TXqvFooterPanel footer = XqvAddFooterPanel(this, root, {{"btnClose", XqvTr("Open file"), mrClose, true}});
  btnClose = footer.Buttons[0];
  cbShowAgain = new QCheckBox(XqvTr("Show again next time ?"), footer.Panel);
  cbShowAgain->setObjectName(QStringLiteral("cbShowAgain"));
  // Starts ticked, so closing the dialog without touching the box keeps the warning on.
  cbShowAgain->setChecked(true);
  footer.Layout->insertWidget(0, cbShowAgain);
  // The window follows the layout's size hint and the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TwinDialogHttpServerWarning::lytLinkLaunchServerCaptionClick() { done(mrYes); }

// Uses the close query as the point to store the box; answering true lets the closing go on.
bool TwinDialogHttpServerWarning::FormCloseQuery() {
  if (FSvcSettings) FSvcSettings->SetSettingValue(kGeneral, kShowWarning, cbShowAgain->isChecked());
  return true;
}

void XqvOpenLocalHtmlFile(const QString& aFileName) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  const auto settings = c.TryResolve<IXqvServiceSettings>();
  const auto utils = c.TryResolve<IXqvCliServiceUtils>();
  auto openDirectly = [&] {
    if (utils) utils->OpenWebBrowser(QUrl::fromLocalFile(aFileName).toString());
  };
  // The default true makes the warning appear while the setting has never been stored.
  if (!settings || !settings->GetSettingValueAsBool(kGeneral, kShowWarning, true)) return openDirectly();
  const auto warning = c.TryResolve<IXqvCliDialogHttpServerWarning>();
  // The server is resolved before the dialog is shown, so the user is not offered a link that
  // nothing could serve.
  const auto server = warning ? c.TryResolve<IXqvCliFormHttpServer>() : nullptr;
  // The order matters: ShowModal runs only once both objects are known to exist.
  if (!warning || !server || warning->ShowModal() != mrYes) return openDirectly();
  // Port 8080 applies when no "HttpServerPort" is stored.
  server->LaunchServer(aFileName, settings->GetSettingValueAsInteger(kGeneral, QStringLiteral("HttpServerPort"), 8080), true);
}

void RegisterDialogHttpServerWarning(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliDialogHttpServerWarning, TwinDialogHttpServerWarning>(aContainer);
}
