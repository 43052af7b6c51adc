// The website generator against Hugo, and the Word generator against
// pandoc (the same Markdown text, all topics in one file, to DOCX). From a fixed seed, N topics of about
// 1.4 KB of Markdown each (two headings, paragraphs, a list, a link to the
// next topic, a table, bold and italic) are written once as a Hugo site
// (front matter, four minimal layouts) and read once into a project through
// the Markdown reader, with a build "Web" on the default template. Each
// iteration then runs, as separate processes and one after the other, a
// whole generation of "Web" and "hugo --quiet", and records for both the
// wall time, the CPU time (user + system) and the peak resident size that
// wait4 reports.
//
// The generation process is this program forked: it builds the program's
// container, opens the project and compiles the build, as the console build
// will. The counters are means over the iterations (run with
// --benchmark_repetitions for medians). Without hugo on the PATH only the
// generation is timed.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "Xqv.Cli.Generators.Html.h"
#include "Xqv.Cli.Generators.Word.h"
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

// The program's set-up in a child process: container, function objects,
// data connection, the project opened (made first when aTopics > 0).
int InChild(const QString& aProject, int aTopics, const QString& anOutput, bool isWord = false) {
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
  if (aTopics > 0) {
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
    const QString manual = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(manual, QStringLiteral("Manual"));
    XqvBuilds->SetBuildKind(manual, QStringLiteral("word"));
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    return 0;
  }
  if (XqvProjects->OpenProject(aProject, false).isEmpty()) return 5;
  QString build;
  for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList())
    if (b.Name == QLatin1String(isWord ? "Manual" : "Web")) build = b.Id;
  std::unique_ptr<TXqvGeneratorBase> made;
  if (isWord)
    made = std::make_unique<TXqvGeneratorWord>();
  else
    made = std::make_unique<TXqvGeneratorHtml>();
  TXqvGeneratorBase& g = *made;
  g.SetAssociatedBuildId(build);
  // XQV_BENCH_LOG=1 prints the generation log with the time of each line.
  if (qEnvironmentVariableIsSet("XQV_BENCH_LOG")) {
    const auto start = std::chrono::steady_clock::now();
    g.OnLog = [start](TXqvObject*, const QString& aLine, TXqvGeneratorLogType aType, int) {
      if (aType == TXqvGeneratorLogType::ltVolatile) return;
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(stderr, "%8.3f %s\n", t, aLine.toUtf8().constData());
    };
  }
  const bool ok = g.Compile(anOutput, isWord ? QStringLiteral(XQV_BIN_DIR "/Templates/word/default")
                                             : QStringLiteral(XQV_BIN_DIR "/Templates/html/default"));
  XqvProjects->CloseProject();
  return ok ? 0 : 6;
}

struct TSites {
  QTemporaryDir Dir;
  QString Project, Hugo, Pandoc;
  bool Ready = false;
};

