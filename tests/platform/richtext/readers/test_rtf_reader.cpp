// The RTF reader: text encodings, styles and style templates, lists, tables,
// fields, pictures, the page set-up and hostile input.
#include "ReaderTestSupport.h"
#include "XqvTestMetafiles.h"

#include "XqvTestSupport.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"

#include <gtest/gtest.h>

using namespace rvreadtest;

namespace {

// Adjacent string literals are joined at compile time, so XQV_TEST_DATA_DIR has to expand to a
// quoted literal, not to a variable.
const QString kData = QStringLiteral(XQV_TEST_DATA_DIR "/data");

// Settings are taken by value, so a test can pass its own altered copy; leaving them out reads
// with OfficeSettings().
TReadDoc Rtf(const QByteArray& aRtf, TRVReaderSettings aSettings = OfficeSettings()) {
  return Read(TRVReaderFormat::rvrfRTF, aRtf, aSettings);
}

// Uses EXPECT because googletest's ASSERT macros need a function returning void. Line ends become
// "\n" and outer white space is trimmed, so expected strings carry no final paragraph break.
QString Text(const QByteArray& aRtf) {
  TReadDoc r = Rtf(aRtf);
  EXPECT_TRUE(r.Ok) << r.Error.toStdString();
  QString t = r.Doc->GetPlainText();
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t.trimmed();
}

QByteArray RedPng() { return xqvtest::readFile(kData + QStringLiteral("/red.png")); }

}  // namespace

TEST(RtfReader, EncodingsOfTextAndPictures) {
  struct Case {
    const char* Name;
    QByteArray Rtf;
    QString Expected;
  };
  const Case cases[] = {
      {"ansicpg 1251 Cyrillic", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
       QStringLiteral("Привет")},
      {"Shift-JIS font, trail byte as a letter",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0\\'83A}",
       QStringLiteral("あア")},
      {"the font's charset over the document's",
       "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}}\\f0 \\'e9\\f1 \\'e9}",
       QStringLiteral("éй")},
      {"negative \\u values (a surrogate pair)", "{\\rtf1 x\\u-10179?\\u-8704?y}", QStringLiteral("x😀y")},
      {"\\uc0: no fallback", "{\\rtf1\\uc0 \\u233 x}", QStringLiteral("éx")},
      {"\\uc2: two fallback bytes", "{\\rtf1\\uc2 \\u26085\\'93\\'fa!}", QStringLiteral("日!")},
      {"\\uc1 fallback in hex", "{\\rtf1 caf\\u233\\'e9}", QStringLiteral("café")},
      {"\\uc belongs to its group", "{\\rtf1 {\\uc2\\u233 ab}\\u232 xy}", QStringLiteral("éèy")},
      {"escapes and special characters", "{\\rtf1 a\\{b\\}c\\\\d\\~e\\emdash f\\ldblquote g\\rdblquote}",
       QStringLiteral("a{b}c\\d\u00A0e\u2014f\u201Cg\u201D")},
  };
  for (const Case& c : cases) {
    // The comparison is the same statement for each row, so without the trace a failure would not
    // tell which encoding broke.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Text(c.Rtf), c.Expected);
  }
  // A \bin picture: raw PNG bytes, shown at its goal size (twips).
  const QByteArray png = RedPng();
  // The number after \bin is the exact byte count. The one space after it ends the control word
  // and is not counted. The raw bytes may hold braces or backslashes, which must be taken as data
  // and not parsed.
  TReadDoc r = Rtf("{\\rtf1 {\\pict\\pngblip\\picw8\\pich6\\picwgoal240\\pichgoal180\\bin" +
                   QByteArray::number(png.size()) + " " + png + "}}");
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // Fatal on purpose: the static_cast below checks nothing, so the item's kind has to be known
  // first.
  ASSERT_EQ(r.Doc->GetItemStyle(0), rvsPicture);
  auto* pic = static_cast<TRVGraphicItemInfo*>(r.Doc->GetItem(0));
  EXPECT_EQ(pic->GraphicFormat, QStringLiteral("png"));
  EXPECT_EQ(pic->GraphicData, png);
  // At 96 dpi a pixel is 15 twips: 240 / 15 = 16 and 180 / 15 = 12. The goal size wins over the 8
  // x 6 of \picw and \pich.
  EXPECT_EQ(QStringLiteral("%1x%2").arg(pic->ImageWidth).arg(pic->ImageHeight), QStringLiteral("16x12"));
}

