// Report pages through the whole road: a generated document paginated by
// the report helper, recorded into display lists and replayed into a PDF,
// judged by poppler against the reference player (pixels, word positions,
// fonts); pictures kept once across pages; documents drawn through the
// rich-text canvas, flushed page by page or saved at the end, give the same
// pages as the direct replay; form XObjects.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <set>

#include "../../../platform/richtext/layout/LayoutFixtures.h"
#include "Pdf.DocumentGdi.h"
#include "Pdf.FontSystem.h"
#include "Pdf.Replay.h"
#include "Pdf.Write.h"
#include "PdfTestSupport.h"
#include "Xqv.RichText.Player.h"
#include "Xqv.RichText.Recorder.h"
#include "Xqv.RichText.ReportHelper.h"
#include "XqvTestSupport.h"

using namespace pdftest;

namespace {

// US Letter at 96 ppi, one-inch margins.
constexpr int kPageW = 816, kPageH = 1056, kMargin = 96, kTextW = 624, kTextH = 864;

// An item that paints beyond its box: its cell clips it.
class TOverflowItem : public TRVLabelItemInfo {
 public:
  TOverflowItem() : TRVLabelItemInfo(-9681, 0, QString()) {}
  TRVItemPtr Clone() const override { return TRVItemPtr(new TOverflowItem(*this)); }
  // The item claims a fixed 20 by 20 box whatever the measuring context says, so the cell is laid
  // out with no room for the much larger area that Paint fills.
  bool GetSize(TRVMeasureContext&, TRVItemSize& aSize) override {
    aSize = {20, 20, 20, 0};
    return true;
  }
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32) override {
    // For a 20 by 20 box at (300, 400) this fills from (100, 390) to (520, 480), well over the
    // cell on both sides. If the cell's clip got lost on the way into the PDF, the orange would
    // cover its neighbours and the pixel comparison would see it.
    aContext.Canvas().FillRect(QRectF(aRect).adjusted(-200, -10, 200, 60), QColor(0xFF, 0x80, 0x00));
    return true;
  }
};

