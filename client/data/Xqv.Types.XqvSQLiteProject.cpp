/*
 * Reads a project database through the SQLite C interface and hands its rows on as Qt values. The
 * constructor proves that the file opens and settles the project id; the lookup methods then build
 * a SELECT from checked names, with the values as bound parameters, and run it through Query.
 * Query copies the whole result into a data set, so nothing in it depends on the statement or the
 * connection afterwards. The FromDataSet functions fill the models from the row that the data
 * set's cursor stands on.
 */
#include "Xqv.Types.XqvSQLiteProject.h"

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Identifiers of the statements come from the program, never from the file
// or the user; still, anything but a plain name is refused.
QString Ident(const QString& aName) {
  // A quote, space, dot or semicolon is refused here, so the quoting below needs no escaping. The
  // quotes matter for columns such as order, which is an SQL keyword.
  for (const QChar c : aName)
    if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
      throw EArgumentException(QStringLiteral("Invalid identifier \"%1\"").arg(aName));
  if (aName.isEmpty()) throw EArgumentException(QStringLiteral("Empty identifier"));
  return QLatin1Char('"') + aName + QLatin1Char('"');
}

// Has to be called right after the failing call, as SQLite keeps only the latest error of a
// connection. The text is copied into the exception before the statement is finalized.
[[noreturn]] void RaiseEngine(sqlite3* aDb) {
  throw Exception(QString::fromUtf8(sqlite3_errmsg(aDb)));
}

// Finalizes the statement however the scope is left, also by an exception. SQLite refuses to close
// a connection with open statements; finalizing a null pointer does nothing.
struct Stmt {
  sqlite3_stmt* p = nullptr;
  ~Stmt() { sqlite3_finalize(p); }
};

// The first parameter in the list goes to the first question mark. SQLite counts these from 1,
// hence i + 1.
void Bind(sqlite3* aDb, sqlite3_stmt* aStmt, const QVariantList& aParams) {
  for (int i = 0; i < aParams.size(); ++i) {
    const QVariant& v = aParams[i];
    int rc;
    if (v.isNull() || !v.isValid()) {
      rc = sqlite3_bind_null(aStmt, i + 1);
    } else if (v.typeId() == QMetaType::QByteArray) {
      const QByteArray b = v.toByteArray();
      // SQLITE_TRANSIENT makes SQLite copy the bytes at once. That is needed because b is gone at
      // the end of this branch, before the statement is stepped.
      rc = sqlite3_bind_blob(aStmt, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool) {
      // A bool goes in as 0 or 1.
      rc = sqlite3_bind_int64(aStmt, i + 1, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
      rc = sqlite3_bind_double(aStmt, i + 1, v.toDouble());
    } else {
      // Every other type is bound as its text, so an unsigned 7 arrives as the string "7" and not
      // as a number.
      const QByteArray u = v.toString().toUtf8();
      rc = sqlite3_bind_text(aStmt, i + 1, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) RaiseEngine(aDb);
  }
}

QVariant ColumnValue(sqlite3_stmt* s, int c) {
  switch (sqlite3_column_type(s, c)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(s, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(s, c));
    case SQLITE_BLOB: {
      // The memory belongs to the statement and is valid only until the next step, so it is copied
      // into the byte array. A blob of length zero comes as a null pointer with size 0.
      const void* p = sqlite3_column_blob(s, c);
      return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(s, c)));
    }
    case SQLITE_TEXT:
      // The length is passed explicitly, so text with a zero character inside is not cut short
      // there.
      return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                        sqlite3_column_bytes(s, c)));
    // SQL NULL becomes an invalid variant, which the As... readers turn into their empty value.
    default: return QVariant();
  }
}

}  // namespace

// --- data set -------------------------------------------------------------------

QVariant TXqvSPDataSet::Value(const QString& aField) const {
  if (Eof()) return QVariant();
  // Names are matched without regard to case. When a query returns two columns of the same name,
  // the first one wins.
  for (int i = 0; i < Columns.size(); ++i)
    if (Columns[i].compare(aField, Qt::CaseInsensitive) == 0) return Rows[RecNo].value(i);
  return QVariant();
}
QString TXqvSPDataSet::AsString(const QString& aField) const {
  const QVariant v = Value(aField);
  return v.isNull() ? QString() : v.toString();
}
qint32 TXqvSPDataSet::AsInteger(const QString& aField) const {
  const QVariant v = Value(aField);
  bool ok = false;
  // NULL and text that is not a number both end as 0: ok stays false for the first and is set to
  // false for the second. The text "12" gives 12.
  const qint32 i = v.isNull() ? 0 : static_cast<qint32>(v.toLongLong(&ok));
  return ok ? i : 0;
}
QDateTime TXqvSPDataSet::AsDateTime(const QString& aField) const {
  const QVariant v = Value(aField);
  if (v.isNull()) return QDateTime();
  // Text with a space between date and time and with milliseconds is tried first, then the ISO
  // form with a T. Text that fits neither gives an invalid date and no error.
  QDateTime d = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  if (!d.isValid()) d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
  return d;
}

