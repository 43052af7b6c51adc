/*
 * Lets the user draw, select, reshape and delete clickable areas over a picture and edit their
 * coordinates, title and link in a side panel. The graphics scene is the shared state: the view
 * creates and changes items in it and reports through OnNewObject and OnMoved, while the window
 * derives its shape list, selected index and panel from those items. EditImageMap loads the
 * picture and areas, then runs the window modally; GetImageMapText afterwards turns the same scene
 * into text. Two flags keep programmatic changes apart from user input: FInitFinished for the tool
 * gallery and FRefreshing for the property fields.
 */
#include "Xqv.Cli.Forms.Editor.ImageMap.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <limits>

#include "Xqv.Cli.Services.Components.ImageEn.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_EditorHelper.h"

namespace {

// The image-map service of the container, or one of our own where none is
// registered (it keeps no state).
std::shared_ptr<IXqvCliServiceImageEn> ImageMapService() {
  if (auto registered = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceImageEn>()) return registered;
  static TXqvCliServiceImageEn own;
  // An empty owner with a non-null pointer makes a shared_ptr that tests as true but never
  // deletes, as the static object must not be freed through it.
  return std::shared_ptr<IXqvCliServiceImageEn>(std::shared_ptr<void>(), &own);
}

// What the editor adds to an area the service has set up: its outline and
// the mouse handling.
void SetUpEditing(QAbstractGraphicsShapeItem* anObject) {
  // Width 0 makes the pen cosmetic, so the outline stays one pixel wide at any view scale.
  anObject->setPen(QPen(QColor(0xC0, 0x30, 0x30), 0));
  anObject->setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
  // The picture lies at Z 0, so areas at 1 are drawn above it and get the mouse first.
  anObject->setZValue(1);
}

// A QSpinBox defaults to 0 to 99 and clamps what setValue gives it. The wide range lets large and
// negative coordinates through, which occur when an area is moved past the picture's edge.
QSpinBox* Spin(QWidget* aParent, const char* aName) {
  auto* s = new QSpinBox(aParent);
  s->setObjectName(QLatin1String(aName));
  s->setRange(-100000, 100000);
  return s;
}

}  // namespace

// ---- the vector view

// Half the side of a grip, in viewport pixels.
constexpr int kGripHalf = 4;

TXqvImageMapView::TXqvImageMapView(QGraphicsScene* aScene, QWidget* aParent) : QGraphicsView(aScene, aParent) {
  setDragMode(QGraphicsView::RubberBandDrag);
  // Moves must arrive with no button held: the open polygon's last point follows the pointer
  // between clicks, and the cursor changes over a grip.
  setMouseTracking(true);
  // The grips are drawn over everything and follow moves: repaint it all.
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  if (aScene) connect(aScene, &QGraphicsScene::selectionChanged, this, [this] { viewport()->update(); });
}

// The search gives up at the second selected area, so grips vanish in a multiple selection and
// DragGrip has a single target.
QAbstractGraphicsShapeItem* TXqvImageMapView::GripTarget() const {
  if (FMode != mmSelect || !scene()) return nullptr;
  QAbstractGraphicsShapeItem* only = nullptr;
  for (QAbstractGraphicsShapeItem* o : XqvImageMapShapes(scene())) {
    if (!o->isSelected()) continue;
    if (only) return nullptr;
    only = o;
  }
  return only;
}

// A grip's place in this list is its number, which GripAt returns and DragGrip interprets. For a
// polygon it is the index of the point; for a box it runs from 0 at the top left clockwise to 7 at
// the middle of the left edge. Changing the order here means changing DragGrip too.
QList<QPointF> TXqvImageMapView::GripPoints() const {
  QList<QPointF> points;
  QAbstractGraphicsShapeItem* o = GripTarget();
  if (!o) return points;
  const TXqvImageMapArea a = XqvImageMapAreaOf(o);
  if (a.Kind == imakPolygon) {
    for (const QPoint& p : a.Points) points << QPointF(p);
    return points;
  }
  const QRectF b = QRectF(XqvImageMapShapeBox(o));
  // Clockwise from the top left: corners at the even places.
  points << b.topLeft() << QPointF(b.center().x(), b.top()) << b.topRight() << QPointF(b.right(), b.center().y())
         << b.bottomRight() << QPointF(b.center().x(), b.bottom()) << b.bottomLeft()
         << QPointF(b.left(), b.center().y());
  // A circle has no edge grips. They become NaN instead of being removed, so the corners keep the
  // numbers 0, 2, 4 and 6; GripAt and drawForeground skip the NaN entries.
  if (a.Kind == imakCircle)
    for (int i = 1; i < points.size(); i += 2) points[i] = QPointF(qQNaN(), qQNaN());
  return points;
}

