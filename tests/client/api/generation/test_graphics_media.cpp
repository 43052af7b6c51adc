// The graphics service's conversions for the library item editing: colour
// arithmetic, trimming a capture to its content, rendering hand-made Windows
// metafiles (a red rectangle on a transparent page) into bitmaps and PNG or
// JPEG, and reading and rebuilding SVG icons of an image list.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QtEndian>

#include "Xqv.Cli.Pictures.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.SysUtils.h"
#include "XqvTestMetafiles.h"

namespace {

using xqvtest::RedRectangleEmf;
using xqvtest::RedRectangleWmf;

QBuffer* Open(QBuffer& aBuffer, const QByteArray& aBytes) {
  aBuffer.setData(aBytes);
  aBuffer.open(QIODevice::ReadWrite);
  return &aBuffer;
}

QByteArray Png(const QImage& anImage) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  anImage.save(&b, "PNG");
  return bytes;
}

// An image list of plain texts, as the program's icon lists keep them.
class TTextList : public IXqvSvgIconList {
 public:
  QString GetSvgText(int aIndex) const override { return FItems.value(aIndex); }
  void SetSvgText(int aIndex, const QString& aSvg) override {
    if (!aSvg.startsWith(QLatin1String("<svg"))) throw EConvertError(QStringLiteral("Invalid SVG icon"));
    FItems[aIndex] = aSvg;
  }
  QMap<int, QString> FItems;
};

}  // namespace

