/*
 * Turns picture bytes into known formats, sizes and other encodings, with the byte test in
 * FindGraphicClass as the starting point for stream sizing, JPEG conversion and metafile
 * rendering. Metafiles take their own path: the header gives a pixel size, a library turns the
 * records into SVG text, and Qt's SVG renderer paints that text on a bitmap, which the PNG and
 * JPEG conversions then encode. Methods that rewrite a stream encode into a separate byte array
 * first and replace the caller's buffer last, so a failure on the way leaves the old content. The
 * logger is optional and is tested before each use.
 */
#include "Xqv.Cli.Services.Graphics.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QFontMetrics>
#include <QIODevice>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QSvgRenderer>
#include <QtEndian>

#include <emf2svg.h>
extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

#include <cstdlib>

#include "Xqv.Cli.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Types.h"
#include "Xqv.Services.DebugLogging.h"

namespace {

// The number of bytes the format tests need.
constexpr qint64 kSniffSize = 44;

// The index counts 16-bit words, so Word(p, 1) reads bytes 2 and 3, whereas DWord takes a byte
// offset. Both read little-endian on any host and check no bounds.
quint16 Word(const uchar* p, int anIndex) { return qFromLittleEndian<quint16>(p + 2 * anIndex); }
quint32 DWord(const uchar* p, int anOffset) { return qFromLittleEndian<quint32>(p + anOffset); }

// Only the data is raised to upper case, so aText must be given in upper case. The caller
// guarantees at least as many bytes at p as aText has characters.
bool StartsWithNoCase(const uchar* p, const char* aText) {
  for (int i = 0; aText[i]; ++i) {
    uchar c = p[i];
    if (c >= 'a' && c <= 'z') c = uchar(c - 32);
    if (c != uchar(aText[i])) return false;
  }
  return true;
}

// The largest bitmap a metafile is rendered on (width times height), so
// that a hostile header cannot ask for gigabytes.
constexpr qint64 kMaxMetafilePixels = qint64(64) * 1024 * 1024;
// Limits each side on its own: 40000 by 1 is refused although it has few pixels. Because the sides
// are tested first, the product in MetafileSize stays far inside 64 bits.
constexpr int kMaxMetafileSide = 32767;

// A metafile's own size in pixels at 96 dpi, from its header: an enhanced
// metafile's frame (hundredths of millimetres), else its device bounds; a
// placeable metafile's box in its units per inch.
QSize MetafileSize(const QByteArray& aData, bool isEnhanced) {
  const auto* p = reinterpret_cast<const uchar*>(aData.constData());
  auto i32 = [&](int anOffset) { return qFromLittleEndian<qint32>(p + anOffset); };
  auto i16 = [&](int anOffset) { return int(qFromLittleEndian<qint16>(p + anOffset)); };
  qint64 w = 0, h = 0;
  // The frame lies at offsets 24 to 39 as left, top, right, bottom. A frame from 0 to 2540 is 25.4
  // mm, or one inch, and gives 96 pixels. Widening to 64 bits before subtracting keeps extreme
  // coordinates from overflowing.
  if (isEnhanced) {
    if (aData.size() < 88) return {};
    w = qRound64((qint64(i32(32)) - i32(24)) * 96.0 / 2540.0);
    h = qRound64((qint64(i32(36)) - i32(28)) * 96.0 / 2540.0);
    // An empty or reversed frame falls back to the device bounds at offset 8. Their edges are
    // inclusive, hence the + 1: bounds 0 to 99 make 100 pixels.
    if ((w <= 0 || h <= 0) && i32(16) > i32(8) && i32(20) > i32(12)) {
      w = qint64(i32(16)) - i32(8) + 1;
      h = qint64(i32(20)) - i32(12) + 1;
    }
  } else {
    if (aData.size() < 22) return {};
    const int inch = qFromLittleEndian<quint16>(p + 14);
    // Zero units per inch would divide by zero here and again in MetafileToSvg, which relies on
    // this refusal.
    if (inch == 0) return {};
    // The box may be stored mirrored, so its absolute extent counts. A box 2880 units wide at 1440
    // units per inch gives 192 pixels.
    w = qRound64(qAbs(i16(10) - i16(6)) * 96.0 / inch);
    h = qRound64(qAbs(i16(12) - i16(8)) * 96.0 / inch);
  }
  // An empty QSize is the one failure signal, and EmfWmfToBitmap stops on it. 8192 by 8192 is
  // exactly the pixel limit and still passes.
  if (w <= 0 || h <= 0 || w > kMaxMetafileSide || h > kMaxMetafileSide || w * h > kMaxMetafilePixels) return {};
  return QSize(int(w), int(h));
}

// The metafile as SVG text: EMF through libemf2svg, placeable WMF through
// libwmf's SVG device. Empty when the library cannot read it.
QByteArray MetafileToSvg(QByteArray aData, bool isEnhanced, const QSize& aSize) {
  // aData is taken by value because both libraries want a pointer to writable bytes; data() gives
  // this function its own copy to hand over.
  QByteArray svg;
  if (isEnhanced) {
    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = aSize.width();
    options.imgHeight = aSize.height();
    char* out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(aData.data(), size_t(aData.size()), &out, &length, &options);
    if (ok && out) svg = QByteArray(out, qsizetype(length));
    // The library allocates the text with malloc and leaves it to the caller, so it is released
    // with free after copying, also when the conversion failed; free accepts null.
    std::free(out);
    return svg;
  }
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    // A failed creation may still have produced a partly built handle, which has to be released as
    // well.
    if (api) wmf_api_destroy(api);
    return {};
  }
  wmf_svg_t* device = WMF_SVG_GetData(api);
  wmfD_Rect bbox{};
  // The scan has to come before playing. The library reads straight from aData's buffer, so aData
  // must stay unchanged until wmf_api_destroy.
  bool ok = wmf_mem_open(api, reinterpret_cast<unsigned char*>(aData.data()), long(aData.size())) == wmf_E_None &&
            wmf_scan(api, 0, &bbox) == wmf_E_None;
  if (ok) {
    // The picture is the placeable header's box (the scan's box would trim
    // the page to what is drawn); the device works in points.
    const auto* p = reinterpret_cast<const uchar*>(aData.constData());
    auto i16 = [&](int anOffset) { return float(qFromLittleEndian<qint16>(p + anOffset)); };
    // A box 1440 units wide at 1440 units per inch is 72 points wide, while aSize gives the same
    // inch as 96 pixels. The divisor is not zero because MetafileSize has already refused such a
    // header.
    const float toPoints = 72.0f / float(qFromLittleEndian<quint16>(p + 14));
    // Taking the smaller and larger edge puts a mirrored box the right way round, matching the
    // absolute extents in MetafileSize.
    bbox.TL.x = qMin(i16(6), i16(10)) * toPoints;
    bbox.TL.y = qMin(i16(8), i16(12)) * toPoints;
    bbox.BR.x = qMax(i16(6), i16(10)) * toPoints;
    bbox.BR.y = qMax(i16(8), i16(12)) * toPoints;
    device->out = wmf_stream_create(api, nullptr);
    device->bbox = bbox;
    device->width = unsigned(aSize.width());
    device->height = unsigned(aSize.height());
    // Bitmaps inside the metafile go into the SVG text itself, so the result can be rendered from
    // memory without companion files.
    device->flags |= WMF_SVG_INLINE_IMAGES;
    ok = device->out && wmf_play(api, 0, &bbox) == wmf_E_None;
    if (device->out) {
      char* text = nullptr;
      unsigned long length = 0;
      // Closing the stream is what hands over the collected text, so it happens even when playing
      // failed. The text is copied into svg before the handle that owns it is destroyed.
      wmf_stream_destroy(api, device->out, &text, &length);
      device->out = nullptr;
      if (ok && text) svg = QByteArray(text, qsizetype(length));
      // The memory stream's buffer comes from the library's allocator,
      // which wmf_api_destroy releases with everything else.
    }
  }
  wmf_api_destroy(api);
  return svg;
}

