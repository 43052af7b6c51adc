#include "Xqv.Cli.Services.Generator.Cache.h"

#include "Xqv.Di.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "u_Cli_Func_Topics.h"

namespace {

// The list without the first entry that is the project topic.
TXqvTopicsInfoArray WithoutProjectTopic(const TXqvTopicsInfoArray& aList) {
  TXqvTopicsInfoArray r = aList;
  const QString project = QString::fromLatin1(kXqvProjectTopicId);
  for (auto it = r.begin(); it != r.end(); ++it)
    if (it->Id == project) {
      r.erase(it);
      break;
    }
  return r;
}

QHash<QString, int> FirstIndexes(const TXqvTopicsInfoArray& aList) {
  QHash<QString, int> r;
  r.reserve(qsizetype(aList.size()));
  for (int i = 0; i < int(aList.size()); ++i)
    if (!r.contains(aList[size_t(i)].Id)) r.insert(aList[size_t(i)].Id, i);
  return r;
}

}  // namespace

void TXqvCliServiceGeneratorCache::BuildCache() {
  Clear();
  if (!XqvTopicsEx) throw Exception(QStringLiteral("Internal Error: the topic walks are not available"));
  FCachedTopicListGenerated_All = XqvTopicsEx->GetTopicListGenerated(false, true);
  FCachedTopicListGenerated_WithoutProjectTopic = WithoutProjectTopic(FCachedTopicListGenerated_All);
  FCachedTopicListGenerated_WithoutHiddenInToc = XqvTopicsEx->GetTopicListGenerated(true, true);
  FCachedTopicListGenerated_WithoutProjectTopic_WithoutHiddenInToc =
      WithoutProjectTopic(FCachedTopicListGenerated_WithoutHiddenInToc);
  FIndexAll = FirstIndexes(FCachedTopicListGenerated_All);
  FIndexWithoutHiddenInToc = FirstIndexes(FCachedTopicListGenerated_WithoutHiddenInToc);
  FIsCacheReady = true;
}

void TXqvCliServiceGeneratorCache::Clear() {
  FIsCacheReady = false;
  FCachedTopicListGenerated_All.clear();
  FCachedTopicListGenerated_WithoutHiddenInToc.clear();
  FCachedTopicListGenerated_WithoutProjectTopic.clear();
  FCachedTopicListGenerated_WithoutProjectTopic_WithoutHiddenInToc.clear();
  FIndexAll.clear();
  FIndexWithoutHiddenInToc.clear();
}

bool TXqvCliServiceGeneratorCache::GetTopicInfo(const QString& aTopicId, TXqvTopicsInfo& aTopicInfo) {
  aTopicInfo = TXqvTopicsInfo();
  const auto it = FIndexAll.constFind(aTopicId);
  if (it == FIndexAll.cend()) return false;
  aTopicInfo = FCachedTopicListGenerated_All[size_t(*it)];
  return true;
}

TXqvTopicsInfoArray TXqvCliServiceGeneratorCache::GetTopicListGenerated(bool doExcludeHiddenInToc,
                                                                        bool aIncludingProjectTopic) {
  if (doExcludeHiddenInToc)
    return aIncludingProjectTopic ? FCachedTopicListGenerated_WithoutHiddenInToc
                                  : FCachedTopicListGenerated_WithoutProjectTopic_WithoutHiddenInToc;
  return aIncludingProjectTopic ? FCachedTopicListGenerated_All : FCachedTopicListGenerated_WithoutProjectTopic;
}

QString TXqvCliServiceGeneratorCache::Neighbour(const QString& aTopicId, bool doExcludeHiddenInToc,
                                                int aStep) const {
  const TXqvTopicsInfoArray& list =
      doExcludeHiddenInToc ? FCachedTopicListGenerated_WithoutHiddenInToc : FCachedTopicListGenerated_All;
  const int maxVisibility = doExcludeHiddenInToc ? 0 : 1;
  const QHash<QString, int>& index = doExcludeHiddenInToc ? FIndexWithoutHiddenInToc : FIndexAll;
  const auto found = index.constFind(aTopicId);
  if (found == index.cend()) return {};
  const int at = *found;
  for (int i = at + aStep; i >= 0 && i < int(list.size()); i += aStep) {
    const int v = list[size_t(i)].Visibility;
    if (v >= 0 && v <= maxVisibility) return list[size_t(i)].Id;
  }
  return {};
}

QString TXqvCliServiceGeneratorCache::GetTopicNextGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) {
  return Neighbour(aTopicId, doExcludeHiddenInToc, 1);
}

QString TXqvCliServiceGeneratorCache::GetTopicPreviousGenerated(const QString& aTopicId,
                                                                bool doExcludeHiddenInToc) {
  return Neighbour(aTopicId, doExcludeHiddenInToc, -1);
}

void RegisterServiceGeneratorCache(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceGeneratorCache, TXqvCliServiceGeneratorCache>();
}
