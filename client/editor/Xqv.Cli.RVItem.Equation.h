#pragma once
// An equation (style -590): a picture of the program's picture class that shows a
// library item (its item name is the library item's id).
#include "Xqv.Cli.RVItem.Base.h"
#include "Xqv.Cli.RVItem.Graphic.h"

class TXqvRVItemEquation : public TXqvRVLibraryPictureOf<TXqvRVItemEquation, XqvRVStyleNoEquation> {
 public:
  using TXqvRVLibraryPictureOf::TXqvRVLibraryPictureOf;
};
