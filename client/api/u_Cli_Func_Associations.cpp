/*
 * Reads, deletes and adds rows of a table by field values for the classes built on it. The
 * deleting and cursor-based paths set a filter or locate on the table under a TXqvFuncStateGuard,
 * while ListWhereEquals first tries the column's index through RowsWhereEquals and falls back to
 * the filter.
 */
#include "u_Cli_Func_Associations.h"

#include "Xqv.DataSet.Filter.h"

bool TXqvFuncBaseFiltered::DeleteWhere(const QString& aFilter) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return false;
  TXqvMemDataTable& t = *FDataTable;
  t.SetFilter(aFilter);
  t.SetFiltered(true);
  // A deleted row leaves the filtered view, so deleting the current row until the view is empty
  // needs no stepping: three matching rows take three deletes.
  t.First();
  while (!t.IsEmpty()) t.Delete();
  return true;
}

QStringList TXqvFuncBaseFiltered::ListWhere(const QString& aFilter, const QString& aField) {
  return RecordsWhere<QString>(aFilter, [&aField](const TXqvMemDataTable& t) { return t.AsString(aField); });
}

bool TXqvFuncBaseFiltered::RowsWhereEquals(const QString& aField, const QString& aValue,
                                           std::vector<const TXqvMemRow*>& aRows) const {
  aRows.clear();
  // True because a filter already set on the table does not matter here: the cursor path would
  // replace it as well.
  if (!CanReadStore(true)) return false;
  TXqvMemTableStore& store = *FDataTable->Store();
  const int col = store.ColumnIndex(aField);
  if (col < 0) return false;
  const TXqvDataType type = store.Columns()[col].DataType;
  if (type != TXqvDataType::ftString && type != TXqvDataType::ftMemo) return false;
  // Texts compare exactly in a filter, as the index keys them; the index
  // lists a key's rows in store order, the order of the unsorted table.
  const auto& index = store.EqualityIndex(col, false);
  // These point to the store's own rows, not to copies.
  for (auto [it, end] = index.equal_range(aValue); it != end; ++it) aRows.push_back(it.value());
  return true;
}

QString TXqvFuncBaseFiltered::CellText(const QVariant& aValue) {
  if (aValue.isNull() || !aValue.isValid()) return QString();
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads as "0.3".
  if (aValue.typeId() == QMetaType::Double) return QString::number(aValue.toDouble(), 'g', 15);
  return aValue.toString();
}

QStringList TXqvFuncBaseFiltered::ListWhereEquals(const QString& aField, const QString& aValue,
                                                  const QString& aResultField) {
  std::vector<const TXqvMemRow*> rows;
  // False is not the same as no rows, which ends in the empty list below.
  if (!RowsWhereEquals(aField, aValue, rows)) return ListWhere(XqvFilterEquals(aField, aValue), aResultField);
  QStringList result;
  if (rows.empty()) return result;
  const int col = FDataTable->FieldIndex(aResultField);
  result.reserve(static_cast<qsizetype>(rows.size()));
  for (const TXqvMemRow* r : rows) result << CellText(r->Value(col));
  return result;
}

QString TXqvFuncBaseFiltered::PairFilter(const QString& aField1, const QString& aValue1, const QString& aField2,
                                         const QString& aValue2) {
  return XqvFilterEquals(aField1, aValue1) + QStringLiteral(" AND ") + XqvFilterEquals(aField2, aValue2);
}

bool TXqvFuncBaseFiltered::HasPair(const QString& aField1, const QString& aValue1, const QString& aField2,
                                   const QString& aValue2, bool aCaseInsensitive) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return false;
  // Rows hidden by the caller's filter count as well.
  FDataTable->SetFiltered(false);
  return FDataTable->Locate(aField1 + QLatin1Char(';') + aField2, {aValue1, aValue2}, aCaseInsensitive);
}

void TXqvFuncBaseFiltered::AppendPair(const QString& aField1, const QString& aValue1, const QString& aField2,
                                      const QString& aValue2) {
  // The table must exist and be open, since no guard checks it here.
  TXqvMemDataTable& t = *FDataTable;
  t.Append();
  XqvPostOrCancel(t, [&] {
    t.SetValue(aField1, aValue1);
    t.SetValue(aField2, aValue2);
  });
}
