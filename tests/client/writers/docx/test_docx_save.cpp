// What a save does when things go wrong (a stream that fails, a file that
// cannot be replaced, pictures nothing can size, header style templates that
// do not fit), the hooks of the items and of the document, the progress
// report, image-list pictures across parts and the schema order of
// properties.
#include "DocxFixtures.h"

#include "RVDocXStyles.h"
#include "RVOOXMLHelpers.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.ImageList.h"
#include "Xqv.RichText.SaveHooks.h"

#include <QDir>
#include <QFile>

using namespace docxtest;

namespace {

// The 920 option set with the document-parameters bit masked out. Tests that compare a body or its
// section properties literally start from this value; the hook test, for one, expects a w:sectPr
// that holds nothing but its own w:cols.
constexpr TRVRTFOptions kNoParams = 920 & ~rvrtfSaveDocParameters;

// A stream that refuses every write from the n-th on.
class TFailingBuffer : public QBuffer {
 public:
  // The count starts at one: 1 makes the very first write fail, and 7 lets six writes through and
  // refuses the seventh.
  explicit TFailingBuffer(int aFailAt) : FFailAt(aFailAt) {}
  int Writes = 0;

 protected:
  // Counts before it compares, so refused writes raise Writes too and no later write can succeed
  // again. A refused write returns -1, the QIODevice error value, without reaching QBuffer, so the
  // buffer keeps just the bytes of the earlier writes.
  qint64 writeData(const char* aData, qint64 aLen) override {
    if (++Writes >= FFailAt) return -1;
    return QBuffer::writeData(aData, aLen);
  }

 private:
  int FFailAt;
};

TEST(DocxSave, AStreamThatFailsOnTheThirdEntryMakesTheSaveFalse) {
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("text"), 0, 0);
  doc.RTFOptions = 920;
  // Each entry is one local header, its name and its data: the third entry
  // starts at the seventh write.
  TFailingBuffer out(7);
  // The buffer must be open before the save: QIODevice refuses writes on a closed device by
  // itself, and writeData would never be reached or counted.
  out.open(QIODevice::WriteOnly);
  TRVDocXSaveControl control(doc);
  EXPECT_FALSE(control.SaveDocXToStream(out));
  ASSERT_FALSE(control.Messages.isEmpty());
  EXPECT_TRUE(control.Messages.last().contains(QLatin1String("could not be written")))
      << control.Messages.last().toStdString();
}

// Runs the same control against the same path twice, first with a header that makes the save fail
// and then without it, so the header alone decides whether the old bytes survive.
TEST(DocxSave, AFileIsReplacedOnlyByASaveThatSucceeds) {
  xqvtest::TempDir dir;
  const QString file = dir.file(QStringLiteral("out.docx"));
  xqvtest::writeFile(file, "earlier bytes");
  // A header on a style sheet with other templates cannot be written.
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("body"), 0, 0);
  doc.RTFOptions = 920 | rvrtfSaveHeaderFooter;
  TRVStyleTemplate t;
  t.Name = QStringLiteral("Normal");
  // The template goes to the main document's sheet only. The header document gets none, and this
  // difference is what the save must refuse.
  doc.Style().StyleTemplates.Add(t);
  TRVDocumentData foreign;
  foreign.AddNL(QStringLiteral("header"), 0, 0);
  TRVDocXSaveControl control(doc);
  // The slot holds a plain pointer, so the header document has to outlive the save. Here it is
  // declared before the control and destroyed after it.
  control.HeaderFooters[rvhfHeader] = &foreign;
  EXPECT_FALSE(control.SaveDocX(file));
  EXPECT_TRUE(control.Messages.join('\n').contains(QLatin1String("Headers/footers must use StyleTemplates")));
  EXPECT_EQ(xqvtest::readFile(file), QByteArray("earlier bytes"));
  // The whole directory is listed, not just the target, so a partly written file under another
  // name would show up as a second entry.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.docx"}) << "no temporary file is left";
  control.HeaderFooters[rvhfHeader] = nullptr;
  EXPECT_TRUE(control.SaveDocX(file));
  // A ZIP archive starts with the letters PK, which tells the new package from the old text
  // without comparing its contents.
  EXPECT_TRUE(xqvtest::readFile(file).startsWith("PK"));
  // The parent directory does not exist, so the target cannot be created, and the save has to
  // report this by its result.
  EXPECT_FALSE(control.SaveDocX(dir.file(QStringLiteral("missing/out.docx"))));
}

