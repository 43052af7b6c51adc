// The ribbon colour picker offscreen: the swatch table (theme colours, the
// shades computed per column, standard colours), captions, the no-colour
// entry in both presentations, "More Colors..." through a scripted dialog
// and the change event, which only choices raise.
#include <QColorDialog>
#include <QTest>

#include "../UiTestFixture.h"
#include "TestRibbon.h"
#include "XqvModalAnswers.h"
#include "u_Xqv_DevExColorPicker.h"

using namespace xqvtest;

namespace {

struct TRgb {
  int R, G, B;
};

TRgb Rgb(TColor c) { return {XqvColorRed(c), XqvColorGreen(c), XqvColorBlue(c)}; }

// Builds a picker over a menu and gallery that belong to the ribbon's manager, and logs the colour
// of every change event in Fired. Tests read that log to tell a choice from a silent update.
class ColorPickerTest : public TUiFixture {
 protected:
  void SetUp() override {
    TUiFixture::SetUp();
    R = std::make_unique<TTestRibbon>();
    Menu = R->Manager->AddPopupMenu(QStringLiteral("popFontColor"));
    Gallery = R->Manager->Adopt(new TXqvGalleryItem(R->Manager, QStringLiteral("barGalleryFontColor")));
    Picker = std::make_unique<TXqvDevExColorPicker>(Menu, R->Ribbon, Gallery);
    // The handler captures the fixture and reads the colour from the sender, so an entry shows
    // what the picker already reports while the event runs.
    Picker->SetOnColorChanged([this](TXqvDevExColorPicker* aSender) {
      EXPECT_EQ(aSender, Picker.get());
      Fired << aSender->Color();
    });
  }
  void TearDown() override {
    // The picker was given the menu, ribbon and gallery that R provides, so it goes before R. The
    // base fixture is torn down last, mirroring SetUp.
    Picker.reset();
    R.reset();
    TUiFixture::TearDown();
  }
  // The shade of a column in a row (1..5).
  TRgb Shade(int aColumn, int aRow) const {
    // The group is stored row by row, ten to a row: column 4 in row 5 is item (5 - 1) * 10 + 4 =
    // 44. The colour travels as an unsigned number in the item's tag.
    return Rgb(TColor(Picker->AccentColorsGroup()->Item((aRow - 1) * 10 + aColumn)->Tag().toUInt()));
  }

  // Menu and Gallery below are plain pointers into what R holds and are not deleted here.
  std::unique_ptr<TTestRibbon> R;
  TXqvPopupMenu* Menu = nullptr;
  TXqvGalleryItem* Gallery = nullptr;
  std::unique_ptr<TXqvDevExColorPicker> Picker;
  QList<TColor> Fired;
};

}  // namespace

