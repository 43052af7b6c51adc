/*
 * Opens or creates one project file and hands out its connection once the file has passed the
 * checks. Opening goes from the cheap tests on the path to the file kind, then the connection, the
 * first read of the database and the version gate, so a later step can rely on the earlier ones.
 * The static checks work on the path or connection they are given and keep no state. The members
 * hold at most one open project, and a step that fails after connecting closes it again before the
 * error goes on.
 */
#include "Xqv.Svr.Schema.ProjectDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Services.Migrations.h"
#include "Xqv.Svr.Utils.h"

namespace {
// Without a registered logging service the text is dropped, so the checks work in a program that
// has no log.
void LogError(const QString& aText) {
  if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) log->LogError(aText);
}
}  // namespace

std::shared_ptr<IXqvSvrServiceMigrations> XqvSvrNewMigrationsService() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (auto registered = c.TryResolve<IXqvSvrServiceMigrations>()) return registered;
  auto own = std::make_shared<TXqvSvrServiceMigrations>();
  own->Inject(c);
  return own;
}

TXqvSvrProjectDatabase::TXqvSvrProjectDatabase(std::shared_ptr<IXqvSvrServiceMigrations> aMigrations)
    : FMigrations(aMigrations ? std::move(aMigrations) : XqvSvrNewMigrationsService()) {}

TXqvSvrProjectDatabase::~TXqvSvrProjectDatabase() { Close(); }

void TXqvSvrProjectDatabase::CheckProjectFileAccess(const QString& aPath) {
  // Only a regular file is a project: opening a FIFO or a device would wait
  // for a writer or read for ever, and a folder is no file at all.
  struct stat st;
  if (::stat(QFile::encodeName(aPath).constData(), &st) != 0) {
    // Kept at once, since later calls may overwrite errno. ENOTDIR means that a folder part of the
    // path is itself a file, so the project cannot exist either; other errors, such as a denied
    // search of a folder, are raised with the system's text.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      LogError(QStringLiteral("Project file doesn't exist"));
      throw EXqvProjectFileDoesntExistException();
    }
    throw EInOutError(QStringLiteral("%1 (%2)").arg(qt_error_string(error), aPath));
  }
  if (S_ISDIR(st.st_mode)) {
    LogError(QStringLiteral("Project path is a folder"));
    throw Exception(XqvTr("The specified path is a folder, not a project file"));
  }
  if (!S_ISREG(st.st_mode)) {
    LogError(QStringLiteral("Project path is not a regular file"));
    throw Exception(XqvTr("The specified file is not a regular file (a pipe, a device or a socket), so it cannot "
                          "be a project"));
  }
  if (!(QFileInfo(aPath).permissions() & QFileDevice::WriteOwner)) throw EXqvProjectFileIsReadOnlyException();
}

void TXqvSvrProjectDatabase::CheckProjectFileKind(const QString& aPath) {
  const int kind = DetectProjectFileKind(aPath);
  if (kind == pfkXml || kind == pfkZip) {
    LogError(QStringLiteral("Project format is too old. Version: \"%1\"").arg(kind));
    throw EXqvProjectIsTooOldException(kind + 1);
  }
  if (kind != pfkSQLite) {
    LogError(QStringLiteral("Project format is unknown. Version: \"%1\"").arg(kind));
    throw EXqvProjectFormatIsUnknownException();
  }
}

void TXqvSvrProjectDatabase::CheckProjectFile(const QString& aPath) {
  CheckProjectFileAccess(aPath);
  CheckProjectFileKind(aPath);
}

