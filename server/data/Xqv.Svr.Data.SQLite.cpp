#include "Xqv.Svr.Data.SQLite.h"

#include <QDateTime>
#include <QSet>

#include <cstdio>
#include <cstring>
#include <optional>

#include <sqlite3.h>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

QString EngineMessage(sqlite3* aDb, int aResult) {
  if (aDb) {
    const void* m = sqlite3_errmsg16(aDb);
    if (m) return QString::fromUtf16(static_cast<const char16_t*>(m));
  }
  return QString::fromUtf8(sqlite3_errstr(aResult));
}

[[noreturn]] void Raise(sqlite3* aDb, int aResult, const QString& aContext = {}) {
  const int extended = aDb ? sqlite3_extended_errcode(aDb) : aResult;
  QString message = EngineMessage(aDb, aResult);
  if (!aContext.isEmpty()) message += QStringLiteral(" (") + aContext + QLatin1Char(')');
  throw EXqvSQLiteException(message, aResult & 0xFF, extended);
}

QString NormalizedParamName(const QString& aName) {
  QString n = aName.trimmed();
  if (n.startsWith(QLatin1Char(':')) || n.startsWith(QLatin1Char('@')) || n.startsWith(QLatin1Char('$')))
    n = n.mid(1);
  return n.toLower();
}

// Parameter names of a compiled statement; positional parameters are refused.
QStringList StatementParamNames(sqlite3_stmt* aStmt) {
  QStringList names;
  const int n = sqlite3_bind_parameter_count(aStmt);
  for (int i = 1; i <= n; ++i) {
    const char* name = sqlite3_bind_parameter_name(aStmt, i);
    if (!name || !*name || name[0] == '?')
      throw EXqvSQLiteException(QStringLiteral("Statement parameters must be named"), SQLITE_MISUSE, SQLITE_MISUSE);
    names << QString::fromUtf8(name + 1);
  }
  return names;
}

// A date and time as stored ("yyyy-MM-dd HH:mm:ss.zzz"). Written out by
// hand for four-digit years: the general formatter costs more than the rest
// of a row's binding.
QByteArray StoredDateTimeText(const QDateTime& aValue) {
  const QDate d = aValue.date();
  const QTime t = aValue.time();
  if (!aValue.isValid() || d.year() < 1000 || d.year() > 9999) return aValue.toString(kDateTimeFormat).toUtf8();
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                              t.hour(), t.minute(), t.second(), t.msec());
  return QByteArray(text, n);
}

// The stored form read back without the general format parser; false for
// any other text and for a wall-clock time the local zone does not have
// (the general parser decides those).
bool ParseStoredDateTime(const QString& aText, QDateTime& aResult) {
  if (aText.size() != 23) return false;
  const QChar* c = aText.constData();
  const auto number = [c](int aFrom, int aCount, int& aValue) {
    aValue = 0;
    for (int i = aFrom; i < aFrom + aCount; ++i) {
      const char16_t u = c[i].unicode();
      if (u < u'0' || u > u'9') return false;
      aValue = aValue * 10 + (u - u'0');
    }
    return true;
  };
  int year, month, day, hour, minute, second, msec;
  if (c[4] != u'-' || c[7] != u'-' || c[10] != u' ' || c[13] != u':' || c[16] != u':' || c[19] != u'.' ||
      !number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
      !number(14, 2, minute) || !number(17, 2, second) || !number(20, 3, msec))
    return false;
  const QDate date(year, month, day);
  const QTime time(hour, minute, second, msec);
  if (!date.isValid() || !time.isValid()) return false;
  aResult = QDateTime(date, time);
  return aResult.isValid() && aResult.date() == date && aResult.time() == time;
}