// Made once per topic count, before any timing.
TSites& Sites(int aTopics) {
  static std::map<int, std::unique_ptr<TSites>> made;
  auto& s = made[aTopics];
  if (s) return *s;
  s = std::make_unique<TSites>();
  s->Project = s->Dir.filePath(QStringLiteral("p/p.xqv"));
  s->Hugo = s->Dir.filePath(QStringLiteral("hugo"));
  s->Pandoc = s->Dir.filePath(QStringLiteral("all.md"));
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
  QByteArray all;
  for (int i = 0; i < aTopics; ++i) {
    const QByteArray md = TopicMarkdown(random, i, aTopics, true);
    put(hugo.filePath(QStringLiteral("content/%1.md").arg(HelpId(i))),
        QStringLiteral("---\ntitle: \"Topic %1\"\nweight: %1\n---\n\n").arg(i).toUtf8() + md);
    all += QStringLiteral("# Topic %1\n\n").arg(i).toUtf8() + md + '\n';
  }
  put(s->Pandoc, all);
  const QString project = s->Project;
  const TUsage made_ = Measure([&] { return InChild(project, aTopics, QString()); });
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
  TUsage xqvSum, hugoSum;
  int runs = 0;
  const QString out = s.Dir.filePath(QStringLiteral("site/index.html"));
  const QString project = s.Project;
  const QByteArray hugoDir = s.Hugo.toLocal8Bit();
  for (auto _ : state) {
    QDir(s.Dir.filePath(QStringLiteral("site"))).removeRecursively();
    const TUsage x = Measure([&] { return InChild(project, 0, out); });
    if (x.Status != 0) {
      state.SkipWithError("the generation failed");
      return;
    }
    TUsage h;
    if (hugo) {
      h = Measure([&] {
        if (chdir(hugoDir.constData()) != 0) return 7;
        execlp("hugo", "hugo", "--quiet", static_cast<char*>(nullptr));
        return 8;
      });
    }
    state.SetIterationTime(x.Wall);
    xqvSum.Wall += x.Wall;
    xqvSum.Cpu += x.Cpu;
    xqvSum.PeakMiB = std::max(xqvSum.PeakMiB, x.PeakMiB);
    hugoSum.Wall += h.Wall;
    hugoSum.Cpu += h.Cpu;
    hugoSum.PeakMiB = std::max(hugoSum.PeakMiB, h.PeakMiB);
    ++runs;
  }
  if (runs == 0) return;
  state.counters["xqv_wall_s"] = xqvSum.Wall / runs;
  state.counters["xqv_cpu_s"] = xqvSum.Cpu / runs;
  state.counters["xqv_peak_MiB"] = xqvSum.PeakMiB;
  if (hugo) {
    state.counters["hugo_wall_s"] = hugoSum.Wall / runs;
    state.counters["hugo_cpu_s"] = hugoSum.Cpu / runs;
    state.counters["hugo_peak_MiB"] = hugoSum.PeakMiB;
  }
}

// The Word generation of build "Manual" (DOCX, default template) beside
// "pandoc -f markdown -o out.docx" on the same text in one file.
void BM_WordAgainstPandoc(benchmark::State& state) {
  const int topics = int(state.range(0));
  TSites& s = Sites(topics);
  if (!s.Ready) {
    state.SkipWithError("the project could not be made");
    return;
  }
  const bool pandoc = std::system("command -v pandoc > /dev/null 2>&1") == 0;
  TUsage xqvSum, pandocSum;
  int runs = 0;
  const QString out = s.Dir.filePath(QStringLiteral("manual/sample.docx"));
  QDir().mkpath(s.Dir.filePath(QStringLiteral("manual")));
  const QString project = s.Project;
  const QByteArray in = s.Pandoc.toLocal8Bit(), pandocOut = s.Dir.filePath(QStringLiteral("pandoc.docx")).toLocal8Bit();
  for (auto _ : state) {
    const TUsage x = Measure([&] { return InChild(project, 0, out, true); });
    if (x.Status != 0) {
      state.SkipWithError("the generation failed");
      return;
    }
    TUsage p;
    if (pandoc)
      p = Measure([&] {
        execlp("pandoc", "pandoc", "-f", "markdown", "-o", pandocOut.constData(), in.constData(),
               static_cast<char*>(nullptr));
        return 8;
      });
    state.SetIterationTime(x.Wall);
    xqvSum.Wall += x.Wall;
    xqvSum.Cpu += x.Cpu;
    xqvSum.PeakMiB = std::max(xqvSum.PeakMiB, x.PeakMiB);
    pandocSum.Wall += p.Wall;
    pandocSum.Cpu += p.Cpu;
    pandocSum.PeakMiB = std::max(pandocSum.PeakMiB, p.PeakMiB);
    ++runs;
  }
  if (runs == 0) return;
  state.counters["xqv_wall_s"] = xqvSum.Wall / runs;
  state.counters["xqv_cpu_s"] = xqvSum.Cpu / runs;
  state.counters["xqv_peak_MiB"] = xqvSum.PeakMiB;
  if (pandoc) {
    state.counters["pandoc_wall_s"] = pandocSum.Wall / runs;
    state.counters["pandoc_cpu_s"] = pandocSum.Cpu / runs;
    state.counters["pandoc_peak_MiB"] = pandocSum.PeakMiB;
  }
}

BENCHMARK(BM_WordAgainstPandoc)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WebsiteAgainstHugo)->Arg(5000)->Arg(50000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
