#pragma once
// A Qt item model over a memory table, for the panels' views. It keeps a
// cursor of its own, so a view never moves the cursor of the function layer.
#include <QAbstractTableModel>

#include <memory>

#include "Xqv.DataSet.h"

class TXqvDataTableModel : public QAbstractTableModel {
 public:
  explicit TXqvDataTableModel(std::shared_ptr<TXqvMemTableStore> aStore, QObject* aParent = nullptr);
  ~TXqvDataTableModel() override;

  TXqvMemDataTable& Cursor() { return *FCursor; }
  int rowCount(const QModelIndex& aParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& aParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;
  QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole = Qt::DisplayRole) const override;

 private:
  std::unique_ptr<TXqvMemDataTable> FCursor;
  int FListener = 0;
};
