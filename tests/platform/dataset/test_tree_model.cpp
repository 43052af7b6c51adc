// The tree over a memory table: structure, sibling order, broken parent
// chains, and how it follows the store (never a reset; a layout change
// remaps persistent indexes by key; disabled controls are caught up once).
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

#include "Xqv.DataSet.TreeModel.h"

namespace {

const QString kRoot = QStringLiteral("ROOT");

std::shared_ptr<TXqvMemTableStore> Store(const QList<QVariantList>& aRows) {
  auto s = std::make_shared<TXqvMemTableStore>(QStringLiteral("topics"));
  s->SetColumns({{QStringLiteral("idtopics"), TXqvDataType::ftString},
                 {QStringLiteral("idparent"), TXqvDataType::ftString},
                 {QStringLiteral("caption"), TXqvDataType::ftString},
                 {QStringLiteral("order"), TXqvDataType::ftInteger},
                 {QStringLiteral("iconindex"), TXqvDataType::ftInteger}});
  s->LoadRows(aRows);
  return s;
}

TXqvDataTreeModelFields Fields() {
  return {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"), kRoot,
          QStringLiteral("iconindex")};
}

// "key(child,child)" in depth-first order.
QString Shape(const QAbstractItemModel& m, const QModelIndex& aParent = QModelIndex()) {
  QStringList parts;
  for (int r = 0; r < m.rowCount(aParent); ++r) {
    const QModelIndex i = m.index(r, 0, aParent);
    QString s = i.data().toString();
    if (m.rowCount(i) > 0) s += QLatin1Char('(') + Shape(m, i) + QLatin1Char(')');
    parts << s;
  }
  return parts.join(QLatin1Char(','));
}

struct TSignals {
  int Resets = 0, Layouts = 0, DataChanges = 0, Inserts = 0, Removes = 0;
  explicit TSignals(QAbstractItemModel& m) {
    QObject::connect(&m, &QAbstractItemModel::modelReset, [this] { ++Resets; });
    QObject::connect(&m, &QAbstractItemModel::layoutChanged, [this] { ++Layouts; });
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [this] { ++DataChanges; });
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, [this] { ++Inserts; });
    QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [this] { ++Removes; });
  }
};

QVariantList Row(const char* aKey, const char* aParent, int aOrder) {
  return {QString::fromLatin1(aKey), QString::fromLatin1(aParent), QString::fromLatin1(aKey), aOrder, QVariant()};
}

void SetField(TXqvMemDataTable& t, const QString& aKey, const char* aField, const QVariant& aValue) {
  ASSERT_TRUE(t.Locate(QStringLiteral("idtopics"), {aKey}));
  t.Edit();
  t.SetValue(QString::fromLatin1(aField), aValue);
  t.Post();
}

}  // namespace

