#pragma once
// Reading and changing the served project tables. Reads are limited to the
// session's project ("xqvmeta" is read whole); every change passes the
// business rules of its table, is written with statements built from the
// table model (identifiers from the model, values bound) and addresses rows
// by the table's key fields. One call of UpdateData is one transaction (or
// one part of the session's open save transaction); each change succeeds or
// fails on its own inside it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "Xqv.Svr.Schemas.Xqv5.Custom.h"

class TXqvSqlConnection;
class TXqvSqlCommand;
class TXqvDaStreamsWriter;
struct TXqvDaSchema;
struct TXqvDaTableRequest;
struct TXqvDaDataStream;
struct TXqvDaDelta;

struct TXqvSvrCondition {
  QString Field;
  QVariant Value;  // compared with "="; invalid matches NULL
};

struct TXqvSvrTableDelta {
  QString Table;
  QList<TXqvSvrChange> Changes;
};

enum TXqvSvrChangeStatus { csApplied, csSkipped, csFailed };

struct TXqvSvrChangeResult {
  TXqvSvrChangeStatus Status = csApplied;
  QString Message;  // the error of a failed change
  QVariantMap Row;  // the stored row after an applied insert or update
};

struct TXqvSvrDeltaResult {
  QString Table;
  QList<TXqvSvrChangeResult> Changes;
};

// The served schema: the 30 datasets in their order, with field types,
// sizes, required marks, keys and the defaults for new rows.
TXqvDaSchema XqvSvrServedSchema();

class TXqvSvrTableAccess {
 public:
  TXqvSvrTableAccess(TXqvSqlConnection& aConnection, const QString& aProjectId);

  // Rows of one served dataset; aOrderBy holds field names, each optionally
  // followed by " DESC". Unknown tables and fields raise EArgumentException.
  QList<QVariantMap> GetData(const QString& aTable, const QList<TXqvSvrCondition>& aWhere = {},
                             const QStringList& aOrderBy = {}) const;
  QList<TXqvSvrDeltaResult> UpdateData(const QList<TXqvSvrTableDelta>& aDeltas);

  // The same in the data-access payloads that travel between client and
  // server: a read request (structured condition, order, fields, row limit)
  // gives the rows of one table; deltas come back with each change's
  // status, message and refreshed values.
  TXqvDaDataStream GetData(const TXqvDaTableRequest& aRequest) const;
  // The same rows written straight into a streams payload.
  void WriteData(const TXqvDaTableRequest& aRequest, TXqvDaStreamsWriter& aOut) const;
  QList<TXqvDaDelta> UpdateData(const QList<TXqvDaDelta>& aDeltas);

 private:
  bool OpenRead(const TXqvDaTableRequest& aRequest, TXqvDaDataStream& aStream, TXqvSqlCommand& aCmd) const;
  TXqvSqlConnection& FConnection;
  QString FProjectId;
};
