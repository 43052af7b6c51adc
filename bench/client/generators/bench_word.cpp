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
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "BenchCorpus.h"

namespace {

using namespace benchcorpus;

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
      const int next = (i + 1) % aTopics;
      // The link names the next topic's page in the project's text and its
      // heading in pandoc's.
      topics << TopicMarkdown(forProject, i, HelpId(next) + QStringLiteral(".html"));
      all += QStringLiteral("# Topic %1\n\n").arg(i).toUtf8() +
             TopicMarkdown(forPandoc, i, QStringLiteral("#topic-%1").arg(next)) + '\n';
    }
  }
  QFile f(s->Markdown);
  if (!f.open(QIODevice::WriteOnly) || f.write(all) != all.size()) return *s;
  f.close();
  const QString project = s->Project, output = s->Output;
  const TUsage made_ = Measure(
      [&] { return MakeProject(project, topics, QStringLiteral("Manual"), QStringLiteral("word"), output); });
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
  TSeries xqv, pandocs;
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
    x = Measure([&] { return RunXqv10(project, "Manual"); });
    if (!pandocFirst) runPandoc();
    pandocFirst = !pandocFirst;
    if (x.Status != 0 || !QFileInfo(s.Output).isFile()) {
      state.SkipWithError("the generation failed");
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
