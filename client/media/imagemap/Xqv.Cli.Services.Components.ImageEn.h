#pragma once
// The image-map service: loads the image-map text of an image-map library
// item into a vector view and prepares the shapes drawn in it, and saves the
// selected layers of a layered image view as a layer file (stamps). The vector
// view is a graphics scene; its shapes are rectangle, ellipse (a circle:
// width and height equal) and polygon items, each carrying its area's link
// and title (at most 255 characters each) as item data. Other items of the
// scene (the picture under the shapes) are left alone. A singleton
// (RegisterServiceImageEn) without state.
#include <QList>
#include <QString>

#include <memory>

#include "Xqv.Cli.ImageMap.Areas.h"
#include "Xqv.Cli.Services.h"

class IXqvServiceDebugLogging;
class QAbstractGraphicsShapeItem;
class QGraphicsScene;

namespace xqv::di {
class Container;
}

class IXqvCliServiceImageEn : public virtual IXqvCliService {
 public:
  // Removes every shape of the view, then adds one prepared shape per area
  // of the text. Text that is not a list of whole areas raises
  // EXqvImageMapText after logging it; the shapes read before the bad field
  // stay in the view.
  virtual void LoadImageMapFromText(QGraphicsScene* aView, const QString& aText) = 0;
  // Writes the selected layers of a layered image view (a scene of layer
  // items; the background is never part of it) to aFileName as a layer
  // file: the layers moved so that their common box starts at 0,0, the
  // file's size that box rounded up to whole pixels. Nothing selected or a
  // failed write raises.
  virtual void SaveSelectedLayersToFile(QGraphicsScene* aView, const QString& aFileName) = 0;
  // Gives a new shape its empty link and title, the area look (RGB 255, 128,
  // 128 at 125 of 255 opacity, solid) and, for an ellipse, the height of its
  // width. A shape that has a link and title keeps them.
  virtual void SetupNewImageMapVectorShape(QGraphicsScene* aView, QAbstractGraphicsShapeItem* aShape) = 0;
};

class TXqvCliServiceImageEn : public TXqvCliService, public IXqvCliServiceImageEn {
 public:
  QString ServiceName() const override { return TXqvCliService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;
  void LoadImageMapFromText(QGraphicsScene* aView, const QString& aText) override;
  void SaveSelectedLayersToFile(QGraphicsScene* aView, const QString& aFileName) override;
  void SetupNewImageMapVectorShape(QGraphicsScene* aView, QAbstractGraphicsShapeItem* aShape) override;

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

// The shapes of the view that are image-map areas, in the order they were
// added (the order of the text).
QList<QAbstractGraphicsShapeItem*> XqvImageMapShapes(const QGraphicsScene* aView);
// A shape as an area record (picture pixels, the item's position included).
TXqvImageMapArea XqvImageMapAreaOf(const QAbstractGraphicsShapeItem* aShape);
// The view's areas as image-map text.
QString XqvImageMapTextOf(const QGraphicsScene* aView);
// A shape's link and title; setting them cuts them at 255 characters. A
// shape that was never set up has neither (and is no area).
QString XqvImageMapShapeLink(const QAbstractGraphicsShapeItem* aShape);
QString XqvImageMapShapeTitle(const QAbstractGraphicsShapeItem* aShape);
bool XqvImageMapIsArea(const QAbstractGraphicsShapeItem* aShape);
void XqvImageMapSetShapeLink(QAbstractGraphicsShapeItem* aShape, const QString& aLink);
void XqvImageMapSetShapeTitle(QAbstractGraphicsShapeItem* aShape, const QString& aTitle);
// The box of a rectangle or circle shape in picture pixels, and setting it.
QRect XqvImageMapShapeBox(const QAbstractGraphicsShapeItem* aShape);
void XqvImageMapSetShapeBox(QAbstractGraphicsShapeItem* aShape, const QRect& aBox);

// Registers TXqvCliServiceImageEn as the singleton for IXqvCliServiceImageEn.
void RegisterServiceImageEn(xqv::di::Container& aContainer);
