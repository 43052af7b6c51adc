// The DOCX of one document assembled from 5,000 topics (the HTML writer's
// benchmark document, with a small PNG picture in every topic), saved as the
// Word generator saves it: options 920 with headers and footers, into
// memory. Time per save, package size, and the save's peak memory: the
// resident high-water mark is reset before the timed saves (counter
// peak_save_MB) and compared with the document's own resident size
// (document_MB).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "RVDocXWriter.h"
#include "WritersBenchSupport.h"

namespace {

void BM_DocxOf5000Topics(benchmark::State& state) {
  writersbench::RunSaves(state, writersbench::WordDocument(), [](TRVDocumentData& aDoc, QIODevice& aOut) {
    return TRVDocXSaveControl(aDoc).SaveDocXToStream(aOut);
  });
}
BENCHMARK(BM_DocxOf5000Topics)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
