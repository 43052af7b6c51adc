// The Word generator against pandoc. From a fixed seed, N topics of about
// 1.4 KB of Markdown each (two headings, paragraphs, a list, a link to the
// next topic, a table, bold and italic) are written once as one Markdown
// file ("# Topic i" before each topic's text) and read once into a project
// through the Markdown reader, with a build "Manual" (word, DOCX, default
// template). Each iteration then runs, as whole processes, "xqv10 p.xqv
// -silent build -only=Manual" and "pandoc -f markdown -o pandoc.docx
// all.md", interleaved (the order alternates from one iteration to the next
// so that neither always runs on a warmer cache), and records for both the
// wall time, the CPU time (user + system) and the peak resident size that
// wait4 reports. The counters give the median wall and CPU time of the
// iterations and the highest peak. Without pandoc on the PATH only xqv10 is
// timed. The program's main is the website bench's (same executable).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "Xqv.Cli.Init.h"
#include "Xqv.Di.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

const char* const kWords[] = {"alpha", "river", "stone", "cloud", "garden", "window", "signal", "paper", "orbit",
                              "lantern", "meadow", "copper", "harbor", "violet", "engine", "forest", "marble",
                              "pocket", "summit", "thread", "valley", "winter", "canvas", "needle"};

QString Words(std::mt19937& aRandom, int aCount) {
  std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
  QString r;
  for (int i = 0; i < aCount; ++i) {
    if (i) r += u' ';
    r += QLatin1String(kWords[pick(aRandom)]);
  }
  return r;
}

