/*
 * Lays out report sheets as Letter pages and sends them to a PDF file or a printer. Lay and
 * TWriter decide what goes where, in points from the bottom-left corner, and know only the
 * TSurface interface; the two surfaces turn its calls into PDF canvas or QPainter calls. Both
 * outputs therefore break pages and cut texts by the same rules, though measured widths may
 * differ. A page must be started before a font is set, and a font set before text is measured or
 * drawn.
 */
#include "Xqv.Cli.Analyzer.Pdf.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

#include "Pdf.Canvas.h"
#include "Pdf.Document.h"
#include "Pdf.Fonts.h"
#include "Pdf.Info.h"

namespace {

constexpr float kPageWidth = 612;   // 8.5 in
constexpr float kPageHeight = 792;  // 11 in
constexpr float kMargin = 36;       // 0.5 in
constexpr float kRowHeight = 14;
constexpr float kTextSize = 9;

// Where the pages go. Coordinates are points from the page's bottom-left
// corner, as in PDF; a text's y is its baseline.
class TSurface {
 public:
  virtual ~TSurface() = default;
  virtual void NewPage() = 0;
  virtual void Font(float aSize, bool isBold) = 0;
  virtual float Width(const QString& aText) = 0;
  virtual void Text(float aX, float aY, const QString& aText) = 0;
  // aPicture in the box whose bottom-left corner is aX, aY.
  virtual void Picture(const QImage& aPicture, float aX, float aY, float aWidth, float aHeight) = 0;
};

class TPdfSurface : public TSurface {
 public:
  explicit TPdfSurface(TPdfDocument& aDoc) : FDoc(aDoc) {}
  void NewPage() override {
    TPdfPage* page = FDoc.AddPage();
    page->SetPageWidth(static_cast<int>(kPageWidth));
    page->SetPageHeight(static_cast<int>(kPageHeight));
  }
  // FUnicode records which kind of font is active, and Width and Text choose their calls by it, so
  // the three must stay in step. In the fallback, toLatin1 loses characters outside Latin-1.
  void Font(float aSize, bool isBold) override {
    TPdfCanvas* c = FDoc.Canvas();
    FUnicode = c->SetFont(QStringLiteral("DejaVu Sans"), aSize, isBold ? TPdfFontStyles(pfsBold) : TPdfFontStyles());
    if (FUnicode) return;
    // No usable installed family: a standard font, Latin-1 text.
    const QByteArray name = isBold ? "Helvetica-Bold" : "Helvetica";
    TPdfFont* f = FDoc.FindStandardFont(name);
    if (!f) {
      f = new TPdfFontType1(FDoc.XRef(), name, StandardFontMetrics(name));
      // Added to the document so that later calls, one for every row, can find it instead of
      // creating another.
      FDoc.AddFontToDocument(f);
    }
    c->SetPdfFont(f, aSize);
  }
  float Width(const QString& aText) override {
    return FUnicode ? FDoc.Canvas()->UnicodeTextWidth(aText) : FDoc.Canvas()->TextWidth(aText.toLatin1());
  }
  void Text(float aX, float aY, const QString& aText) override {
    if (FUnicode) FDoc.Canvas()->TextOutW(aX, aY, aText);
    else FDoc.Canvas()->TextOut(aX, aY, aText.toLatin1());
  }
  void Picture(const QImage& aPicture, float aX, float aY, float aWidth, float aHeight) override {
    const TPdfBox box{aX, aY, aWidth, aHeight};
    FDoc.CreateOrGetImage(aPicture, &box);
  }

 private:
  TPdfDocument& FDoc;
  bool FUnicode = false;
};

class TPrinterSurface : public TSurface {
 public:
  // The scale is device units per point, about 8.33 at 600 dpi. It is read once, so the printer's
  // resolution has to be set before.
  explicit TPrinterSurface(QPrinter& aPrinter) : FPrinter(aPrinter), FScale(aPrinter.resolution() / 72.0) {}
  void NewPage() override {
    // begin() already opens the first page; calling newPage() as well would put a blank one in
    // front.
    if (!FPainter.isActive()) FPainter.begin(&FPrinter);
    else FPrinter.newPage();
  }
  void Font(float aSize, bool isBold) override {
    QFont f(QStringLiteral("DejaVu Sans"));
    // Not multiplied by FScale: a point size is converted by Qt for the printer's resolution.
    // Widths and positions are in device units and do need the scale.
    f.setPointSizeF(aSize);
    f.setBold(isBold);
    FPainter.setFont(f);
  }
  float Width(const QString& aText) override {
    return static_cast<float>(QFontMetricsF(FPainter.font(), &FPrinter).horizontalAdvance(aText) / FScale);
  }
  void Text(float aX, float aY, const QString& aText) override {
    // QPainter counts y downwards from the top, so a baseline at 742 lands 792 - 742 = 50 points
    // below the top edge.
    FPainter.drawText(QPointF(aX * FScale, (kPageHeight - aY) * FScale), aText);
  }
  void Picture(const QImage& aPicture, float aX, float aY, float aWidth, float aHeight) override {
    FPainter.drawImage(QRectF(aX * FScale, (kPageHeight - aY - aHeight) * FScale, aWidth * FScale, aHeight * FScale),
                       aPicture);
  }
  void End() {
    if (FPainter.isActive()) FPainter.end();
  }

 private:
  QPrinter& FPrinter;
  QPainter FPainter;
  double FScale;
};

class TWriter {
 public:
  explicit TWriter(TSurface& aSurface) : FSurface(aSurface) {}

