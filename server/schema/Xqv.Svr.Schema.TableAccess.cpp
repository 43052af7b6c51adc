#include "Xqv.Svr.Schema.TableAccess.h"

#include <QHash>

#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.Tables.h"
#include "Xqv.SysUtils.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

QString Quoted(const QString& aName) { return QLatin1Char('`') + aName + QLatin1Char('`'); }

const TXqvSvrTable& TableOf(const QString& aName) {
  const TXqvSvrTable* t = XqvSvrFindTable(aName);
  if (!t) throw EArgumentException(QStringLiteral("Unknown table \"%1\"").arg(aName));
  return *t;
}

// The model's spelling of a field; refuses names the table does not have.
QString FieldOf(const TXqvSvrTable& aTable, const QString& aField) {
  const TXqvSvrColumn* c = aTable.Column(aField);
  if (!c) throw EArgumentException(QStringLiteral("Unknown field \"%1\" of \"%2\"").arg(aField, aTable.Name));
  return c->Name;
}

QVariant ValueOf(const QVariantMap& aValues, const QString& aField) {
  for (auto it = aValues.constBegin(); it != aValues.constEnd(); ++it)
    if (it.key().compare(aField, Qt::CaseInsensitive) == 0) return it.value();
  return {};
}

bool Holds(const QVariantMap& aValues, const QString& aField) {
  for (auto it = aValues.constBegin(); it != aValues.constEnd(); ++it)
    if (it.key().compare(aField, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// "`k1` = :k0 AND `k2` = :k1": the key fields of aTable, their parameters
// numbered from aFirst.
QString KeyCondition(const TXqvSvrTable& aTable, int aFirst, QStringList& aParams) {
  QStringList parts;
  for (const QString& k : aTable.KeyFields()) {
    const QString p = QStringLiteral("k%1").arg(aFirst + aParams.size());
    parts << Quoted(k) + QStringLiteral(" = :") + p;
    aParams << p;
  }
  return parts.join(QStringLiteral(" AND "));
}

// The fields of a row as the statement names them; read once per statement.
QVariantMap ReadRow(TXqvSqlCommand& aCmd, QStringList& aNames) {
  if (aNames.isEmpty())
    for (int i = 0; i < aCmd.FieldCount(); ++i) aNames << aCmd.FieldName(i);
  QVariantMap row;
  for (int i = 0; i < aNames.size(); ++i) row.insert(aNames[i], aCmd.Field(i));
  return row;
}

// The statements of one UpdateData call. Each is compiled the first time a
// row needs it (per table, change kind and set of fields written) and run
// again, with new bound values, for every row after it.
class TXqvSvrWriteStatements {
 public:
  explicit TXqvSvrWriteStatements(TXqvSqlConnection& aConnection) : FConnection(aConnection) {}

  // Writes one change that its rules let through; returns the key of the
  // row it leaves (for the refresh).
  QVariantMap Apply(const TXqvSvrTable& aTable, const TXqvSvrChange& aChange) {
    if (aChange.Type == ctDelete) {
      TStatement& st = Statement(aTable, ctDelete, {});
      BindKey(st, 0, aTable, aChange.OldValues);
      st.Cmd->Execute();
      return {};
    }
    const QStringList fields = aChange.NewValues.keys();
    QVariantMap key;
    if (aChange.Type == ctInsert) {
      if (fields.isEmpty()) throw EArgumentException(QStringLiteral("An inserted row has no values"));
      TStatement& st = Statement(aTable, ctInsert, fields);
      BindValues(st, aChange.NewValues);
      st.Cmd->Execute();
      for (const QString& k : aTable.KeyFields()) key.insert(k, ValueOf(aChange.NewValues, k));
      return key;
    }
    // Update: the row is found by its old key; the key it keeps may be new.
    QVariantMap oldKey;
    for (const QString& k : aTable.KeyFields()) {
      oldKey.insert(k, Holds(aChange.OldValues, k) ? ValueOf(aChange.OldValues, k) : ValueOf(aChange.NewValues, k));
      key.insert(k, Holds(aChange.NewValues, k) ? ValueOf(aChange.NewValues, k) : oldKey.value(k));
    }
    if (fields.isEmpty()) return key;
    TStatement& st = Statement(aTable, ctUpdate, fields);
    BindValues(st, aChange.NewValues);
    BindKey(st, static_cast<int>(fields.size()), aTable, oldKey);
    if (st.Cmd->Execute() == 0) throw EInvalidOperation(XqvTr("The row to update does not exist"));
    return key;
  }

  // The stored row with key aKey; empty when there is none.
  QVariantMap Refresh(const TXqvSvrTable& aTable, const QVariantMap& aKey) {
    TStatement& st = Statement(aTable, kRefresh, {});
    BindKey(st, 0, aTable, aKey);
    QVariantMap row;
    try {
      if (st.Cmd->Open()) row = ReadRow(*st.Cmd, st.FieldNames);
    } catch (...) {
      st.Cmd->Close();
      throw;
    }
    st.Cmd->Close();  // no statement stays open across the savepoint's end
    return row;
  }

 private:
  static constexpr int kRefresh = -1;  // the kind of the refresh statement
  struct TStatement {
    std::unique_ptr<TXqvSqlCommand> Cmd;
    QStringList Params;      // the parameter of each bound value, in order
    QStringList FieldNames;  // of the rows read, once known
  };

  TStatement& Statement(const TXqvSvrTable& aTable, int aKind, const QStringList& aFields) {
    auto key = std::make_tuple(&aTable, aKind, aFields);
    auto it = FStatements.find(key);
    if (it != FStatements.end()) return it->second;
    TStatement st;
    QString sql;
    if (aKind == ctDelete) {
      sql = QStringLiteral("DELETE FROM ") + Quoted(aTable.Name) + QStringLiteral(" WHERE ") +
            KeyCondition(aTable, 0, st.Params);
    } else if (aKind == kRefresh) {
      QStringList fields;
      for (const QString& f : aTable.FieldNames()) fields << Quoted(f);
      sql = QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
            Quoted(aTable.Name) + QStringLiteral(" WHERE ") + KeyCondition(aTable, 0, st.Params);
    } else {
      // Unknown fields are refused here, before anything is written.
      QStringList fields, values;
      for (const QString& f : aFields) {
        const QString p = QStringLiteral("v%1").arg(st.Params.size());
        fields << Quoted(FieldOf(aTable, f));
        values << QLatin1Char(':') + p;
        st.Params << p;
      }
      if (aKind == ctInsert) {
        sql = QStringLiteral("INSERT INTO ") + Quoted(aTable.Name) + QStringLiteral(" (") +
              fields.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) +
              QLatin1Char(')');
      } else {
        QStringList sets;
        for (int i = 0; i < fields.size(); ++i) sets << fields[i] + QStringLiteral(" = ") + values[i];
        sql = QStringLiteral("UPDATE ") + Quoted(aTable.Name) + QStringLiteral(" SET ") +
              sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
              KeyCondition(aTable, static_cast<int>(st.Params.size()), st.Params);
      }
    }
    st.Cmd = std::make_unique<TXqvSqlCommand>(FConnection, sql);
    st.Cmd->Prepare();
    return FStatements.emplace(std::move(key), std::move(st)).first->second;
  }

  // The values of aValues in their map order (the order of the fields).
  static void BindValues(TStatement& aStatement, const QVariantMap& aValues) {
    int i = 0;
    for (auto it = aValues.constBegin(); it != aValues.constEnd(); ++it)
      aStatement.Cmd->SetParam(aStatement.Params[i++], it.value());
  }
  // The key values of aValues, to the parameters from aFirst on.
  static void BindKey(TStatement& aStatement, int aFirst, const TXqvSvrTable& aTable, const QVariantMap& aValues) {
    int i = aFirst;
    for (const QString& k : aTable.KeyFields()) aStatement.Cmd->SetParam(aStatement.Params[i++], ValueOf(aValues, k));
  }

  TXqvSqlConnection& FConnection;
  std::map<std::tuple<const TXqvSvrTable*, int, QStringList>, TStatement> FStatements;
};

}  // namespace

TXqvSvrTableAccess::TXqvSvrTableAccess(TXqvSqlConnection& aConnection, const QString& aProjectId)
    : FConnection(aConnection), FProjectId(aProjectId) {}

QList<QVariantMap> TXqvSvrTableAccess::GetData(const QString& aTable, const QList<TXqvSvrCondition>& aWhere,
                                               const QStringList& aOrderBy) const {
  const TXqvSvrTable& table = TableOf(aTable);
  QList<TXqvSvrCondition> where = aWhere;
  // Every dataset but the database meta table is limited to the project.
  if (table.HasColumn(QStringLiteral("idproject")) && !FProjectId.isEmpty())
    where.prepend({QStringLiteral("idproject"), FProjectId});
  TXqvSqlParams params;
  QStringList conditions;
  for (const TXqvSvrCondition& c : where) {
    const QString field = QLatin1Char('"') + FieldOf(table, c.Field) + QLatin1Char('"');
    if (!c.Value.isValid() || c.Value.isNull()) {
      conditions << field + QStringLiteral(" IS NULL");
      continue;
    }
    const QString p = QStringLiteral("w%1").arg(params.size());
    conditions << field + QStringLiteral(" = :") + p;
    params.append({p, c.Value});
  }
  QStringList order;
  for (const QString& o : aOrderBy) {
    QString name = o.trimmed();
    const bool desc = name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive);
    if (desc) name = name.chopped(5).trimmed();
    order << QLatin1Char('"') + FieldOf(table, name) + QLatin1Char('"') + (desc ? QStringLiteral(" DESC") : QString());
  }
  QString sql = XqvSvrServedStatement(table);
  sql.replace(QStringLiteral("{WHERE}"), conditions.isEmpty() ? QStringLiteral("1 = 1")
                                                               : conditions.join(QStringLiteral(" AND ")));
  sql.replace(QStringLiteral("{ORDERBY}"),
              order.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", ")));
  TXqvSqlCommand cmd(FConnection, sql.trimmed());
  cmd.SetParams(params);
  QList<QVariantMap> rows;
  QStringList names;
  for (bool row = cmd.Open(); row; row = cmd.Next()) rows << ReadRow(cmd, names);
  return rows;
}