void BindValue(sqlite3* aDb, sqlite3_stmt* aStmt, int aIndex, const QVariant& aValue) {
  int rc = SQLITE_OK;
  const int type = aValue.typeId();
  if (!aValue.isValid() || aValue.isNull()) {
    rc = sqlite3_bind_null(aStmt, aIndex);
  } else if (type == QMetaType::Bool) {
    rc = sqlite3_bind_int64(aStmt, aIndex, aValue.toBool() ? -1 : 0);
  } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
             type == QMetaType::Short || type == QMetaType::UShort || type == QMetaType::Char ||
             type == QMetaType::SChar || type == QMetaType::UChar || type == QMetaType::Long) {
    rc = sqlite3_bind_int64(aStmt, aIndex, aValue.toLongLong());
  } else if (type == QMetaType::ULongLong || type == QMetaType::ULong) {
    rc = sqlite3_bind_int64(aStmt, aIndex, static_cast<sqlite3_int64>(aValue.toULongLong()));
  } else if (type == QMetaType::Double || type == QMetaType::Float) {
    rc = sqlite3_bind_double(aStmt, aIndex, aValue.toDouble());
  } else if (type == QMetaType::QByteArray) {
    const QByteArray bytes = aValue.toByteArray();
    if (bytes.isNull())
      rc = sqlite3_bind_null(aStmt, aIndex);
    else
      rc = sqlite3_bind_blob64(aStmt, aIndex, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                               SQLITE_TRANSIENT);
  } else if (type == QMetaType::QDateTime) {
    const QByteArray text = StoredDateTimeText(aValue.toDateTime());
    rc = sqlite3_bind_text64(aStmt, aIndex, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                             SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    const QString text = aValue.toString();
    if (text.isNull() && type == QMetaType::QString) {
      rc = sqlite3_bind_null(aStmt, aIndex);
    } else {
      rc = sqlite3_bind_text64(aStmt, aIndex, reinterpret_cast<const char*>(text.utf16()),
                               static_cast<sqlite3_uint64>(text.size()) * 2, SQLITE_TRANSIENT, SQLITE_UTF16);
    }
  }
  if (rc != SQLITE_OK) Raise(aDb, rc);
}

// The lead bytes' value bits as SQLite reads a multi-byte sequence.
constexpr unsigned char kUtf8Lead[64] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
};

// Stored UTF-8 as SQLite's own conversion to UTF-16 gives it, unit for unit,
// without that conversion's buffer: a byte below 0xC0 is its own unit (a
// stray continuation byte stays Latin-1), a lead byte takes every
// continuation byte after it, and a value below 0x80, a surrogate or
// U+FFFE/U+FFFF becomes U+FFFD; values past 0xFFFF are written as a pair
// with the conversion's bit masks (so values past U+10FFFF come out as the
// conversion gives them, too).
qsizetype XqvSqliteUtf8ToUtf16(const unsigned char* aText, int aBytes, char16_t* aOut) {
  char16_t* out = aOut;
  const unsigned char* in = aText;
  const unsigned char* const end = aText + (aBytes > 0 ? aBytes : 0);
  while (in < end) {
    quint32 c = *in++;
    if (c < 0xC0) {
      *out++ = char16_t(c);
      continue;
    }
    c = kUtf8Lead[c - 0xC0];
    while (in < end && (*in & 0xC0) == 0x80) c = (c << 6) + (0x3F & *in++);
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
    if (c <= 0xFFFF) {
      *out++ = char16_t(c);
    } else {
      *out++ = char16_t((((c >> 10) & 0x3F) + (((c - 0x10000) >> 10) & 0xC0)) |
                        ((0xD8 + (((c - 0x10000) >> 18) & 0x03)) << 8));
      *out++ = char16_t((c & 0xFF) | ((0xDC + ((c >> 8) & 0x03)) << 8));
    }
  }
  return out - aOut;
}

QString XqvSqliteUtf8ToString(const unsigned char* aText, int aBytes) {
  if (aBytes <= 0) return QString(QLatin1String(""));
  QString text(aBytes, Qt::Uninitialized);  // never more units than bytes
  text.truncate(XqvSqliteUtf8ToUtf16(aText, aBytes, reinterpret_cast<char16_t*>(text.data())));
  return text;
}

