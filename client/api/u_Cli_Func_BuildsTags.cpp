/*
 * Decides which topics belong to a build by comparing the topic's tags with the build's tag list,
 * and stores the build-tag pairs that list is made from. IsTopicIncludedInBuild gathers both lists
 * and XqvTagsPassBuild gives the verdict. The association methods work on table rows and log and
 * rethrow failures, while the condition methods change only a list the caller owns. Other managers
 * are reached through global pointers that may be null, so each is tested before use.
 */
#include "u_Cli_Func_BuildsTags.h"

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Types.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_TopicsTags.h"

TXqvBuildsTags* XqvBuildsTags = nullptr;
TXqvBuildsTagsEx* XqvBuildsTagsEx = nullptr;

namespace {
const QString kBuild = QStringLiteral("idbuild");
const QString kTag = QStringLiteral("tagName");

// Only a to z are raised; other characters stay as they are, so "ab1é" becomes "AB1é".
QString UpperAscii(const QString& aText) {
  QString r = aText;
  for (QChar& c : r)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  return r;
}

QStringList AllTags() { return XqvTags ? XqvTags->GetTagListAll() : XqvSystemTags(); }
}  // namespace

// The kind is appended even when XqvBuilds is null, then as empty text, so the list always has at
// least one entry.
QStringList XqvBuildTagList(const QString& aBuildId) {
  QStringList tags = XqvBuildsTags ? XqvBuildsTags->GetTagsAssociatedWithBuild(aBuildId) : QStringList();
  tags << (XqvBuilds ? XqvBuilds->GetBuildKind(aBuildId) : QString());
  return tags;
}

// Matches keep the topic's spelling: topic tags a, b, c against build tags C, A give a, c. The
// break stops a topic tag from being listed twice when the build's list holds it twice, for
// instance as an included tag and as the kind.
QStringList XqvMatchingBuildTags(const QStringList& aTopicTags, const QStringList& aBuildTags) {
  QStringList r;
  for (const QString& t : aTopicTags)
    for (const QString& b : aBuildTags)
      if (XqvSameTextAscii(t, b)) {
        r << t;
        break;
      }
  return r;
}

bool XqvTagsPassBuild(const QStringList& aTopicTags, const QStringList& aBuildTags) {
  // No tags must be tested separately, because an untagged topic has no matches either and would
  // otherwise be refused.
  return aTopicTags.isEmpty() || !XqvMatchingBuildTags(aTopicTags, aBuildTags).isEmpty();
}

// --- TXqvBuildsTags ---------------------------------------------------------------

bool TXqvBuildsTags::AreBuildAndTagAssociated(const QString& aBuildId, const QString& aTagName) {
  try {
    return HasPair(kBuild, aBuildId, kTag, aTagName, true);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsTags.AreBuildAndTagAssociated(\"%s\", \"%s\")"), {aBuildId, aTagName});
    throw;
  }
}

bool TXqvBuildsTags::AssociateBuildWithTag(const QString& aBuildId, const QString& aTagName) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !XqvBuilds) return false;
    // Looking up the build moves the cursor of another table, so that table gets a guard of its
    // own.
    TXqvFuncStateGuard builds(*this, XqvBuilds->DataTable());
    if (!builds.Saved()) return false;
    TXqvMemDataTable& b = *XqvBuilds->DataTable();
    b.SetFiltered(false);
    if (aBuildId.isEmpty() || !b.Locate(QStringLiteral("idbuilds"), {aBuildId})) return false;
    // System tags are tested first and need no table. Only when that fails is the project's tags
    // table searched, under a guard that ends with the inner block, before the pair is stored.
    bool known = XqvSystemTags().contains(aTagName.trimmed(), Qt::CaseInsensitive);
    if (!known && XqvTags) {
      TXqvFuncStateGuard tags(*this, XqvTags->DataTable());
      if (tags.Saved()) {
        XqvTags->DataTable()->SetFiltered(false);
        known = !aTagName.isEmpty() && XqvTags->DataTable()->Locate(QStringLiteral("name"), {aTagName}, true);
      }
    }
    if (!known) return false;
    // An existing pair also answers true. The test ignores letter case, so after "web" a call with
    // "Web" adds no row and the first spelling stays.
    if (!AreBuildAndTagAssociated(aBuildId, aTagName)) AppendPair(kBuild, aBuildId, kTag, aTagName);
    return true;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsTags.AssociateBuildWithTag(\"%s\", \"%s\")"), {aBuildId, aTagName});
    throw;
  }
}