// With style templates off in both documents, a header may bring its own text styles. The test
// checks both ends of this: the look reaches the header part, and the main style sheet is as long
// afterwards as before.
TEST(DocxSave, HeaderStylesFromAnotherSheetAreWrittenAndRemovedAgain) {
  TRVDocumentData doc;
  doc.UseStyleTemplates = false;
  doc.AddNL(QStringLiteral("body"), 0, 0);
  TRVDocumentData foreign;
  foreign.UseStyleTemplates = false;
  TFontInfo red;
  // The lowest byte of a colour is red, so 0x0000FF here comes out as FF0000 in the file, where
  // red is written first.
  red.Color = 0x0000FF;
  foreign.AddNL(QStringLiteral("red header"), foreign.Style().TextStyles.Add(red), 0);
  // Taken from the main document's sheet, not the one that just received the red style. Styles
  // left behind by a save would make this count grow with each one.
  const int before = doc.Style().TextStyles.Count();
  doc.RTFOptions = kNoParams | rvrtfSaveHeaderFooter;
  TRVDocXSaveControl control(doc);
  control.HeaderFooters[rvhfHeader] = &foreign;
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(control.SaveDocXToStream(out));
  EXPECT_TRUE(Unpack(out.data())["word/header.xml"].contains("<w:color w:val=\"FF0000\"/></w:rPr><w:t>red header"));
  EXPECT_EQ(doc.Style().TextStyles.Count(), before);
}

// A minimal EMF header (frame 0..2540 x 0..1270 hundredths of a mm) and a
// placeable WMF header (1440 x 720 units at 1440 per inch).
QByteArray Emf() {
  QByteArray d(88, '\0');
  auto put = [&](int at, qint32 v) { std::memcpy(d.data() + at, &v, 4); };
  put(0, 1);
  // Left and top of the frame, at offsets 24 and 28, stay zero, so right and bottom are also width
  // and height. 2540 hundredths of a millimetre are one inch or 914400 EMU, and 1270 are half of
  // that, 457200.
  put(32, 2540);
  put(36, 1270);
  std::memcpy(d.data() + 40, " EMF", 4);
  return d;
}
QByteArray Wmf() {
  QByteArray d(40, '\0');
  const quint32 magic = 0x9AC6CDD7u;
  std::memcpy(d.data(), &magic, 4);
  // Left and top stay zero here as well. 1440 units at 1440 per inch give one inch, 914400 EMU,
  // and 720 units give 457200, the same extent as the EMF.
  const qint16 right = 1440, bottom = 720, inch = 1440;
  std::memcpy(d.data() + 10, &right, 2);
  std::memcpy(d.data() + 12, &bottom, 2);
  std::memcpy(d.data() + 14, &inch, 2);
  return d;
}

