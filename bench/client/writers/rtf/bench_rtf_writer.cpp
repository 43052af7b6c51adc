// The RTF of one document assembled from 5,000 topics (the HTML writer's
// benchmark document, with a small PNG picture in every topic), saved as the
// Word generator saves it: options 920 with headers and footers. Time per
// save, output size, and the save's peak memory: the resident high-water
// mark is reset before the timed saves (counter peak_save_MB) and compared
// with the document's own resident size (document_MB).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>

#include "WritersBenchSupport.h"
#include "RVRTFWriter.h"

namespace {

TRVDocumentData& BigDocument() {
  static TRVDocumentData* doc = [] {
    auto* d = new TRVDocumentData;
    writersbench::AddTopicsWithPicture(*d, 5000, false);
    d->HeaderFooter(rvhfHeader).AddNL(QStringLiteral("Help manual"), 0, 0);
    d->HeaderFooter(rvhfFooter).AddNL(QStringLiteral("Page footer"), 0, 0);
    d->RTFOptions = 920 | rvrtfSaveHeaderFooter;
    d->BindNested();
    return d;
  }();
  return *doc;
}

void BM_RtfOf5000Topics(benchmark::State& state) {
  TRVDocumentData& doc = BigDocument();
  const long documentKb = writersbench::StatusKb("VmRSS:");
  writersbench::ResetPeak();
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TRVRTFSaveControl control(doc);
    if (!control.SaveRTFToStream(out)) state.SkipWithError("save failed");
    bytes = out.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["output_MB"] = double(bytes) / 1e6;
  state.counters["document_MB"] = double(documentKb) / 1024;
  state.counters["peak_save_MB"] = double(writersbench::StatusKb("VmHWM:")) / 1024;
}
BENCHMARK(BM_RtfOf5000Topics)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
