#pragma once
// A small table of contents in a memory table for the tree tests: a project
// topic "P" (parent "ROOT"), chapters "C<n>" below it and topics
// "C<n>T<k>" below each chapter; columns caption, idtopics, idparent, order.
#include <memory>

#include "Xqv.DataSet.h"

inline std::shared_ptr<TXqvMemTableStore> XqvTestTocStore(int aChapters, int aTopicsPerChapter = 3) {
  auto s = std::make_shared<TXqvMemTableStore>(QStringLiteral("topics"));
  TXqvDataColumnDef id, parent, caption, order;
  id.Name = QStringLiteral("idtopics");
  parent.Name = QStringLiteral("idparent");
  caption.Name = QStringLiteral("caption");
  order.Name = QStringLiteral("order");
  order.DataType = TXqvDataType::ftInteger;
  s->SetColumns({caption, id, parent, order});
  QList<QVariantList> rows{{QStringLiteral("Project"), QStringLiteral("P"), QStringLiteral("ROOT"), 0}};
  for (int c = 0; c < aChapters; ++c) {
    const QString cid = QStringLiteral("C%1").arg(c);
    rows.append({QStringLiteral("Chapter %1").arg(c), cid, QStringLiteral("P"), c});
    for (int t = 0; t < aTopicsPerChapter; ++t)
      rows.append({QStringLiteral("Topic %1.%2").arg(c).arg(t), QStringLiteral("%1T%2").arg(cid).arg(t), cid, t});
  }
  s->LoadRows(rows);
  return s;
}
