#include "u_Cli_Func_Associations.h"

#include "Xqv.DataSet.Filter.h"

bool TXqvFuncBaseFiltered::DeleteWhere(const QString& aFilter) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return false;
  TXqvMemDataTable& t = *FDataTable;
  t.SetFilter(aFilter);
  t.SetFiltered(true);
  t.First();
  while (!t.IsEmpty()) t.Delete();
  return true;
}

QStringList TXqvFuncBaseFiltered::ListWhere(const QString& aFilter, const QString& aField) {
  return RecordsWhere<QString>(aFilter, [&aField](const TXqvMemDataTable& t) { return t.AsString(aField); });
}

QString TXqvFuncBaseFiltered::PairFilter(const QString& aField1, const QString& aValue1, const QString& aField2,
                                         const QString& aValue2) {
  return XqvFilterEquals(aField1, aValue1) + QStringLiteral(" AND ") + XqvFilterEquals(aField2, aValue2);
}

bool TXqvFuncBaseFiltered::HasPair(const QString& aField1, const QString& aValue1, const QString& aField2,
                                   const QString& aValue2, bool aCaseInsensitive) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return false;
  FDataTable->SetFiltered(false);
  return FDataTable->Locate(aField1 + QLatin1Char(';') + aField2, {aValue1, aValue2}, aCaseInsensitive);
}

void TXqvFuncBaseFiltered::AppendPair(const QString& aField1, const QString& aValue1, const QString& aField2,
                                      const QString& aValue2) {
  TXqvMemDataTable& t = *FDataTable;
  t.Append();
  XqvPostOrCancel(t, [&] {
    t.SetValue(aField1, aValue1);
    t.SetValue(aField2, aValue2);
  });
}