QList<TXqvSvrDeltaResult> TXqvSvrTableAccess::UpdateData(const QList<TXqvSvrTableDelta>& aDeltas) {
  QList<TXqvSvrDeltaResult> results;
  // A transaction of its own, or a part of the save transaction the session
  // holds open (then the changes are stored when that save commits).
  TXqvSqlSavepoint transaction(FConnection, "xqvupdate");
  TXqvSvrWriteStatements statements(FConnection);
  for (const TXqvSvrTableDelta& delta : aDeltas) {
    TXqvSvrDeltaResult result;
    result.Table = delta.Table;
    const TXqvSvrTable* table = XqvSvrFindTable(delta.Table);
    std::unique_ptr<TXqvSvrBusinessRules> rules =
        table ? XqvSvrCreateBusinessRules(QStringLiteral("ServerRules.") + table->RulesName) : nullptr;
    for (TXqvSvrChange change : delta.Changes) {
      TXqvSvrChangeResult r;
      if (!table || !rules) {
        r.Status = csFailed;
        r.Message = QStringLiteral("Unknown table \"%1\"").arg(delta.Table);
        result.Changes << r;
        continue;
      }
      try {
        TXqvSqlSavepoint savepoint(FConnection, "xqvchange");
        bool process = true;
        rules->BeforeProcessChange(change, FProjectId, process);
        if (!process) {
          r.Status = csSkipped;
        } else {
          const QVariantMap key = statements.Apply(*table, change);
          if (change.Type != ctDelete) r.Row = statements.Refresh(*table, key);
        }
        savepoint.Release();
      } catch (const std::exception&) {
        // Some failures (a full disk, an I/O error) make the engine roll back
        // the whole transaction; the changes after them would then be stored
        // one by one, outside it. The call fails as a whole instead.
        if (!FConnection.InTransaction()) throw;
        r.Status = csFailed;
        r.Message = XqvExceptionMessage(std::current_exception());
        r.Row.clear();
      }
      result.Changes << r;
    }
    results << result;
  }
  transaction.Release();
  return results;
}

