// The PDF generator against LibreOffice. The corpus of the generator benches
// (N topics of about 1.4 KB of Markdown) goes into a project with a build
// "Print" (pdf, default template) and a build "Manual" (word), whose DOCX is
// made once, untimed. Each iteration then runs, as whole processes and
// interleaved, "xqv10 p.xqv -silent build -only=Print" and LibreOffice
// converting that DOCX to PDF ("soffice --headless --convert-to pdf", with a
// profile made beforehand), and records wall time, CPU time and peak
// resident size. The counters give the medians, the highest peaks and the
// page counts of both files. Without soffice only xqv10 is timed.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>

#include <cstdlib>
#include <map>

#include "BenchCorpus.h"

namespace {

using namespace xqvbench;

// Quiet unless XQV_BENCH_LOG=1.
void Quiet() {
  if (qEnvironmentVariableIsSet("XQV_BENCH_LOG")) return;
  const int nul = open("/dev/null", O_WRONLY);
  if (nul < 0) return;
  dup2(nul, 1);
  dup2(nul, 2);
  close(nul);
}

int RunSoffice(const QByteArray& aProfile, const QByteArray& anOutDir, const QByteArray& aDocx) {
  Quiet();
  const QByteArray env = QByteArrayLiteral("-env:UserInstallation=file://") + aProfile;
  execlp("soffice", "soffice", env.constData(), "--headless", "--convert-to", "pdf", "--outdir", anOutDir.constData(),
         aDocx.constData(), static_cast<char*>(nullptr));
  return 8;
}

int PageCount(const QString& aPdf) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {aPdf});
  if (!p.waitForFinished(60000)) return 0;
  return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()))
      .captured(1).toInt();
}

bool HaveSoffice() { return std::system("command -v soffice > /dev/null 2>&1") == 0; }

struct TProject {
  QTemporaryDir Dir;
  QString Project, Pdf, Docx, LoOut, Profile;
  bool Ready = false;
};

// Made once per topic count, before any timing: the project, the DOCX and
// LibreOffice's profile.
TProject& Project(int aTopics) {
  static std::map<int, std::unique_ptr<TProject>> made;
  auto& s = made[aTopics];
  if (s) return *s;
  s = std::make_unique<TProject>();
  if (qEnvironmentVariableIsSet("XQV_BENCH_KEEP")) {
    s->Dir.setAutoRemove(false);
    std::fprintf(stderr, "project of %d topics: %s\n", aTopics, qPrintable(s->Dir.path()));
  }
  const QDir dir(s->Dir.path());
  QDir().mkpath(dir.filePath(QStringLiteral("p")));
  s->Project = dir.filePath(QStringLiteral("p/p.xqv"));
  s->Pdf = dir.filePath(QStringLiteral("p/Print/manual.pdf"));
  s->Docx = dir.filePath(QStringLiteral("p/Manual/manual.docx"));
  s->LoOut = dir.filePath(QStringLiteral("lo"));
  s->Profile = dir.filePath(QStringLiteral("profile"));
  const QString project = s->Project;
  const std::vector<TBuild> builds{{QStringLiteral("Print"), QStringLiteral("pdf"), QStringLiteral("Print/manual.pdf")},
                                   {QStringLiteral("Manual"), QStringLiteral("word"),
                                    QStringLiteral("Manual/manual.docx")}};
  if (Measure([&] { return MakeProject(project, aTopics, QStringLiteral(".html"), builds); }).Status != 0) return *s;
  const QByteArray p = project.toLocal8Bit();
  if (Measure([&] { return RunXqv10(p, "Manual"); }).Status != 0 || !QFileInfo(s->Docx).isFile()) return *s;
  if (HaveSoffice()) {
    // The profile is made by a first conversion of a small file.
    QDir().mkpath(s->LoOut);
    const QString tiny = dir.filePath(QStringLiteral("tiny.txt"));
    QFile f(tiny);
    if (f.open(QIODevice::WriteOnly)) f.write("profile\n");
    f.close();
    const QByteArray profile = s->Profile.toLocal8Bit(), out = s->LoOut.toLocal8Bit(), t = tiny.toLocal8Bit();
    Measure([&] { return RunSoffice(profile, out, t); });
  }
  s->Ready = true;
  return *s;
}

void BM_PdfAgainstLibreOffice(benchmark::State& state) {
  const int topics = int(state.range(0));
  TProject& s = Project(topics);
  if (!s.Ready) {
    state.SkipWithError("the project could not be made");
    return;
  }
  const bool lo = HaveSoffice();
  TSeries xqv, los;
  const QByteArray project = s.Project.toLocal8Bit(), profile = s.Profile.toLocal8Bit(),
                   out = s.LoOut.toLocal8Bit(), docx = s.Docx.toLocal8Bit();
  bool loFirst = false;
  for (auto _ : state) {
    TUsage x, l;
    const auto runLo = [&] {
      if (lo) l = Measure([&] { return RunSoffice(profile, out, docx); });
    };
    if (loFirst) runLo();
    QFile::remove(s.Pdf);
    x = Measure([&] { return RunXqv10(project, "Print"); });
    if (!loFirst) runLo();
    loFirst = !loFirst;
    if (x.Status != 0) {
      state.SkipWithError("the generation failed");
      return;
    }
    state.SetIterationTime(x.Wall);
    xqv.Add(x);
    los.Add(l);
  }
  if (xqv.Wall.empty()) return;
  xqv.Report(state, "xqv");
  state.counters["xqv_pages"] = PageCount(s.Pdf);
  if (lo) {
    los.Report(state, "lo");
    state.counters["lo_pages"] = PageCount(QDir(s.LoOut).filePath(QStringLiteral("manual.pdf")));
  }
}

BENCHMARK(BM_PdfAgainstLibreOffice)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
