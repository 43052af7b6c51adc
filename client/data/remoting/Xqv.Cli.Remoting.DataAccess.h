#pragma once
// Between the client memory tables and the data-access payloads: columns
// from a served table's fields, the change log of a table as a delta, and
// the server's answer back onto the change log.
#include <QList>
#include <QString>

#include "Xqv.DataSet.Types.h"
#include "Xqv.Ro.DataAccess.h"

TXqvDataType XqvCliDataTypeOf(TXqvDaFieldType aType);
QList<TXqvDataColumnDef> XqvCliColumnsFromFields(const QList<TXqvDaField>& aFields);

// Every change with all columns of its row, keyed by the key columns.
TXqvDaDelta XqvCliDeltaOf(const QString& aTableName, const QList<TXqvDataColumnDef>& aColumns,
                          const QList<TXqvDeltaChange>& aChanges);
// Status, message and refreshed values of the server's answer, matched by
// row id; changes the answer does not mention stay as they are.
void XqvCliApplyDeltaAnswer(const TXqvDaDelta& aAnswer, QList<TXqvDeltaChange>& aChanges);
