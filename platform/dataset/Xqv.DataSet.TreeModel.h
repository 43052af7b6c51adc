#pragma once
// A read-only tree over a memory table, for the tree panels: each row is a
// node under the row whose key its parent field names, rows whose parent is
// the root value are the top-level nodes, siblings are sorted by the order
// field. All rows are loaded at once and the model keeps a cursor of its
// own, so a view never moves the function layer's cursor.
//
// The model follows every change of the store without a reset (a reset
// collapses the trees and loses their selections): a change of values only
// becomes dataChanged of the rows concerned, a change of the structure one
// layout change whose persistent indexes are remapped by key, so expanded,
// selected and focused nodes survive renames, moves, insertions and server
// re-reads. While the table's controls are disabled the store holds its
// notifications back and the model shows what it had; it catches up once
// when they are enabled again. A node shares its row with the store until
// the store is about to change that row, when the node takes a copy of it:
// the model shows and compares the values of its last refresh, and a row
// the store dropped meanwhile lives on while a node holds it.
//
// A row whose parent chain never reaches the root (a missing parent, a
// loop) is left out, as is a row without a key or with a key an earlier row
// already has.
#include <QAbstractItemModel>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "Xqv.DataSet.h"

struct TXqvDataTreeModelFields {
  QString KeyField;
  QString ParentField;
  QString OrderField;  // empty: siblings in store order
  QVariant RootValue;  // null: a null or empty parent is the root
  QString ImageField;  // empty: no image index
};

class TXqvDataTreeModel : public QAbstractItemModel {
 public:
  enum TRole {
    ImageIndexRole = Qt::UserRole + 1,  // the image field's value, -1 when null or unset
    KeyRole,                            // the node's key text
    AbsoluteIndexRole                   // depth-first position among all nodes
  };

  TXqvDataTreeModel(std::shared_ptr<TXqvMemTableStore> aStore, const TXqvDataTreeModelFields& aFields,
                    QObject* aParent = nullptr);
  ~TXqvDataTreeModel() override;

  TXqvMemDataTable& Cursor() { return *FCursor; }
  const TXqvDataTreeModelFields& Fields() const { return FFields; }

  // Puts the model's cursor on the node's row; false when that row is gone.
  bool GotoIndex(const QModelIndex& aIndex);
  QModelIndex IndexOfKey(const QString& aKey, int aColumn = 0) const;
  QString KeyOf(const QModelIndex& aIndex) const;
  // Every node, expanded or not, in depth-first order.
  int NodeCount() const { return static_cast<int>(FNodes.size()); }
  QModelIndex IndexOfAbsolute(int aAbsoluteIndex, int aColumn = 0) const;
  int AbsoluteIndexOf(const QModelIndex& aIndex) const;

  // Follows the store now (the store's notification does this by itself).
  void Follow();

  QModelIndex index(int aRow, int aColumn, const QModelIndex& aParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& aChild) const override;
  int rowCount(const QModelIndex& aParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& aParent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& aParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;
  QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& aIndex) const override;

 private:
  struct TNode {
    QString Key;
    qint64 RowId = 0;
    TXqvMemRow::TShared Values;  // the row as the node shows it
    int Parent = -1;  // node number, -1 for a top-level node
    int Row = 0;      // position among its siblings
    std::vector<int> Children;
  };
  struct TTree {
    std::vector<TNode> Nodes;  // depth-first order: a node's number is its absolute index
    std::vector<int> Top;
    QHash<QString, int> ByKey;
    QHash<qint64, int> ByRowId;
  };
  // One update of values that leave the structure as it is; false when
  // the change may move nodes.
  bool FollowOneUpdate();
  void Take(TTree&& aTree);
  TTree Build() const;
  void ResolveColumns();
  const TNode* NodeOf(const QModelIndex& aIndex) const;
  // The store is about to change a row: a node sharing it keeps a copy.
  void KeepValues(const TXqvMemRow& aRow);

  std::shared_ptr<TXqvMemTableStore> FStore;
  std::unique_ptr<TXqvMemDataTable> FCursor;
  TXqvDataTreeModelFields FFields;
  int FListener = 0, FRowListener = 0;
  int FKeyCol = -1, FParentCol = -1, FOrderCol = -1, FImageCol = -1;
  int FColumnCount = 0;
  std::vector<TNode> FNodes;
  std::vector<int> FTop;
  QHash<QString, int> FByKey;
  QHash<qint64, int> FByRowId;
  quint64 FVersion = 0;  // the store's version the nodes show
};