// aDateTime: whether the column is declared DATETIME; -1 until asked,
// which is done only for a column that holds text. aUtf8: the database
// stores text in UTF-8, read as it stands.
QVariant ColumnValue(sqlite3_stmt* aStmt, int aIndex, qint8& aDateTime, bool aUtf8) {
  switch (sqlite3_column_type(aStmt, aIndex)) {
    case SQLITE_INTEGER:
      return QVariant(static_cast<qlonglong>(sqlite3_column_int64(aStmt, aIndex)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(aStmt, aIndex));
    case SQLITE_BLOB: {
      const void* data = sqlite3_column_blob(aStmt, aIndex);
      const int size = sqlite3_column_bytes(aStmt, aIndex);
      return QVariant(data ? QByteArray(static_cast<const char*>(data), size) : QByteArray(""));
    }
    case SQLITE_TEXT: {
      QString text;
      if (aUtf8) {
        const unsigned char* data = sqlite3_column_text(aStmt, aIndex);
        text = data ? XqvSqliteUtf8ToString(data, sqlite3_column_bytes(aStmt, aIndex)) : QString(QLatin1String(""));
      } else {
        const void* data = sqlite3_column_text16(aStmt, aIndex);
        const int bytes = sqlite3_column_bytes16(aStmt, aIndex);
        text = data ? QString::fromUtf16(static_cast<const char16_t*>(data), bytes / 2) : QString(QLatin1String(""));
      }
      if (aDateTime < 0) {
        const char* decl = sqlite3_column_decltype(aStmt, aIndex);
        aDateTime = decl && qstricmp(decl, "DATETIME") == 0 ? 1 : 0;
      }
      if (aDateTime) {
        QDateTime dt;
        if (ParseStoredDateTime(text, dt)) return QVariant(dt);
        dt = QDateTime::fromString(text, kDateTimeFormat);
        if (!dt.isValid()) dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (dt.isValid()) return QVariant(dt);
      }
      return QVariant(text);
    }
    default:
      return QVariant();
  }
}

// Binds the values of aValues (by lower-case name) to the parameters of
// aStmt; a parameter without a value is refused. aUsed, when given,
// collects the names bound.
void BindStatement(sqlite3* aDb, sqlite3_stmt* aStmt, const QStringList& aNames, const QStringList& aKeys,
                   const QHash<QString, QVariant>& aValues, QSet<QString>* aUsed = nullptr) {
  for (int i = 0; i < aKeys.size(); ++i) {
    auto it = aValues.constFind(aKeys[i]);
    if (it == aValues.constEnd())
      throw EXqvSQLiteException(QStringLiteral("Parameter \"%1\" has no value").arg(aNames[i]), SQLITE_RANGE,
                                SQLITE_RANGE);
    BindValue(aDb, aStmt, i + 1, it.value());
    if (aUsed) aUsed->insert(aKeys[i]);
  }
}

void RefuseUnused(const QHash<QString, QVariant>& aValues, const QSet<QString>& aUsed) {
  for (auto it = aValues.constBegin(); it != aValues.constEnd(); ++it) {
    if (!aUsed.contains(it.key()))
      throw EXqvSQLiteException(QStringLiteral("Unknown parameter \"%1\"").arg(it.key()), SQLITE_RANGE, SQLITE_RANGE);
  }
}

// Runs a statement to its end; the rows it changed.
int StepToEnd(sqlite3* aDb, sqlite3_stmt* aStmt) {
  int rc;
  do {
    rc = sqlite3_step(aStmt);
  } while (rc == SQLITE_ROW);
  if (rc != SQLITE_DONE) Raise(aDb, rc);
  return sqlite3_changes(aDb);
}

// Leaves a kept statement ready for its next run, holding no lock and no
// bound value, however the run ended.
struct TStatementReset {
  explicit TStatementReset(sqlite3_stmt* aStmt) : Stmt(aStmt) {}
  // Done with the row before the scope ends (its pages are let go).
  void Now() { sqlite3_reset(Stmt); }
  ~TStatementReset() {
    sqlite3_reset(Stmt);
    sqlite3_clear_bindings(Stmt);
  }
  TStatementReset(const TStatementReset&) = delete;
  TStatementReset& operator=(const TStatementReset&) = delete;
  sqlite3_stmt* Stmt;
};

}  // namespace

bool IsSQLiteProvider(const QString& aProviderName) {
  return aProviderName.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0;
}

TXqvSqlDriverType XqvSqlDriverTypeOf(const QString& aProviderName) {
  return IsSQLiteProvider(aProviderName) ? dauSQLite : dauUnknown;
}

EXqvSQLiteException::EXqvSQLiteException(const QString& aMessage, int aErrorCode, int aExtendedErrorCode)
    : Exception(aMessage), FErrorCode(aErrorCode), FExtendedErrorCode(aExtendedErrorCode) {}

bool EXqvSQLiteException::IsNotADatabase() const {
  return FErrorCode == SQLITE_NOTADB || FErrorCode == SQLITE_CORRUPT;
}

// --- connection ---------------------------------------------------------

TXqvSqlConnection::~TXqvSqlConnection() {
  try {
    Close();
  } catch (...) {
  }
  // Commands that outlive their connection fail cleanly instead of
  // reaching a freed one.
  for (TXqvSqlCommand* c : FCommands) c->FConnection = nullptr;
}

