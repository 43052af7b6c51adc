#include "Xqv.Cli.Analyzer.Pdf.h"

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

class TWriter {
 public:
  explicit TWriter(TPdfDocument& aDoc) : FDoc(aDoc) {}

  void Cover(const QString& aText) {
    NewPage();
    Font(20, true);
    const float w = Width(aText);
    Text((kPageWidth - w) / 2, kPageHeight / 2, aText);
  }

  void Report(const TXqvAnalyzerSheet& aReport) {
    NewPage();
    Font(14, true);
    Text(kMargin, FY, aReport.Name);
    FY -= 24;
    int columns = static_cast<int>(aReport.Header.size());
    for (const auto& r : aReport.Rows) columns = std::max(columns, static_cast<int>(r.size()));
    if (columns == 0) return;
    const float width = (kPageWidth - 2 * kMargin) / columns;
    if (!aReport.Header.isEmpty()) {
      QList<QVariant> header;
      for (const QString& h : aReport.Header) header << h;
      Row(header, width, true);
    }
    for (const auto& r : aReport.Rows) {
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
    TPdfPage* page = FDoc.AddPage();
    page->SetPageWidth(static_cast<int>(kPageWidth));
    page->SetPageHeight(static_cast<int>(kPageHeight));
    FY = kPageHeight - kMargin - 14;
  }
  void Font(float aSize, bool isBold) {
    TPdfCanvas* c = FDoc.Canvas();
    FUnicode = c->SetFont(QStringLiteral("DejaVu Sans"), aSize, isBold ? TPdfFontStyles(pfsBold) : TPdfFontStyles());
    if (FUnicode) return;
    // No usable installed family: a standard font, Latin-1 text.
    const QByteArray name = isBold ? "Helvetica-Bold" : "Helvetica";
    TPdfFont* f = FDoc.FindStandardFont(name);
    if (!f) {
      f = new TPdfFontType1(FDoc.XRef(), name, StandardFontMetrics(name));
      FDoc.AddFontToDocument(f);
    }
    c->SetPdfFont(f, aSize);
  }
  float Width(const QString& aText) const {
    return FUnicode ? FDoc.Canvas()->UnicodeTextWidth(aText) : FDoc.Canvas()->TextWidth(aText.toLatin1());
  }
  void Text(float aX, float aY, const QString& aText) {
    if (FUnicode) FDoc.Canvas()->TextOutW(aX, aY, aText);
    else FDoc.Canvas()->TextOut(aX, aY, aText.toLatin1());
  }
  void Row(const QList<QVariant>& aCells, float aWidth, bool isHeader) {
    Font(kTextSize, isHeader);
    for (int c = 0; c < aCells.size(); ++c) {
      QString t = aCells[c].toString().simplified();
      // Cut to the column, leaving a small gap before the next one.
      while (!t.isEmpty() && Width(t) > aWidth - 4) t.chop(1);
      if (!t.isEmpty()) Text(kMargin + c * aWidth, FY, t);
    }
    FY -= kRowHeight;
  }

  TPdfDocument& FDoc;
  float FY = 0;
  bool FUnicode = false;
};

}  // namespace

bool XqvAnalyzerWritePdf(const QString& aFileName, const std::vector<TXqvAnalyzerSheet>& aReports,
                         const TXqvAnalyzerPdfOptions& anOptions, QString* anError) {
  TPdfDocument doc;
  doc.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
  doc.SetDefaultPaperSize(TPdfPaperSize::psLetter);
  doc.Info()->SetTitle(anOptions.Title);
  doc.Info()->SetCreator(anOptions.Creator);
  TWriter w(doc);
  if (!anOptions.Cover.isEmpty()) w.Cover(anOptions.Cover);
  for (const TXqvAnalyzerSheet& r : aReports) w.Report(r);
  if (aReports.empty() && anOptions.Cover.isEmpty()) w.Report({anOptions.Title, {}, {}});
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