TEST(RtfReader, PicturesByKind) {
  const QByteArray hex = RedPng().toHex();
  // A 1x1 24-bit bitmap: its info header and one (padded) red pixel.
  QByteArray dib(40, '\0');
  // The bytes set here are the low bytes of little-endian BITMAPINFOHEADER fields: header size 40,
  // width 1, height 1, one plane, 24 bits per pixel and 4 bytes of image data. The rest stays
  // zero.
  dib[0] = 40;
  dib[4] = 1;
  dib[8] = 1;
  dib[12] = 1;
  dib[14] = 24;
  dib[20] = 4;
  // The pixel is stored blue, green, red (00 00 ff), and a fourth byte pads the row to a multiple
  // of four, which matches the image size of 4 set above.
  dib += QByteArray::fromHex("0000ff00");
  // Hexadecimal PNG inside \shppict, with the fallback left out; a
  // picture in a shape; a bitmap (DIB) made a BMP; a metafile kept named.
  TReadDoc r = Rtf("{\\rtf1 {\\*\\shppict{\\pict\\pngblip\\picwgoal120\\pichgoal90 " + hex +
                   "}}{\\nonshppict{\\pict\\wmetafile8 0100}}"
                   "{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw8\\pich6 " + hex +
                   "}}}}{\\shprslt fallback}}"
                   "{\\pict\\emfblip\\picwgoal1500\\pichgoal750 0102}"
                   "{\\pict\\dibitmap0\\picw1\\pich1 " + dib.toHex() + "}}");
  ASSERT_TRUE(r.Ok);
  // The goal sizes give 120 x 90 twips = 8 x 6 and 1500 x 750 twips = 100 x 50. The picture in the
  // shape and the bitmap have no goal size and come out at their pixel size. A fifth entry would
  // mean that the \nonshppict metafile was read as well.
  EXPECT_EQ(PictureSizes(*r.Doc), (QStringList{QStringLiteral("8x6"), QStringLiteral("8x6"), QStringLiteral("100x50"),
                                              QStringLiteral("1x1")}));
  // The word stands in \shprslt, the substitute for readers that don't know shapes. Reading it
  // beside the shape itself would show the content twice.
  EXPECT_FALSE(r.Doc->GetPlainText().contains(QLatin1String("fallback")));
  std::vector<TRVGraphicItemInfo*> pics;
  r.Doc->IterateForward([&](TCustomRVData& d, int i) {
    if (d.GetItemStyle(i) == rvsPicture) pics.push_back(static_cast<TRVGraphicItemInfo*>(d.GetItem(i)));
    return true;
  });
  // Fatal because the checks below index the vector up to 3.
  ASSERT_EQ(pics.size(), 4u);
  EXPECT_EQ(pics[1]->GraphicFormat, QStringLiteral("png"));
  // An unconverted metafile leaves an item without data; its kind survives in the extension of the
  // made-up name, and a warning tells of it.
  EXPECT_TRUE(pics[2]->GraphicData.isEmpty());
  EXPECT_EQ(pics[2]->ItemText, QStringLiteral("picture.emf"));
  // The \dibitmap data starts at the info header, without the file header that a BMP has, so the
  // reader has to add one for the result to count as "bmp".
  EXPECT_EQ(pics[3]->GraphicFormat, QStringLiteral("bmp"));
  EXPECT_TRUE(r.Warnings.join(QLatin1Char(' ')).contains(QLatin1String("metafile")));
}