QString HelpId(int i) { return QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')); }

// The Markdown body of topic i (about 1.4 KB); the link names the next
// topic's heading anchor in pandoc's text and its page in the project's.
QByteArray TopicMarkdown(std::mt19937& aRandom, int i, int aCount, bool forPandoc) {
  const int next = (i + 1) % aCount;
  const QString link = forPandoc ? QStringLiteral("#topic-%1").arg(next) : HelpId(next) + QStringLiteral(".html");
  QString md;
  md += QStringLiteral("## ") + Words(aRandom, 3) + QStringLiteral("\n\n");
  md += Words(aRandom, 40) + QStringLiteral(" **") + Words(aRandom, 2) + QStringLiteral("** and *") +
        Words(aRandom, 2) + QStringLiteral("* ") + Words(aRandom, 30) + QStringLiteral(".\n\n");
  for (int k = 0; k < 4; ++k) md += QStringLiteral("- ") + Words(aRandom, 5) + u'\n';
  md += QStringLiteral("\nSee [the next topic](") + link + QStringLiteral(").\n\n");
  md += QStringLiteral("## ") + Words(aRandom, 2) + QStringLiteral("\n\n") + Words(aRandom, 45) +
        QStringLiteral(".\n\n");
  md += QStringLiteral("| Name | Value | Note |\n|---|---|---|\n");
  for (int k = 0; k < 3; ++k)
    md += QStringLiteral("| %1 | %2 | %3 |\n").arg(Words(aRandom, 1)).arg(k * 7 + i % 13).arg(Words(aRandom, 2));
  md += u'\n' + Words(aRandom, 25) + QStringLiteral(".\n");
  return md.toUtf8();
}

struct TUsage {
  double Wall = 0, Cpu = 0, PeakMiB = 0;
  int Status = -1;
};

// Runs aChild in a forked process and measures it.
template <class F>
TUsage Measure(F&& aChild) {
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(aChild());
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  TUsage u;
  u.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u.Cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  u.PeakMiB = ru.ru_maxrss / 1024.0;
  u.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return u;
}

// Makes the project in a child process: container, function objects, data
// connection, the topics read through the Markdown reader, the build.
int MakeProject(const QString& aProject, const QList<QByteArray>& aTopics, const QString& anOutput) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "bench_client_generators";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  TXqvCliInit::BuildDiContainer();
  XqvRegisterFuncObjects();
  XqvRegisterEditor();
  XqvRegisterEditorHelper();
  auto data = std::make_unique<TmodDataConnection>(
      QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
  TXqvCliInit::RunAfterCreateProcedures();
  if (XqvProjects->NewProject(aProject).isEmpty()) return 3;
  XqvTopics_Fast->RefreshCache();
  QString first;
  const QString md = QDir(QFileInfo(aProject).absolutePath()).filePath(QStringLiteral("topic.md"));
  for (int i = 0; i < aTopics.size(); ++i) {
    const QString id = XqvTopics_Fast->CreateTopic_Fast(QStringLiteral("Topic %1").arg(i), 0, QString(), QString(), -1);
    XqvTopics->SetTopicHelpId(id, HelpId(i));
    if (first.isEmpty()) first = id;
    QFile f(md);
    if (!f.open(QIODevice::WriteOnly)) return 4;
    f.write(aTopics[i]);
    f.close();
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertFile(e, md);
    XqvEditor->SetAsTopicContent(e, id);
    XqvEditor->DestroyTemporaryEditor(e);
  }
  XqvProjects->SetProjectDefaultTopic(first);
  const QString build = XqvBuilds->CreateBuild();
  XqvBuilds->SetBuildName(build, QStringLiteral("Manual"));
  XqvBuilds->SetBuildKind(build, QStringLiteral("word"));
  XqvBuilds->SetBuildOutput(build, anOutput);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  return 0;
}

// The console build, as a user runs it; XQV_BENCH_LOG=1 keeps its log lines.
int RunXqv10(const QByteArray& aProject) {
  const QByteArray exe = QByteArrayLiteral(XQV_BIN_DIR "/xqv10");
  if (!qEnvironmentVariableIsSet("XQV_BENCH_LOG")) {
    const int nul = open("/dev/null", O_WRONLY);
    if (nul >= 0) {
      dup2(nul, 1);
      close(nul);
    }
  }
  execl(exe.constData(), "xqv10", aProject.constData(), "-silent", "build", "-only=Manual",
        static_cast<char*>(nullptr));
  return 8;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct TManuals {
  QTemporaryDir Dir;
  QString Project, Output, Markdown, PandocOutput;
  bool Ready = false;
};

// Made once per topic count, before any timing.
TManuals& Manuals(int aTopics) {
  static std::map<int, std::unique_ptr<TManuals>> made;
  auto& s = made[aTopics];
  if (s) return *s;
  s = std::make_unique<TManuals>();
  // XQV_BENCH_KEEP=1 keeps the projects (and names their folder) for profiling.
  if (qEnvironmentVariableIsSet("XQV_BENCH_KEEP")) {
    s->Dir.setAutoRemove(false);
    std::fprintf(stderr, "manuals of %d topics: %s\n", aTopics, qPrintable(s->Dir.path()));
  }
  s->Project = s->Dir.filePath(QStringLiteral("p/p.xqv"));
  s->Output = s->Dir.filePath(QStringLiteral("p/Manual/manual.docx"));
  s->Markdown = s->Dir.filePath(QStringLiteral("all.md"));
  s->PandocOutput = s->Dir.filePath(QStringLiteral("pandoc.docx"));
  QDir().mkpath(s->Dir.filePath(QStringLiteral("p/Manual")));
  // Both texts from the same draw of words: the two differ only in the link.
  QList<QByteArray> topics;
  QByteArray all;
  {
    std::mt19937 forProject(20261227), forPandoc(20261227);
    for (int i = 0; i < aTopics; ++i) {
      topics << TopicMarkdown(forProject, i, aTopics, false);
      all += QStringLiteral("# Topic %1\n\n").arg(i).toUtf8() + TopicMarkdown(forPandoc, i, aTopics, true) + '\n';
    }
  }
  QFile f(s->Markdown);
  if (!f.open(QIODevice::WriteOnly) || f.write(all) != all.size()) return *s;
  f.close();
  const QString project = s->Project, output = s->Output;
  const TUsage made_ = Measure([&] { return MakeProject(project, topics, output); });
  s->Ready = made_.Status == 0;
  return *s;
}

bool HavePandoc() { return std::system("command -v pandoc > /dev/null 2>&1") == 0; }

void BM_WordAgainstPandoc(benchmark::State& state) {
  const int topics = int(state.range(0));
  TManuals& s = Manuals(topics);
  if (!s.Ready) {
    state.SkipWithError("the project could not be made");
    return;
  }
  const bool pandoc = HavePandoc();
  std::vector<double> xqvWall, xqvCpu, pandocWall, pandocCpu;
  double xqvPeak = 0, pandocPeak = 0;
  const QByteArray project = s.Project.toLocal8Bit();
  const QByteArray in = s.Markdown.toLocal8Bit(), out = s.PandocOutput.toLocal8Bit();
  bool pandocFirst = false;
  for (auto _ : state) {
    TUsage x, p;
    const auto runPandoc = [&] {
      if (!pandoc) return;
      QFile::remove(s.PandocOutput);
      p = Measure([&] {
        execlp("pandoc", "pandoc", "-f", "markdown", "-o", out.constData(), in.constData(),
               static_cast<char*>(nullptr));
        return 8;
      });
    };
    if (pandocFirst) runPandoc();
    QFile::remove(s.Output);
    x = Measure([&] { return RunXqv10(project); });
    if (!pandocFirst) runPandoc();
    pandocFirst = !pandocFirst;
    if (x.Status != 0 || !QFileInfo(s.Output).isFile()) {
      state.SkipWithError("the generation failed");
      return;
    }
    state.SetIterationTime(x.Wall);
    xqvWall.push_back(x.Wall);
    xqvCpu.push_back(x.Cpu);
    xqvPeak = std::max(xqvPeak, x.PeakMiB);
    pandocWall.push_back(p.Wall);
    pandocCpu.push_back(p.Cpu);
    pandocPeak = std::max(pandocPeak, p.PeakMiB);
  }
  if (xqvWall.empty()) return;
  state.counters["xqv_wall_s"] = Median(xqvWall);
  state.counters["xqv_cpu_s"] = Median(xqvCpu);
  state.counters["xqv_peak_MiB"] = xqvPeak;
  if (pandoc) {
    state.counters["pandoc_wall_s"] = Median(pandocWall);
    state.counters["pandoc_cpu_s"] = Median(pandocCpu);
    state.counters["pandoc_peak_MiB"] = pandocPeak;
  }
}

BENCHMARK(BM_WordAgainstPandoc)->Arg(500)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
