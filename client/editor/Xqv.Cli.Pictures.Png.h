#pragma once
// The two PNG picture classes that stored documents and the program name:
// TPngImage (the program's PNG picture, class reference XqvPngClass) and
// TPngObject (an older name of the same picture, kept so that a stored class
// name "TPNGObject" still finds a PNG class). Both read PNG data only.
#include "Xqv.Cli.Pictures.h"

extern const TXqvPictureClass XqvPngObjectClass;  // "TPngObject"

class TPngImage : public TXqvRasterPicture {
 public:
  TPngImage() : TXqvRasterPicture(XqvPngClass) {}
};

class TPngObject : public TXqvRasterPicture {
 public:
  TPngObject() : TXqvRasterPicture(XqvPngObjectClass) {}
  // Raises EInvalidGraphic for data that is not PNG.
  void LoadFromStream(QIODevice& aStream) override;
};
