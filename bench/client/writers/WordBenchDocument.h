#pragma once
// The document the benchmarks of the Word writers (RTF, DOCX) save: the HTML
// writer's benchmark document of 5,000 topics with a small PNG picture in
// every topic, a header and a footer, options 920 with headers and footers;
// and the memory figures they report.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include "HtmlFixtures.h"

namespace wordbench {

// A value of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
inline long StatusKb(const char* aKey) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(aKey)) return line.mid(int(qstrlen(aKey))).trimmed().split(' ').value(0).toLong();
  return 0;
}

// Resets the high-water mark to the current resident size.
inline void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

inline TRVDocumentData& BigDocument() {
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

// Times aSave(document, stream) over the big document and reports the
// output size and the memory figures.
template <class TSave>
void RunSaves(benchmark::State& state, TSave aSave) {
  TRVDocumentData& doc = BigDocument();
  const long documentKb = StatusKb("VmRSS:");
  ResetPeak();
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!aSave(doc, out)) state.SkipWithError("save failed");
    bytes = out.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["output_MB"] = double(bytes) / 1e6;
  state.counters["document_MB"] = double(documentKb) / 1024;
  state.counters["peak_save_MB"] = double(StatusKb("VmHWM:")) / 1024;
}

}  // namespace wordbench
