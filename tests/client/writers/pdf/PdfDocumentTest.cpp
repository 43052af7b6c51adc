/*
 * Exercises the PDF writer end to end: each test builds a document in memory, saves it or streams
 * it to a device, then checks the raw bytes, the object tree, or the verdict of external tools.
 * SetFormat switches between the classic cross-reference table and the PDF 1.5 stream form, so
 * several tests loop over both. JpegOf and Gradient supply image input, while FarDevice fakes a
 * huge output offset. Checks with qpdf and Poppler give an independent reading of the same bytes
 * that the substring checks look at. An empty string from QpdfCheck counts as a pass. Text
 * searches in the raw output rely on the writer's exact spacing, so a change in how dictionaries
 * are formatted breaks them even if the PDF stays valid.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTimeZone>

#include "Pdf.Document.h"
#include "Pdf.Encryption.h"
#include "Pdf.Image.h"
#include "Pdf.Info.h"
#include "Pdf.Write.h"
#include "PdfTestSupport.h"
#include "XqvTestSupport.h"

using namespace pdftest;

namespace {

// Cyrillic and Chinese characters have no code in PDFDocEncoding, so reading this title back
// through pdfinfo shows that it was written as a Unicode text string.
const QString kTitle = QStringLiteral("Справка — 帮助文件");
const QString kAuthor = QStringLiteral("Žofie Nováková");

// True selects PDF 1.5 output with object and cross-reference streams, false the PDF 1.4 form with
// a plain table. The tests call it right after construction, before any content is added.
void SetFormat(TPdfDocument& aDoc, bool aStreams) {
  aDoc.SetGeneratePdf15File(aStreams);
}

// The returned bytes also serve as the reference for the byte-for-byte embedding test. A failed
// save is recorded as a non-fatal failure, so the caller still goes on with whatever was written.
QByteArray JpegOf(const QImage& aImage, int aQuality = 80) {
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(aImage.save(&buf, "JPEG", aQuality));
  return data;
}

// Red grows with x and green with y while blue stays at 128. The integer division keeps the top
// value below 255: at width 64 the last column gives 63 * 255 / 64 = 251. Pass only direct-colour
// formats, since setPixel expects a palette index for indexed ones.
QImage Gradient(int w, int h, QImage::Format f = QImage::Format_RGB32) {
  QImage img(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  return img;
}

// A device that starts far into a (virtual) file and keeps only what is
// written to it, to reach offsets no test could afford to write.
class FarDevice : public QIODevice {
 public:
  explicit FarDevice(qint64 aStart) : FStart(aStart) {
    // Opening comes first because it resets the position to 0 and QIODevice refuses to seek while
    // closed. After the seek, pos() reports aStart although nothing has been stored.
    open(QIODevice::WriteOnly);
    seek(aStart);
  }
  QByteArray FData;
  // The size of the pretended file: the skipped start plus the bytes really kept.
  qint64 size() const override { return FStart + FData.size(); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  // Appends whatever the current position is, so the device suits strictly sequential writers;
  // seeking back to patch earlier bytes would add them at the end. Byte i of FData stands for file
  // offset FStart + i.
  qint64 writeData(const char* d, qint64 n) override {
    FData.append(d, n);
    return n;
  }

 private:
  qint64 FStart;
};

// One "Name: value" line of pdfinfo's output.
QString InfoField(const QByteArray& aInfo, const char* aName) {
  // The colon is part of the compared prefix, so a longer field name that merely begins with aName
  // does not match. A missing field yields a "<no ...>" marker, which makes the failed comparison
  // readable.
  for (const QByteArray& line : aInfo.split('\n'))
    if (line.startsWith(QByteArray(QByteArray(aName) + ':'))) return QString::fromUtf8(line.mid(int(strlen(aName)) + 1)).trimmed();
  return QStringLiteral("<no %1>").arg(QLatin1String(aName));
}

}  // namespace

TEST(PdfDocument, BothCrossReferenceFormsPassQpdf) {
  XQV_REQUIRE_TOOL("qpdf");
  for (bool streams : {false, true}) {
    TPdfDocument doc;
    SetFormat(doc, streams);
    doc.Info()->SetTitle(kTitle);
    doc.Info()->SetAuthor(kAuthor);
    // Parentheses delimit PDF literal strings and the backslash escapes within them, so this text
    // survives the pdftotext check below only if the writer handles all three characters
    // correctly.
    for (int i = 0; i < 3; ++i) AddPage(doc, "Page (" + QByteArray::number(i + 1) + ") \\ end");
    const QByteArray pdf = Save(doc);
    // The version follows the chosen form. The second line is a PDF comment of four bytes above
    // 127, the customary sign to other programs that the file is binary.
    EXPECT_TRUE(pdf.startsWith(streams ? "%PDF-1.5\n%\xED\xEE\xEF\xF0\n" : "%PDF-1.4\n%\xED\xEE\xEF\xF0\n"));
    EXPECT_EQ(QpdfCheck(pdf), QString()) << (streams ? "streams" : "classic");
    if (streams) {
      EXPECT_TRUE(pdf.contains("/Type/ObjStm"));
      EXPECT_TRUE(pdf.contains("/Type/XRef"));
      // The leading newline matters: "startxref" is present in both forms and must not count as a
      // table.
      EXPECT_FALSE(pdf.contains("\nxref\n"));
      // Every dictionary written at the end sits in the object stream.
      EXPECT_FALSE(pdf.contains("/Type/Catalog")) << "the catalog is compressed in the object stream";
    } else {
      EXPECT_TRUE(pdf.contains("\nxref\n0 "));
      EXPECT_TRUE(pdf.contains("trailer\n<</Size "));
    }
    if (HavePoppler()) {
      const QByteArray info = RunOnPdf("pdfinfo", {}, pdf);
      EXPECT_EQ(InfoField(info, "Title"), kTitle);
      EXPECT_EQ(InfoField(info, "Author"), kAuthor);
      EXPECT_EQ(InfoField(info, "Pages"), QStringLiteral("3"));
      // %PDF% marks where the file goes in the argument list, which matters here because the
      // output argument has to follow it; "-" sends the text to standard output.
      const QByteArray text = RunOnPdf("pdftotext", {"%PDF%", "-"}, pdf);
      EXPECT_TRUE(text.contains("Page (2) \\ end")) << text.constData();
    }
  }
}

TEST(PdfDocument, UncompressedCrossReferenceStreamLayout) {
  TPdfDocument doc;
  doc.SetGeneratePdf15File(true);
  // Without compression the cross-reference entries appear as raw bytes and can be compared
  // directly.
  doc.SetCompressionMethod(TPdfCompressionMethod::cmNone);
  AddPage(doc, "x");
  const QByteArray pdf = Save(doc);
  // Each entry takes four bytes: one for the type, two for the offset and one for the generation.
  // Two offset bytes reach 65535, enough for this small file.
  EXPECT_TRUE(pdf.contains("/W[1 2 1]"));
  const int data = pdf.indexOf("/W[1 2 1]>>\nstream\n");
  // A failed search gives -1, which would make the slice below read from the wrong place, so the
  // test stops here.
  ASSERT_GT(data, 0);
  // The searched text is 19 characters long, so data + 19 is the first byte after "stream\n". The
  // explicit length 4 is needed because the expected bytes begin with zeros.
  EXPECT_EQ(pdf.mid(data + 19, 4), QByteArray("\x00\x00\x00\xFF", 4)) << "free head: type 0, 0000, FF";
  if (HaveQpdf()) {
    EXPECT_EQ(QpdfCheck(pdf), QString());
  }
}

TEST(PdfDocument, DirectStreamingWritesPagesAsTheyAreFlushed) {
  TPdfDocument doc;
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  doc.SaveToStreamDirectBegin(&out);
  // Only one streaming session can be open on a document; a second begin throws, and the first
  // session stays usable, as the rest of the test shows.
  EXPECT_THROW(doc.SaveToStreamDirectBegin(&out), EPdfInvalidOperation);
  AddPage(doc, "first");
  doc.SaveToStreamDirectPageFlush();
  const qint64 afterFirst = out.size() ;
  EXPECT_GT(afterFirst, 0);
  EXPECT_TRUE(out.data().contains("endstream")) << "the page content went out at the flush";
  // The slash after Page keeps this from matching a /Type/Pages node.
  EXPECT_FALSE(out.data().contains("/Type/Page/")) << "page dictionaries wait for the end";
  AddPage(doc, "second");
  doc.SaveToStreamDirectPageFlush();
  doc.SaveToStreamDirectEnd();
  // The first end closes the session, so both a second end and a later flush are refused.
  EXPECT_THROW(doc.SaveToStreamDirectEnd(), EPdfInvalidOperation);
  EXPECT_THROW(doc.SaveToStreamDirectPageFlush(), EPdfInvalidOperation);
  if (HaveQpdf()) {
    EXPECT_EQ(QpdfCheck(out.data()), QString());
  }
}

TEST(PdfDocument, RegisteredButUnwrittenObjectIsFree) {
  XQV_REQUIRE_TOOL("qpdf");
  // A file assembled by hand in which object 4 is registered, referred to
  // and never written.
  TPdfDocument doc;
  auto* orphan = new TPdfDictionary(doc.XRef());
  // Registering gives the dictionary its object number, so the catalog entry added next can point
  // to it by reference.
  doc.XRef()->AddObject(orphan);
  doc.Root()->Data()->AddItem("Orphan", orphan);
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  TPdfWrite w(&doc, &out);
  w.Add("%PDF-1.4\n");
  // Entry 0 is the head of the free list and has no object to write, so the loop starts at 1.
  for (int i = 1; i < doc.XRef()->ItemCount(); ++i) {
    if (doc.XRef()->GetObject(i) == orphan) continue;
    // The offset has to be taken before the object is written, as the table must point to its
    // first byte. The orphan skips this step and so never gets an offset.
    doc.XRef()->SetByteOffset(i, w.Position());
    doc.XRef()->GetObject(i)->WriteValueTo(w);
  }
  // The address is taken before the table is written, because startxref must point to where the
  // table begins.
  doc.Trailer()->SetXrefAddress(w.Position());
  doc.XRef()->SaveTo(w);
  // Size is one more than the highest object number, and ItemCount already includes entry 0.
  doc.Trailer()->Attributes()->AddItem("Size", doc.XRef()->ItemCount());
  doc.Trailer()->SaveTo(w);
  w.Save();
  EXPECT_TRUE(out.data().contains(" 00001 f \n"));
  // An in-use entry with offset 0 would send readers to the file header instead of an object.
  // Marked as free, the reference simply reads as null.
  EXPECT_FALSE(out.data().contains("0000000000 00000 n"));
  EXPECT_EQ(QpdfCheck(out.data()), QString());
}

TEST(PdfDocument, OffsetsBeyondTheClassicTableFailClearly) {
  const qint64 far = 10000000000LL;  // past ten digits
  {
    TPdfDocument doc;
    AddPage(doc, "far");
    FarDevice dev(far);
    // A try block is used instead of EXPECT_THROW so that the message can be checked too. Reaching
    // ADD_FAILURE means that the save went through.
    try {
      doc.SaveToStream(&dev);
      ADD_FAILURE() << "the classic table cannot address this file";
    } catch (const EPdfInvalidValue& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String("too large"))) << e.Message().toStdString();
    }
  }
  TPdfDocument doc;
  doc.SetGeneratePdf15File(true);
  doc.SetCompressionMethod(TPdfCompressionMethod::cmNone);
  AddPage(doc, "far");
  FarDevice dev(far);
  doc.SaveToStream(&dev);
  // 10000000000 lies above 2^32 (4294967296) and below 2^40, so the offset field needs five bytes.
  EXPECT_TRUE(dev.FData.contains("/W[1 5 1]")) << "a cross-reference stream widens its offsets";
  // "startxref\n" is ten characters long, so sx + 10 is where the decimal address starts and the
  // next newline ends it.
  const int sx = int(dev.FData.lastIndexOf("startxref\n"));
  const qint64 address = dev.FData.mid(sx + 10).split('\n').value(0).toLongLong();
  ASSERT_GT(address, far);
  // The address counts from the start of the virtual file, so far is subtracted to get an index
  // into FData. The assertion above keeps that index positive.
  EXPECT_TRUE(dev.FData.mid(address - far).startsWith(QByteArray(QByteArray::number(doc.Trailer()->CrossReference()->ObjectNumber()) + " 0 obj")));
}

TEST(PdfEncryption, PermissionValues) {
  struct Case {
    TPdfEncryptionLevel level;
    TPdfEncryptionPermissions perms;
    // The signed 32-bit /P value. With 40-bit keys the base is -64, and printing (4) plus copying
    // (16) give -64 + 4 + 16 = -44. With 128-bit keys bits 9 to 12 count as well and start
    // cleared, so the base is -3904; granting everything adds 3900 and gives -4.
    int32_t p;
  } cases[] = {
      {TPdfEncryptionLevel::elRC4_40, {}, -64},
      {TPdfEncryptionLevel::elRC4_40, epPrinting | epContentCopy, -44},
      {TPdfEncryptionLevel::elRC4_128, PDF_PERMISSION_ALL, -4},
      {TPdfEncryptionLevel::elRC4_128, {}, -3904},
  };
  for (const Case& c : cases) {
    TPdfDocument doc(false, 0, TPdfALevel::pdfaNone, TPdfEncryption::New(c.level, "u", "o", c.perms));
    EXPECT_EQ(doc.Encryption()->Flags(), c.p);
    EXPECT_EQ(doc.EncryptionObject()->PdfNumberByName("P")->Value(), c.p);
  }
  // No encryption is expressed as a null pointer rather than as an object that does nothing.
  EXPECT_EQ(TPdfEncryption::New(TPdfEncryptionLevel::elNone, "u", "o", {}), nullptr);
  // The owner password must not be empty, whereas an empty user password is accepted in other
  // tests.
  EXPECT_THROW(TPdfEncryption::New(TPdfEncryptionLevel::elRC4_40, "u", "", {}), EPdfInvalidOperation);
}

TEST(PdfEncryption, KeysDependOnPasswordAndFileId) {
  auto u = [](const QString& pw) {
    TPdfDocument doc(false, 0, TPdfALevel::pdfaNone, TPdfEncryption::New(TPdfEncryptionLevel::elRC4_128, pw, "owner", {}));
    // The pair holds its own copies, which is needed because the document and its encryption
    // object are gone once the lambda returns.
    return std::make_pair(static_cast<TPdfEncryptionRC4MD5*>(doc.Encryption())->UserPass(), doc.FileID());
  };
  const auto a = u("secret"), b = u("secret");
  EXPECT_NE(a.second, b.second) << "every document gets its own identifier";
  // Level, passwords and permissions are the same in both calls, so the difference can only come
  // from the file identifier.
  EXPECT_NE(a.first, b.first);
  EXPECT_EQ(a.first.size(), 32);
  // Only the first 16 bytes of this entry carry meaning at the 128-bit level; here the other half
  // repeats them to fill 32.
  EXPECT_EQ(a.first.left(16), a.first.mid(16));
  // A password longer than 32 bytes is cut to 32.
  TPdfDocument d1(false, 0, TPdfALevel::pdfaNone, TPdfEncryption::New(TPdfEncryptionLevel::elRC4_40, QString(40, 'x'), "o", {}));
  auto* e1 = static_cast<TPdfEncryptionRC4MD5*>(d1.Encryption());
  // 32 x's plus "yyyy" agree with the 40 x's above only in their first 32 characters. The level,
  // permissions and owner password must match as well, since they also feed the computed entries.
  TPdfEncryptionRC4MD5 e2(TPdfEncryptionLevel::elRC4_40, {}, QString(32, 'x') + "yyyy", "o");
  e2.AttachDocument(&d1);  // the same identifier
  EXPECT_EQ(e1->UserPass(), e2.UserPass());
  EXPECT_EQ(e1->OwnerPass(), e2.OwnerPass());
}

TEST(PdfEncryption, SameObjectSameKeyStream) {
  TPdfDocument doc(false, 0, TPdfALevel::pdfaNone, TPdfEncryption::New(TPdfEncryptionLevel::elRC4_128, "", "o", {}));
  TPdfEncryption* enc = doc.Encryption();
  const uint8_t in[4] = {1, 2, 3, 4};
  uint8_t a[4], b[4], c[4];
  // The key is derived per object, so this number has to be set before each EncryptBuffer call
  // that stands for another object.
  doc.fCurrentObjectNumber = 7;
  enc->EncryptBuffer(in, a, 4);
  // Equal output for a repeated call shows that the key stream restarts each time instead of
  // continuing where the last call stopped.
  enc->EncryptBuffer(in, b, 4);
  doc.fCurrentObjectNumber = 8;
  enc->EncryptBuffer(in, c, 4);
  EXPECT_EQ(memcmp(a, b, 4), 0);
  EXPECT_NE(memcmp(a, c, 4), 0);
  // RC4 against the published test vector ("Key", "Plaintext").
  TPdfRC4 rc4;
  rc4.Init(reinterpret_cast<const uint8_t*>("Key"), 3);
  // RC4 keeps the length, so nine input bytes need exactly nine output bytes and no terminator.
  uint8_t out[9];
  rc4.Encrypt(reinterpret_cast<const uint8_t*>("Plaintext"), out, 9);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 9).toHex(), QByteArray("bbf316e8d940af0ad3"));
}

TEST(PdfEncryption, EncryptedFilesOpenWithTheirPasswords) {
  XQV_REQUIRE_TOOL("qpdf");
  struct Case {
    TPdfEncryptionLevel level;
    bool streams;
    QString user;
    TPdfEncryptionPermissions perms;
    const char* shown;  // in qpdf --show-encryption
  } cases[] = {
      {TPdfEncryptionLevel::elRC4_40, false, "user", epPrinting | epContentCopy, "P = -44"},
      {TPdfEncryptionLevel::elRC4_40, true, "", {}, "P = -64"},
      {TPdfEncryptionLevel::elRC4_128, false, "user", PDF_PERMISSION_ALL, "P = -4"},
      {TPdfEncryptionLevel::elRC4_128, true, "user", epPrinting | epFillingForms, "P = -3644"},
  };
  for (const Case& c : cases) {
    TPdfDocument doc(false, 0, TPdfALevel::pdfaNone, TPdfEncryption::New(c.level, c.user, "owner pw", c.perms));
    SetFormat(doc, c.streams);
    doc.Info()->SetTitle(kTitle);
    doc.Info()->SetSubject(QStringLiteral("plain (subject)"));
    AddPage(doc, "Encrypted text", TPdfImage::CreateJpegDirect(&doc, JpegOf(Gradient(40, 30))));
    const QByteArray pdf = Save(doc);
    const QString what = QStringLiteral("level %1 streams %2").arg(int(c.level)).arg(c.streams);
    EXPECT_FALSE(pdf.contains("Encrypted text")) << what.toStdString();
    EXPECT_FALSE(pdf.contains("/Type/ObjStm")) << "no object stream when encrypted";
    EXPECT_EQ(QpdfCheck(pdf, c.user), QString()) << what.toStdString();
    EXPECT_EQ(QpdfCheck(pdf, "owner pw"), QString()) << what.toStdString();
    if (!c.user.isEmpty()) {
      EXPECT_NE(QpdfCheck(pdf, "wrong"), QString()) << what.toStdString();
    }
    const QByteArray shown = RunOnPdf("qpdf", {QStringLiteral("--password=") + c.user, "--show-encryption"}, pdf);
    EXPECT_TRUE(shown.contains(c.shown)) << shown.constData();
    // 128-bit keys go with revision 3 of the standard security handler and 40-bit keys with
    // revision 2.
    EXPECT_TRUE(shown.contains(c.level == TPdfEncryptionLevel::elRC4_128 ? "R = 3" : "R = 2")) << shown.constData();
    if (c.perms & epPrinting) {
      EXPECT_TRUE(shown.contains("print low resolution: allowed")) << shown.constData();
    }
    if (!(c.perms & epContentCopy)) {
      EXPECT_TRUE(shown.contains("extract for any purpose: not allowed")) << shown.constData();
    }
    if (HavePoppler()) {
      const QByteArray info = RunOnPdf("pdfinfo", {"-upw", c.user}, pdf);
      EXPECT_EQ(InfoField(info, "Title"), kTitle);
      EXPECT_EQ(InfoField(info, "Subject"), QStringLiteral("plain (subject)"));
      const QByteArray text = RunOnPdf("pdftotext", {"-upw", c.user, "%PDF%", "-"}, pdf);
      EXPECT_TRUE(text.contains("Encrypted text")) << text.constData();
    }
  }
}

TEST(PdfImages, JpegIsEmbeddedByteForByte) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdfinfo");
  XQV_REQUIRE_TOOL("pdfimages");
  const QByteArray colour = JpegOf(Gradient(64, 48));
  // The grayscale format makes Qt write a JPEG with one component, so the embedder has to choose
  // gray rather than RGB from the JPEG header.
  const QByteArray gray = JpegOf(Gradient(32, 32).convertToFormat(QImage::Format_Grayscale8));
  for (bool streams : {false, true}) {
    TPdfDocument doc;
    SetFormat(doc, streams);
    TPdfImage* image = TPdfImage::CreateJpegDirect(&doc, colour);
    EXPECT_EQ(image->PixelWidth(), 64);
    AddPage(doc, "colour", image);
    AddPage(doc, "gray", TPdfImage::CreateJpegDirect(&doc, gray));
    const QByteArray pdf = Save(doc);
    EXPECT_EQ(QpdfCheck(pdf), QString());
    const QByteArray list = RunOnPdf("pdfimages", {"-list"}, pdf);
    // The columns are width, height, colour space, components, bits per component and encoding;
    // "jpeg" shows that the samples were not unpacked and stored in another form.
    EXPECT_TRUE(list.contains("64    48  rgb     3   8  jpeg")) << list.constData();
    EXPECT_TRUE(list.contains("32    32  gray    1   8  jpeg")) << list.constData();
    xqvtest::TempDir dir;
    xqvtest::writeFile(dir.file("in.pdf"), pdf);
    // With -j pdfimages writes JPEG streams out unchanged, numbered in page order, so the colour
    // image becomes 000 and the gray one 001.
    ASSERT_EQ(xqvtest::runProcess("pdfimages", {"-j", dir.file("in.pdf"), dir.file("img")}).exitCode, 0);
    EXPECT_EQ(xqvtest::readFile(dir.file("img-000.jpg")), colour);
    EXPECT_EQ(xqvtest::readFile(dir.file("img-001.jpg")), gray);
  }
  TPdfDocument doc;
  // Images made with a final true are held by a unique_ptr here, unlike those above, which are
  // left to the document. Unreadable data does not throw; it shows as width 0.
  std::unique_ptr<TPdfImage> broken(TPdfImage::CreateJpegDirect(&doc, QByteArray("not a jpeg"), true));
  EXPECT_EQ(broken->PixelWidth(), 0);
  EXPECT_EQ(broken->Attributes()->ValueByName("Subtype"), nullptr) << "an unreadable header leaves an empty stream";
  // Has to be set before CreateJpeg is called. Re-encoding changes the bytes, so only the width is
  // compared.
  doc.SetForceJPEGCompression(30);
  std::unique_ptr<TPdfImage> reencoded(TPdfImage::CreateJpeg(&doc, colour, true));
  EXPECT_EQ(reencoded->PixelWidth(), 64);
}

TEST(PdfImages, BitmapsBecomeIndexedOrRgbSamples) {
  // A width of 33 is not a multiple of 8, so each packed row ends in unused bits that must not
  // show up as extra samples.
  QImage mono(33, 10, QImage::Format_Mono);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
  mono.fill(1);
  QImage indexed(20, 10, QImage::Format_Indexed8);
  indexed.setColorCount(16);
  for (int i = 0; i < 16; ++i) indexed.setColor(i, qRgb(i * 16, 0, 255 - i * 16));
  indexed.fill(3);
  TPdfDocument doc;
  auto* m = new TPdfImage(&doc, mono);
  auto* rgb = new TPdfImage(&doc, Gradient(17, 9, QImage::Format_ARGB32), false, QColor(1, 2, 3));
  auto* idx = new TPdfImage(&doc, indexed);
  // An Indexed colour space is an array of four items: the name, the base space, the highest index
  // and the lookup table, hence item 3.
  const QByteArray table = static_cast<TPdfRawText*>(m->Attributes()->PdfArrayByName("ColorSpace")->Items(3))->Value();
  // Each entry takes six hex digits and a space, so 256 * 7 = 1792, plus the two angle brackets
  // makes 1794. The two-colour image is padded with black up to the full palette.
  EXPECT_EQ(table.size(), 1794) << "256 palette entries";
  EXPECT_TRUE(table.startsWith("<000000 FF0000 000000 "));
  EXPECT_EQ(m->Writer().Position(), 33 * 10) << "one index byte per pixel";
  // 17 * 9 * 3 = 459 bytes: three per pixel, with no padding at the row ends.
  EXPECT_EQ(rgb->Writer().Position(), 17 * 9 * 3) << "alpha dropped";
  EXPECT_EQ(idx->Writer().Position(), 20 * 10);
  EXPECT_THROW(TPdfImage(&doc, QImage(), true), EPdfInvalidValue);
  AddPage(doc, "mono", m);
  AddPage(doc, "rgb", rgb);
  AddPage(doc, "indexed", idx);
  const QByteArray pdf = Save(doc);
  // The QColor(1, 2, 3) given to the RGB image becomes a colour-key mask, written as a minimum and
  // maximum for each component.
  EXPECT_TRUE(pdf.contains("/Mask[1 1 2 2 3 3]"));
  if (HaveQpdf()) {
    EXPECT_EQ(QpdfCheck(pdf), QString());
  }
  if (HavePoppler()) {
    const QByteArray list = RunOnPdf("pdfimages", {"-list"}, pdf);
    EXPECT_TRUE(list.contains("33    10  index   1   8  image")) << list.constData();
    EXPECT_TRUE(list.contains("17     9  rgb     3   8  image")) << list.constData();
  }
}

// Random object graphs: whatever the mix of values, strings, names,
// references and streams, the file must pass qpdf in every form.
TEST(PdfDocument, RandomObjectGraphsAlwaysPassQpdf) {
  XQV_REQUIRE_TOOL("qpdf");
  for (quint32 seed = 1; seed <= 24; ++seed) {
    // The seed fixes the whole sequence, so a failure can be repeated from the number in its
    // message.
    QRandomGenerator rnd(seed);
    // 24 seeds give each form six runs. The level below uses seed % 2, which equals form % 2, so
    // encrypted classic files use level 1 and encrypted stream files level 2.
    const int form = int(seed % 4);  // classic, streams, encrypted classic, encrypted streams
    TPdfDocument doc(false, 0, TPdfALevel::pdfaNone, form >= 2 ? TPdfEncryption::New(TPdfEncryptionLevel(1 + seed % 2), "", "o", {})
                                  : nullptr);
    SetFormat(doc, form % 2 == 1);
    if (rnd.bounded(2)) doc.SetCompressionMethod(TPdfCompressionMethod::cmNone);
    TPdfXref* xref = doc.XRef();
    std::vector<TPdfObject*> pool;
    auto randomBytes = [&](int max) {
      QByteArray b(int(rnd.bounded(max + 1)), '\0');
      for (char& c : b) c = char(rnd.bounded(256));
      return b;
    };
    std::function<TPdfObject*(int)> value = [&](int depth) -> TPdfObject* {
      // Below depth 3 the bound drops to 9, which rules out arrays and dictionaries (9 and 10) and
      // so ends the recursion.
      switch (rnd.bounded(depth > 3 ? 9 : 11)) {
        case 0: return new TPdfNull;
        case 1: return new TPdfBoolean(rnd.bounded(2));
        // Shifting by 0 to 63 bits spreads the magnitudes, so both tiny and very large numbers
        // turn up.
        case 2: return new TPdfNumber(int64_t(rnd.generate64() >> rnd.bounded(64)) * (rnd.bounded(2) ? 1 : -1) / 1024);
        case 3: return new TPdfReal((rnd.generateDouble() - 0.5) * std::pow(10.0, rnd.bounded(8)));
        case 4: return new TPdfText(randomBytes(40));
        case 5: {
          QByteArray n = randomBytes(12);
          // A PDF name cannot contain a zero byte, so it is replaced here, as it is in the
          // dictionary keys below. Every other byte value is left for the writer to escape.
          n.replace('\0', 'z');
          return new TPdfName(n.isEmpty() ? QByteArray("N") : n);
        }
        case 6: {
          QString s;
          // The characters run from U+0020 to U+301F, well below the surrogate range, so no broken
          // surrogate pairs can arise.
          for (int i = int(rnd.bounded(20)); i > 0; --i) s += QChar(char16_t(0x20 + rnd.bounded(0x3000)));
          return new TPdfTextString(s);
        }
        case 7:
        case 8:
          // References are drawn only from objects already in the pool, so they never dangle;
          // while the pool is empty a null takes their place.
          if (!pool.empty()) return new TPdfVirtualObject(pool[rnd.bounded(int(pool.size()))]->ObjectNumber());
          return new TPdfNull;
        case 9: {
          auto* a = new TPdfArray(xref);
          for (int i = int(rnd.bounded(6)); i > 0; --i) a->AddItem(value(depth + 1));
          return a;
        }
        default: {
          auto* d = new TPdfDictionary(xref);
          for (int i = int(rnd.bounded(6)); i > 0; --i) {
            QByteArray key = randomBytes(8);
            key.replace('\0', 'k');
            d->AddItem(key.isEmpty() ? QByteArray("K") : key, value(depth + 1));
          }
          return d;
        }
      }
    };
    for (int i = int(rnd.bounded(40)) + 5; i > 0; --i) {
      TPdfObject* o;
      // About one object in four is a stream. It gets its place in the table without the AddObject
      // call that the other values need before their numbers can be used.
      if (rnd.bounded(4) == 0) {
        auto* s = new TPdfStream(&doc);
        s->Writer().Add(randomBytes(400));
        s->Attributes()->AddItem("Extra", value(1));
        o = s;
      } else {
        // A virtual object is only a reference to another object and cannot be registered as one
        // itself, so it is deleted and drawn again. The comma expression yields true to keep the
        // loop going.
        do o = value(0);
        while (o->ObjectType() == TPdfObjectType::otVirtualObject && (delete o, true));
        xref->AddObject(o);
        // Mixing both settings covers objects written early as well as those held back until the
        // file is finished.
        o->SetSaveAtTheEnd(rnd.bounded(2));
      }
      pool.push_back(o);
    }
    auto* holder = new TPdfArray(xref);
    // Listing the whole pool under the catalog makes each object reachable, so qpdf has to resolve
    // them all.
    for (TPdfObject* o : pool) holder->AddItem(o);
    doc.Root()->Data()->AddItem("Everything", holder);
    AddPage(doc, randomBytes(30).replace('\0', ' '));
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    doc.SaveToStreamDirectBegin(&out);
    doc.SaveToStreamDirectPageFlush();
    doc.SaveToStreamDirectEnd();
    EXPECT_EQ(QpdfCheck(out.data(), QStringLiteral("")), QString()) << "seed " << seed << " form " << form;
  }
}

TEST(PdfInfo, DatesAndTextEntries) {
  const QDateTime plus(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone(2 * 3600));
  // An offset that is negative and not a whole hour checks that the sign applies to hours and
  // minutes together: -19800 seconds must become -05'30'.
  const QDateTime minus(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone(-(5 * 3600 + 30 * 60)));
  const QDateTime utc(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
  EXPECT_EQ(DateTimeToPdfDate(plus), QByteArray("D:20240305070809+02'00'"));
  EXPECT_EQ(DateTimeToPdfDate(minus), QByteArray("D:20240305070809-05'30'"));
  EXPECT_EQ(DateTimeToPdfDate(utc), QByteArray("D:20240305070809Z"));
  for (const QDateTime& d : {plus, minus, utc}) {
    EXPECT_EQ(PdfDateToDateTime(DateTimeToPdfDate(d)), d);
    // Comparing two QDateTime values looks only at the instant, so the offset needs its own check.
    EXPECT_EQ(PdfDateToDateTime(DateTimeToPdfDate(d)).offsetFromUtc(), d.offsetFromUtc());
  }
  const QDateTime local = QDateTime::currentDateTime();
  // PDF dates stop at whole seconds, so the milliseconds of the current time are lost and only
  // seconds can be compared.
  EXPECT_EQ(PdfDateToDateTime(DateTimeToPdfDate(local)).toSecsSinceEpoch(), local.toSecsSinceEpoch());
  // Covers an empty string, missing parts, hour 25, month 13, a letter among the digits and a
  // wrong prefix. A bare year is refused too: the parser wants the full date and time.
  for (const char* bad : {"", "D:2024", "D:20240305250000", "D:20241305070809", "D:2024030507x809", "X:20240305070809"})
    EXPECT_FALSE(PdfDateToDateTime(bad).isValid()) << bad;

  TPdfDocument doc;
  TPdfInfo* info = doc.Info();
  EXPECT_EQ(info->Title(), QString());
  info->SetTitle(kTitle);
  info->SetKeywords(QStringLiteral("a, b"));
  info->SetCreationDate(utc);
  EXPECT_EQ(info->Title(), kTitle);
  EXPECT_EQ(info->Keywords(), QStringLiteral("a, b"));
  EXPECT_EQ(info->CreationDate(), utc);
  EXPECT_FALSE(info->ModDate().isValid());
}

TEST(PdfCatalog, LayoutModesAndViewerPreferences) {
  TPdfDocument doc;
  doc.SetGeneratePdf15File(true);
  TPdfCatalog* cat = doc.Root();
  EXPECT_EQ(cat->PageLayout(), TPdfPageLayout::plSinglePage);
  cat->SetPageLayout(TPdfPageLayout::plTwoColumnLeft);
  EXPECT_EQ(cat->PageLayout(), TPdfPageLayout::plTwoColumnLeft);
  cat->SetPageMode(TPdfPageMode::pmUseOutlines);
  EXPECT_EQ(cat->PageMode(), TPdfPageMode::pmUseOutlines);

  cat->SetViewerPreference({});
  EXPECT_EQ(cat->Data()->ValueByName("ViewerPreferences"), nullptr) << "nothing added for the empty set";
  // The flags are added one at a time to what the getter returns, which shows that each call keeps
  // those set before.
  for (TPdfViewerPreference p : {vpCenterWindow, vpFitWindow, vpHideToolbar})
    cat->SetViewerPreference(cat->ViewerPreference() | p);
  EXPECT_EQ(cat->ViewerPreference(), vpCenterWindow | vpFitWindow | vpHideToolbar);
  cat->SetViewerPreference(cat->ViewerPreference() | vpEnforcePrintScaling);
  // Enforcing print scaling raises the file version by itself, from the 1.5 chosen above to 1.6.
  EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf16);
  // This pointer is used again after later setters, so they must go on editing this dictionary
  // rather than replace it.
  TPdfDictionary* prefs = cat->Data()->PdfDictionaryByName("ViewerPreferences");
  EXPECT_EQ(prefs->PdfNameByName("PrintScaling")->Value(), QByteArray("None"));
  EXPECT_NE(prefs->PdfArrayByName("Enforce")->FindName("PrintScaling"), nullptr);
  EXPECT_TRUE(prefs->PdfBooleanByName("FitWindow")->Value());

  cat->SetNonFullScreenPageMode(TPdfPageMode::pmUseThumbs);
  EXPECT_EQ(cat->NonFullScreenPageMode(), TPdfPageMode::pmUseThumbs);
  cat->SetNonFullScreenPageMode(TPdfPageMode::pmFullScreen);
  // Full screen makes no sense as the mode to use after leaving full screen, so setting it removes
  // the entry and the getter falls back to pmUseNone.
  EXPECT_EQ(prefs->ValueByName("NonFullScreenPageMode"), nullptr);
  EXPECT_EQ(cat->NonFullScreenPageMode(), TPdfPageMode::pmUseNone);

  EXPECT_EQ(cat->Pages(), doc.CurrentPages());
  auto* notPages = new TPdfDictionary(doc.XRef());
  doc.XRef()->AddObject(notPages);
  // The dictionary has no /Type /Pages entry, so the call leaves the current page tree in place
  // without throwing.
  cat->SetPages(notPages);
  EXPECT_EQ(cat->Pages(), doc.CurrentPages()) << "only a /Pages node is taken";
  cat->Data()->RemoveItem("Pages");
  // A catalog without a page tree is reported by an exception, so callers need not expect a null
  // result.
  EXPECT_THROW(cat->Pages(), EPdfInvalidOperation);
}
