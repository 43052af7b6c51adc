// The main window over a project of 10,000 topics (ten levels of fan-out ten
// below the project topic; every topic has content, every 25th is long:
// many paragraphs, several tables and pictures), as the program sets it up
// for a window run (general module with its GUI part, main window, data
// connection through the in-process server library):
// - BM_OpenUntilTocFilled: the open of the project until the table of
//   contents holds every node and the window has painted;
// - BM_TopicSwitch: going from topic to topic through the current-topic
//   call, alternating long and short topics, every other previous topic
//   modified by one key press (so it is saved on the way), each switch
//   measured until the editor holds the new topic and has painted it.
// The project is made once per run in a child process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "../../XqvBenchClient.h"
#include "XqvBenchProject.h"
#include "Xqv.Cli.Frames.Panel.TableOfContents.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.DataSet.TreeModel.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.Services.Settings.h"
#include "XqvRichViewEdit.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_Main.h"

namespace {

constexpr int kTopics = 10000;
constexpr int kLongEvery = 25;

// XQV_BENCH_PROJECT_DIR keeps the project between runs (made there when
// missing); else it lives in a temporary folder.
struct TProjectDir {
  QTemporaryDir Temporary;
  QString Path = qEnvironmentVariable("XQV_BENCH_PROJECT_DIR");
  TProjectDir() {
    if (Path.isEmpty()) Path = Temporary.path();
    QDir().mkpath(Path);
  }
  QString filePath(const QString& aName) const { return QDir(Path).filePath(aName); }
};
TProjectDir& Dir() {
  static TProjectDir d;
  return d;
}
QString ProjectPath() { return Dir().filePath(QStringLiteral("open.xqv")); }

QString Words(std::mt19937& aRandom, int aCount) {
  static const char* const kWords[] = {"alpha",  "river",   "stone",  "cloud",  "garden", "window", "signal", "paper",
                                       "orbit",  "lantern", "meadow", "copper", "harbor", "violet", "engine", "forest",
                                       "marble", "pocket",  "summit", "thread", "valley", "winter", "canvas", "needle"};
  std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
  QString r;
  for (int i = 0; i < aCount; ++i) {
    if (i) r += u' ';
    r += QLatin1String(kWords[pick(aRandom)]);
  }
  return r;
}

QString Table(std::mt19937& aRandom, int aRows) {
  QString md = QStringLiteral("| Name | Value | Note |\n|---|---|---|\n");
  for (int k = 0; k < aRows; ++k) md += QStringLiteral("| %1 | %2 | %3 |\n").arg(Words(aRandom, 1)).arg(k).arg(Words(aRandom, 4));
  return md + u'\n';
}

// A short topic: a heading, two paragraphs, a list, a small table and (every
// third topic) a picture; a long one: thirty sections of that.
QByteArray TopicMarkdown(std::mt19937& aRandom, int i) {
  const int sections = i % kLongEvery == 0 ? 30 : 1;
  QString md;
  for (int s = 0; s < sections; ++s) {
    md += QStringLiteral("## ") + Words(aRandom, 3) + QStringLiteral("\n\n");
    md += Words(aRandom, 40) + QStringLiteral(" **") + Words(aRandom, 2) + QStringLiteral("** and *") +
          Words(aRandom, 2) + QStringLiteral("* ") + Words(aRandom, 30) + QStringLiteral(".\n\n");
    for (int k = 0; k < 3; ++k) md += QStringLiteral("- ") + Words(aRandom, 5) + u'\n';
    md += u'\n';
    if ((i + s) % 3 == 0) md += QStringLiteral("![figure](figure%1.png)\n\n").arg((i + s) % 2);
    md += Words(aRandom, 45) + QStringLiteral(".\n\n");
    if (s % 3 == 0) md += Table(aRandom, 4);
  }
  return md.toUtf8();
}

// Run in a child process.
int MakeProject() {
  int argc = 1;
  char name[] = "bench_client_app_open";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const auto data = XqvBenchStartClient(ProjectPath());
  if (!data) return 3;
  for (int k = 0; k < 2; ++k) {
    QImage picture(320 + 80 * k, 200, QImage::Format_RGB32);
    picture.fill(k ? Qt::darkCyan : Qt::darkYellow);
    picture.save(Dir().filePath(QStringLiteral("figure%1.png").arg(k)));
  }
  const QStringList ids = XqvBenchAppendTopicTree(kTopics);
  std::mt19937 random(20261228);
  const QString md = Dir().filePath(QStringLiteral("topic.md"));
  for (int i = 0; i < kTopics; ++i) {
    QFile f(md);
    if (!f.open(QIODevice::WriteOnly)) return 4;
    f.write(TopicMarkdown(random, i));
    f.close();
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertFile(e, md);
    XqvEditor->SetAsTopicContent(e, ids[i]);
    XqvEditor->DestroyTemporaryEditor(e);
  }
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  return 0;
}

// Runs the event loop until aDone answers true (false after 60 s).
template <class F>
bool WaitFor(F&& aDone) {
  QElapsedTimer t;
  t.start();
  while (!aDone()) {
    if (t.elapsed() > 60000) return false;
    QApplication::processEvents();
  }
  return true;
}

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The program's window run, without its event loop.
struct TWindowRun {
  std::unique_ptr<TmodGeneral> General;
  std::unique_ptr<TmodGeneralGui> Gui;
  std::unique_ptr<TwinMain> Window;
  std::unique_ptr<TmodDataConnection> Data;
  TfrmTableOfContents* Toc = nullptr;

