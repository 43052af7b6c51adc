#pragma once
// Topic statuses ("status"): the project's ordered list of writing states,
// each with a caption and a colour (red in the low byte, then green, then
// blue). The list order is ascending "order", a null order first; orders
// need not be contiguous.
#include <QList>
#include <QString>

#include "u_Cli_Func_Base.h"
#include "Xqv.Types.Rtti.h"

struct TXqvStatusInfo {
  QString Id;
  QString Caption;
  int Color = 0;
  int Order = 0;
  bool operator==(const TXqvStatusInfo&) const = default;
  // Scripts read the record field by field.
  static const TXqvRttiType& StaticRtti();
};
using TXqvStatusInfoArray = QList<TXqvStatusInfo>;

class TXqvStatus : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;

  QString CreateStatus();
  // False when absent or refused (the built-in status).
  bool DeleteStatus(const QString& aStatusId);
  void DeleteAllStatus();
  bool GetStatusExists(const QString& aStatusId);
  QString GetStatusCaption(const QString& aStatusId);
  int GetStatusColor(const QString& aStatusId);
  int GetStatusOrder(const QString& aStatusId);
  int GetStatusCount();
  TXqvStatusInfoArray GetStatusList();
  QString GetStatusByCaption(const QString& aCaption);
  QString GetStatusFirst();
  QString GetStatusNext(const QString& aStatusId);
  QString GetStatusPrevious(const QString& aStatusId);
  void SetStatusCaption(const QString& aStatusId, const QString& aCaption);
  void SetStatusColor(const QString& aStatusId, int aColor);
  void MoveStatusFirst(const QString& aStatusId);
  void MoveStatusLast(const QString& aStatusId);
  void MoveStatusBefore(const QString& aStatusId, const QString& aBeforeStatusId);
  void MoveStatusAfter(const QString& aStatusId, const QString& aAfterStatusId);

 private:
  void _SetStatusOrder(const QString& aStatusId, int aOrder);
  // Sorts the table by order, filter off; the cursor is not saved here.
  void SortByOrder();
  bool LocateStatus(const QString& aStatusId);
  void SetColumn(const QString& aStatusId, const QString& aField, const QVariant& aValue);
  // Gives the rows from the current one to the end the orders aFrom, aFrom+1, ...
  void RenumberFromCurrent(int aFrom);
};

extern TXqvStatus* XqvStatus;
