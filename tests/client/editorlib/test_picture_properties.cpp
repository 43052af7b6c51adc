// The editor API's properties of the picture at the caret and the
// alignment of the selected table cells: each setter one undo step (two
// when keeping proportions) that undo reverts, the proportion and
// resolution rules, the neutral answers of other controls and of a caret on
// text, and a cell alignment undone in one step.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "EditorTestSupport.h"
#include "Xqv.Cli.RVItem.Barcode.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_Editor.h"

namespace {

QByteArray Png(int aWidth, int aHeight) {
  QImage image(aWidth, aHeight, QImage::Format_RGB32);
  image.fill(Qt::red);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "PNG").write(image);
  return buffer.data();
}

int UndoSteps(TRVEditor& anEditor) {
  int n = 0;
  while (anEditor.CanUndo() && n < 10) {
    anEditor.Undo();
    ++n;
  }
  return n;
}

class PictureProperties : public ::testing::Test {
 protected:
  // "Text " and a picture (of class T) with aData; the caret on the picture.
  template <class T = TXqvRVGraphicItemInfo>
  T* Setup(const QByteArray& aData) {
    editortest::RegisterItems();
    TCustomRVData& d = view.RVData();
    d.Clear();
    d.AddNL(QStringLiteral("Text "), 0, 0);
    std::unique_ptr<T> picture;
    if constexpr (std::is_same_v<T, TRVGraphicItemInfo>) {
      picture = std::make_unique<T>();
      picture->GraphicData = aData;
      picture->GraphicFormat = QStringLiteral("png");
    } else {
      picture = std::make_unique<T>(aData, QStringLiteral("png"), TRVVAlign::rvvaBaseline);
    }
    T* raw = editortest::Append(d, std::move(picture), QStringLiteral("pic"));
    view.Format();
    E().SetCaret(1, 0);
    E().ClearUndo();
    return raw;
  }
  TRVEditor& E() { return view.Editor(); }
  TXqvEditor editor;
  TRichViewEdit view;
};

