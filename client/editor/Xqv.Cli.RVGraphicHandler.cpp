/*
 * Answers extension, kind and class-name queries about pictures through one replaceable handler
 * object. The name table is a separate process-wide static, so registrations survive a change of
 * handler. Queries look at the picture's class first and fall back on the format a raster picture
 * has read when the class does not settle the answer.
 */
#include "Xqv.Cli.RVGraphicHandler.h"

#include <QHash>

namespace {
// Keys are lower-case names, and lookups must lower theirs as well. The table keeps bare pointers,
// so a registered class object has to live as long as the process uses the table.
QHash<QString, const TXqvPictureClass*>& Classes() {
  static QHash<QString, const TXqvPictureClass*> classes = [] {
    QHash<QString, const TXqvPictureClass*> c;
    for (const TXqvPictureClass* k : {&XqvBitmapClass, &XqvJpegClass, &XqvPngClass, &XqvGifClass, &XqvIconClass,
                                      &XqvWicClass, &XqvMetafileClass, &XqvSvgClass})
      c.insert(k->ClassName().toLower(), k);
    return c;
  }();
  return classes;
}

std::unique_ptr<TRVGraphicHandler>& Handler() {
  static std::unique_ptr<TRVGraphicHandler> handler = std::make_unique<TRVGraphicHandler>();
  return handler;
}

// The format an imaging-class picture read ("tiff", "webp", ...).
QByteArray RasterFormat(const TXqvPicture* aGraphic) {
  auto* raster = dynamic_cast<const TXqvRasterPicture*>(aGraphic);
  return raster ? raster->ImageFormat() : QByteArray();
}
}  // namespace

TRVGraphicType RVGraphicTypeOf(TXqvGraphicType aType) {
  switch (aType) {
    case TXqvGraphicType::gtBitmap: return TRVGraphicType::rvgtBitmap;
    case TXqvGraphicType::gtIcon: return TRVGraphicType::rvgtIcon;
    case TXqvGraphicType::gtMetafile: return TRVGraphicType::rvgtMetafile;
    case TXqvGraphicType::gtJpeg: return TRVGraphicType::rvgtJPEG;
    case TXqvGraphicType::gtPng: return TRVGraphicType::rvgtPNG;
    case TXqvGraphicType::gtGif: return TRVGraphicType::rvgtGIF;
    case TXqvGraphicType::gtSvg: return TRVGraphicType::rvgtSVG;
    case TXqvGraphicType::gtOther: break;
  }
  return TRVGraphicType::rvgtOther;
}

TRVGraphicHandler::~TRVGraphicHandler() = default;

QString TRVGraphicHandler::GetGraphicExt(const TXqvPicture* aGraphic) {
  if (!aGraphic) return {};
  const QString own = aGraphic->PictureClass().DefaultExtension();
  // The imaging class reads several formats, so the format read outranks its own extension: "tiff"
  // becomes "tif", while "webp" passes unchanged. With no known format the class's extension is
  // returned, even if empty.
  if (&aGraphic->PictureClass() == &XqvWicClass || own.isEmpty()) {
    const QByteArray format = RasterFormat(aGraphic);
    if (format == "jpeg") return QStringLiteral("jpg");
    if (format == "tiff") return QStringLiteral("tif");
    if (!format.isEmpty()) return QString::fromLatin1(format);
  }
  return own;
}

TRVGraphicType TRVGraphicHandler::GetGraphicType(const TXqvPicture* aGraphic) {
  if (!aGraphic) return TRVGraphicType::rvgtOther;
  const TRVGraphicType type = RVGraphicTypeOf(aGraphic->PictureClass().GraphicType());
  // A specific class kind wins; the format is consulted only for classes whose kind is rvgtOther.
  if (type != TRVGraphicType::rvgtOther) return type;
  const QByteArray format = RasterFormat(aGraphic);
  if (format == "tif" || format == "tiff") return TRVGraphicType::rvgtTIFF;
  if (format == "webp") return TRVGraphicType::rvgtWebP;
  if (format == "png") return TRVGraphicType::rvgtPNG;
  if (format == "jpeg" || format == "jpg") return TRVGraphicType::rvgtJPEG;
  if (format == "gif") return TRVGraphicType::rvgtGIF;
  if (format == "bmp") return TRVGraphicType::rvgtBitmap;
  if (format == "ico") return TRVGraphicType::rvgtIcon;
  return TRVGraphicType::rvgtOther;
}

const TXqvPictureClass* TRVGraphicHandler::GetGraphicClass(const QString& aClassName) {
  return Classes().value(aClassName.toLower(), nullptr);
}

void TRVGraphicHandler::RegisterGraphicClass(const TXqvPictureClass& aClass, const QString& aName) {
  // Inserting an existing name replaces its entry, so the latest registration wins, even over a
  // built-in class.
  Classes().insert(aClass.ClassName().toLower(), &aClass);
  if (!aName.isEmpty()) Classes().insert(aName.toLower(), &aClass);
}

TRVGraphicHandler& RVGraphicHandler() { return *Handler(); }

void RVSetGraphicHandler(std::unique_ptr<TRVGraphicHandler> aHandler) {
  // A null handler is ignored, which keeps the dereference in RVGraphicHandler valid. A
  // replacement destroys the old handler, so references obtained earlier must not be used
  // afterwards.
  if (aHandler) Handler() = std::move(aHandler);
}
