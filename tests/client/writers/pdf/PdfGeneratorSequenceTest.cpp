// Documents built the way the PDF generator builds them: direct streaming,
// a page flushed as soon as it is drawn, bookmarks created after the links
// that use them, an outline from the table of contents, web links, an
// attachment and an open action; checked by qpdf and poppler.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>

#include "Pdf.Document.h"
#include "Pdf.Info.h"
#include "Pdf.Write.h"
#include "PdfTestSupport.h"
#include "XqvTestSupport.h"

using namespace pdftest;

namespace {

// The checks lean on this number: the text test looks for page 12 by its literal number, and the
// outline needs at least the first five pages. With 12 pages, pages 6 to 12 have no outline entry.
constexpr int kPages = 12;
// Compared byte for byte with what qpdf extracts, so the CR LF pairs must survive embedding
// unchanged.
const QByteArray kAttachment = "Name;Value\r\nalpha;1\r\n";

struct Options {
  TPdfALevel pdfA = TPdfALevel::pdfaNone;
  bool streams = false;
};

// Returns the bytes of the finished file. The order is part of what is tested: streaming begins
// before the first page, each page is drawn, linked, bookmarked and flushed before the next is
// added, and the open action is set when the last page has already been flushed.
QByteArray BuildLikeTheGenerator(const Options& aOptions) {
  TPdfDocument doc(true, 0, aOptions.pdfA, nullptr);
  doc.SetStandardFontsReplace(true);
  doc.SetDefaultPaperSize(TPdfPaperSize::psA4);
  doc.SetGeneratePdf15File(aOptions.streams);
  // The title mixes a dash and an umlaut beyond ASCII with the three characters XML reserves, so
  // the PDF/A test can see both the encoding and the escaping in the XMP packet.
  doc.Info()->SetTitle(QStringLiteral("Handbuch – Übersicht & <Index>"));
  doc.Info()->SetAuthor(QStringLiteral("Žofie Nováková"));
  doc.Info()->SetCreator(QStringLiteral("Scrivane"));
  doc.Root()->SetPageMode(TPdfPageMode::pmUseOutlines);

  // The directory stays in scope until the function returns, so the file still exists while the
  // streamed document is being finished.
  xqvtest::TempDir dir;
  const QString attachment = dir.file("table.csv");
  xqvtest::writeFile(attachment, kAttachment);

  QBuffer out;
  out.open(QIODevice::ReadWrite);
  doc.SaveToStreamDirectBegin(&out);
  // Named before any bookmark exists: the dictionary is written at the end.
  doc.AddNamedDestinations();
  doc.AddPage();
  // The canvas pointer is fetched once and used for all twelve pages, so it has to stay valid
  // across each flush and AddPage. The first page is added before the loop because the loop adds
  // the next one at its end.
  TPdfCanvas* c = doc.Canvas();
  // The table of contents: A(1) B(2) C(2) D(1) E(3); A is closed.
  const int levels[] = {1, 2, 2, 1, 3};
  const char* titles[] = {"A", "B", "C", "D", "E"};
  // Kept across every flush: the destination is created on page one but handed to the catalog only
  // after the last page.
  TPdfDestination* opening = nullptr;
  for (int p = 0; p < kPages; ++p) {
    c->SetFont(QStringLiteral("Helvetica"), 11, {});
    c->TextOut(72, 770, "Helvetica text on page " + QByteArray::number(p + 1));
    c->SetFont(QStringLiteral("Times New Roman"), 11, pfsBold);
    c->TextOut(72, 750, "Times text on page " + QByteArray::number(p + 1));
    c->SetRGBStrokeColor(0x0000FF);
    c->SetLineWidth(0.5);
    // The line runs from margin to margin: an A4 page is 595 wide, and 595 - 72 = 523.
    c->MoveTo(72, 740);
    c->LineTo(523, 740);
    c->Stroke();
    c->SetRGBFillColor(0xC0C0C0);
    c->Rectangle(72, 600, 100, 50);
    c->Fill();
    c->Ellipse(200, 600, 80, 40);
    c->Stroke();
    // Each page links to the next page's topic, which does not exist yet.
    TPdfIntRect link{96, 130, 300, 150};
    // The last page has no next topic, so it gets no internal link and ends with one annotation
    // where the others have two. The zero is the border width, which the test later reads back
    // from /BS.
    if (p + 1 < kPages)
      doc.CreateLink(c->RectToPdfRect(link, true), "topic-" + QByteArray::number(p + 1), TPdfAnnotationBorder::abSolid,
                     0);
    // This is the name the previous page asked for. For p = 1, page one linked to "topic-1" and
    // went through its flush before this call, so the target has to be filled in afterwards.
    // Nothing links to "topic-0".
    doc.CreateBookMark(780, "topic-" + QByteArray::number(p));
    // The reader opens where the first topic begins.
    if (p == 0) opening = doc.CreateDestination();
    if (p == 0) opening->SetTop(780);
    if (p < 5) {
      TPdfOutlineEntry* e = doc.CreateOutline(QString::fromLatin1(titles[p]), levels[p], 780);
      // Only A is closed, which is what turns its /Count negative in the file.
      e->SetOpened(p != 0);
    }
    // Created after the internal link, and the test depends on that order: it reads the internal
    // link as the first annotation and the web link as the last.
    doc.CreateHyperLink(c->RectToPdfRect(TPdfIntRect{96, 200, 300, 220}, true), "https://example.com/page?" +
                                                                                    QByteArray::number(p));
    if (p == 2) EXPECT_NE(doc.CreateFileAttachment(attachment, QString()), nullptr);
    doc.SaveToStreamDirectPageFlush(false);
    // Without the condition a thirteenth, empty page would follow and the page count check would
    // fail.
    if (p + 1 < kPages) doc.AddPage();
  }
  // By now the first page has long been flushed. The setting can still reach the file because the
  // catalog is written by the call that ends the stream.
  doc.Root()->SetOpenAction(opening);
  doc.SaveToStreamDirectEnd();
  return out.data();
}

// A missing key or a value that is no string comes back as an empty string, so a comparison with
// an expected text fails without a crash.
QString Str(const QJsonValue& v) { return v.toString(); }

// The object whose dictionary has /Title u:aTitle.
QJsonObject OutlineEntry(const QJsonObject& aObjects, const QString& aTitle, QString* aRef = nullptr) {
  for (auto it = aObjects.begin(); it != aObjects.end(); ++it) {
    // In qpdf's JSON a plain object sits under "value" and a stream under "stream", so streams
    // yield an empty object here and are passed over.
    const QJsonObject v = it.value().toObject().value("value").toObject();
    // The Info dictionary has a /Title too. It cannot be mistaken for an entry as long as the
    // outline titles differ from the document's.
    if (Str(v.value("/Title")) == "u:" + aTitle) {
      // Cuts the leading "obj:" off the key: "obj:12 0 R" becomes "12 0 R", the form in which
      // other objects refer to it, so the result compares directly with /Parent, /Prev or /First.
      if (aRef) *aRef = it.key().mid(4);
      return v;
    }
  }
  // A title that is not found gives an empty object and leaves aRef as it was.
  return {};
}

}  // namespace