TEST(RtfReader, StylesBecomeTemplatesByTheStyleModes) {
  // Each paragraph names its style and also repeats formatting directly, since \plain has reset
  // it. The second one repeats \i but not \b, which is why "Sub" is expected as italic and not
  // bold although its style is based on the bold heading. The three blocks below read these same
  // bytes under different style modes.
  const QByteArray rtf =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
      "{\\stylesheet{\\s0\\snext0\\fs22 Normal;}{\\s1\\sbasedon0\\snext0\\b\\fs32\\keepn heading 1;}"
      "{\\s2\\sbasedon1\\outlinelevel1\\i Sub Title;}{\\*\\cs10\\additive\\f1 Code;}}"
      "\\pard\\plain\\s1\\b\\fs32\\keepn Title\\par\\pard\\plain\\s2\\i Sub\\par"
      "\\pard\\plain\\s0\\fs22 Call {\\cs10\\f1 run()} now.\\par}";
  {
    TReadDoc r = Rtf(rtf);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(Describe(*r.Doc), QStringLiteral("H1 **Title**\nH2 _Sub_\nCall run() now."));
    const TRVStyleTemplateCollection& t = r.Doc->Style().StyleTemplates;
    const int h1 = t.FindByName(QStringLiteral("heading 1")), sub = t.FindByName(QStringLiteral("Sub Title")),
              normal = t.FindByName(QStringLiteral("Normal")), code = t.FindByName(QStringLiteral("Code"));
    // FindByName gives an index, negative when the name is missing, so these checks come before
    // the collection is indexed.
    ASSERT_GE(h1, 0);
    ASSERT_GE(sub, 0);
    ASSERT_GE(code, 0);
    // Parent and next links hold template Ids, not positions in the collection, so they are
    // compared with Id and not with the indexes found above.
    EXPECT_EQ(t[sub].ParentId, t[h1].Id);
    EXPECT_EQ(t[h1].ParentId, t[normal].Id);
    EXPECT_EQ(t[h1].NextId, t[normal].Id);
    EXPECT_EQ(t[code].Kind, TRVStyleTemplateKind::rvstkText);
    // A template sets what its definition names, nothing else.
    EXPECT_TRUE(RVHasProp(t[h1].ValidTextProperties, rvfiBold));
    EXPECT_FALSE(RVHasProp(t[h1].ValidTextProperties, rvfiItalic));
    EXPECT_TRUE(RVHasProp(t[h1].ValidParaProperties, rvpiKeepWithNext));
    // RTF counts outline levels from 0 and the document from 1, so \outlinelevel1 becomes 2.
    EXPECT_EQ(t[sub].ParaStyle.OutlineLevel, 2);
    // Paragraphs and runs name their templates.
    TCustomRVItemInfo* title = FindItem(*r.Doc, QStringLiteral("Title"));
    // The link takes two steps: the item's ParaNo or StyleNo picks an entry of the style sheet,
    // and that entry's StyleTemplateId names the template.
    EXPECT_EQ(r.Doc->Style().ParaStyles[title->ParaNo].StyleTemplateId, t[h1].Id);
    TCustomRVItemInfo* run = FindItem(*r.Doc, QStringLiteral("run()"));
    EXPECT_EQ(r.Doc->Style().TextStyles[run->StyleNo].StyleTemplateId, t[code].Id);
    EXPECT_EQ(r.Doc->Style().TextStyles[run->StyleNo].FontName, QStringLiteral("Courier New"));
  }
  {
    // Templates of the target with the same names are used; none is added.
    TRVDocumentData doc;
    TRVStyleTemplate heading;
    heading.Name = QStringLiteral("Heading 1");
    doc.Style().StyleTemplates.Add(heading);
    // Counted before the insertion. The equal count afterwards shows that bold, italic and Courier
    // New text was mapped onto styles already there.
    const int textStyles = doc.Style().TextStyles.Count();
    TRVReaderSettings s = OfficeSettings();
    s.RTFTextStyleMode = s.RTFParaStyleMode = TRVReaderStyleMode::rvrsUseClosest;
    TRVReader reader(TRVReaderFormat::rvrfRTF, s);
    ASSERT_TRUE(reader.InsertAt(doc, 0, rtf));
    EXPECT_EQ(doc.Style().StyleTemplates.Count(), 1);
    EXPECT_EQ(doc.Style().TextStyles.Count(), textStyles);
    // With rvrsUseClosest the chosen paragraph style is linked to no template (-1), even though
    // the target has a "Heading 1".
    EXPECT_EQ(doc.Style().ParaStyles[FindItem(doc, QStringLiteral("Title"))->ParaNo].StyleTemplateId, -1);
  }
  {
    // In the specified styles: no new style, no template, no formatting.
    TRVReaderSettings s = OfficeSettings();
    // Both modes are set together: the text mode governs runs such as the bold title, the
    // paragraph mode governs headings. The counts of 1 below show that nothing was added for
    // either.
    s.RTFTextStyleMode = s.RTFParaStyleMode = TRVReaderStyleMode::rvrsUseSpecified;
    TReadDoc r = Rtf(rtf, s);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(Describe(*r.Doc), QStringLiteral("Title\nSub\nCall run() now."));
    EXPECT_EQ(r.Doc->Style().TextStyles.Count(), 1);
    EXPECT_EQ(r.Doc->Style().ParaStyles.Count(), 1);
    EXPECT_EQ(r.Doc->Style().StyleTemplates.Count(), 0);
  }
}