  TWindowRun() {
    TXqvCliInit::BuildDiContainer();
    XqvRegisterFuncObjects();
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    xqv::di::Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(true);
    General = std::make_unique<TmodGeneral>();
    modGeneral = General.get();
    Gui = std::make_unique<TmodGeneralGui>(*modGeneral);
    Window = std::make_unique<TwinMain>(*Gui);
    Data = std::make_unique<TmodDataConnection>(
        QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
    TXqvCliInit::RunAfterCreateProcedures();
    Window->resize(1400, 900);
    Window->show();
    Settle();
    Toc = dynamic_cast<TfrmTableOfContents*>(xqv::di::Resolve<IXqvCliFrameTableOfContentsPanel>().get());
  }
  ~TWindowRun() {
    if (TXqvProjects::GetProjectIsOpen()) XqvProjects->CloseProject();
    Data.reset();
    Window.reset();
    Gui.reset();
    General.reset();
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
  }

  bool TocFilled() const { return Toc && Toc->Model() && Toc->Model()->NodeCount() == kTopics + 1; }

  // The editor widget that shows the current topic.
  TXqvRichViewEdit* Editor() const {
    for (TXqvRichViewEdit* e : Window->findChildren<TXqvRichViewEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  }
};

TWindowRun& Run() {
  static TWindowRun r;
  return r;
}

void BM_OpenUntilTocFilled(benchmark::State& state) {
  TWindowRun& r = Run();
  QElapsedTimer t;
  qint64 ns = 0;
  int n = 0;
  for (auto _ : state) {
    if (TXqvProjects::GetProjectIsOpen()) XqvProjects->CloseProject();
    Settle();
    t.start();
    if (!modGeneral->OpenProject(ProjectPath(), false, false)) {
      state.SkipWithError("the project did not open");
      return;
    }
    if (!WaitFor([&] { return r.TocFilled(); })) {
      state.SkipWithError(qPrintable(QStringLiteral("the table of contents holds %1 nodes").arg(r.Toc && r.Toc->Model() ? r.Toc->Model()->NodeCount() : -1)));
      return;
    }
    Settle();
    r.Window->repaint();
    ns += t.nsecsElapsed();
    ++n;
  }
  state.counters["ms_per_open"] = double(ns) / 1e6 / double(qMax(1, n));
  state.counters["nodes"] = r.Toc && r.Toc->Model() ? r.Toc->Model()->NodeCount() : 0;
}
BENCHMARK(BM_OpenUntilTocFilled)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TopicSwitch(benchmark::State& state) {
  TWindowRun& r = Run();
  if (!TXqvProjects::GetProjectIsOpen()) modGeneral->OpenProject(ProjectPath(), false, false);
  Settle();
  // Long and short topics in turn, spread over the tree.
  QStringList ids;
  for (int k = 0; k < 40; ++k) {
    const int i = k % 2 ? 37 * k + 1 : kLongEvery * (k * 7 % (kTopics / kLongEvery));
    ids << QStringLiteral("T%1").arg(i, 31, 10, QLatin1Char('0'));
  }
  QElapsedTimer t;
  qint64 ns = 0, worst = 0;
  int n = 0, saved = 0, items = 0, laidOut = 0, paras = 0;
  for (auto _ : state) {
    for (int k = 0; k < ids.size(); ++k) {
      if (k % 2 == 0)
        if (TXqvRichViewEdit* e = r.Editor()) {
          QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
          QApplication::sendEvent(e, &press);
          ++saved;
        }
      Settle();
      if (TXqvRichViewEdit* e = r.Editor()) e->RichViewEdit().Layout().FormattedParagraphs = 0;
      t.start();
      XqvUI->SetCurrentTopic(ids[k]);
      if (!WaitFor([&] { return XqvUI->GetCurrentTopic() == ids[k]; })) {
        state.SkipWithError("the topic did not become current");
        return;
      }
      Settle();
      if (TXqvRichViewEdit* e = r.Editor()) {
        e->viewport()->repaint();
        items += e->RichViewEdit().RVData().ItemCount();
        laidOut += e->RichViewEdit().Layout().FormattedParagraphs;
        const TCustomRVData& d = e->RichViewEdit().RVData();
        for (int i = 0; i < d.ItemCount(); ++i) paras += d.IsParaStart(i) ? 1 : 0;
      }
      const qint64 one = t.nsecsElapsed();
      ns += one;
      worst = std::max(worst, one);
      ++n;
    }
  }
  state.counters["ms_per_switch"] = double(ns) / 1e6 / double(qMax(1, n));
  state.counters["ms_worst"] = double(worst) / 1e6;
  state.counters["items_per_topic"] = double(items) / double(qMax(1, n));
  state.counters["saves"] = saved;
  // Paragraphs laid out per paragraph of the topic shown (1: once each).
  state.counters["layouts_per_paragraph"] = double(laidOut) / double(qMax(1, paras));
}
BENCHMARK(BM_TopicSwitch)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the program starts: the time zone read once, not at every local
  // date-time conversion.
  if (!std::getenv("TZ") && ::access("/etc/localtime", R_OK) == 0) ::setenv("TZ", ":/etc/localtime", 0);
  // The program's settings stay out of the user's.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  if (!QFile::exists(ProjectPath())) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(MakeProject());
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      QFile::remove(ProjectPath());
      std::fprintf(stderr, "making the project failed (%d)\n", status);
      return 1;
    }
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The window run goes before the application object.
  if (TXqvProjects::GetProjectIsOpen()) XqvProjects->CloseProject();
  std::_Exit(0);
}
