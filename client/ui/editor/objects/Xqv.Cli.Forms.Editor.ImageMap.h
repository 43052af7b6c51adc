#pragma once
// The image-map editor: the picture of an image-map item with its clickable
// areas (rectangles, circles, polygons), drawn, selected, moved and deleted
// with the mouse, their coordinates typed, their link and title set; the
// caller reads the result as image-map text. One window for the program's
// life (container singleton); each EditImageMap replaces the areas, and the
// picture when one is given.
#include <QGraphicsView>
#include <QList>
#include <QPolygonF>
#include <QString>

#include "Xqv.Cli.Forms.Editor.Dialogs.Base.h"
#include "Xqv.Cli.ImageMap.Areas.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"

class IXqvCliServiceUserNotification;
class QAbstractGraphicsShapeItem;
class QComboBox;
class QGraphicsPixmapItem;
class QGraphicsPolygonItem;
class QGraphicsScene;
class QLabel;
class QLineEdit;
class QSpinBox;

// The vector view: draws new areas with the mouse in the drawing modes and
// hands each finished one to OnNewObject. In the select mode the one
// selected area shows grips: a rectangle's corners and edge middles, a
// circle's corners (it stays a circle), a polygon's points; dragging a grip
// resizes the area or moves the point. Whole areas may be moved beyond the
// picture's edges, but polygon points, drawn or dragged, stay inside it.
class TXqvImageMapView : public QGraphicsView {
 public:
  enum TMouseMode { mmSelect, mmRectangle, mmCircle, mmPolygon };
  explicit TXqvImageMapView(QGraphicsScene* aScene, QWidget* aParent = nullptr);
  TMouseMode MouseMode() const { return FMode; }
  void SetMouseMode(TMouseMode aMode);
  std::function<void(QAbstractGraphicsShapeItem*)> OnNewObject;
  // After a move or resize with the mouse.
  std::function<void()> OnMoved;
  // The picture's bounds in scene coordinates (empty: no picture, no limit).
  void SetPictureRect(const QRectF& aRect) { FPictureRect = aRect; }
  QRectF PictureRect() const { return FPictureRect; }
  // The area whose grips show (the only selected one in the select mode),
  // its grips in scene coordinates, and the grip under a viewport point
  // (-1: none).
  QAbstractGraphicsShapeItem* GripTarget() const;
  QList<QPointF> GripPoints() const;
  int GripAt(const QPoint& aViewportPos) const;

 protected:
  void mousePressEvent(QMouseEvent* anEvent) override;
  void mouseMoveEvent(QMouseEvent* anEvent) override;
  void mouseReleaseEvent(QMouseEvent* anEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* anEvent) override;
  void drawForeground(QPainter* aPainter, const QRectF& aRect) override;

 private:
  void FinishPolygon();
  // A polygon point brought inside the picture.
  QPointF InsidePicture(const QPointF& aPoint) const;
  void DragGrip(const QPointF& aScenePoint);
  TMouseMode FMode = mmSelect;
  QPointF FStart;
  QAbstractGraphicsShapeItem* FDrawing = nullptr;
  QPolygonF FPolygon;
  QRectF FPictureRect;
  // The grip being dragged, and the area's box when the drag began.
  int FGrip = -1;
  QAbstractGraphicsShapeItem* FGripped = nullptr;
  QRect FGripBox;
};

class TwinImageMapEdit : public TXqvEditorDialog, public IXqvCliFormImageMapEdit {
 public:
  explicit TwinImageMapEdit(QWidget* aParent = nullptr);
  ~TwinImageMapEdit() override;

  bool EditImageMap(QIODevice* anImage, const QString& aMapData) override;
  QString GetImageMapText() override;

  // The gallery entries, in their order.
  enum TTool { toolSelect, toolDelete, toolRectangle, toolCircle, toolPolygon };

  // The areas in object order, and one of them as an area record.
  QList<QAbstractGraphicsShapeItem*> AreaObjects() const;
  static TXqvImageMapArea AreaOf(const QAbstractGraphicsShapeItem* anObject);
  // Selects only the area (as choosing it in the shape list does).
  void SelectArea(int anIndex);
  int SelectedObjectIndex() const { return FSelectedObjectIndex; }
  // What a click on the link label does after the hyperlink dialog's OK.
  void SetSelectedLink(const QString& aLink);

  TXqvDialogGallery* galTools = nullptr;
  QGraphicsScene* FScene = nullptr;
  TXqvImageMapView* imgEditor = nullptr;
  QWidget* pnlProperties = nullptr;
  QComboBox* cmbShapes = nullptr;
  QLabel* lblLink = nullptr;
  QLineEdit* edTitle = nullptr;
  QWidget* grpRectangle = nullptr;
  QSpinBox* edRectTop = nullptr;
  QSpinBox* edRectRight = nullptr;
  QSpinBox* edRectBottom = nullptr;
  QSpinBox* edRectLeft = nullptr;
  QWidget* grpCircle = nullptr;
  QSpinBox* edCircleTop = nullptr;
  QSpinBox* edCircleLeft = nullptr;
  QSpinBox* edCircleRadius = nullptr;

 protected:
  void FormShow() override;
  void done(int aResult) override;

 private:
  void ToolChecked(int anIndex);
  void NewObject(QAbstractGraphicsShapeItem* anObject);
  void DeleteSelected();
  void RebuildShapeList();
  void SelectionChanged();
  void UpdatePropertyPanel();
  void RefreshValues();
  void LinkClicked();
  QAbstractGraphicsShapeItem* Selected() const;
  // The box of a rectangle or circle in picture pixels, and setting it.
  static QRect BoxOf(const QAbstractGraphicsShapeItem* anObject);
  static void SetBox(QAbstractGraphicsShapeItem* anObject, const QRect& aBox);

  QGraphicsPixmapItem* FPicture = nullptr;
  int FSelectedObjectIndex = -1;
  bool FInitFinished = false;
  bool FRefreshing = false;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

void RegisterFormEditorImageMap(xqv::di::Container& aContainer);