TEST(DocxSave, PicturesAreSizedFromTheirHeadersAndLeftOutWhenNothingCanSizeThem) {
  const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"15\"></svg>";
  // Pixels count as 1/96 inch, or 9525 EMU: 40 x 20 gives 381000 x 190500. With an own width of 20
  // and no height, the height follows the proportions, 20 * 20 / 40 = 10 pixels or 95250 EMU.
  // Unknown bytes are still written if the item has a size, but empty data is left out even then.
  // In the last case the media name takes its extension from the PNG data, so the format string
  // cannot put a path into the entry name.
  struct Case {
    const char* Name;
    QByteArray Data;
    QString Format;
    int Width, Height;  // the item's own size
    const char* Expected;  // extent and media name, or nullptr: left out
  } cases[] = {
      {"png", Png(40, 20), "png", 0, 0, "cx=\"381000\" cy=\"190500\""},
      {"own width keeps the proportions", Png(40, 20), "png", 20, 0, "cx=\"190500\" cy=\"95250\""},
      {"jpeg named jpg", Encoded(QImage(8, 4, QImage::Format_RGB32), "JPEG"), "jpg", 0, 0, "img1.jpg"},
      {"emf from its frame", Emf(), "", 0, 0, "cx=\"914400\" cy=\"457200\""},
      {"wmf from its placeable header", Wmf(), "wmf", 0, 0, "cx=\"914400\" cy=\"457200\""},
      {"svg", svg, "svg", 0, 0, "<asvg:svgBlip"},
      {"unknown bytes with a size of their own", "not a picture", "", 10, 10, "cx=\"95250\" cy=\"95250\""},
      {"unknown bytes", "not a picture", "", 0, 0, nullptr},
      {"no data", QByteArray(), "png", 10, 10, nullptr},
      {"a format that is no plain word", Png(2, 2), "../../x", 0, 0, "img1.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVDocumentData doc;
    doc.UseStyleTemplates = false;
    doc.AddNL(QStringLiteral("p "), 0, 0);
    // The paragraph number -1 keeps the picture in the paragraph of the text before it, so a
    // picture that is left out must not take that text with it.
    TRVGraphicItemInfo* g = doc.AddPicture(QStringLiteral("pic"), -1);
    g->GraphicData = c.Data;
    g->GraphicFormat = c.Format;
    g->ImageWidth = c.Width;
    g->ImageHeight = c.Height;
    QStringList messages;
    const TPackage p = Unpack(Save(doc, kNoParams, &messages));
    EXPECT_EQ(BadXml(p), QStringList());
    if (c.Expected) {
      // An extent or an SVG element stands in the body, but a media file name stands in the
      // relationships, so either place counts as a match.
      EXPECT_TRUE(Body(p).contains(c.Expected) || p["word/_rels/document.xml.rels"].contains(c.Expected))
          << Body(p).constData();
      EXPECT_TRUE(messages.isEmpty());
    } else {
      EXPECT_FALSE(Body(p).contains("<w:drawing>"));
      // Exactly one message, and it names the item, so the user can tell which picture is absent
      // from the file.
      ASSERT_EQ(messages.size(), 1);
      EXPECT_TRUE(messages[0].contains(QLatin1String("\"pic\""))) << messages[0].toStdString();
      EXPECT_TRUE(Body(p).contains("<w:t xml:space=\"preserve\">p </w:t>")) << "the save goes on";
    }
  }
}

// Drives the saving data directly, without a document. The refused calls come first, while both
// output strings are still empty, so any value in them would have come from the refused call.
TEST(DocxSave, ImageListPicturesAreStoredOnceForAnyNumberOfParts) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  TRVZipPacker zip;
  zip.CreateZipInStream(&out);
  TRVDocXSavingData sd(zip);
  TRVImageList list;
  QImage img(4, 4, QImage::Format_ARGB32);
  img.fill(Qt::yellow);
  list.Images = {img, img};
  QString file;
  QByteArray relId;
  sd.AddImageListImage(&list, 5, 4, 4, file, relId);
  EXPECT_TRUE(file.isEmpty() && relId.isEmpty()) << "outside the list";
  sd.AddImageListImage(nullptr, 0, 4, 4, file, relId);
  EXPECT_TRUE(file.isEmpty() && relId.isEmpty()) << "no list";
  sd.AddImageListImage(&list, 1, 4, 4, file, relId);
  // The second number is the index in the list. The first is still 0, so the two refused calls
  // before have not used up a number.
  EXPECT_EQ(file, QStringLiteral("bullet0_1.png"));
  EXPECT_EQ(relId, QByteArray("prId0_1"));
  // Relationships belong to one part each, so the header needs its own record of the picture even
  // though the media file and the id are the same. The footer never asked and must report none.
  sd.CurPart = TRVDocXPart::rvdocxpHeader;
  sd.AddImageListImage(&list, 1, 4, 4, file, relId);
  EXPECT_EQ(relId, QByteArray("prId0_1"));
  EXPECT_TRUE(sd.HasImageListImagesFor(TRVDocXPart::rvdocxpMain));
  EXPECT_TRUE(sd.HasImageListImagesFor(TRVDocXPart::rvdocxpHeader));
  EXPECT_FALSE(sd.HasImageListImagesFor(TRVDocXPart::rvdocxpFooter));
  EXPECT_TRUE(sd.HasPng);
  // Closing writes the central directory of the archive, so the buffer can be unpacked only after
  // this.
  ASSERT_TRUE(zip.Close());
  // One entry for two requests, and none for image 0, which is in the list but was never asked
  // for.
  EXPECT_EQ(Unpack(out.data()).Names, QStringList{"word/media/bullet0_1.png"});
}

