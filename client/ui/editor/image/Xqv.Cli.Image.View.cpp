/*
 * Shows a picture as a stack of layer items in a graphics scene and turns mouse input into
 * selecting, moving, resizing, turning and drawing them. A press stores the state before the edit,
 * moves change the live items, and the release compares both states and pushes one undo step;
 * edits from code take the same route through Change. A step holds two full snapshots, and Restore
 * deletes all layer items and makes new ones, so layer pointers do not survive an undo or redo.
 * The scene rectangle serves as the picture size, and the owner hears of changes through the On...
 * callbacks.
 */
#include "Xqv.Cli.Image.View.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QPainterPath>
#include <QScrollBar>
#include <QTransform>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

// Bounds the number of before-and-after snapshots kept. Beyond it QUndoStack drops the oldest
// step, and undo can then no longer get back to the loaded picture.
constexpr int kUndoLimit = 30;
constexpr double kGripRadius = 5;    // view pixels
constexpr double kRotateOffset = 22;  // view pixels above the top edge
constexpr int kRulerWidth = 18;
constexpr double kPi = 3.14159265358979323846;

// Restores the whole layer state; the first redo (at the push) is the edit
// that was just made.
class TStateCommand : public QUndoCommand {
 public:
  TStateCommand(TXqvLayeredImageView* aView, const QString& aCaption, TXqvLayeredImageView::TState aBefore,
                TXqvLayeredImageView::TState anAfter)
      : QUndoCommand(aCaption), FView(aView), FBefore(std::move(aBefore)), FAfter(std::move(anAfter)) {}
  void undo() override { FView->Restore(FBefore); }
  void redo() override {
    if (FFirst) {
      FFirst = false;
      return;
    }
    FView->Restore(FAfter);
  }

 private:
  TXqvLayeredImageView* FView;
  TXqvLayeredImageView::TState FBefore;
  TXqvLayeredImageView::TState FAfter;
  bool FFirst = true;
};

// Maps layer coordinates to the scene, turning about the centre of the box. QTransform applies the
// last call first: centre to the origin, rotate, back, then move to Pos. With Pos (10, 10), Size
// 100 x 40 and Rotation 90, the local corner (0, 0) lands at (80, -20).
QTransform LayerTransform(const TXqvImageLayerData& aLayer) {
  const QPointF c(aLayer.Size.width() / 2, aLayer.Size.height() / 2);
  QTransform t;
  t.translate(aLayer.Pos.x(), aLayer.Pos.y());
  t.translate(c.x(), c.y());
  t.rotate(aLayer.Rotation);
  t.translate(-c.x(), -c.y());
  return t;
}

// Accepts null and answers false, so callers can pass CurrentLayer() unchecked.
bool HasPoints(const TXqvImageLayerItem* aLayer) {
  return aLayer && (aLayer->Data().Kind == ilkLine || aLayer->Data().Kind == ilkPolyline);
}

// A ruler along the top or the left of the view: ticks every 10 picture
// pixels (fewer when zoomed out), numbers at every tenth tick.
class TRuler : public QWidget {
 public:
  TRuler(TXqvLayeredImageView* aView, Qt::Orientation anOrientation)
      : QWidget(aView), FView(aView), FOrientation(anOrientation) {
    // A child widget would otherwise appear together with the view; SetShowRulers decides when it
    // is seen.
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::ButtonText));
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    const double z = std::max(FView->Zoom(), 0.01);
    // Keeps ticks at least 5 view pixels apart: 10 x 0.5 and 50 x 0.1 both give 5, and 500 at the
    // smallest zoom of 0.02 gives 10.
    const int step = z >= 0.5 ? 10 : (z >= 0.1 ? 50 : 500);
    const bool h = FOrientation == Qt::Horizontal;
    const QPointF first = FView->mapToScene(QPoint(0, 0));
    const QPointF last = FView->mapToScene(FView->viewport()->rect().bottomRight());
    const double from = h ? first.x() : first.y(), to = h ? last.x() : last.y();
    // floor, not a plain cast, so that the first tick lies at or before the visible edge for
    // negative positions as well: from -13 with step 10 starts at -20, where a cast would start at
    // -10.
    for (int v = int(std::floor(from / step)) * step; v <= to; v += step) {
      const QPoint at = FView->mapFromScene(h ? QPointF(v, 0) : QPointF(0, v));
      const int pos = h ? at.x() : at.y();
      const bool major = v % (step * 10) == 0;
      const int len = major ? 10 : 4;
      if (h) {
        p.drawLine(pos, kRulerWidth - len, pos, kRulerWidth);
        if (major) p.drawText(pos + 2, 9, QString::number(v));
      } else {
        p.drawLine(kRulerWidth - len, pos, kRulerWidth, pos);
        if (major) p.drawText(1, pos + 10, QString::number(v));
      }
    }
  }

 private:
  TXqvLayeredImageView* FView;
  Qt::Orientation FOrientation;
};

}  // namespace

