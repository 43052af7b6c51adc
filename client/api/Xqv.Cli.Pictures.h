#pragma once
// The program's pictures: one abstract picture (TXqvPicture: size, empty,
// draw with a QPainter, load from bytes, save in its own format) and one
// class per picture format the program recognises, each with a class
// reference (TXqvPictureClass) so that code can name a picture's class
// before it has a picture, as the graphics service's format recognition does.
//
//   class reference        picture      format(s) read              own save
//   XqvBitmapClass         raster       BMP                         the bytes read
//   XqvJpegClass           raster       JPEG                        "
//   XqvPngClass            raster       PNG                         "
//   XqvGifClass            raster       GIF                         "
//   XqvIconClass           raster       ICO                         "
//   XqvWicClass            raster       any raster Qt reads (TIFF,  "
//                                       and the formats above)
//   XqvMetafileClass       metafile     placeable WMF, EMF          "
//   XqvSvgClass            vector       SVG                         "
//
// Raster pictures decode through QImage (TIFF through Qt's image plugins),
// SVG through QtSvg. A Windows metafile is drawn through the graphics
// service's metafile rendering (at its own size at 96 dpi, rendered once, on
// first use); one that cannot be rendered reports 0 x 0, is empty and draws
// nothing.
//
// A picture keeps the bytes it was loaded from and saves exactly those, so
// saving never re-encodes (and never loses quality).
#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

#include "Xqv.SysUtils.h"

class QIODevice;
class QImage;
class QPainter;
class QRect;
class TXqvPicture;

// The bytes are no picture of the class they were loaded into.
XQV_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

// The picture type the rich-text layer knows a picture by (what it answers
// for a picture item's graphic type without decoding it).
enum class TXqvGraphicType { gtBitmap, gtIcon, gtMetafile, gtJpeg, gtPng, gtGif, gtSvg, gtOther };

// A picture class, named by reference: one constant object per class, alive
// for the whole run, compared by address.
class TXqvPictureClass {
 public:
  using TFactory = std::unique_ptr<TXqvPicture> (*)();
  constexpr TXqvPictureClass(const char* aClassName, const char* aDefaultExtension, TXqvGraphicType aGraphicType,
                             TFactory aCreate)
      : FClassName(aClassName), FDefaultExtension(aDefaultExtension), FGraphicType(aGraphicType), FCreate(aCreate) {}
  QString ClassName() const { return QString::fromLatin1(FClassName); }
  // The extension registered for the class (lower case, no dot); empty
  // for classes with none.
  QString DefaultExtension() const { return QString::fromLatin1(FDefaultExtension); }
  TXqvGraphicType GraphicType() const { return FGraphicType; }
  // A new empty picture of the class, owned by the caller.
  std::unique_ptr<TXqvPicture> Create() const { return FCreate(); }

 private:
  const char* FClassName;
  const char* FDefaultExtension;
  TXqvGraphicType FGraphicType;
  TFactory FCreate;
};

extern const TXqvPictureClass XqvBitmapClass;    // "TBitmap"
extern const TXqvPictureClass XqvJpegClass;      // "TJPEGImage"
extern const TXqvPictureClass XqvPngClass;       // "TPngImage"
extern const TXqvPictureClass XqvGifClass;       // "TGIFImage"
extern const TXqvPictureClass XqvIconClass;      // "TIcon"
extern const TXqvPictureClass XqvWicClass;       // "TWICImage"
extern const TXqvPictureClass XqvMetafileClass;  // "TMetafile"
extern const TXqvPictureClass XqvSvgClass;       // "TSvgImage"

class TXqvPicture {
 public:
  TXqvPicture() = default;
  virtual ~TXqvPicture();
  TXqvPicture(const TXqvPicture&) = delete;
  TXqvPicture& operator=(const TXqvPicture&) = delete;

  virtual const TXqvPictureClass& PictureClass() const = 0;
  QString ClassName() const { return PictureClass().ClassName(); }