TEST(RtfReader, ListsOfTheListTableAndTheOlderForm) {
  // In \leveltext the first byte is the length and the bytes \'00 and \'01 stand for the numbers
  // of those levels. So \'02\'00. gives "1.", and \'03\'00.\'01 with lower-case letters
  // (\levelnfc4) gives "1.a". \levelnumbers gives the positions of these placeholders. Paragraphs
  // refer to a list through \ls, the number of an override, not through \listid: \ls1 and \ls2
  // both lead to list 7.
  const QByteArray lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'03\\'00.\\'01;}"
      "{\\levelnumbers\\'01\\'03;}\\fi-360\\li1440}\\listid7}"
      "{\\list\\listtemplateid2{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}\\f1\\fi-360\\li720}\\listid8}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid7\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls2}"
      "{\\listoverride\\listid8\\listoverridecount0\\ls3}}";
  // \listtext is the ready-made number for readers without list support and must not reach the
  // text. "two" has no \ilvl, so it falls to level 0 and must go on with 2 after the nested item.
  // The \pard before "plain" drops the list.
  const QByteArray body =
      "{\\listtext 1.\\tab}\\pard\\ls1\\ilvl0 one\\par"
      "{\\listtext a.\\tab}\\pard\\ls1\\ilvl1 one a\\par"
      "\\pard\\ls1 two\\par\\pard plain\\par"
      "\\pard\\ls2 five\\par\\pard\\ls2 six\\par"
      "\\pard\\ls3 dot\\par";
  const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}" + lists + body + "}";
  TReadDoc r = Rtf(rtf);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("L0 one\nL1 one a\nL0 two\nplain\nL0 five\nL0 six\nL0 dot"));
  // One list style for the two instances of list 7 (the second restarts at
  // 5), the bullet of the symbol font as Unicode.
  EXPECT_EQ(Numbering(*r.Doc), QStringLiteral("0:1.|1:1.a|0:2.|0:5.|0:6.|0:\u2022"));
  EXPECT_EQ(r.Doc->Style().ListStyles.Count(), 2);
  TRVReaderSettings apart = OfficeSettings();
  // Without reuse \ls1 and \ls2 get a list style each, which with the bullet makes three. The
  // markers stay the same, so the setting changes how lists are stored and not how they look.
  apart.CanReuseNumberedLists = false;
  TReadDoc a = Rtf(rtf, apart);
  EXPECT_EQ(Numbering(*a.Doc), QStringLiteral("0:1.|1:1.a|0:2.|0:5.|0:6.|0:\u2022"));
  EXPECT_EQ(a.Doc->Style().ListStyles.Count(), 3);
  // The older form: runs of \pn paragraphs.
  TReadDoc pn = Rtf("{\\rtf1 {\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}a\\par"
                    "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}b\\par\\pard c\\par"
                    "{\\*\\pn\\pnlvlblt{\\pntxtb \\'b7}}d\\par}");
  ASSERT_TRUE(pn.Ok);
  EXPECT_EQ(Describe(*pn.Doc), QStringLiteral("L0 a\nL0 b\nc\nL0 d"));
  // Both "a" and "b" carry \pnstart1, yet "b" is 2: neighbouring paragraphs of the same kind form
  // one list, and the start value counts for its first item. \pard before "c" ends the run.
  EXPECT_EQ(Numbering(*pn.Doc), QStringLiteral("0:1.|0:2.|0:\u2022"));
}

