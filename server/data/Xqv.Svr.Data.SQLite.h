#pragma once
// The server's data-access driver: a thin layer over the SQLite C API.
//
// Values always travel as named parameters (":name"), never as SQL text:
// every parameter a statement names must be given a value before it runs,
// and a value for a name the statement does not have is refused. Text is
// UTF-16, blobs are QByteArray, Booleans are stored as -1 and 0, date and
// time values as "yyyy-MM-dd HH:mm:ss.zzz" text.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "Xqv.SysUtils.h"

struct sqlite3;
struct sqlite3_stmt;

// The provider route of a connection: only SQLite is known.
enum TXqvSqlDriverType { dauUnknown = 0, dauSQLite = 1 };
// "sqlite" in any letter case.
bool IsSQLiteProvider(const QString& aProviderName);
TXqvSqlDriverType XqvSqlDriverTypeOf(const QString& aProviderName);

// An error of the database engine, with its primary and extended codes.
class EXqvSQLiteException : public Exception {
 public:
  EXqvSQLiteException(const QString& aMessage, int aErrorCode, int aExtendedErrorCode);
  int ErrorCode() const { return FErrorCode; }
  int ExtendedErrorCode() const { return FExtendedErrorCode; }
  // The file is not a database or its content is damaged.
  bool IsNotADatabase() const;

 private:
  int FErrorCode;
  int FExtendedErrorCode;
};

using TXqvSqlParams = QList<QPair<QString, QVariant>>;

enum class TXqvSqlOpenMode {
  ReadWriteCreate,  // creates a missing file
  ReadWrite,
  ReadOnly,
};

class TXqvSqlCommand;

// One thread at a time: callers that share a connection between threads
// serialize its use (SQLite is opened without its own per-call locking).
class TXqvSqlConnection {
 public:
  TXqvSqlConnection() = default;
  ~TXqvSqlConnection();
  TXqvSqlConnection(const TXqvSqlConnection&) = delete;
  TXqvSqlConnection& operator=(const TXqvSqlConnection&) = delete;

  void Open(const QString& aDatabase, TXqvSqlOpenMode aMode = TXqvSqlOpenMode::ReadWriteCreate);
  // Finalises the open commands of this connection first.
  void Close();
  bool Connected() const { return FDb != nullptr; }
  const QString& Database() const { return FDatabase; }

  // Switches the connection to SQLite's exclusive locking mode: the file
  // locks it takes are kept until the connection is closed.
  void SetExclusiveLockingMode();
  // Lets SQLite read the first part of the file (up to 1 GiB) through a
  // memory mapping instead of a system call per page: reading a build's
  // documents spends much of its time in those calls. Writes still go
  // through the file. Meant for a file the connection holds exclusively.
  void MapFileForReading();

  // Runs every statement of aSql in turn, each with the parameters it names
  // from aParams; returns the rows changed by the last one. Text that holds
  // a single statement is kept compiled for the next call with the same text
  // (savepoints and other statements run once per row).
  int ExecSql(const QString& aSql, const TXqvSqlParams& aParams = {});
  // The first field of the first row (invalid when there is none).
  QVariant SelectValue(const QString& aSql, const TXqvSqlParams& aParams = {});
  // SelectValue for each of anEachValues given to the parameter aEach (the
  // others from aParams), in order: the statement is bound once and only
  // aEach changes between runs. Stops early when aGoOn, asked with the value
  // just read, answers false.
  QList<QVariant> SelectValueEach(const QString& aSql, const TXqvSqlParams& aParams, const QString& aEach,
                                  const QStringList& anEachValues,
                                  const std::function<bool(const QVariant&)>& aGoOn = {});
  std::unique_ptr<TXqvSqlCommand> NewCommand(const QString& aSql = {});

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  qint64 LastInsertId() const;
  QStringList TableNames();
  bool TableExists(const QString& aTable);
  QString EngineVersion() const;

  sqlite3* Handle() const { return FDb; }
  // Raises the engine's error when aResult is not a success code.
  void Check(int aResult) const;

 private:
  friend class TXqvSqlCommand;
  void Attach(TXqvSqlCommand* aCommand);
  void Detach(TXqvSqlCommand* aCommand);

  struct TCachedStatement {
    QString Sql;
    sqlite3_stmt* Stmt = nullptr;
    QStringList Names;  // parameter names as written, in binding order
    QStringList Keys;   // the same in lower case
  };
  static constexpr int kStatementCacheSize = 16;
  void ClearStatementCache();
  // The kept statement for aSql, moved to the front; null when none.
  const TCachedStatement* FindCachedStatement(const QString& aSql);
  // The kept statement of a one-statement query, prepared on first use.
  const TCachedStatement& KeptSelect(const QString& aSql);
  // Keeps aStatement first, finalising the least recently used one when full.
  void KeepStatement(TCachedStatement&& aStatement);

