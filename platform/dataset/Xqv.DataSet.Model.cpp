/*
 * Presents the records of a cursor of its own as a flat, read-only table to Qt views, and resets
 * the whole model on each change notice from the store.
 */
#include "Xqv.DataSet.Model.h"

TXqvDataTableModel::TXqvDataTableModel(std::shared_ptr<TXqvMemTableStore> aStore, QObject* aParent)
    : QAbstractTableModel(aParent), FCursor(std::make_unique<TXqvMemDataTable>(aStore)) {
  FListener = aStore->AddChangeListener([this] {
    // The notice does not say which rows changed, so everything is reset, and views lose their
    // selection.
    beginResetModel();
    endResetModel();
  });
}

TXqvDataTableModel::~TXqvDataTableModel() { FCursor->Store()->RemoveChangeListener(FListener); }

int TXqvDataTableModel::rowCount(const QModelIndex& aParent) const {
  // Records have no children, so a valid parent has zero rows.
  return aParent.isValid() ? 0 : FCursor->RecordCount();
}

int TXqvDataTableModel::columnCount(const QModelIndex& aParent) const {
  return aParent.isValid() ? 0 : FCursor->FieldCount();
}

QVariant TXqvDataTableModel::data(const QModelIndex& aIndex, int aRole) const {
  if (!aIndex.isValid() || (aRole != Qt::DisplayRole && aRole != Qt::EditRole)) return QVariant();
  return FCursor->ValueAt(aIndex.row(), aIndex.column());
}

QVariant TXqvDataTableModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const {
  if (aRole != Qt::DisplayRole || aOrientation != Qt::Horizontal) return QVariant();
  const auto& cols = FCursor->Store()->Columns();
  return aSection >= 0 && aSection < cols.size() ? QVariant(cols[aSection].Name) : QVariant();
}
