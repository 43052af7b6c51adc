/*
 * Opens, creates, copies, moves, deletes and maintains SQLite project files on behalf of sessions.
 * Sessions that use the same path share one connection; each is listed as a holder, and when the
 * last one leaves, the connection is closed and the file lock given back. Opening takes a fixed
 * order: check access, lock the file, leave the previous project, hold the connection, check the
 * database, pass the version gate, and then set the project id. Copying, moving and migrating are
 * built on DoOpenProject and CloseProject, so they change which project the session has open. Path
 * arguments of the operations go through PeerPath before they are used.
 */
#include "Xqv.Svr.Schema.Lifecycle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUuid>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.FileLocking.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Services.Migrations.h"
#include "Xqv.Svr.Utils.h"

namespace {
// Compares files and not spellings: "/p/a.xqv" and "/p/../p/a.xqv" are the same, and so is a
// symbolic link to it. A canonical path is empty when the file does not exist, so two missing
// files never count as the same one.
bool SameFile(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
  return !ca.isEmpty() && ca == cb;
}
}  // namespace

// --- open projects ----------------------------------------------------------

TXqvSvrProjectSessionValues::TXqvSvrProjectSessionValues() : FSessionId(QUuid::createUuid().toString()) {}

TXqvSvrProjectConnections::~TXqvSvrProjectConnections() {
  std::lock_guard<std::mutex> g(FLock);
  // Closes explicitly, because others may still own a shared pointer to a connection; they are
  // left with a closed connection, not an open file.
  for (auto& p : FProjects) p.Connection->Close();
}

std::shared_ptr<TXqvSqlConnection> TXqvSvrProjectConnections::Hold(const QString& aProjectName,
                                                                   const QString& aHolder) {
  // Covers the search and the opening together, so two sessions arriving at once cannot open the
  // same path twice.
  std::lock_guard<std::mutex> g(FLock);
  auto it = FProjects.find(aProjectName);
  if (it == FProjects.end()) {
    auto connection = std::make_shared<TXqvSqlConnection>();
    // Creates a missing file, which NewProject relies on. The entry is inserted only after the
    // setup below, so an exception on the way leaves no half-made project in the map.
    connection->Open(aProjectName, TXqvSqlOpenMode::ReadWriteCreate);
    connection->SetExclusiveLockingMode();
    connection->MapFileForReading();
    it = FProjects.insert(aProjectName, TProject{connection, {}});
  }
  // A session is listed once however often it holds the project, so a single Release undoes
  // repeated calls of Hold.
  if (!it->Holders.contains(aHolder)) it->Holders << aHolder;
  return it->Connection;
}

// True means that nobody holds the path any more, also when it was not open at all; callers take
// it as the signal to unlock the file. With the holders s1 and s2, releasing s1 gives false, and
// releasing s2 closes the connection and gives true.
bool TXqvSvrProjectConnections::Release(const QString& aProjectName, const QString& aHolder) {
  std::shared_ptr<TXqvSqlConnection> closing;
  {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FProjects.find(aProjectName);
    if (it == FProjects.end()) return true;
    it->Holders.removeAll(aHolder);
    if (!it->Holders.isEmpty()) return false;
    closing = it->Connection;
    // Taken out of the map while locked, so that Find can no longer hand out the connection. The
    // closing itself waits until the lock is free and does not hold up other sessions.
    FProjects.erase(it);
  }
  closing->Close();
  return true;
}

// Matches the exact path, unlike Holders, which also recognises the same file under another path.
std::shared_ptr<TXqvSqlConnection> TXqvSvrProjectConnections::Find(const QString& aProjectName) const {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FProjects.constFind(aProjectName);
  return it == FProjects.constEnd() ? nullptr : it->Connection;
}

// Includes entries that reach the same file by another path, so a project opened through a link
// still counts as open. A session holding both paths is listed twice.
QStringList TXqvSvrProjectConnections::Holders(const QString& aProjectName) const {
  std::lock_guard<std::mutex> g(FLock);
  QStringList holders;
  for (auto it = FProjects.constBegin(); it != FProjects.constEnd(); ++it)
    if (it.key() == aProjectName || SameFile(it.key(), aProjectName)) holders << it->Holders;
  return holders;
}