TXqvLayeredImageView::TXqvLayeredImageView(QWidget* aParent)
    : QGraphicsView(aParent), FScene(new QGraphicsScene(this)), FUndo(new QUndoStack(this)) {
  setScene(FScene);
  // QUndoStack accepts a limit only while it is empty, so this must come before any push.
  FUndo->setUndoLimit(kUndoLimit);
  // The picture sits at the top left; it is not centred in a larger view.
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setAcceptDrops(true);
  // Moves must arrive with no button held: the cursor changes over grips, and the loose end of a
  // polyline follows the mouse between clicks.
  setMouseTracking(true);
  setRenderHint(QPainter::Antialiasing);
  setRenderHint(QPainter::SmoothPixmapTransform);
  // Grips and guidelines are painted outside the items' own bounds and the chessboard is fixed to
  // the screen, so partial repaints or scrolled pixels would leave traces.
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  connect(FScene, &QGraphicsScene::selectionChanged, this, [this] { SelectionChanged(); });
  // Covers push, undo and redo, so the owner is told of a step whichever way it came about.
  connect(FUndo, &QUndoStack::indexChanged, this, [this] { Changed(); });
  FRulerTop = new TRuler(this, Qt::Horizontal);
  FRulerLeft = new TRuler(this, Qt::Vertical);
  // The rulers lie outside the viewport, so scrolling does not repaint them by itself.
  const auto rulers = [this] {
    FRulerTop->update();
    FRulerLeft->update();
  };
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, rulers);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, rulers);
}

TXqvLayeredImageView::~TXqvLayeredImageView() {
  // The undo commands point at the view: they go first, silently.
  disconnect(FScene, nullptr, this, nullptr);
  // clear() emits signals that would run Changed, and with it the owner's callback, in the middle
  // of the destruction.
  FUndo->blockSignals(true);
  FUndo->clear();
}

// ------------------------------------------------------------ picture

void TXqvLayeredImageView::Clear() {
  // The pointers go before the items they point at, so nothing called during the deletes can
  // follow a dead layer.
  FDrawing = nullptr;
  FCurrent = nullptr;
  FDrag = dNone;
  // Deleting a selected item makes the scene report a selection change; the flag lets
  // SelectionChanged swallow these until the stack of layers is empty.
  FRestoring = true;
  for (TXqvImageLayerItem* l : Layers()) delete l;
  FRestoring = false;
  FUndo->clear();
  FScene->setSceneRect(QRectF());
  FPointEditing = false;
  // The owner's callbacks run here while there are no layers at all, also in the course of
  // LoadImage, and must cope with that.
  Changed();
  SelectionChanged();
}

// Loading is no edit: the history is dropped and the stack marked clean, so IsModified answers
// false until the first change.
void TXqvLayeredImageView::LoadImage(const QImage& anImage) {
  Clear();
  SetBackground(anImage);
  FUndo->clear();
  FUndo->setClean();
  Changed();
}

// Replaces the picture in an existing background, keeping its visibility, or adds one if there is
// none. Other layers stay, no undo step is made, and the picture size becomes that of anImage.
void TXqvLayeredImageView::SetBackground(const QImage& anImage) {
  TXqvImageLayerData d;
  d.Kind = ilkImage;
  d.Name = QStringLiteral("Background");
  d.Image = anImage;
  d.Size = anImage.size();
  d.BorderWidth = 0;
  const QList<TXqvImageLayerItem*> layers = Layers();
  if (!layers.isEmpty() && layers.first()->IsBackground()) {
    d.Visible = layers.first()->isVisible();
    layers.first()->SetData(d);
  } else {
    XqvAddImageLayer(FScene, d, true);
  }
  FScene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(anImage.size())));
}

// Once SetBackground has set the rectangle, layers that hang over the edge do not enlarge it.
QSize TXqvLayeredImageView::ImageSize() const { return FScene->sceneRect().size().toSize(); }

// Built from the layers' data and not by rendering the view, so zoom, grips, guidelines and
// chessboard have no part in the result.
QImage TXqvLayeredImageView::MergedImage() const {
  QList<TXqvImageLayerData> data;
  for (TXqvImageLayerItem* l : Layers()) data << l->Data();
  return XqvMergeLayers(data, ImageSize());
}

// Undoing back to the clean point makes this false again, except after resetClean, which gives
// that point up.
bool TXqvLayeredImageView::IsModified() const { return !FUndo->isClean(); }

// ------------------------------------------------------------ layers

int TXqvLayeredImageView::CurrentLayerIndex() const {
  if (TXqvImageLayerItem* c = CurrentLayer()) return IndexOf(c);
  return 0;
}

// FCurrent counts only while it is selected; after that the last selected layer is taken, then
// layer 0. The result may thus be an unselected layer, which is why GripAt and drawForeground test
// isSelected themselves.
TXqvImageLayerItem* TXqvLayeredImageView::CurrentLayer() const {
  const QList<TXqvImageLayerItem*> selected = SelectedLayers();
  if (FCurrent && selected.contains(FCurrent)) return FCurrent;
  if (!selected.isEmpty()) return selected.last();
  return Layer(0);
}

