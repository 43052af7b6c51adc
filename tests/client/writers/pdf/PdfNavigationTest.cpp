// The document's settings and state rules, bookmarks and links,
// destinations, the outline tree and attachments.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <map>
#include <vector>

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
  // Landscape swaps the A4 default of 595 by 842. Setting it again must not swap the two back.
  doc.SetDefaultPageLandscape(true);
  EXPECT_EQ(doc.DefaultPageWidth(), 842u);
  EXPECT_EQ(doc.DefaultPageHeight(), 595u);
  doc.SetDefaultPageLandscape(true);
  EXPECT_EQ(doc.DefaultPageWidth(), 842u) << "the same value changes nothing";
  doc.AddPage();
  EXPECT_TRUE(doc.Canvas()->Page()->PageLandscape());
  // pdfinfo pads its columns with spaces; simplified() reduces each run to one, so the text can be
  // matched literally.
  EXPECT_TRUE(RunOnPdf("pdfinfo", {"%PDF%"}, Save(doc)).simplified().contains("Page size: 842 x 595 pts"));

  TPdfDocument user;
  user.SetDefaultPaperSize(TPdfPaperSize::psLetter);
  user.SetDefaultPaperSize(TPdfPaperSize::psUserDefined);
  EXPECT_EQ(user.DefaultPageWidth(), 612u) << "user-defined keeps the size";
  // Letter's 612 was kept as a starting point; width and height are now set one by one.
  user.SetDefaultPageWidth(500);
  user.SetDefaultPageHeight(300);
  EXPECT_EQ(user.DefaultPaperSize(), TPdfPaperSize::psUserDefined);
  user.AddPage();
  // A page takes the default size in force when it is added. The first page therefore keeps 500 by
  // 300, and only the second becomes A5.
  user.SetDefaultPaperSize(TPdfPaperSize::psA5);
  user.AddPage();
  // With a page range pdfinfo prints one size per page instead of a single one for the file.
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
  // Changing the conformance level starts the document over: pages, bookmarks and outline entries
  // are gone and the canvas has no page. A caller has to choose the level before adding content.
  doc.SetPdfA(TPdfALevel::pdfa2B);
  EXPECT_TRUE(doc.RawPages().empty());
  EXPECT_EQ(doc.FindBookMark("kept?"), -1);
  EXPECT_EQ(doc.OutlineRoot()->Count(), 0);
  EXPECT_EQ(doc.Canvas()->PageOrNull(), nullptr);
  EXPECT_NE(doc.OutputIntents(), nullptr);
  EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf14);
  EXPECT_EQ(doc.FileID().size(), 16);
  // Going to level 3 raises the format to 1.7, while 2B stayed at 1.4 above.
  doc.SetPdfA(TPdfALevel::pdfa3B);
  EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf17);
  doc.SetGeneratePdf15File(false);
  EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf17) << "never lowered from 1.6 on";
  EXPECT_THROW(doc.SaveToStream(nullptr), EPdfInvalidOperation) << "no page";

  // PDF/A and encryption exclude each other; nothing changes.
  TPdfDocument secret(false, 0, TPdfALevel::pdfaNone,
                      TPdfEncryption::New(TPdfEncryptionLevel::elRC4_128, "u", "o", PDF_PERMISSION_ALL));
  secret.AddPage();
  // Written out instead of using EXPECT_THROW because the message is checked as well. ADD_FAILURE
  // covers the case that nothing is thrown.
  try {
    secret.SetPdfA(TPdfALevel::pdfa1B);
    ADD_FAILURE();
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("PDF/A not allowed when encryption is enabled"));
  }
  // A refused change must come before the restart, so the page added above is still there.
  EXPECT_EQ(secret.PdfA(), TPdfALevel::pdfaNone);
  EXPECT_EQ(secret.RawPages().size(), 1u);
  // The constructor enforces the same rule as the setter.
  EXPECT_THROW(TPdfDocument(false, 0, TPdfALevel::pdfa1B,
                            TPdfEncryption::New(TPdfEncryptionLevel::elRC4_40, "", "o", PDF_PERMISSION_ALL)),
               EPdfInvalidOperation);

  // From 1.4 on, a comment line of four bytes above 127 follows the version, which marks the file
  // as binary for transfer programs. In 1.3 the first object follows at once.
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
  // A flush needs both an open stream and a page; the two calls around SaveToStreamDirectBegin
  // leave out one at a time.
  EXPECT_THROW(doc.SaveToStreamDirectPageFlush(), EPdfInvalidOperation) << "not streaming";
  doc.SaveToStreamDirectBegin(&out);
  EXPECT_THROW(doc.SaveToStreamDirectPageFlush(), EPdfInvalidOperation) << "no page";
  EXPECT_THROW(doc.SetPdfA(TPdfALevel::pdfa1B), EPdfInvalidOperation) << "a restart would strand the stream";
  // The refused call leaves the level as it was.
  EXPECT_EQ(doc.PdfA(), TPdfALevel::pdfaNone);
  doc.AddPage();
  doc.Canvas()->Rectangle(1, 1, 2, 2);
  doc.SaveToStreamDirectPageFlush(true);
  // Copied before the stream is ended, so it shows what the flush alone has written.
  const QByteArray flushed = out.data();
  EXPECT_TRUE(flushed.contains("/Type/Page/")) << "the current page went out with FlushCurrentPageNow";
  EXPECT_TRUE(doc.Canvas()->Contents()->Writer().ToPdfString().isEmpty()) << "flushed content is released";
  doc.SaveToStreamDirectEnd();
  // The refused calls above have left no trace: the file is still valid.
  EXPECT_EQ(QpdfCheck(out.data()), QString());
}

