#include "u_Cli_Func_Associations.h"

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
  QStringList result;
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return result;
  TXqvMemDataTable& t = *FDataTable;
  t.SetFilter(aFilter);
  t.SetFiltered(true);
  result.reserve(t.RecordCount());
  for (t.First(); !t.Eof(); t.Next()) result << t.AsString(aField);
  return result;
}
