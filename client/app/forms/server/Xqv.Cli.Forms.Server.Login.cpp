#include "Xqv.Cli.Forms.Server.Login.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"

TwinServerLogin::TwinServerLogin(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winServerLogin"));
  setWindowTitle(XqvTr("Login"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Login to a remote Scrivane Server"),
                                        XqvTr("Enter your credentials to log in to the remote server."), 24, header);
  imgHeader = header.Image;
  auto* body = new QWidget(this);
  auto* form = new QFormLayout(body);
  form->setContentsMargins(12, 12, 12, 12);
  edUsername = new QLineEdit(body);
  edUsername->setObjectName(QStringLiteral("edUsername"));
  edUsername->setMinimumWidth(260);
  form->addRow(XqvTr("Username :"), edUsername);
  edPassword = new QLineEdit(body);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  form->addRow(XqvTr("Password :"), edPassword);
  lblErrors = new QLabel(
      QStringLiteral("<b><font color=\"#FF0000\">%1</font></b>")
          .arg(XqvTr("Empty or incorrect login information. Please specify a valid username and password to login.")
                   .toHtmlEscaped()),
      body);
  lblErrors->setObjectName(QStringLiteral("lblErrors"));
  lblErrors->setWordWrap(true);
  lblErrors->setTextFormat(Qt::RichText);
  lblErrors->setVisible(false);
  form->addRow(lblErrors);
  root->addWidget(body, 1);
  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnLogin", XqvTr("Login"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  btnLogin = footer.Buttons[0];
  btnCancel = footer.Buttons[1];
  connect(edUsername, &QLineEdit::textChanged, this, [this] { UpdateLoginButton(); });
  connect(edPassword, &QLineEdit::textChanged, this, [this] { UpdateLoginButton(); });
  setFixedWidth(420);
  UpdateLoginButton();
}

void TwinServerLogin::UpdateLoginButton() {
  btnLogin->setEnabled(!edUsername->text().isEmpty() && !edPassword->text().isEmpty());
}

void TwinServerLogin::FormShow() { UpdateLoginButton(); }

bool TwinServerLogin::Login(QString& aUserName, QString& aPassword, bool isError) {
  edUsername->setText(aUserName);
  edPassword->setText(aPassword);
  lblErrors->setVisible(isError);
  adjustSize();
  // Enter with a disabled Login button must not log in with half the
  // credentials: only an enabled button ends the window with OK.
  if (ShowModal() != mrOk || !btnLogin->isEnabled()) return false;
  aUserName = edUsername->text();
  aPassword = edPassword->text();
  return true;
}

void RegisterFormServerLogin(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormServerLogin, TwinServerLogin>(aContainer);
}
