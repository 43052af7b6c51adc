/*
 * Shows image map areas as shape items in a graphics scene, reads them back into text, and writes
 * selected image layers to a file. The scene is the only store for the areas: geometry lives in
 * the item, while link, title and the mark that makes it an area live in its data slots. Loading
 * parses the text, creates an item per area, marks it, and then sets its box and texts; saving
 * collects the marked items and converts each back.
 */
#include "Xqv.Cli.Services.Components.ImageEn.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsEllipseItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include <cmath>

#include "Xqv.Cli.Image.Layers.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

namespace {

// The area's data block on the shape item: present, link, title.
constexpr int kDataBlock = 0;
constexpr int kDataLink = 1;
constexpr int kDataTitle = 2;

// RGB 255, 128, 128 at a transparency of 125 out of 255.
const QColor kAreaFill(0xFF, 0x80, 0x80, 125);

// Polygons get their points here; rectangles and ellipses start empty and receive their box later
// through XqvImageMapSetShapeBox.
QAbstractGraphicsShapeItem* AddShape(QGraphicsScene* aView, const TXqvImageMapArea& anArea) {
  switch (anArea.Kind) {
    case imakPolygon: return aView->addPolygon(QPolygonF(anArea.Points));
    case imakCircle: return aView->addEllipse(0, 0, 0, 0);
    case imakRectangle: break;
  }
  return aView->addRect(0, 0, 0, 0);
}

}  // namespace

// A shape without the mark yields an invalid variant, which reads as false, so other shapes in the
// scene are not taken for areas.
bool XqvImageMapIsArea(const QAbstractGraphicsShapeItem* aShape) {
  return aShape && aShape->data(kDataBlock).toBool();
}

QString XqvImageMapShapeLink(const QAbstractGraphicsShapeItem* aShape) {
  return aShape ? aShape->data(kDataLink).toString() : QString();
}

QString XqvImageMapShapeTitle(const QAbstractGraphicsShapeItem* aShape) {
  return aShape ? aShape->data(kDataTitle).toString() : QString();
}

// Cuts to the same limit as the text reader, so a link set here comes back whole after saving and
// loading. Unlike the getters, the setters need a non-null shape.
void XqvImageMapSetShapeLink(QAbstractGraphicsShapeItem* aShape, const QString& aLink) {
  aShape->setData(kDataLink, aLink.left(kXqvImageMapTextLimit));
}

void XqvImageMapSetShapeTitle(QAbstractGraphicsShapeItem* aShape, const QString& aTitle) {
  aShape->setData(kDataTitle, aTitle.left(kXqvImageMapTextLimit));
}

// Ascending order runs from the bottom item to the top one. Loading adds areas in text order, so
// the stacking survives a round trip.
QList<QAbstractGraphicsShapeItem*> XqvImageMapShapes(const QGraphicsScene* aView) {
  QList<QAbstractGraphicsShapeItem*> r;
  if (!aView) return r;
  for (QGraphicsItem* i : aView->items(Qt::AscendingOrder))
    if (auto* s = dynamic_cast<QAbstractGraphicsShapeItem*>(i); XqvImageMapIsArea(s)) r << s;
  return r;
}

// Moving an item changes its pos() and leaves its rect() alone, so both are added: a rect at left
// 10 moved by 5 gives left 15. A polygon matches neither cast and yields an empty box.
QRect XqvImageMapShapeBox(const QAbstractGraphicsShapeItem* aShape) {
  QRectF box;
  if (auto* r = dynamic_cast<const QGraphicsRectItem*>(aShape)) box = r->rect();
  if (auto* e = dynamic_cast<const QGraphicsEllipseItem*>(aShape)) box = e->rect();
  box.translate(aShape->pos());
  return QRect(qRound(box.left()), qRound(box.top()), qRound(box.width()), qRound(box.height()));
}

// The position is reset first because XqvImageMapShapeBox adds it to the rectangle; an old offset
// would otherwise shift the new box.
void XqvImageMapSetShapeBox(QAbstractGraphicsShapeItem* aShape, const QRect& aBox) {
  aShape->setPos(0, 0);
  const QRectF box(aBox.left(), aBox.top(), aBox.width(), aBox.height());
  if (auto* r = dynamic_cast<QGraphicsRectItem*>(aShape)) r->setRect(box);
  if (auto* e = dynamic_cast<QGraphicsEllipseItem*>(aShape)) e->setRect(box);
}

