/*
 * Exercises the meta-value classes and the saving of table states directly on the client's data
 * tables, with no connection or project. The first test writes values through one object and reads
 * them back as text, boolean, number and list. The second adds an owner id to each row and watches
 * the shared table, because operations borrow its filter and cursor and must hand them back. Its
 * steps build on each other, so row counts depend on everything written before.
 */
#include <gtest/gtest.h>

#include "Xqv.Cli.Data.Tables.h"
#include "u_Cli_Func_Base.h"

namespace {
// Binds the base class to the topics' meta table by naming the column that holds the owner's id.
class TopicsMeta : public TXqvFuncBaseMetaWithId {
 public:
  using TXqvFuncBaseMetaWithId::TXqvFuncBaseMetaWithId;
  QString GetItemIdFieldName() const override { return QStringLiteral("idtopic"); }
};

// The tables must be set up before they can be looked up and activated. Each test makes its own
// fixture and so starts with empty tables.
struct Fixture {
  TXqvCliDataTables tables;
  Fixture() {
    tables.SetupDataTables();
    for (const QString& n : tables.LogicalNames()) tables.Store(n)->SetActive(true);
  }
};
}  // namespace

TEST(FuncBase, MetaValuesAndEncodings) {
  Fixture f;
  TXqvFuncBaseMeta meta(f.tables.DoGetTable_API(QStringLiteral("xqvmeta")));
  meta.SetItemMetaStringValue(QStringLiteral("KEY"), QStringLiteral("abc\r\n"));
  EXPECT_EQ(meta.GetItemMetaStringValue(QStringLiteral("key")), QStringLiteral("abc"));
  // A trailing line break is cut from "abc\r\n", but a value that is nothing except a line break
  // is kept.
  meta.SetItemMetaStringValue(QStringLiteral("key"), QStringLiteral("\r\n"));  // edits the upper-case row
  EXPECT_EQ(meta.GetItemMetaStringValue(QStringLiteral("KEY")), QStringLiteral("\r\n"));
  EXPECT_EQ(meta.DataTable()->RecordCount(), 1);
  meta.SetItemMetaStringValue(QString(), QStringLiteral("x"));  // nothing stored
  EXPECT_EQ(meta.DataTable()->RecordCount(), 1);
  EXPECT_EQ(meta.GetItemMetaStringValue(QStringLiteral("absent"), QStringLiteral("dflt")), QStringLiteral("dflt"));
  meta.SetItemMetaBoolValue(QStringLiteral("b"), true);
  EXPECT_EQ(meta.GetItemMetaStringValue(QStringLiteral("b")), QStringLiteral("-1"));
  // The defaults passed to the boolean reads are the opposite of the expected results, so a read
  // that fell back to its default would fail.
  EXPECT_TRUE(meta.GetItemMetaBoolValue(QStringLiteral("b"), false));
  meta.SetItemMetaStringValue(QStringLiteral("b"), QStringLiteral("FALSE"));
  EXPECT_FALSE(meta.GetItemMetaBoolValue(QStringLiteral("b"), true));
  meta.SetItemMetaStringValue(QStringLiteral("n"), QStringLiteral("x1"));
  // "x1" is not a number, so the default 7 is returned.
  EXPECT_EQ(meta.GetItemMetaIntValue(QStringLiteral("n"), 7), 7);

  const QStringList items{QStringLiteral("with blank"), QStringLiteral("a|b"), QStringLiteral("plain")};
  meta.SetItemMetaListValue(QStringLiteral("list"), items);
  EXPECT_EQ(meta.GetItemMetaListValue(QStringLiteral("list")), items);
  // Entries are joined with '|', and those with a blank or a '|' are quoted, so the list splits
  // again at the right places. A single empty entry is written as two quotes.
  EXPECT_EQ(meta.GetItemMetaStringValue(QStringLiteral("list")), QStringLiteral("\"with blank\"|\"a|b\"|plain"));
  meta.SetItemMetaListValue(QStringLiteral("one"), {QString()});
  EXPECT_EQ(meta.GetItemMetaStringValue(QStringLiteral("one")), QStringLiteral("\"\""));
  const QStringList dflt{QStringLiteral("d")};
  EXPECT_EQ(meta.GetItemMetaListValue(QStringLiteral("absent"), dflt), dflt);

  // Written strictly, read back strictly or not.
  TopicsMeta tm(f.tables.DoGetTable_API(QStringLiteral("topicsmeta")));
  tm.SetItemMetaListValue(QStringLiteral("T1"), QStringLiteral("l"), {QStringLiteral("x y")}, true);
  EXPECT_EQ(tm.GetItemMetaListValue(QStringLiteral("T1"), QStringLiteral("l"), {}, true).size(), 1);
  // Without the strict flag a blank separates entries too, so "x y" is read as two.
  EXPECT_EQ(tm.GetItemMetaListValue(QStringLiteral("T1"), QStringLiteral("l"), {}, false).size(), 2);
}

