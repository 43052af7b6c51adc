#include "u_Cli_Func_TopicsTags.h"

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.DataSet.Filter.h"
#include "u_Cli_Func_Tags.h"

TXqvTopicsTags* XqvTopicsTags = nullptr;

namespace {
const QString kTopic = QStringLiteral("idtopic");
const QString kTag = QStringLiteral("tagName");
}  // namespace

bool TXqvTopicsTags::AreTopicAndTagAssociated(const QString& aTopicId, const QString& aTagName) {
  try {
    return HasPair(kTopic, aTopicId, kTag, aTagName, true);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsTags.AreTopicAndTagAssociated(\"%s\", \"%s\")"), {aTopicId, aTagName});
    throw;
  }
}

bool TXqvTopicsTags::AssociateTopicWithTag(const QString& aTopicId, const QString& aTagName) {
  try {
    TXqvFuncStateGuard guard(*this);
    TXqvFuncStateGuard topics(*this, FTopicsTable);
    if (!guard.Saved() || !topics.Saved()) return false;
    if (aTopicId == QLatin1String(kXqvProjectTopicId)) return false;
    FTopicsTable->SetFiltered(false);
    if (!FTopicsTable->Locate(QStringLiteral("idtopics"), {aTopicId})) return false;
    const bool known = XqvSystemTags().contains(aTagName.trimmed(), Qt::CaseInsensitive) ||
                       (XqvTags && XqvTags->IsCustomTag(aTagName));
    if (!known) return false;
    if (!AreTopicAndTagAssociated(aTopicId, aTagName)) AppendPair(kTopic, aTopicId, kTag, aTagName);
    return true;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsTags.AssociateTopicWithTag(\"%s\", \"%s\")"), {aTopicId, aTagName});
    throw;
  }
}

bool TXqvTopicsTags::DissociateTopicFromTag(const QString& aTopicId, const QString& aTagName) {
  try {
    return DeleteWhere(PairFilter(kTopic, aTopicId, kTag, aTagName));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsTags.DissociateTopicFromTag(\"%s\", \"%s\")"), {aTopicId, aTagName});
    throw;
  }
}

void TXqvTopicsTags::DissociateAllForTopic(const QString& aTopicId) {
  try {
    DeleteWhere(XqvFilterEquals(kTopic, aTopicId));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsTags.DissociateAllForTopic(\"%s\")"), {aTopicId});
    throw;
  }
}

void TXqvTopicsTags::DissociateAllForTag(const QString& aTagName) {
  try {
    DeleteWhere(XqvFilterEquals(kTag, aTagName));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsTags.DissociateAllForTag(\"%s\")"), {aTagName});
    throw;
  }
}

QStringList TXqvTopicsTags::GetTagsAssociatedWithTopic(const QString& aTopicId) {
  try {
    return ListWhereEquals(kTopic, aTopicId, kTag);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsTags.GetTagsAssociatedWithTopic(\"%s\")"), {aTopicId});
    throw;
  }
}

QStringList TXqvTopicsTags::GetTopicsAssociatedWithTag(const QString& aTagName) {
  try {
    return ListWhereEquals(kTag, aTagName, kTopic);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsTags.GetTopicsAssociatedWithTag(\"%s\")"), {aTagName});
    throw;
  }
}
