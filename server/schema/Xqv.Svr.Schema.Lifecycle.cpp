#include "Xqv.Svr.Schema.Lifecycle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.FileLocking.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Services.Migrations.h"
#include "Xqv.Svr.Utils.h"

namespace {
bool SameFile(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
  return !ca.isEmpty() && ca == cb;
}
}  // namespace

// --- connections ------------------------------------------------------------

TXqvSvrProjectConnections::~TXqvSvrProjectConnections() {
  std::lock_guard<std::mutex> g(FLock);
  for (auto& c : FConnections) c->Close();
}

std::shared_ptr<TXqvSqlConnection> TXqvSvrProjectConnections::Acquire(const QString& aProjectName) {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FConnections.find(aProjectName);
  if (it != FConnections.end() && it.value()->Connected()) return it.value();
  auto connection = std::make_shared<TXqvSqlConnection>();
  connection->Open(aProjectName, TXqvSqlOpenMode::ReadWriteCreate);
  connection->SetExclusiveLockingMode();
  FConnections.insert(aProjectName, connection);
  return connection;
}

void TXqvSvrProjectConnections::Close(const QString& aProjectName) {
  std::shared_ptr<TXqvSqlConnection> connection;
  {
    std::lock_guard<std::mutex> g(FLock);
    connection = FConnections.take(aProjectName);
  }
  if (connection) connection->Close();
}

bool TXqvSvrProjectConnections::IsOpen(const QString& aProjectName) const {
  std::lock_guard<std::mutex> g(FLock);
  return FConnections.contains(aProjectName);
}

// --- lifecycle --------------------------------------------------------------

TXqvSvrProjectLifecycle::TXqvSvrProjectLifecycle(IXqvSvrProjectSession& aSession,
                                                 IXqvSvrProjectConnections& aConnections,
                                                 std::shared_ptr<IXqvServiceFileLocking> aFileLocking,
                                                 const QString& aTempFolder, MigrationsFactory aMigrations)
    : FSession(aSession),
      FConnections(aConnections),
      FFileLocking(std::move(aFileLocking)),
      FTempFolder(aTempFolder),
      FMigrations(aMigrations ? std::move(aMigrations) : MigrationsFactory(&XqvSvrNewMigrationsService)),
      FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {}

void TXqvSvrProjectLifecycle::LogError(const QString& aText) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogError(aText);
}

void TXqvSvrProjectLifecycle::LogException(const QString& aTitle, const QVariantList& aArgs) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle, aArgs);
}

std::shared_ptr<TXqvSqlConnection> TXqvSvrProjectLifecycle::Connection() {
  const QString name = FSession.ProjectName();
  if (name.isEmpty()) throw Exception(XqvTr("Couldn't acquire connection to file"));
  return FConnections.Acquire(name);
}

QString TXqvSvrProjectLifecycle::OpenProject(const QString& aProjectName, bool doApplyMigrations) {
  const QString path = aProjectName.trimmed();
  const QString previous = FSession.ProjectName();
  try {
    if (!QFileInfo::exists(path)) {
      LogError(QStringLiteral("Project file doesn't exist"));
      throw EXqvProjectFileDoesntExistException();
    }
    TXqvSvrProjectDatabase::CheckProjectFileAccess(path);
    if (!FFileLocking->Lock(path)) {
      LogError(QStringLiteral("Couldn't lock project file"));
      throw EXqvProjectIsLockedException();
    }
    TXqvSvrProjectDatabase::CheckProjectFileKind(path);
    if (!previous.isEmpty()) {
      CloseProject();
      // Reopening the session's own project: closing it released the lock
      // just confirmed, so take it again.
      if (previous == path && !FFileLocking->Lock(path)) {
        LogError(QStringLiteral("Couldn't lock project file"));
        throw EXqvProjectIsLockedException();
      }
    }
    FSession.SetProjectName(path);
    try {
      std::shared_ptr<TXqvSqlConnection> connection = FConnections.Acquire(path);
      TXqvSvrProjectDatabase::CheckProjectDatabase(*connection, path);
      std::shared_ptr<IXqvSvrServiceMigrations> migrations = FMigrations();
      const QString id = TXqvSvrProjectDatabase::PassVersionGate(*connection, *migrations, path, doApplyMigrations);
      FSession.SetProjectID(id);
      return id;
    } catch (...) {
      FConnections.Close(path);
      throw;
    }
  } catch (...) {
    FSession.SetProjectName(QString());
    FSession.SetProjectID(QString());
    LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.OpenProject(\"%s\")"), {aProjectName});
    // Nothing of a failed open stays behind: not the lock on the path, and
    // not the previous project, whose session values are gone.
    FFileLocking->Unlock(path);
    FConnections.Close(path);
    if (!previous.isEmpty() && previous != path) {
      FFileLocking->Unlock(previous);
      FConnections.Close(previous);
    }
    throw;
  }
}

