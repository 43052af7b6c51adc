// The pictures and the graphics service: format recognition over one table
// of small files (Qt-written rasters, hand-made metafiles, SVG and XML,
// short and foreign bytes), loading each into its class with its extension,
// and the library item placeholder drawn offscreen.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include "Xqv.Cli.ImageList.h"
#include "Xqv.Cli.Pictures.h"
#include "Xqv.Cli.Services.Graphics.h"

namespace {

QByteArray Written(const char* aFormat, QSize aSize = QSize(3, 2)) {
  QImage image(aSize, QImage::Format_RGB32);
  image.fill(QColor(200, 30, 40));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, aFormat);
  EXPECT_TRUE(writer.write(image)) << aFormat << ": " << writer.errorString().toStdString();
  return buffer.data();
}

void Put16(QByteArray& b, int anOffset, quint16 v) { qToLittleEndian(v, b.data() + anOffset); }
void Put32(QByteArray& b, int anOffset, quint32 v) { qToLittleEndian(v, b.data() + anOffset); }

// A placeable metafile: its 22-byte header, the metafile header and the
// end-of-file record.
QByteArray PlaceableWmf() {
  QByteArray b(46, '\0');
  Put32(b, 0, 0x9AC6CDD7);
  Put16(b, 10, 100);
  Put16(b, 12, 100);
  Put16(b, 14, 1440);
  Put16(b, 22, 1);
  Put16(b, 24, 9);
  Put16(b, 26, 0x300);
  Put32(b, 28, 12);
  Put32(b, 40, 3);  // the end-of-file record: size 3 words, function 0
  return b;
}

// An enhanced metafile's header record.
QByteArray EnhancedMetafile() {
  QByteArray b(88, '\0');
  Put32(b, 0, 1);
  Put32(b, 4, 88);
  Put32(b, 40, 0x464D4520);
  Put32(b, 44, 0x10000);
  Put32(b, 48, 88);
  Put32(b, 52, 1);
  return b;
}

// One pixel, with a comment so that it is longer than the format tests need.
QByteArray Gif() {
  return QByteArray::fromHex(
      "474946383961010001008000" "00ffffff000000" "21fe0568656c6c6f00"
      "21f90401000000002c000000000100010000020244" "01003b");
}

const QByteArray kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\">"
                        "<rect width=\"4\" height=\"3\" fill=\"#00f\"/></svg>";