// Selecting one member of a group selects them all; group 0 means no group. The scene's signals
// are blocked so that the owner gets one report at the end and not one per layer. With null and
// aKeepOthers false this just clears the selection.
void TXqvLayeredImageView::SetCurrentLayer(TXqvImageLayerItem* aLayer, bool aKeepOthers) {
  const QSignalBlocker block(FScene);
  if (!aKeepOthers) FScene->clearSelection();
  FCurrent = aLayer;
  if (aLayer) {
    aLayer->setSelected(true);
    const int group = aLayer->Data().GroupId;
    if (group != 0)
      for (TXqvImageLayerItem* l : Layers())
        if (l->Data().GroupId == group) l->setSelected(true);
  }
  SelectionChanged();
}

// Nothing is cleared first, so a background that is already selected stays selected.
void TXqvLayeredImageView::SelectAll() {
  const QSignalBlocker block(FScene);
  for (TXqvImageLayerItem* l : Layers())
    if (!l->IsBackground()) l->setSelected(true);
  SelectionChanged();
}

void TXqvLayeredImageView::DeselectAll() {
  const QSignalBlocker block(FScene);
  FScene->clearSelection();
  FCurrent = nullptr;
  SelectionChanged();
}

// Neither selects the layer nor records an undo step; run it inside Change, or between BeginDrag
// and EndDrag, to make it undoable.
TXqvImageLayerItem* TXqvLayeredImageView::AddLayer(const TXqvImageLayerData& aData) {
  return XqvAddImageLayer(FScene, aData);
}

// Clears the view's current and drawing pointers first, as they would dangle after the delete.
// Records no undo step by itself.
void TXqvLayeredImageView::RemoveLayer(TXqvImageLayerItem* aLayer) {
  if (!aLayer) return;
  if (FCurrent == aLayer) FCurrent = nullptr;
  if (FDrawing == aLayer) FDrawing = nullptr;
  delete aLayer;
}

// ------------------------------------------------------------ undo

TXqvLayeredImageView::TState TXqvLayeredImageView::State() const {
  // The selection is stored as indexes, not pointers, because Restore makes new items.
  TState s;
  const QList<TXqvImageLayerItem*> layers = Layers();
  for (int i = 0; i < layers.size(); ++i) {
    s.Layers << layers[i]->Data();
    if (layers[i]->isSelected()) s.Selected << i;
  }
  s.HasBackground = !layers.isEmpty() && layers.first()->IsBackground();
  s.Current = CurrentLayerIndex();
  s.SceneRect = FScene->sceneRect();
  return s;
}

// Rebuilds every layer from the snapshot. Pointers to layers obtained earlier are dead afterwards
// and must be fetched again.
void TXqvLayeredImageView::Restore(const TState& aState) {
  FRestoring = true;
  FDrawing = nullptr;
  FCurrent = nullptr;
  FDrag = dNone;
  {
    // Keeps the scene quiet while items are deleted and selected again; the owner gets its reports
    // below, when the new state is complete.
    const QSignalBlocker block(FScene);
    for (TXqvImageLayerItem* l : Layers()) delete l;
    QList<TXqvImageLayerItem*> made;
    for (int i = 0; i < aState.Layers.size(); ++i)
      made << XqvAddImageLayer(FScene, aState.Layers[i], i == 0 && aState.HasBackground);
    for (int i : aState.Selected)
      if (i >= 0 && i < made.size()) made[i]->setSelected(true);
    // value() gives null for an index out of range, as with a snapshot without layers, and
    // CurrentLayer then falls back by itself.
    FCurrent = made.value(aState.Current);
    FScene->setSceneRect(aState.SceneRect);
  }
  FRestoring = false;
  Changed();
  SelectionChanged();
}

// Runs anEdit as one undo step. The snapshot must be taken before the edit, and the step is pushed
// even if the edit changed nothing, unlike in EndDrag. With FAutoUndo off, or during Restore, the
// edit runs without a step.
void TXqvLayeredImageView::Change(const QString& aCaption, const std::function<void()>& anEdit) {
  if (!FAutoUndo || FRestoring) {
    anEdit();
    // Without a step the stack still must say "modified".
    FUndo->resetClean();
    Changed();
    return;
  }
  TState before = State();
  anEdit();
  FUndo->push(new TStateCommand(this, aCaption, std::move(before), State()));
  // The push has already reached Changed through indexChanged, so OnChanged runs more than once
  // for one edit and has to stand repetition.
  Changed();
}

void TXqvLayeredImageView::Changed() {
  viewport()->update();
  if (OnChanged && !FRestoring) OnChanged();
}

void TXqvLayeredImageView::SelectionChanged() {
  if (FRestoring) return;
  // Editing points makes sense only on a line or polyline, so selecting another kind of layer ends
  // it.
  if (FPointEditing && !HasPoints(CurrentLayer())) FPointEditing = false;
  viewport()->update();
  if (OnSelectionChanged) OnSelectionChanged();
}

// ------------------------------------------------------------ mouse

void TXqvLayeredImageView::SetMouseMode(TMouseMode aMode) {
  // Finishes an open polyline before the mode changes. FinishPolyline empties FDrawing at its
  // start, so a mode change made from within OnLayerCreated does not come back here.
  if (FDrawing && FMode == mmDrawPolyline) FinishPolyline();
  FMode = aMode;
  if (aMode != mmSelect) FPointEditing = false;
  viewport()->setCursor(aMode == mmSelect ? Qt::ArrowCursor : Qt::CrossCursor);
  viewport()->update();
}

