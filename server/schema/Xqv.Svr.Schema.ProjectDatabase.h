#pragma once
// One project file on its own connection: checks the file before opening,
// opens it in SQLite's exclusive locking mode, creates new files with their
// schema and initial rows, applies the version gate and reads the schema
// version and project id. The checks are also offered one by one for the
// project lifecycle, which interleaves them with its file lock.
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

  // A missing file raises EXqvProjectFileDoesntExistException, a folder or
  // anything else that is not a regular file (a FIFO, a device) an error
  // saying so, a read-only file EXqvProjectFileIsReadOnlyException.
  static void CheckProjectFileAccess(const QString& aPath);
  // The XML and package formats of old releases raise
  // EXqvProjectIsTooOldException (release 2 or 3 to convert with); anything
  // that does not start like a SQLite database
  // EXqvProjectFormatIsUnknownException.
  static void CheckProjectFileKind(const QString& aPath);
  // Both checks above.
  static void CheckProjectFile(const QString& aPath);
  // Takes the connection's file lock with a first read and refuses, with
  // EXqvProjectFormatIsUnknownException, a database SQLite cannot read, one
  // cut short, or one without the meta table of a project.
  static void CheckProjectDatabase(TXqvSqlConnection& aConnection, const QString& aPath);
  // True when the version row is there but holds no number, or missing from
  // a layout newer than version 4's.
  static bool SchemaVersionIsUnreadable(TXqvSqlConnection& aConnection);
  // The version gate: refuses a version that cannot be read, version-4
  // files not prepared for conversion, files of a newer release and (unless
  // aApplyMigrations) older files; upgrades older files when allowed.
  // Returns the project id.
  static QString PassVersionGate(TXqvSqlConnection& aConnection, IXqvSvrServiceMigrations& aMigrations,
                                 const QString& aPath, bool aApplyMigrations);

  // The checks, then an exclusive connection; nothing stays open on failure.
  void Open(const QString& aPath);
  // Open and the version gate; returns the project id.
  QString OpenProject(const QString& aPath, bool aApplyMigrations);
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

  // Creates the schema and the initial rows on an open, empty database in
  // one transaction; returns the project id.
  static QString CreateContent(TXqvSqlConnection& aConnection, IXqvSvrServiceMigrations& aMigrations);

 private:
  void OpenConnection(const QString& aPath, bool aCreate);

  std::shared_ptr<IXqvSvrServiceMigrations> FMigrations;
  std::shared_ptr<TXqvSqlConnection> FConnection;
  QString FPath;
};

// A migrations service resolved from the library's container, or one of
// its own when the container has none.
std::shared_ptr<IXqvSvrServiceMigrations> XqvSvrNewMigrationsService();
