#include "Xqv.Cli.Forms.Topics.Select.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include <utility>
#include <vector>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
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
  ~TUpdatesSuspended() { FWidget->setUpdatesEnabled(FWas); }
  TUpdatesSuspended(const TUpdatesSuspended&) = delete;
  TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

 private:
  QWidget* FWidget;
  bool FWas;
};

}  // namespace

TwinTopicSelect::TwinTopicSelect(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winTopicSelect"));
  setWindowTitle(XqvTr("Select topic..."));
  resize(420, 520);
  FNodeToFocus = QPersistentModelIndex();

  TXqvHeaderPanel header;
  QVBoxLayout* root =
      XqvHeaderedLayout(this, XqvTr("Select a topic"), XqvTr("Choose a topic in the list."), 21, header);
  lblTitle = header.Title;
  lblSubtitle = header.Subtitle;
  imgHeader = header.Image;

  FModel = new QStandardItemModel(0, 3, this);
  tvTopics = new TXqvTreeList(this);
  tvTopics->setObjectName(QStringLiteral("tvTopics"));
  if (const auto devex = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    devex->SetupCommonProperties_TreeList(tvTopics);
  tvTopics->SetSourceModel(FModel);
  tvTopics->SetIdColumn(tvTopicsColIdTopics);
  tvTopics->SetHeaderVisible(false);
  tvTopics->setSelectionMode(QAbstractItemView::SingleSelection);
  tvTopics->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvTopics->setDragEnabled(false);
  tvTopics->setAcceptDrops(false);
  tvTopics->setDragDropMode(QAbstractItemView::NoDragDrop);
  tvTopics->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  tvTopics->setColumnHidden(tvTopicsColIdTopics, true);
  tvTopics->setColumnHidden(tvTopicsColIconIndex, true);
  FImages = XqvProgramImageList(TXqvImageListKind::Topic);
  tvTopics->FindProxy()->NodeImages = FImages;
  tvTopics->FindProxy()->NodeImageIndex = [this](const QModelIndex& aNode) { return NodeImageIndex(aNode); };
  // The node images follow the expansion.
  const auto repaint = [this](const QModelIndex&) { tvTopics->viewport()->update(); };
  connect(tvTopics, &QTreeView::expanded, this, repaint);
  connect(tvTopics, &QTreeView::collapsed, this, repaint);
  tvTopics->installEventFilter(this);
  root->addWidget(tvTopics, 1);

  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  btnOK = footer.Buttons.at(0);
  btnCancel = footer.Buttons.at(1);
  FitColumns();
}

TwinTopicSelect::~TwinTopicSelect() {
  tvTopics->FindProxy()->NodeImageIndex = nullptr;
  tvTopics->removeEventFilter(this);
}

int TwinTopicSelect::NodeImageIndex(const QModelIndex& aNode) const {
  const QModelIndex node = aNode.siblingAtColumn(0);
  if (!node.parent().isValid()) return kProjectTopicIcon;
  bool ok = false;
  const int custom = node.siblingAtColumn(tvTopicsColIconIndex).data().toInt(&ok);
  if (ok && custom != -1) return custom;
  if (!FModel->hasChildren(node)) return kLeafIcon;
  return tvTopics->IsExpanded(node) ? kExpandedIcon : kCollapsedIcon;
}

void TwinTopicSelect::FitColumns() {
  QHeaderView* h = tvTopics->header();
  h->setStretchLastSection(false);
  for (int c = 0; c < FModel->columnCount(); ++c)
    if (!tvTopics->isColumnHidden(c)) tvTopics->resizeColumnToContents(c);
  if (tvTopics->columnWidth(tvTopicsColCaption) < tvTopics->viewport()->width()) h->setStretchLastSection(true);
}

void TwinTopicSelect::RebuildTree() {
  TUpdatesSuspended quiet(tvTopics);
  FModel->removeRows(0, FModel->rowCount());
  FNodeToFocus = QPersistentModelIndex();
  const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  TXqvUiObject answer;
  if (events) events->OnUIControlNeeded().Invoke(uiTreeToc, answer);
  auto* main = dynamic_cast<TXqvTreeList*>(answer.ObjectInstance);
  if (!main || !main->SourceModel()) throw Exception(XqvTr("Couldn't get main tree toc"));
  const int idColumn = ColumnOf(answer, "ColIdTopicsIdx", 0);
  const int captionColumn = ColumnOf(answer, "ColCaptionIdx", 4);
  const int iconColumn = ColumnOf(answer, "ColIconIndexIdx", 10);
  const QAbstractItemModel* source = main->SourceModel();
  if (source->rowCount() == 0) return;

  const auto copyRow = [&](const QModelIndex& aNode) {
    const auto text = [&](int aColumn) { return source->index(aNode.row(), aColumn, aNode.parent()).data(); };
    bool ok = false;
    int icon = text(iconColumn).toInt(&ok);
    if (!ok) icon = -1;
    QList<QStandardItem*> row;
    row.resize(3);
    row[tvTopicsColCaption] = new QStandardItem(text(captionColumn).toString());
    row[tvTopicsColIdTopics] = new QStandardItem(text(idColumn).toString());
    row[tvTopicsColIconIndex] = new QStandardItem(QString::number(icon));
    return row;
  };
  // The project topic with every node below it, in child order; an
  // explicit stack keeps deep trees off the call stack.
  const QModelIndex top = source->index(0, 0);
  QList<QStandardItem*> topRow = copyRow(top);
  FModel->appendRow(topRow);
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
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

TXqvSelectTopicReturnValue TwinTopicSelect::SelectTopic(const QString& aInitialTopicId) {
  TXqvSelectTopicReturnValue result;
  RebuildTree();
  if (!aInitialTopicId.isEmpty()) {
    const QModelIndex node = tvTopics->FindById(aInitialTopicId);
    // The look-up by id is exact: letter case counts.
    if (node.isValid() && tvTopics->IdOf(node) == aInitialTopicId) FNodeToFocus = node;
  }
  tvTopics->clearSelection();
  tvTopics->setCurrentIndex(QModelIndex());
  if (ShowModal() == mrOk) result = Chosen();
  return result;
}

TXqvSelectTopicReturnValue TwinTopicSelect::Chosen() const {
  TXqvSelectTopicReturnValue result;
  const QModelIndex node = tvTopics->FocusedSourceIndex().siblingAtColumn(0);
  if (!node.isValid()) return result;
  const auto id = [this](const QModelIndex& aNode) { return tvTopics->IdOf(aNode); };
  result.TopicId = id(node);
  result.TopicCaption = node.data().toString();
  if (result.TopicId == XQV_PROJECT_TOPIC_ID || !node.parent().isValid()) {
    result.TopicHierarchy = QStringList{result.TopicCaption};
    return result;
  }
  // From the highest ancestor below the project topic down to the node.
  for (QModelIndex n = node; n.isValid() && id(n) != XQV_PROJECT_TOPIC_ID && n.parent().isValid(); n = n.parent())
    result.TopicHierarchy.prepend(n.data().toString());
  return result;
}

void TwinTopicSelect::FormShow() {
  tvTopics->expandAll();
  FitColumns();
  if (!FNodeToFocus.isValid()) return;
  tvTopics->setFocus();
  tvTopics->SetFocusedSourceIndex(FNodeToFocus);
  tvTopics->SelectSourceIndex(FNodeToFocus);
  tvTopics->scrollTo(tvTopics->FindProxy()->mapFromSource(FNodeToFocus));
}

void TwinTopicSelect::Collapse(const QModelIndex& aNode, bool doDescendants) {
  if (doDescendants)
    for (int r = 0; r < FModel->rowCount(aNode); ++r) Collapse(FModel->index(r, 0, aNode), true);
  tvTopics->SetExpanded(aNode, false);
}

bool TwinTopicSelect::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (aWatched == tvTopics && anEvent->type() == QEvent::Resize) FitColumns();
  // An in-place editor would have the keys itself (the tree has none).
  if (aWatched != tvTopics || anEvent->type() != QEvent::KeyPress)
    return TXqvForm::eventFilter(aWatched, anEvent);
  const QModelIndex node = tvTopics->FocusedSourceIndex().siblingAtColumn(0);
  if (!node.isValid()) return TXqvForm::eventFilter(aWatched, anEvent);
  const QString text = static_cast<QKeyEvent*>(anEvent)->text();
  if (text == QLatin1String("+")) {
    tvTopics->SetExpanded(node, true);
  } else if (text == QLatin1String("*")) {
    tvTopics->expandRecursively(tvTopics->FindProxy()->mapFromSource(node));
  } else if (text == QLatin1String("-")) {
    Collapse(node, false);
  } else if (text == QLatin1String("/")) {
    Collapse(node, true);
  } else {
    return TXqvForm::eventFilter(aWatched, anEvent);
  }
  return true;
}

void RegisterFormTopicsSelect(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormTopicsSelect, TwinTopicSelect>(aContainer);
}
