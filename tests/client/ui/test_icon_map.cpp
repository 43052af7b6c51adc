// The icon set: the committed index map walked entry by entry, the pictures
// the program picks by position, and the image lists' colour handling.
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <map>

#include "Xqv.Cli.Ui.ImageList.h"
#include "XqvTestSupport.h"
#include "Xqv.SysUtils.h"

namespace {

// Checks the icon map against the pictures it names and the image lists built from it. Render
// draws an SVG onto a transparent square and OpaquePixels counts what it left there, so a picture
// that parses but shows nothing is still caught. Entry finds the map entry for a list and a
// position. The later tests go through TXqvImageList instead, replace colours in its SVG texts or
// change the application palette, and read single pixels back to prove that the pictures were
// really redrawn.
QImage Render(const QString& aSvg, int aSize) {
  QImage image(aSize, aSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(aSvg.toUtf8());
  QPainter p(&image);
  renderer.render(&p);
  return image;
}

// Counts each pixel with any alpha at all, so faint smoothed edges count too. The comparison adds
// 0 or 1.
int OpaquePixels(const QImage& aImage) {
  int n = 0;
  for (int y = 0; y < aImage.height(); ++y)
    for (int x = 0; x < aImage.width(); ++x) n += qAlpha(aImage.pixel(x, y)) > 0;
  return n;
}

// Gives nullptr for a free position. The result points into the container that XqvIconMap()
// returns, so that has to stay alive.
const TXqvIconMapEntry* Entry(const QString& aList, int aIndex) {
  for (const TXqvIconMapEntry& e : XqvIconMap())
    if (e.List == aList && e.Index == aIndex) return &e;
  return nullptr;
}

}  // namespace

TEST(IconMap, EveryEntryNamesAnSvgThatRendersAndNoPositionIsTakenTwice) {
  // Numbers of positions, not of pictures: valid indexes run from 0 to count - 1, and the main
  // list has free positions among its 342.
  const std::map<QString, int> counts = {{QStringLiteral("main"), 342}, {QStringLiteral("topic"), 43},
                                         {QStringLiteral("keyword"), 4}, {QStringLiteral("library"), 16},
                                         {QStringLiteral("chm"), 11},    {QStringLiteral("caption"), 1}};
  // Guards against an empty map, with which the loop below would pass without checking anything.
  ASSERT_GT(XqvIconMap().size(), 100);
  QSet<QString> seen;
  for (const TXqvIconMapEntry& e : XqvIconMap()) {
    SCOPED_TRACE(qPrintable(e.List + QLatin1Char(' ') + QString::number(e.Index) + QLatin1Char(' ') + e.Icon));
    // Must stop the test for an unknown list, since counts.at() below would throw for it.
    ASSERT_TRUE(counts.count(e.List)) << "an unknown list";
    EXPECT_GE(e.Index, 0);
    EXPECT_LT(e.Index, counts.at(e.List));
    EXPECT_FALSE(e.Meaning.trimmed().isEmpty());
    // A list and index pair as one key, such as main/24; the same index may occur in different
    // lists.
    const QString position = e.List + QLatin1Char('/') + QString::number(e.Index);
    EXPECT_FALSE(seen.contains(position)) << "position taken twice";
    seen.insert(position);
    const QString svg = XqvIconSvgText(e.Icon);
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(QSvgRenderer(svg.toUtf8()).isValid());
    // A valid SVG can still be blank or lie outside its view box, so at least 21 of the 1024
    // pixels have to be touched.
    EXPECT_GT(OpaquePixels(Render(svg, 32)), 20) << "draws (almost) nothing";
  }
  // The lists that the program indexes by a kind or a state are full;
  // everything listed is within its list.
  EXPECT_EQ(seen.size(), XqvIconMap().size());
  // These four lists must have no gaps, unlike the main list, for which the next test names the
  // positions that matter.
  for (int i = 0; i < 43; ++i) EXPECT_NE(Entry(QStringLiteral("topic"), i), nullptr) << "topic " << i;
  for (int i = 0; i < 16; ++i) EXPECT_NE(Entry(QStringLiteral("library"), i), nullptr) << "library " << i;
  for (int i = 0; i < 4; ++i) EXPECT_NE(Entry(QStringLiteral("keyword"), i), nullptr) << "keyword " << i;
  for (int i = 0; i < 11; ++i) EXPECT_NE(Entry(QStringLiteral("chm"), i), nullptr) << "chm " << i;
}

TEST(IconMap, EveryMainListPositionTheProgramNamesHasAPicture) {
  // The positions of the small and large lists that windows, actions and
  // outputs refer to.
  const int named[] = {0,   1,   4,   8,   9,   10,  21,  22,  23,  24,  25,  27,  28,  29,  31,  32,  33,
                       43,  44,  47,  48,  55,  56,  61,  66,  71,  73,  74,  76,  81,  121, 130, 131, 135,
                       136, 137, 140, 141, 142, 144, 153, 165, 166, 174, 177, 183, 190, 192, 194, 195, 196,
                       200, 202, 209, 210, 211, 213, 220, 245, 248, 252, 256, 260, 261, 264, 266, 267, 270,
                       281, 282, 283, 287, 309, 310, 311, 312, 313, 324, 338, 339};
  // A missing entry would not fail at run time but show as an empty picture, so it has to be
  // caught here.
  for (int i : named) EXPECT_NE(Entry(QStringLiteral("main"), i), nullptr) << "main " << i;
  const auto small = TXqvImageList::Create(TXqvImageListKind::Small);
  const auto large = TXqvImageList::Create(TXqvImageListKind::Large);
  // Count() includes the free positions, so an index keeps its meaning whether or not its
  // neighbours have pictures.
  EXPECT_EQ(small->Count(), 342);
  EXPECT_EQ(large->Count(), 342);
  EXPECT_EQ(small->Size(), 16);
  EXPECT_EQ(large->Size(), 32);
  // One SVG for both sizes; free positions draw nothing.
  EXPECT_EQ(small->GetSvgText(24), large->GetSvgText(24));
  // 341 is the last position and has no picture: it gives an empty text and a fully transparent
  // pixmap rather than an error.
  EXPECT_TRUE(small->GetSvgText(341).isEmpty());
  EXPECT_EQ(OpaquePixels(small->Pixmap(341).toImage()), 0);
  // Without a size argument the pixmap comes in the list's own size.
  EXPECT_EQ(large->Pixmap(24).size(), QSize(32, 32));
  EXPECT_EQ(TXqvImageList::Create(TXqvImageListKind::Chm)->Size(), 24);
  EXPECT_EQ(TXqvImageList::Create(TXqvImageListKind::Caption)->Size(), 10);
}

TEST(IconMap, TheColourButtonsDrawTheirGlyphAboveABarTheyRecolour) {
  const auto large = TXqvImageList::Create(TXqvImageListKind::Large);
  for (int index : {43, 44, 55}) {
    SCOPED_TRACE(index);
    const QString svg = large->GetSvgText(index);
    // The bar's fill and border are recognised by exactly these two colours. An icon drawn with
    // other ones would keep its old bar, as the replacement would find nothing.
    EXPECT_TRUE(svg.contains(QStringLiteral("fill=\"#CCCCCC\"")));
    EXPECT_TRUE(svg.contains(QStringLiteral("stroke=\"#999999\"")));
    // The grey is given in lower case while the SVG has #CCCCCC, so the match has to ignore case.
    large->ReplaceSvgColors(index, {{QStringLiteral("#cccccc"), QStringLiteral("#FF0000")},
                                    {QStringLiteral("#999999"), QStringLiteral("#800000")}});
    const QImage image = large->Pixmap(index).toImage();
    // The bar fills the lowest rows with the new colour; the glyph is above.
    EXPECT_EQ(QColor(image.pixel(16, 28)), QColor(255, 0, 0));
    int glyph = 0;
    // Rows 0 to 21 lie above the bar; something must be drawn there, or the button would show only
    // its colour.
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 32; ++x) glyph += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(glyph, 30);
  }
}

