#pragma once
// The one description of the 30 tables of a project file. It drives the
// CREATE statements of the schema and the datasets the project-data service
// serves (fields, types, keys and read statements), so the two cannot drift.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Field types of the served datasets.
enum class TXqvSvrFieldType { Text, FixedChar, Memo, Int32, Int8, DateTime, Blob };

struct TXqvSvrColumn {
  QString Name;
  QString SqlType;         // the declared type, exactly as created
  bool PrimaryKey = false;  // part of the (possibly composite) key
  bool NotNull = false;
  QVariant SqlDefault;      // the declared DEFAULT; invalid for none
  TXqvSvrFieldType FieldType = TXqvSvrFieldType::Memo;  // served type
  int Size = 0;                                          // served size (text, fixed char)
  QVariant ServedDefault;   // default the served schema gives new rows
};

struct TXqvSvrIndexColumn {
  QString Name;
  bool NoCase = false;
};

struct TXqvSvrTable {
  QString Name;
  // "Builds_AssetsContent": the rule-set name ("ServerRules." + it) and,
  // after "Biz", the business-processor name.
  QString RulesName;
  QList<TXqvSvrColumn> Columns;
  QList<TXqvSvrIndexColumn> IndexColumns;

  QString IndexName() const { return Name + QStringLiteral("Index"); }
  QStringList FieldNames() const;
  QStringList KeyFields() const;
  const TXqvSvrColumn* Column(const QString& aName) const;  // case-insensitive
  bool HasColumn(const QString& aName) const { return Column(aName) != nullptr; }
  // One of the six tables of content blobs.
  bool IsContentTable() const;
};

// The tables in creation order.
const QList<TXqvSvrTable>& XqvSvrTables();
// Case-insensitive look-up; null when the name is not a project table.
const TXqvSvrTable* XqvSvrFindTable(const QString& aName);
// Names of the served datasets in the order of the served schema.
QStringList XqvSvrServedDatasetNames();

QString XqvSvrCreateTableSql(const TXqvSvrTable& aTable);
QString XqvSvrCreateIndexSql(const TXqvSvrTable& aTable);
// The dataset's read statement: every field in double quotes, then
// "WHERE {WHERE} {ORDERBY}" for the data-access layer to fill.
QString XqvSvrServedStatement(const TXqvSvrTable& aTable);