// Returns a copy of the names, so SessionEnded can release projects while it walks the list.
QStringList TXqvSvrProjectConnections::ProjectsOf(const QString& aHolder) const {
  std::lock_guard<std::mutex> g(FLock);
  QStringList projects;
  for (auto it = FProjects.constBegin(); it != FProjects.constEnd(); ++it)
    if (it->Holders.contains(aHolder)) projects << it.key();
  return projects;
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

// Without a peer folder the path passes unchanged; with one, XqvSvrConfinePeerPath decides what it
// becomes.
QString TXqvSvrProjectLifecycle::PeerPath(const QString& aPath, TXqvSvrPeerPathKind aKind) const {
  return FPeerFolder ? XqvSvrConfinePeerPath(*FPeerFolder, aPath, aKind) : aPath;
}

void TXqvSvrProjectLifecycle::LogError(const QString& aText) {
  // Logging is optional: the service may not be registered, and then the message is dropped.
  if (FSvcDebugLogging) FSvcDebugLogging->LogError(aText);
}

void TXqvSvrProjectLifecycle::LogException(const QString& aTitle, const QVariantList& aArgs) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle, aArgs);
}

std::shared_ptr<TXqvSqlConnection> TXqvSvrProjectLifecycle::Connection() {
  const QString name = FSession.ProjectName();
  std::shared_ptr<TXqvSqlConnection> connection;
  // The name in the session values is not enough, the session must also be a holder. Otherwise it
  // could be given a connection that only other sessions keep open.
  if (!name.isEmpty() && FConnections.ProjectsOf(FSession.SessionId()).contains(name))
    connection = FConnections.Find(name);
  if (!connection || !connection->Connected()) throw Exception(XqvTr("Couldn't acquire connection to file"));
  return connection;
}

void TXqvSvrProjectLifecycle::Leave(const QString& aProjectName) {
  // The lock belongs to the file and not to one session, so it goes back only with the last
  // holder. As Release also gives true for a path that is not open, this frees a lock that was
  // taken without a hold following it, as in a failed open.
  if (FConnections.Release(aProjectName, FSession.SessionId())) FFileLocking->Unlock(aProjectName);
}

// Does for every project a session holds what Leave does for one. It needs only the session id,
// not the session's values.
void TXqvSvrProjectLifecycle::SessionEnded(IXqvSvrProjectConnections& aConnections,
                                           IXqvServiceFileLocking& aFileLocking, const QString& aSessionId) {
  for (const QString& project : aConnections.ProjectsOf(aSessionId))
    if (aConnections.Release(project, aSessionId)) aFileLocking.Unlock(project);
}

void TXqvSvrProjectLifecycle::RefuseIfOpenElsewhere(const QString& aProjectName) const {
  QStringList holders = FConnections.Holders(aProjectName);
  // The session's own hold is no obstacle; removeAll also covers its being listed under two paths.
  holders.removeAll(FSession.SessionId());
  if (!holders.isEmpty()) throw Exception(XqvTr("The project is open in another session."));
}

// Callers convert the path outside their own try blocks, so a refusal is logged here before it
// goes on.
QString TXqvSvrProjectLifecycle::PeerFilePathLogged(const QString& aPath, const char* anOperation) {
  try {
    return PeerPath(aPath, TXqvSvrPeerPathKind::File);
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.%s(\"%s\")"), {QLatin1String(anOperation), aPath});
    throw;
  }
}

QString TXqvSvrProjectLifecycle::OpenProject(const QString& aProjectName, bool doApplyMigrations) {
  return DoOpenProject(PeerFilePathLogged(aProjectName, "OpenProject"), doApplyMigrations);
}

