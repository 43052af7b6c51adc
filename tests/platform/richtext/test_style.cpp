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

#include "Xqv.RichText.Data.h"

namespace {

// An item whose text style is not bound to its paragraph's template takes
// the bound style (found or added once); without style templates, or when it
// is bound already, nothing changes.
TEST(RichTextStyle, ItemTextStylesAreReconciledWithTheParagraphTemplate) {
  TRVDocumentData doc;
  TRVStyle& st = doc.Style();
  TRVStyleTemplate heading;
  heading.Name = QStringLiteral("Heading");
  heading.TextStyle.SizeDouble = 32;
  heading.ValidTextProperties = RVProp(rvfiSize);
  const int id = st.StyleTemplates.Add(heading).Id;
  TParaInfo para;
  para.StyleTemplateId = id;
  const int paraNo = st.ParaStyles.Add(para);
  doc.AddNL(QStringLiteral("a"), 0, paraNo);
  doc.AddTab(0);
  doc.AddNL(QStringLiteral("b"), 0, 0);
  doc.UseStyleTemplates = false;
  EXPECT_EQ(doc.ReconcileItemTextStyle(0), 0);
  doc.UseStyleTemplates = true;
  const int bound = doc.ReconcileItemTextStyle(0);
  ASSERT_GT(bound, 0);
  EXPECT_EQ(doc.GetItemStyle(0), bound);
  EXPECT_EQ(st.TextStyles[bound].ParaStyleTemplateId, id);
  EXPECT_EQ(st.TextStyles[bound].SizeDouble, 32);
  EXPECT_EQ(doc.ReconcileItemTextStyle(1), bound);   // the tab's associated style, no second copy
  EXPECT_EQ(doc.GetItem(1)->GetAssociatedTextStyleNo(), bound);
  EXPECT_EQ(doc.ReconcileItemTextStyle(2), 0);       // a paragraph without a template
  EXPECT_EQ(st.TextStyles.Count(), 2);
  doc.GetItem(2)->StyleNo = rvsDefStyle;             // the paragraph's default text style
  EXPECT_EQ(doc.ReconcileItemTextStyle(2), 0);
}

}  // namespace