void RaiseInvalidImageList() {
  throw EInvalidOperation(XqvTr("Internal Error: Invalid image list argument"));
}

// Resolves system colours such as clHighlight to real channel values before Qt sees them.
QColor ToQColor(TColor aColor) {
  const TColor rgb = XqvColorToRGB(aColor);
  return QColor(XqvColorRed(rgb), XqvColorGreen(rgb), XqvColorBlue(rgb));
}

}  // namespace

TXqvCliServiceGraphics::TXqvCliServiceGraphics() : FFont(QStringLiteral("Tahoma")) {}

// The logger may be absent from the container; the pointer is then null and failures go unlogged.
void TXqvCliServiceGraphics::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

// The 44-byte minimum covers the furthest read, the EMF signature at bytes 40 to 43, so no test
// below needs its own length check. Outputs are cleared first and set only by a match.
bool TXqvCliServiceGraphics::FindGraphicClass(const char* Buffer, qint64 BufferSize,
                                              const TXqvPictureClass*& GraphicClass, QString& GraphicExt) {
  GraphicClass = nullptr;
  GraphicExt.clear();
  if (!Buffer || BufferSize < kSniffSize) return false;
  const auto* p = reinterpret_cast<const uchar*>(Buffer);
  // Returns true so that a test can end in "condition && found(...)": the outputs stay cleared
  // when the condition fails.
  auto found = [&](const TXqvPictureClass& aClass, const char* anExt) {
    GraphicClass = &aClass;
    GraphicExt = QString::fromLatin1(anExt);
    return true;
  };
  static const uchar kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // A TIFF byte order whose magic number does not follow ends the search.
  if (Word(p, 0) == 0x4949) return Word(p, 1) == 0x002A && found(XqvWicClass, "tif");
  // Words are read little-endian, so the constants look swapped: the bytes "BM" (42 4D) read as
  // 0x4D42, and a JPEG's FF D8 as 0xD8FF.
  if (Word(p, 0) == 0x4D42) return found(XqvBitmapClass, "bmp");
  if (Word(p, 0) == 0x4D4D) return Word(p, 1) == 0x2A00 && found(XqvWicClass, "tif");
  if (Word(p, 0) == 0xD8FF) return found(XqvJpegClass, "jpg");
  if (std::equal(kPng, kPng + 8, p)) return found(XqvPngClass, "png");
  if (DWord(p, 0) == 0x9AC6CDD7u) return found(XqvMetafileClass, "wmf");
  // A first value of 1 is too common to decide alone, so the signature " EMF" at offset 40 must
  // agree.
  if (DWord(p, 0) == 1 && DWord(p, 40) == 0x464D4520u) return found(XqvMetafileClass, "emf");
  if (p[0] == 'G' && p[1] == 'I' && p[2] == 'F') return found(XqvGifClass, "gif");
  if (StartsWithNoCase(p, "<SVG") || StartsWithNoCase(p, "<?XML")) return found(XqvSvgClass, "svg");
  // The weakest test, a single word at bytes 2 and 3, so it runs after all the more specific ones.
  if (Word(p, 1) == 0x0001) return found(XqvIconClass, "ico");
  return false;
}