QString TXqvSvrProjectLifecycle::DoOpenProject(const QString& aProjectName, bool doApplyMigrations) {
  const QString path = aProjectName.trimmed();
  // Remembered now because CloseProject clears the session's name, while the steps after it and
  // the error path still need it.
  const QString previous = FSession.ProjectName();
  try {
    // A missing path, a folder and anything but a regular file are refused
    // here, before any lock is taken or the file opened.
    TXqvSvrProjectDatabase::CheckProjectFileAccess(path);
    if (!FFileLocking->Lock(path)) {
      LogError(QStringLiteral("Couldn't lock project file"));
      throw EXqvProjectIsLockedException();
    }
    // A file that is open already was checked when it was opened, and may
    // only be read through its connection: opening and closing it in any
    // other way would drop the database engine's locks on it.
    if (!FConnections.Find(path)) TXqvSvrProjectDatabase::CheckProjectFileKind(path);
    if (!previous.isEmpty()) {
      CloseProject();
      // Reopening the session's own project: closing it may have released
      // the lock just confirmed, so take it again.
      if (previous == path && !FFileLocking->Lock(path)) {
        LogError(QStringLiteral("Couldn't lock project file"));
        throw EXqvProjectIsLockedException();
      }
    }
    FSession.SetProjectName(path);
    std::shared_ptr<TXqvSqlConnection> connection = FConnections.Hold(path, FSession.SessionId());
    TXqvSvrProjectDatabase::CheckProjectDatabase(*connection, path);
    std::shared_ptr<IXqvSvrServiceMigrations> migrations = FMigrations();
    const QString id = TXqvSvrProjectDatabase::PassVersionGate(*connection, *migrations, path, doApplyMigrations);
    // Set last, so the session has a project id only once every check and the version gate have
    // passed.
    FSession.SetProjectID(id);
    return id;
  } catch (...) {
    FSession.SetProjectName(QString());
    FSession.SetProjectID(QString());
    LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.OpenProject(\"%s\")"), {aProjectName});
    // Nothing of a failed open stays behind for this session: not its hold
    // on the path, and not the previous project, whose session values are
    // gone. What other sessions have open stays open.
    Leave(path);
    if (!previous.isEmpty() && previous != path) Leave(previous);
    throw;
  }
}

QString TXqvSvrProjectLifecycle::NewProject(const QString& aProjectName) {
  QString path = PeerFilePathLogged(aProjectName, "NewProject");
  if (path.isEmpty()) {
    QString folder = FTempFolder.isEmpty() ? QDir::tempPath() : FTempFolder;
    // The file name is appended directly, so the folder must end in a slash: "/tmp" becomes
    // "/tmp/" and not the start of a longer name.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    path = folder + NewCompactId(32) + QStringLiteral(".xqv");
  }
  const QString previous = FSession.ProjectName();
  // These two flags tell the error path how far this call got, so that it undoes only its own
  // work. If the file existed before, created is still false and that file is not removed.
  bool locked = false;
  bool created = false;
  try {
    if (QFileInfo::exists(path)) throw Exception(XqvTr("The specified file already exists"));
    CloseProject();
    if (!FFileLocking->Lock(path)) throw Exception(EXqvProjectIsLockedException().Message());
    locked = true;
    FSession.SetProjectName(path);
    try {
      std::shared_ptr<TXqvSqlConnection> connection = FConnections.Hold(path, FSession.SessionId());
      created = true;
      std::shared_ptr<IXqvSvrServiceMigrations> migrations = FMigrations();
      const QString id = TXqvSvrProjectDatabase::CreateContent(*connection, *migrations);
      FSession.SetProjectID(id);
      return id;
    } catch (...) {
      // Closes the connection before the outer handler removes the file. The Leave there then
      // finds no entry and still unlocks the path.
      FConnections.Release(path, FSession.SessionId());
      throw;
    }
  } catch (...) {
    FSession.SetProjectName(QString());
    FSession.SetProjectID(QString());
    LogException(QStringLiteral("TXqvSvrRemotingXqv5Project.NewProject(\"%s\")"), {aProjectName});
    // The file this call made holds nothing (its content is one rolled-back
    // transaction): remove it, so that the name can be used again.
    if (created) QFile::remove(path);
    if (locked) Leave(path);
    // The session's values are gone, so its previous project goes too.
    if (!previous.isEmpty()) Leave(previous);
    throw;
  }
}