// Compares in viewport pixels, so the target is equally large at any zoom. A grip at (100, 50) is
// hit from (104, 46) but not from (105, 50). Where grips overlap, the lowest number wins.
int TXqvImageMapView::GripAt(const QPoint& aViewportPos) const {
  const QList<QPointF> points = GripPoints();
  for (int i = 0; i < points.size(); ++i) {
    if (qIsNaN(points[i].x())) continue;
    const QPoint at = mapFromScene(points[i]);
    if (qAbs(at.x() - aViewportPos.x()) <= kGripHalf && qAbs(at.y() - aViewportPos.y()) <= kGripHalf) return i;
  }
  return -1;
}

// Clamps each coordinate on its own: with a picture from 0 to 200 across, x = 230 becomes 200
// while y is kept if it is in range.
QPointF TXqvImageMapView::InsidePicture(const QPointF& aPoint) const {
  if (FPictureRect.isEmpty()) return aPoint;
  return QPointF(qBound(FPictureRect.left(), aPoint.x(), FPictureRect.right()),
                 qBound(FPictureRect.top(), aPoint.y(), FPictureRect.bottom()));
}

void TXqvImageMapView::DragGrip(const QPointF& aScenePoint) {
  QAbstractGraphicsShapeItem* o = FGripped;
  const TXqvImageMapArea a = XqvImageMapAreaOf(o);
  if (a.Kind == imakPolygon) {
    auto* polygon = static_cast<QGraphicsPolygonItem*>(o);
    QPolygonF points = polygon->polygon();
    if (FGrip < points.size()) {
      // The polygon's points are in item coordinates, which differ from scene coordinates once the
      // item has been moved, so the point is clamped in the scene and then mapped back.
      points[FGrip] = polygon->mapFromScene(InsidePicture(aScenePoint));
      polygon->setPolygon(points);
    }
    return;
  }
  const QPoint p = aScenePoint.toPoint();
  // Works from the box as it was when the drag began, not the current one. The moving edge is thus
  // always measured against the original opposite edge, even after the area has turned over.
  QRect b = FGripBox;
  if (a.Kind == imakCircle) {
    // The opposite corner stays; the side follows the farther of the two
    // directions, so the circle stays a circle.
    const QPoint fixed = FGrip == 0 ? b.bottomRight() + QPoint(1, 1)
                         : FGrip == 2 ? QPoint(b.left(), b.bottom() + 1)
                         : FGrip == 4 ? b.topLeft()
                                      : QPoint(b.right() + 1, b.top());
    // QRect's right() and bottom() lie one short of left + width and top + height, hence the added
    // 1 in the fixed corner. Box (10, 10, 20, 20) dragged by grip 0 has its fixed corner at (30,
    // 30); a pointer at (5, 12) gives side max(25, 18) = 25 and the new box (5, 5, 25, 25), which
    // still ends at (30, 30).
    const int side = std::max(qAbs(p.x() - fixed.x()), qAbs(p.y() - fixed.y()));
    // On each axis the square grows from the fixed corner towards the pointer, so dragging across
    // that corner flips it to the other side.
    const int left = p.x() < fixed.x() ? fixed.x() - side : fixed.x();
    const int top = p.y() < fixed.y() ? fixed.y() - side : fixed.y();
    XqvImageMapSetShapeBox(o, QRect(left, top, side, side));
    return;
  }
  // Right and bottom are kept as left + width and top + height, so the differences below are true
  // sizes. With left 10 and width 30, right is 40; dragging grip 3 to x = 4 gives left 4 and width
  // 6.
  int left = b.left(), top = b.top(), right = b.left() + b.width(), bottom = b.top() + b.height();
  // A corner number occurs in one horizontal and one vertical test and so moves two edges; an edge
  // middle occurs in one test and moves one edge.
  if (FGrip == 0 || FGrip == 6 || FGrip == 7) left = p.x();
  if (FGrip == 2 || FGrip == 3 || FGrip == 4) right = p.x();
  if (FGrip == 0 || FGrip == 1 || FGrip == 2) top = p.y();
  if (FGrip == 4 || FGrip == 5 || FGrip == 6) bottom = p.y();
  // Dragged past the opposite edge, the rectangle turns over.
  XqvImageMapSetShapeBox(o, QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                                  QSize(std::abs(right - left), std::abs(bottom - top))));
}

