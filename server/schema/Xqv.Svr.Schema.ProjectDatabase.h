#pragma once
// One project file on its own connection: checks the file before opening,
// opens it in SQLite's exclusive locking mode, creates new files with their
// schema and initial rows, and reads the schema version and project id.
#include <QString>

#include <memory>

class TXqvSqlConnection;
class IXqvSvrServiceMigrations;

class TXqvSvrProjectDatabase {
 public:
  // Uses a migrations service of its own when none is given.
  explicit TXqvSvrProjectDatabase(std::shared_ptr<IXqvSvrServiceMigrations> aMigrations = nullptr);
  ~TXqvSvrProjectDatabase();
  TXqvSvrProjectDatabase(const TXqvSvrProjectDatabase&) = delete;
  TXqvSvrProjectDatabase& operator=(const TXqvSvrProjectDatabase&) = delete;

  // Refuses what cannot be a project file of this release: a missing file
  // (EXqvProjectFileDoesntExistException), a read-only one
  // (EXqvProjectFileIsReadOnlyException), the XML and package formats of old
  // releases (EXqvProjectIsTooOldException) and anything that does not start
  // like a SQLite database (EXqvProjectFormatIsUnknownException).
  static void CheckProjectFile(const QString& aPath);
  // The check above, then an exclusive connection. A database that SQLite
  // cannot read, or one without the meta table of a project, is refused
  // with EXqvProjectFormatIsUnknownException and nothing stays open.
  void Open(const QString& aPath);
  // Creates a new project file (refused when the path exists) with its
  // schema and initial rows in one transaction and returns the project id.
  // A file this call created is removed again when it fails.
  QString Create(const QString& aPath);
  void Close();

  bool IsOpen() const;
  const QString& Path() const { return FPath; }
  int SchemaVersion();
  QString ProjectId();

  TXqvSqlConnection& Connection();
  std::shared_ptr<TXqvSqlConnection> SharedConnection() const { return FConnection; }
  IXqvSvrServiceMigrations& Migrations() { return *FMigrations; }

 private:
  void OpenConnection(const QString& aPath, bool aCreate);

  std::shared_ptr<IXqvSvrServiceMigrations> FMigrations;
  std::shared_ptr<TXqvSqlConnection> FConnection;
  QString FPath;
};
