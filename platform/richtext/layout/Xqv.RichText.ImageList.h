#pragma once
// An image list: small pictures referenced by index (bullets of list levels
// of the image-list kinds). A control keeps one and its document points to
// it, so that every writer of the document finds it.
#include <QImage>
#include <QList>

class TRVImageList {
 public:
  QList<QImage> Images;
  int Count() const { return int(Images.size()); }
  // The image at aIndex, or a null image outside the list.
  QImage Image(int aIndex) const { return aIndex >= 0 && aIndex < Count() ? Images[aIndex] : QImage(); }
};