TXqvImageMapArea XqvImageMapAreaOf(const QAbstractGraphicsShapeItem* aShape) {
  TXqvImageMapArea a;
  if (auto* p = dynamic_cast<const QGraphicsPolygonItem*>(aShape)) {
    a.Kind = imakPolygon;
    // Polygon points are relative to the item as well, so its position is added to each before
    // rounding to whole pixels.
    for (const QPointF& point : p->polygon()) a.Points << (point + p->pos()).toPoint();
  } else {
    a.Kind = dynamic_cast<const QGraphicsEllipseItem*>(aShape) ? imakCircle : imakRectangle;
    const QRect box = XqvImageMapShapeBox(aShape);
    a.Left = box.left(), a.Top = box.top(), a.Width = box.width(), a.Height = box.height();
  }
  a.Link = XqvImageMapShapeLink(aShape);
  a.Title = XqvImageMapShapeTitle(aShape);
  return a;
}

QString XqvImageMapTextOf(const QGraphicsScene* aView) {
  TXqvImageMapAreas areas;
  for (QAbstractGraphicsShapeItem* s : XqvImageMapShapes(aView)) areas << XqvImageMapAreaOf(s);
  return XqvImageMapAreasToText(areas);
}

void TXqvCliServiceImageEn::Inject(xqv::di::Container& aContainer) {
  // The logger is optional, hence the test before each use in the catch blocks.
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

void TXqvCliServiceImageEn::SetupNewImageMapVectorShape(QGraphicsScene*, QAbstractGraphicsShapeItem* aShape) {
  try {
    if (!aShape) throw EArgumentException(QStringLiteral("No shape to set up"));
    // A shape that is already an area keeps its link and title; only the fill and the circle form
    // are applied again.
    if (!XqvImageMapIsArea(aShape)) {
      aShape->setData(kDataBlock, true);
      aShape->setData(kDataLink, QString());
      aShape->setData(kDataTitle, QString());
    }
    aShape->setBrush(QBrush(kAreaFill, Qt::SolidPattern));
    // A circle is stored by its width alone, so an ellipse of 40 by 25 becomes 40 by 40 here.
    if (auto* e = dynamic_cast<QGraphicsEllipseItem*>(aShape)) {
      QRectF box = e->rect();
      box.setHeight(box.width());
      e->setRect(box);
    }
  } catch (const std::exception& e) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(
          e, QStringLiteral("SetupNewImageMapVectorShape(OBJECT, %1)").arg(quintptr(aShape), 0, 16));
    throw;
  }
}

void TXqvCliServiceImageEn::LoadImageMapFromText(QGraphicsScene* aView, const QString& aText) {
  try {
    if (!aView) throw EArgumentException(QStringLiteral("No vector view to load the image map into"));
    // Removes the scene's shape items whether or not they are marked as areas; items of other
    // kinds, such as pixmaps, stay. items() returns its own list, so deleting does not disturb the
    // loop.
    for (QGraphicsItem* i : aView->items())
      if (dynamic_cast<QAbstractGraphicsShapeItem*>(i)) delete i;
    auto add = [&](const TXqvImageMapAreas& anAreas) {
      for (const TXqvImageMapArea& a : anAreas) {
        QAbstractGraphicsShapeItem* s = AddShape(aView, a);
        // Must come before the link and title are set, since it blanks both on a new shape.
        SetupNewImageMapVectorShape(aView, s);
        if (a.Kind != imakPolygon) XqvImageMapSetShapeBox(s, QRect(a.Left, a.Top, a.Width, a.Height));
        XqvImageMapSetShapeLink(s, a.Link);
        XqvImageMapSetShapeTitle(s, a.Title);
      }
    };
    try {
      add(XqvImageMapAreasFromText(aText));
    } catch (const EXqvImageMapText& e) {
      add(e.Areas);  // what was read before the bad field stays
      // The caller still gets the exception, after the areas before the bad one are in the scene;
      // the outer handler logs it on the way.
      throw;
    }
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("LoadImageMapFromText(OBJECT, %1)").arg(aText));
    throw;
  }
}

void TXqvCliServiceImageEn::SaveSelectedLayersToFile(QGraphicsScene* aView, const QString& aFileName) {
  TXqvLayerFile file;
  QRectF box;
  for (TXqvImageLayerItem* l : XqvSelectedImageLayers(aView)) {
    if (l->IsBackground()) continue;
    file.Layers << l->Data();
    // The box of the layers' own boxes: a layer beyond the picture's edge
    // counts where it is.
    box = box.isNull() ? l->Box() : box.united(l->Box());
  }
  if (file.Layers.isEmpty()) throw EInvalidOperation(QStringLiteral("No layers are selected"));
  // Shifts the collected data so that the common box starts at 0, 0; the layers in the scene stay
  // put. Boxes spanning -20 to 50.5 across move right by 20.
  for (TXqvImageLayerData& l : file.Layers) l.Pos -= box.topLeft();
  // Rounded up so that a partly covered last pixel is kept: a width of 70.5 gives 71.
  file.Size = QSize(int(std::ceil(box.width())), int(std::ceil(box.height())));
  XqvSaveLayerFile(file, aFileName);
}

void RegisterServiceImageEn(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceImageEn, TXqvCliServiceImageEn>();
}
