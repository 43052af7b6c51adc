// The edge cases of the package, the body and the style parts as one table:
// each case builds a document, saves it and looks at the parts it matters in.
// Every part of every case must parse as XML.
#include "DocxFixtures.h"

#include "Xqv.RichText.ImageList.h"

#include <functional>

using namespace docxtest;

namespace {

// Without document parameters a plain body ends with its last paragraph and no section properties,
// so the cases using this can compare the end of the body, or all of it, exactly.
constexpr TRVRTFOptions kNoParams = 920 & ~rvrtfSaveDocParameters;

// Starts from a default font, lets aSet change only what the case is about, and returns the index
// of the new style, ready to be passed as the style number to AddNL.
int AddText(TRVStyle& st, const std::function<void(TFontInfo&)>& aSet) {
  TFontInfo f;
  aSet(f);
  return st.TextStyles.Add(f);
}

// The returned pointer refers to a level inside l, so a case can set more fields through it, such
// as PictureName or ImageIndex. The cases finish their levels before they add l to the list
// styles.
TRVListLevel* AddLevel(TRVListInfo& l, TRVListType aType, const char* aFormat) {
  TRVListLevel* level = l.AddLevel();
  level->ListType = aType;
  level->FormatString = QString::fromUtf8(aFormat);
  level->LeftIndent = 24;
  return level;
}

// Build fills a new, empty document, Save writes it with Options, and Check sees only the unpacked
// package. Save overwrites the document's RTFOptions, so options must be given here and not set in
// Build.
struct TCase {
  const char* Name;
  TRVRTFOptions Options;
  std::function<void(TRVDocumentData&)> Build;
  std::function<void(const TPackage&)> Check;
};

// Keeps the image list of a case alive until its document is saved.
TRVImageList gImageList;

// The lambdas capture nothing, so a check has only the package to go by, and the cases can stand
// in any order.
const TCase kCases[] = {
    {"a paragraph without a template writes what it does not share with Normal", 920,
     [](TRVDocumentData& d) {
       TRVStyle& st = d.Style();
       TRVStyleTemplate normal;
       normal.Name = QStringLiteral("Normal");
       normal.ParaStyle.SpaceAfter = 8;
       normal.ValidParaProperties = RVProp(rvpiSpaceAfter);
       const int normalId = st.StyleTemplates.Add(normal).Id;
       st.ParaStyles[0].StyleTemplateId = normalId;
       TParaInfo plain;  // no template, no spacing
       // -1 stands for no template; the style must not take one over from a default.
       plain.StyleTemplateId = -1;
       const int plainNo = st.ParaStyles.Add(plain);
       // Runs after the template ids are assigned, since it brings the templates' values into the
       // styles: paragraph style 0 gets its space after of 8 here, while the plain style keeps 0.
       st.UpdateStylesFromTemplates();
       d.UseStyleTemplates = true;
       d.AddNL(QStringLiteral("normal"), 0, 0);
       d.AddNL(QStringLiteral("plain"), 0, plainNo);
     },
     [](const TPackage& p) {
       const QByteArray body = Body(p);
       // The body is cut at the two texts: the first slice ends at "normal", the second runs from
       // there to "plain", so each holds the properties of its own paragraph.
       const QByteArray normal = body.left(body.indexOf(">normal<"));
       const QByteArray plain = body.mid(normal.size(), body.indexOf(">plain<") - normal.size());
       EXPECT_FALSE(normal.contains("<w:spacing")) << normal.constData();
       // A paragraph that names no style falls back to the default one, Normal, and would get its
       // spacing of 8. The difference has to be written out, even though the value is 0.
       EXPECT_TRUE(plain.contains("w:after=\"0\"")) << plain.constData();
       EXPECT_FALSE(plain.contains("<w:pStyle")) << plain.constData();
     }},
    {"an empty document gets only the parts every package has", 920, [](TRVDocumentData&) {},
     [](const TPackage& p) {
       // A list comparison, so it fixes the archive order as well as the names.
       EXPECT_EQ(p.Names, (QStringList{"word/settings.xml", "word/document.xml", "word/fontTable.xml",
                                       "word/styles.xml", "word/_rels/document.xml.rels", "_rels/.rels",
                                       "[Content_Types].xml"}));
       EXPECT_FALSE(p["[Content_Types].xml"].contains("numbering"));
       // rId2 is the relationship of the core properties, which a document without title or author
       // does not get.
       EXPECT_FALSE(p["_rels/.rels"].contains("rId2"));
       // No empty paragraph is made up for an empty document: the section properties, written
       // because option 920 includes the document parameters, are the first thing in the body.
       EXPECT_TRUE(Body(p).startsWith("<w:sectPr>"));
     }},
    {"list styles that nothing uses still get the numbering", 920,
     [](TRVDocumentData& d) {
       TRVListInfo l;
       AddLevel(l, TRVListType::rvlstDecimal, "%0:s.");
       d.Style().ListStyles.Add(l);
       d.AddNL(QStringLiteral("text"), 0, 0);
     },
     [](const TPackage& p) {
       EXPECT_TRUE(p.Has("word/numbering.xml"));
       EXPECT_TRUE(p["word/_rels/document.xml.rels"].contains("Id=\"rIdNm\""));
       EXPECT_TRUE(p["[Content_Types].xml"].contains("/word/numbering.xml"));
       // The trailing space in the search text keeps "<w:numFmt" and "<w:numbering" out of the
       // count.
       EXPECT_EQ(p["word/numbering.xml"].count("<w:num "), 1);
     }},
    {"pictures of one extension in two parts give one Default", 920 | rvrtfSaveHeaderFooter,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("a "), 0, 0);
       // Paragraph number -1 continues the current paragraph, so the picture stands in the line of
       // "a ".
       TRVGraphicItemInfo* g = d.AddPicture(QStringLiteral("p1"), -1);
       g->GraphicData = Png(4, 4);
       g->GraphicFormat = QStringLiteral("png");
       TRVGraphicItemInfo* h = d.HeaderFooter(rvhfHeader).AddPicture(QStringLiteral("p2"), 0);
       h->GraphicData = Png(4, 4, Qt::blue);
       // Upper case on purpose: the file keeps its extension as given, but content types must
       // treat PNG and png as one extension, or the package would declare it twice.
       h->GraphicFormat = QStringLiteral("PNG");
     },
     [](const TPackage& p) {
       EXPECT_EQ(p["[Content_Types].xml"].toLower().count("extension=\"png\""), 1);
       // The header's picture is img1 although it was added last, so the numbers follow the order
       // in which the parts are written, header before body.
       EXPECT_TRUE(p.Has("word/media/img1.PNG") && p.Has("word/media/img2.png")) << p.Names.join(' ').toStdString();
       EXPECT_TRUE(p["word/_rels/header.xml.rels"].contains("Id=\"prId1\"") &&
                   p["word/_rels/header.xml.rels"].contains("media/img1.PNG"));
       EXPECT_TRUE(p["word/_rels/document.xml.rels"].contains("Target=\"media/img2.png\""));
     }},
    {"an empty header slot gets no part, relationship, override or reference", 920 | rvrtfSaveHeaderFooter,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("body"), 0, 0);
       // The header does hold an item, but one with empty text, and that must still count as an
       // empty slot.
       d.HeaderFooter(rvhfHeader).AddNL(QString(), 0, 0);
       d.HeaderFooter(rvhfFooter).AddNL(QStringLiteral("foot"), 0, 0);
     },
     [](const TPackage& p) {
       EXPECT_FALSE(p.Has("word/header.xml"));
       EXPECT_FALSE(p["word/_rels/document.xml.rels"].contains("rIdHF0"));
       EXPECT_FALSE(p["[Content_Types].xml"].contains("/word/header.xml"));
       EXPECT_FALSE(Body(p).contains("headerReference"));
       // The footer has the id rIdHF1 even though no header uses rIdHF0: the number belongs to the
       // slot and is not a running count.
       EXPECT_TRUE(Body(p).contains("<w:footerReference w:type=\"default\" r:id=\"rIdHF1\"/>"));
       EXPECT_TRUE(p["word/footer.xml"].contains("<w:ftr "));
     }},
    {"headers and footers are left out without their option", 920,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("body"), 0, 0);
       d.HeaderFooter(rvhfHeader).AddNL(QStringLiteral("head"), 0, 0);
     },
     [](const TPackage& p) {
       EXPECT_FALSE(p.Has("word/header.xml"));
       EXPECT_FALSE(Body(p).contains("headerReference"));
     }},
    {"core properties with a title only", 920,
     [](TRVDocumentData& d) { d.DocParameters.Title = QStringLiteral("T & <U>"); },
     [](const TPackage& p) {
       // The closing tag right after the title shows that no empty elements are written for the
       // values that are not set.
       EXPECT_TRUE(p["docProps/core.xml"].contains("<dc:title>T &amp; &lt;U&gt;</dc:title></cp:coreProperties>"));
       EXPECT_FALSE(p["docProps/core.xml"].contains("dc:creator"));
       EXPECT_TRUE(p["_rels/.rels"].contains("Id=\"rId2\""));
       EXPECT_TRUE(p["[Content_Types].xml"].contains("/docProps/core.xml"));
     }},
    {"document values count only with the document-parameters option", kNoParams,
     [](TRVDocumentData& d) {
       // Title and comments are both filled, so it is the option, and not a lack of values, that
       // keeps the part out.
       d.DocParameters.Title = QStringLiteral("Title");
       d.DocParameters.Comments = QStringLiteral("line_x1\nline 2");
     },
     [](const TPackage& p) {
       EXPECT_FALSE(p.Has("docProps/core.xml"));
       EXPECT_FALSE(p["_rels/.rels"].contains("rId2"));
     }},
    {"an empty text item is one paragraph whose mark looks like its run", kNoParams,
     [](TRVDocumentData& d) {
       d.UseStyleTemplates = false;
       d.AddNL(QString(), AddText(d.Style(), [](TFontInfo& f) { f.Style = fsBold; }), 0);
     },
     [](const TPackage& p) {
       // Bold appears twice: in the paragraph properties for the paragraph mark, and in the run
       // itself. The whole body can be compared because no section properties follow.
       EXPECT_EQ(Body(p), QByteArray("<w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t></w:t>"
                                     "</w:r></w:p>"));
     }},
    {"a page break before the first item of the document is not written, one in a cell is", kNoParams,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("first"), 0, 0);
       // The same option is set on the document's first item and on the cell's first item, so a
       // count of 1 means that just one of them was written.
       d.GetItem(0)->SetOption(rvioPageBreakBefore, true);
       auto t = std::make_unique<TRVTableItemInfo>(1, 1);
       // Clear makes the text added next item 0 of the cell, which is the one GetItem(0) marks.
       t->Cell(0, 0)->Clear();
       t->Cell(0, 0)->AddNL(QStringLiteral("cell"), 0, 0);
       t->Cell(0, 0)->GetItem(0)->SetOption(rvioPageBreakBefore, true);
       d.AddItem({}, std::move(t));
     },
     [](const TPackage& p) {
       EXPECT_EQ(Body(p).count("<w:br w:type=\"page\"/>"), 1);
       // The break gets a run and a paragraph of its own before the paragraph with the cell's
       // text.
       EXPECT_TRUE(Body(p).contains("</w:tcPr><w:p><w:r><w:br w:type=\"page\"/></w:r></w:p><w:p>"));
     }},
    {"links with one target and tooltip share a w:hyperlink; another tooltip starts one", kNoParams,
     [](TRVDocumentData& d) {
       const int link = AddText(d.Style(), [](TFontInfo& f) { f.Jump = true; });
       // The hints also serve as the link texts. The first two items agree in target and tooltip
       // and merge; the third differs only in its tooltip.
       const char* hints[] = {"tip", "tip", "other"};
       d.AddNL(QStringLiteral("x"), 0, 0);
       for (const char* hint : hints) {
         d.AddNL(QString::fromLatin1(hint), link, -1, QStringLiteral("http://a.example/x y"));
         d.GetItem(d.ItemCount() - 1)->SetExtraStrProperty(rvespHint, QString::fromLatin1(hint));
       }
       // Three forms of target: a file with an anchor, which is split at the #; a # that stays
       // part of the target; and a drive path, whose doubled backslashes are real characters of
       // the string and must survive.
       d.AddNL(QStringLiteral("page"), link, -1, QStringLiteral("topic.htm#sec"));
       d.AddNL(QStringLiteral("sharp"), link, -1, QStringLiteral("C#x"));
       d.AddNL(QStringLiteral("drive"), link, -1, QStringLiteral("c:\\\\dir\\\\f.txt"));
     },
     [](const TPackage& p) {
       const QByteArray b = Body(p), rels = p["word/_rels/document.xml.rels"];
       // Six link items give five elements: one for the two with "tip", one for "other", and one
       // each for page, sharp and drive.
       EXPECT_EQ(b.count("<w:hyperlink "), 5);
       EXPECT_TRUE(b.contains("<w:hyperlink r:id=\"hrId1\" w:tooltip=\"tip\">"));
       EXPECT_TRUE(b.contains("<w:hyperlink r:id=\"hrId2\" w:tooltip=\"other\">"));
       EXPECT_TRUE(b.contains("<w:hyperlink r:id=\"hrId3\" w:anchor=\"sec\">"));
       // The space in the address becomes %20 in the relationship, and TargetMode tells Word that
       // the target lies outside the package.
       EXPECT_TRUE(rels.contains("Id=\"hrId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "relationships/hyperlink\" Target=\"http://a.example/x%20y\" "
                                 "TargetMode=\"External\""));
       EXPECT_TRUE(rels.contains("Target=\"topic.htm\""));
       EXPECT_TRUE(rels.contains("Target=\"C#x\""));
       EXPECT_TRUE(rels.contains("Target=\"file:///c:\\\\dir\\\\f.txt\""));
     }},
    {"direction overrides follow the text styles", kNoParams,
     [](TRVDocumentData& d) {
       const int rtl = AddText(d.Style(), [](TFontInfo& f) { f.BiDiMode = TRVBiDiMode::rvbdRightToLeft; });
       const int ltr = AddText(d.Style(), [](TFontInfo& f) { f.BiDiMode = TRVBiDiMode::rvbdLeftToRight; });
       d.AddNL(QStringLiteral("r"), rtl, 0);
       d.AddNL(QStringLiteral("l"), ltr, -1);
       d.AddNL(QStringLiteral("n"), 0, -1);
     },
     [](const TPackage& p) {
       // Each directed text is wrapped in w:bdo and also has w:rtl in its run. The last text has
       // no direction of its own, so its run stands bare after the closed override.
       EXPECT_TRUE(Body(p).contains("<w:bdo w:val=\"rtl\"><w:r><w:rPr><w:rtl/></w:rPr><w:t>r</w:t></w:r></w:bdo>"
                                    "<w:bdo w:val=\"ltr\"><w:r><w:rPr><w:rtl w:val=\"0\"/></w:rPr><w:t>l</w:t></w:r>"
                                    "</w:bdo><w:r><w:t>n</w:t></w:r></w:p>"))
           << Body(p).constData();
     }},
    {"a table last in a cell is followed by a paragraph, hidden in a hidden table", kNoParams,
     [](TRVDocumentData& d) {
       // Two equal pairs of nested tables, differing only in whether the outer one is hidden.
       for (bool hidden : {false, true}) {
         auto t = std::make_unique<TRVTableItemInfo>(1, 1);
         auto inner = std::make_unique<TRVTableItemInfo>(1, 1);
         inner->Cell(0, 0)->Clear();
         inner->Cell(0, 0)->AddNL(QStringLiteral("inner"), 0, 0);
         t->Cell(0, 0)->Clear();
         t->Cell(0, 0)->AddNL(QStringLiteral("outer"), 0, 0);
         t->Cell(0, 0)->AddItem({}, std::move(inner));
         if (hidden) t->ItemOptions |= rvioHidden;
         d.AddItem({}, std::move(t));
       }
     },
     [](const TPackage& p) {
       // WordprocessingML wants a paragraph at the end of a cell, so an empty one follows the
       // inner table. In the hidden table its mark is hidden too, or it would still show as an
       // empty line.
       EXPECT_TRUE(Body(p).contains("</w:tbl><w:p/></w:tc>"));
       EXPECT_TRUE(Body(p).contains("</w:tbl><w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr></w:p></w:tc>"));
     }},
    {"bookmarks: none without a name, ids from 0", kNoParams,
     [](TRVDocumentData& d) {
       // The empty name comes first, so "first" having id 0 shows that a skipped bookmark uses up
       // no number.
       for (const char* name : {"", "first", "2nd one"}) {
         d.AddNL(QStringLiteral("t"), 0, 0);
         d.SetCheckpointInfo(d.ItemCount() - 1, {}, QString::fromLatin1(name), false);
       }
     },
     [](const TPackage& p) {
       EXPECT_EQ(Body(p).count("<w:bookmarkStart "), 2);
       EXPECT_TRUE(Body(p).contains("<w:bookmarkStart w:id=\"0\" w:name=\"first\"/><w:bookmarkEnd w:id=\"0\"/>"));
       // Word wants bookmark names to begin with a letter and to hold no spaces, so "2nd one" gets
       // the prefix bmk and an underscore.
       EXPECT_TRUE(Body(p).contains("<w:bookmarkStart w:id=\"1\" w:name=\"bmk2nd_one\"/><w:bookmarkEnd w:id=\"1\"/>"));
     }},
    {"code for another format leaves no trace; WordprocessingML code is written as it is", kNoParams,
     [](TRVDocumentData& d) {
       TRVStyle& st = d.Style();
       const int html = AddText(st, [](TFontInfo& f) { f.Options = rvteoHTMLCode; });
       const int rtf = AddText(st, [](TFontInfo& f) { f.Options = rvteoRTFCode; });
       const int docx = AddText(st, [](TFontInfo& f) { f.Options = rvteoDocXCode; });
       const int inRun = AddText(st, [](TFontInfo& f) { f.Options = rvteoDocXInRunCode; });
       d.AddNL(QStringLiteral("<b>html</b>"), html, 0);
       d.AddNL(QStringLiteral("{\\b rtf}"), rtf, -1);
       d.AddNL(QStringLiteral("<w:r><w:t>raw</w:t></w:r>"), docx, -1);
       d.AddNL(QStringLiteral("<w:t>in run</w:t>"), inRun, -1);
     },
     [](const TPackage& p) {
       // The words html and rtf occur only in those two items, so finding neither means that the
       // whole items were dropped, not just their markup.
       EXPECT_FALSE(Body(p).contains("html"));
       EXPECT_FALSE(Body(p).contains("rtf"));
       // The first code brings its own w:r and is put beside the runs. The in-run code is only the
       // content of a run, so the writer adds the w:r around it. Neither is escaped.
       EXPECT_TRUE(Body(p).contains("<w:r><w:t>raw</w:t></w:r><w:r><w:t>in run</w:t></w:r></w:p>"))
           << Body(p).constData();
     }},
    {"no section properties without parameters, references, extra code or note numbering", kNoParams,
     [](TRVDocumentData& d) { d.AddNL(QStringLiteral("t"), 0, 0); },
     [](const TPackage& p) { EXPECT_FALSE(Body(p).contains("<w:sectPr")); }},
    {"changed note numbering goes into the section and the settings", kNoParams,
     [](TRVDocumentData& d) {
       d.Style().FootnoteNumbering = TRVSeqType::rvseqUpperRoman;
       d.Style().FootnotePageReset = true;
       // Endnotes get a number format but no page reset, so their element must have no
       // w:numRestart, unlike the footnotes' one.
       d.Style().EndnoteNumbering = TRVSeqType::rvseqDecimal;
       d.AddNL(QStringLiteral("t"), 0, 0);
       auto note = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
       note->Document().AddNL(QStringLiteral("n"), 0, 0);
       // Keeps the note in the paragraph of the text before it. It is set before the move, after
       // which note is empty.
       note->ParaNo = -1;
       d.AddItem({}, std::move(note));
     },
     [](const TPackage& p) {
       // The options ask for no document parameters, so the changed numbering alone is the reason
       // for this section element.
       EXPECT_TRUE(Body(p).contains("<w:sectPr><w:footnotePr><w:numFmt w:val=\"upperRoman\"/><w:numRestart "
                                    "w:val=\"eachPage\"/></w:footnotePr><w:endnotePr><w:numFmt w:val=\"decimal\"/>"
                                    "</w:endnotePr></w:sectPr>"));
       EXPECT_TRUE(p["word/settings.xml"].contains(
           "<w:footnotePr><w:numFmt w:val=\"upperRoman\"/><w:numRestart w:val=\"eachPage\"/><w:footnote w:id=\"-1\"/>"
           "<w:footnote w:id=\"0\"/></w:footnotePr><w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr>"));
       // The settings already list the footnote ids -1 and 0, so the document's own first note is
       // number 1.
       EXPECT_TRUE(p["word/footnotes.xml"].contains("<w:footnote w:id=\"1\"><w:p>"));
       // The endnote numbering is written to the section and the settings although there are no
       // endnotes; the part itself depends on a note being there.
       EXPECT_FALSE(p.Has("word/endnotes.xml"));
     }},
    {"the page background and the zoom in the settings", 920,
     [](TRVDocumentData& d) {
       // Pure green reads the same in BGR and RGB order, so this value does not test the byte
       // order.
       d.Color = 0x00FF00;
       d.DocParameters.ZoomMode = TRVZoomMode::rvzmFullPage;
       d.DocParameters.MirrorMargins = d.DocParameters.FacingPages = true;
       d.DocParameters.Landscape = true;
       d.AddNL(QStringLiteral("t"), 0, 0);
     },
     [](const TPackage& p) {
       EXPECT_TRUE(p["word/document.xml"].contains("mc:Ignorable=\"wp14\"><w:background w:color=\"00FF00\"/><w:body>"));
       // Word shows a page background only with w:displayBackgroundShape in the settings.
       // MirrorMargins and FacingPages give the two elements before it.
       EXPECT_TRUE(p["word/settings.xml"].contains("<w:zoom w:val=\"fullPage\" w:percent=\"100\"/><w:mirrorMargins/>"
                                                  "<w:evenAndOddHeaders/><w:displayBackgroundShape/><w:compat>"));
       EXPECT_TRUE(Body(p).contains("<w:pgSz w:w=\"12240\" w:h=\"15840\" w:orient=\"landscape\"/>"));
     }},
    {"symbol-font text becomes w:sym, without the font in the run", kNoParams,
     [](TRVDocumentData& d) {
       const int sym = AddText(d.Style(), [](TFontInfo& f) {
         f.FontName = QStringLiteral("Symbol");
         // 2 is the Windows symbol character set.
         f.Charset = 2;
         f.Style = fsBold;
       });
       d.AddNL(QStringLiteral("a\u00B7"), sym, 0);
     },
     [](const TPackage& p) {
       // Each character becomes its own w:sym with its code in hex, 'a' being 0061, and both stay
       // in one run. The font is named on w:sym, so the run properties keep only the bold.
       EXPECT_TRUE(Body(p).contains("<w:r><w:rPr><w:b/></w:rPr><w:sym w:font=\"Symbol\" w:char=\"0061\"/>"
                                    "<w:sym w:font=\"Symbol\" w:char=\"00B7\"/></w:r>"));
     }},
    {"a list of one level gets one w:lvl, longer lists nine with the last level repeated", kNoParams,
     [](TRVDocumentData& d) {
       TRVListInfo one, two;
       AddLevel(one, TRVListType::rvlstBullet, "o");
       AddLevel(two, TRVListType::rvlstDecimal, "%0:s.");
       AddLevel(two, TRVListType::rvlstLowerAlpha, "%0:s.%1:s");
       d.Style().ListStyles.Add(one);
       d.Style().ListStyles.Add(two);
     },
     [](const TPackage& p) {
       const QByteArray n = p["word/numbering.xml"];
       // Splits the part in two: what lies before this position belongs to the one-level list, the
       // rest to the two-level list.
       const qsizetype second = n.indexOf("<w:abstractNum w:abstractNumId=\"1\">");
       EXPECT_EQ(n.left(second).count("<w:lvl "), 1);
       EXPECT_TRUE(n.left(second).contains("<w:multiLevelType w:val=\"singleLevel\"/>"));
       EXPECT_EQ(n.mid(second).count("<w:lvl "), 9);
       EXPECT_TRUE(n.mid(second).contains("<w:multiLevelType w:val=\"multilevel\"/>"));
       // Placeholders count from 0 in the format string and from 1 in the file, so "%0:s.%1:s"
       // becomes "%1.%2". It stands at level 2 and its seven copies, 8 in all.
       EXPECT_EQ(n.count("<w:lvlText w:val=\"%1.%2\"/>"), 8) << "levels 2 to 9 repeat level 2";
       EXPECT_TRUE(n.contains("<w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/>"));
     }},
    {"restarting markers get a w:num each, in document order", kNoParams,
     [](TRVDocumentData& d) {
       TRVListInfo plain, numbered;
       AddLevel(plain, TRVListType::rvlstDecimal, "%0:s.");
       AddLevel(numbered, TRVListType::rvlstDecimal, "%0:s.");
       d.Style().ListStyles.Add(plain);
       d.Style().ListStyles.Add(numbered);
       d.AddListMarker(0, 0, 1, 0);
       d.AddNL(QStringLiteral("plain"), 0, -1);
       d.AddListMarker(1, 0, 1, 0);
       d.AddNL(QStringLiteral("first"), 0, -1);
       // The last argument asks for a restart, here at 5. The marker before it uses the same list
       // without a restart and so shares the list's basic numbering.
       d.AddListMarker(1, 0, 5, 0, true);
       d.AddNL(QStringLiteral("restart at 5"), 0, -1);
       d.AddListMarker(1, 0, 9, 0, true);
       d.AddNL(QStringLiteral("restart at 9"), 0, -1);
     },
     [](const TPackage& p) {
       const QByteArray n = p["word/numbering.xml"], b = Body(p);
       EXPECT_EQ(n.count("<w:abstractNumId w:val=\"0\"/>"), 1);
       // The second list has its basic w:num and one for each of the two restarts, so 3 refer to
       // it; the first list is never restarted and has 1.
       EXPECT_EQ(n.count("<w:abstractNumId w:val=\"1\"/>"), 3);
       EXPECT_TRUE(n.contains("<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\">"
                              "<w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"));
       EXPECT_TRUE(n.contains("<w:num w:numId=\"4\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\">"
                              "<w:startOverride w:val=\"9\"/></w:lvlOverride></w:num>"));
       const char* expected[] = {"1", "2", "3", "4"};
       // Holds the position of the last hit, and each search begins there, so the ids must appear
       // in rising order and not just anywhere in the body.
       qsizetype at = 0;
       for (const char* id : expected) {
         at = b.indexOf(QByteArray("<w:numId w:val=\"" + QByteArray(id) + "\"/>"), at);
         EXPECT_GE(at, 0) << "paragraph numbered " << id;
       }
     }},
    {"picture bullets are numbered with the document's pictures", kNoParams,
     [](TRVDocumentData& d) {
       TRVListInfo l;
       // The format string is empty because the picture takes the place of the marker text.
       AddLevel(l, TRVListType::rvlstPicture, "")->PictureName = QStringLiteral("bullet-pic");
       d.Style().ListStyles.Add(l);
       d.OnRVFPictureNeeded = [](TCustomRVData&, const QString& aName, TCustomRVItemInfo* aItem, int aList, int aLevel,
                                 QByteArray& aData, QString& aFormat) {
         // Answers only for the bullet of list 0, level 0, which is asked for without an item. Any
         // other request gets false, so a picture can't get the bullet's data by mistake.
         if (aName != QLatin1String("bullet-pic") || aItem || aList != 0 || aLevel != 0) return false;
         aData = Png(8, 6);
         aFormat = QStringLiteral("png");
         return true;
       };
       d.AddListMarker(0, 0, 1, 0);
       d.AddNL(QStringLiteral("item"), 0, -1);
       // The file numbers run on from the bullet's, so this picture is expected as img2.
       d.AddPicture(QStringLiteral("doc"), -1)->GraphicData = Png(3, 3);
     },
     [](const TPackage& p) {
       const QByteArray n = p["word/numbering.xml"];
       // The size of 8 by 6 pixels comes from the picture data, as the level sets no size.
       EXPECT_TRUE(n.contains("<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape id=\"numpic0\" "
                              "style=\"width:8px;height:6px\" o:bullet=\"t\"><v:imagedata r:id=\"prId1\" "
                              "o:title=\"numpic0\"/></v:shape></w:pict></w:numPicBullet>"));
       EXPECT_TRUE(n.contains("<w:lvlPicBulletId w:val=\"0\"/>"));
       EXPECT_TRUE(p["word/_rels/numbering.xml.rels"].contains("Target=\"media/img1.png\""));
       // prId1 appears here again although numbering.xml uses it too: relationship ids count
       // within each part, while the file numbers run through the whole package.
       EXPECT_TRUE(p["word/_rels/document.xml.rels"].contains("Id=\"prId1\"") &&
                   p["word/_rels/document.xml.rels"].contains("Target=\"media/img2.png\""));
     }},
    {"an image-list bullet is stored once as PNG", kNoParams,
     [](TRVDocumentData& d) {
       QImage img(5, 5, QImage::Format_ARGB32);
       img.fill(Qt::green);
       gImageList.Images = {img};
       // The document is given only a pointer. A list local to this lambda would be gone before
       // Save runs, which is why the image list lives at namespace scope.
       d.ImageList = &gImageList;
       TRVListInfo l;
       AddLevel(l, TRVListType::rvlstImageList, "")->ImageIndex = 0;
       // Both levels point at the same image: it is stored and related once, but each level still
       // gets its own w:numPicBullet.
       AddLevel(l, TRVListType::rvlstImageList, "")->ImageIndex = 0;
       d.Style().ListStyles.Add(l);
     },
     [](const TPackage& p) {
       EXPECT_TRUE(p.Has("word/media/bullet0_0.png"));
       EXPECT_EQ(p["word/_rels/numbering.xml.rels"].count("Id=\"prId0_0\""), 1);
       EXPECT_EQ(p["word/numbering.xml"].count("<w:numPicBullet "), 2);
       EXPECT_TRUE(p["[Content_Types].xml"].contains("<Default Extension=\"png\" ContentType=\"image/png\"/>"));
     }},
    {"without style templates only the defaults and Normal", kNoParams,
     [](TRVDocumentData& d) { d.UseStyleTemplates = false; },
     [](const TPackage& p) {
       // endsWith shows that nothing comes after Normal, so no other style slips in behind the
       // defaults.
       EXPECT_TRUE(p["word/styles.xml"].endsWith(
           "</w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"0\"><w:name w:val=\"Normal\"/>"
           "<w:qFormat/></w:style></w:styles>"));
     }},
    {"a paragraph-and-text template is a linked pair with a unique \" Text\" name", kNoParams,
     [](TRVDocumentData& d) {
       TRVStyleTemplateCollection& ts = d.Style().StyleTemplates;
       TRVStyleTemplate normal;
       normal.Name = QStringLiteral("Normal");
       // A paragraph-only template has no character half, so Normal is written without a w:link.
       // The note template keeps the default kind, which gives the pair.
       normal.Kind = TRVStyleTemplateKind::rvstkPara;
       const int normalId = ts.Add(normal).Id;
       TRVStyleTemplate note;
       note.Name = QStringLiteral("Note");
       note.ParentId = normalId;
       note.NextId = normalId;
       // Shows as a missing w:qFormat in the expected style, while Normal has one.
       note.QuickAccess = false;
       note.TextStyle.Style = fsItalic;
       note.ValidTextProperties = RVProp(rvfiItalic);
       ts.Add(note);
       TRVStyleTemplate taken;
       // Occupies the name that the character half of "Note" would get, so that one has to become
       // "Note Text2".
       taken.Name = QStringLiteral("Note Text");
       taken.Kind = TRVStyleTemplateKind::rvstkPara;
       ts.Add(taken);
     },
     [](const TPackage& p) {
       const QByteArray s = p["word/styles.xml"];
       EXPECT_TRUE(s.contains("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"0\"><w:name "
                              "w:val=\"Normal\"/><w:qFormat/></w:style><w:style w:type=\"character\" "
                              "w:default=\"1\" w:styleId=\"def\">"));
       // The two halves point at each other: paragraph style 1 links to c1 and c1 links back to 1.
       // Both carry the italic.
       EXPECT_TRUE(s.contains("<w:style w:type=\"paragraph\" w:styleId=\"1\"><w:name w:val=\"Note\"/><w:basedOn "
                              "w:val=\"0\"/><w:next w:val=\"0\"/><w:link w:val=\"c1\"/><w:rPr><w:i/></w:rPr>"
                              "</w:style>"));
       EXPECT_TRUE(s.contains("<w:style w:type=\"character\" w:styleId=\"c1\"><w:name w:val=\"Note Text2\"/>"
                              "<w:basedOn w:val=\"def\"/><w:link w:val=\"1\"/><w:rPr><w:i/></w:rPr></w:style>"));
     }},
    {"the first cell of a row that starts a page carries the break", kNoParams,
     [](TRVDocumentData& d) {
       auto t = std::make_unique<TRVTableItemInfo>(2, 2);
       // Row 1 is the second row. It has two cells, so a count of 1 shows that the break is not
       // repeated in each cell.
       t->Row(1).PageBreakBefore = true;
       d.AddItem({}, std::move(t));
     },
     [](const TPackage& p) { EXPECT_EQ(Body(p).count("<w:pageBreakBefore/>"), 1); }},
};

// Each case gets a new document, and the trace puts the case's name on every failure, including
// those raised inside Save and Unpack.
TEST(DocxEdges, Table) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TRVDocumentData doc;
    c.Build(doc);
    const TPackage p = Unpack(Save(doc, c.Options));
    // Comes before the case's own check, so a part that does not parse is reported with the
    // parser's reason ahead of any text mismatch it may cause.
    EXPECT_EQ(BadXml(p), QStringList());
    c.Check(p);
  }
}

}  // namespace
