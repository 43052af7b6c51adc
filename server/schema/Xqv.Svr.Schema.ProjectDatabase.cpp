#include "Xqv.Svr.Schema.ProjectDatabase.h"

#include <QFile>
#include <QFileInfo>

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Exceptions.h"
#include "Xqv.Svr.Services.Migrations.h"
#include "Xqv.Svr.Utils.h"

TXqvSvrProjectDatabase::TXqvSvrProjectDatabase(std::shared_ptr<IXqvSvrServiceMigrations> aMigrations)
    : FMigrations(std::move(aMigrations)) {
  if (!FMigrations) {
    auto own = std::make_shared<TXqvSvrServiceMigrations>();
    own->Inject(xqv::di::GlobalContainer());
    FMigrations = own;
  }
}

TXqvSvrProjectDatabase::~TXqvSvrProjectDatabase() { Close(); }

void TXqvSvrProjectDatabase::CheckProjectFile(const QString& aPath) {
  const QFileInfo info(aPath);
  if (!info.exists() || info.isDir()) throw EXqvProjectFileDoesntExistException();
  if (!(info.permissions() & QFileDevice::WriteOwner)) throw EXqvProjectFileIsReadOnlyException();
  const int kind = DetectProjectFileKind(aPath);
  if (kind == pfkXml || kind == pfkZip) throw EXqvProjectIsTooOldException(kind + 1);
  if (kind != pfkSQLite) throw EXqvProjectFormatIsUnknownException();
}

void TXqvSvrProjectDatabase::OpenConnection(const QString& aPath, bool aCreate) {
  auto connection = std::make_shared<TXqvSqlConnection>();
  connection->Open(aPath, aCreate ? TXqvSqlOpenMode::ReadWriteCreate : TXqvSqlOpenMode::ReadWrite);
  connection->SetExclusiveLockingMode();
  FConnection = std::move(connection);
  FPath = aPath;
}

void TXqvSvrProjectDatabase::Open(const QString& aPath) {
  Close();
  CheckProjectFile(aPath);
  try {
    OpenConnection(aPath, false);
    // The first read takes the file lock and shows whether SQLite can read
    // the file at all.
    if (!FConnection->TableExists(QStringLiteral("xqvmeta"))) throw EXqvProjectFormatIsUnknownException();
    // A file cut short still reads its first pages; the pages the header
    // counts must all be there. (Checked after the first read, which has
    // rolled back a transaction left in a journal.)
    const qint64 pages = FConnection->SelectValue(QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 pageSize = FConnection->SelectValue(QStringLiteral("PRAGMA page_size")).toLongLong();
    if (QFileInfo(aPath).size() < pages * pageSize) throw EXqvProjectFormatIsUnknownException();
  } catch (const EXqvSQLiteException& e) {
    Close();
    if (e.IsNotADatabase()) throw EXqvProjectFormatIsUnknownException();
    throw;
  } catch (...) {
    Close();
    throw;
  }
}

QString TXqvSvrProjectDatabase::Create(const QString& aPath) {
  Close();
  if (QFileInfo::exists(aPath)) throw Exception(XqvTr("The specified file already exists"));
  try {
    OpenConnection(aPath, true);
    TXqvSqlTransaction transaction(*FConnection);
    FMigrations->CreateSchema(*FConnection);
    const QString projectId = FMigrations->InsertInitialContent(*FConnection);
    transaction.Commit();
    return projectId;
  } catch (...) {
    Close();
    QFile::remove(aPath);
    throw;
  }
}

void TXqvSvrProjectDatabase::Close() {
  if (FConnection) FConnection->Close();
  FConnection.reset();
  FPath.clear();
}

bool TXqvSvrProjectDatabase::IsOpen() const { return FConnection && FConnection->Connected(); }

TXqvSqlConnection& TXqvSvrProjectDatabase::Connection() {
  if (!IsOpen()) throw EInvalidOperation(QStringLiteral("No project file is open"));
  return *FConnection;
}

int TXqvSvrProjectDatabase::SchemaVersion() { return FMigrations->GetSchemaVersionFromDb(Connection()); }

QString TXqvSvrProjectDatabase::ProjectId() { return FMigrations->GetProjectIdFromDb(Connection()); }