// An item of the program's kind: writes around its run and into it, with
// run properties of its own.
class TFieldItem : public TRVLabelItemInfo {
 public:
  TFieldItem() : TRVLabelItemInfo(-300, 0, QStringLiteral("7")) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  // Appends to the output that already holds the earlier items; assigning would wipe them. The
  // code stands outside the item's own run, so it has to bring a complete w:r.
  bool SaveOOXMLBeforeRun(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) override {
    aOut += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
    return true;
  }
  // Writes only the content of the run. The w:r around it and its w:rPr come from the saver, as
  // the expected text in the hook test shows.
  bool SaveOOXML(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) override {
    DocXWriteTextElement(aOut, "w:t", "7");
    return true;
  }
  bool SaveOOXMLAfterRun(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) override {
    aOut += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    return true;
  }
  // This one assigns, since the string holds just the extra properties. They are merged with those
  // of the text style and of the document hook into a single w:rPr.
  bool GetAdditionalOOXMLRunProperties(TCustomRVData&, int, TRVDocXSavingData&, QByteArray& aProps) override {
    aProps = "<w:noProof/>";
    return true;
  }
};

TEST(DocxSave, ItemsAndDocumentHooksWriteAtTheirPlaces) {
  TRVDocumentData doc;
  doc.UseStyleTemplates = false;
  TFontInfo bold;
  bold.Style = fsBold;
  doc.Style().TextStyles.Add(bold);
  TRVListInfo list;
  list.AddLevel()->ListType = TRVListType::rvlstDecimal;
  doc.Style().ListStyles.Add(list);
  doc.AddNL(QStringLiteral("page "), 1, 0);
  auto field = std::make_unique<TFieldItem>();
  field->TextStyleNo = 1;
  // Paragraph number -1 continues the current paragraph, here and in the two texts below, so all
  // four items end up in one w:p.
  field->ParaNo = -1;
  doc.AddItem({}, std::move(field));
  doc.AddNL(QStringLiteral("replaced"), 0, -1);
  doc.AddNL(QStringLiteral("link"), 0, -1);
  auto hooks = std::make_shared<TRVSaveHooks>();
  QStringList areas;
  // Records each call as area:index1:index2 and adds code by area alone, ignoring the indexes, so
  // every text style gets the language and every paragraph style w:keepNext. Areas without a case
  // leave the code as it came.
  hooks->OnSaveDocXExtra = [&](TRVDocXSaveArea aArea, const void*, int aIndex1, int aIndex2, QString& aCode) {
    areas << QStringLiteral("%1:%2:%3").arg(int(aArea)).arg(aIndex1).arg(aIndex2);
    switch (aArea) {
      case TRVDocXSaveArea::rv_docxs_TextStyle: aCode = QStringLiteral("<w:lang w:val=\"de-DE\"/>"); break;
      case TRVDocXSaveArea::rv_docxs_ParaStyle: aCode = QStringLiteral("<w:keepNext/>"); break;
      case TRVDocXSaveArea::rv_docxs_SectProps: aCode = QStringLiteral("<w:cols w:space=\"720\"/>"); break;
      case TRVDocXSaveArea::rv_docxs_Settings: aCode = QStringLiteral("<w:defaultTabStop w:val=\"720\"/>"); break;
      case TRVDocXSaveArea::rv_docxs_CoreProperties: aCode = QStringLiteral("<dc:subject>S</dc:subject>"); break;
      default: break;
    }
  };
  hooks->OnSaveItemToFile = [](const QString&, TCustomRVData& aData, int aItemNo, TRVSaveFormat aFormat, bool,
                               QString& aOut, bool& aDoDefault) {
    // Returning early leaves aDoDefault untouched, so the other items are written in the normal
    // way. Only the matching text turns the default off, and its code lands inside the run the
    // saver has opened.
    if (aFormat != TRVSaveFormat::rvsfDocX || aData.GetItemText(aItemNo) != QLatin1String("replaced")) return;
    aOut = QStringLiteral("<w:t>from the hook</w:t>");
    aDoDefault = false;
  };
  hooks->OnWriteHyperlink = [](int aId, TCustomRVData& aData, int aItemNo, TRVSaveFormat aFormat, QString& aTarget,
                               QString& aExtras) {
    // The text "replaced" has the same style and is a link too, but it gets no target here. It
    // still uses number 0, which is why "link" arrives with 1 and becomes hrId1.
    if (aFormat != TRVSaveFormat::rvsfDocX || aData.GetItemText(aItemNo) != QLatin1String("link")) return;
    aTarget = QStringLiteral("https://example.org/%1").arg(aId);
    aExtras = QStringLiteral("w:history=\"1\"");
  };
  doc.Hooks = hooks;
  doc.Style().TextStyles[0].Jump = true;  // every text of style 0 asks for its link
  const TPackage p = Unpack(Save(doc, kNoParams));
  EXPECT_EQ(BadXml(p), QStringList());
  const QByteArray b = Body(p);
  // The paragraph's extra code; the mark takes the look of the last text.
  EXPECT_TRUE(b.startsWith("<w:p><w:pPr><w:keepNext/><w:rPr><w:lang w:val=\"de-DE\"/></w:rPr></w:pPr>"))
      << b.constData();
  // Three sources meet in one w:rPr: w:b from text style 1, w:noProof from the item and w:lang
  // from the document hook. The begin and end marks stay outside as runs of their own.
  EXPECT_TRUE(b.contains("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:rPr><w:b/><w:noProof/>"
                         "<w:lang w:val=\"de-DE\"/></w:rPr><w:t>7</w:t></w:r><w:r><w:fldChar "
                         "w:fldCharType=\"end\"/></w:r>"))
      << b.constData();
  EXPECT_TRUE(b.contains("<w:t>from the hook</w:t></w:r>"));
  EXPECT_TRUE(b.contains("<w:hyperlink r:id=\"hrId1\" w:history=\"1\">"));
  // Every hyperlink item has its number ("replaced" was number 0).
  EXPECT_TRUE(p["word/_rels/document.xml.rels"].contains("Target=\"https://example.org/1\""));
  EXPECT_TRUE(b.endsWith("<w:sectPr><w:cols w:space=\"720\"/></w:sectPr>"));
  // The extra code must come before w:compat, because the schema fixes the order of the settings
  // elements.
  EXPECT_TRUE(p["word/settings.xml"].contains("<w:defaultTabStop w:val=\"720\"/><w:compat>"));
  EXPECT_TRUE(p["docProps/core.xml"].contains("<dc:subject>S</dc:subject></cp:coreProperties>"));
  // The list style is reported with a second index of -1 and also with 0, the index of its only
  // level. No paragraph uses the list, yet the hook is still called for it.
  EXPECT_TRUE(areas.contains(QStringLiteral("%1:0:-1").arg(int(TRVDocXSaveArea::rv_docxs_ListStyle))));
  EXPECT_TRUE(areas.contains(QStringLiteral("%1:0:0").arg(int(TRVDocXSaveArea::rv_docxs_ListStyle))));
}

