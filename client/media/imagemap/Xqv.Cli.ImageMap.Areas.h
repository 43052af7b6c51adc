#pragma once
// The areas of an image map and their text form, as image-map library items
// keep them: one flat list of items joined with "|", an item holding "|" or
// a double quote enclosed in double quotes with its quotes doubled (spaces
// cause no quoting). Per area, numbers in picture pixels:
//   rectangle  "R", left, top, right, bottom, title, link
//   circle     "C", centre x, centre y, radius, title, link
//   polygon    "P", n, x1, y1, ... xn, yn, title, link
// A circle is kept as its bounding square (left, top, width = height).
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QStringList>

#include <stdexcept>

enum TXqvImageMapAreaKind { imakRectangle, imakCircle, imakPolygon };

// The link and the title keep at most this many characters.
constexpr int kXqvImageMapTextLimit = 255;

struct TXqvImageMapArea {
  TXqvImageMapAreaKind Kind = imakRectangle;
  // Rectangle and circle: the box (a circle's height is its width).
  int Left = 0, Top = 0, Width = 0, Height = 0;
  QPolygon Points;  // polygon only
  QString Link;
  QString Title;
  bool operator==(const TXqvImageMapArea&) const = default;
};

using TXqvImageMapAreas = QList<TXqvImageMapArea>;

// Raised by XqvImageMapAreasFromText; Areas holds those read before the bad
// item.
class EXqvImageMapText : public std::runtime_error {
 public:
  EXqvImageMapText(TXqvImageMapAreas anAreas);
  TXqvImageMapAreas Areas;
};

QString XqvImageMapAreasToText(const TXqvImageMapAreas& anAreas);
// Empty text gives no areas; a number field that is no integer reads as 0;
// text that is not a list of whole areas (or a negative count or radius) raises
// EXqvImageMapText ("A problem occurred while loading the image map data.
// Some shapes might be missing.").
TXqvImageMapAreas XqvImageMapAreasFromText(const QString& aText);