QImage Canvas(QSize aSize = QSize(320, 200)) {
  QImage image(aSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

QRgb Rgb(TColor c) {
  const TColor rgb = XqvColorToRGB(c);
  return qRgb(XqvColorRed(rgb), XqvColorGreen(rgb), XqvColorBlue(rgb));
}

}  // namespace

TEST(Graphics, RecognisesFormatsAndLoadsEachIntoItsClass) {
  TXqvCliServiceGraphics graphics;
  QByteArray png43 = Written("png").left(43);
  png43.resize(43);
  QByteArray png44 = png43 + QByteArray(1, '\0');
  QByteArray intelNoTiff = QByteArray::fromHex("49492b00") + Written("png");
  QByteArray motorolaTiff = QByteArray::fromHex("4d4d002a") + QByteArray(60, '\0');
  const struct {
    const char* Name;
    QByteArray Bytes;
    const TXqvPictureClass* Class;
    const char* Ext;
    const char* LoadedExt;  // null: not loaded
  } cases[] = {
      {"png", Written("png"), &XqvPngClass, "png", "png"},
      {"jpeg", Written("jpeg", QSize(16, 8)), &XqvJpegClass, "jpg", "jpg"},
      {"bmp", Written("bmp"), &XqvBitmapClass, "bmp", "bmp"},
      {"gif", Gif(), &XqvGifClass, "gif", "gif"},
      {"tiff", Written("tiff"), &XqvWicClass, "tif", "tif"},
      {"ico", Written("ico", QSize(16, 16)), &XqvIconClass, "ico", "ico"},
      {"wmf", PlaceableWmf(), &XqvMetafileClass, "wmf", "wmf"},
      {"emf", EnhancedMetafile(), &XqvMetafileClass, "emf", "wmf"},
      {"svg", kSvg, &XqvSvgClass, "svg", "svg"},
      {"<?XML", "<?XML version=\"1.0\"?>" + kSvg, &XqvSvgClass, "svg", nullptr},
      {"other xml", "<?xml version=\"1.0\"?><note><to>Ann</to><from>Bob</from></note>", &XqvSvgClass, "svg", nullptr},
      {"43 bytes", png43, nullptr, "", nullptr},
      {"44 bytes", png44, &XqvPngClass, "png", nullptr},
      {"II without 42", intelNoTiff, nullptr, "", nullptr},
      {"MM 42", motorolaTiff, &XqvWicClass, "tif", nullptr},
      {"text", "This is plain text, longer than forty-four bytes.", nullptr, "", nullptr},
      {"svg after a blank", " " + kSvg, nullptr, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TXqvPictureClass* found = &XqvSvgClass;
    QString ext = QStringLiteral("stale");
    EXPECT_EQ(graphics.FindGraphicClass(c.Bytes, found, ext), c.Class != nullptr);
    EXPECT_EQ(found, c.Class);
    EXPECT_EQ(ext, QLatin1String(c.Ext));
    if (!c.LoadedExt) continue;
    const std::unique_ptr<TXqvPicture> picture = found->Create();
    picture->LoadFromBytes(c.Bytes);
    EXPECT_EQ(graphics.FindGraphicExtension(picture.get()), QLatin1String(c.LoadedExt));
    EXPECT_EQ(picture->SaveToBytes(), c.Bytes);  // its own format: the bytes read
  }
  // Sizes come from the pictures themselves; a metafile that cannot be
  // rendered (a bare header) is empty.
  auto load = [](const TXqvPictureClass& aClass, const QByteArray& aBytes) {
    auto p = aClass.Create();
    p->LoadFromBytes(aBytes);
    return p;
  };
  EXPECT_EQ(load(XqvPngClass, Written("png"))->Size(), QSize(3, 2));
  EXPECT_EQ(load(XqvWicClass, Written("tiff"))->Size(), QSize(3, 2));
  EXPECT_EQ(load(XqvGifClass, Gif())->Size(), QSize(1, 1));
  EXPECT_EQ(load(XqvSvgClass, kSvg)->Size(), QSize(4, 3));
  EXPECT_TRUE(load(XqvMetafileClass, EnhancedMetafile())->GetEmpty());
  EXPECT_EQ(graphics.FindGraphicExtension(nullptr), QString());

  // Bytes of another format are refused and leave the picture as it was.
  auto jpeg = XqvJpegClass.Create();
  EXPECT_THROW(jpeg->LoadFromBytes(Written("png")), EInvalidGraphic);
  EXPECT_TRUE(jpeg->GetEmpty());
  EXPECT_THROW(XqvSvgClass.Create()->LoadFromBytes("<svg"), EInvalidGraphic);
  EXPECT_THROW(XqvMetafileClass.Create()->LoadFromBytes(Written("bmp")), EInvalidGraphic);
  EXPECT_THROW(jpeg->Assign(*load(XqvPngClass, Written("png"))), EConvertError);

  // From a stream: read at its position, which stays where it was.
  QBuffer stream;
  stream.setData("12345" + Written("png"));
  stream.open(QIODevice::ReadOnly);
  stream.seek(5);
  const TXqvPictureClass* found = nullptr;
  QString ext;
  EXPECT_TRUE(graphics.FindGraphicClass(&stream, found, ext));
  EXPECT_EQ(ext, QStringLiteral("png"));
  EXPECT_EQ(stream.pos(), 5);
  EXPECT_FALSE(graphics.FindGraphicClass(static_cast<QIODevice*>(nullptr), found, ext));
  EXPECT_EQ(found, nullptr);
}

TEST(Graphics, SvgSmoothingIsTurnedOnForSvgPicturesOnly) {
  TXqvCliServiceGraphics graphics;
  TXqvSvgPicture svg;
  svg.LoadFromBytes(kSvg);
  EXPECT_FALSE(svg.Antialiasing());
  graphics.SetupSvgAntialiasing(&svg);
  EXPECT_TRUE(svg.Antialiasing());
  TXqvRasterPicture png(XqvPngClass);
  png.LoadFromBytes(Written("png"));
  graphics.SetupSvgAntialiasing(&png);
  graphics.SetupSvgAntialiasing(nullptr);
  QImage image = Canvas(QSize(8, 6));
  QPainter p(&image);
  svg.Draw(p, QRect(0, 0, 8, 6));
  p.end();
  EXPECT_EQ(image.pixel(4, 3), qRgb(0, 0, 255));
}

TEST(Graphics, LibraryItemPlaceholder) {
  TXqvCliServiceGraphics graphics;
  TXqvSvgImageList icons(32);
  icons.AddSvg(XqvCliBuiltInIconSvg(QStringLiteral("library-item")));
  const TColor back = 0x00ECF6FD, line = 0x00A3D7EB;
  auto draw = [&](int aDpi, int aStyle, int aWidth) {
    QImage image = Canvas(QSize(640, 400));
    QPainter p(&image);
    graphics.DrawLibItemFrame(p, QStringLiteral("Logo"), QStringLiteral("picture.png"), 0, 0, aWidth, 199, aDpi, &icons,
                              0, back, line, clWindowText, aStyle, false);
    return image;
  };

  const QImage normal = draw(96, dsNormal, 319);
  EXPECT_EQ(normal.pixel(0, 0), Rgb(line));        // frame
  EXPECT_EQ(normal.pixel(319, 199), Rgb(line));    // W + 1 pixels wide
  EXPECT_EQ(normal.pixel(320, 100), qRgb(255, 255, 255));
  EXPECT_EQ(normal.pixel(5, 100), Rgb(back));      // filled
  // Both diagonals.
  auto onColumn = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      if (normal.pixel(x, y + dy) == Rgb(line)) return true;
    return false;
  };
  EXPECT_TRUE(onColumn(100, 62));
  EXPECT_TRUE(onColumn(10, 193));
  // The icon, 32 pixels at 96 dpi, centred: its blue book.
  EXPECT_EQ(normal.pixel(143 + 5, 83 + 15), qRgb(0x3A, 0x7B, 0xD5));
  // Dark text in the title band and in the description band.
  auto hasText = [](const QImage& img, QRect aBand) {
    for (int y = aBand.top(); y <= aBand.bottom(); ++y)
      for (int x = aBand.left(); x <= aBand.right(); ++x)
        if (qGray(img.pixel(x, y)) < 80) return true;
    return false;
  };
  EXPECT_TRUE(hasText(normal, QRect(120, 2, 80, 22)));
  EXPECT_TRUE(hasText(normal, QRect(110, 176, 100, 22)));
  EXPECT_FALSE(hasText(normal, QRect(20, 30, 60, 40)));

  // Selected: the system highlight instead of the item's colours.
  EXPECT_EQ(draw(96, dsSelected, 319).pixel(5, 100), Rgb(clHighlight));
  // At 192 dpi the icon is 64 pixels.
  EXPECT_EQ(draw(192, dsNormal, 319).pixel((319 - 64) / 2 + 10, (199 - 64) / 2 + 30), qRgb(0x3A, 0x7B, 0xD5));
  // No width: nothing at all.
  EXPECT_EQ(draw(96, dsNormal, 0), Canvas(QSize(640, 400)));
}

TEST(Graphics, OptimizeAndSizePictures) {
  TXqvCliServiceGraphics g;
  struct Case {
    const char* Extension;
    QByteArray Bytes;
    const char* Result;
    bool Converted;
  };
  const QByteArray png = Written("png", QSize(3, 2));
  const QByteArray bmp = Written("bmp", QSize(3, 2));
  const QByteArray tif = Written("tiff", QSize(3, 2));
  const QByteArray gif = QByteArray("GIF89a") + QByteArray(40, char(1));  // left as it is
  const QList<Case> cases = {
      {".BMP", bmp, "png", true}, {"", bmp, "png", true},        {"tif", tif, "png", true},
      {"", png, "png", false},    {"tiff", tif, "tiff", false},  {"gif", gif, "gif", false},
      {"..jpg", png, "jpg", false},
  };
  for (const Case& c : cases) {
    QBuffer stream;
    stream.setData(c.Bytes);
    stream.open(QIODevice::ReadWrite);
    stream.seek(5);
    EXPECT_EQ(g.OptimizePicture(QLatin1String(c.Extension), &stream), QLatin1String(c.Result)) << c.Extension;
    EXPECT_EQ(stream.pos(), 0) << c.Extension;
    if (c.Converted) {
      EXPECT_TRUE(stream.data().startsWith("\x89PNG")) << c.Extension;
      EXPECT_EQ(QImage::fromData(stream.data()).size(), QSize(3, 2)) << c.Extension;
    } else {
      EXPECT_EQ(stream.data(), c.Bytes) << c.Extension;
    }
  }
  EXPECT_EQ(g.OptimizePicture(QStringLiteral(".png"), nullptr), QStringLiteral("png"));
  // A bitmap that cannot be decoded raises and leaves the stream as it was.
  for (const auto& [ext, bytes] : {std::pair{"bmp", QByteArray("BM but nothing a decoder could read, padded out..")}}) {
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadWrite);
    EXPECT_THROW(g.OptimizePicture(QLatin1String(ext), &stream), EInvalidGraphic) << ext;
    EXPECT_EQ(stream.data(), bytes) << ext;
  }
  // A metafile that cannot be rendered (an enhanced one without a size)
  // keeps its bytes and its extension.
  {
    QBuffer stream;
    stream.setData(EnhancedMetafile());
    stream.open(QIODevice::ReadWrite);
    EXPECT_EQ(g.OptimizePicture(QString(), &stream), QStringLiteral("emf"));
    EXPECT_EQ(stream.data(), EnhancedMetafile());
  }

  int w = -1, h = -1;
  QBuffer stream;
  stream.setData(Written("jpg", QSize(7, 5)));
  stream.open(QIODevice::ReadOnly);
  EXPECT_TRUE(g.GetGraphiSize(&stream, w, h));
  EXPECT_EQ(QSize(w, h), QSize(7, 5));
  QBuffer junk;
  junk.setData(QByteArray(64, 'x'));
  junk.open(QIODevice::ReadOnly);
  EXPECT_FALSE(g.GetGraphiSize(&junk, w, h));
  EXPECT_EQ(QSize(w, h), QSize(0, 0));
  EXPECT_FALSE(g.GetGraphiSize(static_cast<const TXqvPicture*>(nullptr), w, h));
  auto picture = XqvPngClass.Create();
  picture->LoadFromBytes(png);
  EXPECT_TRUE(g.GetGraphiSize(picture.get(), w, h));
  EXPECT_EQ(QSize(w, h), QSize(3, 2));
}

