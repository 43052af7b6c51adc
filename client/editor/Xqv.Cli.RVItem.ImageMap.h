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

  // The picture element with a usemap attribute and the map of the areas
  // (after the element in XHTML); the map's name is new in every output.
  bool SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                  TRVHTMLSavingData& aSavingData) override;

  // The area elements of an image-map text: tokens split at "|", shapes
  // "R" (x1, y1, x2, y2, text, link), "C" (x, y, r, text, link) and "P" (n,
  // n pairs, text, link) one after another until a token is no shape letter
  // or the tokens run out. Alt and title carry the text (quotes as
  // "&#34;"), href the link's target (HTML-encoded) followed by its extras.
  // doXhtml ends each element with " />".
  static QString ConvertImageMapTextToHtml(const QString& anImageMapText, bool doXhtml = false);
};
