#include <gtest/gtest.h>

#include "Xqv.RichText.Style.h"

namespace {

TEST(RichTextStyle, LengthsScaleWithTheWindowsRounding) {
  TRVStyle s;
  EXPECT_EQ(s.GetAsPixelsEx(150, 144), 225);
  EXPECT_EQ(s.PixelsToUnits(225, 144), 150);
  EXPECT_EQ(RVMulDiv(1, 3, 2), 2);     // halves go away from zero
  EXPECT_EQ(RVMulDiv(-1, 3, 2), -2);
  EXPECT_EQ(RVMulDiv(5, 1, 0), -1);
  s.Units = TRVStyleUnits::rvstuTwips;
  EXPECT_EQ(s.GetAsPixelsEx(1440, 96), 96);
}

TEST(RichTextStyle, EqualStylesAreFoundAndChangedOnesAreNot) {
  TRVStyle s;
  TFontInfo bold;
  bold.Style = fsBold;
  int i = s.TextStyles.Add(bold);
  EXPECT_EQ(s.TextStyles.FindSuchStyle(bold), i);
  EXPECT_EQ(s.TextStyles.FindSuchStyle(bold, i + 1), -1);
  // Changed in place after it was indexed: the old key no longer matches it.
  s.TextStyles[i].Style = fsItalic;
  EXPECT_EQ(s.TextStyles.FindSuchStyle(bold), -1);
  EXPECT_EQ(s.TextStyles.FindOrAdd(bold), i + 1);
  // The links to other styles do not take part.
  TFontInfo linked = bold;
  linked.NextStyleNo = 0;
  EXPECT_EQ(s.TextStyles.FindSuchStyle(linked), i + 1);
  // Lists: at most nine levels.
  TRVListInfo l;
  for (int k = 0; k < RVMaxListLevels; ++k) EXPECT_NE(l.AddLevel(), nullptr);
  EXPECT_EQ(l.AddLevel(), nullptr);
}

TEST(RichTextStyle, TemplateChainsApplyFromTheRootAndSurviveCycles) {
  TRVStyleTemplateCollection c;
  TRVStyleTemplate base;
  base.Id = 1;
  base.Name = QStringLiteral("Normal");
  base.TextStyle.FontName = QStringLiteral("Base Font");
  base.TextStyle.SizeDouble = 24;
  base.ValidTextProperties = RVProp(rvfiFontName) | RVProp(rvfiSize);
  base.ParentId = 2;   // a cycle
  c.Add(base);
  TRVStyleTemplate child;
  child.Id = 2;
  child.Name = QStringLiteral("Child");
  child.ParentId = 1;
  child.TextStyle.SizeDouble = 30;
  child.ValidTextProperties = RVProp(rvfiSize);
  c.Add(child);
  TFontInfo f;
  TRVPropertySet set = c.ApplyTextChain(2, f);
  EXPECT_EQ(set, RVProp(rvfiFontName) | RVProp(rvfiSize));
  EXPECT_EQ(f.FontName, QStringLiteral("Base Font"));
  EXPECT_EQ(f.SizeDouble, 30);
  EXPECT_EQ(c.Chain(2).size(), 2);
  // A template added with a taken id gets a new one.
  TRVStyleTemplate dup;
  dup.Id = 2;
  EXPECT_EQ(c.Add(dup).Id, 3);
  // Paragraph properties compare one by one.
  TParaInfo a, b;
  b.LeftIndent = 10;
  b.Border.Style = TRVBorderStyle::rvbDouble;
  EXPECT_EQ(a.DifferentProperties(b), RVProp(rvpiLeftIndent) | RVProp(rvpiBorder_Style));
}

}  // namespace
