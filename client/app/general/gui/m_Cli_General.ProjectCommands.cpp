#include "m_Cli_General.ProjectCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Remoting.TcpChannel.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Actions.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_UI.h"

namespace {

template <class I>
std::shared_ptr<I> Find() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

int Notify(const QString& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons) {
  const auto ui = Find<IXqvCliServiceUserNotification>();
  return ui ? ui->NotifyUser(aMessage, aType, aButtons, -1) : -1;
}

QString BackupFailedText() {
  return XqvTr("An error occurred while backing up the project. Make sure that the backup location exists and is "
               "accessible.");
}

}  // namespace

TXqvGeneralProjectCommands::TXqvGeneralProjectCommands(TmodGeneralGui& aGui) : QObject(&aGui), FGui(aGui) {
  setObjectName(QStringLiteral("ProjectCommands"));
  TXqvActionList& list = FGui.actnList();
  auto attach = [&](const char* aName, void (TXqvGeneralProjectCommands::*aExecute)()) {
    list.AttachHandler(QLatin1String(aName), [this, aExecute](QAction*) { (this->*aExecute)(); });
  };
  FGui.AttachHandlerWhenRegistered<IXqvCliFormNewProject>(QStringLiteral("actnNewProject"),
                                                         [this](QAction*) { actnNewProjectExecute(); });
  attach("actnOpen", &TXqvGeneralProjectCommands::actnOpenExecute);
  attach("actnSave", &TXqvGeneralProjectCommands::actnSaveExecute);
  attach("actnSaveAs", &TXqvGeneralProjectCommands::actnSaveAsExecute);
  attach("actnClose", &TXqvGeneralProjectCommands::actnCloseExecute);
  attach("actnBackupProject", &TXqvGeneralProjectCommands::actnBackupProjectExecute);
  attach("actnVacuumProject", &TXqvGeneralProjectCommands::actnVacuumProjectExecute);
  attach("actnExit", &TXqvGeneralProjectCommands::actnExitExecute);
  list.AttachHandler(
      QStringLiteral("actnServerDisconnect"), [this](QAction*) { actnServerDisconnectExecute(); },
      [](QAction* anAction) { anAction->setEnabled(modDataConnection && modDataConnection->ChannelTCP().Active()); });
}

void TXqvGeneralProjectCommands::actnNewProjectExecute() {
  TmodGeneral& core = FGui.Core();
  if (!core.CanCloseCurrentProject()) return;
  const auto window = xqv::di::GlobalContainer().TryResolve<IXqvCliFormNewProject>();
  auto* form = dynamic_cast<IXqvForm*>(window.get());
  if (!form) return;
  const int result = form->ShowModal();
  if (result == mrOk) {
    const QStringList toc = window->GetToc();
    core.NewProject(window->GetTitle(), window->GetLanguageCode(), &toc, QString(), false);
  } else if (result == mrIgnore) {
    core.NewProject(window->GetTitle(), window->GetLanguageCode(), nullptr, QString(), false);
  }
}

void TXqvGeneralProjectCommands::actnOpenExecute() {
  TXqvOpenProjectOptions options;
  options.InitialDir = FGui.Core().InitialProjectFolder();
  FGui.Core().OpenProject(options);
}

void TXqvGeneralProjectCommands::actnSaveExecute() { FGui.Core().DoSaveProject(); }

void TXqvGeneralProjectCommands::actnSaveAsExecute() { FGui.Core().DoSaveProjectAs(); }

void TXqvGeneralProjectCommands::ReturnToInProcessServer() {
  if (!modDataConnection) return;
  if (modDataConnection->ChannelTCP().Active()) {
    // The author ended the session: no warning that the connection was lost.
    modDataConnection->UserRequestedDisconnection = true;
    modDataConnection->ChannelTCP().SetActive(false);
  }
  if (!modDataConnection->IsBoundToDLL()) modDataConnection->BindServices(nullptr);
}

void TXqvGeneralProjectCommands::actnCloseExecute() {
  if (!FGui.Core().CanCloseCurrentProject()) return;
  struct TFinally {
    ~TFinally() { ReturnToInProcessServer(); }
  } returnToInProcess;
  if (XqvProjects) XqvProjects->CloseProject();
}

QString TXqvGeneralProjectCommands::BackupFileName(const QString& aProjectFile, const QDateTime& aTime) {
  return Format(QStringLiteral("%s-backup-%s"),
                {QFileInfo(aProjectFile).completeBaseName(), aTime.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"))});
}

void TXqvGeneralProjectCommands::actnBackupProjectExecute() {
  const auto ui = Find<IXqvCliServiceUserNotification>();
  if (!ui || !XqvProjects) return;
  const auto settings = Find<IXqvCliOptionsSettings>();
  const QString file = ui->SaveDialog(
      QStringList{QStringLiteral("Scrivane project  (*.xqv)|*.xqv"), QStringLiteral("All Files  (*.*)|*.*")},
      settings ? settings->GetBackupUserPath() : QString(), BackupFileName(XqvProjects->GetProjectName(), FClock()),
      QStringLiteral("xqv"), 1, QStringLiteral("Backup"));
  if (file.isEmpty()) return;
  try {
    if (XqvProjects->BackupProject(file))
      Notify(XqvTr("The project has been correctly backed up."), mtInformation, {mbOK});
    else
      Notify(BackupFailedText(), mtError, {mbOK});
  } catch (const std::exception& e) {
    if (const auto log = Find<IXqvServiceDebugLogging>())
      log->LogException(e, QStringLiteral("TmodGeneral.actnBackupProjectExecute. Backup Location: \"%s\""), {file});
    const auto* ours = dynamic_cast<const Exception*>(&e);
    Notify(BackupFailedText() + QLatin1Char(' ') + (ours ? ours->Message() : QString::fromLocal8Bit(e.what())),
           mtError, {mbOK});
  }
}

void TXqvGeneralProjectCommands::actnVacuumProjectExecute() {
  if (Notify(XqvTr("This will rebuild and repack the currently opened project to minimize its file size. This can "
                   "take some time based on the project size. Do you want to continue?"),
             mtConfirmation, {mbYes, mbNo}) != mrYes)
    return;
  if (!XqvProjects) return;
  XqvProjects->VacuumProject();
  Notify(XqvTr("The project has been successfully vacuumed."), mtInformation, {mbOK});
}

void TXqvGeneralProjectCommands::actnServerDisconnectExecute() {
  if (!modDataConnection) return;
  modDataConnection->UserRequestedDisconnection = true;
  try {
    if (XqvProjects) XqvProjects->SaveProject();
  } catch (...) {
    // Still connected: a later loss of the connection is told again.
    modDataConnection->UserRequestedDisconnection = false;
    throw;
  }
  if (XqvProjects) XqvProjects->CloseProject();
  ReturnToInProcessServer();
}

void TXqvGeneralProjectCommands::actnExitExecute() {
  if (auto* main = XqvUI ? qobject_cast<QWidget*>(XqvUI->GetControl(uiMainForm)) : nullptr) {
    main->close();
    return;
  }
  QCoreApplication::quit();
}
