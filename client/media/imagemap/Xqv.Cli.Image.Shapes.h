#pragma once
// The numbered shape set of shape layers and of the image editor's stamp
// list: 124 named vector shapes drawn into any box. A shape's number is
// stored with shape layers and in stamp files, so numbers never move: new
// shapes go at the end.
#include <QPainterPath>
#include <QRectF>
#include <QString>

inline constexpr int kXqvShapeCount = 124;

// The shape's name; empty for a number outside 0 .. kXqvShapeCount - 1.
QString XqvShapeName(int aShape);
// The shape's outline filling aBox (odd-even fill); an empty path for a
// number outside the set.
QPainterPath XqvShapePath(int aShape, const QRectF& aBox);
