/*
 * Keeps a read-only copy of the main topic tree inside another tree control. The constructor sets
 * up the control around a three-column model of caption, topic id and icon index, with only the
 * caption visible. Rebuild empties that model, asks for the main tree through an event and copies
 * its nodes. After that the copy stands alone: NodeImageIndex picks the icons from the copied
 * column and the expansion state, and eventFilter handles resizing and the expand and collapse
 * keys. Changes in the main tree show up only after another Rebuild.
 */
#include "Xqv.Cli.Forms.Topics.TocCopy.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>

#include <utility>
#include <vector>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"

namespace {

constexpr int kProjectTopicIcon = 42;
constexpr int kLeafIcon = 8;
constexpr int kExpandedIcon = 1;
constexpr int kCollapsedIcon = 0;

// The main tree's column given by a property of its answer (the default
// when the property is missing or no number).
int ColumnOf(const TXqvUiObject& anAnswer, const char* aKey, int aDefault) {
  // A property that is missing or not numeric falls back to the default; without "ColCaptionIdx",
  // for example, the caption is read from column 4.
  bool ok = false;
  const int column = anAnswer.Properties.GetValue(QLatin1String(aKey), aDefault).toInt(&ok);
  return ok ? column : aDefault;
}

// Suspends the painting of a widget for the scope.
class TUpdatesSuspended {
 public:
  explicit TUpdatesSuspended(QWidget* aWidget) : FWidget(aWidget), FWas(aWidget->updatesEnabled()) {
    FWidget->setUpdatesEnabled(false);
  }
  // Restores the earlier state instead of switching updates on, so a scope inside an already
  // suspended one does not end the suspension early. Copying is disabled because each copy would
  // restore the state again.
  ~TUpdatesSuspended() { FWidget->setUpdatesEnabled(FWas); }
  TUpdatesSuspended(const TUpdatesSuspended&) = delete;
  TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

 private:
  QWidget* FWidget;
  bool FWas;
};

}  // namespace