TEST(IconMap, KeywordMarksCarryTheColoursTheDarkSkinReplaces) {
  const auto keywords = TXqvImageList::Create(TXqvImageListKind::Keyword);
  const QString one = keywords->GetSvgText(1);
  const QString two = keywords->GetSvgText(2);
  // Both marks need these two colours; only the second one also carries the third, which is
  // checked after the loop.
  for (const char* colour : {"#ffffff", "#ababab"}) {
    EXPECT_TRUE(one.contains(QLatin1String(colour), Qt::CaseInsensitive)) << colour;
    EXPECT_TRUE(two.contains(QLatin1String(colour), Qt::CaseInsensitive)) << colour;
  }
  EXPECT_TRUE(two.contains(QStringLiteral("#898989"), Qt::CaseInsensitive));
  // The replacement ignores the letter case and rebuilds the entry.
  int changes = 0;
  keywords->OnChange().Add([&] { ++changes; });
  keywords->ReplaceSvgColors(2, {{QStringLiteral("#FFFFFF"), QStringLiteral("#323232")},
                                 {QStringLiteral("#ABABAB"), QStringLiteral("#666666")},
                                 {QStringLiteral("#898989"), QStringLiteral("#aeaeae")}});
  // Three colours replaced in one call raise one change event, not three.
  EXPECT_EQ(changes, 1);
  const QString dark = keywords->GetSvgText(2);
  EXPECT_FALSE(dark.contains(QStringLiteral("#ffffff"), Qt::CaseInsensitive));
  EXPECT_TRUE(dark.contains(QStringLiteral("#323232")));
  EXPECT_TRUE(dark.contains(QStringLiteral("#aeaeae")));
  // Reads a pixel and not the text, which proves that the picture was drawn again from the changed
  // SVG.
  EXPECT_EQ(QColor(keywords->Pixmap(2, 32).toImage().pixel(8, 8)), QColor(0x32, 0x32, 0x32));
  // A text that is no SVG is refused with an exception, and the entry must keep its previous
  // picture.
  EXPECT_THROW(keywords->SetSvgText(2, QStringLiteral("not an svg")), EConvertError);
  EXPECT_EQ(keywords->GetSvgText(2), dark);
}

