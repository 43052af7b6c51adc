#pragma once
// The generated-topic cache of one generation: the topics the build
// generates, in table-of-contents pre-order, computed once per run in four
// lists (with or without the topics hidden in the table of contents, each
// with or without the project topic). Templates, writers and the content
// API ask it for lists and neighbours while it is ready.
//
// Transient: every generator resolves its own, empty and not ready.
#include <QHash>

#include <vector>

#include "Xqv.Cli.Generators.Running.h"

namespace xqv::di {
class Container;
}

class TXqvCliServiceGeneratorCache : public TXqvCliService, public IXqvCliServiceGeneratorCache {
 public:
  QString ServiceName() const override { return QStringLiteral("Generator.Cache"); }

  // Makes the cache not ready and empty first, so that the content API
  // walks the table of contents itself while the lists are computed.
  void BuildCache() override;
  void Clear() override;
  bool GetTopicInfo(const QString& aTopicId, TXqvTopicsInfo& aTopicInfo) override;
  // The list itself (shared, not copied).
  TXqvTopicsInfoArray GetTopicListGenerated(bool doExcludeHiddenInToc, bool aIncludingProjectTopic) override;
  QString GetTopicNextGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) override;
  QString GetTopicPreviousGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) override;
  bool IsCacheReady() override { return FIsCacheReady; }

 private:
  // The position in the list shown in the table of contents of the first
  // topic listed there with aTopicId; -1 when none is.
  int FirstShownAt(const QString& aTopicId) const;
  QString Neighbour(const QString& aTopicId, bool doExcludeHiddenInToc, int aStep) const;

  bool FIsCacheReady = false;
  // One record per generated topic, in table-of-contents order: the first
  // FAllCount records are the list with every generated topic. The other
  // three lists are positions in it, not copies (a build of thousands of
  // topics keeps the records for its whole run). Should the topics shown in
  // the table of contents not come out as a part of the whole list (a help
  // id hook that answers differently when asked again), their own records
  // follow the first FAllCount.
  TXqvTopicsInfoArray FTopics;
  int FAllCount = 0;
  std::vector<int> FShown;    // the list without topics hidden in the table of contents
  std::vector<int> FShownAt;  // per record: its place in FShown, -1 when not listed there
  // The first project-topic entry, which the lists without it leave out
  // (in the whole list, in FShown); -1 when none.
  int FProjectAt = -1, FProjectShownAt = -1;
  // Where each id first stands in the whole list (templates ask for
  // neighbours once per topic page): the ids' hashes with their places,
  // sorted (8 bytes a topic; the ids themselves are the records').
  struct TIdAt {
    quint32 Hash;
    qint32 At;
  };
  std::vector<TIdAt> FIndexAll;
  static bool ByHashThenPlace(const TIdAt& a, const TIdAt& b);
  // Makes FIndexAll and finds FProjectAt from the whole list alone; returns
  // where each place's id first stands.
  std::vector<int> IndexWholeList();
  int FindFirst(const QString& aTopicId) const;
  // The ids whose first place in FShown is not that of their first record
  // in the whole list (normally none: ids are unique).
  QHash<QString, int> FShownFirstOther;
};

// Registers TXqvCliServiceGeneratorCache as the transient for
// IXqvCliServiceGeneratorCache.
void RegisterServiceGeneratorCache(xqv::di::Container& aContainer);