// Refused unless the current layer has points. The mode switches to select because the press
// handler looks for point grips only there.
void TXqvLayeredImageView::SetPointEditing(bool anOn) {
  FPointEditing = anOn && HasPoints(CurrentLayer());
  if (FPointEditing) FMode = mmSelect;
  viewport()->update();
}

// Positions are worked out in the layer's own coordinates and mapped by the item, so the grips
// turn with the layer.
QPointF TXqvLayeredImageView::GripPos(const TXqvImageLayerItem* aLayer, int aGrip) const {
  const QSizeF s = aLayer->Data().Size;
  const double w = s.width(), h = s.height();
  QPointF local;
  switch (aGrip) {
    case gTopLeft: local = {0, 0}; break;
    case gTop: local = {w / 2, 0}; break;
    case gTopRight: local = {w, 0}; break;
    case gRight: local = {w, h / 2}; break;
    case gBottomRight: local = {w, h}; break;
    case gBottom: local = {w / 2, h}; break;
    case gBottomLeft: local = {0, h}; break;
    case gLeft: local = {0, h / 2}; break;
    // Divided by the zoom to keep the distance on the screen: at zoom 0.5 the offset is 44 layer
    // units, which show as 22 view pixels.
    case gRotate: local = {w / 2, -kRotateOffset / std::max(Zoom(), 0.01)}; break;
    default: break;
  }
  return aLayer->mapToScene(local);
}

// Measures in view pixels, so a grip is equally easy to hit at any zoom: within 7 pixels, the
// drawn radius plus 2. Where grips of a small layer overlap, the first in enum order wins.
int TXqvLayeredImageView::GripAt(const QPoint& aViewPoint) const {
  TXqvImageLayerItem* c = CurrentLayer();
  if (!c || c->IsBackground() || !c->isSelected()) return gNone;
  for (int g = gTopLeft; g <= gRotate; ++g)
    if (QLineF(mapFromScene(GripPos(c, g)), aViewPoint).length() <= kGripRadius + 2) return g;
  return gNone;
}

// Gives the index of the point under the mouse, or -1 if there is none or point editing is off.
int TXqvLayeredImageView::PointGripAt(const QPoint& aViewPoint) const {
  TXqvImageLayerItem* c = CurrentLayer();
  if (!FPointEditing || !HasPoints(c)) return -1;
  const QPolygonF points = c->Data().Points;
  for (int i = 0; i < points.size(); ++i)
    if (QLineF(mapFromScene(c->mapToScene(points[i])), aViewPoint).length() <= kGripRadius + 2) return i;
  return -1;
}

TXqvImageLayerItem* TXqvLayeredImageView::TopLayerAt(const QPoint& aViewPoint) const {
  // items() lists the topmost item first, so the first layer found is the one the user sees.
  for (QGraphicsItem* i : items(aViewPoint))
    if (i->type() == TXqvImageLayerItem::Type) return static_cast<TXqvImageLayerItem*>(i);
  return nullptr;
}

// Must come before the edit touches any layer. When drawing it precedes AddLayer, so that undo
// takes the new layer away again.
void TXqvLayeredImageView::BeginDrag(TDrag aDrag) {
  FDrag = aDrag;
  FBefore = State();
}

void TXqvLayeredImageView::EndDrag() {
  const TDrag drag = FDrag;
  // Reset before the push, so callbacks run by it find no drag in progress.
  FDrag = dNone;
  if (drag == dNone) return;
  TState after = State();
  bool changed = after.Layers.size() != FBefore.Layers.size();
  // Only what a drag can alter is compared. A drawn layer shows up as a different number of
  // layers, so the loop is skipped for it.
  for (int i = 0; !changed && i < after.Layers.size(); ++i) {
    const TXqvImageLayerData &a = after.Layers[i], &b = FBefore.Layers[i];
    changed = a.Pos != b.Pos || a.Size != b.Size || a.Rotation != b.Rotation || a.Points != b.Points;
  }
  if (!changed) return;  // a click that moved nothing is no step
  if (FAutoUndo) {
    // Indexed by the drag kind: the order must match TDrag, with the empty text for dNone.
    static const char* captions[] = {"", "Move", "Resize", "Rotate", "Edit points", "Draw"};
    FUndo->push(new TStateCommand(this, QString::fromLatin1(captions[drag]), std::move(FBefore), std::move(after)));
  } else {
    FUndo->resetClean();
  }
  Changed();
}