TEST(DataTreeModel, BuildsTheTreeInOrderAndLeavesOutBrokenChains) {
  // P is the top; its children sorted by order (null first); X's parent is
  // missing, L1 and L2 form a loop, S is its own parent, D repeats A's key.
  auto store = Store({Row("P", "ROOT", 0), Row("B", "P", 2), Row("A", "P", 1),
                      {QStringLiteral("N"), QStringLiteral("P"), QStringLiteral("N"), QVariant(), 7},
                      Row("A1", "A", 5), Row("X", "NOPE", 0), Row("L1", "L2", 0), Row("L2", "L1", 0),
                      Row("S", "S", 0), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("dup"), 0, QVariant()},
                      {QVariant(), QStringLiteral("P"), QStringLiteral("nokey"), 0, QVariant()}});
  TXqvDataTreeModel m(store, Fields());
  EXPECT_EQ(Shape(m), QStringLiteral("P(N,A(A1),B)"));
  EXPECT_EQ(m.NodeCount(), 5);
  // Absolute indexes count every node depth-first.
  const QModelIndex a1 = m.IndexOfKey(QStringLiteral("A1"));
  EXPECT_EQ(m.AbsoluteIndexOf(a1), 3);
  EXPECT_EQ(m.IndexOfAbsolute(3), a1);
  EXPECT_EQ(m.parent(a1), m.IndexOfKey(QStringLiteral("A")));
  EXPECT_EQ(m.data(m.IndexOfKey(QStringLiteral("N")), TXqvDataTreeModel::ImageIndexRole).toInt(), 7);
  EXPECT_EQ(m.data(a1, TXqvDataTreeModel::ImageIndexRole).toInt(), -1);
  EXPECT_FALSE(m.IndexOfKey(QStringLiteral("L1")).isValid());
  EXPECT_FALSE(m.flags(m.IndexOfKey(QStringLiteral("P"))).testFlag(Qt::ItemIsEditable));
  // The model's cursor is its own.
  TXqvMemDataTable other(store);
  other.SetRecNo(2);
  ASSERT_TRUE(m.GotoIndex(a1));
  EXPECT_EQ(m.Cursor().AsString(QStringLiteral("idtopics")), QStringLiteral("A1"));
  EXPECT_EQ(other.RecNo(), 2);
}

TEST(DataTreeModel, FollowsEveryChangeWithoutAResetAndKeepsPersistentIndexes) {
  auto store = Store({Row("P", "ROOT", 0), Row("A", "P", 1), Row("B", "P", 2), Row("A1", "A", 1),
                      Row("B1", "B", 1)});
  TXqvDataTreeModel m(store, Fields());
  TSignals sig(m);
  TXqvMemDataTable t(store);
  QPersistentModelIndex a1(m.IndexOfKey(QStringLiteral("A1"), 2));
  QPersistentModelIndex b(m.IndexOfKey(QStringLiteral("B")));

  // A caption edit: the row's data only.
  SetField(t, QStringLiteral("A1"), "caption", QStringLiteral("Renamed"));
  EXPECT_EQ(sig.Layouts, 0);
  EXPECT_EQ(sig.DataChanges, 1);
  EXPECT_EQ(a1.data().toString(), QStringLiteral("Renamed"));

  // An insertion before A: one layout change, A1 and B follow.
  t.Append();
  t.SetValue(QStringLiteral("idtopics"), QStringLiteral("C"));
  t.SetValue(QStringLiteral("idparent"), QStringLiteral("P"));
  t.SetValue(QStringLiteral("order"), 0);
  t.Post();
  EXPECT_EQ(Shape(m), QStringLiteral("P(C,A(A1),B(B1))"));
  EXPECT_EQ(sig.Layouts, 1);
  EXPECT_EQ(b.row(), 2);
  EXPECT_EQ(a1.data().toString(), QStringLiteral("Renamed"));

  // A move to another parent: the persistent index goes with the node.
  SetField(t, QStringLiteral("A1"), "idparent", QStringLiteral("B"));
  EXPECT_EQ(sig.Layouts, 2);
  EXPECT_EQ(a1.parent(), m.IndexOfKey(QStringLiteral("B")));
  EXPECT_EQ(a1.column(), 2);

  // A delete: the deleted node's index becomes invalid, the others stay.
  QPersistentModelIndex b1(m.IndexOfKey(QStringLiteral("B1")));
  ASSERT_TRUE(t.Locate(QStringLiteral("idtopics"), {QStringLiteral("B1")}));
  t.Delete();
  EXPECT_EQ(sig.Layouts, 3);
  EXPECT_FALSE(b1.isValid());
  EXPECT_TRUE(a1.isValid());
  EXPECT_EQ(b.data().toString(), QStringLiteral("B"));

  // A server re-read of the same rows (new row ids): nothing to tell.
  QList<QVariantList> rows;
  for (int i = 0; i < store->RowCount(); ++i) rows << store->RowAt(i)->ToList();
  store->LoadRows(rows);
  EXPECT_EQ(sig.Layouts, 3);
  ASSERT_TRUE(m.GotoIndex(a1));  // the cursor finds the re-read row
  EXPECT_EQ(m.Cursor().AsString(QStringLiteral("caption")), QStringLiteral("Renamed"));

  EXPECT_EQ(sig.Resets, 0);
  EXPECT_EQ(sig.Inserts + sig.Removes, 0);
}