namespace {

// Builds a reference the way qpdf prints it, with generation 0: 12 becomes "12 0 R".
QString Ref(int aNumber) { return QString::number(aNumber) + QStringLiteral(" 0 R"); }

}  // namespace

TEST(PdfNavigation, BookmarksResolveWaitingLinks) {
  XQV_REQUIRE_TOOL("qpdf");
  TPdfDocument doc;
  EXPECT_THROW(doc.CreateBookMark(10, "early"), EPdfInvalidOperation) << "no page yet";
  EXPECT_THROW(doc.CreateLink({}, "early"), EPdfInvalidOperation) << "no page yet";
  doc.AddPage();
  const TPdfRect r{10, 10, 50, 20};
  // CreateLink returns the object number of the annotation, by which the link is found again in
  // the saved file. These three links are made before any bookmark exists.
  const int first = doc.CreateLink(r, "later");
  const int second = doc.CreateLink(r, "later", TPdfAnnotationBorder::abDashed, 2);
  const int orphan = doc.CreateLink(r, "never", TPdfAnnotationBorder::abUnderline);
  doc.AddPage();
  const int page2 = doc.RawPages()[1]->ObjectNumber();
  doc.CreateBookMark(500.5f, "later");
  // Names are case-sensitive, so this is a second bookmark and no duplicate.
  doc.CreateBookMark(501.5f, "Later");
  EXPECT_EQ(doc.BookMarkTop(doc.FindBookMark("later")), 500) << "rounded half to even";
  EXPECT_EQ(doc.BookMarkTop(doc.FindBookMark("Later")), 502);
  EXPECT_EQ(doc.BookMarkPage(doc.FindBookMark("later")), page2);
  EXPECT_EQ(doc.FindBookMark("never"), -1) << "a link's target is no bookmark";
  // The bookmark exists by now, so this link has nothing to wait for; the result has to match that
  // of the waiting ones.
  const int direct = doc.CreateLink(r, "later");
  for (const QByteArray& bad : {QByteArray("later"), QByteArray()}) {
    try {
      doc.CreateBookMark(1, bad);
      ADD_FAILURE();
    } catch (const EPdfInvalidValue& e) {
      EXPECT_EQ(e.Message(), "Duplicated or void bookmark name \"" + QString::fromUtf8(bad) + "\"");
    }
  }
  // The rejected duplicate, which asked for a top of 1, has not moved the first bookmark.
  EXPECT_EQ(doc.BookMarkTop(doc.FindBookMark("later")), 500);
  const QByteArray pdf = Save(doc);
  EXPECT_EQ(QpdfCheck(pdf), QString());
  EXPECT_TRUE(pdf.contains("/BS<</S/D/W 2>>"));
  EXPECT_TRUE(pdf.contains("/BS<</S/U>>"));
  // Five annotations could be expected to differ only by style: of the four links, the dashed and
  // the underlined one write a border entry, the two with default borders do not.
  EXPECT_EQ(pdf.count("/BS"), 2) << "a solid border of width 1 needs none";
  const QJsonObject objects = QpdfObjects(pdf);
  for (int link : {first, second, direct}) {
    const QJsonArray dest = QpdfObject(objects, Ref(link)).value("/Dest").toArray();
    ASSERT_EQ(dest.size(), 5) << link;
    EXPECT_EQ(dest.at(0).toString(), Ref(page2));
    EXPECT_EQ(dest.at(3).toInt(), 500);
  }
  // A link whose name never turns up stays in the file as an annotation without a target, and the
  // file remains valid.
  const QJsonObject lost = QpdfObject(objects, Ref(orphan));
  EXPECT_EQ(lost.value("/Subtype").toString(), "/Link");
  EXPECT_FALSE(lost.contains("/Dest"));
}

