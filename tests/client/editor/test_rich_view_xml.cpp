// The rich-text XML service: style templates with their text and paragraph
// properties, table items and the insert-table settings, written as XML and
// read back; objects of the wrong class, hostile text, the element forms'
// errors; and the project's insert-table settings through the real library.
#include <gtest/gtest.h>

#include <QDir>

#include <pugixml.hpp>

#include <functional>

#include "../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.Xml.h"
#include "Xqv.SysUtils.h"
#include "XqvContentFixture.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace {

// Each text form starts with exactly this string, with no line break after it. It is also the
// whole result when an object of the wrong class is serialized, so the wrong-class test compares
// against it alone.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\"?>");

// Wires the service by hand through its public fields, without the container, so a test can
// inspect the fake log. Log is declared before X and is therefore created first and destroyed
// last.
struct Svc {
  std::shared_ptr<TXqvFakeDebugLogging> Log = std::make_shared<TXqvFakeDebugLogging>();
  TXqvCliServiceRichViewXml X;
  Svc() {
    X.FSvcDebugLogging = Log;
    X.FSvcXml = std::make_shared<TXqvServiceXml>();
  }
};

// The root element of a text form's result (after the declaration).
QString Root(const QString& aText) {
  // An EXPECT rather than an ASSERT, because ASSERT macros return without a value and don't
  // compile in a function that returns one. If the declaration is missing, the cut below still
  // runs and the caller's comparison normally fails as well.
  EXPECT_TRUE(aText.startsWith(kDeclaration)) << qPrintable(aText);
  return aText.mid(kDeclaration.size());
}

// Every text passes xmllint --noout without a message.
void ExpectWellFormed(const QStringList& aTexts) {
  // Without xmllint the check is left out and the calling test goes on with its own comparisons.
  if (!xqvtest::useTool(QStringLiteral("xmllint"))) return;
  // Must live until the process has ended, since the files it holds are the tool's input.
  xqvtest::TempDir dir;
  QStringList files;
  for (int i = 0; i < aTexts.size(); ++i) {
    files << dir.file(QStringLiteral("t%1.xml").arg(i));
    xqvtest::writeFile(files.last(), aTexts[i].toUtf8());
  }
  // One process gets all files at once, so a long case list costs a single start.
  const auto r = xqvtest::runProcess(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout")} + files);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  // The exit code alone is not enough: xmllint can print a warning and still return 0, so stderr
  // has to be empty too.
  EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
}

// A default-constructed template with nothing but a name. The name is needed because reading
// refuses a style without one, and the written forms expect it as the first attribute.
TRVStyleTemplate Template(const char* aName = "Body") {
  TRVStyleTemplate t;
  t.Name = QString::fromLatin1(aName);
  return t;
}

// Turns property indexes into bits and adds them to the two sets, so flags already present stay.
// To mark paragraph properties alone, pass an empty first list, as in Valid(t, {}, {rvpiTabs}).
void Valid(TRVStyleTemplate& t, std::initializer_list<int> aText, std::initializer_list<int> aPara = {}) {
  for (int p : aText) t.ValidTextProperties |= RVProp(p);
  for (int p : aPara) t.ValidParaProperties |= RVProp(p);
}

// One row of the writing test. Parent and Next come last with empty defaults so that most rows can
// leave them out. They are arguments of the serializer, not something Setup puts into the
// template.
struct StyleCase {
  const char* Name;
  std::function<void(TRVStyleTemplate&)> Setup;
  QString Expected;
  QString Parent = {};
  QString Next = {};
};

}  // namespace

// The rule under test is that a font or paragraph attribute appears when its valid flag is set and
// its value also differs from the default. The font and paragraph elements themselves are written
// even when empty, and attributes are compared in their exact order.
TEST(RichViewXml, StyleTemplatesAreWrittenWithTheirAttributesInOrder) {
  const StyleCase cases[] = {
      {"only the name, empty font and paragraph", [](TRVStyleTemplate&) {},
       QStringLiteral("<style name=\"Body\"><font/><paragraph/></style>")},
      {"parent, next, kind, quick access off",
       [](TRVStyleTemplate& t) {
         // Parent and text is the default kind and is not written, so "paragraph" shows up here.
         // Likewise quickaccess appears just for false. The ampersand in the next style's name
         // must come out as &amp;.
         t.Kind = TRVStyleTemplateKind::rvstkPara;
         t.QuickAccess = false;
       },
       QStringLiteral("<style name=\"Body\" parentstyle=\"Normal\" nextstyle=\"Body &amp; more\" kind=\"paragraph\" "
                      "quickaccess=\"false\"><font/><paragraph/></style>"),
       QStringLiteral("Normal"), QStringLiteral("Body & more")},
      {"text kind", [](TRVStyleTemplate& t) { t.Kind = TRVStyleTemplateKind::rvstkText; },
       QStringLiteral("<style name=\"Body\" kind=\"text\"><font/><paragraph/></style>")},
      {"odd size as sizedouble",
       [](TRVStyleTemplate& t) {
         // SizeDouble holds twice the size, so an odd value has no whole size: 21 would be 10.5
         // and is written unhalved as sizedouble.
         Valid(t, {rvfiSize});
         t.TextStyle.SizeDouble = 21;
       },
       QStringLiteral("<style name=\"Body\"><font sizedouble=\"21\"/><paragraph/></style>")},
      {"even size as size",
       [](TRVStyleTemplate& t) {
         // An even value is halved, 24 / 2 = 12, and goes into the size attribute instead of
         // sizedouble.
         Valid(t, {rvfiSize});
         t.TextStyle.SizeDouble = 24;
       },
       QStringLiteral("<style name=\"Body\"><font size=\"12\"/><paragraph/></style>")},
      {"default size 20 with rvfiSize valid", [](TRVStyleTemplate& t) { Valid(t, {rvfiSize}); },
       QStringLiteral("<style name=\"Body\"><font/><paragraph/></style>")},
      {"valid values at their defaults, and values without a valid flag",
       [](TRVStyleTemplate& t) {
         // Bold, colour, back colour, scale and direction are flagged but hold their defaults.
         // Italic and the shift below hold other values but have no flag. Neither half is enough
         // to produce an attribute.
         Valid(t, {rvfiBold, rvfiColor, rvfiBackColor, rvfiCharScale, rvfiBiDiMode});
         // The comparison with the default has to be made on resolved RGB values; comparing the
         // raw constants would see a difference between this and the system colour and write it.
         t.TextStyle.Color = clBlack;  // the RGB of clWindowText
         t.TextStyle.Style = fsItalic;
         t.TextStyle.VShift = 30;
       },
       QStringLiteral("<style name=\"Body\"><font/><paragraph/></style>")},
      {"pure white back colour is kept, no colour is not written",
       [](TRVStyleTemplate& t) {
         // The hover back colour is flagged but left at no colour, its default, and must stay out
         // of the text.
         Valid(t, {rvfiBackColor, rvfiHoverBackColor});
         // White must not be confused with no colour. The table cases show that no colour is
         // written as #FFFFFF where it is not the default, so a comparison by RGB alone would lose
         // this value.
         t.TextStyle.BackColor = clWhite;
       },
       QStringLiteral("<style name=\"Body\"><font backcolor=\"#FFFFFF\"/><paragraph/></style>")},
      {"every text attribute, in order",
       [](TRVStyleTemplate& t) {
         // Sets every bit of the set, including bits that may belong to no property; these must
         // not produce output.
         t.ValidTextProperties = ~TRVPropertySet(0);
         TFontInfo& f = t.TextStyle;
         f.FontName = QStringLiteral("Noto Sans");
         // Written as size 11, since 22 is even.
         f.SizeDouble = 22;
         // Colour values keep red in the lowest byte while the text has red first, so 0x0000FF
         // becomes #FF0000. In the same way 0x123456 further down becomes #563412.
         f.Color = 0x0000FF;        // red
         // The expected text has the literal #0078D7, so the system colour must resolve to the
         // same value on each machine that runs the test.
         f.BackColor = clHighlight;  // resolved to its RGB
         f.HoverBackColor = 0x00FF00;
         f.HoverColor = 0xFF0000;
         f.HoverEffects = rvheUnderline;
         // Differs from the default of 101, which the reading test shows for a malformed
         // jumpcursor.
         f.JumpCursor = -21;
         f.Charset = 238;
         f.CharScale = 90;
         f.CharSpacing = -2;
         f.BiDiMode = TRVBiDiMode::rvbdRightToLeft;
         // The order of the flags here doesn't matter. The text has a fixed order: bold,
         // underline, strikeout, italic.
         f.Style = fsBold | fsUnderline | fsStrikeOut | fsItalic;
         f.StyleEx = rvfsOverline | rvfsAllCaps;
         // The two DocX options have an attribute each, docxcode and docxinruncode, although the
         // reading test shows that they share the flag rvfiDocXCode.
         f.Options = rvteoHidden | rvteoRTFCode | rvteoHTMLCode | rvteoDocXCode | rvteoDocXInRunCode;
         f.VShift = -33;
         f.EmptyWidth = 7;
         f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
         f.UnderlineType = TRVUnderlineType::rvutThickDashDotDotted;
         f.UnderlineColor = 0x123456;
         f.HoverUnderlineColor = 0xABCDEF;
       },
       QStringLiteral("<style name=\"Body\"><font fontname=\"Noto Sans\" size=\"11\" color=\"#FF0000\" "
                      "backcolor=\"#0078D7\" hoverbackcolor=\"#00FF00\" hovercolor=\"#0000FF\" hoverunderline=\"true\" "
                      "jumpcursor=\"-21\" charset=\"238\" charscale=\"90\" charspacing=\"-2\" bidimode=\"rtl\" "
                      "bold=\"true\" underline=\"true\" strikeout=\"true\" italic=\"true\" overline=\"true\" "
                      "allcaps=\"true\" hidden=\"true\" rtfcode=\"true\" htmlcode=\"true\" docxcode=\"true\" "
                      "docxinruncode=\"true\" vshift=\"-33\" emptywidth=\"7\" script=\"super\" "
                      "underlinetype=\"thickdashdotdotted\" underlinecolor=\"#563412\" "
                      "hoverunderlinecolor=\"#EFCDAB\"/><paragraph/></style>")},
      {"every paragraph attribute and child, in order",
       [](TRVStyleTemplate& t) {
         // The text set stays empty in this case, which is why the expected font element has no
         // attributes.
         t.ValidParaProperties = ~TRVPropertySet(0);
         TParaInfo& p = t.ParaStyle;
         p.SpaceBefore = 1;
         p.SpaceAfter = 2;
         p.LeftIndent = 3;
         p.RightIndent = 4;
         // A negative indent checks that the sign is written.
         p.FirstIndent = -5;
         p.LineSpacing = 120;
         p.LineSpacingType = TRVLineSpacingType::rvlsLineHeightExact;
         p.Alignment = TRVAlignment::rvaDistribute;
         p.LastLineAlignment = TRVLastLineAlignment::rvllaJustify;
         p.BiDiMode = TRVBiDiMode::rvbdLeftToRight;
         p.OutlineLevel = 2;
         // The attribute for rvpaoKeepLinesTogether is spelled keeplinetogether, without the s.
         // The reader knows just that spelling, so changing it on one side would lose the option.
         p.Options = rvpaoNoWrap | rvpaoReadOnly | rvpaoStyleProtect | rvpaoDoNotWantReturns | rvpaoKeepLinesTogether |
                     rvpaoKeepWithNext | rvpaoWidowOrphanControl;
         p.Border.Width = 2;
         p.Border.Style = TRVBorderStyle::rvbThickOutside;
         p.Border.Color = 0x0000FF;
         p.Border.InternalWidth = 3;
         // The members are in the order left, top, right, bottom, while the text has left, right,
         // top, bottom. So {4, 5, 6, 7} gives offsetleft 4, offsetright 6, offsettop 5 and
         // offsetbottom 7.
         p.Border.BorderOffsets = {4, 5, 6, 7};
         // Visible is the default for each side, so it takes false on all four to get all four
         // attributes.
         p.Border.VisibleBorders = {false, false, false, false};
         p.Background.Color = 0xFFFFFF;
         p.Background.Opacity = 50000;
         // The same reordering as for the border: 1, 2, 3, 4 is written as left 1, right 3, top 2,
         // bottom 4.
         p.Background.BorderOffsets = {1, 2, 3, 4};
         // Position 0, left alignment and no leader are all defaults, so this tab becomes an empty
         // element. It still has to be written, or the number of tabs would change on reading.
         p.AddTab(0, TRVTabAlign::rvtaLeft, QString());
         p.AddTab(96, TRVTabAlign::rvtaDecimal, QStringLiteral("."));
       },
       QStringLiteral("<style name=\"Body\"><font/><paragraph spacebefore=\"1\" spaceafter=\"2\" leftindent=\"3\" "
                      "rightindent=\"4\" firstindent=\"-5\" linespacing=\"120\" linespacingtype=\"heightexact\" "
                      "alignment=\"distribute\" lastlinealignment=\"justify\" bidimode=\"ltr\" outlinelevel=\"2\" "
                      "nowrap=\"true\" readonly=\"true\" styleprotect=\"true\" donotwantreturns=\"true\" "
                      "keeplinetogether=\"true\" keepwithnext=\"true\" widoworphancontrol=\"true\">"
                      "<borders width=\"2\" style=\"thickoutside\" color=\"#FF0000\" internalwidth=\"3\" "
                      "offsetleft=\"4\" offsetright=\"6\" offsettop=\"5\" offsetbottom=\"7\" left=\"false\" "
                      "right=\"false\" top=\"false\" bottom=\"false\"/>"
                      "<background color=\"#FFFFFF\" opacity=\"50000\" offsetleft=\"1\" offsetright=\"3\" "
                      "offsettop=\"2\" offsetbottom=\"4\"/>"
                      "<tabs><tab/><tab position=\"96\" alignment=\"decimal\" leader=\".\"/></tabs>"
                      "</paragraph></style>")},
      {"only the border width valid and at its default: an empty borders",
       [](TRVStyleTemplate& t) { Valid(t, {}, {rvpiBorder_Width}); },
       QStringLiteral("<style name=\"Body\"><font/><paragraph><borders/></paragraph></style>")},
      {"tabs valid without tabs, background flag alone",
       [](TRVStyleTemplate& t) { Valid(t, {}, {rvpiTabs, rvpiBackground_Opacity}); },
       QStringLiteral("<style name=\"Body\"><font/><paragraph><background/></paragraph></style>")},
      {"a tab at 0, left, without leader, is an empty tab",
       [](TRVStyleTemplate& t) {
         // Tabs are the exception among the child elements: the flag without a tab writes nothing,
         // while a border or background flag alone yields an empty element. One tab is enough to
         // bring the tabs element back.
         Valid(t, {}, {rvpiTabs});
         t.ParaStyle.AddTab(0, TRVTabAlign::rvtaLeft, QString());
       },
       QStringLiteral("<style name=\"Body\"><font/><paragraph><tabs><tab/></tabs></paragraph></style>")},
  };
  // One service runs through all cases, so a case would also fail if an earlier one left something
  // behind in the service.
  Svc s;
  QStringList written;
  for (const StyleCase& c : cases) {
    // A fresh template for each case keeps flags and values from leaking into the next one.
    TRVStyleTemplate t = Template();
    c.Setup(t);
    // The full text, declaration included, is kept for xmllint, while the comparison below looks
    // at the root element.
    const QString text = s.X.SerializeStyleTemplate(&t, c.Parent, c.Next);
    EXPECT_EQ(Root(text), c.Expected) << c.Name << "\n" << qPrintable(Root(text));
    written << text;
  }
  // Checked once after the loop: no case may have logged anything.
  EXPECT_TRUE(s.Log->Lines.isEmpty());
  ExpectWellFormed(written);
}

namespace {

// One row for either kind of object. An empty Table function selects the insert-table settings,
// and Action is then called instead. Since Expected comes last, table rows have to pass {} for the
// unused Action.
struct TableCase {
  const char* Name;
  std::function<void(TRVTableItemInfo&)> Table;           // nullptr: the insert-table settings
  std::function<void(TrvActionInsertTable&)> Action = {};
  QString Expected;
};

}  // namespace

// Tables have no valid flags, so the difference from the default alone decides. The two objects
// share the element name and most attributes but differ in some defaults: a raised border is the
// default of a table item and a coloured one that of the settings.
TEST(RichViewXml, TablesAndInsertTableSettingsAreWrittenWhereTheyDiffer) {
  const TableCase cases[] = {
      {"default table item", [](TRVTableItemInfo&) {}, {}, QStringLiteral("<table/>")},
      {"default insert-table settings: only the cell border style", nullptr, [](TrvActionInsertTable&) {},
       QStringLiteral("<table cellborderstyle=\"color\"/>")},
      {"the program's insert-table width: the whole text width", nullptr,
       [](TrvActionInsertTable& a) { a.BestWidth = TrvActionInsertTable::DefaultBestWidth; },
       QStringLiteral("<table bestwidth=\"-100\" cellborderstyle=\"color\"/>")},
      {"insert-table settings with lowered cells", nullptr,
       [](TrvActionInsertTable& a) { a.CellBorderStyle = TRVTableBorderStyle::rvtbLowered; },
       QStringLiteral("<table cellborderstyle=\"lowered\"/>")},
      {"colour border style", [](TRVTableItemInfo& t) { t.BorderStyle = TRVTableBorderStyle::rvtbColor; }, {},
       QStringLiteral("<table borderstyle=\"color\"/>")},
      {"only the left border hidden", [](TRVTableItemInfo& t) { t.VisibleBorders.Left = false; }, {},
       QStringLiteral("<table><visibleborders left=\"false\"/></table>")},
      {"default options plus hidden grid lines", [](TRVTableItemInfo& t) { t.Options |= rvtoHideGridLines; }, {},
       QStringLiteral("<table><options hidegridlines=\"true\"/></table>")},
      {"white rows kept, white table colour and no colour not written",
       [](TRVTableItemInfo& t) {
         // The default of this entry is clWindow, whose RGB is white too, so nothing is written.
         t.Colors[0] = clWhite;    // the RGB of clWindow
         // The same white as above, but the default here is no colour, so it counts as a
         // difference and is written.
         t.Colors[5] = clWhite;    // heading row, default no colour
         // No colour against a default that has one must be written, and it comes out as #FFFFFF.
         t.Colors[1] = clNone;     // border colour, default clWindowText
         t.Colors[15] = clWindow;  // cell override, default no colour
       },
       {},
       QStringLiteral("<table bordercolor=\"#FFFFFF\" headingrowcolor=\"#FFFFFF\" celloverridecolor=\"#FFFFFF\"/>")},
      {"every table item attribute, in order",
       [](TRVTableItemInfo& t) {
         // Entry k gets the grey whose three bytes are k + 1, so each attribute shows which entry
         // it came from. Entry 13 gives #0E0E0E in vrulecolor, which the text places before
         // headingrowcolor, entry 5: the order of the text is not that of the array.
         for (int k = 0; k < TRVTableItemInfo::ColorCount; ++k) t.Colors[k] = TRVColor(0x010101 * (k + 1));
         t.HeadingRowCount = 1;
         t.RowBandSize = 2;
         t.ColBandSize = 3;
         t.Opacity = 40000;
         t.BackgroundStyle = TRVItemBackgroundStyle::rvbsTiled;
         // Replaces the default options. Editing is on by default and stays unwritten, the four
         // sizing and selecting options that are now missing become false, and the added one
         // becomes true.
         t.Options = rvtoEditing | rvtoIgnoreContentHeight;
         // Dropping the two default print options writes them as false; the new one is written as
         // true.
         t.PrintOptions = rvtoContinue;
         t.BestWidth = -50;
         t.BorderWidth = 2;
         t.BorderStyle = TRVTableBorderStyle::rvtbLoweredColor;
         t.BorderVSpacing = 3;
         t.BorderHSpacing = 4;
         // Left and right are hidden, since the members run left, top, right, bottom. The text
         // puts right before left.
         t.VisibleBorders = {false, true, false, true};
         t.CellHPadding = 5;
         t.CellVPadding = 6;
         t.CellBorderWidth = 1;
         t.CellVSpacing = 7;
         t.CellHSpacing = 8;
         t.CellBorderStyle = TRVTableBorderStyle::rvtbRaisedColor;
         t.VRuleWidth = 1;
         t.HRuleWidth = 2;
         t.VOutermostRule = true;
         t.HOutermostRule = true;
       },
       {},
       QStringLiteral("<table color=\"#010101\" bordercolor=\"#020202\" borderlightcolor=\"#030303\" "
                      "cellbordercolor=\"#040404\" cellborderlightcolor=\"#050505\" vrulecolor=\"#0E0E0E\" "
                      "hrulecolor=\"#0F0F0F\" headingrowcolor=\"#060606\" lastrowcolor=\"#070707\" "
                      "oddrowscolor=\"#080808\" evenrowscolor=\"#090909\" firstcolumncolor=\"#0A0A0A\" "
                      "lastcolumncolor=\"#0B0B0B\" oddcolumnscolor=\"#0C0C0C\" evencolumnscolor=\"#0D0D0D\" "
                      "celloverridecolor=\"#101010\" headingrowcount=\"1\" rowbandsize=\"2\" colbandsize=\"3\" "
                      "opacity=\"40000\" backgroundstyle=\"tiled\" bestwidth=\"-50\" borderwidth=\"2\" "
                      "borderstyle=\"loweredcolor\" bordervspacing=\"3\" borderhspacing=\"4\" cellhpadding=\"5\" "
                      "cellvpadding=\"6\" cellborderwidth=\"1\" cellvspacing=\"7\" cellhspacing=\"8\" "
                      "cellborderstyle=\"raisedcolor\" vrulewidth=\"1\" hrulewidth=\"2\" voutermostrule=\"true\" "
                      "houtermostrule=\"true\"><options rowsizing=\"false\" colsizing=\"false\" rowselect=\"false\" "
                      "colselect=\"false\" ignorecontentheight=\"true\"/><printoptions halftoneborders=\"false\" "
                      "rowsplit=\"false\" continue=\"true\"/><visibleborders right=\"false\" left=\"false\"/></table>")},
      {"the insert-table settings' own attributes, not the background", nullptr,
       [](TrvActionInsertTable& a) {
         // A changed background style must leave no trace, because the settings' XML has no
         // attribute for it, unlike that of a table item.
         a.BackgroundStyle = TRVItemBackgroundStyle::rvbsStretched;
         // Zero is not the default width, so it must be written out and not be taken for a missing
         // value.
         a.BorderWidth = 0;
         a.CellBorderWidth = 0;
         // Written because the settings start with the coloured style; a table item with the same
         // value would write nothing.
         a.BorderStyle = TRVTableBorderStyle::rvtbRaised;
         a.RowsKeepTogether = true;
         a.RowsVAlign = TRVCellVAlign::rvcVDefault;
         // The first two flags are the defaults, so just the third ends up in the printoptions
         // element.
         a.TablePrintOptions = rvtoHalftoneBorders | rvtoRowsSplit | rvtoWhiteBackground;
       },
       QStringLiteral("<table borderwidth=\"0\" borderstyle=\"raised\" cellborderwidth=\"0\" "
                      "cellborderstyle=\"color\" rowskeeptogether=\"true\" rowsvalign=\"vdefault\">"
                      "<printoptions whitebackground=\"true\"/></table>")},
  };
  Svc s;
  QStringList written;
  for (const TableCase& c : cases) {
    QString text;
    // An empty std::function converts to false, which sends the rows with nullptr to the other
    // branch.
    if (c.Table) {
      // The number of rows and columns has no influence on the text.
      TRVTableItemInfo t(2, 2);
      c.Table(t);
      text = s.X.SerializeTable(&t);
    } else {
      TrvActionInsertTable a;
      a.BestWidth = 0;  // the XML's default (the program's is the text width)
      c.Action(a);
      text = s.X.SerializeActionInsertTable(&a);
    }
    EXPECT_EQ(Root(text), c.Expected) << c.Name << "\n" << qPrintable(Root(text));
    written << text;
  }
  EXPECT_TRUE(s.Log->Lines.isEmpty());
  ExpectWellFormed(written);
}

namespace {

// One row of the reading test. Check gets the template after the XML was read over the values that
// the loop puts in beforehand.
struct ReadCase {
  const char* Name;
  const char* Xml;
  std::function<void(const TRVStyleTemplate&)> Check;
};

}  // namespace

// A flag records that the attribute was present, not that its value could be read. Words such as
// kinds and alignments must match exactly, while Booleans are read without regard to case.
TEST(RichViewXml, StyleTemplatesReadMalformedValuesAsDefaultsAndTheirFlagsAsFound) {
  // Builds the expected set from property indexes. It serves for paragraph flags as well, since
  // both sets have the same type.
  const auto font = [](std::initializer_list<int> aFlags) {
    TRVPropertySet set = 0;
    for (int f : aFlags) set |= RVProp(f);
    return set;
  };
  const ReadCase cases[] = {
      {"bold TRUE", "<style name='A'><font bold='TRUE'/></style>",
       [&](const TRVStyleTemplate& t) {
         EXPECT_TRUE(t.TextStyle.IsBold());
         // An exact comparison, so it also proves that the font name flag set before reading is
         // gone.
         EXPECT_EQ(t.ValidTextProperties, font({rvfiBold}));
         EXPECT_EQ(t.ValidParaProperties, 0u);
       }},
      {"bold blank 1 blank", "<style name='A'><font bold=' 1 '/></style>",
       [](const TRVStyleTemplate& t) { EXPECT_TRUE(t.TextStyle.IsBold()); }},
      {"bold yes: the default, flag all the same", "<style name='A'><font bold='yes' italic='1'/></style>",
       [&](const TRVStyleTemplate& t) {
         // A Boolean that can't be read gives the default, false, but its attribute was there, so
         // the flag is set next to italic's.
         EXPECT_FALSE(t.TextStyle.IsBold());
         EXPECT_TRUE(t.TextStyle.IsItalic());
         EXPECT_EQ(t.ValidTextProperties, font({rvfiBold, rvfiItalic}));
       }},
      {"words are exact", "<style name='A' kind='Paragraph'><font bidimode='LTR' script='Sub'/></style>",
       [&](const TRVStyleTemplate& t) {
         // The capital letter keeps the word from matching, and the kind falls back to its
         // default.
         EXPECT_EQ(t.Kind, TRVStyleTemplateKind::rvstkParaText);
         EXPECT_EQ(t.TextStyle.BiDiMode, TRVBiDiMode::rvbdUnspecified);
         EXPECT_EQ(t.TextStyle.SubSuperScriptType, TRVSubSuperScriptType::rvsssNormal);
         EXPECT_EQ(t.ValidTextProperties, font({rvfiBiDiMode, rvfiSubSuperScriptType}));
       }},
      {"size then sizedouble, which wins; integers trimmed", "<style name='A'><font size='12' sizedouble='23' charscale=' 80 '/></style>",
       [&](const TRVStyleTemplate& t) {
         // Size 12 would give 24, then sizedouble sets 23. Both attributes raise the same flag,
         // rvfiSize.
         EXPECT_EQ(t.TextStyle.SizeDouble, 23);
         EXPECT_EQ(t.TextStyle.CharScale, 80);
         EXPECT_EQ(t.ValidTextProperties, font({rvfiSize, rvfiCharScale}));
       }},
      {"colours: mixed case, five digits, a colour word, a malformed integer",
       "<style name='A'><font color='#aBcDeF' backcolor='#12345' hovercolor='red' jumpcursor='x'/></style>",
       [&](const TRVStyleTemplate& t) {
         // The digits are AB red, CD green and EF blue, which turn into 0xEFCDAB with red in the
         // lowest byte.
         EXPECT_EQ(t.TextStyle.Color, TRVColor(0xEFCDAB));
         // Five digits are no colour value, and neither is a word such as red, so both colours get
         // the default.
         EXPECT_EQ(t.TextStyle.BackColor, clNone);
         EXPECT_EQ(t.TextStyle.HoverColor, clNone);
         EXPECT_EQ(t.TextStyle.JumpCursor, 101);
       }},
      {"kind text, quick access 0, the other root name, the two docx flags",
       "<other name='B' kind='text' quickaccess='0'><font docxinruncode='true'/></other>",
       [&](const TRVStyleTemplate& t) {
         // The name of the root element is not checked; its attributes count.
         EXPECT_EQ(t.Name, QStringLiteral("B"));
         EXPECT_EQ(t.Kind, TRVStyleTemplateKind::rvstkText);
         EXPECT_FALSE(t.QuickAccess);
         EXPECT_EQ(t.TextStyle.Options, rvteoDocXInRunCode);
         // The option read is the in-run one, yet its flag is the one shared with docxcode.
         EXPECT_EQ(t.ValidTextProperties, font({rvfiDocXCode}));
       }},
      {"alignment Center, keeplinestogether ignored, keeplinetogether read",
       "<style name='A'><paragraph alignment='Center' keeplinestogether='true' widoworphancontrol='true'/></style>",
       [&](const TRVStyleTemplate& t) {
         EXPECT_EQ(t.ParaStyle.Alignment, TRVAlignment::rvaLeft);
         // The plural keeplinestogether is an unknown attribute: it sets neither the option nor
         // its flag.
         EXPECT_EQ(t.ParaStyle.Options, rvpaoWidowOrphanControl);
         EXPECT_EQ(t.ValidParaProperties, font({rvpiAlignment, rvpiWidowOrphanControl}));
       }},
      {"keeplinetogether", "<style name='A'><paragraph keeplinetogether='true'/></style>",
       [&](const TRVStyleTemplate& t) {
         EXPECT_EQ(t.ParaStyle.Options, rvpaoKeepLinesTogether);
         EXPECT_EQ(t.ValidParaProperties, font({rvpiKeepLinesTogether}));
       }},
      {"offsetleft x: 1 in borders, 0 in background",
       "<style name='A'><paragraph><borders offsetleft='x'/><background offsetleft='x'/></paragraph></style>",
       [&](const TRVStyleTemplate& t) {
         // The same malformed value gives different results because the two elements have
         // different defaults for their offsets.
         EXPECT_EQ(t.ParaStyle.Border.BorderOffsets.Left, 1);
         EXPECT_EQ(t.ParaStyle.Background.BorderOffsets.Left, 0);
         EXPECT_EQ(t.ValidParaProperties, font({rvpiBorder_BO_Left, rvpiBackground_BO_Left}));
       }},
      {"two borders: both applied, the second wins; empty borders add nothing",
       "<style name='A'><paragraph><borders width='3' style='double'/><Borders width='9'/><borders/>"
       "<borders width='4' color='#00FF00'/></paragraph></style>",
       [&](const TRVStyleTemplate& t) {
         // The elements are applied in document order: 3, then 4. The one with 9 is skipped
         // because of its capital letter, since element names must match exactly.
         EXPECT_EQ(t.ParaStyle.Border.Width, 4);
         // Comes from the first element. A later borders element changes just the attributes it
         // has and doesn't reset the others.
         EXPECT_EQ(t.ParaStyle.Border.Style, TRVBorderStyle::rvbDouble);
         EXPECT_EQ(t.ParaStyle.Border.Color, TRVColor(0x00FF00));
         EXPECT_EQ(t.ValidParaProperties, font({rvpiBorder_Width, rvpiBorder_Style, rvpiBorder_Color}));
       }},
      {"tabs without tab empty the tabs and add the flag", "<style name='A'><paragraph><tabs/></paragraph></style>",
       [&](const TRVStyleTemplate& t) {
         // An empty tabs element clears the list, including the tab added before reading. A
         // missing one leaves the list alone, as the last case shows.
         EXPECT_TRUE(t.ParaStyle.Tabs.isEmpty());
         EXPECT_EQ(t.ValidParaProperties, font({rvpiTabs}));
       }},
      {"tabs: words, leaders, a second tabs replaces the first",
       "<style name='A'><paragraph><tabs><tab position='5'/></tabs><tabs><tab position='30' alignment='Right'/>"
       "<tab position='10' alignment='center' leader='-'/><other/></tabs></paragraph></style>",
       [&](const TRVStyleTemplate& t) {
         // An ASSERT, because the next lines index the list and would read past its end if it were
         // shorter.
         ASSERT_EQ(t.ParaStyle.Tabs.size(), 2);
         // The tabs are kept in order of position, so the tab at 10 comes first although it was
         // written after the one at 30.
         EXPECT_EQ(t.ParaStyle.Tabs[0], (TRVTabInfo{10, TRVTabAlign::rvtaCenter, QStringLiteral("-")}));
         // "Right" with a capital is not recognised and becomes left. The tab at 5 from the first
         // tabs element is gone.
         EXPECT_EQ(t.ParaStyle.Tabs[1], (TRVTabInfo{30, TRVTabAlign::rvtaLeft, QString()}));
       }},
      {"no font and no paragraph: empty sets, properties kept", "<style name='A'/>",
       [&](const TRVStyleTemplate& t) {
         // Both sets are replaced even if neither element exists, while the size and the tab set
         // before reading are still there.
         EXPECT_EQ(t.ValidTextProperties, 0u);
         EXPECT_EQ(t.ValidParaProperties, 0u);
         EXPECT_EQ(t.TextStyle.SizeDouble, 30);
         EXPECT_EQ(t.ParaStyle.Tabs.size(), 1);
       }},
  };
  Svc s;
  for (const ReadCase& c : cases) {
    // The old name and the values below stand for a template that is already in use, so each case
    // shows what reading replaces and what it keeps.
    TRVStyleTemplate t = Template("Old");
    // Validity sets are replaced; properties absent from the XML are kept.
    t.ValidTextProperties = RVProp(rvfiFontName);
    t.ValidParaProperties = RVProp(rvpiLeftIndent);
    t.TextStyle.SizeDouble = 30;
    t.ParaStyle.AddTab(50, TRVTabAlign::rvtaRight, QString());
    s.X.DeserializeStyleTemplate(&t, QString::fromUtf8(c.Xml));
    // Adds the name of the case to each failure reported inside Check.
    SCOPED_TRACE(c.Name);
    c.Check(t);
  }
  EXPECT_TRUE(s.Log->Lines.isEmpty());
}

