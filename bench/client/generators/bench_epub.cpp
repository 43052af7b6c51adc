// The ePub generator against pandoc's epub3 writer on the same text. The
// corpus of the website bench (N topics of about 1.4 KB of Markdown) is read
// once into a project with a build "Book" on the default ePub template, and
// written once as one Markdown file (a "# Topic i" heading per topic). Each
// iteration then runs, as whole processes, "xqv10 p.xqv -silent build
// -only=Book" and "pandoc -f markdown -t epub3", the order alternating from
// one iteration to the next, and records for both the wall time, the CPU
// time and the peak resident size. The counters give the medians and the
// highest peak. Without pandoc on the PATH only xqv10 is timed. (The
// program's main is the website bench's.)
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>

#include "BenchCorpus.h"

namespace {

using namespace xqvbench;

struct TBook {
  QTemporaryDir Dir;
  QString Project, Markdown;
  bool Ready = false;
};

// Made once per topic count, before any timing.
TBook& Book(int aTopics) {
  static std::map<int, std::unique_ptr<TBook>> made;
  auto& b = made[aTopics];
  if (b) return *b;
  b = std::make_unique<TBook>();
  if (qEnvironmentVariableIsSet("XQV_BENCH_KEEP")) {
    b->Dir.setAutoRemove(false);
    std::fprintf(stderr, "books of %d topics: %s\n", aTopics, qPrintable(b->Dir.path()));
  }
  b->Project = b->Dir.filePath(QStringLiteral("p/p.xqv"));
  b->Markdown = b->Dir.filePath(QStringLiteral("pandoc/book.md"));
  QDir().mkpath(b->Dir.filePath(QStringLiteral("p")));
  QDir().mkpath(b->Dir.filePath(QStringLiteral("pandoc")));
  if (!WriteBookMarkdown(b->Markdown, aTopics, "---\ntitle: Bench\nlang: en\n---\n\n")) return *b;
  const QString project = b->Project;
  const TUsage made_ = Measure([&] {
    return MakeProject(project, aTopics, QStringLiteral(".xhtml"), QStringLiteral("Book"), QStringLiteral("epub"),
                       QStringLiteral("book/book.epub"));
  });
  b->Ready = made_.Status == 0;
  return *b;
}

void BM_EpubAgainstPandoc(benchmark::State& state) {
  const int topics = int(state.range(0));
  TBook& b = Book(topics);
  if (!b.Ready) {
    state.SkipWithError("the project could not be made");
    return;
  }
  const bool pandoc = HavePandoc();
  TSeries xqv, pandocs;
  const QByteArray project = b.Project.toLocal8Bit();
  const QByteArray markdown = b.Markdown.toLocal8Bit();
  const QByteArray pandocOut = QFileInfo(b.Markdown).absoluteDir().filePath(QStringLiteral("book.epub")).toLocal8Bit();
  const QString book = QFileInfo(b.Project).absoluteDir().filePath(QStringLiteral("book/book.epub"));
  bool pandocFirst = false;
  for (auto _ : state) {
    TUsage x, p;
    const auto runPandoc = [&] {
      if (!pandoc) return;
      p = Measure([&] {
        execlp("pandoc", "pandoc", "-f", "markdown", "-t", "epub3", "-o", pandocOut.constData(), markdown.constData(),
               static_cast<char*>(nullptr));
        return 8;
      });
    };
    if (pandocFirst) runPandoc();
    QFile::remove(book);
    x = Measure([&] { return RunXqv10(project, "Book"); });
    if (!pandocFirst) runPandoc();
    pandocFirst = !pandocFirst;
    if (x.Status != 0 || !QFileInfo(book).isFile()) {
      state.SkipWithError("the generation failed");
      return;
    }
    if (pandoc && p.Status != 0) {
      state.SkipWithError("pandoc failed");
      return;
    }
    state.SetIterationTime(x.Wall);
    xqv.Add(x);
    pandocs.Add(p);
  }
  xqv.Report(state, "xqv");
  if (pandoc) pandocs.Report(state, "pandoc");
}

BENCHMARK(BM_EpubAgainstPandoc)->Arg(500)->Arg(5000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
