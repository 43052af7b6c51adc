/*
 * Loads, draws, copies and saves pictures of several formats behind one abstract class. A load
 * reads the rest of the stream, checks the bytes against the picture's class and only then
 * replaces the fields. Raster and SVG pictures keep the bytes with a size and decode them again
 * for each drawing, whereas a metafile keeps its rendered image until the next load or assignment.
 * Saving writes the kept bytes back.
 */
#include "Xqv.Cli.Pictures.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <QSvgRenderer>
#include <QtEndian>

#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Di.h"

namespace {

template <class T>
std::unique_ptr<TXqvPicture> Make() {
  return std::make_unique<T>();
}
// The class is a template argument because TFactory is a plain function pointer and cannot carry
// captured data; each raster class thus gets a function of its own.
template <const TXqvPictureClass& C>
std::unique_ptr<TXqvPicture> MakeRaster() {
  return std::make_unique<TXqvRasterPicture>(C);
}

// Whether a raster picture of aClass may hold a picture Qt read as aFormat.
bool AcceptsFormat(const TXqvPictureClass& aClass, const QByteArray& aFormat) {
  // Classes are told apart by address. An empty format, which the loader passes when Qt cannot
  // read the data, matches none of these names and is refused by the last return too.
  if (&aClass == &XqvBitmapClass) return aFormat == "bmp";
  if (&aClass == &XqvJpegClass) return aFormat == "jpeg" || aFormat == "jpg";
  if (&aClass == &XqvPngClass) return aFormat == "png";
  if (&aClass == &XqvGifClass) return aFormat == "gif";
  if (&aClass == &XqvIconClass) return aFormat == "ico";
  // The imaging component reads every raster format, but not documents.
  return !aFormat.isEmpty() && aFormat != "svg" && aFormat != "svgz";
}

// Being noreturn, it lets the Assign methods use their cast pointer straight after the check. A
// PNG picture given to a bitmap reads "Cannot assign a TPngImage to a TBitmap".
[[noreturn]] void RaiseCannotAssign(const TXqvPicture& aSource, const TXqvPicture& aTarget) {
  throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(aSource.ClassName(), aTarget.ClassName()));
}

}  // namespace

// The constructor is constexpr and gets only literals and function addresses, so these objects are
// ready before any dynamic initialisation runs.
const TXqvPictureClass XqvBitmapClass("TBitmap", "bmp", TXqvGraphicType::gtBitmap, MakeRaster<XqvBitmapClass>);
const TXqvPictureClass XqvJpegClass("TJPEGImage", "jpg", TXqvGraphicType::gtJpeg, MakeRaster<XqvJpegClass>);
const TXqvPictureClass XqvPngClass("TPngImage", "png", TXqvGraphicType::gtPng, MakeRaster<XqvPngClass>);
const TXqvPictureClass XqvGifClass("TGIFImage", "gif", TXqvGraphicType::gtGif, MakeRaster<XqvGifClass>);
const TXqvPictureClass XqvIconClass("TIcon", "ico", TXqvGraphicType::gtIcon, MakeRaster<XqvIconClass>);
const TXqvPictureClass XqvWicClass("TWICImage", "tif", TXqvGraphicType::gtOther, MakeRaster<XqvWicClass>);
const TXqvPictureClass XqvMetafileClass("TMetafile", "emf", TXqvGraphicType::gtMetafile, Make<TXqvMetafilePicture>);
const TXqvPictureClass XqvSvgClass("TSvgImage", "svg", TXqvGraphicType::gtSvg, Make<TXqvSvgPicture>);

// --- TXqvPicture ----------------------------------------------------------------

TXqvPicture::~TXqvPicture() = default;

// The fallback for a class without its own Assign: it refuses any source, even one of the same
// class.
void TXqvPicture::Assign(const TXqvPicture& aSource) { RaiseCannotAssign(aSource, *this); }
void TXqvPicture::SetHeight(int) {}
void TXqvPicture::SetWidth(int) {}