// --- data-access payloads ---------------------------------------------------

namespace {

TXqvDaFieldType DaType(TXqvSvrFieldType aType) {
  switch (aType) {
    case TXqvSvrFieldType::Text: return TXqvDaFieldType::String;
    case TXqvSvrFieldType::FixedChar: return TXqvDaFieldType::FixedChar;
    case TXqvSvrFieldType::Memo: return TXqvDaFieldType::Memo;
    case TXqvSvrFieldType::Int32: return TXqvDaFieldType::Int32;
    case TXqvSvrFieldType::Int8: return TXqvDaFieldType::Int8;
    case TXqvSvrFieldType::DateTime: return TXqvDaFieldType::DateTime;
    case TXqvSvrFieldType::Blob: return TXqvDaFieldType::Blob;
  }
  return TXqvDaFieldType::Memo;
}

TXqvDaTableSchema DaTable(const TXqvSvrTable& aTable) {
  TXqvDaTableSchema t;
  t.Name = aTable.Name;
  for (const TXqvSvrColumn& c : aTable.Columns) {
    TXqvDaField f;
    f.Name = c.Name;
    f.Type = DaType(c.FieldType);
    f.Size = c.Size;
    f.Required = c.NotNull;
    f.InPrimaryKey = c.PrimaryKey;
    f.Default = c.ServedDefault.isValid() ? QVariant(static_cast<qint32>(c.ServedDefault.toInt())) : QVariant();
    t.Fields << f;
  }
  return t;
}

// A stored value in the form the payloads carry for its field type.
QVariant DaValue(const QVariant& aValue, TXqvDaFieldType aType) {
  if (!aValue.isValid() || aValue.isNull()) return {};
  switch (aType) {
    case TXqvDaFieldType::Int8:
    case TXqvDaFieldType::Int32: {
      bool ok = false;
      const qlonglong n = aValue.toLongLong(&ok);
      return ok ? QVariant(static_cast<qint32>(n)) : aValue;
    }
    case TXqvDaFieldType::Blob:
      return aValue.typeId() == QMetaType::QByteArray ? aValue : QVariant(aValue.toByteArray());
    case TXqvDaFieldType::DateTime:
      return aValue;
    default:
      return aValue.typeId() == QMetaType::QString ? aValue : QVariant(aValue.toString());
  }
}

QVariantMap ValuesByName(const QStringList& aFields, const QVariantList& aValues) {
  QVariantMap map;
  for (int i = 0; i < aFields.size() && i < aValues.size(); ++i) map.insert(aFields[i], aValues[i]);
  return map;
}

}  // namespace