// A stream with fewer than 44 bytes left is refused by the buffer overload, which sees the
// shortened size.
bool TXqvCliServiceGraphics::FindGraphicClass(QIODevice* Stream, const TXqvPictureClass*& GraphicClass,
                                              QString& GraphicExt) {
  GraphicClass = nullptr;
  GraphicExt.clear();
  if (!Stream) return false;
  // Peeking leaves the position where it was; the tests need no more than
  // the first bytes, so a memory stream and any other stream are alike.
  const QByteArray head = Stream->peek(kSniffSize);
  return FindGraphicClass(head.constData(), head.size(), GraphicClass, GraphicExt);
}

// Each picture class is represented by one object, so comparing addresses identifies it. An
// imaging-component picture of an unlisted format leaves ext empty and falls through to the
// registered extension, then to the name.
QString TXqvCliServiceGraphics::FindGraphicExtension(const TXqvPicture* aGraphic) {
  if (!aGraphic) return {};
  const TXqvPictureClass& c = aGraphic->PictureClass();
  QString ext;
  if (&c == &XqvBitmapClass) {
    ext = QStringLiteral("bmp");
  } else if (&c == &XqvJpegClass) {
    ext = QStringLiteral("jpg");
  } else if (&c == &XqvWicClass) {
    // The imaging component names the format it decoded.
    if (const auto* raster = dynamic_cast<const TXqvRasterPicture*>(aGraphic)) {
      const QByteArray f = raster->ImageFormat();
      if (f == "bmp" || f == "png" || f == "gif") ext = QString::fromLatin1(f);
      if (f == "jpeg" || f == "jpg") ext = QStringLiteral("jpg");
      if (f == "tiff" || f == "tif") ext = QStringLiteral("tif");
    }
  } else if (&c == &XqvPngClass) {
    ext = QStringLiteral("png");
  } else if (&c == &XqvMetafileClass) {
    ext = QStringLiteral("wmf");
  } else if (&c == &XqvGifClass) {
    ext = QStringLiteral("gif");
  } else if (&c == &XqvIconClass) {
    ext = QStringLiteral("ico");
  } else if (&c == &XqvSvgClass) {
    ext = QStringLiteral("svg");
  }
  if (ext.isEmpty()) ext = c.DefaultExtension();
  if (ext.isEmpty()) {
    const QString name = c.ClassName().toLower();
    if (name.contains(QLatin1String("bmp")) || name.contains(QLatin1String("bitmap")))
      ext = QStringLiteral("bmp");
    else if (name.contains(QLatin1String("png")))
      ext = QStringLiteral("png");
    else if (name.contains(QLatin1String("jpg")) || name.contains(QLatin1String("jpeg")))
      ext = QStringLiteral("jpg");
    else if (name.contains(QLatin1String("gif")))
      ext = QStringLiteral("gif");
    else if (name.contains(QLatin1String("svg")))
      ext = QStringLiteral("svg");
    else if (name.contains(QLatin1String("tif")))
      ext = QStringLiteral("tif");
  }
  return ext;
}