void TXqvImageMapView::drawForeground(QPainter* aPainter, const QRectF& aRect) {
  QGraphicsView::drawForeground(aPainter, aRect);
  const QList<QPointF> points = GripPoints();
  if (points.isEmpty()) return;
  aPainter->save();
  // Grips keep their size on the screen whatever the view's scale.
  aPainter->resetTransform();
  aPainter->setPen(QPen(Qt::black, 1));
  aPainter->setBrush(Qt::white);
  for (const QPointF& p : points) {
    if (qIsNaN(p.x())) continue;
    // With the transform reset the painter works in viewport pixels, so the scene point has to be
    // mapped by hand.
    const QPoint at = mapFromScene(p);
    aPainter->drawRect(QRect(at.x() - kGripHalf, at.y() - kGripHalf, 2 * kGripHalf, 2 * kGripHalf));
  }
  aPainter->restore();
}

// Leaving the polygon mode ends an open polygon as a double-click does: it is handed over if
// enough points remain, otherwise deleted. This comes before FMode changes, and any grip drag is
// dropped so that later moves cannot reshape the old target.
void TXqvImageMapView::SetMouseMode(TMouseMode aMode) {
  if (FMode == mmPolygon && aMode != mmPolygon) FinishPolygon();
  FGripped = nullptr;
  FGrip = -1;
  FMode = aMode;
  viewport()->update();
  setDragMode(aMode == mmSelect ? QGraphicsView::RubberBandDrag : QGraphicsView::NoDrag);
  setCursor(aMode == mmSelect ? Qt::ArrowCursor : Qt::CrossCursor);
}

namespace {
// The item must already be in a scene, since the service receives that scene from it. The editing
// setup comes second, so its pen, flags and Z value are the ones that last. A drawn area passes
// through here twice, at the first press and again in NewObject.
void SetUpArea(QAbstractGraphicsShapeItem* anObject) {
  ImageMapService()->SetupNewImageMapVectorShape(anObject->scene(), anObject);
  SetUpEditing(anObject);
}
}  // namespace

void TXqvImageMapView::mousePressEvent(QMouseEvent* anEvent) {
  if (FMode == mmSelect && anEvent->button() == Qt::LeftButton) {
    // Grips are tested before the base class sees the press; otherwise it would start moving the
    // area or a rubber band instead of resizing.
    const int grip = GripAt(anEvent->position().toPoint());
    if (grip >= 0) {
      FGrip = grip;
      FGripped = GripTarget();
      FGripBox = XqvImageMapShapeBox(FGripped);
      anEvent->accept();
      return;
    }
  }
  if (FMode == mmSelect || anEvent->button() != Qt::LeftButton) return QGraphicsView::mousePressEvent(anEvent);
  QPointF at = mapToScene(anEvent->position().toPoint());
  if (FMode == mmPolygon) {
    at = InsidePicture(at);
    if (!FDrawing) {
      // The first click stores its point twice: one copy is fixed, the last one follows the mouse
      // until the next click.
      FPolygon = QPolygonF{at, at};
      FDrawing = scene()->addPolygon(FPolygon);
      SetUpArea(FDrawing);
    } else {
      // A click fixes the trailing point and appends a new one to follow the mouse. Clicking A,
      // moving to B and clicking gives [A, A], [A, B], then [A, B, B].
      FPolygon.last() = at;
      FPolygon << at;
      static_cast<QGraphicsPolygonItem*>(FDrawing)->setPolygon(FPolygon);
    }
    return;
  }
  FStart = at;
  FDrawing = FMode == mmRectangle ? static_cast<QAbstractGraphicsShapeItem*>(scene()->addRect(QRectF(at, at)))
                                  : scene()->addEllipse(QRectF(at, at));
  SetUpArea(FDrawing);
}

void TXqvImageMapView::mouseMoveEvent(QMouseEvent* anEvent) {
  if (FGripped) {
    DragGrip(mapToScene(anEvent->position().toPoint()));
    viewport()->update();
    anEvent->accept();
    return;
  }
  if (FMode == mmSelect) {
    // Over a grip the pointer says the area can be resized there.
    if (!(anEvent->buttons() & Qt::LeftButton))
      viewport()->setCursor(GripAt(anEvent->position().toPoint()) >= 0 ? Qt::SizeAllCursor : Qt::ArrowCursor);
    return QGraphicsView::mouseMoveEvent(anEvent);
  }
  if (!FDrawing) return QGraphicsView::mouseMoveEvent(anEvent);
  const QPointF at = mapToScene(anEvent->position().toPoint());
  if (FMode == mmPolygon) {
    FPolygon.last() = InsidePicture(at);
    static_cast<QGraphicsPolygonItem*>(FDrawing)->setPolygon(FPolygon);
  } else if (FMode == mmRectangle) {
    // Normalizing keeps width and height positive when the drag goes up or left from the start
    // point.
    static_cast<QGraphicsRectItem*>(FDrawing)->setRect(QRectF(FStart, at).normalized());
  } else {
    // A new ellipse is a circle: its height follows its width.
    const qreal w = qAbs(at.x() - FStart.x());
    // The top stays at the start point and only the horizontal distance counts. From (50, 40) to
    // (20, 90) the width is 30, so the circle's box is (20, 40, 30, 30).
    static_cast<QGraphicsEllipseItem*>(FDrawing)->setRect(QRectF(qMin(FStart.x(), at.x()), FStart.y(), w, w));
  }
}

