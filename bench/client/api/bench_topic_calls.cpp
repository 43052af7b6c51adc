// One by-id call of the function layer, as a template makes some twenty of
// them per topic, over projects of n topics (a tree of ten children per
// topic, two keywords per topic, a tag on every seventh topic, a custom
// property on every other one and a system property on every third one).
// Each iteration is one call, on the next topic of the list, so the time
// shown is the cost of one call; it should not grow with n.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <functional>
#include <memory>

#include "XqvBenchProject.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsProperties.h"
#include "u_Cli_Func_TopicsTags.h"

namespace {

struct Project {
  TXqvBenchProject Session{QStringLiteral("calls.xqv")};
  QStringList Ids;

  explicit Project(int aTopics) {
    Ids = XqvBenchAppendTopicTree(aTopics);
    // The side rows straight into their tables too.
    TXqvMemDataTable& k = *XqvTopicsKeywords->DataTable();
    TXqvMemDataTable& g = *XqvTopicsTags->DataTable();
    TXqvMemDataTable& m = *XqvTopicsMeta->DataTable();
    TXqvMemDataTable& o = *XqvTopicsProperties->DataTable();
    for (int i = 0; i < aTopics; ++i) {
      for (int j = 0; j < 2; ++j) {
        k.Append();
        k.SetValue(QStringLiteral("idtopic"), Ids[i]);
        k.SetValue(QStringLiteral("idkeyword"), QStringLiteral("K%1").arg((i + j * 7) % 500, 31, 10, QLatin1Char('0')));
        k.Post();
      }
      if (i % 7 == 6) {
        g.Append();
        g.SetValue(QStringLiteral("idtopic"), Ids[i]);
        g.SetValue(QStringLiteral("tagName"), QStringLiteral("pdf"));
        g.Post();
      }
      if (i % 2 == 1) {
        o.Append();
        o.SetValue(QStringLiteral("idtopic"), Ids[i]);
        o.SetValue(QStringLiteral("key"), QStringLiteral("Owner"));
        o.SetValue(QStringLiteral("value"), QStringLiteral("Ann"));
        o.Post();
      }
      if (i % 3 == 2) {
        m.Append();
        m.SetValue(QStringLiteral("idtopic"), Ids[i]);
        m.SetValue(QStringLiteral("key"), QStringLiteral("PageBreakBefore"));
        m.SetValue(QStringLiteral("value"), QStringLiteral("-1"));
        m.Post();
      }
    }
  }
};

enum Call {
  cCaption,
  cHelpId,
  cKind,
  cParent,
  cNext,
  cPrevious,
  cNextSibling,
  cLevel,
  cIndex,
  cInfo,
  cKeywords,
  cTags,
  cTagPair,
  cMetaBool,
  cProperty
};

std::function<qsizetype(const QString&)> CallOf(Call aCall) {
  switch (aCall) {
    case cCaption: return [](const QString& id) { return XqvTopics->GetTopicCaption(id).size(); };
    case cHelpId: return [](const QString& id) { return XqvTopics->GetTopicHelpId(id).size(); };
    case cKind: return [](const QString& id) { return qsizetype(XqvTopics->GetTopicKind(id)); };
    case cParent: return [](const QString& id) { return XqvTopics->GetTopicParent(id).size(); };
    case cNext: return [](const QString& id) { return XqvTopics->GetTopicNext(id).size(); };
    case cPrevious: return [](const QString& id) { return XqvTopics->GetTopicPrevious(id).size(); };
    case cNextSibling: return [](const QString& id) { return XqvTopics->GetTopicNextSibbling(id).size(); };
    case cLevel: return [](const QString& id) { return qsizetype(XqvTopics->GetTopicLevel(id)); };
    case cIndex: return [](const QString& id) { return qsizetype(XqvTopics->GetTopicIndex(id, false)); };
    case cInfo: return [](const QString& id) { return XqvTopics->GetTopicInfo(id).Caption.size(); };
    case cKeywords:
      return [](const QString& id) { return XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(id).size(); };
    case cTags: return [](const QString& id) { return XqvTopicsTags->GetTagsAssociatedWithTopic(id).size(); };
    case cTagPair:
      return [](const QString& id) {
        return qsizetype(XqvTopicsTags->AreTopicAndTagAssociated(id, QStringLiteral("PDF")));
      };
    case cMetaBool:
      return [](const QString& id) {
        return qsizetype(XqvTopicsMeta->GetItemMetaBoolValue(id, QStringLiteral("pagebreakbefore"), false));
      };
    case cProperty:
      return [](const QString& id) {
        return XqvTopicsProperties->GetTopicCustomPropertyValue(id, QStringLiteral("owner")).size();
      };
  }
  return {};
}

const char* const kNames[] = {"Caption", "HelpId",  "Kind", "Parent",   "Next", "Previous", "NextSibling",
                              "Level",   "Index",   "Info", "Keywords", "Tags", "TagPair",  "MetaBool", "Property"};

// One project per size, kept while the calls of that size run (and closed
// before the application goes).
std::unique_ptr<Project> gProject;
int gProjectSize = -1;

Project& ProjectOf(int aTopics) {
  if (gProjectSize != aTopics) {
    if (!gProject) qAddPostRoutine([] { gProject.reset(); });
    gProject.reset();
    gProject = std::make_unique<Project>(aTopics);
    gProjectSize = aTopics;
  }
  return *gProject;
}

void BM_TopicCall(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Call call = static_cast<Call>(state.range(1));
  Project& p = ProjectOf(n);
  state.SetLabel(kNames[call]);
  const auto f = CallOf(call);
  qint64 total = 0;
  int i = 0;
  for (auto _ : state) {
    total += f(p.Ids[i]);
    if (++i == n) i = 0;
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations());
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000})
    for (int c = cCaption; c <= cProperty; ++c) b->Args({n, c});
}

}  // namespace

BENCHMARK(BM_TopicCall)->ArgNames({"topics", "call"})->Apply(Sizes)->Unit(benchmark::kMicrosecond);