// The cast yields null for a missing picture as well as for another kind, so both are ignored.
void TXqvCliServiceGraphics::SetupSvgAntialiasing(TXqvPicture* aGraphic) {
  if (auto* svg = dynamic_cast<TXqvSvgPicture*>(aGraphic)) svg->SetAntialiasing(true);
}

void TXqvCliServiceGraphics::DrawLibItemFrame(QPainter& Canvas, const QString& aTitle, const QString& aDescription,
                                              int X, int Y, int W, int H, int CurrentDpi,
                                              const TXqvSvgImageList* imgList, int imgIdx, TColor backColor,
                                              TColor lineColor, TColor fontColor, int DrawStyle,
                                              bool isTextOriginAtBottom) {
  if (W == 0 || H == 0) return;
  // Converts a measure at 96 dpi to the current one: 32 pixels at 144 dpi become 48. X, Y, W and H
  // must not pass through it, as they are already scaled.
  auto scaled = [CurrentDpi](int aPixelsAt96) { return RVMulDiv(aPixelsAt96, CurrentDpi, 96); };
  const bool selected = DrawStyle == dsSelected;
  const QColor fill = ToQColor(selected ? clHighlight : backColor);
  const QColor text = ToQColor(selected ? clHighlightText : fontColor);

  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  // Width 0 is Qt's cosmetic pen, one device pixel whatever the painter's transformation.
  Canvas.setPen(QPen(ToQColor(lineColor), 0));
  Canvas.setBrush(fill);
  // A one-pixel outline covers X..X+W: the frame is W + 1 pixels wide.
  Canvas.drawRect(X, Y, W, H);
  Canvas.drawLine(X, Y, X + W, Y + H);
  Canvas.drawLine(X + W, Y, X, Y + H);

  if (imgList) {
    const int iw = scaled(imgList->Width());
    const int ih = scaled(imgList->Height());
    // Halving the leftover space centres the icon. An icon larger than the frame gets a negative
    // offset and sticks out evenly.
    imgList->Draw(Canvas, QRect(X + (W - iw) / 2, Y + (H - ih) / 2, iw, ih), imgIdx);
  }

  QFont font = FFont;
  // Works on a copy, so FFont stays as constructed. Qt refuses a pixel size of 0, hence the
  // minimum of 1.
  font.setPixelSize(qMax(1, scaled(11)));
  const int band = scaled(25);
  const Qt::Alignment vertical = isTextOriginAtBottom ? Qt::AlignBottom : Qt::AlignVCenter;
  // Weight is set before measuring, because bold text is wider and the ellipsis has to be placed
  // by the font actually drawn. A frame too small for a band simply shows no text.
  auto drawLine = [&](const QString& aText, const QRect& aRect, bool isBold) {
    if (aRect.width() <= 0 || aRect.height() <= 0) return;
    font.setBold(isBold);
    Canvas.setFont(font);
    Canvas.setPen(text);
    const QString shown = QFontMetrics(font).elidedText(aText, Qt::ElideRight, aRect.width());
    Canvas.drawText(aRect, int(Qt::AlignHCenter | vertical | Qt::TextSingleLine), shown);
  };
  // The bands run from (left, top) to (right, bottom), right and bottom
  // excluded.
  drawLine(aTitle, QRect(QPoint(X + 1, Y + 1), QPoint(X + W - 2, Y + band - 1)), true);
  // A QRect built from two points includes both, so the end points lie one short of the excluded
  // edges. With Y = 0, H = 100 and a band of 25 this covers rows 75 to 99.
  drawLine(aDescription, QRect(QPoint(X + 1, Y + H - band), QPoint(X + W - 2, Y + H - 1)), false);
  Canvas.restore();
}