void TXqvBuildsTags::DissociateAllForTag(const QString& aTagName) {
  try {
    DeleteWhere(XqvFilterEquals(kTag, aTagName));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsTags.DissociateAllForTag(\"%s\")"), {aTagName});
    throw;
  }
}

void TXqvBuildsTags::DissociateAllForBuild(const QString& aBuildId) {
  try {
    DeleteWhere(XqvFilterEquals(kBuild, aBuildId));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsTags.DissociateAllForBuild(\"%s\")"), {aBuildId});
    throw;
  }
}

bool TXqvBuildsTags::DissociateBuildFromTag(const QString& aBuildId, const QString& aTagName) {
  try {
    return DeleteWhere(PairFilter(kBuild, aBuildId, kTag, aTagName));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsTags.DissociateBuildFromTag(\"%s\", \"%s\")"), {aBuildId, aTagName});
    throw;
  }
}

QStringList TXqvBuildsTags::GetTagsAssociatedWithBuild(const QString& aBuildId) {
  try {
    return ListWhere(XqvFilterEquals(kBuild, aBuildId), kTag);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsTags.GetTagsAssociatedWithBuild(\"%s\")"), {aBuildId});
    throw;
  }
}

QStringList TXqvBuildsTags::GetBuildsAssociatedWithTag(const QString& aTagName) {
  try {
    return ListWhere(XqvFilterEquals(kTag, aTagName), kBuild);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsTags.GetBuildsAssociatedWithTag(\"%s\")"), {aTagName});
    throw;
  }
}

// --- TXqvBuildsTagsEx -------------------------------------------------------------

bool TXqvBuildsTagsEx::ConditionAdd(const QString& aCondition, QStringList* aConditionList) {
  if (!aConditionList) return false;
  // Both tests ignore letter case because lists can mix spellings: entries added here are in upper
  // case, those from ConditionInvert and ConditionReset in their stored case.
  if (!AllTags().contains(aCondition, Qt::CaseInsensitive) || aConditionList->contains(aCondition, Qt::CaseInsensitive))
    return false;
  aConditionList->append(UpperAscii(aCondition));
  return true;
}

void TXqvBuildsTagsEx::ConditionInvert(QStringList* aConditionList) {
  if (!aConditionList) return;
  QStringList all = AllTags();
  // Runs backwards so that a removal does not shift the indexes still to visit. With all tags A,
  // B, C and a list holding b, the result is A, C; entries that name no tag simply disappear.
  for (qsizetype i = all.size() - 1; i >= 0; --i)
    if (aConditionList->contains(all[i], Qt::CaseInsensitive)) all.removeAt(i);
  *aConditionList = all;
}

bool TXqvBuildsTagsEx::ConditionRemove(const QString& aCondition, QStringList* aConditionList) {
  if (!aConditionList) return false;
  const QString upper = UpperAscii(aCondition);
  for (qsizetype i = 0; i < aConditionList->size(); ++i)
    if (aConditionList->at(i).compare(upper, Qt::CaseInsensitive) == 0) {
      aConditionList->removeAt(i);
      return true;
    }
  return false;
}

void TXqvBuildsTagsEx::ConditionReset(QStringList* aConditionList) {
  if (!aConditionList) return;
  *aConditionList = AllTags();
}

bool TXqvBuildsTagsEx::IsTopicIncludedInBuild(const QString& aTopicId, const QString& aBuildId) {
  if (aTopicId == QLatin1String(kXqvProjectTopicId)) return true;
  const QStringList buildTags = XqvBuildTagList(aBuildId);
  // Without a topic-tag object the topic counts as untagged and so passes for every build.
  const QStringList topicTags = XqvTopicsTags ? XqvTopicsTags->GetTagsAssociatedWithTopic(aTopicId) : QStringList();
  return XqvTagsPassBuild(topicTags, buildTags);
}