void TXqvLayeredImageView::mousePressEvent(QMouseEvent* anEvent) {
  if (anEvent->button() != Qt::LeftButton || Layers().isEmpty()) {
    QGraphicsView::mousePressEvent(anEvent);
    return;
  }
  const QPoint vp = anEvent->position().toPoint();
  const QPointF sp = mapToScene(vp);
  FPressScene = FLastScene = sp;
  if (FMode == mmDrawPolyline) {
    // The last point is a loose end that follows the mouse. A click fixes it and adds a new one:
    // {A, A} after the first click, {A, B, B} after a click at B.
    if (FDrawing) {
      TXqvImageLayerData d = FDrawing->Data();
      QPolygonF abs = LayerTransform(d).map(d.Points);
      abs.last() = sp;
      abs << sp;
      // With Pos at 0 the scene points can be used as layer points; XqvFitLayerToPoints then works
      // out the box anew.
      d.Pos = QPointF(0, 0);
      d.Points = abs;
      XqvFitLayerToPoints(d);
      FDrawing->SetData(d);
      return;
    }
    // This drag stays open over all clicks until FinishPolyline, so the whole polyline becomes one
    // undo step.
    BeginDrag(dDraw);
    TXqvImageLayerData d;
    d.Kind = ilkPolyline;
    d.Name = QStringLiteral("Polyline");
    d.BorderWidth = 2;
    d.Points = QPolygonF({sp, sp});
    XqvFitLayerToPoints(d);
    FDrawing = AddLayer(d);
    return;
  }
  if (FMode != mmSelect) {
    BeginDrag(dDraw);
    TXqvImageLayerData d;
    d.Pos = sp;
    switch (FMode) {
      case mmDrawText:
        d.Kind = ilkText;
        d.Name = QStringLiteral("Text");
        d.Text = NewTextLayerText;
        d.FillColor = Qt::black;
        break;
      case mmDrawImage:
        d.Kind = ilkImage;
        d.Name = QStringLiteral("Image");
        d.BorderWidth = 0;
        break;
      case mmDrawShape:
        d.Kind = ilkShape;
        d.Name = QStringLiteral("Shape");
        break;
      case mmDrawLine:
        d.Kind = ilkLine;
        d.Name = QStringLiteral("Line");
        d.BorderWidth = 2;
        d.Points = QPolygonF({QPointF(0, 0), QPointF(0, 0)});
        break;
      default: break;
    }
    FDrawing = AddLayer(d);
    return;
  }
  // Select mode.
  if ((FPoint = PointGripAt(vp)) >= 0) {
    BeginDrag(dPoint);
    FPressData = CurrentLayer()->Data();
    return;
  }
  if ((FGrip = GripAt(vp)) != gNone) {
    // Fixes the layer for the whole drag: Resize and the rotation write to FCurrent, which may
    // have been unset while CurrentLayer fell back on the selection.
    FCurrent = CurrentLayer();
    FPressData = FCurrent->Data();
    BeginDrag(FGrip == gRotate ? dRotate : dResize);
    return;
  }
  TXqvImageLayerItem* hit = TopLayerAt(vp);
  if (!hit) {
    DeselectAll();
    return;
  }
  // Ctrl or Shift adds a layer or takes it out again. Adding brings in its whole group, while
  // taking out affects the clicked layer alone.
  if (anEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
    if (hit->isSelected() && !hit->IsBackground()) {
      const QSignalBlocker block(FScene);
      hit->setSelected(false);
      SelectionChanged();
    } else {
      SetCurrentLayer(hit, true);
    }
    return;
  }
  // A press on a layer that is already selected keeps the selection, so several layers can be
  // dragged together.
  if (!hit->isSelected())
    SetCurrentLayer(hit);
  else if (FCurrent != hit) {
    FCurrent = hit;
    SelectionChanged();
  }
  if (hit->IsBackground()) return;  // the background stays where it is
  FMoveStart.clear();
  for (TXqvImageLayerItem* l : SelectedLayers())
    if (!l->IsBackground()) FMoveStart << qMakePair(l, l->pos());
  BeginDrag(dMove);
}

// Works from the data at the press, not from the last move, so rounding does not add up. The mouse
// is mapped back into the unturned box, where each grip moves one or two edges.
void TXqvLayeredImageView::Resize(const QPointF& aScenePoint) {
  const TXqvImageLayerData& o = FPressData;
  const QPointF p = LayerTransform(o).inverted().map(aScenePoint);
  const double w0 = std::max(o.Size.width(), 1.0), h0 = std::max(o.Size.height(), 1.0);
  double left = 0, top = 0, right = w0, bottom = h0;
  switch (FGrip) {
    case gTopLeft: left = p.x(), top = p.y(); break;
    case gTop: top = p.y(); break;
    case gTopRight: right = p.x(), top = p.y(); break;
    case gRight: right = p.x(); break;
    case gBottomRight: right = p.x(), bottom = p.y(); break;
    case gBottom: bottom = p.y(); break;
    case gBottomLeft: left = p.x(), bottom = p.y(); break;
    case gLeft: left = p.x(); break;
    default: return;
  }
  // A 200 x 100 layer pulled at the bottom right to (300, 120) has scales 1.5 and 1.2 and becomes
  // 300 x 150. The third value is a floor that keeps the shorter side at 1 or more: 200 x 50
  // shrinks to 4 x 1 at most.
  if (FGrip == gTopLeft || FGrip == gTopRight || FGrip == gBottomRight || FGrip == gBottomLeft) {
    // Corners keep the aspect ratio: the larger of the two scales wins, the
    // opposite corner stays put.
    const double s = std::max({(right - left) / w0, (bottom - top) / h0, 1.0 / std::min(w0, h0)});
    const double w = w0 * s, h = h0 * s;
    if (FGrip == gTopLeft || FGrip == gBottomLeft) left = right - w; else right = left + w;
    if (FGrip == gTopLeft || FGrip == gTopRight) top = bottom - h; else bottom = top + h;
  }
  // An edge dragged past its opposite one stops at a size of 1, so the box does not turn inside
  // out.
  const double w = std::max(1.0, right - left), h = std::max(1.0, bottom - top);
  TXqvImageLayerData d = o;
  d.Pos = o.Pos + QPointF(left, top);
  d.Size = QSizeF(w, h);
  // Points are relative to the box and must grow with it: from width 100 to 150, x = 40 becomes
  // 60. A flat line has height 0, which is why h0 is at least 1 before the division.
  if (HasPoints(FCurrent)) {
    QPolygonF scaled;
    for (const QPointF& pt : o.Points) scaled << QPointF(pt.x() * w / w0, pt.y() * h / h0);
    d.Points = scaled;
  }
  FCurrent->SetData(d);
}