TEST(DocxSave, ASelectionWritesItsTextWithTheParagraphItStartsIn) {
  TRVDocumentData doc;
  doc.UseStyleTemplates = false;
  TRVListInfo list;
  list.AddLevel()->ListType = TRVListType::rvlstDecimal;
  doc.Style().ListStyles.Add(list);
  doc.AddListMarker(0, 0, 1, 0);
  doc.AddNL(QStringLiteral("Hello world"), 0, -1);
  doc.AddNL(QStringLiteral("Tail"), 0, 0);
  doc.HeaderFooter(rvhfHeader).AddNL(QStringLiteral("header"), 0, 0);
  // The header is filled and its option is on, so its absence from the result can only come from
  // saving a selection.
  doc.RTFOptions = kNoParams | rvrtfSaveHeaderFooter;
  TRVEditor editor(doc);
  TRVDocXSaveControl control(doc);
  QBuffer none;
  none.open(QIODevice::WriteOnly);
  EXPECT_FALSE(control.SaveDocXToStream(none, true)) << "nothing to save without an editor";
  control.Editor = &editor;
  // Offsets count from 1 and name the place before a character: 7 in "Hello world" stands before
  // the w, and 3 in "Tail" stands after "Ta". The list marker is item 0 and outside the selection,
  // but the numbering of its paragraph must still be written.
  editor.SetSelectionBounds(1, 7, 2, 3);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(control.SaveDocXToStream(out, true));
  const TPackage p = Unpack(out.data());
  EXPECT_EQ(Body(p), QByteArray("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                                "<w:r><w:t>world</w:t></w:r></w:p><w:p><w:r><w:t>Ta</w:t></w:r></w:p>"));
  EXPECT_FALSE(p.Has("word/header.xml")) << "a selection has no headers";
}

TEST(DocxSave, ALongSaveReportsItsProgressToTheEnd) {
  TRVDocumentData doc;
  // Enough items for at least one report between the first and the last, which the check for three
  // stages below depends on.
  for (int i = 0; i < 1500; ++i) doc.AddNL(QStringLiteral("item"), 0, 0);
  auto hooks = std::make_shared<TRVSaveHooks>();
  QList<TRVProgressStage> stages;
  int last = -1;
  hooks->OnProgress = [&](TRVLongOperation aOperation, TRVProgressStage aStage, int aPercent) {
    EXPECT_EQ(aOperation, TRVLongOperation::rvloDocXWrite);
    stages << aStage;
    last = aPercent;
  };
  doc.Hooks = hooks;
  Save(doc, kNoParams);
  ASSERT_GE(stages.size(), 3);
  EXPECT_EQ(stages.first(), TRVProgressStage::rvpstgStarting);
  EXPECT_EQ(stages.last(), TRVProgressStage::rvpstgEnding);
  EXPECT_EQ(last, 100);
  // A save that fails after the body was written ends its report as well.
  stages.clear();
  // At three writes per entry, eight entries take 24 writes, so the ninth entry is the first to
  // fail.
  TFailingBuffer out(25);
  out.open(QIODevice::WriteOnly);
  TRVDocXSaveControl control(doc);
  EXPECT_FALSE(control.SaveDocXToStream(out));
  ASSERT_FALSE(stages.isEmpty());
  // The ending stage comes on failure as well, so code that opens a progress display at the start
  // can rely on it to close the display.
  EXPECT_EQ(stages.last(), TRVProgressStage::rvpstgEnding);
}

TEST(DocxSave, PropertiesFollowTheSchemaOrder) {
  // Elements move as a whole: w:numPr keeps its child, and the w:rPr of a paragraph goes behind
  // w:jc with its content untouched. The quoted > in the w:x case must not end the tag. Input with
  // loose text or an unclosed element comes back byte for byte instead of being partly sorted.
  struct Case {
    QByteArray In, Out;
    bool Run;
  } cases[] = {
      {"<w:sz w:val=\"2\"/><w:b/><w:rStyle w:val=\"c1\"/>", "<w:rStyle w:val=\"c1\"/><w:b/><w:sz w:val=\"2\"/>", true},
      {"<w:vanish/><w:color w:val=\"auto\"/><w:rFonts w:ascii=\"a\"/>",
       "<w:rFonts w:ascii=\"a\"/><w:vanish/><w:color w:val=\"auto\"/>", true},
      {"<w:jc w:val=\"left\"/><w:rPr><w:b/></w:rPr><w:pStyle w:val=\"1\"/><w:numPr><w:ilvl w:val=\"0\"/></w:numPr>",
       "<w:pStyle w:val=\"1\"/><w:numPr><w:ilvl w:val=\"0\"/></w:numPr><w:jc w:val=\"left\"/><w:rPr><w:b/></w:rPr>",
       false},
      // Unknown elements keep their place after the known ones.
      {"<w:x a=\"1>\"/><w:b/>", "<w:b/><w:x a=\"1>\"/>", true},
      // Not a sequence of elements: unchanged.
      {"<w:b/>text<w:i/>", "<w:b/>text<w:i/>", true},
      {"<w:b><w:i/>", "<w:b><w:i/>", true},
  };
  // Run and paragraph properties have separate orders in the schema, so the flag picks the
  // function. The input is printed on failure because the cases have no names.
  for (const Case& c : cases)
    EXPECT_EQ(c.Run ? RVDocXOrderRunProperties(c.In) : RVDocXOrderParaProperties(c.In), c.Out) << c.In.constData();
}

}  // namespace