TEST(FuncBase, OwnerRowsAndCursorProtocol) {
  Fixture f;
  TXqvMemDataTable* table = f.tables.DoGetTable_API(QStringLiteral("topicsmeta"));
  TopicsMeta tm(table);
  tm.SetItemMetaStringValue(QStringLiteral("T1"), QStringLiteral("a"), QStringLiteral("1"));
  tm.SetItemMetaStringValue(QStringLiteral("T1"), QStringLiteral("b"), QStringLiteral("2"));
  tm.SetItemMetaStringValue(QStringLiteral("T2"), QStringLiteral("a"), QStringLiteral("3"));
  // An empty owner id stores nothing, which leaves three rows.
  tm.SetItemMetaStringValue(QString(), QStringLiteral("a"), QStringLiteral("x"));
  EXPECT_EQ(table->RecordCount(), 3);

  // The caller's filter, sort and position survive every operation.
  table->SetFilter(QStringLiteral("key = 'a'"));
  table->SetFiltered(true);
  table->Sort({QStringLiteral("value")}, {TXqvSortDirection::sdDescending});
  // Sorted downwards by value, the filter shows T2's 3 and then T1's 1, so record 2 is T1's row.
  // T1's row "b" is hidden by that filter, yet it must be copied too.
  table->SetRecNo(2);
  tm.DuplicateAllKeysToItemId(QStringLiteral("T1"), QStringLiteral("T3"));
  EXPECT_EQ(tm.ListAllKeyValuesForItemId(QStringLiteral("T3")).size(), 2);
  EXPECT_EQ(table->Filter(), QStringLiteral("key = 'a'"));
  EXPECT_TRUE(table->Filtered());
  EXPECT_EQ(table->RecNo(), 2);
  EXPECT_EQ(table->SortFieldNames(), QStringList{QStringLiteral("value")});

  tm.DeleteAllKeysForItemId(QStringLiteral(" T1 "));
  EXPECT_TRUE(tm.ListAllKeyValuesForItemId(QStringLiteral("T1")).isEmpty());
  // Owner and key are matched without letter case, so only row "b" of T3 remains.
  tm.DeleteKeyForItemId(QStringLiteral("t3"), QStringLiteral("A"));
  EXPECT_EQ(tm.ListAllKeyValuesForItemId(QStringLiteral("T3")).keys(), QStringList{QStringLiteral("b")});
  EXPECT_TRUE(tm.ListAllKeyValuesForItemId(QString()).isEmpty());
  // A hostile id stays one literal of the filter.
  tm.DeleteAllKeysForItemId(QStringLiteral("x' OR 'a'='a"));
  EXPECT_EQ(tm.ListAllKeyValuesForItemId(QStringLiteral("T2")).size(), 1);

  // Locked: the filter an operation sets stays.
  tm.LockState();
  tm.LockState();
  tm.UnlockState();
  TXqvFuncTableState empty;
  EXPECT_TRUE(tm.SaveTableState(empty));
  EXPECT_EQ(empty.DataTable, nullptr);
  tm.ListAllKeyValuesForItemId(QStringLiteral("T2"));
  EXPECT_TRUE(table->Filter().contains(QStringLiteral("T2")));
  tm.UnlockState();
  tm.UnlockState();
  EXPECT_EQ(tm.LockStateCount(), 0);

  std::vector<TXqvFuncTableState> states;
  // Sets the state to be saved: no filter, still sorted by value, on the second of two rows.
  table->SetFilter(QString());
  table->SetRecNo(2);
  ASSERT_EQ(table->RecordCount(), 2);
  ASSERT_TRUE(SaveAllFuncTableStates(states));
  table->Sort({QStringLiteral("key")}, {TXqvSortDirection::sdAscending});
  table->SetFilter(QStringLiteral("key = 'b'"));
  // Filter, sort and position now all differ from the saved state. Only one row has the key "b",
  // so record 2 cannot be reached again while that filter applies.
  table->SetRecNo(1);
  RestoreAllFuncTableStates(states);
  EXPECT_EQ(table->SortFieldNames(), QStringList{QStringLiteral("value")});
  EXPECT_EQ(table->Filter(), QString());
  EXPECT_EQ(table->RecNo(), 2);
}