void TXqvSqlConnection::Open(const QString& aDatabase, TXqvSqlOpenMode aMode) {
  Close();
  // A connection is never used by two threads at once: the project
  // service serves one request at a time under its lock, and this wrapper
  // (its statement cache and command list) needs that anyway. SQLite's own
  // per-call mutex would guard nothing more and costs two lock calls for
  // every value read.
  int flags = SQLITE_OPEN_NOMUTEX;
  switch (aMode) {
    case TXqvSqlOpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case TXqvSqlOpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case TXqvSqlOpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(aDatabase.toUtf8().constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const QString message = EngineMessage(db, rc);
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close_v2(db);
    throw EXqvSQLiteException(message + QStringLiteral(" (") + aDatabase + QLatin1Char(')'), rc & 0xFF, extended);
  }
  sqlite3_extended_result_codes(db, 1);
  // A project file comes from outside: its schema may hold views or
  // triggers, which must not reach functions with side effects.
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  FDb = db;
  FDatabase = aDatabase;
}

void TXqvSqlConnection::Close() {
  for (TXqvSqlCommand* c : FCommands) c->Finalize();
  ClearStatementCache();
  if (FDb) {
    sqlite3_close_v2(FDb);
    FDb = nullptr;
  }
  FTextUtf8 = -1;
  FDatabase.clear();
}

void TXqvSqlConnection::Check(int aResult) const {
  if (aResult != SQLITE_OK && aResult != SQLITE_DONE && aResult != SQLITE_ROW) Raise(FDb, aResult);
}

void TXqvSqlConnection::SetExclusiveLockingMode() { ExecSql(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")); }

namespace {
constexpr sqlite3_int64 kMapLimit = sqlite3_int64(1) << 30;
// Values of this many bytes read through the mapping, it is made again.
constexpr qint64 kMappedReadsKept = qint64(2) << 20;
}  // namespace

void TXqvSqlConnection::MapFileForReading() {
  ExecSql(QStringLiteral("PRAGMA mmap_size = %1").arg(kMapLimit));
  FMapped = true;
  FMappedReads = 0;
}

// Every page read through the mapping stays in the process's memory, with
// the pages around it that the system maps along (a build reads its
// documents all over the file): a build would hold most of the file. A new
// mapping (its limit moved by a little, back and forth) holds none of it;
// the pages stay in the system's cache. SQLite makes it only while no page
// of the mapping is in use. Values read one by one count (a report build's
// documents, library items); the batches of SelectValueEach do not: they are
// a website's assembly, read under the server's lock by several readers
// that would each walk the file's index into the new mapping again.
void TXqvSqlConnection::NoteMappedRead(qint64 aBytes) {
  if (!FMapped || (FMappedReads += aBytes) < kMappedReadsKept) return;
  FMappedReads = 0;
  FMapShifted = !FMapShifted;
  sqlite3_int64 limit = FMapShifted ? kMapLimit - (sqlite3_int64(1) << 16) : kMapLimit;
  sqlite3_file_control(FDb, "main", SQLITE_FCNTL_MMAP_SIZE, &limit);
}

int TXqvSqlConnection::ExecSql(const QString& aSql, const TXqvSqlParams& aParams) {
  if (!FDb) throw EInvalidOperation(QStringLiteral("The database connection is not open"));
  QHash<QString, QVariant> values;
  for (const auto& p : aParams) values.insert(NormalizedParamName(p.first), p.second);
  QSet<QString> used;
  if (const TCachedStatement* cached = FindCachedStatement(aSql)) {
    TStatementReset reset(cached->Stmt);
    BindStatement(FDb, cached->Stmt, cached->Names, cached->Keys, values, &used);
    RefuseUnused(values, used);
    return StepToEnd(FDb, cached->Stmt);
  }
  const QByteArray sql = aSql.toUtf8();
  const char* tail = sql.constData();
  const char* end = tail + sql.size();
  int changes = 0;
  bool first = true;
  while (tail && tail < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* next = nullptr;
    int rc = sqlite3_prepare_v2(FDb, tail, static_cast<int>(end - tail), &stmt, &next);
    if (rc != SQLITE_OK) Raise(FDb, rc);
    tail = next;
    if (!stmt) continue;  // blank text or a comment
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    const QStringList names = StatementParamNames(stmt);
    QStringList keys;
    for (const QString& n : names) keys << n.toLower();
    const bool last = QByteArray(tail, static_cast<int>(end - tail)).trimmed().isEmpty();
    std::optional<TStatementReset> reset;
    if (first && last) {
      // The whole text is this one statement: keep it compiled.
      KeepStatement({aSql, guard.release(), names, keys});
      reset.emplace(stmt);
    }
    first = false;
    BindStatement(FDb, stmt, names, keys, values, &used);
    // A value no statement asks for is a mistake of the caller: refuse it
    // before the last statement runs.
    if (last) RefuseUnused(values, used);
    changes = StepToEnd(FDb, stmt);
  }
  return changes;
}

void TXqvSqlConnection::ClearStatementCache() {
  for (const TCachedStatement& c : FStatementCache) sqlite3_finalize(c.Stmt);
  FStatementCache.clear();
}

const TXqvSqlConnection::TCachedStatement* TXqvSqlConnection::FindCachedStatement(const QString& aSql) {
  for (int i = 0; i < FStatementCache.size(); ++i) {
    if (FStatementCache[i].Sql != aSql) continue;
    if (i > 0) FStatementCache.move(i, 0);
    return &FStatementCache.first();
  }
  return nullptr;
}

void TXqvSqlConnection::KeepStatement(TCachedStatement&& aStatement) {
  if (FStatementCache.size() >= kStatementCacheSize) sqlite3_finalize(FStatementCache.takeLast().Stmt);
  FStatementCache.prepend(std::move(aStatement));
}

// Runs like a command (one statement, every parameter named by the
// statement and given a value) but keeps the statement compiled for the
// next call with the same text: reads repeated per topic or item would
// otherwise compile their SQL each time.
const TXqvSqlConnection::TCachedStatement& TXqvSqlConnection::KeptSelect(const QString& aSql) {
  if (!FDb) throw EInvalidOperation(QStringLiteral("The database connection is not open"));
  const TCachedStatement* cached = FindCachedStatement(aSql);
  if (!cached) {
    const QByteArray sql = aSql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(FDb, sql.constData(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) Raise(FDb, rc);
    if (!stmt) throw EXqvSQLiteException(QStringLiteral("Empty statement"), SQLITE_MISUSE, SQLITE_MISUSE);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    if (tail && QByteArray(tail).trimmed().size() > 0)
      throw EXqvSQLiteException(QStringLiteral("A command holds one statement"), SQLITE_MISUSE, SQLITE_MISUSE);
    const QStringList names = StatementParamNames(stmt);
    QStringList keys;
    for (const QString& n : names) keys << n.toLower();
    KeepStatement({aSql, guard.release(), names, keys});
    cached = &FStatementCache.first();
  }
  return *cached;
}

namespace {

QHash<QString, QVariant> ParamValues(const QStringList& aKeys, const TXqvSqlParams& aParams) {
  QHash<QString, QVariant> values;
  for (const auto& p : aParams) {
    const QString key = NormalizedParamName(p.first);
    if (!aKeys.contains(key))
      throw EXqvSQLiteException(QStringLiteral("Unknown parameter \"%1\"").arg(p.first), SQLITE_RANGE, SQLITE_RANGE);
    values.insert(key, p.second);
  }
  return values;
}

// The first column of the statement's next row (invalid when there is none).
QVariant StepToValue(sqlite3* aDb, sqlite3_stmt* aStmt, qint8& aDateTime, bool aUtf8) {
  const int rc = sqlite3_step(aStmt);
  if (rc == SQLITE_DONE) return {};
  if (rc != SQLITE_ROW) Raise(aDb, rc);
  if (sqlite3_column_count(aStmt) < 1) return {};
  return ColumnValue(aStmt, 0, aDateTime, aUtf8);
}

}  // namespace

QVariant TXqvSqlConnection::SelectValue(const QString& aSql, const TXqvSqlParams& aParams) {
  const TCachedStatement& cached = KeptSelect(aSql);
  const QHash<QString, QVariant> values = ParamValues(cached.Keys, aParams);
  TStatementReset reset(cached.Stmt);
  BindStatement(FDb, cached.Stmt, cached.Names, cached.Keys, values);
  qint8 dateTime = -1;
  QVariant value = StepToValue(FDb, cached.Stmt, dateTime, TextIsUtf8());
  if (value.typeId() == QMetaType::QByteArray) {
    reset.Now();
    NoteMappedRead(value.toByteArray().size());
  }
  return value;
}

QList<QVariant> TXqvSqlConnection::SelectValueEach(const QString& aSql, const TXqvSqlParams& aParams,
                                                   const QString& aEach, const QStringList& anEachValues,
                                                   const std::function<bool(const QVariant&)>& aGoOn) {
  const TCachedStatement& cached = KeptSelect(aSql);
  const QString each = NormalizedParamName(aEach);
  const int eachIndex = int(cached.Keys.indexOf(each));
  if (eachIndex < 0)
    throw EXqvSQLiteException(QStringLiteral("Unknown parameter \"%1\"").arg(aEach), SQLITE_RANGE, SQLITE_RANGE);
  QHash<QString, QVariant> values = ParamValues(cached.Keys, aParams);
  values.insert(each, anEachValues.isEmpty() ? QVariant(QString()) : QVariant(anEachValues.first()));
  QList<QVariant> result;
  result.reserve(anEachValues.size());
  TStatementReset reset(cached.Stmt);
  BindStatement(FDb, cached.Stmt, cached.Names, cached.Keys, values);
  const bool utf8 = TextIsUtf8();
  qint8 dateTime = -1;
  for (qsizetype k = 0; k < anEachValues.size(); ++k) {
    if (k > 0) {
      sqlite3_reset(cached.Stmt);
      BindValue(FDb, cached.Stmt, eachIndex + 1, anEachValues[k]);
    }
    result.append(StepToValue(FDb, cached.Stmt, dateTime, utf8));
    if (aGoOn && k + 1 < anEachValues.size() && !aGoOn(result.constLast())) break;
  }
  return result;
}

bool TXqvSqlConnection::TextIsUtf8() {
  if (FTextUtf8 < 0 && FDb) {
    sqlite3_stmt* stmt = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(FDb, "PRAGMA encoding", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* name = sqlite3_column_text(stmt, 0);
      utf8 = name && qstricmp(reinterpret_cast<const char*>(name), "UTF-8") == 0;
    }
    sqlite3_finalize(stmt);
    FTextUtf8 = utf8 ? 1 : 0;
  }
  return FTextUtf8 == 1;
}

std::unique_ptr<TXqvSqlCommand> TXqvSqlConnection::NewCommand(const QString& aSql) {
  return std::make_unique<TXqvSqlCommand>(*this, aSql);
}

void TXqvSqlConnection::StartTransaction() { ExecSql(QStringLiteral("BEGIN")); }
void TXqvSqlConnection::Commit() { ExecSql(QStringLiteral("COMMIT")); }
void TXqvSqlConnection::Rollback() {
  if (InTransaction()) ExecSql(QStringLiteral("ROLLBACK"));
}
bool TXqvSqlConnection::InTransaction() const { return FDb && sqlite3_get_autocommit(FDb) == 0; }

qint64 TXqvSqlConnection::LastInsertId() const { return FDb ? sqlite3_last_insert_rowid(FDb) : -1; }

QStringList TXqvSqlConnection::TableNames() {
  QStringList names;
  TXqvSqlCommand cmd(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                           "'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
  for (bool row = cmd.Open(); row; row = cmd.Next()) names << cmd.Field(0).toString();
  return names;
}

bool TXqvSqlConnection::TableExists(const QString& aTable) {
  return SelectValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = :name"),
                     {{QStringLiteral("name"), aTable}})
             .toLongLong() > 0;
}

QString TXqvSqlConnection::EngineVersion() const { return QString::fromUtf8(sqlite3_libversion()); }

void TXqvSqlConnection::Attach(TXqvSqlCommand* aCommand) { FCommands.append(aCommand); }
void TXqvSqlConnection::Detach(TXqvSqlCommand* aCommand) { FCommands.removeOne(aCommand); }

// --- command ------------------------------------------------------------

TXqvSqlCommand::TXqvSqlCommand(TXqvSqlConnection& aConnection, const QString& aSql)
    : FConnection(&aConnection), FSql(aSql) {
  FConnection->Attach(this);
}

TXqvSqlCommand::~TXqvSqlCommand() {
  Finalize();
  if (FConnection) FConnection->Detach(this);
}

void TXqvSqlCommand::Finalize() {
  if (FStmt) sqlite3_finalize(FStmt);
  FStmt = nullptr;
  FParamNames.clear();
  FParamKeys.clear();
  FActive = false;
  FEof = true;
}

void TXqvSqlCommand::SetSql(const QString& aSql) {
  Finalize();
  FSql = aSql;
  FParams.clear();
}

void TXqvSqlCommand::Prepare() {
  if (FStmt) return;
  sqlite3* db = FConnection ? FConnection->Handle() : nullptr;
  if (!db) throw EInvalidOperation(QStringLiteral("The database connection is not open"));
  const QByteArray sql = FSql.toUtf8();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &FStmt, &tail);
  if (rc != SQLITE_OK) {
    FStmt = nullptr;
    Raise(db, rc);
  }
  if (!FStmt) throw EXqvSQLiteException(QStringLiteral("Empty statement"), SQLITE_MISUSE, SQLITE_MISUSE);
  if (tail && QByteArray(tail).trimmed().size() > 0) {
    Finalize();
    throw EXqvSQLiteException(QStringLiteral("A command holds one statement"), SQLITE_MISUSE, SQLITE_MISUSE);
  }
  try {
    FParamNames = StatementParamNames(FStmt);
  } catch (...) {
    Finalize();
    throw;
  }
  for (const QString& n : FParamNames) FParamKeys << n.toLower();
}

QStringList TXqvSqlCommand::ParamNames() {
  Prepare();
  return FParamNames;
}

void TXqvSqlCommand::SetParam(const QString& aName, const QVariant& aValue) {
  const QString key = NormalizedParamName(aName);
  Prepare();
  if (!FParamKeys.contains(key))
    throw EXqvSQLiteException(QStringLiteral("Unknown parameter \"%1\"").arg(aName), SQLITE_RANGE, SQLITE_RANGE);
  FParams.insert(key, aValue);
}

void TXqvSqlCommand::SetParams(const TXqvSqlParams& aParams) {
  for (const auto& p : aParams) SetParam(p.first, p.second);
}

void TXqvSqlCommand::ClearParams() { FParams.clear(); }

void TXqvSqlCommand::BindAll() {
  Prepare();
  sqlite3_reset(FStmt);
  sqlite3_clear_bindings(FStmt);
  FDateTimeColumns.clear();
  BindStatement(FConnection->Handle(), FStmt, FParamNames, FParamKeys, FParams);
}

bool TXqvSqlCommand::Step() {
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) {
    FEof = false;
    return true;
  }
  FEof = true;
  FActive = false;
  sqlite3_reset(FStmt);
  if (rc != SQLITE_DONE) Raise(FConnection->Handle(), rc);
  return false;
}

int TXqvSqlCommand::Execute() {
  BindAll();
  FActive = true;
  while (Step()) {
  }
  return sqlite3_changes(FConnection->Handle());
}

bool TXqvSqlCommand::Open() {
  BindAll();
  FActive = true;
  return Step();
}

bool TXqvSqlCommand::Next() {
  if (!FActive || FEof) return false;
  return Step();
}

void TXqvSqlCommand::Close() {
  if (FStmt) sqlite3_reset(FStmt);
  FActive = false;
  FEof = true;
}

int TXqvSqlCommand::FieldCount() const { return FStmt ? sqlite3_column_count(FStmt) : 0; }

QString TXqvSqlCommand::FieldName(int aIndex) const {
  if (!FStmt || aIndex < 0 || aIndex >= FieldCount()) return {};
  const void* n = sqlite3_column_name16(FStmt, aIndex);
  return n ? QString::fromUtf16(static_cast<const char16_t*>(n)) : QString();
}

QString TXqvSqlCommand::FieldDeclaredType(int aIndex) const {
  if (!FStmt || aIndex < 0 || aIndex >= FieldCount()) return {};
  const char* t = sqlite3_column_decltype(FStmt, aIndex);
  return t ? QString::fromUtf8(t) : QString();
}

int TXqvSqlCommand::FieldIndex(const QString& aName) const {
  for (int i = 0; i < FieldCount(); ++i)
    if (FieldName(i).compare(aName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant TXqvSqlCommand::Field(int aIndex) const {
  if (!FStmt || FEof || aIndex < 0 || aIndex >= FieldCount())
    throw EArgumentOutOfRangeException(QStringLiteral("No field %1 on the current row").arg(aIndex));
  // Declared types are asked once per run, not once per row.
  if (FDateTimeColumns.size() != FieldCount()) FDateTimeColumns.fill(-1, FieldCount());
  return ColumnValue(FStmt, aIndex, FDateTimeColumns[aIndex], FConnection->TextIsUtf8());
}

TXqvSqlCommand::TStorage TXqvSqlCommand::FieldStorage(int aIndex) const {
  if (!FStmt || FEof || aIndex < 0 || aIndex >= FieldCount())
    throw EArgumentOutOfRangeException(QStringLiteral("No field %1 on the current row").arg(aIndex));
  switch (sqlite3_column_type(FStmt, aIndex)) {
    case SQLITE_INTEGER: return TStorage::Integer;
    case SQLITE_FLOAT: return TStorage::Float;
    case SQLITE_BLOB: return TStorage::Blob;
    case SQLITE_TEXT: break;
    default: return TStorage::Null;
  }
  if (FDateTimeColumns.size() != FieldCount()) FDateTimeColumns.fill(-1, FieldCount());
  qint8& dateTime = FDateTimeColumns[aIndex];
  if (dateTime < 0) {
    const char* decl = sqlite3_column_decltype(FStmt, aIndex);
    dateTime = decl && qstricmp(decl, "DATETIME") == 0 ? 1 : 0;
  }
  return dateTime ? TStorage::DateTimeText : TStorage::Text;
}

qint64 TXqvSqlCommand::FieldInteger(int aIndex) const { return sqlite3_column_int64(FStmt, aIndex); }

TXqvSqlCommand::TRawText TXqvSqlCommand::FieldRawText(int aIndex) const {
  TRawText t;
  t.Utf8 = FConnection->TextIsUtf8();
  // The text first, then its length (asking the length first could convert
  // the value twice).
  t.Data = t.Utf8 ? static_cast<const void*>(sqlite3_column_text(FStmt, aIndex)) : sqlite3_column_text16(FStmt, aIndex);
  t.Bytes = t.Data ? (t.Utf8 ? sqlite3_column_bytes(FStmt, aIndex) : sqlite3_column_bytes16(FStmt, aIndex)) : 0;
  return t;
}

qsizetype TXqvSqlCommand::TRawText::ToUtf16(char16_t* aOut) const {
  if (!Data || Bytes <= 0) return 0;
  if (Utf8) return XqvSqliteUtf8ToUtf16(static_cast<const unsigned char*>(Data), Bytes, aOut);
  std::memcpy(aOut, Data, static_cast<size_t>(Bytes / 2) * 2);
  return Bytes / 2;
}

QString TXqvSqlCommand::FieldText(int aIndex) const {
  const TRawText raw = FieldRawText(aIndex);
  if (raw.MaxUnits() <= 0) return QString(QLatin1String(""));
  QString text(raw.MaxUnits(), Qt::Uninitialized);
  text.truncate(raw.ToUtf16(reinterpret_cast<char16_t*>(text.data())));
  return text;
}

QVariant TXqvSqlCommand::FieldByName(const QString& aName) const {
  const int i = FieldIndex(aName);
  if (i < 0) throw EArgumentException(QStringLiteral("Field \"%1\" not found").arg(aName));
  return Field(i);
}

bool TXqvSqlCommand::FieldIsNull(int aIndex) const {
  return !FStmt || FEof || sqlite3_column_type(FStmt, aIndex) == SQLITE_NULL;
}

// --- transaction guard --------------------------------------------------

TXqvSqlTransaction::TXqvSqlTransaction(TXqvSqlConnection& aConnection) : FConnection(aConnection) {
  FConnection.StartTransaction();
}

TXqvSqlTransaction::~TXqvSqlTransaction() {
  if (FDone) return;
  try {
    FConnection.Rollback();
  } catch (...) {
  }
}

void TXqvSqlTransaction::Commit() {
  FConnection.Commit();
  FDone = true;
}

// --- savepoint ------------------------------------------------------------

TXqvSqlSavepoint::TXqvSqlSavepoint(TXqvSqlConnection& aConnection, const char* aName)
    : FConnection(aConnection), FName(QString::fromLatin1(aName)) {
  FConnection.ExecSql(QStringLiteral("SAVEPOINT ") + FName);
}

TXqvSqlSavepoint::~TXqvSqlSavepoint() {
  if (FDone || !FConnection.Connected()) return;
  try {
    FConnection.ExecSql(QStringLiteral("ROLLBACK TO ") + FName);
    FConnection.ExecSql(QStringLiteral("RELEASE ") + FName);
  } catch (...) {
  }
}

void TXqvSqlSavepoint::Release() {
  FConnection.ExecSql(QStringLiteral("RELEASE ") + FName);
  FDone = true;
}
