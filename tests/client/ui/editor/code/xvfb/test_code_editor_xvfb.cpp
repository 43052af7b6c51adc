// The code-editing control on a real X server: extra line spacing moves the
// drawn lines apart, and a click on a fold mark takes the region's lines out
// of the picture (its mark turning to "+") until a second click.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <algorithm>

#include "Xqv.Cli.SynEdit.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

// Text of any colour on the white page (or the gutter's light grey).
bool IsInk(QRgb c) { return std::min({qRed(c), qGreen(c), qBlue(c)}) < 150; }

// The tops of the bands of rows that hold text pixels.
QList<int> InkBandTops(const QImage& anImage) {
  QList<int> tops;
  bool inBand = false;
  for (int y = 0; y < anImage.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < anImage.width() && !ink; ++x) ink = IsInk(anImage.pixel(x, y));
    if (ink && !inBand) tops << y;
    inBand = ink;
  }
  return tops;
}

// The distances between one band and the next.
QList<int> Pitches(const QList<int>& aTops) {
  QList<int> d;
  for (int i = 1; i < aTops.size(); ++i) d << aTops[i] - aTops[i - 1];
  return d;
}

TEST(CodeEditorXvfb, SpacedLinesStandApartAndAFoldMarkClickHidesTheRegion) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TXqvSynEdit e;
  e.SetHighlighter(XqvCreateSynHighlighter(QStringLiteral("JavaScript")));
  e.SetCodeFolding(true);
  e.SetRightEdge(0);
  e.Gutter().ShowChanges = false;
  e.GutterChanged();
  // Each line drawn up to the same height (an ascender), so that band tops
  // are line tops.
  const QString text = QStringLiteral("all {\n  bell;\n  hill;\n  doll;\n}\nlull;");
  e.setPlainText(text);
  e.resize(360, 220);
  e.move(30, 30);
  e.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
  const auto textArea = [&] {
    const QImage shot = GrabWindow(&e);
    const QPoint at = e.viewport()->mapTo(&e, QPoint(0, 0));
    return shot.copy(QRect(at, e.viewport()->size()));
  };
  const QList<int> plain = InkBandTops(textArea());
  ASSERT_EQ(plain.size(), 6);
  const QList<int> plainPitch = Pitches(plain);
  e.SetExtraLineSpacing(7);
  const QList<int> spaced = InkBandTops(textArea());
  ASSERT_EQ(spaced.size(), 6);
  for (int i = 0; i < plainPitch.size(); ++i) EXPECT_EQ(Pitches(spaced)[i], plainPitch[i] + 7) << i;

  // The mark of the first line, clicked as a person does.
  const QRect mark = e.FoldMarkRect(0);
  ASSERT_FALSE(mark.isEmpty());
  const auto stroke = [&] {
    // The vertical stroke of "+": ink in the box's centre column above its
    // middle line.
    const QImage shot = GrabWindow(&e);
    const QPoint at = e.GutterArea()->mapTo(&e, QPoint(0, 0));
    return IsInk(shot.pixel(at.x() + mark.center().x(), at.y() + mark.top() + 2));
  };
  EXPECT_FALSE(stroke());
  ASSERT_TRUE(XdoClick(e.GutterArea()->mapToGlobal(mark.center())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return e.IsFolded(0); }, 3000));
  // The window took the focus with the click: pictures without the
  // blinking caret. The server may activate the window only after the
  // click is handled, and activation gives the editor the focus again, so
  // the focus goes once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&e, 5000));
  e.clearFocus();
  const QImage folded = GrabWindow(&e);
  const QList<int> shown = InkBandTops(textArea());
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0], spaced[0]);
  EXPECT_EQ(shown[1], spaced[1]);  // the last line right below the first
  EXPECT_TRUE(stroke());
  EXPECT_TRUE(MatchesGolden(folded, QStringLiteral(XQV_TEST_DATA_DIR "/golden/code-editor-folded.png")));
  // Clicked again (the pointer is still there): every line back where it
  // stood; the text never changed.
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !e.IsFolded(0); }, 3000));
  e.clearFocus();
  EXPECT_EQ(InkBandTops(textArea()), spaced);
  EXPECT_EQ(e.toPlainText(), text);
}

}  // namespace
