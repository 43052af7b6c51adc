#pragma once
// A bar code (style -510): a picture of the program's picture class that shows a
// library item (its item name is the library item's id).
#include "Xqv.Cli.RVItem.Base.h"
#include "Xqv.Cli.RVItem.Graphic.h"

class TXqvRVItemBarCode : public TXqvRVLibraryPictureOf<TXqvRVItemBarCode, XqvRVStyleNoBarCode> {
 public:
  using TXqvRVLibraryPictureOf::TXqvRVLibraryPictureOf;
};
