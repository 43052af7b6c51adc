#pragma once
// The tags each topic carries ("topics_tags": one row per topic and tag
// name).
#include <QString>
#include <QStringList>

#include "u_Cli_Func_Associations.h"

class TXqvTopicsTags : public TXqvFuncBaseFiltered {
 public:
  // aTopicsTable: the topics API table, where the topic of a new pair must
  // exist.
  TXqvTopicsTags(TXqvMemDataTable* aDataTable, TXqvMemDataTable* aTopicsTable)
      : TXqvFuncBaseFiltered(aDataTable), FTopicsTable(aTopicsTable) {}

  bool AreTopicAndTagAssociated(const QString& aTopicId, const QString& aTagName);
  bool AssociateTopicWithTag(const QString& aTopicId, const QString& aTagName);
  bool DissociateTopicFromTag(const QString& aTopicId, const QString& aTagName);
  void DissociateAllForTopic(const QString& aTopicId);
  void DissociateAllForTag(const QString& aTagName);
  QStringList GetTagsAssociatedWithTopic(const QString& aTopicId);
  QStringList GetTopicsAssociatedWithTag(const QString& aTagName);

 private:
  TXqvMemDataTable* FTopicsTable;
};

extern TXqvTopicsTags* XqvTopicsTags;