TEST(GraphicsMedia, Colours) {
  TXqvCliServiceGraphics g;
  struct Case {
    TColor Color;
    int Percent;
    TColor Dark, Light, DarkOrLight;
  };
  const Case cases[] = {
      {XqvRGB(0, 0, 0), 70, 0, XqvRGB(76, 76, 76), XqvRGB(76, 76, 76)},  // black lightens
      {XqvRGB(255, 255, 255), 70, XqvRGB(178, 178, 178), XqvRGB(255, 255, 255), XqvRGB(178, 178, 178)},
      {XqvRGB(10, 100, 200), 100, XqvRGB(10, 100, 200), XqvRGB(10, 100, 200), XqvRGB(10, 100, 200)},
      {XqvRGB(10, 100, 200), 0, 0, XqvRGB(255, 255, 255), XqvRGB(255, 255, 255)},
      {XqvRGB(0, 0, 255), 50, XqvRGB(0, 0, 127), XqvRGB(127, 127, 255), XqvRGB(0, 0, 127)},
      // The percentage is taken as a byte; channels stay within 0..255.
      {XqvRGB(200, 100, 0), 150, XqvRGB(255, 150, 0), XqvRGB(172, 22, 0), XqvRGB(255, 150, 0)},
      {XqvRGB(200, 100, 0), 256 + 50, XqvRGB(100, 50, 0), XqvRGB(227, 177, 127), XqvRGB(100, 50, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.ColorDarken(c.Color, c.Percent), c.Dark) << std::hex << c.Color << " " << std::dec << c.Percent;
    EXPECT_EQ(g.ColorLighten(c.Color, c.Percent), c.Light) << std::hex << c.Color << " " << std::dec << c.Percent;
    EXPECT_EQ(g.ColorDarkenOrLighten(c.Color, c.Percent), c.DarkOrLight) << std::hex << c.Color;
  }
  // A system colour is turned into RGB first.
  EXPECT_EQ(g.ColorDarken(clWindow, 100), XqvColorToRGB(clWindow));
}

TEST(GraphicsMedia, CropToContent) {
  TXqvCliServiceGraphics g;
  // A 40 x 30 white picture with a blue 10 x 5 block at (12, 8) and one
  // pixel of near-white at (30, 20): the tolerance is 0, so it counts.
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 8; y < 13; ++y)
    for (int x = 12; x < 22; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
  QImage nearWhite = image;
  nearWhite.setPixel(30, 20, qRgb(254, 255, 255));

  struct Case {
    QImage Picture;
    TColor Background;
    int Padding;
    QSize Size;
  };
  const Case cases[] = {
      {image, clNone, 0, QSize(10, 5)},
      {image, clNone, 10, QSize(30, 25)},
      {image, XqvRGB(255, 255, 255), 2, QSize(14, 9)},
      {nearWhite, clNone, 0, QSize(19, 13)},
      {image, XqvRGB(1, 2, 3), 0, QSize(40, 30)},  // no border of that colour
  };
  for (const Case& c : cases) {
    QBuffer stream;
    g.CropPngImage(Open(stream, Png(c.Picture)), c.Background, c.Padding);
    EXPECT_EQ(stream.pos(), 0);
    ASSERT_TRUE(stream.data().startsWith("\x89PNG"));
    const QImage out = QImage::fromData(stream.data(), "PNG");
    EXPECT_EQ(out.size(), c.Size) << c.Padding;
    if (c.Padding > 0) {
      EXPECT_EQ(QColor(out.pixel(0, 0)), QColor(Qt::white));
      EXPECT_EQ(QColor(out.pixel(c.Padding, c.Padding)), QColor(0, 0, 255));
    }
  }
  // Only background: kept whole. Nothing: left alone. Garbage: raises with
  // the stream unchanged.
  QImage blank(8, 6, QImage::Format_RGB32);
  blank.fill(Qt::red);
  QBuffer stream;
  g.CropPngImage(Open(stream, Png(blank)), clNone, 1);
  EXPECT_EQ(QImage::fromData(stream.data()).size(), QSize(10, 8));
  QBuffer empty;
  g.CropPngImage(Open(empty, QByteArray()), clNone, 5);
  EXPECT_TRUE(empty.data().isEmpty());
  QBuffer junk;
  const QByteArray bytes(100, 'x');
  EXPECT_THROW(g.CropPngImage(Open(junk, bytes), clNone, 0), EInvalidGraphic);
  EXPECT_EQ(junk.data(), bytes);
}

TEST(GraphicsMedia, MetafilesBecomeBitmaps) {
  TXqvCliServiceGraphics g;
  for (const auto& [name, bytes] : {std::pair{"emf", RedRectangleEmf()}, std::pair{"wmf", RedRectangleWmf()}}) {
    SCOPED_TRACE(name);
    const TXqvPictureClass* cls = nullptr;
    QString ext;
    ASSERT_TRUE(g.FindGraphicClass(bytes, cls, ext));
    EXPECT_EQ(ext, QLatin1String(name));

    QBuffer stream;
    QImage bitmap;
    ASSERT_TRUE(g.EmfWmfToBitmap(Open(stream, bytes), bitmap));
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_EQ(bitmap.size(), QSize(100, 50));
    EXPECT_TRUE(bitmap.hasAlphaChannel());
    const QColor inside = bitmap.pixelColor(35, 25);
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 60);
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_EQ(bitmap.pixelColor(85, 45).alpha(), 0) << "outside the rectangle stays transparent";

    QBuffer optimised;
    EXPECT_EQ(g.OptimizePicture(QString(), Open(optimised, bytes)), QStringLiteral("png"));
    EXPECT_EQ(optimised.pos(), 0);
    EXPECT_EQ(QImage::fromData(optimised.data(), "PNG").size(), QSize(100, 50));

    QBuffer jpeg;
    ASSERT_TRUE(g.ConvertPictureToJpeg(Open(jpeg, bytes)));
    const QImage flat = QImage::fromData(jpeg.data(), "JPEG");
    EXPECT_EQ(flat.size(), QSize(100, 50));
    EXPECT_GT(flat.pixelColor(85, 45).lightness(), 240) << "transparent becomes white";
  }
  // Not a metafile, nothing, a header whose size is absurd: no bitmap, and
  // the conversions leave the stream as it was.
  QByteArray huge = RedRectangleEmf();
  qToLittleEndian<qint32>(0x7FFFFFFF, huge.data() + 32);
  for (const QByteArray& bytes : {QByteArray(64, 'x'), QByteArray(), huge}) {
    QBuffer stream;
    QImage bitmap(1, 1, QImage::Format_ARGB32);
    EXPECT_FALSE(g.EmfWmfToBitmap(Open(stream, bytes), bitmap));
    EXPECT_TRUE(bitmap.isNull());
  }
  QBuffer stream;
  EXPECT_EQ(g.OptimizePicture(QStringLiteral("emf"), Open(stream, huge)), QStringLiteral("emf"));
  EXPECT_EQ(stream.data(), huge);
  QImage none;
  EXPECT_FALSE(g.EmfWmfToBitmap(nullptr, none));
}

