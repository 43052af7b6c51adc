// The table-of-contents panel over a project of 10,000 topics (ten levels of
// fan-out ten below the project topic), each step as the view sees it (the
// event loop run until the tree has painted): the first show, expanding
// every node, a status filter on and off, one rename and one move. Time
// and the growth of resident memory per step.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <memory>

#include "XqvBenchProject.h"
#include "Xqv.Cli.Frames.Panel.TableOfContents.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.DataSet.TreeModel.h"

namespace {

constexpr int kTopics = 10000;
const QString kStatus = QStringLiteral("8F3385C147814058A0F0C43F33C7C2DD");

long RssKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

struct TWorld {
  std::unique_ptr<TXqvBenchProject> Project;
  std::unique_ptr<TXqvBarManager> Menus;
  TXqvPopupMenu* Popup = nullptr;
  std::unique_ptr<TfrmTableOfContents> Panel;
  QStringList Ids;
  TXqvEvent<TUIControlType, TXqvUiObject&>::HandlerId Answer = 0;

  TWorld() {
    Project = std::make_unique<TXqvBenchProject>(QStringLiteral("toc.xqv"));
    // Every tenth topic carries a status the filter looks for.
    Ids = XqvBenchAppendTopicTree(kTopics, [](TXqvMemDataTable& t, int i) {
      if (i % 10 == 0) t.SetValue(QStringLiteral("idstatus"), kStatus);
    });
    Menus = std::make_unique<TXqvBarManager>();
    Popup = Menus->AddPopupMenu(QStringLiteral("mnuToc"));
    auto events = xqv::di::GlobalContainer().Resolve<IXqvCliServiceEvents>();
    Answer = events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anAnswer) {
      if (aType == uiPopupToc) anAnswer.ObjectInstance = Popup;
    });
  }
};

TWorld& World() {
  static TWorld w;
  return w;
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Runs one step aIterations times, reporting milliseconds per step and the
// resident memory the steps added.
template <class F>
void Measure(benchmark::State& state, F&& aStep) {
  const long before = RssKb();
  QElapsedTimer t;
  qint64 ns = 0;
  int n = 0;
  for (auto _ : state) {
    t.start();
    aStep(n++);
    Settle();
    ns += t.nsecsElapsed();
  }
  state.counters["ms_per_step"] = double(ns) / 1e6 / double(qMax(1, n));
  state.counters["rss_growth_kb"] = double(RssKb() - before);
  state.counters["rss_kb"] = double(RssKb());
}

void BM_FirstShow(benchmark::State& state) {
  TWorld& w = World();
  Measure(state, [&](int) {
    w.Panel = std::make_unique<TfrmTableOfContents>();
    w.Panel->resize(300, 900);
    w.Panel->Show();
    w.Panel->QWidget::show();
  });
  state.counters["nodes"] = double(w.Panel->Model()->NodeCount());
}

void BM_ExpandAll(benchmark::State& state) {
  TWorld& w = World();
  Measure(state, [&](int aRun) {
    if (aRun % 2)
      w.Panel->tvToc()->collapseAll();
    else
      w.Panel->tvToc()->expandAll();
  });
}

void BM_StatusFilter(benchmark::State& state) {
  TWorld& w = World();
  Measure(state, [&](int) {
    w.Panel->CurrentFilter().ToggleVisibleTopicStatus(kStatus);
    w.Panel->ApplyTocFilter();
  });
}

void BM_Rename(benchmark::State& state) {
  TWorld& w = World();
  w.Panel->tvToc()->expandAll();
  Settle();
  Measure(state, [&](int aRun) { XqvTopics->SetTopicCaption(w.Ids[5000], QStringLiteral("Renamed %1").arg(aRun)); });
}

void BM_Move(benchmark::State& state) {
  TWorld& w = World();
  Measure(state, [&](int aRun) {
    // A topic with its subtree to the end of another branch and back.
    XqvTopics->MoveTopic(w.Ids[15], aRun % 2 ? w.Ids[1] : w.Ids[7], xtamAddChild);
  });
}

}  // namespace

BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_StatusFilter)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Rename)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Move)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  World().Panel.reset();
  return 0;
}
