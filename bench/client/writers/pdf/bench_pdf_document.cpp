// Direct streaming of long documents: 5,000 pages of standard-font text and
// vector drawing, each flushed as soon as it is drawn (pages per second, and
// the peak resident memory (VmHWM) after 1,000 and after 5,000 pages, which
// must stay flat); and the Unicode text of a long book with its fonts.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QIODevice>

#include "Pdf.Document.h"
#include "Pdf.Info.h"
#include "PdfBenchSupport.h"

namespace {

using pdfbench::NullDevice;
using pdfbench::StatusMiB;

void DrawPage(TPdfDocument& doc, int aPage) {
  TPdfCanvas* c = doc.Canvas();
  c->SetFont(QStringLiteral("Times New Roman"), 16, pfsBold);
  c->TextOut(72, 790, "Topic " + QByteArray::number(aPage) + ": Configuring the output");
  c->SetFont(QStringLiteral("Arial"), 10, {});
  for (int line = 0; line < 48; ++line) {
    c->TextOut(72, 760 - line * 14,
               "The generator writes each topic of the build in table-of-contents order, line " +
                   QByteArray::number(line) + ".");
  }
  c->SetRGBStrokeColor(0x808080);
  c->SetLineWidth(0.5);
  c->MoveTo(72, 775);
  c->LineTo(523, 775);
  c->Stroke();
  c->SetRGBFillColor(0xF0F0F0);
  c->Rectangle(72, 60, 451, 20);
  c->Fill();
  c->Ellipse(500, 800, 20, 20);
  c->Stroke();
  doc.CreateBookMark(800, "topic-" + QByteArray::number(aPage));
  if (aPage % 5 == 0) doc.CreateOutline("Topic " + QString::number(aPage), 1, 800);
  doc.CreateLink(TPdfRect{72, 100, 200, 112}, "topic-" + QByteArray::number(aPage + 1), TPdfAnnotationBorder::abSolid,
                 0);
}

void BM_PdfDirectStreaming(benchmark::State& state) {
  const int pages = int(state.range(0));
  double hwm1000 = 0, hwm = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    TPdfDocument doc(true);
    doc.SetStandardFontsReplace(true);
    doc.Info()->SetTitle(QStringLiteral("Benchmark"));
    NullDevice out;
    doc.SaveToStreamDirectBegin(&out);
    doc.AddPage();
    for (int p = 0; p < pages; ++p) {
      DrawPage(doc, p);
      doc.SaveToStreamDirectPageFlush(false);
      if (p + 1 == 1000) hwm1000 = StatusMiB("VmHWM:");
      if (p + 1 < pages) doc.AddPage();
    }
    doc.SaveToStreamDirectEnd();
    hwm = StatusMiB("VmHWM:");
    bytes = out.written;
  }
  state.counters["pages_per_s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["hwm_MiB_at_1000"] = hwm1000;
  state.counters["hwm_MiB_at_end"] = hwm;
  state.counters["file_MiB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PdfDirectStreaming)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The text of a long book through the Unicode text output: Latin lines in
// Liberation Sans with some CJK and Arabic runs in their fonts, shaped; then
// the fonts finished and subset. Reports the time of each step and the peak
// memory.
void BM_PdfUnicodeTextAndFonts(benchmark::State& state) {
  const int pages = int(state.range(0));
  double textSeconds = 0, fontSeconds = 0, hwm = 0;
  qint64 bytes = 0;
  const QString latin = QStringLiteral("Each topic is written in table-of-contents order; the fonts follow at the end, line ");
  const QString cjk = QStringLiteral("文档生成器按目录顺序写出每个主题");
  const QString arabic = QStringLiteral("يكتب المولد كل موضوع بترتيب جدول المحتويات");
  for (auto _ : state) {
    TPdfDocument doc(true);
    doc.SetEmbeddedTtf(true);
    doc.SetUseUniscribe(true);
    NullDevice out;
    QElapsedTimer timer;
    timer.start();
    doc.SaveToStreamDirectBegin(&out);
    doc.AddPage();
    TPdfCanvas* c = doc.Canvas();
    for (int p = 0; p < pages; ++p) {
      for (int line = 0; line < 48; ++line) {
        const float y = 790 - line * 15;
        if (line % 16 == 5) {
          c->SetFont(QStringLiteral("WenQuanYi Zen Hei"), 10, {});
          c->TextOutW(72, y, cjk);
        } else if (line % 16 == 11) {
          c->SetFont(QStringLiteral("Noto Sans Arabic"), 10, {});
          c->TextOutW(72, y, arabic);
        } else {
          c->SetFont(QStringLiteral("Liberation Sans"), 10, line == 0 ? pfsBold : TPdfFontStyles());
          c->TextOutW(72, y, latin + QString::number(line) + QStringLiteral(" — naïve “quotes”."));
        }
      }
      doc.SaveToStreamDirectPageFlush(false);
      if (p + 1 < pages) doc.AddPage();
    }
    textSeconds = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    doc.SaveToStreamDirectEnd();
    fontSeconds = double(timer.nsecsElapsed()) / 1e9;
    hwm = StatusMiB("VmHWM:");
    bytes = out.written;
  }
  state.counters["text_s"] = textSeconds;
  state.counters["fonts_s"] = fontSeconds;
  state.counters["hwm_MiB"] = hwm;
  state.counters["file_MiB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PdfUnicodeTextAndFonts)->Arg(3662)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
