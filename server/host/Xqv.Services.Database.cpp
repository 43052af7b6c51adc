/*
 * Turns flat rows with id, parent id, order and caption into text with one line per item, indented
 * by one tab per level. The root row is found first, then the other rows are attached to parents
 * already seen or, for the time being, to the root. A second pass moves those waiting rows under
 * parents that came later, and a depth-first walk writes the captions. The root's own caption is
 * not written.
 */
#include "Xqv.Services.Database.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <vector>

#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Services.DebugLogging.h"

void TXqvServiceDatabase::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

namespace {
// Parent and Children are indexes into the items vector, which stay valid when it grows and
// reallocates. Parent is -1 for the root.
struct TTreeItem {
  QString Id;
  QString ParentId;
  int Order = 0;
  QString Caption;
  std::vector<int> Children;
  int Parent = -1;
};
}  // namespace

QString TXqvServiceDatabase::DataSetToTreeStringIndented(const TXqvDaDataStream& aDataSet, const QString& aFieldId,
                                                         const QString& aFieldParentId, const QString& aFieldOrder,
                                                         const QString& aFieldCaption, const QString& aRootId) {
  QString result;
  try {
    // Field names match in any letter case. A missing one throws to the catch below, so the result
    // is then empty.
    auto column = [&](const QString& aName) {
      for (int i = 0; i < aDataSet.Fields.size(); ++i)
        if (aDataSet.Fields[i].Name.compare(aName, Qt::CaseInsensitive) == 0) return i;
      throw std::runtime_error("Field not found: " + aName.toStdString());
    };
    const int cId = column(aFieldId), cParent = column(aFieldParentId), cOrder = column(aFieldOrder),
              cCaption = column(aFieldCaption);
    auto text = [](const QVariantList& row, int c) { return c < row.size() ? row[c].toString() : QString(); };

    std::vector<TTreeItem> items;
    QHash<QString, int> byId;  // upper-case id
    const QString rootKey = aRootId.toUpper();
    int root = -1;
    // The root must take index 0 before other rows are read, because rows with an unknown parent
    // are hung there.
    for (const auto& row : aDataSet.Rows)
      if (text(row, cId).toUpper() == rootKey) {
        items.push_back(TTreeItem{aRootId, text(row, cParent), row.value(cOrder).toInt(), text(row, cCaption), {}, -1});
        root = 0;
        byId.insert(rootKey, 0);
        break;
      }
    if (root < 0) return result;

    std::vector<int> orphans;
    for (const auto& row : aDataSet.Rows) {
      const QString id = text(row, cId);
      if (id.toUpper() == rootKey) continue;
      TTreeItem item{id, text(row, cParent), row.value(cOrder).toInt(), text(row, cCaption), {}, -1};
      const int index = static_cast<int>(items.size());
      auto parent = byId.constFind(item.ParentId.toUpper());
      if (parent == byId.constEnd()) {
        item.Parent = root;
        orphans.push_back(index);
      } else {
        item.Parent = parent.value();
      }
      items.push_back(item);
      items[item.Parent].Children.push_back(index);
      byId.insert(id.toUpper(), index);
    }
    // Rows that came before their parent move under it now.
    for (int o : orphans) {
      auto parent = byId.constFind(items[o].ParentId.toUpper());
      if (parent == byId.constEnd() || parent.value() == o) continue;
      // A parent chain that leads back to o would make a cycle: keep o under the root.
      bool cycle = false;
      // With A under B and B under A, A waits at the root and B joins A. Moving A under B would
      // then loop: the climb from B reaches A, so A stays at the root.
      for (int p = parent.value(); p >= 0; p = items[p].Parent)
        if (p == o) {
          cycle = true;
          break;
        }
      if (cycle) continue;
      auto& rootChildren = items[root].Children;
      rootChildren.erase(std::remove(rootChildren.begin(), rootChildren.end(), o), rootChildren.end());
      items[o].Parent = parent.value();
      items[parent.value()].Children.push_back(o);
    }
    std::function<void(int, int)> walk = [&](int aItem, int aLevel) {
      // Sorting a copy leaves the stored links alone. Items of equal order keep the sequence in
      // which they were attached, so moved rows follow the others.
      auto children = items[aItem].Children;
      std::stable_sort(children.begin(), children.end(), [&](int a, int b) { return items[a].Order < items[b].Order; });
      for (int c : children) {
        if (!result.isEmpty()) result += QStringLiteral("\r\n");
        result += QString(aLevel, QLatin1Char('\t')) + items[c].Caption;
        walk(c, aLevel + 1);
      }
    };
    walk(root, 0);
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(
          QStringLiteral("TXqvServiceDatabase.DataSetToTreeStringIndented(OBJECT, \"%s\", \"%s\", \"%s\", \"%s\", \"%s\")"),
          {aFieldId, aFieldParentId, aFieldOrder, aFieldCaption, aRootId});
  }
  // After an exception during the walk this holds the lines written so far.
  return result;
}

void RegisterServiceDatabase(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvServiceDatabase, TXqvServiceDatabase>();
}
