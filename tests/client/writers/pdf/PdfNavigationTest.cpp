// The document's settings and state rules, bookmarks and links,
// destinations, the outline tree and attachments.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QTimeZone>

#include "Pdf.Document.h"
#include "Pdf.Info.h"
#include "Pdf.Write.h"
#include "PdfTestSupport.h"
#include "XqvTestSupport.h"

using namespace pdftest;

TEST(PdfDocumentSettings, PaperSizesAndOrientation) {
  XQV_REQUIRE_TOOL("pdfinfo");
  TPdfDocument doc;
  EXPECT_EQ(doc.DefaultPaperSize(), TPdfPaperSize::psA4);
  doc.SetDefaultPageLandscape(true);
  EXPECT_EQ(doc.DefaultPageWidth(), 842u);
  EXPECT_EQ(doc.DefaultPageHeight(), 595u);
  doc.SetDefaultPageLandscape(true);
  EXPECT_EQ(doc.DefaultPageWidth(), 842u) << "the same value changes nothing";
  doc.AddPage();
  EXPECT_TRUE(doc.Canvas()->Page()->PageLandscape());
  EXPECT_TRUE(RunOnPdf("pdfinfo", {"%PDF%"}, Save(doc)).simplified().contains("Page size: 842 x 595 pts"));

  TPdfDocument user;
  user.SetDefaultPaperSize(TPdfPaperSize::psLetter);
  user.SetDefaultPaperSize(TPdfPaperSize::psUserDefined);
  EXPECT_EQ(user.DefaultPageWidth(), 612u) << "user-defined keeps the size";
  user.SetDefaultPageWidth(500);
  user.SetDefaultPageHeight(300);
  EXPECT_EQ(user.DefaultPaperSize(), TPdfPaperSize::psUserDefined);
  user.AddPage();
  user.SetDefaultPaperSize(TPdfPaperSize::psA5);
  user.AddPage();
  const QByteArray info = RunOnPdf("pdfinfo", {"-f", "1", "-l", "2", "%PDF%"}, Save(user)).simplified();
  EXPECT_TRUE(info.contains("Page 1 size: 500 x 300 pts")) << info.constData();
  EXPECT_TRUE(info.contains("Page 2 size: 419 x 595 pts")) << info.constData();
}

TEST(PdfDocumentSettings, RestartsAndHeaderVersions) {
  XQV_REQUIRE_TOOL("qpdf");
  TPdfDocument doc(true);
  doc.AddPage();
  doc.CreateBookMark(10, "kept?");
  doc.CreateOutline(QStringLiteral("A"), 1, 10);
  doc.SetPdfA(TPdfALevel::pdfa2B);
  EXPECT_TRUE(doc.RawPages().empty());
  EXPECT_EQ(doc.BookMark("kept?"), nullptr);
  EXPECT_EQ(doc.OutlineRoot()->Count(), 0);
  EXPECT_EQ(doc.Canvas()->PageOrNull(), nullptr);
  EXPECT_NE(doc.OutputIntents(), nullptr);
  EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf14);
  EXPECT_EQ(doc.FileID().size(), 16);
  doc.SetPdfA(TPdfALevel::pdfa3B);
  EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf17);
  doc.SetGeneratePdf15File(false);
  EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf17) << "never lowered from 1.6 on";
  EXPECT_THROW(doc.SaveToStream(nullptr), EPdfInvalidOperation) << "no page";

  // PDF/A and encryption exclude each other; nothing changes.
  TPdfDocument secret(false, 0, TPdfALevel::pdfaNone,
                      TPdfEncryption::New(TPdfEncryptionLevel::elRC4_128, "u", "o", PDF_PERMISSION_ALL));
  secret.AddPage();
  try {
    secret.SetPdfA(TPdfALevel::pdfa1B);
    ADD_FAILURE();
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("PDF/A not allowed when encryption is enabled"));
  }
  EXPECT_EQ(secret.PdfA(), TPdfALevel::pdfaNone);
  EXPECT_EQ(secret.RawPages().size(), 1u);
  EXPECT_THROW(TPdfDocument(false, 0, TPdfALevel::pdfa1B,
                            TPdfEncryption::New(TPdfEncryptionLevel::elRC4_40, "", "o", PDF_PERMISSION_ALL)),
               EPdfInvalidOperation);

  struct Case {
    TPdfFileFormat format;
    QByteArray header;
  } headers[] = {
      {TPdfFileFormat::pdf13, "%PDF-1.3\n1 0 obj"},
      {TPdfFileFormat::pdf14, "%PDF-1.4\n%\xED\xEE\xEF\xF0\n"},
      {TPdfFileFormat::pdf17, "%PDF-1.7\n%\xED\xEE\xEF\xF0\n"},
  };
  for (const Case& k : headers) {
    TPdfDocument d;
    d.SetFileFormat(k.format);
    d.AddPage();
    const QByteArray pdf = Save(d);
    EXPECT_TRUE(pdf.startsWith(k.header)) << pdf.left(20).toHex().constData();
    EXPECT_EQ(QpdfCheck(pdf), QString());
  }
}

