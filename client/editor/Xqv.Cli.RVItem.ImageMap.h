#pragma once
// An image map (style -390): a picture of the program's picture class that shows a
// library item (its item name is the library item's id). Its areas are
// not stored: they are the library item's meta value "imagemap", read when
// HTML is written.
#include "Xqv.Cli.RVItem.Base.h"
#include "Xqv.Cli.RVItem.Graphic.h"

class TXqvRVItemImageMap : public TXqvRVLibraryPictureOf<TXqvRVItemImageMap, XqvRVStyleNoImageMap> {
 public:
  using TXqvRVLibraryPictureOf::TXqvRVLibraryPictureOf;
};