QString TXqvSvrProjectLifecycle::NewProject(const QString& aProjectName) {
  QString path = aProjectName.trimmed();
  if (path.isEmpty()) {
    QString folder = FTempFolder.isEmpty() ? QDir::tempPath() : FTempFolder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    path = folder + NewCompactId(32) + QStringLiteral(".xqv");
  }
  const QString previous = FSession.ProjectName();
  bool locked = false;
  bool created = false;
  try {
    if (QFileInfo::exists(path)) throw Exception(XqvTr("The specified file already exists"));
    CloseProject();
    if (!FFileLocking->Lock(path)) throw Exception(EXqvProjectIsLockedException().Message());
    locked = true;
    FSession.SetProjectName(path);
    try {
      std::shared_ptr<TXqvSqlConnection> connection = FConnections.Acquire(path);
      created = true;
      std::shared_ptr<IXqvSvrServiceMigrations> migrations = FMigrations();
      const QString id = TXqvSvrProjectDatabase::CreateContent(*connection, *migrations);
      FSession.SetProjectID(id);
      return id;
    } catch (...) {
      FConnections.Close(path);
      throw;
    }
  } catch (...) {
    FSession.SetProjectName(QString());
    FSession.SetProjectID(QString());
    LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.NewProject(\"%s\")"), {aProjectName});
    // The file this call made holds nothing (its content is one rolled-back
    // transaction): remove it, so that the name can be used again.
    if (created) QFile::remove(path);
    if (locked) FFileLocking->Unlock(path);
    // The session's values are gone, so its previous project goes too.
    if (!previous.isEmpty()) {
      FFileLocking->Unlock(previous);
      FConnections.Close(previous);
    }
    throw;
  }
}

bool TXqvSvrProjectLifecycle::CloseProject() {
  const QString name = FSession.ProjectName();
  if (!name.isEmpty()) {
    FFileLocking->Unlock(name);
    FConnections.Close(name);
  }
  FSession.SetProjectName(QString());
  FSession.SetProjectID(QString());
  return true;
}

void TXqvSvrProjectLifecycle::CopyFile(const QString& aSource, const QString& aTarget) {
  if (aSource.isEmpty()) throw EInOutError(XqvTr("There is no project file to copy"));
  if (SameFile(aSource, aTarget)) return;  // replacing a file by itself would delete it
  QFile source(aSource);
  if (!source.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("%1 (%2)").arg(source.errorString(), aSource));
  // Written beside the target and renamed over it, so a failed copy leaves
  // an existing target as it was.
  QSaveFile target(aTarget);
  if (!target.open(QIODevice::WriteOnly)) throw EInOutError(QStringLiteral("%1 (%2)").arg(target.errorString(), aTarget));
  while (!source.atEnd()) {
    const QByteArray chunk = source.read(1 << 20);
    if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
      throw EInOutError(QStringLiteral("%1 (%2)").arg(source.errorString(), aSource));
    if (target.write(chunk) != chunk.size())
      throw EInOutError(QStringLiteral("%1 (%2)").arg(target.errorString(), aTarget));
  }
  if (!target.commit()) throw EInOutError(QStringLiteral("%1 (%2)").arg(target.errorString(), aTarget));
}

bool TXqvSvrProjectLifecycle::CopyProject(const QString& aNewProjectName, bool OpenNewOne) {
  const QString source = FSession.ProjectName();
  CloseProject();
  CopyFile(source, aNewProjectName);
  return !OpenProject(OpenNewOne ? aNewProjectName : source, false).isEmpty();
}

bool TXqvSvrProjectLifecycle::MoveProject(const QString& aNewProjectName) {
  const QString old = FSession.ProjectName();
  if (!CopyProject(aNewProjectName, true)) return false;
  if (SameFile(old, aNewProjectName)) return true;
  if (!QFile::remove(old)) throw EInOutError(QStringLiteral("The file \"%1\" could not be deleted").arg(old));
  return true;
}

bool TXqvSvrProjectLifecycle::DeleteProject(const QString& aProjectName) {
  const QString file = aProjectName.isEmpty() ? FSession.ProjectName() : aProjectName;
  CloseProject();
  if (!file.isEmpty() && !QFile::remove(file))
    throw EInOutError(QStringLiteral("The file \"%1\" could not be deleted").arg(file));
  return true;
}

bool TXqvSvrProjectLifecycle::BackupProject(const QString& aBackupLocation) {
  if (FSession.ProjectName().isEmpty()) return false;
  Connection()->ExecSql(QStringLiteral("VACUUM INTO :backuplocation"),
                        {{QStringLiteral("backuplocation"), aBackupLocation}});
  return true;
}

bool TXqvSvrProjectLifecycle::VacuumProject() {
  if (FSession.ProjectName().isEmpty()) return false;
  Connection()->ExecSql(QStringLiteral("VACUUM"));
  return true;
}

QStringList TXqvSvrProjectLifecycle::MigrateDirectory(const QString& aDirectory) {
  QStringList result;
  QString folder = aDirectory;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QDir dir(folder);
  if (!dir.exists()) return result;
  const QFileInfoList entries =
      dir.entryInfoList({QStringLiteral("*.xqv")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& entry : entries) {
    try {
      OpenProject(folder + entry.fileName(), true);
      result << entry.fileName() + QStringLiteral(": \"OK\"");
    } catch (...) {
      result << entry.fileName() + QStringLiteral(": \"") + XqvExceptionMessage(std::current_exception()) +
                    QLatin1Char('"');
    }
    CloseProject();
  }
  return result;
}

QString TXqvSvrProjectLifecycle::GetDbVersion() {
  const QVariant v = Connection()->SelectValue(QStringLiteral("SELECT sqlite_version()"));
  return QStringLiteral("SQLite: ") + (v.isValid() ? v.toString() : QStringLiteral("UNKNOWN"));
}