void TXqvImageMapView::mouseReleaseEvent(QMouseEvent* anEvent) {
  if (FGripped) {
    FGripped = nullptr;
    FGrip = -1;
    anEvent->accept();
    if (OnMoved) OnMoved();
    return;
  }
  if (FMode == mmSelect || !FDrawing) {
    QGraphicsView::mouseReleaseEvent(anEvent);
    // The base class does not say whether anything moved, so a plain click is reported as well;
    // the window merely rereads its values.
    if (FMode == mmSelect && OnMoved) OnMoved();
    return;
  }
  // Releasing the button does not end a polygon. It stays open across clicks until a double-click
  // or a change of mode.
  if (FMode == mmPolygon) return;
  QAbstractGraphicsShapeItem* made = FDrawing;
  FDrawing = nullptr;
  // FDrawing is already cleared here, so the view no longer refers to the item when it is deleted
  // or handed over.
  const QRectF box = made->boundingRect();
  if (box.width() < 2 && box.height() < 2) {  // a click, not a drag: nothing drawn
    delete made;
    return;
  }
  if (OnNewObject) OnNewObject(made);
}

void TXqvImageMapView::mouseDoubleClickEvent(QMouseEvent* anEvent) {
  if (FMode != mmPolygon) return QGraphicsView::mouseDoubleClickEvent(anEvent);
  FinishPolygon();
}

void TXqvImageMapView::FinishPolygon() {
  if (!FDrawing) return;
  QAbstractGraphicsShapeItem* made = FDrawing;
  FDrawing = nullptr;
  // The double-click's own press added a last point on the one before it.
  while (FPolygon.size() > 1 && (FPolygon.last() - FPolygon[FPolygon.size() - 2]).manhattanLength() < 3)
    FPolygon.removeLast();
  // Clicking A, B and double-clicking C leaves [A, B, C, C]; the loop above drops the repeat and
  // three points remain, enough for an area. Double-clicking at B leaves two points, and the item
  // is deleted.
  if (FPolygon.size() < 3) {
    delete made;
    return;
  }
  static_cast<QGraphicsPolygonItem*>(made)->setPolygon(FPolygon);
  if (OnNewObject) OnNewObject(made);
}

// ---- the window