  void Cover(const QString& aText) {
    NewPage();
    FSurface.Font(20, true);
    const float w = FSurface.Width(aText);
    FSurface.Text((kPageWidth - w) / 2, kPageHeight / 2, aText);
  }

  // A sheet with a picture shows only that, and its rows are left out. Otherwise the columns share
  // the width equally, with the longest row setting their number: 6 columns get (612 - 72) / 6 =
  // 90 points each.
  void Report(const TXqvAnalyzerSheet& aReport) {
    NewPage();
    FSurface.Font(14, true);
    FSurface.Text(kMargin, FY, aReport.Name);
    FY -= 24;
    if (!aReport.Picture.isNull()) {
      PictureToFit(aReport.Picture);
      return;
    }
    int columns = static_cast<int>(aReport.Header.size());
    for (const auto& r : aReport.Rows) columns = std::max(columns, static_cast<int>(r.size()));
    // Also keeps the division below from dividing by zero.
    if (columns == 0) return;
    const float width = (kPageWidth - 2 * kMargin) / columns;
    if (!aReport.Header.isEmpty()) {
      QList<QVariant> header;
      for (const QString& h : aReport.Header) header << h;
      Row(header, width, true);
    }
    for (const auto& r : aReport.Rows) {
      // Rows go down to a baseline of 50 points. Below the title they start at 718, so a header
      // and 47 rows fit; on the following pages, from 742, a header and 49 rows.
      if (FY < kMargin + kRowHeight) {
        NewPage();
        if (!aReport.Header.isEmpty()) {
          QList<QVariant> header;
          for (const QString& h : aReport.Header) header << h;
          Row(header, width, true);
        }
      }
      Row(r, width, false);
    }
  }

 private:
  void NewPage() {
    FSurface.NewPage();
    // The first baseline is 792 - 36 - 14 = 742, which leaves room for the height of the title's
    // letters below the top margin.
    FY = kPageHeight - kMargin - 14;
  }
  // The picture within the rest of the page, its proportions kept, never
  // larger than at 96 pixels per inch.
  void PictureToFit(const QImage& aPicture) {
    const float boxWidth = kPageWidth - 2 * kMargin;
    const float boxHeight = FY - kMargin;
    if (boxHeight <= 0 || aPicture.width() <= 0 || aPicture.height() <= 0) return;
    const float natural = 72.0f / 96.0f;
    // The smallest factor wins. Below the title the box is 540 by 682 points: a picture of 1440 x
    // 900 pixels is scaled by 0.375 to 540 x 337.5, one of 400 x 200 by 0.75 to 300 x 150.
    const float scale = std::min({boxWidth / aPicture.width(), boxHeight / aPicture.height(), natural});
    const float w = aPicture.width() * scale, h = aPicture.height() * scale;
    FSurface.Picture(aPicture, kMargin, FY - h, w, h);
  }
  void Row(const QList<QVariant>& aCells, float aWidth, bool isHeader) {
    FSurface.Font(kTextSize, isHeader);
    for (int c = 0; c < aCells.size(); ++c) {
      // simplified() turns line breaks and tabs into single spaces, so that a cell stays on its
      // one line.
      QString t = aCells[c].toString().simplified();
      // Cut to the column, leaving a small gap before the next one.
      while (!t.isEmpty() && FSurface.Width(t) > aWidth - 4) t.chop(1);
      if (!t.isEmpty()) FSurface.Text(kMargin + c * aWidth, FY, t);
    }
    FY -= kRowHeight;
  }

  TSurface& FSurface;
  float FY = 0;
};

void Lay(TSurface& aSurface, const std::vector<TXqvAnalyzerSheet>& aReports, const TXqvAnalyzerPdfOptions& anOptions) {
  TWriter w(aSurface);
  if (!anOptions.Cover.isEmpty()) w.Cover(anOptions.Cover);
  for (const TXqvAnalyzerSheet& r : aReports) w.Report(r);
  // With neither a cover nor a report no page would be started at all, so one with just the title
  // is written.
  if (aReports.empty() && anOptions.Cover.isEmpty()) w.Report({anOptions.Title, {}, {}, {}});
}

}  // namespace

bool XqvAnalyzerWritePdf(const QString& aFileName, const std::vector<TXqvAnalyzerSheet>& aReports,
                         const TXqvAnalyzerPdfOptions& anOptions, QString* anError) {
  TPdfDocument doc;
  doc.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
  doc.SetDefaultPaperSize(TPdfPaperSize::psLetter);
  doc.Info()->SetTitle(anOptions.Title);
  doc.Info()->SetCreator(anOptions.Creator);
  TPdfSurface surface(doc);
  Lay(surface, aReports, anOptions);
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so an existing
  // file survives a failed write. Write errors surface there too, which is why its result decides
  // the return value.
  QSaveFile file(aFileName);
  if (!file.open(QIODevice::WriteOnly)) {
    if (anError) *anError = file.errorString();
    return false;
  }
  doc.SaveToStream(&file);
  if (!file.commit()) {
    if (anError) *anError = file.errorString();
    return false;
  }
  return true;
}

// The printer is set up before Lay, because its first page starts the print job.
void XqvAnalyzerPrint(QPrinter& aPrinter, const std::vector<TXqvAnalyzerSheet>& aReports,
                      const TXqvAnalyzerPdfOptions& anOptions) {
  aPrinter.setFullPage(true);
  aPrinter.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
  aPrinter.setDocName(anOptions.Title);
  aPrinter.setCreator(anOptions.Creator);
  TPrinterSurface surface(aPrinter);
  Lay(surface, aReports, anOptions);
  surface.End();
}
