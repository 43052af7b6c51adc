/*
 * Shapes the flat rows of a store into a tree by key and parent key and shows it to Qt views.
 * Build lays the nodes depth-first into one vector, and a node's number there plus 1 is the
 * internal id of its model indexes, so parent links, child lists and look-ups work by number. A
 * change notice leads to Follow, which takes the smallest step that fits: one row's values, the
 * values of several rows, a layout change or a full reset. Nodes share the store's rows, so
 * KeepValues has to copy a row before it is altered in place.
 */
#include "Xqv.DataSet.TreeModel.h"

#include <algorithm>

namespace {

bool IsNull(const QVariant& aValue) { return !aValue.isValid() || aValue.isNull(); }

bool IsNumber(const QVariant& aValue) {
  switch (aValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

// Sibling order: nulls first, numbers by value, anything else as text
// without regard to case.
int CompareOrder(const QVariant& a, const QVariant& b) {
  const bool an = IsNull(a), bn = IsNull(b);
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  if (IsNumber(a) && IsNumber(b)) {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // A number against a text is compared as text too, so the number 10 comes before the text "9".
  return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

}  // namespace

TXqvDataTreeModel::TXqvDataTreeModel(std::shared_ptr<TXqvMemTableStore> aStore, const TXqvDataTreeModelFields& aFields,
                                     QObject* aParent)
    : QAbstractItemModel(aParent),
      FStore(std::move(aStore)),
      FCursor(std::make_unique<TXqvMemDataTable>(FStore)),
      FFields(aFields) {
  ResolveColumns();
  Take(Build());
  FListener = FStore->AddChangeListener([this] { Follow(); });
  FRowListener = FStore->AddRowChangingListener([this](const TXqvMemRow& aRow) { KeepValues(aRow); });
}

// Both listeners capture this, and the store can outlive the model, so they must be removed here.
TXqvDataTreeModel::~TXqvDataTreeModel() {
  FStore->RemoveChangeListener(FListener);
  FStore->RemoveRowChangingListener(FRowListener);
}

// Swaps the node's share of a row about to change for a copy, so that the node keeps the old
// values. If it still shared the row, the later comparison would set the row against itself and
// report no change.
void TXqvDataTreeModel::KeepValues(const TXqvMemRow& aRow) {
  const auto it = FByRowId.constFind(aRow.Id);
  if (it == FByRowId.constEnd()) return;
  TNode& node = FNodes[*it];
  if (node.Values.get() == &aRow) node.Values = aRow.Copy();
}

void TXqvDataTreeModel::ResolveColumns() {
  FColumnCount = FStore->Columns().size();
  FKeyCol = FStore->ColumnIndex(FFields.KeyField);
  FParentCol = FStore->ColumnIndex(FFields.ParentField);
  FOrderCol = FFields.OrderField.isEmpty() ? -1 : FStore->ColumnIndex(FFields.OrderField);
  FImageCol = FFields.ImageField.isEmpty() ? -1 : FStore->ColumnIndex(FFields.ImageField);
}

TXqvDataTreeModel::TTree TXqvDataTreeModel::Build() const {
  TTree t;
  // Without a key or parent column the tree is empty; a missing order column only leaves siblings
  // in store order.
  if (FKeyCol < 0 || FParentCol < 0) return t;
  const int n = FStore->RowCount();
  const bool rootIsNull = IsNull(FFields.RootValue);
  const QString root = FFields.RootValue.toString();
  // Rows by key (the first row of a key wins) and children by parent key.
  QHash<QString, int> rowOfKey;
  rowOfKey.reserve(n);
  QHash<QString, std::vector<int>> childrenOf;
  childrenOf.reserve(n);
  std::vector<int> top;
  for (int i = 0; i < n; ++i) {
    const TXqvMemRow& v = *FStore->RowAt(i);
    const QVariant key = v.Value(FKeyCol);
    if (IsNull(key)) continue;
    // Keys meet as text, so a number 7 in the parent column finds the row whose key is the text
    // "7".
    const QString k = key.toString();
    if (k.isEmpty() || rowOfKey.contains(k)) continue;
    rowOfKey.insert(k, i);
    const QVariant parent = v.Value(FParentCol);
    const QString p = IsNull(parent) ? QString() : parent.toString();
    // With a null root, rows with a null or empty parent are on top. With root 0, only rows whose
    // parent reads "0" are, and a row with a null parent goes into neither list and stays out of
    // the tree.
    if (rootIsNull ? p.isEmpty() : (!IsNull(parent) && p == root))
      top.push_back(i);
    else if (!p.isEmpty())
      childrenOf[p].push_back(i);
  }
  auto sortRows = [&](std::vector<int>& aRows) {
    if (FOrderCol < 0) return;
    // Stable, so that siblings of equal order keep the order of the store.
    std::stable_sort(aRows.begin(), aRows.end(), [&](int a, int b) {
      return CompareOrder(FStore->RowAt(a)->Value(FOrderCol), FStore->RowAt(b)->Value(FOrderCol)) < 0;
    });
  };
  // Depth-first from the root. A row is reached only through its parent's
  // node, and a key is placed once, so loops and orphans are never reached
  // and every walk ends.
  t.Nodes.reserve(rowOfKey.size());
  t.ByKey.reserve(rowOfKey.size());
  t.ByRowId.reserve(rowOfKey.size());
  sortRows(top);
  struct Frame {
    int Node;                 // -1 for the root
    std::vector<int>* Rows;   // rows still to place under it
    size_t Next;
  };
  // An explicit stack instead of recursion, so that deep nesting does not use up the call stack.
  // Its frames point into top and childrenOf, which must not gain entries during the walk.
  std::vector<Frame> stack;
  stack.push_back({-1, &top, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.Next >= f.Rows->size()) {
      stack.pop_back();
      continue;
    }
    const int row = (*f.Rows)[f.Next++];
    const TXqvMemRow* r = FStore->RowAt(row);
    const QString key = r->Value(FKeyCol).toString();
    if (t.ByKey.contains(key)) continue;
    const int parentNode = f.Node;
    TNode node;
    node.Key = key;
    node.RowId = r->Id;
    node.Values = r->Share();
    node.Parent = parentNode;
    // Numbers follow the walk: if A has children B and C, and B has child E, then A is 0, B 1, E 2
    // and C 3.
    const int number = static_cast<int>(t.Nodes.size());
    if (parentNode < 0) {
      node.Row = static_cast<int>(t.Top.size());
      t.Top.push_back(number);
    } else {
      node.Row = static_cast<int>(t.Nodes[parentNode].Children.size());
      t.Nodes[parentNode].Children.push_back(number);
    }
    t.Nodes.push_back(std::move(node));
    t.ByKey.insert(key, number);
    t.ByRowId.insert(r->Id, number);
    auto kids = childrenOf.find(key);
    if (kids != childrenOf.end() && !kids->empty()) {
      sortRows(*kids);
      stack.push_back({number, &*kids, 0});  // f may dangle from here on
    }
  }
  return t;
}

void TXqvDataTreeModel::Take(TTree&& aTree) {
  FNodes = std::move(aTree.Nodes);
  FTop = std::move(aTree.Top);
  FByKey = std::move(aTree.ByKey);
  FByRowId = std::move(aTree.ByRowId);
  FVersion = FStore->Version();
}

// Returns false to ask Follow for the full comparison. With FVersion at 7, a store at version 8
// after an update qualifies, but one at version 9 does not.
bool TXqvDataTreeModel::FollowOneUpdate() {
  // Only when this is the one change since the nodes were built (a catch-up
  // after disabled controls compares everything).
  if (FStore->Version() != FVersion + 1 || FStore->LastChange() != TXqvMemTableStore::TLastChange::lcUpdate)
    return false;
  const TXqvMemRow* row = FStore->FindRow(FStore->LastUpdatedId());
  if (!row) return false;
  const auto it = FByRowId.constFind(row->Id);
  if (it == FByRowId.constEnd()) return false;
  TNode& node = FNodes[*it];
  // A new key, parent or order value may move the node or its children, which takes a full build.
  for (int col : {FKeyCol, FParentCol, FOrderCol})
    if (col >= 0 && !(node.Values->Value(col) == row->Value(col))) return false;
  // Set before the signal, so that a slot that leads back to Follow finds the tree current and
  // returns at once.
  FVersion = FStore->Version();
  if (node.Values.get() == row || *node.Values == *row) return true;
  node.Values = row->Share();
  const quintptr id = quintptr(*it + 1);
  dataChanged(createIndex(node.Row, 0, id), createIndex(node.Row, std::max(0, FColumnCount - 1), id));
  return true;
}

void TXqvDataTreeModel::Follow() {
  if (FStore->Columns().size() != FColumnCount || FStore->ColumnIndex(FFields.KeyField) != FKeyCol) {
    // New columns (only while a table is set up): nothing to keep.
    beginResetModel();
    ResolveColumns();
    Take(Build());
    endResetModel();
    return;
  }
  // Nothing changed since the nodes were built (a caller making sure the
  // tree is up to date before it looks a node up).
  if (FStore->Version() == FVersion) return;
  if (FollowOneUpdate()) return;
  TTree t = Build();
  // Since nodes are numbered depth-first, equal keys and parent numbers at every position mean the
  // same siblings in the same order, and the ids in existing indexes stay right.
  bool sameShape = t.Nodes.size() == FNodes.size();
  for (size_t i = 0; sameShape && i < FNodes.size(); ++i)
    sameShape = t.Nodes[i].Key == FNodes[i].Key && t.Nodes[i].Parent == FNodes[i].Parent;
  if (sameShape) {
    // Values only: the rows whose values differ (a row the store left alone
    // is still shared, and shared texts compare at once).
    FByRowId = std::move(t.ByRowId);
    FVersion = FStore->Version();
    for (size_t i = 0; i < FNodes.size(); ++i) {
      TNode& old = FNodes[i];
      TNode& now = t.Nodes[i];
      // The same key may now belong to another row, so the id is renewed even when the values are
      // equal.
      old.RowId = now.RowId;
      // The node shares the store's row again either way (equal values show
      // alike).
      const bool same = old.Values == now.Values || *old.Values == *now.Values;
      old.Values = std::move(now.Values);
      if (same) continue;
      const QModelIndex first = createIndex(old.Row, 0, quintptr(i + 1));
      dataChanged(first, createIndex(old.Row, std::max(0, FColumnCount - 1), quintptr(i + 1)));
    }
    return;
  }
  // Views hold selection and expanded nodes in persistent indexes, which this path carries over
  // and a reset would lose.
  layoutAboutToBeChanged();
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& idx : from) {
    // Old numbers mean nothing in the new tree, so an index is carried over by key, and that must
    // happen before Take replaces the nodes it is looked up in. A node now at number 2 gets id 3;
    // a key that is gone gets an invalid index.
    const TNode* old = NodeOf(idx);
    const int now = old ? t.ByKey.value(old->Key, -1) : -1;
    to.append(now < 0 ? QModelIndex() : createIndex(t.Nodes[now].Row, idx.column(), quintptr(now + 1)));
  }
  Take(std::move(t));
  changePersistentIndexList(from, to);
  layoutChanged();
}

const TXqvDataTreeModel::TNode* TXqvDataTreeModel::NodeOf(const QModelIndex& aIndex) const {
  if (!aIndex.isValid() || aIndex.model() != this) return nullptr;
  // Id 0 names no node, which is why ids are one above the number. An index is good only until the
  // next layout change or reset; to keep a node longer, hold a persistent index or its key.
  const quintptr id = aIndex.internalId();
  return id >= 1 && id <= FNodes.size() ? &FNodes[id - 1] : nullptr;
}

bool TXqvDataTreeModel::GotoIndex(const QModelIndex& aIndex) {
  const TNode* n = NodeOf(aIndex);
  // Goes by row id, because node numbers follow the tree and not the store's row order.
  return n && FCursor->GotoRowId(n->RowId);
}

QModelIndex TXqvDataTreeModel::IndexOfKey(const QString& aKey, int aColumn) const {
  const int n = FByKey.value(aKey, -1);
  return n < 0 ? QModelIndex() : createIndex(FNodes[n].Row, aColumn, quintptr(n + 1));
}

QString TXqvDataTreeModel::KeyOf(const QModelIndex& aIndex) const {
  const TNode* n = NodeOf(aIndex);
  return n ? n->Key : QString();
}

QModelIndex TXqvDataTreeModel::IndexOfAbsolute(int aAbsoluteIndex, int aColumn) const {
  if (aAbsoluteIndex < 0 || aAbsoluteIndex >= NodeCount()) return QModelIndex();
  return createIndex(FNodes[aAbsoluteIndex].Row, aColumn, quintptr(aAbsoluteIndex + 1));
}

int TXqvDataTreeModel::AbsoluteIndexOf(const QModelIndex& aIndex) const {
  const TNode* n = NodeOf(aIndex);
  return n ? static_cast<int>(aIndex.internalId() - 1) : -1;
}

QModelIndex TXqvDataTreeModel::index(int aRow, int aColumn, const QModelIndex& aParent) const {
  if (aRow < 0 || aColumn < 0 || aColumn >= FColumnCount) return QModelIndex();
  const std::vector<int>* rows = &FTop;
  if (aParent.isValid()) {
    const TNode* p = NodeOf(aParent);
    if (!p) return QModelIndex();
    rows = &p->Children;
  }
  if (aRow >= static_cast<int>(rows->size())) return QModelIndex();
  return createIndex(aRow, aColumn, quintptr((*rows)[aRow] + 1));
}

QModelIndex TXqvDataTreeModel::parent(const QModelIndex& aChild) const {
  const TNode* n = NodeOf(aChild);
  if (!n || n->Parent < 0) return QModelIndex();
  // By Qt's convention children hang on column 0 only, and rowCount gives 0 for other columns to
  // match.
  return createIndex(FNodes[n->Parent].Row, 0, quintptr(n->Parent + 1));
}

int TXqvDataTreeModel::rowCount(const QModelIndex& aParent) const {
  if (!aParent.isValid()) return static_cast<int>(FTop.size());
  if (aParent.column() != 0) return 0;
  const TNode* n = NodeOf(aParent);
  return n ? static_cast<int>(n->Children.size()) : 0;
}

int TXqvDataTreeModel::columnCount(const QModelIndex& aParent) const {
  (void)aParent;
  // This is the count from the last ResolveColumns, so views see new columns only through the
  // reset in Follow.
  return FColumnCount;
}

bool TXqvDataTreeModel::hasChildren(const QModelIndex& aParent) const { return rowCount(aParent) > 0; }

QVariant TXqvDataTreeModel::data(const QModelIndex& aIndex, int aRole) const {
  const TNode* n = NodeOf(aIndex);
  if (!n) return QVariant();
  switch (aRole) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return n->Values->Value(aIndex.column());
    case ImageIndexRole: {
      if (FImageCol < 0) return -1;
      const QVariant v = n->Values->Value(FImageCol);
      bool ok = false;
      const int i = v.toInt(&ok);
      // The text "12" gives 12, while a null value or a text such as "abc" gives -1, the same as
      // having no image column.
      return ok && !IsNull(v) ? i : -1;
    }
    case KeyRole:
      return n->Key;
    case AbsoluteIndexRole:
      return static_cast<int>(aIndex.internalId() - 1);
    default:
      return QVariant();
  }
}

QVariant TXqvDataTreeModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const {
  if (aRole != Qt::DisplayRole || aOrientation != Qt::Horizontal) return QVariant();
  const auto& cols = FStore->Columns();
  return aSection >= 0 && aSection < cols.size() ? QVariant(cols[aSection].Name) : QVariant();
}

Qt::ItemFlags TXqvDataTreeModel::flags(const QModelIndex& aIndex) const {
  // There is no editable flag, so views treat the values as read-only although EditRole returns
  // them.
  return NodeOf(aIndex) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
