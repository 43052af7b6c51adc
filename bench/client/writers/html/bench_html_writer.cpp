// The HTML and CSS of one document assembled from 5,000 topics of about
// 1.4 KB each, as the HTML generators save it (middle part, UTF-8, classes).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>

#include "HtmlFixtures.h"
#include "RVHTMLCSS.h"
#include "RVHTMLWriter.h"

namespace {

// Saves one large shared document as HTML and then its styles as CSS, both into memory, and
// reports their combined size. The document is built on the first call and kept for the life of
// the process, so repeated runs of the benchmark function reuse it, and the call sits ahead of the
// timed loop to keep that cost out.
TRVDocumentData& BigDocument() {
  static TRVDocumentData* doc = [] {
    auto* d = new TRVDocumentData;
    htmltest::AddStyles(d->Style());
    for (int i = 0; i < 5000; ++i) htmltest::AddTopic(*d, i);
    d->BindNested();
    return d;
  }();
  return *doc;
}

void BM_HtmlAndCssOf5000Topics(benchmark::State& state) {
  TRVDocumentData& doc = BigDocument();
  qint64 bytes = 0;
  for (auto _ : state) {
    // Options and both buffers are new in each pass, so bytes holds the size of one save, not a
    // running total.
    TRVHTMLSavingData sd;
    sd.AssignHTMLOptions(0x5124);
    QBuffer html;
    html.open(QIODevice::WriteOnly);
    SaveHTMLToStreamEx(doc, html, clNone, nullptr, sd, TRVHTMLSavingPart::rvhtmlspMiddle);
    QBuffer css;
    css.open(QIODevice::WriteOnly);
    SaveCSSToStream(doc.Style(), css, 0, TRVHTMLEncoding::rvhtmleUTF8, " ");
    bytes = html.size() + css.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["output_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_HtmlAndCssOf5000Topics)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
