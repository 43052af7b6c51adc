#pragma once
// What the writer benchmarks share: the process's memory figures and the
// 5,000-topic document of the HTML writer's benchmark with a small picture
// in every topic.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QString>

#include "HtmlFixtures.h"

namespace writersbench {

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:").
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

// The topics, each followed by a 32 x 24 PNG: one picture named the same in
// every topic (aOnePicture), or a picture of its own per topic.
inline void AddTopicsWithPicture(TRVDocumentData& d, int aCount, bool aOnePicture) {
  htmltest::AddStyles(d.Style());
  const QByteArray png = htmltest::PngData(32, 24, QColor(40, 120, 200));
  for (int i = 0; i < aCount; ++i) {
    htmltest::AddTopic(d, i);
    d.AddNL(QStringLiteral("A picture: "), 0, 0);
    TRVGraphicItemInfo* g = d.AddPicture(aOnePicture ? QStringLiteral("logo") : QStringLiteral("pic%1").arg(i), -1);
    g->GraphicData = png;
    g->GraphicFormat = QStringLiteral("png");
  }
}

// The document the Word writers (RTF, DOCX) save: the topics with a picture
// of their own each, a header and a footer, options 920 with headers and
// footers, as the Word generator saves.
inline TRVDocumentData& WordDocument() {
  static TRVDocumentData* doc = [] {
    auto* d = new TRVDocumentData;
    AddTopicsWithPicture(*d, 5000, false);
    d->HeaderFooter(rvhfHeader).AddNL(QStringLiteral("Help manual"), 0, 0);
    d->HeaderFooter(rvhfFooter).AddNL(QStringLiteral("Page footer"), 0, 0);
    d->RTFOptions = 920 | rvrtfSaveHeaderFooter;
    d->BindNested();
    return d;
  }();
  return *doc;
}

// Times aSave(aDoc, stream) into memory and reports the output size, the
// document's resident size and the peak during the saves.
template <class TSave>
void RunSaves(benchmark::State& state, TRVDocumentData& aDoc, TSave aSave) {
  const long documentKb = StatusKb("VmRSS:");
  ResetPeak();
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!aSave(aDoc, out)) state.SkipWithError("save failed");
    bytes = out.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["output_MB"] = double(bytes) / 1e6;
  state.counters["document_MB"] = double(documentKb) / 1024;
  state.counters["peak_save_MB"] = double(StatusKb("VmHWM:")) / 1024;
}

}  // namespace writersbench
