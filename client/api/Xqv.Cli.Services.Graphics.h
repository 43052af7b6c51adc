#pragma once
// The graphics service: the one place where the program recognises a
// picture's format from its bytes and names a picture's extension, converts
// pictures (to JPEG, to PNG, metafiles to bitmaps), trims captured pictures
// to their content, darkens or lightens colours, reads and recolours the SVG
// icons of image lists, and draws the placeholder picture of a library item.
// A singleton (RegisterServiceGraphics) that keeps no state between calls.
#include <QByteArray>
#include <QFont>
#include <QString>

#include <memory>

#include "Xqv.Cli.Pictures.h"
#include "Xqv.Cli.SvgIconList.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Services.h"
#include "Xqv.Types.h"

class QBuffer;
class QImage;
class QIODevice;
class QPainter;
class IXqvServiceDebugLogging;
class TXqvSvgImageList;

// The drawing style of an image-list picture (DrawLibItemFrame's DrawStyle).
enum TXqvDrawingStyle { dsFocus = 0, dsSelected = 1, dsNormal = 2, dsTransparent = 3 };

// The colour arithmetic of the service, for code that has no container at
// hand. System colours are turned into RGB first.
TColor XqvGraphicsColorDarken(TColor aColor, int aPercent);
TColor XqvGraphicsColorLighten(TColor aColor, int aPercent);
TColor XqvGraphicsColorDarkenOrLighten(TColor aColor, int aPercent);
// Replaces, pair by pair and without regard to case, every occurrence of
// each key by its value; later pairs see the result of earlier ones.
void XqvGraphicsReplaceSvgColors(QString& ASvg, const TXqvColorMap& AColorMap);

class IXqvCliServiceGraphics : public virtual IXqvCliService {
 public:
  // Each channel c becomes c * p / 100 (p = aPercent as an unsigned byte,
  // results above 255 kept at 255): 100 leaves the colour, 0 gives black.
  virtual TColor ColorDarken(TColor aColor, int aPercent) = 0;
  // Each channel c becomes 255 - p / 100 * (255 - c) (at least 0): 100
  // leaves the colour, 0 gives white.
  virtual TColor ColorLighten(TColor aColor, int aPercent) = 0;
  // The darkened colour, or the lightened one when darkening gives black.
  virtual TColor ColorDarkenOrLighten(TColor aColor, int aPercent) = 0;
  // Trims the picture in the stream to its content and writes it back as
  // PNG, rewound: outer rows and columns of exactly the background colour
  // (aPixelColor, or the top-left pixel's colour for clNone) are removed,
  // then aExtraPadding pixels of that colour are added on every side. An
  // empty stream is left as it is; content that is no picture raises
  // EInvalidGraphic with the stream unchanged. A picture of the background
  // colour alone keeps its size.
  virtual void CropPngImage(QBuffer* aPngStream, TColor aPixelColor, int aExtraPadding) = 0;
  // Renders a Windows metafile (placeable WMF or EMF, from the stream's
  // current position) at its own size (96 dpi) on a transparent 32-bit
  // bitmap; false, with anOutputBitmap null, for a missing or empty stream,
  // another format or a metafile that cannot be read.
  virtual bool EmfWmfToBitmap(QIODevice* anInputStream, QImage& anOutputBitmap) = 0;
  // Paints the placeholder of a library item: a frame with both diagonals,
  // the icon aImgIdx of aImgList centred, the title (bold) at the top and
  // the description at the bottom, single lines cut with an ellipsis.
  // Position and size are at aCurrentDpi already; the icon, the fonts
  // ("Tahoma", 11 pixels at 96 dpi, or what fontconfig puts in its place)
  // and the 25-pixel text bands are scaled from 96 dpi. Nothing is drawn
  // for a width or height of 0. dsSelected draws in the system highlight
  // colours instead of aBackColor and aFontColor.
  virtual void DrawLibItemFrame(QPainter& Canvas, const QString& aTitle, const QString& aDescription,
                                int XAtCurrentDpi, int YAtCurrentDpi, int WidthAtCurrentDpi, int HeightAtCurrentDpi,
                                int CurrentDpi, const TXqvSvgImageList* imgList, int imgIdx, TColor backColor,
                                TColor lineColor, TColor fontColor, int DrawStyle, bool isTextOriginAtBottom) = 0;
  // Recognises a picture format from the first bytes (fewer than 44 bytes
  // are never recognised): the picture class and its extension ("bmp",
  // "jpg", "png", "gif", "tif", "wmf", "emf", "ico", "svg"). False, with
  // both outputs cleared, when nothing matches. Any XML document counts as
  // SVG; leading white space or a byte-order mark defeats that test.
  virtual bool FindGraphicClass(const char* Buffer, qint64 BufferSize, const TXqvPictureClass*& GraphicClass,
                                QString& GraphicExt) = 0;
  // The same from the stream's current position, which is unchanged on
  // return; false for a missing stream.
  virtual bool FindGraphicClass(QIODevice* Stream, const TXqvPictureClass*& GraphicClass, QString& GraphicExt) = 0;
  // The extension of a picture object by its class ("jpg" for a JPEG
  // picture, "wmf" for any metafile, the format read for an imaging-component
  // picture), else the class's registered extension, else a guess from the
  // class name; empty for a missing picture.
  virtual QString FindGraphicExtension(const TXqvPicture* aGraphic) = 0;
  // The natural size of a picture object; false, both 0, for a missing one
  // or when reading fails (logged, not raised).
  virtual bool GetGraphiSize(const TXqvPicture* aGraphic, int& aGraphicWidth, int& aGraphicHeight) = 0;
  // The same for the picture in a stream from its current position (its
  // format recognised first); false when nothing is recognised or it cannot
  // be read (logged).
  virtual bool GetGraphiSize(QIODevice* aStream, int& aGraphicWidth, int& aGraphicHeight) = 0;
  // Turns formats that should not be stored as they are into PNG, in place,
  // and answers the extension of what the stream then holds: aPictureExtension
  // without leading dots, or, when that is empty, the extension recognised
  // from the content. "bmp" and "tif" (letter case ignored) become "png",
  // and so do "emf" and "wmf" when the metafile can be rendered (else stream
  // and extension stay as they are); BMP or TIFF content that cannot be
  // decoded raises EInvalidGraphic (the stream is then as it was); every
  // other extension leaves the stream untouched. A missing stream answers
  // the extension at once.
  virtual QString OptimizePicture(const QString& aPictureExtension, QBuffer* aPictureStream) = 0;
  // Turns the picture in the stream (from its current position) into JPEG
  // in place and rewinds it: true at once for JPEG content (left as it is);
  // false, with the stream unchanged, for a missing or empty stream, a
  // metafile that cannot be rendered or content that cannot be decoded.
  // Transparent parts become white (JPEG has no transparency).
  virtual bool ConvertPictureToJpeg(QBuffer* aStream) = 0;
  // Turns on smooth drawing of an SVG picture; any other picture is left
  // alone.
  virtual void SetupSvgAntialiasing(TXqvPicture* aGraphic) = 0;
  // The SVG text of an image-list entry; a missing list raises
  // EInvalidOperation "Internal Error: Invalid image list argument".
  virtual QString ImageListItemToSvgString(const IXqvSvgIconList* anImageList, int anImageIndex) = 0;
  // See XqvGraphicsReplaceSvgColors.
  virtual void ReplaceSvgColors(QString& ASvg, const TXqvColorMap& AColorMap) = 0;
  // Rebuilds the entry from the SVG text (a missing list raises as above;
  // a text that is no SVG raises and keeps the entry).
  virtual void UpdateImageListItemFromSvg(IXqvSvgIconList* AImageList, int AIndex, const QString& ANewSvgContent) = 0;

