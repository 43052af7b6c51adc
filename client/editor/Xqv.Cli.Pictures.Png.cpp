/*
 * Registers the TPngObject picture class with its factory, and lets it load only data that starts
 * with the PNG signature.
 */
#include "Xqv.Cli.Pictures.Png.h"

#include <QBuffer>
#include <QIODevice>

namespace {
std::unique_ptr<TXqvPicture> MakePngObject() { return std::make_unique<TPngObject>(); }
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
}  // namespace

const TXqvPictureClass XqvPngObjectClass("TPngObject", "png", TXqvGraphicType::gtPng, MakePngObject);

void TPngObject::LoadFromStream(QIODevice& aStream) {
  const QByteArray data = aStream.readAll();
  // Tested before any decoding; empty input or input under eight bytes fails too. The buffer below
  // replays the bytes, since readAll has consumed aStream.
  if (!data.startsWith(QByteArray(kPngSignature, 8)))
    throw EInvalidGraphic(QStringLiteral("The data is not a picture of the class %1").arg(ClassName()));
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  TXqvRasterPicture::LoadFromStream(buffer);
}