TEST(PdfNavigation, StreamedLinksWaitAcrossPages) {
  XQV_REQUIRE_TOOL("qpdf");
  // A contents page of many links, to topics on later pages, to one topic
  // many times over, and to names that never come; links on later pages to
  // topics made already.
  constexpr int kTopics = 300;
  TPdfDocument doc;
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  doc.SaveToStreamDirectBegin(&out);
  doc.AddNamedDestinations();
  doc.AddPage();
  // Pairs the object number of a link with the name it asked for, so each link can be checked in
  // the file on its own.
  struct TExpect {
    int Link;
    QByteArray Target;
  };
  std::vector<TExpect> links;
  auto link = [&](const QByteArray& aTarget) {
    // Each link gets its own height on the page, and the remainder keeps it below 700 however many
    // there are.
    const float y = float(links.size() % 700);
    links.push_back({doc.CreateLink(TPdfRect{10, y, 200, y + 1}, aTarget, TPdfAnnotationBorder::abSolid, 0), aTarget});
  };
  for (int t = 0; t < kTopics; ++t) link("topic-" + QByteArray::number(t));
  for (int k = 0; k < 5; ++k) link("topic-7");
  for (int k = 0; k < 20; ++k) link("missing-" + QByteArray::number(k));
  link(QByteArray(70000, 'x'));  // a name longer than a block of names
  // The expected result, kept apart from the document. A name that is not in this map is one that
  // never came.
  std::map<QByteArray, std::pair<int, int>> marks;  // name -> page number, top
  for (int page = 1; page <= 3; ++page) {
    // The flush comes before the new page, so the links of the contents page have to wait beyond
    // the flush of their own page.
    doc.SaveToStreamDirectPageFlush(false);
    doc.AddPage();
    const int number = doc.RawPages().back()->ObjectNumber();
    // Each page takes a third of the topics: 0 to 99, 100 to 199 and 200 to 299.
    for (int t = (page - 1) * kTopics / 3; t < page * kTopics / 3; ++t) {
      const QByteArray name = "topic-" + QByteArray::number(t);
      doc.CreateBookMark(float(t % 800), name);
      marks[name] = {number, t % 800};
      // Half of t is never above t, so the target exists already, even for t = 0, whose bookmark
      // was made just above. Each page gets two such links; on the first they come from t = 0 and
      // t = 50 and lead to topics 0 and 25.
      if (t % 50 == 0) link("topic-" + QByteArray::number(t / 2));  // a topic made already
    }
  }
  // The long name is resolved last, in the final moments before the stream ends.
  doc.CreateBookMark(1, QByteArray(70000, 'x'));
  marks[QByteArray(70000, 'x')] = {doc.RawPages().back()->ObjectNumber(), 1};
  doc.SaveToStreamDirectEnd();
  const QByteArray pdf = out.data();
  EXPECT_EQ(QpdfCheck(pdf), QString());

  const QJsonObject objects = QpdfObjects(pdf);
  for (const TExpect& e : links) {
    const QJsonObject annot = QpdfObject(objects, Ref(e.Link));
    EXPECT_EQ(annot.value("/Subtype").toString(), "/Link") << e.Target.left(20).constData();
    const QJsonArray dest = annot.value("/Dest").toArray();
    const auto mark = marks.find(e.Target);
    if (mark == marks.end()) {
      // An unresolved link must carry no destination at all, not one to a wrong page.
      EXPECT_TRUE(dest.isEmpty()) << e.Target.constData();
      continue;
    }
    ASSERT_EQ(dest.size(), 5) << e.Target.left(20).constData();
    EXPECT_EQ(dest.at(0).toString(), Ref(mark->second.first)) << e.Target.left(20).constData();
    EXPECT_EQ(dest.at(3).toInt(), mark->second.second) << e.Target.left(20).constData();
  }
  // The links of a page are its annotations, whichever way they were made.
  const QJsonObject trailer = objects.value("trailer").toObject().value("value").toObject();
  const QJsonObject catalog = QpdfObject(objects, trailer.value("/Root").toString());
  const QJsonArray kids = QpdfObject(objects, catalog.value("/Pages").toString()).value("/Kids").toArray();
  ASSERT_EQ(kids.size(), 4);
  // The 26 are five repeated links, twenty missing names and the long one, which makes 326 with
  // the 300 topics.
  EXPECT_EQ(QpdfObject(objects, kids.at(0).toString()).value("/Annots").toArray().size(), kTopics + 26);
  EXPECT_EQ(QpdfObject(objects, kids.at(1).toString()).value("/Annots").toArray().size(), 2);
  // Every bookmark by name, none of the names that never came.
  const QJsonObject named = QpdfObject(objects, catalog.value("/Dests").toString());
  // 300 topics and the long name make 301 entries.
  EXPECT_EQ(named.size(), int(marks.size()));
  EXPECT_EQ(named.value("/topic-150").toArray().at(0).toString(), Ref(marks["topic-150"].first));
  EXPECT_FALSE(named.contains("/missing-0"));
}