  bool FindGraphicClass(const QByteArray& aBytes, const TXqvPictureClass*& GraphicClass, QString& GraphicExt) {
    return FindGraphicClass(aBytes.constData(), aBytes.size(), GraphicClass, GraphicExt);
  }
};

class TXqvCliServiceGraphics : public TXqvCliService, public IXqvCliServiceGraphics {
 public:
  TXqvCliServiceGraphics();
  QString ServiceName() const override { return TXqvCliService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  void DrawLibItemFrame(QPainter& Canvas, const QString& aTitle, const QString& aDescription, int XAtCurrentDpi,
                        int YAtCurrentDpi, int WidthAtCurrentDpi, int HeightAtCurrentDpi, int CurrentDpi,
                        const TXqvSvgImageList* imgList, int imgIdx, TColor backColor, TColor lineColor,
                        TColor fontColor, int DrawStyle, bool isTextOriginAtBottom) override;
  using IXqvCliServiceGraphics::FindGraphicClass;
  bool FindGraphicClass(const char* Buffer, qint64 BufferSize, const TXqvPictureClass*& GraphicClass,
                        QString& GraphicExt) override;
  bool FindGraphicClass(QIODevice* Stream, const TXqvPictureClass*& GraphicClass, QString& GraphicExt) override;
  QString FindGraphicExtension(const TXqvPicture* aGraphic) override;
  bool GetGraphiSize(const TXqvPicture* aGraphic, int& aGraphicWidth, int& aGraphicHeight) override;
  bool GetGraphiSize(QIODevice* aStream, int& aGraphicWidth, int& aGraphicHeight) override;
  QString OptimizePicture(const QString& aPictureExtension, QBuffer* aPictureStream) override;
  bool ConvertPictureToJpeg(QBuffer* aStream) override;
  void SetupSvgAntialiasing(TXqvPicture* aGraphic) override;
  TColor ColorDarken(TColor aColor, int aPercent) override;
  TColor ColorLighten(TColor aColor, int aPercent) override;
  TColor ColorDarkenOrLighten(TColor aColor, int aPercent) override;
  void CropPngImage(QBuffer* aPngStream, TColor aPixelColor, int aExtraPadding) override;
  bool EmfWmfToBitmap(QIODevice* anInputStream, QImage& anOutputBitmap) override;
  QString ImageListItemToSvgString(const IXqvSvgIconList* anImageList, int anImageIndex) override;
  void ReplaceSvgColors(QString& ASvg, const TXqvColorMap& AColorMap) override;
  void UpdateImageListItemFromSvg(IXqvSvgIconList* AImageList, int AIndex, const QString& ANewSvgContent) override;

 private:
  QFont FFont;  // DrawLibItemFrame's font
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

// Registers TXqvCliServiceGraphics as the singleton for
// IXqvCliServiceGraphics.
void RegisterServiceGraphics(xqv::di::Container& aContainer);