TwinImageMapEdit::TwinImageMapEdit(QWidget* aParent) : TXqvEditorDialog(aParent) {
  setObjectName(QStringLiteral("winImageMapEdit"));
  setWindowTitle(XqvTr("Image map editor"));
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Create / Edit image map"),
                                        XqvTr("Create shapes and edit their properties."), 81, header);
  auto* body = new QHBoxLayout();
  body->setContentsMargins(9, 9, 9, 9);
  root->addLayout(body, 1);

  auto* left = new QVBoxLayout();
  auto* toolsCaption = new QLabel(XqvTr("Tools"), this);
  QFont bold = toolsCaption->font();
  bold.setBold(true);
  toolsCaption->setFont(bold);
  left->addWidget(toolsCaption);
  auto* manage = new QLabel(XqvTr("Manage shapes"), this);
  left->addWidget(manage);
  galTools = new TXqvDialogGallery(this);
  galTools->setObjectName(QStringLiteral("galTools"));
  galTools->AddItem(QStringLiteral("Select"), XqvTr("Select"), XqvTr("Select, move and resize shapes"), 0);
  galTools->AddItem(QStringLiteral("Delete"), XqvTr("Delete"), XqvTr("Remove the selected shapes"), 0);
  galTools->AddItem(QStringLiteral("Rectangle"), XqvTr("Rectangle"), XqvTr("Create a rectangle shape"), 0);
  galTools->AddItem(QStringLiteral("Circle"), XqvTr("Circle"), XqvTr("Create a circle shape"), 0);
  galTools->AddItem(QStringLiteral("Polygon"), XqvTr("Polygon"), XqvTr("Create a polygon shape"), 0);
  // The group caption of the drawing tools sits above their first entry.
  if (auto* galleryLayout = qobject_cast<QVBoxLayout*>(galTools->layout()))
    galleryLayout->insertWidget(galleryLayout->indexOf(galTools->Item(toolRectangle)),
                                new QLabel(XqvTr("Create shapes"), galTools));
  galTools->setFixedWidth(250);
  left->addWidget(galTools, 1);
  body->addLayout(left);

  FScene = new QGraphicsScene(this);
  imgEditor = new TXqvImageMapView(FScene, this);
  imgEditor->setObjectName(QStringLiteral("imgEditor"));
  imgEditor->setMinimumSize(400, 300);
  body->addWidget(imgEditor, 1);

  auto* right = new QWidget(this);
  right->setFixedWidth(240);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* propsCaption = new QLabel(XqvTr("Properties"), right);
  propsCaption->setFont(bold);
  rightLayout->addWidget(propsCaption);
  pnlProperties = new QWidget(right);
  pnlProperties->setObjectName(QStringLiteral("pnlProperties"));
  auto* common = new QFormLayout(pnlProperties);
  common->setContentsMargins(0, 0, 0, 0);
  cmbShapes = new QComboBox(pnlProperties);
  cmbShapes->setObjectName(QStringLiteral("cmbShapes"));
  lblLink = new QLabel(pnlProperties);
  lblLink->setObjectName(QStringLiteral("lblLink"));
  lblLink->setTextFormat(Qt::RichText);
  lblLink->setWordWrap(true);
  edTitle = new QLineEdit(pnlProperties);
  edTitle->setObjectName(QStringLiteral("edTitle"));
  edTitle->setMaxLength(kXqvImageMapTextLimit);
  common->addRow(XqvTr("Shape :"), cmbShapes);
  common->addRow(XqvTr("Link to :"), lblLink);
  common->addRow(XqvTr("Title :"), edTitle);
  grpRectangle = new QWidget(pnlProperties);
  grpRectangle->setObjectName(QStringLiteral("grpRectangle"));
  auto* rect = new QFormLayout(grpRectangle);
  rect->setContentsMargins(0, 0, 0, 0);
  edRectTop = Spin(grpRectangle, "edRectTop");
  edRectRight = Spin(grpRectangle, "edRectRight");
  edRectBottom = Spin(grpRectangle, "edRectBottom");
  edRectLeft = Spin(grpRectangle, "edRectLeft");
  rect->addRow(XqvTr("Top :"), edRectTop);
  rect->addRow(XqvTr("Right :"), edRectRight);
  rect->addRow(XqvTr("Bottom :"), edRectBottom);
  rect->addRow(XqvTr("Left :"), edRectLeft);
  common->addRow(grpRectangle);
  grpCircle = new QWidget(pnlProperties);
  grpCircle->setObjectName(QStringLiteral("grpCircle"));
  auto* circle = new QFormLayout(grpCircle);
  circle->setContentsMargins(0, 0, 0, 0);
  edCircleTop = Spin(grpCircle, "edCircleTop");
  edCircleLeft = Spin(grpCircle, "edCircleLeft");
  edCircleRadius = Spin(grpCircle, "edCircleRadius");
  // The radius is doubled into the box's width and height, so a negative value would turn the box
  // inside out.
  edCircleRadius->setMinimum(0);
  circle->addRow(XqvTr("Top :"), edCircleTop);
  circle->addRow(XqvTr("Left :"), edCircleLeft);
  circle->addRow(XqvTr("Radius :"), edCircleRadius);
  common->addRow(grpCircle);
  rightLayout->addWidget(pnlProperties);
  rightLayout->addStretch(1);
  body->addWidget(right);

  XqvAddFooterPanel(this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  resize(1000, 640);

  galTools->OnChecked = [this](int anIndex) { ToolChecked(anIndex); };
  // After a new area or a delete the gallery shows Select while the mouse
  // keeps its mode: a click on the checked entry must still switch it.
  for (const TTool tool : {toolSelect, toolRectangle, toolCircle, toolPolygon})
    connect(galTools->Item(tool), &QToolButton::clicked, this, [this, tool] {
      // Indexed by TTool, so it must follow that enum's order. The second entry just fills the
      // place of toolDelete, which the loop leaves out.
      static const TXqvImageMapView::TMouseMode modes[] = {TXqvImageMapView::mmSelect, TXqvImageMapView::mmSelect,
                                                           TXqvImageMapView::mmRectangle, TXqvImageMapView::mmCircle,
                                                           TXqvImageMapView::mmPolygon};
      // Does nothing when the mode already matches the entry, so an ordinary change of tool is not
      // carried out again here.
      if (imgEditor->MouseMode() != modes[tool]) ToolChecked(tool);
    });
  imgEditor->OnNewObject = [this](QAbstractGraphicsShapeItem* anObject) { NewObject(anObject); };
  imgEditor->OnMoved = [this] { RefreshValues(); };
  connect(FScene, &QGraphicsScene::selectionChanged, this, [this] { SelectionChanged(); });
  // RefreshValues sets the index too; without the flag that would run SelectArea and change the
  // selection during a refresh.
  connect(cmbShapes, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    if (!FRefreshing) SelectArea(anIndex);
  });
  connect(lblLink, &QLabel::linkActivated, this, [this] { LinkClicked(); });
  // textEdited fires for the user's typing and not for setText, so showing another area's title
  // does not store it again.
  connect(edTitle, &QLineEdit::textEdited, this, [this](const QString& aText) {
    if (QAbstractGraphicsShapeItem* o = Selected(); XqvImageMapIsArea(o)) XqvImageMapSetShapeTitle(o, aText);
  });
  // Shared path of the coordinate fields: read the selected area's box, let aChange alter it,
  // write it back. doRefresh is set where one field changes what others show: moving top from 10
  // to 15 at height 30 shifts bottom from 40 to 45. Bottom and right change the size alone, so the
  // other fields stay correct.
  const auto edit = [this](QSpinBox* aSpin, std::function<void(QAbstractGraphicsShapeItem*, QRect&, int)> aChange,
                           bool doRefresh) {
    connect(aSpin, &QSpinBox::valueChanged, this, [this, aChange, doRefresh](int aValue) {
      QAbstractGraphicsShapeItem* o = Selected();
      if (FRefreshing || !o) return;
      QRect box = BoxOf(o);
      aChange(o, box, aValue);
      SetBox(o, box);
      if (doRefresh) RefreshValues();
    });
  };
  // moveTop keeps the height and shifts the whole box, where setTop would resize it.
  const auto top = [](QAbstractGraphicsShapeItem*, QRect& b, int v) { b.moveTop(v); };
  const auto leftEdge = [](QAbstractGraphicsShapeItem*, QRect& b, int v) { b.moveLeft(v); };
  edit(edRectTop, top, true);
  edit(edCircleTop, top, true);
  edit(edRectLeft, leftEdge, true);
  edit(edCircleLeft, leftEdge, true);
  edit(edRectBottom, [](QAbstractGraphicsShapeItem*, QRect& b, int v) { b.setHeight(v - b.top()); }, false);
  edit(edRectRight, [](QAbstractGraphicsShapeItem*, QRect& b, int v) { b.setWidth(v - b.left()); }, false);
  // The top left corner stays while the size changes, so the centre moves: radius 12 makes the box
  // 24 by 24 from the same corner.
  edit(edCircleRadius, [](QAbstractGraphicsShapeItem*, QRect& b, int v) {
    b.setWidth(2 * v);
    b.setHeight(2 * v);
  }, true);
  UpdatePropertyPanel();
}

