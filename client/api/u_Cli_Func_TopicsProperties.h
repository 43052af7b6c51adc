#pragma once
// The custom properties of each topic ("topicsproperties"): free key/value
// pairs that authors define and templates read. Property names match without
// letter case; topic ids compare exactly; nothing is trimmed.
#include <QList>
#include <QString>

#include "Xqv.Types.Rtti.h"
#include "u_Cli_Func_Associations.h"

struct TXqvTopicsPropertyInfo {
  QString key;
  QString value;
  QString topicid;
  bool operator==(const TXqvTopicsPropertyInfo&) const = default;
  static const TXqvRttiType& StaticRtti();
};
using TXqvTopicsPropertyInfoArray = QList<TXqvTopicsPropertyInfo>;

class TXqvTopicsProperties : public TXqvFuncBaseFiltered {
 public:
  // aTopicsTable: the topics API table, where the topic must exist before a
  // property is stored for it.
  TXqvTopicsProperties(TXqvMemDataTable* aDataTable, TXqvMemDataTable* aTopicsTable)
      : TXqvFuncBaseFiltered(aDataTable), FTopicsTable(aTopicsTable) {}

  bool GetTopicCustomPropertyExists(const QString& aTopicId, const QString& aCustomPropertyName);
  QString GetTopicCustomPropertyValue(const QString& aTopicId, const QString& aCustomPropertyName);
  TXqvTopicsPropertyInfoArray GetTopicCustomPropertiesList(const QString& aTopicId);
  // True when the value was stored (the topic exists and the row posted).
  bool SetTopicCustomPropertyValue(const QString& aTopicId, const QString& aCustomPropertyName, const QString& aValue);
  bool RenameTopicCustomProperty(const QString& aTopicId, const QString& aOldCustomPropertyName,
                                 const QString& aNewCustomPropertyName);
  void DeleteTopicCustomProperty(const QString& aTopicId, const QString& aCustomPropertyName);
  void DeleteAllTopicCustomProperties(const QString& aTopicId);

 private:
  // Moves the cursor to the (topic, name) row.
  bool LocateProperty(const QString& aTopicId, const QString& aName);
  // The row LocateProperty would move to (null: none), found without moving
  // the cursor; false when the look-up must go through the cursor.
  bool FindProperty(const QString& aTopicId, const QString& aName, const TXqvMemRow*& aRow) const;
  TXqvMemDataTable* FTopicsTable;
};

extern TXqvTopicsProperties* XqvTopicsProperties;