void TXqvLayeredImageView::mouseMoveEvent(QMouseEvent* anEvent) {
  const QPoint vp = anEvent->position().toPoint();
  const QPointF sp = mapToScene(vp);
  FLastScene = sp;
  // Moves the loose end only; the points already clicked keep their places.
  if (FMode == mmDrawPolyline && FDrawing && FDrag == dDraw) {
    TXqvImageLayerData d = FDrawing->Data();
    QPolygonF abs = LayerTransform(d).map(d.Points);
    abs.last() = sp;
    d.Pos = QPointF(0, 0);
    d.Points = abs;
    XqvFitLayerToPoints(d);
    FDrawing->SetData(d);
    return;
  }
  if (FDrag == dNone) {
    if (FMode == mmSelect) {
      const int g = GripAt(vp);
      viewport()->setCursor(PointGripAt(vp) >= 0 || (g != gNone) ? Qt::CrossCursor : Qt::ArrowCursor);
    }
    QGraphicsView::mouseMoveEvent(anEvent);
    return;
  }
  switch (FDrag) {
    case dMove:
      // Start position plus the whole way since the press, so all layers keep their distances from
      // each other.
      for (const auto& [layer, start] : FMoveStart) layer->setPos(start + sp - FPressScene);
      break;
    case dResize: Resize(sp); break;
    case dRotate: {
      const QPointF c = LayerTransform(FPressData).map(QPointF(FPressData.Size.width() / 2, FPressData.Size.height() / 2));
      // The rotation grip sits above the centre, where atan2 gives -90, so 90 is added to make
      // that 0. The mouse to the right gives 90; at the upper left, -135 + 90 = -45, which the
      // next step turns into 315.
      const double a = std::atan2(sp.y() - c.y(), sp.x() - c.x()) * 180 / kPi + 90;
      TXqvImageLayerData d = FPressData;
      d.Rotation = std::fmod(a + 360, 360);
      FCurrent->SetData(d);
      break;
    }
    case dPoint: {
      TXqvImageLayerItem* c = CurrentLayer();
      TXqvImageLayerData d = FPressData;
      QPolygonF abs = LayerTransform(d).map(d.Points);
      if (FPoint < abs.size()) abs[FPoint] = sp;
      // The box follows the points (unturned: the points keep their place
      // on the screen only for layers without rotation).
      d.Rotation = 0;
      d.Pos = QPointF(0, 0);
      d.Points = abs;
      XqvFitLayerToPoints(d);
      d.Rotation = FPressData.Rotation == 0 ? 0 : FPressData.Rotation;
      c->SetData(d);
      break;
    }
    case dDraw: {
      if (!FDrawing) break;
      TXqvImageLayerData d = FDrawing->Data();
      if (d.Kind == ilkLine) {
        d.Pos = QPointF(0, 0);
        d.Points = QPolygonF({FPressScene, sp});
        XqvFitLayerToPoints(d);
      } else {
        // normalized() allows drawing in any direction: from (100, 100) to (60, 70) gives position
        // (60, 70) and size 40 x 30.
        const QRectF r = QRectF(FPressScene, sp).normalized();
        d.Pos = r.topLeft();
        d.Size = r.size();
      }
      FDrawing->SetData(d);
      break;
    }
    default: break;
  }
  viewport()->update();
}