TEST(PdfNavigation, NameTableKeepsEveryName) {
  // Names across the blocks they are kept in, one longer than a block, and
  // enough of them for the table to grow several times.
  TPdfNameTable names;
  EXPECT_EQ(names.Find("a"), -1);
  std::vector<QByteArray> added;
  // The padding varies from 0 to 36 characters, so the names differ in length and do not fall
  // evenly into the blocks.
  for (int i = 0; i < 5000; ++i) added.push_back("name-" + QByteArray::number(i) + QByteArray(i % 37, 'z'));
  added.push_back(QByteArray(70000, 'L'));
  // An empty name is a valid entry here, although the document refuses it for a bookmark.
  added.push_back(QByteArray());
  // The length is given because the name begins with a zero byte, at which a plain literal would
  // end.
  added.push_back(QByteArray("\0\xFF", 2));
  // Indexes are handed out in order without gaps, so position and index stay the same throughout
  // the test.
  for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(names.Add(added[i]), int(i));
  // 17 % 37 is 17, so this rebuilds the name added at index 17. The old index comes back and the
  // count does not grow.
  EXPECT_EQ(names.Add(QByteArray("name-17" + QByteArray(17, 'z'))), 17) << "added once";
  EXPECT_EQ(names.Count(), int(added.size()));
  for (size_t i = 0; i < added.size(); ++i) {
    EXPECT_EQ(names.Find(added[i]), int(i));
    EXPECT_EQ(names.Name(int(i)), QByteArrayView(added[i]));
  }
  // Entry 1 is "name-1z". Its beginning alone must not match.
  EXPECT_EQ(names.Find("name-1"), -1);
  // An index out of range gives an empty name, the same answer as for the stored empty one, so the
  // caller has to tell them apart by the index.
  EXPECT_TRUE(names.Name(-1).isEmpty());
  names.Clear();
  EXPECT_EQ(names.Find(QByteArray("name-1" + QByteArray(1, 'z'))), -1);
  // Clearing also restarts the numbering, so indexes from before it must no longer be used.
  EXPECT_EQ(names.Add("again"), 0);
}

