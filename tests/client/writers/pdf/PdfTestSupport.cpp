#include "PdfTestSupport.h"

#include <QBuffer>

#include "Pdf.Write.h"
#include "XqvTestSupport.h"

namespace pdftest {

TPdfDictionary* AddPage(TPdfDocument& aDoc, const QByteArray& aText, TPdfStream* aImage) {
  TPdfXref* xref = aDoc.XRef();
  TPdfDictionary* pages = aDoc.CurrentPages();
  auto* font = new TPdfDictionary(xref);
  xref->AddObject(font);
  font->AddItem("Type", "Font");
  font->AddItem("Subtype", "Type1");
  font->AddItem("BaseFont", "Helvetica");
  font->AddItem("Encoding", "WinAnsiEncoding");

  auto* page = new TPdfDictionary(xref);
  xref->AddObject(page);
  page->SetSaveAtTheEnd(true);
  page->AddItem("Type", "Page");
  page->AddItem("Parent", pages);
  page->AddItem("MediaBox", new TPdfArray(nullptr, {0, 0, 595, 842}));
  auto* resources = new TPdfDictionary(xref);
  auto* fonts = new TPdfDictionary(xref);
  fonts->AddItem("F1", font);
  resources->AddItem("Font", fonts);
  auto* content = new TPdfStream(&aDoc);
  TPdfWrite& w = content->Writer();
  w.Add("BT /F1 24 Tf 72 720 Td (").AddEscapeText(aText.constData()).Add(") Tj ET\n");
  if (aImage) {
    auto* xobjects = new TPdfDictionary(xref);
    xobjects->AddItem("Im1", aImage);
    resources->AddItem("XObject", xobjects);
    w.Add("q 200 0 0 150 72 400 cm /Im1 Do Q\n");
  }
  page->AddItem("Resources", resources);
  page->AddItem("Contents", content);
  TPdfArray* kids = pages->PdfArrayByName("Kids");
  kids->AddItem(page);
  pages->AddItem("Count", kids->ItemCount());
  return page;
}

QByteArray Save(TPdfDocument& aDoc) {
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  aDoc.SaveToStream(&buf);
  return buf.data();
}

bool HaveQpdf() { return xqvtest::useTool("qpdf"); }
bool HavePoppler() { return xqvtest::useTool("pdfinfo") && xqvtest::useTool("pdfimages"); }

QString QpdfCheck(const QByteArray& aPdf, const QString& aPassword) {
  xqvtest::TempDir dir;
  const QString path = dir.file("check.pdf");
  xqvtest::writeFile(path, aPdf);
  QStringList args;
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
  if (args.contains(QStringLiteral("%PDF%")))
    args.replaceInStrings(QStringLiteral("%PDF%"), path);
  else
    args << path;
  const auto r = xqvtest::runProcess(aTool, args);
  if (aExitCode) *aExitCode = r.exitCode;
  return r.out + r.err;
}

}  // namespace pdftest