TEST_F(ColorPickerTest, TheMenuAndTheGalleryHoldTheSwatchesInOrder) {
  // ASSERT, because the lines below index links 0 to 2.
  ASSERT_EQ(Menu->LinkCount(), 3);
  EXPECT_EQ(Menu->Link(0).Item, Picker->NoColorButton());
  EXPECT_EQ(Menu->Link(1).Item, Gallery);
  EXPECT_EQ(Menu->Link(2).Item->Caption(), QStringLiteral("&More Colors..."));
  EXPECT_EQ(Picker->NoColorButton()->Caption(), QStringLiteral("&Transparent"));
  EXPECT_EQ(Picker->Color(), clNone);
  ASSERT_EQ(Gallery->GroupCount(), 4);
  EXPECT_EQ(Gallery->ColumnCount(), 10);
  EXPECT_EQ(Picker->ThemeColorsGroup()->Caption(), QStringLiteral("Theme Colors"));
  EXPECT_TRUE(Picker->ThemeColorsGroup()->IsCaptionVisible());
  EXPECT_FALSE(Picker->AccentColorsGroup()->IsCaptionVisible());
  EXPECT_EQ(Picker->AccentColorsGroup()->RowSpacing(), -1);
  EXPECT_EQ(Picker->StandardColorsGroup()->Caption(), QStringLiteral("Standard Colors"));
  EXPECT_FALSE(Picker->CustomColorsGroup()->IsCaptionVisible());
  EXPECT_EQ(Picker->ThemeColorsGroup()->Count(), 10);
  EXPECT_EQ(Picker->AccentColorsGroup()->Count(), 50);
  EXPECT_EQ(Picker->StandardColorsGroup()->Count(), 10);
  EXPECT_EQ(Picker->CustomColorsGroup()->Count(), 0);
  EXPECT_TRUE(Gallery->SelectedItems().isEmpty());

  // The shades, column by column: white (light), black (dark), red (medium).
  struct TCase {
    int Column;
    std::vector<std::array<int, 3>> Rows;
  };
  // Values are fractions of 255 cut to whole numbers: 229 is 90% (229.5) and 25 is 10% (25.5). In
  // the red column the lighter rows keep red at 255 and raise green and blue together, while the
  // darker rows lower red alone. Its rows 2 and 3 are equal.
  const TCase cases[] = {
      {0, {{229, 229, 229}, {191, 191, 191}, {127, 127, 127}, {63, 63, 63}, {25, 25, 25}}},
      {1, {{127, 127, 127}, {165, 165, 165}, {191, 191, 191}, {216, 216, 216}, {242, 242, 242}}},
      {4, {{255, 51, 51}, {255, 102, 102}, {255, 102, 102}, {191, 0, 0}, {127, 0, 0}}},
  };
  for (const TCase& c : cases)
    for (int row = 1; row <= 5; ++row) {
      const TRgb got = Shade(c.Column, row);
      const auto& want = c.Rows[row - 1];
      EXPECT_EQ((std::array<int, 3>{got.R, got.G, got.B}), want) << "column " << c.Column << " row " << row;
    }

  // Captions: CSS names, else "$" and the value with blue first.
  EXPECT_EQ(Picker->ThemeColorsGroup()->Item(0)->Caption(), QStringLiteral("white"));
  EXPECT_EQ(Picker->ThemeColorsGroup()->Item(4)->Caption(), QStringLiteral("red"));
  // Read with blue first, this swatch has blue 0xD2, green 0xB4 and red 0x8C.
  EXPECT_EQ(Picker->ThemeColorsGroup()->Item(2)->Caption(), QStringLiteral("$D2B48C"));
  EXPECT_EQ(TXqvDevExColorPicker::ColorCaption(XqvRGB(0x12, 0x34, 0x56)), QStringLiteral("$563412"));
  // CSS has two names for this value, aqua and cyan; the caption must be the first.
  EXPECT_EQ(TXqvDevExColorPicker::ColorCaption(XqvRGB(0, 255, 255)), QStringLiteral("aqua"));

  // Swatches: the frame, the colour inside; no colour stays transparent.
  const QImage red = Picker->CreateColorGlyph(XqvRGB(255, 0, 0), 12);
  EXPECT_EQ(red.size(), QSize(12, 12));
  // Opposite corners, 0 and 11 in a 12 pixel glyph, show that the frame reaches both edges.
  EXPECT_EQ(red.pixelColor(0, 0), QColor(221, 221, 221));
  EXPECT_EQ(red.pixelColor(11, 11), QColor(221, 221, 221));
  EXPECT_EQ(red.pixelColor(5, 5), QColor(255, 0, 0));
  const QImage none = Picker->CreateColorGlyph(clNone, 12);
  EXPECT_EQ(none.pixelColor(0, 5), QColor(221, 221, 221));
  EXPECT_EQ(none.pixelColor(5, 5).alpha(), 0);
  // Without a size argument the glyph takes the picker's own size.
  EXPECT_EQ(Picker->CreateColorGlyph(clNone).width(), Picker->ColorGlyphSize());
  EXPECT_TRUE(Fired.isEmpty());
}