TEST(RtfReader, TablesWithMergedCellsAndNesting) {
  // Row 1: a cell merged over two columns (\clmgf/\clmrg) and a cell merged
  // down (\clvmgf); row 2: two cells and the continuation (\clvmrg).
  const QByteArray rtf =
      "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}"
      "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\clvmgf\\clcbpat1\\cellx3000"
      "\\pard\\intbl wide\\cell\\cell down\\cell\\row"
      "\\trowd\\cellx1000\\cellx2000\\clvmrg\\cellx3000"
      "\\pard\\intbl a\\cell b\\cell\\cell\\row"
      "\\pard after\\par"
      // A table nested in a cell (\itap2, \nestcell, \nestrow).
      "\\trowd\\cellx3000\\pard\\intbl outer\\par"
      "\\pard\\intbl\\itap2 in1\\nestcell in2\\nestcell"
      "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
      "\\pard\\intbl\\itap1 tail\\cell\\row}";
  TReadDoc r = Rtf(rtf);
  ASSERT_TRUE(r.Ok);
  // Spans are written columns x rows. A covered cell still has its own empty \cell mark, so that
  // the marks stay in step with the \cellx definitions: "wide" is followed by one for \clmrg, and
  // row 2 ends with one for \clvmrg. For the nested table the row definition comes after its
  // cells, so the reader has to hold their content until \nestrow.
  EXPECT_EQ(Describe(*r.Doc),
            QStringLiteral("{wide(2x1);down(1x2)|a;b}\nafter\n{outer/{in1;in2}/tail}"));
  auto* t = static_cast<TRVTableItemInfo*>(r.Doc->GetItem(0));
  ASSERT_EQ(t->StyleNo, rvsTable);
  // Colours keep red in the low byte, so \red255 is 0x0000FF. \clcbpat1 means the first colour
  // given, because the empty entry before it in \colortbl is number 0.
  EXPECT_EQ(t->Cell(0, 2)->Color, TRVColor(0x0000FF));
  // \cellx gives right edges, so the width is 3000 - 2000 = 1000 twips; 1000 / 15 = 66.7 rounds to
  // 67. Column 2 is counted on the full grid, with the covered column included.
  EXPECT_EQ(t->Cell(0, 2)->BestWidth, 67);   // 1000 twips
  // No borders: grid lines shown unless they are to be hidden.
  EXPECT_EQ(t->BorderWidth, 0);
  EXPECT_FALSE(t->Options & rvtoHideGridLines);
  TRVReaderSettings hide = OfficeSettings();
  hide.RTFAutoHideTableGridLines = true;
  TReadDoc h = Rtf(rtf, hide);
  EXPECT_TRUE(static_cast<TRVTableItemInfo*>(h.Doc->GetItem(0))->Options & rvtoHideGridLines);
}

TEST(RtfReader, FieldsBookmarksAndLinks) {
  QStringList seen;
  TRVReaderSettings s = OfficeSettings();
  // The tag is the handler's output. The "link:" prefix makes it visible in the description below
  // that the link took the tag set here and not the plain target.
  s.OnReadHyperlink = [&](const QString& aTarget, const QString& aExtras, TRVReaderFormat aFormat, int&, QString& aTag,
                          QString&) {
    EXPECT_EQ(aFormat, TRVReaderFormat::rvrfRTF);
    seen << aTarget + QLatin1Char('|') + aExtras;
    aTag = QStringLiteral("link:") + aTarget;
  };
  // Four backslashes in the source are two in the RTF, which is an escaped backslash: the field
  // instruction then holds a switch such as \o or \l.
  TReadDoc r = Rtf("{\\rtf1 {\\*\\bkmkstart top}{\\*\\bkmkend top}Go "
                   "{\\field{\\*\\fldinst HYPERLINK \"http://x.org/a b\" \\\\o \"Tip\" \\\\t \"_blank\"}"
                   "{\\fldrslt {\\ul there}}} and {\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt back}}"
                   " on page {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}, "
                   "figure {\\field{\\*\\fldinst SEQ Figure \\\\* ARABIC}{\\fldrslt 2}}, see page "
                   "{\\field{\\*\\fldinst PAGEREF top \\\\h}{\\fldrslt 1}}.\\par}",
                   s);
  ASSERT_TRUE(r.Ok);
  // PAGE, NUMPAGES, SEQ and PAGEREF fields leave their stored results as plain text.
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("Go [there](link:http://x.org/a b) and [back](link:#top) on page 3 of 9, "
                                             "figure 2, see page 1."));
  // \t and \o arrive as HTML-like attributes, target first whatever the order in the field. The \l
  // switch makes a target within the document, "#top", with no extras.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("http://x.org/a b|target=\"_blank\" title=\"Tip\""),
                               QStringLiteral("#top|")}));
  EXPECT_EQ(Checkpoints(*r.Doc), QStringList{QStringLiteral("top")});
  // Relative targets get the base path when asked to.
  TRVReaderSettings base = OfficeSettings();
  base.BasePath = QStringLiteral("/docs");
  // No handler is set for this read, so the description shows the target that the reader itself
  // built from "/docs" and "page.html".
  base.RTFBasePathLinks = true;
  TReadDoc b = Rtf("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"page.html\"}{\\fldrslt p}}}", base);
  EXPECT_EQ(Describe(*b.Doc), QStringLiteral("[p](/docs/page.html)"));
}