// The member's name doubles as the column's name, so renaming a member makes it read a column that
// is absent and stay empty. Both macros expect the locals r and d.
#define XQV_S(f) r.f = d.AsString(QStringLiteral(#f))
#define XQV_I(f) r.f = d.AsInteger(QStringLiteral(#f))

TXqvSPModelBuild TXqvSPModelBuild::FromDataSet(const TXqvSPDataSet& d) {
  TXqvSPModelBuild r;
  XQV_S(idbuilds); XQV_I(order); XQV_S(name); XQV_S(kind);
  // Any number other than 0 counts as true; a missing or NULL column gives false.
  r.enabled = d.AsInteger(QStringLiteral("enabled")) != 0;
  // template is a C++ keyword, so the member has a trailing underscore and cannot go through the
  // macro.
  XQV_S(output); r.template_ = d.AsString(QStringLiteral("template")); XQV_S(idproject); XQV_S(lockedby);
  return r;
}
TXqvSPModelKeyword TXqvSPModelKeyword::FromDataSet(const TXqvSPDataSet& d) {
  TXqvSPModelKeyword r;
  XQV_S(idkeywords); XQV_S(idparent); XQV_S(caption); XQV_S(idproject); XQV_S(lockedby);
  return r;
}
TXqvSPModelLibraryItem TXqvSPModelLibraryItem::FromDataSet(const TXqvSPDataSet& d) {
  TXqvSPModelLibraryItem r;
  XQV_S(idlibraryitems); XQV_S(idparent); XQV_S(caption); XQV_S(extension); XQV_S(urllink); XQV_S(urlfile);
  XQV_I(kind); XQV_I(source); XQV_S(idproject); XQV_S(lockedby);
  return r;
}
TXqvSPModelTopic TXqvSPModelTopic::FromDataSet(const TXqvSPDataSet& d) {
  TXqvSPModelTopic r;
  XQV_S(idtopics); XQV_S(idparent); XQV_I(order); XQV_I(kind); XQV_S(caption); XQV_S(description);
  XQV_S(urllink); XQV_S(urlfile); XQV_S(urlcontent); XQV_S(headertext); XQV_I(headerkind); XQV_S(footertext);
  XQV_I(footerkind); XQV_S(helpid); XQV_I(helpcontext); XQV_I(visibility); XQV_I(iconindex); XQV_S(idstatus);
  // The macros cover only text and integers, so the dates are read by hand.
  r.datecreated = d.AsDateTime(QStringLiteral("datecreated"));
  r.datemodified = d.AsDateTime(QStringLiteral("datemodified"));
  XQV_S(idproject); XQV_S(lockedby);
  return r;
}
#undef XQV_S
#undef XQV_I

// --- repository -----------------------------------------------------------------