TEST(PdfGeneratorSequence, OutlinesLinksAttachmentsAndOpenActionReachTheFile) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdftotext");
  XQV_REQUIRE_TOOL("pdfdetach");
  XQV_REQUIRE_TOOL("pdfinfo");
  // The same document is built with both kinds of cross-reference data, and every expectation
  // below must hold for both.
  for (bool streams : {false, true}) {
    SCOPED_TRACE(streams ? "cross-reference stream" : "classic table");
    const QByteArray pdf = BuildLikeTheGenerator({TPdfALevel::pdfaNone, streams});
    // An empty string means that qpdf had nothing to report.
    EXPECT_EQ(QpdfCheck(pdf), QString());
    const QJsonObject objects = QpdfObjects(pdf);
    const QJsonObject trailer = objects.value("trailer").toObject().value("value").toObject();
    const QJsonObject catalog = QpdfObject(objects, Str(trailer.value("/Root")));

    // Outline tree and counts.
    const QJsonObject root = QpdfObject(objects, Str(catalog.value("/Outlines")));
    EXPECT_EQ(root.value("/Count").toInt(), 5);
    QString a, b, c, d, e;
    const QJsonObject A = OutlineEntry(objects, "A", &a), B = OutlineEntry(objects, "B", &b),
                      C = OutlineEntry(objects, "C", &c), D = OutlineEntry(objects, "D", &d),
                      E = OutlineEntry(objects, "E", &e);
    EXPECT_EQ(A.value("/Count").toInt(), -2) << "closed with two descendants";
    // E asks for level 3 directly after D on level 1. The gap is closed by making E a child of D,
    // hence one descendant.
    EXPECT_EQ(D.value("/Count").toInt(), 1);
    // A missing /Count also reads as 0, so this holds whether an entry without children omits the
    // key or writes zero.
    EXPECT_EQ(B.value("/Count").toInt(), 0);
    EXPECT_EQ(Str(B.value("/Parent")), a);
    EXPECT_EQ(Str(C.value("/Parent")), a);
    EXPECT_EQ(Str(C.value("/Prev")), b);
    EXPECT_EQ(Str(E.value("/Parent")), d);
    EXPECT_EQ(Str(D.value("/Prev")), a);
    EXPECT_EQ(Str(root.value("/First")), a);
    EXPECT_EQ(Str(root.value("/Last")), d);

    // Pages: every link found its bookmark, which points at the next page.
    const QJsonObject pages = QpdfObject(objects, Str(catalog.value("/Pages")));
    const QJsonArray kids = pages.value("/Kids").toArray();
    // Fatal on purpose, since the page references below are read by index.
    ASSERT_EQ(kids.size(), kPages);
    EXPECT_EQ(Str(A.value("/Dest").toArray().at(0)), Str(kids.at(0)));
    EXPECT_EQ(Str(E.value("/Dest").toArray().at(0)), Str(kids.at(4)));
    for (int p = 0; p < kPages; ++p) {
      const QJsonArray annots = QpdfObject(objects, Str(kids.at(p))).value("/Annots").toArray();
      ASSERT_EQ(annots.size(), p + 1 < kPages ? 2 : 1) << p;
      if (p + 1 < kPages) {
        const QJsonObject link = QpdfObject(objects, Str(annots.at(0)));
        const QJsonArray dest = link.value("/Dest").toArray();
        // The five elements are page, /XYZ, left, top and zoom, so index 3 is the top of the
        // bookmark.
        ASSERT_EQ(dest.size(), 5) << p;
        EXPECT_EQ(Str(dest.at(0)), Str(kids.at(p + 1)));
        EXPECT_EQ(Str(dest.at(1)), "/XYZ");
        EXPECT_EQ(dest.at(3).toInt(), 780);
        // The default of -1 tells a missing /W from a width of 0; with the plain default both
        // would pass.
        EXPECT_EQ(link.value("/BS").toObject().value("/W").toInt(-1), 0);
        EXPECT_FALSE(link.value("/BS").toObject().contains("/S"));
      }
      const QJsonObject web = QpdfObject(objects, Str(annots.last()));
      const QJsonObject action = QpdfObject(objects, Str(web.value("/A")));
      EXPECT_EQ(Str(action.value("/URI")), "u:https://example.com/page?" + QString::number(p));
    }
    // Every bookmark by name, on its page (written and let go of long before).
    const QJsonObject named = catalog.value("/Dests").isObject() ? catalog.value("/Dests").toObject()
                                                                 : QpdfObject(objects, Str(catalog.value("/Dests")));
    EXPECT_EQ(named.size(), kPages);
    for (int p = 0; p < kPages; ++p) {
      const QJsonArray dest = named.value("/topic-" + QString::number(p)).toArray();
      ASSERT_EQ(dest.size(), 5) << p;
      EXPECT_EQ(Str(dest.at(0)), Str(kids.at(p)));
      EXPECT_EQ(dest.at(3).toInt(), 780);
    }
    const QJsonArray open = catalog.value("/OpenAction").toArray();
    // As with the links, the action is a bare destination array and not an action dictionary.
    ASSERT_EQ(open.size(), 5);
    EXPECT_EQ(Str(open.at(0)), Str(kids.at(0)));

    // The attachment, through both tools.
    EXPECT_TRUE(RunOnPdf("qpdf", {"--list-attachments", "%PDF%"}, pdf).contains("table.csv"));
    EXPECT_TRUE(RunOnPdf("pdfdetach", {"-list", "%PDF%"}, pdf).contains("1: table.csv"));
    EXPECT_EQ(RunOnPdf("qpdf", {"--show-attachment=table.csv", "%PDF%"}, pdf), kAttachment);

    // The standard-font text of the pages.
    const QByteArray text = RunOnPdf("pdftotext", {"-layout", "%PDF%", "-"}, pdf);
    EXPECT_TRUE(text.contains("Helvetica text on page 1"));
    EXPECT_TRUE(text.contains("Times text on page 12"));
    const QByteArray fonts = RunOnPdf("pdffonts", {"%PDF%"}, pdf);
    EXPECT_TRUE(fonts.contains("Helvetica")) << fonts.constData();
    // The pages asked for bold Times New Roman. With standard font replacement on, it has to
    // appear as the built-in Times-Bold.
    EXPECT_TRUE(fonts.contains("Times-Bold")) << fonts.constData();
  }
}