TEST(PdfDocumentSettings, StreamingStateIsChecked) {
  XQV_REQUIRE_TOOL("qpdf");
  TPdfDocument doc;
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  EXPECT_THROW(doc.SaveToStreamDirectPageFlush(), EPdfInvalidOperation) << "not streaming";
  doc.SaveToStreamDirectBegin(&out);
  EXPECT_THROW(doc.SaveToStreamDirectPageFlush(), EPdfInvalidOperation) << "no page";
  EXPECT_THROW(doc.SetPdfA(TPdfALevel::pdfa1B), EPdfInvalidOperation) << "a restart would strand the stream";
  EXPECT_EQ(doc.PdfA(), TPdfALevel::pdfaNone);
  doc.AddPage();
  doc.Canvas()->Rectangle(1, 1, 2, 2);
  doc.SaveToStreamDirectPageFlush(true);
  const QByteArray flushed = out.data();
  EXPECT_TRUE(flushed.contains("/Type/Page/")) << "the current page went out with FlushCurrentPageNow";
  EXPECT_TRUE(doc.Canvas()->Contents()->Writer().ToPdfString().isEmpty()) << "flushed content is released";
  doc.SaveToStreamDirectEnd();
  EXPECT_EQ(QpdfCheck(out.data()), QString());
}

TEST(PdfNavigation, BookmarksResolveWaitingLinks) {
  XQV_REQUIRE_TOOL("qpdf");
  TPdfDocument doc;
  EXPECT_THROW(doc.CreateBookMark(10, "early"), EPdfInvalidOperation) << "no page yet";
  doc.AddPage();
  const TPdfRect r{10, 10, 50, 20};
  TPdfDictionary* first = doc.CreateLink(r, "later");
  TPdfDictionary* second = doc.CreateLink(r, "later", TPdfAnnotationBorder::abDashed, 2);
  TPdfDictionary* orphan = doc.CreateLink(r, "never", TPdfAnnotationBorder::abUnderline);
  EXPECT_EQ(first->ValueByName("Dest"), nullptr);
  doc.AddPage();
  doc.CreateBookMark(500.5f, "later");
  doc.CreateBookMark(501.5f, "Later");
  for (TPdfDictionary* link : {first, second}) {
    const auto* dest = link->PdfArrayByName("Dest");
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(dest->Items(0), doc.RawPages()[1]);
    EXPECT_EQ(dynamic_cast<TPdfNumber*>(dest->Items(3))->Value(), 500) << "rounded half to even";
  }
  EXPECT_EQ(dynamic_cast<TPdfNumber*>(doc.BookMark("Later")->GetValue()->Items(3))->Value(), 502);
  EXPECT_EQ(orphan->ValueByName("Dest"), nullptr);
  TPdfDictionary* direct = doc.CreateLink(r, "later");
  EXPECT_NE(direct->PdfArrayByName("Dest"), nullptr);
  for (const QByteArray& bad : {QByteArray("later"), QByteArray()}) {
    try {
      doc.CreateBookMark(1, bad);
      ADD_FAILURE();
    } catch (const EPdfInvalidValue& e) {
      EXPECT_EQ(e.Message(), "Duplicated or void bookmark name \"" + QString::fromUtf8(bad) + "\"");
    }
  }
  EXPECT_EQ(dynamic_cast<TPdfNumber*>(doc.BookMark("later")->GetValue()->Items(3))->Value(), 500);
  const QByteArray pdf = Save(doc);
  EXPECT_EQ(QpdfCheck(pdf), QString());
  EXPECT_TRUE(pdf.contains("/BS<</S/D/W 2>>"));
  EXPECT_TRUE(pdf.contains("/BS<</S/U>>"));
  EXPECT_EQ(pdf.count("/BS"), 2) << "a solid border of width 1 needs none";
}

