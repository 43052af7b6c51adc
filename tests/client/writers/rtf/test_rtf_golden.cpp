// Golden RTF of the writer's edge cases, one table: each case builds a small
// document, saves it and compares the whole output with its committed file
// (tests/client/writers/rtf/golden/<name>.rtf; XQV_UPDATE_GOLDEN=1 writes the
// files instead), and names the fragments that carry the rule it shows.
#include "RtfFixtures.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace rtftest;

namespace {

struct GoldenCase {
  // Serves as file name and, with its hyphens changed to underscores, as test name, so it has to
  // be unique in both forms.
  const char* Name;
  TRVRTFOptions Options;
  // Gets a new document with default styles and runs inside the test, not when the table is set
  // up.
  std::function<void(TRVDocumentData&)> Build;
  std::vector<QByteArray> Has;     // fragments the output holds
  std::vector<QByteArray> HasNot;  // fragments it must not hold
};

TFontInfo Font(const QString& aName, int aCharset) {
  // Everything but the name and character set keeps its default, so two results differ in the font
  // table only by these.
  TFontInfo f;
  f.FontName = aName;
  f.Charset = quint8(aCharset);
  return f;
}

// Applies the change to a default text style, adds it and returns its index, which items then use
// as their style number.
int AddText(TRVStyle& st, std::function<void(TFontInfo&)> aChange) {
  TFontInfo f;
  aChange(f);
  return st.TextStyles.Add(f);
}

int AddPara(TRVStyle& st, std::function<void(TParaInfo&)> aChange) {
  TParaInfo p;
  aChange(p);
  return st.ParaStyles.Add(p);
}

// A 1 x 1 GIF (Qt reads GIF but cannot write it).
QByteArray Gif() {
  static const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                       0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00,
                                       0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                       0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  // The size is passed explicitly because the data contains zero bytes.
  return QByteArray(reinterpret_cast<const char*>(kGif), sizeof kGif);
}

// A width or height of 0 leaves that side at the picture's own size; the two are independent, so
// setting one does not scale the other.
void AddPictureItem(TRVDocumentData& d, const QByteArray& aData, int aWidth = 0, int aHeight = 0) {
  TRVGraphicItemInfo* g = d.AddPicture(QStringLiteral("lib"), -1);
  g->GraphicData = aData;
  g->ImageWidth = aWidth;
  g->ImageHeight = aHeight;
}

// Fragments name the rule a case is about, while the golden file fixes every other byte. Lengths
// in the output are twips, 15 to a unit of 1/96 inch, and text sizes are half points. A case added
// here needs its golden file before it can pass.
const GoldenCase kCases[] = {
    {"hello", 920,
     [](TRVDocumentData& d) { d.AddNL(QStringLiteral("Hello"), 0, 0); },
     {"{\\rtf1\\fbidis\\ansi\\ansicpg1252\\uc0\\deff0\\deflang0\\deflangfe0\\notvatxbx",
      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440",
      "{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl;}",
      "\r\n\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain \\f0\\fs20 Hello\\par}"},
     {"\\par\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain"}},
    {"fonts-and-colours", 920,
     [](TRVDocumentData& d) {
       TRVStyle& st = d.Style();
       st.TextStyles[0] = Font(QStringLiteral("Arial"), 0);
       // Font names are compared without regard to case, so arial shares \f0 with Arial and gets
       // no entry of its own. A different character set does make a new one, as the Cyrillic style
       // shows.
       const int same = st.TextStyles.Add(Font(QStringLiteral("arial"), 0));
       TFontInfo cyr = Font(QStringLiteral("Arial"), 204);
       cyr.Color = 0x0000FF;
       const int cyrNo = st.TextStyles.Add(cyr);
       TRVListInfo list;
       TRVListLevel* l = list.AddLevel();
       // Colours are gathered from list levels as well as text styles: this one becomes the second
       // entry of the colour table, after the red of the Cyrillic style.
       l->Font.Color = 0x00FF00;  // only a list-level font uses green
       l->FormatString = QStringLiteral("-");
       st.ListStyles.Add(list);
       d.AddNL(QStringLiteral("zero "), 0, 0);
       d.AddNL(QStringLiteral("same "), same, -1);
       d.AddNL(QStringLiteral("cyrillic"), cyrNo, -1);
       TRVGraphicItemInfo* g = d.AddPicture(QStringLiteral("lib"), -1);
       g->GraphicData = Encoded(Picture(2, 2, Qt::white), "PNG");
       g->BorderWidth = 1;
       // Read from the low byte up: 0x20 is red 32, 0x40 is green 64 and 0x80 is blue 128, the
       // third entry of the table.
       g->BorderColor = 0x804020;  // only a picture border uses this colour
     },
     // The list level's Arial has the default character set: a third font.
     {"{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset204 Arial;}{\\f2\\fnil Arial;}}",
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red32\\green64\\blue128;}",
      "\\plain \\f0\\fs20 zero \\plain \\f0\\fs20 same \\plain \\f1\\lang1049\\fs20\\cf1 cyrillic"},
     {"\\cf0", "\\f3"}},
    {"template-map", 920,
     [](TRVDocumentData& d) {
       TRVStyle& st = d.Style();
       TRVStyleTemplate para;
       para.Name = QStringLiteral("Normal");
       para.Kind = TRVStyleTemplateKind::rvstkPara;
       para.ParaStyle.SpaceAfter = 8;
       // Properties count in a template only when marked valid. Here that is the space after, 8 *
       // 15 = 120 twips, hence \sa120.
       para.ValidParaProperties = RVProp(rvpiSpaceAfter);
       // The parent is added first, since its id is needed for the heading's ParentId and NextId.
       // In the output both refer to style number 0, as \sbasedon0 and \snext0, and not to the id.
       const int paraId = st.StyleTemplates.Add(para).Id;
       TRVStyleTemplate heading;
       heading.Name = QStringLiteral("Heading");
       // A template for both paragraph and text takes two numbers in the style sheet, one of each
       // sort, linked with \slink. Templates after it move up by one more.
       heading.Kind = TRVStyleTemplateKind::rvstkParaText;
       heading.ParentId = paraId;
       heading.NextId = paraId;
       heading.TextStyle.SizeDouble = 28;
       heading.TextStyle.Style = fsBold;
       heading.ValidTextProperties = RVProp(rvfiSize) | RVProp(rvfiBold);
       const int headingId = st.StyleTemplates.Add(heading).Id;
       TRVStyleTemplate strong;
       strong.Name = QStringLiteral("Strong");
       strong.Kind = TRVStyleTemplateKind::rvstkText;
       strong.TextStyle.Style = fsBold;
       strong.ValidTextProperties = RVProp(rvfiBold);
       const int strongId = st.StyleTemplates.Add(strong).Id;
       const int h = AddPara(st, [&](TParaInfo& p) { p.StyleTemplateId = headingId; });
       const int hText = AddText(st, [&](TFontInfo& f) {
         f.ParaStyleTemplateId = headingId;
         f.SizeDouble = 28;
         f.Style = fsBold;
       });
       const int b = AddText(st, [&](TFontInfo& f) {
         f.StyleTemplateId = strongId;
         f.Style = fsBold;
       });
       // An id of 0 names no template. Were it looked up in the map like the others, the run would
       // carry \cs0, which this case forbids.
       const int zeroId = AddText(st, [&](TFontInfo& f) { f.StyleTemplateId = 0; });
       d.AddNL(QStringLiteral("Title"), hText, h);
       d.AddNL(QStringLiteral("plain "), 0, 0);
       d.AddNL(QStringLiteral("strong"), b, -1);
       d.AddNL(QStringLiteral(" id 0"), zeroId, -1);
     },
     // Map [0, -1, 1, 1, 2]: the paragraph template is \s0, Default Paragraph
     // Font \cs1, the heading \s2 with its linked \cs3, the text template \cs4.
     {"{\\stylesheet{\\s0\\fi0\\li0\\ql\\ri0\\sb0\\sa120 ", "Normal;}",
      "{\\*\\cs1 \\additive \\ssemihidden \\sunhideused Default Paragraph Font;}",
      "{\\s2\\fi0\\li0\\ql\\ri0\\sb0\\sa0 \\sbasedon0\\snext0\\slink3\\b\\fs28 Heading;}",
      "{\\*\\cs3 \\additive\\slink2\\sbasedon1\\b\\fs28 Heading Text;}", "{\\*\\cs4 \\additive\\b Strong;}",
      "\\pard\\s2", "\\cs4\\f0\\b\\fs20 strong"},
     {"\\cs0"}},
    {"standard-style-sheet", 920 | rvrtfSaveStyleSheet,
     [](TRVDocumentData& d) {
       // With templates off, the style sheet is made from the document's own styles: one general
       // paragraph entry and an entry for each standard text style.
       d.UseStyleTemplates = false;
       TRVStyle& st = d.Style();
       // The braces would open and close a group in RTF, so the name must be escaped in the style
       // sheet.
       st.TextStyles[0].StyleName = QStringLiteral("Normal {text}");
       const int custom = AddText(st, [](TFontInfo& f) {
         // A style that is not standard gets no style sheet entry, hence no \cs2, and its text
         // carries its formatting without any style number.
         f.Standard = false;
         f.Style = fsItalic;
       });
       d.AddNL(QStringLiteral("standard "), 0, 0);
       d.AddNL(QStringLiteral("not standard"), custom, -1);
       // A hidden table hides what its cells hold.
       auto t = std::make_unique<TRVTableItemInfo>(1, 1);
       t->Cell(0, 0)->Clear();
       t->Cell(0, 0)->AddNL(QStringLiteral("hidden cell"), 0, 0);
       // Added to the options already set. The text in the cell keeps its own visible style, and
       // the writer has to add \v to it.
       t->ItemOptions |= rvioHidden;
       t->ParaNo = 0;
       d.AddItem({}, std::move(t));
       d.AddNL(QStringLiteral("after"), 0, 0);
     },
     {"{\\stylesheet{\\s0\\fi0\\li0\\ql\\ri0\\sb0\\sa0 Paragraph Style;}"
      "{\\*\\cs1\\f0\\fs20 Normal \\{text\\};}}",
      "\\pard\\s0\\fi0", "\\plain \\cs1\\f0\\fs20 standard \\plain \\f0\\i\\fs20 not standard",
      "\\plain \\cs1\\f0\\fs20\\v  hidden cell", "\\plain \\cs1\\f0\\fs20 after"},
     {"{\\*\\cs2"}},
    {"unicode-without-fallback", 920,
     [](TRVDocumentData& d) {
       d.AddNL(QString::fromUtf16(u"\u0416 \u20AC \u2014\u00A0\u00AD\uFFFD"), 0, 0);
     },
     {"\\u1046  \\u8364  \\emdash \\~\\-\\u65533 "},
     {"\\uc1"}},
    {"unicode-fallback-1251", 920 | rvrtfDuplicateUnicode,
     [](TRVDocumentData& d) {
       d.Style().TextStyles[0].Charset = 204;
       d.AddNL(QString(QChar(0x0416)), 0, 0);
     },
     {"\\uc1", "\\u1046 \\'c6"},
     {}},
    {"unicode-fallback-1252-and-932", 920 | rvrtfDuplicateUnicode,
     [](TRVDocumentData& d) {
       const int jp = d.Style().TextStyles.Add(Font(QStringLiteral("MS Gothic"), 128));
       d.AddNL(QString(QChar(0x0416)), 0, 0);
       d.AddNL(QString(QChar(0x0416)) + QLatin1String("2"), jp, -1);
     },
     {"\\u1046 ?", "\\uc2\\u1046 \\'84G2\\uc1 "},
     {}},
    {"escaping-and-fields", 920,
     [](TRVDocumentData& d) {
       const int link = AddText(d.Style(), [](TFontInfo& f) { f.Jump = true; });
       d.AddNL(QStringLiteral("a\\b{c}\tz"), 0, 0);
       // Each backslash is doubled for the field and again for RTF, which makes four in the file.
       // Quotes become %22, since a quote would end the field's argument.
       d.AddNL(QStringLiteral("path"), link, -1, QStringLiteral("C:\\docs\\\"x\".htm"));
       d.AddNL(QStringLiteral(" "), 0, -1);
       d.AddNL(QStringLiteral("intro"), link, -1, QStringLiteral("#intro"));
       d.AddNL(QStringLiteral(" "), 0, -1);
       // Split at the number sign into a file and a place in it, with spaces as %20. A target that
       // is only a place gets an empty file name, while C#x below stays whole.
       d.AddNL(QStringLiteral("split"), link, -1, QStringLiteral("my topic.htm#part 2"));
       d.AddNL(QStringLiteral(" "), 0, -1);
       d.AddNL(QStringLiteral("whole"), link, -1, QStringLiteral("C#x"));
     },
     {"a\\\\b\\{c\\}\\'09z", "HYPERLINK \"C:\\\\\\\\docs\\\\\\\\%22x%22.htm\"}", "HYPERLINK \"\" \\\\l \"intro\"}",
      "HYPERLINK \"my%20topic.htm\" \\\\l \"part%202\"}", "HYPERLINK \"C#x\"}"},
     {}},
    {"bookmarks", 920,
     [](TRVDocumentData& d) {
       // Bookmark names allow few characters. A bad first character gets the prefix bmk, other bad
       // ones become underscores, and 60 letters are cut to 43. The name -x becomes bmk_x, which
       // keeps it apart from _x.
       const QString names[] = {QStringLiteral("2nd topic"), QStringLiteral("_x"), QString(60, QLatin1Char('a')),
                                QString::fromUtf16(u"\u00DCberblick-2"), QStringLiteral("-x")};
       for (const QString& n : names) {
         d.AddNL(n.left(3), 0, 0);
         // Goes on the item just added, hence the index from ItemCount.
         d.SetCheckpointInfo(d.ItemCount() - 1, {}, n, false);
       }
       // Has no item after it, so its bookmark must come out at the very end, before the last
       // \par.
       d.EndCheckpoint = std::make_unique<TRVCheckpoint>();
       d.EndCheckpoint->Name = QStringLiteral("end");
     },
     {"{\\*\\bkmkstart bmk2nd_topic}{\\*\\bkmkend bmk2nd_topic}", "{\\*\\bkmkstart _x}",
      "{\\*\\bkmkstart " + QByteArray(43, 'a') + '}', "{\\*\\bkmkstart \\uc1\\u220 \\'dcberblick_2\\uc0 }", "{\\*\\bkmkstart bmk_x}",
      "{\\*\\bkmkstart end}{\\*\\bkmkend end}\\par}"},
     {}},
    {"lists", 920,
     [](TRVDocumentData& d) {
       TRVStyle& st = d.Style();
       TRVListInfo one;
       // A list with one level is written as \listsimple1; the list with three levels below is
       // not.
       TRVListLevel* b = one.AddLevel();
       b->FormatString = QString(QChar(0x2022));
       b->LeftIndent = 24;
       st.ListStyles.Add(one);
       TRVListInfo three;
       for (int i = 0; i < 3; ++i) {
         TRVListLevel* l = three.AddLevel();
         l->ListType = i == 2 ? TRVListType::rvlstUpperRoman : TRVListType::rvlstDecimal;
         // The level text starts with its length, and \levelnumbers gives the places of the
         // counters, from 1. In {%0:s} the counter is the second of three characters, hence '03
         // and '02; in %0:s.%1:s the counters are at 1 and 3.
         l->FormatString = i == 0 ? QStringLiteral("{%0:s}") : i == 1 ? QStringLiteral("%0:s.%1:s") : QStringLiteral("%2:s");
         l->LeftIndent = 24 * (i + 1);
         // Level 1 starts from 2, which is why the first item there reads 1.2 and not 1.1.
         l->StartFrom = i + 1;
         if (i == 1) l->Options = rvloContinuous;  // not reset by its parent
       }
       st.ListStyles.Add(three);
       d.AddListMarker(0, 0, 1, 0);
       d.AddNL(QStringLiteral("bullet"), 0, -1);
       d.AddListMarker(1, 0, 1, 0);
       d.AddNL(QStringLiteral("one"), 0, -1);
       d.AddListMarker(1, 1, 1, 0);
       d.AddNL(QStringLiteral("one.one"), 0, -1);
       // A restart needs an override of its own: the two lists use \ls1 and \ls2, and this marker
       // gets \ls3 with a start of 5.
       d.AddListMarker(1, 0, 5, 0, true);  // restarts at 5
       d.AddNL(QStringLiteral("five"), 0, -1);
       d.AddNL(QStringLiteral("after"), 0, 0);
     },
     {"\\listsimple1", "{\\leveltext\\'01\\bullet ;}{\\levelnumbers;}",
      "{\\leveltext\\'03\\'7b\\'00\\'7d;}{\\levelnumbers\\'02;}",
      "{\\leveltext\\'03\\'00.\\'01;}{\\levelnumbers\\'01\\'03;}", "\\levelstartat2\\levelnorestart1",
      "{\\listoverride\\listid", "\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls3}",
      "\\ls2\\ilvl0{\\listtext\\pard\\plain \\f0\\fs20 \\{1\\}\\tab}", "\\ls2\\ilvl1{\\listtext\\pard\\plain \\f0\\fs20 1.2\\tab}",
      "\\ls3\\ilvl0{\\listtext\\pard\\plain \\f0\\fs20 \\{5\\}\\tab}", "\\par\\plain\\pard\\fi0\\li0"},
     {}},
    {"paragraph-words", 920,
     [](TRVDocumentData& d) {
       TRVStyle& st = d.Style();
       // A percentage: 150 of the 240 twips of a single line gives \sl360 with \slmult1.
       const int p150 = AddPara(st, [](TParaInfo& p) { p.LineSpacing = 150; });
       const int exact = AddPara(st, [](TParaInfo& p) {
         p.LineSpacingType = TRVLineSpacingType::rvlsLineHeightExact;
         // With the exact type the value is a length, 16 * 15 = 240, and is written as a negative
         // number because RTF marks exact spacing by the sign.
         p.LineSpacing = 16;
       });
       const int boxed = AddPara(st, [](TParaInfo& p) {
         // The border and its distance are taken out of the space before: 10 * 15 = 150, less 2 *
         // 15 for the offset and 15 for the line, leaves \sb105.
         p.SpaceBefore = 10;
         p.Border.Style = TRVBorderStyle::rvbSingle;
         p.Border.Width = 1;
         p.Border.BorderOffsets.Top = 2;
         // The second flag is the top side, the one border expected in the output.
         p.Border.VisibleBorders = {false, true, false, false};
         p.Alignment = TRVAlignment::rvaJustify;
         p.AddTab(96, TRVTabAlign::rvtaRight, QStringLiteral("."));
         p.Options = rvpaoKeepWithNext;
       });
       d.AddNL(QStringLiteral("one and a half"), 0, p150);
       d.AddNL(QStringLiteral("single"), 0, 0);
       // Same paragraph style as the one before, so a bare \par is enough and the properties are
       // not repeated.
       d.AddNL(QStringLiteral("same style"), 0, 0);
       d.AddNL(QStringLiteral("second line"), 0, -1);
       // Both options are needed for a line break inside the paragraph: the item starts a new line
       // but goes out after \line, not \par.
       d.GetItem(d.ItemCount() - 1)->SetOption(rvioBR, true);
       d.GetItem(d.ItemCount() - 1)->SetOption(rvioSameAsPrev, false);
       d.AddNL(QStringLiteral("exactly"), 0, exact);
       d.AddNL(QStringLiteral("boxed"), 0, boxed);
       d.AddNL(QStringLiteral("next page"), 0, 0);
       d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
     },
     {"\\sl360\\slmult1\\fi0", "\\par\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 single\r\n\\par same style",
      "\r\n\\line second line", "\\sl-240\\slmult0", "\\keepn\\fi0\\li0\\tqr\\tldot\\tx1440\\qj\\ri0",
      "\\brdrbtw\\brdrt\\brsp30\\brdrs\\brdrcf0\\brdrw15\\sb105\\sa0", "\\par\\page\\pard"},
     {"\\slmult1\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 single"}},
    {"character-words", 920,
     [](TRVDocumentData& d) {
       TRVStyle& st = d.Style();
       const int up = AddText(st, [](TFontInfo& f) {
         f.VShift = 33;
         f.SizeDouble = 22;
       });
       const int down = AddText(st, [](TFontInfo& f) { f.VShift = -50; });
       // Subscript text stands in a group of its own. Closing it restores the earlier formatting,
       // so the O that follows needs no \plain.
       const int sub = AddText(st, [](TFontInfo& f) { f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSubscript; });
       const int fancy = AddText(st, [](TFontInfo& f) {
         f.Style = fsUnderline | fsStrikeOut | fsItalic;
         f.UnderlineType = TRVUnderlineType::rvutDashDotted;
         f.UnderlineColor = 0x0000FF;
         f.CharScale = 80;
         f.CharSpacing = 2;
         f.StyleEx = rvfsAllCaps;
         f.BackColor = 0x00FFFF;
         f.Protection = rvprModifyProtect | rvprDeleteProtect;
         f.Options = rvteoHidden;
       });
       d.AddNL(QStringLiteral("up"), up, 0);
       d.AddNL(QStringLiteral("down"), down, -1);
       d.AddNL(QStringLiteral("H"), 0, -1);
       d.AddNL(QStringLiteral("2"), sub, -1);
       d.AddNL(QStringLiteral("O"), 0, -1);
       d.AddNL(QStringLiteral("fancy"), fancy, -1);
     },
     {"\\up7\\fs22 up", "\\dn10\\fs20 down", "H{\\plain \\f0\\sub\\fs20 2}O",
      "\\i\\uldashd\\ulc2\\strike\\charscalex80\\expndtw30\\caps\\v\\protect\\fs20\\chcbpat1 fancy"},
     {"}\\plain \\f0\\fs20 O"}},
    {"pictures", 920,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("pictures: "), 0, 0);
       // At 15 twips a pixel the width would be 60000, so it is limited to 31681 and the height
       // follows in proportion, 23760. The stored size stays 4000 x 3000.
       AddPictureItem(d, Encoded(Picture(4000, 3000, Qt::white), "PNG"));
       // Just the width is set: 48 * 15 = 720, while the height stays at its own 3 * 15 = 45. JPEG
       // data keeps its format, whereas the BMP, GIF and SVG pictures below come out as PNG.
       AddPictureItem(d, Encoded(Picture(4, 3, Qt::red), "JPEG"), 48);
       AddPictureItem(d, Encoded(Picture(2, 2, Qt::blue), "BMP"));
       AddPictureItem(d, Gif());
       AddPictureItem(d, QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'>"
                                    "<rect width='8' height='4' fill='red'/></svg>"));
       // Data that cannot be read as a picture must not stop the save. No fragment names its
       // result, so the golden file alone fixes it.
       AddPictureItem(d, QByteArray("not a picture"));
     },
     {"{\\pict\\picwgoal31681\\pichgoal23760\\pngblip\\picw4000\\pich3000 {\\bin",
      "{\\pict\\picwgoal720\\pichgoal45\\jpegblip\\picw4\\pich3 {\\bin", "{\\pict\\picwgoal30\\pichgoal30\\pngblip\\picw2\\pich2 {\\bin",
      "{\\pict\\picwgoal15\\pichgoal15\\pngblip\\picw1\\pich1 {\\bin", "{\\pict\\picwgoal120\\pichgoal60\\pngblip\\picw8\\pich4 {\\bin"},
     {"\\dibitmap", "\\wmetafile"}},
    {"pictures-hex-and-bitmaps", 0x200,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("bitmaps: "), 0, 0);
       // The hexadecimal text begins with 89504E47, the first four bytes of a PNG signature, where
       // the binary form would have \bin.
       AddPictureItem(d, Encoded(Picture(2, 1, Qt::white), "PNG"));
     },
     // Without the PNG options a PNG is drawn; without binary data it is hexadecimal.
     {"{\\pict\\picwgoal30\\pichgoal15\\pngblip\\picw2\\pich1 89504E47"},
     {"{\\bin"}},
    {"bitmap-default", 0x200 | rvrtfSaveBitmapDefault,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("bitmap: "), 0, 0);
       // Written as a device-independent bitmap. The data begins with 28000000, the header size 40
       // with its low byte first, and a row of one pixel is padded to 4 bytes.
       AddPictureItem(d, Gif());
     },
     {"{\\pict\\picwgoal15\\pichgoal15\\dibitmap0\\wbmwidthbytes4\\picw1\\pich1 28000000"},
     {}},
    {"hyperlink-runs", 920,
     [](TRVDocumentData& d) {
       const int link = AddText(d.Style(), [](TFontInfo& f) {
         f.Jump = true;
         f.Style = fsUnderline;
       });
       const int boldLink = AddText(d.Style(), [](TFontInfo& f) {
         f.Jump = true;
         f.Style = fsUnderline | fsBold;
       });
       d.AddNL(QStringLiteral("two "), link, 0, QStringLiteral("http://example.com/a b"));
       // Same target as the item before, so both go into one field although their styles differ.
       // The plain text after them closes it.
       d.AddNL(QStringLiteral("words"), boldLink, -1, QStringLiteral("http://example.com/a b"));
       d.AddNL(QStringLiteral(" after"), 0, -1);
     },
     {"{\\field{\\*\\fldinst HYPERLINK \"http://example.com/a%20b\"}{\\fldrslt \\plain \\f0\\ul\\fs20 two \\plain "
      "\\f0\\b\\ul\\fs20 words}}\\plain \\f0\\fs20  after"},
     {}},
    {"empty", 920, [](TRVDocumentData&) {}, {}, {"{"}},
    {"background-and-notes", 920,
     [](TRVDocumentData& d) {
       // White is 0xFFFFFF, which the fill colour property shows in decimal as 16777215.
       d.Color = clWhite;
       // The document has no endnote, so this setting must leave no trace: neither the endnote
       // separator nor its numbering may appear.
       d.Style().EndnoteNumbering = TRVSeqType::rvseqLowerRoman;
       d.Style().FootnoteNumbering = TRVSeqType::rvseqUpperAlpha;
       d.AddNL(QStringLiteral("text"), 0, 0);
       auto note = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
       note->Document().AddItem({}, std::make_unique<TRVNoteReferenceItemInfo>());
       note->Document().AddNL(QStringLiteral(" the note"), 0, -1);
       note->ItemOptions |= rvioSameAsPrev;
       note->ParaNo = -1;
       d.AddItem({}, std::move(note));
     },
     {"\\fet2{\\*\\ftnsep\\pard\\plain\\chftnsep }{\\*\\ftnsepc\\pard\\plain\\chftnsepc}\\ftnnauc\\paperw",
      "{\\sp{\\sn fillColor}{\\sv 16777215}}", "\\sftnnauc", "\\chftn{\\footnote \r\n\\pard",
      "\\plain \\f0\\fs20 \\chftn  the note}"},
     {"aftnsep", "\\aftnn"}},
    {"headers-and-footers", 920 | rvrtfSaveHeaderFooter,
     [](TRVDocumentData& d) {
       const char* names[] = {"Header", "Footer", "First header", "First footer", "Even header", "Even footer"};
       for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
         d.HeaderFooter(k).AddNL(QString::fromLatin1(names[k]), 0, 0);
       d.DocParameters.FacingPages = d.DocParameters.TitlePage = d.DocParameters.MirrorMargins = true;
       // Written as 72 * 15 = 1080 twips. The footer distance is left at its default and must not
       // be written.
       d.DocParameters.HeaderY = 72;
       d.DocParameters.ZoomMode = TRVZoomMode::rvzmPageWidth;
       d.DocParameters.Author = QStringLiteral("A. Writer");
       d.DocParameters.Title = QString::fromUtf16(u"Caf\u00E9");
       // A line break in a document property becomes the two codes '0d and '0a, as a raw one would
       // be ignored by RTF readers.
       d.DocParameters.Comments = QStringLiteral("line 1\nline 2");
       d.AddNL(QStringLiteral("Body"), 0, 0);
     },
     {"\\headery1080\\viewzk2\\facingp\\titlepg\\margmirror{\\info{\\author A. Writer}"
      "{\\upr{\\title Caf\\'e9}{\\*\\ud{\\title Caf\\u233 }}}{\\doccomm line 1\\'0d\\'0aline 2}}\r\n",
      "{\\header \r\n\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain \\f0\\fs20 Header\\par}",
      "{\\footer ", "{\\headerf ", "First footer\\par}", "{\\headerl ", "{\\footerl "},
     {"\\footery"}},
    {"tables", 920,
     [](TRVDocumentData& d) {
       d.AddNL(QStringLiteral("before"), 0, 0);
       // Three columns share the text width, 12240 - 2 * 1440 = 9360 twips, or 3120 each. A cell
       // over the first two therefore ends at 6240.
       auto t = std::make_unique<TRVTableItemInfo>(2, 3);
       t->BorderWidth = 1;
       t->CellBorderWidth = 1;
       t->Colors[0] = clNone;
       t->Row(1).PageBreakBefore = true;
       for (int r = 0; r < 2; ++r)
         for (int c = 0; c < 3; ++c) {
           t->Cell(r, c)->Clear();
           t->Cell(r, c)->AddNL(QStringLiteral("r%1c%2").arg(r).arg(c), 0, 0);
         }
       t->MergeCells(0, 0, 2, 1);  // row 0: a cell over two columns
       t->MergeCells(0, 2, 1, 2);  // column 2: a cell over two rows
       auto inner = std::make_unique<TRVTableItemInfo>(1, 1);
       inner->Cell(0, 0)->Clear();
       inner->Cell(0, 0)->AddNL(QStringLiteral("nested"), 0, 0);
       inner->ParaNo = 0;
       // Lies outside both merged areas. The nested table goes out at level 2, with a plain \par
       // for readers that know no nested tables.
       t->Cell(1, 0)->AddItem({}, std::move(inner));
       t->ParaNo = 0;
       d.AddItem({}, std::move(t));
       d.AddNL(QStringLiteral("after"), 0, 0);
     },
     {"\\clvmgf", "\\clvmrg", "\\cellx6240", "\\cellx9360", "\\intbl\\itap2 ", "\\nestcell ",
      "{\\*\\nesttableprops \\trowd", "\\nestrow}{\\nonesttables \\par}", "\\pard\\intbl \\cell ", "\\row\r\n\r\n\\pard\\fi0",
      "\\pagebb"},
     // No empty paragraph after a table: its last row ends its paragraph.
     {"\\row\r\n\r\n\\par\\pard", "\\pard\\pard"}},
};