void TXqvPicture::LoadFromBytes(const QByteArray& aBytes) {
  QBuffer buffer;
  // The data has to be set before opening, since QBuffer ignores setData while it is open.
  buffer.setData(aBytes);
  buffer.open(QIODevice::ReadOnly);
  LoadFromStream(buffer);
}

QByteArray TXqvPicture::SaveToBytes() {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  SaveToStream(buffer);
  return buffer.data();
}

// --- TXqvRasterPicture ----------------------------------------------------------

void TXqvRasterPicture::Assign(const TXqvPicture& aSource) {
  const auto* source = dynamic_cast<const TXqvRasterPicture*>(&aSource);
  // The cast alone is not enough: PNG and JPEG pictures are both TXqvRasterPicture, and only the
  // address of FClass tells them apart. Without the second test a JPEG picture could end up
  // holding PNG bytes.
  if (!source || &source->FClass != &FClass) RaiseCannotAssign(aSource, *this);
  FData = source->FData;
  FFormat = source->FFormat;
  FSize = source->FSize;
}

void TXqvRasterPicture::LoadFromStream(QIODevice& aStream) {
  // The bytes are taken out whole first, because they are kept for saving and the reader below
  // needs a source it can seek in.
  const QByteArray data = aStream.readAll();
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The bytes decide the format, whatever name or extension the data came with.
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.canRead() ? reader.format().toLower() : QByteArray();
  if (!AcceptsFormat(FClass, format))
    throw EInvalidGraphic(QStringLiteral("The data is not a picture of the class %1").arg(ClassName()));
  // Usually the header alone gives the size, so the pixels are not decoded here but later, in
  // Image().
  QSize size = reader.size();
  if (!size.isValid()) {
    // The header does not tell the size: decode once.
    const QImage image = reader.read();
    if (image.isNull()) throw EInvalidGraphic(QStringLiteral("Cannot read the picture: %1").arg(reader.errorString()));
    size = image.size();
  }
  FData = data;
  FFormat = format;
  FSize = size;
}

// Before a load FData is empty, so nothing is written and no error is raised.
void TXqvRasterPicture::SaveToStream(QIODevice& aStream) { aStream.write(FData); }

// Decodes the kept bytes on each call and caches nothing, so a caller needing the image repeatedly
// should hold on to the result.
QImage TXqvRasterPicture::Image() const {
  if (FData.isEmpty()) return {};
  QImage image;
  image.loadFromData(FData, FFormat.constData());
  return image;
}

void TXqvRasterPicture::Draw(QPainter& aCanvas, const QRect& aRect) {
  const QImage image = Image();
  if (!image.isNull()) aCanvas.drawImage(QRectF(aRect), image);
}

// --- TXqvSvgPicture ---------------------------------------------------------------

void TXqvSvgPicture::Assign(const TXqvPicture& aSource) {
  const auto* source = dynamic_cast<const TXqvSvgPicture*>(&aSource);
  if (!source) RaiseCannotAssign(aSource, *this);
  FData = source->FData;
  FSize = source->FSize;
  // The smoothing flag travels with a copy, whereas LoadFromStream leaves it as it was set.
  FAntialiasing = source->FAntialiasing;
}

void TXqvSvgPicture::LoadFromStream(QIODevice& aStream) {
  const QByteArray data = aStream.readAll();
  // This renderer serves only to validate the document and read its size; Draw builds another from
  // the kept bytes.
  QSvgRenderer renderer(data);
  if (!renderer.isValid()) throw EInvalidGraphic(QStringLiteral("The data is not an SVG document"));
  FData = data;
  FSize = renderer.defaultSize();
}

void TXqvSvgPicture::SaveToStream(QIODevice& aStream) { aStream.write(FData); }

