// The Markdown of one document assembled from 5,000 topics (the HTML writer's
// benchmark document, with the same small PNG picture in every topic, saved
// once through the shared-picture list), as the editor core saves it:
// options 22, tables and footnotes, no wrapping, UTF-8. Time per save, output
// size and peak memory: the resident high-water mark (VmHWM) is reset before
// the timed saves (counter peak_save_MB) and compared with the document's own
// resident size (document_MB). The HTML writer saves the same document for
// comparison on the same machine. A last benchmark saves one paragraph of
// delimiters and blanks of growing size, wrapped: its time per byte stays flat.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "WritersBenchSupport.h"
#include "RVMarkdownWriter.h"

namespace {

TRVDocumentData& BigDocument() {
  static TRVDocumentData* doc = [] {
    auto* d = new TRVDocumentData;
    writersbench::AddTopicsWithPicture(*d, 5000, true);
    d->MarkdownProperties.SaveOptions = rvmdsoCompact | rvmdsoListInBlockQuote | rvmdsoOverrideImages;
    d->MarkdownProperties.LineWidth = 0;
    d->MarkdownProperties.SaveHiddenText = false;
    d->BindNested();
    return d;
  }();
  return *doc;
}

QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

void BM_MarkdownOf5000Topics(benchmark::State& state) {
  TRVDocumentData& doc = BigDocument();
  const long documentKb = writersbench::StatusKb("VmRSS:");
  writersbench::ResetPeak();
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TRVMarkdownSaveControl control(doc);
    if (!control.SaveMarkdownToStream(out, Folder().path())) state.SkipWithError("save failed");
    bytes = out.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["output_MB"] = double(bytes) / 1e6;
  state.counters["document_MB"] = double(documentKb) / 1024;
  state.counters["peak_save_MB"] = double(writersbench::StatusKb("VmHWM:")) / 1024;
}
BENCHMARK(BM_MarkdownOf5000Topics)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HtmlOfTheSameDocument(benchmark::State& state) {
  TRVDocumentData& doc = BigDocument();
  for (auto _ : state) {
    TRVHTMLSavingData sd;
    sd.AssignHTMLOptions(0x5124 | rvsoOverrideImages);
    sd.Path = Folder().path() + QLatin1Char('/');
    QBuffer html;
    html.open(QIODevice::WriteOnly);
    SaveHTMLToStreamEx(doc, html, clNone, nullptr, sd, TRVHTMLSavingPart::rvhtmlspMiddle);
    benchmark::DoNotOptimize(html.size());
  }
}
BENCHMARK(BM_HtmlOfTheSameDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ParagraphOfDelimiters(benchmark::State& state) {
  TRVDocumentData doc;
  const int bold = doc.Style().TextStyles.Add([] {
    TFontInfo f;
    f.Style = fsBold;
    return f;
  }());
  const QString run = QStringLiteral("*_ **  __ * _ ").repeated(100);
  const qint64 size = state.range(0) << 20;
  doc.AddNL(run, 0, 0);
  for (int i = 1; qint64(i) * run.size() < size; ++i) doc.AddNL(run, i % 2 ? bold : 0, -1);
  doc.MarkdownProperties.LineWidth = 80;
  for (auto _ : state) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TRVMarkdownSaveControl(doc).SaveMarkdownToStream(out, {});
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_ParagraphOfDelimiters)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
