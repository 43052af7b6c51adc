#pragma once
// Data-access payloads that travel as byte streams inside remoting messages:
// table schemas, read requests with structured conditions, data streams
// (rows) and deltas (per change: kind, old and new values, status and
// message). A peer never sends SQL: conditions name fields of the schema and
// carry their values, which the server binds as parameters
// (XqvDaBuildWhere). The byte layout is in docs/remoting.md.
#include <QList>
#include <QtEndian>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstring>
#include <vector>

#include "Xqv.DataSet.Row.h"
#include "Xqv.Ro.Message.h"

enum class TXqvDaFieldType : quint8 {
  String = 1,     // text of up to Size characters
  FixedChar = 2,  // text of exactly Size characters
  Memo = 3,       // text of any length
  Int8 = 4,
  Int32 = 5,
  Int64 = 6,
  Double = 7,
  Boolean = 8,
  DateTime = 9,
  Blob = 10,
  Int16 = 11,
};

struct TXqvDaField {
  QString Name;
  TXqvDaFieldType Type = TXqvDaFieldType::String;
  qint32 Size = 0;
  bool Required = false;
  bool InPrimaryKey = false;
  QVariant Default;  // null: none
  bool operator==(const TXqvDaField& o) const;
};

struct TXqvDaTableSchema {
  QString Name;
  QList<TXqvDaField> Fields;
  // Index of a field by name (case-insensitive), -1 when absent.
  int IndexOf(const QString& aField) const;
  QStringList FieldNames() const;
  QStringList KeyFields() const;
  bool operator==(const TXqvDaTableSchema& o) const { return Name == o.Name && Fields == o.Fields; }
};

struct TXqvDaSchema {
  QList<TXqvDaTableSchema> Tables;
  const TXqvDaTableSchema* Find(const QString& aTable) const;  // case-insensitive
  bool operator==(const TXqvDaSchema& o) const { return Tables == o.Tables; }
};

enum class TXqvDaOperator : quint8 {
  Equal = 1,
  NotEqual = 2,
  Less = 3,
  LessOrEqual = 4,
  Greater = 5,
  GreaterOrEqual = 6,
  Like = 7,       // one text value, "%" and "_" wildcards
  IsNull = 8,     // no value
  IsNotNull = 9,  // no value
  In = 10,        // one or more values
};

// A condition tree: comparisons of a field with bound values, combined with
// AND, OR and NOT. An empty condition selects everything.
struct TXqvDaCondition {
  enum class Kind : quint8 { None = 0, Compare = 1, And = 2, Or = 3, Not = 4 };
  Kind NodeKind = Kind::None;
  QString Field;
  TXqvDaOperator Op = TXqvDaOperator::Equal;
  QVariantList Values;
  QList<TXqvDaCondition> Children;

  static TXqvDaCondition Compare(const QString& aField, TXqvDaOperator aOp, QVariantList aValues = {});
  static TXqvDaCondition Equal(const QString& aField, const QVariant& aValue) {
    return Compare(aField, TXqvDaOperator::Equal, {aValue});
  }
  static TXqvDaCondition And(QList<TXqvDaCondition> aChildren);
  static TXqvDaCondition Or(QList<TXqvDaCondition> aChildren);
  static TXqvDaCondition Not(TXqvDaCondition aChild);
  bool IsEmpty() const { return NodeKind == Kind::None; }
  bool operator==(const TXqvDaCondition& o) const;
};

struct TXqvDaOrder {
  QString Field;
  bool Descending = false;
  bool operator==(const TXqvDaOrder& o) const { return Field == o.Field && Descending == o.Descending; }
};

// What a client asks of one table in a read.
struct TXqvDaTableRequest {
  QString TableName;
  QStringList FieldNames;  // empty: every field of the schema, in order
  TXqvDaCondition Where;
  QList<TXqvDaOrder> OrderBy;
  qint32 MaxRecords = -1;  // -1: all
  bool operator==(const TXqvDaTableRequest& o) const;
};

// The rows of one table. Values are null (QVariant()), QString, qint32,
// qint64, double, bool, QDateTime or QByteArray, one per field in order.
// The rows are held compactly (a decoded stream's rows go to a memory table
// as they are); they read like value lists.
struct TXqvDaDataStream {
  QString TableName;
  QList<TXqvDaField> Fields;
  TXqvMemRows Rows;
  bool operator==(const TXqvDaDataStream& o) const;
};

enum class TXqvDaChangeKind : quint8 { Insert = 1, Update = 2, Delete = 3 };
enum class TXqvDaChangeStatus : quint8 { Pending = 0, Resolved = 1, Failed = 2 };

// One change of a row: the values before (update, delete) and after
// (insert, update), one per field of the delta. The server answers with the
// status, the refreshed new values and, for a failed change, its message.
struct TXqvDaChange {
  qint64 RecId = 0;  // the client's row id, echoed in the answer
  TXqvDaChangeKind Kind = TXqvDaChangeKind::Update;
  QVariantList OldValues;
  QVariantList NewValues;
  TXqvDaChangeStatus Status = TXqvDaChangeStatus::Pending;
  QString Message;
  bool operator==(const TXqvDaChange& o) const;
};

