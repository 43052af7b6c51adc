/*
 * Translates between the client tables' column definitions and change logs and the data-access
 * payloads, in both directions. For a save, the change log becomes a delta whose changes carry the
 * client's row ids, and the server's answer is later matched to the same log by those ids. The
 * functions keep no state, so the row ids must stay unchanged between the two steps.
 */
#include "Xqv.Cli.Remoting.DataAccess.h"

#include <QHash>

// Several served types share one client type, so the mapping can't be reversed: String and
// FixedChar both become ftString, Int8 and Boolean both become ftShortInt.
TXqvDataType XqvCliDataTypeOf(TXqvDaFieldType aType) {
  switch (aType) {
    case TXqvDaFieldType::String:
    case TXqvDaFieldType::FixedChar: return TXqvDataType::ftString;
    case TXqvDaFieldType::Memo: return TXqvDataType::ftMemo;
    case TXqvDaFieldType::Int8:
    case TXqvDaFieldType::Boolean: return TXqvDataType::ftShortInt;
    case TXqvDaFieldType::Int16: return TXqvDataType::ftSmallInt;
    case TXqvDaFieldType::Int32: return TXqvDataType::ftInteger;
    case TXqvDaFieldType::Int64: return TXqvDataType::ftLargeInt;
    case TXqvDaFieldType::Double: return TXqvDataType::ftFloat;
    case TXqvDaFieldType::DateTime: return TXqvDataType::ftDateTime;
    case TXqvDaFieldType::Blob: return TXqvDataType::ftBlob;
  }
  // Reached only by a value outside the cases above, which is then handled as a string.
  return TXqvDataType::ftString;
}

QList<TXqvDataColumnDef> XqvCliColumnsFromFields(const QList<TXqvDaField>& aFields) {
  QList<TXqvDataColumnDef> columns;
  columns.reserve(aFields.size());
  for (const auto& f : aFields) {
    TXqvDataColumnDef c;
    c.Name = f.Name;
    c.DataType = XqvCliDataTypeOf(f.Type);
    c.Size = f.Size;
    c.Required = f.Required;
    c.InPrimaryKey = f.InPrimaryKey;
    c.DefaultValue = f.Default;
    columns.append(c);
  }
  return columns;
}

namespace {
TXqvDaChangeKind KindOf(TXqvChangeKind k) {
  switch (k) {
    case TXqvChangeKind::ckInsert: return TXqvDaChangeKind::Insert;
    case TXqvChangeKind::ckUpdate: return TXqvDaChangeKind::Update;
    case TXqvChangeKind::ckDelete: return TXqvDaChangeKind::Delete;
  }
  return TXqvDaChangeKind::Update;
}
TXqvChangeStatus StatusOf(TXqvDaChangeStatus s) {
  switch (s) {
    case TXqvDaChangeStatus::Pending: return TXqvChangeStatus::csPending;
    case TXqvDaChangeStatus::Resolved: return TXqvChangeStatus::csResolved;
    case TXqvDaChangeStatus::Failed: return TXqvChangeStatus::csFailed;
  }
  return TXqvChangeStatus::csPending;
}
}  // namespace

// Values are passed on by position and not matched to names, so each change must hold them in the
// order of aColumns. Columns Id (key) and Name, for example, give FieldNames [Id, Name] and
// KeyFields [Id].
TXqvDaDelta XqvCliDeltaOf(const QString& aTableName, const QList<TXqvDataColumnDef>& aColumns,
                          const QList<TXqvDeltaChange>& aChanges) {
  TXqvDaDelta d;
  d.TableName = aTableName;
  for (const auto& c : aColumns) {
    d.FieldNames.append(c.Name);
    if (c.InPrimaryKey) d.KeyFields.append(c.Name);
  }
  d.Changes.reserve(aChanges.size());
  for (const auto& c : aChanges) {
    TXqvDaChange x;
    x.RecId = c.RowId;
    x.Kind = KindOf(c.Kind);
    x.OldValues = c.OldValues;
    x.NewValues = c.NewValues;
    d.Changes.append(std::move(x));
  }
  return d;
}

void XqvCliApplyDeltaAnswer(const TXqvDaDelta& aAnswer, QList<TXqvDeltaChange>& aChanges) {
  // The hash points into aAnswer, which must outlive it. If the answer names a row id twice, the
  // last entry wins.
  QHash<qint64, const TXqvDaChange*> byId;
  for (const auto& c : aAnswer.Changes) byId.insert(c.RecId, &c);
  for (auto& c : aChanges) {
    const TXqvDaChange* a = byId.value(c.RowId);
    if (!a) continue;
    c.Status = StatusOf(a->Status);
    c.Message = a->Message;
    // New values are taken only when their count fits the row: 3 values for a 4-column change
    // leave the row's values alone, though status and message are still updated.
    if (!a->NewValues.isEmpty() && a->NewValues.size() == c.NewValues.size()) c.NewValues = a->NewValues;
  }
}
