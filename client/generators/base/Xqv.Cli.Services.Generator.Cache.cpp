#include "Xqv.Cli.Services.Generator.Cache.h"

#include <algorithm>

#include "Xqv.Di.h"
#include "Xqv.Parallel.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "u_Cli_Func_Topics.h"

namespace {

bool SameRecord(const TXqvTopicsInfo& a, const TXqvTopicsInfo& b) {
  return a.Id == b.Id && a.Caption == b.Caption && a.HelpId == b.HelpId && a.HelpContext == b.HelpContext &&
         a.Kind == b.Kind && a.Order == b.Order && a.Visibility == b.Visibility && a.ParentId == b.ParentId;
}

quint32 IdHash(const QString& anId) { return quint32(qHash(anId)); }

}  // namespace

// The places of one hash are in ascending order, so the first whose record
// has the id is where the id first stands.
bool TXqvCliServiceGeneratorCache::ByHashThenPlace(const TIdAt& a, const TIdAt& b) {
  return a.Hash != b.Hash ? a.Hash < b.Hash : a.At < b.At;
}

int TXqvCliServiceGeneratorCache::FindFirst(const QString& aTopicId) const {
  const quint32 h = IdHash(aTopicId);
  auto it = std::lower_bound(FIndexAll.cbegin(), FIndexAll.cend(), TIdAt{h, -1}, ByHashThenPlace);
  for (; it != FIndexAll.cend() && it->Hash == h; ++it)
    if (FTopics[size_t(it->At)].Id == aTopicId) return it->At;
  return -1;
}

std::vector<int> TXqvCliServiceGeneratorCache::IndexWholeList() {
  const QString project = QString::fromLatin1(kXqvProjectTopicId);
  FIndexAll.reserve(size_t(FAllCount));
  for (int i = 0; i < FAllCount; ++i) {
    const QString& id = FTopics[size_t(i)].Id;
    if (FProjectAt < 0 && id == project) FProjectAt = i;
    FIndexAll.push_back({IdHash(id), qint32(i)});
  }
  std::sort(FIndexAll.begin(), FIndexAll.end(), ByHashThenPlace);
  // Where each place's id first stands, from the sorted index in one pass:
  // what FindFirst answers, without a search for every topic shown.
  std::vector<int> firstOf(size_t(FAllCount), -1);
  for (size_t g = 0, n = FIndexAll.size(); g < n;) {
    size_t e = g + 1;
    while (e < n && FIndexAll[e].Hash == FIndexAll[g].Hash) ++e;
    for (size_t k = g; k < e; ++k) {
      const int at = FIndexAll[k].At;
      int first = at;
      for (size_t m = g; m < k; ++m)
        if (FTopics[size_t(FIndexAll[m].At)].Id == FTopics[size_t(at)].Id) {
          first = FIndexAll[m].At;
          break;
        }
      firstOf[size_t(at)] = first;
    }
    g = e;
  }
  return firstOf;
}

void TXqvCliServiceGeneratorCache::BuildCache() {
  Clear();
  if (!XqvTopicsEx) throw Exception(QStringLiteral("Internal Error: the topic walks are not available"));
  FTopics = XqvTopicsEx->GetTopicListGenerated(false, true);
  FTopics.shrink_to_fit();
  FAllCount = int(FTopics.size());
  // The whole list's id index is made on another thread while this one asks
  // the walks for the topics shown: it reads only the first FAllCount
  // records, which stay as they are until it is waited for, and what it
  // writes is read here only after that.
  std::vector<int> firstOf;
  TXqvParallelJob indexing(1, [&](int) { firstOf = IndexWholeList(); },
                           FAllCount >= 4096 && XqvParallelThreads() > 1 ? 1 : 0);
  {
    // The topics shown in the table of contents are a part of the whole
    // list in the same order: find each one's record there.
    const TXqvTopicsInfoArray shown = XqvTopicsEx->GetTopicListGenerated(true, true);
    FShown.reserve(shown.size());
    int at = 0;
    for (const TXqvTopicsInfo& t : shown) {
      while (at < FAllCount && !SameRecord(FTopics[size_t(at)], t)) ++at;
      if (at == FAllCount) break;
      FShown.push_back(at++);
    }
    if (FShown.size() != shown.size()) {
      indexing.Wait(0);  // before the records move
      FShown.clear();
      FTopics.reserve(size_t(FAllCount) + shown.size());
      for (const TXqvTopicsInfo& t : shown) {
        FShown.push_back(int(FTopics.size()));
        FTopics.push_back(t);
      }
    }
  }
  // The walks' index is made again by the first walk the lists do not
  // answer; until then the run need not keep it beside them.
  XqvTopicsEx->ReleaseIndex();
  FShown.shrink_to_fit();
  FShownAt.assign(FTopics.size(), -1);
  for (int j = 0; j < int(FShown.size()); ++j) FShownAt[size_t(FShown[size_t(j)])] = j;
  indexing.Wait(0);

  const QString project = QString::fromLatin1(kXqvProjectTopicId);
  for (int j = 0; j < int(FShown.size()); ++j) {
    const int place = FShown[size_t(j)];
    const QString& id = FTopics[size_t(place)].Id;
    if (FProjectShownAt < 0 && id == project) FProjectShownAt = j;
    // A shown record kept apart from the whole list is found in it by id.
    const int first = place < FAllCount ? firstOf[size_t(place)] : FindFirst(id);
    if ((first < 0 || FShownAt[size_t(first)] < 0) && !FShownFirstOther.contains(id)) FShownFirstOther.insert(id, j);
  }
  FIsCacheReady = true;
}