TEST(RtfReader, TheReadFieldHandlerPutsItsItemInPlaceOfAField) {
  QStringList asked;
  TRVReaderSettings s = OfficeSettings();
  // Returning an item replaces the whole field, its stored result included, so "old" disappears.
  // Returning null lets the reader treat the field as usual.
  s.OnReadField = [&](const QString& anInstruction) -> TRVItemPtr {
    asked << anInstruction;
    if (!anInstruction.startsWith(QLatin1String("PIC "))) return nullptr;
    auto picture = std::make_unique<TRVGraphicItemInfo>();
    // Skips the four characters of "PIC ", so "PIC one.bmp" names the item "one.bmp".
    picture->ItemText = anInstruction.mid(4);
    return picture;
  };
  // With a result, without one, a field the handler leaves alone (its
  // result stays) and a link field (still a link).
  TReadDoc r = Rtf("{\\rtf1 A {\\field{\\*\\fldinst  PIC one.bmp }{\\fldrslt old}} B "
                   "{\\field{\\*\\fldinst PIC two.wmf}} C {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}} "
                   "{\\field{\\*\\fldinst HYPERLINK \"http://x.org\"}{\\fldrslt go}}\\par}",
                   s);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // The handler is asked about each field in document order, links included, and gets the
  // instruction without the spaces around it: the first field has an extra one on either side.
  EXPECT_EQ(asked, (QStringList{"PIC one.bmp", "PIC two.wmf", "PAGE", "HYPERLINK \"http://x.org\""}));
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("A <img> B <img> C 3 [go](http://x.org)"));
  QStringList names;
  r.Doc->IterateForward([&](TCustomRVData& d, int i) {
    if (d.GetItemStyle(i) == rvsPicture) names << d.GetItemText(i);
    return true;
  });
  EXPECT_EQ(names, (QStringList{"one.bmp", "two.wmf"}));
}

TEST(RtfReader, PageSetupHeadersFootersNotesAndBreaks) {
  const QByteArray rtf =
      "{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr720\\facingp\\margmirror\\titlepg"
      "{\\header \\pard Odd\\par}{\\headerl \\pard Even\\par}{\\headerf \\pard First\\par}"
      "{\\footer \\pard Foot {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}"
      "\\pard\\keepn Text{\\super\\chftn}{\\footnote\\pard\\plain {\\super\\chftn} A note.\\par}"
      " and{\\footnote\\ftnalt\\pard\\plain\\chftn\\tab An endnote.}.\\par"
      "\\pard Visible {\\v hidden }end.\\page\\par After.\\par}";
  TReadDoc r = Rtf(rtf);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // The \chftn marks and the tab after the second one don't show up in the note texts. The hidden
  // word is still part of the description, as hiding is a matter of its text style.
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("Text^{A note.} and^{An endnote.}.\nVisible hidden end.\nAfter."));
  // The numbers are the kinds of header and footer: 0 for \header, 1 for \footer, 2 for \headerf
  // (first page) and 4 for \headerl (left, that is even, pages).
  EXPECT_EQ(HeadersFooters(*r.Doc), QStringLiteral("0: Odd\n1: Foot 1\n2: First\n4: Even"));
  const TRVDocParameters& p = r.Doc->DocParameters;
  EXPECT_TRUE(p.FacingPages && p.MirrorMargins && p.TitlePage);
  // Twips to pixels at 15 each: 12240 gives 816, 1440 gives 96 and 720 gives 48.
  EXPECT_EQ(p.PageWidth, 816);
  EXPECT_EQ(p.LeftMargin, 96);
  EXPECT_EQ(p.RightMargin, 48);
  std::vector<TRVNoteItemInfo*> notes = r.Doc->GetNotes();
  ASSERT_EQ(notes.size(), 2u);
  // \ftnalt inside the \footnote group is what turns the second note into an endnote.
  EXPECT_EQ(notes[1]->StyleNo, rvsEndnote);
  TCustomRVItemInfo* text = FindItem(*r.Doc, QStringLiteral("Text"));
  EXPECT_TRUE(r.Doc->Style().ParaStyles[text->ParaNo].Options & rvpaoKeepWithNext);
  EXPECT_TRUE(r.Doc->Style().TextStyles[FindItem(*r.Doc, QStringLiteral("hidden"))->StyleNo].IsHidden());
  // "end.\page\par After": the page break starts the next paragraph; no
  // empty paragraph is left between.
  TCustomRVData* owner = nullptr;
  TCustomRVItemInfo* after = FindItem(*r.Doc, QStringLiteral("After"), &owner);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->PageBreakBefore());
  // The program's default leaves notes out.
  TRVReaderSettings defaults;
  TReadDoc plain = Rtf(rtf, defaults);
  EXPECT_EQ(Describe(*plain.Doc), QStringLiteral("Text and.\nVisible hidden end.\nAfter."));
  // Inserted into a document with content, the target keeps its own page set-up.
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("Existing"), 0, 0);
  doc.HeaderFooter(rvhfHeader).AddNL(QStringLiteral("Mine"), 0, 0);
  TRVEditor ed(doc);
  // Caret offsets count from 1, so 9 is the place after the eight letters of "Existing".
  ed.SetCaret(0, 9);
  TRVReader reader(TRVReaderFormat::rvrfRTF, OfficeSettings());
  ASSERT_TRUE(reader.InsertAtCaret(ed, rtf));
  EXPECT_EQ(HeadersFooters(doc), QStringLiteral("0: Mine"));
  EXPECT_FALSE(doc.DocParameters.FacingPages);
}