void TXqvLayeredImageView::mouseReleaseEvent(QMouseEvent* anEvent) {
  if (anEvent->button() != Qt::LeftButton) {
    QGraphicsView::mouseReleaseEvent(anEvent);
    return;
  }
  if (FMode == mmDrawPolyline) return;  // points are added until a double-click
  if (FDrag == dDraw && FDrawing) {
    TXqvImageLayerItem* made = FDrawing;
    FDrawing = nullptr;
    TXqvImageLayerData d = made->Data();
    // A click without a drag makes a layer of a usual size.
    if (d.Kind == ilkLine) {
      if (QLineF(d.Points.value(0), d.Points.value(1)).length() < 3) {
        d.Pos = FPressScene;
        d.Points = QPolygonF({QPointF(0, 0), QPointF(100, 0)});
        XqvFitLayerToPoints(d);
      }
    } else if (d.Size.width() < 3 || d.Size.height() < 3) {
      // One side below 3 replaces both: a shape drawn 200 x 2 becomes 100 x 100.
      d.Size = d.Kind == ilkText ? QSizeF(200, 40) : QSizeF(100, 100);
    }
    if (d.Kind == ilkImage) {
      // FDrawing is already empty, so mouse moves that arrive while the hook runs, for instance
      // behind a dialog, find nothing to draw.
      const QImage image = OnNeedImage ? OnNeedImage() : QImage();
      if (image.isNull()) {
        // No picture means no layer; the drag ends without EndDrag, and so without an undo step.
        RemoveLayer(made);
        FDrag = dNone;
        viewport()->update();
        return;
      }
      d.Image = image;
    }
    made->SetData(d);
    // Selected before EndDrag, so the snapshot after the edit, and with it a redo, has the new
    // layer selected.
    SetCurrentLayer(made);
    EndDrag();
    // Called after the step is on the stack; what the callback changes through Change becomes a
    // step of its own.
    if (OnLayerCreated) OnLayerCreated(made);
    return;
  }
  EndDrag();
}

void TXqvLayeredImageView::FinishPolyline() {
  TXqvImageLayerItem* made = FDrawing;
  FDrawing = nullptr;
  if (!made) return;
  // Example: clicks at A and B and a double-click at C leave {A, B, C, C}, which the loop cuts to
  // {A, B, C}. It stops at two points.
  TXqvImageLayerData d = made->Data();
  // The double-click's own press added a last point on the point before.
  while (d.Points.size() > 2 && d.Points.last() == d.Points[d.Points.size() - 2]) d.Points.removeLast();
  // The rectangle is null only if width and height are both 0, so a level or upright line is kept
  // while a polyline on a single spot is removed without an undo step.
  if (d.Points.size() < 2 || d.Points.boundingRect().isNull()) {
    RemoveLayer(made);
    FDrag = dNone;
    viewport()->update();
    return;
  }
  made->SetData(d);
  SetCurrentLayer(made);
  EndDrag();
  if (OnLayerCreated) OnLayerCreated(made);
}

void TXqvLayeredImageView::mouseDoubleClickEvent(QMouseEvent* anEvent) {
  if (FMode == mmDrawPolyline && FDrawing) {
    FinishPolyline();
    return;
  }
  if (FMode == mmSelect && anEvent->button() == Qt::LeftButton) {
    if (TXqvImageLayerItem* hit = TopLayerAt(anEvent->position().toPoint()); hit && OnLayerDoubleClick)
      OnLayerDoubleClick(hit);
    return;
  }
  QGraphicsView::mouseDoubleClickEvent(anEvent);
}

void TXqvLayeredImageView::keyPressEvent(QKeyEvent* anEvent) {
  // Escape keeps the polyline just as Return does, with the loose end at the mouse as its last
  // point.
  if (FMode == mmDrawPolyline && FDrawing &&
      (anEvent->key() == Qt::Key_Return || anEvent->key() == Qt::Key_Enter || anEvent->key() == Qt::Key_Escape)) {
    FinishPolyline();
    return;
  }
  QGraphicsView::keyPressEvent(anEvent);
}

// ------------------------------------------------------------ drops

void TXqvLayeredImageView::dragEnterEvent(QDragEnterEvent* anEvent) {
  // Only drags that start in the FDropSource widget are taken; those from other widgets or
  // programs are refused.
  if (FDropSource && anEvent->source() == FDropSource.data())
    anEvent->acceptProposedAction();
  else
    anEvent->ignore();
}

void TXqvLayeredImageView::dragMoveEvent(QDragMoveEvent* anEvent) {
  if (FDropSource && anEvent->source() == FDropSource.data())
    anEvent->acceptProposedAction();
  else
    anEvent->ignore();
}

void TXqvLayeredImageView::dropEvent(QDropEvent* anEvent) {
  if (!FDropSource || anEvent->source() != FDropSource.data()) {
    anEvent->ignore();
    return;
  }
  anEvent->acceptProposedAction();
  // The drop point is handed on in scene coordinates, which are picture pixels whatever the zoom
  // and scroll position.
  if (OnDropped) OnDropped(mapToScene(anEvent->position().toPoint()));
}

// ------------------------------------------------------------ view

double TXqvLayeredImageView::Zoom() const { return transform().m11(); }

// Sets the scale instead of multiplying it, within 0.02 to 50. Both directions get the same factor
// and no rotation, which is what lets Zoom read it from m11 alone.
void TXqvLayeredImageView::SetZoom(double aZoom) {
  setTransform(QTransform::fromScale(std::clamp(aZoom, 0.02, 50.0), std::clamp(aZoom, 0.02, 50.0)));
  FRulerTop->update();
  FRulerLeft->update();
}

void TXqvLayeredImageView::ZoomIn() { SetZoom(Zoom() * 1.25); }
void TXqvLayeredImageView::ZoomOut() { SetZoom(Zoom() / 1.25); }

void TXqvLayeredImageView::FitImage() {
  const QSize s = ImageSize();
  if (s.isEmpty()) return;
  // The smaller ratio wins so that the whole picture fits: 1600 x 900 in a viewport of 800 x 600
  // gives 0.5, not 0.67.
  SetZoom(std::min(double(viewport()->width()) / s.width(), double(viewport()->height()) / s.height()));
}

