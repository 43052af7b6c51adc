#include "u_Cli_Func_Status.h"

#include <QRandomGenerator>

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"

TXqvStatus* XqvStatus = nullptr;

namespace {
const QString kId = QStringLiteral("idstatus");
const QString kCaption = QStringLiteral("caption");
const QString kOrder = QStringLiteral("order");
const QString kColor = QStringLiteral("color");

QString LowerAZ(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return r;
}

}  // namespace

void TXqvStatus::SortByOrder() {
  FDataTable->SetFiltered(false);
  if (FDataTable->SortFieldNames() != QStringList{kOrder} ||
      FDataTable->SortDirections() != QList<TXqvSortDirection>{TXqvSortDirection::sdAscending})
    FDataTable->Sort({kOrder}, {TXqvSortDirection::sdAscending});
}

bool TXqvStatus::LocateStatus(const QString& aStatusId) {
  FDataTable->SetFiltered(false);
  return FDataTable->Locate(kId, {aStatusId});
}

QString TXqvStatus::CreateStatus() {
  QString id;
  {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return QString();
    id = NewCompactId(32);
    QRandomGenerator* rnd = QRandomGenerator::global();
    const int r = rnd->bounded(256), g = rnd->bounded(256), b = rnd->bounded(256);
    TXqvMemDataTable& t = *FDataTable;
    t.Append();
    XqvPostOrCancel(t, [&] {
      t.SetValue(kCaption, XqvTr("New status"));
      t.SetValue(kColor, r + 256 * g + 65536 * b);
      t.SetValue(kId, id);
    });
  }
  MoveStatusLast(id);
  return id;
}

bool TXqvStatus::DeleteStatus(const QString& aStatusId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateStatus(aStatusId)) return false;
  try {
    FDataTable->Delete();
    return true;
  } catch (...) {
    return false;  // refused by the rules (the built-in status)
  }
}

void TXqvStatus::DeleteAllStatus() {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return;
  TXqvMemDataTable& t = *FDataTable;
  t.SetFiltered(false);
  t.First();
  while (!t.Eof()) {
    if (t.AsString(kId) == QLatin1String(kXqvBuiltInStatusId))
      t.Next();
    else
      t.Delete();
  }
}

bool TXqvStatus::GetStatusExists(const QString& aStatusId) {
  TXqvFuncStateGuard guard(*this);
  return guard.Saved() && LocateStatus(aStatusId);
}

QString TXqvStatus::GetStatusCaption(const QString& aStatusId) {
  TXqvFuncStateGuard guard(*this);
  return guard.Saved() && LocateStatus(aStatusId) ? FDataTable->AsString(kCaption) : QString();
}

int TXqvStatus::GetStatusColor(const QString& aStatusId) {
  TXqvFuncStateGuard guard(*this);
  return guard.Saved() && LocateStatus(aStatusId) ? static_cast<int>(FDataTable->AsInteger(kColor)) : 0;
}

int TXqvStatus::GetStatusOrder(const QString& aStatusId) {
  TXqvFuncStateGuard guard(*this);
  return guard.Saved() && LocateStatus(aStatusId) ? static_cast<int>(FDataTable->AsInteger(kOrder)) : 0;
}

int TXqvStatus::GetStatusCount() {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return 0;
  FDataTable->SetFiltered(false);
  return FDataTable->RecordCount();
}

TXqvStatusInfoArray TXqvStatus::GetStatusList() {
  TXqvStatusInfoArray result;
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return result;
  SortByOrder();
  TXqvMemDataTable& t = *FDataTable;
  result.reserve(t.RecordCount());
  for (t.First(); !t.Eof(); t.Next())
    result.append({t.AsString(kId), t.AsString(kCaption), static_cast<int>(t.AsInteger(kColor)),
                   static_cast<int>(t.AsInteger(kOrder))});
  return result;
}

QString TXqvStatus::GetStatusByCaption(const QString& aCaption) {
  const QString wanted = LowerAZ(aCaption);
  for (const TXqvStatusInfo& s : GetStatusList())
    if (LowerAZ(s.Caption) == wanted) return s.Id;
  return QString();
}

QString TXqvStatus::GetStatusFirst() {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return QString();
    SortByOrder();
    if (FDataTable->RecordCount() < 1) return QString();
    FDataTable->First();
    return FDataTable->AsString(kId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvStatus.GetStatusFirst"));
    throw;
  }
}

QString TXqvStatus::GetStatusNext(const QString& aStatusId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return QString();
    SortByOrder();
    if (FDataTable->RecordCount() < 2 || !FDataTable->Locate(kId, {aStatusId})) return QString();
    FDataTable->Next();
    return FDataTable->Eof() ? QString() : FDataTable->AsString(kId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvStatus.GetStatusNext(\"%s\")"), {aStatusId});
    throw;
  }
}