TEST(DataTreeModel, WhileControlsAreDisabledItHoldsAndThenCatchesUpOnce) {
  auto store = Store({Row("P", "ROOT", 0), Row("A", "P", 1), Row("B", "P", 2)});
  TXqvDataTreeModel m(store, Fields());
  TSignals sig(m);
  TXqvMemDataTable t(store);
  t.DisableControls();
  t.DisableControls();  // nested
  SetField(t, QStringLiteral("A"), "caption", QStringLiteral("Alpha"));
  SetField(t, QStringLiteral("B"), "order", 0);
  ASSERT_TRUE(t.Locate(QStringLiteral("idtopics"), {QStringLiteral("A")}));
  t.Delete();  // the model keeps its own copy: no read of a dropped row
  EXPECT_EQ(Shape(m), QStringLiteral("P(A,B)"));
  EXPECT_EQ(m.index(0, 2, m.index(0, 0)).data().toString(), QStringLiteral("A"));
  t.EnableControls();
  EXPECT_EQ(sig.Layouts + sig.DataChanges, 0);
  t.EnableControls();
  EXPECT_EQ(Shape(m), QStringLiteral("P(B)"));
  EXPECT_EQ(sig.Layouts, 1);
  EXPECT_EQ(sig.Resets, 0);
}

TEST(DataTreeModel, ALoopMadeByAMoveDropsTheLoopAndEnds) {
  auto store = Store({Row("P", "ROOT", 0), Row("A", "P", 1), Row("A1", "A", 1), Row("A2", "A1", 1)});
  TXqvDataTreeModel m(store, Fields());
  TXqvMemDataTable t(store);
  // A under its own grandchild: A, A1 and A2 lose their way to the root.
  SetField(t, QStringLiteral("A"), "idparent", QStringLiteral("A2"));
  EXPECT_EQ(Shape(m), QStringLiteral("P"));
  SetField(t, QStringLiteral("A"), "idparent", QStringLiteral("P"));
  EXPECT_EQ(Shape(m), QStringLiteral("P(A(A1(A2)))"));
  // A root given as null: rows with a null or empty parent are the top.
  auto flat = Store({{QStringLiteral("1"), QVariant(), QStringLiteral("one"), 1, 0},
                     {QStringLiteral("2"), QString(), QStringLiteral("two"), 2, 0},
                     {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("three"), 0, 0}});
  TXqvDataTreeModel f(flat, {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"), QVariant(), {}});
  EXPECT_EQ(Shape(f), QStringLiteral("1(3),2"));
}

TEST(DataTreeModel, ARevertWhileControlsAreDisabledShowsOnlyOnceTheyAreEnabled) {
  auto store = Store({Row("P", "ROOT", 0), Row("A", "P", 1)});
  TXqvDataTreeModel m(store, Fields());
  TXqvMemDataTable t(store);
  SetField(t, QStringLiteral("A"), "caption", QStringLiteral("Alpha"));
  const QModelIndex caption = m.index(0, 2, m.index(0, 0));
  ASSERT_EQ(caption.data().toString(), QStringLiteral("Alpha"));
  TSignals sig(m);
  t.DisableControls();
  store->RevertChanges();  // the row changes in place: the node keeps what it showed
  EXPECT_EQ(caption.data().toString(), QStringLiteral("Alpha"));
  t.EnableControls();
  EXPECT_EQ(caption.data().toString(), QStringLiteral("A"));
  EXPECT_EQ(sig.DataChanges, 1);
  EXPECT_EQ(sig.Layouts + sig.Resets, 0);
}