TwinImageMapEdit::~TwinImageMapEdit() = default;

QList<QAbstractGraphicsShapeItem*> TwinImageMapEdit::AreaObjects() const { return XqvImageMapShapes(FScene); }

QRect TwinImageMapEdit::BoxOf(const QAbstractGraphicsShapeItem* anObject) { return XqvImageMapShapeBox(anObject); }

void TwinImageMapEdit::SetBox(QAbstractGraphicsShapeItem* anObject, const QRect& aBox) {
  XqvImageMapSetShapeBox(anObject, aBox);
}

TXqvImageMapArea TwinImageMapEdit::AreaOf(const QAbstractGraphicsShapeItem* anObject) {
  return XqvImageMapAreaOf(anObject);
}

// Without an image the picture of the previous edit stays. Returns true on OK; the scene keeps its
// areas after the window closes either way, so the result tells the caller whether to take
// GetImageMapText.
bool TwinImageMapEdit::EditImageMap(QIODevice* anImage, const QString& aMapData) {
  if (anImage) {
    QImageReader reader(anImage);
    const QImage picture = reader.read();
    if (!FPicture) {
      FPicture = FScene->addPixmap(QPixmap());
      FPicture->setZValue(0);
    }
    // An image that cannot be read gives an empty pixmap and an empty rectangle, and InsidePicture
    // then sets no limit.
    FPicture->setPixmap(QPixmap::fromImage(picture));
    FScene->setSceneRect(FPicture->boundingRect());
    imgEditor->SetPictureRect(FPicture->boundingRect());
  }
  try {
    ImageMapService()->LoadImageMapFromText(FScene, aMapData);
  } catch (const EXqvImageMapText&) {
    // The areas before the bad item stay loaded; the caller learns of it.
    for (QAbstractGraphicsShapeItem* o : AreaObjects()) SetUpEditing(o);
    RebuildShapeList();
    // Rethrown before ShowModal, so the window does not open for this call.
    throw;
  }
  for (QAbstractGraphicsShapeItem* o : AreaObjects()) SetUpEditing(o);
  RebuildShapeList();
  UpdatePropertyPanel();
  galTools->SetChecked(toolSelect);
  // Set directly because ToolChecked ignores the gallery until FormShow has raised FInitFinished,
  // which has not happened yet on the first edit.
  imgEditor->SetMouseMode(TXqvImageMapView::mmSelect);
  return ShowModal() == mrOk;
}