void TXqvSvrProjectDatabase::CheckProjectDatabase(TXqvSqlConnection& aConnection, const QString& aPath) {
  try {
    // The first read takes the file lock, rolls back a transaction left in
    // a journal and shows whether SQLite can read the file at all.
    if (!aConnection.TableExists(QStringLiteral("xqvmeta"))) throw EXqvProjectFormatIsUnknownException();
    // A file cut short still reads its first pages; the pages the header
    // counts must all be there.
    const qint64 pages = aConnection.SelectValue(QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 pageSize = aConnection.SelectValue(QStringLiteral("PRAGMA page_size")).toLongLong();
    // For example, 10 pages of 4096 bytes need 40960 bytes, so a file of 40000 is refused. A
    // longer file passes.
    if (QFileInfo(aPath).size() < pages * pageSize) throw EXqvProjectFormatIsUnknownException();
  } catch (const EXqvSQLiteException& e) {
    // Only SQLite's verdict on the file's content is turned into an unknown format; other errors,
    // such as a lock held elsewhere, reach the caller unchanged.
    if (e.IsNotADatabase()) throw EXqvProjectFormatIsUnknownException();
    throw;
  }
}

bool TXqvSvrProjectDatabase::SchemaVersionIsUnreadable(TXqvSqlConnection& aConnection) {
  // Files of the version-4 layout carry no version row; a row that is there
  // but holds no number, or a later layout without one (its documents have a
  // table of their own since version 5), is damage, not an old release.
  const QVariant rows = aConnection.SelectValue(
      QStringLiteral("SELECT count(*) FROM `xqvmeta` WHERE `key` = :key"), {{QStringLiteral("key"), QStringLiteral("SchemaVersion")}});
  // Reached with a negative version: a row that exists then had no usable number, and the table
  // rules out the version-4 layout. False leaves the file to the test for a version-4 migration.
  return rows.toLongLong() > 0 || aConnection.TableExists(QStringLiteral("topicscontent"));
}

// Each test narrows what the next one sees, so their order matters. A negative version with no
// sign of damage goes on as a possible version-4 file; if that needs no conversion first, it is
// upgraded like another older file, or refused as needing migration. After the upgrade the version
// is set to the current one without being read again, and the project id is then required as for a
// file that was current from the start.
QString TXqvSvrProjectDatabase::PassVersionGate(TXqvSqlConnection& aConnection, IXqvSvrServiceMigrations& aMigrations,
                                                const QString& aPath, bool aApplyMigrations) {
  int version = aMigrations.GetSchemaVersionFromDb(aConnection);
  if (version < 0 && SchemaVersionIsUnreadable(aConnection)) {
    LogError(QStringLiteral("Schema version cannot be read"));
    throw Exception(XqvTr("The project's schema version cannot be read: the file is damaged or was not written by "
                          "Scrivane."));
  }
  // Must follow the damage test: a negative version is below 5000 too, and a damaged file would
  // otherwise be judged as an old release.
  if (version < 5000 && aMigrations.IsMigrationFromV4Needed(aConnection)) {
    LogError(QStringLiteral("Migration from V4.9 needed"));
    throw EXqvProjectIsTooOldException(4);
  }
  if (aApplyMigrations && version < XQV_SCHEMA_VERSION) {
    aMigrations.ApplyMigrations(aConnection, version);
    version = XQV_SCHEMA_VERSION;
  }
  if (version == XQV_SCHEMA_VERSION) {
    const QString id = aMigrations.GetProjectIdFromDb(aConnection);
    if (id.isEmpty()) {
      LogError(QStringLiteral("Invalid project id"));
      throw Exception(Format(XqvTr("Scrivane hasn't been able to open \"%s\". This may be due to a non-existant or "
                                   "corrupted file, an invalid file or a file produced by a newer version of "
                                   "Scrivane."),
                             {aPath}));
    }
    return id;
  }
  if (version < XQV_SCHEMA_VERSION) {
    LogError(Format(QStringLiteral("Project needs migration. Schema version: %d. Current Schema version: %d"),
                    {version, XQV_SCHEMA_VERSION}));
    throw EXqvProjectNeedsMigrationException();
  }
  // Only versions above the current one get this far.
  LogError(Format(QStringLiteral("Project is newer. Schema version: %d. Current Schema version: %d"),
                  {version, XQV_SCHEMA_VERSION}));
  throw EXqvProjectIsTooNewException();
}

QString TXqvSvrProjectDatabase::CreateContent(TXqvSqlConnection& aConnection, IXqvSvrServiceMigrations& aMigrations) {
  // The initial rows need the tables, so the schema comes first. The id is returned after the
  // commit, so the caller gets none for content that was not stored.
  TXqvSqlTransaction transaction(aConnection);
  aMigrations.CreateSchema(aConnection);
  const QString projectId = aMigrations.InsertInitialContent(aConnection);
  transaction.Commit();
  return projectId;
}

void TXqvSvrProjectDatabase::OpenConnection(const QString& aPath, bool aCreate) {
  auto connection = std::make_shared<TXqvSqlConnection>();
  connection->Open(aPath, aCreate ? TXqvSqlOpenMode::ReadWriteCreate : TXqvSqlOpenMode::ReadWrite);
  // Set before the first read in CheckProjectDatabase: SQLite then keeps the lock that read takes,
  // instead of dropping it when the read ends.
  connection->SetExclusiveLockingMode();
  connection->MapFileForReading();
  // The members change only after the connection is fully set up; when a step above raises, they
  // stay as the caller's Close left them.
  FConnection = std::move(connection);
  FPath = aPath;
}

void TXqvSvrProjectDatabase::Open(const QString& aPath) {
  // The former project is closed even if the new file is then refused. The file checks stand
  // outside the try because nothing is open yet that would need closing.
  Close();
  CheckProjectFile(aPath);
  try {
    OpenConnection(aPath, false);
    CheckProjectDatabase(*FConnection, aPath);
  } catch (...) {
    Close();
    throw;
  }
}

QString TXqvSvrProjectDatabase::OpenProject(const QString& aPath, bool aApplyMigrations) {
  Open(aPath);
  try {
    return PassVersionGate(*FConnection, *FMigrations, aPath, aApplyMigrations);
  } catch (...) {
    Close();
    throw;
  }
}

QString TXqvSvrProjectDatabase::Create(const QString& aPath) {
  Close();
  // Outside the try on purpose: the handler below deletes aPath, which must not happen to a file
  // that was there before this call.
  if (QFileInfo::exists(aPath)) throw Exception(XqvTr("The specified file already exists"));
  try {
    OpenConnection(aPath, true);
    return CreateContent(*FConnection, *FMigrations);
  } catch (...) {
    // The connection has to let go of the file before it is removed.
    Close();
    QFile::remove(aPath);
    throw;
  }
}

void TXqvSvrProjectDatabase::Close() {
  // Closed explicitly because SharedConnection hands out further references; dropping this one
  // alone could leave the file open. With no connection nothing happens, so repeated calls and the
  // destructor are fine.
  if (FConnection) FConnection->Close();
  FConnection.reset();
  FPath.clear();
}

bool TXqvSvrProjectDatabase::IsOpen() const { return FConnection && FConnection->Connected(); }

TXqvSqlConnection& TXqvSvrProjectDatabase::Connection() {
  if (!IsOpen()) throw EInvalidOperation(QStringLiteral("No project file is open"));
  return *FConnection;
}

// Connection() raises when no project is open, here and in ProjectId.
int TXqvSvrProjectDatabase::SchemaVersion() { return FMigrations->GetSchemaVersionFromDb(Connection()); }

QString TXqvSvrProjectDatabase::ProjectId() { return FMigrations->GetProjectIdFromDb(Connection()); }
