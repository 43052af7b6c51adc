// The Word generator against pandoc's DOCX writer on the same text. The
// corpus of the website bench (N topics of about 1.4 KB of Markdown) is read
// once into a project with a build "Manual" on the default Word template
// (DOCX), and written once as one Markdown file (a "# Topic i" heading per
// topic). Each iteration then runs, as whole processes, "xqv10 p.xqv -silent
// build -only=Manual" and "pandoc -f markdown -o manual.docx", the order
// alternating from one iteration to the next so that neither always runs on
// a warmer cache, and records for both the wall time, the CPU time and the
// peak resident size. The counters give the medians and the highest peak.
// Without pandoc on the PATH only xqv10 is timed. (The program's main is the
// website bench's.)
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>
#include <string>

#include "BenchCorpus.h"

namespace {

using namespace xqvbench;

struct TManual {
  QTemporaryDir Dir;
  QString Project, Markdown;
  bool Ready = false;
};

// Made once per topic count, before any timing.
TManual& Manual(int aTopics) {
  static std::map<int, std::unique_ptr<TManual>> made;
  auto& m = made[aTopics];
  if (m) return *m;
  m = std::make_unique<TManual>();
  // XQV_BENCH_KEEP=1 keeps the projects (and names their folder) for profiling.
  if (qEnvironmentVariableIsSet("XQV_BENCH_KEEP")) {
    m->Dir.setAutoRemove(false);
    std::fprintf(stderr, "manuals of %d topics: %s\n", aTopics, qPrintable(m->Dir.path()));
  }
  m->Project = m->Dir.filePath(QStringLiteral("p/p.xqv"));
  m->Markdown = m->Dir.filePath(QStringLiteral("pandoc/manual.md"));
  QDir().mkpath(m->Dir.filePath(QStringLiteral("p/Manual")));
  QDir().mkpath(m->Dir.filePath(QStringLiteral("pandoc")));
  if (!WriteBookMarkdown(m->Markdown, aTopics)) return *m;
  const QString project = m->Project;
  const TUsage made_ = Measure([&] {
    return MakeProject(project, aTopics, QStringLiteral(".html"), QStringLiteral("Manual"), QStringLiteral("word"),
                       QStringLiteral("Manual/manual.docx"));
  });
  m->Ready = made_.Status == 0;
  return *m;
}

void BM_WordAgainstPandoc(benchmark::State& state) {
  const int topics = int(state.range(0));
  TManual& m = Manual(topics);
  if (!m.Ready) {
    state.SkipWithError("the project could not be made");
    return;
  }
  const bool pandoc = HavePandoc();
  TSeries xqv, pandocs;
  const QByteArray project = m.Project.toLocal8Bit();
  const QByteArray markdown = m.Markdown.toLocal8Bit();
  const QString pandocDocx = QFileInfo(m.Markdown).absoluteDir().filePath(QStringLiteral("manual.docx"));
  const QByteArray pandocOut = pandocDocx.toLocal8Bit();
  const QString docx = QFileInfo(m.Project).absoluteDir().filePath(QStringLiteral("Manual/manual.docx"));
  bool pandocFirst = false;
  for (auto _ : state) {
    TUsage x, p;
    const auto runPandoc = [&] {
      if (!pandoc) return;
      QFile::remove(pandocDocx);
      p = Measure([&] {
        execlp("pandoc", "pandoc", "-f", "markdown", "-o", pandocOut.constData(), markdown.constData(),
               static_cast<char*>(nullptr));
        return 8;
      });
    };
    if (pandocFirst) runPandoc();
    QFile::remove(docx);
    x = Measure([&] { return RunXqv10(project, "Manual"); });
    if (!pandocFirst) runPandoc();
    pandocFirst = !pandocFirst;
    if (x.Status != 0 || !QFileInfo(docx).isFile()) {
      state.SkipWithError("the generation failed");
      return;
    }
    if (pandoc && p.Status != 0) {
      state.SkipWithError("pandoc failed");
      return;
    }
    state.SetIterationTime(x.Wall);
    xqv.Add(x);
    if (pandoc) pandocs.Add(p);
  }
  xqv.Report(state, "xqv");
  pandocs.Report(state, "pandoc");
}

BENCHMARK(BM_WordAgainstPandoc)->Arg(500)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
