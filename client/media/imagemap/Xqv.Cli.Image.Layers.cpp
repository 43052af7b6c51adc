/*
 * Paints picture layers, shows them as items of a graphics scene, merges them into one image and
 * turns them into layer file bytes and back. A plain layer value is the common currency:
 * XqvPaintLayer draws it in box coordinates for both the merging path, which places it first, and
 * the scene item, which is already placed by its own position and rotation. Saving nests writers,
 * so that each layer and field is preceded by its length; loading hands each such piece to a
 * reader that cannot leave it. Reading checks sizes and counts before allocating and raises an
 * exception at the first wrong value, so no partly read layer file is returned.
 */
#include "Xqv.Cli.Image.Layers.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGraphicsScene>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Xqv.Cli.Image.Shapes.h"

namespace {

// ------------------------------------------------------------ painting

QPainterPath PolylinePath(const TXqvImageLayerData& aLayer) {
  QPainterPath path;
  const QPolygonF& p = aLayer.Points;
  if (p.isEmpty()) return path;
  // Fewer than three points have no corner to round, so a smooth line of two points takes the
  // straight branch as well.
  if (!aLayer.Smooth || p.size() < 3) {
    path.addPolygon(p);
    if (aLayer.Closed) path.closeSubpath();
    return path;
  }
  // Smooth edges: quadratic curves through the midpoints, the corners as
  // control points.
  const qsizetype n = p.size();
  const auto mid = [](QPointF a, QPointF b) { return (a + b) / 2; };
  if (aLayer.Closed) {
    // Starting halfway between the last and the first point makes the last curve end exactly where
    // the path began. For a square (0,0), (10,0), (10,10), (0,10) the start is (0,5) and the first
    // curve runs to (5,0) with (0,0) as its control point.
    path.moveTo(mid(p[n - 1], p[0]));
    for (qsizetype i = 0; i < n; ++i) path.quadTo(p[i], mid(p[i], p[(i + 1) % n]));
    path.closeSubpath();
  } else {
    path.moveTo(p[0]);
    // An open line has to keep its true end points, so only the inner points become control
    // points. With three points there is one curve, from p[0] to the midpoint of p[1] and p[2],
    // and then a straight piece to p[2].
    for (qsizetype i = 1; i < n - 1; ++i) path.quadTo(p[i], mid(p[i], p[i + 1]));
    path.lineTo(p[n - 1]);
  }
  return path;
}

QPen BorderPen(const TXqvImageLayerData& aLayer) {
  // Qt draws a pen of width 0 as a hairline one pixel wide, so no border must be asked for
  // explicitly.
  if (aLayer.BorderWidth <= 0) return Qt::NoPen;
  QPen pen(aLayer.BorderColor, aLayer.BorderWidth);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

QFont LayerFont(const TXqvImageLayerData& aLayer) {
  QFont f(aLayer.FontFamily.isEmpty() ? QStringLiteral("Sans Serif") : aLayer.FontFamily);
  // The size is in picture pixels and not in points, so text does not change with the screen
  // resolution. Qt accepts only sizes above 0: 24.6 becomes 25, and 0.3 would round to 0 and is
  // raised to 1.
  f.setPixelSize(std::max(1, int(std::lround(aLayer.FontSize))));
  f.setBold(aLayer.Bold);
  f.setItalic(aLayer.Italic);
  return f;
}

}  // namespace

void XqvPaintLayer(QPainter* aPainter, const TXqvImageLayerData& aLayer) {
  const QRectF box(QPointF(0, 0), aLayer.Size);
  aPainter->save();
  aPainter->setRenderHint(QPainter::Antialiasing);
  aPainter->setRenderHint(QPainter::SmoothPixmapTransform);
  // The layer's opacity multiplies the one already set on the painter: 0.5 on a painter at 0.5
  // paints at 0.25. The surrounding save and restore keep this from reaching the next layer.
  aPainter->setOpacity(aPainter->opacity() * std::clamp(aLayer.Opacity, 0.0, 1.0));
  switch (aLayer.Kind) {
    case ilkImage:
      // The picture is stretched to the box whatever its own pixel size; a null picture paints
      // nothing.
      if (!aLayer.Image.isNull()) aPainter->drawImage(box, aLayer.Image);
      break;
    case ilkText:
      // Text beyond the box is cut off: the layer paints inside its box only.
      aPainter->setClipRect(box, Qt::IntersectClip);
      aPainter->setFont(LayerFont(aLayer));
      aPainter->setPen(aLayer.FillColor);
      aPainter->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, aLayer.Text);
      break;
    case ilkShape:
      aPainter->setPen(BorderPen(aLayer));
      aPainter->setBrush(aLayer.FillColor);
      aPainter->drawPath(XqvShapePath(aLayer.ShapeNo, box));
      break;
    case ilkLine:
    case ilkPolyline:
      aPainter->setPen(BorderPen(aLayer));
      // QPainter fills an open path as if it were closed, so lines and open polylines get an empty
      // brush.
      aPainter->setBrush(aLayer.Kind == ilkPolyline && aLayer.Closed ? QBrush(aLayer.FillColor) : QBrush());
      aPainter->drawPath(PolylinePath(aLayer));
      break;
  }
  aPainter->restore();
}

