// Speed of the DOCX container and of the PDF serializer.
#include <benchmark/benchmark.h>

#include <QBuffer>

#include "Pdf.Document.h"
#include "Pdf.Write.h"
#include "RVZip.h"

namespace {

// Builds sample data in memory, runs it through the archive packer and the PDF writers, and times
// each path. PackInto serves both archive benchmarks: one packs inside the timed loop, the other
// packs once beforehand and times only the reading. The two PDF benchmarks need no sample text and
// use their own literals.
QByteArray SampleXml(int aBytes) {
  QByteArray xml;
  while (xml.size() < aBytes) xml += "<w:p><w:r><w:t xml:space=\"preserve\">Some help text </w:t></w:r></w:p>";
  return xml;
}

// An archive holding one part.
void PackInto(QBuffer& aBuf, const QByteArray& aPart) {
  aBuf.open(QIODevice::ReadWrite);
  TRVZipPacker zip;
  zip.CreateZipInStream(&aBuf);
  zip.Add("word/document.xml", aPart);
  zip.Close();
}

void BM_ZipPackDocxPart(benchmark::State& state) {
  const QByteArray part = SampleXml(int(state.range(0)));
  for (auto _ : state) {
    QBuffer buf;
    PackInto(buf, part);
    benchmark::DoNotOptimize(buf.data().size());
  }
  // Counts the part's real size, since SampleXml appends whole 69-byte paragraphs and overshoots:
  // a request for 65536 gives 950 of them, 65550 bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * part.size());
}
BENCHMARK(BM_ZipPackDocxPart)->Arg(64 << 10)->Arg(4 << 20);

void BM_ZipExtract(benchmark::State& state) {
  const QByteArray part = SampleXml(int(state.range(0)));
  QBuffer buf;
  PackInto(buf, part);
  for (auto _ : state) {
    // Every pass reads the same buffer, whose position packing and earlier passes have moved, so
    // it is rewound first.
    buf.seek(0);
    TRVZipUnpacker zip;
    zip.OpenZipStream(&buf);
    QByteArray out;
    zip.ExtractBytes(0, out);
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * part.size());
}
BENCHMARK(BM_ZipExtract)->Arg(64 << 10)->Arg(4 << 20);

void BM_PdfNumbers(benchmark::State& state) {
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  for (auto _ : state) {
    // Overwrites the previous pass's output, so the buffer doesn't grow with the iteration count.
    buf.seek(0);
    TPdfWrite w(nullptr, &buf);
    for (int i = 0; i < 1000; ++i) w.AddWithSpace(i * 0.37).AddWithSpace(int64_t(i)).Add(int64_t(i), 10);
    w.Save();
  }
  // Three numbers in each of 1000 turns.
  state.SetItemsProcessed(int64_t(state.iterations()) * 3000);
}
BENCHMARK(BM_PdfNumbers);

void BM_PdfDocument(benchmark::State& state) {
  // Building the 200 pages is timed together with saving them.
  for (auto _ : state) {
    TPdfDocument doc;
    doc.SetGeneratePdf15File(state.range(0) != 0);
    for (int p = 0; p < 200; ++p) {
      auto* content = new TPdfStream(&doc);
      // Lines step down by 18 from 800; the last, l = 39, lands at 98.
      for (int l = 0; l < 40; ++l) content->Writer().Add("BT /F1 10 Tf 72 ").Add(int64_t(800 - l * 18)).Add(" Td (A line of text) Tj ET\n");
      auto* page = new TPdfDictionary(doc.XRef());
      doc.XRef()->AddObject(page);
      page->AddItem("Type", "Page");
      page->AddItem("Contents", content);
    }
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    doc.SaveToStream(&out);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_PdfDocument)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