// Without an open project it only clears the session's values, so it can be called at any time and
// repeatedly.
bool TXqvSvrProjectLifecycle::CloseProject() {
  const QString name = FSession.ProjectName();
  if (!name.isEmpty()) Leave(name);
  FSession.SetProjectName(QString());
  FSession.SetProjectID(QString());
  return true;
}

void TXqvSvrProjectLifecycle::CopyFile(const QString& aSource, const QString& aTarget) {
  if (aSource.isEmpty()) throw EInOutError(XqvTr("There is no project file to copy"));
  // Both paths may be spelled differently and still lead to one file.
  if (SameFile(aSource, aTarget)) return;  // replacing a file by itself would delete it
  QFile source(aSource);
  if (!source.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("%1 (%2)").arg(source.errorString(), aSource));
  // Written beside the target and renamed over it, so a failed copy leaves
  // an existing target as it was.
  QSaveFile target(aTarget);
  if (!target.open(QIODevice::WriteOnly)) throw EInOutError(QStringLiteral("%1 (%2)").arg(target.errorString(), aTarget));
  while (!source.atEnd()) {
    // Reads at most 1 MiB (1 << 20 bytes) at a time, so memory use does not grow with the file.
    const QByteArray chunk = source.read(1 << 20);
    // An empty chunk alone is no proof of failure, so the error state is asked too.
    if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
      throw EInOutError(QStringLiteral("%1 (%2)").arg(source.errorString(), aSource));
    if (target.write(chunk) != chunk.size())
      throw EInOutError(QStringLiteral("%1 (%2)").arg(target.errorString(), aTarget));
  }
  // Only commit puts the new content in place. When an exception leaves before this, QSaveFile
  // discards what was written.
  if (!target.commit()) throw EInOutError(QStringLiteral("%1 (%2)").arg(target.errorString(), aTarget));
}

void TXqvSvrProjectLifecycle::CopyOpenFile(TXqvSqlConnection& aConnection, const QString& aSource,
                                           const QString& aTarget) {
  if (SameFile(aSource, aTarget)) return;
  // A snapshot through the connection (what is committed), beside the
  // target; then copied like any closed file.
  QTemporaryFile snapshot(QFileInfo(aTarget).absolutePath() + QStringLiteral("/.") + QFileInfo(aTarget).fileName() +
                          QStringLiteral(".XXXXXX"));
  // Opening creates the file and thereby settles its name. For the target "/p/b.xqv" that is
  // "/p/.b.xqv." plus six generated characters.
  if (!snapshot.open()) throw EInOutError(QStringLiteral("%1 (%2)").arg(snapshot.errorString(), aTarget));
  // VACUUM INTO accepts an existing file only if it is empty, which this one is. The object keeps
  // the name after closing and removes the file when it goes out of scope.
  snapshot.close();
  aConnection.ExecSql(QStringLiteral("VACUUM INTO :target"), {{QStringLiteral("target"), snapshot.fileName()}});
  CopyFile(snapshot.fileName(), aTarget);
}

bool TXqvSvrProjectLifecycle::CopyProject(const QString& aNewProjectNameGiven, bool OpenNewOne) {
  const QString aNewProjectName = PeerPath(aNewProjectNameGiven, TXqvSvrPeerPathKind::File);
  const QString source = FSession.ProjectName();
  // Checked before CloseProject, so a refusal leaves the session with its project still open.
  // Copying onto the project's own file is let through and ends as a copy that does nothing.
  if (!source.isEmpty() && !SameFile(source, aNewProjectName)) RefuseIfOpenElsewhere(aNewProjectName);
  // Gives up this session's hold first: if it was the last one, Find below returns nothing and the
  // file is copied as a closed one. When the copy throws, the session is left without an open
  // project.
  CloseProject();
  // Other sessions still have the source open: it is read through their
  // connection.
  if (std::shared_ptr<TXqvSqlConnection> open = source.isEmpty() ? nullptr : FConnections.Find(source))
    CopyOpenFile(*open, source, aNewProjectName);
  else
    CopyFile(source, aNewProjectName);
  // The session ends up in the copy or back in the source, in both cases without applying
  // migrations.
  return !DoOpenProject(OpenNewOne ? aNewProjectName : source, false).isEmpty();
}

