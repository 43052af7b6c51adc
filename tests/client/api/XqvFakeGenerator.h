#pragma once
// A generator that stands in for the documentation generators: it publishes
// help ids with a prefix, answers HTML pieces and Markdown from maps, keeps
// its log lines, and can carry a generated-topic cache.
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

#include "Xqv.Cli.Generators.Running.h"

// The generated-topic cache as the generators build it: the two lists
// (with and without topics hidden in the table of contents) taken from
// Source once, each also without the project topic.
class TXqvFakeGeneratorCache : public IXqvCliServiceGeneratorCache {
 public:
  std::function<TXqvTopicsInfoArray(bool doExcludeHiddenInToc)> Source;
  QString ServiceName() const override { return QStringLiteral("GeneratorCache"); }
  void BuildCache() override {
    Clear();
    for (bool exclude : {false, true}) FLists[exclude] = Source(exclude);
    FReady = true;
  }
  void Clear() override {
    FLists = {};
    FReady = false;
  }
  bool IsCacheReady() override { return FReady; }
  TXqvTopicsInfoArray GetTopicListGenerated(bool doExcludeHiddenInToc, bool aIncludingProjectTopic) override {
    TXqvTopicsInfoArray r = FLists[doExcludeHiddenInToc];
    if (!aIncludingProjectTopic && !r.empty()) r.erase(r.begin());
    return r;
  }
  QString GetTopicNextGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) override {
    return Step(aTopicId, doExcludeHiddenInToc, 1);
  }
  QString GetTopicPreviousGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) override {
    return Step(aTopicId, doExcludeHiddenInToc, -1);
  }

 private:
  QString Step(const QString& anId, bool doExclude, int aDirection) {
    const TXqvTopicsInfoArray& l = FLists[doExclude];
    int i = 0;
    while (i < static_cast<int>(l.size()) && l[i].Id != anId) ++i;
    if (i == static_cast<int>(l.size())) return {};
    for (i += aDirection; i >= 0 && i < static_cast<int>(l.size()); i += aDirection)
      if (l[i].Visibility == 0 || (l[i].Visibility == 1 && !doExclude)) return l[i].Id;
    return {};
  }
  std::array<TXqvTopicsInfoArray, 2> FLists;
  bool FReady = false;
};

class TXqvFakeGenerator : public TXqvGeneratorAbstract, public IXqvGenerator_ScriptHtml, public IXqvGenerator_Markdown {
 public:
  static QString ClassKind() { return QStringLiteral("html"); }
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aList) {
    TXqvGeneratorAbstract::AddCustomVariables(aList);
    TXqvTemplateVariableInfo v;
    v.id = QStringLiteral("HideToc");
    v.name = QStringLiteral("Hide the table of contents");
    v.kind = QStringLiteral("bool");
    v.default_ = QStringLiteral("False");
    aList.push_back(v);
  }
  QString Kind() const override { return ClassKind(); }
  QString Hook_HelpID(const QString& aTopicId, const QString& aOriginalHelpId) override {
    return HelpIdPrefix.isEmpty() ? TXqvGeneratorAbstract::Hook_HelpID(aTopicId, aOriginalHelpId)
                                  : HelpIdPrefix + aOriginalHelpId;
  }
  QString GetHtmlPiece(const QString& aKey) override { return Pieces.value(aKey); }
  QString GetTopicMarkdown(const QString& aKey) override { return Markdown.value(aKey); }

  void SetGeneratorCache(std::shared_ptr<IXqvCliServiceGeneratorCache> aCache) { FSvcGeneratorCache = std::move(aCache); }

  QString HelpIdPrefix;
  QHash<QString, QString> Pieces, Markdown;
  QStringList Lines;

 protected:
  void WriteLogLine(const QString& aLogLines, TXqvGeneratorLogType aLogType) override {
    Lines << QString::number(int(aLogType)) + QLatin1Char(' ') + aLogLines;
  }
};
