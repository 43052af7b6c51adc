// The search data of HTML output for 5,000 topics of about 1.4 KB of plain
// text each (words drawn from a vocabulary of 6,000 with the frequencies of
// running text, punctuation, numbers and a few accented words): indexing
// every topic, writing the index as JavaScript, and both together as a
// template script does them. Goal: well under a second for both.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <random>

#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_JsSearchEngine.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Topics.h"

namespace {

constexpr int kTopics = 5000;

struct Corpus {
  QTemporaryDir Dir;
  std::unique_ptr<TmodDataConnection> Module;
  QStringList Ids, Texts;

  Corpus() {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliServiceEvents>()) RegisterServiceEvents(c);
    if (!c.IsRegistered<IXqvCliServiceUtils>()) RegisterServiceUtils(c);
    if (!c.IsRegistered<IXqvCliServiceStrings>()) RegisterServiceStrings(c);
    XqvRegisterFuncObjects();
    // Tables filled straight from rows: the index reads captions, kinds and
    // help ids through the topics object.
    Module = std::make_unique<TmodDataConnection>(Dir.filePath(QStringLiteral("none.so")));
    for (const QString& n : Module->Tables().LogicalNames()) Module->Tables().Store(n)->LoadRows({});
    std::mt19937 random(20240517);
    QStringList vocabulary;
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz\u00e9\u00e8");
    for (int i = 0; i < 6000; ++i) {
      QString w;
      for (int n = 2 + static_cast<int>(random() % 9); n > 0; --n) w += letters[static_cast<int>(random() % 26)];
      if (i % 97 == 0) w += letters[26 + static_cast<int>(random() % 2)];
      if (i % 11 == 0) w[0] = w[0].toUpper();
      vocabulary << w;
    }
    const QString punctuation = QStringLiteral(" .,;:!?()-'\"/");
    std::geometric_distribution<int> rank(0.004);  // a few words are very frequent
    TXqvMemDataTable& t = *XqvTopics->DataTable();
    for (int i = 0; i < kTopics; ++i) {
      const QString id = QStringLiteral("T%1").arg(i, 31, 10, QLatin1Char('0'));
      QString text;
      while (text.size() < 1400) {
        text += vocabulary[std::min(rank(random), 5999)];
        text += random() % 7 == 0 ? punctuation[static_cast<int>(random() % punctuation.size())] : QChar(' ');
        if (random() % 40 == 0) text += QString::number(random() % 10000) + QLatin1Char(' ');
      }
      t.Append();
      t.SetValue(QStringLiteral("idtopics"), id);
      t.SetValue(QStringLiteral("idparent"), QString::fromLatin1(kXqvProjectTopicId));
      t.SetValue(QStringLiteral("caption"), QStringLiteral("Topic %1").arg(i));
      t.SetValue(QStringLiteral("helpid"), QStringLiteral("Topic%1").arg(i));
      t.SetValue(QStringLiteral("kind"), i % 50 == 49 ? 2 : 0);
      t.SetValue(QStringLiteral("urllink"), QStringLiteral("https://example.org/%1").arg(i));
      t.Post();
      Ids << id;
      Texts << text;
    }
  }
  void Index(TXqvJsSearchEngine& anEngine) const {
    anEngine.ClearSearchData();
    for (int i = 0; i < Ids.size(); ++i) anEngine.AddSearchData(Texts[i], Ids[i], 3);
  }
};

Corpus& TheCorpus() {
  static Corpus* corpus = new Corpus;  // kept to the end: nothing to free at exit
  return *corpus;
}

void BM_IndexTopics(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  TXqvJsSearchEngine e;
  for (auto _ : state) c.Index(e);
  state.counters["words"] = e.WordCount();
}
BENCHMARK(BM_IndexTopics)->Unit(benchmark::kMillisecond);

void BM_WriteIndex(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  TXqvJsSearchEngine e;
  c.Index(e);
  qsizetype size = 0;
  for (auto _ : state) {
    const QString js = e.GetJsData();
    size = js.size();
    benchmark::DoNotOptimize(js);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteIndex)->Unit(benchmark::kMillisecond);

void BM_IndexAndWrite(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  TXqvJsSearchEngine e;
  for (auto _ : state) {
    c.Index(e);
    benchmark::DoNotOptimize(e.GetJsData());
  }
}
BENCHMARK(BM_IndexAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace
