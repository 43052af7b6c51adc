// The report template model: page metrics, font infos with their value
// forms, the style application, and a fixture folder loaded and saved to a
// copy (checked with diff -r and python3's configparser).
#include <QDir>

#include <gtest/gtest.h>

#include "TemplateTestSupport.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_ReportsTemplates.h"

namespace {

QString Info(const QString& aFolder) { return aFolder + QStringLiteral("/template.info"); }

// The order is left, top, right, bottom. Header and footer expectations are therefore edges,
// whereas textArea holds a position and a size.
QList<int> Rect(const TRVRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

class ReportTemplate : public ::testing::Test {
 protected:
  void SetUp() override { tpltest::EnsureServices(); }
};

}  // namespace

TEST_F(ReportTemplate, PageMetrics) {
  struct TCase {
    const char* config;
    double width, height;
    QList<int> textArea;  // left, top, width, height
    QList<int> header, footer;
  };
  // Sizes are in pixels at 96 to the inch, with margins of 80 and header and footer distances of
  // 40 unless given. Letter is 8.5 x 11 inches, so 816 x 1056, and the text area is 816 - 160 =
  // 656 wide. The header runs from 40 to the top margin at 80, the footer from 1056 - 80 = 976 to
  // 1056 - 40 = 1016. A HeaderFromTop of 100 is limited to the margin of 60.5, which leaves a
  // header without height.
  const TCase cases[] = {
      {"PageSize=Letter", 816, 1056, {80, 80, 656, 896}, {80, 40, 736, 80}, {80, 976, 736, 1016}},
      {"PageSize=letter", 816, 1056, {80, 80, 656, 896}, {80, 40, 736, 80}, {80, 976, 736, 1016}},
      {"PageSize=Custom\nPageWidth=5\nPageHeight=7", 480, 672, {80, 80, 320, 512}, {80, 40, 400, 80}, {80, 592, 400, 632}},
      {"PageSize=Custom\nPageWidth=5,5\nPageHeight=7.0", 528, 672, {80, 80, 368, 512}, {80, 40, 448, 80}, {80, 592, 448, 632}},
      {"PageSize=A4\nLandscape=1", 1122.5184, 793.6992, {80, 80, 963, 634}, {80, 40, 1043, 80}, {80, 714, 1043, 754}},
      {"PageSize=Letter\nHeaderFromTop=100\nMarginTop=60.5", 816, 1056, {80, 60, 656, 916}, {80, 60, 736, 60}, {80, 976, 736, 1016}},
      {"PageSize=Letter\nFooterFromBottom=10\nMarginBottom=x", 816, 1056, {80, 80, 656, 896}, {80, 40, 736, 80}, {80, 976, 736, 1046}},
      {"PageSize=Unknown", 0, 0, {80, 80, -160, -160}, {80, 40, -80, 80}, {80, -80, -80, -40}},
      {"PageSize=Letter\nMarginLeft=1e300\nMarginRight=INF", 816, 1056, {2147483647, 80, -2147483647 - 1, 896},
       {2147483647, 40, -1, 80}, {2147483647, 976, -1, 1016}},
  };
  for (const TCase& c : cases) {
    xqvtest::TempDir dir;
    tpltest::Put(Info(dir.path()), QByteArray("[config]\n") + c.config + "\n");
    TXqvReportTemplate t;
    t.LoadFromIniFile(Info(dir.path()));
    const TXqvReportTemplatePageInfo& p = t.PageInfo;
    // The sizes are floating point values, so they are compared with a tolerance; the rounded ones
    // below must match exactly.
    EXPECT_NEAR(p.CalculatedWidth(), c.width, 1e-9) << c.config;
    EXPECT_NEAR(p.CalculatedHeight(), c.height, 1e-9) << c.config;
    EXPECT_EQ(QList<int>({p.CalculatedDocLeftRounded(), p.CalculatedDocTopRounded(), p.CalculatedDocWidthRounded(),
                          p.CalculatedDocHeightRounded()}),
              c.textArea)
        << c.config;
    // In the row with 1e300 the values are limited to the range of int. The right edge of -1 is
    // the limited left plus the limited width: 2147483647 - 2147483648. The smallest int is
    // written as a difference in the table because 2147483648 itself does not fit an int.
    EXPECT_EQ(Rect(p.CalculatedHeaderRectRounded()), c.header) << c.config;
    EXPECT_EQ(Rect(p.CalculatedFooterRectRounded()), c.footer) << c.config;
  }
}

TEST_F(ReportTemplate, PageInfoSettersRecalculate) {
  TXqvReportTemplatePageInfo p;
  EXPECT_EQ(p.PaperSize(), QStringLiteral("A4"));
  // A4 is 793.6992 wide, less 160 for the margins gives 633.6992, rounded to 634.
  EXPECT_EQ(p.CalculatedDocWidthRounded(), 634);
  // A margin setter recalculates at once: 793.6992 - 100 - 80 rounds to 614.
  p.SetMarginLeft(100);
  EXPECT_EQ(p.CalculatedDocWidthRounded(), 614);
  // Paper size and orientation are stored only; the next recalculation
  // takes them.
  p.SetPaperSize(QStringLiteral("Letter"));
  p.SetLandscape(true);
  EXPECT_EQ(p.CalculatedDocWidthRounded(), 614);
  p.Recalculate();
  // Letter turned to landscape: the paper's height of 11 inches is now the width.
  EXPECT_EQ(p.CalculatedWidth(), 1056);
  TXqvReportTemplatePageInfo q;
  q.Assign(p);
  // 1056 - 100 - 80, so the changed margin came along with the paper size and the orientation.
  EXPECT_EQ(q.CalculatedDocWidthRounded(), 876);
  EXPECT_EQ(XqvPaperSizeCount, 41);
  EXPECT_EQ(XqvPaperSizeInfo(TXqvPaperSize::ps11X17).WidthInches, 10);
}

TEST_F(ReportTemplate, FontInfoListAndDefaults) {
  TXqvReportTemplate t;
  // An index out of range is moved to the nearest end, -1 to the first and 20 to the ninth item.
  // Indexes count from 0 and names from 1, so index 4 is "toclevel5".
  EXPECT_EQ(t.FontForLevels.GetFontInfoForItem(-1).ItemName, QStringLiteral("level1"));
  EXPECT_EQ(t.FontForLevels.GetFontInfoForItem(20).ItemName, QStringLiteral("level9"));
  EXPECT_EQ(t.FontForTocLevels.GetFontInfoForItem(4).ItemName, QStringLiteral("toclevel5"));
  TXqvReportTemplateFontInfoList empty;
  try {
    // There is no item to move to in an empty list, so this is the one index error that throws.
    empty.GetFontInfoForItem(0);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No font info in the list"));
  }

  // A reset font info has no border colour; a loaded section without the
  // key has a black one. "ShowPageNumber" absent is 1.
  const TXqvReportTemplateFontInfo& reset = t.FontForLevels.Items[0];
  EXPECT_EQ(reset.BorderColor, clNone);
  EXPECT_EQ(reset.Color, clBlack);
  EXPECT_TRUE(reset.ShowPageNumber);
  xqvtest::TempDir dir;
  // Each section tries other value forms: hexadecimal numbers, alignment words, colours as rgb(),
  // "#" or name, an empty colour, and texts that do not fit their key.
  tpltest::Put(Info(dir.path()),
               "[level1]\nSize=0x10\nAlign=Center\n"
               "[level2]\nShowPageNumber=0\nColor=rgb(255,0,0)\nBackgroundColor=#ffffff\nBorderColor=\n"
               "[level3]\nColor=nonsense\nBackgroundColor=nonsense\nBold=yes\nSize=12.5\nAlign=middle\n"
               "[level4]\nColor=#0a0B0c\nBorderColor=navy\nBold=2\n");
  t.LoadFromIniFile(Info(dir.path()));
  const auto& f = t.FontForLevels.Items;
  EXPECT_EQ(f[0].BorderColor, clBlack);
  EXPECT_EQ(f[0].Size, 16);
  EXPECT_EQ(f[0].Align, 2);
  EXPECT_TRUE(f[0].ShowPageNumber);
  EXPECT_FALSE(f[1].ShowPageNumber);
  // Colours are held with blue in the high byte and red in the low one. Red, rgb(255,0,0), is
  // 0x0000FF, "#0a0B0c" turns into 0x0C0B0A, and navy, which is half blue, into 0x800000.
  EXPECT_EQ(f[1].Color, 0x0000FFu);
  EXPECT_EQ(f[1].BackgroundColor, clWhite);
  // An empty value means no colour, which is different from a missing key: level1 has no
  // "BorderColor" and gets black.
  EXPECT_EQ(f[1].BorderColor, clNone);
  // Texts that cannot be read give the key's default.
  EXPECT_EQ(f[2].Color, clBlack);
  EXPECT_EQ(f[2].BackgroundColor, clNone);
  // Switches are read as numbers: "yes" leaves the default of off, while the "2" of level4 counts
  // as on.
  EXPECT_FALSE(f[2].Bold);
  EXPECT_EQ(f[2].Size, 12);
  EXPECT_EQ(f[2].Align, 0);
  EXPECT_EQ(f[3].Color, 0x0C0B0Au);
  EXPECT_EQ(f[3].BorderColor, 0x800000u);
  EXPECT_TRUE(f[3].Bold);
  // The file has no [level9], so the item gets its defaults.
  EXPECT_EQ(f[8].Font, QStringLiteral("Arial"));
  EXPECT_EQ(f[8].LeaderChar, QStringLiteral("."));
}

TEST_F(ReportTemplate, ApplyToTextAndParaStyle) {
  TXqvReportTemplateFontInfo f(QStringLiteral("level2"));
  f.Font = QStringLiteral("DejaVu Serif");
  f.Size = 14;
  f.Color = 0x336699;
  f.Bold = true;
  f.Align = 3;
  f.BackgroundColor = 0xEEEEEE;
  f.BorderColor = 0x112233;
  f.BorderSize = 2;
  f.BorderBottom = true;
  f.BorderOffsetBottom = 5;
  f.IndentLeft = 10;
  f.SpaceBefore = 6;
  TRVStyle sheet;
  // The sheet starts with an italic text style and a line spacing of 150, to tell what is added to
  // from what is overwritten: the italic stays, the spacing becomes 100.
  sheet.TextStyles[0].Style = fsItalic;
  sheet.ParaStyles[0].LineSpacing = 150;
  // The numbers after the sheet are the text style, the paragraph style and the outline level; the
  // last argument turns the text into a jump.
  f.ApplyToTextAndParaStyle(sheet, 0, 0, 2, true);
  const TFontInfo& t = sheet.TextStyles[0];
  EXPECT_EQ(t.FontName, QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(t.Size(), 14);
  EXPECT_EQ(t.Color, 0x336699u);
  EXPECT_EQ(t.Style, fsItalic | fsBold);  // adds, removes nothing
  EXPECT_TRUE(t.Jump);
  const TParaInfo& p = sheet.ParaStyles[0];
  EXPECT_EQ(p.OutlineLevel, 2);
  EXPECT_EQ(p.Alignment, TRVAlignment::rvaJustify);
  EXPECT_EQ(p.Background.Color, 0xEEEEEEu);
  EXPECT_EQ(p.Border.Style, TRVBorderStyle::rvbSingle);
  EXPECT_EQ(p.Border.Width, 2);
  EXPECT_EQ(p.Border.Color, 0x112233u);
  // Sides come in the order left, top, right, bottom, so only the bottom is drawn.
  EXPECT_EQ(p.Border.VisibleBorders, (TRVBooleanRect{false, false, false, true}));
  EXPECT_EQ(p.Border.BorderOffsets, (TRVRect{2, 2, 2, 5}));
  EXPECT_EQ(p.LeftIndent, 10);
  EXPECT_EQ(p.LineSpacing, 100);
  EXPECT_EQ(p.SpaceBefore, 6);
  // The font info remembers which styles it was applied to.
  EXPECT_EQ(f.TextStyleNo, 0);
  EXPECT_EQ(f.ParaStyleNo, 0);
  // No visible side: no border, width 0; a number outside the sheet is skipped.
  f.BorderBottom = false;
  // Text style 5 does not exist in the sheet, but paragraph style 0 does and is still updated. One
  // bad number does not stop the other half.
  f.ApplyToTextAndParaStyle(sheet, 5, 0, 0, false);
  EXPECT_EQ(sheet.ParaStyles[0].Border.Style, TRVBorderStyle::rvbNone);
  EXPECT_EQ(sheet.ParaStyles[0].Border.Width, 0);
  // A level of 0 does not reset the outline level, and the skipped text style number is not
  // remembered either: TextStyleNo below is still 0, not 5.
  EXPECT_EQ(sheet.ParaStyles[0].OutlineLevel, 2);
  EXPECT_EQ(f.TextStyleNo, 0);
}

TEST_F(ReportTemplate, SavedToACopyAndReadByConfigParser) {
  XQV_REQUIRE_TOOL("diff");
  xqvtest::TempDir dir;
  const QString original = dir.file(QStringLiteral("original")), copy = dir.file(QStringLiteral("copy"));
  tpltest::Put(Info(original),
               "[config]\nname=Report\ncategory=Print\nPageSize=Letter\nMarginLeft=72.5\n"
               "[level1]\nFont=Liberation Sans\nSize=20\nBold=1\nShowPageNumber=0\n"
               "[toclevel1]\nPageLeaderCharacter=-\nNumberingFormat=n.\n"
               "[HeadersAndFooters]\nheader-EvenAsDefault=0\n"
               "[extra]\nkept=yes\n");
  // The length is needed because the bytes hold a zero. Without it the QByteArray would end after
  // "RVF" and the test could not notice content cut off at a zero byte.
  tpltest::Put(original + QStringLiteral("/cover.xqc"), QByteArray("RVF\0cover", 9));
  // Three of the six header and footer files are left out on purpose, so that the save has
  // something to create.
  tpltest::Put(original + QStringLiteral("/header-default.xqc"), "HD");
  tpltest::Put(original + QStringLiteral("/header-even.xqc"), "HE");
  tpltest::Put(original + QStringLiteral("/footer-first.xqc"), "FF");
  ASSERT_EQ(xqvtest::runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), original, copy}).exitCode, 0);

  TXqvReportTemplate t;
  t.LoadFromIniFile(Info(original));
  EXPECT_EQ(t.Cover.CoverRVF, QByteArray("RVF\0cover", 9));
  EXPECT_EQ(t.HeadersInfo.EvenPagesRVF, QByteArray("HE"));
  EXPECT_FALSE(t.HeadersInfo.EvenPagesSameAsDefault);
  // Only "header-EvenAsDefault" is in the file; a missing switch of this kind counts as on.
  EXPECT_TRUE(t.HeadersInfo.FirstPageSameAsDefault);
  EXPECT_EQ(t.FootersInfo.FirstPageRVF, QByteArray("FF"));
  EXPECT_EQ(t.PageInfo.MarginLeft(), 72.5);
  t.SaveToIniFile(Info(copy));
  // The content files that were missing are written empty.
  EXPECT_EQ(tpltest::DiffR(original, copy),
            QStringList({"Files A/template.info and B/template.info differ", "Only in B: footer-default.xqc",
                         "Only in B: footer-even.xqc", "Only in B: header-first.xqc"}));
  EXPECT_EQ(xqvtest::readFile(copy + QStringLiteral("/footer-even.xqc")), QByteArray());

  const auto ini = tpltest::ConfigParser(Info(copy));
  // Sorted below because ConfigParser returns a QMap, whose keys come in order, capitals first.
  // The 18 level sections are expected although the original has just two of them.
  QStringList sections{"HeadersAndFooters", "config", "extra"};
  for (int i = 1; i <= 9; ++i) sections << QStringLiteral("level%1").arg(i) << QStringLiteral("toclevel%1").arg(i);
  sections.sort();
  EXPECT_EQ(ini.keys(), sections);
  // Whole margins are written without decimals and 72.5 with a point. Keys that were absent, such
  // as the custom page size, are added with their defaults.
  EXPECT_EQ(ini["config"],
            (QMap<QString, QString>{{"name", "Report"}, {"category", "Print"}, {"PageSize", "Letter"},
                                    {"PageWidth", "0"}, {"PageHeight", "0"}, {"Landscape", "0"},
                                    {"MarginLeft", "72.5"}, {"MarginTop", "80"}, {"MarginRight", "80"},
                                    {"MarginBottom", "80"}, {"HeaderFromTop", "40"}, {"FooterFromBottom", "40"}}));
  EXPECT_EQ(ini["extra"]["kept"], QStringLiteral("yes"));
  EXPECT_EQ(ini["HeadersAndFooters"],
            (QMap<QString, QString>{{"header-EvenAsDefault", "0"}, {"header-FirstAsDefault", "1"},
                                    {"footer-EvenAsDefault", "1"}, {"footer-FirstAsDefault", "1"}}));
  // Has to stay in alphabetical order, since it is compared with the sorted keys of a section.
  const QStringList fontKeys{"Align", "BackgroundColor", "Bold", "BorderBottom", "BorderColor", "BorderLeft",
                             "BorderOffsetBottom", "BorderOffsetLeft", "BorderOffsetRight", "BorderOffsetTop",
                             "BorderRight", "BorderSize", "BorderTop", "Color", "Font", "Italic", "LeftIndent",
                             "NumberingFormat", "PageBreakBefore", "PageLeaderCharacter", "RightIndent",
                             "ShowPageNumber", "Size", "SpaceAfter", "SpaceBefore", "Underline"};
  for (const QString& s : sections) {
    // Matches "level1" and "toclevel1" alike, and leaves out the other three sections.
    if (s.contains(QStringLiteral("level"))) {
      EXPECT_EQ(ini[s].keys(), fontKeys) << s.toStdString();
    }
  }
  EXPECT_EQ(ini["level1"]["Font"], QStringLiteral("Liberation Sans"));
  EXPECT_EQ(ini["level1"]["ShowPageNumber"], QStringLiteral("0"));
  // level2 had no section in the original, so this is the default being written out.
  EXPECT_EQ(ini["level2"]["ShowPageNumber"], QStringLiteral("1"));
  EXPECT_EQ(ini["level1"]["Color"], QStringLiteral("#000000"));
  // No colour is an empty value, not white.
  EXPECT_EQ(ini["level1"]["BackgroundColor"], QString());
  EXPECT_EQ(ini["toclevel1"]["PageLeaderCharacter"], QStringLiteral("-"));

  TXqvReportTemplate back;
  back.LoadFromIniFile(Info(copy));
  EXPECT_FALSE(back.FontForLevels.Items[0].ShowPageNumber);
  EXPECT_TRUE(back.FontForLevels.Items[1].ShowPageNumber);
  // The empty value written for "BackgroundColor" reads back as no colour, so the round trip does
  // not turn it into black or white.
  EXPECT_EQ(back.FontForLevels.Items[0].BackgroundColor, clNone);
  EXPECT_EQ(back.FontForLevels.Items[0].BorderColor, clBlack);  // absent when first read
  EXPECT_EQ(back.Cover.CoverRVF, t.Cover.CoverRVF);
  EXPECT_EQ(back.PageInfo.CalculatedDocLeftRounded(), 72);  // 72.5 rounds half to even
}