struct TXqvDaDelta {
  QString TableName;
  QStringList FieldNames;
  QStringList KeyFields;
  QList<TXqvDaChange> Changes;
  bool operator==(const TXqvDaDelta& o) const;
};

QByteArray XqvDaEncodeSchema(const TXqvDaSchema& aSchema);
TXqvDaSchema XqvDaDecodeSchema(const QByteArray& aData, const TXqvRoLimits& aLimits = {});
QByteArray XqvDaEncodeRequests(const QList<TXqvDaTableRequest>& aRequests);
QList<TXqvDaTableRequest> XqvDaDecodeRequests(const QByteArray& aData, const TXqvRoLimits& aLimits = {});
QByteArray XqvDaEncodeDataStreams(const QList<TXqvDaDataStream>& aStreams);
QList<TXqvDaDataStream> XqvDaDecodeDataStreams(const QByteArray& aData, const TXqvRoLimits& aLimits = {});
QByteArray XqvDaEncodeDeltas(const QList<TXqvDaDelta>& aDeltas);

// Writes the payload XqvDaEncodeDataStreams writes, value by value, for a
// producer that reads its rows from elsewhere and would otherwise build a
// table of rows only to have it encoded and freed. Each row gives exactly
// one value per field of its stream, in field order.
class TXqvDaStreamsWriter {
 public:
  explicit TXqvDaStreamsWriter(qsizetype aStreams);
  TXqvDaStreamsWriter(const TXqvDaStreamsWriter&) = delete;
  TXqvDaStreamsWriter& operator=(const TXqvDaStreamsWriter&) = delete;

  void BeginStream(const QString& aTableName, const QList<TXqvDaField>& aFields);
  void BeginRow() { ++FRows; }
  void Null() { *Room(1) = static_cast<char>(TXqvRoType::Null); }
  void Int32(qint32 aValue) {
    char* cell = Room(5);
    cell[0] = static_cast<char>(TXqvRoType::Int32);
    qToLittleEndian(static_cast<quint32>(aValue), cell + 1);
  }
  // A text given as UTF-16 units written in place: BeginText hands out room
  // for aMaxUnits units, EndText keeps the first aUnits of them.
  char16_t* BeginText(qsizetype aMaxUnits);
  void EndText(qsizetype aUnits);
  // Any value, written as a row's cell holding it is written.
  void Value(const QVariant& aValue) { Cell(CellOf(aValue)); }
  // The bytes Value writes for aValue (valid up to the next call), so that a
  // value many rows share is made once and then written as it stands with
  // Cell.
  const QByteArray& CellOf(const QVariant& aValue);
  void Cell(const QByteArray& aCell) {
    std::memcpy(Room(aCell.size()), aCell.constData(), static_cast<size_t>(aCell.size()));
  }
  // The payload; the writer is done.
  QByteArray Take();

 private:
  void EndStream();
  // Room for n more bytes at the end of the payload. The buffer stands at
  // its full capacity and FLen counts the bytes written: a cell costs a
  // copy, not the byte array's general append.
  char* Room(qsizetype n) {
    if (n > FCap - FLen) Grow(n);
    char* at = FOut.data() + FLen;
    FLen += n;
    return at;
  }
  void Grow(qsizetype n);
  // FOut cut to the bytes written, for writing through FWriter, and spread
  // to its capacity again afterwards.
  void Cut();
  void Spread();
  QByteArray FOut;
  TXqvRoWriter FWriter{FOut};
  qsizetype FLen = 0;
  qsizetype FCap = 0;
  qsizetype FRowsAt = -1;  // where the open stream's row count goes
  quint32 FRows = 0;
  qsizetype FTextAt = -1;
  bool FTextInScratch = false;
  std::vector<char16_t> FTextScratch;  // a text's units while its place is unaligned
  TXqvMemRow::TPtr FScratch = TXqvMemRow::Create(1);
  QByteArray FCell;
};
QList<TXqvDaDelta> XqvDaDecodeDeltas(const QByteArray& aData, const TXqvRoLimits& aLimits = {});

// A WHERE clause for SQLite: field names checked against the table and
// written in backquotes as the schema spells them, every value a "?"
// parameter in Binds. Raises EXqvRoMessageError for an unknown field, a
// wrong number of values or a condition nested too deeply. An empty
// condition gives empty Sql.
struct TXqvDaSqlClause {
  QString Sql;
  QVariantList Binds;
};
TXqvDaSqlClause XqvDaBuildWhere(const TXqvDaCondition& aCondition, const TXqvDaTableSchema& aTable,
                                int aMaxDepth = 16);
// "`a` ASC, `b` DESC" for the fields of the table (same checks).
QString XqvDaBuildOrderBy(const QList<TXqvDaOrder>& aOrder, const TXqvDaTableSchema& aTable);