// Only the low byte of aPercent counts, so 256 acts as 0. Channel 200 becomes 100 at 50 percent;
// at 150 percent it would be 300 and is held at 255.
TColor XqvGraphicsColorDarken(TColor aColor, int aPercent) {
  const TColor rgb = XqvColorToRGB(aColor);
  const int p = aPercent & 0xFF;
  auto channel = [p](int c) { return qMin(255, c * p / 100); };
  return XqvRGB(channel(XqvColorRed(rgb)), channel(XqvColorGreen(rgb)), channel(XqvColorBlue(rgb)));
}

TColor XqvGraphicsColorLighten(TColor aColor, int aPercent) {
  const TColor rgb = XqvColorToRGB(aColor);
  const int p = aPercent & 0xFF;
  // 255 - p/100 * (255 - c), truncated, in whole numbers.
  auto channel = [p](int c) {
    // Adding 99 rounds the subtracted part up, which truncates the result. For c = 100 and p = 50,
    // (7750 + 99) / 100 is 78, giving 177 for the exact 177.5. Above 100 percent v can turn
    // negative, hence the bound.
    const int v = 255 - (p * (255 - c) + 99) / 100;
    return qBound(0, v, 255);
  };
  return XqvRGB(channel(XqvColorRed(rgb)), channel(XqvColorGreen(rgb)), channel(XqvColorBlue(rgb)));
}

// Only pure black switches to lightening. At 50 percent, grey 1 darkens to 0 and so comes back as
// 128, while grey 2 darkens to 1 and stays.
TColor XqvGraphicsColorDarkenOrLighten(TColor aColor, int aPercent) {
  const TColor dark = XqvGraphicsColorDarken(aColor, aPercent);
  return dark == 0 ? XqvGraphicsColorLighten(aColor, aPercent) : dark;
}