  // Whether the database stores text in UTF-8 (asked at the first text read).
  bool TextIsUtf8();
  // aBytes of values were read (through the mapping, when the file is mapped).
  void NoteMappedRead(qint64 aBytes);

  sqlite3* FDb = nullptr;
  qint8 FTextUtf8 = -1;  // -1 until asked
  bool FMapped = false;      // the file is read through a mapping
  bool FMapShifted = false;  // its limit is the lower of the two
  qint64 FMappedReads = 0;   // bytes of values read since the mapping was made
  QString FDatabase;
  QList<TXqvSqlCommand*> FCommands;
  QList<TCachedStatement> FStatementCache;  // most recently used first
};

// One statement on a connection: set the SQL, give every parameter a value,
// then Execute (changes) or Open and walk the rows. A command can be run
// again with new parameter values.
class TXqvSqlCommand {
 public:
  explicit TXqvSqlCommand(TXqvSqlConnection& aConnection, const QString& aSql = {});
  ~TXqvSqlCommand();
  TXqvSqlCommand(const TXqvSqlCommand&) = delete;
  TXqvSqlCommand& operator=(const TXqvSqlCommand&) = delete;

  void SetSql(const QString& aSql);
  const QString& Sql() const { return FSql; }
  // Compiles the statement (done on first use otherwise).
  void Prepare();
  // The parameter names of the statement, without their ":" marker.
  QStringList ParamNames();

  // aName with or without its ":"; letter case is ignored.
  void SetParam(const QString& aName, const QVariant& aValue);
  void SetParams(const TXqvSqlParams& aParams);
  void ClearParams();

  // Runs the statement to its end and returns the rows changed.
  int Execute();
  // Runs the statement up to its first row; false when there is none.
  bool Open();
  bool Next();
  bool Eof() const { return FEof; }
  void Close();

  int FieldCount() const;
  QString FieldName(int aIndex) const;
  QString FieldDeclaredType(int aIndex) const;
  int FieldIndex(const QString& aName) const;
  // The current row's value: qlonglong, double, QString, QByteArray, a
  // QDateTime for text in a DATETIME column, invalid for NULL.
  QVariant Field(int aIndex) const;
  QVariant FieldByName(const QString& aName) const;
  // The current row's field without a QVariant, for readers that pass
  // values on as they are. FieldStorage: how SQLite holds it, the text of a
  // DATETIME column (which Field reads as a date) told apart. The others
  // may be asked only after it, of the same field of the same row:
  // FieldInteger of an integer; FieldRawText of a text, as stored, whose
  // UTF-16 form (the text Field gives, at most MaxUnits units) ToUtf16
  // writes, and FieldText returns.
  enum class TStorage { Null, Integer, Float, Text, Blob, DateTimeText };
  struct TRawText {
    const void* Data = nullptr;
    int Bytes = 0;
    bool Utf8 = true;
    qsizetype MaxUnits() const { return Utf8 ? Bytes : Bytes / 2; }
    // The count of units written to aOut.
    qsizetype ToUtf16(char16_t* aOut) const;
  };
  TStorage FieldStorage(int aIndex) const;
  qint64 FieldInteger(int aIndex) const;
  TRawText FieldRawText(int aIndex) const;
  QString FieldText(int aIndex) const;
  bool FieldIsNull(int aIndex) const;

 private:
  friend class TXqvSqlConnection;
  void Finalize();
  void BindAll();
  bool Step();

  TXqvSqlConnection* FConnection;
  QString FSql;
  sqlite3_stmt* FStmt = nullptr;
  QStringList FParamNames;  // of the compiled statement, as written
  QStringList FParamKeys;   // the same in lower case
  QHash<QString, QVariant> FParams;  // by lower-case name without marker
  // Per run: whether a column is declared DATETIME (-1 not yet asked).
  mutable QList<qint8> FDateTimeColumns;
  bool FActive = false;
  bool FEof = true;
};

// Begins a transaction and rolls it back on the way out unless committed.
class TXqvSqlTransaction {
 public:
  explicit TXqvSqlTransaction(TXqvSqlConnection& aConnection);
  ~TXqvSqlTransaction();
  TXqvSqlTransaction(const TXqvSqlTransaction&) = delete;
  TXqvSqlTransaction& operator=(const TXqvSqlTransaction&) = delete;
  void Commit();

 private:
  TXqvSqlConnection& FConnection;
  bool FDone = false;
};

// A savepoint: nests inside a transaction or stands as one. Released by
// Release(); rolled back to (and released) on the way out otherwise.
class TXqvSqlSavepoint {
 public:
  TXqvSqlSavepoint(TXqvSqlConnection& aConnection, const char* aName);
  ~TXqvSqlSavepoint();
  TXqvSqlSavepoint(const TXqvSqlSavepoint&) = delete;
  TXqvSqlSavepoint& operator=(const TXqvSqlSavepoint&) = delete;
  void Release();

 private:
  TXqvSqlConnection& FConnection;
  QString FName;
  bool FDone = false;
};