bool TXqvSvrProjectLifecycle::MoveProject(const QString& aNewProjectNameGiven) {
  const QString aNewProjectName = PeerPath(aNewProjectNameGiven, TXqvSvrPeerPathKind::File);
  const QString old = FSession.ProjectName();
  // The old file is deleted at the end, so no other session may be using it.
  if (!old.isEmpty()) RefuseIfOpenElsewhere(old);
  // The copy is made and opened before the old file is touched, so a failure up to here does not
  // cost the project.
  if (!CopyProject(aNewProjectName, true)) return false;
  // A move onto itself must stop here, or the file just reopened would be removed.
  if (SameFile(old, aNewProjectName)) return true;
  if (!QFile::remove(old)) throw EInOutError(QStringLiteral("The file \"%1\" could not be deleted").arg(old));
  return true;
}

bool TXqvSvrProjectLifecycle::DeleteProject(const QString& aProjectName) {
  const QString file = aProjectName.isEmpty() ? FSession.ProjectName() : PeerPath(aProjectName, TXqvSvrPeerPathKind::File);
  if (!file.isEmpty()) RefuseIfOpenElsewhere(file);
  // Closes the session's project even when another file is named: with A open, deleting B also
  // closes A.
  CloseProject();
  // With no name given and no project open there is nothing to remove, and the call still returns
  // true.
  if (!file.isEmpty() && !QFile::remove(file))
    throw EInOutError(QStringLiteral("The file \"%1\" could not be deleted").arg(file));
  return true;
}

bool TXqvSvrProjectLifecycle::BackupProject(const QString& aBackupLocationGiven) {
  const QString aBackupLocation = PeerPath(aBackupLocationGiven, TXqvSvrPeerPathKind::File);
  if (FSession.ProjectName().isEmpty()) return false;
  // Writes a consistent copy while the project stays open. SQLite refuses a target that exists and
  // is not empty.
  Connection()->ExecSql(QStringLiteral("VACUUM INTO :backuplocation"),
                        {{QStringLiteral("backuplocation"), aBackupLocation}});
  return true;
}

bool TXqvSvrProjectLifecycle::VacuumProject() {
  if (FSession.ProjectName().isEmpty()) return false;
  // SQLite cannot run VACUUM inside a transaction, so none may be open on the shared connection.
  Connection()->ExecSql(QStringLiteral("VACUUM"));
  return true;
}

QStringList TXqvSvrProjectLifecycle::MigrateDirectory(const QString& aDirectory) {
  QStringList result;
  QString folder = PeerPath(aDirectory, TXqvSvrPeerPathKind::Folder);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QDir dir(folder);
  if (!dir.exists()) return result;
  // Takes files directly in the folder, not in subfolders, sorted by name so that the report has a
  // stable order.
  const QFileInfoList entries =
      dir.entryInfoList({QStringLiteral("*.xqv")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& entry : entries) {
    try {
      // The first file opened displaces the project the session had before.
      DoOpenProject(folder + entry.fileName(), true);
      result << entry.fileName() + QStringLiteral(": \"OK\"");
    } catch (...) {
      // A failure becomes a line of the report and the loop goes on, so one bad file does not keep
      // the others from being migrated. A success reads a.xqv: "OK", a failure has the message in
      // its place.
      result << entry.fileName() + QStringLiteral(": \"") + XqvExceptionMessage(std::current_exception()) +
                    QLatin1Char('"');
    }
    // Closed after each file, so neither hold nor lock lasts longer than its turn.
    CloseProject();
  }
  return result;
}

QString TXqvSvrProjectLifecycle::GetDbVersion() {
  // This is the version of the SQLite library, not of the project's schema. The query still needs
  // an open project, as Connection throws without one.
  const QVariant v = Connection()->SelectValue(QStringLiteral("SELECT sqlite_version()"));
  return QStringLiteral("SQLite: ") + (v.isValid() ? v.toString() : QStringLiteral("UNKNOWN"));
}