TXqvDaSchema XqvSvrServedSchema() {
  TXqvDaSchema schema;
  for (const QString& name : XqvSvrServedDatasetNames()) schema.Tables << DaTable(*XqvSvrFindTable(name));
  return schema;
}

// The SELECT of a read request, run up to its first row (aStream gets the
// table's name and the fields asked for); false when there is none.
bool TXqvSvrTableAccess::OpenRead(const TXqvDaTableRequest& aRequest, TXqvDaDataStream& aStream,
                                  TXqvSqlCommand& aCmd) const {
  const TXqvSvrTable& table = TableOf(aRequest.TableName);
  const TXqvDaTableSchema schema = DaTable(table);
  TXqvDaDataStream& stream = aStream;
  stream.TableName = table.Name;
  QStringList fields;
  for (const QString& f : aRequest.FieldNames.isEmpty() ? table.FieldNames() : aRequest.FieldNames) {
    const int i = schema.IndexOf(f);
    if (i < 0) throw EArgumentException(QStringLiteral("Unknown field \"%1\" of \"%2\"").arg(f, table.Name));
    stream.Fields << schema.Fields[i];
    fields << QLatin1Char('"') + schema.Fields[i].Name + QLatin1Char('"');
  }
  // The request's own condition, its "?" marks turned into named parameters
  // (the clause holds nothing but schema field names, operators and marks).
  const TXqvDaSqlClause where = XqvDaBuildWhere(aRequest.Where, schema);
  TXqvSqlParams params;
  QString condition;
  for (QChar ch : where.Sql) {
    if (ch == QLatin1Char('?')) {
      const QString p = QStringLiteral("w%1").arg(params.size());
      condition += QLatin1Char(':') + p;
      params.append({p, where.Binds.value(params.size())});
    } else {
      condition += ch;
    }
  }
  QStringList conditions;
  if (table.HasColumn(QStringLiteral("idproject")) && !FProjectId.isEmpty()) {
    conditions << QStringLiteral("\"idproject\" = :idproject");
    params.append({QStringLiteral("idproject"), FProjectId});
  }
  if (!condition.isEmpty()) conditions << QLatin1Char('(') + condition + QLatin1Char(')');
  const QString order = XqvDaBuildOrderBy(aRequest.OrderBy, schema);
  QString sql = QStringLiteral("SELECT ") + fields.join(QLatin1Char(',')) + QStringLiteral(" FROM \"") + table.Name +
                QStringLiteral("\" WHERE ") +
                (conditions.isEmpty() ? QStringLiteral("1 = 1") : conditions.join(QStringLiteral(" AND ")));
  if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
  if (aRequest.MaxRecords >= 0) {
    sql += QStringLiteral(" LIMIT :maxrecords");
    params.append({QStringLiteral("maxrecords"), aRequest.MaxRecords});
  }
  aCmd.SetSql(sql);
  aCmd.SetParams(params);
  return aCmd.Open();
}

