// The website generator against Hugo. From a fixed seed, N topics of about
// 1.4 KB of Markdown each (two headings, paragraphs, a list, a link to the
// next topic, a table, bold and italic) are written once as a Hugo site
// (front matter, four minimal layouts) and read once into a project through
// the Markdown reader, with a build "Web" on the default template. Each
// iteration then runs, as whole processes, "xqv10 p.xqv -silent build
// -only=Web" and "hugo --quiet", interleaved (the order alternates from one
// iteration to the next so that neither always runs on a warmer cache), and
// records for both the wall time, the CPU time (user + system) and the peak
// resident size that wait4 reports. The counters give the median wall and
// CPU time of the iterations and the highest peak. Without hugo on the PATH
// only xqv10 is timed. 500 and 5,000 topics run by default; 50,000 only when
// asked for (see the end of the file).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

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

// The Markdown body of topic i (about 1.4 KB).
QByteArray TopicMarkdown(std::mt19937& aRandom, int i, int aCount, bool forHugo) {
  const QString next = HelpId((i + 1) % aCount);
  const QString link = forHugo ? QStringLiteral("../%1/").arg(next) : next + QStringLiteral(".html");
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
// connection, aTopics topics read through the Markdown reader, the build.
int MakeProject(const QString& aProject, int aTopics) {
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
  {
    if (XqvProjects->NewProject(aProject).isEmpty()) return 3;
    std::mt19937 random(20261227);
    XqvTopics_Fast->RefreshCache();
    QString first;
    for (int i = 0; i < aTopics; ++i) {
      const QString id = XqvTopics_Fast->CreateTopic_Fast(QStringLiteral("Topic %1").arg(i), 0, QString(), QString(), -1);
      XqvTopics->SetTopicHelpId(id, HelpId(i));
      if (first.isEmpty()) first = id;
      const QString md = QDir(QFileInfo(aProject).absolutePath()).filePath(QStringLiteral("topic.md"));
      QFile f(md);
      if (!f.open(QIODevice::WriteOnly)) return 4;
      f.write(TopicMarkdown(random, i, aTopics, false));
      f.close();
      QObject* e = XqvEditor->CreateTemporaryEditor();
      XqvEditor->InsertFile(e, md);
      XqvEditor->SetAsTopicContent(e, id);
      XqvEditor->DestroyTemporaryEditor(e);
    }
    XqvProjects->SetProjectDefaultTopic(first);
    const QString build = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(build, QStringLiteral("Web"));
    XqvBuilds->SetBuildKind(build, QStringLiteral("html"));
    XqvBuilds->SetBuildOutput(build, QFileInfo(aProject).absoluteDir().filePath(QStringLiteral("site/index.html")));
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    return 0;
  }
  return 5;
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
  execl(exe.constData(), "xqv10", aProject.constData(), "-silent", "build", "-only=Web", static_cast<char*>(nullptr));
  return 8;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct TSites {
  QTemporaryDir Dir;
  QString Project, Hugo;
  bool Ready = false;
};

// Made once per topic count, before any timing.
TSites& Sites(int aTopics) {
  static std::map<int, std::unique_ptr<TSites>> made;
  auto& s = made[aTopics];
  if (s) return *s;
  s = std::make_unique<TSites>();
  // XQV_BENCH_KEEP=1 keeps the sites (and names their folder) for profiling.
  if (qEnvironmentVariableIsSet("XQV_BENCH_KEEP")) {
    s->Dir.setAutoRemove(false);
    std::fprintf(stderr, "sites of %d topics: %s\n", aTopics, qPrintable(s->Dir.path()));
  }
  s->Project = s->Dir.filePath(QStringLiteral("p/p.xqv"));
  s->Hugo = s->Dir.filePath(QStringLiteral("hugo"));
  QDir().mkpath(s->Dir.filePath(QStringLiteral("p")));
  const QDir hugo(s->Hugo);
  QDir().mkpath(hugo.filePath(QStringLiteral("content")));
  QDir().mkpath(hugo.filePath(QStringLiteral("layouts/_default")));
  const auto put = [](const QString& aPath, const QByteArray& aText) {
    QFile f(aPath);
    if (f.open(QIODevice::WriteOnly)) f.write(aText);
  };
  put(hugo.filePath(QStringLiteral("config.toml")),
      "baseURL = \"/\"\ntitle = \"Bench\"\nrelativeURLs = true\nuglyURLs = false\n"
      "disableKinds = [\"taxonomy\", \"term\", \"RSS\", \"sitemap\"]\n");
  put(hugo.filePath(QStringLiteral("layouts/_default/baseof.html")),
      "<!DOCTYPE html><html><head><title>{{ .Title }}</title></head><body>{{ block \"main\" . }}{{ end }}</body></html>\n");
  put(hugo.filePath(QStringLiteral("layouts/_default/single.html")),
      "{{ define \"main\" }}<h1>{{ .Title }}</h1>{{ .Content }}"
      "{{ with .PrevInSection }}<a href=\"{{ .RelPermalink }}\">prev</a>{{ end }}"
      "{{ with .NextInSection }}<a href=\"{{ .RelPermalink }}\">next</a>{{ end }}{{ end }}\n");
  put(hugo.filePath(QStringLiteral("layouts/_default/list.html")),
      "{{ define \"main\" }}<ul>{{ range .Pages }}<li><a href=\"{{ .RelPermalink }}\">{{ .Title }}</a></li>"
      "{{ end }}</ul>{{ end }}\n");
  put(hugo.filePath(QStringLiteral("layouts/index.html")),
      "{{ define \"main\" }}<ul>{{ range .Site.RegularPages }}<li><a href=\"{{ .RelPermalink }}\">{{ .Title }}</a>"
      "</li>{{ end }}</ul>{{ end }}\n");
  std::mt19937 random(20261227);
  for (int i = 0; i < aTopics; ++i)
    put(hugo.filePath(QStringLiteral("content/%1.md").arg(HelpId(i))),
        QStringLiteral("---\ntitle: \"Topic %1\"\nweight: %1\n---\n\n").arg(i).toUtf8() +
            TopicMarkdown(random, i, aTopics, true));
  const QString project = s->Project;
  const TUsage made_ = Measure([&] { return MakeProject(project, aTopics); });
  s->Ready = made_.Status == 0;
  return *s;
}

bool HaveHugo() { return std::system("command -v hugo > /dev/null 2>&1") == 0; }

void BM_WebsiteAgainstHugo(benchmark::State& state) {
  const int topics = int(state.range(0));
  TSites& s = Sites(topics);
  if (!s.Ready) {
    state.SkipWithError("the project could not be made");
    return;
  }
  const bool hugo = HaveHugo();
  std::vector<double> xqvWall, xqvCpu, hugoWall, hugoCpu;
  double xqvPeak = 0, hugoPeak = 0;
  const QByteArray project = s.Project.toLocal8Bit();
  const QByteArray hugoDir = s.Hugo.toLocal8Bit();
  const QString site = QFileInfo(s.Project).absoluteDir().filePath(QStringLiteral("site"));
  bool hugoFirst = false;
  for (auto _ : state) {
    TUsage x, h;
    const auto runHugo = [&] {
      if (!hugo) return;
      h = Measure([&] {
        if (chdir(hugoDir.constData()) != 0) return 7;
        execlp("hugo", "hugo", "--quiet", static_cast<char*>(nullptr));
        return 8;
      });
    };
    if (hugoFirst) runHugo();
    QDir(site).removeRecursively();
    x = Measure([&] { return RunXqv10(project); });
    if (!hugoFirst) runHugo();
    hugoFirst = !hugoFirst;
    if (x.Status != 0) {
      state.SkipWithError("the generation failed");
      return;
    }
    state.SetIterationTime(x.Wall);
    xqvWall.push_back(x.Wall);
    xqvCpu.push_back(x.Cpu);
    xqvPeak = std::max(xqvPeak, x.PeakMiB);
    hugoWall.push_back(h.Wall);
    hugoCpu.push_back(h.Cpu);
    hugoPeak = std::max(hugoPeak, h.PeakMiB);
  }
  if (xqvWall.empty()) return;
  state.counters["xqv_wall_s"] = Median(xqvWall);
  state.counters["xqv_cpu_s"] = Median(xqvCpu);
  state.counters["xqv_peak_MiB"] = xqvPeak;
  if (hugo) {
    state.counters["hugo_wall_s"] = Median(hugoWall);
    state.counters["hugo_cpu_s"] = Median(hugoCpu);
    state.counters["hugo_peak_MiB"] = hugoPeak;
  }
}

BENCHMARK(BM_WebsiteAgainstHugo)->Arg(500)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// 50,000 topics take some minutes to set up (the project and the Hugo site)
// and about a minute to time: only with XQV_BENCH_LARGE=1, e.g.
//   XQV_BENCH_LARGE=1 bench_client_generators --benchmark_filter=/50000/
[[maybe_unused]] const bool kLargeRegistered = [] {
  if (qEnvironmentVariableIsSet("XQV_BENCH_LARGE"))
    benchmark::RegisterBenchmark("BM_WebsiteAgainstHugo", BM_WebsiteAgainstHugo)
        ->Arg(50000)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