// A generated document of several pages: headings, justified and styled
// text in three faces, a picture, a tab leader, a list, tables (one with a
// cell that clips what its item paints).
void BuildDocument(TCustomRichView& v) {
  rvlayout::FillMixed(v);
  TRVDocumentData& d = v.RVData();
  TRVTableItemInfo* clipped = rvlayout::AddTable(d, 2, 3, 0);
  auto overflow = std::make_unique<TOverflowItem>();
  // Set before the move on the next line: from then on the cell owns the item and this pointer is
  // empty.
  overflow->ParaNo = -1;
  clipped->Cell(1, 1)->AddItem(QString(), std::move(overflow));
  // Shaped text: a ligature of the layout's face and right-to-left text.
  int dejavu = rvlayout::AddText(v.Style(), QStringLiteral("DejaVu Sans"), 12);
  int arabic = rvlayout::AddText(v.Style(), QStringLiteral("Noto Sans Arabic"), 14);
  // Both words hold "ffi", the letters a face can draw as one glyph; the text test reads this line
  // back letter by letter.
  d.AddNL(QStringLiteral("An office affine."), dejavu, 0);
  d.AddNL(QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"), arabic, 0);
  int serif = rvlayout::AddText(v.Style(), QStringLiteral("Liberation Serif"), 11);
  int just = rvlayout::AddPara(v.Style(), TRVAlignment::rvaJustify);
  // Twelve sections bring the report to the three pages or more that the page tests insist on. The
  // justified paragraphs also give lines whose spaces are stretched, so the word positions depend
  // on the recorded advances.
  for (int i = 0; i < 12; ++i) {
    d.AddNL(QStringLiteral("Section %1 of the generated document").arg(i + 1), 1, 0);
    d.AddNL(rvlayout::kLorem + rvlayout::kLorem + rvlayout::kLorem, serif, just);
    d.AddNL(rvlayout::kLorem, 0, 0);
    // Tables follow the sections with i = 0, 4 and 8, that is sections 1, 5 and 9.
    if (i % 4 == 0) rvlayout::AddTable(d, 3, 2, 0);
  }
  d.Normalize();
}

// The constructor does all the work in a fixed order: build, format every page, then record every
// page into one shared set of lists. The helper stays a member because the canvas test draws the
// same formatted pages again instead of formatting a second copy.
struct Report {
  TRVReportHelper helper;
  TRVDisplayDocument lists;
  int pages = 0;
  Report() {
    BuildDocument(helper.RichView());
    // The image only gives the helper a device to format against, so one pixel is enough; its
    // contents are not looked at.
    QImage img(1, 1, QImage::Format_ARGB32);
    QPainter p(&img);
    TRVPainterCanvas canvas(p);
    helper.Init(canvas, kTextW);
    // The loop needs no body: each call formats one more page and the last one returns false. The
    // page count is read after it, when the formatting is complete.
    while (helper.FormatNextPage(kTextH)) {
    }
    pages = helper.PagesCount();
    // The helper counts pages from 1, while the lists are read from 0: page 1 of the helper is the
    // list that Records(0) returns.
    for (int page = 1; page <= pages; ++page) {
      // A new recorder for each page, all writing into the same lists, so the pages share one
      // picture store. EndPage closes the page before the next recorder starts.
      TRVRecorderCanvas rec(lists, QSizeF(kPageW, kPageH));
      helper.DrawPageAt(kMargin, kMargin, page, rec, kTextH);
      rec.EndPage();
    }
  }
  // Decodes the page anew at each call and hands the caller its own copy; aPage counts from 0. A
  // page that cannot be read fails the test but does not stop it, and the caller then works with
  // whatever was decoded.
  std::vector<TRVDisplayRecord> Records(int aPage) const {
    std::vector<TRVDisplayRecord> r;
    QString error;
    EXPECT_TRUE(lists.ReadPage(aPage, r, &error)) << error.toStdString();
    return r;
  }
};

// Built at the first call and shared by the tests of this process, since formatting and recording
// the report is the slow part. A test that changed the document or the lists would change the
// input of the tests after it.
Report& TheReport() {
  static Report r;
  return r;
}

// The direct replay and the documents drawn through the canvas must both be set up here. Their
// content streams are compared byte for byte, so a setting given to only one side would show up as
// a difference.
void Configure(TPdfDocument& aDoc) {
  // Letter is 612 by 792 points, which at 0.75 points to the pixel is exactly the 816 by 1056
  // pixels of the recorded pages.
  aDoc.SetDefaultPaperSize(TPdfPaperSize::psLetter);
  aDoc.SetEmbeddedTtf(true);
  aDoc.SetUseUniscribe(true);
}

// Every page replayed directly onto a new page, as the generator does.
QByteArray ReplayedPdf(const Report& aReport, int aPages = -1) {
  TPdfDocument doc;
  Configure(doc);
  // A negative count stands for the whole report. A larger count than the report has is not cut
  // down, so callers must stay within its pages.
  const int n = aPages < 0 ? aReport.pages : aPages;
  for (int page = 0; page < n; ++page) {
    doc.AddPage();
    // Records refer to their pictures by index, so the lists they came from have to go along with
    // them.
    ReplayMetafile(doc.Canvas(), aReport.Records(page), &aReport.lists);
  }
  return Save(doc);
}

// The expected picture of a page, counted from 0, painted by the player at one pixel per recorded
// unit. This gives it the same size as poppler's output at 96 dpi.
QImage Played(const Report& aReport, int aPage) {
  QImage img(kPageW, kPageH, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and white is the paper that poppler draws on.
  img.fill(Qt::white);
  QPainter p(&img);
  QString error;
  EXPECT_TRUE(RVPlayDisplayList(aReport.Records(aPage), aReport.lists, p, &error)) << error.toStdString();
  return img;
}

// Pixels of either picture that nothing within one pixel of the other
// picture matches: the rasterizers put fractional base lines on different
// pixel rows, which is not a difference of the page.
double Differing(const QImage& a, const QImage& b) {
  // Pictures of unequal size count as wholly different. The check also protects the loops below,
  // which use the width and height of the first picture to read the second.
  if (a.size() != b.size()) return 1;
  const int w = a.width(), h = a.height();
  // Each channel may be off by up to 64, which absorbs different antialiasing: grey 200 against
  // 140 is close, 200 against 130 is not. Alpha is not compared.
  auto close = [](QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) <= 64 && std::abs(qGreen(p) - qGreen(q)) <= 64 &&
           std::abs(qBlue(p) - qBlue(q)) <= 64;
  };
  // Looks at the pixel's own place and its eight neighbours; places outside the picture are
  // skipped, so edge pixels have fewer chances to match.
  auto near = [&](QRgb p, const QImage& other, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h && close(p, other.pixel(x + dx, y + dy)))
          return true;
    return false;
  };
  qint64 bad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // A pixel is forgiven only if both sides find their colour nearby. A thin dark line one row
      // lower passes: its dark pixel is found one row down and the white one a row up. Two rows
      // lower, the dark pixel has no partner and counts. Asking both ways also catches a mark that
      // exists in just one picture.
      if (!close(p, q) && (!near(p, b, x, y) || !near(q, a, x, y))) ++bad;
    }
  return double(bad) / double(w * h);
}