void XqvPaintLayerPlaced(QPainter* aPainter, const TXqvImageLayerData& aLayer) {
  if (!aLayer.Visible) return;
  aPainter->save();
  aPainter->translate(aLayer.Pos);
  if (aLayer.Rotation != 0) {
    const QPointF c(aLayer.Size.width() / 2, aLayer.Size.height() / 2);
    // Transformations reach the points in reverse order: the centre is moved to the origin, the
    // box is turned and then moved back. With a size of 100 x 50 and 90 degrees, the corner (0,0)
    // goes to (-50,-25), then (25,-50), then (75,-25), before the position is added. The scene
    // item gets the same result from its transform origin, so both must keep using the box centre.
    aPainter->translate(c);
    aPainter->rotate(aLayer.Rotation);
    aPainter->translate(-c);
  }
  XqvPaintLayer(aPainter, aLayer);
  aPainter->restore();
}

QImage XqvMergeLayers(const QList<TXqvImageLayerData>& aLayers, const QSize& aSize) {
  // An empty size would give a null image that cannot be painted on, so the result is at least 1 x
  // 1 pixel.
  QImage merged(aSize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory and must be filled before the layers are blended over
  // it.
  merged.fill(Qt::transparent);
  QPainter painter(&merged);
  for (const TXqvImageLayerData& l : aLayers) XqvPaintLayerPlaced(&painter, l);
  painter.end();
  return merged;
}

// For an unrotated layer at (100,100) with points (10,5) and (30,25), the points become (0,0) and
// (20,20), the position (110,105) and the size 20 x 20. An empty point list leaves the layer as it
// is.
void XqvFitLayerToPoints(TXqvImageLayerData& aLayer) {
  if (aLayer.Points.isEmpty()) return;
  const QRectF r = aLayer.Points.boundingRect();
  aLayer.Points.translate(-r.topLeft());
  aLayer.Pos += r.topLeft();
  aLayer.Size = r.size();
}

// The new outline is collected in local variables and the layer is written only after the switch,
// so the branches that return false have changed nothing. A layer that already is a polyline is
// accepted untouched.
bool XqvLayerToPolyline(TXqvImageLayerData& aLayer) {
  QPolygonF points;
  bool closed = true;
  switch (aLayer.Kind) {
    case ilkShape: {
      // Curves are flattened into short straight edges here, after the shape was mapped onto the
      // box. The list is empty for a shape number out of range.
      const QList<QPolygonF> parts = XqvShapePath(aLayer.ShapeNo, QRectF(QPointF(0, 0), aLayer.Size)).toSubpathPolygons();
      if (parts.isEmpty()) return false;
      // The outline: the largest part (holes and details have no place in a
      // single polyline).
      points = *std::max_element(parts.begin(), parts.end(), [](const QPolygonF& a, const QPolygonF& b) {
        return a.boundingRect().width() * a.boundingRect().height() < b.boundingRect().width() * b.boundingRect().height();
      });
      // A closed subpath repeats its first point at the end, while Closed adds that edge by
      // itself. A rectangle comes as five points and is kept as four; a doubled corner would also
      // disturb the smooth curves.
      if (points.size() > 1 && points.first() == points.last()) points.removeLast();
      break;
    }
    case ilkLine:
      points = aLayer.Points;
      closed = false;
      break;
    case ilkPolyline: return true;
    case ilkImage:
    case ilkText: return false;
  }
  aLayer.Kind = ilkPolyline;
  aLayer.Points = points;
  aLayer.Closed = closed;
  // The chosen outline may be smaller than the shape's box, so position and size have to be taken
  // from the points again.
  XqvFitLayerToPoints(aLayer);
  return true;
}

// ------------------------------------------------------------ scene items

TXqvImageLayerItem::TXqvImageLayerItem(const TXqvImageLayerData& aData, bool isBackground)
    : FBackground(isBackground) {
  // XqvSelectedImageLayers depends on this flag, since Qt refuses to select an item without it.
  setFlag(ItemIsSelectable, true);
  SetData(aData);
}

// The scene moves, turns and hides the item without touching FData, so these three values are
// taken from the item and override the stored ones.
TXqvImageLayerData TXqvImageLayerItem::Data() const {
  TXqvImageLayerData d = FData;
  d.Pos = pos();
  d.Rotation = rotation();
  d.Visible = isVisible();
  return d;
}

void TXqvImageLayerItem::SetData(const TXqvImageLayerData& aData) {
  // Qt requires this call before anything that boundingRect uses changes; otherwise the scene
  // keeps looking for the item in its old area.
  prepareGeometryChange();
  FData = aData;
  setPos(aData.Pos);
  setTransformOriginPoint(aData.Size.width() / 2, aData.Size.height() / 2);
  setRotation(aData.Rotation);
  setVisible(aData.Visible);
  update();
}

QRectF TXqvImageLayerItem::boundingRect() const {
  // Half the border lies outside the outline; the whole width is added, and 2 more for smoothed
  // edges. A border of 1 gives a margin of 3, a border of 10 one of 12.
  const double m = std::max(1.0, FData.BorderWidth) + 2;
  QRectF r(QPointF(0, 0), FData.Size);
  if (FData.Kind == ilkLine || FData.Kind == ilkPolyline) r = r.united(FData.Points.boundingRect());
  return r.adjusted(-m, -m, m, m);
}

QPainterPath TXqvImageLayerItem::shape() const {
  QPainterPath p;
  // Only open lines are hit along their course; every other kind, closed polylines included, is
  // hit anywhere in its box.
  if (FData.Kind == ilkLine || (FData.Kind == ilkPolyline && !FData.Closed)) {
    // A thin line is hard to hit: a band of at least 8 pixels around it.
    QPainterPath line;
    line.addPolygon(FData.Points);
    QPainterPathStroker s;
    s.setWidth(std::max(8.0, FData.BorderWidth));
    return s.createStroke(line);
  }
  p.addRect(QRectF(QPointF(0, 0), FData.Size));
  return p;
}

void TXqvImageLayerItem::paint(QPainter* aPainter, const QStyleOptionGraphicsItem*, QWidget*) {
  // The scene has already applied the item's position and rotation, so the unplaced painting is
  // used; the placed one would apply them twice.
  XqvPaintLayer(aPainter, FData);
}

QList<TXqvImageLayerItem*> XqvImageLayers(const QGraphicsScene* aScene) {
  QList<TXqvImageLayerItem*> r;
  if (!aScene) return r;
  for (QGraphicsItem* i : aScene->items())
    if (i->type() == TXqvImageLayerItem::Type) r << static_cast<TXqvImageLayerItem*>(i);
  // The background comes first whatever its z value, so the last entry is the topmost layer, which
  // XqvAddImageLayer relies on.
  std::stable_sort(r.begin(), r.end(), [](const TXqvImageLayerItem* a, const TXqvImageLayerItem* b) {
    if (a->IsBackground() != b->IsBackground()) return a->IsBackground();
    return a->zValue() < b->zValue();
  });
  return r;
}

QList<TXqvImageLayerItem*> XqvSelectedImageLayers(const QGraphicsScene* aScene) {
  QList<TXqvImageLayerItem*> r = XqvImageLayers(aScene);
  r.erase(std::remove_if(r.begin(), r.end(), [](const TXqvImageLayerItem* i) { return !i->isSelected(); }), r.end());
  return r;
}

TXqvImageLayerItem* XqvAddImageLayer(QGraphicsScene* aScene, const TXqvImageLayerData& aData, bool isBackground) {
  const QList<TXqvImageLayerItem*> layers = XqvImageLayers(aScene);
  auto* item = new TXqvImageLayerItem(aData, isBackground);
  // The new layer goes one above the topmost: after a z value of 4 it gets 5, and above a lone
  // background at 0 it gets 1. The lower bound of 1 keeps it over the background even if the
  // others have negative values.
  item->setZValue(isBackground ? 0 : (layers.isEmpty() ? 1 : std::max(1.0, layers.last()->zValue() + 1)));
  // The scene takes ownership of the item; the returned pointer is valid only as long as the item
  // exists there. aScene must not be null.
  aScene->addItem(item);
  return item;
}

// ------------------------------------------------------------ layer file

namespace {

// The array has no terminating zero, so its sizeof is exactly the number of bytes written and
// compared.
constexpr char kMagic[8] = {'X', 'Q', 'V', 'L', 'A', 'Y', 'E', 'R'};
// Limits that no sound file reaches; a file beyond them is refused before
// anything large is made of it.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
constexpr quint32 kMaxLayers = 10000;
constexpr double kMaxExtent = 32768;
constexpr quint32 kMaxPoints = 100000;
// This is 67,108,864 pixels, so a picture of 8192 x 8192 is just accepted; at four bytes a pixel
// that is 256 MiB once decoded.
constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;
constexpr int kMaxTextBytes = 4 * 1024 * 1024;

// The numbers are stored in files and follow from the order here, from 1 for tKind to 21 for
// tBorderWidth. A new tag belongs at the end; inserting or moving one would change the meaning of
// existing files.
enum TTag : quint16 {
  tKind = 1, tName, tPos, tSize, tRotation, tOpacity, tVisible, tGroup, tImage, tText, tFontFamily, tFontSize, tBold,
  tItalic, tShapeNo, tPoints, tClosed, tSmooth, tFill, tBorderColor, tBorderWidth
};

class TWriter {
 public:
  template <class T>
  void Put(T aValue) {
    // The type named at the call fixes how many bytes are written, so it is part of the format.
    // Put<quint16>(1) appends 01 00 on any machine.
    T le = qToLittleEndian(aValue);
    FBytes.append(reinterpret_cast<const char*>(&le), sizeof(T));
  }
  void PutDouble(double aValue) {
    quint64 bits;
    std::memcpy(&bits, &aValue, sizeof bits);
    Put<quint64>(bits);
  }
  void PutBytes(const QByteArray& aBytes) { FBytes.append(aBytes); }
  // A tagged field whose contents aFill writes.
  template <class F>
  void Field(TTag aTag, F aFill) {
    // The length stands before the contents but is known only afterwards, so the contents are
    // written to a separate writer first. A bold flag takes 7 bytes: two for the tag, four for the
    // length 1 and one for the value.
    TWriter inner;
    aFill(inner);
    Put<quint16>(aTag);
    Put<quint32>(quint32(inner.FBytes.size()));
    FBytes.append(inner.FBytes);
  }
  QByteArray FBytes;
};

// A view of bytes owned by someone else with a read position. The readers made by Take look at the
// same memory, so the original byte array must outlive them all.
class TReader {
 public:
  TReader(const char* aData, qsizetype aSize) : FData(aData), FSize(aSize) {}
  qsizetype Left() const { return FSize - FPos; }
  template <class T>
  T Get() {
    Need(sizeof(T));
    T v;
    std::memcpy(&v, FData + FPos, sizeof(T));
    FPos += qsizetype(sizeof(T));
    return qFromLittleEndian(v);
  }
  double GetDouble() {
    const quint64 bits = Get<quint64>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // A NaN compares false with everything and would slip through the range checks that follow in
    // the callers, so it is stopped here.
    if (!std::isfinite(v)) Fail(QStringLiteral("a number is not finite"));
    return v;
  }
  // The position moves past the whole piece however much of it is read later. This is what skips
  // unknown fields and keeps a wrong field from reading into the next one.
  TReader Take(qsizetype aSize) {
    Need(aSize);
    TReader r(FData + FPos, aSize);
    FPos += aSize;
    return r;
  }
  QByteArray Rest() const { return QByteArray(FData + FPos, FSize - FPos); }
  QString Utf8() {
    if (Left() > kMaxTextBytes) Fail(QStringLiteral("a text is too long"));
    return QString::fromUtf8(FData + FPos, Left());
  }
  void Need(qsizetype aSize) const {
    // A length is compared with what is left rather than added to the position, which could
    // overflow. The test for negative values covers a 32-bit length that does not fit a 32-bit
    // qsizetype.
    if (aSize < 0 || aSize > Left()) Fail(QStringLiteral("the file ends too early"));
  }
  [[noreturn]] static void Fail(const QString& aWhat) {
    throw EXqvLayerFile(QStringLiteral("The layer file is damaged: %1.").arg(aWhat));
  }

 private:
  const char* FData;
  qsizetype FSize;
  qsizetype FPos = 0;
};

double Extent(double aValue) {
  // Positions may lie well outside the picture, up to 131072 in either direction, while sizes are
  // held to kMaxExtent itself.
  if (std::abs(aValue) > kMaxExtent * 4) TReader::Fail(QStringLiteral("a position or size is out of range"));
  return aValue;
}

QColor ColorOf(quint32 anArgb) { return QColor::fromRgba(anArgb); }

QImage ReadPicture(const QByteArray& aPng) {
  QBuffer buffer;
  buffer.setData(aPng);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  // The size comes from the picture's header, so a small file that announces a huge picture is
  // refused before its pixels are decoded. The product is formed in 64 bits, as two large int
  // values could overflow.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPicturePixels ||
      size.width() > kMaxExtent || size.height() > kMaxExtent)
    TReader::Fail(QStringLiteral("a picture has no valid size"));
  QImage image = reader.read();
  if (image.isNull()) TReader::Fail(QStringLiteral("a picture cannot be read"));
  return image;
}

TXqvImageLayerData ReadLayer(TReader aRecord) {
  TXqvImageLayerData l;
  bool hasKind = false;
  // Fields may come in any order; a repeated one replaces the earlier value and an absent one
  // leaves the default of the structure. Checks that depend on the kind therefore wait until the
  // loop has ended.
  while (aRecord.Left() > 0) {
    const quint16 tag = aRecord.Get<quint16>();
    const quint32 length = aRecord.Get<quint32>();
    TReader f = aRecord.Take(qsizetype(length));
    switch (tag) {
      case tKind: {
        const quint8 k = f.Get<quint8>();
        if (k > ilkPolyline) TReader::Fail(QStringLiteral("a layer is of an unknown kind"));
        l.Kind = TXqvImageLayerKind(k);
        hasKind = true;
        break;
      }
      case tName: l.Name = f.Utf8(); break;
      case tPos: {
        // C++ does not fix the order in which constructor arguments are evaluated, so x is read in
        // a statement of its own; two reads inside the call could swap the coordinates.
        const double x = Extent(f.GetDouble());
        l.Pos = QPointF(x, Extent(f.GetDouble()));
        break;
      }
      case tSize: {
        const double w = f.GetDouble(), h = f.GetDouble();
        if (w < 0 || h < 0 || w > kMaxExtent || h > kMaxExtent) TReader::Fail(QStringLiteral("a layer size is out of range"));
        l.Size = QSizeF(w, h);
        break;
      }
      // The sign is kept: 450 becomes 90 and -450 becomes -90.
      case tRotation: l.Rotation = std::fmod(f.GetDouble(), 360.0); break;
      case tOpacity: l.Opacity = std::clamp(f.GetDouble(), 0.0, 1.0); break;
      case tVisible: l.Visible = f.Get<quint8>() != 0; break;
      // Negative ids become 0, which means no group.
      case tGroup: l.GroupId = std::max(0, f.Get<qint32>()); break;
      case tImage: l.Image = ReadPicture(f.Rest()); break;
      case tText: l.Text = f.Utf8(); break;
      case tFontFamily: l.FontFamily = f.Utf8().left(256); break;
      case tFontSize: {
        const double s = f.GetDouble();
        if (s < 1 || s > 2000) TReader::Fail(QStringLiteral("a font size is out of range"));
        l.FontSize = s;
        break;
      }
      case tBold: l.Bold = f.Get<quint8>() != 0; break;
      case tItalic: l.Italic = f.Get<quint8>() != 0; break;
      case tShapeNo: {
        const qint32 n = f.Get<qint32>();
        if (n < 0 || n >= kXqvShapeCount) TReader::Fail(QStringLiteral("a shape number is out of range"));
        l.ShapeNo = n;
        break;
      }
      case tPoints: {
        const quint32 n = f.Get<quint32>();
        // The count has to match the bytes exactly before memory is reserved: three points need 48
        // bytes after the count.
        if (n > kMaxPoints || qint64(n) * 16 != f.Left()) TReader::Fail(QStringLiteral("a point list is damaged"));
        QPolygonF points;
        points.reserve(qsizetype(n));
        for (quint32 i = 0; i < n; ++i) {
          const double x = Extent(f.GetDouble());
          points << QPointF(x, Extent(f.GetDouble()));
        }
        l.Points = points;
        break;
      }
      case tClosed: l.Closed = f.Get<quint8>() != 0; break;
      case tSmooth: l.Smooth = f.Get<quint8>() != 0; break;
      case tFill: l.FillColor = ColorOf(f.Get<quint32>()); break;
      case tBorderColor: l.BorderColor = ColorOf(f.Get<quint32>()); break;
      case tBorderWidth: {
        const double w = f.GetDouble();
        if (w < 0 || w > 1000) TReader::Fail(QStringLiteral("a border width is out of range"));
        l.BorderWidth = w;
        break;
      }
      default: break;  // a field of a later version
    }
  }
  // Without this check such a record would pass as a picture, the default kind.
  if (!hasKind) TReader::Fail(QStringLiteral("a layer has no kind"));
  if (l.Kind == ilkImage && l.Image.isNull()) TReader::Fail(QStringLiteral("a picture layer has no picture"));
  if (l.Kind == ilkLine && l.Points.size() != 2) TReader::Fail(QStringLiteral("a line has no two points"));
  if (l.Kind == ilkPolyline && l.Points.size() < 2) TReader::Fail(QStringLiteral("a polyline has too few points"));
  return l;
}

}  // namespace