// GoogleTest finds this by argument type and calls it to print a case; without it a failure would
// show the raw bytes of the struct. It must stay in the namespace of GoldenCase.
void PrintTo(const GoldenCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

class RtfGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RtfGolden, MatchesItsFile) {
  const GoldenCase& gc = GetParam();
  TRVDocumentData doc;
  // All content has to be in place before Save, which binds the nested documents and then writes.
  gc.Build(doc);
  const QByteArray rtf = Save(doc, gc.Options);
  // Fragments are checked before the file and also when files are being rewritten, so a broken
  // rule is reported even if the new golden file contains it.
  for (const QByteArray& f : gc.Has) EXPECT_TRUE(rtf.contains(f)) << gc.Name << ": missing " << f.toStdString();
  for (const QByteArray& f : gc.HasNot) EXPECT_FALSE(rtf.contains(f)) << gc.Name << ": unexpected " << f.toStdString();
  const QString path = QStringLiteral(XQV_TEST_DATA_DIR "/golden/%1.rtf").arg(QLatin1String(gc.Name));
  // Unset, 0 or a value that is not a number reads as 0 and leads to the comparison. In the other
  // case the file is replaced and nothing is compared with it.
  if (qEnvironmentVariableIntValue("XQV_UPDATE_GOLDEN")) {
    QDir().mkpath(QStringLiteral(XQV_TEST_DATA_DIR "/golden"));
    xqvtest::writeFile(path, rtf);
    return;
  }
  // ASSERT ends the test here, so a missing file is reported by its path and not as a long
  // difference from empty content.
  ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
  EXPECT_EQ(rtf, xqvtest::readFile(path)) << gc.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& i) {
                           QString n = QString::fromLatin1(i.param.Name);
                           // Test names may hold just letters, digits and underscores, so
                           // fonts-and-colours runs as fonts_and_colours while its file keeps the
                           // hyphens.
                           n.replace(QLatin1Char('-'), QLatin1Char('_'));
                           return n.toStdString();
                         });

}  // namespace