struct Word {
  QString text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// pdftotext -bbox's words of one page.
std::vector<Word> PdfWords(const QByteArray& aPdf, int aPage) {
  // aPage counts from 1 as pdftotext does, and is given as both first and last page; the dash
  // sends the result to standard output.
  const QByteArray html =
      RunOnPdf("pdftotext", {"-bbox", "-f", QString::number(aPage), "-l", QString::number(aPage), "%PDF%", "-"}, aPdf);
  static const QRegularExpression re(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  std::vector<Word> words;
  for (auto it = re.globalMatch(QString::fromUtf8(html)); it.hasNext();) {
    const auto m = it.next();
    // The expression captures the box first and the text fifth, while Word starts with the text,
    // hence the changed order.
    words.push_back({m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")), m.captured(1).toDouble(),
                     m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
  }
  return words;
}

// The words the layout placed: each text record's words at its advances,
// in points from the top left corner, with the base line.
struct Placed {
  QString text;
  double x = 0, right = 0, baseline = 0;
};
std::vector<Placed> LayoutWords(const std::vector<TRVDisplayRecord>& aRecords) {
  std::vector<Placed> words;
  for (const TRVDisplayRecord& r : aRecords) {
    const auto* t = std::get_if<TRVDLExtTextOutW>(&r);
    // A position can be summed only with one advance for each character and text running left to
    // right, so other records are passed over. The Arabic words are looked for by their text
    // alone, in the test of shaped runs.
    if (!t || t->Dx.size() != size_t(t->Text.size()) || (t->Options & rvdl::EtoRtlReading)) continue;
    double x = t->Reference.X;
    Placed current;
    // Ends the current word. Nothing is stored when it is empty, so leading, trailing and doubled
    // spaces make no empty words.
    auto flush = [&] {
      if (!current.text.isEmpty()) words.push_back(current);
      current = Placed();
    };
    for (qsizetype i = 0; i < t->Text.size(); ++i) {
      const QChar c = t->Text[i];
      if (c.isSpace()) {
        flush();
      } else {
        // The start is fixed at the word's first character; the right edge is a placeholder that
        // each character below moves on.
        if (current.text.isEmpty()) current = {QString(), x * 0.75, 0, t->Reference.Y * 0.75};
        current.text += c;
        current.right = (x + t->Dx[size_t(i)]) * 0.75;
      }
      // Spaces advance too; otherwise the words after them would be expected too far left.
      x += t->Dx[size_t(i)];
    }
    // A record's last word usually has no space after it, so it has to be stored here.
    flush();
  }
  return words;
}

// The streams of each page's contents, decoded, through qpdf's JSON.
std::vector<QByteArray> PageContents(const QByteArray& aPdf) {
  // Decoding the streams makes the comparison independent of how each file was compressed, and
  // inline data puts them into the JSON as base64.
  const QByteArray json = RunOnPdf("qpdf",
                                   {"--json=2", "--json-key=pages", "--json-key=qpdf", "--json-stream-data=inline",
                                    "--decode-level=generalized", "%PDF%"},
                                   aPdf);
  const QJsonObject top = QJsonDocument::fromJson(json).object();
  // In version 2 of qpdf's JSON this key holds an array of two: a header, then the map of objects.
  // Output that cannot be parsed ends as an empty result and not a crash, which is why the caller
  // checks the number of pages first.
  const QJsonObject objects = top.value("qpdf").toArray().at(1).toObject();
  std::vector<QByteArray> pages;
  for (const QJsonValue& p : top.value("pages").toArray()) {
    QByteArray content;
    // A page may have several content streams; they are joined in order, as a reader would run
    // them.
    for (const QJsonValue& c : p.toObject().value("contents").toArray())
      content += QByteArray::fromBase64(objects.value("obj:" + c.toString())
                                            .toObject()
                                            .value("stream")
                                            .toObject()
                                            .value("data")
                                            .toString()
                                            .toLatin1());
    pages.push_back(content);
  }
  return pages;
}

}  // namespace

TEST(PdfReplayPages, PopplerDrawsThePagesAsTheReferencePlayer) {
  XQV_REQUIRE_TOOL("pdftoppm");
  XQV_REQUIRE_TOOL("qpdf");
  Report& report = TheReport();
  ASSERT_GE(report.pages, 3);
  const QByteArray pdf = ReplayedPdf(report);
  EXPECT_EQ(QpdfCheck(pdf), QString());
  xqvtest::TempDir dir;
  const QString file = dir.file("report.pdf");
  xqvtest::writeFile(file, pdf);
  for (int page = 0; page < report.pages; ++page) {
    SCOPED_TRACE(page + 1);
    const QString prefix = dir.file(QStringLiteral("page%1").arg(page + 1));
    // With -singlefile the output name is the prefix plus ".png", without a page number, so the
    // next line can name it. At 96 dpi, 612 points become 816 pixels.
    xqvtest::runProcess("pdftoppm", {"-r", "96", "-png", "-singlefile", "-f", QString::number(page + 1), "-l",
                                     QString::number(page + 1), file, prefix});
    const QImage rendered(prefix + ".png");
    // A picture that failed to load has no size, so this also stops the test when pdftoppm wrote
    // nothing.
    ASSERT_EQ(rendered.size(), QSize(kPageW, kPageH));
    const QImage played = Played(report, page);
    // Setting the variable keeps both pictures for viewing; the comparison still runs.
    if (qEnvironmentVariableIsSet("PDF_REPLAY_DUMP")) {
      rendered.save(QStringLiteral("/tmp/replay-poppler-%1.png").arg(page + 1));
      played.save(QStringLiteral("/tmp/replay-player-%1.png").arg(page + 1));
    }
    const double diff = Differing(rendered.convertToFormat(QImage::Format_ARGB32), played);
    // Of the 861,696 pixels of a page, at most 430 may differ.
    EXPECT_LT(diff, 0.0005) << "differing pixels " << diff;
  }
}

TEST(PdfReplayPages, WordsStandWhereTheLayoutPlacedThem) {
  XQV_REQUIRE_TOOL("pdftotext");
  Report& report = TheReport();
  const QByteArray pdf = ReplayedPdf(report);
  for (int page = 0; page < report.pages; ++page) {
    SCOPED_TRACE(page + 1);
    const std::vector<Word> found = PdfWords(pdf, page + 1);
    const std::vector<Placed> placed = LayoutWords(report.Records(page));
    // Without this, a page with no measurable words would pass because the loop below had nothing
    // to check.
    ASSERT_FALSE(placed.empty());
    int matched = 0;
    std::vector<QString> missing;
    for (const Placed& w : placed) {
      bool ok = false;
      // A match needs the same text, both edges within one point (1.33 pixels), and the base line
      // between the top and bottom of poppler's box. Both sides measure y downwards from the top
      // of the page.
      for (const Word& f : found)
        if (f.text == w.text && std::abs(f.xMin - w.x) < 1.0 && std::abs(f.xMax - w.right) < 1.0 &&
            f.yMin < w.baseline && w.baseline < f.yMax) {
          ok = true;
          break;
        }
      // The comma expression gives the second branch a value of type int, as the conditional
      // operator needs when the other branch is the counter.
      ok ? ++matched : (missing.push_back(w.text), 0);
    }
    EXPECT_EQ(matched, int(placed.size())) << QStringList(missing.begin(), missing.end()).join(' ').toStdString();
  }
}

TEST(PdfReplayPages, ShapedGlyphRunsKeepTheirText) {
  XQV_REQUIRE_TOOL("pdftotext");
  // Two pages are enough because the shaped lines stand before the twelve long sections; moving
  // them further down in BuildDocument would break this.
  const QByteArray pdf = ReplayedPdf(TheReport(), 2);
  QString text = QString::fromUtf8(RunOnPdf("pdftotext", {"-enc", "UTF-8", "%PDF%", "-"}, pdf));
  // pdftotext wraps right-to-left runs in direction marks (U+202A to U+202E), which would
  // otherwise sit between the letters being searched for. The two Arabic words are then searched
  // one by one, so their order and spacing in the output do not matter.
  text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
  EXPECT_TRUE(text.contains(QStringLiteral("An office affine."))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\u0645\u0631\u062D\u0628\u0627"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\u0628\u0627\u0644\u0639\u0627\u0644\u0645"))) << text.toStdString();
}

TEST(PdfReplayPages, PdffontsListsTheFacesTheRecordsNamed) {
  XQV_REQUIRE_TOOL("pdffonts");
  Report& report = TheReport();
  std::set<QString> named;
  for (int page = 0; page < report.pages; ++page)
    for (const TRVDisplayRecord& r : report.Records(page))
      if (const auto* f = std::get_if<TRVDLFontFace>(&r)) {
        // The name is read from the font file itself, at the path and face index the record
        // carries, because that is the name the PDF should show.
        TPdfFreeTypeFace face(f->FilePath, int(f->FaceIndex));
        ASSERT_TRUE(face.IsOpen()) << f->FilePath.toStdString();
        // Cutting at the first hyphen leaves the family: "LiberationSerif-Italic" becomes
        // "LiberationSerif". The styles of a family thus fall together in the set, and one
        // matching row is enough for them.
        named.insert(QString::fromLatin1(face.PostScriptName()).section('-', 0, 0));
      }
  ASSERT_GE(named.size(), 3u);
  const QByteArray list = RunOnPdf("pdffonts", {"%PDF%"}, ReplayedPdf(report));
  // The multiline option lets the expression start at any row of the table, and the dot does not
  // cross a line end, so the name and both "yes" columns come from the same row.
  for (const QString& family : named) {
    // name "ABCDEF+LiberationSerif,Italic", embedded and subset
    const QRegularExpression row(QStringLiteral("^[A-Z]{6}\\+%1\\S*\\s+(CID )?TrueType\\s.*\\syes\\s+yes\\s")
                                     .arg(QRegularExpression::escape(family)),
                                 QRegularExpression::MultilineOption);
    EXPECT_TRUE(row.match(QString::fromUtf8(list)).hasMatch()) << family.toStdString() << "\n" << list.constData();
  }
}

// Sharing is checked at two levels: the recorder must store equal pixels once, and ten separate
// replays into one document must reuse the same image object.
TEST(PdfReplayPages, APictureOnTenPagesIsOneImage) {
  TRVDisplayDocument lists;
  QImage logo(24, 16, QImage::Format_ARGB32);
  logo.fill(QColor(0x20, 0x60, 0xA0, 0x80));
  TPdfDocument doc;
  for (int page = 0; page < 10; ++page) {
    TRVRecorderCanvas rec(lists, QSizeF(kPageW, kPageH));
    // A copy each time: the same pixels, not the same picture object.
    rec.DrawImage(QRectF(96 + page, 96, 48, 32), logo.copy());
    rec.EndPage();
  }
  ASSERT_EQ(lists.ImageCount(), 1);
  for (int page = 0; page < 10; ++page) {
    std::vector<TRVDisplayRecord> records;
    ASSERT_TRUE(lists.ReadPage(page, records));
    doc.AddPage();
    ReplayMetafile(doc.Canvas(), records, &lists);
  }
  EXPECT_EQ(doc.XObjectCount(), 1);
  const QByteArray pdf = Save(doc);
  if (!HaveQpdf()) return;
  EXPECT_EQ(QpdfCheck(pdf), QString());
  EXPECT_EQ(RunOnPdf("qpdf", {"--show-npages", "%PDF%"}, pdf).trimmed(), "10");
  const QByteArray images = RunOnPdf("pdfimages", {"-list", "%PDF%"}, pdf);
  // Ten uses of one object: the same object number on every row.
  QSet<QByteArray> objects;
  int rows = 0;
  // The first two lines are the column titles and the rule below them; the empty piece after the
  // last line end has too few fields and is dropped.
  for (const QByteArray& line : images.split('\n').mid(2))
    if (const QList<QByteArray> f = line.simplified().split(' '); f.size() > 12) {
      objects.insert(f[11]);
      ++rows;
    }
  EXPECT_EQ(rows, 10) << images.constData();
  EXPECT_EQ(objects.size(), 1) << images.constData();
}

TEST(PdfReplayPages, DocumentsDrawnThroughTheCanvasSaveWhatDirectReplayGives) {
  XQV_REQUIRE_TOOL("qpdf");
  Report& report = TheReport();
  const std::vector<QByteArray> direct = PageContents(ReplayedPdf(report));
  ASSERT_EQ(int(direct.size()), report.pages);
  // Takes pages from 0 and draws with the helper's count from 1. The canvas must have the recorded
  // page's size in pixels, or equal drawing calls would not give equal content.
  auto draw = [&](TPdfDocumentGdi& aDoc, int aPage) {
    ASSERT_EQ(aDoc.VclCanvasSize(), QSize(kPageW, kPageH));
    report.helper.DrawPageAt(kMargin, kMargin, aPage + 1, *aDoc.VclCanvas(), kTextH);
  };
  {
    // Kept compressed, replayed at the save.
    TPdfDocumentGdi doc;
    // The paper size is the default for pages added later, so it has to be set before AddPage; the
    // size check in draw depends on it.
    Configure(doc);
    for (int page = 0; page < report.pages; ++page) {
      doc.AddPage();
      draw(doc, page);
    }
    const QByteArray pdf = Save(doc);
    EXPECT_EQ(QpdfCheck(pdf), QString());
    EXPECT_EQ(PageContents(pdf), direct);
  }
  {
    // Flushed page by page.
    TPdfDocumentGdi doc;
    Configure(doc);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    // Output starts once the settings are made. Each page is then added, drawn and flushed before
    // the next, and the buffer is read only after the closing call.
    doc.SaveToStreamDirectBegin(&out);
    for (int page = 0; page < report.pages; ++page) {
      doc.AddPage();
      draw(doc, page);
      doc.SaveToStreamDirectPageFlush();
    }
    doc.SaveToStreamDirectEnd();
    EXPECT_EQ(QpdfCheck(out.data()), QString());
    EXPECT_EQ(PageContents(out.data()), direct);
  }
}

TEST(PdfReplayPages, AFormIsOneListReplayedWithItsOwnResources) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdftotext");
  TRVDisplayDocument lists;
  {
    TRVRecorderCanvas rec(lists, QSizeF(200, 100));
    rec.FillRect(QRectF(0, 0, 200, 100), QColor(0xE0, 0xF0, 0xFF));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(20);
    rec.DrawText(QRectF(10, 10, 180, 40), Qt::AlignLeft | Qt::TextSingleLine, QStringLiteral("Stamp"), font, Qt::black);
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::red);
    rec.DrawImage(QRectF(150, 60, 20, 20), dot);
    // A form is not a page: navigation from it is left out.
    rec.Add(TRVDLCommentBookmark{QStringLiteral("in-form")});
    rec.EndPage();
  }
  std::vector<TRVDisplayRecord> records;
  ASSERT_TRUE(lists.ReadPage(0, records));
  TPdfDocumentGdi doc;
  doc.SetEmbeddedTtf(true);
  doc.AddPage();
  // Taken before the form exists, to show that building it from records, which also replays
  // drawing, writes nothing into the page.
  const QByteArray before = doc.Canvas()->Contents()->Writer().ToPdfString();
  auto* form = new TPdfForm(&doc, records, &lists);
  doc.RegisterXObject(form, "Stamp1");
  EXPECT_EQ(doc.Canvas()->Contents()->Writer().ToPdfString(), before) << "the page's content is untouched";
  EXPECT_GE(form->FontList()->ItemCount(), 1);
  EXPECT_EQ(doc.FindBookMark("in-form"), -1);
  // Registering the form does not show it; this call puts it on the page under the registered
  // name, and pdftotext can find the word only because of it.
  doc.Canvas()->DrawXObject(100, 500, 1, 1, "Stamp1");
  const QByteArray pdf = Save(doc);
  EXPECT_EQ(QpdfCheck(pdf), QString());
  EXPECT_TRUE(QString::fromUtf8(RunOnPdf("pdftotext", {"%PDF%", "-"}, pdf)).contains(QStringLiteral("Stamp")));
  const QJsonObject objects = QpdfObjects(pdf);
  const QJsonObject f = QpdfObject(objects, QString::number(form->ObjectNumber()) + " 0 R");
  EXPECT_EQ(f.value("/Subtype").toString(), "/Form");
  // The box has the list's own numbers, 200 by 100.
  EXPECT_EQ(f.value("/BBox").toArray(), (QJsonArray{0, 0, 200, 100}));
  EXPECT_EQ(f.value("/Matrix").toArray(), (QJsonArray{1, 0, 0, 1, 0, 0}));
  const QJsonObject resources = f.value("/Resources").toObject();
  EXPECT_FALSE(resources.value("/Font").toObject().isEmpty());
  EXPECT_FALSE(resources.value("/XObject").toObject().isEmpty()) << "the picture it draws";
}
