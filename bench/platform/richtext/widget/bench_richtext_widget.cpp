// Typing into the edit widget with live spelling on: 1,000 key presses
// (words, some misspelled, and blanks) in the middle of the generated
// document of 500 and of 5,000 topics, each key followed by a repaint, with
// Hunspell's English dictionary as the checker (a small fake word list when
// hunspell-en-us is missing). The time per key press must not grow with the
// document.
#include "BigDocument.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.Spelling.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>

#include <memory>

namespace {

TXqvSpellChecker* Checker() {
  static std::unique_ptr<TXqvSpellChecker> checker = [] {
    auto c = std::make_unique<TXqvSpellChecker>();
    const QString base = QStringLiteral("/usr/share/hunspell/en_US");
    if (QFile::exists(base + QStringLiteral(".dic"))) {
      auto& d = c->AddDictionary<TXqvHunspellDictionary>();
      d.SetDictionaryPath(base + QStringLiteral(".dic"));
      d.SetGrammarPath(base + QStringLiteral(".aff"));
      d.SetLanguage(1033);
      d.Activate();
    }
    return c;
  }();
  return checker->ActiveDictionaryCount() > 0 ? checker.get() : nullptr;
}

struct TTyping {
  TRVEditWidget W;
  qint64 Chars = 0;
  explicit TTyping(int aTopics) {
    W.resize(900, 700);
    W.show();
    TXqvSpellChecker* checker = Checker();
    W.OnSpellingCheck = [checker](TRVEditWidget&, const QString& aWord, int, bool& aMisspelled) {
      if (checker) {
        TXqvSpellingError e;
        aMisspelled = checker->FindNextError(aWord, 0, e);
      } else {
        aMisspelled = aWord.contains(QLatin1String("ie"));
      }
    };
    Chars = rvbench::FillBigDocument(W.RichViewEdit(), aTopics);
    W.Format();
    W.StartLiveSpelling();
    // The caret in a paragraph in the middle of the document, shown.
    TCustomRVData& d = W.RichViewEdit().RVData();
    int i = d.ItemCount() / 2;
    while (i < d.ItemCount() && d.GetItemStyle(i) < 0) ++i;
    W.Editor().SetCaret(i, 2);
    W.RichViewEdit().ShowCaret();
  }
};

void BM_TypeWithLiveSpelling(benchmark::State& state) {
  TTyping t(int(state.range(0)));
  const QString text = QStringLiteral("we recieve the topic and teh help window ");
  qint64 keys = 0;
  const qint64 checkedBefore = t.W.CheckedWordCount();
  QElapsedTimer clock;
  qint64 ns = 0;
  for (auto _ : state) {
    clock.start();
    for (int k = 0; k < 1000; ++k) {
      const QChar c = text[k % text.size()];
      const int key = c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A + (c.unicode() - 'a');
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(&t.W, &press);
      t.W.viewport()->repaint();
      ++keys;
    }
    ns += clock.nsecsElapsed();
  }
  state.counters["us_per_key"] = double(ns) / 1000.0 / double(keys);
  state.counters["words_checked_per_key"] = double(t.W.CheckedWordCount() - checkedBefore) / double(keys);
  state.counters["chars"] = double(t.Chars);
  state.counters["hunspell"] = Checker() ? 1 : 0;
}
BENCHMARK(BM_TypeWithLiveSpelling)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
