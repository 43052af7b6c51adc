#pragma once
// Image XObjects: a picture from QImage (indexed or RGB samples, compressed
// with the document's streams) or a JPEG file passed through byte for byte.
#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

#include "Pdf.Objects.h"

class QImage;

// What a JPEG file's frame header says; false when there is none.
struct TPdfJpegInfo {
  int Width = 0;
  int Height = 0;
  int Components = 0;  // 1 gray, 3 colour, 4 CMYK
};
bool ReadJpegHeader(const QByteArray& aJpeg, TPdfJpegInfo& aInfo);

class TPdfImage : public TPdfXObject {
 public:
  // A bitmap: 1/4/8-bit pictures become 8-bit indexed images with a
  // 256-entry palette, everything else 8-bit RGB. A valid aTransparent
  // colour adds a colour-key mask.
  TPdfImage(TPdfDocument* aDoc, const QImage& aImage, bool DontAddToFXref = false,
            const QColor& aTransparent = QColor());
  // A JPEG picture: passed through unchanged, or re-encoded at the
  // document's ForceJPEGCompression quality when that is not 0.
  static TPdfImage* CreateJpeg(TPdfDocument* aDoc, const QByteArray& aJpegFile, bool DontAddToFXref = false);
  // JPEG data passed through unchanged; an unreadable header leaves an empty
  // stream.
  static TPdfImage* CreateJpegDirect(TPdfDocument* aDoc, const QByteArray& aJpegFile, bool DontAddToFXref = false);
  static TPdfImage* CreateJpegDirect(TPdfDocument* aDoc, const QString& aJpegFileName, bool DontAddToFXref = false);

  int PixelWidth() const { return fPixelWidth; }
  int PixelHeight() const { return fPixelHeight; }
  const std::array<uint32_t, 4>& Hash() const { return fHash; }
  void SetHash(const std::array<uint32_t, 4>& H) { fHash = H; }

 private:
  TPdfImage(TPdfDocument* aDoc, bool DontAddToFXref);
  void SetJpeg(const QByteArray& aJpeg, const TPdfJpegInfo& aInfo);
  int fPixelWidth = 0;
  int fPixelHeight = 0;
  std::array<uint32_t, 4> fHash{};
};
