/*
 * Draws the topic tree as boxes in a graphics scene and lets the user select, expand and collapse
 * nodes. Bind turns the flat topic list into FNodes, a map of nodes that name their children by
 * id; Layout then clears the scene and has Place draw the nodes reachable from the root. A change
 * of selection or expansion alters FSelected or FCollapsed and calls Layout again, so no scene
 * item outlives such a change. Picture renders the finished scene for printing.
 */
#include "Xqv.Cli.Forms.Analyzer.Chart.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

#include "Xqv.Cli.Ui.ImageList.h"

namespace {

constexpr double kNodeWidth = 100;
constexpr double kNodeHeight = 50;
// Boxes of 100 x 50 on steps of 120 x 80 leave gaps of 20 across and 30 down; the lower gap holds
// the expand mark and the connecting lines.
constexpr double kColumnStep = 120;
constexpr double kLevelStep = 80;
// Keys for QGraphicsItem::data, by which mousePressEvent finds the node an item belongs to.
constexpr int kIdRole = 0;
constexpr int kToggleRole = 1;

}  // namespace

TXqvAnalyzerTopicChart::TXqvAnalyzerTopicChart(QWidget* aParent)
    : QGraphicsView(aParent), FIcons(TXqvImageList::Create(TXqvImageListKind::Topic)) {
  setObjectName(QStringLiteral("chtTopics"));
  setScene(new QGraphicsScene(this));
  setFocusPolicy(Qt::StrongFocus);
  setEnabled(false);
}

// Defined here because the header only declares TXqvImageList, which the unique_ptr must see in
// full to delete.
TXqvAnalyzerTopicChart::~TXqvAnalyzerTopicChart() = default;

QColor TXqvAnalyzerTopicChart::LevelColor(int aLevel, bool isDark) {
  static const QRgb dark[] = {0x5C9212, 0x0050C0, 0xC25500, 0x912B4D, 0x001CC4, 0x28955E, 0x54437B};
  static const QRgb light[] = {0xD3F4A5, 0xE0EDFF, 0xFFF1E6, 0xF6E1E8, 0xEAEDFF, 0xE1F7EC, 0xE9ECF3};
  // Wraps into 0 to 6 even for a negative level, as % keeps the sign: 8 gives 1, and -1 gives (-1
  // + 7) % 7 = 6.
  const int i = ((aLevel % 7) + 7) % 7;
  return QColor(isDark ? dark[i] : light[i]);
}

void TXqvAnalyzerTopicChart::Bind(const QString& aRootId, const QString& aRootCaption,
                                  const TXqvTopicsInfoArray& aTopics, bool isDark,
                                  const std::function<int(const QString&)>& anIconOf) {
  FNodes.clear();
  FCollapsed.clear();
  FSelected.clear();
  FRootId = aRootId;
  FDark = isDark;
  FNodes.insert(aRootId, {aRootId, aRootCaption, QString(), 0, {}});
  // All nodes go in before a parent is looked up, so a child may come before its parent in
  // aTopics.
  for (const TXqvTopicsInfo& t : aTopics)
    if (t.Id != aRootId) FNodes.insert(t.Id, {t.Id, t.Caption, t.ParentId, t.Order, {}, anIconOf ? anIconOf(t.Id) : -1});
  std::vector<const TXqvTopicsInfo*> sorted;
  for (const TXqvTopicsInfo& t : aTopics) sorted.push_back(&t);
  // Children are appended in this order, which becomes their order from left to right; equal Order
  // values keep the order of aTopics.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->Order < b->Order; });
  for (const TXqvTopicsInfo* t : sorted) {
    if (t->Id == aRootId) continue;
    // A topic whose parent is not listed hangs under the root.
    const QString parent = FNodes.contains(t->ParentId) && t->ParentId != t->Id ? t->ParentId : aRootId;
    FNodes[t->Id].Parent = parent;
    FNodes[parent].Children.push_back(t->Id);
  }
  FBound = true;
  setEnabled(true);
  Layout();
}

void TXqvAnalyzerTopicChart::Unbind() {
  FNodes.clear();
  FCollapsed.clear();
  FShown.clear();
  FSelected.clear();
  FBound = false;
  scene()->clear();
  setEnabled(false);
}

int TXqvAnalyzerTopicChart::NodeImage(const QString& anId) const {
  if (anId == FRootId) return 42;
  const auto it = FNodes.constFind(anId);
  // The topic's own icon wins over the state icons, so such a node looks the same expanded or
  // collapsed. An unknown id falls to 8 below.
  if (it != FNodes.constEnd() && it->Icon >= 0) return it->Icon;
  if (it == FNodes.constEnd() || it->Children.empty()) return 8;
  return FCollapsed.contains(anId) ? 0 : 1;
}

QStringList TXqvAnalyzerTopicChart::ShownNodes() const { return FShown; }

void TXqvAnalyzerTopicChart::SetSelected(const QString& anId) {
  FSelected = FNodes.contains(anId) ? anId : QString();
  Layout();
}