void TXqvLayeredImageView::FitImageToWidth() {
  if (ImageSize().width() > 0) SetZoom(double(viewport()->width()) / ImageSize().width());
}

void TXqvLayeredImageView::FitImageToHeight() {
  if (ImageSize().height() > 0) SetZoom(double(viewport()->height()) / ImageSize().height());
}

void TXqvLayeredImageView::SetShowRulers(bool aShow) {
  FShowRulers = aShow;
  // The rulers take a strip at the top and the left.
  setViewportMargins(aShow ? kRulerWidth : 0, aShow ? kRulerWidth : 0, 0, 0);
  // After the margins are set, since the rulers are placed by the viewport's new geometry.
  PlaceRulers();
  FRulerTop->setVisible(aShow);
  FRulerLeft->setVisible(aShow);
  viewport()->update();
}

void TXqvLayeredImageView::SetShowGuidelines(bool aShow) {
  FShowGuidelines = aShow;
  viewport()->update();
}

void TXqvLayeredImageView::drawBackground(QPainter* aPainter, const QRectF&) {
  // A chessboard of 16-pixel squares (screen pixels) behind everything:
  // transparent parts of the picture show it.
  static const QPixmap board = [] {
    // Built once, at the first paint, so a later palette change does not reach these squares.
    QPixmap p(32, 32);
    p.fill(Qt::white);
    QPainter q(&p);
    const QColor light = QPalette().color(QPalette::Midlight);
    q.fillRect(16, 0, 16, 16, light);
    q.fillRect(0, 16, 16, 16, light);
    return p;
  }();
  aPainter->save();
  // Without this the squares would scale and scroll with the picture. The painter goes on to draw
  // the items, hence the save and restore around it.
  aPainter->resetTransform();
  aPainter->fillRect(viewport()->rect(), QBrush(board));
  aPainter->restore();
}

void TXqvLayeredImageView::drawForeground(QPainter* aPainter, const QRectF&) {
  const double z = std::max(Zoom(), 0.01);
  aPainter->save();
  aPainter->setRenderHint(QPainter::Antialiasing);
  const QList<TXqvImageLayerItem*> selected = SelectedLayers();
  TXqvImageLayerItem* current = CurrentLayer();
  for (TXqvImageLayerItem* l : selected) {
    if (l->IsBackground()) continue;
    // The painter works in scene units, so widths are divided by the zoom: at zoom 4 a pen of 0.25
    // shows as 1 view pixel.
    QPen dash(QColor(0, 120, 215), 1 / z, Qt::DashLine);
    aPainter->setPen(dash);
    aPainter->setBrush(Qt::NoBrush);
    aPainter->drawPolygon(l->mapToScene(QRectF(QPointF(0, 0), l->Data().Size)));
  }
  const auto grip = [&](const QPointF& aAt, const QColor& aFill) {
    aPainter->setPen(QPen(Qt::black, 1 / z));
    aPainter->setBrush(aFill);
    aPainter->drawEllipse(aAt, kGripRadius / z, kGripRadius / z);
  };
  // No grips while a layer is being drawn, nor for the background, which cannot be moved or
  // resized with the mouse.
  if (current && !current->IsBackground() && current->isSelected() && !FDrawing) {
    if (FPointEditing && HasPoints(current)) {
      for (const QPointF& p : current->Data().Points) grip(current->mapToScene(p), Qt::white);
    } else {
      aPainter->setPen(QPen(Qt::black, 1 / z));
      aPainter->drawLine(GripPos(current, gTop), GripPos(current, gRotate));
      for (int g = gTopLeft; g <= gRotate; ++g) grip(GripPos(current, g), QColor(0, 200, 0));
    }
    if (FShowGuidelines) {
      const QRectF box = current->sceneBoundingRect();
      // The lines cross the whole picture and reach on to the layer where it hangs over the edge.
      const QRectF all = FScene->sceneRect().united(box);
      aPainter->setPen(QPen(QColor(0, 160, 255), 1 / z, Qt::DotLine));
      for (double x : {box.left(), box.center().x(), box.right()}) aPainter->drawLine(QPointF(x, all.top()), QPointF(x, all.bottom()));
      for (double y : {box.top(), box.center().y(), box.bottom()}) aPainter->drawLine(QPointF(all.left(), y), QPointF(all.right(), y));
    }
  }
  aPainter->restore();
}

void TXqvLayeredImageView::resizeEvent(QResizeEvent* anEvent) {
  QGraphicsView::resizeEvent(anEvent);
  PlaceRulers();
}

void TXqvLayeredImageView::PlaceRulers() {
  // Each ruler starts level with the viewport, so the viewport positions that paintEvent gets from
  // mapFromScene fit the ruler unchanged. A viewport at (19, 19) puts the top ruler at (19, 1).
  const QRect vp = viewport()->geometry();
  FRulerTop->setGeometry(vp.left(), vp.top() - kRulerWidth, vp.width(), kRulerWidth);
  FRulerLeft->setGeometry(vp.left() - kRulerWidth, vp.top(), kRulerWidth, vp.height());
}