TXqvDaDataStream TXqvSvrTableAccess::GetData(const TXqvDaTableRequest& aRequest) const {
  TXqvDaDataStream stream;
  TXqvSqlCommand cmd(FConnection);
  for (bool row = OpenRead(aRequest, stream, cmd); row; row = cmd.Next()) {
    QVariantList values;
    values.reserve(stream.Fields.size());
    for (int i = 0; i < stream.Fields.size(); ++i) values << DaValue(cmd.Field(i), stream.Fields[i].Type);
    stream.Rows << values;
  }
  return stream;
}

void TXqvSvrTableAccess::WriteData(const TXqvDaTableRequest& aRequest, TXqvDaStreamsWriter& aOut) const {
  using S = TXqvSqlCommand::TStorage;
  using T = TXqvDaFieldType;
  TXqvDaDataStream stream;
  TXqvSqlCommand cmd(FConnection);
  bool row = OpenRead(aRequest, stream, cmd);
  aOut.BeginStream(stream.TableName, stream.Fields);
  const int width = static_cast<int>(stream.Fields.size());
  // Reading a stored date-time costs a time-zone look-up; many rows share
  // theirs (made or changed together), so each stored text of a column is
  // read once and its written cell kept. Given up when the texts turn out
  // nearly all different.
  std::vector<QHash<QByteArray, QByteArray>> dates(static_cast<size_t>(width));
  qsizetype dateAsks = 0, dateHits = 0;
  bool keepDates = true;
  for (; row; row = cmd.Next()) {
    aOut.BeginRow();
    for (int i = 0; i < width; ++i) {
      const T type = stream.Fields[i].Type;
      // The plain cases without a QVariant, each as DaValue would give it.
      switch (cmd.FieldStorage(i)) {
        case S::Null: aOut.Null(); continue;
        case S::Integer:
          if (type == T::Int8 || type == T::Int32) {
            aOut.Int32(static_cast<qint32>(cmd.FieldInteger(i)));
            continue;
          }
          break;
        case S::Text:
          if (type != T::Int8 && type != T::Int32 && type != T::Blob) {
            const TXqvSqlCommand::TRawText text = cmd.FieldRawText(i);
            aOut.EndText(text.ToUtf16(aOut.BeginText(text.MaxUnits())));
            continue;
          }
          break;
        case S::DateTimeText:
          if (keepDates) {
            ++dateAsks;
            const TXqvSqlCommand::TRawText raw = cmd.FieldRawText(i);
            QHash<QByteArray, QByteArray>& made = dates[static_cast<size_t>(i)];
            const auto it = made.constFind(QByteArray::fromRawData(static_cast<const char*>(raw.Data), raw.Bytes));
            if (it != made.constEnd()) {
              ++dateHits;
              aOut.Cell(it.value());
            } else {
              // The stored bytes as the key (of this connection's one text
              // encoding), copied before the value is read.
              const QByteArray stored(static_cast<const char*>(raw.Data), raw.Bytes);
              aOut.Cell(*made.insert(stored, aOut.CellOf(DaValue(cmd.Field(i), type))));
            }
            if (dateAsks == 1024 && dateHits < 256) {
              keepDates = false;
              dates.clear();
            }
            continue;
          }
          break;
        default: break;
      }
      aOut.Value(DaValue(cmd.Field(i), type));
    }
  }
}