void TXqvAnalyzerTopicChart::ExpandAll(const QString& anId, bool anExpand) {
  if (!FNodes.contains(anId)) return;
  // Iterative: a deep table of contents does not deepen the stack.
  std::vector<QString> todo{anId};
  QSet<QString> seen;
  while (!todo.empty()) {
    const QString id = todo.back();
    todo.pop_back();
    // Guards against parents that form a loop, which would otherwise keep the list from running
    // empty.
    if (seen.contains(id)) continue;
    seen.insert(id);
    if (anExpand) FCollapsed.remove(id);
    else if (!FNodes[id].Children.empty()) FCollapsed.insert(id);
    for (const QString& c : FNodes[id].Children) todo.push_back(c);
  }
  Layout();
}

double TXqvAnalyzerTopicChart::Place(const QString& anId, int aLevel, double& aNextX) {
  const TNode& n = FNodes[anId];
  FShown << anId;
  double x = 0;
  std::vector<double> childX;
  if (!FCollapsed.contains(anId))
    for (const QString& c : n.Children) childX.push_back(Place(c, aLevel + 1, aNextX));
  // A leaf or a collapsed node takes the next free column; a parent sits midway between its first
  // and last child. Three leaves land at 0, 120 and 240, their parent at (0 + 240) / 2 = 120.
  // aNextX is shared by the whole recursion, so no two leaves get the same column.
  if (childX.empty()) {
    x = aNextX;
    aNextX += kColumnStep;
  } else {
    x = (childX.front() + childX.back()) / 2;
  }
  const double y = aLevel * kLevelStep;
  auto* rect = scene()->addRect(x, y, kNodeWidth, kNodeHeight, QPen(anId == FSelected ? Qt::red : Qt::darkGray),
                                QBrush(LevelColor(aLevel, FDark)));
  rect->setData(kIdRole, anId);
  auto* text = scene()->addText(n.Caption);
  text->setTextWidth(kNodeWidth - 20);
  QTextOption o(Qt::AlignCenter);
  o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text->document()->setDefaultTextOption(o);
  // The 16 pixel icon ends at x + 18, where the 80 wide text begins.
  text->setPos(x + 18, y + (kNodeHeight - text->boundingRect().height()) / 2);
  text->setDefaultTextColor(FDark ? Qt::white : Qt::black);
  text->setData(kIdRole, anId);
  auto* icon = scene()->addPixmap(FIcons->Pixmap(NodeImage(anId), 16));
  icon->setPos(x + 2, y + 2);
  icon->setData(kIdRole, anId);
  if (!n.Children.empty()) {
    auto* toggle = scene()->addText(FCollapsed.contains(anId) ? QStringLiteral("+") : QStringLiteral("-"));
    toggle->setPos(x + kNodeWidth / 2 - 6, y + kNodeHeight - 4);
    toggle->setData(kIdRole, anId);
    toggle->setData(kToggleRole, true);
  }
  for (double cx : childX)
    scene()->addLine(x + kNodeWidth / 2, y + kNodeHeight + 12, cx + kNodeWidth / 2, y + kLevelStep, QPen(Qt::gray));
  return x;
}

void TXqvAnalyzerTopicChart::Layout() {
  scene()->clear();
  FShown.clear();
  if (!FBound || !FNodes.contains(FRootId)) return;
  double next = 0;
  Place(FRootId, 0, next);
  // Set by hand because the scene's automatic rectangle grows but does not shrink when nodes
  // collapse.
  scene()->setSceneRect(scene()->itemsBoundingRect().adjusted(-10, -10, 10, 10));
}

void TXqvAnalyzerTopicChart::keyPressEvent(QKeyEvent* anEvent) {
  const QString t = anEvent->text();
  if (!FSelected.isEmpty() && (t == QLatin1String("*") || t == QLatin1String("/"))) {
    ExpandAll(FSelected, t == QLatin1String("*"));
    anEvent->accept();
    return;
  }
  QGraphicsView::keyPressEvent(anEvent);
}

void TXqvAnalyzerTopicChart::mousePressEvent(QMouseEvent* anEvent) {
  if (QGraphicsItem* item = itemAt(anEvent->pos())) {
    // Copied out first because Layout deletes the clicked item.
    const QString id = item->data(kIdRole).toString();
    if (item->data(kToggleRole).toBool()) {
      if (!FCollapsed.remove(id)) FCollapsed.insert(id);
      FSelected = id;
      Layout();
    } else if (!id.isEmpty()) {
      // Connecting lines carry no id: a click on one selects nothing but is still consumed.
      SetSelected(id);
    }
    setFocus();
    anEvent->accept();
    return;
  }
  QGraphicsView::mousePressEvent(anEvent);
}

QImage TXqvAnalyzerTopicChart::Picture() const {
  if (!FBound || !scene()) return QImage();
  const QRectF area = scene()->sceneRect();
  if (area.isEmpty()) return QImage();
  // Shrinks, never enlarges: 8000 x 2000 gives a scale of 0.5 and an image of 4000 x 1000. The
  // lower bound of 1 keeps a very thin side from rounding to zero.
  const double scale = std::min(1.0, 4000.0 / std::max(area.width(), area.height()));
  QImage image(std::max(1, qRound(area.width() * scale)), std::max(1, qRound(area.height() * scale)),
               QImage::Format_RGB32);
  image.fill(FDark ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  scene()->render(&painter, QRectF(image.rect()), area);
  return image;
}