QString TXqvStatus::GetStatusPrevious(const QString& aStatusId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return QString();
    SortByOrder();
    if (FDataTable->RecordCount() < 1 || !FDataTable->Locate(kId, {aStatusId})) return QString();
    FDataTable->Prior();
    return FDataTable->Bof() ? QString() : FDataTable->AsString(kId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvStatus.GetStatusPrevious(\"%s\")"), {aStatusId});
    throw;
  }
}

void TXqvStatus::SetColumn(const QString& aStatusId, const QString& aField, const QVariant& aValue) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateStatus(aStatusId)) return;
  FDataTable->Edit();
  XqvPostOrCancel(*FDataTable, [&] { FDataTable->SetValue(aField, aValue); });
}

void TXqvStatus::SetStatusCaption(const QString& aStatusId, const QString& aCaption) {
  SetColumn(aStatusId, kCaption, aCaption);
}
void TXqvStatus::SetStatusColor(const QString& aStatusId, int aColor) { SetColumn(aStatusId, kColor, aColor); }

void TXqvStatus::_SetStatusOrder(const QString& aStatusId, int aOrder) {
  try {
    SetColumn(aStatusId, kOrder, aOrder);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvStatus._SetStatusOrder(\"%s\", %d)"), {aStatusId, aOrder});
    throw;
  }
}

void TXqvStatus::MoveStatusLast(const QString& aStatusId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateStatus(aStatusId)) return;
    SortByOrder();
    FDataTable->Last();
    const int order = FDataTable->IsNull(kOrder) ? 0 : static_cast<int>(FDataTable->AsInteger(kOrder)) + 1;
    _SetStatusOrder(aStatusId, order);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvStatus.MoveStatusLast(\"%s\")"), {aStatusId});
    throw;
  }
}

void TXqvStatus::RenumberFromCurrent(int aFrom) {
  QStringList ids;
  for (TXqvMemDataTable& t = *FDataTable; !t.Eof(); t.Next()) ids << t.AsString(kId);
  for (const QString& id : ids) _SetStatusOrder(id, aFrom++);
}

void TXqvStatus::MoveStatusAfter(const QString& aStatusId, const QString& aAfterStatusId) {
  try {
    if (aStatusId == aAfterStatusId) return;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateStatus(aStatusId) || !LocateStatus(aAfterStatusId)) return;
    SortByOrder();
    FDataTable->Locate(kId, {aAfterStatusId});
    const int b = static_cast<int>(FDataTable->AsInteger(kOrder));
    FDataTable->Next();
    RenumberFromCurrent(b + 2);
    _SetStatusOrder(aStatusId, b + 1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvStatus.MoveStatusAfter(\"%s\", \"%s\")"), {aStatusId, aAfterStatusId});
    throw;
  }
}

void TXqvStatus::MoveStatusBefore(const QString& aStatusId, const QString& aBeforeStatusId) {
  try {
    if (aStatusId == aBeforeStatusId || aStatusId.isEmpty() || aBeforeStatusId.isEmpty()) return;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateStatus(aStatusId) || !LocateStatus(aBeforeStatusId)) return;
    SortByOrder();
    FDataTable->Locate(kId, {aBeforeStatusId});
    const int a = static_cast<int>(FDataTable->AsInteger(kOrder));
    RenumberFromCurrent(a + 1);
    _SetStatusOrder(aStatusId, a);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvStatus.MoveStatusBefore(\"%s\", \"%s\")"), {aStatusId, aBeforeStatusId});
    throw;
  }
}

void TXqvStatus::MoveStatusFirst(const QString& aStatusId) {
  try {
    const QString first = GetStatusFirst();
    if (first == aStatusId) return;
    if (first.isEmpty())
      _SetStatusOrder(aStatusId, 0);
    else
      MoveStatusBefore(aStatusId, first);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvStatus.MoveStatusFirst(\"%s\")"), {aStatusId});
    throw;
  }
}

// Reflection of the record (scripts read it field by field).
const TXqvRttiType& TXqvStatusInfo::StaticRtti() {
  using T = TXqvStatusInfo;
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_Status.TXqvStatusInfo"))
                                     .Field(QStringLiteral("Id"), &T::Id)
                                     .Field(QStringLiteral("Caption"), &T::Caption)
                                     .Field(QStringLiteral("Color"), &T::Color)
                                     .Field(QStringLiteral("Order"), &T::Order)
                                     .Build();
  return t;
}