QString TwinImageMapEdit::GetImageMapText() {
  return XqvImageMapTextOf(FScene);
}

void TwinImageMapEdit::FormShow() {
  TXqvEditorDialog::FormShow();
  FInitFinished = true;
  galTools->SetChecked(toolSelect);
}

void TwinImageMapEdit::done(int aResult) {
  // The window is reused, so an index into the old areas must not reach the next edit, whose
  // RebuildShapeList would apply it to a different list.
  FSelectedObjectIndex = -1;
  TXqvEditorDialog::done(aResult);
}

void TwinImageMapEdit::ToolChecked(int anIndex) {
  if (!FInitFinished) return;
  switch (anIndex) {
    case toolSelect: imgEditor->SetMouseMode(TXqvImageMapView::mmSelect); break;
    case toolRectangle: imgEditor->SetMouseMode(TXqvImageMapView::mmRectangle); break;
    case toolCircle: imgEditor->SetMouseMode(TXqvImageMapView::mmCircle); break;
    case toolPolygon: imgEditor->SetMouseMode(TXqvImageMapView::mmPolygon); break;
    case toolDelete: DeleteSelected(); break;
    default: break;
  }
}

void TwinImageMapEdit::DeleteSelected() {
  // selectedItems() returns its own list, so deleting items inside the loop does not disturb the
  // iteration. Deleting an item also takes it out of the scene.
  for (QGraphicsItem* i : FScene->selectedItems())
    if (i != FPicture) delete i;
  RebuildShapeList();
  SelectionChanged();
  // Only the gallery shows Select again; the mouse keeps its mode.
  FInitFinished = false;
  galTools->SetChecked(toolSelect);
  FInitFinished = true;
}

// Lowering FInitFinished around SetChecked makes ToolChecked return at once, so the drawing mode
// stays on and several areas can be drawn in a row.
void TwinImageMapEdit::NewObject(QAbstractGraphicsShapeItem* anObject) {
  SetUpArea(anObject);
  RebuildShapeList();
  FInitFinished = false;
  galTools->SetChecked(toolSelect);
  FInitFinished = true;
  SelectionChanged();
}

// Entries follow the order of AreaObjects, one per area, so a list index is also an area index.
// Each kind counts separately: rectangle, circle, rectangle become "Rectangle #1", "Circle #1",
// "Rectangle #2", and numbers are given afresh on each rebuild. Signals are blocked because
// clearing and filling the list change its index, which would call SelectArea.
void TwinImageMapEdit::RebuildShapeList() {
  const QSignalBlocker block(cmbShapes);
  cmbShapes->clear();
  int rectangles = 0, circles = 0, polygons = 0;
  for (QAbstractGraphicsShapeItem* o : AreaObjects()) {
    switch (AreaOf(o).Kind) {
      case imakRectangle: cmbShapes->addItem(XqvTr("%1 #%2").arg(XqvTr("Rectangle")).arg(++rectangles)); break;
      case imakCircle: cmbShapes->addItem(XqvTr("%1 #%2").arg(XqvTr("Circle")).arg(++circles)); break;
      case imakPolygon: cmbShapes->addItem(XqvTr("%1 #%2").arg(XqvTr("Polygon")).arg(++polygons)); break;
    }
  }
  cmbShapes->setCurrentIndex(FSelectedObjectIndex);
}