TEST(PdfNavigation, DestinationValuesAndZoom) {
  TPdfDocument doc;
  EXPECT_THROW(doc.CreateDestination(), EPdfInvalidOperation);
  doc.AddPage();
  TPdfDestination* d = doc.CreateDestination();
  // Any negative position is stored as -1.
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
  // The two refused values have left the zoom at its default.
  EXPECT_EQ(d->Zoom(), 1.0f);
  d->SetZoom(2.5f);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  TPdfWrite w(&doc, &buf);
  // Writes the destination as the given type and returns only its own bytes. The writer goes on
  // collecting across calls, so the position before the write marks where the new text starts. The
  // caller owns the array that GetValue returns.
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
  // The order is left, bottom, right, top. The bottom was never set and is written as 0.
  EXPECT_EQ(written(TPdfDestinationType::dtFitR), "[" + page + "/FitR -1 0 null 700]");
  EXPECT_EQ(d->PageWidth(), 595);
  EXPECT_EQ(d->PageHeight(), 842);
}

TEST(PdfNavigation, OutlineTreeFollowsTheLevels) {
  {
    TPdfDocument off;
    off.AddPage();
    // With outlines switched off, creating an entry quietly gives null, so callers must check the
    // result, while asking for the root throws.
    EXPECT_EQ(off.CreateOutline(QStringLiteral("x"), 1, 10), nullptr);
    EXPECT_THROW(off.OutlineRoot(), EPdfInvalidOperation);
  }
  // The first entry lands under the root whether it asks for level 0 or 1. The position -1 means
  // no destination.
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
  // E jumps from level 1 to level 3 and still becomes a child of D, the nearest entry above it.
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
  // Outline positions are cut, 100.9 to 100, unlike bookmark positions, which are rounded.
  EXPECT_EQ(e[1]->Dest()->Top(), 100) << "truncated";
  TPdfOutlineEntry* loose = e[4]->AddChild(-1);
  EXPECT_EQ(loose->Dest(), nullptr);
  // The new entry hangs under E, yet D goes from 1 to 2: the count covers descendants at every
  // depth, not only direct children.
  EXPECT_EQ(e[3]->Count(), 2);
  EXPECT_THROW(TPdfOutlineEntry(nullptr, &doc), EPdfInvalidValue);
}

TEST(PdfNavigation, AttachmentsOfFilesAndBuffers) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdfdetach");
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file("empty.bin"), QByteArray());
  // Only the eight signature bytes make this a PNG; the rest is zeros. The length has to be given
  // for the zeros that follow to be kept as data.
  xqvtest::writeFile(dir.file("picture.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));
  TPdfDocument doc;
  doc.AddPage();
  // Nothing to embed is answered with null and not with an exception, for an empty file, a missing
  // one and an empty buffer alike.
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
  // The way from a file specification to its type: /EF holds the embedded stream under /F, and the
  // stream's attributes hold /Subtype.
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
  // The time was given in UTC, so it is written unshifted with a closing Z.
  EXPECT_EQ(params->PdfTextValueByName("ModDate"), "D:20240305070809Z");
  // "plain words" has 11 bytes.
  EXPECT_EQ(params->PdfNumberByName("Size")->Value(), 11);

  const QByteArray pdf = Save(doc);
  EXPECT_EQ(QpdfCheck(pdf), QString());
  const QByteArray list = RunOnPdf("pdfdetach", {"-list", "%PDF%"}, pdf);
  EXPECT_TRUE(list.contains("3 embedded files")) << list.constData();
  // The name tree is in key order: "alpha.csv", "picture.png", then the
  // UTF-16 key.
  EXPECT_LT(list.indexOf("alpha.csv"), list.indexOf("picture.png"));
  // The name with umlauts is stored as UTF-16, whose leading byte 0xFE sorts after every ASCII
  // letter. A reader searches the tree by these bytes, so a wrong order would hide entries.
  EXPECT_LT(list.indexOf("picture.png"), list.indexOf("Ünïcode note"));
  EXPECT_EQ(RunOnPdf("qpdf", {"--show-attachment=alpha.csv", "%PDF%"}, pdf), "a,b\n1,2\n");
}
