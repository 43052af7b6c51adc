#include "u_Cli_Func_TopicsKeywords.h"

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.DataSet.Filter.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Topics.h"

TXqvTopicsKeywords* XqvTopicsKeywords = nullptr;
TXqvTopicsKeywordsEx* XqvTopicsKeywordsEx = nullptr;

namespace {
const QString kTopic = QStringLiteral("idtopic");
const QString kKeyword = QStringLiteral("idkeyword");
}  // namespace

std::function<bool(const QString&)>& XqvTopicIsGeneratedHook() {
  static std::function<bool(const QString&)> hook;
  return hook;
}

bool TXqvTopicsKeywords::AreTopicAndKeywordAssociated(const QString& aTopicId, const QString& aKeywordId) {
  return HasPair(kTopic, aTopicId, kKeyword, aKeywordId, false);
}

bool TXqvTopicsKeywords::AssociateTopicWithKeyword(const QString& aTopicId, const QString& aKeywordId) {
  TXqvFuncStateGuard guard(*this);
  TXqvFuncStateGuard topics(*this, FTopicsTable);
  TXqvFuncStateGuard keywords(*this, FKeywordsTable);
  if (!guard.Saved() || !topics.Saved() || !keywords.Saved()) return false;
  if (aTopicId == QLatin1String(kXqvProjectTopicId) || aKeywordId == QLatin1String(kXqvProjectKeywordId)) return false;
  FTopicsTable->SetFiltered(false);
  FKeywordsTable->SetFiltered(false);
  if (!FTopicsTable->Locate(QStringLiteral("idtopics"), {aTopicId}) ||
      !FKeywordsTable->Locate(QStringLiteral("idkeywords"), {aKeywordId}))
    return false;
  if (!AreTopicAndKeywordAssociated(aTopicId, aKeywordId)) AppendPair(kTopic, aTopicId, kKeyword, aKeywordId);
  return true;
}

bool TXqvTopicsKeywords::DissociateTopicFromKeyword(const QString& aTopicId, const QString& aKeywordId) {
  TXqvFuncStateGuard topics(*this, FTopicsTable);
  if (!topics.Saved()) return false;
  return DeleteWhere(PairFilter(kTopic, aTopicId, kKeyword, aKeywordId));
}
bool TXqvTopicsKeywords::DissociateKeywordFromAllTopics(const QString& aKeywordId) {
  return DeleteWhere(XqvFilterEquals(kKeyword, aKeywordId));
}
bool TXqvTopicsKeywords::DissociateTopicFromAllKeywords(const QString& aTopicId) {
  return DeleteWhere(XqvFilterEquals(kTopic, aTopicId));
}
QStringList TXqvTopicsKeywords::GetKeywordsAssociatedWithTopic(const QString& aTopicId) {
  return ListWhereEquals(kTopic, aTopicId, kKeyword);
}
QStringList TXqvTopicsKeywords::GetTopicsAssociatedWithKeyword(const QString& aKeywordId) {
  return ListWhereEquals(kKeyword, aKeywordId, kTopic);
}

QStringList TXqvTopicsKeywordsEx::GetGeneratedTopicsAssociatedWithKeyword(const QString& aKeywordId) {
  if (!XqvTopicsKeywords) return {};
  QStringList topics = XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(aKeywordId);
  std::function<bool(const QString&)> generated = XqvTopicIsGeneratedHook();
  if (!generated) {
    TXqvMemDataTable* table = modDataConnection ? modDataConnection->DoGetTable_API(QStringLiteral("topics")) : nullptr;
    if (!table) return topics;
    generated = [table](const QString& id) { return XqvTopicIsVisibleWithAncestors(*table, id); };
  }
  for (qsizetype i = topics.size() - 1; i >= 0; --i)
    if (!generated(topics[i])) topics.removeAt(i);
  return topics;
}
