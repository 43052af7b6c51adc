#pragma once
// The generated-topic cache of one generation: the topics the build
// generates, in table-of-contents pre-order, computed once per run in four
// lists (with or without the topics hidden in the table of contents, each
// with or without the project topic). Templates, writers and the content
// API ask it for lists and neighbours while it is ready.
//
// Transient: every generator resolves its own, empty and not ready.
#include <QHash>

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
  QString Neighbour(const QString& aTopicId, bool doExcludeHiddenInToc, int aStep) const;

  bool FIsCacheReady = false;
  TXqvTopicsInfoArray FCachedTopicListGenerated_All;
  TXqvTopicsInfoArray FCachedTopicListGenerated_WithoutHiddenInToc;
  TXqvTopicsInfoArray FCachedTopicListGenerated_WithoutProjectTopic;
  TXqvTopicsInfoArray FCachedTopicListGenerated_WithoutProjectTopic_WithoutHiddenInToc;
  // Where each id first stands in the first two lists (templates ask for
  // neighbours once per topic page).
  QHash<QString, int> FIndexAll, FIndexWithoutHiddenInToc;
};

// Registers TXqvCliServiceGeneratorCache as the transient for
// IXqvCliServiceGeneratorCache.
void RegisterServiceGeneratorCache(xqv::di::Container& aContainer);
