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
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "BenchCorpus.h"

namespace {

using namespace xqvbench;

// The Markdown of topic i as Hugo reads it: the link goes to the next page's
// folder.
QByteArray HugoMarkdown(std::mt19937& aRandom, int i, int aCount) {
  return TopicMarkdown(aRandom, i, aCount, QStringLiteral("/")).replace("](t", "](../t");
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
            HugoMarkdown(random, i, aTopics));
  const QString project = s->Project;
  const TUsage made_ = Measure([&] {
    return MakeProject(project, aTopics, QStringLiteral(".html"), QStringLiteral("Web"), QStringLiteral("html"),
                       QStringLiteral("site/index.html"));
  });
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
  TSeries xqv, hugos;
  const QByteArray project = s.Project.toLocal8Bit();
  const QByteArray hugoDir = s.Hugo.toLocal8Bit();
  const QString site = QFileInfo(s.Project).absoluteDir().filePath(QStringLiteral("site"));
  // The desktop's recently-used list (which every open of a project rewrites)
  // is the bench's own: neither read from nor added to the user's.
  const QByteArray dataHome = s.Dir.filePath(QStringLiteral("data")).toLocal8Bit();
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
    x = Measure([&] {
      setenv("XDG_DATA_HOME", dataHome.constData(), 1);
      return RunXqv10(project, "Web");
    });
    if (!hugoFirst) runHugo();
    hugoFirst = !hugoFirst;
    if (x.Status != 0) {
      state.SkipWithError("the generation failed");
      return;
    }
    state.SetIterationTime(x.Wall);
    xqv.Add(x);
    hugos.Add(h);
  }
  xqv.Report(state, "xqv");
  if (hugo) hugos.Report(state, "hugo");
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