TXqvSPDataRepository::TXqvSPDataRepository(const QString& aProjectPath, const QString& aProjectsTable,
                                           const QString& aProjectsIdField, const QString& aProjectId)
    : FProjectsTable(aProjectsTable), FProjectsIdField(aProjectsIdField) {
  // Whatever fails in this block reaches the caller as the one exception thrown in the handler;
  // the short inner messages are dropped.
  try {
    const QByteArray path = QFile::encodeName(aProjectPath);
    // Only a regular file: SQLite would wait for ever opening a FIFO.
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) throw Exception(QStringLiteral("missing"));
    // Read-only: the reader must never change nor create the other file.
    if (sqlite3_open_v2(path.constData(), &FConnection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
      throw Exception(QStringLiteral("open"));
    // SQLite reads the header lazily: make it look now.
    Stmt s;
    // The count gives exactly one row even for a database without tables, so anything but a row
    // means that the file cannot be read as a database.
    if (sqlite3_prepare_v2(FConnection, "SELECT count(*) FROM sqlite_master", -1, &s.p, nullptr) != SQLITE_OK ||
        sqlite3_step(s.p) != SQLITE_ROW)
      throw Exception(QStringLiteral("header"));
  } catch (...) {
    // SQLite can hand out a connection even when opening fails, and the destructor does not run
    // for an object whose constructor throws. The statement above is already finalized when
    // control gets here.
    if (FConnection) sqlite3_close(FConnection);
    FConnection = nullptr;
    throw EXqvSQLiteBadFormat(
        XqvTr("Scrivane hasn't been able to open \"%s\". This may be due to a non-existant or corrupted file, an "
              "invalid file or a file produced by a newer version of Scrivane."),
        {aProjectPath});
  }
  // A given id is taken as it is; no query checks that the project exists.
  if (!aProjectId.isEmpty()) {
    FProjectId = aProjectId;
  } else {
    try {
      // Without an ORDER BY the row is whichever SQLite delivers first. An empty projects table
      // leaves the id empty.
      const QVariant v = GetScalar(QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(Ident(FProjectsIdField), Ident(FProjectsTable)), {});
      FProjectId = v.isNull() ? QString() : v.toString();
    } catch (...) {
      // The error goes on unchanged, so a missing projects table shows SQLite's own message and
      // not the bad-format one.
      sqlite3_close(FConnection);
      FConnection = nullptr;
      throw;
    }
  }
}

TXqvSPDataRepository::~TXqvSPDataRepository() { CloseConnection(); }

void TXqvSPDataRepository::CloseConnection() {
  // Setting the pointer to null makes a second call harmless and lets Query refuse with a clear
  // message.
  if (FConnection) sqlite3_close(FConnection);
  FConnection = nullptr;
}

std::unique_ptr<TXqvSPDataSet> TXqvSPDataRepository::Query(const QString& aSql, const QVariantList& aParams) {
  if (!FConnection) throw Exception(QStringLiteral("The project file is closed"));
  Stmt s;
  const QByteArray sql = aSql.toUtf8();
  // Only the first statement of the text is compiled; with a null tail pointer the rest is
  // ignored.
  if (sqlite3_prepare_v2(FConnection, sql.constData(), static_cast<int>(sql.size()), &s.p, nullptr) != SQLITE_OK)
    RaiseEngine(FConnection);
  // Only reading statements run here.
  if (!sqlite3_stmt_readonly(s.p)) throw Exception(QStringLiteral("Only SELECT statements can be run on this file"));
  Bind(FConnection, s.p, aParams);
  auto ds = std::make_unique<TXqvSPDataSet>();
  const int n = sqlite3_column_count(s.p);
  // The names come from the compiled statement, so they are filled in even when no row follows.
  for (int c = 0; c < n; ++c) ds->Columns << QString::fromUtf8(sqlite3_column_name(s.p, c));
  for (;;) {
    const int rc = sqlite3_step(s.p);
    if (rc == SQLITE_DONE) break;
    // Any other result raises, and the rows collected so far are dropped with the data set: a
    // caller gets the whole result or none.
    if (rc != SQLITE_ROW) RaiseEngine(FConnection);
    QVariantList row;
    row.reserve(n);
    for (int c = 0; c < n; ++c) row << ColumnValue(s.p, c);
    ds->Rows << row;
  }
  ds->First();
  return ds;
}

QVariant TXqvSPDataRepository::GetScalar(const QString& aSql, const QVariantList& aParams) {
  const auto ds = Query(aSql, aParams);
  // No row and a NULL in the first column look the same to the caller.
  if (ds->Rows.isEmpty() || ds->Rows[0].isEmpty()) return QVariant();
  return ds->Rows[0][0];
}

QVariantList TXqvSPDataRepository::GetValues(const QString& aTableName, const QString& aKeyField,
                                             const QVariant& aKeyValue, const QStringList& aFields) {
  // The field list must not be empty, as the SELECT would then have no columns and fail to
  // compile.
  QStringList cols;
  for (const QString& f : aFields) cols << Ident(f);
  const auto ds = Query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(QStringLiteral(", ")),
                                                                              Ident(aTableName), Ident(aKeyField)),
                        {aKeyValue});
  QVariantList out;
  // The result has one entry per requested field, in the order asked, also when no row matches:
  // two fields and no row give two null values. Rows after the first are ignored.
  for (int i = 0; i < aFields.size(); ++i) out << (ds->Rows.isEmpty() ? QVariant() : ds->Rows[0].value(i));
  return out;
}

QString TXqvSPDataRepository::GetKeyValue(const QString& aTableName, const QString& aKeyField, const QString& aKey) {
  // The value is read from a column that must be called value; only the key column's name can be
  // chosen.
  const QVariant v =
      GetScalar(QStringLiteral("SELECT value FROM %1 WHERE %2 = ?").arg(Ident(aTableName), Ident(aKeyField)), {aKey});
  return v.isNull() ? QString() : v.toString();
}

QByteArray TXqvSPDataRepository::GetBlobStream(const QString& aTableName, const QString& anIDField,
                                               const QString& anIDValue, const QString& aContentField) {
  const QVariant v = GetScalar(
      QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(Ident(aContentField), Ident(aTableName), Ident(anIDField)),
      {anIDValue});
  // A column that holds text instead of a blob is returned as its UTF-8 bytes.
  return v.isNull() ? QByteArray() : v.toByteArray();
}