TEST(RtfReader, InsertsUndoablyAtTheCaret) {
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("HeadTail"), 0, 0);
  TRVEditor ed(doc);
  ed.SetCaret(0, 5);
  ASSERT_TRUE(InsertRTFFromStreamEd(ed, "{\\rtf1 {\\b one}\\par two}", OfficeSettings()));
  // Offset 5 lies between "Head" and "Tail". The first inserted paragraph joins the text before
  // the caret; the last has no closing \par, so the text after the caret joins it.
  EXPECT_EQ(Describe(doc), QStringLiteral("Head**one**\ntwoTail"));
  // A single undo has to take back the whole insertion, with its new paragraph and the split of
  // the old text.
  ASSERT_TRUE(ed.Undo());
  EXPECT_EQ(Describe(doc), QStringLiteral("HeadTail"));
  // From a file, with the format known by its extension.
  xqvtest::TempDir tmp;
  const QString file = tmp.file(QStringLiteral("in.rtf"));
  xqvtest::writeFile(file, "{\\rtf1 file text}");
  TRVReaderFormat f;
  ASSERT_TRUE(TRVReader::FormatOfFile(file, f));
  EXPECT_EQ(f, TRVReaderFormat::rvrfRTF);
  ASSERT_TRUE(InsertRTFFromFileEd(ed, file, OfficeSettings()));
  EXPECT_TRUE(doc.GetPlainText().contains(QLatin1String("file text")));
}

