#pragma once
// The layered image view of the image editor: a picture (the background
// layer) with layers over it in a graphics scene. The mouse selects, moves,
// resizes (corner grips keep the aspect ratio) and turns layers, moves the
// points of lines and polylines, and draws new layers in the drawing modes.
// Every change made through Change() (the mouse's included) is one undo
// step; the undo stack keeps at most 30.
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>

#include "Xqv.Cli.Image.Layers.h"

class QUndoStack;

class TXqvLayeredImageView : public QGraphicsView {
 public:
  enum TMouseMode { mmSelect, mmDrawText, mmDrawImage, mmDrawShape, mmDrawLine, mmDrawPolyline };
  explicit TXqvLayeredImageView(QWidget* aParent = nullptr);
  ~TXqvLayeredImageView() override;

  QGraphicsScene* Scene() const { return FScene; }
  QUndoStack* UndoStack() const { return FUndo; }

  // The picture: Clear leaves nothing (no background, no layers, no undo
  // steps); LoadImage makes the picture the background of an otherwise
  // empty view, unmodified.
  void Clear();
  void LoadImage(const QImage& anImage);
  QSize ImageSize() const;
  // The picture with every visible layer painted over the background.
  QImage MergedImage() const;
  bool IsModified() const;

  // Layers from the bottom up; 0 is the background.
  QList<TXqvImageLayerItem*> Layers() const { return XqvImageLayers(FScene); }
  int LayerCount() const { return int(Layers().size()); }
  TXqvImageLayerItem* Layer(int anIndex) const { return Layers().value(anIndex); }
  int IndexOf(const TXqvImageLayerItem* aLayer) const { return int(Layers().indexOf(aLayer)); }
  QList<TXqvImageLayerItem*> SelectedLayers() const { return XqvSelectedImageLayers(FScene); }
  // The layer the commands act on (the last one chosen); the background
  // when no other layer is selected.
  int CurrentLayerIndex() const;
  TXqvImageLayerItem* CurrentLayer() const;
  // Makes the layer current and selected (with its group); the others stay
  // selected when aKeepOthers is set.
  void SetCurrentLayer(TXqvImageLayerItem* aLayer, bool aKeepOthers = false);
  void SelectAll();
  void DeselectAll();
  // Adds a layer on top (not an undo step by itself: call inside Change).
  TXqvImageLayerItem* AddLayer(const TXqvImageLayerData& aData);
  void RemoveLayer(TXqvImageLayerItem* aLayer);
  // Replaces the background picture, sized to it at 0,0.
  void SetBackground(const QImage& anImage);

  // One undo step named aCaption around anEdit (no step while automatic
  // undo is off, then the edit just runs).
  void Change(const QString& aCaption, const std::function<void()>& anEdit);
  bool AutoUndo() const { return FAutoUndo; }
  void SetAutoUndo(bool anOn) { FAutoUndo = anOn; }

  // Mouse.
  TMouseMode MouseMode() const { return FMode; }
  void SetMouseMode(TMouseMode aMode);
  bool PointEditing() const { return FPointEditing; }
  void SetPointEditing(bool anOn);
  // The picture for a new picture layer (a null picture cancels it).
  std::function<QImage()> OnNeedImage;
  // The text of new text layers.
  QString NewTextLayerText = QStringLiteral("Double-click to edit text");

  // View.
  double Zoom() const;  // 1 = full size
  void SetZoom(double aZoom);
  void ZoomIn();
  void ZoomOut();
  void FitImage();
  void FitImageToWidth();
  void FitImageToHeight();
  bool ShowRulers() const { return FShowRulers; }
  void SetShowRulers(bool aShow);
  bool ShowGuidelines() const { return FShowGuidelines; }
  void SetShowGuidelines(bool aShow);

  // Drops: only from this widget (the stamp list); aPoint in picture pixels.
  void SetDropSource(QWidget* aSource) { FDropSource = aSource; }
  std::function<void(QPointF aPoint)> OnDropped;

  // Events.
  std::function<void(TXqvImageLayerItem*)> OnLayerCreated;
  std::function<void()> OnSelectionChanged;
  std::function<void()> OnChanged;  // any change of the layers (undo and redo too)
  std::function<void(TXqvImageLayerItem*)> OnLayerDoubleClick;

  // Internal (undo).
  struct TState {
    QList<TXqvImageLayerData> Layers;  // index 0 the background
    QList<int> Selected;
    int Current = 0;
    bool HasBackground = false;
    QRectF SceneRect;
  };
  TState State() const;
  void Restore(const TState& aState);

 protected:
  void mousePressEvent(QMouseEvent* anEvent) override;
  void mouseMoveEvent(QMouseEvent* anEvent) override;
  void mouseReleaseEvent(QMouseEvent* anEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* anEvent) override;
  void keyPressEvent(QKeyEvent* anEvent) override;
  void dragEnterEvent(QDragEnterEvent* anEvent) override;
  void dragMoveEvent(QDragMoveEvent* anEvent) override;
  void dropEvent(QDropEvent* anEvent) override;
  void drawBackground(QPainter* aPainter, const QRectF& aRect) override;
  void drawForeground(QPainter* aPainter, const QRectF& aRect) override;
  void resizeEvent(QResizeEvent* anEvent) override;

 private:
  enum TGrip { gNone = -1, gTopLeft, gTop, gTopRight, gRight, gBottomRight, gBottom, gBottomLeft, gLeft, gRotate };
  enum TDrag { dNone, dMove, dResize, dRotate, dPoint, dDraw };
  QPointF GripPos(const TXqvImageLayerItem* aLayer, int aGrip) const;
  int GripAt(const QPoint& aViewPoint) const;
  int PointGripAt(const QPoint& aViewPoint) const;
  TXqvImageLayerItem* TopLayerAt(const QPoint& aViewPoint) const;
  void Resize(const QPointF& aScenePoint);
  void BeginDrag(TDrag aDrag);
  void EndDrag();
  void FinishPolyline();
  void PlaceRulers();
  void Changed();
  void SelectionChanged();

  QGraphicsScene* FScene;
  QUndoStack* FUndo;
  bool FAutoUndo = true;
  bool FRestoring = false;
  TMouseMode FMode = mmSelect;
  bool FPointEditing = false;
  bool FShowRulers = false;
  bool FShowGuidelines = false;
  TXqvImageLayerItem* FCurrent = nullptr;
  TDrag FDrag = dNone;
  int FGrip = gNone;
  int FPoint = -1;
  QPointF FPressScene;
  QPointF FLastScene;
  TXqvImageLayerData FPressData;
  QList<QPair<TXqvImageLayerItem*, QPointF>> FMoveStart;
  TState FBefore;
  TXqvImageLayerItem* FDrawing = nullptr;
  QPointer<QWidget> FDropSource;
  QWidget* FRulerTop = nullptr;
  QWidget* FRulerLeft = nullptr;
};