TEST_F(ColorPickerTest, ChoicesFireOnceAndSettingTheColorFiresNothing) {
  // This colour matches no swatch, so the selection stays empty as well as the log.
  Picker->SetColor(XqvRGB(1, 2, 3));
  EXPECT_TRUE(Fired.isEmpty());
  EXPECT_TRUE(Gallery->SelectedItems().isEmpty());

  TXqvGalleryGroupItem* blue = Picker->StandardColorsGroup()->Item(7);
  Gallery->ClickItem(blue);
  ASSERT_EQ(Fired.size(), 1);
  EXPECT_EQ(Fired.last(), XqvRGB(0, 112, 192));
  EXPECT_FALSE(Picker->NoColorButton()->IsChecked());

  // Choosing no colour is a choice too: it fires, and it drops the gallery selection left by the
  // blue swatch.
  Picker->NoColorButton()->Click();
  ASSERT_EQ(Fired.size(), 2);
  EXPECT_EQ(Fired.last(), clNone);
  EXPECT_TRUE(Gallery->SelectedItems().isEmpty());

  // "More Colors..." with a scripted dialog: the custom group shows, the
  // swatch is selected and the event fires once.
  QColorDialog dialog;
  // A native dialog could not be driven as a Qt widget by the script below.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  Picker->SetColorDialog(&dialog);
  {
    // Click blocks while the dialog is open, so the answer must be in place beforehand. The ASSERT
    // inside leaves only the lambda, not the test.
    TModalAnswers answers({[](QWidget* w) {
      auto* d = qobject_cast<QColorDialog*>(w);
      ASSERT_TRUE(d);
      d->setCurrentColor(QColor(0x12, 0x34, 0x56));
      d->accept();
    }});
    Picker->MoreColorsButton()->Click();
  }
  ASSERT_EQ(Fired.size(), 3);
  EXPECT_EQ(Fired.last(), XqvRGB(0x12, 0x34, 0x56));
  EXPECT_TRUE(Picker->CustomColorsGroup()->IsCaptionVisible());
  // Checked with ASSERT because item 0 is read next.
  ASSERT_EQ(Picker->CustomColorsGroup()->Count(), 1);
  EXPECT_TRUE(Picker->CustomColorsGroup()->Item(0)->IsSelected());
  EXPECT_EQ(Picker->CustomColorsGroup()->Item(0)->Caption(), QStringLiteral("$563412"));

  // A cancelled dialog changes nothing.
  {
    TModalAnswers answers({[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
    Picker->MoreColorsButton()->Click();
  }
  // Both counts keep the values from the accepted dialog: three events and one custom swatch.
  EXPECT_EQ(Fired.size(), 3);
  EXPECT_EQ(Picker->CustomColorsGroup()->Count(), 1);
}

TEST_F(ColorPickerTest, AutomaticReadsSoAndStillChoosesNoColour) {
  Picker->SetClNoneIsBlack(true);
  EXPECT_EQ(Picker->NoColorButton()->Caption(), QStringLiteral("&Automatic"));
  // Pixel (8, 8) lies inside the frame, where the two presentations differ: opaque black here,
  // fully transparent after the switch back.
  EXPECT_EQ(Picker->NoColorButton()->Glyph().pixelColor(8, 8), QColor(0, 0, 0));
  // Red is chosen first so that the last logged colour is not already clNone; the final entry must
  // then come from the button.
  Gallery->ClickItem(Picker->ThemeColorsGroup()->Item(4));
  Picker->NoColorButton()->Click();
  EXPECT_EQ(Fired.last(), clNone);
  Picker->SetClNoneIsBlack(false);
  EXPECT_EQ(Picker->NoColorButton()->Caption(), QStringLiteral("&Transparent"));
  EXPECT_EQ(Picker->NoColorButton()->Glyph().pixelColor(8, 8).alpha(), 0);

  // A picker without a gallery of its own makes one in the menu's manager.
  TXqvPopupMenu* other = R->Manager->AddPopupMenu(QStringLiteral("popOther"));
  // This local picker is destroyed when the test body ends, before TearDown releases the ribbon
  // and manager it uses.
  TXqvDevExColorPicker own(other, R->Ribbon, nullptr);
  ASSERT_NE(own.ColorGalleryItem(), nullptr);
  EXPECT_EQ(own.ColorGalleryItem()->Caption(), QStringLiteral("Font Highlight Color"));
  EXPECT_EQ(own.ColorGalleryItem()->Manager(), R->Manager);
}
