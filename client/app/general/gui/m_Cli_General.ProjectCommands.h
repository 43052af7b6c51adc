#pragma once
// The general module's project commands: new, open, save, save as, close,
// backup, vacuum, disconnect and exit. Every way that replaces or closes the
// project asks first whether the modified project may go (Disconnect saves
// without asking); closing always ends a session with a network server.
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class TmodGeneralGui;

class TXqvGeneralProjectCommands : public QObject {
 public:
  // Attaches the commands to the module's actions.
  explicit TXqvGeneralProjectCommands(TmodGeneralGui& aGui);

  void actnNewProjectExecute();
  void actnOpenExecute();
  void actnSaveExecute();
  void actnSaveAsExecute();
  void actnCloseExecute();
  void actnBackupProjectExecute();
  void actnVacuumProjectExecute();
  void actnServerDisconnectExecute();
  void actnExitExecute();

  // The backup's suggested file name: the project's base name, "-backup-"
  // and the time.
  static QString BackupFileName(const QString& aProjectFile, const QDateTime& aTime);
  // The clock the backup names are made from (tests fix it).
  void SetClock(std::function<QDateTime()> aClock) { FClock = std::move(aClock); }

 private:
  // The data connection back on the in-process server, the network session
  // ended without the connection-lost warning.
  static void ReturnToInProcessServer();

  TmodGeneralGui& FGui;
  std::function<QDateTime()> FClock = [] { return QDateTime::currentDateTime(); };
};