namespace {

// One XML text read into both kinds of object, with a check for each, since the same words can
// have different effects.
struct TableReadCase {
  const char* Name;
  const char* Xml;
  std::function<void(const TRVTableItemInfo&)> Table;
  std::function<void(const TrvActionInsertTable&)> Action;
};

}  // namespace

// Unlike the words of style templates, those of tables are matched without regard to case. A word
// that is not listed gives the default of the object being read.
TEST(RichViewXml, TablesReadWordsWithoutRegardToCaseAndIgnoreTheOtherObjectsWords) {
  const TableReadCase cases[] = {
      {"rowsvalign Middle, borderstyle LOWERED", "<table rowsvalign='Middle' borderstyle='LOWERED'/>",
       [](const TRVTableItemInfo& t) { EXPECT_EQ(t.BorderStyle, TRVTableBorderStyle::rvtbLowered); },
       [](const TrvActionInsertTable& a) {
         // The capital in "Middle" makes no difference here, whereas "Center" in a style's
         // alignment is refused.
         EXPECT_EQ(a.RowsVAlign, TRVCellVAlign::rvcMiddle);
         EXPECT_EQ(a.BorderStyle, TRVTableBorderStyle::rvtbLowered);
       }},
      {"rowsvalign centre, unlisted border style", "<table rowsvalign='centre' borderstyle='sunken' cellborderstyle='x'/>",
       [](const TRVTableItemInfo& t) {
         // The same unlisted word gives raised for a table item and coloured for the settings, so
         // the two readers can't share one default.
         EXPECT_EQ(t.BorderStyle, TRVTableBorderStyle::rvtbRaised);
         EXPECT_EQ(t.CellBorderStyle, TRVTableBorderStyle::rvtbLowered);
       },
       [](const TrvActionInsertTable& a) {
         EXPECT_EQ(a.RowsVAlign, TRVCellVAlign::rvcTop);
         EXPECT_EQ(a.BorderStyle, TRVTableBorderStyle::rvtbColor);
         EXPECT_EQ(a.CellBorderStyle, TRVTableBorderStyle::rvtbColor);
       }},
      {"the other object's words are ignored",
       "<table celloverridecolor='#FF0000' backgroundstyle='Tiled' rowsvalign='bottom' rowskeeptogether='true'/>",
       [](const TRVTableItemInfo& t) {
         EXPECT_EQ(t.Colors[15], TRVColor(0x0000FF));
         EXPECT_EQ(t.BackgroundStyle, TRVItemBackgroundStyle::rvbsTiled);
       },
       [](const TrvActionInsertTable& a) {
         // Still the value set before reading, because the settings have no such attribute and
         // pass over it.
         EXPECT_EQ(a.BackgroundStyle, TRVItemBackgroundStyle::rvbsCentered);
         EXPECT_EQ(a.RowsVAlign, TRVCellVAlign::rvcBottom);
         EXPECT_TRUE(a.RowsKeepTogether);
       }},
      {"visibleborders left false alone; options with one attribute; malformed values",
       "<table color='blue' opacity='half' voutermostrule='maybe'><visibleborders left='false'/>"
       "<options editing='0'/><printoptions continue='TRUE'/></table>",
       [](const TRVTableItemInfo& t) {
         // Left comes from the XML, while Top is the value set before reading, since the element
         // doesn't mention it. The other two were visible all along.
         EXPECT_EQ(t.VisibleBorders, (TRVBooleanRect{false, false, true, true}));
         // Each option attribute switches its own flag in the existing set, so the other defaults
         // stay.
         EXPECT_EQ(t.Options, quint16(rvtoDefaultOptions & ~rvtoEditing));
         EXPECT_EQ(t.PrintOptions, quint8(rvtoDefaultPrintOptions | rvtoContinue));
         EXPECT_EQ(t.Colors[0], clWindow);
         // The opacity was 5 before reading. A malformed value puts the default back, while a
         // missing attribute would have kept the 5.
         EXPECT_EQ(t.Opacity, 100000);
         EXPECT_FALSE(t.VOutermostRule);
       },
       [](const TrvActionInsertTable& a) {
         EXPECT_EQ(a.VisibleBorders, (TRVBooleanRect{false, false, true, true}));
         EXPECT_EQ(a.TableOptions, quint16(rvtoDefaultOptions & ~rvtoEditing));
         EXPECT_EQ(a.Color, clWindow);
       }},
  };
  Svc s;
  for (const TableReadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVTableItemInfo t;
    t.Colors[15] = 0x0000FF;
    // Away from the default so that the case with the malformed opacity can tell a reset from a
    // value left alone.
    t.Opacity = 5;
    t.VisibleBorders.Top = false;  // the reader leaves it alone
    s.X.DeserializeTable(&t, QString::fromUtf8(c.Xml));
    c.Table(t);
    TrvActionInsertTable a;
    // Away from the default, to show that the settings' reader ignores the attribute.
    a.BackgroundStyle = TRVItemBackgroundStyle::rvbsCentered;
    a.VisibleBorders.Top = false;
    s.X.DeserializeActionInsertTable(&a, QString::fromUtf8(c.Xml));
    c.Action(a);
  }
  EXPECT_TRUE(s.Log->Lines.isEmpty());
}

