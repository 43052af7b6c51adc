#pragma once
// The server-login dialog as the data connection sees it: asked for a user
// name and password when the network server refuses a call for want of a
// session. The dialog itself comes with the main window's remote-server
// dialogs; the layers below reach it through this interface and the
// container (without a registered dialog a login request counts as
// cancelled).
#include <QString>

class IXqvCliFormServerLogin {
 public:
  virtual ~IXqvCliFormServerLogin() = default;
  // Shows the dialog modally with the two values in its fields, its error
  // line visible when isError. OK writes the entered user name and password
  // back and returns true; otherwise false, the arguments unchanged. Its
  // login button is enabled only while both fields are non-empty.
  virtual bool Login(QString& aUserName, QString& aPassword, bool isError) = 0;
};
