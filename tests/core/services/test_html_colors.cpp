/*
 * Checks how TXqvServiceHTML turns CSS colour text into a TColor with an opacity byte, and how it
 * writes them back. Parse hides the service behind one call with known starting values, so the
 * first test's table can also state what a refused text leaves in the outputs. The second test
 * covers opacity text and writing, and ends by reading back what was written.
 */
#include <gtest/gtest.h>

#include "Xqv.Services.HTML.h"

namespace {
struct TParse {
  bool ok;
  TColor color;
  quint8 opacity;
};
// The starting values make a failed call visible: the colour must still be 0xDEADBEEF, while the
// opacity, started at 0, must have become 255 even though the result is false.
TParse Parse(const char* aText, bool aNeedPound = true) {
  TXqvServiceHTML svc;
  TParse p{false, 0xDEADBEEF, 0};
  p.ok = svc.StringToColorAndOpacity(QString::fromLatin1(aText), aNeedPound, p.color, p.opacity);
  return p;
}
}  // namespace

TEST(CssColors, ParsesEveryNotation) {
  // Some rows follow from arithmetic. Opacity is cut, not rounded: 0.5 * 255 = 127.5 gives 127.
  // Hues wrap round the circle, so 480 - 360 and -240 + 360 are both 120, green. Channels are
  // limited to 0..255, and one that is no whole number, such as "x" or "1.5", counts as 0. Of
  // eight hex digits the last six are the colour: "#ff000080" gives 0, 0, 128, fully opaque.
  struct {
    const char* text;
    bool needPound;
    bool ok;
    TColor color;
    quint8 opacity;
  } cases[] = {
      {"#fff", true, true, XqvRGB(255, 255, 255), 255},
      {"#FFF", true, true, XqvRGB(255, 255, 255), 255},
      {"fff", false, true, XqvRGB(255, 255, 255), 255},
      {"fff", true, false, 0xDEADBEEF, 255},
      {"  ReD ", true, true, XqvRGB(255, 0, 0), 255},
      {"transparent", true, true, clNone, 255},
      {"none", true, true, clNone, 255},
      {"rebeccapurple", true, true, XqvRGB(0x66, 0x33, 0x99), 255},
      {"grey", true, true, XqvRGB(128, 128, 128), 255},
      {"buttonface", true, true, clSystemColor | 15, 255},
      {"infobackground", true, true, clSystemColor | 24, 255},
      {"rgba(255, 0, 0, 0.5)", true, true, XqvRGB(255, 0, 0), 127},
      {"rgb(255, 0, 0, 0.5)", true, true, XqvRGB(255, 0, 0), 127},
      {"rgb(100%, 50%, 0%)", true, true, XqvRGB(255, 127, 0), 255},
      {"rgb(10%, 30%, 70%)", true, true, XqvRGB(26, 76, 178), 255},
      {"rgb(300, -5, x)", true, true, XqvRGB(255, 0, 0), 255},
      {"rgb(1.5, 2, 3)", true, true, XqvRGB(0, 2, 3), 255},
      // Percentages far outside the int range saturate instead of overflowing.
      {"rgb(1e42%, -1e42%, 1e308%)", true, true, XqvRGB(255, 0, 255), 255},
      {"rgb 255 0 0", true, false, 0xDEADBEEF, 255},
      {"hsl(120, 100%, 50%)", true, true, XqvRGB(0, 255, 0), 255},
      {"hsl(480, 100%, 50%)", true, true, XqvRGB(0, 255, 0), 255},
      {"hsl(-240, 100%, 50%)", true, true, XqvRGB(0, 255, 0), 255},
      {"hsl(0, 0%, 50%)", true, true, XqvRGB(128, 128, 128), 255},
      {"hsla(240, 100%, 50%, 0)", true, true, XqvRGB(0, 0, 255), 0},
      {"hsl 120", true, false, 0xDEADBEEF, 255},
      {"bad", false, true, XqvRGB(0xBB, 0xAA, 0xDD), 255},
      {"bad", true, false, 0xDEADBEEF, 255},
      {"#ff000080", true, true, XqvRGB(0, 0, 128), 255},
      {"#12#345678", true, true, XqvRGB(0x34, 0x56, 0x78), 255},
      {"#1234567890", true, false, 0xDEADBEEF, 255},
      {"#ggg", true, false, 0xDEADBEEF, 255},
      {"#", true, false, 0xDEADBEEF, 255},
      {"#0x12", true, false, 0xDEADBEEF, 255},
      {"", true, false, 0xDEADBEEF, 255},
      {" \t ", true, false, 0xDEADBEEF, 255},
  };
  for (const auto& c : cases) {
    const TParse p = Parse(c.text, c.needPound);
    EXPECT_EQ(p.ok, c.ok) << c.text;
    EXPECT_EQ(p.color, c.color) << c.text;
    EXPECT_EQ(p.opacity, c.opacity) << c.text;
  }
}