TEST(PdfNavigation, DestinationValuesAndZoom) {
  TPdfDocument doc;
  EXPECT_THROW(doc.CreateDestination(), EPdfInvalidOperation);
  doc.AddPage();
  TPdfDestination* d = doc.CreateDestination();
  d->SetLeft(-5);
  EXPECT_EQ(d->Left(), -1);
  d->SetTop(700);
  EXPECT_THROW(d->SetZoom(-0.5f), EPdfInvalidValue);
  try {
    d->SetZoom(10.5f);
    ADD_FAILURE();
  } catch (const EPdfInvalidValue& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Zoom>10"));
  }
  EXPECT_EQ(d->Zoom(), 1.0f);
  d->SetZoom(2.5f);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  TPdfWrite w(&doc, &buf);
  auto written = [&](TPdfDestinationType aType) {
    d->SetDestinationType(aType);
    std::unique_ptr<TPdfArray> value(d->GetValue());
    const qint64 at = w.Position();
    value->WriteTo(w);
    return w.ToPdfString().mid(at);
  };
  const QByteArray page = QByteArray::number(doc.RawPages()[0]->ObjectNumber()) + " 0 R";
  EXPECT_EQ(written(TPdfDestinationType::dtXYZ), "[" + page + "/XYZ -1 700 2.5]");
  EXPECT_EQ(written(TPdfDestinationType::dtFit), "[" + page + "/Fit]");
  EXPECT_EQ(written(TPdfDestinationType::dtFitH), "[" + page + "/FitH 700]");
  d->SetRight(-3);
  d->SetRight(-3);
  EXPECT_EQ(written(TPdfDestinationType::dtFitR), "[" + page + "/FitR -1 0 null 700]");
  EXPECT_EQ(d->PageWidth(), 595);
  EXPECT_EQ(d->PageHeight(), 842);
}

TEST(PdfNavigation, OutlineTreeFollowsTheLevels) {
  {
    TPdfDocument off;
    off.AddPage();
    EXPECT_EQ(off.CreateOutline(QStringLiteral("x"), 1, 10), nullptr);
    EXPECT_THROW(off.OutlineRoot(), EPdfInvalidOperation);
  }
  for (int level : {0, 1}) {
    TPdfDocument doc(true);
    doc.AddPage();
    EXPECT_EQ(doc.CreateOutline(QStringLiteral("first"), level, -1)->Parent(), doc.OutlineRoot());
  }
  TPdfDocument doc(true);
  EXPECT_THROW(doc.CreateOutline(QStringLiteral("x"), 1, 10), EPdfInvalidOperation) << "a position needs a page";
  EXPECT_EQ(doc.OutlineRoot()->Count(), 0) << "nothing was counted";
  doc.AddPage();
  TPdfOutlineEntry* e[5];
  const int levels[] = {1, 2, 2, 1, 3};
  for (int i = 0; i < 5; ++i) e[i] = doc.CreateOutline(QString(QChar('A' + i)), levels[i], 100.9f);
  EXPECT_EQ(e[0]->Parent(), doc.OutlineRoot());
  EXPECT_EQ(e[1]->Parent(), e[0]);
  EXPECT_EQ(e[2]->Parent(), e[0]);
  EXPECT_EQ(e[3]->Parent(), doc.OutlineRoot());
  EXPECT_EQ(e[4]->Parent(), e[3]);
  EXPECT_EQ(e[0]->Next(), e[3]);
  EXPECT_EQ(e[2]->Prev(), e[1]);
  EXPECT_EQ(doc.OutlineRoot()->Count(), 5);
  EXPECT_EQ(e[0]->Count(), 2);
  EXPECT_EQ(e[1]->Dest()->Top(), 100) << "truncated";
  TPdfOutlineEntry* loose = e[4]->AddChild(-1);
  EXPECT_EQ(loose->Dest(), nullptr);
  EXPECT_EQ(e[3]->Count(), 2);
  EXPECT_THROW(TPdfOutlineEntry(nullptr, &doc), EPdfInvalidValue);
}