TEST(PdfGeneratorSequence, PdfA1bCarriesOutputIntentAndXmp) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdfinfo");
  XQV_REQUIRE_TOOL("xmllint");
  const QByteArray pdf = BuildLikeTheGenerator({TPdfALevel::pdfa1B, false});
  // PDF/A-1 is based on PDF 1.4, so the header must not name a later version.
  EXPECT_TRUE(pdf.startsWith("%PDF-1.4\n"));
  EXPECT_EQ(QpdfCheck(pdf), QString());
  const QJsonObject objects = QpdfObjects(pdf);
  const QJsonObject trailer = objects.value("trailer").toObject().value("value").toObject();
  const QJsonArray id = trailer.value("/ID").toArray();
  // The identifier is a pair: the first half stays with a file for life, the second changes when
  // it is updated. In a newly made file the two are equal.
  ASSERT_EQ(id.size(), 2);
  EXPECT_EQ(id.at(0), id.at(1));
  const QJsonObject catalog = QpdfObject(objects, Str(trailer.value("/Root")));
  const QJsonArray intents = catalog.value("/OutputIntents").toArray();
  ASSERT_EQ(intents.size(), 1);
  const QJsonObject intent = intents.at(0).isObject() ? intents.at(0).toObject() : QpdfObject(objects, Str(intents.at(0)));
  EXPECT_EQ(Str(intent.value("/S")), "/GTS_PDFA1");
  EXPECT_EQ(Str(intent.value("/OutputConditionIdentifier")), "u:sRGB");
  // The profile is a stream, and the lookup gives its dictionary. /N is the number of colour
  // components, 3 for RGB.
  const QJsonObject profile = QpdfObject(objects, Str(intent.value("/DestOutputProfile")));
  EXPECT_EQ(profile.value("/N").toInt(), 3);
  EXPECT_EQ(catalog.value("/MarkInfo").toObject().value("/Marked").toBool(), true);
  EXPECT_TRUE(catalog.contains("/StructTreeRoot"));
  const QJsonObject metadata = QpdfObject(objects, Str(catalog.value("/Metadata")));
  EXPECT_EQ(Str(metadata.value("/Subtype")), "/XML");
  // PDF/A-1 wants the metadata readable without decoding, so this stream must stay uncompressed.
  EXPECT_FALSE(metadata.contains("/Filter"));

  const QByteArray xmp = RunOnPdf("pdfinfo", {"-meta", "%PDF%"}, pdf);
  ASSERT_TRUE(xmp.contains("<x:xmpmeta")) << xmp.constData();
  xqvtest::TempDir dir;
  // The text is cut at the packet header so that the XML parser sees nothing in front of it.
  xqvtest::writeFile(dir.file("meta.xml"), xmp.mid(xmp.indexOf("<?xpacket")));
  const auto lint = xqvtest::runProcess("xmllint", {"--noout", dir.file("meta.xml")});
  EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
  EXPECT_TRUE(xmp.contains("<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"));
  EXPECT_TRUE(xmp.contains("Handbuch – Übersicht &amp; &lt;Index&gt;"));
  // The dates carry the zone of the local time they hold.
  const QString zone = QDateTime::currentDateTime().offsetFromUtc() == 0 ? QStringLiteral("Z") : QStringLiteral(":");
  // 16 is the length of the tag "<xmp:CreateDate>", so the index lands on the first digit of the
  // year.
  const int at = int(xmp.indexOf("<xmp:CreateDate>")) + 16;
  // A date such as 2024-03-05T07:08:09 takes 19 characters, and the zone follows. The next six are
  // either "+02:00", found by its colon, or "Z" and the start of the closing tag.
  EXPECT_TRUE(QString::fromLatin1(xmp.mid(at + 19, 6)).contains(zone)) << xmp.mid(at, 30).constData();
}

