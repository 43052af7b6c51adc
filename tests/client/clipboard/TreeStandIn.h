#pragma once
// The library tree for the clipboard checks: a flat model of the ids the
// test selects (a folder and the nodes below it are listed one by one).
#include <QStandardItemModel>

#include "Xqv.Cli.Windows.Intf.h"

namespace cliptest {

class TTreeStandIn : public TXqvCliService, public IXqvCliServiceDevExpress {
 public:
  QStandardItemModel Model;
  QObject Tree;
  QStringList Selected;
  QStringList LastSelectedByIds;
  int LastColumn = -2;
  QList<QPersistentModelIndex> TreeList_SaveSelection(QObject*) override {
    Model.clear();
    QList<QPersistentModelIndex> out;
    for (const QString& id : Selected) {
      auto* item = new QStandardItem(id);
      Model.appendRow(item);
      out << QPersistentModelIndex(item->index());
    }
    return out;
  }
  void TreeList_RestoreSelection(QObject*, const QList<QPersistentModelIndex>&) override {}
  void TreeList_CancelEdit(QObject*) override {}
  void TreeList_SelectNodesByColumnIds(QObject*, int aColumn, const QStringList& anIds, bool, bool) override {
    LastColumn = aColumn;
    LastSelectedByIds = anIds;
  }
};

}  // namespace cliptest