TEST(RtfReader, HostileInput) {
  // Each is an error (nothing inserted, the style sheet as it was) or a
  // warning with what could be read.
  struct Case {
    const char* Name;
    QByteArray Rtf;
    bool Error;
    QString Text;       // read text (no error)
    QString Warning;    // part of a warning (no error)
  };
  // The braces balance, so the expected warning comes from the depth and not from groups left
  // open. The innermost text must still be read, although a reader that calls itself for each
  // group could run out of stack here.
  QByteArray deep = "{\\rtf1 ";
  for (int i = 0; i < 100000; ++i) deep += "{\\b ";
  deep += "deep";
  for (int i = 0; i < 100000; ++i) deep += '}';
  deep += "}";
  // A \bin count past the end is an error, while a missing closing brace is just a warning. In
  // "one}}two}" the first brace already closes the document, so "two" is dropped. The values in
  // the last row exceed 32 bits or any sensible size and must not spoil the text; an empty Warning
  // means that warnings aren't checked.
  const Case cases[] = {
      {"no RTF", "plain text", true, {}, {}},
      {"a \\bin count beyond the input", "{\\rtf1 {\\pict\\pngblip\\bin999999 abc}}", true, {}, {}},
      {"unclosed groups", "{\\rtf1 {\\b open", false, QStringLiteral("open"), QStringLiteral("open groups")},
      {"closing braces too many", "{\\rtf1 one}}two}", false, QStringLiteral("one"), QStringLiteral("after the end")},
      {"100,000 nested groups", deep, false, QStringLiteral("deep"), QStringLiteral("nested deeper")},
      {"sizes out of range", "{\\rtf1 \\fs99999999999\\li-99999999999\\uc99999 big}", false, QStringLiteral("big"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVDocumentData doc;
    doc.AddNL(QStringLiteral("Existing"), 0, 0);
    // Taken before the read, so that a failed one can be shown to leave no text styles behind.
    const int styles = doc.Style().TextStyles.Count();
    TRVEditor ed(doc);
    ed.SetCaret(0, 9);
    TRVReader reader(TRVReaderFormat::rvrfRTF, OfficeSettings());
    QString error;
    const bool ok = reader.InsertAtCaret(ed, c.Rtf, &error);
    if (c.Error) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(error.isEmpty());
      EXPECT_EQ(doc.GetPlainText().trimmed(), QStringLiteral("Existing"));
      EXPECT_EQ(doc.Style().TextStyles.Count(), styles);
      continue;
    }
    ASSERT_TRUE(ok) << error.toStdString();
    // The caret stood at the end of "Existing", so the text read follows it without a break.
    EXPECT_EQ(doc.GetPlainText().trimmed(), QStringLiteral("Existing") + c.Text);
    if (!c.Warning.isEmpty()) {
      EXPECT_TRUE(reader.Warnings().join(QLatin1Char(' ')).contains(c.Warning))
          << reader.Warnings().join(QLatin1Char('\n')).toStdString();
    }
  }
}

TEST(RtfReader, MetafilesShapeTextAndLaterSectionsHeaders) {
  // A bare metafile of 1500 x 750 twips and an enhanced one, drawn by the
  // program's handler; refused, they stay named.
  QList<QByteArray> given;
  bool draw = true;
  TRVReaderSettings s = OfficeSettings();
  // "draw" is captured by reference: changing it later switches the handler's answer for the
  // second read with the same settings.
  s.OnConvertMetafile = [&](const QByteArray& aMetafile, QByteArray& aPicture) {
    given << aMetafile;
    if (draw) aPicture = RedPng();
    return draw;
  };
  // For a metafile \picw and \pich are in hundredths of a millimetre: 1500 twips are 26.46 mm,
  // hence 2646, and 750 give 1323. The text box repeats its text in \shprslt, which must not be
  // read a second time.
  const QByteArray rtf =
      "{\\rtf1\\ansi{\\header \\pard Part one\\par}{\\footer \\pard Page\\par}"
      "\\pard Anchor {\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard Boxed\\par "
      "\\pard {\\b text}\\par}}{\\shprslt {\\*\\do\\dobxcolumn{\\dptxbx{\\dptxbxtext Boxed}}}}}"
      "goes on.\\par"
      "{\\pict\\wmetafile8\\picw2646\\pich1323\\picwgoal1500\\pichgoal750 " +
      xqvtest::RedRectangleWmf(false).toHex() + "}{\\pict\\emfblip " + xqvtest::RedRectangleEmf().toHex() +
      "}\\par"
      "\\sect\\sectd{\\header \\pard Part one\\par}{\\footer \\pard Page\\par}\\pard Two\\par"
      "\\sect\\sectd{\\header \\pard Appendix\\par}\\pard Three\\par}";
  TReadDoc r = Rtf(rtf, s);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  // The box's paragraphs follow the paragraph it is anchored in, so "Anchor goes on." is not torn
  // apart.
  EXPECT_EQ(Describe(*r.Doc), QStringLiteral("Anchor goes on.\nBoxed\n**text**\n<img><img>\nTwo\nThree"));
  ASSERT_EQ(given.size(), 2);
  // Compared with the form RedRectangleWmf() makes by default, not with the one built with false
  // that the RTF carries.
  EXPECT_EQ(given[0], xqvtest::RedRectangleWmf());
  EXPECT_EQ(given[1], xqvtest::RedRectangleEmf());
  EXPECT_EQ(PictureSizes(*r.Doc), QStringList({"100x50", "0x0"}));   // no goal size: the picture's own
  EXPECT_EQ(HeadersFooters(*r.Doc), QStringLiteral("0: Part one\n1: Page"));
  // Section 2 repeats the first section's; section 3's header is named.
  EXPECT_EQ(r.Warnings, QStringList{"The header of section 3 (\"Appendix\") was not kept: the document keeps the first "
                                    "section's headers and footers."});
  draw = false;
  r = Rtf(rtf, s);
  std::vector<TRVGraphicItemInfo*> pics;
  r.Doc->IterateForward([&](TCustomRVData& d, int i) {
    if (d.GetItemStyle(i) == rvsPicture) pics.push_back(static_cast<TRVGraphicItemInfo*>(d.GetItem(i)));
    return true;
  });
  ASSERT_EQ(pics.size(), 2u);
  EXPECT_TRUE(pics[0]->GraphicData.isEmpty());
  EXPECT_EQ(pics[0]->ItemText, QStringLiteral("picture.wmf"));
  // Two metafiles were refused, but the warnings mention it once.
  EXPECT_EQ(r.Warnings.filter(QStringLiteral("metafile")).size(), 1);
}