TEST(PdfGeneratorSequence, SrgbProfileIsAValidVersion2DisplayProfile) {
  const QByteArray icc = PdfSrgbIccProfile();
  // Fatal, because the reads below use fixed offsets.
  ASSERT_EQ(icc.size(), 560);
  // Reads a big-endian number. The cast through uint8_t keeps bytes from 0x80 up from being
  // sign-extended. The size field, for example, holds 00 00 02 30, which is 2 * 256 + 48 = 560.
  auto be32 = [&](int at) {
    return (uint32_t(uint8_t(icc[at])) << 24) | (uint32_t(uint8_t(icc[at + 1])) << 16) |
           (uint32_t(uint8_t(icc[at + 2])) << 8) | uint32_t(uint8_t(icc[at + 3]));
  };
  EXPECT_EQ(be32(0), 560u);
  EXPECT_EQ(icc[8], 2) << "major version 2";
  EXPECT_EQ(icc.mid(12, 4), "mntr");
  EXPECT_EQ(icc.mid(16, 4), "RGB ");
  EXPECT_EQ(icc.mid(20, 4), "XYZ ");
  EXPECT_EQ(icc.mid(36, 4), "acsp");
  // Every tag lies inside the profile, 4-byte aligned, with its type.
  const uint32_t count = be32(128);
  QStringList sigs;
  for (uint32_t i = 0; i < count; ++i) {
    // The tag table follows the 128-byte header and its 4-byte count. An entry has 12 bytes,
    // signature, offset and size, so the second one starts at 144.
    const int entry = 132 + int(i) * 12;
    const uint32_t offset = be32(entry + 4), size = be32(entry + 8);
    sigs << QString::fromLatin1(icc.mid(entry, 4));
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_LE(offset + size, 560u);
  }
  for (const char* required : {"desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"})
    EXPECT_TRUE(sigs.contains(QLatin1String(required))) << required;
  // An independent reader: littleCMS through Pillow.
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file("srgb.icc"), icc);
  const auto r = xqvtest::runProcess(
      "/usr/bin/python3",
      {"-c", "import sys\ntry:\n from PIL import ImageCms\nexcept ImportError:\n sys.exit(3)\n"
             "p=ImageCms.getOpenProfile(sys.argv[1]); print(ImageCms.getProfileDescription(p).strip())\n"
             "t=ImageCms.buildTransform(p, ImageCms.createProfile('sRGB'), 'RGB', 'RGB')",
       dir.file("srgb.icc")});
  // The script keeps code 3 for a missing module, so that a missing library is told apart from a
  // profile it rejects. On CI it counts as a failure, elsewhere the test is skipped.
  if (r.exitCode == 3) {
    if (xqvtest::isCi()) FAIL() << "python3-pil missing";
    GTEST_SKIP() << "python3-pil missing";
  }
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  EXPECT_EQ(r.out.trimmed(), "sRGB");
}
