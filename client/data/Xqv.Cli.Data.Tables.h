#pragma once
// The 24 project tables the program mirrors in memory: their client layouts,
// business-rule ids and indexes, and the pairs of UI table and API clone that
// the data connection owns, looked up by logical name.
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

#include "Xqv.DataSet.h"

struct TXqvClientTableLayout {
  QString LogicalName;
  QString BusinessRulesId;
  QList<TXqvDataColumnDef> Columns;
  QList<TXqvIndexDef> Indexes;
};

// The layouts in the order the data connection meets them.
const QList<TXqvClientTableLayout>& XqvClientTableLayouts();

// The UI tables ("tbl_<name>") and their API clones ("tbl_<name>_clone").
class TXqvCliDataTables {
 public:
  TXqvCliDataTables();
  ~TXqvCliDataTables();

  // Builds the 24 tables from their layouts (business-rule ids, key flags,
  // indexes and column rule ids on the UI tables' stores).
  void SetupDataTables();

  // Case-insensitive; raise "Internal Error: Couldn't get API table "%s"" or
  // "Internal Error: Couldn't get UI table "%s"" for an unknown name.
  TXqvMemDataTable* DoGetTable_API(const QString& aName) const;
  TXqvMemDataTable* DoGetTable_UI(const QString& aName) const;
  void DoOnDataTableNeeded(const QString& aTableName, bool isUI, TXqvMemDataTable*& aTable) const;

  QStringList LogicalNames() const;
  std::shared_ptr<TXqvMemTableStore> Store(const QString& aName) const;

 private:
  struct Pair {
    std::unique_ptr<TXqvMemDataTable> UI;
    std::unique_ptr<TXqvMemDataTable> API;
  };
  QHash<QString, std::shared_ptr<Pair>> FTables;  // lower-cased logical name
  QStringList FOrder;
};

// Column-level rule ids of the client layout.
inline const char* const XQV_RULES_TOPICS_CAPTION = "ClientRules.Topics.Caption";