TEST_F(PictureProperties, EachSetterIsOneUndoStep) {
  TXqvRVGraphicItemInfo* pic = Setup(Png(20, 10));
  EXPECT_EQ(editor.GetCurrentItem(&view), pic);
  struct TCase {
    const char* Name;
    std::function<void()> Set;
    std::function<bool()> Changed;
  };
  const TCase cases[] = {
      {"alt", [&] { editor.SetCurrentPictureAltText(&view, QStringLiteral("A cat")); },
       [&] { return editor.GetCurrentPictureAltText(&view) == QLatin1String("A cat"); }},
      {"back colour", [&] { editor.SetCurrentPictureBackColor(&view, 0x00FF00); },
       [&] { return editor.GetCurrentPictureBackColor(&view) == 0x00FF00; }},
      {"class names", [&] { editor.SetCurrentPictureClassNames(&view, QStringLiteral("a b")); },
       [&] { return editor.GetCurrentPictureClassNames(&view) == QLatin1String("a b") && pic->XqvHtmlClassNames == "a b"; }},
      {"id", [&] { editor.SetCurrentPictureId(&view, QStringLiteral("x1")); },
       [&] { return editor.GetCurrentPictureId(&view) == QLatin1String("x1"); }},
      {"margin left/right", [&] { editor.SetCurrentPictureMarginLeftRight(&view, 7); },
       [&] { return editor.GetCurrentPictureMarginLeftRight(&view) == 7; }},
      {"margin top/bottom", [&] { editor.SetCurrentPictureMarginTopBottom(&view, 8); },
       [&] { return editor.GetCurrentPictureMarginTopBottom(&view) == 8; }},
      {"padding", [&] { editor.SetCurrentPicturePadding(&view, 9); },
       [&] { return editor.GetCurrentPicturePadding(&view) == 9; }},
      {"vertical alignment", [&] { editor.SetCurrentPictureVAlign(&view, xqvVaAbsMiddle); },
       [&] { return editor.GetCurrentPictureVAlign(&view) == xqvVaAbsMiddle && pic->VAlign == TRVVAlign::rvvaAbsMiddle; }},
      {"width", [&] { editor.SetCurrentPictureWidth(&view, 50, false); },
       [&] { return editor.GetCurrentPictureWidth(&view, false) == 50; }},
      {"height", [&] { editor.SetCurrentPictureHeight(&view, 40, false); },
       [&] { return editor.GetCurrentPictureHeight(&view, false) == 40; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    pic = Setup(Png(20, 10));
    c.Set();
    EXPECT_TRUE(c.Changed());
    EXPECT_EQ(UndoSteps(E()), 1);
    pic = dynamic_cast<TXqvRVGraphicItemInfo*>(E().GetCurrentItem());
    ASSERT_NE(pic, nullptr);
    EXPECT_FALSE(c.Changed());
  }
}

TEST_F(PictureProperties, SizesProportionsAndResolution) {
  // Keeping proportions: the asked size first, the other second (two
  // steps); truncated; nothing more for a picture of height 0.
  struct TCase {
    int OwnW, OwnH;
    bool Height;
    int Value;
    int Other;
    int Steps;
  };
  const TCase cases[] = {
      {200, 100, true, 33, 66, 2}, {100, 30, true, 10, 33, 2}, {100, 30, false, 10, 3, 2}, {0, 0, true, 10, 0, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.OwnW << "x" << c.OwnH << " " << c.Value);
    TXqvRVGraphicItemInfo* pic = Setup(c.OwnW ? Png(c.OwnW, c.OwnH) : QByteArray());
    if (c.Height) editor.SetCurrentPictureHeight(&view, c.Value, true);
    else editor.SetCurrentPictureWidth(&view, c.Value, true);
    EXPECT_EQ(c.Height ? pic->ImageHeight : pic->ImageWidth, c.Value);
    EXPECT_EQ(c.Height ? pic->ImageWidth : pic->ImageHeight, c.Other);
    EXPECT_EQ(UndoSteps(E()), c.Steps);
  }
  // Back to the own size with 0 and 0.
  TXqvRVGraphicItemInfo* pic = Setup(Png(30, 20));
  editor.SetCurrentPictureWidth(&view, 90, false);
  editor.SetCurrentPictureHeight(&view, 10, false);
  EXPECT_EQ(editor.GetCurrentPictureWidth(&view, false), 90);
  editor.SetCurrentPictureWidth(&view, 0, false);
  EXPECT_EQ(editor.GetCurrentPictureWidth(&view, false), 15);  // follows the set height
  editor.SetCurrentPictureHeight(&view, 0, false);
  EXPECT_EQ(editor.GetCurrentPictureWidth(&view, false), 30);
  EXPECT_EQ(editor.GetCurrentPictureHeight(&view, false), 20);
  EXPECT_EQ(pic->ImageWidth + pic->ImageHeight, 0);

  // The document's resolution (its zoom): a picture shown 150 pixels high
  // at 144 per inch is 100 at 96, whether its own size (pixels at 96) or a
  // set height makes it so; halves go to the even neighbour.
  struct TPpi {
    int Ppi, Height, SetHeight, Unconverted, Converted;
  };
  const TPpi ppis[] = {{144, 100, 0, 150, 100}, {144, 7, 100, 150, 100}, {64, 7, 0, 5, 8},
                       {64, 5, 0, 3, 4},        {192, 7, 0, 14, 7},      {96, 7, 0, 7, 7}};
  for (const TPpi& p : ppis) {
    SCOPED_TRACE(testing::Message() << p.Ppi << " " << p.Height);
    TXqvRVGraphicItemInfo* sized = Setup(Png(4, p.Height));
    sized->ImageHeight = p.SetHeight;
    view.Layout().Options.Ppi = p.Ppi;
    EXPECT_EQ(editor.GetCurrentPictureHeight(&view, false), p.Unconverted);
    EXPECT_EQ(editor.GetCurrentPictureHeight(&view, true), p.Converted);
    view.Layout().Options.Ppi = 96;
  }
}

TEST_F(PictureProperties, NeutralAnswersAndClasses) {
  // A caret on text: the text item, neutral values, no undo step.
  Setup(Png(20, 10));
  E().SetCaret(0, 2);
  EXPECT_EQ(editor.GetCurrentItem(&view), view.RVData().GetItem(0));
  EXPECT_TRUE(editor.GetCurrentPictureAltText(&view).isEmpty());
  EXPECT_EQ(editor.GetCurrentPictureWidth(&view, true), 0);
  EXPECT_EQ(editor.GetCurrentPictureVAlign(&view), xqvVaBaseline);
  editor.SetCurrentPictureAltText(&view, QStringLiteral("x"));
  editor.SetCurrentPicturePadding(&view, 3);
  editor.SetCurrentPictureHeight(&view, 3, true);
  EXPECT_FALSE(E().CanUndo());
  // A display-only control and other objects: nothing.
  TRichView viewer;
  EXPECT_EQ(editor.GetCurrentItem(&viewer), nullptr);
  EXPECT_EQ(editor.GetCurrentItem(nullptr), nullptr);
  EXPECT_EQ(editor.GetCurrentPictureMarginLeftRight(&viewer), 0);
  EXPECT_EQ(editor.GetCurrentTable(&viewer), nullptr);
  editor.SetCurrentPictureId(&viewer, QStringLiteral("x"));
  editor.SetCurrentCellsAlignment(&viewer, xqvHVaCenter);

  // A picture of the layer's own class: no class names or id.
  TRVGraphicItemInfo* plain = Setup<TRVGraphicItemInfo>(Png(20, 10));
  editor.SetCurrentPictureClassNames(&view, QStringLiteral("c"));
  editor.SetCurrentPictureId(&view, QStringLiteral("i"));
  EXPECT_FALSE(E().CanUndo());
  EXPECT_TRUE(editor.GetCurrentPictureClassNames(&view).isEmpty());
  editor.SetCurrentPictureAltText(&view, QStringLiteral("alt"));
  EXPECT_EQ(plain->Alt, QStringLiteral("alt"));
  EXPECT_EQ(editor.GetCurrentPictureWidth(&view, false), 20);

  // A bar code: every property, class names and id too.
  TXqvRVItemBarCode* code = Setup<TXqvRVItemBarCode>(Png(20, 10));
  editor.SetCurrentPictureClassNames(&view, QStringLiteral("code"));
  editor.SetCurrentPictureId(&view, QStringLiteral("b1"));
  editor.SetCurrentPictureMarginTopBottom(&view, 2);
  EXPECT_EQ(code->XqvHtmlClassNames, QStringLiteral("code"));
  EXPECT_EQ(editor.GetCurrentPictureId(&view), QStringLiteral("b1"));
  EXPECT_EQ(UndoSteps(E()), 3);
}

TEST_F(PictureProperties, CellAlignmentIsOneUndoStep) {
  editortest::RegisterItems();
  TCustomRVData& d = view.RVData();
  d.Clear();
  d.AddNL(QStringLiteral("Before"), 0, 0);
  auto table = std::make_unique<TRVTableItemInfo>(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      table->Cell(r, c)->Clear();
      table->Cell(r, c)->AddNL(QStringLiteral("cell"), 0, 0);
    }
  table->ParaNo = 0;
  d.AddItem(QString(), std::move(table));
  view.RVData().BindNested();
  view.Format();
  E().SetCaret(0, 1);
  E().ClearUndo();
  // The caret outside any table: nothing, no undo step.
  editor.SetCurrentCellsAlignment(&view, xqvHVaBottomRight);
  EXPECT_FALSE(E().CanUndo());
  EXPECT_EQ(editor.GetCurrentTable(&view), nullptr);

  ASSERT_TRUE(E().EditCell(1, 0, 1));
  auto* t = editor.GetCurrentTable(&view);
  ASSERT_NE(t, nullptr);
  editor.SetCurrentCellsAlignment(&view, xqvHVaBottomRight);
  const TRVStyle& st = view.RVData().Style();
  auto cellAlignment = [&](int r, int c) {
    auto* table = dynamic_cast<TRVTableItemInfo*>(view.RVData().GetItem(1));
    return std::make_pair(st.ParaStyles[table->Cell(r, c)->GetItem(0)->ParaNo].Alignment, table->Cell(r, c)->VAlign);
  };
  EXPECT_EQ(cellAlignment(0, 1), std::make_pair(TRVAlignment::rvaRight, TRVCellVAlign::rvcBottom));
  EXPECT_EQ(cellAlignment(0, 0), std::make_pair(TRVAlignment::rvaLeft, TRVCellVAlign::rvcVDefault));
  EXPECT_EQ(cellAlignment(1, 1), std::make_pair(TRVAlignment::rvaLeft, TRVCellVAlign::rvcVDefault));
  EXPECT_EQ(UndoSteps(E()), 1);
  EXPECT_EQ(cellAlignment(0, 1), std::make_pair(TRVAlignment::rvaLeft, TRVCellVAlign::rvcVDefault));

  // A selection of cells: all of them, by ordinal of the nine positions.
  ASSERT_TRUE(E().LeaveCell());
  ASSERT_TRUE(E().EditCell(1, 0, 0));
  auto* again = dynamic_cast<TRVTableItemInfo*>(view.RVData().GetItem(1));
  again->Select(0, 0, 1, 1);
  editor.SetCurrentCellsAlignment(&view, xqvHVaCenter);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(cellAlignment(r, c), std::make_pair(TRVAlignment::rvaCenter, TRVCellVAlign::rvcMiddle)) << r << c;
}

}  // namespace
