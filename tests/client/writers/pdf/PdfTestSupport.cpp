/*
 * Builds small PDFs through the object model, saves them to memory and runs command-line tools on
 * the bytes, so that tests can compare what the tools report. Each tool run writes the bytes to a
 * file in its own temporary directory, so runs share no files. QpdfObjects parses qpdf's JSON
 * once, and QpdfObject then resolves single references in the result.
 */
#include "PdfTestSupport.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>

#include "Pdf.Write.h"
#include "XqvTestSupport.h"

namespace pdftest {

TPdfDictionary* AddPage(TPdfDocument& aDoc, const QByteArray& aText, TPdfStream* aImage) {
  TPdfPage* page = aDoc.AddPage();
  TPdfCanvas* canvas = aDoc.Canvas();
  TPdfFont* font = aDoc.FindStandardFont("Helvetica");
  if (!font) {
    font = new TPdfFontType1(aDoc.XRef(), "Helvetica", StandardFontMetrics("Helvetica"));
    aDoc.AddFontToDocument(font);
  }
  canvas->SetPdfFont(font, 24);
  canvas->TextOut(72, 720, aText);
  if (aImage) {
    // The resource name must match the one in the "Do" operator. The matrix scales the unit square
    // to 200 by 150 points with its corner at (72, 400).
    page->PdfDictionaryByName("Resources")->PdfDictionaryByName("XObject")->AddItem("Im1", aImage);
    canvas->Contents()->Writer().Add("q 200 0 0 150 72 400 cm /Im1 Do Q\n");
  }
  return page;
}

QByteArray Save(TPdfDocument& aDoc) {
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  aDoc.SaveToStream(&buf);
  return buf.data();
}

QJsonObject QpdfObjects(const QByteArray& aPdf) {
  const QByteArray json = RunOnPdf("qpdf", {"--json", "--json-key=qpdf", "%PDF%"}, aPdf);
  // Output that is not JSON parses to an empty document, so a failed run ends as an empty object.
  const QJsonArray top = QJsonDocument::fromJson(json).object().value("qpdf").toArray();
  return top.size() > 1 ? top.at(1).toObject() : QJsonObject();
}

QJsonObject QpdfObject(const QJsonObject& aObjects, const QString& aRef) {
  const QJsonObject o = aObjects.value(QStringLiteral("obj:") + aRef).toObject();
  if (o.contains("stream")) return o.value("stream").toObject().value("dict").toObject();
  return o.value("value").toObject();
}

bool HaveQpdf() { return xqvtest::useTool("qpdf"); }
bool HavePoppler() { return xqvtest::useTool("pdfinfo") && xqvtest::useTool("pdfimages"); }

QString QpdfCheck(const QByteArray& aPdf, const QString& aPassword) {
  xqvtest::TempDir dir;
  const QString path = dir.file("check.pdf");
  xqvtest::writeFile(path, aPdf);
  QStringList args;
  // An empty password that is not null is still passed on.
  if (!aPassword.isNull()) args << QStringLiteral("--password=") + aPassword;
  args << "--check" << path;
  const auto r = xqvtest::runProcess("qpdf", args);
  if (r.exitCode == 0 && r.out.contains("No syntax or stream encoding errors")) return {};
  return QString::fromUtf8(r.out + r.err) + QStringLiteral(" (exit %1)").arg(r.exitCode);
}

QByteArray RunOnPdf(const QString& aTool, const QStringList& aArgs, const QByteArray& aPdf, int* aExitCode) {
  xqvtest::TempDir dir;
  const QString path = dir.file("in.pdf");
  xqvtest::writeFile(path, aPdf);
  QStringList args = aArgs;
  args.replaceInStrings(QStringLiteral("%DIR%"), dir.path());
  // Only an argument that is exactly "%PDF%" counts here; otherwise the path goes last.
  if (args.contains(QStringLiteral("%PDF%")))
    args.replaceInStrings(QStringLiteral("%PDF%"), path);
  else
    args << path;
  const auto r = xqvtest::runProcess(aTool, args);
  if (aExitCode) *aExitCode = r.exitCode;
  return r.out + r.err;
}

}  // namespace pdftest