QList<TXqvDaDelta> TXqvSvrTableAccess::UpdateData(const QList<TXqvDaDelta>& aDeltas) {
  QList<TXqvSvrTableDelta> deltas;
  for (const TXqvDaDelta& d : aDeltas) {
    TXqvSvrTableDelta delta;
    delta.Table = d.TableName;
    for (const TXqvDaChange& c : d.Changes) {
      TXqvSvrChange change;
      change.Type = c.Kind == TXqvDaChangeKind::Insert ? ctInsert : c.Kind == TXqvDaChangeKind::Delete ? ctDelete : ctUpdate;
      change.OldValues = ValuesByName(d.FieldNames, c.OldValues);
      if (change.Type != ctDelete) change.NewValues = ValuesByName(d.FieldNames, c.NewValues);
      delta.Changes << change;
    }
    deltas << delta;
  }
  const QList<TXqvSvrDeltaResult> results = UpdateData(deltas);
  QList<TXqvDaDelta> answer = aDeltas;
  const TXqvSvrChangeResult noResult;
  for (int i = 0; i < answer.size(); ++i) {
    TXqvDaDelta& d = answer[i];
    const TXqvSvrTable* table = XqvSvrFindTable(d.TableName);
    // The column behind each field of the delta, looked up once.
    QList<const TXqvSvrColumn*> columns;
    if (table)
      for (const QString& f : d.FieldNames) columns << table->Column(f);
    const QList<TXqvSvrChangeResult> none;
    const QList<TXqvSvrChangeResult>& changes = i < results.size() ? results[i].Changes : none;
    for (int j = 0; j < d.Changes.size(); ++j) {
      TXqvDaChange& c = d.Changes[j];
      const TXqvSvrChangeResult& r = j < changes.size() ? changes[j] : noResult;
      c.Status = r.Status == csFailed ? TXqvDaChangeStatus::Failed : TXqvDaChangeStatus::Resolved;
      c.Message = r.Message;
      if (r.Status == csApplied && !r.Row.isEmpty() && table) {
        QVariantList values;
        values.reserve(columns.size());
        for (const TXqvSvrColumn* col : columns) {
          if (!col) {
            values << QVariant();
            continue;
          }
          auto stored = r.Row.constFind(col->Name);
          values << DaValue(stored != r.Row.constEnd() ? stored.value() : ValueOf(r.Row, col->Name),
                            DaType(col->FieldType));
        }
        c.NewValues = values;
      }
    }
  }
  return answer;
}