void XqvGraphicsReplaceSvgColors(QString& ASvg, const TXqvColorMap& AColorMap) {
  // Empty keys are skipped because an empty search text would match between all characters. With
  // the pairs #000 to #fff and then #fff to #123, both colours end as #123.
  for (const auto& [key, value] : AColorMap)
    if (!key.isEmpty()) ASvg.replace(key, value, Qt::CaseInsensitive);
}

// The colour members only forward to the free functions, so a change to the arithmetic belongs
// there and reaches both kinds of caller.
TColor TXqvCliServiceGraphics::ColorDarken(TColor aColor, int aPercent) {
  return XqvGraphicsColorDarken(aColor, aPercent);
}

TColor TXqvCliServiceGraphics::ColorLighten(TColor aColor, int aPercent) {
  return XqvGraphicsColorLighten(aColor, aPercent);
}

TColor TXqvCliServiceGraphics::ColorDarkenOrLighten(TColor aColor, int aPercent) {
  return XqvGraphicsColorDarkenOrLighten(aColor, aPercent);
}

void TXqvCliServiceGraphics::ReplaceSvgColors(QString& ASvg, const TXqvColorMap& AColorMap) {
  XqvGraphicsReplaceSvgColors(ASvg, AColorMap);
}

QString TXqvCliServiceGraphics::ImageListItemToSvgString(const IXqvSvgIconList* anImageList, int anImageIndex) {
  // Raised outside the try block, so a missing list is not logged here, whereas a failure in
  // GetSvgText is logged and then passed on unchanged.
  if (!anImageList) RaiseInvalidImageList();
  try {
    return anImageList->GetSvgText(anImageIndex);
  } catch (const std::exception& e) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(
          e, QStringLiteral("TXqvCliServiceGraphics.ImageListItemToSvgString(OBJECT, %1)").arg(anImageIndex));
    throw;
  }
}

void TXqvCliServiceGraphics::UpdateImageListItemFromSvg(IXqvSvgIconList* AImageList, int AIndex,
                                                        const QString& ANewSvgContent) {
  if (!AImageList) RaiseInvalidImageList();
  AImageList->SetSvgText(AIndex, ANewSvgContent);
}

bool TXqvCliServiceGraphics::EmfWmfToBitmap(QIODevice* anInputStream, QImage& anOutputBitmap) {
  // Cleared before any test, and assigned again only after rendering is complete, so every false
  // return leaves a null image.
  anOutputBitmap = QImage();
  if (!anInputStream || anInputStream->bytesAvailable() <= 0) return false;
  try {
    const TXqvPictureClass* cls = nullptr;
    QString ext;
    if (!FindGraphicClass(anInputStream, cls, ext)) return false;
    if (ext != QLatin1String("emf") && ext != QLatin1String("wmf")) return false;
    const qint64 start = anInputStream->pos();
    const QByteArray data = anInputStream->readAll();
    // The position is put back before the data is judged, so callers can carry on with the stream
    // whether or not rendering succeeds.
    anInputStream->seek(start);
    const bool enhanced = ext == QLatin1String("emf");
    const QSize size = MetafileSize(data, enhanced);
    if (size.isEmpty()) return false;
    const QByteArray svg = MetafileToSvg(data, enhanced, size);
    QSvgRenderer renderer(svg);
    if (svg.isEmpty() || !renderer.isValid()) return false;
    QImage bitmap(size, QImage::Format_ARGB32);
    if (bitmap.isNull()) return false;
    // A new QImage holds undefined pixels; without the fill, areas the metafile does not draw
    // would show them.
    bitmap.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is handed out.
      QPainter painter(&bitmap);
      renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    anOutputBitmap = bitmap;
    return true;
  } catch (...) {
    return false;
  }
}

