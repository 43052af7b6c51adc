// The RTF of a document that uses every item kind, judged by the readers
// that users trust: LibreOffice converts it to PDF (pdftotext and pdfinfo
// read that) and unrtf reads it as text.
#include "RtfFixtures.h"

#include <QRegularExpression>

using namespace rtftest;

namespace {

// Text styles: 0 normal, 1 bold, 2 link, 3 superscript (note numbers);
// paragraph 1 a heading; list 0 numbered, list 1 bullets.
void BuildEveryKind(TRVDocumentData& d) {
  TRVStyle& st = d.Style();
  TFontInfo bold;
  bold.Style = fsBold;
  st.TextStyles.Add(bold);
  TFontInfo link;
  link.Jump = true;
  link.Style = fsUnderline;
  link.Color = 0xFF0000;
  st.TextStyles.Add(link);
  TFontInfo sup;
  sup.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  st.TextStyles.Add(sup);
  TParaInfo heading;
  heading.OutlineLevel = 1;
  heading.SpaceAfter = 8;
  st.ParaStyles.Add(heading);
  TRVListInfo numbers;
  TRVListLevel* n = numbers.AddLevel();
  n->ListType = TRVListType::rvlstDecimal;
  n->FormatString = QStringLiteral("%0:s.");
  n->LeftIndent = 36;
  n->Font.FontName = QStringLiteral("DejaVu Sans");
  st.ListStyles.Add(numbers);
  TRVListInfo bullets;
  TRVListLevel* b = bullets.AddLevel();
  b->FormatString = QStringLiteral("-");
  b->LeftIndent = 36;
  st.ListStyles.Add(bullets);
  st.TextStyles[0].FontName = QStringLiteral("DejaVu Sans");
  // A4, 2 cm margins.
  d.DocParameters.PageWidth = 794;
  d.DocParameters.PageHeight = 1123;
  d.DocParameters.LeftMargin = d.DocParameters.RightMargin = 76;
  d.DocParameters.Title = QStringLiteral("Every item kind");
  // Headers and footers: the first page, even pages and the others.
  d.DocParameters.TitlePage = d.DocParameters.FacingPages = true;
  const char* hf[] = {"Odd header", "Odd footer", "First header", "First footer", "Even header", "Even footer"};
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k) d.HeaderFooter(k).AddNL(QString::fromLatin1(hf[k]), 0, 0);

  d.AddNL(QStringLiteral("Alpha heading"), 1, 1);
  d.SetCheckpointInfo(0, {}, QStringLiteral("alpha"), false);
  d.AddNL(QStringLiteral("Plain words, "), 0, 0);
  d.AddNL(QStringLiteral("the example site"), 2, -1, QStringLiteral("http://example.com/page"));
  d.AddNL(QStringLiteral(", a tab"), 0, -1);
  d.AddTab(0);
  d.AddNL(QStringLiteral("after it and a label: "), 0, -1);
  auto label = std::make_unique<TRVLabelItemInfo>(rvsLabel, 1, QStringLiteral("LabelText"));
  label->ParaNo = -1;
  d.AddItem({}, std::move(label));
  d.AddNL(QStringLiteral(" with a footnote"), 0, -1);
  auto foot = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
  foot->TextStyleNo = 3;
  auto ref = std::make_unique<TRVNoteReferenceItemInfo>();
  ref->TextStyleNo = 3;
  foot->Document().AddItem({}, std::move(ref));
  foot->Document().AddNL(QStringLiteral(" Footnote body text"), 0, -1);
  foot->ParaNo = -1;
  d.AddItem({}, std::move(foot));
  d.AddNL(QStringLiteral(" and an endnote"), 0, -1);
  auto end = std::make_unique<TRVNoteItemInfo>(rvsEndnote);
  end->TextStyleNo = 3;
  end->Document().AddNL(QStringLiteral("Endnote body text"), 0, 0);
  end->ParaNo = -1;
  d.AddItem({}, std::move(end));
  d.AddNL(QStringLiteral("."), 0, -1);
  for (int i = 0; i < 2; ++i) {
    d.AddListMarker(0, 0, 1, 0);
    d.AddNL(QStringLiteral("Numbered item %1").arg(i + 1), 0, -1);
  }
  d.AddListMarker(0, 0, 7, 0, true);
  d.AddNL(QStringLiteral("Restarted item"), 0, -1);
  d.AddListMarker(1, 0, 1, 0);
  d.AddNL(QStringLiteral("Bullet item"), 0, -1);
  d.AddBreak(2, 0x808080);
  d.AddNL(QStringLiteral("A picture "), 0, 0);
  TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("lib"), -1);
  pic->GraphicData = Encoded(Picture(40, 20, Qt::red), "PNG");
  auto hot = std::make_unique<TRVHotGraphicItemInfo>();
  hot->GraphicData = Encoded(Picture(20, 20, Qt::blue), "JPEG");
  hot->Tag = QStringLiteral("http://example.com/picture");
  hot->ParaNo = -1;
  d.AddItem(QStringLiteral("hot"), std::move(hot));
  d.AddNL(QStringLiteral(" and a table:"), 0, -1);
  auto t = std::make_unique<TRVTableItemInfo>(3, 3);
  t->BorderWidth = 1;
  t->CellBorderWidth = 1;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      t->Cell(r, c)->Clear();
      t->Cell(r, c)->AddNL(QStringLiteral("Cell%1%2").arg(r).arg(c), 0, 0);
    }
  t->MergeCells(0, 0, 2, 1);
  t->MergeCells(1, 2, 1, 2);
  auto inner = std::make_unique<TRVTableItemInfo>(1, 2);
  for (int c = 0; c < 2; ++c) {
    inner->Cell(0, c)->Clear();
    inner->Cell(0, c)->AddNL(QStringLiteral("Inner%1").arg(c), 0, 0);
  }
  inner->ParaNo = 0;
  t->Cell(2, 0)->AddItem({}, std::move(inner));
  t->ParaNo = 0;
  d.AddItem({}, std::move(t));
  d.AddNL(QStringLiteral("Back to "), 0, 0);
  d.AddNL(QStringLiteral("the heading"), 2, -1, QStringLiteral("#alpha"));
  d.AddNL(QStringLiteral("Second page"), 0, 0);
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
  d.AddNL(QStringLiteral("Third page"), 0, 0);
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
}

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