void TXqvCliServiceGeneratorCache::Clear() {
  FIsCacheReady = false;
  // Swapped out, not cleared: the storage goes with them.
  TXqvTopicsInfoArray().swap(FTopics);
  FAllCount = 0;
  std::vector<int>().swap(FShown);
  std::vector<int>().swap(FShownAt);
  FProjectAt = FProjectShownAt = -1;
  std::vector<TIdAt>().swap(FIndexAll);
  FShownFirstOther = {};
}

bool TXqvCliServiceGeneratorCache::GetTopicInfo(const QString& aTopicId, TXqvTopicsInfo& aTopicInfo) {
  aTopicInfo = TXqvTopicsInfo();
  const int at = FindFirst(aTopicId);
  if (at < 0) return false;
  aTopicInfo = FTopics[size_t(at)];
  return true;
}

TXqvTopicsInfoArray TXqvCliServiceGeneratorCache::GetTopicListGenerated(bool doExcludeHiddenInToc,
                                                                        bool aIncludingProjectTopic) {
  TXqvTopicsInfoArray r;
  if (doExcludeHiddenInToc) {
    const int skip = aIncludingProjectTopic ? -1 : FProjectShownAt;
    r.reserve(FShown.size() - (skip >= 0 ? 1 : 0));
    for (int j = 0; j < int(FShown.size()); ++j)
      if (j != skip) r.push_back(FTopics[size_t(FShown[size_t(j)])]);
    return r;
  }
  const int skip = aIncludingProjectTopic ? -1 : FProjectAt;
  r.reserve(size_t(FAllCount - (skip >= 0 ? 1 : 0)));
  for (int i = 0; i < FAllCount; ++i)
    if (i != skip) r.push_back(FTopics[size_t(i)]);
  return r;
}

int TXqvCliServiceGeneratorCache::FirstShownAt(const QString& aTopicId) const {
  const int first = FindFirst(aTopicId);
  if (first >= 0 && FShownAt[size_t(first)] >= 0) return FShownAt[size_t(first)];
  return FShownFirstOther.value(aTopicId, -1);
}

QString TXqvCliServiceGeneratorCache::Neighbour(const QString& aTopicId, bool doExcludeHiddenInToc,
                                                int aStep) const {
  const int maxVisibility = doExcludeHiddenInToc ? 0 : 1;
  const int count = doExcludeHiddenInToc ? int(FShown.size()) : FAllCount;
  const auto record = [&](int i) -> const TXqvTopicsInfo& {
    return FTopics[size_t(doExcludeHiddenInToc ? FShown[size_t(i)] : i)];
  };
  const int at = doExcludeHiddenInToc ? FirstShownAt(aTopicId) : FindFirst(aTopicId);
  if (at < 0) return {};
  for (int i = at + aStep; i >= 0 && i < count; i += aStep) {
    const int v = record(i).Visibility;
    if (v >= 0 && v <= maxVisibility) return record(i).Id;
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
