#include "Xqv.Cli.Forms.Server.NewProject.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

bool XqvIsValidServerProjectName(const QString& aName) {
  if (aName.isEmpty()) return false;
  static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
  for (const QChar ch : aName)
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || forbidden.contains(ch)) return false;
  // "." and ".." name folders, not files.
  return aName != QLatin1String(".") && aName != QLatin1String("..");
}

TwinServerNewProject::TwinServerNewProject(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winServerNewProject"));
  setWindowTitle(XqvTr("New project on the server"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Create a new Scrivane project on the server"),
                                        XqvTr("Specify the project name to create on the server"), 0, header);
  imgHeader = header.Image;
  auto* body = new QWidget(this);
  auto* form = new QFormLayout(body);
  form->setContentsMargins(12, 12, 12, 12);
  edNewProjectName = new QLineEdit(XqvTr("New project"), body);
  edNewProjectName->setObjectName(QStringLiteral("edNewProjectName"));
  edNewProjectName->setMinimumWidth(280);
  form->addRow(XqvTr("Project name :"), edNewProjectName);
  cbOpenProject = new QCheckBox(XqvTr("Open project"), body);
  cbOpenProject->setObjectName(QStringLiteral("cbOpenProject"));
  cbOpenProject->setChecked(true);
  form->addRow(QString(), cbOpenProject);
  root->addWidget(body, 1);
  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnCreateProject", XqvTr("Create project"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  btnCreateProject = footer.Buttons[0];
  btnCancel = footer.Buttons[1];
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TwinServerNewProject::done(int aResult) {
  // The close query needs to know how the window is closing.
  FClosingResult = aResult;
  TXqvForm::done(aResult);
  FClosingResult = 0;
}

bool TwinServerNewProject::FormCloseQuery() {
  if (FClosingResult != mrOk) return true;
  const QString name = edNewProjectName->text().trimmed();
  edNewProjectName->setText(name);
  if (XqvIsValidServerProjectName(name)) return true;
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(
        XqvTr("The specified file name is invalid. Please make sure you specify a valid file name."), mtError, {mbOK}, -1);
  return false;
}

bool TwinServerNewProject::RequestNewProjectName(QString& aNewProjectName, bool& doOpenProject) {
  aNewProjectName.clear();
  if (ShowModal() != mrOk) return false;
  aNewProjectName = edNewProjectName->text();
  doOpenProject = cbOpenProject->isChecked();
  return true;
}

void RegisterFormServerNewProject(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormServerNewProject, TwinServerNewProject>(aContainer);
}