void TwinImageMapEdit::SelectArea(int anIndex) {
  const QList<QAbstractGraphicsShapeItem*> all = AreaObjects();
  // Blocks the scene's signal so that the cleared state in between is not handled;
  // SelectionChanged is called once at the end instead. An index outside the list leaves nothing
  // selected.
  const QSignalBlocker block(FScene);
  FScene->clearSelection();
  if (anIndex >= 0 && anIndex < all.size()) all[anIndex]->setSelected(true);
  SelectionChanged();
}

QAbstractGraphicsShapeItem* TwinImageMapEdit::Selected() const {
  // value() returns null for an index past the end, so callers need to test for null alone.
  return FSelectedObjectIndex >= 0 ? AreaObjects().value(FSelectedObjectIndex) : nullptr;
}

void TwinImageMapEdit::SelectionChanged() {
  const QList<QAbstractGraphicsShapeItem*> all = AreaObjects();
  int selected = -1, count = 0;
  for (int i = 0; i < all.size(); ++i)
    if (all[i]->isSelected()) selected = i, ++count;
  // The panel edits a single area: with areas 0 and 2 selected the count is 2, the index becomes
  // -1 and UpdatePropertyPanel hides the panel.
  FSelectedObjectIndex = count == 1 ? selected : -1;
  UpdatePropertyPanel();
}

void TwinImageMapEdit::UpdatePropertyPanel() {
  QAbstractGraphicsShapeItem* o = Selected();
  pnlProperties->setVisible(o != nullptr);
  // With no selection the kind is a mere placeholder. A selected polygon shows neither coordinate
  // group, just the shape list, link and title.
  const TXqvImageMapAreaKind kind = o ? AreaOf(o).Kind : imakPolygon;
  grpRectangle->setVisible(o && kind == imakRectangle);
  grpCircle->setVisible(o && kind == imakCircle);
  RefreshValues();
}

void TwinImageMapEdit::RefreshValues() {
  QAbstractGraphicsShapeItem* o = Selected();
  if (!o) return;
  // setValue emits valueChanged, and without this flag each field would write back a box mixed
  // from the old and the new area.
  FRefreshing = true;
  const TXqvImageMapArea a = AreaOf(o);
  edTitle->setText(a.Title);
  const QString shown = a.Link.trimmed().isEmpty()
                            ? XqvTr("Click to change...")
                            : (XqvEditorHelper ? XqvEditorHelper->GetHyperlinkDetailedTextFromString(a.Link) : a.Link);
  // The label shows rich text, so the link text is escaped to keep characters such as < and &
  // literal. The "#" target exists to make the text clickable; LinkClicked takes the real link
  // from the area.
  lblLink->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(shown.toHtmlEscaped()));
  lblLink->setToolTip(shown);
  cmbShapes->setCurrentIndex(FSelectedObjectIndex);
  if (a.Kind == imakRectangle) {
    edRectTop->setValue(a.Top);
    // Shown as left + width, the inverse of what the field's handler does: left 10 and width 30
    // show 40, and typing 40 gives width 30 again.
    edRectRight->setValue(a.Left + a.Width);
    edRectBottom->setValue(a.Top + a.Height);
    edRectLeft->setValue(a.Left);
  } else if (a.Kind == imakCircle) {
    edCircleTop->setValue(a.Top);
    edCircleLeft->setValue(a.Left);
    // Integer division rounds down: a box 25 wide shows radius 12. The box keeps its 25 until the
    // user changes a value, since FRefreshing stops the write-back.
    edCircleRadius->setValue(a.Width / 2);
  }
  FRefreshing = false;
}

void TwinImageMapEdit::SetSelectedLink(const QString& aLink) {
  QAbstractGraphicsShapeItem* o = Selected();
  if (!XqvImageMapIsArea(o)) return;
  XqvImageMapSetShapeLink(o, aLink);
  RefreshValues();
}

void TwinImageMapEdit::LinkClicked() {
  QAbstractGraphicsShapeItem* o = Selected();
  if (!XqvImageMapIsArea(o)) return;
  // A title being typed is already stored; the dialog edits the link only.
  auto dialog = xqv::di::GlobalContainer().TryResolve<IXqvCliFormHyperlinkEdit>();
  if (!dialog) return;
  QString text, style;
  // The dialog starts from the area's present link and changes it in place. Text and style are
  // required by the call but not used afterwards, and on Cancel the area keeps its link.
  QString target = XqvImageMapShapeLink(o);
  if (dialog->EditHyperlink(false, false, text, target, style)) SetSelectedLink(target);
}

void RegisterFormEditorImageMap(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormImageMapEdit, TwinImageMapEdit>(aContainer);
}