TEST(Graphics, ConvertPictureToJpeg) {
  TXqvCliServiceGraphics g;
  // Converted: PNG (its transparent half white), BMP and TIFF.
  QImage half(4, 2, QImage::Format_ARGB32);
  half.fill(Qt::transparent);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) half.setPixel(x, y, qRgb(0, 0, 255));
  QByteArray png;
  {
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    half.save(&b, "PNG");
  }
  for (const QByteArray& bytes : {png, Written("bmp", QSize(3, 2)), Written("tiff", QSize(3, 2))}) {
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadWrite);
    ASSERT_TRUE(g.ConvertPictureToJpeg(&stream));
    EXPECT_EQ(stream.pos(), 0);
    EXPECT_TRUE(stream.data().startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(QImage::fromData(stream.data(), "JPEG").size(), QImage::fromData(bytes).size());
  }
  QBuffer stream;
  stream.setData(png);
  stream.open(QIODevice::ReadWrite);
  ASSERT_TRUE(g.ConvertPictureToJpeg(&stream));
  const QImage flat = QImage::fromData(stream.data(), "JPEG");
  EXPECT_GT(qRed(flat.pixel(3, 1)), 200) << "transparent becomes white, not black";
  EXPECT_GT(qBlue(flat.pixel(0, 0)), 200);

  // JPEG is left as it is; nothing, a metafile that cannot be rendered and
  // garbage are refused with the stream unchanged.
  const QByteArray jpeg = Written("jpg", QSize(5, 5));
  for (const auto& [bytes, result] : {std::pair{jpeg, true}, std::pair{QByteArray(), false},
                                      std::pair{EnhancedMetafile(), false},
                                      std::pair{QByteArray(64, 'x'), false}}) {
    QBuffer s;
    s.setData(bytes);
    s.open(QIODevice::ReadWrite);
    EXPECT_EQ(g.ConvertPictureToJpeg(&s), result) << bytes.left(8).toHex().constData();
    EXPECT_EQ(s.data(), bytes);
  }
  EXPECT_FALSE(g.ConvertPictureToJpeg(nullptr));
}
