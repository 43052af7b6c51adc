#pragma once
// The common part of the association and side tables (topic keywords, topic
// tags, topic properties, build tags, build statuses): delete or list the
// rows of one filter, find or add one pair, under the cursor protocol.
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include "u_Cli_Func_Base.h"

class TXqvFuncBaseFiltered : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;

 protected:
  // Deletes every row of the filter; false when the table cannot be used.
  bool DeleteWhere(const QString& aFilter);
  // aField of every row of the filter, in table order.
  QStringList ListWhere(const QString& aFilter, const QString& aField);
  // The same for the filter "aField = aValue", read from the column's index
  // without moving the cursor when the table allows it.
  QStringList ListWhereEquals(const QString& aField, const QString& aValue, const QString& aResultField);
  // The rows of "aField = aValue" in table order, from the text column's
  // index; false when the look-up must go through the cursor instead.
  bool RowsWhereEquals(const QString& aField, const QString& aValue, std::vector<const TXqvMemRow*>& aRows) const;
  // A cell as the cursor's AsString reads it.
  static QString CellText(const QVariant& aValue);
  // aRecord(table) of every row of the filter, in table order.
  template <class R, class F>
  QList<R> RecordsWhere(const QString& aFilter, F&& aRecord) {
    QList<R> result;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return result;
    TXqvMemDataTable& t = *FDataTable;
    t.SetFilter(aFilter);
    t.SetFiltered(true);
    result.reserve(t.RecordCount());
    for (t.First(); !t.Eof(); t.Next()) result << aRecord(t);
    return result;
  }
  // The filter of the rows holding both values exactly (quoted literals).
  static QString PairFilter(const QString& aField1, const QString& aValue1, const QString& aField2,
                            const QString& aValue2);
  // Whether a row holds both values (letter case ignored when asked); the
  // table's filter is switched off for the look-up.
  bool HasPair(const QString& aField1, const QString& aValue1, const QString& aField2, const QString& aValue2,
               bool aCaseInsensitive);
  // Appends and posts one row with the two values; a failure cancels it.
  void AppendPair(const QString& aField1, const QString& aValue1, const QString& aField2, const QString& aValue2);
};