void TXqvCliServiceGraphics::CropPngImage(QBuffer* aPngStream, TColor aPixelColor, int aExtraPadding) {
  if (!aPngStream || aPngStream->size() == 0) return;
  QImage image;
  // Decodes the whole buffer whatever its current position, and accepts any format Qt can read.
  if (!image.loadFromData(aPngStream->data()) || image.isNull())
    throw EInvalidGraphic(XqvTr("The picture to crop cannot be decoded"));
  // One fixed 32-bit layout lets the scans below compare scan lines directly as QRgb values.
  image = image.convertToFormat(QImage::Format_ARGB32);
  QRgb background = image.pixel(0, 0);
  // Comparison includes alpha. A given colour is fully opaque, so transparent pixels do not match
  // it, while the default taken from the top-left pixel keeps that pixel's own alpha.
  if (aPixelColor != clNone) {
    const TColor rgb = XqvColorToRGB(aPixelColor);
    background = qRgb(XqvColorRed(rgb), XqvColorGreen(rgb), XqvColorBlue(rgb));
  }
  const int w = image.width(), h = image.height();
  auto rowIsBackground = [&](int y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x)
      if (line[x] != background) return false;
    return true;
  };
  auto columnIsBackground = [&](int x, int aTop, int aBottom) {
    for (int y = aTop; y <= aBottom; ++y)
      if (image.pixel(x, y) != background) return false;
    return true;
  };
  // Rows are trimmed first, and columns are then checked only between the remaining rows. If
  // content covers columns 10 to 59 and rows 20 to 39, the cut is 50 by 20, and a padding of 5
  // makes it 60 by 30.
  int top = 0, bottom = h - 1;
  while (top <= bottom && rowIsBackground(top)) ++top;
  QRect content(0, 0, w, h);  // nothing but background: keep the picture whole
  // top passes bottom only when every row is background. Otherwise row top holds content, so the
  // later loops always leave at least one row and one column.
  if (top <= bottom) {
    while (bottom > top && rowIsBackground(bottom)) --bottom;
    int left = 0, right = w - 1;
    while (left < right && columnIsBackground(left, top, bottom)) ++left;
    while (right > left && columnIsBackground(right, top, bottom)) --right;
    content = QRect(QPoint(left, top), QPoint(right, bottom));
  }
  const int pad = qMax(0, aExtraPadding);
  QImage result(content.width() + 2 * pad, content.height() + 2 * pad, QImage::Format_ARGB32);
  if (result.isNull()) throw EInvalidGraphic(XqvTr("The cropped picture is too large"));
  result.fill(background);
  {
    QPainter painter(&result);
    // Copies pixels with their alpha. The default mode would blend half-transparent edges into the
    // background fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(pad, pad), image, content);
  }
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!result.save(&out, "PNG")) throw EInvalidGraphic(QStringLiteral("The picture cannot be written as PNG"));
  // Reached only after successful encoding. The array is replaced behind the buffer's back, so the
  // seek is needed to bring the position to the new start.
  aPngStream->buffer() = png;
  aPngStream->seek(0);
}

void RegisterServiceGraphics(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceGraphics, TXqvCliServiceGraphics>();
}

bool TXqvCliServiceGraphics::GetGraphiSize(const TXqvPicture* aGraphic, int& aGraphicWidth, int& aGraphicHeight) {
  aGraphicWidth = 0;
  aGraphicHeight = 0;
  if (!aGraphic) return false;
  try {
    aGraphicWidth = aGraphic->GetWidth();
    aGraphicHeight = aGraphic->GetHeight();
    return true;
  } catch (const std::exception& e) {
    // The width may already be set when reading the height fails, so both are cleared again.
    aGraphicWidth = aGraphicHeight = 0;
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TXqvCliServiceGraphics.GetGraphiSize(GRAPHIC)"));
    return false;
  }
}