  // Copies a picture of the same class; any other source raises
  // EConvertError.
  virtual void Assign(const TXqvPicture& aSource);
  // Draws the picture stretched into the rectangle.
  virtual void Draw(QPainter& aCanvas, const QRect& aRect) = 0;
  virtual bool GetEmpty() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetWidth() const = 0;
  // The pictures of this unit keep their own size (these do nothing); a
  // picture is scaled by drawing it into a rectangle of another size.
  virtual void SetHeight(int aValue);
  virtual void SetWidth(int aValue);
  // Reads the picture from the stream's position to its end; raises
  // EInvalidGraphic when the bytes are no picture of this class (the
  // picture is then left as it was).
  virtual void LoadFromStream(QIODevice& aStream) = 0;
  // Writes the picture in its own format at the stream's position.
  virtual void SaveToStream(QIODevice& aStream) = 0;

  void LoadFromBytes(const QByteArray& aBytes);
  QByteArray SaveToBytes();
  QSize Size() const { return QSize(GetWidth(), GetHeight()); }
};

// A picture decoded by QImage.
class TXqvRasterPicture : public TXqvPicture {
 public:
  explicit TXqvRasterPicture(const TXqvPictureClass& aClass) : FClass(aClass) {}
  const TXqvPictureClass& PictureClass() const override { return FClass; }
  void Assign(const TXqvPicture& aSource) override;
  void Draw(QPainter& aCanvas, const QRect& aRect) override;
  bool GetEmpty() const override { return FSize.isEmpty(); }
  int GetHeight() const override { return FSize.height(); }
  int GetWidth() const override { return FSize.width(); }
  void LoadFromStream(QIODevice& aStream) override;
  void SaveToStream(QIODevice& aStream) override;

  // Qt's name of the format read ("png", "jpeg", "bmp", "gif", "ico",
  // "tiff", ...); empty before a load.
  QByteArray ImageFormat() const { return FFormat; }
  // The decoded picture (a null image when there is none).
  QImage Image() const;

 private:
  const TXqvPictureClass& FClass;
  QByteArray FData;
  QByteArray FFormat;
  QSize FSize;
};

// An SVG document drawn by QtSvg at any size; its size is the document's
// own.
class TXqvSvgPicture : public TXqvPicture {
 public:
  const TXqvPictureClass& PictureClass() const override { return XqvSvgClass; }
  void Assign(const TXqvPicture& aSource) override;
  void Draw(QPainter& aCanvas, const QRect& aRect) override;
  bool GetEmpty() const override { return FSize.isEmpty(); }
  int GetHeight() const override { return FSize.height(); }
  int GetWidth() const override { return FSize.width(); }
  void LoadFromStream(QIODevice& aStream) override;
  void SaveToStream(QIODevice& aStream) override;

  // Smooth edges when drawing (the graphics service's SetupSvgAntialiasing
  // turns it on). QtSvg smooths edges in any case unless the document asks
  // for crisp edges itself, so the setting only decides the painter's hint
  // around the drawing.
  bool Antialiasing() const { return FAntialiasing; }
  void SetAntialiasing(bool aValue) { FAntialiasing = aValue; }
  QByteArray Data() const { return FData; }

 private:
  QByteArray FData;
  QSize FSize;
  bool FAntialiasing = false;
};

// A Windows metafile (placeable WMF or EMF), kept as read; its size and
// drawing are those of its rendering.
class TXqvMetafilePicture : public TXqvPicture {
 public:
  const TXqvPictureClass& PictureClass() const override { return XqvMetafileClass; }
  void Assign(const TXqvPicture& aSource) override;
  void Draw(QPainter& aCanvas, const QRect& aRect) override;
  bool GetEmpty() const override;
  int GetHeight() const override;
  int GetWidth() const override;
  void LoadFromStream(QIODevice& aStream) override;
  void SaveToStream(QIODevice& aStream) override;
  // True for an enhanced metafile.
  bool Enhanced() const { return FEnhanced; }

 private:
  // The metafile drawn at its own size (null when it cannot be drawn).
  const QImage& Rendered() const;
  QByteArray FData;
  bool FEnhanced = false;
  mutable std::shared_ptr<const QImage> FRendered;
};
