#pragma once
// The common part of the association and side tables (topic keywords, topic
// tags, topic properties): delete or list the rows of one filter, under the
// cursor protocol.
#include <QString>
#include <QStringList>

#include "u_Cli_Func_Base.h"

class TXqvFuncBaseFiltered : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;

 protected:
  // Deletes every row of the filter; false when the table cannot be used.
  bool DeleteWhere(const QString& aFilter);
  // aField of every row of the filter, in table order.
  QStringList ListWhere(const QString& aFilter, const QString& aField);
};
