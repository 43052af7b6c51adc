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
#include <QtEndian>

#include "Xqv.Cli.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Types.h"
#include "Xqv.Services.DebugLogging.h"

namespace {

// The number of bytes the format tests need.
constexpr qint64 kSniffSize = 44;

quint16 Word(const uchar* p, int anIndex) { return qFromLittleEndian<quint16>(p + 2 * anIndex); }
quint32 DWord(const uchar* p, int anOffset) { return qFromLittleEndian<quint32>(p + anOffset); }

bool StartsWithNoCase(const uchar* p, const char* aText) {
  for (int i = 0; aText[i]; ++i) {
    uchar c = p[i];
    if (c >= 'a' && c <= 'z') c = uchar(c - 32);
    if (c != uchar(aText[i])) return false;
  }
  return true;
}

QColor ToQColor(TColor aColor) {
  const TColor rgb = XqvColorToRGB(aColor);
  return QColor(XqvColorRed(rgb), XqvColorGreen(rgb), XqvColorBlue(rgb));
}

}  // namespace

TXqvCliServiceGraphics::TXqvCliServiceGraphics() : FFont(QStringLiteral("Tahoma")) {}

void TXqvCliServiceGraphics::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

bool TXqvCliServiceGraphics::FindGraphicClass(const char* Buffer, qint64 BufferSize,
                                              const TXqvPictureClass*& GraphicClass, QString& GraphicExt) {
  GraphicClass = nullptr;
  GraphicExt.clear();
  if (!Buffer || BufferSize < kSniffSize) return false;
  const auto* p = reinterpret_cast<const uchar*>(Buffer);
  auto found = [&](const TXqvPictureClass& aClass, const char* anExt) {
    GraphicClass = &aClass;
    GraphicExt = QString::fromLatin1(anExt);
    return true;
  };
  static const uchar kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // A TIFF byte order whose magic number does not follow ends the search.
  if (Word(p, 0) == 0x4949) return Word(p, 1) == 0x002A && found(XqvWicClass, "tif");
  if (Word(p, 0) == 0x4D42) return found(XqvBitmapClass, "bmp");
  if (Word(p, 0) == 0x4D4D) return Word(p, 1) == 0x2A00 && found(XqvWicClass, "tif");
  if (Word(p, 0) == 0xD8FF) return found(XqvJpegClass, "jpg");
  if (std::equal(kPng, kPng + 8, p)) return found(XqvPngClass, "png");
  if (DWord(p, 0) == 0x9AC6CDD7u) return found(XqvMetafileClass, "wmf");
  if (DWord(p, 0) == 1 && DWord(p, 40) == 0x464D4520u) return found(XqvMetafileClass, "emf");
  if (p[0] == 'G' && p[1] == 'I' && p[2] == 'F') return found(XqvGifClass, "gif");
  if (StartsWithNoCase(p, "<SVG") || StartsWithNoCase(p, "<?XML")) return found(XqvSvgClass, "svg");
  if (Word(p, 1) == 0x0001) return found(XqvIconClass, "ico");
  return false;
}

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

void TXqvCliServiceGraphics::SetupSvgAntialiasing(TXqvPicture* aGraphic) {
  if (auto* svg = dynamic_cast<TXqvSvgPicture*>(aGraphic)) svg->SetAntialiasing(true);
}

void TXqvCliServiceGraphics::DrawLibItemFrame(QPainter& Canvas, const QString& aTitle, const QString& aDescription,
                                              int X, int Y, int W, int H, int CurrentDpi,
                                              const TXqvSvgImageList* imgList, int imgIdx, TColor backColor,
                                              TColor lineColor, TColor fontColor, int DrawStyle,
                                              bool isTextOriginAtBottom) {
  if (W == 0 || H == 0) return;
  auto scaled = [CurrentDpi](int aPixelsAt96) { return RVMulDiv(aPixelsAt96, CurrentDpi, 96); };
  const bool selected = DrawStyle == dsSelected;
  const QColor fill = ToQColor(selected ? clHighlight : backColor);
  const QColor text = ToQColor(selected ? clHighlightText : fontColor);

  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  Canvas.setPen(QPen(ToQColor(lineColor), 0));
  Canvas.setBrush(fill);
  // A one-pixel outline covers X..X+W: the frame is W + 1 pixels wide.
  Canvas.drawRect(X, Y, W, H);
  Canvas.drawLine(X, Y, X + W, Y + H);
  Canvas.drawLine(X + W, Y, X, Y + H);

  if (imgList) {
    const int iw = scaled(imgList->Width());
    const int ih = scaled(imgList->Height());
    imgList->Draw(Canvas, QRect(X + (W - iw) / 2, Y + (H - ih) / 2, iw, ih), imgIdx);
  }

  QFont font = FFont;
  font.setPixelSize(qMax(1, scaled(11)));
  const int band = scaled(25);
  const Qt::Alignment vertical = isTextOriginAtBottom ? Qt::AlignBottom : Qt::AlignVCenter;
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
  drawLine(aDescription, QRect(QPoint(X + 1, Y + H - band), QPoint(X + W - 2, Y + H - 1)), false);
  Canvas.restore();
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
    FindGraphicClass(static_cast<QIODevice*>(aStream), cls, ext);
    const QString lower = ext.toLower();
    if (lower == QLatin1String("jpg")) return true;
    if (lower == QLatin1String("emf") || lower == QLatin1String("wmf")) return false;
    QImage image;
    if (!image.loadFromData(aStream->data().mid(start)) || image.isNull()) return false;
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
  aPictureStream->seek(0);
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
  if (lower == QLatin1String("emf") || lower == QLatin1String("wmf"))
    throw EInvalidGraphic(QStringLiteral("Metafiles cannot be converted to PNG"));
  return result;
}
