#pragma once
// The login window of a network project server: the data connection shows
// it when the server asks for a login. Its "Login" button is enabled only
// while both boxes hold text; the red error line shows when the caller says
// the last attempt failed.
#include "Xqv.Cli.Forms.ServerLogin.Intf.h"
#include "Xqv.Forms.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace xqv::di {
class Container;
}

class TwinServerLogin : public TXqvForm, public IXqvCliFormServerLogin {
 public:
  explicit TwinServerLogin(QWidget* aParent = nullptr);
  bool Login(QString& aUserName, QString& aPassword, bool isError) override;
  void UpdateLoginButton();

  QLabel* imgHeader = nullptr;
  QLineEdit* edUsername = nullptr;
  QLineEdit* edPassword = nullptr;
  QLabel* lblErrors = nullptr;
  QPushButton* btnLogin = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void FormShow() override;
};

// Registers TwinServerLogin as the singleton for IXqvCliFormServerLogin.
void RegisterFormServerLogin(xqv::di::Container& aContainer);