TEST(GraphicsMedia, AMetafilePictureHasTheSizeOfItsRenderingAndDrawsIt) {
  for (const auto& [name, bytes] : {std::pair{"emf", RedRectangleEmf()}, std::pair{"wmf", RedRectangleWmf()}}) {
    SCOPED_TRACE(name);
    auto picture = XqvMetafileClass.Create();
    picture->LoadFromBytes(bytes);
    EXPECT_FALSE(picture->GetEmpty());
    EXPECT_EQ(picture->Size(), QSize(100, 50));
    // Drawn stretched to twice its size: the rectangle lands twice as far in.
    QImage canvas(200, 100, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
      QPainter p(&canvas);
      picture->Draw(p, QRect(0, 0, 200, 100));
    }
    EXPECT_GT(canvas.pixelColor(70, 50).red(), 200);
    EXPECT_LT(canvas.pixelColor(70, 50).green(), 60);
    EXPECT_EQ(canvas.pixelColor(170, 90), QColor(Qt::white));
    // A copy keeps the size; the bytes saved are those read.
    auto copy = XqvMetafileClass.Create();
    copy->Assign(*picture);
    EXPECT_EQ(copy->Size(), QSize(100, 50));
    EXPECT_EQ(copy->SaveToBytes(), bytes);
  }
  // A metafile whose header asks for an absurd page is kept, but is no picture.
  QByteArray huge = RedRectangleEmf();
  qToLittleEndian<qint32>(0x7FFFFFFF, huge.data() + 32);
  auto broken = XqvMetafileClass.Create();
  broken->LoadFromBytes(huge);
  EXPECT_TRUE(broken->GetEmpty());
  EXPECT_EQ(broken->Size(), QSize(0, 0));
  QImage canvas(4, 4, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  broken->Draw(p, QRect(0, 0, 4, 4));  // draws nothing, raises nothing
  EXPECT_EQ(broken->SaveToBytes(), huge);
}

TEST(GraphicsMedia, SvgIconsOfImageLists) {
  TXqvCliServiceGraphics g;
  TTextList list;
  list.FItems[1] = QStringLiteral("<svg><rect fill=\"#FFFFFF\"/><rect fill=\"#ababab\"/></svg>");
  QString svg = g.ImageListItemToSvgString(&list, 1);
  EXPECT_EQ(svg, list.FItems[1]);
  // Pairs apply in order, without regard to case; later ones see earlier results.
  g.ReplaceSvgColors(svg, {{QStringLiteral("#ffffff"), QStringLiteral("#323232")},
                           {QStringLiteral("#ABABAB"), QStringLiteral("#666666")},
                           {QStringLiteral("#323232"), QStringLiteral("#000001")}});
  EXPECT_EQ(svg, QStringLiteral("<svg><rect fill=\"#000001\"/><rect fill=\"#666666\"/></svg>"));
  g.UpdateImageListItemFromSvg(&list, 1, svg);
  EXPECT_EQ(list.FItems[1], svg);
  EXPECT_THROW(g.UpdateImageListItemFromSvg(&list, 1, QStringLiteral("not svg")), EConvertError);
  EXPECT_EQ(list.FItems[1], svg);
  for (auto call : {+[](TXqvCliServiceGraphics& s) { s.ImageListItemToSvgString(nullptr, 0); },
                    +[](TXqvCliServiceGraphics& s) { s.UpdateImageListItemFromSvg(nullptr, 0, QString()); }}) {
    try {
      call(g);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Internal Error: Invalid image list argument"));
    }
  }
}