TEST(IconMap, CurrentColorIsThePalettesTextColourAndFollowsAPaletteChange) {
  // The palette belongs to the whole application, so it is put back at the end. The EXPECT checks
  // do not leave the function, so a failed one does not skip that.
  const QPalette saved = QApplication::palette();
  const auto topics = TXqvImageList::Create(TXqvImageListKind::Topic);
  int changes = 0;
  topics->OnChange().Add([&] { ++changes; });
  // Goes by opacity and not by brightness: it returns the colour of the first pixel with the
  // highest alpha. Smoothed edge pixels are partly transparent, and their colour may be rounded.
  const auto darkest = [](const QImage& aImage) {
    QColor best;
    // Starts below 0 so that even a fully transparent picture gives a pixel.
    int alpha = -1;
    for (int y = 0; y < aImage.height(); ++y)
      for (int x = 0; x < aImage.width(); ++x)
        if (qAlpha(aImage.pixel(x, y)) > alpha) {
          alpha = qAlpha(aImage.pixel(x, y));
          best = QColor(aImage.pixel(x, y));
        }
    return best;
  };
  QPalette red = saved;
  red.setColor(QPalette::WindowText, QColor(200, 0, 0));
  QApplication::setPalette(red);
  QCoreApplication::processEvents();
  // At least one, because a palette change may be announced more than once.
  EXPECT_GE(changes, 1);
  EXPECT_EQ(darkest(topics->Pixmap(42, 32).toImage()), QColor(200, 0, 0));
  QPalette blue = saved;
  blue.setColor(QPalette::WindowText, QColor(0, 0, 180));
  QApplication::setPalette(blue);
  QCoreApplication::processEvents();
  // The second colour shows that the pixmap of the first palette is not served again from a cache.
  EXPECT_EQ(darkest(topics->Pixmap(42, 32).toImage()), QColor(0, 0, 180));
  QApplication::setPalette(saved);
}
