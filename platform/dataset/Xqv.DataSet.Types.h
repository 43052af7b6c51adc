#pragma once
// Types of the client memory tables: column definitions, row states and the
// change records a table's change log hands to the server.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

enum class TXqvDataType {
  ftString,    // UTF-16 text
  ftMemo,      // long text
  ftShortInt,  // 8-bit signed (Booleans: -1 true, 0 false)
  ftSmallInt,  // 16-bit signed
  ftInteger,   // 32-bit signed
  ftLargeInt,  // 64-bit signed
  ftFloat,
  ftDateTime,  // QDateTime
  ftBlob       // QByteArray
};

struct TXqvDataColumnDef {
  QString Name;
  TXqvDataType DataType = TXqvDataType::ftString;
  int Size = 0;             // characters for text columns, 0 for none
  bool Required = false;
  bool InPrimaryKey = false;
  QVariant DefaultValue;    // given to a new row; invalid for none
  QString BusinessRulesId;  // column-level rules id
};

struct TXqvIndexDef {
  QString Name;
  QStringList Fields;
  bool Primary = false;
  bool Unique = false;
  bool CaseInsensitive = false;
};

enum class TXqvChangeKind { ckInsert, ckUpdate, ckDelete };
enum class TXqvChangeStatus { csPending, csResolved, csFailed };

// One change of the log: the row's values before the first change and after
// the last one.
struct TXqvDeltaChange {
  qint64 RowId = 0;
  TXqvChangeKind Kind = TXqvChangeKind::ckInsert;
  QVariantList OldValues;  // empty for an insert
  QVariantList NewValues;  // empty for a delete
  TXqvChangeStatus Status = TXqvChangeStatus::csPending;
  QString Message;
};

enum class TXqvDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TXqvSortDirection { sdAscending, sdDescending };

// Failures of the memory tables (bad field names, posting outside edit mode,
// unparsable filters).
class EXqvDataSetError : public std::runtime_error {
 public:
  explicit EXqvDataSetError(const QString& aMessage)
      : std::runtime_error(aMessage.toStdString()), FMessage(aMessage) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};