TEST(PdfNavigation, AttachmentsOfFilesAndBuffers) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdfdetach");
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file("empty.bin"), QByteArray());
  xqvtest::writeFile(dir.file("picture.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));
  TPdfDocument doc;
  doc.AddPage();
  EXPECT_EQ(doc.CreateFileAttachment(dir.file("empty.bin")), nullptr);
  EXPECT_EQ(doc.CreateFileAttachment(dir.file("missing.bin")), nullptr);
  EXPECT_EQ(doc.CreateFileAttachmentFromBuffer(QByteArray(), "x", "", "", {}, {}), nullptr);
  EXPECT_EQ(doc.Root()->Data()->ValueByName("Names"), nullptr) << "nothing was embedded";
  TPdfDictionary* png = doc.CreateFileAttachment(dir.file("picture.png"));
  ASSERT_NE(png, nullptr);
  TPdfDictionary* note = doc.CreateFileAttachmentFromBuffer("plain words", QStringLiteral("Ünïcode note"),
                                                            QStringLiteral("notes.md"), QString(), QDateTime(),
                                                            QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc()));
  TPdfDictionary* data = doc.CreateFileAttachmentFromBuffer("a,b\n1,2\n", QStringLiteral("alpha.csv"), QString(),
                                                            QStringLiteral("text/csv"), QDateTime(), QDateTime());
  auto subtype = [](TPdfDictionary* spec) {
    auto* stream = dynamic_cast<TPdfStream*>(spec->PdfDictionaryByName("EF")->ValueByName("F"));
    return stream->Attributes()->PdfNameByName("Subtype")->Value();
  };
  EXPECT_EQ(subtype(png), "image/png") << "by content";
  EXPECT_EQ(subtype(note), "text/plain");
  EXPECT_EQ(subtype(data), "text/csv") << "as given";
  auto* params = dynamic_cast<TPdfStream*>(note->PdfDictionaryByName("EF")->ValueByName("F"))
                     ->Attributes()
                     ->PdfDictionaryByName("Params");
  EXPECT_EQ(params->ValueByName("CreationDate"), nullptr) << "no date, no entry";
  EXPECT_EQ(params->PdfTextValueByName("ModDate"), "D:20240305070809Z");
  EXPECT_EQ(params->PdfNumberByName("Size")->Value(), 11);

  const QByteArray pdf = Save(doc);
  EXPECT_EQ(QpdfCheck(pdf), QString());
  const QByteArray list = RunOnPdf("pdfdetach", {"-list", "%PDF%"}, pdf);
  EXPECT_TRUE(list.contains("3 embedded files")) << list.constData();
  // The name tree is in key order: "alpha.csv", "picture.png", then the
  // UTF-16 key.
  EXPECT_LT(list.indexOf("alpha.csv"), list.indexOf("picture.png"));
  EXPECT_LT(list.indexOf("picture.png"), list.indexOf("Ünïcode note"));
  EXPECT_EQ(RunOnPdf("qpdf", {"--show-attachment=alpha.csv", "%PDF%"}, pdf), "a,b\n1,2\n");
}
