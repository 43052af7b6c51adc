// The RTF of a document that uses every item kind, judged by the readers
// that users trust: LibreOffice converts it to PDF (pdftotext and pdfinfo
// read that) and unrtf reads it as text.
#include "RtfFixtures.h"

#include <QRegularExpression>

using namespace rtftest;

namespace {

struct Converted {
  QByteArray Rtf;
  QString Text;   // pdftotext -layout
  QString Info;   // pdfinfo
  QString Content;  // content.xml of LibreOffice's ODT of the same file
  QStringList Pages;  // pdftotext of each page
};

// doc.rtf converted by LibreOffice into aFormat, in aDir.
void Soffice(xqvtest::TempDir& aDir, const QString& aFormat) {
  const auto r = xqvtest::runProcess(
      QStringLiteral("soffice"),
      {QStringLiteral("--headless"), QStringLiteral("--norestore"),
       QStringLiteral("-env:UserInstallation=file://") + aDir.file(QStringLiteral("profile")),
       QStringLiteral("--convert-to"), aFormat, QStringLiteral("--outdir"), aDir.path(),
       aDir.file(QStringLiteral("doc.rtf"))},
      {}, 180000);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
}

QString Output(const QString& aProgram, const QStringList& aArgs) {
  return QString::fromUtf8(xqvtest::runProcess(aProgram, aArgs).out);
}

Converted ConvertWithLibreOffice(TRVDocumentData& aDoc, xqvtest::TempDir& aDir) {
  Converted out;
  out.Rtf = Save(aDoc, 920 | rvrtfSaveHeaderFooter);
  xqvtest::writeFile(aDir.file(QStringLiteral("doc.rtf")), out.Rtf);
  Soffice(aDir, QStringLiteral("pdf"));
  const QString pdf = aDir.file(QStringLiteral("doc.pdf"));
  const QString tool = QStringLiteral("pdftotext");
  out.Text = Output(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  for (int page = 1; page <= 4; ++page)
    out.Pages << Output(tool, {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                               pdf, QStringLiteral("-")});
  out.Info = Output(QStringLiteral("pdfinfo"), {pdf});
  Soffice(aDir, QStringLiteral("odt"));
  out.Content = Output(QStringLiteral("unzip"),
                       {QStringLiteral("-p"), aDir.file(QStringLiteral("doc.odt")), QStringLiteral("content.xml")});
  return out;
}

TEST(RtfTools, EveryItemKindReadsInLibreOfficeAndUnrtf) {
  if (!NeedTool(QStringLiteral("soffice")) || !NeedTool(QStringLiteral("pdftotext")) ||
      !NeedTool(QStringLiteral("unrtf")))
    GTEST_SKIP() << "LibreOffice, poppler-utils or unrtf not installed";
  xqvtest::TempDir dir;
  TRVDocumentData doc;
  BuildEveryKind(doc);
  const Converted c = ConvertWithLibreOffice(doc, dir);
  for (const char* s : {"Alpha heading", "the example site", "LabelText", "Footnote body text", "Endnote body text",
                        "1\\.\\s+Numbered item 1", "2\\.\\s+Numbered item 2", "Restarted item", "-\\s+Bullet item",
                        "Cell00\\s+Cell02", "Cell01", "Cell10\\s+Cell11\\s+Cell12", "Cell20\\s+Cell21\\s+Cell22",
                        "Inner0\\s+Inner1", "Back to the heading", "with a footnote1 and an"})
    EXPECT_TRUE(c.Text.contains(QRegularExpression(QLatin1String(s)))) << s << "\n" << c.Text.toStdString();
  // The page breaks start the second and third A4 pages (the endnotes follow
  // on a page of their own, which LibreOffice gives no header); the title
  // reaches the PDF.
  EXPECT_TRUE(c.Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\b")))) << c.Info.toStdString();
  EXPECT_TRUE(c.Info.contains(QLatin1String("595.")) && c.Info.contains(QLatin1String("841.89"))) << c.Info.toStdString();
  EXPECT_TRUE(c.Info.contains(QLatin1String("Every item kind")));
  ASSERT_EQ(c.Pages.size(), 4);
  EXPECT_TRUE(c.Pages[1].contains(QLatin1String("Second page")) && !c.Pages[1].contains(QLatin1String("Alpha")));
  const char* expected[3][2] = {{"First header", "First footer"}, {"Even header", "Even footer"}, {"Odd header", "Odd footer"}};
  for (int page = 0; page < 3; ++page)
    for (const char* s : expected[page])
      EXPECT_TRUE(c.Pages[page].contains(QLatin1String(s))) << page + 1 << ": " << s << "\n" << c.Pages[page].toStdString();

  // The links as LibreOffice reads them (its PDF export run headless leaves
  // link annotations out): the text link, the picture link and the link to
  // the heading's bookmark.
  EXPECT_TRUE(c.Content.contains(QLatin1String("xlink:href=\"http://example.com/page\""))) << c.Content.toStdString();
  EXPECT_TRUE(c.Content.contains(QLatin1String("xlink:href=\"http://example.com/picture\"")));
  EXPECT_TRUE(c.Content.contains(QLatin1String("xlink:href=\"#alpha\"")));
  EXPECT_TRUE(c.Content.contains(QLatin1String("text:bookmark text:name=\"alpha\"")));
  // unrtf reads the same document; it knows no binary picture data, so its
  // copy carries the pictures as hexadecimal text.
  xqvtest::writeFile(dir.file(QStringLiteral("hex.rtf")), Save(doc, 920 & ~rvrtfSavePicturesBinary));
  const auto u = xqvtest::runProcess(QStringLiteral("unrtf"), {QStringLiteral("--text"), dir.file(QStringLiteral("hex.rtf"))});
  EXPECT_EQ(u.exitCode, 0) << u.err.constData();
  const QString text = QString::fromUtf8(u.out);
  // It shows the list texts as written: the restarted item has its number
  // (LibreOffice 7.4 applies a list override's start only from the second
  // paragraph that uses it).
  for (const char* s : {"Alpha heading", "2.\\s*\\n?Numbered item 2", "7.\\s*\\n?Restarted item", "Cell11", "Inner1",
                        "Footnote body text", "Second page"})
    EXPECT_TRUE(text.contains(QRegularExpression(QLatin1String(s)))) << s << "\n" << text.toStdString();
}

}  // namespace