QByteArray XqvLayerFileBytes(const TXqvLayerFile& aFile) {
  TWriter w;
  w.PutBytes(QByteArray(kMagic, sizeof kMagic));
  w.Put<quint16>(kXqvLayerFileVersion);
  // Written as 0; the reader skips these two bytes without looking at their value.
  w.Put<quint16>(0);
  w.Put<qint32>(aFile.Size.width());
  w.Put<qint32>(aFile.Size.height());
  w.Put<quint32>(quint32(aFile.Layers.size()));
  for (const TXqvImageLayerData& l : aFile.Layers) {
    TWriter r;
    // The returned function holds its own copy of the encoded bytes, so it does not depend on the
    // string it was made from.
    const auto utf8 = [](const QString& s) { return [b = s.toUtf8()](TWriter& f) { f.PutBytes(b); }; };
    r.Field(tKind, [&](TWriter& f) { f.Put<quint8>(l.Kind); });
    r.Field(tName, utf8(l.Name));
    r.Field(tPos, [&](TWriter& f) { f.PutDouble(l.Pos.x()), f.PutDouble(l.Pos.y()); });
    r.Field(tSize, [&](TWriter& f) { f.PutDouble(l.Size.width()), f.PutDouble(l.Size.height()); });
    r.Field(tRotation, [&](TWriter& f) { f.PutDouble(l.Rotation); });
    r.Field(tOpacity, [&](TWriter& f) { f.PutDouble(l.Opacity); });
    r.Field(tVisible, [&](TWriter& f) { f.Put<quint8>(l.Visible); });
    if (l.GroupId) r.Field(tGroup, [&](TWriter& f) { f.Put<qint32>(l.GroupId); });
    r.Field(tFill, [&](TWriter& f) { f.Put<quint32>(l.FillColor.rgba()); });
    r.Field(tBorderColor, [&](TWriter& f) { f.Put<quint32>(l.BorderColor.rgba()); });
    r.Field(tBorderWidth, [&](TWriter& f) { f.PutDouble(l.BorderWidth); });
    // Only the contents that belong to the kind are stored, so a text left in a shape layer is not
    // saved.
    switch (l.Kind) {
      case ilkImage: {
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        // A null image cannot be saved as PNG, so a picture layer without a picture ends the whole
        // writing here.
        if (!l.Image.save(&b, "PNG")) throw EInOutError(QStringLiteral("A picture layer could not be written"));
        r.Field(tImage, [&](TWriter& f) { f.PutBytes(png); });
        break;
      }
      case ilkText:
        r.Field(tText, utf8(l.Text));
        r.Field(tFontFamily, utf8(l.FontFamily));
        r.Field(tFontSize, [&](TWriter& f) { f.PutDouble(l.FontSize); });
        r.Field(tBold, [&](TWriter& f) { f.Put<quint8>(l.Bold); });
        r.Field(tItalic, [&](TWriter& f) { f.Put<quint8>(l.Italic); });
        break;
      case ilkShape: r.Field(tShapeNo, [&](TWriter& f) { f.Put<qint32>(l.ShapeNo); }); break;
      case ilkLine:
      case ilkPolyline:
        r.Field(tPoints, [&](TWriter& f) {
          f.Put<quint32>(quint32(l.Points.size()));
          for (const QPointF& p : l.Points) f.PutDouble(p.x()), f.PutDouble(p.y());
        });
        r.Field(tClosed, [&](TWriter& f) { f.Put<quint8>(l.Closed); });
        r.Field(tSmooth, [&](TWriter& f) { f.Put<quint8>(l.Smooth); });
        break;
    }
    w.Put<quint32>(quint32(r.FBytes.size()));
    w.PutBytes(r.FBytes);
  }
  return w.FBytes;
}