TEST(CssColors, OpacityAndWriting) {
  TXqvServiceHTML svc;
  // Values outside 0..1 are limited, so "2" gives 255 and "-1" gives 0. Text that is not a plain
  // number, "50%" included, counts as opaque.
  struct {
    const char* text;
    quint8 opacity;
  } ops[] = {{"0.5", 127}, {"1", 255}, {"2", 255}, {"-1", 0}, {"50%", 255}, {"5e-1", 127}, {"", 255}, {"x", 255}};
  for (const auto& o : ops) EXPECT_EQ(svc.StringToOpacity(QLatin1String(o.text)), o.opacity) << o.text;

  EXPECT_EQ(svc.ColorAndOpacityToString(XqvRGB(255, 0, 0), 255, false), QStringLiteral("FF0000"));
  EXPECT_EQ(svc.ColorAndOpacityToString(XqvRGB(255, 0, 0), 255, true), QStringLiteral("#FF0000"));
  // Anything below 255 is written as rgba whatever the pound flag says, with the opacity as a
  // fraction: 64 / 255 = 0.250980392156863.
  EXPECT_EQ(svc.ColorAndOpacityToString(XqvRGB(255, 0, 0), 64, true), QStringLiteral("rgba(255, 0, 0, 0.250980392156863)"));
  EXPECT_EQ(svc.ColorAndOpacityToString(XqvRGB(1, 2, 3), 128, false), QStringLiteral("rgba(1, 2, 3, 0.501960784313725)"));
  EXPECT_EQ(svc.ColorAndOpacityToString(XqvRGB(1, 2, 3), 0, false), QStringLiteral("rgba(1, 2, 3, 0)"));
  // clNone has no channels of its own and is written as white, so the text does not lead back to
  // clNone.
  EXPECT_EQ(svc.ColorAndOpacityToString(clNone, 255, true), QStringLiteral("#FFFFFF"));
  // System colours come out as the fixed table's value.
  EXPECT_EQ(svc.ColorAndOpacityToString(clSystemColor | 5, 255, true), QStringLiteral("#FFFFFF"));
  EXPECT_EQ(svc.ColorAndOpacityToString(clSystemColor | 13, 255, true), QStringLiteral("#0078D7"));
  EXPECT_EQ(svc.ColorAndOpacityToString(clSystemColor | 200, 255, true), QStringLiteral("#000000"));

  // Written text reads back.
  TColor c = 0;
  quint8 o = 0;
  // 51 / 255 is 0.2, which reads back as 51. Both variables start at 0, a value that no
  // expectation below accepts.
  ASSERT_TRUE(svc.StringToColorAndOpacity(svc.ColorAndOpacityToString(XqvRGB(10, 20, 30), 51, true), true, c, o));
  EXPECT_EQ(c, XqvRGB(10, 20, 30));
  EXPECT_EQ(o, 51);
}
