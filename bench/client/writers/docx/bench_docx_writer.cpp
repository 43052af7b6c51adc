// The DOCX of one document assembled from 5,000 topics (the HTML writer's
// benchmark document, with a small PNG picture in every topic), saved as the
// Word generator saves it: options 920 with headers and footers, into
// memory. Time per save, package size, and the save's peak memory: the
// resident high-water mark is reset before the timed saves (counter
// peak_save_MB) and compared with the document's own resident size
// (document_MB).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>

#include "HtmlFixtures.h"
#include "RVDocXWriter.h"

namespace {

long StatusKb(const char* aKey) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(aKey)) return line.mid(int(qstrlen(aKey))).trimmed().split(' ').value(0).toLong();
  return 0;
}

// Resets the high-water mark to the current resident size.
void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

TRVDocumentData& BigDocument() {
  static TRVDocumentData* doc = [] {
    auto* d = new TRVDocumentData;
    htmltest::AddStyles(d->Style());
    const QByteArray png = htmltest::PngData(32, 24, QColor(40, 120, 200));
    for (int i = 0; i < 5000; ++i) {
      htmltest::AddTopic(*d, i);
      d->AddNL(QStringLiteral("A picture: "), 0, 0);
      TRVGraphicItemInfo* g = d->AddPicture(QStringLiteral("pic%1").arg(i), -1);
      g->GraphicData = png;
      g->GraphicFormat = QStringLiteral("png");
    }
    d->HeaderFooter(rvhfHeader).AddNL(QStringLiteral("Help manual"), 0, 0);
    d->HeaderFooter(rvhfFooter).AddNL(QStringLiteral("Page footer"), 0, 0);
    d->RTFOptions = 920 | rvrtfSaveHeaderFooter;
    d->BindNested();
    return d;
  }();
  return *doc;
}

void BM_DocxOf5000Topics(benchmark::State& state) {
  TRVDocumentData& doc = BigDocument();
  const long documentKb = StatusKb("VmRSS:");
  ResetPeak();
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TRVDocXSaveControl control(doc);
    if (!control.SaveDocXToStream(out)) state.SkipWithError("save failed");
    bytes = out.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["output_MB"] = double(bytes) / 1e6;
  state.counters["document_MB"] = double(documentKb) / 1024;
  state.counters["peak_save_MB"] = double(StatusKb("VmHWM:")) / 1024;
}
BENCHMARK(BM_DocxOf5000Topics)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