namespace {

// A table item with every property of the table XML away from its default.
void SetEveryTableProperty(TRVTableItemInfo& t) {
  // Neighbouring entries differ by one, so two attributes mixed up between writer and reader would
  // show as unequal colours.
  for (int k = 0; k < TRVTableItemInfo::ColorCount; ++k) t.Colors[k] = TRVColor(0x102030 + k);
  t.Colors[6] = clWhite;      // last row: white, default no colour
  t.Colors[7] = clHighlight;  // comes back as its RGB
  t.Colors[8] = clNone;       // default no colour: not written, kept
  t.HeadingRowCount = 2;
  t.RowBandSize = 3;
  t.ColBandSize = 4;
  t.Opacity = 77;
  t.BackgroundStyle = TRVItemBackgroundStyle::rvbsCentered;
  // None of the default options is among these. The round trip therefore has to write false for
  // the defaults as well as true for the new ones.
  t.Options = rvtoNoCellSelect | rvtoRTFSaveCellPixelBestWidth | rvtoRTFAllowAutofit | rvtoOverlappingCorners |
              rvtoCellBelowBorders | rvtoIgnoreContentWidth;
  t.PrintOptions = rvtoWhiteBackground;
  t.BestWidth = 480;
  t.BorderWidth = 3;
  t.BorderStyle = TRVTableBorderStyle::rvtbColor;
  // A negative spacing and, below, a zero must both survive; neither may be read as missing.
  t.BorderVSpacing = -1;
  t.BorderHSpacing = 0;
  t.VisibleBorders = {true, false, true, false};
  t.CellHPadding = 9;
  t.CellVPadding = 8;
  t.CellBorderStyle = TRVTableBorderStyle::rvtbRaised;
  t.CellBorderWidth = 2;
  t.CellVSpacing = 0;
  t.CellHSpacing = 1;
  t.HRuleWidth = 4;
  t.VRuleWidth = 5;
  t.VOutermostRule = true;
  t.HOutermostRule = true;
}

// Compares the properties that SetEveryTableProperty sets, and nothing about rows or cells. A new
// property has to be added in both places, or its round trip goes unchecked. EXPECT throughout
// lets one run list all the differences.
void ExpectSameTableProperties(const TRVTableItemInfo& a, const TRVTableItemInfo& b) {
  for (int k = 0; k < TRVTableItemInfo::ColorCount; ++k) EXPECT_EQ(a.Colors[k], b.Colors[k]) << "colour " << k;
  EXPECT_EQ(a.HeadingRowCount, b.HeadingRowCount);
  EXPECT_EQ(a.RowBandSize, b.RowBandSize);
  EXPECT_EQ(a.ColBandSize, b.ColBandSize);
  EXPECT_EQ(a.Opacity, b.Opacity);
  EXPECT_EQ(a.BackgroundStyle, b.BackgroundStyle);
  EXPECT_EQ(a.Options, b.Options);
  EXPECT_EQ(a.PrintOptions, b.PrintOptions);
  EXPECT_EQ(a.BestWidth, b.BestWidth);
  EXPECT_EQ(a.BorderWidth, b.BorderWidth);
  EXPECT_EQ(a.BorderStyle, b.BorderStyle);
  EXPECT_EQ(a.BorderVSpacing, b.BorderVSpacing);
  EXPECT_EQ(a.BorderHSpacing, b.BorderHSpacing);
  EXPECT_EQ(a.VisibleBorders, b.VisibleBorders);
  EXPECT_EQ(a.CellHPadding, b.CellHPadding);
  EXPECT_EQ(a.CellVPadding, b.CellVPadding);
  EXPECT_EQ(a.CellBorderStyle, b.CellBorderStyle);
  EXPECT_EQ(a.CellBorderWidth, b.CellBorderWidth);
  EXPECT_EQ(a.CellVSpacing, b.CellVSpacing);
  EXPECT_EQ(a.CellHSpacing, b.CellHSpacing);
  EXPECT_EQ(a.HRuleWidth, b.HRuleWidth);
  EXPECT_EQ(a.VRuleWidth, b.VRuleWidth);
  EXPECT_EQ(a.VOutermostRule, b.VOutermostRule);
  EXPECT_EQ(a.HOutermostRule, b.HOutermostRule);
}

}  // namespace

TEST(RichViewXml, TableItemsAndInsertTableSettingsSurviveTheirTextForm) {
  Svc s;
  TRVTableItemInfo original(3, 2);
  SetEveryTableProperty(original);
  const QString text = s.X.SerializeTable(&original);
  // Created with another size on purpose, for the check of the row count below.
  TRVTableItemInfo back(1, 1);
  s.X.DeserializeTable(&back, text);
  // Starts from the original, then changes the one value that the text can't keep: a system colour
  // comes back as a plain RGB value.
  TRVTableItemInfo expected = original;
  expected.Colors[7] = XqvColorToRGB(clHighlight);
  ExpectSameTableProperties(back, expected);
  EXPECT_EQ(back.Colors[6], clWhite);  // pure white survives
  EXPECT_FALSE(text.contains(QStringLiteral("evenrowscolor")));  // no colour is not written
  EXPECT_EQ(back.RowCount(), 1);                                   // rows and cells are not part of it

  // The second round trip goes through the settings' own reader and writer, with values away from
  // their defaults, among them white, zero widths and empty option sets.
  TrvActionInsertTable action;
  action.Color = 0x00FF00;
  action.HeadingRowColor = clWhite;
  // Replaces the default options, so the text must switch those off as well.
  action.TableOptions = rvtoHideGridLines;
  action.TablePrintOptions = 0;
  action.BorderStyle = TRVTableBorderStyle::rvtbRaisedColor;
  action.CellBorderStyle = TRVTableBorderStyle::rvtbLowered;
  action.VisibleBorders = {false, false, false, false};
  action.RowsVAlign = TRVCellVAlign::rvcBottom;
  action.RowsKeepTogether = true;
  action.HeadingRowCount = 1;
  action.BestWidth = -60;
  action.BorderWidth = 0;
  action.CellHPadding = 4;
  action.HOutermostRule = true;
  const QString actionText = s.X.SerializeActionInsertTable(&action);
  TrvActionInsertTable actionBack;
  s.X.DeserializeActionInsertTable(&actionBack, actionText);
  // Comparing the text again also covers properties without a line of their own below, such as the
  // number of heading rows.
  EXPECT_EQ(s.X.SerializeActionInsertTable(&actionBack), actionText);
  EXPECT_EQ(actionBack.Color, TRVColor(0x00FF00));
  EXPECT_EQ(actionBack.HeadingRowColor, clWhite);
  EXPECT_EQ(actionBack.TableOptions, quint16(rvtoHideGridLines));
  // An empty set survives because the two default print options are written as false.
  EXPECT_EQ(actionBack.TablePrintOptions, 0);
  EXPECT_EQ(actionBack.BorderStyle, TRVTableBorderStyle::rvtbRaisedColor);
  EXPECT_EQ(actionBack.CellBorderStyle, TRVTableBorderStyle::rvtbLowered);
  EXPECT_EQ(actionBack.VisibleBorders, (TRVBooleanRect{false, false, false, false}));
  EXPECT_EQ(actionBack.RowsVAlign, TRVCellVAlign::rvcBottom);
  EXPECT_TRUE(actionBack.RowsKeepTogether);
  EXPECT_EQ(actionBack.BestWidth, -60);
  EXPECT_EQ(actionBack.BorderWidth, 0);
  EXPECT_EQ(actionBack.CellHPadding, 4);
  EXPECT_TRUE(actionBack.HOutermostRule);

  // A style template with every property: the same text again after reading.
  TRVStyleTemplate style = Template("Heading 1");
  style.Kind = TRVStyleTemplateKind::rvstkPara;
  style.QuickAccess = false;
  style.ValidTextProperties = RVProp(rvfiFontName) | RVProp(rvfiSize) | RVProp(rvfiBold) | RVProp(rvfiBackColor) |
                              RVProp(rvfiUnderlineType);
  style.ValidParaProperties = RVProp(rvpiSpaceBefore) | RVProp(rvpiBorder_Style) | RVProp(rvpiTabs);
  // Quotes, angle brackets and an ampersand must be escaped in an attribute and come back
  // unchanged.
  style.TextStyle.FontName = QStringLiteral("Serif \"Pro\" <x> & y");
  // An odd value, so this passes through sizedouble.
  style.TextStyle.SizeDouble = 33;
  style.TextStyle.Style = fsBold;
  style.TextStyle.BackColor = clWhite;
  style.TextStyle.UnderlineType = TRVUnderlineType::rvutDashed;
  style.ParaStyle.SpaceBefore = 12;
  style.ParaStyle.Border.Style = TRVBorderStyle::rvbSingle;
  // A leader outside Latin-1 checks the encoding in both directions.
  style.ParaStyle.AddTab(20, TRVTabAlign::rvtaRight, QStringLiteral("\u2026"));
  const QString styleText = s.X.SerializeStyleTemplate(&style, QStringLiteral("Normal"), QString());
  TRVStyleTemplate styleBack;
  s.X.DeserializeStyleTemplate(&styleBack, styleText);
  // The parent's name is passed again, because it is an argument of the serializer and is not
  // taken from the template that was read.
  EXPECT_EQ(s.X.SerializeStyleTemplate(&styleBack, QStringLiteral("Normal"), QString()), styleText);
  EXPECT_EQ(styleBack.Name, style.Name);
  EXPECT_EQ(styleBack.TextStyle.FontName, style.TextStyle.FontName);
  EXPECT_EQ(styleBack.TextStyle.SizeDouble, 33);
  EXPECT_EQ(styleBack.TextStyle.BackColor, clWhite);
  EXPECT_EQ(styleBack.ValidTextProperties, style.ValidTextProperties);
  EXPECT_EQ(styleBack.ValidParaProperties, style.ValidParaProperties);
  EXPECT_EQ(styleBack.ParaStyle.Tabs, style.ParaStyle.Tabs);
  EXPECT_TRUE(s.Log->Lines.isEmpty());
  ExpectWellFormed({text, actionText, styleText});
}