void TXqvSvgPicture::Draw(QPainter& aCanvas, const QRect& aRect) {
  if (FData.isEmpty()) return;
  QSvgRenderer renderer(FData);
  // Saving and restoring the painter keeps the changed hint, and whatever the renderer sets, out
  // of the caller's later drawing.
  aCanvas.save();
  aCanvas.setRenderHint(QPainter::Antialiasing, FAntialiasing);
  renderer.render(&aCanvas, QRectF(aRect));
  aCanvas.restore();
}

// --- TXqvMetafilePicture ----------------------------------------------------------

void TXqvMetafilePicture::Assign(const TXqvPicture& aSource) {
  const auto* source = dynamic_cast<const TXqvMetafilePicture*>(&aSource);
  if (!source) RaiseCannotAssign(aSource, *this);
  FData = source->FData;
  FEnhanced = source->FEnhanced;
  // The copy shares the rendered image if there is one. If the source has not been rendered yet,
  // the pointer is null and each picture renders for itself when first asked.
  FRendered = source->FRendered;
}

// Fills the mutable cache from a const method and without a lock, so even the size getters write
// to the object on first use; threads sharing a picture must take turns.
const QImage& TXqvMetafilePicture::Rendered() const {
  if (!FRendered) {
    QImage bitmap;
    if (!FData.isEmpty()) {
      QBuffer in;
      in.setData(FData);
      in.open(QIODevice::ReadOnly);
      // The registered service, or one of our own (it keeps no state).
      std::shared_ptr<IXqvCliServiceGraphics> graphics =
          xqv::di::GlobalContainer().TryResolve<IXqvCliServiceGraphics>();
      static TXqvCliServiceGraphics own;
      // Whatever a failed call left in bitmap is discarded, so failure looks the same as having no
      // data: a null image.
      if (!(graphics ? graphics.get() : static_cast<IXqvCliServiceGraphics*>(&own))->EmfWmfToBitmap(&in, bitmap))
        bitmap = QImage();
    }
    // A null result is stored as well, so a metafile that cannot be drawn is tried once, not at
    // each size query or drawing.
    FRendered = std::make_shared<const QImage>(std::move(bitmap));
  }
  return *FRendered;
}

void TXqvMetafilePicture::LoadFromStream(QIODevice& aStream) {
  const QByteArray data = aStream.readAll();
  const auto* p = reinterpret_cast<const uchar*>(data.constData());
  // The size tests come first and stop the evaluation, so short or empty data is never read past
  // its end. For an enhanced metafile 44 bytes are needed because the second mark is 4 bytes at
  // offset 40.
  const bool placeable = data.size() >= 22 && qFromLittleEndian<quint32>(p) == 0x9AC6CDD7u;
  const bool enhanced = data.size() >= 44 && qFromLittleEndian<quint32>(p) == 1 &&
                        qFromLittleEndian<quint32>(p + 40) == 0x464D4520u;
  if (!placeable && !enhanced) throw EInvalidGraphic(QStringLiteral("The data is not a Windows metafile"));
  FData = data;
  FEnhanced = enhanced;
  // The cached image belongs to the old bytes. Nothing is rendered here, so a load can succeed for
  // a metafile that later proves empty.
  FRendered.reset();
}

void TXqvMetafilePicture::SaveToStream(QIODevice& aStream) { aStream.write(FData); }

// Asking for emptiness or size triggers the rendering if it has not happened yet. With no data
// loaded the image is null, which gives empty and 0 x 0.
bool TXqvMetafilePicture::GetEmpty() const { return Rendered().isNull(); }
int TXqvMetafilePicture::GetHeight() const { return Rendered().height(); }
int TXqvMetafilePicture::GetWidth() const { return Rendered().width(); }

void TXqvMetafilePicture::Draw(QPainter& aCanvas, const QRect& aRect) {
  // The reference points into the cache and holds until a load or an assignment replaces
  // FRendered.
  const QImage& bitmap = Rendered();
  // A rectangle of zero width or height is not valid in Qt, so it draws nothing.
  if (!bitmap.isNull() && aRect.isValid()) aCanvas.drawImage(aRect, bitmap);
}