TXqvTocTreeCopy::TXqvTocTreeCopy(TXqvTreeList* aTree)
    : QObject(aTree), FTree(aTree), FModel(new QStandardItemModel(0, 3, this)) {
  // The service is optional. Its common setup runs first so that the settings below have the last
  // word.
  if (const auto devex = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    devex->SetupCommonProperties_TreeList(FTree);
  // The model has its three columns from the start, so they can be hidden below before any row
  // exists.
  FTree->SetSourceModel(FModel);
  FTree->SetIdColumn(ColIdTopics);
  FTree->SetHeaderVisible(false);
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTree->setDragEnabled(false);
  FTree->setAcceptDrops(false);
  FTree->setDragDropMode(QAbstractItemView::NoDragDrop);
  FTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  FTree->setColumnHidden(ColIdTopics, true);
  FTree->setColumnHidden(ColIconIndex, true);
  FImages = XqvProgramImageList(TXqvImageListKind::Topic);
  FTree->FindProxy()->NodeImages = FImages;
  // The proxy calls back into this object for each image index, so the icon is worked out when
  // asked for and not stored per expansion state.
  FTree->FindProxy()->NodeImageIndex = [this](const QModelIndex& aNode) { return NodeImageIndex(aNode); };
  // The node images follow the expansion.
  const auto repaint = [this](const QModelIndex&) { FTree->viewport()->update(); };
  connect(FTree, &QTreeView::expanded, this, repaint);
  connect(FTree, &QTreeView::collapsed, this, repaint);
  FTree->installEventFilter(this);
  FitColumns();
}

// A child of the tree: it goes while the tree is being destroyed, after the
// tree's proxy, so it touches neither (Qt drops the event filter itself).
TXqvTocTreeCopy::~TXqvTocTreeCopy() = default;

// Takes an index of FModel, not of the proxy. The top node gets the project icon whatever its icon
// column says. Below it, a stored number other than -1 wins: 12 gives icon 12, and 0 is a valid
// custom icon too. With -1, a node without children gets 8, an expanded one 1 and a collapsed one
// 0.
int TXqvTocTreeCopy::NodeImageIndex(const QModelIndex& aNode) const {
  const QModelIndex node = aNode.siblingAtColumn(0);
  if (!node.parent().isValid()) return kProjectTopicIcon;
  bool ok = false;
  const int custom = node.siblingAtColumn(ColIconIndex).data().toInt(&ok);
  if (ok && custom != -1) return custom;
  if (!FModel->hasChildren(node)) return kLeafIcon;
  return FTree->IsExpanded(node) ? kExpandedIcon : kCollapsedIcon;
}

void TXqvTocTreeCopy::FitColumns() {
  QHeaderView* h = FTree->header();
  // Stretching has to be off while measuring, or the caption would report the stretched width
  // instead of the width of its content. A caption column of 180 pixels in a 300 pixel viewport is
  // then stretched to fill it; one of 450 keeps its width and can be scrolled.
  h->setStretchLastSection(false);
  for (int c = 0; c < FModel->columnCount(); ++c)
    if (!FTree->isColumnHidden(c)) FTree->resizeColumnToContents(c);
  if (FTree->columnWidth(ColCaption) < FTree->viewport()->width()) h->setStretchLastSection(true);
}

void TXqvTocTreeCopy::Rebuild() {
  TUpdatesSuspended quiet(FTree);
  // The old rows go before the main tree is looked up, so when the lookup below throws, the copy
  // is left empty and not outdated. Painting is resumed in that case too, by the destructor of
  // quiet.
  FModel->removeRows(0, FModel->rowCount());
  const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  TXqvUiObject answer;
  if (events) events->OnUIControlNeeded().Invoke(uiTreeToc, answer);
  auto* main = dynamic_cast<TXqvTreeList*>(answer.ObjectInstance);
  if (!main || !main->SourceModel()) throw Exception(XqvTr("Couldn't get main tree toc"));
  const int idColumn = ColumnOf(answer, "ColIdTopicsIdx", 0);
  const int captionColumn = ColumnOf(answer, "ColCaptionIdx", 4);
  const int iconColumn = ColumnOf(answer, "ColIconIndexIdx", 10);
  // Reads the source model and not the view's proxy, so the copy does not depend on what the proxy
  // filters or reorders, and the column numbers are those of the source.
  const QAbstractItemModel* source = main->SourceModel();
  if (source->rowCount() == 0) return;

  // Builds the three items of one copied row; appendRow then hands them to the model. An icon cell
  // that holds no number is stored as -1, which NodeImageIndex takes as "no custom icon".
  const auto copyRow = [&](const QModelIndex& aNode) {
    const auto text = [&](int aColumn) { return source->index(aNode.row(), aColumn, aNode.parent()).data(); };
    bool ok = false;
    int icon = text(iconColumn).toInt(&ok);
    if (!ok) icon = -1;
    QList<QStandardItem*> row;
    row.resize(3);
    row[ColCaption] = new QStandardItem(text(captionColumn).toString());
    row[ColIdTopics] = new QStandardItem(text(idColumn).toString());
    row[ColIconIndex] = new QStandardItem(QString::number(icon));
    return row;
  };
  // The project topic with every node below it, in child order; an
  // explicit stack keeps deep trees off the call stack.
  const QModelIndex top = source->index(0, 0);
  QList<QStandardItem*> topRow = copyRow(top);
  FModel->appendRow(topRow);
  // Each entry pairs a source node with its copied item in column 0, the item that child rows are
  // attached to. The source indexes are not persistent, so the source model must not change while
  // the loop runs.
  std::vector<std::pair<QModelIndex, QStandardItem*>> pending{{top, topRow[0]}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    const int n = source->rowCount(from);
    std::vector<std::pair<QModelIndex, QStandardItem*>> children;
    children.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
      const QModelIndex child = source->index(r, 0, from);
      QList<QStandardItem*> row = copyRow(child);
      to->appendRow(row);
      children.emplace_back(child, row[0]);
    }
    // Pushed in reverse so that the first child is popped first and the tree is walked from top to
    // bottom. The order of siblings is already settled by appendRow above.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

// With doDescendants the children are collapsed before the node itself, so opening it again shows
// them closed. Without it their own expansion is left alone.
void TXqvTocTreeCopy::Collapse(const QModelIndex& aNode, bool doDescendants) {
  if (doDescendants)
    for (int r = 0; r < FModel->rowCount(aNode); ++r) Collapse(FModel->index(r, 0, aNode), true);
  FTree->SetExpanded(aNode, false);
}

bool TXqvTocTreeCopy::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (aWatched != FTree) return QObject::eventFilter(aWatched, anEvent);
  if (anEvent->type() == QEvent::Resize) FitColumns();
  // An in-place editor would have the keys itself (the tree has none).
  if (anEvent->type() != QEvent::KeyPress) return QObject::eventFilter(aWatched, anEvent);
  const QModelIndex node = FTree->FocusedSourceIndex().siblingAtColumn(0);
  if (!node.isValid()) return QObject::eventFilter(aWatched, anEvent);
  // Comparing the typed text and not the key code treats the main keyboard and the number pad
  // alike.
  const QString text = static_cast<QKeyEvent*>(anEvent)->text();
  if (text == QLatin1String("+")) {
    FTree->SetExpanded(node, true);
  } else if (text == QLatin1String("*")) {
    // expandRecursively belongs to the view and needs a proxy index, whereas SetExpanded is given
    // the source index as it is.
    FTree->expandRecursively(FTree->FindProxy()->mapFromSource(node));
  } else if (text == QLatin1String("-")) {
    Collapse(node, false);
  } else if (text == QLatin1String("/")) {
    Collapse(node, true);
  } else {
    return QObject::eventFilter(aWatched, anEvent);
  }
  // Consumes the key, so that QTreeView's own handling of these characters does not run as well.
  return true;
}