TEST_F(ReportTemplate, SaveNeedsAnExistingFileAndAssignCopiesEverything) {
  xqvtest::TempDir dir;
  TXqvReportTemplate t;
  t.Cover.CoverRVF = "C";
  // The folder has no template.info, so the save does nothing and reports no error. The cover is
  // not written either, and a caller has to create the file first.
  t.SaveToIniFile(Info(dir.path()));
  EXPECT_TRUE(QDir(dir.path()).isEmpty());

  t.HeadersInfo.FirstPageSameAsDefault = false;
  t.HeadersInfo.DefaultRVF = "H";
  t.PageInfo.SetMarginTop(10);
  t.FontForTocLevels.Items[3].Italic = true;
  TXqvReportTemplate copy;
  copy.Assign(t);
  EXPECT_EQ(copy.Cover.CoverRVF, QByteArray("C"));
  EXPECT_FALSE(copy.HeadersInfo.FirstPageSameAsDefault);
  EXPECT_EQ(copy.HeadersInfo.DefaultRVF, QByteArray("H"));
  // The calculated position is right in the copy without a call of Recalculate.
  EXPECT_EQ(copy.PageInfo.CalculatedDocTopRounded(), 10);
  EXPECT_TRUE(copy.FontForTocLevels.Items[3].Italic);
  // Index 3 is the fourth level; the item keeps its name through Assign.
  EXPECT_EQ(copy.FontForTocLevels.Items[3].ItemName, QStringLiteral("toclevel4"));
}