// The two ways in treat errors differently. The text forms drop them without throwing or logging,
// so the object keeps what it had up to that point; the element forms pass them on as exceptions.
TEST(RichViewXml, HostileTextIsDroppedByTheTextFormsWhileTheElementFormsRaise) {
  Svc s;
  // Well-formed, but nested 10,000 levels deep.
  const QString deep = QStringLiteral("<style name='Deep'>") + QStringLiteral("<a>").repeated(10000) +
                       QStringLiteral("</a>").repeated(10000) + QStringLiteral("</style>");
  // Nested entities, each repeating the previous one ten times: 10 characters in a, 100 in b,
  // 1,000 in c and 10,000 in d. A text like this must be refused whole.
  const QString laughs = QStringLiteral(
      "<?xml version='1.0'?><!DOCTYPE style [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
      "<style name='&d;'><font bold='true'/></style>");
  // The fourth text is well-formed and fails as a style because it has no name. For the tables it
  // is readable but holds nothing they know, so they stay at their defaults too.
  const QStringList unchanged = {QString(), QStringLiteral("   "), QStringLiteral("<style name='X'><font"),
                                 QStringLiteral("<style><font bold='true'/></style>"), laughs, deep,
                                 QStringLiteral("not xml at all")};
  const TRVTableItemInfo freshTable;
  const TrvActionInsertTable freshAction;
  for (const QString& text : unchanged) {
    TRVStyleTemplate t = Template("Kept");
    t.ValidTextProperties = RVProp(rvfiItalic);
    s.X.DeserializeStyleTemplate(&t, text);
    EXPECT_EQ(t.Name, QStringLiteral("Kept")) << qPrintable(text.left(60));
    // The flag survives because the sets are replaced during a read that gets that far, and none
    // of these texts does.
    EXPECT_EQ(t.ValidTextProperties, RVProp(rvfiItalic));
    EXPECT_FALSE(t.TextStyle.IsBold());
    TRVTableItemInfo table;
    s.X.DeserializeTable(&table, text);
    TrvActionInsertTable action;
    s.X.DeserializeActionInsertTable(&action, text);
    // Comparing with the text of an untouched object covers all the properties that the XML knows
    // in one step.
    EXPECT_EQ(s.X.SerializeTable(&table), s.X.SerializeTable(&freshTable));
    EXPECT_EQ(s.X.SerializeActionInsertTable(&action), s.X.SerializeActionInsertTable(&freshAction));
  }
  // A table text nested too deep is refused whole: nothing of it is read.
  TRVTableItemInfo table;
  s.X.DeserializeTable(&table, QStringLiteral("<table opacity='5'>") + QStringLiteral("<a>").repeated(300) +
                                   QStringLiteral("</a>").repeated(300) + QStringLiteral("</table>"));
  // The opacity stands on the root element, outside the nesting, and is still not taken over.
  EXPECT_EQ(table.Opacity, 100000);

  // "quickaccess" that is no Boolean: name and kind are set, the rest not.
  const QString badQuickAccess =
      QStringLiteral("<style name='New' kind='text' quickaccess='maybe'><font bold='true'/></style>");
  // The paragraph flag set below shows where reading stops.
  TRVStyleTemplate t = Template("Old");
  t.ValidParaProperties = RVProp(rvpiAlignment);
  s.X.DeserializeStyleTemplate(&t, badQuickAccess);
  // Name and kind are read before quickaccess, so they have changed by the time the error occurs.
  EXPECT_EQ(t.Name, QStringLiteral("New"));
  EXPECT_EQ(t.Kind, TRVStyleTemplateKind::rvstkText);
  EXPECT_TRUE(t.QuickAccess);
  EXPECT_FALSE(t.TextStyle.IsBold());
  EXPECT_EQ(t.ValidTextProperties, 0u);
  // Reading stopped before the sets were replaced, so the old flag is still there.
  EXPECT_EQ(t.ValidParaProperties, RVProp(rvpiAlignment));
  EXPECT_TRUE(s.Log->Lines.isEmpty());  // the text forms report nothing

  // The element forms raise.
  pugi::xml_document doc;
  // The same document object is loaded again for each of the texts below and then holds the new
  // one.
  XqvXmlLoad(doc, badQuickAccess);
  TRVStyleTemplate e = Template("Old");
  EXPECT_THROW(s.X.DeserializeStyleTemplate(&e, doc.document_element()), EConvertError);
  // The exception doesn't undo what was already read: the new name stays, just as in the text
  // form.
  EXPECT_EQ(e.Name, QStringLiteral("New"));
  XqvXmlLoad(doc, QStringLiteral("<style kind='text'><font bold='true'/></style>"));
  TRVStyleTemplate n = Template("Old");
  // A try block instead of EXPECT_THROW, because the exact message matters here.
  try {
    s.X.DeserializeStyleTemplate(&n, doc.document_element());
    ADD_FAILURE() << "no error for a missing name";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Invalid style XML: name attribute missing"));
  }
  EXPECT_EQ(n.Name, QStringLiteral("Old"));
  // The kind in the XML is text, but the missing name is found first, so nothing has been changed.
  EXPECT_EQ(n.Kind, TRVStyleTemplateKind::rvstkParaText);
  for (const char* number : {"1", "-2.5", "0"}) {
    XqvXmlLoad(doc, QStringLiteral("<style name='A' quickaccess='%1'/>").arg(QLatin1String(number)));
    const bool expected = qstrcmp(number, "0") != 0;  // a number: zero is false
    TRVStyleTemplate q = Template();
    // Starts with the opposite value, so the check fails if the attribute is not read.
    q.QuickAccess = !expected;
    s.X.DeserializeStyleTemplate(&q, doc.document_element());
    EXPECT_EQ(q.QuickAccess, expected) << number;
  }
}

// Each entry point has to report an object of the wrong class with one log line, without throwing
// and without touching either the object or the document.
TEST(RichViewXml, ObjectsOfTheWrongClassAreLoggedAndLeftAlone) {
  Svc s;
  TRVStyleTemplate style = Template();
  TRVTableItemInfo table;
  TrvActionInsertTable action;
  QObject other;
  // The class is right, but a const template can't be filled, so reading into it is reported like
  // a wrong class.
  const TRVStyleTemplate& constStyle = style;
  // Pointers of a base type. With them the check has to go by the object's real class, not by the
  // type of the pointer.
  TCustomRVItemInfo* tableAsItem = &table;
  QObject* actionAsObject = &action;
  pugi::xml_document doc;
  // Source for the reading calls and at the same time target for the writing ones. A refused call
  // must leave it as it is, or root would no longer refer to a valid element for the calls that
  // follow.
  XqvXmlLoad(doc, QStringLiteral("<style name='Changed'/>"));
  const pugi::xml_node root = doc.document_element();
  const QString notStyle = QStringLiteral("Object passed as parameter is not a TRVStyleTemplate");
  const QString notTable = QStringLiteral("Object passed as parameter is not a TRVTableItemInfo");
  const QString notAction = QStringLiteral("Object passed as parameter is not a TrvActionInsertTable");
  // Pairs a call with the message it must log. The calls run later in the loop, and their captures
  // by reference stay valid because all the objects live in this test.
  struct Call {
    std::function<void()> Run;
    QString Logged;
  };
  const Call calls[] = {
      {[&] { s.X.DeserializeStyleTemplate(&table, root); }, notStyle},
      {[&] { s.X.DeserializeStyleTemplate(&constStyle, root); }, notStyle},
      {[&] { s.X.DeserializeStyleTemplate(nullptr, QStringLiteral("<style name='x'/>")); }, notStyle},
      {[&] { EXPECT_EQ(s.X.SerializeStyleTemplate(&action, QString(), QString()), kDeclaration); }, notStyle},
      {[&] { s.X.SerializeStyleTemplate(&other, doc, QString(), QString()); }, notStyle},
      {[&] { s.X.DeserializeTable(&style, root); }, notTable},
      {[&] { s.X.DeserializeTable(&action, QStringLiteral("<table/>")); }, notTable},
      {[&] { EXPECT_EQ(s.X.SerializeTable(&other), kDeclaration); }, notTable},
      {[&] { s.X.SerializeTable(nullptr, doc); }, notTable},
      {[&] { s.X.DeserializeActionInsertTable(&other, root); }, notAction},
      {[&] { s.X.DeserializeActionInsertTable(&table, QStringLiteral("<table/>")); }, notAction},
      {[&] { EXPECT_EQ(s.X.SerializeActionInsertTable(&style), kDeclaration); }, notAction},
      {[&] { s.X.SerializeActionInsertTable(tableAsItem, doc); }, notAction},
  };
  for (const Call& c : calls) {
    // Cleared for each call, so that the comparison below demands exactly one line from each.
    s.Log->Lines.clear();
    c.Run();
    EXPECT_EQ(s.Log->Lines, QStringList{c.Logged});
  }
  EXPECT_EQ(style.Name, QStringLiteral("Body"));
  // The writing calls with the wrong object must not have replaced the document element.
  EXPECT_EQ(QString::fromUtf8(doc.document_element().attribute("name").value()), QStringLiteral("Changed"));

  // Base pointers to the right objects pass.
  s.Log->Lines.clear();
  s.X.DeserializeTable(tableAsItem, QStringLiteral("<table opacity='3'/>"));
  s.X.DeserializeActionInsertTable(actionAsObject, QStringLiteral("<table opacity='4'/>"));
  EXPECT_EQ(table.Opacity, 3);
  EXPECT_EQ(action.Opacity, 4);
  EXPECT_TRUE(s.Log->Lines.isEmpty());
}

