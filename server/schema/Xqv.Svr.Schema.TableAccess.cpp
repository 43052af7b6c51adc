#include "Xqv.Svr.Schema.TableAccess.h"

#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.Tables.h"
#include "Xqv.SysUtils.h"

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

// "`k1` = :k0 AND `k2` = :k1" with the key values of aValues.
QString KeyCondition(const TXqvSvrTable& aTable, const QVariantMap& aValues, TXqvSqlParams& aParams) {
  QStringList parts;
  for (const QString& k : aTable.KeyFields()) {
    const QString p = QStringLiteral("k%1").arg(aParams.size());
    parts << Quoted(k) + QStringLiteral(" = :") + p;
    aParams.append({p, ValueOf(aValues, k)});
  }
  return parts.join(QStringLiteral(" AND "));
}

QVariantMap ReadRow(TXqvSqlCommand& aCmd) {
  QVariantMap row;
  for (int i = 0; i < aCmd.FieldCount(); ++i) row.insert(aCmd.FieldName(i), aCmd.Field(i));
  return row;
}

QVariantMap RefreshRow(TXqvSqlConnection& aConnection, const TXqvSvrTable& aTable, const QVariantMap& aKey) {
  TXqvSqlParams params;
  QStringList fields;
  for (const QString& f : aTable.FieldNames()) fields << Quoted(f);
  const QString where = KeyCondition(aTable, aKey, params);
  TXqvSqlCommand cmd(aConnection, QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
                                      QStringLiteral(" FROM ") + Quoted(aTable.Name) + QStringLiteral(" WHERE ") +
                                      where);
  cmd.SetParams(params);
  return cmd.Open() ? ReadRow(cmd) : QVariantMap();
}

// Writes one change that its rules let through; returns the key of the row
// it leaves (for the refresh).
QVariantMap Apply(TXqvSqlConnection& aConnection, const TXqvSvrTable& aTable, const TXqvSvrChange& aChange) {
  TXqvSqlParams params;
  if (aChange.Type == ctDelete) {
    const QString where = KeyCondition(aTable, aChange.OldValues, params);
    aConnection.ExecSql(QStringLiteral("DELETE FROM ") + Quoted(aTable.Name) + QStringLiteral(" WHERE ") + where,
                        params);
    return {};
  }
  QStringList fields, values;
  for (auto it = aChange.NewValues.constBegin(); it != aChange.NewValues.constEnd(); ++it) {
    const QString p = QStringLiteral("v%1").arg(params.size());
    fields << Quoted(FieldOf(aTable, it.key()));
    values << QLatin1Char(':') + p;
    params.append({p, it.value()});
  }
  QVariantMap key;
  if (aChange.Type == ctInsert) {
    if (fields.isEmpty()) throw EArgumentException(QStringLiteral("An inserted row has no values"));
    aConnection.ExecSql(QStringLiteral("INSERT INTO ") + Quoted(aTable.Name) + QStringLiteral(" (") +
                            fields.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            values.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        params);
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
  QStringList sets;
  for (int i = 0; i < fields.size(); ++i) sets << fields[i] + QStringLiteral(" = ") + values[i];
  const QString where = KeyCondition(aTable, oldKey, params);
  const int changed = aConnection.ExecSql(QStringLiteral("UPDATE ") + Quoted(aTable.Name) + QStringLiteral(" SET ") +
                                              sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where,
                                          params);
  if (changed == 0) throw EInvalidOperation(XqvTr("The row to update does not exist"));
  return key;
}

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
  for (bool row = cmd.Open(); row; row = cmd.Next()) rows << ReadRow(cmd);
  return rows;
}

QList<TXqvSvrDeltaResult> TXqvSvrTableAccess::UpdateData(const QList<TXqvSvrTableDelta>& aDeltas) {
  QList<TXqvSvrDeltaResult> results;
  TXqvSqlTransaction transaction(FConnection);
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
          const QVariantMap key = Apply(FConnection, *table, change);
          if (change.Type != ctDelete) r.Row = RefreshRow(FConnection, *table, key);
        }
        savepoint.Release();
      } catch (const std::exception&) {
        r.Status = csFailed;
        r.Message = XqvExceptionMessage(std::current_exception());
        r.Row.clear();
      }
      result.Changes << r;
    }
    results << result;
  }
  transaction.Commit();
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

TXqvDaDataStream TXqvSvrTableAccess::GetData(const TXqvDaTableRequest& aRequest) const {
  const TXqvSvrTable& table = TableOf(aRequest.TableName);
  const TXqvDaTableSchema schema = DaTable(table);
  TXqvDaDataStream stream;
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
  TXqvSqlCommand cmd(FConnection, sql);
  cmd.SetParams(params);
  for (bool row = cmd.Open(); row; row = cmd.Next()) {
    QVariantList values;
    for (int i = 0; i < stream.Fields.size(); ++i) values << DaValue(cmd.Field(i), stream.Fields[i].Type);
    stream.Rows << values;
  }
  return stream;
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
  for (int i = 0; i < answer.size(); ++i) {
    TXqvDaDelta& d = answer[i];
    const TXqvSvrTable* table = XqvSvrFindTable(d.TableName);
    for (int j = 0; j < d.Changes.size(); ++j) {
      TXqvDaChange& c = d.Changes[j];
      const TXqvSvrChangeResult r = results.value(i).Changes.value(j);
      c.Status = r.Status == csFailed ? TXqvDaChangeStatus::Failed : TXqvDaChangeStatus::Resolved;
      c.Message = r.Message;
      if (r.Status == csApplied && !r.Row.isEmpty() && table) {
        QVariantList values;
        for (const QString& f : d.FieldNames) {
          const TXqvSvrColumn* col = table->Column(f);
          values << (col ? DaValue(ValueOf(r.Row, col->Name), DaType(col->FieldType)) : QVariant());
        }
        c.NewValues = values;
      }
    }
  }
  return answer;
}