bool TXqvCliServiceGraphics::GetGraphiSize(QIODevice* aStream, int& aGraphicWidth, int& aGraphicHeight) {
  aGraphicWidth = 0;
  aGraphicHeight = 0;
  const TXqvPictureClass* cls = nullptr;
  QString ext;
  if (!FindGraphicClass(aStream, cls, ext) || !cls) return false;
  try {
    const std::unique_ptr<TXqvPicture> picture = cls->Create();
    // Loading starts at the right byte because recognition only peeked. The position is not
    // restored afterwards.
    picture->LoadFromStream(*aStream);
    return GetGraphiSize(picture.get(), aGraphicWidth, aGraphicHeight);
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TXqvCliServiceGraphics.GetGraphiSize(STREAM)"));
    return false;
  }
}

bool TXqvCliServiceGraphics::ConvertPictureToJpeg(QBuffer* aStream) {
  if (!aStream || aStream->size() == 0) return false;
  try {
    const qint64 start = aStream->pos();
    const TXqvPictureClass* cls = nullptr;
    QString ext;
    // The answer is deliberately not tested: with unrecognised content ext stays empty and Qt's
    // own decoders get a try below.
    FindGraphicClass(static_cast<QIODevice*>(aStream), cls, ext);
    const QString lower = ext.toLower();
    if (lower == QLatin1String("jpg")) return true;
    QImage image;
    if (lower == QLatin1String("emf") || lower == QLatin1String("wmf")) {
      if (!EmfWmfToBitmap(aStream, image)) return false;
    } else if (!image.loadFromData(aStream->data().mid(start)) || image.isNull()) {
      return false;
    }
    // Painting on opaque white resolves transparency: a black pixel at half alpha turns mid-grey.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
      QPainter painter(&flat);
      painter.drawImage(0, 0, image);
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    if (!flat.save(&out, "JPEG") || jpeg.isEmpty()) return false;
    // Replaces the whole buffer, including any bytes that lay before the starting position.
    aStream->buffer() = jpeg;
    aStream->seek(0);
    return true;
  } catch (...) {
    return false;
  }
}

QString TXqvCliServiceGraphics::OptimizePicture(const QString& aPictureExtension, QBuffer* aPictureStream) {
  QString result = aPictureExtension;
  while (result.startsWith(QLatin1Char('.'))) result.remove(0, 1);
  if (!aPictureStream) return result;
  // Rewinds even when the content is then left alone, so recognition and rendering start at the
  // first byte.
  aPictureStream->seek(0);
  // A given extension decides over the content; recognition runs only without one and leaves
  // result empty when nothing matches.
  if (result.isEmpty()) {
    const TXqvPictureClass* cls = nullptr;
    FindGraphicClass(static_cast<QIODevice*>(aPictureStream), cls, result);
  }
  const QString lower = result.toLower();
  if (lower == QLatin1String("bmp") || lower == QLatin1String("tif")) {
    // Decoded before anything is replaced: a picture that cannot be read
    // leaves the stream as it was.
    QImage image;
    if (!image.loadFromData(aPictureStream->data()) || image.isNull())
      throw EInvalidGraphic(QStringLiteral("The %1 picture cannot be decoded").arg(lower.toUpper()));
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) throw EInvalidGraphic(QStringLiteral("The picture cannot be written as PNG"));
    aPictureStream->buffer() = png;
    aPictureStream->seek(0);
    return QStringLiteral("png");
  }
  if (lower == QLatin1String("emf") || lower == QLatin1String("wmf")) {
    QImage bitmap;
    // Rendering recognises the content by itself, so EMF data labelled "wmf" still converts.
    // Unlike BMP and TIFF above, failure raises nothing and returns the extension in its given
    // letter case.
    if (!EmfWmfToBitmap(aPictureStream, bitmap)) return result;
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!bitmap.save(&out, "PNG")) return result;
    aPictureStream->buffer() = png;
    aPictureStream->seek(0);
    return QStringLiteral("png");
  }
  return result;
}
