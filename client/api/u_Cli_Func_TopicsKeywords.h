#pragma once
// The pairs (topic, keyword) of the keyword index ("topics_keywords"), and
// the topics of a keyword that the running build generates.
#include <QString>
#include <QStringList>

#include <functional>

#include "u_Cli_Func_Associations.h"

class TXqvTopicsKeywords : public TXqvFuncBaseFiltered {
 public:
  // aTopicsTable and aKeywordsTable are the API tables of the topics and
  // keywords objects, where the two ids of a new pair must exist.
  TXqvTopicsKeywords(TXqvMemDataTable* aDataTable, TXqvMemDataTable* aTopicsTable, TXqvMemDataTable* aKeywordsTable)
      : TXqvFuncBaseFiltered(aDataTable), FTopicsTable(aTopicsTable), FKeywordsTable(aKeywordsTable) {}

  bool AreTopicAndKeywordAssociated(const QString& aTopicId, const QString& aKeywordId);
  bool AssociateTopicWithKeyword(const QString& aTopicId, const QString& aKeywordId);
  bool DissociateTopicFromKeyword(const QString& aTopicId, const QString& aKeywordId);
  bool DissociateKeywordFromAllTopics(const QString& aKeywordId);
  bool DissociateTopicFromAllKeywords(const QString& aTopicId);
  QStringList GetKeywordsAssociatedWithTopic(const QString& aTopicId);
  QStringList GetTopicsAssociatedWithKeyword(const QString& aKeywordId);

 private:
  TXqvMemDataTable* FTopicsTable;
  TXqvMemDataTable* FKeywordsTable;
};

class TXqvTopicsKeywordsEx : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;
  QStringList GetGeneratedTopicsAssociatedWithKeyword(const QString& aKeywordId);
};

// Whether a topic is generated for the current build, its ancestors tested
// too. The function objects' creation sets it to the generated-topic walks'
// rule (TXqvTopicsEx::GetTopicIsGenerated). Unset (isolated use): the
// visibility rule on the data connection's topics.
std::function<bool(const QString& aTopicId)>& XqvTopicIsGeneratedHook();

extern TXqvTopicsKeywords* XqvTopicsKeywords;
extern TXqvTopicsKeywordsEx* XqvTopicsKeywordsEx;