TXqvLayerFile XqvLayerFileFromBytes(const QByteArray& aBytes) {
  if (aBytes.size() < qsizetype(sizeof kMagic) || std::memcmp(aBytes.constData(), kMagic, sizeof kMagic) != 0)
    throw EXqvLayerFile(QStringLiteral("This is not a layer file."));
  if (aBytes.size() > kMaxFileBytes) throw EXqvLayerFile(QStringLiteral("The layer file is too large."));
  TReader r(aBytes.constData() + sizeof kMagic, aBytes.size() - qsizetype(sizeof kMagic));
  const quint16 version = r.Get<quint16>();
  r.Get<quint16>();
  if (version == 0 || version > kXqvLayerFileVersion)
    throw EXqvLayerFile(QStringLiteral("The layer file was written by a later version (format %1).").arg(version));
  TXqvLayerFile file;
  const qint32 w = r.Get<qint32>(), h = r.Get<qint32>();
  if (w < 0 || h < 0 || w > kMaxExtent || h > kMaxExtent) TReader::Fail(QStringLiteral("the size is out of range"));
  file.Size = QSize(w, h);
  const quint32 count = r.Get<quint32>();
  // Every layer takes at least its length field: a count beyond what the
  // file holds is refused before any list is made.
  if (count > kMaxLayers || qint64(count) * 4 > r.Left()) TReader::Fail(QStringLiteral("the layer count is out of range"));
  for (quint32 i = 0; i < count; ++i) {
    const quint32 length = r.Get<quint32>();
    // The record gets exactly its stated length, so damage in one layer cannot shift the start of
    // the next.
    file.Layers << ReadLayer(r.Take(qsizetype(length)));
  }
  if (r.Left() != 0) TReader::Fail(QStringLiteral("there are bytes after the last layer"));
  return file;
}

void XqvSaveLayerFile(const TXqvLayerFile& aFile, const QString& aFileName) {
  // The bytes are complete before the file is opened, so a picture that cannot be encoded leaves
  // the disk untouched. QSaveFile replaces an existing file only in commit.
  const QByteArray bytes = XqvLayerFileBytes(aFile);
  QSaveFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw EInOutError(QStringLiteral("Cannot write the layer file \"%1\": %2").arg(aFileName, f.errorString()));
}

TXqvLayerFile XqvLoadLayerFile(const QString& aFileName) {
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open the layer file \"%1\": %2").arg(aFileName, f.errorString()));
  // Tested before readAll so that an oversized file is never loaded; XqvLayerFileFromBytes repeats
  // the test for bytes that come from elsewhere.
  if (f.size() > kMaxFileBytes) throw EXqvLayerFile(QStringLiteral("The layer file is too large."));
  return XqvLayerFileFromBytes(f.readAll());
}