// The kind of target node decides: a document gets the result as its new root, an element gets it
// as an additional last child, and other nodes are refused with an exception.
TEST(RichViewXml, ElementFormsFillADocumentOrAppendToAnElement) {
  Svc s;
  TRVStyleTemplate style = Template("First");
  pugi::xml_document doc;
  XqvXmlLoad(doc, QStringLiteral("<old/>"));
  s.X.SerializeStyleTemplate(&style, doc, QString(), QString());
  EXPECT_STREQ(doc.document_element().name(), "style");  // replaces the document element
  EXPECT_FALSE(doc.child("old"));
  // An element as the target. The three calls below append to it, giving the order table, style,
  // table.
  pugi::xml_node parent = doc.document_element().append_child("overrides");
  TRVTableItemInfo table;
  s.X.SerializeTable(&table, parent);
  style.Name = QStringLiteral("Second");
  s.X.SerializeStyleTemplate(&style, parent, QString(), QString());
  TrvActionInsertTable action;
  s.X.SerializeActionInsertTable(&action, parent);
  // The first child is still the table written first, so the later calls have added to the element
  // and not replaced its content.
  EXPECT_STREQ(parent.first_child().name(), "table");
  EXPECT_STREQ(parent.first_child().next_sibling().attribute("name").value(), "Second");
  EXPECT_STREQ(parent.last_child().attribute("cellborderstyle").value(), "color");
  // Read from the element itself, whatever its parent.
  TRVStyleTemplate back;
  s.X.DeserializeStyleTemplate(&back, parent.first_child().next_sibling());
  EXPECT_EQ(back.Name, QStringLiteral("Second"));
  // A node that is neither a document nor an element.
  pugi::xml_node text = parent.append_child(pugi::node_pcdata);
  // An unsuitable target raises an error, unlike an object of the wrong class, which is logged.
  // The log must therefore stay empty.
  EXPECT_THROW(s.X.SerializeTable(&table, text), Exception);
  EXPECT_TRUE(s.Log->Lines.isEmpty());
}

// --- The project's insert-table settings through the real library -----------

namespace {

// Runs against the real server library and the global container, which outlives a single test,
// whereas the tests above use a service of their own.
class ProjectTableProps : public ::testing::Test {
 protected:
  void SetUp() override {
    XqvTestBus();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The guards matter because the container is shared by the whole test process: an earlier test
    // may have registered the same services already.
    if (!c.IsRegistered<IXqvServiceXml>()) RegisterServiceXml(c);
    if (!c.IsRegistered<IXqvCliServiceRichView>())
      c.RegisterInstance<IXqvCliServiceRichView>(std::make_shared<TXqvCliServiceRichView>());
    if (!c.IsRegistered<IXqvCliServiceRichViewXml>()) RegisterServiceRichViewXml(c);
    XqvRegisterFuncObjects();
    // Created after the services above are registered. The library is taken from the directory of
    // the test binaries.
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    // A fatal failure in SetUp keeps the test body from running, which would otherwise use the
    // missing object.
    ASSERT_TRUE(XqvProjects);
  }
  // Releases the connection here and not in the destructor. Members are destroyed in reverse
  // order, so dir would go first, with the connection still open on files inside it.
  void TearDown() override { m.reset(); }
  // Reads the database with a separate program, so the result doesn't depend on the library under
  // test. The line break that sqlite3 prints is trimmed off; error output is dropped, so a failed
  // query gives an empty string.
  QString Sql(const QString& aFile, const QString& aQuery) {
    return QString::fromUtf8(xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery}).out).trimmed();
  }
  std::unique_ptr<TmodDataConnection> m;
  xqvtest::TempDir dir;
};

}  // namespace

TEST_F(ProjectTableProps, AreStoredInTheProjectMetaAndReadBackAfterAReset) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString file = dir.file(QStringLiteral("tables.xqv"));
  const QString id = XqvProjects->NewProject(file);
  // Fatal, because everything that follows needs the project.
  ASSERT_FALSE(id.isEmpty());
  TrvActionInsertTable action;
  action.CellBorderStyle = TRVTableBorderStyle::rvtbLowered;
  action.HeadingRowColor = clWhite;
  action.CellHPadding = 6;
  action.VisibleBorders.Bottom = false;
  XqvSaveDefaultTableProps(action);
  // Saved and closed before the file is looked into, so the query sees the stored state and the
  // later load can't use the open project.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // The width was not set above: -100 is what the settings start with, and it is written because
  // the XML's default is 0. The other attributes are the four values changed above.
  const QString expected = QStringLiteral(
      "<?xml version=\"1.0\"?><table headingrowcolor=\"#FFFFFF\" bestwidth=\"-100\" cellhpadding=\"6\" "
      "cellborderstyle=\"lowered\">"
      "<visibleborders bottom=\"false\"/></table>");
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT value FROM projectsmeta WHERE key='DefaultTableProps'")), expected);

  // The stored project must come back under the same id, which is used below to overwrite the meta
  // value.
  ASSERT_EQ(XqvProjects->OpenProject(file, false), id);
  TrvActionInsertTable back;
  back.Opacity = 3;  // reset first: what the text leaves out has its default
  back.HeadingRowCount = 2;  // another project's, which the reset alone keeps
  back.BestWidth = -50;
  XqvLoadDefaultTableProps(back);
  EXPECT_EQ(back.Opacity, 100000);
  EXPECT_EQ(back.HeadingRowCount, 0);
  // Not the -50 set above: this is the stored -100, which equals the width after a reset.
  EXPECT_EQ(back.BestWidth, -100);
  EXPECT_EQ(back.CellBorderStyle, TRVTableBorderStyle::rvtbLowered);
  EXPECT_EQ(back.HeadingRowColor, clWhite);
  EXPECT_EQ(back.CellHPadding, 6);
  EXPECT_FALSE(back.VisibleBorders.Bottom);
  const auto svc = xqv::di::GlobalContainer().Resolve<IXqvCliServiceRichViewXml>();
  // Loading and writing again gives the stored text exactly, so repeated saving doesn't change the
  // project.
  EXPECT_EQ(svc->SerializeActionInsertTable(&back), expected);

  // Stored settings without a width were saved with none (automatic).
  XqvProjectsMeta->SetItemMetaStringValue(id, QStringLiteral("DefaultTableProps"), QStringLiteral("<table/>"));
  XqvLoadDefaultTableProps(back);
  EXPECT_EQ(back.BestWidth, 0);

  // A blank value leaves the reset settings, the width the whole text width.
  XqvProjectsMeta->SetItemMetaStringValue(id, QStringLiteral("DefaultTableProps"), QStringLiteral(" \t "));
  XqvLoadDefaultTableProps(back);
  const TrvActionInsertTable reset;
  // Equal texts mean that all the written properties are back at their initial values.
  EXPECT_EQ(svc->SerializeActionInsertTable(&back), svc->SerializeActionInsertTable(&reset));
  XqvProjects->CloseProject();
}
